/*
 * Checks how RDM_Parameters_Get turns fixture replies into values, how often it asks, and which
 * flags it leaves behind. A test gives a FakeRdmFixture its replies, usually puts it on a
 * ScriptedRdmTransport, enters the device in the reader's m_fixtureConnections, calls a getter,
 * and compares the value, the exchange count, noAnswer() and nackReceived(). The table of typed
 * requests from members() is shared by the outcome matrix and the ACK_TIMER test, so a new entry
 * there needs rows in the first and is picked up by the second. The remaining tests cover the
 * request frames, the choice of link, decoding, status messages in parts, and replies that are
 * short or belong to another parameter. Entering the device has to come before the call, because a
 * device missing from the map is not asked at all.
 */
#include <QtTest>

#include <functional>
#include <memory>

#include "FakeRdmFixture.h"
#include "rdm/workers/RDM_Parameters_Get.h"
#include "rdm/records/RDM_Pid.h"
#include "ScriptedRdmTransport.h"

using P = RDM_Pid;

namespace {
// The expected frames in requestBytes_data contain this UID as six bytes, high byte first, and a
// checksum over them, so changing it means redoing those frames as well.
constexpr qint64 kUid = 0x7FF412345678LL;
// A PID none of the members asks for and none decodes specially.
constexpr quint16 kForeignPid = RDM_Pid::EXTRA_BLACKOUT;

// Takes ints so that values above 127, such as 0xAA or 254, can stand in a braced list without a
// narrowing error; char(v) then keeps the low eight bits. It also makes replies with zero bytes
// possible, where a plain string literal would end at the first zero.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    return b;
}

QString dotted(const quint8 *b, int n, char sep = '.', int base = 10)
{
    QStringList parts;
    for (int i = 0; i < n; ++i)
        parts << (base == 16 ? QString::asprintf("%02x", b[i]) : QString::number(b[i]));
    return parts.join(QLatin1Char(sep));
}

// One typed request: what it asks first and how its outcome reads as a text.
struct Member
{
    // The scenarios aim their failures at this PID alone. Follow-up requests of the same call,
    // such as the curve description after CURVE, still get the answers from fill().
    quint16 firstPid;
    // Request data that goes out with firstPid. A scenario passes it on when it sets a reply, so
    // that the new behaviour applies to this very request; it is empty where the request carries
    // no data.
    QByteArray firstData;
    // The UID is taken by non-const reference, so a test passes a local copy: the constexpr kUid
    // cannot bind to it. The spy watches sendModifiedModeList and is read by the one getter whose
    // result arrives as a signal, getSlotDescription.
    std::function<QString(RDM_Parameters_Get &, qint64 &, QSignalSpy &)> call;
};

// How a request ends, as a row's set-up makes the fixture, the cable or the reader behave.
struct Scene
{
    // All members are references to locals of outcomes(), so a Scene is valid only while that
    // function runs. A set-up changes the originals, not copies.
    FakeRdmFixture &fixture;
    ScriptedRdmTransport &usb;
    RDM_Parameters_Get &reader;
    FixtureConnection &entry;
    const Member &member;
};
using Setup = void (*)(Scene &);
// Setup is a plain function pointer, and the lambdas below convert to it because they capture
// nothing. Whatever a scenario needs must therefore come through Scene.
struct Scenario
{
    const char *name;
    Setup setup; // none: the fixture answers
};
const Scenario kAnswer{"answer", nullptr};
// Nine bad replies leave exactly one of the ten tries for the real answer. Together with kTen this
// pins the limit from both sides: with a limit of nine the value would be lost here, with eleven
// it would still arrive in kTen.
const Scenario kNine{"nine", [](Scene &s) { s.usb.failPid(s.member.firstPid, 9, RDM_Packet::ResultBadReply); }};
const Scenario kTen{"ten", [](Scene &s) { s.usb.failPid(s.member.firstPid, 10, RDM_Packet::ResultBadReply); }};
// The fixture does reply, but with kForeignPid instead of the PID asked. The rows show two
// behaviours: some getters ask again up to ten times, others such as getDataShort stop after the
// first such reply.
const Scenario kOther{"other", [](Scene &s) {
                          s.fixture.setForeignReply(0, s.member.firstPid, kForeignPid, bytes({1, 2, 3, 4}),
                                                    s.member.firstData);
                      }};
// A refusal is an answer, so the rows expect no further tries of the same request.
// getSelfTestDescriptions reaches three exchanges only because it goes on to the next test
// numbers.
const Scenario kNack{"nack", [](Scene &s) {
                         s.fixture.setNack(0, s.member.firstPid, P::NR_DATA_OUT_OF_RANGE, s.member.firstData);
                     }};
// Two things are set: the reader is told to abort, and every exchange fails from then on. Getters
// that heed the abort stop after one exchange, the others use up their ten tries, and the rows
// record which is which.
const Scenario kAbort{"abort", [](Scene &s) {
                          s.reader.onAbortOperations(true);
                          s.usb.setFailAll(RDM_Packet::ResultFailed);
                      }};
// Changes the entry before outcomes() stores it in the reader. Every row for this scenario expects
// zero exchanges, both flags false and the default result, so an unhandled connection type must
// not fall back to one of the two links.
const Scenario kUnknown{"unknown", [](Scene &s) { s.entry.connectionType = Fixture_ConnectionType(3); }};
} // namespace

// Lets a Setup travel through QTest::addColumn and QFETCH, which keep their values by meta type.
// The macro has to stand at global scope, hence after the namespace closes.
Q_DECLARE_METATYPE(Setup)

