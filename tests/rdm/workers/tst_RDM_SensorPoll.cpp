/*
 * Drives an RDM_ParametersPoll against a scripted transport that plays the fixture, and checks
 * what the poller asks and what sensor records it publishes. A test fills the sensor lists, builds
 * the poller with make(), scripts the replies while registering the fixture, then triggers a read
 * on the poller's thread. Requests are counted on the transport, and published records are
 * collected by the recorder. Replies run on the poller's thread while the test body runs on the
 * main one, so values they need are copied, atomic or guarded by semaphores. Transport, poller and
 * recorder are renewed for each test row, so no counts carry over.
 */
#include <QtTest>

#include <QElapsedTimer>
#include <QSemaphore>

#include <atomic>
#include <memory>

#include "PollerRecorder.h"
#include "hub/RDM_MetaTypes.h"
#include "rdm/workers/RDM_ParametersPoll.h"
#include "ScriptedWorkerTransport.h"

// One namespace per test file: the area's test files are compiled together.
namespace tst_RDM_SensorPoll {

using Transport = ScriptedWorkerTransport;
using Recorder = PollerRecorder;

namespace {

// The three parameters a sensor read asks for: first the count, then for each sensor its
// definition and, if that was accepted, its value. The tests tell the steps apart by counting
// calls per parameter.
constexpr quint16 kDeviceInfo = 0x0060;
constexpr quint16 kSensorDefinition = 0x0200;
constexpr quint16 kSensorValue = 0x0201;
constexpr qint64 kUid = 0x7FF400000300;

// The defaults describe a temperature sensor with range 0 to 100, so a present value inside the
// range equals its percentage: 30 is shown as 30 percent. Tests change only the fields they are
// about.
struct SensorSpec
{
    int type = 0;
    int unit = 1;
    int prefix = 0;
    qint16 rangeMin = 0;
    qint16 rangeMax = 100;
    qint16 normalMin = 10;
    qint16 normalMax = 60;
    QByteArray description = "Head";
};

// Builds the definition reply: four single bytes, four 16-bit limits with the high byte first, one
// zero byte, then the description without a terminator. The default spec gives 13 bytes plus the 4
// of "Head", 17 in all.
QByteArray definition(int number, const SensorSpec &s)
{
    QByteArray d;
    d.append(char(number)).append(char(s.type)).append(char(s.unit)).append(char(s.prefix));
    // The cast to quint16 comes before the shift so that negative limits split into their two's
    // complement bytes: -20 becomes 0xFFEC, sent as FF EC.
    for (qint16 v : {s.rangeMin, s.rangeMax, s.normalMin, s.normalMax})
        d.append(char(quint16(v) >> 8)).append(char(quint16(v) & 0xFF));
    d.append(char(0));
    return d + s.description;
}

// Builds the value reply of nine bytes: sensor number, present value with the high byte first, and
// six zero bytes. The number is part of the answer, which lets a test send the data of a different
// sensor than the one asked.
QByteArray value(int number, qint16 present)
{
    QByteArray d;
    d.append(char(number)).append(char(quint16(present) >> 8)).append(char(quint16(present) & 0xFF));
    d.append(QByteArray(6, char(0)));
    return d;
}

// Only the last of the 19 bytes, the sensor count, matters here. It is a single byte, so 255 is
// the highest count a fixture can declare.
QByteArray deviceInfo(int sensors)
{
    QByteArray info(19, char(0));
    info[18] = char(sensors);
    return info;
}

} // namespace

// Each test function with a matching _data function runs once per row, with init() before and
// cleanup() after every row. The poller is not built in init() because the sensor interval differs
// from test to test.
class TestRDM_SensorPoll : public QObject
{
    Q_OBJECT
private:
    // The poller is given a raw pointer to this transport, so the transport has to be created
    // before it and outlive it.
    std::unique_ptr<Transport> m_usb;
    std::unique_ptr<RDM_ParametersPoll> m_poller;
    std::unique_ptr<Recorder> m_recorder;
    // Index in both lists is the sensor number the fixture is asked for. They are read when
    // fixtureWithSensors() runs; later changes do not reach replies already scripted.
    QList<SensorSpec> m_specs;
    QList<qint16> m_values;
    // Atomic because the test body changes it while the reply, run on the poller's thread, reads
    // it.
    std::atomic<int> m_changingValue{0};

