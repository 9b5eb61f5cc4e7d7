#include "WindowsCrashLogger.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <memory>

#include "logger.h"

namespace {

std::atomic<int> g_crashFd{-1};
WindowsCrashLogger g_programCrashLogger;
// Prepared once at install time so the handler formats nothing.
char g_linePrefix[128] = "[critical] ";

void writeAll(int fd, const char *text, size_t length)
{
    while (length > 0) {
        const ssize_t n = ::write(fd, text, length);
        if (n <= 0)
            return;
        text += n;
        length -= size_t(n);
    }
}

void writeText(int fd, const char *text) { writeAll(fd, text, strlen(text)); }

void writeLine(int fd, const char *text)
{
    writeText(fd, g_linePrefix);
    writeText(fd, text);
    writeText(fd, "\n");
}

void writeFrameNumber(int fd, int index)
{
    char buffer[16];
    int pos = 0;
    buffer[pos++] = '[';
    if (index >= 10)
        buffer[pos++] = char('0' + index / 10);
    buffer[pos++] = char('0' + index % 10);
    buffer[pos++] = ']';
    buffer[pos++] = ' ';
    writeAll(fd, buffer, size_t(pos));
}

extern "C" void crashSignalHandler(int signalNumber)
{
    g_programCrashLogger.handleCrash(signalNumber);
    // The disposition was reset by SA_RESETHAND: the re-raised signal ends the
    // process with the signal's own status once this handler returns.
    raise(signalNumber);
}

} // namespace

void WindowsCrashLogger::handleCrash(int /*signalNumber*/)
{
    const int fd = g_crashFd.load();
    if (fd < 0)
        return;
    ILogger *backend = Logger::instance()->backend();
    if (!backend || backend->getLevel() == LoggerLevel::Off)
        return;

    void *frames[kMaxFrames];
    const int count = backtrace(frames, kMaxFrames);
    writeLine(fd, "************* APPLICATION CRASHED *************");
    writeLine(fd, "************* Here's the Backtrace *************");
    for (int i = 0; i < count; ++i) {
        writeFrameNumber(fd, i);
        backtrace_symbols_fd(&frames[i], 1, fd);
    }
    writeLine(fd, "************* Backtrace End Here *************");
}

void WindowsCrashLogger::installCrashHandlers(const QString &logFilePath)
{
    // backtrace() loads its unwinder on first use; do it now, not inside a handler.
    void *warmUp[2];
    backtrace(warmUp, 2);

    const QByteArray path = logFilePath.toLocal8Bit();
    const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
        const int old = g_crashFd.exchange(fd);
        if (old >= 0)
            ::close(old);
    }

    struct sigaction action;
    memset(&action, 0, sizeof(action));
    action.sa_handler = crashSignalHandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    for (int sig : {SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGINT})
        sigaction(sig, &action, nullptr);
}
