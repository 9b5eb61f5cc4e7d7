#pragma once

#include <QString>

#include "library/models/FirmwareListSources.h"
#include "library/models/SeriesVersionList.h"

// What the version lists of the firmware and fixture-file administration pages share:
// the chosen series, fixture and version, the selected version's name and support file
// path, the selection calls of both pages and the form's announcements. GUI thread only.
class AdminVersionList : public SeriesVersionList
{
    Q_OBJECT
    Q_PROPERTY(int cloudFixtureIndex READ cloudFixtureIndex NOTIFY cloudFixtureIndexChanged)
    Q_PROPERTY(int cloudSeriesIndex READ cloudSeriesIndex NOTIFY cloudSeriesIndexChanged)
    Q_PROPERTY(int cloudVersionIndex READ cloudVersionIndex WRITE setCloudVersionIndex NOTIFY cloudVersionIndexChanged)
    Q_PROPERTY(QString cloudVersionName READ cloudVersionName WRITE setCloudVersionName NOTIFY cloudVersionNameChanged)
    Q_PROPERTY(QString readmePath READ readmePath WRITE setReadMePath NOTIFY readmePathChanged)
public:
    int cloudFixtureIndex() const { return m_middleIndex; }
    int cloudSeriesIndex() const { return m_topIndex; }
    int cloudVersionIndex() const { return m_index; }
    QString cloudVersionName() const { return m_rows.isEmpty() ? QString() : m_versionName; }
    QString readmePath() const { return m_readmePath; }

    Q_INVOKABLE void refreshCloudVersionView(bool isSearchActivate = false);
    Q_INVOKABLE void refreshCloudVersionViewAfterPackageCreation(int newSeriesIndex, int newFixtureIndex,
                                                                 int newVersionIndex);
    Q_INVOKABLE void setCloudSeriesIndex(int index);
    Q_INVOKABLE void setCloudFixtureIndex(int index, bool calledFromRefresh = false, bool isSearchActivate = false);
    Q_INVOKABLE void setCloudVersionIndex(int index, bool isSearchActivate = false);

public slots:
    void setCloudVersionName(const QString &value);
    void setReadMePath(const QString &value);

signals:
    void cloudFixtureIndexChanged(int cloudFixtureIndex);
    void cloudSeriesIndexChanged(int cloudSeriesIndex);
    void cloudVersionIndexChanged(int cloudVersionIndex);
    void cloudVersionNameChanged(QString cloudVersionName);
    void readmePathChanged(QString readmePath);
    // The selected fixture's boot mode, for the administration form: the firmware list
    // announces it with its details, the fixture-file list offers the same announcement
    // and never sends it.
    void bootModeChanged(int bootMode);

protected:
    // The derived constructor selects the first row (start()).
    AdminVersionList(FirmwareListSource source, int sourceRole, QList<Column> columns, QObject *parent)
        : SeriesVersionList(std::move(source), sourceRole, FixtureNameUpdate::Always, std::move(columns), parent)
    {
    }

    void topChosen(const Series *series) override;
    void middleChosen(const SeriesFixture *fixture) override;
    void rowChosen(const FixtureVersion *version) override;

    QString m_readmePath;
};
