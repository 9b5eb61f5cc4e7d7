#include "hub/RDM_Configuration.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QThreadPool>

#include "LogMacros.h"
#include "rdm/transport/RDM_ARTNET_Communication.h"
#include "rdm/transport/RDM_Communication.h"
#include "hub/RDM_MetaTypes.h"
#include "rdm/workers/RDM_ParametersPoll.h"
#include "rdm/workers/RDM_ParametersSet.h"
#include "rdm/workers/RDM_Parameters_Get.h"
#include "gdtf/GdtfLibrary.h"
#include "rdm/table/RDM_ParameterSortFilter.h"
#include "rdm/table/RDM_ParameterTableModel.h"
#include "rdm/table/RDM_ParametersVM.h"
#include "rdm/table/RDM_Table_Parameters.h"
#include "standalone/RDM_SelectTableModel.h"
#include "standalone/RDM_CreateTableModel.h"
// Template runs
#include "templates/RDM_AutoIncrement.h"
#include "templates/RDM_FixtureTemplateModel.h"
#include "rdm/workers/QueuedAnswerMemory.h"
#include "templates/RDM_TemplateApply.h"
// Timing and show loading
#include "standalone/RDM_LoadShow.h"
#include "standalone/RDM_SetTiming.h"
#include "standalone/StandAlone_Commands.h"
#include "utility/StoreIfChanged.h"

namespace RDM_ConfigurationDetail {
// Poll passes of both links and the RDM stop task share the global pool.
constexpr int kMinimumPoolThreads = 4;
// Events handled at a time while the closing hub waits for queued work.
constexpr int kCloseEventSliceMs = 5;

// The sorting proxy a page's view shows over `table`; the table maps the view's
// selection through it.
template <typename Table>
std::shared_ptr<RDM_ParameterSortFilter> selectionProxy(Table *table, const QString &page, int sortRole)
{
    auto proxy = std::make_shared<RDM_ParameterSortFilter>(table, page);
    proxy->setSortRole(sortRole);
    table->setSelectionProxy(proxy.get());
    return proxy;
}

// A table hears the cells its view selects: the selection, and the current cell with it.
template <typename Table>
void forwardCellClicks(QItemSelectionModel *selection, Table *table)
{
    QObject::connect(selection, &QItemSelectionModel::selectionChanged, table,
                     [selection, table] { table->clickedOnCell(selection->selectedIndexes()); });
    QObject::connect(selection, &QItemSelectionModel::currentChanged, table, [selection, table] {
        table->clickedOnCell(selection->selectedIndexes() << selection->currentIndex());
    });
}
} // namespace RDM_ConfigurationDetail

