#include "rdm/discovery/RDM_Discovery_Thread.h"

#include <algorithm>
#include <optional>

#include <QHash>
#include <QSet>
#include <QMetaObject>
#include <QMutexLocker>
#include <QThread>
#include <QTimer>

#include "LogMacros.h"
#include "rdm/discovery/DiscoverySearchWindow.h"
#include "rdm/transport/RDM_Hex.h"
#include "rdm/transport/RDM_ARTNET_Communication.h"
#include "rdm/transport/RDM_Communication.h"
#include "rdm/transport/RDM_Packet.h"
#include "rdm/transport/RDM_LinkSettings.h"

namespace RDM_Discovery_ThreadDetail {
using RDM_Hex::hex;

// A discovery answer sends each byte of the UID and of its checksum twice: ORed with
// 0xAA, then with 0x55. A pair without those bits is noise or answers overlapping,
// whose 16-bit sum may still check while the UID it decodes to is no fixture's.
bool pairsEncoded(const uint8_t *pairs, int count)
{
    for (int i = 0; i < count; ++i) {
        if ((pairs[2 * i] & 0xAA) != 0xAA || (pairs[2 * i + 1] & 0x55) != 0x55)
            return false;
    }
    return true;
}
} // namespace RDM_Discovery_ThreadDetail

RDM_Discovery_Thread::RDM_Discovery_Thread(RDM_Communication *usbComm, RDM_Communication *artnetComm,
                                           QObject *parent, const Timings &timings, RDM_LinkSettings *settings)
    : QObject(parent), m_links(usbComm, artnetComm), m_timings(timings), m_settings(settings)
{
    LOG_FUNCTION();
    connect(m_thread, &QThread::started, this, &RDM_Discovery_Thread::onDiscoThreadStarted, Qt::DirectConnection);
    connect(m_thread, &QThread::finished, this, &RDM_Discovery_Thread::onDiscoThreadStopped, Qt::DirectConnection);
    if (m_settings)
        connect(m_settings, &RDM_LinkSettings::ethernetStateChanged, this,
                &RDM_Discovery_Thread::update_ETHConnectionState, Qt::DirectConnection);
}

RDM_Discovery_Thread::~RDM_Discovery_Thread()
{
    LOG_FUNCTION();
    m_links.abortFlag(RDM_Links::Cable).store(true);
    m_links.abortFlag(RDM_Links::Ethernet).store(true);
    m_worker.stop();
}

// ---------------------------------------------------------------- helpers

bool RDM_Discovery_Thread::onWorkerThread() const
{
    return m_thread->isRunning() && QThread::currentThread() == m_thread;
}

bool RDM_Discovery_Thread::typeTableEmpty() const
{
    QMutexLocker locker(&m_lock);
    return m_types.isEmpty();
}

void RDM_Discovery_Thread::forgetLocked(qint64 uid)
{
    m_fixtures.remove(uid);
    const auto listedUnder = m_ipOfUid.find(uid);
    if (listedUnder != m_ipOfUid.end()) {
        const auto list = m_uidsPerIp.find(listedUnder.value());
        if (list != m_uidsPerIp.end()) {
            list->remove(uid);
            if (list->isEmpty())
                m_uidsPerIp.erase(list);
        }
        m_ipOfUid.erase(listedUnder);
    }
    m_types.remove(uid);
    m_twoLinkUids.remove(uid);
    m_missCounts.remove(uid);
    m_excusedMisses.remove(uid);
    m_silentMisses.remove(uid);
    m_backFromAway.remove(uid);
    m_listedElsewhereAt.remove(uid);
    m_universes.remove(uid);
    m_oems.remove(uid);
    m_nodeNames.remove(uid);
    // A node record that listed only this UID goes with it.
    const QStringList nodes = m_nodesOfUid.values(uid);
    m_nodesOfUid.remove(uid);
    for (const QString &ip : nodes) {
        const auto held = m_nodeUids.find(ip);
        if (held == m_nodeUids.end())
            continue;
        held->remove(uid);
        if (held->isEmpty())
            forgetNodeLocked(ip);
    }
}

QString RDM_Discovery_Thread::linkText(Fixture_ConnectionType type, const QString &ip, int universe)
{
    // `universe`: the port-address as the node states it; the table counts from 1.
    if (isCableConnection(type))
        return QStringLiteral("the USB cable");
    return QStringLiteral("Art-Net node %1, universe %2").arg(ip).arg(universe + 1);
}

QString RDM_Discovery_Thread::knownLinkTextLocked(qint64 uid) const
{
    return linkText(m_types.value(uid, USB_CABLE), m_ipOfUid.value(uid), m_universes.value(uid));
}

void RDM_Discovery_Thread::forgetNodeLocked(const QString &ip)
{
    const auto held = m_nodeUids.constFind(ip);
    if (held != m_nodeUids.cend()) {
        quint64 cursor = 0;
        qint64 uid = 0;
        while (held->next(cursor, uid))
            m_nodesOfUid.remove(uid, ip);
        m_nodeUids.erase(held);
    }
    m_nodes.remove(ip);
    m_nodeHeard.remove(ip);
    m_listedAt.remove(ip);
}

void RDM_Discovery_Thread::forgetAllNodesLocked()
{
    if (!m_nodes.isEmpty())
        LOG_INFO("Nodes left the node list with their link: ", m_nodes.size());
    m_nodes.clear();
    m_nodeUids.clear();
    m_nodesOfUid.clear();
    m_nodeHeard.clear();
    m_listedAt.clear();
    m_toldSilent.clear();
}

void RDM_Discovery_Thread::listedAgainLocked(qint64 uid)
{
    if (m_missCounts.contains(uid))
        m_missCounts[uid] = 0;
    m_excusedMisses.remove(uid);
    if (m_silentMisses.value(uid) >= kRestartCycles)
        m_backFromAway.insert(uid);
    m_silentMisses.remove(uid);
}

bool RDM_Discovery_Thread::backFromAwayLocked(qint64 uid) const
{
    if (m_backFromAway.contains(uid))
        return true;
    if (m_ethChecks == 0 || m_silentMisses.value(uid) < kRestartCycles)
        return false;
    // Its node answers again (a poll reply, a table), whether or not it lists it yet.
    const auto heard = m_nodeHeard.constFind(m_ipOfUid.value(uid));
    return heard != m_nodeHeard.cend() && heard.value() >= m_ethChecks - 1;
}

bool RDM_Discovery_Thread::missExcusedLocked(qint64 uid) const
{
    if (m_ethChecks == 0)
        return false;
    const quint64 closed = m_ethChecks - 1;
    const QString ip = m_ipOfUid.value(uid);
    const auto heard = m_nodeHeard.constFind(ip);
    if (heard == m_nodeHeard.cend() || heard.value() != closed)
        return false;
    const auto listed = m_listedAt.constFind(ip);
    if (listed != m_listedAt.cend()) {
        const auto atPort = listed->constFind(m_universes.value(uid));
        if (atPort != listed->cend() && atPort.value() == closed)
            return false;
    }
    const auto elsewhere = m_listedElsewhereAt.constFind(uid);
    return elsewhere == m_listedElsewhereAt.cend() || elsewhere.value() != closed;
}

