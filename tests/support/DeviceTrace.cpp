/*
 * Turns a device's signals into one list of text lines, in arrival order, and judges an upload by
 * filtering and parsing that list. The waiting helpers run the event loop so the signals can
 * arrive. The verdicts cover everything since construction, so they fit a trace that has seen a
 * single upload.
 */
#include "DeviceTrace.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include "firmware/device/BaseDevice.h"

DeviceTrace::DeviceTrace(BaseDevice *device)
{
    connect(device, &BaseDevice::updateStatusForUplFirmwrDialog, this,
            [this](long total, long current) { events << QStringLiteral("p %1/%2").arg(total).arg(current); });
    connect(device, &BaseDevice::deviceStatus, this, [this](int status) { events << QStringLiteral("s %1").arg(status); });
    connect(device, &BaseDevice::uploadEnded, this,
            [this](int outcome) { events << QStringLiteral("end %1").arg(outcome); });
}

int DeviceTrace::ends() const
{
    return int(events.filter(QRegularExpression(QStringLiteral("^end "))).size());
}

QStringList DeviceTrace::progress() const
{
    return events.filter(QRegularExpression(QStringLiteral("^p ")));
}

bool DeviceTrace::progressSane() const
{
    // Going back counts only while the total stays the same: "p 100/40" then "p 200/10" passes, "p
    // 100/40" then "p 100/30" fails.
    long last = -1;
    long lastTotal = -1;
    for (const QString &p : progress()) {
        const QStringList parts = p.mid(2).split(QLatin1Char('/'));
        const long total = parts.at(0).toLong();
        const long current = parts.at(1).toLong();
        if (current > total || current < 0)
            return false;
        if (total == lastTotal && current < last)
            return false;
        last = current;
        lastTotal = total;
    }
    return true;
}

bool DeviceTrace::waitForEnd(int count, int deadlineMs) const
{
    QElapsedTimer t;
    t.start();
    while (ends() < count && t.elapsed() < deadlineMs)
        QTest::qWait(5);
    // More ends than count also give false.
    return ends() == count;
}

bool DeviceTrace::initAndWait(BaseDevice *device, int deadlineMs)
{
    // The spy exists before init() runs, so a signal sent during the call itself is counted;
    // wait() alone would miss it.
    QSignalSpy ready(device, &BaseDevice::initCompleted);
    device->init();
    return ready.count() > 0 || ready.wait(deadlineMs);
}

bool DeviceTrace::endedWithout4(int outcome) const
{
    // ends() == 1 comes first, so last() is not called on an empty list.
    return ends() == 1 && events.last() == QStringLiteral("end %1").arg(outcome) && !succeeded() && progressSane();
}

bool DeviceTrace::endedAs(int outcome) const
{
    const bool completed = outcome == BaseDevice::Completed;
    if (ends() != 1 || events.last() != QStringLiteral("end %1").arg(outcome) || !progressSane()
        || (succeeded() && !completed) || progress().isEmpty())
        return false;
    // A report may lag behind a stop and be dropped, leaving 0/0: that is not "whole".
    const QStringList last = progress().last().mid(2).split(QLatin1Char('/'));
    // "200/200" must go with Completed and "200/150" with another outcome.
    return (last.at(0).toLong() > 0 && last.at(0) == last.at(1)) == completed;
}
