#include <QtTest>

#include <QJsonObject>

#include <algorithm>
#include <functional>
#include <type_traits>

#include "TestEnvironment.h"
#include "TestLog.h"
#include "utility/FileLoader.h"
#include "library/FwFilehandler.h"
#include "utility/LibraryPaths.h"
#include "library/PfFileHandler.h"
#include "library/TfFilehandler.h"

// The three library handlers share one engine: a rule mended in it holds for the
// firmware, fixture-file and parts-finder libraries alike. Each row runs a check on
// one library, through that library's handler.
namespace {
// Two packages of one library, each with its LOCAL index entry.
struct Sample
{
    LibraryPaths::Library library;
    QString listKey;
    QString key;
    QString entryPath;
    QString entry;
    QString otherKey;
    QString otherEntry;
};

template <typename Handler>
int add(Handler &handler, const QString &key, const QString &entry, Enums::FileSource source)
{
    auto token = Handler::tokenFromEntry(key, entry);
    token.fileSource = source;
    if constexpr (std::is_same_v<Handler, PfFileHandler>)
        return handler.addOrUpdateToEntries(key, token, QString());
    else
        return handler.addToEntry(key, token);
}

// As a replacing import adds its pick: written over the user's own copy of that name.
template <typename Handler, typename Token>
int addReplacing(Handler &handler, const QString &key, const Token &token, QStringList *refused)
{
    if constexpr (std::is_same_v<Handler, TfFilehandler>)
        return handler.addAllToEntries({{key, token}}, refused);
    else
        return handler.addAllToEntries({{key, token}}, refused, Handler::Listed::Replaced);
}

template <typename Handler>
int removeOne(Handler &handler, const QString &key, const QString &entry)
{
    const auto token = Handler::tokenFromEntry(key, entry);
    if constexpr (std::is_same_v<Handler, PfFileHandler>)
        return handler.removeFromEntries(key, token, QString());
    else
        return handler.removeFromEntry(key, token);
}

template <typename Handler>
auto tree(const Handler &handler)
{
    if constexpr (std::is_same_v<Handler, PfFileHandler>)
        return handler.ranges();
    else
        return handler.seriesList();
}

template <typename Handler>
constexpr auto treeSignal()
{
    if constexpr (std::is_same_v<Handler, PfFileHandler>)
        return &PfFileHandler::cloudModelUpdateDone;
    else
        return &Handler::cloudUpdateDone;
}

void writeIndex(const Sample &s, const QJsonObject &list)
{
    const QJsonObject index{{s.listKey, list}, {"Last-Modified", "Thu Jan 1 00:00:00 2026 GMT"}};
    QVERIFY(FileLoader::writeBufToFile(LibraryPaths::indexFile(s.library), QJsonDocument(index).toJson()));
}

template <typename Handler>
void verifyMatchesReload(const Handler &handler)
{
    Handler fresh;
    fresh.updateCloudModel();
    QCOMPARE(tree(handler), tree(fresh));
}

// A removal before the tree was ever loaded still deletes the package files of the
// entry it takes out of the index: nothing is left behind that no entry lists.
template <typename Handler>
void removalBeforeTheTreeIsLoaded(const Sample &s)
{
    writeIndex(s, {{s.key, s.entry}, {s.otherKey, s.otherEntry}});
    const QString folder = LibraryPaths::localRoot(s.library) + s.entryPath;
    QVERIFY(QDir().mkpath(folder));
    QFile package(folder + "/" + s.key);
    QVERIFY(package.open(QIODevice::WriteOnly));
    package.close();
    Handler handler;
    QVERIFY(tree(handler).isEmpty());
    const auto token = Handler::tokenFromEntry(s.key, s.entry);
    QCOMPARE(handler.removeAll({{s.key, token}}), 3);
    QVERIFY(!QFile::exists(package.fileName()));
    QVERIFY(!QFileInfo::exists(folder));
    QVERIFY(QFileInfo(LibraryPaths::localRoot(s.library)).isDir());
    QJsonDocument doc;
    QVERIFY(FileLoader::loadJsonDocument(LibraryPaths::indexFile(s.library), doc));
    QCOMPARE(doc.object().value(s.listKey).toObject().keys(), QStringList({s.otherKey}));
}

// An addition that has to begin a new index (the old one vanished) leaves the tree
// as a reload of that index gives it, not with the vanished entries.
template <typename Handler>
void additionToAVanishedIndex(const Sample &s)
{
    Handler handler;
    QCOMPARE(add(handler, s.key, s.entry, Enums::LOCAL), 3);
    QVERIFY(QFile::remove(LibraryPaths::indexFile(s.library)));
    QSignalSpy trees(&handler, treeSignal<Handler>());
    QCOMPARE(add(handler, s.otherKey, s.otherEntry, Enums::LOCAL), 3);
    QCOMPARE(trees.count(), 1);
    verifyMatchesReload(handler);
}

// The first change to a listed entry while the tree is empty rereads the whole index:
// the new tree is announced, not only the entry's file source.
template <typename Handler>
void firstChangeAnnouncesTheRereadTree(const Sample &s)
{
    writeIndex(s, {{s.key, s.entry}, {s.otherKey, s.otherEntry}});
    Handler handler;
    QSignalSpy trees(&handler, treeSignal<Handler>());
    QCOMPARE(add(handler, s.key, s.entry, Enums::DOWNLOADED), 3);
    QCOMPARE(trees.count(), 1);
    QCOMPARE(trees.at(0).at(0).value<decltype(tree(handler))>(), tree(handler));
    QVERIFY(!tree(handler).isEmpty());
    verifyMatchesReload(handler);
}

// A package the cloud brought is never listed as the user's own, whichever way a local
// entry comes (an import, a replacing import, a package made here): the library keeps
// the downloaded entry inside the very write, so a download recorded just before that
// write is not lost to an import that looked at the index earlier. The index stays
// byte for byte, the tree keeps the download. A cloud entry still takes the key.
template <typename Handler>
void downloadedKeptAgainstLocal(const Sample &s)
{
    Handler handler;
    QCOMPARE(add(handler, s.key, s.entry, Enums::DOWNLOADED), 3);
    const QString index = LibraryPaths::indexFile(s.library);
    QFile file(index);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    const auto reread = [&file] {
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    };
    QCOMPARE(add(handler, s.key, s.entry, Enums::LOCAL), 1);
    QCOMPARE(reread(), before);
    file.close();
    auto local = Handler::tokenFromEntry(s.key, s.entry);
    local.fileSource = Enums::LOCAL;
    QStringList refused;
    QCOMPARE(addReplacing(handler, s.key, local, &refused), 1);
    QCOMPARE(reread(), before);
    file.close();
    QVERIFY(refused.isEmpty());
    verifyMatchesReload(handler);
    QCOMPARE(add(handler, s.key, s.entry, Enums::CLOUD), 3);
    QJsonDocument doc;
    QVERIFY(FileLoader::loadJsonDocument(index, doc));
    QCOMPARE(qint64(Handler::tokenFromEntry(s.key, doc.object().value(s.listKey).toObject().value(s.key).toString())
                        .fileSource),
             qint64(Enums::CLOUD));
}

// A removal whose index cannot be written is no deletion, and the log never says it
// was: the success line comes only once the index is written. The index folder is
// marked immutable, which stops the write even for root.
template <typename Handler>
void unwrittenRemovalNotLoggedAsDone(const Sample &s)
{
    writeIndex(s, {{s.key, s.entry}, {s.otherKey, s.otherEntry}});
    const QString folder = LibraryPaths::indexFolder();
    const QString index = LibraryPaths::indexFile(s.library);
    QFile file(index);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    Handler handler;
    if (!TestEnvironment::setImmutable(folder, true))
        QSKIP("the immutable mark is not available here (it needs root and a file system that keeps it)");
    auto restore = qScopeGuard([&] { TestEnvironment::setImmutable(folder, false); });
    const qint64 mark = TestLog::mark();
    QCOMPARE(removeOne(handler, s.key, s.entry), 0);
    const QString log = QString::fromUtf8(TestLog::since(mark));
    QVERIFY2(!log.contains("Entry deleted successfully"), qPrintable(log));
    QVERIFY2(log.contains("Entry not deleted, the library index could not be read or written:"), qPrintable(log));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    file.close();
    restore.dismiss();
    QVERIFY(TestEnvironment::setImmutable(folder, false));
    // Written, the same removal says so.
    const qint64 written = TestLog::mark();
    QCOMPARE(removeOne(handler, s.key, s.entry), 3);
    QVERIFY(QString::fromUtf8(TestLog::since(written)).contains("Entry deleted successfully"));
}

// Keys and entry paths an index file or a caller brings that hold a line break, an
// escape or a direction override: the library's log lines quote them escaped, each on
// its one line, so none can fake a line of its own in the log.
template <typename Handler>
void craftedNamesLoggedOnOneLine(const Sample &s)
{
    const QString suffix = s.key.mid(s.key.indexOf('.'));
    const QString forged = "X\nSynchronization Complete" + suffix;
    const QString overridden = "Y\u202e\x1b[2K" + suffix;
    QString pathBroken = s.entry;
    pathBroken.insert(pathBroken.indexOf('|'), "\n[INFO] forged");
    writeIndex(s, {{forged, 5}, {overridden, pathBroken}, {s.key, s.entry}});
    const qint64 mark = TestLog::mark();
    Handler handler;
    handler.updateCloudModel();
    // A key a caller passes (an imported file's name) is quoted by the handler's own line.
    add(handler, "Z\rforged" + suffix, s.entry, Enums::LOCAL);
    const QString log = QString::fromUtf8(TestLog::since(mark));
    QVERIFY2(log.contains("X\\nSynchronization Complete"), qPrintable(log));
    QVERIFY2(log.contains("Z\\rforged"), qPrintable(log));
    for (const QString &line : log.split('\n', Qt::SkipEmptyParts)) {
        QVERIFY2(!line.contains("Synchronization Complete") || line.contains("X\\n"), qPrintable(line));
        QVERIFY2(!line.startsWith("[INFO] forged"), qPrintable(line));
        QVERIFY2(std::none_of(line.cbegin(), line.cend(),
                              [](QChar c) {
                                  return c.category() == QChar::Other_Control || c.category() == QChar::Other_Format;
                              }),
                 qPrintable(line));
    }
}

// Entries whose names the keys' order scatters over the tree (each lands between
// earlier ones), with paths named twice and middles whose values differ per entry:
// reading the index gives the tree that adding them one by one in the keys' order
// gives.
template <typename Handler>
void scatteredEntriesReadAsAdded(const std::function<QString(const QString &path, int i)> &entryOf)
{
    Handler handler;
    const QStringList tops{"C", "A", "D", "B"};
    const QStringList middles{"y", "w", "z", "x", "w"};
    const QStringList leaves{"2", "10", "1", "3", "2", "1"};
    for (int i = 0; i < 60; ++i) {
        const QString key = QStringLiteral("K%1").arg(i, 2, 10, QLatin1Char('0'));
        const QString path = "/" + tops.at(i % tops.size()) + "/" + middles.at(i % middles.size()) + "/"
                             + leaves.at(i % leaves.size());
        QCOMPARE(add(handler, key + (std::is_same_v<Handler, PfFileHandler> ? ".TovrekPartsFinder" : ".TovrekFirmware"),
                     entryOf(path, i), Enums::LOCAL),
                 3);
    }
    verifyMatchesReload(handler);
}

using Check = void (*)(const Sample &);

struct Road
{
    const char *name;
    Sample sample;
    Check removal;
    Check vanishedIndex;
    Check firstChange;
    Check keptDownload;
    Check craftedNames;
    Check unwrittenRemoval;
};

template <typename Handler>
Road road(const char *name, const Sample &sample)
{
    return {name, sample, &removalBeforeTheTreeIsLoaded<Handler>, &additionToAVanishedIndex<Handler>,
            &firstChangeAnnouncesTheRereadTree<Handler>, &downloadedKeptAgainstLocal<Handler>,
            &craftedNamesLoggedOnOneLine<Handler>, &unwrittenRemovalNotLoggedAsDone<Handler>};
}

const QList<Road> &roads()
{
    static const QList<Road> list{
        road<FwFilehandler>("firmware",
                            {LibraryPaths::Library::Firmware, "firmwarefiles", "S_F_1.TovrekFirmware", "/S/F/1",
                             "/S/F/1|Ann : one|0|Tovrek RDM|0|1|1|0|100|0x0101", "T_G_2.TovrekFirmware",
                             "/T/G/2|Ann : two|0|Tovrek RDM|0|1|1|0|100|0x0202"}),
        road<TfFilehandler>("fixture files",
                            {LibraryPaths::Library::Fixture, "fixturefiles", "Spot_1.TovrekFixture", "/Spot/Spot",
                             "/Spot/Spot|0|0x0101|1|0|0", "Wash_2.TovrekFixture", "/Wash/Wash|0|0x0202|1|0|0"}),
        road<PfFileHandler>("parts finder",
                            {LibraryPaths::Library::PartsFinder, "partsfinderfiles", "R_P_C.TovrekPartsFinder",
                             "/R/P/C", "/R/P/C|Ann:one|0x0101|PDF|0", "Q_P_D.TovrekPartsFinder",
                             "/Q/P/D|Ann:two|0x0202|PDF|0"}),
    };
    return list;
}
} // namespace

