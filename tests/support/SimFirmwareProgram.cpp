/*
 * Runs one complete firmware upload to simulated cable fixtures and reports the result as text and
 * an exit code. Targets are built on the rig's bus, then the controller uploads on a worker thread
 * while the calling thread waits. Dialogs are logged and answered from the controller's signal,
 * which keeps the upload moving. Afterwards the targets are read under the bus mutex.
 */
#include "SimFirmwareProgram.h"

#include <QDeadlineTimer>
#include <QTextStream>
#include <QThread>

#include <memory>
#include <vector>

#include "DialogLog.h"
#include "SimArtNetProgram.h"
#include "firmware/rdm/RDMController.h"
#include "SimFirmwareTarget.h"
#include "SimRig.h"

QString SimFirmwareProgram::usage()
{
    return QStringLiteral("--firmware [--fixtures N] [--image-bytes B] [--keep-old I]");
}

int SimFirmwareProgram::runCable(const QStringList &arguments, QTextStream &out)
{
    const auto option = &SimArtNetProgram::option;
    const int fixtures = qBound(1, option(arguments, QStringLiteral("--fixtures"), 3), 64);
    const int bytes = qBound(1, option(arguments, QStringLiteral("--image-bytes"), 1001), 1 << 20);
    const int keepOld = option(arguments, QStringLiteral("--keep-old"), -1);

    SimRig rig(0);
    rig.bus.setCollisionModel(SimRdm::CollisionModel::Garble);
    std::vector<std::unique_ptr<SimFirmwareTarget>> targets;
    QList<qint64> uids;
    for (int i = 0; i < fixtures; ++i) {
        // The manufacturer fills the upper 16 bits, so fixture 0 gets 7FF400000001.
        uids.append(qint64(kManufacturer) << 32 | (i + 1));
        auto target = std::make_unique<SimFirmwareTarget>(rig.bus.add(uids.last()), SimFirmwareTarget::Config());
        target->setNewVersion(kNewVersion);
        // The default of -1 equals no index, so no fixture then keeps its old version.
        target->faults.keepOldVersionOnce = i == keepOld;
        targets.push_back(std::move(target));
    }
    if (!rig.start()) {
        out << "The simulated cable did not start.\n";
        return 1;
    }

    Firmware_Upload_Info info;
    info.deviceModelIDs = {kModel};
    info.bootLoaderDeviceModelIDs = {kBootModel};
    info.fixtureName = QStringLiteral("Sim");
    // Most significant byte first: 0x02010700 becomes 02 01 07 00.
    info.version = {uint8_t(kNewVersion >> 24), uint8_t(kNewVersion >> 16), uint8_t(kNewVersion >> 8),
                    uint8_t(kNewVersion)};
    info.firmwareData = SimFirmwareTarget::imageOf(bytes);

    RDMController controller(rig.rdm.get(), false, nullptr, RDM_FirmwareUploadTimings::fast());
    controller.setDiscoveryRefresh([] {});
    DialogLog log;
    // The direct connection runs this answer on the emitting thread. The calling thread is blocked
    // in wait() and handles no queued signals, so a queued answer would not arrive.
    QObject::connect(&controller, &RDMController::sendDialogMessageToTovrekRDM, &controller,
                     [&](QString t, QString m, QString m1, int p) {
                         log.add(t, m, m1, p);
                         if (const QString a = DialogLog::pageAnswer(t); !a.isEmpty())
                             controller.recvMessageFromTovrekRDM(a);
                         // Nothing to upload: the page ends it.
                         if (t == QLatin1String("No Fixtures Discovered") || t == QLatin1String("No Need Firmware Update"))
                             controller.recvMessageFromTovrekRDM(QStringLiteral("ABORT OR STOP"));
                     },
                     Qt::DirectConnection);
    std::unique_ptr<QThread> thread(QThread::create([&] { controller.start_Firmware_Upload(info); }));
    thread->start();
    if (!thread->wait(QDeadlineTimer(120000))) {
        controller.recvMessageFromTovrekRDM(QStringLiteral("ABORT OR STOP"));
        // This wait has no limit because the thread still uses the controller, info and log of
        // this stack frame.
        thread->wait();
        out << "The upload did not end in time.\n";
        return 1;
    }
    for (const DialogLog::Dialog &d : log.items())
        out << d.title << " | " << QString(d.msg).replace(QLatin1Char('\n'), QLatin1Char(' ')) << " | " << d.msg1
            << " | " << d.prog << "\n";
    bool all = true;
    std::lock_guard lock(rig.bus.mutex());
    for (size_t i = 0; i < targets.size(); ++i) {
        const SimFirmwareTarget &t = *targets[i];
        const bool image = t.lastImage == info.firmwareData;
        // A target counts its upload as installed only when a request reaches it after the silent
        // window, so uploadsCompleted also shows that the fixture was contacted again.
        all = all && image && !t.inBootloader() && t.uploadsCompleted > 0;
        out << "Fixture " << QString::number(uids[qsizetype(i)], 16) << ": image " << (image ? "matches" : "differs")
            << ", uploads installed " << t.uploadsCompleted << "\n";
    }
    return all ? 0 : 2;
}
