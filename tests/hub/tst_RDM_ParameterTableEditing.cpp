// The RDM page's table as the page edits it and as answers come back: targets of an
// edit, identify with the selection, the row numbers the table keeps while rows go,
// change records cell by cell, modes, removals, node updates, and the model's
// contract through a whole sequence (with and without the page's proxy).
#include <QtTest>

#include <QAbstractItemModelTester>
#include <QRegularExpression>

#include "rdm/table/RDM_ParameterSortFilter.h"
#include "rdm/table/RDM_ParameterTableModel.h"
#include "rdm/table/RDM_Table_Parameters.h"
#include "rdm/transport/RDM_Communication.h"
#include "hub/RDM_MetaTypes.h"
#include "rdm/records/RDM_Pid.h"
#include "RdmRecordBuilder.h"

using Model = RDM_ParameterTableModel;
using C = RDM_Table_Parameters;
using P = RDM_Pid;
using B = RdmRecordBuilder;

namespace {
// Each value keeps the manufacturer part of the UID, 0x00A1, in its upper 16 bits and the device
// number in the lower 32. They rise from kA to kD, which the tests use: QMap sorts its keys, so an
// expected key list is written in this order.
constexpr qint64 kA = 0x00A100000001LL; // root and sub-devices 1 and 2
constexpr qint64 kB = 0x00A100000002LL;
constexpr qint64 kC = 0x00A100000003LL; // over Art-Net
constexpr qint64 kD = 0x00A100000004LL; // over Art-Net, another node fixture

// Builds the record the tests start from; only UID, sub-device, model, label and link differ
// between rows. The numbers are picked for the edge cases: mode 1 of three is in use with 8
// channels, so start address 500 ends at 507, while the 20-channel mode would run to 519 and past
// the last slot, 512.
RDM_ConfigParameters fixture(qint64 uid, quint16 sub, const QString &model, const QString &label,
                             Fixture_ConnectionType type = USB_CABLE)
{
    // Only a cable row gets the cable text; both Ethernet types share the text "Art-Net", so tests
    // that tell them apart must look at the type and not at the cell.
    return B(uid, sub)
        .connection(type == USB_CABLE ? QStringLiteral("Orbanis Cable") : QStringLiteral("Art-Net"), type)
        .model(model)
        .manufacturer(QStringLiteral("Tovrek"))
        .text(C::LABEL_ID, label)
        .modes(1, {"Basic", "Standard", "Extended"}, {8, 16, 20})
        .universe(1)
        .address(500)
        .value(C::LAMP_ON_MODE_ID, 0)
        .value(C::FIXTURE_ID_ID, 1)
        .builtInCurve(0);
}

// Rows: 0 A root, 1 A sub 2, 2 B root, 3 C root (Art-Net), 4 D root (Art-Net), 5 A sub 1.
void fill(Model &m)
{
    // Rows keep the order of arrival, so the calls below fix the row numbers used throughout.
    // Sub-device 1 of A comes last on purpose: A's rows are then 0, 1 and 5, neither adjacent nor
    // in sub-device order, and code that assumes otherwise shows up.
    m.onNewFixtureParametersReceived(fixture(kA, 0, "Spot", "One"));
    m.onNewFixtureParametersReceived(fixture(kA, 2, "Spot", "Two"));
    m.onNewFixtureParametersReceived(fixture(kB, 0, "Wash", "Three"));
    m.onNewFixtureParametersReceived(fixture(kC, 0, "Spot", "Four", ETHERNET_ARTNET));
    m.onNewFixtureParametersReceived(fixture(kD, 0, "Spot", "Five", ETHERNET));
    m.onNewFixtureParametersReceived(fixture(kA, 1, "Spot", "Six"));
}

// Acts as a click that leaves exactly these rows selected in one column. The list replaces the
// earlier selection, and an empty one clears it. The order of rows is handed on as given. A
// changed selection also sends identify records, so a test that counts records creates its spy
// after this call or clears it.
void select(Model &m, int column, const QList<int> &rows)
{
    QModelIndexList indexes;
    for (int r : rows)
        indexes.append(m.index(r, column));
    m.clickedOnCell(indexes);
}

// The spy must hold at least one signal, as last() on an empty list is not allowed. Tests
// therefore check the count first or rely on an edit that sends a record even when it has no
// target.
SetRDMParameter lastRecord(const QSignalSpy &spy)
{
    return spy.last().first().value<SetRDMParameter>();
}

// Picks the records of one PID out of everything sent, in sending order, since identify, address
// and edit records share the one signal. Records hold their PID in the form P::held gives, so the
// wire number has to be converted before the comparison.
QList<SetRDMParameter> records(const QSignalSpy &spy, quint16 wirePid)
{
    QList<SetRDMParameter> out;
    for (const QList<QVariant> &args : spy) {
        const auto r = args.first().value<SetRDMParameter>();
        if (r.pid == P::held(wirePid))
            out.append(r);
    }
    return out;
}

// Reads the mark of a cell whose edit is still waiting for its answer, through data() as a view
// would.
bool modifiedMark(const Model &m, int row, int column)
{
    return m.data(m.index(row, column), Model::ModifiedRole).toBool();
}

// Reads the selection mark through data() too, so it checks what a view sees, whereas
// selectedRows() gives the model's own list.
bool selectedMark(const Model &m, int row, int column)
{
    return m.data(m.index(row, column), Model::SelectionRole).toBool();
}

// Builds one answered parameter. A negative length means "as many bytes as given"; an explicit one
// lets an answer carry a byte that its length does not count, as the self-test answer does. The
// copy has no bound of its own, so the data must fit the record's array; the longest used here is
// 40 bytes.
SetRDMParameter cell(quint16 wirePid, const QByteArray &data, qint32 nack = 0, int length = -1)
{
    SetRDMParameter c;
    c.pid = P::held(wirePid);
    std::copy(data.begin(), data.end(), c.data.begin());
    c.length = quint8(length < 0 ? data.size() : length);
    c.nack = nack;
    return c;
}

// Wraps the cells as the answer for one sub-device of one fixture, with 0 for the root. The cells
// keep their order, which matters where one test checks that a skipped cell does not stop the one
// after it.
ModifiedFixture change(qint64 uid, int sub, const QList<SetRDMParameter> &cells)
{
    ModifiedFixture f;
    f.devUID = uid;
    f.modifiedParameters[sub] = cells;
    return f;
}

// The (first, last) columns of every dataChanged of one row, in order; the roles must
// be the four every change names.
QList<QPair<int, int>> changedColumns(const QSignalSpy &spy, int row)
{
    // Both cell corners come from the signal, but only the top row is compared, so this suits
    // signals that cover a single row.
    QList<QPair<int, int>> out;
    for (const QList<QVariant> &args : spy) {
        const auto top = args.at(0).value<QModelIndex>();
        const auto bottom = args.at(1).value<QModelIndex>();
        if (top.row() != row)
            continue;
        const auto roles = args.at(2).value<QList<int>>();
        // A mark set or cleared by setData names just its own role. Such a signal is skipped so
        // that the result lists value changes alone, for example when a mode change also marks the
        // address cell.
        if (roles == QList<int>{Model::SelectionRole} || roles == QList<int>{Model::ModifiedRole})
            continue; // a mark set on the way (an edit the change brings about)
        // A signal with other roles turns the whole result into the pair (-1, -1). No expected
        // list contains it, so the caller's comparison fails without a separate check here.
        if (roles != QList<int>({1, 5, 6, 7}))
            return {{-1, -1}};
        out.append({top.column(), bottom.column()});
    }
    return out;
}
} // namespace

