#pragma once

// Waits of the cable facade: the presence poll, the DFU probe loop and how long a
// refused break is repeated before its caller is told it failed.
struct CableTimings
{
    int presencePollMs = 1000;
    int dfuPollMs = 1000;
    int breakGiveUpMs = 10000;
};
