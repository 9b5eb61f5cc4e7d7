/*
 * Feeds built fixture records and change records into a selection table model through its public
 * slots and compares the resulting rows, cell values and outgoing requests with fixed
 * expectations. Small helpers do the translation: one builds a complete record, one wraps raw
 * bytes as a change record, and two turn the emissions of a signal spy into requests or identify
 * pairs. Each test creates its own table, so no model state passes from one to the next. The width
 * test also uses persistent settings, which outlive the table and the run, so it resets them
 * before it measures.
 */
#include <QtTest>

#include <QAbstractItemModelTester>
#include <QSettings>

#include "rdm/table/RDM_ParameterSortFilter.h"
#include "standalone/RDM_SelectTableModel.h"
#include "hub/RDM_MetaTypes.h"
#include "rdm/records/RDM_Pid.h"
#include "RdmRecordBuilder.h"

// One namespace per test file: the area's test files are compiled together.
namespace tst_RDM_SelectTableModel {

// The fixture selection table: which fixtures it shows, what its edits send, how
// cell selection makes fixtures identify, the filter groups, the width store and the
// change records and slot descriptions that keep it current.
namespace {
// Tests add small offsets to this UID to get further fixtures, so kUid + i belongs to the fixture
// added as number i and, where none is removed, to row i.
constexpr qint64 kUid = 0x545200000100LL;

// A fixture that can be programmed for stand-alone play.
RDM_ConfigParameters standAlone(qint64 uid, quint16 sub = 0, const QString &label = QStringLiteral("Spot"),
                                Fixture_ConnectionType type = USB_CABLE)
{
    // The builder gets mode 1 as the current one, three descriptions and one footprint per
    // description. The expected cell texts come from here: mode 1 reads "1: Basic 12ch", and index
    // 2 in an edit means the mode numbered 3.
    RDM_ConfigParameters r = RdmRecordBuilder(uid, sub)
                                 .connection(type == USB_CABLE ? QStringLiteral("Orbanis Cable")
                                                               : QStringLiteral("Node (10.0.0.1)"),
                                             type)
                                 .manufacturer(QStringLiteral("Tovrek"))
                                 .model(QStringLiteral("Beam 1"))
                                 .modes(1, {QStringLiteral("Basic"), QStringLiteral("Extended"),
                                            QStringLiteral("Pixel")},
                                        {12, 16, 40});
    r.connectionType = type;
    r.label.setRead(label);
    r.fixtureId.setRead(7);
    // From here on, the seven properties the table demands are set. admission() takes away one at
    // a time, so a new demand in the model needs a line here too, or the fixtures of every test
    // that expects rows would stay hidden.
    r.isMakerFixture = 1;
    r.manualModeSupported.setValid(true);
    r.capturePresetSupported.setValid(true);
    r.presetPlaybackSupported.setValid(true);
    r.presetFlags.setValid(true);
    r.standAloneMode.flags.setValid(true);
    r.dmxLostModeAgain.flags.setValid(true);
    return r;
}

// Unpacks the first argument of each emission in the order sent. An empty spy gives an empty list,
// so callers that use at(0) rely on at least one request having been sent.
QList<SetRDMParameter> requests(const QSignalSpy &spy)
{
    QList<SetRDMParameter> out;
    for (const QList<QVariant> &args : spy)
        out.append(args.at(0).value<SetRDMParameter>());
    return out;
}

// The identify requests of a spy: (UID, on) in order.
QList<QPair<qint64, int>> identifies(const QSignalSpy &spy)
{
    QList<QPair<qint64, int>> out;
    for (const SetRDMParameter &p : requests(spy)) {
        // Label, fixture-ID and mode requests travel through the same signal, so they are passed
        // over here.
        if (p.pid != RDM_Pid::held(RDM_Pid::IDENTIFY_DEVICE))
            continue;
        // A request maps each UID to a list of sub-devices, and one pair is added per list entry.
        // A UID with two sub-devices would therefore appear twice, which lets a comparison notice
        // duplicates within a single request.
        for (auto it = p.deviceList.constBegin(); it != p.deviceList.constEnd(); ++it)
            for (int i = 0; i < it.value().size(); ++i)
                out.append({it.key(), p.data[0]});
    }
    return out;
}

// Builds the record the table receives after a parameter was set or read back. The PID must
// already be in its held form, as the requests carry it. The refused flag becomes the nack mark,
// and the data then stands for the value that was not accepted.
ModifiedFixture change(qint64 uid, quint16 heldPid, const QByteArray &data, bool refused = false, int sub = 0)
{
    SetRDMParameter p;
    p.pid = heldPid;
    // The copy has no bounds check, so the data must fit the parameter's fixed array. The longest
    // payload used here is a 32-byte label.
    std::copy(data.begin(), data.end(), p.data.begin());
    p.length = quint8(data.size());
    p.nack = refused ? 1 : 0;
    ModifiedFixture m;
    m.devUID = uid;
    m.modifiedParameters[sub].append(p);
    return m;
}

// Opens the same store the model reads and writes, so the two names must match the model's.
// QSettings can't be copied; returning the temporary directly works because it is constructed in
// the caller's place.
QSettings widthStore()
{
    return QSettings(QStringLiteral("pellam"), QStringLiteral("orbanis"));
}
} // namespace

class TestRDM_SelectTableModel : public QObject
{
    Q_OBJECT
private slots:
    // The spies keep signal arguments as QVariants, so the custom types have to be known to the
    // meta-type system before a test reads a SetRDMParameter back.
    void initTestCase() { RDM_MetaTypes::registerAll(); }

