#include <QtTest>

#include <algorithm>
#include <atomic>

#include <QAbstractItemModelTester>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QRandomGenerator>
#include <QUrl>

#include <csignal>
#include <sys/resource.h>

#include "GdtfBuilder.h"
#include "TestLog.h"
#include "library/GdtfArchiveStamp.h"
#include "gdtf/GDTF_TableModel.h"
#include "gdtf/GdtfLibrary.h"
#include "gdtf/GdtfDescriptionReader.h"
#include "gdtf/GdtfArchive.h"
#include "main/ProgramClose.h"
#include "utility/LineText.h"
#include "rdm/records/RDM_ConfigParameters.h"

// One namespace per test file: the area's test files are compiled together.
namespace tst_GdtfLibrary {

// The library over real folders below the test's own data folder: archives written
// with the test builder into "User" and "Share", unpacked, read and linked.
namespace {
QByteArray description(const QString &typeName, const QString &protocols = {}, const QString &wheels = {},
                       const QString &modeName = QStringLiteral("Standard"))
{
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GDTF DataVersion=\"1.1\">"
               "<FixtureType Name=\"%1\" Manufacturer=\"Maker\"><Wheels>%3</Wheels>"
               "<Geometries><Geometry Name=\"Base\"/></Geometries><DMXModes>"
               "<DMXMode Name=\"%4\" Description=\"%4 description\" Geometry=\"Base\"><DMXChannels>"
               "<DMXChannel Offset=\"1\" InitialFunction=\"Base_Dimmer.Dimmer.Dimmer 1\" Geometry=\"Base\">"
               "<LogicalChannel Attribute=\"Dimmer\"><ChannelFunction Name=\"Dimmer 1\" OriginalAttribute=\"Dimmer\" "
               "DMXFrom=\"0/1\" Default=\"0/1\"/></LogicalChannel></DMXChannel>"
               "</DMXChannels></DMXMode></DMXModes><Protocols>%2</Protocols></FixtureType></GDTF>")
        .arg(typeName, protocols, wheels, modeName)
        .toUtf8();
}

QString rdm(const QString &model, const QString &maker = QStringLiteral("0x7FF4"))
{
    return QStringLiteral("<FTRDM ManufacturerID=\"%1\" DeviceModelID=\"%2\"/>").arg(maker, model);
}

RDM_ConfigParameters fixtureOfModel(quint16 model)
{
    RDM_ConfigParameters record;
    record.deviceModelId.value = model;
    return record;
}
} // namespace

class TestGdtfLibrary : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_elsewhere;  // outside the library's folders
    void writeArchive(const QString &folder, const QString &name, const QByteArray &xml,
                      const QByteArray &extraName = {}, const QByteArray &extra = {})
    {
        QVERIFY(QDir().mkpath(folder));
        GdtfBuilder builder;
        builder.description(xml);
        if (!extraName.isEmpty())
            builder.file(extraName, extra);
        QString error;
        QVERIFY2(builder.write(folder + "/" + name, &error), qPrintable(error));
    }

    static bool setModified(const QString &path, const QDateTime &when)
    {
        QFile file(path);
        return file.open(QIODevice::ReadWrite) && file.setFileTime(when, QFileDevice::FileModificationTime);
    }

    // Files asked for together (by change, on together) end as they ended asked for one by
    // one (on oneByOne, settled after each): the same library, links, names and viewer,
    // the viewer and the fixture table refreshed once for all of them.
    template <typename Change>
    static void refreshedOnceAsOneByOne(GdtfLibrary &together, const GdtfLibrary &oneByOne, Change change)
    {
        QSignalSpy relinks(&together, &GdtfLibrary::relinkRequested);
        QSignalSpy lists(&together, &GdtfLibrary::fixtureListChanged);
        QSignalSpy table(&together, &GdtfLibrary::refreshTable);
        change();
        QVERIFY(settled(together));
        QCOMPARE(relinks.size(), 1);
        QCOMPARE(lists.size(), 1);
        QCOMPARE(table.size(), 1);
        sameLibrary(together, oneByOne);
    }

    // Two libraries that took the same files in different ways list, link, name and
    // show the same.
    static void sameLibrary(const GdtfLibrary &together, const GdtfLibrary &oneByOne)
    {
        QCOMPARE(together.library().keys(), oneByOne.library().keys());
        for (auto range = oneByOne.library().cbegin(); range != oneByOne.library().cend(); ++range) {
            const GdtfLibrary::RangeEntry &entry = together.library().value(range.key());
            QCOMPARE(entry.fixtureNames, range->fixtureNames);
            QCOMPARE(entry.versions, range->versions);
            QCOMPARE(entry.files.keys(), range->files.keys());
        }
        QCOMPARE(together.gdtfFilesCount(), oneByOne.gdtfFilesCount());
        QCOMPARE(together.linkMap(), oneByOne.linkMap());
        QCOMPARE(together.refusedFiles(), oneByOne.refusedFiles());
        QCOMPARE(together.imageMap(), oneByOne.imageMap());
        QCOMPARE(together.modeLabelMap(), oneByOne.modeLabelMap());
        QCOMPARE(together.fixtureList(), oneByOne.fixtureList());
        QCOMPARE(together.seriesList(), oneByOne.seriesList());
        QCOMPARE(together.versionList(), oneByOne.versionList());
        QCOMPARE(together.selectedRange(), oneByOne.selectedRange());
        QCOMPARE(together.selectedFixture(), oneByOne.selectedFixture());
        QCOMPARE(together.selectedFileVersion(), oneByOne.selectedFileVersion());
        QCOMPARE(together.selectedDevModel(), oneByOne.selectedDevModel());
        QCOMPARE(together.dmxTableModel()->rowCount(), oneByOne.dmxTableModel()->rowCount());
    }

    // Waits, with a deadline, until every file job asked for has been applied. The
    // calls reach the library queued: the events already posted are delivered first.
    static bool settled(GdtfLibrary &library)
    {
        QCoreApplication::sendPostedEvents(&library);
        return QTest::qWaitFor([&] { return library.pendingWork() == 0; }, 20000);
    }

