#pragma once

// Waits of the blob transfers. A request that moves no byte in either direction for
// inactivityMs is aborted and its operation fails; a slow but moving transfer goes on.
struct BlobTransferTimings {
    int inactivityMs = 30000;
};
