#include "firmware/device/CableDevicePrivate.h"

#include <QThread>

#include <algorithm>
#include <cstring>
#include <thread>

#include "LogMacros.h"
#include "communication/Communication.h"
#include "firmware/device/BaseDevice.h"
#include "firmware/device/Locker.h"
#include "firmware/filehandler/BaseFileHandler.h"
#include "platform/ThreadTimerSlack.h"

namespace CableDevicePrivateDetail {
// The longest single sleep of a wait: a stop is seen within it.
constexpr std::chrono::milliseconds kWaitSlice{2};
constexpr uint8_t kVendorOut = 0x40;
constexpr uint8_t kControlWordRequest = 0x17;
constexpr uint8_t kLineSettingsRequest = 0x20;
constexpr uint16_t kLineSettingsLength = 9;
} // namespace CableDevicePrivateDetail

CableDevicePrivate::CableDevicePrivate(Locker *locker, QString handlerType, int frameSize, CableUploadTimings timings,
                                       Communication *cable, FileHandlerFactory factory)
    : QObject(nullptr),
      m_locker(locker),
      m_cable(cable ? cable : Communication::instance()),
      m_handlerType(std::move(handlerType)),
      m_frameSize(frameSize),
      m_timings(timings),
      m_factory(std::move(factory)),
      m_thread(new QThread)
{
    moveToThread(m_thread);
    connect(m_thread, &QThread::started, this, &CableDevicePrivate::onStarted);
    connect(m_thread, &QThread::finished, this, &CableDevicePrivate::onFinished);
    // Connected before the thread runs: what the device sends before the worker is
    // ready waits in the worker's queue and runs after onStarted().
    connect(this, &CableDevicePrivate::read, this, &CableDevicePrivate::onReadData);
    connect(this, &CableDevicePrivate::write, this, &CableDevicePrivate::onWriteData);
    // Queued: the next file begins after the current slot has returned.
    connect(this, &CableDevicePrivate::uploadNextFwFile, this, &CableDevicePrivate::onUploadNextFwFile,
            Qt::QueuedConnection);
    // Queued even when the flag is raised on this thread: it must never run inside a step.
    if (m_locker)
        connect(m_locker, &Locker::exitRequested, this, &CableDevicePrivate::onExitRequested, Qt::QueuedConnection);
}

CableDevicePrivate::~CableDevicePrivate()
{
    shutdown();
}

QString CableDevicePrivate::className() const
{
    return QString::fromLatin1(metaObject()->className());
}

void CableDevicePrivate::start()
{
    m_thread->start();
}

bool CableDevicePrivate::isRunning() const
{
    return m_thread && m_thread->isRunning();
}

void CableDevicePrivate::shutdown()
{
    if (m_shutDown)
        return;
    m_shutDown = true;
    LOG_INFO(QStringLiteral("deleteDevice in %1 ").arg(className()));
    m_quitting.store(true);
    // Closing the cable first ends a transfer in progress where the cable can; the real
    // cable's close waits for it to come back, at worst at its time-out.
    m_cable->closeDevice();
    m_cable->exitThread(true);
    m_thread->quit();
    m_thread->wait();
    // Pairs with the store at the thread's end: what the worker did there is seen here,
    // also by the thread sanitizer, which cannot see the lock inside wait().
    (void)m_threadEnded.load(std::memory_order_acquire);
    m_handler.reset();
    m_frame = {};
    delete m_thread;
    m_thread = nullptr;
}

void CableDevicePrivate::onStarted()
{
    LOG_INFO(QStringLiteral("void __cdecl %1::onStarted(void)").arg(className()), QThread::currentThread());
    // The waits below sleep; with the least slack they end on time.
    if (!ThreadTimerSlack::setMinimalForCurrentThread())
        LOG_INFO(QStringLiteral("%1: timer slack left as it is").arg(className()));
    m_handler = m_factory.createFileHandler(m_handlerType);
    if (!m_handler)
        LOG_ERROR(QStringLiteral("No file handler for the type"), m_handlerType);
    m_transferred = 0;
    m_control.fill(0);
    m_frame.assign(size_t(m_frameSize), 0);
    m_ready.store(true);
    emit initCompleted();
}