RDM_Configuration::RDM_Configuration(RDM_Communication *usbComm, RDM_Communication *artnetComm, QObject *parent,
                                     const RDM_ConfigurationTimings &timings, RDM_LatestFirmwareLookup latestFirmware)
    : QObject(parent), m_usbComm(usbComm), m_artnetComm(artnetComm), m_closeWaitMs(timings.closeWaitMs),
      m_queuedAnswers(std::make_shared<QueuedAnswerMemory>())
{
    LOG_FUNCTION();
    RDM_MetaTypes::registerAll();
    QThreadPool *pool = QThreadPool::globalInstance();
    if (pool->maxThreadCount() < RDM_ConfigurationDetail::kMinimumPoolThreads)
        pool->setMaxThreadCount(RDM_ConfigurationDetail::kMinimumPoolThreads);

    // The reader.
    m_reader = new RDM_Parameters_Get(usbComm, artnetComm, nullptr, timings.reader, latestFirmware);
    connect(m_reader, &RDM_Parameters_Get::removeExistingFixture, this,
            qOverload<qlonglong, ushort>(&RDM_Configuration::onExistingFixtureDisconnected), Qt::QueuedConnection);
    connect(m_reader, &RDM_Parameters_Get::emitRecollect, this,
            qOverload<bool>(&RDM_Configuration::restartRecollectTimer), Qt::QueuedConnection);
    connect(this, &RDM_Configuration::emitRDMStarted, m_reader, &RDM_Parameters_Get::onStartedRDM,
            Qt::QueuedConnection);
    connect(this, &RDM_Configuration::emitRDMStopped, m_reader, &RDM_Parameters_Get::onStopedRDM,
            Qt::QueuedConnection);
    connect(this, &RDM_Configuration::abortOperations, m_reader, &RDM_Parameters_Get::onAbortOperations,
            Qt::DirectConnection);
    connect(this, &RDM_Configuration::emitNewFixtureDetected, m_reader, &RDM_Parameters_Get::onNewFixtureDetected);
    connect(m_reader, &RDM_Parameters_Get::emitNewFixtureParameters, this,
            &RDM_Configuration::onNewFixtureParametersReceived, Qt::QueuedConnection);
    connect(this, &RDM_Configuration::emitExistingFixtureRemoved, m_reader,
            &RDM_Parameters_Get::onExistingFixtureRemoved, Qt::DirectConnection);
    connect(m_reader, &RDM_Parameters_Get::emitSupportedFixtureParametersOfModel, this,
            &RDM_Configuration::onSupportedFixtureParametersOfModelReceived, Qt::QueuedConnection);
    connect(m_reader, &RDM_Parameters_Get::emitUpdateFixtureType, this, &RDM_Configuration::emitUpdateFixtureType,
            Qt::DirectConnection);
    connect(m_reader, &RDM_Parameters_Get::emitDiscoveryStarted, this, &RDM_Configuration::emitDiscoveryStarted,
            Qt::DirectConnection);

    // The RDM page's view model.
    m_parameterVM = new RDM_ParametersVM(this);
    connect(this, &RDM_Configuration::emitExistingFixtureRemoved, m_parameterVM,
            qOverload<qlonglong, ushort>(&RDM_ParametersVM::onExistingFixtureRemoved), Qt::QueuedConnection);
    connect(this, &RDM_Configuration::emitNewFixtureParameters, m_parameterVM,
            &RDM_ParametersVM::onNewFixtureParametersReceived, Qt::QueuedConnection);
    connect(m_parameterVM, &RDM_ParametersVM::setRDMParameter, this, &RDM_Configuration::onSetRDMParameter,
            Qt::DirectConnection);
    connect(this, &RDM_Configuration::abortOperations, m_parameterVM, &RDM_ParametersVM::onAbortOperations,
            Qt::QueuedConnection);
    connect(this, &RDM_Configuration::emitUpdateEthPacket, m_parameterVM, &RDM_ParametersVM::emitUpdateEthPacket,
            Qt::QueuedConnection);
    connect(m_parameterVM, &RDM_ParametersVM::emitDiscoveryStarted, this, &RDM_Configuration::emitDiscoveryStarted,
            Qt::DirectConnection);
    connect(m_reader, &RDM_Parameters_Get::sendModifiedModeList, m_parameterVM,
            qOverload<QString, QString, QString, ushort>(&RDM_ParametersVM::onReceivedModifiedList),
            Qt::QueuedConnection);

    // The setter.
    m_setter = new RDM_ParametersSet(usbComm, artnetComm, nullptr, timings.setter, m_queuedAnswers);
    connect(this, &RDM_Configuration::emitExistingFixtureRemoved, m_setter,
            qOverload<qlonglong, ushort>(&RDM_ParametersSet::onExistingFixtureDisconnected), Qt::QueuedConnection);
    // Told at once, on the GUI thread: the setter may be waiting for a universe answer.
    connect(this, &RDM_Configuration::emitExistingFixtureRemoved, m_setter, &RDM_ParametersSet::fixtureLeft,
            Qt::DirectConnection);
    connect(this, &RDM_Configuration::emitNewFixtureDetected, m_setter, &RDM_ParametersSet::fixtureFound,
            Qt::DirectConnection);
    connect(this, &RDM_Configuration::abortOperations, m_setter, &RDM_ParametersSet::onAbortOperation,
            Qt::DirectConnection);
    connect(this, &RDM_Configuration::setRDMParameter, m_setter, &RDM_ParametersSet::onSetParameterReceived,
            Qt::QueuedConnection);
    connect(this, &RDM_Configuration::emitFixtureIdentifyMode, m_setter,
            &RDM_ParametersSet::onIdentifyCommandReceived, Qt::QueuedConnection);
    connect(m_setter, &RDM_ParametersSet::removeFixture, this, &RDM_Configuration::removeFixture,
            Qt::DirectConnection);
    connect(m_setter, &RDM_ParametersSet::identifySwitched, this, &RDM_Configuration::onIdentifySwitched,
            Qt::QueuedConnection);
    connect(m_setter, &RDM_ParametersSet::sendModifiedFixture, m_parameterVM,
            &RDM_ParametersVM::onReceivedModifiedParameters, Qt::QueuedConnection);
    // The page's universe edits are confirmed by the node, and the table shows its answer.
    connect(m_parameterVM, &RDM_ParametersVM::sendUniversePacket, m_setter, &RDM_ParametersSet::onSetUniverse,
            Qt::QueuedConnection);
    connect(m_setter, &RDM_ParametersSet::universeAnswered, m_parameterVM, &RDM_ParametersVM::universeAnswered,
            Qt::QueuedConnection);

    // The poller.
    m_poller = new RDM_ParametersPoll(usbComm, artnetComm, nullptr, timings.poller, latestFirmware, m_queuedAnswers);
    connect(m_poller, &RDM_ParametersPoll::subDevChanged, m_reader, &RDM_Parameters_Get::subDevChanged,
            Qt::QueuedConnection);
    connect(m_poller, &RDM_ParametersPoll::startPoll, this, &RDM_Configuration::startPolling, Qt::QueuedConnection);
    connect(this, &RDM_Configuration::emitUpdateCurrentPage, m_poller, &RDM_ParametersPoll::onUpdateCurrentPage,
            Qt::DirectConnection);
    connect(this, &RDM_Configuration::emitUpdateCurrentPopup, m_poller, &RDM_ParametersPoll::onUpdateCurrentPopup,
            Qt::DirectConnection);
    connect(this, &RDM_Configuration::emitRDMStarted, m_poller, &RDM_ParametersPoll::onStartRDM,
            Qt::QueuedConnection);
    connect(this, &RDM_Configuration::emitRDMStopped, m_poller, &RDM_ParametersPoll::onStopRDM,
            Qt::QueuedConnection);
    connect(this, &RDM_Configuration::abortOperations, m_poller, &RDM_ParametersPoll::onAbortOperations,
            Qt::DirectConnection);
    connect(this, &RDM_Configuration::emitNewFixtureParameters, m_poller,
            &RDM_ParametersPoll::onNewFixtureParametersReceived, Qt::QueuedConnection);
    connect(this, &RDM_Configuration::emitExistingFixtureRemoved, m_poller,
            qOverload<qlonglong, ushort>(&RDM_ParametersPoll::onExistingFixtureDisconnected), Qt::QueuedConnection);
    connect(m_poller, &RDM_ParametersPoll::sendModifiedModeList, m_parameterVM,
            qOverload<QString, QString, QString, ushort>(&RDM_ParametersVM::onReceivedModifiedList),
            Qt::QueuedConnection);
    connect(m_poller, &RDM_ParametersPoll::sendModifiedFixture, m_parameterVM,
            &RDM_ParametersVM::onReceivedModifiedParameters, Qt::QueuedConnection);
    connect(m_poller, &RDM_ParametersPoll::onLatestVersionUpdated, m_parameterVM,
            &RDM_ParametersVM::onLatestVersionUpdated, Qt::QueuedConnection);
    // A sensor read under way must not hold a switch-off or another choice back until it
    // has asked every sensor: each is announced directly, before its queued slot (the
    // connection order is the call order), and the read ends at its next exchange.
    connect(m_parameterVM->parametersTableModel(), &RDM_ParameterTableModel::triggerFixtureSensorDataFetch, m_poller,
            &RDM_ParametersPoll::announceSensorRequest, Qt::DirectConnection);
    connect(m_parameterVM, &RDM_ParametersVM::stopFixtureSensorDataFecth, m_poller,
            &RDM_ParametersPoll::announceSensorRequest, Qt::DirectConnection);
    connect(m_parameterVM->parametersTableModel(), &RDM_ParameterTableModel::triggerFixtureSensorDataFetch, m_poller,
            &RDM_ParametersPoll::onFixtureSensorDataFetchTriggered, Qt::UniqueConnection);
    connect(m_parameterVM, &RDM_ParametersVM::stopFixtureSensorDataFecth, m_poller,
            &RDM_ParametersPoll::onFixtureSensorDataFetchStop, Qt::UniqueConnection);
    connect(m_poller, &RDM_ParametersPoll::sendUpdatedsensorData, m_parameterVM,
            &RDM_ParametersVM::onUpdatedFixtureSensorDataReceived, Qt::QueuedConnection);

    // The stand-alone page's fixture selection table, its proxy and its selection model
    // (over the proxy the view shows: a row the filter takes out of the view leaves the
    // selection with it, so no edit reaches a fixture the user no longer sees selected).
    m_selectTable = new RDM_SelectTableModel(usbComm, artnetComm, nullptr);
    m_selectTable->setGdtfLibrary(GdtfLibrary::instance());
    m_selectProxy = RDM_ConfigurationDetail::selectionProxy(m_selectTable, QStringLiteral("STANDALONE_PAGE"), RDM_SelectTableModel::ParameterValueRole);
    m_selectSelection = std::make_shared<QItemSelectionModel>(m_selectProxy.get());
    RDM_ConfigurationDetail::forwardCellClicks(m_selectSelection.get(), m_selectTable);
    m_selectTable->setFilterRefresher([this](int group) { filterRow(group, QString(), false, false); });
    connect(this, &RDM_Configuration::emitNewFixtureParameters, m_selectTable,
            &RDM_SelectTableModel::onNewFixtureParametersReceived, Qt::QueuedConnection);
    connect(m_selectTable, &RDM_SelectTableModel::emitRemoveAllFixture, m_selectTable,
            &RDM_SelectTableModel::onRemoveAllFixture, Qt::UniqueConnection);
    connect(this, &RDM_Configuration::emitExistingFixtureRemoved, m_selectTable,
            qOverload<qlonglong, ushort>(&RDM_SelectTableModel::onExistingFixtureDisconnected), Qt::QueuedConnection);
    // Heard before anything the erase tells after it: the erase tells on this thread.
    connect(this, &RDM_Configuration::cableConnectionChanged, m_selectTable,
            &RDM_SelectTableModel::cableConnectionChanged, Qt::DirectConnection);
    connect(
        m_selectTable, &RDM_SelectTableModel::setRDMParameter, this,
        [this](SetRDMParameter request) { relayFromPage(IdentifyClaims::Page::StandAlone, request); },
        Qt::QueuedConnection);
    connect(m_setter, &RDM_ParametersSet::sendModifiedFixture, m_selectTable,
            &RDM_SelectTableModel::onModifiedParametersReceived, Qt::QueuedConnection);
    connect(m_poller, &RDM_ParametersPoll::sendModifiedFixture, m_selectTable,
            &RDM_SelectTableModel::onModifiedParametersReceived, Qt::QueuedConnection);
    connect(m_poller, &RDM_ParametersPoll::sendModifiedModeList, m_selectTable,
            qOverload<QString, QString, QString, ushort>(&RDM_SelectTableModel::onModifiedListsReceived),
            Qt::QueuedConnection);
    connect(m_reader, &RDM_Parameters_Get::sendModifiedModeList, m_selectTable,
            qOverload<QString, QString, QString, ushort>(&RDM_SelectTableModel::onModifiedListsReceived),
            Qt::QueuedConnection);

    // Scene editor: the model over the selection table's editor list, its proxy and
    // selection model (over the proxy the view shows: the selection stays on the
    // fixtures the user selected when the view sorts its rows anew), and its rows of
    // the wiring. The editor's reset and slot copy (rows 63, 66) are queued: the scene
    // jobs emit them from the job thread, and a model changes only on the GUI thread. Removals (row 64) arrive directly: the
    // selection table removes editor entries only on the GUI thread, and the editor
    // takes each one out between its own begin/endRemoveRows.
    m_createTable = new RDM_CreateTableModel(m_selectTable, nullptr);
    m_showProxy = RDM_ConfigurationDetail::selectionProxy(m_createTable, QStringLiteral("STANDALONE_PAGE"), RDM_CreateTableModel::ParameterValueRole);
    m_showSelection = std::make_shared<QItemSelectionModel>(m_showProxy.get());
    RDM_ConfigurationDetail::forwardCellClicks(m_showSelection.get(), m_createTable);
    connect(m_selectTable, &RDM_SelectTableModel::emitNewFixtureParameters, m_createTable,
            &RDM_CreateTableModel::onNewFixtureParametersReceived, Qt::QueuedConnection);
    connect(m_selectTable, &RDM_SelectTableModel::emitExistingFixtureRemoved, m_createTable,
            &RDM_CreateTableModel::onExistingFixtureDisconnected, Qt::DirectConnection);
    connect(
        m_createTable, &RDM_CreateTableModel::setRDMParameter, this,
        [this](SetRDMParameter request) { relayFromPage(IdentifyClaims::Page::ShowEditor, request); },
        Qt::QueuedConnection);
    connect(m_selectTable, &RDM_SelectTableModel::sendModifiedModeList, m_createTable,
            &RDM_CreateTableModel::onModifiedListsReceived, Qt::QueuedConnection);
    connect(m_selectTable, &RDM_SelectTableModel::emitModifiedList, m_createTable,
            &RDM_CreateTableModel::onModifiedList, Qt::QueuedConnection);
    connect(m_createTable, &RDM_CreateTableModel::emitChValues, m_selectTable, &RDM_SelectTableModel::setManualMode,
            Qt::QueuedConnection);
    // Template runs: the settings-template table fed by the view model's template
    // rows, its proxy and its selection model (over the proxy the view shows).
    m_templateTable = new RDM_FixtureTemplateModel(this);
    connect(m_parameterVM, &RDM_ParametersVM::emitNewFixtureTemplateTableParameters, m_templateTable,
            &RDM_FixtureTemplateModel::onNewFixtureParametersReceived);
    connect(m_parameterVM, &RDM_ParametersVM::emitRemoveAllFixture, m_templateTable,
            &RDM_FixtureTemplateModel::onRemoveAllFixture);
    connect(m_parameterVM, &RDM_ParametersVM::emitModifyTemplateTableParameters, m_templateTable,
            &RDM_FixtureTemplateModel::onModifyParametersReceived);
    connect(m_parameterVM, &RDM_ParametersVM::modifyConfigParameters, m_templateTable,
            &RDM_FixtureTemplateModel::onModifiedParametersReceived);
    connect(m_parameterVM, &RDM_ParametersVM::emitExistingFixtureTemplateTableRemoved, m_templateTable,
            &RDM_FixtureTemplateModel::onExistingFixtureDisconnected);
    connect(m_templateTable, &RDM_FixtureTemplateModel::setRDMParameter, this,
            [this](SetRDMParameter request) { relayFromPage(IdentifyClaims::Page::SettingsTemplate, request); });
    m_templateProxy = RDM_ConfigurationDetail::selectionProxy(m_templateTable, QStringLiteral("FC_PAGE"), RDM_FixtureTemplateModel::FixtureDataRole);
    m_templateSelection = std::make_shared<QItemSelectionModel>(m_templateProxy.get());
    RDM_ConfigurationDetail::forwardCellClicks(m_templateSelection.get(), m_templateTable);

    // Identify goes off on the setter's thread before a transport raises its abort
    // flag; the transport raises it in `done`.
    auto handoff = [this](std::function<void()> done) {
        ++m_pendingIdentifyOff;
        m_setter->switchIdentifyOffThen([this, done = std::move(done)] {
            if (done)
                done();
            --m_pendingIdentifyOff;
        });
    };
    if (usbComm)
        usbComm->setIdentifyOffHandoff(handoff);
    if (artnetComm)
        artnetComm->setIdentifyOffHandoff(handoff);

    // Show list: listed once now; later refreshes come with the settings-template
    // table's ten-second check.
    m_selectTable->checkForShowListAndUpdate();
    // Show list and template list share one ten-second check: the template table lists
    // its folder, the selection table then re-lists the shows and hands the timer back.
    connect(m_templateTable, &RDM_FixtureTemplateModel::checkShowList, m_selectTable,
            &RDM_SelectTableModel::checkForShowListAndUpdate);
    connect(m_selectTable, &RDM_SelectTableModel::restartTemplateCheckTimer, m_templateTable,
            &RDM_FixtureTemplateModel::onRestartTemplateTimer);

    // Timing and show loading. Both reach the scene editor's fixtures and scenes
    // through the editor seam, filled where the scene editor lives.
    // The editor fixtures, scene store and job queue of stand-alone programming, as the
    // timing table, the show-loading table and the link job see them (empty until the
    // scene editor's list is there).
    StandAlone_EditorSeam editor;
    RDM_SelectTableModel *const selectTable = m_selectTable;
    editor.editorFixtures = [selectTable] { return selectTable->editorFixtures(); };
    editor.sceneStore = [selectTable] { return selectTable->sceneStore(); };
    editor.listedFixtures = [selectTable] { return selectTable->listedFixtures(); };
    editor.withEditor = [selectTable](const StandAlone_EditorSeam::EditorEdit &fn) { selectTable->withEditor(fn); };
    editor.runJob = [selectTable](std::function<void()> job) { selectTable->runJob(std::move(job)); };
    editor.runLiveJob = [selectTable](std::function<void()> job) { selectTable->runLiveJob(std::move(job)); };
    editor.removeEditorFixture = [selectTable](qlonglong devUID, ushort subDev) {
        selectTable->removeCTIndex(devUID, subDev, false, false);
    };
    editor.commands = selectTable->standAloneCommands();
    m_selectTable->setShowEditor(editor);
    editor.loadThread = [this](int phyRow, int showRow, QString *why) {
        return m_selectTable->loadThread(phyRow, showRow, why);
    };
    editor.loadShowTableRefresh = [this] { m_selectTable->loadShowTableRefresh(); };
    m_setTiming = new RDM_SetTiming(m_selectTable, editor);
    m_timingProxy = RDM_ConfigurationDetail::selectionProxy(m_setTiming, QStringLiteral("STANDALONE_PAGE"), RDM_SetTiming::ParameterValueRole);
    m_timingSelection = std::make_shared<QItemSelectionModel>(m_timingProxy.get());
    RDM_ConfigurationDetail::forwardCellClicks(m_timingSelection.get(), m_setTiming);
    m_loadShow = new RDM_LoadShow(m_selectTable, editor);
    m_loadShowProxy = std::make_shared<RDM_ParameterSortFilter>(m_loadShow, QStringLiteral("ST_LOAD_PAGE"));
    m_loadShowProxy->setSortRole(RDM_LoadShow::ParameterValueRole);
    m_loadShowSelection = std::make_shared<QItemSelectionModel>(m_loadShowProxy.get());
    // All queued: the link job emits the progress and the automatic start from its
    // pool thread, and the step machine with its timers belongs to the GUI thread.
    connect(m_selectTable, &RDM_SelectTableModel::emitUpdateLoadShowModel, m_loadShow, &RDM_LoadShow::onUpdateModel,
            Qt::QueuedConnection);
    // Both queued, in this order: a step not sent reaches loading before its cell's
    // announcement, which then finds no step waiting.
    connect(m_selectTable, &RDM_SelectTableModel::emitNotSentStep, m_loadShow, &RDM_LoadShow::onNotSentStep,
            Qt::QueuedConnection);
    connect(m_selectTable, &RDM_SelectTableModel::emitModifiedList, m_loadShow, &RDM_LoadShow::onModifiedList,
            Qt::QueuedConnection);
    // s49-jobs: the load step reports its progress from the step machine, on the GUI
    // thread: at once, so that it lands before the next fixture's steps.
    connect(m_selectTable, &RDM_SelectTableModel::setLoadShowProgress, m_loadShow, &RDM_LoadShow::setProgressBar,
            Qt::AutoConnection);
    connect(m_selectTable, &RDM_SelectTableModel::configForAutoLink, m_loadShow, &RDM_LoadShow::configureAutoLink,
            Qt::QueuedConnection);
    connect(
        m_loadShow, &RDM_LoadShow::setRDMParameter, this,
        [this](SetRDMParameter request) { relayFromPage(IdentifyClaims::Page::LoadShow, request); },
        Qt::QueuedConnection);
    // s49-timing: the scene editor the timing table plays and stores, and the links
    // its live refresh waits for.
    m_setTiming->setSceneEditor(m_createTable);
    m_setTiming->setTransports(usbComm, artnetComm);
    // s49-modeload: a fixture queues no message for a mode this program set, so the
    // poller reads it back; its record brings the new footprint and slot descriptions
    // to the tables and confirms the mode.
    connect(m_setter, &RDM_ParametersSet::sendModifiedFixture, m_poller, &RDM_ParametersPoll::onParameterSetAccepted,
            Qt::QueuedConnection);
    // Queued messages of other parameters the setter took from a fixture while it waited
    // for a SET's deferred answer reach the tables as a pass's would.
    connect(m_setter, &RDM_ParametersSet::queuedMessageTaken, m_poller, &RDM_ParametersPoll::onQueuedMessageTaken,
            Qt::QueuedConnection);
}

