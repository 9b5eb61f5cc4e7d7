#include <QtTest>

#include <QApplication>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "SimFirmwareLinkRig.h"
#include "SimulatedCable.h"
#include "communication/Communication.h"
#include "communication/CommunicationThread.h"
#include "firmware/device/BaseDevice.h"
#include "firmware/rdm/RDM_FirmwareParameters.h"
#include "main/Controller.h"
#include "main/ProgramClose.h"
#include "TestLog.h"
#include "rdm/transport/RDM_Packet.h"
#include "rdm/transport/RDM_USB_Communication.h"
#include "utility/FolderCompressor.h"
#include "utility/LibraryPaths.h"

// One namespace per test file: the area's test files are compiled together.
namespace tst_ControllerRdmUpload {

namespace {
using Link = SimFirmwareLinkRig::Link;

void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}


// How an upload is stopped while its blocks go.
enum class UploadStop { UserStops, ControllerGoes, CablePulled };

bool has(const QSignalSpy &dialogs, const char *title)
{
    return std::any_of(dialogs.cbegin(), dialogs.cend(), [title](const QList<QVariant> &a) { return a[0] == title; });
}

int titleCount(const QSignalSpy &dialogs, const char *title)
{
    return int(std::count_if(dialogs.cbegin(), dialogs.cend(), [title](const QList<QVariant> &a) { return a[0] == title; }));
}

QString lastMessage(const QSignalSpy &dialogs, const char *title)
{
    for (auto it = dialogs.crbegin(); it != dialogs.crend(); ++it)
        if ((*it)[0] == title)
            return (*it)[1].toString();
    return QString();
}

const QString kDetails = QStringLiteral("DeviceModelID=\"0101\" BootLoaderDeviceModelID=\"B101\" Version=\"2.1.7\" "
                                        "Fixture=\"Spot\" Manufacturer=\"Tovrek RDM\"");
} // namespace

// The RDM road from the main controller: packages made here in the local library,
// unpacked by the importer, three fixtures on the simulated cable or behind
// simulated Art-Net nodes, the page's answers through send_Message.
class TestControllerRdmUpload : public QObject
{
    Q_OBJECT
private:
    struct Road
    {
        explicit Road(Link kind = Link::Cable, bool ownNodes = false,
                      SimFirmwareTarget::Config config = SimFirmwareTarget::Config())
            : rig(kind)
        {
            for (int i = 0; i < 3; ++i)
                rig.add(0x7FF400000001LL + i, config, 0x02010700, ownNodes ? i : 0, ownNodes);
            if (!rig.isArtNet())
                rig.start();
            controller = std::make_unique<Controller>(QList<DeviceFactory::Row>{});
            TovrekRDM::Link link;
            link.makeTransport = rig.transportFactory();
            if (rig.isArtNet()) {
                link.settings = rig.artNet->settings.get();
                link.releasePageTransport = [this] { ++pageReleases; };
            } else {
                link.cable = rig.cable->communication.get();
            }
            link.discoveryRefresh = [] {};
            // Short waits, with time for a loaded machine to deliver the session stop
            // before the versions are read.
            RDM_FirmwareUploadTimings timings = RDM_FirmwareUploadTimings::fast();
            timings.verifySettleMs = 300;
            controller->setRdmUploadSeams(link, timings);
        }
        ~Road()
        {
            if (!controller)
                return;
            controller->send_Message(QStringLiteral("ABORT OR STOP"));
            controller->waitForRdmWorkerRetired(20000);
        }
        // A package in the local library, packed with its descriptor and files;
        // returns its path relative to the library.
        QString package(const QString &entries, const QList<QPair<QString, QByteArray>> &files,
                        const QString &details = kDetails, bool withDescriptor = true)
        {
            static int serial = 0;
            const QString version = QStringLiteral("2.1.%1").arg(++serial);
            const QString folder = QStringLiteral("/RDM/Spot/") + version;
            const QString base = QStringLiteral("RDM_Spot_") + version;
            QTemporaryDir work;
            QString listed = entries;
            listed.replace(QLatin1String("%F"), folder);
            if (withDescriptor)
                writeFile(work.filePath(base + ".xml"),
                          "<FirmwarePackage><FirmwareDetails " + details.toUtf8() + "/>" + listed.toUtf8()
                              + "</FirmwarePackage>");
            for (const auto &[name, bytes] : files)
                writeFile(work.filePath(name), bytes);
            const QString root = LibraryPaths::rootFor(LibraryPaths::Library::Firmware, Enums::LOCAL);
            QDir().mkpath(root + folder);
            FolderCompressor compressor;
            if (!compressor.packFolderToFile(work.path(), root + folder + "/" + base + ".TovrekFirmware"))
                return {};
            return folder + "/" + base + ".TovrekFirmware";
        }
        static QString absolute(const QString &rel)
        {
            return LibraryPaths::rootFor(LibraryPaths::Library::Firmware, Enums::LOCAL) + rel;
        }
        // The page's answers.
        void autoAnswer()
        {
            Controller *c = controller.get();
            QObject::connect(c, &Controller::displayTovrekRDMFwUpldDialog, c, [c](const QString &title) {
                if (title == QLatin1String("Discovered Fixtures"))
                    c->send_Message(QStringLiteral("TRIGGER"));
                else if (title == QLatin1String("Verifying Firmware End"))
                    c->send_Message(QStringLiteral("RESUME"));
            });
        }
        // Blocks the fixtures have taken so far, all together.
        int blocksTaken()
        {
            int n = 0;
            for (int i = 0; i < int(rig.targets.size()); ++i) {
                std::lock_guard lock(rig.mutexOf(i));
                n += rig.targets[size_t(i)]->blocksTaken;
            }
            return n;
        }
        SimFirmwareLinkRig rig;
        std::unique_ptr<Controller> controller;
        int pageReleases = 0;
    };

private slots:
    void initTestCase() { QVERIFY(!qEnvironmentVariableIsEmpty("ProgramData")); }