bool RDM_Discovery_Thread::missSilentLocked(qint64 uid) const
{
    if (m_ethChecks == 0)
        return false;
    const quint64 closed = m_ethChecks - 1;
    const auto ip = m_ipOfUid.constFind(uid);
    if (ip == m_ipOfUid.cend())
        return false;
    const auto heard = m_nodeHeard.constFind(ip.value());
    if (heard != m_nodeHeard.cend() && heard.value() >= closed)
        return false;
    const auto elsewhere = m_listedElsewhereAt.constFind(uid);
    return elsewhere == m_listedElsewhereAt.cend() || elsewhere.value() != closed;
}

void RDM_Discovery_Thread::dropSilentNodes()
{
    QStringList silent;
    QMutexLocker locker(&m_lock);
    // A node last heard from before check k has left the polls of kStaleCycles cycles
    // unanswered at check k + kStaleCycles + 1. One whose fixtures are still listed
    // (kept while it may be restarting) stays until they go: its name is the user's.
    for (auto it = m_nodeHeard.cbegin(); it != m_nodeHeard.cend(); ++it)
        if (m_ethChecks > it.value() + RDM_ARTNET_Communication::kStaleCycles && !m_uidsPerIp.contains(it.key()))
            silent.append(it.key());
    for (const QString &ip : std::as_const(silent)) {
        LOG_INFO("Node silent for ", RDM_ARTNET_Communication::kStaleCycles, " poll cycles left the node list ", ip);
        forgetNodeLocked(ip);
    }
}

void RDM_Discovery_Thread::removeAnnounced(qint64 uid)
{
    emit emitRemovedFixtureFromList(uid, 0);
    QMutexLocker locker(&m_lock);
    forgetLocked(uid);
}

void RDM_Discovery_Thread::updateBlocked()
{
    if (!m_pageReported.load())
        return;
    m_blocked.store(!RDM_Links::isRdmPageOrPopup(m_currentPage.load(), m_currentPopup.load()));
    tellLinkSilentNodes();
}

void RDM_Discovery_Thread::tellLinkSilentNodes()
{
    RDM_Communication *link = m_links.artNet();
    if (!link)
        return;
    QMutexLocker handoff(&m_silentNodesHandoff);
    const bool cyclesRun = m_discoveryEnabled.load() && m_ethUsable.load() && !m_blocked.load()
                           && !m_refreshing.load() && !m_links.abortFlag(RDM_Links::Ethernet).load();
    QSet<QString> nodes;
    if (cyclesRun) {
        QMutexLocker locker(&m_lock);
        for (auto it = m_toldSilent.cbegin(); it != m_toldSilent.cend(); ++it)
            nodes.insert(it.key());
    }
    link->setSilentNodes(nodes);
}

bool RDM_Discovery_Thread::searchMayGoOn() const
{
    return !m_refreshing.load() && !m_links.abortFlag(RDM_Links::Cable).load() && m_discoveryEnabled.load() && m_usbUsable.load()
           && !m_blocked.load();
}

// ---------------------------------------------------------------- snapshots

QList<qint64> RDM_Discovery_Thread::fixtureList() const
{
    QMutexLocker locker(&m_lock);
    return m_fixtures.toList();
}

QMap<qint64, Fixture_ConnectionType> RDM_Discovery_Thread::typeTable() const
{
    QMutexLocker locker(&m_lock);
    return m_types;
}

QMap<QString, ETH_Packet> RDM_Discovery_Thread::nodeTable() const
{
    QMutexLocker locker(&m_lock);
    QMap<QString, ETH_Packet> nodes = m_nodes;
    for (auto it = nodes.begin(); it != nodes.end(); ++it)
        it->UIDs = m_nodeUids.value(it.key()).toList();
    return nodes;
}

QMap<QString, QList<qint64>> RDM_Discovery_Thread::uidsPerIp() const
{
    QMutexLocker locker(&m_lock);
    QMap<QString, QList<qint64>> lists;
    for (auto it = m_uidsPerIp.cbegin(); it != m_uidsPerIp.cend(); ++it)
        lists.insert(it.key(), it->toList());
    return lists;
}

int RDM_Discovery_Thread::missCount(qint64 uid) const
{
    QMutexLocker locker(&m_lock);
    return m_missCounts.value(uid, -1);
}

QList<qint64> RDM_Discovery_Thread::lastGivenUp() const
{
    QMutexLocker locker(&m_lock);
    return m_givenUp;
}

bool RDM_Discovery_Thread::isTimerActive(QTimer *timer)
{
    bool active = false;
    if (timer)
        QMetaObject::invokeMethod(
            timer, [&] { active = timer->isActive(); },
            QThread::currentThread() == timer->thread() ? Qt::DirectConnection : Qt::BlockingQueuedConnection);
    return active;
}

void RDM_Discovery_Thread::holdCycleTimer(QTimer *timer, int intervalMs)
{
    if (!timer)
        return;
    if (timer->isActive())
        timer->stop();
    if (timer->interval() != intervalMs)
        timer->setInterval(intervalMs);
}

bool RDM_Discovery_Thread::isCableTimerActive() const
{
    return isTimerActive(m_usbTimer);
}

bool RDM_Discovery_Thread::isArtNetTimerActive() const
{
    return isTimerActive(m_ethTimer);
}

// ---------------------------------------------------------------- thread and timers

void RDM_Discovery_Thread::onStartedRDM()
{
    LOG_INFO(Q_FUNC_INFO, m_thread->isRunning());
    m_links.abortFlag(RDM_Links::Cable).store(false);
    m_links.abortFlag(RDM_Links::Ethernet).store(false);
    if (!m_thread->isRunning()) {
        m_worker.run(this);
        return;
    }
    if (!onWorkerThread())
        return;
    if (m_usbUsable.load() && m_usbTimer && !m_usbTimer->isActive())
        m_usbTimer->start();
    if (m_ethUsable.load() && m_ethTimer && !m_ethTimer->isActive())
        m_ethTimer->start();
}

void RDM_Discovery_Thread::onStopedRDM(bool isUSB)
{
    LOG_INFO(Q_FUNC_INFO, isUSB);
    (isUSB ? m_links.abortFlag(RDM_Links::Cable) : m_links.abortFlag(RDM_Links::Ethernet)).store(true);
    QTimer *timer = isUSB ? m_usbTimer : m_ethTimer;
    if (timer && onWorkerThread())
        timer->stop();
    if (!isUSB)
        tellLinkSilentNodes();
    // Discovery on the link is off: its indicator must not go on showing a search.
    emit emitDiscoveryStarted(false);
}

void RDM_Discovery_Thread::onDiscoThreadStarted()
{
    LOG_INFO(Q_FUNC_INFO, m_usbTimer != nullptr, m_ethTimer != nullptr, m_usbUsable.load(), m_ethUsable.load());
    if (!m_usbTimer) {
        m_usbTimer = new QTimer;
        connect(m_usbTimer, &QTimer::timeout, this, &RDM_Discovery_Thread::startRDM_USBFixturesDiscovery);
        if (m_usbUsable.load())
            m_usbTimer->start(m_timings.firstCycleMs);
    }
    if (!m_ethTimer) {
        m_ethTimer = new QTimer;
        connect(m_ethTimer, &QTimer::timeout, this, &RDM_Discovery_Thread::startRDM_ETHFixturesDiscovery);
        if (m_ethUsable.load())
            m_ethTimer->start(m_timings.firstCycleMs);
    }
}

