// The RDM road on both links against simulated fixtures, without the hub: what the
// reader collects, what the setter changes and what the poller finds, each checked
// against what the simulated fixtures hold.
#include <QtTest>

#include <atomic>
#include <cmath>
#include <memory>
#include <numeric>
#include <thread>

#include "PollerRecorder.h"
#include "hub/RDM_MetaTypes.h"
#include "rdm/workers/RDM_ParametersPoll.h"
#include "rdm/workers/RDM_ParametersSet.h"
#include "rdm/workers/RDM_Parameters_Get.h"
#include "rdm/records/RDM_ModeListText.h"
#include "rdm/records/RDM_Pid.h"
#include "SimFixtureModels.h"
#include "SimLinkRig.h"
#include "TestLog.h"
#include "library/FwFilehandler.h"

// One namespace per test file: the area's test files are compiled together.
namespace tst_RDM_EndToEnd {

using P = RDM_Pid;
using Link = SimLinkRig::Link;
using Layout = SimFixtureModels::Layout;

namespace {
constexpr qint64 kNodeFixture = 0x7FF440000001LL; // the maker's fixture with two modules
constexpr qint64 kSecond = 0x7FF440000002LL;
constexpr qint64 kForeign = 0x545200000003LL; // another maker's UID
// A bound on progress only: each wait ends as soon as its condition holds; a loaded
// two-core machine has needed more than half a minute for the slowest node.
constexpr int kWait = 120000;

// Three fixtures: the first with two sub-devices (on Art-Net it is the node itself).
// personality: the Art-Net node's (-1: the plain node).
std::unique_ptr<SimLinkRig> makeRig(Link link, int personality = -1)
{
    std::optional<SimArtNetNode::Personality> node;
    if (personality >= 0)
        node = SimArtNetNode::Personality(personality);
    auto rig = std::make_unique<SimLinkRig>(link, SimRig::fastTimings(), SimArtNetRig::fastTimings(), node);
    rig->makeNodeFixture(rig->addFullFixture(kNodeFixture, 2, 1));
    rig->addFullFixture(kSecond, 0, 2);
    rig->addFullFixture(kForeign, 0, 3);
    return rig;
}

bool listed(int sub, quint16 pid)
{
    return (sub == 0 ? SimFixtureModels::rootPids() : SimFixtureModels::subDevicePids()).contains(pid);
}

qint64 storedNumber(const QByteArray &b)
{
    qint64 v = 0;
    for (char c : b)
        v = (v << 8) | quint8(c);
    return v;
}

template <typename T>
using CellOf = RDM_Cell<T> RDM_ConfigParameters::*;

struct NumberCell
{
    quint16 pid;
    std::function<const CellFlags &(const RDM_ConfigParameters &)> flags;
    std::function<qint64(const RDM_ConfigParameters &)> value;
    std::function<qint64(qint64 stored)> expected = [](qint64 v) { return v; };
};

template <typename T>
NumberCell cell(quint16 pid, CellOf<T> member, std::function<qint64(qint64)> expected = nullptr)
{
    NumberCell c{pid, [member](const RDM_ConfigParameters &r) -> const CellFlags & { return (r.*member).flags; },
                 [member](const RDM_ConfigParameters &r) { return qint64((r.*member).value); }};
    if (expected)
        c.expected = expected;
    return c;
}

QList<NumberCell> numberCells()
{
    using R = RDM_ConfigParameters;
    const auto flag = [](qint64 v) { return qint64(v != 0); };
    return {
        cell<quint8>(P::PAN_INVERT, &R::panInvert, flag),
        cell<quint8>(P::TILT_INVERT, &R::tiltInvert, flag),
        cell<quint8>(P::PAN_TILT_SWAP, &R::panTiltSwap, flag),
        cell<quint16>(P::FIXTURE_ID, &R::fixtureId),
        cell<quint16>(P::SHOW_ID, &R::showId),
        cell<quint16>(P::SHOW_KEY, &R::showKey),
        cell<quint8>(P::RF_OUTPUT_POWER, &R::rfOutputPower),
        cell<quint8>(P::ANTENNA_TYPE, &R::antennaType, [](qint64 v) { return qint64(quint8(v - 1)); }),
        cell<quint8>(P::UCM_CONNECTION_STATE, &R::ucmConnectionState),
        cell<quint32>(P::DEVICE_HOURS, &R::deviceHours),
        cell<quint32>(P::DEVICE_HOURS_TOTAL, &R::deviceHoursTotal),
        cell<quint8>(P::LAMP_STATE, &R::lampState),
        cell<quint32>(P::LAMP_HOURS, &R::lampHours),
        cell<quint32>(P::LAMP_HOURS_TOTAL, &R::lampHoursTotal),
        cell<quint32>(P::LAMP_STRIKES, &R::lampStrikes),
        cell<quint32>(P::DEVICE_POWER_CYCLES, &R::powerCycles),
        cell<quint32>(P::POWER_CYCLES_TOTAL, &R::powerCyclesTotal),
        cell<quint8>(P::DISPLAY_AUTO_OFF, &R::displayAutoOff),
        cell<quint8>(P::DISPLAY_SHOW_ERRORS, &R::displayShowErrors),
        cell<quint8>(P::DISPLAY_INVERT, &R::displayInvert),
        cell<quint16>(P::DISPLAY_LEVEL, &R::displayLevel,
                      [](qint64 v) { return qint64(quint16(int(std::ceil(float(v * 0.3529411764705882 + 10))))); }),
        cell<quint16>(P::DISPLAY_CONTRAST, &R::displayContrast,
                      [](qint64 v) {
                          // A raw value below 19 scales below 0: it reads 0, it does not wrap.
                          return std::max<qint64>(0, int(std::ceil(float(v * 3.233333333333333 - 61.66666666666666))));
                      }),
        cell<quint8>(P::HIBERNATION, &R::hibernation),
        cell<quint8>(P::POWER_STATE, &R::powerState),
        cell<quint8>(P::AUTO_EMPTY_WATER, &R::autoEmptyWater),
        cell<quint8>(P::OUTDOOR_ACTION, &R::outdoorAction),
        cell<quint8>(P::FAN_CLEAN, &R::fanClean),
        cell<quint8>(P::POWER_LIMIT, &R::powerLimit),
        cell<quint8>(P::DMX_LOST_MODE, &R::dmxLostMode),
        cell<quint8>(P::DMX_LOST_MODE, &R::dmxLostModeAgain),
        cell<quint8>(P::STAND_ALONE_MODE, &R::standAloneMode),
        cell<quint8>(P::RESET_VIA_DMX, &R::resetViaDmx),
        cell<quint8>(P::FOLLOW_SPOT_MODE, &R::followSpotMode),
        cell<quint8>(P::PAN_TILT_SPEED, &R::panTiltSpeed),
        cell<quint8>(P::EFFECTS_SPEED, &R::effectsSpeed),
        cell<quint8>(P::FOCUS_TRACKING, &R::focusTracking),
        cell<quint8>(P::FRAMING_MODE, &R::framingMode),
        cell<quint8>(P::TUNGSTEN_MODE, &R::tungstenMode),
        cell<quint8>(P::HYPER_ZOOM, &R::hyperZoom),
        cell<quint8>(P::COOLING_MODE, &R::coolingMode),
        cell<quint8>(P::BEAM_SHAPER, &R::beamShaper),
        cell<quint8>(P::PIXEL_FLIP_MODE, &R::pixelFlipMode),
        cell<quint8>(P::STUDIO_MODE, &R::studioMode),
        cell<quint8>(P::LAMP_OFF_VIA_DMX, &R::lampOffViaDmx),
        cell<quint8>(P::LAMP_ON_MODE, &R::lampOnMode),
        cell<quint8>(P::EXTRA_BLACKOUT, &R::extraBlackout),
        cell<quint8>(P::EFFECTS_SHORTCUTS, &R::effectsShortcuts),
        cell<quint8>(P::VIDEO_TRACKING, &R::videoTracking),
        cell<quint8>(P::STROBE_BEHAVIOR, &R::strobeBehavior),
        cell<quint8>(P::COLOR_MODE, &R::colorMode),
        cell<quint8>(P::COLOR_OUTPUT_MODE, &R::colorOutputMode),
        cell<quint16>(P::MANUAL_CTC, &R::manualCtc),
        cell<quint8>(P::MANUAL_TINT, &R::manualTint),
        cell<quint8>(P::COMPACT_MODE_ZINT, &R::compactModeZint),
        cell<quint8>(P::KEYLIGHT_CALIBRATION, &R::keylightCalibration),
        cell<quint8>(P::GOBO_CT_CORRECTION, &R::goboCtCorrection),
        cell<quint8>(P::END_COMPENSATION, &R::endCompensation),
        cell<quint8>(P::PAN_TILT_LIMITS_ENABLED, &R::panTiltLimitsEnabled),
        cell<qint32>(P::PAN_LIMIT_MIN, &R::panLimitMin, [](qint64 v) { return v - 0x7FFF; }),
        cell<qint32>(P::PAN_LIMIT_MAX, &R::panLimitMax, [](qint64 v) { return v - 0x7FFF; }),
        cell<qint32>(P::TILT_LIMIT_MIN, &R::tiltLimitMin, [](qint64 v) { return v - 0x7FFF; }),
        cell<qint32>(P::TILT_LIMIT_MAX, &R::tiltLimitMax, [](qint64 v) { return v - 0x7FFF; }),
        cell<quint8>(P::FIXTURE_LENGTH, &R::fixtureLength),
    };
}

// Every cell the collection fills, against the simulated fixture's own data; the cells
// of the PIDs in `unread` are left to the caller.
void checkRecord(const RDM_ConfigParameters &rec, SimRdmResponder &fixture, SimLinkRig &rig,
                 const QList<quint16> &unread = {})
{
    const int sub = rec.subDevice;
    const SimSubDevice &d = fixture.device(quint16(sub));
    const qint64 uid = fixture.uid();
    QVERIFY2(fixture.hasSubDevice(quint16(sub)), qPrintable(QString::number(sub)));
    QCOMPARE(rec.devUID.value, uid);
    QVERIFY(rec.devUID.valid());
    QCOMPARE(rec.isMakerFixture, quint8(uid == kForeign ? 0 : 1));
    QCOMPARE(rec.subDeviceCount, quint16(sub == 0 ? fixture.subDeviceCount() : 0));
    QCOMPARE(rec.deviceModelId.value, d.deviceModel);
    QCOMPARE(rec.modelText(), d.modelDescription);
    QCOMPARE(rec.manufacturerText(), d.manufacturerLabel);
    if (!unread.contains(P::DEVICE_LABEL))
        QCOMPARE(rec.label.value, d.label);
    if (!unread.contains(P::DMX_START_ADDRESS))
        QCOMPARE(rec.dmxAddress.value, d.dmxAddress);
    QCOMPARE(rec.firmwareVersion.value, d.softwareLabel.split(' ').last() + QStringLiteral("\n0x")
                                            + QStringLiteral("%1").arg(d.softwareVersion, 8, 16, QLatin1Char('0')));

    // The link.
    if (rig.link == Link::Cable) {
        QCOMPARE(int(rec.connectionType), int(USB_CABLE));
        QCOMPARE(rec.connection.value, QStringLiteral("Orbanis Cable"));
        QCOMPARE(rec.universeFlags.valid(), sub == 0);
        QCOMPARE(rec.universe, quint16(sub == 0 ? storedNumber(d.values.value(P::ENDPOINT_TO_UNIVERSE)) : 0));
    } else {
        const bool isNode = sub == 0 && SimFixtureModels::mac(fixture) == rig.node->mac;
        QCOMPARE(int(rec.connectionType), int(isNode ? ETHERNET : ETHERNET_ARTNET));
        QCOMPARE(rec.connection.value, isNode ? QStringLiteral("Art-Net") : rig.nodeText());
        QCOMPARE(rec.universe, rig.ethPacket().universe);
        QCOMPARE(rec.artNetOem.value, quint16(rig.node->oem));
    }

    // The network identity is the root's and only the root lists it.
    QCOMPARE(rec.ipAddress.valid(), sub == 0);
    if (sub == 0) {
        const QByteArray current = SimFixtureModels::currentAddress(fixture);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(rec.ipAddress.value.data()), 4), current.left(4));
        QCOMPARE(rec.subnetMask.value, (RDM_ConfigParameters::Ipv4Bytes{255, 0, 0, 0}));
        QCOMPARE(storedNumber(QByteArray(reinterpret_cast<const char *>(rec.macAddress.value.data()), 6)),
                 SimFixtureModels::mac(fixture));
    }

