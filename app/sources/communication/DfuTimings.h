#pragma once

// How long each run of the cable's programmer tool may take before it is killed,
// and the pause before a finished flash is reported. Tests pass shorter ones.
struct DfuTimings
{
    int probeMs = 5000;
    int eraseMs = 30000;
    int writeMs = 10000;
    int readMs = 10000;
    int finishPauseMs = 1000;
};
