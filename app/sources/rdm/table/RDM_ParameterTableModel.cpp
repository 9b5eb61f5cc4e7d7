#include "rdm/table/RDM_ParameterTableModel.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include <QAbstractProxyModel>
#include <QSaveFile>
#include <QSet>
#include <QSettings>

#include "rdm/table/ColumnWidthStore.h"
#include "rdm/table/IdentifyRequest.h"
#include "LogMacros.h"
#include "rdm/table/RDM_ParameterEditRules.h"
#include "rdm/table/RDM_Table_Parameters.h"
#include "utility/StoreIfChanged.h"
#include "rdm/records/RDM_ChangeConversion.h"
#include "rdm/records/RDM_ModeListText.h"
#include "rdm/records/RDM_Pid.h"
#include "rdm/records/RDM_ShownValue.h"
#include "rdm/records/PersonalityModeName.h"
#include "rdm/transport/RDM_Communication.h"
#include "rdm/transport/RDM_NackReason.h"
#include "utility/FileUrl.h"
#include "utility/SaveFileCommit.h"
#include "utility/RemoveNested.h"

namespace {
using Catalog = RDM_ParameterCatalog;
using Shown = RDM_ParameterCatalog::Shown;
using ShownType = RDM_ParameterCatalog::ShownType;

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
    return QSettings(QStringLiteral("pellam"), QStringLiteral("orbanis"));
}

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
// with its quotes doubled. Other control characters (the NUL padding of a fixed-size
// name, escapes, C1 codes) are dropped: they have no place in a text file.
QString csvField(QString text, bool supplied)
{
    text.removeIf([](QChar c) {
        return c.category() == QChar::Other_Control && c != QLatin1Char('\t') && c != QLatin1Char('\n')
               && c != QLatin1Char('\r');
    });
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    if (supplied && !text.isEmpty() && formulaStarts.contains(text.front()))
        text.prepend(QLatin1Char('\''));
    if (text.contains(QLatin1Char(';')) || text.contains(QLatin1Char('"')) || text.contains(QLatin1Char('\n'))
        || text.contains(QLatin1Char('\r'))) {
        text.replace(QLatin1String("\""), QLatin1String("\"\""));
        return QLatin1Char('"') + text + QLatin1Char('"');
    }
    return text;
}
// The fixture actions: what each sends and when it is offered.
struct FixtureAction
{
    int action;
    quint16 heldPid;
    quint8 length;
    int data;  // the one data byte; kPageValue: the low byte of the page's value
    // The cell whose valid bit offers the action; nullptr: always offered.
    RDM_ParameterCatalog::FlagsOf support;
};
constexpr int kPageValue = -1;
using R = RDM_ConfigParameters;
using A = RDM_Table_Parameters;
constexpr FixtureAction kFixtureActions[] = {
    {A::FIXTURE_FACTORY_DEFAULTS_ID, RDM_Pid::held(RDM_Pid::FACTORY_DEFAULTS), 0, 0,
     [](const R &r) { return &r.factoryDefaults.flags; }},
    {A::FIXTURE_WARM_RESET_ID, RDM_Pid::held(RDM_Pid::RESET_DEVICE), 1, 0x01, nullptr},
    {A::FIXTURE_COLD_RESET_ID, RDM_Pid::held(RDM_Pid::RESET_DEVICE), 1, 0xFF, nullptr},
    // Address 0.0.0.0 with prefix 0: the fixture goes back to its own address settings.
    {A::FIXTURE_RESET_IP_ID, SetRDMParameter::PSEUDO_PID_IPV4_ADDRESS, 5, 0,
     [](const R &r) { return &r.ipConfigSupported; }},
    {A::FIXTURE_RESET_PANTILT_ID, RDM_Pid::held(RDM_Pid::PAN_TILT_RESET), 1, 0x01,
     [](const R &r) { return &r.panTiltResetSupported; }},
    {A::FIXTURE_OUTDOOR_ACTION_ID, RDM_Pid::held(RDM_Pid::OUTDOOR_ACTION), 1, kPageValue,
     [](const R &r) { return &r.outdoorAction.flags; }},
    {A::FIXTURE_FAN_CLEAN_ID, RDM_Pid::held(RDM_Pid::FAN_CLEAN), 1, kPageValue,
     [](const R &r) { return &r.fanClean.flags; }},
    {A::FIXTURE_SELF_TEST_ID, RDM_Pid::held(RDM_Pid::PERFORM_SELFTEST), 1, kPageValue,
     [](const R &r) { return &r.selfTest.flags; }},
};

const FixtureAction *fixtureAction(int action)
{
    for (const FixtureAction &a : kFixtureActions) {
        if (a.action == action)
            return &a;
    }
    return nullptr;
}

// Whether another action sends the same PID: the fixture's answer then does not say
// which of them it answers.
bool sharesItsPid(const FixtureAction &action)
{
    return std::count_if(std::begin(kFixtureActions), std::end(kFixtureActions),
                         [&](const FixtureAction &a) { return a.heldPid == action.heldPid; })
           > 1;
}

// The column titles, in the catalogue's column order.
QStringList catalogHeaders()
{
    QStringList headers;
    for (int col = 0; col < RDM_ParameterTableModel::kColumnCount; ++col)
        headers.append(QString::fromUtf8(Catalog::column(col)->header));
    return headers;
}
} // namespace

const QString RDM_ParameterTableModel::ExportSucceeded = QStringLiteral("File Exported Succesfully");
const QString RDM_ParameterTableModel::ExportFailed = QStringLiteral("File Export Failed");
const QString RDM_ParameterTableModel::EmptyHead = QStringLiteral("\n\n\n Empty \n\n\n");

RDM_ParameterTableModel::RDM_ParameterTableModel(const QString &tabName, QObject *parent)
    : TitledTableModel(catalogHeaders(), parent), m_tabName(tabName)
{
    for (int col = 0; col < kColumnCount; ++col) {
        m_exportHeaders.append(titles().at(col).simplified());
        m_widths.insert(col, Catalog::column(col)->width);
    }
    for (Catalog::Tab tab : Catalog::pageTabs())
        m_tabColumns.insert(int(tab), Catalog::tabColumns(tab));
}

bool RDM_ParameterTableModel::ownIndex(const QModelIndex &index) const
{
    return index.isValid() && index.model() == this && inRange(index.row()) && index.column() >= 0
           && index.column() < kColumnCount;
}

int RDM_ParameterTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QHash<int, QByteArray> RDM_ParameterTableModel::roleNames() const
{
    return {{ParameterValueRole, "parameterValue"}, {DimmerTypeListRole, "dimmerTypeList"},
            {DeviceModeTypeListRole, "deviceModeTypeList"}, {DeviceModeSlotRole, "deviceModeSlot"},
            {SelectionRole, "selection"}, {ModifiedRole, "modified"}, {RefusalRole, "refusal"}};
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
        [[fallthrough]];
    case DeviceModeTypeListRole:
        return entry.shown == Shown::ModeText ? modeList(record) : QVariant();
    case DeviceModeSlotRole:
        return entry.shown == Shown::ModeText ? QVariant(int(record.personality.value.footprint)) : QVariant();
    case SelectionRole:
    case ModifiedRole: {
        const CellFlags *flags = entry.flagsIn(record);
        if (!flags)
            return false;
        return role == SelectionRole ? flags->selected() : flags->modified();
    }
    case RefusalRole: {
        // Nothing (not an empty text) for a cell whose changes were all taken.
        const auto found = m_refusals.constFind({record.devUID.value, record.subDevice, column});
        return found == m_refusals.cend() ? QVariant() : QVariant(*found);
    }
    default:
        return {};
    }
}

// Role 5 is the view's selection: it also switches the row's identify on or off.
// Role 6 is the "changed, not yet answered" mark.
bool RDM_ParameterTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!ownIndex(index) || (role != SelectionRole && role != ModifiedRole))
        return false;
    if (role == SelectionRole)
        sendIdentify(index.row(), value.toBool());
    CellFlags *flags = cellFlags(index.row(), index.column());
    if (!flags)
        return false;
    if (role == SelectionRole) {
        flags->setSelected(value.toBool());
    } else {
        flags->setModified(value.toBool());
        // a mark taken away waits for no edit any more
        if (!value.toBool()) {
            const RDM_ConfigParameters &record = m_rows.at(index.row());
            m_awaitedEdits.remove({record.devUID.value, record.subDevice, index.column()});
        }
    }
    tellHeldCells();
    emit dataChanged(index, index, {role});
    return true;
}

