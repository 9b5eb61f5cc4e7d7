/*
 * Tracks the chosen series, fixture and version of a list of fixture-file versions and mirrors the
 * chosen entries in its members. The index setters pass the request to the base class; the
 * overrides topChosen(), middleChosen() and rowChosen() publish the indexes it settled on and copy
 * names and path through the setters. The setters emit without comparing, so choosing the same row
 * again repeats the signals.
 */
#include "CloudTFVersionModel.h"

#include "LogMacros.h"

CloudTFVersionModel::CloudTFVersionModel(QObject *parent)
    : CloudTFVersionModel(FirmwareListSources::fixtureFiles(), parent)
{
}

// No package folder is read: the rows carry all the page shows.
CloudTFVersionModel::CloudTFVersionModel(FirmwareListSource source, QObject *parent)
    : TreeLeafListModel(
          std::move(source),
          {IndexClamp::Rule::A, IndexClamp::Rule::A, IndexClamp::Rule::B, RowSteps::OneByOne, FileSrcRole},
          {{IsSelectedRole, "IsSelected", [](const FixtureVersion &v) { return QVariant(v.isSelected); }},
           {IsFavoriteRole, "IsFavorite", [](const FixtureVersion &v) { return QVariant(v.isFavorite); }},
           {VersionNameRole, "VersionName", [](const FixtureVersion &v) { return QVariant(v.versionName); }},
           {FileSrcRole, "FileSrc", [](const FixtureVersion &v) { return QVariant::fromValue(v.fileSource); }}},
          parent)
{
    // Called from this body because virtual calls made while the base constructor runs would not
    // reach the overrides of this class.
    start();
}

void CloudTFVersionModel::setFileName(const QString &value) { m_fileName = value; emit fileNameChanged(value); }
// Stores nothing: fileSource() asks the base class for the selected row's source.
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
    return selectedSource();
}

// The index is announced even when there is no series; the series name then keeps its last value.
void CloudTFVersionModel::topChosen(const Series *series)
{
    emit cloudSeriesIndexChanged(m_topIndex);
    if (series)
        setSeriesName(series->name);
}

void CloudTFVersionModel::setCloudSeriesIndex(int index)
{
    selectTop(index);
}

void CloudTFVersionModel::setCloudFixtureIndex(int index, bool calledFromRefresh, bool isSearchActivate)
{
    LOG_INFO(Q_FUNC_INFO, index, m_topIndex, m_tree.size());
    selectMiddle(index, calledFromRefresh, isSearchActivate);
}

void CloudTFVersionModel::middleChosen(const SeriesFixture *fixture)
{
    emit cloudFixtureIndexChanged(m_middleIndex);
    if (fixture)
        setFixtureName(fixture->name);
}

void CloudTFVersionModel::setCloudVersionIndex(int index, bool isSearchActivate)
{
    chooseRow(index, isSearchActivate);
}

// The index signal goes out before the texts, so a directly connected handler of
// cloudVersionIndexChanged still finds the previous row's name and path in the members.
void CloudTFVersionModel::rowChosen(const FixtureVersion *version)
{
    emit cloudVersionIndexChanged(m_index);
    const FixtureVersion row = version ? *version : FixtureVersion();  // no row: empty texts, source NONE
    setCloudVersionName(row.versionName);
    setFilePath(row.filePath);
    emit fileSourceChanged(row.fileSource);
    setFileName(row.key);
}

void CloudTFVersionModel::refreshCloudVersionView(bool isSearchActivate)
{
    refresh(isSearchActivate);
}

void CloudTFVersionModel::refreshCloudVersionViewAfterPackageCreation(int newSeriesIndex, int newFixtureIndex,
                                                                     int newVersionIndex)
{
    refreshAfterPackageCreation(newSeriesIndex, newFixtureIndex, newVersionIndex);
}
