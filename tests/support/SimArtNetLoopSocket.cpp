/*
 * Stands in for a UDP socket by handing datagrams straight to simulated nodes. writeDatagram
 * records each accepted datagram and calls takeIn on the nodes it reaches, within the same call;
 * their answers come back through deliver, which queues them until the event loop runs and
 * readyRead is emitted. Writes and deliveries count only while the state is bound, so bindAnyIPv4
 * has to come first.
 */
#include "SimArtNetLoopSocket.h"

#include <QMetaObject>

#include "SimArtNetNode.h"

SimArtNetLoopSocket::SimArtNetLoopSocket(QObject *parent) : ArtNetDatagramSocket(parent) {}

SimArtNetLoopSocket::~SimArtNetLoopSocket()
{
    // The nodes hold a plain pointer to this socket, so they must still exist here to have it
    // cleared.
    std::lock_guard lock(m_mutex);
    for (SimArtNetNode *node : std::as_const(m_nodes))
        node->attachLoop(nullptr);
}

void SimArtNetLoopSocket::attach(SimArtNetNode *node)
{
    std::lock_guard lock(m_mutex);
    m_nodes.append(node);
    node->attachLoop(this);
}

QList<QNetworkDatagram> SimArtNetLoopSocket::written() const
{
    std::lock_guard lock(m_mutex);
    return m_written;
}

void SimArtNetLoopSocket::deliver(const QByteArray &data, const QString &from, const QString &to)
{
    QNetworkDatagram datagram(data);
    datagram.setSender(QHostAddress(from), 0);
    if (!to.isEmpty())
        datagram.setDestination(QHostAddress(to), 0);
    // An unlisted sender gives index 0, which means no interface is named.
    datagram.setInterfaceIndex(uint(nodeInterface.value(from, 0)));
    // Through the event loop, as a socket's readyRead comes.
    QMetaObject::invokeMethod(
        this,
        [this, datagram] {
            // Checked when the call runs, so a datagram still queued when the socket closes is
            // lost.
            if (m_state != QAbstractSocket::BoundState)
                return;
            m_pending.append(datagram);
            emit readyRead();
        },
        Qt::QueuedConnection);
}

QString SimArtNetLoopSocket::checkLocalAddress(const QHostAddress &)
{
    return {};
}

bool SimArtNetLoopSocket::bindAnyIPv4(quint16)
{
    m_state = QAbstractSocket::BoundState;
    return true;
}

QNetworkDatagram SimArtNetLoopSocket::receiveDatagram()
{
    if (flood.load() > 0) {
        --flood;
        return floodDatagram;
    }
    return m_pending.isEmpty() ? QNetworkDatagram() : m_pending.takeFirst();
}

qint64 SimArtNetLoopSocket::writeDatagram(const QNetworkDatagram &datagram)
{
    if (m_state != QAbstractSocket::BoundState) {
        ++refusedWrites;
        return -1;
    }
    const QString to = datagram.destinationAddress().toString();
    if (unreachable.contains(to)) {
        ++refusedWrites;
        return -1;
    }
    QList<SimArtNetNode *> nodes;
    {
        // The list is copied so that takeIn runs without the lock; a listener calling written()
        // from there would otherwise deadlock.
        std::lock_guard lock(m_mutex);
        m_written.append(datagram);
        nodes = m_nodes;
    }
    const QString from = datagram.senderAddress().isNull() ? QStringLiteral("0.0.0.0")
                                                           : datagram.senderAddress().toString();
    const int out = datagram.interfaceIndex() > 0 ? int(datagram.interfaceIndex()) : routedInterface;
    for (SimArtNetNode *node : std::as_const(nodes)) {
        // With a node listed on interface 2, a datagram leaving by 3 passes it by, while one
        // leaving by 0 reaches it.
        const bool onThatWire = out == 0 || !nodeInterface.contains(node->address()) || nodeInterface.value(node->address()) == out;
        if (onThatWire && (to == node->address() || to.endsWith(QLatin1String(".255"))))
            node->takeIn(datagram.data(), from, to);
    }
    return datagram.data().size();
}
