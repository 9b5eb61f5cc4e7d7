#pragma once

#include "Interfaces/ILogFileNamePolicy.h"

// One file per day: the stamp is always "dd_MM_yyyy".
class OneDayPolicy : public ILogFileNamePolicy
{
public:
    QString generateFileName(const LogConfiguration &configuration) override;
    QString policyName() override { return QStringLiteral("OneDay"); }
};
