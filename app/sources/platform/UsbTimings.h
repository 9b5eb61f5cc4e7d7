#pragma once

// Time-outs of the USB layer. A transfer never blocks longer than these, so a
// close from another thread never waits long for a transfer in flight.
struct UsbTimings
{
    unsigned controlTimeoutMs = 1000;
    unsigned bulkTimeoutMs = 5000;
};