    // Personality and mode.
    if (!unread.contains(P::DMX_PERSONALITY)) {
        const PersonalityInfo &p = rec.personality.value;
        QCOMPARE(p.current, d.personality);
        QCOMPARE(int(p.count), int(d.personalities.size()));
        QCOMPARE(p.footprint, d.personalities[d.personality - 1].footprint);
        QCOMPARE(p.modeText, QStringLiteral("%1: %2 %3ch")
                                 .arg(d.personality)
                                 .arg(d.personalities[d.personality - 1].description)
                                 .arg(d.personalities[d.personality - 1].footprint));
        for (int i = 0; i < d.personalities.size(); ++i) {
            QCOMPARE(p.descriptions.value(i), d.personalities[i].description);
            QCOMPARE(p.footprints.value(i), d.personalities[i].footprint);
        }
    }

    // The plain numbers.
    for (const NumberCell &c : numberCells()) {
        const QString what = QStringLiteral("PID %1 sub %2").arg(c.pid, 4, 16, QLatin1Char('0')).arg(sub);
        QVERIFY2(c.flags(rec).valid() == listed(sub, c.pid), qPrintable(what));
        if (listed(sub, c.pid))
            QVERIFY2(c.value(rec) == c.expected(storedNumber(d.values.value(c.pid))),
                     qPrintable(what + QStringLiteral(": %1").arg(c.value(rec))));
    }
    // Texts.
    const QList<QPair<quint16, const RDM_Cell<QString> *>> texts = {{P::MODULE_MANUFACTURER, &rec.moduleManufacturer},
                                                                   {P::MODULE_MODEL, &rec.moduleModel},
                                                                   {P::MODULE_FIRMWARE, &rec.moduleFirmware},
                                                                   {P::SERIAL_NUMBER, &rec.serialNumber}};
    for (const auto &[pid, text] : texts) {
        QCOMPARE(text->valid(), listed(sub, pid));
        if (listed(sub, pid))
            QCOMPARE(text->value, QString::fromLatin1(d.values.value(pid)));
    }

    // Curves: the root has the maker's dimmer curve, the modules the standard curve list.
    if (sub == 0) {
        QCOMPARE(rec.dimmerCurve.value.hasCurveList, quint8(0));
        QCOMPARE(rec.dimmerCurve.value.current, quint8(d.values.value(P::DIMMER_CURVE)[0]));
    } else {
        QCOMPARE(rec.dimmerCurve.value.hasCurveList, quint8(1));
        QCOMPARE(rec.dimmerCurve.value.current, quint8(d.values.value(P::CURVE)[0]));
        QCOMPARE(rec.dimmerCurve.value.descriptions,
                 (QStringList{"Linear", "Square", "Inverse square", "S curve"}));
    }

    // Status, sensors, outputs, self tests, presets, factory defaults: root only.
    QCOMPARE(rec.status.value.hasMessages, quint8(1));
    // Each device's message names that device.
    QCOMPARE(rec.status.value.messages, (QList<StatusEntry>{StatusEntry{0x02, 0x30, quint16(sub)}}));
    QCOMPARE(int(rec.sensors.sensorCount), int(d.sensors.size()));
    if (sub != 0)
        return;
    const QByteArray dc = d.values.value(P::DC_OUTPUT);
    QCOMPARE((QList<quint8>{rec.dcOutput1.value, rec.dcOutput2.value, rec.dcOutput3.value, rec.dcOutput4.value}),
             (QList<quint8>{quint8(dc[0]), quint8(dc[1]), quint8(dc[2]), quint8(dc[3])}));
    QVERIFY(rec.dcOutput1.valid() && rec.dcOutput2.valid() && rec.dcOutput3.valid() && rec.dcOutput4.valid());
    QCOMPARE(rec.selfTest.value.descriptions, (QStringList{"Lamp", "Pan motor", "Tilt motor"}));
    const qint64 preset = storedNumber(d.values.value(P::PRESET_PLAYBACK_LIMIT));
    QCOMPARE(rec.presetCount, quint16(preset >> 16));
    QCOMPARE(rec.presetLimit, quint16(preset & 0xFFFF));
    QCOMPARE(rec.factoryDefaults.value, quint16(0));
    QVERIFY(rec.panTiltResetSupported.valid() && rec.manualModeSupported.valid());
    QVERIFY(rec.capturePresetSupported.valid() && rec.presetPlaybackSupported.valid());
}

