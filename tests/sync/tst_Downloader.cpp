/*
 * Checks when Downloader runs its worker thread and how that thread ends. A Downloader built while
 * both sync modes are stored starts at once; otherwise it stays idle until startCloudSync(), and a
 * second call keeps the same thread. Destroying it must end the thread and delete both thread and
 * worker before the destructor returns. The tests share one settings store, so the modes are
 * written before the step that depends on them, and cleanup() empties the store afterwards.
 */
#include <QtTest>

#include <QPointer>
#include <QSettings>
#include <QThread>

#include "sync/Downloader.h"
#include "sync/DownloaderPrivate.h"

class TestDownloader : public QObject
{
    Q_OBJECT
private:
    static QSettings store() { return QSettings(QStringLiteral("Pellam"), QStringLiteral("Kordane")); }

private slots:
    // Runs after every data row too; modes left behind would make the next Downloader start by
    // itself.
    void cleanup() { store().clear(); }

    void startRule_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<bool>("running");
        QTest::newRow("first start: no mode chosen") << QStringList() << false;
        QTest::newRow("firmware mode only") << QStringList{"firmwarefiles_SyncMode"} << false;
        QTest::newRow("parts-finder mode only") << QStringList{"partsfinderfiles_SyncMode"} << false;
        QTest::newRow("both modes") << QStringList{"firmwarefiles_SyncMode", "partsfinderfiles_SyncMode"} << true;
        QTest::newRow("both modes, empty texts")
            << QStringList{"firmwarefiles_SyncMode=", "partsfinderfiles_SyncMode="} << true;
        QTest::newRow("other keys do not count")
            << QStringList{"firmwarefiles_SyncMode", "Data/partsfinderfiles_SyncMode"} << false;
    }
    void startRule()
    {
        QFETCH(QStringList, keys);
        QFETCH(bool, running);
        for (const QString &key : keys) {
            // A trailing "=" asks for an empty text: "firmwarefiles_SyncMode=" splits into two
            // parts and stores an empty value, which shows that the key's presence counts, not its
            // text.
            const QStringList parts = key.split('=');
            store().setValue(parts.first(), parts.size() > 1 ? QString() : QStringLiteral("Auto-Download All"));
        }
        Downloader downloader;
        QCOMPARE(downloader.isWorkerRunning(), running);
    }

    void startCloudSyncStartsOnce()
    {
        Downloader downloader;
        QVERIFY(!downloader.isWorkerRunning());
        // Attached before the start, or the signal could be missed.
        QSignalSpy started(downloader.worker(), &DownloaderPrivate::started);
        // The first-start dialog stores both modes, then starts the sync.
        store().setValue("firmwarefiles_SyncMode", "Auto-Download Latest Only");
        store().setValue("partsfinderfiles_SyncMode", "Manual Download Only");
        downloader.startCloudSync();
        QVERIFY(downloader.isWorkerRunning());
        QTRY_COMPARE(started.count(), 1);
        QThread *thread = downloader.worker()->workerThread();
        downloader.startCloudSync();
        QVERIFY(downloader.isWorkerRunning());
        QCOMPARE(downloader.worker()->workerThread(), thread);
        // The worker lives on its own thread, not the caller's.
        QCOMPARE(downloader.worker()->thread(), downloader.worker()->workerThread());
        QVERIFY(downloader.worker()->workerThread() != QThread::currentThread());
    }

    void destructionStopsTheThread_data()
    {
        QTest::addColumn<bool>("start");
        QTest::newRow("never started") << false;
        QTest::newRow("running") << true;
    }
    void destructionStopsTheThread()
    {
        QFETCH(bool, start);
        auto downloader = std::make_unique<Downloader>();
        // QPointer turns null when its object is deleted, so both can be checked after the
        // Downloader is gone.
        QPointer<QThread> thread = downloader->worker()->workerThread();
        QPointer<DownloaderPrivate> worker = downloader->worker();
        QSignalSpy finished(thread.data(), &QThread::finished);
        if (start) {
            downloader->startCloudSync();
            QTRY_VERIFY(thread->isRunning());
        }
        downloader.reset();
        // Checked without running the event loop first, so a deletion still pending at this point
        // fails the test.
        QVERIFY(thread.isNull());
        QVERIFY(worker.isNull());
        QCOMPARE(finished.count(), start ? 1 : 0);
    }
};

QTEST_MAIN(TestDownloader)
#include "tst_Downloader.moc"
