#include <QtTest>

#include <QTemporaryDir>

#include <atomic>
#include <memory>
#include <thread>

#include "hub/RDM_Configuration.h"
#include "standalone/RDM_SelectTableModel.h"
#include "standalone/RDM_CreateTableModel.h"
#include "standalone/RDM_LoadShow.h"
#include "standalone/RDM_SetTiming.h"
#include "hub/RDM_MetaTypes.h"
#include "rdm/records/RDM_Pid.h"
#include "SimLinkRig.h"
#include "SimRdmFrame.h"
#include "SimStandAloneModel.h"
#include "StandAloneEditorFixtures.h"

// A show from one rig into another, each behind its own hub, on the cable and over
// Art-Net: scenes are created from what the fixtures show, edited, captured, fetched
// back and saved; the other rig's fixtures (the same model, other labels, fixture
// IDs and, loaded automatically, other DMX modes) take the show automatically or by hand (one fixture ignored), through a
// time-out and a refused label each answered by Re-Send; captured there, their
// presets equal the first rig's byte for byte.
namespace {
using Link = SimLinkRig::Link;
constexpr int kRoadPresets = 4;
constexpr int kRoadWait = 60000;

RDM_ConfigurationTimings showRoadQuiet()
{
    RDM_ConfigurationTimings t;
    t.reader.retryIntervalMs = 50;
    // The poller's reading back confirms a mode change (the setter's own report does
    // not); it polls often here too.
    t.poller.pollIntervalMs = 300;
    t.poller.newFixtureWindowMs = 300;
    return t;
}

struct ShowRoadFixture
{
    qint64 uid;
    QString label;
    quint16 fixtureId;
    quint8 mode;
};

// One rig of fixtures with its hub.
struct ShowRoadSide
{
    std::unique_ptr<SimLinkRig> rig;
    std::unique_ptr<RDM_Configuration> hub;
    QList<qint64> uids;
    QMap<qint64, std::shared_ptr<SimStandAloneModel>> models;

    RDM_SelectTableModel *table() const { return hub->selectTableModel(); }
    RDM_CreateTableModel *editor() const { return hub->createTableModel(); }
    RDM_LoadShow *loading() const { return hub->loadShowTableModel(); }

