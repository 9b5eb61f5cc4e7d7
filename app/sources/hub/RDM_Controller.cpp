/*
 * Decides when RDM runs on its two links, the USB cable and Art-Net, and wires the transports,
 * discovery and the configuration hub together. Page changes, popup changes and link reports end
 * in a start or a stop of a link; the stop for a page that was left goes through a pool task and a
 * queued signal, so a quick return can still cancel it. A stop handles events while it waits, so
 * other calls can arrive in the middle of it; the stopping and restart flags and the list of
 * deferred stops put these in order. Teardown runs from the hub through discovery to the
 * transports.
 */
#include "hub/RDM_Controller.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include "hub/RDM_Configuration.h"
#include "LogMacros.h"
#include "rdm/transport/RDM_ARTNET_Communication.h"
#include "rdm/transport/RDM_Communication.h"
#include "rdm/discovery/RDM_Discovery_Thread.h"
#include "rdm/transport/RDM_Links.h"
#include "hub/RDM_MetaTypes.h"
#include "rdm/transport/RDM_USB_Communication.h"
#include "rdm/transport/ConnectionLinkSettings.h"
#include "communication/ConnectionSettings.h"
#include "library/FwFilehandler.h"
#include "utility/StoreIfChanged.h"

namespace RDM_ControllerDetail {
// Returns a reference to the pointer, so that instance() can fill it and destroyInstance() can
// clear it.
RDM_Controller *&theInstance()
{
    static RDM_Controller *controller = nullptr;
    return controller;
}

// Discovery and the RDM workers run threads of their own that use the transports
// and the cable facade: they end while the application still exists, not at some
// point of the static destruction that follows.
void destroyInstance()
{
    // The shared pointer is cleared before the delete: code that calls instance() while the
    // destructor runs gets null, not a half-destroyed controller.
    RDM_Controller *controller = theInstance();
    theInstance() = nullptr;
    delete controller;
}
} // namespace RDM_ControllerDetail

RDM_Controller *RDM_Controller::instance()
{
    // The static initialiser runs once, even with several threads calling. It does not run again
    // after destroyInstance(), so from then on instance() returns null instead of building a
    // second controller.
    static const bool created = [] {
        ConnectionSettings *settings = ConnectionSettings::getInstance();
        auto *usb = new RDM_USB_Communication(nullptr);
        auto *artnet = new RDM_ARTNET_Communication(nullptr, ConnectionLinkSettings::of(settings));
        // The reader and poller ask the firmware library for the newest firmware of a model.
        FwFilehandler *library = FwFilehandler::getInstance();
        RDM_ControllerDetail::theInstance() =
            new RDM_Controller(usb, artnet, settings, RDM_ControllerTimings(), RDM_DiscoveryTimings(),
                               RDM_ConfigurationTimings(), nullptr,
                               [library](quint16 model) { return library->getLatestVersion(model); });
        // Qt calls post routines from the destructor of the application object, which is what
        // makes the teardown happen while the application still exists.
        qAddPostRoutine(RDM_ControllerDetail::destroyInstance);
        return true;
    }();
    Q_UNUSED(created);
    return RDM_ControllerDetail::theInstance();
}

