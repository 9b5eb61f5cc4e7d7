/*
 * Presents a file's DMX modes as a table in which at most one whole row is selected by a click,
 * and keeps that row's channel lists ready to read. addModes replaces the data, grows m_flags by
 * one entry per mode and then selects the first row through clickedOnCell, the path later clicks
 * take too. Texts come from m_current and the selection from a bit in m_flags, both indexed by the
 * same row, while m_selectedRow lets a repeated click be recognised.
 */
#include "gdtf/GDTF_TableModel.h"

GDTF_TableModel::GDTF_TableModel(QObject *parent)
    : ColumnWidthTableModel({QStringLiteral("DMX Mode").toUpper(), QStringLiteral("CHANNELS"),
                             QStringLiteral("Description").toUpper()},
                            QStringLiteral("SELECT_Width-"), {165, 100, 400}, {0, 1, 2}, parent)
{
}

int GDTF_TableModel::rowCount(const QModelIndex &parent) const
{
    // One flag row per mode row shown: rows come in one at a time while a file's
    // modes are added.
    return parent.isValid() ? 0 : int(m_flags.size());
}

QVariant GDTF_TableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != ParameterValueRole && role != SelectionRole))
        return {};
    const int row = index.row();
    // Each list is checked by itself because their lengths may differ: with 5 names but 4 channel
    // counts, row 4 gives an empty value in every column.
    if (row < 0 || row >= m_current.modeNames.size() || row >= m_current.channelCounts.size()
        || row >= m_current.modeDescriptions.size() || row >= m_flags.size())
        return {};
    const int column = index.column();
    if (column < 0 || column >= titles().size())
        return {};
    if (role == SelectionRole)
        return bool(m_flags.at(row).at(column) & kSelected);
    switch (column) {
    case 0: return m_current.modeNames.at(row);
    case 1: return m_current.channelCounts.at(row);
    default: return m_current.modeDescriptions.at(row);
    }
}

QHash<int, QByteArray> GDTF_TableModel::roleNames() const
{
    return {{ParameterValueRole, "parameterValue"}, {SelectionRole, "selection"}};
}

void GDTF_TableModel::setChannelsOf(const QString &modeName)
{
    // A mode name without an entry leaves both lists empty. Announcing the change is left to the
    // callers.
    m_channelList = m_current.channelNames.value(modeName);
    m_channelNumList = m_current.channelNumbers.value(modeName);
}

void GDTF_TableModel::addModes(gdtfModelViewStruct gdtfStruct)
{
    removeModes();
    m_current = std::move(gdtfStruct);
    const int rows = int(m_current.modeNames.size());
    // The rows are shown only as far as every per-mode list reaches.
    for (int row = 0; row < rows; ++row) {
        beginInsertRows({}, row, row);
        m_flags.append({kCreated, kCreated, kCreated});
        if (row == 0) {
            for (quint8 &flag : m_flags.last())
                flag |= kSelected;
            setChannelsOf(m_current.modeNames.first());
            emit channelListChanged();
            emit channelNumListChanged();
        }
        endInsertRows();
    }
    // If row 0 was selected before, the click below would otherwise count as a repeated one and
    // clear the selection.
    m_selectedRow = -1;
    if (rowCount() > 0) {
        clickedOnCell(0, 0);
    } else {
        m_channelList.clear();
        m_channelNumList.clear();
        emit channelListChanged();
        emit channelNumListChanged();
    }
}

void GDTF_TableModel::removeModes()
{
    // Without rows the last index below would be -1, which is no valid range to remove.
    if (m_flags.isEmpty()) {
        m_current.modeNames.clear();
        return;
    }
    beginRemoveRows({}, 0, int(m_flags.size()) - 1);
    m_current.modeNames.clear();
    m_flags.clear();
    endRemoveRows();
}

void GDTF_TableModel::deselectAll_SelectedCellsInTable()
{
    for (int row = 0; row < m_flags.size(); ++row) {
        for (int column = 0; column < m_flags[row].size(); ++column) {
            if (!(m_flags[row][column] & kSelected))
                continue;
            // Only the selection bit goes, so 0x05 becomes 0x01. m_selectedRow is left alone
            // because clickedOnCell still compares against it afterwards.
            m_flags[row][column] &= quint8(~kSelected);
            const QModelIndex cell = index(row, column);
            emit dataChanged(cell, cell, {SelectionRole});
        }
    }
}

void GDTF_TableModel::clickedOnCell(int row, int column)
{
    Q_UNUSED(column)
    if (row < 0 || row >= rowCount() || row >= m_current.modeNames.size())
        return;
    deselectAll_SelectedCellsInTable();
    if (row == m_selectedRow) {
        m_selectedRow = -1;
        m_channelList.clear();
        m_channelNumList.clear();
    } else {
        for (quint8 &flag : m_flags[row])
            flag |= kSelected;
        m_selectedRow = row;
        setChannelsOf(m_current.modeNames.at(row));
    }
    // Emitted after m_selectedRow is settled, since this signal also announces selectedRow.
    emit channelListChanged();
    emit channelNumListChanged();
    emit dataChanged(index(row, 0), index(row, columnCount() - 1), {SelectionRole});
}