    // Builds poller and recorder on the transport from init(). A sensor interval of 60000 ms
    // leaves a test with the one read it triggers; 20 ms lets it watch repeated reads.
    void make(int sensorIntervalMs)
    {
        RDM_ParametersPoll::Timings timings;
        // A minute each, far longer than these tests normally take, so that the other timed work
        // does not add requests to the counts.
        timings.pollIntervalMs = 60000;
        timings.newFixtureWindowMs = 60000;
        timings.sensorIntervalMs = sensorIntervalMs;
        m_poller = std::make_unique<RDM_ParametersPoll>(m_usb.get(), nullptr, nullptr, timings);
        m_recorder = std::make_unique<Recorder>(m_poller.get());
        // The poller has to be on the RDM page for sensor reading: changing to another page ends
        // it, as pausingStopsTheTimer() shows.
        m_poller->onUpdateCurrentPage(Main_PageNames::RDM);
    }
    // Scripts the sensors of m_specs / m_values and registers the fixture.
    void fixtureWithSensors(qint64 uid = kUid)
    {
        m_usb->script(uid, kDeviceInfo, {Transport::ack(deviceInfo(int(m_specs.size())))});
        // The replies capture copies, not the members. A test can therefore refill m_specs for a
        // second fixture without changing the answers of the first, and the poller's thread never
        // reads a list the test is writing.
        const QList<SensorSpec> specs = m_specs;
        const QList<qint16> values = m_values;
        m_usb->respond(uid, kSensorDefinition, [specs](const RDM_Packet &request) {
            // The first request byte is the sensor number, counted from 0. QList::value() yields a
            // default entry past the end, so a number beyond the lists gets a default sensor
            // rather than an out-of-range access.
            const int n = request.parameterData()[0];
            return Transport::ack(definition(n, specs.value(n)));
        });
        m_usb->respond(uid, kSensorValue, [values](const RDM_Packet &request) {
            const int n = request.parameterData()[0];
            return Transport::ack(value(n, values.value(n)));
        });
        Recorder::registerFixture(m_poller.get(), Recorder::fixture(uid, 0, USB_CABLE));
    }
    // Runs the read on the poller's thread, where its timers live. Many tests compare counts and
    // records directly after this call, so they rely on the first read being finished when it
    // returns.
    void trigger(qint64 uid = kUid)
    {
        RDM_ParametersPoll *poller = m_poller.get();
        Recorder::onPollerThread(poller, [poller, uid] { poller->onFixtureSensorDataFetchTriggered(uid); });
    }

private slots:
    // Qt can pass custom types through queued signals between threads only once they are
    // registered, so this runs once, before the first poller exists.
    void initTestCase() { RDM_MetaTypes::registerAll(); }

    void init()
    {
        m_usb = std::make_unique<Transport>(Transport::Link::Cable);
        m_specs.clear();
        m_values.clear();
    }

    // The poller goes first because it works with the transport through a raw pointer; destroying
    // the transport earlier would leave its thread with a dangling one.
    void cleanup()
    {
        m_poller.reset();
        m_recorder.reset();
        m_usb.reset();
    }

    void oneSensorsTexts_data()
    {
        QTest::addColumn<int>("present");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("percentage");
        // All rows use range 0 to 100 and normal 10 to 60. Only values strictly inside normal are
        // green: 10 sits on the limit and is already orange, as is 75, above 60 but within range.
        // Outside the range it is red and the percentage is held at the nearest end: 120 gives
        // 100, -20 gives 0.
        QTest::newRow("inside normal") << 30 << "green" << "30";
        QTest::newRow("at normal minimum") << 10 << "orange" << "10";
        QTest::newRow("inside range") << 75 << "orange" << "75";
        QTest::newRow("above range") << 120 << "red" << "100";
        QTest::newRow("below range") << -20 << "red" << "0";
    }
    void oneSensorsTexts()
    {
        QFETCH(int, present);
        QFETCH(QString, status);
        QFETCH(QString, percentage);
        make(60000);
        m_specs = {SensorSpec{}};
        m_values = {qint16(present)};
        fixtureWithSensors();
        trigger();
        // With a single sensor the whole first read yields one record; there is no separate
        // closing record.
        QCOMPARE(m_recorder->sensors.size(), 1);
        const Sensors s = m_recorder->sensors.first();
        QCOMPARE(s.devUID, kUid);
        QCOMPARE(s.sensorCount, quint8(1));
        // The shown number starts at 1, while the request for the same sensor carries 0, as the
        // check on the request data below confirms.
        QCOMPARE(s.names, QStringList{"Sensor 1: TEMPERATURE - Head"});
        QCOMPARE(s.types, QStringList{"TEMPERATURE"});
        QCOMPARE(s.values, QStringList{QString::number(present) + "(deg)C"});
        QCOMPARE(s.minValues, QStringList{"0(deg)C"});
        QCOMPARE(s.maxValues, QStringList{"100(deg)C"});
        QCOMPARE(s.normalStates, QStringList{status});
        QCOMPARE(s.percentages, QStringList{percentage});
        // All requests went to the root device, one definition and one value.
        QCOMPARE(m_usb->callsFor(kSensorDefinition).size(), 1);
        QCOMPARE(m_usb->callsFor(kSensorValue).first().data(), QByteArray(1, char(0)));
        QCOMPARE(m_usb->callsFor(kSensorValue).first().subDevice(), 0);
    }

