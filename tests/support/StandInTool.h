#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A stand-in for an outside program: a shell script that records every call's
// arguments (each as "[arg]") and then exits as told, sleeps, or hands the call on
// to a real program.
class StandInTool
{
public:
    // name: the script's file name (what messages show); delegate: real program to run after recording.
    explicit StandInTool(const QString &name = QStringLiteral("standin"), const QString &delegate = {});

    bool isValid() const { return m_valid; }
    QString program() const;
    void setExitCode(int code);
    void setSleepSeconds(int seconds);
    // A shell glob over all arguments joined by blanks; a matching call exits 2.
    void setFailPattern(const QString &glob);
    // The text printed on standard output by a call that is not handed on.
    void setOutput(const QString &text);
    // While held, every call waits, once recorded, until release() (or until the
    // stand-in is gone); then it goes on as told.
    void hold();
    void release();
    QStringList calls() const;
    void clearCalls();

private:
    void writeConfig();

    QTemporaryDir m_dir;
    QString m_name;
    bool m_valid = false;
    int m_exitCode = 0;
    int m_sleep = 0;
    QString m_fail = QStringLiteral("__never__");
    QString m_output = QStringLiteral("stand-in output");
};
