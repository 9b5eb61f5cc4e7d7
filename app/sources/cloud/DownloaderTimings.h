#pragma once

#include "cloud/BlobRetry.h"
#include "cloud/TransferPace.h"

// Waits of the cloud sync worker. Tests hand in short ones.
struct DownloaderTimings {
    // A request that reports no progress for this long ends the run.
    int watchdogMs = 30000;
    // Between two runs.
    int intervalMs = 3600000;
    // From the network's return to the run it starts.
    int reconnectMs = 1000;
    // Between two looks of the front object for a newer application in the manifest.
    int updateCheckMs = 2000;
    // A request the service refuses under load is sent again as this says.
    BlobRetry retry = {};
    // What a request must move per window besides: a reply that trickles ends the run
    // as a stalled one does.
    TransferPace pace = {};
};
