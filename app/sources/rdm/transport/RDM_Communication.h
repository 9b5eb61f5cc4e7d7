#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>

#include "rdm/transport/RDM_IdentifyOffHandoff.h"
#include "rdm/transport/RDM_Packet.h"

// The transport interface every RDM request of the program goes through,
// implemented for the USB interface cable and for Art-Net. Not a QObject: each
// transport derives from QObject first and from this second.
//
// send_And_Receive_RDM_Message returns an RDM_Packet::Result: 0 a reply with a valid
// checksum, 1 interface busy, 2 bad checksum / no RDM frame, 3 response time-out,
// -1 not initialised, transfer failed, aborted or (Art-Net) no reply, 4 (Art-Net) not
// sent: the fixture's node is one of the silent nodes (setSilentNodes).
class RDM_Communication
{
public:
    virtual ~RDM_Communication() = default;

    virtual int init_Device() = 0;
    virtual void deinit_Device() = 0;
    virtual bool send_Start_DMX_Message() = 0;
    virtual bool send_Start_RDM_Message() = 0;
    virtual bool send_Stop_RDM_Message() = 0;
    virtual bool send_RDM_Message(RDM_Packet &packet, bool expectReply, const QList<qint64> &uids,
                                  int connectionType) = 0;
    // The fixtures of a send to a list (by UID) that nothing went to, and why: no node
    // has announced a port for the fixture, or its node is one of the silent nodes.
    // Those left out hear nothing; a fixture not named here was sent to, unconfirmed.
    struct UnsentFixtures
    {
        QList<qint64> noPort;
        QList<qint64> nodeSilent;
        bool isEmpty() const { return noPort.isEmpty() && nodeSilent.isEmpty(); }
    };
    // send_RDM_Message, telling in `unsent` which listed fixtures it left out. A link
    // that puts a list send out to every fixture it carries (the cable) leaves none out.
    virtual bool sendToListed(RDM_Packet &packet, bool expectReply, const QList<qint64> &uids, int connectionType,
                              UnsentFixtures &unsent)
    {
        unsent = {};
        return send_RDM_Message(packet, expectReply, uids, connectionType);
    }
    virtual bool recv_RDM_Message(RDM_Packet &packet) = 0;
    virtual int recv_RDM_Brodcast_Response(RDM_Packet &packet, uint32_t &lastPacketNumber) = 0;
    virtual int send_And_Receive_RDM_Message(RDM_Packet &packet) = 0;
    // Whether requests to several responders can be in flight at once on this link
    // (their replies told apart by source), so that send_And_Receive_RDM_Messages
    // waits once for all of them instead of once for each.
    virtual bool overlapsExchanges() const { return false; }
    // Sends every packet and receives each one's reply into it; the results, in the
    // packets' order, are those of send_And_Receive_RDM_Message. Here one exchange
    // after the other; a link that overlaps exchanges sends them all, then waits.
    virtual QList<int> send_And_Receive_RDM_Messages(QList<RDM_Packet> &packets)
    {
        QList<int> results;
        results.reserve(packets.size());
        for (RDM_Packet &packet : packets)
            results.append(send_And_Receive_RDM_Message(packet));
        return results;
    }
    // The same batch taken apart, so that the caller can act on each reply as it
    // arrives while the rest of the batch still waits (a link that overlaps exchanges):
    // beginExchanges sends every packet and returns the batch's number (0: nothing was
    // sent); takeReplies waits at most waitMs for replies not taken yet and hands them
    // over in the packets' order, `over` telling that the batch's wait has ended (every
    // packet answered, the wait run out, an abort): what has not answered then never
    // will; endExchanges forgets the batch. Here (no overlap) nothing is sent.
    struct BatchReply
    {
        int index = -1;                        // of the packet answered
        int result = RDM_Packet::ResultFailed; // as send_And_Receive_RDM_Message's
        RDM_Packet reply;
        // The network refused the request on the spot (result -1): it never left, as
        // lastExchangeNotSent tells of an exchange.
        bool notSent = false;
    };
    virtual quint64 beginExchanges(const QList<RDM_Packet> &packets)
    {
        Q_UNUSED(packets);
        return 0;
    }
    virtual QList<BatchReply> takeReplies(quint64 batch, int waitMs, bool &over)
    {
        Q_UNUSED(batch);
        Q_UNUSED(waitMs);
        over = true;
        return {};
    }
    virtual void endExchanges(quint64 batch) { Q_UNUSED(batch); }
    virtual int sendArtAddress(qint64 uid, quint16 universe) = 0;
    // What the node of one fixture answered to the ArtAddress sent for it: the port-address
    // asked for stated for the fixture's port (Taken), another one stated (OtherAddress,
    // `stated` holding it), or nothing stated in time (NoAnswer: no ArtAddress went out,
    // the node kept quiet, or the wait was aborted).
    struct PortAddressAnswer
    {
        // NotSent: no link was open to send the ArtAddress over. Unaddressable: nothing was
        // sent because the fixture's port cannot be named in an ArtAddress (a node without
        // bind indexes whose port is described past its first reply): the node would have
        // moved a port of its first reply instead.
        enum Kind { Taken, OtherAddress, NoAnswer, NotSent, Unaddressable };
        Kind kind = NoAnswer;
        quint16 stated = 0;
        // Why an Unaddressable change was not sent, as the user reads it.
        static QString unaddressableText()
        {
            return QStringLiteral("not sent: its Art-Net node cannot take a universe for this port; an Art-Net 3 node "
                                  "with more than four ports would move one of its first four ports instead");
        }
    };
    // A mark of what this link has sent and received so far, taken before ArtAddresses are
    // asked for: awaitPortAddresses reads only what came after it.
    virtual quint64 portAddressMark() { return 0; }
    // For each (fixture UID, port-address) asked for after `since`: waits, bounded, until
    // its ArtAddress has gone out and its node has stated that port-address for the
    // fixture's port, and tells what the node stated. A link without nodes states nothing.
    QList<PortAddressAnswer> awaitPortAddresses(const QList<std::pair<qint64, quint16>> &asked, quint64 since)
    {
        PortAddressWait wait;
        return awaitPortAddresses(asked, since, wait);
    }
    // How a port-address wait may end sooner. `cancelled`, asked while waiting, ends the
    // wait at once (what was stated by then still counts). A fixture behind a node in
    // `silentNodes` is not waited for: that node already left an ArtAddress unanswered
    // for the whole answer wait. A node that does so in this wait joins the set, so a
    // caller that keeps the set over several waits waits for a silent node once.
    struct PortAddressWait
    {
        std::function<bool()> cancelled;
        QSet<QString> silentNodes;
        // Whether the fixture asked at place i has gone (the caller heard it leave): it
        // is no longer waited for, and its node is not taken for silent for it.
        std::function<bool(int)> gone;
    };
    virtual QList<PortAddressAnswer> awaitPortAddresses(const QList<std::pair<qint64, quint16>> &asked, quint64 since,
                                                        PortAddressWait &wait)
    {
        Q_UNUSED(since);
        Q_UNUSED(wait);
        return QList<PortAddressAnswer>(asked.size());
    }
    // The exchange of send_And_Receive_RDM_Message with the packet's fixture, through the
    // node at `nodeIp` rather than the way the fixture is reached now: a fixture that is
    // its own Art-Net node and was asked to take that address answers there once it uses
    // it. Waits first, at most waitMs, for a node at that address to answer a poll; only a
    // reply from that address counts. A link whose fixtures are reached whatever address
    // they take (the cable) has no such way: -1 (no reply), nothing sent.
    virtual int exchangeThroughNode(RDM_Packet &packet, const QString &nodeIp, int waitMs)
    {
        Q_UNUSED(packet);
        Q_UNUSED(nodeIp);
        Q_UNUSED(waitMs);
        return -1;
    }
    // The Art-Net nodes (by address) that answer no poll while their fixtures stay listed
    // (discovery's grace for a restarting node): a request to a fixture reached through
    // one of them ends at once as RDM_Packet::ResultNodeSilent instead of waiting out
    // its tries. A node leaves the set as soon as anything comes from it. Replaces the
    // set; an empty one ends it. A link without nodes has none.
    virtual void setSilentNodes(const QSet<QString> &nodes) { Q_UNUSED(nodes); }
    // Whether a node's silence can be judged now: the latest poll went out when asked and
    // every reply that arrived since has been read. A link whose replies wait unread (its
    // thread held up) says no, and the nodes are not judged silent meanwhile. Any thread.
    virtual bool repliesCaughtUp() const { return true; }
    virtual bool send_And_Receive_Discovery_Message(RDM_Packet &packet, uint8_t *response) = 0;
    virtual bool sendArtTodRequest(RDM_Packet &packet, const QString &ip, int portKey) = 0;
    virtual int getDeviceInitStatus() = 0;
    // Whether this link was stopped (abortOperations, or a write that failed for good):
    // it stays open, but every exchange ends at once with -1 and nothing goes out until
    // RDM is started or stopped on it again. A link that cannot be stopped never is. Any
    // thread.
    virtual bool isAborted() const { return false; }
    // Whether this link stopped itself because a write failed for good (no network to
    // send on), not by abortOperations: isAborted() is true then too, and nothing the
    // link was handed since has gone out. Cleared when RDM is started or stopped on it
    // again. A link that never stops itself never did. Any thread.
    virtual bool sendFailed() const { return false; }
    // Whether this link was stopped from outside (the user stopped RDM, the program's
    // close): aborted, and not because a write of its own failed for good. A request it
    // did not send then is the stop's doing, not the network's. Any thread.
    bool stoppedFromOutside() const { return isAborted() && !sendFailed(); }
    // Whether the latest exchange (send_And_Receive_RDM_Message) the calling thread made on
    // this link never left: the network refused its datagram on the spot (no route to the
    // fixture's node) and the exchange ended at once with -1; the link works on. A link
    // stopped or not started writes nothing either, and its exchanges end so too
    // (stoppedFromOutside tells a stop from a write of its own that failed for good). A
    // link that cannot tell never says so.
    virtual bool lastExchangeNotSent() const { return false; }
    // Whether the latest exchange, which ended with `result`, never left: the network
    // refused it on the spot (see lastExchangeNotSent).
    bool refusedOnTheSpot(int result) const { return result == RDM_Packet::ResultFailed && lastExchangeNotSent(); }
    virtual bool isConnected() = 0;
    virtual bool sendArtPoll() = 0;
    virtual bool sendArtTodControl() = 0;
    virtual int getInterfaceType() = 0;

    // How this transport, when it aborts, has identify switched off first (see
    // RDM_IdentifyOffHandoff); an empty one clears it. The hub sets it on both links.
    using IdentifyOffHandoff = RDM_IdentifyOffHandoff::Handoff;
    void setIdentifyOffHandoff(IdentifyOffHandoff handoff) { m_identifyOff.set(std::move(handoff)); }
    const RDM_IdentifyOffHandoff &identifyOff() const { return m_identifyOff; }

    // User requests (SET, identify) under way on this link. Work in the background (the
    // reader's retry passes) starts nothing new while any is, so that a request to
    // several fixtures waits for at most the one exchange already in flight.
    void beginUserRequest() { m_userRequests.fetch_add(1); }
    void endUserRequest() { m_userRequests.fetch_sub(1); }
    bool userRequestsWaiting() const { return m_userRequests.load() > 0; }

private:
    std::atomic<int> m_userRequests{0};
    RDM_IdentifyOffHandoff m_identifyOff;
};
