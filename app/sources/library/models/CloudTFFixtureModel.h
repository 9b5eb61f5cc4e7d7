#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>

#include "library/models/FirmwareListSources.h"
#include "library/Series.h"

// The fixtures of the selected series on the fixture-file administration page (QML
// type CloudTFFixtureModel). Never resets: another series replaces the rows one by
// one, and re-selecting the selected series after a reload inserts and removes rows
// where the series' list changed, keeping its order. GUI thread only.
class CloudTFFixtureModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int cloudFixtureIndex READ cloudFixtureIndex NOTIFY cloudFixtureIndexChanged)
    Q_PROPERTY(QString cloudFixtureName READ cloudFixtureName WRITE setCloudFixtureName NOTIFY cloudFixtureNameChanged)
public:
    enum Roles { IsSelectedRole = Qt::UserRole + 1, IsFavoriteRole, FixtureNameRole };

    explicit CloudTFFixtureModel(QObject *parent = nullptr);
    CloudTFFixtureModel(FirmwareListSource source, QObject *parent);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    int cloudFixtureIndex() const { return m_fixtureIndex; }
    QString cloudFixtureName() const { return m_rows.isEmpty() ? QString() : m_fixtureName; }
    int seriesIndex() const { return m_seriesIndex; }

    Q_INVOKABLE void refreshCloudFixtureView(bool isSearchActivate = false);
    Q_INVOKABLE void refreshCloudFixtureViewAfterPackageCreation(int newSeriesIndex, int newFixtureIndex);
    Q_INVOKABLE void setCloudSeriesIndex(uint index, bool CalledFromRefresh = false, bool isSearchActivate = false);
    Q_INVOKABLE void setCloudFixtureIndex(uint index, bool isSearchActivate = false);

public slots:
    void setCloudFixtureName(const QString &name);

signals:
    void cloudFixtureIndexChanged(int cloudFixtureIndex);
    void cloudFixtureNameChanged(QString cloudFixtureName);

private:
    void replaceRows(const QList<SeriesFixture> &fixtures);
    void updateInPlace(const QList<SeriesFixture> &fixtures);

    FirmwareListSource m_source;
    QList<Series> m_series;
    QList<SeriesFixture> m_rows;
    int m_seriesIndex = -1;
    int m_fixtureIndex = -1;
    QString m_fixtureName;
};
