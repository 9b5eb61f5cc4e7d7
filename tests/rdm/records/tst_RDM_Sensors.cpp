/*
 * Checks how a raw sensor definition and a raw reading become the name, limit texts, colour state
 * and percentage to show. A helper builds the reply bytes, another passes them to the conversion
 * together with the vocabulary, and the outcome is split between returned texts and the caller's
 * numbering and limits. Those two carry over from one sensor to the next within a read. A reading
 * then combines the multiplier and unit from the returned texts with the limits, so it has to be
 * converted before another definition overwrites them.
 */
#include <QtTest>

#include "rdm/records/RDM_SensorConversion.h"
#include "rdm/records/RDM_SensorVocabulary.h"

// One namespace per test file: the area's test files are compiled together.
namespace tst_RDM_Sensors {

using Conv = RDM_SensorConversion;

class TestRDM_Sensors : public QObject
{
    Q_OBJECT
private:
    // Shared by all tests: initialised once in initTestCase and only read after that.
    RDM_SensorVocabulary m_vocabulary;

    // A SENSOR_DEFINITION reply's data.
    static QByteArray definition(int type, int unit, int prefix, qint16 rangeMin, qint16 rangeMax, qint16 normalMin,
                                 qint16 normalMax, const QByteArray &description)
    {
        // Builds the fixed part in wire order: sensor number, type, unit, prefix, four 16-bit
        // limits at offsets 4 to 11 and the support byte at 12. The description follows from
        // offset 13 without a terminator.
        QByteArray d;
        // The sensor number is 0 in each reply, so the running numbers seen in the names cannot
        // come from it.
        d.append(char(0)).append(char(type)).append(char(unit)).append(char(prefix));
        // The limits go out high byte first in two's complement: -1000 becomes FC 18. The cast to
        // unsigned keeps the sign out of the shift.
        for (qint16 v : {rangeMin, rangeMax, normalMin, normalMax})
            d.append(char(quint16(v) >> 8)).append(char(quint16(v) & 0xFF));
        d.append(char(0));  // recorded value support
        return d + description;
    }
    Conv::DefinitionTexts decode(const QByteArray &d, Conv::Numbering &numbering, Conv::Limits &limits) const
    {
        // The length is passed along because a reply may be cut short. Numbering and limits are
        // updated in place for the caller.
        return Conv::decodeDefinition(m_vocabulary, reinterpret_cast<const quint8 *>(d.constData()), int(d.size()),
                                      numbering, limits);
    }

private slots:
    void initTestCase() { m_vocabulary.rdmSensorVocabularyInit(); }

    void vocabulary_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("type 0") << "type" << 0 << "TEMPERATURE";
        QTest::newRow("type 5") << "type" << 5 << "Power";
        QTest::newRow("type 0x20") << "type" << 0x20 << "COUNTER";
        // The last of the 34 type entries, since codes count from 0. Codes 34 and -1 lie just
        // outside and must give an empty text.
        QTest::newRow("type other") << "type" << 33 << "OTHER";
        QTest::newRow("type 34") << "type" << 34 << "";
        QTest::newRow("type -1") << "type" << -1 << "";
        QTest::newRow("unit 0x01") << "unit" << 0x01 << "(deg)C";
        QTest::newRow("unit 0x0B") << "unit" << 0x0B << "kg/g";
        QTest::newRow("unit 0x1C") << "unit" << 0x1C << "byte";
        QTest::newRow("unit 0x1D") << "unit" << 0x1D << "";
        QTest::newRow("prefix 0x00") << "prefix" << 0x00 << "1";
        QTest::newRow("prefix 0x0A") << "prefix" << 0x0A << "0.000000000000000000000001";
        // Prefix codes have a gap: 0x00 to 0x0A and 0x11 to 0x1A are in use, 11 and 10 codes,
        // which makes the 21 multipliers checked below. A code inside the gap gives an empty text
        // and must not slide on to the next multiplier.
        QTest::newRow("prefix 0x0B") << "prefix" << 0x0B << "";
        QTest::newRow("prefix 0x11") << "prefix" << 0x11 << "10";
        QTest::newRow("prefix 0x13") << "prefix" << 0x13 << "1000";
        QTest::newRow("prefix 0x1A") << "prefix" << 0x1A << "1000000000000000000000000";
        QTest::newRow("prefix 0x1B") << "prefix" << 0x1B << "";
        QTest::newRow("prefix -1") << "prefix" << -1 << "";
    }
    void vocabulary()
    {
        QFETCH(QString, list);
        QFETCH(int, code);
        QFETCH(QString, text);
        const QString got = list == "type"   ? m_vocabulary.rdmSensorTypeText(code)
                            : list == "unit" ? m_vocabulary.rdmSensorUnitSymbolText(code)
                                             : m_vocabulary.rdmSensorPrefixText(code);
        QCOMPARE(got, text);
        QCOMPARE(m_vocabulary.sensorTypes.size(), 34);
        QCOMPARE(m_vocabulary.prefixMultipliers.size(), 21);
        QCOMPARE(m_vocabulary.unitSymbols.size(), 29);
    }

