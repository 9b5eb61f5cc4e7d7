#pragma once

#include <optional>

#include <QString>

#include "rdm/records/RDM_SensorVocabulary.h"

// Turns SENSOR_DEFINITION and SENSOR_VALUE replies into the texts of the sensor view.
// Pure functions: the sensor polling calls them once per sensor and keeps the running
// numbering and limits of one read itself.
class RDM_SensorConversion
{
public:
    static constexpr const char *kConvertError = "Convert Error";

    // Range and normal limits (unit-less numbers, as read back from their texts). A
    // definition that does not carry a limit leaves the previous sensor's in place.
    struct Limits
    {
        double rangeMin = 0;
        double rangeMax = 0;
        double normalMin = 0;
        double normalMax = 0;
    };

    // Running numbers of one read: counters and other sensors are numbered apart.
    struct Numbering
    {
        int counterNumber = 0;
        int sensorNumber = 0;
    };

    // The texts of one definition. A missing optional means the reply was too short
    // for that field and nothing goes into that list.
    struct DefinitionTexts
    {
        double multiplier = 0;
        QString unit;
        std::optional<QString> name;
        std::optional<QString> typeText;
        std::optional<QString> minText;  // with the unit, or "Convert Error"
        std::optional<QString> maxText;
    };

    struct Reading
    {
        QString valueText;  // with the unit
        double value = 0;
        QString normalState;
        QString percentage;
    };

    // Six significant digits, shortest form.
    static QString numberText(double value);
    // An empty or non-numeric text counts as 0.
    static double textNumber(const QString &text);

    // 0 when the prefix code has no multiplier.
    static double multiplier(const RDM_SensorVocabulary &vocabulary, int prefixCode);
    // The unit symbol; empty for "none", "(unit 0xNN)" for a code without a symbol. The mass unit
    // is the kilogram: the prefix scales the number through the multiplier, so the
    // symbol is "kg" whatever the prefix.
    static QString unitText(const RDM_SensorVocabulary &vocabulary, int unitCode, int prefixCode);

    // "green" strictly inside the normal limits, else "orange" strictly inside the
    // range, else "red". Limits given the wrong way round are taken in order.
    static QString normalState(double value, const Limits &limits);
    // The value as a percentage of the range, clamped to 0..100. An empty range
    // (minimum equal to maximum) gives 0 below it and 100 at or above it.
    static QString percentage(double value, double rangeMin, double rangeMax);

    // Decodes a definition reply (`pdl` data bytes from the sensor number on) and
    // updates `numbering` and `limits`.
    static DefinitionTexts decodeDefinition(const RDM_SensorVocabulary &vocabulary, const quint8 *data, int pdl,
                                            Numbering &numbering, Limits &limits);
    // The present value (signed 16-bit) scaled and judged against the limits. Without a
    // multiplier (0) the value text is "Convert Error", with no status and no percentage.
    static Reading reading(double multiplier, const QString &unit, qint16 rawValue, const Limits &limits);
};
