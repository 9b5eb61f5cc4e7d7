#include "main/ProgramClose.h"

#include <optional>

#include <QScopeGuard>

#include "LogMacros.h"
#include "cloud/CloudAdminHandler.h"
#include "cloud/Downloader.h"
#include "cloud/DownloaderPrivate.h"
#include "communication/DfuModel.h"
#include "communication/NetworkConfigManager.h"
#include "firmware/device/BaseDevice.h"
#include "gdtf/GdtfLibrary.h"
#include "hub/RDM_Configuration.h"
#include "main/Controller.h"
#include "library/PartsFinderController.h"
#include "utility/FolderCompressor.h"
#include "utility/WindowsLogger.h"

ProgramClose::ProgramClose(Controller *controller, RDM_Configuration *hub, int waitMs,
                           PartsFinderController *partsFinder, Downloader *cloud, DfuModel *cable,
                           GdtfLibrary *gdtf)
    : m_controller(controller), m_partsFinder(partsFinder), m_cloud(cloud), m_cable(cable), m_gdtf(gdtf), m_hub(hub),
      m_waitMs(waitMs)
{
}

void ProgramClose::finish()
{
    m_deadline = QDeadlineTimer(m_waitMs);
    // First, before any wait below lets a page's read end: a cloud delete still held
    // for that read has changed nothing yet, and started during the close it could be
    // cut off between its steps.
    callOffHeldCloudDeletes();
    if (m_controller) {
        endCableUpload();
        endRdmUpload();
    }
    if (m_hub)
        endTemplateRun();
    if (m_cloud)
        endCloudSync();
    if (m_controller)
        waitForFileCopies();
    if (m_partsFinder)
        waitForPartsFinderNotes();
    waitForPackageImports();
    waitForCloudAdminWork();
    // After everything that may still hand the library work (the cloud sync, an import).
    if (m_gdtf)
        waitForGdtfLibrary();
    if (m_cable)
        waitForCableFirmwareUpdate();
    waitForAddressReplacements();
    waitForLogExport();
    endArchiverRuns();
}

void ProgramClose::waitForLogExport()
{
    // The export copies the log folder into the folder the user chose and packs it
    // there: cut off with the process, that copy would be left in the user's folder. It
    // is let finish; an archiver still packing when the wait is over is stopped below,
    // and the export then takes its copy back out.
    const WindowsLogger *logger = WindowsLogger::instance().get();
    if (!logger->exportRunning())
        return;
    LOG_WARN("Closing: the export of the log files is let finish");
    if (!RDM_Configuration::waitHandlingEvents(m_deadline, [logger] { return !logger->exportRunning(); }))
        LOG_WARN("Closing: the export of the log files did not end in time; it is stopped as failed");
}

void ProgramClose::waitForAddressReplacements()
{
    // A replacement of one of an adapter's addresses deletes the old address before it
    // adds the new one and puts back the addresses the system dropped with it: cut off
    // between its steps, it would leave the adapter without its old address or without
    // those. It is let finish; its outcome reaches the log before the wait ends.
    if (NetworkConfigManager::replacementsRunning() == 0)
        return;
    LOG_WARN("Closing: the replacement of an adapter's address is let finish");
    if (!RDM_Configuration::waitHandlingEvents(m_deadline, [] { return NetworkConfigManager::replacementsRunning() == 0; }))
        LOG_WARN("Closing: the replacement of an adapter's address was still running when the wait ended; the "
                 "adapter may be left without its old address or without other addresses it held");
}

void ProgramClose::waitForGdtfLibrary()
{
    // The library unpacks, reads and copies on a thread of its own and applies each
    // result on this one. Cut off, an import would leave archives unpacked whose
    // fixtures were never listed or linked (they are taken in at the next start). It is
    // let finish and applied. An export of the chosen file still going when the wait is
    // over is stopped: the process ends right after, and its copy cut where it stands
    // would be left in the user's folder beside its target.
    if (m_gdtf->pendingWork() == 0)
        return;
    LOG_WARN("Closing: the GDTF library's file work is let finish");
    if (RDM_Configuration::waitHandlingEvents(m_deadline, [this] { return m_gdtf->pendingWork() == 0; }))
        return;
    LOG_WARN("Closing: the GDTF library's file work did not end in time; imported files are listed at the next "
             "start");
    if (const int stopped = m_gdtf->stopExports())
        LOG_WARN("Closing: ", stopped, " export(s) of the chosen GDTF file stopped as failed; nothing of them is "
                 "left in the export folder");
}

