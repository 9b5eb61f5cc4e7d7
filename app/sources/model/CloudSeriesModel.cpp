/*
 * Lists the series at the top level of the firmware tree and publishes the name of the chosen one
 * and the number of rows. Both refresh methods reload first and then choose through
 * setCloudSeriesIndex, which sends the signals.
 */
#include "CloudSeriesModel.h"

#include "FWSeriesModel.h"

CloudSeriesModel::CloudSeriesModel(QObject *parent) : CloudSeriesModel(FirmwareListSources::controller(), parent) {}

CloudSeriesModel::CloudSeriesModel(FirmwareListSource source, QObject *parent)
    : TreeTopListModel(std::move(source), IndexClamp::Rule::A, FWSeriesModel::columns(), RowSteps::OneByOne, parent)
{
    setCloudSeriesIndex(0, false);
}

void CloudSeriesModel::setCloudSeriesName(const QString &name)
{
    m_name = name;
    emit cloudSeriesNameChanged(name);
}

void CloudSeriesModel::setCount(int count)
{
    m_count = count;
    emit countChanged(count);
}

void CloudSeriesModel::setCloudSeriesIndex(uint index, bool isSearchActivate)
{
    const Series *series = choose(IndexClamp::fromQml(index), isSearchActivate);
    // Announced even if no series was chosen; name and count then keep their last values.
    emit cloudSeriesIndexChanged(m_index);
    if (!series)
        return;
    setCloudSeriesName(series->name);
    setCount(rows());
}

void CloudSeriesModel::refreshCloudSeriesView(bool isSearchActivate)
{
    reload();
    // A search starts again at the first row; otherwise the current index is chosen again among
    // the reloaded rows.
    setCloudSeriesIndex(uint(isSearchActivate ? 0 : m_index), isSearchActivate);
}

void CloudSeriesModel::refreshCloudSeriesViewAfterPackageCreation(int newSeriesIndex)
{
    // Set before the reload without choosing yet, since the row may not exist so far: with three
    // series, index 3 becomes valid only once a fourth is loaded.
    m_index = newSeriesIndex;
    refreshCloudSeriesView(false);
}
