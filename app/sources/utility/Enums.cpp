#include "utility/Enums.h"

const QStringList &Enums::fwSyncModeTexts()
{
    static const QStringList texts{QStringLiteral("Auto-Download All"), QStringLiteral("Auto-Download Latest Only"),
                                   QStringLiteral("Manual Download Only")};
    return texts;
}

const QStringList &Enums::pfSyncModeTexts()
{
    static const QStringList texts{QStringLiteral("Auto-Download All"), QStringLiteral("Manual Download Only")};
    return texts;
}
