#pragma once

#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "rdm/transport/Fixture_ConnectionType.h"
#include "rdm/workers/RDM_LatestFirmwareLookup.h"
#include "rdm/transport/RDM_Links.h"
#include "rdm/transport/RDM_WorkerThread.h"
#include "rdm/records/ModifiedFixture.h"
#include "rdm/records/RDM_ConfigParameters.h"
#include "rdm/workers/RDM_ParametersPollTimings.h"
#include "rdm/records/Sensors.h"
#include "utility/Main_PageNames.h"
#include "library/LatestVersion.h"

class QThread;
class QTimer;
class RDM_Communication;
class RDM_Packet;
class QueuedAnswerMemory;
class RDM_QueuedMessagePoll;
class RDM_SensorPoll;

// Keeps the fixtures the RDM pages show up to date after they were read. Every
// collected fixture and sub-device is registered; per link, a poll pass drains each
// registered fixture's queued messages into change records and checks the firmware
// library for a newer firmware; the sensors of the one fixture the user looks at are
// read every half second. Polling pauses while the user is on no RDM-related page.
//
// Lives on a thread of its own, where its timers and slots run. Passes run on the global
// thread pool, at most one per link at a time; the destructor waits for them. The page,
// popup and abort slots are called directly from the GUI thread and only set flags.
class RDM_ParametersPoll : public QObject
{
    Q_OBJECT
public:
    using Timings = RDM_ParametersPollTimings;

    static constexpr int kMaxFailedTries = 10;
    // This many failed tries of one read pause polling.
    static constexpr int kPausingFailures = 9;
    // ACK_TIMER answers one read waits through before it gives up (not counted as failed
    // tries: the fixture answers).
    static constexpr int kMaxAckTimers = 3;

    // Moves itself to its own thread, so it takes no parent; `parent` must be null.
    // `queuedAnswers` is what the program's workers took from each fixture's queue,
    // shared with them and dropped per fixture by its owner; without one the poller keeps
    // a memory of its own and drops a fixture that leaves itself.
    RDM_ParametersPoll(RDM_Communication *usbComm, RDM_Communication *artnetComm, QObject *parent = nullptr,
                       const Timings &timings = Timings(), RDM_LatestFirmwareLookup latestFirmware = {},
                       std::shared_ptr<QueuedAnswerMemory> queuedAnswers = nullptr);
    // Stops polling, waits for every pool task it started, then quits its thread. Never
    // called from the poller's own thread or from one of its tasks.
    ~RDM_ParametersPoll() override;

    QThread *workerThread() const { return m_thread; }
    const Timings &timings() const { return m_timings; }

    // Runs one pass of the link on the global thread pool and returns at once. The
    // configuration hub's startPolling calls this; the destructor waits for the task.
    bool startPollPass(bool isUSB);
    // Runs `task` on the global thread pool, tracked like a pass; false (and nothing
    // runs) when the poller is going.
    bool startPoolTask(std::function<void()> task);

    // When the fixture and sub-device are registered, the abort flag of their link;
    // otherwise true when either link is aborted.
    bool isInterfaceAbort(qint64 devUID, int subDevice) const;
    // The exchange over the registered fixture's link; -1 without sending when it is not
    // registered or its link has no transport.
    int sendToFixture(qint64 devUID, int subDevice, RDM_Packet &frame);
    // The registered fixture's link; null when it is not registered or its link has no transport.
    RDM_Communication *linkOf(qint64 devUID, int subDevice) const;
    // A user's request (a SET and the wait for its queued answer) is under way on the
    // registered fixture's link: the queue is left to it until the next pass.
    bool isUserRequestUnderWay(qint64 devUID, int subDevice) const;
    std::optional<Fixture_ConnectionType> registeredConnectionType(qint64 devUID, int subDevice) const;
    // Art-Net reports a request nobody answered in time as -1, as it does a link that
    // failed: for a registered fixture on Art-Net whose link is not aborted, a -1 is a
    // missed answer (a failed try), not the end of the way to it.
    bool isUnansweredOverArtNet(qint64 devUID, int subDevice) const;
    // Whether the latest sendToFixture to the fixture on this thread, ended with
    // `result`, never left: the network refused it on the spot (no route to its node).
    // Such a try is no silence of the fixture.
    bool refusedOnTheSpot(qint64 devUID, int subDevice, int result) const;

    bool isPollPaused() const { return m_pollPaused.load(); }
    void setPollPaused(bool paused) { m_pollPaused.exchange(paused); }
    bool isStarted() const { return m_isStarted.load(); }
    bool isNewFixtureWindowOpen() const { return m_newFixtureWindow.load(); }
    bool isStopping() const { return m_stopping.load(); }
    // Called directly from the thread that switches the sensors off or chooses another
    // fixture, before the queued onFixtureSensorDataFetchStop / Triggered it goes with:
    // a sensor read under way ends at its next exchange instead of holding the new
    // request back until every sensor was asked.
    void announceSensorRequest();
    // A switch-off or choice announced whose slot has not run yet.
    bool isSensorRequestAnnounced() const { return m_sensorRequestsAnnounced.load() > 0; }
    // What the destruction does first, without its wait: passes and slot-description
    // reads end at their next check, and none starts any more.
    void stop();
    // Whether no pass or slot-description read runs.
    bool tasksEnded();
    Main_PageNames::Page currentPage() const { return Main_PageNames::Page(m_currentPage.load()); }
    Main_PageNames::PopupName currentPopup() const { return Main_PageNames::PopupName(m_currentPopup.load()); }
    // Is the page or popup one on which polling goes on.
    static bool isRdmRelated(Main_PageNames::Page page, Main_PageNames::PopupName popup);

