#include "communication/Communication.h"

#include <QCoreApplication>
#include <QThread>

#include "LogMacros.h"
#include "platform/LibUsbDevice.h"
#include "utility/ApplicationEndHook.h"

namespace CommunicationDetail {
// The application object waits for the global thread pool when it goes; the DFU
// poll must have ended by then, or the program would never exit with the cable out.
void stopBeforeApplicationEnds(Communication &facade)
{
    facade.pauseTimer(true);
    facade.cableThread()->stopDfuPoll();
}
} // namespace CommunicationDetail

Communication *Communication::instance()
{
    static Communication facade(std::make_unique<LibUsbDevice>());
    return ApplicationEndHook::once<CommunicationDetail::stopBeforeApplicationEnds>(facade);
}

Communication::Communication(std::unique_ptr<UsbDevice> device, CableTimings timings, QObject *parent)
    : QObject(parent), m_thread(new CommunicationThread(std::move(device), timings))
{
    connect(&m_presenceTimer, &QTimer::timeout, m_thread, &CommunicationThread::queryDevice);
    connect(m_thread, &CommunicationThread::deviceStatus, this, &Communication::sendStatus);
    // Queued even from the facade's own thread, so that the poll's and the DFU
    // task's results are relayed in the order they were found.
    connect(m_thread, &CommunicationThread::dfuStatus, this, &Communication::sendDFUStatus, Qt::QueuedConnection);
    m_presenceTimer.setInterval(timings.presencePollMs);
    m_presenceTimer.start();
}

Communication::~Communication()
{
    m_presenceTimer.stop();
    delete m_thread;
}

void Communication::setDfuProbe(CommunicationThread::DfuProbe probe)
{
    m_thread->setDfuProbe(std::move(probe));
}

int Communication::deviceInit()
{
    LOG_FUNCTION();
    const int result = m_thread->deviceInit();
    if (result != 0)
        m_open.store(true);
    return result;
}

void Communication::closeDevice()
{
    LOG_FUNCTION();
    m_open.store(false);
    m_thread->closeByHolder();
}

int Communication::getFWVersion()
{
    LOG_FUNCTION();
    return m_thread->getFWVersion();
}

bool Communication::writeControlTransfer(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                                         uint8_t *buffer, uint16_t length, uint32_t *transferred)
{
    LOG_FUNCTION();
    return m_thread->writeControlTransfer(requestType, request, value, index, buffer, length, transferred);
}

bool Communication::writeData(uint8_t pipe, const uint8_t *buffer, uint32_t length, uint32_t *transferred)
{
    LOG_FUNCTION();
    return m_thread->writeData(pipe, buffer, length, transferred);
}

bool Communication::writeBreak(uint16_t index, uint8_t *buffer)
{
    LOG_FUNCTION();
    return m_thread->writeBreak(index, buffer);
}

bool Communication::tryBreak(uint16_t index, uint8_t *buffer)
{
    LOG_FUNCTION();
    return m_thread->tryBreak(index, buffer);
}

void Communication::exitThread(bool exit)
{
    LOG_FUNCTION();
    m_thread->exitThread(exit);
}

int Communication::setCurrentAlternateSetting(int setting)
{
    LOG_FUNCTION();
    return m_thread->setCurrentAlternateSetting(setting);
}

void Communication::pauseTimer(bool pause)
{
    LOG_FUNCTION();
    // The timer belongs to the facade's thread; other threads ask that thread.
    QMetaObject::invokeMethod(
        this,
        [this, pause] {
            if (pause)
                m_presenceTimer.stop();
            else
                m_presenceTimer.start();
        },
        QObject::thread() == QThread::currentThread() ? Qt::DirectConnection : Qt::QueuedConnection);
}

bool Communication::holdDFUThread(int status)
{
    LOG_FUNCTION();
    m_thread->holdDFUThread(status);
    return status != 0;
}

void Communication::sendStatus(int status)
{
    LOG_FUNCTION();
    if (m_lastDeviceStatus.exchange(status) != status)
        emit deviceStatus(status);
}

void Communication::sendDFUStatus(int status)
{
    LOG_FUNCTION();
    if (m_lastDfuStatus.exchange(status) != status)
        emit dfuStatus(status);
}