    void unitsPrefixesAndErrors_data()
    {
        QTest::addColumn<int>("unit");
        QTest::addColumn<int>("prefix");
        QTest::addColumn<int>("rangeMin");
        QTest::addColumn<int>("rangeMax");
        QTest::addColumn<int>("present");
        QTest::addColumn<QStringList>("texts");  // value, minimum, maximum, percentage
        // The prefix scales the three texts, not the percentage: 12000 milli is shown as 12V, and
        // 12000 of 24000 is 50 percent.
        QTest::newRow("volts, milli") << 0x02 << 0x03 << 0 << 24000 << 12000
                                      << QStringList{"12V", "0V", "24V", "50"};
        // Scaling upwards: 5 with the kilo prefix becomes 5000kg, and the maximum of 10 becomes
        // 10000kg.
        QTest::newRow("kilogram, kilo") << 0x0B << 0x13 << 0 << 10 << 5
                                        << QStringList{"5000kg", "0kg", "10000kg", "50"};
        QTest::newRow("no unit") << 0x00 << 0x00 << 0 << 10 << 4 << QStringList{"4", "0", "10", "40"};
        // Without a known multiplier no number can be given, so value and both limits carry the
        // error text and the percentage stays empty.
        QTest::newRow("prefix without multiplier") << 0x01 << 0x0B << 0 << 100 << 50
                                                   << QStringList{"Convert Error", "Convert Error", "Convert Error", ""};
        // An unknown unit does not lose the reading: the number is kept and the unit's code is
        // shown in place of a symbol.
        QTest::newRow("unit without symbol") << 0x40 << 0x00 << 0 << 100 << 50
                                             << QStringList{"50(unit 0x40)", "0(unit 0x40)", "100(unit 0x40)", "50"};
        // Minimum equals maximum, so present minus minimum over the width of the range would
        // divide zero by zero. The expected result is a full 100.
        QTest::newRow("empty range") << 0x01 << 0x00 << 50 << 50 << 50
                                     << QStringList{"50(deg)C", "50(deg)C", "50(deg)C", "100"};
    }
    void unitsPrefixesAndErrors()
    {
        QFETCH(int, unit);
        QFETCH(int, prefix);
        QFETCH(int, rangeMin);
        QFETCH(int, rangeMax);
        QFETCH(int, present);
        QFETCH(QStringList, texts);
        make(60000);
        SensorSpec spec;
        spec.unit = unit;
        spec.prefix = prefix;
        spec.rangeMin = qint16(rangeMin);
        spec.rangeMax = qint16(rangeMax);
        m_specs = {spec};
        m_values = {qint16(present)};
        fixtureWithSensors();
        trigger();
        QCOMPARE(m_recorder->sensors.size(), 1);
        const Sensors s = m_recorder->sensors.first();
        // value(0) returns an empty string for a missing entry, so a list that came out empty
        // fails the comparison instead of stopping the test program on an index assertion.
        QCOMPARE((QStringList{s.values.value(0), s.minValues.value(0), s.maxValues.value(0), s.percentages.value(0)}),
                 texts);
    }

    // Checks that counters and other sensors each have their own numbering from 1. The fixture's
    // third sensor, number 2 on the wire, is therefore shown as "Sensor 1".
    void countersAndSensorsAreNumberedApart()
    {
        make(60000);
        SensorSpec counter;
        counter.type = 0x20;
        counter.unit = 0;
        counter.description = "Strikes";
        SensorSpec second = counter;
        second.description = "Hours";
        SensorSpec temperature;
        temperature.description = "Base";
        m_specs = {counter, second, temperature};
        m_values = {3, 4, 30};
        fixtureWithSensors();
        trigger();
        // Each sensor is published as it is read.
        QCOMPARE(m_recorder->sensors.size(), 3);
        // Records are cumulative: the last one holds all three sensors, with every list indexed by
        // the fixture's sensor number and kept at the same length.
        const Sensors s = m_recorder->sensors.last();
        QCOMPARE(s.sensorCount, quint8(3));
        QCOMPARE(s.names, (QStringList{"Counter 1: COUNTER - Strikes", "Counter 2: COUNTER - Hours",
                                       "Sensor 1: TEMPERATURE - Base"}));
        QCOMPARE(s.types, (QStringList{"COUNTER", "COUNTER", "TEMPERATURE"}));
        QCOMPARE(s.values, (QStringList{"3", "4", "30(deg)C"}));
        for (const QStringList &list : {s.minValues, s.maxValues, s.normalStates, s.percentages})
            QCOMPARE(list.size(), 3);
        // A view that opens later can fetch the state instead of waiting for a signal, so the
        // stored data has to match what was published last.
        QCOMPARE(m_poller->sensorData(), s);
    }

    // Reads the same sensor every 20 ms and checks that only a changed reading produces a new
    // record.
    void publishedOnlyWhenChanged()
    {
        make(20);
        m_specs = {SensorSpec{}};
        m_usb->script(kUid, kDeviceInfo, {Transport::ack(deviceInfo(1))});
        m_usb->respond(
            kUid, kSensorDefinition, [](const RDM_Packet &) { return Transport::ack(definition(0, SensorSpec {})); });
        // Scripted by hand because fixtureWithSensors() freezes the values it is given, while here
        // the answer must follow m_changingValue between reads.
        m_usb->respond(kUid, kSensorValue,
                       [this](const RDM_Packet &) { return Transport::ack(value(0, qint16(m_changingValue.load()))); });
        m_changingValue = 30;
        Recorder::registerFixture(m_poller.get(), Recorder::fixture(kUid, 0, USB_CABLE));
        trigger();
        // A fourth value request means at least three earlier readings of 30 are done. Posted
        // events are then delivered, so that a surplus record still in the queue would be counted.
        QTRY_VERIFY(m_usb->callsFor(kSensorValue).size() >= 4);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(m_recorder->sensors.size(), 1);
        QCOMPARE(m_usb->callsFor(kDeviceInfo).size(), 1);  // the count is known after the first read

        // From 30 to 75 both text and state change, green to orange, so exactly one further record
        // is due.
        m_changingValue = 75;
        QTRY_COMPARE(m_recorder->sensors.size(), 2);
        QCOMPARE(m_recorder->sensors.last().values, QStringList{"75(deg)C"});
        QCOMPARE(m_recorder->sensors.last().normalStates, QStringList{"orange"});
    }

