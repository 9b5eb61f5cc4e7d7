#include "communication/CommunicationThread.h"

#include <QElapsedTimer>
#include <QThreadPool>

#include "LogMacros.h"
#include "platform/UsbDeviceId.h"

namespace CommunicationThreadDetail {
constexpr uint8_t kBreakRequestType = 0x40;
constexpr uint8_t kBreakRequest = 0x23;
constexpr uint16_t kBreakLength = 3;

uint16_t word(const uint8_t *descriptor, int offset)
{
    return uint16_t(descriptor[offset] | descriptor[offset + 1] << 8);
}
} // namespace CommunicationThreadDetail

CommunicationThread::CommunicationThread(std::unique_ptr<UsbDevice> device, CableTimings timings, QObject *parent)
    : QObject(parent), m_device(std::move(device)), m_timings(timings)
{
}

CommunicationThread::~CommunicationThread()
{
    // A DFU poll task still running would use this object after it is gone.
    stopDfuPoll();
    deleteDevice();
}

void CommunicationThread::stopDfuPoll()
{
    std::unique_lock lock(m_dfuMutex);
    m_stopping = true;
    m_dfuPollRunning.store(false);
    m_dfuWake.notify_all();
    m_dfuWake.wait(lock, [this] { return m_dfuTasks == 0; });
}

void CommunicationThread::setDfuProbe(DfuProbe probe)
{
    std::lock_guard lock(m_dfuMutex);
    m_dfuProbe = std::move(probe);
}

int CommunicationThread::deviceInit()
{
    using namespace CommunicationThreadDetail;
    LOG_FUNCTION();
    // Handles of an earlier open are released first, never leaked.
    m_open.store(false);
    bool noDevice = false;
    const int rc = m_device->open(&noDevice);
    if (noDevice)
        LOG_INFO(QStringLiteral("Failed")); // the device lookup found no cable
    if (rc != UsbDevice::Ok) {
        LOG_INFO(QStringLiteral("Device initing Failed %1").arg(m_device->isOpen()));
        m_device->close();
        if (noDevice)
            LOG_INFO(QStringLiteral("Device not connected or driver not installed"));
        else
            LOG_INFO(QStringLiteral("Failed looking for device, HRESULT: %1").arg(rc));
        return 0;
    }
    LOG_INFO(QStringLiteral(" Handle Created "));
    m_handleLost.store(false);
    m_open.store(true);
    LOG_INFO(QStringLiteral("Device initing success "));

    uint8_t descriptor[UsbDevice::kDeviceDescriptorSize] = {};
    int received = 0;
    const int drc = m_device->readDeviceDescriptor(descriptor, &received);
    if (drc != UsbDevice::Ok || received != UsbDevice::kDeviceDescriptorSize) {
        m_lastError.store(drc);
        LOG_INFO(QStringLiteral("Error among LastError %1").arg(drc));
        LOG_INFO(QStringLiteral("or lengthReceived %1").arg(received));
        deleteDevice();
        return 0;
    }
    const uint16_t vendor = word(descriptor, 8);
    const uint16_t product = word(descriptor, 10);
    LOG_INFO(QStringLiteral("Device found: VID_ = %1&PID_ = %2Manufacturer = %3; bcdUsb = %4; DeviceVersion = %5")
                 .arg(vendor, 4, 16, QLatin1Char('0'))
                 .arg(product, 4, 16, QLatin1Char('0'))
                 .arg(descriptor[14])
                 .arg(word(descriptor, 2), 4, 16, QLatin1Char('0'))
                 .arg(word(descriptor, 12), 4, 16, QLatin1Char('0')));
    const UsbDeviceId maker{UsbDeviceId::kCableVendor, UsbDeviceId::kCableProduct};
    m_interfaceType.store(UsbDeviceId{vendor, product} == maker ? OrbanisCable : OtherCable);
    m_exit.store(false);
    return 1;
}

void CommunicationThread::closeByHolder()
{
    m_handleLost.store(false);
    deleteDevice();
}

void CommunicationThread::deleteDevice()
{
    LOG_FUNCTION();
    LOG_INFO(QStringLiteral("Deleting the device"));
    m_device->close();
    m_open.store(false);
}

int CommunicationThread::isConnected()
{
    LOG_FUNCTION();
    const bool present = m_device->isPresent();
    emit deviceStatus(present ? Connected : Disconnected);
    return present ? 0 : UsbDevice::ErrorNotFound;
}

void CommunicationThread::queryDevice()
{
    LOG_FUNCTION();
    if (m_device->isPresent()) {
        if (m_handleLost.exchange(false)) {
            LOG_INFO(QStringLiteral("The open cable was let go after a failed read; it is reported lost once"));
            m_device->close();
            emit deviceStatus(Disconnected);
            return;
        }
        if (m_device->isOpenHandleStale()) {
            // The cable went and came back (or another took its place) between two
            // polls: the handle still held is dead, and the program would go on using
            // it without ever hearing that the cable went. Report the loss and let the
            // handle go, so that the cable that is there now is opened anew when the
            // next poll reports it.
            LOG_INFO(QStringLiteral("The open cable went away since it was opened; its handle is released"));
            m_device->close();
            emit deviceStatus(Disconnected);
            return;
        }
        {
            // Under the lock: a probe result the task posts before this is
            // relayed before the 9 below, never after it.
            std::lock_guard lock(m_dfuMutex);
            m_dfuPollRunning.store(false);
            m_dfuWake.notify_all();
        }
        emit deviceStatus(Connected);
        emit dfuStatus(APP_Mode);
        return;
    }
    emit deviceStatus(Disconnected);
    std::lock_guard lock(m_dfuMutex);
    if (m_stopping || m_dfuPollRunning.load() || m_dfuPollHeld.load() || m_dfuTasks > 0)
        return;
    m_dfuPollRunning.store(true);
    ++m_dfuTasks;
    QThreadPool::globalInstance()->start([this] { dfuThread(); });
}

