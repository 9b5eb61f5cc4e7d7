#include "standalone/RDM_SelectTableModel.h"

#include "rdm/transport/RDM_NackReason.h"
#include "rdm/records/RDM_ChangeConversion.h"

#include <algorithm>
#include <utility>

#include "rdm/table/FilterGroupSignals.h"
#include "rdm/table/IdentifyRequest.h"
#include "gdtf/GdtfDescriptionReader.h"
#include "gdtf/GdtfModeCache.h"
#include "gdtf/GdtfLibrary.h"
#include "rdm/table/CellSelectionRule.h"
#include "LogMacros.h"
#include "rdm/records/PersonalityModeName.h"
#include "rdm/records/RDM_ModeListText.h"
#include "rdm/records/RDM_ShownValue.h"
#include "rdm/records/RDM_Pid.h"
#include "rdm/table/RDM_ParameterEditRules.h"
#include "rdm/table/RDM_ParameterSortFilter.h"
#include "rdm/table/RDM_Table_Parameters.h"
#include "utility/StoreIfChanged.h"
// Scene editor
#include <QMetaMethod>
#include <QMutexLocker>
#include <QScopeGuard>
#include <QThread>

#include "standalone/StandAlone_Commands.h"
// Show files
#include "standalone/StandAlone_ShowFile.h"
#include "standalone/StandAlone_ShowLinker.h"
#include "standalone/StandAlone_ShowModelLookup.h"
#include "standalone/StandAlone_SceneChannels.h"
#include "utility/DocumentsFolder.h"
#include "utility/LibraryPaths.h"
// Show list
#include <QDir>
#include <QThread>

#include "utility/FileUrl.h"
#include "utility/RemoveNested.h"

namespace RDM_SelectTableModelDetail {
using SelectColumns = RDM_Table_Parameters;
const QString kSelectCableFilterWord = QStringLiteral("Tovrek Orbanis Cable");
const QString kSelectEthernetFilterWord = QStringLiteral("Ethernet");
const QString kSelectEndMark = QStringLiteral("**End**");
const QString kSelectEmptyInfo = QStringLiteral("\n\n\n Empty \n\n\n");
constexpr quint16 kSelectHeldFixtureId = RDM_Pid::held(RDM_Pid::FIXTURE_ID);
constexpr quint16 kSelectHeldLabel = RDM_Pid::held(RDM_Pid::DEVICE_LABEL);
constexpr quint16 kSelectHeldPersonality = RDM_Pid::held(RDM_Pid::DMX_PERSONALITY);
constexpr quint16 kSelectHeldStandAlone = RDM_Pid::held(RDM_Pid::STAND_ALONE_MODE);
constexpr quint16 kSelectHeldDmxLost = RDM_Pid::held(RDM_Pid::DMX_LOST_MODE);
constexpr quint16 kSelectMaxFixtureId = 9999;
// Scene editor
constexpr quint16 kSelectHeldPresetLimit = RDM_Pid::held(RDM_Pid::PRESET_PLAYBACK_LIMIT);
// Live output and capture refuse a mode of this many channels or more.
constexpr int kSelectEditorChannelLimit = 223;
const QString kSelectReadoutText = QStringLiteral("Channel Readout is in progress.\n  Please wait ......");
const QString kSelectListNotReadText =
    QStringLiteral("The channel list of fixture(s) %1 could not be read; read it again.");
const QString kSelectUnsupportedText = QStringLiteral(
    "Stand-Alone Programming not supported in the selected DMX Mode(s). Please select a DMX Mode with less "
    "channels for Stand-Alone Programming.");

quint16 selectBigEndian(const SetRDMParameter &p, int at)
{
    return quint16((p.data[at] << 8) | p.data[at + 1]);
}
} // namespace RDM_SelectTableModelDetail

namespace RDM_SelectTableModelDetail {
// A copy of what `mutex` guards, taken under it (the lists and maps are implicitly
// shared: the copy is cheap and stays valid after the lock is let go).
template <typename Mutex, typename T>
T lockedCopy(Mutex &mutex, const T &guarded)
{
    QMutexLocker lock(&mutex);
    return guarded;
}

// Scene numbers in ascending order as the user reads them: runs as "4 to 255".
QString sceneRanges(const QList<int> &numbers)
{
    QStringList parts;
    for (qsizetype i = 0; i < numbers.size();) {
        qsizetype j = i;
        while (j + 1 < numbers.size() && numbers.at(j + 1) == numbers.at(j) + 1)
            ++j;
        parts.append(j > i ? QStringLiteral("%1 to %2").arg(numbers.at(i)).arg(numbers.at(j))
                           : QString::number(numbers.at(i)));
        i = j + 1;
    }
    return parts.join(QStringLiteral(", "));
}

// One sentence of a failure text with the fixtures' names at its last place marker;
// nothing when no fixture is named.
void appendFailure(QStringList &sentences, const QString &text, const QStringList &named)
{
    if (!named.isEmpty())
        sentences.append(text.arg(named.join(QStringLiteral(", "))));
}
} // namespace RDM_SelectTableModelDetail

using namespace RDM_SelectTableModelDetail;

QStringList RDM_SelectTableModel::columnTitles()
{
    return {QStringLiteral("Select"), QStringLiteral("Connection"), QStringLiteral("Manufacturer"),
            QStringLiteral("Model"),  QStringLiteral("Label"),      QStringLiteral("Fixture ID"),
            QStringLiteral("Mode")};
}

RDM_SelectTableModel::RDM_SelectTableModel(RDM_Communication *usb, RDM_Communication *artNet, QObject *parent)
    : ColumnWidthTableModel(columnTitles(), widthKeyPrefix(), defaultWidths(), columnOrder(), parent)
    , m_usb(usb)
    , m_artNet(artNet)
{
    for (const QString &group : groupNames())
        m_filters.insert(group, Filter_Parameters());
    // Scene editor: one job thread, one live-output thread; the commands find a
    // fixture's link by its row.
    m_jobs.setMaxThreadCount(1);
    m_liveJobs.setMaxThreadCount(1);
    m_commands = new StandAlone_Commands(
        usb, artNet,
        [this](qlonglong devUID, ushort subDev) -> std::optional<int> {
            QMutexLocker lock(&m_editorLock);
            for (auto it = m_connectionTypes.cbegin(); it != m_connectionTypes.cend(); ++it) {
                if (it.key().first == devUID && (subDev == 0 || it.key().second == subDev))
                    return it.value();
            }
            return std::nullopt;
        },
        StandAlone_CommandsTimings{}, this);
}

RDM_SelectTableModel::~RDM_SelectTableModel()
{
    waitForJobs();
}

const QStringList &RDM_SelectTableModel::groupNames()
{
    return Filter_Parameters::groupNames();
}

void RDM_SelectTableModel::setGdtfLibrary(GdtfLibrary *library)
{
    if (m_library)
        disconnect(m_library, nullptr, this, nullptr);
    m_library = library;
    if (!m_library)
        return;
    connect(m_library, &GdtfLibrary::relinkRequested, this, &RDM_SelectTableModel::relinkGdtf);
    connect(m_library, &GdtfLibrary::refusedFilesChanged, this, &RDM_SelectTableModel::refusedGdtfFilesChanged);
    connect(m_library, &GdtfLibrary::partlyReadFilesChanged, this,
            &RDM_SelectTableModel::partlyReadGdtfFilesChanged);
    // Every other announcement of the library that the table declares too (the same
    // name and arguments: its files count, the viewer's lists, indexes and selection,
    // the sync status) reaches the pages through the table's signal.
    const QMetaObject *from = m_library->metaObject();
    for (int i = QObject::staticMetaObject.methodCount(); i < from->methodCount(); ++i) {
        const QMetaMethod signal = from->method(i);
        if (signal.methodType() != QMetaMethod::Signal)
            continue;
        const int own = metaObject()->indexOfSignal(signal.methodSignature().constData());
        if (own >= 0)
            connect(m_library, signal, this, metaObject()->method(own));
    }
    emit dmxTableModelChanged();
}

QStringList RDM_SelectTableModel::refusedGdtfFiles() const
{
    return m_library ? m_library->refusedFiles() : QStringList();
}

QStringList RDM_SelectTableModel::partlyReadGdtfFiles() const
{
    return m_library ? m_library->partlyReadFiles() : QStringList();
}

int RDM_SelectTableModel::gdtfFilesCount() const
{
    return m_library ? m_library->gdtfFilesCount() : 0;
}

QStringList RDM_SelectTableModel::fwTopImage() const
{
    return m_library ? m_library->fwTopImage() : QStringList();
}

template <typename Call, typename... Args>
void RDM_SelectTableModel::toLibrary(Call call, Args &&...args) const
{
    if (m_library)
        (m_library->*call)(std::forward<Args>(args)...);
}

void RDM_SelectTableModel::setFwImage(QString devid) { toLibrary(&GdtfLibrary::setFwImage, devid); }

// ---- the table --------------------------------------------------------------------

int RDM_SelectTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QHash<int, QByteArray> RDM_SelectTableModel::roleNames() const
{
    return {{ParameterValueRole, "parameterValue"},
            {SelectionRole, "selection"},
            {ModifiedRole, "modified"},
            {DeviceModeTypeListRole, "deviceModeTypeList"},
            {RefusalRole, "refusal"}};
}

const CellFlags *RDM_SelectTableModel::columnFlags(const RDM_ConfigParameters &r, int column)
{
    switch (column) {
    case SelectColumns::SELECT_SELECT_ID:
        return &r.selectMark;
    case SelectColumns::SELECT_CONNECTION_ID:
        return &r.connection.flags;
    case SelectColumns::SELECT_MANUFACTURER_ID:
        return &r.manufacturer.flags;
    case SelectColumns::SELECT_MODEL_ID:
        return &r.model.flags;
    case SelectColumns::SELECT_LABEL_ID:
        return &r.label.flags;
    case SelectColumns::SELECT_FIXTURE_ID_ID:
        return &r.fixtureId.flags;
    case SelectColumns::SELECT_MODE_ID:
        return &r.personality.flags;
    default:
        return nullptr;
    }
}

CellFlags *RDM_SelectTableModel::columnFlags(RDM_ConfigParameters &r, int column)
{
    return const_cast<CellFlags *>(columnFlags(std::as_const(r), column));
}

const CellFlags *RDM_SelectTableModel::cellFlags(int row, int column) const
{
    return inRange(row) ? columnFlags(m_rows.at(row), column) : nullptr;
}

CellFlags *RDM_SelectTableModel::cellFlags(int row, int column)
{
    // Through the list's own writable access: the copies of the rows handed to jobs share
    // its data, and a mark written into that shared data would change them under the
    // job that reads them on its thread.
    return inRange(row) ? columnFlags(m_rows[row], column) : nullptr;
}

QVariant RDM_SelectTableModel::modeTexts(const PersonalityInfo &p)
{
    if (p.count != p.descriptions.size())
        return QVariant();
    QStringList modes;
    for (int i = 0; i < p.descriptions.size(); ++i)
        modes.append(QStringLiteral("%1: %2").arg(i + 1).arg(p.descriptions.at(i)));
    return modes;
}

QVariant RDM_SelectTableModel::markData(const CellFlags *flags, int role)
{
    if (!flags)
        return QVariant();
    if (role == SelectionRole)
        return flags->selected();
    if (role == ModifiedRole)
        return flags->modified();
    return QVariant();
}

QVariant RDM_SelectTableModel::fixtureCellValue(const RDM_ConfigParameters &r, int column)
{
    switch (column) {
    case SelectColumns::SELECT_CONNECTION_ID:
        return r.connection.value;
    case SelectColumns::SELECT_MANUFACTURER_ID:
        return r.manufacturer.valid() ? r.manufacturerText() : RDM_ShownValue::notRead();
    case SelectColumns::SELECT_MODEL_ID:
        return r.model.valid() ? r.modelText() : RDM_ShownValue::notRead();
    case SelectColumns::SELECT_LABEL_ID:
        return r.label.valid() ? QVariant(r.label.value) : QVariant(RDM_ShownValue::notRead());
    case SelectColumns::SELECT_FIXTURE_ID_ID:
        return r.fixtureId.valid() ? QVariant(int(r.fixtureId.value)) : QVariant(RDM_ShownValue::notRead());
    default:
        return r.personality.valid() ? r.personality.value.modeText : RDM_ShownValue::notRead();
    }
}

QVariant RDM_SelectTableModel::data(const QModelIndex &index, int role) const
{
    const int row = index.row();
    const int column = index.column();
    if (!inRange(row))
        return QVariant();
    const RDM_ConfigParameters &r = m_rows.at(row);
    if (role == DeviceModeTypeListRole)
        return column == SelectColumns::SELECT_MODE_ID ? modeTexts(r.personality.value) : QVariant();
    if (role == RefusalRole) {
        const auto found = m_refusals.constFind({r.devUID.value, int(r.subDevice), column});
        return found == m_refusals.cend() ? QVariant() : QVariant(*found);
    }
    const CellFlags *flags = cellFlags(row, column);
    if (!flags || role != ParameterValueRole)
        return markData(flags, role);
    if (column == SelectColumns::SELECT_SELECT_ID)
        return r.selectMark.valid();
    return fixtureCellValue(r, column);
}

bool RDM_SelectTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const int row = index.row();
    const int column = index.column();
    CellFlags *flags = cellFlags(row, column);
    if (!flags || role < ParameterValueRole || role > ModifiedRole)
        return false;
    // While every fixture flashes, a cell the user leaves must not stop its fixture: the
    // chosen cells rejoin the setter's selection when the highlight goes off. While the
    // page is hidden they stay out of it.
    if (role == SelectionRole && !m_highlightOn && m_pageShown)
        sendIdentify(m_rows.at(row), value.toBool());
    const bool on = value.toBool();
    if (column == SelectColumns::SELECT_SELECT_ID) {
        if (role == ParameterValueRole) {
            flags->setValid(on);
            const QPair<qlonglong, int> key{m_rows.at(row).devUID.value, int(m_rows.at(row).subDevice)};
            QMutexLocker lock(&m_editorLock);
            if (on)
                m_ticked.insert(key);
            else
                m_ticked.remove(key);
        }
        else if (role == SelectionRole)
            flags->setSelected(on);
        else
            flags->setModified(on);
    } else if (role == SelectionRole) {
        flags->setSelected(on);
    } else if (role == ModifiedRole && column != SelectColumns::SELECT_MANUFACTURER_ID && column != SelectColumns::SELECT_MODEL_ID) {
        flags->setModified(on);
    }
    emit dataChanged(index, index, {role});
    return true;
}

void RDM_SelectTableModel::sendIdentify(const RDM_ConfigParameters &row, bool on)
{
    emit setRDMParameter(identifyRequest(row.devUID.value, row.subDevice, row.connectionType, on));
}

void RDM_SelectTableModel::sendChosenIdentify(bool on)
{
    SetRDMParameter request = identifyRequest(on);
    for (int row = 0; row < m_rows.size(); ++row) {
        for (int column = 0; column < kColumnCount; ++column) {
            const CellFlags *flags = cellFlags(row, column);
            if (flags && flags->selected()) {
                const RDM_ConfigParameters &r = m_rows.at(row);
                request.addTarget(r.devUID.value, r.subDevice, r.connectionType);
                break;
            }
        }
    }
    if (!request.deviceList.isEmpty())
        emit setRDMParameter(request);
}

