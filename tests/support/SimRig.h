#pragma once

#include <memory>

#include "rdm/transport/RDM_USB_Communication.h"
#include "SimRdmBus.h"
#include "SimulatedCable.h"
#include "communication/Communication.h"

// A whole simulated set-up: fixtures on a DMX line, the cable they hang on, the
// cable facade over it and the RDM transport over the facade. Tests that need
// RDM over the cable build one of these instead of the process-wide facade.
class SimRig
{
public:
    explicit SimRig(int fixtures = 1, RDM_USB_Timings rdmTimings = fastTimings(),
                    CableTimings cableTimings = CableTimings{60000, 20});
    ~SimRig();

    // Gaps of 1 ms: the same pacing structure without the wait.
    static RDM_USB_Timings fastTimings() { return RDM_USB_Timings{1, 1}; }

    // Opens the cable and switches it to RDM, as the RDM page does when RDM starts.
    bool start();

    SimRdmBus bus;
    SimulatedCable *cable; // owned by the facade
    std::unique_ptr<Communication> communication;
    std::unique_ptr<RDM_USB_Communication> rdm;
};
