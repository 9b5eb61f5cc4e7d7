/*
 * Shows the ranges as a top-level list with PfRangeModel's columns; refreshes reload first and
 * then choose again through the one setter that sends the signal.
 */
#include "library/models/CloudPfRangeModel.h"

#include <QDebug>

#include "library/models/IndexClamp.h"
#include "library/models/PfRangeModel.h"

CloudPfRangeModel::CloudPfRangeModel(QObject *parent)
    : CloudPfRangeModel(PartsFinderListSources::libraryHandler(), parent)
{
}

CloudPfRangeModel::CloudPfRangeModel(PartsFinderListSource source, QObject *parent)
    : TreeTopListModel(std::move(source), {.top = IndexClamp::Rule::C, .steps = RowSteps::Block},
                       PfRangeModel::columns(), parent)
{
    setCloudRangeIndex(0);
}

void CloudPfRangeModel::refreshCloudRangeView(bool isSearchActivated)
{
    qDebug() << Q_FUNC_INFO;
    reload();
    setCloudRangeIndex(isSearchActivated ? 0 : m_index);
}

void CloudPfRangeModel::setCloudRangeIndex(int newCloudRangeIndex, bool)
{
    choose(newCloudRangeIndex, false);
    emit cloudRangeIndexChanged();
}

void CloudPfRangeModel::refreshCloudRangeViewAfterPackageCreation(int newRangeIndex)
{
    // Stored without a signal: the refresh reloads, then passes this index through
    // setCloudRangeIndex, so it is looked up in the new list.
    m_index = newRangeIndex;
    refreshCloudRangeView(false);
}
