/*
 * Keeps the table of detected fixtures, where a row stands for one fixture or several alike ones,
 * and ties it to the list of template files. Fixture reports insert, replace and remove rows, and
 * m_rows, m_readStates and m_reported share one row numbering, so they must grow and shrink
 * together. User input comes in through valueChanged and clickedOnCell: ticks decide which other
 * rows may be ticked and which templates are offered, while cell selection switches identify on
 * and off. An operation first calls storeFixtureUID and later getSelectedFixtures, so it survives
 * rows leaving and coming back in between. The template folder is checked again by a single-shot
 * timer that has to be restarted after each check.
 */
#include "templates/RDM_FixtureTemplateModel.h"

#include <algorithm>

#include <QFile>
#include <QDir>
#include <QMetaMethod>
#include <QTimer>
#include <QUrl>

#include "rdm/table/IdentifyRequest.h"
#include "rdm/table/CellSelectionRule.h"
#include "LogMacros.h"
#include "rdm/table/RDM_ParameterSortFilter.h"
#include "rdm/records/RDM_Pid.h"
#include "rdm/records/RDM_ShownValue.h"
#include "templates/RDM_TemplateCreateEdit.h"
#include "templates/SettingsTemplateFile.h"
#include "templates/TemplateParameterTable.h"
#include "templates/TemplateReadState.h"
#include "templates/TemplateValueTable.h"
#include "rdm/table/RDM_ParameterEditRules.h"
#include "utility/DocumentsFolder.h"
#include "utility/FileUrl.h"

namespace RDM_FixtureTemplateModelDetail {
// One width per column, in the order of the titles the constructor passes on; a new column needs
// an entry in both lists and a case in cellFlags and data.
const QList<int> kDefaultWidths = {80, 157, 220, 164, 100, 220};
const QString kFactoryDefault = QStringLiteral("Factory Default");
} // namespace RDM_FixtureTemplateModelDetail


// The zero-delay call runs from the event loop, after this constructor has returned. With the
// table as its context object, the call is dropped if the table is destroyed first.
RDM_FixtureTemplateModel::RDM_FixtureTemplateModel(QObject *hub)
    : ColumnWidthTableModel({QStringLiteral("Select"), QStringLiteral("Connection"), QStringLiteral("Manufacturer"),
                             QStringLiteral("Model"), QStringLiteral("Label"), QStringLiteral("Quantity\nDetected")},
                            QStringLiteral("FIXTURECONFIG_CA_Width-"), RDM_FixtureTemplateModelDetail::kDefaultWidths,
                            {0, 1, 2, 3, 4, 5}, hub),
      m_hub(hub)
{
    // Template list: the first check once the hub has wired its tables; each check
    // arranges the next.
    QTimer::singleShot(0, this, &RDM_FixtureTemplateModel::checkForTemplatesListAndUpdate);
}

// The timer is a child of the table, so it is only stopped here; QObject's own destructor deletes
// it.
RDM_FixtureTemplateModel::~RDM_FixtureTemplateModel()
{
    // Template list: no check fires into a half-destroyed table.
    if (m_templateTimer)
        m_templateTimer->stop();
}

int RDM_FixtureTemplateModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: Qt asks for the children of a cell with a valid parent, and these must be
    // none.
    return parent.isValid() ? 0 : int(m_rows.size());
}

// The one place that maps a column to the flags in the record. Gives null for a row or column
// outside the table. The pointer leads into m_rows, so it must not be kept across an insert, a
// removal or a replacement of rows.
const CellFlags *RDM_FixtureTemplateModel::cellFlags(int row, int column) const
{
    if (!inRange(row))
        return nullptr;
    const DetectedFixturesData &r = m_rows[row];
    switch (column) {
    case 0: return &r.selectFlags;
    case 1: return &r.connection.flags;
    case 2: return &r.manufacturer.flags;
    case 3: return &r.model.flags;
    case 4: return &r.label.flags;
    case 5: return &r.quantity.flags;
    default: return nullptr;
    }
}

CellFlags *RDM_FixtureTemplateModel::cellFlags(int row, int column)
{
    // std::as_const picks the const overload; without it this function would call itself without
    // end. Casting the const away is allowed because this object is not const here.
    return const_cast<CellFlags *>(std::as_const(*this).cellFlags(row, column));
}

QVariant RDM_FixtureTemplateModel::data(const QModelIndex &index, int role) const
{
    // The checks also protect the selection and modified roles below, which use the pointer from
    // cellFlags without testing it. That holds as long as kColumnCount does not exceed the columns
    // cellFlags knows.
    if (!index.isValid() || !inRange(index.row()) || index.column() < 0 || index.column() >= kColumnCount)
        return {};
    const DetectedFixturesData &r = m_rows[index.row()];
    switch (role) {
    case FixtureDataRole:
        switch (index.column()) {
        case 0: return bool(r.selectValue);
        case 1: return r.connection.value;
        case 2: return r.manufacturerText();
        case 3: return r.modelText();
        case 4: return r.label.value;
        case 5: return uint(r.quantity.value);
        }
        return {};
    case HeaderDataRole:
        return titles().value(index.column());
    case EnableButtonRole:
        // Columns without a check box answer with an invalid QVariant, which differs from the
        // false of a box that is disabled.
        return index.column() == 0 ? QVariant(bool(r.enableButton)) : QVariant();
    case SelectionRole:
        return cellFlags(index.row(), index.column())->selected();
    case ModifiedRole:
        return cellFlags(index.row(), index.column())->modified();
    default:
        return {};
    }
}

