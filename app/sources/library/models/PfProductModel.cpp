#include "library/models/PfProductModel.h"

#include <algorithm>

#include "library/models/IndexClamp.h"
#include "LogMacros.h"

namespace PfProductModelDetail {
// Rows are the same product when name and device model IDs agree (components are
// not compared).
bool sameProduct(const PfProductEntry &a, const PfProductEntry &b)
{
    return a.name == b.name && a.deviceModelIDs == b.deviceModelIDs;
}
} // namespace PfProductModelDetail

PfProductModel::PfProductModel(QObject *parent) : PfProductModel(PartsFinderListSources::controller(), parent) {}

PfProductModel::PfProductModel(PartsFinderListSource source, QObject *parent)
    : QAbstractListModel(parent), m_source(std::move(source))
{
    m_ranges = m_source ? m_source() : QList<Range>();
    setRangeIndex(0, false, false);
}

int PfProductModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_products.size());
}

QVariant PfProductModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !IndexClamp::inside(index.row(), int(m_products.size())) || role != ProductNameRole)
        return QVariant();
    return m_products.at(index.row()).name;
}

QHash<int, QByteArray> PfProductModel::roleNames() const
{
    return {{ProductNameRole, "ProductName"}};
}

void PfProductModel::mergeRows(const QList<PfProductEntry> &products)
{
    using PfProductModelDetail::sameProduct;
    for (int row = int(m_products.size()) - 1; row >= 0; --row) {
        const PfProductEntry &shown = m_products.at(row);
        if (std::any_of(products.cbegin(), products.cend(), [&](const PfProductEntry &p) { return sameProduct(p, shown); }))
            continue;
        beginRemoveRows(QModelIndex(), row, row);
        m_products.removeAt(row);
        endRemoveRows();
    }
    for (const PfProductEntry &product : products) {
        if (std::any_of(m_products.cbegin(), m_products.cend(),
                        [&](const PfProductEntry &shown) { return sameProduct(product, shown); }))
            continue;
        const int row = int(m_products.size());
        beginInsertRows(QModelIndex(), row, row);
        m_products.append(product);
        endInsertRows();
    }
    if (m_products.isEmpty())
        return;
    emit layoutAboutToBeChanged();
    // Rows are distinct products, so a persistent index follows its product.
    const QModelIndexList before = persistentIndexList();
    QList<PfProductEntry> held;
    for (const QModelIndex &index : before)
        held.append(m_products.at(index.row()));
    std::stable_sort(m_products.begin(), m_products.end(),
                     [](const PfProductEntry &a, const PfProductEntry &b) { return a.name < b.name; });
    QModelIndexList after;
    for (qsizetype i = 0; i < before.size(); ++i) {
        const auto found = std::find_if(m_products.cbegin(), m_products.cend(),
                                        [&](const PfProductEntry &p) { return sameProduct(p, held.at(i)); });
        after.append(createIndex(int(found - m_products.cbegin()), before.at(i).column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

void PfProductModel::setRangeIndex(int index, bool CalledFromRefresh, bool isSearchActivated)
{
    const int count = int(m_ranges.size());
    LOG_INFO(Q_FUNC_INFO, count, m_rangeIndex, index, CalledFromRefresh, isSearchActivated);
    int chosen = index;
    bool merge = false;
    if (count == 0)
        chosen = -1;
    else if (m_rangeIndex == -1)
        chosen = 0;
    else if (m_rangeIndex >= count)
        chosen = count - 1;
    else if (index == m_rangeIndex && IndexClamp::inside(m_rangeIndex, count))
        merge = true;  // a stored index below -1 names no range to merge with

    if (merge) {
        mergeRows(m_ranges.at(m_rangeIndex).products);
    } else {
        m_rangeIndex = chosen;
        if (!m_products.isEmpty()) {
            beginRemoveRows(QModelIndex(), 0, int(m_products.size()) - 1);
            m_products.clear();
            endRemoveRows();
        }
        // The rows come from the controller's current list; both lists are checked,
        // since the stored index may name no range of either.
        const QList<Range> current = m_source ? m_source() : QList<Range>();
        if (IndexClamp::inside(m_rangeIndex, count) && IndexClamp::inside(m_rangeIndex, int(current.size()))) {
            const QList<PfProductEntry> products = current.at(m_rangeIndex).products;
            if (!products.isEmpty()) {
                beginInsertRows(QModelIndex(), 0, int(products.size()) - 1);
                m_products = products;
                endInsertRows();
            }
        }
    }

    const int rows = int(m_products.size());
    if (!CalledFromRefresh || isSearchActivated) {
        m_productIndex = rows == 0 ? -1 : ((m_productIndex != -1 && m_productIndex >= rows) ? rows - 1 : 0);
        emit productIndexChanged();
    } else {
        setProductIndex(m_productIndex);
    }
}

void PfProductModel::setProductIndex(int index, bool isSearchActivated)
{
    Q_UNUSED(isSearchActivated)
    if (index == -1) {
        LOG_ERROR("product Index out of range");
        return;
    }
    m_productIndex = IndexClamp::repair(index, int(m_products.size()), m_productIndex);
    emit productIndexChanged();
}

void PfProductModel::refreshProductView(bool isSearchActivate)
{
    LOG_INFO(Q_FUNC_INFO, isSearchActivate);
    m_ranges = m_source ? m_source() : QList<Range>();
    setRangeIndex(isSearchActivate ? 0 : m_rangeIndex, true, isSearchActivate);
}