// ---- admission, insertion and removal ---------------------------------------------

bool RDM_SelectTableModel::admitted(const RDM_ConfigParameters &r)
{
    return r.isMakerFixture && r.manualModeSupported.valid() && r.capturePresetSupported.valid()
           && r.presetPlaybackSupported.valid() && r.presetFlags.valid() && r.standAloneMode.valid()
           && r.dmxLostModeAgain.valid();
}

void RDM_SelectTableModel::onNewFixtureParametersReceived(RDM_ConfigParameters rdmParaObj)
{
    if (!admitted(rdmParaObj)) {
        LOG_INFO("RDM_SelectTableModel::onNewFixtureParametersReceived Not supported",
                 QString::number(rdmParaObj.devUID.value, 16), rdmParaObj.isMakerFixture,
                 rdmParaObj.manualModeSupported.valid(), rdmParaObj.capturePresetSupported.valid(),
                 rdmParaObj.presetPlaybackSupported.valid(), rdmParaObj.presetFlags.valid(),
                 rdmParaObj.standAloneMode.valid(), rdmParaObj.dmxLostModeAgain.valid());
        return;
    }
    const QString uid = uidKey(rdmParaObj.devUID.value);
    m_parked[uid][rdmParaObj.subDevice] = rdmParaObj;
    check_ZELTIX1499(uid);
}

void RDM_SelectTableModel::check_ZELTIX1499(QString devUID)
{
    const auto it = m_parked.constFind(devUID);
    if (it == m_parked.cend())
        return;
    if (it->size() == 1) {
        if (!m_shown.contains(devUID))
            processNewFixtureParameters(it->first());
        return;
    }
    const QList<int> subDevices = it->keys();
    for (int sub : subDevices) {
        if (m_shown.value(devUID).contains(sub))
            processRemoveFixtureParameters(devUID.toLongLong(), ushort(sub));
    }
}

QStringList RDM_SelectTableModel::filterValues(const RDM_ConfigParameters &r)
{
    QString connection;
    if (r.connectionType == USB_CABLE)
        connection = kSelectCableFilterWord;
    else if (r.connectionType == ETHERNET || r.connectionType == ETHERNET_ARTNET)
        connection = kSelectEthernetFilterWord;
    // The texts the table shows, so that the proxy compares like with like.
    const QString &notRead = RDM_ShownValue::notRead();
    return {connection, r.manufacturer.valid() ? r.manufacturerText() : notRead,
            r.model.valid() ? r.modelText() : notRead, r.label.valid() ? r.label.value : notRead};
}

void RDM_SelectTableModel::appendFilterValues(const RDM_ConfigParameters &record)
{
    Filter_Parameters::offer(m_filters, filterValues(record));
}

void RDM_SelectTableModel::processNewFixtureParameters(RDM_ConfigParameters rdmParaObj)
{
    const QString uid = uidKey(rdmParaObj.devUID.value);
    if (m_shown.value(uid).contains(rdmParaObj.subDevice))
        return;
    m_shown[uid].append(rdmParaObj.subDevice);
    appendFilterValues(rdmParaObj);
    emitListsChanged();
    refreshFilter();
    addDiscoverdFixture(rdmParaObj);
    // While highlight-all is on, every row identifies, the new one included.
    if (m_highlightOn)
        highlightFixture(true, true);
}

void RDM_SelectTableModel::addDiscoverdFixture(RDM_ConfigParameters rdmParaObj)
{
    const int n = int(m_rows.size());
    beginInsertRows(QModelIndex(), n, n);
    rdmParaObj.selectMark.setValid(false);
    rdmParaObj.selectMark.setSelected(false);
    for (int column = SelectColumns::SELECT_CONNECTION_ID; column <= SelectColumns::SELECT_MODE_ID; ++column) {
        // The marks of the cells of the new record (not yet a row).
        CellFlags *flags = nullptr;
        switch (column) {
        case SelectColumns::SELECT_CONNECTION_ID: flags = &rdmParaObj.connection.flags; break;
        case SelectColumns::SELECT_MANUFACTURER_ID: flags = &rdmParaObj.manufacturer.flags; break;
        case SelectColumns::SELECT_MODEL_ID: flags = &rdmParaObj.model.flags; break;
        case SelectColumns::SELECT_LABEL_ID: flags = &rdmParaObj.label.flags; break;
        case SelectColumns::SELECT_FIXTURE_ID_ID: flags = &rdmParaObj.fixtureId.flags; break;
        default: flags = &rdmParaObj.personality.flags; break;
        }
        flags->setSelected(false);
    }
    LOG_INFO("add discoverd ", rdmParaObj.subDevice);
    // A list that came with the reading is the mode of the record.
    m_listsSinceModeRecord.remove({uidKey(rdmParaObj.devUID.value), int(rdmParaObj.subDevice)});
    ++m_standAloneCount;
    emit standAloneDeviceDiscoveredChanged();
    rdmParaObj.gdtfLink.value.gdtfFolder.clear();
    linkRow(rdmParaObj, false);
    m_rows.append(rdmParaObj);
    {
        QMutexLocker lock(&m_editorLock);
        m_connectionTypes.insert({rdmParaObj.devUID.value, rdmParaObj.subDevice}, rdmParaObj.connectionType);
    }
    const QString uid = uidKey(rdmParaObj.devUID.value);
    const QString mode = rdmParaObj.personality.value.modeText;
    if (mode.contains(QLatin1Char(':')))
        m_modeNames[uid][rdmParaObj.subDevice] = mode.section(QLatin1Char(':'), 1);
    m_rowCountMirror = uint(m_rows.size());
    emit dicoveredFixtureCountChanged();
    endInsertRows();
}

void RDM_SelectTableModel::linkRow(RDM_ConfigParameters &row, bool isRecopy) const
{
    toLibrary(&GdtfLibrary::linkRecord, row, isRecopy);
}

void RDM_SelectTableModel::relinkGdtf()
{
    LinkGDTF(true);
}

void RDM_SelectTableModel::onExistingFixtureDisconnected(qlonglong devUID, ushort subDev)
{
    LOG_INFO(Q_FUNC_INFO, QString::number(devUID, 16), subDev);
    const QString uid = uidKey(devUID);
    if (m_parked.contains(uid)) {
        QMap<int, RDM_ConfigParameters> &entry = m_parked[uid];
        entry.remove(subDev);
        if (entry.isEmpty() || subDev == 0)
            m_parked.remove(uid);
        processRemoveFixtureParameters(devUID, subDev);
    }
    check_ZELTIX1499(uid);
}

void RDM_SelectTableModel::onExistingFixtureDisconnected(qlonglong devUID)
{
    onExistingFixtureDisconnected(devUID, 0);
}

void RDM_SelectTableModel::processRemoveFixtureParameters(qlonglong devUID, ushort subDev)
{
    LOG_INFO(Q_FUNC_INFO, QString::number(devUID, 16), subDev);
    const QString uid = uidKey(devUID);
    if (m_shown.contains(uid)) {
        QList<int> &subs = m_shown[uid];
        subs.removeOne(subDev);
        if (subs.isEmpty() || subDev == 0)
            m_shown.remove(uid);
    }
    removeDiscoverdFixture(devUID, subDev);
    reparseFilterMap();
    refreshFilter();
    emit discoveredFixtureCountChanged();
}

void RDM_SelectTableModel::removeDiscoverdFixture(qlonglong devUID, ushort subDev)
{
    LOG_INFO(Q_FUNC_INFO, QString::number(devUID, 16), subDev);
    for (int row = int(m_rows.size()) - 1; row >= 0; --row) {
        const RDM_ConfigParameters &r = m_rows.at(row);
        if (r.devUID.value != devUID || (subDev != 0 && r.subDevice != subDev))
            continue;
        clearSlotMaps(uidKey(devUID), r.subDevice);
        // The fixture leaves the scene editor as disconnected.
        removeCTIndex(devUID, r.subDevice, false, true);
        {
            QMutexLocker lock(&m_editorLock);
            m_connectionTypes.remove({devUID, r.subDevice});
            m_ticked.remove({devUID, r.subDevice});
        }
        beginRemoveRows(QModelIndex(), row, row);
        if (m_standAloneCount > 0) {
            --m_standAloneCount;
            emit standAloneDeviceDiscoveredChanged();
        }
        m_rows.removeAt(row);
        // The selected-row list speaks row numbers: rows below the removed one move up.
        m_selectedRows.removeAll(row);
        for (int &selected : m_selectedRows) {
            if (selected > row)
                --selected;
        }
        m_rowCountMirror = uint(m_rows.size());
        emit dicoveredFixtureCountChanged();
        endRemoveRows();
    }
}

void RDM_SelectTableModel::onRemoveAllFixture()
{
    // Every fixture may come back with its next record.
    m_shown.clear();
    {
        QMutexLocker lock(&m_editorLock);
        m_connectionTypes.clear();
        m_ticked.clear();
    }
    if (m_rows.isEmpty())
        return;
    beginRemoveRows(QModelIndex(), 0, int(m_rows.size()) - 1);
    storeIfChanged(this, m_standAloneCount, 0, &RDM_SelectTableModel::standAloneDeviceDiscoveredChanged);
    m_rows.clear();
    m_selectedRows.clear();
    m_rowCountMirror = 0;
    emit dicoveredFixtureCountChanged();
    endRemoveRows();
}

int RDM_SelectTableModel::getRowValueFromList(qlonglong devUID, ushort subDev) const
{
    for (int row = 0; row < m_rows.size(); ++row) {
        const RDM_ConfigParameters &r = m_rows.at(row);
        if (r.devUID.value == devUID && (subDev == 0 || r.subDevice == subDev))
            return row;
    }
    return -1;
}

QList<int> RDM_SelectTableModel::getRowValueListFromList(qlonglong devUID) const
{
    QList<int> rows;
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows.at(row).devUID.value == devUID)
            rows.append(row);
    }
    return rows;
}

void RDM_SelectTableModel::setDicoveredFixtureCount(uint count)
{
    m_rowCountMirror = count;
    emit dicoveredFixtureCountChanged();
}

void RDM_SelectTableModel::setStandAloneDiscoverdCount(int count)
{
    if (count >= 0)
        storeIfChanged(this, m_standAloneCount, count, &RDM_SelectTableModel::standAloneDeviceDiscoveredChanged);
}

void RDM_SelectTableModel::setCreateAvailable(bool on)
{
    storeIfChanged(this, m_createAvailable, on, &RDM_SelectTableModel::isCreateAvailableChanged);
}

void RDM_SelectTableModel::setEditAvailable(bool on)
{
    storeIfChanged(this, m_editAvailable, on, &RDM_SelectTableModel::isEditAvailableChanged);
}

// ---- edits and identify -----------------------------------------------------------

void RDM_SelectTableModel::valueChanged(int row, int column, const QVariant &variantData)
{
    if (!inRange(row))
        return;
    if (column == SelectColumns::SELECT_SELECT_ID) {
        // The box acts on the rows whose Select cell is selected and on its own row, as
        // the other columns' edits do: its row always shows the tick the box was given,
        // and the scene editor's set follows every tick set here.
        for (int r = 0; r < m_rows.size(); ++r) {
            if (r == row || m_rows.at(r).selectMark.selected())
                setTick(r, variantData.toBool());
        }
        return;
    }
    SetRDMParameter request;
    if (column == SelectColumns::SELECT_LABEL_ID) {
        const QByteArray bytes = RDM_ParameterEditRules::labelBytes(variantData.toString());
        std::copy(bytes.begin(), bytes.end(), request.data.begin());
        request.pid = kSelectHeldLabel;
        // The text's own bytes, as the RDM page sends a label: a fixture keeps what it
        // is sent, zero bytes included.
        request.length = quint8(bytes.size());
    } else if (column == SelectColumns::SELECT_FIXTURE_ID_ID) {
        const qint64 asked = variantData.toLongLong();
        const quint16 n = (asked < 0 || asked > kSelectMaxFixtureId) ? kSelectMaxFixtureId : quint16(asked);
        request.pid = kSelectHeldFixtureId;
        request.data[0] = quint8(n >> 8);
        request.data[1] = quint8(n & 0xFF);
        request.length = 2;
    } else if (column == SelectColumns::SELECT_MODE_ID) {
        // The whole index counts: 256 is not personality 1 and a negative one is none.
        bool ok = false;
        const qint64 i = variantData.toLongLong(&ok);
        if (!ok || i < 0 || i >= m_rows.at(row).personality.value.count)
            return;
        request.pid = kSelectHeldPersonality;
        request.data[0] = quint8(i + 1);
        request.length = 1;
        setCreateAvailable(false);
        setEditAvailable(false);
    } else {
        return;
    }
    for (int r = 0; r < m_rows.size(); ++r) {
        const CellFlags *flags = cellFlags(r, column);
        if (!flags || !flags->selected())
            continue;
        const RDM_ConfigParameters &target = m_rows.at(r);
        request.addTarget(target.devUID.value, target.subDevice, target.connectionType);
        setData(index(r, column), true, ModifiedRole);
    }
    const RDM_ConfigParameters &edited = m_rows.at(row);
    request.addTarget(edited.devUID.value, edited.subDevice, edited.connectionType);
    emit setRDMParameter(request);
}

void RDM_SelectTableModel::uncheckCombo(int row, int column, const QVariant &variantData)
{
    if (column == SelectColumns::SELECT_SELECT_ID && inRange(row))
        setTick(row, variantData.toBool());
}

void RDM_SelectTableModel::clearSelectedCells()
{
    for (int r = 0; r < m_rows.size(); ++r)
        setData(index(r, SelectColumns::SELECT_SELECT_ID), false, ParameterValueRole);
    // No tick is left: the scene editor's set is empty (in one removal).
    removeCTIndex(0, 0, true, false);
}

void RDM_SelectTableModel::setTick(int row, bool on)
{
    if (!inRange(row))
        return;
    setData(index(row, SelectColumns::SELECT_SELECT_ID), on, ParameterValueRole);
    // The scene editor's set is the ticked fixtures: what Create, Edit, Load Show and
    // the live output reach.
    if (on)
        appendCreateTableFixture(row);
    else
        removeCreateTableFixture(row);
}

// The setter keeps one identify selection, which the chosen cells and this switch both
// feed. Switched off, every fixture leaves it, so the chosen cells join it again:
// "Highlight Fixture" then makes them flash as before.
void RDM_SelectTableModel::highlightFixture(bool isSelectAll, bool value)
{
    m_highlightAll = isSelectAll;
    m_highlightOn = isSelectAll && value;
    if (!isSelectAll)
        return;
    SetRDMParameter request = identifyRequest(value);
    for (const RDM_ConfigParameters &row : std::as_const(m_rows))
        request.addTarget(row.devUID.value, row.subDevice, row.connectionType);
    if (request.deviceList.isEmpty())
        return;
    emit setRDMParameter(request);
    if (!value && m_pageShown)
        sendChosenIdentify(true);
}