// Every test builds its own model, drives it through the calls the page and the workers use, and
// judges it by cell texts, marks and spied signals. Nothing is shared between tests, so they can
// run alone or in any order. A slot ending in _data fills the table for the slot of the same name,
// which then runs once per row.
class TestRDM_ParameterTableEditing : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this once before the first test, so the record types are registered before a
    // spy has to store them in a QVariant.
    void initTestCase() { RDM_MetaTypes::registerAll(); }

    // ------------------------------------------------------------------ targets

    // One label edit with three selected rows of two fixtures (one a sub-device):
    // one record naming each fixture once with its sub-devices, the cells marked.
    void editNamesEverySelectedRow()
    {
        // The spy is created after the selection, so the identify records sent by select() are not
        // counted. Rows 0 and 1 are A's root and sub-device 2, and row 2 is B's root, which gives
        // A the list 0, 2 and B the list 0 in a single record.
        Model m;
        fill(m);
        select(m, C::LABEL_ID, {0, 1, 2});
        QSignalSpy sent(&m, &Model::setRDMParameter);
        m.valueChanged(0, C::LABEL_ID, QStringLiteral("Left"));
        QCOMPARE(sent.size(), 1);
        const SetRDMParameter r = lastRecord(sent);
        QCOMPARE(r.pid, P::held(P::DEVICE_LABEL));
        QCOMPARE(r.deviceList, (QMap<qint64, QList<int>>{{kA, {0, 2}}, {kB, {0}}}));
        QCOMPARE(r.connectionTypes.value(kA).value(2), USB_CABLE);
        for (int row : {0, 1, 2})
            QVERIFY(modifiedMark(m, row, C::LABEL_ID));
        QVERIFY(!modifiedMark(m, 3, C::LABEL_ID));
        // The value is shown only once the answer is in.
        QCOMPARE(m.cellText(0, C::LABEL_ID), QStringLiteral("One"));
    }

    void editTargets_data()
    {
        // The selected rows are listed in click order and the targets in the order the record must
        // name them. An empty selection stands for "some other column is selected".
        QTest::addColumn<int>("column");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<int>("editedRow");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QList<int>>("targets"); // rows named, in order
        // A row already showing the value is left out.
        QTest::newRow("row already holds") << int(C::FIXTURE_ID_ID) << QList<int>{0, 2} << 0 << QVariant(1)
                                           << QList<int>{};
        QTest::newRow("one row needs it") << int(C::LABEL_ID) << QList<int>{0, 2} << 0 << QVariant("Three")
                                          << QList<int>{0};
        // Lamp-on mode reaches the edited row's model only.
        QTest::newRow("lamp on mode, two models") << int(C::LAMP_ON_MODE_ID) << QList<int>{0, 2, 3} << 0
                                                  << QVariant(2) << QList<int>{0, 3};
        // An edited cell outside the selection, in another column: nobody.
        QTest::newRow("cell not selected") << int(C::FIXTURE_ID_ID) << QList<int>{} << 0 << QVariant(9)
                                           << QList<int>{};
        // Rows 5, 1 and 0 are A's sub-devices 1, 2 and 0, so the device list must read 1, 2, 0: it
        // follows the selection and is not sorted.
        QTest::newRow("rows of one fixture") << int(C::ADDRESS_ID) << QList<int>{5, 1, 0} << 5 << QVariant(7)
                                             << QList<int>{5, 1, 0};
    }
    void editTargets()
    {
        // An edit is sent to the selected rows of its column, less those that already show the
        // value or that the column's own rule leaves out. The record, the link types and the marks
        // must all agree on that set.
        QFETCH(int, column);
        QFETCH(QList<int>, selected);
        QFETCH(int, editedRow);
        QFETCH(QVariant, value);
        QFETCH(QList<int>, targets);
        Model m;
        fill(m);
        // Selecting label row 1 makes sure there is a selection, just not in the edited column. An
        // edit there must not fall back on the edited row.
        if (selected.isEmpty())
            select(m, C::LABEL_ID, {1}); // another column
        else
            select(m, column, selected);
        QSignalSpy sent(&m, &Model::setRDMParameter);
        m.valueChanged(editedRow, column, value);
        QCOMPARE(sent.size(), 1); // also with no target left
        const SetRDMParameter r = lastRecord(sent);
        // The expected lists are built with the record's own addTarget, from the rows in target
        // order, so the grouping by fixture is the same on both sides and only the choice of rows
        // is tested.
        SetRDMParameter expected;
        for (int row : targets)
            expected.addTarget(m.record(row).devUID.value, m.record(row).subDevice, m.record(row).connectionType);
        QCOMPARE(r.deviceList, expected.deviceList);
        QCOMPARE(r.connectionTypes, expected.connectionTypes);
        // Goes over every row, so a mark on a row that was not sent the value fails as surely as a
        // missing one.
        for (int row = 0; row < m.rowCount(); ++row)
            QCOMPARE(modifiedMark(m, row, column), targets.contains(row));
    }

    void curveEditOfOwnListReachesEveryTarget()
    {
        // Row 0 reads its curves from a list in the fixture, while row 1 has a built-in curve and
        // no list. The edit in row 0 must still name both fixtures.
        Model m;
        m.onNewFixtureParametersReceived(B(kA).curveList(1, {"Linear", "Square", "S"}).build());
        m.onNewFixtureParametersReceived(B(kB).builtInCurve(0).build());
        select(m, C::DIMMER_CURVE_ID, {0, 1});
        QSignalSpy sent(&m, &Model::setRDMParameter);
        m.valueChanged(0, C::DIMMER_CURVE_ID, 2);
        const SetRDMParameter r = lastRecord(sent);
        QCOMPARE(r.pid, P::held(P::CURVE));
        // The editor's index counts from 0 and the wire value from 1, so index 2, the curve "S",
        // goes out as 3.
        QCOMPARE(r.data[0], quint8(3));
        QCOMPARE(r.deviceList.keys(), (QList<qint64>{kA, kB}));
    }

    // A refused value and a column without a rule send nothing and mark nothing.
    void refusedEditSendsNothing()
    {
        Model m;
        fill(m);
        select(m, C::MODE_ID, {0, 2});
        QSignalSpy sent(&m, &Model::setRDMParameter);
        // With three modes the valid indexes are 0 to 2, so 3 is the first one past the end.
        m.valueChanged(0, C::MODE_ID, 3);
        m.valueChanged(0, C::SERIAL_NUMBER_ID, "x");
        // The table has six rows, so row 99 tests the range check on the row before a record is
        // looked up.
        m.valueChanged(99, C::LABEL_ID, "x");
        QCOMPARE(sent.size(), 0);
        QVERIFY(!modifiedMark(m, 0, C::MODE_ID) && !modifiedMark(m, 2, C::MODE_ID));
    }

    // The editor offers the edited row's modes or curves. A selected fixture that has
    // fewer is not sent a number it does not have: its cell keeps its value, carries
    // no mark and says why; the fixtures that have it get the edit.
    void editBeyondAFixturesOwnRange_data()
    {
        // The index is the one the editor of row 0 offers, counted from 0. Index 2 is the third
        // entry, which a fixture with two does not have; index 1 is enough where the modes were
        // never read, as no number can be checked there.
        QTest::addColumn<int>("column");
        QTest::addColumn<RDM_ConfigParameters>("other");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("why");
        QTest::newRow("mode of three, fixture of two")
            << int(C::MODE_ID) << B(kB).model("Wash").modes(1, {"Basic", "Extended"}, {8, 16}).build() << 2
            << QStringLiteral("Not sent: this fixture has 2 modes");
        QTest::newRow("modes never read") << int(C::MODE_ID) << B(kB).model("Wash").build() << 1
                                          << QStringLiteral("Not sent: this fixture's modes are not known");
        QTest::newRow("own curve list of two")
            << int(C::DIMMER_CURVE_ID) << B(kB).curveList(1, {"Linear", "Square"}).build() << 2
            << QStringLiteral("Not sent: this fixture has 2 curves");
    }
    void editBeyondAFixturesOwnRange()
    {
        QFETCH(int, column);
        QFETCH(RDM_ConfigParameters, other);
        QFETCH(int, index);
        QFETCH(QString, why);
        Model m;
        // The edited row has three modes and three curves, so the index is valid for it in each
        // data row and only the second fixture can be the one left out.
        m.onNewFixtureParametersReceived(
            B(kA).modes(1, {"Basic", "Standard", "Extended"}, {8, 16, 20}).curveList(1, {"Linear", "Square", "S"}));
        m.onNewFixtureParametersReceived(other);
        // Taken before the edit, so the later comparison proves that the cell of the fixture left
        // out did not change, whatever text it started with.
        const QString shown = m.cellText(1, column);
        select(m, column, {0, 1});
        QSignalSpy sent(&m, &Model::setRDMParameter);
        m.valueChanged(0, column, index);
        QCOMPARE(sent.size(), 1);
        // One fixture's refusal does not hold back the record; it goes out naming A alone.
        QCOMPARE(lastRecord(sent).deviceList, (QMap<qint64, QList<int>>{{kA, {0}}}));
        QVERIFY(modifiedMark(m, 0, column));
        QVERIFY(!modifiedMark(m, 1, column));
        QCOMPARE(m.cellText(1, column), shown);
        QCOMPARE(m.data(m.index(1, column), Model::RefusalRole).toString(), why);
        // The role stays null, and not merely empty, on the cell whose edit was sent.
        QVERIFY(m.data(m.index(0, column), Model::RefusalRole).isNull());
    }

    // A static address belongs to one fixture: an address edit goes to the edited
    // row only; a mask edit to each selected row, each with its own address.
    void addressAndMaskTargets()
    {
        Model m;
        m.onNewFixtureParametersReceived(B(kA).ip({10, 0, 0, 5}, {255, 0, 0, 0}).build());
        m.onNewFixtureParametersReceived(B(kB).ip({10, 0, 0, 6}, {255, 0, 0, 0}).build());
        select(m, C::IP_ADDRESS_ID, {0, 1});
        QSignalSpy sent(&m, &Model::setRDMParameter);
        m.valueChanged(0, C::IP_ADDRESS_ID, "10.0.0.9.8");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(lastRecord(sent).deviceList.keys(), QList<qint64>{kA});
        QVERIFY(!modifiedMark(m, 1, C::IP_ADDRESS_ID));

        select(m, C::SUBNET_MASK_ID, {0, 1});
        // Drops the record of the address edit, so the indexes below count from the first mask
        // record.
        sent.clear();
        m.valueChanged(0, C::SUBNET_MASK_ID, "10.0.0.5.16");
        QCOMPARE(sent.size(), 2);
        for (int i = 0; i < 2; ++i) {
            const auto r = sent.at(i).first().value<SetRDMParameter>();
            QCOMPARE(r.deviceList.keys(), QList<qint64>{i == 0 ? kA : kB});
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(r.data.data()), r.length),
                     QByteArray::fromHex(i == 0 ? "0a00000510" : "0a00000610"));
        }
    }

    // A universe over Art-Net: one node update per Art-Net fixture, none for cable
    // rows, nothing through the setter's parameter road.
    void universeOverArtNet()
    {
        // Rows 3 and 4 are the two Ethernet fixtures and row 2 hangs on the cable. The selection
        // mixes them, so the test shows which road each kind takes.
        Model m;
        fill(m);
        select(m, C::UNIVERSE_ID, {3, 4, 2});
        QSignalSpy packets(&m, &Model::sendUniversePacket);
        QSignalSpy sent(&m, &Model::setRDMParameter);
        m.valueChanged(3, C::UNIVERSE_ID, "12");
        QCOMPARE(sent.size(), 0);
        QCOMPARE(packets.size(), 2);
        QCOMPARE(packets.at(0).at(1).toLongLong(), kC);
        // The page counts universes from 1 and the packet counts from 0, so an edit to 12 travels
        // as 11. The packet's arguments are the link type, the UID and the universe, in that
        // order.
        QCOMPARE(packets.at(0).at(2).value<ushort>(), ushort(11));
        QCOMPARE(packets.at(0).at(0).value<Fixture_ConnectionType>(), ETHERNET_ARTNET);
        QCOMPARE(packets.at(1).at(1).toLongLong(), kD);
        // Universe 0 is not a universe: the node gets the first one, never 65535.
        ETH_Packet node;
        // Puts both rows on universe 12 first, so the edit that follows is a real change for each.
        // A row that already shows the value asked for would be left out.
        node.universe = 12;
        m.onUpdateEthPacket(kC, node);
        m.onUpdateEthPacket(kD, node);
        packets.clear();
        // Subtracting 1 from 0 in a ushort would wrap round to 65535; the lower bound has to be
        // applied before the step to counting from 0.
        m.valueChanged(3, C::UNIVERSE_ID, 0);
        QCOMPARE(packets.size(), 2);
        QCOMPARE(packets.at(0).at(2).value<ushort>(), ushort(0));
        // Not selected, other column selected: nothing.
        select(m, C::LABEL_ID, {3});
        packets.clear();
        m.valueChanged(3, C::UNIVERSE_ID, "5");
        QCOMPARE(packets.size(), 0);
    }

    // ------------------------------------------------------------------ identify

    void identifyFollowsTheSelection()
    {
        // Six root fixtures with UIDs 16 apart, so each row is a fixture of its own and every
        // identify can be traced back to one row.
        Model m;
        for (int i = 0; i < 6; ++i)
            m.onNewFixtureParametersReceived(fixture(kA + 16 * i, 0, "Spot", QString::number(i)));
        QSignalSpy sent(&m, &Model::setRDMParameter);
        // Returns the identify records since the last call as pairs of UID and on/off byte, then
        // empties the spy. Each check therefore covers only the clicks made after the previous
        // one.
        auto identifies = [&] {
            QList<QPair<qint64, int>> out;
            for (const SetRDMParameter &r : records(sent, P::IDENTIFY_DEVICE)) {
                // An identify must carry one byte and name one fixture. A record of any other
                // shape gives the pair (-1, -1), which no expectation contains.
                if (r.length != 1 || r.deviceList.size() != 1)
                    return QList<QPair<qint64, int>>{{-1, -1}};
                out.append({r.deviceList.firstKey(), r.data[0]});
            }
            sent.clear();
            return out;
        };
        const auto uid = [&](int row) { return m.record(row).devUID.value; };
        select(m, C::LABEL_ID, {1});    // click
        select(m, C::LABEL_ID, {1, 2}); // shift-click
        // The two clicks together send two records, not three: the second click sends only for row
        // 2, which is new, and does not repeat row 1.
        QCOMPARE(identifies(), (QList<QPair<qint64, int>>{{uid(1), 1}, {uid(2), 1}}));
        select(m, C::LABEL_ID, {1, 2, 3}); // ctrl-click
        QCOMPARE(identifies(), (QList<QPair<qint64, int>>{{uid(3), 1}}));
        // The sensor state is on only while a single row is selected: off here with three rows and
        // on again below with row 5 alone.
        QCOMPARE(m.sensorState(), false);
        select(m, C::LABEL_ID, {5}); // plain click
        // The fixtures that leave the selection are switched off first, in row order, and the new
        // one is switched on last.
        QCOMPARE(identifies(),
                 (QList<QPair<qint64, int>>{{uid(1), 0}, {uid(2), 0}, {uid(3), 0}, {uid(5), 1}}));
        QCOMPARE(m.selectedRows(), QList<int>{5});
        QCOMPARE(m.sensorState(), true);
        QVERIFY(selectedMark(m, 5, C::LABEL_ID));
        QVERIFY(!selectedMark(m, 1, C::LABEL_ID));
        // A click in another column moves the mark; the fixture keeps identifying.
        select(m, C::ADDRESS_ID, {5});
        QCOMPARE(identifies(), (QList<QPair<qint64, int>>{}));
        QVERIFY(selectedMark(m, 5, C::ADDRESS_ID));
        QVERIFY(!selectedMark(m, 5, C::LABEL_ID));
        // An empty selection has to switch off the last fixture; otherwise it would go on
        // identifying with nothing selected on the page.
        select(m, C::ADDRESS_ID, {});
        QCOMPARE(identifies(), (QList<QPair<qint64, int>>{{uid(5), 0}}));
        QVERIFY(!selectedMark(m, 5, C::ADDRESS_ID));
    }

    // A sub-device identifies over its root's link; without a root row nothing goes.
    void identifyOfSubDevices()
    {
        // The sub-device is given a cable link and its root an Art-Net one, so the link type in
        // the record shows which of the two rows it was taken from.
        Model m;
        m.onNewFixtureParametersReceived(fixture(kA, 0, "Spot", "root", ETHERNET_ARTNET));
        m.onNewFixtureParametersReceived(fixture(kA, 2, "Spot", "sub", USB_CABLE));
        m.onNewFixtureParametersReceived(fixture(kB, 3, "Spot", "orphan"));
        QSignalSpy sent(&m, &Model::setRDMParameter);
        // Setting the selection mark is itself what sends the identify, so setData can be called
        // directly here without a click.
        QVERIFY(m.setData(m.index(1, C::LABEL_ID), true, Model::SelectionRole));
        QCOMPARE(sent.size(), 1);
        const SetRDMParameter r = lastRecord(sent);
        QCOMPARE(r.pid, P::held(P::IDENTIFY_DEVICE));
        QCOMPARE(r.deviceList.value(kA), QList<int>{2});
        QCOMPARE(r.connectionTypes.value(kA).value(2), ETHERNET_ARTNET);
        // The call succeeds and the cell is marked, yet the count stays at 1: row 2 is sub-device
        // 3 of a fixture whose root is not in the table, so there is no link to send over.
        QVERIFY(m.setData(m.index(2, C::LABEL_ID), true, Model::SelectionRole));
        QCOMPARE(sent.size(), 1);
        // Cells without marks: the identify went, no mark is set.
        QVERIFY(!m.setData(m.index(0, C::EOD_PATCH_ID), true, Model::SelectionRole));
        QCOMPARE(sent.size(), 2);
        // A role the model does not take for writing is refused.
        QVERIFY(!m.setData(m.index(0, C::LABEL_ID), true, 7));
    }

    // Through the page's proxy, sorted the other way: the source rows are selected.
    void selectionThroughTheProxy()
    {
        // A view hands over proxy indexes, so clickedOnCell has to map them back before it stores
        // row numbers. The descending sort makes proxy rows differ from source rows, and the
        // column filter can shift the column numbers too.
        Model m;
        fill(m);
        RDM_ParameterSortFilter proxy(&m, QStringLiteral("RDM_PAGE"));
        proxy.filterColumn(m.tabColumns(QStringLiteral("Patch")));
        proxy.sort(C::LABEL_ID, Qt::DescendingOrder);
        QModelIndexList indexes;
        // The proxy column is found by mapping a source cell, because hidden columns move the ones
        // after them to the left.
        for (int r = 0; r < 2; ++r)
            indexes.append(proxy.index(r, proxy.mapFromSource(m.index(0, C::LABEL_ID)).column()));
        m.clickedOnCell(indexes);
        // The expected rows are kept in the order they were clicked on the proxy, not sorted by
        // source row, and selectedRows() must keep that order.
        QList<int> expected;
        for (const QModelIndex &i : std::as_const(indexes))
            expected.append(proxy.mapToSource(i).row());
        QCOMPARE(m.selectedRows(), expected);
        QCOMPARE(m.getSelectedColumn(), int(C::LABEL_ID));
    }

    // ------------------------------------------------------------------ rows going

    // Rows removed above the selection: the selection follows its fixtures, so an
    // edit and an action reach only the fixtures still selected.
    void selectionFollowsRemovals()
    {
        // Row numbers are kept in the selection, so each removal above them has to move them down.
        // Without that, rows 2 and 3 would point at C and D after row 1 goes, and the next edit
        // would reach the wrong fixtures.
        Model m;
        fill(m);
        select(m, C::FIXTURE_ID_ID, {2, 3});
        // The actions are keyed by the UID written as a decimal number, so they do not depend on
        // row numbers.
        QCOMPARE(m.fixtureActions().keys(), (QStringList{QString::number(kB), QString::number(kC)}));
        m.onExistingFixtureRemoved(kA, 2); // row 1
        QCOMPARE(m.selectedRows(), (QList<int>{1, 2}));
        QSignalSpy sent(&m, &Model::setRDMParameter);
        // Row 1 is B now that A's sub-device 2 is gone. 40 differs from the fixture ID 1 both rows
        // hold, so both are targets.
        m.valueChanged(1, C::FIXTURE_ID_ID, 40);
        QCOMPARE(lastRecord(sent).deviceList.keys(), (QList<qint64>{kB, kC}));
        sent.clear();
        // An action goes out as one record per fixture, unlike the edit above, which names both
        // fixtures in a single record.
        m.actionChanged(C::FIXTURE_WARM_RESET_ID, 0);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(0).first().value<SetRDMParameter>().deviceList.keys(), QList<qint64>{kB});
        QCOMPARE(sent.at(1).first().value<SetRDMParameter>().deviceList.keys(), QList<qint64>{kC});
        // A selected fixture that goes leaves the selection without an identify.
        sent.clear();
        // B goes from row 1, so C moves from row 2 to row 1 and is the only one left. No "identify
        // off" may be sent to a fixture that can no longer answer it.
        m.onExistingFixtureRemoved(kB);
        QCOMPARE(m.selectedRows(), QList<int>{1});
        QCOMPARE(sent.size(), 0);
        QCOMPARE(m.fixtureActions().keys(), QStringList{QString::number(kC)});
    }

    void removeAllForgetsRowNumbers()
    {
        // Filling the model again brings back the same row numbers with the same fixtures.
        // Anything still remembered by row would silently apply to the new rows, and the checks
        // after the second fill look for exactly that.
        Model m;
        fill(m);
        select(m, C::LABEL_ID, {0, 2});
        m.setEnablePanTiltSts(2, QStringLiteral("Yes"));
        m.onRemoveAllFixture();
        QVERIFY(m.selectedRows().isEmpty());
        QVERIFY(m.fixtureActions().isEmpty());
        QVERIFY(m.getEnablePanTiltSts().isEmpty());
        QCOMPARE(m.supportedActionsCnt(), 0);
        fill(m);
        QSignalSpy sent(&m, &Model::setRDMParameter);
        // The edit still sends one record, but it names nobody, because rows 0 and 2 are no longer
        // selected.
        m.valueChanged(0, C::LABEL_ID, "New");
        QVERIFY(lastRecord(sent).deviceList.isEmpty());
        // When everything went the next selection change sends no identify for old rows.
        select(m, C::LABEL_ID, {1});
        // The one record is "on" for row 1. Two more for switching off rows 0 and 2 would show
        // that the old selection survived the removal.
        QCOMPARE(records(sent, P::IDENTIFY_DEVICE).size(), 1);
    }

    void panTiltTextsAndSensorFollowRemovals()
    {
        // The pan/tilt texts, the selection and the sensor row are all kept by row number, so one
        // removal above them tests all three.
        Model m;
        fill(m);
        m.setEnablePanTiltSts(1, QStringLiteral("No"));
        m.setEnablePanTiltSts(3, QStringLiteral("Yes"));
        // A second text for the same row replaces the first, so the list has one entry for each
        // row set, in row order, and none for rows never set.
        m.setEnablePanTiltSts(3, QStringLiteral("No"));
        QCOMPARE(m.getEnablePanTiltSts(), (QStringList{"No", "No"}));
        select(m, C::LABEL_ID, {3});
        m.fetchFixtureSensorData();
        QCOMPARE(m.sensorRow(), 3);
        // Row 1 goes and takes its own text along; the text of row 3 moves to row 2 with its
        // fixture, as does the sensor row.
        m.onExistingFixtureRemoved(kA, 2);
        QCOMPARE(m.getEnablePanTiltSts(), QStringList{"No"});
        QCOMPARE(m.sensorRow(), 2);
        QCOMPARE(m.record(m.sensorRow()).devUID.value, kC);
        // Readings still reach the fixture on display.
        Sensors s;
        // Readings are matched by UID, so they find the fixture wherever its row has moved to.
        s.devUID = kC;
        s.sensorCount = 1;
        s.values = {"42"};
        m.onUpdatedFixtureDataReceived(s);
        QCOMPARE(m.sensorValueList(), QStringList{"42"});
        // The fixture on display goes: the panel empties and the state goes off.
        QSignalSpy state(&m, &Model::sensorStateChanged);
        // The removed fixture was the one being shown. Old readings must not stay on the panel,
        // and the state change is announced once.
        m.onExistingFixtureRemoved(kC);
        QCOMPARE(m.sensorValueList(), QStringList{});
        QCOMPARE(m.sensorState(), false);
        QCOMPARE(state.size(), 1);
    }

    // ------------------------------------------------------------------ change records

    void changeRecords_data()
    {
        // Each row gives one answered parameter, the column to look at, the text it must show and
        // the columns signalled. The signalled list is flat: 4, 4, 9, 9 would mean two signals,
        // one for column 4 and one for column 9.
        QTest::addColumn<SetRDMParameter>("changed");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QList<int>>("signalled"); // pairs of first and last column
        const QList<int> label{C::LABEL_ID, C::LABEL_ID};
        // The length of 9 counts the three zero bytes after "Stage1"; the text ends at the first
        // of them.
        QTest::newRow("label") << cell(P::DEVICE_LABEL, QByteArray("Stage1\0\0\0", 9)) << int(C::LABEL_ID)
                               << "Stage1" << label;
        // A device label has at most 32 characters, so of the 40 bytes only the first 32 are
        // shown.
        QTest::newRow("label of 40 bytes") << cell(P::DEVICE_LABEL, QByteArray(40, 'q')) << int(C::LABEL_ID)
                                           << QString(32, 'q') << label;
        // The bytes c3 bc are one character, so the seven bytes give six letters. Reading them as
        // Latin-1 would show two wrong letters.
        QTest::newRow("UTF-8 label") << cell(P::DEVICE_LABEL, QByteArray("B\xc3\xbchne")) << int(C::LABEL_ID)
                                     << QStringLiteral("B\u00fchne") << label;
        // A refusal keeps the old text but still signals the cell, because the marks on it end.
        QTest::newRow("refused label") << cell(P::DEVICE_LABEL, {}, 1) << int(C::LABEL_ID) << "One" << label;
        // 0x0021 is 33. The last used address depends on the start address, so its column is
        // signalled along with it.
        QTest::newRow("start address") << cell(P::DMX_START_ADDRESS, QByteArray::fromHex("0021"))
                                       << int(C::ADDRESS_ID) << "33"
                                       << QList<int>{C::ADDRESS_ID, C::LAST_USED_ADDRESS_ID};
        // The first two bytes are the endpoint, 2, and the next two the universe, 9. The universe
        // and the last used address are signalled one after the other, not as one range.
        QTest::newRow("endpoint and universe") << cell(P::ENDPOINT_TO_UNIVERSE, QByteArray::fromHex("00020009"))
                                               << int(C::UNIVERSE_ID) << "9"
                                               << QList<int>{C::UNIVERSE_ID, C::UNIVERSE_ID,
                                                             C::LAST_USED_ADDRESS_ID, C::LAST_USED_ADDRESS_ID};
        // The first byte picks the output and so the column; the second is its state.
        QTest::newRow("dc output 3") << cell(P::DC_OUTPUT, QByteArray::fromHex("0301")) << int(C::DC_OUTPUT_3_ID)
                                     << "Enabled" << QList<int>{C::DC_OUTPUT_3_ID, C::DC_OUTPUT_3_ID};
        // There is no column for output 5, so nothing may be signalled and no neighbouring output
        // may take the value. Output 1 is looked at because a wrong fallback would be seen there.
        QTest::newRow("dc output 5") << cell(P::DC_OUTPUT, QByteArray::fromHex("0501")) << int(C::DC_OUTPUT_1_ID)
                                     << "N/A" << QList<int>{};
        QTest::newRow("pan invert 2 is off") << cell(P::PAN_INVERT, QByteArray::fromHex("02"))
                                             << int(C::PAN_INVERT_ID) << "Off"
                                             << QList<int>{C::PAN_INVERT_ID, C::PAN_INVERT_ID};
        QTest::newRow("display level") << cell(P::DISPLAY_LEVEL, QByteArray::fromHex("0032"))
                                       << int(C::DISPLAY_LEVEL_ID) << "50"
                                       << QList<int>{C::DISPLAY_LEVEL_ID, C::DISPLAY_LEVEL_ID};
        // ffffff9c is -100 as a signed 32-bit number; read as unsigned it would show 4294967196.
        QTest::newRow("pan limit signed") << cell(P::PAN_LIMIT_MIN, QByteArray::fromHex("ffffff9c"))
                                          << int(C::PAN_LIMIT_MIN_ID) << "-100"
                                          << QList<int>{C::PAN_LIMIT_MIN_ID, C::PAN_LIMIT_MIN_ID};
        QTest::newRow("antenna from 1") << cell(P::ANTENNA_TYPE, QByteArray::fromHex("02"))
                                        << int(C::DMX_UCM_ANTENNA_TYPE_ID) << "Panel"
                                        << QList<int>{C::DMX_UCM_ANTENNA_TYPE_ID, C::DMX_UCM_ANTENNA_TYPE_ID};
        QTest::newRow("curve list pid") << cell(P::CURVE, QByteArray::fromHex("02")) << int(C::DIMMER_CURVE_ID)
                                        << "Square" << QList<int>{C::DIMMER_CURVE_ID, C::DIMMER_CURVE_ID};
        QTest::newRow("ip address") << cell(SetRDMParameter::PSEUDO_PID_IPV4_ADDRESS, QByteArray::fromHex("0a000009"))
                                    << int(C::IP_ADDRESS_ID) << "10.0.0.9"
                                    << QList<int>{C::IP_ADDRESS_ID, C::IP_ADDRESS_ID};
        QTest::newRow("firmware replaced") << cell(P::DEVICE_INFO, QByteArray("2.0")) << int(C::FIRMWARE_VERSION_ID)
                                           << "2.0" << QList<int>{C::FIRMWARE_VERSION_ID, C::FIRMWARE_VERSION_ID};
        // Too short for its layout: the value stays, the pending marks end.
        QTest::newRow("short fixture id") << cell(P::FIXTURE_ID, QByteArray::fromHex("07"))
                                          << int(C::FIXTURE_ID_ID) << "1"
                                          << QList<int>{C::FIXTURE_ID_ID, C::FIXTURE_ID_ID};
        QTest::newRow("unknown pid") << cell(0x7777, QByteArray::fromHex("01")) << int(C::LABEL_ID) << "One"
                                     << QList<int>{};
    }
    void changeRecords()
    {
        QFETCH(SetRDMParameter, changed);
        QFETCH(int, column);
        QFETCH(QString, shown);
        QFETCH(QList<int>, signalled);
        // The cell() helper passes every PID through P::held, so the pseudo PID is recognised by
        // its converted form and put back here.
        if (changed.pid == P::held(SetRDMParameter::PSEUDO_PID_IPV4_ADDRESS))
            changed.pid = SetRDMParameter::PSEUDO_PID_IPV4_ADDRESS; // not a PID: held as it is
        Model m;
        // Row 0 gets a value or at least a valid flag in the columns under test, since an unread
        // cell would show "N/A" instead. Output 1 is left out on purpose for the row with output
        // 5.
        m.onNewFixtureParametersReceived(B(kA)
                                             .text(C::LABEL_ID, "One")
                                             .value(C::FIXTURE_ID_ID, 1)
                                             .curveList(1, {"Linear", "Square"})
                                             .ip({10, 0, 0, 5}, {255, 0, 0, 0})
                                             .text(C::FIRMWARE_VERSION_ID, "1.0")
                                             .universe(1)
                                             .address(1)
                                             .valid(C::DC_OUTPUT_3_ID)
                                             .valid(C::PAN_INVERT_ID)
                                             .valid(C::DISPLAY_LEVEL_ID)
                                             .valid(C::PAN_LIMIT_MIN_ID)
                                             .valid(C::DMX_UCM_ANTENNA_TYPE_ID));
        m.onNewFixtureParametersReceived(B(kB).text(C::LABEL_ID, "Other"));
        select(m, column, {0, 1});
        // The mark goes on first, so the test can see the answer take it away. The unread cell of
        // output 1 is the exception and need not accept one.
        QVERIFY(m.setData(m.index(0, column), true, Model::ModifiedRole) || column == C::DC_OUTPUT_1_ID);
        // Created after the marks are set, so it records only what the answer causes.
        QSignalSpy changes(&m, &QAbstractItemModel::dataChanged);
        m.onModifiedParametersReceived(change(kA, 0, {changed}));
        QCOMPARE(m.cellText(0, column), shown);
        QList<int> got;
        for (const auto &[first, last] : changedColumns(changes, 0))
            got << first << last;
        QCOMPARE(got, signalled);
        // An answer that signals its cell ends both marks there, the pending edit and the
        // selection, even when the value was refused or too short.
        if (!signalled.isEmpty()) {
            QVERIFY(!modifiedMark(m, 0, column));
            QVERIFY(!selectedMark(m, 0, column));
        }
        // Only the fixture named changes.
        QCOMPARE(changedColumns(changes, 1), (QList<QPair<int, int>>{}));
        QVERIFY(selectedMark(m, 1, column) || column == C::DC_OUTPUT_1_ID);
    }

    // A fixture listed with cells it could not be read ("N/A") reports one of them later,
    // through its queued messages: a usable value fills that cell, and only that cell; a
    // refusal or a report too short for its layout leaves it "N/A".
    void laterReportFillsAnUnreadCell_data()
    {
        // The rows cover each way a value is decoded (text, number, on/off, choice, address),
        // because each has to turn the cell from unread to valid on its own. The refused label and
        // the short fixture ID must not do so.
        QTest::addColumn<SetRDMParameter>("changed");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("shown");
        QTest::newRow("label") << cell(P::DEVICE_LABEL, QByteArray("Stage1")) << int(C::LABEL_ID) << "Stage1";
        QTest::newRow("refused label") << cell(P::DEVICE_LABEL, {}, 1) << int(C::LABEL_ID) << "N/A";
        QTest::newRow("start address") << cell(P::DMX_START_ADDRESS, QByteArray::fromHex("0021"))
                                       << int(C::ADDRESS_ID) << "33";
        QTest::newRow("endpoint and universe") << cell(P::ENDPOINT_TO_UNIVERSE, QByteArray::fromHex("00020009"))
                                               << int(C::UNIVERSE_ID) << "9";
        QTest::newRow("dc output 3") << cell(P::DC_OUTPUT, QByteArray::fromHex("0301")) << int(C::DC_OUTPUT_3_ID)
                                     << "Enabled";
        QTest::newRow("pan invert") << cell(P::PAN_INVERT, QByteArray::fromHex("01")) << int(C::PAN_INVERT_ID)
                                    << "On";
        QTest::newRow("display level") << cell(P::DISPLAY_LEVEL, QByteArray::fromHex("0032"))
                                       << int(C::DISPLAY_LEVEL_ID) << "50";
        QTest::newRow("antenna") << cell(P::ANTENNA_TYPE, QByteArray::fromHex("02"))
                                 << int(C::DMX_UCM_ANTENNA_TYPE_ID) << "Panel";
        QTest::newRow("module maker") << cell(P::MODULE_MANUFACTURER, QByteArray("Acme"))
                                      << int(C::DMX_UCM_MODULE_MANUFACTURER_ID) << "Acme";
        QTest::newRow("ip address") << cell(SetRDMParameter::PSEUDO_PID_IPV4_ADDRESS, QByteArray::fromHex("0a000009"))
                                    << int(C::IP_ADDRESS_ID) << "10.0.0.9";
        QTest::newRow("firmware") << cell(P::DEVICE_INFO, QByteArray("2.0")) << int(C::FIRMWARE_VERSION_ID) << "2.0";
        QTest::newRow("short fixture id") << cell(P::FIXTURE_ID, QByteArray::fromHex("07")) << int(C::FIXTURE_ID_ID)
                                          << "N/A";
    }
    void laterReportFillsAnUnreadCell()
    {
        QFETCH(SetRDMParameter, changed);
        QFETCH(int, column);
        QFETCH(QString, shown);
        if (changed.pid == P::held(SetRDMParameter::PSEUDO_PID_IPV4_ADDRESS))
            changed.pid = SetRDMParameter::PSEUDO_PID_IPV4_ADDRESS; // not a PID: held as it is
        // Includes every column the data rows write to, so a report that fills a second cell by
        // mistake is caught in whichever row causes it.
        const QList<int> unread{C::LABEL_ID,
                                C::ADDRESS_ID,
                                C::UNIVERSE_ID,
                                C::DC_OUTPUT_3_ID,
                                C::PAN_INVERT_ID,
                                C::DISPLAY_LEVEL_ID,
                                C::DMX_UCM_ANTENNA_TYPE_ID,
                                C::DMX_UCM_MODULE_MANUFACTURER_ID,
                                C::IP_ADDRESS_ID,
                                C::FIRMWARE_VERSION_ID,
                                C::FIXTURE_ID_ID};
        Model m;
        // Watches the model for the rest of the test and fails it at once if a signal or index
        // breaks the item model's rules.
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The record holds nothing but the UID, so all the listed cells start as "N/A"; the loop
        // confirms this before the report comes in.
        m.onNewFixtureParametersReceived(B(kA));
        for (int c : unread)
            QCOMPARE(m.cellText(0, c), QStringLiteral("N/A"));
        m.onModifiedParametersReceived(change(kA, 0, {changed}));
        QCOMPARE(m.cellText(0, column), shown);
        for (int c : unread) {
            if (c != column)
                QCOMPARE(m.cellText(0, c), QStringLiteral("N/A"));
        }
    }

    // An unchanged module text leaves its cell alone; the cells after it still count.
    void unchangedModuleTextIsSkipped()
    {
        // The record answers two cells. The first brings the text already shown, the second
        // changes the fixture ID from 1 to 9.
        Model m;
        m.onNewFixtureParametersReceived(
            B(kA).text(C::DMX_UCM_MODULE_MANUFACTURER_ID, "Acme").value(C::FIXTURE_ID_ID, 1));
        m.setData(m.index(0, C::DMX_UCM_MODULE_MANUFACTURER_ID), true, Model::ModifiedRole);
        QSignalSpy changes(&m, &QAbstractItemModel::dataChanged);
        m.onModifiedParametersReceived(change(
            kA, 0, {cell(P::MODULE_MANUFACTURER, QByteArray("Acme")), cell(P::FIXTURE_ID, QByteArray::fromHex("0009"))}));
        // The skipped cell is not touched at all, so even its pending mark stays.
        QVERIFY(modifiedMark(m, 0, C::DMX_UCM_MODULE_MANUFACTURER_ID));
        QCOMPARE(changedColumns(changes, 0), (QList<QPair<int, int>>{{C::FIXTURE_ID_ID, C::FIXTURE_ID_ID}}));
        QCOMPARE(m.cellText(0, C::FIXTURE_ID_ID), QStringLiteral("9"));
    }

    void changeForAbsentRowChangesNothing()
    {
        // The first change names a known fixture but a sub-device with no row, the second a
        // fixture that is not in the table. Both must be dropped, without landing on A's root.
        Model m;
        m.onNewFixtureParametersReceived(B(kA).text(C::LABEL_ID, "One"));
        QSignalSpy changes(&m, &QAbstractItemModel::dataChanged);
        m.onModifiedParametersReceived(change(kA, 3, {cell(P::DEVICE_LABEL, "X")}));
        m.onModifiedParametersReceived(change(kB, 0, {cell(P::DEVICE_LABEL, "X")}));
        QCOMPARE(changes.size(), 0);
        QCOMPARE(m.cellText(0, C::LABEL_ID), QStringLiteral("One"));
    }

    // Two quick edits of one cell: the answer to the first and a poll report show what
    // the fixture holds at the time, but the cell stays marked as being changed, and a
    // superseded edit's outcome is not the cell's; only the answer to the latest edit
    // ends the mark.
    void onlyTheLatestEditEndsItsMark_data()
    {
        // The edits are given as the editor gives them, the mode edits as indexes from 0. The
        // three answers and the three texts belong together position by position.
        QTest::addColumn<int>("column");
        QTest::addColumn<QVariantList>("edits");
        // the answer to the first edit, a poll report, the answer to the second edit
        QTest::addColumn<QList<SetRDMParameter>>("answers");
        QTest::addColumn<QStringList>("shown"); // after each of them
        QTest::newRow("label") << int(C::LABEL_ID) << QVariantList{"Left", "Right"}
                               << QList<SetRDMParameter>{cell(P::DEVICE_LABEL, "Left"), cell(P::DEVICE_LABEL, "Poll"),
                                                         cell(P::DEVICE_LABEL, "Right")}
                               << QStringList{"Left", "Poll", "Right"};
        // The refusal belongs to the first edit, which the second has replaced, so no reason may
        // appear on the cell while "Right" is still on its way.
        QTest::newRow("label, first refused")
            << int(C::LABEL_ID) << QVariantList{"Left", "Right"}
            << QList<SetRDMParameter>{cell(P::DEVICE_LABEL, {}, 1), cell(P::DEVICE_LABEL, "One"),
                                      cell(P::DEVICE_LABEL, "Right")}
            << QStringList{"One", "One", "Right"};
        // The three values are 0x14, 0x19 and 0x1e, that is 20, 25 and 30. The 25 comes from the
        // poll and matches neither edit.
        QTest::newRow("start address")
            << int(C::ADDRESS_ID) << QVariantList{20, 30}
            << QList<SetRDMParameter>{cell(P::DMX_START_ADDRESS, QByteArray::fromHex("0014")),
                                      cell(P::DMX_START_ADDRESS, QByteArray::fromHex("0019")),
                                      cell(P::DMX_START_ADDRESS, QByteArray::fromHex("001e"))}
            << QStringList{"20", "25", "30"};
        // Index 2 is personality 3 and index 1 is personality 2. In each answer the first byte is
        // the personality and the next two its channels: 0x14 is 20, 0x08 is 8 and 0x10 is 16.
        QTest::newRow("mode") << int(C::MODE_ID) << QVariantList{2, 1}
                              << QList<SetRDMParameter>{cell(P::DMX_PERSONALITY, QByteArray::fromHex("030014")),
                                                        cell(P::DMX_PERSONALITY, QByteArray::fromHex("010008")),
                                                        cell(P::DMX_PERSONALITY, QByteArray::fromHex("020010"))}
                              << QStringList{"3: Extended 20ch", "1: Basic 8ch", "2: Standard 16ch"};
        // Here the latest edit is the one refused: the mark ends, the cell keeps the mode the
        // fixture really has, and the reason is shown.
        QTest::newRow("mode, second refused")
            << int(C::MODE_ID) << QVariantList{2, 1}
            << QList<SetRDMParameter>{cell(P::DMX_PERSONALITY, QByteArray::fromHex("030014")),
                                      cell(P::DMX_PERSONALITY, QByteArray::fromHex("030014")),
                                      cell(P::DMX_PERSONALITY, {}, 1)}
            << QStringList{"3: Extended 20ch", "3: Extended 20ch", "3: Extended 20ch"};
    }
    void onlyTheLatestEditEndsItsMark()
    {
        QFETCH(int, column);
        QFETCH(QVariantList, edits);
        QFETCH(QList<SetRDMParameter>, answers);
        QFETCH(QStringList, shown);
        Model m;
        // Start address 1 fits every mode, so no mode change here sends an address request of its
        // own.
        m.onNewFixtureParametersReceived(
            B(kA).text(C::LABEL_ID, "One").modes(1, {"Basic", "Standard", "Extended"}, {8, 16, 20}).address(1));
        select(m, column, {0});
        QSignalSpy sent(&m, &Model::setRDMParameter);
        for (const QVariant &edit : std::as_const(edits))
            m.valueChanged(0, column, edit);
        // Keeps only the requests with the PID being answered, so a record sent for another reason
        // cannot be taken for one of the two edits.
        QList<SetRDMParameter> requests;
        for (const QList<QVariant> &args : std::as_const(sent))
            if (args.first().value<SetRDMParameter>().pid == answers.first().pid)
                requests << args.first().value<SetRDMParameter>();
        QCOMPARE(requests.size(), 2);
        // the setter names the edit it answers; a poll answers none
        answers[0].editSequence = requests.at(0).editSequence;
        answers[2].editSequence = requests.at(1).editSequence;
        auto refusal = [&] { return m.data(m.index(0, column), Model::RefusalRole).toString(); };
        for (int i = 0; i < answers.size(); ++i) {
            m.onModifiedParametersReceived(change(kA, 0, {answers.at(i)}));
            QCOMPARE(m.cellText(0, column), shown.at(i));
            const bool latestAnswered = i == answers.size() - 1;
            // The text follows every answer, but the mark goes only with the last one. A mark
            // dropped earlier would show the cell as settled while a request is still open.
            QCOMPARE(modifiedMark(m, 0, column), !latestAnswered);
            // A reason is expected only when the answer to the latest edit is a refusal; after the
            // other answers the role is empty.
            QCOMPARE(refusal().isEmpty(), !latestAnswered || answers.at(i).nack == 0);
        }
    }

    // A new mode moves a start address that no longer fits, for that fixture only. The
    // channel list shown is never the mode's it left: the setter's record (the mode
    // alone) takes it away until the new mode's list is read back; the poller's record
    // (with the footprint) comes with the new mode's list read, which stays.
    void personalityChange_data()
    {
        QTest::addColumn<int>("address");
        QTest::addColumn<SetRDMParameter>("changed");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("requested"); // -1: none
        QTest::addColumn<bool>("listKept");
        // With 20 channels from 500 the last would be 519. The highest start that fits is 512 - 20
        // + 1 = 493.
        QTest::newRow("moves 500 to 493") << 500 << cell(P::DMX_PERSONALITY, QByteArray::fromHex("030014"))
                                          << "3: Extended 20ch" << 493 << true;
        // The limit itself: 493 + 20 - 1 = 512, so nothing is moved.
        QTest::newRow("493 fits") << 493 << cell(P::DMX_PERSONALITY, QByteArray::fromHex("030014"))
                                  << "3: Extended 20ch" << -1 << true;
        // Personality 0 and, below, 7 have no name in the list of three. The number and the
        // channels are still shown, with a gap where the name would be, and the list must not be
        // read outside its range.
        QTest::newRow("personality 0") << 1 << cell(P::DMX_PERSONALITY, QByteArray::fromHex("000014"))
                                       << "0:  20ch" << -1 << true;
        QTest::newRow("above the list") << 1 << cell(P::DMX_PERSONALITY, QByteArray::fromHex("070014"))
                                        << "7:  20ch" << -1 << true;
        // The setter reports the personality alone: the footprint is the row's own.
        QTest::newRow("personality byte only") << 500 << cell(P::DMX_PERSONALITY, QByteArray::fromHex("03"))
                                               << "3: Extended 20ch" << 493 << false;
        // The mode is the one already set, so the channel list still fits it and stays, although
        // the record names the mode alone. Its 8 channels from 500 end at 507, so the address
        // stays too.
        QTest::newRow("personality byte only, the same mode")
            << 500 << cell(P::DMX_PERSONALITY, QByteArray::fromHex("01")) << "1: Basic 8ch" << -1 << true;
        // A refusal changes neither mode, address nor list.
        QTest::newRow("refused") << 500 << cell(P::DMX_PERSONALITY, {}, 1) << "1: Basic 8ch" << -1 << true;
    }
    void personalityChange()
    {
        QFETCH(int, address);
        QFETCH(SetRDMParameter, changed);
        QFETCH(QString, mode);
        QFETCH(int, requested);
        QFETCH(bool, listKept);
        Model m;
        // The other fixture takes row 0 with address 500 and is selected as well. If the address
        // move went through the selection like an edit, it would be moved too.
        m.onNewFixtureParametersReceived(fixture(kB, 0, "Spot", "other"));
        m.onNewFixtureParametersReceived(
            B(kA).modes(1, {"Basic", "Standard", "Extended"}, {8, 16, 20}).address(quint16(address)));
        const QString list = QStringLiteral("Channel 01 : Dimmer\n\n**End**");
        m.onModifiedListsReceived(QString::number(kA), list, QString(), 0);
        select(m, C::ADDRESS_ID, {0, 1}); // both addresses selected
        QSignalSpy sent(&m, &Model::setRDMParameter);
        QSignalSpy modes(&m, &Model::modeListAvailabilityChanged);
        QSignalSpy changes(&m, &QAbstractItemModel::dataChanged);
        // The change is for row 1. Its address request comes from the model itself while it takes
        // in the answer, not from anything done on the page.
        m.onModifiedParametersReceived(change(kA, 0, {changed}));
        QCOMPARE(m.cellText(1, C::MODE_ID), mode);
        const QList<SetRDMParameter> moved = records(sent, P::DMX_START_ADDRESS);
        QCOMPARE(moved.size(), requested < 0 ? 0 : 1);
        if (requested >= 0) {
            QCOMPARE(moved.first().deviceList, (QMap<qint64, QList<int>>{{kA, {0}}}));
            // The address is sent with its high byte first: 493 is 0x01ed, so 1 * 256 + 237.
            QCOMPARE(int(moved.first().data[0] << 8 | moved.first().data[1]), requested);
            QVERIFY(modifiedMark(m, 1, C::ADDRESS_ID));
            QVERIFY(!modifiedMark(m, 0, C::ADDRESS_ID));
        }
        // Both columns are signalled in each case, refusal included. The address cell is not
        // listed, because only its mark changes until the fixture has answered.
        QCOMPARE(changedColumns(changes, 1),
                 (QList<QPair<int, int>>{{C::MODE_ID, C::MODE_ID}, {C::LAST_USED_ADDRESS_ID, C::LAST_USED_ADDRESS_ID}}));
        // A refused mode leaves the mode list as it was, so the signal and the heading are checked
        // only for answers that were accepted.
        if (changed.nack == 0) {
            QCOMPARE(modes.size(), 1);
            // The heading is the mode text after the colon, leading space included: "3: Extended
            // 20ch" gives " Extended 20ch".
            QCOMPARE(m.getHead(1), mode.section(QLatin1Char(':'), 1));
        }
        if (mode.startsWith(QLatin1String("0:")))
            return;  // a mode without channels shows none
        QCOMPARE(m.getList(1), listKept ? list : QString());
        QCOMPARE(m.getListAvailability(1), listKept);
    }

    void actionsAnswered()
    {
        // Actions have no column of their own; their answers go to properties the page reads. Both
        // fixtures are selected, because the factory default state is worked out over the
        // selection.
        Model m;
        m.onNewFixtureParametersReceived(B(kA).value(C::FIXTURE_ID_ID, 1));
        m.onNewFixtureParametersReceived(B(kB).value(C::FIXTURE_ID_ID, 1));
        select(m, C::FIXTURE_ID_ID, {0, 1});
        QSignalSpy changes(&m, &QAbstractItemModel::dataChanged);
        QSignalSpy fan(&m, &Model::fanCleanSTSChanged);
        m.onModifiedParametersReceived(change(kB, 0, {cell(P::FAN_CLEAN, QByteArray::fromHex("01"))}));
        QCOMPARE(m.fanCleanSTS(), true);
        m.onModifiedParametersReceived(change(kA, 0, {cell(P::OUTDOOR_ACTION, QByteArray::fromHex("02"))}));
        QCOMPARE(m.outdoorActions(), QStringLiteral("Dry Off"));
        m.onModifiedParametersReceived(change(kA, 0, {cell(P::FACTORY_DEFAULTS, QByteArray::fromHex("01"))}));
        // The state is true only once each selected fixture has reported its defaults, so A's
        // answer alone is not enough.
        QCOMPARE(m.actionsFactoryDefaultSTS(), false); // B is not at its defaults
        m.onModifiedParametersReceived(change(kB, 0, {cell(P::FACTORY_DEFAULTS, QByteArray::fromHex("01"))}));
        QCOMPARE(m.actionsFactoryDefaultSTS(), true);
        QSignalSpy selfTest(&m, &Model::selfTestActionsChanged);
        // A taken start names its test (no value); the fixture's state says only whether
        // one runs.
        m.onModifiedParametersReceived(change(kB, 0, {cell(P::PERFORM_SELFTEST, QByteArray::fromHex("03"), 0, 0)}));
        QCOMPARE(m.selfTestActions(), 3);
        QCOMPARE(changes.size(), 0); // no column, no cell signal
    }

    // ------------------------------------------------------------------ rows coming and going

    void newFixtures()
    {
        // The flag is true between the two insertion signals. The fixture count must be announced
        // outside that span, since a listener that reads the model in between would see it half
        // changed.
        Model m;
        bool inside = false;
        connect(&m, &QAbstractItemModel::rowsAboutToBeInserted, this, [&] { inside = true; });
        connect(&m, &QAbstractItemModel::rowsInserted, this, [&] { inside = false; });
        int countSeenInside = 0;
        connect(&m, &Model::dicoveredFixtureCountChanged, this, [&] { countSeenInside += inside ? 1 : 0; });
        QSignalSpy changes(&m, &QAbstractItemModel::dataChanged);
        // The sub-device comes before its root, so the root must count sub-devices already in the
        // table when it arrives, not just those that follow.
        m.onNewFixtureParametersReceived(fixture(kA, 2, "Spot", "sub2"));
        m.onNewFixtureParametersReceived(fixture(kA, 0, "Spot", "root"));
        QCOMPARE(m.record(1).subDeviceCount, quint16(1));
        m.onNewFixtureParametersReceived(fixture(kA, 1, "Spot", "sub1"));
        QCOMPARE(m.record(1).subDeviceCount, quint16(2));
        // The count of 1 came in with the inserted row and needed no change signal. Only the later
        // step from 1 to 2 is signalled.
        QCOMPARE(changedColumns(changes, 1), (QList<QPair<int, int>>{{C::SUB_DEVICE_COUNT_ID, C::SUB_DEVICE_COUNT_ID}}));
        QCOMPARE(countSeenInside, 0);
        // A second record of a device already shown changes nothing and says nothing.
        QSignalSpy inserted(&m, &QAbstractItemModel::rowsAboutToBeInserted);
        QSignalSpy count(&m, &Model::dicoveredFixtureCountChanged);
        m.onNewFixtureParametersReceived(fixture(kA, 2, "Spot", "again"));
        QCOMPARE(m.rowCount(), 3);
        QCOMPARE(inserted.size() + count.size(), 0);
        QCOMPARE(m.cellText(0, C::LABEL_ID), QStringLiteral("sub2"));
    }

    void removals()
    {
        // Follows one fixture through a partial removal, a return and a full removal. The model
        // has to forget exactly the sub-devices that went: forgetting too little would block their
        // return, and forgetting too much would let duplicates in.
        Model m;
        fill(m);
        QSignalSpy removed(&m, &QAbstractItemModel::rowsRemoved);
        m.onExistingFixtureRemoved(kA, 2);
        QCOMPARE(removed.size(), 1);
        QCOMPARE(m.rowCount(), 5);
        QCOMPARE(m.record(0).subDeviceCount, quint16(1)); // the root counts what is left
        // The fixture stays known with its other sub-device: its sub-device 1 again is a duplicate.
        m.onNewFixtureParametersReceived(fixture(kA, 1, "Spot", "dup"));
        QCOMPARE(m.rowCount(), 5);
        m.onNewFixtureParametersReceived(fixture(kA, 2, "Spot", "back"));
        QCOMPARE(m.rowCount(), 6);
        // Clears the earlier signal. By now A has its root and both sub-devices again, spread over
        // the table, so removing it by UID takes three separate rows.
        removed.clear();
        m.onExistingFixtureRemoved(kA);
        QCOMPARE(removed.size(), 3); // one notification per row
        QCOMPARE(m.getRowValueListFromList(kA), QList<int>{});
        // The same UID is accepted again after its removal, which makes four rows with B, C and D.
        m.onNewFixtureParametersReceived(fixture(kA, 0, "Spot", "new"));
        QCOMPARE(m.rowCount(), 4);

        QSignalSpy count(&m, &Model::dicoveredFixtureCountChanged);
        m.onRemoveAllFixture();
        QCOMPARE(m.rowCount(), 0);
        QCOMPARE(count.size(), 1);
        QSignalSpy any(&m, &QAbstractItemModel::rowsAboutToBeRemoved);
        QSignalSpy state(&m, &Model::sensorStateChanged);
        // Removing everything from an empty table must stay silent, as a removal signal without
        // rows would break the item model's rules.
        m.onRemoveAllFixture();
        QCOMPARE(any.size() + state.size(), 0);
    }

    void nodeRefreshAndNewestFirmware()
    {
        Model m;
        fill(m);
        // Row 3 is C. Its universe is marked as waiting, so the test can see that a node update
        // ends the mark.
        m.setData(m.index(3, C::UNIVERSE_ID), true, Model::ModifiedRole);
        QSignalSpy changes(&m, &QAbstractItemModel::dataChanged);
        ETH_Packet eth;
        // A node record holds the universe as the page shows it, from 1, so 17 appears as 17. This
        // differs from the universe packet sent out, which counts from 0.
        eth.universe = 17;
        eth.OEM = 0x2B0F;
        m.onUpdateEthPacket(kC, eth);
        QCOMPARE(m.cellText(3, C::UNIVERSE_ID), QStringLiteral("17"));
        QCOMPARE(m.record(3).artNetOem.value, quint16(0x2B0F));
        QVERIFY(!modifiedMark(m, 3, C::UNIVERSE_ID));
        // The three signals come in this order, the universe last but one, followed by the last
        // used address that is worked out from it.
        QCOMPARE(changedColumns(changes, 3), (QList<QPair<int, int>>{{C::ARTNET_OEM_ID, C::ARTNET_OEM_ID},
                                                                     {C::UNIVERSE_ID, C::UNIVERSE_ID},
                                                                     {C::LAST_USED_ADDRESS_ID, C::LAST_USED_ADDRESS_ID}}));
        // There are three signals in the whole table, so no row but C's was touched.
        QCOMPARE(changes.size(), 3);
        LatestVersion v;
        v.version = QStringLiteral("3.1.4");
        v.flags.setValid(true);
        m.onLatestVersionUpdated(kA, 2, v);
        QCOMPARE(m.cellText(1, C::LATEST_FIRMWARE_ID), QStringLiteral("3.1.4"));
        m.onLatestVersionUpdated(kA, 9, v); // no such row
        // The version for sub-device 2 adds one signal, and the one for sub-device 9, which has no
        // row, adds none.
        QCOMPARE(changes.size(), 4);
        // The UID comes as decimal text here. The channel list belongs to no column, so it is
        // stored without a cell signal.
        m.onModifiedListsReceived(QString::number(kA), QStringLiteral("Channel 01 : Dimmer"), QString(), 2);
        QCOMPARE(m.getList(1), QStringLiteral("Channel 01 : Dimmer"));
        QCOMPARE(changes.size(), 4);
    }

    // A node record that comes before an Art-Net fixture's rows (its node took another
    // port-address while the fixture was being read; a sub-device read later) is what
    // those rows show when they come, as is a universe the node took since. A cable
    // fixture keeps what it was read with, and a fixture that went and is found again is
    // shown as read afresh.
    void nodeRecordBeforeTheRows()
    {
        // The record for C comes while the table is empty, so the model has to keep it by UID
        // until rows for that UID arrive.
        Model m;
        ETH_Packet eth;
        eth.universe = 626;
        eth.OEM = 0x0431;
        m.onUpdateEthPacket(kC, eth);
        m.onNewFixtureParametersReceived(fixture(kC, 0, "Spot", "Four", ETHERNET_ARTNET));
        // The fixture itself was read with universe 1; the node's newer 626 wins.
        QCOMPARE(m.cellText(0, C::UNIVERSE_ID), QStringLiteral("626"));
        QCOMPARE(m.record(0).artNetOem.value, quint16(0x0431));
        m.onNewFixtureParametersReceived(fixture(kC, 1, "Spot", "Cell", ETHERNET_ARTNET));
        QCOMPARE(m.cellText(1, C::UNIVERSE_ID), QStringLiteral("626"));
        // This answer counts the universe from 0, so 11 is shown as 12. It changes the two rows
        // present and also the remembered record, which is why the row added next shows 12 as
        // well.
        m.onUniverseAnswered(kC, 11, RDM_Communication::PortAddressAnswer::Taken, 11);
        m.onNewFixtureParametersReceived(fixture(kC, 2, "Spot", "Cell", ETHERNET_ARTNET));
        for (int row = 0; row < 3; ++row)
            QCOMPARE(m.cellText(row, C::UNIVERSE_ID), QStringLiteral("12"));

        // The same record is stored for a cable fixture, yet its row must go on showing the
        // universe 1 it was read with.
        m.onUpdateEthPacket(kA, eth);
        m.onNewFixtureParametersReceived(fixture(kA, 0, "Spot", "One"));
        QCOMPARE(m.cellText(m.getRowValueFromList(kA, 0), C::UNIVERSE_ID), QStringLiteral("1"));

        // Removing the fixture also drops its remembered node record. If it stayed, the fixture
        // found again would show 12 instead of the 1 just read.
        m.onExistingFixtureRemoved(kC);
        m.onNewFixtureParametersReceived(fixture(kC, 0, "Spot", "Four", ETHERNET_ARTNET));
        QCOMPARE(m.cellText(m.getRowValueFromList(kC, 0), C::UNIVERSE_ID), QStringLiteral("1"));
        // Sets up the same case for the removal of everything, which has to clear the remembered
        // records too.
        m.onUpdateEthPacket(kC, eth);
        m.onRemoveAllFixture();
        m.onNewFixtureParametersReceived(fixture(kC, 0, "Spot", "Four", ETHERNET_ARTNET));
        QCOMPARE(m.cellText(0, C::UNIVERSE_ID), QStringLiteral("1"));
    }

    // The model's contract, on its own and under the page's sorted, filtered proxy,
    // through a recorded sequence of everything the page and the workers do.
    void modelContractThroughASequence()
    {
        // The model testers below only print a warning when a rule is broken, and this turns any
        // warning into a failure. The pattern lets through messages that mention QFont, and the
        // dot option makes it see that word in messages of several lines too.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("^(?!.*QFont).*$"),
                                                QRegularExpression::DotMatchesEverythingOption));
        Model m;
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Warning);
        RDM_ParameterSortFilter proxy(&m, QStringLiteral("RDM_PAGE"));
        QAbstractItemModelTester proxyTester(&proxy, QAbstractItemModelTester::FailureReportingMode::Warning);
        // With the proxy sorted by label, each label answer below can move a row in the proxy
        // while the source row stays where it is.
        proxy.sort(C::LABEL_ID, Qt::AscendingOrder);
        QSignalSpy resets(&m, &QAbstractItemModel::modelReset);
        // Starts with a larger table of full records, so that insertions, moves and removals
        // happen in the middle of the sorted rows and not just at their ends.
        for (int n = 0; n < 30; ++n)
            m.onNewFixtureParametersReceived(RdmRecordBuilder::fullRecord(n));
        fill(m);
        select(m, C::LABEL_ID, {1, 5, 31, 33});
        m.valueChanged(5, C::LABEL_ID, QStringLiteral("Zed"));
        // The two label answers pull one row towards the end of the sort order and one towards its
        // start.
        m.onModifiedParametersReceived(change(kA, 0, {cell(P::DEVICE_LABEL, "Zed")}));
        m.onModifiedParametersReceived(change(kA, 2, {cell(P::DEVICE_LABEL, "Aaa")}));
        // The 20-channel mode does not fit C's address 500, so this answer also makes the model
        // mark the address cell and send a request in the middle of the update.
        m.onModifiedParametersReceived(change(kC, 0, {cell(P::DMX_PERSONALITY, QByteArray::fromHex("030014"))}));
        m.onExistingFixtureRemoved(kA, 2);
        // Takes out the fixture in the first row, so every remaining row number moves.
        m.onExistingFixtureRemoved(m.record(0).devUID.value);
        ETH_Packet eth;
        eth.universe = 4;
        m.onUpdateEthPacket(kD, eth);
        select(m, C::ADDRESS_ID, {2, 3});
        m.valueChanged(2, C::ADDRESS_ID, 12);
        // A's remaining rows go one by one, then the rest of the table; a new fill afterwards
        // shows that model and proxy still agree after having been empty.
        m.onExistingFixtureRemoved(kA);
        m.onRemoveAllFixture();
        fill(m);
        QCOMPARE(m.rowCount(), 6);
        QCOMPARE(proxy.rowCount(), 6);
        // A reset would make the views drop their selection and scroll position, so rows must come
        // and go through insert and remove signals alone.
        QCOMPARE(resets.size(), 0); // nothing here resets the model
    }
};

// Supplies main() with the application object and runs the slots above. The moc include after it
// is needed because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestRDM_ParameterTableEditing)
#include "tst_RDM_ParameterTableEditing.moc"
