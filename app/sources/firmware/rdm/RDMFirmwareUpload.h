#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>

#include "firmware/rdm/Firmware_Upload_Info.h"
#include "firmware/rdm/RDM_FirmwareParameters.h"
#include "firmware/rdm/RDM_FirmwareUploadTimings.h"

class RDM_Communication;
class RDM_Packet;

// Updates the fixtures the discovery chose: all at once first (area information,
// session starts, the erase wait, ready checks, the image in blocks, the session
// stop, the installation wait), then a version check and a pass that retries the
// others one by one. Speaks to the page only through dialog tuples and waits for
// the user's answers at fixed points; every wait also ends on the stop mark.
class RDMFirmwareUpload : public QObject
{
    Q_OBJECT
public:
    RDMFirmwareUpload(RDM_Communication *transport, bool isArtNet, QObject *parent = nullptr,
                      const RDM_FirmwareUploadTimings &timings = RDM_FirmwareUploadTimings());
    ~RDMFirmwareUpload() override;

    void store_Firmware_UploadInfo_TriggerFwUpld(Firmware_Upload_Info &info);
    void set_Force_Reload(bool force) { m_force = force; }
    // The link's state: 1 or 3 lost, 0 back. A loss stops the session (true), except on
    // Art-Net while the fixtures install: a fixture that is its own node drops the link
    // while it reboots, so the loss is held (false) and the installation's end decides.
    // Still down then, nothing can answer the version check: the session stops with
    // the lost connection. Back by then, it goes on.
    bool update_Connection_Status(int status);
    bool isInstalling() const;
    // A further stop source (the controller's abort mark), read with the stop mark.
    void setExternalStop(std::function<bool()> stop) { m_externalStop = std::move(stop); }
    // Called after each installation wait; default: the RDM page's discovery refresh.
    void setDiscoveryRefresh(std::function<void()> refresh) { m_refresh = std::move(refresh); }

    // The parameters (public for tests).
    void transfer_Area_Info(qlonglong uid);
    bool transfer_Start_Sesssion(qlonglong uid, unsigned short model);
    bool transfer_Ready_Check(qlonglong uid);
    bool transfer_Data(qlonglong uid);
    void transfer_Stop_Session(qlonglong uid);
    bool broadcast_RDM_Message(RDM_Packet &frame);
    // False (version left as it was) when the fixture gave no DEVICE_INFO answer.
    bool getSoftware_Version(qlonglong uid, RDM_FirmwareParameters::Version &version);

    const RDM_FirmwareParameters::AreaInfo &areaInfo() const { return m_area; }
    uint32_t blockCount() const { return m_blockCount; }
    // Data sends repeated because the reply check or the transport refused them.
    int blockResends() const { return m_resends; }

    // What the last upload did to each fixture it was given. NoAnswer: it took the
    // image, but gave no answer when its version was read, so nobody knows.
    // ConnectionLost: it took the image, but the link was down when its installation
    // time was over, so its version could not be read. Silent: it gave no answer when
    // the session asked it for the area information, and was sent nothing.
    // ConnectionLost: the link was still down when the installation time was over, or
    // went after it before the fixture's version was read;
    // InstallCut: the link went while the fixture installed the whole image it took.
    // InstallStopped, StoppedAfterInstall: the upload was stopped (by the user, or the
    // program closing) while the fixture installed the whole image it took, or after
    // that before its version was read: nothing it was sent was cut, but whether it
    // installed is not known.
    enum class FixtureOutcome {
        NotStarted,
        Started,
        Updated,
        Failed,
        NoAnswer,
        ConnectionLost,
        Silent,
        InstallCut,
        InstallStopped,
        StoppedAfterInstall
    };
    FixtureOutcome outcomeOf(qlonglong uid) const { return m_outcomes.value(uid, FixtureOutcome::NotStarted); }

public slots:
    void recvMessageFromRDMController(const QString &msg);

signals:
    void sendDialogMessageToRDMController(QString title, QString msg, QString msg1, int prog);

private:
    void firmware_Upload();
    bool batch_Firmware_Upload();
    bool firmware_Upload_To_Device(qlonglong uid);
    // The area information of the fixture, before a session starts; false (the
    // communication issue shown) when stopped or the session cannot go on. With
    // silenceFailsAlone, a fixture that gives no area information is false without
    // the communication issue: its failure is its own.
    bool readAreaOf(qlonglong uid, bool silenceFailsAlone = false);
    // The area information the fixtures of the batch share, from the first of them
    // that answers; those before it are dropped as silent. False (the communication
    // issue shown) when stopped, when none answers or the session cannot go on.
    bool readSharedArea();
    // The ready checks of one fixture after its erase window, each failed one shown;
    // false when it never said ready or the upload was stopped.
    bool readyForData(qlonglong uid);
    // A session that cannot go on with any fixture: the communication issue shown, its
    // cause noted for the outcome; always false.
    bool endWithDeviceIssue(const QString &msg);
    int verify_Firmware_Upload(bool single, qlonglong uid);
    bool installationWait(const QString &who);
    void retryPass();

