/*
 * Checks how FolderCompressor compresses, extracts and lists archives, how it finds its archiver,
 * and how it parses listing text. Some tests run the real 7za; others install a shell script in
 * its place, which writes its arguments and process id to files that the test then reads back. A
 * fresh application folder and source tree are built in one temporary folder before each test and
 * removed after it, so no test depends on what another left. The parser tests at the end hand
 * listing text straight to static functions and start no program.
 */
#include <QtTest>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

#include "platform/ApplicationFolder.h"
#include "utility/FolderCompressor.h"

// One namespace per test file: the area's test files are compiled together.
namespace tst_FolderCompressorArchiver {

// The 7-Zip commands with the real 7za, and with stand-in programs placed where
// the archiver is looked for first (application folder + "/7z/7za").
namespace {
// Missing parent folders are created, so callers can name nested paths directly. A failed check
// returns from this helper alone: the test is marked as failed, but its next lines still run.
void writeFile(const QString &path, const QByteArray &contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(contents);
}

// A file that cannot be opened yields "<missing>", so a comparison can tell an absent file from an
// empty one.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Maps each file's path relative to root to its contents, so two folders in different places
// compare equal when their files do. Folders themselves are not entered, so an empty one makes no
// difference.
QMap<QString, QByteArray> tree(const QString &root)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(root).relativeFilePath(path), readFile(path));
    }
    return files;
}
} // namespace

// A slot ending in _data supplies the rows for the slot of the same name, which reads the current
// row with QFETCH. Qt Test calls init() and cleanup() around each row, not just around each slot.
class TestFolderCompressorArchiver : public QObject
{
    Q_OBJECT
private:
    // Lives as long as the test object, so its path stays the same for all tests; only its
    // contents are renewed.
    QTemporaryDir m_dir;
    QString m_appFolder;
    QString m_source;

