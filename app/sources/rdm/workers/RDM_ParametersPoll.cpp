#include "rdm/workers/RDM_ParametersPoll.h"

#include <QMetaObject>
#include <QMutexLocker>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>

#include "rdm/transport/RDM_Hex.h"
#include "LogMacros.h"
#include "rdm/transport/RDM_Communication.h"
#include "rdm/transport/RDM_Packet.h"
#include "rdm/records/RDM_Pid.h"
#include "rdm/workers/QueuedAnswerMemory.h"
#include "rdm/workers/RDM_QueuedMessagePoll.h"
#include "rdm/workers/RDM_SensorPoll.h"

namespace RDM_ParametersPollDetail {

using RDM_Hex::hex;

QString uidList(const QList<qint64> &uids)
{
    QStringList texts;
    for (qint64 uid : uids)
        texts << hex(uid);
    return texts.join(QLatin1Char(' '));
}

bool belongsTo(Fixture_ConnectionType type, bool isUSB)
{
    return isUSB ? isCableConnection(type) : isEthernetConnection(type);
}

// Runs `call` on `object`'s thread and waits for it (at once when already there).
template <typename T, typename Call>
T askOnThread(QObject *object, QThread *thread, Call call)
{
    if (QThread::currentThread() == thread || !thread->isRunning())
        return call();
    T result{};
    QMetaObject::invokeMethod(object, [&] { result = call(); }, Qt::BlockingQueuedConnection);
    return result;
}

} // namespace RDM_ParametersPollDetail

namespace PollDetail = RDM_ParametersPollDetail;

RDM_ParametersPoll::RDM_ParametersPoll(RDM_Communication *usbComm, RDM_Communication *artnetComm, QObject *parent,
                                       const Timings &timings, RDM_LatestFirmwareLookup latestFirmware,
                                       std::shared_ptr<QueuedAnswerMemory> queuedAnswers)
    : QObject(nullptr), m_links(usbComm, artnetComm), m_latestFirmware(std::move(latestFirmware)), m_timings(timings),
      m_ownsQueuedAnswers(!queuedAnswers),
      m_queuedAnswers(queuedAnswers ? std::move(queuedAnswers) : std::make_shared<QueuedAnswerMemory>())
{
    if (parent)
        LOG_WARN(Q_FUNC_INFO, "a parent is ignored: the poller lives on its own thread");
    m_queuedMessages = std::make_unique<RDM_QueuedMessagePoll>(*this, *m_queuedAnswers);
    m_sensors = std::make_unique<RDM_SensorPoll>(*this);

    connect(m_thread, &QThread::started, this, &RDM_ParametersPoll::onThreadStarted, Qt::DirectConnection);
    connect(m_thread, &QThread::finished, this, &RDM_ParametersPoll::onThreadFinished, Qt::DirectConnection);
    connect(this, &RDM_ParametersPoll::startTimer, this, &RDM_ParametersPoll::onPollTimerRestart,
            Qt::QueuedConnection);
    m_worker.run(this);
}

RDM_ParametersPoll::~RDM_ParametersPoll()
{
    LOG_INFO("RDM_ParametersPoll deleting");
    stop();
    {
        // Passes and slot-description reads end at their next check.
        std::unique_lock lock(m_tasksLock);
        m_tasksDone.wait(lock, [this] { return m_tasks == 0; });
    }
    m_worker.stop();
}

void RDM_ParametersPoll::stop()
{
    m_stopping.exchange(true);
    m_pollPaused.exchange(true);
    m_links.abortFlag(RDM_Links::Cable).exchange(true);
    m_links.abortFlag(RDM_Links::Ethernet).exchange(true);
    m_isStarted.exchange(false);
}

bool RDM_ParametersPoll::tasksEnded()
{
    std::lock_guard lock(m_tasksLock);
    return m_tasks == 0;
}

void RDM_ParametersPoll::onThreadStarted()
{
    auto makePollTimer = [this](QTimer *&timer, void (RDM_ParametersPoll::*slot)()) {
        if (timer)
            return;
        timer = new QTimer(this);
        timer->setInterval(m_timings.pollIntervalMs);
        timer->setTimerType(Qt::PreciseTimer);
        connect(timer, &QTimer::timeout, this, slot);
    };
    makePollTimer(m_usbPollTimer, &RDM_ParametersPoll::pollUsbDetectedFixtureParameters);
    makePollTimer(m_ethPollTimer, &RDM_ParametersPoll::pollEthDetectedFixtureParameters);
    if (!m_fixtureDetectingTimer) {
        m_fixtureDetectingTimer = new QTimer(this);
        m_fixtureDetectingTimer->setInterval(m_timings.newFixtureWindowMs);
        m_fixtureDetectingTimer->setTimerType(Qt::PreciseTimer);
        connect(m_fixtureDetectingTimer, &QTimer::timeout, this, &RDM_ParametersPoll::onFixtureDetectingCheck);
    }
}

