#include <QtTest>

#include <atomic>
#include <memory>

#include "SimulatedCable.h"
#include "StandInProgrammer.h"
#include "communication/Communication.h"
#include "communication/DfuModel.h"
#include "main/ProgramClose.h"
#include "TestLog.h"

namespace {
DfuTimings quickTimings()
{
    DfuTimings timings;
    timings.probeMs = timings.eraseMs = timings.writeMs = timings.readMs = 20000;
    timings.finishPauseMs = 10;
    return timings;
}

// An application folder with the given entries in its "DFU" folder; names ending
// in "/" are folders. No entries at all: no "DFU" folder.
struct AppFolder
{
    // The directory is deleted with this object, so an AppFolder has to outlive the model that
    // works on it.
    QTemporaryDir dir;
    explicit AppFolder(const QStringList &entries)
    {
        if (entries.isEmpty())
            return;
        QDir(dir.path()).mkpath("DFU");
        for (const QString &entry : entries) {
            if (entry.endsWith('/')) {
                // The folder keeps its full name, so "Cable_300.hex/" becomes a directory whose
                // name looks exactly like an image.
                QDir(dir.path()).mkpath("DFU/" + entry);
            } else {
                QFile file(dir.filePath("DFU/" + entry));
                file.open(QIODevice::WriteOnly);
                // Every plain entry gets the same small Intel HEX text, one data record and the
                // end record, whatever its extension. Only names can therefore tell the entries
                // apart. The QFile closes at the end of each pass, so the content is on disk
                // before a model looks.
                file.write(":0400000001020304F2\n:00000001FF\n");
            }
        }
    }
    QString path() const { return dir.path(); }
};

// By default the tool path leads nowhere and the presence check says no, so a test that flashes or
// asks for presence has to pass its own.
std::unique_ptr<DfuModel> makeModel(const QString &folder, const QString &tool = "/nonexistent/tool",
                                    std::function<bool()> presence = [] { return false; })
{
    DfuModel::Environment environment;
    environment.applicationFolder = folder;
    environment.programmerPath = tool;
    environment.timings = quickTimings();
    environment.presenceCheck = std::move(presence);
    return std::make_unique<DfuModel>(environment);
}

// Joins the file name from records() with the text from data() for the same row number, so a row
// where the two disagree shows up as a mismatch. One space separates them, as in "A_200.hex 2.00";
// scan() splits there again, so entry names must not contain spaces.
QStringList shownRows(const DfuModel &model)
{
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row)
        rows << model.records().at(row).fileName + " " + model.data(model.index(row), DfuModel::DfuNameRole).toString();
    return rows;
}
}

class TestDfuModel : public QObject
{
    Q_OBJECT
private slots:
    // "latest" is the highest version in the list as bare digits, while "current" belongs to the
    // selected first row and has the dot. With versions 2.00, 0.00 and 1.05 they are "200" and
    // "2.00"; a name without a version counts as 0.00.
    void scan_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("latest");
        QTest::addColumn<QString>("current");

