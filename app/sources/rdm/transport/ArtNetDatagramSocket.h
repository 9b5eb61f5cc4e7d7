#pragma once

#include <QAbstractSocket>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QObject>
#include <QString>

#include <functional>

// The datagram socket the Art-Net transport sends and receives through: UDP in the
// program (UdpArtNetSocket), an in-process wire to simulated nodes in tests. Lives on
// the transport's (the GUI) thread.
class ArtNetDatagramSocket : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // Makes the socket a transport uses, as a child of `parent`.
    using Factory = std::function<ArtNetDatagramSocket *(QObject *parent)>;

    // Empty when `address` is one of this machine's, else why not (the platform's text).
    virtual QString checkLocalAddress(const QHostAddress &address) = 0;
    // The index of this machine's network interface that holds `address`; 0 when none does.
    virtual int interfaceIndexOf(const QHostAddress &address) = 0;
    // Listens on every IPv4 address at `port`, beside other listeners of the port.
    virtual bool bindAnyIPv4(quint16 port) = 0;
    virtual QString errorString() const = 0;
    virtual QAbstractSocket::SocketState state() const = 0;
    virtual void close() = 0;

    virtual bool hasPendingDatagrams() const = 0;
    virtual QNetworkDatagram receiveDatagram() = 0;
    // The bytes written, or -1.
    virtual qint64 writeDatagram(const QNetworkDatagram &datagram) = 0;

signals:
    void readyRead();
};