void RDM_Discovery_Thread::onDiscoThreadStopped()
{
    LOG_INFO(Q_FUNC_INFO, m_usbTimer != nullptr, m_ethTimer != nullptr);
    if (m_usbTimer) {
        m_usbTimer->stop();
        delete m_usbTimer;
        m_usbTimer = nullptr;
    }
    if (m_ethTimer) {
        m_ethTimer->stop();
        delete m_ethTimer;
        m_ethTimer = nullptr;
    }
}

// ---------------------------------------------------------------- cable cycle

void RDM_Discovery_Thread::startRDM_USBFixturesDiscovery()
{
    if (!onWorkerThread()) {
        // Exchanges on the GUI thread would stall the Art-Net receive path.
        LOG_INFO(Q_FUNC_INFO, " refused off the discovery thread");
        return;
    }
    if (!m_discoveryEnabled.load() || !m_usbUsable.load() || m_blocked.load() || m_links.abortFlag(RDM_Links::Cable).load()
        || m_refreshing.load()) {
        LOG_INFO(Q_FUNC_INFO, " blocked ", m_discoveryEnabled.load(), m_usbUsable.load(), m_blocked.load(),
                 m_links.abortFlag(RDM_Links::Cable).load(), m_refreshing.load());
        return;
    }
    LOG_FUNCTION();
    holdCycleTimer(m_usbTimer, m_timings.cableCycleMs);
    unMuteAllDevices(false);
    checkUSBFixtures();
    findUSBFixtures();
    if (m_usbTimer && !m_usbTimer->isActive())
        m_usbTimer->start();
    emit cycleFinished(true);
}

bool RDM_Discovery_Thread::unMuteAllDevices(bool refresh)
{
    LOG_INFO(Q_FUNC_INFO, refresh);
    if (!refresh && m_refreshing.load())
        return false;
    RDM_Packet frame;
    frame.prepare(kBroadcastUid, RDM_Packet::DISCOVERY_COMMAND, RDM_Packet::swapPid(kDiscUnMute), 0, nullptr, 0);
    if (!m_usbUsable.load() || !m_links.usb())
        return false;
    bool ok = m_links.usb()->send_RDM_Message(frame, false, {}, 0);
    for (int retry = 0; !ok && !refresh && retry < 5 && !m_links.abortFlag(RDM_Links::Cable).load() && !m_refreshing.load(); ++retry) {
        LOG_CRITICAL("Failed to Unmute All Devices and Retrying");
        frame.prepare(kBroadcastUid, RDM_Packet::DISCOVERY_COMMAND, RDM_Packet::swapPid(kDiscUnMute), 0, nullptr, 0);
        ok = m_links.usb()->send_RDM_Message(frame, false, {}, 0);
    }
    return ok;
}

int RDM_Discovery_Thread::muteDevice(qlonglong uid, Fixture_ConnectionType type, bool fromSearch)
{
    using namespace RDM_Discovery_ThreadDetail;
    RDM_Communication *comm = m_links.transportFor(type);
    if (!comm)
        return 1;
    const uint16_t heldMute = RDM_Packet::swapPid(kDiscMute);
    int rc = RDM_Packet::ResultFailed;
    for (int retries = 0;; ++retries) {
        RDM_Packet frame;
        frame.prepare(uid, RDM_Packet::DISCOVERY_COMMAND, heldMute, 0, nullptr, 0);
        rc = comm->send_And_Receive_RDM_Message(frame);
        if (rc == RDM_Packet::ResultSuccess) {
            if (frame.heldPid() == heldMute)
                return frame.responseType() != RDM_Packet::RESPONSE_TYPE_ACK ? 1 : 2;
            break; // an answer under another PID ends the attempts
        }
        LOG_INFO("muteDevice rc = ", rc);
        if (retries >= 5 || m_links.abortFlag(RDM_Links::Cable).load() || typeTableEmpty())
            break;
    }
    if (fromSearch)
        return 1;

    bool excused = false;
    {
        QMutexLocker locker(&m_lock);
        const QString key = hex(uid);
        const int alive = m_aliveCounts.value(key);
        const bool awayFromRdm = !RDM_Links::isRdmPageOrPopup(m_currentPage.load(), m_currentPopup.load());
        excused = m_types.isEmpty() || (alive == 0 && rc == RDM_Packet::ResultFailed && awayFromRdm);
        if (excused)
            m_aliveCounts[key] = alive + 1;
    }
    if (excused) {
        LOG_INFO("Find fixtureAliveList append", hex(uid));
        return 2;
    }
    return 1;
}

bool RDM_Discovery_Thread::checkGoesOn(RDM_Links::Link link) const
{
    return !m_links.abortFlag(link).load() && !m_refreshing.load() && !typeTableEmpty();
}

template <class UnderLock, class Gone>
void RDM_Discovery_Thread::checkFixtures(RDM_Links::Link link, UnderLock underLock, Gone gone)
{
    quint64 cursor = 0;
    while (checkGoesOn(link)) {
        qint64 uid = 0;
        Fixture_ConnectionType type = USB_CABLE;
        {
            QMutexLocker locker(&m_lock);
            if (!m_fixtures.next(cursor, uid))
                break;
            type = m_types.value(uid, USB_CABLE);
            underLock(uid, type);
        }
        if (!gone(uid, type))
            continue;
        removeAnnounced(uid);
        emit emitDiscoveryStarted(false);
    }
}

void RDM_Discovery_Thread::checkUSBFixtures()
{
    using namespace RDM_Discovery_ThreadDetail;
    LOG_FUNCTION();
    checkFixtures(RDM_Links::Cable, [](qint64, Fixture_ConnectionType) {}, [&](qint64 uid, Fixture_ConnectionType type) {
        if (type != USB_CABLE)
            return false;
        int result = 1;
        for (int attempt = 0; attempt < 3 && result == 1 && !m_links.abortFlag(RDM_Links::Cable).load() && !typeTableEmpty(); ++attempt)
            result = muteDevice(uid, type, false);
        // An interrupted check says nothing about the fixture: it stays.
        if (result == 2 || !checkGoesOn(RDM_Links::Cable))
            return false;
        LOG_INFO("Fixture removed ", hex(uid), type);
        return true;
    });
}

int RDM_Discovery_Thread::discUniqueBranch(qint64 lower, qint64 upper, qint64 &uid)
{
    uint8_t bounds[12];
    for (int i = 0; i < 6; ++i) {
        bounds[i] = uint8_t(quint64(lower) >> (8 * (5 - i)));
        bounds[6 + i] = uint8_t(quint64(upper) >> (8 * (5 - i)));
    }
    RDM_Packet frame;
    frame.prepare(kBroadcastUid, RDM_Packet::DISCOVERY_COMMAND, RDM_Packet::swapPid(kDiscUniqueBranch), 12, bounds, 0);
    if (!m_links.usb() || !m_links.usb()->send_And_Receive_Discovery_Message(frame, m_response.data())) {
        LOG_INFO("Find USB error in Discover");
        m_searchError = true;
        return NoResponse;
    }
    const int result = validateDiscoveryResponse(lower, upper, m_response.data(), uid);
    if (result == SingleFixture)
        LOG_INFO("Find USB Discovery Device Found UID = ", RDM_Discovery_ThreadDetail::hex(uid));
    else if (result == Collision)
        LOG_INFO("Find Discovery Collision Detcted");
    return result;
}