// Besides storing the value, the selection role sends identify on or off to the fixtures of the
// row, and does so on each call without comparing with the old state: clearing six cells of a row
// with two fixtures sends twelve requests. Ticks written here emit no count change and apply no
// Select rules; callers such as valueChanged do that.
bool RDM_FixtureTemplateModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const int row = index.row();
    const int column = index.column();
    if (!inRange(row) || column < 0 || column >= kColumnCount
        || (role != FixtureDataRole && role != EnableButtonRole && role != SelectionRole && role != ModifiedRole))
        return false;
    DetectedFixturesData &r = m_rows[row];
    if (role == SelectionRole) {
        // Selecting a cell lights every fixture of its row.
        for (auto it = r.subDeviceMap.cbegin(); it != r.subDeviceMap.cend(); ++it)
            for (int sub : it.value())
                sendIdentifyCommand(it.key(), value.toBool(),
                                    Fixture_ConnectionType(r.connectionTypeMap.value(it.key()).value(sub, 0)),
                                    ushort(sub));
    }
    // Only the tick, its enable flag, the selection marks and the label's modified mark can be
    // written. The other values come from the fixture and change when the record is replaced or a
    // change record is applied.
    if (role == FixtureDataRole && column == 0)
        r.selectValue = value.toBool() ? 1 : 0;
    else if (role == EnableButtonRole && column == 0)
        r.enableButton = value.toBool() ? 1 : 0;
    else if (role == SelectionRole)
        cellFlags(row, column)->setSelected(value.toBool());
    else if (role == ModifiedRole && column == 4)
        r.label.flags.setModified(value.toBool());
    emit dataChanged(index, index, {role});
    return true;
}

QHash<int, QByteArray> RDM_FixtureTemplateModel::roleNames() const
{
    // These strings are the names a QML delegate binds to, so a change in spelling or case breaks
    // the view without a compile error.
    return {{FixtureDataRole, "fixtureData"},
            {HeaderDataRole, "headerData"},
            {EnableButtonRole, "EnableButton"},
            {SelectionRole, "selection"},
            {ModifiedRole, "modified"}};
}

void RDM_FixtureTemplateModel::sendIdentifyCommand(qlonglong UID, bool identify, Fixture_ConnectionType con_type,
                                                   ushort subDev)
{
    // Nothing is recorded here of which fixture is lit; followIdentify and heldBySelectedRow work
    // it out from the cells' selection flags.
    emit setRDMParameter(identifyRequest(UID, subDev, con_type, identify));
}

// ---- rows --------------------------------------------------------------------------

int RDM_FixtureTemplateModel::rowByKey(const DetectedFixturesData &key) const
{
    // A row is recognised by connection, manufacturer, model and label together. Quantity and
    // fixture IDs are left out, so the row is still found after a fixture joined or left it. The
    // first match wins.
    for (int i = 0; i < m_rows.size(); ++i) {
        const DetectedFixturesData &r = m_rows[i];
        if (r.connection.value == key.connection.value && r.manufacturer.value == key.manufacturer.value
            && r.model.value == key.model.value && r.label.value == key.label.value)
            return i;
    }
    return -1;
}

// With lookUp the number given is ignored and the row is searched by its key. Either way the
// caller gets a row that exists or -1: number 7 in a table of five rows gives -1.
int RDM_FixtureTemplateModel::reportedRow(int row, const DetectedFixturesData &key, bool lookUp) const
{
    if (lookUp)
        row = rowByKey(key);
    return inRange(row) ? row : -1;
}

// Adds the row, works out whether it may be ticked, ticks it again if it belongs to the running
// operation, and last makes sure its model has a factory default template.
void RDM_FixtureTemplateModel::onNewFixtureParametersReceived(DetectedFixturesData rdmParaObj)
{
    const int row = int(m_rows.size());
    // The row is announced whole before the check rules change cells of it.
    beginInsertRows(QModelIndex(), row, row);
    // All three lists get their entry before endInsertRows, because views may then read the row
    // and getCurrentValue looks into m_readStates under the same number.
    m_rows.append(rdmParaObj);
    m_readStates.append(TemplateReadState::ofRecord(rdmParaObj.parameters));
    m_reported.append(Reported::of(rdmParaObj.parameters));
    endInsertRows();
    // Must come before the tick below: it sets the new row's enable flag from the rows already
    // ticked, and a stored fixture is only ticked again when that flag is on.
    refreshActiveSelection();
    // One stored member is enough to tick the whole row.
    bool stored = false;
    for (auto it = rdmParaObj.subDeviceMap.cbegin(); it != rdmParaObj.subDeviceMap.cend() && !stored; ++it)
        for (int sub : it.value())
            stored = stored || m_storedFixtures.value(it.key()).contains(sub);
    // A fixture an operation re-detected comes back checked.
    if (stored && m_rows[row].enableButton)
        valueChanged(row, 0, true);
    createFactoryDefaultTemplate(m_rows[row].manufacturerText(), m_rows[row].modelText(),
                                 Fixture_ConnectionType(getConnectionType(row)));
}

