#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "firmware/rdm/Firmware_Upload_Info.h"
#include "firmware/rdm/RDM_FirmwareUploadTimings.h"

class Communication;
class ConnectionSettings;
class QThread;
class RDMController;
class RDM_Communication;

// Where a firmware upload over RDM gets its link; the defaults are the process-wide ones.
struct TovrekRDM_Link
{
    // Makes the upload's own transport, on the worker's thread.
    std::function<std::unique_ptr<RDM_Communication>()> makeTransport;
    // Link-status sources: the cable's deviceStatus(int), the settings' Ethernet state.
    Communication *cable = nullptr;
    ConnectionSettings *settings = nullptr;
    // Art-Net: closes the RDM page's Art-Net transport (run on the GUI thread).
    std::function<void()> releasePageTransport;
    // After each installation wait: refreshes the RDM page's discovery.
    std::function<void()> discoveryRefresh;
};

// The worker of one firmware upload over RDM: takes the package's details (read
// once, by the library's reader) and its image into its record, and on a thread of
// its own makes the link's transport and the upload's
// controller and runs the upload. Relays the page's command texts inwards, the
// dialog tuples outwards and link losses to the controller.
class TovrekRDM : public QObject
{
    Q_OBJECT
public:
    using Link = TovrekRDM_Link;
    static Link defaultLink(bool isArtNet);

    // The details and image of a package, read into info by collect (Ok).
    TovrekRDM(Firmware_Upload_Info info, bool isArtNet, QObject *parent = nullptr, Link link = Link(),
              const RDM_FirmwareUploadTimings &timings = RDM_FirmwareUploadTimings());
    // Reads the package's details and its image (up to 16 MB) into info; logs why a
    // package is refused. An upload is only started with Ok. Touches no object of the
    // GUI thread: it runs on a worker.
    static Firmware_Upload_Info::Collect collect(const ParseXML::FirmwarePackage &package,
                                                 const QString &firmwarePath, Firmware_Upload_Info &info);
    // Raises the stop marks first, so the upload ends at its next check wherever it
    // waits, then ends the thread and waits for it.
    ~TovrekRDM() override;

    const Firmware_Upload_Info &info() const { return m_info; }

    void start_Thread_And_Perform_FirmwareUpload();
    // The abort and stop marks; the upload returns at its next check.
    void requestStop();
    bool isUploadRunning() const;

public slots:
    void onThreadStarted();
    void onThreadFinished();
    void revMessageFromController(const QString &msg);
    void getDeviceStatus(int stat);
    void getEthStatus();
    void recvDialogMsgFromRDMController(const QString &title, const QString &msg = QString(),
                                        const QString &msg1 = QString(), int prog = 0);

signals:
    void sendDialogMessageToController(QString title, QString msg, QString msg1, int prog);
    void sendMessageToRDMController(QString msg);

private:
    const bool m_isArtNet;
    Link m_link;
    const RDM_FirmwareUploadTimings m_timings;
    QThread *m_thread = nullptr;
    Firmware_Upload_Info m_info;
    std::unique_ptr<RDM_Communication> m_transport;
    // Made on the worker's thread; read by the GUI thread's relays through the pointer.
    std::atomic<RDMController *> m_controller{nullptr};
    // Held by a link-status relay while it calls the controller, and by whoever takes
    // the controller away to delete it: a relay never calls into a deleted one.
    // Recursive: a relay's report may come back as a stop on the same thread.
    std::recursive_mutex m_controllerLock;
    bool m_relaysClosed = false; // under m_controllerLock
    std::atomic<bool> m_stopRequested{false};
    QList<QMetaObject::Connection> m_statusConnections;
};
