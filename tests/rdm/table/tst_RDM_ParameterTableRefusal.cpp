// A change the fixture does not take, as the RDM page's table shows it: the cell keeps
// the value the fixture holds, its pending mark ends, and the cell says why (the
// fixture's NACK reason, or that no answer came) until a later change of it is taken.
// The fixture actions, which have no cell, say the same per action.
#include <QtTest>

#include "hub/RDM_MetaTypes.h"
#include "rdm/records/RDM_Pid.h"
#include "rdm/table/RDM_ParameterTableModel.h"
#include "rdm/table/RDM_Table_Parameters.h"
#include "rdm/transport/RDM_Communication.h"
#include "RdmRecordBuilder.h"

using Model = RDM_ParameterTableModel;
using C = RDM_Table_Parameters;
using P = RDM_Pid;
using B = RdmRecordBuilder;

namespace {
constexpr qint64 kA = 0x00A100000001LL;
constexpr qint64 kB = 0x00A100000002LL;

// `pid` in wire order; the pseudo-PIDs of the address cells as they are.
quint16 heldPid(quint16 pid)
{
    return pid <= SetRDMParameter::PSEUDO_PID_SUBNET_MASK ? pid : P::held(pid);
}

SetRDMParameter taken(quint16 pid, const QByteArray &data)
{
    SetRDMParameter c;
    c.pid = heldPid(pid);
    std::copy(data.begin(), data.end(), c.data.begin());
    c.length = quint8(data.size());
    return c;
}

// A change record cell as the setter makes it for a SET not taken: data byte 0 zero,
// length 0 (1 for the address cell).
SetRDMParameter notTaken(quint16 pid, qint32 nack, quint16 reason = 0)
{
    SetRDMParameter c;
    c.pid = heldPid(pid);
    c.nack = nack;
    c.nackReason = reason;
    c.length = c.pid == SetRDMParameter::PSEUDO_PID_IPV4_ADDRESS ? 1 : 0;
    return c;
}

ModifiedFixture change(qint64 uid, const QList<SetRDMParameter> &cells, int sub = 0)
{
    ModifiedFixture f;
    f.devUID = uid;
    f.modifiedParameters[sub] = cells;
    return f;
}

RDM_ConfigParameters fullRecord(qint64 uid, const QString &label)
{
    return B(uid)
        .connection(QStringLiteral("Orbanis Cable"), USB_CABLE)
        .model(QStringLiteral("Spot"))
        .text(C::LABEL_ID, label)
        .value(C::FIXTURE_ID_ID, 1)
        .modes(1, {"Basic", "Standard", "Extended"}, {8, 16, 20})
        .curveList(1, {"Linear", "Square"})
        .ip({10, 0, 0, 5}, {255, 0, 0, 0})
        .universe(1)
        .address(1)
        .valid(C::DC_OUTPUT_3_ID)
        .valid(C::PAN_INVERT_ID)
        .valid(C::DMX_UCM_ANTENNA_TYPE_ID)
        .valid(C::DISPLAY_LEVEL_ID);
}

QString refusal(const Model &m, int row, int column)
{
    return m.data(m.index(row, column), Model::RefusalRole).toString();
}

bool pending(const Model &m, int row, int column)
{
    return m.data(m.index(row, column), Model::ModifiedRole).toBool();
}

// Whether a dataChanged covering (row, column) named the refusal role.
bool refusalAnnounced(const QSignalSpy &spy, int row, int column)
{
    for (const QList<QVariant> &args : spy) {
        const auto top = args.at(0).value<QModelIndex>();
        const auto bottom = args.at(1).value<QModelIndex>();
        const auto roles = args.at(2).value<QList<int>>();
        if (top.row() <= row && bottom.row() >= row && top.column() <= column && bottom.column() >= column
            && roles.contains(Model::RefusalRole))
            return true;
    }
    return false;
}
} // namespace

