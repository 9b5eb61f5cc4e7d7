// The fixture selection table on the whole road, on the cable and over Art-Net:
// fixtures the reader found reach the table through the hub; a label accepted on
// three selected cells leaves as one request, the setter changes the simulated
// fixtures and the change records bring the label back into the rows; selecting
// cells makes the simulated fixtures identify. A new mode whose channel list breaks
// off partway is shown as not read, never as the channels read before the break, and
// is read again by the fixture's next poll pass. A mode changed on the fixture itself
// reaches the tables and the scene editor with its own channels.
#include <QtTest>

#include <atomic>
#include <memory>

#include "hub/RDM_Configuration.h"
#include "rdm/workers/RDM_ParametersPoll.h"
#include "standalone/RDM_CreateTableModel.h"
#include "SimFixtureModels.h"
#include "rdm/records/RDM_Pid.h"
#include "rdm/table/RDM_ParameterSortFilter.h"
#include "rdm/table/RDM_ParameterTableModel.h"
#include "rdm/table/RDM_ParametersVM.h"
#include "standalone/RDM_SelectTableModel.h"
#include "rdm/table/RDM_Table_Parameters.h"
#include "hub/RDM_MetaTypes.h"
#include "SimLinkRig.h"
#include "library/FwFilehandler.h"

// One namespace per test file: the area's test files are compiled together.
namespace tst_RDM_SelectTableRoad {

using Link = SimLinkRig::Link;
using C = RDM_Table_Parameters;

namespace {
// Three fixtures of the maker (on Art-Net the first is the node itself) and one of
// another maker, which lacks the maker's stand-alone parameters.
constexpr qint64 kMaker[] = {0x7FF440000011LL, 0x7FF440000012LL, 0x7FF440000013LL};
constexpr qint64 kOther = 0x545200000003LL;
constexpr int kWait = 30000;

RDM_ConfigurationTimings quietPoller()
{
    RDM_ConfigurationTimings t;
    t.reader.retryIntervalMs = 50;
    t.poller.pollIntervalMs = 600000;
    t.poller.newFixtureWindowMs = 600000;
    return t;
}
} // namespace

class TestRDM_SelectTableRoad : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { RDM_MetaTypes::registerAll(); }
    void cleanup() { FwFilehandler::getInstance()->clearLatestVersions(); }