    void aFixtureWithoutSensorsIsAskedForItsCountAgain()
    {
        // A count of zero is not kept as final: the timer stays active and asks for device info
        // every interval, while publishedOnlyWhenChanged() shows that a count above zero is asked
        // only once.
        make(20);
        fixtureWithSensors();  // no sensors
        trigger();
        QTRY_VERIFY(m_usb->callsFor(kDeviceInfo).size() >= 3);
        QCOMPARE(m_usb->callsFor(kSensorDefinition).size(), 0);
        QCoreApplication::sendPostedEvents();
        // Told once, so that the sensor view can say "no sensors" rather than wait.
        QCOMPARE(m_recorder->sensors.size(), 1);
        const Sensors told = m_recorder->sensors.first();
        QCOMPARE(told.readState, SensorReadState::NoSensors);
        QCOMPARE(told.devUID, kUid);
        QCOMPARE(told.sensorCount, quint8(0));
        QVERIFY(told.names.isEmpty());
        QVERIFY(m_poller->isSensorTimerActive());
    }

    // Reading that cannot go on ends, tells the view why and asks nothing more.
    void readingEndsWithAToldState_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<int>("state");
        // The state travels as int so that the table needs no column of the enum type.
        QTest::newRow("fixture never registered") << "unregistered" << int(SensorReadState::Unreachable);
        QTest::newRow("fixture gone while reading") << "removed" << int(SensorReadState::Unreachable);
        QTest::newRow("fixture stops answering") << "silent" << int(SensorReadState::Stopped);
        QTest::newRow("its Art-Net node known silent") << "node silent" << int(SensorReadState::NodeSilent);
        QTest::newRow("page change pauses polling") << "paused" << int(SensorReadState::Stopped);
    }
    void readingEndsWithAToldState()
    {
        QFETCH(QString, cause);
        QFETCH(int, state);
        make(20);
        m_specs = {SensorSpec{}};
        m_values = {30};
        if (cause != "unregistered")
            fixtureWithSensors();
        // The unregistered row uses an identifier no fixture was registered with. The record must
        // still name it, so that a view can match the message to its choice.
        trigger(cause == "unregistered" ? kUid + 7 : kUid);
        RDM_ParametersPoll *poller = m_poller.get();
        if (cause == "removed") {
            // Waiting for a second value request ensures that reading was running normally before
            // it is disturbed, so the row tests the end of a running read and not a failed start.
            QTRY_VERIFY(m_usb->callsFor(kSensorValue).size() >= 2);
            Recorder::onPollerThread(poller, [poller] { poller->onExistingFixtureDisconnected(kUid); });
        } else if (cause == "silent") {
            QTRY_VERIFY(m_usb->callsFor(kSensorValue).size() >= 2);
            m_usb->respond(kUid, kSensorValue, [](const RDM_Packet &) { return Transport::failure(3); });
        } else if (cause == "node silent") {
            QTRY_VERIFY(m_usb->callsFor(kSensorValue).size() >= 2);
            m_usb->respond(kUid, kSensorValue,
                           [](const RDM_Packet &) { return Transport::failure(RDM_Packet::ResultNodeSilent); });
        } else if (cause == "paused") {
            poller->onUpdateCurrentPage(Main_PageNames::SYSTEM);
        }
        // The silent row ends only after repeated failed tries, hence the long limit; the other
        // rows normally finish much sooner.
        QTRY_VERIFY_WITH_TIMEOUT(!poller->isSensorTimerActive(), 20000);
        QCoreApplication::sendPostedEvents();
        QVERIFY(!m_recorder->sensors.isEmpty());
        QCOMPARE(int(m_recorder->sensors.last().readState), state);
        QCOMPARE(m_recorder->sensors.last().devUID, cause == "unregistered" ? kUid + 7 : kUid);
        // The count is taken once the timer is off. The 100 ms that follow would hold about five
        // intervals of 20 ms, enough for a forgotten timer to show itself.
        const int calls = m_usb->callCount();
        QTest::qWait(100);
        QCOMPARE(m_usb->callCount(), calls);
    }

    // The first read ends with the last sensor the fixture counts, answered or not.
    void theEndOfTheFirstReadIsTold_data()
    {
        QTest::addColumn<int>("refused");  // the definition refused, -1 for none
        QTest::addColumn<int>("records");
        // Both rows expect two records for different reasons. With both sensors read, the second
        // sensor's record also closes the read; with sensor 1 refused, the second record carries
        // only the end. A refused number of -1 matches no sensor.
        QTest::newRow("every sensor read") << -1 << 2;
        QTest::newRow("the last one refused") << 1 << 2;
    }
    void theEndOfTheFirstReadIsTold()
    {
        QFETCH(int, refused);
        QFETCH(int, records);
        make(60000);
        m_specs = {SensorSpec{}, SensorSpec{}};
        m_values = {30, 40};
        fixtureWithSensors();
        const QList<SensorSpec> specs = m_specs;
        // Replaces the definition reply set by fixtureWithSensors(). This has to happen before
        // trigger(), which runs the read.
        m_usb->respond(kUid, kSensorDefinition, [=](const RDM_Packet &request) {
            const int n = request.parameterData()[0];
            return n == refused ? Transport::nack(0x0006) : Transport::ack(definition(n, specs.value(n)));
        });
        trigger();
        QCOMPARE(m_recorder->sensors.size(), records);
        QCOMPARE(m_recorder->sensors.first().readState, SensorReadState::Reading);
        QCOMPARE(m_recorder->sensors.last().readState, SensorReadState::Read);
    }

