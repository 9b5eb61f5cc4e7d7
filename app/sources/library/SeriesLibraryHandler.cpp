/*
 * Each getter passes the engine a pointer to a different Position member, so one newPackage lookup
 * serves all three levels of the tree.
 */
#include "library/SeriesLibraryHandler.h"

int SeriesLibraryHandler::getNewPackageSeriesIndex() const
{
    return engine().newPackage(&LibraryIndexEngineBase::Position::top);
}

int SeriesLibraryHandler::getNewPackageFixtureIndex() const
{
    return engine().newPackage(&LibraryIndexEngineBase::Position::middle);
}

int SeriesLibraryHandler::getNewPackageVersionIndex() const
{
    return engine().newPackage(&LibraryIndexEngineBase::Position::leaf);
}
