#pragma once

#include <QString>

#include <array>
#include <optional>

// Consecutive IPv4 host addresses inside one subnet, for giving a row of fixtures
// addresses that count up from a template's "a.b.c.d.prefix" value. Hosts are counted
// inside the prefix: with a prefix of 30 or less the network and broadcast addresses
// are skipped; past the last host of the subnet there is no address.
class Ipv4Sequence
{
public:
    using Address = std::array<quint8, 4>;

    // "a.b.c.d.p": four octets 0..255 and a prefix length 0..32, nothing else; none
    // for anything malformed.
    static std::optional<Ipv4Sequence> parse(const QString &value);

    // The n-th host from the start address (0 is the start itself, or the first host
    // when the start is the network address); none once the subnet has run out.
    std::optional<Address> host(qint64 n) const;
    int prefixLength() const { return m_prefix; }
    Address start() const { return m_start; }

    static QString text(const Address &address);

private:
    Address m_start{};
    int m_prefix = 0;
};
