#pragma once

#include "rdm/workers/RDM_DeferredSetOutcome.h"

// The parameter setter's waits. Tests pass shorter ones.
struct RDM_ParametersSetTimings
{
    // Pause between two tries of a stage of an IPv4 change.
    int ipv4RetryGapMs = 1;
    // A fixture that is its own Art-Net node and lost the answer to its apply is looked
    // for at the asked address this long: its network comes up there within seconds,
    // some restart first.
    int movedNodeWaitMs = 20000;
    // The wait for the queued answer of a SET the fixture answered with ACK_TIMER.
    RDM_DeferredSetOutcome::Rules deferred;
};
