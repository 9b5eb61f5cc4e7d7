/*
 * Writes a bash script into a temporary folder and steers it through small files there, so the
 * test and the runs it starts share only that folder. The setters write files named after a step,
 * which the script looks up afresh in each run, so a change reaches runs that have not yet read
 * them. The script appends to log files in turn, and calls(), events() and the destructor read
 * those back.
 */
#include "StandInProgrammer.h"

#include <QDir>
#include <QFile>

#include <csignal>

namespace StandInProgrammerDetail {
// The last of -e, -w and -r names the step, so "-e all -w f" counts as write. Endless output and
// sleeps run in the background with their process ids noted, because killing the shell alone would
// leave them running.
const char Script[] = R"SH(#!/bin/bash
dir="$(dirname "$0")"
step=probe
for a in "$@"; do
  case "$a" in
    -e) step=erase ;;
    -w) step=write ;;
    -r) step=read ;;
  esac
done
echo "begin $step" >> "$dir/events.log"
{ printf 'call'; for a in "$@"; do printf '\t%s' "$a"; done; printf '\n'; } >> "$dir/calls.log"
if [ -f "$dir/$step.fill" ]; then
  fill=$(cat "$dir/$step.fill")
  cat "$dir/$step.first"
  if [ "$fill" = endless ]; then
    yes 'Download in progress: ##################################################' &
    echo $! >> "$dir/sleeps.pid"
    wait $!
  else
    yes 'Download in progress: ##################################################' | head -c "$fill"
  fi
  cat "$dir/$step.last"
  : > "$dir/$step.wrote"
fi
code=0
pause=0
[ -f "$dir/$step.exit" ] && code=$(cat "$dir/$step.exit")
[ -f "$dir/$step.sleep" ] && pause=$(cat "$dir/$step.sleep")
if [ "$pause" != 0 ]; then
  sleep "$pause" &
  echo $! >> "$dir/sleeps.pid"
  wait $!
fi
echo "end $step" >> "$dir/events.log"
exit "$code"
)SH";

QStringList lines(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
}

StandInProgrammer::StandInProgrammer()
{
    QFile script(path());
    m_valid = m_dir.isValid() && script.open(QIODevice::WriteOnly)
              && script.write(StandInProgrammerDetail::Script) > 0;
    // Closing flushes the text, and Linux refuses to execute a file that is still open for
    // writing.
    script.close();
    m_valid = m_valid && script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                               | QFileDevice::ExeOwner);
}

StandInProgrammer::~StandInProgrammer()
{
    // This runs before m_dir is destroyed, so the list of ids can still be read.
    for (const QString &pid : StandInProgrammerDetail::lines(m_dir.filePath(QStringLiteral("sleeps.pid")))) {
        bool ok = false;
        const int value = pid.trimmed().toInt(&ok);
        // kill() takes 0 and negative numbers as process groups, and 1 is the system's first
        // process.
        if (ok && value > 1)
            ::kill(value, SIGTERM);
    }
}

QString StandInProgrammer::path() const
{
    return m_dir.filePath(QStringLiteral("STM32_Programmer_CLI"));
}

void StandInProgrammer::setStep(const QString &step, int exitCode, double sleepSeconds)
{
    QFile exitFile(m_dir.filePath(step + QStringLiteral(".exit")));
    if (exitFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
        exitFile.write(QByteArray::number(exitCode));
    QFile sleepFile(m_dir.filePath(step + QStringLiteral(".sleep")));
    // The script compares the text with "0"; "0.000" would start a needless sleep. 1.5 is written
    // as "1.500".
    if (sleepFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
        sleepFile.write(sleepSeconds == 0 ? QByteArray("0") : QByteArray::number(sleepSeconds, 'f', 3));
}

void StandInProgrammer::setOutput(const QString &step, const QByteArray &firstLine, qint64 fillBytes,
                                  const QByteArray &lastLine)
{
    const auto put = [this, &step](const char *suffix, const QByteArray &text) {
        QFile file(m_dir.filePath(step + QLatin1String(suffix)));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(text);
    };
    put(".first", firstLine + '\n');
    put(".last", lastLine + '\n');
    // The script prints only if .fill exists, so it is written after the two texts it switches on.
    put(".fill", fillBytes < 0 ? QByteArray("endless") : QByteArray::number(fillBytes));
}

bool StandInProgrammer::wroteOutput(const QString &step) const
{
    // The script creates this marker after the last line, so a run blocked on a full pipe has not
    // set it.
    return QFile::exists(m_dir.filePath(step + QStringLiteral(".wrote")));
}

QList<QStringList> StandInProgrammer::calls() const
{
    QList<QStringList> result;
    for (const QString &line : StandInProgrammerDetail::lines(m_dir.filePath(QStringLiteral("calls.log")))) {
        QStringList parts = line.split(QLatin1Char('\t'));
        // Each record starts with the word "call", which keeps the line of a run without arguments
        // from being empty and skipped.
        parts.removeFirst();
        result.append(parts);
    }
    return result;
}

QStringList StandInProgrammer::events() const
{
    return StandInProgrammerDetail::lines(m_dir.filePath(QStringLiteral("events.log")));
}
