#include "hub/RDM_MetaTypes.h"

#include <QMetaType>

#include "rdm/table/DetectedFixturesData.h"
#include "rdm/table/Filter_Parameters.h"
#include "rdm/records/ETH_Packet.h"
#include "rdm/records/ModifiedFixture.h"
#include "rdm/records/RDM_ConfigParameters.h"
#include "rdm/records/Sensors.h"
#include "rdm/records/SetRDMParameter.h"
#include "library/LatestVersion.h"
#include "rdm/workers/IdentifyMiss.h"

void RDM_MetaTypes::registerAll()
{
    qRegisterMetaType<RDM_ConfigParameters>("RDM_ConfigParameters");
    qRegisterMetaType<SetRDMParameter>("SetRDMParameter");
    qRegisterMetaType<ModifiedFixture>("ModifiedFixture");
    qRegisterMetaType<Sensors>("Sensors");
    qRegisterMetaType<LatestVersion>("LatestVersion");
    qRegisterMetaType<Fixture_ConnectionType>("Fixture_ConnectionType");
    qRegisterMetaType<ETH_Packet>("ETH_Packet");
    qRegisterMetaType<Filter_Parameters>("Filter_Parameters");
    qRegisterMetaType<DetectedFixturesData>("DetectedFixturesData");
    qRegisterMetaType<QMap<QString, Filter_Parameters>>("QMap<QString,Filter_Parameters>");
    qRegisterMetaType<IdentifyMiss>("IdentifyMiss");
    qRegisterMetaType<QList<IdentifyMiss>>("QList<IdentifyMiss>");
}
