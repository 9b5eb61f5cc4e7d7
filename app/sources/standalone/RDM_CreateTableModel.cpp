/*
 * Edits the stand-alone scenes of the chosen fixtures, shows them live on the fixtures and
 * captures them as presets. The rows and the scene store belong to the selection table and are
 * reached through withEditor under its lock, or as copies from editorFixtures; this model adds the
 * number of rows shown, the edited row, the slot names and the state of the live sends. A fader
 * edit changes the edited fixture's scene in the store, then a job copies it to the other ticked
 * fixtures and queues one live send per fixture, which reads the store again when it runs. A
 * fixture list has to arrive through onNewFixtureParametersReceived before live values go out, and
 * endLiveOutput stops them again. Jobs run off the GUI thread, so signals that bindings depend on
 * go through postedToGui where a job may raise them.
 */
#include "standalone/RDM_CreateTableModel.h"

#include <QMutexLocker>
#include <QThread>

#include <algorithm>
#include <optional>
#include <utility>

#include "rdm/table/IdentifyRequest.h"
#include "LogMacros.h"
#include "rdm/records/PersonalityModeName.h"
#include "rdm/records/RDM_ModeListText.h"
#include "rdm/records/RDM_ShownValue.h"
#include "rdm/table/RDM_ParameterSortFilter.h"
#include "standalone/RDM_SelectTableModel.h"
#include "standalone/StandAlone_Commands.h"
#include "standalone/StandAlone_ShowFile.h"

namespace RDM_CreateTableModelDetail {
const QString kCreateEmptyInfo = QStringLiteral("\n\n\n Empty \n\n\n");
const QString kCreateLimitTitle = QStringLiteral("Limit Reached");
const QString kCreateMaxText = QStringLiteral("You've reached Maximum scene Limit");
const QString kCreateMinText = QStringLiteral("You've reached Minimum scene Limit");
// Built from the same constant that addScene checks, so the number in the message and the limit
// applied stay in step.
const QString kCreateShowFullText =
    QStringLiteral("A show holds at most %1 scenes: no scene can be added.").arg(StandAlone_ShowFile::kMaxScenes);
// Told in three places: a live send, a capture, and a value edit refused by refuseValueEdit.
const QString kCreateTooManyChannels = QStringLiteral(
    "Stand-Alone Programming not supported in the selected DMX Mode(s). Please select a DMX Mode with less "
    "channels for Stand-Alone Programming.");

// Channels with these exact names (upper and lower case matter) go out as 0 in a live block,
// whatever the scene holds. A preset block keeps their stored values, because presetBlock asks
// createLayValues for no forced zeros.
bool createForcedZero(const StandAlone_Channel &channel)
{
    return channel.channelName == QLatin1String("Settings") || channel.channelName == QLatin1String("No Function")
           || channel.channelName == QLatin1String("No Feature");
}

// The channel values laid out as the fixture takes them: a coarse channel of a 16-bit
// pair gives its high and low byte, the fine channel after it has no byte of its own.
// `out` has room for exactly one byte per channel; a low byte past the end is dropped.
void createLayValues(const QList<StandAlone_Channel> &channels, const std::function<bool(int)> &isFine,
                     bool forceZeros, uchar *out)
{
    // Values are strings in the store; one that is no number counts as 0. Example with three
    // channels, the first one 16 bits wide: 4660 (0x1234), its fine channel, then 5. isFine(0) is
    // true, so bytes 0 and 1 become 0x12 and 0x34 and k jumps to 2, where 5 fills byte 2.
    const int n = int(channels.size());
    int p = 0;
    for (int k = 0; k < n;) {
        const StandAlone_Channel &c = channels.at(k);
        int value = c.value.toInt();
        if (forceZeros && createForcedZero(c))
            value = 0;
        // isFine is asked about the coarse channel, the first of the pair, and a true answer makes
        // the loop skip the channel after it. A function that answered for the second channel
        // instead would shift which value is split. Without a function all channels are taken as 8
        // bits wide.
        if (isFine && isFine(k)) {
            out[p] = uchar((value >> 8) & 0xFF);
            if (p + 1 < n)
                out[p + 1] = uchar(value & 0xFF);
            k += 2;
            p += 2;
        } else {
            out[p] = uchar(value & 0xFF);
            ++k;
            ++p;
        }
    }
}

// Writes high byte first into bytes at and at + 1, which must already exist in b. Values are held
// to 0 to 65535 before the split, so 70000 becomes FF FF and a negative one 00 00 instead of
// wrapping; 300 becomes 01 2C.
void createPutBe16(QByteArray &b, int at, int value)
{
    const int v = std::clamp(value, 0, 65535);
    b[at] = char(v >> 8);
    b[at + 1] = char(v & 0xFF);
}

// A time of a preset header (tenths of a second) as a person reads it: "2.5 s".
QString createTimeText(const QByteArray &preset, int at)
{
    // The casts to quint8 matter where char is signed: a byte such as 0xC8 would otherwise widen
    // to a negative number and spoil the sum. Example: bytes 00 19 give 25 tenths, shown as "2.5
    // s".
    const int tenths = quint8(preset[at]) << 8 | quint8(preset[at + 1]);
    return QStringLiteral("%1.%2 s").arg(tenths / 10).arg(tenths % 10);
}

// What a fixture holds of a preset it accepted, where it is not what was asked: each
// time it keeps at another value (rounded to its own step, held within its own range),
// and whether it holds other channel values. Empty when it holds the preset as asked,
// and when its answer is no preset of that scene (too short, another scene), which
// tells nothing: the ACK stands.
QString createPresetDifference(const QByteArray &asked, const QByteArray &held)
{
    // The first 2 of the 8 header bytes are the preset's place, so comparing them tells whether
    // the answer is for the scene that was asked. With fewer than 8 bytes the times below could
    // not be read at all.
    if (held.size() < 8 || held.left(2) != asked.left(2))
        return QString();
    struct Time
    {
        int at;
        const char *name;
    };
    // Each time is compared as its two raw bytes and only turned into text where it differs. Asked
    // 25 and held 30 tenths for the up fade gives "up fade 3.0 s (asked 2.5 s)". An answer with
    // fewer channel bytes than were sent counts as other channel values.
    QStringList differs;
    for (const Time &time : {Time{2, "up fade"}, Time{4, "down fade"}, Time{6, "wait"}}) {
        if (held.mid(time.at, 2) != asked.mid(time.at, 2))
            differs.append(QStringLiteral("%1 %2 (asked %3)")
                               .arg(QLatin1String(time.name), createTimeText(held, time.at),
                                    createTimeText(asked, time.at)));
    }
    // Channels past the ones sent, which a fixture may add, are not compared.
    if (held.mid(8, asked.size() - 8) != asked.mid(8))
        differs.append(QStringLiteral("other channel values"));
    return differs.join(QStringLiteral(", "));
}

// Each fixture's scene, clamped to what it holds, is where the next one starts.
std::function<void(RDM_ConfigParameters &)> createSceneStep(int playback)
{
    // k lives in the returned function and passes from one fixture to the next, so the function
    // serves one pass over the rows and a new one is needed for the next pass. A negative playback
    // starts at the last scene of the first fixture. A place beyond a fixture's scenes becomes 0,
    // and the fixtures after it go on from 0: with place 5, a fixture of 8 scenes takes 5, one of
    // 4 takes 0, and the next of 8 takes 0 as well.
    return [k = playback](RDM_ConfigParameters &r) mutable {
        const int b = int(r.presetCount) - 1;
        if (k < 0)
            k = b;
        const int c = k > b ? 0 : k;
        r.presetNumber = quint16(c);
        k = c;
    };
}

} // namespace RDM_CreateTableModelDetail

using namespace RDM_CreateTableModelDetail;

// Titles, widths, width key and column order all come from the selection table, so a column number
// means the same in both tables. That is what lets data and setData hand their column on to the
// selection table's static helpers.
RDM_CreateTableModel::RDM_CreateTableModel(RDM_SelectTableModel *selectTable, QObject *parent)
    : ColumnWidthTableModel(RDM_SelectTableModel::columnTitles(), RDM_SelectTableModel::widthKeyPrefix(),
                            RDM_SelectTableModel::defaultWidths(), RDM_SelectTableModel::columnOrder(), parent)
    , m_select(selectTable)
{
}

// The wait has to come before the members go, because a running send still locks m_liveLock and
// reads m_fineSlots. Announcements such a job has posted but that were not delivered yet are
// dropped by Qt together with their receiver.
RDM_CreateTableModel::~RDM_CreateTableModel()
{
    // Queued live sends name this model.
    if (m_select)
        m_select->waitForJobs();
}

// ---- the table --------------------------------------------------------------------

bool RDM_CreateTableModel::inRange(int row) const
{
    // Checks against the selection list, not m_shownRows: a row can already be in the list while
    // the view does not show it yet. Code that tells the view about a row checks m_shownRows as
    // well.
    return row >= 0 && row < m_select->selectionCount();
}

int RDM_CreateTableModel::rowCount(const QModelIndex &parent) const
{
    // m_shownRows changes only between the begin and end calls of a reset or a row removal, as Qt
    // requires. The list behind it can change size at other moments, so its own size must not be
    // returned here.
    return parent.isValid() ? 0 : m_shownRows;
}

QHash<int, QByteArray> RDM_CreateTableModel::roleNames() const
{
    return {{ParameterValueRole, "parameterValue"},
            {SelectionRole, "selection"},
            {ModifiedRole, "modified"},
            {ViewEnabledRole, "viewEnabled"},
            {DeviceModeTypeListRole, "deviceModeTypeList"}};
}

QVariant RDM_CreateTableModel::data(const QModelIndex &index, int role) const
{
    const int row = index.row();
    const int column = index.column();
    if (row < 0 || row >= m_shownRows)
        return QVariant();
    // A snapshot of the list, which may be shorter than m_shownRows when the list was refilled in
    // between. Both bounds are therefore checked before the row is taken.
    const QList<RDM_ConfigParameters> rows = m_select->editorFixtures();
    if (row >= rows.size())
        return QVariant();
    // A copy with its own life to the end of the call: the flags pointer taken from it below must
    // not outlive the row it was taken from.
    RDM_ConfigParameters r = rows.at(row);
    // Column 6 holds the personality; onModifiedList relies on the same number when it picks up a
    // new mode name.
    if (role == DeviceModeTypeListRole)
        return column == 6 ? RDM_SelectTableModel::modeTexts(r.personality.value) : QVariant();
    if (role == ViewEnabledRole)
        return column == 0 ? QVariant(rowEnabled(r)) : QVariant();
    // The marks answer as in the selection table, whose rows these are.
    static_assert(int(SelectionRole) == int(RDM_SelectTableModel::SelectionRole)
                  && int(ModifiedRole) == int(RDM_SelectTableModel::ModifiedRole));
    const CellFlags *flags = RDM_SelectTableModel::columnFlags(r, column);
    if (!flags || role != ParameterValueRole)
        return RDM_SelectTableModel::markData(flags, role);
    return column == 0 ? QVariant(ticked(r)) : RDM_SelectTableModel::fixtureCellValue(r, column);
}

