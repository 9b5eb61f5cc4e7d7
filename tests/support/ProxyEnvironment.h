#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

// The web proxy the environment names, for the life of the object: http_proxy and
// https_proxy set to proxy, no other proxy variable set (no_proxy among them); an empty
// proxy names none at all. The variables as they were come back after it.
class ProxyEnvironment
{
public:
    explicit ProxyEnvironment(const QByteArray &proxy)
    {
        for (const char *name : Names) {
            m_saved.append({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
            qunsetenv(name);
        }
        if (proxy.isEmpty())
            return;
        qputenv("http_proxy", proxy);
        qputenv("https_proxy", proxy);
    }
    ~ProxyEnvironment()
    {
        for (const Saved &saved : std::as_const(m_saved)) {
            if (saved.set)
                qputenv(saved.name, saved.value);
            else
                qunsetenv(saved.name);
        }
    }
    ProxyEnvironment(const ProxyEnvironment &) = delete;
    ProxyEnvironment &operator=(const ProxyEnvironment &) = delete;

private:
    static constexpr const char *Names[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                            "no_proxy",   "NO_PROXY",   "all_proxy",   "ALL_PROXY"};
    struct Saved {
        const char *name;
        bool set;
        QByteArray value;
    };
    QList<Saved> m_saved;
};
