#pragma once

#include <QObject>
#include <QStringList>

#include "communication/CommunicationThread.h"

// The abstract device of the cable road. The main controller calls its operations
// on the GUI thread and listens to its signals; every family derives from it.
class BaseDevice : public QObject
{
    Q_OBJECT
public:
    // The one status vocabulary of deviceStatus/dfuStatus: the cable facade's
    // numbers, under the names the pages know from this class.
    enum connectionStatus {
        Connected = CommunicationThread::Connected,
        Disconnected = CommunicationThread::Disconnected,
        Busy = CommunicationThread::Busy,
        Unknown = CommunicationThread::Unknown,
        UpdateSuccess = CommunicationThread::UpdateSuccess,
        UpdateFailed = CommunicationThread::UpdateFailed,
        UpdateInProgress = CommunicationThread::UpdateInProgress,
        FileError = CommunicationThread::FileError,
        ForceSyncError = CommunicationThread::ForceSyncError,
        APP_Mode = CommunicationThread::APP_Mode,
        DFU_Mode = CommunicationThread::DFU_Mode
    };
    Q_ENUM(connectionStatus)

    // How an upload ended (uploadEnded): one report per upload, for the controller's
    // clean-up; not a status for the pages.
    enum UploadEnd { Completed = 0, Failed = 1, Cancelled = 2, FileRefused = 3 };
    Q_ENUM(UploadEnd)

    BaseDevice();
    // Only logs: releasing a device never ends the application.
    ~BaseDevice() override;

    long total() const { return m_total; }
    long current() const { return m_current; }

public slots:
    virtual void initDeviceFWVersion();
    virtual void init();
    virtual void setFirmwareFiles(QStringList files);
    virtual void writeData();
    virtual void writeBootModeData();
    virtual void writeBootModeControl();
    virtual int getFWVersion();
    virtual void deleteDevice();

signals:
    // The worker runs and opening the interface has been tried.
    void initCompleted();
    // Devices emit only UpdateSuccess (4).
    void deviceStatus(int status);
    // Total and current progress units; current never exceeds total.
    void updateStatusForUplFirmwrDialog(long total, long current);
    // The end of an upload (UploadEnd), after its last other signal.
    void uploadEnded(int outcome);

protected:
    qint32 m_total = 0;
    qint32 m_current = 0;
};