// The FIXTURE_ID values of every cell the poller reported for a fixture's root, record
// after record (-1 for a cell of another PID, a record of another fixture or sub-device).
QList<int> reportedFixtureIds(const PollerRecorder &recorder, qint64 uid)
{
    QList<int> ids;
    for (const ModifiedFixture &record : recorder.records) {
        if (record.devUID != uid || record.modifiedParameters.keys() != QList<int>{0}) {
            ids.append(-1);
            continue;
        }
        for (const SetRDMParameter &cell : record.modifiedParameters.value(0))
            ids.append(cell.pid == P::held(P::FIXTURE_ID) && cell.length == 2 ? cell.data[0] << 8 | cell.data[1] : -1);
    }
    return ids;
}

// What the configuration hub does with a poller's startPoll.
void wirePasses(RDM_ParametersPoll *poller)
{
    QObject::connect(poller, &RDM_ParametersPoll::startPoll, poller,
                     [poller](bool isUSB) { poller->startPollPass(isUSB); });
}

// A fixture that answers, but one of the parameters read to list it comes back in a
// way the reader cannot use, on every request.
struct UnusableAnswer
{
    const char *name;
    std::function<void(SimRdmResponder &)> apply;
    QList<quint16> unread; // the PIDs whose record cells stay unread
    const char *logged;    // what the log names as not read
    bool answersAtAll = true;
};

std::function<void(SimRdmResponder &)> onEveryRequest(SimFault::Kind kind, quint16 pid, int param = 0)
{
    return [kind, pid, param](SimRdmResponder &r) { r.addFault(SimFault{kind, pid, param, 0}); };
}

const QList<UnusableAnswer> &unusableAnswers()
{
    using F = SimFault;
    static const QList<UnusableAnswer> rows{
        {"label under another PID", onEveryRequest(F::WrongPid, P::DEVICE_LABEL, P::MANUFACTURER_LABEL),
         {P::DEVICE_LABEL}, "Label (PID 0x0082)"},
        {"label silent", onEveryRequest(F::Silent, P::DEVICE_LABEL), {P::DEVICE_LABEL}, "Label (PID 0x0082)"},
        {"label cut short", onEveryRequest(F::ShortReply, P::DEVICE_LABEL), {P::DEVICE_LABEL}, "Label (PID 0x0082)"},
        {"label as a SET answer", onEveryRequest(F::WrongCommandClass, P::DEVICE_LABEL, SimRdm::SET_COMMAND_RESPONSE),
         {P::DEVICE_LABEL}, "Label (PID 0x0082)"},
        {"label with a bad checksum", onEveryRequest(F::BadChecksum, P::DEVICE_LABEL), {P::DEVICE_LABEL},
         "Label (PID 0x0082)"},
        {"address ACK_TIMER without end", onEveryRequest(F::BusyForever, P::DMX_START_ADDRESS, 1),
         {P::DMX_START_ADDRESS}, "Address (PID 0x00f0)"},
        {"mode names cut short", onEveryRequest(F::ShortReply, P::DMX_PERSONALITY_DESCRIPTION), {P::DMX_PERSONALITY},
         "Mode (PID 0x00e0)"},
        {"mode names under another PID", onEveryRequest(F::WrongPid, P::DMX_PERSONALITY_DESCRIPTION),
         {P::DMX_PERSONALITY}, "Mode (PID 0x00e0)"},
        // The mode itself was read: only its channel list stays unfinished.
        {"slot descriptions ACK_TIMER without end", onEveryRequest(F::BusyForever, P::SLOT_DESCRIPTION, 1), {},
         "SLOT_DESCRIPTION"},
        // Found and named, then silent: DEVICE_INFO and every value.
        {"silent after its model",
         [](SimRdmResponder &r) {
             QList<uint16_t> silent = SimFixtureModels::rootPids();
             silent << P::DEVICE_INFO << P::SOFTWARE_VERSION_LABEL;
             for (uint16_t pid : std::as_const(silent))
                 if (pid != P::SUPPORTED_PARAMETERS && pid != P::DEVICE_MODEL_DESCRIPTION)
                     r.addFault(SimFault{SimFault::Silent, pid, 0, 0});
         },
         {},
         "",
         false},
    };
    return rows;
}
} // namespace

class TestRDM_EndToEnd : public QObject
{
    Q_OBJECT

    static void links()
    {
        QTest::addColumn<int>("link");
        QTest::newRow("cable") << int(Link::Cable);
        QTest::newRow("Art-Net") << int(Link::ArtNet);
    }
    // Both links, and Art-Net once more behind each personality of real nodes.
    static void linksAndNodes()
    {
        QTest::addColumn<int>("link");
        QTest::addColumn<int>("personality");
        QTest::newRow("cable") << int(Link::Cable) << -1;
        QTest::newRow("Art-Net") << int(Link::ArtNet) << -1;
        for (SimArtNetNode::Personality p : SimArtNetNode::personalities())
            QTest::addRow("Art-Net node: %s", SimArtNetNode::nameOf(p)) << int(Link::ArtNet) << int(p);
    }

private slots:
    void initTestCase() { RDM_MetaTypes::registerAll(); }
    void cleanup() { FwFilehandler::getInstance()->clearLatestVersions(); }

    // Discovery announces each fixture; every device's record holds what the fixture
    // holds, also while the poller works on the same link.
    void readerCollectsEveryFixture_data() { linksAndNodes(); }
    void readerCollectsEveryFixture()
    {
        QFETCH(int, link);
        QFETCH(int, personality);
        auto rig = makeRig(Link(link), personality);
        QVERIFY(rig->start());
        RDM_ParametersGetTimings timings;
        timings.retryIntervalMs = 50;
        RDM_Parameters_Get reader(rig->usb(), rig->artNet(), nullptr, timings);
        QSignalSpy records(&reader, &RDM_Parameters_Get::emitNewFixtureParameters);
        QSignalSpy modeLists(&reader, &RDM_Parameters_Get::sendModifiedModeList);
        // The poller shares the link as in the program: it polls the roots all along,
        // and one fixture has five changes of its own queued.
        RDM_ParametersPoll::Timings pollTimings;
        pollTimings.pollIntervalMs = 1;
        pollTimings.newFixtureWindowMs = 1;
        RDM_ParametersPoll poller(rig->usb(), rig->artNet(), nullptr, pollTimings);
        PollerRecorder recorder(&poller);
        wirePasses(&poller);
        poller.onUpdateCurrentPage(Main_PageNames::RDM);
        for (qint64 u : rig->uids())
            PollerRecorder::registerFixture(&poller, PollerRecorder::fixture(u, 0, rig->announcedType()));
        PollerRecorder::startRdm(&poller);
        {
            std::lock_guard<std::recursive_mutex> lock(rig->mutex());
            for (int i = 0; i < 5; ++i)
                SimFixtureModels::changeOnFixture(*rig->find(kSecond), 0, P::FIXTURE_ID, SimRdm::be16(uint16_t(900 + i)));
        }
        const Fixture_ConnectionType type = rig->announcedType();
        const ETH_Packet eth = rig->ethPacket();
        for (qint64 uid : rig->uids())
            QMetaObject::invokeMethod(
                &reader, [&reader, uid, type, eth] { reader.onNewFixtureDetected(uid, type, eth); },
                Qt::QueuedConnection);

        QTRY_COMPARE_WITH_TIMEOUT(records.count(), 5, kWait);
        QSet<QPair<qint64, int>> seen;
        std::lock_guard<std::recursive_mutex> lock(rig->mutex());
        for (const QList<QVariant> &args : records) {
            const auto rec = args.first().value<RDM_ConfigParameters>();
            seen.insert({rec.devUID.value, rec.subDevice});
            SimRdmResponder *fixture = rig->find(rec.devUID.value);
            QVERIFY(fixture);
            checkRecord(rec, *fixture, *rig);
            if (QTest::currentTestFailed())
                return;
        }
        QCOMPARE(seen, (QSet<QPair<qint64, int>>{{kNodeFixture, 0}, {kNodeFixture, 1}, {kNodeFixture, 2},
                                                 {kSecond, 0}, {kForeign, 0}}));
        QVERIFY(reader.pendingRetries().isEmpty());
        // A pass may stop draining before the queue is empty (a failed exchange, the
        // pause): the rest comes in later records. Every change, once and in order.
        const QList<int> changes{900, 901, 902, 903, 904};
        QVERIFY(QTest::qWaitFor([&] { return reportedFixtureIds(recorder, kSecond).size() >= changes.size(); }, kWait));
        QCOMPARE(reportedFixtureIds(recorder, kSecond), changes);
        // The slot descriptions of the current mode came along: the root's 16 channels.
        const QString rootUid = QString::number(kNodeFixture);
        bool rootModeList = false;
        for (const QList<QVariant> &args : modeLists)
            if (args[0].toString() == rootUid && args[3].value<ushort>() == 0 && args[2].toString().isEmpty()) {
                const QString list = args[1].toString();
                rootModeList = list.startsWith(QStringLiteral("Channel 01 : Dimmer\n"))
                               && list.contains(QStringLiteral("Channel 16 : Shutter\n"))
                               && list.endsWith(QStringLiteral("**End**"));
            }
        QVERIFY(rootModeList);
    }