void RDM_ParametersPoll::onThreadFinished()
{
    LOG_INFO("onThreadFinished ");
    // The timers belong to this thread: they go with it.
    for (QTimer **timer : {&m_usbPollTimer, &m_ethPollTimer, &m_fixtureDetectingTimer, &m_sensorTimer}) {
        if (*timer) {
            (*timer)->stop();
            delete *timer;
            *timer = nullptr;
        }
    }
}

bool RDM_ParametersPoll::isRdmRelated(Main_PageNames::Page page, Main_PageNames::PopupName popup)
{
    return RDM_Links::isRdmPageOrPopup(page, popup);
}

std::optional<Fixture_ConnectionType> RDM_ParametersPoll::registeredConnectionType(qint64 devUID, int subDevice) const
{
    QMutexLocker locker(&m_stateLock);
    const auto fixture = m_connectionTypes.constFind(devUID);
    if (fixture == m_connectionTypes.constEnd() || !fixture->contains(subDevice)
        || !m_subDevices.value(devUID).contains(subDevice))
        return std::nullopt;
    return fixture->value(subDevice);
}

bool RDM_ParametersPoll::isInterfaceAbort(qint64 devUID, int subDevice) const
{
    const auto type = registeredConnectionType(devUID, subDevice);
    if (!type)
        return m_links.abortFlag(RDM_Links::Cable).load() || m_links.abortFlag(RDM_Links::Ethernet).load();
    return isCableConnection(*type) ? m_links.abortFlag(RDM_Links::Cable).load() : m_links.abortFlag(RDM_Links::Ethernet).load();
}

bool RDM_ParametersPoll::isUnansweredOverArtNet(qint64 devUID, int subDevice) const
{
    const auto type = registeredConnectionType(devUID, subDevice);
    return type && isEthernetConnection(*type) && !isInterfaceAbort(devUID, subDevice);
}

bool RDM_ParametersPoll::refusedOnTheSpot(qint64 devUID, int subDevice, int result) const
{
    const RDM_Communication *comm = linkOf(devUID, subDevice);
    return comm && comm->refusedOnTheSpot(result);
}

RDM_Communication *RDM_ParametersPoll::linkOf(qint64 devUID, int subDevice) const
{
    const auto type = registeredConnectionType(devUID, subDevice);
    return type ? m_links.transportFor(*type) : nullptr;
}

int RDM_ParametersPoll::sendToFixture(qint64 devUID, int subDevice, RDM_Packet &frame)
{
    RDM_Communication *comm = linkOf(devUID, subDevice);
    if (!comm)
        return RDM_Packet::ResultFailed;
    return comm->send_And_Receive_RDM_Message(frame);
}

bool RDM_ParametersPoll::isUserRequestUnderWay(qint64 devUID, int subDevice) const
{
    const auto type = registeredConnectionType(devUID, subDevice);
    const RDM_Communication *comm = type ? m_links.transportFor(*type) : nullptr;
    return comm && comm->userRequestsWaiting();
}

quint8 RDM_ParametersPoll::exchangeCurrentPersonality(qint64 devUID, int subDevice, quint8 personality)
{
    QMutexLocker locker(&m_stateLock);
    quint8 &stored = m_currentPersonality[qMakePair(devUID, subDevice)];
    const quint8 previous = stored;
    stored = personality;
    return previous;
}

quint8 RDM_ParametersPoll::currentPersonality(qint64 devUID, int subDevice) const
{
    QMutexLocker locker(&m_stateLock);
    return m_currentPersonality.value(qMakePair(devUID, subDevice));
}

QMap<qint64, QList<int>> RDM_ParametersPoll::registeredSubDevices() const
{
    QMutexLocker locker(&m_stateLock);
    return m_subDevices;
}

QMap<qint64, QMap<int, LatestVersion>> RDM_ParametersPoll::latestVersions() const
{
    QMutexLocker locker(&m_stateLock);
    return m_latestVersions;
}

