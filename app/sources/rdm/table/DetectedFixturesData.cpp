#include "rdm/table/DetectedFixturesData.h"

DetectedFixturesData DetectedFixturesData::fromFirstFixture(const RDM_ConfigParameters &record)
{
    DetectedFixturesData row;
    row.connection.value = record.connection.value;
    row.manufacturer.value = record.manufacturer.value;
    row.model.value = record.model.value;
    row.label.value = record.label.value;
    const PersonalityInfo &modes = record.personality.value;
    if (!modes.descriptions.isEmpty() && modes.descriptions.size() == modes.footprints.size()) {
        row.dmxModeList = modes.allModeTexts();
        for (quint16 footprint : modes.footprints)
            row.dmxFootprintList.append(QString::number(footprint));
    }
    row.factoryDefaultSupport = record.factoryDefaults.valid() ? 1 : 0;
    row.parameters = record;
    return row;
}