int RDM_Discovery_Thread::validateDiscoveryResponse(qint64 lower, qint64 upper, const uint8_t *data, qint64 &uid)
{
    using namespace RDM_Discovery_ThreadDetail;
    uint8_t work[kResponseSize] = {};
    int length = 0;
    while (length < kResponseSize && data[length] != 0) {
        work[length] = data[length];
        ++length;
    }
    int result = NoResponse;
    int separator = -1;
    for (int i = 0; i < 15; ++i) {
        if (work[i] == 0xAA) {
            separator = i;
            break;
        }
    }
    // The separator, the 12 UID bytes and the 4 checksum bytes: an answer the cable cut
    // short is something that answered in the range, not a UID. Read as it stands, the
    // zeros behind it make a UID of zeros whose checksum of zeros checks.
    if (separator >= 0 && separator + 16 >= length) {
        LOG_INFO("Find Validate answer cut short : ", length, " bytes, separator at ", separator);
        result = Collision;
    } else if (separator >= 0 && !pairsEncoded(work + separator + 1, 8)) {
        LOG_INFO("Find Validate answer not encoded as one fixture's : separator at ", separator);
        result = Collision;
    } else if (separator >= 0) {
        const int s = separator;
        qint64 found = 0;
        QString encoded;
        for (int k = 0; k < 6; ++k)
            found = found << 8 | qint64(work[s + 1 + 2 * k] & work[s + 2 + 2 * k]);
        for (int i = 1; i <= 12; ++i)
            encoded += QString::number(work[s + i], 16) + QLatin1Char(' ');
        LOG_INFO("Find Validate UID data : ", encoded);
        LOG_INFO("Find Validate UID : ", hex(found), "[Lowbound : Upbound]", hex(lower), " : ", hex(upper));
        if (found < lower || found > upper) {
            LOG_INFO("Find Validate UID not in range : ", hex(found), hex(lower), hex(upper));
            result = Collision;
        } else {
            int sum = 0;
            for (int i = 1; i <= 12; ++i)
                sum += work[s + i];
            const int checksum = (work[s + 13] & work[s + 14]) * 256 + (work[s + 15] & work[s + 16]);
            if (sum == checksum) {
                uid = found;
                LOG_INFO("Find Validate Checksum sucess & Device found : ", hex(found));
                result = SingleFixture;
            } else {
                LOG_INFO("Find Validate Checksum error : ", hex(sum - checksum));
                result = Collision;
            }
        }
    }
    if (work[0] == 0xFF && work[1] == 0xFF && work[2] == 0xFF && work[3] == 0x80) {
        LOG_INFO("Find Validate UID Collapsed Validate RX Buf : ",
                 QStringLiteral("%1 : %2 : %3 : %4").arg(work[0], 0, 16).arg(work[1], 0, 16).arg(work[2], 0, 16).arg(work[3], 0, 16));
        result = Collision;
    }
    return result;
}

int RDM_Discovery_Thread::branchOutcome(int result, qint64 lower, qint64 upper, const uint8_t *data, qint64 &uid)
{
    // Such an answer comes from a responder that answers whatever range is named.
    // Split further, every probe would collide with it down to single UIDs until the
    // search gave up, and the fixtures of every range it spoils would never be found.
    qint64 outside = 0;
    if (result != Collision || validateDiscoveryResponse(0, kMaxUid, data, outside) != SingleFixture
        || (outside >= lower && outside <= upper))
        return result;
    using RDM_Discovery_ThreadDetail::hex;
    LOG_INFO("Find clean answer from outside the range : ", hex(outside), hex(lower), hex(upper));
    uid = outside;
    return SingleFixture;
}

