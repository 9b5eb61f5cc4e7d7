// The program's RDM road over Art-Net against a real node: Debian's ola daemon with
// the RDM responders of its dummy plugin, in a network namespace (OlaArtNetNode). The
// program's own objects (the UDP transport, discovery, the reader and the setter, as
// the RDM page controller composes them) find every responder with its sub-devices,
// read them and change them; the node's own command-line client is the independent
// view of what the responders hold.
#include <QtTest>

#include <memory>
#include <optional>

#include "OlaArtNetNode.h"
#include "QuietConnectionSettings.h"
#include "hub/RDM_Configuration.h"
#include "hub/RDM_MetaTypes.h"
#include "rdm/records/RDM_LabelFilter.h"
#include "rdm/transport/RDM_ARTNET_Communication.h"
#include "rdm/transport/RDM_Packet.h"
#include "hub/RDM_Controller.h"
#include "rdm/workers/RDM_ParametersSet.h"
#include "RecordingRdmLink.h"
#include "rdm/transport/ConnectionLinkSettings.h"
#include "communication/ConnectionSettings.h"

namespace tst_RDM_ArtNetRealNodeDetail {
// A real node answers at once; these bound a failing run (a failing wait takes three
// times its deadline in Qt Test).
constexpr int kFindWait = 30000;
constexpr int kReadWait = 90000;
constexpr int kSetWait = 20000;

constexpr int kDummyDevice = OlaArtNetNode::kDummyModel;
constexpr int kDimmer = OlaArtNetNode::kDimmerModel;
constexpr int kMovingLight = OlaArtNetNode::kMovingLightModel;

QByteArray be16(quint16 v)
{
    QByteArray b;
    b.append(char(v >> 8));
    b.append(char(v & 0xFF));
    return b;
}
} // namespace tst_RDM_ArtNetRealNodeDetail

using namespace tst_RDM_ArtNetRealNodeDetail;

class TestRDM_ArtNetRealNode : public QObject
{
    Q_OBJECT

    // Declared first, so destroyed last: olad ends and the namespaces go after the
    // program's objects.
    std::unique_ptr<OlaArtNetNode> m_node;
    RecordingRdmLink::CallLog m_usbLog;
    std::unique_ptr<RecordingRdmLink> m_usb;
    std::unique_ptr<ConnectionSettings> m_settings;
    std::unique_ptr<RDM_ARTNET_Communication> m_transport;
    std::unique_ptr<RDM_Controller> m_controller;

    // What the program reported, collected on this thread.
    QMap<qint64, QPair<int, ETH_Packet>> m_announced;
    QMap<QPair<qint64, int>, RDM_ConfigParameters> m_records;
    QList<ModifiedFixture> m_changes;

    // The node's own view: sub-device count and device model per responder.
    QMap<qint64, int> m_subDevices;
    QMap<int, qint64> m_byModel;

    // Set while discovery has not found the node's responders: the tests after it then
    // fail at once instead of waiting for fixtures that will not come.
    bool m_nothingFound = false;

    QList<qint64> announcedUids() const { return m_announced.keys(); }
    QList<QPair<qint64, int>> recordedDevices() const { return m_records.keys(); }