void ProgramClose::endArchiverRuns()
{
    // The archiver is a program of its own: the process ending does not end it, and it
    // would go on unpacking or packing into the work folder beside its target, which
    // its task (ended with the process) would never remove. Whatever still runs once
    // the wait is over is killed; its task then fails, removes its work folder and
    // leaves the export folder as it was. That takes a moment more than the wait.
    // A log export still copying is stopped at its archiver too, which it has yet to start.
    const WindowsLogger *logger = WindowsLogger::instance().get();
    if (FolderCompressor::archiverRunsInProgress() == 0 && !logger->exportRunning())
        return;
    LOG_WARN("Closing: the archiver still running is stopped; its export fails and leaves its folder as it was");
    FolderCompressor::stopArchivers();
    const QDeadlineTimer grace(kArchiverStopMs);
    const auto ended = [this, logger] {
        return FolderCompressor::archiverRunsInProgress() == 0 && !logger->exportRunning()
            && (!m_controller || (m_controller->waitForExportTasks(0) && m_controller->waitForPackageReads(0)));
    };
    if (!RDM_Configuration::waitHandlingEvents(grace, ended))
        LOG_WARN("Closing: a task of the stopped archiver did not end in time; its work folder may be left beside "
                 "its target");
}

void ProgramClose::waitForCableFirmwareUpdate()
{
    // The programmer tool erases the cable before it writes the image: a process that
    // ended between the two would leave the cable without firmware, and nobody would
    // run the write. The update is let finish; the window named it among what closing
    // may cut short before the user said yes.
    // The update's one report comes from the tool's thread, queued to this one, just
    // after the running flag has gone: heard from before the flag is asked, it cannot
    // slip by between the two.
    std::optional<QString> outcome;
    const QMetaObject::Connection completed =
        QObject::connect(m_cable, &DfuModel::updateCompleted, m_cable, [&outcome] {
            outcome = QStringLiteral("completed, the cable has its new firmware");
        });
    const QMetaObject::Connection failed =
        QObject::connect(m_cable, &DfuModel::dfuError, m_cable, [&outcome](const QString &error) {
            outcome = QStringLiteral("failed (%1); the cable may be left without working firmware").arg(error);
        });
    const auto stopListening = qScopeGuard([&] {
        QObject::disconnect(completed);
        QObject::disconnect(failed);
    });
    if (!m_cable->updateRunning())
        return;
    LOG_WARN("Closing: the update of the cable's firmware is let finish");
    if (!RDM_Configuration::waitHandlingEvents(m_deadline, [&outcome] { return outcome.has_value(); }))
        LOG_WARN("Closing: the update of the cable's firmware did not end in time; the cable may be left without "
                 "working firmware, and its update must be run again");
    else
        LOG_WARN("Closing: the update of the cable's firmware", *outcome);
}

void ProgramClose::callOffHeldCloudDeletes()
{
    if (const int calledOff = CloudAdminHandler::callOffHeldOperations())
        LOG_WARN("Closing: ", calledOff, " cloud delete(s) of the administration pages waiting for a package read "
                 "called off; nothing of them was deleted");
}

void ProgramClose::waitForCloudAdminWork()
{
    // An upload or delete cut off between its steps would leave the cloud list, its
    // blobs and the library's entry apart (a package listed but never fetched back, a
    // blob no list names): it is let finish, so that its page's outcome is the real one.
    // The window named it among what closing may cut short before the user said yes.
    if (!Controller::cloudAdminWorkBusy())
        return;
    LOG_WARN("Closing: a cloud upload or delete of the administration pages is let finish");
    if (!RDM_Configuration::waitHandlingEvents(m_deadline, [] { return !Controller::cloudAdminWorkBusy(); }))
        LOG_WARN("Closing: a cloud upload or delete of the administration pages did not end in time and was cut "
                 "off; the cloud list, its files and the library may disagree until the next sync");
    else
        LOG_WARN("Closing: the cloud upload or delete of the administration pages has ended");
}

void ProgramClose::waitForPartsFinderNotes()
{
    // The process ends right after the close: release notes still being unpacked would
    // leave their package's folder half unpacked, a partial file beside it.
    if (!m_partsFinder->waitForReadMeReads(int(m_deadline.remainingTime())))
        LOG_WARN("Closing: the release notes of a parts-finder package were still being unpacked when the wait "
                 "ended; a partly unpacked file may be left beside its package");
}

void ProgramClose::endCableUpload()
{
    if (!m_controller->isCableUploadRunning())
        return;
    LOG_WARN("Closing: the firmware upload over the cable is cancelled");
    // The road's one outcome comes when the device has ended.
    std::optional<QString> outcome;
    const QMetaObject::Connection cancelled = QObject::connect(
        m_controller, &Controller::uploadCancelled, m_controller, [&outcome](int sent, int total) {
            outcome = QStringLiteral("cancelled after %1 of %2 units sent; the fixture may be left without "
                                     "working firmware")
                          .arg(sent)
                          .arg(total);
        });
    const QMetaObject::Connection status =
        QObject::connect(m_controller, &Controller::deviceStatus, m_controller, [&outcome](int s) {
            if (s == BaseDevice::UpdateSuccess)
                outcome = QStringLiteral("completed, the fixture took the whole image");
            else if (s == BaseDevice::UpdateFailed || s == BaseDevice::FileError)
                outcome = QStringLiteral("failed; the fixture may be left without working firmware");
        });
    m_controller->deleteDevice();
    const bool ended = RDM_Configuration::waitHandlingEvents(
        m_deadline, [this] { return !m_controller->isCableUploadRunning(); });
    QObject::disconnect(cancelled);
    QObject::disconnect(status);
    if (!ended)
        LOG_WARN("Closing: firmware upload over the cable did not end in time; the fixture may be left without "
                 "working firmware");
    else if (outcome)
        LOG_WARN("Closing: firmware upload over the cable", *outcome);
    else // still being prepared: nothing had gone to the fixture
        LOG_WARN("Closing: firmware upload over the cable not started, firmware unchanged");
}

