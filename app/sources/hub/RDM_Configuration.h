#pragma once

#include <QItemSelectionModel>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <atomic>
#include <functional>
#include <memory>

#include "templates/TemplateParameterSource.h"
#include "rdm/workers/RDM_LatestFirmwareLookup.h"
#include "rdm/records/ETH_Packet.h"
#include "rdm/transport/Fixture_ConnectionType.h"
#include "rdm/records/RDM_ConfigParameters.h"
#include "rdm/records/SetRDMParameter.h"
#include "rdm/workers/IdentifyMiss.h"
#include "rdm/table/IdentifyClaims.h"
#include "hub/RDM_ConfigurationTimings.h"
#include "utility/Main_PageNames.h"

class QDeadlineTimer;
class RDM_Communication;
class RDM_Parameters_Get;
class RDM_ParametersPoll;
class RDM_ParametersSet;
class RDM_ParametersVM;
class RDM_ParameterSortFilter;
class RDM_SelectTableModel;
class RDM_CreateTableModel;
// Template runs
class RDM_FixtureTemplateModel;
class QueuedAnswerMemory;
class RDM_TemplateApply;
class RDM_AutoIncrement;
// Timing and show loading
class RDM_LoadShow;
class RDM_SetTiming;

// The hub between the RDM page controller and the RDM workers: it creates the
// parameter reader, setter and poller with both transports, relays discovery, RDM
// start and stop, abort, page and popup changes and the identify mode to them, and
// carries their results on. It lives on the GUI thread and does no RDM traffic.
//
// An aborting transport switches identify off through the hub's setter: the hub
// hands that to the setter's thread, and the transport raises its abort flag once it
// has run, so nothing is ever sent from the GUI thread.
//
// When the hub goes, the work the user asked for (changes queued for the setter, the
// stand-alone jobs such as the mode restore on leaving programming, identify off)
// reaches the fixtures first, the GUI thread handling events meanwhile and for no
// longer than the close wait; then both links are aborted, so that whatever is left
// ends at once instead of waiting out the links' time-outs.
class RDM_Configuration : public QObject, public TemplateParameterSource
{
    Q_OBJECT
    Q_INTERFACES(TemplateParameterSource)
    Q_MOC_INCLUDE("rdm/table/RDM_ParameterSortFilter.h")
    Q_MOC_INCLUDE("standalone/RDM_SelectTableModel.h")
    Q_PROPERTY(QItemSelectionModel *stSelectViewTableSelectionModel READ stSelectViewTableSelectionModel CONSTANT)
    Q_PROPERTY(RDM_ParameterSortFilter *stSelectModelSortFilter READ stSelectModelSortFilter CONSTANT)
    Q_PROPERTY(RDM_SelectTableModel *selectTableModel READ selectTableModel NOTIFY selectTableModelChanged)
    // Scene editor
    Q_MOC_INCLUDE("standalone/RDM_CreateTableModel.h")
    Q_PROPERTY(QItemSelectionModel *stShowViewTableSelectionModel READ stShowViewTableSelectionModel CONSTANT)
    Q_PROPERTY(RDM_ParameterSortFilter *stShowModelSortFilter READ stShowModelSortFilter CONSTANT)
    Q_PROPERTY(RDM_CreateTableModel *createTableModel READ createTableModel NOTIFY createTableModelChanged)
    // Template runs
    Q_MOC_INCLUDE("templates/RDM_FixtureTemplateModel.h")
    Q_MOC_INCLUDE("templates/RDM_AutoIncrement.h")
    Q_PROPERTY(QItemSelectionModel *fcSelectViewTableSelectionModel READ fcSelectViewTableSelectionModel CONSTANT)
    Q_PROPERTY(RDM_ParameterSortFilter *templateTableModelSortFilter READ templateTableModelSortFilter CONSTANT)
    Q_PROPERTY(RDM_FixtureTemplateModel *templateTableModel READ templateTableModel NOTIFY templateTableModelChanged)
    Q_PROPERTY(QItemSelectionModel *autoIncrTableSelectionModel READ autoIncrTableSelectionModel NOTIFY
                   autoIncrTableModelChanged)
    Q_PROPERTY(RDM_ParameterSortFilter *autoIncrModelSortFilter READ autoIncrModelSortFilter NOTIFY
                   autoIncrTableModelChanged)
    Q_PROPERTY(RDM_AutoIncrement *autoIncrTableModel READ autoIncrTableModel NOTIFY autoIncrTableModelChanged)
    Q_PROPERTY(QString settingsTemplateProgressMsg READ settingsTemplateProgressMsg NOTIFY
                   settingsTemplateProgressMsgChanged)
    Q_PROPERTY(int settingsTemplateProgress READ settingsTemplateProgress NOTIFY settingsTemplateProgressMsgChanged)
    // Timing and show loading
    Q_MOC_INCLUDE("standalone/RDM_LoadShow.h")
    Q_MOC_INCLUDE("standalone/RDM_SetTiming.h")
    Q_PROPERTY(QItemSelectionModel *stShowTimingTableSelectionModel READ stShowTimingTableSelectionModel CONSTANT)
    Q_PROPERTY(QItemSelectionModel *stLoadShowTableSelectionModel READ stLoadShowTableSelectionModel CONSTANT)
    Q_PROPERTY(RDM_ParameterSortFilter *stShowTimingModelSortFilter READ stShowTimingModelSortFilter CONSTANT)
    Q_PROPERTY(RDM_ParameterSortFilter *stLoadShowModelSortFilter READ stLoadShowModelSortFilter CONSTANT)
    Q_PROPERTY(RDM_SetTiming *setTimingTableModel READ setTimingTableModel NOTIFY setTimingTableModelChanged)
    Q_PROPERTY(RDM_LoadShow *loadShowTableModel READ loadShowTableModel NOTIFY loadShowModelChanged)
public:
    RDM_Configuration(RDM_Communication *usbComm, RDM_Communication *artnetComm, QObject *parent = nullptr,
                      const RDM_ConfigurationTimings &timings = RDM_ConfigurationTimings(),
                      RDM_LatestFirmwareLookup latestFirmware = {});
    ~RDM_Configuration() override;