bool RDM_ParametersPoll::isPollTimerActive(bool isUSB)
{
    return PollDetail::askOnThread<bool>(
        this, m_thread, [this, isUSB] { return pollTimer(isUSB) && pollTimer(isUSB)->isActive(); });
}

bool RDM_ParametersPoll::isSensorTimerActive()
{
    return PollDetail::askOnThread<bool>(this, m_thread, [this] { return m_sensorTimer && m_sensorTimer->isActive(); });
}

Sensors RDM_ParametersPoll::sensorData()
{
    return PollDetail::askOnThread<Sensors>(this, m_thread, [this] { return m_sensors->data(); });
}

bool RDM_ParametersPoll::crossCheckPreviousAndCurrentParameters(qint64 devUID, int subDevice, ModifiedFixture &record)
{
    return m_queuedMessages->crossCheckPreviousAndCurrentParameters(devUID, subDevice, record);
}

// ---------------------------------------------------------------- registrations

void RDM_ParametersPoll::onNewFixtureParametersReceived(RDM_ConfigParameters fixureParameters)
{
    const qint64 uid = fixureParameters.devUID.value;
    const int subDevice = fixureParameters.subDevice;
    const Fixture_ConnectionType type = fixureParameters.connectionType;
    {
        QMutexLocker locker(&m_stateLock);
        LOG_INFO(
            Q_FUNC_INFO, PollDetail::hex(uid), subDevice, " , and existing ", PollDetail::uidList(m_subDevices.keys()));
        if (m_subDevices.value(uid).contains(subDevice))
            return;
        m_subDevices[uid].append(subDevice);
        m_connectionTypes[uid][subDevice] = type;
        m_latestVersions[uid][subDevice] = fixureParameters.latestFirmware;
    }
    // A fixture read anew starts with a queue of its own: nothing a pass took before
    // (from it or from a fixture that had its UID) may hide its first message.
    m_queuedMessages->forgetQueue(uid, subDevice);
    // Every new registration restarts the window in which no pass starts.
    stopFixtureDetectingTimer();
    m_newFixtureWindow.exchange(true);
    startFixtureDetectingTimer();

    if (isCableConnection(type) || isEthernetConnection(type)) {
        const bool isUSB = isCableConnection(type);
        (isUSB ? m_usbFixturesPresent : m_ethFixturesPresent).exchange(true);
        QTimer *timer = pollTimer(isUSB);
        if (m_isStarted.load() && timer && !timer->isActive()) {
            timer->setInterval(m_timings.pollIntervalMs);
            timer->start();
        }
    }
}

void RDM_ParametersPoll::onExistingFixtureDisconnected(qlonglong devUID, ushort subDev)
{
    bool wholeFixture = false;
    {
        QMutexLocker locker(&m_stateLock);
        LOG_INFO(
            Q_FUNC_INFO, PollDetail::hex(devUID), subDev, " , and existing ", PollDetail::uidList(m_subDevices.keys()));
        auto subDevices = m_subDevices.find(devUID);
        if (subDevices == m_subDevices.end() || !subDevices->contains(subDev))
            return;
        subDevices->removeAll(subDev);
        m_connectionTypes[devUID].remove(subDev);
        m_latestVersions[devUID].remove(subDev);
        m_currentPersonality.remove(qMakePair(qint64(devUID), int(subDev)));
        // Without its root device a fixture is gone as a whole.
        wholeFixture = subDevices->isEmpty() || subDev == 0;
        if (wholeFixture) {
            for (int other : std::as_const(*subDevices))
                m_currentPersonality.remove(qMakePair(qint64(devUID), other));
            m_subDevices.erase(subDevices);
            m_connectionTypes.remove(devUID);
            m_latestVersions.remove(devUID);
        }
    }
    // Dropped after the registration: a pass still under way keeps no state for it then.
    m_queuedMessages->forgetQueue(devUID, wholeFixture ? std::nullopt : std::optional<int>(subDev));
    // A shared memory of what was taken from the queue is its owner's to drop.
    if (wholeFixture && m_ownsQueuedAnswers)
        m_queuedAnswers->forget(devUID);
    checkFixtureTypeAvailability();
}

void RDM_ParametersPoll::onExistingFixtureDisconnected(qlonglong devUID)
{
    onExistingFixtureDisconnected(devUID, 0);
}

