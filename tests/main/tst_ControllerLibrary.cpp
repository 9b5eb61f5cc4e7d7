#include <QtTest>

#include <QJsonObject>
#include <QSemaphore>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>

#include <atomic>

#include "TestEnvironment.h"

#include "FakeReachability.h"
#include "RecordingGdtfLibrary.h"
#include "cloud/Downloader.h"
#include "cloud/DownloaderPrivate.h"
#include "communication/NetworkChecker.h"
#include "main/Controller.h"
#include "main/ProgramClose.h"
#include "library/ImportFileFromLocal.h"
#include "library/PartsFinderController.h"
#include "TestLog.h"
#include "library/models/FWFixtureModel.h"
#include "utility/FileLoader.h"
#include "library/FwFilehandler.h"
#include "utility/LibraryPaths.h"
#include "utility/LineText.h"
#include "library/ParseXML.h"

namespace {
FwToken token(const QString &series, const QString &fixture, const QString &version, Enums::FileSource source)
{
    FwToken t;
    t.path = "/" + series + "/" + fixture + "/" + version;
    t.key = series + "_" + fixture + "_" + version + ".TovrekFirmware";
    t.fileSource = source;
    t.deviceModelID = QStringLiteral("0x0101");
    return t;
}

// A tree in the order the library handler announces it: series and fixtures by
// ascending, versions by descending name.
QList<Series> tree(const QList<int> &versionsPerSeries)
{
    QList<Series> list;
    for (int s = 0; s < versionsPerSeries.size(); ++s) {
        Series series;
        series.name = QStringLiteral("S%1").arg(s);
        SeriesFixture fixture;
        fixture.name = QStringLiteral("F");
        for (int v = versionsPerSeries.at(s) - 1; v >= 0; --v) {
            FixtureVersion version;
            version.versionName = QString::number(v);
            version.fileSource = Enums::CLOUD;
            fixture.versions.append(version);
        }
        series.fixtures.append(fixture);
        list.append(series);
    }
    return list;
}
// A path of the library, read when the row runs.
using Path = QString (*)();
} // namespace

Q_DECLARE_METATYPE(Path)

class TestControllerLibrary : public QObject
{
    Q_OBJECT
    // A firmware package series_B_1.0 made here and moved out of the library into
    // picked, as a user would pick it for an import.
    static void pickedPackage(const QTemporaryDir &picked, const QString &series, const QString &modelId = "1a2b")
    {
        QFile fw(picked.filePath("fw.MU3"));
        QVERIFY(fw.open(QIODevice::WriteOnly));
        fw.write("image");
        fw.close();
        const QString key = series + "_B_1.0.TovrekFirmware";
        ParseXML creator;
        QCOMPARE(creator.createXMLAndCompressFile(series, "B", "1.0", fw.fileName(), "0", "Tovrek", QString(), QString(),
                                                  QString(), {modelId}, QString(), true, false),
                 key);
        const QString root = LibraryPaths::localRoot(LibraryPaths::Library::Firmware);
        QVERIFY(QFile::rename(root + "/" + series + "/B/1.0/" + key, picked.filePath(key)));
        QVERIFY(QDir(root + "/" + series).removeRecursively());
    }

    // A LOCAL version with its package file in the library, entered and listed by the
    // controller.
    static bool listLocalVersion(const FwToken &t)
    {
        const QString folder = LibraryPaths::localRoot(LibraryPaths::Library::Firmware) + t.path;
        if (!QDir().mkpath(folder) || !QFile(folder + "/" + t.key).open(QIODevice::WriteOnly)
            || FwFilehandler::getInstance()->addToEntry(t.key, t) != 3)
            return false;
        return QTest::qWaitFor([&t] { return Controller::getInstance()->getFwListMap().contains(t.key); }, 20000);
    }

