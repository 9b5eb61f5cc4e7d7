#pragma once

#include "rdm/workers/RDM_ParametersGetTimings.h"
#include "rdm/workers/RDM_ParametersPollTimings.h"
#include "rdm/workers/RDM_ParametersSetTimings.h"

// The waits of the three RDM workers the configuration hub creates. The product uses
// the defaults; tests pass shorter ones.
struct RDM_ConfigurationTimings
{
    RDM_ParametersGetTimings reader;
    RDM_ParametersSetTimings setter;
    RDM_ParametersPollTimings poller;
    // How long the hub, when it goes, lets the work the user asked for (changes queued
    // for the setter, the stand-alone tables' jobs, an identify-off) reach the fixtures
    // before it ends whatever is left at once. The GUI thread keeps handling events
    // meanwhile: the Art-Net replies arrive there.
    int closeWaitMs = 20000;
};
