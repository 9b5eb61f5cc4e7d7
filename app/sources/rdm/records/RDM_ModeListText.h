#pragma once

#include <QString>

// The texts of a fixture's mode list as the reader and the poller send them with
// `sendModifiedModeList`: one line per DMX slot, then the closing mark. Both build
// them here so that the receivers see one numbering whoever read the slots.
class RDM_ModeListText
{
public:
    // The line of the slot counted from 0: "Channel 01 : Dimmer", "Channel 12 : Pan",
    // "Channel 2 : Empty Received" for a slot without a description.
    static QString channelLine(int slot, const QString &description);
    // Appended after the last slot.
    static QString closing();
};
