#pragma once

#include <QString>

#include "library/Series.h"
#include "library/models/FirmwareListSources.h"
#include "utility/StoreIfChanged.h"
#include "library/models/TreeLeafListModel.h"
#include "utility/Enums.h"

// What the version lists of the firmware page and of the administration pages share:
// the chosen series, fixture and version (rule A, A, B, one row at a time), the names,
// path, package key and file source of the selected version, and the first roles of a
// version row. Whether a new fixture name is announced when it equals the old one is
// each page's own, given at construction. GUI thread only.
class SeriesVersionList : public TreeLeafListModel<Series>
{
    Q_OBJECT
    Q_PROPERTY(QString seriesName READ seriesName WRITE setSeriesName NOTIFY seriesNameChanged)
    Q_PROPERTY(QString fixtureName READ fixtureName WRITE setFixtureName NOTIFY fixtureNameChanged)
    Q_PROPERTY(QString filePath READ filePath WRITE setFilePath NOTIFY filePathChanged)
    Q_PROPERTY(QString fileName READ fileName WRITE setFileName NOTIFY fileNameChanged)
    Q_PROPERTY(Enums::FileSource fileSource READ fileSource WRITE setFileSource NOTIFY fileSourceChanged)
public:
    // The roles every version row starts with; each list numbers its further roles on.
    enum Roles { IsSelectedRole = Qt::UserRole + 1, IsFavoriteRole, VersionNameRole };

    QString seriesName() const { return m_seriesName; }
    QString fixtureName() const { return m_fixtureName; }
    QString filePath() const { return m_filePath; }
    QString fileName() const { return m_fileName; }
    // The selected version's file source; NONE when no version is selected.
    Q_INVOKABLE Enums::FileSource fileSource() const { return selectedSource(); }

public slots:
    void setSeriesName(const QString &value) { storeAndAnnounce(this, m_seriesName, value, &SeriesVersionList::seriesNameChanged); }
    void setFixtureName(const QString &value);
    void setFilePath(const QString &value) { storeAndAnnounce(this, m_filePath, value, &SeriesVersionList::filePathChanged); }
    void setFileName(const QString &value) { storeAndAnnounce(this, m_fileName, value, &SeriesVersionList::fileNameChanged); }
    // Only announces the value; the property keeps reading the selected version.
    void setFileSource(Enums::FileSource value) { emit fileSourceChanged(value); }

signals:
    void seriesNameChanged(QString seriesName);
    void fixtureNameChanged(QString fixtureName);
    void filePathChanged(QString filePath);
    void fileNameChanged(QString fileName);
    void fileSourceChanged(Enums::FileSource fileSource);

protected:
    enum class FixtureNameUpdate { Always, OnChange };

    // columns follow the three shared ones.
    SeriesVersionList(FirmwareListSource source, int sourceRole, FixtureNameUpdate fixtureNameUpdate,
                      QList<Column> columns, QObject *parent);

    // The column of a version row's file path and of its file source.
    static Column filePathColumn(int role);
    static Column fileSourceColumn(int role);

    // Gives the named version of the selected fixture its new file source and announces
    // it when that version is the selected one.
    void updateSelectedSource(const QString &series, const QString &fixture, const QString &version,
                              Enums::FileSource src);

    QString m_seriesName;
    QString m_fixtureName;
    QString m_versionName;
    QString m_filePath;
    QString m_fileName;

private:
    FixtureNameUpdate m_fixtureNameUpdate;
};
