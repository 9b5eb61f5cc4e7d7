// Auto increment: the rows generateAutoTable computes (addresses, universes, last used
// channels, labels, fixture IDs, IP addresses, and the rows refused where a value
// would not fit), the progress segments, NEXT and PREVIOUS walks, and a write on the
// simulated cable with the operations refused while it runs, and the bars a write
// leaves: full for the values the fixture took, never so for one it did not.
#include <QAbstractItemModelTester>
#include <QtTest>

#include <QJsonArray>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

#include "templates/RDM_AutoIncrement.h"
#include "templates/RDM_TemplateApply.h"
#include "templates/SettingsTemplateFile.h"
#include "templates/TemplateParameterTable.h"
#include "hub/RDM_MetaTypes.h"
#include "rdm/records/RDM_Pid.h"
#include "SimArtNetLoopSocket.h"
#include "SimFixtureModels.h"
#include "SimLinkRig.h"
#include "TestLog.h"
#include "rdm/transport/RDM_ARTNET_Communication.h"

using P = RDM_Pid;

namespace {
constexpr int kWait = 30000;

struct Entry
{
    QString name;
    QJsonValue value;
    bool autoIncrement = false;
    bool overflow = false;
    // Stored as "Auto Increment Enable" instead of autoIncrement when set (another type).
    QJsonValue incrementAs = QJsonValue(QJsonValue::Undefined);
};

// The template group an entry belongs to: the groups' order is the write's order.
QString groupOf(const QString &name)
{
    for (const TemplateParameterTable::Row &row : TemplateParameterTable::rows())
        if (name == QLatin1String(row.name))
            return QString::fromLatin1(row.group);
    return QStringLiteral("Patch");
}

QString writeTemplate(const QString &folder, const QList<Entry> &entries)
{
    QJsonObject doc =
        SettingsTemplateFile::defaultTemplate(QStringLiteral("Tovrek"), QStringLiteral("Spot"), {}, 0, false);
    for (const Entry &e : entries) {
        QJsonObject group = doc.value(groupOf(e.name)).toObject();
        QJsonObject p = group.value(e.name).toObject();
        p.insert(QStringLiteral("Apply"), true);
        p.insert(QStringLiteral("Support"), true);
        p.insert(QStringLiteral("Value"), e.value);
        p.insert(QStringLiteral("Auto Increment Enable"),
                 e.incrementAs.isUndefined() ? QJsonValue(e.autoIncrement) : e.incrementAs);
        if (e.overflow)
            p.insert(QStringLiteral("OverFlow Enable"), true);
        group.insert(e.name, p);
        doc.insert(groupOf(e.name), group);
    }
    // The window lets an address be set only while the mode (ticked or not) is Sequential.
    if (std::any_of(entries.cbegin(), entries.cend(), [](const Entry &e) { return e.name == QLatin1String("IP Address"); })) {
        QJsonObject patch = doc.value(QStringLiteral("Patch")).toObject();
        QJsonObject mode = patch.value(QStringLiteral("IP Address Mode")).toObject();
        mode.insert(QStringLiteral("Value"), QStringLiteral("2"));
        patch.insert(QStringLiteral("IP Address Mode"), mode);
        doc.insert(QStringLiteral("Patch"), patch);
    }
    const QString file = QStringLiteral("Tovrek_Spot_Auto.json");
    SettingsTemplateFile::write(folder + QLatin1Char('/') + file, doc);
    return file;
}

QList<ApplyFixture> fixtures(int n, Fixture_ConnectionType type = USB_CABLE)
{
    QList<ApplyFixture> out;
    for (int i = 0; i < n; ++i)
        out.append(ApplyFixture{type, 0x7FF440000031LL + i, 0, QStringLiteral("Tovrek"), QStringLiteral("Spot")});
    return out;
}

using Rows = QList<QStringList>;

// A run on the simulated cable, wired as the program wires it: the write's progress
// comes back queued.
struct CableRun
{
    SimLinkRig rig{SimLinkRig::Link::Cable};
    std::unique_ptr<RDM_TemplateApply> run;
    std::unique_ptr<RDM_AutoIncrement> table;

    // What the view reads for the seven value cells of a row: their bars, and the
    // cells that carry the row's failure.
    QList<int> bars(int row) const
    {
        QList<int> out;
        for (int column = 0; column < 7; ++column)
            out.append(table->data(table->index(row, column), RDM_AutoIncrement::ProgressValueRole).toInt());
        return out;
    }
    // The UID the rig gives fixture `n` (in the run's first order).
    static qint64 uid(int n) { return 0x7FF440000031LL + n; }
    // The UID of the fixture that identifies now (0 for none).
    qint64 lit() const { return run->fixtures().value(table->getLastRowIndex()).uid; }
    // A click on `row` and the write's end; whether the row is done.
    bool write(int row)
    {
        table->clickedOnCell(row);
        return QTest::qWaitFor([this] { return !table->updateStatus(); }, kWait)
               && run->autoIncrementRows()[row].done;
    }
    QList<int> failedCells(int row) const
    {
        QList<int> out;
        for (int column = 0; column < 7; ++column)
            if (!table->data(table->index(row, column), RDM_AutoIncrement::WriteFailureRole).toString().isEmpty())
                out.append(column);
        return out;
    }
};
} // namespace

class TestRDM_AutoIncrement : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_folder;

    std::unique_ptr<RDM_TemplateApply> generate(const QList<Entry> &entries, int n, const QStringList &modes,
                                                int footprint, RDM_Communication *cable = nullptr,
                                                Fixture_ConnectionType type = USB_CABLE,
                                                RDM_Communication *artNet = nullptr)
    {
        const QString file = writeTemplate(m_folder.path(), entries);
        auto run = std::make_unique<RDM_TemplateApply>(cable, artNet, fixtures(n, type), modes, footprint,
                                                       m_folder.path(), QStringLiteral("Spot"), file);
        run->collectApplyAndSupportedParametersByFixtureModel();
        run->generateAutoTable();
        return run;
    }

    // `n` full fixtures, the first with `faults`, and the table shown, its rows counted
    // with `footprint` channels; null when the rig does not start.
    std::unique_ptr<CableRun> cableRun(const QList<Entry> &entries, int n, const QList<SimFault> &faults = {},
                                       int footprint = 16)
    {
        auto bench = std::make_unique<CableRun>();
        for (int i = 0; i < n; ++i)
            bench->rig.addFullFixture(0x7FF440000031LL + i, 0, i + 1);
        if (!bench->rig.start())
            return nullptr;
        {
            std::lock_guard<std::recursive_mutex> lock(bench->rig.mutex());
            for (const SimFault &f : faults)
                bench->rig.find(0x7FF440000031LL)->addFault(f);
        }
        bench->run = generate(entries, n, {}, footprint, bench->rig.usb());
        bench->table = std::make_unique<RDM_AutoIncrement>(bench->run.get());
        connect(bench->run.get(), &RDM_TemplateApply::setAutoIncProgress, bench->table.get(),
                &RDM_AutoIncrement::setProgressBar, Qt::QueuedConnection);
        bench->table->onUpdateModel();
        bench->table->visibilityChange(true);
        return bench;
    }

