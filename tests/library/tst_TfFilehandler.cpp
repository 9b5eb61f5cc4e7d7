/*
 * Tests how the fixture library's JSON index, the tree of series built from it and the package
 * files on disk stay in step through TfFilehandler. Tokens built by small helpers are added or
 * removed, one by one or as a batch, and the tests then compare the result code, the index file,
 * the tree and the files left. A second handler that reloads the index often serves as the
 * reference for the tree held in memory. Since the tests share one data folder, init() has to
 * empty it before each of them.
 */
#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "LibraryBatchAddition.h"
#include "TestEnvironment.h"
#include "TestLog.h"
#include "utility/FileLoader.h"
#include "library/FixtureBasePath.h"
#include "utility/LibraryPaths.h"
#include "library/TfFilehandler.h"

// One namespace per test file: the area's test files are compiled together.
namespace tst_TfFilehandler {

namespace {
constexpr auto Library = LibraryPaths::Library::Fixture;

// Builds a token without touching the disk. The first word of the name becomes the series, so
// "Wash 5 Pro" with version "3" gives the key "Wash 5 Pro_3.TovrekFixture" and the path
// "/Wash/Wash 5 Pro". Tests that need the file itself call makePackage() as well.
FixToken fixture(const QString &fixtureName, const QString &version, Enums::FileSource source)
{
    FixToken t;
    t.key = fixtureName + "_" + version + ".TovrekFixture";
    t.series = fixtureName.section(' ', 0, 0);
    t.fixture = fixtureName;
    t.version = version;
    t.path = "/" + t.series + "/" + fixtureName;
    t.fileSource = source;
    t.deviceModelID = QStringLiteral("0X0A2B");
    t.hasRdmPid = 1;
    return t;
}

// Goes through the handler's own parser, so the token matches what a reload reads. The name is
// given without ".xml", and the source follows the bar as a number: "Map A" from LOCAL becomes
// "Map A.xml|0".
FixToken mapping(const QString &name, Enums::FileSource source)
{
    FixToken t = TfFilehandler::mappingTokenFromEntry(name + ".xml|" + QString::number(source));
    return t;
}

QString indexPath()
{
    return LibraryPaths::indexFile(Library);
}

// The marker "<missing>" tells an absent file from an empty one, which matters where a test
// compares the index bytes before and after a call.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A document that holds no object gives an empty one here, so tests about a missing or unreadable
// index use QFile::exists() or readAll() instead.
QJsonObject readIndex()
{
    QJsonDocument doc;
    FileLoader::loadJsonDocument(indexPath(), doc);
    return doc.object();
}

// Creates an empty package at root, path and key. The QFile closes the file when it goes out of
// scope, so a handler can delete it right after this returns the full name.
QString makePackage(const QString &root, const FixToken &t)
{
    QDir().mkpath(root + t.path);
    QFile file(root + t.path + "/" + t.key);
    file.open(QIODevice::WriteOnly);
    return file.fileName();
}

// Lists the tree as "series/fixture/version" in tree order. It leaves out keys, paths and sources,
// so tests that must see those compare seriesList() itself; comparing the names first makes a
// wrong order easy to read.
QStringList names(const QList<Series> &tree)
{
    QStringList out;
    for (const Series &s : tree)
        for (const SeriesFixture &f : s.fixtures)
            for (const FixtureVersion &v : f.versions)
                out << s.name + "/" + f.name + "/" + v.versionName;
    return out;
}
} // namespace

class TestTfFilehandler : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qRegisterMetaType<QList<Series>>();
        TestLog::start();
    }

    // Qt Test calls this before each test function and each data row. The base path is reset
    // because basePathIsTakenOffOnce() changes it, and the folders are made again but no index
    // file, so a test starts without one unless it writes its own.
    void init()
    {
        FixtureBasePath::set(QString());
        QDir(LibraryPaths::dataFolder()).removeRecursively();
        QVERIFY(QDir().mkpath(LibraryPaths::indexFolder()));
        QVERIFY(QDir().mkpath(LibraryPaths::downloadedRoot(Library)));
        QVERIFY(QDir().mkpath(LibraryPaths::localRoot(Library)));
    }

    void tokens()
    {
        // After the path, an entry holds the source, the model ID and the RDM, NFC and feature
        // flags, separated by bars. Distinct flag values, 1, 0 and 1, would show an exchange of
        // NFC with either neighbour.
        const FixToken t = TfFilehandler::tokenFromEntry("Wash 5 Pro_3.TovrekFixture", "/Wash/Wash 5 Pro|2|0X0101|1|0|1");
        QCOMPARE(QStringList({t.series, t.fixture, t.version}), QStringList({"Wash", "Wash 5 Pro", "3"}));
        QCOMPARE(t.fileSource, qint32(Enums::DOWNLOADED));
        QCOMPARE(QList<quint32>({t.hasRdmPid, t.hasNfcRecord, t.hasFeatureId}), QList<quint32>({1, 0, 1}));
        // Writing a token and reading it back must give an equal token, since the index stores
        // just the key and the entry text.
        QCOMPARE(TfFilehandler::tokenFromEntry(t.key, t.toEntry()), t);
        // An entry may end after the source, and a key without an underscore gives an empty
        // version.
        QVERIFY(TfFilehandler::tokenFromEntry("Spot.TovrekFixture", "/Spot/Spot|0").version.isEmpty());
        // A mapping file has no path of its own. It is filed under the series "SYSTEM", with the
        // last word of its name, here V2, appended to a fixed version prefix.
        const FixToken m = TfFilehandler::mappingTokenFromEntry("Wash Mapping V2.xml|2");
        QCOMPARE(m.key, QStringLiteral("Wash Mapping V2.xml"));
        QCOMPARE(m.fileSource, qint32(Enums::DOWNLOADED));
        QCOMPARE(m.version, QStringLiteral("Tovrek Parameter Mapping_V2"));
        QVERIFY(m.path.isEmpty());
        QCOMPARE(m.series, QStringLiteral("SYSTEM"));
    }

    // A result of 3 means the entry was added and 0 that it was refused. The suffix decides which
    // part of the index a key belongs to, so the dot inside "2.0" must not be taken for the start
    // of the suffix.
    void kinds_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("result");
        QTest::newRow("version with a dot") << "Wash 5 Pro_2.0.TovrekFixture" << 3;
        QTest::newRow("mapping") << "V2.xml" << 3;
        QTest::newRow("no dot") << "Wash_2" << 0;
        QTest::newRow("unknown suffix") << "Wash_2.0.zip" << 0;
    }

    void kinds()
    {
        QFETCH(QString, key);
        QFETCH(int, result);
        TfFilehandler h;
        // mapping() appends ".xml" itself, hence the four characters cut off. For the other keys
        // the token is well formed except for its key, so a refusal can come from the key alone.
        FixToken t = key.endsWith(".xml") ? mapping(key.chopped(4), Enums::LOCAL) : fixture("Wash 5 Pro", "2.0", Enums::LOCAL);
        if (!key.endsWith(".xml"))
            t.key = key;
        QCOMPARE(h.addToEntry(key, t), result);
        // A refused key must not even create the index file.
        QCOMPARE(QFile::exists(indexPath()), result != 0);
        if (result == 3 && !key.endsWith(".xml"))
            QCOMPARE(names(h.seriesList()), QStringList({"SYSTEM/Tovrek Parameter Mapping/Tovrek Parameter Mapping_",
                                                         "Wash/Wash 5 Pro/2.0"}));
    }

    // Adding works with no index on disk and no earlier updateCloudModel(): the first entry
    // creates the file and announces the tree once.
    void firstFixtureFile()
    {
        TfFilehandler h;
        QSignalSpy tree(&h, &TfFilehandler::cloudUpdateDone);
        const FixToken t = fixture("Spot", "1", Enums::LOCAL);
        QCOMPARE(h.addToEntry(t.key, t), 3);
        const QJsonObject root = readIndex();
        QCOMPARE(root.value("fixturefiles").toObject().size(), 1);
        // The member must be present with the value null. An absent member would read as
        // undefined, for which isNull() is false.
        QVERIFY(root.value("parametermappingfile").isNull());
        QVERIFY(root.contains("Last-Modified"));
        QCOMPARE(tree.count(), 1);
        const QList<Series> list = h.seriesList();
        QCOMPARE(list.at(0).name, QStringLiteral("SYSTEM"));
        QCOMPARE(list.at(0).fixtures.at(0).versions.at(0).filePath, QStringLiteral("/"));
        QCOMPARE(list.at(1).fixtures.at(0).versions.at(0).filePath,
                 LibraryPaths::localRoot(Library) + "/Spot/Spot/Spot_1.TovrekFixture");
    }

    // Series stand in name order around "SYSTEM", which stays where it was put: with no
    // mapping entry it comes with its first fixture file, last at that time, and later
    // series go before it or after it by their names. Each series is found again
    // wherever "SYSTEM" stands, and a series added later keeps the same rule.
    void seriesOrderAroundSystem()
    {
        // Key order differs from name order, because the underscore sorts after the capital
        // letters and after "!": "SYSTEM_1" is read before "S_1", and "TA_1" before "T_1". The
        // tree must nevertheless show S before "SYSTEM" and T before TA.
        QJsonObject list;
        // The keys' order: "S!", SYSTEM twice, "S", "TA", "T" twice, "U".
        for (const char *key : {"S! y_1", "S!_1", "SYSTEM x_1", "SYSTEM_1", "S_1", "TA_1", "T_1", "T_2", "U_1"}) {
            // The path "/x/x" is a filler. Series and fixture are taken from the key, and the real
            // path is then built from them for the index.
            const FixToken t = TfFilehandler::tokenFromEntry(QString::fromLatin1(key) + ".TovrekFixture", "/x/x|2");
            list.insert(t.key, "/" + t.series + "/" + t.fixture + "|2");
        }
        const QJsonObject root{{"fixturefiles", list}, {"parametermappingfile", QJsonArray()}};
        QVERIFY(FileLoader::writeJsonObject(indexPath(), root));
        TfFilehandler h;
        h.updateCloudModel();
        const QStringList read{"S/S/1",       "S!/S!/1", "S!/S! y/1", "SYSTEM/SYSTEM/1", "SYSTEM/SYSTEM x/1",
                               "T/T/2",       "T/T/1",   "TA/TA/1",   "U/U/1"};
        QCOMPARE(names(h.seriesList()), read);

        // One new series before the others, one more fixture in "SYSTEM", a newer version of a
        // known fixture and one new series at the end. The expected list below is the earlier one
        // with these four put in, version 3 of T ahead of 2 because the newest stands first.
        for (const FixToken &t : {fixture("R", "1", Enums::LOCAL), fixture("SYSTEM z", "1", Enums::LOCAL),
                                  fixture("T", "3", Enums::LOCAL), fixture("V", "1", Enums::LOCAL)})
            QCOMPARE(h.addToEntry(t.key, t), 3);
        QStringList added = read;
        added.prepend("R/R/1");
        added.insert(added.indexOf("SYSTEM/SYSTEM x/1") + 1, "SYSTEM/SYSTEM z/1");
        added.insert(added.indexOf("T/T/2"), "T/T/3");
        added.append("V/V/1");
        QCOMPARE(names(h.seriesList()), added);
    }

    // A reload builds the tree in bulk, in the tree's own order: it gives the tree that
    // adding the same entries one by one, in the order a reload reads them (by key),
    // gives, "SYSTEM" included wherever its first entry puts it.
    void reloadBuildsTheTreeAddingGives_data()
    {
        QTest::addColumn<QStringList>("fixtures");  // "fixture name/version"
        QTest::addColumn<bool>("mappingMember");    // the index has no mapping entry
        // Odd numbers stay and even ones are mirrored, giving 1, 28, 3, 26 and so on to 23, 6.
        // These are 24 different versions in a scattered order, so an insertion that works only
        // for sorted input fails.
        QStringList versions;
        for (int v = 1; v <= 24; ++v)
            versions << QStringLiteral("Spot/%1").arg(v % 2 ? v : 30 - v);
        QTest::newRow("versions of one fixture, scattered") << versions << false;
        QTest::newRow("series around SYSTEM, no mapping entry")
            << QStringList{"T/1", "SYSTEM x/1", "R/2", "S! y/1", "S!/1", "U/1", "SYSTEM/1", "A/1", "R/1"} << true;
        QTest::newRow("SYSTEM after every series") << QStringList{"SYSTEM/1", "B/1", "A/1", "C/2", "C/1"} << true;
        QTest::newRow("with the mapping entry") << QStringList{"T/1", "SYSTEM x/1", "R/1", "R/3", "R/2"} << false;
    }

    void reloadBuildsTheTreeAddingGives()
    {
        QFETCH(QStringList, fixtures);
        QFETCH(bool, mappingMember);
        QJsonObject root{{"fixturefiles", QJsonObject()}};
        if (mappingMember)
            root.insert("parametermappingfile", QJsonArray());
        QVERIFY(FileLoader::writeJsonObject(indexPath(), root));
        // The map sorts by key, which is the order a reload reads the entries in. Adding them in
        // the row's order could put "SYSTEM" elsewhere and make the two trees differ rightly.
        QMap<QString, FixToken> byKey;
        for (const QString &f : std::as_const(fixtures)) {
            const FixToken t = fixture(f.section('/', 0, 0), f.section('/', 1), Enums::LOCAL);
            byKey.insert(t.key, t);
        }
        TfFilehandler added;
        for (const FixToken &t : std::as_const(byKey))
            QCOMPARE(added.addToEntry(t.key, t), 3);
        // Both handlers work on the same index file, so the reload has to come after the additions
        // that filled it. The names are compared first for a readable failure, then the trees with
        // their other fields.
        TfFilehandler reloaded;
        reloaded.updateCloudModel();
        QCOMPARE(names(reloaded.seriesList()), names(added.seriesList()));
        QCOMPARE(reloaded.seriesList(), added.seriesList());
    }

    // Registering many packages at once merges them into the tree and the index in one
    // pass each: it leaves the tree and the index file that adding the same entries one
    // by one (in key order) leaves, in a loaded tree, entries already listed, a local
    // entry meeting a downloaded one, mapping files and "SYSTEM" included; an entry
    // listed from the same source is written again whichever way it comes. An entry is
    // "fixture name/version", with "/L" for a local one (else downloaded), "/C" or
    // "/LC" for one whose other fields differ from those of the listed entry, or
    // "map:name" for a mapping file.
    void addingABatchGivesWhatAddingOneByOneGives_data()
    {
        // The first list sets up the starting state and the second is what gets added in the two
        // ways compared. Rows differ in where "SYSTEM" comes from, in the form the mapping member
        // has beforehand, and in which entries meet one already listed.
        QTest::addColumn<QStringList>("listed");  // added one by one beforehand
        QTest::addColumn<QStringList>("batch");
        QTest::addColumn<bool>("mappingMember");  // the index has an empty mapping list
        QStringList versions;
        for (int v = 1; v <= 24; ++v)
            versions << QStringLiteral("Spot/%1").arg(v % 2 ? v : 30 - v);
        QTest::newRow("versions of one fixture, scattered")
            << QStringList{"Spot/5", "Spot/13", "Wash/1"} << versions << false;
        QTest::newRow("new series around SYSTEM")
            << QStringList{"T/1", "SYSTEM x/1", "R/2"} << QStringList{"S! y/1", "A/1", "U/1", "SYSTEM/1", "R/1", "Z/1"}
            << false;
        QTest::newRow("SYSTEM first comes in the batch")
            << QStringList{"B/1", "D/1"} << QStringList{"A/1", "C/1", "SYSTEM y/2", "SYSTEM/1", "E/1", "Z/1"} << false;
        QTest::newRow("SYSTEM first in the tree")
            << QStringList{"SYSTEM/1", "M/1"} << QStringList{"A/1", "SYSTEM/2", "N/1", "M/2"} << false;
        // Covers the four meetings of sources: a download replaces the local Spot 1, a local Wash
        // 1 gives way to the listed download, and Spot 2 and Wash 2 come from the source they
        // already have. Spot 3 and Wash 0 are new on either side of the listed versions.
        QTest::newRow("entries already listed")
            << QStringList{"Spot/1/L", "Spot/2", "Wash/1", "Wash/2/L"}
            << QStringList{"Spot/1", "Spot/2", "Wash/1/L", "Wash/2/L", "Spot/3", "Wash/0"} << false;
        QTest::newRow("entries listed from the same source, other fields changed")
            << QStringList{"Spot/1", "Spot/2/L", "Wash/1", "map:Map A"}
            << QStringList{"Spot/1/C", "Spot/2/LC", "Spot/3/C", "Wash/1/C", "map:Map A"} << false;
        QTest::newRow("mapping files") << QStringList{"Spot/1", "map:Map A"}
                                       << QStringList{"map:Map B", "map:Map A/L", "Spot/2", "SYSTEM/1"} << false;
        QTest::newRow("beside the stand-in mapping entry of an index without one")
            << QStringList{} << QStringList{"B/1", "A/2", "A/1"} << false;
        QTest::newRow("into an empty tree") << QStringList{} << QStringList{"B/1", "A/2", "A/1"} << true;
        QTest::newRow("mapping files into an empty mapping list")
            << QStringList{} << QStringList{"map:Map B/L", "map:Map A", "Spot/1", "map:Map C"} << true;
        QTest::newRow("mapping files over one text, a local copy of it kept against the download")
            << QStringList{"Spot/1", "map:Map A"} << QStringList{"map:Map A/L", "map:Map C/L", "map:Map B"} << false;
        QTest::newRow("mapping files over a list, local ones replaced by their downloads")
            << QStringList{"map:Map A/L", "map:Map B", "map:Map D/L"}
            << QStringList{"map:Map A", "map:Map B/L", "map:Map C", "map:Map D/L", "map:Map E/L"} << false;
    }

    void addingABatchGivesWhatAddingOneByOneGives()
    {
        QFETCH(QStringList, listed);
        QFETCH(QStringList, batch);
        QFETCH(bool, mappingMember);
        // Turns the row's short notation into tokens sorted by key. A mapping entry has no
        // version, so its mark is the second part, as in "map:Map A/L", while a fixture's is the
        // third, as in "Spot/2/LC". L selects the local source, and C changes the model ID and the
        // RDM flag so that a rewritten entry can be told from the old one.
        const auto tokens = [](const QStringList &entries) {
            QMap<QString, FixToken> byKey;
            for (const QString &e : entries) {
                const QString mark = e.startsWith("map:") ? e.section('/', 1, 1) : e.section('/', 2, 2);
                const Enums::FileSource source = mark.contains('L') ? Enums::LOCAL : Enums::DOWNLOADED;
                FixToken t = e.startsWith("map:") ? mapping(e.mid(4).section('/', 0, 0), source)
                                                  : fixture(e.section('/', 0, 0), e.section('/', 1, 1), source);
                if (mark.contains('C')) {
                    t.deviceModelID = QStringLiteral("0x0B01");
                    t.hasRdmPid = 0;
                }
                byKey.insert(t.key, t);
            }
            return byKey;
        };
        // The shared batch helper works on different handlers, so adding one entry and reading the
        // tree are passed in as functions.
        const auto addOne = [](TfFilehandler &h, const QString &key, const FixToken &t) {
            return h.addToEntry(key, t);
        };
        const auto treeOf = [](const TfFilehandler &h) { return h.seriesList(); };
        QList<LibraryBatchAddition::Left<QList<Series>>> left;
        // The first pass adds the batch one by one and gives the reference; the second adds it at
        // once. Calling init() by hand gives both the same empty folder, and the listed entries go
        // in one by one each time, so only the way the batch is added differs.
        for (const bool atOnce : {false, true}) {
            init();
            QJsonObject root{{"fixturefiles", QJsonObject()}};
            if (mappingMember)
                root.insert("parametermappingfile", QJsonArray());
            QVERIFY(FileLoader::writeJsonObject(indexPath(), root));
            TfFilehandler h;
            h.updateCloudModel();
            for (const FixToken &t : tokens(listed))
                QCOMPARE(h.addToEntry(t.key, t), 3);
            left.append(LibraryBatchAddition::add(atOnce, Library, h, tokens(batch), addOne, treeOf));
            QVERIFY(left.constLast().allAdded);
        }
        // Index 0 is the one-by-one result. Names, full trees and index files are compared in that
        // order, from the easiest difference to read to the finest.
        QCOMPARE(names(left.at(1).tree), names(left.at(0).tree));
        QCOMPARE(left.at(1).tree, left.at(0).tree);
        QCOMPARE(left.at(1).index, left.at(0).index);
    }

    // "parametermappingfile": absent, null, text, two, text, absent.
    void mappingMemberTransitions()
    {
        // Follows the member's form as the number of mapping files changes: null once a fixture
        // file has been added, plain text for one, an array for two, then back to text and finally
        // no member at all. Readers of the index therefore have to accept each of these forms.
        TfFilehandler h;
        const FixToken f = fixture("Spot", "1", Enums::LOCAL);
        QCOMPARE(h.addToEntry(f.key, f), 3);
        QVERIFY(readIndex().value("parametermappingfile").isNull());
        const FixToken a = mapping("Map A", Enums::DOWNLOADED);
        const FixToken b = mapping("Map B", Enums::LOCAL);
        QCOMPARE(h.addToEntry(a.key, a), 3);
        QCOMPARE(readIndex().value("parametermappingfile").toString(), QStringLiteral("Map A.xml|2"));
        QCOMPARE(h.addToEntry(b.key, b), 3);
        QCOMPARE(readIndex().value("parametermappingfile").toArray(), QJsonArray({"Map A.xml|2", "Map B.xml|0"}));
        // A LOCAL copy never replaces a DOWNLOADED one.
        FixToken localA = a;
        localA.fileSource = Enums::LOCAL;
        const QByteArray before = readAll(indexPath());
        // The result 1 says the listed download was kept. The index bytes must be unchanged too,
        // so not even the time may be written again.
        QCOMPARE(h.addToEntry(a.key, localA), 1);
        QCOMPARE(readAll(indexPath()), before);
        QCOMPARE(h.removeFromEntry(a.key, a), 3);
        QCOMPARE(readIndex().value("parametermappingfile").toString(), QStringLiteral("Map B.xml|0"));
        // Removing a key the single text does not hold changes nothing.
        const qint64 mark = TestLog::mark();
        // The result 2 means the entry was not there. The log is read from the mark on, so
        // messages from earlier steps cannot satisfy the check.
        QCOMPARE(h.removeFromEntry(a.key, a), 2);
        QVERIFY(TestLog::since(mark).contains("Entry not found:"));
        QCOMPARE(readIndex().value("parametermappingfile").toString(), QStringLiteral("Map B.xml|0"));
        QCOMPARE(h.removeFromEntry(b.key, b), 3);
        QVERIFY(!readIndex().contains("parametermappingfile"));
        // The fixture entry must have come through all these rewrites of the index with its fields
        // intact.
        QCOMPARE(h.getFixToken(f.key).deviceModelID, QStringLiteral("0X0A2B"));
    }

    // Taking a mapping file out of the index, one by one or as the sync removes several
    // at once: the elements naming it go (by the name before "|"), every other element
    // stays as and where it stands, whatever its type (other writers share the member);
    // one text left is stored plain, none left takes the member along; the downloaded
    // file goes with its entry. A member naming it nowhere is left as it is.
    void mappingRemovalKeepsTheRestOfTheMember_data()
    {
        // Each row gives the member's JSON before and after "Gone.xml" is removed, and the first
        // seven run for both ways of removing. A single remaining element loses its array only if
        // it is text: "Keep.xml|0" becomes plain, while 7 stays as [7].
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");  // empty: the member removed
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("atOnce");  // removeAll rather than removeFromEntry
        for (const bool atOnce : {false, true}) {
            // The return type is written out so that the row comes back by reference; QTestData
            // cannot be copied.
            const auto row = [atOnce](const char *name) -> QTestData & {
                return QTest::addRow("%s%s", name, atOnce ? ", at once" : "");
            };
            row("other types kept") << QByteArray(R"(["Keep A.xml|1", 5, "Gone.xml|2", {"by": "other"}, null, "Keep B.xml|0"])")
                                    << QByteArray(R"(["Keep A.xml|1", 5, {"by": "other"}, null, "Keep B.xml|0"])") << 3 << atOnce;
            row("one left that is no text") << QByteArray(R"([7, "Gone.xml|2"])") << QByteArray("[7]") << 3 << atOnce;
            row("one text left") << QByteArray(R"(["Gone.xml|2", "Keep.xml|0"])") << QByteArray(R"("Keep.xml|0")") << 3
                                 << atOnce;
            row("named twice") << QByteArray(R"(["Gone.xml|2", "Keep.xml|0", "Gone.xml|4"])") << QByteArray(R"("Keep.xml|0")")
                               << 3 << atOnce;
            row("the last element") << QByteArray(R"(["Gone.xml|2"])") << QByteArray() << 3 << atOnce;
            row("a single text") << QByteArray(R"("Gone.xml|2")") << QByteArray() << 3 << atOnce;
            // Comparing whole elements would miss the plain "Gone.xml", and comparing by prefix
            // would also take "Gone.xml.old". Only the full text before the bar decides.
            row("names compared before the bar") << QByteArray(R"(["Gone.xml.old|2", "Gone.xml", 3])")
                                                 << QByteArray(R"(["Gone.xml.old|2", 3])") << 3 << atOnce;
        }
        // One by one the entry that is not there is said; at once it is nothing to do.
        QTest::newRow("naming it nowhere") << QByteArray(R"(["Keep.xml|0", 5])") << QByteArray(R"(["Keep.xml|0", 5])") << 2
                                           << false;
        QTest::newRow("naming it nowhere, at once") << QByteArray(R"(["Keep.xml|0", 5])")
                                                    << QByteArray(R"(["Keep.xml|0", 5])") << 3 << true;
    }
    void mappingRemovalKeepsTheRestOfTheMember()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QFETCH(int, result);
        QFETCH(bool, atOnce);
        // A bare text such as "Gone.xml|2" is wrapped in brackets for parsing, and the first
        // element is taken out again. An empty input must not get here, since the array would have
        // no first element; the check on the result below is guarded for that reason.
        const auto valueOf = [](const QByteArray &json) { return QJsonDocument::fromJson("[" + json + "]").array().first(); };
        const FixToken spot = fixture("Spot", "1", Enums::DOWNLOADED);
        const QJsonObject fixtures{{spot.key, spot.toEntry()}};
        QVERIFY(FileLoader::writeJsonObject(indexPath(), QJsonObject{{"fixturefiles", fixtures},
                                                                     {"parametermappingfile", valueOf(before)},
                                                                     {"kept", "by another writer"}}));
        const QString file = LibraryPaths::downloadedRoot(Library) + "/Gone.xml";
        QVERIFY(FileLoader::writeBufToFile(file, "<map/>"));
        TfFilehandler h;
        h.updateCloudModel();
        // The source given here, 4, is not the 2 that the index lists in most rows, so the removal
        // has to go by the name.
        const FixToken gone = TfFilehandler::mappingTokenFromEntry("Gone.xml|4");
        QCOMPARE(atOnce ? h.removeAll({{gone.key, gone}}) : h.removeFromEntry(gone.key, gone), result);
        const QJsonObject index = readIndex();
        QCOMPARE(index.contains("parametermappingfile"), !after.isEmpty());
        if (!after.isEmpty())
            QCOMPARE(index.value("parametermappingfile"), valueOf(after));
        // The fixture entries and the unrelated member "kept" must survive the rewrite, as the
        // index holds more than the part being changed.
        QCOMPARE(index.value("fixturefiles").toObject(), fixtures);
        QCOMPARE(index.value("kept").toString(), QStringLiteral("by another writer"));
        // In the rows where the member does not change, "Gone.xml" was never listed, and its file
        // must then stay although it lies in the download folder.
        QCOMPARE(QFile::exists(file), after == before);
        QVERIFY(h.getFixToken(gone.key).key.isEmpty());
    }

    // A mapping file the sync removes whose file stays on disk keeps its entry as it
    // was and is named as kept: the library still lists what is there.
    void mappingFileThatStaysKeepsItsEntry()
    {
        // Mapping files lie directly in the download root, so taking away write access to that
        // folder is what stops the deletion. Where access cannot be taken away, the test is
        // skipped.
        const QJsonArray member{"Gone.xml|2", "Keep.xml|0"};
        QVERIFY(FileLoader::writeJsonObject(indexPath(), QJsonObject{{"fixturefiles", QJsonObject()},
                                                                     {"parametermappingfile", member}}));
        const QString root = LibraryPaths::downloadedRoot(Library);
        const QString file = root + "/Gone.xml";
        QVERIFY(FileLoader::writeBufToFile(file, "<map/>"));
        TfFilehandler h;
        h.updateCloudModel();
        if (!TestEnvironment::setFolderWritable(root, false))
            QSKIP("writes into a folder cannot be stopped here");
        // A failing check leaves the function early, so the guard gives write access back in that
        // case; otherwise init() could not empty the folder for the tests that follow.
        auto restore = qScopeGuard([&] { TestEnvironment::setFolderWritable(root, true); });
        const FixToken gone = TfFilehandler::mappingTokenFromEntry("Gone.xml|4");
        QStringList kept;
        // removeAll() asks this about a package to learn whether its file is still there, and
        // collects the keys of those that stay in the list passed last.
        const auto staysOnDisk = [&](const QString &key, const FixToken &) { return QFile::exists(root + "/" + key); };
        // The result is 3 although nothing could be removed, so a caller has to look at the kept
        // list to learn what is left.
        QCOMPARE(h.removeAll({{gone.key, gone}}, staysOnDisk, &kept), 3);
        QCOMPARE(kept, QStringList{gone.key});
        QVERIFY(QFile::exists(file));
        QCOMPARE(readIndex().value("parametermappingfile").toArray(), member);
        QCOMPARE(h.getFixToken(gone.key).fileSource, qint32(Enums::DOWNLOADED));
        // The folder is made writable here instead of by the guard, so that a failure to do so is
        // noticed before the second attempt.
        restore.dismiss();
        QVERIFY(TestEnvironment::setFolderWritable(root, true));
        // Once it can go, it goes with its entry.
        kept.clear();
        QCOMPARE(h.removeAll({{gone.key, gone}}, staysOnDisk, &kept), 3);
        QVERIFY(kept.isEmpty());
        QVERIFY(!QFile::exists(file));
        QCOMPARE(readIndex().value("parametermappingfile"), QJsonValue("Keep.xml|0"));
    }

    // A sync that brings or drops thousands of mapping files (the cloud's list names
    // them): every one is in, or gone, after one write of the index and one announcement
    // of the tree. Each used to be looked for through the whole member, and each removal
    // rewrote the whole index: the number of files squared, minutes for these.
    void thousandsOfMappingFilesAtOnce()
    {
        // The names are padded to five digits so that key order equals number order, which the
        // expected list below relies on.
        constexpr int Count = 10000;
        const auto name = [](int i) { return QStringLiteral("Map %1.xml").arg(i, 5, 10, QLatin1Char('0')); };
        // Listed before: every even file, downloaded.
        QJsonArray listed;
        for (int i = 0; i < Count; i += 2)
            listed.append(name(i) + "|2");
        QVERIFY(FileLoader::writeJsonObject(indexPath(), QJsonObject{{"fixturefiles", QJsonObject()},
                                                                     {"parametermappingfile", listed}}));
        TfFilehandler h;
        h.updateCloudModel();
        QSignalSpy tree(&h, &TfFilehandler::cloudUpdateDone);
        // Every file comes: the odd ones are new, and of the listed ones a local copy of
        // every fourth is kept against the download, the others come from the cloud.
        QMap<QString, FixToken> batch;
        for (int i = 0; i < Count; ++i) {
            // The sources repeat every four files: 0 is local, 1 downloaded, 2 from the cloud and
            // 3 downloaded.
            const Enums::FileSource source = i % 2 ? Enums::DOWNLOADED : i % 4 ? Enums::CLOUD : Enums::LOCAL;
            batch.insert(name(i), TfFilehandler::mappingTokenFromEntry(name(i) + "|" + QString::number(source)));
        }
        QStringList refused;
        // A local copy that gives way to a listed download counts as neither a failure nor a
        // refusal.
        QCOMPARE(h.addAllToEntries(batch, &refused), 3);
        QVERIFY(refused.isEmpty());
        QCOMPARE(tree.size(), 1);
        // Listed files keep their places and new ones follow in key order. File 0 keeps "|2"
        // against its local copy and file 2 changes to "|1"; the odd files come after file 9998.
        QJsonArray expected;
        for (int i = 0; i < Count; i += 2)
            expected.append(name(i) + (i % 4 ? "|1" : "|2"));
        for (int i = 1; i < Count; i += 2)
            expected.append(name(i) + "|2");
        QCOMPARE(readIndex().value("parametermappingfile").toArray(), expected);
        QCOMPARE(h.getFixToken(name(Count - 1)).fileSource, qint32(Enums::DOWNLOADED));

        // The cloud drops all but the first: the sync removes the others, with their
        // files, as files that left it.
        const QString root = LibraryPaths::downloadedRoot(Library);
        // Three files on disk are enough to show that deletion happens. The others have entries
        // only, and a file that is already absent must not keep its entry.
        for (int i = 1; i < 4; ++i)
            QVERIFY(FileLoader::writeBufToFile(root + "/" + name(i), "<map/>"));
        QMap<QString, FixToken> gone;
        for (int i = 1; i < Count; ++i)
            gone.insert(name(i), TfFilehandler::mappingTokenFromEntry(name(i) + "|2"));
        // Clears the announcement of the addition, so the count below belongs to the removal
        // alone.
        tree.clear();
        QStringList kept;
        const auto staysOnDisk = [&](const QString &key, const FixToken &) { return QFile::exists(root + "/" + key); };
        QCOMPARE(h.removeAll(gone, staysOnDisk, &kept), 3);
        QVERIFY(kept.isEmpty());
        QCOMPARE(tree.size(), 1);
        // With one mapping file left, the member is plain text again and no longer an array of
        // one.
        QCOMPARE(readIndex().value("parametermappingfile"), QJsonValue(name(0) + "|2"));
        for (int i = 1; i < 4; ++i)
            QVERIFY(!QFile::exists(root + "/" + name(i)));
        QCOMPARE(names(h.seriesList()), QStringList{"SYSTEM/Tovrek Parameter Mapping/Tovrek Parameter Mapping_00000"});
    }

    void downloadedIsKeptAgainstLocal()
    {
        // A download outranks a local copy of the same key, so that addition returns 1 and leaves
        // the index bytes as they were. A cloud entry does replace the download.
        TfFilehandler h;
        const FixToken d = fixture("Spot", "1", Enums::DOWNLOADED);
        QCOMPARE(h.addToEntry(d.key, d), 3);
        const QByteArray before = readAll(indexPath());
        FixToken local = d;
        local.fileSource = Enums::LOCAL;
        QCOMPARE(h.addToEntry(d.key, local), 1);
        QCOMPARE(readAll(indexPath()), before);
        FixToken cloud = d;
        cloud.fileSource = Enums::CLOUD;
        QCOMPARE(h.addToEntry(d.key, cloud), 3);
        QCOMPARE(h.getFixToken(d.key).fileSource, qint32(Enums::CLOUD));
    }

    void versionOrderAndKeptTime()
    {
        TfFilehandler h;
        for (const FixToken &t : {fixture("Spot", "10", Enums::LOCAL), fixture("Spot", "9", Enums::LOCAL)})
            QCOMPARE(h.addToEntry(t.key, t), 3);
        // Newest first by the version order.
        QCOMPARE(names(h.seriesList()).mid(1), QStringList({"Spot/Spot/10", "Spot/Spot/9"}));
        // A fixed time is written into the index by hand, so the removal below fails the test if
        // it stamps the current time over it.
        QJsonObject root = readIndex();
        root.insert("Last-Modified", "Thu Jan 1 00:00:00 2026 GMT");
        QVERIFY(FileLoader::writeBufToFile(indexPath(), QJsonDocument(root).toJson()));
        const FixToken nine = fixture("Spot", "9", Enums::LOCAL);
        QCOMPARE(h.removeFromEntry(nine.key, nine), 3);
        QCOMPARE(readIndex().value("Last-Modified").toString(), QStringLiteral("Thu Jan 1 00:00:00 2026 GMT"));
        // The handler that made the changes and one that reads the index afresh must agree,
        // otherwise the view would change at the next start.
        TfFilehandler fresh;
        fresh.updateCloudModel();
        QCOMPARE(fresh.seriesList(), h.seriesList());
    }

    void removingOneVersionKeepsTheOthersFile()
    {
        TfFilehandler h;
        const QString root = LibraryPaths::downloadedRoot(Library);
        const FixToken one = fixture("Spot", "1", Enums::DOWNLOADED);
        const FixToken two = fixture("Spot", "2", Enums::DOWNLOADED);
        const QString oneFile = makePackage(root, one);
        const QString twoFile = makePackage(root, two);
        for (const FixToken &t : {one, two})
            QCOMPARE(h.addToEntry(t.key, t), 3);
        // The removal token carries NONE as its source, yet the file in the download folder has to
        // go with the entry.
        FixToken removal = one;
        removal.fileSource = Enums::NONE;
        QCOMPARE(h.removeFromEntry(one.key, removal), 3);
        QVERIFY(!QFile::exists(oneFile));
        QVERIFY(QFile::exists(twoFile));
        removal = two;
        removal.fileSource = Enums::NONE;
        // With the last version gone the empty series folder is removed as well, but the clearing
        // of folders must stop at the library root.
        QCOMPARE(h.removeAll({{two.key, removal}}), 3);
        QVERIFY(!QFile::exists(root + "/Spot"));
        QVERIFY(QFileInfo(root).isDir());
    }

    // Two packages of one version (keys of their own, one entry path), however they
    // came in: both are listed, each can be taken out on its own, and the other's file
    // and the fixture's folder stay until the last of them goes.
    void twoPackagesOfOneVersion_data()
    {
        QTest::addColumn<QString>("way");  // one by one, in one write, or read from the index
        QTest::addColumn<int>("source");
        QTest::newRow("added one by one") << "one by one" << int(Enums::LOCAL);
        QTest::newRow("added in one write") << "one write" << int(Enums::LOCAL);
        QTest::newRow("read from the index") << "index" << int(Enums::LOCAL);
        QTest::newRow("downloaded") << "one write" << int(Enums::DOWNLOADED);
    }

    void twoPackagesOfOneVersion()
    {
        QFETCH(QString, way);
        QFETCH(int, source);
        // The packages must lie under the root that belongs to their source, since that is where
        // the handler looks for the files to delete.
        const QString root = LibraryPaths::rootFor(Library, Enums::FileSource(source));
        const FixToken a = fixture("Spot", "1", Enums::FileSource(source));
        FixToken b = a;
        // The copy keeps the path of the first package, so only the key tells the two apart. The
        // other model ID makes their entries differ as well.
        b.key = QStringLiteral("Spot_1_copy.TovrekFixture");  // its version read from the key: 1
        b.deviceModelID = QStringLiteral("0X0B3C");
        const FixToken newer = fixture("Spot", "2", Enums::FileSource(source));
        for (const FixToken &t : {a, b, newer})
            makePackage(root, t);
        TfFilehandler h;
        if (way == "index") {
            const QJsonObject list{{a.key, a.toEntry()}, {b.key, b.toEntry()}, {newer.key, newer.toEntry()}};
            const QJsonObject index{{"fixturefiles", list}, {"Last-Modified", "Thu Jan 1 00:00:00 2026 GMT"}};
            QVERIFY(FileLoader::writeBufToFile(indexPath(), QJsonDocument(index).toJson()));
            h.updateCloudModel();
        } else if (way == "one by one") {
            // Added out of key order on purpose: the order expected below has to come from the
            // tree and not from the order of arrival.
            for (const FixToken &t : {b, newer, a})
                QCOMPARE(h.addToEntry(t.key, t), 3);
        } else {
            QStringList refused;
            QCOMPARE(h.addAllToEntries({{a.key, a}, {b.key, b}, {newer.key, newer}}, &refused), 3);
            QCOMPARE(refused, QStringList());
        }
        const auto keys = [&h] {
            QStringList out;
            for (const Series &s : h.seriesList())
                for (const SeriesFixture &f : s.fixtures)
                    for (const FixtureVersion &v : f.versions)
                        if (v.key.endsWith(".TovrekFixture"))  // not the mapping files' row
                            out << v.versionName + " " + v.key;
            return out;
        };
        // A fresh handler builds its tree from the index file, so this shows that the tree in
        // memory and the file still agree after each change.
        const auto matchesReload = [&h] {
            TfFilehandler fresh;
            fresh.updateCloudModel();
            return fresh.seriesList() == h.seriesList();
        };
        // Version 2 comes first as the newest. The two packages of version 1 follow in key order,
        // where the dot after "Spot_1" sorts before the underscore of the copy.
        QCOMPARE(keys(), QStringList({"2 " + newer.key, "1 " + a.key, "1 " + b.key}));
        QVERIFY(matchesReload());

        // Removing the copy must find it by its key. Going by path or version would hit the other
        // package too, or delete the folder they share.
        QCOMPARE(h.removeFromEntry(b.key, b), 3);
        QVERIFY(!QFile::exists(root + b.path + "/" + b.key));
        QVERIFY(QFile::exists(root + a.path + "/" + a.key));
        QCOMPARE(keys(), QStringList({"2 " + newer.key, "1 " + a.key}));
        QVERIFY(matchesReload());

        // The same folder still holds version 2, so removing the last package of version 1 may
        // take only that package's file.
        QCOMPARE(h.removeAll({{a.key, a}}), 3);
        QVERIFY(!QFile::exists(root + a.path + "/" + a.key));
        QVERIFY(QFile::exists(root + newer.path + "/" + newer.key));
        QCOMPARE(keys(), QStringList({"2 " + newer.key}));
        QVERIFY(matchesReload());
    }

    // A removal of several packages at once deletes each package, and a fixture's
    // folder only with the last of its versions still listed.
    void removeAllKeepsTheFoldersOfListedVersions_data()
    {
        QTest::addColumn<QStringList>("removed");  // fixture/version
        QTest::addColumn<QStringList>("left");     // below the library folder
        QTest::newRow("one of two versions")
            << QStringList{"Spot/1"}
            << QStringList{"/Spot", "/Spot/Spot/Spot_2.TovrekFixture", "/Wash", "/Wash/Wash/Wash_1.TovrekFixture"};
        QTest::newRow("both versions")
            << QStringList{"Spot/1", "Spot/2"} << QStringList{"/Wash", "/Wash/Wash/Wash_1.TovrekFixture"};
        QTest::newRow("a version of each fixture")
            << QStringList{"Spot/2", "Wash/1"} << QStringList{"/Spot", "/Spot/Spot/Spot_1.TovrekFixture"};
        QTest::newRow("everything") << QStringList{"Spot/1", "Spot/2", "Wash/1"} << QStringList{};
    }
    void removeAllKeepsTheFoldersOfListedVersions()
    {
        QFETCH(QStringList, removed);
        QFETCH(QStringList, left);
        TfFilehandler h;
        const QString root = LibraryPaths::downloadedRoot(Library);
        QMap<QString, FixToken> removal;
        // All three packages are always created and listed; the row only decides which of them go
        // into the removal.
        for (const QString &name : QStringList{"Spot/1", "Spot/2", "Wash/1"}) {
            const FixToken t = fixture(name.section('/', 0, 0), name.section('/', 1, 1), Enums::DOWNLOADED);
            makePackage(root, t);
            QCOMPARE(h.addToEntry(t.key, t), 3);
            if (removed.contains(name))
                removal.insert(t.key, t);
        }
        QCOMPARE(h.removeAll(removal), 3);
        // The full set of paths is checked both ways: those named in the row must exist and the
        // others must be gone. Removing Spot 1 alone therefore has to leave "/Spot" in place.
        for (const QString &path : QStringList{"/Spot", "/Spot/Spot/Spot_1.TovrekFixture", "/Spot/Spot/Spot_2.TovrekFixture",
                                               "/Wash", "/Wash/Wash/Wash_1.TovrekFixture"})
            QVERIFY2(QFileInfo::exists(root + path) == left.contains(path), qPrintable(path));
        QVERIFY(QFileInfo(root).isDir());
        // A key that is no longer listed gives a token with an empty key.
        for (const FixToken &gone : std::as_const(removal))
            QCOMPARE(h.getFixToken(gone.key).key, QString());
    }

    void cloudTokensNeverTouchTheLocalPackage()
    {
        // The same package lies under both roots. The token's source is DOWNLOADED, so removing it
        // must delete the copy in the download folder and leave the local one.
        TfFilehandler h;
        const FixToken d = fixture("Spot", "1", Enums::DOWNLOADED);
        const QString local = makePackage(LibraryPaths::localRoot(Library), d);
        const QString downloaded = makePackage(LibraryPaths::downloadedRoot(Library), d);
        QCOMPARE(h.addToEntry(d.key, d), 3);
        QCOMPARE(h.removeFromEntry(d.key, d), 3);
        QVERIFY(QFile::exists(local));
        QVERIFY(!QFile::exists(downloaded));
    }

    void basePathIsTakenOffOnce_data()
    {
        QTest::addColumn<QString>("base");
        QTest::newRow("empty") << "";
        QTest::newRow("Fixtures") << "Fixtures";
    }

    void basePathIsTakenOffOnce()
    {
        QFETCH(QString, base);
        FixtureBasePath::set(base);
        const QString root = LibraryPaths::downloadedRoot(Library);
        // The series is itself called "Fixtures", like the base in the second row. The cloud
        // folder is then "/Fixtures/Fixtures/Fixtures Pro", and taking the base off once leaves
        // the real "/Fixtures/Fixtures Pro"; taking it off twice would point to "/Fixtures Pro".
        const FixToken t = fixture("Fixtures Pro", "1", Enums::DOWNLOADED);
        const QString file = makePackage(root, t);
        const QString other = root + "/Fixtures/Other";
        QVERIFY(QDir().mkpath(other));
        TfFilehandler h;
        h.deletePackageFiles(file, "/" + base + t.path, true);
        QVERIFY(!QFile::exists(root + t.path));
        QVERIFY(QFileInfo(other).isDir());  // the series folder still holds another fixture
        // A cloud folder that does not begin with the base deletes only the file.
        const QString again = makePackage(root, t);
        // The file is named by its full path, so it can be deleted even when its cloud folder
        // cannot be matched to a folder of the library. The folder itself must then stay, although
        // it is empty.
        h.deletePackageFiles(again, "/Elsewhere" + t.path, true);
        QVERIFY(!QFile::exists(again));
        QVERIFY(QFileInfo(root + t.path).isDir());
    }

    void traversal_data()
    {
        // Each path leads to the library root, above it, or through a link to another folder.
        // Clearing the package's folders by such a path would delete more than the package.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("key");
        QTest::newRow("empty names") << "//" << "S_1.TovrekFixture";
        QTest::newRow("up twice") << "/../.." << "S_1.TovrekFixture";
        QTest::newRow("fixture ..") << "/S/.." << "S_1.TovrekFixture";
        QTest::newRow("symlinked fixture") << "/S/L" << "L_1.TovrekFixture";
    }

    void traversal()
    {
        QFETCH(QString, path);
        QFETCH(QString, key);
        const QString root = LibraryPaths::downloadedRoot(Library);
        // The folder outside the library holds a file with the same key as the bad entry, and the
        // link "/S/L" points to it. A deletion that follows the link would remove that file.
        QTemporaryDir outside;
        const QString sentinel = outside.filePath("sentinel");
        QVERIFY(QDir().mkpath(sentinel));
        QFile(sentinel + "/" + key).open(QIODevice::WriteOnly);
        QVERIFY(QDir().mkpath(root + "/S"));
        QVERIFY(QFile::link(sentinel, root + "/S/L"));
        FixToken bad = fixture("S", "1", Enums::DOWNLOADED);
        bad.key = key;
        bad.path = path;
        const QJsonObject rootObject{{"fixturefiles", QJsonObject{{key, bad.toEntry()}}}};
        QVERIFY(FileLoader::writeBufToFile(indexPath(), QJsonDocument(rootObject).toJson()));
        TfFilehandler h;
        h.updateCloudModel();
        // The token is read back from its entry, so the removals get what the handler would make
        // of such an index line.
        bad = TfFilehandler::tokenFromEntry(key, bad.toEntry());
        bad.fileSource = Enums::NONE;
        h.removeFromEntry(key, bad);
        // The index is written again because the first removal may have taken the entry out;
        // removeAll() then finds the same starting point. Together with the two direct calls this
        // covers four ways to a deletion.
        QVERIFY(FileLoader::writeBufToFile(indexPath(), QJsonDocument(rootObject).toJson()));
        h.removeAll({{key, bad}});
        h.removeModel(key, bad);
        h.deletePackageFiles(root + path + "/" + key, "/" + path, true);
        QVERIFY(QFile::exists(sentinel + "/" + key));
        QVERIFY(QFileInfo(root).isDir());
    }

    void newPackageIndex()
    {
        TfFilehandler h;
        const FixToken t = fixture("Spot", "1", Enums::LOCAL);
        QCOMPARE(h.addToEntry(t.key, t), 3);
        h.newPackageName("Spot/Spot/1");
        h.setNewPackageIndex();
        QCOMPARE(QList<int>({h.getNewPackageSeriesIndex(), h.getNewPackageFixtureIndex(), h.getNewPackageVersionIndex()}),
                 QList<int>({1, 0, 0}));
        // A name that is not in the tree leaves the indexes of the last one found.
        h.newPackageName("Missing/Spot/1");
        h.setNewPackageIndex();
        QCOMPARE(QList<int>({h.getNewPackageSeriesIndex(), h.getNewPackageFixtureIndex(), h.getNewPackageVersionIndex()}),
                 QList<int>({1, 0, 0}));
    }

    void unreadableIndex()
    {
        // An index that cannot be parsed makes both changes return 0 and must stay byte for byte
        // as it is; starting a new one would drop whatever the file listed.
        QVERIFY(FileLoader::writeBufToFile(indexPath(), "not json"));
        TfFilehandler h;
        const FixToken t = fixture("Spot", "1", Enums::LOCAL);
        QCOMPARE(h.addToEntry(t.key, t), 0);
        QCOMPARE(h.removeFromEntry(t.key, t), 0);
        QCOMPARE(readAll(indexPath()), QByteArray("not json"));
        QSignalSpy tree(&h, &TfFilehandler::cloudUpdateDone);
        h.updateCloudModel();
        QCOMPARE(tree.count(), 1);
        QCOMPARE(names(h.seriesList()), QStringList({"SYSTEM/Tovrek Parameter Mapping/Tovrek Parameter Mapping_"}));
        QVERIFY(h.modelLoaded());
    }
};

} // namespace tst_TfFilehandler

using tst_TfFilehandler::TestTfFilehandler;
// The runner needs no display, as it creates a QCoreApplication. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestTfFilehandler)
#include "tst_TfFilehandler.moc"
