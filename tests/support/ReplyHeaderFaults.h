#pragma once

#include <QList>

#include "rdm/transport/RDM_Packet.h"

// One header byte of a fixture's reply changed (its checksum still adding up), and
// whether the reply is still to be taken: the same faults for every link's reply check.
// A reply is taken only when its header agrees with itself (E1.20 framing) and with the
// request (addressed to us, from the fixture asked, with the request's number,
// sub-device and response class).
struct ReplyHeaderFault
{
    const char *name;
    int offset; // -1: the reply as the fixture sends it
    int value;
    bool taken;
};

inline QList<ReplyHeaderFault> replyHeaderFaults()
{
    return {
        {"as sent", -1, 0, true},
        {"sub-start code 0x02", RDM_Packet::SubStartCode, 0x02, false},
        {"message length short of the data", RDM_Packet::MessageLength, 24, false},
        {"message length past the data", RDM_Packet::MessageLength, 28, false},
        {"response type 4", RDM_Packet::PortIdResponseType, 4, false},
        {"response type 0xFF", RDM_Packet::PortIdResponseType, 0xFF, false},
        {"addressed to another controller", RDM_Packet::DestinationUid + 5, 0x09, false},
        {"from another fixture on the line", RDM_Packet::SourceUid + 5, 0x07, false},
        {"another transaction number", RDM_Packet::TransactionNumber, 0xEE, false},
        {"another sub-device", RDM_Packet::SubDevice + 1, 0x05, false},
        {"SET_COMMAND_RESPONSE to a GET", RDM_Packet::CommandClass, RDM_Packet::SET_COMMAND_RESPONSE, false},
    };
}