class TestRDM_ParameterRequests : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedRdmTransport> m_usb;
    // Stands for the network link. Most tests use it only to show that nothing went out there;
    // transportFollowsConnectionType also puts a fixture on it.
    std::unique_ptr<ScriptedRdmTransport> m_artnet;

    // Gives the fixture a good answer for the first request of each member and for the follow-ups
    // that bring a description. A last argument ties a reply to the data of the request, as for
    // personality 1 or slot 0; without it the reply also serves requests that carry data, as
    // ENDPOINT_TO_UNIVERSE does.
    static void fill(FakeRdmFixture &f)
    {
        f.setReply(0, P::FACTORY_DEFAULTS, bytes({1}));
        f.setReply(0, P::POWER_STATE, bytes({0x42}));
        f.setReply(0, P::DMX_START_ADDRESS, bytes({0x00, 0x2A}));
        // Four bytes, high byte first: 1 * 65536 + 2 = 65538. Both halves are non-zero, so a
        // reader that took only 16 bits or swapped the halves would give another number.
        f.setReply(0, P::DEVICE_HOURS, bytes({0, 1, 0, 2}));
        f.setReply(0, P::DEVICE_LABEL, QByteArray("Spot #1 (front)"));
        f.setReply(0, P::DEVICE_INFO, FakeRdmFixture::deviceInfo(0x1234, 0x0101, 0x0102, 2, 3));
        f.setReply(0, P::DMX_PERSONALITY, bytes({1, 1}));
        // Personality 1, a footprint of 0x0001 and then the name without a terminator.
        // getDeviceMode is expected to turn this into "[Basic] fp1".
        f.setReply(0, P::DMX_PERSONALITY_DESCRIPTION, bytes({1, 0, 1}) + "Basic", bytes({1}));
        f.setReply(0, P::SLOT_DESCRIPTION, bytes({0, 0}) + "Dimmer", bytes({0, 0}));
        f.setReply(0, P::ENDPOINT_TO_UNIVERSE, bytes({0, 0, 0, 5}));
        f.setReply(0, P::IPV4_CURRENT_ADDRESS, bytes({0, 0, 0, 1, 10, 0, 0, 5, 20}));
        f.setReply(0, P::INTERFACE_HARDWARE_ADDRESS_TYPE1, bytes({0, 0, 0, 1, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}));
        f.setReply(0, P::PRESET_PLAYBACK_LIMIT, bytes({0, 3, 0, 10}));
        // One whole message of nine bytes: two for the sub-device, one for the type (2), two for
        // the message ID (5) and four for its two data values. The expected text is therefore
        // "1:[2,5]".
        f.setReply(0, P::STATUS_MESSAGES, bytes({0, 0, 2, 0, 5, 0, 0, 0, 0}));
        f.setReply(0, P::CURVE, bytes({1, 1}));
        f.setReply(0, P::CURVE_DESCRIPTION, bytes({1}) + "Linear", bytes({1}));
        f.setReply(0, P::SELF_TEST_DESCRIPTION, bytes({0}) + "Lamp test", bytes({0}));
        // Test 1 is refused as out of range while test 2 has no behaviour of its own, so the
        // fixture refuses the PID itself there. The self-test rows rely on these two different
        // refusals.
        f.setNack(0, P::SELF_TEST_DESCRIPTION, P::NR_DATA_OUT_OF_RANGE, bytes({1}));
        // Two PIDs of two bytes each. The reader lists them in hex with the bytes of each pair
        // swapped and without leading zeros: 00 82 becomes "8200" and 80 03 becomes "380".
        f.setReply(0, P::SUPPORTED_PARAMETERS, bytes({0x00, 0x82, 0x80, 0x03}));
    }

    // Maps the name used in the test tables to the request and to a lambda that writes its outcome
    // as text, so that getters with quite different signatures can be compared as one string. QMap
    // sorts its keys, which fixes the row order in ackTimerIsNoValue_data.
    static QMap<QString, Member> members()
    {
        QMap<QString, Member> m;
        m["getDataBool"] = {P::FACTORY_DEFAULTS, {}, [](RDM_Parameters_Get &r, qint64 &u, QSignalSpy &) {
                                return r.getDataBool(u, P::FACTORY_DEFAULTS, 0) ? QStringLiteral("true")
                                                                                : QStringLiteral("false");
                            }};
        m["getDataChar"] = {P::POWER_STATE, {}, [](RDM_Parameters_Get &r, qint64 &u, QSignalSpy &) {
                                return QString::number(r.getDataChar(u, P::POWER_STATE, 0));
                            }};
        m["getDataShort"] = {P::DMX_START_ADDRESS, {}, [](RDM_Parameters_Get &r, qint64 &u, QSignalSpy &) {
                                 return QString::number(r.getDataShort(u, P::DMX_START_ADDRESS, 0));
                             }};
        m["getDataInt"] = {P::DEVICE_HOURS, {}, [](RDM_Parameters_Get &r, qint64 &u, QSignalSpy &) {
                               return QString::number(r.getDataInt(u, P::DEVICE_HOURS, 0));
                           }};
        m["getDataString"] = {P::DEVICE_LABEL, {}, [](RDM_Parameters_Get &r, qint64 &u, QSignalSpy &) {
                                  return r.getDataString(u, P::DEVICE_LABEL, 0);
                              }};
        m["getDeviceInfoParameters"] = {P::DEVICE_INFO, {}, [](RDM_Parameters_Get &r, qint64 &u, QSignalSpy &) {
                                            RDM_ConfigParameters rec;
                                            // This getter takes the connection type as an
                                            // argument, so the type is read back from the reader's
                                            // map. That way the type set by kUnknown reaches it,
                                            // as it reaches the getters that look it up
                                            // themselves.
                                            const auto type = r.m_fixtureConnections[kUid][0].connectionType;
                                            r.getDeviceInfoParameters(u, rec, type, 0);
                                            // The "-" tells an unread record from one read with
                                            // zeros: the model ID says itself whether it was
                                            // filled in.
                                            if (!rec.deviceModelId.valid())
                                                return QStringLiteral("-");
                                            return QStringLiteral("%1/%2/%3")
                                                .arg(rec.deviceModelId.value, 0, 16)
                                                .arg(rec.subDeviceCount)
                                                .arg(rec.sensors.sensorCount);
                                        }};
        m["getDeviceMode"] = {P::DMX_PERSONALITY, {}, [](RDM_Parameters_Get &r, qint64 &u, QSignalSpy &) {
                                  // Zeros are the starting values, so "0/0 [] fp0" in the table
                                  // means that the getter changed none of the outputs.
                                  quint8 cur = 0, cnt = 0;
                                  QStringList d;
                                  quint16 fp = 0;
                                  QList<quint16> fps;
                                  r.getDeviceMode(u, cur, cnt, d, fp, fps, 0);
                                  return QStringLiteral("%1/%2 [%3] fp%4").arg(cur).arg(cnt).arg(d.join(',')).arg(fp);
                              }};
        m["getSlotDescription"] = {P::SLOT_DESCRIPTION, bytes({0, 0}),
                                   [](RDM_Parameters_Get &r, qint64 &u, QSignalSpy &spy) {
                                       r.getSlotDescription(u, 1, 0);
                                       // Argument 1 of the signal is the text. "-" would mean that
                                       // no signal came at all, which is a different outcome from
                                       // the empty text the table expects when a reading breaks
                                       // off.
                                       return spy.isEmpty() ? QStringLiteral("-") : spy.last().at(1).toString();
                                   }};
        m["getEndPointUniverse"] = {P::ENDPOINT_TO_UNIVERSE, bytes({0, 0}),
                                    [](RDM_Parameters_Get &r, qint64 &u, QSignalSpy &) {
                                        quint16 e = 0, un = 0;
                                        r.getEndPointUniverse(u, P::ENDPOINT_TO_UNIVERSE, &e, &un, 0);
                                        return QStringLiteral("%1/%2").arg(e).arg(un);
                                    }};
        m["getIP"] = {P::IPV4_CURRENT_ADDRESS, bytes({0, 0, 0, 1}), [](RDM_Parameters_Get &r, qint64 &u, QSignalSpy &) {
                          quint8 a[4] = {};
                          r.getIP(u, a, 0);
                          return dotted(a, 4);
                      }};
        m["getSubMask"] = {P::IPV4_CURRENT_ADDRESS, bytes({0, 0, 0, 1}),
                           [](RDM_Parameters_Get &r, qint64 &u, QSignalSpy &) {
                               quint8 a[4] = {};
                               r.getSubMask(u, a, 0);
                               return dotted(a, 4);
                           }};
        m["getMacAddress"] = {P::INTERFACE_HARDWARE_ADDRESS_TYPE1, bytes({0, 0, 0, 1}),
                              [](RDM_Parameters_Get &r, qint64 &u, QSignalSpy &) {
                                  quint8 a[6] = {};
                                  r.getMacAddress(u, a, 0);
                                  return dotted(a, 6, ':', 16);
                              }};
        m["getPresetPlaybackLimit"] = {P::PRESET_PLAYBACK_LIMIT, {}, [](RDM_Parameters_Get &r, qint64 &u, QSignalSpy &) {
                                           quint16 a = 0, b = 0;
                                           r.getPresetPlaybackLimit(u, a, b, 0);
                                           return QStringLiteral("%1/%2").arg(a).arg(b);
                                       }};
        // The fixture's behaviour is set for every status type: after a try that brought
        // no answer the reader asks for the last message, not the advisories again.
        m["getStatusOfDevice"] = {P::STATUS_MESSAGES, QByteArray(), [](RDM_Parameters_Get &r, qint64 &u, QSignalSpy &) {
                                      Status s;
                                      r.getStatusOfDevice(u, s, 0);
                                      QStringList e;
                                      for (const StatusEntry &m : s.messages)
                                          e << QStringLiteral("%1,%2").arg(m.type).arg(m.messageId);
                                      return QStringLiteral("%1:[%2]").arg(s.hasMessages).arg(e.join(';'));
                                  }};
        m["getAlternateCurve"] = {P::CURVE, {}, [](RDM_Parameters_Get &r, qint64 &u, QSignalSpy &) {
                                      quint8 cur = 0, cnt = 0;
                                      QStringList d;
                                      r.getAlternateCurve(u, cur, cnt, d, 0);
                                      return QStringLiteral("%1/%2 [%3]").arg(cur).arg(cnt).arg(d.join(','));
                                  }};
        m["getSelfTestDescriptions"] = {P::SELF_TEST_DESCRIPTION, bytes({0}),
                                        [](RDM_Parameters_Get &r, qint64 &u, QSignalSpy &) {
                                            return r.getSelfTestDescriptions(u, 0).join(',');
                                        }};
        m["getSupportedParameters"] = {P::SUPPORTED_PARAMETERS, {}, [](RDM_Parameters_Get &r, qint64 &u, QSignalSpy &) {
                                           QStringList l;
                                           const bool ok = r.getSupportedParameters(u, l, 0, false);
                                           return QStringLiteral("%1 %2").arg(ok ? "true" : "false", l.join(','));
                                       }};
        return m;
    }

    // What one call by runMember leaves behind, copied out before its reader and transports are
    // destroyed. The fields are the same four outcomes that the matrix checks.
    struct Run
    {
        QString result;
        int exchanges;
        bool noAnswer;
        bool nack;
    };

