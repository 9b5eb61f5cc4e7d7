/*
 * Holds the fixture records as table rows and turns their cells into display text, editor lists
 * and a CSV file. A cell is read by pairing a row's record with its column's catalog entry and
 * passing both to shownValue, which serves the view and the export alike. New records are appended
 * as rows, and their mode text also feeds a lookup kept by UID and sub-device. Column widths live
 * in a per-user settings store, and the IP and subnet texts are kept by UID, apart from the
 * records. The private helpers expect a row their callers have already checked.
 */
#include "RDM_ParameterTableModel.h"

#include <QSaveFile>
#include <QSettings>

#include "LogMacros.h"
#include "RDM_Table_Parameters.h"
#include "utility/FileUrl.h"

namespace {
using Catalog = RDM_ParameterCatalog;
using Shown = RDM_ParameterCatalog::Shown;
using ShownType = RDM_ParameterCatalog::ShownType;

const QString kNotAvailable = QStringLiteral("N/A");
const QString kFirmwareError = QStringLiteral(" Firmware \n Error ");
constexpr int kAddressesPerUniverse = 512;
constexpr int kMinStoredWidth = 50;

QString widthKey(int column)
{
    return QStringLiteral("RDM_Width-") + QString::number(column);
}

// The per-user store of the widths (not the application's own settings store).
QSettings widthStore()
{
    // QSettings cannot be copied; returning it by value works because the object is built directly
    // in the caller's variable.
    return QSettings(QStringLiteral("pellam"), QStringLiteral("orbanis"));
}

// Pads with zeros up to the given number of digits and uses lower-case letters: 31 with 4 digits
// gives "0x001f". A longer value is not cut.
QString hexWithPrefix(qint64 value, int digits)
{
    return QStringLiteral("0x") + QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0'));
}

QString dotted(const std::array<quint8, 4> &bytes)
{
    return QStringLiteral("%1.%2.%3.%4").arg(bytes[0]).arg(bytes[1]).arg(bytes[2]).arg(bytes[3]);
}

// Texts a fixture or an Art-Net node supplies; a spreadsheet must not take them for a formula.
bool suppliedText(Shown shown)
{
    // A new kind whose text comes from a device has to be listed here, or the default lets it into
    // the CSV file without the formula guard.
    switch (shown) {
    case Shown::Text:
    case Shown::Connection:
    case Shown::Manufacturer:
    case Shown::Model:
    case Shown::ModeText:
    case Shown::DimmerCurve:
        return true;
    default:
        return false;
    }
}

// One CSV field: a supplied text that a spreadsheet would run as a formula gets a
// leading "'", and a field holding the separator, a quote or a line break is quoted
// with its quotes doubled.
QString csvField(QString text, bool supplied)
{
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    // The apostrophe goes in before the quoting below, so it ends up inside the quotes: the
    // supplied text =a;b becomes "'=a;b".
    if (supplied && !text.isEmpty() && formulaStarts.contains(text.front()))
        text.prepend(QLatin1Char('\''));
    if (text.contains(QLatin1Char(';')) || text.contains(QLatin1Char('"')) || text.contains(QLatin1Char('\n'))
        || text.contains(QLatin1Char('\r'))) {
        // Inner quotes are doubled before the outer pair is added; the other way round the outer
        // pair would be doubled too.
        text.replace(QLatin1String("\""), QLatin1String("\"\""));
        return QLatin1Char('"') + text + QLatin1Char('"');
    }
    return text;
}
} // namespace

const QString RDM_ParameterTableModel::ExportSucceeded = QStringLiteral("File Exported Succesfully");
const QString RDM_ParameterTableModel::ExportFailed = QStringLiteral("File Export Failed");
const QString RDM_ParameterTableModel::EmptyHead = QStringLiteral("\n\n\n Empty \n\n\n");

// Copies headers, starting widths and tab columns out of the catalog once. The export header has
// its line breaks turned into spaces, so "Power\nState" becomes "Power State" and the CSV heading
// stays on one line.
RDM_ParameterTableModel::RDM_ParameterTableModel(const QString &tabName, QObject *parent)
    : QAbstractTableModel(parent), m_tabName(tabName)
{
    for (int col = 0; col < kColumnCount; ++col) {
        const Entry *entry = Catalog::column(col);
        const QString header = QString::fromUtf8(entry->header);
        m_headers.append(header);
        m_exportHeaders.append(header.simplified());
        m_widths.insert(col, entry->width);
    }
    for (Catalog::Tab tab : Catalog::pageTabs())
        m_tabColumns.insert(int(tab), Catalog::tabColumns(tab));
}

