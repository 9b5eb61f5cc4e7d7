#pragma once

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "communication/CableTimings.h"
#include "platform/UsbDevice.h"

// Every operating-system call to the interface cable. A plain QObject without a
// thread of its own: each call runs on its caller's thread. The USB device behind
// it is injected (libusb for a real cable, the simulated cable in tests).
class CommunicationThread : public QObject
{
    Q_OBJECT
public:
    enum connectionStatus {
        Connected = 0,
        Disconnected = 1,
        Busy = 2,
        Unknown = 3,
        UpdateSuccess = 4,
        UpdateFailed = 5,
        UpdateInProgress = 6,
        FileError = 7,
        ForceSyncError = 8,
        APP_Mode = 9,
        DFU_Mode = 10
    };
    Q_ENUM(connectionStatus)

    enum interfaceType { NoInterface = 0, OrbanisCable = 1, OtherCable = 2 };
    Q_ENUM(interfaceType)

    // True when a cable in DFU mode is attached; supplied by the cable's firmware update.
    using DfuProbe = std::function<bool()>;

    explicit CommunicationThread(std::unique_ptr<UsbDevice> device, CableTimings timings = {},
                                 QObject *parent = nullptr);
    ~CommunicationThread() override;

    void setDfuProbe(DfuProbe probe);

    int deviceInit();
    void deleteDevice();
    // Closes the cable for the one that holds it open: nothing is left to report lost.
    void closeByHolder();
    int isConnected();
    // Whether a handle is open and its cable is still attached (the one that was opened).
    bool isHandleLive() const { return m_device->isOpen() && !m_device->isOpenHandleStale(); }
    bool writeControlTransfer(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint8_t *buffer,
                              uint16_t length, uint32_t *transferred);
    bool writeData(uint8_t pipe, const uint8_t *buffer, uint32_t length, uint32_t *transferred);
    // Repeats a refused break until it is taken (true), the exit flag is set, the
    // cable is gone or closed, or it has been refused for breakGiveUpMs (false).
    bool writeBreak(uint16_t index, uint8_t *buffer);
    // One break request, not repeated; false when it failed (no status is emitted).
    bool tryBreak(uint16_t index, uint8_t *buffer);
    int readPipe(uint8_t pipe, uint8_t *buffer, uint32_t length, uint32_t *transferred);
    int setCurrentAlternateSetting(int setting);
    int getFWVersion();
    interfaceType getConnectedInterfaceType() const { return m_interfaceType.load(); }
    void exitThread(bool exit) { m_exit.store(exit); }
    void holdDFUThread(int status);
    bool isDfuPollRunning() const { return m_dfuPollRunning.load(); }
    // Ends the DFU poll task for good and waits for it (before the thread pool goes).
    void stopDfuPoll();

public slots:
    void queryDevice();

signals:
    void deviceStatus(int status);
    // Only for the facade, which takes it queued: the DFU poll emits it while
    // holding its lock, so a receiver called directly must not call back in.
    void dfuStatus(int status);

private:
    void transferFailed(int error);
    void dfuThread();
    bool dfuProbe();

    std::unique_ptr<UsbDevice> m_device;
    CableTimings m_timings;
    std::atomic<bool> m_open{false};
    std::atomic<bool> m_exit{false};
    std::atomic<interfaceType> m_interfaceType{NoInterface};
    std::atomic<int> m_lastError{0};
    // A failed firmware-version read let go of a handle someone had opened (the RDM page's
    // link, while the page frame asked for the version). Its holder would go on with a
    // link that can never answer: the next presence poll reports the cable lost once, as
    // for a handle whose cable went, so that the cable is opened anew. A new open or a
    // close by the holder ends it.
    std::atomic<bool> m_handleLost{false};

    // The DFU poll task runs on the global thread pool while the cable is absent.
    std::atomic<bool> m_dfuPollRunning{false};
    std::atomic<bool> m_dfuPollHeld{false};
    std::mutex m_dfuMutex;            // guards the probe, the wake-up and the task count
    std::condition_variable m_dfuWake;
    int m_dfuTasks = 0;
    bool m_stopping = false;
    DfuProbe m_dfuProbe;
};
