/*
 * Tests packing a folder into one container file, unpacking it and copying folders, with
 * containers built by helpers that don't use the class under test. A container is a run of
 * records, a path followed by a body: record() builds one, recordPaths() reads the paths back, and
 * tree() turns a folder into a map for comparison. initTestCase starts the file log once; refusal
 * tests note its size before a call and search what was added after it. cleanup empties the shared
 * temporary folder after each test row, so the tests can reuse the same names.
 */
#include <QtTest>

#include <atomic>
#include <thread>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <zlib.h>

#include "LogMacros.h"
#include "TestEnvironment.h"
#include "utility/FolderCompressor.h"

// One namespace per test file: the area's test files are compiled together.
namespace tst_FolderCompressor {

// Containers are built here byte by byte from the format's rules, never by the
// code under test: a 32-bit big-endian count and UTF-16BE for the path, a 32-bit
// big-endian count for the body, the body being a 32-bit big-endian length and a
// zlib stream (four zero bytes for an empty file).
namespace {
// Shifting the value makes the result independent of the machine's byte order: 19 becomes 00 00 00
// 13 in hex.
QByteArray be32(quint32 value)
{
    QByteArray bytes(4, '\0');
    bytes[0] = char(value >> 24);
    bytes[1] = char(value >> 16);
    bytes[2] = char(value >> 8);
    bytes[3] = char(value);
    return bytes;
}

// The count is in bytes, two for each UTF-16 code unit, not in characters: "/x" gives 00000004
// 002f0078.
QByteArray pathItem(const QString &path)
{
    QByteArray bytes = be32(quint32(path.size() * 2));
    for (QChar c : path) {
        bytes.append(char(c.unicode() >> 8));
        bytes.append(char(c.unicode() & 0xFF));
    }
    return bytes;
}

// zlib's own default-level stream, independent of Qt's qCompress.
QByteArray zlibStream(const QByteArray &data)
{
    // compressBound gives the worst-case size, the room compress2 needs. compress2 then puts the
    // real length into size, and the resize below cuts off the rest.
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), '\0');
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(data.constData()),
                  uLong(data.size()), Z_DEFAULT_COMPRESSION)
        != Z_OK)
        qFatal("compress2 failed");
    out.resize(qsizetype(size));
    return out;
}

// Empty contents get a length of zero and no stream at all. "hi" gives the length 2 and a 10-byte
// stream, 14 bytes together, which is the count record() puts in front.
QByteArray body(const QByteArray &contents)
{
    if (contents.isEmpty())
        return QByteArray(4, '\0');
    return be32(quint32(contents.size())) + zlibStream(contents);
}

QByteArray record(const QString &path, const QByteArray &bodyBytes)
{
    return pathItem(path) + be32(quint32(bodyBytes.size())) + bodyBytes;
}

// The paths of a container, read with the format's rules.
QStringList recordPaths(const QByteArray &container)
{
    QStringList paths;
    // The position moves from count to count. For a record of "/x" and "1" the path count 4 is
    // read at 0, the path from 4 to 7 and the body count at 8; then the body is stepped over.
    qsizetype at = 0;
    auto count = [&](qsizetype pos) {
        const auto *b = reinterpret_cast<const uchar *>(container.constData() + pos);
        return (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3]);
    };
    while (at + 4 <= container.size()) {
        const quint32 n = count(at);
        at += 4;
        QString path;
        for (quint32 i = 0; i < n; i += 2)
            path.append(QChar(char16_t((uchar(container[at + i]) << 8) | uchar(container[at + i + 1]))));
        at += n;
        paths.append(path);
        // count(at) is read before at moves, so the step covers the four count bytes and the body
        // behind them.
        at += 4 + count(at);
    }
    // Bytes left over add an entry that is no path, so the comparison with the expected list fails
    // instead of passing over them.
    if (at != container.size())
        paths.append(QStringLiteral("<trailing bytes>"));
    return paths;
}

void writeFile(const QString &path, const QByteArray &contents)
{
    // Missing parent folders are made on the way, and WriteOnly empties a file that exists. A
    // failing QVERIFY2 returns from this helper alone: the test is marked as failed, but its
    // function runs on.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(contents);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // The marker sets a missing file apart from an empty one; without it a test that expects empty
    // contents would pass with no file there.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

// Starts the rotating file log below the test's ProgramData; returns its file.
QString startFileLog()
{
    Logger::instance()->initialize(1, {{"LogStoragePath", TestEnvironment::programData() + "/RQLogger"},
                                       {"LogFileName", "/Logs/TovrekLog"},
                                       {"MaxFileSize", "4"},
                                       {"MaxFiles", "3"},
                                       {"AppLogInfo", "TovrekLogger"}});
    // Without a backend the result is empty, which initTestCase turns into a failure before a test
    // reads the log.
    ILogger *backend = Logger::instance()->backend();
    return backend ? backend->currentLogFilePath() : QString();
}

// Relative path -> contents of every file below root, hidden ones included.
QMap<QString, QByteArray> tree(const QString &root)
{
    // The map sorts by path, so two folders compare equal whatever order the iterator visits them
    // in. Folders get no entry of their own: an empty one leaves no trace, and a root that doesn't
    // exist gives an empty map.
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(root).relativeFilePath(path), readFile(path));
    }
    return files;
}
} // namespace