// The model check turns away an index of a sort or filter proxy, whose row number could name a
// different record here.
bool RDM_ParameterTableModel::ownIndex(const QModelIndex &index) const
{
    return index.isValid() && index.model() == this && inRange(index.row()) && index.column() >= 0
           && index.column() < kColumnCount;
}

int RDM_ParameterTableModel::rowCount(const QModelIndex &parent) const
{
    // A cell has no children, so a valid parent gives 0; the model is a flat table, not a tree.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int RDM_ParameterTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QHash<int, QByteArray> RDM_ParameterTableModel::roleNames() const
{
    return {{ParameterValueRole, "parameterValue"}, {DimmerTypeListRole, "dimmerTypeList"},
            {DeviceModeTypeListRole, "deviceModeTypeList"}, {DeviceModeSlotRole, "deviceModeSlot"},
            {SelectionRole, "selection"}, {ModifiedRole, "modified"}};
}

QVariant RDM_ParameterTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    Q_UNUSED(role);
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount)
        return {};
    return m_headers.at(section);
}

QVariant RDM_ParameterTableModel::data(const QModelIndex &index, int role) const
{
    if (!ownIndex(index))
        return {};
    const RDM_ConfigParameters &record = m_rows.at(index.row());
    const int column = index.column();
    const Entry &entry = *Catalog::column(column);
    switch (role) {
    case ParameterValueRole:
        return shownValue(record, entry);
    case DimmerTypeListRole:
        if (entry.shown == Shown::DimmerCurve)
            return curveList(record);
        // Outside the dimmer curve column, role 2 is answered like role 3: the mode column gives
        // its mode list for both, the other columns give an empty value.
        [[fallthrough]];
    case DeviceModeTypeListRole:
        return entry.shown == Shown::ModeText ? modeList(record) : QVariant();
    case DeviceModeSlotRole:
        return entry.shown == Shown::ModeText ? QVariant(int(record.personality.value.footprint)) : QVariant();
    case SelectionRole:
    case ModifiedRole: {
        const CellFlags *flags = entry.flagsIn(record);
        // A column without flags answers a plain false, so both mark roles give a boolean for
        // every cell of this model.
        if (!flags)
            return false;
        return role == SelectionRole ? flags->selected() : flags->modified();
    }
    default:
        return {};
    }
}

bool RDM_ParameterTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // The selection mark (role 5) also identifies the fixture; it comes with the page's
    // cell selection. Here only the modified mark.
    if (!ownIndex(index) || role != ModifiedRole)
        return false;
    const Entry &entry = *Catalog::column(index.column());
    // Cells no edit reaches keep no marks.
    switch (index.column()) {
    case RDM_Table_Parameters::BEAM_SHAPER_ID:
    case RDM_Table_Parameters::DEVICE_HOURS_TOTAL_ID:
    case RDM_Table_Parameters::LAMP_HOURS_TOTAL_ID:
    case RDM_Table_Parameters::POWER_CYCLES_TOTAL_ID:
        return false;
    default:
        break;
    }
    // flagsIn hands out a const pointer, hence the cast. The record is reached with m_rows[...]
    // and not at(), because the non-const access first detaches the list from any copy that shares
    // its data; the write then changes this model only.
    CellFlags *flags = const_cast<CellFlags *>(entry.flagsIn(m_rows[index.row()]));
    if (!flags)
        return false;
    flags->setModified(value.toBool());
    emit dataChanged(index, index, {role});
    return true;
}

