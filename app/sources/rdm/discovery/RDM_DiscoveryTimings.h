#pragma once

// Periods and bounds of fixture discovery. The product uses the defaults; tests pass
// shorter periods.
struct RDM_DiscoveryTimings
{
    int firstCycleMs = 100;       // first cycle of each link after the thread starts
    int cableCycleMs = 3000;      // cable cycle period, end of one cycle to start of the next
    int artnetCycleMs = 2500;     // Art-Net cycle period
    int maxProbesPerCycle = 8000; // DISC_UNIQUE_BRANCH probes of one cable search at most
    // How often one UID may answer a branch alone without being muted, or collide on
    // a single-UID probe, before the search gives it up for the cycle.
    int giveUpAfter = 3;
};
