#pragma once

#include <QList>
#include <QMap>
#include <QString>

// The user's column widths of one table: the table's default widths in memory and
// the widths the user dragged, kept in the per-user settings (organisation "pellam",
// application "orbanis", group "column_width", one integer per column under the
// table's key prefix and the column number). The settings are opened for each call
// and never held open. Tables that share a prefix share their stored widths.
//
// A stored width of 0 reads as the default and one below 50 as 50 (both written
// back); the total counts the stored widths as they are.
class ColumnWidthStore
{
public:
    static constexpr int kMinimumWidth = 50;

    ColumnWidthStore(const QString &keyPrefix, const QList<int> &defaultWidths, const QList<int> &columnOrder);

    int columnCount() const { return int(m_widths.size()); }
    // 0 for a column outside the table.
    int width(int column) const;
    // Takes width as the column's new width (absolute, never added to the old one).
    // False when the column is outside the table and nothing changed.
    bool setWidth(int column, int width);
    int totalWidth() const;
    // The column after (increment) or before the column in display order, clamped to
    // the first and last; a column not in the order counts as position -1.
    int neighbour(int column, bool increment) const;

private:
    QString key(int column) const;

    QString m_prefix;
    QMap<int, int> m_widths;
    QList<int> m_order;
};
