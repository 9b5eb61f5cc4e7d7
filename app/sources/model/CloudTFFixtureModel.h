#pragma once

#include <QString>

#include "FirmwareListSources.h"
#include "TreeMiddleListModel.h"

// The fixtures of the selected series on the fixture-file administration page (QML
// type CloudTFFixtureModel). Never resets: another series replaces the rows one by
// one, and re-selecting the selected series after a reload inserts and removes rows
// where the series' list changed, keeping its order. GUI thread only.
class CloudTFFixtureModel : public TreeMiddleListModel<Series>
{
    Q_OBJECT
    Q_PROPERTY(int cloudFixtureIndex READ cloudFixtureIndex NOTIFY cloudFixtureIndexChanged)
    Q_PROPERTY(QString cloudFixtureName READ cloudFixtureName WRITE setCloudFixtureName NOTIFY cloudFixtureNameChanged)
public:
    enum Roles { IsSelectedRole = Qt::UserRole + 1, IsFavoriteRole, FixtureNameRole };

    explicit CloudTFFixtureModel(QObject *parent = nullptr);
    CloudTFFixtureModel(FirmwareListSource source, QObject *parent);

    int cloudFixtureIndex() const { return m_index; }
    QString cloudFixtureName() const { return m_rows.isEmpty() ? QString() : m_fixtureName; }
    int seriesIndex() const { return m_topIndex; }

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
    void rowRequested(int requested, bool keep) override { setCloudFixtureIndex(uint(requested), keep); }

    QString m_fixtureName;
};
