// The RDM page's table on the whole road, on the cable and over Art-Net: fixtures
// found by the reader fill the table through the hub and the view model; an edit
// leaves as one request, the setter changes the simulated fixtures, and the change
// records bring the new values back into the table. Every editable column, edited
// once, shows what the fixture then holds, as a fresh read of it shows it.
#include <QtTest>

#include <optional>

#include "communication/ConnectionSettings.h"
#include "hub/RDM_Configuration.h"
#include "rdm/table/RDM_ParameterTableModel.h"
#include "rdm/table/RDM_ParameterEditRules.h"
#include "rdm/table/RDM_ParametersVM.h"
#include "rdm/table/RDM_Table_Parameters.h"
#include "rdm/discovery/RDM_Discovery_Thread.h"
#include "hub/RDM_MetaTypes.h"
#include "rdm/records/RDM_ChangeConversion.h"
#include "rdm/records/RDM_ParameterCatalog.h"
#include "rdm/records/RDM_Pid.h"
#include "rdm/transport/RDM_ARTNET_Communication.h"
#include "rdm/workers/RDM_ParametersPoll.h"
#include "IdentifyWatch.h"
#include "SimFixtureModels.h"
#include "SimLinkRig.h"
#include "rdm/transport/ConnectionLinkSettings.h"
#include "library/FwFilehandler.h"
#include "standalone/RDM_SelectTableModel.h"

using Link = SimLinkRig::Link;
using C = RDM_Table_Parameters;
using P = RDM_Pid;
using Model = RDM_ParameterTableModel;

namespace {
constexpr qint64 kFirst = 0x7FF440000001LL; // two sub-devices; on Art-Net the node itself
constexpr qint64 kSecond = 0x7FF440000002LL;
constexpr qint64 kThird = 0x545200000003LL;
constexpr int kWait = 30000;
// When a fixture leaves the line and comes back with other settings.
enum Unplug { AfterItsRead, WhileItIsRead, WithinOneRequest };

RDM_ConfigurationTimings quietPoller()
{
    RDM_ConfigurationTimings t;
    t.reader.retryIntervalMs = 50;
    t.poller.pollIntervalMs = 600000;
    t.poller.newFixtureWindowMs = 600000;
    return t;
}

// Every fixture and sub-device of the road.
const QList<QPair<qint64, int>> kDevices{{kFirst, 0}, {kFirst, 1}, {kFirst, 2}, {kSecond, 0}, {kThird, 0}};

struct Road
{
    explicit Road(Link link) : rig(link)
    {
        rig.makeNodeFixture(rig.addFullFixture(kFirst, 2, 1));
        rig.addFullFixture(kSecond, 0, 2);
        rig.addFullFixture(kThird, 0, 3);
    }
    bool start()
    {
        if (!rig.start())
            return false;
        hub = std::make_unique<RDM_Configuration>(rig.usb(), rig.artNet(), nullptr, quietPoller());
        table = hub->getParameterVM()->parametersTableModel();
        for (qint64 uid : rig.uids())
            hub->onNewFixtureDetected(uid, rig.announcedType(), rig.ethPacket());
        return true;
    }
    int row(qint64 uid, int sub = 0) const { return table->getRowValueFromList(uid, ushort(sub)); }
    void select(int column, const QList<int> &rows)
    {
        QModelIndexList indexes;
        for (int r : rows)
            indexes.append(table->index(r, column));
        table->clickedOnCell(indexes);
    }
    QString simLabel(qint64 uid, int sub)
    {
        std::lock_guard<std::recursive_mutex> lock(rig.mutex());
        return rig.find(uid)->device(quint16(sub)).label;
    }
    // Everything sent, and who flashes.
    IdentifyWatch watch() { return {*hub, rig}; }
    bool marked(int row, int column) const
    {
        return table->data(table->index(row, column), Model::ModifiedRole).toBool()
               || table->data(table->index(row, column), Model::SelectionRole).toBool();
    }

    SimLinkRig rig;
    std::unique_ptr<RDM_Configuration> hub;
    Model *table = nullptr;
};
// Discovery over the road's Art-Net transport, driven by hand: every node answer is
// followed by a request for the node's table of devices.
struct NodeDiscovery
{
    explicit NodeDiscovery(Road &road)
        : transport(road.rig.artNetRig->transport.get()),
          discovery(nullptr, transport, nullptr, {}, ConnectionLinkSettings::of(road.rig.artNetRig->settings.get()))
    {
        QObject::connect(transport, &RDM_ARTNET_Communication::emitArtPollReply, &discovery,
                         &RDM_Discovery_Thread::onArtPollReply, Qt::DirectConnection);
        QObject::connect(transport, &RDM_ARTNET_Communication::emitNewFixture, &discovery,
                         &RDM_Discovery_Thread::onNewDiscovered, Qt::DirectConnection);
        QObject::connect(transport, &RDM_ARTNET_Communication::emitArtPollReply, &discovery,
                         [t = transport](QString ip, QString, qlonglong, quint8 bindIndex, quint16) {
                             RDM_Packet scratch;
                             t->sendArtTodRequest(scratch, ip, bindIndex);
                         });
    }
    RDM_ARTNET_Communication *transport;
    RDM_Discovery_Thread discovery;
};
} // namespace

class TestRDM_ParameterTableRoad : public QObject
{
    Q_OBJECT

    static void links()
    {
        QTest::addColumn<int>("link");
        QTest::newRow("cable") << int(Link::Cable);
        QTest::newRow("Art-Net") << int(Link::ArtNet);
    }

private slots:
    void initTestCase() { RDM_MetaTypes::registerAll(); }
    void cleanup() { FwFilehandler::getInstance()->clearLatestVersions(); }