    RDM_ParametersVM *getParameterVM() const { return m_parameterVM; }
    RDM_Communication *getUSBCommunication() const { return m_usbComm; }
    RDM_Communication *getETHCommunication() const { return m_artnetComm; }
    RDM_Parameters_Get *parameterReader() const { return m_reader; }
    RDM_ParametersSet *parameterSetter() const { return m_setter; }
    RDM_ParametersPoll *parameterPoller() const { return m_poller; }
    // The stand-alone page's fixture selection table, its proxy and its selection model.
    RDM_SelectTableModel *selectTableModel() const { return m_selectTable; }
    RDM_ParameterSortFilter *stSelectModelSortFilter() const { return m_selectProxy.get(); }
    QItemSelectionModel *stSelectViewTableSelectionModel() const { return m_selectSelection.get(); }
    // Scene editor: the model, its proxy and its selection model.
    RDM_CreateTableModel *createTableModel() const { return m_createTable; }
    RDM_ParameterSortFilter *stShowModelSortFilter() const { return m_showProxy.get(); }
    QItemSelectionModel *stShowViewTableSelectionModel() const { return m_showSelection.get(); }
    // Timing and show loading: the tables, their proxies and selection models (over
    // the proxies the views show).
    RDM_SetTiming *setTimingTableModel() const { return m_setTiming; }
    RDM_LoadShow *loadShowTableModel() const { return m_loadShow; }
    RDM_ParameterSortFilter *stShowTimingModelSortFilter() const { return m_timingProxy.get(); }
    RDM_ParameterSortFilter *stLoadShowModelSortFilter() const { return m_loadShowProxy.get(); }
    QItemSelectionModel *stShowTimingTableSelectionModel() const { return m_timingSelection.get(); }
    QItemSelectionModel *stLoadShowTableSelectionModel() const { return m_loadShowSelection.get(); }

