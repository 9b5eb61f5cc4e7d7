#pragma once

#include "library/LibraryIndexLevels.h"
#include "library/Range.h"

// The levels of a parts-finder tree: range / product / component.
using PartsFinderTreeLevels = LibraryIndexLevels<&Range::products, &PfProductEntry::components, &Range::name,
                                                 &PfProductEntry::name, &PfComponentEntry::component,
                                                 &PfComponentEntry::fileSource, &PfComponentEntry::key>;
