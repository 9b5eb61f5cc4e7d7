#pragma once

#include <functional>

#include <QList>

#include "library/Series.h"

// Where the firmware list models take their copy of the series tree: the main
// controller's list (the search result while a search is active) in the program; a
// test hands in its own function.
using FirmwareListSource = std::function<QList<Series>()>;

class FirmwareListSources
{
public:
    static FirmwareListSource controller();
    // The main controller's fixture-file tree (the search result while its search is
    // active): the same records, another library.
    static FirmwareListSource fixtureFiles();
};
