/*
 * Swaps an adapter's IPv4 address by running the network tool once per change, and finds what the
 * delete took along by comparing the system's address lists from before and after it. A failed
 * delete ends the run before anything is added. Later failures are gathered into one message, and
 * an empty string means success.
 */
#include "communication/AddressReplacement.h"

#include "platform/NetworkAdapters.h"
#include "platform/ProcessRun.h"

#include <QHostAddress>

#include <utility>

namespace AddressReplacementDetail {
// The adapter's IPv4 addresses as "a.b.c.d/n", as the system lists them now.
QStringList ipv4WithPrefix(int index)
{
    // An adapter that is not found gives an empty list, just like one without IPv4 addresses.
    QStringList out;
    NetworkAdapterInfo info;
    if (!NetworkAdapters::find(index, &info))
        return out;
    for (const auto &a : std::as_const(info.addresses)) {
        const QHostAddress h(a.ip);
        if (h.protocol() == QAbstractSocket::IPv4Protocol)
            out.append(QStringLiteral("%1/%2").arg(h.toString()).arg(a.prefixLength));
    }
    return out;
}
}

AddressReplacement::AddressReplacement(NetworkTool tool, int interfaceIndex, QString adapter, QString oldIp,
                                       QString oldWithPrefix, QString newIp, QString newWithPrefix, int stepMs)
    : m_tool(std::move(tool)), m_interfaceIndex(interfaceIndex), m_adapter(std::move(adapter)),
      m_oldIp(std::move(oldIp)), m_oldWithPrefix(std::move(oldWithPrefix)), m_newIp(std::move(newIp)),
      m_newWithPrefix(std::move(newWithPrefix)), m_stepMs(stepMs)
{
}

// A failed address does not stop the loop, so the remaining ones still get their try.
void AddressReplacement::addAll(const QStringList &addresses, QStringList *failures) const
{
    for (const QString &a : addresses) {
        const auto c = m_tool.addAddress(m_adapter, a);
        const auto r = ProcessRun::run(c.program, c.arguments, m_stepMs);
        if (!r.ok())
            failures->append(QStringLiteral("%1 (%2)").arg(a, r.describe()));
    }
}

QString AddressReplacement::run() const
{
    using AddressReplacementDetail::ipv4WithPrefix;
    // Must be read before the delete, since afterwards the dropped addresses can no longer be
    // listed.
    const QStringList before = ipv4WithPrefix(m_interfaceIndex);

    const auto del = m_tool.deleteAddress(m_adapter, m_oldWithPrefix);
    const auto delRun = ProcessRun::run(del.program, del.arguments, m_stepMs);
    if (!delRun.ok())
        return QStringLiteral("Failed to delete old IP address %1. Error: %2").arg(m_oldIp, delRun.describe());
    // Linux drops the secondary addresses of a subnet together with its primary one
    // (unless promote_secondaries is set): those are put back below.
    const QStringList after = ipv4WithPrefix(m_interfaceIndex);
    QStringList lost;
    for (const QString &a : before) {
        if (a != m_oldWithPrefix && a != m_newWithPrefix && !after.contains(a))
            lost.append(a);
    }
    const auto add = m_tool.addAddress(m_adapter, m_newWithPrefix);
    const auto addRun = ProcessRun::run(add.program, add.arguments, m_stepMs);
    if (!addRun.ok()) {
        // Never leave the adapter without an address: put the old one back.
        QStringList failures;
        // The old address goes first because Linux makes the first address of a subnet its primary
        // one.
        addAll(QStringList{m_oldWithPrefix} + lost, &failures);
        QString msg = QStringLiteral("Failed to add new IP address %1. Error: %2").arg(m_newIp, addRun.describe());
        if (failures.isEmpty())
            msg += QStringLiteral(". The old address %1 was restored.").arg(m_oldIp);
        else
            msg += QStringLiteral(". The old address %1 could not be restored: %2")
                       .arg(m_oldIp, failures.join(QStringLiteral("; ")));
        return msg;
    }
    QStringList failures;
    // The new address is already in place here, so a failure is reported without undoing the
    // replacement.
    addAll(lost, &failures);
    if (!failures.isEmpty())
        return QStringLiteral("IP address %1 replaced by %2, but other addresses could not be restored: %3")
            .arg(m_oldIp, m_newIp, failures.join(QStringLiteral("; ")));
    return {};
}