    // What a fixture declares is checked before it is shown: the definition or value
    // of another sensor is not taken for the one asked, and a fixture counting many
    // sensors it does not define is asked their definitions once, not on every read.
    void answersForAnotherSensorAreNotTaken_data()
    {
        QTest::addColumn<int>("wrongPid");
        QTest::newRow("definition") << int(kSensorDefinition);
        QTest::newRow("value") << int(kSensorValue);
    }
    void answersForAnotherSensorAreNotTaken()
    {
        QFETCH(int, wrongPid);
        make(60000);
        SensorSpec first;
        first.description = "Head";
        SensorSpec second;
        second.description = "Base";
        m_specs = {first, second};
        m_values = {30, 40};
        fixtureWithSensors();
        const QList<SensorSpec> specs = m_specs;
        const QList<qint16> values = m_values;
        // Sensor 1 is always answered with sensor 0's data.
        m_usb->respond(kUid, quint16(wrongPid), [=](const RDM_Packet &) {
            return wrongPid == kSensorValue ? Transport::ack(value(0, values.value(0)))
                                            : Transport::ack(definition(0, specs.value(0)));
        });
        trigger();
        QVERIFY(!m_recorder->sensors.isEmpty());
        const Sensors s = m_recorder->sensors.last();
        QCOMPARE(s.names.value(0), QStringLiteral("Sensor 1: TEMPERATURE - Head"));
        QCOMPARE(s.values.value(0), QStringLiteral("30(deg)C"));
        // Sensor 1 must show neither name nor value. In the "value" row its definition was
        // correct, yet the name stays empty too: a sensor is shown only once both answers are
        // accepted. value(1) covers a missing and an empty entry alike.
        QCOMPARE(s.names.value(1), QString());
        QCOMPARE(s.values.value(1), QString());
        // One request for sensor 0, whose answer is right, plus the limited number of tries for
        // sensor 1. The limit keeps a fixture that answers wrongly from holding the read forever.
        QVERIFY(m_usb->callsFor(quint16(wrongPid)).size() <= 1 + m_poller->timings().maxForeignReplies);
        // A reply for the wrong sensor is still a reply, so it must not add up to the silence that
        // pauses polling.
        QVERIFY(!m_poller->isPollPaused());
    }

    void refusedDefinitionsAreAskedOnce()
    {
        make(20);
        m_specs = {SensorSpec{}, SensorSpec{}};
        m_values = {30, 40};
        fixtureWithSensors();
        // Raises the declared count from 2 to 255 while only sensors 0 and 1 have definitions; the
        // other 253 are refused by the reply below.
        m_usb->script(kUid, kDeviceInfo, {Transport::ack(deviceInfo(255))});
        const QList<SensorSpec> specs = m_specs;
        m_usb->respond(kUid, kSensorDefinition, [=](const RDM_Packet &request) {
            const int n = request.parameterData()[0];
            return n < 2 ? Transport::ack(definition(n, specs.value(n))) : Transport::nack(0x0006);
        });
        // The first read's requests are counted on the poller's thread before it goes
        // back to its event loop: the next read, 20 ms later, cannot have begun yet.
        RDM_ParametersPoll *poller = m_poller.get();
        Transport *usb = m_usb.get();
        qsizetype definitions = 0;
        qsizetype values = 0;
        // The locals are captured by reference, which is valid because onPollerThread() returns
        // only after the function has run.
        Recorder::onPollerThread(poller, [&] {
            poller->onFixtureSensorDataFetchTriggered(kUid);
            definitions = usb->callsFor(kSensorDefinition).size();
            values = usb->callsFor(kSensorValue).size();
        });
        // Every counted sensor is asked for its definition once, 255 requests, but only the two
        // that were defined are asked for a value.
        QCOMPARE(definitions, qsizetype(255));
        QCOMPARE(values, qsizetype(2));
        // Each read asks two values, so six mean a third read is under way. The definition count
        // must still be 255: refusals are remembered between reads.
        QTRY_VERIFY_WITH_TIMEOUT(m_usb->callsFor(kSensorValue).size() >= 6, 20000);
        QCOMPARE(m_usb->callsFor(kSensorDefinition).size(), 255);
        QCOMPARE(m_recorder->sensors.last().readState, SensorReadState::Read);
        QCOMPARE(m_recorder->sensors.last().names.value(1), QStringLiteral("Sensor 2: TEMPERATURE - Head"));
    }

