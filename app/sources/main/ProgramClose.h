#pragma once

#include <QDeadlineTimer>

class Controller;
class DfuModel;
class Downloader;
class GdtfLibrary;
class PartsFinderController;
class RDM_Configuration;

// What a close the user confirmed does before the process ends. The process ends
// without its exit handlers, so work still running on the fixtures would be cut where
// it stands and its report never written. Here it is stopped the way the user's own
// Cancel stops it, and what it did to each fixture reaches the log: a firmware upload
// (over the cable or over RDM), a settings template run and a cloud sync run. Copies
// the firmware page is writing, the export of all GDTF files, the packages the firmware
// page and the parts finder are unpacking, package imports and the cloud uploads and
// deletes of the administration pages, the GDTF library's file work and the export of
// the log files are let finish, and so is an update of the cable's own firmware (cut off, it would leave the
// cable erased) and the replacement of one of an adapter's addresses (cut off, it would leave the adapter
// without its old address). An export into the user's folder (a firmware file, the GDTF files, a
// library snapshot) still writing when the wait is over is stopped as failed, and
// nothing of it is left in that folder. Every wait is bounded: a fixture, a socket or a task that does not
// answer never holds the process, and the log says what was left unknown. An archiver
// program still running when the wait is over is killed, as it would outlive the
// process. The GUI thread handles events while it waits
// (the workers' reports and the Art-Net replies arrive on it). Either object may be
// absent (the first-start window).
class ProgramClose
{
public:
    static constexpr int kDefaultWaitMs = 20000;
    // How long, after the wait, the tasks of an archiver the close killed may take to
    // remove their work folders.
    static constexpr int kArchiverStopMs = 5000;

    // partsFinder: the parts finder's controller, whose package import and release
    // notes being unpacked are let finish as the main controller's are (absent: none).
    // cloud: the cloud download object, whose sync run is stopped (absent: none).
    // cable: the cable firmware model, whose update is let finish (absent: none).
    // gdtf: the GDTF library, whose file work (unpacking, reading, the export of the
    // chosen file) is let finish and applied (absent: none).
    ProgramClose(Controller *controller, RDM_Configuration *hub, int waitMs = kDefaultWaitMs,
                 PartsFinderController *partsFinder = nullptr, Downloader *cloud = nullptr,
                 DfuModel *cable = nullptr, GdtfLibrary *gdtf = nullptr);

    // Stops, waits, logs; returns once everything has ended or the wait (one for all of
    // it) is over.
    void finish();

private:
    void endCableUpload();
    void endRdmUpload();
    void endTemplateRun();
    void endCloudSync();
    void waitForFileCopies();
    void waitForPackageImports();
    // Calls off every cloud delete of the administration pages still held for a package
    // read: nothing of it was done, and the page hears so.
    void callOffHeldCloudDeletes();
    void waitForCloudAdminWork();
    void waitForPartsFinderNotes();
    void waitForCableFirmwareUpdate();
    void waitForGdtfLibrary();
    void waitForAddressReplacements();
    void waitForLogExport();
    void endArchiverRuns();

    Controller *m_controller;
    PartsFinderController *m_partsFinder;
    Downloader *m_cloud;
    DfuModel *m_cable;
    GdtfLibrary *m_gdtf;
    RDM_Configuration *m_hub;
    int m_waitMs;
    QDeadlineTimer m_deadline;
};