    // The change record the setter reported for one target and PID, if any.
    std::optional<SetRDMParameter> changeFor(qint64 uid, int sub, quint16 heldPid) const
    {
        for (const ModifiedFixture &f : m_changes) {
            if (f.devUID != uid)
                continue;
            const auto cells = f.modifiedParameters.constFind(sub);
            if (cells == f.modifiedParameters.cend())
                continue;
            for (const SetRDMParameter &cell : cells.value())
                if (cell.pid == heldPid)
                    return cell;
        }
        return std::nullopt;
    }

private slots:
    void initTestCase()
    {
        RDM_MetaTypes::registerAll();
        QString why;
        m_node = std::make_unique<OlaArtNetNode>();
        const OlaArtNetNode::Start started = m_node->start(&why);
        if (started == OlaArtNetNode::Start::Unavailable)
            QSKIP(qPrintable(QStringLiteral("Skipped: %1").arg(why)));
        QVERIFY2(started == OlaArtNetNode::Start::Running, qPrintable(why));
        QVERIFY2(m_node->programSide().enter(), qPrintable(m_node->programSide().error()));

        for (qint64 uid : m_node->listedUids()) {
            bool ok = false;
            const QString info = m_node->rdmGet(uid, 0, QStringLiteral("device_info"), &ok);
            QVERIFY2(ok, qPrintable(info));
            m_subDevices.insert(uid, OlaArtNetNode::field(info, QStringLiteral("Sub Device Count")).toInt());
            m_byModel.insert(OlaArtNetNode::field(info, QStringLiteral("Device Model")).toInt(), uid);
        }
        // Guard: the node runs the responders it was configured with.
        QCOMPARE(m_subDevices.size(), m_node->responders().total());
        QCOMPARE(m_subDevices.value(m_byModel.value(kDimmer)), m_node->responders().dimmerSubDevices);
        QVERIFY(m_byModel.contains(kDummyDevice) && m_byModel.contains(kMovingLight));

        // The program's side, as the program composes it, on the adapter in its namespace;
        // the transport keeps the product's waits. No cable.
        m_settings = QuietConnectionSettings::make();
        m_settings->set_IP(m_node->programAddress());
        m_settings->set_SUB(m_node->netmask());
        m_settings->set_USBSTS(true);
        m_usb = std::make_unique<RecordingRdmLink>(QStringLiteral("usb"), &m_usbLog);
        m_transport = std::make_unique<RDM_ARTNET_Communication>(nullptr, ConnectionLinkSettings::of(m_settings.get()));
        m_settings->set_EthSTS(true);
        RDM_ControllerTimings controllerTimings;
        controllerTimings.stopPauseMs = 1;
        RDM_DiscoveryTimings discoveryTimings;
        discoveryTimings.firstCycleMs = 10;
        RDM_ConfigurationTimings workerTimings;
        workerTimings.reader.retryIntervalMs = 1000;
        workerTimings.poller.pollIntervalMs = 60000;
        workerTimings.poller.newFixtureWindowMs = 60000;
        m_controller = std::make_unique<RDM_Controller>(m_usb.get(), m_transport.get(), m_settings.get(),
                                                        controllerTimings, discoveryTimings, workerTimings);
        RDM_Configuration *hub = m_controller->getRDMConfiguration();
        connect(
            hub, &RDM_Configuration::emitNewFixtureDetected, this,
            [this](qlonglong uid, Fixture_ConnectionType type, ETH_Packet eth) {
                m_announced.insert(uid, {int(type), eth});
            },
            Qt::QueuedConnection);
        connect(
            hub, &RDM_Configuration::emitNewFixtureParameters, this,
            [this](RDM_ConfigParameters rec) { m_records.insert({rec.devUID.value, int(rec.subDevice)}, rec); },
            Qt::QueuedConnection);
        connect(
            hub->parameterSetter(), &RDM_ParametersSet::sendModifiedFixture, this,
            [this](ModifiedFixture change) { m_changes.append(change); }, Qt::QueuedConnection);
        m_controller->updateCurrentPage(Main_PageNames::RDM);
        QVERIFY(m_controller->isEthRdmStarted());
    }

    void cleanupTestCase()
    {
        if (m_controller)
            m_controller->updateCurrentPage(Main_PageNames::GDTF);
        m_controller.reset();
        m_transport.reset();
        if (m_node)
            m_node->stop();
    }

    // Discovery announces every responder the node lists, once, under the node.
    void discoveryFindsEveryResponder()
    {
        const QList<qint64> listed = m_node->listedUids();
        m_nothingFound = true;
        QTRY_COMPARE_WITH_TIMEOUT(announcedUids(), listed, kFindWait);
        m_nothingFound = false;
        for (auto it = m_announced.cbegin(); it != m_announced.cend(); ++it) {
            const QString uid = OlaArtNetNode::uidText(it.key());
            QVERIFY2(it.value().first == int(ETHERNET_ARTNET), qPrintable(uid));
            const ETH_Packet &eth = it.value().second;
            QVERIFY2(eth.IP == m_node->nodeAddress(), qPrintable(uid + QStringLiteral(": ") + eth.IP));
            // Port-address 0:0:1, which the program shows one up.
            QVERIFY2(eth.universe == quint16(OlaArtNetNode::kUniverse + 1), qPrintable(uid));
            QVERIFY2(eth.UIDs.contains(it.key()), qPrintable(uid));
        }
    }

