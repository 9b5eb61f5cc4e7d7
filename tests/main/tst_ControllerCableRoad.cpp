#include <QtTest>

#include <QSemaphore>

#include <algorithm>
#include <atomic>
#include <memory>

#include "SimTestBootloader.h"
#include "SimTovrekBootloader.h"
#include "SimulatedCable.h"
#include "TestFamilyDevice.h"
#include "TovrekImageBuilder.h"
#include "communication/Communication.h"
#include "communication/DfuModel.h"
#include "firmware/device/BaseDevice.h"
#include "firmware/device/Locker.h"
#include "firmware/device/TovrekDevice.h"
#include "firmware/filehandler/MultiInOneSplit.h"
#include "main/Controller.h"
#include "main/PackageExport.h"
#include "main/ProgramClose.h"
#include "rdm/transport/RDM_USB_Communication.h"
#include "TestLog.h"
#include "utility/LibraryPaths.h"

using B = TovrekImageBuilder;

// The firmware page's road over the cable: which packages go, where they are found,
// the files they yield, the device calls, status numbers, progress, cancel and the
// clean-up after each upload. Packages are unpacked by a stand-in that writes the
// files a test names beside the package.
class TestControllerCableRoad : public QObject
{
    Q_OBJECT
private:
    struct Rig
    {
        SimulatedCable *cable;
        std::unique_ptr<Communication> comm;
        SimTestBootloader testBoot;
        SimTovrekBootloader tovrekBoot;
        std::unique_ptr<Controller> controller;
        QList<int> statuses;
        QList<QPair<int, int>> cancels; // (sent, total) of each cancelled upload's end
        int percentReports = 0;
        // What the stand-in extraction writes (name -> bytes) or lists as it is.
        QList<QPair<QString, QByteArray>> packageFiles;
        QStringList extraListed;
        QStringList extractedFrom;

        // realUnpack: the program's own extraction instead of the stand-in.
        explicit Rig(bool tovrek = false, TovrekTimings tovrekTimings = TovrekTimings{}.scaled(0.01),
                     bool realUnpack = false)
        {
            auto usb = std::make_unique<SimulatedCable>();
            cable = usb.get();
            cable->setBulkWireTime(std::chrono::nanoseconds(100));
            comm = std::make_unique<Communication>(std::move(usb), CableTimings{600000, 600000});
            cable->attachBootloader(tovrek ? static_cast<SimBootloader *>(&tovrekBoot) : &testBoot);
            Communication *c = comm.get();
            controller = std::make_unique<Controller>(
                QList<DeviceFactory::Row>{
                    {QStringLiteral("Tovrek"),
                     [c, tovrekTimings](Locker *l) { return std::make_shared<TovrekDevice>(l, tovrekTimings, c); }},
                    {QStringLiteral("TestFamily"), [c](Locker *l) { return std::make_shared<TestFamilyDevice>(l, c); }},
                    // The split of multi-fixture files is the road's own; the protocol here is the test family's.
                    {QStringLiteral("REZ"), [c](Locker *l) { return std::make_shared<TestFamilyDevice>(l, c); }},
                },
                c, realUnpack ? Controller::PackageExtractor() : [this](const QString &package, const QString &folder) {
                    extractedFrom << package;
                    QStringList out;
                    for (const auto &[name, bytes] : std::as_const(packageFiles)) {
                        B::write(folder + QLatin1Char('/') + name, bytes);
                        out << folder + QLatin1Char('/') + name;
                    }
                    for (const QString &extra : std::as_const(extraListed))
                        out << (extra.startsWith(QLatin1Char('/')) ? extra : folder + QLatin1Char('/') + extra);
                    return out;
                });
            // Presence (0, 1) comes from the cable's own checks; the road's numbers are the rest.
            QObject::connect(controller.get(), &Controller::deviceStatus, controller.get(), [this](int s) {
                if (s > 1)
                    statuses << s;
            });
            QObject::connect(controller.get(), &Controller::firmwareUploadedPercentValueChanged, controller.get(),
                             [this] { ++percentReports; });
            QObject::connect(controller.get(), &Controller::uploadCancelled, controller.get(),
                             [this](int sent, int total) { cancels.append({sent, total}); });
        }
        ~Rig()
        {
            controller.reset();
            cable->attachBootloader(nullptr);
        }

        // A package file in the library of that source; returns the relative path.
        static QString package(Enums::FileSource source, const QString &version = QStringLiteral("1.0"))
        {
            const QString root = LibraryPaths::rootFor(LibraryPaths::Library::Firmware, source);
            const QString rel = QStringLiteral("/S/F/%1/S_F_%1.TovrekFirmware").arg(version);
            QDir().mkpath(QFileInfo(root + rel).absolutePath());
            B::write(root + rel, "package");
            return rel;
        }
        static QString folderOf(Enums::FileSource source, const QString &rel)
        {
            return QFileInfo(LibraryPaths::rootFor(LibraryPaths::Library::Firmware, source) + rel).absolutePath();
        }
        bool waitIdle()
        {
            QElapsedTimer t;
            t.start();
            // firmwareUploadRunning: also a package the RDM road still reads
            while ((controller->firmwareUploadRunning() || !comm->isPresencePollActive()) && t.elapsed() < 30000)
                QTest::qWait(5);
            QTest::qWait(20);
            return !controller->firmwareUploadRunning();
        }
        int opens() const
        {
            int n = 0;
            for (const auto &r : cable->records())
                n += r.kind == SimulatedCable::Open ? 1 : 0;
            return n;
        }
    };

    // Input of a given size made up as it is read: filler that never forms a marker,
    // with markers at the offsets asked for. It counts the largest read it was asked for.
    class GeneratedInput : public QIODevice
    {
    public:
        GeneratedInput(qint64 size, QList<qint64> markers) : m_size(size), m_markers(std::move(markers))
        {
            open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        }
        qint64 size() const override { return m_size; }
        bool isSequential() const override { return false; }
        qint64 largestRead() const { return m_largestRead; }
        QByteArray bytesOf(qint64 from, qint64 to) const
        {
            QByteArray out(qsizetype(to - from), Qt::Uninitialized);
            fill(out.data(), from, to - from);
            return out;
        }

    protected:
        qint64 readData(char *data, qint64 maxlen) override
        {
            m_largestRead = std::max(m_largestRead, maxlen);
            const qint64 n = std::min(maxlen, m_size - pos());
            if (n <= 0)
                return 0;
            fill(data, pos(), n);
            return n;
        }
        qint64 writeData(const char *, qint64) override { return -1; }

    private:
        void fill(char *data, qint64 from, qint64 n) const
        {
            for (qint64 i = 0; i < n; ++i)
                data[i] = char('a' + (from + i) % 7);
            const QByteArray mark = MultiInOneSplit::marker();
            for (qint64 at : m_markers)
                for (qint64 i = std::max(at, from); i < std::min(at + mark.size(), from + n); ++i)
                    data[i - from] = mark.at(i - at);
        }
        qint64 m_size;
        QList<qint64> m_markers;
        qint64 m_largestRead = 0;
    };

    static QByteArray bytes(int n, int seed)
    {
        QByteArray b;
        for (int i = 0; i < n; ++i)
            b.append(char((i * 5 + seed) & 0xFF));
        return b;
    }

private slots:
    void initTestCase() { QVERIFY(!qEnvironmentVariableIsEmpty("ProgramData")); }

