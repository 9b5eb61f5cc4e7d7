#include "rdm/workers/RDM_SetReadBack.h"

#include <QDeadlineTimer>
#include <QHostAddress>

#include <algorithm>
#include <array>
#include <functional>

#include "rdm/records/RDM_ChangeConversion.h"
#include "rdm/records/RDM_ParameterCatalog.h"
#include "rdm/records/RDM_Pid.h"
#include "rdm/records/SetRDMParameter.h"
#include "rdm/transport/RDM_Communication.h"
#include "rdm/transport/RDM_NackReason.h"
#include "rdm/transport/RDM_Packet.h"

namespace RDM_SetReadBackDetail {
using P = RDM_Pid;

enum class Layout {
    Fixed,        // the first bytes of the answer, as many as the SET carried
    CurrentByte,  // byte 0 of the answer (the current personality of current and count)
    Text,         // the whole answer, without the zero bytes some fixtures pad it with
    AtDefaults,   // byte 0: whether the fixture is at its factory defaults (the SET has no data)
    SelfTest      // byte 0: whether a self test runs (the SET names the test, 0 stops them)
};

struct Rule
{
    quint16 wirePid;
    Layout layout;
    int requestBytes = 0;  // the GET names the item as the SET's first bytes do
    int shownFrom = 0;     // the value a person reads starts at this byte
};

// Values whose layout is not "the first bytes of the answer, as many as the SET
// carried": an item the GET names, the personality with its count; and the setters
// outside the parameter table that hold a value: the identify state, and the static
// address (its interface named as in the SET, then address and prefix length); and the
// actions whose GET tells whether they were done: factory defaults and the self test.
constexpr std::array<Rule, 7> kShapedRules = {{
    {P::ENDPOINT_TO_UNIVERSE, Layout::Fixed, 2, 2},
    {P::DC_OUTPUT, Layout::Fixed, 1, 1},
    {P::DMX_PERSONALITY, Layout::CurrentByte},
    {P::IDENTIFY_DEVICE, Layout::Fixed},
    {P::IPV4_STATIC_ADDRESS, Layout::Fixed, 4, 4},
    {P::FACTORY_DEFAULTS, Layout::AtDefaults},
    {P::PERFORM_SELFTEST, Layout::SelfTest},
}};

// Texts: E1.20 allows 32 bytes, but a fixture with a shorter display or store may keep
// only the start of one and still answer ACK.
constexpr std::array<Rule, 4> kTextRules = {{
    {P::DEVICE_LABEL, Layout::Text},
    {P::MODULE_MANUFACTURER, Layout::Text},
    {P::MODULE_MODEL, Layout::Text},
    {P::MODULE_FIRMWARE, Layout::Text},
}};

// Setters that hold no value to compare: actions whose GET tells nothing of them, and
// states the fixture moves on by itself (a lamp asked on strikes first, a fixture asked
// off may stop answering), which read back at once would show a step on the way as a
// refusal.
constexpr std::array<quint16, 5> kNoValue = {P::OUTDOOR_ACTION, P::FAN_CLEAN, P::LAMP_STATE, P::POWER_STATE,
                                             P::UCM_CONNECTION_STATE};

template <std::size_t N>
const Rule *find(const std::array<Rule, N> &rules, quint16 wire)
{
    const auto it = std::find_if(rules.cbegin(), rules.cend(), [wire](const Rule &r) { return r.wirePid == wire; });
    return it == rules.cend() ? nullptr : &*it;
}

// Every value a fixture may keep at another one and still answer ACK: numbers with a
// range or a step, choices from a list (a fixture may keep its own for one it lacks),
// counters, the personality, texts. Any other number or choice the setter reports is
// read back as the first bytes of the answer.
std::optional<Rule> ruleFor(quint16 heldPid)
{
    const quint16 wire = P::wire(heldPid);
    if (const Rule *text = find(kTextRules, wire))
        return *text;
    if (const Rule *shaped = find(kShapedRules, wire))
        return *shaped;
    if (std::find(kNoValue.cbegin(), kNoValue.cend(), wire) != kNoValue.cend())
        return std::nullopt;
    using CatalogLayout = RDM_ParameterCatalog::Layout;
    const RDM_ParameterCatalog::Entry *entry = RDM_ParameterCatalog::forPid(wire);
    if (!entry || !entry->reportedBySetter())
        return std::nullopt;
    if (entry->layout != CatalogLayout::Byte && entry->layout != CatalogLayout::Word
        && entry->layout != CatalogLayout::DWord)
        return std::nullopt;
    return Rule{wire, Layout::Fixed};
}

QByteArray withoutPadding(QByteArray text)
{
    while (text.endsWith('\0'))
        text.chop(1);
    return text;
}

// Whether the held value is what the SET asked for.
bool holdsAsked(const Rule &rule, const QByteArray &held, const QByteArray &asked)
{
    switch (rule.layout) {
    case Layout::Text:
        // A text is the same only whole: a fixture that kept the start of it did not.
        return held == withoutPadding(asked);
    case Layout::AtDefaults:
        return !held.isEmpty() && held[0] != 0;
    case Layout::SelfTest:
        // A stop holds when no test runs. A started test that runs holds; one that no
        // longer runs may have been over before it could be asked about (a short test),
        // which tells nothing against the ACK, so that stands too.
        if (asked.isEmpty() || asked[0] == 0)
            return !held.isEmpty() && held[0] == 0;
        return true;
    case Layout::Fixed:
    case Layout::CurrentByte:
        break;
    }
    return held == asked.left(held.size());
}

// GET of the current address of interface 1 (up to `tries` attempts through `exchange`):
// address and prefix length, or nothing when no such answer came.
std::optional<QByteArray> readCurrentAddress(qint64 uid, int subDevice, int tries,
                                             const std::function<int(RDM_Packet &)> &exchange)
{
    // The interface the program's address changes name.
    const QByteArray interfaceOne("\x00\x00\x00\x01", 4);
    const quint16 heldPid = RDM_Pid::held(RDM_Pid::IPV4_CURRENT_ADDRESS);
    for (int attempt = 0; attempt < tries; ++attempt) {
        RDM_Packet frame;
        frame.prepare(uid, RDM_Packet::GET_COMMAND, heldPid, quint8(interfaceOne.size()),
                      reinterpret_cast<const quint8 *>(interfaceOne.constData()), quint16(subDevice));
        if (exchange(frame) != RDM_Packet::ResultSuccess)
            continue;
        // Interface (4), address (4), prefix length, DHCP status.
        if (frame.heldPid() != heldPid || frame.responseType() != RDM_Packet::RESPONSE_TYPE_ACK || frame.pdl() < 9)
            return std::nullopt;
        return QByteArray(reinterpret_cast<const char *>(frame.parameterData()) + 4, 5);
    }
    return std::nullopt;
}

QString responseName(quint8 type)
{
    switch (type) {
    case RDM_Packet::RESPONSE_TYPE_ACK_TIMER:
        return QStringLiteral("ACK_TIMER");
    case RDM_Packet::RESPONSE_TYPE_ACK_OVERFLOW:
        return QStringLiteral("ACK_OVERFLOW");
    default:
        return QStringLiteral("response type %1").arg(type);
    }
}
} // namespace RDM_SetReadBackDetail