    void pausingStopsTheTimer()
    {
        make(20);
        m_specs = {SensorSpec{}};
        m_values = {30};
        fixtureWithSensors();
        trigger();
        QVERIFY(m_poller->isSensorTimerActive());
        m_poller->onUpdateCurrentPage(Main_PageNames::SYSTEM);
        // Waits instead of checking at once, since the page change may take effect on the poller's
        // thread a little later. The call count is taken only after the timer is off, or a last
        // read could still raise it.
        QTRY_VERIFY(!m_poller->isSensorTimerActive());
        const int calls = m_usb->callCount();
        // Coming back does not resume reading; a new trigger does.
        m_poller->onUpdateCurrentPage(Main_PageNames::RDM);
        QTest::qWait(100);
        QCOMPARE(m_usb->callCount(), calls);
        trigger();
        QVERIFY(m_poller->isSensorTimerActive());
        // Asks for several new exchanges, which shows that reading is running again and not only
        // that the timer is set.
        QTRY_VERIFY(m_usb->callCount() > calls + 2);
    }

    void stopEndsReading()
    {
        make(20);
        m_specs = {SensorSpec{}};
        m_values = {30};
        fixtureWithSensors();
        trigger();
        RDM_ParametersPoll *poller = m_poller.get();
        // Run on the poller's thread and finished on return, so the timer can be checked directly,
        // without waiting.
        Recorder::onPollerThread(poller, [poller] { poller->onFixtureSensorDataFetchStop(); });
        QVERIFY(!poller->isSensorTimerActive());
        const int calls = m_usb->callCount();
        QTest::qWait(100);
        QCOMPARE(m_usb->callCount(), calls);
    }

    // Switching the sensors off, or choosing another fixture, while the first read of a
    // fixture with many sensors is under way (255 sensors: some 510 exchanges) ends that
    // read within a few exchanges, tells it stopped, and lets the new choice be read:
    // the page does not go on reading the old fixture for minutes.
    void aSwitchOffOrNewChoiceEndsAReadUnderWay_data()
    {
        QTest::addColumn<bool>("chooseAnother");
        QTest::newRow("switched off") << false;
        QTest::newRow("another fixture chosen") << true;
    }
    void aSwitchOffOrNewChoiceEndsAReadUnderWay()
    {
        QFETCH(bool, chooseAnother);
        constexpr qint64 kOther = kUid + 1;
        make(60000);
        m_specs = {SensorSpec{}, SensorSpec{}};
        m_values = {30, 40};
        // The other fixture is scripted first, with two sensors, because the call copies the
        // lists. They are then refilled with 255 entries for the fixture whose read is to be
        // interrupted.
        fixtureWithSensors(kOther);
        m_specs = QList<SensorSpec>(255, SensorSpec{});
        m_values = QList<qint16>(255, 30);
        fixtureWithSensors(kUid);
        // The fixture holds its answer of sensor 3's value until the user has acted.
        auto reached = std::make_shared<QSemaphore>();
        auto proceed = std::make_shared<QSemaphore>();
        m_usb->respond(kUid, kSensorValue, [reached, proceed](const RDM_Packet &request) {
            const int n = request.parameterData()[0];
            if (n == 3) {
                reached->release();
                // The limit frees the poller's thread even if the test fails before releasing it,
                // so that cleanup() does not hang for good.
                proceed->tryAcquire(1, 20000);
            }
            return Transport::ack(value(n, 30));
        });
        RDM_ParametersPoll *poller = m_poller.get();
        // Queued rather than run through trigger(), which would wait for the read to finish while
        // the read waits for this thread.
        QMetaObject::invokeMethod(poller, [poller] { poller->onFixtureSensorDataFetchTriggered(kUid); },
                                  Qt::QueuedConnection);
        QVERIFY(reached->tryAcquire(1, 20000));

        // The user acts while the poller's thread waits in that exchange, as the hub
        // wires it: the announcement directly, the slot queued behind the read.
        poller->announceSensorRequest();
        if (chooseAnother)
            QMetaObject::invokeMethod(poller, [poller] { poller->onFixtureSensorDataFetchTriggered(kOther); },
                                      Qt::QueuedConnection);
        else
            QMetaObject::invokeMethod(poller, [poller] { poller->onFixtureSensorDataFetchStop(); },
                                      Qt::QueuedConnection);
        // Counted while the poller's thread is still held, so the number cannot move. Whatever
        // comes after this index happened after the user acted.
        const int before = int(m_usb->calls().size());
        proceed->release();

        if (chooseAnother) {
            QTRY_VERIFY_WITH_TIMEOUT(!m_recorder->sensors.isEmpty() && m_recorder->sensors.last().devUID == kOther
                                         && m_recorder->sensors.last().readState == SensorReadState::Read,
                                     20000);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(!poller->isSensorTimerActive(), 20000);
        }
        QCoreApplication::sendPostedEvents();
        const QList<Transport::Call> calls = m_usb->calls();
        int oldFixtureExchanges = 0;
        for (int i = before; i < calls.size(); ++i)
            oldFixtureExchanges += calls[i].uid() == kUid ? 1 : 0;
        // A few exchanges may still belong to the old fixture, as the one in progress is completed
        // first. Reading on would need hundreds.
        QVERIFY2(oldFixtureExchanges <= 3, qPrintable(QString::number(oldFixtureExchanges)));

        // The old fixture's reading was told to have ended before anything of the new one.
        int lastOfOld = -1;
        for (int i = 0; i < m_recorder->sensors.size(); ++i) {
            if (m_recorder->sensors[i].devUID == kUid)
                lastOfOld = i;
        }
        QVERIFY(lastOfOld >= 0);
        QCOMPARE(m_recorder->sensors[lastOfOld].readState, SensorReadState::Stopped);
        // Everything before the old fixture's last record must be its own as well. A record of the
        // new fixture in between would mean that the two readings overlapped.
        for (int i = 0; i < lastOfOld; ++i)
            QVERIFY(m_recorder->sensors[i].devUID == kUid);
        if (!chooseAnother) {
            const int after = m_usb->callCount();
            QTest::qWait(100);
            QCOMPARE(m_usb->callCount(), after);
        }
    }

