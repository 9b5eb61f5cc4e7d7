/*
 * Drives the Downloader front object and checks what its pages would see: when the worker thread
 * starts and stops, which worker signal each request becomes, and which notifications come back.
 * Requests go through the front object to a DownloaderPrivate on its own thread, and its reports
 * return as the front object's signals, recorded by spies. Only the full run needs the blob
 * emulator; the other tests that build a Downloader give it an address where nothing listens.
 * Before each row init empties the settings and the data folder, and the sync modes stored there
 * decide whether building a Downloader already starts its worker.
 */
#include <QtTest>

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSettings>
#include <QThread>

#include "BlobEmulator.h"
#include "FakeReachability.h"
#include "RecordingGdtfLibrary.h"
#include "communication/NetworkChecker.h"
#include "cloud/Downloader.h"
#include "cloud/DownloaderPrivate.h"
#include "utility/LibraryPaths.h"

namespace {
// The blobs are put into this container while the manifest's addresses come from the emulator
// endpoint's containerUrl(), so both must name the same container or the run finds no lists.
const QString Container = QStringLiteral("orbanis");

// The member named listKey is written even when entries is empty: a list without it counts as
// malformed, while an empty object is a valid list with nothing to fetch.
QByteArray listDocument(const QString &listKey, const QJsonObject &entries)
{
    return QJsonDocument(QJsonObject{{listKey, entries}, {"Last-Modified", "Sat, 12 Dec 2026 10:00:00 GMT"}}).toJson();
}
} // namespace

class TestDownloader : public QObject
{
    Q_OBJECT

    BlobEmulator m_emulator;
    // Set once for the whole class. Only runThroughTheFrontObject reads it, so without an emulator
    // that test alone is skipped, with m_whyNoEmulator as the reason.
    bool m_emulatorUp = false;
    QString m_whyNoEmulator;
    // Handed to each Downloader as a raw pointer, like m_gdtf, so both must outlive it. Each test
    // keeps its Downloader in a local, which is gone before cleanup() resets these two.
    std::unique_ptr<NetworkChecker> m_network;
    std::unique_ptr<RecordingGdtfLibrary> m_gdtf;
    // Short waits in milliseconds, so that the update check ticks many times within a test.
    DownloaderTimings m_timings{2000, 3600000, 50, 20};

    // Every call opens the settings anew under the same names. QSettings objects of one process
    // share their values, so a value set through one temporary is seen by the next.
    static QSettings store() { return QSettings(QStringLiteral("Pellam"), QStringLiteral("Kordane")); }
    // Both keys are needed for the worker to start with its Downloader. Called before make() the
    // worker is running when make() returns; called after it, the worker waits for
    // startCloudSync().
    static void storeModes()
    {
        store().setValue("firmwarefiles_SyncMode", "Auto-Download All");
        store().setValue("partsfinderfiles_SyncMode", "Auto-Download All");
        store().sync();
    }

    // A front object whose worker talks to the given endpoint.
    std::unique_ptr<Downloader> make(const CloudEndpoint &endpoint)
    {
        return std::make_unique<Downloader>(m_timings, endpoint, m_network.get(), m_gdtf.get());
    }
    // Nothing listens there: every run ends at once with "Unable to connect".
    static CloudEndpoint deadEndpoint() { return CloudEndpoint::injected(QUrl("http://127.0.0.1:9/none")); }

