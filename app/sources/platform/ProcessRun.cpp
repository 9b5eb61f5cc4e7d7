#include "platform/ProcessRun.h"

#include <QProcess>

QString ProcessRun::Result::describe() const
{
    if (!started)
        return QStringLiteral("could not be started");
    if (timedOut)
        return QStringLiteral("timed out");
    if (!normalExit)
        return QStringLiteral("crashed");
    return QStringLiteral("exit code %1, output: %2").arg(exitCode).arg(output.trimmed());
}

ProcessRun::Result ProcessRun::run(const QString &program, const QStringList &arguments, int timeoutMs)
{
    Result r;
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(program, arguments, QIODevice::ReadOnly);
    if (!p.waitForStarted(timeoutMs))
        return r;
    r.started = true;
    if (!p.waitForFinished(timeoutMs)) {
        r.timedOut = true;
        p.kill();
        p.waitForFinished(timeoutMs);
        return r;
    }
    r.normalExit = p.exitStatus() == QProcess::NormalExit;
    r.exitCode = p.exitCode();
    r.output = QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError());
    return r;
}
