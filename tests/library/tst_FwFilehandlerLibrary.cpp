/*
 * Tests FwFilehandler against a real library folder: adding, batch adding, removing and marking
 * entries as deleted, checked in the JSON index file, the series/fixture/version tree, the
 * latest-version map and the package files on disk. The tests build entries with token(), place
 * files with writeIndex() and makePackage(), and call handlers of their own on the stack. init()
 * wipes the data folder first, because an index left by one test would be read by the next.
 * verifyMatchesReload() is the common check: a second handler that loads the same index must
 * arrive at the same tree and records.
 */
#include <QtTest>

#include <QJsonObject>
#include <QRandomGenerator>
#include <QtConcurrent>

#include <atomic>
#include <clocale>

#include "LibraryBatchAddition.h"
#include "utility/FileLoader.h"
#include "library/FwFilehandler.h"
#include "utility/LibraryPaths.h"

// One namespace per test file: the area's test files are compiled together.
namespace tst_FwFilehandlerLibrary {

namespace {
using Library = LibraryPaths::Library;

// Path and key both derive from the three names: S, F and 1.0 give the path "/S/F/1.0" and the key
// "S_F_1.0.TovrekFirmware". Tests that need them to disagree overwrite a field afterwards. ids is
// the model list as text, with commas between the IDs.
FwToken token(const QString &series, const QString &fixture, const QString &version, Enums::FileSource source,
              const QString &ids = QStringLiteral("0x0101"))
{
    FwToken t;
    t.path = "/" + series + "/" + fixture + "/" + version;
    t.key = series + "_" + fixture + "_" + version + ".TovrekFirmware";
    t.series = series;
    t.fixture = fixture;
    t.version = version;
    t.manufacturer = QStringLiteral("Tovrek RDM");
    t.fileSource = source;
    t.deviceModelID = ids;
    t.viaDMX = true;
    return t;
}

// A file that cannot be opened gives the text "<missing>", so a lost index cannot pass for an
// empty one in a comparison.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QJsonObject readIndex()
{
    QJsonDocument doc;
    FileLoader::loadJsonDocument(LibraryPaths::indexFile(Library::Firmware), doc);
    return doc.object();
}

// The fixed date lets a test tell whether a later write kept it. A failing QVERIFY returns from
// this helper only; the calling test is marked as failed but runs on.
void writeIndex(const QJsonObject &list)
{
    QJsonObject index;
    index.insert(QStringLiteral("firmwarefiles"), list);
    index.insert(QStringLiteral("Last-Modified"), QStringLiteral("Thu Jan 1 00:00:00 2026 GMT"));
    QVERIFY(FileLoader::writeBufToFile(LibraryPaths::indexFile(Library::Firmware),
                                       QJsonDocument(index).toJson()));
}

// Creates the package file (and its descriptor) of an entry below a root.
QString makePackage(const QString &root, const FwToken &t)
{
    // Root and path join without a separator because a token's path begins with a slash. The QFile
    // closes when the function returns, so the package is on disk by the time the caller uses the
    // returned full path.
    const QString folder = root + t.path;
    QDir().mkpath(folder);
    QFile file(folder + "/" + t.key);
    file.open(QIODevice::WriteOnly);
    file.write("package");
    return folder + "/" + t.key;
}

// Walks the tree depth first, so the list shows the order of series, fixtures and versions as well
// as their presence. It holds names only; sources and other fields need a comparison of the trees
// themselves.
QStringList names(const QList<Series> &tree)
{
    QStringList out;
    for (const Series &s : tree)
        for (const SeriesFixture &f : s.fixtures)
            for (const FixtureVersion &v : f.versions)
                out << s.name + "/" + f.name + "/" + v.versionName;
    return out;
}

// The handler's tree and latest-version map equal those of a fresh reload of its file.
void verifyMatchesReload(const FwFilehandler &handler, const QList<ushort> &ids)
{
    // The second handler takes its state from the index file. A change the tested handler made in
    // memory but did not write, or wrote but did not list, therefore shows up as a difference. The
    // names are compared first because a mismatch there is easier to read than one between whole
    // trees.
    FwFilehandler fresh;
    fresh.updateCloudModel();
    QCOMPARE(names(handler.seriesList()), names(fresh.seriesList()));
    QCOMPARE(handler.seriesList(), fresh.seriesList());
    for (ushort id : ids)
        QCOMPARE(handler.getLatestVersion(id), fresh.getLatestVersion(id));
}
} // namespace

class TestFwFilehandlerLibrary : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // QSignalSpy keeps signal arguments as QVariants, so the types that the handler's signals
        // carry have to be known to the meta-type system before a spy records them.
        qRegisterMetaType<FwToken>();
        qRegisterMetaType<QList<Series>>();
        // A fixed locale keeps locale-dependent text handling the same on every machine, which
        // matters for tests that compare exact orders and texts.
        std::setlocale(LC_ALL, "C");
        QLocale::setDefault(QLocale::c());
    }

    void init()
    {
        // The three folders are put back at once because tests write into them directly, and some
        // check that a root outlives its last package. addingABatchGivesWhatAddingOneByOneGives()
        // also calls this function itself, to start its second run from nothing.
        QDir(LibraryPaths::dataFolder()).removeRecursively();
        QVERIFY(QDir().mkpath(LibraryPaths::indexFolder()));
        QVERIFY(QDir().mkpath(LibraryPaths::downloadedRoot(Library::Firmware)));
        QVERIFY(QDir().mkpath(LibraryPaths::localRoot(Library::Firmware)));
    }

    void addResults()
    {
        // The result numbers as these tests expect them: 0 for a refused or failed change, 1 for
        // an entry already listed from the same source, 2 when there is nothing to remove, 3 for
        // success.
        FwFilehandler h;
        QSignalSpy tree(&h, &FwFilehandler::cloudUpdateDone);
        QSignalSpy source(&h, &FwFilehandler::fwFileSourceUpdated);
        const FwToken a = token("Alpha", "Spot", "1.2.0", Enums::CLOUD);
        // The key argument counts, not the key inside the token: an empty argument is refused
        // although a.key is set.
        QCOMPARE(h.addToEntry(QString(), a), 0);
        QCOMPARE(h.addToEntry(a.key, a), 3);  // a missing index is created
        QCOMPARE(tree.count(), 1);
        QCOMPARE(readIndex().value("firmwarefiles").toObject().value(a.key).toString(), a.toEntry());
        QVERIFY(readIndex().value("Last-Modified").toString().endsWith("GMT"));

        // Same source, other fields: unchanged, nothing written, nothing announced.
        const QByteArray before = readAll(LibraryPaths::indexFile(Library::Firmware));
        FwToken other = a;
        other.comment = QStringLiteral("changed");
        QCOMPARE(h.addToEntry(a.key, other), 1);
        QCOMPARE(readAll(LibraryPaths::indexFile(Library::Firmware)), before);
        QCOMPARE(tree.count(), 1);
        QCOMPARE(source.count(), 0);

        // Another source rewrites the entry and overwrites the version record.
        other.fileSource = Enums::DOWNLOADED;
        // A new source for a listed entry is announced by fwFileSourceUpdated with the one token;
        // the count of whole-tree signals stays at 1 from the first addition. The changed comment,
        // ignored a moment ago, is now stored along with the source.
        QCOMPARE(h.addToEntry(a.key, other), 3);
        QCOMPARE(tree.count(), 1);
        QCOMPARE(source.count(), 1);
        QCOMPARE(source.at(0).at(0).value<FwToken>().fileSource, Enums::DOWNLOADED);
        QCOMPARE(h.seriesList().at(0).fixtures.at(0).versions.at(0).fileSource, Enums::DOWNLOADED);
        QCOMPARE(h.getFwToken(a.key).comment, QStringLiteral("changed"));
    }

    void addRefusals_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("comment");
        // A stored entry is text with "|" between its fields, as in "/A/B/C|x", so a bar inside a
        // comment would be read as the start of another field.
        QTest::newRow("bar in a field") << "A_B_C.TovrekFirmware" << "/A/B/C" << "a|b";
        QTest::newRow("line break in a field") << "A_B_C.TovrekFirmware" << "/A/B/C" << "a\nb";
        // The key also serves as the file name in the version folder, so a slash in it would lead
        // to another folder.
        QTest::newRow("key with a slash") << "../A_B_C.TovrekFirmware" << "/A/B/C" << "";
        QTest::newRow("empty names") << "A_B_C.TovrekFirmware" << "///" << "";
        QTest::newRow("climbing path") << "A_B_C.TovrekFirmware" << "/../../x" << "";
    }

    void addRefusals()
    {
        QFETCH(QString, key);
        QFETCH(QString, path);
        QFETCH(QString, comment);
        FwFilehandler h;
        FwToken t = token("A", "B", "C", Enums::LOCAL);
        t.path = path;
        t.comment = comment;
        QCOMPARE(h.addToEntry(key, t), 0);
        // init() leaves no index file, so its absence proves that the refused addition wrote
        // nothing, not even an empty list.
        QVERIFY(!QFile::exists(LibraryPaths::indexFile(Library::Firmware)));
        QVERIFY(h.seriesList().isEmpty());
    }

    void unreadableIndexFailsEveryChange()
    {
        QFile file(LibraryPaths::indexFile(Library::Firmware));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The JSON is cut off and does not parse. Taking it for an empty index would overwrite
        // whatever the file still holds, so all three kinds of change must return 0 and leave its
        // bytes as they are.
        file.write("{\"firmwarefiles\": {");
        file.close();
        FwFilehandler h;
        const FwToken a = token("A", "B", "C", Enums::LOCAL);
        QCOMPARE(h.addToEntry(a.key, a), 0);
        QCOMPARE(h.removeFromEntry(a.key, a), 0);
        QCOMPARE(h.removeAll({{a.key, a}}), 0);
        QCOMPARE(readAll(file.fileName()), QByteArray("{\"firmwarefiles\": {"));
    }

    // The administrators' handler hands in a token whose names are empty.
    void tokenWithAPathAndEmptyNamesLandsUnderThePathsNames()
    {
        FwFilehandler h;
        FwToken t = token("S", "F", "V", Enums::LOCAL);
        // Only the path still says S, F and V. The names in the tree have to come from there,
        // otherwise the entry would be listed under empty names and a reload would disagree.
        t.series.clear();
        t.fixture.clear();
        t.version.clear();
        QCOMPARE(h.addToEntry(t.key, t), 3);
        const FwToken second = token("S", "F", "W", Enums::LOCAL);
        FwToken nameless = second;
        nameless.series = nameless.fixture = nameless.version = QString();
        QCOMPARE(h.addToEntry(second.key, nameless), 3);  // through appendModel this time
        // W ranks above V in the text order and versions are listed newest first, so the later
        // addition stands on top.
        QCOMPARE(names(h.seriesList()), QStringList({"S/F/W", "S/F/V"}));
        verifyMatchesReload(h, {0x0101});
    }

    void firstAdditionRereadsTheWholeIndex()
    {
        const FwToken a = token("A", "F", "1", Enums::CLOUD);
        const FwToken b = token("B", "F", "1", Enums::CLOUD);
        // The index is on disk, but updateCloudModel() is not called, so the addition of C is what
        // brings the handler its first tree. Listing C alone would hide A and B until the next
        // reload.
        writeIndex({{a.key, a.toEntry()}, {b.key, b.toEntry()}});
        FwFilehandler h;
        const FwToken c = token("C", "F", "1", Enums::LOCAL);
        QCOMPARE(h.addToEntry(c.key, c), 3);
        QCOMPARE(names(h.seriesList()), QStringList({"A/F/1", "B/F/1", "C/F/1"}));
    }

    // The versions are listed newest first by the one version order, the order the
    // newest-version record takes: the first version listed is the newest. Versions that
    // are no numbers order by their text, digit runs within them by value; of versions
    // equal in that order (leading zeros) the package with the smaller key comes first,
    // the one the record takes.
    void listOrderAndNewestFollowTheVersionOrder_data()
    {
        QTest::addColumn<QStringList>("versions");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("newest");
        QTest::newRow("9.0 and 10.0") << QStringList{"9.0", "10.0"} << QStringList{"10.0", "9.0"} << "10.0";
        QTest::newRow("1.9 1.10 1.11") << QStringList{"1.9", "1.11", "1.10"} << QStringList{"1.11", "1.10", "1.9"}
                                        << "1.11";
        // A run of 30 digits overflows a 64-bit integer, and a double cannot tell these two apart
        // since they differ only in the last digit, 9 against 8. They come out right only if the
        // digit runs are compared without such a conversion.
        const QString big = "1." + QString(30, '9');
        const QString smaller = "1." + QString(29, '9') + "8";
        QTest::newRow("30-digit runs") << QStringList{"1.2", big, smaller} << QStringList{big, smaller, "1.2"} << big;
        // Capital letters have lower character codes than small ones, so "Beta" ranks below both
        // "beta" and "alpha" and is listed last.
        QTest::newRow("no numbers") << QStringList{"alpha", "beta", "Beta"} << QStringList{"beta", "alpha", "Beta"}
                                    << "beta";
        // The runs 2 and 10 count by value, so v10 is newer than v2 although "v2" is the greater
        // plain text. "v10-rc1" continues where "v10" ends and ranks above it.
        QTest::newRow("text with numbers") << QStringList{"v2", "v10", "v10-rc1"}
                                           << QStringList{"v10-rc1", "v10", "v2"} << "v10-rc1";
        QTest::newRow("numbers and text") << QStringList{"10.0", "beta", "2.0"} << QStringList{"beta", "10.0", "2.0"}
                                          << "beta";
        // After the dot all three have the value 1, so the keys decide: "S_F_1.001" sorts before
        // "S_F_1.01", and that before "S_F_1.1", because 0 comes before 1.
        QTest::newRow("leading zeros") << QStringList{"1.01", "1.1", "1.001"} << QStringList{"1.001", "1.01", "1.1"}
                                       << "1.001";
    }

    void listOrderAndNewestFollowTheVersionOrder()
    {
        QFETCH(QStringList, versions);
        QFETCH(QStringList, listed);
        QFETCH(QString, newest);
        FwFilehandler h;
        for (const QString &v : versions) {
            // All versions name the same model, so they compete for one record, and each row's
            // order of addition differs from the order in which they must end up or leaves a tie
            // to settle.
            const FwToken t = token("S", "F", v, Enums::CLOUD, "0x0A2B");
            QCOMPARE(h.addToEntry(t.key, t), 3);
        }
        QStringList shown;
        for (const FixtureVersion &v : h.seriesList().at(0).fixtures.at(0).versions)
            shown << v.versionName;
        QCOMPARE(shown, listed);
        const LatestVersion latest = h.getLatestVersion(0x0A2B);
        QCOMPARE(latest.version, newest);
        // The record points into the sorted list, so every version inserted ahead of the
        // newest-so-far has to move the index. As the newest heads each expected list, the final
        // index is 0.
        QCOMPARE(latest.versionIndex, int(listed.indexOf(newest)));
        verifyMatchesReload(h, {0x0A2B});
    }

    // The package the library offers a fixture is the newest one whose model list
    // names the fixture's model, and the record's position leads to that very package.
    // A list that names no model, a model twice, or an ID too long for 16 bits offers
    // nothing wrong; a model no list names is offered nothing.
    void packageOfferedPerModel_data()
    {
        QTest::addColumn<QStringList>("packages"); // "series/fixture/version/models"
        QTest::addColumn<int>("model");
        QTest::addColumn<QString>("offered");      // "series/fixture/version", empty: nothing
        // Cut to 16 bits, 0x10101 would turn into 0x0101 and make 12.0 beat 10.0 for that model.
        // 9.0 names its model twice and 11.0 names none, so the rows using this rig also show that
        // neither disturbs the choice.
        const QStringList rig{"S/Spot/9.0/0x0101,0x0101", "S/Spot/10.0/0x0101", "S/Wash/11.0/",
                              "S/Beam/12.0/0x10101", "S/Beam/2.0/0x0102, 0X0101", "T/Spot/10.0/zz,0x0103"};
        // 12.0 names 0x10101, not 0x0101
        QTest::newRow("newest by the version order") << rig << 0x0101 << "S/Spot/10.0";
        QTest::newRow("a second model of a list") << rig << 0x0102 << "S/Beam/2.0";
        QTest::newRow("beside a part that is no ID") << rig << 0x0103 << "T/Spot/10.0";
        // Text that is no number often converts to 0. If the empty list of 11.0 or the part "zz"
        // were taken as an ID that way, model 0 would be offered a package.
        QTest::newRow("model of an empty list") << rig << 0x0000 << "";
        QTest::newRow("a model no list names") << rig << 0x0B0B << "";
        QTest::newRow("named twice, alone")
            << QStringList{"S/Spot/1.0/0x0101,0x0101", "S/Spot/0.9/0x0101"} << 0x0101 << "S/Spot/1.0";
        // The versions are equal, so the smaller key wins: "S_Spot_3.0" before "S_Wash_3.0",
        // although Wash is added first.
        QTest::newRow("one version in two fixtures")
            << QStringList{"S/Wash/3.0/0x0101", "S/Spot/3.0/0x0101"} << 0x0101 << "S/Spot/3.0";
    }

    void packageOfferedPerModel()
    {
        QFETCH(QStringList, packages);
        QFETCH(int, model);
        QFETCH(QString, offered);
        FwFilehandler h;
        for (const QString &p : packages) {
            // split() keeps empty parts, so "S/Wash/11.0/" still has a fourth element, the empty
            // model list, and f[3] is valid.
            const QStringList f = p.split('/');
            const FwToken t = token(f[0], f[1], f[2], Enums::CLOUD, f[3]);
            QCOMPARE(h.addToEntry(t.key, t), 3);
        }
        const LatestVersion latest = h.getLatestVersion(ushort(model));
        // A model without a package gets the default record. Its indexes are all 0 and would point
        // at the first package of the tree, so the empty version is what tells a caller that
        // nothing is offered.
        if (offered.isEmpty()) {
            QVERIFY2(latest.version.isEmpty(), qPrintable(latest.version));
            return;
        }
        const QList<Series> tree = h.seriesList();
        // The positions are followed one level at a time, and each range is checked before at(),
        // which requires a valid index. A record left behind by a shifted tree would fail here or
        // lead to another name below.
        QVERIFY(latest.seriesIndex < tree.size());
        const Series &series = tree.at(latest.seriesIndex);
        QVERIFY(latest.fixtureIndex < series.fixtures.size());
        const SeriesFixture &fixture = series.fixtures.at(latest.fixtureIndex);
        QVERIFY(latest.versionIndex < fixture.versions.size());
        const FixtureVersion &version = fixture.versions.at(latest.versionIndex);
        QCOMPARE(series.name + "/" + fixture.name + "/" + version.versionName, offered);
        QCOMPARE(latest.version, version.versionName);
        QCOMPARE(latest.deviceModelID, quint16(model));
        verifyMatchesReload(h, {ushort(model)});
    }

    // Two packages of one version (keys of their own, one entry path), however they
    // came in: both are listed, the newest record names the one it takes, each can be
    // taken out on its own, and the other package's file stays, told as nothing left.
    void twoPackagesOfOneVersion_data()
    {
        QTest::addColumn<QString>("way");  // one by one, in one write, or read from the index
        QTest::addColumn<int>("source");
        QTest::newRow("added one by one") << "one by one" << int(Enums::LOCAL);
        QTest::newRow("added in one write") << "one write" << int(Enums::LOCAL);
        QTest::newRow("read from the index") << "index" << int(Enums::LOCAL);
        QTest::newRow("downloaded, one marked deleted") << "one write" << int(Enums::DOWNLOADED);
    }

    void twoPackagesOfOneVersion()
    {
        QFETCH(QString, way);
        QFETCH(int, source);
        const QString root = LibraryPaths::rootFor(Library::Firmware, Enums::FileSource(source));
        const FwToken a = token("S", "F", "1.0", Enums::FileSource(source), "0x0001");
        // b keeps a's path and version and differs in key and model, so both files lie in one
        // folder and each has a record of its own. newer ranks above them, which keeps the
        // positions under test away from 0.
        FwToken b = a;
        b.key = QStringLiteral("S_F_1.0 copy.TovrekFirmware");
        b.deviceModelID = QStringLiteral("0x0002");
        const FwToken newer = token("S", "F", "2.0", Enums::FileSource(source), "0x0003");
        for (const FwToken &t : {a, b, newer})
            makePackage(root, t);
        // The index has to be on disk before updateCloudModel() is called below; the other two
        // ways start without one.
        if (way == "index")
            writeIndex({{a.key, a.toEntry()}, {b.key, b.toEntry()}, {newer.key, newer.toEntry()}});
        FwFilehandler h;
        if (way == "index") {
            h.updateCloudModel();
        } else if (way == "one by one") {
            // This order is neither the listed order nor its reverse, so additions have to find
            // their place between entries already there.
            for (const FwToken &t : {b, newer, a})
                QCOMPARE(h.addToEntry(t.key, t), 3);
        } else {
            QStringList refused;
            QCOMPARE(h.addAllToEntries({{a.key, a}, {b.key, b}, {newer.key, newer}}, &refused), 3);
            QCOMPARE(refused, QStringList());
        }
        // value(0) gives an empty default when there is no series or fixture, so an empty tree
        // yields an empty list here instead of an invalid access.
        const auto keys = [&h] {
            QStringList out;
            for (const FixtureVersion &v : h.seriesList().value(0).fixtures.value(0).versions)
                out << v.versionName + " " + v.key;
            return out;
        };
        // The two 1.0 packages tie, and the smaller key comes first: after "S_F_1.0" a blank sorts
        // before a dot, so b stands at 1 and a at 2. The records for models 2 and 1 must carry
        // just these positions.
        QCOMPARE(keys(), QStringList({"2.0 " + newer.key, "1.0 " + b.key, "1.0 " + a.key}));
        QCOMPARE(h.getLatestVersion(1).versionIndex, 2);
        QCOMPARE(h.getLatestVersion(2).versionIndex, 1);
        verifyMatchesReload(h, {1, 2, 3});

        QSignalSpy tree(&h, &FwFilehandler::cloudUpdateDone);
        QSignalSpy marked(&h, &FwFilehandler::fwFileSourceUpdated);
        QCOMPARE(h.removeFromEntry(b.key, b), 3);
        QVERIFY(!QFile::exists(root + b.path + "/" + b.key));
        QVERIFY(QFile::exists(root + a.path + "/" + a.key));
        QCOMPARE(FwFilehandler::leftBehindText(b), QString());
        // Removing a downloaded package keeps its entry and marks it DELETED, while a local entry
        // leaves the list. The branches differ for that reason.
        if (source == Enums::DOWNLOADED) {
            // Listed as deleted: the page learns which of the two by the whole tree.
            QCOMPARE(h.getFwToken(b.key).fileSource, Enums::DELETED);
            // Together the two lines say that cloudUpdateDone came once and fwFileSourceUpdated
            // did not come at all.
            QCOMPARE(tree.count() + marked.count(), 1);
            QCOMPARE(tree.count(), 1);
            QCOMPARE(h.seriesList().at(0).fixtures.at(0).versions.at(1).fileSource, Enums::DELETED);
            QCOMPARE(h.seriesList().at(0).fixtures.at(0).versions.at(2).fileSource, Enums::DOWNLOADED);
        } else {
            QCOMPARE(keys(), QStringList({"2.0 " + newer.key, "1.0 " + a.key}));
            QVERIFY(h.getLatestVersion(2).version.isEmpty());
        }
        verifyMatchesReload(h, {1, 2, 3});

        QCOMPARE(h.removeFromEntry(a.key, a), 3);
        // a was the last package in the shared folder, so the folder goes now; after b's removal
        // it had to stay.
        QVERIFY(!QFileInfo::exists(root + a.path));
        QCOMPARE(FwFilehandler::leftBehindText(a), QString());
        // The downloaded entry would still be listed as DELETED at this point, so an empty record
        // is expected for the local one only.
        if (source == Enums::LOCAL)
            QVERIFY(h.getLatestVersion(1).version.isEmpty());
        verifyMatchesReload(h, {1, 2, 3});
    }

    void insertingASeriesInFrontKeepsPositionsRight()
    {
        // Records hold positions in the tree. Adding A in front moves M from series 0 to 1, so M's
        // record must change although the addition names another model. Z goes to the end, takes
        // position 2 and moves nothing.
        FwFilehandler h;
        const FwToken m = token("M", "F", "1.0", Enums::CLOUD, "0x0001");
        QCOMPARE(h.addToEntry(m.key, m), 3);
        QCOMPARE(h.getLatestVersion(1).seriesIndex, 0);
        const FwToken a = token("A", "F", "1.0", Enums::CLOUD, "0x0002");
        QCOMPARE(h.addToEntry(a.key, a), 3);
        QCOMPARE(h.getLatestVersion(1).seriesIndex, 1);
        QCOMPARE(h.getLatestVersion(2).seriesIndex, 0);
        const FwToken z = token("Z", "F", "1.0", Enums::CLOUD, "0x0003");
        QCOMPARE(h.addToEntry(z.key, z), 3);
        QCOMPARE(h.getLatestVersion(3).seriesIndex, 2);
    }

    void removingVersionsMovesTheNewestRecord()
    {
        FwFilehandler h;
        // Two fixtures share model 0x0101; the other fixture's ID 0x0202 must survive.
        const FwToken v9 = token("S", "F", "9.0", Enums::LOCAL, "0x0101");
        const FwToken v10 = token("S", "F", "10.0", Enums::LOCAL, "0x0101,0x0202");
        const FwToken g = token("S", "G", "2.0", Enums::LOCAL, "0x0202");
        for (const FwToken &t : {v9, v10, g}) {
            makePackage(LibraryPaths::localRoot(Library::Firmware), t);
            QCOMPARE(h.addToEntry(t.key, t), 3);
        }
        // 10.0 is newest for both models at first, so removing that one package has to renew two
        // records.
        QCOMPARE(h.getLatestVersion(0x0101).version, QStringLiteral("10.0"));
        QCOMPARE(h.getLatestVersion(0x0202).version, QStringLiteral("10.0"));

        QSignalSpy tree(&h, &FwFilehandler::cloudUpdateDone);
        QCOMPARE(h.removeFromEntry(v10.key, v10), 3);
        QCOMPARE(tree.count(), 1);
        // Each model falls back on what is left for it: 0x0101 on S/F/9.0 and 0x0202 on S/G/2.0,
        // whose fixture G stands at index 1 behind F. Dropping the records instead would lose both
        // offers.
        QCOMPARE(h.getLatestVersion(0x0101).version, QStringLiteral("9.0"));
        QCOMPARE(h.getLatestVersion(0x0202).version, QStringLiteral("2.0"));
        QCOMPARE(h.getLatestVersion(0x0202).fixtureIndex, 1);
        QVERIFY(!QFile::exists(LibraryPaths::localRoot(Library::Firmware) + "/S/F/10.0"));
        verifyMatchesReload(h, {0x0101, 0x0202});

        QCOMPARE(h.removeFromEntry(v9.key, v9), 3);
        QVERIFY(h.getLatestVersion(0x0101).version.isEmpty());
        // 9.0 was F's last version, so the fixture leaves the tree and its folder leaves the disk,
        // while S stays for G. Removing the same key once more finds no entry and gives 2.
        QCOMPARE(names(h.seriesList()), QStringList({"S/G/2.0"}));
        QVERIFY(!QFile::exists(LibraryPaths::localRoot(Library::Firmware) + "/S/F"));
        QVERIFY(QFile::exists(LibraryPaths::localRoot(Library::Firmware) + "/S/G/2.0/" + g.key));
        QCOMPARE(h.removeFromEntry(v9.key, v9), 2);
        verifyMatchesReload(h, {0x0101, 0x0202});
    }

    void markingDeletedUsesTheStoredEntry()
    {
        FwFilehandler h;
        const FwToken d = token("S", "F", "1.0", Enums::DOWNLOADED);
        // The same package is placed below both roots, so the checks can tell whether the removal
        // kept to the root that belongs to the entry's source.
        const QString downloaded = makePackage(LibraryPaths::downloadedRoot(Library::Firmware), d);
        const QString local = makePackage(LibraryPaths::localRoot(Library::Firmware), d);
        QCOMPARE(h.addToEntry(d.key, d), 3);
        QSignalSpy source(&h, &FwFilehandler::fwFileSourceUpdated);
        // The caller's token names another place; the stored entry decides.
        FwToken caller = token("X", "Y", "Z", Enums::DOWNLOADED);
        QCOMPARE(h.removeFromEntry(d.key, caller), 3);
        const FwToken stored = h.getFwToken(d.key);
        QCOMPARE(stored.fileSource, Enums::DELETED);
        QCOMPARE(stored.path, d.path);
        QVERIFY(!QFile::exists(downloaded));
        QVERIFY(!QFile::exists(LibraryPaths::downloadedRoot(Library::Firmware) + "/S"));
        QVERIFY(QFile::exists(local));  // the local package is not touched
        QCOMPARE(source.count(), 1);
        QCOMPARE(source.at(0).at(0).value<FwToken>().fileSource, Enums::DELETED);
        // The announced token is the stored one too: its series is S, not the X the caller passed.
        // A listener that looks up the announced names would otherwise miss the entry.
        QCOMPARE(source.at(0).at(0).value<FwToken>().series, QStringLiteral("S"));
        QCOMPARE(h.seriesList().at(0).fixtures.at(0).versions.at(0).fileSource, Enums::DELETED);
        QVERIFY(QFileInfo(LibraryPaths::downloadedRoot(Library::Firmware)).isDir());
    }

    void removalOfACloudTokenNeverTouchesTheLocalPackage_data()
    {
        QTest::addColumn<int>("source");
        QTest::newRow("CLOUD") << int(Enums::CLOUD);
        QTest::newRow("DOWNLOADED") << int(Enums::DOWNLOADED);
        QTest::newRow("DELETED") << int(Enums::DELETED);
        QTest::newRow("NONE") << int(Enums::NONE);
    }

    void removalOfACloudTokenNeverTouchesTheLocalPackage()
    {
        QFETCH(int, source);
        FwFilehandler h;
        // Whatever the source in this table, the copy below the local root must survive and the
        // one below the downloaded root must go, even for entries marked CLOUD or NONE.
        const FwToken t = token("S", "F", "1.0", Enums::FileSource(source));
        const QString local = makePackage(LibraryPaths::localRoot(Library::Firmware), t);
        const QString downloaded = makePackage(LibraryPaths::downloadedRoot(Library::Firmware), t);
        QCOMPARE(h.addToEntry(t.key, t), 3);
        // Unlike removeFromEntry() on a downloaded entry, removeAll() takes the entry out instead
        // of marking it DELETED, so tree and index list are empty for all four sources.
        QCOMPARE(h.removeAll({{t.key, t}}), 3);
        QVERIFY(h.seriesList().isEmpty());
        QVERIFY(QFile::exists(local));
        QVERIFY(!QFile::exists(downloaded));
        QVERIFY(readIndex().value("firmwarefiles").toObject().isEmpty());
    }

    void removeAllResults()
    {
        FwFilehandler h;
        // An empty request succeeds even though no index file exists yet.
        QCOMPARE(h.removeAll({}), 3);
        writeIndex({});
        QJsonObject withoutList;
        // This index is valid JSON without a "firmwarefiles" object. That is not a failure like
        // the unparsable file, which gives 0, but there is nothing to remove either, so both calls
        // give 2.
        QVERIFY(FileLoader::writeBufToFile(LibraryPaths::indexFile(Library::Firmware), "{\"other\": 1}"));
        const FwToken t = token("S", "F", "1", Enums::CLOUD);
        QCOMPARE(h.removeAll({{t.key, t}}), 2);
        QCOMPARE(h.removeFromEntry(t.key, t), 2);
    }

    void lastModifiedIsKeptByRemovals()
    {
        const FwToken t = token("S", "F", "1", Enums::CLOUD);
        // The value of "odd" is a number where entries are strings. It stays out of the tree, yet
        // the removal of another key must write it back, since the index may hold values the
        // handler does not use.
        writeIndex({{t.key, t.toEntry()}, {QStringLiteral("odd"), 5}});
        FwFilehandler h;
        h.updateCloudModel();
        QCOMPARE(names(h.seriesList()), QStringList({"S/F/1"}));  // the number value is skipped
        QCOMPARE(h.removeFromEntry(t.key, t), 3);
        QCOMPARE(readIndex().value("Last-Modified").toString(), QStringLiteral("Thu Jan 1 00:00:00 2026 GMT"));
        QVERIFY(readIndex().value("firmwarefiles").toObject().contains("odd"));
    }

    void emptyParentsGoHiddenFilesStay()
    {
        FwFilehandler h;
        const QString root = LibraryPaths::localRoot(Library::Firmware);
        const FwToken a = token("S", "F", "1", Enums::LOCAL);
        const FwToken b = token("S", "G", "1", Enums::LOCAL);
        for (const FwToken &t : {a, b}) {
            makePackage(root, t);
            QCOMPARE(h.addToEntry(t.key, t), 3);
        }
        // Where a leading dot hides a file, a QDir listing with default filters leaves it out. An
        // emptiness test built on that would take S/G for empty, so hidden entries have to be
        // counted before a folder is given up.
        QFile hidden(root + "/S/G/.user-note");
        QVERIFY(hidden.open(QIODevice::WriteOnly));
        hidden.close();
        QCOMPARE(h.removeFromEntry(a.key, a), 3);
        QVERIFY(!QFile::exists(root + "/S/F"));
        QCOMPARE(h.removeFromEntry(b.key, b), 3);
        QVERIFY(!QFile::exists(root + "/S/G/1"));
        QVERIFY(QFile::exists(root + "/S/G/.user-note"));  // keeps S/G and S
        QVERIFY(QFileInfo(root).isDir());
    }

    void lastPackageLeavesTheRoot()
    {
        FwFilehandler h;
        const QString root = LibraryPaths::downloadedRoot(Library::Firmware);
        const FwToken a = token("S", "F", "1", Enums::DOWNLOADED);
        makePackage(root, a);
        QCOMPARE(h.addToEntry(a.key, a), 3);
        // The package is deleted directly, without going through the index. The folders 1, F and S
        // go one after another as they become empty, and the clearing stops at the root, which
        // later downloads need.
        h.deletePackageFiles(root + a.path + "/" + a.key, a.path, true);
        QVERIFY(!QFile::exists(root + "/S"));
        QVERIFY(QFileInfo(root).isDir());
    }

    // Entries from cloud lists and descriptors must not reach outside their folder.
    void traversal_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("key");
        // An entry path needs three proper names, for series, fixture and version. The rows break
        // this with empty names, with "..", or with a name too few; the last rows keep the path in
        // order and put the trouble in the key or on the disk.
        QTest::newRow("empty names") << "///" << "k.TovrekFirmware";
        QTest::newRow("up twice") << "/../.." << "k.TovrekFirmware";
        QTest::newRow("up to the data folder") << "/../x/y" << "k.TovrekFirmware";
        QTest::newRow("version is ..") << "/S/F/.." << "k.TovrekFirmware";
        QTest::newRow("two names") << "/S/F" << "k.TovrekFirmware";
        // Backslashes separate folders on Windows, where this middle name would climb three
        // levels; elsewhere it is a single odd name.
        QTest::newRow("backslashes") << "/S/..\\..\\../V" << "k.TovrekFirmware";
        QTest::newRow("key climbing") << "/S/F/V" << "../../../../../sentinel";
        QTest::newRow("key is ..") << "/S/F/V" << "..";
        // Nothing in this path's text is wrong: L is a symbolic link to a folder outside the root,
        // so only a look at the disk can tell where it leads.
        QTest::newRow("symlinked version folder") << "/S/F/L" << "k.TovrekFirmware";
    }

    void traversal()
    {
        QFETCH(QString, path);
        QFETCH(QString, key);
        const QString root = LibraryPaths::downloadedRoot(Library::Firmware);
        // Two places must stay untouched: a temporary folder that is reached through the link, and
        // a folder inside the data folder but outside the root, which a climbing path or key might
        // reach.
        QTemporaryDir outside;
        const QString sentinel = outside.filePath(QStringLiteral("sentinel"));
        QVERIFY(QDir().mkpath(sentinel));
        // Opening for writing creates the file, and the temporary QFile closes it at the end of
        // the statement.
        QFile(sentinel + "/k.TovrekFirmware").open(QIODevice::WriteOnly);
        const QString dataSentinel = LibraryPaths::dataFolder() + "/sentinel";
        QVERIFY(QDir().mkpath(dataSentinel + "/inner"));
        QVERIFY(QDir().mkpath(root + "/S/F"));
        QVERIFY(QFile::link(sentinel, root + "/S/F/L"));
        // The good package lies next to the bad entry in the same fixture, so a deletion that went
        // one level too far would take it along.
        const FwToken kept = token("S", "F", "V", Enums::DOWNLOADED);
        makePackage(root, kept);

        FwToken bad = token("S", "F", "V", Enums::DOWNLOADED);
        bad.path = path;
        // The bad entry is written straight into the index, because addToEntry() would refuse such
        // a path or key. A list fetched from elsewhere can bring one in the same way.
        QJsonObject list{{kept.key, kept.toEntry()}};
        list.insert(key, bad.toEntry());
        writeIndex(list);
        FwFilehandler h;
        h.updateCloudModel();
        // A malformed path never enters the tree; a well-formed one through a link may,
        // but nothing is deleted through it.
        const QStringList shown = names(h.seriesList());
        // The link row lists two entries. The other rows list one, including those with the sound
        // path "/S/F/V" and a bad key, so the key is checked on loading as well as the path.
        QCOMPARE(shown.size(), path == "/S/F/L" ? 2 : 1);
        QVERIFY(shown.contains("S/F/V"));
        FwToken remove = bad;
        remove.key = key;
        remove.fileSource = Enums::NONE;
        // Removing a bad entry succeeds as far as the index is concerned, while no file may go.
        // The same path and key are then tried through removeAll() and directly through
        // deletePackageFiles(), so each way to a deletion has to hold back by itself.
        QCOMPARE(h.removeFromEntry(key, remove), 3);
        QCOMPARE(h.removeAll({{key, remove}}), 3);
        h.deletePackageFiles(root + path + "/" + key, path, true);

        QVERIFY(QFile::exists(sentinel + "/k.TovrekFirmware"));
        QVERIFY(QFileInfo(dataSentinel + "/inner").isDir());
        QVERIFY(QFileInfo(root).isDir());
        QVERIFY(QFile::exists(root + kept.path + "/" + kept.key));
        QDir(dataSentinel).removeRecursively();
    }

    void selectPackageByName()
    {
        FwFilehandler h;
        for (const FwToken &t : {token("A", "F", "1", Enums::CLOUD), token("B", "F", "1", Enums::CLOUD),
                                 token("B", "F", "2", Enums::CLOUD), token("B_x", "F", "1", Enums::CLOUD)})
            QCOMPARE(h.addToEntry(t.key, t), 3);
        QSignalSpy located(&h, &FwFilehandler::packageLocated);
        h.selectPackageByName(QStringLiteral("B_F_1.TovrekFirmware"));
        QCOMPARE(located.count(), 1);
        // The signal gives series, fixture and version positions. B is series 1, F its fixture 0,
        // and version 1 stands at position 1 because version 2 is listed ahead of it.
        QCOMPARE(located.at(0), QVariantList({1, 0, 1}));
        // A listed key is found by its entry, whatever "_" its names hold.
        h.selectPackageByName(QStringLiteral("B_x_F_1.TovrekFirmware"));
        QCOMPARE(located.count(), 2);
        QCOMPARE(located.at(1), QVariantList({2, 0, 0}));
        // This key is not listed and names only two parts, so no position can be given and no
        // signal is sent.
        h.selectPackageByName(QStringLiteral("A_F.TovrekFirmware"));
        QCOMPARE(located.count(), 2);
    }

    void newPackageIndex()
    {
        FwFilehandler h;
        for (const FwToken &t : {token("A", "F", "1", Enums::LOCAL), token("B", "F", "1", Enums::LOCAL),
                                 token("B", "G", "2", Enums::LOCAL)})
            QCOMPARE(h.addToEntry(t.key, t), 3);
        // newPackageName() takes the path, and setNewPackageIndex() then looks it up in the tree,
        // so the order of the two calls matters. "/B/G/2" is found as series 1, fixture 1, version
        // 0.
        h.newPackageName(QStringLiteral("/B/G/2"));
        h.setNewPackageIndex();
        QCOMPARE(QList<int>({h.getNewPackageSeriesIndex(), h.getNewPackageFixtureIndex(), h.getNewPackageVersionIndex()}),
                 QList<int>({1, 1, 0}));
        h.newPackageName(QStringLiteral("/A/X/1"));
        h.setNewPackageIndex();  // the fixture is unknown: the later positions stay
        QCOMPARE(QList<int>({h.getNewPackageSeriesIndex(), h.getNewPackageFixtureIndex(), h.getNewPackageVersionIndex()}),
                 QList<int>({0, 1, 0}));
        QCOMPARE(h.parseEntryManufacturer(QStringLiteral("A_F_1.TovrekFirmware")), QStringLiteral("Tovrek RDM"));
        QVERIFY(h.parseEntryManufacturer(QStringLiteral("missing")).isEmpty());
        QCOMPARE(h.getFwToken(QStringLiteral("A_F_1.TovrekFirmware")).series, QStringLiteral("A"));
    }

    void getFwTokenNeedsThePackageSuffix()
    {
        // The path in the entry is well formed; only the key lacks ".TovrekFirmware". The lookup
        // therefore gives a default token rather than a half-filled one.
        writeIndex({{QStringLiteral("plain"), QStringLiteral("/A/B/C|x")}});
        FwFilehandler h;
        QCOMPARE(h.getFwToken(QStringLiteral("plain")), FwToken());
    }

    // Registering many packages at once leaves the tree, the latest-version map and the
    // index file that adding them one by one (in key order) leaves: into a loaded tree,
    // over entries listed, local or marked DELETED, each fixture's values from its last
    // entry, and over entries listed from the same source, which both ways leave as
    // they are whatever else a new token says. An entry is "series/fixture/version",
    // with "/L" for a local one (else downloaded), "/C" or "/LC" for one whose other
    // fields differ from those of the listed entry, or, beforehand, "/X" for one then
    // marked DELETED.
    void addingABatchGivesWhatAddingOneByOneGives_data()
    {
        QTest::addColumn<QStringList>("listed");  // added one by one beforehand
        QTest::addColumn<QStringList>("batch");
        QStringList versions;
        // Odd v gives v and even v gives 30 - v, so the batch runs 1.1, 1.28, 1.3, 1.26 and on to
        // 1.23, 1.6: 24 different versions in no sorted order, with the listed 1.5 among them.
        for (int v = 1; v <= 24; ++v)
            versions << QStringLiteral("S/Spot/1.%1").arg(v % 2 ? v : 30 - v);
        QTest::newRow("versions of one fixture, scattered") << QStringList{"S/Spot/1.5", "S/Wash/2.0"} << versions;
        QTest::newRow("series and fixtures between the listed ones")
            << QStringList{"B/Spot/1.0", "D/Wash/1.0", "D/Spot/2.0"}
            << QStringList{"A/Spot/1.0", "C/Spot/1.0", "D/Beam/1.0", "D/Spot/1.0", "D/Wash/3.0", "E/Wash/1.0"};
        QTest::newRow("entries listed, local or DELETED")
            << QStringList{"S/Spot/1.0/X", "S/Spot/2.0/L", "S/Spot/3.0", "S/Wash/1.0/X", "T/Wash/1.0/L"}
            << QStringList{"S/Spot/1.0", "S/Spot/2.0", "S/Wash/1.0/L", "S/Wash/2.0", "T/Wash/1.0"};
        QTest::newRow("entries listed from the same source, other fields changed")
            << QStringList{"S/Spot/1.0", "S/Spot/2.0/L", "S/Wash/1.0", "T/Wash/1.0/X"}
            << QStringList{"S/Spot/1.0/C", "S/Spot/2.0/LC", "S/Spot/3.0/C", "S/Wash/1.0/C", "T/Wash/1.0/C"};
        QTest::newRow("only entries listed from the same source")
            << QStringList{"S/Spot/1.0", "T/Wash/1.0/L"} << QStringList{"S/Spot/1.0/C", "T/Wash/1.0/LC"};
    }

    void addingABatchGivesWhatAddingOneByOneGives()
    {
        QFETCH(QStringList, listed);
        QFETCH(QStringList, batch);
        // Turns the short notation into tokens. The QMap orders them by key, the order in which
        // additions one by one are meant to run, so the order in which a row lists its entries has
        // no influence.
        const auto tokens = [](const QStringList &entries) {
            QMap<QString, FwToken> byKey;
            for (const QString &e : entries) {
                const QStringList p = e.split('/');
                // value(3) gives an empty mark for entries with only three parts. Searching it for
                // single letters lets "LC" count as both local and changed.
                const QString mark = p.value(3);
                FwToken t = token(p.at(0), p.at(1), p.at(2), mark.contains('L') ? Enums::LOCAL : Enums::DOWNLOADED,
                                  p.at(1) == "Wash" ? QStringLiteral("0x0002") : QStringLiteral("0x0001,0x0003"));
                // The maker's name depends on the version, so the tree comparison shows which
                // entry a fixture took its values from.
                t.manufacturer = "Maker " + t.version;
                // The comment serves as a note to the loop below, which removes such an entry
                // right after adding it. Its source is DOWNLOADED, so it stays listed as DELETED.
                if (mark == "X")
                    t.comment = QStringLiteral("deleted");
                if (mark.contains('C')) {
                    t.comment = QStringLiteral("changed");
                    t.manufacturer = QStringLiteral("Other maker");
                    // Model 9 occurs in changed tokens only. A batch that wrongly took over the
                    // fields of an entry listed from the same source would show up in the record
                    // for 9.
                    t.deviceModelID = QStringLiteral("0x0009");
                    t.bootMode = 1;
                    t.viaNetwork = true;
                }
                byKey.insert(t.key, t);
            }
            return byKey;
        };
        const auto addOne = [](FwFilehandler &h, const QString &key, const FwToken &t) { return h.addToEntry(key, t); };
        const auto treeOf = [](const FwFilehandler &h) { return h.seriesList(); };
        QList<LibraryBatchAddition::Left<QList<Series>>> left;
        QList<QList<LatestVersion>> latest;
        // The first run adds one by one and the second at once, so at(0) below is the expected
        // result and at(1) the one under test. Calling init() in between gives both the same empty
        // folder.
        for (const bool atOnce : {false, true}) {
            init();
            FwFilehandler h;
            for (const FwToken &t : tokens(listed)) {
                QCOMPARE(h.addToEntry(t.key, t), 3);
                if (t.comment == "deleted")
                    QCOMPARE(h.removeFromEntry(t.key, t), 3);
            }
            left.append(LibraryBatchAddition::add(atOnce, Library::Firmware, h, tokens(batch), addOne, treeOf));
            QVERIFY(left.constLast().allAdded);
            latest.append({h.getLatestVersion(1), h.getLatestVersion(2), h.getLatestVersion(3), h.getLatestVersion(9)});
        }
        QCOMPARE(names(left.at(1).tree), names(left.at(0).tree));
        QCOMPARE(left.at(1).tree, left.at(0).tree);
        QCOMPARE(left.at(1).index, left.at(0).index);
        QCOMPARE(latest.at(1), latest.at(0));
    }

    // Random adds, marks, removals and bulk removals: tree and map always equal a reload.
    void randomSequencesMatchAReload()
    {
        FwFilehandler h;
        // The fixed seed makes each run take the same steps, so a failure can be repeated.
        QRandomGenerator random(20261212);
        // "B" and "b" differ only in case and must stay two series, also in the order a reload
        // gives them. The versions mix one and two digits, and "zz" adds packages that name no
        // model.
        const QStringList series{"A", "B", "b", "Z"};
        const QStringList fixtures{"Spot", "Wash"};
        const QStringList versions{"1.9", "1.10", "1.11", "9.0", "10.0", "2"};
        const QStringList idTexts{"0x0001", "0x0002", "0x0001,0x0003", "0x0003,0x0002", "zz"};
        QMap<QString, FwToken> known;
        for (int step = 0; step < 300; ++step) {
            const FwToken t = token(series.at(random.bounded(series.size())), fixtures.at(random.bounded(2)),
                                    versions.at(random.bounded(versions.size())),
                                    Enums::FileSource(random.bounded(4)), idTexts.at(random.bounded(idTexts.size())));
            // Of six equally likely values three add, one marks as deleted, one removes and one
            // removes in bulk, so the tree tends to fill while entries keep leaving it.
            switch (random.bounded(6)) {
            case 0:
            case 1:
            case 2:
                // Results 0 and 1 change nothing, so known takes a token only when it was really
                // written.
                if (h.addToEntry(t.key, t) == 3)
                    known.insert(t.key, t);
                break;
            case 3: {
                FwToken mark = t;
                mark.fileSource = Enums::DOWNLOADED;
                h.removeFromEntry(t.key, mark);
                break;
            }
            case 4: {
                FwToken removal = t;
                removal.fileSource = random.bounded(2) ? Enums::LOCAL : Enums::NONE;
                h.removeFromEntry(t.key, removal);
                known.remove(t.key);
                break;
            }
            // About a quarter of the known keys go in one call. The selection may be empty or name
            // an entry that is already marked DELETED; the result must be 3 in either case.
            default: {
                QMap<QString, FwToken> some;
                for (const QString &key : known.keys())
                    if (random.bounded(4) == 0)
                        some.insert(key, known.value(key));
                QCOMPARE(h.removeAll(some), 3);
                for (const QString &key : some.keys())
                    known.remove(key);
            }
            }
            // Comparing every 25 steps narrows a failure down to a short stretch without a reload
            // after each step.
            if (step % 25 == 0)
                verifyMatchesReload(h, {1, 2, 3});
        }
        verifyMatchesReload(h, {1, 2, 3});
    }

    // GUI adds and removes, a worker removes in bulk and reloads, pool threads read the
    // map; a slot connected directly calls back in. Then the tree equals a reload.
    void threads()
    {
        FwFilehandler h;
        std::atomic<int> reentered{0};
        // A direct connection runs the slot inside the emit, on whichever thread caused it. The
        // slot calls back into the handler, so emitting while holding a lock that cannot be taken
        // twice by one thread would hang here.
        connect(&h, &FwFilehandler::cloudUpdateDone, &h,
                [&h, &reentered](const QList<Series> &) {
                    h.selectPackageByName(QStringLiteral("S0_F_1.TovrekFirmware"));
                    ++reentered;
                },
                Qt::DirectConnection);
        std::atomic<bool> running{true};
        QThreadPool pool;
        pool.setMaxThreadCount(3);
        QList<QFuture<void>> readers;
        for (int r = 0; r < 3; ++r)
            readers << QtConcurrent::run(&pool, [&] {
                while (running.load()) {
                    const LatestVersion v = h.getLatestVersion(0x0001);
                    // A failed QVERIFY would only leave this lambda and let the test go on;
                    // qFatal() ends the run at the torn record.
                    if (!v.version.isEmpty() && v.deviceModelID != 0x0001)
                        qFatal("torn latest-version record");
                }
            });
        QThread *worker = QThread::create([&] {
            for (int round = 0; round < 40; ++round) {
                // The worker removes S0 to S4 in versions 0 to 2, while the main thread adds
                // versions 0 to 3 of the same series. The two therefore often meet on the same
                // keys, and a reload falls in between.
                QMap<QString, FwToken> some;
                for (int i = 0; i < 5; ++i) {
                    const FwToken t = token(QStringLiteral("S%1").arg(i), "F", QString::number(round % 3), Enums::CLOUD,
                                            "0x0001");
                    some.insert(t.key, t);
                }
                h.removeAll(some);
                h.updateCloudModel();
            }
        });
        worker->start();
        for (int round = 0; round < 120; ++round) {
            const FwToken t = token(QStringLiteral("S%1").arg(round % 5), "F", QString::number(round % 4),
                                    Enums::FileSource(round % 3), "0x0001,0x0002");
            h.addToEntry(t.key, t);
            // round % 4 is also the version, so the main thread removes version 3 only, right
            // after adding it. Versions 0 to 2 are left for the worker to take out.
            if (round % 4 == 3) {
                FwToken removal = t;
                removal.fileSource = Enums::NONE;
                h.removeFromEntry(t.key, removal);
            }
        }
        // The worker has to be finished before the flag stops the readers, so that the map is read
        // during all of its work. The last comparison needs every thread at rest, since it reads
        // the index file and the tree one after the other.
        QVERIFY(worker->wait(120000));
        delete worker;
        running = false;
        for (QFuture<void> &f : readers)
            f.waitForFinished();
        // A count of zero would mean that the slot never ran and the call back into the handler
        // was not tried.
        QVERIFY(reentered.load() > 0);
        verifyMatchesReload(h, {1, 2});
    }
};

} // namespace tst_FwFilehandlerLibrary

using tst_FwFilehandlerLibrary::TestFwFilehandlerLibrary;
// The guiless macro sets up a QCoreApplication, so these tests run without a display.
QTEST_GUILESS_MAIN(TestFwFilehandlerLibrary)
#include "tst_FwFilehandlerLibrary.moc"
