#include <QtTest>

#include <QSaveFile>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>

#include "utility/SaveFileCommit.h"

// A write that fails only when the buffered tail is flushed (the process's file size
// limit stops it) is not put in place: the earlier file keeps its contents, no
// temporary file is left, and the failure is reported with its reason.
class TestSaveFileCommit : public QObject
{
    Q_OBJECT

private:
    static constexpr qint64 kPiece = 1024 * 1024;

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
    void commits_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("limit"); // 0: no limit
        QTest::addColumn<bool>("written");
        QTest::newRow("small write") << qint64(5000) << qint64(0) << true;
        QTest::newRow("small write, tail cut") << qint64(5000) << qint64(4096) << false;
        QTest::newRow("large write, tail cut") << qint64(1024 * 1024 + 100) << qint64(1024 * 1024 + 50) << false;
    }

    void commits()
    {
        QFETCH(qint64, size);
        QFETCH(qint64, limit);
        QFETCH(bool, written);
        QTemporaryDir dir;
        const QString path = dir.filePath("target");
        writeFile(path, "earlier");
        const QByteArray bytes(size, 'x');

        struct rlimit saved {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        if (limit > 0) {
            struct rlimit small = saved;
            small.rlim_cur = rlim_t(limit);
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        }
        QSaveFile file(path);
        const bool opened = file.open(QIODevice::WriteOnly);
        // Written in pieces of at most 1 MiB, as a copy does: the last piece stays in
        // the buffer, so every write reports success and only the flush fails.
        bool accepted = opened;
        for (qint64 at = 0; accepted && at < size; at += kPiece)
            accepted = file.write(bytes.mid(at, kPiece)) == qMin(kPiece, size - at);
        QString error;
        const bool committed = opened && SaveFileCommit::commit(file, &error);
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);

        QVERIFY(opened);
        QCOMPARE(committed, written);
        QCOMPARE(readFile(path), written ? bytes : QByteArray("earlier"));
        QCOMPARE(error.isEmpty(), written);
        QVERIFY(accepted); // the fault this guards against: the writes said yes
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"target"}));
        QVERIFY(!file.isOpen());
    }
};

QTEST_MAIN(TestSaveFileCommit)
#include "tst_SaveFileCommit.moc"
