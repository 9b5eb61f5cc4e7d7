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
    // A self test a fixture started is followed: whether it still runs is asked this
    // often, for this long. A fixture may run a test until it is told to stop; past the
    // bound the page is told that it still runs, and the following ends.
    int selfTestPollMs = 2000;
    int selfTestFollowMs = 10 * 60 * 1000;
};
