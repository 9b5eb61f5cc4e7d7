#pragma once

#include <QHash>
#include <QList>
#include <QNetworkDatagram>
#include <QSet>
#include <QString>

#include <atomic>
#include <mutex>

#include "rdm/transport/ArtNetDatagramSocket.h"

class SimArtNetNode;

// The Art-Net transport's socket as an in-process wire to simulated nodes: what the
// transport writes reaches every attached node it is addressed to (by unicast, or
// by any broadcast address), and what a node sends back arrives through the event
// loop, in order. Nothing touches the network, so tests run the transport
// deterministically and in parallel. Lives on the transport's I/O thread: its nodes take
// the transport's datagrams in there, and the test reads what was written from its own.
class SimArtNetLoopSocket : public ArtNetDatagramSocket
{
    Q_OBJECT
public:
    explicit SimArtNetLoopSocket(QObject *parent = nullptr);
    ~SimArtNetLoopSocket() override;

    // The node takes the transport's datagrams and answers through this socket.
    void attach(SimArtNetNode *node);
    // A datagram from `from` to the transport (delivered from the event loop), sent to
    // `to` (a unicast or broadcast address; empty: none recorded).
    void deliver(const QByteArray &data, const QString &from, const QString &to = {});

    QString checkLocalAddress(const QHostAddress &address) override;
    int interfaceIndexOf(const QHostAddress &address) override { return localInterfaces.value(address.toString()); }
    bool bindAnyIPv4(quint16 port) override;
    QString errorString() const override { return {}; }
    QAbstractSocket::SocketState state() const override { return m_state; }
    void close() override { m_state = QAbstractSocket::UnconnectedState; }
    bool hasPendingDatagrams() const override { return flood.load() > 0 || !m_pending.isEmpty(); }
    QNetworkDatagram receiveDatagram() override;
    qint64 writeDatagram(const QNetworkDatagram &datagram) override;

    // Every datagram the transport wrote so far, in order (any thread).
    QList<QNetworkDatagram> written() const;
    // The machine's adapters: address -> interface index (an address not listed: 0).
    QHash<QString, int> localInterfaces;
    // The network each node hangs on, by node address: the interface index of the adapter
    // cabled to it. A node not listed hears every adapter, and what it sends names no
    // interface.
    QHash<QString, int> nodeInterface;
    // The interface a datagram that names none leaves by: the one the routing table
    // picks (0: every one).
    // Unicast destinations whose writes fail, as the kernel refuses a datagram to an
    // address it has no route to ("Network is unreachable").
    QSet<QString> unreachable;
    // Writes refused so far (unbound, or to an unreachable address); read from any thread.
    std::atomic<int> refusedWrites{0};
    int routedInterface = 0;
    // A busy network: `flood` more copies of `floodDatagram` are there to read at once,
    // before anything delivered, however fast they are read.
    std::atomic<int> flood{0};
    QNetworkDatagram floodDatagram; // set before flood

private:
    QAbstractSocket::SocketState m_state = QAbstractSocket::UnconnectedState;
    // Attached from the test's thread, written to from the transport's I/O thread.
    mutable std::mutex m_mutex;
    QList<SimArtNetNode *> m_nodes;
    QList<QNetworkDatagram> m_written;
    QList<QNetworkDatagram> m_pending;
};