    // An import's outcome is told when its worker has ended.
    static bool importEnded(Controller *controller)
    {
        return QTest::qWaitFor([controller] { return !controller->packageImportRunning(); }, 120000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(QDir().mkpath(LibraryPaths::indexFolder()));
        QVERIFY(QDir().mkpath(LibraryPaths::localRoot(LibraryPaths::Library::Firmware)));
        QVERIFY(QDir().mkpath(LibraryPaths::downloadedRoot(LibraryPaths::Library::Firmware)));
    }

    void handlersLiveOnTheGuiThread()
    {
        Controller *controller = Controller::getInstance();
        QCOMPARE(FwFilehandler::getInstance()->thread(), controller->thread());
        QCOMPARE(controller->thread(), QCoreApplication::instance()->thread());
    }

    void versionCountAnnouncedOnChangeOnly()
    {
        Controller *controller = Controller::getInstance();
        controller->onFixtureInfoUpdated({});
        QSignalSpy count(controller, &Controller::fwFilesCountChanged);
        QSignalSpy listed(controller, &Controller::firmwareListUpdated);
        controller->onFixtureInfoUpdated(tree({3, 4}));
        QCOMPARE(controller->fwFilesCount(), 7);
        QCOMPARE(count.count(), 1);
        controller->onFixtureInfoUpdated(tree({3, 4}));
        QCOMPARE(count.count(), 1);
        QCOMPARE(listed.count(), 2);
        QCOMPARE(controller->seriesList(), tree({3, 4}));
    }

    void fileSourceChangeReachesTheCopyAndThePage()
    {
        Controller *controller = Controller::getInstance();
        controller->onFixtureInfoUpdated(tree({1, 2}));
        QSignalSpy page(controller, &Controller::fwFileSourceUpdated);
        FwToken t;
        t.series = QStringLiteral("S1");
        t.fixture = QStringLiteral("F");
        t.version = QStringLiteral("0");
        t.fileSource = Enums::DOWNLOADED;
        controller->onFwFileSourceUpdated(t);
        QCOMPARE(controller->seriesList().at(1).fixtures.at(0).versions.at(1).fileSource, Enums::DOWNLOADED);
        // Only the named version changes.
        QCOMPARE(controller->seriesList().at(1).fixtures.at(0).versions.at(0).fileSource, Enums::CLOUD);
        QCOMPARE(controller->seriesList().at(0).fixtures.at(0).versions.at(0).fileSource, Enums::CLOUD);
        t.series = QStringLiteral("missing");
        controller->onFwFileSourceUpdated(t);  // not found: the list stays, the page still hears it
        QCOMPARE(page.count(), 2);
        QCOMPARE(page.at(0).at(3).value<Enums::FileSource>(), Enums::DOWNLOADED);
    }

    void fixtureModelIsHeldWeakly()
    {
        Controller *controller = Controller::getInstance();
        auto *model = new FWFixtureModel();
        QCOMPARE(controller->fixtureModel(), model);
        delete model;
        QVERIFY(controller->fixtureModel() == nullptr);
    }

    // The handler's announcements from the cloud worker's thread reach the controller
    // on the GUI thread.
    void workerAnnouncementsArriveOnTheGuiThread()
    {
        Controller *controller = Controller::getInstance();
        QThread *slotThread = nullptr;
        auto watch = connect(controller, &Controller::firmwareListUpdated, controller,
                             [&slotThread] { slotThread = QThread::currentThread(); }, Qt::DirectConnection);
        QThread *worker = QThread::create([] {
            const FwToken t = token("W", "F", "1", Enums::CLOUD);
            FwFilehandler::getInstance()->addToEntry(t.key, t);
        });
        worker->start();
        QVERIFY(worker->wait(30000));
        delete worker;
        QTRY_VERIFY_WITH_TIMEOUT(slotThread != nullptr, 10000);
        QCOMPARE(slotThread, QCoreApplication::instance()->thread());
        disconnect(watch);
        QVERIFY(controller->getFwListMap().contains("W_F_1.TovrekFirmware"));
    }

    // A delete the library cannot write (here a folder stands where its index file
    // belongs) is reported, and the version and its package stay until a delete that
    // can be written takes them out.
    void removeFromLocalTakesThePackageOut_data()
    {
        QTest::addColumn<bool>("indexWritable");
        QTest::newRow("index written") << true;
        QTest::newRow("index cannot be written first") << false;
    }
    void removeFromLocalTakesThePackageOut()
    {
        QFETCH(bool, indexWritable);
        Controller *controller = Controller::getInstance();
        FwFilehandler *handler = FwFilehandler::getInstance();
        const FwToken t = token("L", "F", "1", Enums::LOCAL);
        const QString folder = LibraryPaths::localRoot(LibraryPaths::Library::Firmware) + t.path;
        QVERIFY(listLocalVersion(t));

        QSignalSpy errors(controller, &Controller::error);
        controller->removeFromLocal(QStringLiteral("unknown.TovrekFirmware"));
        if (!indexWritable) {
            const QString index = LibraryPaths::indexFile(LibraryPaths::Library::Firmware);
            QFile kept(index);
            QVERIFY(kept.open(QIODevice::ReadOnly));
            const QByteArray bytes = kept.readAll();
            kept.close();
            QVERIFY(QFile::remove(index));
            QVERIFY(QDir().mkpath(index));
            controller->removeFromLocal(t.key);
            QCOMPARE(errors.count(), 1);
            QVERIFY(QFile::exists(folder + "/" + t.key));
            QVERIFY(controller->getFwListMap().contains(t.key));
            QVERIFY(QDir(index).removeRecursively());
            QVERIFY(kept.open(QIODevice::WriteOnly));
            QCOMPARE(kept.write(bytes), bytes.size());
            kept.close();
        }
        controller->removeFromLocal(t.key);
        QCOMPARE(errors.count(), indexWritable ? 0 : 1);
        QVERIFY(!QFile::exists(folder));
        QCOMPARE(handler->getFwToken(t.key), FwToken());
        QTRY_VERIFY(!controller->getFwListMap().contains(t.key));
    }

    // The library's folders removed (or replaced by a file) while the page lists a
    // version: its delete is told with what went, the highest folder of the way to the
    // index that is not there, never as a library that cannot be written; nothing is
    // made again and the version stays listed. Once the library is back the delete
    // takes it out.
    void removeFromLocalAfterTheLibraryWent_data()
    {
        QTest::addColumn<Path>("gone");
        QTest::addColumn<bool>("replacedByFile");
        QTest::addColumn<QString>("reason");  // %1: the path that went
        const Path data = &LibraryPaths::dataFolder;
        const Path indexFolder = &LibraryPaths::indexFolder;
        const Path indexFile = [] { return LibraryPaths::indexFile(LibraryPaths::Library::Firmware); };
        QTest::newRow("data folder removed") << data << false << "the library folder %1 is gone.";
        QTest::newRow("data folder replaced by a file") << data << true << "the library folder %1 is a file, not a folder.";
        QTest::newRow("index folder removed") << indexFolder << false << "the library folder %1 is gone.";
        QTest::newRow("index file removed") << indexFile << false << "the library index %1 is gone.";
    }
    void removeFromLocalAfterTheLibraryWent()
    {
        QFETCH(Path, gone);
        QFETCH(bool, replacedByFile);
        QFETCH(QString, reason);
        Controller *controller = Controller::getInstance();
        FwFilehandler *handler = FwFilehandler::getInstance();
        const FwToken t = token("Q", "F", "1", Enums::LOCAL);
        QVERIFY(listLocalVersion(t));
        const QString index = LibraryPaths::indexFile(LibraryPaths::Library::Firmware);
        QFile kept(index);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        const QByteArray bytes = kept.readAll();
        kept.close();

        const QString path = gone();
        // The library as it was, whatever this row ends in, for the rows after it.
        const auto restoreLibrary = [&] {
            if (QFileInfo(path).isFile() && path != index)
                QFile::remove(path);
            QDir().mkpath(LibraryPaths::indexFolder());
            QDir().mkpath(LibraryPaths::localRoot(LibraryPaths::Library::Firmware));
            QDir().mkpath(LibraryPaths::downloadedRoot(LibraryPaths::Library::Firmware));
            if (!QFileInfo::exists(index) && kept.open(QIODevice::WriteOnly)) {
                kept.write(bytes);
                kept.close();
            }
        };
        auto restore = qScopeGuard([&] {
            restoreLibrary();
            handler->removeFromEntry(t.key, t);
        });
        QVERIFY(QFileInfo(path).isDir() ? QDir(path).removeRecursively() : QFile::remove(path));
        if (replacedByFile) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not a folder");
        }
        QSignalSpy errors(controller, &Controller::error);
        controller->removeFromLocal(t.key);
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).toString(), t.key + " could not be deleted: " + reason.arg(path));
        QCOMPARE(QFileInfo::exists(path), replacedByFile);
        QCOMPARE(QFileInfo(path).isFile(), replacedByFile);
        QVERIFY(controller->getFwListMap().contains(t.key));

        restoreLibrary();
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), bytes);
        kept.close();
        controller->removeFromLocal(t.key);
        QCOMPARE(errors.count(), 1);
        QCOMPARE(handler->getFwToken(t.key), FwToken());
        QTRY_VERIFY(!controller->getFwListMap().contains(t.key));
    }

    // A delete whose files stay on disk (the immutable mark stops even root) is told as
    // not fully deleted, whether the package itself or a file unpacked beside it stays:
    // the version leaves the list, its files do not.
    void removeFromLocalWhoseFileStaysIsTold_data()
    {
        QTest::addColumn<QString>("marked");  // empty: the package file
        QTest::addColumn<QString>("told");
        QTest::newRow("package file") << QString()
                                      << " was not fully deleted: its file could not be removed from the library folder.";
        QTest::newRow("unpacked file beside it")
            << "notes.txt" << " was not fully deleted: some of its files could not be removed from the library folder.";
    }
    void removeFromLocalWhoseFileStaysIsTold()
    {
        QFETCH(QString, marked);
        QFETCH(QString, told);
        Controller *controller = Controller::getInstance();
        FwFilehandler *handler = FwFilehandler::getInstance();
        const FwToken t = token("K", "F", "1", Enums::LOCAL);
        const QString folder = LibraryPaths::localRoot(LibraryPaths::Library::Firmware) + t.path;
        const QString package = folder + "/" + t.key;
        const QString file = marked.isEmpty() ? package : folder + "/" + marked;
        QVERIFY(FileLoader::writeBufToFile(package, "package"));
        if (!marked.isEmpty())
            QVERIFY(FileLoader::writeBufToFile(file, "notes"));
        QCOMPARE(handler->addToEntry(t.key, t), 3);
        QCoreApplication::processEvents();
        QVERIFY(controller->getFwListMap().contains(t.key));
        if (!TestEnvironment::setImmutable(file, true))
            QSKIP("the immutable mark is not available here (it needs root and a file system that keeps it)");
        auto restore = qScopeGuard([&] {
            TestEnvironment::setImmutable(file, false);
            QDir(folder).removeRecursively();
        });
        QSignalSpy errors(controller, &Controller::error);
        controller->removeFromLocal(t.key);
        QVERIFY(QFile::exists(file));
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.first().first().toString(), t.key + told);
    }

    // A delete while the version's notes are being unpacked into its folder waits for
    // that unpacking: what it writes there goes with the version, and nothing is told
    // as left behind.
    void removeFromLocalWhileTheNotesAreUnpacked()
    {
        Controller *controller = Controller::getInstance();
        FwFilehandler *handler = FwFilehandler::getInstance();
        const FwToken t = token("U", "F", "1", Enums::LOCAL);
        const QString folder = LibraryPaths::localRoot(LibraryPaths::Library::Firmware) + t.path;
        QVERIFY(FileLoader::writeBufToFile(folder + "/" + t.key, "package"));
        QCOMPARE(handler->addToEntry(t.key, t), 3);
        QTRY_VERIFY(controller->getFwListMap().contains(t.key));
        struct Unpacking
        {
            QSemaphore gate;
            QSemaphore started;
        };
        const auto unpacking = std::make_shared<Unpacking>();
        // As the real unpacking does, the notes are written into the package's folder,
        // made again when it is not there.
        controller->setPackageListExtractor([unpacking](Controller::PackageList, const QString &, const QString &into) {
            unpacking->started.release();
            unpacking->gate.tryAcquire(1, 60000);
            QDir().mkpath(into);
            FileLoader::writeBufToFile(into + "/notes.txt", "notes");
            return QStringList{into + "/notes.txt"};
        });
        const auto restore = qScopeGuard([controller, unpacking, handler, t, folder] {
            unpacking->gate.release(8);
            controller->waitForPackageReads(-1);
            controller->setPackageListExtractor(&Controller::extractPackageList);
            const FwToken left = handler->getFwToken(t.key);
            if (!left.key.isEmpty())
                handler->removeFromEntry(t.key, left);
            QDir(folder).removeRecursively();
        });
        QSignalSpy errors(controller, &Controller::error);
        QSignalSpy readMe(controller, &Controller::setReadMe);
        controller->showReadMe(t.path + "/" + t.key, Enums::LOCAL);
        QVERIFY(unpacking->started.tryAcquire(1, 60000));
        controller->removeFromLocal(t.key);
        unpacking->gate.release();
        QTRY_COMPARE_WITH_TIMEOUT(readMe.count(), 1, 60000);
        QTRY_VERIFY(!controller->getFwListMap().contains(t.key));
        QCOMPARE(handler->getFwToken(t.key), FwToken());
        QVERIFY2(errors.isEmpty(), errors.isEmpty() ? "" : qPrintable(errors.first().first().toString()));
        QVERIFY(!QFileInfo::exists(folder));
    }

    void searchResultWhileASearchIsActive()
    {
        Controller *controller = Controller::getInstance();
        controller->onFixtureInfoUpdated(tree({1, 2}));
        controller->searchObj()->performSearchFilterOperation(QStringLiteral("f"));
        QCOMPARE(controller->seriesList().size(), 2);
        QList<Series> renamed = tree({1});
        renamed[0].fixtures[0].name = QStringLiteral("Spot");
        controller->onFixtureInfoUpdated(renamed + tree({0, 3}).mid(1));
        controller->searchObj()->performSearchFilterOperation(QStringLiteral("spo"));
        QCOMPARE(controller->seriesList().size(), 1);
        QCOMPARE(controller->seriesList().at(0).fixtures.at(0).name, QStringLiteral("Spot"));
        controller->searchObj()->performSearchFilterOperation(QString());
        QCOMPARE(controller->seriesList().size(), 2);
    }

    void fixtureFileTreeReachesItsListAndSearch()
    {
        Controller *controller = Controller::getInstance();
        QSignalSpy listed(controller, &Controller::tfixtureListUpdated);
        controller->onTFixtureInfoUpdated(tree({2}));
        QCOMPARE(listed.count(), 1);
        QCOMPARE(controller->fixtureSeriesList(), tree({2}));
        controller->fixSearchObj()->performSearchFilterOperation(QStringLiteral("zz"));
        QVERIFY(controller->fixtureSeriesList().isEmpty());
        controller->fixSearchObj()->performSearchFilterOperation(QString());
        QCOMPARE(controller->fixtureSeriesList(), tree({2}));
        QCOMPARE(controller->property("fixSearchObj").value<QObject *>(), controller->fixSearchObj());
    }

    void importOfAKnownKey_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("stored");     // -1: not in the index
        QTest::addColumn<int>("failed");
        QTest::addColumn<int>("existing");   // fileAlreadyExist count
        QTest::newRow("LOCAL key from another folder") << "/elsewhere/I_B_1.0.TovrekFirmware" << int(Enums::LOCAL) << 0 << 1;
        QTest::newRow("as a file URL") << "file:///else%20where/I_B_1.0.TovrekFirmware" << int(Enums::LOCAL) << 0 << 1;
        QTest::newRow("CLOUD key") << "/x/I_B_1.0.TovrekFirmware" << int(Enums::CLOUD) << 0 << 1;
        QTest::newRow("DOWNLOADED key") << "/x/I_B_1.0.TovrekFirmware" << int(Enums::DOWNLOADED) << 1 << 0;
        QTest::newRow("empty path") << "" << -1 << 1 << 0;
        QTest::newRow("unknown, unreadable package") << "/nowhere/N_B_1.0.TovrekFirmware" << -1 << 1 << 0;
    }
    void importOfAKnownKey()
    {
        QFETCH(QString, path);
        QFETCH(int, stored);
        QFETCH(int, failed);
        QFETCH(int, existing);
        Controller *controller = Controller::getInstance();
        FwFilehandler *handler = FwFilehandler::getInstance();
        const FwToken old = handler->getFwToken("I_B_1.0.TovrekFirmware");
        if (!old.key.isEmpty())
            handler->removeFromEntry(old.key, old);
        if (stored >= 0) {
            const FwToken t = token("I", "B", "1.0", Enums::FileSource(stored));
            QCOMPARE(handler->addToEntry(t.key, t), 3);
        }
        QCoreApplication::processEvents();
        controller->loadMapCloud();
        QSignalSpy importFailed(controller, &Controller::importFailed);
        QSignalSpy exists(controller, &Controller::fileAlreadyExist);
        QSignalSpy selected(controller, &Controller::triggerFwIndex);
        controller->importFile(path);
        QVERIFY(importEnded(controller));
        QCOMPARE(importFailed.count(), failed);
        QCOMPARE(exists.count(), existing);
        if (existing) {
            QCOMPARE(exists.first().at(0).toString(), QStringLiteral("I_B_1.0.TovrekFirmware"));
            QCOMPARE(exists.first().at(1).value<Enums::FileSource>(), Enums::FileSource(stored));
            QCOMPARE(selected.count(), 1);
        }
        if (!path.isEmpty())
            QVERIFY(!controller->getLastImportFilePath().startsWith("file:"));
        if (path.startsWith("file:"))
            QCOMPARE(controller->getLastImportFilePath(), QStringLiteral("/else where/I_B_1.0.TovrekFirmware"));
        controller->clearLastImportFilePath();
        QCOMPARE(controller->getLastImportFilePath(), QString());
    }

    void importedPackageIsSelected()
    {
        Controller *controller = Controller::getInstance();
        QTemporaryDir picked;
        pickedPackage(picked, "N");
        QSignalSpy importFailed(controller, &Controller::importFailed);
        QSignalSpy selected(controller, &Controller::triggerFwIndex);
        QSignalSpy listed(controller, &Controller::firmwareListUpdated);
        controller->importFile(QUrl::fromLocalFile(picked.filePath("N_B_1.0.TovrekFirmware")).toString());
        QVERIFY(importEnded(controller));
        QCOMPARE(importFailed.count(), 0);
        QTRY_VERIFY(controller->getFwListMap().contains("N_B_1.0.TovrekFirmware"));
        QTRY_COMPARE(selected.count(), 1);
        QCOMPARE(listed.count(), 0);  // the remembered import selects instead
        controller->clearLastImportFilePath();
        // The page's replace flow: remove, import again, clear.
        controller->removeFromLocal("N_B_1.0.TovrekFirmware");
        QTRY_VERIFY(!controller->getFwListMap().contains("N_B_1.0.TovrekFirmware"));
        controller->importFile(picked.filePath("N_B_1.0.TovrekFirmware"));
        QVERIFY(importEnded(controller));
        QTRY_VERIFY(controller->getFwListMap().contains("N_B_1.0.TovrekFirmware"));
        controller->clearLastImportFilePath();
    }

    // A pick whose file name holds a character that would break the line it is shown
    // on is refused before anything is read, told with the name escaped: its key would
    // be that name, shown raw in the list and in every message naming it. A package
    // whose descriptor carries the same name would otherwise be imported.
    void importOfANameThatBreaksItsLine_data()
    {
        QTest::addColumn<QString>("series");
        QTest::addColumn<bool>("madeSo");  // the descriptor carries the name (else renamed)
        QTest::newRow("tab") << "T\tS" << true;
        QTest::newRow("escape") << "T\x1bS" << true;
        QTest::newRow("line break") << "T\nS" << false;
    }
    void importOfANameThatBreaksItsLine()
    {
        QFETCH(QString, series);
        QFETCH(bool, madeSo);
        Controller *controller = Controller::getInstance();
        QTemporaryDir picked;
        pickedPackage(picked, madeSo ? series : QStringLiteral("Q"));
        const QString key = series + "_B_1.0.TovrekFirmware";
        if (!madeSo)
            QVERIFY(QFile::rename(picked.filePath("Q_B_1.0.TovrekFirmware"), picked.filePath(key)));
        QSignalSpy errors(controller, &Controller::error);
        QSignalSpy importFailed(controller, &Controller::importFailed);
        controller->importFile(picked.filePath(key));
        QVERIFY(importEnded(controller));
        QCOMPARE(errors.count(), 1);
        const QString told = errors.first().first().toString();
        QCOMPARE(told, LineText::escaped(key)
                           + " was not imported: its file name holds a line break, tab or other control or invisible "
                             "character. Rename the file and import it again.");
        QVERIFY(!LineText::breaksLine(told));
        QCOMPARE(importFailed.count(), 0);
        QCOMPARE(FwFilehandler::getInstance()->getFwToken(key).key, QString());
        QVERIFY(!QFileInfo::exists(LibraryPaths::localRoot(LibraryPaths::Library::Firmware) + "/" + series));
        QCOMPARE(controller->getLastImportFilePath(), QString());
    }

    // An import whose package is in place but whose entry cannot be written is no
    // import: the page hears it failed, and the package does not stay in the library
    // without its entry.
    void importWhoseEntryCannotBeWritten()
    {
        Controller *controller = Controller::getInstance();
        QTemporaryDir picked;
        pickedPackage(picked, "U");
        const QString made = LibraryPaths::localRoot(LibraryPaths::Library::Firmware) + "/U/B/1.0/U_B_1.0.TovrekFirmware";
        // A folder where the index file belongs: it can be neither read nor written.
        const QString index = LibraryPaths::indexFile(LibraryPaths::Library::Firmware);
        const bool had = QFile::exists(index);
        QVERIFY(!had || QFile::rename(index, index + ".kept"));
        QVERIFY(QDir().mkpath(index));
        QSignalSpy importFailed(controller, &Controller::importFailed);
        controller->importFile(picked.filePath("U_B_1.0.TovrekFirmware"));
        QVERIFY(importEnded(controller));
        QVERIFY(QDir().rmdir(index));
        QVERIFY(!had || QFile::rename(index + ".kept", index));
        QCOMPARE(importFailed.count(), 1);
        QVERIFY(!QFile::exists(made));
        QVERIFY(!QFileInfo::exists(LibraryPaths::localRoot(LibraryPaths::Library::Firmware) + "/U"));
        QCOMPARE(FwFilehandler::getInstance()->getFwToken("U_B_1.0.TovrekFirmware").key, QString());
        controller->clearLastImportFilePath();
    }

    // The page's OK to replace a local package with a good pick whose entry then cannot
    // be written: no import, and the present package comes back byte for byte with its
    // entry, nothing else left beside it.
    void replaceWhoseEntryCannotBeWritten()
    {
        Controller *controller = Controller::getInstance();
        FwFilehandler *handler = FwFilehandler::getInstance();
        const QString key = "W_B_1.0.TovrekFirmware";
        QTemporaryDir present, newer;
        pickedPackage(present, "W", "1a2b");
        pickedPackage(newer, "W", "9f9f");
        QSignalSpy importFailed(controller, &Controller::importFailed);
        controller->importFile(present.filePath(key));
        QVERIFY(importEnded(controller));
        QCOMPARE(importFailed.count(), 0);
        QTRY_VERIFY(controller->getFwListMap().contains(key));
        const QString package = LibraryPaths::localRoot(LibraryPaths::Library::Firmware) + "/W/B/1.0/" + key;
        QFile kept(package);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        const QByteArray bytes = kept.readAll();
        kept.close();
        const QString entry = controller->getFwListMap().value(key).toString();
        const QString index = LibraryPaths::indexFile(LibraryPaths::Library::Firmware);
        QFile indexFile(index);
        QVERIFY(indexFile.open(QIODevice::ReadOnly));
        const QByteArray indexBytes = indexFile.readAll();
        indexFile.close();

        QSignalSpy exists(controller, &Controller::fileAlreadyExist);
        controller->importFile(newer.filePath(key));
        QCOMPARE(exists.count(), 1);
        // A folder where the index file belongs: it can be neither read nor written.
        QVERIFY(QFile::rename(index, index + ".kept"));
        QVERIFY(QDir().mkpath(index));
        controller->replaceWithImport(key);
        QVERIFY(importEnded(controller));
        QVERIFY(QDir().rmdir(index));
        QVERIFY(QFile::rename(index + ".kept", index));

        QCOMPARE(importFailed.count(), 1);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), bytes);
        kept.close();
        QCOMPARE(QDir(QFileInfo(package).path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{key});
        QVERIFY(indexFile.open(QIODevice::ReadOnly));
        QCOMPARE(indexFile.readAll(), indexBytes);
        indexFile.close();
        QCOMPARE(controller->getFwListMap().value(key).toString(), entry);
        QCOMPARE(handler->getFwToken(key).deviceModelID, FwFilehandler::tokenFromEntry(key, entry).deviceModelID);
        controller->clearLastImportFilePath();
        controller->removeFromLocal(key);
        QTRY_VERIFY(!controller->getFwListMap().contains(key));
    }

    // Reading a package and copying it into the library take as long as the package
    // is large: the window goes on with its events meanwhile. A second pick or a
    // replacement asked for then is refused (the running import keeps its pick, and
    // its package is selected once its entry is written), and a close lets the import
    // finish with its entry written.
    void importLeavesTheWindowLive_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<int>("refused");
        QTest::newRow("nothing asked") << "nothing" << 0;
        QTest::newRow("a second pick") << "pick" << 1;
        QTest::newRow("a replacement") << "replace" << 1;
        QTest::newRow("the program closes") << "close" << 0;
    }
    void importLeavesTheWindowLive()
    {
        QFETCH(QString, meanwhile);
        QFETCH(int, refused);
        Controller *controller = Controller::getInstance();
        const QString root = LibraryPaths::localRoot(LibraryPaths::Library::Firmware);
        const QString key = "G_B_1.0.TovrekFirmware";
        const QString otherKey = "H_B_1.0.TovrekFirmware";
        QTemporaryDir picked, other;
        pickedPackage(picked, "G");
        pickedPackage(other, "H");
        // The window's event loop opens the gate; an import that held that thread up
        // would never see it open.
        QSemaphore gate;
        std::atomic<bool> eventsRanDuringTheImport{false};
        controller->setPackagePlacer([&](const QString &path) {
            eventsRanDuringTheImport = gate.tryAcquire(1, 60000);
            return ImportFileFromLocal::place(path, false);
        });
        const auto restore = qScopeGuard([controller] {
            controller->setPackagePlacer([](const QString &path) { return ImportFileFromLocal::place(path, false); });
        });
        QSignalSpy importFailed(controller, &Controller::importFailed);
        QSignalSpy selected(controller, &Controller::triggerFwIndex);
        bool runningMeanwhile = false;
        QTimer::singleShot(0, controller, [&] {
            runningMeanwhile = controller->packageImportRunning();
            if (meanwhile == "pick")
                controller->importFile(other.filePath(otherKey));
            else if (meanwhile == "replace")
                controller->replaceWithImport(key);
            gate.release();
        });
        controller->importFile(picked.filePath(key));
        if (meanwhile == "close")
            ProgramClose(controller, nullptr, 120000).finish();
        QVERIFY(importEnded(controller));
        QVERIFY(eventsRanDuringTheImport);
        QVERIFY(runningMeanwhile);
        QCOMPARE(importFailed.count(), refused);
        QVERIFY(controller->getFwListMap().contains(key));
        QVERIFY(QFile::exists(root + "/G/B/1.0/" + key));
        QTRY_COMPARE(selected.count(), 1);
        QCOMPARE(controller->getLastImportFilePath(), picked.filePath(key));
        QVERIFY(!controller->getFwListMap().contains(otherKey));
        QVERIFY(!QFileInfo::exists(root + "/H"));
        controller->clearLastImportFilePath();
        controller->removeFromLocal(key);
        QTRY_VERIFY(!controller->getFwListMap().contains(key));
    }

    // The parts finder's release notes are unpacked on its own worker. The process ends
    // right after a confirmed close, cutting an unpacking where it stands (a package
    // folder half unpacked, a partial file beside it): the close waits for it, as for
    // the firmware page's reads, and a close whose bound ends first says so.
    void closeWaitsForThePartsFindersNotes()
    {
        PartsFinderController *partsFinder = PartsFinderController::getInstance();
        const QString package =
            LibraryPaths::localRoot(LibraryPaths::Library::PartsFinder) + "/R/P/C/R_P_C.TovrekPartsFinder";
        QDir().mkpath(QFileInfo(package).absolutePath());
        QFile stub(package);
        QVERIFY(stub.open(QIODevice::WriteOnly) && stub.write("parts") == 5);
        stub.close();
        // The unpacking waits at a gate; the gate opens at the latest when the test ends.
        struct Unpacking
        {
            QSemaphore gate;
            std::atomic<bool> started{false};
            std::atomic<bool> ended{false};
        };
        const auto unpacking = std::make_shared<Unpacking>();
        partsFinder->setReadMeExtractor([unpacking](const QString &, const QString &) {
            unpacking->started = true;
            unpacking->gate.tryAcquire(1, 60000);
            unpacking->ended = true;
            return QStringList();
        });
        const auto restore = qScopeGuard([partsFinder, unpacking, package] {
            unpacking->gate.release(8);
            partsFinder->waitForReadMeReads(-1);
            partsFinder->setReadMeExtractor({});
            QFile::remove(package);
        });
        QSignalSpy readMe(partsFinder, &PartsFinderController::setReadMe);
        TestLog::start();
        qint64 mark = TestLog::mark();
        partsFinder->showReadMe("/R/P/C/R_P_C.TovrekPartsFinder", Enums::LOCAL);
        QTRY_VERIFY_WITH_TIMEOUT(unpacking->started.load(), 60000);
        ProgramClose(nullptr, nullptr, 100, partsFinder).finish();
        QVERIFY2(TestLog::since(mark).contains(
                     "Closing: the release notes of a parts-finder package were still being unpacked"),
                 TestLog::since(mark).constData());
        QVERIFY(!unpacking->ended);
        // With room to wait, the close returns only once the unpacking has ended.
        mark = TestLog::mark();
        unpacking->gate.release();
        ProgramClose(nullptr, nullptr, 120000, partsFinder).finish();
        QVERIFY(unpacking->ended);
        QVERIFY2(!TestLog::since(mark).contains("still being unpacked"), TestLog::since(mark).constData());
        QTRY_COMPARE_WITH_TIMEOUT(readMe.count(), 1, 60000);
    }

    // A close during a cloud sync stops the run as the page's Stop does, so that the run
    // ends (what it brought in registered, its outcome logged) before the process does.
    void closeStopsACloudSync()
    {
        QTcpServer silent; // takes the request and never answers
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        std::atomic<bool> asked{false};
        connect(&silent, &QTcpServer::newConnection, &silent, [&silent, &asked] {
            while (QTcpSocket *socket = silent.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, socket, [&asked] { asked = true; });
        });
        QSettings store(QStringLiteral("Pellam"), QStringLiteral("Kordane"));
        store.setValue("firmwarefiles_SyncMode", "Auto-Download All");
        store.setValue("partsfinderfiles_SyncMode", "Manual Download Only");
        store.sync();
        const auto forget = qScopeGuard([&store] {
            store.remove("firmwarefiles_SyncMode");
            store.remove("partsfinderfiles_SyncMode");
        });
        NetworkChecker network(new FakeReachability(QNetworkInformation::Reachability::Online));
        RecordingGdtfLibrary gdtf;
        DownloaderTimings timings;
        timings.watchdogMs = 600000; // the silent server never ends the run by itself
        Downloader cloud(timings,
                         CloudEndpoint::injected(QUrl(QStringLiteral("http://127.0.0.1:%1/none").arg(silent.serverPort()))),
                         &network, &gdtf);
        cloud.startCloudSync();
        QTRY_VERIFY_WITH_TIMEOUT(asked.load(), 60000);
        QVERIFY(cloud.worker()->isSyncInProgress());
        TestLog::start();
        const qint64 mark = TestLog::mark();
        ProgramClose(nullptr, nullptr, 120000, nullptr, &cloud).finish();
        QVERIFY(!cloud.worker()->isSyncInProgress());
        const QByteArray log = TestLog::since(mark);
        QVERIFY2(log.contains("Closing: the cloud sync is stopped"), log.constData());
        QVERIFY2(log.contains("Stop cloud sync"), log.constData());
    }

    // The page's OK to replace a package the library lists but does not hold here (only
    // in the cloud, or downloaded and deleted): the pick is imported in its place, once,
    // without the question coming back. One that was downloaded meanwhile (while the
    // question was open, or while the pick is read) is not replaced by a local import,
    // nor deleted: the import is refused, the download and its entry stay. So too for
    // the import of a key not listed at all whose download lands while the pick is read.
    void replaceOfAPackageNotHeldHere_data()
    {
        QTest::addColumn<int>("stored");      // -1: not listed when picked
        QTest::addColumn<QString>("downloaded");  // when the package is downloaded, if it is
        QTest::newRow("listed in the cloud") << int(Enums::CLOUD) << QString();
        QTest::newRow("downloaded and deleted") << int(Enums::DELETED) << QString();
        QTest::newRow("downloaded while the question was open") << int(Enums::CLOUD) << "question";
        QTest::newRow("downloaded while the pick is read") << int(Enums::CLOUD) << "reading";
        QTest::newRow("not listed, downloaded while the pick is read") << -1 << "reading";
    }
    void replaceOfAPackageNotHeldHere()
    {
        QFETCH(int, stored);
        QFETCH(QString, downloaded);
        const bool downloadedMeanwhile = !downloaded.isEmpty();
        const bool listedWhenPicked = stored >= 0;
        Controller *controller = Controller::getInstance();
        FwFilehandler *handler = FwFilehandler::getInstance();
        const QString key = "E_B_1.0.TovrekFirmware";
        const QString local = LibraryPaths::localRoot(LibraryPaths::Library::Firmware) + "/E/B/1.0/" + key;
        const QString downloadedCopy = LibraryPaths::downloadedRoot(LibraryPaths::Library::Firmware) + "/E/B/1.0/" + key;
        const auto cleanUp = qScopeGuard([&] {
            controller->setPackagePlacer([](const QString &path) { return ImportFileFromLocal::place(path, false); });
            const FwToken left = handler->getFwToken(key);
            if (!left.key.isEmpty())
                handler->removeAll({{key, left}});
            QDir(LibraryPaths::localRoot(LibraryPaths::Library::Firmware) + "/E").removeRecursively();
            QDir(LibraryPaths::downloadedRoot(LibraryPaths::Library::Firmware) + "/E").removeRecursively();
            controller->clearLastImportFilePath();
        });
        QTemporaryDir picked;
        pickedPackage(picked, "E");
        FwToken listed = token("E", "B", "1.0", Enums::FileSource(listedWhenPicked ? stored : int(Enums::CLOUD)));
        // the cloud's download: its copy, then its entry
        const auto download = [&] {
            FwToken got = listed;
            got.fileSource = Enums::DOWNLOADED;
            QDir().mkpath(QFileInfo(downloadedCopy).path());
            QFile copy(downloadedCopy);
            return copy.open(QIODevice::WriteOnly) && copy.write("downloaded package") == 18 && copy.flush()
                && handler->addToEntry(key, got) == FwFilehandler::Written;
        };
        std::atomic<bool> downloadedWhileReading{false};
        if (downloaded == "reading") {
            controller->setPackagePlacer([&](const QString &path) {
                downloadedWhileReading = download();
                return ImportFileFromLocal::place(path, false);
            });
        }
        if (listedWhenPicked)
            QVERIFY(handler->addToEntry(key, listed) != FwFilehandler::Failed);
        QCoreApplication::processEvents();
        controller->loadMapCloud();
        QSignalSpy exists(controller, &Controller::fileAlreadyExist);
        QSignalSpy importFailed(controller, &Controller::importFailed);
        controller->importFile(picked.filePath(key));
        QCOMPARE(exists.count(), listedWhenPicked ? 1 : 0);
        if (downloaded == "question") {
            QVERIFY(download());
            QCoreApplication::processEvents();
            controller->loadMapCloud();
        }
        if (listedWhenPicked)
            controller->replaceWithImport(key);
        QVERIFY(importEnded(controller));
        QCoreApplication::processEvents();
        QCOMPARE(exists.count(), listedWhenPicked ? 1 : 0);
        if (downloaded == "reading")
            QVERIFY(downloadedWhileReading);
        if (downloadedMeanwhile) {
            QCOMPARE(importFailed.count(), 1);
            QCOMPARE(handler->getFwToken(key).fileSource, Enums::DOWNLOADED);
            QFile copy(downloadedCopy);
            QVERIFY(copy.open(QIODevice::ReadOnly));
            QCOMPARE(copy.readAll(), QByteArray("downloaded package"));
            QVERIFY(!QFileInfo::exists(local));
        } else {
            QCOMPARE(importFailed.count(), 0);
            QCOMPARE(handler->getFwToken(key).fileSource, Enums::LOCAL);
            QVERIFY(QFile::exists(local));
        }
    }

    // The page's delete of the very package a running replacement is putting in place
    // (the user confirms the delete while the import still reads or copies): the
    // delete is refused and said, the replacement goes on, and the library ends with
    // the new package and its entry, never an entry without its file or a file without
    // its entry.
    void deleteWhileAReplacementRuns_data()
    {
        QTest::addColumn<bool>("placed");  // the delete comes once the new package is in place
        QTest::newRow("while the pick is read") << false;
        QTest::newRow("once the new package is in place") << true;
    }
    void deleteWhileAReplacementRuns()
    {
        QFETCH(bool, placed);
        Controller *controller = Controller::getInstance();
        FwFilehandler *handler = FwFilehandler::getInstance();
        const QString key = "D_B_1.0.TovrekFirmware";
        const QString package = LibraryPaths::localRoot(LibraryPaths::Library::Firmware) + "/D/B/1.0/" + key;
        QTemporaryDir present, newer;
        pickedPackage(present, "D", "1a2b");
        pickedPackage(newer, "D", "9f9f");
        controller->importFile(present.filePath(key));
        QVERIFY(importEnded(controller));
        QTRY_VERIFY(controller->getFwListMap().contains(key));
        QSignalSpy exists(controller, &Controller::fileAlreadyExist);
        controller->importFile(newer.filePath(key));
        QCOMPARE(exists.count(), 1);

        QSemaphore gate, inPlace;
        controller->setPackagePlacer([&](const QString &path) {
            if (!placed)
                gate.tryAcquire(1, 60000);
            ImportFileFromLocal::Placement placement = ImportFileFromLocal::place(path, false);
            if (placed) {
                inPlace.release();
                gate.tryAcquire(1, 60000);
            }
            return placement;
        });
        const auto restore = qScopeGuard([controller] {
            controller->setPackagePlacer([](const QString &path) { return ImportFileFromLocal::place(path, false); });
        });
        QSignalSpy errors(controller, &Controller::error);
        QSignalSpy importFailed(controller, &Controller::importFailed);
        QTimer::singleShot(0, controller, [&] {
            if (placed)
                inPlace.tryAcquire(1, 60000);
            controller->removeFromLocal(key);
            gate.release();
        });
        controller->replaceWithImport(key);
        QVERIFY(importEnded(controller));

        const auto cleanUp = qScopeGuard([&] {
            const FwToken left = handler->getFwToken(key);
            if (!left.key.isEmpty())
                handler->removeFromEntry(key, left);
            QDir(QFileInfo(package).path()).removeRecursively();
        });
        QCOMPARE(importFailed.count(), 0);
        QVERIFY(handler->getFwToken(key).deviceModelID.contains("9f9f", Qt::CaseInsensitive));
        QVERIFY(QFile::exists(package));
        QTRY_VERIFY(controller->getFwListMap().contains(key));
        QCOMPARE(QDir(QFileInfo(package).path()).entryList(QDir::Files | QDir::Hidden), QStringList{key});
        QCOMPARE(errors.count(), 1);
        QVERIFY2(errors.at(0).at(0).toString().contains(key), qPrintable(errors.at(0).at(0).toString()));
        // Once the import has ended the delete is taken.
        controller->clearLastImportFilePath();
        controller->removeFromLocal(key);
        QCOMPARE(errors.count(), 1);
        QTRY_VERIFY(!controller->getFwListMap().contains(key));
        QVERIFY(!QFileInfo::exists(package));
    }

    void oldToListFlag_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("listed");
        QTest::newRow("listed") << "O_B_1.0" << true;
        QTest::newRow("other case") << "o_b_1.0" << false;
        QTest::newRow("with extension") << "O_B_1.0.TovrekFirmware" << false;
        QTest::newRow("absent") << "O_B_2.0" << false;
        QTest::newRow("empty") << "" << false;
    }
    void oldToListFlag()
    {
        QFETCH(QString, name);
        QFETCH(bool, listed);
        Controller *controller = Controller::getInstance();
        const FwToken t = token("O", "B", "1.0", Enums::CLOUD);
        QCOMPARE(FwFilehandler::getInstance()->addToEntry(t.key, t) > 0, true);
        controller->loadMapCloud();
        QSignalSpy changed(controller, &Controller::isOldToListChanged);
        controller->setOldToListFlag(name);
        QCOMPARE(controller->isOldToList(), listed);
        controller->setOldToListFlag(name);  // announced even when unchanged
        QCOMPARE(changed.count(), 2);
        controller->loadMapCloud();  // re-evaluated with the remembered name
        QCOMPARE(changed.count(), 3);
        QCOMPARE(controller->isOldToList(), listed);
    }

    // Announcements made directly on another thread while the GUI thread reads: the
    // state changes on the GUI thread only, and ends as the last announcement.
    void announcementsFromAnotherThreadWhileTheGuiReads()
    {
        Controller *controller = Controller::getInstance();
        std::atomic<bool> done{false};
        QThread *worker = QThread::create([&] {
            for (int i = 0; i < 300; ++i) {
                controller->onFixtureInfoUpdated(tree({1 + i % 4, 2}));
                controller->onTFixtureInfoUpdated(tree({i % 3}));
                controller->loadMapCloud();
                controller->setOldToListFlag("O_B_1.0");
            }
            controller->onFixtureInfoUpdated(tree({5, 6}));
            done = true;
        });
        worker->start();
        qsizetype reads = 0;
        while (!done.load()) {
            reads += controller->seriesList().size() + controller->getFwListMap().size() +
                     controller->fixtureSeriesList().size();
            QCoreApplication::processEvents();
        }
        QVERIFY(worker->wait(60000));
        delete worker;
        Q_UNUSED(reads);
        QTRY_COMPARE(controller->seriesList(), tree({5, 6}));
        QCOMPARE(controller->fwFilesCount(), 11);
    }

    void packagePositionIsRelayedToThePage()
    {
        Controller *controller = Controller::getInstance();
        QSignalSpy trigger(controller, &Controller::triggerFwIndex);
        const FwToken t = token("P", "F", "1", Enums::CLOUD);
        QCOMPARE(FwFilehandler::getInstance()->addToEntry(t.key, t), 3);
        FwFilehandler::getInstance()->selectPackageByName(t.key);
        QCOMPARE(trigger.count(), 1);
    }
};

QTEST_MAIN(TestControllerLibrary)
#include "tst_ControllerLibrary.moc"
