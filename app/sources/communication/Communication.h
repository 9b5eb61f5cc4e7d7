#pragma once

#include <QObject>
#include <QTimer>

#include <atomic>
#include <memory>

#include "communication/CableTimings.h"
#include "communication/CommunicationThread.h"

// The process-wide facade of the interface cable: owns the one CommunicationThread,
// polls the cable's presence, relays presence and DFU state only when they change,
// and forwards every operation.
class Communication : public QObject
{
    Q_OBJECT
public:
    // The one facade over the real cable (libusb), created on first use.
    static Communication *instance();

    // A facade over any USB device (the simulated cable in tests); the presence
    // timer starts at once.
    explicit Communication(std::unique_ptr<UsbDevice> device, CableTimings timings = {}, QObject *parent = nullptr);
    ~Communication() override;

    // The DFU check of the presence poll (supplied by the cable's firmware update).
    void setDfuProbe(CommunicationThread::DfuProbe probe);

    int deviceInit();
    void closeDevice();
    int getDeviceInitStatus() const { return m_open.load() ? 1 : 0; }
    bool isConnected() const { return m_lastDeviceStatus.load() == CommunicationThread::Connected; }
    int getConnectedInterfaceType() const { return int(m_thread->getConnectedInterfaceType()); }
    int getFWVersion();
    bool writeControlTransfer(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint8_t *buffer,
                              uint16_t length, uint32_t *transferred);
    bool writeData(uint8_t pipe, const uint8_t *buffer, uint32_t length, uint32_t *transferred);
    bool writeBreak(uint16_t index, uint8_t *buffer);
    // One break request without the repeats of writeBreak (the cable-road workers
    // bound their own tries).
    bool tryBreak(uint16_t index, uint8_t *buffer);
    void exitThread(bool exit);
    int setCurrentAlternateSetting(int setting);
    void pauseTimer(bool pause);

    CommunicationThread *cableThread() const { return m_thread; }
    // Whether the presence poll runs (asked on the facade's thread).
    bool isPresencePollActive() const { return m_presenceTimer.isActive(); }

public slots:
    // Non-zero holds the DFU poll (no probe runs); zero lets it run again.
    bool holdDFUThread(int status);
    void sendStatus(int status);
    void sendDFUStatus(int status);

signals:
    void deviceStatus(int status);
    void dfuStatus(int status);

private:
    CommunicationThread *m_thread;
    QTimer m_presenceTimer;
    std::atomic<bool> m_open{false};
    std::atomic<int> m_lastDeviceStatus{-1};
    std::atomic<int> m_lastDfuStatus{-1};
};