void RDM_Discovery_Thread::findUSBFixtures()
{
    using namespace RDM_Discovery_ThreadDetail;
    LOG_FUNCTION();
    m_searchError = false;
    DiscoverySearchWindow window(kMaxUid);
    bool repeatOfSaved = false; // the probe repeats a saved window's range
    int addedWhenSaved = 0;     // the saved window's tag: fixtures added when it was saved

    int probes = 0;
    int added = 0;
    QHash<qint64, int> strikes;
    QSet<qint64> givenUp;
    QSet<qint64> muted;
    // UIDs whose mute was never answered readably: a collision's UID no fixture has, a
    // fixture that left, or one that keeps quiet when told but whose answer comes late
    // or garbled, and which the search then never finds again.
    QSet<qint64> muteUnanswered;

    auto giveUp = [&](qint64 uid, const char *why) {
        LOG_INFO("Find given up on UID ", hex(uid), why);
        givenUp.insert(uid);
    };

    // Whether the search looked through the whole UID space; unknown (unchanged) when
    // it was stopped from outside or the cable failed.
    std::optional<bool> complete;
    while (searchMayGoOn()) {
        if (probes >= m_timings.maxProbesPerCycle) {
            LOG_INFO("Find search ended at the probe limit ", probes);
            complete = false;
            break;
        }
        ++probes;
        const qint64 low = window.probeLower();
        const qint64 upper = window.upper();
        qint64 uid = 0;
        int r = discUniqueBranch(low, upper, uid);
        if (m_searchError)
            break;
        // A fixture answering from outside the range is taken off the line like any
        // fixture that answers alone; one that does not stay muted is given up by the
        // rules below.
        r = branchOutcome(r, low, upper, m_response.data(), uid);

        // What can never be resolved within this cycle counts as silence, so that the
        // search ends and the other fixtures are still found. A UID given up on is
        // only silent where it is probed alone: elsewhere the same answer may be a
        // collision that happened to decode to it, so the range is split further.
        if (r == SingleFixture && muted.contains(uid) && !givenUp.contains(uid)) {
            // It answered again after acknowledging its mute.
            if (++strikes[uid] >= m_timings.giveUpAfter)
                giveUp(uid, " : it does not stay muted");
        }
        if (r == SingleFixture && givenUp.contains(uid))
            r = low == upper ? NoResponse : Collision;
        if (r == Collision && low == upper) {
            if (givenUp.contains(low) || ++strikes[low] >= m_timings.giveUpAfter) {
                if (!givenUp.contains(low))
                    giveUp(low, " : the collision persists at one UID");
                r = NoResponse;
            }
        }
        if (r == Collision && repeatOfSaved && added == addedWhenSaved) {
            // Searched through once without a new fixture: what still answers there
            // was given up. Sweep on below it instead of splitting it again.
            LOG_INFO("Find collision unresolved, range given up : ", hex(low), hex(upper));
            r = NoResponse;
            window.stopRepeating();
        }
        repeatOfSaved = false;

        if (r == NoResponse) {
            if (window.wholeRangeSilent()) {
                complete = true;
                break;
            }
            const DiscoverySearchWindow::Next next = window.afterSilence(&addedWhenSaved);
            if (next == DiscoverySearchWindow::Next::Done) {
                complete = true;
                break;
            }
            repeatOfSaved = next == DiscoverySearchWindow::Next::Resumed;
            continue;
        }
        if (r == Collision) {
            window.splitUpward(true, added);
            continue;
        }

        // One fixture answered.
        emit emitDiscoveryStarted(true);
        if (muteDevice(uid, USB_CABLE, true) == 2) {
            LOG_INFO("Find mute success", hex(uid));
            muted.insert(uid);
            bool known = false;
            {
                QMutexLocker locker(&m_lock);
                known = m_fixtures.contains(uid);
            }
            addFixture(uid, USB_CABLE, ETH_Packet());
            if (!known)
                ++added;
            window.repeat();
        } else {
            LOG_INFO("Find mute Failed ", hex(uid), hex(window.middle()));
            muteUnanswered.insert(uid);
            if (++strikes[uid] >= m_timings.giveUpAfter)
                giveUp(uid, " : it does not acknowledge its mute");
            window.splitUpward(false);
        }
        emit emitDiscoveryStarted(false);
    }
    bool stoppedShort = false;
    if (complete) {
        // Said once when searches start to stop short, and once when one is whole
        // again: a line that jams every cycle does not fill the log.
        const bool wasComplete = m_lastSearchComplete.exchange(*complete);
        stoppedShort = !*complete && wasComplete;
        if (stoppedShort)
            LOG_WARN("Cable discovery stopped at its probe limit of ", probes,
                     " probes: fixtures on the cable may be missing from the list");
        else if (*complete && !wasComplete)
            LOG_INFO("Cable discovery searched the whole UID space again");
    }

    // A UID given up is one some answer named: that of a fixture that does not keep quiet,
    // or one that a collision of several answers decoded to (its checksum may check),
    // which no fixture takes the mute of either. Probed alone, with the other fixtures
    // muted, only a fixture that has it answers. So is a UID whose mute went unanswered
    // and that was not found after all, after an un-mute of its own: a fixture that
    // keeps quiet without a readable answer is in no list otherwise. One told already
    // is not probed again.
    QList<qint64> candidates;
    {
        QMutexLocker locker(&m_lock);
        for (qint64 uid : std::as_const(givenUp))
            if (!m_toldUnresolved.contains(uid))
                candidates.append(uid);
        for (qint64 uid : std::as_const(muteUnanswered))
            if (!givenUp.contains(uid) && !m_toldUnresolved.contains(uid) && !m_fixtures.contains(uid))
                candidates.append(uid);
    }
    std::sort(candidates.begin(), candidates.end());
    // Each search starts where the last one's probes ended: UIDs a line's collisions keep
    // naming every cycle do not take every probe from a fixture behind them.
    if (!candidates.isEmpty())
        std::rotate(candidates.begin(), candidates.begin() + qsizetype(m_confirmRotation % quint64(candidates.size())),
                    candidates.end());
    QList<qint64> confirmed;
    QList<qlonglong> toTell;
    int tried = 0;
    for (qint64 uid : std::as_const(candidates)) {
        if (tried >= kMaxConfirmationsPerSearch || m_searchError || !searchMayGoOn())
            break;
        ++tried;
        if (!givenUp.contains(uid)) {
            RDM_Packet unMute;
            unMute.prepare(uid, RDM_Packet::DISCOVERY_COMMAND, RDM_Packet::swapPid(kDiscUnMute), 0, nullptr, 0);
            if (m_links.usb())
                m_links.usb()->send_And_Receive_RDM_Message(unMute);
        }
        ++probes;
        qint64 answered = 0;
        if (discUniqueBranch(uid, uid, answered) == NoResponse) {
            if (!m_searchError)
                LOG_INFO("Find given up UID silent alone, named by a collision : ", hex(uid));
            continue;
        }
        toTell.append(uid);
    }
    m_confirmRotation += quint64(tried);
    m_lastProbes.store(probes);
    {
        QMutexLocker locker(&m_lock);
        for (qint64 uid : std::as_const(givenUp))
            if (m_toldUnresolved.contains(uid))
                confirmed.append(uid);
        for (qint64 uid : std::as_const(muteUnanswered))
            if (!givenUp.contains(uid) && m_toldUnresolved.contains(uid) && !m_fixtures.contains(uid))
                confirmed.append(uid);
        confirmed.append(QList<qint64>(toTell.cbegin(), toTell.cend()));
        std::sort(confirmed.begin(), confirmed.end());
        m_givenUp = confirmed;
        for (qint64 uid : std::as_const(toTell))
            m_toldUnresolved.insert(uid);
    }
    if (!toTell.isEmpty() || stoppedShort) {
        LOG_WARN("Cable discovery could not take in ", toTell.size(), " fixtures that answer it",
                 stoppedShort ? " and stopped at its probe limit" : "");
        emit cableSearchUnresolved(toTell, stoppedShort);
    }
}

void RDM_Discovery_Thread::tellTwoLinks(qint64 uid, const QString &otherLink)
{
    QString shown;
    {
        QMutexLocker locker(&m_lock);
        if (!m_fixtures.contains(uid) || m_twoLinkUids.contains(uid))
            return;
        m_twoLinkUids.insert(uid);
        shown = knownLinkTextLocked(uid);
    }
    LOG_WARN("Two fixtures answer to UID ", RDM_Discovery_ThreadDetail::hex(uid), ": ", shown, " (shown) and ",
             otherLink);
    emit uidOnTwoLinks(uid, shown, otherLink);
}

void RDM_Discovery_Thread::addFixture(qint64 uid, Fixture_ConnectionType type, const ETH_Packet &eth)
{
    {
        QMutexLocker locker(&m_lock);
        if (m_fixtures.contains(uid)) {
            // The cable answers for a UID a node lists: a second fixture with that UID.
            // The first keeps the row; the user hears of the other.
            const bool otherLink = isCableConnection(type) && !isCableConnection(m_types.value(uid, USB_CABLE));
            locker.unlock();
            if (otherLink)
                tellTwoLinks(uid, linkText(type, QString(), 0));
            return;
        }
        LOG_INFO("Fixture adding ", RDM_Discovery_ThreadDetail::hex(uid), m_fixtures.size());
        m_fixtures.append(uid);
        m_uidsPerIp[eth.IP].append(uid);
        m_ipOfUid.insert(uid, eth.IP);
        m_missCounts[uid] = 0;
        m_types[uid] = type;
    }
    emit emitAddedNewFixtureToList(uid, type, eth);
    if (type == USB_CABLE)
        emit emitDiscoveryStarted(false);
}

// ---------------------------------------------------------------- Art-Net

void RDM_Discovery_Thread::startRDM_ETHFixturesDiscovery()
{
    if (!onWorkerThread()) {
        LOG_INFO(Q_FUNC_INFO, " refused off the discovery thread");
        return;
    }
    if (!m_discoveryEnabled.load() || !m_ethUsable.load() || m_blocked.load() || m_links.abortFlag(RDM_Links::Ethernet).load()) {
        LOG_INFO(Q_FUNC_INFO, " blocked ", m_discoveryEnabled.load(), m_ethUsable.load(), m_blocked.load(),
                 m_links.abortFlag(RDM_Links::Ethernet).load());
        return;
    }
    LOG_FUNCTION();
    holdCycleTimer(m_ethTimer, m_timings.artnetCycleMs);
    checkETHFixtures();
    if (m_links.artNet() && m_links.artNet()->getDeviceInitStatus())
        m_links.artNet()->sendArtPoll();
    if (m_ethTimer && !m_ethTimer->isActive())
        m_ethTimer->start();
    emit cycleFinished(false);
}