bool RDM_CreateTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const int row = index.row();
    const int column = index.column();
    if (!inRange(row))
        return false;
    // Selecting a cell also switches the fixture's identify, on for true and off for false. The
    // request goes out before the column is checked and does not end the call: the mark itself is
    // stored further down.
    if (role == SelectionRole) {
        const RDM_ConfigParameters r = m_select->editorFixtures().value(row);
        sendIdentifyCommand(r.devUID.value, value.toBool(), r.subDevice);
    }
    if (column >= kColumnCount || column < 0)
        return false;
    // Relies on the declared order of the roles: the ones a cell can store lie between
    // ParameterValueRole and ViewEnabledRole. A role added outside that span is refused here.
    if (role < ParameterValueRole || role > ViewEnabledRole)
        return false;
    const bool on = value.toBool();
    m_select->withEditor([&](Fixtures &rows, StandAlone_SceneStore &) {
        if (row >= rows.size())
            return;
        RDM_ConfigParameters &r = rows[row];
        // Column 0 keeps its marks as bits of one byte: 0x01 ticked, 0x02 enabled, 0x04 selected,
        // 0x08 modified. Setting one leaves the others alone, so 0x05 with the tick taken off
        // becomes 0x04. valueChanged reads 0x04 directly, so the bits must keep their meaning.
        // Other columns store only the selection.
        if (column == 0) {
            const quint8 bit = role == ParameterValueRole ? 0x01 : role == SelectionRole ? 0x04
                                                               : role == ModifiedRole    ? 0x08
                                                                                         : 0x02;
            r.selectMark.bits = quint8(on ? (r.selectMark.bits | bit) : (r.selectMark.bits & ~bit));
        } else if (role == SelectionRole) {
            RDM_SelectTableModel::columnFlags(r, column)->setSelected(on);
        }
    });
    // A row that is in the list but not in the view yet is stored without a signal, since the view
    // knows no index for it.
    if (row < m_shownRows)
        emit dataChanged(index, index, {role});
    return true;
}

void RDM_CreateTableModel::sendIdentifyCommand(qlonglong devUID, bool on, ushort subDev)
{
    // The row is found by UID alone, because only the connection type is taken from it; the
    // sub-device comes from the caller. The loop ends at the first match, so several sub-devices
    // of one UID lead to one request, and an unknown UID to none.
    const QList<RDM_ConfigParameters> rows = m_select->editorFixtures();
    for (const RDM_ConfigParameters &r : rows) {
        if (r.devUID.value != devUID)
            continue;
        emit setRDMParameter(identifyRequest(devUID, subDev, r.connectionType, on));
        return;
    }
}

// ---- ticks, Ctrl and cell selection -----------------------------------------------

bool RDM_CreateTableModel::compareDMXChannels(int i, int row) const
{
    // Tells whether two fixtures can share a scene: both or neither have GDTF data, and their
    // channel names agree one by one in order, upper and lower case aside. "Dimmer, Pan" matches
    // "DIMMER, pan" but not "Pan, Dimmer". Two fixtures whose lists are both empty count as alike.
    bool same = false;
    m_select->withEditor([&](Fixtures &rows, StandAlone_SceneStore &) {
        const int edited = m_editedRow;
        if (row < 0 || i < 0 || i >= rows.size() || row >= rows.size())
            return;
        const RDM_ConfigParameters &a = rows.at(i);
        const RDM_ConfigParameters &b = rows.at(row);
        const bool gdtfA = a.gdtfLink.value.gdtfAvailable;
        const bool gdtfB = b.gdtfLink.value.gdtfAvailable;
        if (gdtfA != gdtfB)
            return;
        // The GDTF names are compared only if the edited fixture has GDTF data too; otherwise, and
        // also with no edited row, the slot names decide. The lists read here are then of the same
        // kind as the ones getFaderList shows.
        const bool editedGdtf = edited >= 0 && edited < rows.size() && rows.at(edited).gdtfLink.value.gdtfAvailable;
        QStringList left;
        QStringList right;
        if (gdtfA && editedGdtf) {
            left = a.gdtfLink.value.channelNames;
            right = b.gdtfLink.value.channelNames;
        } else {
            left = m_slotNames.value(uidKey(a.devUID.value)).value(a.subDevice);
            right = m_slotNames.value(uidKey(b.devUID.value)).value(b.subDevice);
        }
        if (left.size() != right.size())
            return;
        for (int k = 0; k < left.size(); ++k) {
            if (left.at(k).toUpper() != right.at(k).toUpper())
                return;
        }
        same = true;
    });
    return same;
}

void RDM_CreateTableModel::valueChanged(int row, int column, QVariant variantData)
{
    if (!inRange(row) || column != 0)
        return;
    // Ticking acts on the whole cell selection: every selected fixture that is like the clicked
    // one takes the new state, and all others are unticked and enabled again. So the rows ticked
    // afterwards all have the same channels, which copyEditedScenesAndSend counts on when it
    // copies scenes without comparing.
    const bool v = variantData.toBool();
    const int count = m_select->selectionCount();
    int n = 0;
    for (int j = 0; j < count; ++j) {
        const bool selected = m_select->editorFixtures().value(j).selectMark.bits & 0x04;
        if (selected && compareDMXChannels(j, row)) {
            setData(index(j, 0), v, ParameterValueRole);
            ++n;
        } else {
            setData(index(j, 0), false, ParameterValueRole);
            setData(index(j, 0), true, ViewEnabledRole);
        }
    }
    // The clicked row was not part of a matching selection, so it takes the new state alone.
    if (n == 0)
        setData(index(row, 0), v, ParameterValueRole);
    if (!v) {
        for (int j = 0; j < count; ++j)
            setData(index(j, 0), true, ViewEnabledRole);
    }
    // m_editedRow still names the fixture edited before this click. Its scenes are the source of
    // the copy, so the field may only change after the block below.
    const int edited = m_editedRow;
    if (n > 0 && edited >= 0) {
        QList<int> copied;
        m_select->withEditor([&](Fixtures &rows, StandAlone_SceneStore &store) {
            if (edited >= rows.size() || !ticked(rows.at(edited)))
                return;
            const RDM_ConfigParameters &e = rows.at(edited);
            for (int j = 0; j < rows.size(); ++j) {
                // compareDMXChannels enters withEditor again while this lambda already holds the
                // lock, so the lock has to allow a second entry by the same thread.
                if (j == edited || !ticked(rows.at(j)) || !compareDMXChannels(j, edited))
                    continue;
                RDM_ConfigParameters &t = rows[j];
                store[uidKey(t.devUID.value)][t.subDevice].scenes =
                    store.value(uidKey(e.devUID.value)).value(e.subDevice).scenes;
                // The copied show comes with its place and count.
                t.presetNumber = e.presetNumber;
                t.presetCount = e.presetCount;
                copied.append(j);
            }
        });
        // The sends are queued once the store is complete and the lock is released; each of them
        // looks its scene up again.
        for (int j : std::as_const(copied))
            sendValue(j);
    }
    int newEdited = v ? row : -1;
    if (n > 0 && newEdited == -1) {
        const QList<RDM_ConfigParameters> rows = m_select->editorFixtures();
        for (int j = int(rows.size()) - 1; j >= 0; --j) {
            if (ticked(rows.at(j))) {
                newEdited = j;
                break;
            }
        }
    }
    m_editedRow = newEdited;
    announceEditedRow();
}

void RDM_CreateTableModel::announceEditedRow()
{
    // Everything named here is read through m_editedRow, so the field must have its new value
    // before this call. A binding that reads again too early would keep the faders of the previous
    // fixture.
    emit gdtfAvailabilityChanged();
    emit faderListChanged();
    emit faderValueChanged();
    emit currentSceneChanged();
    emit availableSceneChanged();
    emit current_functionsListChanged();
    emit current_setListChanged();
}

void RDM_CreateTableModel::ctrlPressed(bool isCntlKeyPressed)
{
    const int count = m_select->selectionCount();
    if (count == 0)
        return;
    // While Ctrl is held only fixtures like the edited one stay enabled, so that a multiple
    // selection can hold nothing a scene copy would not fit. The edited row keeps its state.
    // Without an edited row all are enabled, and releasing the key enables all again.
    const int edited = m_editedRow;
    for (int i = 0; i < count; ++i) {
        if (!isCntlKeyPressed)
            setData(index(i, 0), true, ViewEnabledRole);
        else if (i != edited)
            setData(index(i, 0), edited < 0 || compareDMXChannels(i, edited), ViewEnabledRole);
    }
}

void RDM_CreateTableModel::clickedOnCell(const QModelIndexList &selectedIndexes)
{
    int column = m_selectedColumn;
    QList<int> newRows;
    for (const QModelIndex &idx : selectedIndexes) {
        // The view counts rows and columns as the proxy sorts and orders them, while the marks and
        // m_selectedRows use the numbers of this model. Without a proxy the two are the same.
        const int sourceColumn = m_proxy ? m_proxy->getSourceModelColumn(idx.column()) : idx.column();
        const int sourceRow = m_proxy ? m_proxy->getSourceModelRow(idx.row()) : idx.row();
        if (sourceColumn < 0 || sourceColumn >= kColumnCount || !inRange(sourceRow))
            continue;
        // The last usable index decides the column. When none is usable the previous column stays,
        // and the empty row list then clears the selection.
        column = sourceColumn;
        if (!newRows.contains(sourceRow))
            newRows.append(sourceRow);
    }
    const int previousColumn = m_selectedColumn;
    m_selectedColumn = column;
    // A copy, because m_selectedRows loses entries inside the loop. Example: rows 1 and 2 were
    // selected in column 3 and rows 2 and 4 of column 3 are clicked. Row 1 is switched off, row 2
    // is left as it is without a new request, row 4 is switched on. Had the click been in column
    // 4, rows 1 and 2 would go off first and then 2 and 4 on.
    const QList<int> before = m_selectedRows;
    for (int row : before) {
        if (newRows.contains(row) && column == previousColumn)
            continue;
        // Leaving the selection (or its column) switches the fixture's identify off.
        setData(index(row, previousColumn >= 0 ? previousColumn : column), false, SelectionRole);
        m_selectedRows.removeOne(row);
    }
    for (int row : std::as_const(newRows)) {
        if (m_selectedRows.contains(row))
            continue;
        m_selectedRows.append(row);
        setData(index(row, column), true, SelectionRole);
    }
}