    // From the firmware page's call to "COMPLETED" on either link: the first listed
    // file reaches every fixture byte for byte; the three times are properties.
    void uploadVerifiedByteForByte_data()
    {
        QTest::addColumn<int>("link");
        QTest::addColumn<bool>("ownNodes");
        QTest::addColumn<QString>("entries");
        QTest::newRow("cable, bank files only") << int(Link::Cable) << false
                                                << "<BankFile Name=\"%F/a.bank\"/><BankFile Name=\"%F/b.bank\"/>";
        QTest::newRow("cable, firmware file before bank file")
            << int(Link::Cable) << false << "<BankFile Name=\"%F/b.bank\"/><FirmwareFile Name=\"%F/a.bank\"/>";
        QTest::newRow("Art-Net, behind one node") << int(Link::ArtNet) << false << "<FirmwareFile Name=\"%F/a.bank\"/>";
        QTest::newRow("Art-Net, broadcast to own nodes") << int(Link::ArtNet) << true
                                                         << "<FirmwareFile Name=\"%F/a.bank\"/>";
    }
    void uploadVerifiedByteForByte()
    {
        QFETCH(int, link);
        QFETCH(bool, ownNodes);
        QFETCH(QString, entries);
        Road road(Link(link), ownNodes);
        const QByteArray image = SimFirmwareTarget::imageOf(1001);
        const QString rel = road.package(entries, {{"a.bank", image}, {"b.bank", "second file, not uploaded"}});
        QVERIFY(!rel.isEmpty());
        Controller *c = road.controller.get();
        QSignalSpy dialogs(c, &Controller::displayTovrekRDMFwUpldDialog);
        QSignalSpy erase(c, &Controller::eraseTimeChanged);
        QSignalSpy statuses(c, &Controller::deviceStatus);
        road.autoAnswer();
        c->updateFirmware(QStringLiteral("Tovrek RDM"), rel, Enums::LOCAL, Link(link) == Link::ArtNet);
        QTRY_VERIFY_WITH_TIMEOUT(c->rdmWorker(), 30000); // once the package is read
        QTRY_VERIFY_WITH_TIMEOUT(has(dialogs, "COMPLETED"), 30000);
        // Presence (0, 1) comes from the cable's own checks; a refusal would be 7.
        for (const QList<QVariant> &a : std::as_const(statuses))
            QVERIFY(a[0].toInt() <= 1);
        // The three times reached the properties, never the page, and went back to "0".
        QCOMPARE(erase.first().first().toString(), QStringLiteral("20"));
        QTRY_COMPARE_WITH_TIMEOUT(c->eraseTime(), QStringLiteral("0"), 10000); // sent after "COMPLETED"
        for (const QList<QVariant> &a : std::as_const(dialogs))
            QVERIFY(a[0] != "eraseTime" && a[0] != "fractionTime" && a[0] != "installationTime");
        QCOMPARE(has(dialogs, "Can Skip"), Link(link) == Link::ArtNet);
        QCOMPARE(road.pageReleases, Link(link) == Link::ArtNet ? 1 : 0);
        c->send_Message(QStringLiteral("ABORT OR STOP"));
        QVERIFY(!c->rdmWorker());
        QVERIFY(c->waitForRdmWorkerRetired(20000));
        for (int i = 0; i < 3; ++i) {
            std::lock_guard lock(road.rig.mutexOf(i));
            QCOMPARE(road.rig.targets[size_t(i)]->lastImage, image);
        }
    }

