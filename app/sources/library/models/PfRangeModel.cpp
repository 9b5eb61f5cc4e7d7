#include "library/models/PfRangeModel.h"

#include "library/models/IndexClamp.h"
#include "LogMacros.h"

PfRangeModel::PfRangeModel(QObject *parent) : PfRangeModel(PartsFinderListSources::controller(), parent) {}

PfRangeModel::PfRangeModel(PartsFinderListSource source, QObject *parent)
    : TreeTopListModel(std::move(source), {.top = IndexClamp::Rule::C, .steps = RowSteps::Block}, columns(), parent)
{
    setRangeIndex(0);
}

QList<PfRangeModel::Column> PfRangeModel::columns()
{
    return {{RangeNameRole, "RangeName", [](const Range &range) { return QVariant(range.name); }}};
}

void PfRangeModel::setRangeIndex(int index, bool)
{
    choose(index, false);
    emit rangeIndexChanged();
}

// After a search the first range, unless the stored one lies beyond the list: then
// the last.
void PfRangeModel::refreshRangeView(bool isSearchActivate)
{
    LOG_INFO(Q_FUNC_INFO, isSearchActivate);
    reload();
    setRangeIndex(isSearchActivate ? 0 : m_index);
}