    // Fills the container with a manifest of the given version, its four lists and one firmware
    // package. Calling it again overwrites the same blobs, so each row of the full run sets its
    // own version.
    void putCloud(const QString &version)
    {
        const QString container = m_emulator.endpoint().containerUrl().toString();
        // Both places are filled by one arg() call, which replaces them in a single pass: a
        // percent sign inside the container address is not taken for a place of its own.
        const QString xml = QStringLiteral(
            "<Quarvo><Revision Version=\"%2\" SoftwareDownloadUrl=\"https://example.invalid/get\" "
            "FirmwareEntries_v220Url=\"%1/lists/FirmwareEntries.json\" FixtureEntriesUrl=\"%1/lists/FixtureEntries.json\" "
            "GDTFEntriesUrl=\"%1/lists/GDTFEntries.json\" PartsFinderEntriesUrl=\"%1/lists/PartsFinderEntries.json\" "
            "FirmwareBasePath=\"Firmwares\" FixtureBasePath=\"Fixtures\" PartsFinderBasePath=\"PartsFinders\" "
            "GDTFBasePath=\"GDTFs\"/><SoftwareNotifyText>Get it now</SoftwareNotifyText></Quarvo>")
                                .arg(container, version);
        QVERIFY(m_emulator.putBlob(Container, "Quarvo.xml", xml.toUtf8()));
        // The package's blob name is the manifest's base path, the entry's path and the key:
        // "Firmwares" + "/S/F/1.0" + "/S_F_1.0.TovrekFirmware". The blob stored next must match
        // it, or the run ends with a missing package.
        QVERIFY(m_emulator.putBlob(Container, "lists/FirmwareEntries.json",
                                   listDocument("firmwarefiles", {{"S_F_1.0.TovrekFirmware", "/S/F/1.0|n|0|Tovrek|1|0|0|0|0|0x1"}})));
        QVERIFY(m_emulator.putBlob(Container, "Firmwares/S/F/1.0/S_F_1.0.TovrekFirmware", "fw"));
        // The three other libraries have nothing to fetch, but their lists must exist: a list that
        // cannot be read keeps the run from ending as complete.
        QVERIFY(m_emulator.putBlob(Container, "lists/FixtureEntries.json", listDocument("fixturefiles", {})));
        QVERIFY(m_emulator.putBlob(Container, "lists/GDTFEntries.json", listDocument("gdtffiles", {})));
        QVERIFY(m_emulator.putBlob(Container, "lists/PartsFinderEntries.json", listDocument("partsfinderfiles", {})));
    }

private slots:
    // A failed start is no test failure here; it is only noted. The container is opened to public
    // reading because the sync reads it without credentials.
    void initTestCase()
    {
        m_emulatorUp = m_emulator.start(&m_whyNoEmulator);
        if (m_emulatorUp)
            QVERIFY(m_emulator.setPublicRead(Container));
    }
    // Runs before every data row, so no row sees the modes, index or packages of an earlier one.
    // Blobs in the emulator stay from row to row.
    void init()
    {
        store().clear();
        QDir(LibraryPaths::dataFolder()).removeRecursively();
        m_network = std::make_unique<NetworkChecker>(new FakeReachability(QNetworkInformation::Reachability::Online));
        m_gdtf = std::make_unique<RecordingGdtfLibrary>();
    }
    void cleanup()
    {
        store().clear();
        m_gdtf.reset();
        m_network.reset();
    }

