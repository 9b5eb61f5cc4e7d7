#include <QtTest>

#include <zlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <thread>

#include "main/Controller.h"
#include "main/ProgramClose.h"
#include "main/PackageExport.h"
#include "library/models/FWFixtureModel.h"
#include "utility/DocumentsFolder.h"
#include "utility/FolderCompressor.h"
#include "utility/LibraryPaths.h"
#include "library/ParseXML.h"
#include "platform/ApplicationFolder.h"
#include "HeldExportCopy.h"
#include "TestEnvironment.h"
#include "TestLog.h"

// Package export and release notes of the firmware page, on packages made here.
namespace {
QString writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    f.write(bytes);
    return path;
}

QByteArray read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void le16(QByteArray &b, quint16 v)
{
    b.append(char(v & 0xff));
    b.append(char(v >> 8));
}
void le32(QByteArray &b, quint32 v)
{
    le16(b, quint16(v & 0xffff));
    le16(b, quint16(v >> 16));
}

// A zip archive of stored entries, written byte by byte, so that names the archivers
// would never write (".." parts, absolute paths) can be tried.
QByteArray makeZip(const QList<QPair<QByteArray, QByteArray>> &entries)
{
    QByteArray zip;
    QByteArray central;
    for (const auto &[name, body] : entries) {
        const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size())));
        const quint32 offset = quint32(zip.size());
        le32(zip, 0x04034b50);
        le16(zip, 20);
        le16(zip, 0);
        le16(zip, 0);
        le16(zip, 0);
        le16(zip, 0x21);
        le32(zip, crc);
        le32(zip, quint32(body.size()));
        le32(zip, quint32(body.size()));
        le16(zip, quint16(name.size()));
        le16(zip, 0);
        zip += name + body;
        le32(central, 0x02014b50);
        le16(central, 20);
        le16(central, 20);
        le16(central, 0);
        le16(central, 0);
        le16(central, 0);
        le16(central, 0x21);
        le32(central, crc);
        le32(central, quint32(body.size()));
        le32(central, quint32(body.size()));
        le16(central, quint16(name.size()));
        le16(central, 0);
        le16(central, 0);
        le16(central, 0);
        le16(central, 0);
        le32(central, 0);
        le32(central, offset);
        central += name;
    }
    const quint32 centralOffset = quint32(zip.size());
    zip += central;
    le32(zip, 0x06054b50);
    le16(zip, 0);
    le16(zip, 0);
    le16(zip, quint16(entries.size()));
    le16(zip, quint16(entries.size()));
    le32(zip, quint32(central.size()));
    le32(zip, centralOffset);
    le16(zip, 0);
    return zip;
}

QString root()
{
    return LibraryPaths::localRoot(LibraryPaths::Library::Firmware);
}

// A package extraction that waits at a gate before it unpacks: the first one only, or
// every one. The test opens the gate from the event loop; it lives as long as any
// extraction that holds it.
struct ExtractionGate
{
    QSemaphore gate;
    QMutex lock;
    QStringList started; // the packages, in the order their extraction began
    std::atomic<int> ended{0};
    std::atomic<bool> eventsRanWhileWaiting{false};
    bool firstOnly = true;
};
Controller::PackageListExtractor gatedExtractor(const std::shared_ptr<ExtractionGate> &g)
{
    return [g](Controller::PackageList list, const QString &package, const QString &folder) {
        bool first = false;
        {
            QMutexLocker locker(&g->lock);
            g->started << package;
            first = g->started.size() == 1;
        }
        if (first || !g->firstOnly) {
            const bool opened = g->gate.tryAcquire(1, 60000);
            if (first)
                g->eventsRanWhileWaiting = opened;
        }
        const QStringList files = Controller::extractPackageList(list, package, folder);
        ++g->ended;
        return files;
    };
}
// The controller's extractions wait at a gate while it is held; its own extraction
// comes back after, and no extraction is left waiting.
struct GatedExtraction
{
    Controller *controller;
    std::shared_ptr<ExtractionGate> g = std::make_shared<ExtractionGate>();
    explicit GatedExtraction(Controller *c) : controller(c) { c->setPackageListExtractor(gatedExtractor(g)); }
    ~GatedExtraction()
    {
        g->gate.release(8);
        controller->setPackageListExtractor(&Controller::extractPackageList);
    }
};
int startedCount(ExtractionGate &g)
{
    QMutexLocker locker(&g.lock);
    return int(g.started.size());
}
QStringList fileNames(const QStringList &paths)
{
    QStringList names;
    for (const QString &path : paths)
        names << QFileInfo(path).fileName();
    return names;
}
// A small filesystem of its own standing in for a USB stick: a tmpfs of `size`
// mounted below `work` (with further mount options, say "ro"), unmounted again when
// this goes. Root only: `skipped` says why not.
struct SmallStick
{
    QString mountPoint;
    QString skipped;
    bool mounted = false;

    SmallStick(const QString &work, const char *size, const QString &options = QString())
    {
        if (::geteuid() != 0) {
            skipped = QStringLiteral("needs root to mount a filesystem");
            return;
        }
        mountPoint = work + "/stick";
        if (!QDir().mkpath(mountPoint))
            return;
        QString all = QStringLiteral("size=") + QString::fromLatin1(size);
        if (!options.isEmpty())
            all += QLatin1Char(',') + options;
        if (QProcess::execute("mount", {"-t", "tmpfs", "-o", all, "tmpfs", mountPoint}) != 0) {
            skipped = QStringLiteral("no filesystem can be mounted here");
            return;
        }
        mounted = true;
    }
    ~SmallStick()
    {
        if (mounted)
            QProcess::execute("umount", {mountPoint});
    }
    // Every file below the mount point (folders left out, unless asked for).
    QStringList files(QDir::Filters also = QDir::NoFilter) const
    {
        QStringList out;
        QDirIterator it(mountPoint, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot | also,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            out << it.next();
        out.sort();
        return out;
    }
};
// What an export menu copy reads waits at a gate: a pipe no one writes into yet, or
// an archiver that waits for a file. The window's event loop opens the gate; when it
// has not after a minute, a fallback opens it, so that a copy holding that thread up
// ends too and the test fails instead of hanging.
struct CopyGate
{
    QSemaphore opened;
    std::atomic<bool> byEventLoop{false};
    std::thread opener;
    // open: what lets the copy go on, run on a thread of its own
    explicit CopyGate(std::function<void()> open)
        : opener([this, open = std::move(open)] {
              byEventLoop = opened.tryAcquire(1, 60000);
              open();
          })
    {
    }
    ~CopyGate()
    {
        opened.release();
        opener.join();
    }
};
// Opens a pipe for writing as soon as its reader has it open, and closes it at once:
// the reader sees an empty file. Gives up after a minute.
void openAndClosePipe(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
            ::close(fd);
            return;
        }
        QThread::msleep(10);
    }
}
// The export menu's copies end on the export worker: runs one and waits for its
// outcome, told on this thread (copied, already there, or failed).
bool copyAndWait(Controller *controller, const std::function<void()> &copy)
{
    QSignalSpy tfw(controller, &Controller::tfwCopied);
    QSignalSpy mu3(controller, &Controller::mu3Copied);
    QSignalSpy exists(controller, &Controller::fileAlreadyExist);
    QSignalSpy failed(controller, &Controller::copyFailed);
    copy();
    return QTest::qWaitFor([&] { return tfw.count() + mu3.count() + exists.count() + failed.count() > 0; }, 120000);
}

// Every file and folder below root, hidden ones too, as "path=bytes" or "path/", sorted.
QStringList exportTree(const QString &root)
{
    QStringList tree;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QDir(root).relativeFilePath(path);
        tree.append(it.fileInfo().isDir() ? name + '/' : name + '=' + QString::fromUtf8(read(path)));
    }
    tree.sort();
    return tree;
}
// What on a stick keeps an export from changing it: locks (true) or frees it again.
struct StickLock
{
    bool (*set)(const QString &exportFolder, bool locked);
};
} // namespace

Q_DECLARE_METATYPE(StickLock)

class TestControllerExport : public QObject
{
    Q_OBJECT

    Controller *controller = nullptr;
    QTemporaryDir picked;
    const QString packageA = "/S/F/1.0/S_F_1.0.TovrekFirmware";  // Tovrek, boot mode, .bank, K7
    const QString packageB = "/S/G/2.0/S_G_2.0.TovrekFirmware";  // Golden Sea, boot mode, .zip bank

    // Release notes of a package in the library are read on a worker: the set-up of a
    // test that needs the package unpacked waits for their answer.
    void showNotes(const QString &package, Enums::FileSource source)
    {
        QSignalSpy notes(controller, &Controller::setReadMe);
        controller->showReadMe(package, source);
        QTRY_COMPARE_WITH_TIMEOUT(notes.count(), 1, 60000);
    }

private slots:
    void initTestCase()
    {
        controller = Controller::getInstance();
        ParseXML creator;
        const QString fw = writeFile(picked.filePath("fw.MU3"), "firmware image");
        const QString bank = writeFile(picked.filePath("bank.bank"), "bank bytes");
        const QString k7 = writeFile(picked.filePath("k.k7fw"), "k7 bytes");
        const QString notes = writeFile(picked.filePath("notes.md"), "# Notes\n\n* first point");
        const QString extra = writeFile(picked.filePath("extra.txt"), "extra text");
        QCOMPARE(creator.createXMLAndCompressFile("S", "F", "1.0", fw, "1", "Tovrek", notes + "," + extra, bank, k7,
                                                  {"1a2b"}, "0x00ff", true, false),
                 QStringLiteral("S_F_1.0.TovrekFirmware"));
        const QString zip = writeFile(picked.filePath("bank.zip"),
                                      makeZip({{"a.bin", "first"}, {"dir/", ""}, {"dir/b.bin", "second"}}));
        const QString readme = writeFile(picked.filePath("readme.txt"), "plain notes");
        QCOMPARE(creator.createXMLAndCompressFile("S", "G", "2.0", fw, "1", "Golden Sea", readme, zip, QString(),
                                                  {"1a2c"}, QString(), true, false),
                 QStringLiteral("S_G_2.0.TovrekFirmware"));
    }

