#include <QtTest>

#include <memory>

#include "SimAbleLightBootloader.h"
#include "SimDtsBootloader.h"
#include "SimPacket37Bootloader.h"
#include "SimVrennBootloader.h"
#include "SimulatedCable.h"
#include "VrennFileBuilder.h"
#include "communication/Communication.h"
#include "firmware/device/BaseDevice.h"
#include "firmware/device/DTSDevice.h"
#include "firmware/device/GoldenSea.h"
#include "firmware/device/Locker.h"
#include "firmware/device/REZDevice.h"
#include "firmware/device/VrennDevice.h"
#include "firmware/device/ZIDDevice.h"
#include "firmware/device/ablelight.h"
#include "main/Controller.h"
#include "utility/LibraryPaths.h"

using VB = VrennFileBuilder;

// Packages of every cable family but Tovrek (tested with the road itself) from the
// firmware page to the fixture's bootloader: the controller finds and unpacks the
// package (and splits a REZ package's one multi-part file), the family uploads it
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
                    {QStringLiteral("Golden Sea"),
                     [c](Locker *l) { return std::make_shared<GoldenSea>(l, GoldenSeaTimings{}.scaled(0.01), c); }},
                    {QStringLiteral("REZ"),
                     [c](Locker *l) { return std::make_shared<REZDevice>(l, REZTimings{}.scaled(0.01), c); }},
                    {QStringLiteral("ZID"),
                     [c](Locker *l) { return std::make_shared<ZIDDevice>(l, ZIDTimings{}.scaled(0.01), c); }},
                    {QStringLiteral("AbleLight"),
                     [c](Locker *l) { return std::make_shared<ablelight>(l, AbleLightTimings{}.scaled(0.01), c); }},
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

    using PackageFiles = QList<QPair<QString, QByteArray>>;

    static QByteArray bytes(int n, int seed)
    {
        QByteArray b;
        for (int i = 0; i < n; ++i)
            b.append(char((i * 7 + seed * 17 + (i >> 5)) & 0xFF));
        return b;
    }

    // What a bootloader of the 37-byte scheme rebuilt, from the product information
    // on, descrambled with the key its packets show; one per file.
    static QList<QByteArray> received(const SimPacket37Bootloader &boot, const QList<QByteArray> &sent,
                                      QStringList &faults)
    {
        QList<QByteArray> out;
        const auto files = boot.files();
        for (int i = 0; i < files.size() && i < sent.size(); ++i) {
            faults << files[i].faults;
            if (!files[i].complete())
                faults << QStringLiteral("file %1 incomplete").arg(i);
            const uint8_t key = uint8_t(files[i].productInfo[0]) ^ uint8_t(sent[i][96]);
            const QByteArray sentBytes = files[i].productInfo + files[i].data;
            QByteArray data;
            for (int j = 0; j < sentBytes.size() && 96 + j < sent[i].size(); ++j)
                data.append(char(uint8_t(sentBytes[j]) ^ key));
            out << data;
        }
        return out;
    }
    // The same for the AbleLight bootloader, from the data on.
    static QList<QByteArray> received(const SimAbleLightBootloader &boot, const QList<QByteArray> &sent,
                                      QStringList &faults)
    {
        QList<QByteArray> out;
        const auto files = boot.files();
        for (int i = 0; i < files.size() && i < sent.size(); ++i) {
            faults << files[i].faults;
            const uint8_t key = uint8_t(files[i].headerPayload[0]) ^ uint8_t(sent[i][112]);
            QByteArray data;
            for (int j = 0; j < files[i].data.size() && 144 + j < sent[i].size(); ++j)
                data.append(char(uint8_t(files[i].data[j]) ^ key));
            out << data;
        }
        return out;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(!qEnvironmentVariableIsEmpty("ProgramData"));
        qRegisterMetaType<quint64>("quint64");
    }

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

    void packet37AndAbleLightPackages_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<PackageFiles>("package");
        QTest::addColumn<QList<QByteArray>>("uploaded");
        const QByteArray a = bytes(128 + 32 * 6 + 5, 1), b = bytes(128 + 32 * 2, 2);
        QTest::newRow("Golden Sea") << "Golden Sea" << PackageFiles{{"a.bin", a}, {"b.bin", b}} << QList<QByteArray>{a, b};
        QTest::newRow("ZID") << "ZID" << PackageFiles{{"a.bin", a}, {"b.bin", b}} << QList<QByteArray>{a, b};
        // One file of three parts, each beginning with the marker.
        const QByteArray m("LightingDesigner");
        const QByteArray p0 = m + bytes(128 + 32 * 3, 3), p1 = m + bytes(120, 4), p2 = m + bytes(128 + 70, 5);
        QTest::newRow("REZ split") << "REZ" << PackageFiles{{"X.REZ", "lead" + p0 + p1 + p2}}
                                   << QList<QByteArray>{p0, p1, p2};
        QTest::newRow("REZ two files") << "REZ" << PackageFiles{{"a.REZ", a}, {"b.REZ", b}} << QList<QByteArray>{a, b};
        const QByteArray c = bytes(144 + 256 * 3 + 9, 6);
        QTest::newRow("AbleLight") << "AbleLight" << PackageFiles{{"c.bin", c}} << QList<QByteArray>{c};
    }
    void packet37AndAbleLightPackages()
    {
        QFETCH(QString, family);
        QFETCH(PackageFiles, package);
        QFETCH(QList<QByteArray>, uploaded);
        SimPacket37Bootloader boot37(family == "ZID"   ? SimPacket37Bootloader::Mode::ZID
                                     : family == "REZ" ? SimPacket37Bootloader::Mode::REZ
                                                       : SimPacket37Bootloader::Mode::GoldenSea);
        SimAbleLightBootloader ableLightBoot;
        const bool ableLight = family == "AbleLight";
        Rig rig(ableLight ? static_cast<SimBootloader *>(&ableLightBoot) : &boot37);
        const QString rel = Rig::package(QStringLiteral("P"));
        rig.packageFiles = package;
        rig.controller->updateFirmware(family, rel, Enums::DOWNLOADED);
        QVERIFY(rig.waitIdle());
        QCOMPARE(rig.statuses, QList<int>{4});
        QCOMPARE(rig.controller->firmwareUploadedPercent(), 100);
        QStringList faults;
        const QList<QByteArray> got = ableLight ? received(ableLightBoot, uploaded, faults)
                                                : received(boot37, uploaded, faults);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
        QCOMPARE(got.size(), uploaded.size());
        for (int i = 0; i < uploaded.size(); ++i)
            QCOMPARE(got[i], uploaded[i].mid(ableLight ? 144 : 96));
        if (ableLight)
            QCOMPARE(ableLightBoot.files().size(), 1);
        else if (family == "REZ")
            QCOMPARE(boot37.files().first().startPackets, 5);
    }

    // The AbleLight bootloader takes one file per upload: a package of two is refused
    // before the fixture is woken, never reported updated with its second file unsent.
    void ableLightPackageOfTwoFilesIsRefused()
    {
        SimAbleLightBootloader boot;
        Rig rig(&boot);
        const QString rel = Rig::package(QStringLiteral("A"));
        rig.packageFiles = {{"c.bin", bytes(144 + 256 * 3 + 9, 6)}, {"d.bin", bytes(144 + 256, 7)}};
        rig.controller->updateFirmware(QStringLiteral("AbleLight"), rel, Enums::DOWNLOADED);
        QVERIFY(rig.waitIdle());
        QCOMPARE(rig.statuses, QList<int>{BaseDevice::FileError});
        QCOMPARE(rig.cable->bulkTransfers(), 0);
        QVERIFY(boot.files().isEmpty());
    }

    // A part of a split REZ package too short for the layout: a file error, nothing sent.
    void rezPartTooShortIsRefused()
    {
        SimPacket37Bootloader boot(SimPacket37Bootloader::Mode::REZ);
        Rig rig(&boot);
        const QString rel = Rig::package(QStringLiteral("R"));
        const QByteArray m("LightingDesigner");
        rig.packageFiles = {{"X.REZ", m + bytes(128 + 40, 1) + m + bytes(20, 2)}};
        rig.controller->updateFirmware(QStringLiteral("REZ"), rel, Enums::DOWNLOADED);
        QVERIFY(rig.waitIdle());
        QCOMPARE(rig.statuses, QList<int>{BaseDevice::FileError});
        QCOMPARE(rig.cable->bulkTransfers(), 0);
    }
};

QTEST_MAIN(TestControllerFamilies)
#include "tst_ControllerFamilies.moc"