    // The rows pin that the rule asks whether both keys exist, not what they hold. A trailing "="
    // in a key's text stands for storing an empty value.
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
        // QSettings reads the slash as a group, so this is another key than the one at the top
        // level and the second mode still counts as missing.
        QTest::newRow("other keys do not count")
            << QStringList{"firmwarefiles_SyncMode", "Data/partsfinderfiles_SyncMode"} << false;
    }
    void startRule()
    {
        QFETCH(QStringList, keys);
        QFETCH(bool, running);
        for (const QString &key : keys) {
            // "firmwarefiles_SyncMode=" splits into two parts and stores an empty text; without
            // the "=" there is one part and a real mode is stored.
            const QStringList parts = key.split('=');
            store().setValue(parts.first(), parts.size() > 1 ? QString() : QStringLiteral("Auto-Download All"));
        }
        // The keys must be stored by now: the rule is applied while the Downloader is built, and
        // nothing here calls startCloudSync().
        const auto downloader = make(deadEndpoint());
        QCOMPARE(downloader->isWorkerRunning(), running);
    }

    void startCloudSyncStartsOnce()
    {
        const auto made = make(deadEndpoint());
        Downloader &downloader = *made;
        QVERIFY(!downloader.isWorkerRunning());
        // Set up before the start, so that the one started signal cannot be missed and a second
        // one would be counted.
        QSignalSpy started(downloader.worker(), &DownloaderPrivate::started);
        // The first-start dialog stores both modes, then starts the sync.
        store().setValue("firmwarefiles_SyncMode", "Auto-Download Latest Only");
        store().setValue("partsfinderfiles_SyncMode", "Manual Download Only");
        downloader.startCloudSync();
        QVERIFY(downloader.isWorkerRunning());
        QTRY_COMPARE(started.count(), 1);
        // Kept to compare after the second call: a repeated start must leave the running thread in
        // place, not replace it.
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
        auto downloader = make(deadEndpoint());
        // QPointer turns null when its object is deleted, which lets the test look at the thread
        // and the worker after their owner is gone.
        QPointer<QThread> thread = downloader->worker()->workerThread();
        QPointer<DownloaderPrivate> worker = downloader->worker();
        QSignalSpy finished(thread.data(), &QThread::finished);
        if (start) {
            downloader->startCloudSync();
            // Waits until the thread really runs, since only a thread that ran emits finished. The
            // row that never starts it therefore expects a count of 0.
            QTRY_VERIFY(thread->isRunning());
        }
        // The checks after this do not wait: the destructor itself must have ended the thread and
        // deleted both objects before it returns.
        downloader.reset();
        QVERIFY(thread.isNull());
        QVERIFY(worker.isNull());
        QCOMPARE(finished.count(), start ? 1 : 0);
    }

    // Each page request reaches the worker as its request signal, handled on the
    // worker's thread.
    void requestsReachTheWorker_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("workerSignal");
        QTest::addColumn<QString>("arguments");
        QTest::newRow("new") << "forceNewSync" << "newCloudsync" << "";
        QTest::newRow("entire") << "forceSync" << "entireCloudsync" << "";
        QTest::newRow("stop") << "stopSync" << "stopCloudsync" << "";
        // The four numbers are the enum values sent further down: MANUAL is 2 for firmware but 1
        // for the parts finder, and AUTO_DOWNLOAD_ALL is 0.
        QTest::newRow("custom") << "forceCustomDownload" << "customDownload" << "2 1 0 0";
        QTest::newRow("manual") << "forceManualDownload" << "manualDownload" << "S_F_1.0.TovrekFirmware";
    }
    void requestsReachTheWorker()
    {
        QFETCH(QString, request);
        QFETCH(QString, workerSignal);
        QFETCH(QString, arguments);
        auto downloader = make(deadEndpoint());
        DownloaderPrivate *worker = downloader->worker();
        // Listening before the worker starts: it reports its start on its own thread,
        // which on a busy machine could come before a spy made after the start.
        QSignalSpy started(worker, &DownloaderPrivate::started);
        // Stored only after make(), so that building the Downloader did not start the worker
        // before the spy was listening.
        storeModes();
        downloader->startCloudSync();
        QTRY_COMPARE(started.count(), 1);
        QStringList seen; // "<signal> <arguments> <on worker thread>", written on the worker's thread
        QMutex lock;
        // Called on the worker's thread while arrived() reads the list on the test's thread, hence
        // the lock. The suffix tells where the handler ran; " other" would never match the
        // expected text.
        auto record = [&](const QString &text) {
            QMutexLocker locker(&lock);
            seen << text + (QThread::currentThread() == worker->workerThread() ? " worker" : " other");
        };
        // The worker is also the context object, so a signal emitted from the test's thread is
        // queued to the worker's thread and handled there. All five are recorded, whichever is
        // expected, so that a wrong or extra one shows.
        connect(worker, &DownloaderPrivate::newCloudsync, worker, [&] { record("newCloudsync"); });
        connect(worker, &DownloaderPrivate::entireCloudsync, worker, [&] { record("entireCloudsync"); });
        connect(worker, &DownloaderPrivate::stopCloudsync, worker, [&] { record("stopCloudsync"); });
        connect(worker, &DownloaderPrivate::manualDownload, worker, [&](QString key) { record("manualDownload " + key); });
        connect(worker, &DownloaderPrivate::customDownload, worker,
                [&](Enums::CloudSyncMode fw, Enums::PfCloudSyncMode pf, Enums::CloudSyncMode fix, Enums::CloudSyncMode gdtf) {
                    record(QStringLiteral("customDownload %1 %2 %3 %4").arg(int(fw)).arg(int(pf)).arg(int(fix)).arg(int(gdtf)));
                });
        // The two requests with arguments are called directly. The others are invoked by name,
        // which also proves that they can be reached through the meta-object, as a QML page
        // reaches them.
        if (request == "forceCustomDownload")
            downloader->forceCustomDownload(Enums::CloudSyncMode::MANUAL, Enums::PfCloudSyncMode::MANUAL,
                                            Enums::CloudSyncMode::AUTO_DOWNLOAD_ALL, Enums::CloudSyncMode::AUTO_DOWNLOAD_ALL);
        else if (request == "forceManualDownload")
            downloader->forceManualDownload(arguments);
        else
            QVERIFY(QMetaObject::invokeMethod(downloader.get(), request.toLatin1().constData()));
        // For the manual row this gives "manualDownload S_F_1.0.TovrekFirmware worker"; without
        // arguments, "newCloudsync worker".
        const QString expected = workerSignal + (arguments.isEmpty() ? QString() : " " + arguments) + " worker";
        // Takes the lock only for the look-up. Held across the wait, it would block the worker's
        // handlers and the text could never arrive.
        auto arrived = [&] {
            QMutexLocker locker(&lock);
            return seen.contains(expected);
        };
        QTRY_VERIFY(arrived());
        QMutexLocker locker(&lock);
        // The whole list is compared, so a request that also sets off a second signal fails.
        QCOMPARE(seen, QStringList{expected});
    }

    // The export-preparation window passes plain numbers; they arrive as the modes.
    void customDownloadFromQml()
    {
        storeModes();
        auto downloader = make(deadEndpoint());
        QSignalSpy custom(downloader->worker(), &DownloaderPrivate::customDownload);
        QQmlEngine engine;
        // The context does not take ownership. The engine is declared after the Downloader, so it
        // is destroyed first and never holds a dangling property.
        engine.rootContext()->setContextProperty("syncWithCloud", downloader.get());
        QQmlComponent component(&engine);
        // Component.onCompleted runs inside create(), so the signal has been emitted when create()
        // returns and the count below needs no wait.
        component.setData("import QtQml\nQtObject { Component.onCompleted: syncWithCloud.forceCustomDownload(2, 0, 1, 0) }", QUrl());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        QCOMPARE(custom.count(), 1);
        QCOMPARE(custom.first().at(0).value<Enums::CloudSyncMode>(), Enums::CloudSyncMode::MANUAL);
        // The parts finder has its own enum: its 0 arrives as AUTO_DOWNLOAD_ALL of that type,
        // while the 2 before it is firmware's MANUAL.
        QCOMPARE(custom.first().at(1).value<Enums::PfCloudSyncMode>(), Enums::PfCloudSyncMode::AUTO_DOWNLOAD_ALL);
        QCOMPARE(custom.first().at(2).value<Enums::CloudSyncMode>(), Enums::CloudSyncMode::AUTO_DOWNLOAD_LATEST);
    }

    // Writing the property, stopSync and forceSync tell every time, also unchanged.
    void isForceSyncChangedEveryTime()
    {
        auto downloader = make(deadEndpoint());
        QSignalSpy changed(downloader.get(), &Downloader::isForceSyncChanged);
        downloader->stopSync();
        downloader->stopSync();
        downloader->forceSync();
        downloader->forceSync();
        // Written once through the meta-object and once through the setter. The value is already
        // false at the second write, which must notify all the same.
        downloader->setProperty("isForceSync", false);
        downloader->setIsForceSync(false);
        QList<bool> values;
        for (const QList<QVariant> &call : std::as_const(changed))
            values << call.at(0).toBool();
        // Two calls each of stopSync, forceSync and the writes, in that order: six notifications,
        // three of them without a change of value.
        QCOMPARE(values, (QList<bool>{false, false, true, true, false, false}));
        QVERIFY(!downloader->isForceSync());
    }

    // The worker's reports come out of the front object; a has-synced report without a
    // change of value gives no property notification.
    void relays()
    {
        // No mode is stored, so the worker does not run and its signals are emitted by hand.
        auto downloader = make(deadEndpoint());
        DownloaderPrivate *worker = downloader->worker();
        QSignalSpy error(downloader.get(), &Downloader::error);
        QSignalSpy status(downloader.get(), &Downloader::syncStatus);
        QSignalSpy progress(downloader.get(), &Downloader::downloadProgress);
        QSignalSpy changed(downloader.get(), &Downloader::cloudSyncChanged);
        QSignalSpy fwChanged(downloader.get(), &Downloader::hasFwSyncChanged);
        emit worker->error("Unable to connect");
        emit worker->cloudSyncStatus("FIRMWARE", 1, 3);
        emit worker->downloadProgress("1.00 KB/2.00 KB");
        emit worker->cloudSyncChanged();
        emit worker->hasFwSyncChanged();
        emit worker->hasPfSyncChanged();
        emit worker->hasFixSyncChanged();
        emit worker->hasGdtfSyncChanged();
        // Five, because each of the four has-synced reports also comes out as cloudSyncChanged,
        // next to the worker's own one. The other reports were emitted earlier, so they are
        // checked without a further wait.
        QTRY_COMPARE(changed.count(), 5);
        QCOMPARE(error.value(0).value(0).toString(), "Unable to connect");
        QCOMPARE(status.value(0), (QList<QVariant>{"FIRMWARE", 1, 3}));
        QCOMPARE(progress.value(0).value(0).toString(), "1.00 KB/2.00 KB");
        // The worker's firmware state was false before the report and still is, so the property
        // has nothing to announce.
        QCOMPARE(fwChanged.count(), 0);
    }

    // Parts are compared from left to right and the first difference decides. The third part
    // counts only when both versions have one, and two versions of just two parts never give a
    // notice.
    void offersNewerApplication_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("cloud");
        QTest::addColumn<bool>("notice");
        QTest::newRow("2.2.2 / 2.3.0") << "2.2.2" << "2.3.0" << true;
        QTest::newRow("2.2.2 / 2.2.2") << "2.2.2" << "2.2.2" << false;
        QTest::newRow("2.2.2 / 2.2: third part not compared") << "2.2.2" << "2.2" << false;
        QTest::newRow("2.2 / 2.3: both short") << "2.2" << "2.3" << false;
        QTest::newRow("2.2 / 2.3.0: one long enough") << "2.2" << "2.3.0" << true;
        QTest::newRow("2.2.2-beta (7) / 2.2.3") << "2.2.2-beta (7)" << "2.2.3" << true;
        QTest::newRow("2.2.2-beta (7) / 2.2.2") << "2.2.2-beta (7)" << "2.2.2" << false;
        QTest::newRow("2.2.2_rc / 2.2.10") << "2.2.2_rc" << "2.2.10" << true;
        // Compared as texts, "10" would sort before "9" and the older cloud version would be
        // offered.
        QTest::newRow("2.10.0 / 2.9.9: numbers, not texts") << "2.10.0" << "2.9.9" << false;
        QTest::newRow("2.9.9 / 2.10.0") << "2.9.9" << "2.10.0" << true;
        QTest::newRow("newer application than cloud") << "3.0.0" << "2.9.9" << false;
        // The "x" counts as 0, below the application's 1, so the second part decides and the 9
        // after it is never looked at.
        QTest::newRow("non-numeric cloud part counts as 0") << "2.1.0" << "2.x.9" << false;
        QTest::newRow("non-numeric cloud part equal to 0") << "2.0.1" << "2.x.5" << true;
        QTest::newRow("non-numeric own part counts as 0") << "2.x.1" << "2.1.0" << true;
        // This number is larger than 64 bits hold. A conversion that fails and yields 0 would lose
        // the notice.
        QTest::newRow("huge cloud number") << "2.2.2" << "2.2.99999999999999999999" << true;
        QTest::newRow("huge numbers equal, leading zeros") << "2.2.099999999999999999999" << "2.2.99999999999999999999" << false;
        QTest::newRow("huge own number") << "2.2.18446744073709551617" << "2.2.18446744073709551616" << false;
        QTest::newRow("empty cloud version") << "2.2.2" << "" << false;
        QTest::newRow("empty own version counts as 0") << "" << "2.3.0" << true;
    }
    void offersNewerApplication()
    {
        QFETCH(QString, current);
        QFETCH(QString, cloud);
        QFETCH(bool, notice);
        QCOMPARE(Downloader::offersNewerApplication(current, cloud), notice);
    }

    // Before any manifest the check ticks on without effect.
    void updateCheckWaitsForAManifest()
    {
        auto downloader = make(deadEndpoint());
        QSignalSpy notice(downloader.get(), &Downloader::displaySoftwareUpdateDialog);
        downloader->updateVersionNumber("1.0.0");
        downloader->startSoftwareUpdateTimer();
        QVERIFY(downloader->isUpdateCheckActive());
        // Ten intervals give the check time to tick repeatedly. With no manifest it must neither
        // give a notice nor come to rest.
        QTest::qWait(10 * m_timings.updateCheckMs);
        QVERIFY(downloader->isUpdateCheckActive());
        QCOMPARE(notice.count(), 0);
    }

    // A run against the emulator reaches the pages' object: statuses, the has-synced
    // states with their notifications, one update notice with the manifest's text and
    // address, then the check rests. The pages read the properties throughout.
    void runThroughTheFrontObject_data()
    {
        QTest::addColumn<QString>("cloudVersion");
        QTest::addColumn<bool>("notice");
        QTest::newRow("newer application in the cloud") << "2.3.0" << true;
        QTest::newRow("same version") << "2.2.2" << false;
    }
    void runThroughTheFrontObject()
    {
        QFETCH(QString, cloudVersion);
        QFETCH(bool, notice);
        if (!m_emulatorUp)
            QSKIP(qPrintable("blob emulator not available: " + m_whyNoEmulator));
        // The cloud and the modes must be in place first: with both modes stored, make() starts
        // the run at once.
        putCloud(cloudVersion);
        storeModes();
        auto downloader = make(m_emulator.endpoint());
        // The spies and the status connection are made before the event loop turns again, since
        // the test expects the very first status of a run that has already begun.
        QSignalSpy dialog(downloader.get(), &Downloader::displaySoftwareUpdateDialog);
        QSignalSpy fwChanged(downloader.get(), &Downloader::hasFwSyncChanged);
        QSignalSpy pfChanged(downloader.get(), &Downloader::hasPfSyncChanged);
        QSignalSpy fixChanged(downloader.get(), &Downloader::hasFixSyncChanged);
        QSignalSpy gdtfChanged(downloader.get(), &Downloader::hasGdtfSyncChanged);
        QStringList statuses;
        connect(downloader.get(), &Downloader::syncStatus, this,
                [&](QString msg, int count, int total) { statuses << QStringLiteral("%1 %2/%3").arg(msg).arg(count).arg(total); });
        downloader->updateVersionNumber("2.2.2");
        downloader->startSoftwareUpdateTimer();
        // The sum has no meaning of its own; it only gives the property reads a use while the
        // worker changes the same states.
        int reads = 0;
        auto complete = [&] {
            // The pages' reads while the worker writes.
            reads += int(downloader->hasFwSynced()) + int(downloader->hasPfSynced()) + int(downloader->hasFixSynced())
                + int(downloader->hasGDTFSynced()) + int(downloader->isForceSync());
            return statuses.contains("Synchronization Complete -1/-1");
        };
        // qWaitFor handles events between its calls of complete(), which is how the worker's
        // reports get in. On a timeout the statuses so far are printed.
        QVERIFY2(QTest::qWaitFor(complete, 60000), qPrintable(statuses.join('\n')));
        QCOMPARE(statuses.first(), "Checking for Updates... -1/-1");
        // The one listed firmware package, before it is fetched: none of 1.
        QVERIFY(statuses.contains("FIRMWARE 0/1"));
        QVERIFY(downloader->hasFwSynced() && downloader->hasPfSynced() && downloader->hasFixSynced()
                && downloader->hasGDTFSynced());
        // On a fresh start each state is already false, so the run's reset changes nothing and
        // only the turn to true is announced.
        QCOMPARE(fwChanged.count(), 1);
        QCOMPARE(pfChanged.count(), 1);
        QCOMPARE(fixChanged.count(), 1);
        QCOMPARE(gdtfChanged.count(), 1);
        // The check may tick after the run has ended, so this waits. It comes to rest in both
        // rows, whether or not a notice was due.
        QTRY_VERIFY(!downloader->isUpdateCheckActive());
        QCOMPARE(dialog.count(), notice ? 1 : 0);
        if (notice)
            QCOMPARE(dialog.first(), (QList<QVariant>{"Get it now", "2.3.0", "https://example.invalid/get"}));

        // The next run: every state goes false at its start and true at its end; the
        // check, at rest, gives no second notice.
        statuses.clear();
        // The statuses had to be emptied before this call, or complete() would find the first
        // run's end and return at once.
        downloader->forceNewSync();
        QVERIFY(QTest::qWaitFor(complete, 60000));
        // One from the first run, then the turn to false at the start of this one and back to true
        // at its end.
        QTRY_COMPARE(fwChanged.count(), 3);
        QVERIFY(downloader->hasFwSynced());
        QCOMPARE(dialog.count(), notice ? 1 : 0);
        Q_UNUSED(reads);
    }
};

// Supplies the application object whose event loop the queued signals, timers and QML engine
// depend on. The moc file is included below because the Q_OBJECT class is defined in this source
// file.
QTEST_MAIN(TestDownloader)
#include "tst_Downloader.moc"
