#pragma once

#include <functional>

#include <QList>

#include "library/Series.h"

// Where the firmware list models take their copy of the series tree: the main
// controller's list (the search result while a search is active) in the program; a
// test hands in its own function.
using FirmwareListSource = std::function<QList<Series>()>;

class FWFixtureModel;

class FirmwareListSources
{
public:
    static FirmwareListSource controller();
    // The main controller's fixture-file tree (the search result while its search is
    // active): the same records, another library.
    static FirmwareListSource fixtureFiles();

    // The main controller sits above the models; it hands them its lists and hears of
    // each firmware fixture list made from QML through these, installed once by the
    // program. Until then the lists are empty and a new model is announced to no one.
    struct ProgramLink
    {
        FirmwareListSource series;
        FirmwareListSource fixtureFileSeries;
        std::function<void(FWFixtureModel *)> fixtureModelCreated;
    };
    static void install(ProgramLink link);
    static void announce(FWFixtureModel *model);

private:
    static ProgramLink &link();
};