class TestRDM_ParameterTableRefusal : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { RDM_MetaTypes::registerAll(); }

    // One row per way an answer is written into a cell. The pending cell is refused
    // with a reason, then gets no answer, then takes a value.
    void cellSaysWhyUntilTaken_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("pid");       // wire order, or a pseudo-PID
        QTest::addColumn<int>("reason");
        QTest::addColumn<QString>("refused"); // the cell's text after the refusal
        QTest::addColumn<SetRDMParameter>("accepted");
        QTest::addColumn<QString>("shown");

        QTest::newRow("label") << int(C::LABEL_ID) << int(P::DEVICE_LABEL) << 0x0004
                               << "Refused: write protect, NACK reason 0x0004"
                               << taken(P::DEVICE_LABEL, "Stage") << "Stage";
        QTest::newRow("start address") << int(C::ADDRESS_ID) << int(P::DMX_START_ADDRESS) << 0x0006
                                       << "Refused: data out of range, NACK reason 0x0006"
                                       << taken(P::DMX_START_ADDRESS, QByteArray::fromHex("0021")) << "33";
        QTest::newRow("plain number") << int(C::FIXTURE_ID_ID) << int(P::FIXTURE_ID) << 0x0001
                                      << "Refused: format error, NACK reason 0x0001"
                                      << taken(P::FIXTURE_ID, QByteArray::fromHex("0007")) << "7";
        QTest::newRow("scaled number") << int(C::DISPLAY_LEVEL_ID) << int(P::DISPLAY_LEVEL) << 0x0002
                                       << "Refused: hardware fault, NACK reason 0x0002"
                                       << taken(P::DISPLAY_LEVEL, QByteArray::fromHex("0032")) << "50";
        QTest::newRow("flag") << int(C::PAN_INVERT_ID) << int(P::PAN_INVERT) << 0x0003
                              << "Refused: proxy reject, NACK reason 0x0003"
                              << taken(P::PAN_INVERT, QByteArray::fromHex("02")) << "Off";
        QTest::newRow("antenna") << int(C::DMX_UCM_ANTENNA_TYPE_ID) << int(P::ANTENNA_TYPE) << 0x0005
                                 << "Refused: unsupported command class, NACK reason 0x0005"
                                 << taken(P::ANTENNA_TYPE, QByteArray::fromHex("02")) << "Panel";
        QTest::newRow("curve") << int(C::DIMMER_CURVE_ID) << int(P::CURVE) << 0x0007
                               << "Refused: buffer full, NACK reason 0x0007"
                               << taken(P::CURVE, QByteArray::fromHex("02")) << "Square";
        QTest::newRow("mode") << int(C::MODE_ID) << int(P::DMX_PERSONALITY) << 0x0008
                              << "Refused: packet size unsupported, NACK reason 0x0008"
                              << taken(P::DMX_PERSONALITY, QByteArray::fromHex("030014")) << "3: Extended 20ch";
        QTest::newRow("endpoint universe") << int(C::UNIVERSE_ID) << int(P::ENDPOINT_TO_UNIVERSE) << 0x0009
                                           << "Refused: sub-device out of range, NACK reason 0x0009"
                                           << taken(P::ENDPOINT_TO_UNIVERSE, QByteArray::fromHex("00000009")) << "9";
        QTest::newRow("ip address") << int(C::IP_ADDRESS_ID) << int(SetRDMParameter::PSEUDO_PID_IPV4_ADDRESS)
                                    << 0x000A << "Refused: proxy buffer full, NACK reason 0x000a"
                                    << taken(SetRDMParameter::PSEUDO_PID_IPV4_ADDRESS, QByteArray::fromHex("0a000009"))
                                    << "10.0.0.9";
        // A mask is sent with the address: the refusal names the address.
        QTest::newRow("subnet mask") << int(C::SUBNET_MASK_ID) << int(SetRDMParameter::PSEUDO_PID_IPV4_ADDRESS)
                                     << 0x0000 << "Refused: unknown PID, NACK reason 0x0000"
                                     << taken(SetRDMParameter::PSEUDO_PID_SUBNET_MASK, QByteArray::fromHex("ffff0000"))
                                     << "255.255.0.0";
        // A refused DC output does not say which output: the pending one is meant.
        QTest::newRow("dc output") << int(C::DC_OUTPUT_3_ID) << int(P::DC_OUTPUT) << 0x8001
                                   << "Refused: NACK reason 0x8001"
                                   << taken(P::DC_OUTPUT, QByteArray::fromHex("0301")) << "Enabled";
    }
    void cellSaysWhyUntilTaken()
    {
        QFETCH(int, column);
        QFETCH(int, pid);
        QFETCH(int, reason);
        QFETCH(QString, refused);
        QFETCH(SetRDMParameter, accepted);
        QFETCH(QString, shown);
        Model m;
        m.onNewFixtureParametersReceived(fullRecord(kA, QStringLiteral("One")));
        m.onNewFixtureParametersReceived(fullRecord(kB, QStringLiteral("Two")));
        const QString before = m.cellText(0, column);
        const QString otherBefore = refusal(m, 1, column);
        QVERIFY(refusal(m, 0, column).isEmpty());

        // Refused: the old value stays, the mark ends, the cell says why.
        QVERIFY(m.setData(m.index(0, column), true, Model::ModifiedRole));
        QSignalSpy changes(&m, &QAbstractItemModel::dataChanged);
        m.onModifiedParametersReceived(change(kA, {notTaken(quint16(pid), 1, quint16(reason))}));
        QCOMPARE(m.cellText(0, column), before);
        QVERIFY(!pending(m, 0, column));
        QCOMPARE(refusal(m, 0, column), refused);
        QVERIFY(refusalAnnounced(changes, 0, column));
        QCOMPARE(refusal(m, 1, column), otherBefore); // the other fixture is not concerned

        // Unanswered: the same, with that reason.
        QVERIFY(m.setData(m.index(0, column), true, Model::ModifiedRole));
        m.onModifiedParametersReceived(change(kA, {notTaken(quint16(pid), 2)}));
        QCOMPARE(m.cellText(0, column), before);
        QVERIFY(!pending(m, 0, column));
        QCOMPARE(refusal(m, 0, column), QStringLiteral("No answer"));

        // Taken: the new value, and nothing left to explain.
        QVERIFY(m.setData(m.index(0, column), true, Model::ModifiedRole));
        changes.clear();
        m.onModifiedParametersReceived(change(kA, {accepted}));
        QCOMPARE(m.cellText(0, column), shown);
        QVERIFY(!pending(m, 0, column));
        QCOMPARE(refusal(m, 0, column), QString());
        QVERIFY(refusalAnnounced(changes, 0, column));
    }

    // A change the fixture accepted but took as another value (it brought it into its
    // range or step): the cell shows the fixture's value, its pending mark ends, and it
    // says the edit did not take as asked, with the value held, until a change of it is
    // taken as asked.
    void cellSaysWhenNotTakenAsAsked_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<SetRDMParameter>("held");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<SetRDMParameter>("asAsked");
        QTest::newRow("start address") << int(C::ADDRESS_ID) << taken(P::DMX_START_ADDRESS, QByteArray::fromHex("01f1"))
                                       << "497" << taken(P::DMX_START_ADDRESS, QByteArray::fromHex("0021"));
        QTest::newRow("plain number") << int(C::FIXTURE_ID_ID) << taken(P::FIXTURE_ID, QByteArray::fromHex("270f"))
                                      << "9999" << taken(P::FIXTURE_ID, QByteArray::fromHex("0007"));
        QTest::newRow("scaled number") << int(C::DISPLAY_LEVEL_ID)
                                       << taken(P::DISPLAY_LEVEL, QByteArray::fromHex("0032")) << "50"
                                       << taken(P::DISPLAY_LEVEL, QByteArray::fromHex("0064"));
        QTest::newRow("mode") << int(C::MODE_ID) << taken(P::DMX_PERSONALITY, QByteArray::fromHex("03"))
                              << "3: Extended 20ch" << taken(P::DMX_PERSONALITY, QByteArray::fromHex("02"));
    }
    void cellSaysWhenNotTakenAsAsked()
    {
        QFETCH(int, column);
        QFETCH(SetRDMParameter, held);
        QFETCH(QString, shown);
        QFETCH(SetRDMParameter, asAsked);
        Model m;
        m.onNewFixtureParametersReceived(fullRecord(kA, QStringLiteral("One")));
        QVERIFY(m.setData(m.index(0, column), true, Model::ModifiedRole));
        QSignalSpy changes(&m, &QAbstractItemModel::dataChanged);
        held.notAsAsked = 1;
        m.onModifiedParametersReceived(change(kA, {held}));
        QCOMPARE(m.cellText(0, column), shown);
        QVERIFY(!pending(m, 0, column));
        QCOMPARE(refusal(m, 0, column), QStringLiteral("Not taken as asked: the fixture holds ") + shown);
        QVERIFY(refusalAnnounced(changes, 0, column));

        m.onModifiedParametersReceived(change(kA, {asAsked}));
        QVERIFY(m.cellText(0, column) != shown);
        QCOMPARE(refusal(m, 0, column), QString());
    }

    // A universe edit over Art-Net is the node's to confirm: the cell ends its mark and
    // holds the universe the node states (the new one when it took it, the one it kept
    // otherwise), and says why when the node did not take it. The next universe taken
    // clears what was said.
    void universeOverArtNetShowsWhatTheNodeStates_data()
    {
        using Answer = RDM_Communication::PortAddressAnswer;
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("stated");  // port-address the node states
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("refused");
        QTest::newRow("taken") << int(Answer::Taken) << 4 << "5" << "";
        QTest::newRow("no answer") << int(Answer::NoAnswer) << 0 << "3" << "No answer";
        QTest::newRow("Art-Net link not open")
            << int(Answer::NotSent) << 0 << "3" << "Not sent: the fixture's link is not open";
        QTest::newRow("port-address set by switches")
            << int(Answer::OtherAddress) << 1 << "2" << "Refused: the node states universe 2";
        QTest::newRow("port an ArtAddress cannot name")
            << int(Answer::Unaddressable) << 0 << "3"
            << "Not sent: its Art-Net node cannot take a universe for this port; an Art-Net 3 node with more than "
               "four ports would move one of its first four ports instead";
    }
    void universeOverArtNetShowsWhatTheNodeStates()
    {
        QFETCH(int, answer);
        QFETCH(int, stated);
        QFETCH(QString, shown);
        QFETCH(QString, refused);
        Model m;
        m.onNewFixtureParametersReceived(
            B(kA).connection(QStringLiteral("Art-Net"), ETHERNET_ARTNET).model(QStringLiteral("Spot")).universe(3));
        m.onNewFixtureParametersReceived(
            B(kB).connection(QStringLiteral("Art-Net"), ETHERNET_ARTNET).model(QStringLiteral("Spot")).universe(3));
        const int column = C::UNIVERSE_ID;
        QCOMPARE(m.cellText(0, column), QStringLiteral("3"));
        QVERIFY(m.setData(m.index(0, column), true, Model::ModifiedRole));
        QSignalSpy changes(&m, &QAbstractItemModel::dataChanged);
        m.onUniverseAnswered(kA, 4, answer, quint16(stated));
        QCOMPARE(m.cellText(0, column), shown);
        QVERIFY(!pending(m, 0, column));
        QCOMPARE(refusal(m, 0, column), refused);
        QVERIFY(refusalAnnounced(changes, 0, column));
        QCOMPARE(m.cellText(1, column), QStringLiteral("3"));  // the other fixture is not concerned
        QCOMPARE(refusal(m, 1, column), QString());

        m.onUniverseAnswered(kA, 6, int(RDM_Communication::PortAddressAnswer::Taken), 6);
        QCOMPARE(m.cellText(0, column), QStringLiteral("7"));
        QCOMPARE(refusal(m, 0, column), QString());
    }

    // The address editors start from the texts the table hands them; after a refused
    // address change they hold what the fixture keeps, not what the user typed, so the
    // next mask change does not send the refused address (nor an address change the
    // refused mask).
    void refusedAddressLeavesTheEditorTexts()
    {
        Model m;
        m.onNewFixtureParametersReceived(fullRecord(kA, QStringLiteral("One")));
        m.setIP(0, m.cellText(0, C::IP_ADDRESS_ID));
        m.setSUBnet(0, m.cellText(0, C::SUBNET_MASK_ID));
        // What the address and mask editors store before they send.
        m.setIP(0, QStringLiteral("10.0.0.77"));
        m.setSUBnet(0, QStringLiteral("255.255.255.0"));
        QVERIFY(m.setData(m.index(0, C::IP_ADDRESS_ID), true, Model::ModifiedRole));
        m.onModifiedParametersReceived(change(kA, {notTaken(SetRDMParameter::PSEUDO_PID_IPV4_ADDRESS, 1, 6)}));
        QCOMPARE(m.getIP(0), QStringLiteral("10.0.0.5"));
        QCOMPARE(m.getSUBnet(0), QStringLiteral("255.0.0.0"));
    }

    // A fixture that goes takes its refusals with it: found again, its cells start clean.
    void refusalGoesWithTheFixture()
    {
        Model m;
        m.onNewFixtureParametersReceived(fullRecord(kA, QStringLiteral("One")));
        m.onNewFixtureParametersReceived(fullRecord(kB, QStringLiteral("Two")));
        m.onModifiedParametersReceived(change(kB, {notTaken(P::DEVICE_LABEL, 1, 4)}));
        QCOMPARE(refusal(m, 1, C::LABEL_ID), QStringLiteral("Refused: write protect, NACK reason 0x0004"));
        m.onExistingFixtureRemoved(kA);
        QCOMPARE(refusal(m, 0, C::LABEL_ID), QStringLiteral("Refused: write protect, NACK reason 0x0004"));
        m.onExistingFixtureRemoved(kB);
        m.onNewFixtureParametersReceived(fullRecord(kB, QStringLiteral("Two")));
        QCOMPARE(refusal(m, 0, C::LABEL_ID), QString());
    }

    // The actions have no cell: each says which fixtures did not take it, and why,
    // until they take it. A reset is one PID for both of its actions.
    void actionSaysWhichFixturesRefused_data()
    {
        QTest::addColumn<int>("pid");
        QTest::addColumn<QList<int>>("actions");
        QTest::addColumn<SetRDMParameter>("accepted");
        QTest::newRow("fan clean") << int(P::FAN_CLEAN) << QList<int>{C::FIXTURE_FAN_CLEAN_ID}
                                   << taken(P::FAN_CLEAN, QByteArray::fromHex("01"));
        QTest::newRow("outdoor action") << int(P::OUTDOOR_ACTION) << QList<int>{C::FIXTURE_OUTDOOR_ACTION_ID}
                                        << taken(P::OUTDOOR_ACTION, QByteArray::fromHex("02"));
        QTest::newRow("self test") << int(P::PERFORM_SELFTEST) << QList<int>{C::FIXTURE_SELF_TEST_ID}
                                   << taken(P::PERFORM_SELFTEST, QByteArray::fromHex("03"));
        QTest::newRow("factory defaults") << int(P::FACTORY_DEFAULTS) << QList<int>{C::FIXTURE_FACTORY_DEFAULTS_ID}
                                          << taken(P::FACTORY_DEFAULTS, QByteArray::fromHex("01"));
        QTest::newRow("reset") << int(P::RESET_DEVICE)
                               << QList<int>{C::FIXTURE_WARM_RESET_ID, C::FIXTURE_COLD_RESET_ID}
                               << taken(P::RESET_DEVICE, QByteArray::fromHex("01"));
        QTest::newRow("pan/tilt reset") << int(P::PAN_TILT_RESET) << QList<int>{C::FIXTURE_RESET_PANTILT_ID}
                                        << taken(P::PAN_TILT_RESET, QByteArray::fromHex("01"));
    }
    void actionSaysWhichFixturesRefused()
    {
        QFETCH(int, pid);
        QFETCH(QList<int>, actions);
        QFETCH(SetRDMParameter, accepted);
        Model m;
        m.onNewFixtureParametersReceived(fullRecord(kA, QStringLiteral("One")));
        m.onNewFixtureParametersReceived(fullRecord(kB, QString()));
        m.onNewFixtureParametersReceived(B(kB, 1).text(C::LABEL_ID, QStringLiteral("Head")));
        QSignalSpy announced(&m, &Model::actionRefusalsChanged);
        m.onModifiedParametersReceived(change(kA, {notTaken(quint16(pid), 1, 0x0002)}));
        m.onModifiedParametersReceived(change(kB, {notTaken(quint16(pid), 2)}));
        m.onModifiedParametersReceived(change(kB, {notTaken(quint16(pid), 1, 0x0004)}, 1));
        QVERIFY(announced.size() >= 1);
        const QString both = QStringLiteral("One (0x00a100000001): Refused: hardware fault, NACK reason 0x0002\n"
                                            "0x00a100000002: No answer\n"
                                            "Head (0x00a100000002 sub-device 1): Refused: write protect, NACK reason 0x0004");
        for (int action : actions)
            QCOMPARE(m.actionRefusal(action), both);
        QCOMPARE(m.actionRefusal(C::FIXTURE_RESET_IP_ID), QString());

        // Taken by the first fixture: only the others are left.
        announced.clear();
        m.onModifiedParametersReceived(change(kA, {accepted}));
        QVERIFY(announced.size() >= 1);
        for (int action : actions)
            QCOMPARE(m.actionRefusal(action), both.section(QLatin1Char('\n'), 1));
        // The fixture goes: so does what it refused.
        m.onExistingFixtureRemoved(kB);
        for (int action : actions)
            QCOMPARE(m.actionRefusal(action), QString());
    }

    // An action a fixture acknowledged and then, read back, reports as not done (not at
    // its factory defaults, a self test still running after a stop) is no success: the
    // action names the fixture and what it reports, until the fixture does it.
    void actionReportedNotDoneIsNoSuccess_data()
    {
        QTest::addColumn<int>("pid");
        QTest::addColumn<int>("action");
        QTest::addColumn<QByteArray>("reported");  // the cell's data when not done
        QTest::addColumn<QByteArray>("done");      // the cell's data when done
        QTest::addColumn<QString>("outcome");
        QTest::newRow("factory defaults") << int(P::FACTORY_DEFAULTS) << int(C::FIXTURE_FACTORY_DEFAULTS_ID)
                                          << QByteArray::fromHex("00") << QByteArray::fromHex("01")
                                          << QStringLiteral("Not done: the fixture reports it is not at its factory defaults");
        QTest::newRow("self test stop") << int(P::PERFORM_SELFTEST) << int(C::FIXTURE_SELF_TEST_ID) << QByteArray()
                                        << QByteArray()
                                        << QStringLiteral("Not done: the fixture reports a self test still running");
    }
    void actionReportedNotDoneIsNoSuccess()
    {
        QFETCH(int, pid);
        QFETCH(int, action);
        QFETCH(QByteArray, reported);
        QFETCH(QByteArray, done);
        QFETCH(QString, outcome);
        Model m;
        m.onNewFixtureParametersReceived(fullRecord(kA, QStringLiteral("One")));
        SetRDMParameter notDone = taken(quint16(pid), reported);
        notDone.notAsAsked = 1;
        m.onModifiedParametersReceived(change(kA, {notDone}));
        QCOMPARE(m.actionRefusal(action), QStringLiteral("One (0x00a100000001): ") + outcome);
        m.onModifiedParametersReceived(change(kA, {taken(quint16(pid), done)}));
        QCOMPARE(m.actionRefusal(action), QString());
    }

    // An action the fixture answered without its word that it was done (its queued
    // answer lost, or an answer a SET does not have) and whose state does not show it
    // done is neither a success nor a silence: the action says it is not confirmed, until
    // the fixture does it.
    void actionNotConfirmedIsNoSuccess_data()
    {
        QTest::addColumn<int>("pid");
        QTest::addColumn<int>("action");
        QTest::addColumn<QByteArray>("done");  // the cell's data when done
        QTest::addColumn<QString>("outcome");
        QTest::newRow("factory defaults")
            << int(P::FACTORY_DEFAULTS) << int(C::FIXTURE_FACTORY_DEFAULTS_ID) << QByteArray::fromHex("01")
            << QStringLiteral("Not confirmed: the fixture's answer was lost or unclear, and it does not report "
                              "being at its factory defaults");
        QTest::newRow("self test start")
            << int(P::PERFORM_SELFTEST) << int(C::FIXTURE_SELF_TEST_ID) << QByteArray()
            << QStringLiteral("Not confirmed: the fixture's answer was lost or unclear, and its state does not "
                              "show this self test started");
    }
    void actionNotConfirmedIsNoSuccess()
    {
        QFETCH(int, pid);
        QFETCH(int, action);
        QFETCH(QByteArray, done);
        QFETCH(QString, outcome);
        Model m;
        m.onNewFixtureParametersReceived(fullRecord(kA, QStringLiteral("One")));
        m.onModifiedParametersReceived(change(kA, {notTaken(quint16(pid), 3)}));
        QCOMPARE(m.actionRefusal(action), QStringLiteral("One (0x00a100000001): ") + outcome);
        m.onModifiedParametersReceived(change(kA, {taken(quint16(pid), done)}));
        QCOMPARE(m.actionRefusal(action), QString());
    }
};

QTEST_MAIN(TestRDM_ParameterTableRefusal)
#include "tst_RDM_ParameterTableRefusal.moc"
