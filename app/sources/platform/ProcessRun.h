#pragma once

#include <QString>
#include <QStringList>

// Runs one outside program to its end on the calling thread: argument list (no
// shell), standard input closed, killed when the time-out passes.
class ProcessRun
{
public:
    struct Result
    {
        bool started = false;
        bool timedOut = false;
        bool normalExit = false;
        int exitCode = -1;
        // Standard output followed by standard error, each cut to its start and end
        // (with a note of the bytes left out) when it is long.
        QString output;
        bool ok() const { return started && !timedOut && normalExit && exitCode == 0; }
        // A one-line account of a failure, for error texts.
        QString describe() const;
    };
    static Result run(const QString &program, const QStringList &arguments, int timeoutMs);
};
