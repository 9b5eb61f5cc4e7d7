#pragma once

#include "rdm/workers/RDM_DeferredSetOutcome.h"

// The parameter setter's waits. Tests pass shorter ones.
struct RDM_ParametersSetTimings
{
    // Pause between two tries of a stage of an IPv4 change.
    int ipv4RetryGapMs = 1;
    // The wait for the queued answer of a SET the fixture answered with ACK_TIMER.
    RDM_DeferredSetOutcome::Rules deferred;
};
