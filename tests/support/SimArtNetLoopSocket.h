#pragma once

#include <QList>
#include <QNetworkDatagram>
#include <QSet>
#include <QString>

#include "rdm/transport/ArtNetDatagramSocket.h"

class SimArtNetNode;

// The Art-Net transport's socket as an in-process wire to simulated nodes: what the
// transport writes reaches every attached node it is addressed to (by unicast, or
// by any broadcast address), and what a node sends back arrives through the event
// loop, in order. Nothing touches the network, so tests run the transport
// deterministically and in parallel. Lives on the transport's thread, as its nodes do.
class SimArtNetLoopSocket : public ArtNetDatagramSocket
{
    Q_OBJECT
public:
    explicit SimArtNetLoopSocket(QObject *parent = nullptr);
    ~SimArtNetLoopSocket() override;

    // The node takes the transport's datagrams and answers through this socket.
    void attach(SimArtNetNode *node);
    // A datagram from `from` to the transport (delivered from the event loop).
    void deliver(const QByteArray &data, const QString &from);

    QString checkLocalAddress(const QHostAddress &address) override;
    bool bindAnyIPv4(quint16 port) override;
    QString errorString() const override { return {}; }
    QAbstractSocket::SocketState state() const override { return m_state; }
    void close() override { m_state = QAbstractSocket::UnconnectedState; }
    bool hasPendingDatagrams() const override { return !m_pending.isEmpty(); }
    QNetworkDatagram receiveDatagram() override;
    qint64 writeDatagram(const QNetworkDatagram &datagram) override;

    // Every datagram the transport wrote, in order.
    QList<QNetworkDatagram> written;
    // Unicast destinations whose writes fail, as the kernel refuses a datagram to an
    // address it has no route to ("Network is unreachable": a node outside the
    // adapter's subnet on a network without a gateway).
    QSet<QString> unreachable;

private:
    QAbstractSocket::SocketState m_state = QAbstractSocket::UnconnectedState;
    QList<SimArtNetNode *> m_nodes;
    QList<QNetworkDatagram> m_pending;
};