void RDM_Discovery_Thread::checkETHFixtures()
{
    // A node is judged by when its replies came, not by when the link got round to
    // reading them: while the link's thread is held up (its poll not yet out, replies
    // waiting unread), the cycle is not closed, and nothing is counted missing. The
    // replies read once it is free count for the cycle still open.
    if (RDM_Communication *link = m_links.artNet(); link && !link->repliesCaughtUp()) {
        LOG_INFO("Art-Net check put off: the link has not sent its poll or read the replies yet");
        return;
    }
    int misses = 0;
    int excused = 0;
    int silent = 0;
    bool remove = false;
    bool backFromAway = false;
    QString ip;
    // Per node: its name, the fixtures that went because it stayed silent, and whether it
    // has just missed the polls the user is told of.
    struct SilentNode
    {
        QString name;
        int removed = 0;
        bool tell = false;
    };
    QMap<QString, SilentNode> silentNodes;
    const auto countMiss = [&](qint64 uid, Fixture_ConnectionType type) {
        misses = 0;
        excused = 0;
        silent = 0;
        remove = false;
        backFromAway = false;
        if (isEthernetConnection(type) && backFromAwayLocked(uid)) {
            // Kept through its node's absence with what was read before it: found anew.
            backFromAway = true;
            remove = true;
            ip = m_ipOfUid.value(uid);
        } else if (isEthernetConnection(type)) {
            misses = m_missCounts.value(uid);
            m_missCounts[uid] = misses + 1;
            bool silentNow = false;
            if (missExcusedLocked(uid))
                ++m_excusedMisses[uid];
            else if ((silentNow = missSilentLocked(uid)))
                ++m_silentMisses[uid];
            excused = m_excusedMisses.value(uid);
            silent = m_silentMisses.value(uid);
            // The cycles its node was silent through count against the restart's grace
            // alone; the others as before.
            remove = misses - excused - silent >= 3 || misses - silent >= kSearchCycles || silent >= kSilentNodeCycles;
            ip = m_ipOfUid.value(uid);
            if (silentNow && silent >= kSilentTellCycles && !m_toldSilent.contains(ip)) {
                SilentNode &node = silentNodes[ip];
                node.name = m_nodes.value(ip).longName;
                node.tell = true;
            }
            if (remove && silent >= kSilentNodeCycles) {
                SilentNode &node = silentNodes[ip];
                node.name = m_toldSilent.value(ip, m_nodes.value(ip).longName);
                ++node.removed;
            }
        }
    };
    // The cycles are counted while Art-Net discovery runs: a stop or a refresh makes no
    // node silent.
    const bool counts = !m_links.abortFlag(RDM_Links::Ethernet).load() && !m_refreshing.load();
    if (counts) {
        QMutexLocker locker(&m_lock);
        ++m_ethChecks;
    }
    checkFixtures(RDM_Links::Ethernet, countMiss, [&](qint64 uid, Fixture_ConnectionType) {
        if (backFromAway)
            LOG_INFO("Fixture removed to be found and read anew: its node ", ip,
                     " answers again after polls it left unanswered ", RDM_Discovery_ThreadDetail::hex(uid));
        else if (remove && silent >= kSilentNodeCycles)
            LOG_INFO("Fixture removed, its node ", ip, " answered no poll for ", silent, " cycles ",
                     RDM_Discovery_ThreadDetail::hex(uid));
        else if (remove)
            LOG_INFO("Fixture removed No response ", RDM_Discovery_ThreadDetail::hex(uid), misses + 1,
                     " cycles unlisted, while its node listed nothing: ", excused, ", silent: ", silent);
        return remove;
    });
    for (auto node = silentNodes.cbegin(); node != silentNodes.cend(); ++node) {
        int kept = 0;
        bool tell = false;
        {
            QMutexLocker locker(&m_lock);
            kept = int(m_uidsPerIp.value(node.key()).size());
            if (node->removed > 0) {
                m_toldSilent.remove(node.key());
            } else if (node->tell && kept > 0 && !m_toldSilent.contains(node.key())) {
                m_toldSilent.insert(node.key(), node->name);
                tell = true;
            }
        }
        if (node->removed > 0) {
            LOG_WARN("Art-Net node ", node.key(), " (", node->name, ") answered no poll for ", kSilentNodeCycles,
                     " cycles: its fixtures left the list: ", node->removed);
            emit nodeSilenceOver(node.key(), node->name, node->removed);
        } else if (tell) {
            const int keptMs = (kSilentNodeCycles - kSilentTellCycles) * m_timings.artnetCycleMs;
            LOG_WARN("Art-Net node ", node.key(), " (", node->name, ") answers no poll: its fixtures stay listed ",
                     keptMs, " ms more while it may be restarting: ", kept);
            emit nodeNotAnswering(node.key(), node->name, kept, keptMs);
        }
    }
    if (counts)
        dropSilentNodes();
    tellLinkSilentNodes();
}

void RDM_Discovery_Thread::onArtPollReply(QString ip, QString longName, qlonglong mac, quint8 portNum, quint16 oem)
{
    LOG_INFO(Q_FUNC_INFO, ip, longName, RDM_Discovery_ThreadDetail::hex(mac), portNum, oem);
    // Replies to a poll sent before the stop: discovery on Art-Net is over.
    if (m_links.abortFlag(RDM_Links::Ethernet).load()) {
        LOG_INFO("ArtPollReply after the stop of Art-Net discovery ignored from ", ip);
        return;
    }
    std::optional<QString> answersAgain;
    {
        // A node that restarted with another name, or another node that took the address
        // over, is shown as it now is: the root device's reply (bind index 0 or 1) and any
        // reply with another MAC address name it anew. The replies of its further bind
        // indexes may name each their own ports and would make the name flap. Its
        // fixtures and port stay until its tables say otherwise.
        QMutexLocker locker(&m_lock);
        const bool known = m_nodes.contains(ip);
        ETH_Packet &record = m_nodes[ip];
        answersAgain = heardLocked(ip);
        if (!known || portNum <= 1 || record.MAC != mac) {
            record.MAC = mac;
            record.OEM = qint16(oem);
            record.longName = longName;
            record.IP = ip;
            if (m_nodeIdentities.size() < kMaxNodeIdentities || m_nodeIdentities.contains(ip)) {
                ETH_Packet &identity = m_nodeIdentities[ip];
                identity.MAC = mac;
                identity.OEM = qint16(oem);
                identity.longName = longName;
                identity.IP = ip;
            }
        }
    }
    if (answersAgain) {
        LOG_INFO("Art-Net node ", ip, " (", *answersAgain, ") answers polls again");
        emit nodeSilenceOver(ip, *answersAgain, 0);
    }
    RDM_Packet frame;
    if (m_links.artNet())
        m_links.artNet()->sendArtTodRequest(frame, ip, int(portNum));
}

