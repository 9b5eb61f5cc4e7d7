#include "utility/AppConstants.h"

const QByteArray SIGNATURE_STAND_ALONE_SHOW =
    QByteArray("\x89", 1) + QByteArray("StandAloneShow") + QByteArray("\x0D\x0A\x1A\x0A", 4);

const QStringList FW_SYNC_MODE_LIST = {
    QStringLiteral("Auto-Download All"),
    QStringLiteral("Auto-Download Latest Only"),
    QStringLiteral("Manual Download Only"),
};

const QStringList PF_SYNC_MODE_LIST = {
    QStringLiteral("Auto-Download All"),
    QStringLiteral("Manual Download Only"),
};