// Each cell goes through setData with the selection role, so the identify request of its fixture
// goes out with it.
void RDM_CreateTableModel::selectAllCellsInTable()
{
    const int count = m_select->selectionCount();
    for (int r = 0; r < count; ++r) {
        for (int c = 0; c < kColumnCount; ++c)
            setData(index(r, c), true, SelectionRole);
    }
}

void RDM_CreateTableModel::reinitBuffer()
{
    // The rows go from the view; the list itself is refilled by the create or edit job.
    beginResetModel();
    m_shownRows = 0;
    m_selectedRows.clear();
    // Live jobs read these maps under the editor's lock, so they are emptied under it as well; a
    // lookup must not run into a map that is being cleared.
    m_select->withEditor([this](Fixtures &, StandAlone_SceneStore &) {
        m_dmxListTexts.clear();
        m_slotNames.clear();
        m_fineSlots.clear();
    });
    m_editedRow = -1;
    endResetModel();
    announceEditedRow();
}

// ---- scene counters and navigation ------------------------------------------------

ushort RDM_CreateTableModel::currentScene() const
{
    // The first row speaks for all of them, since moving, adding and deleting are applied to every
    // row together. The number counts from 0, so the first scene is 0, while the presets written
    // to a fixture count from 1.
    const QList<RDM_ConfigParameters> rows = m_select->editorFixtures();
    return rows.isEmpty() ? 0 : rows.first().presetNumber;
}

ushort RDM_CreateTableModel::availableScene() const
{
    const QList<RDM_ConfigParameters> rows = m_select->editorFixtures();
    return rows.isEmpty() ? 0 : rows.first().presetCount;
}

ushort RDM_CreateTableModel::maxScene() const
{
    const QList<RDM_ConfigParameters> rows = m_select->editorFixtures();
    return rows.isEmpty() ? 0 : rows.first().presetLimit;
}

bool RDM_CreateTableModel::currentSceneUnread() const
{
    // One fixture is enough: the result is true as soon as any fixture's scene at its own place is
    // still unread. Fixtures without scenes in the store do not count.
    bool unread = false;
    m_select->withEditor([&](Fixtures &rows, StandAlone_SceneStore &store) {
        for (const RDM_ConfigParameters &r : std::as_const(rows)) {
            const QList<StandAlone_Scenes> scenes = store.value(uidKey(r.devUID.value)).value(r.subDevice).scenes;
            if (r.presetNumber < scenes.size() && scenes.at(r.presetNumber).unread)
                unread = true;
        }
    });
    return unread;
}

void RDM_CreateTableModel::announceModeMasters(const RDM_ConfigParameters &row)
{
    // The lambda keeps a copy of the row, since it may run after the list has changed. When it
    // runs on the GUI thread it calls this method again, and this time the signals are emitted.
    if (postedToGui([this, row] { announceModeMasters(row); }))
        return;
    for (auto it = row.gdtfLink.value.modeMasterChannels.cbegin(); it != row.gdtfLink.value.modeMasterChannels.cend();
         ++it)
        emit emitFunChanged(it.key());
}

// The timing table's jobs move scenes off the GUI thread. Property notifications reach
// QML bindings in the emitting thread, so every announcement is made on the GUI thread.
void RDM_CreateTableModel::announceUnreadChange()
{
    if (!postedToGui([this] { emit currentSceneChanged(); }))
        emit currentSceneChanged();
}

// Returns true when the work was posted, and the caller must then return without emitting
// anything. The posted function normally calls the same method again, which now runs on the
// model's own thread, gets false and goes on. As it runs later, the function must hold copies and
// no references to locals.
bool RDM_CreateTableModel::postedToGui(std::function<void()> announce)
{
    if (QThread::currentThread() == thread())
        return false;
    QMetaObject::invokeMethod(this, std::move(announce), Qt::QueuedConnection);
    return true;
}

void RDM_CreateTableModel::emitSceneSignals(bool available)
{
    if (postedToGui([this, available] { emitSceneSignals(available); }))
        return;
    emit faderValueChanged();
    emit currentSceneChanged();
    // The number of scenes changes only when one is added or deleted; a plain move leaves this
    // signal out.
    if (available)
        emit availableSceneChanged();
    emit current_functionsListChanged();
    emit current_setListChanged();
}

void RDM_CreateTableModel::moveScenes(const std::function<void(RDM_ConfigParameters &)> &step, bool sendHere)
{
    Fixtures rows;
    // All rows move under one hold of the lock, so no job sees some fixtures on the new scene and
    // others on the old one. The steps run in row order, which createSceneStep needs because it
    // carries its place from row to row.
    m_select->withEditor([&](Fixtures &list, StandAlone_SceneStore &) {
        for (RDM_ConfigParameters &r : list)
            step(r);
        rows = list;
    });
    // Each fixture of the list moved is sent its own values: a fixture that leaves the
    // editor meanwhile moves the rows after it up, and a send by row would pass over
    // the fixture that takes its place.
    for (int row = 0; row < rows.size(); ++row) {
        // With sendHere the values go out on the calling thread, and the loop moves on only when
        // the fixture's exchange is over. Otherwise the send joins the queue and may be merged
        // with one already waiting.
        if (sendHere)
            sendLive(rows.at(row).devUID.value, rows.at(row).subDevice);
        else
            queueLive(rows.at(row).devUID.value, rows.at(row).subDevice);
        emitSceneSignals();
        announceModeMasters(rows.at(row));
    }
}

void RDM_CreateTableModel::nextScene()
{
    // Wraps at the end: with 4 scenes place 2 goes to 3, and 3 goes back to 0. Each fixture uses
    // its own count.
    moveScenes([](RDM_ConfigParameters &r) {
        const int c = r.presetNumber;
        r.presetNumber = (c + 1 <= int(r.presetCount) - 1) ? quint16(c + 1) : 0;
    });
}

void RDM_CreateTableModel::prevScene()
{
    // Wraps at the start: with 4 scenes place 0 takes the count 4 and goes to 3, and place 3 goes
    // to 2.
    moveScenes([](RDM_ConfigParameters &r) {
        r.presetNumber = quint16((r.presetNumber != 0 ? r.presetNumber : r.presetCount) - 1);
    });
}

void RDM_CreateTableModel::setScene(int playback)
{
    moveScenes(createSceneStep(playback));
}

// Returns after the sends have been carried out, for a caller that needs the fixtures to be on the
// new scene before it goes on. setScene returns as soon as the sends are queued.
void RDM_CreateTableModel::setSceneAndSend(int playback)
{
    moveScenes(createSceneStep(playback), true);
}

void RDM_CreateTableModel::refreshScene()
{
    // Only makes the faders read again; no scene moves and nothing is sent to a fixture.
    const int edited = m_editedRow;
    const QList<RDM_ConfigParameters> rows = m_select->editorFixtures();
    if (edited < 0 || edited >= rows.size())
        return;
    emit current_setListChanged();
    announceModeMasters(rows.at(edited));
}

void RDM_CreateTableModel::showLimit(const QString &text)
{
    if (postedToGui([this, text] { showLimit(text); }))
        return;
    emit emitLimitMessage(kCreateLimitTitle, text);
}

void RDM_CreateTableModel::addScene()
{
    // Every row is checked before any changes: the fixtures keep equal scene counts.
    enum class Check { Ok, Limit, ShowFull, Missing } check = Check::Ok;
    Fixtures rows;
    m_select->withEditor([&](Fixtures &list, StandAlone_SceneStore &store) {
        for (const RDM_ConfigParameters &r : std::as_const(list)) {
            const int c = r.presetNumber;
            if (r.presetCount == r.presetLimit || c + 1 > r.presetLimit) {
                check = Check::Limit;
                return;
            }
            // A fixture may declare room for far more presets than a show file holds:
            // a scene past that could be played but never saved.
            if (r.presetCount >= StandAlone_ShowFile::kMaxScenes) {
                check = Check::ShowFull;
                return;
            }
            // Looked up with constFind because the subscript operator would create an empty entry
            // for an unknown fixture. The quint16 test catches place 65535, whose successor would
            // wrap to 0.
            const auto it = store.constFind(uidKey(r.devUID.value));
            if (it == store.cend() || !it->contains(r.subDevice) || quint16(c + 1) == 0
                || c >= it->value(r.subDevice).scenes.size()) {
                check = Check::Missing;
                return;
            }
        }
        // Runs under the same hold of the lock as the checks, so nothing can change between them.
        // The new scene is a copy of the shown one, placed right behind it and then shown: scenes
        // A B C at place 1 become A B B C at place 2, count 4. The store's sceneCount is kept
        // equal to the row's presetCount.
        for (RDM_ConfigParameters &r : list) {
            StandAlone_SceneStoreEntry &entry = store[uidKey(r.devUID.value)][r.subDevice];
            const int c = r.presetNumber;
            entry.scenes.insert(c + 1, entry.scenes.at(c));
            r.presetNumber = quint16(c + 1);
            ++r.presetCount;
            entry.sceneCount = r.presetCount;
        }
        rows = list;
    });
    if (check == Check::Limit || check == Check::ShowFull) {
        showLimit(check == Check::Limit ? kCreateMaxText : kCreateShowFullText);
        return;
    }
    if (check == Check::Missing)
        return;
    // No values are sent after an addition: the new scene is a copy of the one the editor was on.
    for (const RDM_ConfigParameters &r : std::as_const(rows))
        announceModeMasters(r);
    if (!rows.isEmpty())
        emitSceneSignals(true);
}

void RDM_CreateTableModel::deleteScene()
{
    enum class Check { Ok, Limit, Missing } check = Check::Ok;
    Fixtures rows;
    m_select->withEditor([&](Fixtures &list, StandAlone_SceneStore &store) {
        // As in addScene, all rows are checked before the first one changes, so a refusal leaves
        // every fixture with its scenes. The last scene of a fixture is not deleted.
        for (const RDM_ConfigParameters &r : std::as_const(list)) {
            if (r.presetCount == 1) {
                check = Check::Limit;
                return;
            }
            const auto it = store.constFind(uidKey(r.devUID.value));
            if (it == store.cend() || !it->contains(r.subDevice)
                || r.presetNumber >= it->value(r.subDevice).scenes.size()) {
                check = Check::Missing;
                return;
            }
        }
        for (RDM_ConfigParameters &r : list) {
            StandAlone_SceneStoreEntry &entry = store[uidKey(r.devUID.value)][r.subDevice];
            // The scene before the deleted one is shown next, or the new first one when the first
            // was deleted. A B C at place 1 becomes A C at place 0; at place 0 it becomes B C,
            // still at 0.
            entry.scenes.removeAt(r.presetNumber);
            r.presetNumber = r.presetNumber == 0 ? 0 : quint16(r.presetNumber - 1);
            if (r.presetCount > 0)
                --r.presetCount;
            entry.sceneCount = r.presetCount;
        }
        rows = list;
    });
    if (check == Check::Limit) {
        showLimit(kCreateMinText);
        return;
    }
    if (check == Check::Missing)
        return;
    for (int row = 0; row < rows.size(); ++row) {
        announceModeMasters(rows.at(row));
        sendValue(row);
        emitSceneSignals(true);
        announceModeMasters(rows.at(row));
    }
}