    bool build(Link link, const QList<ShowRoadFixture> &fixtures, int firstSerial)
    {
        rig = std::make_unique<SimLinkRig>(link);
        int serial = firstSerial;
        for (const ShowRoadFixture &f : fixtures) {
            SimRdmResponder &r = rig->addFullFixture(f.uid, 0, serial++);
            SimSubDevice &d = r.device(0);
            d.label = f.label;
            d.personality = f.mode;
            d.values.insert(RDM_Pid::FIXTURE_ID, SimRdm::be16(f.fixtureId));
            models.insert(f.uid, std::make_shared<SimStandAloneModel>(r, kRoadPresets, 24));
            uids.append(f.uid);
        }
        if (!rig->start())
            return false;
        hub = std::make_unique<RDM_Configuration>(rig->usb(), rig->artNet(), nullptr, showRoadQuiet());
        for (qint64 uid : uids)
            hub->onNewFixtureDetected(uid, rig->announcedType(), rig->ethPacket());
        // Found, and every channel of the current mode described.
        return QTest::qWaitFor(
            [this] {
                if (table()->rowCount() != uids.size())
                    return false;
                for (qint64 uid : uids) {
                    const int row = table()->getRowValueFromList(uid);
                    const int footprint = row < 0 ? 0 : table()->record(row).personality.value.footprint;
                    if (footprint == 0 || table()->slotDescriptions(QString::number(uid), 0).size() != footprint)
                        return false;
                }
                return true;
            },
            kRoadWait);
    }
    ~ShowRoadSide()
    {
        if (hub)
            hub->selectTableModel()->waitForJobs();
        hub.reset();
        rig.reset();
    }
    bool settle()
    {
        return StandAloneEditorFixtures::settleLanes(*table(), kRoadWait);
    }
    bool takeAll()
    {
        for (qint64 uid : uids)
            table()->appendCreateTableFixture(table()->getRowValueFromList(uid));
        return settle() && settle() && table()->selectionCount() == uids.size();
    }
    int editorRow(qint64 uid) const
    {
        const QList<RDM_ConfigParameters> e = table()->editorFixtures();
        for (int i = 0; i < e.size(); ++i) {
            if (e.at(i).devUID.value == uid)
                return i;
        }
        return -1;
    }
    RDM_ConfigParameters row(qint64 uid) const { return table()->record(table()->getRowValueFromList(uid)); }
    QList<StandAlone_Scenes> scenes(qint64 uid) const
    {
        return table()->sceneStore().value(QString::number(uid)).value(0).scenes;
    }
    // Captures every scene into every editor fixture, off the GUI thread.
    bool capture()
    {
        std::atomic<bool> done{false};
        std::thread t([this, &done] {
            editor()->storeCapturePreset();
            done = true;
        });
        const bool ok = QTest::qWaitFor([&done] { return done.load(); }, 2 * kRoadWait);
        t.join();
        return ok;
    }
    QMap<int, QByteArray> presets(qint64 uid) const { return models.value(uid)->state().presets; }
    void tick(int row)
    {
        for (int j = 0; j < editor()->rowCount(); ++j)
            editor()->setData(editor()->index(j, 0), j == row, RDM_CreateTableModel::SelectionRole);
        editor()->valueChanged(row, 0, true);
    }
    // Runs one of the table's jobs and waits for its " Completed " as the page hears
    // it: queued to the GUI thread, behind what the job posted there before (the
    // editor's channel lists among them). A spy connected directly may see it first,
    // and a capture started then writes each 16-bit pair as two 8-bit channels.
    bool runFetchJob(const std::function<void()> &start)
    {
        QObject page;
        QString last;
        QObject::connect(
            table(), &RDM_SelectTableModel::emitSceneFetchMessage, &page,
            [&last](const QString &text) { last = text; }, Qt::QueuedConnection);
        start();
        return QTest::qWaitFor([&last] { return last == QStringLiteral(" Completed "); }, 2 * kRoadWait);
    }
};

// Times and values of scenes; the fine half of a 16-bit pair is left out, as the
// pair's value is its coarse channel's.
QStringList showRoadValues(const QList<StandAlone_Scenes> &scenes, const QSet<int> &coarse)
{
    QStringList out;
    for (const StandAlone_Scenes &s : scenes) {
        QStringList v;
        for (int k = 0; k < s.channels.size(); ++k)
            v.append(coarse.contains(k - 1) ? QStringLiteral("-") : s.channels.at(k).value);
        out.append(QStringLiteral("%1/%2/%3:%4").arg(s.upFade).arg(s.downFade).arg(s.duration).arg(v.join(',')));
    }
    return out;
}
} // namespace

class tst_StandAloneShowRoad : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;
    int m_showNumber = 0;

    // The first rig's fixtures: created, edited, captured, fetched and saved. Returns
    // the show's name, the presets of each fixture in `presets`.
    QString makeShow(ShowRoadSide &side, QMap<qint64, QMap<int, QByteArray>> &presets)
    {
        RDM_SelectTableModel *table = side.table();
        auto failed = [](int line) {
            qWarning() << "the show was not made, line" << line;
            return QString();
        };
        if (!side.takeAll())
            return failed(__LINE__);
        // What each fixture shows now becomes its first scene.
        for (int i = 0; i < side.uids.size(); ++i) {
            const qint64 uid = side.uids.at(i);
            table->runJob([table, uid, i] {
                QByteArray shown(17, 0);
                shown[0] = 1;
                for (int k = 1; k < shown.size(); ++k)
                    shown[k] = char(16 * i + 7 * k);
                table->setManualMode(uid, uchar(shown.size()), reinterpret_cast<uchar *>(shown.data()));
            });
        }
        if (!side.settle() || !side.runFetchJob([table] { table->createLookClicked(); }))
            return failed(__LINE__);
        for (qint64 uid : side.uids) {
            if (side.scenes(uid).size() != 1)
                return failed(__LINE__);
        }
        // Two more scenes, each fixture's channel 2 set in each.
        if (!QTest::qWaitFor([&side] { return side.editor()->rowCount() == side.uids.size(); }, kRoadWait))
            return failed(__LINE__);
        side.tick(0);
        side.editor()->addScene();
        side.editor()->addScene();
        for (int row = 0; row < side.uids.size(); ++row) {
            side.tick(row);
            for (int s = 0; s < 3; ++s) {
                side.editor()->setScene(s);
                side.editor()->setChannelValue(2, 30 * s + row + 1);
            }
        }
        side.editor()->setScene(0);
        if (!side.settle() || !side.settle())
            return failed(__LINE__);
        const StandAlone_SceneStore edited = table->sceneStore();
        if (!side.capture())
            return failed(__LINE__);
        for (qint64 uid : side.uids) {
            presets.insert(uid, side.presets(uid));
            if (presets.value(uid).size() != 3)
                return failed(__LINE__);
        }
        // Fetched back, the scenes are those captured.
        if (!side.runFetchJob([table] { table->editLookClicked(); }))
            return failed(__LINE__);
        for (qint64 uid : side.uids) {
            const QList<StandAlone_Scenes> fetched = side.scenes(uid);
            const QList<StandAlone_Scenes> before = edited.value(QString::number(uid)).value(0).scenes;
            const QSet<int> coarse = table->fineSlots(QString::number(uid), 0);
            if (showRoadValues(fetched, coarse) != showRoadValues(before, coarse)) {
                qWarning() << "fetched" << showRoadValues(fetched, coarse) << "edited" << showRoadValues(before, coarse);
                return failed(__LINE__);
            }
        }
        // Saved under a new name.
        const QString name = QStringLiteral("Road%1").arg(++m_showNumber);
        RDM_SetTiming *timing = side.hub->setTimingTableModel();
        timing->refreshScene();
        QSignalSpy saved(timing, &RDM_SetTiming::saveShowResponse);
        timing->saveShowToFile(name);
        if (!QTest::qWaitFor([&saved] { return !saved.isEmpty(); }, kRoadWait) || saved.first().at(0).toInt() != 1)
            return failed(__LINE__);
        return name;
    }

    static bool selectShow(RDM_SelectTableModel *table, const QString &name)
    {
        table->checkForShowListAndUpdate();
        const int row = int(table->showFileNames().indexOf(name + QStringLiteral(".StandAloneShow")));
        return row >= 0 && table->selectShow(false, false, row) && table->getSelectedShow() == name;
    }

