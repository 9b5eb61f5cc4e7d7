#pragma once

#include <QByteArray>

#include <memory>

class QCoreApplication;
class SimArtNetRig;

// The Art-Net receive path fed one datagram at a time, as the fuzz target and the
// mutation pass use it: a transport on a simulated rig (nothing on the network) with
// waits of zero. An input's byte 0 picks the sender (odd: the transport's own
// address, else a node on its subnet), the rest is the datagram. Before each input
// the node reports one port (net 0, sub-net 0, universe 0, bind index 1) in a sane
// ArtPollReply, so that a table of devices for that port gets past the port check.
// After the datagram, a stored reply under the PID the datagram names is read as a
// broadcast's answer and as a fixture's, and the UIDs taken are dropped again.
class ArtNetReceiveHarness
{
public:
    ArtNetReceiveHarness();
    ~ArtNetReceiveHarness();

    void feed(const QByteArray &input);
    // A flood: datagrams handled in order, with nothing read or dropped between them,
    // so that what they leave in the transport's maps builds up as a network's would.
    // The input is a run of records: a 16-bit big-endian sender number n (the node at
    // 127.0.0.2 + n), a 16-bit big-endian length and the datagram (cut at the input's end).
    void feedFlood(const QByteArray &input);

    // A whole ArtPollReply of the given length (at least 207 bytes) for one output port
    // at universe `universe` with RDM on.
    static QByteArray pollReply(int length = 239, uint8_t universe = 0);
    // One block of a table of devices for port-address `universe`, listing `count`
    // UIDs from `firstUid` on, in a table of `total` UIDs.
    static QByteArray todData(int block, int count, int total, qint64 firstUid, uint8_t universe = 0);

private:
    std::unique_ptr<QCoreApplication> m_app;
    std::unique_ptr<SimArtNetRig> m_rig;
};