class TestFolderCompressor : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        m_log = startFileLog();
        QVERIFY(!m_log.isEmpty());
    }

    void init()
    {
        QVERIFY(m_dir.isValid());
    }

    void goldenBytes()
    {
        // The files are written in another order than the one expected. Packing has to sort them:
        // the folder z first, then A.txt and b.txt without regard to case.
        const QString source = m_dir.filePath(QStringLiteral("src"));
        writeFile(source + "/b.txt", "hi");
        writeFile(source + "/A.txt", "");
        writeFile(source + "/z/c.bin", "Orbanis");
        const QString container = m_dir.filePath(QStringLiteral("pkg.TovrekFirmware"));

        FolderCompressor compressor;
        QVERIFY(compressor.packFolderToFile(source, container));

        // Path counts are bytes: "/z/c.bin" is 8 code units, 16 bytes. The bodies are
        // zlib level 6 of "Orbanis" and "hi", as zlib itself prints them.
        const QByteArray orbanis = QByteArray::fromHex("00000007789cf32f4a4acccb2c06000ad902cf");
        const QByteArray hi = QByteArray::fromHex("00000002789ccbc80400013b00d2");
        QByteArray expected;
        expected += QByteArray::fromHex("00000010" "002f007a002f0063002e00620069006e") + be32(19) + orbanis;
        // "/A.txt" is 6 code units, so 0x0c bytes. Its body count is 4 and not 0, because an empty
        // file is stored as the four zero bytes of its length.
        expected += QByteArray::fromHex("0000000c" "002f0041002e007400780074" "00000004" "00000000");
        expected += QByteArray::fromHex("0000000c" "002f0062002e007400780074") + be32(14) + hi;
        QCOMPARE(readFile(container).toHex(), expected.toHex());
    }

    void packingOrder_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("folders first, names without case")
            << QStringList{"b.txt", "A.txt", "z/c.bin"} << QStringList{"/z/c.bin", "/A.txt", "/b.txt"};
        // Without regard to case a comes before B, and inside a the folders b and B2 come before
        // the file d.txt. A folder is finished, with what lies below it, before the files beside
        // it.
        QTest::newRow("depth first, nested")
            << QStringList{"f.txt", "B/e.txt", "a/d.txt", "a/b/c.txt", "a/B2/x"}
            << QStringList{"/a/b/c.txt", "/a/B2/x", "/a/d.txt", "/B/e.txt", "/f.txt"};
        QTest::newRow("hidden files and folders left out")
            << QStringList{".secret", "a/.h", ".git/config", "a/v.txt", "w.txt"}
            << QStringList{"/a/v.txt", "/w.txt"};
        QTest::newRow("snapshot extension left out at any depth, case-sensitive")
            << QStringList{"x.TovrekCloudSnapshot", "d/y.TovrekCloudSnapshot", "d/k.txt", "x.tovrekcloudsnapshot"}
            << QStringList{"/d/k.txt", "/x.tovrekcloudsnapshot"};
    }
    void packingOrder()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, expected);
        const QString source = m_dir.filePath(QStringLiteral("src"));
        for (const QString &file : files)
            writeFile(source + "/" + file, file.toUtf8());
        const QString container = m_dir.filePath(QStringLiteral("out.pkg"));
        FolderCompressor compressor;
        QVERIFY(compressor.packFolderToFile(source, container));
        QCOMPARE(recordPaths(readFile(container)), expected);
    }

    void emptyFolderGivesEmptyContainer()
    {
        const QString source = m_dir.filePath(QStringLiteral("src"));
        // Folders have no records of their own, so a tree of empty folders packs to zero bytes,
        // and the old contents of the container must be gone.
        QVERIFY(QDir().mkpath(source + "/only/empty/folders"));
        const QString container = m_dir.filePath(QStringLiteral("out.pkg"));
        writeFile(container, "old contents");
        FolderCompressor compressor;
        QVERIFY(compressor.packFolderToFile(source, container));
        QCOMPARE(QFileInfo(container).size(), 0);

        const QString destination = m_dir.filePath(QStringLiteral("new/dest"));
        // A package without records is valid: unpacking it succeeds and still makes the
        // destination with its missing parent.
        QVERIFY(compressor.unpackFileToFolder(container, destination));
        QVERIFY(QFileInfo(destination).isDir());
    }

    void packRefusals()
    {
        FolderCompressor compressor;
        const QString container = m_dir.filePath(QStringLiteral("out.pkg"));
        QVERIFY(!compressor.packFolderToFile(m_dir.filePath(QStringLiteral("missing")), container));
        QVERIFY(!QFile::exists(container));

        const QString source = m_dir.filePath(QStringLiteral("src"));
        writeFile(source + "/a/unreadable.txt", "x");
        writeFile(source + "/a/fine.txt", "y");
        // fine.txt sorts before unreadable.txt, so a readable file comes first and the failure
        // second. Where the process may read the file anyway, as root may, there is no failure to
        // provoke and the test is skipped.
        QFile::setPermissions(source + "/a/unreadable.txt", QFileDevice::WriteOwner);
        if (QFile(source + "/a/unreadable.txt").open(QIODevice::ReadOnly))
            QSKIP("running with rights that read any file");
        // An earlier good package of that name survives the failed pack whole.
        writeFile(container, "earlier package");
        QVERIFY(!compressor.packFolderToFile(source, container));
        QFile earlier(container);
        QVERIFY(earlier.open(QIODevice::ReadOnly));
        QCOMPARE(earlier.readAll(), QByteArray("earlier package"));
        // The stars and the hidden filter also find a temporary file the failed pack left beside
        // the package, so out.pkg must be the sole match.
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("*out.pkg*")}, QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("out.pkg")});
    }

    void roundTrip()
    {
        QByteArray allBytes;
        for (int i = 0; i < 256; ++i)
            allBytes.append(char(i));
        // One MiB that hardly compresses. The fixed seed gives the same bytes on each run, and the
        // size divides by 4, so fillRange leaves no byte uninitialized.
        QByteArray noise(1 << 20, Qt::Uninitialized);
        QRandomGenerator generator(42);
        generator.fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);

        const QString source = m_dir.filePath(QStringLiteral("src"));
        writeFile(source + "/all.bin", allBytes);
        writeFile(source + "/noise.bin", noise);
        writeFile(source + "/empty", "");
        writeFile(source + "/deep/er/still/file with blanks.txt", "text\r\n");
        writeFile(source + "/deep/Ünïcødé.txt", "x");
        const QString container = m_dir.filePath(QStringLiteral("out.pkg"));
        FolderCompressor compressor;
        QVERIFY(compressor.packFolderToFile(source, container));

        const QString destination = m_dir.filePath(QStringLiteral("dest"));
        // The destination already holds a file of this name with contents, so the empty record has
        // to empty it and not pass it over.
        writeFile(destination + "/empty", "overwritten");
        QVERIFY(compressor.unpackFileToFolder(container, destination));
        QCOMPARE(tree(destination), tree(source));
    }

    void unpackHandWritten_data()
    {
        QTest::addColumn<QByteArray>("container");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("contents");
        // Both kinds of separator split the path, and a leading one doesn't make it absolute: the
        // file lands below the destination.
        QTest::newRow("backslash separators")
            << record("/a\\b.txt", body("x")) << true << "a/b.txt" << QByteArray("x");
        QTest::newRow("backslashes all the way")
            << record("\\d\\e\\f.txt", body("y")) << true << "d/e/f.txt" << QByteArray("y");
        QTest::newRow("empty file as four zero bytes")
            << record("/e.txt", QByteArray(4, '\0')) << true << "e.txt" << QByteArray();
        QTest::newRow("dot component stays inside")
            << record("/./s/./t.txt", body("t")) << true << "s/t.txt" << QByteArray("t");
        QTest::newRow("later record completes")
            << record("/1.txt", body("one")) + record("/2.txt", body("two")) << true << "2.txt"
            << QByteArray("two");
    }
    void unpackHandWritten()
    {
        QFETCH(QByteArray, container);
        QFETCH(bool, result);
        QFETCH(QString, file);
        QFETCH(QByteArray, contents);
        const QString path = m_dir.filePath(QStringLiteral("in.pkg"));
        writeFile(path, container);
        const QString destination = m_dir.filePath(QStringLiteral("dest"));
        FolderCompressor compressor;
        QCOMPARE(compressor.unpackFileToFolder(path, destination), result);
        QCOMPARE(readFile(destination + "/" + file), contents);
    }

    void unpackRefusals_data()
    {
        QTest::addColumn<QByteArray>("container");
        // A refused package leaves none of the files it made, not even the whole
        // records before the refused one.
        QTest::addColumn<QString>("written");
        // The column before this one is empty in the rows below, as a refused package leaves no
        // file. This one holds the part of the message that tells which check refused it, so a row
        // can't pass by failing for another reason.
        QTest::addColumn<QString>("logged");
        const QByteArray first = record("/first.txt", body("1"));
        QTest::newRow("parent component") << first + record("/../evil.txt", body("e")) << "" << "Refused package entry outside the destination:";
        QTest::newRow("climbing from a sub-folder") << record("/a/../../evil.txt", body("e")) << "" << "Refused package entry outside the destination:";
        QTest::newRow("backslash parent") << record("\\..\\evil.txt", body("e")) << "" << "Refused package entry outside the destination:";
        // This path would end up inside the destination as b.txt, yet a ".." component is refused
        // wherever it leads.
        QTest::newRow("parent inside") << record("/a/../b.txt", body("e")) << "" << "Refused package entry outside the destination:";
        QTest::newRow("nothing but separators") << record("//", body("e")) << "" << "Refused package entry outside the destination:";
        QTest::newRow("empty path") << record("", body("e")) << "" << "Refused package entry outside the destination:";
        QTest::newRow("nested 16000 folders deep")
            << first + record(QString("/a").repeated(16000) + "/x.txt", body("e")) << ""
            << "Refused package entry nested deeper than 64 folders: /a/a/a";
        // One folder more than the 64 allowed. The row above meets the same check with a path of
        // 64012 bytes.
        QTest::newRow("nested 65 folders deep")
            << first + record(QString("/f").repeated(65) + "/x.txt", body("e")) << ""
            << "Refused package entry nested deeper than 64 folders: /f/f/f";
        QTest::newRow("absurd declared size")
            << record("/bomb.bin", be32(0xFFFFFFFFu) + zlibStream("hi")) << "" << "Refused package entry with an impossible size:";
        // The stream of "hi" inflates to 2 bytes. A declared 3 here and a declared 1 below are
        // both refused, so the length has to match exactly.
        QTest::newRow("declared size larger than the stream")
            << record("/long.bin", be32(3) + zlibStream("hi")) << "" << "Package entry does not decompress:";
        QTest::newRow("declared size smaller than the stream")
            << record("/short.bin", be32(1) + zlibStream("hi")) << "" << "Package entry does not decompress:";
        // A body of four bytes means an empty file if they are zero; a length of 5 with no stream
        // behind it is an error.
        QTest::newRow("four bytes declaring data") << record("/four.bin", be32(5)) << "" << "Package entry does not decompress:";
        QTest::newRow("body shorter than its length") << record("/tiny.bin", QByteArray(2, '\0')) << "" << "Package entry does not decompress:";
        // A package naming one file twice would keep whichever copy came last, silently.
        QTest::newRow("one file named twice") << first + record("/first.txt", body("2")) << ""
                                              << "Refused package: it names one file twice:";
        // Both spellings come down to s/t.txt once the separators and the dot are resolved, so
        // names have to be compared after that step.
        QTest::newRow("one file named twice, spelled apart")
            << record("/s/t.txt", body("t")) + record("\\s\\.\\t.txt", body("u")) << ""
            << "Refused package: it names one file twice:";
        // 0xFFFFFFFF is the count QDataStream writes for a null byte array, and it is reported as
        // damage, not as a cut end. The path count of 3 on the next row can't hold whole UTF-16
        // units.
        QTest::newRow("null body") << pathItem("/null.bin") + be32(0xFFFFFFFFu) << "" << "Package is damaged:";
        QTest::newRow("odd path count") << be32(3) + QByteArray("abc") + be32(4) + QByteArray(4, '\0') << "" << "Package is damaged:";
        QByteArray corrupt = body(QByteArray(5000, 'a') + QByteArray("differs"));
        // Bytes 0 to 3 are the length and bytes 4 and 5 the zlib header, so byte 8 lies in the
        // compressed data and the header stays intact.
        corrupt[8] = char(corrupt[8] ^ 0x55);
        QTest::newRow("corrupt body") << first + record("/corrupt.bin", corrupt) << "" << "Package entry does not decompress:";
        QByteArray badChecksum = body("checksum");
        // A zlib stream ends with an Adler-32 checksum. Flipping its last bit leaves data that
        // inflates but doesn't match the sum.
        badChecksum[badChecksum.size() - 1] = char(badChecksum[badChecksum.size() - 1] ^ 1);
        QTest::newRow("bad checksum") << record("/sum.bin", badChecksum) << "" << "Package entry does not decompress:";
        const QByteArray whole = record("/whole.txt", body("whole")) + record("/cut.txt", body("cut short"));
        // The cuts are counted from the start of the second record: 2 ends inside the path count,
        // 9 after 5 of the 16 path bytes, and 4 + 16 + 2 inside the body count. The whole first
        // record in front must not be kept.
        const qsizetype second = record("/whole.txt", body("whole")).size();
        QTest::newRow("truncated in the path count") << whole.left(second + 2) << "" << "Package is truncated:";
        QTest::newRow("truncated in the path") << whole.left(second + 9) << "" << "Package is truncated:";
        QTest::newRow("truncated in the body count") << whole.left(second + 4 + 16 + 2) << "" << "Package is truncated:";
        QTest::newRow("truncated in the body") << whole.left(whole.size() - 3) << "" << "Package is truncated:";
    }
    void unpackRefusals()
    {
        QFETCH(QByteArray, container);
        QFETCH(QString, written);
        QFETCH(QString, logged);
        const qint64 logStart = QFileInfo(m_log).size();
        const QString path = m_dir.filePath(QStringLiteral("in.pkg"));
        writeFile(path, container);
        // The destination sits one level down in box, so a file that climbs out by one folder
        // lands in box and one that climbs by two lands in m_dir. Both places are checked.
        const QString destination = m_dir.filePath(QStringLiteral("box/dest"));
        FolderCompressor compressor;
        QVERIFY(!compressor.unpackFileToFolder(path, destination));
        const QStringList expected = written.isEmpty() ? QStringList() : QStringList{written};
        QCOMPARE(tree(destination).keys(), expected);
        // Nothing landed beside or above the destination either.
        QCOMPARE(tree(m_dir.filePath(QStringLiteral("box"))).size(), expected.size());
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("evil.txt"))));
        // Reading from logStart leaves out the messages of earlier rows, which could hold the same
        // text.
        const QByteArray log = readFile(m_log).mid(logStart);
        QVERIFY2(log.contains(logged.toUtf8()), log.constData());
    }

    // The records of one package may inflate to a bounded total: each record below
    // the ratio limit, the package over the total is refused and leaves nothing.
    void totalInflatedSizeIsCapped()
    {
        // Three records of 1000 bytes inflate to 3000, so a limit of 2999 refuses the package and
        // 3000 accepts it: the limit itself is still allowed.
        const QByteArray records = record("/a.bin", body(QByteArray(1000, 'a'))) + record("/b.bin", body(QByteArray(1000, 'b')))
                                   + record("/c.bin", body(QByteArray(1000, 'c')));
        const QString path = m_dir.filePath(QStringLiteral("three.pkg"));
        writeFile(path, records);
        const qint64 logStart = QFileInfo(m_log).size();
        FolderCompressor compressor;
        compressor.setMaxTotalInflatedBytes(2999);
        const QString refused = m_dir.filePath(QStringLiteral("refused"));
        QVERIFY(!compressor.unpackFileToFolder(path, refused));
        QVERIFY(tree(refused).isEmpty());
        QVERIFY(readFile(m_log).mid(logStart).contains("inflate to more than"));

        compressor.setMaxTotalInflatedBytes(3000);
        const QString taken = m_dir.filePath(QStringLiteral("taken"));
        QVERIFY(compressor.unpackFileToFolder(path, taken));
        QCOMPARE(tree(taken).size(), 3);
    }

    // Beyond an allowance, what a package may inflate to grows with its own size: a few
    // hundred bytes of zeros declaring a thousandfold are refused before anything is
    // written; records that pack as real files do unpack at the same sizes.
    void inflationBoundBySize_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<bool>("refused");
        QByteArray noise(64 * 1024, Qt::Uninitialized);
        // A small linear congruential generator with a fixed seed, wrapping modulo 2^32. The top
        // byte is taken because the low bits of such a generator repeat quickly.
        quint32 state = 777;
        for (char &c : noise) {
            state = state * 1664525u + 1013904223u;
            c = char(state >> 24);
        }
        QByteArray text;
        for (int i = 0; text.size() < 64 * 1024; ++i)
            text += "<FirmwareFile Name=\"/S/F/" + QByteArray::number(i) + "/image.bin\"/>\n";
        QTest::newRow("zeros, a thousandfold") << QByteArray(64 * 1024, '\0') << true;
        QTest::newRow("noise") << noise << false;
        QTest::newRow("descriptor text") << text << false;
    }
    void inflationBoundBySize()
    {
        QFETCH(QByteArray, contents);
        QFETCH(bool, refused);
        const QString path = m_dir.filePath(QStringLiteral("packed.pkg"));
        writeFile(path, record("/a.bin", body(contents)));
        const qint64 logStart = QFileInfo(m_log).size();
        FolderCompressor compressor;
        // Lowered to 16 KiB so that 64 KiB of contents goes past it and the package's own size
        // decides: noise barely shrinks, so its package is about as large as its contents, while
        // zeros shrink to next to nothing.
        compressor.setInflationAllowanceBytes(16 * 1024);
        const QString destination = m_dir.filePath(QStringLiteral("dest"));
        QCOMPARE(compressor.unpackFileToFolder(path, destination), !refused);
        QCOMPARE(tree(destination).value(QStringLiteral("a.bin"), QByteArray()), refused ? QByteArray() : contents);
        if (refused) {
            const QByteArray log = readFile(m_log).mid(logStart);
            QVERIFY2(log.contains(QStringLiteral("Refused package: its records inflate to more than %1 bytes, %2 times "
                                                 "its size:")
                                      .arg(16 * 1024)
                                      .arg(FolderCompressor::MaxInflationRatio)
                                      .toUtf8()),
                     log.constData());
        }
    }

    // A package refused for what its records declare (more bytes or records than the
    // limits, a path outside, too deep or named twice, a size no stream reaches, a cut
    // end) is refused before any record is written: a file of the folder that its first
    // record would replace keeps its contents, and a package of a few megabytes never
    // has gigabytes written before its last records are seen.
    void refusedBeforeAnythingIsWritten_data()
    {
        QTest::addColumn<QByteArray>("after");  // the records after the one replacing keep.txt
        QTest::addColumn<QString>("logged");
        // keep.txt adds 12 bytes to these 5000, over the total of 4000 set in the test, and the
        // next row makes three records against a limit of 2. The rows after that stay within the
        // record limit, so their own defect has to be what is logged.
        QTest::newRow("more bytes than the total") << record("/big.bin", body(QByteArray(5000, '\0')))
                                                   << "Refused package: its records inflate to more than";
        QTest::newRow("more records than the limit") << record("/a.bin", body("a")) + record("/b.bin", body("b"))
                                                     << "Refused package: it holds more than";
        QTest::newRow("outside") << record("/../evil.txt", body("e")) << "Refused package entry outside the destination:";
        QTest::newRow("too deep") << record(QString("/f").repeated(65) + "/x.txt", body("e"))
                                  << "Refused package entry nested deeper than 64 folders:";
        QTest::newRow("named twice") << record("/keep.txt", body("again")) << "Refused package: it names one file twice:";
        // The declared 4294967295 bytes also exceed the total of 4000, yet the message about the
        // impossible size is expected, so the check of the total must not hide this one.
        QTest::newRow("impossible size") << record("/bomb.bin", be32(0xFFFFFFFFu) + zlibStream("hi"))
                                         << "Refused package entry with an impossible size:";
        QTest::newRow("cut short") << record("/cut.txt", body("cut short")).chopped(3) << "Package is truncated:";
    }
    void refusedBeforeAnythingIsWritten()
    {
        QFETCH(QByteArray, after);
        QFETCH(QString, logged);
        const QString destination = m_dir.filePath(QStringLiteral("dest"));
        writeFile(destination + "/keep.txt", "old contents");
        const QString path = m_dir.filePath(QStringLiteral("in.pkg"));
        writeFile(path, record("/keep.txt", body("new contents")) + after);
        const qint64 logStart = QFileInfo(m_log).size();
        FolderCompressor compressor;
        compressor.setMaxTotalInflatedBytes(4000);
        compressor.setMaxRecords(2);
        QVERIFY(!compressor.unpackFileToFolder(path, destination));
        QCOMPARE(tree(destination), (QMap<QString, QByteArray>{{"keep.txt", "old contents"}}));
        const QByteArray log = readFile(m_log).mid(logStart);
        QVERIFY2(log.contains(logged.toUtf8()), log.constData());
    }

    // Every record becomes a file: a package of more records than the limit is
    // refused and takes back the files it already made, at any depth.
    void recordCountIsCapped()
    {
        const QByteArray records = record("/a.bin", body("a")) + record("/sub/b.bin", body("b"))
                                   + record("/sub/deeper/c.bin", body("c"));
        const QString path = m_dir.filePath(QStringLiteral("three.pkg"));
        writeFile(path, records);
        const qint64 logStart = QFileInfo(m_log).size();
        FolderCompressor compressor;
        compressor.setMaxRecords(2);
        const QString refused = m_dir.filePath(QStringLiteral("refused"));
        QVERIFY(!compressor.unpackFileToFolder(path, refused));
        QVERIFY(tree(refused).isEmpty());
        QVERIFY(readFile(m_log).mid(logStart).contains("holds more than"));

        compressor.setMaxRecords(3);
        const QString taken = m_dir.filePath(QStringLiteral("taken"));
        QVERIFY(compressor.unpackFileToFolder(path, taken));
        QCOMPARE(tree(taken).size(), 3);
    }

    // A damaged record for a file that is already there must not cost the old file.
    void damagedRecordKeepsTheExistingFile()
    {
        const QString destination = m_dir.filePath(QStringLiteral("dest"));
        writeFile(destination + "/keep.txt", "old contents");
        // The declared length of 5000 is right and the damage sits in the compressed data, so it
        // shows when the record is inflated, not when the declared sizes are checked.
        QByteArray corrupt = body(QByteArray(5000, 'k'));
        corrupt[8] = char(corrupt[8] ^ 0x55);
        const QString path = m_dir.filePath(QStringLiteral("in.pkg"));
        writeFile(path, record("/keep.txt", corrupt));
        FolderCompressor compressor;
        QVERIFY(!compressor.unpackFileToFolder(path, destination));
        // Nothing else either: no half-written file beside it.
        QCOMPARE(tree(destination), (QMap<QString, QByteArray>{{"keep.txt", "old contents"}}));
    }

    // A link already in the package's folder under a name the package writes (a folder
    // or a file) is never written through, nor replaced: the package is refused and
    // says why, and what the link points at stays as it was.
    void linksInTheFolderAreNotWrittenThrough_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("toFolder");
        QTest::newRow("folder") << "sub" << true;
        QTest::newRow("folder deeper down") << "sub/deeper" << true;
        QTest::newRow("file") << "sub/b.bin" << false;
    }
    void linksInTheFolderAreNotWrittenThrough()
    {
        QFETCH(QString, link);
        QFETCH(bool, toFolder);
        const QString path = m_dir.filePath(QStringLiteral("in.pkg"));
        writeFile(path, record("/a.bin", body("a")) + record("/sub/b.bin", body("b"))
                            + record("/sub/deeper/c.bin", body("c")));
        const QString destination = m_dir.filePath(QStringLiteral("dest"));
        const QString outside = m_dir.filePath(QStringLiteral("outside"));
        writeFile(outside + "/kept.txt", "kept");
        // Makes the folders above the link but leaves the link's own name free, since QFile::link
        // can't create a link where something already stands.
        QVERIFY(QDir().mkpath(QFileInfo(destination + "/" + link).absolutePath()));
        const QString pointee = toFolder ? outside : outside + "/kept.txt";
        QVERIFY(QFile::link(pointee, destination + "/" + link));
        const qint64 logStart = QFileInfo(m_log).size();
        FolderCompressor compressor;
        QVERIFY(!compressor.unpackFileToFolder(path, destination));
        // Had a folder link been followed, b.bin or c.bin would show up in outside; had the file
        // link been followed, kept.txt would hold "b".
        QCOMPARE(tree(outside), (QMap<QString, QByteArray>{{"kept.txt", "kept"}}));
        QCOMPARE(QFileInfo(destination + "/" + link).symLinkTarget(), pointee);
        // the files it made before the link are taken back
        QVERIFY(!QFile::exists(destination + "/a.bin"));
        const QByteArray log = readFile(m_log).mid(logStart);
        QVERIFY2(log.contains("a link stands"), log.constData());
    }

    // Two unpackings of one package's records into one folder at the same moment (the
    // firmware page's read and an upload's): one refused half-way takes back only what
    // it made itself, never a file the other unpacked and goes on using.
    void simultaneousUnpackingsKeepEachOthersFiles()
    {
        QByteArray records;
        constexpr int count = 1500;
        for (int i = 0; i < count; ++i)
            records += record(QStringLiteral("/f%1.bin").arg(i), body(QByteArray::number(i)));
        const QString path = m_dir.filePath(QStringLiteral("many.pkg"));
        writeFile(path, records);
        // The same records and one more whose body does not inflate: refused at its
        // last record, after it wrote the others.
        QByteArray corrupt = body(QByteArray(5000, 'c') + QByteArray("differs"));
        corrupt[8] = char(corrupt[8] ^ 0x55);
        const QString damagedPath = m_dir.filePath(QStringLiteral("many-damaged.pkg"));
        writeFile(damagedPath, records + record(QStringLiteral("/last.bin"), corrupt));
        const QString destination = m_dir.filePath(QStringLiteral("dest"));
        for (int round = 0; round < 3; ++round) {
            // Each round starts without the folder. One that doesn't exist, as in the first round,
            // counts as removed.
            QVERIFY(QDir(destination).removeRecursively());
            FolderCompressor taken;
            FolderCompressor refused;
            std::atomic<int> ready{0};
            // -1 means not finished, apart from 0 for refused and 1 for unpacked. The threads just
            // store their results; the checks follow in the test's own thread, because a failing
            // QCOMPARE works by returning from the test function.
            std::atomic<int> takenResult{-1};
            std::atomic<int> refusedResult{-1};
            auto run = [&](FolderCompressor &compressor, const QString &package, std::atomic<int> &result) {
                // Each thread reports itself and then spins until the other has done so too, which
                // makes the two unpackings start nearly together.
                ++ready;
                while (ready.load() < 2) {
                }
                result = compressor.unpackFileToFolder(package, destination) ? 1 : 0;
            };
            // The threads use locals of this round, and destroying a joinable std::thread ends the
            // program, so no check that could return early may stand between here and the joins.
            // std::ref is needed because std::thread copies its arguments.
            std::thread first(run, std::ref(taken), path, std::ref(takenResult));
            std::thread second(run, std::ref(refused), damagedPath, std::ref(refusedResult));
            first.join();
            second.join();
            QCOMPARE(takenResult.load(), 1);
            QCOMPARE(refusedResult.load(), 0);
            const QMap<QString, QByteArray> files = tree(destination);
            QCOMPARE(files.size(), count);
            // The count above covers missing or extra files; the contents are sampled at every
            // 97th file, 16 of the 1500.
            for (int i = 0; i < count; i += 97)
                QCOMPARE(files.value(QStringLiteral("f%1.bin").arg(i)), QByteArray::number(i));
        }
    }

    void unpackMissingContainer()
    {
        FolderCompressor compressor;
        const QString destination = m_dir.filePath(QStringLiteral("dest"));
        QVERIFY(!compressor.unpackFileToFolder(m_dir.filePath(QStringLiteral("none.pkg")), destination));
    }

    void unpackIntoAFolderNamedLikeTheTarget()
    {
        const QString path = m_dir.filePath(QStringLiteral("in.pkg"));
        writeFile(path, record("/x", body("1")) + record("/y", body("2")));
        const QString destination = m_dir.filePath(QStringLiteral("dest"));
        // A folder stands where the first record wants its file. That record can't be written, and
        // y, the next one, must not be left behind either.
        QVERIFY(QDir().mkpath(destination + "/x"));
        FolderCompressor compressor;
        QVERIFY(!compressor.unpackFileToFolder(path, destination));
        QVERIFY(!QFile::exists(destination + "/y"));
    }

    void maxInflatedSizeCoversRealStreams()
    {
        // The most compressible input there is must stay within the bound.
        const QByteArray zeros(8 << 20, '\0');
        const QByteArray stream = zlibStream(zeros);
        // Deflate shrinks data by at most about 1032 to 1, and 8 MiB of zeros comes close to that.
        // A bound set too low would turn down packages that this class packs itself.
        QVERIFY(FolderCompressor::maxInflatedSize(quint64(stream.size())) >= quint64(zeros.size()));
        const QString source = m_dir.filePath(QStringLiteral("src"));
        writeFile(source + "/zeros.bin", zeros);
        const QString container = m_dir.filePath(QStringLiteral("out.pkg"));
        FolderCompressor compressor;
        QVERIFY(compressor.packFolderToFile(source, container));
        // No limits are set on this object, so the defaults have to let 8 MiB from a package of a
        // few KB pass.
        QVERIFY(compressor.unpackFileToFolder(container, m_dir.filePath(QStringLiteral("dest"))));
        QCOMPARE(QFileInfo(m_dir.filePath(QStringLiteral("dest/zeros.bin"))).size(), zeros.size());
    }

    void copyFolder()
    {
        const QString source = m_dir.filePath(QStringLiteral("src"));
        // Unlike packing, a copy takes hidden files and empty folders along.
        writeFile(source + "/.hidden", "h");
        writeFile(source + "/a/b/c.txt", "c");
        writeFile(source + "/B.txt", "b");
        QVERIFY(QDir().mkpath(source + "/empty"));
        const QString destination = m_dir.filePath(QStringLiteral("copy/of/it"));
        FolderCompressor compressor;
        QVERIFY(compressor.copyFolder(source, destination));
        QCOMPARE(tree(destination), tree(source));
        QVERIFY(QFileInfo(destination + "/empty").isDir());

        // A second copy into the same place meets an existing file and stops there.
        writeFile(source + "/B.txt", "changed");
        const qint64 logStart = QFileInfo(m_log).size();
        QVERIFY(!compressor.copyFolder(source, destination));
        QVERIFY(readFile(m_log).mid(logStart).contains("Failed to copy: " + QDir(source).absolutePath().toUtf8()));
        // An existing file is not overwritten: the copy keeps "b" although the source now holds
        // "changed".
        QCOMPARE(readFile(destination + "/B.txt"), QByteArray("b"));
        QVERIFY(!compressor.copyFolder(m_dir.filePath(QStringLiteral("missing")), destination));

        // Into a folder of its own: the copy holds the source as it was, once.
        const QMap<QString, QByteArray> before = tree(source);
        // The destination lies inside the source, so a copy that walked into its own output would
        // find inner within inner. The map taken before the call shows what belongs there.
        QVERIFY(compressor.copyFolder(source, source + "/inner"));
        QCOMPARE(tree(source + "/inner"), before);
    }

    // Runs after a failed test too. The folder is made again at the same path because m_dir keeps
    // that path for the whole run.
    void cleanup()
    {
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
    }

private:
    // Created once with the test object and deleted with it; cleanup renews the folder in between.
    QTemporaryDir m_dir;
    QString m_log;
};

} // namespace tst_FolderCompressor

using tst_FolderCompressor::TestFolderCompressor;
QTEST_GUILESS_MAIN(TestFolderCompressor)
#include "tst_FolderCompressor.moc"
