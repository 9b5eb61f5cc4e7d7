#include <QtTest>

#include "firmware/rdm/Firmware_Upload_Info.h"
#include "firmware/rdm/RDM_FirmwareParameters.h"
#include "library/ParseXML.h"
#include "TestLog.h"

using P = RDM_FirmwareParameters;
using Version = P::Version;

Q_DECLARE_METATYPE(Version)

namespace {
QByteArray frameBytes(const RDM_Packet &p)
{
    return QByteArray(reinterpret_cast<const char *>(p.data()), p.messageLength() + 2);
}

// A reply frame as a transport leaves it: the PID and the parameter data.
RDM_Packet reply(uint16_t pid, const QByteArray &data, uint8_t responseType = 0)
{
    RDM_Packet p;
    p.setCommandClass(RDM_Packet::GET_COMMAND_RESPONSE);
    p.setHeldPid(RDM_Packet::swapPid(pid));
    p[RDM_Packet::PortIdResponseType] = responseType;
    p.setParameterData(reinterpret_cast<const uint8_t *>(data.constData()), int(data.size()));
    return p;
}

// A descriptor text as an unpacked package holds it, read by the library's reader.
std::optional<ParseXML::FirmwarePackage> readText(const QTemporaryDir &dir, const QByteArray &text)
{
    const QString path = dir.filePath(QStringLiteral("pkg.xml"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        qFatal("cannot write the descriptor of a test");
    file.close();
    return ParseXML().readFirmwarePackage(path);
}
} // namespace

class TestRDM_FirmwareParameters : public QObject
{
    Q_OBJECT
private slots:
    // The five requests byte for byte, header to checksum.
    void goldenRequests_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray head = QByteArray::fromHex("cc01");
        // destination 7FF4:00000102, source 7FF4:00000000, tn 0, port 1, count 0, sub-device 0
        const QByteArray uids = QByteArray::fromHex("7ff4000001027ff400000000") + QByteArray::fromHex("0001000000");
        QTest::newRow("area info") << 0
                                   << head + QByteArray::fromHex("19") + uids + QByteArray::fromHex("20a2000100" "0569");
        QTest::newRow("start session")
            << 1
            << head + QByteArray::fromHex("27") + uids
                   + QByteArray::fromHex("30a2010f" "1234" "05" "02010741" "000003e9" "00000006" "0638");
        QTest::newRow("ready check") << 2
                                     << head + QByteArray::fromHex("19") + uids + QByteArray::fromHex("20a2020105" "056f");
        QTest::newRow("data block 5 of 6")
            << 3
            << head + QByteArray::fromHex("22") + uids
                   + QByteArray::fromHex("30a2030a" "05" "00000005" "00000006" "e8" "0667");
        QTest::newRow("stop session") << 4
                                      << head + QByteArray::fromHex("19") + uids + QByteArray::fromHex("30a2040105" "0581");
    }
    void goldenRequests()
    {
        QFETCH(int, which);
        QFETCH(QByteArray, expected);
        const qint64 uid = 0x7FF400000102LL;
        QByteArray image(1001, 0);
        for (int i = 0; i < image.size(); ++i)
            image[i] = char(i);
        RDM_Packet p;
        switch (which) {
        case 0: P::areaInfoRequest(p, uid); break;
        case 1: P::startSessionRequest(p, uid, 0x1234, 5, Version{2, 1, 7, 0x41}, false, 1001, 6); break;
        case 2: P::readyCheckRequest(p, uid, 5); break;
        case 3: QVERIFY(P::dataRequest(p, uid, 5, 5, 6, image, 200)); break;
        case 4: P::stopSessionRequest(p, uid, 5); break;
        }
        // The checksum is the frame's own; compare the bytes in front of it exactly
        // and the checksum against the sum of those bytes.
        const QByteArray got = frameBytes(p);
        QCOMPARE(got.left(got.size() - 2).toHex(), expected.left(expected.size() - 2).toHex());
        QCOMPARE(int(uint8_t(got[got.size() - 2]) << 8 | uint8_t(got[got.size() - 1])),
                 int(RDM_Packet::checksumOf(p.data(), p.messageLength())));
    }

    void forceMarkSendsFeVersion()
    {
        RDM_Packet p;
        P::startSessionRequest(p, 0x7FF4FFFFFFFFLL, 0x0101, 1, Version{1, 2, 3, 0}, true, 10, 1);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(p.parameterData()) + 3, 4).toHex(), QByteArray("fefefefe"));
        QCOMPARE(p.destination(), 0x7FF4FFFFFFFFLL);
    }

    void areaReply_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("extra");
        QTest::addColumn<int>("erase");
        QTest::addColumn<int>("fraction");
        QTest::addColumn<int>("install");
        const QByteArray head = QByteArray::fromHex("0700000102c8"); // area 7, value 0x102, block 200
        const QByteArray times = QByteArray::fromHex("04b0" "0032" "2710");  // 1200, 50, 10000
        QTest::newRow("PDL 11 is no answer") << head + times.left(5) << false << 0 << 0 << 0 << 0;
        QTest::newRow("PDL 12") << head + times << true << 0 << 1200 << 50 << 10000;
        QTest::newRow("PDL 14: two extra bytes") << head + QByteArray::fromHex("abcd") + times << true << 2 << 1200 << 50
                                                 << 10000;
        QTest::newRow("PDL 16: four extra bytes") << head + QByteArray::fromHex("01020304") + times << true << 4 << 1200
                                                  << 50 << 10000;
        QTest::newRow("PDL 17: times stay at 6") << head + times + QByteArray(5, 'x') << true << 0 << 1200 << 50 << 10000;
        QTest::newRow("PDL 20: times stay at 6") << head + times + QByteArray(8, 'x') << true << 0 << 1200 << 50 << 10000;
        QTest::newRow("defaults") << head + QByteArray(6, 0) << true << 0 << 0 << 40 << 50000;
    }
    void areaReply()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, valid);
        const auto info = P::parseAreaInfo(reply(P::MANUF_TRANSFER_AREA_INFO, data));
        QCOMPARE(info.has_value(), valid);
        if (!valid)
            return;
        QFETCH(int, extra);
        QFETCH(int, erase);
        QFETCH(int, fraction);
        QFETCH(int, install);
        QCOMPARE(int(info->area), 7);
        QCOMPARE(info->value, 0x102u);
        QCOMPARE(int(info->blockSize), 200);
        QCOMPARE(int(info->extra.size()), extra);
        QCOMPARE(int(info->eraseTimeMs), erase);
        QCOMPARE(int(info->fractionTimeMs), fraction);
        QCOMPARE(int(info->installationTimeMs), install);
        // Another PID is no area information.
        QVERIFY(!P::parseAreaInfo(reply(P::MANUF_TRANSFER_READY_CHECK, data)));
    }

    void blockSizes_data()
    {
        QTest::addColumn<int>("blockSize");
        QTest::addColumn<bool>("cable");
        QTest::addColumn<bool>("artNet");
        QTest::newRow("0") << 0 << false << false;
        QTest::newRow("1") << 1 << true << true;
        QTest::newRow("221") << 221 << true << true;
        QTest::newRow("222") << 222 << false << true;
        QTest::newRow("223") << 223 << false << false;
    }
    void blockSizes()
    {
        QFETCH(int, blockSize);
        QFETCH(bool, cable);
        QFETCH(bool, artNet);
        QCOMPARE(P::blockSizeFits(blockSize, false), cable);
        QCOMPARE(P::blockSizeFits(blockSize, true), artNet);
        RDM_Packet p;
        const QByteArray image(1000, 'a');
        // A block fits a frame exactly when it fits one of the links.
        QCOMPARE(P::dataRequest(p, 1, 0, 0, P::blockCount(1000, blockSize), image, blockSize), artNet);
        if (blockSize == 0)
            QCOMPARE(P::blockCount(1000, 0), 0u);
    }

    void blocksOfAFile_data()
    {
        QTest::addColumn<int>("fileSize");
        QTest::addColumn<int>("blocks");
        QTest::addColumn<int>("lastPdl");
        QTest::newRow("1000 in 200s") << 1000 << 5 << 209;
        QTest::newRow("1001 in 200s") << 1001 << 6 << 10;
    }
    void blocksOfAFile()
    {
        QFETCH(int, fileSize);
        QFETCH(int, blocks);
        QFETCH(int, lastPdl);
        QByteArray image(fileSize, 0);
        for (int i = 0; i < fileSize; ++i)
            image[i] = char(i * 7);
        const uint32_t count = P::blockCount(uint32_t(fileSize), 200);
        QCOMPARE(int(count), blocks);
        QByteArray joined;
        for (uint32_t g = 0; g < count; ++g) {
            RDM_Packet p;
            QVERIFY(P::dataRequest(p, 0x7FF4FFFFFFFFLL, 3, g, count, image, 200));
            QCOMPARE(p.pdl(), g + 1 == count ? lastPdl : 209);
            joined += QByteArray(reinterpret_cast<const char *>(p.parameterData()) + 9, p.pdl() - 9);
        }
        QCOMPARE(joined, image);
        RDM_Packet p;
        QVERIFY(!P::dataRequest(p, 1, 3, count, count, image, 200)); // past the end
    }

    void readyAndDeviceInfoBounds()
    {
        QVERIFY(P::isReady(reply(P::MANUF_TRANSFER_READY_CHECK, QByteArray::fromHex("0500")), 5));
        QVERIFY(!P::isReady(reply(P::MANUF_TRANSFER_READY_CHECK, QByteArray::fromHex("0501")), 5));
        QVERIFY(!P::isReady(reply(P::MANUF_TRANSFER_READY_CHECK, QByteArray::fromHex("0400")), 5));
        QVERIFY(!P::isReady(reply(P::MANUF_TRANSFER_READY_CHECK, QByteArray::fromHex("05")), 5)); // PDL 1
        // Only an acknowledgement says ready: the two data bytes of a fixture that asks for
        // 128 seconds more (ACK_TIMER 0x0500) or refuses the parameter (NACK UNKNOWN_PID)
        // are no area number and state.
        QVERIFY(!P::isReady(reply(P::MANUF_TRANSFER_READY_CHECK, QByteArray::fromHex("0500"),
                                  RDM_Packet::RESPONSE_TYPE_ACK_TIMER), 5));
        QVERIFY(!P::isReady(reply(P::MANUF_TRANSFER_READY_CHECK, QByteArray::fromHex("0000"),
                                  RDM_Packet::RESPONSE_TYPE_NACK_REASON), 0));
        uint16_t model = 0;
        Version v{};
        const QByteArray info = QByteArray::fromHex("0100" "1234" "0101" "02010741" "0010" "0001" "0000" "00");
        QVERIFY(P::parseDeviceInfo(reply(P::DEVICE_INFO, info), model, v));
        QCOMPARE(model, uint16_t(0x1234));
        QCOMPARE(v, (Version{2, 1, 7, 0x41}));
        QVERIFY(!P::parseDeviceInfo(reply(P::DEVICE_INFO, info.left(9)), model, v));
        const auto mac = P::parseHardwareAddress(
            reply(P::INTERFACE_HARDWARE_ADDRESS_TYPE1, QByteArray::fromHex("00000001" "0a0b0c0d0e0f")));
        QCOMPARE(mac.value_or(0), 0x0A0B0C0D0E0FLL);
        QVERIFY(!P::parseHardwareAddress(reply(P::INTERFACE_HARDWARE_ADDRESS_TYPE1, QByteArray::fromHex("000000010a"))));
    }

    void versions_data()
    {
        QTest::addColumn<Version>("fixture");
        QTest::addColumn<Version>("package");
        QTest::addColumn<bool>("needsUpdate");
        QTest::addColumn<bool>("verified");
        QTest::newRow("same") << Version{2, 1, 7, 0} << Version{2, 1, 7, 0} << false << true;
        QTest::newRow("older") << Version{2, 1, 6, 0} << Version{2, 1, 7, 0} << true << false;
        QTest::newRow("newer") << Version{3, 0, 0, 0} << Version{2, 1, 7, 0} << true << false;
        QTest::newRow("build numbers below 0x40") << Version{2, 1, 7, 5} << Version{2, 1, 7, 0} << false << true;
        QTest::newRow("RC 1 against RC 0") << Version{2, 1, 7, 0x41} << Version{2, 1, 7, 0x40} << true << false;
        // A fixture on the release after an upload of a candidate of the same number
        // still needs it: it did not take the package.
        QTest::newRow("release against RC 1") << Version{2, 1, 7, 0} << Version{2, 1, 7, 0x41} << true << false;
        QTest::newRow("beta against release") << Version{2, 1, 7, 0x80} << Version{2, 1, 7, 0} << true << false;
    }
    void versions()
    {
        QFETCH(Version, fixture);
        QFETCH(Version, package);
        QFETCH(bool, needsUpdate);
        QFETCH(bool, verified);
        QCOMPARE(P::needsUpdate(fixture, package), needsUpdate);
        QCOMPARE(P::isVerified(fixture, package), verified);
    }

    void versionText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Version>("expected");
        QTest::newRow("plain") << "2.1.7" << Version{2, 1, 7, 0};
        QTest::newRow("build and RC") << "2.1.7_3-RC.2" << Version{2, 1, 7, 0x42};
        QTest::newRow("BETA") << "3.0.1-BETA" << Version{3, 0, 1, 0x80};
        QTest::newRow("two numbers") << "1.4-DEBUG.1" << Version{0, 0, 0, 0xC1};
        QTest::newRow("lower-case tag") << "3.0.1-beta" << Version{3, 0, 1, 0};
        QTest::newRow("the largest numbers") << "255.255.255-RC.63" << Version{255, 255, 255, 0x7F};
    }
    void versionText()
    {
        QFETCH(QString, text);
        QFETCH(Version, expected);
        QCOMPARE(Firmware_Upload_Info::parseVersion(text), expected);
        QVERIFY(Firmware_Upload_Info::versionFits(text));
    }

    // A fixture holds each number of its version in one byte and the tag's number in
    // the six bits below the tag: a larger number would spill into the next field (an
    // RC 100 would read as RC 36, an RC 200 as DEBUG 8). Such a package is refused as a
    // file error before any fixture is touched, never sent under a version it is not.
    void versionTheFixtureCannotHold_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("RC 64") << "2.1.7-RC.64";
        QTest::newRow("RC 100") << "2.1.7-RC.100";
        QTest::newRow("BETA 200") << "2.1.7-BETA.200";
        QTest::newRow("DEBUG 70000") << "2.1.7-DEBUG.70000";
        QTest::newRow("RC number not a number") << "2.1.7-RC.x";
        QTest::newRow("major 256") << "256.0.0";
        QTest::newRow("minor 300") << "2.300.7";
        QTest::newRow("patch 1000 with a build") << "2.1.1000_3";
    }
    void versionTheFixtureCannotHold()
    {
        QFETCH(QString, text);
        QVERIFY(!Firmware_Upload_Info::versionFits(text));
        QTemporaryDir dir;
        QFile image(dir.filePath(QStringLiteral("fw.bank")));
        QVERIFY(image.open(QIODevice::WriteOnly) && image.write("image") == 5);
        image.close();
        const auto package = readText(dir, "<P><FirmwareDetails DeviceModelID=\"0101\" Version=\"" + text.toUtf8()
                                               + "\" Fixture=\"X\"/></P>");
        QVERIFY(package);
        Firmware_Upload_Info info;
        QCOMPARE(info.collect(*package, image.fileName()), Firmware_Upload_Info::Collect::VersionOutOfRange);
        QVERIFY(info.firmwareData.isEmpty());
        QVERIFY(Firmware_Upload_Info::describe(Firmware_Upload_Info::Collect::VersionOutOfRange).contains(QLatin1String("version")));
    }

    void descriptor()
    {
        QTemporaryDir dir;
        const auto package = readText(
            dir, "<Package><FirmwareDetails DeviceModelID=\"1\" Version=\"1.0.0\" Fixture=\"Old\"/>"
                 "<FirmwareDetails DeviceModelID=\"1A2B,0C3D,\" BootLoaderDeviceModelID=\"FF01\" Version=\"2.1.7\" "
                 "Fixture=\"Spot\"/></Package>");
        QVERIFY(package);
        Firmware_Upload_Info info;
        QVERIFY(info.readDetails(*package));
        QCOMPARE(info.deviceModelIDs, (QList<ushort>{0x1A2B, 0x0C3D}));
        QCOMPARE(info.bootLoaderDeviceModelIDs, (QList<ushort>{0xFF01}));
        QCOMPARE(info.fixtureName, QStringLiteral("Spot"));
        QCOMPARE(info.version, (Version{2, 1, 7, 0}));
        Firmware_Upload_Info noVersion;
        const auto withoutVersion = readText(dir, "<Package><FirmwareDetails DeviceModelID=\"1\"/></Package>");
        QVERIFY(withoutVersion);
        QVERIFY(!noVersion.readDetails(*withoutVersion));
        QVERIFY(!readText(dir, "not xml"));
    }

    // The models a package is for are read as the library reads them, so that an
    // upload reaches only the fixtures the library offers the package to: a part that
    // is no 16-bit hexadecimal ID is for no model (not cut to one, "1A2B0" is not
    // 0xA2B0), a model named twice is one model, and a list that names no model at
    // all is refused as a descriptor without details.
    void descriptorModelList_data()
    {
        QTest::addColumn<QString>("ids");
        QTest::addColumn<QList<ushort>>("models"); // empty: refused
        QTest::newRow("two models") << "1A2B,0C3D" << QList<ushort>{0x1A2B, 0x0C3D};
        QTest::newRow("with 0x and spaces") << " 0x1A2B , 0X0c3d" << QList<ushort>{0x1A2B, 0x0C3D};
        QTest::newRow("named twice") << "1A2B,0x1a2b,1A2B" << QList<ushort>{0x1A2B};
        QTest::newRow("too long an ID beside a good one") << "1A2B0,0C3D" << QList<ushort>{0x0C3D};
        QTest::newRow("too long an ID alone") << "1A2B0" << QList<ushort>{};
        QTest::newRow("commas only") << ",," << QList<ushort>{};
        QTest::newRow("no hexadecimal") << "zz" << QList<ushort>{};
    }
    void descriptorModelList()
    {
        QFETCH(QString, ids);
        QFETCH(QList<ushort>, models);
        QTemporaryDir dir;
        const auto package = readText(dir, "<P><FirmwareDetails DeviceModelID=\"" + ids.toUtf8()
                                               + "\" Version=\"1.0.0\" Fixture=\"X\"/></P>");
        QVERIFY(package);
        Firmware_Upload_Info info;
        QCOMPARE(info.readDetails(*package), !models.isEmpty());
        if (!models.isEmpty())
            QCOMPARE(info.deviceModelIDs, models);
    }

    // The details are taken from the last details element below the root, at any depth,
    // by its name as written; a text that goes wrong anywhere, also after the details,
    // gives nothing, as the library refuses it.
    void descriptorDetailsElement_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("fixture");  // empty: nothing read
        const QByteArray details = "<FirmwareDetails DeviceModelID=\"1\" Version=\"1.0.0\" Fixture=\"N\"/>";
        QTest::newRow("nested") << "<Package><a><b>" + details + "</b></a></Package>" << "N";
        QTest::newRow("the root") << details << QString();
        QTest::newRow("prefixed")
            << QByteArray("<Package xmlns:p=\"u\"><p:FirmwareDetails DeviceModelID=\"1\" Version=\"1.0.0\" "
                          "Fixture=\"N\"/></Package>")
            << QString();
        QTest::newRow("the last lacks the version")
            << "<Package>" + details + "<FirmwareDetails DeviceModelID=\"1\" Fixture=\"M\"/></Package>" << QString();
        QTest::newRow("broken off after the details") << "<Package>" + details + "<x>" << QString();
        QTest::newRow("broken before the details") << "<Package><x></y>" + details + "</Package>" << QString();
    }
    void descriptorDetailsElement()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, fixture);
        QTemporaryDir dir;
        const auto package = readText(dir, text);
        Firmware_Upload_Info info;
        QCOMPARE(package && info.readDetails(*package), !fixture.isEmpty());
        QCOMPARE(info.fixtureName, fixture);
        QCOMPARE(info.deviceModelIDs, fixture.isEmpty() ? QList<ushort>{} : QList<ushort>{1});
    }

    // Descriptors come from packages: a declaration whose entities would expand, or a
    // text past the descriptor limit, is refused before it is parsed; a real one is
    // read and only its size reaches the log, never its text, nor does a refused one's.
    void craftedDescriptors_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("accepted");
        const QByteArray details = "<FirmwareDetails DeviceModelID=\"0101\" Version=\"1.2.3\" Fixture=\"X\"/>";
        const QByteArray real = "<?xml version=\"1.0\"?><!-- notes 7f3a --><Package>" + details + "</Package>";
        QTest::newRow("real descriptor") << real << true;
        QByteArray laughs = "<?xml version=\"1.0\"?><!DOCTYPE Package [<!ENTITY a \"" + QByteArray(4000, 'x') + "\">";
        const char *names = "abcdefgh";
        for (int i = 1; i < 8; ++i) {
            laughs += QByteArray("<!ENTITY ") + names[i] + " \"";
            for (int k = 0; k < 10; ++k)
                laughs += QByteArray("&") + names[i - 1] + ";";
            laughs += "\">";
        }
        laughs += "]><Package><FirmwareDetails DeviceModelID=\"0101\" Version=\"1.2.3\" Fixture=\"&h;\"/></Package>";
        QTest::newRow("nested entities") << laughs << false;
        QTest::newRow("external entity")
            << QByteArray("<!DOCTYPE Package [<!ENTITY f SYSTEM \"file:///etc/hostname\">]><Package>" + details
                          + "&f;</Package>")
            << false;
        // The parser compares each attribute of an element with every other one: an
        // element of a few thousand attributes costs the square of that.
        const auto attributes = [](int count) {
            QByteArray list;
            for (int i = 0; i < count; ++i)
                list += " a" + QByteArray::number(i) + "=\"\"";
            return list;
        };
        QTest::newRow("64 attributes on one element")
            << "<Package><FirmwareDetails DeviceModelID=\"0101\" Version=\"1.2.3\" Fixture=\"X\"" + attributes(61)
                   + "/></Package>"
            << true;
        QTest::newRow("5000 attributes on one element")
            << "<Package><FirmwareDetails DeviceModelID=\"0101\" Version=\"1.2.3\" Fixture=\"X\"" + attributes(5000)
                   + "/></Package>"
            << false;
        const QByteArray open = "<Package>" + details;
        const QByteArray close = "</Package>";
        const qint64 padding = ParseXML::MaxDescriptorBytes - open.size() - close.size();
        QTest::newRow("at the size limit") << open + QByteArray(int(padding), ' ') + close << true;
        QTest::newRow("one byte past the size limit") << open + QByteArray(int(padding) + 1, ' ') + close << false;
    }
    void craftedDescriptors()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, accepted);
        const qint64 mark = TestLog::mark();
        QTemporaryDir dir;
        const auto package = readText(dir, text);
        QCOMPARE(package.has_value(), accepted);
        Firmware_Upload_Info info;
        QCOMPARE(package && info.readDetails(*package), accepted);
        QCOMPARE(info.deviceModelIDs, accepted ? QList<ushort>{0x0101} : QList<ushort>{});
        const QByteArray log = TestLog::since(mark);
        if (accepted)
            QVERIFY2(log.contains("text - ") && log.contains(QByteArray::number(text.size()) + " bytes"),
                     log.constData());
        else
            QVERIFY2(log.contains("Failed to load the file for reading."), log.constData());
        QVERIFY(!log.contains("notes 7f3a"));
        QVERIFY(log.size() < 4096);
    }

    // Nothing reaches a fixture unless the image is a readable, non-empty file of the package.
    void collectRefuses()
    {
        QTemporaryDir dir;
        const QString desc = dir.filePath("pkg.xml");
        auto write = [](const QString &path, const QByteArray &data) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(data);
        };
        write(desc, "<P><FirmwareDetails DeviceModelID=\"0101\" Version=\"1.2.3\" Fixture=\"X\"/></P>");
        write(dir.filePath("fw.bank"), QByteArray(300, 'z'));
        write(dir.filePath("empty.bank"), {});
        QTemporaryDir other;
        write(other.filePath("fw.bank"), "outside");
        const auto read = [&desc] { return ParseXML().readFirmwarePackage(desc); };
        const auto package = read();
        QVERIFY(package);
        QCOMPARE(Firmware_Upload_Info().collect(*package, dir.filePath("missing.bank")),
                 Firmware_Upload_Info::Collect::ImageUnreadable);
        QCOMPARE(Firmware_Upload_Info().collect(*package, dir.filePath("empty.bank")),
                 Firmware_Upload_Info::Collect::ImageEmpty);
        QCOMPARE(Firmware_Upload_Info().collect(*package, other.filePath("fw.bank")),
                 Firmware_Upload_Info::Collect::ImageOutsidePackage);
        QCOMPARE(Firmware_Upload_Info().collect(*package, dir.filePath("../" + QFileInfo(other.path()).fileName() + "/fw.bank")),
                 Firmware_Upload_Info::Collect::ImageOutsidePackage);
        Firmware_Upload_Info ok;
        QCOMPARE(ok.collect(*package, dir.filePath("fw.bank")), Firmware_Upload_Info::Collect::Ok);
        QCOMPARE(ok.firmwareData, QByteArray(300, 'z'));
        write(desc, "<P><FirmwareDetails DeviceModelID=\"0101\" Fixture=\"X\"/></P>");
        const auto withoutVersion = read();
        QVERIFY(withoutVersion);
        Firmware_Upload_Info none;
        QCOMPARE(none.collect(*withoutVersion, dir.filePath("fw.bank")), Firmware_Upload_Info::Collect::NoDetails);
        QVERIFY(none.firmwareData.isEmpty());
        // A refused descriptor is told apart from one that lacks its details: the
        // reader gives nothing, so no upload record is ever made of it.
        write(desc, "<!DOCTYPE P [<!ENTITY e \"0101\">]><P><FirmwareDetails DeviceModelID=\"&e;\" Version=\"1.2.3\"/></P>");
        QVERIFY(!read());
        write(desc, "<P><FirmwareDetails DeviceModelID=\"0101\" Version=\"1.2.3\"/>" + QByteArray(2 * ParseXML::MaxDescriptorBytes, ' ')
                        + "</P>");
        QVERIFY(!read());
    }
};

QTEST_GUILESS_MAIN(TestRDM_FirmwareParameters)
#include "tst_RDM_FirmwareParameters.moc"
