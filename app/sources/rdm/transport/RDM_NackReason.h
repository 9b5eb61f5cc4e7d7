#pragma once

#include <QString>
#include <QtGlobal>

class RDM_Packet;

// Why a fixture did not take a SET, as every report of this program words it: the
// reason codes a NACK_REASON reply carries, and the reply that never came.
class RDM_NackReason
{
public:
    // The reason code of a NACK_REASON reply; 0 when the reply carries none.
    static quint16 codeOf(const RDM_Packet &reply);
    // "write protect, NACK reason 0x0004"; a code without a name (a maker's own) is
    // given as its number alone: "NACK reason 0x8001".
    static QString text(quint16 code);
    // One change as a change record reports it (`nack` 1 refused with `code`, 2 no
    // answer, 4 not sent, 5 still running, 6 not sent as its node does not answer, 7 not
    // sent as the network refused it, 8 sent but its queued answer never asked for as the
    // network refused the asks): "Refused: write protect, NACK reason 0x0004", "No
    // answer", "Not sent: the fixture's link is not open", "Not sent: its Art-Net node
    // does not answer", "Not sent: the fixture's link failed to send", "Not confirmed:
    // the fixture's link failed to send"; "" when taken.
    static QString outcomeText(qint32 nack, quint16 code);
    // The same as the reason inside a sentence, its first letter small: "not sent: the
    // fixture's link failed to send".
    static QString outcomeReason(qint32 nack, quint16 code);
    // Why nothing went out on a link stopped from outside (the user stopped RDM, the
    // program's close), inside a sentence: "not sent: the fixture's link was stopped".
    static QString linkStoppedReason();
    // What cut a job short for a fixture on the interface cable once the program heard
    // the cable disconnected, inside a sentence: "the Orbanis Cable was disconnected".
    static QString cableDisconnectedReason();
};