// The transports stay the property of the caller: the destructor deinitialises them but does not
// delete them. Discovery and the hub are created without a parent, because they have to be deleted
// by hand in a fixed order.
RDM_Controller::RDM_Controller(RDM_Communication *usbComm, RDM_Communication *artnetComm,
                               ConnectionSettings *settings, const RDM_ControllerTimings &timings,
                               const RDM_DiscoveryTimings &discoveryTimings,
                               const RDM_ConfigurationTimings &configurationTimings, QObject *parent,
                               RDM_LatestFirmwareLookup latestFirmware)
    : QObject(parent), m_usbComm(usbComm), m_artnetComm(artnetComm), m_settings(settings), m_timings(timings)
{
    LOG_FUNCTION();
    // This comes before the connections: a queued connection copies its arguments into an event
    // and can do so only for types the meta-object system knows.
    RDM_MetaTypes::registerAll();

    // The transports.
    if (auto *usb = dynamic_cast<QObject *>(m_usbComm))
        connect(this, SIGNAL(usb_abortOperations()), usb, SLOT(abortOperations()));
    // Null when the caller passed another implementation of the transport. Such a transport gets
    // only the abort connection, made by slot name since its static type is no QObject; the
    // Art-Net signals further down are then left out.
    auto *artnet = dynamic_cast<RDM_ARTNET_Communication *>(m_artnetComm);
    if (artnet) {
        connect(this, &RDM_Controller::eth_abortOperations, artnet, &RDM_ARTNET_Communication::abortOperations);
        connect(m_settings, &ConnectionSettings::currentIPChanged, artnet, &RDM_ARTNET_Communication::reInit_Device);
        connect(m_settings, &ConnectionSettings::currentSUBChanged, artnet, &RDM_ARTNET_Communication::reInit_Device);
        // The call may come from inside the transport's own work, so it is only posted here.
        // ethernet_ReinitCalled() then runs from the event loop, on this object's thread.
        artnet->setEthernetReinitCall([this] {
            QMetaObject::invokeMethod(this, &RDM_Controller::ethernet_ReinitCalled, Qt::QueuedConnection);
        });
    } else if (auto *other = dynamic_cast<QObject *>(m_artnetComm)) {
        connect(this, SIGNAL(eth_abortOperations()), other, SLOT(abortOperations()));
    }
    // Queued, since stopRDM is emitted from a pool thread as well. A stop therefore never runs
    // inside the code that asked for it, and the page may have changed again by the time it
    // arrives.
    connect(this, &RDM_Controller::stopRDM, this, &RDM_Controller::onStopRequested, Qt::QueuedConnection);

    // Discovery.
    m_discovery = new RDM_Discovery_Thread(m_usbComm, m_artnetComm, nullptr, discoveryTimings,
                                           ConnectionLinkSettings::of(m_settings));
    connect(this, &RDM_Controller::emitCurrentPage, m_discovery, &RDM_Discovery_Thread::onUpdateCurrentPage,
            Qt::DirectConnection);
    connect(this, &RDM_Controller::emitCurrentPopup, m_discovery, &RDM_Discovery_Thread::onUpdatePopupPage,
            Qt::DirectConnection);
    // The aborts are direct: they have taken effect in discovery when the emit returns.
    // stopRDM_Protocol() relies on this, as it starts to wait right after emitting them.
    connect(this, &RDM_Controller::usb_abortOperations, m_discovery, &RDM_Discovery_Thread::onUSBAbortOperations,
            Qt::DirectConnection);
    connect(this, &RDM_Controller::eth_abortOperations, m_discovery, &RDM_Discovery_Thread::onETHAbortOperations,
            Qt::DirectConnection);
    connect(this, &RDM_Controller::emitFixtureDiscoveryModeChange, m_discovery,
            &RDM_Discovery_Thread::onFixtureDiscoveryModeChanged, Qt::DirectConnection);
    // The indicator is a QML property: it changes on this object's thread only.
    connect(m_discovery, &RDM_Discovery_Thread::emitDiscoveryStarted, this, &RDM_Controller::onDiscoveryStarted,
            Qt::QueuedConnection);
    if (artnet) {
        connect(artnet, &RDM_ARTNET_Communication::emitArtPollReply, m_discovery,
                &RDM_Discovery_Thread::onArtPollReply, Qt::DirectConnection);
        connect(artnet, &RDM_ARTNET_Communication::emitNewFixture, m_discovery,
                &RDM_Discovery_Thread::onNewDiscovered, Qt::DirectConnection);
        connect(artnet, &RDM_ARTNET_Communication::emitFixturesGone, m_discovery,
                &RDM_Discovery_Thread::onFixturesGone, Qt::DirectConnection);
        connect(artnet, &RDM_ARTNET_Communication::emitFixturesMoved, m_discovery,
                &RDM_Discovery_Thread::onFixturesMoved, Qt::DirectConnection);
        connect(artnet, &RDM_ARTNET_Communication::emitUidListedTwice, m_discovery,
                &RDM_Discovery_Thread::onUidListedTwice, Qt::DirectConnection);
        connect(artnet, &RDM_ARTNET_Communication::emitAbort, m_discovery, &RDM_Discovery_Thread::onETH_Aborted,
                Qt::DirectConnection);
        connect(artnet, &RDM_ARTNET_Communication::startETH_RDM_AfterIpRebind, m_discovery,
                &RDM_Discovery_Thread::onStartETH_RDM_AfterIpRebind, Qt::DirectConnection);
        connect(artnet, &RDM_ARTNET_Communication::emitError, this, &RDM_Controller::setEthIndication,
                Qt::DirectConnection);
        connect(this, &RDM_Controller::emitCurrentPage, artnet, &RDM_ARTNET_Communication::onUpdateCurrentPage,
                Qt::DirectConnection);
        connect(this, &RDM_Controller::emitCurrentPopup, artnet, &RDM_ARTNET_Communication::onUpdateCurrentPopup,
                Qt::DirectConnection);
        // With artnet as the context object the lambda is queued to the thread of the transport,
        // not run on the one where discovery removed the fixture. The second argument is dropped
        // there.
        connect(
            m_discovery, &RDM_Discovery_Thread::emitRemovedFixtureFromList, artnet,
            [artnet](qlonglong devUID, ushort) { artnet->onRemovedFixtureFromList(devUID); }, Qt::QueuedConnection);
    }
    connect(this, &RDM_Controller::emitStartedRDM, m_discovery, &RDM_Discovery_Thread::onStartedRDM,
            Qt::QueuedConnection);
    connect(this, &RDM_Controller::emitStopedRDM, m_discovery, &RDM_Discovery_Thread::onStopedRDM,
            Qt::QueuedConnection);
    // The queued hop moves the signal to this object's thread. The direct connection to the hub
    // below then delivers new fixtures on that thread too, not on discovery's.
    connect(m_discovery, &RDM_Discovery_Thread::emitAddedNewFixtureToList, this,
            &RDM_Controller::emitAddedNewFixtureToList, Qt::QueuedConnection);
    connect(this, &RDM_Controller::emitDeviceConnectionState, m_discovery,
            &RDM_Discovery_Thread::onDeviceConnectionStateChanged, Qt::QueuedConnection);
    // The hub's signals of the same names are forwarded directly as well, so a type update or a
    // removal from the hub runs in discovery on the thread that emitted it, before the emit
    // returns.
    connect(this, &RDM_Controller::emitUpdateFixtureType, m_discovery, &RDM_Discovery_Thread::updateFixtureType,
            Qt::DirectConnection);
    connect(this, &RDM_Controller::removeFixture, m_discovery, &RDM_Discovery_Thread::removeFixture,
            Qt::DirectConnection);
    // Discovery knows the page and popup from the start.
    m_discovery->onUpdateCurrentPage(Main_PageNames::Page(m_currentPage));
    // Without these two calls discovery would learn the page and popup at their first change only,
    // since the update methods return early when nothing changed.
    m_discovery->onUpdatePopupPage(Main_PageNames::PopupName(m_currentPopup));

    // The configuration hub.
    m_configuration = new RDM_Configuration(m_usbComm, m_artnetComm, nullptr, configurationTimings, std::move(latestFirmware));
    connect(this, &RDM_Controller::usb_abortOperations, m_configuration, &RDM_Configuration::onUSBAbortOperations,
            Qt::DirectConnection);
    connect(this, &RDM_Controller::eth_abortOperations, m_configuration, &RDM_Configuration::onETHAbortOperations,
            Qt::DirectConnection);
    connect(this, &RDM_Controller::emitStartedRDM, m_configuration, &RDM_Configuration::onRDMStarted,
            Qt::QueuedConnection);
    connect(this, &RDM_Controller::emitStopedRDM, m_configuration, &RDM_Configuration::onRDMStopped,
            Qt::QueuedConnection);
    connect(this, &RDM_Controller::emitAddedNewFixtureToList, m_configuration,
            &RDM_Configuration::onNewFixtureDetected, Qt::DirectConnection);
    connect(m_discovery, &RDM_Discovery_Thread::emitRemovedFixtureFromList, m_configuration,
            qOverload<qlonglong, ushort>(&RDM_Configuration::onExistingFixtureDisconnected), Qt::QueuedConnection);
    connect(this, &RDM_Controller::emitFixtureIdentifyModeChange, m_configuration,
            &RDM_Configuration::onFixtureIdentifyModeChanged, Qt::DirectConnection);
    connect(this, &RDM_Controller::emitCurrentPage, m_configuration, &RDM_Configuration::emitUpdateCurrentPage,
            Qt::DirectConnection);
    connect(this, &RDM_Controller::emitCurrentPopup, m_configuration, &RDM_Configuration::emitUpdateCurrentPopup,
            Qt::DirectConnection);
    connect(m_configuration, &RDM_Configuration::emitDiscoveryStarted, this, &RDM_Controller::onDiscoveryStarted,
            Qt::QueuedConnection);
    connect(m_discovery, &RDM_Discovery_Thread::emitUpdateEthPacket, m_configuration,
            &RDM_Configuration::emitUpdateEthPacket, Qt::QueuedConnection);
    connect(m_discovery, &RDM_Discovery_Thread::uidOnTwoLinks, m_configuration, &RDM_Configuration::onUidOnTwoLinks,
            Qt::QueuedConnection);
    connect(m_discovery, &RDM_Discovery_Thread::cableSearchUnresolved, m_configuration,
            &RDM_Configuration::onCableSearchUnresolved, Qt::QueuedConnection);
    connect(m_discovery, &RDM_Discovery_Thread::nodeNotAnswering, m_configuration,
            &RDM_Configuration::onNodeNotAnswering, Qt::QueuedConnection);
    connect(m_discovery, &RDM_Discovery_Thread::nodeSilenceOver, m_configuration,
            &RDM_Configuration::onNodeSilenceOver, Qt::QueuedConnection);
    connect(m_configuration, &RDM_Configuration::emitUpdateFixtureType, this, &RDM_Controller::emitUpdateFixtureType,
            Qt::DirectConnection);
    connect(m_configuration, &RDM_Configuration::removeFixture, this, &RDM_Controller::removeFixture,
            Qt::DirectConnection);
}

