#pragma once

#include <QAbstractTableModel>
#include <QStringList>

// A table whose columns are a fixed list of titles: the column count and the
// horizontal header both come from that list, so the two cannot disagree.
class TitledTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TitledTableModel(QStringList titles, QObject *parent = nullptr);

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    const QStringList &titles() const { return m_titles; }

private:
    const QStringList m_titles;
};
