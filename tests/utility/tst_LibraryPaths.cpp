/*
 * Pins down where the library folders and index files lie, and which entry paths and keys may
 * become a file path below a root. The expected folders are built from an environment variable,
 * while the resolving tests work in temporary roots of their own. An accepted path comes back
 * absolute and canonical, and a refused one comes back empty. The later tests cover what the text
 * of a path cannot show, symbolic links on disk, and how a refusal appears in the log.
 */
#include <QtTest>

#include "TestLog.h"
#include "utility/LibraryPaths.h"

class TestLibraryPaths : public QObject
{
    Q_OBJECT
private slots:
    void folders()
    {
        // The expectation is built from the same environment the code under test runs in, so no
        // fixed folder is assumed.
        const QString data = qEnvironmentVariable("ProgramData") + QStringLiteral("/Tovrek/Orbanis");
        QCOMPARE(LibraryPaths::dataFolder(), data);
        QCOMPARE(LibraryPaths::indexFile(LibraryPaths::Library::Firmware), data + "/cloud/FirmwareEntries.json");
        QCOMPARE(LibraryPaths::indexFile(LibraryPaths::Library::Fixture), data + "/cloud/FixtureEntries.json");
        QCOMPARE(LibraryPaths::indexFile(LibraryPaths::Library::PartsFinder), data + "/cloud/PartsFinderEntries.json");
        QCOMPARE(LibraryPaths::rootFor(LibraryPaths::Library::Firmware, Enums::LOCAL), data + "/Package/Tovrek_Firmwares");
        // LOCAL alone has its root below Package; these four sources share the other one, even
        // NONE.
        for (Enums::FileSource source : {Enums::CLOUD, Enums::DOWNLOADED, Enums::DELETED, Enums::NONE})
            QCOMPARE(LibraryPaths::rootFor(LibraryPaths::Library::Firmware, source), data + "/Tovrek_Firmwares");
    }

