#include <QtTest>

#include <QJsonObject>

#include "main/Controller.h"
#include "model/FWFixtureModel.h"
#include "utility/FileLoader.h"
#include "utility/FwFilehandler.h"
#include "utility/LibraryPaths.h"

namespace {
FwToken token(const QString &series, const QString &fixture, const QString &version, Enums::FileSource source)
{
    FwToken t;
    t.path = "/" + series + "/" + fixture + "/" + version;
    t.key = series + "_" + fixture + "_" + version + ".TovrekFirmware";
    t.fileSource = source;
    t.deviceModelID = QStringLiteral("0x0101");
    return t;
}

QList<Series> tree(const QList<int> &versionsPerSeries)
{
    QList<Series> list;
    for (int s = 0; s < versionsPerSeries.size(); ++s) {
        Series series;
        series.name = QStringLiteral("S%1").arg(s);
        SeriesFixture fixture;
        fixture.name = QStringLiteral("F");
        for (int v = 0; v < versionsPerSeries.at(s); ++v) {
            FixtureVersion version;
            version.versionName = QString::number(v);
            version.fileSource = Enums::CLOUD;
            fixture.versions.append(version);
        }
        series.fixtures.append(fixture);
        list.append(series);
    }
    return list;
}
} // namespace

class TestControllerLibrary : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(QDir().mkpath(LibraryPaths::indexFolder()));
        QVERIFY(QDir().mkpath(LibraryPaths::localRoot(LibraryPaths::Library::Firmware)));
        QVERIFY(QDir().mkpath(LibraryPaths::downloadedRoot(LibraryPaths::Library::Firmware)));
    }

    void handlersLiveOnTheGuiThread()
    {
        Controller *controller = Controller::getInstance();
        QCOMPARE(FwFilehandler::getInstance()->thread(), controller->thread());
        QCOMPARE(controller->thread(), QCoreApplication::instance()->thread());
    }

    void versionCountAnnouncedOnChangeOnly()
    {
        Controller *controller = Controller::getInstance();
        controller->onFixtureInfoUpdated({});
        QSignalSpy count(controller, &Controller::fwFilesCountChanged);
        QSignalSpy listed(controller, &Controller::firmwareListUpdated);
        controller->onFixtureInfoUpdated(tree({3, 4}));
        QCOMPARE(controller->fwFilesCount(), 7);
        QCOMPARE(count.count(), 1);
        controller->onFixtureInfoUpdated(tree({3, 4}));
        QCOMPARE(count.count(), 1);
        QCOMPARE(listed.count(), 2);
        QCOMPARE(controller->seriesList(), tree({3, 4}));
    }

    void fileSourceChangeReachesTheCopyAndThePage()
    {
        Controller *controller = Controller::getInstance();
        controller->onFixtureInfoUpdated(tree({1, 2}));
        QSignalSpy page(controller, &Controller::fwFileSourceUpdated);
        FwToken t;
        t.series = QStringLiteral("S1");
        t.fixture = QStringLiteral("F");
        t.version = QStringLiteral("1");
        t.fileSource = Enums::DOWNLOADED;
        controller->onFwFileSourceUpdated(t);
        QCOMPARE(controller->seriesList().at(1).fixtures.at(0).versions.at(1).fileSource, Enums::DOWNLOADED);
        t.series = QStringLiteral("missing");
        controller->onFwFileSourceUpdated(t);  // not found: the list stays, the page still hears it
        QCOMPARE(page.count(), 2);
        QCOMPARE(page.at(0).at(3).value<Enums::FileSource>(), Enums::DOWNLOADED);
    }

    void fixtureModelIsHeldWeakly()
    {
        Controller *controller = Controller::getInstance();
        auto *model = new FWFixtureModel();
        QCOMPARE(controller->fixtureModel(), model);
        delete model;
        QVERIFY(controller->fixtureModel() == nullptr);
    }

    // The handler's announcements from the cloud worker's thread reach the controller
    // on the GUI thread.
    void workerAnnouncementsArriveOnTheGuiThread()
    {
        Controller *controller = Controller::getInstance();
        QThread *slotThread = nullptr;
        auto watch = connect(controller, &Controller::firmwareListUpdated, controller,
                             [&slotThread] { slotThread = QThread::currentThread(); }, Qt::DirectConnection);
        QThread *worker = QThread::create([] {
            const FwToken t = token("W", "F", "1", Enums::CLOUD);
            FwFilehandler::getInstance()->addToEntry(t.key, t);
        });
        worker->start();
        QVERIFY(worker->wait(30000));
        delete worker;
        QTRY_VERIFY_WITH_TIMEOUT(slotThread != nullptr, 10000);
        QCOMPARE(slotThread, QCoreApplication::instance()->thread());
        disconnect(watch);
        QVERIFY(controller->getFwListMap().contains("W_F_1.TovrekFirmware"));
    }

    void removeFromLocalTakesThePackageOut()
    {
        Controller *controller = Controller::getInstance();
        FwFilehandler *handler = FwFilehandler::getInstance();
        const FwToken t = token("L", "F", "1", Enums::LOCAL);
        const QString folder = LibraryPaths::localRoot(LibraryPaths::Library::Firmware) + t.path;
        QVERIFY(QDir().mkpath(folder));
        QFile(folder + "/" + t.key).open(QIODevice::WriteOnly);
        QCOMPARE(handler->addToEntry(t.key, t), 3);
        QCoreApplication::processEvents();
        QVERIFY(controller->getFwListMap().contains(t.key));

        controller->removeFromLocal(QStringLiteral("unknown.TovrekFirmware"));
        controller->removeFromLocal(t.key);
        QVERIFY(!QFile::exists(folder));
        QCOMPARE(handler->getFwToken(t.key), FwToken());
        QTRY_VERIFY(!controller->getFwListMap().contains(t.key));
    }

    void searchResultWhileASearchIsActive()
    {
        Controller *controller = Controller::getInstance();
        controller->onFixtureInfoUpdated(tree({1, 2}));
        controller->searchObj()->performSearchFilterOperation(QStringLiteral("f"));
        QCOMPARE(controller->seriesList().size(), 2);
        QList<Series> renamed = tree({1});
        renamed[0].fixtures[0].name = QStringLiteral("Spot");
        controller->onFixtureInfoUpdated(renamed + tree({0, 3}).mid(1));
        controller->searchObj()->performSearchFilterOperation(QStringLiteral("spo"));
        QCOMPARE(controller->seriesList().size(), 1);
        QCOMPARE(controller->seriesList().at(0).fixtures.at(0).name, QStringLiteral("Spot"));
        controller->searchObj()->performSearchFilterOperation(QString());
        QCOMPARE(controller->seriesList().size(), 2);
    }

    void fixtureFileTreeReachesItsListAndSearch()
    {
        Controller *controller = Controller::getInstance();
        QSignalSpy listed(controller, &Controller::tfixtureListUpdated);
        controller->onTFixtureInfoUpdated(tree({2}));
        QCOMPARE(listed.count(), 1);
        QCOMPARE(controller->fixtureSeriesList(), tree({2}));
        controller->fixSearchObj()->performSearchFilterOperation(QStringLiteral("zz"));
        QVERIFY(controller->fixtureSeriesList().isEmpty());
        controller->fixSearchObj()->performSearchFilterOperation(QString());
        QCOMPARE(controller->fixtureSeriesList(), tree({2}));
        QCOMPARE(controller->property("fixSearchObj").value<QObject *>(), controller->fixSearchObj());
    }

    void packagePositionIsRelayedToThePage()
    {
        Controller *controller = Controller::getInstance();
        QSignalSpy trigger(controller, &Controller::triggerFwIndex);
        const FwToken t = token("P", "F", "1", Enums::CLOUD);
        QCOMPARE(FwFilehandler::getInstance()->addToEntry(t.key, t), 3);
        FwFilehandler::getInstance()->selectPackageByName(t.key);
        QCOMPARE(trigger.count(), 1);
    }
};

QTEST_MAIN(TestControllerLibrary)
#include "tst_ControllerLibrary.moc"
