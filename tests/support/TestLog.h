#pragma once

#include <QByteArray>
#include <QString>

// The program's rotating file log, started below the test's ProgramData, for tests
// that check log lines: take mark() before the operation and read since(mark) after.
namespace TestLog {
// Starts the file log once; returns its file (empty when it could not start).
QString start();
qint64 mark();
QByteArray since(qint64 mark);
}