// Picks the variant's type as well as its value: number columns return int or uint, and the others
// go on to validText. A cell without flags or with an invalid mark gives "N/A" whatever its column
// type.
QVariant RDM_ParameterTableModel::shownValue(const RDM_ConfigParameters &record, const Entry &entry) const
{
    // The dimmer curve comes before the validity test, because it can have a text from the
    // fixture's own curve list even when its cell is not valid.
    if (entry.shown == Shown::DimmerCurve)
        return dimmerCurveText(record);
    const CellFlags *flags = entry.flagsIn(record);
    if (!flags || !flags->valid())
        return kNotAvailable;
    // The sub-device count is a plain field of the record, not a catalog cell, so it is read
    // directly.
    const qint64 number = entry.shown == Shown::SubDeviceCount ? record.subDeviceCount : entry.cell.numberIn(record);
    switch (entry.shownType) {
    case ShownType::Int:
        return int(number);
    case ShownType::UInt:
        return uint(number);
    case ShownType::Text:
        break;
    }
    return validText(record, entry);
}

QString RDM_ParameterTableModel::validText(const RDM_ConfigParameters &record, const Entry &entry) const
{
    const qint64 number = entry.cell.numberIn(record);
    bool found = false;
    // The switch has no default, so a compiler that warns about unhandled enumerators can point
    // out a new kind that lacks a case.
    switch (entry.shown) {
    case Shown::None:
        return kNotAvailable;
    case Shown::Text:
        // The catalog entry holds a pointer to a member, which is applied to this record to reach
        // its text cell.
        return (record.*entry.cell.text).value;
    case Shown::Number:
    case Shown::Decimal:
        return QString::number(number);
    case Shown::Labels:
        return entry.labels.textFor(number);
    case Shown::LabelsOrLast: {
        const QString text = entry.labels.textFor(number, &found);
        // A number without a label shows the last label, so that kind needs a non-empty label list
        // whose last entry suits the unknown values.
        return found ? text : QString::fromUtf8(entry.labels.texts.back());
    }
    case Shown::LabelsOrHex: {
        const QString text = entry.labels.textFor(number, &found);
        return found ? text : QStringLiteral("0x") + QString::number(number, 16);
    }
    case Shown::ZeroOrOther:
        // The label list needs at least two entries here: the first for zero, the second for every
        // other number.
        return QString::fromUtf8(entry.labels.texts[number == 0 ? 0 : 1]);
    case Shown::OffOn:
        return number == 0 ? QStringLiteral("Off") : QStringLiteral("On");
    case Shown::Kelvin:
        return number == 0 ? QStringLiteral("DMX Controlled") : QString::number(number) + QLatin1Char('K');
    case Shown::Hex4:
        return hexWithPrefix(number, 4);
    case Shown::ProductCategory: {
        const QString code = hexWithPrefix(number, 4);
        const QString name = entry.labels.textFor(number, &found);
        // A known category gives two lines, the name and then the code; an unknown one gives the
        // code alone. The export joins the two lines again.
        return found ? name + QLatin1Char('\n') + code : code;
    }
    case Shown::Connection:
        return record.connection.value;
    case Shown::Manufacturer:
        return record.manufacturerText();
    case Shown::Model:
        return record.modelText();
    case Shown::ModeText:
        return record.personality.value.modeText;
    case Shown::Universe:
        return QString::number(record.universe);
    case Shown::LastUsed:
        return lastUsedText(record);
    case Shown::IpAddress:
        return dotted(record.ipAddress.value);
    case Shown::SubnetMask:
        return dotted(record.subnetMask.value);
    case Shown::DimmerCurve:
        return dimmerCurveText(record);
    case Shown::Uid:
        // A UID has 48 bits. The mask drops the upper 16 bits of the 64-bit value, so the text has
        // exactly twelve digits after the prefix.
        return hexWithPrefix(record.devUID.value & 0xFFFFFFFFFFFFLL, 12);
    case Shown::Mac: {
        QStringList parts;
        for (quint8 b : record.macAddress.value)
            parts.append(QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper());
        return parts.join(QLatin1Char(':'));
    }
    case Shown::ProtocolVersion: {
        const auto &v = record.protocolVersion.value;
        // The middle element is a character code, not a number: 1, 46, 2 is shown as "1.2".
        return QString::number(v[0]) + QChar(v[1]) + QString::number(v[2]);
    }
    case Shown::LatestFirmware:
        return record.latestFirmware.version;
    case Shown::SubDeviceCount:
        return QString::number(record.subDeviceCount);
    case Shown::Status:
        return record.status.value.hasMessages == 0 ? QStringLiteral("OK") : QStringLiteral("NOK");
    }
    return {};
}

