#pragma once

#include <QProcess>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// One run of the real program, offscreen on a full-HD screen (or a screen of the
// size given), with a page walk (a QML
// file of tests/main/qml) loaded in place of its main window: private data, settings,
// temporary and home folders with both sync modes stored, an administrator pair of the
// walk's own, a stored template for the template editor and a stored show for the
// show loading. The walk, the program's
// whole output, its log file and the walk's pictures are kept in a folder of the build
// tree, for a person reading what the walk saw.
//
// A program started by run() shares the network namespace of the calling thread.
class SmokeWalkRun
{
public:
    // `binary`: the program; `walkFolder`: the folder of the build tree that holds the
    // walk and what it saved (emptied first)
    SmokeWalkRun(const QString &binary, const QString &walkFolder, QSize screen = QSize(1920, 1080));

    // Folders, settings, template and screen; false with the reason in error().
    bool prepare();
    // Copies a file of the source tree into the walk folder under `name`.
    bool copyIntoWalk(const char *sourcePath, const QString &name);
    // Writes a file of the walk folder.
    bool writeIntoWalk(const QString &name, const QByteArray &text);
    // Starts the program with the walk folder's `mainQml` as its main window and waits
    // up to deadlineMs for it to end; false when it did not (it is then killed).
    bool run(const QString &mainQml, int deadlineMs);
    // Adds a value to the program's "pellam"/"orbanis" settings before run().
    void storeProgramSetting(const QString &key, const QString &value);

    QString error() const { return m_error; }
    QString output() const { return m_output; }
    QString log() const { return m_log; }
    int exitCode() const { return m_exitCode; }
    QProcess::ExitStatus exitStatus() const { return m_exitStatus; }
    QString walkFolder() const { return m_walkFolder; }

    // The walk's lines of one kind ("OK", "FAIL", "TRACE", "DONE", "SCREEN", "THEME").
    QStringList walkLines(const QString &kind) const;
    // Output lines of QML warnings and errors: a TypeError or ReferenceError, an
    // assignment QML refused, a binding loop, any line a QML or script file reports
    // against one of its lines, an enum key registered for QML twice.
    QStringList qmlProblems() const;
    // Output lines of layouts done at the wrong moment.
    QStringList layoutProblems() const;
    // The frame's own complaints in the log file.
    QStringList frameComplaints() const;

private:
    QString programData() const;
    QString logText() const;
    QStringList linesMatching(const QString &pattern) const;

    QTemporaryDir m_root;
    QString m_binary;
    QString m_walkFolder;
    QSize m_screen;
    QString m_error;
    QString m_output;
    QString m_log;
    int m_exitCode = -1;
    QProcess::ExitStatus m_exitStatus = QProcess::CrashExit;
};
