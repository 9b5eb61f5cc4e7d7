#include "communication/DhcpFlagReader.h"

#include "platform/NetworkTool.h"

DhcpFlagReader::DhcpFlagReader(ManagerQuery manager, LeaseQuery lease)
    : m_manager(std::move(manager)), m_lease(std::move(lease))
{
    m_pool.setMaxThreadCount(1);
    // The thread stays for the next refresh, a second later.
    m_pool.setExpiryTimeout(-1);
}

DhcpFlagReader::~DhcpFlagReader()
{
    m_pool.waitForDone();
}

bool DhcpFlagReader::isDhcpEnabled(const QString &adapter)
{
    std::optional<bool> known;
    {
        QMutexLocker lock(&m_lock);
        known = m_answers.value(adapter);
        if (!m_asking.contains(adapter)) {
            m_asking.insert(adapter);
            m_pool.start([this, adapter] {
                const std::optional<bool> answer = m_manager(adapter);
                QMutexLocker done(&m_lock);
                m_answers.insert(adapter, answer);
                m_asking.remove(adapter);
            });
        }
    }
    if (known)
        return *known;
    return m_lease(adapter);
}

DhcpFlagReader &DhcpFlagReader::platform()
{
    static DhcpFlagReader reader(
        [](const QString &adapter) { return NetworkTool::current().managerDhcpState(adapter); },
        &NetworkTool::holdsLease);
    return reader;
}