class TestLibraryIndexEngine : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qRegisterMetaType<QList<Series>>();
        qRegisterMetaType<QList<Range>>();
        TestLog::start();
    }

    void init()
    {
        QDir(LibraryPaths::dataFolder()).removeRecursively();
        QVERIFY(QDir().mkpath(LibraryPaths::indexFolder()));
        for (const auto library :
             {LibraryPaths::Library::Firmware, LibraryPaths::Library::Fixture, LibraryPaths::Library::PartsFinder}) {
            QVERIFY(QDir().mkpath(LibraryPaths::downloadedRoot(library)));
            QVERIFY(QDir().mkpath(LibraryPaths::localRoot(library)));
        }
    }

    void removalBeforeTheTreeIsLoaded_data() { rows(); }
    void removalBeforeTheTreeIsLoaded() { run(&Road::removal); }

    void additionToAVanishedIndex_data() { rows(); }
    void additionToAVanishedIndex() { run(&Road::vanishedIndex); }

    void firstChangeAnnouncesTheRereadTree_data() { rows(); }
    void firstChangeAnnouncesTheRereadTree() { run(&Road::firstChange); }

    void downloadedKeptAgainstLocal_data() { rows(); }
    void downloadedKeptAgainstLocal() { run(&Road::keptDownload); }

    void craftedNamesLoggedOnOneLine_data() { rows(); }
    void craftedNamesLoggedOnOneLine() { run(&Road::craftedNames); }

    void unwrittenRemovalNotLoggedAsDone_data() { rows(); }
    void unwrittenRemovalNotLoggedAsDone() { run(&Road::unwrittenRemoval); }

    // The two libraries whose tree is in name order at every level.
    void scatteredEntriesReadAsAdded()
    {
        ::scatteredEntriesReadAsAdded<FwFilehandler>([](const QString &path, int i) {
            return QStringLiteral("%1|Ann : c%2|%3|M%2|0|1|1|0|100|0x0101").arg(path).arg(i).arg(i % 2);
        });
        ::scatteredEntriesReadAsAdded<PfFileHandler>(
            [](const QString &path, int i) { return QStringLiteral("%1|Ann:c%2|0x%2|PDF|0").arg(path).arg(i); });
    }

private:
    static void rows()
    {
        QTest::addColumn<int>("road");
        for (int i = 0; i < roads().size(); ++i)
            QTest::newRow(roads().at(i).name) << i;
    }

    static void run(Check Road::*check)
    {
        QFETCH(int, road);
        const Road &r = roads().at(road);
        (r.*check)(r.sample);
    }
};

QTEST_GUILESS_MAIN(TestLibraryIndexEngine)
#include "tst_LibraryIndexEngine.moc"
