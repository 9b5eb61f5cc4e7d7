#include <QtTest>

#include <QJsonDocument>
#include <QJsonObject>

#include "GdtfBuilder.h"
#include "gdtf/GdtfLibrary.h"
#include "library/GdtfArchiveStamp.h"
#include "library/LibraryLeftovers.h"
#include "utility/LibraryPaths.h"

// One namespace per test file: the area's test files are compiled together.
namespace tst_LibraryLeftovers {

namespace {
using Library = LibraryPaths::Library;

QString data(const QString &relative)
{
    return LibraryPaths::dataFolder() + QLatin1Char('/') + relative;
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// What stands in the library folders after a kill: the leftovers of this program's own
// writes, and beside them what the user and the program keep.
struct Entry {
    QString path;   // below the data folder
    bool folder;
    bool leftover;  // removed by the sweep
};

QList<Entry> scene()
{
    const QString fw = "Tovrek_Firmwares/S/F/1.0/";
    const QString fwLocal = "Package/Tovrek_Firmwares/S/G/2.0/";
    const QString fix = "Tovrek_Fixtures/";
    const QString pf = "Package/Tovrek_PartsFinders/R/P/C/";
    const QString gdtf = "Tovrek_GDTFs/";
    return {
        // packing beside the place, and the packer's own partial file
        {fwLocal + "S_G_2.0.TovrekFirmware.part", false, true},
        {fwLocal + "S_G_2.0.TovrekFirmware.part.0a1b2c3d.part", false, true},
        {pf + "R_P_C.TovrekPartsFinder.part", false, true},
        // save-file temporaries beside downloaded packages, mapping files and archives
        {fw + "S_F_1.0.TovrekFirmware.aZ09xY", false, true},
        {fix + "S/F/F_1.0.TovrekFixture.QwErTy", false, true},
        {fix + "Map 3.xml.abc123", false, true},
        {gdtf + "Share/M@F@V1.2.gdtf.ABCDEF", false, true},
        // an unpack's working and set-aside folders
        {gdtf + "Converted/.M@F@V1.2.unpack-Ab12Cd", true, true},
        {gdtf + "Converted/.M@F@V1.2.old-xYz789", true, true},
        // a converted folder taken out of the listing whose deletion did not finish
        {gdtf + "Converted/.M@F@V1.1.removed", true, true},
        // what stays: packages, archives, converted folders, and every other name
        {fw + "S_F_1.0.TovrekFirmware", false, false},
        {fwLocal + "S_G_2.0.TovrekFirmware", false, false},
        {fix + "Map 3.xml", false, false},
        {gdtf + "Share/M@F@V1.2.gdtf", false, false},
        // a kept archive whose replacement never was unpacked goes back in place
        // (keptGdtfArchiveIsSettled)
        {gdtf + "Share/M@F@V1.2.gdtf.kept", false, true},
        {gdtf + "Converted/M@F@V1.2", true, false},
        {gdtf + "Converted/.M@F@V1.2.unpack-Ab12C", true, false},
        {gdtf + "Converted/M@F@V1.3.removed", true, false},
        {fw + "S_F_1.0.TovrekFirmware.part.old", false, false},
        {fw + "notes.txt.abc123", false, false},
        {fw + "S_F_1.0.TovrekFirmware.backup", false, false},
        {fw + "S_F_1.0.TovrekFirmware.abc1234", false, false},
        {fw + "readme.part", false, false},
        {fw + "S_F_1.0.TovrekFirmware.part.0a1b2c3.part", false, false},
        {"Somewhere/S_F_1.0.TovrekFirmware.part", false, false},
    };
}

// The bytes of a GDTF archive whose fixture type has that name.
QByteArray gdtfArchive(const QByteArray &fixture)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.gdtf");
    GdtfBuilder().description("<GDTF DataVersion=\"1.1\"><FixtureType Name=\"" + fixture + "\"/></GDTF>").write(path);
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void lay(const QList<Entry> &entries)
{
    for (const Entry &e : entries) {
        if (e.folder) {
            QVERIFY(QDir().mkpath(data(e.path)));
            writeAll(data(e.path) + "/description.xml", "<GDTF/>");
            // A folder an unpack put in place carries the stamp of its archive.
            const GdtfArchiveStamp stamp{data("Tovrek_GDTFs/Share"), QFileInfo(e.path).fileName() + ".gdtf", 5, 6};
            if (!e.leftover)
                QVERIFY(stamp.write(data(e.path)));
        } else {
            writeAll(data(e.path), "bytes");
        }
    }
}
} // namespace

class TestLibraryLeftovers : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        QDir(LibraryPaths::dataFolder()).removeRecursively();
        QVERIFY(QDir().mkpath(LibraryPaths::indexFolder()));
    }