// ---- slots fed by the selection table ---------------------------------------------

void RDM_CreateTableModel::onNewFixtureParametersReceived()
{
    // The view is rebuilt from nothing, so marks held as row numbers are dropped: a number from
    // the old list could now mean another fixture.
    beginResetModel();
    m_selectedRows.clear();
    m_shownRows = m_select->selectionCount();
    endResetModel();
    // Programming (re)starts with this list: its fixtures show the editor's values, and
    // one that does not take them is named anew, whatever an earlier session told.
    {
        QMutexLocker lock(&m_liveLock);
        m_liveTold.clear();
    }
    // Must be cleared before the sends below, because sendLive drops its values while the flag is
    // set.
    m_liveEnded = false;
    // Every fixture gets its scene, and m_editedRow ends on the last row, which is then the edited
    // one.
    for (int i = 0; i < m_shownRows; ++i) {
        m_editedRow = i;
        sendValue(i);
    }
    emit gdtfAvailabilityChanged();
    emit currentSceneChanged();
    emit availableSceneChanged();
    emit maxSceneChanged();
    setDicoveredFixtureCount(uint(m_select->selectionCount()));
}

void RDM_CreateTableModel::onExistingFixtureDisconnected(qlonglong devUID, ushort subDev)
{
    // Rows may leave a model only on its own thread, so a call from another one is posted and runs
    // again there. The row is looked up after that, since it may have changed by then.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [=, this] { onExistingFixtureDisconnected(devUID, subDev); }, Qt::QueuedConnection);
        return;
    }
    const int row = m_select->editorIndex(devUID, subDev);
    if (row < 0)
        return;
    // A shown row is taken out of the list between beginRemoveRows and endRemoveRows, together
    // with the count, so that the view and the model agree at both ends. A row the view does not
    // have yet leaves the list without a word to the view.
    if (row < m_shownRows) {
        beginRemoveRows(QModelIndex(), row, row);
        m_select->takeEditorEntry(devUID, subDev);
        --m_shownRows;
        endRemoveRows();
    } else {
        m_select->takeEditorEntry(devUID, subDev);
    }
    // The edited row follows its fixture; a removed edited row leaves none.
    const int edited = m_editedRow;
    // With row 1 removed, edited row 3 becomes 2, and edited row 0 stays.
    if (edited == row)
        m_editedRow = -1;
    else if (edited > row)
        m_editedRow = edited - 1;
    // The removed row has to go before the others are shifted. From rows 1, 3 and 4 with 3
    // removed, first 3 goes and then 4 becomes 3; the other way round the shifted entry would be
    // removed as well.
    m_selectedRows.removeAll(row);
    for (int &selected : m_selectedRows) {
        if (selected > row)
            --selected;
    }
    emit currentSceneChanged();
    emit availableSceneChanged();
    emit gdtfAvailabilityChanged();
    emit faderListChanged();
}

void RDM_CreateTableModel::onModifiedListsReceived()
{
    const QList<RDM_ConfigParameters> rows = m_select->editorFixtures();
    // The texts are gathered here first and stored below in one go, so the editor's lock is not
    // held during the calls to the selection table, and a reader finds texts, names and 16-bit
    // slots that belong together.
    QMap<QString, QMap<int, QString>> texts;
    QMap<QString, QMap<int, QStringList>> names;
    QMap<QString, QMap<int, QSet<int>>> fine;
    for (const RDM_ConfigParameters &r : rows) {
        const QString uid = uidKey(r.devUID.value);
        const QString mode = r.personality.value.modeText;
        // The name is all that follows the first colon, further colons included: "2:Basic: 16 bit"
        // gives "Basic: 16 bit". A text without a colon leaves the name stored earlier in place.
        if (mode.split(QLatin1Char(':')).size() > 1)
            m_modeNames[uid][r.subDevice] = mode.section(QLatin1Char(':'), 1);
        texts[uid][r.subDevice] = m_select->slotListText(uid, r.subDevice);
        names[uid][r.subDevice] = m_select->slotDescriptions(uid, r.subDevice);
        fine[uid][r.subDevice] = m_select->fineSlots(uid, r.subDevice);
    }
    m_select->withEditor([&](Fixtures &, StandAlone_SceneStore &) {
        // Entries are replaced one by one, so a fixture that is not in this list keeps what was
        // stored for it.
        for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
            for (auto sub = it->cbegin(); sub != it->cend(); ++sub) {
                m_dmxListTexts[it.key()][sub.key()] = sub.value();
                m_slotNames[it.key()][sub.key()] = names.value(it.key()).value(sub.key());
                m_fineSlots[it.key()][sub.key()] = fine.value(it.key()).value(sub.key());
            }
        }
    });
    if (m_editedRow >= 0) {
        for (int i = 0; i < rows.size(); ++i) {
            emit faderListChanged();
            emit faderValueChanged();
        }
    }
}

void RDM_CreateTableModel::onModifiedList(int row, int column)
{
    if (column == 6 && inRange(row)) {
        const RDM_ConfigParameters r = m_select->editorFixtures().value(row);
        const QString mode = r.personality.value.modeText;
        if (mode.split(QLatin1Char(':')).size() > 1)
            m_modeNames[uidKey(r.devUID.value)][r.subDevice] = mode.section(QLatin1Char(':'), 1);
    }
    if (row >= 0 && row < m_shownRows && column >= 0 && column < kColumnCount)
        emit dataChanged(index(row, column), index(row, column), {ParameterValueRole, SelectionRole, ModifiedRole});
}

// ---- row texts and widths ---------------------------------------------------------

int RDM_CreateTableModel::getRowValueFromList(qlonglong devUID) const
{
    // Gives the first row with this UID. Where sub-devices of one fixture have rows of their own,
    // the first of them is meant.
    const QList<RDM_ConfigParameters> rows = m_select->editorFixtures();
    for (int i = 0; i < rows.size(); ++i) {
        if (rows.at(i).devUID.value == devUID)
            return i;
    }
    return -1;
}

int RDM_CreateTableModel::getModel(int row) const
{
    const QList<RDM_ConfigParameters> rows = m_select->editorFixtures();
    return row >= 0 && row < rows.size() ? rows.at(row).deviceModelId.value : 0;
}

QString RDM_CreateTableModel::getMode(int row) const
{
    const QList<RDM_ConfigParameters> rows = m_select->editorFixtures();
    // A footprint of 0 means the fixture takes no channels in this mode, so getMode and getHead
    // have no name to give. getHead returns the stored text as it is, getMode the form
    // PersonalityModeName makes of it.
    if (row < 0 || row >= rows.size() || rows.at(row).personality.value.footprint == 0)
        return QString();
    const RDM_ConfigParameters &r = rows.at(row);
    return PersonalityModeName::fromHeadText(m_modeNames.value(uidKey(r.devUID.value)).value(r.subDevice));
}

QString RDM_CreateTableModel::getHead(int row) const
{
    const QList<RDM_ConfigParameters> rows = m_select->editorFixtures();
    if (row < 0 || row >= rows.size() || rows.at(row).personality.value.footprint == 0)
        return QString();
    return m_modeNames.value(uidKey(rows.at(row).devUID.value)).value(rows.at(row).subDevice);
}

QString RDM_CreateTableModel::getList(int row) const
{
    const QList<RDM_ConfigParameters> rows = m_select->editorFixtures();
    if (row < 0 || row >= rows.size())
        return QString();
    const RDM_ConfigParameters &r = rows.at(row);
    if (r.personality.value.footprint == 0)
        return kCreateEmptyInfo;
    // The text map is written under the editor's lock and so read under it. The fixture list above
    // is a copy and needs no lock here.
    QMutexLocker lock(&m_select->editorMutex());
    return m_dmxListTexts.value(uidKey(r.devUID.value)).value(r.subDevice);
}

bool RDM_CreateTableModel::getListAvailability(int row) const
{
    const QList<RDM_ConfigParameters> rows = m_select->editorFixtures();
    if (row < 0 || row >= rows.size() || rows.at(row).personality.value.footprint == 0)
        return false;
    QMutexLocker lock(&m_select->editorMutex());
    return RDM_ModeListText::listsChannels(
        m_dmxListTexts.value(uidKey(rows.at(row).devUID.value)).value(rows.at(row).subDevice));
}

bool RDM_CreateTableModel::getViewEnabled(int row) const
{
    const QList<RDM_ConfigParameters> rows = m_select->editorFixtures();
    return row >= 0 && row < rows.size() && rowEnabled(rows.at(row));
}

int RDM_CreateTableModel::getCurrentModeTypeIndex(int row) const
{
    const QList<RDM_ConfigParameters> rows = m_select->editorFixtures();
    if (row < 0 || row >= rows.size())
        return -1;
    const PersonalityInfo &p = rows.at(row).personality.value;
    // Personality numbers count from 1 and the list shown from 0, so personality 3 gives index 2.
    // A number of 0, or one beyond the descriptions, gives -1 for no choice.
    if (p.current < 1 || p.current > p.descriptions.size())
        return -1;
    return p.current - 1;
}

void RDM_CreateTableModel::setDicoveredFixtureCount(uint count)
{
    m_discoveredCount = count;
    emit dicoveredFixtureCountChanged();
}

void RDM_CreateTableModel::setColumnWidth(int column, int width)
{
    if (column < 0 || column >= kColumnCount)
        return;
    // The editor's cells share the selection table's stored widths.
    ColumnWidthTableModel::setColumnWidth(column, width);
    // The signal is the selection table's, because the stored width is its width as well and its
    // total has to be worked out again.
    emit m_select->TotalWidthChanged();
}

// ---- live output and capture ------------------------------------------------------

bool RDM_CreateTableModel::isFineIn(const RDM_ConfigParameters &row, int index) const
{
    // Answers for the first channel of a 16-bit pair. The GDTF data decide where there are any,
    // otherwise the slots reported for the mode. m_fineSlots is shared with the jobs, so callers
    // hold the editor's lock.
    if (row.gdtfLink.value.gdtfAvailable)
        return row.gdtfLink.value.fineChannels.contains(index);
    return m_fineSlots.value(uidKey(row.devUID.value)).value(row.subDevice).contains(index);
}