private slots:
    void initTestCase()
    {
        RDM_MetaTypes::registerAll();
        TestLog::start();
    }

    void patchRows_data()
    {
        QTest::addColumn<QList<Entry>>("entries");
        QTest::addColumn<QStringList>("modes");
        QTest::addColumn<int>("footprint");
        QTest::addColumn<Rows>("rows");  // address, universe, last used; "refused" for a refused row
        const QStringList modes20 = {QStringLiteral("1: Basic 20ch"), QStringLiteral("2: Full 512ch")};
        const Entry uni1{QStringLiteral("DMX Universe"), QStringLiteral("1")};
        const Entry mode0{QStringLiteral("DMX Mode"), QStringLiteral("0")};
        QTest::newRow("no overflow moves to the next universe")
            << QList<Entry>{{QStringLiteral("DMX Start Address"), QStringLiteral("500"), true}, uni1, mode0}
            << modes20 << 16 << Rows{{"1", "2", "20"}, {"21", "2", "40"}, {"41", "2", "60"}};
        QTest::newRow("overflow runs on")
            << QList<Entry>{{QStringLiteral("DMX Start Address"), QStringLiteral("500"), true, true}, uni1, mode0}
            << modes20 << 16 << Rows{{"500", "1", "7"}, {"8", "2", "27"}, {"28", "2", "47"}};
        QTest::newRow("512 channels, one universe each")
            << QList<Entry>{{QStringLiteral("DMX Start Address"), QStringLiteral("1"), true}, uni1,
                            {QStringLiteral("DMX Mode"), QStringLiteral("1")}}
            << modes20 << 16 << Rows{{"1", "1", "512"}, {"1", "2", "512"}, {"1", "3", "512"}};
        QTest::newRow("no mode: the current footprint")
            << QList<Entry>{{QStringLiteral("DMX Start Address"), QStringLiteral("10"), true},
                            {QStringLiteral("DMX Universe"), QStringLiteral("3")}}
            << modes20 << 16 << Rows{{"10", "3", "25"}, {"26", "3", "41"}, {"42", "3", "57"}};
        QTest::newRow("mode outside the list: the current footprint")
            << QList<Entry>{{QStringLiteral("DMX Start Address"), QStringLiteral("1"), true},
                            {QStringLiteral("DMX Mode"), QStringLiteral("7")}}
            << modes20 << 8 << Rows{{"1", "0", "8"}, {"9", "0", "16"}, {"17", "0", "24"}};
        QTest::newRow("no universe to move on to: refused, never patched over")
            << QList<Entry>{{QStringLiteral("DMX Start Address"), QStringLiteral("480"), true}, mode0} << modes20
            << 16 << Rows{{"480", "0", "499"}, {"refused"}, {"refused"}};
        QTest::newRow("Art-Net universe limit")
            << QList<Entry>{{QStringLiteral("DMX Start Address"), QStringLiteral("1"), true},
                            {QStringLiteral("DMX Universe"), QStringLiteral("32767")},
                            {QStringLiteral("DMX Mode"), QStringLiteral("1")}}
            << modes20 << 16 << Rows{{"1", "32767", "512"}, {"1", "32768", "512"}, {"refused"}};
    }
    void patchRows()
    {
        QFETCH(QList<Entry>, entries);
        QFETCH(QStringList, modes);
        QFETCH(int, footprint);
        QFETCH(Rows, rows);
        const bool artNet = QByteArray(QTest::currentDataTag()).contains("Art-Net");
        auto run = generate(entries, int(rows.size()), modes, footprint, nullptr, artNet ? ETHERNET_ARTNET : USB_CABLE);
        const QList<AutoIncrementRow> &got = run->autoIncrementRows();
        QCOMPARE(got.size(), rows.size());
        for (int i = 0; i < rows.size(); ++i) {
            if (rows[i].first() == QLatin1String("refused")) {
                QVERIFY2(!got[i].refusal.isEmpty(), qPrintable(QString::number(i)));
                continue;
            }
            QVERIFY2(got[i].refusal.isEmpty(), qPrintable(got[i].refusal));
            QCOMPARE((QStringList{QString::number(got[i].dmxStartAddress), QString::number(got[i].dmxUniverse),
                                  QString::number(got[i].lastUsed)}),
                     rows[i]);
        }
    }

    // Only the boxes the template window shows count: an "Auto Increment Enable" or
    // "OverFlow Enable" a file holds on a row without its box (written by another
    // program, or by hand) neither hands the run to the auto-increment page nor changes
    // what a row gets, and a flag of another type there refuses nothing; the page and
    // the run's text name the flag as left out.
    void hiddenIncrementFlagsAreNotHonoured_data()
    {
        QTest::addColumn<QList<Entry>>("entries");
        QTest::addColumn<bool>("handedOver");  // the run goes to the auto-increment page
        QTest::addColumn<Rows>("rows");        // address, universe, last used
        QTest::addColumn<QStringList>("notes");
        const QStringList modes20 = {QStringLiteral("1: Basic 20ch"), QStringLiteral("2: Full 512ch")};
        const Entry mode0{QStringLiteral("DMX Mode"), QStringLiteral("0")};
        const auto note = [](const char *group, const char *name, const char *flag) {
            return QStringLiteral("%1 / %2: %3 left out, the template window does not show it")
                .arg(QLatin1String(group), QLatin1String(name), QLatin1String(flag));
        };
        QTest::newRow("universe alone")
            << QList<Entry>{{QStringLiteral("DMX Universe"), QStringLiteral("5"), true}} << false
            << Rows{{"0", "0", "0"}, {"0", "0", "0"}}
            << QStringList{note("Patch", "DMX Universe", "Auto Increment Enable")};
        QTest::newRow("an on/off entry")
            << QList<Entry>{{QStringLiteral("Pan Invert"), QStringLiteral("1"), true}} << false
            << Rows{{"0", "0", "0"}, {"0", "0", "0"}}
            << QStringList{note("Patch", "Pan Invert", "Auto Increment Enable")};
        QTest::newRow("universe beside the start address")
            << QList<Entry>{{QStringLiteral("DMX Start Address"), QStringLiteral("1"), true},
                            {QStringLiteral("DMX Universe"), QStringLiteral("5"), true}, mode0}
            << true << Rows{{"1", "5", "20"}, {"21", "5", "40"}}
            << QStringList{note("Patch", "DMX Universe", "Auto Increment Enable")};
        QTest::newRow("overflow on the fixture ID")
            << QList<Entry>{{QStringLiteral("DMX Start Address"), QStringLiteral("500"), true},
                            {QStringLiteral("Fixture ID"), QStringLiteral("1"), true, true},
                            {QStringLiteral("DMX Universe"), QStringLiteral("1")}, mode0}
            << true << Rows{{"1", "2", "20"}, {"21", "2", "40"}}
            << QStringList{note("Patch", "Fixture ID", "OverFlow Enable")};
        QTest::newRow("overflow without the increment")
            << QList<Entry>{{QStringLiteral("DMX Start Address"), QStringLiteral("500"), false, true},
                            {QStringLiteral("Fixture ID"), QStringLiteral("1"), true}}
            << true << Rows{{"0", "0", "0"}, {"0", "0", "0"}} << QStringList{};
        Entry oddFlag{QStringLiteral("Pan Invert"), QStringLiteral("1")};
        oddFlag.incrementAs = QStringLiteral("yes");
        QTest::newRow("flag of another type on a row without the box")
            << QList<Entry>{oddFlag} << false << Rows{{"0", "0", "0"}, {"0", "0", "0"}}
            << QStringList{note("Patch", "Pan Invert", "Auto Increment Enable")};
    }
    void hiddenIncrementFlagsAreNotHonoured()
    {
        QFETCH(QList<Entry>, entries);
        QFETCH(bool, handedOver);
        QFETCH(Rows, rows);
        QFETCH(QStringList, notes);
        auto run = generate(entries, int(rows.size()), {QStringLiteral("1: Basic 20ch"), QStringLiteral("2: Full 512ch")},
                            16);
        QCOMPARE(run->autoIncrementFlag(), handedOver);
        QCOMPARE(run->overflowFlag(), false);
        for (const ApplyParameter &p : std::as_const(run->applyList()))
            QVERIFY2(p.readable && p.unreadableFlag.isEmpty(), qPrintable(p.name));
        const QList<AutoIncrementRow> &got = run->autoIncrementRows();
        QCOMPARE(got.size(), rows.size());
        for (int i = 0; i < rows.size(); ++i) {
            QVERIFY2(got[i].refusal.isEmpty(), qPrintable(got[i].refusal));
            QCOMPARE((QStringList{QString::number(got[i].dmxStartAddress), QString::number(got[i].dmxUniverse),
                                  QString::number(got[i].lastUsed)}),
                     rows[i]);
        }
        QCOMPARE(run->report().notesText(), notes.join(QLatin1Char('\n')));
        // The page names them in its status box, as the run's text does.
        RDM_AutoIncrement table(run.get());
        QCOMPARE(table.leftOutText(), notes.join(QLatin1Char('\n')));
    }

    // An entry the window has no row for is named on the page as in the run's text.
    void leftOutEntriesAreNamedOnThePage()
    {
        auto run = generate({{QStringLiteral("Fixture ID"), QStringLiteral("1"), true},
                             {QStringLiteral("Subnet Mask"), QStringLiteral("255.255.0.0.16")}},
                            2, {}, 16);
        QVERIFY(run->autoIncrementFlag());
        RDM_AutoIncrement table(run.get());
        QCOMPARE(table.leftOutText(),
                 QStringLiteral("Patch / Subnet Mask: left out, the template window does not show it"));
    }

    void labels_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QList<int>>("refused");  // rows whose label a fixture cannot hold whole
        QTest::newRow("Spot 1") << "Spot 1" << QStringList{"Spot 1", "Spot 2", "Spot 3"} << QList<int>{};
        QTest::newRow("no digits") << "Spot" << QStringList{"Spot 0", "Spot 1", "Spot 2"} << QList<int>{};
        QTest::newRow("empty") << "" << QStringList{"None 0", "None 1", "None 2"} << QList<int>{};
        QTest::newRow("last run only") << "Truss 1 Spot 1"
                                       << QStringList{"Truss 1 Spot 1", "Truss 1 Spot 2", "Truss 1 Spot 3"}
                                       << QList<int>{};
        QTest::newRow("A1B1") << "A1B1" << QStringList{"A1B1", "A1B2", "A1B3"} << QList<int>{};
        QTest::newRow("leading zero") << "Unit 09" << QStringList{"Unit 9", "Unit 10", "Unit 11"} << QList<int>{};
        // 32 bytes up to 9; from 10 on the label would be cut back to "... 1".
        const QString front = QStringLiteral("Followspot Stage Left Truss AB ");
        QTest::newRow("grows past 32 bytes")
            << front + QStringLiteral("8")
            << QStringList{front + QStringLiteral("8"), front + QStringLiteral("9"), front + QStringLiteral("10")}
            << QList<int>{2};
        // 18 characters, 34 bytes in UTF-8.
        const QString wide = QString(16, QChar(0x00fc));
        QTest::newRow("bytes, not characters") << wide + QStringLiteral(" 1")
                                               << QStringList{wide + QStringLiteral(" 1"), wide + QStringLiteral(" 2"),
                                                              wide + QStringLiteral(" 3")}
                                               << QList<int>{0, 1, 2};
    }
    void labels()
    {
        QFETCH(QString, label);
        QFETCH(QStringList, expected);
        QFETCH(QList<int>, refused);
        auto run = generate({{QStringLiteral("Fixture Label"), label, true}}, 3, {}, 0);
        QStringList got;
        QList<int> gotRefused;
        for (const AutoIncrementRow &r : run->autoIncrementRows()) {
            if (!r.refusal.isEmpty())
                gotRefused.append(int(got.size()));
            got.append(r.label);
        }
        QCOMPARE(got, expected);
        QCOMPARE(gotRefused, refused);
    }

    // An auto-increment value of another JSON type than text (a later version's) gives
    // no start to count from: every row is refused and says why, never written with a
    // value made up in its place ("None 0" for a label).
    void valueOfAnotherTypeRefusesEveryRow_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QJsonValue>("value");
        QTest::newRow("label as a number") << "Fixture Label" << QJsonValue(5);
        QTest::newRow("label as an object") << "Fixture Label" << QJsonValue(QJsonObject{{"text", "Spot 1"}});
        QTest::newRow("fixture ID as a number") << "Fixture ID" << QJsonValue(7);
        QTest::newRow("start address as an array") << "DMX Start Address" << QJsonValue(QJsonArray{1});
        QTest::newRow("IP address as null") << "IP Address" << QJsonValue(QJsonValue::Null);
    }
    void valueOfAnotherTypeRefusesEveryRow()
    {
        QFETCH(QString, name);
        QFETCH(QJsonValue, value);
        auto run = generate({{name, value, true}}, 2, {}, 16);
        QCOMPARE(run->autoIncrementRows().size(), 2);
        for (const AutoIncrementRow &r : run->autoIncrementRows())
            QVERIFY2(r.refusal.contains(name + QStringLiteral(": the template's value cannot be read")),
                     qPrintable(r.refusal));
    }

    // A start the file holds outside what the parameter takes (far past it, near either
    // end of a 64-bit count, or a label's number that cannot count up) refuses every row
    // with why, and no row gets a value counted past the end.
    void startsOutOfRangeRefuseEveryRow_data()
    {
        QTest::addColumn<QList<Entry>>("entries");
        QTest::addColumn<QString>("why");
        const QString top = QStringLiteral("9223372036854775807");
        const QString bottom = QStringLiteral("-9223372036854775808");
        const Entry address1{QStringLiteral("DMX Start Address"), QStringLiteral("1"), true};
        QTest::newRow("fixture ID at the 64-bit end")
            << QList<Entry>{{QStringLiteral("Fixture ID"), top, true}} << QStringLiteral("Fixture ID");
        QTest::newRow("fixture ID at the negative end")
            << QList<Entry>{{QStringLiteral("Fixture ID"), bottom, true}} << QStringLiteral("Fixture ID");
        QTest::newRow("start address at the 64-bit end")
            << QList<Entry>{{QStringLiteral("DMX Start Address"), top, true}}
            << QStringLiteral("DMX Start Address \"%1\" outside 1..512").arg(top);
        QTest::newRow("start address at the negative end")
            << QList<Entry>{{QStringLiteral("DMX Start Address"), bottom, true},
                            {QStringLiteral("DMX Universe"), QStringLiteral("1")}}
            << QStringLiteral("DMX Start Address \"%1\" outside 1..512").arg(bottom);
        QTest::newRow("start address past 512")
            << QList<Entry>{{QStringLiteral("DMX Start Address"), QStringLiteral("513"), true, true},
                            {QStringLiteral("DMX Universe"), QStringLiteral("1")}}
            << QStringLiteral("DMX Start Address \"513\" outside 1..512");
        QTest::newRow("universe at the 64-bit end")
            << QList<Entry>{address1, {QStringLiteral("DMX Universe"), top}}
            << QStringLiteral("DMX Universe \"%1\" outside 1..63999").arg(top);
        QTest::newRow("universe 0")
            << QList<Entry>{address1, {QStringLiteral("DMX Universe"), QStringLiteral("0")}}
            << QStringLiteral("DMX Universe \"0\" outside 1..63999");
        QTest::newRow("label number at the 64-bit end")
            << QList<Entry>{{QStringLiteral("Fixture Label"), QStringLiteral("S ") + top, true}}
            << QStringLiteral("Fixture Label \"S %1\": its number cannot count up").arg(top);
        QTest::newRow("label number longer than a count")
            << QList<Entry>{{QStringLiteral("Fixture Label"), QStringLiteral("S 99999999999999999999"), true}}
            << QStringLiteral("Fixture Label \"S 99999999999999999999\": its number cannot count up");
    }
    void startsOutOfRangeRefuseEveryRow()
    {
        QFETCH(QList<Entry>, entries);
        QFETCH(QString, why);
        auto run = generate(entries, 3, {}, 16);
        QCOMPARE(run->autoIncrementRows().size(), 3);
        for (const AutoIncrementRow &r : run->autoIncrementRows()) {
            QVERIFY2(r.refusal.contains(why), qPrintable(r.refusal));
            QCOMPARE(r.dmxStartAddress, 0);
            QCOMPARE(r.dmxUniverse, 0);
        }
    }

    void ipRows_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("expected");  // "" for a refused row
        QTest::newRow("/8") << "2.0.0.254.8" << QStringList{"2.0.0.254", "2.0.0.255", "2.0.1.0"};
        QTest::newRow("/24 runs out") << "10.0.0.253.24" << QStringList{"10.0.0.253", "10.0.0.254", ""};
        QTest::newRow("/30") << "10.0.0.4.30" << QStringList{"10.0.0.5", "10.0.0.6", ""};
        QTest::newRow("malformed") << "10.0.0.4" << QStringList{"", "", ""};
        QTest::newRow("prefix 40") << "10.0.0.4.40" << QStringList{"", "", ""};
    }
    void ipRows()
    {
        QFETCH(QString, value);
        QFETCH(QStringList, expected);
        auto run = generate({{QStringLiteral("IP Address"), value, true}}, 3, {}, 0);
        for (int i = 0; i < 3; ++i) {
            const AutoIncrementRow &r = run->autoIncrementRows()[i];
            QCOMPARE(r.ipAddress, expected[i]);
            QCOMPARE(r.refusal.isEmpty(), !expected[i].isEmpty());
        }
    }

    void fixtureIds()
    {
        auto run = generate({{QStringLiteral("Fixture ID"), QStringLiteral("65534"), true}}, 3, {}, 0);
        QCOMPARE(run->autoIncrementRows()[0].fixtureId, 65534);
        QCOMPARE(run->autoIncrementRows()[1].fixtureId, 65535);
        QVERIFY(!run->autoIncrementRows()[2].refusal.isEmpty());
    }

    void progressSegmentsAndColumns()
    {
        auto run = generate({{QStringLiteral("Fixture Label"), QStringLiteral("S 1"), true},
                             {QStringLiteral("DMX Start Address"), QStringLiteral("1"), true}},
                            2, {}, 16);
        QCOMPARE(run->autoIncrementColumns(),
                 (QStringList{"Model", "DMX Start Address", "Fixture Label", "Last Used", "Done"}));
        RDM_AutoIncrement table(run.get());
        QAbstractItemModelTester tester(&table, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(table.getFilterColumns(), (QList<int>{0, 1, 4, 5, 7}));
        QCOMPARE(table.getColumnWidth(2), 0);  // "Fixture ID" is no column of this run
        run->fixtures()[0].row = 0;
        table.setCurrentPhyFixture(0);
        table.setProgressBar(60);
        auto cell = [&table](int column) { return table.data(table.index(0, column), 3).toInt(); };
        QCOMPARE((QList<int>{cell(0), cell(1), cell(4), cell(5), cell(2)}), (QList<int>{100, 100, 40, 0, 0}));
        // Within one write the bar never moves back.
        table.setProgressBar(30);
        QCOMPARE(cell(4), 40);
        // Another row shows no progress.
        QVERIFY(!table.data(table.index(1, 0), 3).isValid());
    }

    void walks()
    {
        auto run = generate({{QStringLiteral("Fixture ID"), QStringLiteral("1"), true}}, 3, {}, 0);
        RDM_AutoIncrement table(run.get());
        QSignalSpy identify(&table, &RDM_AutoIncrement::setRDMParameter);
        table.onUpdateModel();
        table.visibilityChange(true);
        QCOMPARE(table.getLastRowIndex(), 0);
        QVERIFY(table.identifyTimerActive());
        table.prevFixture();
        QCOMPARE(table.getLastRowIndex(), 2);
        table.nextFixture();
        QCOMPARE(table.getLastRowIndex(), 0);
        const auto last = identify.last()[0].value<SetRDMParameter>();
        QCOMPARE(last.deviceList.firstKey(), run->fixtures()[0].uid);
        QCOMPARE(int(last.data[0]), 1);
        table.visibilityChange(false);
        QVERIFY(!table.identifyTimerActive());
        QCOMPARE(table.getLastRowIndex(), -1);
    }

    void identifyRepeats()
    {
        auto run = generate({{QStringLiteral("Fixture ID"), QStringLiteral("1"), true}}, 2, {}, 0);
        RDM_AutoIncrement table(run.get(), nullptr, RDM_AutoIncrementTimings{20});
        QSignalSpy identify(&table, &RDM_AutoIncrement::setRDMParameter);
        table.onUpdateModel();
        table.visibilityChange(true);
        const int shown = int(identify.size());
        QTRY_VERIFY_WITH_TIMEOUT(identify.size() >= shown + 3, kWait);
        QCOMPARE(RDM_AutoIncrementTimings().identifyRepeatMs, 5000);
    }

    void writeOnTheCable()
    {
        // The first label request goes unanswered: the write takes its second try
        // (and still ends written) while the page is used.
        const auto bench = cableRun({{QStringLiteral("DMX Start Address"), QStringLiteral("101"), true},
                                     {QStringLiteral("Fixture Label"), QStringLiteral("Wing 1"), true},
                                     {QStringLiteral("Fixture ID"), QStringLiteral("7000"), true}},
                                    2, {SimFault{SimFault::FailFirstN, P::DEVICE_LABEL, 1, 0}});
        QVERIFY(bench);
        SimLinkRig &rig = bench->rig;
        RDM_TemplateApply *run = bench->run.get();
        RDM_AutoIncrement &table = *bench->table;
        // The lit fixture is fixture 0; the user clicks the second row for it.
        table.clickedOnCell(1);
        QVERIFY(table.updateStatus());
        table.nextFixture();
        table.ignoreFixture();
        table.clickedOnCell(0);
        QCOMPARE(table.getLastRowIndex(), 0);
        QCOMPARE(run->fixtures().size(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(!table.updateStatus(), kWait);
        {
            std::lock_guard<std::recursive_mutex> lock(rig.mutex());
            const SimSubDevice &d = rig.find(0x7FF440000031LL)->device(0);
            QCOMPARE(d.dmxAddress, quint16(117));
            QCOMPARE(d.label, QStringLiteral("Wing 2"));
            QCOMPARE(d.values.value(P::FIXTURE_ID), QByteArray("\x1b\x59", 2));
        }
        QVERIFY2(run->autoIncrementRows()[1].done, qPrintable(table.lastRefusal()));
        QVERIFY(run->fixtures()[0].done);
        QCOMPARE(run->fixtures()[0].row, 1);
        // The identify moved on to the fixture without a row.
        QCOMPARE(table.getLastRowIndex(), 1);
        QVERIFY(!table.doneStatus());

        // Fixture IDs above what the fixture takes: refused by it, the row not done.
        run->autoIncrementRows()[0].fixtureId = 10000;
        table.clickedOnCell(0);
        QTRY_VERIFY_WITH_TIMEOUT(!table.updateStatus(), kWait);
        QVERIFY(!run->autoIncrementRows()[0].done);  // a NACK is a refusal: the row was not written

        // A refused row is never written.
        run->autoIncrementRows()[0].refusal = QStringLiteral("no address");
        QSignalSpy refused(&table, &RDM_AutoIncrement::writeRefused);
        table.clickedOnCell(0);
        QVERIFY(!table.updateStatus());
        QCOMPARE(refused.size(), 1);
    }

    // A write the fixture refuses in part or leaves unanswered: the row is not done, it
    // and the status box say which parameter failed and why, what the fixture did take
    // stays taken, and the lit fixture stays lit for a retry. Its bars show what the
    // fixture took: full for a value it took, empty and marked for one it refused,
    // left unanswered or never got; so again after a walk away and back.
    // A fixture acknowledges a row's Fixture ID, but its read-back never comes: the
    // fixture leaves the GET unanswered, or its link is stopped during it. The
    // acknowledgement counts (the value's bar reads full), but the row is never shown as
    // plainly written: the Done cell and the value's cell carry the note the run's notes
    // give, and the status box says it, with the refusal when the stop kept the label
    // from the fixture.
    void acknowledgedButNotReadBack_data()
    {
        QTest::addColumn<bool>("stopLink");
        QTest::addColumn<bool>("done");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("note");
        const QString fixture = QStringLiteral("0x7ff440000031: ");
        QTest::newRow("read-back unanswered")
            << false << true << QString() << fixture + "Fixture ID acknowledged, not read back (no answer)";
        QTest::newRow("link stopped during the read-back")
            << true << false << fixture + "not applied Fixture Label (not sent: the fixture's link was stopped)"
            << fixture + "Fixture ID acknowledged, not read back (the fixture's link was stopped)";
    }
    void acknowledgedButNotReadBack()
    {
        QFETCH(bool, stopLink);
        QFETCH(bool, done);
        QFETCH(QString, failure);
        QFETCH(QString, note);
        const auto bench = cableRun({{QStringLiteral("DMX Start Address"), QStringLiteral("101"), true},
                                     {QStringLiteral("Fixture Label"), QStringLiteral("Wing 1"), true},
                                     {QStringLiteral("Fixture ID"), QStringLiteral("7000"), true}},
                                    2);
        QVERIFY(bench);
        RDM_TemplateApply *run = bench->run.get();
        RDM_AutoIncrement &table = *bench->table;
        QObject *transport = dynamic_cast<QObject *>(bench->rig.usb());
        QVERIFY(transport);
        {
            std::lock_guard<std::recursive_mutex> lock(bench->rig.mutex());
            SimRdmResponder *f = bench->rig.find(CableRun::uid(0));
            // The SET is acknowledged; the GET that reads it back is never answered.
            const SimRdmResponder::Handler unanswered = [transport, stopLink](SimRdmResponder &,
                                                                               const SimRdm::Request &) {
                if (stopLink)
                    QMetaObject::invokeMethod(transport, "abortOperations", Qt::DirectConnection);
                return SimRdmResponder::Reply::noReply();
            };
            f->setHandlers(P::FIXTURE_ID, {unanswered, f->handlersOf(P::FIXTURE_ID).set});
        }
        // Looked up by name: the row's note is a role of the table's own.
        const int noteRole = table.roleNames().key("writeNote");
        QSignalSpy noted(&table, SIGNAL(writeNoted(QString)));
        QSignalSpy refused(&table, &RDM_AutoIncrement::writeRefused);
        table.clickedOnCell(0);
        QTRY_VERIFY_WITH_TIMEOUT(!table.updateStatus(), kWait);
        const AutoIncrementRow &row = run->autoIncrementRows()[0];
        QCOMPARE(row.done, done);
        QCOMPARE(row.writeFailure, failure);
        QCOMPARE(run->report().notesText(), note);
        QVERIFY2(noteRole > 0 && noted.isValid(), "the row has no note: it reads as plainly written");
        QList<QString> notes;
        for (int column = 0; column < RDM_AutoIncrement::kColumnCount; ++column)
            notes.append(table.data(table.index(0, column), noteRole).toString());
        QCOMPARE(notes, (QList<QString>{"", "", note, "", "", "", "", note}));
        if (done) {
            QCOMPARE(noted.size(), 1);
            QCOMPARE(noted[0][0].toString(), QStringLiteral("Row 1 written: ") + note);
            QCOMPARE(refused.size(), 0);
            QCOMPARE(table.getLastRowIndex(), 1);  // the identify moved on
            table.setCurrentPhyFixture(0);         // and back, to see its bars
        } else {
            QCOMPARE(noted.size(), 0);
            QCOMPARE(refused.size(), 1);
            QCOMPARE(refused[0][0].toString(),
                     QStringLiteral("Row 1 not written: ") + failure + QLatin1Char('\n') + note);
        }
        QCOMPARE(bench->bars(0).value(2), 100);
        std::lock_guard<std::recursive_mutex> lock(bench->rig.mutex());
        QCOMPARE(bench->rig.find(CableRun::uid(0))->device(0).values.value(P::FIXTURE_ID), QByteArray("\x1b\x58", 2));
    }

    // The page writes one fixture at a time, long after the run was made: a fixture of
    // another model than the template names, or one the program heard leave meanwhile,
    // is sent nothing; the row says why and is not done. One the program has found
    // again since it left (the cable put back) is written.
    void fixturesTheTemplateMayNotReachAreRefused_data()
    {
        QTest::addColumn<int>("left"); // 0: never, 1: left the rig, 2: left and found again
        QTest::addColumn<QString>("failure");
        QTest::newRow("another model")
            << 0 << "0x7ff440000031: not written (the template is for Tovrek Spot, the fixture is Tovrek Wash)";
        QTest::newRow("left the rig")
            << 1 << "0x7ff440000031: no longer connected, not sent DMX Start Address, Fixture ID";
        QTest::newRow("left the rig and found again") << 2 << QString();
    }
    void fixturesTheTemplateMayNotReachAreRefused()
    {
        QFETCH(int, left);
        QFETCH(QString, failure);
        const auto bench = cableRun({{QStringLiteral("DMX Start Address"), QStringLiteral("101"), true},
                                     {QStringLiteral("Fixture ID"), QStringLiteral("5"), true}},
                                    1);
        QVERIFY(bench);
        RDM_TemplateApply *run = bench->run.get();
        if (left > 0)
            run->fixtureLeft(CableRun::uid(0), 0);
        else
            run->fixtures()[0].model = QStringLiteral("Wash");
        if (left == 2)
            run->fixtureBack(CableRun::uid(0));
        const bool written = failure.isEmpty();
        QCOMPARE(bench->write(0), written);
        QCOMPARE(run->autoIncrementRows()[0].writeFailure, failure);
        QCOMPARE(run->fixtures()[0].done, written);
        std::lock_guard<std::recursive_mutex> lock(bench->rig.mutex());
        SimRdmResponder *f = bench->rig.find(CableRun::uid(0));
        QCOMPARE(f->requestCount(P::DMX_START_ADDRESS, SimRdm::SET_COMMAND), written ? 1 : 0);
        QCOMPARE(f->requestCount(P::FIXTURE_ID, SimRdm::SET_COMMAND), written ? 1 : 0);
        if (written)
            QCOMPARE(int(f->device(0).dmxAddress), 101);
    }

    // One fixture with two sub-devices, a row each. The second's value goes out as the
    // fixture is unplugged: unanswered, and the leave heard after it says it left during
    // it. Found again, the first sub-device's row is written, now while the first does
    // not answer in the rig: that write starts its own outcome anew, and no other. The
    // second still reads as left during its value (not as never gone, giving no
    // answer); the first reads as giving no answer (not as still gone).
    void writingOneSubDeviceKeepsTheOthersReturn()
    {
        constexpr qint64 kUid = 0x7FF440000031LL;
        auto bench = std::make_unique<CableRun>();
        bench->rig.addFullFixture(kUid, 2, 1);
        QVERIFY(bench->rig.start());
        // Sub-device `silent` leaves the address unanswered (0: none).
        auto silent = std::make_shared<std::atomic<int>>(2);
        {
            std::lock_guard<std::recursive_mutex> lock(bench->rig.mutex());
            SimRdmResponder *f = bench->rig.find(kUid);
            const SimRdmResponder::PidHandlers own = f->handlersOf(P::DMX_START_ADDRESS);
            f->setHandlers(P::DMX_START_ADDRESS, {own.get, [own, silent](SimRdmResponder &r, const SimRdm::Request &q) {
                               return q.subDevice == silent->load() ? SimRdmResponder::Reply::noReply() : own.set(r, q);
                           }});
        }
        const QString file =
            writeTemplate(m_folder.path(), {{QStringLiteral("DMX Start Address"), QStringLiteral("101"), true}});
        const QList<ApplyFixture> subs{{USB_CABLE, kUid, 1, QStringLiteral("Tovrek"), QStringLiteral("Spot")},
                                       {USB_CABLE, kUid, 2, QStringLiteral("Tovrek"), QStringLiteral("Spot")}};
        bench->run = std::make_unique<RDM_TemplateApply>(bench->rig.usb(), nullptr, subs, QStringList{}, 16,
                                                         m_folder.path(), QStringLiteral("Spot"), file);
        RDM_TemplateApply *run = bench->run.get();
        run->collectApplyAndSupportedParametersByFixtureModel();
        run->generateAutoTable();
        bench->table = std::make_unique<RDM_AutoIncrement>(run);
        bench->table->onUpdateModel();
        bench->table->visibilityChange(true);

        const QString leftDuring = QStringLiteral("0x7ff440000031 sub-device 2: no longer connected, left during DMX "
                                                  "Start Address (sent, not known whether taken)");
        bench->table->setCurrentPhyFixture(1);
        QVERIFY(!bench->write(1));
        run->fixtureLeft(kUid, 0);
        QCOMPARE(run->report().failureTextOf(kUid, 2), leftDuring);
        run->fixtureBack(kUid);
        QCOMPARE(run->report().failureTextOf(kUid, 2), leftDuring);

        silent->store(1);
        bench->table->setCurrentPhyFixture(0);
        QVERIFY(!bench->write(0));
        const TemplateApplyReport report = run->report();
        QCOMPARE(report.failureTextOf(kUid, 2), leftDuring);
        QCOMPARE(report.failureTextOf(kUid, 1),
                 QStringLiteral("0x7ff440000031 sub-device 1: no answer to DMX Start Address"));
        QCOMPARE(run->autoIncrementRows()[0].writeFailure, report.failureTextOf(kUid, 1));
    }

    void writeFailures_data()
    {
        QTest::addColumn<QList<Entry>>("more");  // entries beside address, label and ID
        QTest::addColumn<QList<SimFault>>("faults");
        QTest::addColumn<int>("fixtureId");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("address");  // the start address the fixture ends with
        QTest::addColumn<QString>("label");
        // Cells: 0 Model, 1 Label, 2 ID, 3 Universe, 4 Address, 5 Last Used, 6 IP address.
        QTest::addColumn<QList<int>>("notTaken");
        QTest::newRow("ID out of range: address and label written, ID refused")
            << QList<Entry>{} << QList<SimFault>{} << 10000
            << "0x7ff440000031: refused Fixture ID (data out of range, NACK reason 0x0006)" << 101 << "Wing 1" << QList<int>{2};
        QTest::newRow("label write-protected")
            << QList<Entry>{} << QList<SimFault>{{SimFault::Nack, P::DEVICE_LABEL, SimRdm::NR_WRITE_PROTECT, 0}} << 7000
            << "0x7ff440000031: refused Fixture Label (write protect, NACK reason 0x0004)" << 101 << "" << QList<int>{1};
        QTest::newRow("refused address and ID")
            << QList<Entry>{} << QList<SimFault>{{SimFault::Nack, P::DMX_START_ADDRESS, SimRdm::NR_HARDWARE_FAULT, 0}}
            << 10000
            << "0x7ff440000031: refused DMX Start Address (hardware fault, NACK reason 0x0002), Fixture ID (data out of range, NACK reason 0x0006)"
            << 1 << "Wing 1" << QList<int>{2, 4, 5};
        QTest::newRow("silent fixture")
            << QList<Entry>{} << QList<SimFault>{{SimFault::Silent, 0, 0, 0}} << 7000
            << "0x7ff440000031: no answer to DMX Start Address, Fixture ID, Fixture Label" << 1 << ""
            << QList<int>{1, 2, 4, 5};
        QTest::newRow("ID unanswered, label refused")
            << QList<Entry>{}
            << QList<SimFault>{{SimFault::Silent, P::FIXTURE_ID, 0, 0},
                               {SimFault::Nack, P::DEVICE_LABEL, SimRdm::NR_DATA_OUT_OF_RANGE, 0}}
            << 7000 << "0x7ff440000031: refused Fixture Label (data out of range, NACK reason 0x0006), no answer to Fixture ID" << 101
            << "" << QList<int>{1, 2};
        // The mode is the rest of the template ("Model") and what "Last Used" was
        // counted with.
        QTest::newRow("mode refused")
            << QList<Entry>{{QStringLiteral("DMX Mode"), QStringLiteral("0")}}
            << QList<SimFault>{{SimFault::Nack, P::DMX_PERSONALITY, SimRdm::NR_DATA_OUT_OF_RANGE, 0}} << 7000
            << "0x7ff440000031: refused DMX Mode (data out of range, NACK reason 0x0006)" << 101 << "Wing 1" << QList<int>{0, 5};
        // The address is not applied: that entry failed, and the show ID after it (the
        // rest of the template, "Model") still goes out and is taken.
        QTest::newRow("IP address not applied: the write goes on")
            << QList<Entry>{{QStringLiteral("IP Address"), QStringLiteral("10.0.0.5.24"), true},
                            {QStringLiteral("UCM SHOW ID"), QStringLiteral("55")}}
            << QList<SimFault>{{SimFault::Nack, P::INTERFACE_APPLY_CONFIGURATION, SimRdm::NR_HARDWARE_FAULT, 0}}
            << 7000 << "0x7ff440000031: refused IP Address (apply configuration)" << 101 << "Wing 1"
            << QList<int>{6};
        // The template's reset of the limits overrides its limit entries (the one read
        // before it went out and was undone, the one after it was kept back): neither is
        // taken, and the rest of the template ("Model") says so.
        QTest::newRow("limits overridden by the template's reset")
            << QList<Entry>{{QStringLiteral("Pan Limit Min"), QStringLiteral("-100")},
                            {QStringLiteral("Reset Pan/Tilt Limits"), QStringLiteral("1")},
                            {QStringLiteral("Tilt Limit Max"), QStringLiteral("200")}}
            << QList<SimFault>{} << 7000
            << "0x7ff440000031: not applied Pan Limit Min, Tilt Limit Max (the template resets the limits)" << 101
            << "Wing 1" << QList<int>{0};
    }
    void writeFailures()
    {
        QFETCH(QList<Entry>, more);
        QFETCH(QList<SimFault>, faults);
        QFETCH(int, fixtureId);
        QFETCH(QString, failure);
        QFETCH(int, address);
        QFETCH(QString, label);
        QFETCH(QList<int>, notTaken);
        const QList<Entry> entries = QList<Entry>{{QStringLiteral("DMX Start Address"), QStringLiteral("101"), true},
                                                  {QStringLiteral("Fixture Label"), QStringLiteral("Wing 1"), true},
                                                  {QStringLiteral("Fixture ID"), QString::number(fixtureId), true}}
                                     + more;
        const auto bench = cableRun(entries, 1, faults);
        QVERIFY(bench);
        SimLinkRig &rig = bench->rig;
        RDM_TemplateApply *run = bench->run.get();
        RDM_AutoIncrement &table = *bench->table;
        QString labelBefore;
        {
            std::lock_guard<std::recursive_mutex> lock(rig.mutex());
            labelBefore = rig.find(0x7FF440000031LL)->device(0).label;
        }
        QSignalSpy refused(&table, &RDM_AutoIncrement::writeRefused);
        table.clickedOnCell(0);
        QTRY_VERIFY_WITH_TIMEOUT(!table.updateStatus(), kWait);

        const AutoIncrementRow &row = run->autoIncrementRows()[0];
        QVERIFY(!row.done);
        QVERIFY(!run->fixtures()[0].done);
        QVERIFY(!table.doneStatus());
        QCOMPARE(row.writeFailure, failure);
        QCOMPARE(table.data(table.index(0, 7), RDM_AutoIncrement::WriteFailureRole).toString(), failure);
        QCOMPARE(table.data(table.index(0, 7), RDM_AutoIncrement::ParameterValueRole).toBool(), false);
        QCOMPARE(refused.size(), 1);
        QCOMPARE(refused[0][0].toString(), QStringLiteral("Row 1 not written: ") + failure);
        QCOMPARE(table.lastRefusal(), refused[0][0].toString());
        // The failed fixture stays lit: no move on to another one.
        QCOMPARE(table.getLastRowIndex(), 0);
        QList<int> expected;  // a column of the run reads full unless its value was not taken
        for (int column = 0; column < 7; ++column)
            expected.append(table.getColumnWidth(column) > 0 && !notTaken.contains(column) ? 100 : 0);
        QCOMPARE(bench->bars(0), expected);
        QCOMPARE(bench->failedCells(0), notTaken);
        QCOMPARE(table.data(table.index(0, notTaken.first()), RDM_AutoIncrement::WriteFailureRole).toString(), failure);
        table.nextFixture();  // the only fixture: away and back
        QCOMPARE(table.getLastRowIndex(), 0);
        QCOMPARE(bench->bars(0), expected);
        std::lock_guard<std::recursive_mutex> lock(rig.mutex());
        const SimSubDevice &d = rig.find(0x7FF440000031LL)->device(0);
        QCOMPARE(int(d.dmxAddress), address);
        QCOMPARE(d.label, label.isEmpty() ? labelBefore : label);
    }

    // A fixture that takes a row's value as another one (beyond its range, or an address
    // its real footprint runs past) and answers ACK: the row is not done, its failure
    // names the value the fixture holds, and the value's cells read empty.
    void clampedWriteIsNotDone_data()
    {
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("fixtureId");
        QTest::addColumn<int>("personality");  // the fixture's mode before the write
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QList<int>>("notTaken");
        QTest::addColumn<int>("heldAddress");
        QTest::newRow("fixture ID above the fixture's range")
            << 101 << 12000 << 2 << "0x7ff440000031: holds Fixture ID 9999 (asked 12000)" << QList<int>{2} << 101;
        // The run counts with 16 channels; the fixture's mode takes 24: its footprint is
        // read before the address goes out, and the address is not sent at all.
        QTest::newRow("address its footprint runs past")
            << 495 << 7000 << 3
            << "0x7ff440000031: refused DMX Start Address (not sent: the fixture takes 24 channels, its address "
               "block 16; it would overlap the next block)"
            << QList<int>{4, 5} << 1;
    }
    void clampedWriteIsNotDone()
    {
        QFETCH(int, address);
        QFETCH(int, fixtureId);
        QFETCH(int, personality);
        QFETCH(QString, failure);
        QFETCH(QList<int>, notTaken);
        QFETCH(int, heldAddress);
        const QList<Entry> entries = {{QStringLiteral("DMX Start Address"), QString::number(address), true},
                                      {QStringLiteral("Fixture Label"), QStringLiteral("Wing 1"), true},
                                      {QStringLiteral("Fixture ID"), QString::number(fixtureId), true}};
        const auto bench = cableRun(entries, 1);
        QVERIFY(bench);
        {
            std::lock_guard<std::recursive_mutex> lock(bench->rig.mutex());
            SimRdmResponder *fixture = bench->rig.find(0x7FF440000031LL);
            SimFixtureModels::makeClamping(*fixture);
            fixture->device(0).personality = quint8(personality);
        }
        RDM_AutoIncrement &table = *bench->table;
        QSignalSpy refused(&table, &RDM_AutoIncrement::writeRefused);
        table.clickedOnCell(0);
        QTRY_VERIFY_WITH_TIMEOUT(!table.updateStatus(), kWait);
        const AutoIncrementRow &row = bench->run->autoIncrementRows()[0];
        QVERIFY(!row.done);
        QVERIFY(!table.doneStatus());
        QCOMPARE(row.writeFailure, failure);
        QCOMPARE(refused.size(), 1);
        QCOMPARE(refused[0][0].toString(), QStringLiteral("Row 1 not written: ") + failure);
        QCOMPARE(bench->failedCells(0), notTaken);
        std::lock_guard<std::recursive_mutex> lock(bench->rig.mutex());
        QCOMPARE(int(bench->rig.find(0x7FF440000031LL)->device(0).dmxAddress), heldAddress);
    }

    // The rows' address blocks are counted with the footprint the table knew; a fixture
    // may have been given a larger mode since, or never have reported one (0). Its
    // footprint is read when its row is written: one that would run past its block into
    // the next row's addresses is not given the address, and the row says why.
    void addressBlockHoldsTheFootprintAtWriteTime_data()
    {
        QTest::addColumn<int>("counted");      // the footprint the rows were counted with
        QTest::addColumn<int>("personality");  // the fixture's mode at the write: 8, 16, 24 channels
        QTest::addColumn<QList<SimFault>>("faults");
        QTest::addColumn<QString>("failure");  // "" for a row written
        QTest::addColumn<int>("heldAddress");
        const QString tooLarge = QStringLiteral(
            "0x7ff440000031: refused DMX Start Address (not sent: the fixture takes %1 channels, its address block %2; "
            "it would overlap the next block)");
        QTest::newRow("mode grown since the rows were counted")
            << 16 << 3 << QList<SimFault>{} << tooLarge.arg(24).arg(16) << 1;
        QTest::newRow("footprint never reported")
            << 0 << 2 << QList<SimFault>{} << tooLarge.arg(16).arg(1) << 1;
        QTest::newRow("footprint unanswered")
            << 16 << 2 << QList<SimFault>{{SimFault::Silent, P::DEVICE_INFO, 0, 0}}
            << "0x7ff440000031: no answer to DMX Start Address" << 1;
        QTest::newRow("smaller mode fits its block") << 16 << 1 << QList<SimFault>{} << "" << 101;
    }
    void addressBlockHoldsTheFootprintAtWriteTime()
    {
        QFETCH(int, counted);
        QFETCH(int, personality);
        QFETCH(QList<SimFault>, faults);
        QFETCH(QString, failure);
        QFETCH(int, heldAddress);
        const auto bench = cableRun({{QStringLiteral("DMX Start Address"), QStringLiteral("101"), true},
                                     {QStringLiteral("Fixture ID"), QStringLiteral("7000"), true}},
                                    2, faults, counted);
        QVERIFY(bench);
        {
            std::lock_guard<std::recursive_mutex> lock(bench->rig.mutex());
            bench->rig.find(CableRun::uid(0))->device(0).personality = quint8(personality);
        }
        const bool written = bench->write(0);
        const AutoIncrementRow &row = bench->run->autoIncrementRows()[0];
        QCOMPARE(row.writeFailure, failure);
        QCOMPARE(written, failure.isEmpty());
        QCOMPARE(bench->failedCells(0), failure.isEmpty() ? QList<int>{} : (QList<int>{4, 5}));
        std::lock_guard<std::recursive_mutex> lock(bench->rig.mutex());
        SimRdmResponder *f = bench->rig.find(CableRun::uid(0));
        QCOMPARE(int(f->device(0).dmxAddress), heldAddress);
        QCOMPARE(f->requestCount(P::DMX_START_ADDRESS, SimRdm::SET_COMMAND), failure.isEmpty() ? 1 : 0);
        // The rest of the row still goes out.
        QCOMPARE(f->device(0).values.value(P::FIXTURE_ID), QByteArray("\x1b\x58", 2));
    }

    // When no fixture of the run reported a footprint to the table, the run reads each
    // one's footprint before it hands the rows over (of the template's mode when it sets
    // one, else the current one) and counts every block with the largest: the fixtures
    // are placed, not refused at the write as overlapping 1-channel blocks. A footprint
    // the table knew is counted with as before, and nothing is read for it.
    void blocksCountedFromFootprintsReadAtTheStart_data()
    {
        QTest::addColumn<int>("counted");            // the footprint the table knew
        QTest::addColumn<QList<int>>("personalities");  // the fixtures' modes: 8, 16, 24 channels
        QTest::addColumn<QString>("mode");           // the template's DMX Mode place; "" none
        QTest::addColumn<QList<SimFault>>("faults");  // on every fixture
        QTest::addColumn<QList<int>>("addresses");
        QTest::addColumn<bool>("read");              // footprints read before the hand-over
        QTest::newRow("none known: the largest current one")
            << 0 << QList<int>{2, 3, 2} << QString() << QList<SimFault>{} << QList<int>{1, 25, 49} << true;
        QTest::newRow("none known: the template's mode")
            << 0 << QList<int>{1, 1, 1} << QStringLiteral("2") << QList<SimFault>{} << QList<int>{1, 25, 49} << true;
        QTest::newRow("none given: one channel, checked at the write")
            << 0 << QList<int>{2, 2, 2} << QString() << QList<SimFault>{{SimFault::Silent, P::DEVICE_INFO, 0, 0}}
            << QList<int>{1, 2, 3} << true;
        QTest::newRow("known: counted with, nothing read")
            << 16 << QList<int>{2, 3, 2} << QString() << QList<SimFault>{} << QList<int>{1, 17, 33} << false;
    }
    void blocksCountedFromFootprintsReadAtTheStart()
    {
        QFETCH(int, counted);
        QFETCH(QList<int>, personalities);
        QFETCH(QString, mode);
        QFETCH(QList<SimFault>, faults);
        QFETCH(QList<int>, addresses);
        QFETCH(bool, read);
        SimLinkRig rig(SimLinkRig::Link::Cable);
        for (int i = 0; i < personalities.size(); ++i)
            rig.addFullFixture(CableRun::uid(i), 0, i + 1);
        QVERIFY(rig.start());
        {
            std::lock_guard<std::recursive_mutex> lock(rig.mutex());
            for (int i = 0; i < personalities.size(); ++i) {
                rig.find(CableRun::uid(i))->device(0).personality = quint8(personalities[i]);
                for (const SimFault &f : faults)
                    rig.find(CableRun::uid(i))->addFault(f);
            }
        }
        QList<Entry> entries{{QStringLiteral("DMX Start Address"), QStringLiteral("1"), true}};
        if (!mode.isEmpty())
            entries.append({QStringLiteral("DMX Mode"), mode});
        const QString file = writeTemplate(m_folder.path(), entries);
        RDM_TemplateApply run(rig.usb(), nullptr, fixtures(int(personalities.size())), {}, counted, m_folder.path(),
                              QStringLiteral("Spot"), file);
        QSignalSpy handedOver(&run, &RDM_TemplateApply::showAutoIncrement);
        run.startThread();
        QTRY_COMPARE_WITH_TIMEOUT(handedOver.size(), 1, kWait);
        run.stopThread();
        run.generateAutoTable();
        QList<int> got;
        for (const AutoIncrementRow &row : run.autoIncrementRows())
            got.append(row.dmxStartAddress);
        QCOMPARE(got, addresses);
        std::lock_guard<std::recursive_mutex> lock(rig.mutex());
        for (int i = 0; i < personalities.size(); ++i) {
            SimRdmResponder *f = rig.find(CableRun::uid(i));
            const int reads = f->requestCount(P::DEVICE_INFO) + f->requestCount(P::DMX_PERSONALITY_DESCRIPTION);
            QVERIFY2(read ? reads > 0 : reads == 0, qPrintable(QString::number(reads)));
            // Nothing is written before the page writes a row.
            QCOMPARE(f->requestCount(P::DMX_START_ADDRESS, SimRdm::SET_COMMAND), 0);
            QCOMPARE(f->requestCount(P::DMX_PERSONALITY, SimRdm::SET_COMMAND), 0);
        }
    }

private:
    // The footprint read before the page opens, on the cable (one fixture after the
    // other) and over Art-Net (several at once). `answering` fixtures at the end of
    // `count` answer in their mode 2 (16 channels); the others never answer DEVICE_INFO.
    // `stopAt`: the progress text that asks for the cancel (on the run's thread, as the
    // page's Cancel does meanwhile); empty: none.
    struct FootprintRead
    {
        std::unique_ptr<SimLinkRig> rig;
        std::unique_ptr<RDM_TemplateApply> run;
        QStringList texts;     // the run's progress texts of the read, in order
        QList<int> percents;   // beside them
        int askedAtFirst = -1; // fixtures asked for their footprint when the first one was read
    };
    std::unique_ptr<FootprintRead> footprintRead(SimLinkRig::Link link, int count, int answering,
                                                 const QString &stopAt = QString(),
                                                 SimArtNetRig::Wire wire = SimArtNetRig::Wire::Udp)
    {
        auto bench = std::make_unique<FootprintRead>();
        bench->rig = std::make_unique<SimLinkRig>(link, SimRig::fastTimings(), SimArtNetRig::fastTimings(),
                                                  std::nullopt, wire);
        SimLinkRig &rig = *bench->rig;
        for (int i = 0; i < count; ++i)
            rig.addFullFixture(CableRun::uid(i), 0, i + 1);
        if (!rig.start())
            return nullptr;
        {
            std::lock_guard<std::recursive_mutex> lock(rig.mutex());
            for (int i = 0; i < count; ++i) {
                SimRdmResponder *f = rig.find(CableRun::uid(i));
                const bool answers = i >= count - answering;
                f->device(0).personality = answers ? 2 : 3;
                if (!answers)
                    f->addFault({SimFault::Silent, P::DEVICE_INFO, 0, 0});
            }
        }
        const QString file = writeTemplate(m_folder.path(), {{QStringLiteral("DMX Start Address"), QStringLiteral("1"), true},
                                                             {QStringLiteral("Fixture ID"), QStringLiteral("40"), true}});
        bench->run = std::make_unique<RDM_TemplateApply>(rig.usb(), rig.artNet(), fixtures(count, rig.announcedType()),
                                                         QStringList(), 0, m_folder.path(), QStringLiteral("Spot"), file);
        FootprintRead *read = bench.get();
        connect(bench->run.get(), &RDM_TemplateApply::sendSettingsTemplateProgressMessage, bench->run.get(),
                [read, count, stopAt](const QString &text, int percent) {
                    if (!text.startsWith(QLatin1String("Reading fixture footprints")))
                        return;
                    read->texts.append(text);
                    read->percents.append(percent);
                    if (read->askedAtFirst < 0 && text.startsWith(QLatin1String("Reading fixture footprints 1/"))) {
                        std::lock_guard<std::recursive_mutex> lock(read->rig->mutex());
                        read->askedAtFirst = 0;
                        for (int i = 0; i < count; ++i)
                            read->askedAtFirst += read->rig->find(CableRun::uid(i))->requestCount(P::DEVICE_INFO) > 0;
                    }
                    if (text == stopAt)
                        RDM_TemplateApply::requestAbort();
                },
                Qt::DirectConnection);
        return bench;
    }

private slots:
    void bothLinks_data()
    {
        QTest::addColumn<int>("link");
        QTest::newRow("cable") << int(SimLinkRig::Link::Cable);
        QTest::newRow("Art-Net") << int(SimLinkRig::Link::ArtNet);
    }
    // The page opens only once every fixture's footprint is read: the run's progress
    // text (the one the template view and the apply dialog show) counts the fixtures
    // read, one by one, up to all of them.
    void footprintReadIsAnnouncedPerFixture_data() { bothLinks_data(); }
    void footprintReadIsAnnouncedPerFixture()
    {
        QFETCH(int, link);
        const auto bench = footprintRead(SimLinkRig::Link(link), 3, 3);
        QVERIFY(bench);
        QSignalSpy handedOver(bench->run.get(), &RDM_TemplateApply::showAutoIncrement);
        bench->run->startThread();
        QTRY_COMPARE_WITH_TIMEOUT(handedOver.size(), 1, kWait);
        bench->run->stopThread();
        QCOMPARE(bench->texts, (QStringList{QStringLiteral("Reading fixture footprints 0/3"),
                                            QStringLiteral("Reading fixture footprints 1/3"),
                                            QStringLiteral("Reading fixture footprints 2/3"),
                                            QStringLiteral("Reading fixture footprints 3/3")}));
        QCOMPARE(bench->percents, (QList<int>{0, 33, 66, 100}));
    }

    // A link the user stopped before the run sends no footprint read: the page opens with
    // the blocks one channel wide, and its notes say the fixtures were not asked because
    // their link was stopped, not that they gave no answer.
    void footprintReadOnAStoppedLink_data() { bothLinks_data(); }
    void footprintReadOnAStoppedLink()
    {
        QFETCH(int, link);
        const auto bench = footprintRead(SimLinkRig::Link(link), 3, 3);
        QVERIFY(bench);
        // As the RDM page controller stops a link.
        auto *transport = dynamic_cast<QObject *>(SimLinkRig::Link(link) == SimLinkRig::Link::Cable
                                                      ? bench->rig->usb()
                                                      : bench->rig->artNet());
        QVERIFY(transport);
        QVERIFY(QMetaObject::invokeMethod(transport, "abortOperations", Qt::DirectConnection));
        QTRY_VERIFY_WITH_TIMEOUT((SimLinkRig::Link(link) == SimLinkRig::Link::Cable ? bench->rig->usb()
                                                                                    : bench->rig->artNet())
                                     ->isAborted(),
                                 kWait);
        QSignalSpy handedOver(bench->run.get(), &RDM_TemplateApply::showAutoIncrement);
        bench->run->startThread();
        QTRY_COMPARE_WITH_TIMEOUT(handedOver.size(), 1, kWait);
        bench->run->stopThread();
        QCOMPARE(bench->run->report().notesText(),
                 QStringLiteral("No footprint read from 0x7ff440000031, 0x7ff440000032, 0x7ff440000033 (not sent: the "
                                "fixture's link was stopped): the address blocks hold 1 channels, each of these is "
                                "checked when its row is written"));
        QCOMPARE(bench->texts.value(bench->texts.size() - 1), QStringLiteral("Reading fixture footprints 3/3"));
        std::lock_guard<std::recursive_mutex> lock(bench->rig->mutex());
        for (int i = 0; i < 3; ++i)
            QCOMPARE(bench->rig->find(CableRun::uid(i))->requestCount(P::DEVICE_INFO), 0);
    }

    // The network cannot reach the fixtures' node (no route to it) while the link works
    // on: each footprint read is refused on the spot and never leaves. The page's notes
    // say the fixtures were not sent the read, not that they gave no answer.
    void footprintReadTheNetworkRefusesIsNotSent()
    {
        const auto bench = footprintRead(SimLinkRig::Link::ArtNet, 3, 3, QString(), SimArtNetRig::Wire::InProcess);
        QVERIFY(bench);
        SimArtNetLoopSocket *loop = bench->rig->artNetRig->loop;
        QVERIFY(loop);
        QMetaObject::invokeMethod(loop, [loop] { loop->unreachable.insert(QStringLiteral("127.0.0.10")); },
                                  Qt::BlockingQueuedConnection);
        QSignalSpy handedOver(bench->run.get(), &RDM_TemplateApply::showAutoIncrement);
        bench->run->startThread();
        QTRY_COMPARE_WITH_TIMEOUT(handedOver.size(), 1, kWait);
        bench->run->stopThread();
        QVERIFY(loop->refusedWrites.load() >= 3);
        QVERIFY(!bench->rig->artNet()->isAborted());
        QCOMPARE(bench->run->report().notesText(),
                 QStringLiteral("No footprint read from 0x7ff440000031, 0x7ff440000032, 0x7ff440000033 (not sent: the "
                                "fixture's link failed to send): the address blocks hold 1 channels, each of these is "
                                "checked when its row is written"));
        QCOMPARE(bench->texts.value(bench->texts.size() - 1), QStringLiteral("Reading fixture footprints 3/3"));
        std::lock_guard<std::recursive_mutex> lock(bench->rig->mutex());
        for (int i = 0; i < 3; ++i)
            QCOMPARE(bench->rig->find(CableRun::uid(i))->requestCount(P::DEVICE_INFO), 0);
    }

    // A cancel while the footprints are read ends the run there: the page never opens,
    // the fixtures not asked yet are not asked, nothing is written, and the run ends
    // without success, every fixture named as not sent the template under the cancel.
    void cancelDuringFootprintReadEndsTheRun_data() { bothLinks_data(); }
    void cancelDuringFootprintReadEndsTheRun()
    {
        QFETCH(int, link);
        constexpr int kCount = 12;
        // The first fixture answers at once; the others would each wait out their answer.
        const auto bench = footprintRead(SimLinkRig::Link(link), kCount, 0, QStringLiteral("Reading fixture footprints 1/12"));
        QVERIFY(bench);
        {
            std::lock_guard<std::recursive_mutex> lock(bench->rig->mutex());
            bench->rig->find(CableRun::uid(0))->clearFaults();
        }
        QSignalSpy handedOver(bench->run.get(), &RDM_TemplateApply::showAutoIncrement);
        QSignalSpy completed(bench->run.get(), &RDM_TemplateApply::sendSettingsTemplateCompleted);
        bench->run->startThread();
        QTRY_COMPARE_WITH_TIMEOUT(completed.size(), 1, kWait);
        bench->run->stopThread();
        QCOMPARE(completed[0][0].toBool(), false);
        QCOMPARE(handedOver.size(), 0);
        QCOMPARE(bench->texts.value(bench->texts.size() - 1), QStringLiteral("Reading fixture footprints 1/12"));
        const QString failure = bench->run->report().failureText();
        QVERIFY2(failure.startsWith(QStringLiteral("Cancelled: 12 of 12 fixtures not done: 0x7ff440000031: not sent ")),
                 qPrintable(failure));
        QVERIFY2(!failure.contains(QStringLiteral("failed")), qPrintable(failure));
        std::lock_guard<std::recursive_mutex> lock(bench->rig->mutex());
        int asked = 0;
        for (int i = 0; i < kCount; ++i) {
            SimRdmResponder *f = bench->rig->find(CableRun::uid(i));
            asked += f->requestCount(P::DEVICE_INFO) > 0;
            QCOMPARE(f->requestCount(P::DMX_START_ADDRESS, SimRdm::SET_COMMAND), 0);
            QCOMPARE(f->requestCount(P::FIXTURE_ID, SimRdm::SET_COMMAND), 0);
        }
        QVERIFY2(asked < kCount, qPrintable(QString::number(asked)));
    }

    // Twenty fixtures that never answer and two that do: each silent one is asked once
    // (its one answer wait, no second try), over Art-Net several at once; the blocks are
    // counted with the footprint the two gave, and the page's notes name every silent
    // fixture (and neither of the two).
    void silentFixturesDoNotHoldTheFootprintRead_data() { bothLinks_data(); }
    void silentFixturesDoNotHoldTheFootprintRead()
    {
        QFETCH(int, link);
        constexpr int kCount = 22;
        const auto bench = footprintRead(SimLinkRig::Link(link), kCount, 2);
        QVERIFY(bench);
        QSignalSpy handedOver(bench->run.get(), &RDM_TemplateApply::showAutoIncrement);
        bench->run->startThread();
        QTRY_COMPARE_WITH_TIMEOUT(handedOver.size(), 1, kWait);
        bench->run->stopThread();
        bench->run->generateAutoTable();
        QList<int> got;
        QList<int> blocks;
        for (int i = 0; i < kCount; ++i) {
            got.append(bench->run->autoIncrementRows()[i].dmxStartAddress);
            blocks.append(1 + 16 * i);
        }
        QCOMPARE(got, blocks);
        const QString notes = bench->run->report().notesText();
        {
            std::lock_guard<std::recursive_mutex> lock(bench->rig->mutex());
            for (int i = 0; i < kCount; ++i) {
                const QString named = TemplateApplyReport::fixtureText(CableRun::uid(i), 0);
                SimRdmResponder *f = bench->rig->find(CableRun::uid(i));
                QCOMPARE(f->requestCount(P::DEVICE_INFO), 1);
                QVERIFY2(notes.contains(named) == (i < 20), qPrintable(named + QStringLiteral(" in ") + notes));
                QCOMPARE(f->requestCount(P::DMX_START_ADDRESS, SimRdm::SET_COMMAND), 0);
            }
        }
        QCOMPARE(bench->texts.value(bench->texts.size() - 1), QStringLiteral("Reading fixture footprints 22/22"));
        if (SimLinkRig::Link(link) == SimLinkRig::Link::ArtNet)
            QVERIFY2(bench->askedAtFirst > 1, qPrintable(QString::number(bench->askedAtFirst)));
    }

    // A write cancelled after the fixture took its first entry: the row is not done, and
    // its failure names each entry the fixture was never sent, beside the empty bars.
    void cancelledWriteNamesWhatWasNotSent()
    {
        const auto bench = cableRun({{QStringLiteral("DMX Start Address"), QStringLiteral("101"), true},
                                     {QStringLiteral("Fixture Label"), QStringLiteral("Wing 1"), true},
                                     {QStringLiteral("Fixture ID"), QStringLiteral("7000"), true}},
                                    1);
        QVERIFY(bench);
        RDM_TemplateApply *run = bench->run.get();
        RDM_AutoIncrement &table = *bench->table;
        // The first change record (the start address) asks for the abort, as closing does.
        connect(run, &RDM_TemplateApply::sendModifiedFixture, run, [] { RDM_TemplateApply::requestAbort(); },
                Qt::DirectConnection);
        QSignalSpy refused(&table, &RDM_AutoIncrement::writeRefused);
        table.clickedOnCell(0);
        QTRY_VERIFY_WITH_TIMEOUT(!table.updateStatus(), kWait);
        QVERIFY(!run->autoIncrementRows()[0].done);
        QVERIFY(!table.doneStatus());
        const QString failure = QStringLiteral("0x7ff440000031: not sent Fixture ID, Fixture Label");
        QCOMPARE(run->autoIncrementRows()[0].writeFailure, failure);
        QCOMPARE(refused.size(), 1);
        QCOMPARE(refused[0][0].toString(), QStringLiteral("Row 1 not written: ") + failure);
        QCOMPARE(bench->failedCells(0), (QList<int>{1, 2}));
        std::lock_guard<std::recursive_mutex> lock(bench->rig.mutex());
        const SimSubDevice &d = bench->rig.find(0x7FF440000031LL)->device(0);
        QCOMPARE(int(d.dmxAddress), 101);
        QVERIFY(d.label != QStringLiteral("Wing 1"));
    }

    // A refused row is written again by a click once its value is fixed; the row written
    // before stays done, and the run is done when both are. The refused value's bar
    // reads empty until the retry fills it.
    void retryAfterFixingTheValue()
    {
        const auto bench = cableRun({{QStringLiteral("Fixture ID"), QStringLiteral("9999"), true}}, 2);
        QVERIFY(bench);
        SimLinkRig &rig = bench->rig;
        RDM_TemplateApply *run = bench->run.get();
        RDM_AutoIncrement &table = *bench->table;
        QSignalSpy refused(&table, &RDM_AutoIncrement::writeRefused);
        table.clickedOnCell(0);
        QTRY_VERIFY_WITH_TIMEOUT(!table.updateStatus(), kWait);
        QVERIFY(run->autoIncrementRows()[0].done);
        QCOMPARE(table.getLastRowIndex(), 1);

        // Row 2 holds 10000, which the second fixture refuses.
        QCOMPARE(run->autoIncrementRows()[1].fixtureId, 10000);
        table.clickedOnCell(1);
        QTRY_VERIFY_WITH_TIMEOUT(!table.updateStatus(), kWait);
        QVERIFY(!run->autoIncrementRows()[1].done);
        QVERIFY(!run->autoIncrementRows()[1].writeFailure.isEmpty());
        QVERIFY(run->autoIncrementRows()[0].done);
        QVERIFY(!table.doneStatus());
        QCOMPARE(refused.size(), 1);
        QCOMPARE(table.getLastRowIndex(), 1);
        QCOMPARE(bench->bars(1), (QList<int>{100, 0, 0, 0, 0, 0, 0}));
        QCOMPARE(bench->failedCells(1), QList<int>{2});
        QCOMPARE(bench->failedCells(0), QList<int>{});

        run->autoIncrementRows()[1].fixtureId = 4321;
        table.clickedOnCell(1);
        QCOMPARE(bench->failedCells(1), QList<int>{});  // a retry starts clean
        QTRY_VERIFY_WITH_TIMEOUT(!table.updateStatus(), kWait);
        QVERIFY(run->autoIncrementRows()[1].done);
        QCOMPARE(run->autoIncrementRows()[1].writeFailure, QString());
        QVERIFY(run->autoIncrementRows()[0].done);
        QVERIFY(table.doneStatus());
        QCOMPARE(refused.size(), 1);
        // The run is done and the first row lit; the next row shows its bars again.
        table.nextFixture();
        QCOMPARE(table.getCurrentTableRowIndex(), 1);
        QCOMPARE(bench->bars(1), (QList<int>{100, 0, 100, 0, 0, 0, 0}));
        QCOMPARE(bench->failedCells(1), QList<int>{});
        std::lock_guard<std::recursive_mutex> lock(rig.mutex());
        QCOMPARE(rig.find(0x7FF440000032LL)->device(0).values.value(P::FIXTURE_ID), QByteArray("\x10\xe1", 2));
        QCOMPARE(rig.find(0x7FF440000031LL)->device(0).values.value(P::FIXTURE_ID), QByteArray("\x27\x0f", 2));
    }

    // Leaving the page while a fixture is written: the write still completes and its row
    // is done, but no next fixture is lit and no identify repeat starts while hidden.
    // Over Art-Net the universe is the port-address of the fixture's node port: the row
    // is done only once the node states the new port-address. A node that drops the
    // ArtAddress, or keeps the port where its switches put it, leaves the row not done,
    // its universe cell marked with why.
    void artNetUniverseWrite_data()
    {
        QTest::addColumn<int>("node");  // personality; -1 the rig's plain node
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("portAddress");  // the node's port after the write
        QTest::newRow("node takes it") << -1 << QString() << 4;
        QTest::newRow("node ignores it") << int(SimArtNetNode::Personality::IgnoresAddress)
                                         << QStringLiteral("0x7ff440000031: no answer to DMX Universe") << 0;
        QTest::newRow("port-address set by switches")
            << int(SimArtNetNode::Personality::FixedAddress)
            << QStringLiteral("0x7ff440000031: refused DMX Universe (the node states universe 1)") << 0;
    }
    void artNetUniverseWrite()
    {
        QFETCH(int, node);
        QFETCH(QString, failure);
        QFETCH(int, portAddress);
        SimLinkRig rig(SimLinkRig::Link::ArtNet, SimRig::fastTimings(), SimArtNetRig::fastTimings(),
                       node < 0 ? std::nullopt
                                : std::optional<SimArtNetNode::Personality>(SimArtNetNode::Personality(node)));
        rig.addFullFixture(0x7FF440000031LL, 0, 1);
        QVERIFY(rig.start());
        auto run = generate({{QStringLiteral("DMX Start Address"), QStringLiteral("1"), true},
                             {QStringLiteral("DMX Universe"), QStringLiteral("5")}},
                            1, {}, 16, rig.usb(),
                            rig.announcedType(), rig.artNet());
        RDM_AutoIncrement table(run.get());
        connect(run.get(), &RDM_TemplateApply::setAutoIncProgress, &table, &RDM_AutoIncrement::setProgressBar,
                Qt::QueuedConnection);
        table.onUpdateModel();
        table.visibilityChange(true);
        QCOMPARE(run->autoIncrementRows()[0].dmxUniverse, 5);
        table.clickedOnCell(0);
        QTRY_VERIFY_WITH_TIMEOUT(!table.updateStatus(), kWait);
        const AutoIncrementRow &row = run->autoIncrementRows()[0];
        QCOMPARE(row.writeFailure, failure);
        QCOMPARE(row.done, failure.isEmpty());
        QCOMPARE(row.failedCells, failure.isEmpty() ? QList<int>() : QList<int>{3});
        QCOMPARE(int(rig.node->port(rig.node->portCount() - 1).portAddress()), portAddress);
    }

    // Behind a node that never answers an ArtAddress, only the first fixture's write
    // waits the node's whole answer wait: the later ones are not waited for, and each
    // still reports its universe as not applied.
    void silentNodeIsWaitedForOnce()
    {
        SimLinkRig rig(SimLinkRig::Link::ArtNet, SimRig::fastTimings(), SimArtNetRig::fastTimings(),
                       SimArtNetNode::Personality::IgnoresAddress);
        rig.addFullFixture(0x7FF440000031LL, 0, 1);
        rig.addFullFixture(0x7FF440000032LL, 0, 2);
        QVERIFY(rig.start());
        auto run = generate({{QStringLiteral("DMX Start Address"), QStringLiteral("1"), true},
                             {QStringLiteral("DMX Universe"), QStringLiteral("5")}},
                            2, {}, 16, rig.usb(),
                            rig.announcedType(), rig.artNet());
        RDM_AutoIncrement table(run.get());
        table.onUpdateModel();
        table.visibilityChange(true);
        const qint64 logMark = TestLog::mark();
        table.clickedOnCell(0);
        QTRY_VERIFY_WITH_TIMEOUT(!table.updateStatus(), kWait);
        QVERIFY(!TestLog::since(logMark).contains("ArtAddress answer not awaited"));
        table.nextFixture();
        table.clickedOnCell(1);
        QTRY_VERIFY_WITH_TIMEOUT(!table.updateStatus(), kWait);
        QCOMPARE(run->autoIncrementRows()[0].writeFailure, QStringLiteral("0x7ff440000031: no answer to DMX Universe"));
        QCOMPARE(run->autoIncrementRows()[1].writeFailure, QStringLiteral("0x7ff440000032: no answer to DMX Universe"));
        QVERIFY(!run->autoIncrementRows()[0].done);
        QVERIFY(!run->autoIncrementRows()[1].done);
        QVERIFY(TestLog::since(logMark).contains("ArtAddress answer not awaited: node 127.0.0.10"));
        QTRY_COMPARE_WITH_TIMEOUT(rig.node->receivedCount(RDM_ARTNET_Communication::kOpAddress), 2, kWait);
    }

    // IGNORE after rows were written: each written row stays linked to the fixture that
    // took it (or to none once that fixture is dropped), keeps its Done mark, and the
    // hand-back and the walks once the run is done light the fixture the row went to.
    void ignoreAfterWrites()
    {
        const auto bench = cableRun({{QStringLiteral("Fixture ID"), QStringLiteral("1"), true}}, 3);
        QVERIFY(bench);
        RDM_TemplateApply *run = bench->run.get();
        RDM_AutoIncrement &table = *bench->table;
        const auto lit = [&bench] { return bench->lit(); };
        // The second fixture takes the first row, the first fixture the second row.
        table.nextFixture();
        QVERIFY2(bench->write(0), qPrintable(table.lastRefusal()));
        QCOMPARE(lit(), CableRun::uid(0));
        QVERIFY2(bench->write(1), qPrintable(table.lastRefusal()));
        QCOMPARE(lit(), CableRun::uid(2));
        // The first fixture, already written, is dropped from the run.
        table.nextFixture();
        QCOMPARE(lit(), CableRun::uid(0));
        table.ignoreFixture();
        QCOMPARE(run->fixtures().size(), 2);
        QVERIFY(run->autoIncrementRows()[0].done);
        QVERIFY2(run->autoIncrementRows()[1].done, "the dropped fixture was written: its row stays done");
        QVERIFY(table.data(table.index(1, 7), RDM_AutoIncrement::ParameterValueRole).toBool());
        QCOMPARE(run->autoIncrementRows()[0].fixtureIndex, 0);
        QVERIFY(run->autoIncrementRows()[1].fixtureIndex < 0);
        // The last fixture takes the last row: every row is done, and the fixture of
        // the first row lights up with the first row current.
        QCOMPARE(lit(), CableRun::uid(1));
        table.nextFixture();
        QCOMPARE(lit(), CableRun::uid(2));
        QVERIFY2(bench->write(2), qPrintable(table.lastRefusal()));
        QVERIFY(table.doneStatus());
        QCOMPARE(lit(), CableRun::uid(1));
        QCOMPARE(table.getCurrentTableRowIndex(), 0);
        // The done walk steps over the row whose fixture was dropped, both ways.
        table.nextFixture();
        QCOMPARE(lit(), CableRun::uid(2));
        QCOMPARE(table.getCurrentTableRowIndex(), 2);
        table.nextFixture();
        QCOMPARE(lit(), CableRun::uid(1));
        QCOMPARE(table.getCurrentTableRowIndex(), 0);
        table.prevFixture();
        QCOMPARE(lit(), CableRun::uid(2));
        QCOMPARE(table.getCurrentTableRowIndex(), 2);
        QVERIFY(table.doneStatus());
    }

    // A rig of a few hundred fixtures renamed into one label pattern, patched and
    // numbered row by row, with a fixture dropped now and then (IGNORE, then NEXT to the
    // fixture after it): each fixture holds the values of the row it was given, no two
    // fixtures hold the same label, address or ID, the rows the dropped fixtures would
    // have taken stay unwritten, and DONE comes once every remaining fixture is written.
    void aRigOfHundredsGetsOneRowEach()
    {
        constexpr int kFixtures = 300;
        const auto bench = cableRun({{QStringLiteral("Fixture Label"), QStringLiteral("Truss 1"), true},
                                     {QStringLiteral("DMX Start Address"), QStringLiteral("1"), true},
                                     {QStringLiteral("DMX Universe"), QStringLiteral("1")},
                                     {QStringLiteral("Fixture ID"), QStringLiteral("1"), true}},
                                    kFixtures);
        QVERIFY(bench);
        RDM_TemplateApply *run = bench->run.get();
        RDM_AutoIncrement &table = *bench->table;
        QCOMPARE(table.rowCount(), kFixtures);
        QList<qint64> dropped;
        int row = 0;
        while (!table.doneStatus()) {
            QVERIFY(row < kFixtures);
            const qint64 lit = bench->lit();
            if ((lit - CableRun::uid(0)) % 50 == 49 && !dropped.contains(lit)) {
                dropped.append(lit);
                table.ignoreFixture();
                table.nextFixture();
                QVERIFY(bench->lit() != lit);
                continue;
            }
            QVERIFY2(bench->write(row), qPrintable(table.lastRefusal()));
            ++row;
        }
        QCOMPARE(dropped.size(), kFixtures / 50);
        QCOMPARE(run->fixtures().size(), kFixtures - dropped.size());
        QCOMPARE(row, kFixtures - dropped.size());
        const QList<AutoIncrementRow> &rows = run->autoIncrementRows();
        QSet<QString> labels;
        QSet<QByteArray> ids;
        QSet<std::pair<int, int>> patches;
        std::lock_guard<std::recursive_mutex> lock(bench->rig.mutex());
        for (int i = 0; i < run->fixtures().size(); ++i) {
            const ApplyFixture &f = run->fixtures()[i];
            QVERIFY(f.done);
            QVERIFY(f.row >= 0 && f.row < kFixtures);
            const AutoIncrementRow &r = rows[f.row];
            QVERIFY(r.done);
            const SimSubDevice &d = bench->rig.find(f.uid)->device(0);
            QCOMPARE(d.label, r.label);
            QCOMPARE(d.dmxAddress, quint16(r.dmxStartAddress));
            QCOMPARE(d.values.value(P::FIXTURE_ID),
                     QByteArray(1, char(r.fixtureId >> 8)) + QByteArray(1, char(r.fixtureId & 0xff)));
            labels.insert(d.label);
            ids.insert(d.values.value(P::FIXTURE_ID));
            patches.insert({r.dmxUniverse, r.dmxStartAddress});
        }
        QCOMPARE(labels.size(), run->fixtures().size());
        QCOMPARE(ids.size(), run->fixtures().size());
        QCOMPARE(patches.size(), run->fixtures().size());
        for (int r = row; r < kFixtures; ++r)
            QVERIFY(!rows[r].done);
        for (qint64 uid : std::as_const(dropped))
            QCOMPARE(bench->rig.find(uid)->requestCount(P::DEVICE_LABEL, SimRdm::SET_COMMAND), 0);
    }

    // IGNORE once every row is written: the walk back lands on a fixture after the
    // dropped one, and that fixture stays the lit one (and the one a click writes).
    void ignoreOnceDone()
    {
        const auto bench = cableRun({{QStringLiteral("Fixture ID"), QStringLiteral("1"), true}}, 3);
        QVERIFY(bench);
        RDM_AutoIncrement &table = *bench->table;
        const auto lit = [&bench] { return bench->lit(); };
        // The rows go to the fixtures in reverse order.
        for (int row = 2; row >= 0; --row)
            QVERIFY2(bench->write(row), qPrintable(table.lastRefusal()));
        QVERIFY(table.doneStatus());
        QCOMPARE(lit(), CableRun::uid(2));
        table.nextFixture();
        QCOMPARE(lit(), CableRun::uid(1));
        QCOMPARE(table.getCurrentTableRowIndex(), 1);
        table.ignoreFixture();
        QCOMPARE(bench->run->fixtures().size(), 2);
        QCOMPARE(lit(), CableRun::uid(2));
        QCOMPARE(table.getCurrentTableRowIndex(), 0);
        for (int row = 0; row < 3; ++row)
            QVERIFY(bench->run->autoIncrementRows()[row].done);
        QVERIFY(table.doneStatus());
        QSignalSpy identify(&table, &RDM_AutoIncrement::setRDMParameter);
        table.resentIdentify();
        QCOMPARE(identify.size(), 1);
        QCOMPARE(identify.last()[0].value<SetRDMParameter>().deviceList.firstKey(), CableRun::uid(2));
    }

    void leftDuringAWrite()
    {
        const auto bench = cableRun({{QStringLiteral("Fixture Label"), QStringLiteral("Wing 1"), true}}, 2,
                                    {SimFault{SimFault::FailFirstN, P::DEVICE_LABEL, 1, 0}});
        QVERIFY(bench);
        SimLinkRig &rig = bench->rig;
        RDM_TemplateApply *run = bench->run.get();
        RDM_AutoIncrement &table = *bench->table;
        connect(&table, &RDM_AutoIncrement::updateTimer, &table, &RDM_AutoIncrement::setTimer);
        table.clickedOnCell(0);
        QVERIFY(table.updateStatus());
        table.visibilityChange(false);
        QSignalSpy sent(&table, &RDM_AutoIncrement::setRDMParameter);
        QSignalSpy timer(&table, &RDM_AutoIncrement::updateTimer);
        QTRY_VERIFY_WITH_TIMEOUT(!table.updateStatus(), kWait);
        QVERIFY(run->autoIncrementRows()[0].done);
        for (const QList<QVariant> &args : std::as_const(sent))
            QVERIFY(args[0].value<SetRDMParameter>().pid != RDM_Pid::held(P::IDENTIFY_DEVICE));
        QCOMPARE(timer.size(), 0);
        QVERIFY(!table.identifyTimerActive());
        QCOMPARE(table.getLastRowIndex(), -1);
        {
            std::lock_guard<std::recursive_mutex> lock(rig.mutex());
            QCOMPARE(rig.find(0x7FF440000031LL)->device(0).label, QStringLiteral("Wing 1"));
        }
        // Shown again, the first fixture is lit as on every show.
        table.visibilityChange(true);
        QCOMPARE(table.getLastRowIndex(), 0);
        QVERIFY(table.identifyTimerActive());
    }
};

QTEST_GUILESS_MAIN(TestRDM_AutoIncrement)
#include "tst_RDM_AutoIncrement.moc"