    void admission_data()
    {
        // The number selects the case in admission() that invalidates one property, so the order
        // of the names below has to follow the order of those cases.
        QTest::addColumn<int>("missing");  // -1: nothing missing
        QTest::addColumn<bool>("shown");
        QTest::newRow("everything") << -1 << true;
        const char *names[] = {"maker flag",   "manual mode",    "capture preset", "preset playback",
                               "preset limit", "stand-alone mode", "DMX lost mode"};
        // The bound 7 equals both the number of names and the number of cases 0 to 6. An index
        // beyond the cases would fall to the default branch, leave the record complete and fail as
        // a fixture that is shown.
        for (int i = 0; i < 7; ++i)
            QTest::newRow(names[i]) << i << false;
    }
    void admission()
    {
        QFETCH(int, missing);
        QFETCH(bool, shown);
        RDM_SelectTableModel table(nullptr, nullptr);
        // The tester watches the model's signals during the calls that follow and aborts on an
        // inconsistent one, for example a row removed without the matching begin and end
        // notifications.
        QAbstractItemModelTester tester(&table, QAbstractItemModelTester::FailureReportingMode::Fatal);
        RDM_ConfigParameters r = standAlone(kUid);
        switch (missing) {
        case 0: r.isMakerFixture = 0; break;
        case 1: r.manualModeSupported.setValid(false); break;
        case 2: r.capturePresetSupported.setValid(false); break;
        case 3: r.presetPlaybackSupported.setValid(false); break;
        case 4: r.presetFlags.setValid(false); break;
        case 5: r.standAloneMode.flags.setValid(false); break;
        case 6: r.dmxLostModeAgain.flags.setValid(false); break;
        default: break;
        }
        table.onNewFixtureParametersReceived(r);
        // A refused fixture must leave no trace: it has no row, is not parked for later and is not
        // counted.
        QCOMPARE(table.rowCount(), shown ? 1 : 0);
        QCOMPARE(table.parkedRecords().size(), shown ? 1 : 0);
        QCOMPARE(table.standAloneDeviceDiscoveredCount(), shown ? 1 : 0);
    }

    // A fixture shows only while one record is parked for it.
    void singleDeviceRule()
    {
        RDM_SelectTableModel table(nullptr, nullptr);
        QAbstractItemModelTester tester(&table, QAbstractItemModelTester::FailureReportingMode::Fatal);
        table.onNewFixtureParametersReceived(standAlone(kUid));
        // The same UID and sub-device again replaces or repeats what is parked and must not count
        // as a second record, otherwise the row would vanish on a simple repeat.
        table.onNewFixtureParametersReceived(standAlone(kUid));
        QCOMPARE(table.rowCount(), 1);
        // Sub-device 1 of the same UID makes two parked records, 0 and 1, so the row goes although
        // both records are complete.
        table.onNewFixtureParametersReceived(standAlone(kUid, 1));
        QCOMPARE(table.rowCount(), 0);
        // Parked records are keyed by the decimal text of the UID, not by the number. The hidden
        // fixture's two records stay there, which is what allows the row to return below.
        QCOMPARE(table.parkedRecords().value(QString::number(kUid)).size(), 2);
        // Removing sub-device 1 leaves one parked record, so the row returns without a new record
        // arriving, and it has to be the one of sub-device 0.
        table.onExistingFixtureDisconnected(kUid, 1);
        QCOMPARE(table.rowCount(), 1);
        QCOMPARE(table.record(0).subDevice, quint16(0));

        table.onNewFixtureParametersReceived(standAlone(kUid + 1));
        QCOMPARE(table.rowCount(), 2);
        table.onExistingFixtureDisconnected(kUid, 0);
        QCOMPARE(table.rowCount(), 1);
        // With its last record gone, the UID must also leave the set of shown fixtures. The counts
        // below then cover just the fixture kUid + 1.
        QVERIFY(!table.shownFixtures().contains(QString::number(kUid)));
        QCOMPARE(table.dicoveredFixtureCount(), 1u);
        QCOMPARE(table.standAloneDeviceDiscoveredCount(), 1);
    }

    // After everything was dropped, the next record of a fixture brings it back.
    void removeAllThenBack()
    {
        RDM_SelectTableModel table(nullptr, nullptr);
        QAbstractItemModelTester tester(&table, QAbstractItemModelTester::FailureReportingMode::Fatal);
        table.onNewFixtureParametersReceived(standAlone(kUid));
        table.onNewFixtureParametersReceived(standAlone(kUid + 1));
        // If the set of shown fixtures or the parked records survived this call, the record that
        // follows could be taken for a known one and get no row.
        table.onRemoveAllFixture();
        QCOMPARE(table.rowCount(), 0);
        QCOMPARE(table.standAloneDeviceDiscoveredCount(), 0);
        table.onNewFixtureParametersReceived(standAlone(kUid));
        QCOMPARE(table.rowCount(), 1);
    }

