#pragma once

#include "cloud/BlobRetry.h"
#include "cloud/TransferPace.h"

// Waits of the blob transfers. A request that moves no byte in either direction for
// inactivityMs is aborted and its operation fails; a slow but moving transfer goes on,
// as long as it moves at least what pace asks per window (one that trickles fails too).
// An answer the service gives under load is sent again as retry says.
// An administrator's delete of a package whose folder a page is reading (unpacking its
// release notes) waits for that read at most folderReadHoldMs: a read takes seconds,
// one still going after this is taken as hung, and the delete fails with its reason.
struct BlobTransferTimings {
    int inactivityMs = 30000;
    BlobRetry retry = {};
    TransferPace pace = {};
    int folderReadHoldMs = 60000;
};
