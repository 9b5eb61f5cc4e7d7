#include "firmware/rdm/RDMController.h"

#include <QDeadlineTimer>
#include <QMutexLocker>
#include <QSet>
#include <QThread>

#include "LogMacros.h"
#include "firmware/rdm/RDMFirmwareUpload.h"
#include "rdm/transport/RDM_Communication.h"
#include "rdm/discovery/DiscoverySearchWindow.h"
#include "rdm/discovery/RDM_Discovery_Thread.h"
#include "firmware/rdm/RDM_FirmwareParameters.h"
#include "firmware/rdm/RDM_FirmwareQuery.h"
#include "rdm/transport/RDM_Hex.h"

namespace RDMControllerDetail {
constexpr uint16_t kDiscUniqueBranch = 0x0001;
constexpr uint16_t kDiscMute = 0x0002;
constexpr uint16_t kDiscUnMute = 0x0003;
} // namespace RDMControllerDetail

RDMController::RDMController(RDM_Communication *transport, bool isArtNet, QObject *parent,
                             const RDM_FirmwareUploadTimings &timings)
    : QObject(parent), m_transport(transport), m_isArtNet(isArtNet), m_timings(timings)
{
    m_checkTimer.setSingleShot(true);
    connect(&m_checkTimer, &QTimer::timeout, this, &RDMController::artNet_DiscoveryCheck);
    // The trigger task holds one thread for the whole upload; evaluations share the rest.
    m_pool.setMaxThreadCount(qMax(4, QThread::idealThreadCount()));
}

RDMController::~RDMController()
{
    LOG_INFO("RDMController::~RDMController stop_RDM");
    // Every wait of the tasks ends on the marks; they must be gone before the
    // session, the record or the transport.
    halt();
    m_checkTimer.stop();
    m_pool.waitForDone();
    if (!m_isArtNet && m_transport)
        m_transport->send_Start_RDM_Message();
}

quint32 RDMController::foundCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_found;
}

QList<qlonglong> RDMController::allFound() const
{
    QMutexLocker lock(&m_mutex);
    return m_allFound;
}

bool RDMController::isAborted() const
{
    QMutexLocker lock(&m_mutex);
    return m_abort;
}

bool RDMController::sleepUnlessAborted(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        if (isAborted())
            return false;
        QThread::msleep(ulong(qBound<qint64>(qint64(1), deadline.remainingTime(), qint64(10))));
    }
    return !isAborted();
}

bool RDMController::start_RDM()
{
    return m_transport->send_Start_RDM_Message();
}

void RDMController::start_Firmware_Upload(Firmware_Upload_Info &info)
{
    {
        QMutexLocker lock(&m_mutex);
        m_abort = m_halted;
    }
    m_skipped = false;
    m_force = false;
    store_Firmware_Upload_Info(info);
    if (!m_isArtNet && !start_RDM()) {
        LOG_INFO("Failed to init RDM");
        // Left silent, the page would wait for discovery for ever.
        emit sendDialogMessageToTovrekRDM(QStringLiteral("Communication Issue"),
                                          QStringLiteral("Firmware Upload Failed due to communication issue with the device"),
                                          QString(), 0);
        return;
    }
    {
        QMutexLocker lock(&m_mutex);
        m_state = QStringLiteral("NOT STARTED");
        info.bootLoaderDeviceModels.clear();
    }
    startDiscovery();
    if (m_isArtNet) {
        // This thread must stay free for the nodes' answers.
        m_pool.start([this] { start_Upload_After_Trigger(); });
        return;
    }
    start_Discovering_And_Store_Devices();
    start_Upload_After_Trigger();
}

void RDMController::startDiscovery()
{
    {
        QMutexLocker lock(&m_mutex);
        m_found = 0;
        m_allFound.clear();
        m_unanswered.clear();
        m_info->devicesToUpdate.clear();
        m_info->atVersion.clear();
        m_info->silentInSearch.clear();
        m_info->discoveredModelIDs.clear();
        m_info->connectionTypes.clear();
        m_abort = m_halted;
        m_discoveryClosed = false;
    }
    m_interfaceError = false;
    if (m_isArtNet && !m_transport->getDeviceInitStatus())
        return;
    emit sendDialogMessageToTovrekRDM(QStringLiteral("Discovering"),
                                      QStringLiteral("Discovering ") + m_info->fixtureName + QStringLiteral(" Fixtures"),
                                      QString(), 0);
    if (m_isArtNet) {
        m_nodes.clear();
        m_seen.clear();
        m_newThisCycle = false;
        m_quietCycles = 0;
        LOG_INFO("\n *********** Discovery started *********** \n");
        sendArtPoll();
    }
}

