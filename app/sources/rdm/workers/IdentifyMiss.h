#pragma once

#include <QList>
#include <QMetaType>
#include <QtGlobal>

// A fixture (or sub-device) that did not take an identify switch, and why: the user
// reads which fixtures are not flashing although asked to, or still flash although
// asked to stop.
struct IdentifyMiss
{
    enum Reason {
        Refused = 0,       // the fixture answered NACK_REASON (`nackReason`)
        NoAnswer = 1,      // no answer for the switch after all the tries
        NoLink = 2,        // its connection type has no transport
        NotConfirmed = 3,  // RDM stopped before the switch had gone out
        NotHeld = 4,       // it answered ACK, and the state read back is the old one
        NotSent = 5,       // the network refused every try on the spot (no route to its node)
        FollowUpNotSent = 6, // it answered ACK_TIMER, and the network refused every ask for the queued answer
    };

    qint64 uid = 0;
    int subDevice = 0;
    Reason reason = NoAnswer;
    quint16 nackReason = 0;

    bool operator==(const IdentifyMiss &) const = default;
};

Q_DECLARE_METATYPE(IdentifyMiss)
