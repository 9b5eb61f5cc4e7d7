/*
 * Checks how GDTF archives, which are zip files, are unpacked into a folder named after the
 * archive, and which ones are refused. An unpacking test writes its archive into a source folder
 * with GdtfBuilder, calls GdtfArchive::unpack with a separate target folder, then checks the
 * returned result and what lies on disk. Many tests take their cases from a matching _data
 * function, which Qt Test runs first. Refusal tests also compare a complete listing, since a
 * refused archive must leave nothing behind. Each test function starts from empty folders that
 * init makes anew.
 */
#include <QtTest>

#include <QDirIterator>
#include <QTemporaryDir>

#include "GdtfBuilder.h"
#include "gdtf/GdtfArchive.h"

using Compression = GdtfBuilder::Compression;

namespace {
const QByteArray description = "<?xml version=\"1.0\"?><GDTF DataVersion=\"1.1\"><FixtureType Name=\"Spot\"/></GDTF>";

// A file that can't be opened reads as empty, the same as an empty file, so the tests compare
// against content that is not empty.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file or folder below root, hidden ones included, as relative paths.
QStringList everything(const QString &root)
{
    QStringList found;
    // Hidden and system entries are listed so that a leftover temporary folder or a dangling link
    // can't go unnoticed.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(root).relativeFilePath(it.next());
    // The iterator promises no order, so the list is sorted to be comparable with the expected
    // ones.
    found.sort();
    return found;
}

// Rewrites the inflated size an entry declares, in its local header and in the central
// directory alike, so that the archive stays consistent and only lies about that size.
bool declareInflatedSize(const QString &archivePath, const QByteArray &name, quint32 bytes)
{
    QFile file(archivePath);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray data = file.readAll();
    // Zip headers store numbers with the low byte first: 1024, or 0x400, becomes the bytes 00 04
    // 00 00.
    const auto put32 = [&data](qsizetype at, quint32 value) {
        for (int i = 0; i < 4; ++i)
            data[at + i] = char((value >> (8 * i)) & 0xFF);
    };
    int rewritten = 0;
    // The name itself is the landmark. It follows the fixed part of both kinds of header, so the
    // signature is looked for at a set distance before each occurrence, and an occurrence without
    // one is passed over.
    for (qsizetype at = data.indexOf(name); at >= 0; at = data.indexOf(name, at + 1)) {
        // A local header has 30 fixed bytes before the name, with the inflated size at offset 22,
        // so the field starts 8 bytes before the name. In the central directory the fixed part is
        // 46 bytes and the size sits at offset 24, 22 bytes before the name.
        if (at >= 30 && data.mid(at - 30, 4) == QByteArray("PK\x03\x04", 4)) {
            put32(at - 30 + 22, bytes);
            ++rewritten;
        } else if (at >= 46 && data.mid(at - 46, 4) == QByteArray("PK\x01\x02", 4)) {
            put32(at - 46 + 24, bytes);
            ++rewritten;
        }
    }
    // Exactly two hits are required, one header of each kind. A name that also begins another
    // entry's name, as model.3ds begins model.3ds1, would give more and fail. The data keep their
    // length, so writing from the start replaces the whole file.
    return rewritten == 2 && file.seek(0) && file.write(data) == data.size();
}
}  // namespace

