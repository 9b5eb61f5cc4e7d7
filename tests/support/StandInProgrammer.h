#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A stand-in for the cable's programmer tool: a script that records each call's
// arguments and the begin and end of each run, then prints, sleeps and exits as the
// test says. The step of a call is told by its arguments: "-e" erase, "-w" write,
// "-r" read, otherwise probe.
class StandInProgrammer
{
public:
    StandInProgrammer();
    // Ends sleeps left behind by runs that were killed.
    ~StandInProgrammer();

    bool isValid() const { return m_valid; }
    QString path() const;
    QString folder() const { return m_dir.path(); }

    // What a step does from now on: sleep that many seconds, then exit with the code.
    void setStep(const QString &step, int exitCode, double sleepSeconds = 0);

    // What a step prints from now on, before its sleep: the first line, fillBytes of
    // progress lines (fillBytes < 0: without end, so the step never gets to its sleep
    // and exit), then the last line.
    void setOutput(const QString &step, const QByteArray &firstLine, qint64 fillBytes, const QByteArray &lastLine);
    // Whether a run of the step has printed all its output.
    bool wroteOutput(const QString &step) const;

    // The argument list of every call, in call order.
    QList<QStringList> calls() const;
    // "begin <step>" and "end <step>" lines in the order they happened.
    QStringList events() const;

private:
    QTemporaryDir m_dir;
    bool m_valid = false;
};
