#pragma once

#include <QList>
#include <QMap>
#include <QMutex>
#include <QSet>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QTimer>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

#include "rdm/records/ETH_Packet.h"
#include "firmware/rdm/Firmware_Upload_Info.h"
#include "firmware/rdm/RDM_FirmwareUploadTimings.h"

class RDM_Communication;
class RDMFirmwareUpload;

// Finds the fixtures of a firmware package on one link, tells which need the
// update and which sit in their bootloader, waits for the user's trigger and hands
// the chosen fixtures to the upload session. Runs on the upload worker's thread;
// the page's command texts and link losses arrive from the GUI thread and only set
// marks, which the waiting side polls.
//
// On Art-Net this thread only polls the nodes and takes their answers: each new
// fixture is evaluated in a task, and the trigger wait with the whole session runs
// in one further task, all on a pool this controller owns and waits for before it
// goes, so no task outlives the transport or the record.
class RDMController : public QObject
{
    Q_OBJECT
public:
    using Version = std::array<uint8_t, 4>;
    static constexpr qint64 kMaxUid = 0xFFFFFFFFFFFFLL;

    RDMController(RDM_Communication *transport, bool isArtNet, QObject *parent = nullptr,
                  const RDM_FirmwareUploadTimings &timings = RDM_FirmwareUploadTimings());
    ~RDMController() override;

    // The whole upload on the cable; on Art-Net it returns once the discovery runs.
    void start_Firmware_Upload(Firmware_Upload_Info &info);
    // Keeps the caller's record (also for running one step alone in tests).
    void store_Firmware_Upload_Info(Firmware_Upload_Info &info) { m_info = &info; }
    // The common discovery start: lists cleared, the first "Discovering" dialog; on
    // Art-Net also the first poll of the nodes.
    void startDiscovery();
    // The link's state (1 lost, 0 back): a loss ends the upload with the connection
    // issue, unless the session holds it while the fixtures install on Art-Net.
    void update_Connection_Status(int status);
    // Stops this controller for good (its worker is going): every wait and step ends,
    // and no later start runs.
    void halt();
    // Run after each installation wait; default: the RDM page's discovery refresh.
    void setDiscoveryRefresh(std::function<void()> refresh) { m_refresh = std::move(refresh); }

    // Evaluations of one fixture (public for tests).
    void get_DeviceModelID_And_swVersion(qlonglong uid, ushort &model, Version &version);
    void store_Device_If_Firmware_NeedsToBe_Updated(qlonglong uid, const ETH_Packet &node);

    // The cable search.
    void start_Discovering_And_Store_Devices();
    uint8_t discover(qlonglong lower, qlonglong upper, qlonglong &uid);
    static uint8_t validate_Discovery_Response(qlonglong lower, qlonglong upper, const unsigned char *buffer,
                                               qlonglong &uid);
    uint8_t mute_Device(qlonglong uid);
    uint8_t unMute_Device(qlonglong uid);
    // A discovery command without data to one UID: 2 when acknowledged, else 1.
    uint8_t discoveryCommand(qlonglong uid, uint16_t pid);

    void start_Upload_After_Trigger();

    // Art-Net: polls the nodes and arms the check cycle (unless skipped or closed).
    void sendArtPoll();
    // Art-Net evaluations still running.
    int runningEvaluations() const { return m_evaluations.load(); }
    bool isDiscoveryRunning() const { return m_discoveryRunning.load(); }
    // Waits for every task of the pool (tests; the destructor waits itself).
    bool waitForTasks(int ms) { return m_pool.waitForDone(ms); }

    // Counters and marks, read under the controller's lock.
    quint32 foundCount() const;
    QList<qlonglong> allFound() const;
    bool isAborted() const;
    int probesOfLastSearch() const { return m_probes; }

public slots:
    void recvMessageFromTovrekRDM(const QString &msg);
    void getMacAddress(qlonglong devUID, uchar *mac);
    void onArtPollReply(QString ip, QString longName, qlonglong mac, quint8 universe, quint16 oem);
    void onNewDiscovered(QString ip, qlonglong uid, ushort universe);
    void artNet_DiscoveryCheck();

signals:
    void sendDialogMessageToTovrekRDM(QString title, QString msg, QString msg1, int prog);
    void sendMessageToFwUpload(QString msg);
    void sendDialogMessageToController(QString title, QString msg, QString msg1, int prog);

private:
    bool start_RDM();
    // stoppedShort: the cable search ended at its probe bound, so the list may be short.
    void sendSummary(bool stoppedShort);
    QString foundText() const;
    bool sleepUnlessAborted(int ms);
    // Art-Net: no poll and no evaluation starts any more; true when it was open.
    void closeDiscovery();
    uint8_t discoverExcludingDropped(qlonglong lower, qlonglong upper, qlonglong &uid);

    RDM_Communication *m_transport;
    const bool m_isArtNet;
    const RDM_FirmwareUploadTimings m_timings;
    Firmware_Upload_Info *m_info = nullptr;
    std::unique_ptr<RDMFirmwareUpload> m_session; // made and read under m_mutex
    bool m_sessionConnected = false;
    std::function<void()> m_refresh;

    mutable QMutex m_mutex; // state text, abort mark, counts and the record's discovery lists
    QString m_state;
    bool m_abort = false;
    bool m_halted = false; // never cleared
    std::atomic<bool> m_skipped{false};
    std::atomic<bool> m_force{false};
    std::atomic<bool> m_discoveryRunning{false};
    std::atomic<bool> m_interfaceError{false};
    quint32 m_found = 0;
    QList<qlonglong> m_allFound;
    QSet<qlonglong> m_unanswered; // evaluated, but no model read: silent to the search
    // single UIDs given up by the cable search: they kept answering branches (never
    // muted, never decoded, or evaluated and then not staying muted)
    QList<qlonglong> m_dropped;
    QSet<qlonglong> m_evaluated; // muted and evaluated in the cable search, whatever their model
    int m_probes = 0;
    std::array<unsigned char, 255> m_buffer{};

    // Art-Net discovery. The node records and seen UIDs belong to this thread.
    QTimer m_checkTimer;
    QMap<QString, ETH_Packet> m_nodes;
    QList<qlonglong> m_seen;
    bool m_discoveryClosed = false;   // under m_mutex: the trigger was taken
    std::atomic<bool> m_newThisCycle{false};
    std::atomic<int> m_quietCycles{0};
    std::atomic<int> m_evaluations{0}; // raised under m_mutex while the discovery is open
    // Last member: destroyed first, so its tasks never see the others gone.
    QThreadPool m_pool;
};