// The last channel the fixture occupies: start address plus footprint minus one,
// carried into the next universes as the page counts them (512 stays in its universe).
QString RDM_ParameterTableModel::lastUsedText(const RDM_ConfigParameters &record) const
{
    const int footprint = record.personality.value.footprint;
    if (footprint == 0)
        return QStringLiteral("0");
    const int last = int(record.dmxAddress.value) + footprint - 1;
    const int universe = record.universe;
    // One is taken off before dividing because addresses count from 1. Start 500 with footprint 24
    // ends at 523: 522 / 512 adds one universe and 522 % 512 + 1 gives channel 11, so from
    // universe 1 the text is "(2) 11".
    const int grown = universe + (last - 1) / kAddressesPerUniverse;
    const int shown = (last - 1) % kAddressesPerUniverse + 1;
    if (grown == universe)
        return QString::number(shown);
    return QStringLiteral("(%1) %2").arg(grown).arg(shown);
}

QString RDM_ParameterTableModel::dimmerCurveText(const RDM_ConfigParameters &record) const
{
    const DimmerCurveInfo &curve = record.dimmerCurve.value;
    // With a valid cell the curve number counts from 0 into the built-in names, and value() gives
    // an empty text for a number past their end.
    if (record.dimmerCurve.valid())
        return DimmerCurveInfo::builtInCurveNames().value(curve.current);
    if (curve.hasCurveList == 0)
        return kNotAvailable;
    if (curve.descriptions.isEmpty())
        return kFirmwareError;
    // The fixture's own curves count from 1, so curve 3 is entry 2. Zero is shown as the first
    // entry and a number past the end as the last: curve 9 of 4 gives entry 3. The list is known
    // to be non-empty at this point.
    const qsizetype at = qMin<qsizetype>(curve.current == 0 ? 0 : curve.current - 1, curve.descriptions.size() - 1);
    return curve.descriptions.at(at);
}

// The choices for the curve editor: the fixture's own list if it has one, else the built-in names
// for a valid cell, else an empty value.
QVariant RDM_ParameterTableModel::curveList(const RDM_ConfigParameters &record) const
{
    if (record.dimmerCurve.value.hasCurveList != 0)
        return record.dimmerCurve.value.descriptions;
    if (record.dimmerCurve.valid())
        return DimmerCurveInfo::builtInCurveNames();
    return {};
}

QVariant RDM_ParameterTableModel::modeList(const RDM_ConfigParameters &record) const
{
    const PersonalityInfo &modes = record.personality.value;
    // No list is offered until there is a description for each mode the fixture announces.
    if (modes.count != modes.descriptions.size())
        return {};
    QStringList out;
    // Works on a copy, so that each mode can be made current in turn and composed into its text
    // without touching the record. Modes count from 1, list entries from 0; a missing footprint
    // counts as 0.
    PersonalityInfo one = modes;
    for (int i = 0; i < modes.descriptions.size(); ++i) {
        one.current = quint8(i + 1);
        one.footprint = modes.footprints.value(i);
        out.append(one.composeModeText());
    }
    return out;
}

QString RDM_ParameterTableModel::cellText(int row, int column) const
{
    if (!inRange(row) || column < 0 || column >= kColumnCount)
        return {};
    return shownValue(m_rows.at(row), *Catalog::column(column)).toString();
}

QList<int> RDM_ParameterTableModel::tabColumns(const QString &tabName) const
{
    return m_tabColumns.value(int(Catalog::tabOfTitle(tabName)));
}

// Without a stored width the one in memory is returned. A stored 0 is replaced by that width and
// anything else below 50 is raised to 50; the corrected value is written back, so reading can
// change the store. A stored 30 comes back as 50, a stored 120 unchanged.
int RDM_ParameterTableModel::getColumnWidth(const QString &tabName, int column)
{
    if (column < 0 || column >= m_widths.size())
        return 0;
    // This column is fixed at width 1 in this tab. setColumnWidth ignores it there too, since the
    // one width kept per column would otherwise change in the other tabs as well.
    if (tabName == QLatin1String("Display") && m_headers.at(column) == QLatin1String("Power\nState"))
        return 1;
    QSettings store = widthStore();
    store.beginGroup(QStringLiteral("column_width"));
    const QString key = widthKey(column);
    if (!store.contains(key))
        return m_widths.value(column, 0);
    const int stored = store.value(key).toInt();
    if (stored == 0)
        store.setValue(key, m_widths.value(column, 0));
    else if (stored < kMinStoredWidth)
        store.setValue(key, kMinStoredWidth);
    return store.value(key).toInt();
}