QVariant RDM_ParameterTableModel::shownValue(const RDM_ConfigParameters &record, const Entry &entry) const
{
    if (entry.shown == Shown::DimmerCurve)
        return dimmerCurveText(record);
    const CellFlags *flags = entry.flagsIn(record);
    if (!flags || !flags->valid())
        return RDM_ShownValue::notRead();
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
    switch (entry.shown) {
    case Shown::None:
        return RDM_ShownValue::notRead();
    case Shown::Text:
        return (record.*entry.cell.text).value;
    case Shown::Number:
    case Shown::Decimal:
        return QString::number(number);
    case Shown::Labels:
    case Shown::LabelsOrLast:
    case Shown::LabelsOrHex:
        return RDM_ShownValue::labelled(entry, number);
    case Shown::ZeroOrOther:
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
        return hexWithPrefix(record.devUID.value & 0xFFFFFFFFFFFFLL, 12);
    case Shown::Mac: {
        QStringList parts;
        for (quint8 b : record.macAddress.value)
            parts.append(QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper());
        return parts.join(QLatin1Char(':'));
    }
    case Shown::ProtocolVersion: {
        const auto &v = record.protocolVersion.value;
        return QString::number(v[0]) + QChar(v[1]) + QString::number(v[2]);
    }
    case Shown::LatestFirmware:
        return record.latestFirmware.version;
    case Shown::SubDeviceCount:
        return QString::number(record.subDeviceCount);
    case Shown::Status:
        if (record.status.value.hasMessages != 0)
            return QStringLiteral("NOK");
        // No message read is no "OK" when some may have been missed.
        return record.status.value.incomplete ? QStringLiteral("Incomplete") : QStringLiteral("OK");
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
    const int grown = universe + (last - 1) / kAddressesPerUniverse;
    const int shown = (last - 1) % kAddressesPerUniverse + 1;
    if (grown == universe)
        return QString::number(shown);
    return QStringLiteral("(%1) %2").arg(grown).arg(shown);
}

QString RDM_ParameterTableModel::dimmerCurveText(const RDM_ConfigParameters &record) const
{
    const DimmerCurveInfo &curve = record.dimmerCurve.value;
    if (record.dimmerCurve.valid())
        return DimmerCurveInfo::builtInCurveNames().value(curve.current);
    // Nothing stated: no curve parameter, or the fixture's CURVE was not answered.
    if (!RDM_ShownValue::curveStated(record.dimmerCurve))
        return RDM_ShownValue::notRead();
    if (curve.descriptions.isEmpty())
        return kFirmwareError;
    // A description not read moves the later ones up the list: a position names another
    // curve than the fixture's number, which is shown instead.
    if (curve.descriptions.size() != curve.count)
        return RDM_ShownValue::curveNumber(curve.current);
    const qsizetype at = qMin<qsizetype>(curve.current == 0 ? 0 : curve.current - 1, curve.descriptions.size() - 1);
    return curve.descriptions.at(at);
}

QVariant RDM_ParameterTableModel::curveList(const RDM_ConfigParameters &record) const
{
    // Positions are the fixture's numbers only while every description was read.
    if (record.dimmerCurve.value.hasCurveList != 0) {
        const DimmerCurveInfo &curve = record.dimmerCurve.value;
        return curve.descriptions.size() == curve.count ? QVariant(curve.descriptions) : QVariant();
    }
    if (record.dimmerCurve.valid())
        return DimmerCurveInfo::builtInCurveNames();
    return {};
}

QVariant RDM_ParameterTableModel::modeList(const RDM_ConfigParameters &record) const
{
    const PersonalityInfo &modes = record.personality.value;
    if (modes.count != modes.descriptions.size())
        return {};
    return modes.allModeTexts();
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

int RDM_ParameterTableModel::getColumnWidth(const QString &tabName, int column)
{
    if (column < 0 || column >= m_widths.size())
        return 0;
    if (tabName == QLatin1String("Display") && titles().at(column) == QLatin1String("Power\nState"))
        return 1;
    QSettings store = widthStore();
    store.beginGroup(QStringLiteral("column_width"));
    const QString key = widthKey(column);
    if (!store.contains(key))
        return m_widths.value(column, 0);
    const int stored = ColumnWidthStore::storedWidth(store.value(key));
    if (stored == 0)
        store.setValue(key, m_widths.value(column, 0));
    else if (stored < kMinStoredWidth)
        store.setValue(key, kMinStoredWidth);
    else if (stored > ColumnWidthStore::kMaximumWidth) {
        LOG_INFO(QStringLiteral("Stored column width ignored, wider than a screen: ") + key + QStringLiteral(" = ")
                 + QString::number(stored));
        store.setValue(key, ColumnWidthStore::kMaximumWidth);
    }
    return ColumnWidthStore::storedWidth(store.value(key));
}

void RDM_ParameterTableModel::setColumnWidth(const QString &tabName, int column, int width)
{
    if (column < 0 || column >= m_widths.size())
        return;
    if (tabName == QLatin1String("Display") && titles().at(column) == QLatin1String("Power\nState"))
        return;
    m_widths[column] = width;
    QSettings store = widthStore();
    store.beginGroup(QStringLiteral("column_width"));
    store.setValue(widthKey(column), width);
    store.sync();
}

int RDM_ParameterTableModel::getCurrentPosWidth(const QString &tabName, int index, int is_increment) const
{
    Catalog::Tab tab = Catalog::tabOfTitle(tabName);
    if (tab == Catalog::Tab::None)
        tab = Catalog::Tab::Service;
    const QList<int> set = m_tabColumns.value(int(tab));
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
    return modes.current >= 1 && modes.current <= modes.descriptions.size() ? modes.current - 1 : -1;
}

int RDM_ParameterTableModel::getCurrentDimmerTypeIndex(int row) const
{
    if (!inRange(row))
        return -1;
    const RDM_Cell<DimmerCurveInfo> &curve = m_rows.at(row).dimmerCurve;
    if (curve.valid())
        return curve.value.current < DimmerCurveInfo::builtInCurveNames().size() ? curve.value.current : -1;
    if (curve.value.hasCurveList != 0 && curve.value.current >= 1
        && curve.value.current <= curve.value.descriptions.size()
        && curve.value.descriptions.size() == curve.value.count)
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
    return found ? text : hexWithPrefix(messageId, 4);
}

QString RDM_ParameterTableModel::outdoorActionText(quint8 action) const
{
    const Entry *entry = Catalog::forPid(RDM_Pid::OUTDOOR_ACTION);
    return entry ? entry->labels.textFor(action) : QString();
}

QString RDM_ParameterTableModel::getIP(int row) const
{
    return inRange(row) ? m_ipTexts.value(uidKey(m_rows.at(row).devUID.value)) : QString();
}

QString RDM_ParameterTableModel::getSUBnet(int row) const
{
    return inRange(row) ? m_subnetTexts.value(uidKey(m_rows.at(row).devUID.value)) : QString();
}

void RDM_ParameterTableModel::setIP(int row, const QString &ip)
{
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
    const RDM_ConfigParameters &record = m_rows.at(row);
    return map.value(uidKey(record.devUID.value)).value(record.subDevice);
}

void RDM_ParameterTableModel::storeHeadText(const QString &uid, quint16 subDevice, const QString &modeText)
{
    const QStringList parts = modeText.split(QLatin1Char(':'));
    if (parts.size() >= 2)
        m_headTexts[uid].insert(subDevice, parts.at(1));
}

QString RDM_ParameterTableModel::modeText(const QHash<QString, QMap<quint16, QString>> &map, int row) const
{
    if (!inRange(row))
        return {};
    if (m_rows.at(row).personality.value.footprint == 0)
        return EmptyHead;
    return subDeviceText(map, row);
}

QString RDM_ParameterTableModel::getHead(int row) const
{
    return modeText(m_headTexts, row);
}

QString RDM_ParameterTableModel::getList(int row) const
{
    return modeText(m_slotListTexts, row);
}

bool RDM_ParameterTableModel::getListAvailability(int row) const
{
    return inRange(row) && m_rows.at(row).personality.value.footprint != 0
           && RDM_ModeListText::listsChannels(subDeviceText(m_slotListTexts, row));
}

QString RDM_ParameterTableModel::getDes(int row) const
{
    Q_UNUSED(row);
    return {};
}

QString RDM_ParameterTableModel::getMode(int row) const
{
    if (!inRange(row) || m_rows.at(row).personality.value.footprint == 0)
        return {};
    return PersonalityModeName::fromHeadText(subDeviceText(m_headTexts, row));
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

int RDM_ParameterTableModel::getRowValueFromList(qlonglong devUID, ushort subDev) const
{
    const auto rows = m_rowsOfUid.constFind(devUID);
    if (rows == m_rowsOfUid.cend())
        return -1;
    for (int row : *rows) {
        if (m_rows.at(row).subDevice == subDev)
            return row;
    }
    return -1;
}

void RDM_ParameterTableModel::forgetIndexedRow(qint64 uid, int row)
{
    auto own = m_rowsOfUid.find(uid);
    if (own != m_rowsOfUid.end()) {
        own->removeOne(row);
        if (own->isEmpty())
            m_rowsOfUid.erase(own);
    }
    // The rows behind it moved up by one.
    for (QList<int> &rows : m_rowsOfUid)
        for (int &r : rows)
            if (r > row)
                --r;
}

QList<int> RDM_ParameterTableModel::getRowValueListFromList(qlonglong devUID, ushort subDev) const
{
    Q_UNUSED(subDev);
    return m_rowsOfUid.value(devUID);
}

void RDM_ParameterTableModel::fetchFixtureSensorData()
{
    if (m_selectedRows.size() != 1)
        return;
    m_sensorRow = m_selectedRows.first();
    if (!inRange(m_sensorRow))
        return;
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

    const QByteArray bytes = text.toUtf8();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        LOG_WARN(Q_FUNC_INFO, "cannot open the export file", path, file.errorString());
        emit exportStatus(ExportFailed);
        return;
    }
    QString why;
    bool written = file.write(bytes) == bytes.size();
    if (!written) {
        why = file.errorString();
        file.cancelWriting();
    }
    written = written && SaveFileCommit::commit(file, &why);
    if (!written) {
        LOG_WARN(Q_FUNC_INFO, "cannot write", path, why);
        emit exportStatus(ExportFailed);
        return;
    }
    emit exportStatus(ExportSucceeded);
}

QList<int> RDM_ParameterTableModel::actionRows() const
{
    QList<int> rows;
    for (auto it = m_fixtureActions.cbegin(); it != m_fixtureActions.cend(); ++it) {
        for (int subDevice : it.value()) {
            const int row = getRowValueFromList(it.key().toLongLong(), ushort(subDevice));
            if (row >= 0)
                rows.append(row);
        }
    }
    return rows;
}

bool RDM_ParameterTableModel::addActionFixture(int row)
{
    if (!inRange(row))
        return false;
    const QString key = uidKey(m_rows.at(row).devUID.value);
    if (m_fixtureActions.contains(key))
        return false;
    m_fixtureActions.insert(key, {int(m_rows.at(row).subDevice)});
    return true;
}

bool RDM_ParameterTableModel::removeActionFixture(int row)
{
    if (!inRange(row))
        return false;
    const QString key = uidKey(m_rows.at(row).devUID.value);
    return removeNested(m_fixtureActions, key, int(m_rows.at(row).subDevice));
}

void RDM_ParameterTableModel::setSupportedActions(int row)
{
    if (addActionFixture(row))
        refreshSupportedAction();
}

void RDM_ParameterTableModel::clearSupportedAction(int row)
{
    LOG_INFO(Q_FUNC_INFO, row);
    if (removeActionFixture(row))
        refreshSupportedAction();
}

// Offers every action that all chosen fixtures support; the outdoor action, the self
// tests shown and the fan-clean and factory-default states follow the fixtures. Entries
// whose fixture has no row any more leave the map here.
void RDM_ParameterTableModel::refreshSupportedAction()
{
    for (auto it = m_fixtureActions.begin(); it != m_fixtureActions.end();) {
        it->removeIf([&](int sub) { return getRowValueFromList(it.key().toLongLong(), ushort(sub)) < 0; });
        it = it->isEmpty() ? m_fixtureActions.erase(it) : std::next(it);
    }
    m_supportedActions.clear();
    if (m_fixtureActions.isEmpty()) {
        emit supportedActionsChanged();
        return;
    }
    for (const FixtureAction &a : kFixtureActions)
        m_supportedActions.append(a.action);
    m_actionsFactoryDefaultSts = true;
    emit actionsFactoryDefaultSTSChanged();
    m_fanCleanSts = false;
    emit fanCleanSTSChanged();
    QStringList referenceTests;
    for (int row : actionRows()) {
        const RDM_ConfigParameters &record = m_rows.at(row);
        for (const FixtureAction &a : kFixtureActions) {
            if (a.support && !a.support(record)->valid())
                m_supportedActions.removeOne(a.action);
        }
        if (record.selfTest.valid() && m_supportedActions.contains(A::FIXTURE_SELF_TEST_ID)) {
            if (referenceTests.isEmpty())
                referenceTests = record.selfTest.value.descriptions;
            else if (referenceTests != record.selfTest.value.descriptions)
                m_supportedActions.removeOne(A::FIXTURE_SELF_TEST_ID);
        }
        m_outdoorActions = outdoorActionText(record.outdoorAction.value);
        emit outdoorActionsChanged();
        prepareSelfTestList(row);
        setSelfTestActions(row);
        if (record.factoryDefaults.value == 0) {
            m_actionsFactoryDefaultSts = false;
            emit actionsFactoryDefaultSTSChanged();
        }
        if (record.fanClean.value != 0) {
            m_fanCleanSts = true;
            emit fanCleanSTSChanged();
        }
    }
    emit supportedActionsChanged();
}

// One request per chosen fixture, naming only it. A fixture already in the outdoor
// state asked for is left out; the others still get the request.
void RDM_ParameterTableModel::actionChanged(int action, const QVariant &variantData)
{
    LOG_INFO("actionChanged ", action, variantData.toInt());
    const FixtureAction *spec = fixtureAction(action);
    if (!spec)
        return;
    const quint8 value = quint8(variantData.toUInt());
    for (int row : actionRows()) {
        const RDM_ConfigParameters &record = m_rows.at(row);
        if (action == A::FIXTURE_OUTDOOR_ACTION_ID && record.outdoorAction.value == value)
            continue;
        SetRDMParameter request;
        request.pid = spec->heldPid;
        request.length = spec->length;
        if (spec->length > 0)
            request.data[0] = spec->data == kPageValue ? value : quint8(spec->data);
        if (action == A::FIXTURE_SELF_TEST_ID) {
            // The page picks a test by its place in the list; the fixture knows it by
            // its own number.
            const int number = record.selfTest.value.numberAt(value);
            if (number < 0) {
                // Left out: told under the control, or the user would take the test as
                // sent to every chosen fixture.
                LOG_WARN(Q_FUNC_INFO, " no self test at ", value, " for ", hexWithPrefix(record.devUID.value, 12));
                noteActionOutcome(row, spec->heldPid,
                                  record.selfTest.value.numbers.isEmpty()
                                      ? QStringLiteral("Not sent: no self tests were read from this fixture")
                                      : QStringLiteral("Not sent: this fixture has no self test at that place"));
                continue;
            }
            request.data[0] = quint8(number);
        }
        request.addTarget(record.devUID.value, record.subDevice, record.connectionType);
        if (action == A::FIXTURE_RESET_IP_ID)
            m_resetIpAsked.insert({record.devUID.value, record.subDevice});
        if (sharesItsPid(*spec))
            m_sharedPidActionsAsked[{record.devUID.value, record.subDevice}].append(action);
        if (action == A::FIXTURE_SELF_TEST_ID)
            LOG_INFO(Q_FUNC_INFO, " Setting FIXTURE_SELF_TEST_ID command : ", value);
        emit setRDMParameter(request);
    }
}

QString RDM_ParameterTableModel::actionRefusal(int action) const
{
    QStringList lines;
    const QMap<FixtureKey, QString> refusals = m_actionRefusals.value(action);
    for (auto it = refusals.cbegin(); it != refusals.cend(); ++it) {
        const auto [uid, subDevice] = it.key();
        QString name = hexWithPrefix(uid & 0xFFFFFFFFFFFFLL, 12);
        if (subDevice != 0)
            name += QStringLiteral(" sub-device ") + QString::number(subDevice);
        const int row = getRowValueFromList(uid, subDevice);
        const QString label = inRange(row) && m_rows.at(row).label.valid() ? m_rows.at(row).label.value : QString();
        if (!label.isEmpty())
            name = label + QStringLiteral(" (") + name + QLatin1Char(')');
        lines.append(name + QStringLiteral(": ") + it.value());
    }
    return lines.join(QLatin1Char('\n'));
}

void RDM_ParameterTableModel::prepareSelfTestList(int row)
{
    storeIfChanged(this, m_selfTestListRow, row, &RDM_ParameterTableModel::selfTestListChanged);
}

QStringList RDM_ParameterTableModel::selfTestList() const
{
    return inRange(m_selfTestListRow) ? m_rows.at(m_selfTestListRow).selfTest.value.descriptions : QStringList();
}

int RDM_ParameterTableModel::selfTestActions() const
{
    if (!inRange(m_selfTestActionRow))
        return 0;
    const SelfTestInfo &tests = m_rows.at(m_selfTestActionRow).selfTest.value;
    // No test running is no test of the list, though the fixture may number one 0.
    return tests.running ? tests.indexOf(tests.state) : -1;
}

void RDM_ParameterTableModel::prepareAndDisplayStatusTable(int row)
{
    if (!inRange(row))
        return;
    QStringList types;
    QStringList messages;
    const RDM_ConfigParameters &record = m_rows.at(row);
    for (const StatusEntry &entry : record.status.value.messages) {
        types.append(statusTypeText(entry.type));
        // A message about another device than the row's own (the root answers for its
        // sub-devices too) says which.
        QString text = statusMessageText(entry.messageId);
        if (entry.subDevice != record.subDevice)
            text += entry.subDevice == 0 ? QStringLiteral(" (root device)")
                                         : QStringLiteral(" (sub-device ") + QString::number(entry.subDevice)
                                               + QLatin1Char(')');
        messages.append(text);
    }
    if (record.status.value.incomplete) {
        types.append(QString());
        messages.append(QStringLiteral("The list may be incomplete: an answer from the fixture was lost"));
    }
    setStatusMsgTypes(types);
    setStatusMsgList(messages);
}

void RDM_ParameterTableModel::onUpdatedFixtureDataReceived(const Sensors &sensorData)
{
    if (!inRange(m_sensorRow) || m_rows.at(m_sensorRow).devUID.value != sensorData.devUID)
        return;
    Sensors &stored = m_rows[m_sensorRow].sensors;
    const CellFlags flags = stored.flags;
    stored = sensorData;
    stored.flags = flags;
    if (m_sensorFetchOn)
        showSensors(sensorData);
}

void RDM_ParameterTableModel::clearSensorsData()
{
    showSensors(Sensors());
}

QString RDM_ParameterTableModel::sensorReadState() const
{
    switch (m_sensorPanel.readState) {
    case SensorReadState::Reading: return QStringLiteral("reading");
    case SensorReadState::Read: return QStringLiteral("read");
    case SensorReadState::NoSensors: return QStringLiteral("none");
    case SensorReadState::Unreachable: return QStringLiteral("unreachable");
    case SensorReadState::Stopped: return QStringLiteral("stopped");
    case SensorReadState::NodeSilent: return QStringLiteral("nodeSilent");
    }
    return QStringLiteral("reading");
}

// Every list of the panel, its count and read state, each announced. A row only for a
// sensor read: one the fixture counts but did not define, or never answered, keeps an
// empty place in the record's lists (they run by sensor number) and is no row here.
void RDM_ParameterTableModel::showSensors(const Sensors &record)
{
    Sensors shown = record;
    QList<int> read;
    for (int i = 0; i < record.names.size(); ++i) {
        if (!record.names.at(i).isEmpty())
            read.append(i);
    }
    if (read.size() != record.names.size()) {
        for (QStringList *list : {&shown.names, &shown.values, &shown.minValues, &shown.maxValues,
                                  &shown.normalStates, &shown.types, &shown.percentages}) {
            const QStringList all = *list;
            list->clear();
            for (int i : std::as_const(read))
                list->append(all.value(i));
        }
    }
    using Self = RDM_ParameterTableModel;
    static const std::pair<QStringList Sensors::*, void (Self::*)()> kLists[] = {
        {&Sensors::values, &Self::sensorValueListChanged},
        {&Sensors::percentages, &Self::sensorPercentListChanged},
        {&Sensors::minValues, &Self::sensorMinListChanged},
        {&Sensors::maxValues, &Self::sensorMaxListChanged},
        {&Sensors::normalStates, &Self::sensorNormalStsListChanged},
        {&Sensors::types, &Self::sensorTypeListChanged},
        {&Sensors::names, &Self::sensorNameListChanged},
    };
    for (const auto &[list, changed] : kLists)
        store(m_sensorPanel.*list, shown.*list, changed);
    store(m_sensorPanel.sensorCount, shown.sensorCount, &Self::sensorCountChanged);
    store(m_sensorPanel.readState, shown.readState, &Self::sensorReadStateChanged);
}

void RDM_ParameterTableModel::stopFixtureSensorData()
{
    emit stopFixtureSensorDataFecth();
    m_sensorFetchOn = false;
}

// ------------------------------------------------------------------ editing

namespace {
// Cells no edit reaches keep no marks.
bool keepsNoMarks(int column)
{
    switch (column) {
    case A::EOD_PATCH_ID:
    case A::EOD_UCM_ID:
    case A::EOD_LIGHTCOLOR_ID:
    case A::EOD_CONTROL_ID:
    case A::EOD_DISPLAY_ID:
    case A::EOD_POWER_ID:
    case A::EOD_OUTDOOR_ID:
    case A::EOD_PAN_TILT_ID:
    case A::EOD_DETAILS_ID:
    case A::EOD_SERVICE_ID:
    case A::BEAM_SHAPER_ID:
    case A::DEVICE_HOURS_TOTAL_ID:
    case A::LAMP_HOURS_TOTAL_ID:
    case A::POWER_CYCLES_TOTAL_ID:
        return true;
    default:
        return false;
    }
}

bool overArtNet(Fixture_ConnectionType type)
{
    return type == ETHERNET || type == ETHERNET_ARTNET;
}

const QList<int> kCellRoles{RDM_ParameterTableModel::ParameterValueRole, RDM_ParameterTableModel::SelectionRole,
                            RDM_ParameterTableModel::ModifiedRole, RDM_ParameterTableModel::RefusalRole};
} // namespace

CellFlags *RDM_ParameterTableModel::cellFlags(int row, int column)
{
    if (!inRange(row) || column < 0 || column >= kColumnCount || keepsNoMarks(column))
        return nullptr;
    return const_cast<CellFlags *>(Catalog::column(column)->flagsIn(m_rows[row]));
}

void RDM_ParameterTableModel::emitCellChanged(int row, int first, int last)
{
    const int lastColumn = last < 0 ? first : last;
    if (!m_holdingCells) {
        emit dataChanged(index(row, first), index(row, lastColumn), kCellRoles);
        return;
    }
    if (m_held.top < 0) {
        m_held = {row, row, first, lastColumn};
        return;
    }
    m_held.top = std::min(m_held.top, row);
    m_held.bottom = std::max(m_held.bottom, row);
    m_held.left = std::min(m_held.left, first);
    m_held.right = std::max(m_held.right, lastColumn);
}

void RDM_ParameterTableModel::holdCellSignalsThisTurn()
{
    if (m_holdingCells)
        return;
    m_holdingCells = true;
    // Queued now, so it runs after the answers already waiting in this turn.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_holdingCells = false;
            tellHeldCells();
        },
        Qt::QueuedConnection);
}

