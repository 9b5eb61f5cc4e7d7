/*
 * Each function returns a callable that looks up its singleton and reads the range list when
 * called, not when created.
 */
#include "PartsFinderListSources.h"

#include "utility/PartsFinderController.h"
#include "utility/PfFileHandler.h"

PartsFinderListSource PartsFinderListSources::controller()
{
    return [] { return PartsFinderController::getInstance()->rangeList(); };
}

PartsFinderListSource PartsFinderListSources::libraryHandler()
{
    return [] { return PfFileHandler::getInstance()->rangeList(); };
}