    void units_data()
    {
        QTest::addColumn<int>("unit");
        QTest::addColumn<int>("prefix");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("multiplier");
        QTest::newRow("none") << 0x00 << 0x00 << "" << 1.0;
        QTest::newRow("volts, milli") << 0x02 << 0x03 << "V" << 0.001;
        // The vocabulary's symbol for this unit is "kg/g", but the text shown is "kg" whatever the
        // prefix; only the multiplier changes.
        QTest::newRow("mass, no prefix") << 0x0B << 0x00 << "kg" << 1.0;
        QTest::newRow("mass, kilo") << 0x0B << 0x13 << "kg" << 1000.0;
        QTest::newRow("mass, milli") << 0x0B << 0x03 << "kg" << 0.001;
        // A unit code without a symbol is named by its code: no unit would pass for a
        // plain number.
        QTest::newRow("unknown unit") << 0x40 << 0x00 << "(unit 0x40)" << 1.0;
        QTest::newRow("maker's unit") << 0x80 << 0x00 << "(unit 0x80)" << 1.0;
        // Code 0x0C falls into the prefix gap. A multiplier of 0 stands for "none", which no real
        // prefix can produce.
        QTest::newRow("prefix without multiplier") << 0x01 << 0x0C << "(deg)C" << 0.0;
    }
    void units()
    {
        QFETCH(int, unit);
        QFETCH(int, prefix);
        QFETCH(QString, text);
        QFETCH(double, multiplier);
        QCOMPARE(Conv::unitText(m_vocabulary, unit, prefix), text);
        QCOMPARE(Conv::multiplier(m_vocabulary, prefix), multiplier);
    }

