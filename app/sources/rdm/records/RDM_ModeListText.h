#pragma once

#include <QString>

// The texts of a fixture's mode list as the reader and the poller send them with
// `sendModifiedModeList`: one line per DMX slot, then the closing mark. Both build
// them here so that the receivers see one numbering whoever read the slots.
//
// A reading that ends before its last slot (the fixture stopped answering, its link
// failed or was aborted, the worker stopped) sends `unfinished()` last: the lines sent
// before it are not the mode's channels, and the receivers drop them and show
// `notReadText()` until a whole list comes.
class RDM_ModeListText
{
public:
    // The line of the slot counted from 0: "Channel 01 : Dimmer", "Channel 12 : Pan",
    // "Channel 2 : Empty Received" for a slot without a description.
    static QString channelLine(int slot, const QString &description);
    // The line of a slot the fixture refused to describe (a NACK): it keeps its place,
    // so that every later slot keeps its number. Sent with an empty description.
    static QString refusedLine(int slot);
    // Appended after the last slot.
    static QString closing();
    // Sent instead of a list when the reading broke off (an empty text).
    static QString unfinished() { return QString(); }
    static bool isUnfinished(const QString &list) { return list.isEmpty(); }
    // What the tables give for a mode whose list was not read whole.
    static QString notReadText();
    // Whether a text the tables hold lists channels (not an unfinished or unread list).
    static bool listsChannels(const QString &list) { return !list.isEmpty() && list != notReadText(); }
};