    // The reader yields a record for every root and every sub-device, holding what the
    // node's client reads from the same responder.
    void readerReadsEveryDevice()
    {
        QVERIFY2(!m_nothingFound, "discovery did not find the node's responders");
        QList<QPair<qint64, int>> expected;
        for (auto it = m_subDevices.cbegin(); it != m_subDevices.cend(); ++it)
            for (int sub = 0; sub <= it.value(); ++sub)
                expected.append({it.key(), sub});
        QTRY_COMPARE_WITH_TIMEOUT(recordedDevices(), expected, kReadWait);

        for (auto it = m_records.cbegin(); it != m_records.cend(); ++it) {
            const qint64 uid = it.key().first;
            const int sub = it.key().second;
            const RDM_ConfigParameters &rec = it.value();
            const QString what = QStringLiteral("%1 sub-device %2").arg(OlaArtNetNode::uidText(uid)).arg(sub);
            QVERIFY2(rec.connectionType == ETHERNET_ARTNET, qPrintable(what));
            // The reader keeps letters, digits and blanks of the texts fixtures report.
            const auto text = [&](const char *pid) {
                return RDM_LabelFilter::filtered(m_node->rdmGet(uid, sub, QString::fromLatin1(pid)));
            };
            QVERIFY2(rec.label.value == text("device_label"),
                     qPrintable(what + QStringLiteral(": label ") + rec.label.value));
            QVERIFY2(rec.modelText() == text("device_model_description"),
                     qPrintable(what + QStringLiteral(": model ") + rec.modelText()));
            QVERIFY2(rec.manufacturerText() == text("manufacturer_label"),
                     qPrintable(what + QStringLiteral(": manufacturer ") + rec.manufacturerText()));
            if (sub == 0)
                QVERIFY2(rec.subDeviceCount == quint16(m_subDevices.value(uid)),
                         qPrintable(what + QStringLiteral(": %1 sub-devices").arg(rec.subDeviceCount)));
            // Responders without a footprint refuse DMX_START_ADDRESS; the others' address
            // must match.
            const QString address = OlaArtNetNode::field(m_node->rdmGet(uid, sub, QStringLiteral("dmx_start_address")),
                                                         QStringLiteral("DMX Address"));
            if (!address.isEmpty())
                QVERIFY2(rec.dmxAddress.valid() && rec.dmxAddress.value == address.toUInt(),
                         qPrintable(what + QStringLiteral(": DMX address %1, the node says %2")
                                               .arg(rec.dmxAddress.value)
                                               .arg(address)));
        }
    }

    // A SET through the setter is reported applied and the node's client reads the new
    // value back, or reported refused and the value stays.
    void setIsAppliedOrRefused_data()
    {
        QTest::addColumn<int>("model");
        QTest::addColumn<int>("subDevice");
        QTest::addColumn<quint16>("pid");
        QTest::addColumn<QString>("pidName");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("applied");
        QTest::addColumn<QString>("readBack");
        QTest::newRow("label of a root") << kMovingLight << 0 << quint16(0x0082) << "device_label"
                                         << QByteArray("Orbanis road test") << true << "Orbanis road test";
        QTest::newRow("DMX address of a root") << kMovingLight << 0 << quint16(0x00F0) << "dmx_start_address"
                                               << be16(301) << true << "DMX Address: 301";
        QTest::newRow("DMX address of a sub-device") << kDimmer << 2 << quint16(0x00F0) << "dmx_start_address"
                                                     << be16(40) << true << "DMX Address: 40";
        QTest::newRow("DMX address out of range") << kDummyDevice << 0 << quint16(0x00F0) << "dmx_start_address"
                                                  << be16(600) << false << QString();
        QTest::newRow("label the responder keeps") << kDummyDevice << 0 << quint16(0x0082) << "device_label"
                                                   << QByteArray("Not taken") << false << QString();
    }
    void setIsAppliedOrRefused()
    {
        QFETCH(int, model);
        QFETCH(int, subDevice);
        QFETCH(quint16, pid);
        QFETCH(QString, pidName);
        QFETCH(QByteArray, data);
        QFETCH(bool, applied);
        QFETCH(QString, readBack);
        QVERIFY2(!m_nothingFound, "discovery did not find the node's responders");
        const qint64 uid = m_byModel.value(model);
        QTRY_VERIFY_WITH_TIMEOUT(m_announced.contains(uid), kFindWait);
        bool ok = false;
        const QString before = m_node->rdmGet(uid, subDevice, pidName, &ok);
        QVERIFY2(ok, qPrintable(before));
        QVERIFY(before != readBack);

        SetRDMParameter request;
        request.pid = RDM_Packet::swapPid(pid);
        std::copy(data.cbegin(), data.cend(), request.data.begin());
        request.length = quint8(data.size());
        request.addTarget(uid, subDevice, ETHERNET_ARTNET);
        m_changes.clear();
        m_controller->getRDMConfiguration()->onSetRDMParameter(request);

        QTRY_VERIFY_WITH_TIMEOUT(changeFor(uid, subDevice, request.pid).has_value(), kSetWait);
        QCOMPARE(changeFor(uid, subDevice, request.pid)->nack, applied ? 0 : 1);
        if (applied)
            QCOMPARE(m_node->rdmGet(uid, subDevice, pidName), readBack);
        else
            QCOMPARE(m_node->rdmGet(uid, subDevice, pidName), before);
    }
};

QTEST_MAIN(TestRDM_ArtNetRealNode)
#include "tst_RDM_ArtNetRealNode.moc"