// Replaces a row's record while keeping what belongs to the user. The order matters: marks and old
// values are saved first, the record is replaced, the fixture's values are chosen, the marks are
// put back, and only then are identify and the views brought up to date.
void RDM_FixtureTemplateModel::onModifyParametersReceived(int row, DetectedFixturesData rdmParaObj,
                                                          bool isNeedRecheckRow)
{
    row = reportedRow(row, rdmParaObj, isNeedRecheckRow);
    if (row < 0)
        return;
    // The view model's copy of a row never holds the user's tick nor the Select rules:
    // a row reported again (read again, a fixture joining or leaving it) keeps both, so
    // the tick, the count and the Configure button go on agreeing.
    DetectedFixturesData &r = m_rows[row];
    // Compared now because r refers to the stored row and holds the new names after the assignment
    // below. The same goes for the tick, the enable flag and the selected cells.
    const bool sameKind = r.manufacturerText() == rdmParaObj.manufacturerText()
                          && r.modelText() == rdmParaObj.modelText();
    const quint8 tick = r.selectValue;
    const quint8 enable = r.enableButton;
    // Nor does it hold the user's cell selection, which goes on (and so does the
    // identify it switched on): the cells keep their selection marks.
    QList<int> selectedCells;
    for (int c = 0; c < kColumnCount; ++c)
        if (const CellFlags *f = cellFlags(row, c); f && f->selected())
            selectedCells.append(c);
    // A full copy, needed after the replacement to tell whether the row held the same fixture
    // before and which fixtures joined or left. The old values are also taken before it, since
    // getCurrentValue reads the stored row.
    const DetectedFixturesData before = r;
    const QVariantList valuesBefore = currentValues(row);
    r = rdmParaObj;
    // The view model sends its own copy of the record again when fixtures join or leave
    // the row, or when one of several is read again: a copy from when the row was
    // listed, older than what the fixture reported since. Only a new record of the
    // fixture (its one-fixture row read again) or of another fixture replaces the row's
    // values, and what of them the fixture reported.
    Reported &reported = m_reported[row];
    // The fixture is identified by its UID and sub-device together, as sub-devices of one fixture
    // share the UID.
    const bool sameFixture = reported.record.devUID.value == r.parameters.devUID.value
                             && reported.record.subDevice == r.parameters.subDevice;
    // Going from quantity 1 to 1 with the same members means a fresh record, which is taken. Going
    // from 2 to 1 when the other fixture leaves, or from 1 to 2 when one joins, does not count, so
    // the values last reported by the same first fixture are kept.
    const bool readAgain = before.quantity.value == 1 && r.quantity.value == 1
                           && before.subDeviceMap == r.subDeviceMap;
    if (sameFixture && !readAgain)
        r.parameters = reported.record;
    else
        reported = Reported::of(r.parameters);
    // The read marks must belong to the values chosen above; otherwise a value could be shown as
    // not read although the fixture reported it, or the reverse.
    m_readStates[row] = reported.read;
    r.selectValue = tick;
    r.enableButton = enable;
    // Each cell is set both ways, since the new record may carry marks of its own. The flags are
    // written directly: setData would send identify again to all fixtures of the row.
    for (int c = 0; c < kColumnCount; ++c)
        if (CellFlags *f = cellFlags(row, c)) {
            f->setSelected(selectedCells.contains(c));
            f->setModified(false);
        }
    if (!selectedCells.isEmpty())
        followIdentify(row, before);
    // Sent without a comparison, and for that reason the loop below leaves the label out, so that
    // it is not announced twice.
    emit valueModified(QStringLiteral("Fixture Label"));
    // The window reads again each value that is not what it was.
    const QVariantList valuesAfter = currentValues(row);
    // currentValues builds its list in the order of names(), so entry i of the names, the old
    // values and the new values is the same parameter.
    const QStringList names = TemplateValueTable::names();
    for (int i = 0; i < names.size(); ++i)
        if (valuesAfter.at(i) != valuesBefore.at(i) && names.at(i) != QLatin1String("Fixture Label"))
            emit valueModified(names.at(i));
    // The enable flag is not among the roles because it was kept; if it has to change,
    // refreshActiveSelection announces it.
    for (int c = 0; c < kColumnCount; ++c)
        emit dataChanged(index(row, c), index(row, c), {FixtureDataRole, SelectionRole, ModifiedRole});
    // A row that now names another manufacturer or model may no longer match the
    // checked rows.
    if (!sameKind)
        refreshActiveSelection();
}

// Tells whether a row other than `except` with at least one selected cell contains the fixture,
// and so wants it to stay lit.
bool RDM_FixtureTemplateModel::heldBySelectedRow(qint64 uid, int subDevice, int except) const
{
    for (int row = 0; row < m_rows.size(); ++row) {
        if (row == except || !m_rows[row].subDeviceMap.value(uid).contains(subDevice))
            continue;
        for (int c = 0; c < kColumnCount; ++c)
            if (const CellFlags *f = cellFlags(row, c); f && f->selected())
                return true;
    }
    return false;
}

void RDM_FixtureTemplateModel::followIdentify(int row, const DetectedFixturesData &before)
{
    // The row's selection lights the fixtures it holds now: one that joined is switched
    // on, one that left is switched off unless it went to another selected row.
    const DetectedFixturesData &now = m_rows[row];
    // The link of a fixture that joined is looked up in the new record and that of one that left
    // in the old record, because the new one no longer lists it.
    const auto linkOf = [](const DetectedFixturesData &r, qint64 uid, int sub) {
        return Fixture_ConnectionType(r.connectionTypeMap.value(uid).value(sub, 0));
    };
    // With A in the row before and A and B now, only B is switched on; A is already lit and gets
    // no second command.
    for (auto it = now.subDeviceMap.cbegin(); it != now.subDeviceMap.cend(); ++it)
        for (int sub : it.value())
            if (!before.subDeviceMap.value(it.key()).contains(sub))
                sendIdentifyCommand(it.key(), true, linkOf(now, it.key(), sub), ushort(sub));
    for (auto it = before.subDeviceMap.cbegin(); it != before.subDeviceMap.cend(); ++it)
        for (int sub : it.value())
            if (!now.subDeviceMap.value(it.key()).contains(sub) && !heldBySelectedRow(it.key(), sub, row))
                sendIdentifyCommand(it.key(), false, linkOf(before, it.key(), sub), ushort(sub));
}

