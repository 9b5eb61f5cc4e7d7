#include "rdm/table/IdentifyRequest.h"

#include "rdm/records/RDM_Pid.h"

SetRDMParameter identifyRequest(bool on)
{
    SetRDMParameter request;
    request.pid = RDM_Pid::held(RDM_Pid::IDENTIFY_DEVICE);
    request.length = 1;
    request.data[0] = on ? 1 : 0;
    return request;
}

SetRDMParameter identifyRequest(qint64 uid, int subDevice, Fixture_ConnectionType connectionType, bool on)
{
    SetRDMParameter request = identifyRequest(on);
    request.addTarget(uid, subDevice, connectionType);
    return request;
}