void RDM_ParametersPoll::checkFixtureTypeAvailability()
{
    bool usb = false;
    bool eth = false;
    {
        QMutexLocker locker(&m_stateLock);
        LOG_INFO(Q_FUNC_INFO, m_subDevices.size());
        for (const auto &types : std::as_const(m_connectionTypes)) {
            for (Fixture_ConnectionType type : types) {
                usb = usb || isCableConnection(type);
                eth = eth || isEthernetConnection(type);
            }
        }
    }
    const bool hadUsb = m_usbFixturesPresent.exchange(usb);
    const bool hadEth = m_ethFixturesPresent.exchange(eth);
    if (hadUsb && !usb && m_usbPollTimer && m_usbPollTimer->isActive())
        m_usbPollTimer->stop();
    if (hadEth && !eth && m_ethPollTimer && m_ethPollTimer->isActive())
        m_ethPollTimer->stop();
}

// ---------------------------------------------------------------- page, start, stop

void RDM_ParametersPoll::updatePause()
{
    m_pollPaused.exchange(!isRdmRelated(currentPage(), currentPopup()));
}

void RDM_ParametersPoll::onUpdateCurrentPage(Main_PageNames::Page page)
{
    m_currentPage.exchange(page);
    updatePause();
    LOG_INFO(" onUpdateCurrentPage ", page);
}

void RDM_ParametersPoll::onUpdateCurrentPopup(Main_PageNames::PopupName popupName)
{
    m_currentPopup.exchange(popupName);
    updatePause();
    LOG_INFO(" onUpdateCurrentPopup ", popupName);
}

void RDM_ParametersPoll::onStartRDM()
{
    LOG_FUNCTION();
    m_pollPaused.exchange(false);
    m_isStarted.exchange(true);
    m_links.abortFlag(RDM_Links::Cable).exchange(false);
    m_links.abortFlag(RDM_Links::Ethernet).exchange(false);
    for (bool isUSB : {true, false}) {
        const bool present = isUSB ? m_usbFixturesPresent.load() : m_ethFixturesPresent.load();
        QTimer *timer = pollTimer(isUSB);
        if (present && timer && !timer->isActive()) {
            timer->setInterval(m_timings.pollIntervalMs);
            timer->start();
        }
    }
}

void RDM_ParametersPoll::onStopRDM(bool isUSB)
{
    (isUSB ? m_links.abortFlag(RDM_Links::Cable) : m_links.abortFlag(RDM_Links::Ethernet)).exchange(true);
    LOG_INFO("onStopRDM ", m_links.abortFlag(RDM_Links::Cable).load(), m_links.abortFlag(RDM_Links::Ethernet).load());
    if (m_links.abortFlag(RDM_Links::Cable).load() && m_links.abortFlag(RDM_Links::Ethernet).load()) {
        m_isStarted.exchange(false);
        m_pollPaused.exchange(true);
    }
}

void RDM_ParametersPoll::onAbortOperations(bool isUSB)
{
    (isUSB ? m_links.abortFlag(RDM_Links::Cable) : m_links.abortFlag(RDM_Links::Ethernet)).exchange(true);
}

// ---------------------------------------------------------------- timers

void RDM_ParametersPoll::pollUsbDetectedFixtureParameters() { pollTimeout(true); }

void RDM_ParametersPoll::pollEthDetectedFixtureParameters() { pollTimeout(false); }

void RDM_ParametersPoll::pollTimeout(bool isUSB)
{
    if (!m_isStarted.load() || m_newFixtureWindow.load())
        return;
    if (!(isUSB ? m_usbFixturesPresent.load() : m_ethFixturesPresent.load()))
        return;
    {
        QMutexLocker locker(&m_stateLock);
        if (m_subDevices.isEmpty())
            return;
    }
    pollTimer(isUSB)->stop();
    emit startPoll(isUSB);
}

void RDM_ParametersPoll::onPollTimerRestart(bool isUSB)
{
    QTimer *timer = pollTimer(isUSB);
    if (timer && !timer->isActive()) {
        timer->setInterval(m_timings.pollIntervalMs);
        timer->start();
    }
}

void RDM_ParametersPoll::startFixtureDetectingTimer()
{
    if (m_fixtureDetectingTimer && !m_fixtureDetectingTimer->isActive())
        m_fixtureDetectingTimer->start();
}