RDM_Controller::~RDM_Controller()
{
    LOG_FUNCTION();
    // A stop task still in the pool emits on this object: let it finish first.
    QElapsedTimer waited;
    // The count drops only after a task has made its last emit, so zero means no task touches this
    // object any more. The wait gives up after 10 seconds.
    waited.start();
    while (m_stopTasks.load() > 0 && waited.elapsed() < 10000)
        QThread::msleep(1);
    // Discovery starts nothing new. The hub goes first: it lets the work the user queued
    // reach the fixtures (this thread handling the Art-Net replies meanwhile), switches
    // identify off and aborts both links.
    if (m_discovery) {
        // Called directly on discovery instead of through the abort signals, which would also
        // abort the transports and the hub while the hub still has queued work to send.
        m_discovery->onUSBAbortOperations();
        m_discovery->onETHAbortOperations();
    }
    delete m_configuration;
    m_configuration = nullptr;
    // Every exchange still running ends now: discovery's thread is awaited below on this
    // thread, which the Art-Net replies would need.
    emit usb_abortOperations();
    emit eth_abortOperations();
    delete m_discovery;
    m_discovery = nullptr;
    // The transports close last, when the hub and discovery, which both work through them, are
    // gone.
    if (m_usbComm)
        m_usbComm->deinit_Device();
    if (m_artnetComm)
        m_artnetComm->deinit_Device();
}

