#include "firmware/device/CableDevice.h"

#include <QThread>

#include "LogMacros.h"
#include "communication/Communication.h"
#include "firmware/device/CableDevicePrivate.h"
#include "firmware/device/Locker.h"

CableDevice::CableDevice(CableDevicePrivate *worker) : m_worker(worker)
{
    connect(m_worker, &CableDevicePrivate::initCompleted, this, &BaseDevice::initCompleted);
    connect(m_worker, &CableDevicePrivate::updateCompleted, this, &CableDevice::onUpdateCompleted);
    connect(m_worker, &CableDevicePrivate::updateTotal, this, &CableDevice::onUpdateTotal);
    connect(m_worker, &CableDevicePrivate::updateSend, this, &CableDevice::onUpdateSend);
    connect(m_worker, &CableDevicePrivate::uploadEnded, this, &CableDevice::onUploadEnded);
}

CableDevice::~CableDevice()
{
    LOG_INFO(QStringLiteral("__cdecl %1::~%1(void)").arg(QString::fromLatin1(metaObject()->className())));
    // The worker's thread may be inside a step of the family's own code. It is ended
    // and joined while the whole worker exists: the worker's own destructor runs only
    // after the family's part of it has gone, too late to stop that step.
    m_worker->shutdown();
    delete m_worker;
}

void CableDevice::init()
{
    LOG_INFO(QStringLiteral("void __cdecl %1::init(void)").arg(QString::fromLatin1(m_worker->metaObject()->className())),
             QThread::currentThread());
    m_worker->cable()->deviceInit();
    if (m_worker->isReady())
        emit initCompleted(); // reaches the caller before init returns
    else if (!m_worker->isRunning())
        m_worker->start(); // onStarted() reports when the handler exists
}

void CableDevice::setFirmwareFiles(QStringList files)
{
    LOG_INFO(QStringLiteral("void __cdecl %1::setFirmwareFiles(class QStringList)")
                 .arg(QString::fromLatin1(metaObject()->className())),
             files);
    // The last upload let go of the cable at its end: one that follows on this device
    // without a new init opens it again.
    if (!m_worker->cable()->getDeviceInitStatus())
        m_worker->cable()->deviceInit();
    m_total = 0;
    m_current = 0;
    emitProgress();
    m_generation = m_worker->locker()->generation();
    m_uploadOpen = true;
    emit m_worker->read(files, m_generation);
}

void CableDevice::writeData()
{
    LOG_INFO(QStringLiteral("void __cdecl %1::writeData(void)").arg(QString::fromLatin1(metaObject()->className())));
    emit m_worker->write(m_generation);
}

bool CableDevice::isLive(quint64 generation) const
{
    return m_uploadOpen && generation == m_generation && !m_worker->locker()->isCancelled(generation);
}

void CableDevice::emitProgress()
{
    emit updateStatusForUplFirmwrDialog(long(m_total), long(m_current));
}

void CableDevice::onUpdateTotal(qint32 total, quint64 generation)
{
    // The size is no progress: one that reaches the window after a stop is still taken,
    // so that an upload the stop let complete can show all of it gone.
    if (!m_uploadOpen || generation != m_generation)
        return;
    m_total = qMax(0, total);
    m_current = qMin(m_current, m_total);
    emitProgress();
}

void CableDevice::onUpdateSend(qint32 units, quint64 generation)
{
    if (!isLive(generation))
        return;
    m_current = qint32(qBound(qint64(0), qint64(m_current) + units, qint64(m_total)));
    emitProgress();
}

void CableDevice::onUpdateCompleted(quint64 generation)
{
    if (!isLive(generation))
        return;
    if (m_current != m_total) {
        m_current = m_total;
        emitProgress();
    }
    emit deviceStatus(UpdateSuccess);
}

void CableDevice::onUploadEnded(int outcome, quint64 generation)
{
    if (!m_uploadOpen || generation != m_generation)
        return;
    m_uploadOpen = false;
    // An upload whose last file had gone whole when a stop came has completed: its
    // progress says all of it went, as it did.
    if (outcome == Completed && m_current != m_total) {
        m_current = m_total;
        emitProgress();
    }
    // The upload opened the cable and lets go of it at its end. A handle kept open
    // would outlive a cable pulled and put back, and whatever opens the cable next
    // would take it for the live one. Closed before the report: an update started on
    // that news opens the cable anew.
    m_worker->cable()->closeDevice();
    emit uploadEnded(outcome);
}
