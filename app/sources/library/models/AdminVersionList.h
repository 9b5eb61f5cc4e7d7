#pragma once

#include <QString>

#include "library/models/FirmwareListSources.h"
#include "library/models/TreeLeafListModel.h"

// What the version lists of the firmware and fixture-file administration pages share:
// the chosen series, fixture and version (rule A, A, B), the names, path, package key
// and file source of the selected version, and the selection calls of both pages.
// GUI thread only.
class AdminVersionList : public TreeLeafListModel<Series>
{
    Q_OBJECT
    Q_PROPERTY(QString fileName READ fileName WRITE setFileName NOTIFY fileNameChanged)
    Q_PROPERTY(Enums::FileSource fileSource READ fileSource WRITE setFileSource NOTIFY fileSourceChanged)
    Q_PROPERTY(int cloudFixtureIndex READ cloudFixtureIndex NOTIFY cloudFixtureIndexChanged)
    Q_PROPERTY(int cloudSeriesIndex READ cloudSeriesIndex NOTIFY cloudSeriesIndexChanged)
    Q_PROPERTY(int cloudVersionIndex READ cloudVersionIndex WRITE setCloudVersionIndexProperty NOTIFY cloudVersionIndexChanged)
    Q_PROPERTY(QString seriesName READ seriesName WRITE setSeriesName NOTIFY seriesNameChanged)
    Q_PROPERTY(QString fixtureName READ fixtureName WRITE setFixtureName NOTIFY fixtureNameChanged)
    Q_PROPERTY(QString filePath READ filePath WRITE setFilePath NOTIFY filePathChanged)
    Q_PROPERTY(QString cloudVersionName READ cloudVersionName WRITE setCloudVersionName NOTIFY cloudVersionNameChanged)
    Q_PROPERTY(QString readmePath READ readmePath WRITE setReadMePath NOTIFY readmePathChanged)
public:
    QString fileName() const { return m_fileName; }
    int cloudFixtureIndex() const { return m_middleIndex; }
    int cloudSeriesIndex() const { return m_topIndex; }
    int cloudVersionIndex() const { return m_index; }
    void setCloudVersionIndexProperty(int index) { setCloudVersionIndex(index, false); }
    QString seriesName() const { return m_seriesName; }
    QString fixtureName() const { return m_fixtureName; }
    QString filePath() const { return m_filePath; }
    QString cloudVersionName() const { return m_rows.isEmpty() ? QString() : m_versionName; }
    QString readmePath() const { return m_readmePath; }

    Q_INVOKABLE Enums::FileSource fileSource() const;
    Q_INVOKABLE void refreshCloudVersionView(bool isSearchActivate = false);
    Q_INVOKABLE void refreshCloudVersionViewAfterPackageCreation(int newSeriesIndex, int newFixtureIndex,
                                                                 int newVersionIndex);
    Q_INVOKABLE void setCloudSeriesIndex(int index);
    Q_INVOKABLE void setCloudFixtureIndex(int index, bool calledFromRefresh = false, bool isSearchActivate = false);
    Q_INVOKABLE void setCloudVersionIndex(int index, bool isSearchActivate = false);

public slots:
    void setFileName(const QString &value);
    void setFileSource(Enums::FileSource value);
    void setSeriesName(const QString &value);
    void setFixtureName(const QString &value);
    void setFilePath(const QString &value);
    void setCloudVersionName(const QString &value);
    void setReadMePath(const QString &value);

signals:
    void fileNameChanged(QString fileName);
    void fileSourceChanged(Enums::FileSource fileSource);
    void cloudFixtureIndexChanged(int cloudFixtureIndex);
    void cloudSeriesIndexChanged(int cloudSeriesIndex);
    void cloudVersionIndexChanged(int cloudVersionIndex);
    void seriesNameChanged(QString seriesName);
    void fixtureNameChanged(QString fixtureName);
    void filePathChanged(QString filePath);
    void cloudVersionNameChanged(QString cloudVersionName);
    void readmePathChanged(QString readmePath);

protected:
    // The derived constructor selects the first row (start()).
    AdminVersionList(FirmwareListSource source, int sourceRole, QList<Column> columns, QObject *parent);

    void topChosen(const Series *series) override;
    void middleChosen(const SeriesFixture *fixture) override;
    void rowChosen(const FixtureVersion *version) override;

    QString m_seriesName;
    QString m_fixtureName;
    QString m_versionName;
    QString m_filePath;
    QString m_readmePath;
    QString m_fileName;
};
