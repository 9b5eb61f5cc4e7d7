#include "communication/DfuHandler.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent>

#include "LogMacros.h"
#include "platform/ToolOutput.h"
#include "utility/LineText.h"

namespace DfuHandlerDetail {
// Waits are split into slices so that a cancel is noticed within one slice.
constexpr int SliceMs = 50;
// A killed tool normally dies at once; this only bounds the reaping.
constexpr int KillWaitMs = 3000;

const QString PortArgument = QStringLiteral("port=USB1");
const QString FlashAddress = QStringLiteral("0x08000000");

const QString PreparingText = QStringLiteral("Preparing Please wait ......,");
const QString InvalidFileText = QStringLiteral("Invalid Firmware File");
const QString NoDeviceText =
    QStringLiteral("No compatible device found! Please disconnect and reconnect the Orbanis Cable");
const QString EraseStepText = QStringLiteral("Full Chip Erase");
const QString EraseFailedText =
    QStringLiteral("Full Chip Erase Failed... Please retry after disconnect and reconnecting the cable");
const QString WriteStepText = QStringLiteral("File Writing & Verifying");
const QString WriteFailedText =
    QStringLiteral("File Write & Verify Failed... Please retry after disconnect and reconnecting the cable");
const QString CompletedText = QStringLiteral("Completed");
const QString CanceledText = QStringLiteral("The operation was canceled.");
const QString ProbeStepName = QStringLiteral("Device probe");
}

DfuHandler::DfuHandler(const QString &programmerPath, const Timings &timings)
    : QObject(nullptr)
    , m_programmerPath(programmerPath.isEmpty() ? programmerPathSetting() : programmerPath)
    , m_timings(timings)
{
}

DfuHandler::~DfuHandler()
{
    // A flash reports through this object: it must not outlive it. The cancel kills
    // its tool run at once, so the wait is short.
    m_cancel = true;
    m_flashTask.waitForFinished();
}

QString DfuHandler::programmerPathKey()
{
    return QStringLiteral("DFU/ProgrammerPath");
}

QString DfuHandler::programmerPathSetting()
{
    QSettings settings(QStringLiteral("Pellam"), QStringLiteral("Kordane"));
    const QString stored = settings.value(programmerPathKey()).toString();
    return stored.isEmpty() ? defaultProgrammerPath() : stored;
}

QString DfuHandler::defaultProgrammerPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/StCube_CLI/bin/STM32_Programmer_CLI");
}

QString DfuHandler::alreadyRunningText()
{
    return QStringLiteral("A cable firmware update is already running.");
}

bool DfuHandler::flash(const QString &firmwareFile)
{
    LOG_FUNCTION();
    // Two flashes would fight over the one cable; the second is refused.
    if (m_flashing.exchange(true)) {
        LOG_INFO(Q_FUNC_INFO, alreadyRunningText());
        emit notifyError(alreadyRunningText());
        return false;
    }
    // The previous task cleared the flag just before its last report; let it return.
    m_flashTask.waitForFinished();
    const QString path = firmwareFile;
    m_flashTask = QtConcurrent::run(QThreadPool::globalInstance(), [this, path] { flashInternal(path); });
    return true;
}

void DfuHandler::flashInternal(const QString &firmwareFile)
{
    using namespace DfuHandlerDetail;
    LOG_FUNCTION();
    // Every end below clears the running flag before its last report, so that the
    // receiver of that report may start the next flash at once.
    emit notifyProgress(PreparingText, QStringLiteral("10"));
    if (m_cancel)
        return cancelPath(Q_FUNC_INFO);
    if (firmwareFile.isEmpty() || !holdsFirmwareData(firmwareFile)) {
        LOG_INFO(Q_FUNC_INFO, InvalidFileText, firmwareFile);
        m_flashing = false;
        emit notifyError(InvalidFileText);
        return;
    }

    emit notifyProgress(PreparingText, QStringLiteral("30"));
    RunResult result = probe();
    if (m_cancel || result == RunResult::Cancelled)
        return cancelPath(Q_FUNC_INFO);
    if (result != RunResult::Succeeded)
        return failStep(NoDeviceText, result, ProbeStepName);

    emit notifyProgress(EraseStepText, QStringLiteral("40"));
    result = erase();
    if (m_cancel || result == RunResult::Cancelled)
        return cancelPath(Q_FUNC_INFO);
    if (result != RunResult::Succeeded)
        return failStep(EraseFailedText, result, EraseStepText);

    emit notifyProgress(WriteStepText, QStringLiteral("60"));
    result = writeAndVerify(firmwareFile);
    // A write the tool finished and verified has given the cable its new firmware,
    // whether or not a cancel came meanwhile.
    if (result == RunResult::Cancelled || (m_cancel && result != RunResult::Succeeded))
        return cancelPath(Q_FUNC_INFO);
    if (result != RunResult::Succeeded)
        return failStep(WriteFailedText, result, WriteStepText);

    emit notifyProgress(CompletedText, QStringLiteral("100"));
    // A cancel cuts the pause short; it takes nothing back from the cable.
    if (!pause(m_timings.finishPauseMs))
        LOG_INFO(Q_FUNC_INFO, " cancelled after the verified write; the flash has finished");
    m_flashing = false;
    emit notifyFinished();
}

