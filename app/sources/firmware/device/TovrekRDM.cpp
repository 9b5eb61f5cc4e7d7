/*
 * Runs one RDM firmware upload on a thread of its own, over Art-Net or the USB cable. The
 * constructor moves the object to that thread; starting it leads to onThreadStarted, which makes
 * the transport and the controller and runs the upload, and onThreadFinished takes both down
 * again. Other threads reach the controller only through m_controller: stop requests and link
 * reports hold m_controllerLock while they use it, so it cannot be deleted under them. Command
 * texts and dialog messages pass through as directly connected signals.
 */
#include "firmware/device/TovrekRDM.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include "LogMacros.h"
#include "firmware/rdm/RDMController.h"
#include "rdm/transport/RDM_ARTNET_Communication.h"
#include "rdm/transport/RDM_Communication.h"
#include "hub/RDM_Controller.h"
#include "rdm/transport/RDM_USB_Communication.h"
#include "communication/Communication.h"
#include "rdm/transport/ConnectionLinkSettings.h"
#include "communication/ConnectionSettings.h"

TovrekRDM::Link TovrekRDM::defaultLink(bool isArtNet)
{
    Link link;
    if (isArtNet) {
        link.settings = ConnectionSettings::getInstance();
        // Looked up here, on the GUI thread that owns the settings: the transport is
        // made on the worker's thread, which may not give the settings a child.
        RDM_LinkSettings *linkSettings = ConnectionLinkSettings::of(link.settings);
        link.makeTransport = [linkSettings]() -> std::unique_ptr<RDM_Communication> {
            return std::make_unique<RDM_ARTNET_Communication>(nullptr, linkSettings);
        };
        // Does nothing when there is no page, no Art-Net transport or one that is not initialised.
        link.releasePageTransport = [] {
            if (RDM_Controller *page = RDM_Controller::instance())
                if (RDM_Communication *artNet = page->artNetTransport(); artNet && artNet->getDeviceInitStatus())
                    artNet->deinit_Device();
        };
    } else {
        link.cable = Communication::instance();
        link.makeTransport = []() -> std::unique_ptr<RDM_Communication> {
            return std::make_unique<RDM_USB_Communication>(nullptr);
        };
    }
    // Queued, so the refresh runs on the page's own thread and the caller does not wait for it.
    link.discoveryRefresh = [] {
        if (RDM_Controller *page = RDM_Controller::instance())
            QMetaObject::invokeMethod(page, &RDM_Controller::onDiscoveryRefresh, Qt::QueuedConnection);
    };
    return link;
}

TovrekRDM::TovrekRDM(Firmware_Upload_Info info, bool isArtNet, QObject *parent, Link link,
                     const RDM_FirmwareUploadTimings &timings)
    : QObject(parent), m_isArtNet(isArtNet), m_link(std::move(link)), m_timings(timings), m_info(std::move(info))
{
    // A link without makeTransport is replaced as a whole, so other members set in it are lost.
    if (!m_link.makeTransport)
        m_link = defaultLink(isArtNet);
    m_thread = new QThread();
    // Qt moves only objects without a parent, so `parent` must be null for the slots to run on the
    // worker's thread.
    moveToThread(m_thread);
    connect(m_thread, &QThread::started, this, &TovrekRDM::onThreadStarted);
    // Direct, because the thread emits finished after its event loop has ended: the clean-up runs
    // there at once, where a queued call would have no loop to deliver it.
    connect(m_thread, &QThread::finished, this, &TovrekRDM::onThreadFinished, Qt::DirectConnection);
    // Only the source that matches the link type is connected. Direct connections run the relay in
    // the reporting thread, so a lost link reaches the controller even while the upload keeps the
    // worker's thread busy.
    if (isArtNet && m_link.settings)
        m_statusConnections.append(connect(m_link.settings, &ConnectionSettings::currentEthSTSChanged, this,
                                           &TovrekRDM::getEthStatus, Qt::DirectConnection));
    else if (!isArtNet && m_link.cable)
        m_statusConnections.append(connect(m_link.cable, &Communication::deviceStatus, this, &TovrekRDM::getDeviceStatus,
                                           Qt::DirectConnection));
}

TovrekRDM::~TovrekRDM()
{
    LOG_INFO("TovrekRDM::~TovrekRDM");
    // No link report may reach a controller that is going away.
    for (const QMetaObject::Connection &c : std::as_const(m_statusConnections))
        disconnect(c);
    {
        // A relay that began before the disconnection ends before this goes on.
        std::lock_guard lock(m_controllerLock);
        m_relaysClosed = true;
    }
    // The stop comes before quit: quit only ends the event loop, which cannot react until a
    // running upload has returned. After wait, onThreadFinished has run and the thread object can
    // be deleted. A thread that was not started skips this and has neither controller nor
    // transport.
    requestStop();
    if (m_thread->isRunning()) {
        m_thread->quit();
        m_thread->wait();
    }
    delete m_thread;
}

Firmware_Upload_Info::Collect TovrekRDM::collect(const ParseXML::FirmwarePackage &package,
                                                const QString &firmwarePath, Firmware_Upload_Info &info)
{
    LOG_INFO("TovrekRDM::collect_Firmware_UpdateInfo ", package.descriptorPath);
    const Firmware_Upload_Info::Collect result = info.collect(package, firmwarePath);
    if (result != Firmware_Upload_Info::Collect::Ok)
        LOG_INFO("Firmware upload refused: ", Firmware_Upload_Info::describe(result));
    return result;
}