void RDM_SelectTableModel::pageShown(bool shown)
{
    if (shown == m_pageShown)
        return;
    m_pageShown = shown;
    // Every fixture leaves the selection; the chosen cells do not rejoin it while hidden.
    if (!shown && m_highlightOn) {
        highlightFixture(true, false);
        return;
    }
    sendChosenIdentify(shown);
}

int RDM_SelectTableModel::getCurrentModeTypeIndex(int row) const
{
    if (!inRange(row))
        return -1;
    const PersonalityInfo &p = m_rows.at(row).personality.value;
    if (p.current == 0 || p.current - 1 >= p.descriptions.size())
        return -1;
    return p.current - 1;
}

// ---- filter groups ----------------------------------------------------------------

Filter_Parameters &RDM_SelectTableModel::filterGroup(int group)
{
    return m_filters[groupNames().at(qBound(0, group, 3))];
}

void RDM_SelectTableModel::setSelectedAll(int group, bool on)
{
    if (group < 0 || group > 3)
        return;
    m_selectedAll[group] = on;
    emitListChanged(group);
    emitSelectedAllChanged(group);
}

bool RDM_SelectTableModel::checkSelection(int grpType, const QString &str) const
{
    if (grpType < 0 || grpType > 3)
        return false;
    return m_filters.value(groupNames().at(grpType)).selectedValues.contains(str);
}

void RDM_SelectTableModel::emitListChanged(int group)
{
    FilterGroupSignals::emitList(this, group);
}

void RDM_SelectTableModel::emitSelectedAllChanged(int group)
{
    FilterGroupSignals::emitSelectedAll(this, group);
}

void RDM_SelectTableModel::emitListsChanged()
{
    for (int g = 0; g < 4; ++g)
        emitListChanged(g);
}

void RDM_SelectTableModel::reparseFilterMap()
{
    for (const QString &group : groupNames())
        m_filters[group].availableValues.clear();
    for (const RDM_ConfigParameters &row : std::as_const(m_rows))
        appendFilterValues(row);
    emitListsChanged();
}

void RDM_SelectTableModel::refreshFilter()
{
    LOG_INFO("Filter refreshing.....,");
    for (const QString &name : groupNames()) {
        Filter_Parameters &group = m_filters[name];
        group.selectedValues.removeIf([&group](const QString &v) { return !group.availableValues.contains(v); });
    }
    if (!m_refreshGroup)
        return;
    for (int g = 0; g < 4; ++g)
        m_refreshGroup(g);
}

// ---- cell selection ---------------------------------------------------------------

void RDM_SelectTableModel::clickedOnCell(const QModelIndexList &selectedIndexes)
{
    const auto flags = [this](int row, int column) { return cellFlags(row, column); };
    CellSelectionRule::applyToFlags(selectedIndexes, {this, m_proxy, kColumnCount, SelectionRole, flags},
                                    m_inClickedOnCell, m_selectedColumn, m_selectedRows);
}

// ---- change records and slot descriptions -----------------------------------------

void RDM_SelectTableModel::onModifiedParametersReceived(ModifiedFixture modifiedFixture)
{
    const bool fromSetter = modifiedFixture.hasChanges == 0;
    for (auto it = modifiedFixture.modifiedParameters.cbegin(); it != modifiedFixture.modifiedParameters.cend();
         ++it) {
        const ushort subDev = ushort(it.key());
        const int row = getRowValueFromList(modifiedFixture.devUID, subDev);
        if (row < 0)
            continue;
        const QPair<qlonglong, int> key{modifiedFixture.devUID, subDev};
        for (const SetRDMParameter &change : it.value()) {
            const bool refused = change.nack != 0;
            // The editor entry of this fixture, looked up afresh: a job may have changed the list.
            const int editor = editorIndex(modifiedFixture.devUID, subDev);
            RDM_ConfigParameters &r = m_rows[row];
            // An edit is announced once: the setter's record arms the latch, the echo
            // by polling that follows disarms it without a second announcement.
            auto announce = [&](QSet<QPair<qlonglong, int>> &latch, int column) {
                if (editor < 0)
                    return;
                if (RDM_SelectTableModel::neverLeft(change))
                    emit emitNotSentStep(editor, column, change.nack);
                if (!latch.contains(key) || fromSetter) {
                    emit emitModifiedList(editor, column);
                    if (fromSetter)
                        latch.insert(key);
                    else
                        latch.remove(key);
                } else {
                    latch.remove(key);
                }
            };
            switch (change.pid) {
            case kSelectHeldStandAlone:
                if (!refused)
                    r.standAloneMode.value = change.data[0];
                break;
            case kSelectHeldDmxLost:
                if (!refused) {
                    r.dmxLostModeAgain.value = change.data[0];
                    r.dmxLostMode.value = change.data[0];
                }
                break;
            case kSelectHeldPresetLimit:
                if (!refused && editor >= 0 && change.length >= 4) {
                    QMutexLocker lock(&m_editorLock);
                    RDM_ConfigParameters &e = m_editorRows[editor];
                    r.presetCount = selectBigEndian(change, 0);
                    r.presetLimit = selectBigEndian(change, 2);
                    r.presetNumber = e.presetNumber;
                    StandAlone_SceneStoreEntry &entry = m_sceneStore[uidKey(r.devUID.value)][r.subDevice];
                    entry.sceneCount = r.presetCount;
                    entry.largestSceneCount = r.presetLimit;
                    e.presetNumber = r.presetNumber;
                    e.presetCount = r.presetCount;
                    e.presetLimit = r.presetLimit;
                    e.presetFlags = r.presetFlags;
                }
                break;
            case kSelectHeldFixtureId:
                if (!refused) {
                    r.fixtureId.setRead(selectBigEndian(change, 0));
                    if (editor >= 0) {
                        QMutexLocker lock(&m_editorLock);
                        m_editorRows[editor].fixtureId.value = r.fixtureId.value;
                    }
                }
                announce(m_fixtureIdLatch, SelectColumns::SELECT_FIXTURE_ID_ID);
                r.fixtureId.flags.setModified(false);
                noteOutcome(row, SelectColumns::SELECT_FIXTURE_ID_ID, change);
                emit dataChanged(index(row, SelectColumns::SELECT_FIXTURE_ID_ID), index(row, SelectColumns::SELECT_FIXTURE_ID_ID),
                                 {ParameterValueRole, SelectionRole, ModifiedRole, RefusalRole});
                break;
            case kSelectHeldLabel: {
                const int length = std::min<int>(change.length, RDM_ParameterEditRules::kLabelBytes);
                QByteArray bytes(reinterpret_cast<const char *>(change.data.data()), length);
                const qsizetype zero = bytes.indexOf('\0');
                if (zero >= 0)
                    bytes.truncate(zero);
                if (!refused) {
                    r.label.setRead(RDM_ConfigParameters::fromFixtureText(bytes));
                    if (editor >= 0) {
                        QMutexLocker lock(&m_editorLock);
                        m_editorRows[editor].label.value = r.label.value;
                    }
                }
                reparseFilterMap();
                refreshFilter();
                announce(m_labelLatch, SelectColumns::SELECT_LABEL_ID);
                m_rows[row].label.flags.setModified(false);
                noteOutcome(row, SelectColumns::SELECT_LABEL_ID, change);
                emit dataChanged(index(row, SelectColumns::SELECT_LABEL_ID), index(row, SelectColumns::SELECT_LABEL_ID),
                                 {ParameterValueRole, SelectionRole, ModifiedRole, RefusalRole});
                break;
            }
            case kSelectHeldPersonality: {
                bool finalSteps = true;
                noteOutcome(row, SelectColumns::SELECT_MODE_ID, change);
                // A refused mode is not announced: loading hears of one not sent here.
                if (editor >= 0 && RDM_SelectTableModel::neverLeft(change))
                    emit emitNotSentStep(editor, SelectColumns::SELECT_MODE_ID, change.nack);
                if (refused) {
                    // The fixture keeps its mode: the cell shows it again, no longer as
                    // being changed (as a refused label or fixture ID does).
                    r.personality.flags.setModified(false);
                    emit dataChanged(index(row, SelectColumns::SELECT_MODE_ID),
                                     index(row, SelectColumns::SELECT_MODE_ID),
                                     {ParameterValueRole, SelectionRole, ModifiedRole, RefusalRole});
                    emit emitClearFailedMessage();
                } else if (!applyPersonality(row, change) || editor < 0) {
                    emit emitClearFailedMessage();
                    finalSteps = false;
                } else {
                    {
                        QMutexLocker lock(&m_editorLock);
                        m_editorRows[editor].personality.value = m_rows.at(row).personality.value;
                        refreshEditorFlags();
                    }
                    emitEditorCheckMessage();
                    emit sendModifiedModeList();
                }
                // A mode edit took Create away; whatever came back, it is offered again.
                setCreateAvailable(true);
                if (finalSteps) {
                    runJob([this] { checkEditBtn(); });
                    if (!fromSetter && editor >= 0)
                        emit emitModifiedList(editor, SelectColumns::SELECT_MODE_ID);
                }
                break;
            }
            default:
                break;
            }
        }
    }
}

bool RDM_SelectTableModel::neverLeft(const SetRDMParameter &change)
{
    return change.nack == RDM_ChangeConversion::kNodeSilent || change.nack == RDM_ChangeConversion::kSendRefused;
}

void RDM_SelectTableModel::noteOutcome(int row, int column, const SetRDMParameter &change)
{
    // Worded and kept as the RDM page keeps a cell's outcome: a change taken (or a
    // poll's report of the cell) removes the reason, a change not taken names it.
    const RDM_ConfigParameters &r = m_rows.at(row);
    const std::tuple<qlonglong, int, int> key{r.devUID.value, int(r.subDevice), column};
    QString outcome = RDM_NackReason::outcomeText(change.nack, change.nackReason);
    if (change.nack == 0 && change.notAsAsked)
        outcome = QStringLiteral("Not taken as asked: the fixture holds ")
                  + data(index(row, column), ParameterValueRole).toString();
    if (outcome.isEmpty())
        m_refusals.remove(key);
    else
        m_refusals.insert(key, outcome);
}

bool RDM_SelectTableModel::applyPersonality(int row, const SetRDMParameter &change)
{
    RDM_ConfigParameters &r = m_rows[row];
    PersonalityInfo &p = r.personality.value;
    const quint8 before = p.current;
    p.current = change.data[0];
    // The footprint only when the record carries it. The setter's record of a new mode
    // does not: the old mode's footprint no longer holds, the read-back brings the new one.
    if (change.length >= 3)
        p.footprint = selectBigEndian(change, 1);
    else if (p.current != before)
        p.footprint = 0;
    // The old mode's channels go with it. The poller's record (with the footprint)
    // comes after the new mode's list when it read the list in its pass: a list that
    // arrived since the last mode record is the new mode's, and stays. Otherwise the
    // poller reads the new list beside the record: it is under way.
    const QString uid = uidKey(r.devUID.value);
    const QPair<QString, int> key{uid, int(r.subDevice)};
    const bool fromPoller = change.length >= 3;
    if (p.current != before && !(fromPoller && m_listsSinceModeRecord.contains(key))) {
        clearSlotMaps(uid, r.subDevice);
        // The mode's record goes on to the editor checks, which take this in.
        if (fromPoller && p.footprint > 0) {
            QMutexLocker lock(&m_editorLock);
            m_listsBeingRead.insert(key);
        }
    }
    m_listsSinceModeRecord.remove(key);
    // The text names the mode the fixture now reports; a mode it has no description for
    // gets none, as when it is read, rather than the name of the mode it left.
    const bool described = p.current != 0 && p.current - 1 < p.descriptions.size();
    p.modeText = p.composeModeText();
    if (p.modeText.contains(QLatin1Char(':')))
        m_modeNames[uidKey(r.devUID.value)][r.subDevice] = p.modeText.section(QLatin1Char(':'), 1);
    if (described)
        r.personality.flags.setValid(true);
    r.personality.flags.setModified(false);
    emit dataChanged(index(row, SelectColumns::SELECT_MODE_ID), index(row, SelectColumns::SELECT_MODE_ID),
                     {ParameterValueRole, SelectionRole, ModifiedRole, RefusalRole});
    if (!described)
        return false;
    emit modeListAvailabilityChanged();
    return true;
}

void RDM_SelectTableModel::clearSlotMaps(const QString &uid, int subDev)
{
    m_slotListText[uid].remove(subDev);
    m_slotListComplete[uid].remove(subDev);
    m_slotDescriptions[uid].remove(subDev);
    m_fineSlots[uid].remove(subDev);
    QMutexLocker lock(&m_editorLock);
    m_listsBeingRead.remove({uid, subDev});
}

void RDM_SelectTableModel::noteListReading(const QString &uid, int subDev, bool reading)
{
    bool changed = false;
    {
        QMutexLocker lock(&m_editorLock);
        const bool was = m_listsBeingRead.contains({uid, subDev});
        if (reading)
            m_listsBeingRead.insert({uid, subDev});
        else
            m_listsBeingRead.remove({uid, subDev});
        if (was != reading && editorIndex(uid.toLongLong(), ushort(subDev)) >= 0) {
            const bool pending = m_readoutFlag;
            refreshEditorFlags();
            changed = pending != m_readoutFlag;
        }
    }
    // The scene editor's fixture: its readout message follows.
    if (changed)
        emitEditorCheckMessage();
}

void RDM_SelectTableModel::onModifiedListsReceived(QString UID, QString slotsDescriptionList,
                                                   QString slotsDescriptionRaw, ushort subDev)
{
    m_listsSinceModeRecord.insert({UID, int(subDev)});
    if (RDM_ModeListText::isUnfinished(slotsDescriptionList)) {
        // The reading broke off: the slots named so far are not the mode's channels,
        // and the scene editor's copy goes with them.
        noteListReading(UID, subDev, false);
        clearSlotMaps(UID, subDev);
        m_slotListText[UID][subDev] = RDM_ModeListText::notReadText();
        emit sendModifiedModeList();
        return;
    }
    if (m_slotListComplete.value(UID).value(subDev)) {
        m_slotListComplete[UID][subDev] = false;
        m_slotDescriptions[UID][subDev].clear();
        m_fineSlots[UID][subDev].clear();
    }
    m_slotListText[UID][subDev] = slotsDescriptionList;
    const bool complete = slotsDescriptionList.contains(kSelectEndMark);
    // Every slot's line comes with its description, an empty one too: each slot keeps
    // its place (the scenes take one channel per name). The closing comes without one.
    if (!complete || !slotsDescriptionRaw.isEmpty()) {
        QStringList &known = m_slotDescriptions[UID][subDev];
        // The slot before a fine one is its coarse half; a first slot has none.
        if (slotsDescriptionRaw.toUpper().contains(QLatin1String("FINE")) && !known.isEmpty())
            m_fineSlots[UID][subDev].insert(int(known.size()) - 1);
        known.append(slotsDescriptionRaw);
    }
    if (complete)
        m_slotListComplete[UID][subDev] = true;
    // Until its end (or its break) the list counts as a readout under way.
    noteListReading(UID, subDev, !complete);
    const int row = getRowValueFromList(UID.toLongLong(), subDev);
    if (row >= 0) {
        const QString mode = m_rows.at(row).personality.value.modeText;
        if (mode.contains(QLatin1Char(':')))
            m_modeNames[UID][subDev] = mode.section(QLatin1Char(':'), 1);
    }
    // The scene editor takes the whole list.
    if (complete)
        emit sendModifiedModeList();
}

