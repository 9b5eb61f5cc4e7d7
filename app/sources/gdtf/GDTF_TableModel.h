#pragma once

#include "rdm/table/ColumnWidthTableModel.h"

#include <QList>
#include <QStringList>

#include "gdtf/gdtfModelViewStruct.h"

// The DMX modes of the GDTF file chosen on the GDTF page: one row per mode (name,
// channel count, description), the channels of the selected mode for the page's
// channel list, and the column widths, which it shares with the selection table
// ("SELECT_Width-"). Lives on the GUI thread.
class GDTF_TableModel : public ColumnWidthTableModel
{
    Q_OBJECT
    Q_PROPERTY(QStringList channelList READ channelList NOTIFY channelListChanged)
    Q_PROPERTY(QStringList channelNumList READ channelNumList NOTIFY channelNumListChanged)
    // the row of the chosen mode, -1 while none is; changes with the channel list
    Q_PROPERTY(int selectedRow READ selectedRow NOTIFY channelListChanged)
public:
    enum Roles { ParameterValueRole = 1, SelectionRole = 2 };
    static constexpr quint8 kCreated = 0x01;
    static constexpr quint8 kSelected = 0x04;

    explicit GDTF_TableModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE void clickedOnCell(int row, int column);

    int selectedRow() const { return m_selectedRow; }
    const gdtfModelViewStruct &current() const { return m_current; }

public slots:
    void addModes(gdtfModelViewStruct gdtfStruct);
    void removeModes();
    void deselectAll_SelectedCellsInTable();
    QStringList channelList() const { return m_channelList; }
    QStringList channelNumList() const { return m_channelNumList; }

signals:
    void channelListChanged();
    void channelNumListChanged();

private:
    void setChannelsOf(const QString &modeName);

    gdtfModelViewStruct m_current;
    QList<QList<quint8>> m_flags;
    QStringList m_channelList;
    QStringList m_channelNumList;
    int m_selectedRow = -1;
};