void TovrekRDM::start_Thread_And_Perform_FirmwareUpload()
{
    LOG_INFO("TovrekRDM::start_Thread_And_Perform_FirmwareUpload");
    // A second call while the thread runs changes nothing.
    if (!m_thread->isRunning())
        m_thread->start();
}

void TovrekRDM::requestStop()
{
    // The mark first: a controller made after this sees it (onThreadStarted).
    m_stopRequested.store(true);
    std::lock_guard lock(m_controllerLock);
    if (RDMController *controller = m_controller.load())
        controller->halt();
}

bool TovrekRDM::isUploadRunning() const
{
    return m_thread->isRunning();
}

void TovrekRDM::onThreadStarted()
{
    LOG_INFO("TovrekRDM::onThreadStarted ", QThread::currentThread());
    if (!m_transport)
        m_transport = m_link.makeTransport();
    auto *controller = new RDMController(m_transport.get(), m_isArtNet, nullptr, m_timings);
    if (m_link.discoveryRefresh)
        controller->setDiscoveryRefresh(m_link.discoveryRefresh);
    connect(controller, &RDMController::sendDialogMessageToTovrekRDM, this, &TovrekRDM::recvDialogMsgFromRDMController,
            Qt::DirectConnection);
    // Direct, so a command text is handled in the thread that emits it and does not sit in the
    // worker's event queue until the upload returns.
    connect(this, &TovrekRDM::sendMessageToRDMController, controller, &RDMController::recvMessageFromTovrekRDM,
            Qt::DirectConnection);
    connect(controller, &RDMController::sendDialogMessageToController, this, &TovrekRDM::sendDialogMessageToController,
            Qt::DirectConnection);
    if (m_isArtNet) {
        // The nodes' answers reach the controller on this thread, between its steps.
        if (auto *artNet = dynamic_cast<RDM_ARTNET_Communication *>(m_transport.get())) {
            connect(artNet, &RDM_ARTNET_Communication::emitArtPollReply, controller, &RDMController::onArtPollReply,
                    Qt::QueuedConnection);
            connect(artNet, &RDM_ARTNET_Communication::emitNewFixture, controller, &RDMController::onNewDiscovered,
                    Qt::QueuedConnection);
        }
    }
    // The pointer is stored before the mark is read, while requestStop sets the mark before it
    // reads the pointer. Whichever side comes first, at least one of them sees the other and halts
    // the controller, so swapping either pair could lose a stop.
    m_controller.store(controller);
    if (m_stopRequested.load()) {
        controller->halt();
        return;
    }
    // Runs on the application object's thread; the worker goes on without waiting for it.
    if (m_isArtNet && m_link.releasePageTransport)
        QMetaObject::invokeMethod(QCoreApplication::instance(), m_link.releasePageTransport, Qt::QueuedConnection);
    // The cable counts as open while a link holds it, also when it was pulled and put
    // back under a link that did not let go: its handle is then the dead one of the
    // cable that went, and the upload would speak into it. It is opened anew.
    const bool deadCableHandle = m_link.cable && m_link.cable->getDeviceInitStatus()
                                 && !m_link.cable->cableThread()->isHandleLive();
    if (deadCableHandle)
        LOG_INFO("The cable counted open has a dead handle (pulled and put back): it is opened anew");
    if (!m_transport->getDeviceInitStatus() || deadCableHandle) {
        LOG_INFO("Socket not inited ");
        if (m_transport->init_Device() != 1) {
            LOG_INFO("Socket Failed to Init Eth Device for tovrek RDM Upload");
            emit sendDialogMessageToController(QStringLiteral("FAILED"), QString(), QString(), 0);
        }
    }
    LOG_INFO("void __cdecl TovrekRDM::start_TovrekRDM_Firmware_Upload(void)", QThread::currentThread());
    controller->start_Firmware_Upload(m_info);
}

void TovrekRDM::onThreadFinished()
{
    LOG_INFO("TovrekRDM::onThreadFinished");
    RDMController *controller = nullptr;
    {
        // Taking the pointer under the lock waits for a relay that is still inside the controller,
        // and later relays find null. The deletion can then happen outside the lock.
        std::lock_guard lock(m_controllerLock);
        controller = m_controller.exchange(nullptr);
    }
    // The controller goes first, because it was given a raw pointer to the transport that is
    // released next.
    delete controller;
    if (m_transport) {
        m_transport->deinit_Device();
        m_transport.reset();
    }
}

void TovrekRDM::revMessageFromController(const QString &msg)
{
    LOG_INFO("TovrekRDM::revMessageFromController ", msg);
    emit sendMessageToRDMController(msg);
}

void TovrekRDM::getDeviceStatus(int stat)
{
    // Only the values 1 and 3 are passed on; other cable reports leave the upload alone.
    if (stat != 1 && stat != 3)
        return;
    std::lock_guard lock(m_controllerLock);
    if (RDMController *controller = m_controller.load(); controller && !m_relaysClosed)
        controller->update_Connection_Status(stat);
}

void TovrekRDM::getEthStatus()
{
    std::lock_guard lock(m_controllerLock);
    // Passes 1 when the settings report no Ethernet and 0 otherwise, also when there are no
    // settings.
    if (RDMController *controller = m_controller.load(); controller && !m_relaysClosed)
        controller->update_Connection_Status(m_link.settings && !m_link.settings->isEth() ? 1 : 0);
}

void TovrekRDM::recvDialogMsgFromRDMController(const QString &title, const QString &msg, const QString &msg1, int prog)
{
    emit sendDialogMessageToController(title, msg, msg1, prog);
}