void RDM_SelectTableModel::onModifiedListsReceived(QString UID, QString slotsDescriptionList,
                                                   QString slotsDescriptionRaw)
{
    onModifiedListsReceived(UID, slotsDescriptionList, slotsDescriptionRaw, 0);
}

void RDM_SelectTableModel::onModifiedListsReceived(QString UID, QString slotsDescriptionList)
{
    onModifiedListsReceived(UID, slotsDescriptionList, QString(), 0);
}

QStringList RDM_SelectTableModel::slotDescriptions(const QString &uid, int subDev) const
{
    return m_slotDescriptions.value(uid).value(subDev);
}

QSet<int> RDM_SelectTableModel::fineSlots(const QString &uid, int subDev) const
{
    return m_fineSlots.value(uid).value(subDev);
}

QString RDM_SelectTableModel::modeName(const QString &uid, int subDev) const
{
    return m_modeNames.value(uid).value(subDev);
}

// ---- information texts ------------------------------------------------------------

QString RDM_SelectTableModel::getHead(int row) const
{
    if (!inRange(row))
        return QString();
    const PersonalityInfo &p = m_rows.at(row).personality.value;
    if (p.footprint == 0)
        return kSelectEmptyInfo;
    if (p.current == 0 || p.current - 1 >= p.descriptions.size())
        return QString();
    return p.descriptions.at(p.current - 1);
}

QString RDM_SelectTableModel::getList(int row) const
{
    if (!inRange(row))
        return QString();
    const RDM_ConfigParameters &r = m_rows.at(row);
    if (r.personality.value.footprint == 0)
        return kSelectEmptyInfo;
    return m_slotListText.value(uidKey(r.devUID.value)).value(r.subDevice);
}

bool RDM_SelectTableModel::getListAvailability(int row) const
{
    if (!inRange(row))
        return false;
    const RDM_ConfigParameters &r = m_rows.at(row);
    if (r.personality.value.footprint == 0)
        return false;
    return RDM_ModeListText::listsChannels(m_slotListText.value(uidKey(r.devUID.value)).value(r.subDevice));
}

QString RDM_SelectTableModel::getDes(int isSelectTable, int row, short devmodel, QString mode) const
{
    if (!inRange(row) || !m_library)
        return QString();
    const QMap<quint16, QMap<QString, QString>> descriptions = m_library->modeDescriptionMap();
    if (descriptions.isEmpty())
        return QString();
    quint16 model = quint16(devmodel);
    if (isSelectTable != 0) {
        const RDM_ConfigParameters &r = m_rows.at(row);
        model = r.deviceModelId.value;
        mode.clear();
        const PersonalityInfo &p = r.personality.value;
        if (p.current != 0 && p.current - 1 < p.descriptions.size())
            mode = PersonalityModeName::fromDescription(p.descriptions.at(p.current - 1));
    }
    return descriptions.value(model).value(mode.toUpper());
}

// ---- GDTF viewer and library ------------------------------------------------------

QStringList RDM_SelectTableModel::fixtureList() const { return m_library ? m_library->fixtureList() : QStringList(); }
QStringList RDM_SelectTableModel::seriesList() const { return m_library ? m_library->seriesList() : QStringList(); }
QStringList RDM_SelectTableModel::versionList() const { return m_library ? m_library->versionList() : QStringList(); }
int RDM_SelectTableModel::fixtureIndex() const { return m_library ? m_library->fixtureIndex() : 0; }
int RDM_SelectTableModel::seriesIndex() const { return m_library ? m_library->seriesIndex() : 0; }
int RDM_SelectTableModel::versionIndex() const { return m_library ? m_library->versionIndex() : 0; }
QString RDM_SelectTableModel::selectedRange() const { return m_library ? m_library->selectedRange() : QString(); }
QString RDM_SelectTableModel::selectedFixture() const { return m_library ? m_library->selectedFixture() : QString(); }

QString RDM_SelectTableModel::selectedFileVersion() const
{
    return m_library ? m_library->selectedFileVersion() : QString();
}

QString RDM_SelectTableModel::selectedTopImage() const
{
    return m_library ? m_library->selectedTopImage() : QString();
}

QString RDM_SelectTableModel::selectedBotImage() const
{
    return m_library ? m_library->selectedBotImage() : QString();
}

QString RDM_SelectTableModel::selectedDevModel() const
{
    return m_library ? m_library->selectedDevModel() : QString();
}

QStringList RDM_SelectTableModel::wheelsName() const { return m_library ? m_library->wheelsName() : QStringList(); }
GDTF_TableModel *RDM_SelectTableModel::dmxTableModel() const { return m_library ? m_library->dmxTableModel() : nullptr; }

QStringList RDM_SelectTableModel::wheelSlotsName(int index) const
{
    return m_library ? m_library->wheelSlotsName(index) : QStringList();
}

QStringList RDM_SelectTableModel::wheelSlotsImage(int index) const
{
    return m_library ? m_library->wheelSlotsImage(index) : QStringList();
}

QStringList RDM_SelectTableModel::wheelSlotsColor(int index) const
{
    return m_library ? m_library->wheelSlotsColor(index) : QStringList();
}

QString RDM_SelectTableModel::normalizeHex(const QString &hex)
{
    return GdtfLibrary::normalizeHex(hex);
}

bool RDM_SelectTableModel::unzipGDTF(const QString &fileName, const QString &sourceDir)
{
    return m_library && m_library->unzipGDTF(fileName, sourceDir);
}

void RDM_SelectTableModel::LinkGDTF(bool isRecopy)
{
    for (RDM_ConfigParameters &row : m_rows)
        linkRow(row, isRecopy);
    // The scene editor's fixtures are copies taken when they were ticked: they follow
    // their rows' links, so that the scene jobs read the description a fixture is linked
    // to now. What was read from another description (or from none) is dropped with it.
    QMutexLocker lock(&m_editorLock);
    for (RDM_ConfigParameters &entry : m_editorRows) {
        const int row = getRowValueFromList(entry.devUID.value, ushort(entry.subDevice));
        if (row < 0)
            continue;
        const QString folder = m_rows.at(row).gdtfLink.value.gdtfFolder;
        if (entry.gdtfLink.value.gdtfFolder == folder)
            continue;
        entry.gdtfLink.value = GdtfLinkInfo();
        entry.gdtfLink.value.gdtfFolder = folder;
    }
}

void RDM_SelectTableModel::setGdtfFilesCount(int count) { toLibrary(&GdtfLibrary::setGdtfFilesCount, count); }
void RDM_SelectTableModel::loadFile(QString file) { toLibrary(&GdtfLibrary::loadFile, file); }
void RDM_SelectTableModel::unloadFile(QString fName) { toLibrary(&GdtfLibrary::unloadFile, fName); }
void RDM_SelectTableModel::loadGDTFView() { toLibrary(&GdtfLibrary::loadGDTFView); }
void RDM_SelectTableModel::handleGDTFView(QString fileName) { toLibrary(&GdtfLibrary::handleGDTFView, fileName); }
void RDM_SelectTableModel::readGDTFLinkBuffer(QString path) { toLibrary(&GdtfLibrary::readGDTFLinkBuffer, path); }
void RDM_SelectTableModel::unzipAndReparseGdtf(QString path) { toLibrary(&GdtfLibrary::unzipAndReparseGdtf, path); }
void RDM_SelectTableModel::setCurrentIndex(int r_index, int s_index, int m_index)
{
    toLibrary(&GdtfLibrary::setCurrentIndex, r_index, s_index, m_index);
}

void RDM_SelectTableModel::exportGDTF(QString destinationPath)
{
    if (m_library)
        m_library->exportGDTF(destinationPath);
    else
        emit gdtfDownloadSts(QStringLiteral("GDTF File Export Failed"));
}

void RDM_SelectTableModel::performSearchFilterOperation(QString searchString)
{
    toLibrary(&GdtfLibrary::performSearchFilterOperation, searchString);
}

void RDM_SelectTableModel::ExtractGDTF_View(gdtfModelViewStruct *buf_ptr, bool isSelected, bool isPreparing)
{
    toLibrary(&GdtfLibrary::extractView, buf_ptr, isSelected, isPreparing);
}

GdtfGeometryMaps RDM_SelectTableModel::getGeometries(QXmlStreamReader &reader)
{
    return GdtfDescriptionReader::readGeometries(reader);
}

Slots RDM_SelectTableModel::getWheelSlots(QXmlStreamReader &reader)
{
    Slots slot = GdtfDescriptionReader::readWheelSlot(reader, QString());
    slot.image.clear();
    return slot;
}

void RDM_SelectTableModel::readGdtfArea(RDM_ConfigParameters &fixture)
{
    GdtfLinkInfo &area = fixture.gdtfLink.value;
    const QString folder = area.gdtfFolder;
    area = GdtfLinkInfo();
    area.gdtfFolder = folder;
    if (folder.isEmpty()) {
        LOG_INFO("ExtractGDTFDMX::File not exists ", folder + QStringLiteral("/description.xml"));
        return;
    }
    const PersonalityInfo &p = fixture.personality.value;
    // Fixtures in the same mode of the same description share one reading.
    area = GdtfModeCache::instance().read(folder, p.current, p.descriptions);
    area.gdtfFolder = folder;
}

void RDM_SelectTableModel::ExtractGDTFDMX(int row)
{
    RDM_ConfigParameters fixture;
    {
        QMutexLocker lock(&m_editorLock);
        if (row < 0 || row >= m_editorRows.size()) {
            LOG_INFO("ExtractGDTFDMX: invalid row ", row, " size ", m_editorRows.size());
            return;
        }
        fixture = m_editorRows.at(row);
    }
    // The file is read without the lock: the list stays usable meanwhile.
    readGdtfArea(fixture);
    QMutexLocker lock(&m_editorLock);
    // The entry may have moved or gone while the file was read.
    for (RDM_ConfigParameters &entry : m_editorRows) {
        if (entry.devUID.value == fixture.devUID.value && entry.subDevice == fixture.subDevice) {
            entry.gdtfLink.value = fixture.gdtfLink.value;
            return;
        }
    }
}

// ---- scene editor -----------------------------------------------------------------

void RDM_SelectTableModel::runOnGui(std::function<void()> fn)
{
    if (QThread::currentThread() == thread())
        fn();
    else
        QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}

void RDM_SelectTableModel::runJob(std::function<void()> job)
{
    // Each job is one command the user asked for: a fixture is named not sent after
    // that command's own requests, not after those of a job before it.
    m_jobs.start([commands = m_commands, job = std::move(job)] {
        commands->beginCommand();
        job();
    });
}

void RDM_SelectTableModel::runLiveJob(std::function<void()> job)
{
    m_liveJobs.start([commands = m_commands, job = std::move(job)] {
        commands->beginCommand();
        job();
    });
}

void RDM_SelectTableModel::waitForJobs()
{
    // A job of one lane may queue one on the other: wait until both stay idle.
    do {
        m_jobs.waitForDone();
        m_liveJobs.waitForDone();
    } while (jobsRunning());
}

bool RDM_SelectTableModel::jobsRunning() const
{
    // A lane's queued job waits only behind a running one, which keeps its thread active.
    return m_jobs.activeThreadCount() > 0 || m_liveJobs.activeThreadCount() > 0;
}

QList<RDM_ConfigParameters> RDM_SelectTableModel::editorFixtures() const
{
    return lockedCopy(m_editorLock, m_editorRows);
}

QMap<QPair<qlonglong, int>, int> RDM_SelectTableModel::listedFixtures() const
{
    return lockedCopy(m_editorLock, m_connectionTypes);
}

int RDM_SelectTableModel::selectionCount() const
{
    return int(lockedCopy(m_editorLock, m_editorRows).size());
}

int RDM_SelectTableModel::editorIndex(qlonglong devUID, ushort subDev) const
{
    QMutexLocker lock(&m_editorLock);
    for (int i = int(m_editorRows.size()) - 1; i >= 0; --i) {
        if (m_editorRows.at(i).devUID.value == devUID && m_editorRows.at(i).subDevice == subDev)
            return i;
    }
    return -1;
}

StandAlone_SceneStore RDM_SelectTableModel::sceneStore() const
{
    return lockedCopy(m_editorLock, m_sceneStore);
}

void RDM_SelectTableModel::withEditor(
    const std::function<void(QList<RDM_ConfigParameters> &, StandAlone_SceneStore &)> &fn)
{
    QMutexLocker lock(&m_editorLock);
    fn(m_editorRows, m_sceneStore);
}

void RDM_SelectTableModel::setEditorContent(const QList<RDM_ConfigParameters> &fixtures,
                                            const StandAlone_SceneStore &store)
{
    {
        QMutexLocker lock(&m_editorLock);
        m_editorRows = fixtures;
        m_sceneStore = store;
        refreshEditorFlags();
    }
    runOnGui([this] {
        emit sendModifiedModeList();
        emit emitNewFixtureParameters();
        emit selectionCountChanged();
    });
}

bool RDM_SelectTableModel::takeEditorEntry(qlonglong devUID, ushort subDev)
{
    QMutexLocker lock(&m_editorLock);
    for (int i = 0; i < m_editorRows.size(); ++i) {
        if (m_editorRows.at(i).devUID.value == devUID && m_editorRows.at(i).subDevice == subDev) {
            m_editorRows.removeAt(i);
            return true;
        }
    }
    return false;
}

bool RDM_SelectTableModel::readoutPending() const
{
    return lockedCopy(m_editorLock, m_readoutFlag);
}

bool RDM_SelectTableModel::unsupportedMode() const
{
    return lockedCopy(m_editorLock, m_unsupportedFlag);
}

void RDM_SelectTableModel::refreshEditorFlags()
{
    QMutexLocker lock(&m_editorLock);
    m_readoutFlag = false;
    m_unsupportedFlag = false;
    for (const RDM_ConfigParameters &e : std::as_const(m_editorRows)) {
        if (e.personality.value.footprint == 0 || m_listsBeingRead.contains({uidKey(e.devUID.value), e.subDevice}))
            m_readoutFlag = true;
        // Live output and capture refuse such a mode; so does the check.
        if (e.personality.value.footprint >= kSelectEditorChannelLimit)
            m_unsupportedFlag = true;
    }
}

void RDM_SelectTableModel::emitEditorCheckMessage()
{
    if (readoutPending())
        emit emitCreateEditFailedMessage(kSelectReadoutText);
    else if (unsupportedMode())
        emit emitCreateEditFailedMessage(kSelectUnsupportedText);
    else
        emit emitClearFailedMessage();
}