    // What the road refuses reaches the page as 7, once the package is read, before any
    // worker exists, and the log says why.
    void refusedPackages_data()
    {
        QTest::addColumn<QString>("entries");
        QTest::addColumn<QString>("details");
        QTest::addColumn<QByteArray>("image");
        QTest::addColumn<bool>("descriptor");
        QTest::addColumn<QByteArray>("why");
        const QString ok = kDetails;
        const QString one = "<FirmwareFile Name=\"%F/a.bank\"/>";
        const QByteArray unreadable = "the package cannot be unpacked or its descriptor is not readable";
        QTest::newRow("no file entries") << QString() << ok << QByteArray("x") << true << QByteArray("No .bank file in");
        QTest::newRow("empty image") << one << ok << QByteArray() << true << QByteArray("firmware file empty");
        QTest::newRow("image outside the package") << "<FirmwareFile Name=\"%F/../a.bank\"/>" << ok << QByteArray("x")
                                                   << true << QByteArray("No .bank file in");
        QTest::newRow("no version") << one << "DeviceModelID=\"0101\" Fixture=\"Spot\"" << QByteArray("x") << true
                                    << QByteArray("no DeviceModelID or Version");
        QTest::newRow("no model IDs") << one << "Version=\"2.1.7\"" << QByteArray("x") << true
                                      << QByteArray("no DeviceModelID or Version");
        QTest::newRow("no descriptor in the package") << one << ok << QByteArray("x") << false << unreadable;
        // A version whose numbers a fixture cannot hold would be sent as another one.
        QTest::newRow("release candidate above 63") << one << "DeviceModelID=\"0101\" Version=\"2.1.7-RC.64\" Fixture=\"Spot\""
                                                    << QByteArray("x") << true << QByteArray("does not fit the fixture's version field");
        // An ID of more than 16 bits is for no model, as the library reads it.
        QTest::newRow("model list naming no model") << one << "DeviceModelID=\"1A2B0\" Version=\"2.1.7\" Fixture=\"Spot\""
                                                    << QByteArray("x") << true << QByteArray("name no device model");
        // The library refuses such a descriptor (no import, no file list): so does the
        // upload, whatever stands before the break.
        QTest::newRow("descriptor broken off after its details and files")
            << one + "<BankFile Name=\"%F/a.bank\">" << ok << QByteArray("x") << true << unreadable;
    }
    void refusedPackages()
    {
        QFETCH(QString, entries);
        QFETCH(QString, details);
        QFETCH(QByteArray, image);
        QFETCH(bool, descriptor);
        QFETCH(QByteArray, why);
        Road road;
        const QString rel = road.package(entries, {{"a.bank", image}}, details, descriptor);
        QSignalSpy statuses(road.controller.get(), &Controller::deviceStatus);
        const qint64 mark = TestLog::mark();
        road.controller->updateFirmware(QStringLiteral("Tovrek RDM"), rel, Enums::LOCAL, false);
        QTRY_VERIFY_WITH_TIMEOUT(!road.controller->firmwareUploadRunning(), 30000);
        QCOMPARE(statuses.count(), 1);
        QCOMPARE(statuses.first().first().toInt(), 7);
        QVERIFY(!road.controller->rdmWorker());
        const QByteArray log = TestLog::since(mark);
        QVERIFY2(log.contains(why), log.right(2000).constData());
        // Called directly, the road refuses it the same way.
        QVERIFY(road.controller->updateFirmwareToTovrekRDMDevice(Road::absolute(rel), false));
        QTRY_VERIFY_WITH_TIMEOUT(!road.controller->firmwareUploadRunning(), 30000);
        QCOMPARE(statuses.count(), 2);
        QCOMPARE(statuses.last().first().toInt(), 7);
        QVERIFY(!road.controller->rdmWorker());
    }

    // A package may inflate to gigabytes and its image (up to 16 MB) is read whole: the
    // road unpacks and reads it on a worker, and the window goes on with its events
    // meanwhile. What it refuses is reported then, as 7, and starts no worker; a stop
    // the page sends meanwhile starts none either, nor does a close the user confirmed,
    // nor the controller's end, which waits for the reading.
    void readingLeavesTheWindowLive_data()
    {
        QTest::addColumn<QString>("end");
        QTest::addColumn<QByteArray>("image");
        QTest::addColumn<QList<int>>("statuses");
        QTest::addColumn<bool>("workerStarts");
        const QByteArray image = SimFirmwareTarget::imageOf(300);
        QTest::newRow("upload starts") << "none" << image << QList<int>{} << true;
        QTest::newRow("empty image refused") << "none" << QByteArray() << QList<int>{7} << false;
        QTest::newRow("the page stops") << "stop" << image << QList<int>{} << false;
        QTest::newRow("the program closes") << "close" << image << QList<int>{} << false;
        QTest::newRow("the controller goes") << "controller goes" << image << QList<int>{} << false;
    }
    void readingLeavesTheWindowLive()
    {
        QFETCH(QString, end);
        QFETCH(QByteArray, image);
        QFETCH(QList<int>, statuses);
        QFETCH(bool, workerStarts);
        Road road;
        Controller *c = road.controller.get();
        const QString rel = road.package("<FirmwareFile Name=\"%F/a.bank\"/>", {{"a.bank", image}});
        QSignalSpy seen(c, &Controller::deviceStatus);
        QSignalSpy dialogs(c, &Controller::displayTovrekRDMFwUpldDialog);
        // The window's event loop opens the gate; a reading that held that thread up
        // would never see it open.
        QObject window;
        QSemaphore gate;
        std::atomic<bool> eventsRanDuringTheReading{false};
        std::atomic<bool> readingEnded{false};
        c->setRdmPackageReader([&](const QString &packagePath) {
            QMetaObject::invokeMethod(
                &window,
                [&] {
                    gate.release();
                    if (end == QLatin1String("stop"))
                        road.controller->send_Message(QStringLiteral("ABORT OR STOP"));
                    if (end == QLatin1String("close")) // the user confirmed the close
                        ProgramClose(road.controller.get(), nullptr, 60000).finish();
                    if (end == QLatin1String("controller goes"))
                        road.controller.reset(); // waits for the reading
                },
                Qt::QueuedConnection);
            eventsRanDuringTheReading = gate.tryAcquire(1, 60000);
            const std::optional<Firmware_Upload_Info> read = Controller::readRdmPackage(packagePath);
            readingEnded = true;
            return read;
        });
        QVERIFY(c->updateFirmware(QStringLiteral("Tovrek RDM"), rel, Enums::LOCAL, false));
        QTRY_VERIFY_WITH_TIMEOUT(readingEnded, 60000);
        QVERIFY(eventsRanDuringTheReading);
        if (end == QLatin1String("controller goes")) {
            QVERIFY(!road.controller);
            QCOMPARE(seen.count(), 0);
            QCOMPARE(dialogs.count(), 0);
            return;
        }
        if (workerStarts)
            QTRY_VERIFY_WITH_TIMEOUT(c->rdmWorker(), 60000);
        else
            QTRY_VERIFY_WITH_TIMEOUT(!c->firmwareUploadRunning(), 60000);
        QVERIFY(c->firmwareUploadRunning() == workerStarts);
        QCOMPARE(bool(c->rdmWorker()), workerStarts);
        QList<int> reported;
        for (const QList<QVariant> &a : std::as_const(seen))
            if (a[0].toInt() > 1) // presence (0, 1) comes from the cable's own checks
                reported << a[0].toInt();
        QCOMPARE(reported, statuses);
        if (workerStarts) {
            QTRY_VERIFY_WITH_TIMEOUT(has(dialogs, "Discovered Fixtures"), 30000);
            QCOMPARE(c->rdmWorker()->info().firmwareData, image);
        }
    }