// --- the Art-Net discovery

void RDMController::sendArtPoll()
{
    if (!m_transport->getDeviceInitStatus() || m_skipped)
        return;
    {
        QMutexLocker lock(&m_mutex);
        if (m_discoveryClosed || m_abort)
            return;
        m_discoveryRunning = true;
    }
    m_transport->sendArtPoll();
    m_checkTimer.start(m_timings.artNetCheckCycleMs);
}

void RDMController::closeDiscovery()
{
    QMutexLocker lock(&m_mutex);
    m_discoveryClosed = true;
    m_discoveryRunning = false;
}

void RDMController::onArtPollReply(QString ip, QString longName, qlonglong mac, quint8 universe, quint16 oem)
{
    if (!m_discoveryRunning)
        return;
    if (!m_nodes.contains(ip)) {
        ETH_Packet node;
        node.MAC = mac;
        node.OEM = qint16(oem);
        node.longName = longName;
        node.IP = ip;
        m_nodes.insert(ip, node);
    }
    RDM_Packet frame;
    frame.prepare(kMaxUid, 0, 0, 0, nullptr, 0);
    m_transport->sendArtTodRequest(frame, ip, universe);
}

void RDMController::onNewDiscovered(QString ip, qlonglong uid, ushort universe)
{
    if (!m_discoveryRunning)
        return;
    ETH_Packet &node = m_nodes[ip];
    node.universe = quint16(universe + 1);
    node.UIDs.append(uid);
    if (m_seen.contains(uid))
        return;
    m_seen.append(uid);
    {
        // Counted under the lock that closes the discovery: once the trigger is
        // taken, no evaluation starts and the running ones are waited for.
        QMutexLocker lock(&m_mutex);
        if (m_discoveryClosed || m_abort)
            return;
        ++m_evaluations;
    }
    m_pool.start([this, uid, node = ETH_Packet(node)] {
        if (!isAborted())
            store_Device_If_Firmware_NeedsToBe_Updated(uid, node);
        --m_evaluations;
    });
}

void RDMController::artNet_DiscoveryCheck()
{
    m_checkTimer.stop();
    if (!m_discoveryRunning || isAborted()) {
        m_discoveryRunning = false;
        return;
    }
    // A cycle with evaluations still running is not quiet: the summary waits for them.
    if (!m_newThisCycle && !m_skipped && m_evaluations.load() == 0) {
        if (m_quietCycles.load() >= m_timings.artNetQuietCycles - 1) {
            m_quietCycles = 0;
            sendSummary(false);
            m_discoveryRunning = false;
            LOG_INFO("\n *********** Discovery finished *********** \n");
            return;
        }
        ++m_quietCycles;
    }
    m_newThisCycle = false;
    sendArtPoll();
}

void RDMController::get_DeviceModelID_And_swVersion(qlonglong uid, ushort &model, Version &version)
{
    const auto info = RDM_FirmwareQuery::ask(
        m_transport, m_timings.deviceInfoTries, [this] { return !isAborted(); },
        [uid](RDM_Packet &frame) { RDM_FirmwareParameters::deviceInfoRequest(frame, uid); },
        [](const RDM_Packet &reply) -> std::optional<std::pair<uint16_t, Version>> {
            uint16_t m = 0;
            Version v{};
            if (!RDM_FirmwareParameters::parseDeviceInfo(reply, m, v))
                return std::nullopt;
            return std::pair(m, v);
        });
    model = info ? info->first : 0;
    version = info ? info->second : Version{};
}