bool RDM_CreateTableModel::isFineIndex(int index, int row) const
{
    bool fine = false;
    m_select->withEditor([&](Fixtures &rows, StandAlone_SceneStore &) {
        // -1 stands for the edited row, which is read inside the lock so that it fits the list it
        // is used on.
        const int r = row == -1 ? int(m_editedRow) : row;
        if (r >= 0 && r < rows.size())
            fine = isFineIn(rows.at(r), index);
    });
    return fine;
}

QByteArray RDM_CreateTableModel::liveBlock(const QList<StandAlone_Channel> &channels,
                                           const std::function<bool(int)> &isFine)
{
    // The caller passes the block's length on as one byte, so the limit must keep the channels
    // plus the leading byte within 255; a length of 256 would arrive as 0. An empty result always
    // means too many channels, since a fixture without any still gives a block of one byte.
    const int n = int(channels.size());
    if (n >= kChannelLimit)
        return QByteArray();
    QByteArray block(n + 1, '\0');
    block[0] = 1;
    createLayValues(channels, isFine, true, reinterpret_cast<uchar *>(block.data()) + 1);
    return block;
}

QByteArray RDM_CreateTableModel::presetBlock(int place, const StandAlone_Scenes &timing,
                                             const QList<StandAlone_Channel> &channels,
                                             const std::function<bool(int)> &isFine)
{
    // The block is the 8-byte header and one byte per channel, and its length also goes on as one
    // byte, so the limit has to leave room for the header.
    const int n = int(channels.size());
    if (n >= kChannelLimit)
        return QByteArray();
    QByteArray block(8 + n, '\0');
    // Times are tenths of a second in 16 bits; a fade longer than the scene waits 0.
    createPutBe16(block, 0, place);
    createPutBe16(block, 2, timing.upFade);
    createPutBe16(block, 4, timing.downFade);
    // The scene's duration includes the down fade, so the wait is what remains. A duration of 100
    // with a down fade of 25 waits 75; a duration of 20 with the same fade waits 0. The inner
    // clamp uses the fade as it is written above, so a negative one cannot lengthen the wait.
    createPutBe16(block, 6, std::clamp(timing.duration - std::clamp(timing.downFade, 0, 65535), 0, 65535));
    createLayValues(channels, isFine, false, reinterpret_cast<uchar *>(block.data()) + 8);
    return block;
}

// Counts the sends that have not started. A send leaves the set before its request goes out, so 0
// does not mean that the last one is over.
int RDM_CreateTableModel::pendingLiveSends() const
{
    QMutexLocker lock(&m_liveLock);
    return int(m_liveQueued.size());
}

void RDM_CreateTableModel::endLiveOutput()
{
    // Sets only the flag. Sends already queued still run and end at the check in sendLive.
    m_liveEnded = true;
}

void RDM_CreateTableModel::sendValue(int row)
{
    const QList<RDM_ConfigParameters> rows = m_select->editorFixtures();
    if (row < 0 || row >= rows.size())
        return;
    // The row is turned into UID and sub-device now, because rows can move up before the job runs.
    queueLive(rows.at(row).devUID.value, rows.at(row).subDevice);
}

void RDM_CreateTableModel::queueLive(qlonglong uid, ushort sub)
{
    {
        // One send per fixture waits at a time: it reads the scene when it runs, so
        // a burst of edits ends on the last value.
        QMutexLocker lock(&m_liveLock);
        if (m_liveQueued.contains({uid, sub}))
            return;
        m_liveQueued.insert({uid, sub});
    }
    m_select->runLiveJob([this, uid, sub] {
        {
            // The entry has to go before sendLive reads the scene. An edit that comes after the
            // reading then finds no entry and queues a send of its own; if the entry stayed until
            // the request was over, that edit would be taken as covered and its value would not go
            // out.
            QMutexLocker lock(&m_liveLock);
            m_liveQueued.remove({uid, sub});
        }
        sendLive(uid, sub);
    });
}

// Sends on the calling thread and returns when the exchange is over, past the queue and its
// merging.
void RDM_CreateTableModel::sendValueThread(int row)
{
    const QList<RDM_ConfigParameters> rows = m_select->editorFixtures();
    if (row >= 0 && row < rows.size())
        sendLive(rows.at(row).devUID.value, rows.at(row).subDevice);
}

void RDM_CreateTableModel::sendLive(qlonglong devUID, ushort subDev)
{
    QList<StandAlone_Channel> channels;
    std::function<bool(int)> isFine;
    QString fixtureName;
    bool found = false;
    // Everything the request needs is copied out under the lock, and the request is made after it
    // is released. A fixture can take its time to answer, and the faders need the same lock.
    m_select->withEditor([&](Fixtures &rows, StandAlone_SceneStore &store) {
        for (const RDM_ConfigParameters &r : std::as_const(rows)) {
            if (r.devUID.value != devUID || r.subDevice != subDev)
                continue;
            fixtureName = StandAlone_Commands::fixtureText(r);
            const auto it = store.constFind(uidKey(devUID));
            if (it == store.cend() || !it->contains(subDev))
                return;
            const QList<StandAlone_Scenes> &scenes = it->value(subDev).scenes;
            if (r.presetNumber >= scenes.size())
                return;
            channels = scenes.at(r.presetNumber).channels;
            // isFine is called after the lock is gone, so it owns copies of the row and of the
            // slot set instead of referring to shared ones.
            const RDM_ConfigParameters copy = r;
            const QSet<int> fineSlots = m_fineSlots.value(uidKey(devUID)).value(subDev);
            isFine = [copy, fineSlots](int k) {
                return copy.gdtfLink.value.gdtfAvailable ? copy.gdtfLink.value.fineChannels.contains(k)
                                                         : fineSlots.contains(k);
            };
            found = true;
            return;
        }
    });
    // The fixture has left the editor since the send was queued, or has no scene at its place.
    // There is nothing to show, and this is not told as a failure.
    if (!found)
        return;
    // The way back turns every fixture's live output off: values sent after it would
    // turn it on again once the page has said that programming ended.
    if (m_liveEnded) {
        LOG_INFO("Live values not sent: programming has ended", QString::number(devUID, 16), subDev);
        return;
    }
    QByteArray block = liveBlock(channels, isFine);
    // A fixture may answer ACK and keep showing what it showed (or take only some of
    // the values): what it shows is read back, and only values it gives back as sent
    // count as shown. One that cannot give them back is not taken as showing them.
    LiveOutcome outcome = block.isEmpty() ? LiveOutcome::TooManyChannels : LiveOutcome::NotTaken;
    if (!block.isEmpty() && m_select->setManualMode(devUID, uchar(block.size()), reinterpret_cast<uchar *>(block.data()), subDev)) {
        const std::optional<QByteArray> shown = m_select->manualOutput(devUID, subDev);
        // The leading byte must agree, and then the channels, over the length that was sent: bytes
        // a fixture adds after them are not compared, a shorter answer counts as not taken. No
        // answer at all is Unconfirmed, which has its own message.
        outcome = !shown                                                     ? LiveOutcome::Unconfirmed
                  : shown->left(1) == block.left(1) && shown->mid(1, block.size() - 1) == block.mid(1)
                      ? LiveOutcome::Shown
                      : LiveOutcome::NotTaken;
        if (shown && outcome != LiveOutcome::Shown)
            LOG_WARN("Live values acknowledged, not shown by", QString::number(devUID, 16), subDev, "sent",
                     block.toHex(' '), "shown", shown->toHex(' '));
    }
    // A fixture that does not show the editor's values is named once for each way it
    // fails, and again only after it has shown values in between (every fader move
    // would otherwise bring the message back).
    {
        QMutexLocker lock(&m_liveLock);
        if (outcome == LiveOutcome::Shown) {
            m_liveTold.remove({devUID, subDev});
            return;
        }
        // A fixture without an entry counts as Shown, so its first failure is told. Only the
        // latest outcome is held: NotTaken twice gives one message, and a change to Unconfirmed
        // gives another one.
        if (m_liveTold.value({devUID, subDev}, LiveOutcome::Shown) == outcome)
            return;
        m_liveTold.insert({devUID, subDev}, outcome);
    }
    if (outcome == LiveOutcome::TooManyChannels) {
        emit emitFailedMessage(kCreateTooManyChannels);
        return;
    }
    if (outcome == LiveOutcome::Unconfirmed) {
        LOG_WARN("Live values not read back from", QString::number(devUID, 16), subDev);
        emit emitFailedMessage(QStringLiteral("Fixture %1 answered the scene values sent to it but did not give "
                                              "back what it shows: the editor cannot confirm that it shows them.")
                                   .arg(fixtureName));
        return;
    }
    LOG_WARN("Live values not taken by", QString::number(devUID, 16), subDev);
    emit emitFailedMessage(QStringLiteral("Fixture %1 did not take the scene values sent to it: it does not show "
                                          "what the editor shows.")
                               .arg(fixtureName));
}