int DfuHandler::recordType(const QByteArray &line, int *dataBytes)
{
    // ":" then pairs of hexadecimal digits: byte count, address (2), record type, the
    // data, and a checksum that brings the sum of all of them to 0 modulo 256.
    if (line.size() < 11 || line.at(0) != ':' || (line.size() - 1) % 2 != 0)
        return -1;
    const auto digit = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    const qsizetype bytes = (line.size() - 1) / 2;
    int sum = 0;
    int count = 0;
    int type = 0;
    for (qsizetype i = 0; i < bytes; ++i) {
        const int high = digit(line.at(1 + 2 * i));
        const int low = digit(line.at(2 + 2 * i));
        if (high < 0 || low < 0)
            return -1;
        const int value = high << 4 | low;
        if (i == 0)
            count = value;
        if (i == 3)
            type = value;
        sum += value;
    }
    if (bytes != count + 5 || (sum & 0xFF) != 0 || type > 5)
        return -1;
    if (dataBytes)
        *dataBytes = count;
    return type;
}

bool DfuHandler::holdsFirmwareData(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // A record line is at most 521 characters; longer lines are read in pieces, so a
    // file with no line breaks costs no more memory than one record (and its first
    // piece is no record).
    constexpr qint64 kMaxRecordChars = 600;
    bool data = false;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine(kMaxRecordChars).trimmed();
        if (line.isEmpty())
            continue;
        int count = 0;
        const int type = recordType(line, &count);
        // A damaged record would be found by the tool only after the erase.
        if (type < 0)
            return false;
        // What follows the end record is not part of the image.
        if (type == 1)
            return data;
        data = data || (type == 0 && count > 0);
    }
    // No end record: the file was cut short.
    return false;
}

void DfuHandler::cancelPath(const char *flashSignature)
{
    LOG_INFO(flashSignature, " Aborted");
    m_flashing = false;
    emit notifyError(DfuHandlerDetail::CanceledText);
}

void DfuHandler::failStep(const QString &text, RunResult result, const QString &stepName)
{
    // The failure texts name the step; a run that was killed says so as well, so
    // that a hung tool is not mistaken for a refused one.
    const QString message =
        result == RunResult::TimedOut ? text + QStringLiteral(" (") + stepName + QStringLiteral(" timed out)") : text;
    LOG_INFO(message);
    m_flashing = false;
    emit notifyError(message);
}

bool DfuHandler::pause(int ms) const
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        if (m_cancel)
            return false;
        QThread::msleep(std::min<qint64>(DfuHandlerDetail::SliceMs, ms - clock.elapsed()));
    }
    return !m_cancel;
}

bool DfuHandler::getDfuStatus()
{
    return probe() == RunResult::Succeeded;
}

bool DfuHandler::fullChipErase()
{
    return erase() == RunResult::Succeeded;
}

bool DfuHandler::writeAndVerifyFirmware(QString firmwareFile)
{
    return writeAndVerify(firmwareFile) == RunResult::Succeeded;
}

bool DfuHandler::readFirmware(QString outputFile)
{
    return read(outputFile) == RunResult::Succeeded;
}

DfuHandler::RunResult DfuHandler::probe()
{
    using namespace DfuHandlerDetail;
    return runTool({QStringLiteral("-c"), PortArgument}, m_timings.probeMs, "bool DfuHandler::getDfuStatus()",
                   true);
}

