#include <QtTest>

#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <functional>

#include "GdtfBuilder.h"
#include "TestLog.h"
#include "gdtf/GdtfColour.h"
#include "gdtf/GdtfDescriptionReader.h"
#include "standalone/StandAlone_Scenes.h"

// One namespace per test file: the area's test files are compiled together.
namespace tst_GdtfDescriptionReader {

using Reader = GdtfDescriptionReader;

// Descriptions are written here by hand from the GDTF element names, small enough
// to show the one thing each case is about.
namespace {
QString set(const QString &name, const QString &from, const QString &extra = {})
{
    return QStringLiteral("<ChannelSet Name=\"%1\" DMXFrom=\"%2\" %3/>").arg(name, from, extra);
}

QString function(const QString &name, const QString &attribute, const QString &from, const QString &sets = {},
                 const QString &extra = {})
{
    const QString defaults =
        extra.contains(QLatin1String("Default=")) ? QString() : QStringLiteral("Default=\"%1\"").arg(from);
    return QStringLiteral("<ChannelFunction Name=\"%1\" Attribute=\"%2\" OriginalAttribute=\"%2\" DMXFrom=\"%3\" "
                          "%4 %5>%6</ChannelFunction>")
        .arg(name, attribute, from, defaults, extra, sets);
}

QString channel(const QString &offset, const QString &initial, const QString &geometry, const QString &functions)
{
    return QStringLiteral("<DMXChannel DMXBreak=\"1\" Offset=\"%1\" InitialFunction=\"%2\" Geometry=\"%3\">"
                          "<LogicalChannel Attribute=\"x\">%4</LogicalChannel></DMXChannel>")
        .arg(offset, initial, geometry, functions);
}

QString mode(const QString &name, const QString &channels, const QString &geometry = QStringLiteral("Base"))
{
    return QStringLiteral("<DMXMode Name=\"%1\" Description=\"%1 description\" Geometry=\"%2\"><DMXChannels>%3"
                          "</DMXChannels><Relations/><FTMacros/></DMXMode>")
        .arg(name, geometry, channels);
}

const QString baseGeometries = QStringLiteral("<Geometries><Geometry Name=\"Base\"/></Geometries>");

QByteArray description(const QString &modes, const QString &geometries = baseGeometries,
                       const QString &wheels = {}, const QString &protocols = {})
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GDTF DataVersion=\"1.1\">"
                          "<FixtureType Name=\"Spot\" Manufacturer=\"Maker\"><AttributeDefinitions/>"
                          "<Wheels>%1</Wheels><PhysicalDescriptions/><Models/>%2<DMXModes>%3</DMXModes>"
                          "<Revisions/><Protocols>%4</Protocols></FixtureType></GDTF>")
        .arg(wheels, geometries, modes, protocols)
        .toUtf8();
}

const QString dimmer = channel(QStringLiteral("1"), QStringLiteral("Base_Dimmer.Dimmer.Dimmer 1"), QStringLiteral("Base"),
                               function(QStringLiteral("Dimmer 1"), QStringLiteral("Dimmer"), QStringLiteral("0/1"),
                                        set(QStringLiteral("Closed"), QStringLiteral("0/1"))));
}  // namespace

class TestGdtfDescriptionReader : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    int m_count = 0;

    // A folder as an unpacked archive leaves it, holding this description.
    QString folderWith(const QByteArray &xml)
    {
        const QString folder = m_dir.filePath(QStringLiteral("Maker@Spot@%1").arg(++m_count));
        if (!GdtfBuilder().description(xml).writeFolder(folder))
            qFatal("cannot write the description");
        return folder;
    }

    Reader::DmxReading readMode(const QByteArray &xml, const QString &modeName = QStringLiteral("Standard"))
    {
        return Reader::readDmxMode(folderWith(xml), 1, {modeName});
    }

    static void writeFile(const QString &path, const QByteArray &content)
    {
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
    }

    // What a user is shown of a description, as lines: the viewer's modes with their
    // channel numbers and names and the library's mode labels, then the channel records
    // of the mode "Standard" with their functions' names and ranges.
    static QStringList shown(const QString &folder)
    {
        QStringList lines;
        const Reader::ViewReading view = Reader::readView(folder, QStringLiteral("Maker@Spot@1"));
        lines << QStringLiteral("view error: ") + view.error << QStringLiteral("left out: ") + view.leftOut
              << QStringLiteral("type: ") + view.fixtureTypeName << QStringLiteral("model: ") + view.view.deviceModel
              << QStringLiteral("labels: ") + view.modeLabels.join(QLatin1String(" | "))
              << QStringLiteral("wheels: ") + view.view.wheelNames.join(QLatin1Char(','));
        for (qsizetype m = 0; m < view.view.modeNames.size(); ++m) {
            const QString &name = view.view.modeNames.at(m);
            lines << QStringLiteral("mode %1 (%2) %3ch: %4 / %5")
                         .arg(name, view.view.modeDescriptions.value(m))
                         .arg(view.view.channelCounts.value(m))
                         .arg(view.view.channelNumbers.value(name).join(QLatin1Char(',')),
                              view.view.channelNames.value(name).join(QLatin1Char(',')));
        }
        const Reader::DmxReading reading = Reader::readDmxMode(folder, 1, {QStringLiteral("Standard")});
        lines << QStringLiteral("mode error: ") + reading.error
              << QStringLiteral("found: %1, available: %2").arg(reading.modeFound).arg(reading.area.gdtfAvailable);
        for (const StandAlone_Channel &ch : reading.area.channels) {
            QStringList functions;
            for (const StandAlone_ChannelFunction &f : ch.functions)
                functions << QStringLiteral("%1 %2..%3 [%4]")
                                 .arg(f.name)
                                 .arg(f.rangeStart)
                                 .arg(f.rangeEnd)
                                 .arg(f.setValues.join(QLatin1Char(',')));
            lines << QStringLiteral("channel %1 %2 (%3) value %4 max %5: %6")
                         .arg(ch.channelNumber, ch.channelName, ch.dmxChannelName, ch.value)
                         .arg(ch.maximumValue)
                         .arg(functions.join(QLatin1String("; ")));
        }
        return lines;
    }

    // A fixture of two modes with a 16-bit channel, a wheel, a channel function after
    // another and a channel repeated on two geometry references, and an RDM entry.
    static QByteArray writerSample()
    {
        const QString wheels = QStringLiteral("<Wheel Name=\"Gobo1\"><Slot Name=\"Open\" Color=\"0.3127,0.3290,100\"/>"
                                              "<Slot Name=\"Dots\" Color=\"0.64,0.33,21.26\"/></Wheel>");
        const QString geometries = QStringLiteral(
            "<Geometries><Geometry Name=\"Base\"><Axis Name=\"Yoke\">"
            "<GeometryReference Name=\"Cell1\" Geometry=\"Cell\"><Break DMXOffset=\"5\" DMXBreak=\"1\"/></GeometryReference>"
            "<GeometryReference Name=\"Cell2\" Geometry=\"Cell\"><Break DMXOffset=\"6\" DMXBreak=\"1\"/></GeometryReference>"
            "</Axis></Geometry><Geometry Name=\"Cell\"><Beam Name=\"CellBeam\"/></Geometry></Geometries>");
        const QString channels =
            dimmer + channel("2,3", "Base_Pan.Pan.Pan", "Base", function("Pan", "Pan", "0/2", set("Left", "0/2")))
            + channel("4", "Base_Gobo1.Gobo1.Gobo", "Base",
                      function("Gobo", "Gobo1", "0/1",
                               set("Open", "0/1", "WheelSlotIndex=\"1\"") + set("Dots", "128/1", "WheelSlotIndex=\"2\""),
                               "Wheel=\"Gobo1\"")
                          + function("Spin", "Gobo1WheelSpin", "200/1", set("Slow", "200/1")))
            + channel("1", "Cell_Red.ColorAdd_R.Red", "Cell", function("Red", "ColorAdd_R", "0/1", set("Off", "0/1")));
        const QString protocols = QStringLiteral("<FTRDM ManufacturerID=\"0x7FF4\" DeviceModelID=\"0x00A3\"/>");
        return description(mode("Standard", channels) + mode("Basic", dimmer), geometries, wheels, protocols);
    }