RDM_ParametersVM *RDM_Controller::getParameterVM() const
{
    return m_configuration ? m_configuration->getParameterVM() : nullptr;
}

bool RDM_Controller::isRdmPage(int page)
{
    return RDM_Links::isRdmPage(page);
}

// RDM has two independent reasons to run: an RDM page, or the connection settings popup over any
// page. Starts, stops and dropped stops are decided by this one test, on the values at the time of
// the call.
bool RDM_Controller::isRdmWanted() const
{
    return isRdmPage(m_currentPage) || m_currentPopup == Main_PageNames::CONNECTION_SETTINGS;
}

// ---------------------------------------------------------------- QML calls

void RDM_Controller::notifyFixtureDiscoveryModeChange(bool flag)
{
    LOG_INFO(Q_FUNC_INFO, flag);
    emit emitFixtureDiscoveryModeChange(flag);
}

void RDM_Controller::notifyFixtureIdentifyModeChange(bool flag)
{
    LOG_INFO(Q_FUNC_INFO, flag);
    storeIfChanged(this, m_identifyMode, flag, &RDM_Controller::emitFixtureIdentifyModeChange);
}

void RDM_Controller::updateCurrentPage(int pageName)
{
    LOG_INFO(Q_FUNC_INFO, m_currentPage, pageName);
    if (pageName == m_currentPage)
        return;
    // Stored before the emit and before manageRDM(), because isRdmWanted() reads it. m_lastPage
    // still holds the page being left until the end.
    m_currentPage = pageName;
    // Only a change between the two kinds of page matters: going from one RDM page to another
    // leaves the links running. With the connection settings popup open RDM is wanted on both
    // sides, so nothing is started or stopped; closing the popup later settles it.
    const bool crossing = isRdmPage(m_lastPage) != isRdmPage(pageName);
    emit emitCurrentPage(Main_PageNames::Page(pageName));
    if (crossing && m_currentPopup != Main_PageNames::CONNECTION_SETTINGS)
        manageRDM();
    m_lastPage = pageName;
}