DfuHandler::RunResult DfuHandler::erase()
{
    using namespace DfuHandlerDetail;
    const char *signature = "bool DfuHandler::fullChipErase()";
    LOG_INFO(signature, "=== ERASE FULL CHIP ===");
    return runTool({QStringLiteral("-c"), PortArgument, QStringLiteral("-e"), QStringLiteral("all")},
                   m_timings.eraseMs, signature, true);
}

DfuHandler::RunResult DfuHandler::writeAndVerify(const QString &firmwareFile)
{
    using namespace DfuHandlerDetail;
    const char *signature = "bool DfuHandler::writeAndVerifyFirmware(QString)";
    LOG_INFO(signature, "=== WRITE FIRMWARE ===");
    return runTool({QStringLiteral("-c"), PortArgument, QStringLiteral("-w"), firmwareFile, FlashAddress,
                    QStringLiteral("-v"), QStringLiteral("-s")},
                   m_timings.writeMs, signature, false);
}

DfuHandler::RunResult DfuHandler::read(const QString &outputFile)
{
    using namespace DfuHandlerDetail;
    const char *signature = "bool DfuHandler::readFirmware(QString)";
    LOG_INFO(signature, "=== READ FIRMWARE ===");
    return runTool({QStringLiteral("-c"), PortArgument, QStringLiteral("-r"), FlashAddress,
                    QStringLiteral("0x8000"), outputFile},
                   m_timings.readMs, signature, false);
}

DfuHandler::RunResult DfuHandler::runTool(const QStringList &arguments, int waitMs, const char *signature,
                                          bool timeoutLine)
{
    using namespace DfuHandlerDetail;
    // Two runs would both talk to the one boot device; a run waits for the one in
    // progress (or gives up when the handler is cancelled).
    while (!m_toolMutex.tryLock(SliceMs)) {
        if (m_cancel)
            return RunResult::Cancelled;
    }
    auto unlock = qScopeGuard([this] { m_toolMutex.unlock(); });
    if (m_cancel)
        return RunResult::Cancelled;

    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(m_programmerPath, arguments, QIODevice::ReadWrite);
    if (!process.waitForStarted(waitMs)) {
        // An unstartable tool counts as a time-out, as for a tool that never answers.
        LOG_WARN(signature, "cannot start", m_programmerPath, ":", process.errorString());
        if (timeoutLine)
            LOG_INFO(signature, " Timeout");
        return RunResult::NotStarted;
    }
    process.closeWriteChannel();

    // The tool's output is taken as it comes and only its start and end are kept: a
    // tool that prints without end would otherwise fill memory until its time is up.
    // Each wait below takes at most what the pipe holds.
    ToolOutput output;
    const auto logOutput = [&output, signature] {
        if (output.total() > 0)
            LOG_INFO(signature, QStringLiteral("programmer output (%1 bytes):").arg(output.total()), LineText::escaped(QString::fromLocal8Bit(output.text())));
    };
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        output.append(process.readAll());
        if (process.state() == QProcess::NotRunning)
            break;
        const qint64 remaining = waitMs - clock.elapsed();
        if (m_cancel || remaining <= 0) {
            process.kill();
            process.waitForFinished(KillWaitMs);
            if (m_cancel)
                return RunResult::Cancelled;
            if (timeoutLine)
                LOG_INFO(signature, " Timeout");
            logOutput();
            return RunResult::TimedOut;
        }
        const int slice = int(std::min<qint64>(SliceMs, remaining));
        QElapsedTimer waited;
        waited.start();
        // A tool that closed its output but goes on running has nothing more to read:
        // the wait for output answers at once, and the wait for the end takes the slice.
        if (!process.waitForReadyRead(slice) && process.state() != QProcess::NotRunning && waited.elapsed() < slice)
            process.waitForFinished(int(slice - waited.elapsed()));
    }
    output.append(process.readAll());

    const bool succeeded = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!succeeded) {
        LOG_INFO(signature, "programmer exit code", process.exitCode(),
                 process.exitStatus() == QProcess::NormalExit ? "" : "(crashed)");
        logOutput();
    }
    return succeeded ? RunResult::Succeeded : RunResult::Failed;
}
