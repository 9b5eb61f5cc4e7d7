#pragma once

#include "cloud/BlobRetry.h"
#include "cloud/TransferPace.h"

// Waits of the cloud sync worker. Tests hand in short ones.
struct DownloaderTimings {
    // A request that reports no progress for this long is given up: a list or package as
    // that item's failure, the manifest (or several items in a row) with the run.
    int watchdogMs = 30000;
    // Between two runs.
    int intervalMs = 3600000;
    // From the network's return to the run it starts.
    int reconnectMs = 1000;
    // Between two looks of the front object for a newer application in the manifest.
    int updateCheckMs = 2000;
    // A request the service refuses under load is sent again as this says.
    BlobRetry retry = {};
    // What a request must move per window besides: a reply that trickles is given up
    // as a stalled one is.
    TransferPace pace = {};
};
