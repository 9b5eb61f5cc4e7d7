#include "platform/ProcessRun.h"

#include <QDeadlineTimer>
#include <QProcess>

#include "platform/ToolOutput.h"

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
    // Read while it runs: a program that prints without measure keeps only the start and
    // the end of its output in memory (what the callers read is short and at the start).
    ToolOutput out;
    ToolOutput err;
    const QDeadlineTimer deadline(timeoutMs);
    const auto take = [&] {
        out.append(p.readAllStandardOutput());
        err.append(p.readAllStandardError());
    };
    while (p.state() != QProcess::NotRunning) {
        if (deadline.hasExpired()) {
            r.timedOut = true;
            p.kill();
            p.waitForFinished(timeoutMs);
            return r;
        }
        // Returns early on output and when the program ends.
        p.waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 100)));
        take();
    }
    take();
    r.normalExit = p.exitStatus() == QProcess::NormalExit;
    r.exitCode = p.exitCode();
    r.output = QString::fromLocal8Bit(out.text() + err.text());
    return r;
}
