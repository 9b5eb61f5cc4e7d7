#pragma once

#include <QObject>
#include <QStringList>

class BaseDevice;

// Everything a cable-road device tells, in order, as text: "p total/current",
// "s status", "end outcome". Lives on the device's (GUI) thread.
class DeviceTrace : public QObject
{
    Q_OBJECT
public:
    explicit DeviceTrace(BaseDevice *device);

    QStringList events;

    int ends() const;
    QStringList progress() const;
    // Every report keeps current within total and never goes back.
    bool progressSane() const;
    bool succeeded() const { return events.contains(QStringLiteral("s 4")); }
    // One upload ended, with that outcome and without success, progress sane.
    bool endedWithout4(int outcome) const;
    // One upload ended with that outcome, progress sane; its progress shows all of it
    // sent, and a success status may show, exactly when it completed (a stop after the
    // last data ends it completed without that status).
    bool endedAs(int outcome) const;
    // Waits (processing events) until `count` uploads have ended; false after the deadline.
    bool waitForEnd(int count = 1, int deadlineMs = 60000) const;

    // init() and wait for initCompleted; false after the deadline.
    static bool initAndWait(BaseDevice *device, int deadlineMs = 10000);
};
