/*
 * Carries Art-Net datagrams over a single QUdpSocket owned as a child object: binding, state,
 * reading and writing go to it and its readyRead is passed on, while the two address lookups leave
 * it untouched.
 */
#pragma once

#include "rdm/transport/ArtNetDatagramSocket.h"

class QUdpSocket;

// The Art-Net transport's socket on real UDP.
class UdpArtNetSocket : public ArtNetDatagramSocket
{
    Q_OBJECT
public:
    explicit UdpArtNetSocket(QObject *parent = nullptr);

    QString checkLocalAddress(const QHostAddress &address) override;
    int interfaceIndexOf(const QHostAddress &address) override;
    bool bindAnyIPv4(quint16 port) override;
    QString errorString() const override;
    QAbstractSocket::SocketState state() const override;
    void close() override;
    bool hasPendingDatagrams() const override;
    QNetworkDatagram receiveDatagram() override;
    qint64 writeDatagram(const QNetworkDatagram &datagram) override;

private:
    QUdpSocket *m_socket;
};
