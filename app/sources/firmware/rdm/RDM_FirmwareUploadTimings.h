#pragma once

// Every fixed wait and bound of a firmware upload over RDM, from discovery to the
// final status. The product uses the defaults; tests pass shorter waits. The
// fixture's own erase, block and installation times come from the fixture.
struct RDM_FirmwareUploadTimings
{
    // Discovery and selection
    int unMuteGapMs = 100;            // after each of the two broadcast un-mutes around the cable search
    int triggerPollMs = 100;          // the wait for the user's trigger
    int artNetCheckCycleMs = 1000;    // Art-Net discovery check cycle
    int artNetQuietCycles = 4;        // cycles without news that end the Art-Net discovery
    int deviceInfoTries = 10;         // DEVICE_INFO and hardware-address tries per fixture
    int maxProbesPerSearch = 8000;    // DISC_UNIQUE_BRANCH probes of one cable search at most
    int singleUidStrikes = 3;         // answers of a single-UID range that never mute or decode

    // The session
    int promptPollMs = 100;           // a prompt waiting for the user's answer
    int verifyPollMs = 50;            // the wait for the confirmation of the verification result
    int broadcastRepeatGapMs = 35;    // between the two sends of a broadcast request
    int minBroadcastPacingMs = 35;    // block pacing towards fixtures behind other nodes, or in broadcast mode
    int broadcastStatusPollMs = 2;    // before each poll of the cable's broadcast status
    int broadcastStatusPolls = 51;
    int areaInfoTries = 10;
    int startSessionTries = 10;
    int readyChecks = 6;
    int dataSendRetries = 4;          // further sends of a refused data block
    int blockReplyChecks = 10;        // failed reply checks of one unicast block
    int linkLossSettleMs = 2000;      // a cable whose block sends fail for good: the wait for word of its loss
    int blockReplyReads = 10;         // further reads of a unicast block's reply (cable)
    int stopSessionSends = 10;
    int pauseBeforeDataMs = 1000;     // after the ready checks
    int pauseBeforeStopMs = 1000;     // after the last block
    int stopSessionDelayMs = 500;
    int installationTickMs = 1000;    // installation progress
    int verifySettleMs = 3000;        // before reading the new versions
    int afterVerifyMs = 200;
    int completedLingerMs = 3000;     // after "COMPLETED"
    int abortGraceMs = 1000;          // the controller's pause on "ABORT OR STOP" (never on the GUI thread)

    // Waits of a test rig: the same structure, 1 ms each.
    static RDM_FirmwareUploadTimings fast()
    {
        RDM_FirmwareUploadTimings t;
        t.unMuteGapMs = 1;
        t.triggerPollMs = 5;
        t.artNetCheckCycleMs = 50;
        t.promptPollMs = 5;
        t.verifyPollMs = 5;
        t.broadcastRepeatGapMs = 1;
        t.minBroadcastPacingMs = 1;
        t.broadcastStatusPollMs = 1;
        t.pauseBeforeDataMs = 1;
        t.pauseBeforeStopMs = 1;
        t.stopSessionDelayMs = 1;
        t.installationTickMs = 5;
        t.verifySettleMs = 1;
        t.afterVerifyMs = 1;
        t.completedLingerMs = 1;
        t.abortGraceMs = 1;
        return t;
    }
};
