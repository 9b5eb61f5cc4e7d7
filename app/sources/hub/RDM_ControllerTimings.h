#pragma once

// Waits of the RDM page controller. The product uses the defaults; tests pass
// shorter ones.
struct RDM_ControllerTimings
{
    // Pause between the abort signals and the stop request of a link.
    int stopPauseMs = 100;
    // How long a stop waits at most for the identify-off it handed to the parameter
    // setter (the GUI thread keeps handling events meanwhile).
    int identifyOffWaitMs = 5000;
    // A cable reported present that could not be opened or switched to RDM (just
    // plugged in, the system not yet done with it) is tried again this often, at most
    // this many times, while RDM is wanted; the presence poll reports it only once.
    int cableOpenRetryMs = 1000;
    int cableOpenRetries = 30;
};