    // A stand-in archiver: records its arguments (one a line) and its process id,
    // then runs the given shell lines.
    void installStandIn(const QByteArray &body)
    {
        const QString program = m_appFolder + "/7z/7za";
        // "$$" is the shell's own process id, and printf repeats its format for each argument.
        // Both files are overwritten on each run, so they describe the latest run only. The paths
        // stand in double quotes for the shell, which keeps blanks in them intact.
        writeFile(program, "#!/bin/sh\n"
                           "echo $$ > \"" + m_dir.filePath("pid").toUtf8() + "\"\n"
                           "printf '%s\\n' \"$@\" > \"" + m_dir.filePath("args").toUtf8() + "\"\n"
                           + body);
        // Without the execute permission the lookup would pass the script over and take the 7za
        // from the PATH.
        QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // Makes sure the script is what will run; otherwise the test would go on to judge the real
        // archiver.
        QCOMPARE(FolderCompressor::archiverProgram(), program);
    }
    QStringList standInArguments()
    {
        QString text = QString::fromUtf8(readFile(m_dir.filePath("args")));
        // Drops the last newline, which would otherwise add an empty argument: "x\n-y\n" has to
        // give two items, not three.
        text.chop(1);
        return text.split('\n');
    }
    // A stand-in that compresses leaves an (empty) archive where it was told to.
    static QByteArray compressingStandIn() { return "[ \"$1\" = a ] && : > \"$3\"\nexit 0\n"; }
    // The archiver was asked to write `archive` into a work folder of its own beside
    // it, and the archive is in place now with the work folder gone.
    void checkCompressArguments(const QString &type, const QString &archive)
    {
        // Has to follow the compressFolder() call directly, since the next archiver run replaces
        // the recorded arguments.
        const QStringList arguments = standInArguments();
        QCOMPARE(arguments.size(), 5);
        QCOMPARE(arguments[0], QStringLiteral("a"));
        QCOMPARE(arguments[1], type);
        // Index 2 here is the script's "$3", the path at which it creates the empty archive.
        const QFileInfo written(arguments[2]);
        QCOMPARE(written.fileName(), archive);
        // For "s.zip" the archiver is given <m_dir>/.s.zip.<something>/s.zip, so the parent of the
        // work folder must be the folder the archive was meant for.
        QCOMPARE(QFileInfo(written.absolutePath()).absolutePath(), m_dir.path());
        QVERIFY(QFileInfo(written.absolutePath()).fileName().startsWith("." + archive + "."));
        QCOMPARE(arguments[3], m_source + "/*");
        QCOMPARE(arguments[4], QStringLiteral("-y"));
        QVERIFY(QFileInfo(m_dir.filePath(archive)).isFile());
        // The recorded path still names the work folder, which lets the test look for it after the
        // archive has been moved out.
        QVERIFY(!QFileInfo::exists(written.absolutePath()));
    }

private slots:
    // A failure here makes Qt Test skip all the test functions, so a missing 7za gives one clear
    // message instead of many unrelated failures.
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("7za")).isEmpty())
            QFAIL("7za (package p7zip-full) is needed");
    }

    void init()
    {
        QVERIFY(m_dir.isValid());
        m_appFolder = m_dir.filePath("app");
        QDir().mkpath(m_appFolder);
        // Must come before any archiver lookup, as it decides which "7z/7za" is tried first. The
        // new folder holds none, so a test that installs no script gets the 7za from the PATH.
        ApplicationFolder::setOverride(m_appFolder);
        // The blank in the name makes a path that is split into two arguments show up as a
        // failure.
        m_source = m_dir.filePath("source folder");
        writeFile(m_source + "/a.txt", "alpha");
        // The length 3 is given because the literal begins with a zero byte, at which a plain
        // string conversion would stop. The file is 3003 bytes long and holds bytes that are not
        // text.
        writeFile(m_source + "/sub/b.bin", QByteArray(3000, 'b') + QByteArray("\x00\x01\xff", 3));
        writeFile(m_source + "/sub/deeper/ünï.txt", "unicode name");
    }

    void cleanup()
    {
        ApplicationFolder::setOverride(QString());
        // This removes the temporary folder itself too, so it is created again for the next
        // init().
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
    }

    void roundTrip()
    {
        FolderCompressor compressor;
        const QString archive = m_dir.filePath("out dir/logs.zip");
        QDir().mkpath(QFileInfo(archive).absolutePath());
        QVERIFY(compressor.compressFolder(m_source, archive, ".zip"));
        // Zip files begin with the letters PK, so this checks the real format and not just the
        // file's name.
        QCOMPARE(readFile(archive).left(2), QByteArray("PK"));

        QStringList entries = compressor.listArchive(archive);
        // The order of the listing is the archiver's own, so it is sorted before comparing.
        // Folders are expected as entries of their own, "sub" as well as "sub/b.bin".
        entries.sort();
        QCOMPARE(entries, (QStringList{"a.txt", "sub", "sub/b.bin", "sub/deeper", "sub/deeper/ünï.txt"}));

        const QString destination = m_dir.filePath("extracted");
        QVERIFY(compressor.extractArchive(archive, destination));
        QCOMPARE(tree(destination), tree(m_source));
        // The listing is parsed in memory: nothing is left in the current folder.
        QVERIFY(!QFile::exists(QDir::current().filePath("command_output.txt")));
    }

    // An archive may declare millions of entries in a few kilobytes, and the listing
    // says a few hundred bytes of each: one that declares more entries than a package
    // may hold, or whose listing is larger than such a package's, is refused as the
    // listing comes, never kept whole.
    void oversizedListingsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("entries"); // -1: refused
        // Returns a shell line, not the listing itself: the script prints a Path line, an
        // Attributes line and a blank line for each number, so count 2 lists f1 and f2.
        const auto listing = [](int count) {
            return "seq " + QByteArray::number(count) + " | awk '{print \"Path = f\" $1; print \"Attributes = A\"; print \"\"}'\n";
        };
        QTest::newRow("as many entries as allowed") << listing(FolderCompressor::MaxArchiveEntries)
                                                    << FolderCompressor::MaxArchiveEntries;
        QTest::newRow("one entry more") << listing(FolderCompressor::MaxArchiveEntries + 1) << -1;
        // One endless line of the letter x holds no entry at all, so only the limit on the
        // listing's size can refuse it.
        QTest::newRow("a listing of 70 MB") << QByteArray("head -c 70000000 /dev/zero | tr '\\0' x\n") << -1;
    }
    void oversizedListingsAreRefused()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, entries);
        installStandIn(body);
        FolderCompressor compressor;
        // Starts as the opposite of the expected result, so a call that never sets it fails the
        // test. For a refused row it starts true and must become false.
        bool ok = entries < 0;
        const QList<FolderCompressor::ArchiveEntry> listed = compressor.listArchiveEntries(m_dir.filePath("any.zip"), &ok);
        QCOMPARE(ok, entries >= 0);
        // A refused listing gives an empty list, not the entries read so far: qMax(-1, 0) is 0.
        QCOMPARE(listed.size(), qMax(entries, 0));
        QCOMPARE(compressor.listArchive(m_dir.filePath("any.zip")).size(), qMax(entries, 0));
    }

    // Extraction has to work although the name ends in ".zip" and the contents are 7z, so the
    // format cannot be taken from the name.
    void sevenZipType()
    {
        FolderCompressor compressor;
        QVERIFY(compressor.compressFolder(m_source, m_dir.filePath("box.7z"), ".7z"));
        // The ".zip" ending is added whatever the type; the contents are 7z.
        QCOMPARE(readFile(m_dir.filePath("box.7z.zip")).left(6), QByteArray("7z\xBC\xAF\x27\x1C", 6));
        const QString destination = m_dir.filePath("x");
        QVERIFY(compressor.extractArchive(m_dir.filePath("box.7z.zip"), destination));
        QCOMPARE(tree(destination), tree(m_source));
    }

    void zipNameRule_data()
    {
        // The name handed to compressFolder(); the second column is the name that must be on disk
        // afterwards. An ending that is already ".zip" in any case is left alone, and any other
        // name gets ".zip" appended.
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("archive");
        QTest::newRow("no ending") << "logs" << "logs.zip";
        QTest::newRow("upper-case ending kept") << "LOGS.ZIP" << "LOGS.ZIP";
        QTest::newRow("mixed case kept") << "Logs.Zip" << "Logs.Zip";
        QTest::newRow("other ending") << "logs.tar" << "logs.tar.zip";
    }
    void zipNameRule()
    {
        QFETCH(QString, output);
        QFETCH(QString, archive);
        installStandIn(compressingStandIn());
        FolderCompressor compressor;
        QVERIFY(compressor.compressFolder(m_source, m_dir.filePath(output), ".zip"));
        checkCompressArguments("-tzip", archive);
    }

    // Each check reads the arguments of the run just before it, so the calls and checks must stay
    // in pairs.
    void argumentLists()
    {
        installStandIn(compressingStandIn());
        FolderCompressor compressor;
        QVERIFY(compressor.compressFolder(m_source, m_dir.filePath("s.zip"), ".7z"));
        checkCompressArguments("-t7z", "s.zip");
        QVERIFY(compressor.extractArchive(m_dir.filePath("in.zip"), m_dir.filePath("dest dir")));
        // The "-o" switch and its folder form a single argument, with no blank between them and a
        // slash at the end.
        QCOMPARE(standInArguments(), (QStringList{"x", m_dir.filePath("in.zip"), "-o" + m_dir.filePath("dest dir") + "/", "-y"}));
        // The script prints nothing and exits with 0, so the listing succeeds with no entries.
        QCOMPARE(compressor.listArchive(m_dir.filePath("in.zip")), QStringList());
        QCOMPARE(standInArguments(), (QStringList{"l", "-ba", "-slt", "-sccUTF-8", m_dir.filePath("in.zip")}));
    }

    void refusedBeforeRunning()
    {
        // This script would report success if it were started, so the refusals below must come
        // from checks made beforehand.
        installStandIn("exit 0\n");
        FolderCompressor compressor;
        QVERIFY(!compressor.compressFolder(m_dir.filePath("missing"), m_dir.filePath("o.zip"), ".zip"));
        // An unknown type would run the archiver without arguments, which "succeeds".
        QVERIFY(!compressor.compressFolder(m_source, m_dir.filePath("o.zip"), ".rar"));
        // The script writes "args" on each run, so its absence shows that neither call started it.
        QVERIFY(!QFile::exists(m_dir.filePath("args")));
    }

    void corruptArchive()
    {
        // Begins with the signature of a zip entry, so the file looks like a zip at first and
        // fails only when read further. The blank after \x04 also ends the hexadecimal escape.
        writeFile(m_dir.filePath("bad.zip"), "PK\x03\x04 this is not an archive at all");
        FolderCompressor compressor;
        QVERIFY(!compressor.extractArchive(m_dir.filePath("bad.zip"), m_dir.filePath("dest")));
        QCOMPARE(compressor.listArchive(m_dir.filePath("bad.zip")), QStringList());
        QVERIFY(!compressor.extractArchive(m_dir.filePath("missing.zip"), m_dir.filePath("dest")));
        QCOMPARE(compressor.listArchive(m_dir.filePath("missing.zip")), QStringList());
    }

    void exitCodeChecked_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::newRow("warning exit") << QByteArray("exit 1\n");
        // Prints a valid Path line before failing, so the empty listing expected below shows that
        // output from a failed run is thrown away.
        QTest::newRow("fatal exit") << QByteArray("echo 'Path = x' ; echo broken >&2 ; exit 2\n");
        // The shell kills itself, so the process ends without an exit code of its own, which must
        // count as a failure too.
        QTest::newRow("killed by a signal") << QByteArray("kill -9 $$\n");
    }
    void exitCodeChecked()
    {
        QFETCH(QByteArray, script);
        installStandIn(script);
        FolderCompressor compressor;
        QVERIFY(!compressor.compressFolder(m_source, m_dir.filePath("o.zip"), ".zip"));
        QVERIFY(!compressor.extractArchive(m_dir.filePath("in.zip"), m_dir.filePath("dest")));
        QCOMPARE(compressor.listArchive(m_dir.filePath("in.zip")), QStringList());
    }

    void listingReadWhole()
    {
        // A long listing arrives in many chunks and after a while; all of it counts.
        installStandIn("sleep 1\n"
                       "i=0; while [ $i -lt 3000 ]; do printf 'Path = dir\\\\file%d.txt\\nSize = 1\\n\\n' $i; "
                       "i=$((i+1)); done\n");
        FolderCompressor compressor;
        const QStringList entries = compressor.listArchive(m_dir.filePath("big.zip"));
        QCOMPARE(entries.size(), 3000);
        // The printf in the script turns its doubled backslash into a single one, so the line
        // reads "dir\file0.txt", and the parser then makes the backslash a slash.
        QCOMPARE(entries.first(), QStringLiteral("dir/file0.txt"));
        QCOMPARE(entries.last(), QStringLiteral("dir/file2999.txt"));
    }

    void timeOutKillsTheArchiver()
    {
        // With exec, sleep takes over the shell's process and keeps the recorded id. Without it,
        // killing the shell would leave sleep running as a separate process.
        installStandIn("exec sleep 60\n");
        FolderCompressorTimings timings;
        timings.waitSliceMs = 150;
        timings.waitCount = 2;
        FolderCompressor compressor(timings);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!compressor.extractArchive(m_dir.filePath("in.zip"), m_dir.filePath("dest")));
        // The script sleeps for 60 seconds, so returning within 20 shows that the call gave up
        // instead of waiting for the script to end. The wide margin allows for slow machines.
        QVERIFY2(clock.elapsed() < 20000, "the wait is bounded");
        bool ok = false;
        const pid_t pid = pid_t(readFile(m_dir.filePath("pid")).trimmed().toInt(&ok));
        // The text "<missing>" fails the conversion, and an id of 0 would make kill() address the
        // test's own process group.
        QVERIFY(ok && pid > 0);
        // Signal 0 delivers nothing and only asks whether the process exists. A killed process
        // that has not been waited for still exists, so this also checks the reaping.
        QVERIFY2(::kill(pid, 0) != 0, "the archiver was killed and reaped");

        QVERIFY(!compressor.compressFolder(m_source, m_dir.filePath("o.zip"), ".zip"));
        QCOMPARE(compressor.listArchive(m_dir.filePath("in.zip")), QStringList());
    }

    void archiverLookup()
    {
        // Without a program in the application folder, the PATH's 7za is used.
        QCOMPARE(FolderCompressor::archiverProgram(), QStandardPaths::findExecutable("7za"));
        // A non-executable file there is passed over.
        writeFile(m_appFolder + "/7z/7za", "not a program");
        // Takes the execute permission away explicitly, so the result does not depend on the
        // defaults for new files.
        QFile::setPermissions(m_appFolder + "/7z/7za", QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QCOMPARE(FolderCompressor::archiverProgram(), QStandardPaths::findExecutable("7za"));
    }

    // A link in an archive makes a name that stands for another file, perhaps outside
    // the folder: it is seen in the listing of every archive type the archiver opens
    // (it opens by content, whatever the name ends in). The archives here are written
    // by the archiver itself, links stored as links.
    void linksListed_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("entry");
        QTest::newRow("zip, symbolic link") << "-tzip" << "link";
        QTest::newRow("7z, symbolic link") << "-t7z" << "link";
        QTest::newRow("tar, symbolic link") << "-ttar" << "link";
        QTest::newRow("tar, hard link") << "-ttar" << "hard";
    }
    void linksListed()
    {
        QFETCH(QString, type);
        QFETCH(QString, entry);
        const QString outside = m_dir.filePath("outside.txt");
        writeFile(outside, "not for the archive");
        QVERIFY(QFile::link(outside, m_source + "/link"));
        // The system call is used because QFile::link() makes symbolic links on Unix. Afterwards
        // "hard" and "a.txt" are two names for the same file.
        QVERIFY(::link(QFile::encodeName(m_source + "/a.txt").constData(),
                       QFile::encodeName(m_source + "/hard").constData())
                == 0);
        const QString archive = m_dir.filePath("bank.zip");
        QProcess archiver;
        // Runs 7za directly because the links must be stored as links, which "-snl" and "-snh" ask
        // for and compressFolder() does not. The archive is named bank.zip for the 7z and tar rows
        // as well, so the listing must go by content.
        archiver.start(QStandardPaths::findExecutable("7za"),
                       {"a", "-snl", "-snh", type, archive, m_source + "/a.txt", m_source + "/link", m_source + "/hard",
                        m_source + "/sub"});
        QVERIFY(archiver.waitForFinished(120000));
        QCOMPARE(archiver.exitCode(), 0);

        FolderCompressor compressor;
        bool ok = false;
        const QList<FolderCompressor::ArchiveEntry> listed = compressor.listArchiveEntries(archive, &ok);
        QVERIFY(ok);
        QStringList links;
        QStringList names;
        for (const FolderCompressor::ArchiveEntry &listedEntry : listed) {
            names.append(listedEntry.path);
            if (listedEntry.isLink())
                links.append(listedEntry.path);
        }
        // Checked before the links, so a failure tells an entry that is absent from the listing
        // apart from one that is listed but not recognised as a link.
        QVERIFY2(names.contains(entry), qPrintable(names.join(", ")));
        QVERIFY2(links.contains(entry), qPrintable(links.join(", ")));
        QVERIFY(names.contains("a.txt"));
        // Although "hard" shares its contents, a.txt must be listed as a plain file.
        QVERIFY(!links.contains("a.txt"));
        QVERIFY(!links.contains("sub/b.bin"));
    }

    // Each listing line is "key = value"; a link is told by the type letter of its
    // mode, or by the target a tar listing names.
    void parseListEntries_data()
    {
        QTest::addColumn<QString>("listing");
        QTest::addColumn<QStringList>("links");
        QTest::newRow("zip attributes")
            << "Path = l\nAttributes =  lrwxrwxrwx\n\nPath = f\nAttributes =  -rw-r--r--\n" << QStringList{"l"};
        // The mode follows the attribute letter and a blank here, so the type letter is not the
        // first character of the value.
        QTest::newRow("7z attributes") << "Path = l\nAttributes = A lrwxrwxrwx\n" << QStringList{"l"};
        QTest::newRow("folder") << "Path = d\nAttributes = D drwxr-xr-x\n" << QStringList();
        QTest::newRow("tar mode and target")
            << "Path = l\nMode = lrwxrwxrwx\nSymbolic Link = /etc\nHard Link = \n" << QStringList{"l"};
        QTest::newRow("tar target alone") << "Path = l\nSymbolic Link = ../x\n" << QStringList{"l"};
        QTest::newRow("tar mode alone") << "Path = l\nMode = lrw-r--r--\n" << QStringList{"l"};
        QTest::newRow("tar hard link")
            << "Path = h\nMode = -rw-r--r--\nSymbolic Link = \nHard Link = /etc/passwd\n" << QStringList{"h"};
        QTest::newRow("tar mode, carriage return") << "Path = l\r\nMode = lrwxrwxrwx\r\n" << QStringList{"l"};
        QTest::newRow("tar plain file")
            << "Path = f\r\nMode = -rw-r--r--\r\nSymbolic Link = \r\nHard Link = \r\n" << QStringList();
        // A key that comes before the first Path belongs to no entry, so its target must not be
        // carried over to "f".
        QTest::newRow("a key before any path") << "Symbolic Link = /etc\nPath = f\n" << QStringList();
        // The mode that marks "l" as a link comes only after 50000 plain Attributes lines, so a
        // later line must still count. The 50000 Mode lines for "f" must leave it a plain file.
        QTest::newRow("attributes stated many times")
            << "Path = l\n" + QString("Attributes = A\n").repeated(50000) + "Attributes = A lrwxrwxrwx\nPath = f\n"
                   + QString("Mode = -rw-r--r--\n").repeated(50000)
            << QStringList{"l"};
    }
    void parseListEntries()
    {
        QFETCH(QString, listing);
        QFETCH(QStringList, links);
        QStringList found;
        for (const FolderCompressor::ArchiveEntry &entry : FolderCompressor::parseListEntries(listing)) {
            if (entry.isLink())
                found.append(entry.path);
        }
        QCOMPARE(found, links);
    }

    // What an entry unpacks to, as the listing states it, and whether it is a folder:
    // an export checks them before it unpacks anything. A size the listing leaves
    // empty, or one no file can have, counts as not stated.
    void listedSizesAndFolders_data()
    {
        QTest::addColumn<QString>("listing");
        QTest::addColumn<qlonglong>("size");
        QTest::addColumn<bool>("folder");
        // The size is the unpacked one, here 64 * 1024 * 1024 bytes; the much smaller packed size
        // must not replace it.
        QTest::newRow("zip file") << "Path = a\nFolder = -\nSize = 67108864\nPacked Size = 78757\n" << 67108864ll << false;
        QTest::newRow("zip folder") << "Path = d\nFolder = +\nSize = 0\nAttributes = D drwxr-xr-x\n" << 0ll << true;
        QTest::newRow("7z folder by its attribute") << "Path = d\nSize = 0\nAttributes = D\n" << 0ll << true;
        QTest::newRow("7z file attributes") << "Path = a\nSize = 3\nAttributes = A -rw-r--r--\n" << 3ll << false;
        QTest::newRow("tar folder by its mode") << "Path = d\r\nSize = 0\r\nMode = drwxr-xr-x\r\n" << 0ll << true;
        QTest::newRow("gzip of unknown size") << "Path = a\nSize = \nPacked Size = 100\n" << -1ll << false;
        // "Packed Size" ends in "Size" but is a different key, so the size stays at -1, the value
        // for not stated.
        QTest::newRow("no size line") << "Path = a\nPacked Size = 100\n" << -1ll << false;
        QTest::newRow("negative") << "Path = a\nSize = -3\n" << -1ll << false;
        // The largest signed 64-bit number is 9223372036854775807, so this value cannot be
        // converted and must not wrap round to a false size.
        QTest::newRow("beyond 64 bits") << "Path = a\nSize = 99999999999999999999\n" << -1ll << false;
    }
    void listedSizesAndFolders()
    {
        QFETCH(QString, listing);
        QFETCH(qlonglong, size);
        QFETCH(bool, folder);
        const QList<FolderCompressor::ArchiveEntry> entries = FolderCompressor::parseListEntries(listing);
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().size, size);
        QCOMPARE(entries.first().isFolder(), folder);
    }

    void parseListOutput_data()
    {
        QTest::addColumn<QString>("listing");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("blanks around the equals sign")
            << "Path = dir\\f.txt\nSize = 3\n" << QStringList{"dir/f.txt"};
        // The carriage return at the end of a line is dropped, while the blank inside "b c.txt"
        // belongs to the name and stays.
        QTest::newRow("carriage returns and several entries")
            << "Path = a\r\nFolder = +\r\n\r\nPath = a\\b c.txt\r\n" << QStringList{"a", "a/b c.txt"};
        QTest::newRow("only the first equals sign splits")
            << "Path = x=y.txt\n" << QStringList{"x=y.txt"};
        // Blanks around the equals sign are optional, so "Path=tight" counts. Blanks before the
        // key are not skipped, so the indented line is ignored, as is the lower-case "path".
        QTest::newRow("other keys ignored, case-sensitive")
            << "path = no\nPacked Size = 1\n  Path = indented\nPath=tight\n" << QStringList{"tight"};
        QTest::newRow("nothing") << "" << QStringList();
    }
    void parseListOutput()
    {
        QFETCH(QString, listing);
        QFETCH(QStringList, entries);
        QCOMPARE(FolderCompressor::parseListOutput(listing), entries);
    }
};

} // namespace tst_FolderCompressorArchiver

using tst_FolderCompressorArchiver::TestFolderCompressorArchiver;
// Supplies main() with a QCoreApplication, so the tests run without a display. The .moc include
// after it is needed because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestFolderCompressorArchiver)
#include "tst_FolderCompressorArchiver.moc"