// Takes a row out of the table. The user's marks are undone while the row still exists, because
// setData and valueChanged need its fixtures and its number.
void RDM_FixtureTemplateModel::onExistingFixtureDisconnected(int row, DetectedFixturesData rdmParaObj,
                                                             bool isNeedRecheckRow)
{
    row = reportedRow(row, rdmParaObj, isNeedRecheckRow);
    if (row < 0)
        return;
    // Deselecting through setData, not on the flags, is what sends identify off to the row's
    // fixtures.
    for (int c = 0; c < kColumnCount; ++c)
        setData(index(row, c), false, SelectionRole);
    // Has to happen before valueChanged, which passes a tick or untick on to the rows in this
    // list; otherwise the untick of the departing row would spread to them. The list also holds
    // row numbers, which shift when the row is removed.
    m_selectedColumn = -1;
    m_selectedColumnRowsPair.clear();
    setData(index(row, 0), false, FixtureDataRole);
    valueChanged(row, 0, false);
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.removeAt(row);
    m_readStates.removeAt(row);
    m_reported.removeAt(row);
    endRemoveRows();
    // The departed row may have been the ticked one that set the rule for the others, so the
    // enable flags are worked out afresh.
    refreshActiveSelection();
}

void RDM_FixtureTemplateModel::onRemoveAllFixture()
{
    // With no rows the removal below would announce the range 0 to -1, which is not a valid one.
    if (m_rows.isEmpty())
        return;
    // Identify goes off and the rows are unchecked before the rows go.
    for (int row = 0; row < m_rows.size(); ++row) {
        for (int c = 0; c < kColumnCount; ++c)
            setData(index(row, c), false, SelectionRole);
        setData(index(row, 0), false, FixtureDataRole);
        valueChanged(row, 0, false);
    }
    // All rows go in one announced step, after the loop, so the row numbers used in the loop stay
    // valid throughout.
    beginRemoveRows(QModelIndex(), 0, int(m_rows.size()) - 1);
    m_rows.clear();
    m_readStates.clear();
    m_reported.clear();
    m_selectedColumnRowsPair.clear();
    endRemoveRows();
}

void RDM_FixtureTemplateModel::onModifiedParametersReceived(ModifiedFixture modifiedFixture)
{
    // Template values: only rows standing for one fixture follow change records; the
    // view model replaces rows of several fixtures whole. A member's footprint follows
    // its mode in any row: auto increment sizes the address blocks by it.
    for (auto key = modifiedFixture.modifiedParameters.cbegin(); key != modifiedFixture.modifiedParameters.cend();
         ++key) {
        // Changes come grouped by sub-device, and each group is offered to all rows. A row can use
        // it in up to two ways: for the footprint of a member, and then either for the values kept
        // aside or for the values shown.
        for (int row = 0; row < m_rows.size(); ++row) {
            DetectedFixturesData &r = m_rows[row];
            if (r.subDeviceMap.value(modifiedFixture.devUID).contains(key.key())) {
                // The member's mode read as the row's record reads it: a record that
                // names the mode alone takes the footprint the model lists for it.
                const quint16 before = r.footprintOf(modifiedFixture.devUID, key.key());
                // The changes are tried on a copy, so the values the row shows stay untouched. The
                // copy starts with the member's present footprint: if it was 16 and the changes
                // lead to 24, then 24 is stored; if none of them touches it, it stays 16 and
                // nothing is written.
                RDM_ConfigParameters member = r.parameters;
                member.personality.value.footprint = before;
                for (const SetRDMParameter &change : key.value())
                    TemplateValueTable::apply(member, change);
                if (member.personality.value.footprint != before)
                    r.footprintMap[modifiedFixture.devUID][key.key()] = member.personality.value.footprint;
            }
            if (r.quantity.value != 1) {
                // A row of several fixtures shows none of their values; what its first
                // fixture reports is kept for when the others have left.
                Reported &first = m_reported[row];
                // apply changes the kept record and returns the name of the value, which then
                // marks that value as read. No signal is sent, since nothing visible in the table
                // has changed.
                if (first.record.devUID.value == modifiedFixture.devUID && first.record.subDevice == key.key())
                    for (const SetRDMParameter &change : key.value())
                        first.read.take(change, TemplateValueTable::apply(first.record, change));
                continue;
            }
            // Without members, cbegin() would be the end iterator and reading its key below would
            // be undefined.
            if (r.subDeviceMap.isEmpty()) {
                LOG_ERROR("Something went wrong. Fixture not available");
                continue;
            }
            const auto first = r.subDeviceMap.cbegin();
            // An empty list of sub-devices has no first() to compare with.
            if (first.value().isEmpty()) {
                LOG_ERROR("Something went wrong. Sub-Dev of fixture not available ");
                continue;
            }
            // The row's one fixture must match in both UID and sub-device; a change for another
            // sub-device of the same UID does not belong to this row.
            if (first.key() != modifiedFixture.devUID || first.value().first() != key.key())
                continue;
            for (const SetRDMParameter &change : key.value()) {
                const QString name = TemplateValueTable::apply(r.parameters, change);
                // The value is the fixture's now, also where its read brought none.
                m_readStates[row].take(change, name);
                // An empty name means the change matched no value the table knows, so there is
                // nothing for the window to read again.
                if (!name.isEmpty())
                    emit valueModified(name);
            }
            // Keeps the reported record equal to what is shown. When a second fixture joins later,
            // onModifyParametersReceived restores the values from here and not from the older copy
            // it is sent.
            m_reported[row] = {r.parameters, m_readStates[row]};
        }
    }
}