void RDM_Controller::updateCurrentPopup(int popupName)
{
    LOG_INFO(Q_FUNC_INFO, m_currentPopup, popupName);
    if (popupName == m_currentPopup)
        return;
    m_currentPopup = popupName;
    emit emitCurrentPopup(Main_PageNames::PopupName(popupName));
    // On an RDM page the popup makes no difference to isRdmWanted(). On other pages opening the
    // connection settings starts RDM, and closing them stops it.
    if (!isRdmPage(m_lastPage))
        manageRDM();
}

void RDM_Controller::update_USBConnectionState(bool isConnected, bool isUSBCalled)
{
    LOG_INFO(Q_FUNC_INFO, isConnected, isUSBCalled);
    // The jobs working through the cable hear of it whichever page shows.
    if (isUSBCalled && isConnected != m_cablePresenceTold && m_configuration) {
        // Remembered so that the hub hears of the cable only when its presence changes, although
        // this method also runs on page changes.
        m_cablePresenceTold = isConnected;
        m_configuration->onCableConnectionChanged(isConnected);
    }
    m_usbConnected = !m_settings->isUSB();
    const bool eth = m_settings->isEth();
    // Discovery still learns the state, but no link is started or stopped while nobody needs RDM.
    if (!isRdmWanted()) {
        emit emitDeviceConnectionState(isConnected, eth);
        return;
    }
    LOG_INFO("\n====== update_USBConnectionState ");
    LOG_INFO("UPDATE FROM         : ", isUSBCalled ? "USB" : "Ethernet");
    LOG_INFO("USB STATUS          : ", isConnected);
    LOG_INFO("ETH STATUS          : ", eth);
    LOG_INFO("CurrentPage         : ", m_currentPage);
    LOG_INFO("Current Popup       : ", m_currentPopup);
    LOG_INFO("ISRDM's PAGE        : YES");
    // The link that reported: the cable's own state, or the Ethernet setting.
    bool &initStatus = isUSBCalled ? m_usbInitStatus : m_ethInitStatus;
    // These references pick the flags of one link, so the code below writes through to the members
    // of the link that reported and leaves the other alone.
    bool &deviceConnected = isUSBCalled ? m_usbDeviceConnected : m_ethDeviceConnected;
    const bool connected = isUSBCalled ? isConnected : eth;
    LOG_INFO("RDM INIT STS        : ", initStatus);
    LOG_INFO("DEVICE PREV/CUR STS : ", deviceConnected, connected);
    deviceConnected = connected;
    // The budget is refilled here and not in startRDM_Protocol(), which the retries call
    // themselves; refilled there, it would never run out.
    if (isUSBCalled && connected)
        m_cableRetriesLeft = m_timings.cableOpenRetries; // each report of the cable may be tried again
    emit emitDeviceConnectionState(isConnected, eth);
    if (connected) {
        startRDM_Protocol(isUSBCalled);
    } else if (initStatus) {
        // Cleared before the stop. stopRDM_Protocol() does not depend on it: it checks whether RDM
        // was started on the link.
        initStatus = false;
        stopRDM_Protocol(isUSBCalled);
    }
}