void CableDevicePrivate::onFinished()
{
    LOG_INFO(QStringLiteral("void __cdecl %1::onFinished(void)").arg(className()));
    // The worker's last act on its thread (see shutdown()).
    m_threadEnded.store(true, std::memory_order_release);
}

void CableDevicePrivate::onReadData(QStringList filePaths, quint64 generation)
{
    LOG_INFO(QStringLiteral("void __cdecl %1::onReadData(class QStringList)").arg(className()), filePaths);
    if (m_active != 0)
        finishUpload(BaseDevice::Cancelled); // superseded while it waited for its next step
    m_active = generation;
    m_files = filePaths;
    m_fileIndex = 0;
    m_total = 0;
    m_sent = 0;
    m_heldUnits = 0;
    m_allSent = false;
    if (stopRequested()) {
        finishUpload(BaseDevice::Cancelled);
        return;
    }
    // Counted here, on the thread that uses the handler, never beside an upload.
    if (!m_handler || m_files.isEmpty() || !countUpload(m_files)) {
        finishUpload(BaseDevice::FileRefused);
        return;
    }
    m_total = qMax(0, m_handler->getTotalBlocks());
    emit updateTotal(m_total, generation);
    if (!m_handler->parseFirmwareFile(m_files.first()))
        finishUpload(BaseDevice::FileRefused);
}

bool CableDevicePrivate::countUpload(QStringList &files)
{
    return m_handler->computeTotalBlocks(files);
}

bool CableDevicePrivate::beginStep(quint64 generation)
{
    if (m_active == 0 || generation != m_active || m_fileIndex < 0)
        return false; // an upload that has ended already
    if (stopRequested()) {
        finishUpload(BaseDevice::Cancelled);
        return false;
    }
    return true;
}

void CableDevicePrivate::afterStep(Step step)
{
    switch (step) {
    case Step::Sent:
        m_allSent = m_fileIndex == m_files.size() - 1;
        emit uploadNextFwFile(m_active);
        break;
    case Step::Waiting:
        break;
    case Step::Failed:
        finishUpload(stopRequested() ? BaseDevice::Cancelled : BaseDevice::Failed);
        break;
    case Step::Stopped:
        finishUpload(BaseDevice::Cancelled);
        break;
    }
}

void CableDevicePrivate::runStep(quint64 generation, const std::function<Step()> &step)
{
    if (beginStep(generation))
        afterStep(step());
}

void CableDevicePrivate::onWriteData(quint64 generation)
{
    LOG_INFO(QStringLiteral("void __cdecl %1::onWriteData(void)").arg(className()), QThread::currentThread());
    runStep(generation, [this] { return uploadCurrentFile(); });
}

void CableDevicePrivate::onUploadNextFwFile(quint64 generation)
{
    LOG_INFO(QStringLiteral("void __cdecl %1::onUploadNextFwFile(void)").arg(className()));
    // Once the last file has gone whole, a stop ends no more than the pause below: the
    // fixture took the whole upload, and its end says so.
    if (m_allSent && m_active != 0 && generation == m_active && m_fileIndex >= 0) {
        finishSentUpload(generation);
        return;
    }
    if (!beginStep(generation))
        return;
    ++m_fileIndex;
    if (m_fileIndex < m_files.size()) {
        if (!m_handler->parseFirmwareFile(m_files.at(m_fileIndex))) {
            finishUpload(BaseDevice::FileRefused);
            return;
        }
        afterStep(uploadCurrentFile());
        return;
    }
    // A family whose steps report nothing as sent has ended its last file here.
    finishSentUpload(generation);
}

void CableDevicePrivate::finishSentUpload(quint64 generation)
{
    m_fileIndex = -1;
    if (m_sent >= m_total)
        emit updateSend(m_heldUnits, generation);
    // A stop cuts the pause short; it cannot take back what the fixture has.
    if (!waitFor(m_timings.finalPause))
        LOG_INFO(QStringLiteral("%1: stop after the whole upload had gone; it ends as completed").arg(className()));
    emit updateCompleted(generation);
    finishUpload(BaseDevice::Completed);
}

void CableDevicePrivate::onExitRequested()
{
    // After the last file has gone whole, its queued next step ends the upload.
    if (m_active != 0 && !m_allSent && stopRequested())
        finishUpload(BaseDevice::Cancelled);
}