void RDM_Configuration::detachIdentifyOff()
{
    if (m_usbComm)
        m_usbComm->setIdentifyOffHandoff(nullptr);
    if (m_artnetComm)
        m_artnetComm->setIdentifyOffHandoff(nullptr);
}

RDM_Configuration::~RDM_Configuration()
{
    LOG_FUNCTION();
    // What the user asked for reaches the fixtures first; then the links end whatever
    // is left at once, so that nothing below waits out a link's time-outs.
    finishQueuedWork();
    delete m_poller;
    m_poller = nullptr;
    delete m_reader;
    m_reader = nullptr;
    delete m_setter;
    m_setter = nullptr;
    // Scene editor: it goes before the selection table it reads.
    m_showSelection.reset();
    if (m_showProxy)
        m_showProxy->setSourceModel(nullptr);
    m_showProxy.reset();
    delete m_createTable;
    m_createTable = nullptr;
    // The proxy and the selection model go before the table they look at.
    m_selectSelection.reset();
    if (m_selectProxy)
        m_selectProxy->setSourceModel(nullptr);
    m_selectProxy.reset();
    // Timing and show loading went in finishQueuedWork, before the selection table they read.
    delete m_selectTable;
    m_selectTable = nullptr;
    // Template runs: a write still running ends at its next request; the table waits
    // for it before the run goes.
    if (m_templateRun)
        RDM_TemplateApply::requestAbort();
    dropAutoIncrementPage();
    dropTemplateRun();
    m_templateSelection.reset();
    if (m_templateProxy)
        m_templateProxy->setSourceModel(nullptr);
    m_templateProxy.reset();
}

