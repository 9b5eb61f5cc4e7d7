/*
 * Puts the outcome of a change to a fixture into words for reports: codeOf reads the number out of
 * a refusal, text gives that number its name, and outcomeText and outcomeReason build the phrase
 * around it or around another outcome.
 */
#include "rdm/transport/RDM_NackReason.h"

#include <iterator>

#include "rdm/transport/RDM_Packet.h"

namespace {
// The reason codes in order of their numbers, 0x0000 to 0x000A.
constexpr const char *kNames[] = {
    "unknown PID",
    "format error",
    "hardware fault",
    "proxy reject",
    "write protect",
    "unsupported command class",
    "data out of range",
    "buffer full",
    "packet size unsupported",
    "sub-device out of range",
    "proxy buffer full",
};
} // namespace

quint16 RDM_NackReason::codeOf(const RDM_Packet &reply)
{
    // The code travels high byte first, so data bytes 0x00 0x04 give 0x0004; with fewer than two
    // bytes the data is not read at all.
    return reply.pdl() >= 2 ? quint16(reply.parameterData()[0] << 8 | reply.parameterData()[1]) : quint16(0);
}

QString RDM_NackReason::text(quint16 code)
{
    const QString number = QStringLiteral("NACK reason 0x%1").arg(code, 4, 16, QLatin1Char('0'));
    // 0x000A is the last code with a name, so 0x000B and above must leave here before the table is
    // indexed.
    if (code >= std::size(kNames))
        return number;
    return QLatin1String(kNames[code]) + QStringLiteral(", ") + number;
}

QString RDM_NackReason::outcomeText(qint32 nack, quint16 code)
{
    switch (nack) {
    case 0:
        return {};
    case 1:
        return QStringLiteral("Refused: ") + text(code);
    case 4:
        return QStringLiteral("Not sent: the fixture's link is not open");
    case 5:
        return QStringLiteral("Still running: the fixture has not reported it over in the time it was followed");
    case 6:
        return QStringLiteral("Not sent: its Art-Net node does not answer");
    case 7:
        return QStringLiteral("Not sent: the fixture's link failed to send");
    case 8:
        return QStringLiteral("Not confirmed: the fixture's link failed to send");
    default:
        // Takes in 2 and every number without a case of its own.
        return QStringLiteral("No answer");
    }
}

QString RDM_NackReason::outcomeReason(qint32 nack, quint16 code)
{
    QString why = outcomeText(nack, code);
    // A change that was taken gives an empty string, which has no first letter to replace.
    if (!why.isEmpty())
        why[0] = why[0].toLower();
    return why;
}

QString RDM_NackReason::linkStoppedReason()
{
    return QStringLiteral("not sent: the fixture's link was stopped");
}

QString RDM_NackReason::cableDisconnectedReason()
{
    return QStringLiteral("the Orbanis Cable was disconnected");
}