void CableDevicePrivate::finishUpload(int outcome)
{
    const quint64 generation = m_active;
    m_active = 0;
    m_fileIndex = -1;
    LOG_INFO(QStringLiteral("%1: upload ended").arg(className()), outcome);
    emit uploadEnded(outcome, generation);
}

QString CableDevicePrivate::currentFile() const
{
    return m_fileIndex >= 0 && m_fileIndex < m_files.size() ? m_files.at(m_fileIndex) : QString();
}

bool CableDevicePrivate::stopRequested() const
{
    return m_quitting.load() || !m_locker || m_locker->isCancelled(m_active);
}

bool CableDevicePrivate::waitUntil(std::chrono::nanoseconds deadline) const
{
    // Sleeps in short slices instead of spinning: an upload runs for minutes, and
    // a spinning wait would hold a core all that time.
    for (;;) {
        if (stopRequested())
            return false;
        const auto now = elapsed();
        if (now >= deadline)
            return true;
        std::this_thread::sleep_for(std::min<std::chrono::nanoseconds>(deadline - now, CableDevicePrivateDetail::kWaitSlice));
    }
}

bool CableDevicePrivate::holdFor(std::chrono::nanoseconds wait) const
{
    const auto deadline = elapsed() + wait;
    for (;;) {
        if (m_quitting.load())
            return false;
        const auto now = elapsed();
        if (now >= deadline)
            return true;
        std::this_thread::sleep_for(std::min<std::chrono::nanoseconds>(deadline - now, CableDevicePrivateDetail::kWaitSlice));
    }
}

bool CableDevicePrivate::controlWord(uint16_t value, uint16_t index)
{
    using namespace CableDevicePrivateDetail;
    return m_cable->writeControlTransfer(kVendorOut, kControlWordRequest, value, index, nullptr, 0, &m_transferred);
}

bool CableDevicePrivate::lineSettings(const LineSettings &settings)
{
    using namespace CableDevicePrivateDetail;
    uint8_t *c = m_control.data();
    c[0] = uint8_t(settings.baud >> 24);
    c[1] = uint8_t(settings.baud >> 16);
    c[2] = uint8_t(settings.baud >> 8);
    c[3] = uint8_t(settings.baud);
    c[4] = settings.byte4;
    c[5] = settings.byte5;
    c[6] = settings.dataBits;
    c[7] = settings.byte7;
    c[8] = settings.byte8;
    return m_cable->writeControlTransfer(kVendorOut, kLineSettingsRequest, 0, 0, c, kLineSettingsLength,
                                         &m_transferred);
}

bool CableDevicePrivate::bulkWrite(uint8_t pipe, const uint8_t *data, uint32_t length)
{
    m_transferred = 0;
    if (!m_cable->writeData(pipe, data, length, &m_transferred))
        return false; // the cable facade has reported the failure
    if (m_transferred != length) {
        LOG_ERROR(QStringLiteral("Short bulk write on pipe %1: %2 of %3 bytes").arg(pipe).arg(m_transferred).arg(length));
        return false;
    }
    return true;
}

bool CableDevicePrivate::sendBreak(uint16_t index, const uint8_t *data3)
{
    return tryBreaks(index, data3, true);
}

bool CableDevicePrivate::closeWithBreak(uint16_t index, const uint8_t *data3)
{
    return tryBreaks(index, data3, false);
}

bool CableDevicePrivate::tryBreaks(uint16_t index, const uint8_t *data3, bool honourStop)
{
    uint8_t bytes[3] = {data3[0], data3[1], data3[2]};
    for (int attempt = 0; attempt < m_timings.breakTries; ++attempt) {
        if (honourStop ? stopRequested() : m_quitting.load())
            return false;
        if (m_cable->tryBreak(index, bytes))
            return true;
    }
    LOG_ERROR(QStringLiteral("Break not taken after %1 tries").arg(m_timings.breakTries));
    return false;
}

int CableDevicePrivate::selectAlternateSetting(int setting)
{
    return m_cable->setCurrentAlternateSetting(setting);
}

void CableDevicePrivate::unitSent(qint32 units)
{
    if (qint64(m_sent) + units < qint64(m_total))
        emit updateSend(units, m_active);
    else
        m_heldUnits += units;
    m_sent += units;
}
