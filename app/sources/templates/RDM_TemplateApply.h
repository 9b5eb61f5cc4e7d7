#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>
#include <utility>

#include "templates/ApplyFixture.h"
#include "templates/ApplyParameter.h"
#include "templates/AutoIncrementRow.h"
#include "rdm/workers/QueuedAnswerMemory.h"
#include "rdm/records/ModifiedFixture.h"
#include "templates/TemplateApplyReport.h"
#include "templates/TemplateParameterEncoding.h"

class QJsonObject;
class QThread;
class RDM_Communication;
class RDM_FixtureTemplateModel;
class RDM_Packet;

// One settings-template run: writes a template, or the factory defaults, into the
// fixtures the template table stored, over each fixture's own link, on a worker
// thread of its own; reports progress, the result and a change record for every
// confirmed or refused SET. A template with auto-increment entries is handed over to
// the auto-increment page instead: the run then moves to the GUI thread and writes one
// fixture at a time when asked.
//
// The fixtures, the DMX mode list of the first checked row and the template folder
// are taken on the GUI thread when the run is made; the worker never reads a table.
class RDM_TemplateApply : public QObject
{
    Q_OBJECT
public:
    RDM_TemplateApply(RDM_Communication *cable, RDM_Communication *artNet, RDM_FixtureTemplateModel *table,
                      QString fixtureModelName,
                      QString templateFileName, QObject *parent = nullptr);
    // The same with the links, the fixtures and the table facts given directly.
    RDM_TemplateApply(RDM_Communication *cable, RDM_Communication *artNet, QList<ApplyFixture> fixtures,
                      QStringList modeList, int currentFootprint, QString folder, QString fixtureModelName,
                      QString templateFileName, QObject *parent = nullptr);
    ~RDM_TemplateApply() override;

    // What the program's workers took from each fixture's queue (the RDM table's setter,
    // the poller, the runs before and after this one), given before the run starts; a run
    // without one keeps its own.
    void shareQueuedAnswers(std::shared_ptr<QueuedAnswerMemory> memory);
    void startThread();
    void stopThread();
    // Ends a run after the fixture in progress; the entries and fixtures not reached
    // are reported as not sent.
    static void requestAbort();
    static bool abortRequested();
    QString getFixtureModelName() const { return m_fixtureModelName; }
    QString templateFileName() const { return m_templateFileName; }

    // Whether a template file name stands for the factory defaults (by the file's own
    // name, never by folders above it).
    static bool isFactoryDefaultFile(const QString &templateFileName);

    // The run's state, read by the auto-increment table on the GUI thread.
    QList<ApplyFixture> &fixtures() { return m_fixtures; }
    QList<AutoIncrementRow> &autoIncrementRows() { return m_rows; }
    QList<ApplyParameter> &applyList() { return m_applyList; }
    QStringList autoIncrementColumns() const { return m_autoIncrementColumns; }
    bool autoIncrementFlag() const { return m_autoIncrement; }
    bool overflowFlag() const { return m_overflow; }
    // Entries the program refused to send during the run (logged; the run then reports
    // failure). What each fixture refused or left unanswered is in the report.
    QStringList refusals() const { return m_refusals; }
    // What the run did to each fixture. Written by the thread that applies; read once
    // the run has reported completion (or a write of the auto-increment page ended).
    // A fixture the program has heard leave by the time it is read reads as left during
    // the entries whose exchange gave up before the leave was heard.
    TemplateApplyReport report() const;
    // Fixture `fixture` is written again by the auto-increment page: what it refused
    // or left unanswered before no longer counts (GUI thread, no write running).
    void forgetOutcome(int fixture);

    // Entries `index` and after were never sent to fixture fIndex (-1: any fixture):
    // the run was cancelled before them.
    void notSentFrom(int index, int fIndex = -1);

