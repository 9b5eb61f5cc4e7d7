#pragma once

#include <QtGlobal>

// The least a transfer must move to count as going on. Every byte restarting a
// wait for "no progress" lets a reply that trickles (a byte every few seconds) run
// for ever; so over each window of windowMs at least minimumBytes must move, or the
// transfer is given up. A slow but steady line moves far more than that.
struct TransferPace {
    int windowMs = 60000;
    qint64 minimumBytes = 16 * 1024;
};
