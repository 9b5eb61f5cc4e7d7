/*
 * Builds a simulated cable, the facade that takes ownership of it and the RDM transport on top,
 * then takes them down in reverse order.
 */
#include "SimRig.h"

SimRig::SimRig(int fixtures, RDM_USB_Timings rdmTimings, CableTimings cableTimings)
{
    bus.addFixtures(fixtures);
    auto device = std::make_unique<SimulatedCable>(&bus);
    cable = device.get();
    communication = std::make_unique<Communication>(std::move(device), cableTimings);
    communication->setDfuProbe(cable->dfuProbe());
    rdm = std::make_unique<RDM_USB_Communication>(nullptr, communication.get(), rdmTimings);
}

SimRig::~SimRig()
{
    // The transport was given a plain pointer to the facade, so it has to go first.
    rdm.reset();
    communication.reset();
}

bool SimRig::start()
{
    return rdm->init_Device() == 1 && rdm->send_Start_RDM_Message();
}
