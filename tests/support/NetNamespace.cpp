#include "NetNamespace.h"

#include "platform/ProcessRun.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

NetNamespace::NetNamespace(const QString &suffix)
    : m_name(QStringLiteral("orbtest%1%2").arg(QCoreApplication::applicationPid()).arg(suffix))
{
}

NetNamespace::~NetNamespace()
{
    leave();
    if (m_created)
        ProcessRun::run(ipProgram(), {QStringLiteral("netns"), QStringLiteral("del"), m_name}, 10000);
}

QString NetNamespace::ipProgram()
{
    for (const char *p : {"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip", "/bin/ip"}) {
        if (QFileInfo(QString::fromLatin1(p)).isExecutable())
            return QString::fromLatin1(p);
    }
    return {};
}

bool NetNamespace::create()
{
    if (ipProgram().isEmpty()) {
        m_error = QStringLiteral("iproute2 'ip' not found");
        return false;
    }
    const auto r = ProcessRun::run(ipProgram(), {QStringLiteral("netns"), QStringLiteral("add"), m_name}, 10000);
    if (!r.ok()) {
        m_error = QStringLiteral("'ip netns add' failed: %1").arg(r.describe());
        return false;
    }
    m_created = true;
    return true;
}

bool NetNamespace::enter()
{
    if (!m_created || m_savedFd >= 0)
        return false;
    m_savedFd = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    const QByteArray path = QStringLiteral("/run/netns/%1").arg(m_name).toLocal8Bit();
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    const bool ok = m_savedFd >= 0 && fd >= 0 && ::setns(fd, CLONE_NEWNET) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!ok) {
        m_error = QStringLiteral("cannot enter the namespace %1").arg(m_name);
        if (m_savedFd >= 0)
            ::close(m_savedFd);
        m_savedFd = -1;
    }
    return ok;
}

bool NetNamespace::leave()
{
    if (m_savedFd < 0)
        return true;
    const bool ok = ::setns(m_savedFd, CLONE_NEWNET) == 0;
    ::close(m_savedFd);
    m_savedFd = -1;
    return ok;
}

bool NetNamespace::ip(const QStringList &args)
{
    return ProcessRun::run(ipProgram(), QStringList{QStringLiteral("-n"), m_name} + args, 10000).ok();
}