    // A refusal (NACK) is the fixture's answer, not silence: the refused sensor gives no
    // reading, is not asked again in the same read, and neither pauses polling nor
    // keeps the sensors behind it from being read (a fixture may count a sensor it
    // does not define, or refuse one it cannot read now).
    void aRefusedSensorIsNoReading_data()
    {
        QTest::addColumn<int>("sensors");
        QTest::addColumn<int>("refusedPid");
        QTest::addColumn<int>("refused");
        QTest::addColumn<int>("definitionCalls");
        QTest::addColumn<int>("valueCalls");
        QTest::addColumn<QList<bool>>("read");
        // An empty list marks the case in which nothing at all was read; the test body takes a
        // separate path for it.
        QTest::newRow("the only value") << 1 << int(kSensorValue) << 0 << 1 << 1 << QList<bool>{};
        QTest::newRow("the middle value") << 3 << int(kSensorValue) << 1 << 3 << 3 << QList<bool>{true, false, true};
        // Two value calls for three sensors: the one whose definition was refused is not asked for
        // its value. In the row above the refusal comes at the value, so all three are asked.
        QTest::newRow("the middle definition") << 3 << int(kSensorDefinition) << 1 << 3 << 2
                                               << QList<bool>{true, false, true};
    }
    void aRefusedSensorIsNoReading()
    {
        QFETCH(int, sensors);
        QFETCH(int, refusedPid);
        QFETCH(int, refused);
        QFETCH(int, definitionCalls);
        QFETCH(int, valueCalls);
        QFETCH(QList<bool>, read);
        make(60000);
        for (int n = 0; n < sensors; ++n) {
            SensorSpec spec;
            spec.description = QByteArray("Part ") + QByteArray::number(n);
            m_specs.append(spec);
            // Values such as 20, 21 and 22 differ per sensor and lie in the normal range, so a
            // missing reading cannot be mistaken for a zero.
            m_values.append(qint16(20 + n));
        }
        fixtureWithSensors();
        const QList<SensorSpec> specs = m_specs;
        const QList<qint16> values = m_values;
        m_usb->respond(kUid, quint16(refusedPid), [=](const RDM_Packet &request) {
            const int n = request.parameterData()[0];
            if (n == refused)
                return Transport::nack(0x0006);
            return refusedPid == kSensorValue ? Transport::ack(value(n, values.value(n)))
                                              : Transport::ack(definition(n, specs.value(n)));
        });
        trigger();
        QCOMPARE(m_usb->callsFor(kSensorDefinition).size(), definitionCalls);
        QCOMPARE(m_usb->callsFor(kSensorValue).size(), valueCalls);
        QVERIFY(!m_poller->isPollPaused());
        if (read.isEmpty()) {
            // Nothing read: only the end of the read is told.
            QCOMPARE(m_recorder->sensors.size(), 1);
            QCOMPARE(m_recorder->sensors.first().readState, SensorReadState::Read);
            QVERIFY(m_recorder->sensors.first().values.join(QString()).isEmpty());
            return;
        }
        QVERIFY(!m_recorder->sensors.isEmpty());
        const Sensors s = m_recorder->sensors.last();
        // The refused sensor keeps its place as an empty entry. Dropping it would move the later
        // sensors down and attach their readings to the wrong number.
        QCOMPARE(int(s.names.size()), int(read.size()));
        for (int n = 0; n < read.size(); ++n) {
            QCOMPARE(!s.names.at(n).isEmpty(), read.at(n));
            QCOMPARE(!s.values.at(n).isEmpty(), read.at(n));
        }
    }

    void anUnregisteredFixtureYieldsNothing()
    {
        make(60000);
        trigger(kUid + 7);
        QCOMPARE(m_usb->callCount(), 0);
        // No readings, only the told end: no link leads to it.
        QCOMPARE(m_recorder->sensors.size(), 1);
        QCOMPARE(m_recorder->sensors.first().readState, SensorReadState::Unreachable);
        QVERIFY(m_recorder->sensors.first().names.isEmpty());
        QVERIFY(!m_poller->isSensorTimerActive());
    }