// ---------------------------------------------------------------- start and stop

void RDM_Controller::startRDM_Protocol(bool isUSB)
{
    const int link = isUSB ? 0 : 1;
    RDM_Communication *transport = isUSB ? m_usbComm : m_artnetComm;
    bool &initStatus = isUSB ? m_usbInitStatus : m_ethInitStatus;
    const bool connected = isUSB ? m_usbDeviceConnected : m_ethDeviceConnected;
    bool &started = isUSB ? m_usbRdmStarted : m_ethRdmStarted;
    const char *name = isUSB ? "USB" : "ETH";

    // The flag is a cached copy of the transport's state, so it is refreshed when it is still
    // false; the transport may have been initialised elsewhere.
    if (!initStatus && transport)
        initStatus = transport->getDeviceInitStatus() != 0;
    LOG_INFO(QStringLiteral("====== %1 startRDM_Protocol ").arg(QLatin1String(name)));
    LOG_INFO("RDM INIT STS      : ", initStatus);
    LOG_INFO("DEV CON STATUS    : ", connected);
    LOG_INFO("RDM STARTED  [0]  : ", started);
    LOG_INFO("HANDLER CREATED   : ", transport != nullptr);
    if (transport)
        LOG_INFO(QStringLiteral("getDeviceInitStatus %1 [0] : ").arg(QLatin1String(name)), transport->getDeviceInitStatus());
    if (m_stopping[link]) {
        // A stop of this link is waiting for its identify-off; start again after it.
        LOG_INFO(name, " start deferred until the running stop is done");
        // Only a note is left, since the stop is further down this very call stack. It starts the
        // link itself at its end, if RDM is still wanted then.
        m_restartAfterStop[link] = true;
        return;
    }
    // A start of a running link does nothing, so callers may ask for it on every page change or
    // report.
    if (!transport || started || !connected)
        return;
    if (!transport->getDeviceInitStatus() && !initStatus) {
        // Zero means the device could not be opened. Only the cable is tried again by timer;
        // Ethernet waits for the next report or page change.
        if (transport->init_Device() == 0) {
            LOG_INFO(isUSB ? "USB Device Not Connected" : "ETH Device Not Connected");
            if (isUSB)
                retryCableStartLater();
            return;
        }
        initStatus = transport->getDeviceInitStatus() != 0;
    }
    LOG_INFO(QStringLiteral("getDeviceInitStatus %1 [1] : ").arg(QLatin1String(name)), transport->getDeviceInitStatus());
    if (!started) {
        if (isUSB) {
            if (transport->getDeviceInitStatus())
                started = transport->send_Start_RDM_Message();
        } else {
            started = transport->send_Start_RDM_Message();
        }
        // Receivers hear of the start only once the start message went out. A cable that opened
        // but did not take the message is retried like one that did not open.
        if (started)
            emit emitStartedRDM();
        else if (isUSB)
            retryCableStartLater();
    }
    LOG_INFO(QStringLiteral("%1 RDM STARTED  [1]  : ").arg(QLatin1String(name)), started, "\n========");
}

// One timer at a time, and each one uses up a retry. With cableOpenRetries at 3, a cable that
// keeps failing gets four attempts: the first one and three retries, after which the count is 0
// and this returns.
void RDM_Controller::retryCableStartLater()
{
    if (m_cableRetryPending || m_cableRetriesLeft <= 0)
        return;
    --m_cableRetriesLeft;
    m_cableRetryPending = true;
    LOG_INFO("USB RDM not started with the cable present; trying again in ", m_timings.cableOpenRetryMs, " ms");
    QTimer::singleShot(m_timings.cableOpenRetryMs, this, [this] {
        // Cleared before the new attempt, or a failure in it could not schedule the next one. The
        // conditions are tested afresh because the user may have left the page or pulled the cable
        // during the delay.
        m_cableRetryPending = false;
        if (isRdmWanted() && m_usbDeviceConnected && !m_usbRdmStarted)
            startRDM_Protocol(true);
    });
}

