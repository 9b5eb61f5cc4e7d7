#pragma once

// Waits of the auto-increment page.
struct RDM_AutoIncrementTimings
{
    int identifyRepeatMs = 5000;  // the lit fixture gets its identify command again
};
