/*
 * Writes a shell script whose behaviour comes from a config file beside it. Each setter changes a
 * member and rewrites the whole config, which the script sources at the start of a call. Calls are
 * logged to a second file, and the mere existence of a third one holds them.
 */
#include "StandInTool.h"

#include <QDebug>
#include <QFile>

StandInTool::StandInTool(const QString &name, const QString &delegate) : m_name(name)
{
    if (!m_dir.isValid())
        return;
    QFile script(program());
    if (!script.open(QIODevice::WriteOnly))
        return;
    const QString dir = m_dir.path();
    // The order matters. The config is read before the wait, so settings changed while a call is
    // held do not reach that call. Recording also comes before the wait, so a test can see a held
    // call in calls(). exec puts sleep or the delegate in the shell's place: a kill then hits it
    // directly, and its exit status replaces EXIT.
    script.write(QStringLiteral(
                     "#!/bin/sh\n"
                     "d='%1'\n"
                     ". \"$d/config\"\n"
                     "line=''\n"
                     "for a in \"$@\"; do line=\"$line[$a]\"; done\n"
                     "printf '%s\\n' \"$line\" >> \"$d/calls\"\n"
                     "while [ -e \"$d/held\" ]; do sleep 0.05; done\n"
                     "case \"$*\" in $FAIL) echo \"refused: $*\"; echo 'stand-in error' >&2; exit 2;; esac\n"
                     "[ \"$SLEEP\" != 0 ] && exec sleep \"$SLEEP\"\n"
                     "[ -n '%2' ] && exec '%2' \"$@\"\n"
                     "[ -n \"$OUTPUT\" ] && echo \"$OUTPUT\"\n"
                     "[ \"$EXIT\" != 0 ] && echo 'stand-in error' >&2\n"
                     "exit \"$EXIT\"\n")
                     .arg(dir, delegate)
                     .toUtf8());
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The script sources the config in each call, so the file must exist before the first one.
    writeConfig();
    m_valid = true;
}

QString StandInTool::program() const
{
    return m_dir.filePath(m_name);
}

void StandInTool::setExitCode(int code)
{
    m_exitCode = code;
    writeConfig();
}

void StandInTool::setSleepSeconds(int seconds)
{
    m_sleep = seconds;
    writeConfig();
}

void StandInTool::setFailPattern(const QString &glob)
{
    // An empty pattern would match a call without arguments, so a word stands in that calls are
    // not expected to contain.
    m_fail = glob.isEmpty() ? QStringLiteral("__never__") : glob;
    writeConfig();
}

void StandInTool::setOutput(const QString &text)
{
    m_output = text;
    writeConfig();
}

void StandInTool::hold()
{
    QFile held(m_dir.filePath(QStringLiteral("held")));
    if (!held.open(QIODevice::WriteOnly))
        qWarning("The stand-in tool could not be held: %s", qPrintable(held.errorString()));
}

void StandInTool::release()
{
    QFile::remove(m_dir.filePath(QStringLiteral("held")));
}

// The pattern and the output go into one arg() call, so a "%4" inside the pattern is not taken for
// a placeholder.
void StandInTool::writeConfig()
{
    QFile cfg(m_dir.filePath(QStringLiteral("config")));
    if (!cfg.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    // Single-quoted shell words; the test's own texts hold no single quote.
    cfg.write(QStringLiteral("EXIT=%1\nSLEEP=%2\nFAIL='%3'\nOUTPUT='%4'\n")
                  .arg(m_exitCode)
                  .arg(m_sleep)
                  .arg(m_fail, m_output)
                  .toUtf8());
}

QStringList StandInTool::calls() const
{
    // A call with the arguments -a and b reads "[-a][b]" here.
    QFile f(m_dir.filePath(QStringLiteral("calls")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void StandInTool::clearCalls()
{
    QFile::remove(m_dir.filePath(QStringLiteral("calls")));
}
