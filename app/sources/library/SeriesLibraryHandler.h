#pragma once

#include <QList>

#include "library/LibraryHandler.h"
#include "library/Series.h"

// A library handler whose tree is series / fixture / version (the firmware and
// fixture-file libraries): the tree's announcement and the new package's position as
// QML reads it.
class SeriesLibraryHandler : public LibraryHandler
{
    Q_OBJECT
    Q_PROPERTY(int newPackageSeriesIndex READ getNewPackageSeriesIndex NOTIFY newPackageIndexChanged)
    Q_PROPERTY(int newPackageFixtureIndex READ getNewPackageFixtureIndex NOTIFY newPackageIndexChanged)
    Q_PROPERTY(int newPackageVersionIndex READ getNewPackageVersionIndex NOTIFY newPackageIndexChanged)
public:
    Q_INVOKABLE int getNewPackageSeriesIndex() const;
    Q_INVOKABLE int getNewPackageFixtureIndex() const;
    Q_INVOKABLE int getNewPackageVersionIndex() const;

signals:
    // A copy of the whole tree after versions were added or removed or it was reloaded.
    void cloudUpdateDone(QList<Series> seriesList);
    void newPackageIndexChanged();

protected:
    using LibraryHandler::LibraryHandler;
};