void RDMController::getMacAddress(qlonglong devUID, uchar *mac)
{
    const auto address = RDM_FirmwareQuery::ask(
        m_transport, m_timings.deviceInfoTries, [this] { return !isAborted(); },
        [devUID](RDM_Packet &frame) { RDM_FirmwareParameters::hardwareAddressRequest(frame, devUID); },
        &RDM_FirmwareParameters::parseHardwareAddress);
    if (!address)
        return;
    for (int i = 0; i < 6; ++i)
        mac[i] = uchar(*address >> (8 * (5 - i)));
}

QString RDMController::foundText() const
{
    return QString::number(m_found) + QStringLiteral("  ") + m_info->fixtureName + QStringLiteral("  found,  ")
           + QString::number(m_info->devicesToUpdate.size()) + QStringLiteral("  require(s) firmware update");
}

void RDMController::store_Device_If_Firmware_NeedsToBe_Updated(qlonglong uid, const ETH_Packet &node)
{
    ushort model = 0;
    Version version{};
    get_DeviceModelID_And_swVersion(uid, model, version);
    int type = 0;
    if (m_transport->getInterfaceType() == 2) {
        uchar mac[6] = {};
        getMacAddress(uid, mac);
        qint64 address = 0;
        for (uchar b : mac)
            address = address << 8 | b;
        type = address == node.MAC ? 1 : 2;
    }
    QMutexLocker lock(&m_mutex);
    Firmware_Upload_Info &info = *m_info;
    // Model 0 is what a silent fixture or an empty model part reads as: never a match.
    const bool listed = model != 0 && info.deviceModelIDs.contains(model);
    const bool boot = model != 0 && info.bootLoaderDeviceModelIDs.contains(model);
    if (model == 0)
        m_unanswered.insert(uid);
    if (listed || boot) {
        info.connectionTypes[uid] = type;
        const qlonglong broadcast = RDM_FirmwareParameters::manufacturerBroadcast(uid);
        if (info.connectionTypes.value(broadcast, -1) != 2)
            info.connectionTypes[broadcast] = type;
        if (listed)
            info.deviceModels[uid] = model;
        if (!info.discoveredModelIDs.contains(model))
            info.discoveredModelIDs.append(model);
        if (boot) {
            info.bootLoaderDevices.append(uid);
            info.bootLoaderDeviceModels[uid] = model;
        }
        ++m_found;
        m_allFound.append(uid);
        if (RDM_FirmwareParameters::needsUpdate(version, info.version))
            info.devicesToUpdate.append(uid);
    }
    LOG_INFO("Evaluated fixture ", RDM_Hex::hex(uid), " model ", RDM_Hex::hex(model));
    if (!m_isArtNet)
        return;
    const bool any = m_found > 0;
    const QString text = foundText();
    lock.unlock();
    if (any) {
        m_newThisCycle = true;
        m_quietCycles = 0;
    }
    emit sendDialogMessageToTovrekRDM(any ? QStringLiteral("Can Skip") : QStringLiteral("Discovering"), text, QString(),
                                      0);
}

// --- the cable search

uint8_t RDMController::validate_Discovery_Response(qlonglong lower, qlonglong upper, const unsigned char *buffer,
                                                   qlonglong &uid)
{
    return uint8_t(RDM_Discovery_Thread::validateDiscoveryResponse(lower, upper, buffer, uid));
}

uint8_t RDMController::discover(qlonglong lower, qlonglong upper, qlonglong &uid)
{
    ++m_probes;
    RDM_Packet frame;
    uint8_t bounds[12];
    for (int i = 0; i < 6; ++i) {
        bounds[i] = uint8_t(lower >> (8 * (5 - i)));
        bounds[6 + i] = uint8_t(upper >> (8 * (5 - i)));
    }
    frame.prepare(kMaxUid, RDM_Packet::DISCOVERY_COMMAND, RDM_Packet::swapPid(RDMControllerDetail::kDiscUniqueBranch), 12,
                  bounds, 0);
    m_buffer.fill(0);
    if (!m_transport->send_And_Receive_Discovery_Message(frame, m_buffer.data())) {
        m_interfaceError = true;
        return 0;
    }
    const uint8_t decoded = validate_Discovery_Response(lower, upper, m_buffer.data(), uid);
    return uint8_t(RDM_Discovery_Thread::branchOutcome(decoded, lower, upper, m_buffer.data(), uid));
}