    // Stores the personality last seen for the fixture and sub-device and returns the
    // one stored before (0 when none).
    quint8 exchangeCurrentPersonality(qint64 devUID, int subDevice, quint8 personality);
    // The personality last seen for the fixture and sub-device (0 when none).
    quint8 currentPersonality(qint64 devUID, int subDevice) const;

    QMap<qint64, QList<int>> registeredSubDevices() const;
    QMap<qint64, QMap<int, LatestVersion>> latestVersions() const;
    // Asked on the poller's thread.
    bool isPollTimerActive(bool isUSB);
    bool isSensorTimerActive();
    Sensors sensorData();

    // Queued messages of one fixture and sub-device into `record`; true when it holds a cell.
    bool crossCheckPreviousAndCurrentParameters(qint64 devUID, int subDevice, ModifiedFixture &record);

public slots:
    void onNewFixtureParametersReceived(RDM_ConfigParameters fixureParameters);
    void onExistingFixtureDisconnected(qlonglong devUID, ushort subDev);
    void onExistingFixtureDisconnected(qlonglong devUID);
    void onStartRDM();
    void onStopRDM(bool isUSB);
    void onAbortOperations(bool isUSB);
    void onUpdateCurrentPage(Main_PageNames::Page page);
    void onUpdateCurrentPopup(Main_PageNames::PopupName popupName);
    void pollThread(bool isUSB);
    void checkFixtureTypeAvailability();
    void pollUsbDetectedFixtureParameters();
    void pollEthDetectedFixtureParameters();
    void onPollTimerRestart(bool isUSB);
    void startFixtureDetectingTimer();
    void stopFixtureDetectingTimer();
    void onFixtureDetectingCheck();
    void onThreadStarted();
    void onThreadFinished();
    void onFixtureSensorDataFetchTriggered(qlonglong devUID);
    void onFixtureSensorDataFetchStop();
    void onFixtureSensorDataPollTimerTimeout();
    // A fixture queues no message for a mode change this program made itself, so an
    // accepted DMX_PERSONALITY in the setter's change record is read back on the pool:
    // the footprint and slot descriptions of the new mode, then a change record like a
    // pass's. Other records are ignored.
    void onParameterSetAccepted(ModifiedFixture modifiedFixture);
    // A queued message another worker took from a fixture (the setter, while it waited
    // for a SET's answer): taken in on the pool as a pass takes its own. `reply` is the
    // whole frame, start code through checksum.
    void onQueuedMessageTaken(qlonglong devUID, int subDevice, QByteArray reply);

signals:
    void startPoll(bool isUSB);
    void startTimer(bool isUSB);
    void sendModifiedFixture(ModifiedFixture modifiedFixture);
    void sendModifiedModeList(QString UID, QString modifiedList, QString slotsDescriptionRaw, ushort subDev);
    void subDevChanged(qlonglong UID, int cnt);
    void onLatestVersionUpdated(qlonglong devUID, ushort subDev, LatestVersion ver);
    void sendUpdatedsensorData(Sensors sensorData);

private:
    void pollTimeout(bool isUSB);
    void checkLatestFirmware(qint64 devUID);
    void updatePause();
    QTimer *pollTimer(bool isUSB) const { return isUSB ? m_usbPollTimer : m_ethPollTimer; }
    void finishTask();

    RDM_Links m_links;
    const RDM_LatestFirmwareLookup m_latestFirmware;
    const Timings m_timings;
    RDM_WorkerThread m_worker{QStringLiteral("RDM_ParametersPoll")};
    QThread *const m_thread = m_worker.thread();

    // Poller's thread only.
    QTimer *m_usbPollTimer = nullptr;
    QTimer *m_ethPollTimer = nullptr;
    QTimer *m_fixtureDetectingTimer = nullptr;
    QTimer *m_sensorTimer = nullptr;

    // The registrations, read by passes and sensor reads while the poller's thread
    // changes them.
    mutable QMutex m_stateLock;
    QMap<qint64, QList<int>> m_subDevices;
    QMap<qint64, QMap<int, Fixture_ConnectionType>> m_connectionTypes;
    QMap<qint64, QMap<int, LatestVersion>> m_latestVersions;
    QMap<QPair<qint64, int>, quint8> m_currentPersonality;

    std::atomic<int> m_currentPage{Main_PageNames::FIRMWARE};
    std::atomic<int> m_currentPopup{Main_PageNames::NONE};

    // Written by exchange only, from every thread.
    std::atomic<bool> m_pollPaused{false};
    std::atomic<bool> m_isStarted{false};
    std::atomic<bool> m_newFixtureWindow{false};
    std::atomic<bool> m_usbFixturesPresent{false};
    std::atomic<bool> m_ethFixturesPresent{false};
    std::atomic<bool> m_stopping{false};
    // Announced sensor requests whose queued slot has not run yet.
    std::atomic<int> m_sensorRequestsAnnounced{0};
    // The queued sensor slot that runs now takes its announcement back.
    void takeSensorRequest();
    std::atomic<bool> m_passActive[2] = {false, false};

    std::mutex m_tasksLock;
    std::condition_variable m_tasksDone;
    int m_tasks = 0;

    const bool m_ownsQueuedAnswers;
    const std::shared_ptr<QueuedAnswerMemory> m_queuedAnswers;
    std::unique_ptr<RDM_QueuedMessagePoll> m_queuedMessages;
    std::unique_ptr<RDM_SensorPoll> m_sensors;
};