bool RDM_SetReadBack::applies(quint16 heldPid)
{
    return RDM_SetReadBackDetail::ruleFor(heldPid).has_value();
}

bool RDM_SetReadBack::isAction(quint16 heldPid)
{
    using Layout = RDM_SetReadBackDetail::Layout;
    const std::optional<RDM_SetReadBackDetail::Rule> rule = RDM_SetReadBackDetail::ruleFor(heldPid);
    return rule && (rule->layout == Layout::AtDefaults || rule->layout == Layout::SelfTest);
}

bool RDM_SetReadBack::showsDone(quint16 heldPid, const QByteArray &asked, const Result &back, bool idleBefore)
{
    if (back.kind != Kind::Same)
        return false;
    const std::optional<RDM_SetReadBackDetail::Rule> rule = RDM_SetReadBackDetail::ruleFor(heldPid);
    if (rule && rule->layout == RDM_SetReadBackDetail::Layout::SelfTest && !asked.isEmpty() && asked[0] != 0)
        return idleBefore && !back.held.isEmpty() && back.held[0] != 0;
    return true;
}

bool RDM_SetReadBack::idleBeforeStart(RDM_Communication &link, qint64 uid, int subDevice, quint16 heldPid,
                                      const QByteArray &asked, int tries)
{
    const std::optional<RDM_SetReadBackDetail::Rule> rule = RDM_SetReadBackDetail::ruleFor(heldPid);
    if (!rule || rule->layout != RDM_SetReadBackDetail::Layout::SelfTest || asked.isEmpty() || asked[0] == 0)
        return true;
    // Compared with a stop: the same when no test runs.
    return read(link, uid, subDevice, heldPid, QByteArray(1, '\0'), tries).kind == Kind::Same;
}

bool RDM_SetReadBack::appliesToText(quint16 heldPid)
{
    return RDM_SetReadBackDetail::find(RDM_SetReadBackDetail::kTextRules, RDM_Pid::wire(heldPid)) != nullptr;
}