void RDM_ParameterTableModel::tellHeldCells()
{
    if (m_held.top < 0)
        return;
    const HeldCells held = std::exchange(m_held, HeldCells{});
    // One range: a view sorted by a column inside it re-sorts once. The range may take in
    // cells that did not change; the view reads them again, which costs less than a sort.
    emit dataChanged(index(held.top, held.left), index(held.bottom, held.right), kCellRoles);
}

std::pair<int, int> RDM_ParameterTableModel::sourceCell(const QModelIndex &index) const
{
    if (!index.isValid())
        return {-1, -1};
    if (index.model() == this)
        return {index.row(), index.column()};
    const auto *proxy = qobject_cast<const QAbstractProxyModel *>(index.model());
    if (!proxy || proxy->sourceModel() != this)
        return {-1, -1};
    const QModelIndex source = proxy->mapToSource(index);
    return source.isValid() ? std::pair<int, int>{source.row(), source.column()} : std::pair<int, int>{-1, -1};
}

void RDM_ParameterTableModel::sendIdentify(int row, bool on)
{
    const RDM_ConfigParameters &record = m_rows.at(row);
    // The link is the fixture's root row's; without a root row nothing is sent.
    const int root = getRowValueFromList(record.devUID.value, 0);
    if (root < 0)
        return;
    emit setRDMParameter(identifyRequest(record.devUID.value, record.subDevice, m_rows.at(root).connectionType, on));
}

