#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include "library/models/FirmwareListSources.h"
#include "library/Series.h"
#include "library/models/AdminFixtureList.h"

// The fixtures of the selected series on the fixture-file administration page (QML
// type CloudTFFixtureModel). Never resets: another series replaces the rows one by
// one, and re-selecting the selected series after a reload inserts and removes rows
// where the series' list changed, keeping its order. GUI thread only.
class CloudTFFixtureModel : public AdminFixtureList
{
    Q_OBJECT
public:
    enum Roles { IsSelectedRole = Qt::UserRole + 1, IsFavoriteRole, FixtureNameRole };

    explicit CloudTFFixtureModel(QObject *parent = nullptr);
    CloudTFFixtureModel(FirmwareListSource source, QObject *parent);
};