void RDM_ParameterTableModel::setColumnWidth(const QString &tabName, int column, int width)
{
    if (column < 0 || column >= m_widths.size())
        return;
    if (tabName == QLatin1String("Display") && m_headers.at(column) == QLatin1String("Power\nState"))
        return;
    m_widths[column] = width;
    QSettings store = widthStore();
    store.beginGroup(QStringLiteral("column_width"));
    store.setValue(widthKey(column), width);
    // Writes the width to permanent storage now instead of at some later moment.
    store.sync();
}

// Returns a column number, not a width. In a tab with columns 3, 7 and 9, going forward from 7
// gives 9, and from 9 it stays at 9. A column that is not in the tab is found at -1, so either
// direction gives the tab's first column.
int RDM_ParameterTableModel::getCurrentPosWidth(const QString &tabName, int index, int is_increment) const
{
    Catalog::Tab tab = Catalog::tabOfTitle(tabName);
    // An unknown tab title steps through the Service columns.
    if (tab == Catalog::Tab::None)
        tab = Catalog::Tab::Service;
    const QList<int> set = m_tabColumns.value(int(tab));
    // The clamp below needs at least one column, or its upper bound would be -1.
    if (set.isEmpty())
        return 0;
    const qsizetype at = set.indexOf(index) + (is_increment != 0 ? 1 : -1);
    return set.at(qBound<qsizetype>(0, at, set.size() - 1));
}

int RDM_ParameterTableModel::getCurrentModeTypeIndex(int row) const
{
    if (!inRange(row))
        return -1;
    const PersonalityInfo &modes = m_rows.at(row).personality.value;
    // Modes count from 1 and the editor's list from 0: mode 3 is position 2. Mode 0, or one
    // without a description, has no position.
    return modes.current >= 1 && modes.current <= modes.descriptions.size() ? modes.current - 1 : -1;
}

int RDM_ParameterTableModel::getCurrentDimmerTypeIndex(int row) const
{
    if (!inRange(row))
        return -1;
    const RDM_Cell<DimmerCurveInfo> &curve = m_rows.at(row).dimmerCurve;
    // A built-in curve number is already a list position, whereas the fixture's own curves count
    // from 1: number 3 is position 3 here but position 2 below.
    if (curve.valid())
        return curve.value.current < DimmerCurveInfo::builtInCurveNames().size() ? curve.value.current : -1;
    if (curve.value.hasCurveList != 0 && curve.value.current >= 1
        && curve.value.current <= curve.value.descriptions.size())
        return curve.value.current - 1;
    return -1;
}

QString RDM_ParameterTableModel::statusTypeText(quint8 type) const
{
    bool found = false;
    const QString text = Catalog::statusTypeLabels().textFor(type, &found);
    return found ? text : QString::number(type);
}

QString RDM_ParameterTableModel::statusMessageText(quint16 messageId) const
{
    bool found = false;
    const QString text = Catalog::statusMessageLabels().textFor(messageId, &found);
    // A message without a label is shown by its number, here as four hex digits, while
    // statusTypeText uses decimal.
    return found ? text : hexWithPrefix(messageId, 4);
}

QString RDM_ParameterTableModel::outdoorActionText(quint8 action) const
{
    const Entry *entry = Catalog::forPid(RDM_Pid::OUTDOOR_ACTION);
    // The labels are those of the catalog entry for this parameter; without an entry the text is
    // empty.
    return entry ? entry->labels.textFor(action) : QString();
}

QString RDM_ParameterTableModel::getIP(int row) const
{
    // The text is kept by UID alone, so all rows of one fixture, sub-devices included, share it.
    // It is what setIP stored, not the address in the record, and is empty until then.
    return inRange(row) ? m_ipTexts.value(uidKey(m_rows.at(row).devUID.value)) : QString();
}

QString RDM_ParameterTableModel::getSUBnet(int row) const
{
    return inRange(row) ? m_subnetTexts.value(uidKey(m_rows.at(row).devUID.value)) : QString();
}

