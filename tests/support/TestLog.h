#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The program's rotating file log, started below the test's ProgramData, for tests
// that check log lines: take mark() before the operation and read since(mark) after.
namespace TestLog {
// Starts the file log once; returns its file (empty when it could not start).
QString start();
qint64 mark();
QByteArray since(qint64 mark);
// The lines of log that a quoted name broke: those that start with marker (the text a
// crafted name holds after its line break) or hold a control or format character.
QStringList brokenLines(const QByteArray &log, const QString &marker);
}