void RDM_ParameterTableModel::valueChanged(int row, int column, const QVariant &variantData)
{
    editCell(row, column, variantData, false);
}

void RDM_ParameterTableModel::editCell(int row, int column, const QVariant &value, bool rowAlone)
{
    if (!inRange(row))
        return;
    LOG_INFO(Q_FUNC_INFO, row, column, value.toString(), rowAlone);
    const RDM_ConfigParameters &edited = m_rows.at(row);
    if (column == A::UNIVERSE_ID && overArtNet(edited.connectionType)) {
        editUniverseOverArtNet(row, value, rowAlone);
        return;
    }
    SetRDMParameter request;
    if (RDM_ParameterEditRules::encode(column, value, edited, request) != RDM_ParameterEditRules::Outcome::Encoded)
        return;
    numberEdit(request);
    if (column == A::SUBNET_MASK_ID && !rowAlone) {
        editSubnetMask(row, column, request);
        return;
    }
    if (rowAlone)
        addTargetRow(row, column, request);
    else if (column == A::IP_ADDRESS_ID) {
        // One static address belongs to one fixture: only the edited row gets it.
        if (editReachesSelection(row, column))
            addTargetRow(row, column, request);
    } else {
        updateSetParameterDeviceList(row, column, request);
    }
    emit setRDMParameter(request);
}

bool RDM_ParameterTableModel::editReachesSelection(int row, int column) const
{
    const CellFlags *flags = Catalog::column(column)->flagsIn(m_rows.at(row));
    return (flags && flags->selected()) || column == m_selectedColumn;
}

void RDM_ParameterTableModel::addTargetRow(int r, int column, SetRDMParameter &setParameter)
{
    if (!inRange(r) || RDM_ParameterEditRules::holds(column, m_rows.at(r), setParameter))
        return;
    const RDM_ConfigParameters &record = m_rows.at(r);
    // A number from another fixture's list: this fixture is not asked, and its cell
    // tells why it did not change.
    const QString beyond = RDM_ParameterEditRules::beyondRange(column, record, setParameter);
    if (!beyond.isEmpty()) {
        noteOutcome(r, column, beyond);
        emitCellChanged(r, column);
        return;
    }
    setParameter.addTarget(record.devUID.value, record.subDevice, record.connectionType);
    setData(index(r, column), true, ModifiedRole);
    // the cell now waits for this edit's answer, not for an earlier one's
    if (setParameter.editSequence != 0)
        m_awaitedEdits.insert({record.devUID.value, record.subDevice, column}, setParameter.editSequence);
}

void RDM_ParameterTableModel::numberEdit(SetRDMParameter &request)
{
    if (++m_lastEdit == 0)
        ++m_lastEdit;  // 0 names no edit
    request.editSequence = m_lastEdit;
}

bool RDM_ParameterTableModel::endsWait(int row, int column, quint32 sequence)
{
    const RDM_ConfigParameters &record = m_rows.at(row);
    const auto awaited = m_awaitedEdits.find({record.devUID.value, record.subDevice, column});
    if (awaited == m_awaitedEdits.end())
        return true;
    if (*awaited != sequence)
        return false;
    m_awaitedEdits.erase(awaited);
    return true;
}

void RDM_ParameterTableModel::updateSetParameterDeviceList(int row, int column, SetRDMParameter &setParameter)
{
    if (!inRange(row) || !editReachesSelection(row, column))
        return;
    // Lamp-on mode and power state mean different things on different models.
    const bool sameModelOnly = column == A::LAMP_ON_MODE_ID || column == A::POWER_STATE_ID;
    const QString modelText = cellText(row, A::MODEL_ID);
    const QList<int> rows = m_selectedRows;
    for (int r : rows) {
        if (!inRange(r))
            continue;
        if (sameModelOnly && cellText(r, A::MODEL_ID) != modelText)
            continue;
        addTargetRow(r, column, setParameter);
    }
}

// A mask goes with an address: each selected row keeps its own address and gets the
// new prefix length, one request per row.
void RDM_ParameterTableModel::editSubnetMask(int row, int column, const SetRDMParameter &encoded)
{
    if (!editReachesSelection(row, column))
        return;
    const QList<int> rows = m_selectedRows;
    for (int r : rows) {
        if (!inRange(r) || !m_rows.at(r).ipAddress.valid())
            continue;
        SetRDMParameter request = encoded;
        numberEdit(request);  // one request, one edit, per row
        const RDM_ConfigParameters::Ipv4Bytes &address = m_rows.at(r).ipAddress.value;
        std::copy(address.begin(), address.end(), request.data.begin());
        addTargetRow(r, column, request);
        if (!request.deviceList.isEmpty())
            emit setRDMParameter(request);
    }
}

// A universe over Art-Net is the node's port setting: one ArtAddress per node fixture,
// for the selected Art-Net rows (cable rows are passed over).
void RDM_ParameterTableModel::editUniverseOverArtNet(int row, const QVariant &value, bool rowAlone)
{
    if (!rowAlone && !editReachesSelection(row, A::UNIVERSE_ID))
        return;
    SetRDMParameter encoded;
    RDM_ParameterEditRules::encode(A::UNIVERSE_ID, value, m_rows.at(row), encoded);
    const quint16 universe = quint16(encoded.data[2] << 8 | encoded.data[3]);
    const QList<int> rows = rowAlone ? QList<int>{row} : m_selectedRows;
    QList<qint64> sent;
    for (int r : rows) {
        if (!inRange(r))
            return;
        const RDM_ConfigParameters &record = m_rows.at(r);
        if (!overArtNet(record.connectionType) || sent.contains(record.devUID.value))
            continue;
        if (record.universeFlags.valid() && record.universe == universe)
            continue;
        sent.append(record.devUID.value);
        emit sendUniversePacket(record.connectionType, record.devUID.value, ushort(universe - 1));
    }
}

void RDM_ParameterTableModel::clickedOnCell(const QModelIndexList &selectedIndexes)
{
    if (m_inClickedOnCell)
        return;
    tellHeldCells();
    m_inClickedOnCell = true;
    QList<int> joining;
    QSet<int> seen;
    int column = m_selectedColumn;
    for (const QModelIndex &index : selectedIndexes) {
        const auto [row, col] = sourceCell(index);
        if (!inRange(row) || col < 0 || col >= kColumnCount)
            continue;
        if (!seen.contains(row)) {
            seen.insert(row);
            joining.append(row);
        }
        column = col;
    }
    const int previousColumn = m_selectedColumn;
    m_selectedColumn = column;

    // The actions panel is recomputed once for the whole change, not once per row.
    bool actionsChanged = false;
    const QSet<int> joiningSet(joining.begin(), joining.end());
    const QList<int> before = m_selectedRows;
    for (int row : before) {
        if (joiningSet.contains(row))
            continue;
        // The mark goes where it was set: in the column selected before.
        if (inRange(row)) {
            setData(index(row, previousColumn), false, SelectionRole);
            actionsChanged |= removeActionFixture(row);
        }
        m_selectedRows.removeAll(row);
    }
    if (column != previousColumn) {
        // Rows that stay selected keep identifying; only their mark moves column.
        for (int row : std::as_const(m_selectedRows)) {
            if (CellFlags *old = cellFlags(row, previousColumn)) {
                old->setSelected(false);
                emit dataChanged(index(row, previousColumn), index(row, previousColumn), {SelectionRole});
            }
            if (CellFlags *now = cellFlags(row, column)) {
                now->setSelected(true);
                emit dataChanged(index(row, column), index(row, column), {SelectionRole});
            }
        }
    }
    const QSet<int> staying(m_selectedRows.begin(), m_selectedRows.end());
    for (int row : std::as_const(joining)) {
        if (staying.contains(row))
            continue;
        m_selectedRows.append(row);
        setData(index(row, column), true, SelectionRole);
        actionsChanged |= addActionFixture(row);
    }
    if (actionsChanged)
        refreshSupportedAction();

    if (m_sensorFetchOn) {
        clearSensorsData();
        if (m_selectedRows.size() == 1) {
            m_sensorRow = m_selectedRows.first();
            m_sensorUid = m_rows.at(m_sensorRow).devUID.value;
            emit triggerFixtureSensorDataFetch(m_sensorUid);
        }
    }
    m_sensorState = m_selectedRows.size() == 1;
    emit sensorStateChanged();
    m_inClickedOnCell = false;
}