void RDM_SelectTableModel::checkEditBtn()
{
    QList<QPair<qlonglong, ushort>> fixtures;
    {
        QMutexLocker lock(&m_editorLock);
        refreshEditorFlags();
        for (const RDM_ConfigParameters &e : std::as_const(m_editorRows))
            fixtures.append({e.devUID.value, e.subDevice});
    }
    // The RDM exchanges run without the lock; the counts are written back by key, as
    // the list may have changed meanwhile.
    for (const auto &[uid, subDev] : std::as_const(fixtures)) {
        ushort available = 0;
        ushort largest = 0;
        if (!getPresetPlaybackLimit(uid, available, largest, subDev))
            continue;
        QMutexLocker lock(&m_editorLock);
        for (RDM_ConfigParameters &e : m_editorRows) {
            if (e.devUID.value == uid && e.subDevice == subDev) {
                e.presetCount = available;
                e.presetLimit = largest;
            }
        }
    }
    bool anyScenes = false;
    {
        QMutexLocker lock(&m_editorLock);
        for (const RDM_ConfigParameters &e : std::as_const(m_editorRows))
            anyScenes = anyScenes || e.presetCount > 0;
    }
    runOnGui([this, anyScenes] { setEditAvailable(anyScenes); });
}

void RDM_SelectTableModel::removeCTIndex(qlonglong devUID, ushort subDev, bool isRemoveAll, bool isDisconnected)
{
    // The scene editor's rows are this list: they leave on the GUI thread, where the
    // editor announces each removal around it.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [=, this] { removeCTIndex(devUID, subDev, isRemoveAll, isDisconnected); }, Qt::QueuedConnection);
        return;
    }
    LOG_INFO(Q_FUNC_INFO, QString::number(devUID, 16), subDev, isRemoveAll, isDisconnected);
    QMutexLocker lock(&m_editorLock);
    // A take-in still queued for a fixture that leaves now must not bring it back; its
    // tick goes like that of a fixture already in the list.
    QList<QPair<qlonglong, ushort>> cancelled;
    m_pendingAppends.removeIf([&](const QHash<QPair<qlonglong, ushort>, quint64>::iterator &it) {
        const bool leaves =
            isRemoveAll || (it.key().first == devUID && (subDev == 0 || it.key().second == subDev));
        if (leaves)
            cancelled.append(it.key());
        return leaves;
    });
    for (const auto &[uid, sub] : std::as_const(cancelled)) {
        for (int row = 0; row < m_rows.size(); ++row) {
            if (m_rows.at(row).devUID.value == uid && m_rows.at(row).subDevice == sub)
                setData(index(row, SelectColumns::SELECT_SELECT_ID), false, ParameterValueRole);
        }
    }
    // Each with the name a failure gives it, taken while it is still in the list.
    QList<std::pair<QPair<qlonglong, ushort>, QString>> removed;
    for (const RDM_ConfigParameters &e : std::as_const(m_editorRows)) {
        if (isRemoveAll || (e.devUID.value == devUID && (subDev == 0 || e.subDevice == subDev))) {
            removed.append({{e.devUID.value, e.subDevice}, StandAlone_Commands::fixtureText(e)});
            if (!isRemoveAll && subDev != 0)
                break;
        }
    }
    for (const auto &[key, name] : std::as_const(removed)) {
        const auto [uid, sub] = key;
        // The scene editor (connected directly) takes the entry out between its own
        // begin/endRemoveRows; without one it goes here.
        emit emitExistingFixtureRemoved(uid, sub);
        takeEditorEntry(uid, sub);
        // Its scenes go with it. One that had scenes may be showing them as live output:
        // it gets its manual output off, as leaving programming would have given it.
        if (removeNested(m_sceneStore, uidKey(uid), sub)) {
            if (!isDisconnected) {
                // One that keeps its manual output shows the editor's values and not its
                // presets: it is named, as the flag read back tells. The report runs
                // behind the offs queued with it, so that fixtures unticked together are
                // named in one message (a later one would replace it on the page).
                runLiveJob([this, uid = uid, sub = sub, name = name] {
                    uchar off = 0;
                    if (m_commands->holdsMode(m_commands->setManualMode(uid, 1, &off, sub), RDM_Pid::MANUAL_MODE, uid,
                                              sub, off))
                        return;
                    {
                        QMutexLocker lock(&m_editorLock);
                        m_outputNotOff.append(name);
                    }
                    runLiveJob([this] { reportOutputNotOff(); });
                });
            }
        }
        for (int row = 0; row < m_rows.size(); ++row) {
            if (m_rows.at(row).devUID.value == uid && m_rows.at(row).subDevice == sub)
                setData(index(row, SelectColumns::SELECT_SELECT_ID), false, ParameterValueRole);
        }
        if (isDisconnected)
            emit selectionRemoved();
    }
    refreshEditorFlags();
    lock.unlock();
    runJob([this] { checkEditBtn(); });
    emit selectionCountChanged();
}

void RDM_SelectTableModel::reportOutputNotOff()
{
    QStringList named;
    {
        QMutexLocker lock(&m_editorLock);
        named = std::exchange(m_outputNotOff, {});
    }
    if (named.isEmpty())
        return;
    const QString failure = QStringLiteral("The manual output could not be switched off in fixture(s) %1.")
                                .arg(named.join(QStringLiteral(", ")));
    LOG_WARN(failure);
    emit emitCreateEditFailedMessage(failure);
}

void RDM_SelectTableModel::removeAllCTFixture()
{
    removeCTIndex(0, 0, true, true);
}

bool RDM_SelectTableModel::setManualMode(qlonglong devUID, uchar size, uchar *chVal, ushort subDev)
{
    return m_commands->setManualMode(devUID, size, chVal, subDev);
}

std::optional<QByteArray> RDM_SelectTableModel::manualOutput(qlonglong devUID, ushort subDev)
{
    return m_commands->manualOutput(devUID, subDev);
}

bool RDM_SelectTableModel::setCapturePreset(qlonglong devUID, uchar size, uchar *chVal, ushort subDev)
{
    return m_commands->setCapturePreset(devUID, size, chVal, subDev);
}

std::optional<QByteArray> RDM_SelectTableModel::capturedPreset(qlonglong devUID, ushort sceneNo, ushort subDev)
{
    return m_commands->capturedPreset(devUID, sceneNo, subDev);
}

bool RDM_SelectTableModel::setPresetPlaybackLimit(qlonglong devUID, ushort playback, ushort subDev)
{
    return m_commands->setPresetPlaybackLimit(devUID, playback, subDev);
}

bool RDM_SelectTableModel::getPresetPlaybackLimit(qlonglong devUID, ushort &availablePlayback, ushort &maxPlayback,
                                                  ushort subDev)
{
    return m_commands->getPresetPlaybackLimit(devUID, availablePlayback, maxPlayback, subDev);
}

// ---- Show files -------------------------------------------------------------------

namespace RDM_SelectTableModelDetail {
const QString kSelectShowSuffix = QStringLiteral(".StandAloneShow");
} // namespace RDM_SelectTableModelDetail

QString RDM_SelectTableModel::loadedShowName() const
{
    return lockedCopy(m_showLock, m_loadedShowName);
}

QList<StandAlone_ShowFixture> RDM_SelectTableModel::showFixtures() const
{
    return lockedCopy(m_showLock, m_showFixtures);
}

int RDM_SelectTableModel::showFixtureCount() const
{
    return int(lockedCopy(m_showLock, m_showFixtures).size());
}

void RDM_SelectTableModel::withShowFixtures(const std::function<void(QList<StandAlone_ShowFixture> &)> &fn)
{
    QMutexLocker lock(&m_showLock);
    fn(m_showFixtures);
}

bool RDM_SelectTableModel::readShowFile(QString file)
{
    return readShowFileWith(file, m_rows,
                            m_library ? m_library->modeLabelMap() : StandAlone_ShowModelLookup::ModeLabelMap());
}

namespace RDM_SelectTableModelDetail {
// The show name of a file name: the name it was saved under, every "." it holds kept;
// only the suffix goes, in whatever case (the folder is listed without regard to case).
QString selectShowNameOf(const QString &fileName)
{
    return fileName.endsWith(kSelectShowSuffix, Qt::CaseInsensitive) ? fileName.chopped(kSelectShowSuffix.size())
                                                                       : fileName;
}

// Why a show file was not loaded, as the technician is told it: a file that is too large
// or gone is not called damaged, and the size cap is named.
QString selectShowRefusal(const QString &file, StandAlone_ShowFile::Fault fault)
{
    using Fault = StandAlone_ShowFile::Fault;
    const QString show = selectShowNameOf(file);
    switch (fault) {
    case Fault::None:
        return {};
    case Fault::Missing:
        return QStringLiteral("The show \"%1\" cannot be loaded: its file is no longer in the shows folder "
                              "(renamed or removed since the list was read).")
            .arg(show);
    case Fault::Unreadable:
        return QStringLiteral("The show \"%1\" cannot be loaded: its file could not be read.").arg(show);
    case Fault::TooLarge:
        return QStringLiteral("The show \"%1\" cannot be loaded: its file is too large (a show file holds at most "
                              "%2 MB).")
            .arg(show)
            .arg(StandAlone_ShowFile::kMaxFileBytes >> 20);
    case Fault::Empty:
        return QStringLiteral("The show \"%1\" cannot be loaded: its file is empty.").arg(show);
    case Fault::Damaged:
        break;
    }
    return QStringLiteral("The show \"%1\" cannot be loaded: it is damaged or no show file.").arg(show);
}
} // namespace RDM_SelectTableModelDetail

bool RDM_SelectTableModel::readShowFileWith(QString file, const QList<RDM_ConfigParameters> &rows,
                                            const QMap<QString, QPair<QString, QStringList>> &modeLabels,
                                            QString *refusal)
{
    {
        QMutexLocker lock(&m_showLock);
        m_loadedShowName.clear();
        m_showFixtures.clear();
    }
    // A listed file keeps the suffix it has, whatever its case: it is that file.
    if (!file.endsWith(kSelectShowSuffix, Qt::CaseInsensitive))
        file += kSelectShowSuffix;
    const QString folder = DocumentsFolder::showsFolder();
    if (folder.isEmpty() || !LibraryPaths::isPlainName(file)) {
        LOG_WARN("Failed to open file:", file);
        if (refusal)
            *refusal = selectShowRefusal(file, StandAlone_ShowFile::Fault::Unreadable);
        return false;
    }
    StandAlone_ShowFile::ReadResult read = StandAlone_ShowFile::read(folder + QLatin1Char('/') + file);
    StandAlone_ShowModelLookup::applyAll(read.fixtures, rows, modeLabels);
    if (!read.error.isEmpty()) {
        LOG_WARN(read.error, file);
        if (refusal)
            *refusal = selectShowRefusal(file, read.fault);
    }
    LOG_INFO("Show read:", read.name, "fixtures", read.fixtures.size());
    // The first fixtures are logged with their scenes; a long show (a file may declare
    // 65535 fixtures of 255 scenes) would otherwise write millions of lines and push
    // everything else out of the rotating log.
    constexpr qsizetype kLoggedFixtures = 32;
    for (qsizetype i = 0; i < read.fixtures.size() && i < kLoggedFixtures; ++i) {
        const StandAlone_ShowFixture &f = read.fixtures.at(i);
        LOG_INFO(" fixture", f.fixtureId, QString::number(f.deviceModelId, 16), f.label, f.modelName, f.mode,
                 "scenes", f.scenes.size());
        for (qsizetype k = 0; k < f.scenes.size(); ++k)
            LOG_INFO("  scene", f.scenes.at(k).hold, f.scenes.at(k).fade, f.sceneValues(k).toHex(' '));
    }
    if (read.fixtures.size() > kLoggedFixtures)
        LOG_INFO(" and", read.fixtures.size() - kLoggedFixtures, "more fixtures, not logged");
    QMutexLocker lock(&m_showLock);
    m_loadedShowName = read.name;
    m_showFixtures = read.fixtures;
    return read.error.isEmpty();
}

// ---- Show list --------------------------------------------------------------------

QString RDM_SelectTableModel::getSelectedShow() const
{
    return selectShowNameOf(m_selectedShowFile);
}

QString RDM_SelectTableModel::selectedShowFile() const
{
    return m_selectedShowFile;
}

QStringList RDM_SelectTableModel::getLists() const
{
    QStringList names;
    for (const QString &file : showFileNames())
        names.append(selectShowNameOf(file));
    return names;
}

QStringList RDM_SelectTableModel::showFileNames() const
{
    QStringList files;
    for (const ShowEntry &entry : m_shows.entries())
        files.append(entry.fileName);
    return files;
}

void RDM_SelectTableModel::recountShowSelection()
{
    const ShowEntry *only = m_shows.onlySelected();
    const QString file = only ? only->fileName : QString();
    storeIfChanged(this, m_selectedShowFile, file, &RDM_SelectTableModel::selectedShowChanged);
}

void RDM_SelectTableModel::checkForShowListAndUpdate()
{
    const QString folder = DocumentsFolder::showsFolderPath();
    // A folder that is not there (removed or renamed by another program) holds no
    // shows: the list follows it, as it follows a file removed.
    const QStringList listed = folder.isEmpty() || !QDir(folder).exists()
                                   ? QStringList()
                                   : QDir(folder).entryList({QStringLiteral("*") + kSelectShowSuffix}, QDir::Files,
                                                            QDir::Unsorted);
    // The page reads the whole list on each notice: one notice per refresh, however
    // many shows came or went, keeps a folder of thousands from costing its square.
    const QSet<QString> known = m_shows.fileNames();
    bool listChanged = false;
    for (const QString &file : listed) {
        if (known.contains(file))
            continue;
        m_shows.append(ShowEntry{file});
        listChanged = true;
    }
    const bool dropped = m_shows.dropMissing(QSet<QString>(listed.cbegin(), listed.cend())) > 0;
    if (listChanged || dropped)
        emit getListsChanged();
    if (dropped) {
        recountShowSelection();
        emit selectionChanged();
    }
    emit restartTemplateCheckTimer();
}

bool RDM_SelectTableModel::selectShow(bool isCntl, bool isShift, int row)
{
    if (row < 0 || row >= m_shows.size())
        return false;
    // The list clears the other marks of a plain click itself: it needs to know whether
    // the clicked show was marked to tell a second click from a first.
    const bool marked = m_shows.select(isCntl, isShift, row);
    const QString before = m_selectedShowFile;
    recountShowSelection();
    if (before == m_selectedShowFile)
        emit selectedShowChanged();
    emit selectionChanged();
    return marked;
}

void RDM_SelectTableModel::deselectAllShow()
{
    m_shows.deselectAll();
    recountShowSelection();
    emit selectionChanged();
}

void RDM_SelectTableModel::setSelectedShow(int row)
{
    if (thread() != QThread::currentThread()) {
        QMetaObject::invokeMethod(this, [this, row] { setSelectedShow(row); }, Qt::QueuedConnection);
        return;
    }
    if (row == -1)
        m_selectedShowFile.clear();
    else if (row >= 0 && row < m_shows.size())
        m_selectedShowFile = m_shows.at(row).fileName;
    emit selectedShowChanged();
}

