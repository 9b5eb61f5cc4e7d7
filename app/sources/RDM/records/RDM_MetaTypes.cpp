/*
 * Registers the program's value types with Qt's meta-type system, so that they can be stored in
 * variants and carried by queued signals; it should run before anything looks the types up by
 * name.
 */
#include "RDM_MetaTypes.h"

#include <QMetaType>

#include "RDM/Configuration/DetectedFixturesData.h"
#include "RDM/Configuration/Filter_Parameters.h"
#include "RDM/discovery/ETH_Packet.h"
#include "ModifiedFixture.h"
#include "RDM_ConfigParameters.h"
#include "Sensors.h"
#include "SetRDMParameter.h"
#include "utility/LatestVersion.h"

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
    // The name is in Qt's normalised form, without a space after the comma, as signal signatures
    // spell it.
    qRegisterMetaType<QMap<QString, Filter_Parameters>>("QMap<QString,Filter_Parameters>");
}
