#include "rdm/table/ColumnWidthStore.h"

#include <QSettings>

#include <algorithm>
#include <limits>

#include "LogMacros.h"

namespace ColumnWidthStoreDetail {
QSettings widthSettings()
{
    return QSettings(QStringLiteral("pellam"), QStringLiteral("orbanis"));
}
const QString kWidthGroup = QStringLiteral("column_width");
} // namespace ColumnWidthStoreDetail

using namespace ColumnWidthStoreDetail;

ColumnWidthStore::ColumnWidthStore(const QString &keyPrefix, const QList<int> &defaultWidths,
                                   const QList<int> &columnOrder)
    : m_prefix(keyPrefix)
    , m_order(columnOrder)
{
    for (int column = 0; column < defaultWidths.size(); ++column)
        m_widths.insert(column, defaultWidths.at(column));
}

int ColumnWidthStore::storedWidth(const QVariant &stored)
{
    bool ok = false;
    const qlonglong value = stored.toLongLong(&ok);
    return ok ? int(std::clamp<qlonglong>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max())) : 0;
}

QString ColumnWidthStore::key(int column) const
{
    return m_prefix + QString::number(column);
}

int ColumnWidthStore::width(int column) const
{
    if (column < 0 || column >= columnCount())
        return 0;
    QSettings store = widthSettings();
    store.beginGroup(kWidthGroup);
    if (!store.contains(key(column)))
        return m_widths.value(column, 0);
    const int stored = storedWidth(store.value(key(column)));
    if (stored == 0)
        store.setValue(key(column), m_widths.value(column, 0));
    else if (stored < kMinimumWidth)
        store.setValue(key(column), kMinimumWidth);
    else if (stored > kMaximumWidth) {
        LOG_INFO(QStringLiteral("Stored column width ignored, wider than a screen: ") + key(column)
                 + QStringLiteral(" = ") + QString::number(stored));
        store.setValue(key(column), kMaximumWidth);
    }
    const int result = storedWidth(store.value(key(column)));
    store.sync();
    return result;
}

bool ColumnWidthStore::setWidth(int column, int width)
{
    if (column < 0 || column >= columnCount())
        return false;
    if (m_order.contains(column))
        m_widths[column] = width;
    QSettings store = widthSettings();
    store.beginGroup(kWidthGroup);
    store.setValue(key(column), store.contains(key(column)) ? width : m_widths.value(column, 0));
    store.sync();
    return true;
}

int ColumnWidthStore::totalWidth() const
{
    QSettings store = widthSettings();
    store.beginGroup(kWidthGroup);
    int total = 0;
    for (int column = 0; column < columnCount(); ++column)
        total += store.contains(key(column)) ? boundedForTotal(storedWidth(store.value(key(column)))) : m_widths.value(column, 0);
    return total;
}

int ColumnWidthStore::neighbour(int column, bool increment) const
{
    if (m_order.isEmpty())
        return 0;
    const qsizetype at = m_order.indexOf(column) + (increment ? 1 : -1);
    return m_order.at(qBound<qsizetype>(0, at, m_order.size() - 1));
}