void ProgramClose::endRdmUpload()
{
    // A worker the page stopped just before may still be writing its report.
    const bool running = m_controller->rdmWorker() || m_controller->rdmPackageBeingRead();
    if (!running && m_controller->waitForRdmWorkerRetired(0))
        return;
    if (running) {
        LOG_WARN("Closing: the firmware upload over RDM is stopped");
        m_controller->send_Message(QStringLiteral("ABORT OR STOP"));
    }
    // The upload logs each fixture's outcome before its worker has ended.
    if (!RDM_Configuration::waitHandlingEvents(m_deadline, [this] { return m_controller->waitForRdmWorkerRetired(0); }))
        LOG_WARN("Closing: firmware upload over RDM did not end in time; what it did to its fixtures is not known");
}

void ProgramClose::endCloudSync()
{
    // Cut off by the process end, a run would leave the packages it brought in
    // unregistered until the next start and its outcome untold.
    DownloaderPrivate *worker = m_cloud->worker();
    if (!worker || !worker->isSyncInProgress())
        return;
    LOG_WARN("Closing: the cloud sync is stopped; what it has not brought in comes with the next sync");
    m_cloud->stopSync();
    if (!RDM_Configuration::waitHandlingEvents(m_deadline, [worker] { return !worker->isSyncInProgress(); }))
        LOG_WARN("Closing: the cloud sync did not stop in time; packages it brought in are registered at the next "
                 "start");
}

void ProgramClose::endTemplateRun()
{
    if (!m_hub->settingsTemplateRunning())
        return;
    LOG_WARN("Closing: the settings template run is cancelled");
    m_hub->abortSettingsTemplate();
    // The run's end report names every fixture that did not take the whole template.
    if (!RDM_Configuration::waitHandlingEvents(m_deadline, [this] { return !m_hub->settingsTemplateRunning(); }))
        LOG_WARN("Closing: settings template run did not end in time; what it did to its fixtures is not known");
}

void ProgramClose::waitForFileCopies()
{
    // An export writes into the folder the user chose, through a hidden temporary file
    // beside its target. Cut off with the process, that file would be left there (the
    // file the user had under the target's name stays whole either way), and the files
    // an export of all GDTF files had still to write would be missing. Each export is
    // let finish within the wait; one still writing when the wait is over is stopped as
    // failed, its temporary file removed, so that nothing of it is left in the folder.
    bool allEnded = true;
    if (!m_controller->waitForExportTasks(int(m_deadline.remainingTime()))) {
        allEnded = false;
        LOG_WARN("Closing: a firmware file export did not end in time");
    }
    if (!m_controller->waitForSnapshotTasks(int(m_deadline.remainingTime()))) {
        allEnded = false;
        LOG_WARN("Closing: the library snapshot task did not end in time");
    }
    // Its end is announced on this thread.
    if (m_controller->gdtfExportRunning()) {
        LOG_WARN("Closing: the export of all GDTF files is let finish");
        if (!RDM_Configuration::waitHandlingEvents(m_deadline, [this] { return !m_controller->gdtfExportRunning(); })) {
            allEnded = false;
            LOG_WARN("Closing: the export of all GDTF files did not end in time; the files it had not yet written "
                     "are missing from its folder");
        }
    }
    if (!allEnded) {
        const int stopped = m_controller->stopExportCopies();
        LOG_WARN("Closing: ", stopped, " export copy(ies) stopped as failed; nothing of them is left in the export "
                 "folder");
    }
    // A package being unpacked for the firmware page's notes or export would leave a
    // half-written file beside it.
    if (!m_controller->waitForPackageReads(int(m_deadline.remainingTime())))
        LOG_WARN("Closing: a package read for the firmware page did not end in time; a partly unpacked file may be "
                 "left beside its package");
}

void ProgramClose::waitForPackageImports()
{
    // An import cut short would leave its package in the library without its entry
    // (or the package it replaced set aside until the next start): it is let finish,
    // and its entry is written as it would have been.
    const auto running = [this] {
        return (m_controller && m_controller->packageImportRunning())
            || (m_partsFinder && m_partsFinder->packageImportRunning());
    };
    if (!running())
        return;
    LOG_WARN("Closing: a package import is let finish");
    if (!RDM_Configuration::waitHandlingEvents(m_deadline, [&running] { return !running(); }))
        LOG_WARN("Closing: the package import did not end in time; its package may be left in the library "
                 "without its entry");
}