    void labelsAndIdentify_data()
    {
        QTest::addColumn<int>("link");
        QTest::newRow("cable") << int(Link::Cable);
        QTest::newRow("Art-Net") << int(Link::ArtNet);
    }
    void labelsAndIdentify()
    {
        QFETCH(int, link);
        SimLinkRig rig{Link(link)};
        int serial = 1;
        for (qint64 uid : kMaker) {
            SimRdmResponder &fixture = rig.addFullFixture(uid, 0, serial++);
            if (uid == kMaker[0])
                rig.makeNodeFixture(fixture);
        }
        rig.addFullFixture(kOther, 0, serial++);
        QVERIFY(rig.start());
        RDM_Configuration hub(rig.usb(), rig.artNet(), nullptr, quietPoller());
        RDM_SelectTableModel *table = hub.selectTableModel();
        RDM_ParameterSortFilter *proxy = hub.stSelectModelSortFilter();
        for (qint64 uid : rig.uids())
            hub.onNewFixtureDetected(uid, rig.announcedType(), rig.ethPacket());
        QTRY_COMPARE_WITH_TIMEOUT(hub.getParameterVM()->parametersTableModel()->rowCount(), 4, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(table->rowCount(), 3, kWait);
        for (qint64 uid : kMaker)
            QVERIFY(table->getRowValueFromList(uid) >= 0);

        // Selecting the three label cells (as the view does, in the proxy's numbers)
        // makes the three fixtures identify.
        hub.onFixtureIdentifyModeChanged(true);
        QModelIndexList cells;
        for (int r = 0; r < 3; ++r)
            cells.append(proxy->index(r, C::SELECT_LABEL_ID));
        table->clickedOnCell(cells);
        auto identifying = [&rig](qint64 uid) {
            std::lock_guard<std::recursive_mutex> lock(rig.mutex());
            return rig.find(uid)->device(0).identify;
        };
        QTRY_VERIFY_WITH_TIMEOUT(identifying(kMaker[0]) && identifying(kMaker[1]) && identifying(kMaker[2]),
                                 kWait);

        QSignalSpy toSetter(&hub, &RDM_Configuration::setRDMParameter);
        const int edited = proxy->getSourceModelRow(1);
        table->valueChanged(edited, C::SELECT_LABEL_ID, QStringLiteral("Front-1"));
        auto simLabel = [&rig](qint64 uid) {
            std::lock_guard<std::recursive_mutex> lock(rig.mutex());
            return rig.find(uid)->device(0).label;
        };
        QTRY_VERIFY_WITH_TIMEOUT(simLabel(kMaker[0]) == QStringLiteral("Front1")
                                     && simLabel(kMaker[1]) == QStringLiteral("Front1")
                                     && simLabel(kMaker[2]) == QStringLiteral("Front1"),
                                 kWait);
        QCOMPARE(toSetter.size(), 1);
        for (int r = 0; r < 3; ++r) {
            QTRY_COMPARE_WITH_TIMEOUT(table->data(table->index(r, C::SELECT_LABEL_ID), 1).toString(),
                                      QStringLiteral("Front1"), kWait);
            QVERIFY(!table->data(table->index(r, C::SELECT_LABEL_ID), 3).toBool());
        }
        QCOMPARE(table->labelList(), QStringList{QStringLiteral("Front1")});
        QVERIFY(simLabel(kOther) != QStringLiteral("Front1"));

        // Deselecting switches identify off again.
        table->clickedOnCell({});
        QTRY_VERIFY_WITH_TIMEOUT(!identifying(kMaker[0]) && !identifying(kMaker[1]) && !identifying(kMaker[2]),
                                 kWait);
    }

    // The user picks the 24-channel mode in the selection table; reading its channel
    // list back, the fixture stops answering after slot 5 (silent, or answering for
    // another parameter). Neither table shows the five lines read before the break as
    // the mode's channels, nor keeps the 16 of the mode it left: the list is not read.
    // The fixture is in the scene editor: Create and Edit are refused naming it, rather
    // than making scenes without channels for it. Once the fixture answers again, its
    // next poll pass reads the list again, without any report from the fixture.
    void modeListBrokenPartway_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::newRow("fixture falls silent") << true;
        QTest::newRow("fixture answers for another parameter") << false;
    }
    void modeListBrokenPartway()
    {
        QFETCH(bool, silent);
        SimLinkRig rig{Link::Cable};
        SimRdmResponder &fixture = rig.addFullFixture(kMaker[0], 0, 1);
        QVERIFY(rig.start());
        RDM_Configuration hub(rig.usb(), rig.artNet(), nullptr, quietPoller());
        RDM_SelectTableModel *table = hub.selectTableModel();
        RDM_ParameterTableModel *params = hub.getParameterVM()->parametersTableModel();
        hub.onNewFixtureDetected(kMaker[0], rig.announcedType(), rig.ethPacket());
        QTRY_COMPARE_WITH_TIMEOUT(table->rowCount(), 1, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(params->rowCount(), 1, kWait);
        const QString uid = QString::number(kMaker[0]);
        QTRY_VERIFY_WITH_TIMEOUT(params->getList(0).endsWith(QStringLiteral("**End**")), kWait);
        QCOMPARE(params->getList(0).count(QStringLiteral("Channel ")), 16);
        QTRY_COMPARE_WITH_TIMEOUT(table->slotDescriptions(uid, 0).size(), 16, kWait);
        table->appendCreateTableFixture(0);
        QTRY_COMPARE_WITH_TIMEOUT(table->selectionCount(), 1, kWait);

        auto askedPastBreak = std::make_shared<std::atomic<int>>(0);
        {
            std::lock_guard<std::recursive_mutex> lock(rig.mutex());
            SimRdmResponder::PidHandlers handlers = fixture.handlersOf(RDM_Pid::SLOT_DESCRIPTION);
            const SimRdmResponder::Handler get = handlers.get;
            handlers.get = [get, silent, askedPastBreak](SimRdmResponder &r, const SimRdm::Request &q) {
                if (q.data.size() == 2 && (quint8(q.data[0]) << 8 | quint8(q.data[1])) >= 5) {
                    ++*askedPastBreak;
                    if (silent)
                        return SimRdmResponder::Reply::noReply();
                    SimRdmResponder::Reply other = SimRdmResponder::Reply::ack(QByteArray("Spot", 4));
                    other.pid = RDM_Pid::DEVICE_LABEL;
                    return other;
                }
                return get(r, q);
            };
            fixture.setHandlers(RDM_Pid::SLOT_DESCRIPTION, handlers);
        }
        table->valueChanged(0, C::SELECT_MODE_ID, 1);
        QTRY_COMPARE_WITH_TIMEOUT(int(table->record(0).personality.value.current), 2, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(askedPastBreak->load() > 0, kWait);
        // The reading ends; what the tables then hold names no channel.
        QTRY_VERIFY_WITH_TIMEOUT(!params->getList(0).contains(QStringLiteral("Channel ")), kWait);
        QVERIFY(params->getList(0).contains(QStringLiteral("Not read")));
        QVERIFY(!params->getListAvailability(0));
        QTRY_VERIFY_WITH_TIMEOUT(table->getList(0).contains(QStringLiteral("Not read")), kWait);
        QVERIFY(!table->getList(0).contains(QStringLiteral("Channel ")));
        QVERIFY(!table->getListAvailability(0));
        QVERIFY(table->slotDescriptions(uid, 0).isEmpty());

        QSignalSpy refused(table, &RDM_SelectTableModel::emitCreateEditFailedMessage);
        QSignalSpy fetch(table, &RDM_SelectTableModel::emitSceneFetchMessage);
        table->createLookClicked();
        table->editLookClicked();
        QCOMPARE(refused.size(), 2);
        for (const QList<QVariant> &message : std::as_const(refused)) {
            const QString text = message.first().toString();
            QVERIFY2(text.contains(QStringLiteral("could not be read; read it again"))
                         && text.contains(QString::number(kMaker[0], 16)),
                     qPrintable(text));
        }
        table->waitForJobs();
        QCOMPARE(fetch.size(), 0);
        QVERIFY(hub.selectTableModel()->sceneStore().isEmpty());

        {
            std::lock_guard<std::recursive_mutex> lock(rig.mutex());
            SimRdmResponder::PidHandlers handlers = fixture.handlersOf(RDM_Pid::SLOT_DESCRIPTION);
            handlers.get = [](SimRdmResponder &r, const SimRdm::Request &q) {
                const int slot = q.data.size() == 2 ? (quint8(q.data[0]) << 8 | quint8(q.data[1])) : 0;
                if (slot >= 16 || r.device(q.subDevice).personality != 2)
                    return SimRdmResponder::Reply::nack(SimRdm::NR_DATA_OUT_OF_RANGE);
                return SimRdmResponder::Reply::ack(q.data + SimFixtureModels::slotDescription(slot).toLatin1().left(32));
            };
            fixture.setHandlers(RDM_Pid::SLOT_DESCRIPTION, handlers);
        }
        emit hub.emitUpdateCurrentPage(Main_PageNames::STAND_ALONE);
        emit hub.emitRDMStarted();
        QTRY_VERIFY_WITH_TIMEOUT(hub.parameterPoller()->isStarted(), kWait);
        hub.startPolling(true);
        QStringList names;
        for (int slot = 0; slot < 16; ++slot)
            names.append(SimFixtureModels::slotDescription(slot).left(32));
        QTRY_COMPARE_WITH_TIMEOUT(table->slotDescriptions(uid, 0), names, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(table->getListAvailability(0), kWait);
        QCOMPARE(table->getList(0).count(QStringLiteral("Channel ")), 16);
        QTRY_VERIFY_WITH_TIMEOUT(params->getListAvailability(0), kWait);
        QCOMPARE(params->getList(0).count(QStringLiteral("Channel ")), 16);
        QVERIFY(!table->readoutPending());
    }

    // The user changes the fixture's mode on its own panel while the program runs; the
    // fixture queues the new mode, and the next poll pass takes it. The selection table,
    // the parameter table and the scene editor all show the new mode with its own
    // channels, each at its place, whether its list is read in the pass or apart from it
    // (a long one); none keeps the channels of the mode it left.
    void modeChangedOnTheFixture_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("footprint");
        QTest::newRow("24 channels, read in the pass") << 3 << 24;
        QTest::newRow("60 channels, read apart from the pass") << 4 << 60;
    }
    void modeChangedOnTheFixture()
    {
        QFETCH(int, mode);
        QFETCH(int, footprint);
        SimLinkRig rig{Link::Cable};
        SimRdmResponder &fixture = rig.addFullFixture(kMaker[0], 0, 1);
        fixture.device(0).personalities.append({60, QStringLiteral("Wide")});
        QVERIFY(rig.start());
        RDM_Configuration hub(rig.usb(), rig.artNet(), nullptr, quietPoller());
        RDM_SelectTableModel *table = hub.selectTableModel();
        RDM_ParameterTableModel *params = hub.getParameterVM()->parametersTableModel();
        RDM_CreateTableModel *editor = hub.createTableModel();
        hub.onNewFixtureDetected(kMaker[0], rig.announcedType(), rig.ethPacket());
        QTRY_COMPARE_WITH_TIMEOUT(table->rowCount(), 1, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(params->rowCount(), 1, kWait);
        const QString uid = QString::number(kMaker[0]);
        QTRY_COMPARE_WITH_TIMEOUT(table->slotDescriptions(uid, 0).size(), 16, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(params->getList(0).endsWith(QStringLiteral("**End**")), kWait);
        table->appendCreateTableFixture(0);
        QTRY_COMPARE_WITH_TIMEOUT(table->selectionCount(), 1, kWait);
        emit hub.emitUpdateCurrentPage(Main_PageNames::STAND_ALONE);
        emit hub.emitRDMStarted();
        QTRY_VERIFY_WITH_TIMEOUT(hub.parameterPoller()->isStarted(), kWait);

        {
            std::lock_guard<std::recursive_mutex> lock(rig.mutex());
            fixture.device(0).personality = quint8(mode);
            SimQueuedMessage message;
            message.pid = RDM_Pid::DMX_PERSONALITY;
            message.data = QByteArray().append(char(mode)).append(char(4));
            fixture.queueMessage(message);
        }
        hub.startPolling(true);

        QStringList names;
        for (int slot = 0; slot < footprint; ++slot)
            names.append(SimFixtureModels::slotDescription(slot).left(32));
        QTRY_COMPARE_WITH_TIMEOUT(int(table->record(0).personality.value.current), mode, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(table->slotDescriptions(uid, 0), names, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(table->getList(0).endsWith(QStringLiteral("**End**")), kWait);
        QCOMPARE(table->getList(0).count(QStringLiteral("Channel ")), footprint);
        QVERIFY(table->getListAvailability(0));
        QCOMPARE(int(table->record(0).personality.value.footprint), footprint);
        QVERIFY2(table->modeName(uid, 0).contains(mode == 3 ? QLatin1String("Extended") : QLatin1String("Wide")),
                 qPrintable(table->modeName(uid, 0)));
        QTRY_COMPARE_WITH_TIMEOUT(int(params->record(0).personality.value.current), mode, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(params->getList(0).endsWith(QStringLiteral("**End**")), kWait);
        QCOMPARE(params->getList(0).count(QStringLiteral("Channel ")), footprint);
        // The scene editor's fixture is in the new mode, with the new mode's channels.
        QCOMPARE(int(table->editorFixtures().value(0).personality.value.footprint), footprint);
        QTRY_VERIFY_WITH_TIMEOUT(editor->getList(0).endsWith(QStringLiteral("**End**")), kWait);
        QCOMPARE(editor->getList(0).count(QStringLiteral("Channel ")), footprint);
        QVERIFY(!table->readoutPending());
    }
};

} // namespace tst_RDM_SelectTableRoad

using tst_RDM_SelectTableRoad::TestRDM_SelectTableRoad;
QTEST_GUILESS_MAIN(TestRDM_SelectTableRoad)
#include "tst_RDM_SelectTableRoad.moc"
