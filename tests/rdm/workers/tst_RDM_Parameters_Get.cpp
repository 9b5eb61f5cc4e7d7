#include <QtTest>

#include <atomic>

#include <memory>

#include "FakeRdmFixture.h"
#include "hub/RDM_MetaTypes.h"
#include "rdm/workers/RDM_Parameters_Get.h"
#include "rdm/records/RDM_Pid.h"
#include "ScriptedRdmTransport.h"

using P = RDM_Pid;

namespace {
constexpr qint64 kUid = 0x414C00000042LL;

// A device that lists only its model and DEVICE_INFO: the shortest full reading.
void minimalDevice(FakeRdmFixture &f, int sub, quint16 reportedSubDevices = 0)
{
    f.addSubDevice(sub);
    f.setSupported(sub, {P::DEVICE_MODEL_DESCRIPTION, P::DEVICE_INFO});
    f.setReply(sub, P::DEVICE_MODEL_DESCRIPTION, QByteArray("Model ") + QByteArray::number(sub));
    f.setReply(sub, P::DMX_START_ADDRESS, FakeRdmFixture::be16(quint16(1 + sub)));
    f.setReply(sub, P::STATUS_MESSAGES, QByteArray());
    f.setReply(sub, P::DEVICE_INFO, FakeRdmFixture::deviceInfo(0x0500, 1, 1, reportedSubDevices, 0));
    f.setReply(sub, P::SOFTWARE_VERSION_LABEL, "1.0");
}

QList<int> subDevicesOf(const QSignalSpy &records)
{
    QList<int> subs;
    for (const auto &args : records)
        subs << args.first().value<RDM_ConfigParameters>().subDevice;
    return subs;
}
} // namespace

class TestRDM_Parameters_Get : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedRdmTransport> m_usb;
    std::unique_ptr<ScriptedRdmTransport> m_artnet;
    std::unique_ptr<FakeRdmFixture> m_fixture;
    std::unique_ptr<RDM_Parameters_Get> m_reader;

    // Runs a slot on the reader's own thread and waits for it.
    void onWorker(const std::function<void()> &work)
    {
        QVERIFY(QMetaObject::invokeMethod(m_reader.get(), work, Qt::BlockingQueuedConnection));
    }
    void announce(Fixture_ConnectionType type = USB_CABLE)
    {
        RDM_Parameters_Get *reader = m_reader.get();
        onWorker([reader, type] { reader->onNewFixtureDetected(kUid, type, ETH_Packet()); });
    }