// A probe of lower..upper as if the dropped UIDs were not on the line: split around
// each of them. Without dropped UIDs this is exactly one probe.
uint8_t RDMController::discoverExcludingDropped(qlonglong lower, qlonglong upper, qlonglong &uid)
{
    for (qlonglong x : std::as_const(m_dropped)) {
        if (x < lower || x > upper)
            continue;
        qlonglong left = 0, right = 0;
        const uint8_t a = lower <= x - 1 ? discoverExcludingDropped(lower, x - 1, left) : 0;
        if (m_interfaceError)
            return 0;
        const uint8_t b = x + 1 <= upper ? discoverExcludingDropped(x + 1, upper, right) : 0;
        if (a == 0 && b == 0)
            return 0;
        if (a == 2 && b == 0) {
            uid = left;
            return 2;
        }
        if (a == 0 && b == 2) {
            uid = right;
            return 2;
        }
        return 1;
    }
    return discover(lower, upper, uid);
}

uint8_t RDMController::discoveryCommand(qlonglong uid, uint16_t pid)
{
    const uint16_t heldPid = RDM_Packet::swapPid(pid);
    RDM_Packet frame;
    frame.prepare(uid, RDM_Packet::DISCOVERY_COMMAND, heldPid, 0, nullptr, 0);
    const int result = m_transport->send_And_Receive_RDM_Message(frame);
    return result == 0 && frame.heldPid() == heldPid && frame.responseType() == RDM_Packet::RESPONSE_TYPE_ACK ? 2 : 1;
}

uint8_t RDMController::mute_Device(qlonglong uid)
{
    return discoveryCommand(uid, RDMControllerDetail::kDiscMute);
}

uint8_t RDMController::unMute_Device(qlonglong uid)
{
    return discoveryCommand(uid, RDMControllerDetail::kDiscUnMute);
}

void RDMController::start_Discovering_And_Store_Devices()
{
    m_probes = 0;
    m_dropped.clear();
    m_evaluated.clear();
    unMute_Device(kMaxUid);
    sleepUnlessAborted(m_timings.unMuteGapMs);
    unMute_Device(kMaxUid);
    sleepUnlessAborted(m_timings.unMuteGapMs);
    m_discoveryRunning = true;

    DiscoverySearchWindow window(kMaxUid);
    bool stoppedShort = false; // the search ended at its probe bound, not at silence
    QHash<qlonglong, int> strikes;

    for (;;) {
        // Abort is read before every probe: a line that keeps answering must not
        // keep the user waiting.
        if (isAborted()) {
            m_discoveryRunning = false;
            return;
        }
        if (m_skipped)
            break;
        if (m_probes >= m_timings.maxProbesPerSearch) {
            LOG_INFO("Discovery probe bound reached: ", m_probes);
            stoppedShort = true;
            break;
        }
        const qlonglong start = window.probeLower();
        const qlonglong hi = window.upper();
        qlonglong uid = 0;
        const uint8_t outcome = discoverExcludingDropped(start, hi, uid);
        if (m_interfaceError) {
            m_discoveryRunning = false;
            emit sendDialogMessageToTovrekRDM(QStringLiteral("Communication Issue"),
                                              QStringLiteral("Firmware Upload Failed due to communication issue with the device"),
                                              QString(), 0);
            return;
        }
        // A fixture evaluated before that answers again has not stayed muted: it is
        // not evaluated again, or it would answer every probe of its range for ever.
        const bool seen = outcome == 2 && m_evaluated.contains(uid);
        if (outcome == 2 && !seen && mute_Device(uid) == 2) {
            m_evaluated.insert(uid);
            store_Device_If_Firmware_NeedsToBe_Updated(uid, ETH_Packet());
            if (isAborted()) {
                m_discoveryRunning = false;
                return;
            }
            QString text;
            {
                QMutexLocker lock(&m_mutex);
                text = foundText();
            }
            emit sendDialogMessageToTovrekRDM(QStringLiteral("Discovering"), text, QString(), 0);
            window.restartFromMiddle();
            continue;
        }
        if (outcome != 0) {
            // One UID that keeps answering without muting or decoding is given up.
            if (start == hi && ++strikes[start] >= m_timings.singleUidStrikes) {
                LOG_INFO("Discovery gives up on UID ", RDM_Hex::hex(start));
                m_dropped.append(start);
                continue;
            }
            window.splitUpward(outcome == 1);
            continue;
        }
        // Nothing answered. The whole range is done only when nothing is pending.
        if (window.wholeRangeSilent() && !window.hasSaved())
            break;
        if (window.afterSilence() == DiscoverySearchWindow::Next::Done)
            break;
    }

    unMute_Device(kMaxUid);
    sleepUnlessAborted(m_timings.unMuteGapMs);
    unMute_Device(kMaxUid);
    sleepUnlessAborted(m_timings.unMuteGapMs);
    if (isAborted() || m_skipped) {
        m_discoveryRunning = false;
        return;
    }
    sendSummary(stoppedShort);
    m_discoveryRunning = false;
    LOG_INFO("\n *********** Discovery finished *********** \n");
}