void RDM_Controller::waitAfterAbort()
{
    // The identify-off runs on the setter's thread and, over Art-Net, needs this
    // thread's receive path: keep handling events instead of sleeping.
    QElapsedTimer elapsed;
    elapsed.start();
    auto identifyPending = [this] { return m_configuration && m_configuration->pendingIdentifyOff() > 0; };
    // The pause is a minimum, the identify-off wait a limit. With 100 and 2000 ms, the loop ends
    // after about 100 ms if nothing is pending, after about 700 if the last identify-off finishes
    // then, and after about 2000 if it never does.
    while (elapsed.elapsed() < m_timings.stopPauseMs
           || (identifyPending() && elapsed.elapsed() < m_timings.identifyOffWaitMs)) {
        // User input is held back until later, but timers, queued signals and link reports are
        // delivered here, so this class can be entered again before the loop ends.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 5);
        QThread::msleep(1);
    }
    if (identifyPending()) {
        // The fixtures may be left flashing: the user reads which.
        LOG_WARN("Identify off not confirmed before the stop");
        m_configuration->reportIdentifyOffUnconfirmed();
    }
}

void RDM_Controller::stopRDM_Protocol(bool isUSB)
{
    const int link = isUSB ? 0 : 1;
    RDM_Communication *transport = isUSB ? m_usbComm : m_artnetComm;
    bool &initStatus = isUSB ? m_usbInitStatus : m_ethInitStatus;
    bool &started = isUSB ? m_usbRdmStarted : m_ethRdmStarted;
    const char *name = isUSB ? "USB" : "ETH";

    LOG_INFO(QStringLiteral("====== %1 stopRDM_Protocol ").arg(QLatin1String(name)));
    LOG_INFO("RDM INIT STS [0]  : ", initStatus);
    LOG_INFO("DEV CON STATUS    : ", isUSB ? m_usbDeviceConnected : m_ethDeviceConnected);
    LOG_INFO("RDM STARTED  [0]  : ", started);
    if (transport)
        LOG_INFO(QStringLiteral("getDeviceInitStatus %1 [0] : ").arg(QLatin1String(name)), transport->getDeviceInitStatus());
    // Also ends a second stop of the same link, which can come in while the first one waits.
    if (!transport || !started || m_stopping[link])
        return;
    // Set before the aborts and the wait, so that whatever arrives during them finds the stop in
    // progress.
    m_stopping[link] = true;

    // When one link fails while RDM is still wanted, only that link is aborted and the other works
    // on. When RDM is not wanted at all, both are.
    const bool wanted = isRdmWanted();
    if (isUSB) {
        emit usb_abortOperations();
        if (!wanted)
            emit eth_abortOperations();
    } else {
        if (!wanted)
            emit usb_abortOperations();
        emit eth_abortOperations();
    }
    waitAfterAbort();

    // Read again: the link may have gone while this thread handled events.
    const bool connected = isUSB ? m_usbDeviceConnected : m_ethDeviceConnected;
    if (started) {
        const bool ok = transport->send_Stop_RDM_Message();
        started = !ok;
        // If the stop message failed on a link that is still connected, no stop is announced. If
        // the link is gone it is announced all the same, since no message could get through.
        if (ok || !connected)
            emit emitStopedRDM(isUSB);
    }
    // Cleared whatever the result, otherwise startRDM_Protocol() would take the link for running
    // and never start it again.
    started = false;
    if (transport->getDeviceInitStatus()) {
        transport->deinit_Device();
        // Read back after closing, so that the next start sees the closed device and calls
        // init_Device() again.
        initStatus = transport->getDeviceInitStatus() != 0;
    }
    LOG_INFO(QStringLiteral("%1 Stop RDM Done ...").arg(QLatin1String(name)));
    // Must come before the restart below, which would otherwise only be deferred again.
    m_stopping[link] = false;
    if (m_restartAfterStop[link]) {
        m_restartAfterStop[link] = false;
        if (isRdmWanted())
            startRDM_Protocol(isUSB);
    }
    // One request per turn, and the flags are tested each time, because onStopRequested() may run
    // a whole stop, with its own wait, before it returns.
    while (!m_deferredStops.isEmpty() && !m_stopping[0] && !m_stopping[1])
        onStopRequested(m_deferredStops.takeFirst());
}