// Every selected row leaves the selection (identify off), and the actions panel
// forgets its fixtures.
void RDM_ParameterTableModel::dropSelection()
{
    const QList<int> rows = m_selectedRows;
    m_selectedRows.clear();
    for (int row : rows) {
        if (inRange(row))
            setData(index(row, m_selectedColumn), false, SelectionRole);
    }
    if (!m_fixtureActions.isEmpty()) {
        m_fixtureActions.clear();
        refreshSupportedAction();
    }
}

void RDM_ParameterTableModel::updateModel()
{
    // A reset clears the view's selection without telling anyone: the mirror follows.
    dropSelection();
    tellHeldCells();
    beginResetModel();
    endResetModel();
    if (m_sensorState) {
        m_sensorState = false;
        emit sensorStateChanged();
    }
}

void RDM_ParameterTableModel::setEnablePanTiltSts(int row, const QString &sts)
{
    const qsizetype at = m_panTiltStsRows.indexOf(row);
    if (at < 0) {
        m_panTiltStsRows.append(row);
        m_enablePanTiltSts.append(sts);
    } else {
        m_enablePanTiltSts[at] = sts;
    }
    emit enableStatusChanged();
}

// Announced even for the same row: its fixture may have taken another self test, and the
// page's list shows only what the fixtures report.
void RDM_ParameterTableModel::setSelfTestActions(int row)
{
    m_selfTestActionRow = row;
    emit selfTestActionsChanged();
}

// ------------------------------------------------------------------ updates

namespace {
enum class Write {
    Label,
    EndpointUniverse,
    Personality,
    StartAddress,
    Plain,        // the column's catalog cell from bytes 0.. (1, 2 or 4 of them)
    Flag,         // 1 when byte 0 is 1
    MinusOne,     // byte 0 minus 1
    ModuleText,
    Curve,
    DeviceInfo,
    Ipv4Address,
    Ipv4Mask,
    DcOutput,
    Action
};

struct ChangeRule
{
    quint16 heldPid;
    Write write;
    int column; // -1: no column
};

constexpr quint16 h(quint16 wire) { return RDM_Pid::held(wire); }
using P = RDM_Pid;

// clang-format off
constexpr ChangeRule kChangeRules[] = {
    {h(P::DEVICE_LABEL), Write::Label, A::LABEL_ID},
    {h(P::ENDPOINT_TO_UNIVERSE), Write::EndpointUniverse, A::UNIVERSE_ID},
    {h(P::DMX_PERSONALITY), Write::Personality, A::MODE_ID},
    {h(P::DMX_START_ADDRESS), Write::StartAddress, A::ADDRESS_ID},
    {h(P::FIXTURE_ID), Write::Plain, A::FIXTURE_ID_ID},
    {h(P::DEVICE_INFO), Write::DeviceInfo, A::FIRMWARE_VERSION_ID},
    {SetRDMParameter::PSEUDO_PID_IPV4_ADDRESS, Write::Ipv4Address, A::IP_ADDRESS_ID},
    {SetRDMParameter::PSEUDO_PID_SUBNET_MASK, Write::Ipv4Mask, A::SUBNET_MASK_ID},
    {h(P::PAN_INVERT), Write::Flag, A::PAN_INVERT_ID},
    {h(P::TILT_INVERT), Write::Flag, A::TILT_INVERT_ID},
    {h(P::PAN_TILT_SWAP), Write::Flag, A::PAN_TILT_SWAP_ID},
    {h(P::COMPACT_MODE_ZINT), Write::Plain, A::COMPACT_MODE_VOSK_ID},
    {h(P::PIXEL_FLIP_MODE), Write::Plain, A::PIXEL_FLIP_MODE_ID},
    {h(P::SHOW_ID), Write::Plain, A::DMX_UCM_SHOW_ID_ID},
    {h(P::SHOW_KEY), Write::Plain, A::DMX_UCM_SHOW_KEY_ID},
    {h(P::RF_OUTPUT_POWER), Write::Plain, A::DMX_UCM_RF_OUTPUT_POWER_ID},
    {h(P::ANTENNA_TYPE), Write::MinusOne, A::DMX_UCM_ANTENNA_TYPE_ID},
    {h(P::UCM_CONNECTION_STATE), Write::Plain, A::DMX_UCM_CONNECTION_STATE_ID},
    {h(P::MODULE_MANUFACTURER), Write::ModuleText, A::DMX_UCM_MODULE_MANUFACTURER_ID},
    {h(P::MODULE_MODEL), Write::ModuleText, A::DMX_UCM_MODULE_MODEL_ID},
    {h(P::MODULE_FIRMWARE), Write::ModuleText, A::DMX_UCM_MODULE_FIRMWARE_ID},
    {h(P::DIMMER_CURVE), Write::Curve, A::DIMMER_CURVE_ID},
    {h(P::CURVE), Write::Curve, A::DIMMER_CURVE_ID},
    {h(P::COLOR_MODE), Write::Plain, A::COLOR_MODE_ID},
    {h(P::COLOR_OUTPUT_MODE), Write::Plain, A::COLOR_OUTPUT_MODE_ID},
    {h(P::MANUAL_CTC), Write::Plain, A::MANUAL_CTC_ID},
    {h(P::MANUAL_TINT), Write::Plain, A::MANUAL_TINT_ID},
    {h(P::KEYLIGHT_CALIBRATION), Write::Plain, A::KEYLIGHT_CALIBRATION_ID},
    {h(P::GOBO_CT_CORRECTION), Write::Plain, A::GOBO_CT_CORRECTION_ID},
    {h(P::END_COMPENSATION), Write::Plain, A::END_COMPENSATION_ID},
    {h(P::VIDEO_TRACKING), Write::Plain, A::VIDEO_TRACKING_ID},
    {h(P::STROBE_BEHAVIOR), Write::Plain, A::STROBE_BEHAVIOR_ID},
    {h(P::TUNGSTEN_MODE), Write::Plain, A::TUNGSTEN_MODE_ID},
    {h(P::FOLLOW_SPOT_MODE), Write::Plain, A::FOLLOW_SPOT_MODE_ID},
    {h(P::PAN_TILT_SPEED), Write::Plain, A::PAN_TILT_SPEED_ID},
    {h(P::EFFECTS_SPEED), Write::Plain, A::EFFECTS_SPEED_ID},
    {h(P::EFFECTS_SHORTCUTS), Write::Plain, A::EFFECTS_SHORTCUTS_ID},
    {h(P::FOCUS_TRACKING), Write::Plain, A::FOCUS_TRACKING_ID},
    {h(P::FRAMING_MODE), Write::Plain, A::FRAMING_MODE_ID},
    {h(P::HYPER_ZOOM), Write::Plain, A::HYPER_ZOOM_ID},
    {h(P::COOLING_MODE), Write::Plain, A::COOLING_MODE_ID},
    {h(P::STUDIO_MODE), Write::Plain, A::STUDIO_MODE_ID},
    {h(P::BEAM_SHAPER), Write::Plain, A::BEAM_SHAPER_ID},
    {h(P::EXTRA_BLACKOUT), Write::Plain, A::EXTRA_BLACKOUT_ID},
    {h(P::DISPLAY_AUTO_OFF), Write::Plain, A::DISPLAY_AUTO_OFF_ID},
    {h(P::DISPLAY_SHOW_ERRORS), Write::Plain, A::DISPLAY_SHOW_ERRORS_ID},
    {h(P::DISPLAY_INVERT), Write::Plain, A::DISPLAY_INVERT_ID},
    {h(P::DISPLAY_LEVEL), Write::Plain, A::DISPLAY_LEVEL_ID},
    {h(P::DISPLAY_CONTRAST), Write::Plain, A::DISPLAY_CONTRAST_ID},
    {h(P::POWER_LIMIT), Write::Plain, A::Power_Limit_ID},
    {h(P::HIBERNATION), Write::Plain, A::HIBERNATION_ID},
    {h(P::DMX_LOST_MODE), Write::Plain, A::DMX_Lost_Mode_ID},
    {h(P::STAND_ALONE_MODE), Write::Plain, A::STANDALONE_MODE_ID},
    {h(P::RESET_VIA_DMX), Write::Plain, A::RESET_VIA_DMX_ID},
    {h(P::LAMP_OFF_VIA_DMX), Write::Plain, A::LAMP_OFF_VIA_DMX_ID},
    {h(P::LAMP_ON_MODE), Write::Plain, A::LAMP_ON_MODE_ID},
    {h(P::LAMP_STATE), Write::Plain, A::LAMP_STATE_ID},
    {h(P::POWER_STATE), Write::Plain, A::POWER_STATE_ID},
    {h(P::DC_OUTPUT), Write::DcOutput, A::DC_OUTPUT_1_ID},
    {h(P::AUTO_EMPTY_WATER), Write::Plain, A::AUTO_EMPTY_WATER_ID},
    {h(P::PAN_TILT_LIMITS_ENABLED), Write::Plain, A::ENABLE_PAN_TILT_LIMITS_ID},
    {h(P::PAN_LIMIT_MIN), Write::Plain, A::PAN_LIMIT_MIN_ID},
    {h(P::PAN_LIMIT_MAX), Write::Plain, A::PAN_LIMIT_MAX_ID},
    {h(P::TILT_LIMIT_MIN), Write::Plain, A::TILT_LIMIT_MIN_ID},
    {h(P::TILT_LIMIT_MAX), Write::Plain, A::TILT_LIMIT_MAX_ID},
    {h(P::DEVICE_HOURS), Write::Plain, A::DEVICE_HOURS_ID},
    {h(P::DEVICE_HOURS_TOTAL), Write::Plain, A::DEVICE_HOURS_TOTAL_ID},
    {h(P::LAMP_HOURS), Write::Plain, A::LAMP_HOURS_ID},
    {h(P::LAMP_HOURS_TOTAL), Write::Plain, A::LAMP_HOURS_TOTAL_ID},
    {h(P::LAMP_STRIKES), Write::Plain, A::LAMP_STRIKES_ID},
    {h(P::DEVICE_POWER_CYCLES), Write::Plain, A::POWER_CYCLES_ID},
    {h(P::POWER_CYCLES_TOTAL), Write::Plain, A::POWER_CYCLES_TOTAL_ID},
    {h(P::FIXTURE_LENGTH), Write::Plain, A::FIXTURE_LENGTH_ID},
    {h(P::OUTDOOR_ACTION), Write::Action, -1},
    {h(P::FAN_CLEAN), Write::Action, -1},
    {h(P::PERFORM_SELFTEST), Write::Action, -1},
    {h(P::FACTORY_DEFAULTS), Write::Action, -1},
};
// clang-format on

// The cells a reset of the pan and tilt limits changes.
constexpr int kLimitColumns[] = {A::ENABLE_PAN_TILT_LIMITS_ID, A::PAN_LIMIT_MIN_ID, A::PAN_LIMIT_MAX_ID,
                                 A::TILT_LIMIT_MIN_ID, A::TILT_LIMIT_MAX_ID};

const ChangeRule *changeRule(quint16 heldPid)
{
    for (const ChangeRule &r : kChangeRules) {
        if (r.heldPid == heldPid)
            return &r;
    }
    return nullptr;
}

quint16 be16At(const SetRDMParameter &cell, int at)
{
    return quint16(cell.data[std::size_t(at)] << 8 | cell.data[std::size_t(at + 1)]);
}

// The bytes of a text cell: up to its length and the first zero byte.
QByteArray textBytes(const SetRDMParameter &cell)
{
    const int length = qMin(int(cell.length), SetRDMParameter::kDataSize);
    const auto *begin = reinterpret_cast<const char *>(cell.data.data());
    const int end = int(std::find(begin, begin + length, '\0') - begin);
    return QByteArray(begin, end);
}

// A plain cell's size in the change record.
int plainBytes(const Catalog::Cell &cell)
{
    return cell.byte ? 1 : cell.word ? 2 : 4;
}

RDM_Cell<quint8> *dcOutputCell(RDM_ConfigParameters &r, int output)
{
    switch (output) {
    case 1:
        return &r.dcOutput1;
    case 2:
        return &r.dcOutput2;
    case 3:
        return &r.dcOutput3;
    case 4:
        return &r.dcOutput4;
    default:
        return nullptr;
    }
}

void clearMarks(CellFlags &flags)
{
    flags.setSelected(false);
    flags.setModified(false);
}

// What a change cell needs before its value can be written.
int minimumLength(const ChangeRule &rule)
{
    switch (rule.write) {
    case Write::Label:
    case Write::ModuleText:
    case Write::DeviceInfo:
        return 0;
    case Write::EndpointUniverse:
    case Write::Ipv4Address:
    case Write::Ipv4Mask:
        return 4;
    case Write::StartAddress:
    case Write::DcOutput:
        return 2;
    case Write::Plain:
        return plainBytes(Catalog::column(rule.column)->cell);
    default:
        return 1;
    }
}
} // namespace

