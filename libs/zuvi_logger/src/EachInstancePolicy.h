#pragma once

#include "Interfaces/ILogFileNamePolicy.h"

// One file per run, stamped with "DateTimeFormat".
class EachInstancePolicy : public ILogFileNamePolicy
{
public:
    QString generateFileName(const LogConfiguration &configuration) override;
    QString policyName() override { return QStringLiteral("EachInstance"); }

    // "%1<LogFileName>_%2<LogExtension>" with the storage folder and the stamp filled in.
    static QString buildFileName(const LogConfiguration &configuration, const QString &dateFormat);
};
