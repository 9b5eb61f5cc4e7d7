// The RDM page's parameter table: its 99 columns against the column list the page was
// designed with, the text of every kind of cell, the editors' lists, the per-user
// widths, the page's lookups and the CSV export.
#include <QtTest>

#include <QAbstractItemModelTester>
#include <QMetaEnum>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "rdm/table/ColumnWidthStore.h"
#include "rdm/table/RDM_ParameterTableModel.h"
#include "rdm/table/RDM_Table_Parameters.h"
#include "hub/RDM_MetaTypes.h"
#include "RdmRecordBuilder.h"
#include "TestEnvironment.h"

// One namespace per test file: the area's test files are compiled together.
namespace tst_RDM_ParameterTableModel {

using Model = RDM_ParameterTableModel;
using P = RDM_Table_Parameters;
using B = RdmRecordBuilder;

namespace {
// A 48-bit RDM UID whose cell text is "0x00a100000001". Other fixtures are kUid + 1, + 2 and + 3;
// kUid + 9 stands for a fixture that the table does not hold.
constexpr qint64 kUid = 0x00A100000001LL;

// One expected column. Its place in kTyped is the column number, so a row inserted or moved here
// shifts the expectation for every column after it.
struct TypedColumn
{
    // Compared with the enumeration's key at the same position, so spelling and letter case count:
    // "Power_Limit_ID" and "POWER_STATE_ID" are written as the enumeration writes them.
    const char *name;
    // The heading as shown on screen, including its line breaks and the blanks beside them.
    // exportHeaders() is expected to fold those into single blanks.
    const char *header;
    const char *tab;  // "*" every tab, "" none
    // The width before the user has changed anything. The "EOD" columns that end a group have 0,
    // which also keeps them out of the rule that raises narrow widths to 50.
    int width;
};

// The columns as the page was designed: name, header, tab, default width.
const TypedColumn kTyped[] = {
    {"Connection_ID", "Connection", "*", 157},
    {"MANUFACTURER_ID", "Manufacturer", "*", 157},
    {"MODEL_ID", "Model", "*", 164},
    {"LABEL_ID", "Label", "*", 92},
    {"FIXTURE_ID_ID", "Fixture ID", "*", 148},
    {"MODE_ID", "Mode", "Patch", 148},
    {"UNIVERSE_ID", "Universe", "*", 148},
    {"ADDRESS_ID", "Address", "*", 150},
    {"LAST_USED_ADDRESS_ID", "Last Used", "Patch", 84},
    {"COMPACT_MODE_VOSK_ID", "Compact Mode\n Vosk", "Patch", 149},
    {"PAN_INVERT_ID", "Pan Invert", "Patch", 88},
    {"TILT_INVERT_ID", "Tilt Invert", "Patch", 88},
    {"PAN_TILT_SWAP_ID", "Pan/Tilt\nSwap", "Patch", 88},
    {"PIXEL_FLIP_MODE_ID", "Pixel Flip\n Mode", "Patch", 110},
    {"IP_ADDRESS_ID", "IP Address", "Patch", 161},
    {"SUBNET_MASK_ID", "Subnet mask", "Patch", 223},
    {"EOD_PATCH_ID", "EOD Patch", "", 0},
    {"DMX_UCM_SHOW_ID_ID", "SHoW ID", "UCM", 130},
    {"DMX_UCM_SHOW_KEY_ID", "SHoW Key", "UCM", 130},
    {"DMX_UCM_RF_OUTPUT_POWER_ID", "Output Power", "UCM", 160},
    {"DMX_UCM_ANTENNA_TYPE_ID", "Antenna Type", "UCM", 160},
    {"DMX_UCM_CONNECTION_STATE_ID", "Connection State", "UCM", 160},
    {"DMX_UCM_MODULE_MANUFACTURER_ID", "Module Manufacturer", "UCM", 160},
    {"DMX_UCM_MODULE_MODEL_ID", "Module Model", "UCM", 160},
    {"DMX_UCM_MODULE_FIRMWARE_ID", "Module Firmware", "UCM", 160},
    {"EOD_UCM_ID", "EOD UCM", "", 0},
    {"DIMMER_CURVE_ID", "Dimmer Curve", "Light & Color", 130},
    {"COLOR_MODE_ID", "Color Mode", "Light & Color", 130},
    {"COLOR_OUTPUT_MODE_ID", "Output Mode", "Light & Color", 130},
    {"MANUAL_CTC_ID", "Manual CTC", "Light & Color", 130},
    {"MANUAL_TINT_ID", "Manual TINT", "Light & Color", 130},
    {"KEYLIGHT_CALIBRATION_ID", "Keylight Calibration", "Light & Color", 155},
    {"GOBO_CT_CORRECTION_ID", "Gobo CT Correction", "Light & Color", 155},
    {"END_COMPENSATION_ID", "End Compensation", "Light & Color", 155},
    {"VIDEO_TRACKING_ID", "Video Tracking", "Light & Color", 140},
    {"STROBE_BEHAVIOR_ID", "Strobe Behavior", "Light & Color", 140},
    {"TUNGSTEN_MODE_ID", "Tungsten Emulator", "Light & Color", 146},
    {"EOD_LIGHTCOLOR_ID", "EOD LightColor", "", 0},
    {"FOLLOW_SPOT_MODE_ID", "FollowSpot\n Mode", "Control", 113},
    {"PAN_TILT_SPEED_ID", "Pan/Tilt\n Speed", "Control", 113},
    {"EFFECTS_SPEED_ID", "Effects Speed", "Control", 121},
    {"EFFECTS_SHORTCUTS_ID", "Effects Shortcuts", "Control", 129},
    {"FOCUS_TRACKING_ID", "Focus Tracking", "Control", 128},
    {"FRAMING_MODE_ID", "Framing Mode", "Control", 128},
    {"HYPER_ZOOM_ID", "Hyper Zoom", "Control", 133},
    {"COOLING_MODE_ID", "Cooling Mode", "Control", 125},
    {"STUDIO_MODE_ID", "Studio Mode", "Control", 133},
    {"BEAM_SHAPER_ID", "BeamShaper", "Control", 133},
    {"EXTRA_BLACKOUT_ID", "Extra Blackout", "Control", 125},
    {"EOD_CONTROL_ID", "EOD Control", "", 0},
    {"DISPLAY_AUTO_OFF_ID", "Display", "Display", 137},
    {"DISPLAY_SHOW_ERRORS_ID", "Display\nShow Error", "Display", 148},
    {"DISPLAY_INVERT_ID", "Display\nRotation", "Display", 136},
    {"DISPLAY_LEVEL_ID", "Display\nIntensity", "Display", 150},
    {"DISPLAY_CONTRAST_ID", "Display\nContrast", "Display", 150},
    {"EOD_DISPLAY_ID", "EOD Display", "", 0},
    {"Power_Limit_ID", "Power Limit", "Power", 180},
    {"HIBERNATION_ID", "Hibernation", "Power", 120},
    {"DMX_Lost_Mode_ID", " DMX\nLost Mode", "Power", 180},
    {"STANDALONE_MODE_ID", "Stand-Alone\nMode", "Power", 180},
    {"RESET_VIA_DMX_ID", "Reset Via\n DMX", "Power", 130},
    {"LAMP_OFF_VIA_DMX_ID", "Lamp Off\nvia DMX", "Power", 141},
    {"LAMP_ON_MODE_ID", "Lamp On\nMode", "Power", 150},
    {"LAMP_STATE_ID", "Lamp\nState", "Power", 140},
    {"POWER_STATE_ID", "Power\nState", "Power", 162},
    {"DC_OUTPUT_1_ID", "DC \nOutput 1", "Power", 162},
    {"DC_OUTPUT_2_ID", "DC \nOutput 2", "Power", 162},
    {"DC_OUTPUT_3_ID", "DC \nOutput 3", "Power", 162},
    {"DC_OUTPUT_4_ID", "DC \nOutput 4", "Power", 162},
    {"EOD_POWER_ID", "EOD Power", "", 0},
    {"AUTO_EMPTY_WATER_ID", "Auto Empty\nWater", "Outdoor", 152},
    {"EOD_OUTDOOR_ID", "EOD Outdoor", "", 0},
    {"ENABLE_PAN_TILT_LIMITS_ID", "Enable\nPan/Tilt Limits", "Pan/Tilt Limits", 160},
    {"PAN_LIMIT_MIN_ID", "Pan Limit Min", "Pan/Tilt Limits", 151},
    {"PAN_LIMIT_MAX_ID", "Pan Limit Max", "Pan/Tilt Limits", 151},
    {"TILT_LIMIT_MIN_ID", "Tilt Limit Min", "Pan/Tilt Limits", 151},
    {"TILT_LIMIT_MAX_ID", "Tilt Limit Max", "Pan/Tilt Limits", 151},
    {"EOD_PAN_TILT_ID", "EOD PanTilt", "", 0},
    {"SERIAL_NUMBER_ID", "Serial Number", "Details", 129},
    {"UID_ID", "UID", "Details", 134},
    {"MAC_ADDRESS_ID", "MAC Address", "Details", 153},
    {"PROTOCOL_VERSION_ID", "Protocol\nVersion", "Details", 116},
    {"DEVICE_MODEL_ID", "Device Model\nID", "Details", 134},
    {"ARTNET_OEM_ID", " Art-Net \nOEM Code", "Details", 134},
    {"PRODUCT_CATEGORY_ID", "Product\nCategory", "Details", 164},
    {"FIRMWARE_VERSION_ID", "Firmware\nVersion", "Details", 148},
    {"LATEST_FIRMWARE_ID", "Latest\nFirmware", "Details", 148},
    {"SUB_DEVICE_COUNT_ID", "Sub-Device\nCount", "Details", 138},
    {"EOD_DETAILS_ID", "EOD Details", "", 0},
    {"STATUS_ID", "Status", "Service", 85},
    {"DEVICE_HOURS_ID", "Device\nHours", "Service", 95},
    {"DEVICE_HOURS_TOTAL_ID", "Device Hours\nTotal", "Service", 95},
    {"LAMP_HOURS_ID", "Lamp\nHours", "Service", 98},
    {"LAMP_HOURS_TOTAL_ID", "Lamp Hours\nTotal", "Service", 98},
    {"LAMP_STRIKES_ID", "Lamp\nStrikes", "Service", 94},
    {"POWER_CYCLES_ID", "Power\nCycles", "Service", 89},
    {"POWER_CYCLES_TOTAL_ID", "Power Cycles\nTotal", "Service", 89},
    {"FIXTURE_LENGTH_ID", "Pixel Qty", "Service", 150},
    {"EOD_SERVICE_ID", "EOD Service", "", 0},
};

// Lets a test choose the view's selected cells (the page's clicks keep them).
class SelectableModel : public Model
{
public:
    using Model::Model;
    // Writes the inherited selection members directly, without any signal. The rows are not
    // checked against the table, which lets sensorFetch() select row 5 in a table of two.
    void select(int column, const QList<int> &rows)
    {
        m_selectedColumn = column;
        m_selectedRows = rows;
    }
};

// The key carries the column number but no tab, which is why a width set on one tab is read back
// on the others. Column 5 gives "column_width/RDM_Width-5".
QString widthKey(int column)
{
    return QStringLiteral("column_width/RDM_Width-%1").arg(column);
}

// Each call opens a settings object that lives until the end of the calling statement. QSettings
// objects on the same file share their state within a process, so a value written here is seen by
// the model at once, and the model's writes are seen here.
QSettings widthStore()
{
    // These two names choose the file, so they have to be the ones the model's width store uses.
    // With other names widths() would look into a file that the model does not write.
    return QSettings(QStringLiteral("pellam"), QStringLiteral("orbanis"));
}

// Returns the marker "<missing>" when the file cannot be opened, so that a file that was not
// written differs from an empty one. exportEmptyTable() depends on this, because it expects an
// existing file of zero bytes.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Exports and returns the status the model reported.
QString exportTo(Model &model, const QString &url)
{
    // The spy has to exist before the export starts. No event loop runs between the export and the
    // count, so the status must arrive while exportCSV() is still running.
    QSignalSpy status(&model, &Model::exportStatus);
    model.exportCSV(url);
    // Exactly one status per export is part of the contract. With none or several, the returned
    // text gives the number, as in "<2 statuses>", so the caller's failed comparison shows what
    // happened.
    return status.count() == 1 ? status.first().first().toString() : QStringLiteral("<%1 statuses>").arg(status.count());
}

// Curve 2 of three, the second curve's description not read.
RDM_ConfigParameters curveNameLost()
{
    // The builder gets only the two names that were read. "S" belongs to curve 3 but stands second
    // in the list, so looking up curve 2 by position would show the wrong name.
    RDM_ConfigParameters r = RdmRecordBuilder(kUid).curveList(2, {"Linear", "S"});
    // A count of 3 against two names is how the model can tell that a name is missing. Without
    // this line the record would be a complete list of two curves.
    r.dimmerCurve.value.count = 3;
    return r;
}
} // namespace

// Each slot builds its own model, so no rows pass from one test to the next. The stored widths are
// the state they share, and init() empties those. A slot with a matching _data slot runs once for
// each row of that table.
class TestRDM_ParameterTableModel : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before the first test. The record type travels through test tables, QFETCH and
    // signals, all of which rely on Qt's type system.
    void initTestCase() { RDM_MetaTypes::registerAll(); }
    // Runs before every test function and every data row. Reading a width can write a corrected
    // value back to the store, so without the clearing columnsAsDesigned() could meet widths left
    // by widths() or by an earlier run.
    void init() { widthStore().clear(); }

