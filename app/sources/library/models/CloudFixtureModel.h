#pragma once

#include <QString>

#include "library/models/FirmwareListSources.h"
#include "library/Series.h"
#include "library/models/AdminFixtureList.h"

// The fixtures of the selected series on the firmware administration page (QML type
// CloudFixtureModel). Re-selecting the selected series after a reload updates the
// rows in place (appended, removed, re-sorted by name) instead of resetting them, so
// the list view keeps its position. GUI thread only.
class CloudFixtureModel : public AdminFixtureList
{
    Q_OBJECT
    Q_PROPERTY(QString manufacturer READ manufacturer WRITE setManufacturer NOTIFY manufacturerChanged)
    Q_PROPERTY(bool cloudbootmode READ cloudBootMode WRITE setCloudBootMode NOTIFY cloudBootModeChanged)
public:
    enum Roles { IsSelectedRole = Qt::UserRole + 1, IsFavoriteRole, FixtureNameRole, BootModeRole };

    explicit CloudFixtureModel(QObject *parent = nullptr);
    CloudFixtureModel(FirmwareListSource source, QObject *parent);

    QString manufacturer() const { return m_manufacturer; }
    bool cloudBootMode() const { return m_bootMode; }

public slots:
    void setCloudBootMode(bool bootMode);
    void setManufacturer(const QString &manufacturer);

signals:
    void manufacturerChanged(QString manufacturer);
    void cloudBootModeChanged(bool cloudbootmode);

private:
    void fixtureChosen(const SeriesFixture &fixture) override;

    QString m_manufacturer;
    bool m_bootMode = false;
};
