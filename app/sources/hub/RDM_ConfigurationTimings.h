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
};