void RDM_ParameterTableModel::onNewFixtureParametersReceived(const RDM_ConfigParameters &parameters)
{
    const qint64 uid = parameters.devUID.value;
    // A fixture is read once; a second record for the same device is not a new row.
    if (m_subDevices.value(uid).contains(parameters.subDevice))
        return;
    m_subDevices[uid].append(parameters.subDevice);
    const int row = int(m_rows.size());
    tellHeldCells();
    beginInsertRows(QModelIndex(), row, row);
    m_rows.append(parameters);
    const auto stated = m_nodeStated.constFind(uid);
    if (stated != m_nodeStated.cend() && overArtNet(parameters.connectionType)) {
        m_rows.last().universe = stated->universe;
        m_rows.last().artNetOem.value = stated->oem;
    }
    m_rowsOfUid[uid].append(row);
    const int root = recountSubDevices(uid);
    m_discoveredFixtureCount = uint(m_rows.size());
    storeHeadText(uidKey(uid), parameters.subDevice, parameters.personality.value.modeText);
    endInsertRows();
    // Told only once the row is whole.
    emit dicoveredFixtureCountChanged();
    if (root >= 0 && root != row)
        emitCellChanged(root, A::SUB_DEVICE_COUNT_ID);
}

int RDM_ParameterTableModel::recountSubDevices(qint64 uid)
{
    const QList<int> rows = getRowValueListFromList(uid);
    for (int r : rows) {
        if (m_rows.at(r).subDevice != 0)
            continue;
        const quint16 count = quint16(rows.size() - 1);
        if (m_rows.at(r).subDeviceCount == count)
            return -1;
        m_rows[r].subDeviceCount = count;
        return r;
    }
    return -1;
}

void RDM_ParameterTableModel::onModifiedParametersReceived(const ModifiedFixture &modifiedFixture)
{
    for (auto it = modifiedFixture.modifiedParameters.cbegin(); it != modifiedFixture.modifiedParameters.cend();
         ++it) {
        const int row = getRowValueFromList(modifiedFixture.devUID, ushort(it.key()));
        if (row < 0)
            continue;
        for (const SetRDMParameter &cell : it.value()) {
            // An edit the table makes on the way (an address it corrects) may not
            // remove rows, but keep the index honest all the same.
            if (inRange(row) && m_rows.at(row).devUID.value == modifiedFixture.devUID)
                applyChange(row, cell);
        }
    }
}

void RDM_ParameterTableModel::applyChange(int row, const SetRDMParameter &cell)
{
    const bool refused = cell.nack != 0;
    if (refused)
        LOG_WARN(Q_FUNC_INFO,
                 cell.nack == 2   ? " No answer for "
                 : cell.nack == 3 ? " Not confirmed: "
                                  : " Data nack'ed for ",
                 QString::number(cell.pid, 16));
    const QString outcome = cell.nack == 3 ? actionNotConfirmedText(cell.pid)
                                           : RDM_NackReason::outcomeText(cell.nack, cell.nackReason);
    const ChangeRule *rule = changeRule(cell.pid);
    if (!rule || rule->write == Write::Action) {
        // An action the fixture acknowledged and then reported as not done is no success.
        noteActionOutcome(row, cell.pid, !refused && cell.notAsAsked ? actionNotDoneText(cell.pid) : outcome);
        if (rule)
            applyAction(row, cell);
        else if (!refused && cell.pid == RDM_Pid::held(RDM_Pid::PAN_TILT_RESET))
            forgetLimits(row);
        return;
    }
    if (rule->write == Write::Personality) {
        applyPersonality(row, cell);
        return;
    }
    RDM_ConfigParameters &record = m_rows[row];
    const bool complete = int(cell.length) >= minimumLength(*rule);
    if (!refused && !complete)
        LOG_WARN(Q_FUNC_INFO, "change cell too short, value kept", QString::number(cell.pid, 16), cell.length);
    const bool write = !refused && complete;
    int column = rule->column;
    int lastColumn = -1;
    int alsoColumn = -1;
    CellFlags *flags = nullptr;
    switch (rule->write) {
    case Write::Label:
        if (write) {
            // Labels are UTF-8 both ways; at most the 32 bytes a label has.
            record.label.value = RDM_ConfigParameters::fromFixtureText(
                RDM_ParameterEditRules::cutUtf8(textBytes(cell), RDM_ParameterEditRules::kLabelBytes));
        }
        flags = &record.label.flags;
        break;
    case Write::EndpointUniverse: {
        const quint16 endpoint = be16At(cell, 0);
        const quint16 universe = be16At(cell, 2);
        LOG_INFO(" recvd ", QString::number(cell.pid, 16), cell.nack, " EndPoint ", endpoint, " Universe ", universe);
        if (write) {
            record.endpoint = endpoint;
            record.universe = universe;
        }
        flags = &record.universeFlags;
        alsoColumn = A::LAST_USED_ADDRESS_ID;
        break;
    }
    case Write::StartAddress:
        if (write)
            record.dmxAddress.value = be16At(cell, 0);
        flags = &record.dmxAddress.flags;
        lastColumn = A::LAST_USED_ADDRESS_ID;
        break;
    case Write::Plain: {
        const Catalog::Cell &target = Catalog::column(column)->cell;
        if (write)
            target.storeBigEndian(record, cell.data);
        flags = target.flagsIn(record);
        break;
    }
    case Write::Flag: {
        RDM_Cell<quint8> &target = record.*(Catalog::column(column)->cell.byte);
        if (write)
            target.value = cell.data[0] == 1 ? 1 : 0;
        flags = &target.flags;
        break;
    }
    case Write::MinusOne:
        if (write)
            record.antennaType.value = quint8(cell.data[0] - 1);
        flags = &record.antennaType.flags;
        break;
    case Write::ModuleText: {
        RDM_Cell<QString> &target = record.*(Catalog::column(column)->cell.text);
        const QString text = QString::fromLatin1(textBytes(cell));
        // The poller reports the module texts again and again: an unchanged text
        // leaves the cell and its marks alone.
        if (!refused && text == target.value && target.flags.valid())
            return;
        if (write)
            target.value = text;
        flags = &target.flags;
        break;
    }
    case Write::Curve:
        if (write)
            record.dimmerCurve.value.current = cell.data[0];
        flags = &record.dimmerCurve.flags;
        break;
    case Write::DeviceInfo:
        if (write)
            record.firmwareVersion.value = QString::fromLatin1(
                reinterpret_cast<const char *>(cell.data.data()), qMin(int(cell.length), SetRDMParameter::kDataSize));
        flags = &record.firmwareVersion.flags;
        break;
    case Write::Ipv4Address:
    case Write::Ipv4Mask: {
        if (rule->write == Write::Ipv4Address && m_resetIpAsked.remove({record.devUID.value, record.subDevice}))
            noteActionOutcome(row, SetRDMParameter::PSEUDO_PID_IPV4_ADDRESS, outcome);
        if (refused) {
            refuseIpv4(row, outcome, cell.editSequence);
            return;
        }
        RDM_Cell<RDM_ConfigParameters::Ipv4Bytes> &target =
            rule->write == Write::Ipv4Address ? record.ipAddress : record.subnetMask;
        if (write)
            std::copy_n(cell.data.begin(), 4, target.value.begin());
        else if (cell.length == 0)
            target.flags.setValid(false);  // taken, but the fixture did not say which address it uses
        flags = &target.flags;
        break;
    }
    case Write::DcOutput: {
        const int output = cell.data[0];
        LOG_INFO("DC_OUTPUT onModified : ", cell.data[0], cell.data[1]);
        RDM_Cell<quint8> *target = dcOutputCell(record, output);
        if (!target) {
            if (refused)
                refuseDcOutputs(row, outcome, cell.editSequence);
            return;
        }
        if (write)
            target->value = cell.data[1];
        flags = &target->flags;
        column = A::DC_OUTPUT_1_ID + output - 1;
        break;
    }
    default:
        return;
    }
    // A cell the fixture could not be read for ("N/A") is known once it reports a value.
    // The curve's flag says whether the fixture names its curves itself, not whether it
    // was read: a curve number leaves it alone.
    if (write && flags && rule->write != Write::Curve)
        flags->setValid(true);
    // The value shown is what the fixture holds now; the cell still waits while a later
    // edit of it is out, and an earlier edit's outcome is not that edit's.
    if (endsWait(row, column, cell.editSequence)) {
        if (flags)
            clearMarks(*flags);
        noteOutcome(row, column, write && cell.notAsAsked ? notAsAskedText(row, column) : outcome);
    }
    emitCellChanged(row, column, lastColumn);
    if (alsoColumn >= 0)
        emitCellChanged(row, alsoColumn);
}