    // Exactly the names this program's interrupted writes leave go; everything else,
    // however close its name, stays.
    void sweepsOnlyLeftovers()
    {
        const QList<Entry> entries = scene();
        lay(entries);
        if (QTest::currentTestFailed())
            return;
        writeAll(LibraryPaths::indexFolder() + "/FirmwareEntries.json.Tmp123", "{");
        const LibraryLeftovers::Outcome outcome = LibraryLeftovers::sweep();
        QCOMPARE(outcome.notRemoved, QStringList());
        QCOMPARE(outcome.indexUnreadable, QStringList());
        int removed = 1;  // the index temporary
        for (const Entry &e : entries) {
            QVERIFY2(QFileInfo::exists(data(e.path)) != e.leftover, qPrintable(e.path));
            removed += e.leftover;
        }
        QVERIFY(!QFileInfo::exists(LibraryPaths::indexFolder() + "/FirmwareEntries.json.Tmp123"));
        // The kept archive went back in place rather than away.
        QCOMPARE(outcome.restored, QStringList{data("Tovrek_GDTFs/Share/M@F@V1.2.gdtf")});
        QCOMPARE(outcome.removed.size(), removed - 1);
    }

    // A library whose index is there but cannot be read keeps everything in its folders;
    // the other libraries are swept.
    void anUnreadableIndexKeepsItsLibrary()
    {
        const QList<Entry> entries = scene();
        lay(entries);
        if (QTest::currentTestFailed())
            return;
        const QString index = LibraryPaths::indexFile(Library::Firmware);
        writeAll(index, "{\"firmwarefiles\": {");
        writeAll(index + ".Tmp123", "{");
        const LibraryLeftovers::Outcome outcome = LibraryLeftovers::sweep();
        QCOMPARE(outcome.indexUnreadable, QStringList{index});
        for (const Entry &e : entries) {
            const bool firmware = e.path.contains("Tovrek_Firmwares/");
            QVERIFY2(QFileInfo::exists(data(e.path)) != (e.leftover && !firmware), qPrintable(e.path));
        }
        QVERIFY(QFileInfo::exists(index + ".Tmp123"));
    }