    void cellsAndRoles()
    {
        RDM_SelectTableModel table(nullptr, nullptr);
        RDM_ConfigParameters r = standAlone(kUid);
        // The label text "Spot" is still in the record. Only its valid flag is taken away, so the
        // "N/A" expected below shows that the flag decides and not the text.
        r.label.flags.setValid(false);
        table.onNewFixtureParametersReceived(r);
        RDM_ConfigParameters odd = standAlone(kUid + 1);
        odd.personality.value.count = 2;  // differs from the three descriptions
        table.onNewFixtureParametersReceived(odd);
        // Roles are passed as plain numbers in these tests: 1 reads the value, 2 the selection
        // mark, 3 the mark of an edit still waiting for its answer, and 4 the choices for a
        // drop-down.
        QCOMPARE(table.data(table.index(0, 2), 1).toString(), QStringLiteral("Tovrek"));
        QCOMPARE(table.data(table.index(0, 4), 1).toString(), QStringLiteral("N/A"));
        QCOMPARE(table.data(table.index(0, 5), 1).toInt(), 7);
        QCOMPARE(table.data(table.index(0, 6), 1).toString(), QStringLiteral("1: Basic 12ch"));
        QCOMPARE(table.data(table.index(0, 6), 4).toStringList(),
                 (QStringList{QStringLiteral("1: Basic"), QStringLiteral("2: Extended"), QStringLiteral("3: Pixel")}));
        // Row 1 reports two modes but has three descriptions. No choices are offered then, since
        // an index into such a list could name the wrong mode.
        QVERIFY(!table.data(table.index(1, 6), 4).isValid());
        QVERIFY(!table.data(table.index(0, 5), 4).isValid());
        QCOMPARE(table.headerData(6, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Mode"));
        QVERIFY(!table.headerData(7, Qt::Horizontal, Qt::DisplayRole).isValid());
        QVERIFY(!table.headerData(0, Qt::Vertical, Qt::DisplayRole).isValid());
        // The index counts from 0 while the fixture counts modes from 1, so mode 1 gives 0. A row
        // that does not exist gives -1.
        QCOMPARE(table.getCurrentModeTypeIndex(0), 0);
        QCOMPARE(table.getCurrentModeTypeIndex(5), -1);
    }

    // Label, fixture-ID and mode edits go to every selected cell's fixture and the
    // edited one; the table waits for the change records to change its values.
    void edits()
    {
        RDM_SelectTableModel table(nullptr, nullptr);
        for (int i = 0; i < 4; ++i)
            table.onNewFixtureParametersReceived(standAlone(kUid + i));
        QSignalSpy sent(&table, &RDM_SelectTableModel::setRDMParameter);
        // Three cells of column 4 are selected and row 3 is left out, so it can show that an edit
        // does not spread to unselected rows.
        for (int row : {0, 1, 2})
            table.setData(table.index(row, 4), true, RDM_SelectTableModel::SelectionRole);
        // Selecting cells can send identify requests through the same signal, which would
        // otherwise be counted as edits below.
        sent.clear();

        // The hyphen and the hash sign are dropped while the space stays, so 13 typed characters
        // become the 11 of "FrontLeft 1". The length must count the cleaned text, and the rest of
        // the 32-byte field has to be zero.
        table.valueChanged(1, 4, QStringLiteral("Front-#Left 1"));
        QCOMPARE(sent.size(), 1);
        SetRDMParameter label = requests(sent).at(0);
        QCOMPARE(label.pid, RDM_Pid::held(RDM_Pid::DEVICE_LABEL));
        QCOMPARE(label.length, quint8(11));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(label.data.data()), 32),
                 QByteArray("FrontLeft 1").leftJustified(32, '\0'));
        // Row 1 is both edited and selected, and its UID still appears once. The fixture of row 3
        // is absent.
        QCOMPARE(label.deviceList.keys(), (QList<qint64>{kUid, kUid + 1, kUid + 2}));
        for (int row : {0, 1, 2})
            QVERIFY(table.data(table.index(row, 4), 3).toBool());
        QVERIFY(!table.data(table.index(3, 4), 3).toBool());
        // The waiting mark is set on the addressed rows, but the cell keeps the old label until a
        // change record arrives.
        QCOMPARE(table.data(table.index(1, 4), 1).toString(), QStringLiteral("Spot"));

        sent.clear();
        // Forty characters are cut to 32. Reading 33 bytes also checks that the byte after the
        // label is still zero.
        table.valueChanged(3, 4, QString(40, QLatin1Char('x')));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(requests(sent).at(0).data.data()), 33),
                 QByteArray(32, 'x') + QByteArray(1, '\0'));
        QCOMPARE(requests(sent).at(0).length, quint8(32));

        // Both values lie outside what the table accepts, and both are sent as 9999. That is
        // 0x270F, high byte first, so the two bytes are 0x27 and 0x0F.
        for (const QVariant &id : {QVariant(12345), QVariant(-1)}) {
            sent.clear();
            table.valueChanged(3, 5, id);
            const SetRDMParameter p = requests(sent).at(0);
            QCOMPARE(p.pid, RDM_Pid::held(RDM_Pid::FIXTURE_ID));
            QCOMPARE(p.data[0], quint8(0x27));
            QCOMPARE(p.data[1], quint8(0x0F));
            // The selected cells are in column 4, so an edit in column 5 reaches the edited
            // fixture alone.
            QCOMPARE(p.deviceList.keys(), QList<qint64>{kUid + 3});
        }

        // Modes are given as an index from 0, so 3 is one past the end of three modes. The other
        // two check that the range test comes before the value is cut to a byte: 256 + 1 would
        // become 1 and -255 + 1 would become 2, both existing modes.
        for (const QVariant &mode : {QVariant(3), QVariant(256), QVariant(-255)}) {
            sent.clear();
            table.valueChanged(3, 6, mode);
            QVERIFY2(sent.isEmpty(), qPrintable(mode.toString()));
        }
        // The fixture counts from 1, so index 2 is sent as personality 3.
        table.valueChanged(3, 6, 2);
        QCOMPARE(requests(sent).at(0).pid, RDM_Pid::held(RDM_Pid::DMX_PERSONALITY));
        QCOMPARE(requests(sent).at(0).data[0], quint8(3));

