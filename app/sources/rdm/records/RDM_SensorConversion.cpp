/*
 * Turns sensor replies into display texts in two stages. decodeDefinition takes multiplier, unit
 * and limits out of a definition; the caller then hands these to reading with each raw value.
 * Scaled numbers are formatted to text and parsed back, so comparisons use the numbers the user
 * sees. The vocabulary must be filled beforehand: with empty lists no prefix has a multiplier and
 * the results become "Convert Error".
 */
#include "rdm/records/RDM_SensorConversion.h"

#include <algorithm>
#include <utility>

namespace RDM_SensorConversionDetail {

// Big-endian and signed: bytes FF 38 form 0xFF38, which is -200. The caller must make sure both
// bytes exist.
qint16 int16At(const quint8 *data) { return qint16(quint16(data[0] << 8 | data[1])); }

} // namespace RDM_SensorConversionDetail

QString RDM_SensorConversion::numberText(double value)
{
    // From 1000000 on, and for very small numbers, this gives exponent form such as "5e+06".
    // textNumber reads that back, and neither call depends on the user's locale.
    return QString::number(value, 'g', 6);
}

double RDM_SensorConversion::textNumber(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? value : 0.0;
}

double RDM_SensorConversion::multiplier(const RDM_SensorVocabulary &vocabulary, int prefixCode)
{
    // No prefix text stands for zero, so a result of 0 can only mean an unknown code; reading
    // relies on that.
    return textNumber(vocabulary.rdmSensorPrefixText(prefixCode));
}

QString RDM_SensorConversion::unitText(const RDM_SensorVocabulary &vocabulary, int unitCode, int prefixCode)
{
    Q_UNUSED(prefixCode);
    // Must come before the lookup, because the table holds "kg/g" at this code.
    if (unitCode == RDM_SensorVocabulary::kKilogramUnitCode)
        return QStringLiteral("kg");
    const QString symbol = vocabulary.rdmSensorUnitSymbolText(unitCode);
    // A code without a symbol is named by its code: shown without a unit the number
    // would pass for a plain count.
    if (symbol.isEmpty())
        return QStringLiteral("(unit 0x%1)")
            .arg(QString::number(unitCode & 0xFF, 16).rightJustified(2, QLatin1Char('0')).toUpper());
    return symbol == QLatin1String("none") ? QString() : symbol;
}

QString RDM_SensorConversion::normalState(double value, const Limits &limits)
{
    // Limits given the wrong way round are taken in order.
    const auto [normalMin, normalMax] = std::minmax(limits.normalMin, limits.normalMax);
    // minmax returns references, which is fine here because they point into `limits`, not at
    // temporaries.
    const auto [rangeMin, rangeMax] = std::minmax(limits.rangeMin, limits.rangeMax);
    // With normal 10..30 and range 0..50, 20 is green, 30 is orange and 50 is red.
    if (normalMin < value && value < normalMax)
        return QStringLiteral("green");
    if (rangeMin < value && value < rangeMax)
        return QStringLiteral("orange");
    return QStringLiteral("red");
}

QString RDM_SensorConversion::percentage(double value, double rangeMin, double rangeMax)
{
    if (rangeMin > rangeMax)
        std::swap(rangeMin, rangeMax);
    double p = 0;
    // Handled apart because the slope below would divide by zero.
    if (rangeMax == rangeMin) {
        p = value < rangeMin ? 0.0 : 100.0;
    } else {
        // Each step goes through its text, as the sensor view shows six digits.
        const double w = textNumber(numberText(100.0 / (rangeMax - rangeMin)));
        // Offset of the line v + value * w. For -50..150, w is 0.5 and v is 25, so a value of 50
        // gives 50 percent.
        const double v = textNumber(numberText(0.0 - rangeMin * w));
        p = v + value * w;
        if (p < 0)
            p = 0;
        if (p > 100)
            p = 100;
    }
    return numberText(p);
}

