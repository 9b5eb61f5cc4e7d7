/*
 * Supplies range lists from two singletons, each asked again on every call, so no list is cached
 * here.
 */
#include "library/models/PartsFinderListSources.h"

#include "library/PartsFinderController.h"
#include "library/PfFileHandler.h"

PartsFinderListSource PartsFinderListSources::controller()
{
    return [] { return PartsFinderController::getInstance()->rangeList(); };
}

PartsFinderListSource PartsFinderListSources::libraryHandler()
{
    return [] { return PfFileHandler::getInstance()->rangeList(); };
}