bool RDM_Configuration::waitHandlingEvents(const QDeadlineTimer &deadline, const std::function<bool()> &done)
{
    // The Art-Net replies arrive on this thread: it keeps handling events while it waits.
    do {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents,
                                        RDM_ConfigurationDetail::kCloseEventSliceMs);
        if (done())
            return true;
        QThread::msleep(1);
    } while (!deadline.hasExpired());
    return done();
}

std::function<bool()> RDM_Configuration::setterReached() const
{
    // A marker behind every request queued for the setter so far.
    auto reached = std::make_shared<std::atomic<bool>>(false);
    QMetaObject::invokeMethod(
        m_setter, [reached] { reached->store(true); }, Qt::QueuedConnection);
    return [reached] { return reached->load(); };
}

void RDM_Configuration::abortLinks() const
{
    // The transports' abort: with the identify-off hand-off still set, identify goes off
    // through the setter before the link's flag goes up; without it, at once. Either way
    // every exchange after it fails at once and every wait ends.
    for (RDM_Communication *link : {m_usbComm, m_artnetComm}) {
        auto *transport = dynamic_cast<QObject *>(link);
        if (transport && transport->metaObject()->indexOfSlot("abortOperations()") >= 0)
            QMetaObject::invokeMethod(transport, "abortOperations", Qt::DirectConnection);
    }
}

