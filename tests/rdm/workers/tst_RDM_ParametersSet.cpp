#include <QtTest>

#include <atomic>
#include <thread>

#include "hub/RDM_MetaTypes.h"
#include "rdm/records/RDM_ChangeConversion.h"
#include "rdm/records/RDM_Pid.h"
#include "rdm/transport/RDM_NackReason.h"
#include "rdm/workers/RDM_ParametersSet.h"
#include "FakeRdmFixture.h"
#include "ScriptedRdmTransport.h"
#include "ScriptedWorkerTransport.h"
#include "SimArtNetLoopSocket.h"
#include "SimFixtureModels.h"
#include "SimLinkRig.h"
#include "rdm/transport/RDM_ARTNET_Communication.h"

// One namespace per test file: the area's test files are compiled together.
namespace tst_RDM_ParametersSet {

using Transport = ScriptedWorkerTransport;

namespace {

constexpr quint16 kDeviceLabel = 0x0082;
constexpr quint16 kIdentify = 0x1000;
constexpr quint16 kStaticAddress = 0x0706;
constexpr quint16 kApply = 0x0709;
constexpr qint64 kUidA = 0x7FF400000010;
constexpr qint64 kUidB = 0x7FF400000020;
// How a fixture answers a SET in the action read-back rows.
constexpr int kAck = 0;
constexpr int kLost = 1;      // ACK_TIMER, then every answer to the queue asks lost
constexpr int kOverflow = 2;  // ACK_OVERFLOW, which a SET does not have

SetRDMParameter labelRequest(const QByteArray &text)
{
    SetRDMParameter request;
    request.pid = RDM_Packet::swapPid(kDeviceLabel);
    std::copy(text.begin(), text.end(), request.data.begin());
    request.length = quint8(text.size());
    return request;
}

SetRDMParameter identifyRequest(quint8 value)
{
    SetRDMParameter request;
    request.pid = RDM_Packet::swapPid(kIdentify);
    request.data[0] = value;
    request.length = 1;
    return request;
}

// A SET of `asked` for the root of one fixture on the cable.
SetRDMParameter cableRequest(quint16 wirePid, const QByteArray &asked, qint64 uid)
{
    SetRDMParameter request;
    request.pid = RDM_Packet::swapPid(wirePid);
    std::copy(asked.cbegin(), asked.cend(), request.data.begin());
    request.length = quint8(asked.size());
    request.addTarget(uid, 0, USB_CABLE);
    return request;
}

// The requests of one command class a transport took, in order.
QList<Transport::Call> callsOf(const Transport &link, quint8 commandClass)
{
    QList<Transport::Call> of;
    for (const Transport::Call &call : link.calls())
        if (call.request.commandClass() == commandClass)
            of.append(call);
    return of;
}
QList<Transport::Call> setsOf(const Transport &link) { return callsOf(link, RDM_Packet::SET_COMMAND); }
QList<Transport::Call> getsOf(const Transport &link) { return callsOf(link, RDM_Packet::GET_COMMAND); }
// The SETs of one PID (the GETs that read a value back are left out).
QList<Transport::Call> setsFor(const Transport &link, quint16 wirePid)
{
    QList<Transport::Call> of;
    for (const Transport::Call &call : link.callsFor(wirePid))
        if (call.request.commandClass() == RDM_Packet::SET_COMMAND)
            of.append(call);
    return of;
}

// One line per fixture that missed a switch, for readable comparisons.
QStringList describe(const QList<IdentifyMiss> &missed)
{
    QStringList lines;
    for (const IdentifyMiss &miss : missed)
        lines << QStringLiteral("%1/%2 reason %3 nack %4")
                     .arg(miss.uid, 0, 16)
                     .arg(miss.subDevice)
                     .arg(int(miss.reason))
                     .arg(miss.nackReason, 0, 16);
    return lines;
}

} // namespace

// Receives the setter's signals on the test's thread.
class SetterRecorder : public QObject
{
    Q_OBJECT
public:
    QList<ModifiedFixture> records;
    QList<qlonglong> removed;
    struct Taken
    {
        qlonglong uid = 0;
        int subDevice = -1;
        RDM_Packet reply;
    };
    QList<Taken> taken;
public slots:
    void onModified(ModifiedFixture record) { records.append(record); }
    void onRemoved(qlonglong uid) { removed.append(uid); }
    void onTaken(qlonglong uid, int subDevice, QByteArray reply)
    {
        Taken t{uid, subDevice, {}};
        t.reply.clear();
        std::copy_n(reply.cbegin(), std::min<qsizetype>(reply.size(), RDM_Packet::kSize), t.reply.bytes.begin());
        taken.append(t);
    }
};

class TestRDM_ParametersSet : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<Transport> m_usb;
    std::unique_ptr<Transport> m_artnet;
    std::unique_ptr<RDM_ParametersSet> m_setter;
    std::unique_ptr<SetterRecorder> m_recorder;

    // Everything queued to the setter so far has run and its signals have arrived.
    void settle()
    {
        QMetaObject::invokeMethod(m_setter.get(), [] {}, Qt::BlockingQueuedConnection);
        QCoreApplication::sendPostedEvents();
    }
    void post(const SetRDMParameter &request)
    {
        RDM_ParametersSet *setter = m_setter.get();
        QMetaObject::invokeMethod(setter, [setter, request] { setter->onSetParameterReceived(request); },
                                  Qt::QueuedConnection);
    }
    // Fixture A is asked to take 10.0.0.5/16.
    void postIpv4Change(int connectionType)
    {
        SetRDMParameter request;
        request.pid = SetRDMParameter::PSEUDO_PID_IPV4_ADDRESS;
        const quint8 address[] = {10, 0, 0, 5, 16};
        std::copy(std::begin(address), std::end(address), request.data.begin());
        request.length = 5;
        request.addTarget(kUidA, 0, Fixture_ConnectionType(connectionType));
        request.editSequence = 43;
        post(request);
    }
    // A setter of a test's own is asked to give `uid` the address and prefix length `asked`.
    static void postIpv4ChangeTo(RDM_ParametersSet &setter, qint64 uid, Fixture_ConnectionType type,
                                 const QByteArray &asked)
    {
        SetRDMParameter request;
        request.pid = SetRDMParameter::PSEUDO_PID_IPV4_ADDRESS;
        std::copy(asked.cbegin(), asked.cend(), request.data.begin());
        request.length = quint8(asked.size());
        request.addTarget(uid, 0, type);
        QMetaObject::invokeMethod(&setter, [&setter, request] { setter.onSetParameterReceived(request); },
                                  Qt::QueuedConnection);
    }
    // Fixture A and its sub-device 2 over the cable, fixture B over Art-Net join the
    // identify selection.
    static SetRDMParameter identifyAAndB()
    {
        SetRDMParameter on = identifyRequest(1);
        on.addTarget(kUidA, 0, USB_CABLE);
        on.addTarget(kUidA, 2, USB_CABLE);
        on.addTarget(kUidB, 0, ETHERNET_ARTNET);
        return on;
    }
    void postIdentify(bool on)
    {
        RDM_ParametersSet *setter = m_setter.get();
        QMetaObject::invokeMethod(setter, [setter, on] { setter->onIdentifyCommandReceived(on); },
                                  Qt::QueuedConnection);
    }

    // The one record the setter sent holds the cell of the label "Spot": taken as asked
    // (nack 0), or not (its length 0).
    void compareLabelOutcome(int expectedNack)
    {
        QCOMPARE(m_recorder->records.size(), 1);
        const SetRDMParameter cell = m_recorder->records.first().modifiedParameters.value(0).value(0);
        QCOMPARE(cell.pid, RDM_Packet::swapPid(kDeviceLabel));
        QCOMPARE(cell.nack, expectedNack);
        QCOMPARE(cell.length, quint8(expectedNack ? 0 : 4));
    }

    static RDM_ParametersSet::Timings quickTimings()
    {
        RDM_ParametersSet::Timings timings;
        timings.ipv4RetryGapMs = 0;
        timings.deferred.askGapMs = 0;
        timings.deferred.ackTimerCapMs = 0;
        return timings;
    }
    void makeSetter(RDM_Communication *cable, const RDM_ParametersSet::Timings &timings)
    {
        m_setter = std::make_unique<RDM_ParametersSet>(cable, m_artnet.get(), nullptr, timings);
        m_recorder = std::make_unique<SetterRecorder>();
        connect(m_setter.get(), &RDM_ParametersSet::sendModifiedFixture, m_recorder.get(), &SetterRecorder::onModified);
        connect(m_setter.get(), &RDM_ParametersSet::removeFixture, m_recorder.get(), &SetterRecorder::onRemoved);
        connect(m_setter.get(), &RDM_ParametersSet::queuedMessageTaken, m_recorder.get(), &SetterRecorder::onTaken);
    }

private slots:
    void initTestCase() { RDM_MetaTypes::registerAll(); }

    void init()
    {
        m_usb = std::make_unique<Transport>(Transport::Link::Cable);
        m_artnet = std::make_unique<Transport>(Transport::Link::ArtNet);
        m_usb->setDefaultReply(Transport::ack());
        m_artnet->setDefaultReply(Transport::ack());
        // The fixtures hold what they take: a label read back is the one set.
        m_usb->keepSetValues();
        m_artnet->keepSetValues();
        makeSetter(m_usb.get(), quickTimings());
    }

    void cleanup()
    {
        m_usb->release();
        m_artnet->release();
        m_setter.reset();
        m_recorder.reset();
        m_usb.reset();
        m_artnet.reset();
    }