    // Names, headers, tabs and default widths of all 99 columns; the enumeration the
    // pages use carries the same names in the same order.
    void columnsAsDesigned()
    {
        Model model;
        QCOMPARE(model.columnCount(), 99);
        // Checked before the loop, because the loop indexes kTyped up to 98 and a shorter table
        // would be read past its end.
        QCOMPARE(int(std::size(kTyped)), 99);
        const QMetaEnum names = QMetaEnum::fromType<P::RDM_Parameters>();
        QCOMPARE(names.keyCount(), 99);
        for (int col = 0; col < 99; ++col) {
            const TypedColumn &t = kTyped[col];
            const QString what = QString::number(col);
            QCOMPARE(QString::fromLatin1(names.key(col)), QString::fromLatin1(t.name));
            // Key position and value must agree, since the enumerators are used directly as column
            // numbers. An enumerator with an explicit value or an alias would break this even if
            // the names still matched.
            QCOMPARE(names.value(col), col);
            QCOMPARE(model.headerData(col, Qt::Horizontal, Qt::DisplayRole).toString(),
                     QString::fromUtf8(t.header).replace(QLatin1String("\\n"), QLatin1String("\n")));
            // The heading does not depend on the role: an arbitrary role such as 42 must give the
            // same text as role 0.
            QCOMPARE(model.headerData(col, Qt::Horizontal, 42), model.headerData(col, Qt::Horizontal, 0));
            // The width is asked for on the Patch tab even for columns that Patch does not show,
            // because the default belongs to the column and not to the tab.
            QCOMPARE(model.getColumnWidth(QStringLiteral("Patch"), col), t.width);
            const QString tab = QString::fromLatin1(t.tab);
            // Counts how many of the ten tabs show this column. For "*" and "" columns this count
            // is the only check, as the comparison inside the loop is for columns with a single
            // named tab.
            int shownIn = 0;
            for (const char *t : {"Patch", "UCM", "Light & Color", "Control", "Display", "Power", "Outdoor",
                                  "Pan/Tilt Limits", "Details", "Service"}) {
                const QString title = QString::fromLatin1(t);
                const bool in = model.tabColumns(title).contains(col);
                shownIn += in;
                if (tab != QLatin1String("*") && !tab.isEmpty())
                    QVERIFY2(in == (title == tab), qPrintable(what + title));
            }
            // A "*" column is expected in 10 tabs, an end-of-group column in 0 and a column with a
            // named tab in 1. LABEL_ID therefore counts 10, EOD_PATCH_ID 0 and IP_ADDRESS_ID 1.
            QCOMPARE(shownIn, tab == QLatin1String("*") ? (col == 5 ? 1 : 10) : tab.isEmpty() ? 0 : 1);
        }
        // Sections outside 0 to 98 and the vertical header give an invalid QVariant, not an empty
        // text.
        QVERIFY(!model.headerData(99, Qt::Horizontal, Qt::DisplayRole).isValid());
        QVERIFY(!model.headerData(-1, Qt::Horizontal, Qt::DisplayRole).isValid());
        QVERIFY(!model.headerData(0, Qt::Vertical, Qt::DisplayRole).isValid());
        QCOMPARE(model.headerData(50, Qt::Horizontal, Qt::UserRole).toString(), QStringLiteral("Display"));
    }

    void exportHeaders()
    {
        Model model;
        // The list keeps its "EOD" entries, so it can be indexed by column number. The export
        // leaves those columns out, and exportField() uses these texts to work out how many were
        // skipped.
        QCOMPARE(model.exportHeaders().size(), 99);
        // A line break and the blanks around it become one blank: "Compact Mode\n Vosk" turns into
        // "Compact Mode Vosk".
        QCOMPARE(model.exportHeaders().at(P::COMPACT_MODE_VOSK_ID), QStringLiteral("Compact Mode Vosk"));
        // Blanks at the ends go as well: " Art-Net \nOEM Code" loses its leading blank, and its
        // blank plus line break count as one.
        QCOMPARE(model.exportHeaders().at(P::ARTNET_OEM_ID), QStringLiteral("Art-Net OEM Code"));
        QCOMPARE(model.exportHeaders().at(P::DMX_Lost_Mode_ID), QStringLiteral("DMX Lost Mode"));
        QCOMPARE(model.exportHeaders().at(P::DC_OUTPUT_1_ID), QStringLiteral("DC Output 1"));
    }

