/*
 * Tests the process-wide FwFilehandler's map of latest-version records: lookup by model ID,
 * replacement, in-place update, removal and reads from several threads. The tests share the one
 * object getInstance() gives, so init() empties its map before each of them and cleanupTestCase()
 * leaves it empty. record() derives the indexes and the version text from one number, which lets
 * the thread test recognise a record mixed from two writes.
 */
#include <QtTest>

#include <atomic>

#include <QtConcurrent>

#include "library/FwFilehandler.h"

class TestFwFilehandler : public QObject
{
    Q_OBJECT
private:
    // The version text repeats both arguments: record(0x0102, 3) holds "258.3" and 3 in all three
    // indexes, so a reader can check the fields against each other.
    static LatestVersion record(ushort id, int n)
    {
        LatestVersion v;
        v.version = QStringLiteral("%1.%2").arg(id).arg(n);
        v.deviceModelID = id;
        v.seriesIndex = n;
        v.fixtureIndex = n;
        v.versionIndex = n;
        v.flags.setValid(true);
        return v;
    }

private slots:
    void init() { FwFilehandler::getInstance()->clearLatestVersions(); }
    void cleanupTestCase() { FwFilehandler::getInstance()->clearLatestVersions(); }

    void oneInstanceForEveryThread()
    {
        FwFilehandler *here = FwFilehandler::getInstance();
        QCOMPARE(QtConcurrent::run([] { return FwFilehandler::getInstance(); }).result(), here);
        QVERIFY(here->parent() == nullptr);
    }

    void unknownModelGivesTheDefaultRecord()
    {
        // A neighbouring ID is stored first, so the lookup of 0x0103 has to miss in a map that is
        // not empty.
        FwFilehandler::getInstance()->setLatestVersion(record(0x0102, 3));
        const LatestVersion v = FwFilehandler::getInstance()->getLatestVersion(0x0103);
        QVERIFY(v.version.isEmpty());
        QCOMPARE(v.deviceModelID, quint16(0));
        QCOMPARE(v.seriesIndex, 0);
        QCOMPARE(v.fixtureIndex, 0);
        QCOMPARE(v.versionIndex, 0);
        QCOMPARE(v.flags.bits, quint8(CellFlags::Enabled));
    }

    void storedRecordsAreReturnedAsCopies()
    {
        FwFilehandler *handler = FwFilehandler::getInstance();
        // 0xFFFF is the largest ushort and covers the upper end of the key range.
        handler->setLatestVersion(record(0xFFFF, 1));
        handler->setLatestVersion(record(0xFFFF, 2));  // replaces
        LatestVersion copy = handler->getLatestVersion(0xFFFF);
        QCOMPARE(copy, record(0xFFFF, 2));
        copy.version = QStringLiteral("changed");
        QCOMPARE(handler->getLatestVersion(0xFFFF).version, QStringLiteral("65535.2"));

        // The callback gets the map itself, and iterating by reference changes the stored records:
        // seriesIndex goes from 2 to 3.
        handler->updateLatestVersions([](QMap<ushort, LatestVersion> &map) {
            for (LatestVersion &v : map)
                ++v.seriesIndex;
        });
        QCOMPARE(handler->getLatestVersion(0xFFFF).seriesIndex, 3);

        handler->removeLatestVersion(0xFFFF);
        QVERIFY(handler->getLatestVersion(0xFFFF).version.isEmpty());
    }

    // Readers on pool threads while the library changes the map: every read is either
    // the default record or one whole stored record, never a mix.
    void readersWhileTheLibraryChanges()
    {
        FwFilehandler *handler = FwFilehandler::getInstance();
        constexpr int kModels = 32;
        constexpr int kRounds = 300;
        std::atomic<bool> writing{true};
        std::atomic<int> torn{0};
        std::atomic<int> hits{0};
        std::atomic<int> started{0};

        // Four threads are needed for the four readers: each loops until the writer ends, and the
        // writer waits until all four have started.
        QThreadPool pool;
        pool.setMaxThreadCount(4);
        QList<QFuture<void>> readers;
        for (int r = 0; r < 4; ++r) {
            readers << QtConcurrent::run(&pool, [&] {
                ++started;
                // The flag is tested after the body, so each reader makes at least one full pass
                // over the models.
                do {
                    for (ushort id = 1; id <= kModels; ++id) {
                        const LatestVersion v = handler->getLatestVersion(id);
                        if (v.version.isEmpty()) {
                            if (v.deviceModelID != 0 || v.seriesIndex != 0)
                                ++torn;
                            continue;
                        }
                        ++hits;
                        const int n = v.seriesIndex;
                        if (v.deviceModelID != id || v.fixtureIndex != n || v.versionIndex != n
                            || v.version != QStringLiteral("%1.%2").arg(id).arg(n))
                            ++torn;
                    }
                } while (writing.load());
            });
        }

        QThread *writer = QThread::create([&] {
            while (started.load() < 4)
                QThread::yieldCurrentThread();
            for (int n = 0; n < kRounds; ++n) {
                for (ushort id = 1; id <= kModels; ++id)
                    handler->setLatestVersion(record(id, n));
                // Indexes and text move together inside one callback; a reader let in halfway
                // would find them disagreeing.
                handler->updateLatestVersions([](QMap<ushort, LatestVersion> &map) {
                    for (LatestVersion &v : map) {
                        ++v.seriesIndex;
                        ++v.fixtureIndex;
                        ++v.versionIndex;
                        v.version = QStringLiteral("%1.%2").arg(v.deviceModelID).arg(v.seriesIndex);
                    }
                });
                // Rounds 0, 10, 20 and so on empty the map, the others drop one model: round 33
                // removes ID 33 % 32 + 1 = 2.
                if (n % 10 == 0)
                    handler->clearLatestVersions();
                else
                    handler->removeLatestVersion(ushort(n % kModels + 1));
            }
            writing = false;
        });
        writer->start();
        QVERIFY(writer->wait(60000));
        delete writer;
        for (QFuture<void> &f : readers)
            f.waitForFinished();

        QCOMPARE(torn.load(), 0);
        // Without a single hit, the zero in torn would prove nothing.
        QVERIFY(hits.load() > 0);
    }
};

QTEST_GUILESS_MAIN(TestFwFilehandler)
#include "tst_FwFilehandler.moc"
