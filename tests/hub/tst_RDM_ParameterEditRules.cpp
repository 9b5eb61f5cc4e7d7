// How one edit of a cell becomes a parameter change: PID and bytes per column, the
// values brought into range, the refusals, and when a row already holds the value.
#include <QtTest>

#include "rdm/table/RDM_ParameterEditRules.h"
#include "rdm/table/RDM_Table_Parameters.h"
#include "rdm/records/RDM_Pid.h"
#include "RdmRecordBuilder.h"

using Rules = RDM_ParameterEditRules;
using C = RDM_Table_Parameters;
using P = RDM_Pid;
using Outcome = RDM_ParameterEditRules::Outcome;

namespace {
// The edited row: three modes, the fixture's own curve list on request, endpoint 7.
RDM_ConfigParameters editedRow(bool ownCurves = false)
{
    // The builder starts from a fixture uid ending in 01. The rows in holds_data use a uid ending
    // in 02, so the held value is looked up in a different fixture from the one edited.
    RdmRecordBuilder b(0x00A100000001LL);
    // Mode 1 of three is current, so mode indexes 0 to 2 can be encoded and 3 is refused. Endpoint
    // 7 comes back as the leading bytes 00 07 of an encoded cable universe.
    b.modes(1, {"Basic", "Standard", "Extended"}, {8, 16, 24}).universe(3, 7);
    // The two branches lead to different parameters for the same column. With its own list, index
    // 1 goes out as curve 2 under CURVE; with a built-in curve, index 2 goes out unchanged as 2
    // under DIMMER_CURVE.
    if (ownCurves)
        b.curveList(1, {"Linear", "Square"});
    else
        b.builtInCurve(0);
    return b;
}

// Copies the first r.length bytes of the record's fixed storage. Bytes past that length are left
// out here, so encoding() has to check them separately.
QByteArray bytesOf(const SetRDMParameter &r)
{
    return QByteArray(reinterpret_cast<const char *>(r.data.data()), r.length);
}

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}
} // namespace

