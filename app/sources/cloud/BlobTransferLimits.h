#pragma once

#include <QtGlobal>

// Sizes of the blob transfers. A file up to blockBytes goes up in one Put Blob; a
// larger one in blocks of blockBytes (the last one shorter) and a block list, so no
// more than one block is held in memory at a time.
struct BlobTransferLimits {
    qint64 blockBytes = 4 * 1024 * 1024;
};