void RDM_ParameterTableModel::setIP(int row, const QString &ip)
{
    // A second text for the same UID replaces the first. The record and its shown cell stay as
    // they are.
    if (inRange(row))
        m_ipTexts.insert(uidKey(m_rows.at(row).devUID.value), ip);
}

void RDM_ParameterTableModel::setSUBnet(int row, const QString &ip)
{
    if (inRange(row))
        m_subnetTexts.insert(uidKey(m_rows.at(row).devUID.value), ip);
}

QString RDM_ParameterTableModel::subDeviceText(const QHash<QString, QMap<quint16, QString>> &map, int row) const
{
    // The row must be in range, as at() does not allow any other. Both lookups use value(), which
    // gives an empty text for an unknown UID or sub-device and adds nothing to the map.
    const RDM_ConfigParameters &record = m_rows.at(row);
    return map.value(uidKey(record.devUID.value)).value(record.subDevice);
}

QString RDM_ParameterTableModel::getHead(int row) const
{
    if (!inRange(row))
        return {};
    if (m_rows.at(row).personality.value.footprint == 0)
        return EmptyHead;
    return subDeviceText(m_headTexts, row);
}

QString RDM_ParameterTableModel::getList(int row) const
{
    if (!inRange(row))
        return {};
    if (m_rows.at(row).personality.value.footprint == 0)
        return EmptyHead;
    return subDeviceText(m_slotListTexts, row);
}

bool RDM_ParameterTableModel::getListAvailability(int row) const
{
    // A fixture without channels counts as having no list, although getList returns the
    // placeholder text for it.
    return inRange(row) && m_rows.at(row).personality.value.footprint != 0
           && !subDeviceText(m_slotListTexts, row).isEmpty();
}

QString RDM_ParameterTableModel::getDes(int row) const
{
    Q_UNUSED(row);
    return {};
}

// The mode's name out of the head text: every word but the footprint ("24ch"), words
// holding "ch" and the word "MODE".
QString RDM_ParameterTableModel::getMode(int row) const
{
    if (!inRange(row) || m_rows.at(row).personality.value.footprint == 0)
        return {};
    // For " Basic Wide MODE 24ch" the pieces are an empty one, "Basic", "Wide", "MODE" and "24ch",
    // and the result is "Basic Wide".
    const QStringList pieces = subDeviceText(m_headTexts, row).split(QLatin1Char(' '));
    const qsizetype n = pieces.size();
    if (n < 2)
        return {};
    QString out;
    // Stops before the last piece, which is left out whatever it holds; a text of a single word
    // therefore gives an empty name.
    for (qsizetype i = 0; i <= n - 2; ++i) {
        const QString &piece = pieces.at(i);
        if (piece.isEmpty() || piece == QLatin1String("MODE") || piece.contains(QLatin1String("ch")))
            continue;
        out += piece;
        // No space follows the last word kept, whether it is the next to last piece or stands just
        // before a "MODE" in that place.
        const bool lastWord = i == n - 2 || (i == n - 3 && pieces.at(i + 1) == QLatin1String("MODE"));
        if (!lastWord)
            out += QLatin1Char(' ');
    }
    return out;
}

short RDM_ParameterTableModel::getModel(int row) const
{
    return inRange(row) ? short(m_rows.at(row).deviceModelId.value) : short(0);
}

int RDM_ParameterTableModel::getSeriesIndex(int row) const
{
    return inRange(row) ? m_rows.at(row).latestFirmware.seriesIndex : -1;
}

int RDM_ParameterTableModel::getFixtureIndex(int row) const
{
    return inRange(row) ? m_rows.at(row).latestFirmware.fixtureIndex : -1;
}

int RDM_ParameterTableModel::getVersionIndex(int row) const
{
    return inRange(row) ? m_rows.at(row).latestFirmware.versionIndex : -1;
}

bool RDM_ParameterTableModel::isThisCellSelected(int row, int column) const
{
    return column == m_selectedColumn && m_selectedRows.contains(row);
}

// Gives the first row matching both UID and sub-device, or -1 if there is none.
int RDM_ParameterTableModel::getRowValueFromList(qlonglong devUID, ushort subDev) const
{
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows.at(row).devUID.value == devUID && m_rows.at(row).subDevice == subDev)
            return row;
    }
    return -1;
}