// Three data-driven tests cover encode(), prefixLength() and holds(). The holds test builds its
// record through encode(), so a broken encoding rule can fail there as well.
class TestRDM_ParameterEditRules : public QObject
{
    Q_OBJECT
private slots:
    void encoding_data()
    {
        QTest::addColumn<int>("column");
        // The value travels as a QVariant because an edit can arrive as typed text or as a number
        // from a selection. The rows mix both forms, for example "600" and 0 for the address.
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("ownCurves");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<int>("heldPid");
        QTest::addColumn<QByteArray>("data");
        // The outcomes are turned into plain ints so that they fit the int test column and can be
        // compared without registering the enum with Qt's meta-type system.
        const int ok = int(Outcome::Encoded);
        const int refused = int(Outcome::Refused);
        const int none = int(Outcome::NoRule);
        // Adds one table row with its cells in the order of the addColumn calls above; a different
        // order would make QFETCH read the wrong type. Refused and NoRule rows pass 0 and an empty
        // array, which encoding() never looks at.
        auto row = [&](const char *name, int column, QVariant value, int outcome, quint16 heldPid, QByteArray data,
                       bool ownCurves = false) {
            QTest::newRow(name) << column << value << ownCurves << outcome << int(heldPid) << data;
        };
        // The record keeps its PID in the form P::held returns, so expectations are converted from
        // the wire number first. The IPv4 pseudo PID further down is compared as it stands,
        // without this step.
        const auto h = [](quint16 wire) { return P::held(wire); };
        // Addresses are brought into 1 to 512 and sent high byte first: 600 becomes 512, which is
        // 0x0200. Zero and text that is no number both give 1, while a negative number gives the
        // upper end, 512.
        row("address 600", C::ADDRESS_ID, "600", ok, h(P::DMX_START_ADDRESS), hex("0200"));
        row("address 0", C::ADDRESS_ID, 0, ok, h(P::DMX_START_ADDRESS), hex("0001"));
        row("address negative", C::ADDRESS_ID, -3, ok, h(P::DMX_START_ADDRESS), hex("0200"));
        row("address not a number", C::ADDRESS_ID, "abc", ok, h(P::DMX_START_ADDRESS), hex("0001"));
        row("fixture id -5", C::FIXTURE_ID_ID, -5, ok, h(P::FIXTURE_ID), hex("ffff"));
        // A fixture ID fills two bytes, so 70000 is brought down to 65535 (0xffff) instead of
        // losing its upper bits, which would leave 4464.
        row("fixture id 70000", C::FIXTURE_ID_ID, "70000", ok, h(P::FIXTURE_ID), hex("ffff"));
        // 9100 is 0x238c and passes unchanged, whereas the show key below it is limited: 600
        // becomes 500, which is 0x01f4.
        row("show id 9100", C::DMX_UCM_SHOW_ID_ID, "9100", ok, h(P::SHOW_ID), hex("238c"));
        row("show key 600", C::DMX_UCM_SHOW_KEY_ID, 600, ok, h(P::SHOW_KEY), hex("01f4"));
        // The editor counts modes from 0 and the parameter from 1, so index 2 is sent as 3. Index
        // 3 would name a fourth mode in a row that has three, so it is refused, not lowered to the
        // last one.
        row("mode index 2 of 3", C::MODE_ID, 2, ok, h(P::DMX_PERSONALITY), hex("03"));
        row("mode index 3 of 3", C::MODE_ID, 3, refused, 0, {});
        // The fourth entry of the power state list is sent as 0xff and not as its index 3, while
        // entry 1 keeps its number. Index 4 lies past the list and is refused.
        row("power state 3", C::POWER_STATE_ID, 3, ok, h(P::POWER_STATE), hex("ff"));
        row("power state 1", C::POWER_STATE_ID, 1, ok, h(P::POWER_STATE), hex("01"));
        row("power state 4", C::POWER_STATE_ID, 4, refused, 0, {});
        // Lamp states are E1.20 codes: the sixth entry, LAMP_ERROR, is 0x7F.
        row("lamp error", C::LAMP_STATE_ID, 5, ok, h(P::LAMP_STATE), hex("7f"));
        row("lamp standby", C::LAMP_STATE_ID, 3, ok, h(P::LAMP_STATE), hex("03"));
        row("lamp past the list", C::LAMP_STATE_ID, 6, refused, 0, {});
        row("level 10", C::DISPLAY_LEVEL_ID, "10", ok, h(P::DISPLAY_LEVEL), hex("00"));
        // The percent range 10 to 100 is spread over 0 to 255. For 50 that is (50 - 10) * 255 / 90
        // = 113.3, sent as 113 or 0x71.
        row("level 50", C::DISPLAY_LEVEL_ID, "50", ok, h(P::DISPLAY_LEVEL), hex("71"));
        row("level 100", C::DISPLAY_LEVEL_ID, "100", ok, h(P::DISPLAY_LEVEL), hex("ff"));
        // Out of the editor's range: brought into it, never wrapped round.
        row("level not a number", C::DISPLAY_LEVEL_ID, "abc", ok, h(P::DISPLAY_LEVEL), hex("00"));
        row("level 200", C::DISPLAY_LEVEL_ID, 200, ok, h(P::DISPLAY_LEVEL), hex("ff"));
        row("level -4", C::DISPLAY_LEVEL_ID, -4, ok, h(P::DISPLAY_LEVEL), hex("00"));
        row("contrast 3", C::DISPLAY_CONTRAST_ID, "3", ok, h(P::DISPLAY_CONTRAST), hex("14"));
        // Contrast spreads 3 to 100 percent over 20 to 50. For 35 that is 20 + 32 * 30 / 97 =
        // 29.9, rounded to 30 or 0x1e; cutting off the fraction would give 0x1d.
        row("contrast 35", C::DISPLAY_CONTRAST_ID, "35", ok, h(P::DISPLAY_CONTRAST), hex("1e"));
        row("contrast 100", C::DISPLAY_CONTRAST_ID, "100", ok, h(P::DISPLAY_CONTRAST), hex("32"));
        row("contrast 0", C::DISPLAY_CONTRAST_ID, 0, ok, h(P::DISPLAY_CONTRAST), hex("14"));
        row("contrast 1000", C::DISPLAY_CONTRAST_ID, 1000, ok, h(P::DISPLAY_CONTRAST), hex("32"));
        row("pan max -32767", C::PAN_LIMIT_MAX_ID, "-32767", ok, h(P::PAN_LIMIT_MAX), hex("0000"));
        // Limits are sent with an offset of 32767 so that the signed range fits an unsigned 16-bit
        // field: 1000 + 32767 = 33767, which is 0x83e7. The thousands comma of the shown text must
        // be accepted too.
        row("pan max 1,000", C::PAN_LIMIT_MAX_ID, "1,000", ok, h(P::PAN_LIMIT_MAX), hex("83e7"));
        // The upper end is 32768, one more than the lower end is below zero: 32768 + 32767 =
        // 65535, the largest two-byte value. Anything beyond either end stops there.
        row("tilt min 32768", C::TILT_LIMIT_MIN_ID, "32768", ok, h(P::TILT_LIMIT_MIN), hex("ffff"));
        row("tilt min below range", C::TILT_LIMIT_MIN_ID, "-40000", ok, h(P::TILT_LIMIT_MIN), hex("0000"));
        row("pan min above range", C::PAN_LIMIT_MIN_ID, "40,000", ok, h(P::PAN_LIMIT_MIN), hex("ffff"));
        // The unit is dropped and 5600 is sent as 0x15e0. The text entry without a number is sent
        // as 0.
        row("ctc 5600K", C::MANUAL_CTC_ID, "5600K", ok, h(P::MANUAL_CTC), hex("15e0"));
        row("ctc DMX controlled", C::MANUAL_CTC_ID, "DMX Controlled", ok, h(P::MANUAL_CTC), hex("0000"));
        // Tint texts map to one-byte codes, not to a scaled number. A text that matches no entry
        // is still encoded, as code 0, and is not refused.
        row("tint 0.025", C::MANUAL_TINT_ID, "0.025", ok, h(P::MANUAL_TINT), hex("c0"));
        row("tint -0.050", C::MANUAL_TINT_ID, "-0.050", ok, h(P::MANUAL_TINT), hex("01"));
        row("tint unknown", C::MANUAL_TINT_ID, "0.333", ok, h(P::MANUAL_TINT), hex("00"));
        // All the DC output columns share one PID, so the first byte names the output and the
        // second its state: 03 01 switches output 3 on.
        row("dc output 3 on", C::DC_OUTPUT_3_ID, 1, ok, h(P::DC_OUTPUT), hex("0301"));
        row("dc output 1 off", C::DC_OUTPUT_1_ID, 0, ok, h(P::DC_OUTPUT), hex("0100"));
        row("pan invert 1", C::PAN_INVERT_ID, 1, ok, h(P::PAN_INVERT), hex("01"));
        row("pan invert 2", C::PAN_INVERT_ID, 2, ok, h(P::PAN_INVERT), hex("00"));
        row("antenna index 0", C::DMX_UCM_ANTENNA_TYPE_ID, 0, ok, h(P::ANTENNA_TYPE), hex("01"));
        row("auto off 4", C::DISPLAY_AUTO_OFF_ID, 4, ok, h(P::DISPLAY_AUTO_OFF), hex("04"));
        row("auto off 5", C::DISPLAY_AUTO_OFF_ID, 5, refused, 0, {});
        row("show errors 3", C::DISPLAY_SHOW_ERRORS_ID, 3, refused, 0, {});
        row("display invert 2", C::DISPLAY_INVERT_ID, 2, ok, h(P::DISPLAY_INVERT), hex("02"));
        row("display invert 3", C::DISPLAY_INVERT_ID, 3, refused, 0, {});
        // Counters take four bytes, high byte first, so the largest signed 32-bit value fits. The
        // 258 in the next row, sent as 00 00 01 02, would expose a swapped byte order.
        row("device hours", C::DEVICE_HOURS_ID, "2147483647", ok, h(P::DEVICE_HOURS), hex("7fffffff"));
        row("power cycles", C::POWER_CYCLES_ID, 258, ok, h(P::DEVICE_POWER_CYCLES), hex("00000102"));
        row("pixel quantity 0", C::FIXTURE_LENGTH_ID, 0, ok, h(P::FIXTURE_LENGTH), hex("01"));
        // The quantity is held within 1 to 104, so 200 is sent as 0x68 and the 0 in the row above
        // as 1.
        row("pixel quantity 200", C::FIXTURE_LENGTH_ID, 200, ok, h(P::FIXTURE_LENGTH), hex("68"));
        row("lamp on mode", C::LAMP_ON_MODE_ID, 258, ok, h(P::LAMP_ON_MODE), hex("02"));
        row("maker curve", C::DIMMER_CURVE_ID, 2, ok, h(P::DIMMER_CURVE), hex("02"));
        row("own curve list", C::DIMMER_CURVE_ID, 1, ok, h(P::CURVE), hex("02"), true);
        // Cable universe: the edited row's endpoint, then the universe.
        row("universe 5", C::UNIVERSE_ID, "5", ok, h(P::ENDPOINT_TO_UNIVERSE), hex("00070005"));
        row("universe 0", C::UNIVERSE_ID, 0, ok, h(P::ENDPOINT_TO_UNIVERSE), hex("00070001"));
        // The upper limit for a universe is 32768, so 40000 goes out as 0x8000. The endpoint in
        // front of it is not affected.
        row("universe 40000", C::UNIVERSE_ID, 40000, ok, h(P::ENDPOINT_TO_UNIVERSE), hex("00078000"));
        // Address and prefix length: five fields, octets and prefix in range, or nothing.
        row("ip 10.0.0.5/24", C::IP_ADDRESS_ID, "10.0.0.5.24", ok, SetRDMParameter::PSEUDO_PID_IPV4_ADDRESS,
            hex("0a00000518"));
        // The address and mask columns produce the same record of four octets and a prefix length.
        // Editing either one therefore sends both, here prefix 16 as 0x10.
        row("mask /16", C::SUBNET_MASK_ID, "2.1.1.9.16", ok, SetRDMParameter::PSEUDO_PID_IPV4_ADDRESS,
            hex("0201010910"));
        row("ip four fields", C::IP_ADDRESS_ID, "10.0.0.5", refused, 0, {});
        row("ip six fields", C::IP_ADDRESS_ID, "10.0.0.5.24.1", refused, 0, {});
        row("ip octet 256", C::IP_ADDRESS_ID, "10.0.256.5.24", refused, 0, {});
        // A prefix of -1 is what prefixLength() returns for a mask it doesn't know. Refusing it
        // here keeps an invalid mask from being sent along with a valid address.
        row("ip unknown mask", C::SUBNET_MASK_ID, "10.0.0.5.-1", refused, 0, {});
        row("ip prefix 33", C::SUBNET_MASK_ID, "10.0.0.5.33", refused, 0, {});
        row("ip letters", C::IP_ADDRESS_ID, "10.a.0.5.24", refused, 0, {});
        row("ip empty field", C::IP_ADDRESS_ID, "10..0.5.24", refused, 0, {});
        // No rule: nothing goes out, also where the page offers an editor.
        row("model", C::MODEL_ID, "x", none, 0, {});
        row("connection state", C::DMX_UCM_CONNECTION_STATE_ID, 1, none, 0, {});
        row("beam shaper", C::BEAM_SHAPER_ID, 1, none, 0, {});
        row("lamp strikes", C::LAMP_STRIKES_ID, 1, none, 0, {});
        row("end of tab", C::EOD_SERVICE_ID, 1, none, 0, {});
        row("serial", C::SERIAL_NUMBER_ID, "1", none, 0, {});
    }
    void encoding()
    {
        QFETCH(int, column);
        QFETCH(QVariant, value);
        QFETCH(bool, ownCurves);
        QFETCH(int, outcome);
        QFETCH(int, heldPid);
        QFETCH(QByteArray, data);
        SetRDMParameter record;
        // encode() receives the edited row because some rules depend on it: the number of modes,
        // the kind of curve list and the endpoint. The result is written into record, and the
        // return value tells whether it may be used.
        QCOMPARE(int(Rules::encode(column, value, editedRow(ownCurves), record)), outcome);
        // For a refusal or a missing rule the record's content is not part of the contract, so the
        // PID and data checks apply to encoded edits alone.
        if (outcome != int(Outcome::Encoded))
            return;
        QCOMPARE(int(record.pid), heldPid);
        QCOMPARE(bytesOf(record).toHex(), data.toHex());
        // The rest of the data stays zero and nobody is named yet.
        QVERIFY(std::all_of(record.data.begin() + record.length, record.data.end(), [](quint8 b) { return b == 0; }));
        QVERIFY(record.deviceList.isEmpty());
    }

