#include <QtTest>

#include <QJsonObject>
#include <QSignalSpy>

#include "templates/RDM_FixtureTemplateModel.h"
#include "templates/SettingsTemplateFile.h"
#include "templates/TemplateParameterEncoding.h"
#include "templates/TemplateParameterTable.h"
#include "templates/TemplateValueTable.h"
#include "hub/RDM_MetaTypes.h"
#include "rdm/records/RDM_Pid.h"
#include "rdm/records/RDM_ShownValue.h"
#include "rdm/table/RDM_ParameterEditRules.h"
#include "rdm/table/RDM_ParameterTableModel.h"
#include "rdm/table/RDM_ParametersVM.h"
#include "rdm/table/RDM_Table_Parameters.h"
#include "RdmRecordBuilder.h"
#include "TemplateTableWiring.h"

namespace {
SetRDMParameter tplValChange(quint16 heldPid, const QByteArray &data, int nack = 0)
{
    SetRDMParameter change;
    change.pid = heldPid;
    change.length = quint8(data.size());
    change.nack = nack;
    for (int i = 0; i < data.size(); ++i)
        change.data[i] = quint8(data[i]);
    return change;
}

quint16 h(quint16 wire)
{
    return RDM_Pid::held(wire);
}

// A full record of `uid`, every value read.
RDM_ConfigParameters tplValRecordOf(qint64 uid, const QString &label = QStringLiteral("Front"))
{
    RDM_ConfigParameters record = RdmRecordBuilder::fullRecord(3);
    record.devUID.value = uid;
    record.label.setRead(label);
    record.personality.value.descriptions = {QStringLiteral("Basic"), QStringLiteral("Extended")};
    return record;
}

// A row of `fixtures` fixtures from `uid` on, the first one's record `record`.
DetectedFixturesData tplValRowOf(const RDM_ConfigParameters &record, int fixtures = 1)
{
    const qint64 uid = record.devUID.value;
    DetectedFixturesData row = DetectedFixturesData::fromFirstFixture(record);
    for (int i = 0; i < fixtures; ++i) {
        row.subDeviceMap[uid + i].append(0);
        row.connectionTypeMap[uid + i][0] = quint32(i % 2);
    }
    row.quantity.value = fixtures;
    return row;
}

// A one-fixture row of `uid` (or several fixtures) built on a full record.
DetectedFixturesData tplValRow(qint64 uid, int fixtures = 1, const QString &label = QStringLiteral("Front"))
{
    return tplValRowOf(tplValRecordOf(uid, label), fixtures);
}

// The record as a read leaves it when the fixture gave no usable answer for the
// window's value `name` (no answer, a refusal): the cell keeps what it held, unmarked.
// The address row's value is read here, its mask not.
void tplValLeaveOut(RDM_ConfigParameters &record, const QString &name)
{
    if (name == "Fixture Label")
        record.label = {};
    else if (name == "DMX Mode")
        record.personality.flags.setValid(false);
    else if (name == "DMX Universe")
        record.universeFlags.setValid(false);
    else if (name == "IP Address")
        record.subnetMask.flags.setValid(false);
    else
        TemplateParameterTable::row(name)->cell.flagsIn(record)->setValid(false);
}

// The curve of a fixture with its own list of `names` (curve n at n - 1, on curve 1), as
// the read leaves it: the flag untouched, and an empty name, a description the read
// missed, left out (the read keeps the others, one after the other).
void tplValCurvesRead(RDM_ConfigParameters &record, const QStringList &names)
{
    record.dimmerCurve = {};
    DimmerCurveInfo &read = record.dimmerCurve.value;
    read.hasCurveList = 1;
    read.current = 1;
    read.count = quint8(names.size());
    for (const QString &n : names)
        if (!n.isEmpty())
            read.descriptions.append(n);
}

ModifiedFixture tplValRecord(qint64 uid, const QList<SetRDMParameter> &changes, int subDevice = 0)
{
    ModifiedFixture modified;
    modified.devUID = uid;
    modified.modifiedParameters[subDevice] = changes;
    return modified;
}
} // namespace