    void statusAndPercentage_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("percentage");
        // Range 0..100, normal 10..60.
        QTest::newRow("inside normal") << 30.0 << "green" << "30";
        // The normal limits themselves do not count as normal: only values strictly between 10 and
        // 60 are green.
        QTest::newRow("at normal minimum") << 10.0 << "orange" << "10";
        QTest::newRow("at normal maximum") << 60.0 << "orange" << "60";
        QTest::newRow("inside range") << 75.0 << "orange" << "75";
        // The upper end of the range is already red, although its percentage is a regular 100.
        QTest::newRow("at range maximum") << 100.0 << "red" << "100";
        // The percentage is held within 0 to 100, so out-of-range values show only in the state.
        QTest::newRow("above range") << 120.0 << "red" << "100";
        QTest::newRow("below range") << -5.0 << "red" << "0";
    }
    void statusAndPercentage()
    {
        QFETCH(double, value);
        QFETCH(QString, status);
        QFETCH(QString, percentage);
        // The order is range minimum, range maximum, normal minimum, normal maximum.
        const Conv::Limits limits{0, 100, 10, 60};
        QCOMPARE(Conv::normalState(value, limits), status);
        QCOMPARE(Conv::percentage(value, limits.rangeMin, limits.rangeMax), percentage);
    }

    void percentageOfOffsetAndEmptyRanges_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("rangeMin");
        QTest::addColumn<double>("rangeMax");
        QTest::addColumn<QString>("percentage");
        // Measured from the lower end of the range: (0 + 20) / 100 gives 20.
        QTest::newRow("offset range") << 0.0 << -20.0 << 80.0 << "20";
        // Percentages are written with six significant digits at most.
        QTest::newRow("thirds") << 1.0 << 0.0 << 3.0 << "33.3333";
        // A range of zero width cannot be divided by. Below its single point the result is 0, at
        // or above it 100.
        QTest::newRow("empty range, below") << 4.0 << 5.0 << 5.0 << "0";
        QTest::newRow("empty range, at") << 5.0 << 5.0 << 5.0 << "100";
        QTest::newRow("empty range, above") << 9.0 << 5.0 << 5.0 << "100";
    }
    void percentageOfOffsetAndEmptyRanges()
    {
        QFETCH(double, value);
        QFETCH(double, rangeMin);
        QFETCH(double, rangeMax);
        QFETCH(QString, percentage);
        QCOMPARE(Conv::percentage(value, rangeMin, rangeMax), percentage);
    }

    void definitionTexts()
    {
        // One numbering serves all three definitions. Counters and the numbered sensors run
        // separately, so the temperature sensor is still number 1 after two counters.
        Conv::Numbering numbering;
        Conv::Limits limits;
        // Two counters and a temperature sensor, numbered apart.
        const auto first = decode(definition(0x20, 0x00, 0x00, 0, 1000, 0, 1000, "Fan"), numbering, limits);
        const auto second = decode(definition(0x20, 0x00, 0x00, 0, 1000, 0, 1000, "Pump"), numbering, limits);
        const auto head = decode(definition(0x00, 0x01, 0x00, 0, 100, 10, 60, "Head"), numbering, limits);
        QCOMPARE(*first.name, QStringLiteral("Counter 1: COUNTER - Fan"));
        QCOMPARE(*second.name, QStringLiteral("Counter 2: COUNTER - Pump"));
        QCOMPARE(*head.name, QStringLiteral("Sensor 1: TEMPERATURE - Head"));
        QCOMPARE(*head.typeText, QStringLiteral("TEMPERATURE"));
        QCOMPARE(*head.minText, QStringLiteral("0(deg)C"));
        QCOMPARE(*head.maxText, QStringLiteral("100(deg)C"));
        // The limits now belong to the temperature sensor, the last one decoded; the counters' 0
        // to 1000 has been replaced.
        QCOMPARE(limits.normalMin, 10.0);
        QCOMPARE(limits.normalMax, 60.0);

        // 75 lies above the normal maximum of 60 but inside 0 to 100, hence orange and 75 percent.
        const auto reading = Conv::reading(head.multiplier, head.unit, 75, limits);
        QCOMPARE(reading.valueText, QStringLiteral("75(deg)C"));
        QCOMPARE(reading.normalState, QStringLiteral("orange"));
        QCOMPARE(reading.percentage, QStringLiteral("75"));
    }

    void definitionTextsOfOtherTypes_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("typeText");
        // These types get no running number in front. The spelling has to match the text the
        // conversion produces, letter for letter.
        QTest::newRow("maker's own") << 0x80 << "MANUFACTURER SPECFIC SENSOR - X" << "MANUFACTURER SPECFIC SENSOR";
        QTest::newRow("other") << 0x7F << "OTHER - X" << "OTHER";
        // An undefined code goes into the name in hexadecimal. The type text is empty but still
        // present, so a list of type texts gains an entry for this sensor too.
        QTest::newRow("undefined keeps the lists in step") << 0x40 << "UNDEFINED TYPE 0x40 - X" << "";
    }
    void definitionTextsOfOtherTypes()
    {
        QFETCH(int, type);
        QFETCH(QString, name);
        QFETCH(QString, typeText);
        Conv::Numbering numbering;
        Conv::Limits limits;
        const auto texts = decode(definition(type, 0x00, 0x00, 0, 10, 0, 10, "X"), numbering, limits);
        QCOMPARE(*texts.name, name);
        QCOMPARE(*texts.typeText, typeText);
    }

    // Limits a fixture gives the wrong way round are taken in order: the value is
    // judged and placed in the range it means, never called out of range for them.
    void limitsOutOfOrder_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("percentage");
        // Range 100..0, normal 60..10.
        QTest::newRow("inside normal") << 30.0 << "green" << "30";
        QTest::newRow("inside range") << 75.0 << "orange" << "75";
        QTest::newRow("above range") << 120.0 << "red" << "100";
        QTest::newRow("below range") << -5.0 << "red" << "0";
    }
    void limitsOutOfOrder()
    {
        QFETCH(double, value);
        QFETCH(QString, status);
        QFETCH(QString, percentage);
        // Both pairs are reversed. Taken as given, 30 could not lie between 60 and 10; put in
        // order, it is inside 10 to 60 and at 30 percent of 0 to 100.
        const Conv::Limits limits{100, 0, 60, 10};
        QCOMPARE(Conv::normalState(value, limits), status);
        QCOMPARE(Conv::percentage(value, limits.rangeMin, limits.rangeMax), percentage);
    }

    // Without a multiplier (a prefix code without one) there is no value to show: the
    // reading says so and is neither judged nor placed in the range.
    void readingWithoutMultiplier()
    {
        const Conv::Limits limits{0, 100, 10, 60};
        // A multiplier of 0 must not be applied: it would turn any raw value into a believable
        // 0(deg)C, which is inside the range.
        const auto r = Conv::reading(0.0, QStringLiteral("(deg)C"), 50, limits);
        QCOMPARE(r.valueText, QString::fromLatin1(Conv::kConvertError));
        QCOMPARE(r.normalState, QString());
        QCOMPARE(r.percentage, QString());
    }

    void convertErrorKeepsRangeAndZeroesNormal()
    {
        Conv::Numbering numbering;
        Conv::Limits limits{-10, 90, 5, 50};  // from an earlier sensor of the same read
        // Prefix 0x0C has no multiplier, so the limits in this reply cannot be scaled. The range
        // stays at the earlier -10 to 90, while the normal limits are set to 0.
        const auto texts = decode(definition(0x01, 0x02, 0x0C, 0, 100, 10, 60, ""), numbering, limits);
        QCOMPARE(*texts.minText, QString::fromLatin1(Conv::kConvertError));
        QCOMPARE(*texts.maxText, QString::fromLatin1(Conv::kConvertError));
        QCOMPARE(limits.rangeMin, -10.0);
        QCOMPARE(limits.rangeMax, 90.0);
        QCOMPARE(limits.normalMin, 0.0);
        QCOMPARE(limits.normalMax, 0.0);
        // The zero is handed on, so a later reading of this sensor gives the same error text.
        QCOMPARE(texts.multiplier, 0.0);
    }

    void shortDefinitionKeepsEarlierLimits()
    {
        Conv::Numbering numbering;
        Conv::Limits limits{0, 100, 10, 60};
        // Seven bytes hold the four leading ones, the whole range minimum and the first half of
        // the range maximum. Half a value must not be used.
        const QByteArray d = definition(0x01, 0x02, 0x00, -50, 50, -5, 5, "").left(7);  // range minimum only
        const auto texts = decode(d, numbering, limits);
        QCOMPARE(*texts.minText, QStringLiteral("-50V"));
        // An absent text means that the reply did not carry the value, unlike an empty text.
        // Callers have to check before they dereference.
        QVERIFY(!texts.maxText.has_value());
        QCOMPARE(limits.rangeMin, -50.0);
        // Limits the reply did not reach keep what the caller passed in, so the range becomes -50
        // to 100.
        QCOMPARE(limits.rangeMax, 100.0);
        QCOMPARE(limits.normalMin, 10.0);
    }

    void scaledValues()
    {
        Conv::Numbering numbering;
        Conv::Limits limits;
        // Prefix 0x01 multiplies by 0.1, so the range is -100 to 300 V and the normal band 0 to
        // 250 V. The limits are stored already scaled.
        const auto texts = decode(definition(0x01, 0x02, 0x01, -1000, 3000, 0, 2500, "Bus"), numbering, limits);
        QCOMPARE(*texts.minText, QStringLiteral("-100V"));
        QCOMPARE(*texts.maxText, QStringLiteral("300V"));
        // The raw 2301 is scaled to 230.1 before it is compared; unscaled it would lie far above
        // 300 and be red. The percentage is (230.1 + 100) / 400, which gives 82.525.
        const auto r = Conv::reading(texts.multiplier, texts.unit, 2301, limits);
        QCOMPARE(r.valueText, QStringLiteral("230.1V"));
        QCOMPARE(r.normalState, QStringLiteral("green"));
        QCOMPARE(r.percentage, QStringLiteral("82.525"));
    }
};

} // namespace tst_RDM_Sensors

using tst_RDM_Sensors::TestRDM_Sensors;
// The macro defines main, which must be at global scope, so the class is first brought out of its
// namespace.
QTEST_GUILESS_MAIN(TestRDM_Sensors)
#include "tst_RDM_Sensors.moc"
