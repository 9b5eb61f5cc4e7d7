#include "library/models/PfProductModel.h"

#include <algorithm>
#include "library/models/IndexClamp.h"
#include "LogMacros.h"

PfProductModel::PfProductModel(QObject *parent) : PfProductModel(PartsFinderListSources::controller(), parent) {}

PfProductModel::PfProductModel(PartsFinderListSource source, QObject *parent)
    : TreeMiddleListModel(std::move(source), rules(), columns(), parent)
{
    setRangeIndex(0, false, false);
}

// Re-selecting the shown range, during a search too, removes the products no longer
// listed, appends the new ones and sorts by name.
TreeListRules PfProductModel::rules()
{
    return {.steps = RowSteps::Block, .merge = RowMerge::RemoveThenAppend, .mergeWhileSearching = true};
}

QList<PfProductModel::Column> PfProductModel::columns()
{
    return {{ProductNameRole, "ProductName", [](const PfProductEntry &p) { return QVariant(p.name); }}};
}

// The rows come from the controller's current list; both lists are checked, since the
// stored index may name no range of either.
QList<PfProductEntry> PfProductModel::middlesOf(int top) const
{
    const QList<Range> current = fetch();
    if (!IndexClamp::inside(top, int(m_tree.size())) || !IndexClamp::inside(top, int(current.size())))
        return {};
    return current.at(top).products;
}

void PfProductModel::setRangeIndex(int index, bool CalledFromRefresh, bool isSearchActivated)
{
    LOG_INFO(Q_FUNC_INFO, m_tree.size(), m_topIndex, index, CalledFromRefresh, isSearchActivated);
    selectTop(index, CalledFromRefresh, isSearchActivated);
}

void PfProductModel::setProductIndex(int index, bool)
{
    if (index == -1) {
        LOG_ERROR("product Index out of range");
        return;
    }
    chooseRow(index, false);
    emit productIndexChanged();
}

void PfProductModel::refreshProductView(bool isSearchActivate)
{
    LOG_INFO(Q_FUNC_INFO, isSearchActivate);
    refresh(isSearchActivate);
}