    // Paths the road must not follow, and an empty path, which is only logged.
    void refusedPaths()
    {
        Road road;
        QSignalSpy statuses(road.controller.get(), &Controller::deviceStatus);
        road.controller->updateFirmware(QStringLiteral("Tovrek RDM"), QStringLiteral("/RDM/../../../x.TovrekFirmware"),
                                        Enums::LOCAL, false);
        road.controller->updateFirmware(QStringLiteral("Tovrek RDM"), QStringLiteral("/RDM/Spot/1/x.TovrekFirmware"),
                                        Enums::CLOUD, false);
        QCOMPARE(statuses.count(), 2);
        road.controller->updateFirmware(QStringLiteral("Tovrek RDM"), QString(), Enums::LOCAL, false);
        QCOMPARE(statuses.count(), 2);
        QVERIFY(!road.controller->rdmWorker());
    }

    void commandTexts()
    {
        Road road;
        Controller *c = road.controller.get();
        c->send_Message(QStringLiteral("TRIGGER")); // no worker: only logged
        const QString pkg =
            Road::absolute(road.package("<FirmwareFile Name=\"%F/a.bank\"/>", {{"a.bank", SimFirmwareTarget::imageOf(300)}}));
        QSignalSpy dialogs(c, &Controller::displayTovrekRDMFwUpldDialog);
        QVERIFY(c->updateFirmwareToTovrekRDMDevice(pkg, false));
        QTRY_VERIFY_WITH_TIMEOUT(c->rdmWorker(), 30000);
        TovrekRDM *first = c->rdmWorker();
        QTRY_VERIFY_WITH_TIMEOUT(dialogs.count() >= 2, 20000);
        c->send_Message(QStringLiteral("abort or stop")); // forwarded, but the worker stays
        QCOMPARE(c->rdmWorker(), first);
        // A second update replaces the first worker.
        QVERIFY(c->updateFirmwareToTovrekRDMDevice(pkg, false));
        QVERIFY(c->rdmWorker() != nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(c->rdmWorker() != first, 30000);
        QVERIFY(c->rdmWorker() != nullptr);
        // The same time text twice notifies once.
        QSignalSpy fraction(c, &Controller::fractionTimeChanged);
        c->receiveMessageFromTovrekRDM("fractionTime", "1200");
        c->receiveMessageFromTovrekRDM("fractionTime", "1200");
        QCOMPARE(fraction.count(), 1);
    }

    // "ABORT OR STOP" while the Art-Net upload waits at a prompt: send_Message
    // returns at once, the worker and its tasks end in bounded time, and a new
    // upload then runs on the same nodes.
    void artNetAbortAtPromptThenAgain()
    {
        Road road(Link::ArtNet);
        Controller *c = road.controller.get();
        const QString pkg =
            Road::absolute(road.package("<FirmwareFile Name=\"%F/a.bank\"/>", {{"a.bank", SimFirmwareTarget::imageOf(700)}}));
        QSignalSpy dialogs(c, &Controller::displayTovrekRDMFwUpldDialog);
        QVERIFY(c->updateFirmwareToTovrekRDMDevice(pkg, true));
        QTRY_VERIFY_WITH_TIMEOUT(has(dialogs, "Discovered Fixtures"), 20000);
        QElapsedTimer timer;
        timer.start();
        c->send_Message(QStringLiteral("ABORT OR STOP"));
        QVERIFY2(timer.elapsed() < 500, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(c->waitForRdmWorkerRetired(15000));
        dialogs.clear();
        road.autoAnswer();
        QVERIFY(c->updateFirmwareToTovrekRDMDevice(pkg, true));
        QTRY_VERIFY_WITH_TIMEOUT(has(dialogs, "COMPLETED"), 30000);
    }

    // The upload is stopped while the blocks go: by the user, because the main
    // controller goes with the upload running, or because the cable is pulled (then put
    // back). The worker stops at its next check and ends, with its tasks and its
    // transport, before anything it uses goes (a sanitized run reports any use after
    // that); nothing is reported as updated, and no fixture installs an image.
    void stopWhileTheBlocksGo_data()
    {
        QTest::addColumn<int>("link");
        QTest::addColumn<int>("stop");
        QTest::newRow("cable, the user stops") << int(Link::Cable) << int(UploadStop::UserStops);
        QTest::newRow("cable, the controller goes") << int(Link::Cable) << int(UploadStop::ControllerGoes);
        QTest::newRow("cable, pulled and put back") << int(Link::Cable) << int(UploadStop::CablePulled);
        QTest::newRow("Art-Net, the user stops") << int(Link::ArtNet) << int(UploadStop::UserStops);
        QTest::newRow("Art-Net, the controller goes") << int(Link::ArtNet) << int(UploadStop::ControllerGoes);
    }
    void stopWhileTheBlocksGo()
    {
        QFETCH(int, link);
        QFETCH(int, stop);
        const bool controllerGoes = UploadStop(stop) == UploadStop::ControllerGoes;
        Road road{Link(link)};
        Controller *c = road.controller.get();
        // a thousand blocks: the stop comes while they go
        const QString pkg = Road::absolute(
            road.package("<FirmwareFile Name=\"%F/a.bank\"/>", {{"a.bank", SimFirmwareTarget::imageOf(200000)}}));
        QSignalSpy dialogs(c, &Controller::displayTovrekRDMFwUpldDialog);
        road.autoAnswer();
        QVERIFY(c->updateFirmwareToTovrekRDMDevice(pkg, Link(link) == Link::ArtNet));
        QTRY_VERIFY_WITH_TIMEOUT(road.blocksTaken() > 0, 30000);
        if (controllerGoes) {
            road.controller.reset(); // waits for the worker
        } else if (UploadStop(stop) == UploadStop::CablePulled) {
            road.rig.cable->cable->setPresent(false);
            // The page's dialog tells of it; its OK leaves the page as the user's stop does.
            QTRY_VERIFY_WITH_TIMEOUT(has(dialogs, "Communication Issue"), 30000);
            c->send_Message(QStringLiteral("ABORT OR STOP"));
            QVERIFY(c->waitForRdmWorkerRetired(20000));
            QVERIFY(!c->rdmWorker());
            road.rig.cable->cable->setPresent(true);
        } else {
            c->send_Message(QStringLiteral("ABORT OR STOP"));
            QVERIFY(!c->rdmWorker());
            QVERIFY(c->waitForRdmWorkerRetired(20000));
        }
        const int blocks = road.blocksTaken();
        QVERIFY(blocks > 0);
        if (controllerGoes) {
            QVERIFY(!has(dialogs, "Update Status"));
        } else {
            // The page hears, after the stop, what the upload did to each fixture:
            // every one had its blocks cut short.
            QTRY_VERIFY_WITH_TIMEOUT(has(dialogs, "Update Status"), 20000);
            QCOMPARE(titleCount(dialogs, "Update Status"), 1);
            QCOMPARE(lastMessage(dialogs, "Update Status"),
                     (UploadStop(stop) == UploadStop::CablePulled ? QStringLiteral("Firmware upload stopped: connection lost\n")
                                          : QStringLiteral("Firmware upload stopped before it finished\n"))
                         + QStringLiteral("Interrupted, may be left without working firmware: 3 fixture(s) "
                                          "[0x7ff400000001, 0x7ff400000002, 0x7ff400000003]"));
        }
        QVERIFY(!has(dialogs, "COMPLETED"));
        QVERIFY(!has(dialogs, "Verifying Firmware End"));
        for (int i = 0; i < 3; ++i) {
            std::lock_guard lock(road.rig.mutexOf(i));
            QCOMPARE(road.rig.targets[size_t(i)]->uploadsCompleted, 0);
        }
        if (!controllerGoes) {
            // the link is free again: a new upload runs to its end
            dialogs.clear();
            const QString small = Road::absolute(
                road.package("<FirmwareFile Name=\"%F/a.bank\"/>", {{"a.bank", SimFirmwareTarget::imageOf(900)}}));
            QVERIFY(c->updateFirmwareToTovrekRDMDevice(small, Link(link) == Link::ArtNet));
            QTRY_VERIFY_WITH_TIMEOUT(has(dialogs, "COMPLETED"), 60000);
        }
    }

    // The cable is pulled while the blocks go, or after one upload has ended and
    // before the next starts (before or after the presence poll has looked). The
    // upload it cuts says the connection was lost, claims no fixture updated, and
    // never reports fixtures as missing from the line; with the cable back the same
    // update runs to its end.
    void cablePulledAroundAnUpload_data()
    {
        QTest::addColumn<QString>("when");
        QTest::newRow("while the blocks go") << "blocks";
        QTest::newRow("between two uploads") << "between";
        QTest::newRow("between two uploads, the poll has seen it") << "between, seen";
    }
    void cablePulledAroundAnUpload()
    {
        QFETCH(QString, when);
        Road road;
        // On the firmware page the RDM page's link is stopped: the upload opens the cable.
        road.rig.cable->rdm->deinit_Device();
        Controller *c = road.controller.get();
        SimulatedCable *cable = road.rig.cable->cable;
        CommunicationThread *poller = road.rig.cable->communication->cableThread();
        const QString small =
            Road::absolute(road.package("<FirmwareFile Name=\"%F/a.bank\"/>", {{"a.bank", SimFirmwareTarget::imageOf(900)}}));
        QSignalSpy dialogs(c, &Controller::displayTovrekRDMFwUpldDialog);
        // The page answers a lost connection by stopping, as it does.
        QObject::connect(c, &Controller::displayTovrekRDMFwUpldDialog, c, [c](const QString &title) {
            if (title == QLatin1String("Communication Issue") || title == QLatin1String("FAILED"))
                c->send_Message(QStringLiteral("ABORT OR STOP"));
        });
        road.autoAnswer();
        if (when == QLatin1String("blocks")) {
            const QString big = Road::absolute(
                road.package("<FirmwareFile Name=\"%F/a.bank\"/>", {{"a.bank", SimFirmwareTarget::imageOf(200000)}}));
            QVERIFY(c->updateFirmwareToTovrekRDMDevice(big, false));
            QTRY_VERIFY_WITH_TIMEOUT(road.blocksTaken() > 0, 30000);
            cable->setPresent(false);
        } else {
            QVERIFY(c->updateFirmwareToTovrekRDMDevice(small, false));
            QTRY_VERIFY_WITH_TIMEOUT(has(dialogs, "COMPLETED"), 60000);
            c->send_Message(QStringLiteral("ABORT OR STOP"));
            QVERIFY(c->waitForRdmWorkerRetired(20000));
            for (int i = 0; i < 3; ++i) {
                std::lock_guard lock(road.rig.mutexOf(i));
                road.rig.targets[size_t(i)]->uploadsCompleted = 0;
            }
            dialogs.clear();
            cable->setPresent(false);
            if (when == QLatin1String("between, seen")) {
                QSignalSpy presence(road.rig.cable->communication.get(), &Communication::deviceStatus);
                QMetaObject::invokeMethod(poller, "queryDevice");
                QTRY_VERIFY_WITH_TIMEOUT(presence.contains(QList<QVariant>{int(BaseDevice::Disconnected)}), 20000);
            }
            QVERIFY(c->updateFirmwareToTovrekRDMDevice(small, false));
        }
        const auto ended = [&] {
            return has(dialogs, "FAILED") || has(dialogs, "Communication Issue") || has(dialogs, "COMPLETED")
                   || has(dialogs, "No Fixtures Discovered");
        };
        const auto trail = [&] {
            QStringList titles;
            for (const QList<QVariant> &a : std::as_const(dialogs))
                titles << a[0].toString() + QLatin1String(": ") + a[1].toString();
            return titles.join(QLatin1Char('\n'));
        };
        QTRY_VERIFY_WITH_TIMEOUT(ended(), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(c->rdmWorker() == nullptr && c->waitForRdmWorkerRetired(0), 60000);
        QVERIFY2(!has(dialogs, "COMPLETED"), qPrintable(trail()));
        QVERIFY2(!has(dialogs, "No Fixtures Discovered"), qPrintable(trail()));
        // The first word of the end, which the page shows: the upload did not start
        // ("FAILED", which the page tells as a failed connection) or the connection
        // was lost.
        const auto end = std::find_if(dialogs.cbegin(), dialogs.cend(), [](const QList<QVariant> &a) {
            return a[0] == "FAILED" || a[0] == "Communication Issue";
        });
        QVERIFY2(end != dialogs.cend(), qPrintable(trail()));
        if ((*end)[0] == "Communication Issue")
            QCOMPARE((*end)[1].toString(), QStringLiteral("Firmware Upload Failed due to connection issue"));
        if (has(dialogs, "Update Status")) {
            const QString report = lastMessage(dialogs, "Update Status");
            QVERIFY2(report.startsWith(QStringLiteral("Firmware upload stopped: connection lost")), qPrintable(report));
            QVERIFY2(!report.contains(QStringLiteral("Updated")), qPrintable(report));
        }
        for (int i = 0; i < 3; ++i) {
            std::lock_guard lock(road.rig.mutexOf(i));
            QCOMPARE(road.rig.targets[size_t(i)]->uploadsCompleted, 0);
        }

        // Back: the presence poll sees it, and the user tries again.
        cable->setPresent(true);
        QMetaObject::invokeMethod(poller, "queryDevice");
        QMetaObject::invokeMethod(poller, "queryDevice");
        QTRY_VERIFY_WITH_TIMEOUT(road.rig.cable->communication->isConnected(), 20000);
        dialogs.clear();
        // Fixtures the first upload has updated are offered again as the page does it:
        // "Force Firmware Reload".
        QObject::connect(c, &Controller::displayTovrekRDMFwUpldDialog, c, [c](const QString &title) {
            if (title == QLatin1String("No Need Firmware Update")) {
                c->send_Message(QStringLiteral("FORCE FW RELOAD"));
                c->send_Message(QStringLiteral("TRIGGER"));
            }
        });
        QVERIFY(c->updateFirmwareToTovrekRDMDevice(small, false));
        QTRY_VERIFY_WITH_TIMEOUT(ended(), 60000);
        QVERIFY2(has(dialogs, "COMPLETED"), qPrintable(trail()));
        QCOMPARE(lastMessage(dialogs, "Update Status"), QStringLiteral("All the fixture(s) are updated succesfully"));
        for (int i = 0; i < 3; ++i) {
            std::lock_guard lock(road.rig.mutexOf(i));
            QCOMPARE(road.rig.targets[size_t(i)]->uploadsCompleted, 1);
        }
    }

    // The RDM page's link holds the cable and does not let go while the cable is
    // pulled and put back (the presence poll sees it gone, or sees the handle held
    // belong to the cable that went). The cable that is back is opened anew for the
    // update, which runs to its end, and the page's link works on it afterwards.
    void updateAfterTheCableWasPutBackUnderThePagesLink_data()
    {
        QTest::addColumn<bool>("betweenPolls");
        QTest::newRow("pulled for a while") << false;
        QTest::newRow("put back between two polls") << true;
    }
    void updateAfterTheCableWasPutBackUnderThePagesLink()
    {
        QFETCH(bool, betweenPolls);
        Road road;
        Controller *c = road.controller.get();
        RDM_USB_Communication *page = road.rig.cable->rdm.get(); // started by the road
        SimulatedCable *cable = road.rig.cable->cable;
        CommunicationThread *poller = road.rig.cable->communication->cableThread();
        QSignalSpy presence(road.rig.cable->communication.get(), &Communication::deviceStatus);
        QMetaObject::invokeMethod(poller, "queryDevice");
        cable->setPresent(false);
        if (!betweenPolls)
            QMetaObject::invokeMethod(poller, "queryDevice");
        cable->setPresent(true);
        QMetaObject::invokeMethod(poller, "queryDevice");
        QMetaObject::invokeMethod(poller, "queryDevice");
        QTRY_VERIFY_WITH_TIMEOUT(road.rig.cable->communication->isConnected(), 20000);
        QVERIFY(presence.contains(QList<QVariant>{int(BaseDevice::Disconnected)}));

        const QString pkg =
            Road::absolute(road.package("<FirmwareFile Name=\"%F/a.bank\"/>", {{"a.bank", SimFirmwareTarget::imageOf(900)}}));
        QSignalSpy dialogs(c, &Controller::displayTovrekRDMFwUpldDialog);
        road.autoAnswer();
        QVERIFY(c->updateFirmwareToTovrekRDMDevice(pkg, false));
        const auto ended = [&] {
            return has(dialogs, "FAILED") || has(dialogs, "No Fixtures Discovered") || has(dialogs, "Communication Issue")
                   || has(dialogs, "Update Status");
        };
        const auto trail = [&] {
            QStringList titles;
            for (const QList<QVariant> &a : std::as_const(dialogs))
                titles << a[0].toString() + QLatin1String(": ") + a[1].toString();
            return titles.join(QLatin1Char('\n'));
        };
        QVERIFY2(QTest::qWaitFor(ended, 60000), qPrintable(trail()));
        QVERIFY2(!has(dialogs, "FAILED") && !has(dialogs, "No Fixtures Discovered") && !has(dialogs, "Communication Issue"),
                 qPrintable(trail()));
        QCOMPARE(lastMessage(dialogs, "Update Status"), QStringLiteral("All the fixture(s) are updated succesfully"));
        QVERIFY(has(dialogs, "COMPLETED"));
        c->send_Message(QStringLiteral("ABORT OR STOP"));
        QVERIFY(c->waitForRdmWorkerRetired(20000));
        for (int i = 0; i < 3; ++i) {
            std::lock_guard lock(road.rig.mutexOf(i));
            QCOMPARE(road.rig.targets[size_t(i)]->uploadsCompleted, 1);
        }
        // The page's link goes on over the cable that is there.
        QVERIFY(!cable->isOpenHandleStale());
        RDM_Packet request;
        RDM_FirmwareParameters::deviceInfoRequest(request, 0x7FF400000002LL);
        QCOMPARE(page->send_And_Receive_RDM_Message(request), 0);
        QCOMPARE(request.source(), 0x7FF400000002LL);
    }

    // Whether closing the program would cut the upload short, asked by the window
    // before it closes: from the call until the page lets the worker go.
    void closingWouldCutTheUpload()
    {
        Road road;
        Controller *c = road.controller.get();
        QVERIFY(!c->firmwareUploadRunning());
        const QString pkg =
            Road::absolute(road.package("<FirmwareFile Name=\"%F/a.bank\"/>", {{"a.bank", SimFirmwareTarget::imageOf(500)}}));
        QSignalSpy dialogs(c, &Controller::displayTovrekRDMFwUpldDialog);
        road.autoAnswer();
        QVERIFY(c->updateFirmwareToTovrekRDMDevice(pkg, false));
        QVERIFY(c->firmwareUploadRunning());
        QTRY_VERIFY_WITH_TIMEOUT(road.blocksTaken() > 0, 30000);
        QVERIFY(c->firmwareUploadRunning());
        QTRY_VERIFY_WITH_TIMEOUT(has(dialogs, "COMPLETED"), 30000);
        c->send_Message(QStringLiteral("ABORT OR STOP"));
        QVERIFY(!c->firmwareUploadRunning());
        QVERIFY(c->waitForRdmWorkerRetired(20000));
    }

    // The user confirms the close while the blocks go, or while the fixtures install
    // the whole image they took, on either link: the close stops the upload as the
    // page's Cancel does and waits for it (not for the installation), so that what it
    // did to each fixture is in the log before the process ends, and no fixture takes
    // more blocks.
    void confirmedCloseLogsEachFixturesOutcome_data()
    {
        QTest::addColumn<int>("link");
        QTest::addColumn<bool>("installing");
        QTest::addColumn<QString>("outcome");
        const QString interrupted = QStringLiteral("Interrupted, may be left without working firmware");
        const QString installing = QStringLiteral("Stopped while installing, firmware unknown");
        QTest::newRow("cable") << int(Link::Cable) << false << interrupted;
        QTest::newRow("Art-Net") << int(Link::ArtNet) << false << interrupted;
        QTest::newRow("cable, installing") << int(Link::Cable) << true << installing;
        QTest::newRow("Art-Net, installing") << int(Link::ArtNet) << true << installing;
    }
    void confirmedCloseLogsEachFixturesOutcome()
    {
        QFETCH(int, link);
        QFETCH(bool, installing);
        QFETCH(QString, outcome);
        QVERIFY(!TestLog::start().isEmpty());
        SimFirmwareTarget::Config config;
        config.installMs = 60000; // the close comes long before the installation ends
        Road road{Link(link), false, config};
        Controller *c = road.controller.get();
        const QString pkg = Road::absolute(road.package(
            "<FirmwareFile Name=\"%F/a.bank\"/>", {{"a.bank", SimFirmwareTarget::imageOf(installing ? 900 : 200000)}}));
        QSignalSpy dialogs(c, &Controller::displayTovrekRDMFwUpldDialog);
        road.autoAnswer();
        QVERIFY(c->updateFirmwareToTovrekRDMDevice(pkg, Link(link) == Link::ArtNet));
        if (installing)
            QTRY_VERIFY_WITH_TIMEOUT(has(dialogs, "Installing Firmware Begin"), 30000);
        else
            QTRY_VERIFY_WITH_TIMEOUT(road.blocksTaken() > 0, 30000);
        const qint64 mark = TestLog::mark();
        ProgramClose(c, nullptr, 60000).finish();
        // What the process still writes before it ends: nothing more is waited for.
        const QByteArray log = TestLog::since(mark);
        QVERIFY2(log.contains(("Firmware upload stopped before it finished\n" + outcome
                               + ": 3 fixture(s) [0x7ff400000001, 0x7ff400000002, 0x7ff400000003]")
                                  .toUtf8()),
                 log.right(3000).constData());
        QVERIFY(!c->firmwareUploadRunning());
        QVERIFY(c->waitForRdmWorkerRetired(0));
        for (int i = 0; i < 3; ++i) {
            std::lock_guard lock(road.rig.mutexOf(i));
            QCOMPARE(road.rig.targets[size_t(i)]->uploadsCompleted, 0);
        }
    }

    // The RDM page has its link started on the cable while a firmware upload over the
    // cable runs and ends (the user goes to the RDM page as soon as the upload is
    // over): the upload's end leaves the page's link open and working.
    void theUploadsEndLeavesThePagesCableLinkWorking()
    {
        Road road;
        Controller *c = road.controller.get();
        RDM_USB_Communication *page = road.rig.cable->rdm.get(); // started by the road
        const QString pkg =
            Road::absolute(road.package("<FirmwareFile Name=\"%F/a.bank\"/>", {{"a.bank", SimFirmwareTarget::imageOf(500)}}));
        QSignalSpy dialogs(c, &Controller::displayTovrekRDMFwUpldDialog);
        road.autoAnswer();
        QVERIFY(c->updateFirmwareToTovrekRDMDevice(pkg, false));
        QTRY_VERIFY_WITH_TIMEOUT(has(dialogs, "COMPLETED"), 30000);
        c->send_Message(QStringLiteral("ABORT OR STOP"));
        QVERIFY(c->waitForRdmWorkerRetired(20000));
        QVERIFY(page->getDeviceInitStatus());
        RDM_Packet request;
        RDM_FirmwareParameters::deviceInfoRequest(request, 0x7FF400000002LL);
        QCOMPARE(page->send_And_Receive_RDM_Message(request), 0);
        QCOMPARE(request.source(), 0x7FF400000002LL);
    }

    // A new upload asked for while the aborted worker still ends: the call returns
    // without waiting for it (the GUI thread stays free), and the new worker starts
    // only once the old one has ended (they share the link).
    void updateRightAfterAnAbortDoesNotWait()
    {
        Road road;
        Controller *c = road.controller.get();
        TovrekRDM::Link link;
        link.makeTransport = road.rig.transportFactory();
        link.cable = road.rig.cable->communication.get();
        link.discoveryRefresh = [] {};
        RDM_FirmwareUploadTimings timings = RDM_FirmwareUploadTimings::fast();
        timings.verifySettleMs = 300;
        timings.abortGraceMs = 4000; // the old worker ends long after the new call
        c->setRdmUploadSeams(link, timings);
        const QString pkg =
            Road::absolute(road.package("<FirmwareFile Name=\"%F/a.bank\"/>", {{"a.bank", SimFirmwareTarget::imageOf(500)}}));
        QSignalSpy dialogs(c, &Controller::displayTovrekRDMFwUpldDialog);
        QVERIFY(c->updateFirmwareToTovrekRDMDevice(pkg, false));
        QTRY_VERIFY_WITH_TIMEOUT(has(dialogs, "Discovered Fixtures"), 20000);
        c->send_Message(QStringLiteral("ABORT OR STOP"));
        dialogs.clear();
        int firstDialogBeforeRetired = -1;
        QObject::connect(c, &Controller::displayTovrekRDMFwUpldDialog, c, [&] {
            if (firstDialogBeforeRetired < 0)
                firstDialogBeforeRetired = c->waitForRdmWorkerRetired(0) ? 0 : 1;
        });
        road.autoAnswer();
        QVERIFY(c->updateFirmwareToTovrekRDMDevice(pkg, false));
        QTRY_VERIFY_WITH_TIMEOUT(c->rdmWorker() != nullptr, 30000); // once the package is read
        QVERIFY2(!c->waitForRdmWorkerRetired(0), "the call waited for the aborted worker");
        QTRY_VERIFY_WITH_TIMEOUT(has(dialogs, "COMPLETED"), 40000);
        QCOMPARE(firstDialogBeforeRetired, 0);
    }
};

} // namespace tst_ControllerRdmUpload

using tst_ControllerRdmUpload::TestControllerRdmUpload;
QTEST_MAIN(TestControllerRdmUpload)
#include "tst_ControllerRdmUpload.moc"