    void refusedBeforeAnythingMoves_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QList<int>>("statuses");
        const QString good = QStringLiteral("/S/F/1.0/S_F_1.0.TovrekFirmware");
        QTest::newRow("cloud") << "TestFamily" << int(Enums::CLOUD) << good << QStringList() << QList<int>{7};
        QTest::newRow("deleted") << "TestFamily" << int(Enums::DELETED) << good << QStringList() << QList<int>{7};
        QTest::newRow("none") << "TestFamily" << int(Enums::NONE) << good << QStringList() << QList<int>{7};
        QTest::newRow("unknown family") << "Nobody" << int(Enums::LOCAL) << good << QStringList() << QList<int>{7};
        QTest::newRow("RDM road") << "Tovrek RDM" << int(Enums::LOCAL) << good << QStringList() << QList<int>{7};
        QTest::newRow("empty type") << "" << int(Enums::LOCAL) << good << QStringList() << QList<int>{};
        QTest::newRow("path leaves the library") << "TestFamily" << int(Enums::LOCAL)
                                                 << "/S/F/../../../x.TovrekFirmware" << QStringList() << QList<int>{7};
        QTest::newRow("entry leaves the folder") << "TestFamily" << int(Enums::LOCAL) << good
                                                 << QStringList{"../../outside.bin"} << QList<int>{7};
        QTest::newRow("entry is the package") << "TestFamily" << int(Enums::LOCAL) << good
                                              << QStringList{"S_F_1.0.TovrekFirmware"} << QList<int>{7};
        QTest::newRow("entry is the descriptor") << "TestFamily" << int(Enums::LOCAL) << good
                                                 << QStringList{"S_F_1.0.xml"} << QList<int>{7};
        QTest::newRow("bank file in a Tovrek package") << "Tovrek" << int(Enums::LOCAL) << good
                                                       << QStringList{"fw.bank"} << QList<int>{7};
        QTest::newRow("no firmware file") << "TestFamily" << int(Enums::LOCAL) << good << QStringList()
                                          << QList<int>{8};
    }
    void refusedBeforeAnythingMoves()
    {
        QFETCH(QString, type);
        QFETCH(int, source);
        QFETCH(QString, path);
        QFETCH(QStringList, extra);
        QFETCH(QList<int>, statuses);
        Rig rig;
        Rig::package(Enums::LOCAL);
        const QString outside = LibraryPaths::localRoot(LibraryPaths::Library::Firmware) + "/S/outside.bin";
        B::write(outside, "keep me");
        rig.extraListed = extra;
        rig.controller->updateFirmware(type, path, Enums::FileSource(source));
        QVERIFY(rig.waitIdle());
        QCOMPARE(rig.statuses, statuses);
        QVERIFY(!rig.controller->isCableUploadRunning());
        QVERIFY(rig.comm->isPresencePollActive());
        QCOMPARE(rig.opens(), 0);
        QCOMPARE(rig.cable->bulkTransfers(), 0);
        QFile kept(outside);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("keep me"));
        // An empty list is reported every time.
        if (statuses == QList<int>{8}) {
            rig.controller->updateFirmware(type, path, Enums::FileSource(source));
            QVERIFY(rig.waitIdle());
            QCOMPARE(rig.statuses, (QList<int>{8, 8}));
        }
    }

    // Packages as they come from outside, unpacked by the program itself: one that
    // cannot be read (cut short, without its descriptor or with a broken one, with a
    // record climbing out of its folder or declaring far more than its bytes hold) is
    // an error in the firmware file, not a library that needs a sync; nothing reaches
    // the cable and nothing is written outside the package's folder. A package that
    // reads well but lists no firmware file still asks for a sync.
    void packagesFromOutside_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QList<int>>("statuses");
        QTest::newRow("whole") << "whole" << QList<int>{4};
        QTest::newRow("lists no firmware file") << "no file listed" << QList<int>{8};
        QTest::newRow("cut short") << "cut short" << QList<int>{7};
        QTest::newRow("no descriptor") << "no descriptor" << QList<int>{7};
        QTest::newRow("descriptor not well formed") << "broken descriptor" << QList<int>{7};
        QTest::newRow("record climbing out of the folder") << "climbing" << QList<int>{7};
        QTest::newRow("record declaring far more than it holds") << "bomb" << QList<int>{7};
        // chosen on the page, then gone before the update starts (removed by hand, or
        // its folder by a sync)
        QTest::newRow("package removed after it was chosen") << "package gone" << QList<int>{7};
        QTest::newRow("package folder removed after it was chosen") << "folder gone" << QList<int>{7};
    }
    void packagesFromOutside()
    {
        QFETCH(QString, kind);
        QFETCH(QList<int>, statuses);
        Rig rig(false, TovrekTimings{}.scaled(0.01), true);
        const QString root = LibraryPaths::rootFor(LibraryPaths::Library::Firmware, Enums::LOCAL);
        const QString rel = QStringLiteral("/S/P/1.0/S_P_1.0.TovrekFirmware");
        const QString folder = root + QStringLiteral("/S/P/1.0");
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(folder));
        // Records as the program packs them: the path, then the qCompress form.
        auto record = [](const QString &path, const QByteArray &body) {
            QByteArray out;
            QDataStream stream(&out, QIODevice::WriteOnly);
            stream << path << body;
            return out;
        };
        const QByteArray details = "<FirmwareDetails DeviceModelID=\"0101\" Version=\"1.0.0\" Fixture=\"P\"/>";
        QByteArray descriptor = "<FirmwarePackage>" + details + "<FirmwareFile Name=\"/S/P/1.0/a.bin\"/></FirmwarePackage>";
        if (kind == "no file listed")
            descriptor = "<FirmwarePackage>" + details + "</FirmwarePackage>";
        else if (kind == "broken descriptor")
            descriptor = "<FirmwarePackage>" + details + "<FirmwareFile Name=\"/S/P/1.0/a.bin\">";
        QByteArray package = record("/a.bin", qCompress(bytes(64, 1)));
        if (kind != "no descriptor")
            package += record("/S_P_1.0.xml", qCompress(descriptor));
        if (kind == "cut short")
            package.chop(5);
        else if (kind == "climbing")
            package += record("/../../../escaped.bin", qCompress(QByteArray("out")));
        else if (kind == "bomb") {
            QByteArray body = qCompress(QByteArray("tiny"));
            body[0] = char(0x7F); // says nearly 2 GB
            package += record("/bomb.bin", body);
        }
        B::write(root + rel, package);
        if (kind == "package gone")
            QVERIFY(QFile::remove(root + rel));
        else if (kind == "folder gone")
            QVERIFY(QDir(folder).removeRecursively());
        const QString outside = QFileInfo(folder + "/../../../escaped.bin").absoluteFilePath();
        rig.controller->updateFirmware("TestFamily", rel, Enums::LOCAL);
        QVERIFY(rig.waitIdle());
        QCOMPARE(rig.statuses, statuses);
        QCOMPARE(rig.testBoot.completeFiles().size(), statuses == QList<int>{4} ? 1 : 0);
        QVERIFY(!QFile::exists(outside));
        QVERIFY(!QFile::exists(folder + "/bomb.bin"));
        QDir(folder).removeRecursively();
    }

    // LOCAL packages live below "Package", DOWNLOADED ones in the library itself; the
    // upload runs, progress arrives once per step, the unpacked files go afterwards.
    void uploadFromEitherLibrary_data()
    {
        QTest::addColumn<int>("source");
        QTest::newRow("local") << int(Enums::LOCAL);
        QTest::newRow("downloaded") << int(Enums::DOWNLOADED);
    }
    void uploadFromEitherLibrary()
    {
        QFETCH(int, source);
        Rig rig;
        const QString rel = Rig::package(Enums::FileSource(source));
        const QString folder = Rig::folderOf(Enums::FileSource(source), rel);
        rig.packageFiles = {{"a.bin", bytes(64, 1)}, {"b.bin", bytes(32, 2)}};
        std::shared_ptr<BaseDevice> firstDevice;
        for (int run = 1; run <= 2; ++run) {
            rig.statuses.clear();
            rig.percentReports = 0;
            rig.controller->updateFirmware("TestFamily", rel, Enums::FileSource(source));
            QVERIFY(rig.waitIdle());
            if (run == 1)
                firstDevice = rig.controller->currentDevice();
            QCOMPARE(rig.controller->currentDevice(), firstDevice); // one device per family
            QCOMPARE(rig.statuses, QList<int>{4});
            QCOMPARE(rig.extractedFrom.last(), QFileInfo(folder + "/S_F_1.0.TovrekFirmware").absoluteFilePath());
            // (0,0), the total, six units: each once although the device is reused.
            QCOMPARE(rig.percentReports, 8);
            QCOMPARE(rig.controller->firmwareUploadedPercent(), 100);
            QCOMPARE(rig.controller->firmwareUploadCurntBlock(), 6);
            QVERIFY(!QFile::exists(folder + "/a.bin") && !QFile::exists(folder + "/b.bin"));
            QVERIFY(QFile::exists(folder + "/S_F_1.0.TovrekFirmware"));
            QVERIFY(rig.controller->firmwareFiles().isEmpty());
        }
        QCOMPARE(rig.testBoot.completeFiles().size(), 4);
    }

    // The page's export reads unpack the same package beside itself, into the same
    // files the road uploads and then removes. A file an export list of the page holds,
    // or one that a read under way is about to list, is the page's too: the road's
    // clean-up after its upload leaves it, and the export that follows copies it.
    void uploadLeavesThePagesExportFiles_data()
    {
        QTest::addColumn<bool>("readUnderWay");
        QTest::newRow("export listed before the upload") << false;
        QTest::newRow("export read under way while the upload ends") << true;
    }
    void uploadLeavesThePagesExportFiles()
    {
        QFETCH(bool, readUnderWay);
        Rig rig;
        const QString rel = Rig::package(Enums::LOCAL);
        const QString folder = Rig::folderOf(Enums::LOCAL, rel);
        rig.packageFiles = {{"a.bin", bytes(64, 1)}};
        // The page's read writes what the real extraction writes, then (under way)
        // waits at a gate before it answers. The gate opens at the latest when the
        // test ends, before the controller waits for the read.
        struct PageRead
        {
            QSemaphore gate;
            std::atomic<bool> unpacked{false};
        };
        const auto page = std::make_shared<PageRead>();
        const auto openGate = qScopeGuard([page] { page->gate.release(8); });
        rig.controller->setPackageListExtractor(
            [page, readUnderWay, files = rig.packageFiles](Controller::PackageList, const QString &,
                                                           const QString &into) {
                QStringList out;
                for (const auto &[name, body] : files) {
                    B::write(into + QLatin1Char('/') + name, body);
                    out << into + QLatin1Char('/') + name;
                }
                page->unpacked = true;
                if (readUnderWay)
                    page->gate.tryAcquire(1, 60000);
                return out;
            });
        QSignalSpy lists(rig.controller.get(), &Controller::exportFilesExtracted);
        rig.controller->extractToMU3(rel, Enums::LOCAL);
        if (readUnderWay)
            QTRY_VERIFY_WITH_TIMEOUT(page->unpacked.load(), 60000);
        else
            QTRY_COMPARE_WITH_TIMEOUT(lists.count(), 1, 60000);
        QVERIFY(rig.controller->updateFirmware("TestFamily", rel, Enums::LOCAL));
        QVERIFY(rig.waitIdle());
        QCOMPARE(rig.statuses, QList<int>{4});
        QCOMPARE(rig.testBoot.completeFiles(), QList<QByteArray>{bytes(64, 1)});
        page->gate.release();
        QTRY_COMPARE_WITH_TIMEOUT(lists.count(), 1, 60000);
        const QStringList listed = lists.first().at(0).toStringList();
        QCOMPARE(listed, QStringList{folder + "/a.bin"});
        QTemporaryDir stick;
        QSignalSpy copied(rig.controller.get(), &Controller::mu3Copied);
        QSignalSpy failed(rig.controller.get(), &Controller::copyFailed);
        rig.controller->copyMU3(listed.first(), stick.filePath("a.bin"));
        // the copy ends on the export worker
        QTRY_COMPARE_WITH_TIMEOUT(copied.count() + failed.count(), 1, 120000);
        QCOMPARE(failed.count(), 0);
        QCOMPARE(copied.count(), 1);
        QFile exported(stick.path() + "/" + PackageExport::exportSubFolder(listed.first()) + "/a.bin");
        QVERIFY2(exported.open(QIODevice::ReadOnly), qPrintable(exported.fileName()));
        QCOMPARE(exported.readAll(), bytes(64, 1));
        // The road's own list is gone; the page's file stays as the page's read left it.
        QVERIFY(rig.controller->firmwareFiles().isEmpty());
        QVERIFY(QFile::exists(folder + "/a.bin"));
    }

    // The same package read for an upload over RDM while the cable road uploads it:
    // both unpack it into its folder. The cable road's clean-up at its end must leave
    // the files the RDM read has unpacked and not yet read, or that upload would be
    // refused as a file error. The stand-in read unpacks as the real one does, then
    // waits (until the cable upload has ended) before it reads the image it wrote.
    void cableCleanUpLeavesTheFilesAnRdmReadTakes()
    {
        Rig rig;
        const QString rel = Rig::package(Enums::LOCAL);
        const QString folder = Rig::folderOf(Enums::LOCAL, rel);
        rig.packageFiles = {{"a.bin", bytes(64, 1)}};
        struct RdmRead
        {
            QSemaphore gate;
            std::atomic<bool> unpacked{false};
            std::atomic<bool> ended{false};
            QByteArray image;
        };
        const auto read = std::make_shared<RdmRead>();
        const auto openGate = qScopeGuard([read] { read->gate.release(8); });
        rig.controller->setRdmPackageReader([read, body = bytes(64, 1)](const QString &packagePath) {
            const QString image = QFileInfo(packagePath).absolutePath() + "/a.bin";
            B::write(image, body);
            read->unpacked = true;
            read->gate.tryAcquire(1, 60000);
            QFile file(image);
            if (file.open(QIODevice::ReadOnly))
                read->image = file.readAll();
            read->ended = true;
            return std::optional<Firmware_Upload_Info>(); // the road is stopped before this answer
        });
        QVERIFY(rig.controller->updateFirmware("Tovrek RDM", rel, Enums::LOCAL));
        QTRY_VERIFY_WITH_TIMEOUT(read->unpacked.load(), 60000);
        QVERIFY(rig.controller->updateFirmware("TestFamily", rel, Enums::LOCAL));
        QTRY_VERIFY_WITH_TIMEOUT(rig.statuses.contains(4) && !rig.controller->isCableUploadRunning(), 60000);
        QCOMPARE(rig.statuses, QList<int>{4});
        QCOMPARE(rig.testBoot.completeFiles(), QList<QByteArray>{bytes(64, 1)});
        // Stopped so that no RDM worker starts on this rig; the read still ends as it does.
        rig.controller->send_Message(QStringLiteral("ABORT OR STOP"));
        read->gate.release();
        QTRY_VERIFY_WITH_TIMEOUT(read->ended.load(), 60000);
        QCOMPARE(read->image, bytes(64, 1));
        QVERIFY(rig.waitIdle());
        // The cable road's own list is gone all the same.
        QVERIFY(rig.controller->firmwareFiles().isEmpty());
        QVERIFY(QFile::exists(folder + "/a.bin"));
    }

    // Cancel: no 4 and no trailing 5 reach the page, but its end says how far the data
    // got; the files go once the worker has let them go; an update asked for at once
    // runs after that.
    void cancelThenUpdateAtOnce()
    {
        Rig rig;
        const QString rel = Rig::package(Enums::LOCAL);
        const QString folder = Rig::folderOf(Enums::LOCAL, rel);
        rig.packageFiles = {{"big.bin", bytes(16 * 3000, 3)}};
        rig.controller->updateFirmware("TestFamily", rel, Enums::LOCAL);
        QTRY_VERIFY_WITH_TIMEOUT(rig.testBoot.unitsReceived() >= 3, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(rig.controller->firmwareUploadCurntBlock() > 0, 10000);
        const int heard = rig.controller->firmwareUploadCurntBlock();
        rig.controller->deleteDevice();
        rig.packageFiles = {{"small.bin", bytes(40, 4)}};
        rig.controller->updateFirmware("TestFamily", rel, Enums::LOCAL);
        QVERIFY(rig.waitIdle());
        QTRY_VERIFY_WITH_TIMEOUT(rig.statuses.contains(4), 10000);
        QVERIFY(rig.waitIdle());
        QCOMPARE(rig.statuses, QList<int>{4}); // only the second upload's success
        QCOMPARE(rig.cancels.size(), 1);
        QVERIFY2(rig.cancels[0].first >= heard && rig.cancels[0].first < rig.cancels[0].second,
                 qPrintable(QStringLiteral("%1 of %2").arg(rig.cancels[0].first).arg(rig.cancels[0].second)));
        QCOMPARE(rig.testBoot.completeFiles(), QList<QByteArray>{bytes(40, 4)});
        QVERIFY(!QFile::exists(folder + "/big.bin"));
        QVERIFY(!QFile::exists(folder + "/small.bin"));
    }

    // Cancelled, and an update of another family asked for at once: it starts with the
    // cancelled upload's end, on a device of its own; the cancelled one's device goes.
    void cancelThenAnotherFamilyAtOnce()
    {
        Rig rig;
        const QString rel = Rig::package(Enums::LOCAL);
        rig.packageFiles = {{"big.bin", bytes(16 * 3000, 3)}};
        rig.controller->updateFirmware("TestFamily", rel, Enums::LOCAL);
        QTRY_VERIFY_WITH_TIMEOUT(rig.testBoot.unitsReceived() >= 3, 10000);
        const std::weak_ptr<BaseDevice> cancelledDevice = rig.controller->currentDevice();
        rig.controller->deleteDevice();
        rig.packageFiles = {{"A.REZ", bytes(40, 4)}, {"B.REZ", bytes(24, 5)}};
        QVERIFY(rig.controller->updateFirmware("REZ", rel, Enums::LOCAL));
        QTRY_VERIFY_WITH_TIMEOUT(rig.statuses.contains(4), 20000);
        QVERIFY(rig.waitIdle());
        QCOMPARE(rig.statuses, QList<int>{4});
        QCOMPARE(rig.cancels.size(), 1);
        QVERIFY(cancelledDevice.expired());
        QCOMPARE(rig.testBoot.completeFiles(), (QList<QByteArray>{bytes(40, 4), bytes(24, 5)}));
    }

    // The user's Cancel while the cable has stopped taking data. The real cable cannot
    // be closed under a transfer in flight, which comes back only at its time-out
    // (seconds): the Cancel returns at once, the window stays live, and the upload ends
    // cancelled, its cable closed, once that transfer has come back.
    void cancelWhileTheCableHoldsATransfer()
    {
        Rig rig;
        rig.cable->setCloseWaitsForTransfers(true);
        const QString rel = Rig::package(Enums::LOCAL);
        rig.packageFiles = {{"big.bin", bytes(16 * 3000, 3)}};
        // The stall's time-out is the real cable's bulk time-out; the Cancel must not wait for it.
        rig.cable->faultAtBulk(5, SimulatedCable::BulkFault::Stall, 5000);
        rig.controller->updateFirmware("TestFamily", rel, Enums::LOCAL);
        QTRY_VERIFY_WITH_TIMEOUT(rig.cable->stalled(), 20000);
        rig.controller->deleteDevice();
        const bool returnedWhileStalled = rig.cable->stalled();
        rig.cable->releaseStall();
        QVERIFY(returnedWhileStalled);
        QVERIFY(rig.waitIdle());
        QTRY_COMPARE_WITH_TIMEOUT(rig.cancels.size(), 1, 10000);
        QVERIFY(rig.statuses.isEmpty());
        QVERIFY(!rig.cable->isOpen());
        QVERIFY(rig.testBoot.completeFiles().isEmpty());
    }

    // Whether closing the program would cut the upload short, asked by the window
    // before it closes: while the cable road is busy, and no longer once it ended.
    void closingWouldCutTheUpload()
    {
        Rig rig;
        QVERIFY(!rig.controller->firmwareUploadRunning());
        const QString rel = Rig::package(Enums::LOCAL);
        rig.packageFiles = {{"big.bin", bytes(16 * 2000, 3)}};
        rig.controller->updateFirmware("TestFamily", rel, Enums::LOCAL);
        QVERIFY(rig.controller->firmwareUploadRunning());
        QTRY_VERIFY_WITH_TIMEOUT(rig.testBoot.unitsReceived() >= 1, 10000);
        QVERIFY(rig.controller->firmwareUploadRunning());
        QVERIFY(rig.waitIdle());
        QCOMPARE(rig.statuses, QList<int>{4});
        QVERIFY(!rig.controller->firmwareUploadRunning());
    }

    // The user confirms the close while the data goes: the close cancels the upload as
    // the page's Cancel does and waits for the device's end, so that the log says how
    // far the fixture's image got before the process ends; its files are cleaned up.
    // An update the user asked for after cancelling, which would start with the
    // cancelled one's end, is cancelled with it and never starts.
    void confirmedCloseLogsTheFixturesOutcome_data()
    {
        QTest::addColumn<bool>("updateWaiting");
        QTest::newRow("uploading") << false;
        QTest::newRow("cancelled, an update waiting") << true;
    }
    void confirmedCloseLogsTheFixturesOutcome()
    {
        QFETCH(bool, updateWaiting);
        QVERIFY(!TestLog::start().isEmpty());
        Rig rig;
        const QString rel = Rig::package(Enums::LOCAL);
        const QString folder = Rig::folderOf(Enums::LOCAL, rel);
        rig.packageFiles = {{"big.bin", bytes(16 * 3000, 3)}};
        rig.controller->updateFirmware("TestFamily", rel, Enums::LOCAL);
        QTRY_VERIFY_WITH_TIMEOUT(rig.testBoot.unitsReceived() >= 3, 10000);
        if (updateWaiting) {
            rig.controller->deleteDevice();
            rig.packageFiles = {{"small.bin", bytes(40, 4)}};
            QVERIFY(rig.controller->updateFirmware("TestFamily", rel, Enums::LOCAL));
        }
        const qint64 mark = TestLog::mark();
        ProgramClose(rig.controller.get(), nullptr, 60000).finish();
        const QByteArray log = TestLog::since(mark);
        QVERIFY(!rig.controller->firmwareUploadRunning());
        QCOMPARE(rig.cancels.size(), 1);
        const QByteArray line = "Closing: firmware upload over the cable cancelled after "
                                + QByteArray::number(rig.cancels[0].first) + " of "
                                + QByteArray::number(rig.cancels[0].second) + " units sent";
        QVERIFY2(log.contains(line), log.right(3000).constData());
        QVERIFY(rig.testBoot.completeFiles().isEmpty());
        QVERIFY(rig.statuses.isEmpty());
        QVERIFY(!QFile::exists(folder + "/big.bin"));
        QVERIFY(!QFile::exists(folder + "/small.bin"));
    }

    void secondUpdateWhileUploadingIsRefused()
    {
        Rig rig;
        const QString rel = Rig::package(Enums::LOCAL);
        rig.packageFiles = {{"big.bin", bytes(16 * 2000, 3)}};
        rig.controller->updateFirmware("TestFamily", rel, Enums::LOCAL);
        QTRY_VERIFY_WITH_TIMEOUT(rig.testBoot.unitsReceived() >= 1, 10000);
        rig.controller->updateFirmware("TestFamily", rel, Enums::LOCAL);
        QCOMPARE(rig.extractedFrom.size(), 1);
        QVERIFY(rig.waitIdle());
        QCOMPARE(rig.statuses, QList<int>{4});
    }

    // A short write the cable itself does not report still ends as a failure.
    void shortWriteIsAFailure()
    {
        Rig rig;
        const QString rel = Rig::package(Enums::LOCAL);
        rig.packageFiles = {{"a.bin", bytes(64, 1)}};
        rig.cable->faultAtBulk(3, SimulatedCable::BulkFault::Short);
        rig.controller->updateFirmware("TestFamily", rel, Enums::LOCAL);
        QVERIFY(rig.waitIdle());
        QCOMPARE(rig.statuses, QList<int>{5});
        QVERIFY(rig.comm->isPresencePollActive());
        QVERIFY(!QFile::exists(Rig::folderOf(Enums::LOCAL, rel) + "/a.bin")); // removed after the worker ended
    }

    // A multi-fixture file is split and its parts go in marker order; the parts go
    // afterwards, the file itself stays. Without a marker nothing goes (8).
    void multiInOnePackage()
    {
        Rig rig;
        const QString rel = Rig::package(Enums::LOCAL);
        const QString folder = Rig::folderOf(Enums::LOCAL, rel);
        const QByteArray m("LightingDesigner");
        const QByteArray p0 = m + bytes(20, 1), p1 = m + bytes(30, 2), p2 = m + bytes(5, 3);
        rig.packageFiles = {{"X.REZ", QByteArray("lead") + p0 + p1 + p2}};
        rig.controller->updateFirmware("REZ", rel, Enums::LOCAL);
        QVERIFY(rig.waitIdle());
        QCOMPARE(rig.statuses, QList<int>{4});
        QCOMPARE(rig.testBoot.completeFiles(), (QList<QByteArray>{p0, p1, p2}));
        QVERIFY(QFile::exists(folder + "/X.REZ"));
        for (int i = 0; i < 3; ++i)
            QVERIFY(!QFile::exists(folder + QStringLiteral("/X-%1.REZ").arg(i)));

        rig.statuses.clear();
        rig.packageFiles = {{"Y.REZ", QByteArray("no marker here")}};
        rig.controller->updateFirmware("REZ", rel, Enums::LOCAL);
        QTRY_COMPARE_WITH_TIMEOUT(rig.statuses, QList<int>{8}, 30000);
        QVERIFY(rig.comm->isPresencePollActive());

        // Two listed files are not split.
        rig.statuses.clear();
        rig.packageFiles = {{"A.REZ", p0 + p1}, {"B.REZ", p2}};
        rig.controller->updateFirmware("REZ", rel, Enums::LOCAL);
        QVERIFY(rig.waitIdle());
        QCOMPARE(rig.statuses, QList<int>{4});
        QCOMPARE(rig.testBoot.completeFiles().mid(3), (QList<QByteArray>{p0 + p1, p2}));
    }

    // A failed control transfer does not stop the family (the cable reports it at
    // once); the road reports "failed" once, when the family has ended, and never a
    // completion after it.
    void failedControlTransferIsTheFinalOutcome()
    {
        Rig rig(true);
        const QString rel = Rig::package(Enums::DOWNLOADED);
        const QList<B::Block> blocks{{B::blockBytes(600, 1), 0}, {B::blockBytes(30, 2), 0}};
        rig.packageFiles = {{"fw.MU3", B::mu3(B::image(blocks))}};
        rig.controller->setBootMode(0);
        rig.cable->failTransfers(1); // the first control word
        rig.controller->updateFirmware("Tovrek", rel, Enums::DOWNLOADED);
        QVERIFY(rig.waitIdle());
        QCOMPARE(rig.statuses, QList<int>{5});
        QVERIFY(rig.cable->bulkTransfers() > 0); // the family went on after the failure
        QVERIFY(rig.comm->isPresencePollActive());
    }

    // The cable pulled while RDM work uses it and no upload runs (discovery behind the
    // connection popup on the firmware page): its failed transfers are no update that
    // failed. The page hears the cable go and come back, and a later upload still
    // reports its own failure.
    void failedTransferOutsideAnUploadIsNoUpdateOutcome()
    {
        Rig rig;
        QSignalSpy presence(rig.controller.get(), &Controller::deviceStatus);
        QCOMPARE(rig.comm->deviceInit(), 1);
        uint32_t transferred = 0;
        rig.cable->setPresent(false);
        QVERIFY(!rig.comm->writeControlTransfer(0x40, 0x1C, 5, 0, nullptr, 0, &transferred));
        rig.comm->closeDevice();
        rig.cable->setPresent(true);
        QCOMPARE(rig.comm->deviceInit(), 1);
        rig.cable->failTransfers(1);
        QVERIFY(!rig.comm->writeControlTransfer(0x40, 0x1C, 5, 0, nullptr, 0, &transferred));
        rig.comm->closeDevice();
        QTRY_VERIFY_WITH_TIMEOUT(presence.size() >= 2, 10000);
        QTest::qWait(20);
        QCOMPARE(rig.statuses, QList<int>{});
        QList<int> seen;
        for (const QList<QVariant> &a : std::as_const(presence))
            seen << a.at(0).toInt();
        QCOMPARE(seen, (QList<int>{1, 0}));

        const QString rel = Rig::package(Enums::LOCAL);
        rig.packageFiles = {{"a.bin", bytes(64, 1)}};
        rig.cable->faultAtBulk(3, SimulatedCable::BulkFault::Fail);
        rig.controller->updateFirmware("TestFamily", rel, Enums::LOCAL);
        QVERIFY(rig.waitIdle());
        QCOMPARE(rig.statuses, QList<int>{5});
    }

    // The cable pulled during an upload, or after one, and put back: the cable that is
    // back is not taken for the one the upload opened. What the user does next with it
    // works: the page frame reads its firmware version, the RDM page opens it and
    // switches RDM on.
    void cablePutBackAfterAnUploadWorks_data()
    {
        QTest::addColumn<bool>("duringTheUpload");
        QTest::addColumn<QList<int>>("statuses");
        QTest::newRow("pulled during the upload") << true << QList<int>{5};
        QTest::newRow("pulled after the upload") << false << QList<int>{4};
    }
    void cablePutBackAfterAnUploadWorks()
    {
        QFETCH(bool, duringTheUpload);
        QFETCH(QList<int>, statuses);
        Rig rig;
        const QString rel = Rig::package(Enums::LOCAL);
        rig.packageFiles = {{"a.bin", bytes(64, 1)}};
        if (duringTheUpload)
            rig.cable->faultAtBulk(2, SimulatedCable::BulkFault::Unplug);
        rig.controller->updateFirmware("TestFamily", rel, Enums::LOCAL);
        QVERIFY(rig.waitIdle());
        QCOMPARE(rig.statuses, statuses);
        if (!duringTheUpload)
            rig.cable->setPresent(false);
        CommunicationThread *poller = rig.comm->cableThread();
        poller->queryDevice();
        rig.cable->setPresent(true);
        poller->queryDevice();
        poller->queryDevice();
        QVERIFY(rig.comm->isConnected());

        QCOMPARE(DfuModel::readCableVersion(*rig.comm), 0x0102);
        RDM_USB_Communication link(nullptr, rig.comm.get(), RDM_USB_Timings{1, 1});
        if (!link.getDeviceInitStatus())
            QCOMPARE(link.init_Device(), 1);
        QVERIFY(link.send_Start_RDM_Message());
        QVERIFY(rig.cable->rdmMode());
        QVERIFY(rig.cable->isOpen());
        QVERIFY(!rig.cable->isOpenHandleStale());
    }

    // The cable pulled after one update has ended and before the next one starts,
    // before or after the presence poll has looked: the next one fails (nothing is
    // claimed updated, nothing hangs), and with the cable back the same update goes.
    void cablePulledBetweenTwoUpdates_data()
    {
        QTest::addColumn<bool>("pollLooked");
        QTest::newRow("before the poll looked") << false;
        QTest::newRow("after the poll looked") << true;
    }
    void cablePulledBetweenTwoUpdates()
    {
        QFETCH(bool, pollLooked);
        Rig rig;
        const QString rel = Rig::package(Enums::LOCAL);
        rig.packageFiles = {{"a.bin", bytes(64, 1)}};
        CommunicationThread *poller = rig.comm->cableThread();
        rig.controller->updateFirmware("TestFamily", rel, Enums::LOCAL);
        QVERIFY(rig.waitIdle());
        QCOMPARE(rig.statuses, QList<int>{4});
        QCOMPARE(rig.testBoot.completeFiles().size(), 1);

        rig.cable->setPresent(false);
        if (pollLooked) {
            poller->queryDevice();
            QTRY_VERIFY_WITH_TIMEOUT(!rig.comm->isConnected(), 20000);
        }
        rig.statuses.clear();
        rig.controller->updateFirmware("TestFamily", rel, Enums::LOCAL);
        QVERIFY(rig.waitIdle());
        QCOMPARE(rig.statuses, QList<int>{5});
        QCOMPARE(rig.testBoot.completeFiles().size(), 1);
        QVERIFY(rig.comm->isPresencePollActive());

        rig.cable->setPresent(true);
        poller->queryDevice();
        poller->queryDevice();
        QTRY_VERIFY_WITH_TIMEOUT(rig.comm->isConnected(), 20000);
        rig.statuses.clear();
        rig.controller->updateFirmware("TestFamily", rel, Enums::LOCAL);
        QVERIFY(rig.waitIdle());
        QCOMPARE(rig.statuses, QList<int>{4});
        QCOMPARE(rig.testBoot.completeFiles().size(), 2);
    }

    // Boot mode: the boot-mode set-up waits for the user; a cancel there ends the
    // road (the poll resumes, the next update goes); the data asked for before the
    // device was ready follows the set-up.
    void bootModeCancelledAtThePromptFreesTheRoad()
    {
        Rig rig(true);
        const QString rel = Rig::package(Enums::DOWNLOADED);
        const QList<B::Block> blocks{{B::blockBytes(600, 1), 0}, {B::blockBytes(30, 2), 0}};
        rig.packageFiles = {{"fw.MU3", B::mu3(B::image(blocks))}};
        rig.controller->setBootMode(1);
        QVERIFY(rig.controller->updateFirmware("Tovrek", rel, Enums::DOWNLOADED));
        QTRY_COMPARE_WITH_TIMEOUT(rig.cable->lineSettings().size(), 1, 10000);
        QVERIFY(rig.controller->isCableUploadRunning());
        QVERIFY(!rig.comm->isPresencePollActive());
        rig.controller->deleteDevice();
        QVERIFY(rig.waitIdle());
        QVERIFY(rig.comm->isPresencePollActive());
        QVERIFY(rig.statuses.isEmpty()); // the user's cancel is no failure
        QCOMPARE(rig.cancels.size(), 1); // but it is reported: no data had gone
        QCOMPARE(rig.cancels[0].first, 0);
        QVERIFY(!rig.controller->bootModeUpdateFirmware()); // nothing prepared any more
        for (const auto &file : rig.tovrekBoot.files())
            QVERIFY(file.data().isEmpty()); // no data went after the cancel

        // Confirmed at once: the data follows the set-up.
        QVERIFY(rig.controller->updateFirmware("Tovrek", rel, Enums::DOWNLOADED));
        QVERIFY(rig.controller->bootModeUpdateFirmware());
        QVERIFY(rig.waitIdle());
        QCOMPARE(rig.statuses, QList<int>{4});
        const auto files = rig.tovrekBoot.files();
        QVERIFY(!files.isEmpty());
        QCOMPARE(files.last().data(), blocks[0].bytes + blocks[1].bytes);
        QCOMPARE(files.last().frames(), 0);
    }

    void bootModeNeedsAPreparedUpload()
    {
        Rig rig;
        rig.controller->setBootMode(1);
        rig.controller->bootModeUpdateFirmware(); // nothing prepared: refused
        QCOMPARE(rig.cable->bulkTransfers(), 0);
        QVERIFY(rig.statuses.isEmpty());
    }

    // A Tovrek package end to end, normal and boot mode, checked on the maker's
    // bootloader.
    void tovrekPackageEndToEnd_data()
    {
        QTest::addColumn<bool>("bootMode");
        QTest::newRow("normal") << false;
        QTest::newRow("boot mode") << true;
    }
    void tovrekPackageEndToEnd()
    {
        QFETCH(bool, bootMode);
        Rig rig(true);
        const QString rel = Rig::package(Enums::DOWNLOADED);
        const QString folder = Rig::folderOf(Enums::DOWNLOADED, rel);
        const QList<B::Block> blocks{{B::blockBytes(600, 1), 0}, {B::blockBytes(30, 2), 0}};
        rig.packageFiles = {{"fw.MU3", B::mu3(B::image(blocks))}};
        rig.controller->setBootMode(bootMode ? 1 : 0);
        rig.controller->updateFirmware("Tovrek", rel, Enums::DOWNLOADED);
        if (bootMode) {
            QTRY_COMPARE_WITH_TIMEOUT(rig.cable->lineSettings().size(), 1, 10000);
            rig.controller->bootModeUpdateFirmware();
        }
        QVERIFY(rig.waitIdle());
        QCOMPARE(rig.statuses, QList<int>{4});
        QCOMPARE(rig.controller->firmwareUploadTotalBlock(), 2);
        QCOMPARE(rig.controller->firmwareUploadedPercent(), 100);
        const auto files = rig.tovrekBoot.files();
        QCOMPARE(files.size(), 1);
        QCOMPARE(files.first().data(), blocks[0].bytes + blocks[1].bytes);
        QCOMPARE(files.first().frames() == 0, bootMode);
        QCOMPARE(rig.tovrekBoot.errors(), 0);
        QVERIFY(!QFile::exists(folder + "/fw.MU3"));
        // Nor is the image the upload inflated from it left in the library.
        QVERIFY(!QFile::exists(folder + "/fw.XU3"));
    }

    // The user cancels while the fixture's bootloader is being left: in the pause after
    // a file's closing transfer. After the last file the fixture has the whole image,
    // and the page hears the success it is; after an earlier file the files after it
    // do not go, and the page hears the cancel.
    void cancelWhileTheBootloaderIsLeft_data()
    {
        QTest::addColumn<int>("files");
        QTest::addColumn<QList<int>>("statuses");
        QTest::addColumn<int>("cancels");
        QTest::newRow("after the only file") << 1 << QList<int>{4} << 0;
        QTest::newRow("after the first of two files") << 2 << QList<int>{} << 1;
    }
    void cancelWhileTheBootloaderIsLeft()
    {
        QFETCH(int, files);
        QFETCH(QList<int>, statuses);
        QFETCH(int, cancels);
        TovrekTimings timings = TovrekTimings{}.scaled(0.01);
        timings.closingPause = std::chrono::minutes(10); // only the cancel ends it
        Rig rig(true, timings);
        const QString rel = Rig::package(Enums::DOWNLOADED);
        const QString folder = Rig::folderOf(Enums::DOWNLOADED, rel);
        const QList<B::Block> blocks{{B::blockBytes(600, 1), 0}, {B::blockBytes(30, 2), 0}};
        for (int i = 0; i < files; ++i)
            rig.packageFiles.append({QStringLiteral("fw%1.MU3").arg(i), B::mu3(B::image(blocks))});
        QVERIFY(rig.controller->updateFirmware("Tovrek", rel, Enums::DOWNLOADED));
        QTRY_VERIFY_WITH_TIMEOUT(!rig.tovrekBoot.files().isEmpty() && rig.tovrekBoot.files().first().closed, 30000);
        rig.controller->deleteDevice();
        QVERIFY(rig.waitIdle());
        QCOMPARE(rig.statuses, statuses);
        QCOMPARE(rig.cancels.size(), cancels);
        if (statuses.contains(4))
            QCOMPARE(rig.controller->firmwareUploadedPercent(), 100);
        else
            QVERIFY(rig.cancels.first().first < rig.cancels.first().second);
        const auto received = rig.tovrekBoot.files();
        QCOMPARE(received.size(), 1);
        QCOMPARE(received.first().data(), blocks[0].bytes + blocks[1].bytes);
        for (int i = 0; i < files; ++i) {
            QVERIFY(!QFile::exists(folder + QStringLiteral("/fw%1.MU3").arg(i)));
            QVERIFY(!QFile::exists(folder + QStringLiteral("/fw%1.XU3").arg(i)));
        }
    }

    void percent_data()
    {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("current");
        QTest::addColumn<int>("percent");
        QTest::newRow("nothing sent") << qint64(64) << qint64(0) << 0;
        QTest::newRow("two of three") << qint64(3) << qint64(2) << 66;
        QTest::newRow("no total") << qint64(0) << qint64(1) << 0;
        QTest::newRow("large") << qint64(40000000) << qint64(30000000) << 75;
        QTest::newRow("past the total") << qint64(10) << qint64(11) << 100;
        QTest::newRow("negative total") << qint64(-5) << qint64(1) << 0;
    }
    void percent()
    {
        QFETCH(qint64, total);
        QFETCH(qint64, current);
        QFETCH(int, percent);
        QCOMPARE(Controller::uploadPercent(total, current), percent);
    }

    void splitAtMarkers_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("markers");
        QTest::addColumn<QStringList>("parts");
        QTest::newRow("three markers") << "pkg" << "X.REZ" << 3 << QStringList{"X-0.REZ", "X-1.REZ", "X-2.REZ"};
        QTest::newRow("lower case") << "pkg" << "X.rez" << 2 << QStringList{"X-0.rez", "X-1.rez"};
        QTest::newRow(".REZ in the folder") << "a.REZ" << "X.REZ" << 1 << QStringList{"X-0.REZ"};
        QTest::newRow("no extension") << "pkg" << "X" << 2 << QStringList{"X-0", "X-1"};
        QTest::newRow("no marker") << "pkg" << "X.REZ" << 0 << QStringList{};
    }
    void splitAtMarkers()
    {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QFETCH(int, markers);
        QFETCH(QStringList, parts);
        Rig rig;
        QTemporaryDir dir;
        const QString base = dir.filePath(folder);
        QDir().mkpath(base);
        QByteArray source("leading bytes");
        QList<QByteArray> expected;
        for (int i = 0; i < markers; ++i) {
            expected << QByteArray("LightingDesigner") + bytes(20 + i, i);
            source += expected.last();
        }
        B::write(base + "/" + name, source);
        // A stale, longer part from an earlier split must not keep its tail.
        if (markers > 0)
            B::write(base + "/" + parts.first(), QByteArray(500, 'z'));
        QStringList want;
        for (const QString &p : parts)
            want << base + "/" + p;
        QCOMPARE(rig.controller->reparseMultiInOneFile(base + "/" + name), want);
        for (int i = 0; i < parts.size(); ++i) {
            QFile f(want[i]);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), expected[i]);
        }
        QFile s(base + "/" + name);
        QVERIFY(s.open(QIODevice::ReadOnly));
        QCOMPARE(s.readAll(), source);
    }

    // The split reads its input in pieces: memory stays the same whatever the file's
    // size, and a marker cut by the end of a piece is still found. The parts are the
    // input's bytes from each marker to the next.
    void splitReadsInPieces_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QList<qint64>>("markers");
        QTest::addColumn<qint64>("readSize");
        const qint64 piece = MultiInOneSplit::kReadSize;
        QTest::newRow("eight pieces of input") << 8 * piece << QList<qint64>{5, piece - 7, 3 * piece + 1, 8 * piece - 16}
                                               << piece;
        for (qint64 readSize : {1, 7, 15, 16, 17, 40})
            QTest::addRow("pieces of %lld", readSize)
                << qint64(200) << QList<qint64>{0, 16, 33, 49, 95, 184} << readSize;
        QTest::newRow("marker cut at the end") << qint64(100) << QList<qint64>{10} << qint64(16);
    }
    void splitReadsInPieces()
    {
        QFETCH(qint64, size);
        QFETCH(QList<qint64>, markers);
        QFETCH(qint64, readSize);
        QTemporaryDir dir;
        const QString file = dir.filePath("X.REZ");
        {
            GeneratedInput input(size, markers);
            const std::optional<QList<qint64>> found = MultiInOneSplit::markerOffsets(input, nullptr, readSize);
            QVERIFY(found);
            QCOMPARE(*found, markers);
        }
        GeneratedInput input(size, markers);
        const QStringList parts = MultiInOneSplit::split(input, file, nullptr, readSize);
        QVERIFY(input.largestRead() <= readSize);
        QCOMPARE(parts.size(), markers.size());
        for (int i = 0; i < parts.size(); ++i) {
            QCOMPARE(parts[i], MultiInOneSplit::partName(file, i));
            QFile part(parts[i]);
            QVERIFY(part.open(QIODevice::ReadOnly));
            QCOMPARE(part.readAll(), input.bytesOf(markers[i], i + 1 < markers.size() ? markers[i + 1] : size));
        }
    }

    // A large multi-fixture file takes a while to split: the window goes on with its
    // events meanwhile. A cancel then waits for the split, sends nothing and leaves no
    // part behind, whether or not the split saw the cancel before it wrote its parts.
    void splitLeavesTheWindowLive_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<bool>("splitSeesTheCancel");
        QTest::newRow("split runs") << false << true;
        QTest::newRow("cancel seen by the split") << true << true;
        QTest::newRow("cancel after the parts were written") << true << false;
    }
    void splitLeavesTheWindowLive()
    {
        QFETCH(bool, cancel);
        QFETCH(bool, splitSeesTheCancel);
        Rig rig;
        const QString rel = Rig::package(Enums::LOCAL);
        const QString folder = Rig::folderOf(Enums::LOCAL, rel);
        const QByteArray m("LightingDesigner");
        const QByteArray p0 = m + bytes(20, 1), p1 = m + bytes(30, 2);
        rig.packageFiles = {{"X.REZ", p0 + p1}};
        // The window's event loop opens the gate, asked once the split has begun (the
        // package is unpacked before it); a split that held that thread up would never
        // see it open.
        QSemaphore gate;
        std::atomic<bool> eventsRanDuringTheSplit{false};
        rig.controller->setMultiInOneSplitter(
            [&](const QString &file, const std::atomic<bool> &stop) {
                QMetaObject::invokeMethod(
                    rig.controller.get(),
                    [&] {
                        if (cancel)
                            rig.controller->deleteDevice();
                        gate.release();
                    },
                    Qt::QueuedConnection);
                eventsRanDuringTheSplit = gate.tryAcquire(1, 60000);
                return MultiInOneSplit::split(file, splitSeesTheCancel ? &stop : nullptr);
            });
        QVERIFY(rig.controller->updateFirmware("REZ", rel, Enums::LOCAL));
        QVERIFY(rig.waitIdle());
        QVERIFY(eventsRanDuringTheSplit);
        QCOMPARE(rig.statuses, cancel ? QList<int>{} : QList<int>{4});
        QCOMPARE(rig.testBoot.completeFiles(), cancel ? QList<QByteArray>{} : (QList<QByteArray>{p0, p1}));
        QCOMPARE(QDir(folder).entryList({"X-*"}, QDir::Files), QStringList{});
        QVERIFY(QFile::exists(folder + "/X.REZ"));
        QVERIFY(rig.comm->isPresencePollActive());
    }

    // A package may inflate to gigabytes: it is unpacked on a worker and the window
    // goes on with its events meanwhile. A cancel then waits for the unpacking, sends
    // nothing and leaves none of its files behind; the program's end does the same.
    void unpackingLeavesTheWindowLive_data()
    {
        QTest::addColumn<QString>("end");
        QTest::addColumn<QList<int>>("statuses");
        QTest::addColumn<int>("completeFiles");
        // The stand-in extraction lists one file; the refused row adds one outside the folder.
        QTest::newRow("upload runs") << "none" << QList<int>{4} << 1;
        QTest::newRow("refused entry") << "none" << QList<int>{7} << 0;
        QTest::newRow("cancel") << "cancel" << QList<int>{} << 0;
        QTest::newRow("program ends") << "release" << QList<int>{} << 0;
    }
    void unpackingLeavesTheWindowLive()
    {
        QFETCH(QString, end);
        QFETCH(QList<int>, statuses);
        QFETCH(int, completeFiles);
        Rig rig;
        const QString rel = Rig::package(Enums::LOCAL);
        const QString folder = Rig::folderOf(Enums::LOCAL, rel);
        const QByteArray image = bytes(40, 6);
        const QStringList listed = {folder + "/u.bin"};
        const bool refused = QByteArray(QTest::currentDataTag()) == "refused entry";
        // The window's event loop opens the gate; an unpacking that held that thread
        // up would never see it open.
        QSemaphore gate;
        std::atomic<bool> eventsRanDuringTheUnpacking{false};
        rig.controller->setPackageExtractor([&](const QString &, const QString &) {
            eventsRanDuringTheUnpacking = gate.tryAcquire(1, 60000);
            B::write(folder + "/u.bin", image);
            return refused ? listed + QStringList{"../../outside.bin"} : listed;
        });
        QTimer::singleShot(0, rig.controller.get(), [&] {
            if (end == QLatin1String("cancel"))
                rig.controller->deleteDevice();
            if (end == QLatin1String("release")) {
                QVERIFY(rig.controller->isCableUploadRunning());
                gate.release();
                rig.controller->releaseCableRoad();
                return;
            }
            gate.release();
        });
        rig.controller->updateFirmware("TestFamily", rel, Enums::LOCAL);
        if (end == QLatin1String("release"))
            QTRY_VERIFY_WITH_TIMEOUT(!rig.controller->isCableUploadRunning(), 60000);
        else
            QVERIFY(rig.waitIdle());
        QVERIFY(eventsRanDuringTheUnpacking);
        QCOMPARE(rig.statuses, statuses);
        QCOMPARE(rig.testBoot.completeFiles().size(), completeFiles);
        if (completeFiles)
            QCOMPARE(rig.testBoot.completeFiles().first(), image);
        if (!refused)
            QVERIFY(!QFile::exists(folder + "/u.bin"));
        QVERIFY(QFile::exists(folder + "/S_F_1.0.TovrekFirmware"));
        QVERIFY(rig.comm->isPresencePollActive());
    }

    // A multi-fixture file carries a few fixtures' firmware. A small file of nothing
    // but markers would have the split write a part file per marker, on the GUI
    // thread, into the package's folder: past far more parts than any real file has,
    // it is refused before anything is written.
    void splitRefusesAFloodOfMarkers_data()
    {
        QTest::addColumn<int>("markers");
        QTest::addColumn<bool>("split");
        QTest::newRow("256 parts") << 256 << true;
        QTest::newRow("257 parts") << 257 << false;
    }
    void splitRefusesAFloodOfMarkers()
    {
        QFETCH(int, markers);
        QFETCH(bool, split);
        Rig rig;
        QTemporaryDir dir;
        const QByteArray source = QByteArray("LightingDesigner").repeated(markers);
        B::write(dir.filePath("X.REZ"), source);
        QCOMPARE(Controller::multiInOneParts(source).size(), split ? markers : 0);
        QCOMPARE(rig.controller->reparseMultiInOneFile(dir.filePath("X.REZ")).size(), split ? markers : 0);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), split ? markers + 1 : 1);
    }
};

QTEST_MAIN(TestControllerCableRoad)
#include "tst_ControllerCableRoad.moc"
