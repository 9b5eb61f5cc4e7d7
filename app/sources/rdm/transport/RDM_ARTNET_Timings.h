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
    quint16 udpPort = 6454;
};