        QTest::newRow("name order ignoring case")
            << QStringList{"b.hex", "A_200.hex", "c_105.hex"}
            << QStringList{"A_200.hex 2.00", "b.hex 0.00", "c_105.hex 1.05"} << "200" << "2.00";
        // Here the two answers come from different rows: the first row gives "1.05", the second
        // holds the highest, "110". Counting the folder would raise the latest to 300, and
        // counting the .bak file would raise it to 120.
        QTest::newRow("upper-case extension, other files and folders")
            << QStringList{"Cable_110.HEX", "cable_105.hex", "notes.txt", "Cable_120.hex.bak", "Cable_300.hex/"}
            << QStringList{"cable_105.hex 1.05", "Cable_110.HEX 1.10"} << "110" << "1.05";
        // A version may be followed by more text, as in "_105_beta", but the 300 after the dot in
        // "Cable.v2_300.hex" does not count, so the latest is 105. The dot sorts before the
        // underscore, which puts "Cable.v2_300.hex" ahead of "Cable_105_beta.hex".
        QTest::newRow("version forms")
            << QStringList{"Cable_105_beta.hex", "Cable.hex", "Cable.v2_300.hex", "Cable_abc.hex"}
            << QStringList{"Cable.hex 0.00", "Cable.v2_300.hex 0.00", "Cable_105_beta.hex 1.05",
                           "Cable_abc.hex 0.00"}
            << "105" << "0.00";
        QTest::newRow("empty folder") << QStringList{"readme.md"} << QStringList{} << "0" << "";
        QTest::newRow("no folder") << QStringList{} << QStringList{} << "0" << "";
    }
    void scan()
    {
        QFETCH(QStringList, entries);
        QFETCH(QStringList, rows);
        QFETCH(QString, latest);
        QFETCH(QString, current);

        AppFolder folder(entries);
        auto model = makeModel(folder.path());
        QCOMPARE(shownRows(*model), rows);
        QCOMPARE(model->getLatestVersion(), latest);
        QCOMPARE(model->getCurrentVersion(), current);
        // A list with rows starts with row 0 selected; an empty one has index -1 and an empty file
        // name.
        QCOMPARE(model->dfuIndex(), rows.isEmpty() ? -1 : 0);
        QCOMPARE(model->dfuFileName(), rows.isEmpty() ? QString() : rows.first().section(' ', 0, 0));
    }

    void roles()
    {
        AppFolder folder({"b.hex", "A_200.hex"});
        auto model = makeModel(folder.path());
        // The numbers are written out because they follow from Qt::UserRole, which is 256: the
        // first role is 257. Reordering the roles would shift them and fail here.
        QCOMPARE(model->roleNames(), (QHash<int, QByteArray>{{257, "dfuName"}, {258, "dfuPath"}}));
        const QModelIndex second = model->index(1);
        QCOMPARE(model->data(second, 257), QVariant("0.00"));
        // The comparison is textual, so the double slash counts. The path handed to the tool in
        // updateFlashesTheSelectedImage has a single one.
        QCOMPARE(model->data(second, 258), QVariant(folder.path() + "/DFU//b.hex"));
        // Role 259 answers although roleNames() does not list it, so it can be reached by number
        // but not by name.
        QCOMPARE(model->data(second, 259), QVariant(1));
        QVERIFY(!model->data(second, Qt::DisplayRole).isValid());
        QVERIFY(!model->data(second, 260).isValid());
        // Row 2 is one past the end of the two rows. An index outside the list has to give an
        // invalid value, not a read beyond the records.
        QVERIFY(!model->data(model->index(2), 257).isValid());
    }

    void setDfuIndex_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("signalsSeen");
        QTest::addColumn<QString>("current");
        // Sorted, the rows are A_200.hex, b.hex and c_105.hex, with row 0 selected at the start.
        // Choosing that row again, or an index outside 0 to 2, must emit nothing and leave 2.00
        // current.
        QTest::newRow("selected row") << 0 << QStringList{} << "2.00";
        QTest::newRow("negative") << -1 << QStringList{} << "2.00";
        QTest::newRow("row count") << 3 << QStringList{} << "2.00";
        QTest::newRow("last row") << 2 << QStringList{"name c_105.hex", "index 2"} << "1.05";
        QTest::newRow("through changedDfuIndex") << 1 << QStringList{"name b.hex", "index 1"} << "0.00";
    }
    void setDfuIndex()
    {
        QFETCH(int, index);
        QFETCH(QStringList, signalsSeen);
        QFETCH(QString, current);

        AppFolder folder({"b.hex", "A_200.hex", "c_105.hex"});
        auto model = makeModel(folder.path());
        // Both signals write into one list, so their order is checked too: the name is announced
        // before the index. Two separate spies would only give counts.
        QStringList seen;
        connect(model.get(), &DfuModel::dfuFileNameChanged, this, [&](const QString &name) { seen << "name " + name; });
        connect(model.get(), &DfuModel::dfuIndexChanged, this, [&](int i) { seen << "index " + QString::number(i); });

        // The QByteArray makes this a comparison of the text; two plain char pointers would be
        // compared by address.
        if (QTest::currentDataTag() == QByteArray("through changedDfuIndex"))
            model->changedDfuIndex(index);
        else
            model->setDfuIndex(index);
        QCOMPARE(seen, signalsSeen);
        QCOMPARE(model->getCurrentVersion(), current);
        QCOMPARE(model->dfuIndex(), signalsSeen.isEmpty() ? 0 : index);
    }

    void fileNameAndVersionSetters()
    {
        AppFolder folder({"A_200.hex"});
        auto model = makeModel(folder.path());
        QSignalSpy names(model.get(), &DfuModel::dfuFileNameChanged);
        QSignalSpy versions(model.get(), &DfuModel::dfuVersionChanged);
        model->setDfuFileName("A_200.hex");
        model->setDfuFileName("A_200.hex");
        // Setting the same name again still emits, unlike selecting the same row through
        // setDfuIndex.
        QCOMPARE(names.count(), 2);
        model->setDfuVersion("105");
        QCOMPARE(versions.count(), 1);
        QCOMPARE(model->dfuVersion(), QStringLiteral("105"));
    }

    void firmwareVersionOfTheCable()
    {
        AppFolder folder({});
        auto model = makeModel(folder.path());
        QSignalSpy versions(model.get(), &DfuModel::dfuVersionChanged);
        // Nothing to read from: the version stays as it was.
        QCOMPARE(model->getFWVersion(), QString());
        // The number is shown as hexadecimal digits without the leading zero or a dot: 0x0210
        // becomes "210", not the decimal 528.
        model->setFirmwareVersionReader([] { return 0x0210; });
        QCOMPARE(model->getFWVersion(), QStringLiteral("210"));
        model->setFirmwareVersionReader([] { return 0x01AB; });
        QCOMPARE(model->getFWVersion(), QStringLiteral("1AB"));
        // A cable that cannot be opened tells nothing: the version read from the
        // cable seen before is not shown as this one's.
        model->setFirmwareVersionReader([] { return -1; });
        QCOMPARE(model->getFWVersion(), QString());
        QCOMPARE(model->dfuVersion(), QString());
        // The three changes are "210", "1AB" and back to empty. The first call, with no reader,
        // emitted nothing, and neither does a second failed read, because the version is already
        // empty.
        QCOMPARE(versions.count(), 3);
        QCOMPARE(model->getFWVersion(), QString());
        QCOMPARE(versions.count(), 3);
    }

    // The version comes from the cable's own descriptor, the cable opened for the
    // question when nothing held it open and left as it was found. A cable that
    // cannot be opened, or whose descriptor does not come, reports no version: a
    // made-up 0 would be shown as its firmware.
    void cableVersionFromItsDescriptor_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<bool>("openBefore");
        QTest::addColumn<bool>("descriptorFails");
        QTest::addColumn<int>("expected");
        QTest::addRow("closed, opened for the question") << true << false << false << 0x0105;
        QTest::addRow("already open") << true << true << false << 0x0105;
        QTest::addRow("open, descriptor does not come") << true << true << true << -1;
        QTest::addRow("absent") << false << false << false << -1;
    }
    void cableVersionFromItsDescriptor()
    {
        QFETCH(bool, present);
        QFETCH(bool, openBefore);
        QFETCH(bool, descriptorFails);
        QFETCH(int, expected);
        auto device = std::make_unique<SimulatedCable>();
        // The facade takes ownership of the device, so this pointer is what still steers the
        // cable; it is valid only as long as the facade lives.
        SimulatedCable *cable = device.get();
        cable->setIds(0x05FC, 0x0500, 0x0105);
        Communication facade(std::move(device), CableTimings{3600000, 10});
        facade.setDfuProbe([] { return false; });
        if (openBefore)
            QCOMPARE(facade.deviceInit(), 1);
        // Presence and descriptor failure are set after the optional opening, so in the failing
        // row the cable opens properly first and only the later question goes wrong.
        cable->setPresent(present);
        cable->setDescriptorFails(descriptorFails);
        QCOMPARE(DfuModel::readCableVersion(facade), expected);
        if (!openBefore)
            QCOMPARE(facade.getDeviceInitStatus(), 0);

        // what the pages are then told
        AppFolder folder({});
        auto model = makeModel(folder.path());
        // A version of "100" is shown first. Without it the model would start out empty, and the
        // rows expecting no version would pass even if a failed read left the old text standing.
        model->setFirmwareVersionReader([] { return 0x0100; });
        model->getFWVersion();
        model->setFirmwareVersionReader([&facade] { return DfuModel::readCableVersion(facade); });
        QCOMPARE(model->getFWVersion(), expected > 0 ? QString::number(expected, 16) : QString());
    }

    void updateFlashesTheSelectedImage()
    {
        StandInProgrammer tool;
        AppFolder folder({"A_200.hex", "c_105.hex"});
        auto model = makeModel(folder.path(), tool.path());
        QSignalSpy completed(model.get(), &DfuModel::updateCompleted);
        QSignalSpy errors(model.get(), &DfuModel::dfuError);
        QSignalSpy progress(model.get(), &DfuModel::dfuProgress);

        // Row 1 is c_105.hex. As it is not the row selected at the start, the file name in the
        // tool's last call proves that the selection was followed.
        model->changedDfuIndex(1);
        model->updateDFUFirmware();
        QTRY_COMPARE_WITH_TIMEOUT(completed.count(), 1, 30000);
        QCOMPARE(errors.count(), 0);
        QCOMPARE(progress.count(), 5);
        QCOMPARE(tool.calls().last(), QStringList({"-c", "port=USB1", "-w", folder.path() + "/DFU/c_105.hex",
                                                   "0x08000000", "-v", "-s"}));
    }

    void updateRefusesFilesThatWereNotScanned_data()
    {
        QTest::addColumn<QString>("fileName");
        // This path and the next one end in A_200.hex, a name that was scanned, so a check of the
        // last path component alone would let them through.
        QTest::newRow("outside the folder") << "../../outside/A_200.hex";
        QTest::newRow("absolute path") << "/tmp/A_200.hex";
        QTest::newRow("not in the list") << "B_300.hex";
        QTest::newRow("empty") << "";
    }
    void updateRefusesFilesThatWereNotScanned()
    {
        QFETCH(QString, fileName);
        StandInProgrammer tool;
        AppFolder folder({"A_200.hex"});
        auto model = makeModel(folder.path(), tool.path());
        QSignalSpy errors(model.get(), &DfuModel::dfuError);

        model->setDfuFileName(fileName);
        model->updateDFUFirmware();
        QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, 30000);
        QCOMPARE(errors.first().first().toString(), QStringLiteral("Invalid Firmware File"));
        // The refusal comes before the tool is started at all, so not even the probe step is
        // recorded.
        QCOMPARE(tool.calls().size(), 0);
    }

    void presenceCheckDuringAFlash()
    {
        StandInProgrammer tool;
        tool.setStep("erase", 0, 1);
        AppFolder folder({"A_200.hex"});
        // Atomic, so the count holds whichever thread asks. It is declared before the model
        // because the check keeps a reference to it.
        std::atomic_int asked{0};
        auto model = makeModel(folder.path(), tool.path(), [&] {
            ++asked;
            return true;
        });
        QSignalSpy completed(model.get(), &DfuModel::updateCompleted);
        model->updateDFUFirmware();
        QTRY_VERIFY_WITH_TIMEOUT(tool.events().contains("begin erase"), 20000);
        // The DFU check never runs the tool, so it neither waits for nor disturbs the flash.
        QVERIFY(model->is_dfuAvailable());
        QVERIFY(model->presenceCheck()());
        // One call came from is_dfuAvailable() and one from the function presenceCheck() returned.
        // The total of two also shows that the update had not asked by itself up to here.
        QCOMPARE(asked.load(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(completed.count(), 1, 30000);
        // Probe, erase and write make three calls; a presence check that ran the tool would add to
        // them.
        QCOMPARE(tool.calls().size(), 3);
    }

    void presenceCheckOutlivesTheModel()
    {
        AppFolder folder({});
        DfuModel::Environment environment;
        environment.applicationFolder = folder.path();
        environment.programmerPath = "/nonexistent/tool";
        // Built without makeModel so that the model's default check is used. Its answer depends on
        // the machine, so it is compared with the earlier answer and not with a fixed value.
        auto model = std::make_unique<DfuModel>(environment);
        const std::function<bool()> check = model->presenceCheck();
        const bool before = check();
        model.reset();
        // The presence poll may still hold the check while the program ends.
        QCOMPARE(check(), before);
    }

    void destructionDuringAnUpdate()
    {
        StandInProgrammer tool;
        tool.setStep("erase", 0, 60);
        AppFolder folder({"A_200.hex"});
        auto model = makeModel(folder.path(), tool.path());
        model->updateDFUFirmware();
        QTRY_VERIFY_WITH_TIMEOUT(tool.events().contains("begin erase"), 20000);
        model.reset();
        // The missing "end erase" shows the running step was cut short, and the missing "begin
        // write" that no further step started after the model was gone.
        QCOMPARE(tool.events(), QStringList({"begin probe", "end probe", "begin erase"}));
    }

    // A confirmed close while the cable's firmware is being updated: the process ends
    // right after it, and the tool erases the cable before it writes, so an update cut
    // off between the two would leave the cable without firmware. The close lets the
    // update finish and logs how it ended; a close whose bound ends first says so and
    // returns with the update still running.
    void closeLetsTheUpdateFinish_data()
    {
        QTest::addColumn<int>("writeExit");
        QTest::addColumn<bool>("room");
        QTest::addColumn<QString>("logged");
        QTest::newRow("written") << 0 << true << "Closing: the update of the cable's firmware completed";
        QTest::newRow("write refused") << 1 << true << "Closing: the update of the cable's firmware failed";
        QTest::newRow("no room") << 0 << false << "Closing: the update of the cable's firmware did not end in time";
    }
    void closeLetsTheUpdateFinish()
    {
        QFETCH(int, writeExit);
        QFETCH(bool, room);
        QFETCH(QString, logged);
        StandInProgrammer tool;
        // Without room the erase outlasts the close's bound by far; it is killed when
        // the model goes.
        tool.setStep("erase", 0, room ? 1 : 60);
        tool.setStep("write", writeExit);
        AppFolder folder({"A_200.hex"});
        auto model = makeModel(folder.path(), tool.path());
        TestLog::start();
        const qint64 mark = TestLog::mark();
        QVERIFY(!model->updateRunning());
        // With no update running, the close has nothing to wait for and must not mention one. The
        // phrase looked for next occurs in all three messages of the table, so any of them would
        // be caught.
        ProgramClose(nullptr, nullptr, 120000, nullptr, nullptr, model.get()).finish();
        QVERIFY2(!TestLog::since(mark).contains("cable's firmware"), TestLog::since(mark).constData());

        model->updateDFUFirmware();
        QTRY_VERIFY_WITH_TIMEOUT(tool.events().contains("begin erase"), 20000);
        QVERIFY(model->updateRunning());
        // The mark from before the first close still serves, since that close was just shown to
        // have logged nothing about the firmware.
        ProgramClose(nullptr, nullptr, room ? 120000 : 100, nullptr, nullptr, model.get()).finish();
        QVERIFY2(TestLog::since(mark).contains(logged.toUtf8()), TestLog::since(mark).constData());
        if (room) {
            QVERIFY(!model->updateRunning());
            QCOMPARE(tool.events(), QStringList({"begin probe", "end probe", "begin erase", "end erase",
                                                 "begin write", "end write"}));
        } else {
            QVERIFY(!tool.events().contains("end erase"));
        }
    }
};

// A core application is enough here: the tests need an event loop for signals and waiting, but no
// display.
QTEST_GUILESS_MAIN(TestDfuModel)
#include "tst_DfuModel.moc"