    void tabSets_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QList<int>>("columns");
        // The columns marked "*" in kTyped, which every known tab shows first. Column 5, Mode, is
        // missing because only Patch has it, and there it sits between 4 and 6, so the Patch row
        // is written out in full.
        const QList<int> lead{0, 1, 2, 3, 4, 6, 7};
        QTest::newRow("Patch") << "Patch" << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
        // The numbers skipped between one tab and the next, 16, 25, 37, 49, 55, 69, 71, 77, 88 and
        // 98, are the end-of-group columns, which no tab shows.
        QTest::newRow("UCM") << "UCM" << lead + QList<int>{17, 18, 19, 20, 21, 22, 23, 24};
        QTest::newRow("Light & Color") << "Light & Color" << lead + QList<int>{26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36};
        QTest::newRow("Control") << "Control" << lead + QList<int>{38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48};
        QTest::newRow("Display") << "Display" << lead + QList<int>{50, 51, 52, 53, 54};
        QTest::newRow("Power") << "Power" << lead + QList<int>{56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68};
        QTest::newRow("Outdoor") << "Outdoor" << lead + QList<int>{70};
        QTest::newRow("Pan/Tilt Limits") << "Pan/Tilt Limits" << lead + QList<int>{72, 73, 74, 75, 76};
        QTest::newRow("Details") << "Details" << lead + QList<int>{78, 79, 80, 81, 82, 83, 84, 85, 86, 87};
        QTest::newRow("Service") << "Service" << lead + QList<int>{89, 90, 91, 92, 93, 94, 95, 96, 97};
        // An unknown title gives an empty list. getCurrentPosWidth() treats the same title
        // differently and walks the Service columns.
        QTest::newRow("unknown") << "Nothing" << QList<int>{};
    }
    void tabSets()
    {
        QFETCH(QString, tab);
        QFETCH(QList<int>, columns);
        QCOMPARE(Model().tabColumns(tab), columns);
    }

    void nextColumnInTab_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<int>("index");
        // The direction of the step: 1 goes to the tab's next column and 0 to the one before it.
        // It is not a distance, so 0 does not mean "stay".
        QTest::addColumn<int>("increment");
        QTest::addColumn<int>("expected");
        // Power shows 0 to 4, 6, 7 and then 56 onwards, so the step after Address jumps over the
        // columns of the other tabs.
        QTest::newRow("Power after Address") << "Power" << 7 << 1 << 56;
        // Both ends hold: a step back from the first column gives 0 again, and in the next row a
        // step forward from Outdoor's last column stays at 70.
        QTest::newRow("Power before first") << "Power" << 0 << 0 << 0;
        QTest::newRow("Outdoor after last") << "Outdoor" << 70 << 1 << 70;
        // On Patch the column before Mode (5) is Fixture ID (4). Patch is the one tab where 5 can
        // be a starting point.
        QTest::newRow("Patch before Mode") << "Patch" << 5 << 0 << 4;
        QTest::newRow("unknown tab walks Service") << "Nothing" << 89 << 1 << 90;
        // Column 30 is not shown on Display. A column without a position in the tab gives 0 in
        // both directions, not the nearest column that is shown.
        QTest::newRow("absent, forward") << "Display" << 30 << 1 << 0;
        QTest::newRow("absent, back") << "Display" << 30 << 0 << 0;
    }
    void nextColumnInTab()
    {
        QFETCH(QString, tab);
        QFETCH(int, index);
        QFETCH(int, increment);
        QFETCH(int, expected);
        QCOMPARE(Model().getCurrentPosWidth(tab, index, increment), expected);
    }

    // Stored widths: one per column for every tab, raised to 50 below that, the
    // in-memory width for a stored 0, and the Display tab's hidden power-state column.
    void widths()
    {
        Model model;
        // Column 16 ends the Patch group. Its width stays 0 and is not raised to 50, otherwise a
        // hidden column would take up room.
        QCOMPARE(model.getColumnWidth(QStringLiteral("Patch"), 16), 0);
        QCOMPARE(model.getColumnWidth(QStringLiteral("Patch"), 99), 0);
        QCOMPARE(model.getColumnWidth(QStringLiteral("Patch"), -1), 0);
        // Column numbers outside the table are ignored on writing too, and the two checks below
        // make sure that no stray key reaches the settings file.
        model.setColumnWidth(QStringLiteral("Patch"), 99, 70);
        model.setColumnWidth(QStringLiteral("Patch"), -1, 70);
        QVERIFY(!widthStore().contains(widthKey(99)));
        QVERIFY(!widthStore().contains(widthKey(-1)));

        // Setting stores the number as it is; the correction happens on reading. So 30 is in the
        // store first, the read returns 50, and that read also writes 50 back.
        model.setColumnWidth(QStringLiteral("Patch"), 5, 30);
        QCOMPARE(widthStore().value(widthKey(5)).toInt(), 30);
        QCOMPARE(model.getColumnWidth(QStringLiteral("Patch"), 5), 50);
        QCOMPARE(widthStore().value(widthKey(5)).toInt(), 50);
        // Negative widths follow the same rule as narrow ones. The value is set on Patch and read
        // on UCM, which also shows that the tabs share one stored width.
        model.setColumnWidth(QStringLiteral("Patch"), 6, -20);
        QCOMPARE(model.getColumnWidth(QStringLiteral("UCM"), 6), 50);

        // A width from a hand-edited file beyond any screen is taken as the widest.
        widthStore().setValue(widthKey(7), 2147483647);
        // The upper limit works like the lower one: the read returns the limited width and
        // replaces the stored number, so the oversized value is gone from the file afterwards.
        QCOMPARE(model.getColumnWidth(QStringLiteral("Patch"), 7), ColumnWidthStore::kMaximumWidth);
        QCOMPARE(widthStore().value(widthKey(7)).toInt(), ColumnWidthStore::kMaximumWidth);

        // A stored 0 counts as "no width" and not as a narrow one. Column 14 therefore returns to
        // its 161 instead of being raised to 50, and 161 is written back.
        widthStore().setValue(widthKey(14), 0);
        QCOMPARE(model.getColumnWidth(QStringLiteral("Patch"), 14), 161);
        QCOMPARE(widthStore().value(widthKey(14)).toInt(), 161);

        model.setColumnWidth(QStringLiteral("Details"), 1, 210);
        for (const char *tab : {"Patch", "UCM", "Service"})
            QCOMPARE(model.getColumnWidth(QString::fromLatin1(tab), 1), 210);
        QCOMPARE(Model().getColumnWidth(QStringLiteral("Patch"), 1), 210);  // outlives the model

        // Column 64 is the power state, which belongs to the Power tab. Asked for on Display it
        // has the fixed width 1, whatever is stored, and a width set for it there is dropped
        // without touching Power's 162.
        QCOMPARE(model.getColumnWidth(QStringLiteral("Display"), 64), 1);
        model.setColumnWidth(QStringLiteral("Display"), 64, 300);
        QVERIFY(!widthStore().contains(widthKey(64)));
        QCOMPARE(model.getColumnWidth(QStringLiteral("Power"), 64), 162);
        model.setColumnWidth(QStringLiteral("Power"), 64, 300);
        QCOMPARE(model.getColumnWidth(QStringLiteral("Power"), 64), 300);
        QCOMPARE(model.getColumnWidth(QStringLiteral("Display"), 64), 1);

        // The store is the per-user one of the isolated settings folder.
        const QString file = widthStore().fileName();
        // Makes sure the test works on the isolated folder. If the path were outside it, init()
        // would be clearing the real settings of whoever runs the tests.
        QVERIFY2(file.startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")), qPrintable(file));
        QVERIFY(QFile::exists(file));
    }

    // Role 1 of one cell: the text (or number) for a stored value, valid or not.
    void cellText_data()
    {
        QTest::addColumn<RDM_ConfigParameters>("record");
        QTest::addColumn<int>("column");
        QTest::addColumn<QVariant>("expected");
        // Taking the record by const reference lets the builder convert itself at the call. Where
        // rows are streamed straight into newRow() no such conversion takes place, because the
        // operator takes the type as it is, so those tables call build().
        auto row = [](const char *name, const RDM_ConfigParameters &r, int column, const QVariant &expected) {
            QTest::newRow(name) << r << column << expected;
        };
        const QString na = QStringLiteral("N/A");
        // A valid flag decides between "N/A" and a value. A fixture that has not answered shows
        // "N/A", while an answer the model has no text for shows an empty cell or a number.
        row("fresh record: label", B(kUid), P::LABEL_ID, na);
        row("fresh record: fixture id", B(kUid), P::FIXTURE_ID_ID, na);
        row("fresh record: hours", B(kUid), P::DEVICE_HOURS_ID, na);
        row("end of group", B(kUid), P::EOD_PATCH_ID, na);
        row("end of group after all", B(kUid), P::EOD_SERVICE_ID, na);
        row("connection", B(kUid).connection("Art-Net"), P::Connection_ID, "Art-Net");
        row("manufacturer UTF-8", B(kUid).manufacturer(QStringLiteral("T\u00f6vrek")), P::MANUFACTURER_ID, QStringLiteral("T\u00f6vrek"));
        // Forty letters come back as thirty-two, the length RDM allows for such a text.
        row("model 32 bytes", B(kUid).model(QString(40, QLatin1Char('m'))), P::MODEL_ID, QString(32, QLatin1Char('m')));
        row("label", B(kUid).text(P::LABEL_ID, "Left; front"), P::LABEL_ID, "Left; front");
        // Fixture ID and address are numbers while the universe is text. cellText() compares the
        // types too, so turning 512 into "512" fails the test.
        row("fixture id int", B(kUid).value(P::FIXTURE_ID_ID, 65535), P::FIXTURE_ID_ID, 65535);
        // Built from three parts: the chosen personality's number, its name and its footprint.
        // Personality 3 takes the third entry of both lists.
        row("mode text", B(kUid).modes(3, {"A", "B", "Standard"}, {1, 2, 24}), P::MODE_ID, "3: Standard 24ch");
        row("universe", B(kUid).universe(7), P::UNIVERSE_ID, "7");
        row("address int", B(kUid).address(512), P::ADDRESS_ID, 512);
        // Last used: address + footprint - 1, carried into the next universe past 512.
        const QStringList one{"M"};
        // 1 + 24 - 1 = 24, which fits into the universe, so no universe number is put in front.
        row("last used 1+24", B(kUid).address(1).modes(1, one, {24}).universe(1), P::LAST_USED_ADDRESS_ID, "24");
        row("last used 512+1", B(kUid).address(512).modes(1, one, {1}).universe(1), P::LAST_USED_ADDRESS_ID, "512");
        // 505 + 16 - 1 = 520. That is 8 past the 512 slots of universe 3, so the cell names
        // universe 4 and slot 8.
        row("last used 505+16 u3", B(kUid).address(505).modes(1, one, {16}).universe(3), P::LAST_USED_ADDRESS_ID, "(4) 8");
        // A footprint of 0 gives 1 + 0 - 1 = 0, shown as it comes out and not replaced by "N/A".
        row("last used 1+0", B(kUid).address(1).modes(1, one, {0}).universe(1), P::LAST_USED_ADDRESS_ID, "0");
        // 512 + 513 - 1 = 1024, exactly two full universes. The last slot is 512 of the next
        // universe, not slot 0 of the one after, so the division has to work on 1023 and add 1
        // afterwards.
        row("last used 512+513", B(kUid).address(512).modes(1, one, {513}).universe(2), P::LAST_USED_ADDRESS_ID, "(3) 512");
        row("last used 1+512", B(kUid).address(1).modes(1, one, {512}).universe(2), P::LAST_USED_ADDRESS_ID, "512");
        // 2 + 512 - 1 = 513, the smallest overflow: one slot is carried into universe 3. The row
        // above, starting at 1, ends exactly on 512 and carries nothing.
        row("last used 2+512", B(kUid).address(2).modes(1, one, {512}).universe(2), P::LAST_USED_ADDRESS_ID, "(3) 1");
        row("compact mode 1", B(kUid).value(P::COMPACT_MODE_VOSK_ID, 1), P::COMPACT_MODE_VOSK_ID, "Enabled");
        // A valid value without a text of its own gives an empty cell, which is not the same as
        // "N/A". Many of the lists below behave this way.
        row("compact mode 2", B(kUid).value(P::COMPACT_MODE_VOSK_ID, 2), P::COMPACT_MODE_VOSK_ID, "");
        row("pan invert 0", B(kUid).value(P::PAN_INVERT_ID, 0), P::PAN_INVERT_ID, "Off");
        // For an on/off column, a value other than 0 can still read as "On": 7 is shown like 1,
        // not as an unknown value.
        row("pan invert 7", B(kUid).value(P::PAN_INVERT_ID, 7), P::PAN_INVERT_ID, "On");
        row("pixel flip 1", B(kUid).value(P::PIXEL_FLIP_MODE_ID, 1), P::PIXEL_FLIP_MODE_ID, "Enable");
        row("ip", B(kUid).ip({10, 0, 255, 1}, {255, 255, 0, 0}), P::IP_ADDRESS_ID, "10.0.255.1");
        row("mask", B(kUid).ip({10, 0, 255, 1}, {255, 255, 0, 0}), P::SUBNET_MASK_ID, "255.255.0.0");
        row("show id int", B(kUid).value(P::DMX_UCM_SHOW_ID_ID, 306), P::DMX_UCM_SHOW_ID_ID, 306);
        row("show key int", B(kUid).value(P::DMX_UCM_SHOW_KEY_ID, 0), P::DMX_UCM_SHOW_KEY_ID, 0);
        row("output power 3", B(kUid).value(P::DMX_UCM_RF_OUTPUT_POWER_ID, 3), P::DMX_UCM_RF_OUTPUT_POWER_ID, "Max");
        row("output power 4", B(kUid).value(P::DMX_UCM_RF_OUTPUT_POWER_ID, 4), P::DMX_UCM_RF_OUTPUT_POWER_ID, "");
        row("antenna 0", B(kUid).value(P::DMX_UCM_ANTENNA_TYPE_ID, 0), P::DMX_UCM_ANTENNA_TYPE_ID, "Omni");
        row("antenna 2", B(kUid).value(P::DMX_UCM_ANTENNA_TYPE_ID, 2), P::DMX_UCM_ANTENNA_TYPE_ID, "Yagi");
        row("link state 3", B(kUid).value(P::DMX_UCM_CONNECTION_STATE_ID, 3), P::DMX_UCM_CONNECTION_STATE_ID, "Locked & Bound");
        row("module text", B(kUid).text(P::DMX_UCM_MODULE_FIRMWARE_ID, "v1"), P::DMX_UCM_MODULE_FIRMWARE_ID, "v1");
        // The built-in curves are numbered from 0, so 3 is the fourth name and 4 is already past
        // the end. A fixture's own list is numbered from 1.
        row("curve built-in 3", B(kUid).builtInCurve(3), P::DIMMER_CURVE_ID, "S-Curve");
        row("curve built-in 4", B(kUid).builtInCurve(4), P::DIMMER_CURVE_ID, "");
        row("curve list 2 of 3", B(kUid).curveList(2, {"a", "b", "c"}), P::DIMMER_CURVE_ID, "b");
        // The cell brings a number outside the list to the nearest end: 0 shows the first name and
        // 5 the third of three. The editor is stricter, as getCurrentDimmerTypeIndex() gives -1
        // for both.
        row("curve list 0 of 3", B(kUid).curveList(0, {"a", "b", "c"}), P::DIMMER_CURVE_ID, "a");
        row("curve list 5 of 3", B(kUid).curveList(5, {"a", "b", "c"}), P::DIMMER_CURVE_ID, "c");
        // The fixture reports curve 1 but no names at all. That is a contradiction and gets its
        // own text, unlike the next row, where the curve is 0 and nothing was read.
        row("curve list empty", B(kUid).curveList(1, {}), P::DIMMER_CURVE_ID, " Firmware \n Error ");
        // The fixture's CURVE went unanswered: nothing was read, no firmware said anything.
        row("curve list never read", B(kUid).curveList(0, {}), P::DIMMER_CURVE_ID, na);
        // A name that was not read moves the later names up the list: the fixture's own
        // number is shown, not the name of another curve.
        row("curve list, a name lost", curveNameLost(), P::DIMMER_CURVE_ID, "Curve 2");
        row("curve none", B(kUid), P::DIMMER_CURVE_ID, na);
        row("color mode 3", B(kUid).value(P::COLOR_MODE_ID, 3), P::COLOR_MODE_ID, "Linear Video");
        row("output mode 1", B(kUid).value(P::COLOR_OUTPUT_MODE_ID, 1), P::COLOR_OUTPUT_MODE_ID, "High Quality");
        row("ctc 0", B(kUid).value(P::MANUAL_CTC_ID, 0), P::MANUAL_CTC_ID, "DMX Controlled");
        row("ctc 3200", B(kUid).value(P::MANUAL_CTC_ID, 3200), P::MANUAL_CTC_ID, "3200K");
        row("tint 0", B(kUid).value(P::MANUAL_TINT_ID, 0), P::MANUAL_TINT_ID, "DMX Controlled");
        row("tint 1", B(kUid).value(P::MANUAL_TINT_ID, 1), P::MANUAL_TINT_ID, "-0.050");
        // The sign is kept on a tint that rounds to zero, so the text is "-0.000". Tidying the
        // sign away would break this row.
        row("tint 128", B(kUid).value(P::MANUAL_TINT_ID, 128), P::MANUAL_TINT_ID, "-0.000");
        row("tint 255", B(kUid).value(P::MANUAL_TINT_ID, 255), P::MANUAL_TINT_ID, "0.050");
        // Only certain numbers stand for a tint step. 13 is not one of them and gives an empty
        // cell, while 14 reads "-0.045" in the export test.
        row("tint 13", B(kUid).value(P::MANUAL_TINT_ID, 13), P::MANUAL_TINT_ID, "");
        row("keylight 1", B(kUid).value(P::KEYLIGHT_CALIBRATION_ID, 1), P::KEYLIGHT_CALIBRATION_ID, "Manual");
        // Keylight calibration shows "Disable" for the unlisted 7, whereas the gobo correction in
        // the next row shows nothing. The fallback belongs to the column, so the two cannot share
        // one rule.
        row("keylight 7", B(kUid).value(P::KEYLIGHT_CALIBRATION_ID, 7), P::KEYLIGHT_CALIBRATION_ID, "Disable");
        row("gobo 7", B(kUid).value(P::GOBO_CT_CORRECTION_ID, 7), P::GOBO_CT_CORRECTION_ID, "");
        row("compensation 5", B(kUid).value(P::END_COMPENSATION_ID, 5), P::END_COMPENSATION_ID, "Tube Smoked Diffuser");
        row("strobe 1", B(kUid).value(P::STROBE_BEHAVIOR_ID, 1), P::STROBE_BEHAVIOR_ID, "Xenon");
        row("tungsten 1", B(kUid).value(P::TUNGSTEN_MODE_ID, 1), P::TUNGSTEN_MODE_ID, "On");
        row("follow spot 0", B(kUid).value(P::FOLLOW_SPOT_MODE_ID, 0), P::FOLLOW_SPOT_MODE_ID, "Disabled");
        row("pan/tilt speed 2", B(kUid).value(P::PAN_TILT_SPEED_ID, 2), P::PAN_TILT_SPEED_ID, "Standard");
        row("effects speed 0", B(kUid).value(P::EFFECTS_SPEED_ID, 0), P::EFFECTS_SPEED_ID, "Follow P/T");
        row("focus 3", B(kUid).value(P::FOCUS_TRACKING_ID, 3), P::FOCUS_TRACKING_ID, "Far");
        row("framing 1", B(kUid).value(P::FRAMING_MODE_ID, 1), P::FRAMING_MODE_ID, "Legacy Mode");
        row("cooling 8", B(kUid).value(P::COOLING_MODE_ID, 8), P::COOLING_MODE_ID, "Regulated Ultra Low");
        row("cooling 9", B(kUid).value(P::COOLING_MODE_ID, 9), P::COOLING_MODE_ID, "");
        row("studio 2", B(kUid).value(P::STUDIO_MODE_ID, 2), P::STUDIO_MODE_ID, "Studio Mode 2");
        row("beam shaper 0", B(kUid).value(P::BEAM_SHAPER_ID, 0), P::BEAM_SHAPER_ID, "Not Attached");
        row("display 4", B(kUid).value(P::DISPLAY_AUTO_OFF_ID, 4), P::DISPLAY_AUTO_OFF_ID, "Always Off");
        row("show errors 1", B(kUid).value(P::DISPLAY_SHOW_ERRORS_ID, 1), P::DISPLAY_SHOW_ERRORS_ID, "Silent");
        row("rotation 0", B(kUid).value(P::DISPLAY_INVERT_ID, 0), P::DISPLAY_INVERT_ID, "Normal");
        row("rotation 2", B(kUid).value(P::DISPLAY_INVERT_ID, 2), P::DISPLAY_INVERT_ID, "Rotate 180");
        row("intensity text", B(kUid).value(P::DISPLAY_LEVEL_ID, 100), P::DISPLAY_LEVEL_ID, "100");
        row("contrast text", B(kUid).value(P::DISPLAY_CONTRAST_ID, 30), P::DISPLAY_CONTRAST_ID, "30");
        row("power limit 2", B(kUid).value(P::Power_Limit_ID, 2), P::Power_Limit_ID, "Full");
        row("dmx lost 3", B(kUid).value(P::DMX_Lost_Mode_ID, 3), P::DMX_Lost_Mode_ID, "Full Output");
        row("stand-alone 2", B(kUid).value(P::STANDALONE_MODE_ID, 2), P::STANDALONE_MODE_ID, "Sync Client");
        row("lamp on 3", B(kUid).value(P::LAMP_ON_MODE_ID, 3), P::LAMP_ON_MODE_ID, "Auto On After Init");
        row("lamp state 127", B(kUid).value(P::LAMP_STATE_ID, 127), P::LAMP_STATE_ID, "LAMP_ERROR");
        row("lamp state 4", B(kUid).value(P::LAMP_STATE_ID, 4), P::LAMP_STATE_ID, "LAMP_NOT_PRESENT");
        // An unlisted lamp or power state is shown as plain hexadecimal without leading zeros, 5
        // as "0x5" and 200 as "0xc8", so the reported number is not lost.
        row("lamp state 5", B(kUid).value(P::LAMP_STATE_ID, 5), P::LAMP_STATE_ID, "0x5");
        row("lamp state 200", B(kUid).value(P::LAMP_STATE_ID, 200), P::LAMP_STATE_ID, "0xc8");
        row("power state 255", B(kUid).value(P::POWER_STATE_ID, 255), P::POWER_STATE_ID, "POWER_STATE_NORMAL");
        row("power state 3", B(kUid).value(P::POWER_STATE_ID, 3), P::POWER_STATE_ID, "0x3");
        row("dc output 1", B(kUid).value(P::DC_OUTPUT_4_ID, 1), P::DC_OUTPUT_4_ID, "Enabled");
        row("auto empty 1", B(kUid).value(P::AUTO_EMPTY_WATER_ID, 1), P::AUTO_EMPTY_WATER_ID, "On");
        row("limits enable 1", B(kUid).value(P::ENABLE_PAN_TILT_LIMITS_ID, 1), P::ENABLE_PAN_TILT_LIMITS_ID, "Yes");
        // The limits are texts that may be negative. The export has to tell such a minus sign from
        // a label that begins with one.
        row("limit negative", B(kUid).value(P::PAN_LIMIT_MIN_ID, -32767), P::PAN_LIMIT_MIN_ID, "-32767");
        row("limit positive", B(kUid).value(P::TILT_LIMIT_MAX_ID, 32768), P::TILT_LIMIT_MAX_ID, "32768");
        row("serial", B(kUid).text(P::SERIAL_NUMBER_ID, "SN-1"), P::SERIAL_NUMBER_ID, "SN-1");
        // Padded to twelve hexadecimal digits in lower case, while the MAC address below uses
        // pairs in upper case. Device model and OEM code are padded to four digits.
        row("uid", B(kUid), P::UID_ID, "0x00a100000001");
        row("mac", B(kUid).mac({0, 10, 255, 1, 2, 3}), P::MAC_ADDRESS_ID, "00:0A:FF:01:02:03");
        row("protocol", B(kUid).protocolVersion(1, 0), P::PROTOCOL_VERSION_ID, "1.0");
        row("device model", B(kUid).value(P::DEVICE_MODEL_ID, 0x1A), P::DEVICE_MODEL_ID, "0x001a");
        row("oem", B(kUid).value(P::ARTNET_OEM_ID, 0xFFFF), P::ARTNET_OEM_ID, "0xffff");
        // A known category has its name on the first line and the number on the second. 0x1234 has
        // no name, so its cell is the number alone, without an empty first line.
        row("category 0x0101", B(kUid).value(P::PRODUCT_CATEGORY_ID, 0x0101), P::PRODUCT_CATEGORY_ID, "Fixture Fixed\n0x0101");
        row("category 0x7000", B(kUid).value(P::PRODUCT_CATEGORY_ID, 0x7000), P::PRODUCT_CATEGORY_ID, "CONTROL\n0x7000");
        row("category 0x7FFF", B(kUid).value(P::PRODUCT_CATEGORY_ID, 0x7FFF), P::PRODUCT_CATEGORY_ID, "Other\n0x7fff");
        row("category 0x1234", B(kUid).value(P::PRODUCT_CATEGORY_ID, 0x1234), P::PRODUCT_CATEGORY_ID, "0x1234");
        row("firmware", B(kUid).text(P::FIRMWARE_VERSION_ID, "1.2\n3"), P::FIRMWARE_VERSION_ID, "1.2\n3");
        row("latest", B(kUid).latestFirmware("2.0.1", 1, 2, 3), P::LATEST_FIRMWARE_ID, "2.0.1");
        // The root counts the sub-device rows the table shows, whatever DEVICE_INFO said.
        row("sub-devices int", B(kUid).subDeviceCount(4), P::SUB_DEVICE_COUNT_ID, 0);
        row("status OK", B(kUid).status(0), P::STATUS_ID, "OK");
        row("status NOK", B(kUid).status(1), P::STATUS_ID, "NOK");
        // 4000000000 does not fit into a signed 32-bit number, so the hour and cycle counters are
        // expected as unsigned values.
        row("hours uint", B(kUid).value(P::DEVICE_HOURS_ID, 4000000000LL), P::DEVICE_HOURS_ID, 4000000000u);
        row("cycles total uint", B(kUid).value(P::POWER_CYCLES_TOTAL_ID, 3), P::POWER_CYCLES_TOTAL_ID, 3u);
        row("pixel qty int", B(kUid).value(P::FIXTURE_LENGTH_ID, 104), P::FIXTURE_LENGTH_ID, 104);
        // The valid flag wins over the stored number: the 5 is still in the record, but the cell
        // shows "N/A".
        row("invalid hours", B(kUid).value(P::DEVICE_HOURS_ID, 5).valid(P::DEVICE_HOURS_ID, false), P::DEVICE_HOURS_ID, na);
    }
    void cellText()
    {
        QFETCH(RDM_ConfigParameters, record);
        QFETCH(int, column);
        QFETCH(QVariant, expected);
        Model model;
        model.onNewFixtureParametersReceived(record);
        const QVariant got = model.data(model.index(0, column), Model::ParameterValueRole);
        QCOMPARE(got, expected);
        // Two QVariants holding the same number in different numeric types compare as equal, so an
        // int 3 would pass for an unsigned 3. The type is therefore checked on its own.
        QCOMPARE(got.typeId(), expected.typeId());
    }

    // A record as the reader creates it shows "N/A" everywhere, the dimmer curve
    // included unless the fixture has a curve list of its own.
    void freshRecordShowsNothing()
    {
        Model model;
        // Made without the builder, so that no field carries a valid flag from a builder call. The
        // UID number is set below, yet the loop expects "N/A" in the UID column too, because the
        // number alone does not make the cell valid.
        RDM_ConfigParameters fresh;
        fresh.devUID.value = kUid;
        model.onNewFixtureParametersReceived(fresh);
        for (int col = 0; col < 99; ++col)
            QCOMPARE(model.data(model.index(0, col), 1).toString(), QStringLiteral("N/A"));
    }

    // Roles 2 to 7 by column, and indexes that are not this model's cells.
    void roles()
    {
        Model model;
        // Mode 2 of two is chosen so that the footprint role has to pick 24. Taking the first
        // entry would give 8 and fail.
        const RDM_ConfigParameters r = B(kUid)
                                           .modes(2, {"Basic", "Standard"}, {8, 24})
                                           .curveList(1, {"x", "y"})
                                           .value(P::FIXTURE_ID_ID, 1);
        model.onNewFixtureParametersReceived(r);
        const QStringList modes{"1: Basic 8ch", "2: Standard 24ch"};
        // The mode column answers roles 2 and 3 with the same list. The curve column answers role
        // 2 only, and the universe column neither.
        QCOMPARE(model.data(model.index(0, P::MODE_ID), 2).toStringList(), modes);
        QCOMPARE(model.data(model.index(0, P::MODE_ID), 3).toStringList(), modes);
        // Role 4 is the footprint of the current mode as a number, without the "ch". Columns other
        // than the mode, such as the universe, have none.
        QCOMPARE(model.data(model.index(0, P::MODE_ID), 4), QVariant(24));
        QCOMPARE(model.data(model.index(0, P::DIMMER_CURVE_ID), 2).toStringList(), (QStringList{"x", "y"}));
        QVERIFY(!model.data(model.index(0, P::DIMMER_CURVE_ID), 3).isValid());
        QVERIFY(!model.data(model.index(0, P::UNIVERSE_ID), 4).isValid());
        QVERIFY(!model.data(model.index(0, P::UNIVERSE_ID), 2).isValid());
        for (int col = 0; col < 99; ++col) {
            // Role 7, the refusal, is invalid while nothing has been refused. Role 0 is Qt's
            // display role, which this model leaves unanswered because its own roles start at 1.
            QVERIFY(!model.data(model.index(0, col), 7).isValid());
            QVERIFY(!model.data(model.index(0, col), 0).isValid());
            QCOMPARE(model.data(model.index(0, col), 5), QVariant(false));
            QCOMPARE(model.data(model.index(0, col), 6), QVariant(false));
        }
        QCOMPARE(model.roleNames().value(1), QByteArray("parameterValue"));
        QCOMPARE(model.roleNames().value(6), QByteArray("modified"));
        QCOMPARE(model.roleNames().value(7), QByteArray("refusal"));
        QCOMPARE(model.roleNames().size(), 7);

        // The modified mark of a cell, and of a group's cell (column 26's).
        QVERIFY(model.setData(model.index(0, P::DIMMER_CURVE_ID), true, 6));
        // Marking a cell as modified changes role 6 and leaves role 5 as it was, so the two marks
        // are kept apart.
        QCOMPARE(model.data(model.index(0, P::DIMMER_CURVE_ID), 6), QVariant(true));
        QCOMPARE(model.data(model.index(0, P::DIMMER_CURVE_ID), 5), QVariant(false));
        // End-of-group cells and the total hours accept no mark: setData() returns false and, as
        // the next lines show for the hours, role 6 stays false. Role 1 cannot be written through
        // setData() either.
        QVERIFY(!model.setData(model.index(0, P::EOD_PATCH_ID), true, 6));
        QVERIFY(!model.setData(model.index(0, P::DEVICE_HOURS_TOTAL_ID), true, 6));
        QCOMPARE(model.data(model.index(0, P::DEVICE_HOURS_TOTAL_ID), 6), QVariant(false));
        QVERIFY(!model.setData(model.index(0, P::LABEL_ID), true, 1));

        // Not a cell of this table: invalid, and nothing is written.
        QStandardItemModel other(2, 99);
        // The table holds one row, so row 1 is the first one past the end, and 99 is the first
        // column past it.
        for (const QModelIndex &bad : {QModelIndex(), model.index(-1, 0), model.index(1, 0), model.index(0, 99),
                                       other.index(0, 3), model.index(0, 0).sibling(0, 120)}) {
            QVERIFY(!model.data(bad, 1).isValid());
            QVERIFY(!model.setData(bad, true, 6));
        }
        // The model is a flat table. Cells must report no children, or a view or the model tester
        // would treat it as a tree.
        QCOMPARE(model.rowCount(model.index(0, 0)), 0);
        QCOMPARE(model.columnCount(model.index(0, 0)), 0);
        QCOMPARE(model.rowCount(), 1);
    }

    void modeAndCurveIndexes_data()
    {
        QTest::addColumn<RDM_ConfigParameters>("record");
        QTest::addColumn<QVariant>("modeList");
        QTest::addColumn<int>("modeIndex");
        QTest::addColumn<QVariant>("curveList");
        QTest::addColumn<int>("curveIndex");
        const QStringList builtIn{"Linear", "Square Law", "Inverse Square Law", "S-Curve"};
        // A valid QVariant holding an empty list means that there is nothing to choose from. An
        // invalid QVariant, as in the next case, means that a list exists but must not be offered.
        const QVariant noModes = QVariant(QStringList{});  // no personalities read: an empty list
        RDM_ConfigParameters countDiffers = B(kUid).modes(1, {"A", "B"}, {4, 8});
        // Two names against a count of 3: the list is withheld, because a position could belong to
        // another mode. The index is still 0, since it comes from the personality number, 1 - 1.
        countDiffers.personality.value.count = 3;
        QTest::newRow("count differs") << countDiffers << QVariant() << 0 << QVariant() << -1;
        // Personalities are numbered from 1 and list positions from 0. Personality 0 thus has no
        // position and gives -1, as does personality 3 in a list of two in the next case.
        QTest::newRow("personality 0") << B(kUid).modes(0, {"A"}, {4}).build() << QVariant(QStringList{"1: A 4ch"})
                                       << -1 << QVariant() << -1;
        QTest::newRow("personality past list") << B(kUid).modes(3, {"A", "B"}, {4, 8}).build()
                                               << QVariant(QStringList{"1: A 4ch", "2: B 8ch"}) << -1 << QVariant() << -1;
        // A built-in curve's number is already the list position, so 2 stays 2. For the fixture's
        // own list further down, curve 2 becomes position 1.
        QTest::newRow("built-in curve 2") << B(kUid).builtInCurve(2).build() << noModes << -1 << QVariant(builtIn) << 2;
        QTest::newRow("built-in curve 4 opens nothing") << B(kUid).builtInCurve(4).build() << noModes << -1
                                                        << QVariant(builtIn) << -1;
        QTest::newRow("curve list 2 of 3") << B(kUid).curveList(2, {"a", "b", "c"}).build() << noModes << -1
                                           << QVariant(QStringList{"a", "b", "c"}) << 1;
        QTest::newRow("curve list 0") << B(kUid).curveList(0, {"a", "b", "c"}).build() << noModes << -1
                                      << QVariant(QStringList{"a", "b", "c"}) << -1;
        QTest::newRow("curve list 5 of 3") << B(kUid).curveList(5, {"a", "b", "c"}).build() << noModes << -1
                                           << QVariant(QStringList{"a", "b", "c"}) << -1;
        // The list is empty but valid, and there is no position to select. With a lost name, in
        // the last row, the list itself is invalid.
        QTest::newRow("curve list empty") << B(kUid).curveList(1, {}).build() << noModes << -1
                                          << QVariant(QStringList{}) << -1;
        // Positions no longer match the fixture's numbers: no list, no editor.
        QTest::newRow("curve list, a name lost") << curveNameLost() << noModes << -1 << QVariant() << -1;
    }
    void modeAndCurveIndexes()
    {
        QFETCH(RDM_ConfigParameters, record);
        QFETCH(QVariant, modeList);
        QFETCH(int, modeIndex);
        QFETCH(QVariant, curveList);
        QFETCH(int, curveIndex);
        Model model;
        model.onNewFixtureParametersReceived(record);
        QCOMPARE(model.data(model.index(0, P::MODE_ID), 3), modeList);
        QCOMPARE(model.getCurrentModeTypeIndex(0), modeIndex);
        QCOMPARE(model.data(model.index(0, P::DIMMER_CURVE_ID), 2), curveList);
        QCOMPARE(model.getCurrentDimmerTypeIndex(0), curveIndex);
        // Only row 0 exists here. Rows past the end and negative rows give -1, the same answer as
        // "nothing selected".
        QCOMPARE(model.getCurrentModeTypeIndex(1), -1);
        QCOMPARE(model.getCurrentDimmerTypeIndex(-1), -1);
    }

    void statusAndActionTexts()
    {
        Model model;
        // These lookups need no fixture in the table. An unknown status type falls back to its
        // decimal number, an unknown message to four hexadecimal digits and an unknown outdoor
        // action to an empty text.
        QCOMPARE(model.statusTypeText(4), QStringLiteral("ERROR"));
        QCOMPARE(model.statusTypeText(9), QStringLiteral("9"));
        QCOMPARE(model.statusMessageText(0x0001), QStringLiteral("STS_CAL_FAIL"));
        QCOMPARE(model.statusMessageText(0x0052), QStringLiteral("STS_LOW_FLUID"));
        QCOMPARE(model.statusMessageText(0x0060), QStringLiteral("0x0060"));
        QCOMPARE(model.statusMessageText(0x00FF), QStringLiteral("0x00ff"));
        QCOMPARE(model.outdoorActionText(3), QStringLiteral("Safe Parking"));
        QCOMPARE(model.outdoorActionText(4), QString());
    }

    // Rows appended under the model tester. Roles are numbered from 1, so the modified
    // mark (role 6, a bool) meets the tester's font check; every other complaint fails.
    void modelTester()
    {
        // The pattern matches any message that does not contain "QFont", and a matching message
        // fails the test. The dot has to match line breaks as well, otherwise a message of several
        // lines could escape the pattern.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("^(?!.*QFont).*$"),
                                                QRegularExpression::DotMatchesEverythingOption));
        Model model;
        // Attached while the table is still empty, so that it follows every insertion. In this
        // mode the tester reports through warnings, which the filter above turns into failures.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy count(&model, &Model::dicoveredFixtureCountChanged);
        for (int n = 0; n < 1000; ++n)
            model.onNewFixtureParametersReceived(RdmRecordBuilder::fullRecord(n));
        QCOMPARE(model.rowCount(), 1000);
        QCOMPARE(inserted.count(), 1000);
        // The second argument of rowsInserted is the first new row, so 999 shows that the last
        // record went to the end of the table. With 1000 signals for 1000 records, each record is
        // announced as its own insertion.
        QCOMPARE(inserted.last().at(1).toInt(), 999);
        QCOMPARE(count.count(), 1000);
        QCOMPARE(model.dicoveredFixtureCount(), 1000u);
        // Rows keep the order of arrival, so record(999) is the last fixture that was sent.
        QCOMPARE(model.record(999).devUID.value, RdmRecordBuilder::fullRecord(999).devUID.value);
    }

    // The mode name the information popup looks its description up by: the head
    // text's words without the footprint, single blanks between them and none after
    // the last, whatever the description holds.
    void modeNames_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("mode");
        // The description already ends in "16ch" and the footprint is also 16, so the head text
        // carries that word twice. Both go, and "Extended" is left.
        QTest::newRow("footprint repeated in the description") << "Extended 16ch" << "Extended";
        // "16bit" begins with the footprint's digits but is not the footprint word. Words must be
        // compared whole, or part of the name would be lost.
        QTest::newRow("two words") << "Extended 16bit" << "Extended 16bit";
        QTest::newRow("five words") << "A B C D E" << "A B C D E";
        // The word "MODE" is dropped wherever it stands, and the gap closes to a single blank.
        QTest::newRow("MODE between words") << "Spot MODE 2" << "Spot 2";
    }
    void modeNames()
    {
        QFETCH(QString, description);
        QFETCH(QString, mode);
        Model model;
        model.onNewFixtureParametersReceived(B(kUid).modes(1, {description}, {16}));
        QCOMPARE(model.getMode(0), mode);
    }

    void lookups()
    {
        SelectableModel model;
        // One list for the first three rows, each with a different personality. The first name
        // ends in "MODE" and the third in "16bit", the two endings the name lookup has to tell
        // apart.
        const QStringList modes{"Basic MODE", "Standard", "Extended 16bit"};
        model.onNewFixtureParametersReceived(B(kUid).modes(2, modes, {8, 24, 32}).value(P::DEVICE_MODEL_ID, 0x1234)
                                                 .latestFirmware("2.0", 4, 5, 6));
        // Sub-device 3 of the first fixture. It has the same UID as row 0, so looking up a row
        // takes both the UID and the sub-device number.
        model.onNewFixtureParametersReceived(B(kUid, 3).modes(3, modes, {8, 24, 32}));
        model.onNewFixtureParametersReceived(B(kUid + 1).modes(1, modes, {8, 24, 32}));
        // Rows 3 and 4 are the incomplete modes: a name with a footprint of 0, and a footprint
        // without a name. Both must end in an empty mode name, and row 3 in the EmptyHead text.
        model.onNewFixtureParametersReceived(B(kUid + 2).modes(1, {"Dark"}, {0}));
        model.onNewFixtureParametersReceived(B(kUid + 3).modes(1, {""}, {5}));

        // The head text is the mode's list entry without its number, with the blank after the
        // colon still in front. getMode() cuts that blank and the footprint away.
        QCOMPARE(model.getHead(0), QStringLiteral(" Standard 24ch"));
        QCOMPARE(model.getMode(0), QStringLiteral("Standard"));
        QCOMPARE(model.getMode(1), QStringLiteral("Extended 16bit"));
        QCOMPARE(model.getMode(2), QStringLiteral("Basic"));
        QCOMPARE(model.getMode(3), QString());
        QCOMPARE(model.getHead(3), Model::EmptyHead);
        QCOMPARE(model.getList(3), Model::EmptyHead);
        QCOMPARE(model.getListAvailability(3), false);
        QCOMPARE(model.getMode(4), QString());
        QCOMPARE(model.getListAvailability(0), false);  // no slot list received yet
        {
            // a list for a fixture not in the table changes nothing shown
            QSignalSpy available(&model, &Model::modeListAvailabilityChanged);
            // The UID arrives as decimal text and has to match a row before the availability
            // signal is sent, so a list for kUid + 9 leaves the count at 0.
            model.onModifiedListsReceived(QString::number(kUid + 9), QStringLiteral("1 Dimmer"), QString(), 0);
            QCOMPARE(available.count(), 0);
            model.onModifiedListsReceived(QString::number(kUid), QStringLiteral("1 Dimmer"), QString(), 0);
            QCOMPARE(available.count(), 1);
            QVERIFY(model.getListAvailability(0));
            QVERIFY(!model.getListAvailability(1));  // the sub-device has none yet
        }
        // Row numbers outside the table give an empty text from the text lookups, 0 from
        // getModel() and -1 from the index lookups.
        QCOMPARE(model.getHead(9), QString());
        QCOMPARE(model.getMode(-1), QString());
        QCOMPARE(model.getDes(0), QString());

        QCOMPARE(model.getModel(0), short(0x1234));
        QCOMPARE(model.getModel(7), short(0));
        // The three numbers given to latestFirmware() come back as series, fixture and version
        // index, in this order.
        QCOMPARE(model.getSeriesIndex(0), 4);
        QCOMPARE(model.getFixtureIndex(0), 5);
        QCOMPARE(model.getVersionIndex(0), 6);
        QCOMPARE(model.getSeriesIndex(5), -1);
        QCOMPARE(model.getFixtureIndex(5), -1);
        QCOMPARE(model.getVersionIndex(-1), -1);

        // Without a sub-device number the root is meant, so kUid finds row 0 and not the
        // sub-device in row 1. An unknown sub-device gives -1 even though its UID is in the table.
        QCOMPARE(model.getRowValueFromList(kUid), 0);
        QCOMPARE(model.getRowValueFromList(kUid, 3), 1);
        QCOMPARE(model.getRowValueFromList(kUid, 4), -1);
        QCOMPARE(model.getRowValueFromList(kUid + 1), 2);
        QCOMPARE(model.getRowValueListFromList(kUid, 3), (QList<int>{0, 1}));
        QCOMPARE(model.getRowValueListFromList(kUid + 9), QList<int>{});

        // The addresses set here belong to one row. Row 0 still has none afterwards, and the call
        // for row 9, which does not exist, is ignored.
        model.setIP(2, QStringLiteral("10.0.0.5"));
        model.setSUBnet(2, QStringLiteral("255.0.0.0"));
        model.setIP(9, QStringLiteral("1.1.1.1"));
        QCOMPARE(model.getIP(2), QStringLiteral("10.0.0.5"));
        QCOMPARE(model.getSUBnet(2), QStringLiteral("255.0.0.0"));
        QCOMPARE(model.getIP(0), QString());
        QCOMPARE(model.getIP(9), QString());

        QCOMPARE(model.getSelectedColumn(), 0);
        QCOMPARE(model.dmxSlotDescriptionList(), (QStringList{"1. first", "2. Second", "3.Third"}));
        model.select(7, {0, 2});
        // Mind the order of the arguments: select() takes the column first, isThisCellSelected()
        // the row first. Cell (2, 7) is selected, (1, 7) fails on the row and (2, 6) on the
        // column.
        QVERIFY(model.isThisCellSelected(2, 7));
        QVERIFY(!model.isThisCellSelected(1, 7));
        QVERIFY(!model.isThisCellSelected(2, 6));
        QCOMPARE(model.getSelectedColumn(), 7);
    }

    void sensorFetch()
    {
        SelectableModel model;
        model.onNewFixtureParametersReceived(B(kUid));
        model.onNewFixtureParametersReceived(B(kUid + 1));
        // One spy serves the whole test, so its count adds up: it has to stay 0 until the last
        // call and then be exactly 1.
        QSignalSpy fetch(&model, &Model::triggerFixtureSensorDataFetch);
        // The fetch needs exactly one selected row. With none, as here, or with two, as in the
        // next call, nothing is asked for and the fetch stays off.
        model.fetchFixtureSensorData();
        model.select(3, {0, 1});
        model.fetchFixtureSensorData();
        QCOMPARE(fetch.count(), 0);
        QVERIFY(!model.sensorFetchOn());
        // A single row passes the first condition, but the table ends at row 1. The row is
        // remembered in sensorRow(), yet no fixture belongs to it, so no signal is sent.
        model.select(3, {5});
        model.fetchFixtureSensorData();
        QCOMPARE(fetch.count(), 0);
        QCOMPARE(model.sensorRow(), 5);
        QVERIFY(!model.sensorFetchOn());
        model.select(3, {1});
        model.fetchFixtureSensorData();
        QCOMPARE(fetch.count(), 1);
        // The signal carries the fixture's UID and not the row number, here that of the second
        // record.
        QCOMPARE(fetch.first().first().toLongLong(), kUid + 1);
        QCOMPARE(model.sensorRow(), 1);
        QCOMPARE(model.sensorUid(), kUid + 1);
        QVERIFY(model.sensorFetchOn());
    }

    // Two fixtures against a file written by hand: 89 fields a line, no trailing ";",
    // fields with a separator or a line break quoted, a formula-like label guarded.
    void exportGolden()
    {
        Model model;
        // Chosen so that difficult fields share one line: a label with a separator, a curve error
        // text with line breaks, a two-line category and firmware, and a negative limit that must
        // not be guarded. The last used address crosses a universe: 505 + 24 - 1 = 528, slot 16 of
        // universe 2.
        model.onNewFixtureParametersReceived(
            B(kUid)
                .connection("Orbanis Cable")
                .manufacturer(QStringLiteral("T\u00f6vrek"))
                .model("Orbit 300")
                .text(P::LABEL_ID, "Stage; left")
                .value(P::FIXTURE_ID_ID, 12)
                .modes(2, {"Basic", "Standard"}, {8, 24})
                .universe(1)
                .address(505)
                .curveList(1, {})
                .value(P::PAN_LIMIT_MIN_ID, -5)
                .value(P::PRODUCT_CATEGORY_ID, 0x0101)
                .text(P::FIRMWARE_VERSION_ID, "1.2\n3")
                .status(1)
                .value(P::DEVICE_HOURS_ID, 1234));
        // The label needs both treatments: the guard for its "=" and the quoting for the quotes
        // inside it. The tint, "-0.050", begins with a minus but is a number and stays as it is.
        model.onNewFixtureParametersReceived(
            B(kUid + 1).connection("Art-Net", ETHERNET).text(P::LABEL_ID, "=HYPERLINK(\"x\")").value(P::MANUAL_TINT_ID, 1));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("patch.csv"));
        QCOMPARE(exportTo(model, path), Model::ExportSucceeded);
        const QByteArray got = readAll(path);
        const QByteArray expected = readAll(QStringLiteral(ORBANIS_SOURCE_DIR "/tests/hub/data/ParameterTableExport.csv"));
        // Compared byte by byte, so a change in line ends, encoding, column order or headings
        // shows up here. The check below adds that no byte order mark stands in front.
        QCOMPARE(got, expected);
        QVERIFY(!got.startsWith("\xEF\xBB\xBF"));
    }

    void exportEmptyTable()
    {
        Model model;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("empty.csv"));
        QCOMPARE(exportTo(model, path), Model::ExportSucceeded);
        // With no fixtures there is not even a heading line. The file must still exist, as
        // readAll() would otherwise return "<missing>".
        QCOMPARE(readAll(path), QByteArray());
    }

    // One text field through the export: quoting and the formula guard, numbers untouched.
    void exportField_data()
    {
        QTest::addColumn<RDM_ConfigParameters>("record");
        QTest::addColumn<int>("column");
        QTest::addColumn<QByteArray>("field");
        // Ends in build() because the rows below need the record type itself. For the same reason
        // the column enumerators are cast to int: newRow() does not convert to the column's
        // declared type.
        auto label = [](const QString &t) { return B(kUid).text(P::LABEL_ID, t).build(); };
        QTest::newRow("plain") << label("Left") << int(P::LABEL_ID) << QByteArray("Left");
        QTest::newRow("separator") << label("a;b") << int(P::LABEL_ID) << QByteArray("\"a;b\"");
        // A quote inside the text is doubled and the whole field is quoted, so 12" becomes "12""
        // within the field.
        QTest::newRow("quote") << label("12\" spot") << int(P::LABEL_ID) << QByteArray("\"12\"\" spot\"");
        QTest::newRow("line break") << label("a\nb") << int(P::LABEL_ID) << QByteArray("\"a\nb\"");
        QTest::newRow("carriage return") << label("a\rb") << int(P::LABEL_ID) << QByteArray("\"a\rb\"");
        // A spreadsheet reads a cell that begins with =, +, - or @ as a formula. The apostrophe in
        // front makes it plain text, and a leading tab or carriage return is treated the same way.
        QTest::newRow("=") << label("=1+2") << int(P::LABEL_ID) << QByteArray("'=1+2");
        QTest::newRow("+") << label("+1") << int(P::LABEL_ID) << QByteArray("'+1");
        QTest::newRow("-") << label("-1") << int(P::LABEL_ID) << QByteArray("'-1");
        QTest::newRow("@") << label("@SUM(A1)") << int(P::LABEL_ID) << QByteArray("'@SUM(A1)");
        QTest::newRow("tab") << label("\t=1") << int(P::LABEL_ID) << QByteArray("'\t=1");
        // Two rules meet, and the order counts: the apostrophe goes in front of the text first,
        // then the result is quoted. The other way round, the apostrophe would stand outside the
        // quotes.
        QTest::newRow("CR first") << label("\r=1") << int(P::LABEL_ID) << QByteArray("\"'\r=1\"");
        QTest::newRow("formula with separator") << label("=A1;B1") << int(P::LABEL_ID) << QByteArray("\"'=A1;B1\"");
        QTest::newRow("non-ASCII") << label(QStringLiteral("B\u00fchne \u00e9t\u00e9 \u8237")) << int(P::LABEL_ID)
                                   << QStringLiteral("B\u00fchne \u00e9t\u00e9 \u8237").toUtf8();
        QTest::newRow("connection node text") << B(kUid).connection("-node (x)").build() << int(P::Connection_ID)
                                              << QByteArray("'-node (x)");
        QTest::newRow("manufacturer") << B(kUid).manufacturer("@maker").build() << int(P::MANUFACTURER_ID)
                                      << QByteArray("'@maker");
        QTest::newRow("model") << B(kUid).model("+plus").build() << int(P::MODEL_ID) << QByteArray("'+plus");
        QTest::newRow("module text") << B(kUid).text(P::DMX_UCM_MODULE_MODEL_ID, "=m").build()
                                     << int(P::DMX_UCM_MODULE_MODEL_ID) << QByteArray("'=m");
        QTest::newRow("serial") << B(kUid).text(P::SERIAL_NUMBER_ID, "-7").build() << int(P::SERIAL_NUMBER_ID)
                                << QByteArray("'-7");
        // The firmware's line break becomes a blank, so this field needs no quotes. In a label,
        // the user's own text, the break is kept and the field is quoted.
        QTest::newRow("firmware") << B(kUid).text(P::FIRMWARE_VERSION_ID, "=1\n2").build() << int(P::FIRMWARE_VERSION_ID)
                                  << QByteArray("'=1 2");
        // The guard is for texts. A negative limit or tint must arrive as a number, otherwise the
        // spreadsheet could not calculate with it.
        QTest::newRow("negative number") << B(kUid).value(P::TILT_LIMIT_MIN_ID, -20).build() << int(P::TILT_LIMIT_MIN_ID)
                                         << QByteArray("-20");
        QTest::newRow("tint") << B(kUid).value(P::MANUAL_TINT_ID, 14).build() << int(P::MANUAL_TINT_ID)
                              << QByteArray("-0.045");
        QTest::newRow("invalid label") << B(kUid).build() << int(P::LABEL_ID) << QByteArray("N/A");
        // Control characters other than the quoted line breaks and the tab leave the
        // file: a node name's NUL padding, escapes, DEL and C1 codes.
        QTest::newRow("node name with NUL padding")
            << B(kUid).connection(QStringLiteral("Sim node 1") + QString(54, QChar(0)) + QStringLiteral(" (10.0.0.1)")).build()
            << int(P::Connection_ID) << QByteArray("Sim node 1 (10.0.0.1)");
        // Only the control characters themselves are removed. The printable rest of the escape
        // sequence, "[1m", stays in the text.
        QTest::newRow("escape, bell, DEL, C1")
            << label(QStringLiteral("a") + QChar(0x1B) + QStringLiteral("[1mb") + QChar(0x07) + QStringLiteral("c")
                     + QChar(0x7F) + QChar(0x85) + QStringLiteral("d"))
            << int(P::LABEL_ID) << QByteArray("a[1mbcd");
        // The NUL has to be removed before the first character is examined. If the guard ran first
        // it would see the NUL, and the "=" would end up unguarded at the start of the field.
        QTest::newRow("formula behind a NUL") << label(QChar(0) + QStringLiteral("=1+2")) << int(P::LABEL_ID)
                                              << QByteArray("'=1+2");
    }
    void exportField()
    {
        QFETCH(RDM_ConfigParameters, record);
        QFETCH(int, column);
        QFETCH(QByteArray, field);
        Model model;
        model.onNewFixtureParametersReceived(record);
        // Every other cell of this record is a plain field, so the field's position in
        // the line is its export position.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("f.csv"));
        QCOMPARE(exportTo(model, path), Model::ExportSucceeded);
        const QByteArray all = readAll(path);
        // The headings contain no line breaks, so the first one ends the heading line. The data
        // line cannot be found by its breaks in this way, since a quoted field may hold one.
        const qsizetype headingEnd = all.indexOf('\n');
        // With a single record, the rest of the file is its line, including any breaks inside
        // quoted fields. Only the closing line break is cut off.
        QByteArray line = all.mid(headingEnd + 1);
        QVERIFY(line.endsWith('\n'));
        line.chop(1);
        // Counts the exported columns before the tested one. The firmware is column 85, and eight
        // end-of-group columns lie before it, so its field is number 77, counted from 0.
        int position = 0;
        for (int col = 0; col < column; ++col)
            position += !model.exportHeaders().at(col).contains(QLatin1String("EOD"));
        for (int i = 0; i < position; ++i) {
            const qsizetype cut = line.indexOf(';');
            QVERIFY(cut >= 0);
            line.remove(0, cut + 1);
        }
        // The separator belongs to the comparison, since otherwise "Left" would also accept "Left
        // over". The last field of a line has no separator after it, hence the second half.
        QVERIFY2(line.startsWith(field + ';') || line == field, line.left(40).constData());
    }

    void exportUrlForms_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("asUrl");
        QTest::newRow("file URL") << "x.csv" << true;
        QTest::newRow("file URL with blank") << "my list.csv" << true;
        QTest::newRow("plain path") << "y.csv" << false;
    }
    void exportUrlForms()
    {
        QFETCH(QString, name);
        QFETCH(bool, asUrl);
        Model model;
        model.onNewFixtureParametersReceived(B(kUid));
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        // The export takes both a file URL, as a file dialog gives it, and a plain path.
        const QString arg = asUrl ? QUrl::fromLocalFile(path).toString() : path;
        QCOMPARE(exportTo(model, arg), Model::ExportSucceeded);
        QVERIFY2(QFile::exists(path), qPrintable(arg));
        // Exactly one file with exactly this name: a blank must not end up encoded in the file
        // name, and no temporary file may stay behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{name});
    }

    // Failures are reported, and an earlier file stays as it was.
    void exportFailures()
    {
        Model model;
        model.onNewFixtureParametersReceived(B(kUid));
        QTemporaryDir dir;
        // The export does not create missing folders, and the next line checks that it has left
        // none behind.
        QCOMPARE(exportTo(model, dir.filePath(QStringLiteral("missing/x.csv"))), Model::ExportFailed);
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("missing"))));
        // The target is a folder, not a file. The export fails, and the folder must still be
        // there.
        QCOMPARE(exportTo(model, dir.path()), Model::ExportFailed);
        QVERIFY(QFileInfo(dir.path()).isDir());

        const QString locked = dir.filePath(QStringLiteral("locked"));
        QVERIFY(QDir().mkpath(locked));
        const QString earlier = locked + QStringLiteral("/x.csv");
        {
            // The inner block closes the file and so writes its content to disk before the export
            // looks at it.
            QFile f(earlier);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("earlier");
        }
        // Some accounts, such as an administrator's, can write regardless of the folder's
        // permissions. The test is skipped there, because the failure it needs cannot be brought
        // about.
        if (!TestEnvironment::setFolderWritable(locked, false))
            QSKIP("writes into the folder cannot be stopped here");
        // The result is kept and compared only after the folder is writable again. A failing
        // QCOMPARE leaves the function at once, and the temporary folder could then not be cleaned
        // up.
        const QString status = exportTo(model, earlier);
        QVERIFY(TestEnvironment::setFolderWritable(locked, true));
        QCOMPARE(status, Model::ExportFailed);
        QCOMPARE(readAll(earlier), QByteArray("earlier"));
        // Hidden entries are listed too, so that a temporary file left by the failed export is
        // noticed even if its name begins with a dot.
        QCOMPARE(QDir(locked).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"x.csv"});
    }

    // A write that fails half-way (the file-size limit of a child process) is reported
    // as a failure and leaves the earlier file whole.
    void exportWriteFailure()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("big.csv"));
        const QByteArray earlier(100, 'e');
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(earlier);
        }
        Model model;
        // Enough rows to take the file well past the 4096 bytes allowed below. The last line of
        // the test confirms this with the real size.
        for (int n = 0; n < 200; ++n)
            model.onNewFixtureParametersReceived(RdmRecordBuilder::fullRecord(n));
        // The limit holds for a whole process, and lowering its hard part cannot normally be
        // undone. A child process takes it on, with its own copy of the filled model.
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        // SIGXFSZ is ignored because its default action would end the child at the limit; ignored,
        // the write returns an error that the export can report. The child leaves through _exit(),
        // which skips destructors, so it neither deletes the temporary folder nor goes on with the
        // remaining tests.
        if (child == 0) {
            ::signal(SIGXFSZ, SIG_IGN);
            // The soft and the hard limit in bytes. The export can begin writing and fails part of
            // the way through, which a folder without write permission cannot bring about.
            const rlimit limit{4096, 4096};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            QString status;
            // The status is caught with a plain connection and passed to the parent as the exit
            // code: 0 if the export reported a failure, 1 otherwise.
            QObject::connect(&model, &Model::exportStatus, [&status](const QString &s) { status = s; });
            model.exportCSV(path);
            ::_exit(status == Model::ExportFailed ? 0 : 1);
        }
        int wstatus = 0;
        QCOMPARE(::waitpid(child, &wstatus, 0), child);
        // Checked first, because the exit code means something only if the child ended normally. A
        // child killed by a signal fails here.
        QVERIFY(WIFEXITED(wstatus));
        QCOMPARE(WEXITSTATUS(wstatus), 0);
        // The hundred bytes are untouched, so the new content must not be written over the old
        // file until it is complete. The next line checks that no partial file is left beside it.
        QCOMPARE(readAll(path), earlier);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("big.csv")});
        // Without the limit the same export succeeds.
        QCOMPARE(exportTo(model, path), Model::ExportSucceeded);
        // More than 4096 bytes shows that the limit did cut the child's export short. If the
        // records became smaller, this line would reveal that the failure was no longer being
        // tested.
        QVERIFY(readAll(path).size() > 4096);
    }
};

} // namespace tst_RDM_ParameterTableModel

using tst_RDM_ParameterTableModel::TestRDM_ParameterTableModel;
QTEST_GUILESS_MAIN(TestRDM_ParameterTableModel)
#include "tst_RDM_ParameterTableModel.moc"