    void targetsGoOutInAscendingUidOrder()
    {
        SetRDMParameter request = labelRequest("Stage L");
        request.addTarget(kUidB, 0, USB_CABLE);
        request.addTarget(kUidA, 0, USB_CABLE);
        request.addTarget(kUidA, 1, USB_CABLE);
        post(request);
        settle();

        const auto calls = setsOf(*m_usb);
        QCOMPARE(calls.size(), 3);
        const QList<QPair<qint64, int>> expected{{kUidA, 0}, {kUidA, 1}, {kUidB, 0}};
        // Each accepted label is read back once, from the fixture that took it, before
        // the next fixture is asked.
        const auto all = m_usb->calls();
        QCOMPARE(all.size(), 6);
        for (int i = 0; i < 3; ++i) {
            const Transport::Call &get = all.at(2 * i + 1);
            QCOMPARE(all.at(2 * i).request.commandClass(), quint8(RDM_Packet::SET_COMMAND));
            QCOMPARE(get.request.commandClass(), quint8(RDM_Packet::GET_COMMAND));
            QCOMPARE(get.pid(), kDeviceLabel);
            QCOMPARE(get.uid(), expected[i].first);
            QCOMPARE(get.subDevice(), expected[i].second);
            QCOMPARE(get.data(), QByteArray());
        }
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(calls[i].uid(), expected[i].first);
            QCOMPARE(calls[i].subDevice(), expected[i].second);
            QCOMPARE(calls[i].request.commandClass(), quint8(RDM_Packet::SET_COMMAND));
            QCOMPARE(calls[i].pid(), kDeviceLabel);
            QCOMPARE(calls[i].data(), QByteArray("Stage L"));
            QCOMPARE(calls[i].thread, m_setter->workerThread());
        }
        QCOMPARE(m_recorder->records.size(), 3);
        for (int i = 0; i < 3; ++i) {
            const ModifiedFixture &record = m_recorder->records[i];
            QCOMPARE(record.devUID, expected[i].first);
            QCOMPARE(record.hasChanges, quint8(0));
            QCOMPARE(record.modifiedParameters.keys(), QList<int>{expected[i].second});
            const SetRDMParameter &cell = record.modifiedParameters.first().first();
            QCOMPARE(cell.pid, RDM_Packet::swapPid(kDeviceLabel));
            QCOMPARE(cell.nack, 0);
            QCOMPARE(cell.length, quint8(7));
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(cell.data.data()), cell.length), QByteArray("Stage L"));
        }
    }

    void replyOutcomes_data()
    {
        QTest::addColumn<QList<Transport::Reply>>("replies");
        QTest::addColumn<int>("expectedTries");
        QTest::addColumn<int>("expectedRecords");
        QTest::addColumn<int>("expectedNack");
        QTest::newRow("ack") << QList<Transport::Reply>{Transport::ack()} << 1 << 1 << 0;
        // ACK_TIMER: the fixture acts later; a fixture whose queue never brings the answer
        // did not take the value (the SET, then every ask for its queued answer).
        QTest::newRow("ack timer without a queued answer")
            << QList<Transport::Reply>{Transport::ackTimer()} << 1 + RDM_DeferredSetOutcome::Rules{}.maxAsks << 1 << 2;
        QTest::newRow("nack") << QList<Transport::Reply>{Transport::nack(0x0006)} << 1 << 1 << 1;
        // No answer to the SET is reported too (nack 2): the table then stops showing the
        // cell as waiting for the fixture and keeps the value the fixture had.
        QTest::newRow("other pid ends the target")
            << QList<Transport::Reply> {Transport::otherPid(0x00F0)} << 1 << 1 << 2;
        QTest::newRow("busy twice, then ack")
            << QList<Transport::Reply>{Transport::failure(1), Transport::failure(3), Transport::ack()} << 3 << 1 << 0;
        QTest::newRow("never answered") << QList<Transport::Reply>{Transport::failure(3)} << 10 << 1 << 2;
    }
    void replyOutcomes()
    {
        QFETCH(QList<Transport::Reply>, replies);
        QFETCH(int, expectedTries);
        QFETCH(int, expectedRecords);
        QFETCH(int, expectedNack);
        m_usb->script(kUidA, kDeviceLabel, replies, RDM_Packet::SET_COMMAND);
        SetRDMParameter request = labelRequest("Spot");
        request.addTarget(kUidA, 0, USB_CABLE);
        // the table's number of the edit: its answer names it, whatever the outcome
        request.editSequence = 41;
        post(request);
        settle();

        // Only a label the fixture took is read back, once; the other exchanges are the
        // SET's tries and the asks for its queued answer.
        int labelReads = 0;
        for (const Transport::Call &get : getsOf(*m_usb))
            labelReads += get.pid() == kDeviceLabel ? 1 : 0;
        QCOMPARE(labelReads, expectedNack ? 0 : 1);
        QCOMPARE(m_usb->callCount() - labelReads, expectedTries);
        QCOMPARE(m_recorder->records.size(), expectedRecords);
        if (expectedRecords == 0)
            return;
        const SetRDMParameter cell = m_recorder->records.first().modifiedParameters.value(0).value(0);
        QCOMPARE(cell.pid, RDM_Packet::swapPid(kDeviceLabel));
        QCOMPARE(cell.nack, expectedNack);
        QCOMPARE(cell.length, quint8(expectedNack ? 0 : 4));
        QCOMPARE(cell.data[0], quint8(expectedNack ? 0 : 'S'));
        QCOMPARE(cell.editSequence, 41u);
    }

    // A SET answered with ACK_TIMER is reported as the fixture's queued answer says, once
    // it comes; other parameters' messages that come out of the queue meanwhile are
    // handed on, never dropped.
    void ackTimerOutcomes_data()
    {
        using Deferred = FakeRdmFixture::Deferred;
        const int bound = RDM_DeferredSetOutcome::Rules{}.maxAsks;
        QTest::addColumn<Deferred>("deferred");
        QTest::addColumn<int>("emptyAsksBefore");
        QTest::addColumn<bool>("otherPidQueued");
        QTest::addColumn<bool>("abortWhileWaiting");
        QTest::addColumn<int>("expectedNack");
        QTest::addColumn<int>("expectedAsks");  // GET QUEUED_MESSAGE requests; -1: not checked
        QTest::newRow("queued ack") << Deferred::Ack << 2 << false << false << 0 << 3;
        QTest::newRow("queued nack") << Deferred::Nack << 0 << false << false << 1 << 1;
        QTest::newRow("never queued") << Deferred::Never << 0 << false << false << 2 << bound;
        QTest::newRow("queued after the bound") << Deferred::Ack << bound << false << false << 2 << bound;
        QTest::newRow("queued reply of another pid kept") << Deferred::Ack << 0 << true << false << 0 << 2;
        QTest::newRow("link aborted while waiting") << Deferred::Ack << 0 << false << true << 2 << -1;
    }
    void ackTimerOutcomes()
    {
        QFETCH(FakeRdmFixture::Deferred, deferred);
        QFETCH(int, emptyAsksBefore);
        QFETCH(bool, otherPidQueued);
        QFETCH(bool, abortWhileWaiting);
        QFETCH(int, expectedNack);
        QFETCH(int, expectedAsks);
        constexpr quint16 kQueuedMessage = 0x0020;

        FakeRdmFixture fixture(kUidA);
        // It holds the label once it took it: the read-back finds it.
        fixture.setReply(0, kDeviceLabel, QByteArray("Spot"));
        fixture.deferSet(0, kDeviceLabel, deferred, abortWhileWaiting ? 600 : 1, emptyAsksBefore, 0x0006);
        if (otherPidQueued)
            fixture.queueMessage(0, 0x00F0, QByteArray::fromHex("002A"));
        ScriptedRdmTransport cable;
        cable.addFixture(&fixture);
        // The setter goes before the link it uses, however the test ends.
        const auto dropSetter = qScopeGuard([this] { m_setter.reset(); });
        m_setter.reset();
        RDM_ParametersSet::Timings timings = quickTimings();
        // Only the abort ends a wait this long.
        timings.deferred.ackTimerCapMs = abortWhileWaiting ? 600000 : 0;
        makeSetter(&cable, timings);

        SetRDMParameter request = labelRequest("Spot");
        request.addTarget(kUidA, 0, USB_CABLE);
        request.editSequence = 42;
        post(request);
        if (abortWhileWaiting) {
            QTRY_COMPARE(cable.exchangeCount(), 1);
            m_setter->onAbortOperation(true);
            QTRY_COMPARE_WITH_TIMEOUT(m_recorder->records.size(), 1, 30000);
        }
        settle();

        compareLabelOutcome(expectedNack);
        if (QTest::currentTestFailed())
            return;
        // the answer that came out of the queue is the answer to this edit
        QCOMPARE(m_recorder->records.first().modifiedParameters.value(0).value(0).editSequence, 42u);
        const auto requests = cable.requests();
        QCOMPARE(requests.first().commandClass, quint8(RDM_Packet::SET_COMMAND));
        int asks = 0;
        for (const auto &sent : requests) {
            if (sent.wirePid != kQueuedMessage)
                continue;
            ++asks;
            QCOMPARE(sent.commandClass, quint8(RDM_Packet::GET_COMMAND));
            QCOMPARE(sent.subDevice, quint16(0));
        }
        if (expectedAsks >= 0)
            QCOMPARE(asks, expectedAsks);
        else
            QCOMPARE(asks, 0);  // the abort came during the estimate's wait
        // The other parameter's message reached the setter's hand-over, whole.
        QCOMPARE(m_recorder->taken.size(), otherPidQueued ? 1 : 0);
        if (otherPidQueued) {
            const SetterRecorder::Taken &taken = m_recorder->taken.first();
            QCOMPARE(taken.uid, kUidA);
            QCOMPARE(taken.subDevice, 0);
            QCOMPARE(RDM_Packet::swapPid(taken.reply.heldPid()), quint16(0x00F0));
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(taken.reply.parameterData()), taken.reply.pdl()),
                     QByteArray::fromHex("002A"));
        }
        QCOMPARE(fixture.queuedCount(), 0);
    }

    // The fixture takes a message from its queue when it answers: when that answer is lost
    // (late, garbled), the wait asks for the last message again and so still learns the
    // SET's outcome. A message of another parameter that comes again (the request was
    // lost, not the answer) is not handed on twice. A fixture that keeps no last message
    // is asked for the value instead: one that holds the asked value took it; otherwise
    // nothing is known and the SET stays without an answer.
    void aLostQueuedAnswerIsAskedForAgain_data()
    {
        using Deferred = FakeRdmFixture::Deferred;
        QTest::addColumn<Deferred>("deferred");
        // Per ask for the queue: '.' answered, 'r' the request lost, 'a' the answer lost,
        // 'g' the answer garbled; answered after the last one.
        QTest::addColumn<QByteArray>("fates");
        QTest::addColumn<bool>("otherPidQueued");
        QTest::addColumn<bool>("keepsLast");
        QTest::addColumn<QByteArray>("held");  // the label the fixture holds
        QTest::addColumn<int>("expectedNack");
        QTest::addColumn<QByteArray>("statuses");  // the status type of each ask, hex
        QTest::addColumn<int>("expectedTaken");
        const int bound = RDM_DeferredSetOutcome::Rules{}.maxAsks;
        const QByteArray restOfTheBound = QByteArray("04").repeated(bound - 2);
        QTest::newRow("answer lost") << Deferred::Ack << QByteArray("a") << false << true << QByteArray("Spot") << 0
                                     << QByteArray("0401") << 0;
        QTest::newRow("answer garbled") << Deferred::Ack << QByteArray("g") << false << true << QByteArray("Spot")
                                        << 0 << QByteArray("0401") << 0;
        QTest::newRow("refusal lost") << Deferred::Nack << QByteArray("a") << false << true << QByteArray("Spot") << 1
                                      << QByteArray("0401") << 0;
        QTest::newRow("answer lost twice") << Deferred::Ack << QByteArray("aa") << false << true << QByteArray("Spot")
                                           << 0 << QByteArray("040101") << 0;
        QTest::newRow("request lost") << Deferred::Ack << QByteArray("r") << false << true << QByteArray("Spot") << 0
                                      << QByteArray("040104") << 0;
        QTest::newRow("request lost after another parameter's message")
            << Deferred::Ack << QByteArray(".r") << true << true << QByteArray("Spot") << 0 << QByteArray("04040104")
            << 1;
        QTest::newRow("answer lost, no last message kept, the value held")
            << Deferred::Ack << QByteArray("a") << false << false << QByteArray("Spot") << 0
            << QByteArray("0401") + restOfTheBound << 0;
        QTest::newRow("answer lost, no last message kept, another value held")
            << Deferred::Ack << QByteArray("a") << false << false << QByteArray("Wash") << 2
            << QByteArray("0401") + restOfTheBound << 0;
    }
    void aLostQueuedAnswerIsAskedForAgain()
    {
        QFETCH(FakeRdmFixture::Deferred, deferred);
        QFETCH(QByteArray, fates);
        QFETCH(bool, otherPidQueued);
        QFETCH(bool, keepsLast);
        QFETCH(QByteArray, held);
        QFETCH(int, expectedNack);
        QFETCH(QByteArray, statuses);
        QFETCH(int, expectedTaken);
        constexpr quint16 kQueuedMessage = 0x0020;

        FakeRdmFixture fixture(kUidA);
        fixture.setReply(0, kDeviceLabel, held);
        fixture.deferSet(0, kDeviceLabel, deferred, 1, 0, 0x0006);
        fixture.setKeepsLastMessage(keepsLast);
        if (otherPidQueued)
            fixture.queueMessage(0, 0x00F0, QByteArray::fromHex("002A"));
        ScriptedRdmTransport cable;
        cable.addFixture(&fixture);
        auto asks = std::make_shared<std::atomic<int>>(0);
        cable.setBeforeExchange([&cable, fates, asks](int, const ScriptedRdmTransport::Request &request) {
            if (request.wirePid != kQueuedMessage)
                return;
            const int ask = (*asks)++;
            const char fate = ask < fates.size() ? fates.at(ask) : '.';
            if (fate == 'r')
                cable.failNext(1, RDM_Packet::ResultTimeout);
            else if (fate == 'a')
                cable.loseNextAnswers(1, RDM_Packet::ResultTimeout);
            else if (fate == 'g')
                cable.loseNextAnswers(1, RDM_Packet::ResultBadReply);
        });
        const auto dropSetter = qScopeGuard([this] { m_setter.reset(); });
        m_setter.reset();
        makeSetter(&cable, quickTimings());

        SetRDMParameter request = labelRequest("Spot");
        request.addTarget(kUidA, 0, USB_CABLE);
        post(request);
        QTRY_COMPARE_WITH_TIMEOUT(m_recorder->records.size(), 1, 30000);
        settle();

        compareLabelOutcome(expectedNack);
        if (QTest::currentTestFailed())
            return;
        QByteArray asked;
        for (const auto &sent : cable.requests())
            if (sent.wirePid == kQueuedMessage)
                asked += sent.data;
        QCOMPARE(asked.toHex(), statuses);
        QCOMPARE(m_recorder->taken.size(), expectedTaken);
    }

    // Two SETs of one parameter, both answered ACK_TIMER. When the first ask of the
    // second wait is lost on its way, the fixture asked for its last message again sends
    // the first SET's answer, which has the second's PID, sub-device and command class:
    // it is no answer to the second SET, which is reported as its own answer from the
    // queue says, or, when none comes, as unanswered (a lamp state reads back nothing).
    void anEarlierQueuedAnswerIsNotALaterSetsAnswer_data()
    {
        using Deferred = FakeRdmFixture::Deferred;
        QTest::addColumn<quint16>("wirePid");
        QTest::addColumn<QByteArray>("asked");
        QTest::addColumn<Deferred>("first");
        QTest::addColumn<Deferred>("second");
        QTest::addColumn<int>("expectedFirstNack");
        QTest::addColumn<int>("expectedSecondNack");
        const quint16 lamp = RDM_Pid::LAMP_STATE;
        QTest::newRow("earlier refusal, this one applied")
            << kDeviceLabel << QByteArray("Spot") << Deferred::Nack << Deferred::Ack << 1 << 0;
        QTest::newRow("earlier acceptance, this one never answered")
            << lamp << QByteArray(1, 1) << Deferred::Ack << Deferred::Never << 0 << 2;
        QTest::newRow("earlier acceptance, this one refused")
            << lamp << QByteArray(1, 1) << Deferred::Ack << Deferred::Nack << 0 << 1;
        QTest::newRow("both refused") << lamp << QByteArray(1, 1) << Deferred::Nack << Deferred::Nack << 1 << 1;
    }
    void anEarlierQueuedAnswerIsNotALaterSetsAnswer()
    {
        QFETCH(quint16, wirePid);
        QFETCH(QByteArray, asked);
        QFETCH(FakeRdmFixture::Deferred, first);
        QFETCH(FakeRdmFixture::Deferred, second);
        QFETCH(int, expectedFirstNack);
        QFETCH(int, expectedSecondNack);
        constexpr quint16 kQueuedMessage = 0x0020;

        FakeRdmFixture fixture(kUidA);
        fixture.setReply(0, wirePid, asked);
        fixture.deferSet(0, wirePid, first, 1, 0, 0x0006);
        ScriptedRdmTransport cable;
        cable.addFixture(&fixture);
        // The first wait's one ask is answered; the second wait's first ask is lost.
        auto asks = std::make_shared<std::atomic<int>>(0);
        cable.setBeforeExchange([&cable, asks](int, const ScriptedRdmTransport::Request &request) {
            if (request.wirePid == kQueuedMessage && (*asks)++ == 1)
                cable.failNext(1, RDM_Packet::ResultTimeout);
        });
        const auto dropSetter = qScopeGuard([this] { m_setter.reset(); });
        m_setter.reset();
        makeSetter(&cable, quickTimings());

        post(cableRequest(wirePid, asked, kUidA));
        QTRY_COMPARE_WITH_TIMEOUT(m_recorder->records.size(), 1, 30000);
        settle();
        QCOMPARE(asks->load(), 1);
        fixture.deferSet(0, wirePid, second, 1, 0, 0x0005);
        post(cableRequest(wirePid, asked, kUidA));
        QTRY_COMPARE_WITH_TIMEOUT(m_recorder->records.size(), 2, 30000);
        settle();

        QList<int> nacks;
        QList<quint16> reasons;
        for (const ModifiedFixture &record : std::as_const(m_recorder->records)) {
            const SetRDMParameter cell = record.modifiedParameters.value(0).value(0);
            QCOMPARE(cell.pid, RDM_Packet::swapPid(wirePid));
            nacks << cell.nack;
            reasons << cell.nackReason;
        }
        QCOMPARE(nacks, (QList<int>{expectedFirstNack, expectedSecondNack}));
        // A refusal carries its own SET's reason.
        QCOMPARE(reasons, (QList<quint16>{quint16(expectedFirstNack == 1 ? 0x0006 : 0),
                                          quint16(expectedSecondNack == 1 ? 0x0005 : 0)}));
        QVERIFY(asks->load() > 2);
        QVERIFY(m_recorder->taken.isEmpty());
    }

    // A fixture that takes a value into its own range or step, keeps the start of a
    // label, or ignores a choice, a counter or an output and answers ACK (or ACK_TIMER,
    // then ACK from its queue; or ACK_OVERFLOW, which a SET does not have): the cell
    // reports what the fixture holds, read back, and says it is not the value asked; a
    // fixture that holds the asked value gives a plain accepted cell.
    void acceptedValueIsWhatTheFixtureHolds_data()
    {
        QTest::addColumn<quint16>("wirePid");
        QTest::addColumn<QByteArray>("asked");
        QTest::addColumn<int>("answer");  // the SET's response type
        QTest::addColumn<QByteArray>("cell");
        QTest::addColumn<bool>("notAsAsked");
        QTest::addColumn<bool>("ignores");  // the fixture keeps its value: `cell` is unused
        const auto be16 = [](int v) { return QByteArray(1, char(v >> 8)) + QByteArray(1, char(v)); };
        // The first mode takes 16 channels.
        QTest::newRow("start address pulled into the patch")
            << quint16(0x00F0) << be16(510) << int(SimRdm::ACK) << be16(497) << true << false;
        QTest::newRow("start address as asked") << quint16(0x00F0) << be16(100) << int(SimRdm::ACK) << be16(100) << false << false;
        QTest::newRow("personality it does not have")
            << quint16(0x00E0) << QByteArray(1, 6) << int(SimRdm::ACK) << QByteArray(1, 3) << true << false;
        QTest::newRow("colour temperature rounded to its step")
            << quint16(0x8339) << be16(1050) << int(SimRdm::ACK) << be16(1100) << true << false;
        QTest::newRow("fixture id clamped after ACK_TIMER")
            << quint16(0x8003) << be16(12000) << int(SimRdm::ACK_TIMER) << be16(9999) << true << false;
        QTest::newRow("start address answered ACK_OVERFLOW")
            << quint16(0x00F0) << be16(510) << int(SimRdm::ACK_OVERFLOW) << be16(497) << true << false;
        QTest::newRow("ACK_OVERFLOW, value as asked")
            << quint16(0x00F0) << be16(100) << int(SimRdm::ACK_OVERFLOW) << be16(100) << false << false;
        const QByteArray label("Truss 2 left, spot 12");
        QTest::newRow("label shortened") << kDeviceLabel << label << int(SimRdm::ACK)
                                         << label.left(SimFixtureModels::kLabelBytes) << true << false;
        QTest::newRow("label kept whole")
            << kDeviceLabel << QByteArray("Spot 12") << int(SimRdm::ACK) << QByteArray("Spot 12") << false << false;
        QTest::newRow("label shortened after ACK_TIMER") << kDeviceLabel << label << int(SimRdm::ACK_TIMER)
                                                         << label.left(SimFixtureModels::kLabelBytes) << true << false;
        QTest::newRow("choice ignored")
            << quint16(RDM_Pid::COLOR_MODE) << QByteArray(1, 3) << int(SimRdm::ACK) << QByteArray() << true << true;
        QTest::newRow("counter ignored") << quint16(RDM_Pid::DEVICE_HOURS) << QByteArray::fromHex("0001E240")
                                         << int(SimRdm::ACK) << QByteArray() << true << true;
        QTest::newRow("DC output ignored") << quint16(RDM_Pid::DC_OUTPUT) << QByteArray::fromHex("0201")
                                           << int(SimRdm::ACK) << QByteArray() << true << true;
    }
    void acceptedValueIsWhatTheFixtureHolds()
    {
        QFETCH(quint16, wirePid);
        QFETCH(QByteArray, asked);
        QFETCH(int, answer);
        QFETCH(QByteArray, cell);
        QFETCH(bool, notAsAsked);
        QFETCH(bool, ignores);
        constexpr qint64 kUid = 0x7FF440000051LL;
        SimLinkRig rig(SimLinkRig::Link::Cable, SimRig::fastTimings(), SimArtNetRig::fastTimings());
        SimRdmResponder &fixture = rig.addFullFixture(kUid, 0, 1);
        SimFixtureModels::makeClamping(fixture);
        // A GET of a DC output names the output, as the SET's first byte does.
        const QByteArray item = wirePid == RDM_Pid::DC_OUTPUT ? asked.left(1) : QByteArray();
        if (ignores) {
            SimFixtureModels::makeIgnoring(fixture, wirePid);
            cell = SimFixtureModels::getData(fixture, 0, wirePid, item).left(asked.size());
            QCOMPARE(cell.size(), asked.size());
            QVERIFY(cell != asked);
        }
        if (answer == SimRdm::ACK_TIMER) {
            fixture.setAckTimer(wirePid, 1);
        } else if (answer == SimRdm::ACK_OVERFLOW) {
            SimRdmResponder::PidHandlers handlers = fixture.handlersOf(wirePid);
            const SimRdmResponder::Handler set = handlers.set;
            handlers.set = [set](SimRdmResponder &r, const SimRdm::Request &q) {
                SimRdmResponder::Reply reply = set(r, q);
                reply.responseType = SimRdm::ACK_OVERFLOW;
                return reply;
            };
            fixture.setHandlers(wirePid, handlers);
        }
        QVERIFY(rig.start());
        RDM_ParametersSet setter(rig.usb(), rig.artNet(), nullptr, quickTimings());
        QSignalSpy records(&setter, &RDM_ParametersSet::sendModifiedFixture);
        const SetRDMParameter request = cableRequest(wirePid, asked, kUid);
        QMetaObject::invokeMethod(
            &setter, [&setter, request] { setter.onSetParameterReceived(request); }, Qt::QueuedConnection);
        QTRY_COMPARE_WITH_TIMEOUT(records.size(), 1, 30000);
        const ModifiedFixture record = records.first().first().value<ModifiedFixture>();
        const SetRDMParameter got = record.modifiedParameters.value(0).value(0);
        QCOMPARE(got.pid, RDM_Packet::swapPid(wirePid));
        QCOMPARE(got.nack, 0);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(got.data.data()), got.length).left(cell.size()), cell);
        if (wirePid == kDeviceLabel)
            QCOMPARE(int(got.length), cell.size());
        QCOMPARE(got.notAsAsked, quint8(notAsAsked ? 1 : 0));
        std::lock_guard<std::recursive_mutex> lock(rig.mutex());
        QCOMPARE(SimFixtureModels::getData(fixture, 0, wirePid, item).left(cell.size()), cell);
    }

    // An action a fixture can be asked about afterwards is read back after its ACK: a
    // fixture that answers ACK to factory defaults and is not at its defaults, or to a
    // self-test stop and still runs one, did not do it. A started self test that no longer
    // runs may have been over at once, so the ACK stands for it. A reset has nothing to
    // ask: its ACK stands. Without the fixture's ACK (its queued answer lost, or an
    // ACK_OVERFLOW) the state alone decides, and a start it cannot show is not confirmed.
    void actionsAreReadBack_data()
    {
        QTest::addColumn<quint16>("wirePid");
        QTest::addColumn<QByteArray>("asked");
        QTest::addColumn<QString>("model");  // "takes", "ignores", "test over at once"
        QTest::addColumn<int>("selfTestBefore");  // the test running before; -1: not set
        QTest::addColumn<bool>("notAsAsked");
        QTest::addColumn<QByteArray>("cell");  // the cell's data
        QTest::addColumn<bool>("readBack");
        // How the fixture answers the SET: ACK; ACK_TIMER, then every answer to the queue
        // asks lost; or ACK_OVERFLOW, which a SET does not have.
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("expectedNack");
        const quint16 defaults = RDM_Pid::FACTORY_DEFAULTS;
        const quint16 selfTest = RDM_Pid::PERFORM_SELFTEST;
        const QByteArray at("\x01", 1);
        const QByteArray notAt("\x00", 1);
        const QByteArray start(1, 2);
        const QByteArray stop(1, 0);
        QTest::newRow("factory defaults restored")
            << defaults << QByteArray() << "takes" << -1 << false << at << true << kAck << 0;
        QTest::newRow("factory defaults acknowledged, not restored")
            << defaults << QByteArray() << "ignores" << -1 << true << notAt << true << kAck << 0;
        QTest::newRow("self test started, runs")
            << selfTest << QByteArray(1, 2) << "takes" << 0 << false << QByteArray() << true << kAck << 0;
        QTest::newRow("self test started, over at once")
            << selfTest << QByteArray(1, 2) << "test over at once" << 0 << false << QByteArray() << true << kAck << 0;
        QTest::newRow("self test stopped")
            << selfTest << QByteArray(1, 0) << "takes" << 1 << false << QByteArray() << true << kAck << 0;
        QTest::newRow("self test stop acknowledged, test runs on")
            << selfTest << QByteArray(1, 0) << "ignores" << 1 << true << QByteArray() << true << kAck << 0;
        QTest::newRow("warm reset") << quint16(RDM_Pid::RESET_DEVICE) << QByteArray(1, 1) << "takes" << -1 << false
                                    << QByteArray(1, 1) << false << kAck << 0;
        // Without the fixture's word (its queued answer lost, or an ACK_OVERFLOW) only the
        // state tells: no state, or no test running after a start (a short test may be
        // over, an ignored one never ran), confirms nothing (nack 3).
        QTest::newRow("defaults, answer lost, restored")
            << defaults << QByteArray() << "takes" << -1 << false << at << true << kLost << 0;
        QTest::newRow("defaults, answer lost, not restored")
            << defaults << QByteArray() << "ignores" << -1 << true << notAt << true << kLost << 0;
        QTest::newRow("defaults, answer lost, no state")
            << defaults << QByteArray() << "no state" << -1 << false << QByteArray() << true << kLost << 3;
        QTest::newRow("defaults, overflow, no state")
            << defaults << QByteArray() << "no state" << -1 << false << QByteArray() << true << kOverflow << 3;
        QTest::newRow("self test start, answer lost, runs")
            << selfTest << start << "takes" << 0 << false << QByteArray() << true << kLost << 0;
        QTest::newRow("self test start, answer lost, over at once")
            << selfTest << start << "test over at once" << 0 << false << QByteArray() << true << kLost << 3;
        QTest::newRow("self test start, answer lost, ignored")
            << selfTest << start << "ignores" << 0 << false << QByteArray() << true << kLost << 3;
        QTest::newRow("self test start, overflow, ignored")
            << selfTest << start << "ignores" << 0 << false << QByteArray() << true << kOverflow << 3;
        QTest::newRow("self test start, overflow, runs")
            << selfTest << start << "takes" << 0 << false << QByteArray() << true << kOverflow << 0;
        QTest::newRow("self test stop, answer lost, runs on")
            << selfTest << stop << "ignores" << 1 << true << QByteArray() << true << kLost << 0;
        // A fixture tells only whether some test runs: one that already ran before the
        // start shows nothing of the start, which the fixture may have ignored.
        QTest::newRow("self test start, answer lost, ignored, another test runs on")
            << selfTest << start << "ignores" << 1 << false << QByteArray() << true << kLost << 3;
        QTest::newRow("self test start, overflow, ignored, another test runs on")
            << selfTest << start << "ignores" << 1 << false << QByteArray() << true << kOverflow << 3;
        QTest::newRow("self test start, acknowledged, another test ran before")
            << selfTest << start << "takes" << 1 << false << QByteArray() << true << kAck << 0;
    }

    void actionsAreReadBack()
    {
        QFETCH(quint16, wirePid);
        QFETCH(QByteArray, asked);
        QFETCH(QString, model);
        QFETCH(int, selfTestBefore);
        QFETCH(bool, notAsAsked);
        QFETCH(QByteArray, cell);
        QFETCH(bool, readBack);
        QFETCH(int, answer);
        QFETCH(int, expectedNack);
        constexpr qint64 kUid = 0x7FF440000053LL;
        SimLinkRig rig(SimLinkRig::Link::Cable, SimRig::fastTimings(), SimArtNetRig::fastTimings());
        SimRdmResponder &fixture = rig.addFullFixture(kUid, 0, 1);
        if (selfTestBefore >= 0)
            fixture.device(0).values.insert(RDM_Pid::PERFORM_SELFTEST, QByteArray(1, char(selfTestBefore)));
        if (model == QLatin1String("ignores"))
            SimFixtureModels::makeIgnoring(fixture, wirePid);
        else if (model == QLatin1String("test over at once"))
            SimFixtureModels::makeSelfTestOverAtOnce(fixture);
        SimRdmResponder::PidHandlers handlers = fixture.handlersOf(wirePid);
        if (model == QLatin1String("no state"))
            handlers.get = nullptr;  // a GET is refused
        if (answer == kOverflow) {
            const SimRdmResponder::Handler set = handlers.set;
            handlers.set = [set](SimRdmResponder &r, const SimRdm::Request &q) {
                SimRdmResponder::Reply reply = set(r, q);
                reply.responseType = SimRdm::ACK_OVERFLOW;
                return reply;
            };
        } else if (answer == kLost) {
            fixture.setAckTimer(wirePid, 1, true);
            fixture.addFault(SimFault{SimFault::LoseAnswerFirstN, RDM_Pid::QUEUED_MESSAGE,
                                      RDM_DeferredSetOutcome::Rules{}.maxAsks});
        }
        if (fixture.hasPid(wirePid))
            fixture.setHandlers(wirePid, handlers);
        QVERIFY(rig.start());
        RDM_ParametersSet setter(rig.usb(), rig.artNet(), nullptr, quickTimings());
        QSignalSpy records(&setter, &RDM_ParametersSet::sendModifiedFixture);
        const SetRDMParameter request = cableRequest(wirePid, asked, kUid);
        const int getsBefore = [&] {
            std::lock_guard<std::recursive_mutex> lock(rig.mutex());
            return int(fixture.requestCount(wirePid, SimRdm::GET_COMMAND));
        }();
        QMetaObject::invokeMethod(
            &setter, [&setter, request] { setter.onSetParameterReceived(request); }, Qt::QueuedConnection);
        QTRY_COMPARE_WITH_TIMEOUT(records.size(), 1, 60000);
        const SetRDMParameter got = records.first().first().value<ModifiedFixture>().modifiedParameters.value(0).value(0);
        QCOMPARE(got.pid, RDM_Packet::swapPid(wirePid));
        QCOMPARE(got.nack, expectedNack);
        QCOMPARE(got.notAsAsked, quint8(notAsAsked ? 1 : 0));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(got.data.data()), got.length).toHex(), cell.toHex());
        std::lock_guard<std::recursive_mutex> lock(rig.mutex());
        QCOMPARE(int(fixture.requestCount(wirePid, SimRdm::GET_COMMAND)) > getsBefore, readBack);
    }

    // A fixture may run a self test until it is told to stop. A started test is followed:
    // once the fixture reports no test running, a cell of that state says it is over; a
    // test still running at the end of the following is reported so (not as done, not as
    // running for ever), and the fixture is asked no more.
    void aStartedSelfTestEndsWithAnOutcome_data()
    {
        QTest::addColumn<bool>("endless");
        QTest::newRow("over after a while") << false;
        QTest::newRow("never over") << true;
    }
    void aStartedSelfTestEndsWithAnOutcome()
    {
        QFETCH(bool, endless);
        constexpr qint64 kUid = 0x7FF440000054LL;
        const quint16 wirePid = RDM_Pid::PERFORM_SELFTEST;
        SimLinkRig rig(SimLinkRig::Link::Cable, SimRig::fastTimings(), SimArtNetRig::fastTimings());
        SimRdmResponder &fixture = rig.addFullFixture(kUid, 0, 1);
        SimFixtureModels::makeNumberedSelfTests(fixture, {{1, QStringLiteral("Lamp")}});
        QVERIFY(rig.start());
        RDM_ParametersSet::Timings timings = quickTimings();
        timings.selfTestPollMs = 20;
        timings.selfTestFollowMs = endless ? 500 : 600000;
        RDM_ParametersSet setter(rig.usb(), rig.artNet(), nullptr, timings);
        QSignalSpy records(&setter, &RDM_ParametersSet::sendModifiedFixture);
        const SetRDMParameter request = cableRequest(wirePid, QByteArray(1, 1), kUid);
        QMetaObject::invokeMethod(
            &setter, [&setter, request] { setter.onSetParameterReceived(request); }, Qt::QueuedConnection);
        QTRY_COMPARE_WITH_TIMEOUT(records.size(), 1, 60000);
        const auto cellOf = [&](int n) {
            return records.at(n).first().value<ModifiedFixture>().modifiedParameters.value(0).value(0);
        };
        QCOMPARE(cellOf(0).nack, 0);  // taken, running
        const auto gets = [&] {
            std::lock_guard<std::recursive_mutex> lock(rig.mutex());
            return int(fixture.requestCount(wirePid, SimRdm::GET_COMMAND));
        };
        QTRY_VERIFY_WITH_TIMEOUT(gets() >= 3, 60000);  // followed
        QCOMPARE(records.size(), 1);
        if (!endless) {
            std::lock_guard<std::recursive_mutex> lock(rig.mutex());
            fixture.device(0).values.insert(wirePid, QByteArray(1, '\0'));
        }
        QTRY_COMPARE_WITH_TIMEOUT(records.size(), 2, 60000);
        const SetRDMParameter end = cellOf(1);
        QCOMPARE(end.pid, RDM_Packet::swapPid(wirePid));
        if (endless) {
            QCOMPARE(end.nack, RDM_ChangeConversion::kStillRunning);
        } else {
            QCOMPARE(end.nack, 0);
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(end.data.data()), end.length), QByteArray(1, '\0'));
        }
        // The following ended with its outcome.
        const int asked = gets();
        QTest::qWait(200);
        QCOMPARE(gets(), asked);
        QCOMPARE(records.size(), 2);
    }

    void acceptedDisplayLevelIsConverted()
    {
        SetRDMParameter request;
        request.pid = RDM_Packet::swapPid(0x0501);
        request.data[0] = 255;
        request.length = 1;
        request.addTarget(kUidA, 0, USB_CABLE);
        post(request);
        settle();
        QCOMPARE(m_recorder->records.size(), 1);
        const SetRDMParameter cell = m_recorder->records.first().modifiedParameters.value(0).value(0);
        QCOMPARE(cell.data[0], quint8(0));
        QCOMPARE(cell.data[1], quint8(100));
        // the cell is as long as the percentage it holds, not as the raw byte sent
        QCOMPARE(cell.length, quint8(2));
        QCOMPARE(m_usb->calls().first().data(), QByteArray(1, char(255)));
    }

    void linkFollowsTheConnectionType()
    {
        SetRDMParameter request = labelRequest("X");
        request.addTarget(kUidA, 0, ETHERNET_ARTNET);
        request.addTarget(kUidB, 0, Fixture_ConnectionType(5));
        post(request);
        settle();
        QCOMPARE(m_usb->callCount(), 0);
        QCOMPARE(setsOf(*m_artnet).size(), 1);
        QCOMPARE(m_artnet->calls().first().uid(), kUidA);
        // B's connection type selects no link: nothing goes out for it, and its cell is
        // told so instead of waiting for an answer that cannot come.
        QCOMPARE(m_recorder->records.size(), 2);
        QCOMPARE(m_recorder->records.first().devUID, kUidA);
        QCOMPARE(m_recorder->records.first().modifiedParameters.value(0).value(0).nack, 0);
        QCOMPARE(m_recorder->records.last().devUID, kUidB);
        QCOMPARE(m_recorder->records.last().modifiedParameters.value(0).value(0).nack,
                 qint32(RDM_ChangeConversion::kNotSent));
    }

    // A fixture whose Art-Net node is known not to answer: the link sends nothing, and
    // the SET is not tried again; its cell tells that the node does not answer, not that
    // the fixture gave no answer.
    void aTargetBehindASilentNodeIsToldSoAtOnce()
    {
        Transport::Reply silent;
        silent.result = RDM_Packet::ResultNodeSilent;
        m_artnet->setDefaultReply(silent);
        SetRDMParameter request = labelRequest("X");
        request.addTarget(kUidA, 0, ETHERNET_ARTNET);
        post(request);
        settle();
        QCOMPARE(setsOf(*m_artnet).size(), 1);
        QCOMPARE(m_recorder->records.size(), 1);
        const SetRDMParameter told = m_recorder->records.first().modifiedParameters.value(0).value(0);
        QCOMPARE(told.nack, qint32(RDM_ChangeConversion::kNodeSilent));
        QCOMPARE(RDM_NackReason::outcomeText(told.nack, told.nackReason),
                 QStringLiteral("Not sent: its Art-Net node does not answer"));
    }

    // A fixture whose link is not open (the setter holds no transport for its connection
    // type): whatever the user asks of it is not sent, and each target is told so, in the
    // cell the request answers. A fixture on the open link beside it is served as ever.
    void aTargetWithoutALinkIsToldNotSent_data()
    {
        QTest::addColumn<quint16>("wirePid");
        QTest::addColumn<QByteArray>("asked");
        QTest::addColumn<quint16>("answeredPid");  // the pid of the cell that answers
        QTest::newRow("label edit") << kDeviceLabel << QByteArray("Spot") << RDM_Packet::swapPid(kDeviceLabel);
        QTest::newRow("self test") << quint16(RDM_Pid::PERFORM_SELFTEST) << QByteArray(1, char(1))
                                   << RDM_Packet::swapPid(quint16(RDM_Pid::PERFORM_SELFTEST));
        QTest::newRow("address edit") << quint16(0) << QByteArray("\x0a\x00\x00\x05\x10", 5)
                                      << quint16(SetRDMParameter::PSEUDO_PID_IPV4_ADDRESS);
    }
    void aTargetWithoutALinkIsToldNotSent()
    {
        QFETCH(quint16, wirePid);
        QFETCH(QByteArray, asked);
        QFETCH(quint16, answeredPid);
        m_setter.reset();
        m_setter = std::make_unique<RDM_ParametersSet>(m_usb.get(), nullptr, nullptr, quickTimings());
        connect(m_setter.get(), &RDM_ParametersSet::sendModifiedFixture, m_recorder.get(), &SetterRecorder::onModified);
        SetRDMParameter request = cableRequest(wirePid, asked, kUidA);
        if (wirePid == 0)
            request.pid = SetRDMParameter::PSEUDO_PID_IPV4_ADDRESS;
        request.addTarget(kUidB, 0, ETHERNET_ARTNET);
        post(request);
        settle();
        QCOMPARE(m_artnet->callCount(), 0);
        QMap<qint64, QList<SetRDMParameter>> cells;
        for (const ModifiedFixture &record : std::as_const(m_recorder->records))
            cells[record.devUID] += record.modifiedParameters.value(0);
        QVERIFY2(cells.contains(kUidB), "the fixture without a link was told nothing");
        QCOMPARE(cells.value(kUidB).size(), 1);
        const SetRDMParameter told = cells.value(kUidB).first();
        QCOMPARE(told.pid, answeredPid);
        QCOMPARE(told.nack, qint32(RDM_ChangeConversion::kNotSent));
        QCOMPARE(RDM_NackReason::outcomeText(told.nack, told.nackReason),
                 QStringLiteral("Not sent: the fixture's link is not open"));
        QVERIFY(!cells.value(kUidA).isEmpty());
        QCOMPARE(cells.value(kUidA).first().nack, 0);
        QVERIFY(!setsOf(*m_usb).isEmpty());
    }

    // The network refuses the request to the fixture's node on the spot (no route to it):
    // the request never left. The cell it answers says not sent, not that the fixture gave
    // no answer, after the same tries as any failure. A try that left and went unanswered
    // keeps it unanswered: the fixture may have it.
    void aRequestTheNetworkRefusedIsToldNotSent_data()
    {
        QTest::addColumn<quint16>("wirePid");  // 0: the address edit
        QTest::addColumn<QByteArray>("asked");
        QTest::addColumn<quint16>("answeredPid");  // the pid of the cell that answers
        QTest::addColumn<quint16>("refusedPid");   // the wire pid the network refuses
        QTest::addColumn<QList<Transport::Reply>>("replies");
        QTest::addColumn<int>("nack");
        const QList<Transport::Reply> refused{Transport::notSent()};
        const quint16 label = RDM_Packet::swapPid(kDeviceLabel);
        const quint16 selfTest = RDM_Packet::swapPid(quint16(RDM_Pid::PERFORM_SELFTEST));
        const quint16 address = quint16(SetRDMParameter::PSEUDO_PID_IPV4_ADDRESS);
        const QByteArray ipv4("\x0a\x00\x00\x05\x10", 5);
        QTest::newRow("label edit") << kDeviceLabel << QByteArray("Spot") << label << kDeviceLabel << refused
                                    << int(RDM_ChangeConversion::kSendRefused);
        QTest::newRow("label edit, one try unanswered")
            << kDeviceLabel << QByteArray("Spot") << label << kDeviceLabel
            << QList<Transport::Reply>{Transport::failure(3), Transport::notSent()} << 2;
        QTest::newRow("self test") << quint16(RDM_Pid::PERFORM_SELFTEST) << QByteArray(1, char(1)) << selfTest
                                   << quint16(RDM_Pid::PERFORM_SELFTEST) << refused
                                   << int(RDM_ChangeConversion::kSendRefused);
        QTest::newRow("address edit, its address") << quint16(0) << ipv4 << address << kStaticAddress << refused
                                                   << int(RDM_ChangeConversion::kSendRefused);
        QTest::newRow("address edit, its apply") << quint16(0) << ipv4 << address << kApply << refused
                                                 << int(RDM_ChangeConversion::kSendRefused);
    }
    void aRequestTheNetworkRefusedIsToldNotSent()
    {
        QFETCH(quint16, wirePid);
        QFETCH(QByteArray, asked);
        QFETCH(quint16, answeredPid);
        QFETCH(quint16, refusedPid);
        QFETCH(QList<Transport::Reply>, replies);
        QFETCH(int, nack);
        m_artnet->script(kUidA, refusedPid, replies);
        SetRDMParameter request = cableRequest(wirePid, asked, kUidA);
        if (wirePid == 0)
            request.pid = SetRDMParameter::PSEUDO_PID_IPV4_ADDRESS;
        request.addTarget(kUidA, 0, ETHERNET_ARTNET);
        post(request);
        settle();
        // Tried as any failure: the wire does not change.
        QCOMPARE(setsFor(*m_artnet, refusedPid).size(), RDM_ParametersSet::kMaxTries);
        QVERIFY(m_recorder->removed.isEmpty());
        QCOMPARE(m_recorder->records.size(), 1);
        const QList<SetRDMParameter> cells = m_recorder->records.first().modifiedParameters.value(0);
        QCOMPARE(cells.size(), 1);
        QCOMPARE(cells.first().pid, answeredPid);
        QCOMPARE(cells.first().nack, nack);
        if (nack == RDM_ChangeConversion::kSendRefused)
            QCOMPARE(RDM_NackReason::outcomeText(cells.first().nack, cells.first().nackReason),
                     QStringLiteral("Not sent: the fixture's link failed to send"));
    }

    // The fixture answers the SET with ACK_TIMER, and from then on the network refuses
    // every request to its node on the spot (the asks for the queued answer, the reads
    // that could tell what it holds): the SET left, so the cell does not say it was not
    // sent, nor that the fixture gave no answer, but that nothing confirmed it as the
    // link failed to send. The asks are made as for any failure. An address edit tells
    // it of either of its steps.
    void aFollowUpTheNetworkRefusedIsToldNotConfirmed_data()
    {
        QTest::addColumn<quint16>("wirePid");  // 0: the address edit
        QTest::addColumn<QByteArray>("asked");
        QTest::addColumn<quint16>("answeredPid");  // the pid of the cell that answers
        QTest::addColumn<quint16>("laterPid");     // the wire pid answered ACK_TIMER
        const quint16 address = quint16(SetRDMParameter::PSEUDO_PID_IPV4_ADDRESS);
        const QByteArray ipv4("\x0a\x00\x00\x05\x10", 5);
        QTest::newRow("label edit") << kDeviceLabel << QByteArray("Spot") << RDM_Packet::swapPid(kDeviceLabel)
                                    << kDeviceLabel;
        QTest::newRow("address edit, its address") << quint16(0) << ipv4 << address << kStaticAddress;
        QTest::newRow("address edit, its apply") << quint16(0) << ipv4 << address << kApply;
    }
    void aFollowUpTheNetworkRefusedIsToldNotConfirmed()
    {
        QFETCH(quint16, wirePid);
        QFETCH(QByteArray, asked);
        QFETCH(quint16, answeredPid);
        QFETCH(quint16, laterPid);
        m_artnet->setDefaultReply(Transport::notSent());
        // The steps before it are taken.
        if (laterPid == kApply)
            m_artnet->script(kUidA, kStaticAddress, {Transport::ack()}, RDM_Packet::SET_COMMAND);
        m_artnet->script(kUidA, laterPid, {Transport::ackTimer()}, RDM_Packet::SET_COMMAND);
        SetRDMParameter request = cableRequest(wirePid, asked, kUidA);
        if (wirePid == 0)
            request.pid = SetRDMParameter::PSEUDO_PID_IPV4_ADDRESS;
        request.addTarget(kUidA, 0, ETHERNET_ARTNET);
        post(request);
        settle();
        QCOMPARE(setsFor(*m_artnet, laterPid).size(), 1);
        QCOMPARE(m_artnet->callsFor(quint16(RDM_Pid::QUEUED_MESSAGE)).size(), RDM_DeferredSetOutcome::Rules{}.maxAsks);
        QVERIFY(m_recorder->removed.isEmpty());
        QCOMPARE(m_recorder->records.size(), 1);
        const QList<SetRDMParameter> cells = m_recorder->records.first().modifiedParameters.value(0);
        QCOMPARE(cells.size(), 1);
        QCOMPARE(cells.first().pid, answeredPid);
        QCOMPARE(RDM_NackReason::outcomeText(cells.first().nack, cells.first().nackReason),
                 QStringLiteral("Not confirmed: the fixture's link failed to send"));
    }

    // The fixture's link is stopped (RDM stopped, the hub closing) before the setter hears
    // of the stop: what the link is handed after it never leaves. The change is told as
    // one the stop ended (nack 2), as when the setter knew of the stop, never as one the
    // network refused, whether the stop came before the change, after a step the fixture
    // took, or after an ACK_TIMER while its queued answer is asked for. A link that
    // stopped itself because a write failed for good is the network's refusal, and is
    // still told so.
    void aChangeTheLinkStopEndsIsToldUnanswered_data()
    {
        QTest::addColumn<quint16>("wirePid");       // 0: the address edit
        QTest::addColumn<quint16>("stoppedAfter");  // the SET answered just before the stop; 0: none
        QTest::addColumn<bool>("ackTimer");         // that answer is ACK_TIMER (else ACK)
        QTest::addColumn<bool>("byFailedWrite");    // the link stopped itself
        QTest::addColumn<int>("nack");
        const int ended = 2;
        QTest::newRow("label edit, stopped before it") << kDeviceLabel << quint16(0) << false << false << ended;
        QTest::newRow("label edit, stopped after its ACK_TIMER")
            << kDeviceLabel << kDeviceLabel << true << false << ended;
        QTest::newRow("address edit, stopped before it") << quint16(0) << quint16(0) << false << false << ended;
        QTest::newRow("address edit, stopped after its address")
            << quint16(0) << kStaticAddress << false << false << ended;
        QTest::newRow("address edit, stopped after its address's ACK_TIMER")
            << quint16(0) << kStaticAddress << true << false << ended;
        QTest::newRow("address edit, stopped after its apply's ACK_TIMER")
            << quint16(0) << kApply << true << false << ended;
        QTest::newRow("label edit, failed for good before it")
            << kDeviceLabel << quint16(0) << false << true << int(RDM_ChangeConversion::kSendRefused);
        QTest::newRow("label edit, failed for good after its ACK_TIMER")
            << kDeviceLabel << kDeviceLabel << true << true << int(RDM_ChangeConversion::kFollowUpNotSent);
        QTest::newRow("address edit, failed for good after its address")
            << quint16(0) << kStaticAddress << false << true << int(RDM_ChangeConversion::kSendRefused);
    }
    void aChangeTheLinkStopEndsIsToldUnanswered()
    {
        QFETCH(quint16, wirePid);
        QFETCH(quint16, stoppedAfter);
        QFETCH(bool, ackTimer);
        QFETCH(bool, byFailedWrite);
        QFETCH(int, nack);
        Transport *link = m_artnet.get();
        if (stoppedAfter == kApply)
            m_artnet->script(kUidA, kStaticAddress, {Transport::ack()}, RDM_Packet::SET_COMMAND);
        if (stoppedAfter == 0) {
            link->stop(byFailedWrite);
        } else {
            link->respond(kUidA, stoppedAfter, [link, ackTimer, byFailedWrite](const RDM_Packet &request) {
                if (request.commandClass() != RDM_Packet::SET_COMMAND)
                    return Transport::failure(RDM_Packet::ResultTimeout);
                link->stop(byFailedWrite);
                return ackTimer ? Transport::ackTimer() : Transport::ack();
            });
        }
        SetRDMParameter request = labelRequest("Spot");
        if (wirePid == 0) {
            const QByteArray ipv4("\x0a\x00\x00\x05\x10", 5);
            request.pid = SetRDMParameter::PSEUDO_PID_IPV4_ADDRESS;
            std::copy(ipv4.cbegin(), ipv4.cend(), request.data.begin());
            request.length = quint8(ipv4.size());
        }
        request.addTarget(kUidA, 0, ETHERNET_ARTNET);
        post(request);
        settle();
        QVERIFY(m_recorder->removed.isEmpty());
        QCOMPARE(m_recorder->records.size(), 1);
        const QList<SetRDMParameter> cells = m_recorder->records.first().modifiedParameters.value(0);
        QCOMPARE(cells.size(), 1);
        QCOMPARE(cells.first().pid, wirePid == 0 ? quint16(SetRDMParameter::PSEUDO_PID_IPV4_ADDRESS)
                                                 : RDM_Packet::swapPid(kDeviceLabel));
        QCOMPARE(cells.first().nack, nack);
        QCOMPARE(cells.first().length, quint8(wirePid == 0 ? 1 : 0));
    }

    // The same on the Art-Net link itself: stopped (its flag up, the setter not told
    // yet), it writes none of the change's tries and the change is told as ended by the
    // stop; a node the network cannot reach while the link works on refuses them, and the
    // change is told as not sent. Nothing reaches the fixture either way.
    void aChangeOnAStoppedArtNetLinkIsToldUnanswered_data()
    {
        QTest::addColumn<bool>("stopped");  // else: the node cannot be reached
        QTest::addColumn<int>("nack");
        QTest::newRow("link stopped") << true << 2;
        QTest::newRow("node unreachable") << false << int(RDM_ChangeConversion::kSendRefused);
    }
    void aChangeOnAStoppedArtNetLinkIsToldUnanswered()
    {
        QFETCH(bool, stopped);
        QFETCH(int, nack);
        constexpr qint64 kUid = 0x7FF440000043LL;
        SimLinkRig rig(SimLinkRig::Link::ArtNet, SimRig::fastTimings(), SimArtNetRig::fastTimings(), std::nullopt,
                       SimArtNetRig::Wire::InProcess);
        rig.addFullFixture(kUid, 0, 1);
        QVERIFY(rig.start());
        SimArtNetLoopSocket *loop = rig.artNetRig->loop;
        QVERIFY(loop);
        auto *artNet = dynamic_cast<RDM_ARTNET_Communication *>(rig.artNet());
        QVERIFY(artNet);
        if (stopped)
            artNet->abortOperations();
        else
            QMetaObject::invokeMethod(loop, [loop] { loop->unreachable.insert(QStringLiteral("127.0.0.10")); },
                                      Qt::BlockingQueuedConnection);
        RDM_ParametersSet setter(rig.usb(), rig.artNet(), nullptr, quickTimings());
        QList<SetRDMParameter> told;
        connect(&setter, &RDM_ParametersSet::sendModifiedFixture, this,
                [&told](const ModifiedFixture &record) { told += record.modifiedParameters.value(0); });
        SetRDMParameter request = labelRequest("Spot");
        request.addTarget(kUid, 0, rig.announcedType());
        QMetaObject::invokeMethod(&setter, [&setter, request] { setter.onSetParameterReceived(request); },
                                  Qt::QueuedConnection);
        QTRY_COMPARE_WITH_TIMEOUT(told.size(), 1, 30000);
        QCOMPARE(told.first().nack, nack);
        QCOMPARE(artNet->isAborted(), stopped);
        std::lock_guard<std::recursive_mutex> lock(rig.mutex());
        QCOMPARE(rig.find(kUid)->requestCount(kDeviceLabel), 0);
    }

    // A universe edit for a fixture on Art-Net while the Art-Net link is not open is not
    // sent, and the table hears that, not silence.
    void aUniverseEditWithoutTheArtNetLinkIsToldNotSent()
    {
        RDM_ParametersSet setter(m_usb.get(), nullptr, nullptr, quickTimings());
        QSignalSpy answered(&setter, &RDM_ParametersSet::universeAnswered);
        QMetaObject::invokeMethod(
            &setter, [&setter] { setter.onSetUniverse(ETHERNET_ARTNET, kUidA, 4); }, Qt::QueuedConnection);
        QTRY_COMPARE_WITH_TIMEOUT(answered.size(), 1, 30000);
        QCOMPARE(answered.first().at(0).toLongLong(), kUidA);
        QCOMPARE(answered.first().at(2).toInt(), int(RDM_Communication::PortAddressAnswer::NotSent));
    }

    void anAbortBeforeTheRequestIsClearedByIt()
    {
        m_setter->onAbortOperation(false);
        SetRDMParameter request = labelRequest("X");
        request.addTarget(kUidA, 0, ETHERNET_ARTNET);
        post(request);
        settle();
        QCOMPARE(setsOf(*m_artnet).size(), 1);
        QCOMPARE(m_recorder->records.size(), 1);
    }

    void anAbortWhileTheRequestWaitsHoldsForIt()
    {
        // The setter is busy with a cable request while the next one waits in its queue.
        m_usb->hold();
        SetRDMParameter busy = labelRequest("busy");
        busy.addTarget(kUidB, 0, USB_CABLE);
        post(busy);
        QVERIFY(m_usb->waitUntilHeld(1));

        SetRDMParameter waiting = labelRequest("waits");
        waiting.addTarget(kUidA, 0, ETHERNET_ARTNET);
        post(waiting);
        m_setter->onAbortOperation(false);
        m_usb->release();
        settle();
        QCOMPARE(setsOf(*m_artnet).size(), 0);
        // The target the abort kept from its fixture is reported as not answered.
        QCOMPARE(m_recorder->records.size(), 2);
        QCOMPARE(m_recorder->records.at(0).devUID, kUidB);
        QCOMPARE(m_recorder->records.at(0).modifiedParameters.value(0).value(0).nack, 0);
        QCOMPARE(m_recorder->records.at(1).devUID, kUidA);
        QCOMPARE(m_recorder->records.at(1).modifiedParameters.value(0).value(0).nack, 2);

        // The next request after the abort goes out again.
        post(waiting);
        settle();
        QCOMPARE(setsOf(*m_artnet).size(), 1);
    }

    // A universe change waiting in the queue when RDM stops holds like a SET: no ArtAddress
    // goes to the node after the stop, and a page edit is answered as not stated, so the
    // table does not wait for it. The change after the stop goes out again.
    void anAbortWhileAUniverseChangeWaitsHoldsForIt_data()
    {
        QTest::addColumn<bool>("pageEdit");  // onSetUniverse, else onSendUniversePacket
        QTest::newRow("page edit") << true;
        QTest::newRow("ArtAddress only") << false;
    }
    void anAbortWhileAUniverseChangeWaitsHoldsForIt()
    {
        QFETCH(bool, pageEdit);
        RDM_ParametersSet *setter = m_setter.get();
        QSignalSpy answered(setter, &RDM_ParametersSet::universeAnswered);
        const auto postUniverse = [setter, pageEdit] {
            QMetaObject::invokeMethod(
                setter,
                [setter, pageEdit] {
                    if (pageEdit)
                        setter->onSetUniverse(ETHERNET_ARTNET, kUidA, 4);
                    else
                        setter->onSendUniversePacket(ETHERNET_ARTNET, kUidA, 4);
                },
                Qt::QueuedConnection);
        };
        // The setter is busy with a cable request while the universe change waits.
        m_usb->hold();
        SetRDMParameter busy = labelRequest("busy");
        busy.addTarget(kUidB, 0, USB_CABLE);
        post(busy);
        QVERIFY(m_usb->waitUntilHeld(1));
        postUniverse();
        m_setter->onAbortOperation(false);
        m_usb->release();
        // Twice: the answer of a page edit is queued behind the edit.
        settle();
        settle();
        QCOMPARE(m_artnet->artAddressCalls().size(), 0);
        QCOMPARE(answered.size(), pageEdit ? 1 : 0);
        if (pageEdit) {
            QCOMPARE(answered.first().at(0).toLongLong(), kUidA);
            QCOMPARE(answered.first().at(2).toInt(), int(RDM_Communication::PortAddressAnswer::NoAnswer));
        }

        postUniverse();
        settle();
        QCOMPARE(m_artnet->artAddressCalls(), (QList<QPair<qint64, quint16>>{{kUidA, 4}}));
        // The answer of that edit is queued behind it: it comes before the spy goes.
        settle();
    }

    void identifySelectionAndMode()
    {
        post(identifyAAndB());
        settle();
        // Mode off: only the selection grows.
        QCOMPARE(m_usb->callCount() + m_artnet->callCount(), 0);
        QCOMPARE(m_setter->identifySelection(), (QMap<qint64, QList<int>>{{kUidA, {0, 2}}, {kUidB, {0}}}));
        QVERIFY(m_recorder->records.isEmpty());

        postIdentify(true);
        postIdentify(true);  // the same mode again sends nothing
        settle();
        const auto usbCalls = setsFor(*m_usb, kIdentify);
        QCOMPARE(usbCalls.size(), 2);
        QCOMPARE(usbCalls[0].subDevice(), 0);
        QCOMPARE(usbCalls[1].subDevice(), 2);
        QCOMPARE(usbCalls[0].data(), QByteArray(1, char(1)));
        QCOMPARE(setsFor(*m_artnet, kIdentify).size(), 1);
        // Each switch the fixture answered ACK is read back once.
        QCOMPARE(m_usb->callsFor(kIdentify).size(), 4);
        QVERIFY(m_setter->isIdentifyEnabled());

        // A removed sub-device leaves the selection.
        QMetaObject::invokeMethod(m_setter.get(), [this] { m_setter->onExistingFixtureDisconnected(kUidA, 2); },
                                  Qt::QueuedConnection);
        // While the mode is on, taking a fixture out switches it off at once.
        SetRDMParameter off = identifyRequest(0);
        off.addTarget(kUidB, 0, ETHERNET_ARTNET);
        post(off);
        settle();
        QCOMPARE(m_setter->identifySelection(), (QMap<qint64, QList<int>>{{kUidA, {0}}}));
        const auto artnetCalls = setsFor(*m_artnet, kIdentify);
        QCOMPARE(artnetCalls.size(), 2);
        QCOMPARE(artnetCalls.last().data(), QByteArray(1, char(0)));
        QVERIFY(m_recorder->records.isEmpty());
    }

    // Each fixture of the selection reports whether it took the switch, both ways: fixture
    // A and its sub-device 2 over the cable, fixture B over Art-Net; B answers as the row
    // says (or has no transport at all).
    void identifySwitchReportsEachFixture_data()
    {
        QTest::addColumn<bool>("withArtNet");
        QTest::addColumn<QList<Transport::Reply>>("repliesOfB");
        QTest::addColumn<QStringList>("missed");
        QTest::addColumn<int>("triesOfB");

        const QString b = QString::number(kUidB, 16) + QStringLiteral("/0 reason %1 nack %2");
        QTest::newRow("all take it") << true << QList<Transport::Reply>{Transport::ack()} << QStringList() << 1;
        // Its queued answer never comes (the queue stays empty): whether it took the
        // switch is not known.
        QTest::newRow("ack timer") << true << QList<Transport::Reply>{Transport::ackTimer()}
                                   << QStringList{b.arg(1).arg(0)} << 1;
        Transport::Reply overflow = Transport::ack();
        overflow.responseType = RDM_Packet::RESPONSE_TYPE_ACK_OVERFLOW;
        // No answer a switch has, and no state read back.
        QTest::newRow("ack overflow") << true << QList<Transport::Reply>{overflow} << QStringList{b.arg(1).arg(0)}
                                      << 1;
        QTest::newRow("one refuses") << true << QList<Transport::Reply>{Transport::nack(0x0004)}
                                     << QStringList{b.arg(0).arg(4)} << 1;
        QTest::newRow("one silent") << true << QList<Transport::Reply>{Transport::failure(3)}
                                    << QStringList{b.arg(1).arg(0)} << RDM_ParametersSet::kMaxTries;
        QTest::newRow("answer for another PID") << true << QList<Transport::Reply>{Transport::otherPid(kDeviceLabel)}
                                                << QStringList{b.arg(1).arg(0)} << 1;
        QTest::newRow("silent, then answers") << true
                                              << QList<Transport::Reply>{Transport::failure(3), Transport::failure(3),
                                                                         Transport::ack()}
                                              << QStringList() << 3;
        QTest::newRow("no transport") << false << QList<Transport::Reply>{} << QStringList{b.arg(2).arg(0)} << 0;
        // The network refused every try on the spot: the switch never left.
        QTest::newRow("refused by the network") << true << QList<Transport::Reply>{Transport::notSent()}
                                                << QStringList{b.arg(5).arg(0)} << RDM_ParametersSet::kMaxTries;
        QTest::newRow("silent, then refused by the network")
            << true << QList<Transport::Reply>{Transport::failure(3), Transport::notSent()}
            << QStringList{b.arg(1).arg(0)} << RDM_ParametersSet::kMaxTries;
    }

    void identifySwitchReportsEachFixture()
    {
        QFETCH(bool, withArtNet);
        QFETCH(QList<Transport::Reply>, repliesOfB);
        QFETCH(QStringList, missed);
        QFETCH(int, triesOfB);

        if (!withArtNet)
            m_setter = std::make_unique<RDM_ParametersSet>(m_usb.get(), nullptr);
        if (!repliesOfB.isEmpty())
            m_artnet->script(kUidB, kIdentify, repliesOfB);
        post(identifyAAndB());
        settle();

        QSignalSpy switched(m_setter.get(), &RDM_ParametersSet::identifySwitched);
        for (bool mode : {true, false}) {
            m_artnet->clearCalls();
            if (!repliesOfB.isEmpty())
                m_artnet->script(kUidB, kIdentify, repliesOfB);
            postIdentify(mode);
            settle();
            QCOMPARE(switched.size(), 1);
            const QList<QVariant> report = switched.takeFirst();
            QCOMPARE(report.at(0).toBool(), mode);
            QCOMPARE(report.at(1).toInt(), 3);
            QCOMPARE(describe(report.at(2).value<QList<IdentifyMiss>>()), missed);
            QCOMPARE(setsFor(*m_artnet, kIdentify).size(), triesOfB);
            // The fixtures that took it are not reported.
            QCOMPARE(setsFor(*m_usb, kIdentify).size(), mode ? 2 : 4);
        }
        // The same mode again sends nothing and reports nothing.
        postIdentify(false);
        settle();
        QCOMPARE(switched.size(), 0);
    }

    // Fixture B's link is stopped (RDM stopped, the hub closing) before the setter hears of
    // the stop: a switch none of whose tries left is named not confirmed (RDM stopped
    // before it went out), one whose queued answer could not be asked for any more as
    // unanswered; neither as refused by the network, which a link that stopped itself
    // because a write failed for good still names.
    void identifySwitchTheLinkStopEndsIsNotToldRefused_data()
    {
        QTest::addColumn<bool>("afterAckTimer");  // stopped once B answered the switch ACK_TIMER
        QTest::addColumn<bool>("byFailedWrite");  // the link stopped itself
        QTest::addColumn<int>("reason");
        QTest::newRow("stopped before it") << false << false << int(IdentifyMiss::NotConfirmed);
        QTest::newRow("stopped after its ACK_TIMER") << true << false << int(IdentifyMiss::NoAnswer);
        QTest::newRow("failed for good before it") << false << true << int(IdentifyMiss::NotSent);
        QTest::newRow("failed for good after its ACK_TIMER") << true << true << int(IdentifyMiss::FollowUpNotSent);
    }
    void identifySwitchTheLinkStopEndsIsNotToldRefused()
    {
        QFETCH(bool, afterAckTimer);
        QFETCH(bool, byFailedWrite);
        QFETCH(int, reason);
        post(identifyAAndB());
        settle();
        Transport *link = m_artnet.get();
        if (afterAckTimer) {
            link->respond(kUidB, kIdentify, [link, byFailedWrite](const RDM_Packet &request) {
                if (request.commandClass() != RDM_Packet::SET_COMMAND)
                    return Transport::failure(RDM_Packet::ResultTimeout);
                link->stop(byFailedWrite);
                return Transport::ackTimer();
            });
        } else {
            link->stop(byFailedWrite);
        }
        QSignalSpy switched(m_setter.get(), &RDM_ParametersSet::identifySwitched);
        postIdentify(true);
        settle();
        QCOMPARE(switched.size(), 1);
        const QString b = QString::number(kUidB, 16) + QStringLiteral("/0 reason %1 nack 0");
        QCOMPARE(describe(switched.first().at(2).value<QList<IdentifyMiss>>()), QStringList{b.arg(reason)});
    }

    // A fixture that answers an identify switch with ACK_TIMER switches later and keeps
    // its real answer in its queue: that answer decides whether it took the switch.
    void identifySwitchAnsweredLaterIsFollowed_data()
    {
        using Deferred = FakeRdmFixture::Deferred;
        QTest::addColumn<Deferred>("deferred");
        QTest::addColumn<bool>("refusedAfterIt");  // the network refuses every request after the switch
        QTest::addColumn<QStringList>("missed");
        const QString a = QString::number(kUidA, 16) + QStringLiteral("/0 reason %1 nack %2");
        QTest::newRow("queued ack") << Deferred::Ack << false << QStringList();
        QTest::newRow("queued nack") << Deferred::Nack << false << QStringList{a.arg(0).arg(6)};
        QTest::newRow("never queued") << Deferred::Never << false << QStringList{a.arg(1).arg(0)};
        // The switch left; nothing could ask how it ended: not confirmed, not unanswered.
        QTest::newRow("asks refused by the network") << Deferred::Ack << true << QStringList{a.arg(6).arg(0)};
    }
    void identifySwitchAnsweredLaterIsFollowed()
    {
        QFETCH(FakeRdmFixture::Deferred, deferred);
        QFETCH(bool, refusedAfterIt);
        QFETCH(QStringList, missed);
        FakeRdmFixture fixture(kUidA);
        fixture.setReply(0, kIdentify, QByteArray(1, 1));
        fixture.deferSet(0, kIdentify, deferred, 1, 1, 0x0006);
        ScriptedRdmTransport cable;
        cable.addFixture(&fixture);
        if (refusedAfterIt) {
            cable.setBeforeExchange([&cable](int, const ScriptedRdmTransport::Request &request) {
                if (request.wirePid == quint16(RDM_Pid::QUEUED_MESSAGE))
                    cable.setRefuseAll(true);
            });
        }
        const auto dropSetter = qScopeGuard([this] { m_setter.reset(); });
        m_setter.reset();
        makeSetter(&cable, quickTimings());
        QSignalSpy switched(m_setter.get(), &RDM_ParametersSet::identifySwitched);
        SetRDMParameter on = identifyRequest(1);
        on.addTarget(kUidA, 0, USB_CABLE);
        post(on);
        postIdentify(true);
        settle();
        QCOMPARE(switched.size(), 1);
        const QList<QVariant> report = switched.takeFirst();
        QCOMPARE(report.at(0).toBool(), true);
        QCOMPARE(describe(report.at(2).value<QList<IdentifyMiss>>()), missed);
    }

    // A fixture that answers ACK to an identify switch and keeps the state it had (it
    // cannot identify, or ignores the switch) is named as not having taken it: the state
    // is read back once after the ACK, both when the mode switches the selection and when
    // a row is switched while the mode is on (the RDM page's and the stand-alone page's
    // highlight).
    void identifySwitchIsReadBack_data()
    {
        QTest::addColumn<bool>("ignores");
        QTest::addColumn<bool>("litBefore");
        QTest::addColumn<bool>("byRow");
        QTest::newRow("takes it") << false << false << false;
        QTest::newRow("takes it, by row") << false << true << true;
        QTest::newRow("ignores it, dark") << true << false << false;
        QTest::newRow("ignores it, lit") << true << true << false;
        QTest::newRow("ignores it, dark, by row") << true << false << true;
        QTest::newRow("ignores it, lit, by row") << true << true << true;
    }
    void identifySwitchIsReadBack()
    {
        QFETCH(bool, ignores);
        QFETCH(bool, litBefore);
        QFETCH(bool, byRow);
        constexpr qint64 kUid = 0x7FF440000052LL;
        SimLinkRig rig(SimLinkRig::Link::Cable, SimRig::fastTimings(), SimArtNetRig::fastTimings());
        SimRdmResponder &fixture = rig.addFullFixture(kUid, 0, 1);
        fixture.device(0).identify = litBefore;
        if (ignores)
            SimFixtureModels::makeIgnoring(fixture, kIdentify);
        QVERIFY(rig.start());
        RDM_ParametersSet setter(rig.usb(), rig.artNet(), nullptr, quickTimings());
        QSignalSpy switched(&setter, &RDM_ParametersSet::identifySwitched);
        const auto mode = [&setter](bool on) {
            QMetaObject::invokeMethod(&setter, [&setter, on] { setter.onIdentifyCommandReceived(on); },
                                      Qt::QueuedConnection);
        };
        const auto row = [&setter](bool on) {
            SetRDMParameter request = identifyRequest(on ? 1 : 0);
            request.addTarget(kUid, 0, USB_CABLE);
            QMetaObject::invokeMethod(&setter, [&setter, request] { setter.onSetParameterReceived(request); },
                                      Qt::QueuedConnection);
        };
        const auto settled = [&setter] {
            // Row switches are reported behind the requests queued with them.
            for (int i = 0; i < 2; ++i)
                QMetaObject::invokeMethod(&setter, [] {}, Qt::BlockingQueuedConnection);
        };
        const QString notHeld = QString::number(kUid, 16) + QStringLiteral("/0 reason 4 nack 0");
        if (byRow)
            mode(true);  // over an empty selection
        for (bool on : {true, false}) {
            switched.clear();
            if (byRow) {
                row(on);
            } else {
                if (on)
                    row(true);  // the selection, while the mode is off
                mode(on);
            }
            settled();
            QStringList missed;
            for (const QList<QVariant> &report : std::as_const(switched)) {
                QCOMPARE(report.at(0).toBool(), on);
                missed += describe(report.at(2).value<QList<IdentifyMiss>>());
            }
            QCOMPARE(missed, ignores && litBefore != on ? QStringList{notHeld} : QStringList());
            std::lock_guard<std::recursive_mutex> lock(rig.mutex());
            QCOMPARE(fixture.device(0).identify, ignores ? litBefore : on);
        }
    }

    // Rows switched while the mode is on ("Highlight All" sends every row in one request)
    // are reported together: the fixtures that did not take the switch, counted against
    // the whole selection.
    void rowSwitchesAreReportedTogether_data()
    {
        QTest::addColumn<QList<Transport::Reply>>("repliesOfA");
        QTest::addColumn<QList<Transport::Reply>>("repliesOfB");
        QTest::addColumn<QStringList>("missed");

        const QString a = QString::number(kUidA, 16) + QStringLiteral("/0 reason %1 nack %2");
        const QString b = QString::number(kUidB, 16) + QStringLiteral("/0 reason %1 nack %2");
        QTest::newRow("both take it") << QList<Transport::Reply>{Transport::ack()}
                                      << QList<Transport::Reply>{Transport::ack()} << QStringList();
        QTest::newRow("one silent") << QList<Transport::Reply>{Transport::ack()}
                                    << QList<Transport::Reply>{Transport::failure(3)} << QStringList{b.arg(1).arg(0)};
        QTest::newRow("nobody takes it") << QList<Transport::Reply>{Transport::nack(0x0004)}
                                         << QList<Transport::Reply>{Transport::failure(3)}
                                         << QStringList{a.arg(0).arg(4), b.arg(1).arg(0)};
    }

    void rowSwitchesAreReportedTogether()
    {
        QFETCH(QList<Transport::Reply>, repliesOfA);
        QFETCH(QList<Transport::Reply>, repliesOfB);
        QFETCH(QStringList, missed);

        postIdentify(true);  // the mode goes on over an empty selection
        settle();
        QSignalSpy switched(m_setter.get(), &RDM_ParametersSet::identifySwitched);
        m_usb->script(kUidA, kIdentify, repliesOfA);
        m_artnet->script(kUidB, kIdentify, repliesOfB);
        SetRDMParameter rows = identifyRequest(1);
        rows.addTarget(kUidA, 0, USB_CABLE);
        rows.addTarget(kUidB, 0, ETHERNET_ARTNET);
        post(rows);
        settle();
        settle();  // the report is queued behind the rows
        QCOMPARE(switched.size(), missed.isEmpty() ? 0 : 1);
        if (!missed.isEmpty()) {
            const QList<QVariant> report = switched.takeFirst();
            QVERIFY(report.at(0).toBool());
            QCOMPARE(report.at(1).toInt(), 2);
            QCOMPARE(describe(report.at(2).value<QList<IdentifyMiss>>()), missed);
        }

        // A row taken out while the mode is on and not switched off is reported as such.
        m_artnet->script(kUidB, kIdentify, {Transport::nack(0x0005)});
        SetRDMParameter offB = identifyRequest(0);
        offB.addTarget(kUidB, 0, ETHERNET_ARTNET);
        post(offB);
        settle();
        settle();
        QCOMPARE(switched.size(), 1);
        const QList<QVariant> report = switched.takeFirst();
        QVERIFY(!report.at(0).toBool());
        QCOMPARE(report.at(1).toInt(), 1);
        QCOMPARE(describe(report.at(2).value<QList<IdentifyMiss>>()),
                 QStringList{QString::number(kUidB, 16) + QStringLiteral("/0 reason 0 nack 5")});
    }

    void identifyOffFromAnotherThreadRunsOnTheSetters()
    {
        SetRDMParameter on = identifyRequest(1);
        on.addTarget(kUidA, 0, USB_CABLE);
        on.addTarget(kUidB, 0, ETHERNET_ARTNET);
        post(on);
        postIdentify(true);
        settle();
        m_usb->clearCalls();
        m_artnet->clearCalls();

        // What an aborting transport does on the GUI thread.
        m_setter->onIdentifyCommandReceived(false);
        settle();
        QVERIFY(!m_setter->isIdentifyEnabled());
        const auto calls = setsOf(*m_usb) + setsOf(*m_artnet);
        QCOMPARE(calls.size(), 2);
        for (const auto &call : calls) {
            QCOMPARE(call.pid(), kIdentify);
            QCOMPARE(call.data(), QByteArray(1, char(0)));
            QCOMPARE(call.thread, m_setter->workerThread());
        }

        // The hand-over with a follow-up: the follow-up runs after the identify-off went out.
        postIdentify(true);
        settle();
        m_usb->clearCalls();
        m_artnet->clearCalls();
        std::atomic<int> sentBefore{-1};
        std::atomic<QThread *> ranOn{nullptr};
        m_setter->switchIdentifyOffThen([&] {
            sentBefore = int(setsOf(*m_usb).size() + setsOf(*m_artnet).size());
            ranOn = QThread::currentThread();
        });
        settle();
        QCOMPARE(sentBefore.load(), 2);
        QCOMPARE(ranOn.load(), m_setter->workerThread());
        for (const auto &call : m_usb->calls() + m_artnet->calls())
            QCOMPARE(call.thread, m_setter->workerThread());
    }

    // The user switches identify on (and a row joins) while the setter is busy, then RDM
    // stops: the stop's identify-off is queued behind them. The fixtures are not lit
    // only to be put out a moment later while the stop waits: no identify-on goes out,
    // the page learns that RDM stopped before it did, and nothing is left lit.
    void identifyOnQueuedBeforeAStopIsNotSent()
    {
        post(identifyAAndB());
        settle();
        QSignalSpy switched(m_setter.get(), &RDM_ParametersSet::identifySwitched);
        m_usb->hold();
        SetRDMParameter busy = labelRequest("busy");
        busy.addTarget(kUidA, 0, USB_CABLE);
        post(busy);
        QVERIFY(m_usb->waitUntilHeld(1));
        postIdentify(true);
        SetRDMParameter row = identifyRequest(1);
        row.addTarget(kUidB, 1, ETHERNET_ARTNET);
        post(row);
        std::atomic<bool> offDone{false};
        m_setter->switchIdentifyOffThen([&offDone] { offDone = true; });
        m_usb->release();
        QTRY_VERIFY_WITH_TIMEOUT(offDone.load(), 30000);
        settle();
        settle();  // a row report is queued behind the rows
        for (const auto &call : m_usb->calls() + m_artnet->calls())
            QVERIFY2(call.pid() != kIdentify || call.data() != QByteArray(1, 1),
                     qPrintable(QString::number(call.uid(), 16)));
        QVERIFY(!m_setter->isIdentifyEnabled());
        // The row still joined the selection: a later switch on lights it.
        QVERIFY(m_setter->identifySelection().value(kUidB).contains(1));
        QStringList notConfirmed;
        for (const QList<QVariant> &report : std::as_const(switched)) {
            QVERIFY(report.at(0).toBool());
            notConfirmed += describe(report.at(2).value<QList<IdentifyMiss>>());
        }
        notConfirmed.sort();
        QCOMPARE(notConfirmed, (QStringList{QString::number(kUidA, 16) + QStringLiteral("/0 reason 3 nack 0"),
                                            QString::number(kUidA, 16) + QStringLiteral("/2 reason 3 nack 0"),
                                            QString::number(kUidB, 16) + QStringLiteral("/0 reason 3 nack 0")}));
    }

    void deletingTheSetterWaitsForTheExchangeUnderWay()
    {
        m_usb->hold();
        SetRDMParameter request = labelRequest("X");
        request.addTarget(kUidA, 0, USB_CABLE);
        post(request);
        QVERIFY(m_usb->waitUntilHeld(1));
        std::atomic<bool> deleted{false};
        std::thread deleter([&] {
            m_setter.reset();
            deleted = true;
        });
        QTest::qWait(100);
        QVERIFY(!deleted.load());
        m_usb->release();
        deleter.join();
        QVERIFY(deleted.load());
        QCOMPARE(setsOf(*m_usb).size(), 1);
    }

    void ipv4Change_data()
    {
        QTest::addColumn<int>("connectionType");
        QTest::addColumn<bool>("refused");
        QTest::newRow("cable") << int(USB_CABLE) << false;
        QTest::newRow("art-net") << int(ETHERNET_ARTNET) << false;
        QTest::newRow("cable, refused") << int(USB_CABLE) << true;
        QTest::newRow("art-net, refused") << int(ETHERNET_ARTNET) << true;
    }

    // An address change the fixture never answers, at either stage, is reported as such
    // (nack 2 on the address cell) on both links; the fixture keeps its place in the list.
    // A stage answered ACK_TIMER whose queued answer never comes is not answered either.
    // An address answered ACK is read back once before the apply goes out.
    void ipv4ChangeUnanswered_data()
    {
        QTest::addColumn<int>("connectionType");
        QTest::addColumn<quint16>("silentPid");
        QTest::addColumn<bool>("ackTimer");
        QTest::addColumn<int>("calls");
        const int asks = RDM_DeferredSetOutcome::Rules{}.maxAsks;
        QTest::newRow("cable, address") << int(USB_CABLE) << kStaticAddress << false << 10;
        QTest::newRow("cable, apply") << int(USB_CABLE) << kApply << false << 12;
        QTest::newRow("art-net, address") << int(ETHERNET_ARTNET) << kStaticAddress << false << 10;
        QTest::newRow("art-net, apply") << int(ETHERNET_ARTNET) << kApply << false << 12;
        QTest::newRow("cable, apply answered later, never queued")
            << int(USB_CABLE) << kApply << true << 3 + asks;
        QTest::newRow("art-net, address answered later, never queued")
            << int(ETHERNET_ARTNET) << kStaticAddress << true << 1 + asks;
    }
    void ipv4ChangeUnanswered()
    {
        QFETCH(int, connectionType);
        QFETCH(quint16, silentPid);
        QFETCH(bool, ackTimer);
        QFETCH(int, calls);
        Transport &link = connectionType == USB_CABLE ? *m_usb : *m_artnet;
        link.script(kUidA, silentPid, {ackTimer ? Transport::ackTimer() : Transport::failure(3)});
        postIpv4Change(connectionType);
        settle();

        QCOMPARE(link.callCount(), calls);
        QVERIFY(m_recorder->removed.isEmpty());
        QCOMPARE(m_recorder->records.size(), 1);
        const auto cells = m_recorder->records.first().modifiedParameters.value(0);
        QCOMPARE(cells.size(), 1);
        QCOMPARE(cells[0].pid, quint16(SetRDMParameter::PSEUDO_PID_IPV4_ADDRESS));
        QCOMPARE(cells[0].nack, 2);
    }
    void ipv4Change()
    {
        QFETCH(int, connectionType);
        QFETCH(bool, refused);
        Transport &link = connectionType == USB_CABLE ? *m_usb : *m_artnet;
        if (refused)
            link.script(kUidA, kStaticAddress, {Transport::nack(0x0006)});
        postIpv4Change(connectionType);
        settle();

        const auto calls = link.calls();
        QCOMPARE(calls.size(), refused ? 1 : 3);
        QCOMPARE(calls[0].pid(), kStaticAddress);
        QCOMPARE(calls[0].data(), QByteArray::fromHex("000000010A00000510"));
        if (!refused) {
            // The address the fixture holds is read back (its interface named) before
            // it is applied.
            QCOMPARE(calls[1].pid(), kStaticAddress);
            QCOMPARE(int(calls[1].request.commandClass()), int(RDM_Packet::GET_COMMAND));
            QCOMPARE(calls[1].data(), QByteArray::fromHex("00000001"));
            QCOMPARE(calls[2].pid(), kApply);
            QCOMPARE(calls[2].data(), QByteArray::fromHex("00000001"));
        }

        if (refused) {
            QVERIFY(m_recorder->removed.isEmpty());
            QCOMPARE(m_recorder->records.size(), 1);
            const SetRDMParameter cell = m_recorder->records.first().modifiedParameters.value(0).value(0);
            QCOMPARE(cell.pid, quint16(SetRDMParameter::PSEUDO_PID_IPV4_ADDRESS));
            QCOMPARE(cell.nack, 1);
            QCOMPARE(cell.nackReason, quint16(0x0006)); // what the fixture gave as its reason
            QCOMPARE(cell.length, quint8(1));
        } else if (connectionType == USB_CABLE) {
            QVERIFY(m_recorder->removed.isEmpty());
            QCOMPARE(m_recorder->records.size(), 1);
            const auto cells = m_recorder->records.first().modifiedParameters.value(0);
            QCOMPARE(cells.size(), 2);
            QCOMPARE(cells[0].pid, quint16(SetRDMParameter::PSEUDO_PID_IPV4_ADDRESS));
            QCOMPARE(
                QByteArray(reinterpret_cast<const char *>(cells[0].data.data()), 4), QByteArray::fromHex("0A000005"));
            QCOMPARE(cells[1].pid, quint16(SetRDMParameter::PSEUDO_PID_SUBNET_MASK));
            QCOMPARE(
                QByteArray(reinterpret_cast<const char *>(cells[1].data.data()), 4), QByteArray::fromHex("FFFF0000"));
        } else {
            QVERIFY(m_recorder->records.isEmpty());
            QCOMPARE(m_recorder->removed, QList<qlonglong>{kUidA});
        }
        // every cell of the answer, the mask read back with the address too, names the edit
        for (const ModifiedFixture &record : std::as_const(m_recorder->records))
            for (const SetRDMParameter &cell : record.modifiedParameters.value(0))
                QCOMPARE(cell.editSequence, 43u);
    }

    // ACK_OVERFLOW is no answer a SET has, and no value is read back after it (the apply
    // holds none; an address is read back only after an ACK): the change is reported
    // unanswered, the cells keep the old address, and after an unconfirmed address the
    // configuration is not applied.
    void ipv4StepAnsweredOverflowIsNoProof_data()
    {
        QTest::addColumn<int>("connectionType");
        QTest::addColumn<quint16>("wirePid");
        QTest::addColumn<int>("calls");
        QTest::newRow("cable, address") << int(USB_CABLE) << kStaticAddress << 1;
        QTest::newRow("cable, apply") << int(USB_CABLE) << kApply << 3;
        QTest::newRow("art-net, address") << int(ETHERNET_ARTNET) << kStaticAddress << 1;
        QTest::newRow("art-net, apply") << int(ETHERNET_ARTNET) << kApply << 3;
    }
    void ipv4StepAnsweredOverflowIsNoProof()
    {
        QFETCH(int, connectionType);
        QFETCH(quint16, wirePid);
        QFETCH(int, calls);
        Transport &link = connectionType == USB_CABLE ? *m_usb : *m_artnet;
        Transport::Reply overflow = Transport::ack();
        overflow.responseType = RDM_Packet::RESPONSE_TYPE_ACK_OVERFLOW;
        link.script(kUidA, wirePid, {overflow});
        postIpv4Change(connectionType);
        settle();
        QCOMPARE(link.calls().size(), calls);
        QVERIFY(m_recorder->removed.isEmpty());
        QCOMPARE(m_recorder->records.size(), 1);
        const auto cells = m_recorder->records.first().modifiedParameters.value(0);
        QCOMPARE(cells.size(), 1);
        QCOMPARE(cells[0].pid, quint16(SetRDMParameter::PSEUDO_PID_IPV4_ADDRESS));
        QCOMPARE(cells[0].nack, 2);  // unanswered
    }

    // A fixture may answer ACK to a static address and keep the one it had. The address
    // it holds is read back before the configuration is applied: one that holds another
    // address is not asked to apply (it goes on using the address it has, and stays in
    // the Art-Net list), and the row shows the address and mask it holds, marked as not
    // taken as asked. One that holds the asked address applies it as before.
    // A step answered ACK_TIMER whose queued answer is lost for good (every answer to the
    // queue asks lost) is read back the same way: the static address held before the
    // apply; after a lost apply, the address the fixture uses.
    void ipv4AddressIsReadBack_data()
    {
        QTest::addColumn<int>("link");
        QTest::addColumn<bool>("ignores");
        QTest::addColumn<quint16>("lostAnswerPid");  // the step answered later, its answer lost; 0: none
        const int cable = int(SimLinkRig::Link::Cable);
        const int artNet = int(SimLinkRig::Link::ArtNet);
        QTest::newRow("cable, takes it") << cable << false << quint16(0);
        QTest::newRow("cable, ignores it") << cable << true << quint16(0);
        QTest::newRow("art-net, takes it") << artNet << false << quint16(0);
        QTest::newRow("art-net, ignores it") << artNet << true << quint16(0);
        QTest::newRow("cable, address answer lost, takes it") << cable << false << kStaticAddress;
        QTest::newRow("cable, address answer lost, ignores it") << cable << true << kStaticAddress;
        QTest::newRow("cable, apply answer lost, takes it") << cable << false << kApply;
        QTest::newRow("art-net, address answer lost, takes it") << artNet << false << kStaticAddress;
        QTest::newRow("art-net, apply answer lost, takes it") << artNet << false << kApply;
    }
    void ipv4AddressIsReadBack()
    {
        QFETCH(int, link);
        QFETCH(bool, ignores);
        QFETCH(quint16, lostAnswerPid);
        constexpr qint64 kUid = 0x7FF440000053LL;
        const auto on = SimLinkRig::Link(link);
        SimLinkRig rig(on, SimRig::fastTimings(), SimArtNetRig::fastTimings());
        SimRdmResponder &fixture = rig.addFullFixture(kUid, 0, 1);
        if (ignores)
            SimFixtureModels::makeIgnoring(fixture, kStaticAddress);
        QByteArray heldBefore;
        QByteArray currentBefore;
        {
            std::lock_guard<std::recursive_mutex> lock(rig.mutex());
            heldBefore = SimFixtureModels::getData(fixture, 0, kStaticAddress, SimFixtureModels::interfaceId()).mid(4, 5);
            currentBefore = SimFixtureModels::currentAddress(fixture);
        }
        if (lostAnswerPid) {
            // The next request of the step (its SET) is answered later.
            fixture.setAckTimer(lostAnswerPid, 1);
            fixture.addFault(SimFault{SimFault::LoseAnswerFirstN, RDM_Pid::QUEUED_MESSAGE,
                                      RDM_DeferredSetOutcome::Rules{}.maxAsks});
        }
        const QByteArray asked = QByteArray::fromHex("C0A80714") + QByteArray(1, char(24));  // 192.168.7.20/24
        QCOMPARE(heldBefore.size(), 5);
        QVERIFY(heldBefore != asked);
        QVERIFY(rig.start());
        RDM_ParametersSet setter(rig.usb(), rig.artNet(), nullptr, quickTimings());
        QSignalSpy records(&setter, &RDM_ParametersSet::sendModifiedFixture);
        QSignalSpy removed(&setter, &RDM_ParametersSet::removeFixture);
        postIpv4ChangeTo(setter, kUid, SimLinkRig::typeOf(on), asked);
        // The Art-Net node answers through this thread's event loop: waited, not blocked.
        QTRY_COMPARE_WITH_TIMEOUT(records.size() + removed.size(), 1, 60000);
        if (lostAnswerPid) {
            std::lock_guard<std::recursive_mutex> lock(rig.mutex());
            QCOMPARE(int(fixture.requestCount(RDM_Pid::QUEUED_MESSAGE)), RDM_DeferredSetOutcome::Rules{}.maxAsks);
        }

        const auto bytes = [](const SetRDMParameter &cell) {
            return QByteArray(reinterpret_cast<const char *>(cell.data.data()), cell.length);
        };
        if (ignores) {
            QCOMPARE(removed.size(), 0);
            QCOMPARE(records.size(), 1);
            const auto cells = records.first().first().value<ModifiedFixture>().modifiedParameters.value(0);
            QCOMPARE(cells.size(), 2);
            QCOMPARE(cells[0].pid, quint16(SetRDMParameter::PSEUDO_PID_IPV4_ADDRESS));
            QCOMPARE(bytes(cells[0]), heldBefore.left(4));
            QCOMPARE(cells[1].pid, quint16(SetRDMParameter::PSEUDO_PID_SUBNET_MASK));
            const auto mask = RDM_ChangeConversion::maskFromPrefixLength(quint8(heldBefore[4]));
            QCOMPARE(bytes(cells[1]), QByteArray(reinterpret_cast<const char *>(mask.data()), 4));
            for (const SetRDMParameter &cell : cells) {
                QCOMPARE(cell.nack, 0);
                QCOMPARE(cell.notAsAsked, quint8(1));
            }
        } else if (on == SimLinkRig::Link::Cable) {
            QCOMPARE(records.size(), 1);
            const auto cells = records.first().first().value<ModifiedFixture>().modifiedParameters.value(0);
            QCOMPARE(cells.size(), 2);
            QCOMPARE(bytes(cells[0]), asked.left(4));
            QCOMPARE(cells[0].notAsAsked, quint8(0));
            QCOMPARE(cells[0].nack, 0);
            QCOMPARE(cells[1].pid, quint16(SetRDMParameter::PSEUDO_PID_SUBNET_MASK));
            QCOMPARE(cells[1].nack, 0);
        } else {
            QCOMPARE(records.size(), 0);
            QCOMPARE(removed.size(), 1);
        }
        std::lock_guard<std::recursive_mutex> lock(rig.mutex());
        // Not applied: the fixture goes on with the address it uses.
        QCOMPARE(SimFixtureModels::currentAddress(fixture), ignores ? currentBefore : asked);
    }

    // A fixture that is its own Art-Net node answers at the address it was asked to take
    // once it uses it, and no longer where the program reached it. When the apply's
    // answer is lost (its network went down first, or the answer it promised is asked
    // for at the old address), the address it uses is read back through the node at the
    // asked address: the change is applied when the fixture answers there and holds the
    // asked address. A node at the asked address that is not the fixture, or an address
    // outside the adapter's network, proves nothing: the change stays unanswered.
    void ipv4ChangeOfANodeFixtureIsReadBackWhereItMoved_data()
    {
        QTest::addColumn<QByteArray>("asked");  // address and prefix length
        QTest::addColumn<bool>("fixtureIsNode");
        QTest::addColumn<bool>("ackTimer");     // the apply answered later, at the old address
        QTest::addColumn<bool>("otherNodeThere");
        QTest::addColumn<bool>("applied");
        const QByteArray onAdapterNetwork = QByteArray::fromHex("7F000014") + QByteArray(1, char(8)); // 127.0.0.20/8
        const QByteArray elsewhere = QByteArray::fromHex("C0A80714") + QByteArray(1, char(24));      // 192.168.7.20/24
        QTest::newRow("apply answer lost, fixture moved") << onAdapterNetwork << true << false << false << true;
        QTest::newRow("apply answered later, queued answer lost, fixture moved")
            << onAdapterNetwork << true << true << false << true;
        QTest::newRow("apply answer lost, another node at the address")
            << onAdapterNetwork << false << false << true << false;
        QTest::newRow("apply answer lost, fixture moved off the adapter's network")
            << elsewhere << true << false << false << false;
    }
    void ipv4ChangeOfANodeFixtureIsReadBackWhereItMoved()
    {
        QFETCH(QByteArray, asked);
        QFETCH(bool, fixtureIsNode);
        QFETCH(bool, ackTimer);
        QFETCH(bool, otherNodeThere);
        QFETCH(bool, applied);
        constexpr qint64 kUid = 0x7FF440000061LL;
        SimLinkRig rig(SimLinkRig::Link::ArtNet, SimRig::fastTimings(), SimArtNetRig::fastTimings());
        SimRdmResponder &fixture = rig.addFullFixture(kUid, 0, 1);
        SimArtNetNode &node = *rig.node;
        if (fixtureIsNode) {
            node.becomeFixtureNode(kUid, 8);
            node.answerLostOnMove = !ackTimer;
        } else {
            // A fixture behind the node: the apply's answer is lost on the way.
            node.addFault({SimArtNetFault::Drop, RDM_ARTNET_Communication::kOpRdm, kApply, 0, 0, -1, 0});
        }
        if (ackTimer)
            fixture.setAckTimer(kApply, 1);
        QVERIFY(rig.start());
        if (otherNodeThere)
            rig.artNetRig->addNode(20, 1, 0, 0x5452, 0x77);
        // The wait for the node at the asked address ends when it answers: generous, so
        // that a slow machine's nodes are waited for.
        RDM_ParametersSet::Timings timings = quickTimings();
        timings.movedNodeWaitMs = 60000;
        RDM_ParametersSet setter(rig.usb(), rig.artNet(), nullptr, timings);
        QSignalSpy records(&setter, &RDM_ParametersSet::sendModifiedFixture);
        QSignalSpy removed(&setter, &RDM_ParametersSet::removeFixture);
        postIpv4ChangeTo(setter, kUid, ETHERNET_ARTNET, asked);
        // The nodes answer through this thread's event loop: waited, not blocked.
        QTRY_COMPARE_WITH_TIMEOUT(records.size() + removed.size(), 1, 120000);
        {
            std::lock_guard<std::recursive_mutex> lock(rig.mutex());
            QCOMPARE(SimFixtureModels::currentAddress(fixture), asked);  // it took it, in every row
        }
        if (fixtureIsNode)
            QCOMPARE(node.movedTo().value(0), QHostAddress(asked.left(4).toHex().toUInt(nullptr, 16)).toString());
        if (applied) {
            // Applied: the fixture is found again where it is now.
            QCOMPARE(removed.size(), 1);
            QCOMPARE(removed.first().first().toLongLong(), kUid);
            QCOMPARE(records.size(), 0);
            return;
        }
        QCOMPARE(removed.size(), 0);
        QCOMPARE(records.size(), 1);
        const auto cells = records.first().first().value<ModifiedFixture>().modifiedParameters.value(0);
        QCOMPARE(cells.size(), 1);
        QCOMPARE(cells[0].pid, quint16(SetRDMParameter::PSEUDO_PID_IPV4_ADDRESS));
        QCOMPARE(cells[0].nack, 2);  // unanswered
    }

    void ipv4RequestForTwoTargetsRearrangesOnce()
    {
        SetRDMParameter request;
        request.pid = SetRDMParameter::PSEUDO_PID_SUBNET_MASK;
        const quint8 address[] = {192, 168, 1, 20, 24};
        std::copy(std::begin(address), std::end(address), request.data.begin());
        request.length = 5;
        request.addTarget(kUidA, 0, USB_CABLE);
        request.addTarget(kUidB, 0, USB_CABLE);
        post(request);
        settle();
        const auto calls = setsFor(*m_usb, kStaticAddress);
        QCOMPARE(calls.size(), 2);
        for (const auto &call : calls)
            QCOMPARE(call.data(), QByteArray::fromHex("00000001C0A8011418"));
    }

    void expandIPFromSequence_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<QString>("mask");
        QTest::newRow("-3") << -3 << "0.0.0.0";
        QTest::newRow("0") << 0 << "0.0.0.0";
        QTest::newRow("1") << 1 << "128.0.0.0";
        QTest::newRow("8") << 8 << "255.0.0.0";
        QTest::newRow("20") << 20 << "255.255.240.0";
        QTest::newRow("24") << 24 << "255.255.255.0";
        QTest::newRow("31") << 31 << "255.255.255.254";
        QTest::newRow("32") << 32 << "255.255.255.255";
        QTest::newRow("40") << 40 << "255.255.255.255";
    }
    void expandIPFromSequence()
    {
        QFETCH(int, bits);
        QFETCH(QString, mask);
        QCOMPARE(m_setter->expandIPFromSequence(bits), mask);
    }

    void universeGoesToTheArtNetTransport_data()
    {
        QTest::addColumn<int>("connectionType");
        QTest::addColumn<bool>("sent");
        QTest::newRow("cable") << 0 << false;
        QTest::newRow("ethernet") << 1 << true;
        QTest::newRow("art-net") << 2 << true;
        QTest::newRow("unknown") << 5 << false;
    }
    void universeGoesToTheArtNetTransport()
    {
        QFETCH(int, connectionType);
        QFETCH(bool, sent);
        RDM_ParametersSet *setter = m_setter.get();
        QMetaObject::invokeMethod(
            setter,
            [setter, connectionType] {
                setter->onSendUniversePacket(Fixture_ConnectionType(connectionType), kUidA, 7);
            },
            Qt::QueuedConnection);
        settle();
        QCOMPARE(m_artnet->artAddressCalls().size(), sent ? 1 : 0);
        if (sent)
            QCOMPARE(m_artnet->artAddressCalls().first(), qMakePair(kUidA, quint16(7)));
        QCOMPARE(m_usb->artAddressCalls().size(), 0);
    }

    // A universe edit of the RDM page goes out as an ArtAddress and is reported as what
    // the fixture's node then states: taken, another port-address (switches), or nothing.
    // One for a port an ArtAddress cannot name (an Art-Net 3 node's fifth to eighth port)
    // does not go out, and is reported so.
    void universeEditReportsWhatTheNodeStates_data()
    {
        using Answer = RDM_Communication::PortAddressAnswer;
        QTest::addColumn<int>("node");  // personality; -1 the rig's plain node
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("stated");
        QTest::addColumn<int>("addressesSent");
        QTest::newRow("node takes it") << -1 << int(Answer::Taken) << 4 << 1;
        QTest::newRow("node ignores it") << int(SimArtNetNode::Personality::IgnoresAddress) << int(Answer::NoAnswer)
                                         << 0 << 1;
        QTest::newRow("port-address set by switches")
            << int(SimArtNetNode::Personality::FixedAddress) << int(Answer::OtherAddress) << 0 << 1;
        QTest::newRow("Art-Net 3 node, port past its first four")
            << int(SimArtNetNode::Personality::ArtNet3EightPorts) << int(Answer::Unaddressable) << 0 << 0;
    }
    void universeEditReportsWhatTheNodeStates()
    {
        QFETCH(int, node);
        QFETCH(int, answer);
        QFETCH(int, stated);
        QFETCH(int, addressesSent);
        constexpr qint64 kUid = 0x7FF440000041LL;
        SimLinkRig rig(SimLinkRig::Link::ArtNet, SimRig::fastTimings(), SimArtNetRig::fastTimings(),
                       node < 0 ? std::nullopt
                                : std::optional<SimArtNetNode::Personality>(SimArtNetNode::Personality(node)));
        rig.addFullFixture(kUid, 0, 1);
        QVERIFY(rig.start());
        RDM_ParametersSet setter(rig.usb(), rig.artNet());
        QSignalSpy answered(&setter, &RDM_ParametersSet::universeAnswered);
        QMetaObject::invokeMethod(
            &setter, [&setter] { setter.onSetUniverse(ETHERNET_ARTNET, kUid, 4); }, Qt::QueuedConnection);
        QTRY_COMPARE_WITH_TIMEOUT(answered.size(), 1, 30000);
        const QList<QVariant> args = answered.first();
        QCOMPARE(args.at(0).toLongLong(), kUid);
        QCOMPARE(args.at(1).toInt(), 4);
        QCOMPARE(args.at(2).toInt(), answer);
        if (answer != int(RDM_Communication::PortAddressAnswer::NoAnswer))
            QCOMPARE(args.at(3).toInt(), stated);
        QCOMPARE(rig.node->receivedCount(RDM_ARTNET_Communication::kOpAddress), addressesSent);
    }

    // A universe edit's wait for the node's answer ends for a fixture the program heard
    // leave: nobody waits the whole answer wait for a fixture that is gone. A fixture
    // found again afterwards is waited for as any other.
    void universeWaitEndsForAFixtureHeardLeaving_data()
    {
        QTest::addColumn<bool>("comesBack");
        QTest::addColumn<int>("answer");
        QTest::newRow("leaves during the wait") << false << int(RDM_Communication::PortAddressAnswer::NoAnswer);
        QTest::newRow("left and found again before the edit")
            << true << int(RDM_Communication::PortAddressAnswer::Taken);
    }
    void universeWaitEndsForAFixtureHeardLeaving()
    {
        QFETCH(bool, comesBack);
        QFETCH(int, answer);
        constexpr qint64 kUid = 0x7FF440000042LL;
        RDM_ARTNET_Timings timings = SimArtNetRig::fastTimings();
        timings.addressAnswerWaitMs = 60000;  // twice the checks' own deadline
        SimLinkRig rig(SimLinkRig::Link::ArtNet, SimRig::fastTimings(), timings,
                       comesBack ? std::nullopt
                                 : std::optional<SimArtNetNode::Personality>(
                                       SimArtNetNode::Personality::IgnoresAddress));
        rig.addFullFixture(kUid, 0, 1);
        QVERIFY(rig.start());
        RDM_ParametersSet setter(rig.usb(), rig.artNet());
        if (comesBack) {
            setter.fixtureLeft(kUid, 0);
            setter.fixtureFound(kUid);
        }
        QSignalSpy answered(&setter, &RDM_ParametersSet::universeAnswered);
        QMetaObject::invokeMethod(
            &setter, [&setter] { setter.onSetUniverse(ETHERNET_ARTNET, kUid, 4); }, Qt::QueuedConnection);
        QTRY_COMPARE_WITH_TIMEOUT(rig.node->receivedCount(RDM_ARTNET_Communication::kOpAddress), 1, 30000);
        if (!comesBack) {
            // A sub-device leaving is not its fixture leaving.
            setter.fixtureLeft(kUid, 1);
            QTest::qWait(200);
            QCOMPARE(answered.size(), 0);
            setter.fixtureLeft(kUid, 0);
        }
        QTRY_COMPARE_WITH_TIMEOUT(answered.size(), 1, 30000);
        QCOMPARE(answered.first().at(0).toLongLong(), kUid);
        QCOMPARE(answered.first().at(2).toInt(), answer);
    }
};

} // namespace tst_RDM_ParametersSet

using tst_RDM_ParametersSet::TestRDM_ParametersSet;
QTEST_GUILESS_MAIN(TestRDM_ParametersSet)
#include "tst_RDM_ParametersSet.moc"