    QStringList getSupportedParametersOfModel(const QString &modelName) const override;
    // Template runs
    RDM_FixtureTemplateModel *templateTableModel() const { return m_templateTable; }
    RDM_ParameterSortFilter *templateTableModelSortFilter() const { return m_templateProxy.get(); }
    QItemSelectionModel *fcSelectViewTableSelectionModel() const { return m_templateSelection.get(); }
    RDM_AutoIncrement *autoIncrTableModel() const { return m_autoIncrTable; }
    RDM_ParameterSortFilter *autoIncrModelSortFilter() const { return m_autoIncrProxy; }
    QItemSelectionModel *autoIncrTableSelectionModel() const { return m_autoIncrSelection; }
    QString settingsTemplateProgressMsg() const { return m_templateProgressMsg; }
    int settingsTemplateProgress() const { return m_templateProgress; }
    RDM_TemplateApply *templateRun() const { return m_templateRun; }
    // Takes the identify-off hand-over back from the transports: an abort after this
    // raises the transport's flag at once. The destructor does it too.
    void detachIdentifyOff();
    // Identify-offs handed to the setter that have not run yet.
    int pendingIdentifyOff() const { return m_pendingIdentifyOff.load(); }
    // RDM stopped before the identify-off handed to the setter went out: while identify
    // is still on, every fixture of the selection may be left flashing, and is reported so.
    void reportIdentifyOffUnconfirmed();

