#pragma once

// The parameter setter's waits. Tests pass shorter ones.
struct RDM_ParametersSetTimings
{
    // Pause between two tries of a stage of an IPv4 change.
    int ipv4RetryGapMs = 1;
};
