#pragma once

#include <QString>
#include <QStringList>

// A private network namespace for tests, made by `ip netns add` and removed with
// everything in it. enter() moves the calling thread (and the programs it starts)
// into it; leave() moves it back. Addresses are only ever given inside it.
class NetNamespace
{
public:
    // `suffix` tells apart several namespaces of one test program.
    explicit NetNamespace(const QString &suffix = QString());
    ~NetNamespace();

    // False with the reason in error() when namespaces cannot be made here.
    bool create();
    bool enter();
    bool leave();
    QString name() const { return m_name; }
    QString error() const { return m_error; }
    // Runs `ip -n <name> <args>` from outside; true on exit code 0.
    bool ip(const QStringList &args);
    static QString ipProgram();

private:
    QString m_name;
    QString m_error;
    bool m_created = false;
    int m_savedFd = -1;
};