private slots:
    void initTestCase() { RDM_MetaTypes::registerAll(); }

    void init()
    {
        m_usb = std::make_unique<ScriptedRdmTransport>();
        m_artnet = std::make_unique<ScriptedRdmTransport>();
        m_fixture = std::make_unique<FakeRdmFixture>(kUid);
        m_usb->addFixture(m_fixture.get());
        RDM_ParametersGetTimings timings;
        timings.retryIntervalMs = 50;
        m_reader = std::make_unique<RDM_Parameters_Get>(m_usb.get(), m_artnet.get(), nullptr, timings);
    }
    void cleanup() { m_reader.reset(); }

    // No exchange ever runs on the creating (GUI) thread, also before the first start.
    void worksOnItsOwnThreadFromCreation()
    {
        QVERIFY(m_reader->thread() != QThread::currentThread());
        QVERIFY(m_reader->thread()->isRunning());
        minimalDevice(*m_fixture, 0);
        QThread *exchangeThread = nullptr;
        m_usb->setBeforeExchange([&exchangeThread](int, const ScriptedRdmTransport::Request &) {
            exchangeThread = QThread::currentThread();
        });
        QSignalSpy records(m_reader.get(), &RDM_Parameters_Get::emitNewFixtureParameters);
        // As the hub connects it: automatic, so queued onto the worker's thread.
        QObject hub;
        connect(&hub, &QObject::objectNameChanged, m_reader.get(),
                [this] { m_reader->onNewFixtureDetected(kUid, USB_CABLE, ETH_Packet()); });
        hub.setObjectName("announce");
        QTRY_COMPARE_WITH_TIMEOUT(records.size(), 1, 5000);
        QCOMPARE(exchangeThread, m_reader->thread());
    }

    void subDeviceSets_data()
    {
        QTest::addColumn<QString>("rig");
        QTest::addColumn<QList<int>>("records");
        QTest::addColumn<QList<int>>("known");
        QTest::addColumn<QList<int>>("pending");
        const int ph = RDM_Parameters_Get::kPlaceholderSubDevice;
        QTest::newRow("root only") << "root" << QList<int>{0} << QList<int>{0} << QList<int>{};
        QTest::newRow("3 reported, 1 2 4 answer") << "1,2,4" << QList<int>{0, 1, 2, 4} << QList<int>{0, 1, 2, 4}
                                                  << QList<int>{};
        QTest::newRow("3 reported, 1 2 answer") << "1,2" << QList<int>{0, 1, 2} << QList<int>{0, 1, 2}
                                                << QList<int>{ph};
        QTest::newRow("1 reported, never answers") << "silent sub" << QList<int>{0} << QList<int>{0}
                                                   << QList<int>{ph};
        // A responder silent at its root is silent for its sub-devices too: one probe,
        // then straight to the retries.
        QTest::newRow("silent root, its sub-devices not probed") << "silent root" << QList<int>{} << QList<int>{}
                                                                 << QList<int>{ph};
        QList<int> all;
        for (int i = 0; i <= 31; ++i)
            all << i;
        QTest::newRow("40 reported, all answer") << "40" << all << all << QList<int>{ph};
    }
    void subDeviceSets()
    {
        QFETCH(QString, rig);
        QFETCH(QList<int>, records);
        QFETCH(QList<int>, known);
        QFETCH(QList<int>, pending);
        if (rig == "root") {
            minimalDevice(*m_fixture, 0, 0);
        } else if (rig == "1,2,4") {
            minimalDevice(*m_fixture, 0, 3);
            for (int s : {1, 2, 4})
                minimalDevice(*m_fixture, s);
        } else if (rig == "1,2") {
            minimalDevice(*m_fixture, 0, 3);
            for (int s : {1, 2})
                minimalDevice(*m_fixture, s);
        } else if (rig == "silent sub") {
            m_fixture->setAbsentSubDevicesNack(false);
            minimalDevice(*m_fixture, 0, 1);
        } else if (rig == "silent root") {
            minimalDevice(*m_fixture, 0, 0);
            m_fixture->setSilent(0, P::SUPPORTED_PARAMETERS);
            minimalDevice(*m_fixture, 5, 0);
        } else if (rig == "40") {
            minimalDevice(*m_fixture, 0, 40);
            for (int s = 1; s <= 40; ++s)
                minimalDevice(*m_fixture, s);
        }
        QSignalSpy emitted(m_reader.get(), &RDM_Parameters_Get::emitNewFixtureParameters);
        announce();
        QCOMPARE(subDevicesOf(emitted), records);
        QCOMPARE(m_reader->knownDevices().value(kUid).keys(), known);
        QCOMPARE(m_reader->pendingRetries().value(kUid).keys(), pending);
        // Sub-devices above 31 are never asked.
        for (const auto &r : m_usb->requests())
            QVERIFY(r.subDevice <= 31);
        if (rig == "silent root")
            QCOMPARE(m_usb->requests().size(), 1);
    }

    // A compliant root refuses sub-devices it does not have: they are absent, not
    // devices with an empty parameter list that would be retried for ever.
    void refusedSubDevicesAreAbsent()
    {
        minimalDevice(*m_fixture, 0, 2);
        minimalDevice(*m_fixture, 1);
        QSignalSpy emitted(m_reader.get(), &RDM_Parameters_Get::emitNewFixtureParameters);
        announce();
        QCOMPARE(subDevicesOf(emitted), QList<int>({0, 1}));
        const auto known = m_reader->knownDevices().value(kUid).keys();
        QCOMPARE(known, QList<int>({0, 1}));
        // Every number from 2 to 31 was probed once and refused.
        int probes = 0;
        for (const auto &r : m_usb->requests())
            probes += (r.wirePid == P::SUPPORTED_PARAMETERS && r.subDevice >= 2) ? 1 : 0;
        QCOMPARE(probes, 30);
        QCOMPARE(m_reader->pendingRetries().value(kUid).keys(),
                 QList<int>({RDM_Parameters_Get::kPlaceholderSubDevice}));
    }

    void removal_data()
    {
        QTest::addColumn<int>("removedSub");
        QTest::addColumn<QList<int>>("records");
        QTest::addColumn<QList<int>>("known");
        QTest::newRow("whole fixture while the root is read") << 0 << QList<int>{} << QList<int>{};
        QTest::newRow("sub-device 1 while it is read") << 1 << QList<int>{0, 2} << QList<int>{0, 2};
    }
    // A removal from the GUI thread during a collection neither crashes nor is lost:
    // the removed device is not brought back and its record is not emitted.
    void removal()
    {
        QFETCH(int, removedSub);
        QFETCH(QList<int>, records);
        QFETCH(QList<int>, known);
        m_fixture->supportEverything(0);
        m_fixture->setReply(0, P::DEVICE_INFO, FakeRdmFixture::deviceInfo(0x0123, 1, 1, 2, 0));
        m_fixture->supportEverything(1);
        m_fixture->supportEverything(2);
        RDM_Parameters_Get *reader = m_reader.get();
        QObject gui;  // lives in this (GUI) thread
        bool removed = false;
        m_usb->setBeforeExchange([&](int, const ScriptedRdmTransport::Request &r) {
            if (!removed && r.wirePid == P::DEVICE_HOURS && r.subDevice == removedSub) {
                removed = true;
                QMetaObject::invokeMethod(
                    &gui, [reader, removedSub] { reader->onExistingFixtureRemoved(kUid, ushort(removedSub)); },
                    Qt::BlockingQueuedConnection);
            }
        });
        QSignalSpy emitted(m_reader.get(), &RDM_Parameters_Get::emitNewFixtureParameters);
        QSignalSpy started(m_reader.get(), &RDM_Parameters_Get::emitDiscoveryStarted);
        QMetaObject::invokeMethod(m_reader.get(), [reader] { reader->onNewFixtureDetected(kUid, USB_CABLE, ETH_Packet()); },
                                  Qt::QueuedConnection);
        QTRY_COMPARE_WITH_TIMEOUT(started.size(), removedSub == 0 ? 1 : 3, 10000);
        QVERIFY(removed);
        QCOMPARE(subDevicesOf(emitted), records);
        QCOMPARE(m_reader->knownDevices().value(kUid).keys(), known);
        QVERIFY(!m_reader->pendingRetries().value(kUid).contains(removedSub));
        if (removedSub == 0)
            QVERIFY(!m_reader->knownDevices().contains(kUid) && !m_reader->pendingRetries().contains(kUid));
    }

    void removeFromMaps_data()
    {
        QTest::addColumn<int>("sub");
        QTest::addColumn<QList<int>>("left");
        QTest::newRow("root forgets the fixture") << 0 << QList<int>{};
        QTest::newRow("one sub-device") << 2 << QList<int>{0, 1};
    }
    void removeFromMaps()
    {
        QFETCH(int, sub);
        QFETCH(QList<int>, left);
        for (int s : {0, 1, 2})
            m_reader->m_fixtureConnections[kUid][s] = FixtureConnection();
        m_reader->m_pendingRetry[kUid][2] = FixtureConnection();
        m_reader->onExistingFixtureRemoved(kUid, ushort(sub));
        QCOMPARE(m_reader->knownDevices().value(kUid).keys(), left);
        QCOMPARE(m_reader->knownDevices().contains(kUid), !left.isEmpty());
        QVERIFY(!m_reader->pendingRetries().contains(kUid));
    }

    // A root that declares more sub-devices than answer (refused, silent, or numbered
    // beyond those probed) is read with those that do; each retry pass probes the
    // missing numbers again, but not for ever: after its retry passes the declared
    // rest is no longer looked for, until discovery announces the fixture anew. What
    // was read stays known.
    void declaredSubDevicesNotFoundStopCostingExchanges_data()
    {
        QTest::addColumn<QString>("rig");
        QTest::addColumn<QList<int>>("known");
        QList<int> all;
        for (int i = 0; i <= 31; ++i)
            all << i;
        QTest::newRow("3 declared, 1 2 answer, the rest refused") << "1,2" << QList<int>{0, 1, 2};
        QTest::newRow("2 declared, silent") << "silent" << QList<int>{0};
        QTest::newRow("40 declared, beyond the probed numbers") << "40" << all;
    }
    void declaredSubDevicesNotFoundStopCostingExchanges()
    {
        QFETCH(QString, rig);
        QFETCH(QList<int>, known);
        if (rig == "1,2") {
            minimalDevice(*m_fixture, 0, 3);
            for (int s : {1, 2})
                minimalDevice(*m_fixture, s);
        } else if (rig == "silent") {
            m_fixture->setAbsentSubDevicesNack(false);
            minimalDevice(*m_fixture, 0, 2);
        } else {
            minimalDevice(*m_fixture, 0, 40);
            for (int s = 1; s <= 40; ++s)
                minimalDevice(*m_fixture, s);
        }
        const QList<int> placeholder{RDM_Parameters_Get::kPlaceholderSubDevice};
        RDM_Parameters_Get *reader = m_reader.get();
        QSignalSpy emitted(reader, &RDM_Parameters_Get::emitNewFixtureParameters);
        announce();
        QCOMPARE(subDevicesOf(emitted), known);
        QCOMPARE(m_reader->pendingRetries().value(kUid).keys(), placeholder);
        const int probed = 32 - int(known.size());
        for (int pass = 1; pass <= RDM_Parameters_Get::kSilentRetryPasses; ++pass) {
            const int before = m_usb->exchangeCount();
            onWorker([reader] { reader->retryPending(); });
            QCOMPARE(m_usb->exchangeCount() - before, probed);
        }
        QVERIFY(m_reader->pendingRetries().isEmpty());
        const int settled = m_usb->exchangeCount();
        for (int pass = 0; pass < 3; ++pass)
            onWorker([reader] { reader->retryPending(); });
        QCOMPARE(m_usb->exchangeCount(), settled);
        QCOMPARE(m_reader->knownDevices().value(kUid).keys(), known);
        QCOMPARE(subDevicesOf(emitted), known);
        // Announced anew, the missing numbers are looked for again.
        announce();
        QCOMPARE(m_usb->exchangeCount() - settled, probed);
        QCOMPARE(m_reader->pendingRetries().value(kUid).keys(), placeholder);
    }

    // A supported-parameter list longer than one frame comes in parts. When a part is
    // lost the list is not the fixture's: read with it, every parameter of the lost part
    // would show as not supported, as if read. The device waits for a retry, which reads
    // it with its whole list.
    void supportedListWithALostPartIsNotTaken()
    {
        minimalDevice(*m_fixture, 0);
        QList<quint16> pids{P::DEVICE_MODEL_DESCRIPTION, P::DEVICE_INFO};
        for (quint16 i = 0; i < 150; ++i)
            pids << quint16(0x9000 + i); // maker's parameters the reading does not ask for
        pids << P::DEVICE_LABEL;         // in the second part
        QByteArray list;
        for (quint16 pid : pids)
            list += FakeRdmFixture::be16(pid);
        m_fixture->setOverflowReply(0, P::SUPPORTED_PARAMETERS, list, 230);
        m_fixture->setReply(0, P::DEVICE_LABEL, "Spot");
        ScriptedRdmTransport *usb = m_usb.get();
        std::atomic<int> listRequests{0};
        usb->setBeforeExchange([usb, &listRequests](int, const ScriptedRdmTransport::Request &r) {
            if (r.wirePid == P::SUPPORTED_PARAMETERS && ++listRequests == 2)
                usb->loseNextAnswers(1);
        });
        QSignalSpy emitted(m_reader.get(), &RDM_Parameters_Get::emitNewFixtureParameters);
        announce();
        QCOMPARE(emitted.size(), 0);
        QCOMPARE(m_reader->pendingRetries().value(kUid).keys(), QList<int>{0});
        RDM_Parameters_Get *reader = m_reader.get();
        onWorker([reader] { reader->retryPending(); });
        QCOMPARE(emitted.size(), 1);
        const RDM_ConfigParameters record = emitted.first().first().value<RDM_ConfigParameters>();
        QVERIFY(record.label.valid());
        QCOMPARE(record.label.value, QStringLiteral("Spot"));
        QVERIFY(m_reader->pendingRetries().isEmpty());
        usb->setBeforeExchange({});
    }

    // A fixture whose supported-parameter list never ends (ACK_OVERFLOW on every part)
    // is read in a bounded number of parts; what came is no list of the fixture, and is
    // not taken as one: every parameter behind the bound would show as not supported.
    // The device waits for a retry as after a lost part.
    void supportedListThatNeverEndsIsNotTaken()
    {
        minimalDevice(*m_fixture, 0);
        QByteArray list = FakeRdmFixture::be16(P::DEVICE_MODEL_DESCRIPTION) + FakeRdmFixture::be16(P::DEVICE_INFO);
        for (int i = 0; i < 3 * RDM_Parameters_Get::kMaxSupportedParameterParts * 115; ++i)
            list += FakeRdmFixture::be16(quint16(0x9000 + i % 0x1000)); // maker's parameters not asked for
        m_fixture->setOverflowReply(0, P::SUPPORTED_PARAMETERS, list, 230);
        std::atomic<int> listRequests{0};
        m_usb->setBeforeExchange([&listRequests](int, const ScriptedRdmTransport::Request &r) {
            if (r.wirePid == P::SUPPORTED_PARAMETERS && r.subDevice == 0)
                ++listRequests;
        });
        QSignalSpy emitted(m_reader.get(), &RDM_Parameters_Get::emitNewFixtureParameters);
        announce();
        QCOMPARE(emitted.size(), 0);
        QCOMPARE(m_reader->pendingRetries().value(kUid).keys(), QList<int>{0});
        QVERIFY(listRequests.load() <= RDM_Parameters_Get::kMaxSupportedParameterParts);
        m_usb->setBeforeExchange({});
    }

    // A failed reading is saved and read again by the hub's timer; the success clears
    // the retry entry and stops the timer.
    void retryPassWithShortInterval()
    {
        minimalDevice(*m_fixture, 0);
        m_usb->failPid(P::SOFTWARE_VERSION_LABEL, 10);  // the firmware step fails once
        RDM_Parameters_Get *reader = m_reader.get();
        QObject hub;
        connect(reader, &RDM_Parameters_Get::emitRecollect, &hub,
                [reader](bool isJustStop) { reader->restartRecollectTimer(isJustStop); });
        QSignalSpy emitted(reader, &RDM_Parameters_Get::emitNewFixtureParameters);
        QSignalSpy recollect(reader, &RDM_Parameters_Get::emitRecollect);
        announce();
        QCOMPARE(emitted.size(), 0);
        QCOMPARE(m_reader->pendingRetries().value(kUid).keys(), QList<int>({0}));
        QTRY_COMPARE_WITH_TIMEOUT(emitted.size(), 1, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(m_reader->pendingRetries().isEmpty(), 5000);
        QCOMPARE(m_reader->knownDevices().value(kUid).keys(), QList<int>({0}));
        QVERIFY(recollect.contains(QVariantList{true}));
        QTRY_VERIFY_WITH_TIMEOUT(!m_reader->m_recollectTimer->isActive(), 5000);
    }

    // A device on the cable that gave no answer for a moment during its reading and then
    // answered again (unplugged and plugged back, perhaps with other settings) is listed
    // from the retry's reading, read whole after the silence, not from the reading the
    // silence cut through. The retry's reading is listed as it went, even through another
    // such moment: no device is read again for ever.
    void silenceDuringReadingIsReadWholeAgain()
    {
        minimalDevice(*m_fixture, 0);
        m_usb->failPid(P::SOFTWARE_VERSION_LABEL, 1);
        RDM_Parameters_Get *reader = m_reader.get();
        QObject hub;
        connect(reader, &RDM_Parameters_Get::emitRecollect, &hub,
                [reader](bool isJustStop) { reader->restartRecollectTimer(isJustStop); });
        QSignalSpy emitted(reader, &RDM_Parameters_Get::emitNewFixtureParameters);
        announce();
        QCOMPARE(emitted.size(), 0);
        QCOMPARE(m_reader->pendingRetries().value(kUid).keys(), QList<int>({0}));
        m_usb->failPid(P::SOFTWARE_VERSION_LABEL, 1);
        QTRY_COMPARE_WITH_TIMEOUT(emitted.size(), 1, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(m_reader->pendingRetries().isEmpty(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_reader->m_recollectTimer->isActive(), 5000);
        QCOMPARE(emitted.size(), 1);
    }

    // A retry after a failed sub-device reads that device again, not the root.
    void retryReadsOnlyTheFailedDevice()
    {
        minimalDevice(*m_fixture, 0, 1);
        minimalDevice(*m_fixture, 1);
        m_fixture->setSilent(1, P::DEVICE_MODEL_DESCRIPTION);
        QSignalSpy emitted(m_reader.get(), &RDM_Parameters_Get::emitNewFixtureParameters);
        announce();
        QCOMPARE(subDevicesOf(emitted), QList<int>({0}));
        QCOMPARE(m_reader->pendingRetries().value(kUid).keys(), QList<int>({1}));
        m_fixture->setReply(1, P::DEVICE_MODEL_DESCRIPTION, "Model 1");
        RDM_Parameters_Get *reader = m_reader.get();
        onWorker([reader] { reader->retryPending(); });
        QCOMPARE(subDevicesOf(emitted), QList<int>({0, 1}));
        QVERIFY(m_reader->pendingRetries().isEmpty());
    }

    // A UID that never answers costs one probe per pass; after its retry passes it is
    // no longer probed, until discovery announces it anew.
    void silentUidStopsCostingExchanges()
    {
        const qint64 silent = kUid + 0x10; // listed by its node, no responder behind it
        RDM_Parameters_Get *reader = m_reader.get();
        auto announceSilent = [&] {
            onWorker([reader, silent] { reader->onNewFixtureDetected(silent, USB_CABLE, ETH_Packet()); });
        };
        announceSilent();
        QCOMPARE(m_usb->exchangeCount(), 1);
        QCOMPARE(m_reader->pendingRetries().keys(), QList<qint64>{silent});
        for (int pass = 1; pass <= RDM_Parameters_Get::kSilentRetryPasses; ++pass) {
            onWorker([reader] { reader->retryPending(); });
            QCOMPARE(m_usb->exchangeCount(), 1 + pass);
        }
        QVERIFY(m_reader->pendingRetries().isEmpty());
        onWorker([reader] { reader->retryPending(); });
        QCOMPARE(m_usb->exchangeCount(), 1 + RDM_Parameters_Get::kSilentRetryPasses);
        for (const auto &r : m_usb->requests())
            QCOMPARE(r.subDevice, quint16(0));
        announceSilent();
        QCOMPARE(m_usb->exchangeCount(), 2 + RDM_Parameters_Get::kSilentRetryPasses);
        QCOMPARE(m_reader->pendingRetries().keys(), QList<qint64>{silent});
    }

    // Silent UIDs (a node's dead entries) do not hold up a real fixture: announced
    // before them it is read first; announced while a retry pass walks them, it is read
    // before the pass goes on, after one silent probe at most.
    void silentUidsHoldUpNoFixture_data()
    {
        QTest::addColumn<int>("silent");
        QTest::addColumn<bool>("announcedFirst");
        for (int n : {0, 10, 200}) {
            QTest::addRow("%d silent, fixture announced before them", n) << n << true;
            QTest::addRow("%d silent, fixture announced during their retry pass", n) << n << false;
        }
    }
    void silentUidsHoldUpNoFixture()
    {
        QFETCH(int, silent);
        QFETCH(bool, announcedFirst);
        minimalDevice(*m_fixture, 0);
        RDM_Parameters_Get *reader = m_reader.get();
        auto announceLater = [reader](qint64 uid) {
            QMetaObject::invokeMethod(
                reader, [reader, uid] { reader->onNewFixtureDetected(uid, USB_CABLE, ETH_Packet()); },
                Qt::QueuedConnection);
        };
        QList<qint64> silentUids;
        for (int i = 1; i <= silent; ++i)
            silentUids << kUid + 0x100 + i;
        QSignalSpy emitted(reader, &RDM_Parameters_Get::emitNewFixtureParameters);
        if (announcedFirst) {
            announceLater(kUid);
            for (qint64 uid : std::as_const(silentUids))
                announceLater(uid);
        } else {
            for (qint64 uid : std::as_const(silentUids))
                announceLater(uid);
            QTRY_COMPARE_WITH_TIMEOUT(int(m_reader->pendingRetries().size()), silent, 30000);
            m_usb->clearRequests();
            // Discovery reports the fixture during the pass's first probe.
            auto reported = std::make_shared<std::atomic<bool>>(false);
            m_usb->setBeforeExchange([reported, announceLater](int, const ScriptedRdmTransport::Request &) {
                if (!reported->exchange(true))
                    announceLater(kUid);
            });
            if (silent == 0)
                announceLater(kUid);
            QMetaObject::invokeMethod(reader, [reader] { reader->retryPending(); }, Qt::QueuedConnection);
        }
        QTRY_COMPARE_WITH_TIMEOUT(emitted.size(), 1, 30000);
        const QList<ScriptedRdmTransport::Request> requests = m_usb->requests();
        int silentProbesBefore = 0;
        while (silentProbesBefore < requests.size() && requests.at(silentProbesBefore).destination != kUid)
            ++silentProbesBefore;
        QVERIFY(silentProbesBefore < requests.size());
        QCOMPARE(silentProbesBefore, announcedFirst || silent == 0 ? 0 : 1);
        // Every silent UID then costs one probe in the pass, and none of its sub-devices.
        auto silentProbes = [this] {
            int n = 0;
            for (const auto &r : m_usb->requests())
                n += r.destination != kUid ? 1 : 0;
            return n;
        };
        QTRY_COMPARE_WITH_TIMEOUT(silentProbes(), silent, 30000);
        QTest::qWait(50);
        QCOMPARE(silentProbes(), silent);
        m_usb->setBeforeExchange({});
    }

    // A node's table of devices lists dead entries ahead of or behind a real fixture,
    // all announced at once: their first probes all go out at once (in bursts of at most
    // kMaxFirstProbeBatch), the fixture is read as soon as its answer is in, while the
    // probes of the silent UIDs still wait, and each silent UID costs that one probe and
    // goes to retry once the wait is over.
    void announcedTableSharesFirstProbes_data()
    {
        QTest::addColumn<int>("silent");
        QTest::addColumn<bool>("fixtureFirst");
        for (int n : {0, 10, 200, 600}) {
            QTest::addRow("%d silent, fixture first in the table", n) << n << true;
            QTest::addRow("%d silent, fixture after them", n) << n << false;
        }
    }
    void announcedTableSharesFirstProbes()
    {
        QFETCH(int, silent);
        QFETCH(bool, fixtureFirst);
        minimalDevice(*m_fixture, 0);
        m_artnet->addFixture(m_fixture.get());
        m_artnet->setOverlapsExchanges(true);
        m_artnet->setHoldSilent(true); // the silent probes wait until released
        QList<qint64> table;
        for (int i = 1; i <= silent; ++i)
            table << kUid + 0x1000 + i;
        QList<qint64> silentUids = table;
        table.insert(fixtureFirst ? 0 : int(table.size()), kUid);
        RDM_Parameters_Get *reader = m_reader.get();
        QSignalSpy emitted(reader, &RDM_Parameters_Get::emitNewFixtureParameters);
        // The whole table is on its way before the reader takes the first of it.
        onWorker([reader, table] {
            for (qint64 uid : table)
                QMetaObject::invokeMethod(
                    reader, [reader, uid] { reader->onNewFixtureDetected(uid, ETHERNET_ARTNET, ETH_Packet()); },
                    Qt::QueuedConnection);
        });
        QTRY_COMPARE_WITH_TIMEOUT(emitted.size(), 1, 30000);
        QCOMPARE(emitted.first().first().value<RDM_ConfigParameters>().devUID.value, kUid);
        // Read while the silent ones' probes still wait.
        const int bursts = (int(table.size()) + RDM_Parameters_Get::kMaxFirstProbeBatch - 1)
                           / RDM_Parameters_Get::kMaxFirstProbeBatch;
        if (silent > 0)
            QVERIFY(m_artnet->openBatchCount() >= 1);
        QVERIFY(m_reader->pendingRetries().isEmpty());
        m_artnet->setHoldSilent(false);
        QTRY_COMPARE_WITH_TIMEOUT(int(m_reader->pendingRetries().size()), silent, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(m_artnet->openBatchCount(), 0, 30000);
        std::sort(silentUids.begin(), silentUids.end());
        QCOMPARE(m_reader->pendingRetries().keys(), silentUids);
        QCOMPARE(m_usb->exchangeCount(), 0);
        const QList<ScriptedRdmTransport::Request> requests = m_artnet->requests();
        const QList<ScriptedRdmTransport::Batch> batches = m_artnet->batches();
        // One probe per fixture, in the table's order, in full bursts; the fixture's
        // reading may come between two bursts.
        QCOMPARE(batches.size(), bursts);
        QList<qint64> probed;
        QSet<int> probeIndexes;
        for (int b = 0; b < bursts; ++b) {
            QCOMPARE(batches.at(b).count,
                     qMin(RDM_Parameters_Get::kMaxFirstProbeBatch,
                          int(table.size()) - b * RDM_Parameters_Get::kMaxFirstProbeBatch));
            for (int i = batches.at(b).first; i < batches.at(b).first + batches.at(b).count; ++i) {
                probed << requests.at(i).destination;
                probeIndexes.insert(i);
                QCOMPARE(requests.at(i).wirePid, P::DEVICE_INFO);
                QCOMPARE(requests.at(i).subDevice, quint16(0));
            }
        }
        QCOMPARE(probed, table);
        // Besides the probes only the fixture is asked: no silent UID is probed again,
        // none of its sub-devices either, and the fixture is read after its own probe.
        int fixtureProbe = -1;
        for (int i : std::as_const(probeIndexes))
            if (requests.at(i).destination == kUid)
                fixtureProbe = i;
        for (int i = 0; i < requests.size(); ++i) {
            if (probeIndexes.contains(i))
                continue;
            QCOMPARE(requests.at(i).destination, kUid);
            QVERIFY(i > fixtureProbe);
        }
    }

    // Places in the order of first probes to one node: its n-th announcement's bits
    // reversed, so every burst samples the whole table.
    void spreadPlaceReversesBits_data()
    {
        QTest::addColumn<quint32>("n");
        QTest::addColumn<quint32>("place");
        QTest::newRow("first") << 0u << 0u;
        QTest::newRow("second: the table's middle") << 1u << 0x80000000u;
        QTest::newRow("third: its first quarter") << 2u << 0x40000000u;
        QTest::newRow("fourth: its last quarter") << 3u << 0xC0000000u;
        QTest::newRow("600th") << 600u << (105u << 22);
        QTest::newRow("last") << 0xFFFFFFFFu << 0xFFFFFFFFu;
    }
    void spreadPlaceReversesBits()
    {
        QFETCH(quint32, n);
        QFETCH(quint32, place);
        QCOMPARE(RDM_Parameters_Get::spreadPlace(n), place);
    }

    // One node (its first probes paced) lists a run of seven real fixtures of one maker
    // among 600 dead entries of another: wherever the run stands in the table, it is met
    // early and, once one of it answered, the rest of its maker's UIDs go next, so every
    // real fixture is read while most dead entries still wait for their first probe.
    // Each dead entry still gets its one probe and goes to retry.
    void answeringRunIsMetEarlyInAPacedTable_data()
    {
        QTest::addColumn<int>("runAt");
        QTest::newRow("run first") << 0;
        QTest::newRow("run in the middle") << 300;
        QTest::newRow("run last, as sorted after the dead ones") << 600;
    }
    void answeringRunIsMetEarlyInAPacedTable()
    {
        QFETCH(int, runAt);
        constexpr int kDead = 600;
        constexpr int kReal = 7;
        m_artnet->setOverlapsExchanges(true);
        m_artnet->setHoldSilent(true);
        std::vector<std::unique_ptr<FakeRdmFixture>> fixtures;
        QList<qint64> real;
        QList<qint64> table;
        for (int i = 1; i <= kDead; ++i)
            table << 0x545200000A00LL + i;
        for (int i = 0; i < kReal; ++i) {
            real << 0x7FF440000001LL + i;
            fixtures.push_back(std::make_unique<FakeRdmFixture>(real.last()));
            minimalDevice(*fixtures.back(), 0);
            m_artnet->addFixture(fixtures.back().get());
            table.insert(runAt + i, real.last());
        }
        // The reader ends before the fixtures it asks do.
        const auto stop = qScopeGuard([this] {
            m_artnet->setHoldSilent(false);
            m_reader.reset();
        });
        ETH_Packet eth;
        eth.IP = QStringLiteral("10.0.0.5");
        RDM_Parameters_Get *reader = m_reader.get();
        QSignalSpy emitted(reader, &RDM_Parameters_Get::emitNewFixtureParameters);
        onWorker([reader, table, eth] {
            for (qint64 uid : table)
                QMetaObject::invokeMethod(
                    reader, [reader, uid, eth] { reader->onNewFixtureDetected(uid, ETHERNET_ARTNET, eth); },
                    Qt::QueuedConnection);
        });
        QTRY_COMPARE_WITH_TIMEOUT(emitted.size(), kReal, 60000);
        auto deadProbed = [this, &real] {
            int n = 0;
            for (const auto &r : m_artnet->requests())
                n += real.contains(r.destination) ? 0 : 1;
            return n;
        };
        const int deadBeforeLastRead = deadProbed();
        QVERIFY2(deadBeforeLastRead < kDead / 3, qPrintable(QString::number(deadBeforeLastRead)));
        QSet<qint64> read;
        for (const auto &args : std::as_const(emitted))
            read.insert(args.first().value<RDM_ConfigParameters>().devUID.value);
        QCOMPARE(read, QSet<qint64>(real.cbegin(), real.cend()));
        // No burst holds more for the node than it takes at once.
        for (const ScriptedRdmTransport::Batch &b : m_artnet->batches())
            QVERIFY(b.count <= RDM_Parameters_Get::kMaxFirstProbesPerNode);
        m_artnet->setHoldSilent(false);
        QTRY_COMPARE_WITH_TIMEOUT(int(m_reader->pendingRetries().size()), kDead, 60000);
        QTRY_COMPARE_WITH_TIMEOUT(m_artnet->openBatchCount(), 0, 30000);
        QList<qint64> probedDead;
        for (const auto &r : m_artnet->requests()) {
            if (real.contains(r.destination))
                continue;
            QCOMPARE(r.wirePid, P::DEVICE_INFO);
            probedDead << r.destination;
        }
        std::sort(probedDead.begin(), probedDead.end());
        QCOMPARE(probedDead, m_reader->pendingRetries().keys());
    }

    // A user's request (SET, identify) under way on the link holds the bursts of first
    // probes back, so none joins it in the node's buffer; once it is done they go out.
    void firstProbesWaitForUserRequest()
    {
        m_artnet->setOverlapsExchanges(true);
        m_artnet->setHoldSilent(true);
        m_artnet->beginUserRequest();
        ETH_Packet eth;
        eth.IP = QStringLiteral("10.0.0.5");
        RDM_Parameters_Get *reader = m_reader.get();
        onWorker([reader, eth] {
            for (int i = 1; i <= 20; ++i)
                reader->onNewFixtureDetected(kUid + 0x1000 + i, ETHERNET_ARTNET, eth);
        });
        QTest::qWait(4 * RDM_Parameters_Get::kFirstProbeBurstGapMs);
        QCOMPARE(m_artnet->exchangeCount(), 0);
        m_artnet->endUserRequest();
        QTRY_COMPARE_WITH_TIMEOUT(m_artnet->exchangeCount(), 20, 30000);
        m_artnet->setHoldSilent(false);
        QTRY_COMPARE_WITH_TIMEOUT(int(m_reader->pendingRetries().size()), 20, 30000);
    }

    // A fixture announced while the first probes of silent UIDs still wait is probed and
    // read at once, not after their wait.
    void fixtureAnnouncedLaterIsNotHeldUpByWaitingProbes()
    {
        minimalDevice(*m_fixture, 0);
        m_artnet->addFixture(m_fixture.get());
        m_artnet->setOverlapsExchanges(true);
        m_artnet->setHoldSilent(true);
        RDM_Parameters_Get *reader = m_reader.get();
        QSignalSpy emitted(reader, &RDM_Parameters_Get::emitNewFixtureParameters);
        onWorker([reader] {
            for (int i = 1; i <= 10; ++i)
                reader->onNewFixtureDetected(kUid + 0x1000 + i, ETHERNET_ARTNET, ETH_Packet());
        });
        QTRY_COMPARE_WITH_TIMEOUT(m_artnet->exchangeCount(), 10, 30000);
        onWorker([reader] { reader->onNewFixtureDetected(kUid, ETHERNET_ARTNET, ETH_Packet()); });
        QTRY_COMPARE_WITH_TIMEOUT(emitted.size(), 1, 30000);
        // The silent ones' probes still wait (held); the fixture's own probe batch may
        // close a moment after its record went out.
        QTRY_COMPARE_WITH_TIMEOUT(m_artnet->openBatchCount(), 1, 30000);
        QCOMPARE(m_artnet->batches().size(), 2);
        m_artnet->setHoldSilent(false);
        QTRY_COMPARE_WITH_TIMEOUT(int(m_reader->pendingRetries().size()), 10, 30000);
    }

    // A discovery refresh drops the announcements that still wait for their first probe,
    // as the hub drops the calls still on their way.
    void refreshDropsWaitingAnnouncements()
    {
        minimalDevice(*m_fixture, 0);
        m_artnet->addFixture(m_fixture.get());
        m_artnet->setOverlapsExchanges(true);
        RDM_Parameters_Get *reader = m_reader.get();
        QSignalSpy emitted(reader, &RDM_Parameters_Get::emitNewFixtureParameters);
        onWorker([reader] {
            reader->onNewFixtureDetected(kUid + 1, ETHERNET_ARTNET, ETH_Packet());
            reader->onNewFixtureDetected(kUid, ETHERNET_ARTNET, ETH_Packet());
            reader->onDiscoveryRefresh(false);
        });
        onWorker([] {}); // the queued reading has run by now
        QCOMPARE(m_artnet->exchangeCount(), 0);
        onWorker([reader] { reader->onNewFixtureDetected(kUid, ETHERNET_ARTNET, ETH_Packet()); });
        QTRY_COMPARE_WITH_TIMEOUT(emitted.size(), 1, 30000);
        QVERIFY(m_reader->pendingRetries().isEmpty());
    }

    void abortEndsRetryPass()
    {
        m_reader->m_pendingRetry[kUid][0] = FixtureConnection();
        minimalDevice(*m_fixture, 0);
        m_reader->onAbortOperations(true);
        RDM_Parameters_Get *reader = m_reader.get();
        onWorker([reader] { reader->retryPending(); });
        QCOMPARE(m_usb->exchangeCount(), 0);
        // Starting RDM clears the flag and runs the waiting retry at once.
        QSignalSpy emitted(reader, &RDM_Parameters_Get::emitNewFixtureParameters);
        onWorker([reader] { reader->onStartedRDM(); });
        QCOMPARE(emitted.size(), 1);
    }

    void newFixtureDuringRefreshIsRefusedOnce()
    {
        minimalDevice(*m_fixture, 0);
        m_reader->onDiscoveryRefresh(true);
        QSignalSpy emitted(m_reader.get(), &RDM_Parameters_Get::emitNewFixtureParameters);
        announce();
        QCOMPARE(m_usb->exchangeCount(), 0);
        QVERIFY(!m_reader->discoveryRefresh());
        announce();
        QCOMPARE(emitted.size(), 1);
    }

    // The network cannot reach the fixture's node (no route to it): every request is
    // refused on the spot and never leaves. The fixture is not taken for silent: its
    // retry passes go on past those a silent UID gets, and once the network reaches it
    // again it is read. Alone on the cable's way, and probed in batches as on Art-Net.
    void aFixtureTheNetworkCannotReachIsNotGivenUpAsSilent_data()
    {
        QTest::addColumn<bool>("overlaps");
        QTest::newRow("one request at a time") << false;
        QTest::newRow("probed in batches") << true;
    }
    void aFixtureTheNetworkCannotReachIsNotGivenUpAsSilent()
    {
        QFETCH(bool, overlaps);
        minimalDevice(*m_fixture, 0);
        ScriptedRdmTransport &link = overlaps ? *m_artnet : *m_usb;
        const Fixture_ConnectionType type = overlaps ? ETHERNET_ARTNET : USB_CABLE;
        if (overlaps) {
            m_artnet->addFixture(m_fixture.get());
            m_artnet->setOverlapsExchanges(true);
        }
        link.setRefuseAll(true);
        RDM_Parameters_Get *reader = m_reader.get();
        QSignalSpy emitted(reader, &RDM_Parameters_Get::emitNewFixtureParameters);
        onWorker([reader, type] { reader->onNewFixtureDetected(kUid, type, ETH_Packet()); });
        QTRY_COMPARE_WITH_TIMEOUT(m_reader->pendingRetries().keys(), QList<qint64>{kUid}, 30000);
        for (int pass = 1; pass <= RDM_Parameters_Get::kSilentRetryPasses + 1; ++pass) {
            onWorker([reader] { reader->retryPending(); });
            QCOMPARE(m_reader->pendingRetries().keys(), QList<qint64>{kUid});
        }
        QVERIFY(link.exchangeCount() > RDM_Parameters_Get::kSilentRetryPasses);
        QCOMPARE(emitted.size(), 0);
        link.setRefuseAll(false);
        onWorker([reader] { reader->retryPending(); });
        QTRY_COMPARE_WITH_TIMEOUT(emitted.size(), 1, 30000);
        QCOMPARE(emitted.first().first().value<RDM_ConfigParameters>().devUID.value, kUid);
    }

    // A presence probe the network refused on the spot never reached the device: nothing
    // is known of it, and it is not taken out of the list.
    void subDevicesTheNetworkCannotReachAreKept()
    {
        for (int s : {0, 1, 2}) {
            minimalDevice(*m_fixture, s);
            m_reader->m_fixtureConnections[kUid][s] = FixtureConnection();
        }
        m_usb->setRefuseAll(true);
        QSignalSpy removals(m_reader.get(), &RDM_Parameters_Get::removeExistingFixture);
        RDM_Parameters_Get *reader = m_reader.get();
        onWorker([reader] { reader->subDevChanged(kUid, 2); });
        QCOMPARE(removals.size(), 0);
        QVERIFY(m_usb->exchangeCount() > 0);
        QCOMPARE(m_reader->m_fixtureConnections.value(kUid).keys(), (QList<int>{0, 1, 2}));
    }

    void subDevChanged_data()
    {
        QTest::addColumn<QList<int>>("knownBefore");
        QTest::addColumn<QList<int>>("answering");
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("removed");
        QTest::addColumn<QList<int>>("records");
        QTest::addColumn<int>("exchanges");  // -1: not checked
        QTest::addColumn<int>("lostProbes"); // the first answers to the presence probes lost
        QTest::newRow("no change") << QList<int>{0, 1, 2} << QList<int>{0, 1, 2} << 3 << QList<int>{}
                                   << QList<int>{} << 0 << 0;
        QTest::newRow("sub-device 2 gone") << QList<int>{0, 1, 2} << QList<int>{0, 1} << 2 << QList<int>{2}
                                           << QList<int>{} << 3 << 0;
        // One lost answer does not make a device that is there gone: the root's would
        // take the whole fixture out of the list while it is still on the line.
        QTest::newRow("sub-device 2 gone, the root's answer lost once")
            << QList<int>{0, 1, 2} << QList<int>{0, 1} << 2 << QList<int>{2} << QList<int>{} << -1 << 1;
        QTest::newRow("two new sub-devices") << QList<int>{0} << QList<int>{0, 1, 2} << 3 << QList<int>{}
                                             << QList<int>{1, 2} << -1 << 0;
        QTest::newRow("all still answer: one pass only") << QList<int>{0, 1, 2} << QList<int>{0, 1, 2} << 1
                                                         << QList<int>{} << QList<int>{} << 3 << 0;
    }
    void subDevChanged()
    {
        QFETCH(QList<int>, knownBefore);
        QFETCH(QList<int>, answering);
        QFETCH(int, count);
        QFETCH(QList<int>, removed);
        QFETCH(QList<int>, records);
        QFETCH(int, exchanges);
        QFETCH(int, lostProbes);
        for (int s : answering)
            minimalDevice(*m_fixture, s);
        if (lostProbes > 0)
            m_usb->failPid(P::SUPPORTED_PARAMETERS, lostProbes);
        for (int s : knownBefore)
            m_reader->m_fixtureConnections[kUid][s] = FixtureConnection();
        QSignalSpy removals(m_reader.get(), &RDM_Parameters_Get::removeExistingFixture);
        QSignalSpy emitted(m_reader.get(), &RDM_Parameters_Get::emitNewFixtureParameters);
        RDM_Parameters_Get *reader = m_reader.get();
        onWorker([reader, count] { reader->subDevChanged(kUid, count); });
        QList<int> removedSubs;
        for (const auto &args : removals)
            removedSubs << args.at(1).value<ushort>();
        QCOMPARE(removedSubs, removed);
        QCOMPARE(subDevicesOf(emitted), records);
        if (exchanges >= 0)
            QCOMPARE(m_usb->exchangeCount(), exchanges);
    }
};

QTEST_GUILESS_MAIN(TestRDM_Parameters_Get)
#include "tst_RDM_Parameters_Get.moc"
