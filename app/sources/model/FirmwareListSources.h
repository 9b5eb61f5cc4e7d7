#pragma once

#include <functional>

#include <QList>

#include "utility/Series.h"

// Where the firmware list models take their copy of the series tree: the main
// controller's list (the search result while a search is active) in the program; a
// test hands in its own function.
using FirmwareListSource = std::function<QList<Series>()>;

class FirmwareListSources
{
public:
    static FirmwareListSource controller();
};
