#include "library/models/CloudPfProductModel.h"

#include <QDebug>

#include <algorithm>

#include "library/models/IndexClamp.h"
#include "LogMacros.h"

CloudPfProductModel::CloudPfProductModel(QObject *parent)
    : CloudPfProductModel(PartsFinderListSources::libraryHandler(), parent)
{
}

CloudPfProductModel::CloudPfProductModel(PartsFinderListSource source, QObject *parent)
    : QAbstractListModel(parent), m_source(std::move(source))
{
    m_ranges = m_source ? m_source() : QList<Range>();
    setCloudRangeIndex(0, false, false);
}

int CloudPfProductModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant CloudPfProductModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !IndexClamp::inside(index.row(), int(m_rows.size())) || role != ProductNameRole)
        return QVariant();
    return m_rows.at(index.row()).name;
}

QHash<int, QByteArray> CloudPfProductModel::roleNames() const
{
    return {{ProductNameRole, "ProductName"}};
}

void CloudPfProductModel::setCloudRangeIndex(int index, bool CalledFromRefresh, bool isSearchActivated)
{
    const int count = int(m_ranges.size());
    const int stored = m_rangeIndex;
    if (count > 0 && stored != -1 && stored < count && index == stored) {
        updateInPlace(m_ranges.at(stored).products);
    } else {
        m_rangeIndex = IndexClamp::apply(IndexClamp::Rule::C, index, count, stored, false);
        if (!m_rows.isEmpty()) {
            beginRemoveRows(QModelIndex(), 0, int(m_rows.size()) - 1);
            m_rows.clear();
            endRemoveRows();
        }
        if (IndexClamp::inside(m_rangeIndex, count)) {
            const QList<PfProductEntry> products = m_ranges.at(m_rangeIndex).products;
            if (!products.isEmpty()) {
                beginInsertRows(QModelIndex(), 0, int(products.size()) - 1);
                m_rows = products;
                endInsertRows();
            }
        }
    }
    const int rows = int(m_rows.size());
    if (CalledFromRefresh && !isSearchActivated) {
        setCloudProductIndex(m_productIndex);
        return;
    }
    m_productIndex = rows == 0 ? -1 : (m_productIndex >= rows ? rows - 1 : 0);
    emit cloudProductIndexChanged();
}

namespace {
// Two products are the same row when name and device model IDs text match (their
// components do not count).
bool cloudPfProductListed(const QList<PfProductEntry> &list, const PfProductEntry &product)
{
    return std::any_of(list.cbegin(), list.cend(), [&product](const PfProductEntry &p) {
        return p.name == product.name && p.deviceModelIDs == product.deviceModelIDs;
    });
}
} // namespace

void CloudPfProductModel::updateInPlace(const QList<PfProductEntry> &products)
{
    for (int row = int(m_rows.size()) - 1; row >= 0; --row) {
        if (cloudPfProductListed(products, m_rows.at(row)))
            continue;
        beginRemoveRows(QModelIndex(), row, row);
        m_rows.removeAt(row);
        endRemoveRows();
    }
    for (const PfProductEntry &product : products) {
        if (cloudPfProductListed(m_rows, product))
            continue;
        const int row = int(m_rows.size());
        beginInsertRows(QModelIndex(), row, row);
        m_rows.append(product);
        endInsertRows();
    }
    if (m_rows.isEmpty())
        return;
    emit layoutAboutToBeChanged();
    std::stable_sort(m_rows.begin(), m_rows.end(),
                     [](const PfProductEntry &a, const PfProductEntry &b) { return a.name < b.name; });
    emit layoutChanged();
}

void CloudPfProductModel::setCloudProductIndex(int index, bool)
{
    if (index == -1) {
        LOG_ERROR(Q_FUNC_INFO, "product Index out of range");
        return;
    }
    m_productIndex = IndexClamp::apply(IndexClamp::Rule::C, index, int(m_rows.size()), m_productIndex, false);
    emit cloudProductIndexChanged();
}

void CloudPfProductModel::refreshCloudProductView(bool isSearchActivated)
{
    qDebug() << Q_FUNC_INFO;
    m_ranges = m_source ? m_source() : QList<Range>();
    setCloudRangeIndex(isSearchActivated ? 0 : m_rangeIndex, true, isSearchActivated);
}

void CloudPfProductModel::refreshCloudProductViewAfterPackageCreation(int newRangeIndex, int newProductIndex)
{
    m_rangeIndex = newRangeIndex;
    m_productIndex = newProductIndex;
    refreshCloudProductView(false);
}