    // A fixture that answers but leaves one of the parameters read to list it unusable
    // (on every request) is listed once a retry fails the same way, those cells not
    // read and every other cell as the fixture holds it; one that gives no answer past
    // its model is never listed and keeps waiting for retries.
    void fixtureWithUnusableAnswerIsListed_data()
    {
        QTest::addColumn<int>("link");
        QTest::addColumn<int>("row");
        for (Link link : {Link::Cable, Link::ArtNet})
            for (int row = 0; row < unusableAnswers().size(); ++row)
                QTest::addRow("%s, %s", link == Link::Cable ? "cable" : "Art-Net", unusableAnswers()[row].name)
                    << int(link) << row;
    }
    void fixtureWithUnusableAnswerIsListed()
    {
        QFETCH(int, link);
        QFETCH(int, row);
        const UnusableAnswer &fault = unusableAnswers().at(row);
        TestLog::start();
        const qint64 logMark = TestLog::mark();
        SimLinkRig rig{Link(link)};
        SimRdmResponder &fixture = rig.addFullFixture(kSecond, 0, 2);
        QVERIFY(rig.start());
        {
            std::lock_guard<std::recursive_mutex> lock(rig.mutex());
            fault.apply(fixture);
        }
        RDM_ParametersGetTimings timings;
        timings.retryIntervalMs = 50;
        timings.ackTimerCapMs = 20;
        RDM_Parameters_Get reader(rig.usb(), rig.artNet(), nullptr, timings);
        QSignalSpy records(&reader, &RDM_Parameters_Get::emitNewFixtureParameters);
        QSignalSpy modeLists(&reader, &RDM_Parameters_Get::sendModifiedModeList);
        QObject hub; // restarts the retry timer as the hub does
        int passes = 0; // retry passes begun (each starts with emitRecollect(true))
        connect(&reader, &RDM_Parameters_Get::emitRecollect, &hub, [&reader, &passes](bool isJustStop) {
            passes += isJustStop ? 1 : 0;
            reader.restartRecollectTimer(isJustStop);
        });
        const Fixture_ConnectionType type = rig.announcedType();
        const ETH_Packet eth = rig.ethPacket();
        QMetaObject::invokeMethod(
            &reader, [&reader, type, eth] { reader.onNewFixtureDetected(kSecond, type, eth); }, Qt::QueuedConnection);

        if (!fault.answersAtAll) {
            // Read and failed past the point where a fixture that answers is listed: a
            // fourth retry pass has begun, or (on Art-Net, where its silent first probe
            // screens it) it was given up as silent.
            QTRY_VERIFY_WITH_TIMEOUT(passes >= 4
                                         || (passes >= RDM_Parameters_Get::kSilentRetryPasses
                                             && !reader.pendingRetries().contains(kSecond)),
                                     kWait);
            QCOMPARE(records.count(), 0);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(records.count(), 1, kWait);
        const auto rec = records.first().first().value<RDM_ConfigParameters>();
        QCOMPARE(rec.devUID.value, kSecond);
        // Unread: "N/A", and nothing of a half answer or of another parameter in it.
        const RDM_ConfigParameters notRead;
        QCOMPARE(rec.label == notRead.label, fault.unread.contains(P::DEVICE_LABEL));
        QCOMPARE(rec.dmxAddress == notRead.dmxAddress, fault.unread.contains(P::DMX_START_ADDRESS));
        QCOMPARE(rec.lastUsedAddress.valid(), !fault.unread.contains(P::DMX_START_ADDRESS)); // worked out from it
        QCOMPARE(rec.personality == notRead.personality, fault.unread.contains(P::DMX_PERSONALITY));
        {
            std::lock_guard<std::recursive_mutex> lock(rig.mutex());
            checkRecord(rec, fixture, rig, fault.unread);
        }
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!reader.pendingRetries().contains(kSecond));
        QVERIFY(reader.knownDevices().value(kSecond).contains(0));
        // The log names the fixture and what was not read.
        QByteArrayList listedLines;
        for (const QByteArray &line : TestLog::since(logMark).split('\n'))
            if (line.contains("with parameters not read"))
                listedLines << line;
        QCOMPARE(listedLines.size(), 1);
        QVERIFY2(listedLines[0].contains(QByteArray::number(kSecond, 16)) && listedLines[0].contains(fault.logged),
                 listedLines[0].constData());
        // The channel list of the mode ends unfinished when its slots were not read.
        const QString uidText = QString::number(kSecond);
        QStringList lists;
        for (const QList<QVariant> &args : modeLists)
            if (args[0].toString() == uidText && args[2].toString().isEmpty())
                lists << args[1].toString();
        if (fault.unread.contains(P::DMX_PERSONALITY)) {
            QVERIFY(lists.isEmpty() || RDM_ModeListText::isUnfinished(lists.last()));
        } else {
            QVERIFY(!lists.isEmpty());
            const bool slotsUnread = QByteArray(fault.name).startsWith("slot");
            QCOMPARE(RDM_ModeListText::isUnfinished(lists.last()), slotsUnread);
        }
    }