    Q_INVOKABLE void onFixtureIdentifyModeChanged(bool flag);
    // The window frame calls this when the main window goes: the poller's thread
    // would otherwise hold up the quit. Stand-alone programming still on is ended the
    // way the way back ends it (saved modes restored, manual output off) before the
    // process ends, within the close wait; what is not done then is logged.
    Q_INVOKABLE void forceKillApp();
    // Handles events (not the user's) until `done` or the deadline; whether `done`
    // holds. The closing waits run on the GUI thread, which the Art-Net replies and the
    // workers' reports reach.
    static bool waitHandlingEvents(const QDeadlineTimer &deadline, const std::function<bool()> &done);
    // The filter panel: one value of group `column` (0 connection, 1 manufacturer,
    // 2 model, 3 label) chosen or dropped; clearSelection first empties the page's
    // selection. The tables of the other pages join when they exist.
    Q_INVOKABLE void filterRow(int column, const QString &param, bool selection, bool clearSelection = true);
    Q_INVOKABLE void clearFilter();
    // Template runs: writes a template (or the factory defaults) into the fixtures the
    // template table stored; refused (false) while a run is writing.
    Q_INVOKABLE bool applySettingsTemplate(const QString &fixtureModelName, const QString &templateFileName);
    Q_INVOKABLE void abortSettingsTemplate();
    // Whether a template run is writing into fixtures: its run still on its own
    // thread, or an auto-increment row being written. Closing the program then would
    // leave fixtures half-set.
    Q_INVOKABLE bool settingsTemplateRunning() const;

signals:
    void emitUpdateCurrentPage(Main_PageNames::Page page);
    void emitUpdateCurrentPopup(Main_PageNames::PopupName popup);
    void emitUpdateEthPacket(qlonglong devUID, ETH_Packet eth);
    void removeFixture(qlonglong devUID);
    void emitUpdateFixtureType(qlonglong devUID, Fixture_ConnectionType type);
    void emitRDMStarted();
    void emitRDMStopped(bool isUSB);
    void emitNewFixtureDetected(qlonglong devUID, Fixture_ConnectionType type, ETH_Packet eth);
    void emitNewFixtureParameters(RDM_ConfigParameters rdmParaObj);
    void emitExistingFixtureRemoved(qlonglong devUID, ushort subDev);
    void setRDMParameter(SetRDMParameter setParameter);
    void emitFixtureIdentifyMode(bool flag);
    void abortOperations(bool isUSB);
    void emitDiscoveryStarted(bool started);
    // The interface cable was heard disconnected (false) or connected again (true): the
    // template run and the stand-alone jobs name it for the fixtures it cut short.
    void cableConnectionChanged(bool connected);
    // For QML binding only: the table never changes.
    void selectTableModelChanged();
    // Scene editor: for QML binding only.
    void createTableModelChanged();
    // Template runs
    void templateTableModelChanged();
    void autoIncrTableModelChanged();
    void emitUpdateAutoIncrModel();
    void openAICPage();
    void settingsTemplateProgressMsgChanged();
    void settingTemplateDone(bool status);
    // Timing and show loading: for QML binding only.
    void setTimingTableModelChanged();
    void loadShowModelChanged();
    // An identify switch that some fixtures did not take: `missed` holds one map per
    // fixture or sub-device with "label" and "uid" as the parameter table shows them,
    // "subDevice", "reason" (IdentifyMiss::Reason) and "nackReason". `stale` when the
    // user asked a newer identify switch since the one reported: the fixtures are still
    // named, but the report says nothing about the highlight the user now wants.
    void identifyNotTaken(bool on, int targets, QVariantList missed, bool stale);
    // Two fixtures answer to one UID, one on each link: the text names the UID (and
    // the label of the row shown for it) and both links, and says which one the row
    // shows and its requests reach.
    void uidConflict(QString text);
    // The cable search could not take in every fixture that answers it: the text names
    // each such fixture (its row's label and UID), says whether the table shows it and
    // what to do, and says when the search stopped before it had looked through every UID.
    void cableSearchTrouble(QString text);
    // An Art-Net node answers no poll (its fixtures stay in the table while it may be
    // restarting), answers again, or stayed silent and its fixtures left the table: the
    // text names the node and says which.
    void artNetNodeSilence(QString text);

public slots:
    void onDiscoveryRefresh(bool state);
    void onRDMStarted();
    void onRDMStopped(bool isUSB);
    void onNewFixtureDetected(qlonglong devUID, Fixture_ConnectionType type, ETH_Packet eth);
    void onExistingFixtureDisconnected(qlonglong devUID, ushort subDev);
    void onExistingFixtureDisconnected(qlonglong devUID);
    void onNewFixtureParametersReceived(RDM_ConfigParameters rdmParaObj);
    void onSetRDMParameter(SetRDMParameter setParameter);
    void onSupportedFixtureParametersOfModelReceived(QString modelName, QStringList supportedParaList);
    void onUSBAbortOperations();
    void onETHAbortOperations();
    // The RDM page controller heard the cable's presence change (each change once).
    void onCableConnectionChanged(bool connected);
    void restartRecollectTimer(bool isJustStop);
    void restartRecollectTimer();
    void startPolling(bool isUSB);
    // Template runs
    void onSettingsTemplateProgressMessage(QString msg, int percent);
    void onSettingsTemplateCompleted(bool isSuccess);
    void loadAutoIncrementPage();
    void onIdentifySwitched(bool on, int targets, QList<IdentifyMiss> missed);
    // Discovery found a second fixture with a known UID on the other link (see
    // RDM_Discovery_Thread::uidOnTwoLinks); the user is told through uidConflict.
    void onUidOnTwoLinks(qlonglong devUID, QString shownLink, QString otherLink);
    // The cable search could not take in these fixtures, or stopped short (see
    // RDM_Discovery_Thread::cableSearchUnresolved); the user is told through
    // cableSearchTrouble.
    void onCableSearchUnresolved(QList<qlonglong> uids, bool stoppedShort);
    // Discovery's word on a silent node (RDM_Discovery_Thread::nodeNotAnswering and
    // nodeSilenceOver); the user is told through artNetNodeSilence.
    void onNodeNotAnswering(QString ip, QString longName, int fixtures, int keptMs);
    void onNodeSilenceOver(QString ip, QString longName, int removed);

private:
    // A fixture as the user finds it: its row's label and its UID ("0x545200000001" alone
    // without a label or row); *shown: whether the table has its row.
    QString fixtureName(qlonglong devUID, bool *shown) const;
    // The close: background work stops, the work the user asked for (queued changes,
    // the stand-alone jobs, identify off) reaches the fixtures with the GUI thread
    // handling events, within the close wait; then the links end whatever is left at
    // once and the setter reports what it could not send.
    void finishQueuedWork();
    // Whether the setter has reached every request queued for it before this call.
    std::function<bool()> setterReached() const;
    void abortLinks() const;
    void dropTimingTables();
    // Logs the fixtures whose saved stand-alone modes are still to be restored.
    void logModesNotRestored() const;
    // A page's or window's request on its way to the setter; its identify-offs spare the
    // fixtures another page or window keeps identifying.
    void relayFromPage(IdentifyClaims::Page page, const SetRDMParameter &request);
    RDM_ParametersSet *m_setter = nullptr;
    bool m_identifyMode = false;
    // What each page and window that lights fixtures keeps in the setter's identify
    // selection (GUI thread only).
    IdentifyClaims m_identifyClaims;
    // Identify switches handed to the setter, and the markers queued behind them that
    // have come back (GUI thread only): a report that arrives while more than one switch
    // is still unanswered was made before the newest one was asked.
    int m_identifySwitchesAsked = 0;
    int m_identifySwitchesAnswered = 0;
    QMap<QString, QStringList> m_supportedParametersOfModel;
    RDM_Communication *m_usbComm;
    RDM_Communication *m_artnetComm;
    const int m_closeWaitMs;
    RDM_Parameters_Get *m_reader = nullptr;
    RDM_ParametersVM *m_parameterVM = nullptr;
    RDM_ParametersPoll *m_poller = nullptr;
    std::atomic<int> m_pendingIdentifyOff{0};
    std::shared_ptr<QItemSelectionModel> m_selectSelection;
    RDM_SelectTableModel *m_selectTable = nullptr;
    std::shared_ptr<RDM_ParameterSortFilter> m_selectProxy;
    // Scene editor
    RDM_CreateTableModel *m_createTable = nullptr;
    std::shared_ptr<RDM_ParameterSortFilter> m_showProxy;
    std::shared_ptr<QItemSelectionModel> m_showSelection;
    // Template runs
    void dropAutoIncrementPage();
    void dropTemplateRun();
    RDM_FixtureTemplateModel *m_templateTable = nullptr;
    std::shared_ptr<RDM_ParameterSortFilter> m_templateProxy;
    std::shared_ptr<QItemSelectionModel> m_templateSelection;
    RDM_TemplateApply *m_templateRun = nullptr;
    // The last queued message taken from each fixture by any worker (the setter, the
    // poller, every template run and the auto-increment), kept until the fixture leaves.
    const std::shared_ptr<QueuedAnswerMemory> m_queuedAnswers;
    RDM_AutoIncrement *m_autoIncrTable = nullptr;
    RDM_ParameterSortFilter *m_autoIncrProxy = nullptr;
    QItemSelectionModel *m_autoIncrSelection = nullptr;
    int m_templateProgress = 0;
    QString m_templateProgressMsg = QStringLiteral("Preparing Please wait ......,");
    // Timing and show loading
    RDM_SetTiming *m_setTiming = nullptr;
    RDM_LoadShow *m_loadShow = nullptr;
    std::shared_ptr<RDM_ParameterSortFilter> m_timingProxy;
    std::shared_ptr<RDM_ParameterSortFilter> m_loadShowProxy;
    std::shared_ptr<QItemSelectionModel> m_timingSelection;
    std::shared_ptr<QItemSelectionModel> m_loadShowSelection;
};