void RDMController::sendSummary(bool stoppedShort)
{
    QString title, msg, msg1;
    {
        QMutexLocker lock(&m_mutex);
        const Firmware_Upload_Info &info = *m_info;
        const qsizetype n = m_found, m = info.devicesToUpdate.size(), b = info.bootLoaderDeviceModels.size();
        if (n > 0 && m > 0 && b > 0) {
            title = QStringLiteral("Bootloader Discovered Fixtures");
            msg = QString::number(b) + QLatin1Char(' ') + info.fixtureName
                  + QStringLiteral(" fixture(s) found in bootloader mode.\nDo you want to upload this firmware to those fixtures?");
            msg1 = foundText();
        } else if (n > 0 && m > 0) {
            title = QStringLiteral("Discovered Fixtures");
            msg = foundText();
        } else if (n > 0) {
            title = QStringLiteral("No Need Firmware Update");
            msg = QString::number(n) + QStringLiteral("  ") + info.fixtureName
                  + QStringLiteral("  found, but none require firmware update");
        } else {
            title = QStringLiteral("No Fixtures Discovered");
            msg = QStringLiteral("No  ") + info.fixtureName + QStringLiteral("  fixture(s) found");
        }
        if (stoppedShort)
            msg += QStringLiteral("\nThe search stopped at its probe limit: fixtures may be missing from this list");
    }
    emit sendDialogMessageToTovrekRDM(title, msg, msg1, 0);
}

