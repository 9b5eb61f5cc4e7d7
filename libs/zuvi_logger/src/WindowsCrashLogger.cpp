#include "WindowsCrashLogger.h"

#include <errno.h>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "logger.h"

namespace WindowsCrashLoggerDetail {

// Everything the handler writes is prepared at install time: the handler may
// only use async-signal-safe calls (open, mkdir, write, close, backtrace_symbols_fd).
constexpr size_t kPathSize = 4096;
constexpr size_t kPrefixSize = 256;
char logFilePath[kPathSize] = {0};
char linePrefix[kPrefixSize] = "[critical] ";
volatile sig_atomic_t installed = 0;

WindowsCrashLogger programCrashLogger;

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
    writeText(fd, linePrefix);
    writeText(fd, text);
    writeText(fd, "\n");
}

// Makes the folders above the log file that are missing (the log folder removed
// while the program ran), as the log's own sink does when it finds it gone.
void makeLogFolders()
{
    char folder[kPathSize];
    memcpy(folder, logFilePath, kPathSize);
    for (size_t i = 1; i < kPathSize && folder[i] != '\0'; ++i) {
        if (folder[i] != '/')
            continue;
        folder[i] = '\0';
        ::mkdir(folder, 0755);
        folder[i] = '/';
    }
}

int openLogFile()
{
    const int flags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC;
    int fd = ::open(logFilePath, flags, 0644);
    if (fd < 0 && errno == ENOENT) {
        makeLogFolders();
        fd = ::open(logFilePath, flags, 0644);
    }
    return fd;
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
    programCrashLogger.handleCrash(signalNumber);
    // SA_RESETHAND restored the default disposition: the re-raised signal
    // (blocked until this handler returns) ends the process with the signal's
    // own status instead of re-running a faulting instruction forever.
    raise(signalNumber);
}

} // namespace WindowsCrashLoggerDetail

void WindowsCrashLogger::handleCrash(int /*signalNumber*/)
{
    using namespace WindowsCrashLoggerDetail;
    if (!installed)
        return;
    // The call-site test: nothing is written while logging is off.
    ILogger *backend = Logger::instance()->backend();
    if (!backend || backend->getLevel() == LoggerLevel::Off)
        return;
    // Opened by name now, not at install time, so that the lines go to the
    // current file even after the rotating sink has renamed the old one, and to a
    // file made again when the old one went with its folder.
    const int fd = openLogFile();
    if (fd < 0)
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
    ::close(fd);
}

void WindowsCrashLogger::installCrashHandlers(const QString &logFilePath, const QString &loggerName)
{
    using namespace WindowsCrashLoggerDetail;
    // backtrace() loads its unwinder on first use; do it now, not inside a handler.
    void *warmUp[2];
    backtrace(warmUp, 2);

    const QByteArray path = logFilePath.toLocal8Bit();
    const QByteArray prefix = QStringLiteral("[%1] [critical] ").arg(loggerName).toUtf8();
    installed = 0;
    if (size_t(path.size()) < kPathSize && size_t(prefix.size()) < kPrefixSize) {
        memcpy(WindowsCrashLoggerDetail::logFilePath, path.constData(), size_t(path.size()) + 1);
        memcpy(linePrefix, prefix.constData(), size_t(prefix.size()) + 1);
        installed = 1;
    }

    struct sigaction action;
    memset(&action, 0, sizeof(action));
    action.sa_handler = crashSignalHandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    for (int sig : {SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGINT})
        sigaction(sig, &action, nullptr);
}