namespace RDM_SelectTableModelDetail {
// Why an import did not take a file in, after its name.
QString selectImportRefusal(StandAlone_ShowFile::Fault fault)
{
    using Fault = StandAlone_ShowFile::Fault;
    switch (fault) {
    case Fault::TooLarge:
        return QStringLiteral("too large (a show file holds at most %1 MB)").arg(StandAlone_ShowFile::kMaxFileBytes >> 20);
    case Fault::Empty:
        return QStringLiteral("the file is empty");
    case Fault::Damaged:
        return QStringLiteral("damaged or no show file");
    case Fault::None:
    case Fault::Missing:
    case Fault::Unreadable:
        break;
    }
    return QStringLiteral("the file could not be read");
}
} // namespace RDM_SelectTableModelDetail

int RDM_SelectTableModel::importSelectedShow(const QStringList &importFiles, bool overwrite)
{
    // A file the show reader refuses is not taken in: it could only be refused when
    // loaded, and copied over a show of its name it would cost the user that show. The
    // reader is bounded by the file size cap.
    m_refusedImports.clear();
    QStringList readable;
    for (const QString &entry : importFiles) {
        const QString path = FileUrl::toLocalPath(entry);
        if (!path.isEmpty() && !QDir::isRelativePath(path) && QFileInfo(path).isFile()) {
            const StandAlone_ShowFile::ReadResult read = StandAlone_ShowFile::read(path);
            if (read.fault != StandAlone_ShowFile::Fault::None) {
                LOG_WARN("Show not imported:", path, read.error);
                m_refusedImports.append(QFileInfo(path).fileName() + QStringLiteral(": ")
                                        + selectImportRefusal(read.fault));
                continue;
            }
        }
        readable.append(entry);
    }
    // The shows folder is made only when there is something to copy into it.
    const QString folder = readable.isEmpty() ? QString() : DocumentsFolder::showsFolder();
    const int result = m_shows.importFiles(folder, readable, overwrite);
    return m_refusedImports.isEmpty() ? result : 0;
}

int RDM_SelectTableModel::exportSelectedShow(QString importFilePath, bool overwrite)
{
    return m_shows.exportSelected(DocumentsFolder::showsFolderPath(), FileUrl::toLocalPath(importFilePath),
                                  overwrite);
}

int RDM_SelectTableModel::deleteSelectedShow(int row)
{
    const int result = m_shows.remove(DocumentsFolder::showsFolderPath(), row);
    if (result == 1) {
        recountShowSelection();
        emit getListsChanged();
        emit selectionChanged();
    }
    return result;
}

QStringList RDM_SelectTableModel::deleteSelectedShows()
{
    // One pass and one notice of each kind: the page reads the whole list on every
    // notice, so a row-by-row delete of a long selection cost its square.
    const QString folder = DocumentsFolder::showsFolderPath();
    QSet<QString> kept;
    QStringList failed;
    for (const ShowEntry &entry : m_shows.entries()) {
        if (entry.selected && FolderFileCopy::remove(folder, entry.fileName))
            continue;
        kept.insert(entry.fileName);
        // One not deleted stays listed and marked, so that a retry reaches it again.
        if (entry.selected)
            failed.append(selectShowNameOf(entry.fileName));
    }
    if (m_shows.dropMissing(kept) > 0) {
        recountShowSelection();
        emit getListsChanged();
        emit selectionChanged();
    }
    if (!failed.isEmpty())
        LOG_WARN("Shows not deleted:", failed);
    return failed;
}

// ---- Show loading -----------------------------------------------------------------

namespace RDM_SelectTableModelDetail {
int selectEditorRowOf(const QList<RDM_ConfigParameters> &editor, const QPair<qlonglong, ushort> &key)
{
    for (int i = 0; i < editor.size(); ++i) {
        if (editor.at(i).devUID.value == key.first && editor.at(i).subDevice == key.second)
            return i;
    }
    return -1;
}
} // namespace RDM_SelectTableModelDetail

QMap<int, int> RDM_SelectTableModel::showLinkMap() const
{
    const QList<RDM_ConfigParameters> editor = m_showEditor.fixtures();
    QMap<int, int> rows;
    const QMap<int, FixtureKey> links = showLinks();
    for (auto it = links.cbegin(); it != links.cend(); ++it) {
        const int row = selectEditorRowOf(editor, it.value());
        if (row >= 0)
            rows.insert(it.key(), row);
    }
    return rows;
}

QMap<int, RDM_SelectTableModel::FixtureKey> RDM_SelectTableModel::showLinks() const
{
    return lockedCopy(m_showLock, m_showLinks);
}

void RDM_SelectTableModel::setShowLinkMap(const QMap<int, int> &links)
{
    // Held by fixture, not by row: the rows are those of the editor list now.
    const QList<RDM_ConfigParameters> editor = m_showEditor.fixtures();
    QMap<int, FixtureKey> keyed;
    for (auto it = links.cbegin(); it != links.cend(); ++it) {
        if (it.value() >= 0 && it.value() < editor.size())
            keyed.insert(it.key(), {editor.at(it.value()).devUID.value, editor.at(it.value()).subDevice});
    }
    QMutexLocker lock(&m_showLock);
    m_showLinks = keyed;
}

bool RDM_SelectTableModel::takeFirstShowLink(int &showRow, int &editorRow, QList<QPair<qlonglong, ushort>> *gone)
{
    const QList<RDM_ConfigParameters> editor = m_showEditor.fixtures();
    QMutexLocker lock(&m_showLock);
    while (!m_showLinks.isEmpty()) {
        showRow = m_showLinks.firstKey();
        const FixtureKey key = m_showLinks.take(showRow);
        editorRow = selectEditorRowOf(editor, key);
        if (editorRow >= 0)
            return true;
        // The fixture left the editor since it was linked: its show row stays unloaded.
        LOG_INFO("Show link skipped, fixture gone:", QString::number(key.first, 16), key.second, "show row", showRow);
        if (gone)
            gone->append(key);
    }
    return false;
}

bool RDM_SelectTableModel::checkForAutoLink()
{
    const QList<RDM_ConfigParameters> editor = m_showEditor.fixtures();
    bool automatic = false;
    withShowFixtures([&](QList<StandAlone_ShowFixture> &show) {
        automatic = StandAlone_ShowLinker::checkForAutoLink(show, editor);
    });
    return automatic;
}

void RDM_SelectTableModel::loadShowClicked()
{
    // The rows and the GDTF mode labels are taken here, on the GUI thread; the job
    // reads only these copies.
    const QList<RDM_ConfigParameters> rows = m_rows;
    const StandAlone_ShowModelLookup::ModeLabelMap labels =
        m_library ? m_library->modeLabelMap() : StandAlone_ShowModelLookup::ModeLabelMap();
    const QString file = m_selectedShowFile;
    m_showEditor.run([this, file, rows, labels] { linkWith(file, rows, labels); });
}

void RDM_SelectTableModel::linkThread()
{
    linkWith(m_selectedShowFile, m_rows,
             m_library ? m_library->modeLabelMap() : StandAlone_ShowModelLookup::ModeLabelMap());
}

void RDM_SelectTableModel::linkWith(const QString &file, const QList<RDM_ConfigParameters> &rows,
                                    const QMap<QString, QPair<QString, QStringList>> &modeLabels)
{
    emit emitSceneFetchMessage(QStringLiteral("Open"), 0);
    QString refusal;
    if (!readShowFileWith(file, rows, modeLabels, &refusal)) {
        // A damaged or hostile file is refused whole: nothing of it is linked or loaded.
        withShowFixtures([](QList<StandAlone_ShowFixture> &show) { show.clear(); });
        setShowLinkMap({});
        emit emitCreateEditFailedMessage(refusal);
        return;
    }
    // Only a show that loads starts programming: saved modes left from a refused file
    // would be written back over whatever the fixtures were given since, when the
    // window goes.
    if (m_showEditor.commands)
        m_showEditor.commands->saveFixtureStates(rows);
    setShowLinkMap({});
    // One view of the editor for linking and for the links it gives.
    const QList<RDM_ConfigParameters> editor = m_showEditor.fixtures();
    bool automatic = false;
    withShowFixtures([&](QList<StandAlone_ShowFixture> &show) {
        automatic = StandAlone_ShowLinker::checkForAutoLink(show, editor);
    });
    if (!automatic) {
        emit emitUpdateLoadShowModel();
        emit emitSceneFetchMessage(QStringLiteral(" Manual-Link "), 0);
        return;
    }
    // The links name the fixtures the linker saw, by (UID, sub-device).
    const QMap<int, int> linked = StandAlone_ShowLinker::linkMap(showFixtures(), int(editor.size()));
    QMap<int, FixtureKey> keyed;
    for (auto it = linked.cbegin(); it != linked.cend(); ++it)
        keyed.insert(it.key(), {editor.at(it.value()).devUID.value, editor.at(it.value()).subDevice});
    {
        QMutexLocker lock(&m_showLock);
        m_showLinks = keyed;
    }
    emit configForAutoLink();
}

namespace RDM_SelectTableModelDetail {
using SceneChannels = StandAlone_SceneChannels;
constexpr int kSelectSceneBuffer = SceneChannels::kBufferSize;
constexpr int kSelectSceneValuesAt = SceneChannels::kPresetValuesAt;

// Ready for the editor: no selected or changed marks on the shown cells, the row
// enabled and not ticked.
void selectMarkReady(RDM_ConfigParameters &r)
{
    for (CellFlags *f : {&r.manufacturer.flags, &r.model.flags, &r.label.flags, &r.fixtureId.flags,
                         &r.personality.flags}) {
        f->setSelected(false);
        f->setModified(false);
    }
    r.selectMark.bits = quint8((r.selectMark.bits & ~(0x01 | CellFlags::Selected | CellFlags::Modified)) | 0x02);
}
} // namespace RDM_SelectTableModelDetail

StandAlone_SceneStore RDM_SelectTableModel::loadedScenes() const
{
    return lockedCopy(m_showLock, m_loadedScenes);
}

bool RDM_SelectTableModel::loadThread(int phyRow, int showFixRow, QString *why)
{
    const QList<RDM_ConfigParameters> editor = m_showEditor.fixtures();
    const QList<StandAlone_ShowFixture> show = showFixtures();
    if (phyRow < 0 || phyRow >= editor.size() || showFixRow < 0 || showFixRow >= show.size())
        return false;
    emit setLoadShowProgress(75);
    const StandAlone_ShowFixture &source = show.at(showFixRow);
    RDM_ConfigParameters record = editor.at(phyRow);
    const QString uid = uidKey(record.devUID.value);
    const int sub = record.subDevice;
    // A show longer than the fixture's preset memory would be cut short by the
    // fixture; it is refused here instead (a limit of 0 was never read).
    if (record.presetLimit > 0 && source.scenes.size() > record.presetLimit) {
        // Told in the loading's report with the fixture's name: a message of its own here
        // would close the loading's progress dialog while other fixtures still load.
        LOG_WARN("Show has more scenes than the fixture holds:", source.scenes.size(), record.presetLimit);
        if (why)
            *why = QStringLiteral("the show has %1 scenes, the fixture holds %2")
                       .arg(source.scenes.size())
                       .arg(record.presetLimit);
        return false;
    }
    emit setLoadShowProgress(80);
    // The description is read again: the show may have set another DMX mode.
    if (!record.gdtfLink.value.gdtfFolder.isEmpty())
        readGdtfArea(record);
    emit setLoadShowProgress(85);
    GdtfLinkInfo &gdtf = record.gdtfLink.value;
    const QStringList slotNames = slotDescriptions(uid, sub);
    const QSet<int> fine = fineSlots(uid, sub);
    // The show holds a scene's values as the fixture's channels were when it was saved
    // (counted as the save counts them, at most 223). Values of another channel layout
    // would land on the wrong channels, missing ones as 0: the fixture is not loaded.
    const int channels = gdtf.gdtfAvailable ? int(gdtf.channelNames.size()) : int(slotNames.size());
    const auto refuse = [&](const QString &reason) {
        LOG_WARN("Show fixture", showFixRow, "not loaded into", uid, sub, reason);
        if (why)
            *why = reason;
        return false;
    };
    if (source.channelCount == 0)
        return refuse(QStringLiteral("the show holds no channel values for it (it was saved without channels)"));
    if (channels == 0)
        return refuse(QStringLiteral("its channels in its DMX mode are not known (not read from the fixture)"));
    if (std::min(channels, int(StandAlone_ShowFile::kMaxChannels)) != source.channelCount)
        return refuse(QStringLiteral("its DMX mode has %1 channels, the show holds %2 for it")
                          .arg(channels)
                          .arg(source.channelCount));
    StandAlone_SceneStoreEntry entry;
    for (int l = 0; l < source.scenes.size(); ++l) {
        const StandAlone_ShowScene &stored = source.scenes.at(l);
        QByteArray buffer(kSelectSceneBuffer, 0);
        const QByteArray values = source.sceneValues(l).left(kSelectSceneBuffer - kSelectSceneValuesAt);
        buffer.replace(kSelectSceneValuesAt, values.size(), values);
        StandAlone_Scenes scene;
        scene.sceneNumber = qint16(l);
        scene.upFade = scene.downFade = stored.fade;
        scene.duration = stored.fade + stored.hold;
        scene.channels = SceneChannels::read(buffer, kSelectSceneValuesAt, gdtf, true, int(slotNames.size()), fine);
        entry.scenes.append(scene);
    }
    entry.sceneCount = quint16(entry.scenes.size());
    entry.largestSceneCount = record.presetLimit;
    {
        QMutexLocker lock(&m_showLock);
        m_loadedScenes[uid][sub] = entry;
    }
    emit setLoadShowProgress(90);
    m_showEditor.edit([&](QList<RDM_ConfigParameters> &fixtures, StandAlone_SceneStore &) {
        for (RDM_ConfigParameters &r : fixtures) {
            if (r.devUID.value != record.devUID.value || r.subDevice != record.subDevice)
                continue;
            r.presetCount = quint16(source.scenes.size());
            r.presetNumber = 0;
            r.gdtfLink.value = gdtf;
            selectMarkReady(r);
        }
    });
    emit setLoadShowProgress(95);
    return true;
}

void RDM_SelectTableModel::loadShowTableRefresh()
{
    const QList<RDM_ConfigParameters> rows = m_rows;
    m_showEditor.run([this, rows] { refreshAfterLoading(rows); });
}

void RDM_SelectTableModel::removeInvalidAndrefreshCreateEditTable()
{
    refreshAfterLoading(m_rows);
}