private slots:
    void initTestCase() { QVERIFY(!TestLog::start().isEmpty()); }

    void colours_data()
    {
        QTest::addColumn<QString>("attribute");
        QTest::addColumn<QString>("colour");
        QTest::newRow("D65 white") << "0.3127,0.3290,100" << "#ffffff";
        QTest::newRow("red") << "0.64,0.33,21.26" << "#ff0000";
        QTest::newRow("amber") << "0.5,0.4,50" << "#ff9d48";
        QTest::newRow("two parts") << "0.3127,0.3290" << "#000000";
        QTest::newRow("empty") << "" << "#000000";
        QTest::newRow("four parts") << "0.3127,0.3290,100,1" << "#000000";
    }
    void colours()
    {
        QFETCH(QString, attribute);
        QFETCH(QString, colour);
        QCOMPARE(GdtfColour::fromAttribute(attribute), colour);
    }

    // "Standard mode" names the mode STANDARD in any letter case.
    void personalityNamesTheMode()
    {
        const QString twoChannels = dimmer
                                    + channel("2", "Base_Shutter.Shutter.Open", "Base",
                                              function("Open", "Shutter1", "0/1", set("Open", "0/1")));
        const QString folder = folderWith(description(mode("Extended", twoChannels) + mode("Standard", dimmer)));
        Reader::DmxReading reading = Reader::readDmxMode(folder, 2, {"Extended Mode", "Standard mode"});
        QVERIFY2(reading.error.isEmpty(), qPrintable(reading.error));
        QVERIFY(reading.modeFound);
        QCOMPARE(reading.area.channelNames, QStringList({"Dimmer"}));
        QCOMPARE(reading.area.gdtfAvailable, quint8(1));
        QCOMPARE(reading.area.modeGeometry, QStringLiteral("Base"));
        QCOMPARE(reading.area.gdtfFolder, folder);

        reading = Reader::readDmxMode(folder, 1, {"EXTENDED MODE", "Standard mode"});
        QCOMPARE(reading.area.channelNames, QStringList({"Dimmer", "Shutter1"}));

        for (int personality : {0, 3}) {
            reading = Reader::readDmxMode(folder, personality, {"Extended Mode", "Standard mode"});
            QVERIFY(reading.error.contains("invalid currentPersonality"));
            QVERIFY(reading.area.channels.isEmpty());
            QCOMPARE(reading.area.gdtfAvailable, quint8(0));
        }
        reading = Reader::readDmxMode(folder, 1, {"Other"});
        QVERIFY(!reading.modeFound);
        QVERIFY(reading.area.channels.isEmpty());

        // A file may name its modes as the fixture names its personalities, " Mode" and all.
        const QString named = folderWith(description(mode("Extended Mode", twoChannels) + mode("Standard mode", dimmer)));
        reading = Reader::readDmxMode(named, 1, {"Extended Mode", "Standard"});
        QVERIFY(reading.modeFound);
        QCOMPARE(reading.area.channelNames, QStringList({"Dimmer", "Shutter1"}));
        reading = Reader::readDmxMode(named, 2, {"Extended Mode", "Standard"});
        QVERIFY(reading.modeFound);
        QCOMPARE(reading.area.channelNames, QStringList({"Dimmer"}));
        reading = Reader::readDmxMode(folder, 1, {"Other"});
        QVERIFY(!reading.modeFound);
        QVERIFY(reading.area.channels.isEmpty());
    }

    // "3,4": channel 3 at index 2, the fine byte as a copy at the end, hash 2 -> 3.
    void sixteenBitChannel()
    {
        const Reader::DmxReading reading = readMode(description(mode(
            "Standard", channel("3,4", "Base_Pan.Pan.Pan", "Base", function("Pan", "Pan", "0/2", set("Left", "0/2"))))));
        QCOMPARE(reading.area.channels.size(), 4);
        QCOMPARE(reading.area.channels.at(2).channelNumber, QStringLiteral("3"));
        QCOMPARE(reading.area.channels.at(2).channelName, QStringLiteral("Pan"));
        QCOMPARE(reading.area.channels.at(3), reading.area.channels.at(2));
        QCOMPARE(reading.area.fineChannels, (QHash<qint32, qint32>{{2, 3}}));
    }

    // A no-feature function between two functions: the second starts after it, the
    // first ends right before it.
    void noFeatureBetweenFunctions()
    {
        const QString functions = function("Dimmer", "Dimmer", "0/1", set("Open", "0/1"))
                                  + function("NoFeature", "NoFeature", "128/1")
                                  + function("Strobe", "Shutter1Strobe", "200/1", set("Slow", "200/1"));
        const Reader::DmxReading reading =
            readMode(description(mode("Standard", channel("1", "Base_Dimmer.Dimmer.Dimmer", "Base", functions))));
        QCOMPARE(reading.area.channels.size(), 1);
        const StandAlone_Channel &ch = reading.area.channels.first();
        QCOMPARE(ch.functionNames, QStringList({"Dimmer", "Strobe"}));
        QCOMPARE(ch.functions.at(0).precedingNoFeatureStart, -1);
        QCOMPARE(ch.functions.at(1).precedingNoFeatureStart, 128);
        QCOMPARE(ch.functions.at(0).rangeEnd, 127);
        QCOMPARE(ch.functions.at(1).rangeStart, 200);
        QCOMPARE(ch.functions.at(1).rangeEnd, 255);
        QCOMPARE(ch.channelName, QStringLiteral("Shutter1Strobe"));
    }

    // Named sets at 0, 64 and 128: set values, centre values, paired values, range.
    void setListsAndRange()
    {
        const QString sets = set("Open", "0/1") + set("Half", "64/1") + set("Full", "128/1");
        const Reader::DmxReading reading = readMode(description(
            mode("Standard", channel("1", "Base_Zoom.Zoom.Zoom", "Base", function("Zoom", "Zoom", "0/1", sets)))));
        const StandAlone_ChannelFunction &f = reading.area.channels.first().functions.first();
        QCOMPARE(f.setNames, QStringList({"dummy", "dummy", "Open", "Half", "Full", "dummy", "dummy"}));
        QCOMPARE(f.setValues.mid(2, 3), QStringList({"0", "64", "128"}));
        QCOMPARE(f.setCentreValues.mid(2, 3), QStringList({"31", "95", "128"}));
        QCOMPARE(f.pairedValues, QStringList({"0", "0", "0", "31", "64", "95", "128", "128", "0", "0"}));
        QCOMPARE(f.sets.size(), 7);
        QCOMPARE(f.setColours.size(), f.sets.size());
        QCOMPARE(f.rangeStart, 0);
        QCOMPARE(f.rangeEnd, 255);
        QCOMPARE(f.gapFlag, quint8(0));
        QCOMPARE(reading.area.channels.first().maximumValue, 128);
    }

    // A channel function runs from its first value to the value before the next one up,
    // the last one up to the channel's end, in whatever order the file lists them: the
    // editor moves a value to the function whose range holds it.
    void functionRangesFollowTheirValues_data()
    {
        QTest::addColumn<QString>("functions");
        QTest::addColumn<QStringList>("ranges");  // per function in file order: "name from..to"
        const QString open = function("Open", "Shutter1", "0/1", set("Open", "0/1"));
        const QString strobe = function("Strobe", "Shutter1Strobe", "128/1", set("Slow", "128/1") + set("Fast", "250/1"));
        const QString pulse = function("Pulse", "Shutter1StrobePulse", "64/1", set("Pulse", "64/1"));
        QTest::newRow("in order") << open + pulse + strobe << QStringList({"Open 0..63", "Pulse 64..127", "Strobe 128..255"});
        QTest::newRow("the higher one first") << strobe + open << QStringList({"Strobe 128..255", "Open 0..127"});
        QTest::newRow("the middle one last") << open + strobe + pulse
                                             << QStringList({"Open 0..63", "Strobe 128..255", "Pulse 64..127"});
        QTest::newRow("in reverse") << strobe + pulse + open
                                    << QStringList({"Strobe 128..255", "Pulse 64..127", "Open 0..63"});
    }
    void functionRangesFollowTheirValues()
    {
        QFETCH(QString, functions);
        QFETCH(QStringList, ranges);
        const Reader::DmxReading reading =
            readMode(description(mode("Standard", channel("1", "Base_Shutter.Shutter1.Open", "Base", functions))));
        QVERIFY2(reading.error.isEmpty(), qPrintable(reading.error));
        QStringList read;
        for (const StandAlone_ChannelFunction &f : reading.area.channels.first().functions)
            read.append(QStringLiteral("%1 %2..%3").arg(f.name).arg(f.rangeStart).arg(f.rangeEnd));
        QCOMPARE(read, ranges);
    }

    // A channel set runs from its value to the next set's: sets listed out of the order
    // of their values are read in that order, each with its name, value and wheel slot,
    // so every centre value lies inside its own set. Sets of one value keep the order
    // the file gives them; a file in order reads as written.
    void channelSetsInDmxOrder_data()
    {
        QTest::addColumn<QString>("sets");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QStringList>("centres");
        QTest::addColumn<QStringList>("slotNames");
        const QString open = set("Open", "0/1", "WheelSlotIndex=\"1\"");
        const QString half = set("Half", "64/1", "WheelSlotIndex=\"2\"");
        const QString full = set("Full", "128/1", "WheelSlotIndex=\"3\"");
        const QStringList names({"Open", "Half", "Full"});
        const QStringList values({"0", "64", "128"});
        const QStringList centres({"31", "95", "128"});
        const QStringList slotNames({"S1", "S2", "S3"});
        QTest::newRow("in order") << open + half + full << names << values << centres << slotNames;
        QTest::newRow("in reverse") << full + half + open << names << values << centres << slotNames;
        QTest::newRow("the middle one last") << open + full + half << names << values << centres << slotNames;
        QTest::newRow("two of one value")
            << set("B", "64/1") + set("A", "0/1") + set("C", "64/1") << QStringList({"A", "B", "C"})
            << QStringList({"0", "64", "64"}) << QStringList({"31", "64", "64"}) << QStringList({"", "", ""});
        // Unnamed sets close a gap where they lie in the order of the values.
        QTest::newRow("a gap listed before the set below it")
            << set("", "10/1") + set("", "20/1") + set("Full", "100/1") + set("Open", "0/1")
            << QStringList({"Open", "Full"}) << QStringList({"0", "100"}) << QStringList({"0", "100"})
            << QStringList({"", ""});
    }
    void channelSetsInDmxOrder()
    {
        QFETCH(QString, sets);
        QFETCH(QStringList, names);
        QFETCH(QStringList, values);
        QFETCH(QStringList, centres);
        QFETCH(QStringList, slotNames);
        const QString wheel = QStringLiteral("<Wheel Name=\"W\"><Slot Name=\"S1\"/><Slot Name=\"S2\"/>"
                                             "<Slot Name=\"S3\"/></Wheel>");
        const Reader::DmxReading reading = readMode(description(
            mode("Standard", channel("1", "B.Z.Z", "Base", function("Z", "Zoom", "0/1", sets, "Wheel=\"W\""))),
            baseGeometries, wheel));
        QVERIFY2(reading.error.isEmpty(), qPrintable(reading.error));
        const StandAlone_ChannelFunction &f = reading.area.channels.first().functions.first();
        const qsizetype real = names.size();
        QCOMPARE(f.setNames.mid(2, real), names);
        QCOMPARE(f.setValues.mid(2, real), values);
        QCOMPARE(f.setCentreValues.mid(2, real), centres);
        QStringList readSlots;
        for (const StandAlone_ChannelSet &s : f.sets.mid(2, real))
            readSlots.append(s.slotName);
        QCOMPARE(readSlots, slotNames);
        QCOMPARE(f.rangeStart, 0);
        QCOMPARE(f.rangeEnd, 255);
    }

    // Unnamed sets between named ones are removed; the set after them is shifted.
    void unnamedSetsCloseAGap()
    {
        const QString sets = set("Open", "0/1") + set("", "10/1") + set("", "20/1") + set("Full", "100/1");
        const StandAlone_ChannelFunction f =
            readMode(description(mode("Standard", channel("1", "B.Z.Z", "Base", function("Z", "Zoom", "0/1", sets)))))
                .area.channels.first()
                .functions.first();
        QCOMPARE(f.setNames, QStringList({"dummy", "dummy", "Open", "Full", "dummy", "dummy"}));
        QCOMPARE(f.sets.size(), 6);
        QCOMPARE(f.setValues.size(), 6);
        QCOMPARE(f.setCentreValues.size(), 6);
        QCOMPARE(f.gapFlag, quint8(1));
        QCOMPARE(f.setValues.at(3), QStringLiteral("100"));
    }

    // A DMX value "v/n" is v in n bytes. One past what its bytes hold, or of a byte
    // count other than 1 to 4, is refused: the set is kept without a value, as one
    // without "DMXFrom", never with the value it would be cut down to; the refusals
    // are logged once per reading. One that fits is kept on the channel's bytes.
    void dmxValuesInTheirBytes_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("resolution"); // the set's byte count as kept, empty when refused
        QTest::addColumn<int>("maximum");        // the channel's largest value
        QTest::newRow("255 in one byte") << "255/1" << "1" << 255;
        QTest::newRow("65535 in two bytes") << "65535/2" << "1" << 255;
        QTest::newRow("300 in one byte") << "300/1" << "" << 10;
        QTest::newRow("70000 in two bytes") << "70000/2" << "" << 10;
        QTest::newRow("past 64 bits") << "18446744073709551616/1" << "" << 10;
        QTest::newRow("negative") << "-1/1" << "" << 10;
        QTest::newRow("no bytes") << "5/0" << "" << 10;
        QTest::newRow("nine bytes") << "5/9" << "" << 10;
        QTest::newRow("bytes past 64 bits") << "5/18446744073709551617" << "" << 10;
    }
    void dmxValuesInTheirBytes()
    {
        QFETCH(QString, from);
        QFETCH(QString, resolution);
        QFETCH(int, maximum);
        const QString sets = set("Open", "10/1") + set("Far", from);
        const qint64 mark = TestLog::mark();
        const Reader::DmxReading reading =
            readMode(description(mode("Standard", channel("1", "B.Z.Z", "Base", function("Z", "Zoom", "0/1", sets)))));
        QVERIFY2(reading.error.isEmpty(), qPrintable(reading.error));
        const StandAlone_Channel &zoom = reading.area.channels.first();
        QCOMPARE(zoom.functions.first().sets.at(3).name, QStringLiteral("Far"));
        QCOMPARE(zoom.functions.first().sets.at(3).resolution, resolution);
        QCOMPARE(zoom.maximumValue, maximum);
        const QString log = QString::fromUtf8(TestLog::since(mark));
        QCOMPARE(log.count(QStringLiteral("refused DMX values: 1 in all")), resolution.isEmpty() ? 1 : 0);
    }

    // "v/n" on channels of one to four bytes: the same byte count as written, more
    // bytes (mirrored, or shifted with "s"), fewer bytes (the lower ones dropped).
    void dmxValueOnAChannelOfItsBytes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<qint64>>("onBytes");  // on channels of 1, 2, 3 and 4 bytes
        QTest::newRow("300/2") << "300/2" << QList<qint64>{1, 300, 0x012C01, 0x012C012C};
        QTest::newRow("255/1") << "255/1" << QList<qint64>{255, 65535, 0xFFFFFF, 0xFFFFFFFF};
        QTest::newRow("128/1") << "128/1" << QList<qint64>{128, 0x8080, 0x808080, 0x80808080};
        QTest::newRow("255/1s") << "255/1s" << QList<qint64>{255, 0xFF00, 0xFF0000, 0xFF000000};
        QTest::newRow("300/2s") << "300/2s" << QList<qint64>{1, 300, 0x012C00, 0x012C0000};
        QTest::newRow("0/1") << "0/1" << QList<qint64>{0, 0, 0, 0};
        QTest::newRow("2949/2") << "2949/2" << QList<qint64>{11, 2949, 0x0B850B, 0x0B850B85};
        QTest::newRow("65535/2") << "65535/2" << QList<qint64>{255, 65535, 0xFFFFFF, 0xFFFFFFFF};
        QTest::newRow("0x123456/3") << "1193046/3" << QList<qint64>{0x12, 0x1234, 0x123456, 0x12345612};
        QTest::newRow("4294967295/4") << "4294967295/4" << QList<qint64>{255, 65535, 0xFFFFFF, 0xFFFFFFFF};
        QTest::newRow("0x01020304/4s") << "16909060/4s" << QList<qint64>{1, 0x0102, 0x010203, 0x01020304};
    }
    void dmxValueOnAChannelOfItsBytes()
    {
        QFETCH(QString, text);
        QFETCH(QList<qint64>, onBytes);
        QString fault = QStringLiteral("left over");
        const auto value = Reader::readDmxValue(text, &fault);
        QVERIFY2(value.has_value(), qPrintable(fault));
        QCOMPARE(fault, QString());
        for (int bytes = 1; bytes <= 4; ++bytes)
            QCOMPARE(qint64(Reader::dmxValueOnChannel(*value, bytes)), onBytes.at(bytes - 1));
    }

    // Texts that are no DMX value: refused with the reason, never cut down to their
    // bytes or wrapped into another value. A text that is no "v/n" pair is no value and
    // no refusal (an attribute left out).
    void dmxValuesRefusedWithTheirReason_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("fault");  // empty: no value, and no refusal
        QTest::newRow("300 in one byte") << "300/1" << "300 does not fit in 1 byte";
        QTest::newRow("65536 in two bytes") << "65536/2" << "65536 does not fit in 2 bytes";
        QTest::newRow("2^32 in four bytes") << "4294967296/4" << "4294967296 does not fit in 4 bytes";
        QTest::newRow("past 64 bits") << "18446744073709551616/4" << "does not fit in 4 bytes";
        QTest::newRow("thirty digits") << "999999999999999999999999999999/2s" << "does not fit in 2 bytes";
        QTest::newRow("negative") << "-1/1" << "negative";
        QTest::newRow("negative shifted") << "-256/2s" << "negative";
        QTest::newRow("plus sign") << "+5/1" << "value is not a number";
        QTest::newRow("blank") << " 5/1" << "value is not a number";
        QTest::newRow("no value") << "/1" << "value is not a number";
        QTest::newRow("hexadecimal") << "0x10/1" << "value is not a number";
        QTest::newRow("no bytes") << "5/0" << "byte count is not 1 to 4";
        QTest::newRow("five bytes") << "5/5" << "byte count is not 1 to 4";
        QTest::newRow("bytes past 64 bits") << "5/18446744073709551617" << "byte count is not 1 to 4";
        QTest::newRow("negative bytes") << "5/-1" << "byte count is not a number";
        QTest::newRow("no byte count") << "5/" << "byte count is not a number";
        QTest::newRow("bare s") << "5/s" << "byte count is not a number";
        QTest::newRow("no pair") << "5" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("three parts") << "1/2/3" << "";
    }
    void dmxValuesRefusedWithTheirReason()
    {
        QFETCH(QString, text);
        QFETCH(QString, fault);
        QString why = QStringLiteral("left over");
        QVERIFY(!Reader::readDmxValue(text, &why).has_value());
        if (fault.isEmpty())
            QCOMPARE(why, QString());
        else
            QVERIFY2(why.contains(fault), qPrintable(why));
    }

    // A description writes each value in the bytes it likes ("300/2", "128/1"); the
    // stand-alone pages show, range and send it on the channel's own resolution, its
    // offsets' count. Towards more bytes a value is byte-mirrored ("v/ns" shifted),
    // towards fewer its lower bytes go; a channel of three or four bytes is driven by
    // its two top ones. Set values, ranges, the channel's maximum and the default it
    // starts at follow the channel, never the byte count the file happened to write.
    void dmxValuesOnTheChannelsResolution_data()
    {
        QTest::addColumn<QString>("offset");
        QTest::addColumn<QString>("from");        // the set's "DMXFrom", also the function's "Default"
        QTest::addColumn<QString>("value");       // the set's value and the channel's start value
        QTest::addColumn<int>("maximum");         // the channel's largest value
        QTest::addColumn<int>("rangeEnd");        // the function's last value
        QTest::newRow("300/2 on an 8-bit channel") << "1" << "300/2" << "1" << 1 << 255;
        QTest::newRow("65535/2 on an 8-bit channel") << "1" << "65535/2" << "255" << 255 << 255;
        QTest::newRow("16777215/3 on an 8-bit channel") << "1" << "16777215/3" << "255" << 255 << 255;
        QTest::newRow("200/1 on an 8-bit channel") << "1" << "200/1" << "200" << 200 << 255;
        QTest::newRow("300/2 on a 16-bit channel") << "1,2" << "300/2" << "300" << 65535 << 65535;
        QTest::newRow("128/1 on a 16-bit channel") << "1,2" << "128/1" << "32896" << 65535 << 65535;
        QTest::newRow("255/1s on a 16-bit channel") << "1,2" << "255/1s" << "65280" << 65535 << 65535;
        QTest::newRow("0/1 on a 16-bit channel") << "1,2" << "0/1" << "0" << 0 << 65535;
        QTest::newRow("300/2 on a 24-bit channel") << "1,2,3" << "300/2" << "300" << 65535 << 65535;
        QTest::newRow("255/1 on a 32-bit channel") << "1,2,3,4" << "255/1" << "65535" << 65535 << 65535;
        QTest::newRow("4294967295/4 on an 8-bit channel") << "1" << "4294967295/4" << "255" << 255 << 255;
    }
    void dmxValuesOnTheChannelsResolution()
    {
        QFETCH(QString, offset);
        QFETCH(QString, from);
        QFETCH(QString, value);
        QFETCH(int, maximum);
        QFETCH(int, rangeEnd);
        const Reader::DmxReading reading = readMode(description(
            mode("Standard", channel(offset, "B.Z.Z", "Base", function("Z", "Zoom", from, set("Far", from))))));
        QVERIFY2(reading.error.isEmpty(), qPrintable(reading.error));
        const StandAlone_Channel &zoom = reading.area.channels.first();
        const StandAlone_ChannelFunction &f = zoom.functions.first();
        QCOMPARE(f.setValues.at(2), value);
        QCOMPARE(f.rangeStart, value.toInt());
        QCOMPARE(f.rangeEnd, rangeEnd);
        QCOMPARE(zoom.maximumValue, maximum);
        QCOMPARE(zoom.value, value);
    }

    // "ModeFrom" and "ModeTo" are values of the mode master: they are compared with the
    // master's value, so they are kept on the master's bytes, whether it comes before
    // or after the channel that names it.
    void modeRangesOnTheMastersBytes_data()
    {
        QTest::addColumn<QString>("masterOffset");
        QTest::addColumn<bool>("masterFirst");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("modeFrom");
        QTest::addColumn<int>("modeTo");
        QTest::newRow("8-bit master before") << "1" << true << "10/1" << "20/1" << 10 << 20;
        QTest::newRow("16-bit master before") << "1,2" << true << "10/1" << "20/1" << 0x0A0A << 0x1414;
        QTest::newRow("16-bit master after") << "3,4" << false << "10/1" << "20/1" << 0x0A0A << 0x1414;
        QTest::newRow("8-bit master, two-byte values") << "3" << false << "2560/2" << "5375/2" << 10 << 20;
        QTest::newRow("16-bit master, shifted") << "1,2" << true << "10/1s" << "20/1s" << 0x0A00 << 0x1400;
        QTest::newRow("refused values") << "1,2" << true << "300/1" << "-1/1" << 0 << 0;
    }
    void modeRangesOnTheMastersBytes()
    {
        QFETCH(QString, masterOffset);
        QFETCH(bool, masterFirst);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(int, modeFrom);
        QFETCH(int, modeTo);
        const QString master =
            channel(masterOffset, "Base_Color.Color.Wheel", "Base", function("Wheel", "Color1", "0/1", set("White", "0/1")));
        const QString dependent = channel(masterFirst ? "5" : "1", "Base_Fx.Fx.Fx", "Base",
                                          function("Fx", "Effects", "0/1", set("Off", "0/1"),
                                                   QStringLiteral("ModeMaster=\"Base_Color\" ModeFrom=\"%1\" "
                                                                  "ModeTo=\"%2\"").arg(from, to)));
        const Reader::DmxReading reading =
            readMode(description(mode("Standard", masterFirst ? master + dependent : dependent + master)));
        QVERIFY2(reading.error.isEmpty(), qPrintable(reading.error));
        int checked = 0;
        for (const StandAlone_Channel &ch : reading.area.channels) {
            if (ch.dmxChannelName != QStringLiteral("Base_Fx"))
                continue;
            QCOMPARE(ch.functions.first().modeFrom, modeFrom);
            QCOMPARE(ch.functions.first().modeTo, modeTo);
            ++checked;
        }
        QVERIFY(checked > 0);
    }

    // A "ModeMaster" links a DMX channel of the mode, or a channel function of one
    // ("Channel.Logical.Function"): either way the master is that channel, and its mode
    // range is kept on that channel's bytes. A link to no channel the mode places has no
    // bytes to be kept on and no channel to follow: it is refused, with why, and the
    // function is kept without a master.
    void modeMasterResolvedInTheMode_data()
    {
        QTest::addColumn<QString>("masterOffset");
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("linked");
        QTest::addColumn<int>("modeFrom");
        QTest::addColumn<int>("modeTo");
        QTest::newRow("channel of the mode") << "1" << "Base_Color" << true << 10 << 20;
        QTest::newRow("channel function of an 8-bit master") << "1" << "Base_Color.Color.Wheel" << true << 10 << 20;
        QTest::newRow("channel function of a 16-bit master")
            << "1,2" << "Base_Color.Color.Wheel" << true << 0x0A0A << 0x1414;
        QTest::newRow("channel outside the mode") << "1,2" << "Base_Gone" << false << 0 << 0;
        QTest::newRow("channel function outside the mode") << "1" << "Base_Gone.Color.Wheel" << false << 0 << 0;
        QTest::newRow("master at a refused offset") << "600" << "Base_Color" << false << 0 << 0;
    }
    void modeMasterResolvedInTheMode()
    {
        QFETCH(QString, masterOffset);
        QFETCH(QString, link);
        QFETCH(bool, linked);
        QFETCH(int, modeFrom);
        QFETCH(int, modeTo);
        const QString master =
            channel(masterOffset, "Base_Color.Color.Wheel", "Base", function("Wheel", "Color1", "0/1", set("White", "0/1")));
        const QString dependent = channel("5", "Base_Fx.Fx.Fx", "Base",
                                          function("Fx", "Effects", "0/1", set("Off", "0/1"),
                                                   QStringLiteral("ModeMaster=\"%1\" ModeFrom=\"10/1\" "
                                                                  "ModeTo=\"20/1\"").arg(link)));
        const qint64 mark = TestLog::mark();
        const Reader::DmxReading reading = readMode(description(mode("Standard", master + dependent)));
        QVERIFY2(reading.error.isEmpty(), qPrintable(reading.error));
        const QList<StandAlone_Channel> &chs = reading.area.channels;
        QCOMPARE(chs.size(), 5);
        const StandAlone_ChannelFunction &fx = chs.at(4).functions.first();
        QCOMPARE(fx.modeFrom, modeFrom);
        QCOMPARE(fx.modeTo, modeTo);
        QCOMPARE(reading.area.modeDependentChannels.contains(4), linked);
        const QStringList lines = QString::fromUtf8(TestLog::since(mark)).split(QLatin1Char('\n'));
        const auto refusal = std::find_if(lines.cbegin(), lines.cend(), [](const QString &line) {
            return line.contains(QLatin1String("refused mode masters"));
        });
        QCOMPARE(refusal != lines.cend(), !linked);
        if (linked) {
            QCOMPARE(fx.modeMaster, link);
            QCOMPARE(chs.at(4).modeMasterChannelIndex, masterOffset == "1" ? 0 : 1);
            QVERIFY(chs.at(0).dependentChannels.contains(QStringLiteral("4")));
        } else {
            // Kept without a master: the editor offers the function as one of no mode.
            QCOMPARE(fx.modeMaster, QString());
            QVERIFY2(refusal->contains(link), qPrintable(*refusal));
            QVERIFY2(refusal->contains(QLatin1String("no DMX channel of the mode")), qPrintable(*refusal));
        }
    }

    // Channel records without sets, with a 16-bit set and with an unknown initial function.
    void channelLimits()
    {
        const QString channels =
            channel("1", "B.Fog.Fog", "Base", function("Fog", "Fog", "0/1"))
            + channel("2,3", "B.Pan.Pan", "Base", function("Pan", "Pan", "0/2", set("Far", "300/2")))
            + channel("4", "B.Tilt.Missing", "Base",
                      function("Tilt", "Tilt", "0/1", set("Up", "12/1"), "Default=\"7/1\""));
        const Reader::DmxReading reading = readMode(description(mode("Standard", channels)));
        QCOMPARE(reading.area.channels.size(), 4);  // Pan's fine byte at index 2
        const StandAlone_Channel &fog = reading.area.channels.at(0);
        QCOMPARE(fog.maximumValue, 0);
        QCOMPARE(fog.functions.first().sets.size(), 4);
        QCOMPARE(fog.functions.first().rangeStart, -1);
        QCOMPARE(fog.value, QStringLiteral("0"));  // its initial function has the default "0/1"
        QCOMPARE(reading.area.channels.at(1).maximumValue, 65535);
        QCOMPARE(reading.area.channels.at(1).functions.first().rangeEnd, 65535);
        const StandAlone_Channel &tilt = reading.area.channels.at(3);
        QCOMPARE(tilt.value, QStringLiteral("0"));
        QCOMPARE(tilt.initialFunctionIndex, 0);
    }

    void initialFunctionAndModeMaster()
    {
        const QString channels =
            channel("1", "Base_Dimmer.Dimmer.Dimmer", "Base", function("Dimmer", "Dimmer", "0/1", set("Open", "0/1")))
            + channel("2", "Base_Color.Color.Wheel", "Base",
                      function("Spin", "ColorSpin", "0/1", set("Stop", "0/1"))
                          + function("Wheel", "Color1", "0/1", set("White", "0/1"), "Default=\"32/1\""))
            + channel("3", "Base_Fx.Fx.Fx", "Base",
                      function("Fx", "Effects", "0/1", set("Off", "0/1"),
                               "ModeMaster=\"Base_Color\" ModeFrom=\"10/1\" ModeTo=\"20/1\""));
        const Reader::DmxReading reading = readMode(description(mode("Standard", channels)));
        const QList<StandAlone_Channel> &chs = reading.area.channels;
        QCOMPARE(chs.size(), 3);
        QCOMPARE(chs.at(1).initialFunctionIndex, 1);
        QCOMPARE(chs.at(1).value, QStringLiteral("32"));
        QCOMPARE(chs.at(1).dmxChannelName, QStringLiteral("Base_Color"));
        QCOMPARE(chs.at(1).dependentChannels, QStringList({"2"}));
        QCOMPARE(chs.at(2).modeMasterChannelIndex, 1);
        QCOMPARE(chs.at(2).functions.first().modeFrom, 10);
        QCOMPARE(chs.at(2).functions.first().modeTo, 20);
        QVERIFY(reading.area.modeDependentChannels.contains(2));
        QVERIFY(reading.area.modeMasterChannels.contains(1));
        QCOMPARE(reading.area.modeMasterChannels.size(), 1);
    }

    // Slot index 0 selects no slot: grey, no image. Slot 1 carries the wheel's
    // colour and image; a media name that climbs out gives no image.
    void wheelSlots()
    {
        const QString wheels = QStringLiteral(
            "<Wheel Name=\"Gobo1\"><Slot Name=\"Open\" Color=\"0.3127,0.3290,100\" MediaFileName=\"open\"/>"
            "<Slot Name=\"Out\" Color=\"0.64,0.33,21.26\" MediaFileName=\"../../secret\"/><Slot Name=\"\"/></Wheel>");
        const QString sets = set("None", "0/1", "WheelSlotIndex=\"0\"") + set("Open", "10/1", "WheelSlotIndex=\"1\"")
                             + set("Out", "20/1", "WheelSlotIndex=\"2\"") + set("Far", "30/1", "WheelSlotIndex=\"9\"");
        const QByteArray xml = description(
            mode("Standard",
                 channel("1", "B.Gobo.Gobo", "Base", function("Gobo", "Gobo1", "0/1", sets, "Wheel=\"Gobo1\""))),
            baseGeometries, wheels);
        const QString folder = folderWith(xml);
        writeFile(folder + "/wheels/open.png", GdtfBuilder::picture(32, 32));
        const Reader::DmxReading reading = Reader::readDmxMode(folder, 1, {"Standard"});
        const StandAlone_ChannelFunction &f = reading.area.channels.first().functions.first();
        QCOMPARE(f.setColours.mid(2, 4), QStringList({"grey", "#ffffff", "#ff0000", "grey"}));
        const QString openImage = QUrl::fromLocalFile(folder + "/wheels/open.png").toString();
        QVERIFY(openImage.startsWith("file:///"));
        QCOMPARE(f.setImages.mid(2, 4), QStringList({"", openImage, "", ""}));
        QCOMPARE(f.sets.at(3).slotName, QStringLiteral("Open"));

        const Reader::ViewReading view = Reader::readView(folder, "Maker@Spot@1");
        QCOMPARE(view.view.wheelNames, QStringList({"Gobo1"}));
        QCOMPARE(view.view.wheelSlotNames, QList<QStringList>({{"Open", "Out"}}));
        QCOMPARE(view.view.wheelSlotColours, QList<QStringList>({{"#ffffff", "#ff0000"}}));
        QCOMPARE(view.view.wheelSlotImages, QList<QStringList>({{openImage, ""}}));
    }

    // A geometry referenced twice with breaks 1 and 5: every channel on it twice,
    // named after the reference.
    void geometryReferences()
    {
        const QString geometries = QStringLiteral(
            "<Geometries><Geometry Name=\"Base\"><Axis Name=\"Yoke\">"
            "<GeometryReference Name=\"Cell1\" Geometry=\"Cell\"><Break DMXOffset=\"1\" DMXBreak=\"1\"/></GeometryReference>"
            "<GeometryReference Name=\"Cell2\" Geometry=\"Cell\"><Break DMXOffset=\"5\" DMXBreak=\"1\"/></GeometryReference>"
            "</Axis></Geometry><Geometry Name=\"Cell\"/></Geometries>");
        const QString channels = channel("1", "Cell_Dimmer.Dimmer.Dimmer", "Cell",
                                         function("Dimmer", "Dimmer", "0/1", set("Open", "0/1")));
        const QString folder = folderWith(description(mode("Standard", channels), geometries));
        const Reader::DmxReading reading = Reader::readDmxMode(folder, 1, {"Standard"});
        // Each copy lies at its own slot (scenes send record k to slot k + 1); the slots
        // between them are filled as the slots before any channel are.
        QCOMPARE(reading.area.channelNames,
                 QStringList({"Dimmer Cell1", "Dimmer Cell2", "Dimmer Cell2", "Dimmer Cell2", "Dimmer Cell2"}));
        QCOMPARE(reading.area.channels.at(0).channelNumber, QStringLiteral("0"));
        QCOMPARE(reading.area.channels.at(4).channelNumber, QStringLiteral("4"));
        QCOMPARE(reading.geometries.reverse.value("Base").value("Cell"), QStringList({"Cell1", "Cell2"}));
        QCOMPARE(reading.geometries.references.value("Yoke").value("Cell2"), qMakePair(QStringLiteral("Cell"), 5));
        QVERIFY(reading.geometries.references.value("Cell").contains(QString()));

        const Reader::ViewReading view = Reader::readView(folder, "Maker@Spot@1");
        QCOMPARE(view.view.channelNumbers.value("Standard"), QStringList({"001", "005"}));
        QCOMPARE(view.view.channelNames.value("Standard"), QStringList({"Dimmer Cell1", "Dimmer Cell2"}));
        QCOMPARE(view.view.channelCounts, QList<qint32>({5}));

        // Geometries read again between modes: the later mode is laid out on them.
        const QString again = QStringLiteral(
            "<Geometries><Geometry Name=\"Base\"><GeometryReference Name=\"Cell9\" Geometry=\"Cell\">"
            "<Break DMXOffset=\"2\" DMXBreak=\"1\"/></GeometryReference></Geometry><Geometry Name=\"Cell\"/>"
            "</Geometries>");
        const Reader::ViewReading second = Reader::readView(
            folderWith(description(mode("Standard", channels) + again + mode("Second", channels), geometries)), "x");
        QCOMPARE(second.view.channelNames.value("Standard"), QStringList({"Dimmer Cell1", "Dimmer Cell2"}));
        QCOMPARE(second.view.channelNames.value("Second"), QStringList({"Dimmer Cell9"}));
        QCOMPARE(second.view.channelNumbers.value("Second"), QStringList({"002"}));
    }

    void viewOfAWholeDescription()
    {
        const QString extended =
            dimmer + channel("2,3", "B.Pan.Pan", "Base", function("Pan", "Pan", "0/2", set("Left", "0/2")));
        const QString protocols = QStringLiteral("<FTRDM ManufacturerID=\"0x7FF4\" DeviceModelID=\"0x00A3\"/>");
        const QString folder =
            folderWith(description(mode("Standard", dimmer) + mode("Extended", extended), baseGeometries, {}, protocols));
        QFile png(folder + "/thumbnail.png");
        QVERIFY(png.open(QIODevice::WriteOnly));
        QVERIFY(png.write(GdtfBuilder::picture()) > 0);
        png.close();

        const Reader::ViewReading reading = Reader::readView(folder, "Maker@Spot@1");
        QVERIFY2(reading.error.isEmpty(), qPrintable(reading.error));
        const gdtfModelViewStruct &view = reading.view;
        QCOMPARE(view.name, QStringLiteral("Maker@Spot@1"));
        QCOMPARE(reading.fixtureTypeName, QStringLiteral("Spot"));
        QCOMPARE(view.modeNames, QStringList({"Standard", "Extended"}));
        QCOMPARE(view.modeDescriptions, QStringList({"Standard description", "Extended description"}));
        QCOMPARE(view.channelCounts, QList<qint32>({1, 3}));
        QCOMPARE(view.channelNumbers.value("Extended"), QStringList({"001", "002"}));
        QCOMPARE(view.channelNames.value("Extended"), QStringList({"Dimmer", "Pan"}));
        QCOMPARE(view.modeGeometries.value("EXTENDED"), QStringLiteral("Base"));
        QCOMPARE(reading.modeDescriptions.value("STANDARD"), QStringLiteral("Standard description"));
        QCOMPARE(view.topImage, QUrl::fromLocalFile(folder + "/thumbnail.png").toString());
        QCOMPARE(view.bottomImage, QString());
        QVERIFY(reading.hasRdm);
        QCOMPARE(view.deviceModel, QStringLiteral("0x00A3"));
        QCOMPARE(reading.modeLabels, QStringList({"0: Extended 3ch", "1: Standard 1ch"}));
    }

    // Device models are compared as numbers: lower case and leading zeros link.
    void rdmLinks_data()
    {
        QTest::addColumn<QString>("protocols");
        QTest::addColumn<QList<quint16>>("models");
        QTest::newRow("none") << QString() << QList<quint16>();
        QTest::newRow("lower case, leading zeros") << "<FTRDM ManufacturerID=\"0x7ff4\" DeviceModelID=\"0x00a3\"/>"
                                                   << QList<quint16>({0xA3});
        QTest::newRow("other maker") << "<FTRDM ManufacturerID=\"0x1234\" DeviceModelID=\"0x00A3\"/>"
                                     << QList<quint16>();
        QTest::newRow("two, wider than 16 bits skipped")
            << "<FTRDM ManufacturerID=\"0x7FF4\" DeviceModelID=\"0x1F04\"/>"
               "<FTRDM ManufacturerID=\"0x7FF4\" DeviceModelID=\"0x10000\"/>"
               "<FTRDM ManufacturerID=\"0x7FF4\" DeviceModelID=\"0xA3\"/>"
            << QList<quint16>({0x1F04, 0xA3});
    }
    void rdmLinks()
    {
        QFETCH(QString, protocols);
        QFETCH(QList<quint16>, models);
        const QString folder = folderWith(description(mode("Standard", dimmer), baseGeometries, {}, protocols));
        QList<quint16> found;
        for (const Reader::RdmLink &link : Reader::readRdmLinks(folder + "/description.xml"))
            found.append(link.deviceModel);
        QCOMPARE(found, models);
        QCOMPARE(Reader::readView(folder, "x").hasRdm, !protocols.isEmpty());
        if (protocols.isEmpty())
            QCOMPARE(Reader::readView(folder, "x").view.deviceModel, QString());
    }

    // An RDM entry listed again (the same maker and device model, compared as numbers)
    // says nothing new: the first one stands, for the links and for the viewer (its
    // device model and the modes its labels name), and the repeat is logged.
    void repeatedRdmEntriesFirstWins_data()
    {
        QTest::addColumn<QString>("first");  // after the mode "Standard"
        QTest::addColumn<QString>("later");  // after the mode "Second"
        QTest::addColumn<QList<quint16>>("links");
        QTest::addColumn<QString>("viewModel");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<int>("repeats");
        const auto rdm = [](const QString &maker, const QString &model) {
            return QStringLiteral("<FTRDM ManufacturerID=\"%1\" DeviceModelID=\"%2\"/>").arg(maker, model);
        };
        const QStringList standardOnly({"0: Standard 1ch"});
        const QStringList both({"0: Second 1ch", "1: Standard 1ch"});
        QTest::newRow("the same model twice") << rdm("0x7FF4", "0xA3") << rdm("0x7ff4", "0x00a3")
                                              << QList<quint16>({0xA3}) << "0xA3" << standardOnly << 1;
        QTest::newRow("another model between") << rdm("0x7FF4", "0xA3") + rdm("0x7FF4", "0x1F04")
                                               << rdm("0x7FF4", "163") << QList<quint16>({0xA3, 0x1F04}) << "0x1F04"
                                               << standardOnly << 1;
        QTest::newRow("an unreadable model twice") << rdm("0x7FF4", "model") << rdm("0x7FF4", "model")
                                                   << QList<quint16>() << "model" << standardOnly << 1;
        QTest::newRow("one model of two makers") << rdm("0x7FF4", "0xA3") << rdm("0x1234", "0xA3")
                                                 << QList<quint16>({0xA3}) << "0xA3" << both << 0;
    }
    void repeatedRdmEntriesFirstWins()
    {
        QFETCH(QString, first);
        QFETCH(QString, later);
        QFETCH(QList<quint16>, links);
        QFETCH(QString, viewModel);
        QFETCH(QStringList, labels);
        QFETCH(int, repeats);
        const QString folder =
            folderWith(description(mode("Standard", dimmer) + first + mode("Second", dimmer) + later));

        qint64 mark = TestLog::mark();
        QList<quint16> found;
        for (const Reader::RdmLink &link : Reader::readRdmLinks(folder + "/description.xml"))
            found.append(link.deviceModel);
        QCOMPARE(found, links);
        QCOMPARE(QString::fromUtf8(TestLog::since(mark)).count("repeated RDM entry"), repeats);

        mark = TestLog::mark();
        const Reader::ViewReading view = Reader::readView(folder, "Maker@Spot@1");
        QVERIFY2(view.error.isEmpty(), qPrintable(view.error));
        QCOMPARE(view.view.deviceModel, viewModel);
        QCOMPARE(view.modeLabels, labels);
        QCOMPARE(QString::fromUtf8(TestLog::since(mark)).count("repeated RDM entry"), repeats);
    }

    // Every log line of the reader quotes what it names (a folder, a mode, a reference,
    // an offset) escaped: a name with a line break cannot fake a line of its own.
    void logLinesQuoteNamesEscaped()
    {
        const QString marker = QStringLiteral("[INFO] forged");
        const QString crafted = QStringLiteral("Maker@Spot@9\n") + marker;
        const QString escaped = QStringLiteral("Maker@Spot@9\\n") + marker;
        const QString folder = m_dir.filePath(crafted);
        const QString refused = channel("0", "B.Z.Z", "Base", function("Z", "Zoom", "0/1"));
        const QString geometries = QStringLiteral(
            "<Geometries><Geometry Name=\"Base\"><GeometryReference Name=\"Maker@Spot@9&#10;[INFO] forged\" "
            "Geometry=\"Cell\"><Break DMXOffset=\"9999\" DMXBreak=\"1\"/></GeometryReference></Geometry>"
            "<Geometry Name=\"Cell\"/></Geometries>");
        QVERIFY(GdtfBuilder()
                    .description(description(mode("Maker@Spot@9&#10;[INFO] forged", dimmer + refused), geometries,
                                             "<Wheel Name=\"W\"><Slot Name=\"S\" MediaFileName=\"s\"/></Wheel>"))
                    .file("thumbnail.png", "not a picture")
                    .writeFolder(folder));
        const QString missing = m_dir.filePath(crafted + "-missing");

        const QList<QPair<const char *, std::function<void()>>> readings = {
            {"a whole description", [&] { Reader::readView(folder, crafted); }},
            {"a DMX mode", [&] { Reader::readDmxMode(folder, 1, {"Maker@Spot@9\n[INFO] forged"}); }},
            {"a missing folder", [&] { Reader::readView(missing, crafted); }},
            {"a missing description", [&] { Reader::readDmxMode(missing, 1, {"Standard"}); }},
            {"links of a missing description", [&] { Reader::readRdmLinks(missing + "/description.xml"); }},
            {"links of no description", [&] { Reader::readRdmLinks(missing); }},
        };
        for (const auto &[what, read] : readings) {
            const qint64 mark = TestLog::mark();
            read();
            const QByteArray log = TestLog::since(mark);
            QVERIFY2(log.contains(escaped.toUtf8()), what);
            QVERIFY2(TestLog::brokenLines(log, marker).isEmpty(),
                     qPrintable(what + QStringLiteral(": ") + TestLog::brokenLines(log, marker).join('\n')));
        }
    }

    // A reading's refusals quote the mode or reference a refused channel or break belongs
    // to: a name of many kilobytes is quoted shortened, so the log grows with the file,
    // not with its refusals times its names.
    void logOfAReadingFollowsTheFile_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("modeName");
        const QString longName = QStringLiteral("N").repeated(50000);
        const QString refused = channel("0", "B.Z.Z", "Base", function("Z", "Zoom", "0/1"));
        QTest::newRow("a long mode name over refused channels")
            << description(mode(longName, dimmer + refused.repeated(100))) << longName;
        QTest::newRow("a long reference name over refused breaks")
            << description(mode("Standard", dimmer),
                           QStringLiteral("<Geometries><Geometry Name=\"Base\"><GeometryReference Name=\"%1\" "
                                          "Geometry=\"Cell\">%2</GeometryReference></Geometry><Geometry Name=\"Cell\"/>"
                                          "</Geometries>")
                               .arg(longName, QStringLiteral("<Break DMXOffset=\"9999\" DMXBreak=\"1\"/>").repeated(100)))
            << "Standard";
    }
    void logOfAReadingFollowsTheFile()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, modeName);
        const QString folder = folderWith(xml);
        const qint64 mark = TestLog::mark();
        QVERIFY(Reader::readView(folder, "Maker@Spot@1").error.isEmpty());
        QVERIFY(Reader::readDmxMode(folder, 1, {modeName}).modeFound);
        const qint64 logged = TestLog::since(mark).size();
        QVERIFY2(logged < xml.size(), qPrintable(QStringLiteral("%1 bytes logged for a file of %2").arg(logged).arg(xml.size())));
    }

    // What a reading refuses (channels at offsets outside the universe, break offsets,
    // channel positions laid out past the universe, wheel slot pictures) is logged once
    // per kind and reading, with its count and the first few of them: a crafted file of
    // thousands of refusals cannot fill the log with a line for each.
    void refusalsLoggedOncePerReading_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("count");    // refusals of each reading
        QTest::addColumn<QString>("first"); // the first one, quoted in the line

        QString offsets;
        for (int i = 0; i < 300; ++i)
            offsets += channel(QString::number(1000 + i), "B.Z.Z", "Base", function("Z", "Zoom", "0/1"));
        QTest::newRow("channels outside the universe")
            << description(mode("Standard", dimmer + offsets)) << "refused DMX offsets" << 300 << "1000";

        QString breaks;
        for (int i = 0; i < 300; ++i)
            breaks += QStringLiteral("<Break DMXOffset=\"%1\" DMXBreak=\"1\"/>").arg(9000 + i);
        QTest::newRow("break offsets outside the universe")
            << description(mode("Standard", dimmer),
                           "<Geometries><Geometry Name=\"Base\"><GeometryReference Name=\"R\" Geometry=\"Cell\">"
                               + breaks + "</GeometryReference></Geometry><Geometry Name=\"Cell\"/></Geometries>")
            << "refused break offsets" << 300 << "9000";

        // Channels 1 to 300 on a geometry repeated at offset 400: 114 to 300 would lie
        // past channel 512.
        QString onCell;
        for (int c = 1; c <= 300; ++c)
            onCell += channel(QString::number(c), "C.D.D", "Cell", function("D", "Dimmer", "0/1"));
        QTest::newRow("channel positions past the universe")
            << description(mode("Standard", onCell),
                           "<Geometries><Geometry Name=\"Base\"><GeometryReference Name=\"R\" Geometry=\"Cell\">"
                           "<Break DMXOffset=\"400\" DMXBreak=\"1\"/></GeometryReference></Geometry>"
                           "<Geometry Name=\"Cell\"/></Geometries>")
            << "refused channel positions outside the universe" << 187 << "R";

        QString slotList;
        for (int i = 0; i < 300; ++i)
            slotList += QStringLiteral("<Slot Name=\"S%1\" MediaFileName=\"missing%1\"/>").arg(i);
        QTest::newRow("missing wheel slot pictures")
            << description(mode("Standard", dimmer), baseGeometries, "<Wheel Name=\"W\">" + slotList + "</Wheel>")
            << "refused wheel slot pictures" << 300 << "wheels/missing0.png";
    }
    void refusalsLoggedOncePerReading()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, kind);
        QFETCH(int, count);
        QFETCH(QString, first);
        const QString folder = folderWith(xml);
        const QList<QPair<const char *, std::function<QString()>>> readings = {
            {"a whole description", [&] { return Reader::readView(folder, "Maker@Spot@1").error; }},
            {"a DMX mode", [&] { return Reader::readDmxMode(folder, 1, {"Standard"}).error; }},
        };
        for (const auto &[what, read] : readings) {
            const qint64 mark = TestLog::mark();
            const QString error = read();
            QVERIFY2(error.isEmpty(), qPrintable(error));
            const QStringList lines = QString::fromUtf8(TestLog::since(mark)).split(QLatin1Char('\n'));
            QStringList told;
            for (const QString &line : lines) {
                if (line.contains(kind))
                    told.append(line);
            }
            QVERIFY2(told.size() == 1, qPrintable(QStringLiteral("%1: %2 lines").arg(what).arg(told.size())));
            QVERIFY2(told.first().contains(QStringLiteral("%1 in all").arg(count)), qPrintable(told.first()));
            QVERIFY2(told.first().contains(first), qPrintable(told.first()));
            QVERIFY2(told.first().contains(folder), qPrintable(told.first()));
            QVERIFY2(told.first().size() < 2000, qPrintable(told.first()));
        }
        // The file is read, but not whole: the reading says what it left out, so that
        // the page can tell the user, not only the log.
        const Reader::ViewReading view = Reader::readView(folder, "Maker@Spot@1");
        QCOMPARE(view.leftOut, QStringLiteral("%1 %2").arg(count).arg(kind));
    }

    // A channel laid out on geometry references takes a name per position, its own
    // and the reference's. Copied for each position, a long name on hundreds of
    // references, or long reference names under many modes, would cost hundreds of
    // times their size: the names laid out in one reading are capped.
    void laidOutNamesBoundedByTheFile_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("viewFault");
        QTest::addColumn<QString>("modeFault");
        const auto references = [](int count, const QString &prefix) {
            QString xml = QStringLiteral("<Geometries><Geometry Name=\"Base\">");
            for (int i = 0; i < count; ++i)
                xml += QStringLiteral("<GeometryReference Name=\"%1%2\" Geometry=\"Cell\"><Break DMXOffset=\"%2\" "
                                      "DMXBreak=\"1\"/></GeometryReference>")
                           .arg(prefix)
                           .arg(i + 1);
            return xml + QStringLiteral("</Geometry><Geometry Name=\"Cell\"/></Geometries>");
        };
        const QString fault = QStringLiteral("characters of channel names on geometry references");
        const QString longAttribute = QStringLiteral("A").repeated(20000);
        QTest::newRow("a long attribute on 512 references")
            << description(mode("Standard", channel("1", "C.D.D", "Cell", function("D", longAttribute, "0/1"))),
                           references(512, "R"))
            << fault << fault;
        const auto modes = [](int count) {
            QString xml;
            for (int m = 0; m < count; ++m)
                xml += mode(m == 0 ? QStringLiteral("Standard") : QStringLiteral("M%1").arg(m),
                            channel("1", "C.D.D", "Cell", function("D", "Dimmer", "0/1")));
            return xml;
        };
        QTest::newRow("long reference names under 100 modes")
            << description(modes(100), references(512, QStringLiteral("R").repeated(400))) << fault << QString();
        QTest::newRow("short names under 20 modes")
            << description(modes(20), references(512, "Pixel ")) << QString() << QString();
    }
    void laidOutNamesBoundedByTheFile()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, viewFault);
        QFETCH(QString, modeFault);
        const QString folder = folderWith(xml);
        const auto characters = [](const QStringList &names) {
            qint64 count = 0;
            for (const QString &name : names)
                count += name.size();
            return count;
        };
        const Reader::ViewReading view = Reader::readView(folder, "Maker@Spot@1");
        QVERIFY2(viewFault.isEmpty() ? view.error.isEmpty() : view.error.contains(viewFault), qPrintable(view.error));
        qint64 viewed = 0;
        for (const QStringList &names : view.view.channelNames)
            viewed += characters(names);
        // A refused file is not shown: what was read before the refusal is dropped.
        QVERIFY2(!view.error.isEmpty() || viewed <= 8 * xml.size(), qPrintable(QStringLiteral("%1 characters for %2 bytes").arg(viewed).arg(xml.size())));
        const Reader::DmxReading reading = Reader::readDmxMode(folder, 1, {"Standard"});
        QVERIFY2(modeFault.isEmpty() ? reading.error.isEmpty() : reading.error.contains(modeFault),
                 qPrintable(reading.error));
        const qint64 read = characters(reading.area.channelNames);
        QVERIFY2(!reading.error.isEmpty() || read <= 8 * xml.size(), qPrintable(QStringLiteral("%1 characters for %2 bytes").arg(read).arg(xml.size())));
        if (viewFault.isEmpty())
            QCOMPARE(view.view.channelNames.value("Standard").size(), 512);
        if (modeFault.isEmpty())
            QCOMPARE(reading.area.channelNames.size(), 512);
    }

    void rdmLinksNeedTheDescriptionPath()
    {
        const QString folder = folderWith(description(
            mode("Standard", dimmer), baseGeometries, {}, "<FTRDM ManufacturerID=\"0x7FF4\" DeviceModelID=\"0xA3\"/>"));
        QVERIFY(QFile::copy(folder + "/description.xml", folder + "/description.xml.bak"));
        QCOMPARE(Reader::readRdmLinks(folder + "/description.xml.bak").size(), 0);
        QCOMPARE(Reader::readRdmLinks(folder).size(), 0);
        QCOMPARE(Reader::readRdmLinks(folder + "/description.xml").size(), 1);
    }

    // A thumbnail is offered to the page only when it can be shown at a bounded cost:
    // the page decodes it whole before it scales it down, and an SVG's document goes
    // to a parser that expands what a declared entity names. Anything else is left out
    // (the fixture itself is still read) and logged with the file's path.
    void thumbnailsOnlyWhenShowable_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<qint64>("byteLimit");  // 0 for the default
        QTest::addColumn<bool>("offered");

        const auto png = &GdtfBuilder::picture;
        const QByteArray svg = "<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" "
                               "height=\"10\"><rect width=\"10\" height=\"10\"/></svg>";
        const QByteArray bomb =
            "<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaa\">"
            "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><text>&c;&c;&c;</text></svg>";
        QTest::newRow("png") << "thumbnail.png" << png(64, 48) << qint64(0) << true;
        QTest::newRow("png of 60000 x 60000 pixels") << "thumbnail.png" << png(60000, 60000) << qint64(0) << false;
        QTest::newRow("png of 20000 x 1000 pixels") << "thumbnail.png" << png(20000, 1000) << qint64(0) << false;
        QTest::newRow("png not an image") << "thumbnail.png" << QByteArray("<html>not a picture</html>")
                                          << qint64(0) << false;
        QTest::newRow("png empty") << "thumbnail.png" << QByteArray() << qint64(0) << false;
        QTest::newRow("png over the byte limit") << "thumbnail.png" << png(64, 48) << qint64(16) << false;
        QTest::newRow("svg") << "thumbnail.svg" << svg << qint64(0) << true;
        QTest::newRow("svg declaring entities") << "thumbnail.svg" << bomb << qint64(0) << false;
        QTest::newRow("svg compressed") << "thumbnail.svg" << QByteArray("\x1f\x8b\x08\x00\x00\x00\x00\x00", 8)
                                        << qint64(0) << false;
        QTest::newRow("svg not XML") << "thumbnail.svg" << QByteArray("\x89PNG\r\n\x1a\n<<<>>>") << qint64(0) << false;
        QTest::newRow("svg over the byte limit") << "thumbnail.svg" << svg << qint64(16) << false;
    }

    void thumbnailsOnlyWhenShowable()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(qint64, byteLimit);
        QFETCH(bool, offered);
        const QString folder = folderWith(description(mode("Standard", dimmer)));
        QFile thumbnail(folder + "/" + file);
        QVERIFY(thumbnail.open(QIODevice::WriteOnly));
        QCOMPARE(thumbnail.write(content), content.size());
        thumbnail.close();
        GdtfLimits limits;
        if (byteLimit > 0)
            limits.maxThumbnailBytes = byteLimit;

        const Reader::ViewReading reading = Reader::readView(folder, "Maker@Spot@1", limits);
        QVERIFY2(reading.error.isEmpty(), qPrintable(reading.error));
        QCOMPARE(reading.view.modeNames, QStringList({"Standard"}));
        const QString url = QUrl::fromLocalFile(folder + "/" + file).toString();
        const QString shown = file.endsWith(".png") ? reading.view.topImage : reading.view.bottomImage;
        QCOMPARE(shown, offered ? url : QString());
        QCOMPARE(reading.leftOut, offered ? QString() : QStringLiteral("1 refused thumbnails"));
    }

    // A wheel slot's picture reaches the page (the GDTF page's wheels, the stand-alone
    // editor's sets) under the thumbnails' check: a picture that cannot be shown at a
    // bounded cost, or is not there, is left out and the slot shows its colour. Slots
    // that share a picture have it checked, and a refusal logged, once.
    void wheelSlotPicturesOnlyWhenShowable_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("written");
        QTest::addColumn<qint64>("byteLimit");  // 0 for the default
        QTest::addColumn<bool>("offered");

        const auto png = &GdtfBuilder::picture;
        QTest::newRow("png") << png(64, 48) << true << qint64(0) << true;
        QTest::newRow("png of 60000 x 60000 pixels") << png(60000, 60000) << true << qint64(0) << false;
        QTest::newRow("png of 20000 x 1000 pixels") << png(20000, 1000) << true << qint64(0) << false;
        QTest::newRow("not a picture") << QByteArray("<html>not a picture</html>") << true << qint64(0) << false;
        QTest::newRow("an svg document") << QByteArray("<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\" "
                                                       "width=\"60000\" height=\"60000\"/>")
                                         << true << qint64(0) << false;
        QTest::newRow("empty") << QByteArray() << true << qint64(0) << false;
        QTest::newRow("over the byte limit") << png(64, 48) << true << qint64(16) << false;
        QTest::newRow("missing") << QByteArray() << false << qint64(0) << false;
    }

    void wheelSlotPicturesOnlyWhenShowable()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, written);
        QFETCH(qint64, byteLimit);
        QFETCH(bool, offered);
        const QString wheels = QStringLiteral(
            "<Wheel Name=\"Gobo1\"><Slot Name=\"Open\" Color=\"0.3127,0.3290,100\" MediaFileName=\"open\"/>"
            "<Slot Name=\"Again\" Color=\"0.64,0.33,21.26\" MediaFileName=\"open\"/></Wheel>");
        const QString sets = set("Open", "0/1", "WheelSlotIndex=\"1\"") + set("Again", "128/1", "WheelSlotIndex=\"2\"");
        const QString folder = folderWith(description(
            mode("Standard",
                 channel("1", "B.Gobo.Gobo", "Base", function("Gobo", "Gobo1", "0/1", sets, "Wheel=\"Gobo1\""))),
            baseGeometries, wheels));
        if (written)
            writeFile(folder + "/wheels/open.png", content);
        GdtfLimits limits;
        if (byteLimit > 0)
            limits.maxThumbnailBytes = byteLimit;
        const QString url = offered ? QUrl::fromLocalFile(folder + "/wheels/open.png").toString() : QString();

        const qint64 mark = TestLog::mark();
        const Reader::ViewReading view = Reader::readView(folder, "Maker@Spot@1", limits);
        QVERIFY2(view.error.isEmpty(), qPrintable(view.error));
        QCOMPARE(view.view.wheelSlotNames, QList<QStringList>({{"Open", "Again"}}));
        QCOMPARE(view.view.wheelSlotImages, QList<QStringList>({{url, url}}));
        QCOMPARE(view.view.wheelSlotColours, QList<QStringList>({{"#ffffff", "#ff0000"}}));
        const QString log = QString::fromUtf8(TestLog::since(mark));
        QCOMPARE(log.count(folder + "/wheels/open.png"), offered ? 0 : 1);

        const Reader::DmxReading reading = Reader::readDmxMode(folder, 1, {"Standard"}, limits);
        QVERIFY2(reading.error.isEmpty(), qPrintable(reading.error));
        QCOMPARE(reading.area.channels.first().functions.first().setImages.mid(2, 2), QStringList({url, url}));
    }

    // Hostile descriptions end refused or partial, never hang or grow without bound.
    void hostileDescriptions_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<int>("channels");      // channels the mode reading keeps
        QTest::addColumn<QString>("fault");     // part of the reading's fault, empty for none
        const QByteArray good = description(mode("Standard", dimmer + channel("2", "B.Z.Z", "Base",
                                                                             function("Z", "Zoom", "0/1", set("W", "0/1")))));
        const qsizetype cut = good.indexOf("Offset=\"2\"");
        QTest::newRow("truncated") << good.left(cut) << 1 << QString("Premature end");
        QTest::newRow("truncated in a tag") << good.left(good.indexOf("<DMXChannel") + 5) << 0 << QString("Premature end");
        const QByteArray bomb =
            "<?xml version=\"1.0\"?><!DOCTYPE GDTF [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaa\">"
            "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
            "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">]>"
            "<GDTF><FixtureType Name=\"&e;&e;&e;&e;\"><DMXModes>"
            + mode("Standard", dimmer).toUtf8() + "</DMXModes></FixtureType></GDTF>";
        QTest::newRow("entity bomb") << bomb << 0 << QString("document type");
        QTest::newRow("huge offset") << description(mode("Standard", channel("99999999", "B.Z.Z", "Base",
                                                                             function("Z", "Zoom", "0/1"))
                                                                     + dimmer))
                                     << 1 << QString();
        QTest::newRow("offset past the universe")
            << description(mode("Standard", channel("512,513", "B.Z.Z", "Base", function("Z", "Zoom", "0/1"))))
            << 0 << QString();
        QTest::newRow("negative offset")
            << description(mode("Standard", channel("-3", "B.Z.Z", "Base", function("Z", "Zoom", "0/1")))) << 0
            << QString();
        const QString hugeBreak = QStringLiteral(
            "<Geometries><Geometry Name=\"Base\"><GeometryReference Name=\"C1\" Geometry=\"Cell\">"
            "<Break DMXOffset=\"2147483647\" DMXBreak=\"1\"/></GeometryReference></Geometry><Geometry Name=\"Cell\"/>"
            "</Geometries>");
        QTest::newRow("huge break")
            << description(mode("Standard", channel("1", "C.D.D", "Cell", function("D", "Dimmer", "0/1"))), hugeBreak)
            << 0 << QString();
        // References are looked up, never followed: one that names the geometry it
        // stands in, or a mode master that names its own channel, is one more entry.
        const QString loop = QStringLiteral(
            "<Geometries><Geometry Name=\"Base\"><GeometryReference Name=\"R1\" Geometry=\"Base\">"
            "<Break DMXOffset=\"1\" DMXBreak=\"1\"/></GeometryReference></Geometry></Geometries>");
        QTest::newRow("reference to its own geometry")
            << description(mode("Standard", channel("1", "Base_D.D.D", "Base", function("D", "Dimmer", "0/1"))), loop)
            << 1 << QString();
        QTest::newRow("mode master naming its own channel")
            << description(mode("Standard", channel("1", "Base_D.D.D", "Base",
                                                    function("D", "Dimmer", "0/1", {},
                                                             "ModeMaster=\"Base_D\" ModeFrom=\"0/1\" ModeTo=\"255/1\""))))
            << 1 << QString();
        QTest::newRow("unknown and missing nodes")
            << QByteArray("<?xml version=\"1.0\"?><GDTF><Unknown><DMXMode Name=\"Other\"/></Unknown>"
                          "<DMXMode Name=\"Standard\" Geometry=\"Base\"><DMXChannels><DMXChannel Offset=\"1\">"
                          "<Strange/><LogicalChannel><ChannelFunction Name=\"D\" OriginalAttribute=\"Dim\">"
                          "<ChannelSet/></ChannelFunction></LogicalChannel></DMXChannel></DMXChannels></DMXMode></GDTF>")
            << 1 << QString();
        // The parser compares each attribute of an element with every other one, and
        // looks each element up through every namespace declared around it.
        const auto widened = [&good](const QByteArray &element, const QByteArray &prefix, int count) {
            QByteArray list;
            for (int i = 0; i < count; ++i)
                list += " " + prefix + QByteArray::number(i) + "=\"u\"";
            QByteArray xml = good;
            return xml.insert(xml.indexOf("<" + element) + 1 + element.size(), list);
        };
        QTest::newRow("5000 attributes on one element")
            << widened("FixtureType", "a", 5000) << 0 << QString("more than 64 attributes");
        // Declarations stay in scope inside the element that makes them: 100 nested
        // elements of 50 each put 5,000 in front of every element within.
        QByteArray nested = good;
        const qsizetype body = nested.indexOf("<FixtureType");
        QByteArray open;
        for (int level = 0; level < 100; ++level) {
            open += "<Scope";
            for (int i = 0; i < 50; ++i)
                open += " xmlns:n" + QByteArray::number(level) + "_" + QByteArray::number(i) + "=\"u\"";
            open += ">";
        }
        nested.insert(nested.indexOf("</GDTF>"), QByteArray("</Scope>").repeated(100));
        nested.insert(body, open);
        QTest::newRow("5000 namespace declarations in scope")
            << nested << 0 << QString("more than 64 namespace declarations");
        QTest::newRow("no modes") << QByteArray("<?xml version=\"1.0\"?><GDTF><FixtureType Name=\"x\"/></GDTF>") << 0
                                  << QString();
        QTest::newRow("not XML") << QByteArray("\x89PNG\r\n\x1a\n garbage <<<>>>") << 0 << QString("incorrectly encoded");
    }
    void hostileDescriptions()
    {
        QFETCH(QByteArray, xml);
        QFETCH(int, channels);
        QFETCH(QString, fault);
        const QString folder = folderWith(xml);
        const Reader::DmxReading reading = Reader::readDmxMode(folder, 1, {"Standard"});
        QCOMPARE(reading.area.channels.size(), channels);
        QCOMPARE(reading.area.gdtfAvailable, quint8(channels > 0 ? 1 : 0));
        QVERIFY2(fault.isEmpty() ? reading.error.isEmpty() : reading.error.contains(fault), qPrintable(reading.error));
        const Reader::ViewReading view = Reader::readView(folder, "x");
        QVERIFY2(fault.isEmpty() ? view.error.isEmpty() : view.error.contains(fault), qPrintable(view.error));
        QVERIFY(view.fixtureTypeName.size() < 1000);
        for (const QStringList &numbers : view.view.channelNumbers) {
            for (const QString &number : numbers)
                QVERIFY2(number.toInt() >= 1 && number.toInt() <= 512, qPrintable(number));
        }
    }

    // Descriptions of a few hundred kilobytes that declare trees, fan-outs and webs
    // whose readings once grew with the square of what they declare: each is now read
    // in time and memory that follow its size, or refused by a cap real files stay far
    // below. (Generated here: the largest is a few megabytes.)
    void boundedByTheFile_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("viewFault");      // part of the viewer reading's fault, empty for none
        QTest::addColumn<QString>("modeFault");      // part of the mode reading's fault
        QTest::addColumn<int>("channels");           // channels of the mode reading
        QTest::addColumn<QStringList>("firstNames"); // the viewer's first channel names

        const auto nested = [](int depth, const QString &inside) {
            QString xml = QStringLiteral("<Geometries>");
            for (int i = 0; i < depth; ++i)
                xml += QStringLiteral("<Geometry Name=\"G%1\">").arg(i);
            xml += inside;
            for (int i = 0; i < depth; ++i)
                xml += QStringLiteral("</Geometry>");
            return xml + QStringLiteral("<Geometry Name=\"Cell\"/></Geometries>");
        };
        const auto references = [](int count, int offsets) {
            QString xml;
            for (int i = 0; i < count; ++i)
                xml += QStringLiteral("<GeometryReference Name=\"R%1\" Geometry=\"Cell\"><Break DMXOffset=\"%2\" "
                                      "DMXBreak=\"1\"/></GeometryReference>")
                           .arg(i)
                           .arg(i % offsets + 1);
            return xml;
        };
        const QString onCell = channel("1", "C.D.D", "Cell", function("D", "Dimmer", "0/1", set("Open", "0/1")));

        QTest::newRow("2000 nested geometries, 2000 references inside")
            << description(mode("Standard", onCell, "G0"), nested(2000, references(2000, 500)))
            << QStringLiteral("nested deeper than 64") << QStringLiteral("nested deeper than 64") << 0 << QStringList();
        QTest::newRow("5000 references under 63 levels")
            << description(mode("Standard", onCell, "G0"), nested(63, references(5000, 500)))
            << QStringLiteral("geometry reference links") << QStringLiteral("geometry reference links") << 0
            << QStringList();
        QTest::newRow("100000 references")
            << description(mode("Standard", onCell, "G0"), nested(1, references(100000, 500)))
            << QStringLiteral("more than 20000 geometry references")
            << QStringLiteral("more than 20000 geometry references") << 0 << QStringList();
        // Within the caps: 10,000 references on 500 offsets lay the channel out 500 times,
        // each position named by the last reference that lands there.
        QTest::newRow("10000 references on 500 offsets")
            << description(mode("Standard", onCell, "G0"), nested(3, references(10000, 500))) << QString() << QString() << 500
            << QStringList({"Dimmer R9500", "Dimmer R9501"});

        // Every channel on a repeated geometry is laid out once per reference offset:
        // 2,500 such channels (600 kB) on 500 offsets would take 1.25 million positions,
        // and the 512 slots their 16-bit offsets fill 256,000.
        const auto pairAt = [](int c) { return QStringLiteral("%1,%2").arg(2 * (c % 256) + 1).arg(2 * (c % 256) + 2); };
        QString manyOnCell;
        for (int c = 0; c < 2500; ++c)
            manyOnCell += channel(pairAt(c), "C.D.D", "Cell", function("D", "Dimmer", "0/1"));
        QTest::newRow("2500 channels on 500 reference offsets")
            << description(mode("Standard", manyOnCell, "G0"), nested(1, references(1000, 500)))
            << QStringLiteral("channel positions on geometry references")
            << QStringLiteral("channel positions on geometry references") << 0
            << QStringList({"Dimmer R500", "Dimmer R501"});
        // The same channels, each on a part of its own of the repeated geometry: the parts'
        // copies count against the same cap.
        QString cellParts = QStringLiteral("<Geometry Name=\"Cell\">");
        QString manyOnParts;
        for (int c = 0; c < 2500; ++c) {
            cellParts += QStringLiteral("<Beam Name=\"P%1\"/>").arg(c);
            manyOnParts += channel(pairAt(c), "C.D.D", QStringLiteral("P%1").arg(c), function("D", "Dimmer", "0/1"));
        }
        cellParts += QStringLiteral("</Geometry>");
        QTest::newRow("2500 channels on parts of a geometry on 500 reference offsets")
            << description(mode("Standard", manyOnParts, "G0"),
                           QStringLiteral("<Geometries><Geometry Name=\"G0\">") + references(1000, 500)
                               + QStringLiteral("</Geometry>") + cellParts + QStringLiteral("</Geometries>"))
            << QStringLiteral("channel positions on geometry references")
            << QStringLiteral("channel positions on geometry references") << 0
            << QStringList({"Dimmer R500", "Dimmer R501"});
        // Geometries of one name in two places: each lies where its name was first
        // given, and a channel is looked for no further up than a tree may be deep.
        // 5,000 names each given inside the one before make a line of 5,000 places;
        // followed to its top from each of them, it would be read 12.5 million times.
        QString line = QStringLiteral("<Geometries><Geometry Name=\"G0\">") + references(1000, 500)
                       + QStringLiteral("</Geometry><Geometry Name=\"Cell\"><Geometry Name=\"K1\"/></Geometry>");
        QString onLine;
        for (int k = 1; k <= 5000; ++k) {
            line += QStringLiteral("<Geometry Name=\"K%1\"><Geometry Name=\"K%2\"/></Geometry>").arg(k).arg(k + 1);
            onLine += channel("1", "C.D.D", QStringLiteral("K%1").arg(k), function("D", "Dimmer", "0/1"));
        }
        line += QStringLiteral("</Geometries>");
        // Channels on K1 to K63 lie on the references, the later ones at their own offset.
        QTest::newRow("5000 geometries each named inside the one before")
            << description(mode("Standard", onLine, "G0"), line) << QString() << QString() << 500
            << QStringList({"Dimmer", "Dimmer R501"});

        const auto masters = [&](int functions) {
            QString channels;
            for (int c = 1; c <= 512; ++c) {
                QString list;
                for (int f = 0; f < functions; ++f)
                    list += function(QStringLiteral("F%1").arg(f), QStringLiteral("Dimmer"), QStringLiteral("%1/1").arg(f),
                                     {}, QStringLiteral("ModeMaster=\"Ch1\" ModeFrom=\"0/1\" ModeTo=\"9/1\""));
                channels += channel(QString::number(c), QStringLiteral("Ch%1.Dimmer.F0").arg(c), "Base", list);
            }
            return description(mode("Standard", channels));
        };
        QTest::newRow("512 channels of 50 functions under one mode master")
            << masters(50) << QString() << QString() << 512 << QStringList({"Dimmer", "Dimmer"});
        // The viewer reads one name per channel: only the mode reading holds every function.
        QTest::newRow("512 channels of 150 functions")
            << masters(150) << QString() << QStringLiteral("channel functions and sets") << 0
            << QStringList({"Dimmer", "Dimmer"});

        // Channels that share one DMX channel name are each listed under every other
        // one that names it mode master: 1,000 such channels (250 kB) would hold a
        // million dependent entries, and the 512 slots their 16-bit offsets fill a
        // quarter of a million.
        QString sharedMaster;
        for (int c = 0; c < 1000; ++c)
            sharedMaster += channel(pairAt(c), "M.Dimmer.F", "Base",
                                    function("F", "Dimmer", "0/1", {}, "ModeMaster=\"M\" ModeFrom=\"0/1\" ModeTo=\"9/1\""));
        QTest::newRow("1000 channels naming their shared name as mode master")
            << description(mode("Standard", sharedMaster)) << QString() << QStringLiteral("mode master links") << 0
            << QStringList({"Dimmer"});

        // A slot is kept with its name, colour and image address: a description of
        // nothing but slots, or wheels, would cost many times its size.
        QString slotList;
        for (int k = 0; k < 20001; ++k)
            slotList += QStringLiteral("<Slot Name=\"S\" MediaFileName=\"m\"/>");
        QTest::newRow("20001 wheel slots")
            << description(mode("Standard", dimmer), baseGeometries, "<Wheel Name=\"W\">" + slotList + "</Wheel>")
            << QStringLiteral("more than 20000 wheel slots") << QStringLiteral("more than 20000 wheel slots") << 0
            << QStringList();
        QTest::newRow("1025 wheels")
            << description(mode("Standard", dimmer), baseGeometries,
                           QStringLiteral("<Wheel Name=\"W\"><Slot Name=\"S\"/></Wheel>").repeated(1025))
            << QStringLiteral("more than 1024 wheels") << QStringLiteral("more than 1024 wheels") << 0 << QStringList();

        // A channel's "Offset" lists its coarse byte and the finer ones. Split into a list
        // of texts, an offset of a few megabytes of "2," (a few kilobytes packed) costs
        // thirty times its size: an offset of more parts than any value has bytes is refused.
        const auto offsetOf = [&](int parts) {
            return description(mode("Standard", dimmer + channel("2" + QStringLiteral(",3").repeated(parts - 1), "B.Z.Z",
                                                                 "Base", function("Z", "Zoom", "0/1"))));
        };
        QTest::newRow("an offset of 64 parts") << offsetOf(64) << QString() << QString() << 3
                                               << QStringList({"Dimmer", "Zoom"});
        QTest::newRow("an offset of 100000 parts")
            << offsetOf(100000) << QStringLiteral("DMX channel offset of more than 64 parts")
            << QStringLiteral("DMX channel offset of more than 64 parts") << 0 << QStringList({"Dimmer"});

        // Each geometry is filed in two maps, a few hundred bytes for a tag of two dozen:
        // a description of nothing but geometries would cost many times its size.
        const auto geometries = [](int count) {
            QString xml = QStringLiteral("<Geometries><Geometry Name=\"Base\"/>");
            for (int g = 1; g < count; ++g)
                xml += QStringLiteral("<Axis Name=\"A%1\"/>").arg(g);
            return xml + QStringLiteral("</Geometries>");
        };
        QTest::newRow("20000 geometries") << description(mode("Standard", dimmer), geometries(20000)) << QString()
                                          << QString() << 1 << QStringList({"Dimmer"});
        QTest::newRow("20001 geometries")
            << description(mode("Standard", dimmer), geometries(20001)) << QStringLiteral("more than 20000 geometries")
            << QStringLiteral("more than 20000 geometries") << 0 << QStringList();

        QString modes;
        for (int m = 0; m < 2000; ++m)
            modes += mode(QStringLiteral("M%1").arg(m), dimmer);
        QTest::newRow("2000 modes") << description(mode("Standard", dimmer) + modes) << QStringLiteral("DMX modes")
                                    << QString() << 1 << QStringList({"Dimmer"});

        // Every channel takes its place, functions or not, and a 16-bit one its fine
        // byte's slot: 100,000 bare channels on one 16-bit offset (5 MB) take the two
        // slots they name and no more.
        const QString bare16 = QStringLiteral("<DMXChannel Offset=\"1,2\" Geometry=\"Base\"/>");
        QTest::newRow("100000 bare 16-bit channels on one offset")
            << description(mode("Standard", bare16.repeated(100000))) << QString() << QString() << 2
            << QStringList({""});
    }
    void boundedByTheFile()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, viewFault);
        QFETCH(QString, modeFault);
        QFETCH(int, channels);
        QFETCH(QStringList, firstNames);
        const QString folder = folderWith(xml);

        const Reader::DmxReading reading = Reader::readDmxMode(folder, 1, {"Standard"});
        QCOMPARE(reading.area.channels.size(), channels);
        const Reader::ViewReading view = Reader::readView(folder, "Maker@Spot@1");
        QVERIFY2(viewFault.isEmpty() ? view.error.isEmpty() : view.error.contains(viewFault), qPrintable(view.error));
        QVERIFY2(modeFault.isEmpty() ? reading.error.isEmpty() : reading.error.contains(modeFault),
                 qPrintable(reading.error));
        QCOMPARE(view.view.channelNames.value("Standard").mid(0, firstNames.size()), firstNames);

        // Only the mode master rows hold a master.
        if (channels == 512 && QByteArray(QTest::currentDataTag()).startsWith("512 channels")) {
            // The master is listed by every other channel once, not once per function.
            QStringList others;
            for (int c = 1; c < 512; ++c)
                others.append(QString::number(c));
            QCOMPARE(reading.area.channels.first().dependentChannels, others);
            QCOMPARE(reading.area.modeMasterChannels.value(0), 511);
        }
    }

    // A channel's copies (its fine byte, the channels filled in before it, its places
    // on geometry references) hold the same functions: their set lists are the
    // channel's own, not lists of their own, so a function of many sets on a late
    // channel costs its sets once.
    void copiesShareTheirSetLists_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<int>("channels");
        // The sets' values are written in one byte: on a 16-bit channel they are
        // mirrored into two, up to 0xF5F5, and the function runs to 65535.
        QTest::addColumn<int>("rangeEnd");
        QTest::addColumn<int>("maximum");
        QString sets;
        for (int i = 0; i < 50; ++i)
            sets += set(QStringLiteral("S%1").arg(i), QStringLiteral("%1/1").arg(i * 5));
        const QString references = QStringLiteral(
            "<Geometries><Geometry Name=\"Base\"><GeometryReference Name=\"Cell1\" Geometry=\"Cell\"><Break "
            "DMXOffset=\"1\" DMXBreak=\"1\"/></GeometryReference><GeometryReference Name=\"Cell2\" "
            "Geometry=\"Cell\"><Break DMXOffset=\"3\" DMXBreak=\"1\"/></GeometryReference></Geometry>"
            "<Geometry Name=\"Cell\"/></Geometries>");
        QTest::newRow("channels filled in before channel 300")
            << description(mode("Standard", channel("300", "B.G.G", "Base", function("G", "Gobo1", "0/1", sets))))
            << 300 << 255 << 245;
        QTest::newRow("a fine byte")
            << description(mode("Standard", channel("1,2", "B.G.G", "Base", function("G", "Gobo1", "0/1", sets))))
            << 2 << 65535 << 65535;
        QTest::newRow("places on geometry references")
            << description(mode("Standard", channel("1", "C.G.G", "Cell", function("G", "Gobo1", "0/1", sets))),
                           references)
            << 3 << 255 << 245;
    }
    void copiesShareTheirSetLists()
    {
        QFETCH(QByteArray, xml);
        QFETCH(int, channels);
        QFETCH(int, rangeEnd);
        QFETCH(int, maximum);
        const Reader::DmxReading reading = readMode(xml);
        QVERIFY2(reading.error.isEmpty(), qPrintable(reading.error));
        QCOMPARE(reading.area.channels.size(), channels);
        const StandAlone_ChannelFunction &first = reading.area.channels.constFirst().functions.constFirst();
        QCOMPARE(first.setNames.size(), 50 + 4);
        QCOMPARE(first.setNames.at(2), QStringLiteral("S0"));
        QCOMPARE(first.rangeEnd, rangeEnd);
        for (const StandAlone_Channel &copy : reading.area.channels) {
            const StandAlone_ChannelFunction &function = copy.functions.constFirst();
            QCOMPARE(function, first);
            QCOMPARE(copy.maximumValue, maximum);
            QVERIFY(function.setNames.isSharedWith(first.setNames));
            QVERIFY(function.pairedValues.isSharedWith(first.pairedValues));
        }
    }

    // The viewer lays every mode's channels out on the references below the mode's
    // geometry. Modes that share a geometry share its references: hundreds of small
    // modes over thousands of references must not read the references once per mode.
    void viewLayoutReadsEachReferenceOnce_data()
    {
        QTest::addColumn<int>("modes");
        QTest::addColumn<int>("references");
        QTest::addColumn<int>("offsets");
        QTest::newRow("one mode, 2000 references") << 1 << 2000 << 1;
        QTest::newRow("300 modes, 2000 references on one offset") << 300 << 2000 << 1;
        QTest::newRow("300 modes, 2000 references on 40 offsets") << 300 << 2000 << 40;
    }
    void viewLayoutReadsEachReferenceOnce()
    {
        QFETCH(int, modes);
        QFETCH(int, references);
        QFETCH(int, offsets);
        QString geometries = QStringLiteral("<Geometries><Geometry Name=\"G0\">");
        for (int i = 0; i < references; ++i)
            geometries += QStringLiteral("<GeometryReference Name=\"R%1\" Geometry=\"Cell\"><Break DMXOffset=\"%2\" "
                                         "DMXBreak=\"1\"/></GeometryReference>")
                              .arg(i)
                              .arg(i % offsets + 1);
        geometries += QStringLiteral("</Geometry><Geometry Name=\"Cell\"/></Geometries>");
        const QString onCell = channel("1", "C.D.D", "Cell", function("D", "Dimmer", "0/1"));
        QString list;
        for (int m = 0; m < modes; ++m)
            list += mode(QStringLiteral("M%1").arg(m), onCell, "G0");
        const Reader::ViewReading view = Reader::readView(folderWith(description(list, geometries)), "x");
        QVERIFY2(view.error.isEmpty(), qPrintable(view.error));
        QCOMPARE(view.view.modeNames.size(), modes);
        // Every mode is laid out: one position per offset, named by its last reference.
        QCOMPARE(view.view.channelNames.value(QStringLiteral("M%1").arg(modes - 1)).size(), offsets);
        QCOMPARE(view.view.channelNames.value(QStringLiteral("M%1").arg(modes - 1)).constLast(),
                 QStringLiteral("Dimmer R%1").arg(references - 1));
        QVERIFY2(view.referenceEntriesRead <= references, qPrintable(QString::number(view.referenceEntriesRead)));
    }

    // Many files leave "OriginalAttribute" empty; the logical channel's attribute then
    // names the channel, in the viewer and in the channel records.
    void emptyOriginalAttributeTakesTheLogicalAttribute()
    {
        const QString channels = QStringLiteral(
            "<DMXChannel Offset=\"2\" InitialFunction=\"Base_Pan.Pan.Pan\" Geometry=\"Base\">"
            "<LogicalChannel Attribute=\"Pan\"><ChannelFunction Name=\"Pan\" Attribute=\"Pan\" "
            "OriginalAttribute=\"\" DMXFrom=\"0/1\" Default=\"0/1\"/></LogicalChannel></DMXChannel>"
            "<DMXChannel Offset=\"3\" InitialFunction=\"Base_C.ColorSub_C.C\" Geometry=\"Base\">"
            "<LogicalChannel Attribute=\"ColorSub_C\"><ChannelFunction Name=\"C\" Attribute=\"ColorSub_C\" "
            "DMXFrom=\"0/1\" Default=\"0/1\"/></LogicalChannel></DMXChannel>");
        const QString folder = folderWith(description(mode("Standard", channels + dimmer)));
        const Reader::ViewReading view = Reader::readView(folder, "Maker@Spot@1");
        QCOMPARE(view.view.channelNames.value("Standard"), QStringList({"Dimmer", "Pan", "ColorSub_C"}));
        QCOMPARE(Reader::readDmxMode(folder, 1, {"Standard"}).area.channelNames,
                 QStringList({"Dimmer", "Pan", "ColorSub_C"}));
    }

    // A DMX channel without "InitialFunction" is still named: its geometry and its first
    // logical channel's attribute, joined by "_" ("Base_Color1"), as every DMX channel
    // name is formed; its initial function is the first function of that logical
    // channel. A "ModeMaster" naming such a channel (or a function of it) finds it.
    void channelWithoutInitialFunction_data()
    {
        QTest::addColumn<QString>("masterOffset");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("value");  // the master's start value, its first function's default
        QTest::addColumn<int>("dependent");  // the dependent channel's record
        QTest::addColumn<int>("modeFrom");
        QTest::newRow("mode master names the channel") << "1" << "Base_Color1" << "64" << 1 << 10;
        QTest::newRow("mode master names a function of it") << "1" << "Base_Color1.Color1.Wheel" << "64" << 1 << 10;
        QTest::newRow("16-bit master") << "1,2" << "Base_Color1" << "16448" << 2 << 0x0A0A;
    }
    void channelWithoutInitialFunction()
    {
        QFETCH(QString, masterOffset);
        QFETCH(QString, link);
        QFETCH(QString, value);
        QFETCH(int, dependent);
        QFETCH(int, modeFrom);
        const QString master = QStringLiteral(
            "<DMXChannel DMXBreak=\"1\" Offset=\"%1\" Geometry=\"Base\"><LogicalChannel Attribute=\"Color1\">"
            "<ChannelFunction Name=\"Wheel\" Attribute=\"Color1\" OriginalAttribute=\"Color Wheel\" DMXFrom=\"0/1\" "
            "Default=\"64/1\"><ChannelSet Name=\"White\" DMXFrom=\"0/1\"/></ChannelFunction>"
            "<ChannelFunction Name=\"Spin\" Attribute=\"ColorSpin\" OriginalAttribute=\"Color Wheel\" DMXFrom=\"128/1\" "
            "Default=\"200/1\">"
            "<ChannelSet Name=\"Stop\" DMXFrom=\"128/1\"/></ChannelFunction></LogicalChannel></DMXChannel>")
                                   .arg(masterOffset);
        const QString fx = channel(QString::number(dependent + 1), "Base_Fx.Fx.Fx", "Base",
                                   function("Fx", "Effects", "0/1", set("Off", "0/1"),
                                            QStringLiteral("ModeMaster=\"%1\" ModeFrom=\"10/1\" ModeTo=\"20/1\"").arg(link)));
        const qint64 mark = TestLog::mark();
        const QString folder = folderWith(description(mode("Standard", master + fx)));
        const Reader::DmxReading reading = Reader::readDmxMode(folder, 1, {"Standard"});
        QVERIFY2(reading.error.isEmpty(), qPrintable(reading.error));
        QVERIFY2(!TestLog::since(mark).contains("refused mode masters"), TestLog::since(mark).constData());
        const QList<StandAlone_Channel> &chs = reading.area.channels;
        QCOMPARE(chs.size(), dependent + 1);
        QCOMPARE(chs.at(0).dmxChannelName, QStringLiteral("Base_Color1"));
        QCOMPARE(chs.at(0).initialFunctionName, QStringLiteral("Wheel"));
        QCOMPARE(chs.at(0).initialFunctionIndex, 0);
        QCOMPARE(chs.at(0).value, value);
        QCOMPARE(chs.at(0).dependentChannels, QStringList({QString::number(dependent)}));
        // The last channel of the name wins: a 16-bit master's fine byte.
        QCOMPARE(chs.at(dependent).modeMasterChannelIndex, dependent - 1);
        QCOMPARE(chs.at(dependent).functions.first().modeMaster, link);
        QCOMPARE(chs.at(dependent).functions.first().modeFrom, modeFrom);
        QVERIFY(reading.area.modeDependentChannels.contains(dependent));
        QCOMPARE(reading.area.channelNames.first(), QStringLiteral("Color Wheel"));

        // The viewer lists it under its name as well.
        const Reader::ViewReading view = Reader::readView(folder, "Maker@Spot@1");
        QCOMPARE(view.view.channelNames.value("Standard"), QStringList({"Color Wheel", "Effects"}));
        QCOMPARE(view.leftOut, QString());
    }

    // Files of the format's first version give a DMX channel its default value, not
    // its functions: the channel starts at it unless its initial function has one of
    // its own, as later files give it. A mode without a channel is listed as one.
    void firstVersionChannelDefaults_data()
    {
        QTest::addColumn<QString>("offset");
        QTest::addColumn<QString>("channelDefault");   // the DMX channel's "Default", empty for none
        QTest::addColumn<QString>("functionDefault");  // the initial function's
        QTest::addColumn<QString>("value");
        QTest::newRow("16-bit channel of the first version") << "1,2" << "32768/2" << "" << "32768";
        QTest::newRow("8-bit channel, default written in two bytes") << "1" << "32768/2" << "" << "128";
        QTest::newRow("the function's own default first") << "1" << "10/1" << "20/1" << "20";
        QTest::newRow("neither") << "1" << "" << "" << "0";
        QTest::newRow("a default that does not fit") << "1" << "300/1" << "" << "0";
    }
    void firstVersionChannelDefaults()
    {
        QFETCH(QString, offset);
        QFETCH(QString, channelDefault);
        QFETCH(QString, functionDefault);
        QFETCH(QString, value);
        const auto defaultOf = [](const QString &text) {
            return text.isEmpty() ? QString() : QStringLiteral(" Default=\"%1\"").arg(text);
        };
        const QString channels =
            QStringLiteral("<DMXChannel DMXBreak=\"1\" Offset=\"%1\"%2 Highlight=\"None\" Geometry=\"Beam\">"
                           "<LogicalChannel Attribute=\"Pan\"><ChannelFunction Attribute=\"Pan\" DMXFrom=\"0/1\"%3>"
                           "<ChannelSet Name=\"Left\" DMXFrom=\"0/1\"/></ChannelFunction><ChannelFunction "
                           "Attribute=\"PanRotate\" DMXFrom=\"200/1\" Default=\"250/1\"/></LogicalChannel></DMXChannel>")
                .arg(offset, defaultOf(channelDefault), defaultOf(functionDefault));
        const QString folder = folderWith(description(mode("Standard", channels)).replace("DataVersion=\"1.1\"", "DataVersion=\"1.0\""));
        const Reader::DmxReading reading = Reader::readDmxMode(folder, 1, {"Standard"});
        const StandAlone_Channel &pan = reading.area.channels.first();
        QCOMPARE(pan.dmxChannelName, QStringLiteral("Beam_Pan"));
        QCOMPARE(pan.functionNames, QStringList({"Pan 1", "PanRotate 2"}));
        QCOMPARE(pan.initialFunctionIndex, 0);
        QCOMPARE(pan.value, value);
        // Only the initial function takes the channel's default: the other keeps its own.
        QCOMPARE(pan.functions.at(1).defaultValue, offset == "1,2" ? QStringLiteral("64250") : QStringLiteral("250"));
    }

    void modesWithoutChannelsAreListed()
    {
        const QString protocols = QStringLiteral("<FTRDM ManufacturerID=\"0x7FF4\" DeviceModelID=\"0x00A3\"/>");
        const QString folder = folderWith(description(
            mode("Standard", {}) + QStringLiteral("<DMXMode Name=\"Bare\" Geometry=\"Base\"/>") + mode("Basic", dimmer),
            baseGeometries, {}, protocols));
        const Reader::ViewReading view = Reader::readView(folder, "Maker@Spot@1");
        QVERIFY2(view.error.isEmpty(), qPrintable(view.error));
        QCOMPARE(view.view.modeNames, QStringList({"Standard", "Bare", "Basic"}));
        QCOMPARE(view.view.channelCounts, QList<qint32>({0, 0, 1}));
        QCOMPARE(view.view.channelNames.value("Bare"), QStringList());
        QCOMPARE(view.view.channelNames.value("Basic"), QStringList({"Dimmer"}));
        QCOMPARE(view.modeLabels, QStringList({"0: Bare 0ch", "1: Basic 1ch", "2: Standard 0ch"}));
        const Reader::DmxReading reading = Reader::readDmxMode(folder, 1, {"Standard"});
        QVERIFY(reading.modeFound);
        QVERIFY2(reading.error.isEmpty(), qPrintable(reading.error));
        QCOMPARE(reading.area.gdtfAvailable, quint8(0));
        QVERIFY(reading.area.channels.isEmpty());
    }

    // A channel function without "Name" is named as the format names it, after its
    // attribute and its number in its logical channel ("Dimmer 1"), no-feature ones
    // counted; a function without "Attribute" has none ("NoFeature") and is skipped as
    // one. The initial function, the scene editor's lists and the show files find the
    // functions by these names.
    void unnamedChannelFunctions_data()
    {
        QTest::addColumn<QString>("functions");
        QTest::addColumn<QString>("initial");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("initialIndex");
        QTest::addColumn<QString>("value");
        const QString dimmer = QStringLiteral(
            "<ChannelFunction Attribute=\"Dimmer\" DMXFrom=\"0/1\" Default=\"255/1\">"
            "<ChannelSet Name=\"Open\" DMXFrom=\"0/1\"/></ChannelFunction>");
        const QString strobe = QStringLiteral(
            "<ChannelFunction Attribute=\"ShutterStrobe\" DMXFrom=\"200/1\" Default=\"220/1\">"
            "<ChannelSet Name=\"Slow\" DMXFrom=\"200/1\"/></ChannelFunction>");
        const QString noFeature = QStringLiteral("<ChannelFunction DMXFrom=\"128/1\"/>");
        QTest::newRow("the first is the initial one")
            << dimmer + strobe << "Base_Dimmer.Dimmer.Dimmer 1" << QStringList({"Dimmer 1", "ShutterStrobe 2"}) << 0
            << "255";
        QTest::newRow("a later one is the initial one")
            << dimmer + strobe << "Base_Dimmer.Dimmer.ShutterStrobe 2"
            << QStringList({"Dimmer 1", "ShutterStrobe 2"}) << 1 << "220";
        QTest::newRow("a function without attribute between them")
            << dimmer + noFeature + strobe << "Base_Dimmer.Dimmer.ShutterStrobe 3"
            << QStringList({"Dimmer 1", "ShutterStrobe 3"}) << 1 << "220";
        QTest::newRow("named and unnamed")
            << function("Intensity", "Dimmer", "0/1") + strobe << "Base_Dimmer.Dimmer.ShutterStrobe 2"
            << QStringList({"Intensity", "ShutterStrobe 2"}) << 1 << "220";
        QTest::newRow("no initial function written")
            << dimmer + strobe << "" << QStringList({"Dimmer 1", "ShutterStrobe 2"}) << 0 << "255";
    }
    void unnamedChannelFunctions()
    {
        QFETCH(QString, functions);
        QFETCH(QString, initial);
        QFETCH(QStringList, names);
        QFETCH(int, initialIndex);
        QFETCH(QString, value);
        const QString initialAttribute =
            initial.isEmpty() ? QString() : QStringLiteral("InitialFunction=\"%1\" ").arg(initial);
        const QString dimmerChannel = QStringLiteral("<DMXChannel DMXBreak=\"1\" Offset=\"1\" %1Geometry=\"Base\">"
                                                     "<LogicalChannel Attribute=\"Dimmer\">%2</LogicalChannel>"
                                                     "</DMXChannel>")
                                          .arg(initialAttribute, functions);
        // A mode master naming the function by its default name finds its channel.
        const QString dependent = channel("2", "Base_Fx.Fx.Fx", "Base",
                                          function("Fx", "Effects", "0/1", set("Off", "0/1"),
                                                   QStringLiteral("ModeMaster=\"Base_Dimmer.Dimmer.%1\" "
                                                                  "ModeFrom=\"10/1\" ModeTo=\"20/1\"")
                                                       .arg(names.last())));
        const qint64 mark = TestLog::mark();
        const Reader::DmxReading reading = readMode(description(mode("Standard", dimmerChannel + dependent)));
        QVERIFY2(reading.error.isEmpty(), qPrintable(reading.error));
        QVERIFY2(!TestLog::since(mark).contains("refused"), TestLog::since(mark).constData());
        const QList<StandAlone_Channel> &chs = reading.area.channels;
        QCOMPARE(chs.size(), 2);
        QCOMPARE(chs.at(0).functionNames, names);
        QCOMPARE(chs.at(0).initialFunctionIndex, initialIndex);
        QCOMPARE(chs.at(0).initialFunctionName, names.at(initialIndex));
        QCOMPARE(chs.at(0).value, value);
        QCOMPARE(chs.at(0).dependentChannels, QStringList({"1"}));
        QCOMPARE(chs.at(1).modeMasterChannelIndex, 0);
        QCOMPARE(chs.at(1).functions.first().modeFrom, 10);
    }

    // Names beyond ASCII, in the encodings a description may declare: the fixture type,
    // its modes and channels are shown with their own letters.
    void namesBeyondAsciiInEveryEncoding_data()
    {
        QTest::addColumn<QString>("encoding");
        QTest::newRow("UTF-8") << "UTF-8";
        QTest::newRow("ISO-8859-1") << "ISO-8859-1";
        QTest::newRow("UTF-16") << "UTF-16";
    }
    void namesBeyondAsciiInEveryEncoding()
    {
        QFETCH(QString, encoding);
        const QString channels = channel("1", "Base_Dimmer.Dimmer.Hélligkeit", "Base",
                                         function("Hélligkeit", "Dimmer", "0/1", set("Geschlossen", "0/1")));
        QString text = QString::fromUtf8(description(mode("Modus Ä", channels)));
        text.replace("encoding=\"UTF-8\"", "encoding=\"" + encoding + "\"").replace("Name=\"Spot\"", "Name=\"Spöt Ünï\"");
        QStringEncoder encoder(encoding.toLatin1().constData());
        QVERIFY(encoder.isValid());
        const QByteArray xml = encoder.encode(text);
        QVERIFY(!encoder.hasError());
        const QString folder = folderWith(xml);
        const Reader::ViewReading view = Reader::readView(folder, "Maker@Spot@1");
        QVERIFY2(view.error.isEmpty(), qPrintable(view.error));
        QCOMPARE(view.fixtureTypeName, QStringLiteral("Spöt Ünï"));
        QCOMPARE(view.view.modeNames, QStringList({QStringLiteral("Modus Ä")}));
        QCOMPARE(view.view.channelNames.value(QStringLiteral("Modus Ä")), QStringList({"Dimmer"}));
        const Reader::DmxReading reading = Reader::readDmxMode(folder, 1, {QStringLiteral("modus ä mode")});
        QVERIFY(reading.modeFound);
        QCOMPARE(reading.area.channels.first().functionNames, QStringList({QStringLiteral("Hélligkeit")}));
        QCOMPARE(reading.area.channels.first().functions.first().setNames.at(2), QStringLiteral("Geschlossen"));
    }

    // The text of a description as writers differ in writing it: the same fixture is
    // shown the same way whatever its encoding marks, line ends, declaration, attribute
    // order or elements and attributes of a later version of the format.
    void textFormsOfOneDescription_data()
    {
        QTest::addColumn<QByteArray>("xml");
        const QByteArray plain = writerSample();
        QTest::newRow("byte order mark") << "\xEF\xBB\xBF" + plain;
        QByteArray crlf = plain;
        crlf.replace("\n", "\r\n").replace("><", ">\r\n\t<");
        QTest::newRow("CRLF line ends, indented") << crlf;
        QByteArray lf = plain;
        QTest::newRow("LF line ends, indented") << lf.replace("><", ">\n  <");
        const QByteArray body = plain.mid(plain.indexOf("<GDTF"));
        QTest::newRow("no declaration") << body;
        QTest::newRow("declaration in single quotes, lower-case encoding, standalone")
            << "<?xml version='1.0' encoding='utf-8' standalone='yes'?>" + body;
        QTest::newRow("declaration of version 1.0 without encoding") << "<?xml version=\"1.0\"?>\r\n" + body;
        QTest::newRow("comment before the root") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- written by a tool -->\n" + body;
        const QString asText = QString::fromUtf8(body);
        QTest::newRow("UTF-16 with a byte order mark")
            << QByteArray("\xFF\xFE", 2)
                   + QByteArray(reinterpret_cast<const char *>(
                                    (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>") + asText).utf16()),
                                (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>") + asText).size() * 2);
        // Every start tag's attributes written in the opposite order.
        QString reversed = QString::fromUtf8(plain);
        {
            static const QRegularExpression tag(QStringLiteral("<([A-Za-z]+)((?:\\s+[A-Za-z_]+=\"[^\"]*\")+)\\s*(/?)>"));
            static const QRegularExpression pair(QStringLiteral("([A-Za-z_]+)=\"[^\"]*\""));
            QString out;
            qsizetype at = 0;
            auto it = tag.globalMatch(reversed);
            while (it.hasNext()) {
                const QRegularExpressionMatch m = it.next();
                out += reversed.mid(at, m.capturedStart() - at);
                QStringList attributes;
                auto p = pair.globalMatch(m.captured(2));
                while (p.hasNext())
                    attributes.prepend(p.next().captured(0));
                out += QLatin1Char('<') + m.captured(1) + QLatin1Char(' ') + attributes.join(QLatin1Char(' '))
                       + m.captured(3) + QLatin1Char('>');
                at = m.capturedEnd();
            }
            reversed = out + reversed.mid(at);
        }
        QTest::newRow("attributes in the opposite order") << reversed.toUtf8();
        // Elements and attributes a later version of the format adds, everywhere.
        QString later = QString::fromUtf8(plain);
        later.replace(QStringLiteral("<GDTF DataVersion=\"1.1\">"), QStringLiteral("<GDTF DataVersion=\"1.2\">"));
        for (const QString &element : {QStringLiteral("FixtureType"), QStringLiteral("Geometry"), QStringLiteral("GeometryReference"),
                                       QStringLiteral("DMXMode"), QStringLiteral("DMXChannels"), QStringLiteral("DMXChannel"),
                                       QStringLiteral("LogicalChannel"), QStringLiteral("ChannelFunction"), QStringLiteral("Wheel")}) {
            const QRegularExpression open(QStringLiteral("(<%1(?:\\s[^>]*[^/])?)>").arg(element));
            later.replace(open, QStringLiteral("\\1 Future=\"2\"><Future%1 Name=\"Standard\"><FutureChild Value=\"9/1\"/>"
                                               "</Future%1>")
                                    .arg(element));
        }
        later.replace(QStringLiteral("<ChannelSet "), QStringLiteral("<ChannelSet PhysicalFrom=\"0\" Future=\"x\" "));
        later.replace(QStringLiteral("</ChannelFunction>"),
                      QStringLiteral("<SubChannelSet Name=\"Sub\" SubPhysicalUnit=\"Unit\"/></ChannelFunction>"));
        QTest::newRow("elements and attributes of a later version") << later.toUtf8();
    }
    void textFormsOfOneDescription()
    {
        QFETCH(QByteArray, xml);
        const QStringList expected = shown(folderWith(writerSample()));
        QVERIFY(expected.contains(QStringLiteral("mode Standard (Standard description) 6ch: 001,002,004,005,006 / "
                                                 "Dimmer,Pan,Gobo1,ColorAdd_R Cell1,ColorAdd_R Cell2")));
        QVERIFY(expected.contains(QStringLiteral("labels: 0: Basic 1ch | 1: Standard 6ch")));
        QVERIFY(expected.contains(QStringLiteral("channel 4 Gobo1WheelSpin (Base_Gobo1) value 0 max 200: "
                                                 "Gobo 0..199 [0,0,0,128,0,0]; Spin 200..255 [0,0,200,0,0]")));
        QCOMPARE(shown(folderWith(xml)), expected);
    }

    // Shapes of DMX modes that real files have, as both readers take them: a virtual
    // channel ("Offset" "None") has no slot and is no fault; a channel on a DMX break
    // other than the first lies on another input of the fixture, so it takes no slot of
    // the mode and is told as left out; a geometry reference's offset on the first
    // break is the one its channels are laid out at, whatever breaks follow it, and its
    // last break the one its "Overwrite" channels are laid out on.
    void dmxModeShapesOfRealFiles_data()
    {
        QTest::addColumn<QString>("channels");
        QTest::addColumn<QString>("geometries");
        QTest::addColumn<QStringList>("numbers");  // the records'
        QTest::addColumn<QStringList>("names");    // the records'
        QTest::addColumn<QStringList>("viewNumbers");
        QTest::addColumn<QStringList>("viewNames");
        QTest::addColumn<QString>("leftOut");
        const auto onBreak = [](const QString &offset, const QString &dmxBreak, const QString &name,
                                const QString &geometry = QStringLiteral("Base")) {
            return QStringLiteral("<DMXChannel DMXBreak=\"%1\" Offset=\"%2\" InitialFunction=\"%3_%4.%4.%4\" "
                                  "Geometry=\"%3\"><LogicalChannel Attribute=\"%4\"><ChannelFunction Name=\"%4\" "
                                  "Attribute=\"%4\" OriginalAttribute=\"%4\" DMXFrom=\"0/1\" Default=\"0/1\">"
                                  "<ChannelSet Name=\"Open\" DMXFrom=\"0/1\"/></ChannelFunction></LogicalChannel>"
                                  "</DMXChannel>")
                .arg(dmxBreak, offset, geometry, name);
        };
        QTest::newRow("virtual channel written None")
            << onBreak("1", "1", "Dimmer") + onBreak("None", "1", "Virtual") + onBreak("2", "1", "Shutter")
            << baseGeometries << QStringList({"1", "2"}) << QStringList({"Dimmer", "Shutter"})
            << QStringList({"001", "002"}) << QStringList({"Dimmer", "Shutter"}) << QString();
        QTest::newRow("channel on a second DMX break")
            << onBreak("1", "1", "Dimmer") + onBreak("1", "2", "Pan") + onBreak("2", "1", "Shutter")
            << baseGeometries << QStringList({"1", "2"}) << QStringList({"Dimmer", "Shutter"})
            << QStringList({"001", "002"}) << QStringList({"Dimmer", "Shutter"})
            << QStringLiteral("1 channels on another DMX break");
        QTest::newRow("channels on the first break written out")
            << onBreak("1", "1", "Dimmer") + onBreak("2", "", "Shutter") << baseGeometries
            << QStringList({"1", "2"}) << QStringList({"Dimmer", "Shutter"}) << QStringList({"001", "002"})
            << QStringList({"Dimmer", "Shutter"}) << QString();
        const QString twoBreaks = QStringLiteral(
            "<Geometries><Geometry Name=\"Base\">"
            "<GeometryReference Name=\"C1\" Geometry=\"Cell\"><Break DMXBreak=\"1\" DMXOffset=\"3\"/>"
            "<Break DMXBreak=\"2\" DMXOffset=\"7\"/></GeometryReference>"
            "<GeometryReference Name=\"C2\" Geometry=\"Cell\"><Break DMXBreak=\"2\" DMXOffset=\"1\"/>"
            "<Break DMXBreak=\"1\" DMXOffset=\"4\"/></GeometryReference>"
            "<GeometryReference Name=\"C3\" Geometry=\"Cell\"><Break DMXBreak=\"2\" DMXOffset=\"2\"/>"
            "</GeometryReference>"
            "</Geometry><Geometry Name=\"Cell\"/></Geometries>");
        QTest::newRow("references with breaks on two DMX inputs")
            << onBreak("1", "1", "Dimmer", "Cell") << twoBreaks << QStringList({"2", "2", "2", "3"})
            << QStringList({"Dimmer C1", "Dimmer C1", "Dimmer C1", "Dimmer C2"}) << QStringList({"003", "004"})
            << QStringList({"Dimmer C1", "Dimmer C2"}) << QStringLiteral("1 geometry references on another DMX break");
        // A channel whose "DMXBreak" is "Overwrite" takes its break and offset from the
        // last break of each reference it is laid out on; the breaks before it are those
        // of the channels with a break of their own.
        const QString overwriteBreaks = QStringLiteral(
            "<Geometries><Geometry Name=\"Base\">"
            "<GeometryReference Name=\"C1\" Geometry=\"Cell\"><Break DMXBreak=\"1\" DMXOffset=\"1\"/>"
            "<Break DMXBreak=\"2\" DMXOffset=\"1\"/></GeometryReference>"
            "<GeometryReference Name=\"C2\" Geometry=\"Cell\"><Break DMXBreak=\"1\" DMXOffset=\"3\"/>"
            "<Break DMXBreak=\"1\" DMXOffset=\"11\"/></GeometryReference>"
            "</Geometry><Geometry Name=\"Cell\"/></Geometries>");
        QTest::newRow("overwrite channels on the last break of each reference")
            << onBreak("1", "1", "Dimmer", "Cell") + onBreak("2", "Overwrite", "Color", "Cell") << overwriteBreaks
            << QStringList({"0", "2", "2"}) + QStringList(9, "11")
            << QStringList({"Dimmer C1", "Dimmer C2", "Dimmer C2"}) + QStringList(9, "Color C2")
            << QStringList({"001", "003", "012"}) << QStringList({"Dimmer C1", "Dimmer C2", "Color C2"})
            << QStringLiteral("1 channels on another DMX break");
        const QString pixelsOnTwoInputs = QStringLiteral(
            "<Geometries><Geometry Name=\"Base\">"
            "<GeometryReference Name=\"P1\" Geometry=\"Cell\"><Break DMXBreak=\"1\" DMXOffset=\"1\"/>"
            "</GeometryReference>"
            "<GeometryReference Name=\"P2\" Geometry=\"Cell\"><Break DMXBreak=\"2\" DMXOffset=\"1\"/>"
            "</GeometryReference>"
            "<GeometryReference Name=\"P3\" Geometry=\"Cell\"><Break DMXBreak=\"1\" DMXOffset=\"3\"/>"
            "</GeometryReference>"
            "</Geometry><Geometry Name=\"Cell\"/></Geometries>");
        QTest::newRow("pixels of overwrite channels on two DMX inputs")
            << onBreak("1", "Overwrite", "Red", "Cell") + onBreak("2", "Overwrite", "Green", "Cell")
            << pixelsOnTwoInputs << QStringList({"0", "1", "2", "3"})
            << QStringList({"Red P1", "Green P1", "Red P3", "Green P3"})
            << QStringList({"001", "002", "003", "004"}) << QStringList({"Red P1", "Green P1", "Red P3", "Green P3"})
            << QStringLiteral("1 geometry references on another DMX break; 2 channels on another DMX break");
        // A bar of pixels: its channels are written once, on the pixel geometry, with
        // offsets counted from each reference's break offset, in the universe the
        // channels of the bar's own geometry share with them, before or after them.
        const QString bar = QStringLiteral(
            "<Geometries><Geometry Name=\"Base\"><Geometry Name=\"Body\">"
            "<GeometryReference Name=\"Pixel1\" Geometry=\"Pixel\"><Break DMXBreak=\"1\" DMXOffset=\"2\"/>"
            "</GeometryReference>"
            "<GeometryReference Name=\"Pixel2\" Geometry=\"Pixel\"><Break DMXBreak=\"1\" DMXOffset=\"5\"/>"
            "</GeometryReference></Geometry></Geometry>"
            "<Geometry Name=\"Pixel\"><Beam Name=\"PixelBeam\"/></Geometry></Geometries>");
        const QString pixel = onBreak("1", "1", "Red", "Pixel") + onBreak("2", "1", "Green", "Pixel")
                              + onBreak("3", "1", "Blue", "Pixel");
        const QStringList barNames({"Dimmer", "Red Pixel1", "Green Pixel1", "Blue Pixel1", "Red Pixel2",
                                    "Green Pixel2", "Blue Pixel2", "Shutter"});
        QTest::newRow("master channels around the pixels of a bar")
            << onBreak("1", "1", "Dimmer") + pixel + onBreak("8", "1", "Shutter") << bar
            << QStringList({"1", "1", "2", "3", "4", "5", "6", "8"}) << barNames
            << QStringList({"001", "002", "003", "004", "005", "006", "007", "008"}) << barNames << QString();
        QTest::newRow("master channels written after the pixels")
            << pixel + onBreak("8", "1", "Shutter") + onBreak("1", "1", "Dimmer") << bar
            << QStringList({"1", "1", "2", "3", "4", "5", "6", "8"}) << barNames
            << QStringList({"001", "002", "003", "004", "005", "006", "007", "008"}) << barNames << QString();
        // The pixel's channels written on the parts it is made of (its beam, the colour
        // filter in front of that): each reference repeats them as it repeats the pixel's own.
        const QString pixelParts = QStringLiteral(
            "<Geometries><Geometry Name=\"Base\"><Geometry Name=\"Body\">"
            "<GeometryReference Name=\"Pixel1\" Geometry=\"Pixel\"><Break DMXBreak=\"1\" DMXOffset=\"2\"/>"
            "</GeometryReference>"
            "<GeometryReference Name=\"Pixel2\" Geometry=\"Pixel\"><Break DMXBreak=\"1\" DMXOffset=\"5\"/>"
            "</GeometryReference></Geometry></Geometry>"
            "<Geometry Name=\"Pixel\"><Beam Name=\"PixelBeam\"><FilterColor Name=\"PixelFilter\"/></Beam></Geometry>"
            "</Geometries>");
        QTest::newRow("pixel channels on the parts of the pixel")
            << onBreak("1", "1", "Dimmer") + onBreak("1", "1", "Red", "PixelBeam")
                   + onBreak("2", "1", "Green", "PixelFilter") + onBreak("3", "1", "Blue", "Pixel")
                   + onBreak("8", "1", "Shutter")
            << pixelParts << QStringList({"1", "1", "2", "3", "4", "5", "6", "8"}) << barNames
            << QStringList({"001", "002", "003", "004", "005", "006", "007", "008"}) << barNames << QString();
        // Any kind of geometry may hold geometry references, at the top of the tree or
        // inside it, and be the one a reference repeats.
        for (const char *kind : {"Geometry", "Axis", "FilterBeam", "FilterColor", "FilterGobo", "FilterShaper", "Beam",
                                 "MediaServerLayer", "MediaServerCamera", "MediaServerMaster", "Display", "Laser",
                                 "WiringObject", "Inventory", "Structure", "Support", "Magnet"}) {
            const QString references = QStringLiteral(
                "<GeometryReference Name=\"C1\" Geometry=\"Cell\"><Break DMXBreak=\"1\" DMXOffset=\"1\"/>"
                "</GeometryReference><%1 Name=\"Inner\">"
                "<GeometryReference Name=\"C2\" Geometry=\"Cell\"><Break DMXBreak=\"1\" DMXOffset=\"3\"/>"
                "</GeometryReference></%1>").arg(QLatin1String(kind));
            const QString top = QStringLiteral("<Geometries><%1 Name=\"Base\">%2</%1><%1 Name=\"Cell\"/></Geometries>")
                                    .arg(QLatin1String(kind), references);
            QTest::addRow("references below a top-level %s", kind)
                << onBreak("1", "1", "Dimmer", "Cell") << top << QStringList({"0", "2", "2"})
                << QStringList({"Dimmer C1", "Dimmer C2", "Dimmer C2"}) << QStringList({"001", "003"})
                << QStringList({"Dimmer C1", "Dimmer C2"}) << QString();
        }
    }
    void dmxModeShapesOfRealFiles()
    {
        QFETCH(QString, channels);
        QFETCH(QString, geometries);
        QFETCH(QStringList, numbers);
        QFETCH(QStringList, names);
        QFETCH(QStringList, viewNumbers);
        QFETCH(QStringList, viewNames);
        QFETCH(QString, leftOut);
        const QString folder = folderWith(description(mode("Standard", channels), geometries));
        const Reader::DmxReading reading = Reader::readDmxMode(folder, 1, {"Standard"});
        QVERIFY2(reading.error.isEmpty(), qPrintable(reading.error));
        QStringList readNumbers;
        for (const StandAlone_Channel &ch : reading.area.channels)
            readNumbers.append(ch.channelNumber);
        QCOMPARE(readNumbers, numbers);
        QCOMPARE(reading.area.channelNames, names);

        const Reader::ViewReading view = Reader::readView(folder, "Maker@Spot@1");
        QVERIFY2(view.error.isEmpty(), qPrintable(view.error));
        QCOMPARE(view.view.channelNumbers.value("Standard"), viewNumbers);
        QCOMPARE(view.view.channelNames.value("Standard"), viewNames);
        QCOMPARE(view.leftOut, leftOut);
    }

    // Every DMX channel of the mode is at its own offset, with its own number and name,
    // whatever functions it has: scenes send channel k to offset k + 1, so a channel left
    // out or counted twice would put another channel's name and functions on that slot.
    // A channel with no functions of its own is named by its logical channel.
    void everyChannelAtItsOwnOffset_data()
    {
        QTest::addColumn<QString>("channels");
        QTest::addColumn<QStringList>("numbers");   // the records', fine bytes included
        QTest::addColumn<QStringList>("names");     // the records'
        QTest::addColumn<QList<int>>("functions");  // per record
        QTest::addColumn<QStringList>("viewNames");
        const auto noFeature = [](const QString &offset, const QString &original) {
            return QStringLiteral("<DMXChannel Offset=\"%1\" InitialFunction=\"Base_NF.NoFeature.NoFeature\" "
                                  "Geometry=\"Base\"><LogicalChannel Attribute=\"NoFeature\"><ChannelFunction "
                                  "Name=\"NoFeature\" Attribute=\"NoFeature\" OriginalAttribute=\"%2\" "
                                  "DMXFrom=\"0/1\" Default=\"0/1\"/></LogicalChannel></DMXChannel>")
                .arg(offset, original);
        };
        const auto bare = [](const QString &offset) {
            return QStringLiteral("<DMXChannel Offset=\"%1\" InitialFunction=\"Base_Fx.Effects.Effects\" "
                                  "Geometry=\"Base\"><LogicalChannel Attribute=\"Effects\"/></DMXChannel>")
                .arg(offset);
        };
        const auto shutter = [](const QString &offset) {
            return channel(offset, "Base_Shutter.Shutter.Open", "Base",
                           function("Open", "Shutter1", "0/1", set("Open", "0/1")));
        };
        QTest::newRow("no-feature channel between two")
            << dimmer + noFeature("2", "") + shutter("3") << QStringList({"1", "2", "3"})
            << QStringList({"Dimmer", "NoFeature", "Shutter1"}) << QList<int>({1, 0, 1})
            << QStringList({"Dimmer", "NoFeature", "Shutter1"});
        QTest::newRow("channel without functions after a no-feature one")
            << dimmer + noFeature("2", "NoFeature") + bare("3") + shutter("4") << QStringList({"1", "2", "3", "4"})
            << QStringList({"Dimmer", "NoFeature", "Effects", "Shutter1"}) << QList<int>({1, 0, 0, 1})
            << QStringList({"Dimmer", "NoFeature", "Effects", "Shutter1"});
        QTest::newRow("last channel without functions")
            << dimmer + bare("2") << QStringList({"1", "2"}) << QStringList({"Dimmer", "Effects"})
            << QList<int>({1, 0}) << QStringList({"Dimmer", "Effects"});
        QTest::newRow("16-bit no-feature channel first")
            << noFeature("1,2", "") + channel("3", "Base_Dimmer.Dimmer.Dimmer 1", "Base",
                                              function("Dimmer 1", "Dimmer", "0/1", set("Closed", "0/1")))
            << QStringList({"1", "1", "3"}) << QStringList({"NoFeature", "NoFeature", "Dimmer"})
            << QList<int>({0, 0, 1}) << QStringList({"NoFeature", "Dimmer"});
        QTest::newRow("virtual channel after a no-feature one")
            << dimmer + noFeature("2", "NoFeature") + bare("") + shutter("3") << QStringList({"1", "2", "3"})
            << QStringList({"Dimmer", "NoFeature", "Shutter1"}) << QList<int>({1, 0, 1})
            << QStringList({"Dimmer", "NoFeature", "Shutter1"});
    }
    void everyChannelAtItsOwnOffset()
    {
        QFETCH(QString, channels);
        QFETCH(QStringList, numbers);
        QFETCH(QStringList, names);
        QFETCH(QList<int>, functions);
        QFETCH(QStringList, viewNames);
        const QString folder = folderWith(description(mode("Standard", channels)));
        const Reader::DmxReading reading = Reader::readDmxMode(folder, 1, {"Standard"});
        QVERIFY2(reading.error.isEmpty(), qPrintable(reading.error));
        QStringList readNumbers;
        QList<int> readFunctions;
        for (const StandAlone_Channel &ch : reading.area.channels) {
            readNumbers.append(ch.channelNumber);
            readFunctions.append(int(ch.functions.size()));
        }
        QCOMPARE(readNumbers, numbers);
        QCOMPARE(reading.area.channelNames, names);
        QCOMPARE(readFunctions, functions);
        QCOMPARE(reading.area.gdtfAvailable, quint8(1));

        const Reader::ViewReading view = Reader::readView(folder, "Maker@Spot@1");
        QCOMPARE(view.view.channelNames.value("Standard"), viewNames);
    }

    // A DMX channel of more than one byte takes every slot its "Offset" names, most
    // significant first. Scenes send record k to slot k + 1 and a 16-bit pair as a
    // coarse record and its fine copy right after it, so every byte lies at its own
    // slot: a pair whose bytes are not two slots in that order is driven by its coarse
    // byte alone, and every byte beyond the pair is held at 0 (the values are kept on
    // the pair's bytes). A mode's records then add up to its footprint, whatever its
    // resolutions, and the viewer counts the same footprint.
    void multiByteChannelsTakeEverySlot_data()
    {
        QTest::addColumn<QString>("channels");
        QTest::addColumn<QString>("geometries");
        QTest::addColumn<QStringList>("layout");  // per record: name, ":f" with functions, ":0" held at 0
        QTest::addColumn<QList<int>>("pairs");    // the coarse records of 16-bit pairs
        QTest::addColumn<int>("largest");         // the first record's largest value
        QTest::addColumn<QStringList>("viewNumbers");
        QTest::addColumn<int>("footprint");
        const auto zoom = [](const QString &offset, const QString &name = QStringLiteral("Zoom")) {
            return channel(offset, "Base_" + name + "." + name + "." + name, "Base",
                           function(name, name, "0/1", set("Far", "65535/2")));
        };
        const QString dimmer8 = channel("%1", "Base_Dimmer.Dimmer.Dimmer", "Base",
                                        function("Dimmer", "Dimmer", "0/1", set("Open", "0/1")));
        QTest::newRow("24-bit, then 8-bit")
            << zoom("1,2,3") + dimmer8.arg(4) << baseGeometries
            << QStringList({"Zoom:f", "Zoom:f", "Zoom:0", "Dimmer:f"}) << QList<int>({0}) << 65535
            << QStringList({"001", "004"}) << 4;
        QTest::newRow("32-bit, then 8-bit")
            << zoom("1,2,3,4") + dimmer8.arg(5) << baseGeometries
            << QStringList({"Zoom:f", "Zoom:f", "Zoom:0", "Zoom:0", "Dimmer:f"}) << QList<int>({0}) << 65535
            << QStringList({"001", "005"}) << 5;
        QTest::newRow("8, 16, 24 and 32 bits")
            << dimmer8.arg(1) + zoom("2,3", "Focus") + zoom("4,5,6", "Iris") + zoom("7,8,9,10") << baseGeometries
            << QStringList({"Dimmer:f", "Focus:f", "Focus:f", "Iris:f", "Iris:f", "Iris:0", "Zoom:f", "Zoom:f",
                            "Zoom:0", "Zoom:0"})
            << QList<int>({1, 3, 6}) << 0 << QStringList({"001", "002", "004", "007"}) << 10;
        QTest::newRow("fine byte before its coarse one")
            << zoom("2,1") << baseGeometries << QStringList({"Zoom:0", "Zoom:f"}) << QList<int>() << 0
            << QStringList({"002"}) << 2;
        QTest::newRow("fine bytes after both coarse ones")
            << zoom("1,3") + zoom("2,4", "Iris") << baseGeometries
            << QStringList({"Zoom:f", "Iris:f", "Zoom:0", "Iris:0"}) << QList<int>() << 255
            << QStringList({"001", "002"}) << 4;
        QTest::newRow("24-bit channel with a gap before its last byte")
            << zoom("1,2,5") + dimmer8.arg(3) + dimmer8.arg(4) << baseGeometries
            << QStringList({"Zoom:f", "Zoom:f", "Dimmer:f", "Dimmer:f", "Zoom:0"}) << QList<int>({0}) << 65535
            << QStringList({"001", "003", "004"}) << 5;
        QTest::newRow("channels listed out of order")
            << dimmer8.arg(3) + zoom("1,2") << baseGeometries << QStringList({"Zoom:f", "Zoom:f", "Dimmer:f"})
            << QList<int>({0}) << 65535 << QStringList({"001", "003"}) << 3;
        QTest::newRow("16-bit channel on a geometry repeated at 1 and 3")
            << channel("1,2", "Cell_Dimmer.Dimmer.Dimmer", "Cell",
                       function("Dimmer", "Dimmer", "0/1", set("Open", "65535/2")))
            << QStringLiteral("<Geometries><Geometry Name=\"Base\">"
                              "<GeometryReference Name=\"C1\" Geometry=\"Cell\"><Break DMXOffset=\"1\"/></GeometryReference>"
                              "<GeometryReference Name=\"C2\" Geometry=\"Cell\"><Break DMXOffset=\"3\"/></GeometryReference>"
                              "</Geometry><Geometry Name=\"Cell\"/></Geometries>")
            << QStringList({"Dimmer C1:f", "Dimmer C1:f", "Dimmer C2:f", "Dimmer C2:f"}) << QList<int>({0, 2})
            << 65535 << QStringList({"001", "003"}) << 4;
    }
    void multiByteChannelsTakeEverySlot()
    {
        QFETCH(QString, channels);
        QFETCH(QString, geometries);
        QFETCH(QStringList, layout);
        QFETCH(QList<int>, pairs);
        QFETCH(int, largest);
        QFETCH(QStringList, viewNumbers);
        QFETCH(int, footprint);
        const QString folder = folderWith(description(mode("Standard", channels), geometries));
        const Reader::DmxReading reading = Reader::readDmxMode(folder, 1, {"Standard"});
        QVERIFY2(reading.error.isEmpty(), qPrintable(reading.error));
        QStringList read;
        for (const StandAlone_Channel &ch : reading.area.channels) {
            const bool held = ch.functions.isEmpty() && ch.value == QLatin1String("0") && ch.maximumValue == 0;
            read.append(ch.channelName + (held ? QStringLiteral(":0") : QStringLiteral(":f")));
        }
        QCOMPARE(read, layout);
        QCOMPARE(reading.area.channelNames.size(), layout.size());
        QList<int> readPairs;
        for (auto it = reading.area.fineChannels.cbegin(); it != reading.area.fineChannels.cend(); ++it)
            readPairs.append(it.key());
        std::sort(readPairs.begin(), readPairs.end());
        QCOMPARE(readPairs, pairs);
        QCOMPARE(reading.area.channels.first().maximumValue, largest);

        const Reader::ViewReading view = Reader::readView(folder, "Maker@Spot@1");
        QVERIFY2(view.error.isEmpty(), qPrintable(view.error));
        QCOMPARE(view.view.channelNumbers.value("Standard"), viewNumbers);
        QCOMPARE(view.view.channelCounts, QList<qint32>({footprint}));
    }

    void oversizedOrMissingDescriptionNotRead()
    {
        GdtfLimits limits;
        limits.maxDescriptionBytes = 100;
        const QString folder = folderWith(description(mode("Standard", dimmer)));
        const Reader::DmxReading reading = Reader::readDmxMode(folder, 1, {"Standard"}, limits);
        QVERIFY(reading.error.contains("larger than"));
        QVERIFY(reading.area.channels.isEmpty());
        QVERIFY(Reader::readView(folder, "x", limits).view.modeNames.isEmpty());
        QVERIFY(Reader::readRdmLinks(folder + "/description.xml", limits).isEmpty());

        const QString empty = m_dir.filePath("empty");
        QVERIFY(QDir().mkpath(empty));
        QVERIFY(Reader::readDmxMode(empty, 1, {"Standard"}).error.contains("File not exists"));
        QVERIFY(Reader::readDmxMode(QString(), 1, {"Standard"}).error.contains("File not exists"));
        QVERIFY(Reader::readView(m_dir.filePath("absent"), "absent").error.contains("File not exists"));
    }

    // Scenes hold the channel records by value: a copied scene is edited alone.
    void sceneCopiesAreDeep()
    {
        StandAlone_Scenes scene;
        scene.channels = readMode(description(mode("Standard", dimmer))).area.channels;
        QCOMPARE(scene.channels.size(), 1);
        StandAlone_Scenes copy = scene;
        copy.channels[0].value = QStringLiteral("200");
        copy.channels[0].functions[0].sets[2].name = QStringLiteral("Changed");
        QCOMPARE(scene.channels.at(0).value, QStringLiteral("0"));
        QCOMPARE(scene.channels.at(0).functions.at(0).sets.at(2).name, QStringLiteral("Closed"));
        QVERIFY(!(copy == scene));
    }

    void deviceModelNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("number");  // -1: none
        QTest::newRow("upper") << "0x00A3" << 0xA3;
        QTest::newRow("lower") << "0xa3" << 0xA3;
        QTest::newRow("decimal") << "163" << 163;
        QTest::newRow("zero") << "0x0000" << -1;
        QTest::newRow("wide") << "0x10000" << -1;
        QTest::newRow("text") << "model" << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void deviceModelNumbers()
    {
        QFETCH(QString, text);
        QFETCH(int, number);
        const auto value = Reader::deviceModelNumber(text);
        QCOMPARE(value.has_value() ? int(*value) : -1, number);
    }
};

} // namespace tst_GdtfDescriptionReader

using tst_GdtfDescriptionReader::TestGdtfDescriptionReader;
QTEST_GUILESS_MAIN(TestGdtfDescriptionReader)
#include "tst_GdtfDescriptionReader.moc"
