#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>

#include "library/models/FirmwareListSources.h"
#include "library/Series.h"

// The fixtures of the selected series on the firmware administration page (QML type
// CloudFixtureModel). Re-selecting the selected series after a reload updates the
// rows in place (appended, removed, re-sorted by name) instead of resetting them, so
// the list view keeps its position. GUI thread only.
class CloudFixtureModel : public QAbstractListModel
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

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString manufacturer() const { return m_manufacturer; }
    bool cloudBootMode() const { return m_bootMode; }
    int cloudFixtureIndex() const { return m_fixtureIndex; }
    QString cloudFixtureName() const { return m_rows.isEmpty() ? QString() : m_fixtureName; }
    int seriesIndex() const { return m_seriesIndex; }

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
    void updateInPlace(const QList<SeriesFixture> &fixtures);

    FirmwareListSource m_source;
    QList<Series> m_series;
    QList<SeriesFixture> m_rows;
    QString m_rowsSeries;  // the series whose fixtures the rows are
    int m_seriesIndex = -1;
    int m_fixtureIndex = -1;
    QString m_fixtureName;
    QString m_manufacturer;
    bool m_bootMode = false;
};
