/*
 * Sets up the shared tree list with the rules and columns of PfProductModel and gives it the
 * administration page's method names. The setters and refresh calls hand over to the base, whose
 * requests come back through the header's overrides to the same setters.
 */
#include "library/models/CloudPfProductModel.h"

#include <QDebug>

#include <algorithm>
#include "library/models/IndexClamp.h"
#include "LogMacros.h"
#include "library/models/PfProductModel.h"

CloudPfProductModel::CloudPfProductModel(QObject *parent)
    : CloudPfProductModel(PartsFinderListSources::libraryHandler(), parent)
{
}

CloudPfProductModel::CloudPfProductModel(PartsFinderListSource source, QObject *parent)
    : TreeMiddleListModel(std::move(source), PfProductModel::rules(), PfProductModel::columns(), parent)
{
    // Has to run in this class: virtual calls made during the base constructor would not reach the
    // overrides declared here.
    setCloudRangeIndex(0, false, false);
}

void CloudPfProductModel::setCloudRangeIndex(int index, bool CalledFromRefresh, bool isSearchActivated)
{
    selectTop(index, CalledFromRefresh, isSearchActivated);
}

void CloudPfProductModel::setCloudProductIndex(int index, bool)
{
    if (index == -1) {
        LOG_ERROR(Q_FUNC_INFO, "product Index out of range");
        return;
    }
    chooseRow(index, false);
    // Sent after each accepted call, even if the index stays the same.
    emit cloudProductIndexChanged();
}

void CloudPfProductModel::refreshCloudProductView(bool isSearchActivated)
{
    qDebug() << Q_FUNC_INFO;
    refresh(isSearchActivated);
}

void CloudPfProductModel::refreshCloudProductViewAfterPackageCreation(int newRangeIndex, int newProductIndex)
{
    refreshAfterPackageCreation(newRangeIndex, newProductIndex);
}
