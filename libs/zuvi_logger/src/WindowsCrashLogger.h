#pragma once

#include <QString>

#include "Interfaces/ICrashLogger.h"

// Writes a back-trace into the log file when the process receives a fatal
// signal, then lets the signal end the process.
class WindowsCrashLogger : public ICrashLogger
{
public:
    void handleCrash(int signalNumber) override;

    // Installs the handler for SIGSEGV, SIGABRT, SIGFPE, SIGILL and SIGINT and
    // prepares everything the handler needs (the handler itself may only use
    // async-signal-safe calls, so nothing is formatted or allocated there).
    static void installCrashHandlers(const QString &logFilePath, const QString &loggerName);

    static constexpr int kMaxFrames = 30;
};