    void resolve_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");  // relative to the root; "-" refused
        QTest::newRow("package") << "/S/F/V" << "S_F_V.TovrekFirmware" << "/S/F/V/S_F_V.TovrekFirmware";
        QTest::newRow("folder") << "/S/F/V" << "" << "/S/F/V";
        // Dots within a name are harmless: "a..b" and "F.x" pass, as only a whole name of "." or
        // ".." is refused.
        QTest::newRow("names with blanks and dots") << "/S 1/F.x/1.2.0" << "a..b" << "/S 1/F.x/1.2.0/a..b";
        QTest::newRow("empty names") << "///" << "" << "-";
        QTest::newRow("up and up") << "/../.." << "" << "-";
        // Three names, so the count is right and the ".." itself must cause the refusal; "/../.."
        // above has only two names and would fail the count as well.
        QTest::newRow("up as version") << "/S/F/.." << "" << "-";
        QTest::newRow("dot") << "/S/./V" << "" << "-";
        QTest::newRow("two names") << "/S/F" << "" << "-";
        QTest::newRow("four names") << "/S/F/V/W" << "" << "-";
        QTest::newRow("no leading slash") << "S/F/V" << "" << "-";
        QTest::newRow("backslash") << "/S/F\\..\\../V" << "" << "-";
        // The NUL is appended as a QChar because a plain C string literal would end there, and the
        // row would then test the valid "/S/F/V".
        QTest::newRow("NUL in a name") << QStringLiteral("/S/F/V") + QChar(u'\0') << "" << "-";
        QTest::newRow("key climbing") << "/S/F/V" << "../../../x" << "-";
        QTest::newRow("key dot dot") << "/S/F/V" << ".." << "-";
        QTest::newRow("key with a slash") << "/S/F/V" << "a/b" << "-";
        QTest::newRow("key with a backslash") << "/S/F/V" << "a\\b" << "-";
    }

    void resolve()
    {
        QFETCH(QString, path);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QTemporaryDir root;
        // The temporary folder may itself be reached through a link, so the expected result starts
        // from its canonical path.
        const QString canonical = QFileInfo(root.path()).canonicalFilePath();
        // The 3 is the number of names the path must hold: "/S/F/V" fits, "/S/F" and "/S/F/V/W" do
        // not.
        const QString result = LibraryPaths::resolve(root.path(), path, 3, key);
        QCOMPARE(result, expected == "-" ? QString() : canonical + expected);
    }

    void symbolicLinksBelowTheRootAreRefused()
    {
        QTemporaryDir root;
        QTemporaryDir outside;
        QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("S/F"))));
        // The link's target exists and is a folder, so the refusals below come from the link and
        // not from a missing path.
        QVERIFY(QFile::link(outside.path(), root.filePath(QStringLiteral("S/F/V"))));
        QVERIFY(LibraryPaths::resolve(root.path(), QStringLiteral("/S/F/V"), 3).isEmpty());
        QVERIFY(LibraryPaths::resolve(root.path(), QStringLiteral("/S/F/V"), 3, QStringLiteral("k")).isEmpty());
        // The file "k" does not exist; its place below the link is enough to put it outside.
        QVERIFY(!LibraryPaths::isStrictlyInside(root.path(), root.filePath(QStringLiteral("S/F/V/k"))));
        QVERIFY(LibraryPaths::isStrictlyInside(root.path(), root.filePath(QStringLiteral("S/F"))));
        QVERIFY(!LibraryPaths::isStrictlyInside(root.path(), root.path()));
        // "S/../.." climbs out to the root's parent although its text begins with the root.
        QVERIFY(!LibraryPaths::isStrictlyInside(root.path(), root.filePath(QStringLiteral("S/../.."))));
        QVERIFY(!LibraryPaths::isStrictlyInside(root.path(), outside.path()));
        // Parts below a missing one, as many as an archive's entry name may hold, and
        // below a link: inside, and not.
        const QString deep = QStringLiteral("/a").repeated(30000);
        // 30000 parts make 60000 characters of which only "S" exists, so the check has to cope
        // with a long missing tail.
        QVERIFY(LibraryPaths::isStrictlyInside(root.path(), root.filePath(QStringLiteral("S")) + deep));
        QVERIFY(!LibraryPaths::isStrictlyInside(root.path(), root.filePath(QStringLiteral("S/F/V")) + deep));
        // A missing root resolves nothing.
        QVERIFY(LibraryPaths::resolve(root.filePath(QStringLiteral("missing")), QStringLiteral("/S/F/V"), 3).isEmpty());
    }

    // A refused name is quoted escaped in its log line: a key or entry path from outside
    // that holds a line break or an escape cannot fake or rewrite a line of the log.
    void refusalsAreLoggedOnOneLine()
    {
        TestLog::start();
        const qint64 mark = TestLog::mark();
        QTemporaryDir root;
        // Both calls must be refused to leave a log line: this path has four names, and the key
        // below contains a slash.
        QVERIFY(LibraryPaths::resolve(root.path(), "/S/F/V/W\n[INFO] forged path", 3).isEmpty());
        QVERIFY(LibraryPaths::resolve(root.path(), "/S/F/V", 3, "a/\x1b[2K\n[INFO] forged key").isEmpty());
        const QString log = QString::fromUtf8(TestLog::since(mark));
        // The doubled backslash looks for a backslash followed by "n" in the log, the escaped form
        // and not a line break.
        QVERIFY2(log.contains("/S/F/V/W\\n[INFO] forged path"), qPrintable(log));
        QVERIFY2(log.contains("a/\\x1b[2K\\n[INFO] forged key"), qPrintable(log));
        for (const QString &line : log.split('\n', Qt::SkipEmptyParts)) {
            QVERIFY2(!line.startsWith("[INFO] forged"), qPrintable(line));
            // Splitting has already taken the line breaks out, so this catches the other control
            // characters, such as a raw escape or carriage return.
            QVERIFY2(std::none_of(line.cbegin(), line.cend(), [](QChar c) { return c.category() == QChar::Other_Control; }),
                     qPrintable(line));
        }
    }
};

QTEST_GUILESS_MAIN(TestLibraryPaths)
#include "tst_LibraryPaths.moc"
