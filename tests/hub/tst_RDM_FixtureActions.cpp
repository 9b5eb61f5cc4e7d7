// The actions panel of the RDM page behind the parameter table: which fixture actions
// the chosen fixtures are offered, the requests each action sends, the self-test list,
// the status table and the sensor readings of the fixture on display.
#include <QtTest>

#include "rdm/table/RDM_ParameterTableModel.h"
#include "rdm/table/RDM_Table_Parameters.h"
#include "hub/RDM_MetaTypes.h"
#include "rdm/records/RDM_Pid.h"
#include "RdmRecordBuilder.h"

using Model = RDM_ParameterTableModel;
using A = RDM_Table_Parameters;

namespace {
constexpr qint64 kUid = 0x7FF400000100LL;

// What a fixture supports beyond its columns.
struct Support
{
    int factoryDefaults = -1;  // -1: not supported, else the value
    bool ipConfig = false;
    bool panTiltReset = false;
    int outdoor = -1;
    int fanClean = -1;
    QStringList selfTests;  // empty: not supported
    quint8 selfTestState = 0;
    bool selfTestRunning = false;  // the test selfTestState names runs
    QList<quint8> selfTestNumbers;  // the fixture's own; empty: from 0 in list order
};

RDM_ConfigParameters fixture(qint64 uid, const Support &s, quint16 subDevice = 0,
                             Fixture_ConnectionType type = USB_CABLE)
{
    RDM_ConfigParameters r = RdmRecordBuilder(uid, subDevice).connection(QStringLiteral("x"), type);
    if (s.factoryDefaults >= 0)
        r.factoryDefaults.setRead(quint16(s.factoryDefaults));
    r.ipConfigSupported.setValid(s.ipConfig);
    r.panTiltResetSupported.setValid(s.panTiltReset);
    if (s.outdoor >= 0)
        r.outdoorAction.setRead(quint8(s.outdoor));
    if (s.fanClean >= 0)
        r.fanClean.setRead(quint8(s.fanClean));
    if (!s.selfTests.isEmpty())
        r.selfTest.setRead(SelfTestInfo{s.selfTestState, s.selfTests, s.selfTestNumbers, s.selfTestRunning});
    return r;
}

Support everything()
{
    Support s;
    s.factoryDefaults = 1;
    s.ipConfig = true;
    s.panTiltReset = true;
    s.outdoor = 0;
    s.fanClean = 0;
    s.selfTests = {QStringLiteral("Pan"), QStringLiteral("Tilt")};
    return s;
}
} // namespace

Q_DECLARE_METATYPE(Support)

