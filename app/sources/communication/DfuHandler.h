#pragma once

#include <QFuture>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>

#include "communication/DfuTimings.h"

// Drives the cable's outside programmer tool: probe for a cable in DFU mode, erase
// it, write and verify an image, read the flash back. One tool run at a time; a
// flash runs as one task on the global thread pool and reports through signals.
class DfuHandler : public QObject
{
    Q_OBJECT
public:
    using Timings = DfuTimings;

    // How one tool run ended.
    enum class RunResult { Succeeded, Failed, TimedOut, NotStarted, Cancelled };

    // programmerPath empty: programmerPathSetting(), else defaultProgrammerPath().
    explicit DfuHandler(const QString &programmerPath = QString(), const Timings &timings = Timings());
    // Cancels a running flash (its tool run is killed) and waits for it to end.
    ~DfuHandler() override;

    QString programmerPath() const { return m_programmerPath; }

    // Starts flashInternal on the global thread pool and returns at once; false
    // (with notifyError) when a flash is already running.
    bool flash(const QString &firmwareFile);
    void flashInternal(const QString &firmwareFile);
    bool isFlashing() const { return m_flashing.load(); }

    // The settings key that holds the programmer's path.
    static QString programmerPathKey();
    // The stored path, or defaultProgrammerPath() when none is stored.
    static QString programmerPathSetting();
    // The application folder + "/StCube_CLI/bin/STM32_Programmer_CLI".
    static QString defaultProgrammerPath();

    static QString alreadyRunningText();
    // Whether the image holds firmware to write: an Intel HEX file of whole records,
    // each with its checksum right, at least one data record and its end record. An
    // empty file, one of only its end record, and one damaged or cut short would leave
    // the cable erased, so they are refused before the erase.
    static bool holdsFirmwareData(const QString &path);
    // The type of one Intel HEX record line (its data byte count into dataBytes), or
    // -1 when the line is no well-formed record with a right checksum.
    static int recordType(const QByteArray &line, int *dataBytes = nullptr);

signals:
    void notifyError(QString notifyError);
    void notifyProgress(QString msg, QString percentage);
    void notifyFinished();

public slots:
    bool getDfuStatus();
    bool fullChipErase();
    bool readFirmware(QString outputFile);
    bool writeAndVerifyFirmware(QString firmwareFile);

private:
    RunResult probe();
    RunResult erase();
    RunResult writeAndVerify(const QString &firmwareFile);
    RunResult read(const QString &outputFile);
    // Runs the tool with the arguments, waiting at most waitMs; kills it when the
    // wait runs out or the handler is cancelled. Runs never overlap. timeoutLine:
    // a run that times out logs the signature with " Timeout". Of what the tool prints,
    // only its start and end are kept, and logged when the run failed or timed out.
    RunResult runTool(const QStringList &arguments, int waitMs, const char *signature, bool timeoutLine);
    // Pauses, but ends early on cancel; false when cancelled.
    bool pause(int ms) const;
    // Logs the flash's own signature with " Aborted" and reports the cancel.
    void cancelPath(const char *flashSignature);
    void failStep(const QString &text, RunResult result, const QString &stepName);

    const QString m_programmerPath;
    const Timings m_timings;
    std::atomic_bool m_cancel{false};
    std::atomic_bool m_flashing{false};
    QMutex m_toolMutex;
    QFuture<void> m_flashTask;
};