// ---- checking ----------------------------------------------------------------------

bool RDM_FixtureTemplateModel::sameModel(int a, int b) const
{
    // Both rows must exist; neither is checked here. The displayed texts are compared, the same
    // ones setTemplatesActiveFor uses.
    return m_rows[a].manufacturerText() == m_rows[b].manufacturerText()
           && m_rows[a].modelText() == m_rows[b].modelText();
}

void RDM_FixtureTemplateModel::refreshActiveSelection()
{
    // The first ticked row speaks for all ticked ones, because the rules let only rows of one
    // manufacturer and model be ticked together. With none ticked each row may be; the test for
    // that comes first below, so sameModel is not called with -1.
    const int first = getSelectedRow();
    if (first < 0)
        LOG_INFO(" Nothing selected. ", m_rows.size());
    for (int row = 0; row < m_rows.size(); ++row)
        setData(index(row, 0), first < 0 || sameModel(row, first), EnableButtonRole);
}

void RDM_FixtureTemplateModel::setTemplatesActiveFor(int row)
{
    // A template is offered for the checked fixtures when its file names their
    // manufacturer and model exactly ("Spot" does not offer the templates of "Spot 2").
    if (inRange(row))
        m_templateList.setActiveFor(m_rows[row].manufacturerText(), m_rows[row].modelText());
    else
        m_templateList.setActiveFor(QString(), QString());
    emit getActiveTemplatesListChanged();
}

void RDM_FixtureTemplateModel::valueChanged(int row, int column, const QVariant &variantData)
{
    // Template values: the label column.
    if (inRange(row) && column == 4) {
        editLabel(variantData);
        return;
    }
    if (!inRange(row) || column != 0)
        return;
    // From here on the click is a change of tick. The template selection is dropped first, then
    // the row's own state is stored, because the count tested below must already include it.
    const bool value = variantData.toBool();
    deselectAllTemplate();
    setData(index(row, 0), true, EnableButtonRole);
    setData(index(row, 0), value, FixtureDataRole);
    if (fixture_selectionCount() > 0) {
        // When a box is ticked, another model gets disabled and a row of the same model is
        // remembered for its names. With rows Spot, Wash, Spot of one manufacturer and row 0
        // ticked, the flags become on, off, on and `remembered` is 2, which names the same model
        // as row 0.
        int remembered = -1;
        for (int k = 0; k < m_rows.size(); ++k) {
            if (value) {
                const bool same = sameModel(k, row);
                setData(index(k, 0), same, EnableButtonRole);
                if (same)
                    remembered = k;
            } else {
                setData(index(k, 0), true, EnableButtonRole);
            }
        }
        setTemplatesActiveFor(remembered);
    } else {
        // With nothing ticked there is no model to match, so each box is free again and no fixture
        // model is given to the template list.
        for (int k = 0; k < m_rows.size(); ++k)
            setData(index(k, 0), true, EnableButtonRole);
        setTemplatesActiveFor(-1);
    }
    // Toggling one box of a multi-row cell selection toggles the others that may take it.
    for (int h : std::as_const(m_selectedColumnRowsPair))
        if (h != row && inRange(h) && m_rows[h].enableButton)
            setData(index(h, 0), value, FixtureDataRole);
    // Sent once, after the ticks have spread. The spreading uses setData and not this function, so
    // it neither recurses nor runs the rules again, and rows the rules have just disabled are
    // skipped.
    emit fixture_selectionCountChanged();
}

// Writes the ticks directly and not through valueChanged, so the rules do not run once per row and
// the count change is announced once, when the table is already consistent.
void RDM_FixtureTemplateModel::uncheckAllFixtures()
{
    deselectAllTemplate();
    for (int row = 0; row < m_rows.size(); ++row) {
        setData(index(row, 0), false, FixtureDataRole);
        setData(index(row, 0), true, EnableButtonRole);
    }
    emit fixture_selectionCountChanged();
    setTemplatesActiveFor(-1);
}

void RDM_FixtureTemplateModel::deselectAllTemplate()
{
    m_templateList.deselectAll();
    emit selectionChanged();
    emit getSelectedTemplateChanged();
}

// ---- cell selection ----------------------------------------------------------------

void RDM_FixtureTemplateModel::clickedOnCell(const QModelIndexList &selectedIndexes)
{
    // In this non-const function the lambda returns writable flags, which lets the shared rule
    // work on the cells of this table without knowing its record type.
    const auto flags = [this](int row, int column) { return cellFlags(row, column); };
    // The row list handed over here is the one valueChanged and editLabel go through when they act
    // on several rows at once.
    CellSelectionRule::applyToFlags(selectedIndexes, {this, m_proxy, kColumnCount, SelectionRole, flags},
                                    m_inClickedOnCell, m_selectedColumn, m_selectedColumnRowsPair);
}

// ---- fixture snapshot --------------------------------------------------------------

void RDM_FixtureTemplateModel::storeFixtureUID()
{
    // Each operation starts afresh: fixtures of an earlier operation are not its own.
    m_storedFixtures.clear();
    // UIDs and sub-devices are stored, not row numbers, because rows can go and come back in
    // another place while the operation runs. A fixture found in two ticked rows is stored once.
    for (const DetectedFixturesData &r : std::as_const(m_rows)) {
        if (!r.selectValue)
            continue;
        for (auto it = r.subDeviceMap.cbegin(); it != r.subDeviceMap.cend(); ++it)
            for (int sub : it.value())
                if (!m_storedFixtures[it.key()].contains(sub))
                    m_storedFixtures[it.key()].append(sub);
    }
}

