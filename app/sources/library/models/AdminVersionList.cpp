/*
 * Passes the series, fixture and version indexes chosen on the page to the shared three-level
 * selection and publishes the outcome. The hooks topChosen, middleChosen and rowChosen first
 * announce the index of their level, then store the name that belongs to it; rowChosen also sets
 * the file path, source and key of the version.
 */
#include "library/models/AdminVersionList.h"

#include "LogMacros.h"
#include "utility/StoreIfChanged.h"

void AdminVersionList::setReadMePath(const QString &value)
{
    storeAndAnnounce(this, m_readmePath, value, &AdminVersionList::readmePathChanged);
}

void AdminVersionList::setCloudVersionName(const QString &value)
{
    storeAndAnnounce(this, m_versionName, value, &AdminVersionList::cloudVersionNameChanged);
}

void AdminVersionList::topChosen(const Series *series)
{
    emit cloudSeriesIndexChanged(m_topIndex);
    // With no series the index is still announced, but the series name set before stays;
    // middleChosen treats the fixture name the same way.
    if (series)
        setSeriesName(series->name);
}

void AdminVersionList::setCloudSeriesIndex(int index)
{
    selectTop(index);
}

void AdminVersionList::setCloudFixtureIndex(int index, bool calledFromRefresh, bool isSearchActivate)
{
    LOG_INFO(Q_FUNC_INFO, index, m_topIndex, m_tree.size());
    selectMiddle(index, calledFromRefresh, isSearchActivate);
}

void AdminVersionList::middleChosen(const SeriesFixture *fixture)
{
    emit cloudFixtureIndexChanged(m_middleIndex);
    if (fixture)
        setFixtureName(fixture->name);
}

void AdminVersionList::setCloudVersionIndex(int index, bool isSearchActivate)
{
    chooseRow(index, isSearchActivate);
}

void AdminVersionList::rowChosen(const FixtureVersion *version)
{
    emit cloudVersionIndexChanged(m_index);
    // Copied because the setters below emit signals, and a slot that changes the rows could leave
    // version pointing at something else.
    const FixtureVersion row = version ? *version : FixtureVersion();  // no row: empty texts, source NONE
    setCloudVersionName(row.versionName);
    setFilePath(row.filePath);
    emit fileSourceChanged(row.fileSource);
    setFileName(row.key);
}

void AdminVersionList::refreshCloudVersionView(bool isSearchActivate)
{
    refresh(isSearchActivate);
}

void AdminVersionList::refreshCloudVersionViewAfterPackageCreation(int newSeriesIndex, int newFixtureIndex,
                                                                  int newVersionIndex)
{
    refreshAfterPackageCreation(newSeriesIndex, newFixtureIndex, newVersionIndex);
}