private slots:
    void initTestCase()
    {
        RDM_MetaTypes::registerAll();
        QVERIFY(m_home.isValid());
        qputenv("HOME", m_home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral(".config")).toUtf8());
    }

    // Automatic loading: the second rig's fixtures carry the show's fixture IDs, so
    // each show fixture finds its own; labels and modes are set on the way. Neither
    // runs the show's mode (16 channels): the mode step waits for the new mode read
    // back, whose footprint and channel list the load step and capture then use.
    void automatic_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::newRow("cable to Art-Net") << int(Link::Cable) << int(Link::ArtNet);
        QTest::newRow("Art-Net to cable") << int(Link::ArtNet) << int(Link::Cable);
    }
    void automatic()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QMap<qint64, QMap<int, QByteArray>> presets;
        QString name;
        {
            ShowRoadSide first;
            QVERIFY(first.build(Link(from), {{0x7FF400000061LL, "Left", 21, 2}, {0x7FF400000062LL, "Right", 22, 2}}, 1));
            name = makeShow(first, presets);
            QVERIFY(!name.isEmpty());
        }
        ShowRoadSide second;
        const qint64 left = 0x7FF400000071LL;
        const qint64 right = 0x7FF400000072LL;
        QVERIFY(second.build(Link(to), {{right, "Far B", 22, 1}, {left, "Far A", 21, 3}}, 5));
        QVERIFY(second.takeAll());
        QVERIFY(selectShow(second.table(), name));
        QVERIFY(second.runFetchJob([&second] { second.table()->loadShowClicked(); }));
        QCOMPARE(second.table()->selectionCount(), 2);
        QCOMPARE(second.row(left).label.value, QStringLiteral("Left"));
        QCOMPARE(second.row(right).label.value, QStringLiteral("Right"));
        QCOMPARE(int(second.row(left).personality.value.current), 2);
        QCOMPARE(int(second.row(right).personality.value.current), 2);
        for (qint64 uid : {left, right}) {
            QCOMPARE(int(second.row(uid).personality.value.footprint), 16);
            QTRY_COMPARE_WITH_TIMEOUT(second.table()->slotDescriptions(QString::number(uid), 0).size(), 16, kRoadWait);
            std::lock_guard<std::recursive_mutex> lock(second.rig->mutex());
            QCOMPARE(int(second.rig->find(uid)->device(0).personality), 2);
        }
        QVERIFY(second.capture());
        QCOMPARE(second.presets(left), presets.value(0x7FF400000061LL));
        QCOMPARE(second.presets(right), presets.value(0x7FF400000062LL));
    }

    // By hand, one fixture ignored; the first label times out and the second is
    // refused, each followed by Re-Send.
    void byHand()
    {
        QMap<qint64, QMap<int, QByteArray>> presets;
        QString name;
        {
            ShowRoadSide first;
            QVERIFY(first.build(Link::Cable, {{0x7FF400000081LL, "Left", 31, 2}, {0x7FF400000082LL, "Right", 32, 2}}, 1));
            name = makeShow(first, presets);
            QVERIFY(!name.isEmpty());
        }
        ShowRoadSide second;
        const qint64 a = 0x7FF400000091LL;
        const qint64 b = 0x7FF400000092LL;
        const qint64 extra = 0x7FF400000093LL;
        QVERIFY(second.build(Link::ArtNet, {{a, "Near A", 5, 2}, {b, "Near B", 6, 2}, {extra, "Spare", 7, 2}}, 5));
        QVERIFY(second.takeAll());
        QVERIFY(selectShow(second.table(), name));
        RDM_LoadShow *loading = second.loading();
        QSignalSpy fetch(second.table(), &RDM_SelectTableModel::emitSceneFetchMessage);
        second.table()->loadShowClicked();
        QTRY_VERIFY_WITH_TIMEOUT(!fetch.isEmpty() && fetch.last().at(0).toString() == QStringLiteral(" Manual-Link "),
                                 kRoadWait);
        QTRY_COMPARE_WITH_TIMEOUT(loading->rowCount(), 2, kRoadWait);
        QSignalSpy asks(loading, &RDM_LoadShow::updateMsgToUI);
        loading->onVisibleChanged(true);

        // The lit fixture is the spare one: ignored.
        loading->setCurrentPhyFixture(second.editorRow(extra));
        loading->ignoreFixture();
        QCOMPARE(second.table()->selectionCount(), 2);

        // Fixture A takes show row 0; its label gets no answer at first.
        SimRdmResponder *fa = second.rig->find(a);
        QVERIFY(fa);
        {
            std::lock_guard<std::recursive_mutex> lock(second.rig->mutex());
            fa->addFault(SimFault{SimFault::Silent, RDM_Pid::DEVICE_LABEL, 0, 0});
        }
        loading->setCurrentPhyFixture(second.editorRow(a));
        loading->clickedOnCell(0);
        QTRY_VERIFY_WITH_TIMEOUT(!asks.isEmpty(), kRoadWait);
        QCOMPARE(asks.last().at(0).toString(), QStringLiteral("Re-Send"));
        QCOMPARE(asks.last().at(4).toString(), QStringLiteral("Label"));
        {
            std::lock_guard<std::recursive_mutex> lock(second.rig->mutex());
            fa->clearFaults();
        }
        loading->resendColumn(QStringLiteral("Label"));
        QTRY_COMPARE_WITH_TIMEOUT(int(second.table()->editorFixtures().at(second.editorRow(a)).showLoadState), 1,
                                  kRoadWait);

        // Fixture B takes show row 1; its label is refused at first.
        SimRdmResponder *fb = second.rig->find(b);
        QVERIFY(fb);
        {
            std::lock_guard<std::recursive_mutex> lock(second.rig->mutex());
            fb->addFault(SimFault{SimFault::Nack, RDM_Pid::DEVICE_LABEL, 0x0006, 0});
        }
        asks.clear();
        loading->setCurrentPhyFixture(second.editorRow(b));
        loading->clickedOnCell(1);
        QTRY_VERIFY_WITH_TIMEOUT(!asks.isEmpty(), kRoadWait);
        QCOMPARE(asks.last().at(0).toString(), QStringLiteral("Re-Send"));
        QCOMPARE(asks.last().at(4).toString(), QStringLiteral("Label"));
        {
            std::lock_guard<std::recursive_mutex> lock(second.rig->mutex());
            fb->clearFaults();
        }
        loading->resendColumn(QStringLiteral("Label"));
        QTRY_VERIFY_WITH_TIMEOUT(loading->doneStatus(), kRoadWait);

        // DONE: the loaded scenes reach the editor, which captures them.
        QVERIFY(second.runFetchJob([&second] { second.table()->loadShowTableRefresh(); }));
        loading->onVisibleChanged(false);
        QCOMPARE(second.row(a).label.value, QStringLiteral("Left"));
        QCOMPARE(second.row(b).fixtureId.value, quint16(32));
        QVERIFY(second.capture());
        QCOMPARE(second.presets(a), presets.value(0x7FF400000081LL));
        QCOMPARE(second.presets(b), presets.value(0x7FF400000082LL));
        QVERIFY(second.presets(extra).isEmpty());
    }
};

QTEST_MAIN(tst_StandAloneShowRoad)
#include "tst_StandAloneShowRoad.moc"