        sent.clear();
        // Column 1 is not editable and row 9 does not exist. Neither call may send anything.
        table.valueChanged(2, 1, QStringLiteral("x"));
        table.valueChanged(9, 4, QStringLiteral("x"));
        QVERIFY(sent.isEmpty());
    }

    void selectTicks()
    {
        RDM_SelectTableModel table(nullptr, nullptr);
        for (int i = 0; i < 3; ++i)
            table.onNewFixtureParametersReceived(standAlone(kUid + i));
        QSignalSpy sent(&table, &RDM_SelectTableModel::setRDMParameter);
        // Nothing is selected yet, so the tick stays on the edited row.
        table.valueChanged(1, 0, true);
        QVERIFY(table.data(table.index(1, 0), 1).toBool());
        QVERIFY(!table.data(table.index(0, 0), 1).toBool());
        table.setData(table.index(0, 0), true, RDM_SelectTableModel::SelectionRole);
        table.setData(table.index(2, 0), true, RDM_SelectTableModel::SelectionRole);
        sent.clear();
        // Rows 0 and 2 are now selected in the tick column, so the edit of row 1 spreads to them
        // in the same way as a label edit.
        table.valueChanged(1, 0, true);
        QVERIFY(table.data(table.index(0, 0), 1).toBool());
        QVERIFY(table.data(table.index(2, 0), 1).toBool());
        table.clearSelectedCells();
        for (int row = 0; row < 3; ++row)
            QVERIFY(!table.data(table.index(row, 0), 1).toBool());
        // Ticks are kept in the table alone: neither the edit nor the clearing after it sent a
        // request.
        QVERIFY(sent.isEmpty());
    }

    void identifyPerSelectedCell()
    {
        RDM_SelectTableModel table(nullptr, nullptr);
        table.onNewFixtureParametersReceived(standAlone(kUid));
        QSignalSpy sent(&table, &RDM_SelectTableModel::setRDMParameter);
        table.setData(table.index(0, 2), true, RDM_SelectTableModel::SelectionRole);
        // Selecting and deselecting the cell each send their own request, so the fixture
        // identifies for as long as the cell is selected.
        table.setData(table.index(0, 2), false, RDM_SelectTableModel::SelectionRole);
        QCOMPARE(identifies(sent), (QList<QPair<qint64, int>>{{kUid, 1}, {kUid, 0}}));
        QCOMPARE(requests(sent).at(0).length, quint8(1));
        // The connection types are keyed by UID like the device list, so the receiver of the
        // request can tell by which connection to reach each fixture.
        QCOMPARE(requests(sent).at(0).connectionTypes.value(kUid).value(0), USB_CABLE);
    }

    // Highlight-all identifies every row, and each new row while it is on; off stays off.
    void highlightAll()
    {
        RDM_SelectTableModel table(nullptr, nullptr);
        table.onNewFixtureParametersReceived(standAlone(kUid));
        QSignalSpy sent(&table, &RDM_SelectTableModel::setRDMParameter);
        // The first argument chooses all rows and the second switches identifying on or off. They
        // are separate states, as the check of highlightAll() after switching off shows.
        table.highlightFixture(true, true);
        QCOMPARE(identifies(sent), (QList<QPair<qint64, int>>{{kUid, 1}}));
        sent.clear();
        table.onNewFixtureParametersReceived(standAlone(kUid + 1));
        // A new row makes the request go out for all rows again, so the fixture that was already
        // on appears a second time next to the new one.
        QCOMPARE(identifies(sent), (QList<QPair<qint64, int>>{{kUid, 1}, {kUid + 1, 1}}));
        sent.clear();
        table.highlightFixture(true, false);
        QCOMPARE(sent.size(), 1);  // one request, so the fixtures that miss it are reported together
        QCOMPARE(identifies(sent), (QList<QPair<qint64, int>>{{kUid, 0}, {kUid + 1, 0}}));
        // The mode for all rows is still set although identifying is off. A new fixture must
        // therefore depend on the on state as well, or it would start to identify by itself.
        QVERIFY(table.highlightAll());
        sent.clear();
        table.onNewFixtureParametersReceived(standAlone(kUid + 2));
        QVERIFY(sent.isEmpty());
    }

    void filterValues()
    {
        RDM_SelectTableModel table(nullptr, nullptr);
        int refreshed = 0;
        // The callback stands in for the filter view. The test counts the calls and ignores the
        // group number it is given.
        table.setFilterRefresher([&refreshed](int) { ++refreshed; });
        table.onNewFixtureParametersReceived(standAlone(kUid, 0, QStringLiteral("A")));
        table.onNewFixtureParametersReceived(standAlone(kUid + 1, 0, QStringLiteral("B"), ETHERNET_ARTNET));
        table.onNewFixtureParametersReceived(standAlone(kUid + 2, 0, QStringLiteral("C"), Fixture_ConnectionType(5)));
        // The USB entry joins the manufacturer and the connection name, while the Ethernet entry
        // is a fixed word that leaves out the node's name. The type cast from 5 gets an empty text
        // but still its own entry.
        QCOMPARE(table.connectionList(),
                 (QStringList{QStringLiteral("Tovrek Orbanis Cable"), QStringLiteral("Ethernet"), QString()}));
        QCOMPARE(table.labelList(), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
        QVERIFY(refreshed > 0);
        table.filterGroup(0).selectedValues = {QStringLiteral("Ethernet"), QStringLiteral("Tovrek Orbanis Cable")};
        QVERIFY(table.checkSelection(0, QStringLiteral("Ethernet")));
        // Selected values belong to one group, so a value chosen in group 0 does not count as
        // chosen in group 4.
        QVERIFY(!table.checkSelection(4, QStringLiteral("Ethernet")));
        // This was the only Ethernet fixture. Its value must leave the list and the selection as
        // well, or the filter would keep asking for a value that no row has.
        table.onExistingFixtureDisconnected(kUid + 1, 0);
        QVERIFY(!table.connectionList().contains(QStringLiteral("Ethernet")));
        QCOMPARE(table.filterGroup(0).selectedValues, QStringList{QStringLiteral("Tovrek Orbanis Cable")});
    }

    // Selecting moves with the column: no mark stays behind where an edit could reach
    // a fixture the user no longer selected.
    void selectionAcrossColumns()
    {
        RDM_SelectTableModel table(nullptr, nullptr);
        for (int i = 0; i < 5; ++i)
            table.onNewFixtureParametersReceived(standAlone(kUid + i, 0, QString(QChar(u'A' + i))));
        // The view shows the rows in reverse: the proxy's numbers are not the table's.
        RDM_ParameterSortFilter proxy(&table, QStringLiteral("STANDALONE_PAGE"));
        // The labels are A to E in rows 0 to 4, so descending order shows E, D, C, B, A. View row
        // 1 is then table row 3, view row 2 is row 2 and view row 3 is row 1.
        proxy.sort(4, Qt::DescendingOrder);
        table.setSelectionProxy(&proxy);
        QSignalSpy sent(&table, &RDM_SelectTableModel::setRDMParameter);
        table.clickedOnCell({proxy.index(1, 4), proxy.index(2, 4)});
        QCOMPARE(table.getSelectedColumn(), 4);
        const int a = proxy.getSourceModelRow(1);
        const int b = proxy.getSourceModelRow(2);
        QVERIFY(table.data(table.index(a, 4), 2).toBool());
        QVERIFY(table.data(table.index(b, 4), 2).toBool());
        const int c = proxy.getSourceModelRow(3);
        // The same two rows and one more are selected in column 6. The marks in column 4 have to
        // go, because the table keeps a single selected column.
        table.clickedOnCell({proxy.index(1, 6), proxy.index(2, 6), proxy.index(3, 6)});
        QCOMPARE(table.getSelectedColumn(), 6);
        QCOMPARE(table.selectedRows().size(), 3);
        for (int row : {a, b, c}) {
            QVERIFY(!table.data(table.index(row, 4), 2).toBool());
            QVERIFY(table.data(table.index(row, 6), 2).toBool());
        }
        sent.clear();
        table.valueChanged(c, 4, QStringLiteral("New"));
        // Row c is selected in column 6, but the edit is in column 4, where no selection is left.
        // It therefore reaches this one fixture and not a and b.
        QCOMPARE(requests(sent).at(0).deviceList.keys(), QList<qint64>{qint64(kUid + c)});

        // Confirms that the view rows really map to other table rows. With equal numbers the
        // checks above would pass even if the table ignored the proxy.
        QCOMPARE((QList<int>{a, b, c}), (QList<int>{3, 2, 1}));

        // A view row the proxy no longer maps (filtered away) names no cell.
        QMap<QString, Filter_Parameters> filters;
        filters[QStringLiteral("Label")].selectedValues = {QStringLiteral("D")};
        proxy.filterRow(3, filters);
        QCOMPARE(proxy.rowCount(), 1);
        // The filter leaves D as the only view row, so view row 0 maps to table row 3. The second
        // index carries row 2, which a view of one row doesn't have, so it is dropped and not
        // taken as table row 2.
        table.clickedOnCell({proxy.index(0, 6), table.index(2, 6)});
        QCOMPARE(table.selectedRows(), QList<int>{3});
    }

    // A selection change made while one is applied (through setData) is ignored.
    void reentryIgnored()
    {
        RDM_SelectTableModel table(nullptr, nullptr);
        for (int i = 0; i < 3; ++i)
            table.onNewFixtureParametersReceived(standAlone(kUid + i));
        bool once = false;
        // The handler runs inside the outer clickedOnCell() call, while the marks are being
        // written. The flag limits it to one nested attempt, which asks for another row and
        // another column.
        connect(&table, &QAbstractItemModel::dataChanged, &table, [&] {
            if (once)
                return;
            once = true;
            table.clickedOnCell({table.index(2, 5)});
        });
        table.clickedOnCell({table.index(0, 4)});
        // Had the nested call been applied, row 2 and column 5 would show up here or be mixed with
        // the outer selection.
        QCOMPARE(table.selectedRows(), QList<int>{0});
        QCOMPARE(table.getSelectedColumn(), 4);
    }

    void widths()
    {
        RDM_SelectTableModel table(nullptr, nullptr);
        {
            // The inner scope closes this settings object before the table reads the store, and
            // sync() writes the values out first. Removing the group clears widths left by an
            // earlier run, so the other columns fall back to their defaults.
            QSettings store = widthStore();
            store.remove(QStringLiteral("column_width"));
            store.setValue(QStringLiteral("column_width/SELECT_Width-0"), 0);
            store.setValue(QStringLiteral("column_width/SELECT_Width-1"), 30);
            store.sync();
        }
        // This has to come before the single widths are read. The total adds the stored 0 and 30
        // as they are, plus the five defaults, which gives 898, while reading a single width
        // corrects it.
        QCOMPARE(table.getTotalWidth(), 0 + 30 + 165 + 250 + 110 + 148 + 195);
        // A stored 0 is replaced by the default of 80, whereas 30 is a real width that is too
        // small and is raised to 50. Both corrections are also written back to the store, as the
        // next checks show.
        QCOMPARE(table.getColumnWidth(0), 80);
        QCOMPARE(table.getColumnWidth(1), 50);
        QCOMPARE(widthStore().value(QStringLiteral("column_width/SELECT_Width-0")).toInt(), 80);
        QCOMPARE(widthStore().value(QStringLiteral("column_width/SELECT_Width-1")).toInt(), 50);
        QCOMPARE(table.getColumnWidth(3), 250);
        QCOMPARE(table.getColumnWidth(7), 0);
        QSignalSpy total(&table, &RDM_SelectTableModel::TotalWidthChanged);
        // A column that does not exist must be ignored without announcing a new total.
        table.setColumnWidth(-1, 100);
        QCOMPARE(total.size(), 0);
        table.setColumnWidth(3, 120);
        QCOMPARE(total.size(), 1);
        QCOMPARE(table.getColumnWidth(3), 120);
        QCOMPARE(table.getCurrentPosWidth(6, 1), 6);
        QCOMPARE(table.getCurrentPosWidth(0, 0), 0);
        QCOMPARE(table.getCurrentPosWidth(9, 1), 0);
        QCOMPARE(table.getCurrentPosWidth(2, 1), 3);
    }

    void labelAndFixtureIdRecords()
    {
        RDM_SelectTableModel table(nullptr, nullptr);
        QAbstractItemModelTester tester(&table, QAbstractItemModelTester::FailureReportingMode::Fatal);
        table.onNewFixtureParametersReceived(standAlone(kUid));
        // Sets the waiting mark by hand, as an edit would, so the refused record below has
        // something to end.
        table.setData(table.index(0, 4), true, 3);
        table.onModifiedParametersReceived(change(kUid, RDM_Pid::held(RDM_Pid::DEVICE_LABEL), "Old", true));
        // The refused record carries "Old", but the cell must keep its text. The mark ends anyway,
        // since no other answer will follow for that edit.
        QCOMPARE(table.data(table.index(0, 4), 1).toString(), QStringLiteral("Spot"));
        QVERIFY(!table.data(table.index(0, 4), 3).toBool());
        table.onModifiedParametersReceived(
            change(kUid, RDM_Pid::held(RDM_Pid::DEVICE_LABEL), QByteArray("Wash L") + QByteArray(26, '\0')));
        // The record holds 6 characters and 26 zero bytes. The padding must not become part of the
        // label, or the cell and the filter value would differ from the same label without
        // padding.
        QCOMPARE(table.data(table.index(0, 4), 1).toString(), QStringLiteral("Wash L"));
        QCOMPARE(table.labelList(), QStringList{QStringLiteral("Wash L")});
        table.onModifiedParametersReceived(change(kUid, RDM_Pid::held(RDM_Pid::FIXTURE_ID), QByteArray("\x01\x02", 2)));
        // The fixture ID is read high byte first, so the bytes 1 and 2 give 258.
        QCOMPARE(table.data(table.index(0, 5), 1).toInt(), 0x0102);
        // A record for a fixture the table does not show changes nothing.
        table.onModifiedParametersReceived(change(kUid + 9, RDM_Pid::held(RDM_Pid::FIXTURE_ID), "\x00\x05"));
        QCOMPARE(table.data(table.index(0, 5), 1).toInt(), 0x0102);
    }

    void personalityRecords()
    {
        RDM_SelectTableModel table(nullptr, nullptr);
        table.onNewFixtureParametersReceived(standAlone(kUid));
        const QString uid = QString::number(kUid);
        table.onModifiedListsReceived(uid, QStringLiteral("Channel 01 : Dimmer"), QStringLiteral("Dimmer"), 0);
        // The list is the mode's the poller then reports.
        table.onModifiedParametersReceived(
            change(kUid, RDM_Pid::held(RDM_Pid::DMX_PERSONALITY), QByteArray("\x01\x00\x0C", 3)));
        QCOMPARE(table.slotDescriptions(uid, 0), QStringList{QStringLiteral("Dimmer")});
        QSignalSpy available(&table, &RDM_SelectTableModel::modeListAvailabilityChanged);
        // The bytes are the mode number and then the footprint, high byte first: mode 2 with
        // 0x0010, that is 16 channels. The explicit size keeps the zero byte in the middle, where
        // a QByteArray made from the bare literal would stop.
        table.onModifiedParametersReceived(
            change(kUid, RDM_Pid::held(RDM_Pid::DMX_PERSONALITY), QByteArray("\x02\x00\x10", 3)));
        QCOMPARE(table.data(table.index(0, 6), 1).toString(), QStringLiteral("2: Extended 16ch"));
        QCOMPARE(available.size(), 1);
        QVERIFY(table.isCreateAvailable());
        // The old mode's slots are gone with it.
        QVERIFY(table.slotDescriptions(uid, 0).isEmpty());
        // A record without the footprint (the setter's) keeps it for the same mode; a new
        // mode's footprint is unknown until the fixture is read back.
        table.onModifiedParametersReceived(change(kUid, RDM_Pid::held(RDM_Pid::DMX_PERSONALITY), "\x02"));
        QCOMPARE(table.data(table.index(0, 6), 1).toString(), QStringLiteral("2: Extended 16ch"));
        // Mode 3 was described with 40 channels when the record was built, yet the cell shows 0
        // and neither that number nor the 16 of the old mode.
        table.onModifiedParametersReceived(change(kUid, RDM_Pid::held(RDM_Pid::DMX_PERSONALITY), "\x03"));
        QCOMPARE(table.data(table.index(0, 6), 1).toString(), QStringLiteral("3: Pixel 0ch"));
        table.onModifiedParametersReceived(
            change(kUid, RDM_Pid::held(RDM_Pid::DMX_PERSONALITY), QByteArray("\x03\x00\x0C", 3)));
        // The footprint that was read back wins over the 40 the record was built with.
        QCOMPARE(table.data(table.index(0, 6), 1).toString(), QStringLiteral("3: Pixel 12ch"));
        // A refused mode edit keeps the mode and ends the edit's mark, as a refused label does.
        table.setData(table.index(0, 6), true, 3);
        table.onModifiedParametersReceived(
            change(kUid, RDM_Pid::held(RDM_Pid::DMX_PERSONALITY), QByteArray("\x01", 1), true));
        QCOMPARE(table.data(table.index(0, 6), 1).toString(), QStringLiteral("3: Pixel 12ch"));
        QVERIFY(!table.data(table.index(0, 6), 3).toBool());
        // A personality the fixture has no description for: the cell no longer names the
        // mode the fixture left (as the reader shows such a mode: no text), and the
        // edit's mark ends.
        table.setData(table.index(0, 6), true, 3);
        table.onModifiedParametersReceived(change(kUid, RDM_Pid::held(RDM_Pid::DMX_PERSONALITY), "\x09"));
        QCOMPARE(table.data(table.index(0, 6), 1).toString(), QString());
        QVERIFY(!table.data(table.index(0, 6), 3).toBool());
        // No entry of the drop-down matches mode 9, so the index is -1 and does not stay on the
        // last known mode.
        QCOMPARE(table.getCurrentModeTypeIndex(0), -1);
        // Its footprint is not known either: the information popup says so.
        QCOMPARE(table.getHead(0), QStringLiteral("\n\n\n Empty \n\n\n"));
    }

    // A mode changed on the fixture: the poller reads the new mode's list in its pass and
    // then sends the mode (the list comes first), or reads a long list beside the pass
    // (the mode may come first). Either way the table holds the new mode's channels in
    // the end, never the old mode's; the setter's record of a new mode always takes the
    // old list away.
    void aNewModeKeepsItsOwnList_data()
    {
        // The columns give the order of arrival, the bytes of the first mode record, and whether
        // the new channels are already there right after that record.
        QTest::addColumn<bool>("listFirst");
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<bool>("keptAtOnce");
        // Three bytes mark a record read back with its footprint; one byte marks the setter's
        // record. The test uses this size again further down to decide whether a read-back still
        // has to follow.
        QTest::newRow("poller, list first") << true << QByteArray("\x02\x00\x02", 3) << true;
        QTest::newRow("poller, mode first") << false << QByteArray("\x02\x00\x02", 3) << false;
        QTest::newRow("setter") << false << QByteArray("\x02", 1) << false;
    }
    void aNewModeKeepsItsOwnList()
    {
        QFETCH(bool, listFirst);
        QFETCH(QByteArray, mode);
        QFETCH(bool, keptAtOnce);
        RDM_SelectTableModel table(nullptr, nullptr);
        table.onNewFixtureParametersReceived(standAlone(kUid));
        const QString uid = QString::number(kUid);
        // The old mode's list, read with the fixture.
        table.onModifiedListsReceived(uid, QStringLiteral("Channel 01 : Dimmer\n"), QStringLiteral("Dimmer"), 0);
        // The end marker with an empty description closes the readout. The next list call then
        // begins a new list and does not add to this one.
        table.onModifiedListsReceived(uid, QStringLiteral("Channel 01 : Dimmer\n\n**End**"), QString(), 0);
        // Reports mode 1 after its list is complete, so the list is tied to that mode before the
        // change to mode 2 arrives.
        table.onModifiedParametersReceived(
            change(kUid, RDM_Pid::held(RDM_Pid::DMX_PERSONALITY), QByteArray("\x01\x00\x0C", 3)));
        // Plays one whole readout. The text grows with each call while the description carries
        // just the newest slot, and the last call closes the list.
        const auto newList = [&] {
            table.onModifiedListsReceived(uid, QStringLiteral("Channel 01 : Pan\n"), QStringLiteral("Pan"), 0);
            table.onModifiedListsReceived(uid, QStringLiteral("Channel 01 : Pan\nChannel 02 : Tilt\n"),
                                          QStringLiteral("Tilt"), 0);
            table.onModifiedListsReceived(uid, QStringLiteral("Channel 01 : Pan\nChannel 02 : Tilt\n\n**End**"),
                                          QString(), 0);
        };
        if (listFirst)
            newList();
        table.onModifiedParametersReceived(change(kUid, RDM_Pid::held(RDM_Pid::DMX_PERSONALITY), mode));
        QCOMPARE(int(table.record(0).personality.value.current), 2);
        const QStringList pan{QStringLiteral("Pan"), QStringLiteral("Tilt")};
        // With the list first, the mode record must accept the list that is already there. In the
        // other two cases the table still holds the Dimmer list, which has to go at once, so the
        // result is empty.
        QCOMPARE(table.slotDescriptions(uid, 0), keptAtOnce ? pan : QStringList());
        QVERIFY(!table.getList(0).contains(QStringLiteral("Dimmer")));
        QCOMPARE(table.modeName(uid, 0).contains(QStringLiteral("Extended")), true);
        if (!listFirst) {
            // The setter's mode is read back: the poller reports it with its list.
            newList();
            // For the setter's case the full record follows the list. The mode number is the same
            // as before, so this must not clear the new channels again.
            if (mode.size() < 3)
                table.onModifiedParametersReceived(
                    change(kUid, RDM_Pid::held(RDM_Pid::DMX_PERSONALITY), QByteArray("\x02\x00\x02", 3)));
        }
        QCOMPARE(table.slotDescriptions(uid, 0), pan);
        QVERIFY(table.getListAvailability(0));
    }

    // A slot the fixture describes with an empty text keeps its place among the names:
    // the scenes take as many channels as there are names, so a slot left out would
    // drop the mode's last channel and give each later slot the name of the next one.
    void unnamedSlotKeepsItsPlace()
    {
        RDM_SelectTableModel table(nullptr, nullptr);
        table.onNewFixtureParametersReceived(standAlone(kUid));
        const QString uid = QString::number(kUid);
        QString list = QStringLiteral("Channel 01 : Dimmer\n");
        table.onModifiedListsReceived(uid, list, QStringLiteral("Dimmer"), 0);
        list += QStringLiteral("Channel 2 : Empty Received\n");
        // The description is empty here as it is in the closing call. The difference lies in the
        // text, which has no end marker yet, so this call adds a nameless slot and does not finish
        // the list.
        table.onModifiedListsReceived(uid, list, QString(), 0);
        list += QStringLiteral("Channel 03 : Pan\n");
        table.onModifiedListsReceived(uid, list, QStringLiteral("Pan"), 0);
        table.onModifiedListsReceived(uid, list + QStringLiteral("\n**End**"), QString(), 0);
        // Three names for three channels: Pan stays at index 2. Without the empty entry it would
        // move to index 1, the channel before its own.
        QCOMPARE(table.slotDescriptions(uid, 0), (QStringList{QStringLiteral("Dimmer"), QString(), QStringLiteral("Pan")}));
    }

    void slotDescriptionsAndTexts()
    {
        RDM_SelectTableModel table(nullptr, nullptr);
        table.onNewFixtureParametersReceived(standAlone(kUid));
        const QString uid = QString::number(kUid);
        QVERIFY(!table.getListAvailability(0));
        table.onModifiedListsReceived(uid, QStringLiteral("a"), QStringLiteral("Pan fine"), 0);
        // A fine slot refines the slot before it. As the first slot it has none, so no index is
        // recorded.
        QVERIFY(table.fineSlots(uid, 0).isEmpty());
        const QStringList raws{QStringLiteral("Dimmer"), QStringLiteral("Red"), QStringLiteral("Green"),
                               QStringLiteral("Blue"), QStringLiteral("Pan"), QStringLiteral("PAN FINE")};
        for (const QString &raw : raws)
            table.onModifiedListsReceived(uid, QStringLiteral("list"), raw, 0);
        table.onModifiedListsReceived(uid, QStringLiteral("list\n**End**"), QString(), 0);
        QCOMPARE(table.slotDescriptions(uid, 0).size(), 7);
        // The set holds the index of the slot before the fine one. "Pan fine" from above has index
        // 0, so Pan is 5 and "PAN FINE" is 6, which gives 5. The match ignores upper and lower
        // case.
        QCOMPARE(table.fineSlots(uid, 0), QSet<int>{5});
        QCOMPARE(table.getList(0), QStringLiteral("list\n**End**"));
        QVERIFY(table.getListAvailability(0));
        QCOMPARE(table.getHead(0), QStringLiteral("Basic"));
        // The mode name is the cell's text without the number and colon, so the leading space
        // stays. getHead() gives the bare description, without channels.
        QCOMPARE(table.modeName(uid, 0), QStringLiteral(" Basic 12ch"));

        // A new readout starts from nothing.
        for (const QString &raw : raws.mid(0, 5) + QStringList{QStringLiteral("Tilt Fine")})
            table.onModifiedListsReceived(uid, QStringLiteral("again"), raw, 0);
        QCOMPARE(table.slotDescriptions(uid, 0).size(), 6);
        // The earlier readout was closed, so counting starts again at 0: Pan is 4 and "Tilt Fine"
        // is 5, which gives 4. The fine slot counts although its name does not match the slot
        // before it.
        QCOMPARE(table.fineSlots(uid, 0), QSet<int>{4});

        RDM_ConfigParameters empty = standAlone(kUid + 1);
        // A footprint of 0 gives the placeholder in both texts, even though the mode has a
        // description. A row that does not exist gives an empty text instead, as the check for row
        // 7 shows.
        empty.personality.value.footprint = 0;
        table.onNewFixtureParametersReceived(empty);
        QCOMPARE(table.getHead(1), QStringLiteral("\n\n\n Empty \n\n\n"));
        QCOMPARE(table.getList(1), QStringLiteral("\n\n\n Empty \n\n\n"));
        QVERIFY(!table.getListAvailability(1));
        QCOMPARE(table.getHead(7), QString());

        // The slots leave with the fixture's row.
        table.onExistingFixtureDisconnected(kUid, 0);
        // Slot lists are looked up by UID and not by row, so they must be removed explicitly.
        // Otherwise a fixture that returns in another mode could find its old channels.
        QVERIFY(table.slotDescriptions(uid, 0).isEmpty());
    }
};

} // namespace tst_RDM_SelectTableModel

using tst_RDM_SelectTableModel::TestRDM_SelectTableModel;
// Runs the tests with a QCoreApplication and without a window system, so nothing here may create a
// widget. The class is declared in this source file, which is why the generated moc code has to be
// included below it.
QTEST_GUILESS_MAIN(TestRDM_SelectTableModel)
#include "tst_RDM_SelectTableModel.moc"
