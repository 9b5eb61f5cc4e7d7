#include "library/models/CloudTFVersionModel.h"

#include "library/models/IndexClamp.h"
#include "LogMacros.h"

CloudTFVersionModel::CloudTFVersionModel(QObject *parent)
    : CloudTFVersionModel(FirmwareListSources::fixtureFiles(), parent)
{
}

CloudTFVersionModel::CloudTFVersionModel(FirmwareListSource source, QObject *parent)
    : QAbstractListModel(parent), m_source(std::move(source))
{
    m_series = m_source ? m_source() : QList<Series>();
    m_seriesIndex = 0;
    m_fixtureIndex = 0;
    seriesStep(0, false);
    setCloudFixtureIndex(0, false, false);
}

int CloudTFVersionModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant CloudTFVersionModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !IndexClamp::inside(index.row(), int(m_rows.size())))
        return QVariant();
    const FixtureVersion &version = m_rows.at(index.row());
    switch (role) {
    case IsSelectedRole:
        return version.isSelected;
    case IsFavoriteRole:
        return version.isFavorite;
    case VersionNameRole:
        return version.versionName;
    case FileSrcRole:
        return QVariant::fromValue(version.fileSource);
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> CloudTFVersionModel::roleNames() const
{
    return {{IsSelectedRole, "IsSelected"},
            {IsFavoriteRole, "IsFavorite"},
            {VersionNameRole, "VersionName"},
            {FileSrcRole, "FileSrc"}};
}

void CloudTFVersionModel::setFileName(const QString &value) { m_fileName = value; emit fileNameChanged(value); }
void CloudTFVersionModel::setFileSource(Enums::FileSource value) { emit fileSourceChanged(value); }
void CloudTFVersionModel::setSeriesName(const QString &value) { m_seriesName = value; emit seriesNameChanged(value); }
void CloudTFVersionModel::setFixtureName(const QString &value) { m_fixtureName = value; emit fixtureNameChanged(value); }
void CloudTFVersionModel::setFilePath(const QString &value) { m_filePath = value; emit filePathChanged(value); }
void CloudTFVersionModel::setReadMePath(const QString &value) { m_readmePath = value; emit readmePathChanged(value); }

void CloudTFVersionModel::setCloudVersionName(const QString &value)
{
    m_versionName = value;
    emit cloudVersionNameChanged(value);
}

Enums::FileSource CloudTFVersionModel::fileSource() const
{
    return IndexClamp::inside(m_versionIndex, int(m_rows.size())) ? m_rows.at(m_versionIndex).fileSource : Enums::NONE;
}

void CloudTFVersionModel::seriesStep(int index, bool isSearchActivate)
{
    const int count = int(m_series.size());
    m_seriesIndex = IndexClamp::apply(IndexClamp::Rule::A, index, count, m_seriesIndex, isSearchActivate);
    emit cloudSeriesIndexChanged(m_seriesIndex);
    if (IndexClamp::inside(m_seriesIndex, count))
        setSeriesName(m_series.at(m_seriesIndex).name);
}

void CloudTFVersionModel::setCloudSeriesIndex(int index)
{
    m_seriesIndex = index;
    m_fixtureIndex = 0;
    seriesStep(index, false);
    setCloudFixtureIndex(0, false, false);
}

void CloudTFVersionModel::setCloudFixtureIndex(int index, bool calledFromRefresh, bool isSearchActivate)
{
    LOG_INFO(Q_FUNC_INFO, index, m_seriesIndex, m_series.size());
    m_fixtures = IndexClamp::inside(m_seriesIndex, int(m_series.size())) ? m_series.at(m_seriesIndex).fixtures
                                                                        : QList<SeriesFixture>();
    const int count = int(m_fixtures.size());
    m_fixtureIndex = IndexClamp::apply(IndexClamp::Rule::A, index, count, m_fixtureIndex, isSearchActivate);
    while (!m_rows.isEmpty()) {
        beginRemoveRows(QModelIndex(), 0, 0);
        m_rows.removeFirst();
        endRemoveRows();
    }
    emit cloudFixtureIndexChanged(m_fixtureIndex);
    if (IndexClamp::inside(m_fixtureIndex, count)) {
        const SeriesFixture &fixture = m_fixtures.at(m_fixtureIndex);
        setFixtureName(fixture.name);
        for (const FixtureVersion &version : fixture.versions) {
            const int row = int(m_rows.size());
            beginInsertRows(QModelIndex(), row, row);
            m_rows.append(version);
            endInsertRows();
        }
    }
    if (calledFromRefresh && !isSearchActivate)
        setCloudVersionIndex(m_versionIndex, false);
    else
        setCloudVersionIndex(0, isSearchActivate);
}

void CloudTFVersionModel::setCloudVersionIndex(int index, bool isSearchActivate)
{
    const int count = int(m_rows.size());
    m_versionIndex = IndexClamp::apply(IndexClamp::Rule::B, index, count, m_versionIndex, isSearchActivate);
    emit cloudVersionIndexChanged(m_versionIndex);
    FixtureVersion row;  // no row: empty texts, source NONE
    if (IndexClamp::inside(m_versionIndex, count))
        row = m_rows.at(m_versionIndex);
    setCloudVersionName(row.versionName);
    setFilePath(row.filePath);
    emit fileSourceChanged(row.fileSource);
    setFileName(row.key);
}

void CloudTFVersionModel::refreshCloudVersionView(bool isSearchActivate)
{
    m_series = m_source ? m_source() : QList<Series>();
    if (isSearchActivate) {
        seriesStep(0, true);
        setCloudFixtureIndex(0, true, true);
    } else {
        seriesStep(m_seriesIndex, false);
        setCloudFixtureIndex(m_fixtureIndex, true, false);
    }
}

void CloudTFVersionModel::refreshCloudVersionViewAfterPackageCreation(int newSeriesIndex, int newFixtureIndex,
                                                                     int newVersionIndex)
{
    m_seriesIndex = newSeriesIndex;
    m_fixtureIndex = newFixtureIndex;
    m_versionIndex = newVersionIndex;
    m_series = m_source ? m_source() : QList<Series>();
    seriesStep(newSeriesIndex, false);
    setCloudFixtureIndex(newFixtureIndex, true, false);
}
