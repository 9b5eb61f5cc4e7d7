#pragma once

// Pacing of RDM over the interface cable.
struct RDM_USB_Timings
{
    int exchangeGapMs = 30;          // after each request and each reply
    int discoveryResponseWaitMs = 22; // before the DISC_UNIQUE_BRANCH response is read
};
