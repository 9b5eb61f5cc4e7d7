#pragma once

#include <functional>

#include <QList>

#include "library/Range.h"

// Where the parts-finder list models take their copy of the range tree: the parts
// finder controller's list (the search result while a search is active) in the
// program; a test hands in its own function.
using PartsFinderListSource = std::function<QList<Range>()>;

class PartsFinderListSources
{
public:
    static PartsFinderListSource controller();
    // The parts-finder library handler's list (its search result while its search is
    // active), which the administration lists read directly.
    static PartsFinderListSource libraryHandler();
};