void RDMController::start_Upload_After_Trigger()
{
    QString state;
    for (;;) {
        {
            QMutexLocker lock(&m_mutex);
            if (m_abort || m_state != QLatin1String("NOT STARTED")) {
                state = m_state;
                break;
            }
        }
        QThread::msleep(ulong(m_timings.triggerPollMs));
    }
    if (state != QLatin1String("START") && state != QLatin1String("BOOTLOADER START"))
        return;
    if (m_isArtNet) {
        // The lists are read from here on: no evaluation may start or still run.
        closeDiscovery();
        while (m_evaluations.load() > 0 && !isAborted())
            QThread::msleep(ulong(m_timings.triggerPollMs));
    }
    {
        QMutexLocker lock(&m_mutex);
        if (m_force)
            m_info->devicesToUpdate = m_allFound;
        if (m_info->devicesToUpdate.isEmpty())
            return;
        // The user chose the package's model and so all its fixtures: the summary also
        // names those the session is not given. One already at the version (with its
        // firmware's model: one in its bootloader runs none), unless the bootloader
        // fixtures alone were chosen; and every one the search heard of that never
        // said what it is (it may be of this model).
        const QSet<qlonglong> found(m_allFound.cbegin(), m_allFound.cend());
        const QSet<qlonglong> given(m_info->devicesToUpdate.cbegin(), m_info->devicesToUpdate.cend());
        const QSet<qlonglong> inBootloader(m_info->bootLoaderDevices.cbegin(), m_info->bootLoaderDevices.cend());
        m_info->atVersion.clear();
        if (state != QLatin1String("BOOTLOADER START"))
            for (const qlonglong uid : std::as_const(m_allFound))
                if (!given.contains(uid) && m_info->deviceModels.contains(uid) && !inBootloader.contains(uid))
                    m_info->atVersion.append(uid);
        // A UID given up by the search was never asked what it is, unless it was
        // evaluated before it kept answering: then its model was read and it is
        // whatever that model made it (of another model it is none of the user's).
        QSet<qlonglong> silent = m_unanswered;
        for (const qlonglong uid : std::as_const(m_dropped))
            if (!m_evaluated.contains(uid))
                silent.insert(uid);
        silent.subtract(found);
        m_info->silentInSearch = QList<qlonglong>(silent.cbegin(), silent.cend());
        if (state == QLatin1String("BOOTLOADER START")) {
            m_info->devicesToUpdate = m_info->bootLoaderDevices;
            m_info->deviceModels = m_info->bootLoaderDeviceModels;
        }
        if (m_abort)
            return;
    }
    RDMFirmwareUpload *session = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_session)
            m_session = std::make_unique<RDMFirmwareUpload>(m_transport, m_isArtNet, nullptr, m_timings);
        session = m_session.get();
    }
    if (!m_sessionConnected) {
        m_sessionConnected = true;
        session->setExternalStop([this] { return isAborted(); });
        if (m_refresh)
            session->setDiscoveryRefresh(m_refresh);
        connect(this, &RDMController::sendMessageToFwUpload, session, &RDMFirmwareUpload::recvMessageFromRDMController,
                Qt::DirectConnection);
        connect(session, &RDMFirmwareUpload::sendDialogMessageToRDMController, this,
                &RDMController::sendDialogMessageToTovrekRDM, Qt::DirectConnection);
    }
    session->set_Force_Reload(m_force);
    session->store_Firmware_UploadInfo_TriggerFwUpld(*m_info);
}

void RDMController::recvMessageFromTovrekRDM(const QString &msg)
{
    emit sendMessageToFwUpload(msg);
    if (msg == QLatin1String("BOOTLOADER TRIGGER")) {
        QMutexLocker lock(&m_mutex);
        m_state = QStringLiteral("BOOTLOADER START");
    } else if (msg == QLatin1String("TRIGGER")) {
        QMutexLocker lock(&m_mutex);
        m_state = QStringLiteral("START");
    } else if (msg == QLatin1String("ABORT OR STOP")) {
        QMutexLocker lock(&m_mutex);
        m_abort = true;
    } else if (msg == QLatin1String("FORCE FW RELOAD")) {
        // Only the mark here: the list is replaced when the trigger is taken, after
        // discovery has finished writing it.
        m_force = true;
    } else if (msg == QLatin1String("Discovery Skipped")) {
        m_skipped = true;
        QString answer;
        {
            QMutexLocker lock(&m_mutex);
            answer = (m_found == 0 || (m_info && !m_info->devicesToUpdate.isEmpty())) ? QStringLiteral("TRIGGER")
                                                                                     : QStringLiteral("No Need Firmware Update");
        }
        m_discoveryRunning = false;
        emit sendDialogMessageToTovrekRDM(QStringLiteral("Discovery Skipped"), answer, QString(), 0);
    }
}

void RDMController::halt()
{
    {
        QMutexLocker lock(&m_mutex);
        m_halted = true;
        m_abort = true;
    }
    emit sendMessageToFwUpload(QStringLiteral("ABORT OR STOP"));
}

void RDMController::update_Connection_Status(int status)
{
    if (status != 0 && status != 1)
        return;
    RDMFirmwareUpload *session = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        session = m_session.get();
    }
    // A link back only ends a loss the session holds while its fixtures install.
    if (status == 0) {
        if (session)
            session->update_Connection_Status(0);
        return;
    }
    // On Art-Net a loss while the fixtures install is the session's to judge when
    // their installation time is over.
    if (session && !session->update_Connection_Status(1))
        return;
    {
        QMutexLocker lock(&m_mutex);
        m_abort = true;
    }
    emit sendDialogMessageToTovrekRDM(QStringLiteral("Communication Issue"),
                                      QStringLiteral("Firmware Upload Failed due to connection issue"), QString(), 0);
}
