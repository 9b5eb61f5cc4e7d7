#include "rdm/table/ColumnWidthTableModel.h"

ColumnWidthTableModel::ColumnWidthTableModel(QStringList titles, const QString &widthKeyPrefix,
                                             const QList<int> &defaultWidths, const QList<int> &columnOrder,
                                             QObject *parent)
    : TitledTableModel(std::move(titles), parent)
    , m_widths(widthKeyPrefix, defaultWidths, columnOrder)
{
}

int ColumnWidthTableModel::getColumnWidth(int column) const
{
    return m_widths.width(column);
}

void ColumnWidthTableModel::setColumnWidth(int column, int width)
{
    if (m_widths.setWidth(column, width))
        emit TotalWidthChanged();
}

int ColumnWidthTableModel::getTotalWidth() const
{
    return m_widths.totalWidth();
}

int ColumnWidthTableModel::getCurrentPosWidth(int index, int is_increment) const
{
    return m_widths.neighbour(index, is_increment != 0);
}
