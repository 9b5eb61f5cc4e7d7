// The Art-Net receive path under arbitrary datagrams: the parser that fills the
// node and fixture maps and the reply store, then the two reads of a stored
// reply. Input byte 0 picks the sender (odd: our own address), the rest is the
// datagram. Built as a libFuzzer target with clang and replayed over a corpus
// by every build.
#include <QCoreApplication>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "rdm/transport/RDM_ARTNET_Communication.h"
#include "SimArtNetRig.h"

namespace ArtNetReceiveFuzzDetail {
struct Harness
{
    Harness()
    {
        static int argc = 1;
        static char name[] = "artnet_receive_fuzz";
        static char *argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            app = std::make_unique<QCoreApplication>(argc, argv);
        RDM_ARTNET_Timings timings;
        timings.firstWaitMs = timings.secondWaitMs = timings.emptyEntryWaitMs = timings.broadcastWaitMs = 0;
        rig = std::make_unique<SimArtNetRig>(timings);
        rig->start();
    }
    std::unique_ptr<QCoreApplication> app;
    std::unique_ptr<SimArtNetRig> rig;
};
} // namespace ArtNetReceiveFuzzDetail

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static ArtNetReceiveFuzzDetail::Harness harness;
    if (size == 0)
        return 0;
    RDM_ARTNET_Communication &transport = *harness.rig->transport;
    const QString sender = (data[0] & 1) ? transport.currentIP() : QStringLiteral("127.0.0.9");
    // An exact copy: any read past its end is caught by the sanitizers.
    const QByteArray datagram(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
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
    return 0;
}