    bool stopped() const;
    bool waitUnlessStopped(qint64 ms);
    // Until the link has put out what was sent (bounded); false on stop.
    bool waitUntilSent();
    // Clears the answer mark, sends the prompt and waits for the mark; false on stop.
    bool ask(const QString &title, const QString &msg, bool retryAnswer);
    void dialog(const QString &title, const QString &msg = QString(), const QString &msg1 = QString(), int prog = 0);
    bool sessionUsable() const;
    static QString remainingText(qint64 ms);
    void setOutcome(qlonglong uid, FixtureOutcome outcome);
    // The upload stopped once the fixtures still in it had taken the whole image and
    // their session stop: each of them gets `onLinkLost` when the link went, else
    // `onStop` (the user's stop, the program closing), instead of the interruption.
    void noteInstalledFixturesStopped(FixtureOutcome onLinkLost, FixtureOutcome onStop);
    // An upload that ended before its outcome was sent: says, per fixture, what it
    // did (updated, failed, interrupted after its session started, not started).
    void reportUnfinished();
    // One line per outcome that some fixture had, naming those fixtures, then the
    // fixtures of the user's choice it was not given (at the version, silent to the
    // search), then a line per fixture not updated whose session was refused or that
    // sits in its bootloader; each line begun with a line break; empty when no
    // fixture was given or left out.
    QString outcomeLines() const;
    // The lines naming the fixtures left out, as outcomeLines gives them.
    QString leftOutLines() const;
    void logOutcomes() const;
    enum class StopCause { None, User, LinkLost, DeviceIssue };
    void noteStopCause(StopCause cause); // under m_mutex

    RDM_Communication *m_transport;
    const bool m_isArtNet;
    const RDM_FirmwareUploadTimings m_timings;
    Firmware_Upload_Info *m_info = nullptr;
    std::function<bool()> m_externalStop;
    std::function<void()> m_refresh;

    mutable QMutex m_mutex;
    bool m_retryAnswer = false;
    bool m_continueAnswer = false;
    bool m_stop = false;
    bool m_hold = false;
    std::atomic<bool> m_force{false};
    bool m_installing = false;        // under m_mutex
    bool m_linkDownInstalling = false; // under m_mutex: a loss held while installing

    RDM_FirmwareParameters::AreaInfo m_area;
    bool m_areaValid = false;
    uint32_t m_fileSize = 0;
    uint32_t m_blockCount = 0;
    int m_resends = 0;
    // Fixtures dropped on the way (no session, never ready): not updated either.
    QList<qlonglong> m_dropped;
    // The fixtures the upload was given, in order, and what it did to each.
    QList<qlonglong> m_given;
    // Fixtures of the user's choice the upload was not given: at the package's version
    // already, and heard of in the search without an answer to it.
    QList<qlonglong> m_atVersion;
    QList<qlonglong> m_silentInSearch;
    QHash<qlonglong, FixtureOutcome> m_outcomes;
    // Fixtures whose last session start was refused, with the NACK reason code.
    QHash<qlonglong, quint16> m_sessionRefusals;
    // Fixtures whose last version read answered with a bootloader model.
    QSet<qlonglong> m_inBootloader;
    bool m_outcomeSent = false;
    StopCause m_stopCause = StopCause::None; // under m_mutex
};
