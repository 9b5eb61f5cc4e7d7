#pragma once

#include "utility/TitledTableModel.h"

#include <QList>
#include <QString>
#include <QStringList>

#include "rdm/table/ColumnWidthStore.h"

// A titled table whose column widths the user drags: the widths are kept in a
// ColumnWidthStore under the table's key prefix, and the view reads each width and
// the total and stores a dragged width through these members. A table with its own
// width rules (columns it hides, columns the user may not drag, a total of its own)
// overrides the virtual members; `TotalWidthChanged` announces every stored width.
class ColumnWidthTableModel : public TitledTableModel
{
    Q_OBJECT
    Q_PROPERTY(int getTotalWidth READ getTotalWidth NOTIFY TotalWidthChanged)
public:
    ColumnWidthTableModel(QStringList titles, const QString &widthKeyPrefix, const QList<int> &defaultWidths,
                          const QList<int> &columnOrder, QObject *parent = nullptr);

    // 0 for a column outside the table.
    Q_INVOKABLE virtual int getColumnWidth(int column) const;
    // The page passes the column's new width; it is stored as it is.
    Q_INVOKABLE virtual void setColumnWidth(int column, int width);
    virtual int getTotalWidth() const;
    // The column after (is_increment non-zero) or before `index` in display order.
    Q_INVOKABLE int getCurrentPosWidth(int index, int is_increment) const;

signals:
    void TotalWidthChanged();

protected:
    ColumnWidthStore &widths() { return m_widths; }
    const ColumnWidthStore &widths() const { return m_widths; }

private:
    ColumnWidthStore m_widths;
};
