#include <QtTest>

#include <QDesktopServices>
#include <QSemaphore>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextDocument>

#include <atomic>
#include <memory>
#include <thread>

#include "TestLog.h"
#include "DesktopOpenRecorder.h"
#include "TestEnvironment.h"
#include "platform/FolderChooser.h"
#include "platform/OpenWithChooser.h"
#include "utility/LibraryPaths.h"
#include "utility/LineText.h"
#include "library/ImportFileFromLocal.h"
#include "library/ParseXML.h"
#include "library/PartsFinderController.h"
#include "library/PfFileHandler.h"

// One namespace per test file: the area's test files are compiled together.
namespace tst_PartsFinderController {

namespace {
using TestEnvironment::writeFile;
using Library = LibraryPaths::Library;


QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct ChooserLog
{
    QStringList captions;
    QStringList startFolders;
    QString answer;
};

class FolderChooserDouble : public FolderChooser
{
public:
    explicit FolderChooserDouble(std::shared_ptr<ChooserLog> log) : m_log(std::move(log)) {}
    QString chooseFolder(const QString &caption, const QString &startFolder) override
    {
        m_log->captions << caption;
        m_log->startFolders << startFolder;
        return m_log->answer;
    }

private:
    std::shared_ptr<ChooserLog> m_log;
};

class OpenWithDouble : public OpenWithChooser
{
public:
    explicit OpenWithDouble(std::shared_ptr<QStringList> asked) : m_asked(std::move(asked)) {}
    bool openWith(const QString &localFile) override
    {
        *m_asked << localFile;
        return true;
    }

private:
    std::shared_ptr<QStringList> m_asked;
};
} // namespace


// The parts finder controller over a data folder filled by the real library handler
// with packages made by package creation.
class TestPartsFinderController : public QObject
{
    Q_OBJECT

    QTemporaryDir m_picked;  // the user's own files (package sources, export targets)
    std::unique_ptr<PfFileHandler> m_handler;
    std::unique_ptr<PartsFinderController> m_controller;
    std::shared_ptr<ChooserLog> m_chooser;
    std::shared_ptr<QStringList> m_openWith;
    DesktopOpenRecorder m_urls;

    static QString localPackage(const QString &r, const QString &p, const QString &c)
    {
        return LibraryPaths::localRoot(Library::PartsFinder) + "/" + r + "/" + p + "/" + c + "/" + r + "_" + p + "_" + c
               + ".TovrekPartsFinder";
    }

    // Where enter() puts the package r_p_c of a source: a DOWNLOADED one in the
    // downloaded library, any other in the local one.
    static QString enteredPackage(const QString &r, const QString &p, const QString &c, Enums::FileSource source)
    {
        if (source != Enums::DOWNLOADED)
            return localPackage(r, p, c);
        return LibraryPaths::downloadedRoot(Library::PartsFinder) + "/" + r + "/" + p + "/" + c + "/" + r + "_" + p + "_"
               + c + ".TovrekPartsFinder";
    }

    // Makes a package in the local library through package creation; payloads and
    // notes are file names with contents. The package's key, or empty.
    QString create(const QString &r, const QString &p, const QString &c,
                   const QList<std::pair<QString, QByteArray>> &payloads,
                   const QList<std::pair<QString, QByteArray>> &notes = {}, const QStringList &ids = {"1a2b"})
    {
        QTemporaryDir sources;
        QStringList payloadPaths, notePaths;
        for (const auto &[name, bytes] : payloads)
            payloadPaths << writeFile(sources.filePath(name), bytes);
        for (const auto &[name, bytes] : notes)
            notePaths << writeFile(sources.filePath(name), bytes);
        ParseXML creator;
        return creator.partsFinder_createXMLAndCompressPackage(r, p, c, ids, notePaths.join(','), payloadPaths.join(','),
                                                                "Ann : note");
    }

    // Creates the package and enters it in the index with the given source; a
    // DOWNLOADED package moves to the downloaded library.
    QString enter(const QString &r, const QString &p, const QString &c, Enums::FileSource source,
                  const QList<std::pair<QString, QByteArray>> &payloads = {{"manual.pdf", "%PDF-1.4 manual"}},
                  const QList<std::pair<QString, QByteArray>> &notes = {})
    {
        const QString key = create(r, p, c, payloads, notes);
        if (key.isEmpty())
            return key;
        if (source == Enums::DOWNLOADED) {
            const QString target = enteredPackage(r, p, c, source);
            QDir().mkpath(QFileInfo(target).path());
            QFile::rename(localPackage(r, p, c), target);
            QDir(LibraryPaths::localRoot(Library::PartsFinder) + "/" + r).removeRecursively();
        }
        PfToken token = entryToken(r, p, c, source);
        token.key = key;
        if (m_handler->addOrUpdateToEntries(key, token, QString()) != PfFileHandler::Written)
            return QString();
        return key;
    }

    // The index entry of the package r_p_c with the given source.
    static PfToken entryToken(const QString &r, const QString &p, const QString &c, Enums::FileSource source)
    {
        PfToken token;
        token.key = r + "_" + p + "_" + c + ".TovrekPartsFinder";
        token.path = "/" + r + "/" + p + "/" + c;
        token.authorAndComment = "Ann : note";
        token.deviceModelIDs = "0x1A2B";
        token.range = r;
        token.product = p;
        token.component = c;
        token.payloadType = "PDF";
        token.fileSource = source;
        return token;
    }

    QString entryOf(const QString &key)
    {
        return m_controller->getPfCloudEntries().value(key).toString();
    }

    // An import's outcome is told when its worker has ended (or its controller went).
    bool importEnded()
    {
        return QTest::qWaitFor([this] { return !m_controller || !m_controller->packageImportRunning(); }, 120000);
    }