// A reset of the pan and tilt limits changed all five in the fixture: what the cells
// showed before no longer holds, so they show nothing known until the fixture reports
// them (the setter reads them back after the reset, in the same record).
void RDM_ParameterTableModel::forgetLimits(int row)
{
    for (int column : kLimitColumns) {
        CellFlags *flags = cellFlags(row, column);
        if (!flags)
            continue;
        flags->setValid(false);
        clearMarks(*flags);
        noteOutcome(row, column, QString());
        emitCellChanged(row, column);
    }
}

QString RDM_ParameterTableModel::actionNotDoneText(quint16 heldPid)
{
    switch (RDM_Pid::wire(heldPid)) {
    case RDM_Pid::FACTORY_DEFAULTS:
        return QStringLiteral("Not done: the fixture reports it is not at its factory defaults");
    case RDM_Pid::PERFORM_SELFTEST:
        return QStringLiteral("Not done: the fixture reports a self test still running");
    default:
        return QStringLiteral("Not done: the fixture reports another state");
    }
}

QString RDM_ParameterTableModel::actionNotConfirmedText(quint16 heldPid)
{
    switch (RDM_Pid::wire(heldPid)) {
    case RDM_Pid::FACTORY_DEFAULTS:
        return QStringLiteral("Not confirmed: the fixture's answer was lost or unclear, and it does not report "
                              "being at its factory defaults");
    case RDM_Pid::PERFORM_SELFTEST:
        // A fixture tells only whether some test runs: one may run that ran before.
        return QStringLiteral("Not confirmed: the fixture's answer was lost or unclear, and its state does not "
                              "show this self test started");
    default:
        return QStringLiteral("Not confirmed: the fixture's answer was lost or unclear");
    }
}

QString RDM_ParameterTableModel::notAsAskedText(int row, int column) const
{
    return QStringLiteral("Not taken as asked: the fixture holds ") + cellText(row, column);
}

void RDM_ParameterTableModel::noteOutcome(int row, int column, const QString &outcome)
{
    const RDM_ConfigParameters &record = m_rows.at(row);
    const std::tuple<qint64, quint16, int> key{record.devUID.value, record.subDevice, column};
    if (outcome.isEmpty())
        m_refusals.remove(key);
    else
        m_refusals.insert(key, outcome);
}

void RDM_ParameterTableModel::refuseIpv4(int row, const QString &outcome, quint32 sequence)
{
    RDM_ConfigParameters &record = m_rows[row];
    const bool addressWaits = record.ipAddress.flags.modified();
    const bool maskWaits = record.subnetMask.flags.modified();
    struct Answered
    {
        CellFlags *flags;
        int column;
        bool answered;
    };
    // Neither waiting (a reset of the address, say): the address was refused.
    const Answered cells[] = {{&record.ipAddress.flags, A::IP_ADDRESS_ID, addressWaits || !maskWaits},
                              {&record.subnetMask.flags, A::SUBNET_MASK_ID, maskWaits}};
    for (const Answered &cell : cells) {
        if (!cell.answered || !endsWait(row, cell.column, sequence))
            continue;
        clearMarks(*cell.flags);
        noteOutcome(row, cell.column, outcome);
        emitCellChanged(row, cell.column);
    }
    const QString key = uidKey(record.devUID.value);
    if (m_ipTexts.contains(key))
        m_ipTexts.insert(key, cellText(row, A::IP_ADDRESS_ID));
    if (m_subnetTexts.contains(key))
        m_subnetTexts.insert(key, cellText(row, A::SUBNET_MASK_ID));
}

void RDM_ParameterTableModel::refuseDcOutputs(int row, const QString &outcome, quint32 sequence)
{
    for (int output = 1; output <= 4; ++output) {
        RDM_Cell<quint8> *target = dcOutputCell(m_rows[row], output);
        const int column = A::DC_OUTPUT_1_ID + output - 1;
        if (!target->flags.modified() || !endsWait(row, column, sequence))
            continue;
        clearMarks(target->flags);
        noteOutcome(row, column, outcome);
        emitCellChanged(row, column);
    }
}

void RDM_ParameterTableModel::noteActionOutcome(int row, quint16 heldPid, const QString &outcome)
{
    const FixtureKey key{m_rows.at(row).devUID.value, m_rows.at(row).subDevice};
    // The answer to a PID two actions send is the outcome of the one sent first.
    std::optional<int> answered;
    const auto asked = m_sharedPidActionsAsked.find(key);
    if (asked != m_sharedPidActionsAsked.end()) {
        for (int i = 0; i < asked->size() && !answered; ++i) {
            if (fixtureAction(asked->at(i))->heldPid == heldPid)
                answered = asked->takeAt(i);
        }
        if (asked->isEmpty())
            m_sharedPidActionsAsked.erase(asked);
    }
    bool changed = false;
    for (const FixtureAction &action : kFixtureActions) {
        if (action.heldPid != heldPid || (answered && action.action != *answered))
            continue;
        QMap<FixtureKey, QString> &refusals = m_actionRefusals[action.action];
        if (refusals.value(key) == outcome)
            continue;
        if (outcome.isEmpty())
            refusals.remove(key);
        else
            refusals.insert(key, outcome);
        changed = true;
    }
    if (changed)
        emit actionRefusalsChanged();
}

bool RDM_ParameterTableModel::forgetRefusals(qint64 uid, quint16 subDevice)
{
    for (auto it = m_refusals.begin(); it != m_refusals.end();) {
        if (std::get<0>(it.key()) == uid && std::get<1>(it.key()) == subDevice)
            it = m_refusals.erase(it);
        else
            ++it;
    }
    for (auto it = m_awaitedEdits.begin(); it != m_awaitedEdits.end();) {
        if (std::get<0>(it.key()) == uid && std::get<1>(it.key()) == subDevice)
            it = m_awaitedEdits.erase(it);
        else
            ++it;
    }
    m_resetIpAsked.remove({uid, subDevice});
    m_sharedPidActionsAsked.remove({uid, subDevice});
    bool changed = false;
    for (QMap<FixtureKey, QString> &refusals : m_actionRefusals)
        changed = refusals.remove({uid, subDevice}) > 0 || changed;
    return changed;
}

void RDM_ParameterTableModel::applyPersonality(int row, const SetRDMParameter &cell)
{
    if (cell.nack == 0) {
        PersonalityInfo &modes = m_rows[row].personality.value;
        const quint8 current = cell.data[0];
        // The setter reports only the personality; its footprint is the row's own.
        std::optional<quint16> footprint;
        if (cell.length >= 3)
            footprint = be16At(cell, 1);
        else if (cell.length >= 1 && current >= 1 && current <= modes.footprints.size())
            footprint = modes.footprints.at(current - 1);
        if (!footprint) {
            LOG_WARN(Q_FUNC_INFO, "personality without a footprint, mode kept", current, cell.length);
        } else {
            const quint32 limit = 513u - *footprint;
            if (*footprint <= 513 && m_rows.at(row).dmxAddress.value > limit)
                editCell(row, A::ADDRESS_ID, QVariant(int(limit)), true);
            PersonalityInfo &now = m_rows[row].personality.value;
            // The setter's record (the mode alone) of another mode: the old mode's list
            // goes until the new one is read back. The poller's record (with the
            // footprint) comes with the new mode's list, read before it or beside it.
            if (cell.length < 3 && now.current != current)
                m_slotListTexts[uidKey(m_rows.at(row).devUID.value)].remove(m_rows.at(row).subDevice);
            now.current = current;
            now.footprint = *footprint;
            now.modeText = RDM_ShownValue::modeText(now);
            storeHeadText(uidKey(m_rows.at(row).devUID.value), m_rows.at(row).subDevice, now.modeText);
            emit modeListAvailabilityChanged();
        }
    }
    if (endsWait(row, A::MODE_ID, cell.editSequence)) {
        clearMarks(m_rows[row].personality.flags);
        noteOutcome(row, A::MODE_ID, cell.nack == 0 && cell.notAsAsked
                                         ? notAsAskedText(row, A::MODE_ID)
                                         : RDM_NackReason::outcomeText(cell.nack, cell.nackReason));
    }
    emitCellChanged(row, A::MODE_ID);
    emitCellChanged(row, A::LAST_USED_ADDRESS_ID);
}