private slots:
    void init()
    {
        QDir(GdtfLibrary::gdtfFolder()).removeRecursively();
        QVERIFY(QDir().mkpath(GdtfLibrary::userFolder()));
        QVERIFY(QDir().mkpath(GdtfLibrary::shareFolder()));
    }

    void importUnpacksOnceAndBuildsTheLibrary()
    {
        const QString user = GdtfLibrary::userFolder();
        writeArchive(user, "Maker@Beam_Wash-2@1.2.gdtf", description("Beam Wash"));
        writeArchive(user, "Maker@Beam_Wash-2@1.3.gdtf", description("Beam Wash"));
        writeArchive(user, "Maker@Spot@9.gdtf", description("Spot"));
        writeArchive(user, "Maker@Spot@10.gdtf", description("Spot"));
        QFile notAnArchive(user + "/readme.txt");
        QVERIFY(notAnArchive.open(QIODevice::WriteOnly));
        notAnArchive.close();

        GdtfLibrary library;
        QSignalSpy status(&library, &GdtfLibrary::syncStatus);
        QSignalSpy relink(&library, &GdtfLibrary::relinkRequested);
        QSignalSpy count(&library, &GdtfLibrary::gdtfFilesCountChanged);
        library.unzipAndReparseGdtf(user);
        QVERIFY(settled(library));

        // 1.2 and 1.3 have folders of their own.
        QCOMPARE(QDir(GdtfLibrary::convertedFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                 QStringList({"Maker@Beam_Wash-2@1.2", "Maker@Beam_Wash-2@1.3", "Maker@Spot@10", "Maker@Spot@9"}));
        QCOMPARE(status.size(), 5);
        for (int i = 0; i <= 4; ++i)
            QCOMPARE(status.at(i), QVariantList({"Extracting GDTFs", i, 4}));
        QCOMPARE(library.fixtureList(), QStringList({"Beam", "Spot"}));
        QCOMPARE(library.library()["Beam"].fixtureNames, QStringList({"Beam Wash-2"}));
        QCOMPARE(library.library()["Beam"].versions["Beam Wash-2"], QStringList({"1.2", "1.3"}));
        // Versions in their natural order.
        QCOMPARE(library.library()["Spot"].versions["Spot"], QStringList({"9", "10"}));
        QCOMPARE(library.gdtfFilesCount(), 2);
        QCOMPARE(count.size(), 1);
        QCOMPARE(relink.size(), 1);
        QVERIFY(library.isLoaded());
        QCOMPARE(library.selectedRange(), QString("Beam"));
        QCOMPARE(library.selectedFileVersion(), QString("1.2"));

        // The second import finds every converted folder and unpacks nothing.
        const QString marker = GdtfLibrary::convertedFolder() + "/Maker@Spot@9/marker";
        QFile file(marker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        status.clear();
        library.unzipAndReparseGdtf(user);
        QVERIFY(settled(library));
        QCOMPARE(status.size(), 1);
        QCOMPARE(status.first(), QVariantList({"Extracting GDTFs", 0, 0}));
        QVERIFY(QFile::exists(marker));
    }

    // File names, fixture type names and mode names with letters beyond ASCII, as
    // makers write them: the file is listed, linked and described under its own names.
    void namesBeyondAsciiAreListedAsWritten()
    {
        const QString user = GdtfLibrary::userFolder();
        const QString stem = QStringLiteral("Märker@Spöt_Ünï-Ω@1.0");
        writeArchive(user, stem + ".gdtf",
                     description(QStringLiteral("Spöt Ünï-Ω"), rdm("0xA3"), {}, QStringLiteral("Modus Ä")),
                     "thumbnail.png", GdtfBuilder::picture());
        GdtfLibrary library;
        library.unzipAndReparseGdtf(user);
        QVERIFY(settled(library));
        QCOMPARE(QDir(GdtfLibrary::convertedFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList({stem}));
        QCOMPARE(library.fixtureList(), QStringList({QStringLiteral("Spöt")}));
        QCOMPARE(library.library()[QStringLiteral("Spöt")].fixtureNames, QStringList({QStringLiteral("Spöt Ünï-Ω")}));
        QCOMPARE(library.library()[QStringLiteral("Spöt")].versions[QStringLiteral("Spöt Ünï-Ω")], QStringList({"1.0"}));
        QCOMPARE(library.gdtfFilesCount(), 1);
        QCOMPARE(library.modeLabelMap().value("0XA3"),
                 (QPair<QString, QStringList>{QStringLiteral("Spöt Ünï-Ω"), {QStringLiteral("0: Modus Ä 1ch")}}));
        QCOMPARE(library.modeDescriptionMap().value(0xA3),
                 (QMap<QString, QString>{{QStringLiteral("MODUS Ä"), QStringLiteral("Modus Ä description")}}));
        QCOMPARE(library.imageMap().value("0x00A3"),
                 QStringList({QUrl::fromLocalFile(GdtfLibrary::convertedFolder() + "/" + stem + "/thumbnail.png")
                                  .toString()}));
    }

    void aFailedUnpackLeavesNoFolderAndIsTriedAgain()
    {
        const QString user = GdtfLibrary::userFolder();
        writeArchive(user, "Maker@Bad@1.gdtf", description("Bad"), "../escape.txt", "x");
        GdtfLibrary library;
        library.unzipAndReparseGdtf(user);
        QVERIFY(settled(library));
        QVERIFY(!QDir(GdtfLibrary::convertedFolder() + "/Maker@Bad@1").exists());
        QVERIFY(!QFile::exists(GdtfLibrary::gdtfFolder() + "/escape.txt"));
        QVERIFY(library.fixtureList().isEmpty());

        // Replaced by a good archive, it is unpacked at the next import.
        writeArchive(user, "Maker@Bad@1.gdtf", description("Bad"));
        library.unzipAndReparseGdtf(user);
        QVERIFY(settled(library));
        QCOMPARE(library.fixtureList(), QStringList({"Bad"}));
    }

    // A file that cannot be unpacked or read is no fixture: it is not listed (never as
    // a fixture without modes), no fixture links to it, and the page can name it and
    // say why.
    // A GDTF file is read from the "description.xml" at its top. One without it there
    // (none at all, one only in a folder, a folder of that name) or with two of them is
    // refused, and the page names it with what is wrong in words the user can act on,
    // not a path of the program's work folder or a message about files on the disk.
    void filesWithoutOneDescriptionAreRefusedPlainly_data()
    {
        QTest::addColumn<QString>("setUp");  // how the archive is written
        QTest::addColumn<QString>("refusal");
        QTest::newRow("none") << "none" << "Maker@Spot@1: no description.xml at the top of the file";
        QTest::newRow("only in a folder") << "nested" << "Maker@Spot@1: no description.xml at the top of the file";
        QTest::newRow("a folder of that name") << "folder"
                                               << "Maker@Spot@1: no description.xml at the top of the file";
        QTest::newRow("twice") << "twice" << "Maker@Spot@1.gdtf: entry \"description.xml\" appears twice";
    }
    void filesWithoutOneDescriptionAreRefusedPlainly()
    {
        QFETCH(QString, setUp);
        QFETCH(QString, refusal);
        const QString user = GdtfLibrary::userFolder();
        const QString archive = user + "/Maker@Spot@1.gdtf";
        const QByteArray xml = description("Spot");
        if (setUp == "twice") {
            QVERIFY(GdtfBuilder::writeChain(archive, {"description.xml", "description.xml"}, xml, false));
        } else {
            GdtfBuilder builder;
            builder.file("model.3ds", "x");
            if (setUp == "nested")
                builder.file("Spot/description.xml", xml);
            if (setUp == "folder")
                builder.folder("description.xml/").file("description.xml/inside.xml", xml);
            QVERIFY(builder.write(archive));
        }
        GdtfLibrary library;
        library.unzipAndReparseGdtf(user);
        QVERIFY(settled(library));
        QCOMPARE(library.gdtfFilesCount(), 0);
        QCOMPARE(library.refusedFiles(), QStringList({refusal}));
    }

    void unreadableFilesAreRefusedAndNamed()
    {
        const QString user = GdtfLibrary::userFolder();
        writeArchive(user, "Maker@Spot@1.gdtf", description("Spot", rdm("0x00A3")));
        QByteArray cut = description("Broken", rdm("0x00B1"));
        cut.chop(int(qstrlen("</FixtureType></GDTF>")));
        writeArchive(user, "Maker@Broken@1.gdtf", cut);
        writeArchive(user, "Maker@Bad@1.gdtf", description("Bad"), "../escape.txt", "x");
        {
            GdtfBuilder builder;
            builder.file("model.3ds", "x");
            QVERIFY(builder.write(user + "/Maker@NoDescription@1.gdtf"));
        }
        GdtfLibrary library;
        QSignalSpy refused(&library, &GdtfLibrary::refusedFilesChanged);
        library.unzipAndReparseGdtf(user);
        QVERIFY(settled(library));

        QCOMPARE(library.fixtureList(), QStringList({"Spot"}));
        QCOMPARE(library.gdtfFilesCount(), 1);
        const QStringList files = library.refusedFiles();
        QCOMPARE(files.size(), 3);
        QVERIFY2(files.at(0).startsWith("Maker@Bad@1.gdtf: "), qPrintable(files.at(0)));
        QVERIFY2(files.at(1).startsWith("Maker@Broken@1: ") && files.at(1).contains("Premature end"),
                 qPrintable(files.at(1)));
        QVERIFY2(files.at(2).startsWith("Maker@NoDescription@1"), qPrintable(files.at(2)));
        QVERIFY(!refused.isEmpty());
        QVERIFY(!library.linkedFolder(0x00A3).isEmpty());
        QCOMPARE(library.linkedFolder(0x00B1), QString());

        // Removed from the library, a refused file is no longer named.
        library.unloadFile("Maker@Broken@1");
        QVERIFY(settled(library));
        QCOMPARE(library.refusedFiles().size(), 2);
        // So is an archive that could not be unpacked, by its folder's name; the
        // other stays named.
        library.unloadFile("Maker@Bad@1");
        QVERIFY(settled(library));
        QCOMPARE(library.refusedFiles().size(), 1);
        QVERIFY2(library.refusedFiles().constFirst().startsWith("Maker@NoDescription@1"),
                 qPrintable(library.refusedFiles().constFirst()));
    }

    // A folder or a sync that brings many archives that cannot be unpacked (or that a
    // fixture of the library replaces) tells the page once per burst, not once per
    // archive: the page reads the whole list each time it is told. After the burst the
    // list names every archive with its reason, in order; a refusal lifted (its folder
    // unloaded, its archive replaced by a readable one) leaves the list.
    void aBurstOfRefusalsIsAnnouncedOnce()
    {
        const QString share = GdtfLibrary::shareFolder();
        constexpr int count = 300;
        QStringList archives;
        for (int i = 0; i < count; ++i) {
            archives.append(QStringLiteral("Maker@Junk@1.%1.gdtf").arg(i));
            QFile file(share + "/" + archives.last());
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.write("not an archive") > 0);
        }
        GdtfLibrary library;
        QSignalSpy refused(&library, &GdtfLibrary::refusedFilesChanged);
        // As the sync's thread does: each refusal reaches the GUI thread queued.
        for (const QString &archive : std::as_const(archives))
            QVERIFY(!library.unzipGDTF(archive, share));
        QVERIFY(settled(library));
        QCOMPARE(refused.size(), 1);
        QStringList named = library.refusedFiles();
        QCOMPARE(named.size(), count);
        QStringList expected = archives;
        expected.sort();
        for (int i = 0; i < count; ++i) {
            QVERIFY2(named.at(i).startsWith(expected.at(i) + ": not a readable zip archive"), qPrintable(named.at(i)));
        }

        // Lifted: one by the unload of its folder, one by a readable archive of its name.
        refused.clear();
        library.unloadFile(GdtfArchive::folderName(expected.at(0)));
        writeArchive(share, expected.at(1), description("Junk"));
        QVERIFY(library.unzipGDTF(expected.at(1), share));
        QVERIFY(settled(library));
        QCOMPARE(refused.size(), 1);
        named = library.refusedFiles();
        QCOMPARE(named.size(), count - 2);
        QVERIFY2(named.first().startsWith(expected.at(2) + ": "), qPrintable(named.first()));

        // Nothing changed, nothing told.
        refused.clear();
        library.unloadFile("Maker@Nothing@1");
        QVERIFY(settled(library));
        QCOMPARE(refused.size(), 0);
    }

    // The same for files read to their end but not whole: a folder of many of them tells
    // the page once when the library is read, and once when they are read again whole,
    // not once per file; the list names each with what was left out of it.
    void aBurstOfPartlyReadFilesIsAnnouncedOnce()
    {
        constexpr int count = 300;
        QByteArray part = description("Part");
        // A second channel past the end of the universe is left out of its mode.
        part.replace("</DMXChannels>",
                     "<DMXChannel Offset=\"600\" Geometry=\"Base\"><LogicalChannel Attribute=\"Pan\">"
                     "<ChannelFunction Name=\"Pan\" OriginalAttribute=\"Pan\" DMXFrom=\"0/1\" Default=\"0/1\"/>"
                     "</LogicalChannel></DMXChannel></DMXChannels>");
        const auto writeFolders = [&](const QByteArray &xml) {
            for (int i = 0; i < count; ++i) {
                const QString folder = GdtfLibrary::convertedFolder() + QStringLiteral("/Maker@Part@1.%1").arg(i);
                QVERIFY(QDir().mkpath(folder));
                QFile file(folder + "/description.xml");
                QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                QVERIFY(file.write(xml) == xml.size());
            }
        };
        writeFolders(part);
        GdtfLibrary library;
        QSignalSpy partly(&library, &GdtfLibrary::partlyReadFilesChanged);
        library.loadGDTFView();
        QVERIFY(settled(library));
        QCOMPARE(partly.size(), 1);
        QCOMPARE(library.gdtfFilesCount(), 1);
        const QStringList named = library.partlyReadFiles();
        QCOMPARE(named.size(), count);
        QStringList expected;
        for (int i = 0; i < count; ++i)
            expected.append(QStringLiteral("Maker@Part@1.%1: 1 refused DMX offsets").arg(i));
        expected.sort();
        QCOMPARE(named, expected);

        // Read again whole, one by one as the viewer does: the list empties, told once.
        partly.clear();
        writeFolders(description("Part"));
        for (int i = 0; i < count; ++i)
            library.loadFile(QStringLiteral("Maker@Part@1.%1").arg(i));
        QVERIFY(settled(library));
        QCOMPARE(partly.size(), 1);
        QVERIFY(library.partlyReadFiles().isEmpty());

        // Nothing changed, nothing told.
        partly.clear();
        library.loadFile(QStringLiteral("Maker@Part@1.0"));
        QVERIFY(settled(library));
        QCOMPARE(partly.size(), 0);
    }

    // The library's log lines quote the archives, folders and paths they name escaped:
    // an archive whose name holds a line break cannot fake a line of its own.
    void logLinesQuoteNamesEscaped()
    {
        QVERIFY(!TestLog::start().isEmpty());
        const QString marker = QStringLiteral("[INFO] forged");
        const QString user = GdtfLibrary::userFolder();
        QByteArray cut = description("Broken", rdm("0x00B1"));
        cut.chop(int(qstrlen("</FixtureType></GDTF>")));
        writeArchive(user, "Maker@Broken\n[INFO] forged@1.gdtf", cut);
        writeArchive(user, "Maker@Bad\n[INFO] forged@1.gdtf", description("Bad"), "../escape.txt", "x");
        GdtfLibrary library;
        const qint64 mark = TestLog::mark();
        library.unzipAndReparseGdtf(user);
        QVERIFY(settled(library));
        library.loadFile("Maker@Spot@1\n[INFO] forged/..");

        const QByteArray log = TestLog::since(mark);
        QCOMPARE(library.refusedFiles().size(), 2);
        for (const char *quoted : {"Maker@Broken\\n[INFO] forged@1", "Maker@Bad\\n[INFO] forged@1.gdtf",
                                   "Maker@Spot@1\\n[INFO] forged/.."})
            QVERIFY2(log.contains(quoted), quoted);
        QVERIFY2(TestLog::brokenLines(log, marker).isEmpty(), qPrintable(TestLog::brokenLines(log, marker).join('\n')));
    }

    // The page names a refused archive or folder on one line of its own: a line break,
    // tab or escape in the name (or in the reason quoting its path) is shown escaped,
    // while the library still knows the file by its own name.
    void refusedFilesAreNamedEscaped_data()
    {
        QTest::addColumn<QString>("stem");
        QTest::addColumn<bool>("unpacked");  // refused when read, after it was unpacked
        QTest::addColumn<QString>("entry");  // the entry that keeps it from being unpacked
        const QString escaping = "../escape.txt";
        QTest::newRow("line break, not unpacked") << "Maker@Bad\n[INFO] forged@1" << false << escaping;
        QTest::newRow("tab, not read") << "Maker@Cut\tShort@1" << true << escaping;
        QTest::newRow("escape, not read") << "Maker@Cut\x1b[2JShort@1" << true << escaping;
        QTest::newRow("line separator, not unpacked")
            << QString("Maker@Bad") + QChar(0x2028) + "Sep@1" << false << escaping;
        // A backslash cannot name a folder: refused before unpacking, and doubled when shown.
        QTest::newRow("backslash and break, unusable") << "Maker@Back\\n\rslash@1" << false << escaping;
        QTest::newRow("line break in the entry the reason names")
            << "Maker@Bad@1" << false << "../escape\n[INFO] forged.txt";
    }
    void refusedFilesAreNamedEscaped()
    {
        QFETCH(QString, stem);
        QFETCH(bool, unpacked);
        QFETCH(QString, entry);
        const QString user = GdtfLibrary::userFolder();
        // Written under a plain name, then given its own.
        if (unpacked) {
            QByteArray cut = description("Broken");
            cut.chop(int(qstrlen("</FixtureType></GDTF>")));
            writeArchive(user, "staging.gdtf", cut);
        } else {
            writeArchive(user, "staging.gdtf", description("Bad"), entry.toUtf8(), "x");
        }
        QVERIFY(QFile::rename(user + "/staging.gdtf", user + "/" + stem + ".gdtf"));
        GdtfLibrary library;
        library.unzipAndReparseGdtf(user);
        QVERIFY(settled(library));

        const QStringList named = library.refusedFiles();
        QCOMPARE(named.size(), 1);
        const QString shown = LineText::escaped(unpacked ? stem : stem + ".gdtf") + ": ";
        QVERIFY2(named.first().startsWith(shown), qPrintable(named.first()));
        QVERIFY2(named.first().size() > shown.size(), qPrintable(named.first()));
        QVERIFY2(!LineText::breaksLine(named.first()), qPrintable(named.first()));
        if (unpacked) {
            // Removed by its own name, it is no longer named.
            library.unloadFile(stem);
            QVERIFY(settled(library));
            QCOMPARE(library.refusedFiles(), QStringList());
        }
    }

    // Every archive of an import that does not become a fixture is named, with why,
    // for as long as it is there: one whose file name cannot name a folder is never
    // passed over in silence, and one the user took away (or replaced by a good one)
    // is no longer named by the next import. A refusal of the cloud's archive of the
    // same name is not the import's to take back.
    void importRefusalsLastAsLongAsTheArchive_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("unusableName");
        QTest::addColumn<QString>("then");  // "remove" or "replace"
        QTest::newRow("broken archive removed") << "Maker@Bad@1.gdtf" << false << "remove";
        QTest::newRow("broken archive replaced") << "Maker@Bad@1.gdtf" << false << "replace";
        QTest::newRow("backslash in the name") << "Maker\\Bad@1.gdtf" << true << "remove";
        // The file system holds it; a folder of its name could not be written safely.
        QTest::newRow("name too long for a folder") << QString(247, 'n') + "@1.gdtf" << true << "remove";
        QTest::newRow("name too long for its work file") << QString(244, 'n') + "@1.gdtf" << true << "remove";
    }
    void importRefusalsLastAsLongAsTheArchive()
    {
        QFETCH(QString, name);
        QFETCH(bool, unusableName);
        QFETCH(QString, then);
        const QString user = GdtfLibrary::userFolder();
        writeArchive(user, "Maker@Spot@1.gdtf", description("Spot"));
        if (unusableName) {
            // Written under a short name: the archive writer's own work file would not fit.
            writeArchive(user, "staging.zip", description("Bad"));
            QVERIFY(QFile::rename(user + "/staging.zip", user + "/" + name));
        } else {
            writeArchive(user, name, description("Bad"), "../escape.txt", "x");
        }
        GdtfLibrary library;
        library.unzipAndReparseGdtf(user);
        QVERIFY(settled(library));
        QCOMPARE(library.fixtureList(), QStringList({"Spot"}));
        QStringList named = library.refusedFiles();
        QCOMPARE(named.size(), 1);
        // Named as the page shows it: a backslash in the name is shown doubled.
        QVERIFY2(named.first().startsWith(LineText::escaped(name) + ": "), qPrintable(named.first()));
        if (unusableName)
            QCOMPARE(named.first(), LineText::escaped(name) + ": not a usable file name");

        // The cloud's archive of another name was refused meanwhile.
        writeArchive(GdtfLibrary::shareFolder(), "Maker@Cloud@1.gdtf", description("Cloud"), "../escape.txt", "x");
        QVERIFY(!library.unzipGDTF("Maker@Cloud@1.gdtf", GdtfLibrary::shareFolder()));
        QVERIFY(QFile::remove(GdtfLibrary::shareFolder() + "/Maker@Cloud@1.gdtf"));

        QVERIFY(QFile::remove(user + "/" + name));
        if (then == "replace")
            writeArchive(user, name, description("Bad"));
        QSignalSpy refused(&library, &GdtfLibrary::refusedFilesChanged);
        library.unzipAndReparseGdtf(user);
        QVERIFY(settled(library));
        named = library.refusedFiles();
        QCOMPARE(named.size(), 1);
        QVERIFY2(named.first().startsWith("Maker@Cloud@1.gdtf: "), qPrintable(named.first()));
        QVERIFY(!refused.isEmpty());
        QCOMPARE(library.fixtureList(), then == "replace" ? QStringList({"Bad", "Spot"}) : QStringList({"Spot"}));
    }

    // Whatever the user leaves in the folder under a ".gdtf" name is either listed or
    // named with why it was not taken in: a folder of that name (one unpacked by hand,
    // say), a link, a file that is no zip archive. A name in any script is listed as
    // it is.
    void everyEntryOfTheUserFolderIsListedOrNamed_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");    // "archive", "folder", "link", "text"
        QTest::addColumn<QString>("listed");  // the range it is listed under, or empty
        QTest::addColumn<QString>("reason");  // what the page names it with, or empty
        QTest::newRow("folder named like an archive") << "Maker@Dir@1.gdtf" << "folder" << "" << "not a file";
        QTest::newRow("link to an archive") << "Maker@Link@1.gdtf" << "link" << "" << "not a file";
        QTest::newRow("not a zip archive") << "Maker@Text@1.gdtf" << "text" << "" << "not a readable zip archive";
        QTest::newRow("name in other scripts") << QString::fromUtf8("Maker@Lumière_Spot@1.gdtf") << "archive"
                                               << QString::fromUtf8("Lumière") << "";
        QTest::newRow("upper-case suffix") << "Maker@Upper@1.GDTF" << "archive" << "Upper" << "";
    }
    void everyEntryOfTheUserFolderIsListedOrNamed()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QString, listed);
        QFETCH(QString, reason);
        const QString user = GdtfLibrary::userFolder();
        writeArchive(user, "Maker@Spot@1.gdtf", description("Spot"));
        const QString path = user + "/" + name;
        if (kind == "archive") {
            writeArchive(user, "staging.zip", description("Named"));
            QVERIFY(QFile::rename(user + "/staging.zip", path));
        } else if (kind == "folder") {
            QVERIFY(QDir().mkpath(path + "/inside"));
        } else if (kind == "link") {
            writeArchive(m_elsewhere.path(), "target.gdtf", description("Linked"));
            QVERIFY(QFile::link(m_elsewhere.filePath("target.gdtf"), path));
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.write("a text file, not an archive") > 0);
        }
        GdtfLibrary library;
        library.unzipAndReparseGdtf(user);
        QVERIFY(settled(library));
        QStringList ranges{"Spot"};
        if (!listed.isEmpty())
            ranges.append(listed);
        ranges.sort();
        QCOMPARE(library.fixtureList(), ranges);
        const QStringList named = library.refusedFiles();
        if (reason.isEmpty()) {
            QCOMPARE(named, QStringList());
        } else {
            QCOMPARE(named.size(), 1);
            QVERIFY2(named.first().startsWith(name + ": ") && named.first().contains(reason),
                     qPrintable(named.first()));
        }
        // Taken away, it is no longer named.
        if (kind == "folder")
            QVERIFY(QDir(path).removeRecursively());
        else
            QVERIFY(QFile::remove(path));
        library.unzipAndReparseGdtf(user);
        QVERIFY(settled(library));
        QCOMPARE(library.refusedFiles(), QStringList());
        QCOMPARE(library.fixtureList(), QStringList({"Spot"}));
    }

    // A reload says it has ended only once the library holds what it read, with the
    // archives it could not unpack named by then; a folder that cannot be listed ends
    // a reload too.
    void reparseEndsOnceRead_data()
    {
        QTest::addColumn<bool>("listed");
        QTest::newRow("share folder") << true;
        QTest::newRow("missing folder") << false;
    }
    void reparseEndsOnceRead()
    {
        QFETCH(bool, listed);
        const QString folder = listed ? GdtfLibrary::shareFolder() : GdtfLibrary::gdtfFolder() + "/nowhere";
        if (listed) {
            writeArchive(folder, "Maker@Spot@1.gdtf", description("Spot", rdm("0x00A3")));
            writeArchive(folder, "Maker@Bad@1.gdtf", description("Bad"), "../escape.txt", "x");
        }
        GdtfLibrary library;
        QStringList seenAtEnd;
        QStringList refusedAtEnd;
        connect(&library, &GdtfLibraryLink::reparseFinished, &library, [&](const QString &which) {
            seenAtEnd = library.fixtureList();
            refusedAtEnd = library.refusedFiles();
            seenAtEnd.prepend(which);
        });
        library.unzipAndReparseGdtf(folder);
        QTRY_VERIFY_WITH_TIMEOUT(!seenAtEnd.isEmpty(), 60000);
        QCOMPARE(seenAtEnd, listed ? QStringList({folder, "Spot"}) : QStringList{folder});
        QCOMPARE(refusedAtEnd.size(), listed ? 1 : 0);
        if (listed)
            QVERIFY2(refusedAtEnd.first().startsWith("Maker@Bad@1.gdtf: "), qPrintable(refusedAtEnd.first()));
        QVERIFY(settled(library));
    }

    // A user's archive replaced by another of the same name is read anew; one that can
    // no longer be unpacked leaves the earlier folder as it was and is named.
    void aReplacedArchiveIsUnpackedAgain_data()
    {
        QTest::addColumn<QString>("replacement");  // "good", "escaping entry", "cut short"
        QTest::addColumn<QStringList>("modes");
        QTest::addColumn<quint16>("linkedModel");
        QTest::addColumn<bool>("refused");

        QTest::newRow("new mode and model") << "good" << QStringList{"Extended"} << quint16(0xB2) << false;
        QTest::newRow("escaping entry") << "escaping entry" << QStringList{"Standard"} << quint16(0xA3) << true;
        QTest::newRow("cut short") << "cut short" << QStringList{"Standard"} << quint16(0xA3) << true;
    }

    void aReplacedArchiveIsUnpackedAgain()
    {
        QFETCH(QString, replacement);
        QFETCH(QStringList, modes);
        QFETCH(quint16, linkedModel);
        QFETCH(bool, refused);
        const QString user = GdtfLibrary::userFolder();
        const QString archive = user + "/Maker@Spot@1.gdtf";
        const QString folder = GdtfLibrary::convertedFolder() + "/Maker@Spot@1";
        const QDateTime earlier = QDateTime::currentDateTime().addSecs(-3600);
        writeArchive(user, "Maker@Spot@1.gdtf", description("Spot", rdm("0x00A3")));
        QVERIFY(setModified(archive, earlier));
        GdtfLibrary library;
        library.unzipAndReparseGdtf(user);
        QVERIFY(settled(library));
        QCOMPARE(library.library()["Spot"].files["Spot_1"].modeNames, QStringList{"Standard"});

        QVERIFY(QFile::remove(archive));
        const QByteArray xml = description("Spot", rdm("0x00B2"), {}, "Extended");
        if (replacement == "escaping entry") {
            writeArchive(user, "Maker@Spot@1.gdtf", xml, "../escape.txt", "x");
        } else {
            writeArchive(user, "Maker@Spot@1.gdtf", xml);
            if (replacement == "cut short")
                QVERIFY(GdtfBuilder::truncate(archive, 40));
        }
        QVERIFY(setModified(archive, earlier.addSecs(60)));
        QSignalSpy relink(&library, &GdtfLibrary::relinkRequested);
        library.unzipAndReparseGdtf(user);
        QVERIFY(settled(library));

        QCOMPARE(library.library()["Spot"].files["Spot_1"].modeNames, modes);
        QCOMPARE(library.linkedFolder(linkedModel), folder);
        QCOMPARE(library.linkedFolder(linkedModel == 0xA3 ? 0xB2 : 0xA3), QString());
        QCOMPARE(relink.size(), 1);
        const QStringList named = library.refusedFiles();
        QCOMPARE(named.size(), refused ? 1 : 0);
        if (refused)
            QVERIFY2(named.first().startsWith("Maker@Spot@1.gdtf: "), qPrintable(named.first()));
        QVERIFY(!QFile::exists(GdtfLibrary::gdtfFolder() + "/escape.txt"));
        // Nothing half-made is left beside the converted folder.
        QCOMPARE(QDir(GdtfLibrary::convertedFolder()).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"Maker@Spot@1"});

        // A refused replacement is tried again while it stays; a good one, once.
        QSignalSpy status(&library, &GdtfLibrary::syncStatus);
        library.unzipAndReparseGdtf(user);
        QVERIFY(settled(library));
        QCOMPARE(status.last(), QVariantList({"Extracting GDTFs", refused ? 1 : 0, refused ? 1 : 0}));
    }

    // The folder of a user's archive that is gone goes too; a folder that cannot be
    // told to come from one (the cloud's, or one unpacked by an earlier version,
    // which is also not unpacked again) stays.
    void aRemovedArchiveTakesItsFolderAlong()
    {
        const QString user = GdtfLibrary::userFolder();
        const QString converted = GdtfLibrary::convertedFolder();
        writeArchive(user, "Maker@Spot@1.gdtf", description("Spot", rdm("0x00A3")));
        writeArchive(user, "Maker@Wash@1.gdtf", description("Wash"));
        writeArchive(GdtfLibrary::shareFolder(), "Maker@Cloud@1.gdtf", description("Cloud"));
        GdtfBuilder earlier;
        earlier.description(description("Old"));
        QVERIFY(earlier.writeFolder(converted + "/Maker@Old@1"));
        writeArchive(user, "Maker@Old@1.gdtf", description("Old", {}, {}, "Extended"));
        GdtfLibrary library;
        QVERIFY(library.unzipGDTF("Maker@Cloud@1.gdtf", GdtfLibrary::shareFolder()));
        library.unzipAndReparseGdtf(user);
        QVERIFY(settled(library));
        QCOMPARE(library.fixtureList(), QStringList({"Cloud", "Old", "Spot", "Wash"}));
        QCOMPARE(library.library()["Old"].files["Old_1"].modeNames, QStringList{"Standard"});
        QVERIFY(!library.linkedFolder(0xA3).isEmpty());

        QVERIFY(QFile::remove(user + "/Maker@Spot@1.gdtf"));
        QVERIFY(QFile::remove(user + "/Maker@Old@1.gdtf"));
        library.unzipAndReparseGdtf(user);
        QVERIFY(settled(library));
        QCOMPARE(library.fixtureList(), QStringList({"Cloud", "Old", "Wash"}));
        QCOMPARE(QDir(converted).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList({"Maker@Cloud@1", "Maker@Old@1", "Maker@Wash@1"}));
        QCOMPARE(library.linkedFolder(0xA3), QString());
    }

    // A folder an earlier version unpacked straight into its place has no stamp; one
    // that was cut short cannot be read, and is unpacked anew from the user's archive
    // (and stamped, so only once). One that can be read stays as it is, and one whose
    // archive is refused stays too, named with the archive's reason.
    void anEarlierHalfUnpackedFolderIsUnpackedAnew_data()
    {
        QTest::addColumn<QString>("left");      // what the earlier version left: "cut", "no description", "whole"
        QTest::addColumn<bool>("archiveGood");
        QTest::addColumn<QStringList>("modes"); // the library's modes of the fixture afterwards
        QTest::addColumn<bool>("stamped");
        QTest::newRow("description cut short") << "cut" << true << QStringList{"Extended"} << true;
        QTest::newRow("no description yet") << "no description" << true << QStringList{"Extended"} << true;
        QTest::newRow("whole, kept as it is") << "whole" << true << QStringList{"Standard"} << false;
        QTest::newRow("cut short, archive refused") << "cut" << false << QStringList() << false;
    }
    void anEarlierHalfUnpackedFolderIsUnpackedAnew()
    {
        QFETCH(QString, left);
        QFETCH(bool, archiveGood);
        QFETCH(QStringList, modes);
        QFETCH(bool, stamped);
        const QString user = GdtfLibrary::userFolder();
        const QString folder = GdtfLibrary::convertedFolder() + "/Maker@Spot@1";
        QByteArray earlierXml = description("Spot", rdm("0x00A3"));
        if (left == "cut")
            earlierXml.chop(int(qstrlen("</FixtureType></GDTF>")));
        GdtfBuilder earlier;
        if (left == "no description")
            earlier.file("wheels/gobo.png", "png");
        else
            earlier.description(earlierXml).file("wheels/gobo.png", "png");
        QVERIFY(earlier.writeFolder(folder));
        const QByteArray xml = description("Spot", rdm("0x00A3"), {}, "Extended");
        if (archiveGood)
            writeArchive(user, "Maker@Spot@1.gdtf", xml);
        else
            writeArchive(user, "Maker@Spot@1.gdtf", xml, "../escape.txt", "x");

        GdtfLibrary library;
        library.unzipAndReparseGdtf(user);
        QVERIFY(settled(library));
        QCOMPARE(library.library()["Spot"].files["Spot_1"].modeNames, modes);
        QCOMPARE(library.linkedFolder(0xA3), modes.isEmpty() ? QString() : folder);
        QCOMPARE(GdtfArchiveStamp::read(folder).has_value(), stamped);
        QCOMPARE(library.refusedFiles().isEmpty(), !modes.isEmpty());
        if (!archiveGood) {
            QFile kept(folder + "/description.xml");
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), earlierXml);
            QVERIFY(!QFile::exists(GdtfLibrary::gdtfFolder() + "/escape.txt"));
        }

        // Unpacked once: the next import leaves a stamped or readable folder alone (and
        // a refused archive changes nothing).
        const QString marker = folder + "/marker";
        QFile file(marker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        library.unzipAndReparseGdtf(user);
        QVERIFY(settled(library));
        QVERIFY(QFile::exists(marker));
        QCOMPARE(library.library()["Spot"].files["Spot_1"].modeNames, modes);
    }

    // The user's archive goes while the cloud holds an archive of the same name: the
    // folder stays, but shows (and links) the cloud's archive, no longer the removed one;
    // the next import leaves it alone.
    void aRemovedArchiveWithACloudTwinShowsTheCloudsOne()
    {
        const QString user = GdtfLibrary::userFolder();
        const QString name = QStringLiteral("Maker@Beam@1.gdtf");
        writeArchive(user, name, description("Beam", rdm("0x00A3")));
        GdtfLibrary library;
        library.unzipAndReparseGdtf(user);
        QVERIFY(settled(library));
        QCOMPARE(library.library()["Beam"].files["Beam_1"].modeNames, QStringList{"Standard"});
        QVERIFY(!library.linkedFolder(0xA3).isEmpty());

        // The cloud's archive of that name arrives in the cloud's folder.
        writeArchive(GdtfLibrary::shareFolder(), name, description("Beam", rdm("0x00B2"), {}, "Cloud"));
        QVERIFY(QFile::remove(user + "/" + name));
        library.unzipAndReparseGdtf(user);
        QVERIFY(settled(library));
        const QString folder = GdtfLibrary::convertedFolder() + "/Maker@Beam@1";
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(library.fixtureList(), QStringList{"Beam"});
        QCOMPARE(library.library()["Beam"].files["Beam_1"].modeNames, QStringList{"Cloud"});
        QCOMPARE(library.linkedFolder(0xB2), folder);
        QCOMPARE(library.linkedFolder(0xA3), QString());

        QSignalSpy status(&library, &GdtfLibrary::syncStatus);
        library.unzipAndReparseGdtf(user);
        QVERIFY(settled(library));
        QCOMPARE(status.last(), QVariantList({"Extracting GDTFs", 0, 0}));
        QCOMPARE(library.library()["Beam"].files["Beam_1"].modeNames, QStringList{"Cloud"});
        QCOMPARE(library.linkedFolder(0xB2), folder);
    }

    // The user imports a file under the name of a cloud file the library already shows:
    // the user's own import is what the folder then shows and links, and it stays so at
    // the next import; the cloud's archive stays where the cloud sync put it.
    void anImportOverACloudFileIsShown()
    {
        const QString user = GdtfLibrary::userFolder();
        const QString share = GdtfLibrary::shareFolder();
        const QString name = QStringLiteral("Maker@Beam@1.gdtf");
        writeArchive(share, name, description("Beam", rdm("0x00B2"), {}, "Cloud"));
        GdtfLibrary library;
        // As the cloud sync places it.
        const QString folder = GdtfLibrary::convertedFolder() + "/Maker@Beam@1";
        QVERIFY(library.unzipGDTF(name, share));
        library.readGDTFLinkBuffer(folder + "/description.xml");
        library.handleGDTFView("Maker@Beam@1");
        QVERIFY(settled(library));
        QCOMPARE(library.library()["Beam"].files["Beam_1"].modeNames, QStringList{"Cloud"});
        QCOMPARE(library.linkedFolder(0xB2), folder);

        writeArchive(user, name, description("Beam", rdm("0x00A3"), {}, "Mine"));
        for (int import = 0; import < 2; ++import) {
            library.unzipAndReparseGdtf(user);
            QVERIFY(settled(library));
            QCOMPARE(library.library()["Beam"].files["Beam_1"].modeNames, QStringList{"Mine"});
            QCOMPARE(library.linkedFolder(0xA3), folder);
            QCOMPARE(library.linkedFolder(0xB2), QString());
            QVERIFY(QFile::exists(share + "/" + name));
        }
    }

    void missingUserFolderChangesNothing()
    {
        GdtfLibrary library;
        QSignalSpy status(&library, &GdtfLibrary::syncStatus);
        library.unzipAndReparseGdtf(GdtfLibrary::gdtfFolder() + "/nowhere");
        QVERIFY(settled(library));
        QCOMPARE(status.size(), 0);
        QCOMPARE(library.gdtfFilesCount(), 0);

        // A user folder deleted by another program leaves a loaded library as it was:
        // its files, folders and links stay until an import finds the folder again.
        writeArchive(GdtfLibrary::userFolder(), "Maker@Spot@1.gdtf", description("Spot", rdm("0x00A3")));
        library.unzipAndReparseGdtf(GdtfLibrary::userFolder());
        QVERIFY(settled(library));
        QCOMPARE(library.fixtureList(), QStringList{"Spot"});
        const QString linked = library.linkedFolder(0xA3);
        QVERIFY(!linked.isEmpty());
        QVERIFY(QDir(GdtfLibrary::userFolder()).removeRecursively());
        status.clear();
        library.unzipAndReparseGdtf(GdtfLibrary::userFolder());
        QVERIFY(settled(library));
        QCOMPARE(status.size(), 0);
        QCOMPARE(library.fixtureList(), QStringList{"Spot"});
        QCOMPARE(library.gdtfFilesCount(), 1);
        QCOMPARE(library.linkedFolder(0xA3), linked);
        QVERIFY(QFileInfo(linked + "/description.xml").isFile());
    }

    void links_data()
    {
        QTest::addColumn<QStringList>("protocols");  // one description per entry, read in this order
        QTest::addColumn<quint16>("model");
        QTest::addColumn<int>("linkedTo");  // index of the description, -1 for none

        QTest::newRow("upper case") << QStringList{rdm("0x00A3")} << quint16(0xA3) << 0;
        QTest::newRow("lower case, leading zeros") << QStringList{rdm("0x00a3")} << quint16(0xA3) << 0;
        QTest::newRow("maker written in lower case") << QStringList{rdm("0xA3", "0x7ff4")} << quint16(0xA3) << 0;
        QTest::newRow("other maker") << QStringList{rdm("0x00A3", "0x1234")} << quint16(0xA3) << -1;
        QTest::newRow("no FTRDM") << QStringList{QString()} << quint16(0xA3) << -1;
        QTest::newRow("other model") << QStringList{rdm("0x1F04")} << quint16(0xA3) << -1;
        QTest::newRow("equal versions: the later name wins") << QStringList{rdm("0xA3"), rdm("0x00A3")} << quint16(0xA3) << 1;
    }

    void links()
    {
        QFETCH(QStringList, protocols);
        QFETCH(quint16, model);
        QFETCH(int, linkedTo);
        for (int i = 0; i < protocols.size(); ++i)
            writeArchive(GdtfLibrary::userFolder(), QString("Maker@Fix%1@1.gdtf").arg(i), description("Fix", protocols.at(i)));

        GdtfLibrary library;
        library.unzipAndReparseGdtf(GdtfLibrary::userFolder());
        QVERIFY(settled(library));

        const QString expected =
            linkedTo < 0 ? QString() : GdtfLibrary::convertedFolder() + QString("/Maker@Fix%1@1").arg(linkedTo);
        QCOMPARE(library.linkedFolder(model), expected);
        RDM_ConfigParameters record = fixtureOfModel(model);
        record.gdtfLink.value.gdtfFolder = "/old";
        library.linkRecord(record, true);
        QCOMPARE(record.gdtfLink.value.gdtfFolder, expected);
    }

    // A fixture type is one device model or a few. A description that claims more than
    // the cap (one claimed every model of the maker, and each fixture of them was
    // linked to it) is refused whole, named with why, and no fixture is linked to it,
    // also when only its links are read; one at the cap links every model it names.
    // Repeats of one entry count once.
    void descriptionOfTooManyDeviceModelsLinksNone_data()
    {
        QTest::addColumn<int>("models");
        QTest::addColumn<int>("repeats");  // of the first entry, after the others
        QTest::addColumn<bool>("linked");
        const int cap = GdtfLimits().maxRdmEntries;
        QTest::newRow("at the cap") << cap << 0 << true;
        QTest::newRow("at the cap, its first repeated") << cap << 500 << true;
        QTest::newRow("one past the cap") << cap + 1 << 0 << false;
        QTest::newRow("every model of the maker") << 65535 << 0 << false;
    }
    void descriptionOfTooManyDeviceModelsLinksNone()
    {
        QFETCH(int, models);
        QFETCH(int, repeats);
        QFETCH(bool, linked);
        QString entries;
        for (int i = 1; i <= models; ++i)
            entries += rdm(QString::number(i));
        for (int i = 0; i < repeats; ++i)
            entries += rdm(QStringLiteral("1"));
        const QString user = GdtfLibrary::userFolder();
        writeArchive(user, "Maker@Many@1.gdtf", description("Many", entries));
        writeArchive(user, "Maker@Spot@1.gdtf", description("Spot", rdm("0x00A3")));
        GdtfLibrary library;
        library.unzipAndReparseGdtf(user);
        QVERIFY(settled(library));

        const QString many = GdtfLibrary::convertedFolder() + "/Maker@Many@1";
        const QString spot = GdtfLibrary::convertedFolder() + "/Maker@Spot@1";
        QCOMPARE(library.linkedFolder(1), linked ? many : QString());
        QCOMPARE(library.linkedFolder(quint16(models)), linked ? many : QString());
        // A refused one takes no model from the description of its own.
        if (!linked)
            QCOMPARE(library.linkedFolder(0xA3), spot);
        const QStringList refused = library.refusedFiles();
        if (linked) {
            QCOMPARE(refused, QStringList());
        } else {
            QCOMPARE(refused.size(), 1);
            QVERIFY2(refused.first().startsWith("Maker@Many@1")
                         && refused.first().contains(QStringLiteral("more than %1 RDM device models")
                                                         .arg(GdtfLimits().maxRdmEntries)),
                     qPrintable(refused.first()));
        }
        // Its links read on their own (as a fixture file's link is) link none either.
        QCOMPARE(GdtfDescriptionReader::readRdmLinks(many + "/description.xml").size(),
                 linked ? models : 0);
    }

    // Two descriptions of one fixture type: fixtures are linked to the version the page
    // lists as the newest, whatever order the folders are read in (versions equal by
    // value, as 1.10 and 1.010, are told apart by their text).
    void theNewestVersionIsLinked_data()
    {
        QTest::addColumn<QStringList>("versions");
        QTest::addColumn<QString>("linked");

        QTest::newRow("1.9 and 1.10") << QStringList{"1.9", "1.10"} << "1.10";
        QTest::newRow("9 and 10") << QStringList{"9", "10"} << "10";
        QTest::newRow("equal versions, read last") << QStringList{"1.10", "1.010"} << "1.10";
        QTest::newRow("non-numeric revision") << QStringList{"2.0rc", "10.0"} << "10.0";
        QTest::newRow("revision letter after the number") << QStringList{"1.2", "1.2b"} << "1.2b";
        QTest::newRow("one version") << QStringList{"3"} << "3";
    }

    void theNewestVersionIsLinked()
    {
        QFETCH(QStringList, versions);
        QFETCH(QString, linked);
        const QString user = GdtfLibrary::userFolder();
        for (const QString &version : versions)
            writeArchive(user, "Maker@Spot@" + version + ".gdtf", description("Spot", rdm("0xA3"), {}, "Mode " + version));
        GdtfLibrary library;
        library.unzipAndReparseGdtf(user);
        QVERIFY(settled(library));

        const QString expected = GdtfLibrary::convertedFolder() + "/Maker@Spot@" + linked;
        QCOMPARE(library.library()["Spot"].versions["Spot"].last(), linked);
        QCOMPARE(library.linkedFolder(0xA3), expected);
        RDM_ConfigParameters record = fixtureOfModel(0xA3);
        library.linkRecord(record, true);
        QCOMPARE(record.gdtfLink.value.gdtfFolder, expected);
        // The DMX information of the model's fixtures comes from that same description.
        QCOMPARE(library.modeDescriptionMap().value(0xA3).keys(), QStringList{("Mode " + linked).toUpper()});

        // Each description's links read again one by one (as after a download), in
        // either order: the newest stays linked.
        QStringList folders = QDir(GdtfLibrary::convertedFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (int pass = 0; pass < 2; ++pass) {
            for (const QString &folder : std::as_const(folders))
                library.readGDTFLinkBuffer(GdtfLibrary::convertedFolder() + "/" + folder + "/description.xml");
            QVERIFY(settled(library));
            QCOMPARE(library.linkedFolder(0xA3), expected);
            for (const QString &folder : std::as_const(folders))
                library.handleGDTFView(folder);
            QVERIFY(settled(library));
            QCOMPARE(library.modeDescriptionMap().value(0xA3).keys(), QStringList{("Mode " + linked).toUpper()});
            std::reverse(folders.begin(), folders.end());
        }
    }

    void linkRecordWithoutRecopyKeepsALinkedFolder()
    {
        writeArchive(GdtfLibrary::userFolder(), "Maker@Fix@1.gdtf", description("Fix", rdm("0xA3")));
        GdtfLibrary library;
        library.unzipAndReparseGdtf(GdtfLibrary::userFolder());
        QVERIFY(settled(library));
        RDM_ConfigParameters kept = fixtureOfModel(0xA3);
        kept.gdtfLink.value.gdtfFolder = "/earlier";
        library.linkRecord(kept, false);
        QCOMPARE(kept.gdtfLink.value.gdtfFolder, QString("/earlier"));
        RDM_ConfigParameters empty = fixtureOfModel(0xA3);
        library.linkRecord(empty, false);
        QCOMPARE(empty.gdtfLink.value.gdtfFolder, GdtfLibrary::convertedFolder() + "/Maker@Fix@1");
    }

    // The cloud sync calls from its worker thread; the library changes on its own.
    void cloudCallsLandOnTheGuiThread()
    {
        const QString share = GdtfLibrary::shareFolder();
        writeArchive(share, "Maker@Spot@1.2.gdtf", description("Spot", rdm("0x1F04")));
        GdtfLibrary library;
        QList<QThread *> threads;
        connect(&library, &GdtfLibrary::fixtureListChanged, &library, [&] { threads.append(QThread::currentThread()); });

        QThread worker;
        QObject onWorker;
        onWorker.moveToThread(&worker);
        worker.start();
        bool unpacked = false;
        QMetaObject::invokeMethod(
            &onWorker,
            [&] {
                unpacked = library.unzipGDTF("Maker@Spot@1.2.gdtf", share);
                if (unpacked) {
                    library.readGDTFLinkBuffer(GdtfLibrary::convertedFolder() + "/Maker@Spot@1.2/description.xml");
                    library.handleGDTFView("Maker@Spot@1.2");
                }
            },
            Qt::BlockingQueuedConnection);
        worker.quit();
        worker.wait();
        QVERIFY(unpacked);
        QVERIFY(QTest::qWaitFor([&] { return !library.fixtureList().isEmpty() && library.pendingWork() == 0; }, 20000));
        QCOMPARE(library.linkedFolder(0x1F04), GdtfLibrary::convertedFolder() + "/Maker@Spot@1.2");
        QCOMPARE(library.fixtureList(), QStringList({"Spot"}));
        QVERIFY(!threads.isEmpty());
        for (QThread *thread : threads)
            QCOMPARE(thread, library.thread());

        // A path that is not a description, and a key that is not a plain name, do nothing.
        library.readGDTFLinkBuffer(GdtfLibrary::convertedFolder() + "/Maker@Other@1/other.xml");
        QVERIFY(!library.unzipGDTF("../Maker@Spot@1.2.gdtf", share + "/sub"));
        QVERIFY(settled(library));
        QCOMPARE(library.linkMap().size(), 1);
    }

    void unloadFile()
    {
        const QString user = GdtfLibrary::userFolder();
        writeArchive(user, "Maker@Beam_Wash@1.gdtf", description("Wash", rdm("0xA3")));
        writeArchive(user, "Maker@Beam_Wash@2.gdtf", description("Wash"));
        writeArchive(user, "Maker@Spot@1.gdtf", description("Spot"));
        GdtfLibrary library;
        library.unzipAndReparseGdtf(user);
        QVERIFY(settled(library));
        const GdtfLibrary::Library before = library.library();

        library.unloadFile("Maker@Spot");  // fewer than three parts
        QVERIFY(settled(library));
        QCOMPARE(library.library().keys(), before.keys());

        library.unloadFile("Maker@Beam_Wash@1");
        QVERIFY(settled(library));
        QCOMPARE(library.library()["Beam"].versions["Beam Wash"], QStringList({"2"}));
        QVERIFY(!library.library()["Beam"].files.contains("Beam Wash_1"));
        QVERIFY(library.linkedFolder(0xA3).isEmpty());

        library.unloadFile("Maker@Beam_Wash@2");
        QVERIFY(settled(library));
        QCOMPARE(library.library().keys(), QStringList({"Spot"}));
        QCOMPARE(library.gdtfFilesCount(), 1);
        QCOMPARE(library.fixtureList(), QStringList({"Spot"}));
        // No file on disk is touched.
        QVERIFY(QDir(GdtfLibrary::convertedFolder() + "/Maker@Beam_Wash@2").exists());
    }

    // The library lists a file by range, fixture and version, which an archive named
    // "Maker@Fixture@Revision" gives. One named otherwise is listed under the fixture
    // type's name its description gives ("Name", its "LongName" when it has none, the
    // file's own name when it has neither), with the file's name as its version, so
    // that two such files of one fixture stand side by side. It is listed, read again,
    // unloaded and linked as any other; a name that follows the pattern keeps winning.
    void filesNamedOtherwiseAreListedByTheirDescription_data()
    {
        QTest::addColumn<QString>("stem");         // the archive's name without ".gdtf"
        QTest::addColumn<QString>("type");         // the FixtureType element's name attributes
        QTest::addColumn<QStringList>("listed");   // range, fixture name, version
        QTest::addColumn<QStringList>("reread");   // the same once its type is named "Renamed Spot"
        QTest::newRow("the pattern followed") << "Maker@Beam_Wash-2@1.2" << "Name=\"Other Name\""
                                              << QStringList({"Beam", "Beam Wash-2", "1.2"})
                                              << QStringList({"Beam", "Beam Wash-2", "1.2"});
        QTest::newRow("no @ in the name") << "MyWash" << "Name=\"Beam Wash-2\""
                                          << QStringList({"Beam", "Beam Wash-2", "MyWash"})
                                          << QStringList({"Renamed", "Renamed Spot", "MyWash"});
        QTest::newRow("maker and fixture only") << "Maker@Spot" << "Name=\"Spot 400\" LongName=\"Long Spot 400\""
                                                << QStringList({"Spot", "Spot 400", "Maker@Spot"})
                                                << QStringList({"Renamed", "Renamed Spot", "Maker@Spot"});
        QTest::newRow("an empty fixture part") << "Maker@@1" << "Name=\"Spot\""
                                               << QStringList({"Spot", "Spot", "Maker@@1"})
                                               << QStringList({"Renamed", "Renamed Spot", "Maker@@1"});
        QTest::newRow("only a long name") << "MySpot" << "Name=\"\" LongName=\"Long Spot\""
                                          << QStringList({"Long", "Long Spot", "MySpot"})
                                          << QStringList({"Renamed", "Renamed Spot", "MySpot"});
        QTest::newRow("no name at all") << "My_Spot" << ""
                                        << QStringList({"My", "My Spot", "My_Spot"})
                                        << QStringList({"Renamed", "Renamed Spot", "My_Spot"});
    }
    void filesNamedOtherwiseAreListedByTheirDescription()
    {
        QFETCH(QString, stem);
        QFETCH(QString, type);
        QFETCH(QStringList, listed);
        QFETCH(QStringList, reread);
        const auto named = [](const QString &attributes) {
            return description("X", rdm("0xA3")).replace("<FixtureType Name=\"X\"", "<FixtureType " + attributes.toUtf8());
        };
        const auto listedAs = [](const GdtfLibrary &library) {
            QStringList names;
            for (auto range = library.library().cbegin(); range != library.library().cend(); ++range) {
                for (auto versions = range->versions.cbegin(); versions != range->versions.cend(); ++versions) {
                    for (const QString &version : *versions) {
                        names << range.key() << versions.key() << version;
                        if (!range->files.contains(versions.key() + "_" + version))
                            names << "no file";
                    }
                }
            }
            return names;
        };
        const QString user = GdtfLibrary::userFolder();
        writeArchive(user, stem + ".gdtf", named(type));
        GdtfLibrary library;
        library.unzipAndReparseGdtf(user);
        QVERIFY(settled(library));
        QCOMPARE(listedAs(library), listed);
        QCOMPARE(library.fixtureList(), QStringList({listed.at(0)}));
        QCOMPARE(library.selectedFileVersion(), listed.at(2));
        QCOMPARE(library.dmxTableModel()->rowCount(), 1);
        const QString folder = GdtfLibrary::convertedFolder() + "/" + stem;
        QCOMPARE(library.linkedFolder(0xA3), folder);

        // Read again with another name: listed once, where its names now put it.
        GdtfBuilder builder;
        builder.description(named("Name=\"Renamed Spot\""));
        QVERIFY(builder.writeFolder(folder));
        library.loadFile(stem);
        QVERIFY(settled(library));
        QCOMPARE(listedAs(library), reread);

        // Unloaded by the name the cloud sync knows it by, its archive's.
        library.unloadFile(stem);
        QVERIFY(settled(library));
        QCOMPARE(listedAs(library), QStringList());
        QCOMPARE(library.gdtfFilesCount(), 0);
        QCOMPARE(library.linkedFolder(0xA3), QString());
    }

    // A listed file the viewer reads again and that is now refused (its folder no longer
    // holds a readable description) leaves the library, and the viewer's lists and the
    // fixture table's links are refreshed as after a landing: the pages never show a
    // file the library no longer holds.
    void aFileReadAgainAndRefusedLeavesThePages_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QList<int>>("chosen");      // range, fixture, version
        QTest::addColumn<QString>("refused");
        QTest::addColumn<int>("model");              // the refused file's device model
        QTest::addColumn<QStringList>("ranges");     // the viewer's ranges afterwards
        QTest::addColumn<QString>("range");          // chosen afterwards, empty for none
        QTest::addColumn<QStringList>("versions");
        QTest::newRow("the chosen range's only file")
            << QString() << QList<int>{2, 0, 0} << "Maker@Wash@1" << 0xE1 << QStringList{"Beam", "Spot"} << QString()
            << QStringList();
        QTest::newRow("another range's file")
            << QString() << QList<int>{0, 0, 0} << "Maker@Wash@1" << 0xE1 << QStringList{"Beam", "Spot"} << "Beam"
            << QStringList{"1"};
        QTest::newRow("a version of the chosen fixture")
            << QString() << QList<int>{1, 0, 0} << "Maker@Spot@2" << 0xC2 << QStringList{"Beam", "Spot", "Wash"}
            << "Spot" << QStringList{"1"};
        QTest::newRow("with a search in force")
            << "wash" << QList<int>{0, 0, 0} << "Maker@Beam_Wash@1" << 0xA3 << QStringList{"Wash"} << "Wash"
            << QStringList{"1"};
    }
    void aFileReadAgainAndRefusedLeavesThePages()
    {
        QFETCH(QString, search);
        QFETCH(QList<int>, chosen);
        QFETCH(QString, refused);
        QFETCH(int, model);
        QFETCH(QStringList, ranges);
        QFETCH(QString, range);
        QFETCH(QStringList, versions);
        const QString user = GdtfLibrary::userFolder();
        writeArchive(user, "Maker@Beam_Wash@1.gdtf", description("Beam Wash", rdm("0xA3")));
        writeArchive(user, "Maker@Spot@1.gdtf", description("Spot", rdm("0xC1")));
        writeArchive(user, "Maker@Spot@2.gdtf", description("Spot", rdm("0xC2")));
        writeArchive(user, "Maker@Wash@1.gdtf", description("Wash", rdm("0xE1")));
        GdtfLibrary library;
        library.unzipAndReparseGdtf(user);
        QVERIFY(settled(library));
        if (!search.isEmpty())
            library.performSearchFilterOperation(search);
        library.setCurrentIndex(chosen.at(0), chosen.at(1), chosen.at(2));
        QVERIFY(library.fixtureList().contains(GdtfLibrary::namesOf(refused).range));
        QCOMPARE(library.linkedFolder(quint16(model)), GdtfLibrary::convertedFolder() + "/" + refused);

        // The folder now holds a description cut short.
        QByteArray cut = description("Broken", rdm("0x" + QString::number(model, 16)));
        cut.chop(int(qstrlen("</FixtureType></GDTF>")));
        QFile file(GdtfLibrary::convertedFolder() + "/" + refused + "/description.xml");
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(cut), qint64(cut.size()));
        file.close();
        QSignalSpy relinks(&library, &GdtfLibrary::relinkRequested);
        QSignalSpy lists(&library, &GdtfLibrary::fixtureListChanged);
        library.loadFile(refused);
        QVERIFY(settled(library));

        QCOMPARE(library.refusedFiles().size(), 1);
        QVERIFY2(library.refusedFiles().first().startsWith(refused + ": "), qPrintable(library.refusedFiles().first()));
        const GdtfLibrary::FolderNames names = GdtfLibrary::namesOf(refused);
        QVERIFY(!library.library().value(names.range).versions.value(names.fixtureName).contains(names.version));
        QCOMPARE(library.fixtureList(), ranges);
        QCOMPARE(library.selectedRange(), range);
        QCOMPARE(library.versionList(), versions);
        QVERIFY(lists.size() >= 1);
        // Fixtures of its model are linked to it no more, and told to relink.
        QVERIFY(library.linkedFolder(quint16(model)).isEmpty());
        QCOMPARE(relinks.size(), 1);
        // What the folders hold, read afresh, is what is listed.
        GdtfLibrary fresh;
        fresh.loadGDTFView();
        QCOMPARE(fresh.library().keys(), library.library().keys());
        QCOMPARE(fresh.gdtfFilesCount(), library.gdtfFilesCount());
    }

    // A cloud sync unloads every file its list dropped, one call each, all queued at
    // once. Taken away together, the files leave the library, its links, its named
    // refusals and the viewer as taking them away one by one does, and the viewer, its
    // mode table and the fixture table's links are refreshed once, not once per file.
    void unloadsTogetherEndAsOneByOne_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QList<int>>("chosen");      // range, fixture, version
        QTest::addColumn<QStringList>("unloaded");
        QTest::addColumn<QString>("fixture");        // chosen afterwards, empty for none
        QTest::addColumn<QString>("version");
        QTest::addColumn<int>("count");
        QTest::newRow("the chosen file stays")
            << QString() << QList<int>{0, 1, 0}
            << QStringList{"Maker@Beam_Wash@2", "Maker@Wash@1", "Maker@Broken@1"} << "Beam Wash" << "1" << 3;
        QTest::newRow("the chosen file goes, a range with it")
            << QString() << QList<int>{0, 1, 1} << QStringList{"Maker@Beam_Wash@2", "Maker@Spot@1"} << "Beam Wash"
            << QString() << 2;
        QTest::newRow("a search in force keeps its choice")
            << "wash" << QList<int>{1, 0, 0} << QStringList{"Maker@Beam_Wash@1", "Maker@Spot@1", "Maker@Wash@2"}
            << "Wash" << "1" << 2;
        QTest::newRow("every file, and names never listed")
            << QString() << QList<int>{2, 0, 1}
            << QStringList{"Maker@Beam_Wash@1", "Maker@Beam_Wash@2", "Maker@Beam_Spot@1", "Maker@Spot@1",
                           "Maker@Wash@1", "Maker@Wash@2", "Maker@Broken@1", "Maker@Gone@1", "Maker@Spot"}
            << QString() << QString() << 0;
    }
    void unloadsTogetherEndAsOneByOne()
    {
        QFETCH(QString, search);
        QFETCH(QList<int>, chosen);
        QFETCH(QStringList, unloaded);
        QFETCH(QString, fixture);
        QFETCH(QString, version);
        QFETCH(int, count);
        const QString user = GdtfLibrary::userFolder();
        writeArchive(user, "Maker@Beam_Wash@1.gdtf", description("Beam Wash", rdm("0xA3")));
        writeArchive(user, "Maker@Beam_Wash@2.gdtf", description("Beam Wash", rdm("0xA3")));
        writeArchive(user, "Maker@Beam_Spot@1.gdtf", description("Beam Spot", rdm("0xB1")));
        writeArchive(user, "Maker@Spot@1.gdtf", description("Spot", rdm("0xC1")));
        writeArchive(user, "Maker@Wash@1.gdtf", description("Wash"));
        writeArchive(user, "Maker@Wash@2.gdtf", description("Wash"));
        QByteArray cut = description("Broken", rdm("0xD1"));
        cut.chop(int(qstrlen("</FixtureType></GDTF>")));
        writeArchive(user, "Maker@Broken@1.gdtf", cut);
        GdtfLibrary oneByOne;
        GdtfLibrary together;
        for (GdtfLibrary *library : {&oneByOne, &together}) {
            library->unzipAndReparseGdtf(user);
            QVERIFY(settled(*library));
            QCOMPARE(library->refusedFiles().size(), 1);
            if (!search.isEmpty())
                library->performSearchFilterOperation(search);
            library->setCurrentIndex(chosen.at(0), chosen.at(1), chosen.at(2));
        }

        for (const QString &stem : std::as_const(unloaded)) {
            oneByOne.unloadFile(stem);
            QVERIFY(settled(oneByOne));
        }
        refreshedOnceAsOneByOne(together, oneByOne, [&] {
            for (const QString &stem : std::as_const(unloaded))
                together.unloadFile(stem);
        });
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(together.selectedFixture(), fixture);
        QCOMPARE(together.selectedFileVersion(), version);
        QCOMPARE(together.gdtfFilesCount(), count);
        QCOMPARE(together.dmxTableModel()->rowCount(), version.isEmpty() ? 0 : 1);
        // A fixture of a model whose newest file went is linked to the one left.
        RDM_ConfigParameters record = fixtureOfModel(0xA3);
        together.linkRecord(record, true);
        QCOMPARE(record.gdtfLink.value.gdtfFolder, oneByOne.linkedFolder(0xA3));
    }

    // A sync lands its files one after another, each unpacked, its links read and its
    // view handled. Landed together (every file asked for before the library got to
    // the first), they leave what landing them one by one leaves, the viewer and the
    // fixture table refreshed once for all of them: each refresh runs the search in
    // force over the whole library and relinks every fixture row.
    void landingsTogetherEndAsOneByOne_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QList<int>>("chosen");  // range, fixture, version
        QTest::addColumn<QStringList>("landed");
        QTest::addColumn<QString>("fixture");    // chosen afterwards, empty for none
        QTest::addColumn<QString>("version");
        QTest::newRow("new ranges, fixtures and versions")
            << QString() << QList<int>{2, 0, 0}
            << QStringList{"Maker@Beam_Wash@2", "Maker@Spot@2", "Maker@Zoom@1", "Maker@Beam_Spot@3", "Maker@Alpha@1"}
            << "Spot" << "1";
        QTest::newRow("a search in force keeps its choice")
            << "wash" << QList<int>{1, 0, 0} << QStringList{"Maker@Beam_Wash@2", "Maker@Wash@3", "Maker@Spot@2"}
            << "Wash" << "1";
        QTest::newRow("a file that cannot be read among them")
            << QString() << QList<int>{0, 0, 0} << QStringList{"Maker@Broken@1", "Maker@Spot@2", "Maker@Beam@1"}
            << "Beam" << "1";
        QTest::newRow("a file listed already, landed again")
            << QString() << QList<int>{1, 0, 0} << QStringList{"Maker@Spot@1", "Maker@Spot@3"} << "Spot" << "1";
    }
    void landingsTogetherEndAsOneByOne()
    {
        QFETCH(QString, search);
        QFETCH(QList<int>, chosen);
        QFETCH(QStringList, landed);
        QFETCH(QString, fixture);
        QFETCH(QString, version);
        const QString user = GdtfLibrary::userFolder();
        writeArchive(user, "Maker@Beam_Wash@1.gdtf", description("Beam Wash", rdm("0xA3")));
        writeArchive(user, "Maker@Spot@1.gdtf", description("Spot", rdm("0xC1")));
        writeArchive(user, "Maker@Wash@1.gdtf", description("Wash", rdm("0xE1")));
        const QString share = GdtfLibrary::shareFolder();
        int model = 0xA3;
        for (const QString &stem : std::as_const(landed)) {
            QByteArray xml = description(stem.section('@', 1, 1), rdm("0x" + QString::number(model++, 16)));
            if (stem.contains("Broken"))
                xml.chop(int(qstrlen("</FixtureType></GDTF>")));
            writeArchive(share, stem + ".gdtf", xml);
        }
        GdtfLibrary oneByOne;
        GdtfLibrary together;
        for (GdtfLibrary *library : {&oneByOne, &together}) {
            library->unzipAndReparseGdtf(user);
            QVERIFY(settled(*library));
            if (!search.isEmpty())
                library->performSearchFilterOperation(search);
            library->setCurrentIndex(chosen.at(0), chosen.at(1), chosen.at(2));
        }
        // As the sync lands a file: unpacked on its thread, then read and shown.
        const auto land = [&share](GdtfLibrary &library, const QString &stem) {
            QVERIFY(library.unzipGDTF(stem + ".gdtf", share));
            library.readGDTFLinkBuffer(GdtfLibrary::convertedFolder() + "/" + stem + "/description.xml");
            library.handleGDTFView(stem);
        };

        for (const QString &stem : std::as_const(landed)) {
            land(oneByOne, stem);
            QVERIFY(settled(oneByOne));
        }
        refreshedOnceAsOneByOne(together, oneByOne, [&] {
            for (const QString &stem : std::as_const(landed))
                land(together, stem);
        });
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(together.selectedFixture(), fixture);
        QCOMPARE(together.selectedFileVersion(), version);
        // Every file landed that could be read is listed, and a fixture of its model linked to it.
        for (const QString &stem : std::as_const(landed)) {
            const GdtfLibrary::FolderNames names = GdtfLibrary::namesOf(stem);
            QCOMPARE(together.library().value(names.range).versions.value(names.fixtureName).contains(names.version),
                     !stem.contains("Broken"));
        }
        RDM_ConfigParameters record = fixtureOfModel(0xA3);
        together.linkRecord(record, true);
        QCOMPARE(record.gdtfLink.value.gdtfFolder, oneByOne.linkedFolder(0xA3));
    }

    // The count the pages show (the ranges listed) follows the library however a file
    // comes or goes, announced only when it changes, and is what reading the folders
    // afresh counts.
    void theFilesCountFollowsTheLibrary_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("files");  // stems imported, landed or removed
        QTest::addColumn<QStringList>("cut");    // of those landed, the ones that cannot be read
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("announced");
        // Listed before: the ranges Spot and Wash.
        QTest::newRow("import adds a range") << "import" << QStringList{"Maker@Zoom@1"} << QStringList() << 3 << 1;
        QTest::newRow("import of a folder whose archive went")
            << "import without" << QStringList{"Maker@Wash@1"} << QStringList() << 1 << 1;
        QTest::newRow("landing one file of a new range")
            << "land" << QStringList{"Maker@Zoom@1"} << QStringList() << 3 << 1;
        QTest::newRow("landing a version of a listed range")
            << "land" << QStringList{"Maker@Spot@2"} << QStringList() << 2 << 0;
        QTest::newRow("a landing burst")
            << "land" << QStringList{"Maker@Zoom@1", "Maker@Alpha@1", "Maker@Spot@2", "Maker@Zoom@2"} << QStringList()
            << 4 << 2;
        QTest::newRow("removal of a range") << "remove" << QStringList{"Maker@Wash@1"} << QStringList() << 1 << 1;
        QTest::newRow("removal of every range")
            << "remove" << QStringList{"Maker@Wash@1", "Maker@Spot@1"} << QStringList() << 0 << 2;
        QTest::newRow("removal of a file never listed")
            << "remove" << QStringList{"Maker@Gone@1"} << QStringList() << 2 << 0;
        QTest::newRow("a new file refused")
            << "land" << QStringList{"Maker@Broken@1"} << QStringList{"Maker@Broken@1"} << 2 << 0;
        QTest::newRow("a listed file landed again and refused")
            << "land" << QStringList{"Maker@Wash@1"} << QStringList{"Maker@Wash@1"} << 1 << 1;
        QTest::newRow("a burst with a refused file")
            << "land" << QStringList{"Maker@Zoom@1", "Maker@Wash@1", "Maker@Alpha@1"} << QStringList{"Maker@Wash@1"}
            << 3 << 3;
        QTest::newRow("the folders read again") << "reread" << QStringList{"Maker@Spot@1"} << QStringList() << 1 << 1;
    }
    void theFilesCountFollowsTheLibrary()
    {
        QFETCH(QString, how);
        QFETCH(QStringList, files);
        QFETCH(QStringList, cut);
        QFETCH(int, count);
        QFETCH(int, announced);
        const QString user = GdtfLibrary::userFolder();
        const QString share = GdtfLibrary::shareFolder();
        writeArchive(user, "Maker@Spot@1.gdtf", description("Spot"));
        writeArchive(user, "Maker@Wash@1.gdtf", description("Wash"));
        GdtfLibrary library;
        library.unzipAndReparseGdtf(user);
        QVERIFY(settled(library));
        QCOMPARE(library.gdtfFilesCount(), 2);

        QSignalSpy counts(&library, &GdtfLibrary::gdtfFilesCountChanged);
        if (how.startsWith("import")) {
            for (const QString &stem : std::as_const(files)) {
                if (how == "import")
                    writeArchive(user, stem + ".gdtf", description(stem.section('@', 1, 1)));
                else
                    QVERIFY(QFile::remove(user + "/" + stem + ".gdtf"));
            }
            library.unzipAndReparseGdtf(user);
        } else if (how == "land") {
            // As the sync lands its files: all asked for before the library gets to the first.
            for (const QString &stem : std::as_const(files)) {
                QByteArray xml = description(stem.section('@', 1, 1));
                if (cut.contains(stem))
                    xml.chop(int(qstrlen("</FixtureType></GDTF>")));
                writeArchive(share, stem + ".gdtf", xml);
                QVERIFY(library.unzipGDTF(stem + ".gdtf", share));
                library.readGDTFLinkBuffer(GdtfLibrary::convertedFolder() + "/" + stem + "/description.xml");
                library.handleGDTFView(stem);
            }
        } else {
            // As the sync removes files: their folders deleted, then unloaded; or the
            // whole library read again from what the folders hold.
            for (const QString &stem : std::as_const(files))
                QDir(GdtfLibrary::convertedFolder() + "/" + stem).removeRecursively();
            for (const QString &stem : std::as_const(files)) {
                if (how == "remove")
                    library.unloadFile(stem);
            }
            if (how == "reread")
                library.handleGDTFView(QString());
        }
        QVERIFY(settled(library));
        QCOMPARE(library.gdtfFilesCount(), count);
        QCOMPARE(int(library.library().size()), count);
        QCOMPARE(int(library.fixtureList().size()), count);
        QCOMPARE(counts.size(), announced);
        // A file refused is not listed, even where an earlier reading of its folder was.
        for (const QString &stem : std::as_const(cut)) {
            const GdtfLibrary::FolderNames names = GdtfLibrary::namesOf(stem);
            QVERIFY(!library.library().value(names.range).versions.value(names.fixtureName).contains(names.version));
        }

        // What the folders hold, read afresh, is what is listed and counted.
        GdtfLibrary fresh;
        fresh.loadGDTFView();
        QCOMPARE(fresh.library().keys(), library.library().keys());
        QCOMPARE(fresh.gdtfFilesCount(), count);
    }

    // Two descriptions name one device model: the newest is linked; when it is
    // unloaded, the model's fixtures go to the other, which is still there, not to none.
    void anUnloadedDescriptionLeavesItsModelToTheOther()
    {
        const QString user = GdtfLibrary::userFolder();
        writeArchive(user, "Maker@Spot@1.gdtf", description("Spot", rdm("0xA3")));
        writeArchive(user, "Maker@Spot@2.gdtf", description("Spot", rdm("0x00A3")));
        GdtfLibrary library;
        library.unzipAndReparseGdtf(user);
        QVERIFY(settled(library));
        const QString first = GdtfLibrary::convertedFolder() + "/Maker@Spot@1";
        const QString second = GdtfLibrary::convertedFolder() + "/Maker@Spot@2";
        QCOMPARE(library.linkedFolder(0xA3), second);

        QSignalSpy relinks(&library, &GdtfLibrary::relinkRequested);
        library.unloadFile("Maker@Spot@2");
        QVERIFY(settled(library));
        QCOMPARE(library.linkedFolder(0xA3), first);
        QCOMPARE(relinks.size(), 1);
        RDM_ConfigParameters record = fixtureOfModel(0xA3);
        record.gdtfLink.value.gdtfFolder = second;
        library.linkRecord(record, true);
        QCOMPARE(record.gdtfLink.value.gdtfFolder, first);

        // Unloading the other one too leaves the model without a description.
        library.unloadFile("Maker@Spot@1");
        QVERIFY(settled(library));
        QCOMPARE(library.linkedFolder(0xA3), QString());
        QCOMPARE(library.linkMap().size(), 0);
    }

    // What a description gave the maps the fixture table reads (its thumbnail, its mode
    // descriptions and labels) goes with it, however it goes: unloaded, found
    // unreadable, or gone from the folder when the library is read again. Another
    // description of the same model then stands in, as for the link; with none left the
    // model has nothing.
    void aDescriptionThatGoesTakesItsViewEntriesAlong_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("gone");
        for (const char *how : {"unloaded", "unreadable", "removed", "read again naming another model"}) {
            QTest::addRow("%s, read first", how) << QString(how) << 1;
            QTest::addRow("%s, read last", how) << QString(how) << 2;
        }
    }

    void aDescriptionThatGoesTakesItsViewEntriesAlong()
    {
        QFETCH(QString, how);
        QFETCH(int, gone);
        const QString user = GdtfLibrary::userFolder();
        const QStringList modes = {"Standard", "Extended"};
        for (int version : {1, 2})
            writeArchive(user, QString("Maker@Spot@%1.gdtf").arg(version),
                         description(QString("Spot %1").arg(version), rdm("0xA3"), {}, modes.at(version - 1)),
                         "thumbnail.png", GdtfBuilder::picture());
        GdtfLibrary library;
        library.unzipAndReparseGdtf(user);
        QVERIFY(settled(library));
        const auto thumbnail = [](int version) {
            return QUrl::fromLocalFile(GdtfLibrary::convertedFolder() + QString("/Maker@Spot@%1/thumbnail.png").arg(version))
                .toString();
        };
        QCOMPARE(library.imageMap().value("0x00A3"), QStringList({thumbnail(1), thumbnail(2)}));

        const auto takeAway = [&](int version) {
            const QString stem = QString("Maker@Spot@%1").arg(version);
            const QString folder = GdtfLibrary::convertedFolder() + "/" + stem;
            if (how == "unloaded") {
                library.unloadFile(stem);
            } else if (how == "unreadable" || how.startsWith("read again")) {
                QFile file(folder + "/description.xml");
                QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                const QByteArray xml = how == "unreadable" ? QByteArray("<GDTF><FixtureType Name=\"cut")
                                                           : description("Other", rdm("0xB1"));
                QVERIFY(file.write(xml) > 0);
                file.close();
                library.handleGDTFView(stem);
            } else {
                QVERIFY(QDir(folder).removeRecursively());
                library.handleGDTFView(QString());
            }
            QVERIFY(settled(library));
        };
        takeAway(gone);
        if (QTest::currentTestFailed())
            return;
        const int kept = 3 - gone;
        const QString mode = modes.at(kept - 1);
        QCOMPARE(library.imageMap().value("0x00A3"), QStringList({thumbnail(kept)}));
        QCOMPARE(library.modeDescriptionMap().value(0xA3),
                 (QMap<QString, QString>{{mode.toUpper(), mode + " description"}}));
        QCOMPARE(library.modeLabelMap().value("0XA3"),
                 (QPair<QString, QStringList>{QString("Spot %1").arg(kept), {"0: " + mode + " 1ch"}}));
        library.setFwImage("0xA3");
        QCOMPARE(library.fwTopImage(), QStringList({thumbnail(kept)}));

        takeAway(kept);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!library.imageMap().contains("0x00A3"));
        QVERIFY(!library.modeDescriptionMap().contains(0xA3));
        QVERIFY(!library.modeLabelMap().contains("0XA3"));
        library.setFwImage("0xA3");
        QVERIFY(library.fwTopImage().isEmpty());
        // What is left is what the descriptions still there give.
        const bool renamed = how.startsWith("read again");
        QCOMPARE(library.modeDescriptionMap().keys(), renamed ? QList<quint16>({0xB1}) : QList<quint16>());
        QCOMPARE(library.modeLabelMap().keys(), renamed ? QStringList({"0XB1"}) : QStringList());
        QCOMPARE(library.imageMap().keys(), renamed ? QStringList({"0x00B1"}) : QStringList());
    }

    // The cloud sync links a folder (and the fixture table reads its view) before the
    // library lists it; when the sync then removes the folder, nothing may stay of it.
    void anUnloadedFolderTheLibraryNeverListedLeavesNothing()
    {
        const QString share = GdtfLibrary::shareFolder();
        writeArchive(share, "Maker@Spot@1.gdtf", description("Spot", rdm("0xA3")), "thumbnail.png",
                     GdtfBuilder::picture());
        GdtfLibrary library;
        QVERIFY(library.unzipGDTF("Maker@Spot@1.gdtf", share));
        const QString folder = GdtfLibrary::convertedFolder() + "/Maker@Spot@1";
        library.readGDTFLinkBuffer(folder + "/description.xml");
        QVERIFY(settled(library));
        gdtfModelViewStruct view;
        view.name = "Maker@Spot@1";
        library.extractView(&view, false, false);
        QCOMPARE(library.linkedFolder(0xA3), folder);
        QVERIFY(library.library().isEmpty());
        QVERIFY(!library.imageMap().isEmpty());

        QSignalSpy relinks(&library, &GdtfLibrary::relinkRequested);
        QVERIFY(QDir(folder).removeRecursively());
        library.unloadFile("Maker@Spot@1");
        QVERIFY(settled(library));
        QCOMPARE(library.linkedFolder(0xA3), QString());
        QCOMPARE(relinks.size(), 1);
        QVERIFY(library.imageMap().isEmpty());
        QVERIFY(library.modeDescriptionMap().isEmpty());
        QVERIFY(library.modeLabelMap().isEmpty());
    }

    // The fixture table's own reading (preparing its rows) takes a description that
    // cannot be read whole as the library does: no link, nothing in the view maps,
    // even when the fault comes after its RDM identity.
    void aViewReadingThatFailsLinksNothing()
    {
        QByteArray cut = description("Spot", rdm("0xA3"));
        cut.chop(int(qstrlen("</FixtureType></GDTF>")));
        writeArchive(GdtfLibrary::shareFolder(), "Maker@Spot@1.gdtf", cut, "thumbnail.png", GdtfBuilder::picture());
        GdtfLibrary library;
        QVERIFY(library.unzipGDTF("Maker@Spot@1.gdtf", GdtfLibrary::shareFolder()));
        QVERIFY(settled(library));
        gdtfModelViewStruct view;
        view.name = "Maker@Spot@1";
        library.extractView(&view, false, true);
        QCOMPARE(view.deviceModel, QString("0xA3"));
        QCOMPARE(library.linkedFolder(0xA3), QString());
        QVERIFY(library.imageMap().isEmpty());
        QVERIFY(library.modeDescriptionMap().isEmpty());
        QVERIFY(library.modeLabelMap().isEmpty());
    }

    void selectionSignalsAndViewer()
    {
        const QString wheels = QStringLiteral(
            "<Wheel Name=\"Gobo\"><Slot Name=\"Open\" Color=\"0.3127,0.3290,100\" MediaFileName=\"open\"/>"
            "<Slot Name=\"Red\" Color=\"0.64,0.33,21.26\"/></Wheel>");
        {
            GdtfBuilder builder;
            builder.description(description("Spot", rdm("0xA3"), wheels))
                .file("thumbnail.png", GdtfBuilder::picture())
                .file("wheels/open.png", GdtfBuilder::picture(16, 16));
            QVERIFY(builder.write(GdtfLibrary::userFolder() + "/Maker@Spot@1.gdtf"));
        }
        GdtfLibrary library;
        library.unzipAndReparseGdtf(GdtfLibrary::userFolder());
        QVERIFY(settled(library));

        QStringList order;
        const QList<QPair<const char *, void (GdtfLibrary::*)()>> signalList = {
            {"gdtfReadComplete", &GdtfLibrary::gdtfReadComplete},
            {"selectedFileVersionChanged", &GdtfLibrary::selectedFileVersionChanged},
            {"selectedRangeChanged", &GdtfLibrary::selectedRangeChanged},
            {"selectedFixtureChanged", &GdtfLibrary::selectedFixtureChanged},
            {"fixtureIndexChanged", &GdtfLibrary::fixtureIndexChanged},
            {"seriesIndexChanged", &GdtfLibrary::seriesIndexChanged},
            {"versionIndexChanged", &GdtfLibrary::versionIndexChanged},
            {"fixtureListChanged", &GdtfLibrary::fixtureListChanged},
            {"seriesListChanged", &GdtfLibrary::seriesListChanged},
            {"versionListChanged", &GdtfLibrary::versionListChanged},
            {"selectedWheelsChanged", &GdtfLibrary::selectedWheelsChanged}};
        for (const auto &[name, signal] : signalList)
            connect(&library, signal, &library, [&order, name = QString(name)] { order.append(name); });
        QSignalSpy table(&library, &GdtfLibrary::refreshTable);

        library.setCurrentIndex(0, 0, 0);
        QStringList expected;
        for (const auto &entry : signalList)
            expected.append(entry.first);
        QCOMPARE(order, expected);
        QCOMPARE(table.size(), 1);
        QCOMPARE(library.dmxTableModel()->rowCount(), 1);
        QCOMPARE(library.dmxTableModel()->channelList(), QStringList({"Dimmer"}));
        const QString folder = GdtfLibrary::convertedFolder() + "/Maker@Spot@1";
        QCOMPARE(library.selectedTopImage(), QUrl::fromLocalFile(folder + "/thumbnail.png").toString());
        QVERIFY(library.selectedBotImage().isEmpty());
        QCOMPARE(library.selectedDevModel(), QString("0x00A3"));
        QCOMPARE(library.wheelsName(), QStringList({"Gobo"}));
        QCOMPARE(library.wheelSlotsName(0), QStringList({"Open", "Red"}));
        QCOMPARE(library.wheelSlotsColor(0), QStringList({"#ffffff", "#ff0000"}));
        QCOMPARE(library.wheelSlotsImage(0),
                 QStringList({QUrl::fromLocalFile(folder + "/wheels/open.png").toString(), QString()}));
        QVERIFY(library.wheelSlotsName(1).isEmpty());
        QCOMPARE(library.modeDescriptionMap()[0xA3]["STANDARD"], QString("Standard description"));
        QCOMPARE(library.modeLabelMap()["0XA3"].first, QString("Spot"));

        library.setFwImage("0xa3,163,0x1F04");
        QCOMPARE(library.fwTopImage(), QStringList({library.selectedTopImage(), library.selectedTopImage()}));

        // A selection outside the lists shows nothing.
        library.setCurrentIndex(0, 3, 0);
        QVERIFY(library.selectedDevModel().isEmpty());
        QVERIFY(library.wheelsName().isEmpty());
        QVERIFY(library.selectedTopImage().isEmpty());
        QCOMPARE(library.dmxTableModel()->rowCount(), 0);
    }

    void search()
    {
        const QString user = GdtfLibrary::userFolder();
        writeArchive(user, "Maker@Beam_Wash@1.gdtf", description("Wash"));
        writeArchive(user, "Maker@Beam_Spot@1.gdtf", description("Spot"));
        writeArchive(user, "Maker@Profile_Wash@3.gdtf", description("Profile"));
        GdtfLibrary library;
        library.unzipAndReparseGdtf(user);
        QVERIFY(settled(library));
        QCOMPARE(library.fixtureList(), QStringList({"Beam", "Profile"}));

        library.performSearchFilterOperation("WASH");
        QVERIFY(library.isFilterActive());
        QCOMPARE(library.fixtureList(), QStringList({"Beam", "Profile"}));
        QCOMPARE(library.seriesList(), QStringList({"Beam Wash"}));
        library.performSearchFilterOperation("spot");
        QCOMPARE(library.fixtureList(), QStringList({"Beam"}));
        QCOMPARE(library.seriesList(), QStringList({"Beam Spot"}));
        QCOMPARE(library.dmxTableModel()->rowCount(), 1);

        // Nothing found: empty lists and an empty table.
        library.performSearchFilterOperation("zzz");
        QVERIFY(library.fixtureList().isEmpty());
        QVERIFY(library.seriesList().isEmpty());
        QCOMPARE(library.dmxTableModel()->rowCount(), 0);

        library.performSearchFilterOperation("");
        QVERIFY(!library.isFilterActive());
        QCOMPARE(library.fixtureList(), QStringList({"Beam", "Profile"}));
        QCOMPARE(library.seriesList(), QStringList({"Beam Spot", "Beam Wash"}));
    }

    // A file the cloud sync adds, or one it takes away, while the page searches keeps
    // the user's choice, as it does without a search: the page goes on showing the
    // fixture the user picked, not the first one found.
    void aSearchKeepsItsChoiceWhileTheLibraryChanges_data()
    {
        QTest::addColumn<bool>("unload");
        QTest::newRow("a file added") << false;
        QTest::newRow("a file taken away") << true;
    }
    void aSearchKeepsItsChoiceWhileTheLibraryChanges()
    {
        QFETCH(bool, unload);
        const QString user = GdtfLibrary::userFolder();
        const QString share = GdtfLibrary::shareFolder();
        writeArchive(user, "Maker@Spot_A@1.gdtf", description("Spot A"));
        writeArchive(user, "Maker@Spot_B@1.gdtf", description("Spot B"));
        writeArchive(share, "Maker@Wash@1.gdtf", description("Wash"));
        GdtfLibrary library;
        if (unload)
            QVERIFY(library.unzipGDTF("Maker@Wash@1.gdtf", share));
        library.unzipAndReparseGdtf(user);
        QVERIFY(settled(library));
        library.performSearchFilterOperation("spot");
        library.setCurrentIndex(0, 1, 0);
        QCOMPARE(library.selectedFixture(), QString("Spot B"));

        if (unload) {
            library.unloadFile("Maker@Wash@1");
        } else {
            // As the cloud sync places a file it downloaded.
            QVERIFY(library.unzipGDTF("Maker@Wash@1.gdtf", share));
            library.handleGDTFView("Maker@Wash@1");
        }
        QVERIFY(settled(library));
        QVERIFY(library.isFilterActive());
        QCOMPARE(library.seriesList(), QStringList({"Spot A", "Spot B"}));
        QCOMPARE(library.selectedFixture(), QString("Spot B"));
        QCOMPARE(library.seriesIndex(), 1);
        QCOMPARE(library.dmxTableModel()->rowCount(), 1);
    }

    void exportToAFileUrl()
    {
        writeArchive(GdtfLibrary::shareFolder(), "Maker@Spot@1.2.gdtf", description("Spot"));
        GdtfLibrary library;
        library.unzipAndReparseGdtf(GdtfLibrary::shareFolder());
        QVERIFY(settled(library));

        QTemporaryDir target;
        const QString folder = target.filePath("my exports");
        QVERIFY(QDir().mkpath(folder));
        QSignalSpy status(&library, &GdtfLibrary::gdtfDownloadSts);
        library.exportGDTF(QUrl::fromLocalFile(folder).toString());
        QVERIFY(settled(library));
        QCOMPARE(status.size(), 1);
        QCOMPARE(status.first().first().toString(), QString("GDTF File Export Success"));
        QFile original(GdtfLibrary::shareFolder() + "/Maker@Spot@1.2.gdtf");
        QFile copy(folder + "/Maker@Spot@1.2.gdtf");
        QVERIFY(original.open(QIODevice::ReadOnly) && copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), original.readAll());

        // A folder that does not exist.
        library.exportGDTF(QUrl::fromLocalFile(target.filePath("missing")).toString());
        QVERIFY(settled(library));
        QCOMPARE(status.last().first().toString(), QString("GDTF File Export Failed"));

        // Nothing selected.
        library.performSearchFilterOperation("nothing");
        library.exportGDTF(folder);
        QCOMPARE(status.last().first().toString(), QString("GDTF File Export Failed"));
    }

    // Only a folder named by its absolute path is written into; a relative name would
    // put the copy wherever the program runs.
    void exportRefusesARelativeFolder_data()
    {
        QTest::addColumn<QString>("destination");
        QTest::newRow("current folder") << ".";
        QTest::newRow("sub-folder") << "sub";
    }
    void exportRefusesARelativeFolder()
    {
        QFETCH(QString, destination);
        writeArchive(GdtfLibrary::shareFolder(), "Maker@Spot@1.2.gdtf", description("Spot"));
        GdtfLibrary library;
        library.unzipAndReparseGdtf(GdtfLibrary::shareFolder());
        QVERIFY(settled(library));
        QTemporaryDir work;
        QVERIFY(QDir(work.path()).mkdir("sub"));
        const QString cwd = QDir::currentPath();
        QVERIFY(QDir::setCurrent(work.path()));
        QSignalSpy status(&library, &GdtfLibrary::gdtfDownloadSts);
        library.exportGDTF(destination);
        const bool done = settled(library);
        QDirIterator it(work.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        const bool wrote = it.hasNext();
        QDir::setCurrent(cwd);
        QVERIFY(done);
        QCOMPARE(status.size(), 1);
        QCOMPARE(status.first().first().toString(), QString("GDTF File Export Failed"));
        QVERIFY(!wrote);
    }

    // A copy that fails midway (here: the file size limit) leaves the earlier file.
    void failedExportKeepsTheEarlierFile()
    {
        // Random bytes do not deflate: the archive is as large as they are.
        QByteArray big(256 * 1024, '\0');
        QRandomGenerator random(42);
        for (char &byte : big)
            byte = char(random.bounded(256));
        writeArchive(GdtfLibrary::userFolder(), "Maker@Spot@1.gdtf", description("Spot"), "noise.bin", big);
        GdtfLibrary library;
        library.unzipAndReparseGdtf(GdtfLibrary::userFolder());
        QVERIFY(settled(library));
        QCOMPARE(library.selectedFixture(), QString("Spot"));

        QTemporaryDir target;
        const QString earlier = target.filePath("Maker@Spot@1.gdtf");
        QFile file(earlier);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("earlier copy");
        file.close();

        QSignalSpy status(&library, &GdtfLibrary::gdtfDownloadSts);
        struct rlimit saved {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        small.rlim_cur = 4096;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        library.exportGDTF(target.path());
        const bool done = settled(library);
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
        QVERIFY(done);

        QCOMPARE(status.size(), 1);
        QCOMPARE(status.first().first().toString(), QString("GDTF File Export Failed"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("earlier copy"));
        QCOMPARE(QDir(target.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"Maker@Spot@1.gdtf"}));
    }

    // The process ends right after a confirmed close, which would cut the library's
    // thread where it stands: archives unpacked whose fixtures were never listed, a copy
    // for the export folder left as a partial file beside its target. The close lets
    // that work finish and be applied on this thread; a close whose bound ends first
    // says what it left, and stops an export it cuts off: the export fails and leaves
    // nothing in its folder, not even while its copy is held in the middle of a write.
    // Each queued job is handed over first, as the page's calls are.
    void closeLetsTheLibrarysFileWorkFinish_data()
    {
        QTest::addColumn<bool>("exporting");
        QTest::newRow("import of the user's folder") << false;
        QTest::newRow("export of the chosen file") << true;
    }
    void closeLetsTheLibrarysFileWorkFinish()
    {
        QFETCH(bool, exporting);
        const QString user = GdtfLibrary::userFolder();
        QByteArray noise(512 * 1024, '\0');
        QRandomGenerator random(7);
        for (char &byte : noise)
            byte = char(random.bounded(256));
        constexpr int archives = 24;
        for (int i = 1; i <= archives; ++i)
            writeArchive(user, QString("Maker@Spot@%1.gdtf").arg(i), description("Spot"), "noise.bin", noise);
        // The export's copy is held after its first chunk until the close has given up.
        QSemaphore copying;
        QSemaphore released;
        std::atomic<bool> first{true};
        GdtfLibrary library(nullptr, {}, [&](qint64) {
            if (first.exchange(false)) {
                copying.release();
                released.tryAcquire(1, 60000);
            }
        });
        QTemporaryDir target;
        QSignalSpy status(&library, &GdtfLibrary::gdtfDownloadSts);
        if (exporting) {
            library.unzipAndReparseGdtf(user);
            QVERIFY(settled(library));
            // The whole import again behind the export: the close cuts both.
            library.exportGDTF(QUrl::fromLocalFile(target.path()).toString());
            QDir(GdtfLibrary::convertedFolder()).removeRecursively();
        }
        library.unzipAndReparseGdtf(user);
        QCoreApplication::sendPostedEvents(&library);
        QVERIFY(library.pendingWork() > 0);
        const auto inTarget = [&] {
            return QDir(target.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        };
        if (exporting) {
            QVERIFY(copying.tryAcquire(1, 60000));
            // Its temporary file, hidden, and never under the target's name.
            const QStringList writing = inTarget();
            QCOMPARE(writing.size(), 1);
            QVERIFY2(writing.first().startsWith(".Maker@Spot@") && writing.first().endsWith(".part"),
                     qPrintable(writing.first()));
        }

        TestLog::start();
        qint64 mark = TestLog::mark();
        ProgramClose(nullptr, nullptr, 1, nullptr, nullptr, nullptr, &library).finish();
        QVERIFY2(TestLog::since(mark).contains("Closing: the GDTF library's file work did not end in time"),
                 TestLog::since(mark).constData());
        if (exporting) {
            QVERIFY2(TestLog::since(mark).contains("export(s) of the chosen GDTF file stopped as failed"),
                     TestLog::since(mark).constData());
            // Gone while the copy is still held where the close cut it: the process
            // would end here.
            QCOMPARE(inTarget(), QStringList());
        }
        released.release();
        mark = TestLog::mark();
        ProgramClose(nullptr, nullptr, 120000, nullptr, nullptr, nullptr, &library).finish();
        QCOMPARE(library.pendingWork(), 0);
        QVERIFY2(!TestLog::since(mark).contains("did not end in time"), TestLog::since(mark).constData());

        QStringList expected;
        for (int i = 1; i <= archives; ++i)
            expected << QString("Maker@Spot@%1").arg(i);
        expected.sort();
        QStringList converted = QDir(GdtfLibrary::convertedFolder()).entryList(
            QDir::Dirs | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
        QCOMPARE(converted, expected);
        QCOMPARE(library.library()["Spot"].versions["Spot"].size(), archives);
        if (exporting) {
            QCOMPARE(status.size(), 1);
            QCOMPARE(status.first().first().toString(), QString("GDTF File Export Failed"));
            QCOMPARE(inTarget(), QStringList());
        }
    }

    // A close with time left lets the export of the chosen file finish and report it:
    // the whole file under its own name, nothing else beside it. A later export is not
    // held by an earlier close's stop.
    void closeLetsAnExportFinish()
    {
        const QString user = GdtfLibrary::userFolder();
        QByteArray noise(512 * 1024, '\0');
        QRandomGenerator random(9);
        for (char &byte : noise)
            byte = char(random.bounded(256));
        writeArchive(user, "Maker@Spot@1.gdtf", description("Spot"), "noise.bin", noise);
        GdtfLibrary library;
        library.unzipAndReparseGdtf(user);
        QVERIFY(settled(library));
        QCOMPARE(library.stopExports(), 0);

        QTemporaryDir target;
        QSignalSpy status(&library, &GdtfLibrary::gdtfDownloadSts);
        library.exportGDTF(QUrl::fromLocalFile(target.path()).toString());
        QCoreApplication::sendPostedEvents(&library);
        ProgramClose(nullptr, nullptr, 120000, nullptr, nullptr, nullptr, &library).finish();
        QCOMPARE(library.pendingWork(), 0);
        QCOMPARE(status.size(), 1);
        QCOMPARE(status.first().first().toString(), QString("GDTF File Export Success"));
        QCOMPARE(QDir(target.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList({"Maker@Spot@1.gdtf"}));
        QFile original(user + "/Maker@Spot@1.gdtf");
        QFile copy(target.filePath("Maker@Spot@1.gdtf"));
        QVERIFY(original.open(QIODevice::ReadOnly) && copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), original.readAll());
    }

    void normalizeHex_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("decimal") << "163" << "0x00A3";
        QTest::newRow("hex lower") << "0xa3" << "0x00A3";
        QTest::newRow("four digits") << "0x1F04" << "0x1F04";
        QTest::newRow("octal") << "010" << "0x0008";
        QTest::newRow("zero") << "0" << "";
        QTest::newRow("unreadable") << "Spot" << "";
        QTest::newRow("empty") << "" << "";
    }

    void normalizeHex()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(GdtfLibrary::normalizeHex(text), expected);
    }
};

} // namespace tst_GdtfLibrary

using tst_GdtfLibrary::TestGdtfLibrary;
QTEST_MAIN(TestGdtfLibrary)
#include "tst_GdtfLibrary.moc"
