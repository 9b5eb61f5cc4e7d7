// The settings-template encoding (name and value -> PID and data bytes, with the values
// each parameter refuses, by the parameter table's rows), the IPv4 host sequence shared
// by runs and auto increment, and how a run tells the factory-default template by its
// file name.
#include <QtTest>

#include "templates/Ipv4Sequence.h"
#include "templates/RDM_TemplateApply.h"
#include "templates/TemplateParameterEncoding.h"
#include "templates/TemplateParameterTable.h"
#include "rdm/records/RDM_Pid.h"

using Enc = TemplateParameterEncoding;
using Kind = Enc::Request::Kind;

// Checks plain functions by table: each slot ending in _data fills rows that Qt Test feeds one by
// one to the slot of the same name. No fixture or link is opened. The encoder keeps its memory
// between calls in a State the caller passes in, so a test that wants independent results makes a
// new State, and one that tests an order of entries keeps the same State throughout.
class TestTemplateParameterEncoding : public QObject
{
    Q_OBJECT
private slots:
    void encodes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("pid");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("sentPid");
        QTest::addColumn<QByteArray>("bytes");
        // The kinds travel as int to match the column type declared above; encodes() casts its
        // result the same way.
        const int send = int(Kind::Send), refused = int(Kind::Refused), skip = int(Kind::Skip);
        // PIDs in these rows are written with their two bytes swapped: DMX start address, 0x00F0
        // in the RDM standard, appears as 0xf000. The two curve PIDs are taken through held() to
        // be in the form the encoder is given.
        const int curve = RDM_Pid::held(RDM_Pid::CURVE), maker = RDM_Pid::held(RDM_Pid::DIMMER_CURVE);
        // Values must be streamed in the order and with the types of the columns above, since Qt
        // Test checks them only at run time. For refused and skipped rows the sent PID and bytes
        // are fillers that encodes() does not compare.
        auto row = [&](const char *tag, const char *name, int pid, const char *value, int kind, int sentPid,
                       const QByteArray &bytes) {
            QTest::newRow(tag) << QString::fromUtf8(name) << pid << QString::fromUtf8(value) << kind << sentPid << bytes;
        };
        row("fixture id", "Fixture ID", 0x0380, "300", send, 0x0380, QByteArray("\x01\x2c", 2));
        row("fixture id 70000 refused", "Fixture ID", 0x0380, "70000", refused, 0, {});
        row("fixture id not a number", "Fixture ID", 0x0380, "12a", refused, 0, {});
        // The length is given explicitly because the bytes contain zeros: without it QByteArray
        // would stop at the first one and expect no data.
        row("ctc 0", "Manual CTC", 0x3983, "0", send, 0x3983, QByteArray("\x00\x00", 2));
        row("ctc 1", "Manual CTC", 0x3983, "1", send, 0x3983, QByteArray("\x03\xe8", 2));
        // 238 is the last choice: 0x3232 is 12850, the same number that ends the list checked in
        // ctcList(). Choice 1 is 1000, which fits steps of 50: 1000 + 237 * 50 = 12850.
        row("ctc 238", "Manual CTC", 0x3983, "238", send, 0x3983, QByteArray("\x32\x32", 2));
        row("ctc 239 refused", "Manual CTC", 0x3983, "239", refused, 0, {});
        row("tint 0", "Manual TINT", 0x3a83, "0", send, 0x3a83, QByteArray(1, 0));
        // Choices 0 to 21 are spread over the whole byte, so the top choice must land exactly on
        // 255.
        row("tint 21", "Manual TINT", 0x3a83, "21", send, 0x3a83, QByteArray(1, char(255)));
        row("tint 22 refused", "Manual TINT", 0x3a83, "22", refused, 0, {});
        row("antenna 0 sends 1", "UCM ANTENNA TYPE", 0x1480, "0", send, 0x1480, QByteArray(1, 1));
        // The template counts modes from 0 and the fixture from 1. That is why 255 is refused: one
        // more would not fit the single byte.
        row("mode 3 sends 4", "DMX Mode", 0xe000, "3", send, 0xe000, QByteArray(1, 4));
        row("mode 255 refused", "DMX Mode", 0xe000, "255", refused, 0, {});
        row("color mode 3", "Color Mode", 0x0480, "3", send, 0x0480, QByteArray(1, 3));
        row("universe on the cable", "DMX Universe", 0x0309, "5", send, 0x0309, QByteArray("\x00\x00\x00\x05", 4));
        row("universe 64000 refused", "DMX Universe", 0x0309, "64000", refused, 0, {});
        row("address 512", "DMX Start Address", 0xf000, "512", send, 0xf000, QByteArray("\x02\x00", 2));
        row("address 513 refused", "DMX Start Address", 0xf000, "513", refused, 0, {});
        row("pan invert", "Pan Invert", 0x0006, "1", send, 0x0006, QByteArray(1, 1));
        row("pan invert 2 refused", "Pan Invert", 0x0006, "2", refused, 0, {});
        // The percentages 10 to 100 map onto raw 0 to 255, so the lowest accepted level is sent as
        // 0, not as a tenth of the range.
        row("level 10", "Display Level", 0x0105, "10", send, 0x0105, QByteArray(1, 0));
        row("level 100", "Display Level", 0x0105, "100", send, 0x0105, QByteArray(1, char(255)));
        row("level 9 refused", "Display Level", 0x0105, "9", refused, 0, {});
        // 255 is a single exception above 100; the neighbouring rows keep 101 and 254 refused.
        row("level 255 of the default template is full", "Display Level", 0x0105, "255", send, 0x0105, QByteArray(1, char(255)));
        row("level 254 refused", "Display Level", 0x0105, "254", refused, 0, {});
        row("level 101 refused", "Display Level", 0x0105, "101", refused, 0, {});
        // Contrast 1 to 98 maps onto raw 20 to 50, a much narrower range than the percentage, so
        // several percentages share a raw value.
        row("contrast 1", "Display Contrast", 0x2683, "1", send, 0x2683, QByteArray(1, 20));
        row("contrast 98", "Display Contrast", 0x2683, "98", send, 0x2683, QByteArray(1, 50));
        // The same name and value give different bytes depending on the PID: the standard curve
        // gets one added (2 becomes 3), the maker's does not.
        row("standard curve counts from 1", "Dimmer Curve", curve, "2", send, curve, QByteArray(1, 3));
        row("maker curve as is", "Dimmer Curve", maker, "2", send, maker, QByteArray(1, 2));
        // One PID serves several outputs: the output number from the name goes first, then the
        // value.
        row("dc output 3", "DC Output-3", 0x3883, "1", send, 0x3883, QByteArray("\x03\x01", 2));
        row("lamp hours", "Lamp Hours", 0x0104, "70000", send, 0x0104, QByteArray("\x00\x01\x11\x70", 4));
        // Limits are signed in the template and shifted by 32767 on the wire: -32767 becomes 0 and
        // 32768 becomes 65535 (0xffff), so 32769 would overflow the two bytes.
        row("pan min", "Pan Limit Min", 0x0384, "-32767", send, 0x0384, QByteArray("\x00\x00", 2));
        row("tilt max", "Tilt Limit Max", 0x0684, "32768", send, 0x0684, QByteArray("\xff\xff", 2));
        row("tilt max 32769 refused", "Tilt Limit Max", 0x0684, "32769", refused, 0, {});
        row("reset limits 0 sends nothing", "Reset Pan/Tilt Limits", 0x0984, "0", skip, 0, {});
        row("ip mode 0 clears", "IP Address Mode", 0x0001, "0", send, 0x0001, QByteArray(5, 0));
        // Skip differs from Refused: nothing is sent, yet it is no failure.
        row("ip mode 2 leaves it to the address", "IP Address Mode", 0x0001, "2", skip, 0, {});
        // Four address octets and then the prefix length, one byte each: 24 is 0x18.
        row("ip address", "IP Address", 0x0002, "2.128.10.254.24", send, 0x0002, QByteArray("\x02\x80\x0a\xfe\x18", 5));
        row("ip four pieces refused", "IP Address", 0x0002, "2.128.10.254", refused, 0, {});
        row("ip octet 256 refused", "IP Address", 0x0002, "2.128.10.256.8", refused, 0, {});
        row("ip prefix 33 refused", "IP Address", 0x0002, "2.128.10.1.33", refused, 0, {});
        row("unknown name refused", "Beam Shaper", 0x3f83, "1", refused, 0, {});
        row("label in UTF-8", "Fixture Label", 0x8200, "Bühne", send, 0x8200, QByteArray("B\xc3\xbchne"));
        // Names no default template writes, which a template file may still carry.
        row("module maker as text", "UCM MODULE MANUF", 0x1680, "Maker", send, 0x1680, QByteArray("Maker"));
        row("module firmware as text", "UCM MODULE FW", 0x1880, "1.2.3", send, 0x1880, QByteArray("1.2.3"));
        row("connection state 3", "UCM CONN STATE", 0x1980, "3", send, 0x1980, QByteArray(1, 3));
        row("connection state 256 refused", "UCM CONN STATE", 0x1980, "256", refused, 0, {});
        row("subnet mask as an address", "Subnet Mask", 0x0003, "10.0.0.7.8", send, 0x0003, QByteArray("\x0a\x00\x00\x07\x08", 5));
        row("subnet mask malformed refused", "Subnet Mask", 0x0003, "255.0.0.0", refused, 0, {});
        row("names compared exactly", "fixture id", 0x0380, "1", refused, 0, {});
    }
    void encodes()
    {
        QFETCH(QString, name);
        QFETCH(int, pid);
        QFETCH(QString, value);
        QFETCH(int, kind);
        QFETCH(int, sentPid);
        QFETCH(QByteArray, bytes);
        // A fresh State for each row keeps an earlier row from turning this one into a Skip.
        Enc::State state;
        // The last argument is true for the cable; artNetUniverse() passes false.
        const Enc::Request r = Enc::encode(ApplyParameter{quint16(pid), name, value}, state, true);
        QCOMPARE(int(r.kind), kind);
        if (r.kind == Kind::Send) {
            QCOMPARE(int(r.pid), sentPid);
            QCOMPARE(r.data, bytes);
        }
        // The reason has to name the parameter, so that a report listing several refusals stays
        // understandable.
        if (r.kind == Kind::Refused)
            QVERIFY(r.reason.contains(name));
    }

    // A name listed twice would leave its second encoder unreachable.
    void everyNameOnce()
    {
        // Both tables go into one list, so a name that appears once in each is caught as well.
        QStringList names;
        for (const TemplateParameterTable::Row &row : TemplateParameterTable::rows())
            names.append(QString::fromLatin1(row.name));
        for (const TemplateParameterTable::ApplyOnly &other : TemplateParameterTable::applyOnlyRows())
            names.append(QString::fromLatin1(other.name));
        QStringList twice;
        for (const QString &name : std::as_const(names))
            if (names.count(name) > 1 && !twice.contains(name))
                twice.append(name);
        QVERIFY2(twice.isEmpty(), qPrintable(twice.join(QStringLiteral(", "))));
    }

    // The factory-default template is applied to whole rigs as it is: none of the
    // values it writes may be refused (the report would show a failure on every fixture).
    void defaultTemplateValuesAreAccepted()
    {
        for (const TemplateParameterTable::Row &row : TemplateParameterTable::rows()) {
            // Made anew for each row: with a shared State a limits reset could turn later limit
            // rows into Skip, which passes the check below and would hide a refusal.
            Enc::State state;
            const ApplyParameter parameter{TemplateParameterTable::heldPid(row.wirePid), QString::fromUtf8(row.name),
                                           QString::fromUtf8(row.value)};
            const Enc::Request request = Enc::encode(parameter, state);
            QVERIFY2(request.kind != Kind::Refused, qPrintable(request.reason));
        }
    }

    // The limit is 32 bytes of UTF-8, not 32 characters. The first label is 33 bytes long; a cut
    // at 32 would leave half of the last letter, so 31 bytes are expected.
    void labelsCutAtACharacter()
    {
        Enc::State state;
        // 31 ASCII bytes and a two-byte letter: the letter does not fit whole.
        const QString label = QString(31, QLatin1Char('a')) + QStringLiteral("ü");
        const Enc::Request r = Enc::encode(ApplyParameter{0x8200, QStringLiteral("Fixture Label"), label}, state);
        QCOMPARE(r.data, QByteArray(31, 'a'));
        // With one-byte letters the cut uses the full 32 bytes.
        const Enc::Request longer =
            Enc::encode(ApplyParameter{0x8200, QStringLiteral("Fixture Label"), QString(40, QLatin1Char('x'))}, state);
        QCOMPARE(longer.data.size(), 32);
    }

    void resetLimitsSilencesTheLaterLimitEntries()
    {
        // One State for all four calls, because the effect under test is what an earlier entry
        // does to later ones.
        Enc::State state;
        auto enc = [&state](const char *name, int pid, const char *value) {
            return Enc::encode(ApplyParameter{quint16(pid), QString::fromLatin1(name), QString::fromLatin1(value)}, state);
        };
        // Sent because it comes before the reset; the same kind of entry is skipped after it.
        QCOMPARE(int(enc("Pan Limit Min", 0x0384, "0").kind), int(Kind::Send));
        QCOMPARE(int(enc("Reset Pan/Tilt Limits", 0x0984, "1").kind), int(Kind::Send));
        QCOMPARE(int(enc("Enable Pan/Tilt Limits", 0x0284, "1").kind), int(Kind::Skip));
        QCOMPARE(int(enc("Tilt Limit Max", 0x0684, "5").kind), int(Kind::Skip));
        QVERIFY(state.resetLimits);
    }

    void artNetUniverse()
    {
        // The template counts universes from 1 and Art-Net from 0, so 1 to 32768 become 0 to
        // 32767, the 15 bits of an Art-Net port address.
        QCOMPARE(Enc::universeForArtNet(QStringLiteral("5")), std::optional<quint16>(4));
        QCOMPARE(Enc::universeForArtNet(QStringLiteral("32768")), std::optional<quint16>(32767));
        QVERIFY(!Enc::universeForArtNet(QStringLiteral("0")));
        QVERIFY(!Enc::universeForArtNet(QStringLiteral("32769")));
        Enc::State state;
        // 40000 is past the Art-Net range, so the encoder must apply the link's own limit.
        const auto r = Enc::encode(ApplyParameter{0x0309, QStringLiteral("DMX Universe"), QStringLiteral("40000")}, state, false);
        QCOMPARE(int(r.kind), int(Kind::Refused));
    }

    void ctcList()
    {
        const QStringList list = Enc::manualCtcList();
        // The position in the list is the template value: 239 entries give 0 to 238, which is why
        // encodes_data() expects 239 to be refused.
        QCOMPARE(list.size(), 239);
        QCOMPARE(list.first(), QStringLiteral("DMX Controlled"));
        QCOMPARE(list.last(), QStringLiteral("12850"));
    }

    void hosts_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("expected");  // hosts 0, 1, 2, ... until none ("-")
        // With 24 host bits, addresses ending in 255 or 0 are ordinary hosts here and must not be
        // skipped.
        QTest::newRow("/8 carries into the next byte")
            << "2.0.0.254.8" << QStringList{"2.0.0.254", "2.0.0.255", "2.0.1.0", "2.0.1.1"};
        QTest::newRow("/24 stops before broadcast") << "10.0.0.253.24" << QStringList{"10.0.0.253", "10.0.0.254", "-"};
        QTest::newRow("/24 network address skipped") << "10.0.0.0.24" << QStringList{"10.0.0.1", "10.0.0.2"};
        // The block is .4 to .7; the first and last are network and broadcast, leaving .5 and .6.
        QTest::newRow("/30 has two hosts") << "192.168.1.4.30" << QStringList{"192.168.1.5", "192.168.1.6", "-"};
        // With /31 and /32 no address is set aside for network or broadcast.
        QTest::newRow("/31 both addresses") << "192.168.1.4.31" << QStringList{"192.168.1.4", "192.168.1.5", "-"};
        QTest::newRow("/32 one address") << "2.128.10.254.32" << QStringList{"2.128.10.254", "-"};
        // The next address would be the broadcast address at the very top of the 32-bit range; the
        // sequence must end, not wrap round to 0.0.0.0.
        QTest::newRow("/0 up to the top")
            << "255.255.255.253.0" << QStringList{"255.255.255.253", "255.255.255.254", "-"};
        QTest::newRow("broadcast start gives none") << "10.0.0.255.24" << QStringList{"-"};
    }
    void hosts()
    {
        QFETCH(QString, value);
        QFETCH(QStringList, expected);
        const auto sequence = Ipv4Sequence::parse(value);
        // Ends the test here on a failed parse, before the empty result is dereferenced below.
        QVERIFY(sequence);
        for (int n = 0; n < expected.size(); ++n) {
            const auto host = sequence->host(n);
            QCOMPARE(host ? Ipv4Sequence::text(*host) : QStringLiteral("-"), expected[n]);
        }
    }
    void malformedAddresses_data()
    {
        QTest::addColumn<QString>("value");
        // The entries cover too few and too many pieces, an empty piece, an octet and a prefix out
        // of range, letters, empty text and a negative number. Each text is also its row's tag.
        for (const char *v : {"2.128.10.254", "2.128.10.254.24.1", "2.128..254.24", "2.128.10.256.24",
                              "2.128.10.254.33", "a.b.c.d.e", "", "2.128.10.-1.24"})
            QTest::newRow(v) << QString::fromLatin1(v);
    }
    void malformedAddresses()
    {
        QFETCH(QString, value);
        QVERIFY(!Ipv4Sequence::parse(value));
    }

    void factoryDefaultByFileName_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("factory");
        QTest::newRow("stored factory default") << "Maker_Model_Factory Default.json" << true;
        QTest::newRow("working copy") << "TempFile.json" << false;
        QTest::newRow("stored template") << "Maker_Model_Show 1.json" << false;
        // Underscores in the folder names must not count as separators.
        QTest::newRow("home with an underscore") << "/home/user_b/Documents/Orbanis/Maker_Model_Factory Default.json"
                                                 << true;
        QTest::newRow("template in such a home") << "/home/user_b/Documents/Orbanis/Maker_Model_Show.json" << false;
        // A model name may itself hold an underscore, so the template name has to be found from
        // the end of the file name.
        QTest::newRow("factory default of a model holding _") << "Maker_Beam_1_Factory Default.json" << true;
        QTest::newRow("template of a model holding _") << "Maker_Beam_1_Show.json" << false;
        // "Factory Default" counts only as the last part, not anywhere in the name.
        QTest::newRow("template named like the model's tail") << "Maker_Factory Default_Show.json" << false;
    }
    void factoryDefaultByFileName()
    {
        QFETCH(QString, file);
        QFETCH(bool, factory);
        // Decided from the text alone: the test creates none of these files.
        QCOMPARE(RDM_TemplateApply::isFactoryDefaultFile(file), factory);
    }
};

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestTemplateParameterEncoding)
#include "tst_TemplateParameterEncoding.moc"
