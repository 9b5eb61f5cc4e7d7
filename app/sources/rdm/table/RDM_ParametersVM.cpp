#include "rdm/table/RDM_ParametersVM.h"

#include <algorithm>

#include <QSet>

#include "rdm/table/FilterGroupSignals.h"
#include "rdm/table/IdentifyRequest.h"
#include "LogMacros.h"
#include "rdm/records/RDM_Pid.h"
#include "rdm/table/RDM_ParameterTableModel.h"
#include "rdm/table/RDM_Table_Parameters.h"
#include "utility/StoreIfChanged.h"
#include "utility/RemoveNested.h"

namespace RDM_ParametersVMDetail {
const QString kCableFilterWord = QStringLiteral("Tovrek Orbanis Cable");
const QString kEthernetFilterWord = QStringLiteral("Ethernet");
const QStringList kTabs{QStringLiteral("Patch"),   QStringLiteral("UCM"),     QStringLiteral("Light & Color"),
                        QStringLiteral("Power"),   QStringLiteral("Display"), QStringLiteral("Control"),
                        QStringLiteral("Pan/Tilt Limits"), QStringLiteral("Outdoor"), QStringLiteral("Service"),
                        QStringLiteral("Details")};
} // namespace RDM_ParametersVMDetail
namespace VMDetail = RDM_ParametersVMDetail;

const QStringList &RDM_ParametersVM::groupNames()
{
    return Filter_Parameters::groupNames();
}