RDM_SensorConversion::DefinitionTexts RDM_SensorConversion::decodeDefinition(const RDM_SensorVocabulary &vocabulary,
                                                                            const quint8 *data, int pdl,
                                                                            Numbering &numbering, Limits &limits)
{
    using RDM_SensorConversionDetail::int16At;
    DefinitionTexts texts;
    // Returns before numbering or limits are touched, so such a reply uses up no sensor number.
    if (!data || pdl < 0)
        return texts;
    // Fields the reply does not reach read as 0.
    auto byteAt = [&](int i) -> int { return i < pdl ? data[i] : 0; };

    const int type = byteAt(1);
    const int unitCode = byteAt(2);
    const int prefixCode = byteAt(3);
    const bool hasMultiplier = !vocabulary.rdmSensorPrefixText(prefixCode).isEmpty();
    texts.multiplier = multiplier(vocabulary, prefixCode);
    texts.unit = unitText(vocabulary, unitCode, prefixCode);

    if (pdl > 1) {
        QString name;
        QString typeText;
        if (type >= 128) {
            typeText = QStringLiteral("MANUFACTURER SPECFIC SENSOR");
            name = typeText + QStringLiteral(" - ");
        } else if (type <= 32) {
            // Codes 0 to 32 are list positions as they stand.
            typeText = vocabulary.rdmSensorTypeText(type);
            // Compared by text, so renaming that vocabulary entry would move counters into the
            // sensor numbering. Types 0, 32, 0 in one read become Sensor 1, Counter 1, Sensor 2.
            if (typeText == QLatin1String("COUNTER"))
                name = QStringLiteral("Counter %1: ").arg(++numbering.counterNumber);
            else
                name = QStringLiteral("Sensor %1: ").arg(++numbering.sensorNumber);
            name += typeText + QStringLiteral(" - ");
        } else if (type == RDM_SensorVocabulary::kOtherTypeCode) {
            typeText = vocabulary.rdmSensorTypeText(RDM_SensorVocabulary::kOtherTypePosition);
            name = typeText + QStringLiteral(" - ");
        } else {
            // Undefined types get an empty type text (no icon), so the lists stay in
            // step with the sensor numbers; the name says the type is not known.
            name = QStringLiteral("UNDEFINED TYPE 0x%1 - ").arg(QString::number(type, 16).toUpper());
        }
        for (int i = 13; i < pdl; ++i)
            name += QChar(data[i]);
        texts.name = name;
        texts.typeText = typeText;
    }

    // Stores the limit as parsed from its own text: raw 255 at 0.1 gives "25.5" and 25.5. Without
    // a multiplier the limit keeps its earlier value.
    auto rangeLimit = [&](int offset, double &limit) -> QString {
        if (!hasMultiplier)
            return QString::fromLatin1(kConvertError);
        const QString text = numberText(texts.multiplier * int16At(data + offset));
        limit = textNumber(text);
        return text + texts.unit;
    };
    // The length checks here and below guarantee both bytes of each limit, which int16At does not
    // check.
    if (pdl > 6)
        texts.minText = rangeLimit(4, limits.rangeMin);
    if (pdl > 8)
        texts.maxText = rangeLimit(6, limits.rangeMax);

    // Unlike the range limits, normal limits have no text, and without a multiplier they are
    // overwritten with 0.
    auto normalLimit = [&](int offset) -> double {
        if (!hasMultiplier)
            return 0.0;
        return textNumber(numberText(texts.multiplier * int16At(data + offset)));
    };
    if (pdl > 10)
        limits.normalMin = normalLimit(8);
    if (pdl > 12)
        limits.normalMax = normalLimit(10);
    return texts;
}

RDM_SensorConversion::Reading RDM_SensorConversion::reading(double multiplier, const QString &unit, qint16 rawValue,
                                                           const Limits &limits)
{
    Reading r;
    // No multiplier (a prefix code without one): no value to show, judge or place.
    if (multiplier == 0) {
        r.valueText = QString::fromLatin1(kConvertError);
        return r;
    }
    // Formatting removes binary noise: 3 at 0.1 shows "0.3". A 16-bit value has at most five
    // digits, so six lose nothing for the power-of-ten multipliers.
    const QString text = numberText(multiplier * rawValue);
    r.value = textNumber(text);
    r.valueText = text + unit;
    r.normalState = normalState(r.value, limits);
    r.percentage = percentage(r.value, limits.rangeMin, limits.rangeMax);
    return r;
}
