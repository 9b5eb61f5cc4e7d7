#pragma once

#include <QString>

#include "FirmwareListSources.h"
#include "TreeMiddleListModel.h"

// The fixtures of the selected series on the firmware administration page (QML type
// CloudFixtureModel). Re-selecting the selected series after a reload updates the
// rows in place (appended, removed, re-sorted by name) instead of resetting them, so
// the list view keeps its position. GUI thread only.
class CloudFixtureModel : public TreeMiddleListModel<Series>
{
    Q_OBJECT
    Q_PROPERTY(QString manufacturer READ manufacturer WRITE setManufacturer NOTIFY manufacturerChanged)
    Q_PROPERTY(bool cloudbootmode READ cloudBootMode WRITE setCloudBootMode NOTIFY cloudBootModeChanged)
    Q_PROPERTY(int cloudFixtureIndex READ cloudFixtureIndex NOTIFY cloudFixtureIndexChanged)
    Q_PROPERTY(QString cloudFixtureName READ cloudFixtureName WRITE setCloudFixtureName NOTIFY cloudFixtureNameChanged)
public:
    enum Roles { IsSelectedRole = Qt::UserRole + 1, IsFavoriteRole, FixtureNameRole, BootModeRole };

    explicit CloudFixtureModel(QObject *parent = nullptr);
    CloudFixtureModel(FirmwareListSource source, QObject *parent);

    QString manufacturer() const { return m_manufacturer; }
    bool cloudBootMode() const { return m_bootMode; }
    int cloudFixtureIndex() const { return m_index; }
    QString cloudFixtureName() const { return m_rows.isEmpty() ? QString() : m_fixtureName; }
    int seriesIndex() const { return m_topIndex; }

    Q_INVOKABLE void refreshCloudFixtureView(bool isSearchActivate = false);
    Q_INVOKABLE void refreshCloudFixtureViewAfterPackageCreation(int newSeriesIndex, int newFixtureIndex);
    Q_INVOKABLE void setCloudSeriesIndex(uint index, bool CalledFromRefresh = false, bool isSearchActivate = false);
    Q_INVOKABLE void setCloudFixtureIndex(uint index, bool isSearchActivate = false);

public slots:
    void setCloudFixtureName(const QString &name);
    void setCloudBootMode(bool bootMode);
    void setManufacturer(const QString &manufacturer);

signals:
    void manufacturerChanged(QString manufacturer);
    void cloudBootModeChanged(bool cloudbootmode);
    void cloudFixtureIndexChanged(int cloudFixtureIndex);
    void cloudFixtureNameChanged(QString cloudFixtureName);

private:
    void rowRequested(int requested, bool keep) override { setCloudFixtureIndex(uint(requested), keep); }

    QString m_fixtureName;
    QString m_manufacturer;
    bool m_bootMode = false;
};
