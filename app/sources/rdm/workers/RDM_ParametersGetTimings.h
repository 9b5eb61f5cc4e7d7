#pragma once

// Waits of the parameter reader. Tests pass shorter ones.
struct RDM_ParametersGetTimings
{
    // A failed reading is retried this long after the last failure was saved.
    int retryIntervalMs = 10000;
    // A fixture that answers ACK_TIMER is asked again after the time it estimates, but
    // never later than this.
    int ackTimerCapMs = 2000;
};