    // Each editable column is edited once on one fixture: the edit leaves as a SET, the
    // fixture acknowledges it, and the cell then shows what a fresh read of the fixture
    // shows. The list covers every column that has an edit rule.
    void everyEditableColumnShowsTheAcknowledgedValue_data() { links(); }
    void everyEditableColumnShowsTheAcknowledgedValue()
    {
        QFETCH(int, link);
        const bool artNet = Link(link) == Link::ArtNet;
        struct Edit
        {
            int column;
            QVariant value;
            quint16 pid;  // the wire PID the fixture is asked to SET
        };
        const QString tint = QString::fromUtf8(RDM_ParameterCatalog::column(C::MANUAL_TINT_ID)->labels.texts[16]);
        const QList<Edit> edits = {
            {C::LABEL_ID, "Edited", P::DEVICE_LABEL},
            {C::FIXTURE_ID_ID, 4321, P::FIXTURE_ID},
            {C::MODE_ID, 0, P::DMX_PERSONALITY},
            {C::ADDRESS_ID, "300", P::DMX_START_ADDRESS},
            {C::COMPACT_MODE_VOSK_ID, 1, P::COMPACT_MODE_ZINT},
            {C::PAN_INVERT_ID, 0, P::PAN_INVERT},
            {C::TILT_INVERT_ID, 0, P::TILT_INVERT},
            {C::PAN_TILT_SWAP_ID, 0, P::PAN_TILT_SWAP},
            {C::PIXEL_FLIP_MODE_ID, 1, P::PIXEL_FLIP_MODE},
            {C::IP_ADDRESS_ID, "10.0.0.77.8", P::IPV4_STATIC_ADDRESS},
            {C::SUBNET_MASK_ID, "10.0.0.77.16", P::IPV4_STATIC_ADDRESS},
            {C::DMX_UCM_SHOW_ID_ID, "9100", P::SHOW_ID},
            {C::DMX_UCM_SHOW_KEY_ID, "250", P::SHOW_KEY},
            {C::DMX_UCM_RF_OUTPUT_POWER_ID, 2, P::RF_OUTPUT_POWER},
            {C::DMX_UCM_ANTENNA_TYPE_ID, 1, P::ANTENNA_TYPE},
            {C::DIMMER_CURVE_ID, 2, P::DIMMER_CURVE},
            {C::COLOR_MODE_ID, 3, P::COLOR_MODE},
            {C::COLOR_OUTPUT_MODE_ID, 1, P::COLOR_OUTPUT_MODE},
            {C::MANUAL_CTC_ID, "5600K", P::MANUAL_CTC},
            {C::MANUAL_TINT_ID, tint, P::MANUAL_TINT},
            {C::KEYLIGHT_CALIBRATION_ID, 0, P::KEYLIGHT_CALIBRATION},
            {C::GOBO_CT_CORRECTION_ID, 1, P::GOBO_CT_CORRECTION},
            {C::END_COMPENSATION_ID, 3, P::END_COMPENSATION},
            {C::VIDEO_TRACKING_ID, 1, P::VIDEO_TRACKING},
            {C::STROBE_BEHAVIOR_ID, 1, P::STROBE_BEHAVIOR},
            {C::TUNGSTEN_MODE_ID, 1, P::TUNGSTEN_MODE},
            {C::FOLLOW_SPOT_MODE_ID, 1, P::FOLLOW_SPOT_MODE},
            {C::PAN_TILT_SPEED_ID, 2, P::PAN_TILT_SPEED},
            {C::EFFECTS_SPEED_ID, 3, P::EFFECTS_SPEED},
            {C::EFFECTS_SHORTCUTS_ID, 1, P::EFFECTS_SHORTCUTS},
            {C::FOCUS_TRACKING_ID, 3, P::FOCUS_TRACKING},
            {C::FRAMING_MODE_ID, 1, P::FRAMING_MODE},
            {C::HYPER_ZOOM_ID, 1, P::HYPER_ZOOM},
            {C::COOLING_MODE_ID, 5, P::COOLING_MODE},
            {C::STUDIO_MODE_ID, 2, P::STUDIO_MODE},
            {C::EXTRA_BLACKOUT_ID, 1, P::EXTRA_BLACKOUT},
            {C::DISPLAY_AUTO_OFF_ID, 4, P::DISPLAY_AUTO_OFF},
            {C::DISPLAY_SHOW_ERRORS_ID, 1, P::DISPLAY_SHOW_ERRORS},
            {C::DISPLAY_INVERT_ID, 0, P::DISPLAY_INVERT},
            {C::DISPLAY_LEVEL_ID, "60", P::DISPLAY_LEVEL},
            {C::DISPLAY_CONTRAST_ID, "51", P::DISPLAY_CONTRAST},
            {C::Power_Limit_ID, 2, P::POWER_LIMIT},
            {C::HIBERNATION_ID, 1, P::HIBERNATION},
            {C::DMX_Lost_Mode_ID, 3, P::DMX_LOST_MODE},
            {C::STANDALONE_MODE_ID, 2, P::STAND_ALONE_MODE},
            {C::RESET_VIA_DMX_ID, 1, P::RESET_VIA_DMX},
            {C::LAMP_OFF_VIA_DMX_ID, 1, P::LAMP_OFF_VIA_DMX},
            {C::LAMP_ON_MODE_ID, 3, P::LAMP_ON_MODE},
            {C::LAMP_STATE_ID, 5, P::LAMP_STATE},
            {C::POWER_STATE_ID, 3, P::POWER_STATE},
            {C::DC_OUTPUT_1_ID, 0, P::DC_OUTPUT},
            {C::DC_OUTPUT_2_ID, 1, P::DC_OUTPUT},
            {C::DC_OUTPUT_3_ID, 0, P::DC_OUTPUT},
            {C::DC_OUTPUT_4_ID, 0, P::DC_OUTPUT},
            {C::AUTO_EMPTY_WATER_ID, 1, P::AUTO_EMPTY_WATER},
            {C::ENABLE_PAN_TILT_LIMITS_ID, 1, P::PAN_TILT_LIMITS_ENABLED},
            {C::PAN_LIMIT_MIN_ID, "-100", P::PAN_LIMIT_MIN},
            {C::PAN_LIMIT_MAX_ID, "120", P::PAN_LIMIT_MAX},
            {C::TILT_LIMIT_MIN_ID, "-30", P::TILT_LIMIT_MIN},
            {C::TILT_LIMIT_MAX_ID, "40", P::TILT_LIMIT_MAX},
            {C::DEVICE_HOURS_ID, "123456", P::DEVICE_HOURS},
            {C::LAMP_HOURS_ID, "2345", P::LAMP_HOURS},
            {C::POWER_CYCLES_ID, "77", P::DEVICE_POWER_CYCLES},
            {C::FIXTURE_LENGTH_ID, "12", P::FIXTURE_LENGTH},
            // last: over Art-Net the node's port moves to another universe, where RDM
            // reaches the fixture only once discovery has found it there again
            {C::UNIVERSE_ID, "9", P::ENDPOINT_TO_UNIVERSE},
        };
        // The list is every column with an edit rule.
        QList<int> listed;
        for (const Edit &e : edits)
            listed.append(e.column);
        for (int column = 0; column < Model::kColumnCount; ++column) {
            SetRDMParameter probe;
            const bool ruled = RDM_ParameterEditRules::encode(column, QVariant(1), RDM_ConfigParameters(), probe)
                               != RDM_ParameterEditRules::Outcome::NoRule;
            QVERIFY2(ruled == listed.contains(column), qPrintable(QString::number(column)));
        }

        Road road{Link(link)};
        QVERIFY(road.start());
        QTRY_COMPARE_WITH_TIMEOUT(road.table->rowCount(), 5, kWait);
        const int row = road.row(kSecond);
        QList<int> compared;
        for (const Edit &e : edits) {
            const QString what = QStringLiteral("column %1").arg(e.column);
            const QString before = road.table->cellText(row, e.column);
            const int requests = [&] {
                std::lock_guard<std::recursive_mutex> lock(road.rig.mutex());
                return road.rig.find(kSecond)->requestCount(e.pid);
            }();
            // Over Art-Net the node's port takes the universe (done below, after the
            // fresh read: RDM finds the fixture in its new universe only after discovery).
            if (artNet && e.column == C::UNIVERSE_ID)
                continue;
            road.select(e.column, {row});
            road.table->valueChanged(row, e.column, e.value);
            if (artNet && (e.column == C::IP_ADDRESS_ID || e.column == C::SUBNET_MASK_ID)) {
                // A fixture behind a node with a new address is found again by
                // discovery: no change record to show, the fixture took the address.
                QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                             std::lock_guard<std::recursive_mutex> lock(road.rig.mutex());
                                             return SimFixtureModels::currentAddress(*road.rig.find(kSecond)).left(4)
                                                    == QByteArray("\x0a\x00\x00\x4d", 4);
                                         }()),
                                         kWait);
                continue;
            }
            // the fixture was asked, it answered, and the cell is no longer pending
            QTRY_VERIFY2_WITH_TIMEOUT(([&] {
                                          std::lock_guard<std::recursive_mutex> lock(road.rig.mutex());
                                          return road.rig.find(kSecond)->requestCount(e.pid) > requests;
                                      }()),
                                      qPrintable(what), kWait);
            QTRY_VERIFY2_WITH_TIMEOUT(!road.marked(row, e.column), qPrintable(what), kWait);
            QVERIFY2(road.table->cellText(row, e.column) != before, qPrintable(what + " still " + before));
            // A fixture that holds what it took is not reported otherwise.
            const QString outcome = road.table->data(road.table->index(row, e.column), Model::RefusalRole).toString();
            QVERIFY2(outcome.isEmpty(), qPrintable(what + ": " + outcome));
            compared.append(e.column);
        }
        // The two scaled columns as the fixture holds them: 60 % is raw 141, which
        // reads as 60; 51 % is raw 35, which reads as 52.
        QCOMPARE(road.table->cellText(row, C::DISPLAY_LEVEL_ID), QStringLiteral("60"));
        QCOMPARE(road.table->cellText(row, C::DISPLAY_CONTRAST_ID), QStringLiteral("52"));
        QCOMPARE(road.table->cellText(row, C::LAMP_STATE_ID), QStringLiteral("LAMP_ERROR"));

        // A fresh read of the same fixtures shows what the edited table shows.
        RDM_Configuration fresh(road.rig.usb(), road.rig.artNet(), nullptr, quietPoller());
        Model *freshTable = fresh.getParameterVM()->parametersTableModel();
        for (qint64 uid : road.rig.uids())
            fresh.onNewFixtureDetected(uid, road.rig.announcedType(), road.rig.ethPacket());
        QTRY_COMPARE_WITH_TIMEOUT(freshTable->rowCount(), 5, kWait);
        const int freshRow = freshTable->getRowValueFromList(kSecond, 0);
        for (int column : std::as_const(compared))
            QCOMPARE(road.table->cellText(row, column) + QStringLiteral(" @") + QString::number(column),
                     freshTable->cellText(freshRow, column) + QStringLiteral(" @") + QString::number(column));
        if (artNet) {
            road.select(C::UNIVERSE_ID, {row});
            road.table->valueChanged(row, C::UNIVERSE_ID, QStringLiteral("9"));
            QTRY_COMPARE_WITH_TIMEOUT(int(road.rig.node->port(0).portAddress()), 8, kWait);
        }
    }

    void labelsEditedAtOnce_data() { links(); }
    void labelsEditedAtOnce()
    {
        QFETCH(int, link);
        Road road{Link(link)};
        // A fixture that holds its label as UTF-8 bytes (the simulated fixture keeps
        // bytes as Latin-1 characters).
        road.rig.find(kThird)->device(0).label = QString::fromLatin1("B\xc3\xbchne");
        QVERIFY(road.start());
        QTRY_COMPARE_WITH_TIMEOUT(road.table->rowCount(), 5, kWait);
        QCOMPARE(road.hub->getParameterVM()->discoveredFixtureCount(), 5);
        QCOMPARE(road.table->cellText(road.row(kThird), C::LABEL_ID), QStringLiteral("B\u00fchne"));

        // Three labels (one of a sub-device) in one edit: one request.
        const QList<int> rows{road.row(kFirst), road.row(kFirst, 1), road.row(kSecond)};
        road.select(C::LABEL_ID, rows);
        QSignalSpy toSetter(road.hub.get(), &RDM_Configuration::setRDMParameter);
        road.table->valueChanged(rows.first(), C::LABEL_ID, QStringLiteral("Front-1"));
        QTRY_VERIFY_WITH_TIMEOUT(road.table->cellText(road.row(kSecond), C::LABEL_ID) == QStringLiteral("Front1")
                                     && road.table->cellText(road.row(kFirst, 1), C::LABEL_ID) == QStringLiteral("Front1")
                                     && road.table->cellText(road.row(kFirst), C::LABEL_ID) == QStringLiteral("Front1"),
                                 kWait);
        int labelRequests = 0;
        for (const QList<QVariant> &args : std::as_const(toSetter))
            labelRequests += args.first().value<SetRDMParameter>().pid == P::held(P::DEVICE_LABEL) ? 1 : 0;
        QCOMPARE(labelRequests, 1);
        QCOMPARE(road.simLabel(kFirst, 0), QStringLiteral("Front1"));
        QCOMPARE(road.simLabel(kFirst, 1), QStringLiteral("Front1"));
        QCOMPARE(road.simLabel(kSecond, 0), QStringLiteral("Front1"));
        // The counts per link follow the table's rows.
        const bool cable = Link(link) == Link::Cable;
        QCOMPARE(road.hub->getParameterVM()->orbanisCableDeviceDiscoveredCount(), cable ? 5 : 0);
        QCOMPARE(road.hub->getParameterVM()->artNetDeviceDiscoveredCount(), cable ? 0 : 5);
        QTRY_VERIFY_WITH_TIMEOUT(!road.table->data(road.table->index(rows.last(), C::LABEL_ID), Model::ModifiedRole).toBool(),
                                 kWait);
        for (int r : rows)
            QVERIFY(!road.marked(r, C::LABEL_ID));

        // One fixture refuses: its label stays, the marks of both end.
        const QString thirdLabel = road.table->cellText(road.row(kThird), C::LABEL_ID);
        {
            std::lock_guard<std::recursive_mutex> lock(road.rig.mutex());
            SimFault refuse;
            refuse.kind = SimFault::Nack;
            refuse.pid = P::DEVICE_LABEL;
            refuse.param = P::NR_DATA_OUT_OF_RANGE;
            road.rig.find(kThird)->addFault(refuse);
        }
        const QList<int> two{road.row(kSecond), road.row(kThird)};
        road.select(C::LABEL_ID, two);
        road.table->valueChanged(two.first(), C::LABEL_ID, QStringLiteral("R\u00fcck"));
        QTRY_VERIFY_WITH_TIMEOUT(!road.marked(two.at(0), C::LABEL_ID) && !road.marked(two.at(1), C::LABEL_ID)
                                     && road.table->cellText(two.at(0), C::LABEL_ID) == QStringLiteral("R\u00fcck"),
                                 kWait);
        QCOMPARE(road.simLabel(kSecond, 0), QString::fromLatin1("R\xc3\xbc" "ck"));
        QCOMPARE(road.table->cellText(two.at(1), C::LABEL_ID), thirdLabel);
        QCOMPARE(road.simLabel(kThird, 0), QString::fromLatin1("B\xc3\xbchne"));
    }

    // What the fixture answered reaches the edited cell: a refusal with its reason, a
    // fixture that stays silent, and then a change it takes, which leaves nothing to explain.
    void cellSaysWhyTheFixtureDidNotTakeIt_data() { links(); }
    void cellSaysWhyTheFixtureDidNotTakeIt()
    {
        QFETCH(int, link);
        Road road{Link(link)};
        QVERIFY(road.start());
        QTRY_COMPARE_WITH_TIMEOUT(road.table->rowCount(), 5, kWait);
        const int row = road.row(kThird);
        const QString before = road.table->cellText(row, C::LABEL_ID);
        auto refusal = [&] { return road.table->data(road.table->index(row, C::LABEL_ID), Model::RefusalRole).toString(); };
        auto edit = [&](const QString &label, std::optional<SimFault> fault) {
            {
                std::lock_guard<std::recursive_mutex> lock(road.rig.mutex());
                road.rig.find(kThird)->clearFaults();
                if (fault)
                    road.rig.find(kThird)->addFault(*fault);
            }
            road.select(C::LABEL_ID, {row});
            road.table->valueChanged(row, C::LABEL_ID, label);
            QVERIFY(road.table->data(road.table->index(row, C::LABEL_ID), Model::ModifiedRole).toBool());
        };

        SimFault refuse;
        refuse.kind = SimFault::Nack;
        refuse.pid = P::DEVICE_LABEL;
        refuse.param = 0x0004; // write protect
        edit(QStringLiteral("Kept"), refuse);
        QTRY_VERIFY_WITH_TIMEOUT(!road.table->data(road.table->index(row, C::LABEL_ID), Model::ModifiedRole).toBool(),
                                 kWait);
        QCOMPARE(road.table->cellText(row, C::LABEL_ID), before);
        QCOMPARE(refusal(), QStringLiteral("Refused: write protect, NACK reason 0x0004"));

        SimFault silent;
        silent.kind = SimFault::Silent;
        silent.pid = P::DEVICE_LABEL;
        edit(QStringLiteral("Lost"), silent);
        QTRY_COMPARE_WITH_TIMEOUT(refusal(), QStringLiteral("No answer"), kWait);
        QVERIFY(!road.table->data(road.table->index(row, C::LABEL_ID), Model::ModifiedRole).toBool());
        QCOMPARE(road.table->cellText(row, C::LABEL_ID), before);

        edit(QStringLiteral("Taken"), std::nullopt);
        QTRY_COMPARE_WITH_TIMEOUT(road.table->cellText(row, C::LABEL_ID), QStringLiteral("Taken"), kWait);
        QCOMPARE(refusal(), QString());
    }

    // A fixture that keeps only the start of a long label still answers ACK: the cell
    // shows the label the fixture holds and says that it is not the one asked, and the
    // fixture's template row follows the label it holds. A label it keeps whole is
    // shown plainly.
    void shortenedLabelShowsWhatTheFixtureHolds_data() { links(); }
    void shortenedLabelShowsWhatTheFixtureHolds()
    {
        QFETCH(int, link);
        Road road{Link(link)};
        SimFixtureModels::makeClamping(*road.rig.find(kThird));
        QVERIFY(road.start());
        QTRY_COMPARE_WITH_TIMEOUT(road.table->rowCount(), 5, kWait);
        const int row = road.row(kThird);
        auto refusal = [&] { return road.table->data(road.table->index(row, C::LABEL_ID), Model::RefusalRole).toString(); };
        const QString asked = QStringLiteral("Truss 2 left spot 12");
        const QString held = asked.left(SimFixtureModels::kLabelBytes);
        QVERIFY(asked.size() > SimFixtureModels::kLabelBytes);

        road.select(C::LABEL_ID, {row});
        road.table->valueChanged(row, C::LABEL_ID, asked);
        QTRY_VERIFY_WITH_TIMEOUT(!road.marked(row, C::LABEL_ID), kWait);
        QCOMPARE(road.simLabel(kThird, 0), held);
        QCOMPARE(road.table->cellText(row, C::LABEL_ID), held);
        QCOMPARE(refusal(), QStringLiteral("Not taken as asked: the fixture holds ") + held);
        QVERIFY(road.hub->getParameterVM()->labelList().contains(held));
        QVERIFY(!road.hub->getParameterVM()->labelList().contains(asked));

        road.select(C::LABEL_ID, {row});
        road.table->valueChanged(row, C::LABEL_ID, QStringLiteral("Spot 12"));
        QTRY_VERIFY_WITH_TIMEOUT(!road.marked(row, C::LABEL_ID), kWait);
        QCOMPARE(road.table->cellText(row, C::LABEL_ID), QStringLiteral("Spot 12"));
        QCOMPARE(refusal(), QString());
    }

    // A fixture without a label (as it leaves the factory) answers DEVICE_LABEL with no
    // data: its cell shows the empty label it holds, not "N/A" (a cell never read, which
    // the page offers no editor for), and a label set from the table reaches it.
    void unlabelledFixtureTakesALabel_data() { links(); }
    void unlabelledFixtureTakesALabel()
    {
        QFETCH(int, link);
        Road road{Link(link)};
        road.rig.find(kThird)->device(0).label.clear();
        QVERIFY(road.start());
        QTRY_COMPARE_WITH_TIMEOUT(road.table->rowCount(), 5, kWait);
        const int row = road.row(kThird);
        QCOMPARE(road.table->cellText(row, C::LABEL_ID), QString());
        QVERIFY(road.table->record(row).label.valid());
        road.select(C::LABEL_ID, {row});
        road.table->valueChanged(row, C::LABEL_ID, QStringLiteral("Named"));
        QTRY_COMPARE_WITH_TIMEOUT(road.table->cellText(row, C::LABEL_ID), QStringLiteral("Named"), kWait);
        QCOMPARE(road.simLabel(kThird, 0), QStringLiteral("Named"));
    }

    // Discovery fills the page's filter lists and template rows; the filter panel
    // filters what the page shows.
    void filtersOfFoundFixtures_data() { links(); }
    void filtersOfFoundFixtures()
    {
        QFETCH(int, link);
        Road road{Link(link)};
        QVERIFY(road.start());
        RDM_ParametersVM *vm = road.hub->getParameterVM();
        QTRY_COMPARE_WITH_TIMEOUT(road.table->rowCount(), 5, kWait);
        const bool cable = Link(link) == Link::Cable;
        QCOMPARE(vm->connectionList(), QStringList{cable ? QStringLiteral("Tovrek Orbanis Cable") : QStringLiteral("Ethernet")});
        QCOMPARE(vm->labelList().size(), 5);
        int quantity = 0;
        for (const DetectedFixturesData &row : vm->detectedRows())
            quantity += row.quantity.value;
        QCOMPARE(quantity, 5);
        // On the cable "Ethernet" is no choice; over Art-Net every fixture is one.
        road.hub->filterRow(0, QStringLiteral("Ethernet"), true);
        QCOMPARE(vm->parameterTableSortFilterProxyModel()->rowCount(), 5);
        QCOMPARE(vm->checkSelection(0, QStringLiteral("Ethernet")), !cable);
        road.hub->filterRow(2, vm->modelList().first(), true);
        QVERIFY(vm->parameterTableSortFilterProxyModel()->rowCount() < 5);
        road.hub->clearFilter();
        QCOMPARE(vm->parameterTableSortFilterProxyModel()->rowCount(), 5);
    }

    // A mode whose footprint no longer fits behind the start address moves the
    // address, on the fixture and in the table.
    void modeChangeMovesTheAddress_data() { links(); }
    void modeChangeMovesTheAddress()
    {
        QFETCH(int, link);
        Road road{Link(link)};
        QVERIFY(road.start());
        QTRY_COMPARE_WITH_TIMEOUT(road.table->rowCount(), 5, kWait);
        const int row = road.row(kSecond);
        road.select(C::ADDRESS_ID, {row});
        road.table->valueChanged(row, C::ADDRESS_ID, 500);
        QTRY_COMPARE_WITH_TIMEOUT(road.table->cellText(row, C::ADDRESS_ID), QStringLiteral("500"), kWait);

        const PersonalityInfo modes = road.table->record(row).personality.value;
        int largest = 0;
        for (int i = 1; i < modes.footprints.size(); ++i)
            if (modes.footprints.at(i) > modes.footprints.at(largest))
                largest = i;
        const int footprint = modes.footprints.at(largest);
        QVERIFY2(500 > 513 - footprint, "the fixture needs a mode that does not fit behind 500");
        QVERIFY(modes.current != largest + 1);
        road.select(C::MODE_ID, {row});
        road.table->valueChanged(row, C::MODE_ID, largest);
        const QString moved = QString::number(513 - footprint);
        QTRY_COMPARE_WITH_TIMEOUT(road.table->cellText(row, C::ADDRESS_ID), moved, kWait);
        QCOMPARE(road.table->record(row).personality.value.current, quint8(largest + 1));
        QTRY_VERIFY_WITH_TIMEOUT(!road.marked(row, C::ADDRESS_ID) && !road.marked(row, C::MODE_ID), kWait);
        std::lock_guard<std::recursive_mutex> lock(road.rig.mutex());
        QCOMPARE(int(road.rig.find(kSecond)->device(0).dmxAddress), 513 - footprint);
        QCOMPARE(int(road.rig.find(kSecond)->device(0).personality), largest + 1);
    }

    // A universe edit of an Art-Net fixture reprograms the node's port; the table
    // shows the universe the node then reports.
    void universeReachesTheNode()
    {
        Road road{Link::ArtNet};
        QVERIFY(road.start());
        QTRY_COMPARE_WITH_TIMEOUT(road.table->rowCount(), 5, kWait);
        NodeDiscovery nodes(road);
        RDM_ARTNET_Communication *transport = nodes.transport;
        RDM_Discovery_Thread &discovery = nodes.discovery;
        connect(&discovery, &RDM_Discovery_Thread::emitUpdateEthPacket, road.hub.get(),
                &RDM_Configuration::emitUpdateEthPacket, Qt::QueuedConnection);
        QSignalSpy added(&discovery, &RDM_Discovery_Thread::emitAddedNewFixtureToList);
        QVERIFY(transport->sendArtPoll());
        QTRY_COMPARE_WITH_TIMEOUT(added.size(), 3, kWait);

        const int row = road.row(kSecond);
        const quint16 before = road.table->record(row).universe;
        const int wanted = before + 6;
        road.select(C::UNIVERSE_ID, {row});
        road.table->valueChanged(row, C::UNIVERSE_ID, QString::number(wanted));
        QTRY_COMPARE_WITH_TIMEOUT(int(road.rig.node->port(0).portAddress()), wanted - 1, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(road.table->cellText(row, C::UNIVERSE_ID), QString::number(wanted), kWait);
        // Every fixture behind the node moved with its port. The node's reply reaches the
        // table twice, as the edit's answer and through discovery, in either order.
        QTRY_COMPARE_WITH_TIMEOUT(int(road.table->record(road.row(kFirst, 2)).universe), wanted, kWait);
        QCOMPARE(road.rig.node->receivedCount(0x6000), 1);
    }

    // A universe edit the node does not take: the cell keeps the universe the node
    // states, its mark ends, and it says why.
    void universeTheNodeDoesNotTake_data()
    {
        QTest::addColumn<int>("habit");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("node ignores it") << int(SimArtNetNode::AddressHabit::Ignores) << "No answer";
        QTest::newRow("port-address set by switches")
            << int(SimArtNetNode::AddressHabit::Fixed) << "Refused: the node states universe 1";
    }
    void universeTheNodeDoesNotTake()
    {
        QFETCH(int, habit);
        QFETCH(QString, refusal);
        Road road{Link::ArtNet};
        QVERIFY(road.start());
        QTRY_COMPARE_WITH_TIMEOUT(road.table->rowCount(), 5, kWait);
        road.rig.node->addressHabit = SimArtNetNode::AddressHabit(habit);
        const int row = road.row(kSecond);
        QCOMPARE(road.table->cellText(row, C::UNIVERSE_ID), QStringLiteral("1"));
        road.select(C::UNIVERSE_ID, {row});
        road.table->setData(road.table->index(row, C::UNIVERSE_ID), true, Model::ModifiedRole);
        road.table->valueChanged(row, C::UNIVERSE_ID, QStringLiteral("7"));
        QTRY_COMPARE_WITH_TIMEOUT(road.table->data(road.table->index(row, C::UNIVERSE_ID), Model::RefusalRole).toString(),
                                  refusal, kWait);
        QCOMPARE(road.table->cellText(row, C::UNIVERSE_ID), QStringLiteral("1"));
        QVERIFY(!road.table->data(road.table->index(row, C::UNIVERSE_ID), Model::ModifiedRole).toBool());
        QCOMPARE(road.rig.node->receivedCount(0x6000), 1);
        QCOMPARE(int(road.rig.node->port(0).portAddress()), 0);
    }

    // One selected fixture, sensor reading on: the poller's readings of the simulated
    // fixture's sensors fill the page's sensor panel; switched off, it stays empty.
    void sensorsFillThePanel_data() { links(); }
    void sensorsFillThePanel()
    {
        QFETCH(int, link);
        Road road{Link(link)};
        QVERIFY(road.start());
        QTRY_COMPARE_WITH_TIMEOUT(road.table->rowCount(), 5, kWait);
        const int row = road.row(kSecond);
        road.select(C::LABEL_ID, {row});
        QVERIFY(road.table->sensorState());
        road.table->fetchFixtureSensorData();
        QTRY_COMPARE_WITH_TIMEOUT(road.table->sensorNameList().size(), 2, kWait);
        QVERIFY(road.table->sensorNameList().at(0).endsWith(QLatin1String("Head")));
        QVERIFY(road.table->sensorNameList().at(1).endsWith(QLatin1String("Mains")));
        QTRY_COMPARE_WITH_TIMEOUT(road.table->sensorValueList().size(), 2, kWait);
        QCOMPARE(road.table->sensorTypeList(), (QStringList{"TEMPERATURE", "VOLTAGE"}));
        // both readings inside their normal ranges
        QCOMPARE(road.table->sensorNormalStsList(), (QStringList{"green", "green"}));
        QCOMPARE(int(road.table->sensorCount()), 2);
        QCOMPARE(road.table->sensorUid(), kSecond);

        road.table->clearSensorsData();
        road.table->stopFixtureSensorData();
        QVERIFY(road.table->sensorNameList().isEmpty());
        QTest::qWait(300);
        QVERIFY(road.table->sensorNameList().isEmpty());
    }

    // Sensors of a fixture that answers badly: a reading whose first answer is lost is
    // asked again and shown; a fixture that keeps silent about its readings is told as
    // no longer answering, not as one no link leads to.
    void sensorsOfAFixtureThatAnswersBadly_data()
    {
        QTest::addColumn<int>("link");
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("param");
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("shown");
        for (const auto &[name, link] : {std::pair{"cable", Link::Cable}, std::pair{"Art-Net", Link::ArtNet}}) {
            QTest::addRow("%s, first answer lost", name) << int(link) << int(SimFault::FailFirstN) << 1 << "read" << 2;
            QTest::addRow("%s, silent", name) << int(link) << int(SimFault::Silent) << 0 << "stopped" << 0;
        }
    }
    void sensorsOfAFixtureThatAnswersBadly()
    {
        QFETCH(int, link);
        QFETCH(int, fault);
        QFETCH(int, param);
        QFETCH(QString, state);
        QFETCH(int, shown);
        Road road{Link(link)};
        QVERIFY(road.start());
        QTRY_COMPARE_WITH_TIMEOUT(road.table->rowCount(), 5, kWait);
        {
            std::lock_guard<std::recursive_mutex> lock(road.rig.mutex());
            road.rig.find(kSecond)->addFault({SimFault::Kind(fault), P::SENSOR_VALUE, param, 0});
        }
        road.select(C::LABEL_ID, {road.row(kSecond)});
        QVERIFY(road.table->sensorState());
        road.table->fetchFixtureSensorData();
        QTRY_COMPARE_WITH_TIMEOUT(road.table->sensorReadState(), state, kWait);
        int values = 0;
        for (const QString &value : road.table->sensorValueList())
            values += value.isEmpty() ? 0 : 1;
        QCOMPARE(values, shown);
        road.table->stopFixtureSensorData();
    }

    // An action of the actions panel sent to several chosen fixtures: the panel's line
    // for it names each fixture that did not do it and why (refused with the reason,
    // silent, gone from the line), and none that did. Sent again once the faults are
    // gone, only the fixture still missing is named.
    void actionOutcomePerFixture_data()
    {
        QTest::addColumn<int>("link");
        QTest::addColumn<int>("action");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("pid");
        const struct
        {
            const char *name;
            int action;
            QVariant value;
            int pid;
        } actions[] = {
            {"factory defaults", C::FIXTURE_FACTORY_DEFAULTS_ID, QVariant(0), P::FACTORY_DEFAULTS},
            {"pan/tilt reset", C::FIXTURE_RESET_PANTILT_ID, QVariant(0), P::PAN_TILT_RESET},
            {"fan clean on", C::FIXTURE_FAN_CLEAN_ID, QVariant(true), P::FAN_CLEAN},
            {"self test 1", C::FIXTURE_SELF_TEST_ID, QVariant(1), P::PERFORM_SELFTEST},
            {"warm reset", C::FIXTURE_WARM_RESET_ID, QVariant(0), P::RESET_DEVICE},
            {"cold reset", C::FIXTURE_COLD_RESET_ID, QVariant(0), P::RESET_DEVICE},
        };
        for (const auto &a : actions) {
            QTest::addRow("cable, %s", a.name) << int(Link::Cable) << a.action << a.value << a.pid;
            QTest::addRow("Art-Net, %s", a.name) << int(Link::ArtNet) << a.action << a.value << a.pid;
        }
        // Over Art-Net a fixture that takes a new address is found again by discovery.
        QTest::addRow("cable, reset IP") << int(Link::Cable) << int(C::FIXTURE_RESET_IP_ID) << QVariant(0)
                                         << int(P::IPV4_STATIC_ADDRESS);
    }
    void actionOutcomePerFixture()
    {
        QFETCH(int, link);
        QFETCH(int, action);
        QFETCH(QVariant, value);
        QFETCH(int, pid);
        constexpr qint64 kGone = 0x545200000004LL;
        Road road{Link(link)};
        road.rig.addFullFixture(kGone, 0, 4);
        QVERIFY(road.start());
        QTRY_COMPARE_WITH_TIMEOUT(road.table->rowCount(), 6, kWait);
        const QList<qint64> chosen{kFirst, kSecond, kThird, kGone};
        QList<int> rows;
        for (qint64 uid : chosen)
            rows.append(road.row(uid));
        road.select(C::LABEL_ID, rows);
        QVERIFY2(road.table->supportedActions().contains(action),
                 qPrintable(QStringLiteral("offered: %1").arg(road.table->supportedActions().size())));
        auto requests = [&](qint64 uid) {
            std::lock_guard<std::recursive_mutex> lock(road.rig.mutex());
            return road.rig.find(uid)->requestCount(quint16(pid), SimRdm::SET_COMMAND);
        };
        auto lineOf = [&](qint64 uid) {
            const QString id = QStringLiteral("%1").arg(uid, 12, 16, QLatin1Char('0'));
            QStringList found;
            for (const QString &line : road.table->actionRefusal(action).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                if (line.contains(id, Qt::CaseInsensitive))
                    found.append(line);
            return found.join(QLatin1Char('|'));
        };
        {
            std::lock_guard<std::recursive_mutex> lock(road.rig.mutex());
            road.rig.find(kSecond)->addFault({SimFault::Nack, quint16(pid), SimRdm::NR_WRITE_PROTECT, 0});
            road.rig.find(kThird)->addFault({SimFault::Silent, quint16(pid), 0, 0});
        }
        road.rig.bus().remove(kGone);
        QSignalSpy told(road.table, &Model::actionRefusalsChanged);
        road.table->actionChanged(action, value);
        QTRY_VERIFY_WITH_TIMEOUT(!lineOf(kSecond).isEmpty() && !lineOf(kThird).isEmpty() && !lineOf(kGone).isEmpty(),
                                 kWait);
        QVERIFY(!told.isEmpty());
        QVERIFY2(lineOf(kSecond).endsWith(QStringLiteral(": Refused: write protect, NACK reason 0x0004")),
                 qPrintable(lineOf(kSecond)));
        QVERIFY2(lineOf(kThird).endsWith(QStringLiteral(": No answer")), qPrintable(lineOf(kThird)));
        QVERIFY2(lineOf(kGone).endsWith(QStringLiteral(": No answer")), qPrintable(lineOf(kGone)));
        // Every chosen fixture that is still on the line was asked once, the first took
        // it and is not named.
        for (qint64 uid : {kFirst, kSecond, kThird})
            QTRY_VERIFY_WITH_TIMEOUT(requests(uid) >= 1, kWait);
        QCOMPARE(lineOf(kFirst), QString());
        QCOMPARE(road.table->actionRefusal(action).split(QLatin1Char('\n')).size(), 3);

        // Again without the faults: the lines of the fixtures that now took it go.
        {
            std::lock_guard<std::recursive_mutex> lock(road.rig.mutex());
            road.rig.find(kSecond)->clearFaults();
            road.rig.find(kThird)->clearFaults();
        }
        const int secondAsked = requests(kSecond);
        const int thirdAsked = requests(kThird);
        road.table->actionChanged(action, value);
        QTRY_VERIFY_WITH_TIMEOUT(lineOf(kSecond).isEmpty() && lineOf(kThird).isEmpty(), kWait);
        QVERIFY(requests(kSecond) > secondAsked);
        QVERIFY(requests(kThird) > thirdAsked);
        QVERIFY2(lineOf(kGone).endsWith(QStringLiteral(": No answer")), qPrintable(lineOf(kGone)));
        QCOMPARE(lineOf(kFirst), QString());
        QCOMPARE(road.table->actionRefusal(action).split(QLatin1Char('\n')).size(), 1);
    }

    // The two resets share one PID: what a fixture did with a warm reset is told under
    // the warm reset only, never under the cold reset the user did not send (nor the
    // other way round).
    void resetOutcomeStaysWithTheResetAsked_data() { links(); }
    void resetOutcomeStaysWithTheResetAsked()
    {
        QFETCH(int, link);
        Road road{Link(link)};
        QVERIFY(road.start());
        QTRY_COMPARE_WITH_TIMEOUT(road.table->rowCount(), 5, kWait);
        road.select(C::LABEL_ID, {road.row(kSecond)});
        const QString id = QStringLiteral("%1").arg(kSecond, 12, 16, QLatin1Char('0'));
        auto requests = [&] {
            std::lock_guard<std::recursive_mutex> lock(road.rig.mutex());
            return road.rig.find(kSecond)->requestCount(P::RESET_DEVICE, SimRdm::SET_COMMAND);
        };
        {
            std::lock_guard<std::recursive_mutex> lock(road.rig.mutex());
            road.rig.find(kSecond)->addFault({SimFault::Nack, P::RESET_DEVICE, SimRdm::NR_WRITE_PROTECT, 0});
        }
        road.table->actionChanged(C::FIXTURE_WARM_RESET_ID, 0);
        QTRY_VERIFY_WITH_TIMEOUT(road.table->actionRefusal(C::FIXTURE_WARM_RESET_ID).contains(id, Qt::CaseInsensitive),
                                 kWait);
        QVERIFY2(road.table->actionRefusal(C::FIXTURE_WARM_RESET_ID).endsWith(QStringLiteral(": Refused: write protect, NACK reason 0x0004")),
                 qPrintable(road.table->actionRefusal(C::FIXTURE_WARM_RESET_ID)));
        QCOMPARE(road.table->actionRefusal(C::FIXTURE_COLD_RESET_ID), QString());

        // A cold reset that gets no answer is told under the cold reset; the warm
        // reset's refusal stays as it happened.
        const QString warmLine = road.table->actionRefusal(C::FIXTURE_WARM_RESET_ID);
        {
            std::lock_guard<std::recursive_mutex> lock(road.rig.mutex());
            road.rig.find(kSecond)->clearFaults();
            road.rig.find(kSecond)->addFault({SimFault::Silent, P::RESET_DEVICE, 0, 0});
        }
        const int asked = requests();
        road.table->actionChanged(C::FIXTURE_COLD_RESET_ID, 0);
        QTRY_VERIFY_WITH_TIMEOUT(road.table->actionRefusal(C::FIXTURE_COLD_RESET_ID).endsWith(QStringLiteral(": No answer")),
                                 kWait);
        QVERIFY(requests() > asked);
        QCOMPARE(road.table->actionRefusal(C::FIXTURE_WARM_RESET_ID), warmLine);

        // Taken at last: only the cold reset's line goes.
        {
            std::lock_guard<std::recursive_mutex> lock(road.rig.mutex());
            road.rig.find(kSecond)->clearFaults();
        }
        road.table->actionChanged(C::FIXTURE_COLD_RESET_ID, 0);
        QTRY_COMPARE_WITH_TIMEOUT(road.table->actionRefusal(C::FIXTURE_COLD_RESET_ID), QString(), kWait);
        QCOMPARE(road.table->actionRefusal(C::FIXTURE_WARM_RESET_ID), warmLine);
    }

    // Actions sent to fixtures that answer wrongly: one that answers for another PID,
    // one that answers ACK_TIMER and never gets to it. Each is named with what happened,
    // the page goes on, and the healthy fixture sent the same action is not named.
    void actionOnFaultyFixtures_data()
    {
        QTest::addColumn<int>("link");
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("pid");
        QTest::addColumn<int>("fault");
        for (const auto &[name, link] : {std::pair{"cable", Link::Cable}, std::pair{"Art-Net", Link::ArtNet}}) {
            for (const auto &[faultName, fault] :
                 {std::pair{"wrong PID", SimFault::WrongPid}, std::pair{"ACK_TIMER forever", SimFault::BusyForever}}) {
                QTest::addRow("%s, warm reset, %s", name, faultName)
                    << int(link) << int(C::FIXTURE_WARM_RESET_ID) << int(P::RESET_DEVICE) << int(fault);
                QTest::addRow("%s, pan/tilt reset, %s", name, faultName)
                    << int(link) << int(C::FIXTURE_RESET_PANTILT_ID) << int(P::PAN_TILT_RESET) << int(fault);
            }
        }
    }
    void actionOnFaultyFixtures()
    {
        QFETCH(int, link);
        QFETCH(int, action);
        QFETCH(int, pid);
        QFETCH(int, fault);
        Road road{Link(link)};
        QVERIFY(road.start());
        QTRY_COMPARE_WITH_TIMEOUT(road.table->rowCount(), 5, kWait);
        road.select(C::LABEL_ID, {road.row(kSecond), road.row(kThird)});
        QVERIFY(road.table->supportedActions().contains(action));
        {
            std::lock_guard<std::recursive_mutex> lock(road.rig.mutex());
            // an estimate of a tenth of a second, for ever; the answer under PID + 1
            const int param = fault == SimFault::BusyForever ? 1 : 0;
            road.rig.find(kThird)->addFault({SimFault::Kind(fault), quint16(pid), param, 0});
        }
        road.table->actionChanged(action, 0);
        const QString faulty = QStringLiteral("%1").arg(kThird, 12, 16, QLatin1Char('0'));
        const QString healthy = QStringLiteral("%1").arg(kSecond, 12, 16, QLatin1Char('0'));
        QTRY_VERIFY_WITH_TIMEOUT(road.table->actionRefusal(action).contains(faulty, Qt::CaseInsensitive), kWait);
        const QString told = road.table->actionRefusal(action);
        QVERIFY2(told.endsWith(QStringLiteral(": No answer")), qPrintable(told));
        QVERIFY2(!told.contains(healthy, Qt::CaseInsensitive), qPrintable(told));
        std::lock_guard<std::recursive_mutex> lock(road.rig.mutex());
        QCOMPARE(road.rig.find(kSecond)->requestCount(quint16(pid), SimRdm::SET_COMMAND), 1);
    }

    // A fixture unplugged (after its read, or while it is read) and plugged back with
    // another label, DMX mode and address: the table lists it once, with what it now
    // holds, and the poller watches it once. Plugged back within the tries of the request
    // it was unplugged at, before discovery noticed it was gone, the reading gets its
    // answers again: what it read before the unplug is not what the fixture now holds.
    void fixtureBackWithOtherSettings_data()
    {
        QTest::addColumn<int>("link");
        QTest::addColumn<int>("unplug");
        QTest::addRow("cable, unplugged after its read") << int(Link::Cable) << int(AfterItsRead);
        QTest::addRow("cable, unplugged while it is read") << int(Link::Cable) << int(WhileItIsRead);
        QTest::addRow("cable, unplugged while it is read, back before discovery noticed")
            << int(Link::Cable) << int(WithinOneRequest);
        QTest::addRow("Art-Net, unplugged after its read") << int(Link::ArtNet) << int(AfterItsRead);
        QTest::addRow("Art-Net, unplugged while it is read") << int(Link::ArtNet) << int(WhileItIsRead);
    }
    void fixtureBackWithOtherSettings()
    {
        QFETCH(int, link);
        QFETCH(int, unplug);
        constexpr qint64 kBack = 0x545200000005LL;
        Road road{Link(link)};
        QVERIFY(road.start());
        QTRY_COMPARE_WITH_TIMEOUT(road.table->rowCount(), 5, kWait);
        RDM_ParametersVM *vm = road.hub->getParameterVM();
        QString firstLabel;
        QString modeText;
        // What it holds when it is back.
        const auto otherSettings = [&modeText](SimRdmResponder &r) {
            SimSubDevice &d = r.device(0);
            d.label = QStringLiteral("Returned");
            d.personality = 2;
            d.dmxAddress = 200;
            modeText = d.personalities.at(1).description;
        };
        {
            std::lock_guard<std::recursive_mutex> lock(road.rig.mutex());
            SimRdmResponder &r = road.rig.addFullFixture(kBack, 0, 5);
            firstLabel = r.device(0).label;
            // Unplugged the moment its label is asked: nothing answers from then on.
            if (unplug == WhileItIsRead)
                r.setHandlers(P::DEVICE_LABEL, {[](SimRdmResponder &self, const SimRdm::Request &) {
                                                    self.addFault({SimFault::Silent, 0, 0, 0});
                                                    return SimRdmResponder::Reply::noReply();
                                                },
                                                r.handlersOf(P::DEVICE_LABEL).set});
            // Unplugged the moment its DMX address is asked (its label and mode read), and
            // back with other settings after three more tries of that request.
            if (unplug == WithinOneRequest) {
                const SimRdmResponder::PidHandlers address = r.handlersOf(P::DMX_START_ADDRESS);
                auto unplugged = std::make_shared<bool>(false);
                r.setHandlers(P::DMX_START_ADDRESS,
                              {[address, unplugged, otherSettings](SimRdmResponder &self, const SimRdm::Request &q) {
                                   if (std::exchange(*unplugged, true))
                                       return address.get(self, q);
                                   otherSettings(self);
                                   self.addFault({SimFault::FailFirstN, 0, 3, 0});
                                   return SimRdmResponder::Reply::noReply();
                               },
                               address.set});
            }
        }
        auto asked = [&](quint16 pid) {
            std::lock_guard<std::recursive_mutex> lock(road.rig.mutex());
            SimRdmResponder *r = road.rig.find(kBack);
            return r ? r->requestCount(pid) : 0;
        };
        road.hub->onNewFixtureDetected(kBack, road.rig.announcedType(), road.rig.ethPacket());
        if (unplug == WhileItIsRead)
            QTRY_VERIFY_WITH_TIMEOUT(asked(P::DEVICE_LABEL) >= 1, kWait);
        else if (unplug == AfterItsRead)
            QTRY_COMPARE_WITH_TIMEOUT(road.table->rowCount(), 6, kWait);
        if (unplug != WithinOneRequest) {
            road.rig.bus().remove(kBack);
            road.hub->onExistingFixtureDisconnected(kBack, 0);
            QTRY_COMPARE_WITH_TIMEOUT(road.row(kBack), -1, kWait);
            {
                std::lock_guard<std::recursive_mutex> lock(road.rig.mutex());
                otherSettings(road.rig.addFullFixture(kBack, 0, 5));
            }
            road.hub->onNewFixtureDetected(kBack, road.rig.announcedType(), road.rig.ethPacket());
        }
        QTRY_VERIFY_WITH_TIMEOUT(road.row(kBack) >= 0
                                     && road.table->cellText(road.row(kBack), C::LABEL_ID) == QStringLiteral("Returned"),
                                 kWait);
        const int row = road.row(kBack);
        QCOMPARE(road.table->getRowValueListFromList(kBack).size(), 1);
        QCOMPARE(road.table->rowCount(), 6);
        QCOMPARE(road.table->cellText(row, C::ADDRESS_ID), QStringLiteral("200"));
        QVERIFY2(road.table->cellText(row, C::MODE_ID).contains(modeText), qPrintable(road.table->cellText(row, C::MODE_ID)));
        QVERIFY(vm->labelList().contains(QStringLiteral("Returned")));
        QVERIFY2(!vm->labelList().contains(firstLabel), qPrintable(vm->labelList().join(',')));
        QCOMPARE(vm->discoveredFixtureCount(), 6);
        QTRY_COMPARE_WITH_TIMEOUT(road.hub->parameterPoller()->registeredSubDevices().value(kBack), QList<int>{0}, kWait);
    }

    // Fixtures number their self tests themselves, often from 1 and not always without
    // gaps (0 means "off" to PERFORM_SELFTEST). Every test a fixture describes is offered,
    // and picking one from the list starts that test: its own number is sent, to each
    // chosen fixture the number it gave the test.
    void selfTestsByTheFixturesNumbers_data()
    {
        QTest::addColumn<int>("link");
        QTest::addColumn<int>("picked");     // the position in the list
        QTest::addColumn<int>("secondSent"); // tests 1, 2, 3
        QTest::addColumn<int>("thirdSent");  // tests 1, 2, 5
        for (const auto &[name, link] : {std::pair{"cable", Link::Cable}, std::pair{"Art-Net", Link::ArtNet}}) {
            QTest::addRow("%s, first test", name) << int(link) << 0 << 1 << 1;
            QTest::addRow("%s, test after the gap", name) << int(link) << 2 << 3 << 5;
        }
    }
    void selfTestsByTheFixturesNumbers()
    {
        QFETCH(int, link);
        QFETCH(int, picked);
        QFETCH(int, secondSent);
        QFETCH(int, thirdSent);
        Road road{Link(link)};
        const QStringList names{QStringLiteral("Lamp"), QStringLiteral("Pan motor"), QStringLiteral("Tilt motor")};
        SimFixtureModels::makeNumberedSelfTests(*road.rig.find(kSecond), {{1, names[0]}, {2, names[1]}, {3, names[2]}});
        SimFixtureModels::makeNumberedSelfTests(*road.rig.find(kThird), {{1, names[0]}, {2, names[1]}, {5, names[2]}});
        QVERIFY(road.start());
        QTRY_COMPARE_WITH_TIMEOUT(road.table->rowCount(), 5, kWait);
        road.select(C::LABEL_ID, {road.row(kSecond), road.row(kThird)});
        QVERIFY(road.table->supportedActions().contains(C::FIXTURE_SELF_TEST_ID));
        QCOMPARE(road.table->selfTestList(), names);
        for (qint64 uid : {kSecond, kThird}) {
            std::lock_guard<std::recursive_mutex> lock(road.rig.mutex());
            road.rig.find(uid)->recordRequests();
        }
        road.table->actionChanged(C::FIXTURE_SELF_TEST_ID, QVariant(picked));
        auto sent = [&](qint64 uid) {
            std::lock_guard<std::recursive_mutex> lock(road.rig.mutex());
            QList<int> numbers;
            for (const SimRdm::Request &q : road.rig.find(uid)->requests())
                if (q.pid == P::PERFORM_SELFTEST && q.commandClass == SimRdm::SET_COMMAND && q.data.size() == 1)
                    numbers.append(quint8(q.data[0]));
            return numbers;
        };
        QTRY_COMPARE_WITH_TIMEOUT(sent(kSecond), QList<int>{secondSent}, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(sent(kThird), QList<int>{thirdSent}, kWait);
    }

    // Reset Pan/Tilt Limits changes five values in the fixture that no edit asked for:
    // after it the limit cells show what the fixture then holds (read back), or, where a
    // value did not come back, that it is unknown; never the limits from before the
    // reset. A fixture that refused the reset keeps showing its own limits.
    void panTiltResetShowsTheLimitsTheFixtureHolds_data()
    {
        QTest::addColumn<int>("link");
        QTest::addColumn<bool>("minUnread");
        for (const auto &[name, link] : {std::pair{"cable", Link::Cable}, std::pair{"Art-Net", Link::ArtNet}}) {
            QTest::addRow("%s, read back", name) << int(link) << false;
            QTest::addRow("%s, pan minimum not read back", name) << int(link) << true;
        }
    }
    void panTiltResetShowsTheLimitsTheFixtureHolds()
    {
        QFETCH(int, link);
        QFETCH(bool, minUnread);
        Road road{Link(link)};
        SimFixtureModels::makeLimitsReset(*road.rig.find(kSecond));
        SimFixtureModels::makeLimitsReset(*road.rig.find(kThird));
        QVERIFY(road.start());
        QTRY_COMPARE_WITH_TIMEOUT(road.table->rowCount(), 5, kWait);
        const int reset = road.row(kSecond);
        const int refusing = road.row(kThird);
        const QList<int> limitColumns{C::ENABLE_PAN_TILT_LIMITS_ID, C::PAN_LIMIT_MIN_ID, C::PAN_LIMIT_MAX_ID,
                                      C::TILT_LIMIT_MIN_ID, C::TILT_LIMIT_MAX_ID};
        // Both fixtures' pan minimum edited first: the table shows the edited limit.
        road.select(C::PAN_LIMIT_MIN_ID, {reset, refusing});
        road.table->valueChanged(reset, C::PAN_LIMIT_MIN_ID, QStringLiteral("1000"));
        for (int row : {reset, refusing})
            QTRY_VERIFY_WITH_TIMEOUT(road.table->cellText(row, C::PAN_LIMIT_MIN_ID) == QStringLiteral("1000")
                                         && !road.marked(row, C::PAN_LIMIT_MIN_ID),
                                     kWait);
        QStringList refusingBefore;
        for (int column : limitColumns)
            refusingBefore << road.table->cellText(refusing, column);
        {
            std::lock_guard<std::recursive_mutex> lock(road.rig.mutex());
            road.rig.find(kThird)->addFault({SimFault::Nack, P::PAN_TILT_RESET, SimRdm::NR_WRITE_PROTECT, 0});
            if (minUnread)
                road.rig.find(kSecond)->addFault({SimFault::Silent, P::PAN_LIMIT_MIN, 0, 0});
        }
        QVERIFY(road.table->supportedActions().contains(C::FIXTURE_RESET_PANTILT_ID));
        road.table->actionChanged(C::FIXTURE_RESET_PANTILT_ID, 0);
        QTRY_VERIFY_WITH_TIMEOUT(!road.table->actionRefusal(C::FIXTURE_RESET_PANTILT_ID).isEmpty(), kWait);

        // What a fresh read of the reset fixture shows, cell by cell.
        RDM_ConfigParameters fresh = road.table->record(reset);
        {
            std::lock_guard<std::recursive_mutex> lock(road.rig.mutex());
            const SimSubDevice &d = road.rig.find(kSecond)->device(0);
            const quint16 pids[] = {P::PAN_TILT_LIMITS_ENABLED, P::PAN_LIMIT_MIN, P::PAN_LIMIT_MAX, P::TILT_LIMIT_MIN,
                                    P::TILT_LIMIT_MAX};
            for (int i = 0; i < 5; ++i) {
                const QByteArray raw = d.values.value(pids[i]);
                const std::optional<SetRDMParameter> cell = RDM_ChangeConversion::fromReply(
                    P::held(pids[i]), reinterpret_cast<const quint8 *>(raw.constData()), int(raw.size()));
                QVERIFY(cell);
                const RDM_ParameterCatalog::Cell &target = RDM_ParameterCatalog::column(limitColumns[i])->cell;
                QVERIFY(target.storeBigEndian(fresh, cell->data));
                target.flagsIn(fresh)->setValid(true);
            }
        }
        Model freshTable;
        freshTable.onNewFixtureParametersReceived(fresh);
        QStringList held;
        for (int column : limitColumns)
            held << freshTable.cellText(0, column);
        QVERIFY2(held.at(1) != QStringLiteral("1000"), "the simulated reset left the edited limit");
        if (minUnread)
            held[1] = QStringLiteral("N/A");
        for (int i = 0; i < limitColumns.size(); ++i) {
            QTRY_COMPARE_WITH_TIMEOUT(road.table->cellText(reset, limitColumns[i]), held.at(i), kWait);
            QVERIFY(!road.marked(reset, limitColumns[i]));
            QCOMPARE(road.table->cellText(refusing, limitColumns[i]), refusingBefore.at(i));
        }
        QVERIFY2(!road.table->actionRefusal(C::FIXTURE_RESET_PANTILT_ID).contains(
                     QStringLiteral("%1").arg(kSecond, 12, 16, QLatin1Char('0')), Qt::CaseInsensitive),
                 qPrintable(road.table->actionRefusal(C::FIXTURE_RESET_PANTILT_ID)));
    }

    // Reset IP Settings sends a static address of 0.0.0.0: the fixture goes back to its
    // own address settings. On either link the IP cell then shows the address the fixture
    // reports, or that it is unknown when it does not say (over Art-Net it may have left
    // the address it was reached at); never the 0.0.0.0 it was sent, nor the address it
    // had before. The action is done and names no fixture.
    void resetIpShowsWhatTheFixtureUses_data()
    {
        QTest::addColumn<int>("link");
        QTest::addColumn<bool>("unsaid");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("mask");
        for (const auto &[name, link] : {std::pair{"cable", Link::Cable}, std::pair{"Art-Net", Link::ArtNet}}) {
            QTest::addRow("%s, own address", name) << int(link) << false << "2.0.0.3" << "255.0.0.0";
            QTest::addRow("%s, address unsaid", name) << int(link) << true << "N/A" << "N/A";
        }
    }
    void resetIpShowsWhatTheFixtureUses()
    {
        QFETCH(int, link);
        QFETCH(bool, unsaid);
        QFETCH(QString, address);
        QFETCH(QString, mask);
        Road road{Link(link)};
        {
            std::lock_guard<std::recursive_mutex> lock(road.rig.mutex());
            SimFixtureModels::makeOwnAddressWithoutStatic(*road.rig.find(kThird), QByteArray("\x02\x00\x00\x03\x08", 5));
        }
        QVERIFY(road.start());
        QTRY_COMPARE_WITH_TIMEOUT(road.table->rowCount(), 5, kWait);
        const int row = road.row(kThird);
        QTRY_COMPARE_WITH_TIMEOUT(road.table->cellText(row, C::IP_ADDRESS_ID), QStringLiteral("10.0.0.3"), kWait);
        if (unsaid) {
            std::lock_guard<std::recursive_mutex> lock(road.rig.mutex());
            road.rig.find(kThird)->addFault({SimFault::Silent, quint16(P::IPV4_CURRENT_ADDRESS), 0, 0});
        }
        road.select(C::LABEL_ID, {row});
        QVERIFY(road.table->supportedActions().contains(int(C::FIXTURE_RESET_IP_ID)));
        road.table->actionChanged(C::FIXTURE_RESET_IP_ID, QVariant(0));
        QTRY_COMPARE_WITH_TIMEOUT(road.table->cellText(row, C::IP_ADDRESS_ID), address, kWait);
        QCOMPARE(road.table->cellText(row, C::SUBNET_MASK_ID), mask);
        QCOMPARE(road.table->actionRefusal(C::FIXTURE_RESET_IP_ID), QString());
        std::lock_guard<std::recursive_mutex> lock(road.rig.mutex());
        QCOMPARE(road.rig.find(kThird)->requestCount(P::INTERFACE_APPLY_CONFIGURATION, SimRdm::SET_COMMAND), 1);
        if (!unsaid)
            QCOMPARE(SimFixtureModels::currentAddress(*road.rig.find(kThird)), QByteArray("\x02\x00\x00\x03\x08", 5));
    }

    // A fixture the node no longer lists leaves the table, the filter lists, the
    // Art-Net count and the template rows once discovery gives it up.
    void fixtureGoneFromTheNodeLeavesTheTable()
    {
        Road road{Link::ArtNet};
        QVERIFY(road.start());
        QTRY_COMPARE_WITH_TIMEOUT(road.table->rowCount(), 5, kWait);
        RDM_ParametersVM *vm = road.hub->getParameterVM();
        NodeDiscovery nodes(road);
        connect(&nodes.discovery, &RDM_Discovery_Thread::emitRemovedFixtureFromList, road.hub.get(),
                qOverload<qlonglong, ushort>(&RDM_Configuration::onExistingFixtureDisconnected), Qt::QueuedConnection);
        QSignalSpy listed(nodes.transport, &RDM_ARTNET_Communication::emitNewFixture);
        QSignalSpy removed(&nodes.discovery, &RDM_Discovery_Thread::emitRemovedFixtureFromList);
        QVERIFY(nodes.transport->sendArtPoll());
        QTRY_COMPARE_WITH_TIMEOUT(nodes.discovery.fixtureList().size(), 3, kWait);
        const QString goneLabel = road.table->cellText(road.row(kSecond), C::LABEL_ID);
        QVERIFY(vm->labelList().contains(goneLabel));
        QCOMPARE(vm->artNetDeviceDiscoveredCount(), 5);

        road.rig.bus().remove(kSecond);
        // Three cycles in which the node lists only the other two fixtures, then the
        // fourth check gives the missing one up.
        for (int cycle = 0; cycle < 3; ++cycle) {
            nodes.discovery.checkETHFixtures();
            const int before = int(listed.size());
            QVERIFY(nodes.transport->sendArtPoll());
            QTRY_VERIFY_WITH_TIMEOUT(listed.size() >= before + 2, kWait);
        }
        QCOMPARE(removed.size(), 0);
        nodes.discovery.checkETHFixtures();
        QCOMPARE(removed.size(), 1);
        QCOMPARE(removed.first().first().toLongLong(), kSecond);

        QTRY_COMPARE_WITH_TIMEOUT(road.table->rowCount(), 4, kWait);
        QCOMPARE(road.row(kSecond), -1);
        QVERIFY(road.row(kFirst, 2) >= 0);
        QVERIFY(road.row(kThird) >= 0);
        QCOMPARE(vm->discoveredFixtureCount(), 4);
        QCOMPARE(vm->artNetDeviceDiscoveredCount(), 4);
        QVERIFY(!vm->labelList().contains(goneLabel));
        QCOMPARE(vm->parameterTableSortFilterProxyModel()->rowCount(), 4);
        int quantity = 0;
        for (const DetectedFixturesData &row : vm->detectedRows())
            quantity += row.quantity.value;
        QCOMPARE(quantity, 4);
    }

    // The two highlights of the filter menu, clicked as the page clicks them: "Highlight
    // All Fixture" keeps every fixture flashing while the user goes on choosing rows, and
    // once it is off, "Highlight Fixture" makes the chosen fixture flash, as it did before.
    void highlightsFollowTheChosenRows_data() { links(); }
    void highlightsFollowTheChosenRows()
    {
        QFETCH(int, link);
        Road road{Link(link)};
        QVERIFY(road.start());
        QTRY_COMPARE_WITH_TIMEOUT(road.table->rowCount(), 5, kWait);
        RDM_ParametersVM *vm = road.hub->getParameterVM();
        vm->tabModified(QStringLiteral("Patch"));
        QItemSelectionModel *selection = vm->parametersTableSelectionModel();
        const QAbstractProxyModel *proxy = vm->parameterTableSortFilterProxyModel();
        // The window's flags and the page's two clicks (each switches the other off first).
        struct Page
        {
            Road &road;
            bool identify = false;
            bool highlight = false;
            bool highlightAll = false;
            void toggleIdentify()
            {
                identify = !identify;
                road.hub->onFixtureIdentifyModeChanged(identify);
            }
            void clickHighlight()
            {
                if (highlightAll)
                    clickHighlightAll();
                toggleIdentify();
                highlight = !highlight;
            }
            void clickHighlightAll()
            {
                if (highlight)
                    clickHighlight();
                toggleIdentify();
                highlightAll = !highlightAll;
                road.hub->getParameterVM()->highlightFixture(true, highlightAll);
            }
        } page{road};
        auto choose = [&](qint64 uid) {
            const int row = road.row(uid);
            selection->setCurrentIndex(proxy->mapFromSource(road.table->index(row, C::LABEL_ID)),
                                       QItemSelectionModel::ClearAndSelect);
            QTRY_COMPARE_WITH_TIMEOUT(road.table->selectedRows(), QList<int>{row}, kWait);
        };

        choose(kSecond);
        page.clickHighlightAll();
        QTRY_COMPARE_WITH_TIMEOUT(road.watch().flashing(kDevices), kDevices, kWait);
        // Choosing another row while every fixture flashes: the one left keeps flashing.
        choose(kThird);
        QVERIFY(road.watch().settled());
        QCOMPARE(road.watch().flashing(kDevices), kDevices);

        page.clickHighlightAll();
        QTRY_COMPARE_WITH_TIMEOUT(road.watch().flashing(kDevices), (QList<QPair<qint64, int>>{}), kWait);
        // The row still chosen flashes alone once "Highlight Fixture" is on.
        page.clickHighlight();
        QTRY_COMPARE_WITH_TIMEOUT(road.watch().flashing(kDevices), (QList<QPair<qint64, int>>{{kThird, 0}}), kWait);
        choose(kSecond);
        QTRY_COMPARE_WITH_TIMEOUT(road.watch().flashing(kDevices), (QList<QPair<qint64, int>>{{kSecond, 0}}), kWait);
        page.clickHighlight();
        QTRY_COMPARE_WITH_TIMEOUT(road.watch().flashing(kDevices), (QList<QPair<qint64, int>>{}), kWait);
    }

    // Leaving the page with a row chosen and a highlight on: nothing is left flashing,
    // and the stand-alone page's "Highlight Fixture" then makes only the fixture chosen
    // there flash, not the row this page left chosen. Back on the page, the row still
    // chosen flashes again with "Highlight Fixture".
    void leftPageKeepsItsRowsOutOfHighlights_data() { IdentifyWatch::addLeavingRows(); }
    void leftPageKeepsItsRowsOutOfHighlights()
    {
        QFETCH(int, link);
        QFETCH(bool, all);
        Road road{Link(link)};
        QVERIFY(road.start());
        QTRY_COMPARE_WITH_TIMEOUT(road.table->rowCount(), 5, kWait);
        RDM_SelectTableModel *standAlone = road.hub->selectTableModel();
        QTRY_VERIFY_WITH_TIMEOUT(standAlone->getRowValueFromList(kSecond) >= 0, kWait);
        RDM_ParametersVM *vm = road.hub->getParameterVM();
        vm->tabModified(QStringLiteral("Patch"));
        QItemSelectionModel *selection = vm->parametersTableSelectionModel();
        const QAbstractProxyModel *proxy = vm->parameterTableSortFilterProxyModel();
        auto setIdentify = [&](bool on) { road.hub->onFixtureIdentifyModeChanged(on); };
        using Flashing = QList<QPair<qint64, int>>;
        const Flashing none;
        const Flashing chosenHere{{kThird, 0}};
        const Flashing chosenThere{{kSecond, 0}};

        // On the RDM page: a row chosen, a highlight on.
        const int row = road.row(kThird);
        selection->setCurrentIndex(proxy->mapFromSource(road.table->index(row, C::LABEL_ID)),
                                   QItemSelectionModel::ClearAndSelect);
        QTRY_COMPARE_WITH_TIMEOUT(road.table->selectedRows(), QList<int>{row}, kWait);
        setIdentify(true);
        if (all)
            vm->highlightFixture(true, true);
        QTRY_COMPARE_WITH_TIMEOUT(road.watch().flashing(kDevices), all ? kDevices : chosenHere, kWait);

        // The stand-alone page is shown: the RDM page hides first, then the shown page
        // switches the window's identify off.
        standAlone->pageShown(false);
        vm->pageShown(false);
        standAlone->pageShown(true);
        setIdentify(false);
        QTRY_COMPARE_WITH_TIMEOUT(road.watch().flashing(kDevices), none, kWait);

        // Its "Highlight Fixture" with its own fixture chosen.
        road.hub->stSelectViewTableSelectionModel()->setCurrentIndex(
            road.hub->stSelectModelSortFilter()->mapFromSource(
                standAlone->index(standAlone->getRowValueFromList(kSecond), C::SELECT_LABEL_ID)),
            QItemSelectionModel::ClearAndSelect);
        setIdentify(true);
        QVERIFY(road.watch().settled());
        QTRY_COMPARE_WITH_TIMEOUT(road.watch().flashing(kDevices), chosenThere, kWait);
        QVERIFY(road.watch().settled());
        QCOMPARE(road.watch().flashing(kDevices), chosenThere);
        setIdentify(false);
        QTRY_COMPARE_WITH_TIMEOUT(road.watch().flashing(kDevices), none, kWait);

        // Back on the RDM page: its chosen row flashes again, alone.
        standAlone->pageShown(false);
        vm->pageShown(true);
        setIdentify(true);
        QTRY_COMPARE_WITH_TIMEOUT(road.watch().flashing(kDevices), chosenHere, kWait);
        QVERIFY(road.watch().settled());
        QCOMPARE(road.watch().flashing(kDevices), chosenHere);
        setIdentify(false);
        QTRY_COMPARE_WITH_TIMEOUT(road.watch().flashing(kDevices), none, kWait);
    }
};

QTEST_MAIN(TestRDM_ParameterTableRoad)
#include "tst_RDM_ParameterTableRoad.moc"
