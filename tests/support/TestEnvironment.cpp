#include "TestEnvironment.h"

#include <QtGlobal>

QString TestEnvironment::programData()
{
    return qEnvironmentVariable("ProgramData");
}
