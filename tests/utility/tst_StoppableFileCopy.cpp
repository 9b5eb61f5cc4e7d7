#include <QtTest>

#include <QTemporaryDir>

#include <atomic>
#include <memory>
#include <thread>

#include "utility/StoppableFileCopy.h"

namespace tst_StoppableFileCopy {

// A copy that ends before its first byte (stopped before it began, or with no
// temporary file to be had beside its target) reports its failure: it never waits on
// itself, which would hold the export's thread and the close behind it for good.
class TestStoppableFileCopy : public QObject
{
    Q_OBJECT

private slots:
    void copyThatEndsBeforeItsFirstByteFails_data()
    {
        QTest::addColumn<bool>("stoppedFirst");
        QTest::newRow("stopped before it began") << true;
        QTest::newRow("no temporary file beside the target") << false;
    }
    void copyThatEndsBeforeItsFirstByteFails()
    {
        QFETCH(bool, stoppedFirst);
        QTemporaryDir dir;
        QFile source(dir.filePath("source.bin"));
        QVERIFY(source.open(QIODevice::WriteOnly));
        source.write(QByteArray(1000, 's'));
        source.close();
        const QString target = stoppedFirst ? dir.filePath("target.bin") : dir.filePath("missing/target.bin");
        auto copy = std::make_shared<StoppableFileCopy>();
        if (stoppedFirst)
            QVERIFY(copy->stop());
        // On a thread of its own: a copy that waits on itself must not hold the test.
        auto ended = std::make_shared<std::atomic<int>>(-1);
        auto why = std::make_shared<QString>();
        std::thread worker([copy, ended, why, from = source.fileName(), target] {
            QString error;
            const bool ok = copy->copy(from, target, &error);
            *why = error;
            ended->store(ok ? 1 : 0);
        });
        const bool done = QTest::qWaitFor([&] { return ended->load() >= 0; }, 60000);
        if (!done) {
            worker.detach();
            QFAIL("the copy did not end");
        }
        worker.join();
        QCOMPARE(ended->load(), 0);
        QVERIFY(!why->isEmpty());
        QVERIFY(!QFileInfo::exists(target));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"source.bin"});
    }
};

} // namespace tst_StoppableFileCopy

using tst_StoppableFileCopy::TestStoppableFileCopy;
QTEST_MAIN(TestStoppableFileCopy)
#include "tst_StoppableFileCopy.moc"