void RDM_ParametersPoll::stopFixtureDetectingTimer()
{
    if (m_fixtureDetectingTimer && m_fixtureDetectingTimer->isActive())
        m_fixtureDetectingTimer->stop();
}

void RDM_ParametersPoll::onFixtureDetectingCheck()
{
    if (m_newFixtureWindow.load())
        stopFixtureDetectingTimer();
    m_newFixtureWindow.exchange(false);
}

// ---------------------------------------------------------------- passes

bool RDM_ParametersPoll::startPoolTask(std::function<void()> task)
{
    {
        std::lock_guard lock(m_tasksLock);
        if (m_stopping.load())
            return false;
        ++m_tasks;
    }
    QThreadPool::globalInstance()->start([this, task = std::move(task)] {
        task();
        finishTask();
    });
    return true;
}

void RDM_ParametersPoll::finishTask()
{
    std::lock_guard lock(m_tasksLock);
    if (--m_tasks == 0)
        m_tasksDone.notify_all();
}

bool RDM_ParametersPoll::startPollPass(bool isUSB)
{
    return startPoolTask([this, isUSB] { pollThread(isUSB); });
}

void RDM_ParametersPoll::checkLatestFirmware(qint64 devUID)
{
    QList<QPair<int, LatestVersion>> updates;
    {
        // Compared and stored in one step, so that two passes report a new version once.
        QMutexLocker locker(&m_stateLock);
        auto fixture = m_latestVersions.find(devUID);
        if (fixture == m_latestVersions.end())
            return;
        for (auto it = fixture->begin(); it != fixture->end(); ++it) {
            LatestVersion &stored = it.value();
            const LatestVersion library = m_latestFirmware ? m_latestFirmware(stored.deviceModelID) : LatestVersion();
            // The package may move in the tree with its version unchanged: the row's
            // link must lead to the package offered.
            if (library.version == stored.version && library.seriesIndex == stored.seriesIndex
                && library.fixtureIndex == stored.fixtureIndex && library.versionIndex == stored.versionIndex)
                continue;
            stored.version = library.version;
            stored.seriesIndex = library.seriesIndex;
            stored.fixtureIndex = library.fixtureIndex;
            stored.versionIndex = library.versionIndex;
            stored.flags = library.flags;
            stored.flags.setValid(!stored.version.isEmpty());
            updates.append(qMakePair(it.key(), stored));
        }
    }
    for (const auto &update : std::as_const(updates)) {
        LOG_INFO(Q_FUNC_INFO, PollDetail::hex(devUID), update.first, update.second.version);
        emit onLatestVersionUpdated(devUID, ushort(update.first), update.second);
    }
}

void RDM_ParametersPoll::pollThread(bool isUSB)
{
    LOG_INFO(Q_FUNC_INFO, isUSB);
    std::atomic<bool> &active = m_passActive[isUSB ? 0 : 1];
    if (active.exchange(true)) {
        LOG_INFO(Q_FUNC_INFO, "a pass of this link is already running");
        return;
    }
    const std::atomic<bool> &aborted = isUSB ? m_links.abortFlag(RDM_Links::Cable) : m_links.abortFlag(RDM_Links::Ethernet);

    QMap<qint64, QList<int>> subDevices;
    QMap<qint64, QMap<int, Fixture_ConnectionType>> connectionTypes;
    {
        QMutexLocker locker(&m_stateLock);
        subDevices = m_subDevices;
        connectionTypes = m_connectionTypes;
    }

    bool endPass = false;
    for (auto it = subDevices.constBegin(); it != subDevices.constEnd() && !endPass; ++it) {
        const qint64 uid = it.key();
        checkLatestFirmware(uid);
        const auto types = connectionTypes.value(uid);
        for (int subDevice : it.value()) {
            // Only this link's fixtures: an aborted other link does not end this pass.
            if (!types.contains(subDevice) || !PollDetail::belongsTo(types.value(subDevice), isUSB))
                continue;
            if (aborted.load() || !m_isStarted.load() || m_stopping.load()) {
                endPass = true;
                break;
            }
            ModifiedFixture record;
            if (crossCheckPreviousAndCurrentParameters(uid, subDevice, record)) {
                LOG_INFO("Cross Check Success ", record.modifiedParameters.size(), PollDetail::hex(uid));
                emit sendModifiedFixture(record);
            }
        }
    }

    active.exchange(false);
    const bool present = isUSB ? m_usbFixturesPresent.load() : m_ethFixturesPresent.load();
    if (!aborted.load() && present && !m_stopping.load())
        emit startTimer(isUSB);
}