    void labels_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("sent");
        // 19 characters: the hyphen, the number sign and the parentheses go, 15 bytes stay.
        QTest::newRow("punctuation") << QStringLiteral("Wash-Left #2 (Main)") << QByteArray("WashLeft 2 Main");
        // The letter takes two bytes in UTF-8, so the expected length is 6 for 5 characters. The
        // escape \xbc ends at the h, which is no hex digit.
        QTest::newRow("non-ASCII as UTF-8") << QStringLiteral("B\u00fchne") << QByteArray("B\xc3\xbchne");
        // Non-ASCII is not kept across the board: the quotation marks, the euro sign and the dash
        // disappear, unlike the letter in the row above. The space between them stays, even though
        // it ends the label.
        QTest::newRow("stray encoding characters") << QStringLiteral("\u00abA\u00bb \u20ac\u2014") << QByteArray("A ");
        // Cut at 32 bytes, never inside a character: 31 letters and a two-byte letter
        // would end half-way.
        QTest::newRow("cut at a character boundary")
            << QString(31, QLatin1Char('a')) + QStringLiteral("\u00fc\u00fc") << QByteArray(31, 'a');
        QTest::newRow("40 letters") << QString(40, QLatin1Char('x')) << QByteArray(32, 'x');
    }
    void labels()
    {
        QFETCH(QString, typed);
        QFETCH(QByteArray, sent);
        SetRDMParameter record;
        QCOMPARE(Rules::encode(C::LABEL_ID, typed, editedRow(), record), Outcome::Encoded);
        QCOMPARE(record.pid, P::held(P::DEVICE_LABEL));
        QCOMPARE(bytesOf(record), sent);
        // A character cut in half would decode to a replacement character and encode to other
        // bytes. The round trip therefore gives the same bytes only if the cut fell between
        // characters.
        QVERIFY(QString::fromUtf8(bytesOf(record)).toUtf8() == sent);
    }

    void prefixLength_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<int>("prefix");
        QTest::newRow("/24") << "255.255.255.0" << 24;
        QTest::newRow("/0") << "0.0.0.0" << 0;
        QTest::newRow("/32") << "255.255.255.255" << 32;
        QTest::newRow("/20") << "255.255.240.0" << 20;
        // 100 is no octet that a run of leading one bits can produce, so the whole mask gives -1.
        // Too few octets give the same answer.
        QTest::newRow("not a mask step") << "255.255.100.0" << -1;
        QTest::newRow("three octets") << "255.255.0" << -1;
    }
    void prefixLength()
    {
        QFETCH(QString, mask);
        QFETCH(int, prefix);
        QCOMPARE(Rules::prefixLength(mask), prefix);
    }

    // A row already holds a value when its shown value, in the fixture's form, is
    // what would be sent; a cell never read holds nothing.
    void holds_data()
    {
        QTest::addColumn<RDM_ConfigParameters>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("holds");
        using B = RdmRecordBuilder;
        const qint64 uid = 0x00A100000002LL;
        QTest::newRow("address equal") << B(uid).address(10).build() << int(C::ADDRESS_ID) << QVariant(10) << true;
        QTest::newRow("address differs") << B(uid).address(10).build() << int(C::ADDRESS_ID) << QVariant(11) << false;
        // Address 1 is sent, but the row has no address that was read, so the edit still counts as
        // a change. A missing value must not pass for a default.
        QTest::newRow("address never read") << RDM_ConfigParameters(B(uid)) << int(C::ADDRESS_ID) << QVariant(1)
                                            << false;
        // The comparison uses the cleaned text. The typed hyphen is dropped before sending, so the
        // row already holds what would go out.
        QTest::newRow("label equal") << B(uid).text(C::LABEL_ID, "WashLeft").build() << int(C::LABEL_ID)
                                     << QVariant("Wash-Left") << true;
        QTest::newRow("non-ASCII label equal") << B(uid).text(C::LABEL_ID, QStringLiteral("B\u00fchne")).build()
                                               << int(C::LABEL_ID) << QVariant(QStringLiteral("B\u00fchne")) << true;
        QTest::newRow("mode equal") << B(uid).modes(2, {"A", "B", "C"}, {1, 2, 3}).build() << int(C::MODE_ID)
                                    << QVariant(1) << true;
        QTest::newRow("mode differs") << B(uid).modes(2, {"A", "B", "C"}, {1, 2, 3}).build() << int(C::MODE_ID)
                                      << QVariant(2) << false;
        // The row stores 50 percent while the record carries 0x71. The shown value has to go
        // through the same scaling before the two can be compared.
        QTest::newRow("level in percent") << B(uid).value(C::DISPLAY_LEVEL_ID, 50).build()
                                          << int(C::DISPLAY_LEVEL_ID) << QVariant("50") << true;
        QTest::newRow("contrast in percent") << B(uid).value(C::DISPLAY_CONTRAST_ID, 35).build()
                                             << int(C::DISPLAY_CONTRAST_ID) << QVariant("35") << true;
        // With the offset, -100 is sent as 32667 or 0x7f9b, so comparing the row's signed number
        // directly with the bytes would never match.
        QTest::newRow("limit signed") << B(uid).value(C::PAN_LIMIT_MIN_ID, -100).build() << int(C::PAN_LIMIT_MIN_ID)
                                      << QVariant("-100") << true;
        // The row counts antenna types from 0 and the record from 1. Value 2 and the sent byte 3
        // therefore mean the same type.
        QTest::newRow("antenna counted from 0") << B(uid).value(C::DMX_UCM_ANTENNA_TYPE_ID, 2).build()
                                                << int(C::DMX_UCM_ANTENNA_TYPE_ID) << QVariant(2) << true;
        QTest::newRow("power state normal") << B(uid).value(C::POWER_STATE_ID, 255).build()
                                            << int(C::POWER_STATE_ID) << QVariant(3) << true;
        QTest::newRow("lamp error") << B(uid).value(C::LAMP_STATE_ID, 0x7F).build() << int(C::LAMP_STATE_ID)
                                    << QVariant(5) << true;
        // Output 2 is off and output 3 is on in the same row. Looking at the wrong output would
        // report a difference.
        QTest::newRow("dc output of that output")
            << B(uid).value(C::DC_OUTPUT_3_ID, 1).value(C::DC_OUTPUT_2_ID, 0).build() << int(C::DC_OUTPUT_3_ID)
            << QVariant(1) << true;
        QTest::newRow("dc output other value") << B(uid).value(C::DC_OUTPUT_3_ID, 0).build()
                                               << int(C::DC_OUTPUT_3_ID) << QVariant(1) << false;
        QTest::newRow("ip and prefix equal") << B(uid).ip({10, 0, 0, 5}, {255, 255, 255, 0}).build()
                                             << int(C::IP_ADDRESS_ID) << QVariant("10.0.0.5.24") << true;
        // The address matches but the prefix is 16 against the row's 24. Both parts must agree,
        // because they are sent together.
        QTest::newRow("same ip, other prefix") << B(uid).ip({10, 0, 0, 5}, {255, 255, 255, 0}).build()
                                               << int(C::SUBNET_MASK_ID) << QVariant("10.0.0.5.16") << false;
        // The record is built for endpoint 7 of the edited row, while this row has endpoint 1. The
        // universe alone decides whether the value is already there.
        QTest::newRow("cable universe, other endpoint") << B(uid).universe(5, 1).build() << int(C::UNIVERSE_ID)
                                                        << QVariant(5) << true;
        QTest::newRow("hours") << B(uid).value(C::DEVICE_HOURS_ID, 77).build() << int(C::DEVICE_HOURS_ID)
                               << QVariant(77) << true;
    }
    void holds()
    {
        QFETCH(RDM_ConfigParameters, row);
        QFETCH(int, column);
        QFETCH(QVariant, value);
        QFETCH(bool, holds);
        SetRDMParameter record;
        // The record is encoded from the edited row, not from the row under test. This mirrors one
        // edit being checked against several rows, and it needs the three modes that editedRow()
        // provides.
        QCOMPARE(Rules::encode(column, value, editedRow(), record), Outcome::Encoded);
        QCOMPARE(Rules::holds(column, row, record), holds);
    }
};

QTEST_MAIN(TestRDM_ParameterEditRules)
#include "tst_RDM_ParameterEditRules.moc"
