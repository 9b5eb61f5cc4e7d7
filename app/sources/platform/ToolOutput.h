#pragma once

#include <QByteArray>
#include <QString>

// What an outside program printed, kept for the log within a fixed size: its start
// and its end. A program that prints without end (a hung tool repeating its progress
// line) costs no more memory than those two, however long it is let run; its start
// says what it was doing, its end how it failed.
class ToolOutput
{
public:
    explicit ToolOutput(qsizetype headBytes = 2048, qsizetype tailBytes = 2048);

    void append(const QByteArray &bytes);
    // Every byte given so far, kept or not.
    qint64 total() const { return m_total; }
    // The start, a note of the bytes left out (when some were), then the end.
    QByteArray text() const;

private:
    const qsizetype m_headBytes;
    const qsizetype m_tailBytes;
    QByteArray m_head;
    // Holds up to twice the kept end, so that it is cut down only now and then.
    QByteArray m_tail;
    qint64 m_total = 0;
};