// After this, a fixture that is detected again no longer comes back ticked.
void RDM_FixtureTemplateModel::clearFixtureUID()
{
    m_storedFixtures.clear();
}

// Gives the fixtures of the last storeFixtureUID, not those ticked now, and looks up link, names
// and self tests in the rows as they are at the time of the call.
QList<ApplyFixture> RDM_FixtureTemplateModel::getSelectedFixtures(const QString &modelName) const
{
    Q_UNUSED(modelName);
    QList<ApplyFixture> out;
    for (auto it = m_storedFixtures.cbegin(); it != m_storedFixtures.cend(); ++it) {
        for (int sub : it.value()) {
            ApplyFixture f;
            f.uid = it.key();
            f.subDevice = sub;
            // A fixture that left since it was checked has no row: no link is guessed for it.
            const auto holder = std::find_if(m_rows.cbegin(), m_rows.cend(), [&f](const DetectedFixturesData &r) {
                return r.subDeviceMap.value(f.uid).contains(f.subDevice);
            });
            // The fixture still goes into the result, marked as not connected, so the caller can
            // tell that it is gone instead of finding one fewer.
            if (holder == m_rows.cend()) {
                f.connected = false;
            } else {
                f.connectionType = Fixture_ConnectionType(holder->connectionTypeMap.value(f.uid).value(sub, 0));
                f.manufacturer = holder->manufacturerText();
                f.model = holder->modelText();
                // A fixture whose row lists no self tests for this sub-device keeps the default of
                // its entry.
                const QMap<int, SelfTestInfo> tests = holder->selfTestMap.value(f.uid);
                if (tests.contains(sub))
                    f.selfTests = tests.value(sub);
            }
            if (!out.contains(f))
                out.append(f);
        }
    }
    return out;
}

void RDM_FixtureTemplateModel::updateTable()
{
    // In an empty table the last index would lie in row -1, so nothing is announced.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 4), index(int(m_rows.size()) - 1, 4), {EnableButtonRole});
}

// Changes no data; it only makes the views ask again for this cell and for the quantity cell of
// the same row.
void RDM_FixtureTemplateModel::updateTableEditCell(int row, int column)
{
    if (!inRange(row) || column < 0 || column >= kColumnCount)
        return;
    emit dataChanged(index(row, column), index(row, column), {EnableButtonRole});
    emit dataChanged(index(row, 5), index(row, 5), {EnableButtonRole});
}

// ---- row accessors -----------------------------------------------------------------

int RDM_FixtureTemplateModel::fixture_selectionCount() const
{
    // Counts rows, not fixtures: one ticked row with a quantity of 4 counts as 1.
    return int(std::count_if(m_rows.cbegin(), m_rows.cend(),
                             [](const DetectedFixturesData &r) { return r.selectValue != 0; }));
}

int RDM_FixtureTemplateModel::getSelectedRow() const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].selectValue)
            return i;
    return -1;
}

int RDM_FixtureTemplateModel::getDeductedQty(int row) const
{
    // The -1 for a missing row cannot be mistaken for a quantity, not even for 0.
    return inRange(row) ? m_rows[row].quantity.value : -1;
}

QString RDM_FixtureTemplateModel::getFixtureManufacturerName(int row) const
{
    return inRange(row) ? m_rows[row].manufacturerText() : QString();
}

QString RDM_FixtureTemplateModel::getFixtureModelName(int row) const
{
    return inRange(row) ? m_rows[row].modelText() : QString();
}

QString RDM_FixtureTemplateModel::getFixtureLabelName(int row) const
{
    return inRange(row) ? m_rows[row].label.value : QString();
}

// For a row of several fixtures this is the link of the lowest UID and, within it, of the lowest
// sub-device, since the maps are sorted by key. The other members may have another link; the
// overload below asks for one particular fixture.
int RDM_FixtureTemplateModel::getConnectionType(int row) const
{
    if (!inRange(row) || m_rows[row].connectionTypeMap.isEmpty())
        return 0;
    const QMap<int, quint32> &subs = m_rows[row].connectionTypeMap.first();
    return subs.isEmpty() ? 0 : int(subs.first());
}

// Searches the rows for the fixture itself. The result is 0 also when no row holds it, so a caller
// who must tell the two apart has to check that first, as getSelectedFixtures does with its own
// search.
int RDM_FixtureTemplateModel::getConnectionType(qlonglong key, int sub_key) const
{
    for (const DetectedFixturesData &r : m_rows)
        if (r.subDeviceMap.value(key).contains(sub_key))
            return int(r.connectionTypeMap.value(key).value(sub_key, 0));
    return 0;
}

bool RDM_FixtureTemplateModel::getFactoryDefaultSupportSts(int row) const
{
    return inRange(row) && m_rows[row].factoryDefaultSupport != 0;
}

QStringList RDM_FixtureTemplateModel::getAvaialbeDMXModesList(int row) const
{
    return inRange(row) ? m_rows[row].dmxModeList : QStringList();
}

QStringList RDM_FixtureTemplateModel::getAvaialbeDMXMaxList(int row) const
{
    return inRange(row) ? m_rows[row].dmxFootprintList : QStringList();
}

QStringList RDM_FixtureTemplateModel::getAvaialbeDimmerList(int row) const
{
    if (!inRange(row))
        return {};
    return TemplateValueTable::curveNames(m_rows[row].parameters.dimmerCurve.value);
}

