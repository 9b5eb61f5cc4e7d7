#pragma once

#include <atomic>
#include <memory>

#include "Interfaces/ILogger.h"

// Holds the active backend. It is published once, when the library has been
// configured; until then every call site finds no backend and drops its message.
class QtBackendLogs
{
public:
    virtual ~QtBackendLogs() = default;

    // The active backend, or null while the library is not configured.
    ILogger *backend() const { return m_active.load(std::memory_order_acquire); }

protected:
    void publishBackend(std::shared_ptr<ILogger> backend)
    {
        m_activeOwner = std::move(backend);
        m_active.store(m_activeOwner.get(), std::memory_order_release);
    }
    void withdrawBackend()
    {
        m_active.store(nullptr, std::memory_order_release);
        m_activeOwner.reset();
    }

private:
    std::shared_ptr<ILogger> m_activeOwner;
    std::atomic<ILogger *> m_active{nullptr};
};