std::optional<QByteArray> RDM_SetReadBack::heldValue(quint16 heldPid, const quint8 *data, int pdl,
                                                     const QByteArray &asked)
{
    using Layout = RDM_SetReadBackDetail::Layout;
    const std::optional<RDM_SetReadBackDetail::Rule> rule = RDM_SetReadBackDetail::ruleFor(heldPid);
    if (!rule || !data || pdl < 0)
        return std::nullopt;
    const QByteArray answer(reinterpret_cast<const char *>(data), pdl);
    switch (rule->layout) {
    case Layout::Fixed:
        if (asked.isEmpty() || pdl < asked.size())
            return std::nullopt;
        return answer.left(asked.size());
    case Layout::CurrentByte:
    case Layout::AtDefaults:
    case Layout::SelfTest:
        if (pdl < 1)
            return std::nullopt;
        return answer.left(1);
    case Layout::Text:
        return RDM_SetReadBackDetail::withoutPadding(answer);
    }
    return std::nullopt;
}

RDM_SetReadBack::Result RDM_SetReadBack::read(RDM_Communication &link, qint64 uid, int subDevice, quint16 heldPid,
                                              const QByteArray &asked, int tries)
{
    Result result;
    const std::optional<RDM_SetReadBackDetail::Rule> rule = RDM_SetReadBackDetail::ruleFor(heldPid);
    if (!rule) {
        result.why = QStringLiteral("no value to read back");
        return result;
    }
    result.why = QStringLiteral("no answer");
    const int requestBytes = std::min<int>(rule->requestBytes, asked.size());
    // Whether any try left (was not refused on the spot by the network): only then may
    // the fixture have been asked.
    bool anyTryLeft = false;
    for (int attempt = 0; attempt < tries; ++attempt) {
        RDM_Packet frame;
        frame.prepare(uid, RDM_Packet::GET_COMMAND, heldPid, quint8(requestBytes),
                      reinterpret_cast<const quint8 *>(asked.constData()), quint16(subDevice));
        const int code = link.send_And_Receive_RDM_Message(frame);
        anyTryLeft = anyTryLeft || !link.refusedOnTheSpot(code);
        if (code != RDM_Packet::ResultSuccess) {
            result.why = anyTryLeft ? QStringLiteral("no answer")
                                    : RDM_NackReason::outcomeReason(RDM_ChangeConversion::kSendRefused, 0);
            continue;
        }
        if (frame.heldPid() != heldPid) {
            result.why = QStringLiteral("an answer for another parameter");
            return result;
        }
        if (frame.responseType() == RDM_Packet::RESPONSE_TYPE_NACK_REASON) {
            result.why = QStringLiteral("NACK");
            return result;
        }
        if (frame.responseType() != RDM_Packet::RESPONSE_TYPE_ACK) {
            // A value this short never needs more than one answer, and a later one
            // would only say what the fixture holds by then.
            result.why = RDM_SetReadBackDetail::responseName(frame.responseType());
            return result;
        }
        const std::optional<QByteArray> held = heldValue(heldPid, frame.parameterData(), frame.pdl(), asked);
        if (!held) {
            result.why = QStringLiteral("an answer too short");
            return result;
        }
        result.held = *held;
        result.why.clear();
        result.kind = RDM_SetReadBackDetail::holdsAsked(*rule, *held, asked) ? Kind::Same : Kind::Differs;
        return result;
    }
    return result;
}

QList<SetRDMParameter> RDM_SetReadBack::limitsAfterReset(RDM_Communication &link, qint64 uid, int subDevice,
                                                          int tries)
{
    static constexpr quint16 kLimits[] = {RDM_Pid::PAN_TILT_LIMITS_ENABLED, RDM_Pid::PAN_LIMIT_MIN,
                                          RDM_Pid::PAN_LIMIT_MAX, RDM_Pid::TILT_LIMIT_MIN, RDM_Pid::TILT_LIMIT_MAX};
    QList<SetRDMParameter> cells;
    for (quint16 wire : kLimits) {
        const RDM_ParameterCatalog::Entry *entry = RDM_ParameterCatalog::forPid(wire);
        // Read as a SET of it would carry it: one byte for the switch, two for a limit.
        const QByteArray size(entry && entry->layout == RDM_ParameterCatalog::Layout::Byte ? 1 : 2, '\0');
        const Result back = read(link, uid, subDevice, RDM_Pid::held(wire), size, tries);
        if (back.kind == Kind::Unread)
            continue;
        const std::optional<SetRDMParameter> cell = RDM_ChangeConversion::fromReply(
            RDM_Pid::held(wire), reinterpret_cast<const quint8 *>(back.held.constData()), int(back.held.size()));
        if (cell)
            cells.append(*cell);
    }
    return cells;
}

