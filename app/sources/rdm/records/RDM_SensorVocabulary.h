#pragma once

#include <QString>
#include <QStringList>

// The texts for the coded fields of a sensor definition: sensor type names, unit
// prefix multipliers (as plain decimal texts) and unit symbols. Filled once by
// rdmSensorVocabularyInit and only read afterwards.
class RDM_SensorVocabulary
{
public:
    // Sensor type code the caller maps to the last type position.
    static constexpr int kOtherTypeCode = 0x7F;
    static constexpr int kOtherTypePosition = 33;
    static constexpr int kKilogramUnitCode = 0x0B;

    QStringList sensorTypes;
    QStringList prefixMultipliers;
    QStringList unitSymbols;

    void rdmSensorVocabularyInit();

    // Empty when the position has no entry.
    QString rdmSensorTypeText(int position) const;
    QString rdmSensorUnitSymbolText(int position) const;
    // Takes the prefix code itself: 0x00-0x0A and 0x11-0x1A; anything else is empty.
    QString rdmSensorPrefixText(int prefixCode) const;
};