    // A sensor that needs time answers ACK_TIMER with the time it needs (here a second):
    // it is asked again once that time passed, and its reading is published. Its answers
    // are no silence: polling does not pause for them.
    void aSensorAnsweringAckTimerIsAskedAgainAfterItsTime()
    {
        make(60000);
        m_specs = {SensorSpec{}};
        m_values = {42};
        fixtureWithSensors();
        auto firstAsk = std::make_shared<QElapsedTimer>();
        // The clock starts with the first request and is shared through a pointer, because a
        // captured copy would be constant inside the reply. Requests in the first second get the
        // timer answer, later ones the value.
        m_usb->respond(kUid, kSensorValue, [firstAsk](const RDM_Packet &request) {
            if (!firstAsk->isValid())
                firstAsk->start();
            if (firstAsk->elapsed() < 1000) {
                Transport::Reply later = Transport::ackTimer();
                // Two bytes, high byte first: 0x000A is 10 tenths, the same 1000 ms the reply uses
                // as its limit. Asking at the named time is therefore just enough.
                later.data = QByteArray::fromHex("000A");  // tenths of a second
                return later;
            }
            return Transport::ack(value(request.parameterData()[0], 42));
        });
        trigger();
        // Waits for a state other than Reading, since the read stays open while the sensor's time
        // runs; trigger() alone does not bring the result here.
        QTRY_VERIFY_WITH_TIMEOUT(!m_recorder->sensors.isEmpty()
                                     && m_recorder->sensors.last().readState != SensorReadState::Reading,
                                 60000);
        QVERIFY(!m_poller->isPollPaused());
        QCOMPARE(m_recorder->sensors.last().readState, SensorReadState::Read);
        QCOMPARE(m_recorder->sensors.last().values.value(0), QStringLiteral("42(deg)C"));
        // asked again after the time it named, not at once
        QVERIFY(m_usb->callsFor(kSensorValue).size() <= 3);
    }

    void nineFailedTriesPauseSensorReading()
    {
        make(20);
        // The default reply answers every request that is not scripted, so already the first step,
        // asking for the sensor count, fails.
        m_usb->setDefaultReply(Transport::failure(3));
        Recorder::registerFixture(m_poller.get(), Recorder::fixture(kUid, 0, USB_CABLE));
        trigger();
        // All ten tries are expected by the time trigger() returns, without waiting for the 20 ms
        // timer. Polling is then paused, the timer is off and the end is told once.
        QCOMPARE(m_usb->callsFor(kDeviceInfo).size(), 10);
        QVERIFY(m_poller->isPollPaused());
        QVERIFY(!m_poller->isSensorTimerActive());
        QCOMPARE(m_recorder->sensors.size(), 1);
        QCOMPARE(m_recorder->sensors.first().readState, SensorReadState::Stopped);
    }

    // Over Art-Net a -1 is a missed answer: nine of them pause reading as silence. A try
    // the network refused on the spot (no route to the fixture's node) never left: tried
    // as often, it is no silence of the fixture and pauses nothing.
    void onlyTheFixturesSilencePausesSensorReading_data()
    {
        QTest::addColumn<bool>("refusedByTheNetwork");
        QTest::addColumn<bool>("paused");
        QTest::newRow("missed answers") << false << true;
        QTest::newRow("refused by the network") << true << false;
    }
    void onlyTheFixturesSilencePausesSensorReading()
    {
        QFETCH(bool, refusedByTheNetwork);
        QFETCH(bool, paused);
        // The poller is built here and not in make(), which passes no Art-Net transport. The
        // fixture is registered with the Art-Net link, so its requests go to this one and not to
        // the USB transport.
        Transport artNet(Transport::Link::ArtNet);
        artNet.setDefaultReply(refusedByTheNetwork ? Transport::notSent() : Transport::failure(RDM_Packet::ResultFailed));
        RDM_ParametersPoll::Timings timings;
        timings.pollIntervalMs = 60000;
        timings.newFixtureWindowMs = 60000;
        timings.sensorIntervalMs = 20;
        m_poller = std::make_unique<RDM_ParametersPoll>(m_usb.get(), &artNet, nullptr, timings);
        m_recorder = std::make_unique<Recorder>(m_poller.get());
        m_poller->onUpdateCurrentPage(Main_PageNames::RDM);
        Recorder::registerFixture(m_poller.get(), Recorder::fixture(kUid, 0, ETHERNET_ARTNET));
        trigger();
        // Both rows make the same ten tries; only the kind of failure decides whether polling
        // pauses.
        QCOMPARE(artNet.callsFor(kDeviceInfo).size(), 10);
        QCOMPARE(m_poller->isPollPaused(), paused);
        if (paused) {
            QCOMPARE(m_recorder->sensors.size(), 1);
            QCOMPARE(m_recorder->sensors.first().readState, SensorReadState::Stopped);
        } else {
            // The number of records is left open here. What matters is that none of them reports
            // the reading as stopped.
            for (const Sensors &told : std::as_const(m_recorder->sensors))
                QVERIFY(told.readState != SensorReadState::Stopped);
        }
        // The poller holds a pointer to artNet, a local that ends with this function, so it is
        // destroyed here and not left to cleanup().
        m_poller.reset();
    }
};

} // namespace tst_RDM_SensorPoll

using tst_RDM_SensorPoll::TestRDM_SensorPoll;
// The main function creates a QCoreApplication without a GUI, which gives the waiting macros and
// the queued deliveries their event loop. The macro stands outside the namespace, hence the using
// declaration before it.
QTEST_GUILESS_MAIN(TestRDM_SensorPoll)
#include "tst_RDM_SensorPoll.moc"