    bool collectApplyAndSupportedParametersByFixtureModel();
    // Whether the template's "IP Address Mode" leaves its "IP Address" void (any mode but
    // Sequential): the window then shows the address disabled.
    static bool addressVoidByMode(const QJsonObject &document);
    // Applies entry `index` to every fixture (fIndex -1) or to fixture fIndex only.
    bool applyTemplateParametersToFixturesOneByOne(int index, int fIndex = -1);
    bool setParameterToFixture(SetRDMParameter &parameter, int index);
    // False when the fixture gave no address; `answered` then says whether it answered at all.
    bool getIPAddressFromFixture(Fixture_ConnectionType connectionType, qint64 uid, quint8 *out, int subDevice,
                                 bool *answered = nullptr);
    // Moves the fixture into 10.x.y.z; a step it refused or left unanswered, or an address
    // it keeps instead, goes into the report under `what`, and the result is false.
    bool setIPAddressInTenRange(Fixture_ConnectionType connectionType, qint64 uid, const quint8 *address,
                                int subDevice, const QString &what);
    // True when an exchange came back as an ACK; otherwise the report gets `what` as
    // unanswered or refused (with the NACK reason).
    bool tookIt(bool answered, const RDM_Packet &frame, qint64 uid, int subDevice, const QString &what);
    static QStringList getManualCTCList() { return TemplateParameterEncoding::manualCtcList(); }

public slots:
    // The program heard that a fixture left the rig (sub-device 0: with all its
    // sub-devices): from then on the run asks it nothing and says so. Any thread.
    void fixtureLeft(qlonglong uid, ushort subDevice);
    // The program found a fixture again that it had heard leave: from then on the run
    // (or the auto-increment page's next write) sends it what is still to go. What went
    // unanswered while it was away still reads as left during it. Any thread.
    void fixtureBack(qlonglong uid);
    // The program heard the interface cable disconnected (false) or connected again
    // (true). A fixture on the cable that the run could not reach because of it (a
    // request the cable did not carry, an entry kept from it as it left with the cable)
    // is said to have been cut short by the disconnection: the cable is heard gone some
    // time after it went, so what failed before that counts too. Any thread.
    void cableConnectionChanged(bool connected);
    void applyTemplate();
    // Builds the auto-increment rows from the apply list (GUI thread).
    void generateAutoTable();

signals:
    void sendModifiedFixture(ModifiedFixture modifiedFixture);
    void sendSettingsTemplateProgressMessage(QString msg, int percent);
    void sendSettingsTemplateCompleted(bool isSuccess);
    void showAutoIncrement();
    void setAutoIncProgress(int percent, bool forceUpdate = false);
    // A queued message of another parameter, taken from the fixture while a SET's
    // deferred answer was awaited: the whole frame and the sub-device it names.
    void queuedMessageTaken(qlonglong devUID, int subDevice, QByteArray reply);

private:
    RDM_Communication *transportFor(int connectionType) const;
    // One exchange of a SET (or GET) with up to `tries` attempts; true when the reply
    // carries the request's PID.
    bool exchange(RDM_Communication *link, RDM_Packet &frame, qint64 uid, int subDevice, quint8 commandClass,
                  quint16 heldPid, const QByteArray &data, int tries);
    // A SET answered ACK_TIMER (in `frame`): true with the fixture's queued ACK or NACK in
    // `frame`, false when none came (or the run was aborted meanwhile).
    bool followAckTimer(RDM_Communication *link, RDM_Packet &frame, qint64 uid, int subDevice, quint16 heldPid);
    void reportProgress(int percent);
    // The number fixture (uid, subDevice) gives the self test at `position` of its list;
    // none when it has no test there or its tests were not read (`what` is then reported
    // refused by it, with why).
    std::optional<quint8> selfTestNumber(qint64 uid, int subDevice, int position, const QString &what);
    // After a SET the fixture accepted (`reply`): the value it holds where that may differ
    // from the one asked (reported as not applied as asked), or that the acceptance is
    // unconfirmed (an ACK_OVERFLOW, which a SET does not have, and no value read back).
    struct Held
    {
        std::optional<QByteArray> value;  // set only when it differs from the asked one
        bool unconfirmed = false;
    };
    Held heldAfterSet(RDM_Communication &link, const RDM_Packet &reply, qint64 uid, int subDevice, quint16 heldPid,
                      const QByteArray &asked, const SetRDMParameter &parameter);
    // The fixture accepted `what` but holds `held` instead of `asked` (both in the SET's
    // layout of heldPid): reported as not applied as asked, and logged.
    void heldOtherThanAsked(qint64 uid, int subDevice, const QString &what, quint16 heldPid, const QByteArray &held,
                            const QByteArray &asked);
    // A SET answered ACK_OVERFLOW with nothing read back: no proof the fixture took it.
    // Reported as unanswered under `what` and the `step` of it (true); false for any
    // other answer.
    bool unconfirmedByOverflow(const RDM_Packet &reply, qint64 uid, int subDevice, const QString &what,
                               const QString &step = QString());
    // Waits for the nodes' answers to the ArtAddresses of fixtures `fixtures` (sent after
    // `mark`, with the port-addresses `asked`) and reports each not taken as refused or
    // unanswered. Cancel ends the wait at once: a universe not confirmed by then is
    // reported cancelled; so does the leaving of every fixture waited for, each then
    // reported as left during the universe. A node that left one ArtAddress unanswered is not waited for
    // again in this run; its fixtures are reported unanswered.
    void confirmUniverses(const QList<int> &fixtures, const QList<std::pair<qint64, quint16>> &asked, quint64 mark);
    bool runFactorySequence();
    void refuse(const QString &reason);
    // A parameter one fixture refused or never answered: kept per fixture and logged.
    void refusedBy(qint64 uid, int subDevice, const QString &parameter, const QString &why);
    // A parameter left unanswered; one whose deferred answer wait a cancel ended counts
    // as cancelled before confirmed (so does one out when its link was stopped), one
    // sent to a fixture the program heard leave the rig meanwhile as left during it, and
    // one the link never sent, or that its link's failure to send left unconfirmed
    // (m_notSent), as not applied for that reason. `wentOut`: the
    // request went out (one the program never sent, or one the fixture answered
    // unusably, is not said to have left later).
    void unansweredBy(qint64 uid, int subDevice, const QString &parameter, bool wentOut);
    // A parameter that went out, but the run was cancelled before `confirmer` (the
    // fixture, its node) confirmed it.
    void cancelledBy(qint64 uid, int subDevice, const QString &parameter, const QString &confirmer);
    // After the reset of the pan and tilt limits (apply-list entry `index`, sent as
    // `reset`): the limit entries before it no longer hold in the fixtures it reset.
    void undoneByReset(const SetRDMParameter &reset, int index);
    // A limit entry the template's own reset overrides: reported as not applied.
    void overriddenByReset(qint64 uid, int subDevice, const QString &parameter);
    // The maker and model the template names ("Manufacturer Name", "Model Name"); empty
    // when it names none as text.
    void takeTemplateModel(const QJsonObject &document);
    // Whether fixture `index` is given nothing (more) of the template: it left the rig,
    // or the template is another maker's or model's; the report then says so. False
    // when it is asked as planned.
    // `entry` names the entry the fixture is not sent (a fixture that left during the
    // run may have taken the entries before it).
    bool keptOut(int index, const QString &entry);
    // Whether fixture `index` is kept from the template's DMX Mode `entry` because its own
    // mode of that number is not the template's (other firmware of the model), or it has
    // no such mode; the report then names it with its mode. False when it is sent the
    // mode (also when it does not describe its modes: what it holds then tells).
    bool modeDiffers(int index, const ApplyParameter &entry);
    // Whether fixture `index` is kept from an auto-incremented DMX Start Address because
    // its block of channels would not hold it: its footprint, read now (a mode may have
    // changed since the rows were counted, or was never read), is larger than the block
    // the rows were counted with, so it would overlap the next fixture's channels. One
    // that does not give its footprint is kept from it too. The report says which and why.
    bool outgrowsAddressBlock(int index, const ApplyParameter &entry);
    // Before auto increment counts address blocks with no footprint known to the table:
    // reads each fixture's footprint (of the template's mode when it sets one the mode
    // list does not describe, else the current one) and counts with the largest, so that
    // no block is one channel wide for fixtures that take more. Nothing is read when a
    // footprint is known; a fixture that gives none is checked again at its write, and
    // the report's notes name it. Each fixture is asked once (its link's answer wait,
    // no second try); on a link that overlaps exchanges several are asked at once. The
    // progress text counts the fixtures read. False when a cancel ended the read (the
    // reads still out are dropped at once).
    bool readBlockFootprint();
    // Whether the program heard that the fixture left the rig during the run.
    bool leftRig(qint64 uid, int subDevice) const;
    // The fixture (on the cable) could not be reached through the cable: its outcome
    // names the cable's disconnection once the program has heard of it.
    void cutOnCable(qint64 uid, int subDevice);
    // The name the report gives the parameter being sent.
    QString parameterName(const SetRDMParameter &parameter) const;