QStringList RDM_FixtureTemplateModel::getSelfTestList(int row) const
{
    return inRange(row) ? m_rows[row].parameters.selfTest.value.descriptions : QStringList();
}

// ---- factory-default template ------------------------------------------------------

void RDM_FixtureTemplateModel::createFactoryDefaultTemplate(const QString &manufacturer, const QString &model,
                                                            Fixture_ConnectionType connectionType)
{
    // Names a fixture reports become file names: refused when unsafe.
    const QString name = SettingsTemplateFile::storedFileName(manufacturer, model, RDM_FixtureTemplateModelDetail::kFactoryDefault);
    // An empty file name is the sign of refusal. A fixture that reports no manufacturer or model
    // gets no template either, since the file could not be matched to it.
    if (name.isEmpty() || manufacturer.isEmpty() || model.isEmpty())
        return;
    const QString folder = DocumentsFolder::path();
    // An existing file is left as it is, so this can be called for each new row and writes once
    // per model.
    if (folder.isEmpty() || QFile::exists(folder + QLatin1Char('/') + name))
        return;
    RDM_TemplateCreateEdit editor;
    // The names have to be set before the editor writes, first the working copy and then the
    // settings template made from it.
    editor.setFixtureTemplateName(RDM_FixtureTemplateModelDetail::kFactoryDefault + QStringLiteral(".json"));
    editor.setFixtureManufacturerName(manufacturer);
    editor.setFixtureModelName(model);
    editor.setUserTemplateFileName(RDM_FixtureTemplateModelDetail::kFactoryDefault);
    // A failed write may leave an earlier working copy of that name: it is never saved
    // as this model's factory default.
    if (!editor.createLocalDefaultTemplateFileWithSupportedParameters(m_hub, connectionType)) {
        LOG_WARN("Factory default template not written: ", name);
        emit factoryDefaultNotSaved(name);
        return;
    }
    // Any result other than Saved counts as a failure. Nothing is retried here; the next new row
    // of this model tries again if the file is still missing.
    if (editor.createSettingsTemplate(true) != RDM_TemplateCreateEdit::Saved) {
        LOG_WARN("Factory default template not saved: ", name);
        emit factoryDefaultNotSaved(name);
    }
}

// ---- Template list -----------------------------------------------------------------

bool RDM_FixtureTemplateModel::templateTimerActive() const
{
    // The timer does not exist until the first restart, hence the null test.
    return m_templateTimer && m_templateTimer->isActive();
}

// Creates the timer on first use. A timer already running is left alone, so frequent calls cannot
// keep pushing the next check back.
void RDM_FixtureTemplateModel::onRestartTemplateTimer()
{
    if (!m_templateTimer) {
        m_templateTimer = new QTimer(this);
        m_templateTimer->setSingleShot(true);
        connect(m_templateTimer, &QTimer::timeout, this, &RDM_FixtureTemplateModel::checkForTemplatesListAndUpdate);
    }
    if (!m_templateTimer->isActive())
        m_templateTimer->start(m_templateTimings.checkIntervalMs);
}

void RDM_FixtureTemplateModel::checkForTemplatesListAndUpdate()
{
    // This function can also run without the timer having fired; stopping a pending shot keeps a
    // second check from following too soon.
    if (m_templateTimer)
        m_templateTimer->stop();
    const QString folder = DocumentsFolder::path();
    // Noted before relist, which can drop a selected template whose file has gone; both are
    // compared afterwards to decide on the signal.
    const QString selectedBefore = m_templateList.selectedName();
    const int countBefore = m_templateList.selectionCount();
    // The table's models tell where a manufacturer or model holding "_" ends.
    QList<TemplateFileList::Model> knownModels;
    for (const auto &row : std::as_const(m_rows))
        knownModels.append({row.manufacturerText(), row.modelText()});
    if (m_templateList.relist(folder, knownModels)) {
        // New templates follow the checked fixtures' model like the others.
        setTemplatesActiveFor(getSelectedRow());
        emit getListsChanged();
        emit getActiveTemplatesListChanged();
    }
    if (selectedBefore != m_templateList.selectedName() || countBefore != m_templateList.selectionCount())
        emit getSelectedTemplateChanged();
    emit selectionChanged();
    // The show list's rescan restarts the timer; without it the table does.
    emit checkShowList();
    // The timer fires once per start, so the checks would end for good if neither a receiver of
    // checkShowList nor this line started it again.
    if (!isSignalConnected(QMetaMethod::fromSignal(&RDM_FixtureTemplateModel::checkShowList)))
        onRestartTemplateTimer();
}

// `row` counts in the template list, not in the fixture table. Signals follow only for a row that
// exists, after the selection has changed.
bool RDM_FixtureTemplateModel::selectTemplate(bool isCntl, bool isShift, int row)
{
    if (row < 0 || row >= m_templateList.size())
        return false;
    const bool selected = m_templateList.select(isCntl, isShift, row);
    emit getSelectedTemplateChanged();
    emit selectionChanged();
    return selected;
}

void RDM_FixtureTemplateModel::setSelectedTemplate(int row)
{
    // The name follows the selected flags; the view is only told to read it again.
    Q_UNUSED(row)
    emit getSelectedTemplateChanged();
}

int RDM_FixtureTemplateModel::deleteSelectedTemplate(int row)
{
    const int result = m_templateList.remove(DocumentsFolder::path(), row);
    // Only a result of 1 changes the lists; any other is passed to the caller without a signal.
    if (result == 1) {
        emit getListsChanged();
        emit getActiveTemplatesListChanged();
        emit selectionChanged();
        emit getSelectedTemplateChanged();
    }
    return result;
}

