/*
 * Answers the rights question through a replaceable provider, falling back to the user ID and then
 * the kernel's capability mask. An unreadable status file counts as no rights.
 */
#include "platform/AdminRights.h"

#include <QByteArray>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include <unistd.h>

namespace AdminRightsDetail {
QMutex providerMutex;
AdminRights::Provider provider;
constexpr int capNetAdmin = 12; // linux/capability.h
}

bool AdminRights::check()
{
    AdminRights::Provider p;
    {
        QMutexLocker lock(&AdminRightsDetail::providerMutex);
        // Copied under the lock but called after its release, so a provider may itself call
        // setProvider without a deadlock.
        p = AdminRightsDetail::provider;
    }
    return p ? p() : systemHasNetAdmin();
}

void AdminRights::setProvider(Provider provider)
{
    QMutexLocker lock(&AdminRightsDetail::providerMutex);
    AdminRightsDetail::provider = std::move(provider);
}

bool AdminRights::systemHasNetAdmin()
{
    if (::geteuid() == 0)
        return true;
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    return capEffHasNetAdmin(status.readAll());
}

bool AdminRights::capEffHasNetAdmin(const QByteArray &statusText)
{
    for (const QByteArray &line : statusText.split('\n')) {
        if (!line.startsWith("CapEff:"))
            continue;
        bool ok = false;
        // The digits are hexadecimal without a prefix: "CapEff:\t0000000000001000" gives 0x1000,
        // which is bit 12, so the answer is true. Text that does not parse gives false.
        const quint64 mask = line.mid(7).trimmed().toULongLong(&ok, 16);
        return ok && (mask & (quint64(1) << AdminRightsDetail::capNetAdmin));
    }
    return false;
}