    // Packages the cloud sync had stored but not yet recorded when the program ended
    // (it records a library's packages together, once they have landed) go; whatever
    // the index lists at its place, the user's own packages and every other file stay.
    void unlistedDownloadsAreSwept_data()
    {
        QTest::addColumn<QString>("index"); // "listed", "absent", "no list"
        QTest::newRow("index lists the library") << "listed";
        QTest::newRow("no index: nothing can be told unlisted") << "absent";
        QTest::newRow("index without its list") << "no list";
    }
    void unlistedDownloadsAreSwept()
    {
        QFETCH(QString, index);
        const QString fw = "Tovrek_Firmwares/";
        const QString fix = "Tovrek_Fixtures/";
        const QString pf = "Tovrek_PartsFinders/";
        struct Case {
            QString path;
            bool unlisted; // removed when the index lists its library
        };
        const QList<Case> cases{
            // recorded as downloaded, or the user's copy (NONE) at its place: stays
            {fw + "S/F/1.0/S_F_1.0.TovrekFirmware", false},
            {fw + "S/U/1.0/S_U_1.0.TovrekFirmware", false},
            // an entry marked deleted is the library's to settle
            {fw + "S/D/1.0/S_D_1.0.TovrekFirmware", false},
            // landed, the index still says it is in the cloud only
            {fw + "S/F/1.1/S_F_1.1.TovrekFirmware", true},
            // landed, its entry not even merged
            {fw + "S/N/3.0/S_N_3.0.TovrekFirmware", true},
            // recorded elsewhere: the copy at this place is not the listed one
            {fw + "S/F/9.9/S_F_1.0.TovrekFirmware", true},
            // not of the sync's form: another depth, another ending, no key
            {fw + "S/F/S_F_2.0.TovrekFirmware", false},
            {fw + "S/F/1.0/extra/S_F_3.0.TovrekFirmware", false},
            {fw + "S/F/1.0/notes.txt", false},
            {fw + "S/F/1.0/.TovrekFirmware", false},
            {fix + "S/F/F_1.0.TovrekFixture", false},
            {fix + "S/F/F_1.1.TovrekFixture", true},
            {fix + "Map 3.xml", false},
            {pf + "R/P/C/R_P_C.TovrekPartsFinder", false},
            {pf + "R/P/D/R_P_D.TovrekPartsFinder", true},
            // the user's own packages are never the sync's; the cloud's copy of the same
            // key, landed in the downloaded folder and not recorded, is
            {"Package/" + fw + "S/L/1.0/S_L_1.0.TovrekFirmware", false},
            {fw + "S/L/1.0/S_L_1.0.TovrekFirmware", true},
        };
        for (const Case &c : cases)
            writeAll(data(c.path), "bytes");
        const auto fwEntry = [](const QString &path, int source) {
            return path + QStringLiteral("|note|0|Tovrek|%1|0|0|0|0|0x0101").arg(source);
        };
        const QJsonObject fwList{{"S_F_1.0.TovrekFirmware", fwEntry("/S/F/1.0", Enums::DOWNLOADED)},
                                 {"S_U_1.0.TovrekFirmware", fwEntry("/S/U/1.0", Enums::NONE)},
                                 {"S_D_1.0.TovrekFirmware", fwEntry("/S/D/1.0", Enums::DELETED)},
                                 {"S_F_1.1.TovrekFirmware", fwEntry("/S/F/1.1", Enums::CLOUD)},
                                 {"S_L_1.0.TovrekFirmware", fwEntry("/S/L/1.0", Enums::LOCAL)}};
        const QJsonObject fixList{{"F_1.0.TovrekFixture", "/S/F|2|0x0101|0|0|0"},
                                  {"F_1.1.TovrekFixture", "/S/F|1|0x0101|0|0|0"}};
        const QJsonObject pfList{{"R_P_C.TovrekPartsFinder", "/R/P/C|author|0x0101|bin|2"},
                                 {"R_P_D.TovrekPartsFinder", "/R/P/D|author|0x0101|bin|1"}};
        const QList<QPair<Library, QPair<QString, QJsonObject>>> lists{{Library::Firmware, {"firmwarefiles", fwList}},
                                                                       {Library::Fixture, {"fixturefiles", fixList}},
                                                                       {Library::PartsFinder, {"partsfinderfiles", pfList}}};
        for (const auto &list : lists) {
            if (index == "absent")
                continue;
            const QJsonObject root = index == "listed" ? QJsonObject{{list.second.first, list.second.second}}
                                                       : QJsonObject{{"other", QJsonObject()}};
            writeAll(LibraryPaths::indexFile(list.first), QJsonDocument(root).toJson());
        }
        if (QTest::currentTestFailed())
            return;
        const LibraryLeftovers::Outcome outcome = LibraryLeftovers::sweep();
        QCOMPARE(outcome.notRemoved, QStringList());
        QStringList expected;
        for (const Case &c : cases) {
            const bool gone = index == "listed" && c.unlisted;
            QVERIFY2(QFileInfo::exists(data(c.path)) != gone, qPrintable(c.path));
            if (gone)
                expected.append(QFileInfo(data(c.path)).absoluteFilePath());
        }
        QStringList removed = outcome.removed;
        removed.sort();
        expected.sort();
        QCOMPARE(removed, expected);
    }

