/*
 * Keeps a selected series with its name and the row count. Construction, refreshes and QML calls
 * all pass through setCloudSeriesIndex, which chooses the row, announces the index and then
 * updates name and count.
 */
#include "library/models/CloudSeriesModel.h"

#include "library/models/IndexClamp.h"
#include "library/models/FWSeriesModel.h"
#include "utility/StoreIfChanged.h"

CloudSeriesModel::CloudSeriesModel(QObject *parent) : CloudSeriesModel(FirmwareListSources::controller(), parent) {}

CloudSeriesModel::CloudSeriesModel(FirmwareListSource source, QObject *parent)
    : TreeTopListModel(std::move(source), {.top = IndexClamp::Rule::A, .steps = RowSteps::OneByOne},
                       FWSeriesModel::columns(), parent)
{
    setCloudSeriesIndex(0, false);
}

void CloudSeriesModel::setCloudSeriesName(const QString &name)
{
    storeAndAnnounce(this, m_name, name, &CloudSeriesModel::cloudSeriesNameChanged);
}

void CloudSeriesModel::setCount(int count)
{
    storeAndAnnounce(this, m_count, count, &CloudSeriesModel::countChanged);
}

void CloudSeriesModel::setCloudSeriesIndex(uint index, bool isSearchActivate)
{
    // A QML -1 arrives as 4294967295, so the value goes through fromQml before it is used as an
    // index.
    const Series *series = choose(IndexClamp::fromQml(index), isSearchActivate);
    // Announces the stored index, which can differ from the requested one. With no series chosen,
    // the name and count keep their old values.
    emit cloudSeriesIndexChanged(m_index);
    if (!series)
        return;
    setCloudSeriesName(series->name);
    setCount(rows());
}

void CloudSeriesModel::refreshCloudSeriesView(bool isSearchActivate)
{
    reload();
    setCloudSeriesIndex(uint(isSearchActivate ? 0 : m_index), isSearchActivate);
}

void CloudSeriesModel::refreshCloudSeriesViewAfterPackageCreation(int newSeriesIndex)
{
    m_index = newSeriesIndex;
    refreshCloudSeriesView(false);
}