class TestTemplateValues : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { RDM_MetaTypes::registerAll(); }

    // Every name of the value table is a parameter of the settings template, and every
    // template parameter has a value: a typo on either side shows here.
    void namesAreTheTemplatesNames()
    {
        const QJsonObject document = SettingsTemplateFile::defaultTemplate("Tovrek", "Spot", {}, 0, false);
        QStringList templateNames;
        for (const QString &group : SettingsTemplateFile::groupNames())
            templateNames += document.value(group).toObject().keys();
        // Resetting the limits is an action and the address mode a choice of the
        // window: neither is a value of the fixture.
        templateNames.removeAll("Reset Pan/Tilt Limits");
        templateNames.removeAll("IP Address Mode");
        QStringList tableNames = TemplateValueTable::names();
        templateNames.sort();
        tableNames.sort();
        QCOMPARE(tableNames, templateNames);
        const RDM_ConfigParameters full = RdmRecordBuilder::fullRecord(4);
        for (const QString &name : TemplateValueTable::names())
            QVERIFY2(TemplateValueTable::currentValue(full, "L", name).isValid(), qPrintable(name));
        QVERIFY(!TemplateValueTable::currentValue(full, "L", "fixture id").isValid());
    }

    // One change record per name: it reaches the cell and reads back as the window
    // shows it.
    void changeRecords_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<quint16>("pid");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QVariant>("expected");
        auto row = [](const char *name, quint16 pid, QByteArray data, QVariant expected) {
            QTest::newRow(name) << QString(name) << pid << data << expected;
        };
        row("Fixture Label", h(0x0082), QByteArray("Truss\0junk", 10), QVariant("Truss"));
        row("Fixture ID", h(0x8003), QByteArray::fromHex("0102"), QVariant(258));
        row("DMX Mode", h(0x00E0), QByteArray::fromHex("020018"), QVariant("2: Extended 24ch"));
        row("DMX Universe", h(0x0903), QByteArray::fromHex("00010203"), QVariant(0x0203));
        row("DMX Start Address", h(0x00F0), QByteArray::fromHex("01ff"), QVariant(511));
        row("Compact Mode", h(0x8333), QByteArray::fromHex("01"), QVariant(1));
        row("Pan Invert", h(0x0600), QByteArray::fromHex("01"), QVariant("On"));
        row("Tilt Invert", h(0x0601), QByteArray::fromHex("02"), QVariant("Off"));  // only 1 is on
        row("Pan/Tilt Swap", h(0x0602), QByteArray::fromHex("01"), QVariant("On"));
        row("IP Address", 2, QByteArray::fromHex("02010005"), QVariant("2.1.0.5.255.0.0.0"));
        row("UCM SHOW KEY", h(0x8011), QByteArray::fromHex("1234"), QVariant(0x1234));
        row("UCM ANTENNA TYPE", h(0x8014), QByteArray::fromHex("03"), QVariant(2));
        // the built-in curves (the record's), written by either curve parameter
        row("Dimmer Curve", h(0x0343), QByteArray::fromHex("02"), QVariant(2));
        row("Manual CTC", h(0x8339), QByteArray::fromHex("1964"), QVariant(0x1964));
        row("DMX Lost Mode", h(0x810C), QByteArray::fromHex("03"), QVariant(3));
        row("DC Output-3", h(0x8338), QByteArray::fromHex("0301"), QVariant(1));
        row("Display Level", h(0x0501), QByteArray::fromHex("0050"), QVariant(80));
        row("Pan Limit Min", h(0x8403), QByteArray::fromHex("fffffffe"), QVariant(-2));
        row("Lamp Hours", h(0x0401), QByteArray::fromHex("80000001"), QVariant(0x80000001u));
        // the record lists no self test: the number reads as itself, a text
        row("Self Test", h(0x1020), QByteArray::fromHex("05"), QVariant(QStringLiteral("5")));
        row("Power Cycles", h(0x0405), QByteArray::fromHex("00000010"), QVariant(16u));
    }

    void changeRecords()
    {
        QFETCH(QString, name);
        QFETCH(quint16, pid);
        QFETCH(QByteArray, data);
        QFETCH(QVariant, expected);
        RDM_FixtureTemplateModel table(nullptr);
        table.onNewFixtureParametersReceived(tplValRow(77));
        QSignalSpy modified(&table, &RDM_FixtureTemplateModel::valueModified);
        table.onModifiedParametersReceived(tplValRecord(77, {tplValChange(pid, data)}));
        QCOMPARE(modified.count(), 1);
        QCOMPARE(modified.first().first().toString(), name);
        const QVariant value = name == "Fixture Label"
                                   ? QVariant(table.rows().first().parameters.label.value)
                                   : table.getCurrentValue(0, name);
        QCOMPARE(value.typeId(), expected.typeId());
        QCOMPARE(value, expected);
    }

    // A new DMX mode as the RDM page's setter and a template run report it (the mode
    // alone, as sent) takes its footprint from the fixture's list of modes, as a read
    // reports it with the footprint: the row never reads "0ch", which would also give the
    // next run's auto-increment addresses one channel per fixture. A mode alone that the
    // list does not hold leaves the row's mode as it was; with its footprint it is the
    // fixture's mode, shown without a description as the RDM table shows it. So is a
    // mode the read found no description of (the read gives it no text), never the
    // template's mode.
    //   read: the mode the read brought; data: the change record (empty: none)
    void modeRecords_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("footprint");
        QTest::addColumn<int>("read");
        QTest::newRow("mode alone") << QByteArray::fromHex("02") << true << "2: Extended 24ch" << 24 << 1;
        QTest::newRow("mode with footprint") << QByteArray::fromHex("020018") << true << "2: Extended 24ch" << 24 << 1;
        QTest::newRow("mode alone, not listed") << QByteArray::fromHex("03") << false << "1: Basic 12ch" << 12 << 1;
        QTest::newRow("mode with footprint, not listed") << QByteArray::fromHex("030028") << true << "3:  40ch" << 40 << 1;
        QTest::newRow("read, not described") << QByteArray() << false << "3:  12ch" << 12 << 3;
    }
    void modeRecords()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, changed);
        QFETCH(QString, text);
        QFETCH(int, footprint);
        QFETCH(int, read);
        DetectedFixturesData row = tplValRow(77);
        PersonalityInfo &modes = row.parameters.personality.value;
        modes.footprints = {12, 24};
        modes.current = quint8(read);
        modes.footprint = 12;
        modes.modeText = modes.composeModeText();
        RDM_FixtureTemplateModel table(nullptr);
        table.onNewFixtureParametersReceived(row);
        QSignalSpy modified(&table, &RDM_FixtureTemplateModel::valueModified);
        if (!data.isEmpty())
            table.onModifiedParametersReceived(tplValRecord(77, {tplValChange(h(0x00E0), data)}));
        QCOMPARE(modified.count(), changed ? 1 : 0);
        QCOMPARE(table.getCurrentValue(0, "DMX Mode"), QVariant(text));
        QCOMPARE(int(table.rows().first().parameters.personality.value.footprint), footprint);
    }

    void changesThatChangeNothing()
    {
        RDM_FixtureTemplateModel table(nullptr);
        table.onNewFixtureParametersReceived(tplValRow(77));
        table.onNewFixtureParametersReceived(tplValRow(100, 2));
        const QList<DetectedFixturesData> before = table.rows();
        QSignalSpy modified(&table, &RDM_FixtureTemplateModel::valueModified);
        // Refused; a DC output number 5; a PID not in the table; the limits' reset and
        // the address mode (template parameters without a value); another sub-device;
        // a row standing for two fixtures.
        table.onModifiedParametersReceived(tplValRecord(77, {tplValChange(h(0x8003), QByteArray::fromHex("0009"), 1),
                                                             tplValChange(h(0x8338), QByteArray::fromHex("0501")),
                                                             tplValChange(h(0x1234), QByteArray::fromHex("01")),
                                                             tplValChange(h(0x8409), QByteArray::fromHex("01")),
                                                             tplValChange(1, QByteArray::fromHex("0000000000"))}));
        table.onModifiedParametersReceived(tplValRecord(77, {tplValChange(h(0x8003), QByteArray::fromHex("0009"))}, 1));
        table.onModifiedParametersReceived(tplValRecord(100, {tplValChange(h(0x8003), QByteArray::fromHex("0009"))}));
        QCOMPARE(modified.count(), 0);
        QCOMPARE(table.rows(), before);
    }

    // Lamp State and Power State: the template keeps the position in the page's list,
    // the fixture gets the E1.20 code behind it. For every position: the apply sends
    // the code the parameter table's edit sends, and the change record it gives back
    // reads in the window (what a new template stores) as the same position again.
    void listPositions_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("column");
        QTest::addColumn<quint16>("pid");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("code");
        const int lamp[] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x7F};  // LAMP_OFF ... LAMP_ERROR
        const int power[] = {0x00, 0x01, 0x02, 0xFF};             // FULL_OFF, SHUTDOWN, STANDBY, NORMAL
        for (int i = 0; i < 6; ++i)
            QTest::addRow("Lamp State %d", i)
                << QStringLiteral("Lamp State") << int(RDM_Table_Parameters::LAMP_STATE_ID) << h(0x0403) << i << lamp[i];
        for (int i = 0; i < 4; ++i)
            QTest::addRow("Power State %d", i) << QStringLiteral("Power State") << int(RDM_Table_Parameters::POWER_STATE_ID)
                                               << h(0x1010) << i << power[i];
    }
    void listPositions()
    {
        QFETCH(QString, name);
        QFETCH(int, column);
        QFETCH(quint16, pid);
        QFETCH(int, position);
        QFETCH(int, code);
        TemplateParameterEncoding::State state;
        const TemplateParameterEncoding::Request sent =
            TemplateParameterEncoding::encode(ApplyParameter{pid, name, QString::number(position)}, state);
        QCOMPARE(sent.kind, TemplateParameterEncoding::Request::Kind::Send);
        QCOMPARE(sent.pid, pid);
        QCOMPARE(sent.data, QByteArray(1, char(code)));

        // The page's own edit of the same position sends the same byte.
        SetRDMParameter edit;
        QCOMPARE(RDM_ParameterEditRules::encode(column, position, RdmRecordBuilder::fullRecord(1), edit),
                 RDM_ParameterEditRules::Outcome::Encoded);
        QCOMPARE(edit.pid, pid);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(edit.data.data()), edit.length), sent.data);

        // Back from the fixture: the cell holds the code, the window reads the position.
        RDM_FixtureTemplateModel table(nullptr);
        table.onNewFixtureParametersReceived(tplValRow(77));
        table.onModifiedParametersReceived(tplValRecord(77, {tplValChange(sent.pid, sent.data)}));
        const RDM_ConfigParameters &record = table.rows().first().parameters;
        QCOMPARE(int(name == "Lamp State" ? record.lampState.value : record.powerState.value), code);
        QCOMPARE(table.getCurrentValue(0, name), QVariant(position));
    }

    // A position past the list is refused, never sent as a byte; a code the list does
    // not name has no position. The window reads such a code, as the fixture reported
    // it, as a text the template cannot store as a list entry: the RDM table's text
    // where that names the code ("0x" and hex), else the code in decimal, where the
    // table shows the empty text (a plain list) or a label the code is not (a list
    // showing its last label, or its second for any non-zero code).
    //   position: a template position the apply refuses (empty: none checked)
    //   data: the fixture's change record; shown: what the window reads
    //   column: the RDM table's column of the cell (-1: none), table: its text there
    //   curves: the dimmer curves the fixture's read named (empty: none, the built-in
    //   four are offered; an empty name stands for a description the read missed)
    // A dimmer curve has no entry when the number is past the list offered (also one
    // whose curves are offered by number, a description missed) or 0 on the fixture's
    // own list (counted from 1). Its text names it as "Curve" and the number where the
    // list is the fixture's own.
    void outsideTheLists_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<quint16>("pid");
        QTest::addColumn<QString>("position");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("curves");
        using T = RDM_Table_Parameters;
        auto coded = [](const char *tag, const char *name, quint16 pid, const char *position, int code, int column) {
            const QString hex = QStringLiteral("0x") + QString::number(code, 16);
            QTest::newRow(tag) << QString(name) << pid << QString(position) << QByteArray(1, char(code)) << hex
                               << column << hex << QStringList();
        };
        coded("lamp 6", "Lamp State", h(0x0403), "6", 0x05, T::LAMP_STATE_ID);
        coded("lamp 127", "Lamp State", h(0x0403), "127", 0x80, T::LAMP_STATE_ID);
        coded("lamp -1", "Lamp State", h(0x0403), "-1", 0xFF, T::LAMP_STATE_ID);
        coded("power 4", "Power State", h(0x1010), "4", 0x03, T::POWER_STATE_ID);
        coded("power 255", "Power State", h(0x1010), "255", 0xFE, T::POWER_STATE_ID);
        auto plain = [](const char *tag, const char *name, quint16 pid, const char *data, const char *shown,
                        int column, const char *table) {
            QTest::newRow(tag) << QString(name) << pid << QString() << QByteArray::fromHex(data) << QString(shown)
                               << column << QString(table) << QStringList();
        };
        auto curve = [](const char *tag, quint16 pid, const char *data, const char *shown, const char *table,
                        const QStringList &curves) {
            QTest::newRow(tag) << QStringLiteral("Dimmer Curve") << pid << QString() << QByteArray::fromHex(data)
                               << QString(shown) << int(RDM_Table_Parameters::DIMMER_CURVE_ID) << QString(table)
                               << curves;
        };
        plain("compact mode 2", "Compact Mode", h(0x8333), "02", "2", T::COMPACT_MODE_VOSK_ID, "");
        plain("colour mode 9", "Color Mode", h(0x8004), "09", "9", T::COLOR_MODE_ID, "");
        plain("cooling mode 9", "Cooling Mode", h(0x8604), "09", "9", T::COOLING_MODE_ID, "");
        plain("keylight 7", "Keylight Calibration", h(0x8331), "07", "7", T::KEYLIGHT_CALIBRATION_ID, "Disable");
        plain("display rotation 5", "Display Rotation", h(0x0500), "05", "5", T::DISPLAY_INVERT_ID, "Rotate 180");
        plain("tint without a key", "Manual TINT", h(0x833A), "0d", "13", T::MANUAL_TINT_ID, "");
        plain("antenna type 0", "UCM ANTENNA TYPE", h(0x8014), "00", "255", T::DMX_UCM_ANTENNA_TYPE_ID, "");
        plain("DC output 2 at 2", "DC Output-2", h(0x8338), "0202", "2", T::DC_OUTPUT_2_ID, "");
        plain("outdoor action 4", "Outdoor Action", h(0x8337), "04", "4", -1, "");
        const QStringList own = {QStringLiteral("Soft"), QStringLiteral("Smooth"), QStringLiteral("Fast")};
        curve("built-in curve 4", h(0x8310), "04", "4", "", {});
        curve("built-in curve 255", h(0x8310), "ff", "255", "", {});
        curve("own curve past the list", h(0x0343), "04", "Curve 4", "Fast", own);
        curve("own curve 0", h(0x0343), "00", "Curve 0", "Soft", own);
        curve("own curve past a list, a description missed", h(0x0343), "04", "Curve 4", "Curve 4",
              {QStringLiteral("Soft"), QString(), QStringLiteral("Fast")});
    }
    void outsideTheLists()
    {
        QFETCH(QString, name);
        QFETCH(quint16, pid);
        QFETCH(QString, position);
        QFETCH(QByteArray, data);
        QFETCH(QString, shown);
        QFETCH(int, column);
        QFETCH(QString, table);
        QFETCH(QStringList, curves);
        if (!position.isEmpty()) {
            TemplateParameterEncoding::State state;
            const TemplateParameterEncoding::Request sent =
                TemplateParameterEncoding::encode(ApplyParameter{pid, name, position}, state);
            QCOMPARE(sent.kind, TemplateParameterEncoding::Request::Kind::Refused);
            QVERIFY2(sent.reason.startsWith(name), qPrintable(sent.reason));
            QVERIFY(sent.data.isEmpty());
        }

        // The fixture's read and its change record reach the window as the program
        // passes them on: through the RDM page's view model.
        RDM_ParametersVM vm;
        RDM_FixtureTemplateModel templates(nullptr);
        wireTemplateTable(vm, templates);
        RDM_ConfigParameters record = tplValRecordOf(77);
        if (!curves.isEmpty())
            tplValCurvesRead(record, curves);
        vm.onNewFixtureParametersReceived(record);
        QCOMPARE(templates.rowCount(), 1);
        if (!curves.isEmpty()) {
            // every curve is offered: by its description, or all by number when one was missed
            const QStringList offered = templates.getAvaialbeDimmerList(0);
            QCOMPARE(offered.size(), curves.size());
            if (!curves.contains(QString()))
                QCOMPARE(offered, curves);
        }
        QSignalSpy modified(&templates, &RDM_FixtureTemplateModel::valueModified);
        vm.onReceivedModifiedParameters(tplValRecord(77, {tplValChange(pid, data)}));
        QCOMPARE(modified.count(), 1);
        QCOMPARE(modified.first().first().toString(), name);
        const QVariant value = templates.getCurrentValue(0, name);
        QCOMPARE(value.typeId(), QMetaType::QString);
        QCOMPARE(value.toString(), shown);
        if (column < 0)
            return;
        // What the RDM table shows of the same code.
        RDM_ParameterTableModel rdmTable;
        rdmTable.onNewFixtureParametersReceived(templates.rows().first().parameters);
        QCOMPARE(rdmTable.data(rdmTable.index(0, column), RDM_ParameterTableModel::ParameterValueRole),
                 QVariant(table));
    }

    // The window offers a fixture's dimmer curves by name and keeps the place of the one
    // picked; the apply sends the curve number behind that place (the place plus 1 on
    // the fixture's own list, counted from 1; the place itself on the built-in list). A
    // name offered stands for the curve whose number a pick of it sends: the fixture's
    // own name for that number, or "Curve" and the number. And each curve the fixture
    // reports shows under the name of its own number, where a tick keeps it.
    //   names: the fixture's curve n at n - 1; an empty name is a description the read
    //   missed. Empty: the maker's parameter, with the built-in curves.
    void curveNamesStandForTheirNumbers_data()
    {
        QTest::addColumn<QStringList>("names");
        const QString soft = QStringLiteral("Soft"), smooth = QStringLiteral("Smooth"), fast = QStringLiteral("Fast"),
                      snap = QStringLiteral("Snap");
        QTest::newRow("own list, every description") << QStringList{soft, smooth, fast, snap};
        QTest::newRow("own list, curve 2 not described") << QStringList{soft, QString(), fast, snap};
        QTest::newRow("own list, curve 1 not described") << QStringList{QString(), smooth, fast, snap};
        QTest::newRow("own list, last curve not described") << QStringList{soft, smooth, fast, QString()};
        QTest::newRow("own list, no description") << QStringList{QString(), QString()};
        QTest::newRow("built-in curves") << QStringList();
    }
    void curveNamesStandForTheirNumbers()
    {
        QFETCH(QStringList, names);
        const bool own = !names.isEmpty();
        RDM_ConfigParameters record = tplValRecordOf(77);
        if (own)
            tplValCurvesRead(record, names);
        else
            names = DimmerCurveInfo::builtInCurveNames();
        const int first = own ? 1 : 0;
        const quint16 pid = h(own ? RDM_Pid::CURVE : RDM_Pid::DIMMER_CURVE);
        RDM_FixtureTemplateModel table(nullptr);
        table.onNewFixtureParametersReceived(tplValRowOf(record));
        const QStringList offered = table.getAvaialbeDimmerList(0);
        for (int place = 0; place < offered.size(); ++place) {
            TemplateParameterEncoding::State state;
            const TemplateParameterEncoding::Request sent = TemplateParameterEncoding::encode(
                ApplyParameter{pid, QStringLiteral("Dimmer Curve"), QString::number(place)}, state);
            QCOMPARE(sent.kind, TemplateParameterEncoding::Request::Kind::Send);
            QCOMPARE(sent.data.size(), 1);
            const int number = quint8(sent.data[0]);
            const QString named = names.value(number - first);
            QVERIFY2(offered[place] == RDM_ShownValue::curveNumber(number) || (!named.isEmpty() && offered[place] == named),
                     qPrintable(QStringLiteral("\"%1\" sends curve %2").arg(offered[place]).arg(number)));
        }
        // every curve of the fixture can be picked
        QCOMPARE(offered.size(), names.size());
        for (int number = first; number < first + names.size(); ++number) {
            table.onModifiedParametersReceived(tplValRecord(77, {tplValChange(pid, QByteArray(1, char(number)))}));
            // the window keeps the place of the number the table reads
            const QVariant value = table.getCurrentValue(0, QStringLiteral("Dimmer Curve"));
            QCOMPARE(value.typeId(), QMetaType::Int);
            QCOMPARE(value.toInt(), number);
            const QString shown = offered.value(number - first);
            QVERIFY2(shown == RDM_ShownValue::curveNumber(number) || shown == names[number - first],
                     qPrintable(QStringLiteral("curve %1 shows as \"%2\"").arg(number).arg(shown)));
        }
    }

    // The window lists a fixture's self tests and keeps the place of one; the fixture
    // reports its own number (from 1, gaps allowed; 0 when none runs). The current
    // value is the place of that number; a number of no listed test has no place and
    // reads as the number itself, a text (as a code its list lacks), so the window
    // never shows the template's own place as the fixture's. A list read without
    // numbers is numbered by place. Each fixture a run takes carries its own tests.
    void selfTestIsReadAsItsPlace_data()
    {
        QTest::addColumn<QList<int>>("numbers");
        QTest::addColumn<int>("state");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("from 1") << QList<int>{1, 2, 3} << 2 << QVariant(1);
        QTest::newRow("gap") << QList<int>{1, 3, 4} << 4 << QVariant(2);
        QTest::newRow("unlisted number") << QList<int>{1, 3, 4} << 2 << QVariant(QStringLiteral("2"));
        QTest::newRow("off") << QList<int>{1, 2, 3} << 0 << QVariant(QStringLiteral("0"));
        QTest::newRow("by place") << QList<int>{} << 2 << QVariant(2);
        QTest::newRow("by place, past the list") << QList<int>{} << 3 << QVariant(QStringLiteral("3"));
    }
    void selfTestIsReadAsItsPlace()
    {
        QFETCH(QList<int>, numbers);
        QFETCH(int, state);
        QFETCH(QVariant, expected);
        DetectedFixturesData row = tplValRow(77, 2);
        SelfTestInfo &tests = row.parameters.selfTest.value;
        tests.descriptions = {QStringLiteral("Lamp"), QStringLiteral("Pan motor"), QStringLiteral("Tilt motor")};
        for (int n : numbers)
            tests.numbers.append(quint8(n));
        tests.state = quint8(state);
        SelfTestInfo other = tests;
        other.numbers = {1, 2, 5};
        row.selfTestMap[77][0] = tests;
        row.selfTestMap[78][0] = other;

        // The read takes the tests, not the one running: that the fixture tells when it
        // acknowledges one. Both reach the window through the RDM page's view model.
        RDM_ParametersVM vm;
        RDM_FixtureTemplateModel single(nullptr);
        wireTemplateTable(vm, single);
        RDM_ConfigParameters one = row.parameters;
        one.selfTest.setRead(tests);
        one.selfTest.value.state = 0;
        vm.onNewFixtureParametersReceived(one);
        QCOMPARE(single.rowCount(), 1);
        QCOMPARE(single.getSelfTestList(0), tests.descriptions);
        QCOMPARE(single.getCurrentValue(0, "Self Test"), QVariant("N/A"));
        vm.onReceivedModifiedParameters(tplValRecord(77, {tplValChange(h(0x1020), QByteArray(1, char(state)))}));
        const QVariant value = single.getCurrentValue(0, "Self Test");
        // a place is a number, a number of no listed test a text: they compare equal
        QCOMPARE(value.typeId(), expected.typeId());
        QCOMPARE(value, expected);

        RDM_FixtureTemplateModel table(nullptr);
        table.onNewFixtureParametersReceived(row);

        table.valueChanged(0, 0, true);
        table.storeFixtureUID();
        const QList<ApplyFixture> fixtures = table.getSelectedFixtures(QStringLiteral("Spot"));
        QCOMPARE(fixtures.size(), 2);
        QCOMPARE(fixtures[0].selfTests, std::optional<SelfTestInfo>(tests));
        QCOMPARE(fixtures[1].selfTests, std::optional<SelfTestInfo>(other));
    }

    // A value the fixture never reported reads "N/A", as on the RDM table, never the 0
    // or "Off" its cell holds; it is the fixture's once its read brought it or a later
    // change record wrote it. Flags of the record that say something else (the curve
    // list asked for, the self tests described) make no value read.
    //   read: "whole", "without" (the read left `name` out), "curve list asked"
    //   (the standard curve parameters listed, CURVE never answered), "curve list
    //   answered", "self tests described"
    //   pid, data, nack: a later change record of the fixture (pid 0: none)
    void valuesNotRead_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("read");
        QTest::addColumn<quint16>("pid");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("nack");
        QTest::addColumn<QVariant>("expected");
        const QVariant na = QStringLiteral("N/A");
        const QByteArray none;
        auto row = [](const char *tag, const char *name, const char *read, quint16 pid, const QByteArray &data,
                      int nack, const QVariant &expected) {
            QTest::newRow(tag) << QString(name) << QString(read) << pid << data << nack << expected;
        };
        // never read
        row("on/off never read", "Pan Invert", "without", 0, none, 0, na);
        row("number never read", "Fixture ID", "without", 0, none, 0, na);
        row("address never read (cell at 1)", "DMX Start Address", "without", 0, none, 0, na);
        row("label never read", "Fixture Label", "without", 0, none, 0, na);
        row("mode never read", "DMX Mode", "without", 0, none, 0, na);
        row("universe never read", "DMX Universe", "without", 0, none, 0, na);
        row("list position never read", "Lamp State", "without", 0, none, 0, na);
        row("DC output never read", "DC Output-2", "without", 0, none, 0, na);
        row("mask never read", "IP Address", "without", 0, none, 0, na);
        // read as the window opens
        row("on/off read", "Pan Invert", "whole", 0, none, 0, QVariant("On"));
        row("number read", "Fixture ID", "whole", 0, none, 0, QVariant(300));
        row("label read", "Fixture Label", "whole", 0, none, 0, QVariant("Front"));
        row("address and mask read", "IP Address", "whole", 0, none, 0, QVariant("10.0.0.3.255.0.0.0"));
        row("curve list answered", "Dimmer Curve", "curve list answered", 0, none, 0, QVariant(2));
        // flags that do not say a value was read
        row("curve list asked, never answered", "Dimmer Curve", "curve list asked", 0, none, 0, na);
        row("self tests described", "Self Test", "self tests described", 0, none, 0, na);
        // reported later
        row("on/off reported later", "Pan Invert", "without", h(0x0600), QByteArray::fromHex("01"), 0, QVariant("On"));
        row("number reported later", "Fixture ID", "without", h(0x8003), QByteArray::fromHex("0102"), 0, QVariant(258));
        row("mode reported later", "DMX Mode", "without", h(0x00E0), QByteArray::fromHex("020018"), 0,
            QVariant("2: Extended 24ch"));
        // (the list was never read: the number has no entry in it)
        row("curve reported later", "Dimmer Curve", "curve list asked", h(0x0343), QByteArray::fromHex("04"), 0,
            QVariant("Curve 4"));
        row("mask reported later", "IP Address", "without", 3, QByteArray::fromHex("ff000000"), 0,
            QVariant("10.0.0.3.255.0.0.0"));
        // reports that leave the value unread
        row("refused report", "Pan Invert", "without", h(0x0600), QByteArray::fromHex("01"), 1, na);
        row("address reported, mask still never read", "IP Address", "without", 2, QByteArray::fromHex("02010005"), 0, na);
        row("another DC output reported", "DC Output-2", "without", h(0x8338), QByteArray::fromHex("0301"), 0, na);
        row("mode alone without a footprint", "DMX Mode", "without", h(0x00E0), QByteArray::fromHex("07"), 0, na);
    }
    void valuesNotRead()
    {
        QFETCH(QString, name);
        QFETCH(QString, read);
        QFETCH(quint16, pid);
        QFETCH(QByteArray, data);
        QFETCH(int, nack);
        QFETCH(QVariant, expected);
        RDM_ConfigParameters record = tplValRecordOf(77);
        record.panInvert.setRead(1);
        record.fixtureId.setRead(300);
        if (read == "without") {
            tplValLeaveOut(record, name);
        } else if (read == "curve list asked") {
            record.dimmerCurve = {};
            record.dimmerCurve.value.hasCurveList = 1;
        } else if (read == "curve list answered") {
            record.dimmerCurve = {};
            record.dimmerCurve.value = DimmerCurveInfo{1, 2, 2, {QStringLiteral("Linear"), QStringLiteral("Square")}};
        } else if (read == "self tests described") {
            record.selfTest.setRead(SelfTestInfo{0, {QStringLiteral("Lamp"), QStringLiteral("Pan motor")}, {1, 2}, false});
        }
        RDM_FixtureTemplateModel table(nullptr);
        table.onNewFixtureParametersReceived(tplValRowOf(record));
        if (pid != 0)
            table.onModifiedParametersReceived(tplValRecord(77, {tplValChange(pid, data, nack)}));
        QCOMPARE(table.getCurrentValue(0, name), expected);
        // Neither the window's choices nor an unknown name read as a value not read.
        QVERIFY(!table.getCurrentValue(0, "IP Address Mode").isValid());
        QVERIFY(!table.getCurrentValue(0, "pan invert").isValid());
    }

    // What the fixture reported stays with its row as rows come, go and are replaced:
    // a replaced row's values are its new record's, and so is what of them was read.
    void readValuesFollowTheirRow()
    {
        RDM_ConfigParameters without = tplValRecordOf(10, "A");
        tplValLeaveOut(without, "Pan Invert");
        RDM_ConfigParameters with = tplValRecordOf(20, "B");
        with.panInvert.setRead(1);
        RDM_FixtureTemplateModel table(nullptr);
        table.onNewFixtureParametersReceived(tplValRowOf(without));
        table.onNewFixtureParametersReceived(tplValRowOf(with));
        QCOMPARE(table.getCurrentValue(0, "Pan Invert"), QVariant("N/A"));
        QCOMPARE(table.getCurrentValue(1, "Pan Invert"), QVariant("On"));

        table.onModifiedParametersReceived(tplValRecord(10, {tplValChange(h(0x0600), QByteArray::fromHex("00"))}));
        QCOMPARE(table.getCurrentValue(0, "Pan Invert"), QVariant("Off"));
        // The view model's record of the row, read again without it.
        table.onModifyParametersReceived(0, tplValRowOf(without), false);
        QCOMPARE(table.getCurrentValue(0, "Pan Invert"), QVariant("N/A"));

        table.onExistingFixtureDisconnected(0, tplValRowOf(without), false);
        QCOMPARE(table.rowCount(), 1);
        QCOMPARE(table.getCurrentValue(0, "Pan Invert"), QVariant("On"));
        table.onRemoveAllFixture();
        table.onNewFixtureParametersReceived(tplValRowOf(without));
        QCOMPARE(table.getCurrentValue(0, "Pan Invert"), QVariant("N/A"));
    }

    // The view model sends a row again with the record it listed the row with when a
    // fixture of the same label joins or leaves it, or when one of several is read
    // again. The row keeps what its first fixture reported since (the values and that
    // they were reported, also while it stood for several fixtures), and the window is
    // told each value that is not what it was; a new read of the fixture alone is taken
    // as it comes.
    //   steps, in order: "c" a change record of the first fixture (Fixture ID 258, Pan
    //   Invert on, which its read did not bring), "+" a second fixture of the label joins,
    //   "-" it leaves, "r" the first fixture read again (Fixture ID 400, no Pan Invert)
    //   told: the values the window is told of at the last step
    void reSentRowKeepsWhatItsFixtureReported_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QVariant>("id");
        QTest::addColumn<QVariant>("pan");
        QTest::addColumn<QStringList>("told");
        const QVariant na = QStringLiteral("N/A");
        const QStringList both = {QStringLiteral("Fixture ID"), QStringLiteral("Pan Invert")};
        QTest::newRow("reported, another joins") << "c+" << QVariant(258) << QVariant("On") << QStringList();
        QTest::newRow("reported, another joins and leaves") << "c+-" << QVariant(258) << QVariant("On") << QStringList();
        QTest::newRow("reported while two, the other leaves") << "+c-" << QVariant(258) << QVariant("On") << both;
        QTest::newRow("reported while two, read again") << "+cr" << QVariant(258) << QVariant("On") << both;
        QTest::newRow("nothing reported, another joins and leaves") << "+-" << QVariant(300) << na << QStringList();
        QTest::newRow("reported, read again alone") << "cr" << QVariant(400) << na << both;
    }
    void reSentRowKeepsWhatItsFixtureReported()
    {
        QFETCH(QString, steps);
        QFETCH(QVariant, id);
        QFETCH(QVariant, pan);
        QFETCH(QStringList, told);
        RDM_ParametersVM vm;
        RDM_FixtureTemplateModel table(nullptr);
        wireTemplateTable(vm, table);
        RDM_ConfigParameters first = tplValRecordOf(77);
        first.fixtureId.setRead(300);
        tplValLeaveOut(first, QStringLiteral("Pan Invert"));
        vm.onNewFixtureParametersReceived(first);
        QCOMPARE(table.rowCount(), 1);
        QSignalSpy modified(&table, &RDM_FixtureTemplateModel::valueModified);
        for (const QChar step : steps) {
            modified.clear();
            if (step == u'c') {
                vm.onReceivedModifiedParameters(tplValRecord(77, {tplValChange(h(0x8003), QByteArray::fromHex("0102")),
                                                                  tplValChange(h(0x0600), QByteArray::fromHex("01"))}));
            } else if (step == u'+') {
                vm.onNewFixtureParametersReceived(tplValRecordOf(78));
            } else if (step == u'-') {
                vm.onExistingFixtureRemoved(qlonglong(78), ushort(0));
            } else if (step == u'r') {
                RDM_ConfigParameters again = first;
                again.fixtureId.setRead(400);
                vm.onNewFixtureParametersReceived(again);
            }
            QCOMPARE(table.rowCount(), 1);
        }
        QCOMPARE(table.getCurrentValue(0, QStringLiteral("Fixture ID")), id);
        QCOMPARE(table.getCurrentValue(0, QStringLiteral("Pan Invert")), pan);
        QStringList names;
        for (const QList<QVariant> &args : std::as_const(modified))
            if (args.first().toString() != QLatin1String("Fixture Label"))
                names.append(args.first().toString());
        names.sort();
        QCOMPARE(names, told);
    }

    void currentValueRefusals()
    {
        RDM_FixtureTemplateModel table(nullptr);
        table.onNewFixtureParametersReceived(tplValRow(77));
        QVERIFY(!table.getCurrentValue(1, "Fixture ID").isValid());
        QVERIFY(!table.getCurrentValue(-1, "Fixture ID").isValid());
        QVERIFY(!table.getCurrentValue(0, "fixture id").isValid());
        // The label is the row's own cell.
        QCOMPARE(table.getCurrentValue(0, "Fixture Label"), QVariant("Front"));
        // Pan Invert: any non-zero cell is on.
        DetectedFixturesData row = tplValRow(78);
        row.parameters.panInvert.value = 2;
        table.onNewFixtureParametersReceived(row);
        QCOMPARE(table.getCurrentValue(1, "Pan Invert"), QVariant("On"));
    }

    // The label goes to every fixture of the selected rows, once each, cleaned and cut
    // to 32 bytes on a character boundary.
    void labelEdit_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("plain") << "Truss 2" << QByteArray("Truss 2");
        QTest::newRow("punctuation removed") << "Tr!uss@ 2" << QByteArray("Truss 2");
        // Sixteen two-byte characters fill the 32 bytes; what follows is cut.
        QTest::newRow("cut on a character") << QString(16, QChar(0x00E9)) + "x"
                                            << QString(16, QChar(0x00E9)).toUtf8();
        QTest::newRow("three-byte cut") << QString(11, QChar(0x4E2D)) << QString(10, QChar(0x4E2D)).toUtf8();
    }

    void labelEdit()
    {
        QFETCH(QString, typed);
        QFETCH(QByteArray, sent);
        RDM_FixtureTemplateModel table(nullptr);
        table.onNewFixtureParametersReceived(tplValRow(10, 1));
        table.onNewFixtureParametersReceived(tplValRow(20, 3, "Back"));
        table.clickedOnCell({table.index(0, 4), table.index(1, 4)});
        QSignalSpy records(&table, &RDM_FixtureTemplateModel::setRDMParameter);
        table.valueChanged(1, 4, typed);
        QCOMPARE(records.count(), 1);
        const auto record = records.first().first().value<SetRDMParameter>();
        QCOMPARE(record.pid, h(0x0082));
        QCOMPARE(record.length, quint8(32));
        QByteArray expected = sent;
        expected.resize(32, '\0');
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(record.data.data()), 32), expected);
        QCOMPARE(record.deviceList.size(), 4);
        QCOMPARE(record.connectionTypes.value(21).value(0), Fixture_ConnectionType(1));
        QVERIFY(table.data(table.index(0, 4), RDM_FixtureTemplateModel::ModifiedRole).toBool());
        QVERIFY(table.data(table.index(1, 4), RDM_FixtureTemplateModel::ModifiedRole).toBool());
        // The rows keep their text until the view model replaces them.
        QCOMPARE(table.getCurrentValue(1, "Fixture Label"), QVariant("Back"));
    }
};

QTEST_MAIN(TestTemplateValues)
#include "tst_TemplateValues.moc"