void RDM_CreateTableModel::storeCapturePreset()
{
    // Rows, scenes and 16-bit slots are taken as copies before the first request, so edits made
    // while the capture runs do not change what is stored.
    const QList<RDM_ConfigParameters> rows = m_select->editorFixtures();
    // Nothing to capture without fixtures; the timing comes from the first one.
    if (rows.isEmpty())
        return;
    const StandAlone_SceneStore store = m_select->sceneStore();
    QMap<QString, QMap<int, QSet<int>>> fineSlots;
    {
        QMutexLocker lock(&m_select->editorMutex());
        fineSlots = m_fineSlots;
    }
    emit emitSceneSavingMessage(QStringLiteral("Open"), 0);
    const RDM_ConfigParameters &first = rows.first();
    // The first fixture gives the number of scenes and, where they are known, the times for all
    // fixtures, so that the fixtures change scenes together when they play.
    const QList<StandAlone_Scenes> timing = store.value(uidKey(first.devUID.value)).value(first.subDevice).scenes;
    const int S = int(timing.size());
    const int R = int(rows.size());
    // The advice to pick a mode with fewer channels once per capture: each fixture
    // names the scenes it did not store itself.
    bool tooManyTold = false;
    for (int e = 0; e < R; ++e) {
        const RDM_ConfigParameters &row = rows.at(e);
        const QString uid = uidKey(row.devUID.value);
        const QList<StandAlone_Scenes> scenes = store.value(uid).value(row.subDevice).scenes;
        const QSet<int> fine = fineSlots.value(uid).value(row.subDevice);
        // The references are to this round's row and set, which live until the round ends; the
        // function is not kept beyond it.
        const auto isFine = [&row, &fine](int k) {
            return row.gdtfLink.value.gdtfAvailable ? row.gdtfLink.value.fineChannels.contains(k) : fine.contains(k);
        };
        QStringList notStored;
        QStringList kept;
        QStringList heldOtherwise;  // "scene 2 up fade 3.0 s (asked 2.5 s)"
        int stored = 0; // presets 1..stored are in the fixture
        bool stopped = false; // the window went: no request more
        for (int g = 0; g < S; ++g) {
            if (m_select->sceneJobsStopped()) {
                // Once the jobs are stopped, this scene and all that follow are named as not
                // stored for this fixture. The outer loop goes on, so each remaining fixture gets
                // its own message without a request being made.
                for (int h = g; h < S; ++h)
                    notStored.append(QString::number(h + 1));
                stopped = true;
                break;
            }
            // This fixture has fewer scenes than the first one. The missing ones are named, and as
            // stored no longer follows g, the playback count ends before them.
            if (g >= scenes.size()) {
                notStored.append(QString::number(g + 1));
                continue;
            }
            if (scenes.at(g).unread) {
                // Never read and never set: the fixture keeps its own preset, which
                // stays playable.
                kept.append(QString::number(g + 1));
                // A kept preset is in the fixture and playable, so it continues the unbroken run
                // that stored counts.
                if (stored == g)
                    ++stored;
                continue;
            }
            // The show's timing, unless the timing fixture's scene was never read: then
            // this fixture's own times, read from it or set by the user.
            const StandAlone_Scenes &times = timing.at(g).unread ? scenes.at(g) : timing.at(g);
            // The preset number is g + 1, since scenes count from 0 here and presets from 1.
            QByteArray block = presetBlock(g + 1, times, scenes.at(g).channels, isFine);
            if (block.isEmpty()) {
                if (!std::exchange(tooManyTold, true))
                    emit emitFailedMessage(kCreateTooManyChannels);
                notStored.append(QString::number(g + 1));
                continue;
            }
            const bool ok = m_select->setCapturePreset(row.devUID.value, uchar(block.size()),
                                                       reinterpret_cast<uchar *>(block.data()), row.subDevice);
            // stored grows only while there is no gap. If scenes 1 and 2 are taken, 3 fails and 4
            // is taken, it stays at 2: preset 4 is in the fixture, but playing up to 4 would also
            // play whatever stands at 3.
            if (ok && stored == g)
                ++stored;
            else if (!ok)
                notStored.append(QString::number(g + 1));
            // A fixture may round a time to its own step or hold it within its own range
            // and still answer ACK: the preset it holds says what it plays.
            if (ok) {
                const std::optional<QByteArray> held =
                    m_select->capturedPreset(row.devUID.value, ushort(g + 1), row.subDevice);
                // A preset that could not be read back is only logged and counts as stored,
                // because the fixture acknowledged it.
                const QString difference = held ? createPresetDifference(block, *held) : QString();
                if (!held)
                    LOG_INFO("RDM_CreateTableModel::storeCapturePreset preset not read back",
                             QString::number(row.devUID.value, 16), row.subDevice, g + 1);
                else if (!difference.isEmpty())
                    heldOtherwise.append(QStringLiteral("scene %1 %2").arg(g + 1).arg(difference));
            }
            // Counts over all fixtures: with 2 fixtures of 4 scenes, the third scene of the second
            // one gives 1 * 4 + 2 = 6 of 8, or 75 percent. Inside this loop S and R are at least
            // 1, so the division holds. Scenes that were skipped report no step.
            const int done = e * S + g;
            emit emitSceneSavingMessage(QStringLiteral(" ( %1 / %2 )").arg(done).arg(S * R), done * 100 / (S * R));
        }
        // The fixture plays only presets it holds: 1 up to the first one missing. Until it
        // takes that limit it plays as many as it played before.
        const bool limitSet =
            !stopped && m_select->setPresetPlaybackLimit(row.devUID.value, ushort(stored), row.subDevice);
        // A fixture may take the count as its own largest one and still answer ACK: the
        // count it plays is the one it holds. Unread, the ACK stands for the asked count.
        int plays = stored;
        // Filled by the read below and used only if it succeeds; until then plays keeps the asked
        // count.
        ushort available = 0;
        ushort largest = 0;
        if (limitSet && m_select->getPresetPlaybackLimit(row.devUID.value, available, largest, row.subDevice))
            plays = available;
        const QString fixtureName = StandAlone_Commands::fixtureText(row);
        if (!heldOtherwise.isEmpty()) {
            LOG_INFO("RDM_CreateTableModel::storeCapturePreset held otherwise", QString::number(row.devUID.value, 16),
                     row.subDevice, heldOtherwise);
            emit emitFailedMessage(QStringLiteral("Fixture %1 holds its scene(s) otherwise than asked: %2.")
                                       .arg(fixtureName, heldOtherwise.join(QStringLiteral("; "))));
        }
        if (!kept.isEmpty()) {
            LOG_INFO("RDM_CreateTableModel::storeCapturePreset kept unread", QString::number(row.devUID.value, 16),
                     row.subDevice, kept);
            emit emitFailedMessage(QStringLiteral("Scene(s) %1 could not be read from fixture %2 and were "
                                                  "left as the fixture stores them.")
                                       .arg(kept.join(QStringLiteral(", ")), fixtureName));
        }
        // The end of either message below, chosen in the order of what is known: the capture was
        // stopped, the count was refused, the fixture plays another count, or it plays the one
        // asked.
        const QString playing = stopped ? QStringLiteral("Orbanis closed before its scene count was set: it plays as "
                                                         "many scene(s) as before.")
                                : !limitSet     ? QStringLiteral("Its scene count could not be set to %1: it plays as "
                                                                 "many scene(s) as before.")
                                                      .arg(stored)
                                : plays != stored ? QStringLiteral("It plays %1 scene(s), not the %2 asked.").arg(plays).arg(stored)
                                                  : QStringLiteral("It plays %1 scene(s).").arg(stored);
        // One message per fixture about storing and playing: missing scenes are named together
        // with the count, and the count alone only when every scene was stored but the count is
        // not as asked. A fixture where both went well gets neither.
        if (!notStored.isEmpty()) {
            LOG_INFO("RDM_CreateTableModel::storeCapturePreset not stored", QString::number(row.devUID.value, 16),
                     row.subDevice, notStored);
            // A fixture none of whose requests left is named not sent, as by the other
            // stand-alone commands.
            emit emitFailedMessage(
                QStringLiteral("Scene(s) %1 could not be stored in fixture %2. %3")
                    .arg(notStored.join(QStringLiteral(", ")), m_select->standAloneCommands()->failedFixtureText(row),
                         playing));
        } else if (!limitSet || plays != stored) {
            LOG_INFO("RDM_CreateTableModel::storeCapturePreset limit not set", QString::number(row.devUID.value, 16),
                     row.subDevice, stored, plays);
            emit emitFailedMessage(QStringLiteral("Scene(s) stored in fixture %1. %2").arg(fixtureName, playing));
        }
    }
    emit emitSceneSavingMessage(QStringLiteral(" Completed "), 0);
}

// ---- channel values ---------------------------------------------------------------

StandAlone_Channel *RDM_CreateTableModel::shownChannel(Fixtures &rows, StandAlone_SceneStore &store, int ch) const
{
    // Finds the channel the faders show: edited row, its scene, then ch. To be called inside
    // withEditor, as the pointer leads into the store and holds only while the lock is held and no
    // list around it grows or shrinks. The result is null without GDTF data, so everything built
    // on this works for GDTF fixtures only.
    const int e = m_editedRow;
    if (e < 0 || e >= rows.size() || !rows.at(e).gdtfLink.value.gdtfAvailable)
        return nullptr;
    const RDM_ConfigParameters &r = rows.at(e);
    auto it = store.find(uidKey(r.devUID.value));
    if (it == store.end() || !it->contains(r.subDevice))
        return nullptr;
    QList<StandAlone_Scenes> &scenes = (*it)[r.subDevice].scenes;
    if (r.presetNumber >= scenes.size())
        return nullptr;
    QList<StandAlone_Channel> &channels = scenes[r.presetNumber].channels;
    if (ch < 0 || ch >= channels.size())
        return nullptr;
    return &channels[ch];
}

int RDM_CreateTableModel::shownFunctionIndex(const StandAlone_Channel &channel)
{
    // Names and functions are parallel lists, so the place of the name is the index of the
    // function. An unknown name gives -1 from indexOf and is taken as the first function; a place
    // beyond the functions gives -1.
    const int place = std::max<int>(0, int(channel.functionNames.indexOf(channel.currentFunctionName)));
    return place < channel.functions.size() ? place : -1;
}

// Calls read at most once and under the lock, so it has to copy what it needs. When there is no
// such channel or function it is not called at all, and the callers return the value they started
// with: an empty list, 0 or false.
void RDM_CreateTableModel::readShownFunction(int channel,
                                             const std::function<void(const StandAlone_ChannelFunction &)> &read)
{
    m_select->withEditor([&](Fixtures &rows, StandAlone_SceneStore &store) {
        const StandAlone_Channel *c = shownChannel(rows, store, channel);
        const int f = c ? shownFunctionIndex(*c) : -1;
        if (f >= 0)
            read(c->functions.at(f));
    });
}

QStringList RDM_CreateTableModel::functionList(int channel, QStringList StandAlone_ChannelFunction::*list)
{
    QStringList result;
    readShownFunction(channel, [&](const StandAlone_ChannelFunction &fn) { result = fn.*list; });
    return result;
}

QStringList RDM_CreateTableModel::channel_setList(int channel)
{
    return functionList(channel, &StandAlone_ChannelFunction::setNames);
}

QStringList RDM_CreateTableModel::channel_AbsValList(int channel)
{
    return functionList(channel, &StandAlone_ChannelFunction::setCentreValues);
}

QStringList RDM_CreateTableModel::channel_valList(int channel)
{
    return functionList(channel, &StandAlone_ChannelFunction::setValues);
}

QStringList RDM_CreateTableModel::channel_calValList(int channel)
{
    return functionList(channel, &StandAlone_ChannelFunction::pairedValues);
}

QStringList RDM_CreateTableModel::colorSetList(int channel)
{
    return functionList(channel, &StandAlone_ChannelFunction::setColours);
}

QStringList RDM_CreateTableModel::mediaSetList(int channel)
{
    return functionList(channel, &StandAlone_ChannelFunction::setImages);
}

// Takes all six lists under one hold of the lock, so they belong to the same function. Asked one
// by one, an edit in between could mix the lists of two functions. The map is empty when the
// channel has no function to show.
QVariantMap RDM_CreateTableModel::channel_allLists(int channel)
{
    QVariantMap result;
    readShownFunction(channel, [&](const StandAlone_ChannelFunction &fn) {
        result.insert(QStringLiteral("setList"), fn.setNames);
        result.insert(QStringLiteral("absValList"), fn.setCentreValues);
        result.insert(QStringLiteral("valList"), fn.setValues);
        result.insert(QStringLiteral("calValList"), fn.pairedValues);
        result.insert(QStringLiteral("colorList"), fn.setColours);
        result.insert(QStringLiteral("imgList"), fn.setImages);
    });
    return result;
}