void RDM_Controller::onStopRequested(bool isUSB)
{
    const int link = isUSB ? 0 : 1;
    // This test comes before the page stop is counted down: a deferred request passes through here
    // again and must be counted once only.
    if (m_stopping[0] || m_stopping[1]) {
        // A stop is waiting for its identify-off while this thread handles events:
        // one stop after the other.
        m_deferredStops.append(isUSB);
        return;
    }
    // Only stops caused by leaving a page are counted, and only they may be dropped. Example: the
    // user leaves with the cable running, the count becomes 1, and returns before the signal
    // arrives; the count goes back to 0 and the link keeps running.
    if (m_pageStops[link] > 0) {
        --m_pageStops[link];
        // The user came back to an RDM page before this stop arrived.
        if (isRdmWanted()) {
            LOG_INFO("RDM wanted again, stop dropped ", isUSB);
            return;
        }
    }
    stopRDM_Protocol(isUSB);
}

void RDM_Controller::manageRDM()
{
    LOG_INFO("Manage RDM ", m_usbRdmStarted, m_ethRdmStarted, m_usbConnected);
    if (!isRdmWanted()) {
        // Copied on this thread, so the pool task does not read the flags while they change here.
        const bool usb = m_usbRdmStarted;
        const bool eth = m_ethRdmStarted;
        if (usb)
            ++m_pageStops[0];
        if (eth)
            ++m_pageStops[1];
        // Raised before the task is handed over, so the destructor cannot miss one that has not
        // begun.
        ++m_stopTasks;
        QThreadPool::globalInstance()->start([this, usb, eth] {
            if (usb)
                emit stopRDM(true);
            if (eth)
                emit stopRDM(false);
            --m_stopTasks;
        });
        return;
    }
    // Ethernet first, then the cable. A link whose stop is still on its way counts as started, so
    // it is left as it is and that stop is dropped when it arrives.
    update_USBConnectionState(m_usbConnected, false);
    update_USBConnectionState(m_usbConnected, true);
    emit rdmPageEntered();
}

// ---------------------------------------------------------------- slots

void RDM_Controller::onDiscoveryRefresh()
{
    LOG_FUNCTION();
    m_configuration->onDiscoveryRefresh(true);
    // The flag covers just this one call, and the hub has already been told of the refresh when
    // discovery begins it.
    m_discovery->setRefreshing(true);
    m_discovery->onDiscoveryRefresh();
    m_discovery->setRefreshing(false);
}

void RDM_Controller::onDiscoveryStarted(bool started)
{
    // Calls from other threads are posted to this one, so the member and its change signal stay on
    // the thread QML reads them from.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this, started] { onDiscoveryStarted(started); }, Qt::QueuedConnection);
        return;
    }
    m_isDiscoveryStarted = started;
    emit isDiscoveryStartedChanged();
}

void RDM_Controller::ethernet_ReinitCalled()
{
    LOG_FUNCTION();
    update_USBConnectionState(m_usbConnected, false);
}

void RDM_Controller::setEthIndication(QString msg, int errorCode)
{
    // The transport's error signal is connected directly, so this can start on the transport's
    // thread; the text and code are copied and the call repeated here.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this, msg, errorCode] { setEthIndication(msg, errorCode); },
                                  Qt::QueuedConnection);
        return;
    }
    LOG_INFO(Q_FUNC_INFO, msg, errorCode);
    m_ethernetStatus.clear();
    // Only -1 keeps the text and reports Ethernet as not connected. Any other code just clears the
    // previous text. No link is stopped here.
    if (errorCode == -1) {
        m_ethernetStatus = msg;
        emit emitDeviceConnectionState(m_usbConnected, false);
    }
    emit ethStatusChanged();
}

void RDM_Controller::updateProtocolThread()
{
    LOG_FUNCTION();
    // These stops are not added to m_pageStops, so with no page stop outstanding they are carried
    // out even while an RDM page shows.
    if (m_usbRdmStarted)
        emit stopRDM(true);
    if (m_ethRdmStarted)
        emit stopRDM(false);
}