    // A GDTF archive the cloud sync was replacing when the program ended: what the user
    // had comes back unless the new archive was already unpacked whole. The sync keeps
    // the old archive aside, puts the new one in place, unpacks it and only then drops
    // the kept one; an end can come between any two of these steps.
    void keptGdtfArchiveIsSettled_data()
    {
        QTest::addColumn<QString>("step");     // how far the replacement came
        QTest::addColumn<bool>("newStays");    // the new archive stays; else the old one is back
        QTest::newRow("old one kept aside") << "kept" << false;
        QTest::newRow("new one only written aside") << "temporary" << false;
        QTest::newRow("new one in place") << "placed" << false;
        QTest::newRow("new one in place, refused") << "refused" << false;
        QTest::newRow("refused one taken out") << "taken out" << false;
        QTest::newRow("new one unpacked") << "unpacked" << true;
    }
    void keptGdtfArchiveIsSettled()
    {
        QFETCH(QString, step);
        QFETCH(bool, newStays);
        const QString share = data("Tovrek_GDTFs/Share");
        const QString name = "M@F@V1.2.gdtf";
        const QString archive = share + "/" + name;
        const QString kept = archive + ".kept";
        QVERIFY(QDir().mkpath(share));
        const QByteArray oldArchive = gdtfArchive("Old");
        const QByteArray newArchive = gdtfArchive("A newer one");
        QVERIFY(!oldArchive.isEmpty() && !newArchive.isEmpty());
        GdtfLibrary library;
        // What the library had: the old archive, unpacked.
        writeAll(archive, oldArchive);
        QVERIFY(library.unzipGDTF(name, share));
        QVERIFY(QFile::copy(archive, kept));
        if (step == "temporary")
            writeAll(archive + ".Ab12Cd", newArchive);
        if (step == "placed" || step == "unpacked")
            writeAll(archive, newArchive);
        if (step == "refused")
            writeAll(archive, "not an archive");
        if (step == "taken out")
            QVERIFY(QFile::remove(archive));
        if (step == "unpacked")
            QVERIFY(library.unzipGDTF(name, share));

        const LibraryLeftovers::Outcome outcome = LibraryLeftovers::sweep();
        QVERIFY(!QFileInfo::exists(kept));
        QFile file(archive);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), newStays ? newArchive : oldArchive);
        QCOMPARE(QDir(share).entryList(QDir::Files | QDir::Hidden), QStringList{name});
        QCOMPARE(outcome.notRemoved, QStringList());
        // Put back only where the one in place differs from the kept one.
        const bool differs = step != "kept" && step != "temporary" && !newStays;
        QCOMPARE(outcome.restored, differs ? QStringList{archive} : QStringList());
    }

    // GDTF archives the cloud sync had put in place, and perhaps unpacked, but not yet
    // recorded when the program ended: they go with the folders unpacked from them, so
    // that the GDTF page shows no fixture the index does not hold and the next sync
    // fetches them whole. What the index records, what it marks for removal, an entry
    // this sweep cannot read and the user's own archive of a name stay.
    void unrecordedGdtfArchivesAreSwept_data() { unlistedDownloadsAreSwept_data(); }
    void unrecordedGdtfArchivesAreSwept()
    {
        QFETCH(QString, index);
        const QString share = data("Tovrek_GDTFs/Share");
        const QString user = data("Tovrek_GDTFs/User");
        const QString converted = data("Tovrek_GDTFs/Converted/");
        struct Case {
            QString name;
            QJsonValue entry;   // undefined: not listed
            bool unpacked;      // its converted folder stands, unpacked from the "Share" archive
            bool unrecorded;    // removed, with that folder, when the index lists the library
        };
        const QList<Case> cases{
            {"A@Recorded@1.gdtf", "/a|2", true, false},
            {"B@Merged@1.gdtf", "/b|1", false, true},
            {"C@Merged@1.gdtf", "/c|1", true, true},
            {"D@New@1.gdtf", QJsonValue(QJsonValue::Undefined), true, true},
            {"E@Deleted@1.gdtf", "/e|4", true, false},
            {"G@Odd@1.gdtf", 5, true, false},
            {"F@Mine@1.gdtf", QJsonValue(QJsonValue::Undefined), false, true},
        };
        GdtfLibrary library;
        QJsonObject list;
        for (const Case &c : cases) {
            writeAll(share + "/" + c.name, gdtfArchive(c.name.toUtf8()));
            if (c.unpacked)
                QVERIFY(library.unzipGDTF(c.name, share));
            if (!c.entry.isUndefined())
                list.insert(c.name, c.entry);
        }
        // The user's own archive of F's name, unpacked from the user's folder.
        writeAll(user + "/F@Mine@1.gdtf", gdtfArchive("mine"));
        QVERIFY(library.unzipGDTF("F@Mine@1.gdtf", user));
        const QString indexPath = LibraryPaths::indexFolder() + "/GDTFEntries.json";
        if (index != "absent")
            writeAll(indexPath, QJsonDocument(index == "listed" ? QJsonObject{{"gdtffiles", list}}
                                                                : QJsonObject{{"other", QJsonObject()}})
                                    .toJson());
        if (QTest::currentTestFailed())
            return;

        const LibraryLeftovers::Outcome outcome = LibraryLeftovers::sweep();
        QCOMPARE(outcome.notRemoved, QStringList());
        QStringList expected;
        for (const Case &c : cases) {
            const bool gone = index == "listed" && c.unrecorded;
            const QString archive = share + "/" + c.name;
            const QString folder = converted + c.name.chopped(5);
            QVERIFY2(QFileInfo::exists(archive) != gone, qPrintable(c.name));
            if (c.unpacked)
                QVERIFY2(QFileInfo::exists(folder) != gone, qPrintable(c.name));
            if (gone)
                expected << archive << (c.unpacked ? QStringList{folder} : QStringList());
        }
        QVERIFY(QFileInfo::exists(user + "/F@Mine@1.gdtf"));
        QVERIFY(QFileInfo::exists(converted + "F@Mine@1/description.xml"));
        QStringList removed = outcome.removed;
        removed.sort();
        expected.sort();
        QCOMPARE(removed, expected);
    }

    // An unpack moves the folder it replaces aside before it moves the new one in: an end
    // between the two leaves no folder in place, and the set-aside one goes back rather
    // than away (the library keeps what it showed). With a folder in place that carries
    // its archive stamp it is a leftover; a folder in place without one is the new one of
    // an unpack that ended before the stamp, and the set-aside one takes its place.
    void setAsideGdtfFolderGoesBack_data()
    {
        QTest::addColumn<bool>("placeTaken");
        QTest::addColumn<bool>("stamped");
        QTest::newRow("nothing in its place") << false << false;
        QTest::newRow("the new folder in its place") << true << true;
        QTest::newRow("the new folder in its place, no stamp") << true << false;
    }
    void setAsideGdtfFolderGoesBack()
    {
        QFETCH(bool, placeTaken);
        QFETCH(bool, stamped);
        const QString place = data("Tovrek_GDTFs/Converted/M@F@V1.2");
        const QString aside = data("Tovrek_GDTFs/Converted/.M@F@V1.2.old-xYz789");
        const QString working = data("Tovrek_GDTFs/Converted/.M@F@V1.2.unpack-Ab12Cd");
        writeAll(aside + "/description.xml", "old");
        writeAll(working + "/description.xml", "new");
        if (placeTaken)
            writeAll(place + "/description.xml", "new");
        if (stamped) {
            const GdtfArchiveStamp stamp{data("Tovrek_GDTFs/User"), "M@F@V1.2.gdtf", 3, 4};
            QVERIFY(stamp.write(place));
        }
        if (QTest::currentTestFailed())
            return;
        const LibraryLeftovers::Outcome outcome = LibraryLeftovers::sweep();
        QCOMPARE(outcome.notRemoved, QStringList());
        QVERIFY(!QFileInfo::exists(aside));
        QVERIFY(!QFileInfo::exists(working));
        QFile description(place + "/description.xml");
        QVERIFY(description.open(QIODevice::ReadOnly));
        const bool newStays = placeTaken && stamped;
        QCOMPARE(description.readAll(), newStays ? QByteArray("new") : QByteArray("old"));
        QCOMPARE(outcome.restored, newStays ? QStringList() : QStringList{place});
    }

    // Every place a write of the package libraries can end, in the cloud sync (a package
    // written, landed, recorded, the user's copy it replaces removed; a package that left
    // the cloud taken out), the user's removal (entry first, then its file) and an import
    // (packed beside its place; the package it replaces set aside): after the sweep,
    // a file stays only where the index lists it or where the user may still need it, and
    // the sweep never writes an index.
    void packageKillPoints_data()
    {
        QTest::addColumn<int>("library");
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("listed");            // the entry's source in the index, -1 none
        QTest::addColumn<QStringList>("files");     // laid out: "down:" or "local:" + suffix
        QTest::addColumn<QStringList>("remaining");
        const QList<QPair<int, QString>> libraries{{int(Library::Firmware), "firmware"},
                                                   {int(Library::Fixture), "fixture file"},
                                                   {int(Library::PartsFinder), "parts finder"}};
        const int cloud = Enums::CLOUD, down = Enums::DOWNLOADED, local = Enums::LOCAL, deleted = Enums::DELETED;
        for (const auto &[library, name] : libraries) {
            const auto row = [&](const QString &step, int listed, const QStringList &files, const QStringList &remaining) {
                QTest::newRow(qPrintable(name + ": " + step)) << library << step << listed << files << remaining;
            };
            row("sync: package half written", cloud, {"down:.Ab12Cd"}, {});
            row("sync: landed, not recorded", cloud, {"down:"}, {});
            row("sync: landed over the user's copy, not recorded", local, {"down:", "local:"}, {"local:"});
            row("sync: recorded, the user's copy not yet removed", down, {"down:", "local:"}, {"down:", "local:"});
            row("sync: left the cloud, entry out, package not yet deleted", -1, {"down:"}, {});
            row("user removal: marked deleted, copy not yet deleted", deleted, {"down:"}, {"down:"});
            row("user removal: local entry out, package not yet deleted", -1, {"local:"}, {"local:"});
            row("import: packed beside its place", local, {"local:", "local:.part"}, {"local:"});
            row("import: replaced package set aside", local, {"local:", "local:aside"}, {"local:", "local:aside"});
        }
    }
    void packageKillPoints()
    {
        QFETCH(int, library);
        QFETCH(int, listed);
        QFETCH(QStringList, files);
        QFETCH(QStringList, remaining);
        struct Form {
            QString folder;  // below each root
            QString key;
            QString listKey;
            QString (*entry)(int source);
        };
        static const QMap<int, Form> forms{
            {int(Library::Firmware),
             {"S/F/1.0/", "S_F_1.0.TovrekFirmware", "firmwarefiles",
              [](int source) { return QStringLiteral("/S/F/1.0|note|0|Tovrek|%1|0|0|0|0|0x0101").arg(source); }}},
            {int(Library::Fixture),
             {"S/F/", "F_1.0.TovrekFixture", "fixturefiles",
              [](int source) { return QStringLiteral("/S/F|%1|0x0101|0|0|0").arg(source); }}},
            {int(Library::PartsFinder),
             {"R/P/C/", "R_P_C.TovrekPartsFinder", "partsfinderfiles",
              [](int source) { return QStringLiteral("/R/P/C|author|0x0101|bin|%1").arg(source); }}},
        };
        const Form form = forms.value(library);
        const auto path = [&](const QString &file) {
            const bool downloaded = file.startsWith("down:");
            const QString suffix = file.section(':', 1);
            const QString base = (downloaded ? LibraryPaths::downloadedRoot(Library(library))
                                             : LibraryPaths::localRoot(Library(library)))
                                 + "/" + form.folder;
            return suffix == "aside" ? base + "." + form.key + ".replaced" : base + form.key + suffix;
        };
        for (const QString &file : files)
            writeAll(path(file), file.toUtf8());
        QJsonObject list;
        if (listed >= 0)
            list.insert(form.key, form.entry(listed));
        // Another package the library records, so that the list is never empty.
        list.insert("Other_1.0" + form.key.mid(form.key.indexOf('.')), form.entry(Enums::CLOUD));
        const QByteArray index = QJsonDocument(QJsonObject{{form.listKey, list}}).toJson();
        writeAll(LibraryPaths::indexFile(Library(library)), index);
        if (QTest::currentTestFailed())
            return;

        const LibraryLeftovers::Outcome outcome = LibraryLeftovers::sweep();
        QCOMPARE(outcome.notRemoved, QStringList());
        QCOMPARE(outcome.indexUnreadable, QStringList());
        for (const QString &file : files)
            QVERIFY2(QFileInfo::exists(path(file)) == remaining.contains(file), qPrintable(file));
        QFile written(LibraryPaths::indexFile(Library(library)));
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), index);
    }

    // Every place a GDTF unpack can end, for an archive the cloud sync brings first, one
    // it replaces and the user's own archive that changed: the working folder is written
    // whole, the folder it replaces is moved aside, the new one moved in, the aside one
    // removed. After the sweep the GDTF page shows what the archive in place holds, or
    // what the user had before; never a folder without the archive it came from.
    void gdtfUnpackKillPoints_data()
    {
        QTest::addColumn<QString>("source");   // "cloud new", "cloud replace", "user replace"
        QTest::addColumn<QString>("step");     // how far the unpack came
        QTest::addColumn<QString>("shown");    // the folder afterwards: "none", "old", "new"
        QTest::addColumn<QString>("archive");  // the archive afterwards: "none", "old", "new"
        QTest::newRow("cloud new: archive placed") << "cloud new" << "placed" << "none" << "none";
        QTest::newRow("cloud new: working folder") << "cloud new" << "working" << "none" << "none";
        QTest::newRow("cloud new: in place, unstamped") << "cloud new" << "unstamped" << "none" << "none";
        QTest::newRow("cloud new: in place, stamped") << "cloud new" << "stamped" << "none" << "none";
        QTest::newRow("cloud replace: working folder") << "cloud replace" << "working" << "old" << "old";
        QTest::newRow("cloud replace: old set aside") << "cloud replace" << "aside" << "old" << "old";
        QTest::newRow("cloud replace: in place, unstamped") << "cloud replace" << "unstamped" << "old" << "old";
        QTest::newRow("cloud replace: in place, stamped") << "cloud replace" << "stamped" << "new" << "new";
        QTest::newRow("cloud replace: aside removed") << "cloud replace" << "done" << "new" << "new";
        QTest::newRow("user replace: working folder") << "user replace" << "working" << "old" << "new";
        QTest::newRow("user replace: old set aside") << "user replace" << "aside" << "old" << "new";
        QTest::newRow("user replace: in place, unstamped") << "user replace" << "unstamped" << "old" << "new";
        QTest::newRow("user replace: in place, stamped") << "user replace" << "stamped" << "new" << "new";
    }
    void gdtfUnpackKillPoints()
    {
        QFETCH(QString, source);
        QFETCH(QString, step);
        QFETCH(QString, shown);
        QFETCH(QString, archive);
        const bool cloud = source.startsWith("cloud");
        const bool replacing = source.endsWith("replace");
        const QString name = "M@F@V1.2.gdtf";
        const QString from = data(cloud ? "Tovrek_GDTFs/Share" : "Tovrek_GDTFs/User");
        const QString path = from + "/" + name;
        const QString converted = data("Tovrek_GDTFs/Converted");
        const QString place = converted + "/M@F@V1.2";
        const QString aside = converted + "/.M@F@V1.2.old-xYz789";
        const QByteArray oldArchive = gdtfArchive("Old");
        const QByteArray newArchive = gdtfArchive("New");
        GdtfLibrary library;
        // The index records the old archive as landed; the new one is recorded only
        // after the run, so a first archive of the cloud is not listed.
        const QJsonObject list = cloud && replacing ? QJsonObject{{name, "/m|2"}} : QJsonObject();
        writeAll(LibraryPaths::indexFolder() + "/GDTFEntries.json",
                 QJsonDocument(QJsonObject{{"gdtffiles", list}}).toJson());
        if (replacing) {
            writeAll(path, oldArchive);
            QVERIFY(library.unzipGDTF(name, from));
            if (cloud)
                QVERIFY(QFile::copy(path, LibraryLeftovers::keptArchive(path)));
        }
        writeAll(path, newArchive);
        if (QTest::currentTestFailed())
            return;
        const bool newInPlace = step == "unstamped" || step == "stamped" || step == "done";
        if (step == "aside" || (replacing && newInPlace && step != "done"))
            QVERIFY(QDir().rename(place, aside));
        if (newInPlace) {
            if (QFileInfo::exists(place))
                QVERIFY(QDir(place).removeRecursively());
            QVERIFY(library.unzipGDTF(name, from));
            if (step == "unstamped")
                QVERIFY(QFile::remove(place + "/.archive-stamp"));
        }
        if (step == "working")
            writeAll(converted + "/.M@F@V1.2.unpack-Ab12Cd/description.xml", "half");

        const LibraryLeftovers::Outcome outcome = LibraryLeftovers::sweep();
        QCOMPARE(outcome.notRemoved, QStringList());
        QCOMPARE(QDir(converted).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 shown == "none" ? QStringList() : QStringList{"M@F@V1.2"});
        if (shown != "none") {
            QFile description(place + "/description.xml");
            QVERIFY(description.open(QIODevice::ReadOnly));
            QVERIFY2(description.readAll().contains(shown == "old" ? "\"Old\"" : "\"New\""), qPrintable(shown));
        }
        QCOMPARE(QDir(from).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 archive == "none" ? QStringList() : QStringList{name});
        if (archive != "none") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), archive == "old" ? oldArchive : newArchive);
        }
    }

    // An unpack puts its folder in place only with the stamp that names its archive:
    // one whose stamp cannot be written is refused, and the place keeps what it held.
    void gdtfFolderIsPlacedOnlyStamped_data()
    {
        QTest::addColumn<bool>("replacing");
        QTest::newRow("first unpack") << false;
        QTest::newRow("replacing a folder") << true;
    }
    void gdtfFolderIsPlacedOnlyStamped()
    {
        QFETCH(bool, replacing);
        const QString share = data("Tovrek_GDTFs/Share");
        const QString name = "M@F@V1.2.gdtf";
        const QString place = data("Tovrek_GDTFs/Converted/M@F@V1.2");
        GdtfLibrary library;
        if (replacing) {
            writeAll(share + "/" + name, gdtfArchive("Old"));
            QVERIFY(library.unzipGDTF(name, share));
        }
        // An archive holding a folder where the stamp goes: the stamp cannot be written.
        QVERIFY(QDir().mkpath(share));
        QVERIFY(GdtfBuilder()
                    .description("<GDTF DataVersion=\"1.1\"><FixtureType Name=\"New\"/></GDTF>")
                    .folder(".archive-stamp/")
                    .file(".archive-stamp/x", "x")
                    .write(share + "/" + name));
        QVERIFY(!library.unzipGDTF(name, share));
        QCOMPARE(QFileInfo::exists(place), replacing);
        if (replacing)
            QVERIFY(GdtfArchiveStamp::read(place).has_value());
        QCOMPARE(QDir(data("Tovrek_GDTFs/Converted")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 replacing ? QStringList{"M@F@V1.2"} : QStringList());
    }
};

} // namespace tst_LibraryLeftovers

using tst_LibraryLeftovers::TestLibraryLeftovers;
QTEST_GUILESS_MAIN(TestLibraryLeftovers)
#include "tst_LibraryLeftovers.moc"