    TemplateParameterEncoding::State m_state;
    QStringList m_autoIncrementColumns;
    QList<AutoIncrementRow> m_rows;
    QList<ApplyFixture> m_fixtures;
    QList<ApplyParameter> m_applyList;
    QStringList m_refusals;
    TemplateApplyReport m_report;
    QString m_parameterName;  // the entry being applied, for the report
    // The whole text the template asks for, while a text entry goes out cut to what a
    // fixture holds; empty otherwise.
    QByteArray m_askedWhole;
    bool m_autoIncrement = false;
    bool m_overflow = false;
    // The last reading of the template found no template object (cut short, not JSON,
    // too large): nothing of it can be applied.
    bool m_templateUnreadable = false;
    // Some request (or ArtAddress) of the run went to a fixture.
    bool m_anySent = false;
    QThread *m_thread = nullptr;
    QString m_templateFileName;
    QString m_fixtureModelName;
    // The fixtures the program heard leave the rig during the run, by UID; sub-device
    // 0 stands for the whole fixture. Written by any thread.
    mutable QMutex m_leftMutex;
    QHash<qint64, QSet<int>> m_left;
    // Of those, the ones heard while the cable was out, by UID: no sign that the fixture
    // left before an exchange with it gave up (with m_leftMutex).
    QHash<qint64, QSet<int>> m_leftWithCable;
    // The UIDs of the run's fixtures on the cable (read only).
    QSet<qint64> m_onCable;
    // Those of them found again since, per fixture and sub-device of the run (with
    // m_leftMutex): a fixture written again forgets its own return only.
    QSet<std::pair<qint64, int>> m_returned;
    // The sub-devices of the run's fixtures, by UID, as the run was made (read only).
    QHash<qint64, QList<int>> m_subDevicesOf;
    // The cable's disconnections heard during the run, whether it is heard out now, and
    // per fixture cut short on it the disconnection that explains that: the one it was
    // out for, or the next one heard (with m_leftMutex).
    int m_cableLosses = 0;
    bool m_cableOut = false;
    QHash<std::pair<qint64, int>, int> m_cableCut;
    // The last exchange failed as the cable link did not carry it: no transfer, or the
    // link stopped or closed (the thread that applies only).
    bool m_notCarried = false;
    QString m_templateManufacturer;  // as the template file names them
    QString m_templateModel;
    QString m_folder;
    QStringList m_modeList;
    int m_currentFootprint = 0;
    // The channels each auto-increment row's address block holds (0: no rows counted).
    int m_blockFootprint = 0;
    RDM_Communication *m_cable = nullptr;
    RDM_Communication *m_artNet = nullptr;
    int m_stepCount = 1;  // entries counted by the progress
    QSet<QString> m_silentNodes;  // nodes that left an ArtAddress of this run unanswered
    // The last exchange's wait for an answer (or a deferred one) was ended by a cancel of
    // the run or a stop of the link (the thread that applies only).
    bool m_waitCancelled = false;
    // Why the last exchange was not sent, as the report gives it (the fixture's Art-Net
    // node is known not to answer, its link is not open, was stopped, or failed to send),
    // or why one out is not confirmed (its link failed to send meanwhile); empty: it went
    // out, or nothing says it did not.
    QString m_notSent;
    // Per fixture, the last queued message taken from it: asked for its last message again
    // after a lost request, a fixture sends that one, which may be an earlier SET's
    // answer of the same parameter (this run's, an earlier run's, the setter's), or a
    // message the poller took.
    std::shared_ptr<QueuedAnswerMemory> m_queuedAnswers = std::make_shared<QueuedAnswerMemory>();
    static std::atomic<bool> s_abort;
};
