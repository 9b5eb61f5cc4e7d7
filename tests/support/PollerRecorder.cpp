/*
 * Turns a poller's signals into lists that a test can read without locks, by queueing each signal
 * to the thread the recorder lives on. The static helpers go the other way: they hand a call to
 * the poller's thread, block until it has run, then dispatch the events waiting on the caller's
 * thread. Records therefore arrive only while that thread handles events.
 */
#include "PollerRecorder.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "rdm/workers/RDM_ParametersPoll.h"

PollerRecorder::PollerRecorder(RDM_ParametersPoll *poller)
{
    connect(poller, &RDM_ParametersPoll::startPoll, this, &PollerRecorder::onStartPoll, Qt::QueuedConnection);
    connect(poller, &RDM_ParametersPoll::sendModifiedFixture, this, &PollerRecorder::onModified, Qt::QueuedConnection);
    connect(poller, &RDM_ParametersPoll::sendModifiedModeList, this, &PollerRecorder::onModeList, Qt::QueuedConnection);
    connect(poller, &RDM_ParametersPoll::subDevChanged, this, &PollerRecorder::onSubDevices, Qt::QueuedConnection);
    connect(poller, &RDM_ParametersPoll::onLatestVersionUpdated, this, &PollerRecorder::onVersion,
            Qt::QueuedConnection);
    connect(poller, &RDM_ParametersPoll::sendUpdatedsensorData, this, &PollerRecorder::onSensors,
            Qt::QueuedConnection);
}

RDM_ConfigParameters PollerRecorder::fixture(qint64 uid, int subDevice, Fixture_ConnectionType type, quint16 modelId,
                                             const QString &version)
{
    RDM_ConfigParameters record;
    record.devUID.value = uid;
    record.subDevice = quint16(subDevice);
    record.connectionType = type;
    record.latestFirmware.deviceModelID = modelId;
    record.latestFirmware.version = version;
    return record;
}

void PollerRecorder::onPollerThread(RDM_ParametersPoll *poller, const std::function<void()> &call)
{
    // The blocking call deadlocks if the poller lives on the calling thread. Because it waits, the
    // lambda may hold call by reference.
    QMetaObject::invokeMethod(poller, [&call] { call(); }, Qt::BlockingQueuedConnection);
    // Signals emitted during the call are already posted here, so this fills the lists of a
    // recorder on the calling thread.
    QCoreApplication::sendPostedEvents();
}

void PollerRecorder::registerFixture(RDM_ParametersPoll *poller, const RDM_ConfigParameters &record)
{
    onPollerThread(poller, [poller, record] { poller->onNewFixtureParametersReceived(record); });
}

void PollerRecorder::startRdm(RDM_ParametersPoll *poller)
{
    onPollerThread(poller, [poller] { poller->onStartRDM(); });
}
