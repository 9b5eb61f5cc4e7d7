#pragma once

#include <QString>

// A name read from a file or an answer (a package key, an entry path, a file name the
// user picked) as a log line or a one-line message quotes it.
//
// A control character, a line or paragraph break or an invisible format character (a
// direction override) printed raw would break the line it stands in, or fake a line
// of its own in the log or the report the user reads. Every line that quotes such a
// name shows it escaped.
class LineText
{
public:
    // Whether text holds a character that could break or rewrite the line it is shown on.
    static bool breaksLine(const QString &text);
    // text with every such character written as an escape ("\n", "\r", "\t", "\x1b",
    // "\u2028", "\U000e0001") and a backslash doubled, so that no escape can be faked;
    // text without either comes back unchanged.
    static QString escaped(const QString &text);
};