QStringList RDM_FixtureTemplateModel::deleteSelectedTemplates()
{
    // The size tells whether something was removed, even when part of the selection stayed. With
    // five templates, three selected and one that cannot go, the size drops from 5 to 3: the views
    // are updated and the caller still gets the one left.
    const int before = m_templateList.size();
    const QStringList stayed = m_templateList.removeSelected(DocumentsFolder::path());
    if (m_templateList.size() != before) {
        emit getListsChanged();
        emit getActiveTemplatesListChanged();
        emit selectionChanged();
        emit getSelectedTemplateChanged();
    }
    return stayed;
}

int RDM_FixtureTemplateModel::exportSelectedTemplate(const QString &exportFilePath, bool overwrite)
{
    return m_templateList.exportSelected(DocumentsFolder::path(), FileUrl::toLocalPath(exportFilePath), overwrite);
}

int RDM_FixtureTemplateModel::importSelectedTemplate(const QVariant &importFilePath, bool overwrite)
{
    QStringList paths;
    // A single string or URL is treated as a list of one. Anything else goes through toList(),
    // which gives nothing for a value that is no list, so the import then gets no paths. Empty
    // entries are dropped in both cases.
    if (importFilePath.typeId() == QMetaType::QString || importFilePath.typeId() == QMetaType::QUrl) {
        const QString one = importFilePath.typeId() == QMetaType::QUrl ? importFilePath.toUrl().toString()
                                                                         : importFilePath.toString();
        if (!one.isEmpty())
            paths.append(one);
    } else {
        for (const QVariant &item : importFilePath.toList()) {
            const QString one = item.typeId() == QMetaType::QUrl ? item.toUrl().toString() : item.toString();
            if (!one.isEmpty())
                paths.append(one);
        }
    }
    // A relative path is refused by the import, never resolved against the working folder.
    for (QString &path : paths)
        path = FileUrl::toLocalPath(path);
    return m_templateList.importFiles(DocumentsFolder::path(), paths, overwrite);
}

// Manufacturer and model are both taken from the row; the model name passed in plays no part in
// the match.
QStringList RDM_FixtureTemplateModel::getAvailableTemplatesNameListOfFixtureModel(const QString &modelName,
                                                                                 bool isEditMode, int row) const
{
    // The row names the manufacturer; without one only the model is known and
    // nothing can be matched exactly.
    if (!inRange(row))
        return {};
    Q_UNUSED(modelName)
    return TemplateFileList::namesOfModel(DocumentsFolder::path(), m_rows[row].manufacturerText(),
                                          m_rows[row].modelText(), isEditMode, getFactoryDefaultSupportSts(row));
}

// ---- Template values ---------------------------------------------------------------

QVariant RDM_FixtureTemplateModel::getCurrentValue(int index, const QString &parameterName) const
{
    if (!inRange(index)) {
        LOG_INFO(" index not in range ", m_rows.size(), index);
        return {};
    }
    // A parameter that has a value to show but was not reported by the fixture gives the "not
    // read" marker. Otherwise the default in the record, such as 0, would look like the fixture's
    // real setting. A name the table does not know has no row here and goes straight to
    // currentValue.
    const TemplateParameterTable::Row *row = TemplateParameterTable::row(parameterName);
    if (row && row->shown != TemplateParameterTable::Value::None && !m_readStates[index].isRead(parameterName))
        return RDM_ShownValue::notRead();
    return TemplateValueTable::currentValue(m_rows[index].parameters, m_rows[index].label.value, parameterName);
}

// The order is that of TemplateValueTable::names(), and onModifyParametersReceived compares two
// such lists entry by entry.
QVariantList RDM_FixtureTemplateModel::currentValues(int row) const
{
    QVariantList out;
    for (const QString &name : TemplateValueTable::names())
        out.append(getCurrentValue(row, name));
    return out;
}

// Sends one label to the fixtures of all rows in the cell selection; ticks do not matter here.
void RDM_FixtureTemplateModel::editLabel(const QVariant &value)
{
    SetRDMParameter record;
    record.pid = RDM_Pid::held(RDM_Pid::DEVICE_LABEL);
    // The length is fixed and does not follow the text: "AB" goes out as two characters and 30
    // zero bytes, so no rest of a longer old label remains.
    record.length = RDM_ParameterEditRules::kLabelBytes;
    // Punctuation removed, cut to 32 bytes on a character boundary, zero-filled.
    const QByteArray bytes = RDM_ParameterEditRules::labelBytes(value.toString());
    std::copy(bytes.cbegin(), bytes.cend(), record.data.begin());
    for (int h : std::as_const(m_selectedColumnRowsPair)) {
        if (!inRange(h))
            continue;
        const DetectedFixturesData &r = m_rows[h];
        for (auto uid = r.subDeviceMap.cbegin(); uid != r.subDeviceMap.cend(); ++uid) {
            for (int sub : uid.value()) {
                const Fixture_ConnectionType type =
                    Fixture_ConnectionType(r.connectionTypeMap.value(uid.key()).value(sub, 0));
                // A fixture that appears in more than one selected row is addressed once.
                if (!record.deviceList.value(uid.key()).contains(sub))
                    record.addTarget(uid.key(), sub, type);
            }
        }
        // Only the mark is set. The label shown stays the old one until the row is reported again,
        // and onModifyParametersReceived then clears the mark.
        setData(index(h, 4), true, ModifiedRole);
    }
    // Sent after the loop, so a single record carries all targets.
    emit setRDMParameter(record);
}
