#pragma once

#include <QString>

// Names that come from the cloud (package keys, entry paths, mapping file names, list
// addresses) as they may be taken in, shown and logged.
//
// A name holding a control character, a line or paragraph break or an invisible format
// character (a direction override) cannot be a sound file name: it cannot be told
// from another name on screen, and printed raw it would break the one-line report it
// stands in, or fake a line of its own ("Synchronization Complete") in the outcome the
// user reads and in the log. Such names are refused; every text that names something
// from the cloud shows it escaped, on one line (the escape is LineText's, which the
// libraries' own log lines use too).
class CloudText
{
public:
    // Whether text holds a character that could break or rewrite the line it is shown on.
    static bool breaksLine(const QString &text);
    // text with every such character written as an escape ("\n", "\r", "\t", "\x1b",
    // "\u2028", "\U000e0001") and a backslash doubled, so that no escape can be faked;
    // text without either comes back unchanged.
    static QString escaped(const QString &text);
};