void RDM_ParameterTableModel::applyAction(int row, const SetRDMParameter &cell)
{
    const bool write = cell.nack == 0 && cell.length >= 1;
    RDM_ConfigParameters &record = m_rows[row];
    switch (RDM_Pid::wire(cell.pid)) {
    case RDM_Pid::OUTDOOR_ACTION:
        clearMarks(record.outdoorAction.flags);
        if (write) {
            record.outdoorAction.value = cell.data[0];
            m_outdoorActions = outdoorActionText(cell.data[0]);
            emit outdoorActionsChanged();
        }
        break;
    case RDM_Pid::FAN_CLEAN:
        clearMarks(record.fanClean.flags);
        if (write) {
            record.fanClean.value = cell.data[0];
            m_fanCleanSts = false;
            emit fanCleanSTSChanged();
            for (int r : actionRows()) {
                if (m_rows.at(r).fanClean.value != 0) {
                    m_fanCleanSts = true;
                    emit fanCleanSTSChanged();
                }
            }
        }
        break;
    case RDM_Pid::PERFORM_SELFTEST: {
        clearMarks(record.selfTest.flags);
        SelfTestInfo &tests = record.selfTest.value;
        if (cell.nack == 0 && cell.length == 0 && cell.notAsAsked == 0) {
            // A start or stop the fixture took: the request names the test, 0 stops.
            tests.state = cell.data[0];
            tests.running = cell.data[0] != 0;
        } else if (cell.nack == 0 && cell.data[0] == 0) {
            // The fixture's own state (read back, followed, queued) says only whether a
            // test runs, never which: none running ends the one started here; one
            // running is shown only as the test started here.
            tests.running = false;
        }
        LOG_WARN(" ack for self-test ", tests.state, tests.running ? "running" : "none running");
        setSelfTestActions(row);
        break;
    }
    case RDM_Pid::FACTORY_DEFAULTS:
        clearMarks(record.factoryDefaults.flags);
        if (write) {
            record.factoryDefaults.value = cell.data[0] == 1 ? 1 : 0;
            if (!m_fixtureActions.isEmpty()) {
                m_actionsFactoryDefaultSts = true;
                emit actionsFactoryDefaultSTSChanged();
                for (int r : actionRows()) {
                    if (m_rows.at(r).factoryDefaults.value == 0) {
                        m_actionsFactoryDefaultSts = false;
                        emit actionsFactoryDefaultSTSChanged();
                    }
                }
            }
        }
        break;
    default:
        break;
    }
}

void RDM_ParameterTableModel::onModifiedListsReceived(const QString &UID, const QString &slotsDescriptionList,
                                                      const QString &slotsDescriptionRaw, ushort subDev)
{
    Q_UNUSED(slotsDescriptionRaw);
    m_slotListTexts[UID].insert(subDev, RDM_ModeListText::isUnfinished(slotsDescriptionList)
                                            ? RDM_ModeListText::notReadText()
                                            : slotsDescriptionList);
    const int row = getRowValueFromList(UID.toLongLong(), subDev);
    if (row < 0)
        return;
    storeHeadText(UID, subDev, m_rows.at(row).personality.value.modeText);
    // The list usually arrives after the mode it belongs to was announced: the Mode
    // cell's info icon must learn that a list is there now.
    emit modeListAvailabilityChanged();
}

void RDM_ParameterTableModel::onModifiedListsReceived(const QString &UID, const QString &slotsDescriptionList,
                                                      const QString &slotsDescriptionRaw)
{
    onModifiedListsReceived(UID, slotsDescriptionList, slotsDescriptionRaw, 0);
}

void RDM_ParameterTableModel::onModifiedListsReceived(const QString &UID, const QString &slotsDescriptionList)
{
    onModifiedListsReceived(UID, slotsDescriptionList, QString(), 0);
}

// The row numbers the table keeps (selection, sensor panel, self tests, pan/tilt
// texts) follow the rows: the removed row's are dropped, later ones move up.
void RDM_ParameterTableModel::forgetRow(int removed)
{
    QList<int> selected;
    for (int r : std::as_const(m_selectedRows)) {
        if (r != removed)
            selected.append(r > removed ? r - 1 : r);
    }
    m_selectedRows = selected;
    auto shift = [removed](int &r) {
        if (r == removed)
            r = -1;
        else if (r > removed)
            --r;
    };
    shift(m_sensorRow);
    shift(m_selfTestListRow);
    shift(m_selfTestActionRow);
    for (qsizetype i = m_panTiltStsRows.size() - 1; i >= 0; --i) {
        if (m_panTiltStsRows[i] == removed) {
            m_panTiltStsRows.removeAt(i);
            m_enablePanTiltSts.removeAt(i);
        } else if (m_panTiltStsRows[i] > removed) {
            --m_panTiltStsRows[i];
        }
    }
}

void RDM_ParameterTableModel::onExistingFixtureRemoved(qlonglong devUID, ushort subDev)
{
    LOG_INFO(Q_FUNC_INFO, QString::number(devUID, 16), subDev);
    for (;;) {
        int row = -1;
        for (int r : m_rowsOfUid.value(devUID)) {
            if (subDev == 0 || m_rows.at(r).subDevice == subDev) {
                row = r;
                break;
            }
        }
        if (row < 0)
            break;
        const quint16 removedSub = m_rows.at(row).subDevice;
        // The actions panel lets the fixture go before its row does.
        clearSupportedAction(row);
        const bool sensorsGo = inRange(m_sensorRow) && m_rows.at(m_sensorRow).devUID.value == devUID;
        const int selfTestList = m_selfTestListRow;
        const int selfTestAction = m_selfTestActionRow;
        const qsizetype panTiltTexts = m_enablePanTiltSts.size();

        tellHeldCells();
        beginRemoveRows(QModelIndex(), row, row);
        if (sensorsGo) {
            clearSensorsData();
            m_sensorState = false;
        }
        auto sub = m_subDevices.find(devUID);
        if (sub != m_subDevices.end()) {
            sub->removeAll(int(removedSub));
            if (sub->isEmpty() || subDev == 0)
                m_subDevices.erase(sub);
        }
        m_rows.removeAt(row);
        forgetIndexedRow(devUID, row);
        forgetRow(row);
        const bool actionRefusalsGo = forgetRefusals(devUID, removedSub);
        m_discoveredFixtureCount = uint(m_rows.size());
        endRemoveRows();
        if (actionRefusalsGo)
            emit actionRefusalsChanged();

        emit dicoveredFixtureCountChanged();
        if (sensorsGo)
            emit sensorStateChanged();
        if (selfTestList == row)
            emit selfTestListChanged();
        if (selfTestAction == row)
            emit selfTestActionsChanged();
        if (panTiltTexts != m_enablePanTiltSts.size())
            emit enableStatusChanged();
        // The root row counts the sub-devices still shown.
        const int root = recountSubDevices(devUID);
        if (root >= 0)
            emitCellChanged(root, A::SUB_DEVICE_COUNT_ID);
    }
    if (subDev == 0 || !m_rowsOfUid.contains(devUID))
        m_nodeStated.remove(devUID);
}

void RDM_ParameterTableModel::onExistingFixtureRemoved(qlonglong devUID)
{
    onExistingFixtureRemoved(devUID, 0);
}

void RDM_ParameterTableModel::onRemoveAllFixture()
{
    if (m_rows.isEmpty())
        return;
    tellHeldCells();
    beginRemoveRows(QModelIndex(), 0, int(m_rows.size()) - 1);
    clearSensorsData();
    m_sensorState = false;
    m_rows.clear();
    m_rowsOfUid.clear();
    m_subDevices.clear();
    m_nodeStated.clear();
    // No row number kept before means anything now.
    m_selectedRows.clear();
    m_sensorRow = -1;
    m_selfTestListRow = -1;
    m_selfTestActionRow = -1;
    m_panTiltStsRows.clear();
    m_enablePanTiltSts.clear();
    m_fixtureActions.clear();
    m_discoveredFixtureCount = 0;
    m_refusals.clear();
    m_awaitedEdits.clear();
    const bool actionRefusals = !m_actionRefusals.isEmpty();
    m_actionRefusals.clear();
    m_resetIpAsked.clear();
    m_sharedPidActionsAsked.clear();
    endRemoveRows();
    if (actionRefusals)
        emit actionRefusalsChanged();
    emit sensorStateChanged();
    emit dicoveredFixtureCountChanged();
    emit selfTestListChanged();
    emit selfTestActionsChanged();
    emit enableStatusChanged();
    refreshSupportedAction();
}

void RDM_ParameterTableModel::onUpdateEthPacket(qlonglong devUID, const ETH_Packet &eth)
{
    m_nodeStated.insert(devUID, {eth.universe, quint16(eth.OEM)});
    for (int row = 0; row < m_rows.size(); ++row) {
        RDM_ConfigParameters &record = m_rows[row];
        if (record.devUID.value != devUID)
            continue;
        LOG_INFO("universe update ", row, eth.universe);
        record.universe = eth.universe;
        record.artNetOem.value = quint16(eth.OEM);
        clearMarks(record.universeFlags);
        clearMarks(record.artNetOem.flags);
        emitCellChanged(row, A::ARTNET_OEM_ID);
        emitCellChanged(row, A::UNIVERSE_ID);
        emitCellChanged(row, A::LAST_USED_ADDRESS_ID);
    }
}

void RDM_ParameterTableModel::onUniverseAnswered(qlonglong devUID, ushort asked, int answer, ushort stated)
{
    using Answer = RDM_Communication::PortAddressAnswer;
    QString outcome;
    std::optional<quint16> universe;
    switch (answer) {
    case Answer::Taken:
        universe = quint16(asked + 1);
        break;
    case Answer::OtherAddress:
        universe = quint16(stated + 1);
        outcome = QStringLiteral("Refused: the node states universe %1").arg(int(stated) + 1);
        break;
    case Answer::NotSent:
        outcome = RDM_NackReason::outcomeText(RDM_ChangeConversion::kNotSent, 0);
        break;
    case Answer::Unaddressable: {
        const QString why = Answer::unaddressableText();
        outcome = why.left(1).toUpper() + why.mid(1);
        break;
    }
    default:
        outcome = RDM_NackReason::outcomeText(2, 0);
        break;
    }
    const auto known = m_nodeStated.find(devUID);
    if (universe && known != m_nodeStated.end())
        known->universe = *universe;
    for (int row = 0; row < m_rows.size(); ++row) {
        RDM_ConfigParameters &record = m_rows[row];
        if (record.devUID.value != devUID || !overArtNet(record.connectionType))
            continue;
        LOG_INFO("universe answer ", row, answer, universe.value_or(0));
        if (universe)
            record.universe = *universe;
        clearMarks(record.universeFlags);
        noteOutcome(row, A::UNIVERSE_ID, outcome);
        emitCellChanged(row, A::UNIVERSE_ID);
        emitCellChanged(row, A::LAST_USED_ADDRESS_ID);
    }
}

void RDM_ParameterTableModel::onLatestVersionUpdated(qlonglong devUID, ushort subDev, const LatestVersion &ver)
{
    const int row = getRowValueFromList(devUID, subDev);
    if (row < 0)
        return;
    m_rows[row].latestFirmware = ver;
    emitCellChanged(row, A::LATEST_FIRMWARE_ID);
}
