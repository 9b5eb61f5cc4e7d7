#pragma once

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <optional>

// Whether each adapter takes its IPv4 address from DHCP, for the connection settings,
// which read every adapter on the GUI thread once a second. NetworkManager's answer
// comes from its outside program, which a stalled NetworkManager holds for the whole
// time-out of each call: read there, it would freeze the window for seconds on every
// refresh. It is asked here on a thread of this object's own, at most one question per
// adapter at a time, and the caller is answered at once with the latest answer the
// manager gave. Without one (no NetworkManager, no answer yet, or none within the
// time-out), the adapter's own addresses answer: a lease has a finite lifetime.
class DhcpFlagReader
{
public:
    // The manager's answer for an adapter; none when it gave none.
    using ManagerQuery = std::function<std::optional<bool>(const QString &adapter)>;
    // What the adapter's addresses tell; asked on the caller's thread.
    using LeaseQuery = std::function<bool(const QString &adapter)>;

    DhcpFlagReader(ManagerQuery manager, LeaseQuery lease);
    // Waits for a question still running (each ends within its time-out).
    ~DhcpFlagReader();
    DhcpFlagReader(const DhcpFlagReader &) = delete;
    DhcpFlagReader &operator=(const DhcpFlagReader &) = delete;

    // Never waits for the manager; asks it again for the adapter when no question for
    // it runs.
    bool isDhcpEnabled(const QString &adapter);

    // The process-wide reader over the network tool in use.
    static DhcpFlagReader &platform();

private:
    const ManagerQuery m_manager;
    const LeaseQuery m_lease;
    QMutex m_lock;
    QHash<QString, std::optional<bool>> m_answers; // guarded by m_lock
    QSet<QString> m_asking;                        // guarded by m_lock
    QThreadPool m_pool;
};