private slots:
    // Qt Test runs this before every test function and again for every data row, so exchange
    // counts, recorded requests and scripted failures start afresh each time.
    void init()
    {
        m_usb = std::make_unique<ScriptedRdmTransport>();
        m_artnet = std::make_unique<ScriptedRdmTransport>();
    }

    // Every member against every way a request can end.
    void outcomes_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<int>("exchanges");
        QTest::addColumn<bool>("noAnswer");
        QTest::addColumn<bool>("nack");
        QTest::addColumn<QString>("result");

        // The field order is the order of the braces in the rows below. The scenario is held by
        // value, and its set-up pointer becomes the "setup" column.
        struct Row { Scenario scenario; int ex; bool noAnswer; bool nack; const char *result; };
        // Names each row after member and scenario, for example "getIP nine", so a single
        // combination can be run from the command line by that tag.
        const auto add = [](const char *member, std::initializer_list<Row> rows) {
            for (const Row &r : rows)
                QTest::addRow("%s %s", member, r.scenario.name)
                    << QString(member) << r.scenario.setup << r.ex << r.noAnswer << r.nack << QString(r.result);
        };
        // scenario: exchanges, no-answer flag, NACK flag, result
        add("getDataBool", {{kAnswer, 1, false, false, "true"}, {kNine, 10, true, false, "true"},
                            {kTen, 10, true, false, "false"}, {kOther, 10, true, false, "false"},
                            {kNack, 1, false, true, "false"}, {kAbort, 1, false, false, "false"},
                            {kUnknown, 0, false, false, "false"}});
        // Differs from getDataBool in two ways that callers can see: unanswered tries set the NACK
        // flag along with noAnswer, and an abort does not cut the tries short.
        add("getDataChar", {{kAnswer, 1, false, false, "66"}, {kNine, 10, true, true, "66"},
                            {kTen, 10, true, true, "0"}, {kOther, 10, true, true, "0"},
                            {kNack, 1, false, true, "0"}, {kAbort, 10, true, true, "0"},
                            {kUnknown, 0, false, false, "0"}});
        // A reply with another PID ends this read after one exchange, where getDataBool would ask
        // ten times. getDataInt, getDataString and getEndPointUniverse have the same pattern of
        // counts and flags.
        add("getDataShort", {{kAnswer, 1, false, false, "42"}, {kNine, 10, true, false, "42"},
                             {kTen, 10, true, false, "0"}, {kOther, 1, true, false, "0"},
                             {kNack, 1, false, true, "0"}, {kAbort, 1, false, false, "0"},
                             {kUnknown, 0, false, false, "0"}});
        add("getDataInt", {{kAnswer, 1, false, false, "65538"}, {kNine, 10, true, false, "65538"},
                           {kTen, 10, true, false, "0"}, {kOther, 1, true, false, "0"},
                           {kNack, 1, false, true, "0"}, {kAbort, 1, false, false, "0"},
                           {kUnknown, 0, false, false, "0"}});
        // The label set by fill() is "Spot #1 (front)"; the expected text has lost '#' and the
        // brackets but kept its spaces.
        add("getDataString", {{kAnswer, 1, false, false, "Spot 1 front"}, {kNine, 10, true, false, "Spot 1 front"},
                              {kTen, 10, true, false, ""}, {kOther, 1, true, false, ""},
                              {kNack, 1, false, true, ""}, {kAbort, 1, false, false, ""},
                              {kUnknown, 0, false, false, ""}});
        // Here an answer on the tenth try clears noAnswer, unlike in the getData family above. The
        // same holds for getDeviceMode, getIP, getSubMask, getMacAddress, getPresetPlaybackLimit
        // and getStatusOfDevice.
        add("getDeviceInfoParameters", {{kAnswer, 1, false, false, "1234/2/3"}, {kNine, 10, false, false, "1234/2/3"},
                                        {kTen, 10, true, false, "-"}, {kOther, 10, true, false, "-"},
                                        {kNack, 1, false, true, "-"}, {kAbort, 10, true, false, "-"},
                                        {kUnknown, 0, false, false, "-"}});
        // A full read takes three exchanges, so kNine costs the nine failures plus those three, 12
        // in all. When the first request fails for good, none of the follow-ups is sent and the
        // count stays at 10.
        add("getDeviceMode", {{kAnswer, 3, false, false, "1/1 [Basic] fp1"}, {kNine, 12, false, false, "1/1 [Basic] fp1"},
                              {kTen, 10, true, false, "0/0 [] fp0"}, {kOther, 10, true, false, "0/0 [] fp0"},
                              {kNack, 1, false, true, "0/0 [] fp0"}, {kAbort, 10, true, false, "0/0 [] fp0"},
                              {kUnknown, 0, false, false, "0/0 [] fp0"}});
        // A reading that breaks off sends an empty list last, whatever it sent before; a
        // refused slot keeps its line.
        add("getSlotDescription", {{kAnswer, 1, false, false, "Channel 01 : Dimmer\n\n**End**"},
                                   {kNine, 10, true, false, ""},
                                   {kTen, 10, true, false, ""}, {kOther, 10, true, false, ""},
                                   {kNack, 1, false, false, "Channel 01 : Not described by the fixture\n\n**End**"},
                                   {kAbort, 10, true, false, ""},
                                   {kUnknown, 0, false, false, ""}});
        add("getEndPointUniverse", {{kAnswer, 1, false, false, "0/5"}, {kNine, 10, true, false, "0/5"},
                                    {kTen, 10, true, false, "0/0"}, {kOther, 1, true, false, "0/0"},
                                    {kNack, 1, false, true, "0/0"}, {kAbort, 1, false, false, "0/0"},
                                    {kUnknown, 0, false, false, "0/0"}});
        add("getIP", {{kAnswer, 1, false, false, "10.0.0.5"}, {kNine, 10, false, false, "10.0.0.5"},
                      {kTen, 10, true, false, "0.0.0.0"}, {kOther, 10, true, false, "0.0.0.0"},
                      {kNack, 1, false, true, "0.0.0.0"}, {kAbort, 10, true, false, "0.0.0.0"},
                      {kUnknown, 0, false, false, "0.0.0.0"}});
        add("getSubMask", {{kAnswer, 1, false, false, "255.255.240.0"}, {kNine, 10, false, false, "255.255.240.0"},
                           {kTen, 10, true, false, "0.0.0.0"}, {kOther, 10, true, false, "0.0.0.0"},
                           {kNack, 1, false, true, "0.0.0.0"}, {kAbort, 10, true, false, "0.0.0.0"},
                           {kUnknown, 0, false, false, "0.0.0.0"}});
        add("getMacAddress", {{kAnswer, 1, false, false, "aa:bb:cc:dd:ee:ff"}, {kNine, 10, false, false, "aa:bb:cc:dd:ee:ff"},
                              {kTen, 10, true, false, "00:00:00:00:00:00"}, {kOther, 10, true, false, "00:00:00:00:00:00"},
                              {kNack, 1, false, true, "00:00:00:00:00:00"}, {kAbort, 10, true, false, "00:00:00:00:00:00"},
                              {kUnknown, 0, false, false, "00:00:00:00:00:00"}});
        add("getPresetPlaybackLimit", {{kAnswer, 1, false, false, "3/10"}, {kNine, 10, false, false, "3/10"},
                                       {kTen, 10, true, false, "0/0"}, {kOther, 10, true, false, "0/0"},
                                       {kNack, 1, false, true, "0/0"}, {kAbort, 10, true, false, "0/0"},
                                       {kUnknown, 0, false, false, "0/0"}});
        add("getStatusOfDevice", {{kAnswer, 1, false, false, "1:[2,5]"}, {kNine, 10, false, false, "1:[2,5]"},
                                  {kTen, 10, true, false, "0:[]"}, {kOther, 10, true, false, "0:[]"},
                                  {kNack, 1, false, true, "0:[]"}, {kAbort, 10, true, false, "0:[]"},
                                  {kUnknown, 0, false, false, "0:[]"}});
        // A failed first request is not repeated: one exchange, an empty result, and noAnswer
        // false in each of the rows. The two exchanges of a good read are CURVE and the
        // description of curve 1.
        add("getAlternateCurve", {{kAnswer, 2, false, false, "1/1 [Linear]"}, {kNine, 1, false, false, "0/0 []"},
                                  {kTen, 1, false, false, "0/0 []"}, {kOther, 1, false, false, "0/0 []"},
                                  {kNack, 1, false, true, "0/0 []"}, {kAbort, 1, false, false, "0/0 []"},
                                  {kUnknown, 0, false, false, "0/0 []"}});
        // Test numbers may have gaps: a number refused as out of range is passed over, and
        // the list ends at the fixture's refusal of the PID for test 2.
        add("getSelfTestDescriptions", {{kAnswer, 3, false, false, "Lamp test"}, {kNine, 12, false, false, "Lamp test"},
                                        {kTen, 10, true, false, ""}, {kOther, 1, true, false, ""},
                                        {kNack, 3, false, true, ""}, {kAbort, 1, false, false, ""},
                                        {kUnknown, 0, false, false, ""}});
        // The text starts with the return value. A refusal or a foreign reply gives "true" with an
        // empty list, a failed exchange gives "false" after a single try; the blank at the end
        // comes from the format when the list is empty.
        add("getSupportedParameters", {{kAnswer, 1, false, false, "true 8200,380"}, {kNine, 1, false, false, "false "},
                                       {kTen, 1, false, false, "false "}, {kOther, 1, false, false, "true "},
                                       {kNack, 1, false, true, "true "}, {kAbort, 1, false, false, "false "},
                                       {kUnknown, 0, false, false, "false "}});
    }

    void outcomes()
    {
        QFETCH(QString, member);
        QFETCH(Setup, setup);
        QFETCH(int, exchanges);
        QFETCH(bool, noAnswer);
        QFETCH(bool, nack);
        QFETCH(QString, result);

        const Member m = members().value(member);
        // A misspelt name in the table would give a default Member with an empty function, and
        // calling that would throw. This turns it into a plain test failure.
        QVERIFY(m.call);
        FakeRdmFixture fixture(kUid);
        fill(fixture);
        m_usb->addFixture(&fixture);
        RDM_Parameters_Get reader(m_usb.get(), m_artnet.get());
        // A default entry is reached over the cable, which is why the exchanges are counted on
        // m_usb and m_artnet must stay at zero.
        FixtureConnection entry;
        Scene scene{fixture, *m_usb, reader, entry, m};
        // Must run before the entry is stored in the reader below, since the map receives a copy:
        // a later change by kUnknown would not reach the reader.
        if (setup)
            setup(scene);
        reader.m_fixtureConnections[kUid][0] = entry;

        // Created before the call, because a spy records only the signals sent after it was
        // connected.
        QSignalSpy modeList(&reader, &RDM_Parameters_Get::sendModifiedModeList);
        qint64 uid = kUid;
        const QString got = m.call(reader, uid, modeList);
        QCOMPARE(got, result);
        QCOMPARE(m_usb->exchangeCount(), exchanges);
        QCOMPARE(reader.noAnswer(), noAnswer);
        QCOMPARE(reader.nackReceived(), nack);
        QCOMPARE(m_artnet->exchangeCount(), 0);
        // Every try went to the fixture and the device asked for.
        for (const auto &request : m_usb->requests()) {
            QCOMPARE(request.destination, kUid);
            QCOMPARE(request.subDevice, quint16(0));
            QCOMPARE(request.commandClass, quint8(RDM_Packet::GET_COMMAND));
        }
    }

    // A fixture numbers its self tests itself, from 1 or from 0, gaps allowed; a number it
    // has no test for it refuses as out of range. Every described test is found under its
    // number; eight numbers in a row without a test end the search.
    void selfTestsUnderTheFixturesNumbers_data()
    {
        QTest::addColumn<QList<int>>("described");
        QTest::addColumn<QList<int>>("found");
        QTest::addColumn<bool>("nack");
        QTest::newRow("from 1") << QList<int>{1, 2, 3} << QList<int>{1, 2, 3} << false;
        QTest::newRow("with a gap") << QList<int>{1, 2, 5} << QList<int>{1, 2, 5} << false;
        QTest::newRow("from 0") << QList<int>{0, 1} << QList<int>{0, 1} << false;
        // Test 1 is found, then 2 to 9 are eight refusals in a row and the search ends. Test 10 is
        // never asked for, so it is missing although the fixture describes it.
        QTest::newRow("beyond eight numbers without a test") << QList<int>{1, 10} << QList<int>{1} << false;
        QTest::newRow("none") << QList<int>{} << QList<int>{} << true;
    }
    void selfTestsUnderTheFixturesNumbers()
    {
        QFETCH(QList<int>, described);
        QFETCH(QList<int>, found);
        QFETCH(bool, nack);
        FakeRdmFixture fixture(kUid);
        // Every one-byte number gets a behaviour of its own. A number left out would be answered
        // by a refusal of the PID instead of "out of range", and that ends the list at once, as
        // test 2 does in outcomes_data.
        for (int n = 0; n < 0x100; ++n) {
            if (described.contains(n))
                fixture.setReply(0, P::SELF_TEST_DESCRIPTION, bytes({n}) + "Test " + QByteArray::number(n), bytes({n}));
            else
                fixture.setNack(0, P::SELF_TEST_DESCRIPTION, P::NR_DATA_OUT_OF_RANGE, bytes({n}));
        }
        m_usb->addFixture(&fixture);
        RDM_Parameters_Get reader(m_usb.get(), m_artnet.get());
        reader.m_fixtureConnections[kUid][0] = FixtureConnection();
        qint64 uid = kUid;
        // Filled alongside the texts: entry i is the fixture's number for text i. With gaps the
        // place in the list no longer tells the number, so a caller needs this to start the right
        // test.
        QList<quint8> numbers;
        const QStringList texts = reader.getSelfTestDescriptions(uid, 0, &numbers);
        QStringList expectedTexts;
        QList<quint8> expectedNumbers;
        for (int n : found) {
            expectedTexts << QStringLiteral("Test %1").arg(n);
            expectedNumbers << quint8(n);
        }
        QCOMPARE(texts, expectedTexts);
        QCOMPARE(numbers, expectedNumbers);
        // Refusals are met in every row, at the least the eight that end the search. Only a search
        // that found nothing may report them through the flag.
        QCOMPARE(reader.nackReceived(), nack);
        QVERIFY(!reader.noAnswer());
        // the last number asked is eight past the last test found
        const int last = found.isEmpty() ? -1 : found.last();
        // The search starts at 0, so last + 1 numbers lead up to the last hit and eight more
        // follow. For {1, 2, 5} that is 5 + 1 + 8 = 14 exchanges, and with nothing found -1 + 1 +
        // 8 = 8.
        QCOMPARE(m_usb->exchangeCount(), last + 1 + 8);
    }

    // Whole frames are compared, so header, sub-device, PID, data and checksum are all pinned. The
    // rows vary the sub-device (0 to 3) and the length of the request data (none, one, two and
    // four bytes).
    void requestBytes_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<int>("sub");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("getDataShort DMX_START_ADDRESS")
            << "short" << 0 << QByteArray::fromHex("cc01187ff4123456787ff40000000000010000002000f00005f0");
        QTest::newRow("getDataChar DC output 3")
            << "dc" << 3 << QByteArray::fromHex("cc01197ff4123456787ff4000000000001000003208338010305c3");
        QTest::newRow("getIP interface 1")
            << "ip" << 0 << QByteArray::fromHex("cc011c7ff4123456787ff400000000000100000020070504000000010515");
        QTest::newRow("getEndPointUniverse endpoint 0")
            << "endpoint" << 1 << QByteArray::fromHex("cc011a7ff4123456787ff40000000000010000012009030200000511");
        QTest::newRow("getStatusOfDevice advisory")
            << "status" << 2 << QByteArray::fromHex("cc01197ff4123456787ff400000000000100000220003001020536");
    }

    void requestBytes()
    {
        QFETCH(QString, member);
        QFETCH(int, sub);
        QFETCH(QByteArray, expected);
        RDM_Parameters_Get reader(m_usb.get(), m_artnet.get());
        // The entry must be stored under the row's own sub-device. The reader looks a device up by
        // UID and sub-device, and without an entry no frame would be sent to compare.
        reader.m_fixtureConnections[kUid][sub] = FixtureConnection();
        m_usb->failPid(0, 0);  // nothing answers: the first frame is the one checked
        qint64 uid = kUid;
        const ushort s = ushort(sub);
        if (member == "short")
            reader.getDataShort(uid, P::DMX_START_ADDRESS, s);
        else if (member == "dc")
            reader.getDataChar(uid, P::DC_OUTPUT, s, 3);
        else if (member == "ip") {
            quint8 a[4];
            reader.getIP(uid, a, s);
        } else if (member == "endpoint") {
            quint16 e, u;
            reader.getEndPointUniverse(uid, P::ENDPOINT_TO_UNIVERSE, &e, &u, s);
        } else if (member == "status") {
            Status st;
            reader.getStatusOfDevice(uid, st, s);
        }
        // The values read are of no interest here, as no fixture is attached; what counts is the
        // list of frames the transport recorded, in the order they were sent.
        const auto requests = m_usb->requests();
        QVERIFY(!requests.isEmpty());
        QCOMPARE(requests.first().frame.toHex(), expected.toHex());
        // Every retry is a freshly filled frame, identical to the first; status messages,
        // which the fixture clears once reported, are asked again as the last message.
        const auto retry = member == "status" ? requests.value(1) : requests.first();
        if (member == "status")
            QCOMPARE(retry.data, bytes({1}));
        // Starts at the second frame. For status messages the first frame asks for advisories and
        // rightly differs, so the later ones are compared with the second.
        for (const auto &r : requests.mid(1))
            QCOMPARE(r.frame, retry.frame);
    }

    void transportFollowsConnectionType_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("viaCable");
        QTest::newRow("cable") << int(USB_CABLE) << true;
        QTest::newRow("node") << int(ETHERNET) << false;
        QTest::newRow("behind node") << int(ETHERNET_ARTNET) << false;
    }
    void transportFollowsConnectionType()
    {
        QFETCH(int, type);
        QFETCH(bool, viaCable);
        FakeRdmFixture fixture(kUid);
        // Only one of the two links gets the fixture, so a request over the wrong one would bring
        // no value, and the counts below would show where it went.
        fill(fixture);
        (viaCable ? m_usb : m_artnet)->addFixture(&fixture);
        RDM_Parameters_Get reader(m_usb.get(), m_artnet.get());
        FixtureConnection entry;
        entry.connectionType = Fixture_ConnectionType(type);
        reader.m_fixtureConnections[kUid][0] = entry;
        qint64 uid = kUid;
        QCOMPARE(reader.getDataShort(uid, P::DMX_START_ADDRESS, 0), quint16(42));
        QCOMPARE(m_usb->exchangeCount(), viaCable ? 1 : 0);
        QCOMPARE(m_artnet->exchangeCount(), viaCable ? 0 : 1);
    }

    // A device the reader no longer knows (removed meanwhile) is not asked over a
    // guessed link, and the lookup does not bring it back.
    void removedDeviceIsNotAskedNorReentered()
    {
        RDM_Parameters_Get reader(m_usb.get(), m_artnet.get());
        qint64 uid = kUid;
        QCOMPARE(reader.getDataShort(uid, P::DMX_START_ADDRESS, 0), quint16(0));
        QVERIFY(reader.noAnswer());
        // noAnswer is reported although nothing was sent: the caller sees an unknown device in the
        // same way as a silent one.
        QCOMPARE(m_usb->exchangeCount(), 0);
        // Guards against a lookup with operator[], which would insert an empty entry for the UID
        // and make the removed device known again.
        QVERIFY(reader.knownDevices().isEmpty());
    }

    void decoding_data()
    {
        QTest::addColumn<int>("pid");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("expected");
        // The lowest level reads as 10, not 0, and both 254 and 255 give 100, so the scaled value
        // stays within 10 to 100 at its ends.
        QTest::newRow("display level 0") << int(P::DISPLAY_LEVEL) << bytes({0}) << "10";
        QTest::newRow("display level 254") << int(P::DISPLAY_LEVEL) << bytes({254}) << "100";
        QTest::newRow("display level 255") << int(P::DISPLAY_LEVEL) << bytes({255}) << "100";
        QTest::newRow("contrast 19") << int(P::DISPLAY_CONTRAST) << bytes({19}) << "0";
        QTest::newRow("contrast 28") << int(P::DISPLAY_CONTRAST) << bytes({28}) << "29";
        // Contrast 19 already gives 0. Going below it must stay at 0, since a negative
        // intermediate result in an unsigned type would come out as a large number.
        QTest::newRow("contrast 0 does not wrap") << int(P::DISPLAY_CONTRAST) << bytes({0}) << "0";
        // The wire value is offset by 32767: 0x7FFF - 32767 = 0, and 0 gives -32767.
        QTest::newRow("pan limit centre") << int(P::PAN_LIMIT_MIN) << bytes({0x7F, 0xFF}) << "0";
        QTest::newRow("pan limit zero") << int(P::PAN_LIMIT_MIN) << bytes({0, 0}) << "-32767";
        QTest::newRow("label stripped") << int(P::DEVICE_LABEL) << QByteArray("Spot #1 (front)") << "Spot 1 front";
        QTest::newRow("label empty") << int(P::DEVICE_LABEL) << QByteArray() << "N/A";
        // The length is given because the text contains a zero byte, where the one-argument
        // constructor would stop. The reader must cut there itself, but keep the '-' and '.' that
        // a label loses.
        QTest::newRow("serial kept") << int(P::SERIAL_NUMBER) << QByteArray("SN-1.2\0junk", 11) << "SN-1.2";
        QTest::newRow("prefix 0") << int(P::IPV4_CURRENT_ADDRESS) << bytes({0, 0, 0, 1, 1, 2, 3, 4, 0}) << "0.0.0.0";
        QTest::newRow("prefix 32") << int(P::IPV4_CURRENT_ADDRESS) << bytes({0, 0, 0, 1, 1, 2, 3, 4, 32})
                                   << "255.255.255.255";
        QTest::newRow("four status messages")
            << int(P::STATUS_MESSAGES)
            << QByteArray(bytes({0, 0, 2, 0, 1, 0, 0, 0, 0}) + bytes({0, 0, 3, 0, 2, 0, 0, 0, 0})
                          + bytes({0, 0, 4, 0, 3, 0, 0, 0, 0}) + bytes({0, 0, 2, 0, 4, 0, 0, 0, 0}))
            << "1:[2,1;3,2;4,3;2,4]";
        // Eight bytes are one short of a message. The list stays empty, but hasMessages is 1
        // because the fixture did reply.
        QTest::newRow("status pdl 8") << int(P::STATUS_MESSAGES) << QByteArray(8, '\0') << "1:[]";
        // The message ID is 16 bits: a maker's own ID (0x8000 and up) is not taken for the
        // standard message of its low byte. A part-message after whole ones is left out.
        QTest::newRow("status maker's message id")
            << int(P::STATUS_MESSAGES) << bytes({0, 0, 2, 0x80, 0x01, 0, 0, 0, 0}) << "1:[2,32769]";
        QTest::newRow("status pdl 13")
            << int(P::STATUS_MESSAGES) << QByteArray(bytes({0, 0, 4, 0x01, 0x02, 0, 0, 0, 0}) + bytes({0, 0, 2, 0}))
            << "1:[4,258]";
        // Replies too short for their numbers give no value: the cell shows N/A.
        QTest::newRow("hours") << int(P::DEVICE_HOURS) << bytes({0, 0, 1, 0}) << "256";
        QTest::newRow("hours short") << int(P::DEVICE_HOURS) << bytes({0, 1}) << "0 N/A";
        QTest::newRow("universe") << int(P::ENDPOINT_TO_UNIVERSE) << bytes({0, 1, 0, 2}) << "1/2";
        // The outputs start at 7 in this test, so "7/7" proves that a short reply left them alone;
        // a reader that wrote zeros would give "0/0".
        QTest::newRow("universe short") << int(P::ENDPOINT_TO_UNIVERSE) << bytes({0, 1}) << "7/7 N/A";
        QTest::newRow("preset limit") << int(P::PRESET_PLAYBACK_LIMIT) << bytes({0, 3, 0, 4}) << "3/4";
        QTest::newRow("preset limit short") << int(P::PRESET_PLAYBACK_LIMIT) << bytes({0, 3}) << "7/7 N/A";
        // The one- and two-byte values too: a reply without the value's bytes is no
        // value (not 0, not the scaled 0), and a reply of the parameter that does not
        // hold its 16 bits is no value either, shown as such instead of leaving the
        // fixture unread for ever.
        QTest::newRow("power state") << int(P::POWER_STATE) << bytes({0x42}) << "66";
        QTest::newRow("power state empty") << int(P::POWER_STATE) << QByteArray() << "0 N/A";
        QTest::newRow("factory defaults") << int(P::FACTORY_DEFAULTS) << bytes({1}) << "1";
        QTest::newRow("factory defaults empty") << int(P::FACTORY_DEFAULTS) << QByteArray() << "0 N/A";
        // The first byte repeats the number of the output asked for, the second is its value. A
        // reply of {1} therefore has a number but no value, and must not be read as 1.
        QTest::newRow("dc output") << int(P::DC_OUTPUT) << bytes({1, 7}) << "7";
        QTest::newRow("dc output without its value") << int(P::DC_OUTPUT) << bytes({1}) << "0 N/A";
        QTest::newRow("display level empty") << int(P::DISPLAY_LEVEL) << QByteArray() << "0 N/A";
        QTest::newRow("contrast empty") << int(P::DISPLAY_CONTRAST) << QByteArray() << "0 N/A";
        QTest::newRow("address") << int(P::DMX_START_ADDRESS) << bytes({0, 42}) << "42";
        QTest::newRow("address short") << int(P::DMX_START_ADDRESS) << bytes({1}) << "0 N/A";
        QTest::newRow("address long") << int(P::DMX_START_ADDRESS) << bytes({0, 42, 7}) << "0 N/A";
    }
    void decoding()
    {
        QFETCH(int, pid);
        QFETCH(QByteArray, reply);
        QFETCH(QString, expected);
        FakeRdmFixture fixture(kUid);
        fixture.setReply(0, quint16(pid), reply);
        m_usb->addFixture(&fixture);
        RDM_Parameters_Get reader(m_usb.get(), m_artnet.get());
        reader.m_fixtureConnections[kUid][0] = FixtureConnection();
        qint64 uid = kUid;
        QString got;
        switch (pid) {
        case P::DISPLAY_LEVEL:
        case P::DISPLAY_CONTRAST:
            got = QString::number(reader.getDataShort(uid, quint16(pid), 0));
            break;
        case P::PAN_LIMIT_MIN:
            // The pan limit can be negative, so the result of getDataInt is read as signed here;
            // unsigned, -32767 would print as 4294934529.
            got = QString::number(qint32(reader.getDataInt(uid, quint16(pid), 0)));
            break;
        case P::DEVICE_HOURS:
            got = QString::number(reader.getDataInt(uid, quint16(pid), 0));
            break;
        case P::DMX_START_ADDRESS:
            got = QString::number(reader.getDataShort(uid, quint16(pid), 0));
            break;
        case P::POWER_STATE:
            got = QString::number(reader.getDataChar(uid, quint16(pid), 0));
            break;
        case P::DC_OUTPUT:
            // This request carries the output number 1 as data, so the reply is set once more for
            // exactly that data before the getter is called with the same number.
            fixture.setReply(0, quint16(pid), reply, bytes({1}));
            got = QString::number(reader.getDataChar(uid, quint16(pid), 0, 1));
            break;
        case P::FACTORY_DEFAULTS:
            got = QString::number(int(reader.getDataBool(uid, quint16(pid), 0)));
            break;
        case P::ENDPOINT_TO_UNIVERSE: {
            quint16 endpoint = 7, universe = 7;
            reader.getEndPointUniverse(uid, quint16(pid), &endpoint, &universe, 0);
            got = QStringLiteral("%1/%2").arg(endpoint).arg(universe);
            break;
        }
        case P::PRESET_PLAYBACK_LIMIT: {
            quint16 first = 7, second = 7;
            reader.getPresetPlaybackLimit(uid, first, second, 0);
            got = QStringLiteral("%1/%2").arg(first).arg(second);
            break;
        }
        case P::IPV4_CURRENT_ADDRESS: {
            quint8 m[4] = {};
            reader.getSubMask(uid, m, 0);
            got = dotted(m, 4);
            break;
        }
        case P::STATUS_MESSAGES: {
            Status s;
            reader.getStatusOfDevice(uid, s, 0);
            QStringList e;
            for (const StatusEntry &m : s.messages)
                e << QStringLiteral("%1,%2").arg(m.type).arg(m.messageId);
            got = QStringLiteral("%1:[%2]").arg(s.hasMessages).arg(e.join(';'));
            break;
        }
        default:
            // Every text parameter in the table lands here. A new row with a numeric PID needs its
            // own case above, or it would be read as a string.
            got = reader.getDataString(uid, quint16(pid), 0);
        }
        // A reply that is too short or too long for its value is reported through the NACK flag,
        // and this makes it visible in the text. The empty label differs: its "N/A" comes from the
        // reader as the value itself, without the blank in front.
        if (reader.nackReceived())
            got += QStringLiteral(" N/A");
        QCOMPARE(got, expected);
    }

    // More status messages than one frame holds (25) come in parts (ACK_OVERFLOW): every
    // part is taken, up to the bound of parts, each part asked with the same status type.
    void statusMessagesInParts_data()
    {
        QTest::addColumn<int>("messages");
        QTest::addColumn<int>("expectedEntries");
        QTest::addColumn<int>("expectedRequests");
        const int bound = RDM_Parameters_Get::kMaxStatusMessageParts;
        QTest::newRow("one frame") << 4 << 4 << 1;
        QTest::newRow("two parts") << 30 << 30 << 2;
        // Two parts more than the bound are on offer, so the read has to stop by itself after
        // `bound` requests and keep the 25 messages of each part it took.
        QTest::newRow("three parts") << 60 << 60 << 3;
        QTest::newRow("more parts than the bound") << 25 * (bound + 2) << 25 * bound << bound;
    }
    void statusMessagesInParts()
    {
        QFETCH(int, messages);
        QFETCH(int, expectedEntries);
        QFETCH(int, expectedRequests);
        constexpr int kMessageSize = 9;
        QByteArray list;
        // Types run 2, 3, 4 in turn and IDs count up, so a part that is lost, doubled or out of
        // order shows at the exact index. The ID takes k modulo 256 because only its low byte is
        // set here.
        for (int k = 0; k < messages; ++k)
            list += bytes({0, 0, 2 + k % 3, 0, k % 256, 0, 0, 0, 0});
        FakeRdmFixture fixture(kUid);
        // Cuts the list at 25 * 9 = 225 bytes, always between two messages. 60 messages thus come
        // as 25 + 25 + 10 in three parts.
        fixture.setOverflowReply(0, P::STATUS_MESSAGES, list, 25 * kMessageSize);
        m_usb->addFixture(&fixture);
        RDM_Parameters_Get reader(m_usb.get(), m_artnet.get());
        reader.m_fixtureConnections[kUid][0] = FixtureConnection();
        qint64 uid = kUid;
        Status status;
        reader.getStatusOfDevice(uid, status, 0);

        QCOMPARE(status.hasMessages, quint8(1));
        QCOMPARE(int(status.messages.size()), expectedEntries);
        for (int k = 0; k < expectedEntries; ++k) {
            QCOMPARE(status.messages[k].type, quint8(2 + k % 3));
            QCOMPARE(status.messages[k].messageId, quint16(k % 256));
        }
        int requests = 0;
        for (const auto &sent : m_usb->requests()) {
            if (sent.wirePid != P::STATUS_MESSAGES)
                continue;
            ++requests;
            // The data byte is the status type. Asking for a later part with another type would be
            // a new request rather than the next part of this answer.
            QCOMPARE(sent.data, bytes({2}));
        }
        QCOMPARE(requests, expectedRequests);
    }

    // A fixture clears the status messages it reported. An answer lost on the wire is
    // asked for again with GET_LAST_MESSAGE, so its messages are not lost; a request
    // that never reached the fixture brings back the answer before it, which is not
    // taken twice. Where the two cannot be told apart, the read says its list may be
    // incomplete. Nothing is left behind for the next read.
    void statusMessagesSurviveALostExchange_data()
    {
        QTest::addColumn<int>("messages");
        // Counted from 0, so with 30 messages exchange 1 is the one that asks for the second part.
        QTest::addColumn<int>("exchange");   // the exchange that goes wrong
        QTest::addColumn<bool>("reached");   // its request reached the fixture (the answer was lost)
        QTest::addColumn<bool>("incomplete");
        QTest::newRow("one frame, answer lost") << 4 << 0 << true << false;
        QTest::newRow("one frame, request lost") << 4 << 0 << false << false;
        QTest::newRow("second part, answer lost") << 30 << 1 << true << false;
        // This row still expects all 30 messages. The flag marks a doubt the reader cannot settle,
        // because the repeated part may be all it gets or may hide a lost one; it does not mean
        // that messages are missing.
        QTest::newRow("second part, request lost") << 30 << 1 << false << true;
        QTest::newRow("third part, answer lost") << 60 << 2 << true << false;
    }
    void statusMessagesSurviveALostExchange()
    {
        QFETCH(int, messages);
        QFETCH(int, exchange);
        QFETCH(bool, reached);
        QFETCH(bool, incomplete);
        QByteArray list;
        for (int k = 0; k < messages; ++k)
            list += bytes({0, 0, 3, 0, k, 0, 0, 0, 0});
        FakeRdmFixture fixture(kUid);
        fixture.setReportedStatus(0, list);
        m_usb->addFixture(&fixture);
        // Both faults look the same to the reader, no answer, but differ in the fixture: with a
        // lost answer it has handled the request and cleared its messages, with a failed exchange
        // it has seen nothing. The callback refers to locals of this test.
        m_usb->setBeforeExchange([&](int index, const ScriptedRdmTransport::Request &) {
            if (index != exchange)
                return;
            if (reached)
                m_usb->loseNextAnswers(1);
            else
                m_usb->failNext(1, RDM_Packet::ResultTimeout);
        });
        RDM_Parameters_Get reader(m_usb.get(), m_artnet.get());
        reader.m_fixtureConnections[kUid][0] = FixtureConnection();
        qint64 uid = kUid;
        Status status;
        reader.getStatusOfDevice(uid, status, 0);
        // Taken off before the second read. That read counts on an undisturbed exchange, and the
        // callback must not outlive the locals it refers to.
        m_usb->setBeforeExchange({});

        QCOMPARE(status.hasMessages, quint8(1));
        QCOMPARE(status.incomplete, incomplete);
        // IDs equal the index, so the size together with the loop rules out both a lost message
        // and one taken twice from a repeated part.
        QCOMPARE(int(status.messages.size()), messages);
        for (int k = 0; k < messages; ++k)
            QCOMPARE(status.messages[k].messageId, quint16(k));
        // The second read shows that the fixture's list was used up and that neither messages nor
        // the incomplete mark carry over into a fresh Status.
        Status next;
        reader.getStatusOfDevice(uid, next, 0);
        QCOMPARE(next.messages.size(), 0);
        QVERIFY(!next.incomplete);
        m_usb->removeFixture(&fixture);
    }

    // A root device answers STATUS_MESSAGES for its sub-devices too: each message names
    // the device it is about (high byte first on either link), and keeps it.
    void statusMessagesKeepTheirSubDevice()
    {
        FakeRdmFixture fixture(kUid);
        fixture.setReply(0, P::STATUS_MESSAGES,
                         bytes({0, 0, 3, 0, 0x21, 0, 0x50, 0, 0}) + bytes({0, 3, 4, 0, 0x01, 0, 0, 0, 0})
                             + bytes({0x02, 0x01, 2, 0x80, 0x01, 0, 0, 0, 0}));
        m_usb->addFixture(&fixture);
        RDM_Parameters_Get reader(m_usb.get(), m_artnet.get());
        reader.m_fixtureConnections[kUid][0] = FixtureConnection();
        qint64 uid = kUid;
        Status status;
        reader.getStatusOfDevice(uid, status, 0);
        QCOMPARE(status.hasMessages, quint8(1));
        // StatusEntry is listed as type, message ID, sub-device, while the wire has the sub-device
        // first. The bytes 02 01 of the third message give 0x0201; read low byte first they would
        // be 0x0102.
        QCOMPARE(status.messages, (QList<StatusEntry>{StatusEntry{3, 0x0021, 0}, StatusEntry{4, 0x0001, 3},
                                                       StatusEntry{2, 0x8001, 0x0201}}));
    }

    void firmwareText()
    {
        FakeRdmFixture fixture(kUid);
        fixture.setReply(0, P::DEVICE_INFO, FakeRdmFixture::deviceInfo(1, 1, 258, 0, 0));
        fixture.setReply(0, P::SOFTWARE_VERSION_LABEL, QByteArray("Firmware 1.2.3"));
        m_usb->addFixture(&fixture);
        RDM_Parameters_Get reader(m_usb.get(), m_artnet.get());
        reader.m_fixtureConnections[kUid][0] = FixtureConnection();
        qint64 uid = kUid;
        // The text joins two replies: the version number out of the label "Firmware 1.2.3", and
        // the version ID of DEVICE_INFO as eight hex digits, 258 = 0x102.
        QCOMPARE(reader.getDataString(uid, P::DEVICE_INFO, 0), QStringLiteral("1.2.3\n0x00000102"));
        // Without a label there is no firmware text at all.
        fixture.setSilent(0, P::SOFTWARE_VERSION_LABEL);
        // The same fixture and reader are used again with changed replies, so this also checks
        // that the earlier label is not remembered.
        QCOMPARE(reader.getDataString(uid, P::DEVICE_INFO, 0), QString());
        // A DEVICE_INFO cut short before its software version ID has no ID to show: the
        // missing bytes would read as zeros.
        fixture.setReply(0, P::SOFTWARE_VERSION_LABEL, QByteArray("Firmware 1.2.3"));
        fixture.setReply(0, P::DEVICE_INFO, FakeRdmFixture::deviceInfo(1, 1, 258, 0, 0).left(8));
        QCOMPARE(reader.getDataString(uid, P::DEVICE_INFO, 0), QString());
        QVERIFY(reader.nackReceived());
    }

    // A reply carrying another parameter than the one asked is no value of it, however
    // the reader would decode that other parameter when asked for it: a label is not a
    // software version, a start address is not a display level. A fixture that answers
    // SOFTWARE_VERSION_LABEL with its DEVICE_INFO must not have the reader ask for the
    // label again and again.
    void repliesOfAnotherParameterAreNotTaken_data()
    {
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("replied");
        QTest::addColumn<QByteArray>("reply");
        const QByteArray info = FakeRdmFixture::deviceInfo(1, 1, 258, 0, 0);
        QTest::newRow("label from a software label") << int(P::DEVICE_LABEL) << int(P::SOFTWARE_VERSION_LABEL)
                                                     << QByteArray("Firmware 9.9");
        QTest::newRow("model from a serial number") << int(P::DEVICE_MODEL_DESCRIPTION) << int(P::SERIAL_NUMBER)
                                                    << QByteArray("SN1");
        QTest::newRow("maker from device info") << int(P::MANUFACTURER_LABEL) << int(P::DEVICE_INFO) << info;
        QTest::newRow("label from a self-test text") << int(P::DEVICE_LABEL) << int(P::SELF_TEST_DESCRIPTION)
                                                     << QByteArray("\x01Lamp", 5);
        QTest::newRow("firmware label from device info")
            << int(P::SOFTWARE_VERSION_LABEL) << int(P::DEVICE_INFO) << info;
        QTest::newRow("start address from a display level") << int(P::DMX_START_ADDRESS) << int(P::DISPLAY_LEVEL)
                                                            << bytes({0x80});
        QTest::newRow("contrast from a display level") << int(P::DISPLAY_CONTRAST) << int(P::DISPLAY_LEVEL)
                                                       << bytes({0x80});
        QTest::newRow("hours from a pan limit") << int(P::DEVICE_HOURS) << int(P::PAN_LIMIT_MIN) << bytes({0x7F, 0xFF});
        QTest::newRow("tilt limit from a pan limit") << int(P::TILT_LIMIT_MIN) << int(P::PAN_LIMIT_MIN)
                                                     << bytes({0x7F, 0xFF});
    }
    void repliesOfAnotherParameterAreNotTaken()
    {
        QFETCH(int, asked);
        QFETCH(int, replied);
        QFETCH(QByteArray, reply);
        FakeRdmFixture fixture(kUid);
        fixture.setForeignReply(0, quint16(asked), quint16(replied), reply);
        // Asked for the firmware label, as a DEVICE_INFO answer makes the reader do, the
        // fixture gives its DEVICE_INFO again.
        fixture.setForeignReply(0, P::SOFTWARE_VERSION_LABEL, P::DEVICE_INFO, FakeRdmFixture::deviceInfo(1, 1, 258, 0, 0));
        // The general SOFTWARE_VERSION_LABEL reply above would otherwise be the last one set for
        // this PID, so the row's own reply is set again after it.
        if (asked == P::SOFTWARE_VERSION_LABEL)
            fixture.setForeignReply(0, quint16(asked), quint16(replied), reply);
        m_usb->addFixture(&fixture);
        RDM_Parameters_Get reader(m_usb.get(), m_artnet.get());
        reader.m_fixtureConnections[kUid][0] = FixtureConnection();
        qint64 uid = kUid;
        const quint16 pid = quint16(asked);
        QString got;
        if (pid == P::DMX_START_ADDRESS || pid == P::DISPLAY_CONTRAST)
            got = QString::number(reader.getDataShort(uid, pid, 0));
        else if (pid == P::DEVICE_HOURS || pid == P::TILT_LIMIT_MIN)
            got = QString::number(reader.getDataInt(uid, pid, 0));
        else
            got = reader.getDataString(uid, pid, 0);
        QCOMPARE(got, (pid == P::DMX_START_ADDRESS || pid == P::DISPLAY_CONTRAST || pid == P::DEVICE_HOURS
                       || pid == P::TILT_LIMIT_MIN)
                          ? QStringLiteral("0")
                          : QString());
        QVERIFY(reader.noAnswer());
        // One exchange means neither a retry nor a follow-up question. A reader that took the
        // DEVICE_INFO for real would go on to ask for the software label.
        QCOMPARE(m_usb->exchangeCount(), 1);
    }

    // Every slot has its line at its own place: one without a description, and one the
    // fixture refuses to describe, are shown as such, and the next slot keeps its number
    // (each line also goes out alone, so that the receivers count the slots).
    void slotDescriptions_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("second");
        QTest::newRow("empty description") << false << QStringLiteral("Channel 2 : Empty Received\n");
        QTest::newRow("description refused") << true << QStringLiteral("Channel 02 : Not described by the fixture\n");
    }
    void slotDescriptions()
    {
        QFETCH(bool, refused);
        QFETCH(QString, second);
        FakeRdmFixture fixture(kUid);
        fixture.addSubDevice(5);
        // The request data is the slot number from 0, the text counts channels from 1: slot 2 with
        // "Pan" must appear as "Channel 03".
        fixture.setReply(5, P::SLOT_DESCRIPTION, bytes({0, 0}) + "Dimmer", bytes({0, 0}));
        if (refused)
            fixture.setNack(5, P::SLOT_DESCRIPTION, P::NR_DATA_OUT_OF_RANGE, bytes({0, 1}));
        else
            fixture.setReply(5, P::SLOT_DESCRIPTION, bytes({0, 1}), bytes({0, 1}));
        fixture.setReply(5, P::SLOT_DESCRIPTION, bytes({0, 2}) + "Pan", bytes({0, 2}));
        m_usb->addFixture(&fixture);
        RDM_Parameters_Get reader(m_usb.get(), m_artnet.get());
        reader.m_fixtureConnections[kUid][5] = FixtureConnection();
        QSignalSpy spy(&reader, &RDM_Parameters_Get::sendModifiedModeList);
        qint64 uid = kUid;
        reader.getSlotDescription(uid, 3, 5);
        // One signal for each of the three slots plus the closing one. Each carries the text
        // gathered so far, so the second, at index 1, already holds two lines.
        QCOMPARE(spy.size(), 4);
        QCOMPARE(spy.at(1).at(1).toString(), QStringLiteral("Channel 01 : Dimmer\n") + second);
        QCOMPARE(spy.at(1).at(2).toString(), QString());
        const QList<QVariant> last = spy.last();
        QCOMPARE(last.at(0).toString(), QString::number(kUid));
        QCOMPARE(last.at(1).toString(),
                 QStringLiteral("Channel 01 : Dimmer\n") + second + QStringLiteral("Channel 03 : Pan\n\n**End**"));
        QCOMPARE(last.at(2).toString(), QString());
        // The signal names the sub-device, 5 here, next to the UID, so a receiver can tell for
        // which device the text is meant.
        QCOMPARE(last.at(3).value<ushort>(), ushort(5));
        QVERIFY(!reader.noAnswer());
    }

    // Personality n is at place n - 1 of the descriptions and footprints, whatever the
    // fixture says of the others: a personality whose description is refused or comes
    // without its fields leaves its place empty, so that the mode the user picks by its
    // number is the mode the text named.
    void personalityDescriptionsKeepTheirPlaces_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("modes");
        const QStringList all{QStringLiteral("1: Basic 1ch"), QStringLiteral("2: Wide 8ch"),
                              QStringLiteral("3: Extended 24ch")};
        // The empty name leaves two blanks and the footprint is 0, but the entry is there. Without
        // it "Extended" would move up to number 2 and the user would set the wrong mode.
        const QStringList hole{all.at(0), QStringLiteral("2:  0ch"), all.at(2)};
        QTest::newRow("every description") << 0 << all;
        QTest::newRow("second refused") << 1 << hole;
        QTest::newRow("second without its fields") << 2 << hole;
    }
    void personalityDescriptionsKeepTheirPlaces()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, modes);
        FakeRdmFixture fixture(kUid);
        // Current personality 3 of 3. It lies behind the hole on purpose: a list that closed the
        // gap would give the footprint of the wrong place or none, instead of the 24 expected
        // below.
        fixture.setReply(0, P::DMX_PERSONALITY, bytes({3, 3}));
        fixture.setReply(0, P::DMX_PERSONALITY_DESCRIPTION, bytes({1, 0, 1}) + "Basic", bytes({1}));
        if (kind == 1)
            fixture.setNack(0, P::DMX_PERSONALITY_DESCRIPTION, P::NR_DATA_OUT_OF_RANGE, bytes({2}));
        else if (kind == 2)
            fixture.setReply(0, P::DMX_PERSONALITY_DESCRIPTION, bytes({2}), bytes({2}));
        else
            fixture.setReply(0, P::DMX_PERSONALITY_DESCRIPTION, bytes({2, 0, 8}) + "Wide", bytes({2}));
        fixture.setReply(0, P::DMX_PERSONALITY_DESCRIPTION, bytes({3, 0, 24}) + "Extended", bytes({3}));
        m_usb->addFixture(&fixture);
        RDM_Parameters_Get reader(m_usb.get(), m_artnet.get());
        reader.m_fixtureConnections[kUid][0] = FixtureConnection();
        qint64 uid = kUid;
        PersonalityInfo p;
        reader.getDeviceMode(uid, p.current, p.count, p.descriptions, p.footprint, p.footprints, 0);
        QCOMPARE(p.allModeTexts(), modes);
        QCOMPARE(int(p.footprints.size()), 3);
        QCOMPARE(p.footprint, quint16(24));
        QVERIFY(!reader.noAnswer());
    }

    // A DEVICE_INFO reply too short for its fields leaves the record as it was.
    void shortDeviceInfoIsNotDecoded()
    {
        FakeRdmFixture fixture(kUid);
        fixture.setReply(0, P::DEVICE_INFO, bytes({0x01, 0x00}));
        m_usb->addFixture(&fixture);
        RDM_Parameters_Get reader(m_usb.get(), m_artnet.get());
        reader.m_fixtureConnections[kUid][0] = FixtureConnection();
        RDM_ConfigParameters rec;
        qint64 uid = kUid;
        reader.getDeviceInfoParameters(uid, rec, USB_CABLE, 0);
        // The fixture did reply, so the fault is reported as "no value" through the NACK flag, the
        // same way as the short replies in decoding_data.
        QVERIFY(reader.nackReceived());
        QCOMPARE(rec, RDM_ConfigParameters());
    }

    // One request of `member` against a fresh fixture that `prepare` may change.
    Run runMember(const Member &m, const std::function<void(FakeRdmFixture &)> &prepare)
    {
        FakeRdmFixture fixture(kUid);
        fill(fixture);
        prepare(fixture);
        ScriptedRdmTransport usb;
        ScriptedRdmTransport artnet;
        usb.addFixture(&fixture);
        RDM_Parameters_Get reader(&usb, &artnet);
        reader.m_fixtureConnections[kUid][0] = FixtureConnection();
        QSignalSpy modeList(&reader, &RDM_Parameters_Get::sendModifiedModeList);
        qint64 uid = kUid;
        const QString result = m.call(reader, uid, modeList);
        return Run{result, usb.exchangeCount(), reader.noAnswer(), reader.nackReceived()};
    }

    // A fixture that needs time for a value answers ACK_TIMER first. Its two data bytes
    // are an estimate, not the value: the request asks again and reads what comes then.
    // A fixture that never gets past ACK_TIMER leaves the value unread, as a silent one.
    void ackTimerIsNoValue_data()
    {
        QTest::addColumn<QString>("member");
        const QStringList names = members().keys();
        for (const QString &name : names)
            QTest::newRow(qPrintable(name)) << name;
    }
    void ackTimerIsNoValue()
    {
        QFETCH(QString, member);
        const Member m = members().value(member);
        const Run answered = runMember(m, [](FakeRdmFixture &) {});
        // One ACK_TIMER, then the real answer. This has to cost exactly one more exchange and
        // change nothing else, even for getters such as getAlternateCurve that do not repeat a
        // failed request.
        const Run late = runMember(m, [&m](FakeRdmFixture &f) { f.setAckTimer(0, m.firstPid, 1, 0, m.firstData); });
        QCOMPARE(late.result, answered.result);
        QCOMPARE(late.exchanges, answered.exchanges + 1);
        QCOMPARE(late.noAnswer, answered.noAnswer);
        QCOMPARE(late.nack, answered.nack);

        const Run silent = runMember(m, [&m](FakeRdmFixture &f) { f.setSilent(0, m.firstPid, m.firstData); });
        // 1000 delays are meant to outlast the tries. The exchange counts of the two runs are not
        // compared, since a silent fixture may be given up earlier; only the upper bound kMaxTries
        // is checked.
        const Run never = runMember(m, [&m](FakeRdmFixture &f) { f.setAckTimer(0, m.firstPid, 1000, 0, m.firstData); });
        QCOMPARE(never.result, silent.result);
        QCOMPARE(never.noAnswer, silent.noAnswer);
        QCOMPARE(never.nack, silent.nack);
        QVERIFY2(never.exchanges <= RDM_Parameters_Get::kMaxTries, qPrintable(QString::number(never.exchanges)));
    }

    // A root that keeps replying with another PID is not asked for ever.
    void foreignRepliesAreBounded()
    {
        FakeRdmFixture fixture(kUid);
        fixture.setForeignReply(0, P::DEVICE_INFO, kForeignPid, bytes({1}));
        m_usb->addFixture(&fixture);
        RDM_Parameters_Get reader(m_usb.get(), m_artnet.get());
        reader.m_fixtureConnections[kUid][0] = FixtureConnection();
        RDM_ConfigParameters rec;
        qint64 uid = kUid;
        reader.getDeviceInfoParameters(uid, rec, USB_CABLE, 0);
        // The kOther row of getDeviceInfoParameters in outcomes_data counts 10 exchanges for the
        // same situation, so a change of this constant has to be made there too.
        QCOMPARE(m_usb->exchangeCount(), RDM_Parameters_Get::kMaxForeignReplies);
        QVERIFY(reader.noAnswer());
        QCOMPARE(rec, RDM_ConfigParameters());
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The include after it brings in
// the moc output, which a Q_OBJECT class defined in a .cpp file needs in order to link.
QTEST_GUILESS_MAIN(TestRDM_ParameterRequests)
#include "tst_RDM_ParameterRequests.moc"