void RDM_Configuration::finishQueuedWork()
{
    // Background work (collections, poll passes) is for the tables that go: it starts
    // nothing new and ends at its next check.
    for (const bool isUSB : {true, false}) {
        m_reader->onAbortOperations(isUSB);
        if (m_poller) // gone already after forceKillApp
            m_poller->onAbortOperations(isUSB);
    }
    // The changes queued for the setter and the stand-alone jobs (the modes restored on
    // leaving programming among them) go out and are answered; the timing table's own
    // stop of the preview follows them.
    // Stand-alone programming still on gets its saved modes back like on the way back.
    if (m_setTiming)
        m_setTiming->endProgramming();
    const QDeadlineTimer userWork(m_closeWaitMs);
    const std::function<bool()> setterDone = setterReached();
    const auto lanesIdle = [this] { return !m_selectTable->jobsRunning(); };
    if (waitHandlingEvents(userWork, [setterDone, lanesIdle] { return setterDone() && lanesIdle(); })) {
        dropTimingTables();
        waitHandlingEvents(userWork, lanesIdle);
    } else {
        LOG_WARN("Closing: queued RDM work not finished in time; the rest is ended");
        logModesNotRestored();
    }
    // Identify goes off through the setter, then each link raises its abort flag.
    abortLinks();
    if (!waitHandlingEvents(userWork, [this] { return m_pendingIdentifyOff.load() == 0; }))
        LOG_WARN("Closing: identify off not confirmed");
    // Whatever is left fails at once from here on: the links' flags (raised at once now
    // that the hand-off is gone) and the workers' own.
    detachIdentifyOff();
    abortLinks();
    emit abortOperations(true);
    emit abortOperations(false);
    // The setter reports the requests still queued as not applied.
    const QDeadlineTimer leftovers(m_closeWaitMs);
    const std::function<bool()> setterEnded = setterReached();
    waitHandlingEvents(leftovers, [setterEnded, lanesIdle] { return setterEnded() && lanesIdle(); });
    dropTimingTables();
}

void RDM_Configuration::dropTimingTables()
{
    m_timingSelection.reset();
    m_loadShowSelection.reset();
    if (m_timingProxy)
        m_timingProxy->setSourceModel(nullptr);
    if (m_loadShowProxy)
        m_loadShowProxy->setSourceModel(nullptr);
    m_timingProxy.reset();
    m_loadShowProxy.reset();
    // A show loading still running ends with the table: the user is told what it did
    // not load while the selection table still carries the message.
    if (m_loadShow)
        m_loadShow->stopLoading();
    delete m_loadShow;
    m_loadShow = nullptr;
    // Waits for its own jobs.
    delete m_setTiming;
    m_setTiming = nullptr;
}

QStringList RDM_Configuration::getSupportedParametersOfModel(const QString &modelName) const
{
    return m_supportedParametersOfModel.value(modelName);
}

