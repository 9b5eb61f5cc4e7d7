#include "PartsFinderListSources.h"

#include "utility/PartsFinderController.h"

PartsFinderListSource PartsFinderListSources::controller()
{
    return [] { return PartsFinderController::getInstance()->rangeList(); };
}