void RDM_SelectTableModel::refreshAfterLoading(const QList<RDM_ConfigParameters> &rows)
{
    emit emitSceneFetchMessage(QStringLiteral("Open"), 0);
    StandAlone_Commands *commands = m_showEditor.commands;
    // A loaded fixture that is not in Stand-Alone does not play the show without a
    // controller, and one left out of Blackout plays its own presets: both are named.
    SceneJobFailures failures;
    auto setLostMode = [&](const RDM_ConfigParameters &r, quint8 mode) {
        bool nodeSilent = false;
        if (!commands
            || commands->holdsMode(commands->setOffline(r.devUID.value, mode, r.subDevice, &nodeSilent),
                                   RDM_Pid::DMX_LOST_MODE, r.devUID.value, r.subDevice, mode))
            return;
        QStringList &named = mode == 0 ? failures.notStandAlone : failures.notBlackedOut;
        // Nothing went to it: not the fixture's refusal, and the user is told why.
        const QString name = commands->failedFixtureText(r)
                             + (nodeSilent ? QStringLiteral(" (%1)").arg(StandAlone_Commands::nodeSilentText())
                                           : QString());
        if (!named.contains(name))
            named.append(name);
    };
    for (const RDM_ConfigParameters &r : m_showEditor.fixtures()) {
        if (r.showLoadState != 0)
            continue;
        setLostMode(r, 2);
        if (m_showEditor.removeEditorFixture) {
            m_showEditor.removeEditorFixture(r.devUID.value, r.subDevice);
        } else {
            m_showEditor.edit([&](QList<RDM_ConfigParameters> &fixtures, StandAlone_SceneStore &) {
                fixtures.removeIf([&](const RDM_ConfigParameters &e) {
                    return e.devUID.value == r.devUID.value && e.subDevice == r.subDevice;
                });
            });
        }
    }
    const QList<RDM_ConfigParameters> editor = m_showEditor.fixtures();
    const StandAlone_SceneStore loaded = loadedScenes();
    const int n = int(rows.size());
    for (int h = 0; h < n; ++h) {
        const RDM_ConfigParameters &row = rows.at(h);
        // Each loaded (UID, sub-device) on its own: sub-devices of one fixture keep
        // their own scenes.
        const bool isLoaded = std::any_of(editor.cbegin(), editor.cend(), [&](const RDM_ConfigParameters &e) {
            return e.devUID.value == row.devUID.value && e.subDevice == row.subDevice && e.showLoadState != 0;
        });
        setLostMode(row, isLoaded ? 0 : 2);
        emit emitSceneFetchMessage(QStringLiteral("Preparing Fixture(s)") + QString::number(h) + QStringLiteral(" / ")
                                       + QString::number(n) + QStringLiteral(")"),
                                   n > 0 ? int(qint64(h) * 100 / n) : 0);
    }
    m_showEditor.edit([&](QList<RDM_ConfigParameters> &fixtures, StandAlone_SceneStore &store) {
        for (const RDM_ConfigParameters &e : std::as_const(fixtures)) {
            const QString uid = uidKey(e.devUID.value);
            if (e.showLoadState != 0 && loaded.value(uid).contains(e.subDevice))
                store[uid][e.subDevice] = loaded.value(uid).value(e.subDevice);
        }
    });
    {
        QMutexLocker lock(&m_showLock);
        m_loadedScenes.clear();
    }
    emit sendModifiedModeList();
    // The scene editor shows the loaded scenes.
    emit emitNewFixtureParameters();
    emit emitSceneFetchMessage(QStringLiteral(" Completed "), 0);
    reportSceneJobFailures(failures);
}

// ---- Scene erase ------------------------------------------------------------------

void RDM_SelectTableModel::eraseFixture(int row)
{
    const QList<RDM_ConfigParameters> rows = m_rows;
    QList<int> channels;
    for (const RDM_ConfigParameters &r : rows)
        channels.append(int(slotDescriptions(uidKey(r.devUID.value), r.subDevice).size()));
    m_showEditor.run([this, row, rows, channels] { eraseWith(row, rows, channels); });
}

void RDM_SelectTableModel::eraseFixtureData(int row)
{
    QList<int> channels;
    for (const RDM_ConfigParameters &r : std::as_const(m_rows))
        channels.append(int(slotDescriptions(uidKey(r.devUID.value), r.subDevice).size()));
    eraseWith(row, m_rows, channels);
}

void RDM_SelectTableModel::announceSceneDeleted(qlonglong devUID, ushort subDev)
{
    // The erase works on a copy of the rows: a fixture unplugged meanwhile moves the
    // rows after it, so the row is looked up when it is announced, on the GUI thread.
    if (thread() != QThread::currentThread()) {
        QMetaObject::invokeMethod(
            this, [this, devUID, subDev] { announceSceneDeleted(devUID, subDev); }, Qt::QueuedConnection);
        return;
    }
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows.at(row).devUID.value == devUID && m_rows.at(row).subDevice == subDev) {
            emit emitSceneDeleted(row);
            return;
        }
    }
}

void RDM_SelectTableModel::eraseWith(int row, const QList<RDM_ConfigParameters> &rows, const QList<int> &channelCounts)
{
    emit emitSceneDeleteMessage(QStringLiteral("Open"), 0);
    QList<int> targets;
    for (int i = 0; i < rows.size(); ++i) {
        if (rows.at(i).selectMark.valid())
            targets.append(i);
    }
    const bool ticked = !targets.isEmpty();
    // The ticks as they stand now: one unticked while the erase waited to run is left
    // as it is.
    {
        QMutexLocker lock(&m_editorLock);
        targets.removeIf([&](int i) {
            const bool unticked = !m_ticked.contains({rows.at(i).devUID.value, int(rows.at(i).subDevice)});
            if (unticked)
                LOG_INFO("Erase: unticked before the erase ran", QString::number(rows.at(i).devUID.value, 16),
                         rows.at(i).subDevice);
            return unticked;
        });
    }
    // Nothing ticked: the row asked for, when it is one.
    if (!ticked && row >= 0 && row < rows.size())
        targets.append(row);
    StandAlone_Commands *commands = m_showEditor.commands;
    // One command: a fixture that answers nothing several times in a row is sent none
    // of its remaining presets, and is named with why.
    if (commands)
        commands->commandStarted();
    const auto commandEnded = qScopeGuard([commands] {
        if (commands)
            commands->commandEnded();
    });
    const int total = int(targets.size());
    using Failed = QList<StandAlone_Commands::FailedFixture>;
    Failed notErased;
    Failed notIndividual;
    Failed notBlackedOut;
    QStringList beyondShow;
    QStringList stopped;
    for (int t = 0; t < total && commands; ++t) {
        const int i = targets.at(t);
        const RDM_ConfigParameters &r = rows.at(i);
        if (sceneJobsStopped()) {
            for (int k = t; k < total; ++k)
                stopped.append(StandAlone_Commands::fixtureText(rows.at(targets.at(k))) + QStringLiteral(": not erased"));
            break;
        }
        const qlonglong uid = r.devUID.value;
        // The scenes are gone only when the fixture took the limit 0 and every blank preset.
        // A fixture may answer ACK and keep its count, playing its scenes on: the count
        // is read back, and one that gives none back leaves the ACK standing.
        bool erased = commands->setPresetPlaybackLimit(uid, 0, r.subDevice);
        ushort available = 0;
        ushort largest = 0;
        if (erased && commands->getPresetPlaybackLimit(uid, available, largest, r.subDevice) && available != 0) {
            LOG_WARN("Erase: scene count", QString::number(uid, 16), r.subDevice, "holds", available, "asked 0");
            erased = false;
        }
        // A fixture left a Sync Host or out of Blackout goes on driving others or
        // playing on its own: each mode is read back, and one not held is named.
        if (!commands->holdsMode(commands->setSynchronized(uid, 0, r.subDevice), RDM_Pid::STAND_ALONE_MODE, uid,
                                 r.subDevice, 0))
            notIndividual.append(commands->failedFixture(r));
        if (!commands->holdsMode(commands->setOffline(uid, 2, r.subDevice), RDM_Pid::DMX_LOST_MODE, uid,
                                 r.subDevice, 2))
            notBlackedOut.append(commands->failedFixture(r));
        // Up to the largest scene count, or up to what a show holds when that is less: no
        // show reaches a preset past it (no fetch, capture or scene count goes further),
        // and a fixture declaring 65535 would hold the page for hours.
        const int m = std::min(int(r.presetLimit), StandAlone_ShowFile::kMaxScenes);
        // A preset holds at most 223 channel bytes after its 8 bytes of number and times.
        const int c = std::min(channelCounts.value(i), StandAlone_ShowFile::kMaxChannels);
        const qint64 k = qint64(m) * total;
        // Cut by the close: named with the scenes it did not reach, not as refusing.
        bool cut = false;
        for (int j = 0; j < m; ++j) {
            if (sceneJobsStopped()) {
                // Its scene count is 0 already: it plays none of the scenes left.
                stopped.append(QStringLiteral("%1: scene(s) %2 to %3 not erased")
                                   .arg(StandAlone_Commands::fixtureText(r))
                                   .arg(j + 1)
                                   .arg(m));
                cut = true;
                break;
            }
            QByteArray data(8 + c, 0);
            data[0] = char(((j + 1) >> 8) & 0xFF);
            data[1] = char((j + 1) & 0xFF);
            erased = commands->setCapturePreset(uid, uchar(data.size()), reinterpret_cast<uchar *>(data.data()),
                                                r.subDevice)
                     && erased;
            if (ticked) {
                const qint64 done = j + qint64(m) * t;
                emit emitSceneDeleteMessage(QStringLiteral("( %1 / %2)").arg(done).arg(k),
                                            k > 0 ? int(done * 100 / k) : 0);
            } else {
                emit emitSceneDeleteMessage(QStringLiteral("( %1 / %2)").arg(j).arg(m), m > 0 ? j * 100 / m : 0);
            }
        }
        // Presets past what a show holds are left as the fixture holds them: the fixture
        // is named with them and stays ticked, not claimed erased.
        const bool beyond = r.presetLimit > m;
        if (beyond)
            beyondShow.append(QStringLiteral("%1 (scenes %2 to %3)")
                                  .arg(StandAlone_Commands::fixtureText(r))
                                  .arg(m + 1)
                                  .arg(r.presetLimit));
        if (erased && !beyond && !cut) {
            announceSceneDeleted(uid, r.subDevice);
        } else if (!erased) {
            // Left ticked: the fixture still holds (some of) its scenes.
            notErased.append(commands->failedFixture(r));
        }
    }
    // Told on this table's thread: a cable pulled during the erase is heard there, after
    // the requests it cut short failed here, and before what is posted from here now.
    const auto tell = [this, commands, notErased, notIndividual, notBlackedOut, beyondShow, stopped] {
        const auto named = [commands](const Failed &failed) {
            QStringList out;
            for (const StandAlone_Commands::FailedFixture &f : failed)
                out.append(commands ? commands->named(f) : f.text);
            return out;
        };
        QStringList sentences;
        appendFailure(sentences, QStringLiteral("Scene(s) could not be erased in fixture(s) %1."), named(notErased));
        appendFailure(sentences,
                      QStringLiteral("Fixture(s) %1 declare(s) more scenes than a show holds (%2): only scenes 1 to "
                                     "%2 were erased, the others are left as the fixture holds them.")
                          .arg(QStringLiteral("%1"), QString::number(StandAlone_ShowFile::kMaxScenes)),
                      beyondShow);
        appendFailure(sentences, QStringLiteral("Individual could not be set in fixture(s) %1."), named(notIndividual));
        appendFailure(sentences, QStringLiteral("Blackout could not be set in fixture(s) %1."), named(notBlackedOut));
        appendFailure(sentences, QStringLiteral("The erase was stopped as Orbanis closed; not done: %1."), stopped);
        if (!sentences.isEmpty()) {
            const QString failure = sentences.join(QLatin1Char(' '));
            LOG_WARN("Erase:", failure);
            emit emitCreateEditFailedMessage(failure);
        }
        emit emitSceneDeleteMessage(QStringLiteral(" Completed "), 0);
    };
    if (thread() == QThread::currentThread())
        tell();
    else
        QMetaObject::invokeMethod(this, tell, Qt::QueuedConnection);
}

void RDM_SelectTableModel::cableConnectionChanged(bool connected)
{
    if (m_commands)
        m_commands->cableConnectionChanged(connected);
}

void RDM_SelectTableModel::resetPPLResend()
{
    if (m_commands)
        m_commands->resetPPLResend();
}

// ---- Taking fixtures into the editor; create and fetch ----------------------------

void RDM_SelectTableModel::appendCreateTableFixture(int row)
{
    if (!inRange(row))
        return;
    const RDM_ConfigParameters record = m_rows.at(row);
    if (editorIndex(record.devUID.value, record.subDevice) >= 0)
        return;
    setCreateAvailable(false);
    setEditAvailable(false);
    const QPair<qlonglong, ushort> key{record.devUID.value, ushort(record.subDevice)};
    quint64 ticket = 0;
    {
        QMutexLocker lock(&m_editorLock);
        ticket = ++m_appendTicket;
        m_pendingAppends.insert(key, ticket);
    }
    runJob([this, record, key, ticket] {
        {
            QMutexLocker lock(&m_editorLock);
            // Checked again: an earlier job may have taken it meanwhile, and an untick
            // (or a later tick) since this one was queued takes its place.
            const bool current = m_pendingAppends.value(key) == ticket;
            if (current)
                m_pendingAppends.remove(key);
            if (current && editorIndex(record.devUID.value, record.subDevice) < 0)
                m_editorRows.append(record);
        }
        checkEditBtn();
        runOnGui([this] {
            setCreateAvailable(true);
            emit isEditAvailableChanged();
            emit selectionCountChanged();
        });
    });
}

void RDM_SelectTableModel::removeCreateTableFixture(int row, bool isDisconnected)
{
    if (!inRange(row))
        return;
    // At once rather than behind the job queue: a fixture unticked during a long job
    // would otherwise stay in the set (and be reached by Create or the live output)
    // until that job ends. Jobs already running write back by key and skip it.
    removeCTIndex(m_rows.at(row).devUID.value, m_rows.at(row).subDevice, false, isDisconnected);
}

bool RDM_SelectTableModel::editorChecksPass()
{
    if (readoutPending()) {
        emit emitCreateEditFailedMessage(kSelectReadoutText);
        return false;
    }
    // A fixture whose channel list broke off has no channel names: its scenes would
    // carry no channels. It is named, to be read again first.
    QStringList notRead;
    for (const RDM_ConfigParameters &e : editorFixtures()) {
        const QString list = m_slotListText.value(uidKey(e.devUID.value)).value(e.subDevice);
        if (list == RDM_ModeListText::notReadText())
            notRead.append(StandAlone_Commands::fixtureText(e));
    }
    if (!notRead.isEmpty()) {
        emit emitCreateEditFailedMessage(kSelectListNotReadText.arg(notRead.join(QStringLiteral(", "))));
        return false;
    }
    if (unsupportedMode()) {
        emit emitCreateEditFailedMessage(kSelectUnsupportedText);
        return false;
    }
    return true;
}

void RDM_SelectTableModel::createLookClicked()
{
    startSceneJob(&RDM_SelectTableModel::createWith);
}

void RDM_SelectTableModel::editLookClicked()
{
    startSceneJob(&RDM_SelectTableModel::editWith);
}

void RDM_SelectTableModel::startSceneJob(SceneJob job)
{
    if (!editorChecksPass())
        return;
    // The rows and the slot layouts belong to the GUI thread: the job reads copies.
    const QList<RDM_ConfigParameters> rows = m_rows;
    const SlotNameMap slotNames = m_slotDescriptions;
    const FineSlotMap fine = m_fineSlots;
    runJob([this, job, rows, slotNames, fine] { (this->*job)(rows, slotNames, fine); });
}

