#include <QtTest>

#include <memory>

#include "SimDtsBootloader.h"
#include "SimVrennBootloader.h"
#include "SimulatedCable.h"
#include "VrennFileBuilder.h"
#include "communication/Communication.h"
#include "device/BaseDevice.h"
#include "device/DTSDevice.h"
#include "device/Locker.h"
#include "device/VrennDevice.h"
#include "main/Controller.h"
#include "utility/LibraryPaths.h"

using VB = VrennFileBuilder;

// A Vrenn ("RARO") and a DTS package from the firmware page to the fixture's
// bootloader: the controller finds and unpacks the package, the family uploads it
// over the simulated cable with its (scaled) waits, the page sees the progress and
// the success, and the unpacked files go afterwards.
class TestControllerFamilies : public QObject
{
    Q_OBJECT
private:
    struct Rig
    {
        SimulatedCable *cable;
        std::unique_ptr<Communication> comm;
        SimVrennBootloader vrennBoot;
        SimDtsBootloader dtsBoot;
        std::unique_ptr<Controller> controller;
        QList<int> statuses;
        QList<QPair<QString, QByteArray>> packageFiles;

        explicit Rig(SimBootloader *boot)
        {
            auto usb = std::make_unique<SimulatedCable>();
            cable = usb.get();
            comm = std::make_unique<Communication>(std::move(usb), CableTimings{600000, 600000});
            cable->attachBootloader(boot == nullptr ? static_cast<SimBootloader *>(&vrennBoot) : boot);
            Communication *c = comm.get();
            controller = std::make_unique<Controller>(
                QList<DeviceFactory::Row>{
                    {QStringLiteral("RARO"),
                     [c](Locker *l) { return std::make_shared<VrennDevice>(l, VrennTimings{}.scaled(0.01), c); }},
                    {QStringLiteral("DTS"),
                     [c](Locker *l) { return std::make_shared<DTSDevice>(l, DTSTimings{}.scaled(0.01), c); }},
                },
                c, [this](const QString &, const QString &folder) {
                    QStringList out;
                    for (const auto &[name, bytes] : std::as_const(packageFiles)) {
                        VB::write(folder + QLatin1Char('/') + name, bytes);
                        out << folder + QLatin1Char('/') + name;
                    }
                    return out;
                });
            QObject::connect(controller.get(), &Controller::deviceStatus, controller.get(), [this](int s) {
                if (s > 1)
                    statuses << s;
            });
        }
        ~Rig()
        {
            controller.reset();
            cable->attachBootloader(nullptr);
        }

        // A package in the downloaded library; returns its path relative to it.
        static QString package(const QString &fixture)
        {
            const QString root = LibraryPaths::rootFor(LibraryPaths::Library::Firmware, Enums::DOWNLOADED);
            const QString rel = QStringLiteral("/S/%1/1.0/S_%1_1.0.TovrekFirmware").arg(fixture);
            QDir().mkpath(QFileInfo(root + rel).absolutePath());
            VB::write(root + rel, "package");
            return rel;
        }
        bool waitIdle()
        {
            QElapsedTimer t;
            t.start();
            while ((controller->isCableUploadRunning() || !comm->isPresencePollActive()) && t.elapsed() < 60000)
                QTest::qWait(5);
            QTest::qWait(20);
            return !controller->isCableUploadRunning();
        }
    };

private slots:
    void initTestCase() { QVERIFY(!qEnvironmentVariableIsEmpty("ProgramData")); }

    void vrennPackage()
    {
        Rig rig(nullptr);
        const QString rel = Rig::package(QStringLiteral("V"));
        const VB::Block a{0x10, 0x20, 0x0A0B0C0D, VB::data(600, 1)};
        const VB::Block b{0x11, 0x21, 0x01020304, VB::data(10, 2)};
        rig.packageFiles = {{"fw.bin", VB::file({a, b})}};
        rig.controller->updateFirmware(QStringLiteral("RARO"), rel, Enums::DOWNLOADED);
        QVERIFY(rig.waitIdle());
        QCOMPARE(rig.statuses, QList<int>{4});
        QCOMPARE(rig.controller->firmwareUploadTotalBlock(), 610);
        QCOMPARE(rig.controller->firmwareUploadCurntBlock(), 610);
        QCOMPARE(rig.controller->firmwareUploadedPercent(), 100);
        const auto files = rig.vrennBoot.files();
        QCOMPARE(files.size(), 1);
        QVERIFY2(files.first().complete(), qPrintable(files.first().faults.join(QStringLiteral("; "))));
        QCOMPARE(files.first().blocks.size(), 2);
        QCOMPARE(files.first().blocks[0].data, a.data);
        QCOMPARE(files.first().blocks[1].data, b.data);
        const QString folder =
            QFileInfo(LibraryPaths::rootFor(LibraryPaths::Library::Firmware, Enums::DOWNLOADED) + rel).absolutePath();
        QVERIFY(!QFile::exists(folder + "/fw.bin"));
    }

    void dtsPackage()
    {
        SimDtsBootloader boot;
        Rig rig(&boot);
        const QString rel = Rig::package(QStringLiteral("D"));
        QByteArray bytes;
        for (int i = 0; i < 1000; ++i)
            bytes.append(char(i % 253 + 1));
        bytes[299] = 0x05;
        bytes[300] = 0x41;
        rig.packageFiles = {{"fw.dts", bytes}};
        rig.controller->updateFirmware(QStringLiteral("DTS"), rel, Enums::DOWNLOADED);
        QVERIFY(rig.waitIdle());
        QCOMPARE(rig.statuses, QList<int>{4});
        QCOMPARE(rig.controller->firmwareUploadTotalBlock(), 1000);
        QCOMPARE(rig.controller->firmwareUploadedPercent(), 100);
        const auto files = boot.files();
        QCOMPARE(files.size(), 1);
        QVERIFY2(files.first().faults.isEmpty(), qPrintable(files.first().faults.join(QStringLiteral("; "))));
        QCOMPARE(files.first().packets(), 11);
        QCOMPARE(files.first().data.left(1000), bytes);
    }

    // A file the family refuses reaches the page as a file error, and nothing is sent.
    void refusedFileIsAFailure()
    {
        SimDtsBootloader boot;
        Rig rig(&boot);
        const QString rel = Rig::package(QStringLiteral("D"));
        rig.packageFiles = {{"fw.dts", QByteArray(100, 'x')}};
        rig.controller->updateFirmware(QStringLiteral("DTS"), rel, Enums::DOWNLOADED);
        QVERIFY(rig.waitIdle());
        QCOMPARE(rig.statuses, QList<int>{BaseDevice::FileError});
        QCOMPARE(rig.cable->bulkTransfers(), 0);
    }
};

QTEST_MAIN(TestControllerFamilies)
#include "tst_ControllerFamilies.moc"