void RDM_Discovery_Thread::onNewDiscovered(QString ip, qlonglong uid, ushort universe)
{
    using namespace RDM_Discovery_ThreadDetail;
    LOG_INFO(Q_FUNC_INFO, ip, hex(uid), universe);
    // A table that comes in after the stop (asked for before it) finds nothing: the
    // fixture list shows what the stopped discovery had found, and the next start asks
    // every node again.
    if (m_links.abortFlag(RDM_Links::Ethernet).load()) {
        LOG_INFO("Table entry after the stop of Art-Net discovery ignored ", hex(uid), " from ", ip);
        return;
    }
    // The link announces a fixture from a node other than the one its row was found
    // through only once it reaches it there (the fixture was re-cabled to that node, the
    // first one leaving it out for a whole cycle): the row follows it, with whatever the
    // user has selected in it, instead of counting misses at the old node until it leaves
    // the list and comes back as a new row. Two fixtures listed at once with one UID stay
    // where they are and are told of (onUidListedTwice).
    QString movedFrom;
    {
        QMutexLocker locker(&m_lock);
        const auto listedUnder = m_ipOfUid.constFind(uid);
        if (listedUnder != m_ipOfUid.cend() && listedUnder.value() != ip
            && isEthernetConnection(m_types.value(uid, USB_CABLE)))
            movedFrom = listedUnder.value();
    }
    if (!movedFrom.isEmpty()) {
        LOG_INFO("Fixture ", hex(uid), " is reached through ", ip, " now, no longer through ", movedFrom);
        onFixturesMoved(movedFrom, ip, {uid});
    }
    ETH_Packet record;
    bool isNew = false;
    bool onTheCable = false;
    std::optional<QString> answersAgain;
    {
        QMutexLocker locker(&m_lock);
        auto node = m_nodes.find(ip);
        if (node == m_nodes.end()) {
            // The node as its latest poll reply named it, if it ever answered one.
            ETH_Packet fresh = m_nodeIdentities.value(ip);
            fresh.IP = ip;
            node = m_nodes.insert(ip, fresh);
        }
        const auto listedUnder = m_ipOfUid.constFind(uid);
        if (listedUnder != m_ipOfUid.cend() && listedUnder.value() == ip)
            listedAgainLocked(uid);
        else if (listedUnder != m_ipOfUid.cend())
            m_listedElsewhereAt.insert(uid, m_ethChecks);
        m_listedAt[ip].insert(universe, m_ethChecks);
        answersAgain = heardLocked(ip);
        node->universe = quint16(universe + 1);
        if (m_nodeUids[ip].append(uid))
            m_nodesOfUid.insert(uid, ip);
        record = *node;
        record.UIDs = {uid}; // the fixture announced, not a copy of the node's whole list
        isNew = !m_fixtures.contains(uid);
        onTheCable = !isNew && isCableConnection(m_types.value(uid, USB_CABLE));
    }
    if (answersAgain) {
        LOG_INFO("Art-Net node ", ip, " (", *answersAgain, ") answers again");
        emit nodeSilenceOver(ip, *answersAgain, 0);
    }
    if (onTheCable) {
        // A fixture with this UID is on the cable: the node lists another one. Nothing the
        // node states of it (universe, OEM code) belongs to the row of the cable's.
        tellTwoLinks(uid, linkText(ETHERNET_ARTNET, ip, universe));
        return;
    }
    if (isNew) {
        emit emitDiscoveryStarted(true);
        LOG_INFO("Adding Fixture ", hex(uid), " Mac address ", hex(record.MAC));
        addFixture(uid, ETHERNET_ARTNET, record);
    }
    bool changed = false;
    {
        QMutexLocker locker(&m_lock);
        if (m_universes.value(uid, 0) != universe) {
            m_universes[uid] = universe;
            changed = true;
        }
        if (m_oems.value(uid, 0) != quint16(record.OEM)) {
            m_oems[uid] = quint16(record.OEM);
            changed = true;
        }
        const QPair<qint64, QString> node{record.MAC, record.longName};
        const auto named = m_nodeNames.constFind(uid);
        if (named != m_nodeNames.cend() && named.value() != node)
            changed = true;
        m_nodeNames[uid] = node;
    }
    // One announcement for one change of the record, whatever field changed.
    if (changed)
        emit emitUpdateEthPacket(uid, record);
}

void RDM_Discovery_Thread::onFixturesGone(QString ip, QList<qlonglong> uids)
{
    using namespace RDM_Discovery_ThreadDetail;
    LOG_INFO(Q_FUNC_INFO, ip, uids.size());
    QList<qint64> removals;
    {
        QMutexLocker locker(&m_lock);
        for (qlonglong uid : std::as_const(uids))
            if (m_ipOfUid.value(uid) == ip)
                removals.append(uid);
    }
    for (qint64 uid : std::as_const(removals)) {
        LOG_INFO("Fixture removed, its node reports its port gone for RDM ", hex(uid), " at ", ip);
        removeAnnounced(uid);
    }
    if (!removals.isEmpty())
        emit emitDiscoveryStarted(false);
}

void RDM_Discovery_Thread::onUidListedTwice(QString ip, qlonglong uid, ushort universe)
{
    if (m_links.abortFlag(RDM_Links::Ethernet).load())
        return;
    tellTwoLinks(uid, linkText(ETHERNET_ARTNET, ip, universe));
}

void RDM_Discovery_Thread::onFixturesMoved(QString from, QString to, QList<qlonglong> uids)
{
    using namespace RDM_Discovery_ThreadDetail;
    LOG_INFO(Q_FUNC_INFO, from, to, uids.size());
    QList<QPair<qint64, ETH_Packet>> announcements;
    // The node told silent at `from` (restarted with a new lease) answers at `to`.
    std::optional<QString> answersAgain;
    {
        QMutexLocker locker(&m_lock);
        auto node = m_nodes.find(to);
        if (node == m_nodes.end()) {
            ETH_Packet fresh = m_nodes.value(from);
            fresh.IP = to;
            fresh.UIDs.clear();
            node = m_nodes.insert(to, fresh);
        }
        answersAgain = heardLocked(to);
        const ETH_Packet toNode = *node;
        for (qlonglong uid : std::as_const(uids)) {
            const auto listedUnder = m_ipOfUid.find(uid);
            if (listedUnder == m_ipOfUid.end() || listedUnder.value() != from)
                continue;
            const auto list = m_uidsPerIp.find(from);
            if (list != m_uidsPerIp.end()) {
                list->remove(uid);
                if (list->isEmpty())
                    m_uidsPerIp.erase(list);
            }
            m_uidsPerIp[to].append(uid);
            listedUnder.value() = to;
            // Off the old node's record; a record left without fixtures goes with them.
            if (m_nodesOfUid.remove(uid, from) > 0) {
                const auto held = m_nodeUids.find(from);
                if (held != m_nodeUids.end()) {
                    held->remove(uid);
                    if (held->isEmpty())
                        forgetNodeLocked(from);
                }
            }
            if (m_nodeUids[to].append(uid))
                m_nodesOfUid.insert(uid, to);
            listedAgainLocked(uid);
            m_nodeNames[uid] = {toNode.MAC, toNode.longName};
            m_oems[uid] = quint16(toNode.OEM);
            ETH_Packet record = toNode;
            record.universe = quint16(m_universes.value(uid) + 1);
            record.UIDs = {uid};
            announcements.append({uid, record});
        }
        if (!m_uidsPerIp.contains(from) && m_toldSilent.contains(from))
            answersAgain = m_toldSilent.take(from);
    }
    for (const auto &[uid, record] : std::as_const(announcements)) {
        LOG_INFO("Fixture moved with its node ", hex(uid), " from ", from, " to ", to);
        emit emitUpdateEthPacket(uid, record);
    }
    if (answersAgain) {
        LOG_INFO("Art-Net node ", from, " (", *answersAgain, ") answers again at ", to);
        emit nodeSilenceOver(from, *answersAgain, 0);
    }
}

