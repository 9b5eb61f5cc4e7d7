#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

// The user's column widths of one table: the table's default widths in memory and
// the widths the user dragged, kept in the per-user settings (organisation "pellam",
// application "orbanis", group "column_width", one integer per column under the
// table's key prefix and the column number). The settings are opened for each call
// and never held open. Tables that share a prefix share their stored widths.
//
// A stored width of 0 reads as the default, one below 50 as 50 and one above
// kMaximumWidth as kMaximumWidth (all written back). The settings file may have been
// edited by hand: the total counts each stored width within 0 .. kMaximumWidth, so
// that no number in the file makes the sum overflow.
class ColumnWidthStore
{
public:
    static constexpr int kMinimumWidth = 50;
    // Wider than any screen the program runs on.
    static constexpr int kMaximumWidth = 10000;
    // The number a stored width holds, read whole (a conversion to int would cut a
    // number beyond int to its low bits) and held within int; 0 for no number.
    static int storedWidth(const QVariant &stored);
    // A stored width as a column's width counts in a table's total.
    static int boundedForTotal(int stored) { return stored < 0 ? 0 : stored > kMaximumWidth ? kMaximumWidth : stored; }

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