class TestRDM_FixtureActions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { RDM_MetaTypes::registerAll(); }

    void offeredActions_data()
    {
        QTest::addColumn<QList<Support>>("fixtures");
        QTest::addColumn<QList<int>>("offered");
        QTest::addColumn<bool>("allAtFactoryDefaults");
        QTest::addColumn<bool>("fanCleanOn");
        QTest::addColumn<QStringList>("selfTests");
        const QStringList tests{"Pan", "Tilt"};
        Support bare;
        Support full = everything();
        Support notDefaults = everything();
        notDefaults.factoryDefaults = 0;
        Support fanOn = everything();
        fanOn.fanClean = 1;
        Support moreTests = everything();
        moreTests.selfTests << QStringLiteral("Zoom");
        Support otherTests = everything();
        otherTests.selfTests = {QStringLiteral("Pan"), QStringLiteral("Zoom")};
        Support noIp = everything();
        noIp.ipConfig = false;
        Support noPanTilt = everything();
        noPanTilt.panTiltReset = false;
        QTest::newRow("nothing chosen") << QList<Support>{} << QList<int>{} << false << false << QStringList{};
        QTest::newRow("bare fixture: resets only") << QList<Support>{bare} << QList<int>{1, 2} << false << false
                                                   << QStringList{};
        QTest::newRow("one full fixture") << QList<Support>{full} << QList<int>{0, 1, 2, 3, 4, 5, 6, 7} << true
                                          << false << tests;
        QTest::newRow("equal self tests") << QList<Support>{full, full} << QList<int>{0, 1, 2, 3, 4, 5, 6, 7} << true
                                          << false << tests;
        QTest::newRow("one more self test") << QList<Support>{full, full, moreTests}
                                            << QList<int>{0, 1, 2, 3, 4, 5, 6} << true << false
                                            << moreTests.selfTests;
        QTest::newRow("other self tests") << QList<Support>{full, otherTests} << QList<int>{0, 1, 2, 3, 4, 5, 6}
                                          << true << false << otherTests.selfTests;
        QTest::newRow("one not at factory defaults") << QList<Support>{full, notDefaults}
                                                     << QList<int>{0, 1, 2, 3, 4, 5, 6, 7} << false << false << tests;
        // The self-test list shown follows the last fixture, which has none.
        QTest::newRow("factory defaults unsupported") << QList<Support>{full, bare} << QList<int>{1, 2} << false
                                                      << false << QStringList{};
        QTest::newRow("one with fan cleaning") << QList<Support>{fanOn, full} << QList<int>{0, 1, 2, 3, 4, 5, 6, 7}
                                               << true << true << tests;
        QTest::newRow("no IPv4 configuration") << QList<Support>{full, noIp} << QList<int>{0, 1, 2, 4, 5, 6, 7}
                                               << true << false << tests;
        QTest::newRow("no pan/tilt reset") << QList<Support>{noPanTilt, full} << QList<int>{0, 1, 2, 3, 5, 6, 7}
                                           << true << false << tests;
    }
    void offeredActions()
    {
        QFETCH(QList<Support>, fixtures);
        QFETCH(QList<int>, offered);
        QFETCH(bool, allAtFactoryDefaults);
        QFETCH(bool, fanCleanOn);
        QFETCH(QStringList, selfTests);
        Model model;
        QSignalSpy changed(&model, &Model::supportedActionsChanged);
        for (int i = 0; i < fixtures.size(); ++i) {
            model.onNewFixtureParametersReceived(fixture(kUid + i, fixtures.at(i)));
            model.setSupportedActions(i);
        }
        model.refreshSupportedAction();
        QCOMPARE(model.supportedActions(), offered);
        QCOMPARE(model.supportedActionsCnt(), offered.size());
        QCOMPARE(model.actionsFactoryDefaultSTS(), allAtFactoryDefaults);
        QCOMPARE(model.fanCleanSTS(), fanCleanOn);
        QCOMPARE(model.selfTestList(), selfTests);
        QCOMPARE(changed.count(), fixtures.size() + 1);
    }

    // Each action's request, one per chosen fixture naming only that fixture and its link.
    void requests_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("heldPid");
        QTest::addColumn<int>("length");
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("factory defaults") << int(A::FIXTURE_FACTORY_DEFAULTS_ID) << QVariant(5) << 0x9000 << 0
                                          << QByteArray();
        QTest::newRow("warm reset") << int(A::FIXTURE_WARM_RESET_ID) << QVariant() << 0x0110 << 1
                                    << QByteArray("\x01", 1);
        QTest::newRow("cold reset") << int(A::FIXTURE_COLD_RESET_ID) << QVariant() << 0x0110 << 1
                                    << QByteArray("\xFF", 1);
        QTest::newRow("reset IP") << int(A::FIXTURE_RESET_IP_ID) << QVariant() << 2 << 5 << QByteArray(5, '\0');
        QTest::newRow("reset pan/tilt") << int(A::FIXTURE_RESET_PANTILT_ID) << QVariant() << 0x0984 << 1
                                        << QByteArray("\x01", 1);
        QTest::newRow("outdoor safe parking") << int(A::FIXTURE_OUTDOOR_ACTION_ID) << QVariant(3) << 0x3783 << 1
                                              << QByteArray("\x03", 1);
        QTest::newRow("fan clean on") << int(A::FIXTURE_FAN_CLEAN_ID) << QVariant(true) << 0x0386 << 1
                                      << QByteArray("\x01", 1);
        // The place is the value's low byte; the fixture is sent its own number for it.
        QTest::newRow("self test at place 1, low byte") << int(A::FIXTURE_SELF_TEST_ID) << QVariant(0x101) << 0x2010
                                                        << 1 << QByteArray("\x02", 1);
    }
    void requests()
    {
        QFETCH(int, action);
        QFETCH(QVariant, value);
        QFETCH(int, heldPid);
        QFETCH(int, length);
        QFETCH(QByteArray, data);
        Model model;
        Support s = everything();
        s.outdoor = 1;
        s.selfTestNumbers = {1, 2};
        model.onNewFixtureParametersReceived(fixture(kUid + 1, s, 0, ETHERNET));
        model.onNewFixtureParametersReceived(fixture(kUid, s, 0, USB_CABLE));
        model.onNewFixtureParametersReceived(fixture(kUid, s, 2, USB_CABLE));
        model.setSupportedActions(0);
        model.setSupportedActions(2);
        QSignalSpy sent(&model, &Model::setRDMParameter);
        model.actionChanged(action, value);
        QCOMPARE(sent.count(), 2);
        // Map order: the UIDs as decimal texts.
        const QList<qint64> uids{kUid, kUid + 1};
        const QList<int> subDevices{2, 0};
        const QList<Fixture_ConnectionType> links{USB_CABLE, ETHERNET};
        for (int i = 0; i < 2; ++i) {
            const auto r = sent.at(i).first().value<SetRDMParameter>();
            QCOMPARE(int(r.pid), heldPid);
            QCOMPARE(int(r.length), length);
            QByteArray sentData(reinterpret_cast<const char *>(r.data.data()), qMax(length, 5));
            QCOMPARE(sentData.left(length), data);
            QVERIFY(std::all_of(r.data.begin() + length, r.data.end(), [](quint8 b) { return b == 0; }));
            QCOMPARE(r.deviceList.keys(), QList<qint64>{uids.at(i)});
            QCOMPARE(r.deviceList.value(uids.at(i)), QList<int>{subDevices.at(i)});
            QCOMPARE(r.connectionTypes.value(uids.at(i)).value(subDevices.at(i)), links.at(i));
            QCOMPARE(r.connectionTypes.size(), 1);
        }
    }

    void unknownActionSendsNothing()
    {
        Model model;
        model.onNewFixtureParametersReceived(fixture(kUid, everything()));
        model.setSupportedActions(0);
        QSignalSpy sent(&model, &Model::setRDMParameter);
        model.actionChanged(A::FIXTURE_ACTIONS_END_ID, 1);
        model.actionChanged(-1, 1);
        QCOMPARE(sent.count(), 0);
    }

    // A fixture already doing the outdoor action asked for is left out; the fixtures
    // after it still get "Stop".
    void outdoorActionSkipsOnlyThatFixture()
    {
        Model model;
        Support stopped = everything();
        stopped.outdoor = 0;
        Support parked = everything();
        parked.outdoor = 3;
        model.onNewFixtureParametersReceived(fixture(kUid, stopped));
        model.onNewFixtureParametersReceived(fixture(kUid + 1, parked));
        model.onNewFixtureParametersReceived(fixture(kUid + 2, parked));
        for (int row = 0; row < 3; ++row)
            model.setSupportedActions(row);
        QCOMPARE(model.outdoorActions(), QStringLiteral("Safe Parking"));
        QSignalSpy sent(&model, &Model::setRDMParameter);
        model.actionChanged(A::FIXTURE_OUTDOOR_ACTION_ID, 0);
        QCOMPARE(sent.count(), 2);
        QCOMPARE(sent.at(0).first().value<SetRDMParameter>().deviceList.keys(), QList<qint64>{kUid + 1});
        QCOMPARE(sent.at(1).first().value<SetRDMParameter>().deviceList.keys(), QList<qint64>{kUid + 2});
        model.actionChanged(A::FIXTURE_OUTDOOR_ACTION_ID, 3);
        QCOMPARE(sent.count(), 3);
        QCOMPARE(sent.at(2).first().value<SetRDMParameter>().deviceList.keys(), QList<qint64>{kUid});
    }

    void actionsMap()
    {
        Model model;
        model.onNewFixtureParametersReceived(fixture(kUid, everything()));
        model.onNewFixtureParametersReceived(fixture(kUid, everything(), 1));
        model.setSupportedActions(5);
        QVERIFY(model.fixtureActions().isEmpty());
        model.setSupportedActions(1);
        model.setSupportedActions(0);  // the fixture is in already, through sub-device 1
        const QString key = QString::number(kUid);
        QCOMPARE(model.fixtureActions(), (QMap<QString, QList<int>>{{key, {1}}}));
        model.clearSupportedAction(0);  // sub-device 0 was never added
        QCOMPARE(model.fixtureActions().size(), 1);
        QSignalSpy changed(&model, &Model::supportedActionsChanged);
        model.clearSupportedAction(1);
        QVERIFY(model.fixtureActions().isEmpty());
        QCOMPARE(changed.count(), 1);
        QVERIFY(model.supportedActions().isEmpty());
    }

    void selfTestRows()
    {
        Model model;
        Support a = everything();
        a.selfTestState = 4;
        a.selfTestRunning = true;
        Support b = everything();
        b.selfTests = {QStringLiteral("Only")};
        b.selfTestState = 9;
        b.selfTestRunning = true;
        model.onNewFixtureParametersReceived(fixture(kUid, a));
        model.onNewFixtureParametersReceived(fixture(kUid + 1, b));
        QCOMPARE(model.selfTestList(), QStringList{});
        QCOMPARE(model.selfTestActions(), 0);
        QSignalSpy listChanged(&model, &Model::selfTestListChanged);
        model.prepareSelfTestList(1);
        model.prepareSelfTestList(1);
        QCOMPARE(listChanged.count(), 1);
        QCOMPARE(model.selfTestList(), QStringList{QStringLiteral("Only")});
        model.setSupportedActions(0);
        QCOMPARE(model.selfTestList(), a.selfTests);
        QCOMPARE(model.selfTestActions(), 4);
        model.prepareSelfTestList(7);
        QCOMPARE(model.selfTestList(), QStringList{});
    }

    // The page picks a self test by its place in the list; each chosen fixture is sent its
    // own number for that test (numbered from 1, gaps allowed), and a place the fixture
    // has no test at sends it nothing. The list shows the test the fixture last reported
    // at its place, none for a number that is no listed test (0, "off").
    void selfTestsGoByTheFixturesNumbers_data()
    {
        QTest::addColumn<int>("picked");
        QTest::addColumn<QList<int>>("sent");  // to the first fixture, then the second
        QTest::newRow("first test") << 0 << QList<int>{1, 1};
        QTest::newRow("after the gap") << 2 << QList<int>{3, 5};
        QTest::newRow("no such test") << 3 << QList<int>{};
    }
    void selfTestsGoByTheFixturesNumbers()
    {
        QFETCH(int, picked);
        QFETCH(QList<int>, sent);
        Model model;
        Support a = everything();
        a.selfTests = {QStringLiteral("Lamp"), QStringLiteral("Pan"), QStringLiteral("Tilt")};
        a.selfTestNumbers = {1, 2, 3};
        Support b = a;
        b.selfTestNumbers = {1, 2, 5};
        b.selfTestState = 5;
        b.selfTestRunning = true;
        model.onNewFixtureParametersReceived(fixture(kUid, a));
        model.onNewFixtureParametersReceived(fixture(kUid + 1, b));
        model.setSupportedActions(0);
        QCOMPARE(model.selfTestActions(), -1);  // nothing runs on the first
        model.setSupportedActions(1);
        QVERIFY(model.supportedActions().contains(A::FIXTURE_SELF_TEST_ID));
        QCOMPARE(model.selfTestList(), a.selfTests);
        QCOMPARE(model.selfTestActions(), 2);  // test 5 of the second
        QSignalSpy requests(&model, &Model::setRDMParameter);
        model.actionChanged(A::FIXTURE_SELF_TEST_ID, QVariant(picked));
        QList<int> got;
        for (const QList<QVariant> &args : requests) {
            const auto r = args.first().value<SetRDMParameter>();
            QCOMPARE(int(r.length), 1);
            got.append(r.data[0]);
        }
        QCOMPARE(got, sent);
    }

    // The fixture's self-test state says only whether a test runs, not which: the box
    // shows the test this program started while the fixture reports a test running, and
    // none once it reports none or took a stop. A fixture numbering its tests from 0
    // has a "test 0": no test running must not read as that test.
    void selfTestBoxShowsTheStartedTestWhileOneRuns_data()
    {
        QTest::addColumn<QList<int>>("numbers");  // the fixture's own; empty: from 0 in list order
        QTest::addColumn<int>("started");         // the number the start sent
        QTest::addColumn<int>("shown");           // its place in the list
        QTest::newRow("numbered from 0") << QList<int>{} << 2 << 2;
        QTest::newRow("numbered from 1") << QList<int>{1, 2, 3} << 3 << 2;
    }
    void selfTestBoxShowsTheStartedTestWhileOneRuns()
    {
        QFETCH(QList<int>, numbers);
        QFETCH(int, started);
        QFETCH(int, shown);
        Model model;
        Support s = everything();
        s.selfTests = {QStringLiteral("Lamp"), QStringLiteral("Pan"), QStringLiteral("Tilt")};
        for (int n : numbers)
            s.selfTestNumbers.append(quint8(n));
        model.onNewFixtureParametersReceived(fixture(kUid, s));
        model.setSupportedActions(0);
        QCOMPARE(model.selfTestActions(), -1);  // nothing started, nothing runs

        // A cell as the fixture's answers reach the table: a taken SET carries what it
        // asked and no value; a state read carries the fixture's byte.
        auto report = [&](quint8 byte, int length, bool notAsAsked = false) {
            ModifiedFixture change;
            change.devUID = kUid;
            SetRDMParameter cell;
            cell.pid = RDM_Pid::held(RDM_Pid::PERFORM_SELFTEST);
            cell.length = quint8(length);
            cell.data[0] = byte;
            cell.notAsAsked = notAsAsked ? 1 : 0;
            change.modifiedParameters[0] = {cell};
            model.onModifiedParametersReceived(change);
        };
        report(quint8(started), 0);  // the start taken
        QCOMPARE(model.selfTestActions(), shown);
        report(1, 1);  // the fixture reports a test running
        QCOMPARE(model.selfTestActions(), shown);
        report(1, 0, true);  // a stop not taken: the test still runs
        QCOMPARE(model.selfTestActions(), shown);
        report(0, 1);  // the fixture reports none running
        QCOMPARE(model.selfTestActions(), -1);
        report(1, 1);  // a test runs that this program did not start
        QCOMPARE(model.selfTestActions(), -1);
        report(quint8(started), 0);
        report(0, 0);  // a stop taken
        QCOMPARE(model.selfTestActions(), -1);
    }

    // A fixture whose self tests were asked for and that described none has no test
    // numbers: a pick of a place in the other fixture's list sends it nothing, never the
    // place itself as a test number (0 would be "off", 1 whatever its test 1 is). The
    // fixture left out is named under the self-test control with the reason, whichever
    // of the chosen fixtures comes first; the one that was sent the test is not.
    void selfTestPickSendsNoPlaceAsANumber_data()
    {
        QTest::addColumn<int>("picked");
        QTest::addColumn<bool>("withoutFirst");
        QTest::newRow("first place") << 0 << true;
        QTest::newRow("second place") << 1 << true;
        QTest::newRow("first place, tests first") << 0 << false;
    }
    void selfTestPickSendsNoPlaceAsANumber()
    {
        QFETCH(int, picked);
        QFETCH(bool, withoutFirst);
        Model model;
        Support none = everything();
        none.selfTests.clear();
        RDM_ConfigParameters without = fixture(kUid, none);
        without.selfTest.setRead(SelfTestInfo{});  // asked, and no test described
        Support with = everything();
        with.selfTestNumbers = {1, 2};
        if (withoutFirst)
            model.onNewFixtureParametersReceived(without);
        model.onNewFixtureParametersReceived(fixture(kUid + 1, with));
        if (!withoutFirst)
            model.onNewFixtureParametersReceived(without);
        model.setSupportedActions(0);
        model.setSupportedActions(1);
        QSignalSpy requests(&model, &Model::setRDMParameter);
        QSignalSpy refusalsChanged(&model, &Model::actionRefusalsChanged);
        model.actionChanged(A::FIXTURE_SELF_TEST_ID, QVariant(picked));
        QCOMPARE(requests.count(), 1);
        for (const QList<QVariant> &args : requests) {
            const auto r = args.first().value<SetRDMParameter>();
            QVERIFY2(!r.deviceList.contains(kUid), "a place went out as a test number");
            QCOMPARE(int(r.data[0]), picked + 1);
        }
        QVERIFY(refusalsChanged.count() >= 1);
        const QString told = model.actionRefusal(A::FIXTURE_SELF_TEST_ID);
        QVERIFY2(told.startsWith(QStringLiteral("0x7ff400000100: Not sent: ")), qPrintable(told));
        QVERIFY2(!told.contains(QStringLiteral("0x7ff400000101")), qPrintable(told));
    }

    // The action panel shows the state each action control stands for; a fixture that
    // takes the action announces the new state, even when the fixture on display is
    // the same one (the panel only redraws on the announcement), and a refusal leaves
    // the state as the fixture holds it.
    void takenActionIsAnnounced_data()
    {
        QTest::addColumn<int>("pid");
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QVariant>("before");
        QTest::addColumn<QVariant>("after");
        // The cell's data length: a taken self-test start names its test without a value
        // (the fixture's state tells only whether a test runs).
        QTest::addColumn<int>("length");
        QTest::newRow("self test") << int(RDM_Pid::PERFORM_SELFTEST) << QByteArray("selfTestActions") << QVariant(-1)
                                   << QVariant(2) << 0;
        QTest::newRow("fan clean") << int(RDM_Pid::FAN_CLEAN) << QByteArray("fanCleanSTS") << QVariant(false)
                                   << QVariant(true) << 1;
        QTest::newRow("outdoor action") << int(RDM_Pid::OUTDOOR_ACTION) << QByteArray("outdoorActions")
                                        << QVariant(QStringLiteral("Stop")) << QVariant(QStringLiteral("Dry Off")) << 1;
    }
    void takenActionIsAnnounced()
    {
        QFETCH(int, pid);
        QFETCH(QByteArray, property);
        QFETCH(QVariant, before);
        QFETCH(QVariant, after);
        QFETCH(int, length);
        Model model;
        model.onNewFixtureParametersReceived(fixture(kUid, everything()));
        model.setSupportedActions(0);
        const QMetaProperty shown = model.metaObject()->property(model.metaObject()->indexOfProperty(property));
        QVERIFY(shown.isValid() && shown.hasNotifySignal());
        QCOMPARE(shown.read(&model), before);

        QSignalSpy announced(&model, shown.notifySignal());
        auto report = [&](qint32 nack) {
            ModifiedFixture change;
            change.devUID = kUid;
            SetRDMParameter cell;
            cell.pid = RDM_Pid::held(quint16(pid));
            cell.nack = nack;
            cell.length = nack == 0 ? quint8(length) : 0;
            cell.data[0] = nack == 0 ? 2 : 0;
            change.modifiedParameters[0] = {cell};
            model.onModifiedParametersReceived(change);
        };
        report(1);
        QCOMPARE(shown.read(&model), before);
        report(0);
        QCOMPARE(shown.read(&model), after);
        QVERIFY2(announced.count() >= 1, "the new state was not announced");
    }

    // A reset of the pan and tilt limits that a fixture took changes its five limit
    // values: the cells no longer show the limits from before. Those read back after it
    // in the same record show what the fixture holds; the others show that they are not
    // known. A refused or unanswered reset leaves them as they were.
    void panTiltResetLeavesNoOldLimits_data()
    {
        QTest::addColumn<qint32>("nack");
        QTest::addColumn<bool>("readBack");
        QTest::newRow("taken, nothing read back") << 0 << false;
        QTest::newRow("taken, read back") << 0 << true;
        QTest::newRow("refused") << 1 << false;
        QTest::newRow("no answer") << 2 << false;
    }
    void panTiltResetLeavesNoOldLimits()
    {
        QFETCH(qint32, nack);
        QFETCH(bool, readBack);
        const QList<int> limits{A::ENABLE_PAN_TILT_LIMITS_ID, A::PAN_LIMIT_MIN_ID, A::PAN_LIMIT_MAX_ID,
                                A::TILT_LIMIT_MIN_ID, A::TILT_LIMIT_MAX_ID};
        RdmRecordBuilder b(kUid);
        b.connection(QStringLiteral("x"), USB_CABLE);
        for (int column : limits)
            b.value(column, 1);
        RDM_ConfigParameters record = b;
        record.panTiltResetSupported.setValid(true);
        Model model;
        model.onNewFixtureParametersReceived(record);
        QStringList before;
        for (int column : limits)
            before << model.cellText(0, column);
        QVERIFY(!before.contains(QStringLiteral("N/A")));

        SetRDMParameter reset;
        reset.pid = RDM_Pid::held(RDM_Pid::PAN_TILT_RESET);
        reset.nack = nack;
        reset.length = nack == 0 ? 1 : 0;
        reset.data[0] = nack == 0 ? 1 : 0;
        ModifiedFixture change;
        change.devUID = kUid;
        change.modifiedParameters[0] = {reset};
        // Read back: the pan maximum, as the fixture reports it (+500 degrees).
        SetRDMParameter panMax;
        panMax.pid = RDM_Pid::held(RDM_Pid::PAN_LIMIT_MAX);
        panMax.data[2] = 0x01;
        panMax.data[3] = 0xF4;
        panMax.length = 4;
        if (readBack)
            change.modifiedParameters[0].append(panMax);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.onModifiedParametersReceived(change);

        for (int i = 0; i < limits.size(); ++i) {
            const QString shown = model.cellText(0, limits[i]);
            if (nack != 0)
                QCOMPARE(shown, before.at(i));
            else if (readBack && limits[i] == A::PAN_LIMIT_MAX_ID)
                QCOMPARE(shown, QStringLiteral("500"));
            else
                QCOMPARE(shown, QStringLiteral("N/A"));
        }
        if (nack == 0) {
            QSet<int> told;
            for (const QList<QVariant> &args : std::as_const(changed))
                for (int c = args.at(0).value<QModelIndex>().column(); c <= args.at(1).value<QModelIndex>().column(); ++c)
                    told.insert(c);
            for (int column : limits)
                QVERIFY2(told.contains(column), qPrintable(QString::number(column)));
        }
    }

    void statusTable()
    {
        Model model;
        model.onNewFixtureParametersReceived(
            RdmRecordBuilder(kUid).status(1, {StatusEntry{3, 0x0021}, StatusEntry{4, 0x0001}, StatusEntry{9, 0x00AB}}));
        QSignalSpy types(&model, &Model::statusMsgTypesChanged);
        QSignalSpy messages(&model, &Model::statusMsgListChanged);
        model.prepareAndDisplayStatusTable(3);
        QCOMPARE(types.count(), 0);
        model.prepareAndDisplayStatusTable(0);
        QCOMPARE(model.statusMsgTypes(), (QStringList{"WARNING", "ERROR", "9"}));
        QCOMPARE(model.statusMsgList(), (QStringList{"STS_OVERTEMP", "STS_CAL_FAIL", "0x00ab"}));
        QCOMPARE(types.count(), 1);
        QCOMPARE(messages.count(), 1);
    }

    // A read that may have missed messages (an answer or a part of it was lost) says so:
    // the status cell does not read "OK" and the status table ends with the note.
    void statusMayBeIncomplete_data()
    {
        QTest::addColumn<bool>("withMessage");
        QTest::addColumn<QString>("cell");
        QTest::newRow("no message") << false << QStringLiteral("Incomplete");
        QTest::newRow("a message") << true << QStringLiteral("NOK");
    }
    void statusMayBeIncomplete()
    {
        QFETCH(bool, withMessage);
        QFETCH(QString, cell);
        QList<StatusEntry> entries;
        if (withMessage)
            entries.append(StatusEntry{3, 0x0021});
        RDM_ConfigParameters record = RdmRecordBuilder(kUid).status(withMessage ? 1 : 0, entries);
        record.status.value.incomplete = true;
        Model model;
        model.onNewFixtureParametersReceived(record);
        QCOMPARE(model.cellText(0, A::STATUS_ID), cell);
        model.prepareAndDisplayStatusTable(0);
        const QStringList shown = model.statusMsgList();
        QCOMPARE(shown.size(), entries.size() + 1);
        QCOMPARE(model.statusMsgTypes().size(), shown.size());
        QVERIFY2(shown.last().contains(QStringLiteral("may be incomplete")), qPrintable(shown.last()));
    }

    // A message the root device gives for one of its sub-devices names that sub-device;
    // one about the row's own device reads as before.
    void statusTableNamesTheSubDevice()
    {
        Model model;
        model.onNewFixtureParametersReceived(RdmRecordBuilder(kUid).status(
            1, {StatusEntry{3, 0x0021, 3}, StatusEntry{4, 0x0001, 0}, StatusEntry{9, 0x8001, 0x0201}}));
        model.onNewFixtureParametersReceived(
            RdmRecordBuilder(kUid, 3).status(1, {StatusEntry{3, 0x0021, 3}, StatusEntry{2, 0x0050, 0}}));
        model.prepareAndDisplayStatusTable(0);
        QCOMPARE(model.statusMsgTypes(), (QStringList{"WARNING", "ERROR", "9"}));
        QCOMPARE(model.statusMsgList(),
                 (QStringList{"STS_OVERTEMP (sub-device 3)", "STS_CAL_FAIL", "0x8001 (sub-device 513)"}));
        model.prepareAndDisplayStatusTable(1);  // the row of sub-device 3
        QCOMPARE(model.statusMsgList(), (QStringList{"STS_OVERTEMP", "STS_READY (root device)"}));
    }

    // A fixture reports a condition that ended with the "cleared" form of its status
    // type: it reads as that, not as a bare number next to the standard types. A type
    // no standard names stays its number.
    void statusTypeTexts_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        QTest::newRow("advisory") << 0x02 << "ADVISORY";
        QTest::newRow("error") << 0x04 << "ERROR";
        QTest::newRow("advisory cleared") << 0x12 << "ADVISORY_CLEARED";
        QTest::newRow("warning cleared") << 0x13 << "WARNING_CLEARED";
        QTest::newRow("error cleared") << 0x14 << "ERROR_CLEARED";
        QTest::newRow("unknown") << 0x05 << "5";
        QTest::newRow("unknown, high") << 0xFF << "255";
    }
    void statusTypeTexts()
    {
        QFETCH(int, type);
        QFETCH(QString, text);
        Model model;
        model.onNewFixtureParametersReceived(RdmRecordBuilder(kUid).status(1, {StatusEntry{quint8(type), 0x0021}}));
        model.prepareAndDisplayStatusTable(0);
        QCOMPARE(model.statusMsgTypes(), QStringList{text});
        QCOMPARE(model.statusMsgList(), QStringList{"STS_OVERTEMP"});
    }

    // Readings of the fixture on display are stored in its row; they reach the panel
    // only while the fetch is on. Readings of another fixture are dropped.
    void sensors()
    {
        class Selectable : public Model
        {
        public:
            void selectRow(int row) { m_selectedRows = {row}; }
        } model;
        model.onNewFixtureParametersReceived(RdmRecordBuilder(kUid));
        model.onNewFixtureParametersReceived(RdmRecordBuilder(kUid + 1));
        Sensors reading;
        reading.sensorCount = 2;
        reading.devUID = kUid + 1;
        reading.names = {QStringLiteral("Head"), QStringLiteral("Base")};
        reading.values = {QStringLiteral("41"), QStringLiteral("30")};
        reading.types = {QStringLiteral("TEMPERATURE"), QStringLiteral("TEMPERATURE")};
        reading.normalStates = {QStringLiteral("green"), QStringLiteral("orange")};
        reading.minValues = {QStringLiteral("0"), QStringLiteral("0")};
        reading.maxValues = {QStringLiteral("90"), QStringLiteral("80")};
        reading.percentages = {QStringLiteral("45"), QStringLiteral("37")};

        QSignalSpy count(&model, &Model::sensorCountChanged);
        model.onUpdatedFixtureDataReceived(reading);  // no sensor row yet
        QCOMPARE(model.record(1).sensors.sensorCount, quint8(0));

        model.selectRow(1);
        model.fetchFixtureSensorData();
        model.onUpdatedFixtureDataReceived([&] {
            Sensors other = reading;
            other.devUID = kUid;
            return other;
        }());
        QCOMPARE(count.count(), 0);
        QCOMPARE(model.record(0).sensors.sensorCount, quint8(0));

        model.onUpdatedFixtureDataReceived(reading);
        QCOMPARE(model.sensorCount(), quint8(2));
        QCOMPARE(model.sensorNameList(), reading.names);
        QCOMPARE(model.sensorValueList(), reading.values);
        QCOMPARE(model.sensorPercentList(), reading.percentages);
        QCOMPARE(model.sensorMinList(), reading.minValues);
        QCOMPARE(model.sensorMaxList(), reading.maxValues);
        QCOMPARE(model.sensorNormalStsList(), reading.normalStates);
        QCOMPARE(model.sensorTypeList(), reading.types);
        QCOMPARE(model.record(1).sensors.names, reading.names);

        model.clearSensorsData();
        QCOMPARE(model.sensorCount(), quint8(0));
        QVERIFY(model.sensorNameList().isEmpty());
        QVERIFY(model.sensorTypeList().isEmpty());
        QCOMPARE(model.record(1).sensors.names, reading.names);  // the row keeps its readings
    }

    // With the fetch off a matching record is stored but nothing is published.
    void sensorsStoredWhileFetchOff()
    {
        class Selectable : public Model
        {
        public:
            void selectRow(int row) { m_selectedRows = {row}; }
        } model;
        model.onNewFixtureParametersReceived(RdmRecordBuilder(kUid));
        model.selectRow(5);
        model.fetchFixtureSensorData();  // a stale row: remembered, nothing fetched
        QVERIFY(!model.sensorFetchOn());
        Sensors reading;
        reading.sensorCount = 1;
        reading.devUID = kUid;
        reading.names = {QStringLiteral("Head")};
        model.onUpdatedFixtureDataReceived(reading);
        QCOMPARE(model.record(0).sensors.sensorCount, quint8(0));

        model.selectRow(0);
        model.fetchFixtureSensorData();
        QVERIFY(model.sensorFetchOn());
        QSignalSpy stop(&model, &Model::stopFixtureSensorDataFecth);
        model.stopFixtureSensorData();
        QCOMPARE(stop.count(), 1);
        QVERIFY(!model.sensorFetchOn());
        QSignalSpy names(&model, &Model::sensorNameListChanged);
        model.onUpdatedFixtureDataReceived(reading);
        QCOMPARE(model.record(0).sensors.names, reading.names);
        QCOMPARE(model.sensorCount(), quint8(0));
        QVERIFY(model.sensorNameList().isEmpty());
        QCOMPARE(names.count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestRDM_FixtureActions)
#include "tst_RDM_FixtureActions.moc"