// The sub-device is ignored: every row of the fixture is returned in row order, and an unknown UID
// gives an empty list.
QList<int> RDM_ParameterTableModel::getRowValueListFromList(qlonglong devUID, ushort subDev) const
{
    Q_UNUSED(subDev);
    QList<int> rows;
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows.at(row).devUID.value == devUID)
            rows.append(row);
    }
    return rows;
}

// Rows are not compared with the new record: a UID and sub-device already present get a second
// row, and getRowValueFromList goes on finding the first.
void RDM_ParameterTableModel::onNewFixtureParametersReceived(const RDM_ConfigParameters &parameters)
{
    const int row = int(m_rows.size());
    // Views must hear of the new row before the list grows, and endInsertRows must follow once it
    // has.
    beginInsertRows(QModelIndex(), row, row);
    m_rows.append(parameters);
    m_discoveredFixtureCount = uint(m_rows.size());
    emit dicoveredFixtureCountChanged();
    const QStringList parts = parameters.personality.value.modeText.split(QLatin1Char(':'));
    // Keeps what stands between the first colon and the next one: "2: Basic 24ch" stores " Basic
    // 24ch". A mode text without a colon stores nothing, and getHead then returns an empty text.
    if (parts.size() >= 2)
        m_headTexts[uidKey(parameters.devUID.value)].insert(parameters.subDevice, parts.at(1));
    endInsertRows();
}

void RDM_ParameterTableModel::fetchFixtureSensorData()
{
    // Does nothing unless exactly one row is selected; the earlier sensor row, UID and state are
    // kept.
    if (m_selectedRows.size() != 1)
        return;
    m_sensorRow = m_selectedRows.first();
    if (!inRange(m_sensorRow))
        return;
    // The row and UID are stored before the signal goes out, so a directly connected receiver can
    // already read them. The fetch flag is set only after the signal.
    m_sensorUid = m_rows.at(m_sensorRow).devUID.value;
    emit triggerFixtureSensorDataFetch(m_sensorUid);
    m_sensorFetchOn = true;
}

// One heading line and one line per row (in row order: the page's sort and filter play
// no part) over every column but the end-of-group ones, fields separated by ";" and
// quoted where needed. Written whole through a save file: a failed write leaves any
// earlier file as it was.
void RDM_ParameterTableModel::exportCSV(const QString &url)
{
    const QString path = FileUrl::toLocalPath(url);
    QList<int> columns;
    for (int col = 0; col < kColumnCount; ++col) {
        if (!m_exportHeaders.at(col).contains(QLatin1String("EOD")))
            columns.append(col);
    }
    QString text;
    // An empty table gets no heading line either; the export then writes an empty file and reports
    // success.
    if (!m_rows.isEmpty()) {
        QStringList fields;
        for (int col : columns)
            fields.append(csvField(m_exportHeaders.at(col), false));
        text += fields.join(QLatin1Char(';')) + QLatin1Char('\n');
    }
    for (int row = 0; row < m_rows.size(); ++row) {
        QStringList fields;
        for (int col : columns) {
            const Entry &entry = *Catalog::column(col);
            QString cell = shownValue(m_rows.at(row), entry).toString();
            if (col == RDM_Table_Parameters::PRODUCT_CATEGORY_ID || col == RDM_Table_Parameters::FIRMWARE_VERSION_ID)
                cell.replace(QLatin1Char('\n'), QLatin1Char(' '));
            fields.append(csvField(cell, suppliedText(entry.shown)));
        }
        text += fields.join(QLatin1Char(';')) + QLatin1Char('\n');
    }

    // Converted before writing, because the check below compares byte counts and a character can
    // take several bytes in UTF-8.
    const QByteArray bytes = text.toUtf8();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        LOG_WARN(Q_FUNC_INFO, "cannot open the export file", path, file.errorString());
        emit exportStatus(ExportFailed);
        return;
    }
    // The commit is tried only after a complete write, and it is what puts the new file in place
    // of the old one. Until then the data sits in a temporary file.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        LOG_WARN(Q_FUNC_INFO, "cannot write", path, file.errorString());
        file.cancelWriting();
        emit exportStatus(ExportFailed);
        return;
    }
    emit exportStatus(ExportSucceeded);
}