QString RDM_SetReadBack::valueText(quint16 heldPid, const QByteArray &value)
{
    const std::optional<RDM_SetReadBackDetail::Rule> rule = RDM_SetReadBackDetail::ruleFor(heldPid);
    if (rule && rule->layout == RDM_SetReadBackDetail::Layout::Text)
        return QLatin1Char('"') + QString::fromUtf8(RDM_SetReadBackDetail::withoutPadding(value)) + QLatin1Char('"');
    // The state an action leaves, in words: what the SET asks (no data for factory
    // defaults, a test number or 0 for the self test) reads as the state it asks for.
    using Layout = RDM_SetReadBackDetail::Layout;
    if (rule && rule->layout == Layout::AtDefaults)
        return value.isEmpty() || value[0] != 0 ? QStringLiteral("at factory defaults")
                                                : QStringLiteral("not at factory defaults");
    if (rule && rule->layout == Layout::SelfTest && !value.isEmpty())
        return value[0] != 0 ? QStringLiteral("a self test running") : QStringLiteral("no self test running");
    if (value.isEmpty())
        return QString();
    if (rule && rule->wirePid == RDM_Pid::IPV4_STATIC_ADDRESS && value.size() >= 9)
        return QStringLiteral("%1.%2.%3.%4/%5")
            .arg(quint8(value[4]))
            .arg(quint8(value[5]))
            .arg(quint8(value[6]))
            .arg(quint8(value[7]))
            .arg(quint8(value[8]));
    if (rule && rule->shownFrom > 0) {
        qint64 number = 0;
        for (int i = rule->shownFrom; i < std::min<int>(value.size(), rule->shownFrom + 4); ++i)
            number = number << 8 | quint8(value[i]);
        return QString::number(number);
    }
    SetRDMParameter request;
    request.pid = heldPid;
    request.length = quint8(std::min<qsizetype>(value.size(), SetRDMParameter::kDataSize));
    std::copy_n(value.cbegin(), request.length, request.data.begin());
    // The value the tables show: display levels as percentages, limits signed.
    const SetRDMParameter cell = RDM_ChangeConversion::fromAcceptedRequest(request).value_or(request);
    qint64 number = 0;
    if (rule && rule->wirePid >= RDM_Pid::PAN_LIMIT_MIN && rule->wirePid <= RDM_Pid::TILT_LIMIT_MAX && cell.length == 4)
        number = qint32(quint32(cell.data[0]) << 24 | quint32(cell.data[1]) << 16 | quint32(cell.data[2]) << 8
                        | cell.data[3]);
    else
        for (int i = 0; i < std::min<int>(cell.length, 4); ++i)
            number = number << 8 | cell.data[std::size_t(i)];
    return QString::number(number);
}

std::optional<QByteArray> RDM_SetReadBack::currentAddress(RDM_Communication &link, qint64 uid, int subDevice,
                                                          int tries)
{
    return RDM_SetReadBackDetail::readCurrentAddress(
        uid, subDevice, tries, [&link](RDM_Packet &frame) { return link.send_And_Receive_RDM_Message(frame); });
}

std::optional<QByteArray> RDM_SetReadBack::currentAddressAt(RDM_Communication &link, qint64 uid, int subDevice,
                                                            const QByteArray &asked, int waitMs, int tries)
{
    if (asked.size() < 4)
        return std::nullopt;
    const QString nodeIp = QHostAddress(quint32(quint8(asked[0])) << 24 | quint32(quint8(asked[1])) << 16
                                        | quint32(quint8(asked[2])) << 8 | quint8(asked[3]))
                               .toString();
    // One wait for the node over all tries: a node that never answers is waited for once.
    const QDeadlineTimer deadline(qMax(0, waitMs));
    return RDM_SetReadBackDetail::readCurrentAddress(uid, subDevice, tries, [&](RDM_Packet &frame) {
        return link.exchangeThroughNode(frame, nodeIp, int(qMax<qint64>(0, deadline.remainingTime())));
    });
}


bool RDM_SetReadBack::isAddressReset(const QByteArray &addressAndPrefix)
{
    // The address is the four bytes before the prefix length, with or without the
    // interface before them.
    if (addressAndPrefix.size() < 5)
        return false;
    return addressAndPrefix.mid(addressAndPrefix.size() - 5, 4) == QByteArray(4, '\0');
}

QList<SetRDMParameter> RDM_SetReadBack::currentAddressCells(const std::optional<QByteArray> &current)
{
    if (current && current->size() >= 5) {
        const RDM_ChangeConversion::Ipv4Bytes address{quint8((*current)[0]), quint8((*current)[1]),
                                                       quint8((*current)[2]), quint8((*current)[3])};
        return RDM_ChangeConversion::ipv4Cells(address, quint8((*current)[4]));
    }
    QList<SetRDMParameter> cells = RDM_ChangeConversion::ipv4Cells({}, 0);
    for (SetRDMParameter &cell : cells) {
        cell.data.fill(0);
        cell.length = 0;
    }
    return cells;
}