bool CommunicationThread::dfuProbe()
{
    DfuProbe probe;
    {
        std::lock_guard lock(m_dfuMutex);
        probe = m_dfuProbe;
    }
    return probe ? probe() : false;
}

void CommunicationThread::dfuThread()
{
    for (;;) {
        const bool inDfuMode = dfuProbe();
        std::unique_lock lock(m_dfuMutex);
        // A result found while the cable came back is stale: drop it.
        if (m_stopping || !m_dfuPollRunning.load() || m_dfuPollHeld.load())
            break;
        emit dfuStatus(APP_Mode + (inDfuMode ? 1 : 0)); // queued to the facade, posted under the lock
        m_dfuWake.wait_for(lock, std::chrono::milliseconds(m_timings.dfuPollMs), [this] {
            return m_stopping || !m_dfuPollRunning.load() || m_dfuPollHeld.load();
        });
    }
    std::lock_guard lock(m_dfuMutex);
    m_dfuPollRunning.store(false);
    --m_dfuTasks;
    m_dfuWake.notify_all();
}

void CommunicationThread::holdDFUThread(int status)
{
    LOG_FUNCTION();
    m_dfuPollHeld.store(status != 0);
    std::lock_guard lock(m_dfuMutex);
    m_dfuWake.notify_all();
}

void CommunicationThread::transferFailed(int error)
{
    m_lastError.store(error);
    queryDevice();
    emit deviceStatus(UpdateFailed);
}

bool CommunicationThread::writeControlTransfer(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                                               uint8_t *buffer, uint16_t length, uint32_t *transferred)
{
    LOG_FUNCTION();
    const int rc = m_device->controlTransfer(requestType, request, value, index, buffer, length, transferred);
    if (rc == UsbDevice::Ok)
        return true;
    transferFailed(rc);
    return false;
}

bool CommunicationThread::writeData(uint8_t pipe, const uint8_t *buffer, uint32_t length, uint32_t *transferred)
{
    LOG_FUNCTION();
    const int rc = m_device->bulkWrite(pipe, buffer, length, transferred);
    if (rc == UsbDevice::Ok)
        return true;
    transferFailed(rc);
    return false;
}

bool CommunicationThread::writeBreak(uint16_t index, uint8_t *buffer)
{
    using namespace CommunicationThreadDetail;
    LOG_FUNCTION();
    QElapsedTimer refused;
    refused.start();
    for (;;) {
        uint32_t transferred = 0;
        const int rc = m_device->controlTransfer(kBreakRequestType, kBreakRequest, 0, index, buffer, kBreakLength,
                                                 &transferred);
        if (rc == UsbDevice::Ok)
            return true;
        if (m_exit.load())
            return false;
        m_lastError.store(rc);
        // An unplugged cable, or one whose handles were released meanwhile (a failed
        // descriptor read closes it), would never take the break: stop rather than
        // spin forever.
        if (!m_device->isOpen() || !m_device->isPresent()) {
            LOG_INFO(QStringLiteral("Break abandoned: the cable is gone or closed"));
            return false;
        }
        // A cable that stays present but keeps refusing (a stalled or timed-out
        // request each time) would hold its caller for ever.
        if (refused.elapsed() >= m_timings.breakGiveUpMs) {
            LOG_INFO(QStringLiteral("Break abandoned: refused for %1 ms, last error %2").arg(refused.elapsed()).arg(rc));
            return false;
        }
    }
}

bool CommunicationThread::tryBreak(uint16_t index, uint8_t *buffer)
{
    using namespace CommunicationThreadDetail;
    LOG_FUNCTION();
    uint32_t transferred = 0;
    const int rc =
        m_device->controlTransfer(kBreakRequestType, kBreakRequest, 0, index, buffer, kBreakLength, &transferred);
    if (rc != UsbDevice::Ok)
        m_lastError.store(rc);
    return rc == UsbDevice::Ok;
}

int CommunicationThread::readPipe(uint8_t pipe, uint8_t *buffer, uint32_t length, uint32_t *transferred)
{
    LOG_FUNCTION();
    return m_device->bulkRead(pipe, buffer, length, transferred);
}

int CommunicationThread::setCurrentAlternateSetting(int setting)
{
    LOG_FUNCTION();
    const int alternate = (setting >= 1 && setting <= 3) ? setting : 0;
    const int rc = m_device->setAlternateSetting(alternate);
    if (rc == UsbDevice::Ok)
        qDebug("Success writing alternate setting");
    else
        qDebug("Error writing Control...: 0x%08X", unsigned(rc));
    return rc;
}

int CommunicationThread::getFWVersion()
{
    using namespace CommunicationThreadDetail;
    LOG_FUNCTION();
    uint8_t descriptor[UsbDevice::kDeviceDescriptorSize] = {};
    int received = 0;
    const int rc = m_device->readDeviceDescriptor(descriptor, &received);
    if (rc == UsbDevice::Ok && received == UsbDevice::kDeviceDescriptorSize)
        return word(descriptor, 12);
    m_lastError.store(rc);
    LOG_INFO(QStringLiteral("Error among LastError %1").arg(rc));
    LOG_INFO(QStringLiteral("or lengthReceived %1").arg(received));
    const bool wasOpen = m_device->isOpen();
    deleteDevice();
    if (wasOpen)
        m_handleLost.store(true);
    return 0;
}