class TestGdtfArchive : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object, so its content is shared by the test functions until init
    // clears it.
    QTemporaryDir m_dir;
    QString m_converted;
    // Archives are kept apart from the target folder, so a listing of m_converted holds unpacked
    // output alone, while a listing of m_dir covers both.
    QString m_sources;

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        // This deletes the temporary folder itself along with its content, hence the mkpath that
        // follows.
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
        m_converted = m_dir.filePath(QStringLiteral("Converted"));
        m_sources = m_dir.filePath(QStringLiteral("Share"));
        QVERIFY(QDir().mkpath(m_converted));
        QVERIFY(QDir().mkpath(m_sources));
    }

    // An empty expected folder means that the name is refused. The suffix is cut once, from the
    // end and in either case, and what remains must be usable as a single folder name.
    void folderName_data()
    {
        QTest::addColumn<QString>("archive");
        QTest::addColumn<QString>("folder");
        QTest::newRow("revision kept") << "Maker@Spot_One@1.2.gdtf" << "Maker@Spot_One@1.2";
        QTest::newRow("upper-case suffix") << "Maker@Spot@3.GDTF" << "Maker@Spot@3";
        QTest::newRow("only the last suffix") << "a.gdtf.gdtf" << "a.gdtf";
        QTest::newRow("not an archive name") << "Maker@Spot@1.zip" << "";
        QTest::newRow("nothing before the suffix") << ".gdtf" << "";
        // Without its suffix this name is a single dot, the target folder itself. The next row
        // leaves two dots, which is the folder above it.
        QTest::newRow("dot folder") << "..gdtf" << "";
        QTest::newRow("climbs out") << "...gdtf" << "";
        QTest::newRow("backslash") << "a\\b.gdtf" << "";
    }
    void folderName()
    {
        QFETCH(QString, archive);
        QFETCH(QString, folder);
        QCOMPARE(GdtfArchive::folderName(archive), folder);
    }

    void roundTrip_data()
    {
        // The enum travels through the data table as an int and is cast back in the test.
        QTest::addColumn<int>("compression");
        QTest::newRow("stored") << int(Compression::Stored);
        QTest::newRow("deflated") << int(Compression::Deflated);
    }
    void roundTrip()
    {
        QFETCH(int, compression);
        const auto how = Compression(compression);
        // The image is longer than 64 KiB, so a copy through a buffer of that size or less needs
        // more than one round. The largest product below, 69999 * 7919, is about 554 million and
        // fits an int.
        QByteArray image(70000, '\0');
        for (int i = 0; i < image.size(); ++i)
            image[i] = char((i * 7919) >> 3);
        const QString archive = m_sources + QStringLiteral("/Maker@Spot@1.2.gdtf");
        QString error;
        QVERIFY2(GdtfBuilder()
                     .description(description, how)
                     .folder("wheels/")
                     .file("wheels/gobo1.png", image, how)
                     .file("thumbnail.png", "png", how)
                     .write(archive, &error),
                 qPrintable(error));

        const GdtfArchive::Result result = GdtfArchive::unpack(archive, m_converted);
        QVERIFY2(result.ok, qPrintable(result.error));
        // The folder keeps the whole revision: cutting at the first dot of the file name would
        // give Maker@Spot@1 and mix up revisions.
        QCOMPARE(result.folder, m_converted + QStringLiteral("/Maker@Spot@1.2"));
        QCOMPARE(readFile(result.folder + QStringLiteral("/description.xml")), description);
        QCOMPARE(readFile(result.folder + QStringLiteral("/wheels/gobo1.png")), image);
        QCOMPARE(readFile(result.folder + QStringLiteral("/thumbnail.png")), QByteArray("png"));
        // Comparing the full listing, and not just the expected files, shows that nothing else was
        // written.
        QCOMPARE(everything(m_converted),
                 QStringList({"Maker@Spot@1.2", "Maker@Spot@1.2/description.xml", "Maker@Spot@1.2/thumbnail.png",
                              "Maker@Spot@1.2/wheels", "Maker@Spot@1.2/wheels/gobo1.png"}));
    }

    // Archives as the writers of GDTF files make them: by a streaming writer (each
    // entry's CRC and sizes in a data descriptor after its data), stored or deflated,
    // with folder entries before or after their files, names in UTF-8 with or without
    // the flag that says so, and a file name with letters beyond ASCII. Each unpacks
    // to the same files under the file's own name.
    void archivesOfRealWriters_data()
    {
        QTest::addColumn<QString>("archiveName");
        QTest::addColumn<int>("writer");  // 0: libzip, 1: streamed
        QTest::addColumn<int>("compression");
        QTest::addColumn<bool>("foldersFirst");
        QTest::newRow("streamed, deflated") << "Maker@Spot@1.gdtf" << 1 << int(Compression::Deflated) << true;
        QTest::newRow("streamed, stored") << "Maker@Spot@1.gdtf" << 1 << int(Compression::Stored) << true;
        QTest::newRow("streamed, folder entries after their files")
            << "Maker@Spot@1.gdtf" << 1 << int(Compression::Deflated) << false;
        QTest::newRow("folder entries after their files, UTF-8 names unflagged")
            << "Maker@Spot@1.gdtf" << 0 << int(Compression::Deflated) << false;
        QTest::newRow("a file name beyond ASCII")
            << QStringLiteral("Märker@Spöt_Ünï-Ω@1.0.gdtf") << 0 << int(Compression::Stored) << true;
        QTest::newRow("a file name beyond ASCII, streamed")
            << QStringLiteral("Märker@Spöt_Ünï-Ω@1.0.gdtf") << 1 << int(Compression::Deflated) << true;
    }
    void archivesOfRealWriters()
    {
        QFETCH(QString, archiveName);
        QFETCH(int, writer);
        QFETCH(int, compression);
        QFETCH(bool, foldersFirst);
        const auto how = Compression(compression);
        QByteArray picture(5000, '\0');
        for (int i = 0; i < picture.size(); ++i)
            picture[i] = char((i * 7919) >> 3);
        // Entry names are handed over as UTF-8 bytes, while the check further down looks the file
        // up by its QString path. The two meet only if unpacking decodes the name as UTF-8.
        const QByteArray slot = QStringLiteral("wheels/Göbo_Ø.png").toUtf8();
        QList<QPair<QByteArray, QByteArray>> entries = {
            {"description.xml", description}, {"thumbnail.png", "png"}, {slot, picture}, {"models/3ds/body.3ds", "model"}};
        const QList<QPair<QByteArray, QByteArray>> folders = {{"wheels/", {}}, {"models/", {}}, {"models/3ds/", {}}};
        // With the folders last, a file such as models/3ds/body.3ds arrives before any entry for
        // its folders, so unpacking has to create them itself and then accept their entries as
        // already there.
        entries = foldersFirst ? folders + entries : entries + folders;
        const QString archive = m_sources + QLatin1Char('/') + archiveName;
        if (writer == 1) {
            QVERIFY(GdtfBuilder::writeStreamed(archive, entries, how));
            // Confirms that the archive really has a data descriptor, whose signature this is.
            // Otherwise the streamed rows would prove nothing beyond the others.
            QVERIFY(readFile(archive).contains(QByteArray("PK\x07\x08", 4)));
        } else {
            GdtfBuilder builder;
            for (const auto &[name, data] : std::as_const(entries)) {
                // A trailing slash is how a zip marks a folder entry, and it decides here which
                // builder call is used.
                if (name.endsWith('/'))
                    builder.folder(name);
                else
                    builder.file(name, data, how);
            }
            QString error;
            QVERIFY2(builder.write(archive, &error), qPrintable(error));
        }

        const GdtfArchive::Result result = GdtfArchive::unpack(archive, m_converted);
        QVERIFY2(result.ok, qPrintable(result.error));
        // Five characters are the suffix .gdtf, so the revision 1.0 in the names beyond ASCII
        // stays part of the folder name.
        const QString folder = archiveName.chopped(5);
        QCOMPARE(result.folder, m_converted + QLatin1Char('/') + folder);
        QCOMPARE(readFile(result.folder + QStringLiteral("/description.xml")), description);
        QCOMPARE(readFile(result.folder + QStringLiteral("/wheels/Göbo_Ø.png")), picture);
        QCOMPARE(readFile(result.folder + QStringLiteral("/models/3ds/body.3ds")), QByteArray("model"));
        // The empty path stands for the fixture's own folder. Folders and files are listed
        // together because everything returns both, and both lists are sorted the same way.
        QStringList expected;
        for (const QString &path : {"", "/description.xml", "/models", "/models/3ds", "/models/3ds/body.3ds",
                                    "/thumbnail.png", "/wheels", "/wheels/Göbo_Ø.png"})
            expected << folder + path;
        expected.sort();
        QCOMPARE(everything(m_converted), expected);
    }

    // Two revisions of one fixture land in two folders; unpacking one again replaces
    // its folder's content as a whole.
    void revisionsApartAndReplaced()
    {
        const QString first = m_sources + QStringLiteral("/Maker@Spot@1.2.gdtf");
        const QString second = m_sources + QStringLiteral("/Maker@Spot@1.3.gdtf");
        // The extra old.txt is there to disappear: the later archive of the same name does not
        // contain it.
        QVERIFY(GdtfBuilder().description("<a/>").file("old.txt", "old").write(first));
        QVERIFY(GdtfBuilder().description("<b/>").write(second));
        QVERIFY(GdtfArchive::unpack(first, m_converted).ok);
        QVERIFY(GdtfArchive::unpack(second, m_converted).ok);
        QCOMPARE(readFile(m_converted + QStringLiteral("/Maker@Spot@1.2/description.xml")), QByteArray("<a/>"));
        QCOMPARE(readFile(m_converted + QStringLiteral("/Maker@Spot@1.3/description.xml")), QByteArray("<b/>"));

        QVERIFY(GdtfBuilder().description("<c/>").write(first));
        QVERIFY(GdtfArchive::unpack(first, m_converted).ok);
        // A merge of old and new content would still show old.txt here. The folder of revision 1.3
        // must remain as well, since replacing one revision may not touch the other.
        QCOMPARE(everything(m_converted),
                 QStringList({"Maker@Spot@1.2", "Maker@Spot@1.2/description.xml", "Maker@Spot@1.3",
                              "Maker@Spot@1.3/description.xml"}));
        QCOMPARE(readFile(m_converted + QStringLiteral("/Maker@Spot@1.2/description.xml")), QByteArray("<c/>"));
    }

    // Each hostile archive is refused as a whole: nothing of it is left anywhere, not
    // even a temporary folder, and an earlier good copy stays as it was.
    void hostileEntriesRefused_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<int>("kind");  // 0 file, 1 symbolic link, 2 encrypted, 3 link then file through it
        QTest::addColumn<QString>("reason");
        QTest::newRow("parent") << QByteArray("../evil.txt") << 0 << QString("refused entry name");
        // This one enters a folder first and then climbs two levels, so it ends up outside
        // although it does not begin with dots.
        QTest::newRow("parent inside") << QByteArray("wheels/../../evil.txt") << 0 << QString("refused entry name");
        QTest::newRow("absolute") << QByteArray("/tmp/evil.txt") << 0 << QString("refused entry name");
        QTest::newRow("drive") << QByteArray("C:evil.txt") << 0 << QString("refused entry name");
        QTest::newRow("drive root") << QByteArray("C:/evil.txt") << 0 << QString("refused entry name");
        QTest::newRow("backslash") << QByteArray("..\\evil.txt") << 0 << QString("refused entry name");
        // The length is given because a plain C string would end at the NUL and leave just evil,
        // an ordinary name. Four letters, the NUL and .txt make 9 bytes.
        QTest::newRow("NUL byte") << QByteArray("evil\0.txt", 9) << 0 << QString("NUL byte");
        QTest::newRow("dot part") << QByteArray("./evil.txt") << 0 << QString("refused entry name");
        QTest::newRow("empty part") << QByteArray("wheels//evil.txt") << 0 << QString("refused entry name");
        QTest::newRow("symbolic link out") << QByteArray("evil.txt") << 1 << QString("symbolic link");
        QTest::newRow("encrypted") << QByteArray("evil.txt") << 2 << QString("encrypted");
        // Neither entry has an odd name here. The link wheels points to a folder outside, and
        // wheels/evil.txt would then be written through it.
        QTest::newRow("file through a link") << QByteArray("wheels") << 3 << QString("symbolic link");
    }
    void hostileEntriesRefused()
    {
        QFETCH(QByteArray, name);
        QFETCH(int, kind);
        QFETCH(QString, reason);
        const QString outside = m_dir.filePath(QStringLiteral("outside"));
        // The folder has to exist before the listing is taken, and it gives the links a real
        // target, so a write through one would succeed and show up.
        QVERIFY(QDir().mkpath(outside));

        const QString archive = m_sources + QStringLiteral("/Maker@Spot@1.gdtf");
        // A good archive is unpacked first, so that the refusal has an earlier copy to preserve.
        QVERIFY(GdtfBuilder().description(description).write(archive));
        QVERIFY(GdtfArchive::unpack(archive, m_converted).ok);
        // Covers the whole temporary folder, including outside and the sources. The second archive
        // is written under the same name, so it adds no line of its own to the later listing.
        const QStringList before = everything(m_dir.path());

        GdtfBuilder builder;
        builder.description("<replacement/>");
        if (kind == 0)
            builder.file(name, "evil");
        else if (kind == 1)
            builder.symlink(name, QFile::encodeName(outside + QStringLiteral("/evil.txt")));
        else if (kind == 2)
            builder.encrypted(name, "evil");
        else
            builder.symlink(name, QFile::encodeName(outside)).file(name + "/evil.txt", "evil");
        QString error;
        QVERIFY2(builder.write(archive, &error), qPrintable(error));

        const GdtfArchive::Result result = GdtfArchive::unpack(archive, m_converted);
        QVERIFY(!result.ok);
        QVERIFY2(result.error.contains(reason), qPrintable(result.error));
        // Equal listings prove that no name was added or lost. They say nothing about content,
        // which is why the description is read as well: it must not have become <replacement/>.
        QCOMPARE(everything(m_dir.path()), before);
        QCOMPARE(readFile(m_converted + QStringLiteral("/Maker@Spot@1/description.xml")), description);
    }

    // A refusal quotes the entry name it refuses, and a zip entry name may run to 64 kB:
    // only its first 80 characters are quoted, cut between whole characters.
    void longNamesShortenedInRefusals_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<int>("kind");  // 0 file, 1 symbolic link, 2 encrypted, 4 sharing the description's data
        QTest::addColumn<QString>("error");
        // 65003 bytes, just within the 65535 that the 16-bit name length of a zip header allows.
        // The message shows 80 characters of it, the three of ../ and 77 letters, followed by
        // dots.
        const QByteArray climbing = "../" + QByteArray(65000, 'a');
        QTest::newRow("refused name of 64 kB")
            << climbing << 0 << QStringLiteral("refused entry name \"../%1...\"").arg(QString(77, u'a'));
        // Exactly 80 characters fit, so the name is quoted whole and without dots.
        const QByteArray eighty = "../" + QByteArray(77, 'a');
        QTest::newRow("refused name of 80 characters, whole")
            << eighty << 0 << QStringLiteral("refused entry name \"%1\"").arg(QString::fromUtf8(eighty));
        // A character outside the basic plane takes two UTF-16 units, the first at 80.
        const QByteArray wide = "../" + QByteArray(76, 'a') + "\xF0\x9F\x92\xA1" + QByteArray(100, 'b');
        // The prefix and 76 letters take 79 units, and the pair would fill units 80 and 81.
        // Cutting at 80 would split it, so 79 are shown.
        QTest::newRow("refused name, cut before a wide character")
            << wide << 0 << QStringLiteral("refused entry name \"../%1...\"").arg(QString(76, u'a'));
        QByteArray deep;
        for (int i = 0; i < 2000; ++i)
            deep += "folder/";
        deep += "evil.txt";
        // The name is plain ASCII, so 80 bytes are 80 characters: eleven times folder/ and then
        // fol.
        const QString deepShown = QString::fromUtf8(deep.left(80)) + QStringLiteral("...");
        // This name is also nested too deeply, yet the message expected is the one about
        // encryption. The link and shared-data rows do the same for their reasons, so these checks
        // have to report before the one on nesting.
        QTest::newRow("encrypted, deep name")
            << deep << 2 << QStringLiteral("encrypted entry \"%1\"").arg(deepShown);
        QTest::newRow("symbolic link, deep name")
            << deep << 1 << QStringLiteral("symbolic link entry \"%1\"").arg(deepShown);
        QTest::newRow("sharing data, deep name")
            << deep << 4
            << QStringLiteral("entries \"description.xml\" and \"%1\" share their data").arg(deepShown);
        // Plain names nested deeper than any fixture's files are: refused as such, not
        // passed to the file system, which would make thousands of folders for one entry
        // (or take the archive's fault for a disk fault once the path is too long for it).
        QTest::newRow("file nested 2000 folders deep")
            << deep << 0 << QStringLiteral("entry \"%1\" is nested deeper than 32 folders").arg(deepShown);
        // 60000 bytes that end in a slash, which makes the entry a folder and not a file.
        QByteArray deeper;
        for (int i = 0; i < 30000; ++i)
            deeper += "a/";
        QTest::newRow("folder nested 30000 folders deep")
            << deeper << 0
            << QStringLiteral("entry \"%1...\" is nested deeper than 32 folders").arg(QString::fromUtf8(deeper.left(80)));
        // One folder more than the limit of 32. With x.png the name has 71 characters, so it is
        // quoted in full.
        QByteArray edge;
        for (int i = 0; i < 33; ++i)
            edge += "f/";
        QTest::newRow("file nested 33 folders deep")
            << edge + "x.png" << 0
            << QStringLiteral("entry \"%1\" is nested deeper than 32 folders").arg(QString::fromUtf8(edge + "x.png"));
    }
    void longNamesShortenedInRefusals()
    {
        QFETCH(QByteArray, name);
        QFETCH(int, kind);
        QFETCH(QString, error);
        const QString archive = m_sources + QStringLiteral("/Maker@Long@1.gdtf");
        if (kind == 4) {
            // The last argument places the second entry's data inside the first one's, as in
            // sharedDataRefused.
            QVERIFY(GdtfBuilder::writeChain(archive, {"description.xml", name}, description, true));
        } else {
            GdtfBuilder builder;
            builder.description(description);
            if (kind == 0)
                builder.file(name, "evil");
            else if (kind == 1)
                builder.symlink(name, "evil.txt");
            else
                builder.encrypted(name, "evil");
            QString written;
            QVERIFY2(builder.write(archive, &written), qPrintable(written));
        }
        const GdtfArchive::Result result = GdtfArchive::unpack(archive, m_converted);
        QVERIFY(!result.ok);
        // The whole message is compared, not just a part of it, because the place of the cut and
        // the dots are what is tested.
        QCOMPARE(result.error, error);
        QCOMPARE(everything(m_converted), QStringList());
    }

    // The deepest nesting an archive may use is unpacked as it is.
    void nestingUpToTheLimitUnpacked()
    {
        QByteArray name;
        // Together with the refused row of 33 folders this fixes the limit from both sides: 32
        // folders pass, one more does not.
        for (int i = 0; i < 32; ++i)
            name += "f/";
        name += "x.png";
        const QString archive = m_sources + QStringLiteral("/Maker@Deep@1.gdtf");
        QString error;
        QVERIFY2(GdtfBuilder().description(description).file(name, "png").write(archive, &error), qPrintable(error));
        const GdtfArchive::Result result = GdtfArchive::unpack(archive, m_converted);
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(readFile(result.folder + QLatin1Char('/') + QString::fromUtf8(name)), QByteArray("png"));
    }

    // Each row breaks one of the limits set in bombsRefused and stays within the others. Five
    // entries of 900 KiB make 4500 KiB, above the total of 4096, though each is below 1024. The
    // 300 KiB description would pass as an ordinary entry, but not under the 256 KiB set for
    // descriptions.
    void bombsRefused_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("bytesEach");
        QTest::addColumn<QByteArray>("entryName");
        QTest::newRow("one large entry") << 1 << 2 * 1024 * 1024 << QByteArray("model.3ds");
        QTest::newRow("large in total") << 5 << 900 * 1024 << QByteArray("model.3ds");
        QTest::newRow("many entries") << 40 << 10 << QByteArray("model.3ds");
        QTest::newRow("large description") << 1 << 300 * 1024 << QByteArray("description.xml");
    }
    void bombsRefused()
    {
        QFETCH(int, entries);
        QFETCH(int, bytesEach);
        QFETCH(QByteArray, entryName);
        // Fields that are not set here keep their defaults, among them the inflation allowance.
        GdtfLimits limits;
        limits.maxEntries = 32;
        limits.maxEntryBytes = 1024 * 1024;
        limits.maxTotalBytes = 4 * 1024 * 1024;
        limits.maxDescriptionBytes = 256 * 1024;

        // Zeros deflate about a thousandfold: the archive itself stays small.
        GdtfBuilder builder;
        // The row that tests the description supplies its own, so the archive doesn't get two
        // entries of that name.
        if (entryName != "description.xml")
            builder.description(description);
        // Several entries get a number appended, model.3ds0 and so on, to keep their names
        // distinct. A single one keeps its name unchanged, which the description row relies on.
        for (int i = 0; i < entries; ++i)
            builder.file(entries == 1 ? entryName : entryName + QByteArray::number(i), QByteArray(bytesEach, '\0'));
        const QString archive = m_sources + QStringLiteral("/Maker@Bomb@1.gdtf");
        QVERIFY(builder.write(archive));
        // Shows that the file on disk is far below the byte limits, so the refusal has to come
        // from what it inflates to or from the number of entries.
        QVERIFY(QFileInfo(archive).size() < 64 * 1024);

        const GdtfArchive::Result result = GdtfArchive::unpack(archive, m_converted, limits);
        QVERIFY(!result.ok);
        QCOMPARE(everything(m_converted), QStringList());

        // The same content under limits it fits.
        QVERIFY2(GdtfArchive::unpack(archive, m_converted).ok, "the default limits accept it");
    }

    // What an archive may inflate to grows with its own size: beyond a fixed allowance,
    // a small archive of zeros that inflates a thousandfold is refused as soon as it
    // passes the allowance, never unpacked to the caps of any size (a gigabyte); content
    // as real fixtures pack it (pictures and models that barely shrink, description text
    // a few dozen times) unpacks at any size the caps allow.
    void inflationBoundBySize_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("compression");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<int>("declared");  // the inflated size the entry claims; -1: its own
        // The contents are 3 MiB or slightly more, well above the allowance of 1 MiB set in the
        // test. The outcome therefore depends on how far the archive shrinks, not on the size of
        // the content.
        QByteArray noise(3 * 1024 * 1024, Qt::Uninitialized);
        // A linear congruential generator with a fixed seed, so each run sees the same bytes. The
        // unsigned state wraps around at 32 bits by design, and the top byte is taken because the
        // low bits of such a generator repeat quickly.
        quint32 state = 12345;
        for (char &c : noise) {
            state = state * 1664525u + 1013904223u;
            c = char(state >> 24);
        }
        QByteArray text;
        // The offset cycles from 1 to 512 while the pixel number keeps rising, so the elements
        // resemble each other without being equal. The text shrinks well, but not as far as zeros
        // do.
        for (int i = 0; text.size() < 3 * 1024 * 1024; ++i)
            text += "<Channel Offset=\"" + QByteArray::number(i % 512 + 1) + "\" Geometry=\"Pixel" + QByteArray::number(i)
                    + "\"/>";
        const QByteArray zeros(3 * 1024 * 1024, '\0');
        QTest::newRow("zeros, a thousandfold") << zeros << int(Compression::Deflated) << true << -1;
        // Counted while inflating: the refusal does not wait for the total cap.
        QTest::newRow("zeros, declared as a kilobyte") << zeros << int(Compression::Deflated) << true << 1024;
        // Stored zeros take as much room in the archive as on disk, so the same content that is
        // refused when deflated is accepted here.
        QTest::newRow("zeros, stored") << zeros << int(Compression::Stored) << false << -1;
        QTest::newRow("noise") << noise << int(Compression::Deflated) << false << -1;
        QTest::newRow("description text") << text << int(Compression::Deflated) << false << -1;
    }
    void inflationBoundBySize()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, compression);
        QFETCH(bool, refused);
        QFETCH(int, declared);
        GdtfLimits limits;
        limits.inflationAllowanceBytes = 1024 * 1024;
        const QString archive = m_sources + QStringLiteral("/Maker@Packed@1.gdtf");
        QVERIFY(GdtfBuilder().description(description).file("model.3ds", content, Compression(compression)).write(archive));
        // The size is changed in the finished archive. Both headers then agree on the same false
        // number, so comparing them with each other reveals nothing.
        if (declared >= 0)
            QVERIFY(declareInflatedSize(archive, "model.3ds", quint32(declared)));

        const GdtfArchive::Result result = GdtfArchive::unpack(archive, m_converted, limits);
        if (!refused) {
            QVERIFY2(result.ok, qPrintable(result.error));
            QCOMPARE(readFile(result.folder + QStringLiteral("/model.3ds")), content);
            return;
        }
        QVERIFY(!result.ok);
        // For this small archive the bound that applies is the allowance itself, 1048576 bytes.
        // The row with the false size expects the same message, which shows that bytes are counted
        // as they come out and the header is not believed.
        QCOMPARE(result.error, QStringLiteral("archive of %1 bytes inflates to more than %2 bytes")
                                   .arg(QFileInfo(archive).size())
                                   .arg(limits.inflationAllowanceBytes));
        QCOMPARE(everything(m_converted), QStringList());
    }

    // One element repeated a million times deflates a thousandfold: an archive of a few
    // dozen kilobytes holds a description of tens of megabytes, which each reading of
    // an import (the view, the device-model links) and each cloud check parse whole,
    // seconds for one small file. The default limits refuse such a description when it
    // is unpacked, and say why.
    void repeatedElementDescriptionRefused()
    {
        const QByteArray head = "<?xml version=\"1.0\"?><GDTF><FixtureType Name=\"Flood\"><AttributeDefinitions><Attributes>";
        const QByteArray tail = "</Attributes></AttributeDefinitions></FixtureType></GDTF>";
        const QByteArray piece = "<Attribute Name=\"Dimmer\" Pretty=\"Dim\" Feature=\"Dimmer.Dimmer\"/>";
        // The piece is 63 bytes long, so it is repeated 282949 times, which is 5 bytes short of 17
        // MiB. The head and tail carry the total past that mark.
        const QByteArray flood = head + piece.repeated(17 * 1024 * 1024 / piece.size()) + tail;
        const QString archive = m_sources + QStringLiteral("/Maker@Flood@1.gdtf");
        QVERIFY(GdtfBuilder().description(flood).write(archive));
        QVERIFY(QFileInfo(archive).size() < 256 * 1024);

        const GdtfArchive::Result result = GdtfArchive::unpack(archive, m_converted);
        QVERIFY(!result.ok);
        // The limit is read from the defaults and not written out. If that default is raised above
        // 17 MiB, the description built here has to grow with it, or it will no longer be refused.
        QCOMPARE(result.error, QStringLiteral("entry \"description.xml\" inflates to more than %1 bytes")
                                   .arg(GdtfLimits().maxDescriptionBytes));
        QCOMPARE(everything(m_converted), QStringList());
    }

    // Entries whose data lie inside each other inflate the same bytes once per entry:
    // a few thousand such entries in a small file would write gigabytes. The same
    // entries, each with its own bytes, unpack.
    void sharedDataRefused_data()
    {
        // Both layouts use the same names and the same content, so the position of the data is the
        // one difference between an accepted and a refused row.
        QTest::addColumn<QList<QByteArray>>("names");
        QTest::addColumn<bool>("nested");
        QTest::addColumn<QString>("reason");  // empty: unpacked
        const QList<QByteArray> two = {"description.xml", "model.3ds"};
        const QList<QByteArray> four = {"description.xml", "a.3ds", "b.3ds", "c.3ds"};
        QTest::newRow("two, back to back") << two << false << QString();
        QTest::newRow("four, back to back") << four << false << QString();
        // The message names the two entries in archive order. With four nested entries more than
        // one pair overlaps, so the next row leaves the names open.
        QTest::newRow("second inside the first") << two << true << QString("\"description.xml\" and \"model.3ds\" share");
        QTest::newRow("each inside the one before") << four << true << QString("share their data");
    }
    void sharedDataRefused()
    {
        QFETCH(QList<QByteArray>, names);
        QFETCH(bool, nested);
        QFETCH(QString, reason);
        const QString archive = m_sources + QStringLiteral("/Maker@Chain@1.gdtf");
        QVERIFY(GdtfBuilder::writeChain(archive, names, description, nested));
        const GdtfArchive::Result result = GdtfArchive::unpack(archive, m_converted);
        if (reason.isEmpty()) {
            QVERIFY2(result.ok, qPrintable(result.error));
            // The last entry is the one read back, since in the nested layout it would lie deepest
            // inside the others.
            QCOMPARE(readFile(result.folder + QLatin1Char('/') + QString::fromUtf8(names.constLast())), description);
            // The names contain no slash, so the listing has one line per entry and no folders.
            QCOMPARE(everything(result.folder).size(), names.size());
            return;
        }
        QVERIFY(!result.ok);
        QVERIFY2(result.error.contains(reason), qPrintable(result.error));
        QCOMPARE(everything(m_converted), QStringList());
    }

    void damagedArchivesRefused_data()
    {
        QTest::addColumn<int>("compression");
        QTest::addColumn<bool>("truncated");
        QTest::addColumn<QString>("reason");
        QTest::newRow("stored, CRC mismatch") << int(Compression::Stored) << false << "damaged entry";
        QTest::newRow("deflated, damaged data") << int(Compression::Deflated) << false << "damaged entry";
        QTest::newRow("truncated") << int(Compression::Deflated) << true << "not a readable zip";
        // A negative compression stands for no archive at all: the test writes plain text instead.
        QTest::newRow("not a zip file") << -1 << false << "not a readable zip";
    }
    void damagedArchivesRefused()
    {
        QFETCH(int, compression);
        QFETCH(bool, truncated);
        QFETCH(QString, reason);
        const QString archive = m_sources + QStringLiteral("/Maker@Damaged@1.gdtf");
        // Since 31 and 977 share no factor, the numbers run through 0 to 976 before they repeat.
        // CHANNEL-500; is therefore certain to occur, for the first time at i = 741, where 22971 %
        // 977 is 500.
        QByteArray payload;
        for (int i = 0; i < 4000; ++i)
            payload += "CHANNEL-" + QByteArray::number(i * 31 % 977) + ";";
        if (compression < 0) {
            QFile file(archive);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("this is not a zip archive at all, only text");
        } else {
            QVERIFY(GdtfBuilder().description(description).file("data.bin", payload, Compression(compression)).write(archive));
            if (truncated) {
                // A zip keeps its central directory at the end, so half of the file lacks it and
                // can't be opened as a zip.
                QVERIFY(GdtfBuilder::truncate(archive, QFileInfo(archive).size() / 2));
            } else if (Compression(compression) == Compression::Stored) {
                // Stored data lie in the file as they are, so a piece of the payload can be found
                // by its text. The entry still reads to its end, and the mismatch shows in its
                // CRC.
                QVERIFY(GdtfBuilder::damage(archive, "CHANNEL-500;"));
            } else {
                QFile file(archive);
                QVERIFY(file.open(QIODevice::ReadOnly));
                const QByteArray bytes = file.readAll();
                // Somewhere in the middle of the deflated data of the second entry.
                const qsizetype at = bytes.indexOf("data.bin") + 8 + 200;
                QVERIFY(GdtfBuilder::damage(archive, bytes.mid(at, 4)));
            }
        }
        const GdtfArchive::Result result = GdtfArchive::unpack(archive, m_converted);
        QVERIFY2(result.error.contains(reason), qPrintable(result.error));
        QVERIFY(!result.ok);
        // A damaged entry may be noticed only after part of it, or an entry before it, has been
        // written, so the empty target shows that such output is removed again.
        QCOMPARE(everything(m_converted), QStringList());
    }
};

// Starts the tests with a QCoreApplication, so they need no display. The moc output is included
// below because the class with Q_OBJECT is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestGdtfArchive)
#include "tst_GdtfArchive.moc"
