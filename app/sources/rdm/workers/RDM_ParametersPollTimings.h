#pragma once

// The poller's waits and bounds. Tests pass shorter waits (and smaller bounds).
struct RDM_ParametersPollTimings
{
    // A link's next poll pass starts this long after the end of the last one.
    int pollIntervalMs = 5000;
    // No pass starts until this long after the last new registration.
    int newFixtureWindowMs = 10000;
    // The sensors of the watched fixture are read again this long after the last read.
    int sensorIntervalMs = 500;
    // Queued messages taken from one fixture and sub-device in one pass; the rest wait
    // for the next pass, so a fixture whose queue never empties cannot hold a pass.
    int maxQueuedMessagesPerPass = 32;
    // Replies carrying another PID than the one asked that one request puts up with
    // before it gives up (they are not counted as failed tries).
    int maxForeignReplies = 10;
    // A fixture that is its own Art-Net node and took a new static address answers
    // there, no longer where it was reached: the node at that address is looked for this
    // long (its network comes up there within seconds, some restart first).
    int movedNodeWaitMs = 20000;
    // The longest wait for the time a fixture's ACK_TIMER names before a sensor is asked
    // again.
    int ackTimerCapMs = 3000;
};
