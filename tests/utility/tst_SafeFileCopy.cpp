#include <QtTest>

#include <QRandomGenerator>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>

#include "utility/SafeFileCopy.h"

// Copies that fail while writing (the process's file size limit stops them) keep the
// earlier target: in the first write, in a later one, and in the buffered tail.
class TestSafeFileCopy : public QObject
{
    Q_OBJECT

private:
    static QByteArray randomBytes(qint64 size)
    {
        QByteArray bytes(size, '\0');
        QRandomGenerator random(7);
        for (char &byte : bytes)
            byte = char(random.bounded(256));
        return bytes;
    }

    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), qint64(bytes.size()));
    }

    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void copies()
    {
        QTemporaryDir dir;
        const QByteArray bytes = randomBytes(3 * 1024 * 1024 + 17);
        writeFile(dir.filePath("from"), bytes);
        writeFile(dir.filePath("to"), "earlier");
        QVERIFY(SafeFileCopy::copy(dir.filePath("from"), dir.filePath("to")));
        QCOMPARE(readFile(dir.filePath("to")), bytes);
        QString error;
        QVERIFY(!SafeFileCopy::copy(dir.filePath("missing"), dir.filePath("to"), &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(readFile(dir.filePath("to")), bytes);
    }

    void failedWriteKeepsTheTarget_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("limit");
        QTest::newRow("all buffered") << qint64(10 * 1024) << qint64(4096);
        QTest::newRow("first chunk") << qint64(300 * 1024) << qint64(4096);
        QTest::newRow("buffered tail") << qint64(1024 * 1024 + 100) << qint64(1024 * 1024 + 50);
    }

    void failedWriteKeepsTheTarget()
    {
        QFETCH(qint64, size);
        QFETCH(qint64, limit);
        QTemporaryDir dir;
        writeFile(dir.filePath("from"), randomBytes(size));
        writeFile(dir.filePath("to"), "earlier");

        struct rlimit saved {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        small.rlim_cur = rlim_t(limit);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool copied = SafeFileCopy::copy(dir.filePath("from"), dir.filePath("to"));
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);

        QVERIFY(!copied);
        QCOMPARE(readFile(dir.filePath("to")), QByteArray("earlier"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"from", "to"}));
    }
};

QTEST_MAIN(TestSafeFileCopy)
#include "tst_SafeFileCopy.moc"
