#pragma once

#include <QtGlobal>

// Waits and the UDP port of the Art-Net transport. The product uses the defaults;
// tests pass shorter waits and a port of their own so that several test programs
// can run side by side.
struct RDM_ARTNET_Timings
{
    int firstWaitMs = 800;       // after an ArtRdm request went out
    int secondWaitMs = 1000;     // once more when nothing arrived for the PID
    int emptyEntryWaitMs = 1000; // once more when the stored reply is empty
    int broadcastWaitMs = 50;    // before a broadcast response is read
    int bindRetryMs = 1000;      // between bind attempts
    int todGatherMs = 100;       // from a node's first poll reply of a cycle to its ArtTodRequest
    // A node sends the blocks of a long table back to back: a block still missing this
    // long after the last one came was lost, and the table is asked for again.
    int todBlockWaitMs = 500;
    // A node answers an ArtAddress with its ArtPollReply, as it answers an ArtPoll: within
    // three seconds. The ArtAddress itself may wait in the parameter setter's queue behind
    // a request that is still being tried.
    int addressSendWaitMs = 10000;  // from the mark until the ArtAddress went out
    int addressAnswerWaitMs = 3000; // from the ArtAddress to the node's answer
    // While a node is awaited at an address (a fixture that is its own node taking a new
    // one), the poll goes out again this often: a node answers within three seconds, and
    // one whose network is still coming up misses the polls before.
    int nodePollGapMs = 1000;
    // A node that answers from two addresses (two interfaces) may send one address's table
    // before the other's poll reply. When an address lists the fixtures of another that
    // gave the same MAC address and has not answered this poll yet, that one has this long
    // (or the rest of the poll cycle, whichever ends first) to answer before its fixtures
    // move to the new address.
    int moveAnswerWaitMs = 1000;
    // The nodes' poll replies and tables are handled on the GUI thread, which a long
    // relayout or a modal dialog can hold for seconds: they then wait unhandled. The
    // transport notes the time up to which it has read and handled every datagram (each
    // read that empties the socket, and this often while nothing waits); a node's silence
    // is judged only while that time is at most readBehindMs old and the latest poll went
    // out within readBehindMs of being asked.
    int readTurnMs = 100;
    int readBehindMs = 500;
    quint16 udpPort = 6454;
};
