#pragma once

// Waits of the parameter reader. Tests pass shorter ones.
struct RDM_ParametersGetTimings
{
    // A failed reading is retried this long after the last failure was saved.
    int retryIntervalMs = 10000;
};