    // A fixture answers a sub-device it does not have with NACK SUB_DEVICE_OUT_OF_RANGE
    // on either link, so that probing for sub-devices costs no waits.
    void absentSubDeviceIsRefused_data()
    {
        QTest::addColumn<int>("link");
        QTest::addColumn<int>("subDevice");
        QTest::addColumn<bool>("present");
        for (Link link : {Link::Cable, Link::ArtNet}) {
            const char *name = link == Link::Cable ? "cable" : "Art-Net";
            QTest::addRow("%s, root", name) << int(link) << 0 << true;
            QTest::addRow("%s, last module", name) << int(link) << 2 << true;
            QTest::addRow("%s, one past the modules", name) << int(link) << 3 << false;
            QTest::addRow("%s, highest probed", name) << int(link) << 31 << false;
        }
    }
    void absentSubDeviceIsRefused()
    {
        QFETCH(int, link);
        QFETCH(int, subDevice);
        QFETCH(bool, present);
        SimLinkRig rig{Link(link)};
        rig.addFullFixture(kSecond, 2, 2);
        QVERIFY(rig.start());
        RDM_Communication *transport = Link(link) == Link::Cable ? rig.usb() : rig.artNet();
        RDM_Packet frame;
        frame.prepare(kSecond, RDM_Packet::GET_COMMAND, P::held(P::SUPPORTED_PARAMETERS), 0, nullptr,
                      quint16(subDevice));
        int result = 99;
        std::atomic<bool> done{false};
        std::thread worker([&] {
            result = transport->send_And_Receive_RDM_Message(frame);
            done = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(done.load(), kWait);
        worker.join();
        QCOMPARE(result, int(RDM_Packet::ResultSuccess));
        QCOMPARE(frame.heldPid(), P::held(P::SUPPORTED_PARAMETERS));
        if (present) {
            QCOMPARE(int(frame.responseType()), int(RDM_Packet::RESPONSE_TYPE_ACK));
        } else {
            QCOMPARE(int(frame.responseType()), int(RDM_Packet::RESPONSE_TYPE_NACK_REASON));
            QCOMPARE(frame.nackReason(), quint16(P::NR_SUB_DEVICE_OUT_OF_RANGE));
        }
    }

    // A node's table lists dead entries ahead of or behind a real fixture, all announced
    // at once: their first probes go out in bursts the node can hold, spread over the
    // table (its n-th entry at the place of n's bits reversed; within a burst in the
    // table's order), the waits of the bursts overlapping, and the fixture is read as
    // soon as it answers; no silent UID is asked again before the fixture's record.
    void fixtureAfterSilentUidsInOneTable_data()
    {
        QTest::addColumn<int>("silentCount");
        QTest::addColumn<bool>("fixtureFirst");
        for (int n : {0, 10, 200}) {
            QTest::addRow("%d silent, fixture before them", n) << n << true;
            QTest::addRow("%d silent, fixture after them", n) << n << false;
        }
        QTest::newRow("600 silent, fixture after them") << 600 << false;
    }
    void fixtureAfterSilentUidsInOneTable()
    {
        QFETCH(int, silentCount);
        QFETCH(bool, fixtureFirst);
        SimLinkRig rig{Link::ArtNet};
        rig.addFullFixture(kSecond, 0, 2);
        QList<qint64> table;
        for (int i = 1; i <= silentCount; ++i)
            table << 0x545200000A00LL + i;
        rig.node->port(0).silentUids = table;
        QVERIFY(rig.start());
        QTRY_COMPARE_WITH_TIMEOUT(int(rig.artNetRig->transport->uidToIp().size()), silentCount + 1, kWait);
        table.insert(fixtureFirst ? 0 : int(table.size()), kSecond);
        RDM_Parameters_Get reader(rig.usb(), rig.artNet());
        QSignalSpy records(&reader, &RDM_Parameters_Get::emitNewFixtureParameters);
        rig.node->clearReceived();
        const ETH_Packet eth = rig.ethPacket();
        // The whole table is on its way before the reader takes the first of it.
        QVERIFY(QMetaObject::invokeMethod(
            &reader,
            [&reader, table, eth] {
                for (qint64 uid : table)
                    QMetaObject::invokeMethod(
                        &reader, [&reader, uid, eth] { reader.onNewFixtureDetected(uid, ETHERNET_ARTNET, eth); },
                        Qt::QueuedConnection);
            },
            Qt::BlockingQueuedConnection));
        QTRY_COMPARE_WITH_TIMEOUT(records.count(), 1, kWait);
        QCOMPARE(records.first().first().value<RDM_ConfigParameters>().devUID.value, kSecond);
        QList<int> places(table.size());
        std::iota(places.begin(), places.end(), 0);
        std::stable_sort(places.begin(), places.end(), [](int l, int r) {
            return RDM_Parameters_Get::spreadPlace(quint32(l)) < RDM_Parameters_Get::spreadPlace(quint32(r));
        });
        for (auto burst = places.begin(); burst < places.end();) {
            const auto end = burst + std::min<qsizetype>(RDM_Parameters_Get::kMaxFirstProbesPerNode,
                                                         places.end() - burst);
            std::sort(burst, end);
            burst = end;
        }
        QList<qint64> spread;
        for (int place : std::as_const(places))
            spread << table.at(place);
        // The silent ones go to retry after the fixture's reading.
        QTRY_COMPARE_WITH_TIMEOUT(int(reader.pendingRetries().size()), silentCount, kWait);
        // The ArtRdm requests in arrival order: (destination, PID).
        QList<QPair<qint64, int>> requests;
        for (const auto &r : rig.node->received()) {
            if (r.opCode != RDM_ARTNET_Communication::kOpRdm || r.data.size() < 46)
                continue;
            qint64 destination = 0;
            for (int b = 0; b < 6; ++b)
                destination = destination << 8 | quint8(r.data[26 + b]);
            requests.append({destination, quint8(r.data[44]) << 8 | quint8(r.data[45])});
        }
        // One DEVICE_INFO probe per UID in the spread order; every other request goes to
        // the fixture (its reading may come between two bursts of probes).
        QVERIFY(requests.size() > table.size());
        QList<qint64> probed;
        for (const auto &r : std::as_const(requests)) {
            if (r.first != kSecond || (probed.size() < spread.size() && spread.at(probed.size()) == kSecond
                                       && r.second == int(P::DEVICE_INFO))) {
                QCOMPARE(r.second, int(P::DEVICE_INFO));
                probed << r.first;
            }
        }
        QCOMPARE(probed, spread);
    }

    // A node with a small receive buffer lists 200 dead entries ahead of three real
    // fixtures: the first probes go to it in bursts it can hold, so every real fixture
    // answers its first probe and is read without waiting for a retry pass.
    void smallBufferNodeDropsNoFirstProbe()
    {
        SimLinkRig rig{Link::ArtNet, SimRig::fastTimings(), SimArtNetRig::fastTimings(),
                       SimArtNetNode::Personality::SmallBuffer};
        const QList<qint64> real{0x7FF440000001LL, 0x7FF440000002LL, 0x7FF440000003LL};
        for (int i = 0; i < real.size(); ++i)
            rig.addFullFixture(real.at(i), 0, i + 1);
        QList<qint64> table;
        for (int i = 1; i <= 200; ++i)
            table << 0x545200000A00LL + i;
        SimArtNetNode::Port &port = rig.node->port(rig.node->portCount() - 1);
        port.silentUids = table;
        QVERIFY(rig.start());
        QTRY_COMPARE_WITH_TIMEOUT(int(rig.artNetRig->transport->uidToIp().size()), 203, kWait);
        table << real; // the real ones come last, as in the node's sorted table
        RDM_ParametersGetTimings timings;
        timings.retryIntervalMs = 10 * 60 * 1000; // no retry pass during the test
        RDM_Parameters_Get reader(rig.usb(), rig.artNet(), nullptr, timings);
        QSignalSpy records(&reader, &RDM_Parameters_Get::emitNewFixtureParameters);
        const ETH_Packet eth = rig.ethPacket();
        for (qint64 uid : std::as_const(table))
            QMetaObject::invokeMethod(
                &reader, [&reader, uid, eth] { reader.onNewFixtureDetected(uid, ETHERNET_ARTNET, eth); },
                Qt::QueuedConnection);
        QTRY_COMPARE_WITH_TIMEOUT(records.count(), 3, kWait);
        QSet<qint64> read;
        for (const QList<QVariant> &args : std::as_const(records))
            read.insert(args.first().value<RDM_ConfigParameters>().devUID.value);
        QCOMPARE(read, QSet<qint64>(real.cbegin(), real.cend()));
        const auto retries = reader.pendingRetries();
        for (qint64 uid : real)
            QVERIFY(!retries.contains(uid));
        qInfo() << "requests the node dropped:" << rig.node->dropped();
    }

    // While the first probes of a table of silent UIDs wait out their answers, a user's
    // label change goes out and completes: it does not wait for their wait.
    void setIsNotHeldUpByFirstProbes()
    {
        RDM_ARTNET_Timings netTimings = SimArtNetRig::fastTimings();
        netTimings.firstWaitMs = 10000;
        netTimings.secondWaitMs = 10000;
        SimLinkRig rig{Link::ArtNet, SimRig::fastTimings(), netTimings};
        rig.addFullFixture(kSecond, 0, 2);
        QList<qint64> silent;
        for (int i = 1; i <= 200; ++i)
            silent << 0x545200000A00LL + i;
        rig.node->port(0).silentUids = silent;
        QVERIFY(rig.start());
        QTRY_COMPARE_WITH_TIMEOUT(int(rig.artNetRig->transport->uidToIp().size()), 201, kWait);
        RDM_Parameters_Get reader(rig.usb(), rig.artNet());
        RDM_ParametersSet setter(rig.usb(), rig.artNet());
        QSignalSpy changed(&setter, &RDM_ParametersSet::sendModifiedFixture);
        rig.node->clearReceived();
        const ETH_Packet eth = rig.ethPacket();
        for (qint64 uid : std::as_const(silent))
            QMetaObject::invokeMethod(
                &reader, [&reader, uid, eth] { reader.onNewFixtureDetected(uid, ETHERNET_ARTNET, eth); },
                Qt::QueuedConnection);
        QTRY_VERIFY_WITH_TIMEOUT(rig.node->receivedCount(RDM_ARTNET_Communication::kOpRdm) >= 1, kWait);
        const QByteArray label("Truss 4");
        SetRDMParameter request;
        request.pid = P::held(P::DEVICE_LABEL);
        request.length = quint8(label.size());
        std::copy(label.begin(), label.end(), request.data.begin());
        request.addTarget(kSecond, 0, ETHERNET_ARTNET);
        QMetaObject::invokeMethod(&setter, [&setter, request] { setter.onSetParameterReceived(request); },
                                  Qt::QueuedConnection);
        QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 1, kWait);
        // The probes still wait: none of the silent UIDs has gone to retry yet.
        QVERIFY(reader.pendingRetries().isEmpty());
        std::lock_guard<std::recursive_mutex> lock(rig.mutex());
        QCOMPARE(rig.find(kSecond)->device(0).label, QString::fromLatin1(label));
    }

    // A fixture that answered its first probe and then loses one reply (a node's full
    // buffer) is asked once more and read at once, not left for a retry pass.
    void answeredFixtureSurvivesOneLostReply()
    {
        SimLinkRig rig{Link::ArtNet};
        rig.addFullFixture(kSecond, 0, 2);
        QVERIFY(rig.start());
        rig.node->addFault({SimArtNetFault::Drop, RDM_ARTNET_Communication::kOpRdm, P::SUPPORTED_PARAMETERS, 0, 0, 1});
        RDM_ParametersGetTimings timings;
        timings.retryIntervalMs = 10 * 60 * 1000; // no retry pass during the test
        RDM_Parameters_Get reader(rig.usb(), rig.artNet(), nullptr, timings);
        QSignalSpy records(&reader, &RDM_Parameters_Get::emitNewFixtureParameters);
        const ETH_Packet eth = rig.ethPacket();
        QMetaObject::invokeMethod(
            &reader, [&reader, eth] { reader.onNewFixtureDetected(kSecond, ETHERNET_ARTNET, eth); },
            Qt::QueuedConnection);
        QTRY_COMPARE_WITH_TIMEOUT(records.count(), 1, kWait);
        QCOMPARE(records.first().first().value<RDM_ConfigParameters>().devUID.value, kSecond);
        QVERIFY(reader.pendingRetries().isEmpty());
    }

    // A retry pass asks the UIDs that answered before (lost replies) ahead of those that
    // never did, whatever their UIDs' order.
    void retryPassTakesAnsweredUidsFirst()
    {
        RDM_ARTNET_Timings netTimings = SimArtNetRig::fastTimings();
        netTimings.firstWaitMs = 100;
        netTimings.secondWaitMs = 100;
        SimLinkRig rig{Link::ArtNet, SimRig::fastTimings(), netTimings};
        rig.addFullFixture(kSecond, 0, 2);
        QList<qint64> silent;
        for (int i = 1; i <= 5; ++i)
            silent << 0x545200000A00LL + i; // below kSecond
        rig.node->port(0).silentUids = silent;
        QVERIFY(rig.start());
        QTRY_COMPARE_WITH_TIMEOUT(rig.artNetRig->transport->uidToIp().size(), 6, kWait);
        // kSecond answers its first probe, then loses both tries of its root.
        rig.node->addFault({SimArtNetFault::Drop, RDM_ARTNET_Communication::kOpRdm, P::SUPPORTED_PARAMETERS, 0, 0, 2});
        RDM_ParametersGetTimings timings;
        timings.retryIntervalMs = 1;
        RDM_Parameters_Get reader(rig.usb(), rig.artNet(), nullptr, timings);
        QSignalSpy records(&reader, &RDM_Parameters_Get::emitNewFixtureParameters);
        QObject hub; // restarts the retry timer as the hub does
        connect(&reader, &RDM_Parameters_Get::emitRecollect, &hub,
                [&reader](bool isJustStop) { reader.restartRecollectTimer(isJustStop); });
        const ETH_Packet eth = rig.ethPacket();
        QList<qint64> table = silent;
        table << kSecond;
        rig.node->clearReceived();
        for (qint64 uid : std::as_const(table))
            QMetaObject::invokeMethod(
                &reader, [&reader, uid, eth] { reader.onNewFixtureDetected(uid, ETHERNET_ARTNET, eth); },
                Qt::QueuedConnection);
        QTRY_COMPARE_WITH_TIMEOUT(records.count(), 1, kWait);
        // The requests after the first probes and kSecond's two lost tries: the first
        // retry pass begins with kSecond.
        QList<qint64> destinations;
        for (const auto &r : rig.node->received()) {
            if (r.opCode != RDM_ARTNET_Communication::kOpRdm || r.data.size() < 32)
                continue;
            qint64 destination = 0;
            for (int b = 0; b < 6; ++b)
                destination = destination << 8 | quint8(r.data[26 + b]);
            destinations << destination;
        }
        const int firstProbes = int(table.size());
        QVERIFY(destinations.size() > firstProbes + 2);
        QCOMPARE(destinations.mid(firstProbes, 3), (QList<qint64>{kSecond, kSecond, kSecond}));
    }

    // While the reader walks silent UIDs (a node's dead entries) on Art-Net, a user's
    // label change waits for the probe in flight, not for the stream of probes after it:
    // for one fixture or several, at most the one probe in flight comes before the last
    // SET.
    void setIsNotHeldUpBySilentUids_data()
    {
        QTest::addColumn<int>("targets");
        QTest::newRow("one fixture") << 1;
        QTest::newRow("three fixtures") << 3;
    }
    void setIsNotHeldUpBySilentUids()
    {
        QFETCH(int, targets);
        RDM_ARTNET_Timings netTimings = SimArtNetRig::fastTimings();
        netTimings.firstWaitMs = 100;
        netTimings.secondWaitMs = 100;
        SimLinkRig rig{Link::ArtNet, SimRig::fastTimings(), netTimings};
        const QList<qint64> fixtures = QList<qint64>{kSecond, 0x7FF440000003LL, 0x7FF440000004LL}.mid(0, targets);
        for (int i = 0; i < fixtures.size(); ++i)
            rig.addFullFixture(fixtures.at(i), 0, i + 2);
        QList<qint64> silent;
        for (int i = 1; i <= 10; ++i)
            silent << 0x545200000A00LL + i;
        rig.node->port(0).silentUids = silent;
        QVERIFY(rig.start());
        QTRY_COMPARE_WITH_TIMEOUT(int(rig.artNetRig->transport->uidToIp().size()), 10 + targets, kWait);
        RDM_ParametersGetTimings readerTimings;
        readerTimings.retryIntervalMs = 1;
        RDM_Parameters_Get reader(rig.usb(), rig.artNet(), nullptr, readerTimings);
        QObject hub; // restarts the retry timer as the hub does
        connect(&reader, &RDM_Parameters_Get::emitRecollect, &hub,
                [&reader](bool isJustStop) { reader.restartRecollectTimer(isJustStop); });
        RDM_ParametersSet setter(rig.usb(), rig.artNet());
        QSignalSpy changed(&setter, &RDM_ParametersSet::sendModifiedFixture);
        const ETH_Packet eth = rig.ethPacket();
        for (qint64 uid : std::as_const(silent))
            QMetaObject::invokeMethod(
                &reader, [&reader, uid, eth] { reader.onNewFixtureDetected(uid, ETHERNET_ARTNET, eth); },
                Qt::QueuedConnection);

        // The ArtRdm requests the node took in from `from` on: (destination, command class).
        auto requests = [&rig](int from) {
            QList<QPair<qint64, int>> out;
            const auto received = rig.node->received();
            int index = 0;
            for (const auto &r : received) {
                if (r.opCode != RDM_ARTNET_Communication::kOpRdm || index++ < from || r.data.size() < 44)
                    continue;
                qint64 destination = 0;
                for (int b = 0; b < 6; ++b)
                    destination = destination << 8 | quint8(r.data[26 + b]);
                out.append({destination, quint8(r.data[43])});
            }
            return out;
        };
        QTRY_VERIFY_WITH_TIMEOUT(requests(0).size() >= silent.size() + 2, kWait); // retry passes under way
        const int before = int(requests(0).size());
        const QByteArray label("Truss 3");
        SetRDMParameter request;
        request.pid = P::held(P::DEVICE_LABEL);
        request.length = quint8(label.size());
        std::copy(label.begin(), label.end(), request.data.begin());
        for (qint64 uid : fixtures)
            request.addTarget(uid, 0, ETHERNET_ARTNET);
        QMetaObject::invokeMethod(&setter, [&setter, request] { setter.onSetParameterReceived(request); },
                                  Qt::QueuedConnection);
        QTRY_COMPARE_WITH_TIMEOUT(int(changed.count()), targets, kWait);
        const auto after = requests(before);
        int probesFirst = 0;
        while (probesFirst < after.size() && after.at(probesFirst).second != RDM_Packet::SET_COMMAND)
            ++probesFirst;
        QVERIFY(probesFirst < after.size());
        QCOMPARE(after.at(probesFirst).first, kSecond);
        QVERIFY2(probesFirst <= 2, qPrintable(QString::number(probesFirst)));
        // Between the first SET and the last, no silent UID is asked.
        int lastSet = probesFirst;
        for (int i = probesFirst; i < after.size(); ++i)
            if (after.at(i).second == RDM_Packet::SET_COMMAND)
                lastSet = i;
        for (int i = probesFirst; i <= lastSet; ++i)
            QVERIFY2(fixtures.contains(after.at(i).first), qPrintable(QString::number(i)));
        std::lock_guard<std::recursive_mutex> lock(rig.mutex());
        for (qint64 uid : fixtures)
            QCOMPARE(rig.find(uid)->device(0).label, QString::fromLatin1(label));
    }

    // A fixture that lists more parameters than one frame holds sends its list in parts
    // (ACK_OVERFLOW): all of them are read, and the sub-device probe that follows gets
    // the module's own list, not the rest of the root's.
    void readerTakesSupportListInParts_data() { links(); }
    void readerTakesSupportListInParts()
    {
        QFETCH(int, link);
        SimLinkRig rig{Link(link)};
        SimRdmResponder &fixture = rig.addFullFixture(kSecond, 1, 2);
        QList<uint16_t> listedPids;
        for (uint16_t pid = 0x8800; pid < 0x8828; ++pid) // the maker's service parameters, not read here
            listedPids << pid;
        fixture.setSupportedParameters(listedPids + SimFixtureModels::rootPids());
        QVERIFY(rig.start());
        RDM_Parameters_Get reader(rig.usb(), rig.artNet());
        QSignalSpy records(&reader, &RDM_Parameters_Get::emitNewFixtureParameters);
        const Fixture_ConnectionType type = rig.announcedType();
        const ETH_Packet eth = rig.ethPacket();
        QMetaObject::invokeMethod(
            &reader, [&reader, type, eth] { reader.onNewFixtureDetected(kSecond, type, eth); }, Qt::QueuedConnection);

        QTRY_COMPARE_WITH_TIMEOUT(records.count(), 2, kWait);
        std::lock_guard<std::recursive_mutex> lock(rig.mutex());
        for (const QList<QVariant> &args : records)
            checkRecord(args.first().value<RDM_ConfigParameters>(), fixture, rig);
    }

    // One SET request for three fixtures: each comes back as one change record with the
    // new label, and each fixture holds it.
    void setterLabelsThreeFixtures_data() { linksAndNodes(); }
    void setterLabelsThreeFixtures()
    {
        QFETCH(int, link);
        QFETCH(int, personality);
        auto rig = makeRig(Link(link), personality);
        QVERIFY(rig->start());
        RDM_ParametersSet setter(rig->usb(), rig->artNet());
        QSignalSpy records(&setter, &RDM_ParametersSet::sendModifiedFixture);
        const QByteArray label("Truss 2 left");
        SetRDMParameter request;
        request.pid = P::held(P::DEVICE_LABEL);
        request.length = quint8(label.size());
        std::copy(label.begin(), label.end(), request.data.begin());
        for (qint64 uid : rig->uids())
            request.addTarget(uid, 0, rig->announcedType());
        QMetaObject::invokeMethod(&setter, [&setter, request] { setter.onSetParameterReceived(request); },
                                  Qt::QueuedConnection);

        QTRY_COMPARE_WITH_TIMEOUT(records.count(), 3, kWait);
        QList<qint64> order;
        for (const QList<QVariant> &args : records) {
            const auto record = args.first().value<ModifiedFixture>();
            order << record.devUID;
            QCOMPARE(record.modifiedParameters.keys(), QList<int>{0});
            const QList<SetRDMParameter> cells = record.modifiedParameters.value(0);
            QCOMPARE(cells.size(), 1);
            QCOMPARE(cells[0].pid, P::held(P::DEVICE_LABEL));
            QCOMPARE(cells[0].nack, 0);
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(cells[0].data.data()), cells[0].length), label);
        }
        QCOMPARE(order, rig->uids());
        std::lock_guard<std::recursive_mutex> lock(rig->mutex());
        for (qint64 uid : rig->uids())
            QCOMPARE(rig->find(uid)->device(0).label, QString::fromLatin1(label));
    }

    // The two-stage IPv4 change reaches the fixture; a cable fixture reports the new
    // address and mask, an Art-Net fixture is dropped to be found again at its new address.
    void setterChangesIpv4_data() { links(); }
    void setterChangesIpv4()
    {
        QFETCH(int, link);
        auto rig = makeRig(Link(link));
        QVERIFY(rig->start());
        RDM_ParametersSet setter(rig->usb(), rig->artNet());
        QSignalSpy records(&setter, &RDM_ParametersSet::sendModifiedFixture);
        QSignalSpy removed(&setter, &RDM_ParametersSet::removeFixture);
        SetRDMParameter request;
        request.pid = SetRDMParameter::PSEUDO_PID_IPV4_ADDRESS;
        request.length = 5;
        const quint8 wanted[] = {10, 20, 30, 40, 16};
        std::copy(std::begin(wanted), std::end(wanted), request.data.begin());
        request.addTarget(kSecond, 0, rig->announcedType());
        QMetaObject::invokeMethod(&setter, [&setter, request] { setter.onSetParameterReceived(request); },
                                  Qt::QueuedConnection);

        if (rig->link == Link::ArtNet) {
            QTRY_COMPARE_WITH_TIMEOUT(removed.count(), 1, kWait);
            QCOMPARE(removed.first().first().toLongLong(), kSecond);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(records.count(), 1, kWait);
            const QList<SetRDMParameter> cells =
                records.first().first().value<ModifiedFixture>().modifiedParameters.value(0);
            QCOMPARE(cells.size(), 2);
            QCOMPARE(cells[0].pid, quint16(SetRDMParameter::PSEUDO_PID_IPV4_ADDRESS));
            QCOMPARE((QList<quint8>{cells[0].data[0], cells[0].data[1], cells[0].data[2], cells[0].data[3]}),
                     (QList<quint8>{10, 20, 30, 40}));
            QCOMPARE(cells[1].pid, quint16(SetRDMParameter::PSEUDO_PID_SUBNET_MASK));
            QCOMPARE((QList<quint8>{cells[1].data[0], cells[1].data[1], cells[1].data[2], cells[1].data[3]}),
                     (QList<quint8>{255, 255, 0, 0}));
        }
        std::lock_guard<std::recursive_mutex> lock(rig->mutex());
        QCOMPARE(SimFixtureModels::currentAddress(*rig->find(kSecond)), QByteArray("\x0A\x14\x1E\x28\x10", 5));
    }

    // A change made on a fixture's own menu, reported by a queued message that names its
    // sub-device, is found within two poll passes of its link.
    void pollerFindsChangeOnFixture_data() { links(); }
    void pollerFindsChangeOnFixture()
    {
        QFETCH(int, link);
        auto rig = makeRig(Link(link));
        QVERIFY(rig->start());
        RDM_ParametersPoll::Timings timings;
        timings.pollIntervalMs = 100;
        timings.newFixtureWindowMs = 50;
        timings.sensorIntervalMs = 50;
        RDM_ParametersPoll poller(rig->usb(), rig->artNet(), nullptr, timings);
        PollerRecorder recorder(&poller);
        wirePasses(&poller);
        poller.onUpdateCurrentPage(Main_PageNames::RDM);
        const bool isUsb = rig->link == Link::Cable;
        for (int sub = 0; sub <= 2; ++sub)
            PollerRecorder::registerFixture(&poller, PollerRecorder::fixture(kNodeFixture, sub, rig->announcedType()));
        PollerRecorder::registerFixture(&poller, PollerRecorder::fixture(kSecond, 0, rig->announcedType()));
        PollerRecorder::startRdm(&poller);
        // Polling runs: a few passes with empty queues produce nothing.
        QTRY_VERIFY_WITH_TIMEOUT(recorder.startPolls.count(isUsb) >= 3, kWait);
        QVERIFY(recorder.records.isEmpty());

        int passesBefore = 0;
        {
            std::lock_guard<std::recursive_mutex> lock(rig->mutex());
            QVERIFY(SimFixtureModels::changeOnFixture(*rig->find(kNodeFixture), 1, P::DMX_START_ADDRESS,
                                                      SimRdm::be16(77)));
            passesBefore = int(recorder.startPolls.count(isUsb));
        }
        QTRY_VERIFY_WITH_TIMEOUT(!recorder.records.isEmpty(), kWait);
        // The pass that was running when the change was made, or the next one, found it.
        QVERIFY2(recorder.startPolls.count(isUsb) - passesBefore <= 2,
                 qPrintable(QString::number(recorder.startPolls.count(isUsb) - passesBefore)));
        const ModifiedFixture record = recorder.records.first();
        QCOMPARE(record.devUID, kNodeFixture);
        QCOMPARE(record.hasChanges, quint8(1));
        QCOMPARE(record.modifiedParameters.keys(), QList<int>{1});
        const QList<SetRDMParameter> cells = record.modifiedParameters.value(1);
        QCOMPARE(cells.size(), 1);
        QCOMPARE(cells[0].pid, P::held(P::DMX_START_ADDRESS));
        QCOMPARE(cells[0].length, quint8(2));
        QCOMPARE((QList<quint8>{cells[0].data[0], cells[0].data[1]}), (QList<quint8>{0, 77}));
        QCOMPARE(recorder.records.size(), 1);

        // Sensors of the root keep moving while it runs: published again as they change.
        QMetaObject::invokeMethod(&poller, [&poller] { poller.onFixtureSensorDataFetchTriggered(kNodeFixture); },
                                  Qt::QueuedConnection);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.sensors.size() >= 4, kWait);
        QCOMPARE(recorder.sensors.last().devUID, kNodeFixture);
        QCOMPARE(int(recorder.sensors.last().sensorCount), 2);
        QVERIFY(recorder.sensors.first().values != recorder.sensors.last().values);
        QMetaObject::invokeMethod(&poller, [&poller] { poller.onFixtureSensorDataFetchStop(); },
                                  Qt::BlockingQueuedConnection);
    }

    // A fixture takes a queued message when it answers the request: when that answer is
    // lost, the change it reported still reaches the table, in its place among the others.
    void pollerKeepsAChangeWhoseAnswerWasLost_data() { links(); }
    void pollerKeepsAChangeWhoseAnswerWasLost()
    {
        QFETCH(int, link);
        auto rig = makeRig(Link(link));
        QVERIFY(rig->start());
        RDM_ParametersPoll::Timings timings;
        timings.pollIntervalMs = 1;
        timings.newFixtureWindowMs = 1;
        RDM_ParametersPoll poller(rig->usb(), rig->artNet(), nullptr, timings);
        PollerRecorder recorder(&poller);
        wirePasses(&poller);
        poller.onUpdateCurrentPage(Main_PageNames::RDM);
        PollerRecorder::registerFixture(&poller, PollerRecorder::fixture(kSecond, 0, rig->announcedType()));
        const QList<int> changes{900, 901, 902};
        {
            std::lock_guard<std::recursive_mutex> lock(rig->mutex());
            SimRdmResponder &fixture = *rig->find(kSecond);
            for (int id : changes)
                QVERIFY(SimFixtureModels::changeOnFixture(fixture, 0, P::FIXTURE_ID, SimRdm::be16(uint16_t(id))));
            fixture.addFault(SimFault{SimFault::LoseAnswerFirstN, P::QUEUED_MESSAGE, 1});
        }
        PollerRecorder::startRdm(&poller);
        QVERIFY(QTest::qWaitFor([&] { return reportedFixtureIds(recorder, kSecond).size() >= changes.size(); }, kWait));
        QCOMPARE(reportedFixtureIds(recorder, kSecond), changes);
        std::lock_guard<std::recursive_mutex> lock(rig->mutex());
        QCOMPARE(rig->find(kSecond)->queuedCount(), 0);
    }

    // Queued changes that make the poller read more: a new personality brings its
    // footprint and the mode list of the new mode; a new static address brings the
    // fixture's current address and mask.
    void pollerReadsBackAfterQueuedChange_data()
    {
        QTest::addColumn<int>("link");
        QTest::addColumn<bool>("personality");
        QTest::newRow("cable, personality") << int(Link::Cable) << true;
        QTest::newRow("Art-Net, personality") << int(Link::ArtNet) << true;
        QTest::newRow("cable, IPv4") << int(Link::Cable) << false;
        QTest::newRow("Art-Net, IPv4") << int(Link::ArtNet) << false;
    }
    void pollerReadsBackAfterQueuedChange()
    {
        QFETCH(int, link);
        QFETCH(bool, personality);
        SimLinkRig rig{Link(link)};
        SimRdmResponder &fixture = rig.addFullFixture(kSecond, 0, 2);
        QVERIFY(rig.start());
        RDM_ParametersPoll::Timings timings;
        timings.pollIntervalMs = 100;
        timings.newFixtureWindowMs = 50;
        RDM_ParametersPoll poller(rig.usb(), rig.artNet(), nullptr, timings);
        PollerRecorder recorder(&poller);
        wirePasses(&poller);
        poller.onUpdateCurrentPage(Main_PageNames::RDM);
        PollerRecorder::registerFixture(&poller, PollerRecorder::fixture(kSecond, 0, rig.announcedType()));
        PollerRecorder::startRdm(&poller);
        {
            std::lock_guard<std::recursive_mutex> lock(rig.mutex());
            if (personality) {
                QVERIFY(SimFixtureModels::changeOnFixture(fixture, 0, P::DMX_PERSONALITY, QByteArray(1, char(3))));
            } else {
                const QByteArray addressAndPrefix("\x0A\x01\x02\x03\x10", 5);
                QVERIFY(SimFixtureModels::changeOnFixture(fixture, 0, P::IPV4_STATIC_ADDRESS,
                                                          SimFixtureModels::interfaceId() + addressAndPrefix));
                SimFixtureModels::setCurrentAddress(fixture, addressAndPrefix); // applied from the menu at once
            }
        }
        QTRY_VERIFY_WITH_TIMEOUT(!recorder.records.isEmpty(), kWait);
        const ModifiedFixture record = recorder.records.first();
        QCOMPARE(record.devUID, kSecond);
        const QList<SetRDMParameter> cells = record.modifiedParameters.value(0);
        const auto bytesOf = [](const SetRDMParameter &c, int n) {
            return QByteArray(reinterpret_cast<const char *>(c.data.data()), n);
        };
        if (personality) {
            QCOMPARE(cells.size(), 1);
            QCOMPARE(cells[0].pid, P::held(P::DMX_PERSONALITY));
            QCOMPARE(bytesOf(cells[0], cells[0].length), QByteArray("\x03\x00\x18", 3)); // mode 3, 24 channels
            QTRY_VERIFY_WITH_TIMEOUT(!recorder.modeLists.isEmpty()
                                         && std::get<1>(recorder.modeLists.last()).endsWith(QStringLiteral("**End**")),
                                     kWait);
            const QString list = std::get<1>(recorder.modeLists.last());
            QCOMPARE(list.count(QStringLiteral("Channel ")), 24);
            QVERIFY(list.contains(QStringLiteral("Channel 24 : %1\n").arg(SimFixtureModels::slotDescription(23))));
        } else {
            QCOMPARE(cells.size(), 2);
            QCOMPARE(cells[0].pid, quint16(SetRDMParameter::PSEUDO_PID_IPV4_ADDRESS));
            QCOMPARE(bytesOf(cells[0], 4), QByteArray("\x0A\x01\x02\x03", 4));
            QCOMPARE(cells[1].pid, quint16(SetRDMParameter::PSEUDO_PID_SUBNET_MASK));
            QCOMPARE(bytesOf(cells[1], 4), QByteArray("\xFF\xFF\x00\x00", 4));
        }
    }
};

} // namespace tst_RDM_EndToEnd

using tst_RDM_EndToEnd::TestRDM_EndToEnd;
QTEST_MAIN(TestRDM_EndToEnd)
#include "tst_RDM_EndToEnd.moc"
