#include "library/models/FirmwareListSources.h"

#include "main/Controller.h"

FirmwareListSource FirmwareListSources::controller()
{
    return [] { return Controller::getInstance()->seriesList(); };
}

FirmwareListSource FirmwareListSources::fixtureFiles()
{
    return [] { return Controller::getInstance()->fixtureSeriesList(); };
}