RDM_ParametersVM::RDM_ParametersVM(QObject *parent)
    : QObject(parent), m_tableModel(new RDM_ParameterTableModel(QStringLiteral("Patch"), this))
{
    for (const QString &group : groupNames())
        m_filters.insert(group, Filter_Parameters());
    using T = RDM_ParameterTableModel;
    // Queued even on one thread: the table applies an update one turn after the view
    // model has seen it.
    const auto queued = Qt::QueuedConnection;
    connect(this, &RDM_ParametersVM::emitUpdateEthPacket, m_tableModel, &T::onUpdateEthPacket, queued);
    // The nodes' answers to a universe edit of many selected nodes reach the view
    // together, as the fixtures' answers do.
    connect(
        this, &RDM_ParametersVM::universeAnswered, m_tableModel,
        [this](qlonglong devUID, ushort asked, int answer, ushort stated) {
            m_tableModel->holdCellSignalsThisTurn();
            m_tableModel->onUniverseAnswered(devUID, asked, answer, stated);
        },
        queued);
    // A new fixture enters the table at once, as a removal leaves it at once: a
    // removal handled right after an insertion then always finds the row.
    connect(this, &RDM_ParametersVM::emitNewFixtureParameters, m_tableModel, &T::onNewFixtureParametersReceived,
            Qt::DirectConnection);
    connect(this, &RDM_ParametersVM::emitRemoveAllFixture, m_tableModel, &T::onRemoveAllFixture, queued);
    connect(m_tableModel, &T::setRDMParameter, this, &RDM_ParametersVM::onSetRDMParameter, queued);
    connect(this, &RDM_ParametersVM::sendModifiedFixtureList, m_tableModel,
            qOverload<const QString &, const QString &, const QString &, ushort>(&T::onModifiedListsReceived), queued);
    connect(m_tableModel, &T::stopFixtureSensorDataFecth, this, &RDM_ParametersVM::onFixtureSensorDataFetchStop,
            queued);
    connect(this, &RDM_ParametersVM::sendUpdatedFixtureSensorData, m_tableModel, &T::onUpdatedFixtureDataReceived,
            queued);
    connect(m_tableModel, &T::sendUniversePacket, this, &RDM_ParametersVM::sendUniversePacket, queued);
    // The table tells when its rows change; the counts follow.
    connect(m_tableModel, &T::dicoveredFixtureCountChanged, this, &RDM_ParametersVM::recountLinks);
    // Once the table is empty, the filter lists are too (counted again from its rows).
    connect(this, &RDM_ParametersVM::emitRemoveAllFixture, this, qOverload<>(&RDM_ParametersVM::reparseFilterMap),
            queued);

    // The page's view shows the proxy; its selection model is built over it.
    m_proxy = new RDM_ParameterSortFilter(m_tableModel, QStringLiteral("RDM_PAGE"));
    m_proxy->setSortRole(RDM_ParameterTableModel::ParameterValueRole);
    // While rows go or the view is rebuilt the selection model moves its current
    // index to a neighbour: that is no choice of the user's. (Connected before the
    // selection model exists, so the flag is up before it reacts.)
    auto changing = [this] { m_rowsChanging = true; };
    auto changed = [this] { m_rowsChanging = false; };
    connect(m_proxy, &QAbstractItemModel::rowsAboutToBeRemoved, this, changing);
    connect(m_proxy, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(m_proxy, &QAbstractItemModel::modelAboutToBeReset, this, changing);
    connect(m_proxy, &QAbstractItemModel::modelReset, this, changed);
    connect(m_proxy, &QAbstractItemModel::layoutAboutToBeChanged, this, changing);
    connect(m_proxy, &QAbstractItemModel::layoutChanged, this, changed);
    m_selectionModel = new QItemSelectionModel(m_proxy);
    connect(m_selectionModel, &QItemSelectionModel::selectionChanged, this, [this] { scheduleSelection(false); });
    connect(m_selectionModel, &QItemSelectionModel::currentChanged, this, [this] {
        if (!m_rowsChanging)
            scheduleSelection(true);
    });
}

RDM_ParametersVM::~RDM_ParametersVM()
{
    delete m_selectionModel;
    delete m_proxy;
}

void RDM_ParametersVM::scheduleSelection(bool withCurrent)
{
    m_pendingWithCurrent = m_pendingWithCurrent || withCurrent;
    if (m_selectionPending)
        return;
    m_selectionPending = true;
    QMetaObject::invokeMethod(this, &RDM_ParametersVM::applySelection, Qt::QueuedConnection);
}

void RDM_ParametersVM::applySelection()
{
    QModelIndexList indexes = m_selectionModel->selectedIndexes();
    if (m_pendingWithCurrent && m_selectionModel->currentIndex().isValid())
        indexes.append(m_selectionModel->currentIndex());
    m_selectionPending = false;
    m_pendingWithCurrent = false;
    m_tableModel->clickedOnCell(indexes);
}

Filter_Parameters &RDM_ParametersVM::filterGroup(int group)
{
    return m_filters[groupNames().at(qBound(0, group, 3))];
}

void RDM_ParametersVM::emitListChanged(int group)
{
    FilterGroupSignals::emitList(this, group);
}

void RDM_ParametersVM::emitSelectedAllChanged(int group)
{
    FilterGroupSignals::emitSelectedAll(this, group);
}

void RDM_ParametersVM::setSelectedAll(int group, bool on)
{
    if (group < 0 || group > 3)
        return;
    m_selectedAll[group] = on;
    emitSelectedAllChanged(group);
}

bool RDM_ParametersVM::checkSelection(int grpType, const QString &str) const
{
    if (grpType < 0 || grpType > 3)
        return false;
    return m_filters.value(groupNames().at(grpType)).selectedValues.contains(str);
}

// What the filters compare: the texts the table shows ("N/A" for a name never read).
QStringList RDM_ParametersVM::filterTexts(const RDM_ConfigParameters &record)
{
    const QString na = QStringLiteral("N/A");
    QString connection;
    if (record.connectionType == USB_CABLE)
        connection = VMDetail::kCableFilterWord;
    else if (record.connectionType == ETHERNET || record.connectionType == ETHERNET_ARTNET)
        connection = VMDetail::kEthernetFilterWord;
    return {connection, record.manufacturer.valid() ? record.manufacturerText() : na,
            record.model.valid() ? record.modelText() : na, record.label.valid() ? record.label.value : na};
}

// One pass over the rows, each value counted in a hash. Only a list that changed is
// announced: the page reads a list again on each.
void RDM_ParametersVM::reparseFilterMap()
{
    QList<QStringList> lists(4);
    for (QHash<QString, int> &rows : m_valueRows)
        rows.clear();
    for (int row = 0; row < m_tableModel->rowCount(); ++row) {
        const QStringList texts = filterTexts(m_tableModel->record(row));
        for (int g = 0; g < 4; ++g) {
            if (m_valueRows[g][texts.at(g)]++ == 0)
                lists[g].append(texts.at(g));
        }
    }
    for (int g = 0; g < 4; ++g) {
        QStringList &available = m_filters[groupNames().at(g)].availableValues;
        if (available == lists.at(g))
            continue;
        available = lists.at(g);
        emitListChanged(g);
    }
}

// A fixture that comes, goes or is renamed changes the counts of its own texts only:
// the lists follow without a pass over every row, which made a big rig's renames and
// removals take time growing with the square of its size.
void RDM_ParametersVM::countRow(const QStringList &texts, int step, std::array<bool, 4> &changed)
{
    for (int g = 0; g < 4 && g < texts.size(); ++g) {
        const QString &text = texts.at(g);
        int &rows = m_valueRows[g][text];
        rows += step;
        if (step > 0 && rows == step) {
            m_filters[groupNames().at(g)].availableValues.append(text);
            changed[g] = true;
        } else if (rows <= 0) {
            m_valueRows[g].remove(text);
            m_filters[groupNames().at(g)].availableValues.removeOne(text);
            changed[g] = true;
        }
    }
}

void RDM_ParametersVM::announceLists(const std::array<bool, 4> &changed)
{
    for (int g = 0; g < 4; ++g) {
        if (changed[g])
            emitListChanged(g);
    }
}

void RDM_ParametersVM::applyFilterChoice(int group, const QString &param, bool selection)
{
    applyFilterChoice(group, param, selection, true, true);
}

void RDM_ParametersVM::applyFilterChoice(int group, const QString &param, bool selection, bool refilter,
                                         bool announce)
{
    if (group < 0 || group > 3)
        return;
    Filter_Parameters &values = m_filters[groupNames().at(group)];
    const bool offered = values.availableValues.contains(param)
                         || (param.isEmpty() && !selection && !values.availableValues.isEmpty());
    if (!offered)
        return;
    if (selection) {
        if (!values.selectedValues.contains(param))
            values.selectedValues.append(param);
    } else {
        values.selectedValues.removeOne(param);
    }
    const bool wasAll = m_selectedAll[group];
    m_selectedAll[group] = values.selectedValues.size() == values.availableValues.size();
    // A refresh that changed nothing in the group leaves the page's list alone.
    if (!param.isEmpty() || announce)
        emitListChanged(group);
    // Unless told to, the flag is announced only when it changed: after a new
    // fixture the selection is the same, and the page asks every filter value again
    // on each announcement.
    if (announce || wasAll != m_selectedAll[group])
        emitSelectedAllChanged(group);
    if (refilter)
        filterRows(group);
}

void RDM_ParametersVM::filterRows(int group)
{
    // The proxy keeps the rows it shows where the values it was told put them: it learns
    // of the held answers before it filters.
    m_tableModel->tellHeldCells();
    m_proxy->filterRow(group, m_filters);
}

void RDM_ParametersVM::clearTableSelection()
{
    m_selectionModel->clear();
}

void RDM_ParametersVM::refreshFilter()
{
    refreshFilter(true);
}

void RDM_ParametersVM::refreshFilter(bool always)
{
    LOG_INFO("Filter refreshing.....,");
    bool pruned = false;
    for (int g = 0; g < 4; ++g) {
        Filter_Parameters &group = m_filters[groupNames().at(g)];
        const bool dropped = group.selectedValues.removeIf([&group](const QString &v) {
                                 return !group.availableValues.contains(v);
                             }) > 0;
        pruned |= dropped;
        applyFilterChoice(g, QString(), false, false, always || dropped);
    }
    // Once for all groups. After a new fixture only when a selected value left: the
    // new row is filtered as it enters, and the other rows pass as before. Filtering
    // every row again for each new fixture made a discovery's cost grow with the
    // square of its size.
    if (always || pruned)
        filterRows(0);
}

void RDM_ParametersVM::tabModified(const QString &tab)
{
    if (!VMDetail::kTabs.contains(tab)) {
        LOG_INFO("Something went wrong. Wrong tab modified");
        return;
    }
    m_proxy->filterColumn(m_tableModel->tabColumns(tab));
}

void RDM_ParametersVM::sendIdentify(const RDM_ConfigParameters &record, bool on)
{
    emit setRDMParameter(identifyRequest(record.devUID.value, record.subDevice, record.connectionType, on));
}

// The highlight stays on only while the user has it on; a fixture found meanwhile
// identifies itself alone.
//
// The setter keeps one identify selection, which the rows chosen in the table and this
// switch both feed. Switched off, every fixture leaves it, so the rows still chosen join
// it again: "Highlight Fixture" then makes them flash as before.
void RDM_ParametersVM::highlightFixture(bool isSelectAll, bool value, ushort subDev)
{
    Q_UNUSED(subDev);
    m_highlight = isSelectAll && value;
    if (!isSelectAll)
        return;
    SetRDMParameter request = identifyRequest(value);
    for (int row = 0; row < m_tableModel->rowCount(); ++row) {
        const RDM_ConfigParameters &record = m_tableModel->record(row);
        request.addTarget(record.devUID.value, record.subDevice, record.connectionType);
    }
    if (request.deviceList.isEmpty())
        return;
    emit setRDMParameter(request);
    if (!value && m_pageShown)
        sendChosenIdentify(true);
}

void RDM_ParametersVM::sendChosenIdentify(bool on)
{
    SetRDMParameter chosen = identifyRequest(on);
    for (int row : m_tableModel->selectedRows()) {
        if (row < 0 || row >= m_tableModel->rowCount())
            continue;
        const RDM_ConfigParameters &record = m_tableModel->record(row);
        chosen.addTarget(record.devUID.value, record.subDevice, record.connectionType);
    }
    if (!chosen.deviceList.isEmpty())
        emit setRDMParameter(chosen);
}

void RDM_ParametersVM::highlightFixture(bool isSelectAll, bool value)
{
    highlightFixture(isSelectAll, value, 0);
}

void RDM_ParametersVM::pageShown(bool shown)
{
    if (shown == m_pageShown)
        return;
    m_pageShown = shown;
    // Every fixture leaves the selection; the chosen rows do not rejoin it while hidden.
    if (!shown && m_highlight) {
        highlightFixture(true, false);
        return;
    }
    sendChosenIdentify(shown);
}

void RDM_ParametersVM::updateModel()
{
    m_tableModel->updateModel();
}

int RDM_ParametersVM::discoveredFixtureCount() const
{
    return m_tableModel->rowCount();
}

void RDM_ParametersVM::setArtNetDeviceDiscoveredCount(int count)
{
    storeIfChanged(this, m_artNetDeviceDiscoveredCount, count, &RDM_ParametersVM::artNetDeviceDiscoveredChanged);
}

void RDM_ParametersVM::setOrbanisCableDeviceDiscoveredCount(int count)
{
    storeIfChanged(this, m_orbanisCableDeviceDiscoveredCount, count, &RDM_ParametersVM::orbanisCableDeviceDiscoveredChanged);
}

void RDM_ParametersVM::recountLinks()
{
    int cable = 0;
    int artNet = 0;
    for (int row = 0; row < m_tableModel->rowCount(); ++row) {
        const Fixture_ConnectionType type = m_tableModel->record(row).connectionType;
        if (type == USB_CABLE)
            ++cable;
        else if (type == ETHERNET || type == ETHERNET_ARTNET)
            ++artNet;
    }
    setOrbanisCableDeviceDiscoveredCount(cable);
    setArtNetDeviceDiscoveredCount(artNet);
    emit discoveredFixtureCountChanged();
}

void RDM_ParametersVM::onNewFixtureParametersReceived(RDM_ConfigParameters parameters)
{
    emit emitDiscoveryStarted(true);
    // A record of a row the table holds already adds no row: its texts are not counted.
    const bool known = m_tableModel->getRowValueFromList(parameters.devUID.value, parameters.subDevice) >= 0;
    std::array<bool, 4> changed{};
    if (!known)
        countRow(filterTexts(parameters), 1, changed);
    collectRequiredFixtureData(parameters);
    announceLists(changed);
    emit emitDiscoveryStarted(false);
    refreshFilter(false);
    emit emitNewFixtureParameters(parameters);
    if (m_highlight && !known)
        sendIdentify(parameters, true);
}

void RDM_ParametersVM::onExistingFixtureRemoved(qlonglong devUID, ushort subDev)
{
    emit emitDiscoveryStarted(true);
    // Sub-device 0 is the fixture itself: all of its rows go.
    std::array<bool, 4> changed{};
    for (int row : m_tableModel->getRowValueListFromList(devUID)) {
        const RDM_ConfigParameters &record = m_tableModel->record(row);
        if (subDev == 0 || record.subDevice == subDev)
            countRow(filterTexts(record), -1, changed);
    }
    m_tableModel->onExistingFixtureRemoved(devUID, subDev);
    announceLists(changed);
    // The rows still shown pass as before unless a selected value went with the fixture.
    refreshFilter(false);
    int gone = 0;  // rows removed so far: the rows behind them moved up
    for (const int held : m_rowsOfMember.value(devUID)) {
        const int i = held - gone;
        DetectedFixturesData &row = m_detectedRows[i];
        const auto subs = row.subDeviceMap.constFind(devUID);
        if (subs == row.subDeviceMap.cend() || (subDev != 0 && !subs->contains(subDev)))
            continue;
        // Sub-device 0 is the fixture itself: all of it leaves.
        const QString key = textsKey(row);
        leaveRow(i, devUID, subDev, subDev == 0);
        showMemberStillIn(row);
        rekeyRow(i, key);
        if (reportRow(i))
            ++gone;
    }
    emit discoveredFixtureCountChanged();
    emit emitDiscoveryStarted(false);
}

void RDM_ParametersVM::onExistingFixtureRemoved(qlonglong devUID)
{
    onExistingFixtureRemoved(devUID, 0);
}

bool RDM_ParametersVM::isNeedRecheckRow() const
{
    for (const Filter_Parameters &group : m_filters) {
        if (!group.selectedValues.isEmpty())
            return true;
    }
    return false;
}

void RDM_ParametersVM::collectRequiredFixtureData(RDM_ConfigParameters rdmParaObj)
{
    const qint64 uid = rdmParaObj.devUID.value;
    const int sub = rdmParaObj.subDevice;
    const QString model = rdmParaObj.modelText();
    // Makers name their models freely: one maker's "Spot" is not another's, and a row's
    // fixtures take one maker's templates.
    const QString manufacturer = rdmParaObj.manufacturerText();
    const QString key = textsKey(rdmParaObj.connection.value, manufacturer, model, rdmParaObj.label.value);
    // A fixture counts in one row. A second record of one already filed (read again)
    // the table does not take: with other texts it stays in the row the page shows.
    const int own = memberRow(uid, sub);
    if (own >= 0 && textsKey(m_detectedRows.at(own)) != key)
        return;
    const int found = own >= 0 ? own : m_rowOfTexts.value(key, -1);
    if (found >= 0) {
        const int i = found;
        DetectedFixturesData &row = m_detectedRows[i];
        row.connectionTypeMap[uid][sub] = quint32(rdmParaObj.connectionType);
        row.footprintMap[uid][sub] = rdmParaObj.personality.value.footprint;
        keepSelfTests(row, rdmParaObj);
        if (!row.subDeviceMap[uid].contains(sub))
            row.subDeviceMap[uid].append(sub);
        QList<int> &held = m_rowsOfMember[uid];
        if (!held.contains(i))
            held.insert(std::lower_bound(held.begin(), held.end(), i), i);
        qint32 pairs = 0;
        for (const QList<int> &subs : std::as_const(row.subDeviceMap))
            pairs += qint32(subs.size());
        row.quantity.value = pairs;
        if (pairs == 1)
            row.parameters = rdmParaObj;
        emit emitModifyTemplateTableParameters(i, row, isNeedRecheckRow());
        return;
    }
    DetectedFixturesData row = DetectedFixturesData::fromFirstFixture(rdmParaObj);
    row.subDeviceMap[uid] = {sub};
    row.connectionTypeMap[uid][sub] = quint32(rdmParaObj.connectionType);
    row.footprintMap[uid][sub] = rdmParaObj.personality.value.footprint;
    keepSelfTests(row, rdmParaObj);
    row.quantity.value = 1;
    const int index = int(m_detectedRows.size());
    m_rowOfTexts.insert(textsKey(row), index);
    m_rowsOfMember[uid].append(index);
    m_detectedRows.append(row);
    emit emitNewFixtureTemplateTableParameters(row);
}

void RDM_ParametersVM::keepSelfTests(DetectedFixturesData &row, const RDM_ConfigParameters &record)
{
    if (record.selfTest.valid())
        row.selfTestMap[record.devUID.value][record.subDevice] = record.selfTest.value;
    else
        removeNested(row.selfTestMap, record.devUID.value, record.subDevice);
}

QString RDM_ParametersVM::textsKey(const QString &connection, const QString &manufacturer, const QString &model,
                                   const QString &label)
{
    // No text holds a zero character: the names end at their first zero byte.
    const QChar gap(u'\0');
    return connection + gap + manufacturer + gap + model + gap + label;
}

QString RDM_ParametersVM::textsKey(const DetectedFixturesData &row)
{
    return textsKey(row.connection.value, row.manufacturerText(), row.modelText(), row.label.value);
}

int RDM_ParametersVM::memberRow(qint64 uid, int subDev) const
{
    for (const int index : m_rowsOfMember.value(uid)) {
        if (m_detectedRows.at(index).subDeviceMap.value(uid).contains(subDev))
            return index;
    }
    return -1;
}

void RDM_ParametersVM::rekeyRow(int index, const QString &before)
{
    const QString after = textsKey(m_detectedRows.at(index));
    if (after == before)
        return;
    if (m_rowOfTexts.value(before, -1) == index)
        m_rowOfTexts.remove(before);
    // The first row of those texts takes the fixtures that share them.
    int &first = m_rowOfTexts.insert(after, m_rowOfTexts.value(after, index)).value();
    first = qMin(first, index);
}

void RDM_ParametersVM::removeDetectedRow(int index)
{
    const QString key = textsKey(m_detectedRows.at(index));
    if (m_rowOfTexts.value(key, -1) == index)
        m_rowOfTexts.remove(key);
    for (auto it = m_rowsOfMember.begin(); it != m_rowsOfMember.end();) {
        it->removeOne(index);
        if (it->isEmpty())
            it = m_rowsOfMember.erase(it);
        else
            ++it;
    }
    m_detectedRows.removeAt(index);
    // The rows behind it moved up by one.
    for (int &row : m_rowOfTexts)
        if (row > index)
            --row;
    for (QList<int> &rows : m_rowsOfMember)
        for (int &row : rows)
            if (row > index)
                --row;
}

void RDM_ParametersVM::leaveRow(int index, qint64 uid, int subDev, bool wholeFixture)
{
    DetectedFixturesData &row = m_detectedRows[index];
    if (wholeFixture) {
        row.subDeviceMap.remove(uid);
        row.connectionTypeMap.remove(uid);
        row.footprintMap.remove(uid);
        row.selfTestMap.remove(uid);
    } else {
        removeNested(row.subDeviceMap, uid, subDev);
        removeNested(row.connectionTypeMap, uid, subDev);
        removeNested(row.footprintMap, uid, subDev);
        removeNested(row.selfTestMap, uid, subDev);
    }
    qint32 pairs = 0;
    for (const QList<int> &subs : std::as_const(row.subDeviceMap))
        pairs += qint32(subs.size());
    row.quantity.value = pairs;
    if (!row.subDeviceMap.contains(uid)) {
        auto held = m_rowsOfMember.find(uid);
        if (held != m_rowsOfMember.end()) {
            held->removeOne(index);
            if (held->isEmpty())
                m_rowsOfMember.erase(held);
        }
    }
}

void RDM_ParametersVM::showMemberStillIn(DetectedFixturesData &row) const
{
    if (row.subDeviceMap.value(row.parameters.devUID.value).contains(row.parameters.subDevice))
        return;
    for (auto it = row.subDeviceMap.cbegin(); it != row.subDeviceMap.cend(); ++it)
        for (int sub : it.value()) {
            const int tableRow = m_tableModel->getRowValueFromList(it.key(), ushort(sub));
            if (tableRow < 0)
                continue;
            // The members, the count and the row's own state stay; what the record says
            // (modes, footprints, factory defaults) is the member's now shown.
            DetectedFixturesData shown = DetectedFixturesData::fromFirstFixture(m_tableModel->record(tableRow));
            shown.selectValue = row.selectValue;
            shown.enableButton = row.enableButton;
            shown.selectFlags = row.selectFlags;
            shown.quantity = row.quantity;
            shown.subDeviceMap = row.subDeviceMap;
            shown.connectionTypeMap = row.connectionTypeMap;
            shown.footprintMap = row.footprintMap;
            shown.selfTestMap = row.selfTestMap;
            row = std::move(shown);
            return;
        }
}

bool RDM_ParametersVM::reportRow(int index)
{
    const DetectedFixturesData row = m_detectedRows.at(index);
    if (row.quantity.value > 0) {
        emit emitModifyTemplateTableParameters(index, row, isNeedRecheckRow());
        return false;
    }
    emit emitExistingFixtureTemplateTableRemoved(index, row, isNeedRecheckRow());
    removeDetectedRow(index);
    return true;
}

void RDM_ParametersVM::clearFilters()
{
    // Nothing selected: nothing to clear, nor to announce.
    if (!isNeedRecheckRow())
        return;
    LOG_INFO("Filter Clearing.....,");
    for (Filter_Parameters &group : m_filters)
        group.selectedValues.clear();
    refreshFilter();
}

// Change records reach the table; a renamed fixture moves to the template row of its
// new label. Only accepted renames count: a refused one carries no label.
void RDM_ParametersVM::onReceivedModifiedParameters(ModifiedFixture modifiedFixture)
{
    // The answers of one turn reach the view together (an edit of many selected
    // fixtures brings one answer per fixture).
    m_tableModel->holdCellSignalsThisTurn();
    struct Rename
    {
        int sub;
        QString label;
    };
    QList<Rename> renames;
    for (auto it = modifiedFixture.modifiedParameters.cbegin(); it != modifiedFixture.modifiedParameters.cend();
         ++it) {
        const int row = m_tableModel->getRowValueFromList(modifiedFixture.devUID, ushort(it.key()));
        if (row < 0)
            continue;
        for (const SetRDMParameter &cell : it.value()) {
            if (cell.pid != RDM_Pid::held(RDM_Pid::DEVICE_LABEL) || cell.nack != 0)
                continue;
            const int length = qMin(int(cell.length), SetRDMParameter::kDataSize);
            const auto *begin = reinterpret_cast<const char *>(cell.data.data());
            const QString label = RDM_ConfigParameters::fromFixtureText(
                QByteArray(begin, int(std::find(begin, begin + length, '\0') - begin)));
            if (m_tableModel->record(row).label.value != label)
                renames.append({it.key(), m_tableModel->record(row).label.value});
            break;
        }
    }
    // The texts the filters compare, of the rows the record names, before and after.
    QList<std::pair<int, QStringList>> shown;
    for (auto it = modifiedFixture.modifiedParameters.cbegin(); it != modifiedFixture.modifiedParameters.cend();
         ++it) {
        const int row = m_tableModel->getRowValueFromList(modifiedFixture.devUID, ushort(it.key()));
        if (row >= 0)
            shown.append({row, filterTexts(m_tableModel->record(row))});
    }
    // The table first, so that what follows reads the new labels.
    m_tableModel->onModifiedParametersReceived(modifiedFixture);
    std::array<bool, 4> changed{};
    for (const auto &[row, before] : std::as_const(shown)) {
        const QStringList after = filterTexts(m_tableModel->record(row));
        if (after == before)
            continue;
        countRow(before, -1, changed);
        countRow(after, 1, changed);
    }
    announceLists(changed);
    // A mode change moves the fixture's footprint in its template row too (the template
    // table follows the same record in its own copy).
    for (auto it = modifiedFixture.modifiedParameters.cbegin(); it != modifiedFixture.modifiedParameters.cend();
         ++it) {
        const int tableRow = m_tableModel->getRowValueFromList(modifiedFixture.devUID, ushort(it.key()));
        if (tableRow < 0)
            continue;
        const quint16 footprint = m_tableModel->record(tableRow).personality.value.footprint;
        const int index = memberRow(modifiedFixture.devUID, it.key());
        if (index < 0)
            continue;
        // Written only when it moved: the template table holds a copy of the row, and
        // a write would copy the row's maps for nothing.
        DetectedFixturesData &row = m_detectedRows[index];
        const auto subs = row.footprintMap.constFind(modifiedFixture.devUID);
        if (subs == row.footprintMap.cend() || subs->value(it.key(), quint16(footprint + 1)) != footprint)
            row.footprintMap[modifiedFixture.devUID][it.key()] = footprint;
    }
    bool moved = false;
    for (const Rename &rename : std::as_const(renames)) {
        const int tableRow = m_tableModel->getRowValueFromList(modifiedFixture.devUID, ushort(rename.sub));
        if (tableRow < 0)
            continue;
        const RDM_ConfigParameters record = m_tableModel->record(tableRow);
        const int index = memberRow(modifiedFixture.devUID, rename.sub);
        if (index >= 0 && m_detectedRows.at(index).label.value != record.label.value) {
            DetectedFixturesData &row = m_detectedRows[index];
            const QString key = textsKey(row);
            leaveRow(index, modifiedFixture.devUID, rename.sub, false);
            showMemberStillIn(row);
            rekeyRow(index, key);
            if (row.quantity.value == 1) {
                const qint64 uid = row.subDeviceMap.firstKey();
                const int left = m_tableModel->getRowValueFromList(uid, ushort(row.subDeviceMap.first().first()));
                if (left >= 0)
                    row.parameters = m_tableModel->record(left);
            }
            if (reportRow(index)) {
                const Filter_Parameters &labels = m_filters.value(groupNames().at(LABEL));
                if (!labels.selectedValues.contains(record.label.value)
                    && labels.availableValues.contains(record.label.value))
                    clearFilters();
            }
            collectRequiredFixtureData(record);
            moved = true;
        }
        // The renamed row is filtered again only while some value is selected: with
        // none every row passes, and filtering every row again for each answer made
        // renaming a rig take time growing with the square of its size.
        refreshFilter(false);
        if (isNeedRecheckRow())
            filterRows(LABEL);
    }
    emit sendModifiedFixtureParameters(modifiedFixture);
    if (!moved)
        emit modifyConfigParameters(modifiedFixture);
}

void RDM_ParametersVM::onReceivedModifiedList(QString UID, QString slotsDescriptionList, QString slotsDescriptionRaw,
                                              ushort subDev)
{
    emit sendModifiedFixtureList(UID, slotsDescriptionList, slotsDescriptionRaw, subDev);
}

void RDM_ParametersVM::onReceivedModifiedList(QString UID, QString slotsDescriptionList, QString slotsDescriptionRaw)
{
    onReceivedModifiedList(UID, slotsDescriptionList, slotsDescriptionRaw, 0);
}

void RDM_ParametersVM::onReceivedModifiedList(QString UID, QString slotsDescriptionList)
{
    onReceivedModifiedList(UID, slotsDescriptionList, QString(), 0);
}

void RDM_ParametersVM::onSetRDMParameter(SetRDMParameter setParameter)
{
    // While every fixture flashes, a row the user leaves must not stop its fixture: the
    // table's identify switches wait, and the rows chosen then rejoin the setter's
    // selection when the highlight goes off. While the page is hidden they stay out of it.
    if ((m_highlight || !m_pageShown) && setParameter.pid == RDM_Pid::held(RDM_Pid::IDENTIFY_DEVICE))
        return;
    emit setRDMParameter(setParameter);
}

void RDM_ParametersVM::onUpdatedFixtureSensorDataReceived(Sensors data)
{
    emit sendUpdatedFixtureSensorData(data);
}

void RDM_ParametersVM::onLatestVersionUpdated(qlonglong devUID, ushort subDev, LatestVersion ver)
{
    m_tableModel->onLatestVersionUpdated(devUID, subDev, ver);
}

// An aborted link ends the page's selection: its fixtures stop identifying.
void RDM_ParametersVM::onAbortOperations(bool isUSB)
{
    LOG_INFO(Q_FUNC_INFO, isUSB);
    clearTableSelection();
}

void RDM_ParametersVM::onFixtureSensorDataFetchTriggered(qlonglong devUID)
{
    emit triggerFixtureSensorDataFetch(devUID);
}

void RDM_ParametersVM::onFixtureSensorDataFetchStop()
{
    emit stopFixtureSensorDataFecth();
}
