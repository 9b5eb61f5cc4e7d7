/*
 * Settles which series row is selected and publishes its index and name. A refresh reloads the
 * rows first and then runs the same selection step, so the new index is judged against the new
 * list. The stored name stays when no series is chosen, while deviceType reads the selected row
 * itself.
 */
#include "library/models/FWSeriesModel.h"

#include "library/models/IndexClamp.h"
#include "LogMacros.h"
#include "utility/StoreIfChanged.h"

FWSeriesModel::FWSeriesModel(QObject *parent) : FWSeriesModel(FirmwareListSources::controller(), parent) {}

FWSeriesModel::FWSeriesModel(FirmwareListSource source, QObject *parent)
    : TreeTopListModel(std::move(source), {.top = IndexClamp::Rule::A, .steps = RowSteps::OneByOne}, columns(), parent)
{
}

QList<FWSeriesModel::Column> FWSeriesModel::columns()
{
    return markedColumns<&Series::name>("SeriesName");
}

void FWSeriesModel::setSeriesName(const QString &name)
{
    storeAndAnnounce(this, m_seriesName, name, &FWSeriesModel::seriesNameChanged);
}

void FWSeriesModel::setSeriesIndex(int index, bool isSearchActivate)
{
    const Series *series = choose(index, isSearchActivate);
    // Announces the settled m_index rather than the requested index, on every call, changed or
    // not.
    emit seriesIndexChanged(m_index);
    if (series)
        setSeriesName(series->name);
}

void FWSeriesModel::refreshSeriesView(bool isSearchActivate)
{
    LOG_INFO(Q_FUNC_INFO, isSearchActivate);
    reload();
    setSeriesIndex(isSearchActivate ? 0 : m_index, isSearchActivate);
}

QString FWSeriesModel::deviceType() const
{
    const Series *series = rowAt(m_index);
    return series ? series->name : QString();
}
