#pragma once

// The parameter setter's waits. Tests pass shorter ones.
struct RDM_ParametersSetTimings
{
    // Pause between two tries of a stage of an IPv4 change.
    int ipv4RetryGapMs = 1;
    // A fixture that answers a SET with ACK_TIMER is asked for its queued answer after
    // the time it estimates, but never later than this.
    int ackTimerCapMs = 3000;
    // Pause between two asks for the queued answer while the fixture has none yet.
    int queuedAskGapMs = 100;
    // Asks for the queued answer that bring none before the SET counts as unanswered.
    int maxQueuedAsks = 8;
};