void RDM_ParametersPoll::onParameterSetAccepted(ModifiedFixture modifiedFixture)
{
    if (modifiedFixture.hasChanges != 0)
        return;
    const qint64 uid = modifiedFixture.devUID;
    const quint16 personalityPid = RDM_Packet::swapPid(RDM_Pid::DMX_PERSONALITY);
    for (auto it = modifiedFixture.modifiedParameters.cbegin(); it != modifiedFixture.modifiedParameters.cend();
         ++it) {
        const int subDevice = it.key();
        const bool modeSet = std::any_of(it.value().cbegin(), it.value().cend(), [&](const SetRDMParameter &cell) {
            return cell.pid == personalityPid && cell.nack == 0;
        });
        if (!modeSet || !registeredConnectionType(uid, subDevice))
            continue;
        LOG_INFO(Q_FUNC_INFO, "reading the personality back from", PollDetail::hex(uid), subDevice);
        startPoolTask([this, uid, subDevice] {
            ModifiedFixture record;
            if (m_queuedMessages->readBackPersonality(uid, subDevice, record))
                emit sendModifiedFixture(record);
        });
    }
}

void RDM_ParametersPoll::onQueuedMessageTaken(qlonglong devUID, int subDevice, QByteArray reply)
{
    if (reply.size() < RDM_Packet::kHeaderSize || reply.size() > RDM_Packet::kSize)
        return;
    RDM_Packet frame;
    frame.clear();
    std::copy(reply.cbegin(), reply.cend(), frame.bytes.begin());
    if (!frame.holdsWellFramedReply() || RDM_Packet::kHeaderSize + frame.pdl() > reply.size())
        return;
    LOG_INFO(Q_FUNC_INFO, PollDetail::hex(devUID), subDevice, "PID", PollDetail::hex(RDM_Packet::swapPid(frame.heldPid())));
    startPoolTask([this, devUID, subDevice, frame] {
        ModifiedFixture record;
        m_queuedMessages->takeMessage(devUID, subDevice, frame, record);
        if (!record.modifiedParameters.isEmpty())
            emit sendModifiedFixture(record);
    });
}

// ---------------------------------------------------------------- sensors

void RDM_ParametersPoll::announceSensorRequest()
{
    m_sensorRequestsAnnounced.fetch_add(1);
}

void RDM_ParametersPoll::takeSensorRequest()
{
    // A slot queued without an announcement (a direct caller) takes none: the count
    // never goes below zero, so reading is not held off for good.
    int announced = m_sensorRequestsAnnounced.load();
    while (announced > 0 && !m_sensorRequestsAnnounced.compare_exchange_weak(announced, announced - 1)) {
    }
}

void RDM_ParametersPoll::onFixtureSensorDataFetchTriggered(qlonglong devUID)
{
    LOG_INFO(Q_FUNC_INFO, PollDetail::hex(devUID));
    takeSensorRequest();
    m_sensors->trigger(devUID);
    if (m_sensorTimer) {
        m_sensorTimer->stop();
    } else {
        m_sensorTimer = new QTimer(this);
        m_sensorTimer->setSingleShot(true);
        connect(m_sensorTimer, &QTimer::timeout, this, &RDM_ParametersPoll::onFixtureSensorDataPollTimerTimeout);
    }
    onFixtureSensorDataPollTimerTimeout();
}

void RDM_ParametersPoll::onFixtureSensorDataPollTimerTimeout()
{
    if (!m_sensorTimer)
        return;
    m_sensorTimer->stop();
    const bool goOn = m_sensors->read();
    if (!m_sensorTimer)
        return;
    if (goOn && !m_pollPaused.load()) {
        m_sensorTimer->setInterval(m_timings.sensorIntervalMs);
        m_sensorTimer->start();
    } else {
        // Reading ends until the next trigger; the sensor view is told why.
        if (goOn)
            m_sensors->paused();
        m_sensorTimer->deleteLater();
        m_sensorTimer = nullptr;
    }
}

void RDM_ParametersPoll::onFixtureSensorDataFetchStop()
{
    LOG_FUNCTION();
    takeSensorRequest();
    if (!m_sensorTimer)
        return;
    m_sensorTimer->stop();
    m_sensorTimer->deleteLater();
    m_sensorTimer = nullptr;
}
