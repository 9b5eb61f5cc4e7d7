#pragma once

#include "firmware/device/BaseDevice.h"

class CableDevicePrivate;

// The device half of a cable-road family: lives on the GUI thread, owns its worker
// (CableDevicePrivate) and relays the worker's reports as BaseDevice signals. A
// family derives from it, gives it its worker and adds its own operations.
//
// Reports of an upload that was cancelled or superseded are dropped here: after a
// cancel nothing but the one uploadEnded report follows.
class CableDevice : public BaseDevice
{
    Q_OBJECT
public:
    // Takes ownership of the worker.
    explicit CableDevice(CableDevicePrivate *worker);
    // Stops and joins the worker; blocks until its current slot has returned.
    ~CableDevice() override;

    // Opens the cable and makes sure the worker runs; answered by initCompleted().
    void init() override;
    // Resets the progress and hands the list to the worker, which counts the units
    // on its own thread and parses the first file. Opens the cable again when the
    // last upload's end has closed it. Each upload closes the cable at its end.
    void setFirmwareFiles(QStringList files) override;
    // Starts the upload of the current file.
    void writeData() override;

    CableDevicePrivate *worker() const { return m_worker; }

protected:
    // The cancel generation of the current upload, for a family's own worker signals.
    quint64 uploadGeneration() const { return m_generation; }

private slots:
    void onUpdateTotal(qint32 total, quint64 generation);
    void onUpdateSend(qint32 units, quint64 generation);
    void onUpdateCompleted(quint64 generation);
    void onUploadEnded(int outcome, quint64 generation);

private:
    bool isLive(quint64 generation) const;
    void emitProgress();

    CableDevicePrivate *m_worker;
    quint64 m_generation = 0;
    bool m_uploadOpen = false;
};
