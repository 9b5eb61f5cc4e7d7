/*
 * Holds the three text lists and looks them up by position, giving an empty string where there is
 * no entry. Until the init method has filled the lists every lookup is empty, which callers take
 * as an unknown code.
 */
#include "rdm/records/RDM_SensorVocabulary.h"

namespace RDM_SensorVocabularyDetail {

QString textAt(const QStringList &list, int position)
{
    if (position < 0 || position >= list.size())
        return QString();
    return list.at(position);
}

} // namespace RDM_SensorVocabularyDetail

void RDM_SensorVocabulary::rdmSensorVocabularyInit()
{
    // The position is the type code, so the order must stay. "OTHER" has to remain at
    // kOtherTypePosition.
    sensorTypes = QStringList{
        "TEMPERATURE", "VOLTAGE", "CURRENT", "FREQUENCY", "RESISTANCE", "Power", "MASS", "LENGTH",
        "AREA", "VOLUME", "DENSITY", "VELOCITY", "ACCELERATION", "FORCE", "ENERGY", "PRESSURE",
        "TIME", "ANGLE", "POSITION X", "POSITION Y", "POSITION Z", "ANGULAR_VELOCITY",
        "LUMINOUS_INTENSITY", "LUMINOUS_FLUX", "ILLUMINANCE", "CHROMINANCE_RED", "CHROMINANCE_GREEN",
        "CHROMINANCE_BLUE", "CONTACTS", "MEMORY", "ITEMS", "HUMIDITY", "COUNTER", "OTHER"};

    // Positions 0-10 serve codes 0x00-0x0A, positions 11-20 serve 0x11-0x1A. Each text must parse
    // as a number.
    prefixMultipliers = QStringList{
        "1", "0.1", "0.01", "0.001", "0.000001", "0.000000001", "0.000000000001",
        "0.000000000000001", "0.000000000000000001", "0.000000000000000000001",
        "0.000000000000000000000001",
        "10", "100", "1000", "1000000", "1000000000", "1000000000000", "1000000000000000",
        "1000000000000000000", "1000000000000000000000", "1000000000000000000000000"};

    // Indexed by unit code, hence the repeated V and A. RDM_SensorConversion::unitText compares
    // against "none" to show no unit.
    unitSymbols = QStringList{
        "none", "(deg)C", "V", "V", "V", "A", "A", "A", "Hz", "ohm", "W", "kg/g", "m", "m^2", "m^3",
        "kg/m^3", "m/s", "m/s^2", "N", "J", "Pa", "s", "(deg)", "sr", "cd", "lm", "lx", "IRE", "byte"};
}

QString RDM_SensorVocabulary::rdmSensorTypeText(int position) const
{
    return RDM_SensorVocabularyDetail::textAt(sensorTypes, position);
}

QString RDM_SensorVocabulary::rdmSensorUnitSymbolText(int position) const
{
    return RDM_SensorVocabularyDetail::textAt(unitSymbols, position);
}

QString RDM_SensorVocabulary::rdmSensorPrefixText(int prefixCode) const
{
    if (prefixCode >= 0x00 && prefixCode <= 0x0A)
        return RDM_SensorVocabularyDetail::textAt(prefixMultipliers, prefixCode);
    // Closes the gap between the two code blocks: 0x13 becomes position 13, "1000".
    if (prefixCode >= 0x11 && prefixCode <= 0x1A)
        return RDM_SensorVocabularyDetail::textAt(prefixMultipliers, prefixCode - 0x11 + 11);
    return QString();
}
