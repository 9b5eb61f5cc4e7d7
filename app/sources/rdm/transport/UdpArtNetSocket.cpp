#include "rdm/transport/UdpArtNetSocket.h"

#include <QNetworkInterface>
#include <QUdpSocket>

UdpArtNetSocket::UdpArtNetSocket(QObject *parent) : ArtNetDatagramSocket(parent), m_socket(new QUdpSocket(this))
{
    connect(m_socket, &QUdpSocket::readyRead, this, &ArtNetDatagramSocket::readyRead);
}

QString UdpArtNetSocket::checkLocalAddress(const QHostAddress &address)
{
    // A bind to the address tells whether it exists here, with the platform's text when not.
    QUdpSocket check;
    return check.bind(address, 0) ? QString() : check.errorString();
}

int UdpArtNetSocket::interfaceIndexOf(const QHostAddress &address)
{
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        const QList<QNetworkAddressEntry> entries = interface.addressEntries();
        for (const QNetworkAddressEntry &entry : entries) {
            if (entry.ip().isEqual(address, QHostAddress::ConvertV4MappedToIPv4))
                return interface.index();
        }
    }
    return 0;
}

bool UdpArtNetSocket::bindAnyIPv4(quint16 port)
{
    return m_socket->bind(QHostAddress::AnyIPv4, port, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint);
}

QString UdpArtNetSocket::errorString() const
{
    return m_socket->errorString();
}

QAbstractSocket::SocketState UdpArtNetSocket::state() const
{
    return m_socket->state();
}

void UdpArtNetSocket::close()
{
    m_socket->close();
}

bool UdpArtNetSocket::hasPendingDatagrams() const
{
    // A closed socket (the adapter lost its link) has nothing to read; Qt would warn of
    // every look at it, each read turn while the link is down.
    return m_socket->state() == QAbstractSocket::BoundState && m_socket->hasPendingDatagrams();
}

QNetworkDatagram UdpArtNetSocket::receiveDatagram()
{
    return m_socket->receiveDatagram();
}

qint64 UdpArtNetSocket::writeDatagram(const QNetworkDatagram &datagram)
{
    return m_socket->writeDatagram(datagram);
}
