#pragma once

// Waits of the cable facade: the presence poll and the DFU probe loop.
struct CableTimings
{
    int presencePollMs = 1000;
    int dfuPollMs = 1000;
};
