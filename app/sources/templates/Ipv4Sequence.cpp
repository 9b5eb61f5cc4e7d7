/*
 * Parses a five-part dotted value into a start address and prefix, then computes the n-th host
 * from them in 64-bit arithmetic, keeping no position between calls.
 */
#include "templates/Ipv4Sequence.h"

#include <QStringList>

std::optional<Ipv4Sequence> Ipv4Sequence::parse(const QString &value)
{
    const QStringList pieces = value.trimmed().split(QLatin1Char('.'));
    if (pieces.size() != 5)
        return std::nullopt;
    Ipv4Sequence out;
    for (int i = 0; i < 5; ++i) {
        bool ok = false;
        const uint n = pieces[i].toUInt(&ok, 10);
        if (!ok || pieces[i].isEmpty() || n > (i < 4 ? 255u : 32u))
            return std::nullopt;
        if (i < 4)
            out.m_start[std::size_t(i)] = quint8(n);
        else
            out.m_prefix = int(n);
    }
    return out;
}

std::optional<Ipv4Sequence::Address> Ipv4Sequence::host(qint64 n) const
{
    if (n < 0)
        return std::nullopt;
    const quint64 start = quint64(m_start[0]) << 24 | quint64(m_start[1]) << 16 | quint64(m_start[2]) << 8
                          | quint64(m_start[3]);
    const quint64 mask = m_prefix == 0 ? 0 : (0xFFFFFFFFull << (32 - m_prefix)) & 0xFFFFFFFFull;
    const quint64 network = start & mask;
    const quint64 broadcast = network | (~mask & 0xFFFFFFFFull);
    quint64 first = network;
    quint64 last = broadcast;
    // With prefix 32 the network and broadcast are the same address, so narrowing would leave no
    // host.
    if (m_prefix <= 30) {
        ++first;
        --last;
    }
    const quint64 from = qMax(start, first);
    // The largest qint64 plus a 32-bit address still fits in quint64, so the sum cannot wrap.
    const quint64 address = from + quint64(n);
    if (from > last || address > last)
        return std::nullopt;
    return Address{quint8(address >> 24), quint8(address >> 16), quint8(address >> 8), quint8(address)};
}

QString Ipv4Sequence::text(const Address &address)
{
    return QStringLiteral("%1.%2.%3.%4").arg(address[0]).arg(address[1]).arg(address[2]).arg(address[3]);
}