void RDM_Discovery_Thread::onETH_Aborted()
{
    LOG_FUNCTION();
    QList<qint64> ethernet;
    {
        QMutexLocker locker(&m_lock);
        // The socket moves to another address: the nodes heard on the old one are not
        // this adapter's any more, with or without fixtures.
        forgetAllNodesLocked();
        if (m_fixtures.isEmpty())
            return;
        for (qint64 uid : m_fixtures.toList())
            if (isEthernetConnection(m_types.value(uid, USB_CABLE)))
                ethernet.append(uid);
    }
    for (qint64 uid : std::as_const(ethernet))
        removeAnnounced(uid);
    emit emitDiscoveryStarted(false);
}

void RDM_Discovery_Thread::update_ETHConnectionState()
{
    m_ethUsable.store(m_settings && m_settings->ethernetUp());
    LOG_INFO(Q_FUNC_INFO, m_ethUsable.load());
}

void RDM_Discovery_Thread::onStartETH_RDM_AfterIpRebind()
{
    m_ethUsable.store(m_settings && m_settings->ethernetUp());
    LOG_INFO(Q_FUNC_INFO, m_ethUsable.load());
    if (!m_ethUsable.load())
        return;
    // The cycle belongs on the discovery thread; before it runs there is no cycle.
    if (m_thread->isRunning())
        QMetaObject::invokeMethod(this, &RDM_Discovery_Thread::startRDM_ETHFixturesDiscovery, Qt::QueuedConnection);
}

// ---------------------------------------------------------------- links, pages, removals

void RDM_Discovery_Thread::onDeviceConnectionStateChanged(bool usbflag, bool ethflag)
{
    const bool wasUsb = m_usbUsable.load();
    const bool wasEth = m_ethUsable.load();
    LOG_INFO(Q_FUNC_INFO, wasUsb, wasEth, usbflag, ethflag);
    const bool worker = onWorkerThread();
    if (wasUsb && !usbflag && m_usbTimer && worker) {
        m_usbTimer->stop();
        m_usbTimer->setInterval(m_timings.cableCycleMs);
    }
    if (wasEth && !ethflag && m_ethTimer && worker) {
        m_ethTimer->stop();
        m_ethTimer->setInterval(m_timings.artnetCycleMs);
    }
    m_usbUsable.store(usbflag);
    if (!wasUsb && usbflag && worker)
        startRDM_USBFixturesDiscovery();
    m_ethUsable.store(ethflag);
    if (!wasEth && ethflag && worker)
        startRDM_ETHFixturesDiscovery();
    if (usbflag && ethflag)
        return;
    emit emitDiscoveryStarted(false);
    onUSB_Disconnected(usbflag, ethflag);
}

void RDM_Discovery_Thread::onUSB_Disconnected(bool usbConnected, bool ethConnected)
{
    QList<qint64> removals;
    {
        QMutexLocker locker(&m_lock);
        LOG_INFO(Q_FUNC_INFO, usbConnected, ethConnected, m_links.abortFlag(RDM_Links::Cable).load(), m_links.abortFlag(RDM_Links::Ethernet).load(), m_fixtures.size());
        // The nodes behind a lost Ethernet link go with it, those that listed no fixture
        // too: no cycle runs to find them silent while the link is down.
        if (!ethConnected)
            forgetAllNodesLocked();
        // The fixtures the cable search could not take in are told of again once the
        // cable is back (or the list refreshed).
        if (!usbConnected)
            m_toldUnresolved.clear();
        if (m_fixtures.isEmpty())
            return;
        for (qint64 uid : m_fixtures.toList()) {
            const Fixture_ConnectionType type = m_types.value(uid, USB_CABLE);
            if (isCableConnection(type) && !usbConnected) {
                LOG_INFO(RDM_Discovery_ThreadDetail::hex(uid), " removing usb fixtures");
                removals.append(uid);
            } else if (isEthernetConnection(type) && !ethConnected) {
                LOG_INFO(RDM_Discovery_ThreadDetail::hex(uid), " removing eth fixtures");
                removals.append(uid);
            }
        }
    }
    tellLinkSilentNodes();
    for (qint64 uid : std::as_const(removals))
        removeAnnounced(uid);
    emit emitDiscoveryStarted(false);
}

void RDM_Discovery_Thread::onDiscoveryRefresh()
{
    LOG_INFO(Q_FUNC_INFO, m_usbUsable.load(), m_ethUsable.load(), fixtureList().size());
    if (m_usbUsable.load())
        unMuteAllDevices(true);
    if (m_ethUsable.load() && m_links.artNet())
        m_links.artNet()->sendArtTodControl();
    onUSB_Disconnected(false, false);
}

void RDM_Discovery_Thread::onUpdateCurrentPage(Main_PageNames::Page page)
{
    m_currentPage.store(page);
    m_pageReported.store(true);
    updateBlocked();
    LOG_INFO("Current page in Discovery", int(page));
}

void RDM_Discovery_Thread::onUpdatePopupPage(Main_PageNames::PopupName popupName)
{
    m_currentPopup.store(popupName);
    m_pageReported.store(true);
    updateBlocked();
    LOG_INFO("Current popup in Discovery", int(popupName));
}

void RDM_Discovery_Thread::onUSBAbortOperations()
{
    LOG_FUNCTION();
    m_links.abortFlag(RDM_Links::Cable).store(true);
}

void RDM_Discovery_Thread::onETHAbortOperations()
{
    LOG_FUNCTION();
    m_links.abortFlag(RDM_Links::Ethernet).store(true);
    tellLinkSilentNodes();
}

void RDM_Discovery_Thread::onFixtureDiscoveryModeChanged(bool flag)
{
    LOG_INFO(Q_FUNC_INFO, flag);
    m_discoveryEnabled.store(flag);
    tellLinkSilentNodes();
    if (!flag)
        emit emitDiscoveryStarted(false);
}

void RDM_Discovery_Thread::updateFixtureType(qlonglong devUID, Fixture_ConnectionType type)
{
    LOG_INFO(Q_FUNC_INFO, RDM_Discovery_ThreadDetail::hex(devUID), int(type));
    QMutexLocker locker(&m_lock);
    m_types[devUID] = type;
}

void RDM_Discovery_Thread::removeFixture(qlonglong devUID)
{
    LOG_INFO(Q_FUNC_INFO, RDM_Discovery_ThreadDetail::hex(devUID));
    {
        QMutexLocker locker(&m_lock);
        if (m_fixtures.isEmpty())
            return;
    }
    removeAnnounced(devUID);
    bool stillListed = false;
    {
        QMutexLocker locker(&m_lock);
        stillListed = m_nodesOfUid.contains(devUID);
    }
    LOG_INFO("removeFixture No response af ", RDM_Discovery_ThreadDetail::hex(devUID), stillListed);
    emit emitDiscoveryStarted(false);
}