void RDM_SelectTableModel::createThread()
{
    createWith(m_rows, m_slotDescriptions, m_fineSlots);
}

void RDM_SelectTableModel::editThread()
{
    editWith(m_rows, m_slotDescriptions, m_fineSlots);
}

int RDM_SelectTableModel::fetchSceneCount(const QList<RDM_ConfigParameters> &fixtures)
{
    int highest = 0;
    int smallestLargest = -1;
    for (const RDM_ConfigParameters &f : fixtures) {
        highest = std::max(highest, int(f.presetCount));
        // A largest count of 0 was never read; it bounds nothing.
        if (f.presetLimit > 0 && (smallestLargest < 0 || f.presetLimit < smallestLargest))
            smallestLargest = f.presetLimit;
    }
    const int v = smallestLargest < 0 ? highest : std::min(highest, smallestLargest);
    // The counts are the fixtures' own word: a show holds no more scenes than its file
    // can, and each scene fetched costs requests to every fixture.
    return std::min(v, StandAlone_ShowFile::kMaxScenes);
}

QStringList RDM_SelectTableModel::startProgramming(const QList<RDM_ConfigParameters> &rows,
                                                   const QList<RDM_ConfigParameters> &editor)
{
    m_commands->saveFixtureStates(rows);
    QSet<qlonglong> editorUids;
    for (const RDM_ConfigParameters &e : editor)
        editorUids.insert(e.devUID.value);
    // A fixture left out of Blackout plays its own presets once the controller is gone.
    QStringList notBlackedOut;
    for (const RDM_ConfigParameters &r : rows) {
        if (editorUids.contains(r.devUID.value))
            continue;
        if (!m_commands->holdsMode(m_commands->setOffline(r.devUID.value, 2, r.subDevice), RDM_Pid::DMX_LOST_MODE,
                                   r.devUID.value, r.subDevice, 2))
            notBlackedOut.append(m_commands->failedFixtureText(r));
    }
    return notBlackedOut;
}

bool RDM_SelectTableModel::setStandAlone(const RDM_ConfigParameters &record)
{
    const qlonglong uid = record.devUID.value;
    return m_commands->holdsMode(m_commands->setOffline(uid, 0, record.subDevice), RDM_Pid::DMX_LOST_MODE, uid,
                                 record.subDevice, 0);
}

QString RDM_SelectTableModel::SceneJobFailures::text() const
{
    QStringList sentences;
    appendFailure(sentences, QStringLiteral("Blackout could not be set in fixture(s) %1."), notBlackedOut);
    appendFailure(sentences, QStringLiteral("Stand-Alone could not be set in fixture(s) %1."), notStandAlone);
    appendFailure(sentences, QStringLiteral("The scene count could not be set to %1 in fixture(s) %2.").arg(limit),
                  limitNotSet);
    appendFailure(sentences,
                  QStringLiteral("The current output could not be read from fixture(s) %1: the first scene of each "
                                 "holds no values read from it and is not stored in it until you set a value."),
                  outputNotRead);
    appendFailure(sentences,
                  QStringLiteral("Fixture(s) %1 declare(s) more scenes than a show holds (%2): only scenes 1 to %3 "
                                 "were fetched, the others are not in the editor.")
                      .arg(QStringLiteral("%1"), QString::number(StandAlone_ShowFile::kMaxScenes),
                           QString::number(limit)),
                  beyondShow);
    appendFailure(sentences,
                  QStringLiteral("Fixture(s) %1 gave back scene(s) cut short or another scene than asked: "
                                 "these scenes hold no values read from the fixture and are left as the "
                                 "fixture stores them until you set a value."),
                  presetsMalformed);
    appendFailure(sentences,
                  QStringLiteral("Scene(s) could not be read from fixture(s) %1, which refused them or did not "
                                 "answer: these scenes hold no values read from the fixture and are left as "
                                 "the fixture stores them until you set a value."),
                  presetsNotRead);
    appendFailure(sentences, QStringLiteral("The job was stopped as Orbanis closed; not done: %1."), stopped);
    return sentences.join(QLatin1Char(' '));
}

void RDM_SelectTableModel::storeJobResult(const RDM_ConfigParameters &record, const QList<StandAlone_Scenes> &scenes)
{
    QMutexLocker lock(&m_editorLock);
    for (RDM_ConfigParameters &e : m_editorRows) {
        if (e.devUID.value != record.devUID.value || e.subDevice != record.subDevice)
            continue;
        e.presetCount = record.presetCount;
        e.presetLimit = record.presetLimit;
        e.presetNumber = record.presetNumber;
        e.gdtfLink.value = record.gdtfLink.value;
        selectMarkReady(e);
        m_sceneStore[uidKey(e.devUID.value)][e.subDevice].scenes = scenes;
        return;
    }
    LOG_INFO("Scene job: the fixture left the editor meanwhile", QString::number(record.devUID.value, 16),
             record.subDevice);
}

void RDM_SelectTableModel::clearStoredScenes(const QString &key, ushort sub)
{
    withEditor([&](QList<RDM_ConfigParameters> &, StandAlone_SceneStore &store) {
        if (store.contains(key) && store[key].contains(sub))
            store[key][sub].scenes.clear();
    });
}

bool RDM_SelectTableModel::setPlaybackLimit(RDM_ConfigParameters &record, ushort limit)
{
    const qlonglong uid = record.devUID.value;
    const bool accepted = m_commands->setPresetPlaybackLimit(uid, limit, record.subDevice);
    ushort available = record.presetCount;
    ushort largest = record.presetLimit;
    if (!m_commands->getPresetPlaybackLimit(uid, available, largest, record.subDevice))
        return accepted;
    record.presetCount = available;
    record.presetLimit = largest;
    if (accepted && available != limit)
        LOG_WARN("Preset playback limit", QString::number(uid, 16), record.subDevice, "holds", available, "asked",
                 limit);
    return accepted && available == limit;
}

void RDM_SelectTableModel::finishSceneJob(const SceneJobFailures &failures)
{
    setSelectedShow(-1);
    emit sendModifiedModeList();
    emit emitNewFixtureParameters();
    emit emitSceneFetchMessage(QStringLiteral(" Completed "), 0);
    reportSceneJobFailures(failures);
}

void RDM_SelectTableModel::reportSceneJobFailures(const SceneJobFailures &failures)
{
    const QString failure = failures.text();
    if (failure.isEmpty())
        return;
    LOG_WARN("Scene job:", failure);
    emit emitCreateEditFailedMessage(failure);
}

void RDM_SelectTableModel::createWith(const QList<RDM_ConfigParameters> &rows, const SlotNameMap &slotNames,
                                      const FineSlotMap &fine)
{
    emit emitSceneFetchMessage(QStringLiteral("Open"), 0);
    const QList<RDM_ConfigParameters> editor = editorFixtures();
    SceneJobFailures failures;
    failures.limit = 1;
    failures.notBlackedOut = startProgramming(rows, editor);
    const int n = int(editor.size());
    for (int i = 0; i < n; ++i) {
        if (sceneJobsStopped()) {
            for (int k = i; k < n; ++k)
                failures.stopped.append(StandAlone_Commands::fixtureText(editor.at(k)) + QStringLiteral(": no scene created"));
            break;
        }
        RDM_ConfigParameters record = editor.at(i);
        const qlonglong uid = record.devUID.value;
        const ushort sub = record.subDevice;
        const QString key = uidKey(uid);
        if (!setStandAlone(record))
            failures.notStandAlone.append(m_commands->failedFixtureText(record));
        emit emitSceneFetchHeadMessage(QStringLiteral("Fixture(s) - %1/%2").arg(i + 1).arg(n));
        emit emitSceneFetchMessage(QStringLiteral("Scene(s) Creating - %1 / %2").arg(i + 1).arg(n), (i + 1) * 100 / n);
        clearStoredScenes(key, sub);
        if (!setPlaybackLimit(record, 1))
            failures.limitNotSet.append(m_commands->failedFixtureText(record));
        record.presetNumber = 0;
        // The current output: the manual mode's values from byte 1 on.
        QByteArray buffer(kSelectSceneBuffer, 0);
        m_commands->setManualMode(uid, 0, reinterpret_cast<uchar *>(buffer.data()), sub);
        buffer.fill(0);
        const bool outputRead = m_commands->getManualMode(uid, reinterpret_cast<uchar *>(buffer.data()), sub);
        if (!record.gdtfLink.value.gdtfFolder.isEmpty())
            readGdtfArea(record);
        StandAlone_Scenes scene;
        scene.sceneNumber = 1;
        scene.upFade = 50;
        scene.downFade = 50;
        scene.duration = 100;
        GdtfLinkInfo &gdtf = record.gdtfLink.value;
        scene.channels = gdtf.gdtfAvailable ? SceneChannels::initial(gdtf)
                                            : SceneChannels::read(buffer, 1, gdtf, false,
                                                                  int(slotNames.value(key).value(sub).size()),
                                                                  fine.value(key).value(sub));
        // Without the output the zeros are no values of the fixture's: the scene is
        // marked as the fetch marks a preset it could not read, so that the capture
        // does not store it as the fixture's until the user sets a value in it.
        if (!gdtf.gdtfAvailable && !outputRead) {
            scene.unread = true;
            failures.outputNotRead.append(m_commands->failedFixtureText(record));
            LOG_WARN("Scene create: current output not read", QString::number(uid, 16), sub);
        }
        storeJobResult(record, {scene});
    }
    finishSceneJob(failures);
}

void RDM_SelectTableModel::editWith(const QList<RDM_ConfigParameters> &rows, const SlotNameMap &slotNames,
                                    const FineSlotMap &fine)
{
    emit emitSceneFetchMessage(QStringLiteral("Open"), 0);
    // One command: a fixture that answers nothing several times in a row is asked for
    // none of its remaining presets, and is named with why.
    m_commands->commandStarted();
    const auto commandEnded = qScopeGuard([this] { m_commands->commandEnded(); });
    const QList<RDM_ConfigParameters> editor = editorFixtures();
    const int v = fetchSceneCount(editor);
    SceneJobFailures failures;
    failures.limit = ushort(v);
    failures.notBlackedOut = startProgramming(rows, editor);
    const int n = int(editor.size());
    const qint64 d = qint64(v) * n;
    for (int j = 0; j < n; ++j) {
        if (sceneJobsStopped()) {
            for (int k = j; k < n; ++k)
                failures.stopped.append(StandAlone_Commands::fixtureText(editor.at(k)) + QStringLiteral(": no scene fetched"));
            break;
        }
        RDM_ConfigParameters record = editor.at(j);
        const qlonglong uid = record.devUID.value;
        const ushort sub = record.subDevice;
        const QString key = uidKey(uid);
        if (!setStandAlone(record))
            failures.notStandAlone.append(m_commands->failedFixtureText(record));
        clearStoredScenes(key, sub);
        if (record.presetCount > StandAlone_ShowFile::kMaxScenes)
            failures.beyondShow.append(
                QStringLiteral("%1 (%2 scenes)").arg(StandAlone_Commands::fixtureText(record)).arg(record.presetCount));
        // The scenes the fixture held before the fetch gave it room for more: one past
        // them holds nothing stored, and its refusal is no failure to tell.
        const int held = record.presetCount;
        if (record.presetCount != v && !setPlaybackLimit(record, ushort(v)))
            failures.limitNotSet.append(m_commands->failedFixtureText(record));
        record.presetNumber = 0;
        if (!record.gdtfLink.value.gdtfFolder.isEmpty())
            readGdtfArea(record);
        GdtfLinkInfo &gdtf = record.gdtfLink.value;
        const QStringList names = slotNames.value(key).value(sub);
        const QSet<int> fineSet = fine.value(key).value(sub);
        QList<StandAlone_Scenes> scenes;
        QStringList unread;
        QStringList malformed;
        QList<int> notAnswered; // of those held: refused, no answer, or another parameter's answer
        // A preset holds its 8 header bytes and then one byte per DMX slot of the mode.
        const int channelBytes = gdtf.gdtfAvailable ? SceneChannels::describedCount(gdtf) : int(names.size());
        for (int x = 1; x <= v; ++x) {
            if (sceneJobsStopped()) {
                failures.stopped.append(QStringLiteral("%1: scene(s) %2 to %3 not fetched")
                                            .arg(StandAlone_Commands::fixtureText(record))
                                            .arg(x)
                                            .arg(v));
                break;
            }
            QByteArray buffer(kSelectSceneBuffer, 0);
            const std::optional<QByteArray> preset = m_commands->capturedPreset(uid, ushort(x), sub);
            bool read = preset.has_value();
            if (!read && x <= held)
                notAnswered.append(x);
            if (read)
                std::copy(preset->cbegin(), preset->cbegin() + std::min(preset->size(), buffer.size()), buffer.begin());
            auto be16 = [&buffer](int at) { return (quint8(buffer.at(at)) << 8) | quint8(buffer.at(at + 1)); };
            // An answer cut short or for another scene is no reading of this preset:
            // the zeros in place of what is missing would be stored over the fixture's
            // own values by the next capture.
            if (read && (preset->size() < kSelectSceneValuesAt + channelBytes || be16(0) != x)) {
                LOG_WARN("Scene fetch: preset answered cut short or as another scene", QString::number(uid, 16), sub,
                         x, preset->toHex(' '));
                malformed.append(QString::number(x));
                read = false;
                buffer.fill(0);
            }
            StandAlone_Scenes scene;
            scene.sceneNumber = qint16(be16(0));
            scene.upFade = be16(2);
            scene.downFade = be16(4);
            scene.duration = scene.downFade + be16(6);
            if (!read) {
                // No answer or a refusal: the zeros are no values of the fixture's. The
                // scene is marked, and the capture leaves this preset as stored.
                scene.unread = true;
                unread.append(QString::number(x));
            }
            scene.channels =
                SceneChannels::read(buffer, kSelectSceneValuesAt, gdtf, read, int(names.size()), fineSet);
            const qint64 b = qint64(j) * v + x;
            emit emitSceneFetchHeadMessage(QStringLiteral("Fixture(s) - %1/%2").arg(j + 1).arg(n));
            emit emitSceneFetchMessage(QStringLiteral(" Scene(s) Fetching - ( %1 / %2)").arg(b).arg(d),
                                       d > 0 ? int(b * 100 / d) : 0);
            scenes.append(scene);
        }
        if (!unread.isEmpty())
            LOG_WARN("Scene fetch: presets not read, kept as stored", QString::number(uid, 16), sub, unread);
        if (!malformed.isEmpty())
            failures.presetsMalformed.append(QStringLiteral("%1 (scene(s) %2)")
                                                 .arg(StandAlone_Commands::fixtureText(record),
                                                      malformed.join(QStringLiteral(", "))));
        if (!notAnswered.isEmpty())
            failures.presetsNotRead.append(QStringLiteral("%1 (scene(s) %2)")
                                               .arg(m_commands->failedFixtureText(record), sceneRanges(notAnswered)));
        storeJobResult(record, scenes);
    }
    finishSceneJob(failures);
}
