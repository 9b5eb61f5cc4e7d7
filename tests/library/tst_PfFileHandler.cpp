/*
 * Drives PfFileHandler through real files: tokens are turned into index entries, and the tests
 * check the tree of ranges, products and components, the index file and the package folders
 * together. The state they share is on disk, in the data folder, which is wiped before each test
 * row; a handler starts without a tree and fills it from the index. The recurring check is that a
 * tree changed step by step equals the one a new handler gets from updateCloudModel(). The
 * handler's results, as expected here, are 0 for a refusal, 1 for nothing to change, 2 for a key
 * that is not listed and 3 for success.
 */
#include <QtTest>

#include <QJsonObject>
#include <QtConcurrent>

#include "LibraryBatchAddition.h"
#include "TestLog.h"
#include "utility/FileLoader.h"
#include "utility/LibraryPaths.h"
#include "library/FolderReads.h"
#include "library/PfFileHandler.h"

// One namespace per test file: the area's test files are compiled together.
namespace tst_PfFileHandler {

namespace {
// The index and both package roots are looked up with this one value, so it must be the library
// the handler under test works on; otherwise the file checks would look at folders it does not
// touch.
constexpr auto Library = LibraryPaths::Library::PartsFinder;

// Builds a complete token whose path and key both follow from the names: R, P and C give "/R/P/C"
// and "R_P_C.TovrekPartsFinder". Names that hold "_" can meet in one key ("R_x", "P" and "R",
// "x_P" do), so tests needing distinct keys must choose names with that in mind.
PfToken token(const QString &range, const QString &product, const QString &component, Enums::FileSource source)
{
    PfToken t;
    t.range = range;
    t.product = product;
    t.component = component;
    t.path = "/" + range + "/" + product + "/" + component;
    t.key = range + "_" + product + "_" + component + ".TovrekPartsFinder";
    // The colon matters: the tree splits this text there into author and comment and keeps the
    // blanks on both sides, giving "Ann " and " spare parts".
    t.authorAndComment = QStringLiteral("Ann : spare parts");
    t.deviceModelIDs = QStringLiteral("0x0101");
    t.payloadType = QStringLiteral("PDF");
    t.fileSource = source;
    return t;
}

QString indexPath()
{
    return LibraryPaths::indexFile(Library);
}

// Returns a marker instead of nothing when the file can't be opened, so that a comparison tells a
// lost index from an empty one.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Reads the index from disk and not through a handler, so that a test sees what was written and
// not what is held in memory. A document that holds no object gives an empty object, so lookups in
// it yield empty values.
QJsonObject readIndex()
{
    QJsonDocument doc;
    FileLoader::loadJsonDocument(indexPath(), doc);
    return doc.object();
}

// Puts an index in place behind the handler's back, in the form the handler reads: entries by key
// under "partsfinderfiles", beside the time. A failed QVERIFY here leaves just this helper, not
// the calling test, though the test is still recorded as failed.
void writeIndex(const QJsonObject &list)
{
    QJsonObject root{{"partsfinderfiles", list}, {"Last-Modified", "Thu Jan 1 00:00:00 2026 GMT"}};
    QVERIFY(FileLoader::writeBufToFile(indexPath(), QJsonDocument(root).toJson()));
}

// Creates an empty package file at root, token path and key, the place where the handler looks for
// it, and returns its full path. The content plays no part in these tests; they ask whether the
// file exists.
QString makePackage(const QString &root, const PfToken &t)
{
    QDir().mkpath(root + t.path);
    QFile file(root + t.path + "/" + t.key);
    file.open(QIODevice::WriteOnly);
    return file.fileName();
}

// Flattens the tree in its own order, so a comparison with a list checks the sorting as well as
// the content. Products without components would not show up here.
QStringList names(const QList<Range> &tree)
{
    QStringList out;
    for (const Range &r : tree)
        for (const PfProductEntry &p : r.products)
            for (const PfComponentEntry &c : p.components)
                out << r.name + "/" + p.name + "/" + c.component;
    return out;
}
} // namespace

class TestPfFileHandler : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Registration makes these types known to the meta-object system before a signal spy has
        // to record them or a queued connection has to carry them. This slot runs once, ahead of
        // the first test.
        qRegisterMetaType<PfToken>();
        qRegisterMetaType<QList<Range>>();
        TestLog::start();
    }

    // Qt Test calls this before each test function and again before each data row, so no row sees
    // the files of another. The batch test also calls it by hand between its two passes.
    void init()
    {
        QDir(LibraryPaths::dataFolder()).removeRecursively();
        QVERIFY(QDir().mkpath(LibraryPaths::indexFolder()));
        QVERIFY(QDir().mkpath(LibraryPaths::downloadedRoot(Library)));
        QVERIFY(QDir().mkpath(LibraryPaths::localRoot(Library)));
    }

    // An entry is a path and up to four further fields, parted by "|": author text, device model
    // IDs, payload type and file source. The rows fix what a short or odd entry yields: without a
    // source field the source is 4, with one that is no number it is 0.
    void tokens_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QStringList>("fields");  // range, product, component, author text, IDs, type
        QTest::addColumn<int>("source");
        QTest::newRow("five fields") << "/R/P/C|a:b|0x1|PDF|2" << QStringList{"R", "P", "C", "a:b", "0x1", "PDF"} << 2;
        QTest::newRow("four fields") << "/R/P/C|a|0x1|PDF" << QStringList{"R", "P", "C", "a", "0x1", "PDF"} << 4;
        QTest::newRow("fifth not a number") << "/R/P/C|a|0x1|PDF|x" << QStringList{"R", "P", "C", "a", "0x1", "PDF"}
                                            << 0;
        // The names are taken by position after splitting at "/", the first part being what
        // precedes the leading slash. "R/P/C" therefore loses R: the range becomes P, the product
        // C and the component is empty.
        QTest::newRow("no leading slash") << "R/P/C|a" << QStringList{"P", "C", "", "a", "", ""} << 4;
        QTest::newRow("empty entry") << "" << QStringList{"", "", "", "", "", ""} << 4;
    }

    void tokens()
    {
        QFETCH(QString, entry);
        QFETCH(QStringList, fields);
        QFETCH(int, source);
        const PfToken t = PfFileHandler::tokenFromEntry("k.TovrekPartsFinder", entry);
        QCOMPARE(QStringList({t.range, t.product, t.component, t.authorAndComment, t.deviceModelIDs, t.payloadType}),
                 fields);
        QCOMPARE(int(t.fileSource), source);
        // Writing a token out and reading it back must give an equal token, even for the entry
        // without a leading slash. The empty entry is exempt from this.
        if (!entry.isEmpty())
            QCOMPARE(PfFileHandler::tokenFromEntry(t.key, t.toEntry()), t);
    }

    void addToAMissingIndex()
    {
        PfFileHandler h;
        QSignalSpy tree(&h, &PfFileHandler::cloudModelUpdateDone);
        const PfToken t = token("R", "P", "C", Enums::CLOUD);
        // An empty key is refused before anything is listed, so the next addition still finds no
        // index and counts as the first.
        QCOMPARE(h.addOrUpdateToEntries(QString(), t, QString()), 0);
        const qint64 firstMark = TestLog::mark();
        QCOMPARE(h.addOrUpdateToEntries(t.key, t, "Mon Feb 2 10:00:00 2026 GMT"), 3);
        // The index is begun with this entry, and its log line names the index.
        const QByteArray firstLog = TestLog::since(firstMark);
        // Cuts out the one log line that starts with this message, so that the index path has to
        // stand in that line and not merely somewhere in the log.
        const qsizetype firstAt = firstLog.indexOf("1.. Adding first entry to ");
        QVERIFY(firstAt >= 0);
        QVERIFY(firstLog.mid(firstAt, firstLog.indexOf('\n', firstAt) - firstAt).contains(indexPath().toUtf8()));
        QCOMPARE(readIndex().value("partsfinderfiles").toObject().size(), 1);
        // The time handed in is stored as it is when the addition begins the index; the change of
        // source further down gets the current time instead.
        QCOMPARE(readIndex().value("Last-Modified").toString(), QStringLiteral("Mon Feb 2 10:00:00 2026 GMT"));
        QCOMPARE(tree.count(), 1);
        QCOMPARE(names(h.ranges()), QStringList({"R/P/C"}));
        const PfComponentEntry c = h.ranges().at(0).products.at(0).components.at(0);
        QCOMPARE(c.author, QStringLiteral("Ann "));
        QCOMPARE(c.comment, QStringLiteral(" spare parts"));
        QCOMPARE(c.filePath, t.path + "/" + t.key);

        // Same source: unchanged even though other fields differ.
        const QByteArray before = readAll(indexPath());
        PfToken other = t;
        other.payloadType = QStringLiteral("ZIP");
        const qint64 laterMark = TestLog::mark();
        // The file source alone decides whether a listed key has changed. With CLOUD on both sides
        // the new payload type "ZIP" is dropped, the result is 1 and the index stays the same byte
        // for byte.
        QCOMPARE(h.addOrUpdateToEntries(t.key, other, QString()), 1);
        QCOMPARE(readAll(indexPath()), before);
        QVERIFY(!TestLog::since(laterMark).contains("Adding first entry"));

        // Another source: the time is now, only the file source is announced.
        QSignalSpy source(&h, &PfFileHandler::pfFileSourceUpdated);
        other.fileSource = Enums::DOWNLOADED;
        // A change of source is written and announced through pfFileSourceUpdated with the one
        // token concerned. The tree signal stays at its earlier count of 1, so a view is not told
        // to rebuild for it.
        QCOMPARE(h.addOrUpdateToEntries(t.key, other, "Mon Feb 2 10:00:00 2026 GMT"), 3);
        QVERIFY(readIndex().value("Last-Modified").toString() != QStringLiteral("Mon Feb 2 10:00:00 2026 GMT"));
        QCOMPARE(source.count(), 1);
        QCOMPARE(tree.count(), 1);
    }

    // The index here is JSON cut off in the middle. An addition must fail with 0 and leave the
    // bytes as they are; treating the broken file as an empty index would replace the whole list
    // with one entry.
    void aCorruptIndexIsKept()
    {
        QVERIFY(FileLoader::writeBufToFile(indexPath(), "{\"partsfinderfiles\": {\"a\""));
        PfFileHandler h;
        const PfToken t = token("R", "P", "C", Enums::CLOUD);
        QCOMPARE(h.addOrUpdateToEntries(t.key, t, QString()), 0);
        QCOMPARE(readAll(indexPath()), QByteArray("{\"partsfinderfiles\": {\"a\""));
    }

    void firstAdditionRereadsAndTokenWithoutNames()
    {
        const PfToken a = token("A", "P", "C", Enums::CLOUD);
        // The entry is on disk before the handler exists, and the handler is not told to load it.
        // The first addition has to read the index itself, or A/P/C would be missing from the tree
        // afterwards.
        writeIndex({{a.key, a.toEntry()}});
        PfFileHandler h;
        QSignalSpy tree(&h, &PfFileHandler::cloudModelUpdateDone);
        PfToken nameless = token("B", "Q", "D", Enums::LOCAL);
        // Without names, range, product and component must come from the token's path, here
        // "/B/Q/D". The second addition repeats this on a tree that is already loaded, which is a
        // different route from the first.
        nameless.range = nameless.product = nameless.component = QString();
        QCOMPARE(h.addOrUpdateToEntries(nameless.key, nameless, QString()), 3);
        QCOMPARE(tree.count(), 1);
        QCOMPARE(names(h.ranges()), QStringList({"A/P/C", "B/Q/D"}));
        const PfToken second = token("B", "Q", "E", Enums::LOCAL);
        PfToken secondNameless = second;
        secondNameless.range = secondNameless.product = secondNameless.component = QString();
        QCOMPARE(h.addOrUpdateToEntries(second.key, secondNameless, QString()), 3);
        // Within a product the components run from the highest key to the lowest, so E stands
        // before D.
        QCOMPARE(names(h.ranges()), QStringList({"A/P/C", "B/Q/E", "B/Q/D"}));
    }

    void order()
    {
        PfFileHandler h;
        for (const PfToken &t : {token("b", "P", "x1", Enums::CLOUD), token("A", "P", "x2", Enums::CLOUD),
                                 token("a", "P", "x10", Enums::CLOUD), token("A", "P", "x1", Enums::CLOUD),
                                 token("A", "P", "x10", Enums::CLOUD)})
            QCOMPARE(h.addOrUpdateToEntries(t.key, t, QString()), 3);
        // Ranges ascend, while components descend by key compared as text, not by number. So x2
        // comes before x10 because "2" is above "1", and x10 before x1 because its "0" is above
        // the "." that follows x1 in the key.
        QCOMPARE(names(h.ranges()), QStringList({"A/P/x2", "A/P/x10", "A/P/x1", "a/P/x10", "b/P/x1"}));
        PfFileHandler fresh;
        fresh.updateCloudModel();
        QCOMPARE(fresh.ranges(), h.ranges());
    }

    // Registering many packages at once leaves the tree and the index file that adding
    // them one by one (in key order) leaves: into a loaded tree, over entries listed,
    // local or marked DELETED, each product's model ids from its first component, and
    // over entries listed from the same source, which both ways leave as they are
    // whatever else a new token says. An entry is "range/product/component", with "/L"
    // for a local one (else downloaded), "/C" or "/LC" for one whose other fields
    // differ from those of the listed entry, or, beforehand, "/X" for one then marked
    // DELETED.
    void addingABatchGivesWhatAddingOneByOneGives_data()
    {
        QTest::addColumn<QStringList>("listed");  // added one by one beforehand
        QTest::addColumn<QStringList>("batch");
        QStringList components;
        // Gives 24 different numbers: odd c stay as they are (1 to 23), even c become 30 - c (28
        // down to 6). They fall on both sides of the listed x5, and x5 itself is among them as an
        // entry that is already there.
        for (int c = 1; c <= 24; ++c)
            components << QStringLiteral("A/P/x%1").arg(c % 2 ? c : 30 - c);
        QTest::newRow("components of one product, scattered") << QStringList{"A/P/x5", "A/Q/x1"} << components;
        QTest::newRow("ranges and products between the listed ones")
            << QStringList{"B/P/x1", "D/Q/x1", "D/P/x2"}
            << QStringList{"A/P/x1", "C/P/x1", "D/O/x1", "D/P/x1", "D/Q/x3", "E/Q/x1", "a/P/x1"};
        QTest::newRow("later components of a listed product")
            << QStringList{"A/P/x1"} << QStringList{"A/P/x7", "A/P/x3"};
        QTest::newRow("entries listed, local or DELETED")
            << QStringList{"A/P/x1/X", "A/P/x2/L", "A/P/x3", "A/Q/x1/X", "B/Q/x1/L"}
            << QStringList{"A/P/x1", "A/P/x0", "A/P/x2", "A/P/x3", "A/Q/x1/L", "A/Q/x2", "B/Q/x1"};
        QTest::newRow("entries listed from the same source, other fields changed")
            << QStringList{"A/P/x1", "A/P/x2/L", "A/Q/x1", "B/Q/x1/X"}
            << QStringList{"A/P/x1/C", "A/P/x2/LC", "A/P/x3/C", "A/Q/x1/C", "B/Q/x1/C"};
        QTest::newRow("only entries listed from the same source")
            << QStringList{"A/P/x1", "B/Q/x1/L"} << QStringList{"A/P/x1/C", "B/Q/x1/LC"};
    }

    void addingABatchGivesWhatAddingOneByOneGives()
    {
        QFETCH(QStringList, listed);
        QFETCH(QStringList, batch);
        // Turns the short notation of the data rows into tokens. The map sorts them by key, so the
        // one-by-one pass adds them in key order whatever order a row gives.
        const auto tokens = [](const QStringList &entries) {
            QMap<QString, PfToken> byKey;
            for (const QString &e : entries) {
                const QStringList p = e.split('/');
                const QString mark = p.value(3);
                PfToken t = token(p.at(0), p.at(1), p.at(2), mark.contains('L') ? Enums::LOCAL : Enums::DOWNLOADED);
                // Gives components different model IDs, so that it shows which one a product took
                // its IDs from: x5 gives "0x0105" and x28 gives "0x0128".
                t.deviceModelIDs = "0x01" + p.at(2).mid(1).rightJustified(2, '0');
                // The comment text carries the mark to the set-up loop below, which recognises it
                // by its ending and removes the entry again after adding it.
                if (mark == "X")
                    t.authorAndComment = QStringLiteral("Ann : deleted");
                if (mark.contains('C')) {
                    t.authorAndComment = QStringLiteral("Bob : changed");
                    t.deviceModelIDs = QStringLiteral("0x0999");
                    t.payloadType = QStringLiteral("TXT");
                }
                byKey.insert(t.key, t);
            }
            return byKey;
        };
        const auto addOne = [](PfFileHandler &h, const QString &key, const PfToken &t) {
            return h.addOrUpdateToEntries(key, t, QString());
        };
        const auto treeOf = [](const PfFileHandler &h) { return h.ranges(); };
        QList<LibraryBatchAddition::Left<QList<Range>>> left;
        // The first pass adds one by one and the second all at once, so left.at(0) is the
        // reference for left.at(1). Both must start from the same listed entries.
        for (const bool atOnce : {false, true}) {
            // Qt Test has called init() just once for this row. Without this call the second pass
            // would start from the index the first one left.
            init();
            PfFileHandler h;
            for (const PfToken &t : tokens(listed)) {
                QCOMPARE(h.addOrUpdateToEntries(t.key, t, QString()), 3);
                if (t.authorAndComment.endsWith("deleted"))
                    QCOMPARE(h.removeFromEntries(t.key, t, QString()), 3);
            }
            left.append(LibraryBatchAddition::add(atOnce, Library, h, tokens(batch), addOne, treeOf));
            QVERIFY(left.constLast().allAdded);
        }
        // Compares the names first because a difference there is readable in the failure message;
        // the full comparison after it also covers the remaining fields.
        QCOMPARE(names(left.at(1).tree), names(left.at(0).tree));
        QCOMPARE(left.at(1).tree, left.at(0).tree);
        QCOMPARE(left.at(1).index, left.at(0).index);
    }

    void removals()
    {
        PfFileHandler h;
        const PfToken local = token("R", "P", "L", Enums::LOCAL);
        const PfToken downloaded = token("R", "Q", "D", Enums::DOWNLOADED);
        const QString localFile = makePackage(LibraryPaths::localRoot(Library), local);
        const QString downloadedFile = makePackage(LibraryPaths::downloadedRoot(Library), downloaded);
        // A third file, in the local root but under the downloaded package's path and key. It must
        // survive, which shows that the file source picks the root to delete from.
        const QString localCopy = makePackage(LibraryPaths::localRoot(Library), downloaded);
        for (const PfToken &t : {local, downloaded})
            QCOMPARE(h.addOrUpdateToEntries(t.key, t, QString()), 3);

        // Removing a local package drops its entry for good and deletes its file along with the
        // folders that become empty. R/P goes, but the library root itself has to stay.
        QCOMPARE(h.removeFromEntries(local.key, local, QString()), 3);
        QVERIFY(!QFile::exists(localFile));
        QVERIFY(!QFile::exists(LibraryPaths::localRoot(Library) + "/R/P"));
        QVERIFY(QFileInfo(LibraryPaths::localRoot(Library)).isDir());
        QVERIFY(!readIndex().value("partsfinderfiles").toObject().contains(local.key));

        QSignalSpy source(&h, &PfFileHandler::pfFileSourceUpdated);
        // This token names another path on purpose. The handler must go by what the index lists
        // under the key, so the entry keeps its own path and the file found there is the one
        // deleted.
        PfToken caller = token("X", "Y", "Z", Enums::DOWNLOADED);
        QCOMPARE(h.removeFromEntries(downloaded.key, caller, QString()), 3);
        // A downloaded package is not dropped by removeFromEntries: its entry stays and is marked
        // DELETED. removeAll further down does take it out, which is why the tree ends up empty.
        QCOMPARE(h.getPfToken(downloaded.key).fileSource, quint32(Enums::DELETED));
        QCOMPARE(h.getPfToken(downloaded.key).path, downloaded.path);
        QVERIFY(!QFile::exists(downloadedFile));
        QVERIFY(!QFile::exists(LibraryPaths::downloadedRoot(Library) + "/R"));
        QVERIFY(QFile::exists(localCopy));
        QCOMPARE(source.count(), 1);
        QCOMPARE(source.at(0).at(0).value<PfToken>().fileSource, quint32(Enums::DELETED));

        // An unknown key is reported with 2, while an empty map given to removeAll counts as
        // success.
        QCOMPARE(h.removeFromEntries("missing.TovrekPartsFinder", local, QString()), 2);
        QCOMPARE(h.removeAll({}), 3);
        // A cloud token never removes the local package of the same path.
        QCOMPARE(h.removeAll({{downloaded.key, downloaded}}), 3);
        QVERIFY(QFile::exists(localCopy));
        QVERIFY(h.ranges().isEmpty());
    }

    // A sync's removal leaves a package a page is unpacking alone: it stays listed and
    // on disk and is named as kept, while the others go; once the unpacking has ended
    // the next removal takes it.
    void removeAllLeavesAPackageBeingUnpacked()
    {
        PfFileHandler h;
        const QString root = LibraryPaths::downloadedRoot(Library);
        const PfToken read = token("R", "P", "C", Enums::DOWNLOADED);
        const PfToken other = token("R", "P", "D", Enums::DOWNLOADED);
        const QString readFile = makePackage(root, read);
        const QString otherFile = makePackage(root, other);
        for (const PfToken &t : {read, other})
            QCOMPARE(h.addOrUpdateToEntries(t.key, t, QString()), 3);
        // Asked for a key and its token, this says whether the entry has to stay listed: it does
        // as long as the package file is still on disk.
        const auto stays = [](const QString &, const PfToken &t) {
            return QFile::exists(LibraryPaths::downloadedRoot(Library) + t.path + "/" + t.key);
        };
        FolderReads reads;
        // begin() returns the folder that the matching end() needs. The handler is not given this
        // object, yet it has to leave the package alone until end() is called.
        const QString folder = reads.begin(readFile);
        QStringList kept;
        QCOMPARE(h.removeAll({{read.key, read}, {other.key, other}}, stays, &kept), 3);
        QCOMPARE(kept, QStringList{read.key});
        QVERIFY(QFile::exists(readFile));
        QVERIFY(!QFile::exists(otherFile));
        QCOMPARE(h.getPfToken(read.key).fileSource, quint32(Enums::DOWNLOADED));
        QVERIFY(h.getPfToken(other.key).key.isEmpty());
        QCOMPARE(names(h.ranges()), QStringList{"R/P/C"});

        reads.end(folder);
        // Emptied so that the key from the first removal can't be mistaken for a result of the
        // second.
        kept.clear();
        QCOMPARE(h.removeAll({{read.key, read}}, stays, &kept), 3);
        QCOMPARE(kept, QStringList());
        QVERIFY(!QFile::exists(readFile));
        QVERIFY(h.getPfToken(read.key).key.isEmpty());
    }

    // Many components taken out in one removal (as a cloud list that drops them): those
    // that stay are listed, a product or range left empty goes, and a product shows the
    // device models of its component of the lowest key, as a reload of the index shows it.
    void removalOfManyComponents_data()
    {
        // components R/P/C0..C5, R/Q/D0, R/Z/F0 and S/T/E0
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<QString>("models");  // product P's afterwards; empty: P has gone
        QTest::newRow("the lowest keys") << QStringList{"R/P/C0", "R/P/C1", "R/P/C2"} << "0x0103";
        QTest::newRow("every other") << QStringList{"R/P/C0", "R/P/C2", "R/P/C4"} << "0x0101";
        QTest::newRow("the highest keys") << QStringList{"R/P/C3", "R/P/C4", "R/P/C5"} << "0x0100";
        QTest::newRow("a product and a range emptied beside")
            << QStringList{"R/P/C0", "R/Q/D0", "R/P/C4", "S/T/E0"} << "0x0101";
        QTest::newRow("all of the product") << QStringList{"R/P/C0", "R/P/C1", "R/P/C2", "R/P/C3", "R/P/C4", "R/P/C5"}
                                            << "";
        QTest::newRow("all") << QStringList{"R/P/C0", "R/P/C1", "R/P/C2", "R/P/C3", "R/P/C4", "R/P/C5", "R/Q/D0",
                                            "R/Z/F0", "S/T/E0"}
                             << "";
    }
    void removalOfManyComponents()
    {
        QFETCH(QStringList, removed);
        QFETCH(QString, models);
        const QString root = LibraryPaths::rootFor(Library, Enums::LOCAL);
        QList<PfToken> all;
        // Different model IDs for the six components are what make the choice of the product's
        // shown component visible.
        for (int c = 0; c < 6; ++c) {
            all << token("R", "P", QStringLiteral("C%1").arg(c), Enums::LOCAL);
            all.last().deviceModelIDs = QStringLiteral("0x010%1").arg(c);
        }
        all << token("R", "Q", "D0", Enums::LOCAL) << token("R", "Z", "F0", Enums::LOCAL) << token("S", "T", "E0", Enums::LOCAL);
        QJsonObject list;
        QMap<QString, PfToken> gone;
        QStringList staying;
        for (const PfToken &t : std::as_const(all)) {
            makePackage(root, t);
            list.insert(t.key, t.toEntry());
            const QString name = t.range + "/" + t.product + "/" + t.component;
            if (removed.contains(name))
                gone.insert(t.key, t);
            else
                staying << name;
        }
        writeIndex(list);
        PfFileHandler h;
        h.updateCloudModel();
        QCOMPARE(h.removeAll(gone), 3);
        // In any order here; the tree's own order is a reload's, below.
        QStringList listed = names(h.ranges());
        // Only this list needs sorting: the tokens were put together in ascending order of their
        // names, so the list of those staying is in order already.
        std::sort(listed.begin(), listed.end());
        QCOMPARE(listed, staying);
        // Stays empty if the loop finds no product P in range R, which is what the rows that
        // remove the whole product expect.
        QString shown;
        for (const Range &r : h.ranges())
            for (const PfProductEntry &p : r.products)
                if (r.name == "R" && p.name == "P")
                    shown = p.deviceModelIDs;
        QCOMPARE(shown, models);
        // Checks both directions: the files of removed tokens are gone and those of the others are
        // still there.
        for (const PfToken &t : std::as_const(all))
            QCOMPARE(QFile::exists(root + t.path + "/" + t.key), !gone.contains(t.key));
        PfFileHandler fresh;
        fresh.updateCloudModel();
        QCOMPARE(fresh.ranges(), h.ranges());
    }

    // Two packages of one component (keys of their own, one entry path), however they
    // came in: both are listed, each can be taken out on its own, and the other
    // package's file stays, told as nothing left.
    void twoPackagesOfOneComponent_data()
    {
        QTest::addColumn<QString>("way");  // one by one, in one write, or read from the index
        QTest::addColumn<int>("source");
        QTest::newRow("added one by one") << "one by one" << int(Enums::LOCAL);
        QTest::newRow("added one by one, the lowest key last") << "lowest last" << int(Enums::LOCAL);
        QTest::newRow("added in one write") << "one write" << int(Enums::LOCAL);
        QTest::newRow("read from the index") << "index" << int(Enums::LOCAL);
        QTest::newRow("downloaded, one marked deleted") << "one write" << int(Enums::DOWNLOADED);
    }

    void twoPackagesOfOneComponent()
    {
        QFETCH(QString, way);
        QFETCH(int, source);
        const QString root = LibraryPaths::rootFor(Library, Enums::FileSource(source));
        const PfToken a = token("R", "P", "C", Enums::FileSource(source));
        // The copy shares path and names with the first package and differs in key and model IDs,
        // so both files lie in one folder. Its key is the lower one, because the blank after
        // "R_P_C" sorts before the "." in the other.
        PfToken b = a;
        b.key = QStringLiteral("R_P_C copy.TovrekPartsFinder");
        b.deviceModelIDs = QStringLiteral("0x0202");
        const PfToken other = token("R", "P", "D", Enums::FileSource(source));
        for (const PfToken &t : {a, b, other})
            makePackage(root, t);
        PfFileHandler h;
        if (way == "index") {
            writeIndex({{a.key, a.toEntry()}, {b.key, b.toEntry()}, {other.key, other.toEntry()}});
            h.updateCloudModel();
        } else if (way == "one by one") {
            for (const PfToken &t : {b, other, a})
                QCOMPARE(h.addOrUpdateToEntries(t.key, t, QString()), 3);
        } else if (way == "lowest last") {
            for (const PfToken &t : {a, other, b})
                QCOMPARE(h.addOrUpdateToEntries(t.key, t, QString()), 3);
        } else {
            QStringList refused;
            // Keys that could not be added are reported through the second argument; here none may
            // be.
            QCOMPARE(h.addAllToEntries({{a.key, a}, {b.key, b}, {other.key, other}}, &refused), 3);
            QCOMPARE(refused, QStringList());
        }
        // Lists component, key and source, since the names alone can't tell the two packages
        // apart. Sorting makes the result independent of the tree's order.
        const auto keys = [&h] {
            QStringList out;
            for (const Range &r : h.ranges())
                for (const PfProductEntry &p : r.products)
                    for (const PfComponentEntry &c : p.components)
                        out << c.component + " " + c.key + " " + QString::number(c.fileSource);
            std::sort(out.begin(), out.end());
            return out;
        };
        const QString s = QString::number(source);
        QCOMPARE(keys(), QStringList({"C " + b.key + " " + s, "C " + a.key + " " + s, "D " + other.key + " " + s}));
        // Compares with a handler that has just read the index, so a tree and an index that
        // drifted apart show up after any of the steps.
        const auto matchesReload = [&h] {
            PfFileHandler fresh;
            fresh.updateCloudModel();
            return fresh.ranges() == h.ranges();
        };
        QVERIFY(matchesReload());

        // Both packages share the folder, so removing one must delete its file and not the folder.
        // The file that remains belongs to the other package and may not be reported as left
        // behind.
        QCOMPARE(h.removeFromEntries(b.key, b, QString()), 3);
        QVERIFY(!QFile::exists(root + b.path + "/" + b.key));
        QVERIFY(QFile::exists(root + a.path + "/" + a.key));
        QCOMPARE(PfFileHandler::leftBehindText(b), QString());
        if (source == Enums::DOWNLOADED) {
            QCOMPARE(h.getPfToken(b.key).fileSource, quint32(Enums::DELETED));
            QCOMPARE(keys(), QStringList({"C " + b.key + " " + QString::number(Enums::DELETED), "C " + a.key + " " + s,
                                          "D " + other.key + " " + s}));
        } else {
            QCOMPARE(keys(), QStringList({"C " + a.key + " " + s, "D " + other.key + " " + s}));
        }
        QVERIFY(matchesReload());

        QCOMPARE(h.removeFromEntries(a.key, a, QString()), 3);
        // With the second package gone the folder is empty and goes too. The product's folder
        // stays because component D still has its package there.
        QVERIFY(!QFileInfo::exists(root + a.path));
        QVERIFY(QFile::exists(root + other.path + "/" + other.key));
        QCOMPARE(PfFileHandler::leftBehindText(a), QString());
        QVERIFY(matchesReload());
    }

    void selectPackageByName_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariantList>("indexes");  // empty: nothing emitted
        // The indexes are range, product and component. C2 has component index 0 and C1 index 1
        // because components are listed from the highest key down.
        QTest::newRow("found") << "R_P_C2.TovrekPartsFinder" << QVariantList{0, 0, 0};
        QTest::newRow("second component") << "R_P_C1.TovrekPartsFinder" << QVariantList{0, 0, 1};
        QTest::newRow("two names") << "R_P.TovrekPartsFinder" << QVariantList{};
        // A listed key is found by its entry, whatever "_" its names hold.
        QTest::newRow("names with _") << "R_x_P_C.TovrekPartsFinder" << QVariantList{1, 0, 0};
        QTest::newRow("unknown") << "R_P_C9.TovrekPartsFinder" << QVariantList{};
    }

    void selectPackageByName()
    {
        QFETCH(QString, key);
        QFETCH(QVariantList, indexes);
        PfFileHandler h;
        for (const PfToken &t : {token("R", "P", "C1", Enums::CLOUD), token("R", "P", "C2", Enums::CLOUD),
                                 token("R_x", "P", "C", Enums::CLOUD)})
            QCOMPARE(h.addOrUpdateToEntries(t.key, t, QString()), 3);
        QSignalSpy located(&h, &PfFileHandler::triggerPfIndex);
        h.selectPackageByName(key);
        QCOMPARE(located.count(), indexes.isEmpty() ? 0 : 1);
        // A spy keeps the arguments of one emission as a list of variants, so the expected row can
        // be compared with it directly.
        if (!indexes.isEmpty())
            QCOMPARE(located.at(0), indexes);
    }

    void newPackageIndex()
    {
        PfFileHandler h;
        const PfToken t = token("R", "P", "C", Enums::LOCAL);
        QCOMPARE(h.addOrUpdateToEntries(t.key, t, QString()), 3);
        // The path has to be set first; setNewPackageIndex() then looks its names up in the tree
        // and stores the three positions.
        h.newPackageName(t.path);
        h.setNewPackageIndex();
        QCOMPARE(QList<int>({h.newPackageRangeIndex(), h.newPackageProductIndex(), h.newPackageComponentIndex()}),
                 QList<int>({0, 0, 0}));
        // The search goes level by level and ends at the first name it can't find. Range R is
        // there, product X is not, so the last two positions are -1 although a component C exists
        // under P.
        h.newPackageName("/R/X/C");
        h.setNewPackageIndex();
        QCOMPARE(QList<int>({h.newPackageRangeIndex(), h.newPackageProductIndex(), h.newPackageComponentIndex()}),
                 QList<int>({0, -1, -1}));
    }

    // Paths and keys that lead out of the library's root. In the row with the climbing key, three
    // steps up from "/R/P/C" reach the root and the fourth leaves it.
    void traversal_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("key");
        QTest::newRow("empty names") << "///" << "k.TovrekPartsFinder";
        QTest::newRow("up twice") << "/../../.." << "k.TovrekPartsFinder";
        QTest::newRow("component ..") << "/R/P/.." << "k.TovrekPartsFinder";
        QTest::newRow("key climbing") << "/R/P/C" << "../../../../sentinel";
        QTest::newRow("symlinked component") << "/R/P/L" << "k.TovrekPartsFinder";
    }

    void traversal()
    {
        QFETCH(QString, path);
        QFETCH(QString, key);
        const QString root = LibraryPaths::downloadedRoot(Library);
        QTemporaryDir outside;
        const QString sentinel = outside.filePath("sentinel");
        QVERIFY(QDir().mkpath(sentinel));
        QFile(sentinel + "/k.TovrekPartsFinder").open(QIODevice::WriteOnly);
        QVERIFY(QDir().mkpath(root + "/R/P"));
        // The link makes "/R/P/L" inside the root stand for a folder outside it, so that path and
        // key together name the sentinel file without containing "..".
        QVERIFY(QFile::link(sentinel, root + "/R/P/L"));
        PfToken bad = token("R", "P", "C", Enums::DOWNLOADED);
        bad.path = path;
        bad.key = key;
        writeIndex({{key, bad.toEntry()}});
        PfFileHandler h;
        h.updateCloudModel();
        // The caller's token now has no source, while the entry in the index still says
        // DOWNLOADED. The removal is expected to succeed for the entry even though the file has to
        // stay.
        bad.fileSource = Enums::NONE;
        QCOMPARE(h.removeFromEntries(key, bad, QString()), 3);
        // The removal above has changed the index, so the entry is put back, this time with source
        // NONE, for removeAll to find.
        writeIndex({{key, bad.toEntry()}});
        QCOMPARE(h.removeAll({{key, bad}}), 3);
        // These two calls pass the path directly instead of through an index entry, so the bounds
        // have to hold in the deleting code itself.
        h.deletePackageFiles(root + path + "/" + key, path, true);
        h.removeModel(bad);
        QVERIFY(QFile::exists(sentinel + "/k.TovrekPartsFinder"));
        QVERIFY(QFileInfo(root).isDir());
    }

    // The cloud worker changes the library while the GUI thread searches and reads
    // rangeList; afterwards the tree equals a reload.
    void threads()
    {
        PfFileHandler h;
        std::atomic<bool> running{true};
        QThread *worker = QThread::create([&] {
            for (int round = 0; round < 60; ++round) {
                // Ranges repeat after 4 rounds and components after 5, which makes 20 keys, each
                // met three times. Sources repeat after 3 rounds, so a key returns with another
                // source and its entry really changes: rounds 0, 20 and 40 use sources 0, 2 and 1.
                const PfToken t = token(QStringLiteral("R%1").arg(round % 4), "P", QString::number(round % 5),
                                        Enums::FileSource(round % 3));
                h.addOrUpdateToEntries(t.key, t, QString());
                // Every fifth round takes out the entry it has just added, so removals mix with
                // additions and reloads while the other thread reads.
                if (round % 5 == 4) {
                    QMap<QString, PfToken> some{{t.key, t}};
                    h.removeAll(some);
                }
                if (round % 7 == 0)
                    h.updateCloudModel();
            }
            running = false;
        });
        worker->start();
        int reads = 0;
        while (running.load()) {
            // Alternates between an empty search text and "p", so the search switches between two
            // results while the tree changes beneath it.
            h.searchEngine()->performSearchFilterOperation(reads % 2 ? "p" : "");
            // The comparison holds for any size; it is there to make the call to rangeList() and
            // to count the pass.
            reads += int(h.rangeList().size() >= 0);
        }
        // The flag is cleared shortly before the thread really ends. It has to be finished before
        // the delete, since destroying a running QThread aborts the program.
        QVERIFY(worker->wait(60000));
        delete worker;
        // Without at least one pass of the loop nothing would have been read while the worker was
        // writing, and the test would prove nothing.
        QVERIFY(reads > 0);
        PfFileHandler fresh;
        fresh.updateCloudModel();
        QCOMPARE(h.ranges(), fresh.ranges());
    }
};

} // namespace tst_PfFileHandler

using tst_PfFileHandler::TestPfFileHandler;
// Runs the tests with a core application, without a GUI. The class is declared in a .cpp file, so
// the generated .moc has to be included here for its signals and slots to link.
QTEST_GUILESS_MAIN(TestPfFileHandler)
#include "tst_PfFileHandler.moc"