int RDM_CreateTableModel::current_DmxToList(int channel)
{
    int end = 0;
    readShownFunction(channel, [&](const StandAlone_ChannelFunction &fn) { end = fn.rangeEnd; });
    return end;
}

bool RDM_CreateTableModel::isCenter(int channel)
{
    bool gap = false;
    readShownFunction(channel, [&](const StandAlone_ChannelFunction &fn) { gap = fn.gapFlag != 0; });
    return gap;
}

int RDM_CreateTableModel::getChannelMin(int ch)
{
    return channelBound(ch, false);
}

int RDM_CreateTableModel::getChannelMax(int ch)
{
    return channelBound(ch, true);
}

int RDM_CreateTableModel::channelBound(int ch, bool maximum)
{
    // Gives -1 when there is no edited row and 0 when the channel is not in the scene. It looks
    // the channel up itself instead of through shownChannel, and so also answers for fixtures
    // without GDTF data.
    if (!inRange(m_editedRow))
        return -1;
    int v = 0;
    m_select->withEditor([&](Fixtures &rows, StandAlone_SceneStore &store) {
        const int e = m_editedRow;
        if (e < 0 || e >= rows.size())
            return;
        const RDM_ConfigParameters &r = rows.at(e);
        const QList<StandAlone_Scenes> scenes = store.value(uidKey(r.devUID.value)).value(r.subDevice).scenes;
        if (r.presetNumber < scenes.size() && ch >= 0 && ch < scenes.at(r.presetNumber).channels.size()) {
            const StandAlone_Channel &c = scenes.at(r.presetNumber).channels.at(ch);
            v = maximum ? c.maximumValue : c.minimumValue;
        }
    });
    return v;
}

bool RDM_CreateTableModel::editedLinkHas(int ch, QHash<qint32, qint32> GdtfLinkInfo::*channels) const
{
    bool result = false;
    m_select->withEditor([&](Fixtures &rows, StandAlone_SceneStore &) {
        const int e = m_editedRow;
        if (e >= 0 && e < rows.size())
            result = (rows.at(e).gdtfLink.value.*channels).contains(ch);
    });
    return result;
}

// Looks in modeDependentChannels: true for a channel whose functions depend on another one. The
// channel that does the switching is the one isModeMasterControlCh answers for.
bool RDM_CreateTableModel::isModeMaster(int ch) const
{
    return editedLinkHas(ch, &GdtfLinkInfo::modeDependentChannels);
}

bool RDM_CreateTableModel::isModeMasterControlCh(int ch) const
{
    return editedLinkHas(ch, &GdtfLinkInfo::modeMasterChannels);
}

QStringList RDM_CreateTableModel::channel_functionsList(int channel)
{
    QStringList result;
    const bool dependent = isModeMaster(channel);
    m_select->withEditor([&](Fixtures &rows, StandAlone_SceneStore &store) {
        const StandAlone_Channel *c = shownChannel(rows, store, channel);
        if (!c)
            return;
        if (!dependent) {
            result = c->functionNames;
            return;
        }
        // A dependent channel offers only the functions of the mode in force, those with the same
        // mode range as the function at modeFunctionIndex. If A and B have the range 0 to 127 and
        // C has 128 to 255, index 1 offers A and B. set_channelList moves the index when the
        // master's value changes.
        const int m = c->modeFunctionIndex;
        if (m < 0 || m >= c->functions.size())
            return;
        const StandAlone_ChannelFunction &mode = c->functions.at(m);
        for (const StandAlone_ChannelFunction &f : c->functions) {
            if (f.modeFrom == mode.modeFrom && f.modeTo == mode.modeTo)
                result.append(f.name);
        }
    });
    return result;
}

// Finds the function a value belongs to when it leaves the current one. -1 means no change: the
// value is outside the channel, still inside the current function or, for an independent channel,
// in no other function. With ranges 0 to 99, 100 to 199 and 200 to 255 and the second one current,
// 220 gives 2 and 150 gives -1. The caller must hold the editor's lock.
int RDM_CreateTableModel::checkRangeLocked(Fixtures &rows, StandAlone_SceneStore &store, int ch, int data) const
{
    const int e = m_editedRow;
    if (e < 0 || e >= rows.size())
        return -1;
    const RDM_ConfigParameters &r = rows.at(e);
    const QList<StandAlone_Scenes> scenes = store.value(uidKey(r.devUID.value)).value(r.subDevice).scenes;
    if (r.presetNumber >= scenes.size() || ch < 0 || ch >= scenes.at(r.presetNumber).channels.size())
        return 0;
    const StandAlone_Channel &c = scenes.at(r.presetNumber).channels.at(ch);
    if (data < c.minimumValue || data > c.maximumValue)
        return -1;
    const int f = std::max<int>(0, int(c.functionNames.indexOf(c.currentFunctionName)));
    if (f >= c.functions.size())
        return 0;
    const int s = c.functions.at(f).rangeStart;
    const int end = c.functions.at(f).rangeEnd;
    const auto holds = [data](const StandAlone_ChannelFunction &fn) {
        return fn.rangeStart <= data && data <= fn.rangeEnd;
    };
    // For an independent channel the result is an index into its functions. Only the side the
    // value moved to is searched, and the first function that holds the value wins.
    if (!r.gdtfLink.value.modeDependentChannels.contains(ch)) {
        if (data < s) {
            for (int i = 0; i < f; ++i) {
                if (holds(c.functions.at(i)))
                    return i;
            }
        } else if (data > end) {
            for (int i = f + 1; i < c.functions.size(); ++i) {
                if (holds(c.functions.at(i)))
                    return i;
            }
        }
        return -1;
    }
    // For a dependent channel the functions on that side count only if they start at the same mode
    // value as the current one and have more than four sets. The result is a place in the filtered
    // list, not an index into all functions, and 0 when none fits.
    int from = 0;
    int to = -1;
    if (data < s) {
        from = 0;
        to = f;
    } else if (data > end) {
        from = f;
        to = int(c.functions.size()) - 1;
    } else {
        return -1;
    }
    const StandAlone_ChannelFunction &mode = c.functions.at(f);
    for (int i = from; i <= to; ++i) {
        const StandAlone_ChannelFunction &fn = c.functions.at(i);
        if (fn.sets.size() > 4 && fn.modeFrom == mode.modeFrom && holds(fn)) {
            // Its place in the list the fader offers.
            QStringList offered;
            const int m = c.modeFunctionIndex;
            if (m >= 0 && m < c.functions.size()) {
                for (const StandAlone_ChannelFunction &g : c.functions) {
                    if (g.modeFrom == c.functions.at(m).modeFrom && g.modeTo == c.functions.at(m).modeTo)
                        offered.append(g.name);
                }
            }
            return std::max<int>(0, int(offered.indexOf(fn.name)));
        }
    }
    return 0;
}

// Takes the lock for outside callers. current_functionsList holds it already and calls
// checkRangeLocked directly.
int RDM_CreateTableModel::check_Range(int ch, int data)
{
    int result = -1;
    m_select->withEditor(
        [&](Fixtures &rows, StandAlone_SceneStore &store) { result = checkRangeLocked(rows, store, ch, data); });
    return result;
}

QList<int> RDM_CreateTableModel::current_functionsList()
{
    QList<int> result;
    m_select->withEditor([&](Fixtures &rows, StandAlone_SceneStore &store) {
        const int e = m_editedRow;
        if (e < 0 || e >= rows.size() || !rows.at(e).gdtfLink.value.gdtfAvailable)
            return;
        const RDM_ConfigParameters &r = rows.at(e);
        // Asked with value() first, which leaves the store as it is; the subscripts on the next
        // line would create a missing entry and read past an empty scene list.
        if (r.presetNumber >= store.value(uidKey(r.devUID.value)).value(r.subDevice).scenes.size())
            return;
        const int n = int(store[uidKey(r.devUID.value)][r.subDevice].scenes[r.presetNumber].channels.size());
        for (int k = 0; k < n; ++k) {
            StandAlone_Channel *c = shownChannel(rows, store, k);
            if (!c)
                break;
            // Reading the list also updates it: where an independent channel's value has moved
            // into another function of the same mode range, initialFunctionIndex follows. An index
            // of 0 with a value that lies in function 2 becomes 2 and is returned as such.
            // Dependent channels keep their index.
            if (!r.gdtfLink.value.modeDependentChannels.contains(k)) {
                const int m = checkRangeLocked(rows, store, k, c->value.toInt());
                const int i = c->initialFunctionIndex;
                const int count = int(c->functions.size());
                if (m >= 0 && m < count && m != i && i >= 0 && i < count
                    && c->functions.at(i).modeFrom == c->functions.at(m).modeFrom
                    && c->functions.at(i).modeTo == c->functions.at(m).modeTo)
                    c->initialFunctionIndex = m;
            }
            result.append(c->initialFunctionIndex);
        }
    });
    return result;
}

QStringList RDM_CreateTableModel::current_setList() const
{
    QStringList result;
    m_select->withEditor([&](Fixtures &rows, StandAlone_SceneStore &store) {
        // Gives values only for GDTF fixtures; getFaderValue covers fixtures without GDTF data as
        // well.
        const int e = m_editedRow;
        if (e < 0 || e >= rows.size() || !rows.at(e).gdtfLink.value.gdtfAvailable)
            return;
        const RDM_ConfigParameters &r = rows.at(e);
        const QList<StandAlone_Scenes> scenes = store.value(uidKey(r.devUID.value)).value(r.subDevice).scenes;
        if (r.presetNumber >= scenes.size())
            return;
        for (const StandAlone_Channel &c : scenes.at(r.presetNumber).channels)
            result.append(c.value);
    });
    return result;
}

bool RDM_CreateTableModel::isGDTFAvailable() const
{
    const int e = m_editedRow;
    const QList<RDM_ConfigParameters> rows = m_select->editorFixtures();
    return e >= 0 && e < rows.size() && rows.at(e).gdtfLink.value.gdtfAvailable;
}

QStringList RDM_CreateTableModel::getFaderList() const
{
    QStringList result;
    m_select->withEditor([&](Fixtures &rows, StandAlone_SceneStore &) {
        const int e = m_editedRow;
        // No faders for an edited fixture that is not ticked, even though m_editedRow still names
        // it.
        if (e < 0 || e >= rows.size() || !ticked(rows.at(e)))
            return;
        const RDM_ConfigParameters &r = rows.at(e);
        if (r.gdtfLink.value.gdtfAvailable)
            result = r.gdtfLink.value.channelNames;
        else
            result = m_slotNames.value(uidKey(r.devUID.value)).value(r.subDevice);
    });
    return result;
}

