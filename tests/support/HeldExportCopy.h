#pragma once

#include <QSemaphore>

#include <atomic>

#include "main/Controller.h"

// Holds the controller's next export copy after its first chunk is written, the way a
// close finds a copy cut off mid-write: the test waits until the copy is held, does
// what it tests (a close that gives up on the copy), then lets the copy go on.
//
// On destruction the copy is let go, the export's end waited for with waitForEnd
// (its tasks' own wait, with a generous deadline) and the controller's hook removed,
// whatever the test left undone. The hook runs on the copy's thread, the rest on the
// test's.
class HeldExportCopy
{
public:
    using WaitForEnd = bool (Controller::*)(int ms);

    HeldExportCopy(Controller *controller, WaitForEnd waitForEnd)
        : m_controller(controller)
        , m_waitForEnd(waitForEnd)
    {
        m_controller->setExportChunkWritten([this](qint64) {
            if (m_first.exchange(false)) {
                m_copying.release();
                m_released.tryAcquire(1, 60000);
            }
        });
    }
    ~HeldExportCopy()
    {
        m_released.release();
        (m_controller->*m_waitForEnd)(60000);
        m_controller->setExportChunkWritten({});
    }
    HeldExportCopy(const HeldExportCopy &) = delete;
    HeldExportCopy &operator=(const HeldExportCopy &) = delete;

    // Whether a copy has written its first chunk and is held there, within ms.
    bool held(int ms = 60000) { return m_copying.tryAcquire(1, ms); }
    // Lets the held copy go on.
    void release() { m_released.release(); }
    // Copies after this one are not held.
    void holdNoMore() { m_first = false; }

private:
    Controller *m_controller;
    WaitForEnd m_waitForEnd;
    QSemaphore m_copying;
    QSemaphore m_released;
    std::atomic<bool> m_first{true};
};