    // The folder comes from the page's folder dialog, as a path or as the file URL the
    // dialog gives; an empty folder is a cancelled dialog.
    void exportPathFromTheChosenFolder_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("expected");
        QTest::newRow("package") << "/S/F/1.0/S_F_1.0.TovrekFirmware" << "TFW" << "/out" << "/out/S_F_1.0.TovrekFirmware";
        QTest::newRow("zip bank: the folder") << "x/bank.zip" << "Bank" << "/out" << "/out";
        QTest::newRow("bank file") << "x/bank.bank" << "Bank" << "/out" << "/out/bank.bank";
        QTest::newRow("k7") << "k.k7fw" << "K7FW" << "/o" << "/o/k.k7fw";
        QTest::newRow("unknown type") << "a.txt" << "Other" << "/o" << "/o/a.txt";
        QTest::newRow("file URL with a blank") << "fw.MU3" << "MU3" << "file:///my%20stick/out" << "/my stick/out/fw.MU3";
        QTest::newRow("zip bank, file URL") << "bank.zip" << "Bank" << "file:///out" << "/out";
        QTest::newRow("cancelled") << "fw.MU3" << "MU3" << "" << "";
        QTest::newRow("cancelled zip") << "bank.zip" << "Bank" << "" << "";
    }
    void exportPathFromTheChosenFolder()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, type);
        QFETCH(QString, folder);
        QFETCH(QString, expected);
        // the target of an earlier export never stays
        controller->setExportFilePath("warm-up.MU3", "MU3", "/previous");
        QCOMPARE(controller->setExportFilePath(fileName, type, folder), expected);
        QCOMPARE(controller->exportPath(), expected);
        QCOMPARE(controller->checkIfBankorZipFile(fileName),
                 fileName.endsWith(".bank") ? QString("bank") : fileName.endsWith(".zip") ? QString("zip") : QString());
    }

    // The export's folder dialog opens in the folder chosen last while that is there,
    // else in the documents folder, made for it: a dialog given a missing folder opens
    // in the process's working folder.
    void exportDialogStartFolder()
    {
        const QString documents = DocumentsFolder::userDocuments() + "/Orbanis";
        QVERIFY(QDir(documents).removeRecursively());
        controller->setExportFilePath("fw.MU3", "MU3", picked.filePath("gone"));
        QCOMPARE(QUrl(controller->exportStartFolder()).toLocalFile(), documents);
        QVERIFY(QFileInfo(documents).isDir());
        QTemporaryDir out;
        controller->setExportFilePath("fw.MU3", "MU3", QUrl::fromLocalFile(out.path()).toString());
        QCOMPARE(QUrl(controller->exportStartFolder()).toLocalFile(), out.path());
        // no folder chosen: the next dialog opens there again
        controller->setExportFilePath("fw.MU3", "MU3", QString());
        QCOMPARE(QUrl(controller->exportStartFolder()).toLocalFile(), out.path());
    }

    void copyMU3IntoTheFixtureVersionFolder()
    {
        QTemporaryDir out;
        const QString source = writeFile(picked.filePath("lib/F/2.1/fw.MU3"), "mu3 bytes");
        QSignalSpy copied(controller, &Controller::mu3Copied);
        QSignalSpy exists(controller, &Controller::fileAlreadyExist);
        QSignalSpy failed(controller, &Controller::copyFailed);
        QVERIFY(copyAndWait(controller, [&] { controller->copyMU3(source, out.filePath("fw.MU3")); }));
        QCOMPARE(copied.count(), 1);
        QCOMPARE(read(out.filePath("F 2.1/fw.MU3")), QByteArray("mu3 bytes"));
        QVERIFY(!QFileInfo::exists(out.filePath("fw.MU3")));
        QVERIFY(copyAndWait(controller, [&] {
            controller->copyMU3(source, QUrl::fromLocalFile(out.filePath("fw.MU3")).toString());
        }));
        QCOMPARE(exists.count(), 1);
        QCOMPARE(exists.first().at(0).toString(), out.filePath("F 2.1/fw.MU3"));
        QVERIFY(copyAndWait(controller, [&] { controller->copyMU3(source, QString()); }));
        QVERIFY(copyAndWait(controller, [&] {
            controller->copyMU3(picked.filePath("lib/F/2.1/missing.MU3"), out.filePath("other.MU3"));
        }));
        QCOMPARE(failed.count(), 2);
        QVERIFY(!QFileInfo::exists(out.filePath("F 2.1/other.MU3")));
        // No save-file leftovers beside the export.
        QCOMPARE(QDir(out.filePath("F 2.1")).entryList(QDir::Files | QDir::Hidden), QStringList{"fw.MU3"});
    }

    void packageExportAndExistingTarget()
    {
        QTemporaryDir out;
        QSignalSpy copied(controller, &Controller::tfwCopied);
        QSignalSpy exists(controller, &Controller::fileAlreadyExist);
        QSignalSpy failed(controller, &Controller::copyFailed);
        const QString target = out.filePath("S_F_1.0.TovrekFirmware");
        QVERIFY(copyAndWait(controller, [&] { controller->copyTFW(packageA, target, Enums::LOCAL); }));
        QCOMPARE(copied.count(), 1);
        QCOMPARE(read(target), read(root() + packageA));
        QVERIFY(copyAndWait(controller, [&] { controller->copyTFW(packageA, target, Enums::LOCAL); }));
        QCOMPARE(exists.count(), 1);
        QCOMPARE(exists.first().at(1).value<Enums::FileSource>(), Enums::NONE);
        QVERIFY(copyAndWait(controller, [&] {
            controller->copyTFW("/S/../../x/S_F_1.0.TovrekFirmware", out.filePath("y"), Enums::LOCAL);
        }));
        QVERIFY(copyAndWait(controller, [&] { controller->copyTFW(packageA, QString(), Enums::LOCAL); }));
        QCOMPARE(failed.count(), 2);
    }

    void releaseNotesAndAvailability()
    {
        QSignalSpy notes(controller, &Controller::setReadMe);
        QSignalSpy refresh(controller, &Controller::refreshView);
        QSignalSpy devId(controller, &Controller::devIdChanged);
        QSignalSpy bootId(controller, &Controller::bootloaderModelIdChanged);
        controller->setBootModel("stale");
        controller->showReadMe(packageA, Enums::CLOUD);
        QCOMPARE(notes.last().at(0).toString(), QStringLiteral("Download package from cloud to see release notes"));
        QCOMPARE(notes.last().at(1).toBool(), false);

        // First unpacking of the package: the page refreshes once.
        controller->showReadMe(packageA, Enums::LOCAL);
        QTRY_COMPARE_WITH_TIMEOUT(notes.count(), 2, 60000);
        QCOMPARE(refresh.count(), 1);
        const QString text = notes.last().at(0).toString();
        QVERIFY(notes.last().at(1).toBool());
        QVERIFY2(text.contains("Notes") && text.contains("first point") && text.contains("extra text"), qPrintable(text));
        QCOMPARE(devId.count(), 1);
        QVERIFY(!devId.last().at(0).toString().isEmpty());
        // Only packages for the upload over RDM name a boot loader model.
        QCOMPARE(bootId.count(), 2);
        QCOMPARE(controller->bootLoaderID(), QString());
        controller->showReadMe(packageA, Enums::LOCAL);
        QTRY_COMPARE_WITH_TIMEOUT(notes.count(), 3, 60000);
        QCOMPARE(refresh.count(), 1);

        controller->showReadMe(packageB, Enums::LOCAL);
        QTRY_COMPARE_WITH_TIMEOUT(notes.count(), 4, 60000);
        QCOMPARE(notes.last().at(0).toString(), QStringLiteral("plain notes\n"));
        QCOMPARE(notes.last().at(1).toBool(), false);

        // A long read-me is cut with a note.
        const QString big = writeFile(picked.filePath("big.txt"), QByteArray(3 * 1024 * 1024 / 2, 'n'));
        controller->showReadMe(QUrl::fromLocalFile(big).toString(), Enums::LOCAL, true);
        QTRY_COMPARE_WITH_TIMEOUT(notes.count(), 5, 60000);
        const QString cut = notes.last().at(0).toString();
        QVERIFY(cut.size() < 1024 * 1024 + 200);
        QVERIFY(cut.contains(PackageExport::readMeCutNote()));

        controller->showFixReadMe(picked.filePath("missing.txt"), Enums::LOCAL);
        QTRY_COMPARE_WITH_TIMEOUT(notes.count(), 6, 60000);
        QVERIFY(notes.last().at(0).toString().startsWith("Error reading readmefile "));
    }

    // A package on disk that cannot be read says so where its notes go, rather than
    // standing empty like a package without notes, and offers nothing for export, even
    // with the descriptor of an earlier unpacking beside it.
    void releaseNotesOfAnUnreadablePackage_data()
    {
        QTest::addColumn<QString>("package");
        QTest::addColumn<QByteArray>("bytes"); // empty: the first package's bytes under this name
        QTest::addColumn<bool>("staleDescriptor");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not an archive") << "/S/D/1.0/S_D_1.0.TovrekFirmware" << QByteArray("not a package") << true
                                        << "it cannot be unpacked";
        QTest::newRow("no descriptor of its name") << "/S/E/1.0/S_E_1.0.TovrekFirmware" << QByteArray() << false
                                                   << "its description is missing or damaged";
    }
    void releaseNotesOfAnUnreadablePackage()
    {
        QFETCH(QString, package);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, staleDescriptor);
        QFETCH(QString, reason);
        TestLog::start();
        showNotes(packageA, Enums::LOCAL);
        writeFile(root() + package, bytes.isEmpty() ? read(root() + packageA) : bytes);
        const QString descriptor = root() + package.chopped(QByteArrayView(".TovrekFirmware").size()) + ".xml";
        QFile::remove(descriptor);
        if (staleDescriptor)
            QVERIFY(QFile::copy(root() + "/S/F/1.0/S_F_1.0.xml", descriptor));
        QSignalSpy notes(controller, &Controller::setReadMe);
        const qint64 mark = TestLog::mark();
        controller->showReadMe(package, Enums::LOCAL);
        QTRY_COMPARE_WITH_TIMEOUT(notes.count(), 1, 60000);
        QCOMPARE(notes.last(), (QList<QVariant>{"The package could not be read: " + reason, false}));
        QVERIFY(TestLog::since(mark).contains("Release notes of a package that cannot be read"));
        QVERIFY(!controller->property("readMeLoading").toBool());
        const char *const buttons[] = {"downldUSBStickBtnAvailability", "downldK7BtnAvailability",
                                       "bootModeSwtchAvailability"};
        for (const char *button : buttons)
            controller->setProperty(button, true);
        controller->readXmlFileAndSetFirmwareBtnAvailability(package, Enums::LOCAL);
        for (const char *button : buttons)
            QVERIFY2(!controller->property(button).toBool(), button);
        // a readable package afterwards is offered again
        showNotes(packageA, Enums::LOCAL);
        controller->readXmlFileAndSetFirmwareBtnAvailability(packageA, Enums::LOCAL);
        QVERIFY(controller->property("downldUSBStickBtnAvailability").toBool());
    }

    // A package may unpack to gigabytes: the page's release notes and export lists are
    // read on a worker. The window's event loop opens the gate; a read that held that
    // thread up would never see it open. The answer comes as a signal, complete.
    void packageReadsLeaveTheWindowLive_data()
    {
        QTest::addColumn<QByteArray>("call");
        QTest::addColumn<QStringList>("files"); // the export list's file names
        QTest::newRow("release notes") << QByteArray("showReadMe") << QStringList();
        QTest::newRow("firmware file") << QByteArray("extractToMU3") << QStringList{"fw.MU3"};
        QTest::newRow("USB stick file") << QByteArray("extractBankFile") << QStringList{"bank.bank"};
        QTest::newRow("K7 file") << QByteArray("extractK7FWFile") << QStringList{"k.k7fw"};
    }
    void packageReadsLeaveTheWindowLive()
    {
        QFETCH(QByteArray, call);
        QFETCH(QStringList, files);
        const GatedExtraction gated(controller);
        const std::shared_ptr<ExtractionGate> &g = gated.g;
        QSignalSpy notes(controller, &Controller::setReadMe);
        QSignalSpy lists(controller, SIGNAL(exportFilesExtracted(QStringList)));
        QTimer::singleShot(0, controller, [g] { g->gate.release(); });
        if (call == "showReadMe")
            controller->showReadMe(packageA, Enums::LOCAL);
        else
            QVERIFY(QMetaObject::invokeMethod(controller, call.constData(), Q_ARG(QString, packageA),
                                              Q_ARG(Enums::FileSource, Enums::LOCAL)));
        QTRY_COMPARE_WITH_TIMEOUT(g->ended.load(), 1, 120000);
        QVERIFY(g->eventsRanWhileWaiting);
        if (call == "showReadMe") {
            QTRY_COMPARE_WITH_TIMEOUT(notes.count(), 1, 60000);
            const QString text = notes.first().at(0).toString();
            QVERIFY(notes.first().at(1).toBool());
            QVERIFY2(text.contains("Notes") && text.contains("first point") && text.contains("extra text"),
                     qPrintable(text));
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(lists.count(), 1, 60000);
            const QStringList listed = lists.first().at(0).toStringList();
            QCOMPARE(fileNames(listed), files);
            for (const QString &file : listed)
                QVERIFY2(QFileInfo(file).isFile() && file.startsWith(root() + "/S/F/1.0/"), qPrintable(file));
            QCOMPARE(notes.count(), 0);
            QCOMPARE(call == "extractToMU3"      ? controller->exportFirmwareFiles()
                     : call == "extractBankFile" ? controller->bankFiles()
                                                 : controller->k7Files(),
                     listed);
            // The cable road's list of what it uploads, and deletes when it ends, is its
            // own: an export made while an upload is prepared must not swap the files
            // that go to the fixture, nor have the road delete the export's file.
            QCOMPARE(controller->firmwareFiles(), QStringList());
        }
    }

    // The export menu's copies run on the export worker: a large bank or a slow stick
    // never holds the window up. Each copy here waits at a gate that the window's
    // event loop opens; its outcome then comes as one signal on the window's thread.
    void exportMenuCopiesLeaveTheWindowLive_data()
    {
        QTest::addColumn<QString>("copy");
        QTest::newRow("package") << "TFW";
        QTest::newRow("firmware file") << "MU3";
        QTest::newRow("zip bank") << "ZIP";
    }
    void exportMenuCopiesLeaveTheWindowLive()
    {
        QFETCH(QString, copy);
        QTemporaryDir work, out;
        const QString library = root() + "/S/P/1.0";
        const auto cleanUp = qScopeGuard([&] {
            ApplicationFolder::setOverride(QString());
            QDir(library).removeRecursively();
        });
        std::unique_ptr<CopyGate> gate;
        QString source;
        if (copy == "ZIP") {
            const QString archiver = FolderCompressor::archiverProgram();
            if (archiver.isEmpty())
                QSKIP("7za is not installed");
            // An archiver as slow as a large bank on a slow stick: it waits for the gate.
            const QString open = work.filePath("open");
            QVERIFY(!writeFile(work.filePath("app/7z/7za"),
                               QStringLiteral("#!/bin/sh\ni=0\nwhile [ ! -e '%1' ] && [ $i -lt 600 ]; do sleep 0.1; "
                                              "i=$((i+1)); done\nexec '%2' \"$@\"\n")
                                   .arg(open, archiver)
                                   .toUtf8())
                         .isEmpty());
            QVERIFY(QFile::setPermissions(work.filePath("app/7z/7za"), QFile::ReadOwner | QFile::ExeOwner));
            ApplicationFolder::setOverride(work.filePath("app"));
            source = writeFile(work.filePath("lib/F/4.0/bank.zip"), makeZip({{"a.bin", "first"}}));
            gate = std::make_unique<CopyGate>([open] { writeFile(open, "open"); });
        } else {
            source = copy == "TFW" ? library + "/S_P_1.0.TovrekFirmware" : work.filePath("lib/F/4.0/fw.MU3");
            QVERIFY(QDir().mkpath(QFileInfo(source).path()));
            QCOMPARE(::mkfifo(QFile::encodeName(source).constData(), 0600), 0);
            gate = std::make_unique<CopyGate>([source] { openAndClosePipe(source); });
        }
        QSignalSpy tfw(controller, &Controller::tfwCopied);
        QSignalSpy mu3(controller, &Controller::mu3Copied);
        QSignalSpy exists(controller, &Controller::fileAlreadyExist);
        QSignalSpy failed(controller, &Controller::copyFailed);
        QTimer::singleShot(0, controller, [&gate] { gate->opened.release(); });
        if (copy == "TFW")
            controller->copyTFW("/S/P/1.0/S_P_1.0.TovrekFirmware", out.filePath("S_P_1.0.TovrekFirmware"),
                                Enums::LOCAL);
        else if (copy == "MU3")
            controller->copyMU3(source, out.filePath("fw.MU3"));
        else
            controller->copyZIP(source, out.path());
        QTRY_COMPARE_WITH_TIMEOUT(tfw.count() + mu3.count() + exists.count() + failed.count(), 1, 120000);
        QVERIFY2(gate->byEventLoop, "the window's event loop did not run while the copy ran");
        QCOMPARE(failed.count(), 0);
        QCOMPARE(exists.count(), 0);
        QCOMPARE((copy == "TFW" ? tfw : mu3).count(), 1);
        if (copy == "ZIP")
            QCOMPARE(read(out.filePath(PackageExport::exportSubFolder(source) + "/a.bin")), QByteArray("first"));
        else
            QVERIFY(QFileInfo(copy == "TFW" ? out.filePath("S_P_1.0.TovrekFirmware")
                                            : out.filePath(PackageExport::exportSubFolder(source) + "/fw.MU3"))
                        .isFile());
        // one outcome, and no other after it
        QVERIFY(controller->waitForExportTasks(60000));
        QCoreApplication::processEvents();
        QCOMPARE(tfw.count() + mu3.count() + exists.count() + failed.count(), 1);
    }

    // The archiver is a program of its own, which the process ending does not end: a
    // zip bank still being unpacked when the close's wait is over would go on writing
    // into its work folder beside the export folder, with nobody left to remove it.
    // The close kills it; the export fails and leaves the folder as it was.
    void closeEndsAnArchiverThatOutlastsItsWait()
    {
        QTemporaryDir work, out;
        const QString pidFile = work.filePath("pid");
        const QString open = work.filePath("open");
        // An archiver that never ends by itself (until the test lets it go).
        QVERIFY(!writeFile(work.filePath("app/7z/7za"),
                           QStringLiteral("#!/bin/sh\necho $$ > '%1'\ni=0\nwhile [ ! -e '%2' ] && [ $i -lt 6000 ]; "
                                          "do sleep 0.1; i=$((i+1)); done\nexit 2\n")
                               .arg(pidFile, open)
                               .toUtf8())
                     .isEmpty());
        QVERIFY(QFile::setPermissions(work.filePath("app/7z/7za"), QFile::ReadOwner | QFile::ExeOwner));
        ApplicationFolder::setOverride(work.filePath("app"));
        const auto cleanUp = qScopeGuard([&] {
            writeFile(open, "open");
            FolderCompressor::resumeArchivers();
            ApplicationFolder::setOverride(QString());
            controller->waitForExportTasks(60000);
        });
        const QString source = writeFile(work.filePath("lib/F/4.0/bank.zip"), makeZip({{"a.bin", "first"}}));
        QSignalSpy mu3(controller, &Controller::mu3Copied);
        QSignalSpy failed(controller, &Controller::copyFailed);
        controller->copyZIP(source, out.path());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(pidFile).size() > 0, 60000);
        const pid_t archiver = pid_t(read(pidFile).trimmed().toLongLong());
        QVERIFY(archiver > 0);

        TestLog::start();
        const qint64 mark = TestLog::mark();
        ProgramClose(controller, nullptr, 200).finish();
        const QByteArray log = TestLog::since(mark);
        QVERIFY2(log.contains("Closing: the archiver still running is stopped"), log.constData());
        // Gone, not left running after the program.
        QTRY_VERIFY_WITH_TIMEOUT(::kill(archiver, 0) != 0, 60000);
        QVERIFY(controller->waitForExportTasks(60000));
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 60000);
        QCOMPARE(mu3.count(), 0);
        QCOMPARE(QDir(out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList());
    }

    // The process ends right after a confirmed close. A firmware export still copying
    // into the user's folder when the close's wait is over is stopped as failed: its
    // hidden temporary file goes at once, even while the copy is held in a write (the
    // process would end there), and the user's files in that folder stay as they were.
    // A later export copies again.
    void closeStopsAFirmwareExportItCutsOff_data()
    {
        QTest::addColumn<bool>("replacing");
        QTest::newRow("firmware file into its version folder") << false;
        QTest::newRow("replacing the user's earlier file") << true;
    }
    void closeStopsAFirmwareExportItCutsOff()
    {
        QFETCH(bool, replacing);
        QTemporaryDir out;
        QByteArray image(512 * 1024, '\0');
        for (int i = 0; i < image.size(); ++i)
            image[i] = char(i * 7 + i / 251);
        const QString source = writeFile(picked.filePath("lib/F/5.0/big.MU3"), image);
        writeFile(out.filePath("mine.txt"), "the user's notes");
        const QString earlier = writeFile(out.filePath("big.MU3"), "the user's earlier copy");
        // The copy is held after its first chunk until the close has given up.
        HeldExportCopy copy(controller, &Controller::waitForExportTasks);
        const auto files = [&] {
            QStringList found;
            QDirIterator it(out.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
            while (it.hasNext())
                found << QDir(out.path()).relativeFilePath(it.next());
            found.sort();
            return found;
        };
        QSignalSpy mu3(controller, &Controller::mu3Copied);
        QSignalSpy failed(controller, &Controller::copyFailed);
        QSignalSpy fileFailed(controller, &Controller::downloadFileFail);
        QSignalSpy fileDone(controller, &Controller::downloadFileSucess);
        if (replacing)
            controller->forceDownloadFilesCreateThread(source, earlier);
        else
            controller->copyMU3(source, out.filePath("big.MU3"));
        QVERIFY(copy.held());
        // Its hidden temporary file (in the version folder the export made for it).
        const QStringList writing = files();
        QCOMPARE(writing.size(), replacing ? 3 : 4);
        const QString part = writing.at(replacing ? 0 : 1);
        QVERIFY2(QFileInfo(part).fileName().startsWith(".big.MU3.") && part.endsWith(".part"), qPrintable(part));

        TestLog::start();
        qint64 mark = TestLog::mark();
        ProgramClose(controller, nullptr, 1).finish();
        QVERIFY2(TestLog::since(mark).contains("export copy(ies) stopped as failed"), TestLog::since(mark).constData());
        // Gone while the copy is still held where the close cut it.
        QCOMPARE(files(), QStringList({"big.MU3", "mine.txt"}));
        copy.release();
        QVERIFY(controller->waitForExportTasks(60000));
        QTRY_COMPARE_WITH_TIMEOUT(failed.count() + fileFailed.count(), 1, 60000);
        QCOMPARE(mu3.count() + fileDone.count(), 0);
        QCOMPARE(files(), QStringList({"big.MU3", "mine.txt"}));
        QCOMPARE(read(earlier), QByteArray("the user's earlier copy"));
        QCOMPARE(read(out.filePath("mine.txt")), QByteArray("the user's notes"));

        // Not held by the close's stop: the next export copies the whole file.
        copy.holdNoMore();
        controller->forceDownloadFilesCreateThread(source, earlier);
        QVERIFY(controller->waitForExportTasks(60000));
        QTRY_COMPARE_WITH_TIMEOUT(fileDone.count(), 1, 60000);
        QCOMPARE(read(earlier), image);
    }

    // The user clicks on faster than packages unpack: only the latest request is
    // answered. A read still running when a later request comes is dropped, whatever
    // that later one is: another package, a version only in the cloud, a notes file
    // read as it is, no version at all (a search that matches nothing). A package the
    // resolver refuses still answers, with no notes; with no version or fixture file
    // chosen the area is empty, as on the page's first visit, not the cloud text.
    void onlyTheLatestReleaseNotesAreShown_data()
    {
        QTest::addColumn<int>("second");
        QTest::addColumn<QString>("answer");
        QTest::newRow("another package") << 0 << "plain notes\n";
        QTest::newRow("a version only in the cloud") << 1 << "Download package from cloud to see release notes";
        QTest::newRow("a notes file") << 2 << "plain notes\n";
        QTest::newRow("a fixture notes file") << 3 << "plain notes\n";
        QTest::newRow("a refused path") << 4 << "";
        QTest::newRow("no version chosen") << 5 << "";
        QTest::newRow("no fixture file chosen") << 6 << "";
    }
    void onlyTheLatestReleaseNotesAreShown()
    {
        QFETCH(int, second);
        QFETCH(QString, answer);
        const GatedExtraction gated(controller);
        const std::shared_ptr<ExtractionGate> &g = gated.g;
        QSignalSpy notes(controller, &Controller::setReadMe);
        controller->showReadMe(packageA, Enums::LOCAL);
        QTRY_COMPARE_WITH_TIMEOUT(startedCount(*g), 1, 60000);
        // the user has the window while the first package unpacks
        QCOMPARE(g->ended.load(), 0);
        const QString readme = picked.filePath("readme.txt");
        switch (second) {
        case 0: controller->showReadMe(packageB, Enums::LOCAL); break;
        case 1: controller->showReadMe(packageA, Enums::CLOUD); break;
        case 2: controller->showReadMe(QUrl::fromLocalFile(readme).toString(), Enums::LOCAL, true); break;
        case 3: controller->showFixReadMe(readme, Enums::LOCAL); break;
        case 5: controller->showReadMe(QString(), Enums::NONE); break;
        case 6: controller->showFixReadMe(QString(), Enums::NONE); break;
        default: controller->showReadMe("/S/../../x/S_F_1.0.TovrekFirmware", Enums::LOCAL); break;
        }
        g->gate.release();
        QTRY_COMPARE_WITH_TIMEOUT(notes.count(), 1, 60000);
        // A later request's answer comes after whatever the first read would have
        // answered: none of them is the first package's notes.
        controller->showReadMe(packageB, Enums::LOCAL);
        QTRY_COMPARE_WITH_TIMEOUT(notes.count(), 2, 60000);
        QCOMPARE(notes.at(0).at(0).toString(), answer);
        QCOMPARE(notes.at(1).at(0).toString(), QStringLiteral("plain notes\n"));
        // the first package, the second when it is one, the last
        QCOMPARE(g->ended.load(), second == 0 ? 3 : 2);
    }

    // The same for the export lists: a second export asked for while the first package
    // unpacks is the one answered; a package that is not stored answers with none.
    void onlyTheLatestExportListIsAnswered_data()
    {
        QTest::addColumn<QString>("second");
        QTest::addColumn<int>("source");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("another package") << packageB << int(Enums::LOCAL) << QStringList{"bank.zip"};
        QTest::newRow("not stored") << packageB << int(Enums::CLOUD) << QStringList();
        QTest::newRow("refused path") << "/S/../../x/S_F_1.0.TovrekFirmware" << int(Enums::LOCAL) << QStringList();
    }
    void onlyTheLatestExportListIsAnswered()
    {
        QFETCH(QString, second);
        QFETCH(int, source);
        QFETCH(QStringList, files);
        const GatedExtraction gated(controller);
        const std::shared_ptr<ExtractionGate> &g = gated.g;
        QSignalSpy lists(controller, SIGNAL(exportFilesExtracted(QStringList)));
        QVERIFY(lists.isValid());
        QVERIFY(QMetaObject::invokeMethod(controller, "extractBankFile", Q_ARG(QString, packageA),
                                          Q_ARG(Enums::FileSource, Enums::LOCAL)));
        QTRY_COMPARE_WITH_TIMEOUT(startedCount(*g), 1, 60000);
        QCOMPARE(g->ended.load(), 0);
        QVERIFY(QMetaObject::invokeMethod(controller, "extractBankFile", Q_ARG(QString, second),
                                          Q_ARG(Enums::FileSource, Enums::FileSource(source))));
        g->gate.release();
        QTRY_COMPARE_WITH_TIMEOUT(lists.count(), 1, 60000);
        QCOMPARE(fileNames(lists.first().at(0).toStringList()), files);
        QCOMPARE(controller->bankFiles(), lists.first().at(0).toStringList());
        // A later export's list comes after whatever the first would have answered:
        // nothing of the first export is among them.
        QVERIFY(QMetaObject::invokeMethod(controller, "extractK7FWFile", Q_ARG(QString, packageA),
                                          Q_ARG(Enums::FileSource, Enums::LOCAL)));
        QTRY_COMPARE_WITH_TIMEOUT(lists.count(), 2, 60000);
        QCOMPARE(fileNames(lists.at(1).at(0).toStringList()), QStringList{"k.k7fw"});
    }

    void bootSwitchAndExportButtons_data()
    {
        QTest::addColumn<QString>("package");
        QTest::addColumn<int>("source");
        QTest::addColumn<bool>("usbStick");
        QTest::addColumn<bool>("k7");
        QTest::addColumn<bool>("bootSwitch");
        QTest::addColumn<QString>("manufacturer");
        QTest::newRow("Tovrek, boot mode") << packageA << int(Enums::LOCAL) << true << true << true << "Tovrek";
        QTest::newRow("Golden Sea, boot mode") << packageB << int(Enums::LOCAL) << true << false << false << "Golden Sea";
        QTest::newRow("not downloaded") << packageA << int(Enums::CLOUD) << false << false << false << "";
        QTest::newRow("deleted") << packageA << int(Enums::DELETED) << false << false << false << "";
    }
    void bootSwitchAndExportButtons()
    {
        QFETCH(QString, package);
        QFETCH(int, source);
        QFETCH(bool, usbStick);
        QFETCH(bool, k7);
        QFETCH(bool, bootSwitch);
        QFETCH(QString, manufacturer);
        FWFixtureModel model;
        controller->fixtureModelObjectReceived(&model);
        model.setManufacturer("before");
        showNotes(package, Enums::FileSource(source));
        QSignalSpy stick(controller, &Controller::downldUSBStickBtnAvailabilityChanged);
        controller->readXmlFileAndSetFirmwareBtnAvailability(package, Enums::FileSource(source));
        QCOMPARE(stick.count(), 1);
        QCOMPARE(controller->property("downldUSBStickBtnAvailability").toBool(), usbStick);
        QCOMPARE(controller->property("downldK7BtnAvailability").toBool(), k7);
        QCOMPARE(controller->property("bootModeSwtchAvailability").toBool(), bootSwitch);
        // A write from QML announces the value even when it stays the same.
        QSignalSpy k7Changed(controller, &Controller::downldK7BtnAvailabilityChanged);
        QVERIFY(controller->setProperty("downldK7BtnAvailability", k7));
        QVERIFY(controller->setProperty("downldK7BtnAvailability", k7));
        QCOMPARE(k7Changed.count(), 2);
        if (!manufacturer.isEmpty()) {
            QCOMPARE(model.manufacturer(), manufacturer);
            QCOMPARE(model.bootMode(), 1);
        }
    }

    // A package the library lists but that is not on disk (removed by another program,
    // or while the page showed it) is shown as one not stored here: no release notes,
    // no device model and no export buttons from the descriptor its earlier unpacking
    // left in its folder.
    void aPackageGoneFromDiskIsShownAsNotStoredHere()
    {
        ParseXML creator;
        const QString fw = writeFile(picked.filePath("gone.MU3"), "firmware image");
        const QString bank = writeFile(picked.filePath("gone.bank"), "bank bytes");
        const QString notes = writeFile(picked.filePath("gone.txt"), "notes of the gone package");
        QCOMPARE(creator.createXMLAndCompressFile("S", "Gone", "1.0", fw, "1", "Tovrek", notes, bank, QString(),
                                                  {"1a2d"}, "0x00fe", true, false),
                 QStringLiteral("S_Gone_1.0.TovrekFirmware"));
        const QString package = "/S/Gone/1.0/S_Gone_1.0.TovrekFirmware";
        FWFixtureModel model;
        controller->fixtureModelObjectReceived(&model);
        showNotes(package, Enums::LOCAL);
        controller->readXmlFileAndSetFirmwareBtnAvailability(package, Enums::LOCAL);
        QVERIFY(controller->property("downldUSBStickBtnAvailability").toBool());

        QVERIFY(QFile::remove(root() + package));
        QSignalSpy shown(controller, &Controller::setReadMe);
        QSignalSpy devId(controller, &Controller::devIdChanged);
        controller->showReadMe(package, Enums::LOCAL);
        QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 1, 60000);
        QCOMPARE(shown.last(), (QList<QVariant>{"Download package from cloud to see release notes", false}));
        QCOMPARE(devId.count(), 0);
        QVERIFY(!controller->property("readMeLoading").toBool());
        controller->readXmlFileAndSetFirmwareBtnAvailability(package, Enums::LOCAL);
        QCOMPARE(controller->property("downldUSBStickBtnAvailability").toBool(), false);
        QCOMPARE(controller->property("downldK7BtnAvailability").toBool(), false);
        QCOMPARE(controller->property("bootModeSwtchAvailability").toBool(), false);
        QDir(root() + "/S/Gone").removeRecursively();
    }

    // The package file replaced after it was unpacked (the page open all along): the
    // descriptor that unpacking left is no longer its own, so neither the export
    // buttons nor an export take anything from it; once the new file has been read
    // they follow it.
    void aReplacedPackageOffersNothingOfTheOldOne()
    {
        const QByteArray kept = read(root() + packageA);
        auto restore = qScopeGuard([&] { writeFile(root() + packageA, kept); });
        showNotes(packageA, Enums::LOCAL);
        controller->readXmlFileAndSetFirmwareBtnAvailability(packageA, Enums::LOCAL);
        QVERIFY(controller->property("downldUSBStickBtnAvailability").toBool());

        writeFile(root() + packageA, "not a package");
        controller->readXmlFileAndSetFirmwareBtnAvailability(packageA, Enums::LOCAL);
        for (const char *button : {"downldUSBStickBtnAvailability", "downldK7BtnAvailability", "bootModeSwtchAvailability"})
            QVERIFY2(!controller->property(button).toBool(), button);
        QTemporaryDir out;
        QSignalSpy ok(controller, &Controller::downloadFileSucess);
        QSignalSpy fail(controller, &Controller::downloadFileFail);
        controller->downloadFirmwareFileToDestinationThread(QUrl::fromLocalFile(out.path()).toString(), Enums::LOCAL,
                                                            packageA, "BankFile", "Name");
        QCOMPARE(ok.count(), 0);
        QCOMPARE(fail.count(), 1);
        QVERIFY(!QFile::exists(out.filePath("bank.bank")));

        restore.dismiss();
        writeFile(root() + packageA, kept);
        showNotes(packageA, Enums::LOCAL);
        controller->readXmlFileAndSetFirmwareBtnAvailability(packageA, Enums::LOCAL);
        QVERIFY(controller->property("downldUSBStickBtnAvailability").toBool());
    }

    void stickAndK7Exports()
    {
        QTemporaryDir out;
        showNotes(packageA, Enums::LOCAL);
        showNotes(packageB, Enums::LOCAL);
        QSignalSpy ok(controller, &Controller::downloadFileSucess);
        QSignalSpy there(controller, &Controller::downloadFileAlreadyExist);
        QSignalSpy fail(controller, &Controller::downloadFileFail);
        const QString dest = QUrl::fromLocalFile(out.path()).toString();
        // A ".bank" file goes straight into the chosen folder.
        controller->downloadFirmwareFileToDestinationThread(dest, Enums::LOCAL, packageA, "BankFile", "Name");
        QCOMPARE(ok.count(), 1);
        QCOMPARE(read(out.filePath("bank.bank")), QByteArray("bank bytes"));
        // A K7 file into the fixture-version sub-folder.
        controller->downloadFirmwareFileToDestinationThread(dest, Enums::LOCAL, packageA, "K7FWFile", "Name");
        QCOMPARE(ok.count(), 2);
        QCOMPARE(read(out.filePath("F 1.0/k.k7fw")), QByteArray("k7 bytes"));
        // A ".zip" bank is extracted (with the real archiver) into the sub-folder.
        controller->downloadFirmwareFileToDestinationThread(dest, Enums::LOCAL, packageB, "BankFile", "Name");
        QCOMPARE(ok.count(), 3);
        QCOMPARE(read(out.filePath("G 2.0/a.bin")), QByteArray("first"));
        QCOMPARE(read(out.filePath("G 2.0/dir/b.bin")), QByteArray("second"));
        QVERIFY(!QFileInfo::exists(out.filePath("G 2.0/bank.zip")));
        // Again: all three are already there.
        for (const auto &[package, tag] : {qMakePair(packageA, QString("BankFile")), qMakePair(packageA, QString("K7FWFile")),
                                           qMakePair(packageB, QString("BankFile"))})
            controller->downloadFirmwareFileToDestinationThread(dest, Enums::LOCAL, package, tag, "Name");
        QCOMPARE(there.count(), 3);
        QCOMPARE(fail.count(), 0);

        // The page's "replace": the earlier file is replaced whole.
        writeFile(out.filePath("bank.bank"), "stale");
        controller->forceDownloadFiles(there.first().at(0).toString(), there.first().at(1).toString());
        QVERIFY(controller->waitForExportTasks(60000));
        QTRY_COMPARE(ok.count(), 4);
        QCOMPARE(read(out.filePath("bank.bank")), QByteArray("bank bytes"));

        // Through the pool.
        QDir(out.filePath("F 1.0")).removeRecursively();
        controller->downloadFirmwareFileToDestination(dest, Enums::LOCAL, packageA, "K7FWFile", "Name");
        QVERIFY(controller->waitForExportTasks(60000));
        QTRY_COMPARE(ok.count(), 5);
    }

    void alreadyExtractedTable_data()
    {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<bool>("extracted");
        QTest::newRow("missing folder") << QStringList() << false;
        QTest::newRow("all entries") << QStringList{"a.bin", "dir/b.bin"} << true;
        QTest::newRow("all entries and more") << QStringList{"a.bin", "dir/b.bin", "x.txt"} << true;
        QTest::newRow("one missing") << QStringList{"a.bin", "x.txt", "y.txt"} << false;
    }
    void alreadyExtractedTable()
    {
        QFETCH(QStringList, present);
        QFETCH(bool, extracted);
        QTemporaryDir out;
        const QString folder = out.filePath("target");
        for (const QString &name : present)
            writeFile(folder + "/" + name, "x");
        const QString zip = picked.filePath("bank.zip");
        QCOMPARE(controller->checkIfDownloadZipFileAlreadyExist(zip, folder), extracted);
        QCOMPARE(controller->checkIfDownloadFileAlreadyExist(zip, folder + "/bank.zip"), extracted);
        // Folders are listed too, relative to the folder.
        QCOMPARE(controller->getFolderContents(folder).contains("dir"), present.contains("dir/b.bin"));
    }

    void craftedNamesAndArchivesAreRefused()
    {
        QTemporaryDir out;
        // A descriptor naming a file above the package's own folder.
        const QString folder = root() + "/S/H/1.0";
        writeFile(folder + "/S_H_1.0.TovrekFirmware", "package");
        writeFile(folder + "/S_H_1.0.xml",
                  "<FirmwarePackage><FirmwareDetails Manufacturer=\"Tovrek\"/><BankFile Name=\"/../../x.bank\"/>"
                  "<K7FWFile Name=\"/S/H/1.0/../../../../secret.k7fw\"/></FirmwarePackage>");
        writeFile(root() + "/../x.bank", "not for export");
        writeFile(LibraryPaths::dataFolder() + "/secret.k7fw", "not for export");
        QSignalSpy ok(controller, &Controller::downloadFileSucess);
        QSignalSpy fail(controller, &Controller::downloadFileFail);
        controller->downloadFirmwareFileToDestinationThread(out.path(), Enums::LOCAL, "/S/H/1.0/S_H_1.0.TovrekFirmware",
                                                            "BankFile", "Name");
        controller->downloadFirmwareFileToDestinationThread(out.path(), Enums::LOCAL, "/S/H/1.0/S_H_1.0.TovrekFirmware",
                                                            "K7FWFile", "Name");
        QCOMPARE(fail.count(), 2);
        QCOMPARE(ok.count(), 0);
        QCOMPARE(QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());

        // Zip banks whose listing climbs out or starts at the root are not extracted.
        QSignalSpy copied(controller, &Controller::mu3Copied);
        QSignalSpy failed(controller, &Controller::copyFailed);
        const QString climbing = writeFile(picked.filePath("evil/F/1.0/bank.zip"),
                                           makeZip({{"ok.bin", "fine"}, {"../evil.txt", "escaped"}}));
        const QString absolute = writeFile(picked.filePath("abs/F/1.0/bank.zip"), makeZip({{"/tmp/orbanis-abs.txt", "abs"}}));
        QVERIFY(copyAndWait(controller, [&] { controller->copyZIP(climbing, out.filePath("stick")); }));
        QVERIFY(copyAndWait(controller, [&] { controller->copyZIP(absolute, out.filePath("stick")); }));
        QCOMPARE(failed.count(), 2);
        QVERIFY(!QFileInfo::exists(out.filePath("stick/evil.txt")));
        QVERIFY(!QFileInfo::exists(out.filePath("stick/F 1.0/ok.bin")));
        QVERIFY(!QFileInfo::exists("/tmp/orbanis-abs.txt"));
        // A plain zip goes into the sub-folder; a second time it is already there.
        QSignalSpy exists(controller, &Controller::fileAlreadyExist);
        QVERIFY(copyAndWait(controller, [&] {
            controller->copyZIP(picked.filePath("bank.zip"), out.filePath("stick"));
        }));
        QCOMPARE(copied.count(), 1);
        const QString sub = PackageExport::exportSubFolder(picked.filePath("bank.zip"));
        QCOMPARE(read(out.filePath("stick/" + sub + "/a.bin")), QByteArray("first"));
        QVERIFY(copyAndWait(controller, [&] {
            controller->copyZIP(picked.filePath("bank.zip"), out.filePath("stick"));
        }));
        QCOMPARE(exists.count(), 1);
        QVERIFY(copyAndWait(controller, [&] {
            controller->copyZIP(picked.filePath("bank.zip"), out.filePath("stick"), true);
        }));
        QCOMPARE(copied.count(), 2);
    }

    void entryNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("safe");
        QTest::newRow("plain") << "a.bin" << true;
        QTest::newRow("folder") << "dir/b.bin" << true;
        QTest::newRow("dots inside a name") << "a..b" << true;
        QTest::newRow("parent") << "../a" << false;
        QTest::newRow("parent inside") << "dir/../../a" << false;
        QTest::newRow("backslash parent") << "dir\\..\\..\\a" << false;
        QTest::newRow("absolute") << "/etc/x" << false;
        QTest::newRow("drive") << "C:x" << false;
        QTest::newRow("empty") << "" << false;
    }
    void entryNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, safe);
        QCOMPARE(PackageExport::isSafeEntryName(name), safe);
    }

    // A real stick: a vfat image mounted through a loop device (root only, and only
    // where the kernel offers vfat).
    void exportsOntoALoopMountedVfatStick()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to mount a vfat image");
        const QString mkfs = QStandardPaths::findExecutable("mkfs.vfat", {"/usr/sbin", "/sbin", "/usr/bin"});
        if (mkfs.isEmpty())
            QSKIP("mkfs.vfat (dosfstools) is not installed");
        QTemporaryDir work;
        const QString image = work.filePath("stick.img");
        const QString mountPoint = work.filePath("stick");
        QVERIFY(QDir().mkpath(mountPoint));
        auto run = [](const QString &program, const QStringList &arguments) {
            QProcess p;
            p.start(program, arguments);
            if (!p.waitForFinished(60000)) {
                p.kill();
                p.waitForFinished();
                return false;
            }
            return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        };
        QVERIFY(run("truncate", {"-s", "16M", image}));
        QVERIFY(run(mkfs, {image}));
        if (!run("mount", {"-o", "loop", image, mountPoint}))
            QSKIP("this kernel cannot mount a vfat image through a loop device");
        struct Unmount
        {
            QString point;
            ~Unmount() { QProcess::execute("umount", {point}); }
        } unmount{mountPoint};
        showNotes(packageA, Enums::LOCAL);
        QSignalSpy copied(controller, &Controller::tfwCopied);
        QSignalSpy ok(controller, &Controller::downloadFileSucess);
        QVERIFY(copyAndWait(controller, [&] {
            controller->copyTFW(packageA, mountPoint + "/S_F_1.0.TovrekFirmware", Enums::LOCAL);
        }));
        controller->downloadFirmwareFileToDestinationThread(mountPoint, Enums::LOCAL, packageA, "BankFile", "Name");
        QCOMPARE(copied.count(), 1);
        QCOMPARE(ok.count(), 1);
        QCOMPARE(read(mountPoint + "/S_F_1.0.TovrekFirmware"), read(root() + packageA));
        QCOMPARE(read(mountPoint + "/bank.bank"), QByteArray("bank bytes"));
    }

    // A stick that cannot take the file ends the copy in a failure notice and keeps
    // what it held, with no part of the file left on it, nor the folder an export
    // made for it: one that is full, one that is read-only.
    void stickThatCannotTakeTheFile_data()
    {
        QTest::addColumn<bool>("full");
        QTest::newRow("full") << true;
        QTest::newRow("read-only") << false;
    }
    void stickThatCannotTakeTheFile()
    {
        QFETCH(bool, full);
        QTemporaryDir work;
        SmallStick stick(work.path(), "256k", full ? QString() : QStringLiteral("ro"));
        if (!stick.skipped.isEmpty())
            QSKIP(qPrintable(stick.skipped));
        QVERIFY(stick.mounted);
        if (full) {
            QFile filler(stick.mountPoint + "/filler.bin");
            QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            const QByteArray block(4096, 'f');
            while (filler.write(block) == block.size()) {
            }
            filler.close();
        }
        const QStringList before = stick.files(QDir::Dirs);
        showNotes(packageA, Enums::LOCAL);
        // An image larger than the stick's free room
        const QString mu3 = writeFile(work.filePath("lib/F/2.1/fw.MU3"), QByteArray(64 * 1024, 'm'));
        QSignalSpy copied(controller, &Controller::tfwCopied);
        QSignalSpy mu3Copied(controller, &Controller::mu3Copied);
        QSignalSpy failed(controller, &Controller::copyFailed);
        QSignalSpy ok(controller, &Controller::downloadFileSucess);
        QSignalSpy fail(controller, &Controller::downloadFileFail);
        QVERIFY(copyAndWait(controller, [&] {
            controller->copyTFW(packageA, stick.mountPoint + "/S_F_1.0.TovrekFirmware", Enums::LOCAL);
        }));
        QVERIFY(copyAndWait(controller, [&] { controller->copyMU3(mu3, stick.mountPoint + "/fw.MU3"); }));
        QCOMPARE(copied.count(), 0);
        QCOMPARE(mu3Copied.count(), 0);
        QCOMPARE(failed.count(), 2);
        for (const char *tag : {"BankFile", "K7FWFile"})
            controller->downloadFirmwareFileToDestinationThread(stick.mountPoint, Enums::LOCAL, packageA, tag, "Name");
        QCOMPARE(ok.count(), 0);
        QCOMPARE(fail.count(), 2);
        QCOMPARE(stick.files(QDir::Dirs), before);
    }

    // An export onto the very file it copies (the package's own folder chosen as the
    // target) ends in success and leaves the file whole.
    void exportOntoTheFileItCopies()
    {
        showNotes(packageA, Enums::LOCAL);
        const QString package = root() + packageA;
        const QString folder = QFileInfo(package).absolutePath();
        const QByteArray packageBytes = read(package);
        const QByteArray bankBytes = read(folder + "/bank.bank");
        QVERIFY(!bankBytes.isEmpty());
        QSignalSpy copied(controller, &Controller::tfwCopied);
        QSignalSpy failed(controller, &Controller::copyFailed);
        QVERIFY(copyAndWait(controller, [&] { controller->copyTFW(packageA, package, Enums::LOCAL, true); }));
        QCOMPARE(failed.count(), 0);
        QCOMPARE(copied.count(), 1);
        QCOMPARE(read(package), packageBytes);
        QSignalSpy there(controller, &Controller::downloadFileAlreadyExist);
        QSignalSpy ok(controller, &Controller::downloadFileSucess);
        QSignalSpy fail(controller, &Controller::downloadFileFail);
        controller->downloadFirmwareFileToDestinationThread(folder, Enums::LOCAL, packageA, "BankFile", "Name");
        QCOMPARE(there.count(), 1);
        controller->forceDownloadFilesThread(there.first().at(0).toString(), there.first().at(1).toString());
        QCOMPARE(fail.count(), 0);
        QCOMPARE(ok.count(), 1);
        QCOMPARE(read(folder + "/bank.bank"), bankBytes);
    }

    // A replacement the user agreed to: no second question, and the earlier file goes
    // only once the new copy is whole; a copy that fails keeps it.
    void replacementKeepsTheEarlierFileUntilTheCopyIsWhole_data()
    {
        QTest::addColumn<bool>("package");        // the package, else an extracted firmware file
        QTest::addColumn<bool>("sourceGone");     // what the copy reads went meanwhile
        QTest::addColumn<bool>("targetIsFolder"); // a folder stands where the file goes
        QTest::newRow("package replaced") << true << false << false;
        QTest::newRow("package gone") << true << true << false;
        QTest::newRow("package onto a folder") << true << false << true;
        QTest::newRow("firmware file replaced") << false << false << false;
        QTest::newRow("firmware file gone") << false << true << false;
        QTest::newRow("firmware file onto a folder") << false << false << true;
    }
    void replacementKeepsTheEarlierFileUntilTheCopyIsWhole()
    {
        QFETCH(bool, package);
        QFETCH(bool, sourceGone);
        QFETCH(bool, targetIsFolder);
        QTemporaryDir out;
        const QString mu3 = writeFile(picked.filePath("lib/F/3.0/fw.MU3"), "new mu3");
        const QString target = package ? out.filePath("S_F_1.0.TovrekFirmware") : out.filePath("F 3.0/fw.MU3");
        if (targetIsFolder)
            QVERIFY(QDir().mkpath(target + "/inside"));
        else
            writeFile(target, "earlier");
        QSignalSpy done(controller, package ? &Controller::tfwCopied : &Controller::mu3Copied);
        QSignalSpy exists(controller, &Controller::fileAlreadyExist);
        QSignalSpy failed(controller, &Controller::copyFailed);
        if (package)
            QVERIFY(copyAndWait(controller, [&] {
                controller->copyTFW(sourceGone ? "/S/F/9.9/S_F_9.9.TovrekFirmware" : packageA, target, Enums::LOCAL, true);
            }));
        else
            QVERIFY(copyAndWait(controller, [&] {
                controller->copyMU3(sourceGone ? picked.filePath("lib/F/3.0/gone.MU3") : mu3, out.filePath("fw.MU3"), true);
            }));
        const bool copies = !sourceGone && !targetIsFolder;
        QCOMPARE(exists.count(), 0);
        QCOMPARE(done.count(), copies ? 1 : 0);
        QCOMPARE(failed.count(), copies ? 0 : 1);
        if (targetIsFolder)
            QVERIFY(QFileInfo(target + "/inside").isDir());
        else
            QCOMPARE(read(target), copies ? (package ? read(root() + packageA) : QByteArray("new mu3"))
                                          : QByteArray("earlier"));
    }

    // A USB-stick bank whose archive breaks off half-way (here its second entry fails
    // its check): the export is reported failed, and the stick keeps what it held
    // before, whole: no half-written bank, no mix of old and new files.
    void brokenZipBankLeavesTheStickAsItWas_data()
    {
        QTest::addColumn<bool>("earlier"); // an earlier export of the bank is on the stick
        QTest::addColumn<int>("road");     // 0 the export menu, 1 the stick button, 2 its replace
        QTest::newRow("export menu, fresh") << false << 0;
        QTest::newRow("export menu, replacing") << true << 0;
        QTest::newRow("stick button, fresh") << false << 1;
        QTest::newRow("stick button, replacing") << true << 2;
    }
    void brokenZipBankLeavesTheStickAsItWas()
    {
        QFETCH(bool, earlier);
        QFETCH(int, road);
        QTemporaryDir out;
        QByteArray zip = makeZip({{"a.bin", "first"}, {"dir/", ""}, {"dir/b.bin", "second"}});
        zip.replace("second", "secXnd"); // the stored bytes no longer match their check
        const QString folder = root() + "/S/J/3.0";
        const QString broken = writeFile(folder + "/bank.zip", zip);
        writeFile(folder + "/S_J_3.0.TovrekFirmware", "package");
        writeFile(folder + "/S_J_3.0.xml",
                  "<FirmwarePackage><FirmwareDetails Manufacturer=\"Golden Sea\"/>"
                  "<BankFile Name=\"/S/J/3.0/bank.zip\"/></FirmwarePackage>");
        const QString sub = out.filePath(PackageExport::exportSubFolder(broken));
        if (earlier) {
            writeFile(sub + "/a.bin", "earlier a");
            writeFile(sub + "/dir/b.bin", "earlier b");
        }
        QStringList before = controller->getFolderContents(out.path());
        before.sort();
        QSignalSpy copied(controller, &Controller::mu3Copied);
        QSignalSpy copyFailed(controller, &Controller::copyFailed);
        QSignalSpy stickDone(controller, &Controller::downloadFileSucess);
        QSignalSpy stickFailed(controller, &Controller::downloadFileFail);
        if (road == 0) {
            QVERIFY(copyAndWait(controller, [&] { controller->copyZIP(broken, out.path(), earlier); }));
        } else if (road == 1) {
            controller->downloadFirmwareFileToDestinationThread(out.path(), Enums::LOCAL,
                                                                "/S/J/3.0/S_J_3.0.TovrekFirmware", "BankFile", "Name");
        } else {
            controller->forceDownloadFiles(broken, sub + "/bank.zip");
            QVERIFY(controller->waitForExportTasks(60000));
        }
        if (road == 0) {
            QCOMPARE(copyFailed.count(), 1);
            QCOMPARE(copied.count(), 0);
        } else {
            QTRY_COMPARE(stickFailed.count(), 1);
            QCOMPARE(stickDone.count(), 0);
        }
        QStringList after = controller->getFolderContents(out.path());
        after.sort();
        QCOMPARE(after, before);
        if (earlier) {
            QCOMPARE(read(sub + "/a.bin"), QByteArray("earlier a"));
            QCOMPARE(read(sub + "/dir/b.bin"), QByteArray("earlier b"));
        }
        QDir(folder).removeRecursively();
    }

    // A bank archive of a few kilobytes may unpack to gigabytes and fill the stick. Its
    // listing is checked against what an export may hold and against the stick's free
    // space before anything is unpacked, an entry whose size the listing does not state
    // is refused, and an archive that unpacks to more than its listing declared (a gzip
    // whose trailer lies) is stopped. Each refusal is told to the user, and the stick
    // keeps what it held: no work folder, no half bank.
    void bankArchivesThatWouldFillTheStickAreRefused_data()
    {
        QTest::addColumn<QString>("kind");      // how the archive is made
        QTest::addColumn<qulonglong>("cap");     // bytes an export may hold (0: the default)
        QTest::addColumn<qulonglong>("free");    // free bytes on the stick (0: the real ones)
        QTest::addColumn<bool>("extracted");
        QTest::newRow("plain bank") << "plain" << 0ull << 0ull << true;
        QTest::newRow("declares more than an export may hold") << "zeros" << qulonglong(1024 * 1024) << 0ull << false;
        QTest::newRow("declares more than the stick holds") << "zeros" << 0ull << qulonglong(1024 * 1024) << false;
        QTest::newRow("states no size") << "bzip2" << 0ull << 0ull << false;
        QTest::newRow("unpacks to more than it declares") << "lying gzip" << 0ull << 0ull << false;
    }
    void bankArchivesThatWouldFillTheStickAreRefused()
    {
        QFETCH(QString, kind);
        QFETCH(qulonglong, cap);
        QFETCH(qulonglong, free);
        QFETCH(bool, extracted);
        const QString archiver = FolderCompressor::archiverProgram();
        if (archiver.isEmpty())
            QSKIP("7za is not installed");
        QTemporaryDir made, out;
        // 16 MiB of zeros pack into a few kilobytes.
        const QString zeros = made.filePath("zeros.bin");
        {
            QFile file(zeros);
            QVERIFY(file.open(QIODevice::WriteOnly));
            const QByteArray block(1024 * 1024, '\0');
            for (int i = 0; i < 16; ++i)
                QCOMPARE(file.write(block), block.size());
        }
        auto pack = [&](const QString &type, const QString &archive) {
            QProcess p;
            p.start(archiver, {"a", type, "-mx=1", archive, zeros, "-y"});
            return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        };
        const QString bank = made.filePath("S/K/1.0/bank.zip");
        QVERIFY(QDir().mkpath(QFileInfo(bank).path()));
        if (kind == "plain") {
            writeFile(bank, makeZip({{"a.bin", "first"}, {"dir/", ""}, {"dir/b.bin", "second"}}));
        } else if (kind == "zeros") {
            QVERIFY(pack("-tzip", bank));
        } else if (kind == "bzip2") {
            QVERIFY(pack("-tbzip2", made.filePath("zeros.bz2")));
            QVERIFY(QFile::rename(made.filePath("zeros.bz2"), bank));
        } else {
            QVERIFY(pack("-tgzip", made.filePath("zeros.gz")));
            QByteArray gz = read(made.filePath("zeros.gz"));
            // The trailer's size says 10 bytes; the stream inflates to 16 MiB.
            gz.chop(4);
            gz.append("\x0a\x00\x00\x00", 4);
            writeFile(bank, gz);
        }
        QVERIFY(QFileInfo(bank).size() < 200 * 1024);
        const QString stick = out.filePath("stick");
        QVERIFY(QDir().mkpath(stick));
        writeFile(stick + "/earlier.txt", "earlier");

        FolderCompressor compressor;
        if (cap)
            compressor.setMaxTotalInflatedBytes(cap);
        if (free)
            compressor.freeBytes = [free](const QString &) { return quint64(free); };
        QString refusal;
        QCOMPARE(PackageExport::extractSafely(compressor, bank, stick + "/K 1.0", &refusal), extracted);
        QStringList left = controller->getFolderContents(stick);
        left.sort();
        if (extracted) {
            QCOMPARE(refusal, QString());
            QCOMPARE(read(stick + "/K 1.0/dir/b.bin"), QByteArray("second"));
            return;
        }
        QVERIFY2(refusal.contains("bank.zip"), qPrintable(refusal));
        QCOMPARE(left, QStringList{"earlier.txt"});

        if (cap || free)
            return;
        // The page's export, with the program's own limits: the failure is reported, and
        // why.
        QSignalSpy failed(controller, &Controller::copyFailed);
        QSignalSpy errors(controller, &Controller::error);
        QVERIFY(copyAndWait(controller, [&] { controller->copyZIP(bank, stick); }));
        QCOMPARE(failed.count(), 1);
        QCOMPARE(errors.count(), 1);
        QVERIFY2(errors.at(0).at(0).toString().contains("bank.zip"), qPrintable(errors.at(0).at(0).toString()));
        QCOMPARE(controller->getFolderContents(stick), QStringList{"earlier.txt"});
    }

    // A zip bank exported again over an earlier export of it on the stick, where one
    // earlier file cannot be replaced (marked immutable) or one folder takes no file: the
    // export is told as failed and names the bank, and the folder is left as it was, not
    // a mix of the two exports: every earlier file keeps its bytes, and no file of the
    // new bank stays beside them. Its files are many, so that some are moved before the
    // one that cannot be, in whatever order the file system lists them.
    void bankOverAnEarlierExportIsPutInPlaceWholeOrNotAtAll_data()
    {
        QTest::addColumn<StickLock>("lock");
        QTest::newRow("an earlier file that cannot be replaced")
            << StickLock{[](const QString &folder, bool locked) {
                   return TestEnvironment::setImmutable(folder + "/f15.bin", locked);
               }};
        QTest::newRow("a folder that takes no file")
            << StickLock{[](const QString &folder, bool locked) {
                   return TestEnvironment::setFolderWritable(folder + "/dir", !locked);
               }};
    }
    void bankOverAnEarlierExportIsPutInPlaceWholeOrNotAtAll()
    {
        QFETCH(StickLock, lock);
        QTemporaryDir made, out;
        QList<QPair<QByteArray, QByteArray>> entries;
        const QString stick = out.filePath("stick");
        const QString folder = stick + "/K 1.0";
        for (int i = 0; i < 30; ++i) {
            const QByteArray name = QStringLiteral("f%1.bin").arg(i, 2, 10, QLatin1Char('0')).toUtf8();
            entries.append(qMakePair(name, "new " + name));
            writeFile(folder + '/' + QString::fromUtf8(name), "old " + name);
        }
        entries.append(qMakePair(QByteArray("dir/"), QByteArray()));
        entries.append(qMakePair(QByteArray("dir/b.bin"), QByteArray("new b")));
        entries.append(qMakePair(QByteArray("added.bin"), QByteArray("only in the new bank")));
        writeFile(folder + "/dir/b.bin", "old b");
        const QString bank = writeFile(made.filePath("S/K/1.0/bank.zip"), makeZip(entries));
        QVERIFY(!bank.isEmpty());
        const QStringList before = exportTree(stick);
        if (!lock.set(folder, true))
            QSKIP("nothing here keeps a file from being replaced (no immutable mark, or rights ignored)");
        auto unlock = qScopeGuard([&] { lock.set(folder, false); });

        QSignalSpy copied(controller, &Controller::mu3Copied);
        QSignalSpy failed(controller, &Controller::copyFailed);
        QSignalSpy errors(controller, &Controller::error);
        QVERIFY(copyAndWait(controller, [&] { controller->copyZIP(bank, stick, true); }));
        QCOMPARE(copied.count(), 0);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(errors.count(), 1);
        const QString told = errors.at(0).at(0).toString();
        QVERIFY2(told.startsWith("bank.zip was not exported"), qPrintable(told));
        QCOMPARE(exportTree(stick), before);

        // Freed again, the same export goes through whole.
        QVERIFY(lock.set(folder, false));
        QVERIFY(copyAndWait(controller, [&] { controller->copyZIP(bank, stick, true); }));
        QCOMPARE(copied.count(), 1);
        QCOMPARE(read(folder + "/f15.bin"), QByteArray("new f15.bin"));
        QCOMPARE(read(folder + "/dir/b.bin"), QByteArray("new b"));
        QCOMPARE(read(folder + "/added.bin"), QByteArray("only in the new bank"));
        QCOMPARE(exportTree(stick).size(), before.size() + 1);
    }

    // A stick may come with symbolic links already on it, under the very names an export
    // writes (a file, the fixture-version sub-folder, a folder inside a bank). Followed,
    // the export would write wherever they point. Each export is refused, says why, and
    // leaves the link and what it points at as they were: also when the user had agreed
    // to replace, and for a link that points nowhere yet.
    void linksOnTheStickAreNeverWrittenThrough_data()
    {
        QTest::addColumn<QString>("road");   // which export
        QTest::addColumn<QString>("link");   // where the link stands, below the stick
        QTest::addColumn<bool>("toFolder");  // it points at a folder, else at a file
        QTest::addColumn<bool>("dangling");  // what it points at is not there
        QTest::newRow("package over a link") << "package" << "S_F_1.0.TovrekFirmware" << false << false;
        QTest::newRow("package over a dangling link") << "package" << "S_F_1.0.TovrekFirmware" << false << true;
        QTest::newRow("firmware file, sub-folder a link") << "firmware" << "F 2.1" << true << false;
        QTest::newRow("firmware file over a link") << "firmware" << "F 2.1/fw.MU3" << false << false;
        QTest::newRow("firmware file over a dangling link") << "firmware" << "F 2.1/fw.MU3" << false << true;
        QTest::newRow("zip bank, sub-folder a link") << "zip" << "F 1.0" << true << false;
        QTest::newRow("zip bank, folder inside a link") << "zip" << "F 1.0/dir" << true << false;
        QTest::newRow("zip bank, file inside a link") << "zip" << "F 1.0/a.bin" << false << false;
        QTest::newRow("stick file over a dangling link") << "stick" << "bank.bank" << false << true;
        QTest::newRow("stick file replaced over a link") << "stick replace" << "bank.bank" << false << false;
        QTest::newRow("K7 file, sub-folder a link") << "k7" << "F 1.0" << true << false;
    }
    void linksOnTheStickAreNeverWrittenThrough()
    {
        QFETCH(QString, road);
        QFETCH(QString, link);
        QFETCH(bool, toFolder);
        QFETCH(bool, dangling);
        showNotes(packageA, Enums::LOCAL);
        QTemporaryDir work;
        const QString stick = work.filePath("stick");
        const QString outside = work.filePath("outside");
        QVERIFY(QDir().mkpath(stick));
        QVERIFY(QDir().mkpath(outside));
        writeFile(outside + "/kept.txt", "kept");
        const QString pointee = toFolder ? outside : outside + (dangling ? "/new.bin" : "/kept.txt");
        QVERIFY(QDir().mkpath(QFileInfo(stick + "/" + link).absolutePath()));
        QVERIFY(QFile::link(pointee, stick + "/" + link));
        const QString mu3 = writeFile(picked.filePath("lib/F/2.1/fw.MU3"), "mu3 bytes");
        const QString zip = writeFile(picked.filePath("zipbank/F/1.0/bank.zip"),
                                      makeZip({{"a.bin", "first"}, {"dir/", ""}, {"dir/b.bin", "second"}}));
        QSignalSpy errors(controller, &Controller::error);
        QSignalSpy copied(controller, &Controller::tfwCopied);
        QSignalSpy mu3Copied(controller, &Controller::mu3Copied);
        QSignalSpy failed(controller, &Controller::copyFailed);
        QSignalSpy ok(controller, &Controller::downloadFileSucess);
        QSignalSpy fail(controller, &Controller::downloadFileFail);
        QSignalSpy there(controller, &Controller::downloadFileAlreadyExist);
        if (road == "package") {
            QVERIFY(copyAndWait(controller, [&] {
                controller->copyTFW(packageA, stick + "/S_F_1.0.TovrekFirmware", Enums::LOCAL, true);
            }));
        } else if (road == "firmware") {
            QVERIFY(copyAndWait(controller, [&] { controller->copyMU3(mu3, stick + "/fw.MU3", true); }));
        } else if (road == "zip") {
            QVERIFY(copyAndWait(controller, [&] { controller->copyZIP(zip, stick, true); }));
        } else if (road == "stick replace") {
            controller->forceDownloadFilesThread(root() + "/S/F/1.0/bank.bank", stick + "/bank.bank");
        } else {
            controller->downloadFirmwareFileToDestinationThread(stick, Enums::LOCAL, packageA,
                                                                road == "k7" ? "K7FWFile" : "BankFile", "Name");
        }
        QCOMPARE(copied.count() + mu3Copied.count() + ok.count(), 0);
        QCOMPARE(there.count(), 0);
        QCOMPARE(failed.count() + fail.count(), 1);
        QCOMPARE(errors.count(), 1);
        const QString why = errors.first().at(0).toString();
        QVERIFY2(why.contains("link") && why.contains(QFileInfo(link).fileName()), qPrintable(why));
        QVERIFY(QFileInfo(stick + "/" + link).isSymLink());
        QCOMPARE(QFileInfo(stick + "/" + link).symLinkTarget(), pointee);
        QCOMPARE(controller->getFolderContents(outside), QStringList{"kept.txt"});
        QCOMPARE(read(outside + "/kept.txt"), QByteArray("kept"));
    }

    void exportedFileIsDeletedOnlyInTheChosenFolder()
    {
        QTemporaryDir out, elsewhere;
        controller->setExportFilePath("fw.MU3", "MU3", QUrl::fromLocalFile(out.path()).toString());
        const QString mine = writeFile(out.filePath("F 1.0/fw.MU3"), "x");
        const QString other = writeFile(elsewhere.filePath("fw.MU3"), "x");
        controller->removeExistingFile(QUrl::fromLocalFile(mine).toString());
        controller->removeExistingFile(other);
        controller->removeExistingFile(out.filePath("F 1.0/../../") + QFileInfo(elsewhere.path()).fileName() + "/fw.MU3");
        QVERIFY(!QFileInfo::exists(mine));
        QVERIFY(QFileInfo::exists(other));
    }
    // The process ends right after a confirmed close: a package the page is unpacking
    // (for its release notes or an export) would be cut where it stands, a partial file
    // left beside it. The close waits for the read; a close whose bound ends first says
    // so, and one with room returns only once the read has ended.
    void closeWaitsForThePagesPackageReads_data()
    {
        QTest::addColumn<QByteArray>("call");
        QTest::newRow("release notes") << QByteArray("showReadMe");
        QTest::newRow("export list") << QByteArray("extractBankFile");
    }
    void closeWaitsForThePagesPackageReads()
    {
        QFETCH(QByteArray, call);
        const GatedExtraction gated(controller);
        const std::shared_ptr<ExtractionGate> &g = gated.g;
        QSignalSpy notes(controller, &Controller::setReadMe);
        QSignalSpy lists(controller, SIGNAL(exportFilesExtracted(QStringList)));
        TestLog::start();
        qint64 mark = TestLog::mark();
        if (call == "showReadMe")
            controller->showReadMe(packageA, Enums::LOCAL);
        else
            QVERIFY(QMetaObject::invokeMethod(controller, call.constData(), Q_ARG(QString, packageA),
                                              Q_ARG(Enums::FileSource, Enums::LOCAL)));
        QTRY_COMPARE_WITH_TIMEOUT(startedCount(*g), 1, 60000);
        ProgramClose(controller, nullptr, 100).finish();
        QVERIFY2(TestLog::since(mark).contains("Closing: a package read for the firmware page did not end in time"),
                 TestLog::since(mark).constData());
        QCOMPARE(g->ended.load(), 0);
        mark = TestLog::mark();
        g->gate.release();
        ProgramClose(controller, nullptr, 120000).finish();
        QCOMPARE(g->ended.load(), 1);
        QVERIFY2(!TestLog::since(mark).contains("did not end in time"), TestLog::since(mark).constData());
        // The read's answer still reaches the page.
        QTRY_COMPARE_WITH_TIMEOUT(notes.count() + lists.count(), 1, 60000);
    }
};

QTEST_MAIN(TestControllerExport)
#include "tst_ControllerExport.moc"