    // A package made by package creation and moved out of the library into the
    // user's folder, as a user would pick it for an import; its path.
    QString pickedPackage(const QString &r, const QString &p, const QString &c, const QString &folder)
    {
        const QString key = create(r, p, c, {{"manual.pdf", "pdf"}});
        if (key.isEmpty())
            return QString();
        const QString picked = m_picked.filePath(folder + "/" + key);
        QDir().mkpath(QFileInfo(picked).path());
        QFile::remove(picked);
        if (!QFile::rename(localPackage(r, p, c), picked))
            return QString();
        QDir(LibraryPaths::localRoot(Library::PartsFinder) + "/" + r).removeRecursively();
        return picked;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_picked.isValid());
        TestLog::start();
        QDesktopServices::setUrlHandler("file", &m_urls, "open");
    }
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler("file"); }

    void init()
    {
        QDir(LibraryPaths::dataFolder()).removeRecursively();
        for (const QString &folder : {LibraryPaths::indexFolder(), LibraryPaths::localRoot(Library::PartsFinder),
                                      LibraryPaths::downloadedRoot(Library::PartsFinder)})
            QVERIFY(QDir().mkpath(folder));
        m_controller.reset();
        m_handler = std::make_unique<PfFileHandler>();
        m_controller = std::make_unique<PartsFinderController>(m_handler.get());
        m_chooser = std::make_shared<ChooserLog>();
        m_openWith = std::make_shared<QStringList>();
        m_controller->setFolderChooser(std::make_unique<FolderChooserDouble>(m_chooser));
        m_controller->setOpenWithChooser(std::make_unique<OpenWithDouble>(m_openWith));
        m_urls.opened.clear();
    }

    // ---- import ----------------------------------------------------------------------------

    void importTable_data()
    {
        QTest::addColumn<QString>("folder");  // below the picked folder; empty: no file
        QTest::addColumn<bool>("asUrl");
        QTest::addColumn<bool>("imported");
        QTest::newRow("file URL with a space") << "my parts" << true << true;
        QTest::newRow("file URL with a percent sign") << "100% parts" << true << true;
        QTest::newRow("plain path") << "plain" << false << true;
        QTest::newRow("empty") << QString() << false << false;
    }
    void importTable()
    {
        QFETCH(QString, folder);
        QFETCH(bool, asUrl);
        QFETCH(bool, imported);
        QString picked;
        if (!folder.isEmpty()) {
            const QString key = create("R", "P", "C", {{"manual.pdf", "pdf"}});
            QCOMPARE(key, QStringLiteral("R_P_C.TovrekPartsFinder"));
            picked = m_picked.filePath(folder + "/" + key);
            QDir().mkpath(QFileInfo(picked).path());
            QFile::remove(picked);
            QVERIFY(QFile::rename(localPackage("R", "P", "C"), picked));
            QDir(LibraryPaths::localRoot(Library::PartsFinder) + "/R").removeRecursively();
        }
        QSignalSpy failed(m_controller.get(), &PartsFinderController::importFailed);
        QSignalSpy trigger(m_controller.get(), &PartsFinderController::triggerPfIndex);
        QSignalSpy updated(m_controller.get(), &PartsFinderController::partsFinderListUpdated);
        const QString text = picked.isEmpty() ? QString() : asUrl ? QUrl::fromLocalFile(picked).toString(QUrl::FullyEncoded) : picked;
        if (asUrl)
            QVERIFY(text.contains("%20") || text.contains("%25"));
        m_controller->importFile(text);
        QVERIFY(importEnded());
        QCOMPARE(failed.count(), imported ? 0 : 1);
        QCOMPARE(m_controller->getLastImportFilePath(), picked);
        if (!imported)
            return;
        QVERIFY(QFile::exists(localPackage("R", "P", "C")));
        QCOMPARE(m_handler->getPfToken("R_P_C.TovrekPartsFinder").fileSource, quint32(Enums::LOCAL));
        QVERIFY(!entryOf("R_P_C.TovrekPartsFinder").isEmpty());
        QCOMPARE(m_controller->pfFilesCount(), 1);
        QCOMPARE(updated.count(), 1);
        // the imported package is selected through the handler
        QCOMPARE(trigger.count(), 1);
        QCOMPARE(trigger.at(0), (QList<QVariant>{0, 0, 0}));
        QCOMPARE(m_controller->rangeList().size(), 1);
    }

    // A pick whose file name holds a character that would break the line it is shown
    // on is refused before anything is read, told with the name escaped: its key would
    // be that name, shown raw in the list and in every message naming it. A package
    // whose descriptor carries the same name would otherwise be imported.
    void importOfANameThatBreaksItsLine_data()
    {
        QTest::addColumn<QString>("component");
        QTest::addColumn<bool>("madeSo");  // the descriptor carries the name (else renamed)
        QTest::newRow("tab") << "C\tX" << true;
        QTest::newRow("escape") << "C\x1bX" << true;
        QTest::newRow("line break") << "C\nX" << false;
    }
    void importOfANameThatBreaksItsLine()
    {
        QFETCH(QString, component);
        QFETCH(bool, madeSo);
        QString picked = pickedPackage("R", "P", madeSo ? component : QStringLiteral("C"), "odd");
        QVERIFY(!picked.isEmpty());
        const QString key = "R_P_" + component + ".TovrekPartsFinder";
        if (!madeSo) {
            const QString renamed = QFileInfo(picked).path() + "/" + key;
            QVERIFY(QFile::rename(picked, renamed));
            picked = renamed;
        }
        QSignalSpy refused(m_controller.get(), &PartsFinderController::importRefused);
        QSignalSpy failed(m_controller.get(), &PartsFinderController::importFailed);
        m_controller->importFile(QUrl::fromLocalFile(picked).toString(QUrl::FullyEncoded));
        QVERIFY(importEnded());
        QCOMPARE(refused.count(), 1);
        const QString told = refused.at(0).at(0).toString();
        QCOMPARE(told, LineText::escaped(key)
                           + " was not imported: its file name holds a line break, tab or other control or invisible "
                             "character. Rename the file and import it again.");
        QVERIFY(!LineText::breaksLine(told));
        QCOMPARE(failed.count(), 0);
        QCOMPARE(m_handler->getPfToken(key).key, QString());
        QVERIFY(!QFileInfo::exists(LibraryPaths::localRoot(Library::PartsFinder) + "/R"));
        QCOMPARE(m_controller->getLastImportFilePath(), QString());
    }

    // A key already in the index: DOWNLOADED fails; LOCAL, CLOUD and DELETED ask, and
    // the page's confirmation imports the pick in place of the listed package, once.
    void keyAlreadyPresent_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<bool>("asks");
        QTest::newRow("DOWNLOADED") << int(Enums::DOWNLOADED) << false;
        QTest::newRow("LOCAL") << int(Enums::LOCAL) << true;
        QTest::newRow("CLOUD") << int(Enums::CLOUD) << true;
        QTest::newRow("DELETED") << int(Enums::DELETED) << true;
    }
    void keyAlreadyPresent()
    {
        QFETCH(int, source);
        QFETCH(bool, asks);
        const QString key = create("R", "P", "C", {{"manual.pdf", "pdf"}});
        const QString picked = m_picked.filePath("again/" + key);
        QDir().mkpath(QFileInfo(picked).path());
        QFile::remove(picked);
        QVERIFY(QFile::copy(localPackage("R", "P", "C"), picked));
        if (source != Enums::LOCAL)
            QDir(LibraryPaths::localRoot(Library::PartsFinder) + "/R").removeRecursively();
        QCOMPARE(enter("R", "P", "C", Enums::FileSource(source)), key);
        if (source == Enums::CLOUD || source == Enums::DELETED)
            QDir(LibraryPaths::localRoot(Library::PartsFinder) + "/R").removeRecursively();

        QSignalSpy failed(m_controller.get(), &PartsFinderController::importFailed);
        QSignalSpy exists(m_controller.get(), &PartsFinderController::importFileAlreadyExist);
        QSignalSpy trigger(m_controller.get(), &PartsFinderController::triggerPfIndex);
        m_controller->importFile(QUrl::fromLocalFile(picked).toString(QUrl::FullyEncoded));
        QCOMPARE(failed.count(), asks ? 0 : 1);
        QCOMPARE(exists.count(), asks ? 1 : 0);
        QCOMPARE(trigger.count(), 1);  // the present package is selected
        if (!asks)
            return;
        QCOMPARE(exists.at(0).at(0).toString(), key);

        // the page's OK: the remembered file replaces the present package
        m_controller->replaceWithImport(key);
        QVERIFY(importEnded());
        QCOMPARE(exists.count(), 1);
        QCOMPARE(failed.count(), 0);
        QCOMPARE(m_handler->getPfToken(key).fileSource, quint32(Enums::LOCAL));
        QVERIFY(QFile::exists(localPackage("R", "P", "C")));
    }

    // The page's OK to replace a package the library lists but does not hold here (only
    // in the cloud, or downloaded and deleted): the pick is imported in its place, once,
    // without the question coming back. One downloaded while the question was open, or
    // while the pick is read, is not replaced by a local import, nor deleted: the import
    // is refused.
    void replaceOfAPackageNotHeldHere_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("downloaded");  // when the package is downloaded, if it is
        QTest::newRow("listed in the cloud") << int(Enums::CLOUD) << QString();
        QTest::newRow("downloaded and deleted") << int(Enums::DELETED) << QString();
        QTest::newRow("downloaded while the question was open") << int(Enums::CLOUD) << "question";
        QTest::newRow("downloaded while the pick is read") << int(Enums::CLOUD) << "reading";
    }
    void replaceOfAPackageNotHeldHere()
    {
        QFETCH(int, stored);
        QFETCH(QString, downloaded);
        const bool downloadedMeanwhile = !downloaded.isEmpty();
        const QString picked = pickedPackage("R", "P", "C", "picked");
        QVERIFY(!picked.isEmpty());
        const QString key = "R_P_C.TovrekPartsFinder";
        const QString downloadedCopy = LibraryPaths::downloadedRoot(Library::PartsFinder) + "/R/P/C/" + key;
        PfToken listed = entryToken("R", "P", "C", Enums::FileSource(stored));
        // the cloud's download: its copy, then its entry
        const auto download = [&] {
            PfToken got = listed;
            got.fileSource = Enums::DOWNLOADED;
            return !writeFile(downloadedCopy, "downloaded package").isEmpty()
                && m_handler->addOrUpdateToEntries(key, got, QString()) == PfFileHandler::Written;
        };
        std::atomic<bool> downloadedWhileReading{false};
        if (downloaded == "reading") {
            m_controller->setPackagePlacer([&](const QString &path) {
                downloadedWhileReading = download();
                return ImportFileFromLocal::place(path, true);
            });
        }
        QCOMPARE(m_handler->addOrUpdateToEntries(key, listed, QString()), int(PfFileHandler::Written));
        QSignalSpy exists(m_controller.get(), &PartsFinderController::importFileAlreadyExist);
        QSignalSpy failed(m_controller.get(), &PartsFinderController::importFailed);
        m_controller->importFile(QUrl::fromLocalFile(picked).toString(QUrl::FullyEncoded));
        QCOMPARE(exists.count(), 1);
        if (downloaded == "question")
            QVERIFY(download());
        m_controller->replaceWithImport(key);
        QVERIFY(importEnded());
        QCoreApplication::processEvents();
        QCOMPARE(exists.count(), 1);
        if (downloaded == "reading")
            QVERIFY(downloadedWhileReading);
        if (downloadedMeanwhile) {
            QCOMPARE(failed.count(), 1);
            QCOMPARE(m_handler->getPfToken(key).fileSource, quint32(Enums::DOWNLOADED));
            QCOMPARE(readFile(downloadedCopy), QByteArray("downloaded package"));
            QVERIFY(!QFileInfo::exists(localPackage("R", "P", "C")));
        } else {
            QCOMPARE(failed.count(), 0);
            QCOMPARE(m_handler->getPfToken(key).fileSource, quint32(Enums::LOCAL));
            QVERIFY(QFile::exists(localPackage("R", "P", "C")));
            // the page's own list says so too: a next pick of the key is asked about
            QCOMPARE(PfFileHandler::tokenFromEntry(key, entryOf(key)).fileSource, quint32(Enums::LOCAL));
        }
    }

    // The page's OK to "already exists" takes the present package away only by putting
    // the new one in its place: a pick that cannot be imported leaves the present
    // package and its entry as they were, and the import is reported failed; a good
    // pick replaces the package and its entry. A good pick whose entry cannot be
    // written is no import either: the present package comes back byte for byte and
    // nothing else is left beside it.
    void replaceWithAPick_data()
    {
        QTest::addColumn<QByteArray>("picked"); // empty: another package of the same key
        QTest::addColumn<bool>("indexWritable");
        QTest::addColumn<bool>("replaces");
        QTest::newRow("not a package") << QByteArray("not a package") << true << false;
        QTest::newRow("empty file") << QByteArray("") << true << false;
        QTest::newRow("another package") << QByteArray() << true << true;
        QTest::newRow("another package, index not writable") << QByteArray() << false << false;
    }
    void replaceWithAPick()
    {
        QFETCH(QByteArray, picked);
        QFETCH(bool, indexWritable);
        QFETCH(bool, replaces);
        QString path;
        if (picked.isNull()) {
            const QString key = create("R", "P", "C", {{"manual.pdf", "%PDF-1.4 newer"}}, {}, {"9f9f"});
            QCOMPARE(key, QStringLiteral("R_P_C.TovrekPartsFinder"));
            path = m_picked.filePath("newer/" + key);
            QDir().mkpath(QFileInfo(path).path());
            QFile::remove(path);
            QVERIFY(QFile::rename(localPackage("R", "P", "C"), path));
            QDir(LibraryPaths::localRoot(Library::PartsFinder) + "/R").removeRecursively();
        }
        const QString key = enter("R", "P", "C", Enums::LOCAL);
        QVERIFY(!key.isEmpty());
        const QByteArray bytes = readFile(localPackage("R", "P", "C"));
        QVERIFY(!bytes.isEmpty());
        const QString entry = entryOf(key);
        const QString index = LibraryPaths::indexFile(Library::PartsFinder);
        const QByteArray indexBytes = readFile(index);
        QVERIFY(!indexBytes.isEmpty());
        if (!picked.isNull())
            path = writeFile(m_picked.filePath("damaged/" + key), picked);
        QVERIFY(!path.isEmpty());
        const QByteArray pickedBytes = readFile(path);
        QSignalSpy failed(m_controller.get(), &PartsFinderController::importFailed);
        QSignalSpy exists(m_controller.get(), &PartsFinderController::importFileAlreadyExist);
        m_controller->importFile(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
        QCOMPARE(exists.count(), 1);
        QCOMPARE(failed.count(), 0);

        // the page's OK; a folder where the index file belongs makes its write fail
        if (!indexWritable) {
            QVERIFY(QFile::rename(index, index + ".kept"));
            QVERIFY(QDir().mkpath(index));
        }
        m_controller->replaceWithImport(key);
        QVERIFY(importEnded());
        if (!indexWritable) {
            QVERIFY(QDir().rmdir(index));
            QVERIFY(QFile::rename(index + ".kept", index));
        }
        QCOMPARE(failed.count(), replaces ? 0 : 1);
        QCOMPARE(readFile(localPackage("R", "P", "C")), replaces ? pickedBytes : bytes);
        QCOMPARE(QDir(QFileInfo(localPackage("R", "P", "C")).path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{key});
        QCOMPARE(m_handler->getPfToken(key).fileSource, quint32(Enums::LOCAL));
        if (replaces) {
            QVERIFY2(entryOf(key) != entry && entryOf(key).contains("9F9F", Qt::CaseInsensitive), qPrintable(entryOf(key)));
        } else {
            QCOMPARE(entryOf(key), entry);
            QCOMPARE(readFile(index), indexBytes);
        }
    }

    // An import whose package is in place but whose entry cannot be written is no
    // import: the page hears that it failed.
    void importWhoseEntryCannotBeWritten()
    {
        const QString key = create("R", "P", "C", {{"manual.pdf", "pdf"}});
        QCOMPARE(key, QStringLiteral("R_P_C.TovrekPartsFinder"));
        const QString picked = m_picked.filePath("unindexed/" + key);
        QDir().mkpath(QFileInfo(picked).path());
        QFile::remove(picked);
        QVERIFY(QFile::rename(localPackage("R", "P", "C"), picked));
        QDir(LibraryPaths::localRoot(Library::PartsFinder) + "/R").removeRecursively();
        // A folder where the index file belongs: the index cannot be read or written.
        const QString index = LibraryPaths::indexFile(Library::PartsFinder);
        QFile::remove(index);
        QVERIFY(QDir().mkpath(index));
        QSignalSpy failed(m_controller.get(), &PartsFinderController::importFailed);
        m_controller->importFile(QUrl::fromLocalFile(picked).toString(QUrl::FullyEncoded));
        QVERIFY(importEnded());
        QCOMPARE(failed.count(), 1);
        QVERIFY(entryOf(key).isEmpty());
        // nor is the package left in the library without its entry
        QVERIFY(!QFile::exists(localPackage("R", "P", "C")));
    }

    // Reading a package and copying it into the library take as long as the package
    // is large: the window goes on with its events meanwhile. A second pick or a
    // replacement asked for then is refused (the running import keeps its pick, which
    // the list selects once its entry is written); a controller that goes lets the
    // import finish with its entry written.
    void importLeavesTheWindowLive_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<int>("refused");
        QTest::newRow("nothing asked") << "nothing" << 0;
        QTest::newRow("a second pick") << "pick" << 1;
        QTest::newRow("a replacement") << "replace" << 1;
        QTest::newRow("the controller goes") << "goes" << 0;
    }
    void importLeavesTheWindowLive()
    {
        QFETCH(QString, meanwhile);
        QFETCH(int, refused);
        const QString picked = pickedPackage("R", "P", "C", "first");
        const QString other = pickedPackage("Q", "P", "C", "second");
        QVERIFY(!picked.isEmpty() && !other.isEmpty());
        const QString key = "R_P_C.TovrekPartsFinder";
        // The window's event loop opens the gate; an import that held that thread up
        // would never see it open.
        QSemaphore gate;
        std::atomic<bool> eventsRanDuringTheImport{false};
        m_controller->setPackagePlacer([&](const QString &path) {
            eventsRanDuringTheImport = gate.tryAcquire(1, 60000);
            return ImportFileFromLocal::place(path, true);
        });
        QSignalSpy failed(m_controller.get(), &PartsFinderController::importFailed);
        QSignalSpy trigger(m_controller.get(), &PartsFinderController::triggerPfIndex);
        bool runningMeanwhile = false;
        QTimer::singleShot(0, this, [&] {
            runningMeanwhile = m_controller->packageImportRunning();
            if (meanwhile == "pick")
                m_controller->importFile(QUrl::fromLocalFile(other).toString(QUrl::FullyEncoded));
            else if (meanwhile == "replace")
                m_controller->replaceWithImport(key);
            gate.release();
            if (meanwhile == "goes")
                m_controller.reset();
        });
        m_controller->importFile(QUrl::fromLocalFile(picked).toString(QUrl::FullyEncoded));
        QVERIFY(importEnded());
        QVERIFY(eventsRanDuringTheImport);
        QVERIFY(runningMeanwhile);
        QCOMPARE(failed.count(), refused);
        QCOMPARE(m_handler->getPfToken(key).fileSource, quint32(Enums::LOCAL));
        QVERIFY(QFile::exists(localPackage("R", "P", "C")));
        QCOMPARE(m_handler->getPfToken("Q_P_C.TovrekPartsFinder").key, QString());
        QVERIFY(!QFileInfo::exists(LibraryPaths::localRoot(Library::PartsFinder) + "/Q"));
        if (!m_controller)
            return;
        QCOMPARE(trigger.count(), 1);
        QCOMPARE(m_controller->getLastImportFilePath(), picked);
    }

    // The page's delete of the very package a running replacement is putting in place:
    // the delete is refused and said, and the library ends with the new package and its
    // entry, never an entry without its file or a delete undone without a word.
    void deleteWhileAReplacementRuns_data()
    {
        QTest::addColumn<bool>("placed");  // the delete comes once the new package is in place
        QTest::newRow("while the pick is read") << false;
        QTest::newRow("once the new package is in place") << true;
    }
    void deleteWhileAReplacementRuns()
    {
        QFETCH(bool, placed);
        const QString key = create("R", "P", "C", {{"manual.pdf", "%PDF-1.4 newer"}}, {}, {"9f9f"});
        QCOMPARE(key, QStringLiteral("R_P_C.TovrekPartsFinder"));
        const QString newer = m_picked.filePath("newer/" + key);
        QDir().mkpath(QFileInfo(newer).path());
        QFile::remove(newer);
        QVERIFY(QFile::rename(localPackage("R", "P", "C"), newer));
        QDir(LibraryPaths::localRoot(Library::PartsFinder) + "/R").removeRecursively();
        QCOMPARE(enter("R", "P", "C", Enums::LOCAL), key);
        QSignalSpy exists(m_controller.get(), &PartsFinderController::importFileAlreadyExist);
        m_controller->importFile(QUrl::fromLocalFile(newer).toString(QUrl::FullyEncoded));
        QCOMPARE(exists.count(), 1);

        QSemaphore gate, inPlace;
        m_controller->setPackagePlacer([&](const QString &path) {
            if (!placed)
                gate.tryAcquire(1, 60000);
            ImportFileFromLocal::Placement placement = ImportFileFromLocal::place(path, true);
            if (placed) {
                inPlace.release();
                gate.tryAcquire(1, 60000);
            }
            return placement;
        });
        QSignalSpy refused(m_controller.get(), &PartsFinderController::removalRefused);
        QSignalSpy failed(m_controller.get(), &PartsFinderController::importFailed);
        QTimer::singleShot(0, this, [&] {
            if (placed)
                inPlace.tryAcquire(1, 60000);
            m_controller->removeFromLocal(key);
            gate.release();
        });
        m_controller->replaceWithImport(key);
        QVERIFY(importEnded());

        QCOMPARE(failed.count(), 0);
        QVERIFY2(entryOf(key).contains("9F9F", Qt::CaseInsensitive), qPrintable(entryOf(key)));
        QVERIFY(QFile::exists(localPackage("R", "P", "C")));
        QCOMPARE(refused.count(), 1);
        QVERIFY2(refused.at(0).at(0).toString().contains(key), qPrintable(refused.at(0).at(0).toString()));
        // Once the import has ended the delete is taken.
        m_controller->removeFromLocal(key);
        QCOMPARE(refused.count(), 1);
        QCOMPARE(m_handler->getPfToken(key).key, QString());
        QVERIFY(!QFile::exists(localPackage("R", "P", "C")));
    }

    // A delete while the package's notes are being unpacked into its folder waits for
    // that unpacking: what it writes there goes with the package, and nothing is told
    // as left behind.
    void deleteWhileTheNotesAreUnpacked()
    {
        const QString key = enter("R", "P", "C", Enums::LOCAL);
        QVERIFY(!key.isEmpty());
        const QString folder = QFileInfo(localPackage("R", "P", "C")).path();
        const auto gate = std::make_shared<QSemaphore>();
        const auto started = std::make_shared<QSemaphore>();
        // As the real unpacking does, the notes are written into the package's folder,
        // made again when it is not there.
        m_controller->setReadMeExtractor([gate, started](const QString &, const QString &into) {
            started->release();
            gate->tryAcquire(1, 60000);
            QDir().mkpath(into);
            QFile notes(into + "/notes.txt");
            if (notes.open(QIODevice::WriteOnly))
                notes.write("notes");
            return QStringList{into + "/notes.txt"};
        });
        const auto restore = qScopeGuard([this, gate] {
            gate->release(8);
            m_controller->waitForReadMeReads(-1);
        });
        QSignalSpy refused(m_controller.get(), &PartsFinderController::removalRefused);
        QSignalSpy readMe(m_controller.get(), &PartsFinderController::setReadMe);
        m_controller->showReadMe("/R/P/C/" + key, Enums::LOCAL);
        QVERIFY(started->tryAcquire(1, 60000));
        m_controller->removeFromLocal(key);
        gate->release();
        QTRY_COMPARE_WITH_TIMEOUT(readMe.count(), 1, 60000);
        QTRY_VERIFY(entryOf(key).isEmpty());
        QCOMPARE(m_handler->getPfToken(key).key, QString());
        QVERIFY2(refused.isEmpty(), refused.isEmpty() ? "" : qPrintable(refused.first().first().toString()));
        QVERIFY(!QFileInfo::exists(folder));
    }

    // A delete the library cannot write (a folder stands where its index file belongs)
    // is said, and the package and its entry stay until a delete that can be written
    // takes them out; a local package goes, a downloaded one stays listed as deleted.
    void deleteTheIndexCannotTake_data()
    {
        QTest::addColumn<int>("source");
        QTest::newRow("a local package") << int(Enums::LOCAL);
        QTest::newRow("a downloaded package") << int(Enums::DOWNLOADED);
    }
    void deleteTheIndexCannotTake()
    {
        QFETCH(int, source);
        const QString key = enter("R", "P", "C", Enums::FileSource(source));
        QVERIFY(!key.isEmpty());
        const QString package = enteredPackage("R", "P", "C", Enums::FileSource(source));
        QVERIFY(QFile::exists(package));
        const QString entry = entryOf(key);
        QVERIFY(!entry.isEmpty());
        const QString index = LibraryPaths::indexFile(Library::PartsFinder);
        const QByteArray indexBytes = readFile(index);
        QVERIFY(QFile::remove(index));
        QVERIFY(QDir().mkpath(index));
        QSignalSpy refused(m_controller.get(), &PartsFinderController::removalRefused);
        m_controller->removeFromLocal(key);
        QCOMPARE(refused.count(), 1);
        QVERIFY2(refused.at(0).at(0).toString().contains(key), qPrintable(refused.at(0).at(0).toString()));
        QVERIFY(QFile::exists(package));
        QCOMPARE(entryOf(key), entry);
        QVERIFY(QDir(index).removeRecursively());
        QVERIFY(!writeFile(index, indexBytes).isEmpty());

        m_controller->removeFromLocal(key);
        QCOMPARE(refused.count(), 1);
        QVERIFY(!QFile::exists(package));
        if (source == Enums::LOCAL)
            QCOMPARE(m_handler->getPfToken(key).key, QString());
        else
            QCOMPARE(m_handler->getPfToken(key).fileSource, quint32(Enums::DELETED));
    }

    // The data folder (the libraries and their indexes) removed or replaced by a file
    // while the page is open. An import makes the folders again and takes the package
    // in; where they cannot be made it fails and says so. A delete of a package that
    // went with the folder is told, never taken as done, with the folder that went (not
    // as a library that cannot be written); it makes no folder again. Nothing is made in
    // place of the file.
    void dataFolderGoneWhileRunning_data()
    {
        QTest::addColumn<bool>("replacedByFile");
        QTest::addColumn<bool>("import");
        QTest::newRow("removed, then an import") << false << true;
        QTest::newRow("replaced by a file, then an import") << true << true;
        QTest::newRow("removed, then a delete") << false << false;
        QTest::newRow("replaced by a file, then a delete") << true << false;
    }
    void dataFolderGoneWhileRunning()
    {
        QFETCH(bool, replacedByFile);
        QFETCH(bool, import);
        const QString key = "R_P_C.TovrekPartsFinder";
        const QString picked = import ? pickedPackage("R", "P", "C", "gone") : QString();
        if (import)
            QVERIFY(!picked.isEmpty());
        else
            QCOMPARE(enter("R", "P", "C", Enums::LOCAL), key);
        const QString data = LibraryPaths::dataFolder();
        QVERIFY(QDir(data).removeRecursively());
        if (replacedByFile)
            QVERIFY(!writeFile(data, "not a folder").isEmpty());
        if (import) {
            QSignalSpy failed(m_controller.get(), &PartsFinderController::importFailed);
            m_controller->importFile(picked);
            QVERIFY(importEnded());
            QCOMPARE(failed.count(), replacedByFile ? 1 : 0);
            QVERIFY(QFile::exists(picked));
            if (!replacedByFile) {
                QVERIFY(QFile::exists(localPackage("R", "P", "C")));
                QCOMPARE(m_handler->getPfToken(key).fileSource, quint32(Enums::LOCAL));
                QVERIFY(!entryOf(key).isEmpty());
            }
        } else {
            QSignalSpy refused(m_controller.get(), &PartsFinderController::removalRefused);
            m_controller->removeFromLocal(key);
            QCOMPARE(refused.count(), 1);
            QCOMPARE(refused.at(0).at(0).toString(),
                     key + " could not be deleted: the library folder " + data
                         + (replacedByFile ? " is a file, not a folder." : " is gone."));
            QCOMPARE(QFileInfo::exists(data), replacedByFile);
        }
        QCOMPARE(QFileInfo(data).isFile(), replacedByFile);
        if (replacedByFile) {
            QCOMPARE(readFile(data), QByteArray("not a folder"));
            QVERIFY(QFile::remove(data));
        }
    }

    // A delete whose files stay on disk (the immutable mark stops even root) is told as
    // not fully deleted, whether the package itself or a file unpacked beside it stays;
    // the entry goes either way, as the index was written.
    void deleteWhoseFilesStay_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("marked");  // empty: the package file
        QTest::addColumn<QString>("told");
        const QString file = " was not fully deleted: its file could not be removed from the library folder.";
        const QString files = " was not fully deleted: some of its files could not be removed from the library folder.";
        QTest::newRow("local package file") << int(Enums::LOCAL) << QString() << file;
        QTest::newRow("downloaded package file") << int(Enums::DOWNLOADED) << QString() << file;
        QTest::newRow("unpacked payload of a local package") << int(Enums::LOCAL) << "manual.pdf" << files;
        QTest::newRow("unpacked payload of a downloaded package") << int(Enums::DOWNLOADED) << "manual.pdf" << files;
    }
    void deleteWhoseFilesStay()
    {
        QFETCH(int, source);
        QFETCH(QString, marked);
        QFETCH(QString, told);
        const QString key = enter("R", "P", "C", Enums::FileSource(source));
        QVERIFY(!key.isEmpty());
        const QString package = enteredPackage("R", "P", "C", Enums::FileSource(source));
        const QString file = marked.isEmpty() ? package : QFileInfo(package).path() + "/" + marked;
        if (!marked.isEmpty())
            QVERIFY(!writeFile(file, "%PDF-1.4 manual").isEmpty());
        if (!TestEnvironment::setImmutable(file, true))
            QSKIP("the immutable mark is not available here (it needs root and a file system that keeps it)");
        auto restore = qScopeGuard([&] { TestEnvironment::setImmutable(file, false); });
        QSignalSpy refused(m_controller.get(), &PartsFinderController::removalRefused);
        m_controller->removeFromLocal(key);
        QVERIFY(QFile::exists(file));
        QCOMPARE(refused.count(), 1);
        QCOMPARE(refused.at(0).at(0).toString(), key + told);
        if (source == Enums::LOCAL)
            QCOMPARE(m_handler->getPfToken(key).key, QString());
        else
            QCOMPARE(m_handler->getPfToken(key).fileSource, quint32(Enums::DELETED));
    }

    // A pick from inside the library is the library's own copy: it is refused before
    // "replace?" is asked, so the page's OK can never delete the file being imported.
    void pickFromInsideTheLibrary_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("how"); // "direct" or "link": through a link to the package's folder
        QTest::newRow("the local copy") << int(Enums::LOCAL) << "direct";
        QTest::newRow("the local copy through a link") << int(Enums::LOCAL) << "link";
        QTest::newRow("the downloaded copy") << int(Enums::DOWNLOADED) << "direct";
    }
    void pickFromInsideTheLibrary()
    {
        QFETCH(int, source);
        QFETCH(QString, how);
        const QString key = enter("R", "P", "C", Enums::FileSource(source));
        QVERIFY(!key.isEmpty());
        const QString package = enteredPackage("R", "P", "C", Enums::FileSource(source));
        const QByteArray bytes = readFile(package);
        QVERIFY(!bytes.isEmpty());
        QString picked = package;
        if (how == "link") {
            const QString link = m_picked.filePath("linked");
            QFile::remove(link);
            QVERIFY(QFile::link(QFileInfo(package).path(), link));
            picked = link + "/" + key;
        }
        QSignalSpy failed(m_controller.get(), &PartsFinderController::importFailed);
        QSignalSpy exists(m_controller.get(), &PartsFinderController::importFileAlreadyExist);
        m_controller->importFile(QUrl::fromLocalFile(picked).toString(QUrl::FullyEncoded));
        QCOMPARE(failed.count(), 1);
        QCOMPARE(exists.count(), 0);
        QVERIFY(m_controller->getLastImportFilePath().isEmpty());
        QCOMPARE(readFile(package), bytes);
        QCOMPARE(m_handler->getPfToken(key).fileSource, quint32(source));
    }

    // ---- export ----------------------------------------------------------------------------

    void exportThroughTheChooser()
    {
        const QString key = enter("R", "P", "C", Enums::LOCAL);
        QVERIFY(!key.isEmpty());
        const QString filePath = "/R/P/C/" + key;
        const QString target = m_picked.filePath("exports");
        QDir(target).removeRecursively();
        QVERIFY(QDir().mkpath(target));
        QSignalSpy copied(m_controller.get(), &PartsFinderController::pfCopied);
        QSignalSpy failed(m_controller.get(), &PartsFinderController::copyFailed);
        QSignalSpy exists(m_controller.get(), &PartsFinderController::fileAlreadyExist);

        // chosen
        m_chooser->answer = target;
        const QString exportPath = m_controller->setExportFilePath(filePath);
        QCOMPARE(exportPath, target + "/" + key);
        QCOMPARE(m_chooser->captions, QStringList{"Save Export Path"});
        QCOMPARE(m_chooser->startFolders.at(0), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
        m_controller->copyPF(filePath, exportPath, Enums::LOCAL);
        QCOMPARE(copied.count(), 1);
        QCOMPARE(readFile(exportPath), readFile(localPackage("R", "P", "C")));

        // existing target: asked, nothing copied; the page's OK replaces it
        writeFile(exportPath, "older");
        m_controller->copyPF(filePath, m_controller->setExportFilePath(filePath), Enums::LOCAL);
        QCOMPARE(m_chooser->startFolders.at(1), target);  // the last folder is remembered
        QCOMPARE(exists.count(), 1);
        QCOMPARE(exists.at(0).at(0).toString(), exportPath);
        QCOMPARE(readFile(exportPath), QByteArray("older"));
        m_controller->removeExistingFile(exportPath);
        m_controller->copyPF(filePath, exportPath, Enums::LOCAL);
        QCOMPARE(copied.count(), 2);
        QCOMPARE(readFile(exportPath), readFile(localPackage("R", "P", "C")));

        // the payload alone
        const QString payload = m_controller->getPayloadFileName(filePath, Enums::LOCAL);
        QCOMPARE(payload, QStringLiteral("/R/P/C/manual.pdf"));
        const QString payloadTarget = m_controller->setExportFilePath(payload);
        QCOMPARE(payloadTarget, target + "/manual.pdf");
        m_controller->copyPF(payload, payloadTarget, Enums::LOCAL);
        QCOMPARE(readFile(payloadTarget), QByteArray("%PDF-1.4 manual"));

        // cancelled: empty target, remembered folder forgotten, the copy fails
        m_chooser->answer.clear();
        QCOMPARE(m_controller->setExportFilePath(filePath), QString());
        m_controller->copyPF(filePath, QString(), Enums::LOCAL);
        QCOMPARE(failed.count(), 1);
        m_controller->setExportFilePath(filePath);
        QCOMPARE(m_chooser->startFolders.last(), QString());
    }

    // Paths that leave the library copy nothing; removal touches only a file in the
    // export folder.
    void exportStaysInsideItsFolders()
    {
        const QString sentinel = writeFile(LibraryPaths::dataFolder() + "/secret.txt", "secret");
        const QString target = m_picked.filePath("outside/secret.txt");
        QDir().mkpath(QFileInfo(target).path());
        QFile::remove(target);
        QSignalSpy failed(m_controller.get(), &PartsFinderController::copyFailed);
        m_controller->copyPF("/../../../secret.txt", target, Enums::LOCAL);
        m_controller->copyPF("/../../x/secret.txt", target, Enums::DOWNLOADED);
        QCOMPARE(failed.count(), 2);
        QVERIFY(!QFile::exists(target));

        m_chooser->answer = m_picked.filePath("outside");
        m_controller->setExportFilePath("/R/P/C/x.pdf");
        m_controller->removeExistingFile(sentinel);
        QVERIFY(QFile::exists(sentinel));
        m_controller->removeExistingFile(m_picked.filePath("outside"));
        QVERIFY(QFileInfo(m_picked.filePath("outside")).isDir());
    }

    // ---- payload name ----------------------------------------------------------------------

    void payloadFileName()
    {
        const qint64 mark = TestLog::mark();
        QCOMPARE(m_controller->getPayloadFileName("/R/P/C/R_P_C.TovrekPartsFinder", Enums::CLOUD), QString());
        QVERIFY(TestLog::since(mark).contains("Invalid file source"));
        QCOMPARE(m_controller->getPayloadFileName("/R/P/C/R_P_C.TovrekPartsFinder", Enums::LOCAL), QString());  // no folder

        // no descriptor beside the package: it is unpacked first
        const QString key = enter("R", "P", "C", Enums::LOCAL);
        const QString descriptor = LibraryPaths::localRoot(Library::PartsFinder) + "/R/P/C/R_P_C.xml";
        QVERIFY(!QFile::exists(descriptor));
        // a stray XML file beside it is no descriptor
        writeFile(LibraryPaths::localRoot(Library::PartsFinder) + "/R/P/C/A_stray.xml",
                  "<root><PartsFinderFile Name=\"/R/P/C/other.pdf\"/></root>");
        QCOMPARE(m_controller->getPayloadFileName("/R/P/C/" + key, Enums::LOCAL), QStringLiteral("/R/P/C/manual.pdf"));
        QVERIFY(QFile::exists(descriptor));

        // an XML payload is the payload, not the descriptor
        const QString xmlKey = enter("R", "P", "X", Enums::DOWNLOADED, {{"parts.xml", "<parts/>"}});
        QCOMPARE(m_controller->getPayloadFileName("/R/P/X/" + xmlKey, Enums::DOWNLOADED), QStringLiteral("/R/P/X/parts.xml"));

        // two payloads
        const qint64 twoMark = TestLog::mark();
        const QString twoKey = enter("R", "P", "T", Enums::LOCAL, {{"a.pdf", "a"}, {"b.pdf", "b"}});
        QCOMPARE(m_controller->getPayloadFileName("/R/P/T/" + twoKey, Enums::LOCAL), QString());
        QVERIFY(TestLog::since(twoMark).contains("Expected 1 payload file, found:"));

        // a descriptor naming a payload outside its folder
        writeFile(LibraryPaths::localRoot(Library::PartsFinder) + "/R/P/C/R_P_C.xml",
                  "<root><PartsFinderFile Name=\"/R/P/T/a.pdf\"/></root>");
        QCOMPARE(m_controller->getPayloadFileName("/R/P/C/" + key, Enums::LOCAL), QString());
        QCOMPARE(m_controller->getPayloadFileName("/R/../../C/" + key, Enums::LOCAL), QString());
    }

    // ---- opening the payload ---------------------------------------------------------------

    void openPayload_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<QByteArray>("payloadName");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("opened");
        QByteArray elf;
        {
            QFile program(QCoreApplication::applicationFilePath());
            QVERIFY(program.open(QIODevice::ReadOnly));
            elf = program.read(4096);
        }
        QTest::newRow("LOCAL pdf") << int(Enums::LOCAL) << QByteArray("manual.pdf") << QByteArray("%PDF-1.4 x") << true;
        QTest::newRow("DOWNLOADED text") << int(Enums::DOWNLOADED) << QByteArray("notes.txt") << QByteArray("text") << true;
        QTest::newRow("NONE") << int(Enums::NONE) << QByteArray("manual.pdf") << QByteArray("%PDF-1.4 x") << false;
        QTest::newRow("CLOUD") << int(Enums::CLOUD) << QByteArray("manual.pdf") << QByteArray("%PDF-1.4 x") << false;
        QTest::newRow("shell script") << int(Enums::LOCAL) << QByteArray("setup.sh") << QByteArray("#!/bin/sh\necho x\n") << false;
        QTest::newRow("script without a suffix") << int(Enums::LOCAL) << QByteArray("manual")
                                                 << QByteArray("#!/bin/sh\necho x\n") << false;
        QTest::newRow("program named .bin") << int(Enums::LOCAL) << QByteArray("manual.bin") << elf << false;
        QTest::newRow("desktop entry") << int(Enums::LOCAL) << QByteArray("open.desktop")
                                       << QByteArray("[Desktop Entry]\nType=Application\nExec=sh\n") << false;
    }
    void openPayload()
    {
        QFETCH(int, source);
        QFETCH(QByteArray, payloadName);
        QFETCH(QByteArray, content);
        QFETCH(bool, opened);
        const Enums::FileSource src = Enums::FileSource(source);
        const QString key = enter("R", "P", "C", src == Enums::DOWNLOADED ? Enums::DOWNLOADED : Enums::LOCAL,
                                  {{QString::fromLatin1(payloadName), content}});
        QVERIFY(!key.isEmpty());
        const QString payload = m_controller->getPayloadFileName("/R/P/C/" + key,
                                                                 src == Enums::DOWNLOADED ? Enums::DOWNLOADED : Enums::LOCAL);
        QCOMPARE(payload, "/R/P/C/" + QString::fromLatin1(payloadName));
        QCOMPARE(m_controller->openFileWithDefaultApplication(payload, src), opened);
        QCOMPARE(m_urls.opened.size(), opened ? 1 : 0);
        if (opened) {
            const QString root = src == Enums::DOWNLOADED ? LibraryPaths::downloadedRoot(Library::PartsFinder)
                                                          : LibraryPaths::localRoot(Library::PartsFinder);
            QCOMPARE(m_urls.opened.at(0), QUrl::fromLocalFile(QFileInfo(root).canonicalFilePath() + payload));
        }
        QVERIFY(m_openWith->isEmpty());
    }

    // A payload gone from disk reaches neither the desktop nor the chooser (the
    // desktop would report success for it); a path leaving the library neither.
    void missingPayloadIsNotOpened()
    {
        const QString key = enter("R", "P", "C", Enums::LOCAL);
        const QString payload = m_controller->getPayloadFileName("/R/P/C/" + key, Enums::LOCAL);
        QVERIFY(QFile::remove(LibraryPaths::localRoot(Library::PartsFinder) + payload));
        QVERIFY(!m_controller->openFileWithDefaultApplication(payload, Enums::LOCAL));
        writeFile(LibraryPaths::dataFolder() + "/Package/x.pdf", "%PDF");
        QVERIFY(!m_controller->openFileWithDefaultApplication("/../x.pdf", Enums::LOCAL));
        QVERIFY(!m_controller->openFileWithDefaultApplication("/R/P/../../../x.pdf", Enums::LOCAL));
        QVERIFY(m_urls.opened.isEmpty());
        QVERIFY(m_openWith->isEmpty());
    }

    // Without a default application the desktop's chooser is asked.
    void chooserWhenNoDefaultApplication()
    {
        if (QGuiApplication::platformName() != QLatin1String("offscreen"))
            QSKIP("only the offscreen platform is known to open nothing by default");
        const QString key = enter("R", "P", "C", Enums::LOCAL);
        const QString payload = m_controller->getPayloadFileName("/R/P/C/" + key, Enums::LOCAL);
        QDesktopServices::unsetUrlHandler("file");
        auto restore = qScopeGuard([this] { QDesktopServices::setUrlHandler("file", &m_urls, "open"); });
        QVERIFY(m_controller->openFileWithDefaultApplication(payload, Enums::LOCAL));
        QCOMPARE(m_openWith->size(), 1);
        QVERIFY(m_openWith->at(0).endsWith("/R/P/C/manual.pdf"));
    }

    // ---- release notes ---------------------------------------------------------------------

    void releaseNotes_data()
    {
        QTest::addColumn<QString>("noteName");
        QTest::addColumn<QByteArray>("note");
        QTest::addColumn<bool>("markdown");
        QTest::newRow("plain text") << "notes.txt" << QByteArray("first line\nsecond") << false;
        QTest::newRow("markdown") << "notes.md" << QByteArray("# Changes\n\n* new part\n") << true;
        QTest::newRow("markdown, upper-case suffix") << "NOTES.MD" << QByteArray("# Changes\n") << true;
    }
    void releaseNotes()
    {
        QFETCH(QString, noteName);
        QFETCH(QByteArray, note);
        QFETCH(bool, markdown);
        const QString key = enter("R", "P", "C", Enums::LOCAL, {{"manual.pdf", "pdf"}}, {{noteName, note}});
        QSignalSpy readMe(m_controller.get(), &PartsFinderController::setReadMe);
        QSignalSpy refresh(m_controller.get(), &PartsFinderController::refreshView);
        // the page puts "/" before the component's file path
        m_controller->showReadMe("//R/P/C/" + key, Enums::LOCAL);
        // the package is unpacked off the GUI thread: the call returns before the answer
        QCOMPARE(readMe.count(), 0);
        QTRY_COMPARE(readMe.count(), 1);
        QCOMPARE(refresh.count(), 1);  // only the package lay in its folder
        const QString text = readMe.at(0).at(0).toString();
        QCOMPARE(readMe.at(0).at(1).toBool(), markdown);
        if (markdown) {
            QVERIFY2(text.startsWith("# Changes"), qPrintable(text));
            QTextDocument shown;
            shown.setMarkdown(text, QTextDocument::MarkdownDialectGitHub);
            QCOMPARE(shown.firstBlock().text(), QStringLiteral("Changes"));
            QCOMPARE(shown.firstBlock().blockFormat().headingLevel(), 1);
        } else {
            QCOMPARE(text, QString::fromUtf8(note) + "\n");
        }
        m_controller->showReadMe("//R/P/C/" + key, Enums::LOCAL);
        QTRY_COMPARE(readMe.count(), 2);
        QCOMPARE(refresh.count(), 1);  // unpacked already
        QCOMPARE(readMe.at(1), readMe.at(0));
    }

    void releaseNotesEdgeCases()
    {
        QSignalSpy readMe(m_controller.get(), &PartsFinderController::setReadMe);
        for (Enums::FileSource source : {Enums::DELETED, Enums::CLOUD, Enums::NONE}) {
            m_controller->showReadMe("//R/P/C/R_P_C.TovrekPartsFinder", source);
            QCOMPARE(readMe.takeLast(), (QList<QVariant>{"Download package from cloud to see release notes", false}));
        }

        // an oversize note is cut at the cap
        QByteArray big(PartsFinderController::MaxReleaseNoteBytes + 4096, 'x');
        const QString key = enter("R", "P", "C", Enums::DOWNLOADED, {{"manual.pdf", "pdf"}}, {{"big.txt", big}});
        const qint64 mark = TestLog::mark();
        m_controller->showReadMe("//R/P/C/" + key, Enums::DOWNLOADED);
        QTRY_COMPARE(readMe.count(), 1);
        QCOMPARE(readMe.takeLast().at(0).toString().size(), PartsFinderController::MaxReleaseNoteBytes + 1);
        QVERIFY(TestLog::since(mark).contains("Release note cut at"));

        // a notes file the administrator picked is read as it is
        const QString picked = writeFile(m_picked.filePath("picked notes.txt"), "picked");
        m_controller->showReadMe(QUrl::fromLocalFile(picked).toString(QUrl::FullyEncoded), Enums::LOCAL, true);
        QCOMPARE(readMe.takeLast(), (QList<QVariant>{"picked\n", false}));

        // a path leaving the library reads nothing
        writeFile(LibraryPaths::dataFolder() + "/notes.txt", "secret");
        m_controller->showReadMe("/../../notes.txt", Enums::LOCAL);
        QCOMPARE(readMe.takeLast(), (QList<QVariant>{QString(), false}));
    }

    // A package the index lists but that is not on disk (removed by another program,
    // or while the page showed it, its notes unpacked before left in its folder) has
    // no release notes to show: the page says so, rather than showing none, or the
    // notes of a package that is no longer there.
    void releaseNotesOfAPackageNotOnDisk_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<bool>("shownBefore");
        QTest::newRow("local") << int(Enums::LOCAL) << false;
        QTest::newRow("downloaded") << int(Enums::DOWNLOADED) << false;
        QTest::newRow("local, notes unpacked before") << int(Enums::LOCAL) << true;
    }
    void releaseNotesOfAPackageNotOnDisk()
    {
        QFETCH(int, source);
        QFETCH(bool, shownBefore);
        const auto fileSource = Enums::FileSource(source);
        const QString key = enter("R", "P", "C", fileSource, {{"manual.pdf", "pdf"}}, {{"notes.txt", "old notes"}});
        QVERIFY(!key.isEmpty());
        QSignalSpy readMe(m_controller.get(), &PartsFinderController::setReadMe);
        if (shownBefore) {
            m_controller->showReadMe("//R/P/C/" + key, fileSource);
            QTRY_COMPARE(readMe.count(), 1);
            QCOMPARE(readMe.takeLast().at(0).toString(), QString("old notes\n"));
        }
        QVERIFY(QFile::remove(enteredPackage("R", "P", "C", fileSource)));
        m_controller->showReadMe("//R/P/C/" + key, fileSource);
        QTRY_COMPARE_WITH_TIMEOUT(readMe.count(), 1, 60000);
        QCOMPARE(readMe.takeLast(), (QList<QVariant>{PartsFinderController::CloudReadMeText, false}));
    }

    // A package on disk that cannot be read says so where its notes go, rather than
    // standing empty like a package without notes.
    void releaseNotesOfAnUnreadablePackage_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<QByteArray>("bytes"); // what the package file holds instead
        QTest::addColumn<QString>("reason");
        QTest::newRow("local, not an archive") << int(Enums::LOCAL) << QByteArray("not a package")
                                               << "it cannot be unpacked";
        QTest::newRow("downloaded, empty") << int(Enums::DOWNLOADED) << QByteArray()
                                           << "its description is missing or damaged";
    }
    void releaseNotesOfAnUnreadablePackage()
    {
        QFETCH(int, source);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        const auto fileSource = Enums::FileSource(source);
        const QString key = enter("R", "P", "C", fileSource, {{"manual.pdf", "pdf"}}, {{"notes.txt", "notes"}});
        QVERIFY(!key.isEmpty());
        writeFile(enteredPackage("R", "P", "C", fileSource), bytes);
        QSignalSpy readMe(m_controller.get(), &PartsFinderController::setReadMe);
        const qint64 mark = TestLog::mark();
        m_controller->showReadMe("//R/P/C/" + key, fileSource);
        QTRY_COMPARE_WITH_TIMEOUT(readMe.count(), 1, 60000);
        QCOMPARE(readMe.takeLast(), (QList<QVariant>{ImportFileFromLocal::unreadableNotes(reason), false}));
        QCOMPARE(ImportFileFromLocal::unreadableNotes(reason), "The package could not be read: " + reason);
        QVERIFY(TestLog::since(mark).contains("Release notes of a package that cannot be read"));
        // Nothing of it is offered to open or export, and the page is told why.
        QCOMPARE(m_controller->packageRefusal(), reason);
        QCOMPARE(m_controller->getPayloadFileName("/R/P/C/" + key, fileSource), QString());

        // The next selection starts afresh; a readable package clears the refusal.
        QSignalSpy refusal(m_controller.get(), &PartsFinderController::packageRefusalChanged);
        const QString good = enter("R", "P", "G", fileSource, {{"manual.pdf", "pdf"}}, {{"notes.txt", "good"}});
        m_controller->showReadMe("//R/P/G/" + good, fileSource);
        QCOMPARE(m_controller->packageRefusal(), QString());
        QTRY_COMPARE_WITH_TIMEOUT(readMe.count(), 1, 60000);
        QCOMPARE(readMe.takeLast().at(0).toString(), QString("good\n"));
        QCOMPARE(m_controller->packageRefusal(), QString());
        QCOMPARE(refusal.count(), 1);
    }

    // The package file is replaced after it was unpacked (by a damaged file, or by
    // another package of that name): what the earlier unpacking left beside it is no
    // longer the package's, so neither its notes nor its payload are offered.
    void replacedPackageGivesNothingOfTheOldOne_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("replacement"); // "bytes:<content>" or "other version"
        QTest::addColumn<QString>("notes");       // what the notes area shows afterwards
        QTest::addColumn<QString>("payload");     // what is offered to open and export afterwards
        const QString unpackable = ImportFileFromLocal::unreadableNotes("it cannot be unpacked");
        const QString undescribed = ImportFileFromLocal::unreadableNotes("its description is missing or damaged");
        QTest::newRow("local, not an archive") << int(Enums::LOCAL) << "bytes:not a package" << unpackable << QString();
        QTest::newRow("downloaded, empty") << int(Enums::DOWNLOADED) << "bytes:" << undescribed << QString();
        QTest::newRow("local, another version") << int(Enums::LOCAL) << "other version" << "new notes\n"
                                                << "/R/P/C/other.pdf";
    }
    void replacedPackageGivesNothingOfTheOldOne()
    {
        QFETCH(int, source);
        QFETCH(QString, replacement);
        QFETCH(QString, notes);
        QFETCH(QString, payload);
        const auto fileSource = Enums::FileSource(source);
        // the other version first, kept aside
        const QString other = m_picked.filePath("other version.TovrekPartsFinder");
        QFile::remove(other);
        QVERIFY(!create("R", "P", "C", {{"other.pdf", "%PDF-1.4 other version"}}, {{"notes.txt", "new notes"}}).isEmpty());
        QVERIFY(QFile::rename(localPackage("R", "P", "C"), other));
        QDir(LibraryPaths::localRoot(Library::PartsFinder) + "/R").removeRecursively();

        const QString key = enter("R", "P", "C", fileSource, {{"manual.pdf", "pdf"}}, {{"notes.txt", "old notes"}});
        QVERIFY(!key.isEmpty());
        QSignalSpy readMe(m_controller.get(), &PartsFinderController::setReadMe);
        m_controller->showReadMe("//R/P/C/" + key, fileSource);
        QTRY_COMPARE_WITH_TIMEOUT(readMe.count(), 1, 60000);
        QCOMPARE(readMe.takeLast().at(0).toString(), QString("old notes\n"));
        QCOMPARE(m_controller->getPayloadFileName("/R/P/C/" + key, fileSource), QStringLiteral("/R/P/C/manual.pdf"));

        const QString package = enteredPackage("R", "P", "C", fileSource);
        if (replacement.startsWith("bytes:")) {
            writeFile(package, replacement.mid(6).toUtf8());
        } else {
            QVERIFY(QFile::remove(package));
            QVERIFY(QFile::copy(other, package));
        }
        // asked before the notes are read again (the page open all along) and after
        QCOMPARE(m_controller->getPayloadFileName("/R/P/C/" + key, fileSource), payload);
        m_controller->showReadMe("//R/P/C/" + key, fileSource);
        QTRY_COMPARE_WITH_TIMEOUT(readMe.count(), 1, 60000);
        QCOMPARE(readMe.takeLast().at(0).toString(), notes);
        QCOMPARE(m_controller->getPayloadFileName("/R/P/C/" + key, fileSource), payload);
    }

    // ---- the administrators' product check -------------------------------------------------

    void deviceModelIdsOfTheSelectedProduct_data()
    {
        QTest::addColumn<QString>("ids");
        QTest::addColumn<QVariantList>("expected");
        QTest::newRow("two IDs") << "0x1A2B,0x0C3D" << QVariantList{"1A2B", "0C3D"};
        QTest::newRow("upper-case prefix stays") << "0X1A2B" << QVariantList{"0X1A2B"};
        QTest::newRow("blanks trimmed") << " 0x12 , 0x34 " << QVariantList{"12", "34"};
        QTest::newRow("empty part kept") << "0x12,,0x34" << QVariantList{"12", "", "34"};
        QTest::newRow("no IDs") << "" << QVariantList{};
    }
    void deviceModelIdsOfTheSelectedProduct()
    {
        QFETCH(QString, ids);
        QFETCH(QVariantList, expected);
        PfToken token = PfFileHandler::tokenFromEntry("R_P_C.TovrekPartsFinder", "/R/P/C|Ann|" + ids + "|PDF|2");
        QCOMPARE(m_handler->addOrUpdateToEntries(token.key, token, QString()), int(PfFileHandler::Written));
        QVERIFY(!m_controller->isProductAlreadyExist("R", "Q"));
        QVERIFY(m_controller->getDeviceModeIdForSelectedProduct().isEmpty());
        QVERIFY(m_controller->isProductAlreadyExist("R", "P"));
        QCOMPARE(m_controller->getDeviceModeIdForSelectedProduct(), expected);
        QVERIFY(!m_controller->isProductAlreadyExist("S", "P"));
        QCOMPARE(m_controller->getDeviceModeIdForSelectedProduct(), expected);  // kept
    }

    // ---- relays ----------------------------------------------------------------------------

    // A download that lands while the page searches shows in the search's result too:
    // the component is no longer offered for download.
    void fileSourceChangeIsRelayed_data()
    {
        QTest::addColumn<QString>("search");
        QTest::newRow("no search") << QString();
        QTest::newRow("search in force") << QStringLiteral("p");
    }
    void fileSourceChangeIsRelayed()
    {
        QFETCH(QString, search);
        const QString key = enter("R", "P", "C", Enums::CLOUD);
        QCOMPARE(m_controller->pfFilesCount(), 1);
        m_controller->searchEngine()->performSearchFilterOperation(search);
        QCOMPARE(m_controller->searchEngine()->isSearchActive(), !search.isEmpty());
        QSignalSpy relayed(m_controller.get(), &PartsFinderController::pfFileSourceUpdated);
        QSignalSpy count(m_controller.get(), &PartsFinderController::pfFilesCountChanged);
        PfToken token = PfFileHandler::tokenFromEntry(key, entryOf(key));
        token.fileSource = Enums::DOWNLOADED;
        QCOMPARE(m_handler->addOrUpdateToEntries(key, token, QString()), int(PfFileHandler::Written));
        QCOMPARE(relayed.count(), 1);
        QCOMPARE(relayed.at(0).at(0).toString(), QStringLiteral("R"));
        QCOMPARE(relayed.at(0).at(2).toString(), QStringLiteral("C"));
        QCOMPARE(relayed.at(0).at(3).value<Enums::FileSource>(), Enums::DOWNLOADED);
        QCOMPARE(m_controller->rangeList().at(0).products.at(0).components.at(0).fileSource, qint32(Enums::DOWNLOADED));
        QCOMPARE(count.count(), 0);
    }

    // The cloud worker reads the entry map while updates arrive on the GUI thread;
    // the handler's signals from another thread arrive queued.
    void cloudEntriesReadFromAWorker()
    {
        std::atomic<bool> stop{false};
        std::atomic<int> reads{0};
        std::atomic<int> largest{0};
        std::thread worker([&] {
            while (!stop.load()) {
                const QVariantMap entries = m_controller->getPfCloudEntries();
                int size = 0;
                for (auto it = entries.cbegin(); it != entries.cend(); ++it)
                    size += it.value().toString().isEmpty() ? 0 : 1;
                largest = std::max(largest.load(), size);
                ++reads;
            }
        });
        for (int i = 0; i < 40; ++i) {
            PfToken token = PfFileHandler::tokenFromEntry(QStringLiteral("R_P_C%1.TovrekPartsFinder").arg(i),
                                                          QStringLiteral("/R/P/C%1|Ann|0x1|PDF|1").arg(i));
            QCOMPARE(m_handler->addOrUpdateToEntries(token.key, token, QString()), int(PfFileHandler::Written));
        }
        // an update from another thread reaches the controller on its own thread
        QSignalSpy updated(m_controller.get(), &PartsFinderController::partsFinderListUpdated);
        Qt::HANDLE slotThread = nullptr;
        connect(m_controller.get(), &PartsFinderController::partsFinderListUpdated, this,
                [&] { slotThread = QThread::currentThreadId(); }, Qt::DirectConnection);
        std::thread other([this] { m_handler->updateCloudModel(); });
        other.join();
        QTRY_COMPARE_WITH_TIMEOUT(updated.count(), 1, 20000);
        QCOMPARE(slotThread, QThread::currentThreadId());
        QTRY_VERIFY_WITH_TIMEOUT(reads.load() > 10, 20000);
        stop = true;
        worker.join();
        QCOMPARE(m_controller->getPfCloudEntries().size(), 40);
        QVERIFY(largest.load() <= 40);
        QCOMPARE(m_controller->pfFilesCount(), 40);
    }
};

} // namespace tst_PartsFinderController

using tst_PartsFinderController::TestPartsFinderController;
QTEST_MAIN(TestPartsFinderController)
#include "tst_PartsFinderController.moc"