QStringList RDM_CreateTableModel::getFaderValue() const
{
    QStringList result;
    m_select->withEditor([&](Fixtures &rows, StandAlone_SceneStore &store) {
        const int e = m_editedRow;
        if (e < 0 || e >= rows.size())
            return;
        const RDM_ConfigParameters &r = rows.at(e);
        const QString uid = uidKey(r.devUID.value);
        // Until onModifiedListsReceived has stored slot names for this fixture there are no values
        // to show, even if its scenes are already in the store.
        if (!m_slotNames.contains(uid) || !m_slotNames.value(uid).contains(r.subDevice))
            return;
        const QList<StandAlone_Scenes> scenes = store.value(uid).value(r.subDevice).scenes;
        if (r.presetNumber >= scenes.size())
            return;
        for (const StandAlone_Channel &c : scenes.at(r.presetNumber).channels)
            result.append(c.value);
    });
    return result;
}

void RDM_CreateTableModel::refuseValueEdit()
{
    // Nothing has changed in the store. The signals make the faders read their stored values
    // again, so a fader the user has moved goes back to where it was.
    emit currentSceneChanged();
    emit faderValueChanged();
    emit current_functionsListChanged();
    emit current_setListChanged();
    emit emitFailedMessage(kCreateTooManyChannels);
}

void RDM_CreateTableModel::set_functionsList(int ch, int data, bool isManual, QString currentMode)
{
    bool ok = false;
    int newValue = 0;
    m_select->withEditor([&](Fixtures &rows, StandAlone_SceneStore &store) {
        StandAlone_Channel *c = shownChannel(rows, store, ch);
        // Checked before anything is written, so an index that is not among the channel's
        // functions changes neither name nor value.
        if (!c || data < 0 || data >= c->functions.size())
            return;
        const int v = c->value.toInt();
        c->currentFunctionName = currentMode;
        c->initialFunctionIndex = data;
        // A choice made by hand starts at the default value of the function named by currentMode.
        // Otherwise the channel keeps its value and only the function shown for it changes.
        if (isManual) {
            const int place = std::max<int>(0, int(c->functionNames.indexOf(currentMode)));
            newValue = place < c->functions.size() ? c->functions.at(place).defaultValue.toInt() : v;
        } else {
            newValue = v;
        }
        ok = true;
    });
    if (!ok)
        return;
    // Called after the lock is released, because set_channelList emits signals. It holds the value
    // to the channel's width and updates a channel that depends on this one; isManual goes on as
    // the wish to put that one to its minimum.
    set_channelList(ch, newValue, isManual);
    emit current_functionsListChanged();
}

void RDM_CreateTableModel::set_channelList(int ch, int data, bool isCheckAlways)
{
    const int e = m_editedRow;
    const QList<RDM_ConfigParameters> rows = m_select->editorFixtures();
    if (e < 0 || e >= rows.size() || !rows.at(e).gdtfLink.value.gdtfAvailable)
        return;
    if (rows.at(e).gdtfLink.value.channelNames.size() > kChannelLimit) {
        refuseValueEdit();
        return;
    }
    // One value edit follows each mode master once, however the channels name each other.
    if (m_editDepth == 0)
        m_followedMasters.clear();
    // Counts edits that run inside each other. A receiver of emitFunManualChanged can call back
    // into this method; it then finds the depth above 0 and keeps m_followedMasters, so two
    // channels that name each other do not go round endlessly.
    ++m_editDepth;
    bool changed = false;
    bool nowRead = false;
    bool startCopy = true;
    std::optional<std::tuple<int, int, bool>> follow;
    m_select->withEditor([&](Fixtures &list, StandAlone_SceneStore &store) {
        StandAlone_Channel *c = shownChannel(list, store, ch);
        if (!c) {
            startCopy = false;
            return;
        }
        // A value beyond the channel's width would wrap on the wire.
        const int value = std::clamp(data, 0, isFineIn(list.at(e), ch) ? 65535 : 255);
        // Only a real change starts a copy and a send; setting the same value again does not reach
        // the fixtures.
        if (c->value != QString::number(value)) {
            c->value = QString::number(value);
            changed = true;
        }
        // The user set a value: the scene is theirs, and the capture may store it.
        StandAlone_Scenes &scene = store[uidKey(list.at(e).devUID.value)][list.at(e).subDevice]
                                       .scenes[list.at(e).presetNumber];
        if (scene.unread) {
            scene.unread = false;
            nowRead = true;
        }
        // Below here only a mode master not yet followed in this edit goes on: its value decides
        // which functions the dependent channel offers.
        if (!list.at(e).gdtfLink.value.modeMasterChannels.contains(ch) || m_followedMasters.contains(ch))
            return;
        m_followedMasters.insert(ch);
        const int x = c->value.toInt();
        const int d = c->dependentChannels.isEmpty() ? 0 : c->dependentChannels.first().toInt();
        StandAlone_Channel *dep = shownChannel(list, store, d);
        if (!dep) {
            startCopy = false;
            return;
        }
        if (isCheckAlways)
            dep->value = QString::number(dep->minimumValue);
        // Looks for the dependent channel's first function whose mode range holds the master's
        // value. Without one the dependent channel keeps its mode and nothing is announced.
        int i = -1;
        for (int k = 0; k < dep->functions.size(); ++k) {
            if (dep->functions.at(k).modeFrom <= x && x <= dep->functions.at(k).modeTo) {
                i = k;
                break;
            }
        }
        if (i < 0)
            return;
        dep->modeFunctionIndex = i;
        QStringList offered;
        for (const StandAlone_ChannelFunction &g : std::as_const(dep->functions)) {
            if (g.modeFrom == dep->functions.at(i).modeFrom && g.modeTo == dep->functions.at(i).modeTo)
                offered.append(g.name);
        }
        const int dv = dep->value.toInt();
        // Finds the function that holds the dependent channel's own value, starting at the first
        // one of the new mode. Example: A and B belong to mode range 0 to 127 with values 0 to 100
        // and 101 to 255. Master 50 gives i = 0, and a dependent value of 120 is held by B, so
        // place 1 in the offered list is announced.
        for (int j = i; j <= i + offered.size() && j < dep->functions.size() && j < dep->functionNames.size(); ++j) {
            const StandAlone_ChannelFunction &fn = dep->functions.at(j);
            if (fn.rangeStart <= dv && dv <= fn.rangeEnd) {
                const int place = int(offered.indexOf(dep->functionNames.at(j)));
                if (place != -1)
                    follow = std::make_tuple(d, place, isCheckAlways);
                break;
            }
        }
    });
    // Emitted after the lock is released, since a receiver may start an edit of its own from here.
    if (follow)
        emit emitFunManualChanged(std::get<0>(*follow), std::get<1>(*follow), std::get<2>(*follow));
    if (nowRead)
        announceUnreadChange();
    // The returns above leave only the lambda, so the depth comes down again on each path. A
    // return added between the two counts would keep the next edit from starting with an empty
    // m_followedMasters.
    --m_editDepth;
    if (changed && startCopy)
        m_select->runLiveJob([this, data] { set_ValueThread(data); });
}

void RDM_CreateTableModel::copyEditedScenesAndSend(bool includeEdited)
{
    const int e = m_editedRow;
    QList<int> send;
    m_select->withEditor([&](Fixtures &rows, StandAlone_SceneStore &store) {
        if (e < 0 || e >= rows.size())
            return;
        // A copy: writing rows[j] below may detach the list and free what a reference held.
        const RDM_ConfigParameters edited = rows.at(e);
        const bool editedTicked = ticked(edited);
        const StandAlone_SceneStoreEntry source = store.value(uidKey(edited.devUID.value)).value(edited.subDevice);
        for (int j = 0; j < rows.size(); ++j) {
            if (!ticked(rows.at(j)))
                continue;
            // The ticked fixtures take all scenes of the edited one, times and unread marks
            // included, as well as its place and count, so that the place stays valid for the new
            // list. If the edited fixture is not ticked itself, nothing is copied and the ticked
            // ones are sent what they hold.
            if (j != e && editedTicked) {
                RDM_ConfigParameters &t = rows[j];
                store[uidKey(t.devUID.value)][t.subDevice].scenes = source.scenes;
                t.presetNumber = edited.presetNumber;
                t.presetCount = edited.presetCount;
            }
            send.append(j);
        }
        if (includeEdited && !send.contains(e))
            send.append(e);
    });
    for (int j : std::as_const(send))
        sendValue(j);
}

void RDM_CreateTableModel::set_ValueThread(int data)
{
    // The value is read from the store when the job runs, so of several quick edits the last one
    // is sent, whatever number this job was started with.
    Q_UNUSED(data);
    if (m_editedRow < 0)
        return;
    copyEditedScenesAndSend(true);
    emit faderValueChanged();
    emit current_setListChanged();
}

void RDM_CreateTableModel::setChannelValue(int index, int data)
{
    QList<int> send;
    bool refused = false;
    bool nowRead = false;
    // Writes the same channel index in every ticked fixture directly, without copying whole
    // scenes, and also works for fixtures without GDTF data. Each fixture keeps its other channels
    // and its place.
    m_select->withEditor([&](Fixtures &rows, StandAlone_SceneStore &store) {
        for (int i = 0; i < rows.size(); ++i) {
            const RDM_ConfigParameters &r = rows.at(i);
            if (!ticked(r))
                continue;
            const QString uid = uidKey(r.devUID.value);
            const int channelCount = r.gdtfLink.value.gdtfAvailable
                                         ? int(r.gdtfLink.value.channelNames.size())
                                         : int(m_slotNames.value(uid).value(r.subDevice).size());
            if (channelCount > kChannelLimit) {
                refused = true;
                return;
            }
            auto it = store.find(uid);
            if (it == store.end() || !it->contains(r.subDevice))
                return;
            QList<StandAlone_Scenes> &scenes = (*it)[r.subDevice].scenes;
            if (r.presetNumber >= scenes.size() || index < 0 || index >= scenes.at(r.presetNumber).channels.size())
                return;
            // The width is looked up for each fixture: 300 is kept on a 16-bit channel and becomes
            // 255 on an 8-bit one.
            const int value = std::clamp(data, 0, isFineIn(r, index) ? 65535 : 255);
            StandAlone_Channel &c = scenes[r.presetNumber].channels[index];
            // Only fixtures whose value really changes are sent; the row numbers are noted here
            // and used after the lock is released.
            if (c.value != QString::number(value)) {
                c.value = QString::number(value);
                send.append(i);
            }
            // The user set a value: the scene is theirs, and the capture may store it.
            if (scenes[r.presetNumber].unread) {
                scenes[r.presetNumber].unread = false;
                nowRead = true;
            }
        }
    });
    if (refused)
        refuseValueEdit();
    if (nowRead)
        announceUnreadChange();
    for (int i : std::as_const(send))
        sendValue(i);
}