void RDM_Configuration::onFixtureIdentifyModeChanged(bool flag)
{
    LOG_INFO(Q_FUNC_INFO, flag);
    if (!storeIfChanged(this, m_identifyMode, flag, &RDM_Configuration::emitFixtureIdentifyMode))
        return;
    ++m_identifySwitchesAsked;
    // The setter runs its queue in order: the marker comes back after the switch's own
    // report and before any report made after the switch. The setter goes before this
    // object is destroyed, so the marker never posts to a dead hub.
    QMetaObject::invokeMethod(
        m_setter,
        [this] {
            QMetaObject::invokeMethod(this, [this] { ++m_identifySwitchesAnswered; }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void RDM_Configuration::onIdentifySwitched(bool on, int targets, QList<IdentifyMiss> missed)
{
    LOG_INFO(Q_FUNC_INFO, on, targets, missed.size());
    if (missed.isEmpty())
        return;
    const RDM_ParameterTableModel *table = m_parameterVM->parametersTableModel();
    QVariantList entries;
    for (const IdentifyMiss &miss : std::as_const(missed)) {
        const int row = table->getRowValueFromList(miss.uid, ushort(miss.subDevice));
        // A fixture the table no longer shows is named by its UID in the table's form.
        const QString uid = row >= 0 ? table->cellText(row, RDM_Table_Parameters::UID_ID)
                                     : QStringLiteral("0x%1").arg(miss.uid & 0xFFFFFFFFFFFFLL, 12, 16, QLatin1Char('0'));
        entries.append(QVariantMap{{QStringLiteral("label"), row >= 0 ? table->cellText(row, RDM_Table_Parameters::LABEL_ID)
                                                                     : QString()},
                                   {QStringLiteral("uid"), uid},
                                   {QStringLiteral("subDevice"), miss.subDevice},
                                   {QStringLiteral("reason"), int(miss.reason)},
                                   {QStringLiteral("nackReason"), int(miss.nackReason)}});
        LOG_WARN("Identify", on ? "on" : "off", "not taken by", uid, miss.subDevice, "reason", int(miss.reason),
                 miss.nackReason);
    }
    // The switch reported, or a row change made before it, is the newest one asked only
    // while no other switch waits behind it.
    const bool stale = m_identifySwitchesAsked - m_identifySwitchesAnswered > 1;
    if (stale)
        LOG_INFO("Identify report made before the newest switch: the highlight stays");
    emit identifyNotTaken(on, targets, entries, stale);
}

QString RDM_Configuration::fixtureName(qlonglong devUID, bool *shown) const
{
    const RDM_ParameterTableModel *table = m_parameterVM->parametersTableModel();
    const int row = table->getRowValueFromList(devUID, 0);
    if (shown)
        *shown = row >= 0;
    QString uid = QStringLiteral("0x%1").arg(devUID & 0xFFFFFFFFFFFFLL, 12, 16, QLatin1Char('0'));
    if (row >= 0 && !table->cellText(row, RDM_Table_Parameters::LABEL_ID).isEmpty())
        uid = table->cellText(row, RDM_Table_Parameters::LABEL_ID) + QStringLiteral(" (") + uid + QLatin1Char(')');
    return uid;
}

void RDM_Configuration::onCableSearchUnresolved(QList<qlonglong> uids, bool stoppedShort)
{
    QStringList lines;
    if (!uids.isEmpty()) {
        lines << QStringLiteral("These fixtures on the USB cable answer the search for fixtures, but the search "
                                "cannot settle them: they do not keep quiet when told to, or their answer to it "
                                "comes late or garbled:");
        for (qlonglong devUID : std::as_const(uids)) {
            bool shown = false;
            const QString name = fixtureName(devUID, &shown);
            lines << name
                         + (shown ? QStringLiteral(": shown in the table.")
                                  : QStringLiteral(": not shown in the table, and nothing asked of the table "
                                                   "reaches it."));
        }
        lines << QStringLiteral("The search goes on around them. Such a fixture has a fault, or shares its UID "
                                "with another fixture on the cable: take it off the line, or give one of them "
                                "another UID.");
    }
    if (stoppedShort)
        lines << QStringLiteral("The search for fixtures on the USB cable stopped at its limit before it had "
                                "looked through every UID: fixtures on the cable may be missing from the table.");
    if (lines.isEmpty())
        return;
    const QString text = lines.join(QLatin1Char('\n'));
    LOG_WARN(text);
    emit cableSearchTrouble(text);
}

void RDM_Configuration::onUidOnTwoLinks(qlonglong devUID, QString shownLink, QString otherLink)
{
    const QString uid = fixtureName(devUID, nullptr);
    const QString text = QStringLiteral("Two fixtures answer to the same UID %1: one on %2, one on %3. The table shows "
                                        "only the one on %2, and only that one is reached by what is asked of its "
                                        "row; the one on %3 is not shown, and nothing asked of the row "
                                        "reaches it. Give one of them another UID.")
                             .arg(uid, shownLink, otherLink);
    LOG_WARN(text);
    emit uidConflict(text);
}

namespace RDM_ConfigurationDetail {
QString nodeName(const QString &ip, const QString &longName)
{
    const QString name = longName.trimmed();
    return name.isEmpty() ? QStringLiteral("Art-Net node %1").arg(ip)
                          : QStringLiteral("Art-Net node %1 (%2)").arg(ip, name);
}
} // namespace RDM_ConfigurationDetail

void RDM_Configuration::onNodeNotAnswering(QString ip, QString longName, int fixtures, int keptMs)
{
    const QString text = QStringLiteral("%1 does not answer. Its %2 stay in the table for about %3 s more, in "
                                        "case it is restarting; what is asked of them meanwhile is not sent, until the node answers again.")
                             .arg(RDM_ConfigurationDetail::nodeName(ip, longName),
                                  fixtures == 1 ? QStringLiteral("fixture") : QStringLiteral("%1 fixtures").arg(fixtures))
                             .arg((keptMs + 999) / 1000);
    LOG_WARN(text);
    emit artNetNodeSilence(text);
}

void RDM_Configuration::onNodeSilenceOver(QString ip, QString longName, int removed)
{
    const QString node = RDM_ConfigurationDetail::nodeName(ip, longName);
    const QString text =
        removed > 0 ? QStringLiteral("%1 did not answer again: its %2 left the table.")
                          .arg(node, removed == 1 ? QStringLiteral("fixture") : QStringLiteral("%1 fixtures").arg(removed))
                    : QStringLiteral("%1 answers again; its fixtures are read again.").arg(node);
    LOG_WARN(text);
    emit artNetNodeSilence(text);
}

void RDM_Configuration::reportIdentifyOffUnconfirmed()
{
    if (!m_setter->isIdentifyEnabled())
        return;
    const QMap<qint64, QList<int>> selection = m_setter->identifySelection();
    QList<IdentifyMiss> missed;
    for (auto it = selection.constBegin(); it != selection.constEnd(); ++it)
        for (int subDevice : it.value())
            missed.append(IdentifyMiss{it.key(), subDevice, IdentifyMiss::NotConfirmed});
    onIdentifySwitched(false, int(missed.size()), missed);
}

void RDM_Configuration::forceKillApp()
{
    LOG_FUNCTION();
    if (!m_poller)
        return;
    // A pass in an exchange ends at its next check. Its answer may have to come
    // through this thread (the Art-Net replies do): the thread handles events until
    // the passes have ended, so the window does not freeze for the exchange's time-out.
    RDM_ParametersPoll *poller = std::exchange(m_poller, nullptr);
    poller->stop();
    if (!waitHandlingEvents(QDeadlineTimer(m_closeWaitMs), [poller] { return poller->tasksEnded(); }))
        LOG_WARN("Closing: a poll pass did not end in time");
    delete poller;
    // The process ends right after the window: stand-alone programming still on gets its
    // saved modes back, and a way back already queued or under way is waited for, with
    // the GUI handling events, for at most the close wait.
    if (m_setTiming)
        m_setTiming->endProgramming();
    if (!waitHandlingEvents(QDeadlineTimer(m_closeWaitMs), [this] { return !m_selectTable->jobsRunning(); })) {
        LOG_WARN("Closing: stand-alone work not finished in time");
        logModesNotRestored();
    }
}

void RDM_Configuration::logModesNotRestored() const
{
    QStringList left;
    for (const StandAlone_Commands::SavedModes &saved : m_selectTable->standAloneCommands()->restoreMap())
        left.append(saved.fixture);
    if (!left.isEmpty())
        LOG_WARN("Closing: saved stand-alone modes not restored in fixture(s):", left);
}

void RDM_Configuration::onDiscoveryRefresh(bool state)
{
    LOG_INFO(Q_FUNC_INFO, state);
    if (!m_reader)
        return;
    m_reader->onDiscoveryRefresh(state);
    // Calls still on their way to the reader (new fixtures, starts, stops) are dropped.
    QCoreApplication::removePostedEvents(m_reader, 0);
}

void RDM_Configuration::onRDMStarted()
{
    LOG_FUNCTION();
    emit emitRDMStarted();
}

void RDM_Configuration::onRDMStopped(bool isUSB)
{
    LOG_INFO(Q_FUNC_INFO, isUSB);
    emit emitRDMStopped(isUSB);
}

void RDM_Configuration::onNewFixtureDetected(qlonglong devUID, Fixture_ConnectionType type, ETH_Packet eth)
{
    LOG_INFO(Q_FUNC_INFO, QString::number(devUID, 16), int(type), eth.IP);
    if (m_reader)
        m_reader->clearDiscoveryRefresh();
    emit emitNewFixtureDetected(devUID, type, eth);
}

void RDM_Configuration::onExistingFixtureDisconnected(qlonglong devUID, ushort subDev)
{
    LOG_INFO("Existing Fixture Removed = ", QString::number(devUID, 16), subDev);
    // A fixture that comes back may have been switched off: its queue starts anew.
    if (subDev == 0)
        m_queuedAnswers->forget(devUID);
    m_identifyClaims.forget(devUID, subDev);
    emit emitExistingFixtureRemoved(devUID, subDev);
}

void RDM_Configuration::onExistingFixtureDisconnected(qlonglong devUID)
{
    onExistingFixtureDisconnected(devUID, 0);
}

void RDM_Configuration::onNewFixtureParametersReceived(RDM_ConfigParameters rdmParaObj)
{
    LOG_INFO("****************************************************************");
    LOG_INFO("Fixture Parameters Received");
    LOG_INFO("UID = ", QString::number(rdmParaObj.devUID.value, 16), rdmParaObj.manufacturerText(),
             rdmParaObj.modelText(), rdmParaObj.label.value);
    emit emitNewFixtureParameters(rdmParaObj);
}

void RDM_Configuration::onSetRDMParameter(SetRDMParameter setParameter)
{
    relayFromPage(IdentifyClaims::Page::Rdm, setParameter);
}

// Every page and window that lights fixtures feeds the setter's one identify selection,
// and the page stack may show one page before it hides the other: one letting its
// fixtures go takes from the selection only those no other page or window keeps.
void RDM_Configuration::relayFromPage(IdentifyClaims::Page page, const SetRDMParameter &request)
{
    const SetRDMParameter passed = m_identifyClaims.pass(page, request);
    if (passed.deviceList.isEmpty() && !request.deviceList.isEmpty())
        return;
    emit setRDMParameter(passed);
}

void RDM_Configuration::onSupportedFixtureParametersOfModelReceived(QString modelName, QStringList supportedParaList)
{
    LOG_INFO(Q_FUNC_INFO, modelName, supportedParaList.size());
    m_supportedParametersOfModel.insert(modelName, supportedParaList);
}

void RDM_Configuration::onUSBAbortOperations()
{
    LOG_FUNCTION();
    emit abortOperations(true);
}

void RDM_Configuration::onCableConnectionChanged(bool connected)
{
    LOG_INFO(Q_FUNC_INFO, connected);
    emit cableConnectionChanged(connected);
}

void RDM_Configuration::onETHAbortOperations()
{
    LOG_FUNCTION();
    emit abortOperations(false);
}

void RDM_Configuration::restartRecollectTimer(bool isJustStop)
{
    if (m_reader)
        m_reader->restartRecollectTimer(isJustStop);
}

void RDM_Configuration::restartRecollectTimer()
{
    restartRecollectTimer(false);
}

void RDM_Configuration::startPolling(bool isUSB)
{
    LOG_INFO(Q_FUNC_INFO, isUSB);
    // After forceKillApp there is no poller left to poll with.
    if (!m_poller)
        return;
    // The poller runs the pass on the global pool and keeps count of it, so that its
    // destructor can wait for the pass to end.
    m_poller->startPollPass(isUSB);
}

namespace RDM_ConfigurationDetail {
// Whether one table's filter group takes part in a choice: it offers the value, or the
// choice only filters again (no value, no selection).
bool takesPart(const Filter_Parameters &group, const QString &param, bool selection)
{
    return !group.availableValues.isEmpty()
           && (group.availableValues.contains(param) || (!selection && param.isEmpty()));
}
} // namespace RDM_ConfigurationDetail

void RDM_Configuration::filterRow(int column, const QString &param, bool selection, bool clearSelection)
{
    LOG_INFO(Q_FUNC_INFO, column, param, selection, clearSelection);
    if (clearSelection) {
        m_parameterVM->clearTableSelection();
        m_selectSelection->clear();
        // Scene editor: a filter click empties the editor's fixture list.
        m_selectTable->removeAllCTFixture();
        // Template runs
        m_templateSelection->clear();
        m_templateTable->uncheckAllFixtures();
    }
    if (column < 0 || column > 3)
        return;
    Filter_Parameters &pageGroup = m_parameterVM->filterGroup(column);
    Filter_Parameters &selectGroup = m_selectTable->filterGroup(column);
    const bool pageTakesPart = RDM_ConfigurationDetail::takesPart(pageGroup, param, selection);
    const bool selectTakesPart = RDM_ConfigurationDetail::takesPart(selectGroup, param, selection);
    if (!pageTakesPart && !selectTakesPart)
        return;
    if (pageTakesPart) {
        m_parameterVM->applyFilterChoice(column, param, selection);
        // Template runs
        m_templateProxy->filterRow(column, m_parameterVM->filterMap());
    }
    else if (!selection)
        pageGroup.selectedValues.removeOne(param);
    if (selectTakesPart) {
        if (!selection)
            selectGroup.selectedValues.removeOne(param);
        else if (!selectGroup.selectedValues.contains(param))
            selectGroup.selectedValues.append(param);
        m_selectTable->setSelectedAll(column, selectGroup.selectedValues.size() == selectGroup.availableValues.size());
        m_selectProxy->filterRow(column, m_selectTable->filterMap());
    } else if (!selection) {
        selectGroup.selectedValues.removeOne(param);
    }
}

void RDM_Configuration::clearFilter()
{
    LOG_INFO("Filter Clearing.....,");
    for (int group = 0; group < 4; ++group) {
        Filter_Parameters &pageGroup = m_parameterVM->filterGroup(group);
        Filter_Parameters &selectGroup = m_selectTable->filterGroup(group);
        if (!pageGroup.selectedValues.isEmpty()) {
            pageGroup.selectedValues.clear();
            selectGroup.selectedValues.clear();
            filterRow(group, QString(), false, true);
            m_parameterVM->setSelectedAll(group, m_parameterVM->isSelectedAll(group));
            m_selectTable->setSelectedAll(group, m_selectTable->isSelectedAll(group));
        } else if (!selectGroup.selectedValues.isEmpty()) {
            selectGroup.selectedValues.clear();
            filterRow(group, QString(), false, true);
            m_selectTable->setSelectedAll(group, m_selectTable->isSelectedAll(group));
        }
    }
}

// ---- Template runs -----------------------------------------------------------------

bool RDM_Configuration::applySettingsTemplate(const QString &fixtureModelName, const QString &templateFileName)
{
    LOG_INFO(Q_FUNC_INFO, fixtureModelName, templateFileName);
    if (m_templateRun) {
        // A run still writing keeps its run.
        if (settingsTemplateRunning()) {
            LOG_WARN("Settings template refused: another run is still writing");
            return false;
        }
        dropAutoIncrementPage();
        dropTemplateRun();
    }
    m_templateRun = new RDM_TemplateApply(getUSBCommunication(), getETHCommunication(), m_templateTable, fixtureModelName,
                                         templateFileName);
    m_templateRun->shareQueuedAnswers(m_queuedAnswers);
    connect(m_templateRun, &RDM_TemplateApply::sendSettingsTemplateProgressMessage, this,
            &RDM_Configuration::onSettingsTemplateProgressMessage, Qt::QueuedConnection);
    connect(m_templateRun, &RDM_TemplateApply::sendSettingsTemplateCompleted, this,
            &RDM_Configuration::onSettingsTemplateCompleted, Qt::QueuedConnection);
    connect(m_templateRun, &RDM_TemplateApply::showAutoIncrement, this, &RDM_Configuration::loadAutoIncrementPage,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
    connect(m_templateRun, &RDM_TemplateApply::sendModifiedFixture, m_parameterVM,
            &RDM_ParametersVM::onReceivedModifiedParameters, Qt::QueuedConnection);
    connect(m_templateRun, &RDM_TemplateApply::sendModifiedFixture, m_selectTable,
            &RDM_SelectTableModel::onModifiedParametersReceived, Qt::QueuedConnection);
    connect(m_templateRun, &RDM_TemplateApply::queuedMessageTaken, m_poller,
            &RDM_ParametersPoll::onQueuedMessageTaken, Qt::QueuedConnection);
    // A fixture that leaves while the run writes is asked nothing more: told at once
    // rather than after its retries. The run takes it on whichever thread it is on.
    connect(this, &RDM_Configuration::emitExistingFixtureRemoved, m_templateRun, &RDM_TemplateApply::fixtureLeft,
            Qt::DirectConnection);
    // One found again (the cable put back, its node answering again) is written again:
    // the auto-increment page keeps the run long after it left.
    connect(this, &RDM_Configuration::emitNewFixtureDetected, m_templateRun, &RDM_TemplateApply::fixtureBack,
            Qt::DirectConnection);
    // The cable heard gone names the cause for the fixtures on it that it cut short.
    connect(this, &RDM_Configuration::cableConnectionChanged, m_templateRun,
            &RDM_TemplateApply::cableConnectionChanged, Qt::DirectConnection);
    m_templateRun->startThread();
    return true;
}

bool RDM_Configuration::settingsTemplateRunning() const
{
    if (!m_templateRun)
        return false;
    const bool running = m_templateRun->thread() != thread();
    const bool writing = m_autoIncrTable && m_autoIncrTable->updateStatus();
    return running || writing;
}

void RDM_Configuration::abortSettingsTemplate()
{
    if (m_templateRun)
        RDM_TemplateApply::requestAbort();
}

void RDM_Configuration::onSettingsTemplateProgressMessage(QString msg, int percent)
{
    m_templateProgressMsg = msg;
    m_templateProgress = percent;
    emit settingsTemplateProgressMsgChanged();
}

void RDM_Configuration::onSettingsTemplateCompleted(bool isSuccess)
{
    LOG_INFO("Settings Template isSuccess = ", isSuccess);
    QString text = (isSuccess ? QStringLiteral("Successfully Applied Settings Template To ")
                              : QStringLiteral("Failed To Apply Settings Template To "))
                   + (m_templateRun ? m_templateRun->getFixtureModelName() : QString());
    // The run has finished writing its report before it reported completion. The log
    // names every fixture; the text shown names the first ones and how many more, so
    // that a rig of hundreds that all failed still gives a readable result.
    const TemplateApplyReport report = m_templateRun ? m_templateRun->report() : TemplateApplyReport();
    const QString failures = report.failureText();
    if (!isSuccess && !failures.isEmpty()) {
        LOG_WARN("Settings template: ", failures);
        text += QLatin1Char('\n') + report.shownFailureText();
    }
    // Entries of the template the run left out (the window does not show them), success
    // or not: the user learns the file holds more than was applied.
    const QString notes = report.shownNotesText();
    if (!notes.isEmpty())
        text += QLatin1Char('\n') + notes;
    dropTemplateRun();
    m_templateProgressMsg = text;
    // A run that failed or was cancelled keeps the progress it reached.
    if (isSuccess)
        m_templateProgress = 100;
    emit settingsTemplateProgressMsgChanged();
    emit settingTemplateDone(isSuccess);
}

void RDM_Configuration::dropTemplateRun()
{
    if (!m_templateRun)
        return;
    m_templateRun->stopThread();
    delete m_templateRun;
    m_templateRun = nullptr;
}

void RDM_Configuration::dropAutoIncrementPage()
{
    delete m_autoIncrSelection;
    m_autoIncrSelection = nullptr;
    if (m_autoIncrProxy)
        m_autoIncrProxy->setSourceModel(nullptr);
    delete m_autoIncrProxy;
    m_autoIncrProxy = nullptr;
    // Waits for a write still running.
    delete m_autoIncrTable;
    m_autoIncrTable = nullptr;
}

void RDM_Configuration::loadAutoIncrementPage()
{
    LOG_FUNCTION();
    // Only a run that handed over (a late hand-over of a run already replaced is not).
    if (!m_templateRun || m_templateRun->thread() != thread() || !m_templateRun->autoIncrementFlag())
        return;
    m_templateRun->stopThread();
    dropAutoIncrementPage();
    m_templateRun->generateAutoTable();
    m_autoIncrTable = new RDM_AutoIncrement(m_templateRun);
    m_autoIncrProxy = new RDM_ParameterSortFilter(m_autoIncrTable, QStringLiteral("FC_AUTO_PAGE"));
    m_autoIncrProxy->setSortRole(RDM_AutoIncrement::ParameterValueRole);
    m_autoIncrProxy->filterColumn(m_autoIncrTable->getFilterColumns());
    m_autoIncrSelection = new QItemSelectionModel(m_autoIncrProxy);
    connect(this, &RDM_Configuration::emitUpdateAutoIncrModel, m_autoIncrTable, &RDM_AutoIncrement::onUpdateModel,
            Qt::DirectConnection);
    connect(
        m_autoIncrTable, &RDM_AutoIncrement::setRDMParameter, this,
        [this](SetRDMParameter request) { relayFromPage(IdentifyClaims::Page::AutoIncrement, request); },
        Qt::QueuedConnection);
    // The write reports from a pool thread; the table changes on the GUI thread only.
    connect(m_templateRun, &RDM_TemplateApply::setAutoIncProgress, m_autoIncrTable, &RDM_AutoIncrement::setProgressBar,
            Qt::QueuedConnection);
    emit openAICPage();
    emit autoIncrTableModelChanged();
    emit emitUpdateAutoIncrModel();
}
