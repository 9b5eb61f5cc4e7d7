#include "ArtNetReceiveHarness.h"

#include <QCoreApplication>
#include <QHostAddress>

#include <algorithm>

#include "SimArtNetRig.h"
#include "rdm/transport/ArtNetPackets.h"
#include "rdm/transport/RDM_ARTNET_Communication.h"

namespace ArtNetReceiveHarnessDetail {
const QString kNode = QStringLiteral("127.0.0.9");

QByteArray header(quint16 opCode, int size)
{
    QByteArray p(size, '\0');
    p.replace(0, 8, QByteArray("Art-Net\0", 8));
    p[8] = char(opCode & 0xFF);
    p[9] = char(opCode >> 8);
    p[11] = 0x0E;
    return p;
}
} // namespace ArtNetReceiveHarnessDetail

ArtNetReceiveHarness::ArtNetReceiveHarness()
{
    static int argc = 1;
    static char name[] = "artnet_receive";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        m_app = std::make_unique<QCoreApplication>(argc, argv);
    RDM_ARTNET_Timings timings;
    timings.firstWaitMs = timings.secondWaitMs = timings.emptyEntryWaitMs = timings.broadcastWaitMs = 0;
    m_rig = std::make_unique<SimArtNetRig>(timings, 0, SimArtNetRig::Wire::InProcess);
    m_rig->start();
}

ArtNetReceiveHarness::~ArtNetReceiveHarness() = default;

QByteArray ArtNetReceiveHarness::pollReply(int length, uint8_t universe)
{
    QByteArray p = ArtNetReceiveHarnessDetail::header(ArtNetPackets::kOpPollReply, qMax(length, 207));
    p.replace(44, 9, QByteArray("Mutt node"));
    p[173] = 1;                         // NumPorts
    p[174] = char(0x80);                // PortTypes[0]: output
    p[190] = char(universe & 0x0F);     // SwOut[0]
    p[201] = 0x02;                      // MAC
    if (p.size() > 211)
        p[211] = 1;                     // BindIndex
    return p;
}

QByteArray ArtNetReceiveHarness::todData(int block, int count, int total, qint64 firstUid, uint8_t universe)
{
    QByteArray p = ArtNetReceiveHarnessDetail::header(ArtNetPackets::kOpTodData, 28 + 6 * count);
    p[12] = 0x01;
    p[20] = 1;
    p[23] = char(universe);
    p[24] = char(total >> 8);
    p[25] = char(total & 0xFF);
    p[26] = char(block);
    p[27] = char(count);
    for (int i = 0; i < count; ++i) {
        const qint64 uid = firstUid + i;
        for (int b = 0; b < 6; ++b)
            p[28 + 6 * i + b] = char((uid >> (8 * (5 - b))) & 0xFF);
    }
    return p;
}

void ArtNetReceiveHarness::feed(const QByteArray &input)
{
    if (input.isEmpty())
        return;
    RDM_ARTNET_Communication &transport = *m_rig->transport;
    transport.handleDatagram(pollReply(), ArtNetReceiveHarnessDetail::kNode);
    const QString sender = (uint8_t(input[0]) & 1) ? transport.currentIP() : ArtNetReceiveHarnessDetail::kNode;
    // An exact copy: any read past its end is caught by the sanitizers.
    const QByteArray datagram(input.constData() + 1, input.size() - 1);
    transport.handleDatagram(datagram, sender);

    if (datagram.size() >= 46) {
        const uint16_t key = uint16_t(uint8_t(datagram[45]) << 8 | uint8_t(datagram[44]));
        RDM_Packet broadcast;
        broadcast.setHeldPid(key);
        uint32_t packetNumber = 0;
        transport.recv_RDM_Brodcast_Response(broadcast, packetNumber);
        RDM_Packet reply;
        reply.setHeldPid(key);
        transport.recv_RDM_Message(reply);
        // A reply that was not emptied above (another source) goes the full way.
        RDM_Packet again;
        again.setHeldPid(key);
        transport.recv_RDM_Message(again);
    }
    // Keep the maps from growing over a long run.
    const auto uids = transport.uidToIp().keys();
    for (qint64 uid : uids)
        transport.onRemovedFixtureFromList(uid);
}

void ArtNetReceiveHarness::feedFlood(const QByteArray &input)
{
    RDM_ARTNET_Communication &transport = *m_rig->transport;
    const quint32 firstNode = QHostAddress(QStringLiteral("127.0.0.2")).toIPv4Address();
    for (qsizetype at = 0; input.size() - at >= 4;) {
        const quint32 node = quint32(uint8_t(input[at])) << 8 | uint8_t(input[at + 1]);
        const qsizetype length = qsizetype(uint8_t(input[at + 2])) << 8 | uint8_t(input[at + 3]);
        const qsizetype size = std::min(length, input.size() - at - 4);
        // An exact copy: any read past its end is caught by the sanitizers.
        const QByteArray datagram(input.constData() + at + 4, size);
        transport.handleDatagram(datagram, QHostAddress(firstNode + node).toString());
        at += 4 + size;
    }
}
