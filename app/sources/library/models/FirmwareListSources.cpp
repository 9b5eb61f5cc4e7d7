/*
 * Links the models to lists supplied by the program, through one shared set of functions. The
 * sources look that set up at each call, so one made before install still delivers the installed
 * lists.
 */
#include "library/models/FirmwareListSources.h"

FirmwareListSources::ProgramLink &FirmwareListSources::link()
{
    static ProgramLink installed;
    return installed;
}

void FirmwareListSources::install(ProgramLink programLink)
{
    // Replaces the whole set: a function left empty in the new link is empty afterwards.
    link() = std::move(programLink);
}

void FirmwareListSources::announce(FWFixtureModel *model)
{
    if (link().fixtureModelCreated)
        link().fixtureModelCreated(model);
}

FirmwareListSource FirmwareListSources::controller()
{
    return [] { return link().series ? link().series() : QList<Series>(); };
}

FirmwareListSource FirmwareListSources::fixtureFiles()
{
    return [] { return link().fixtureFileSeries ? link().fixtureFileSeries() : QList<Series>(); };
}
