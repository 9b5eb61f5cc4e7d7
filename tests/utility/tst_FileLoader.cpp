#include <QtTest>

#include <QBuffer>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>

#include <csignal>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TestEnvironment.h"
#include "TestLog.h"
#include "utility/FileLoader.h"
#include "utility/LibraryPaths.h"
#include "IsolatedRun.h"

namespace {
const char *const WriterChildVariable = "ORBANIS_FILELOADER_WRITER";
// The two indexes the child writes in turn, as files the parent wrote once: building
// them again in every one of the fifty sanitized children took most of the test's time.
const char *const WriterIndexAVariable = "ORBANIS_FILELOADER_INDEX_A";
const char *const WriterIndexBVariable = "ORBANIS_FILELOADER_INDEX_B";

// An index of `count` entries whose every value is `fill` repeated: two such indexes
// differ in every byte that matters, so a mix of both never parses as either.
QByteArray bigIndex(char fill, int count)
{
    QJsonObject list;
    const QString value = QString(200, QLatin1Char(fill));
    for (int i = 0; i < count; ++i)
        list.insert(QStringLiteral("S_F_%1.TovrekFirmware").arg(i, 6, 10, QLatin1Char('0')), value);
    QJsonObject index;
    index.insert(QStringLiteral("firmwarefiles"), list);
    return QJsonDocument(index).toJson(QJsonDocument::Indented);
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The child: for each delay in microseconds the parent sends (one line), forks a writer
// that rewrites the index with A and B in turn, kills it that long after its first write
// began, and answers "k" ("f" when the writer ended by itself: a write failed). Forking
// here, in a process that runs no thread, is safe and cheap; starting the sanitized test
// program afresh for each kill took most of the test's time.
int runWriterChild(const QString &path)
{
    const QByteArray a = readAll(qEnvironmentVariable(WriterIndexAVariable));
    const QByteArray b = readAll(qEnvironmentVariable(WriterIndexBVariable));
    if (a == "<missing>" || b == "<missing>")
        return 3;
    QByteArray line;
    char c = 0;
    while (::read(STDIN_FILENO, &c, 1) == 1) {
        if (c != '\n') {
            line.append(c);
            continue;
        }
        const unsigned delayUs = line.toUInt();
        line.clear();
        int began[2];
        if (::pipe(began) != 0)
            return 4;
        const pid_t writer = ::fork();
        if (writer < 0)
            return 4;
        if (writer == 0) {
            ::close(began[0]);
            for (int round = 0;; ++round) {
                if (round == 0)
                    ::write(began[1], "w", 1);
                if (!FileLoader::writeBufToFile(path, round % 2 ? a : b))
                    ::_exit(2);
            }
        }
        ::close(began[1]);
        char w = 0;
        const bool writing = ::read(began[0], &w, 1) == 1;
        ::close(began[0]);
        ::usleep(delayUs);
        ::kill(writer, SIGKILL);
        int status = 0;
        ::waitpid(writer, &status, 0);
        const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        ::write(STDOUT_FILENO, writing && killed ? "k" : "f", 1);
    }
    return 0;
}
} // namespace

class TestFileLoader : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(!TestLog::start().isEmpty()); }

    void load_data()
    {
        QTest::addColumn<QByteArray>("content");  // "<none>": no file at all
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QByteArray>("logged");
        QTest::newRow("missing") << QByteArray("<none>") << false << QByteArray("Cannot open file:");
        QTest::newRow("empty") << QByteArray() << false << QByteArray("Invalid JSON in file:");
        QTest::newRow("truncated") << QByteArray("{\"firmwarefiles\": {\"a\": \"/A/B") << false
                                   << QByteArray("Invalid JSON in file:");
        QTest::newRow("array") << QByteArray("[1, 2]") << false << QByteArray("the top level is not an object");
        QTest::newRow("object") << QByteArray("{\"firmwarefiles\": {}}") << true << QByteArray();
    }

    void load()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, ok);
        QFETCH(QByteArray, logged);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("index.json"));
        if (content != "<none>") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        const qint64 mark = TestLog::mark();
        QJsonDocument doc;
        QCOMPARE(FileLoader::loadJsonDocument(path, doc), ok);
        QCOMPARE(doc.isObject(), ok);
        const QByteArray log = TestLog::since(mark);
        if (!logged.isEmpty()) {
            QVERIFY2(log.contains(logged), log.constData());
            QVERIFY2(log.contains(path.toUtf8()), log.constData());
        }
    }

    void fileOverTheCapIsRefusedUnread()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("huge.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(FileLoader::MaxJsonBytes + 1));  // sparse: costs no disk
        file.close();
        const qint64 mark = TestLog::mark();
        QJsonDocument doc = QJsonDocument(QJsonObject{{QStringLiteral("kept"), 1}});
        QVERIFY(!FileLoader::loadJsonDocument(path, doc));
        QCOMPARE(doc.object().value(QStringLiteral("kept")).toInt(), 1);
        QVERIFY(TestLog::since(mark).contains("File too large:"));
    }

    // A bounded read takes what the device holds, up to the bound, from where it stands.
    void readAtMost_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("maxBytes");
        QTest::addColumn<int>("expected");
        QTest::newRow("empty") << 0 << 0 << 100 << 0;
        QTest::newRow("smaller than the bound") << 10 << 0 << 100 << 10;
        QTest::newRow("exactly the bound") << 100 << 0 << 100 << 100;
        QTest::newRow("one over the bound") << 101 << 0 << 100 << 100;
        QTest::newRow("far over the bound") << 200000 << 0 << 70000 << 70000;
        QTest::newRow("from the middle") << 100 << 40 << 100 << 60;
    }
    void readAtMost()
    {
        QFETCH(int, size);
        QFETCH(int, start);
        QFETCH(int, maxBytes);
        QFETCH(int, expected);
        QByteArray content(size, Qt::Uninitialized);
        for (int i = 0; i < size; ++i)
            content[i] = char('a' + i % 26);
        QBuffer buffer(&content);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        QVERIFY(buffer.seek(start));
        QCOMPARE(FileLoader::readAtMost(buffer, maxBytes), content.mid(start, expected));
    }

    void writeMakesTheFolderChainAndReplacesWhole()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a/b/c/index.json"));
        QVERIFY(FileLoader::writeBufToFile(path, "{\"x\": 1}"));
        QCOMPARE(readAll(path), QByteArray("{\"x\": 1}"));
        QVERIFY(FileLoader::writeBufToFile(path, "{}"));
        QCOMPARE(readAll(path), QByteArray("{}"));
        // No temporary file is left beside it.
        QCOMPARE(QDir(dir.filePath(QStringLiteral("a/b/c"))).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    void failedWriteKeepsTheOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("index.json"));
        QVERIFY(FileLoader::writeBufToFile(path, "old"));
        // A folder in the way of the target: the rename cannot succeed.
        const QString blocked = dir.filePath(QStringLiteral("blocked"));
        QVERIFY(QDir().mkpath(blocked + QStringLiteral("/inner")));
        const qint64 mark = TestLog::mark();
        QVERIFY(!FileLoader::writeBufToFile(blocked, "new"));
        QVERIFY(TestLog::since(mark).contains(blocked.toUtf8()));
        QVERIFY(QFileInfo(blocked).isDir());
        QCOMPARE(readAll(path), QByteArray("old"));
    }

    // A writer killed at any moment leaves the old or the new index, never a part.
    void killedWriterLeavesOldOrNew()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("FirmwareEntries.json"));
        const QByteArray a = bigIndex('a', 8000);
        const QByteArray b = bigIndex('b', 8000);
        QVERIFY(FileLoader::writeBufToFile(path, a));
        const QString fileA = dir.filePath(QStringLiteral("a.json"));
        const QString fileB = dir.filePath(QStringLiteral("b.json"));
        QVERIFY(FileLoader::writeBufToFile(fileA, a));
        QVERIFY(FileLoader::writeBufToFile(fileB, b));
        int sawA = 0;
        int sawB = 0;
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(WriterChildVariable), path);
        env.insert(QString::fromLatin1(WriterIndexAVariable), fileA);
        env.insert(QString::fromLatin1(WriterIndexBVariable), fileB);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted(60000));
        for (int run = 0; run < 50; ++run) {
            // Kill somewhere inside a write: the rounds take a few milliseconds.
            child.write(QByteArray::number(QRandomGenerator::global()->bounded(1000, 40000)) + '\n');
            while (child.bytesAvailable() < 1)
                QVERIFY2(child.waitForReadyRead(120000), qPrintable(QStringLiteral("run %1: no answer").arg(run)));
            QCOMPARE(child.read(1), QByteArray("k"));
            const QByteArray now = readAll(path);
            QVERIFY2(now == a || now == b, qPrintable(QStringLiteral("run %1: %2 bytes").arg(run).arg(now.size())));
            QJsonDocument doc;
            QVERIFY(FileLoader::loadJsonDocument(path, doc));
            (now == a ? sawA : sawB)++;
        }
        child.closeWriteChannel();
        QVERIFY(child.waitForFinished(120000));
        QCOMPARE(child.exitCode(), 0);
        qInfo() << "old/new after kill:" << sawA << sawB;
    }

    // A small write is buffered and only reaches the file when it is committed: a
    // failure there (here: the process's file size limit) keeps the old file too.
    void failedBufferedWriteKeepsTheOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("FirmwareEntries.json"));
        const QByteArray old = bigIndex('a', 2);
        QVERIFY(FileLoader::writeBufToFile(path, old));
        struct rlimit saved {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        small.rlim_cur = 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool written = FileLoader::writeBufToFile(path, bigIndex('b', 40));  // ~10 KB
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
        QVERIFY(!written);
        QCOMPARE(readAll(path), old);
    }

    // A full disk fails the write and keeps the old file (a tiny tmpfs; needs root).
    void fullDiskKeepsTheOldFile()
    {
        if (::geteuid() != 0)
            QSKIP("mounting a small tmpfs needs root");
        QTemporaryDir dir;
        const QByteArray mountPoint = dir.path().toUtf8();
        if (::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=64k") != 0)
            QSKIP(qPrintable(QStringLiteral("tmpfs not available here: %1").arg(QString::fromLocal8Bit(strerror(errno)))));
        auto unmount = qScopeGuard([&] { ::umount2(mountPoint.constData(), MNT_DETACH); });
        const QString path = dir.filePath(QStringLiteral("FirmwareEntries.json"));
        const QByteArray old = bigIndex('a', 10);
        QVERIFY(FileLoader::writeBufToFile(path, old));
        QVERIFY(!FileLoader::writeBufToFile(path, bigIndex('b', 2000)));  // ~450 KB
        QCOMPARE(readAll(path), old);
    }

    void oneLockPerIndexPath()
    {
        const QString a = QDir::tempPath() + QStringLiteral("/x/FirmwareEntries.json");
        QCOMPARE(&FileLoader::indexLock(a), &FileLoader::indexLock(QDir::tempPath() + QStringLiteral("/x/y/../FirmwareEntries.json")));
        QVERIFY(&FileLoader::indexLock(a) != &FileLoader::indexLock(QDir::tempPath() + QStringLiteral("/x/FixtureEntries.json")));
    }

    void clearPermissionsStaysInsideTheDataFolder()
    {
        const QString data = LibraryPaths::dataFolder();
        const QString inside = data + QStringLiteral("/Tovrek_Firmwares/S/F/V");
        QVERIFY(QDir().mkpath(inside));
        QFile hidden(inside + QStringLiteral("/.hidden"));
        QVERIFY(hidden.open(QIODevice::WriteOnly));
        hidden.close();
        QTemporaryDir outside;
        const QString outsideFile = outside.filePath(QStringLiteral("keep"));
        QFile keep(outsideFile);
        QVERIFY(keep.open(QIODevice::WriteOnly));
        keep.close();
        QVERIFY(QFile::setPermissions(outsideFile, QFile::ReadOwner));
        QVERIFY(QFile::link(outsideFile, inside + QStringLiteral("/link")));
        QVERIFY(QFile::setPermissions(inside + QStringLiteral("/.hidden"), QFile::ReadOwner));
        QVERIFY(QFile::setPermissions(inside, QFile::ReadOwner | QFile::ExeOwner));

        QVERIFY(!FileLoader::clearPermissionsRecursively(outside.path()));
        QVERIFY(!FileLoader::clearPermissionsRecursively(data));  // the data folder itself
        QVERIFY(!FileLoader::clearPermissionsRecursively(data + QStringLiteral("/missing")));
        QCOMPARE(QFile::permissions(outsideFile) & QFile::WriteOwner, QFile::Permissions());

        QVERIFY(FileLoader::clearPermissionsRecursively(data + QStringLiteral("/Tovrek_Firmwares/S")));
        QVERIFY(QFile::permissions(inside) & QFile::WriteOwner);
        QVERIFY(QFile::permissions(inside + QStringLiteral("/.hidden")) & QFile::ExeOwner);
        // The link's target, outside, keeps its rights.
        QCOMPARE(QFile::permissions(outsideFile) & (QFile::WriteOwner | QFile::ExeOwner), QFile::Permissions());
        QVERIFY(QDir(data + QStringLiteral("/Tovrek_Firmwares/S")).removeRecursively());
    }
};

int main(int argc, char **argv)
{
    IsolatedRun::ensure(argc, argv);
    const QString writerTarget = qEnvironmentVariable(WriterChildVariable);
    if (!writerTarget.isEmpty())
        return runWriterChild(writerTarget);
    QCoreApplication app(argc, argv);
    TestFileLoader test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_FileLoader.moc"
