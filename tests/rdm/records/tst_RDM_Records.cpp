/*
 * Checks the value records for fixture parameters, change requests, modified fixtures and sensors:
 * their defaults, flag bits, member order, fixed-width texts, moves and equality. One helper
 * builds a filled record, used by the move test and by the thread test. In the thread test an
 * emitter living on a worker thread sends four kinds of record, and lambdas bound to the test
 * object receive them through queued calls. That path needs the types registered first and an
 * event loop running on both threads. The test class has no fields, so the tests pass no state to
 * each other through it.
 */
#include <QtTest>

#include <QThread>

#include "rdm/records/ModifiedFixture.h"
#include "rdm/records/RDM_ConfigParameters.h"
#include "hub/RDM_MetaTypes.h"
#include "rdm/records/Sensors.h"
#include "rdm/records/SetRDMParameter.h"

// Emits the records from a worker thread.
class RecordEmitter : public QObject
{
    Q_OBJECT
signals:
    // The records go by value, so a queued delivery owns its copy and does not depend on the
    // sender's object staying alive.
    void record(RDM_ConfigParameters record);
    void change(SetRDMParameter change);
    void modified(ModifiedFixture modified);
    void sensors(Sensors sensors);
};

class TestRDM_Records : public QObject
{
    Q_OBJECT
private:
    // Each call builds an equal but separate record, which lets a test move from one and compare
    // the result with a fresh one. It mixes strings, lists, a negative limit and plain numbers, so
    // several kinds of member are covered.
    static RDM_ConfigParameters filledRecord()
    {
        RDM_ConfigParameters r;
        r.connectionType = ETHERNET_ARTNET;
        r.devUID.setRead(0x7FF412345678LL);
        r.connection.setRead(QStringLiteral("Art-Net"));
        r.label.setRead(QStringLiteral("Truss left 3"));
        r.setManufacturerText(QStringLiteral("Tovrek"));
        r.personality.value.descriptions = {QStringLiteral("Basic"), QStringLiteral("Extended")};
        r.personality.value.footprints = {12, 50};
        r.panLimitMin.setRead(-32767);
        r.sensors.names = {QStringLiteral("Sensor 1: TEMPERATURE - Head")};
        r.latestFirmware.version = QStringLiteral("2.10");
        r.subDevice = 3;
        r.showFixtureIndex = 7;
        return r;
    }

private slots:
    void defaultRecordShowsNothingValid()
    {
        const RDM_ConfigParameters r;
        // Only `enabled` in every kind of flag byte: cells, multi-value cells,
        // flag-only cells, embedded records and the records with their own flag.
        const QList<CellFlags> flags = {
            r.devUID.flags, r.manufacturer.flags, r.personality.flags, r.universeFlags,
            r.ipConfigSupported, r.ipAddress.flags, r.dmxAddress.flags, r.lastUsedAddress,
            r.dimmerCurve.flags, r.status.flags, r.sensors.flags, r.uidKey.flags,
            r.latestFirmware.flags, r.subDeviceFlags, r.selfTest.flags, r.panLimitMin.flags,
            r.presetFlags, r.selectMark, r.doneMark, r.gdtfLink.flags};
        for (const CellFlags &f : flags) {
            // A new cell is enabled but neither valid, modified nor selected, so nothing can pass
            // for a value read from a fixture.
            QCOMPARE(f.bits, quint8(CellFlags::Enabled));
            QVERIFY(!f.valid());
        }
        // DMX addresses start at 1, so the default is the lowest legal address and not zero.
        QCOMPARE(r.dmxAddress.value, quint16(1));
        QCOMPARE(r.showFixtureIndex, -1);
        QCOMPARE(r.presetNumber, quint16(65535)); // no current scene
        QCOMPARE(r.devUID.value, 0);
        QVERIFY(r.manufacturerText().isEmpty());
        QCOMPARE(r.sensors.sensorCount, quint8(0));
        QVERIFY(r.latestFirmware.version.isEmpty());
    }

    void cellFlagBitsStayInTheirPlaces()
    {
        CellFlags f;
        f.setValid(true);
        f.setModified(true);
        // Enabled, set from the start, is 0x01; valid and modified together add 0x0A, which gives
        // 0x0B.
        QCOMPARE(f.bits, quint8(0x0B));
        f.setEnabled(false);
        f.setSelected(true);
        // Clearing enabled takes 0x0B to 0x0A and selected adds 0x04, which gives 0x0E. Valid and
        // modified must survive both calls.
        QCOMPARE(f.bits, quint8(0x0E));
        QCOMPARE(CellFlags(0xFF).bits, quint8(0x0F));  // bits 4 to 7 stay zero
    }

    void membersKeepTheirOrder()
    {
        // The tables and the collection rely on the order; a reordering shows here.
        RDM_ConfigParameters r;
        // Addresses in the expected declaration order. The check knows only what is listed: a new
        // member has to be added here at its place, or its position goes unchecked.
        QList<const void *> order = {
            &r.connectionType, &r.isMakerFixture, &r.devUID, &r.connection, &r.manufacturer, &r.model,
            &r.label, &r.fixtureId, &r.personality, &r.endpoint, &r.universe, &r.universeFlags,
            &r.panInvert, &r.tiltInvert, &r.panTiltSwap, &r.ipConfigSupported, &r.ipAddress, &r.subnetMask,
            &r.dmxAddress, &r.lastUsedAddress, &r.showId, &r.showKey, &r.rfOutputPower, &r.antennaType,
            &r.ucmConnectionState, &r.moduleManufacturer, &r.moduleModel, &r.moduleFirmware,
            &r.dmxLostMode, &r.powerLimit, &r.resetViaDmx, &r.panTiltSpeed, &r.followSpotMode,
            &r.effectsSpeed, &r.dimmerCurve, &r.focusTracking, &r.framingMode, &r.tungstenMode,
            &r.hyperZoom, &r.coolingMode, &r.studioMode, &r.beamShaper, &r.pixelFlipMode,
            &r.lampOffViaDmx, &r.lampOnMode, &r.extraBlackout, &r.effectsShortcuts, &r.videoTracking,
            &r.strobeBehavior, &r.colorMode, &r.colorOutputMode, &r.manualCtc, &r.manualTint,
            &r.compactModeZint, &r.keylightCalibration, &r.goboCtCorrection, &r.endCompensation,
            &r.status, &r.sensors, &r.deviceHours, &r.deviceHoursTotal, &r.lampState, &r.lampHours,
            &r.lampHoursTotal, &r.lampStrikes, &r.powerCycles, &r.powerCyclesTotal, &r.fixtureLength,
            &r.serialNumber, &r.uidKey, &r.macAddress, &r.protocolVersion, &r.deviceModelId,
            &r.artNetOem, &r.productCategory, &r.firmwareVersion, &r.latestFirmware, &r.subDevice,
            &r.subDeviceCount, &r.subDeviceFlags, &r.displayAutoOff, &r.displayShowErrors,
            &r.displayInvert, &r.displayLevel, &r.displayContrast, &r.hibernation, &r.powerState,
            &r.dcOutput1, &r.dcOutput2, &r.dcOutput3, &r.dcOutput4, &r.autoEmptyWater, &r.outdoorAction,
            &r.fanClean, &r.selfTest, &r.factoryDefaults, &r.panTiltResetSupported,
            &r.panTiltLimitsEnabled, &r.panLimitMin, &r.panLimitMax, &r.tiltLimitMin, &r.tiltLimitMax,
            &r.manualModeSupported, &r.capturePresetSupported, &r.presetPlaybackSupported,
            &r.presetNumber, &r.presetCount, &r.presetLimit, &r.presetFlags, &r.standAloneMode,
            &r.dmxLostModeAgain, &r.selectMark, &r.doneMark, &r.gdtfLink, &r.showLoadState,
            &r.showFixtureIndex, &r.showValue};
        // Members declared later in a class lie at higher addresses, so each pointer must be
        // strictly above the one before. If tiltLimitMin were moved ahead of panLimitMax, the pair
        // would fail, and the number reported is the list position of the second of the two.
        for (int i = 1; i < order.size(); ++i)
            QVERIFY2(static_cast<const char *>(order[i - 1]) < static_cast<const char *>(order[i]),
                     qPrintable(QStringLiteral("member %1 out of order").arg(i)));
    }

    void fixedTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("zeros");
        // The text is kept in a 32-byte field padded with zeros: six letters leave 26.
        QTest::newRow("short") << "Tovrek" << "Tovrek" << 26;
        // A text that fills the field leaves no terminating zero, so reading it back has to stop
        // at the field's width.
        QTest::newRow("exactly 32") << QString(32, 'x') << QString(32, 'x') << 0;
        // The surplus eight letters are dropped without an error.
        QTest::newRow("longer") << QString(40, 'y') << QString(32, 'y') << 0;
        // The width counts UTF-8 bytes, not characters: seven letters, one of them two bytes long,
        // take 8 bytes and leave 24 zeros.
        QTest::newRow("multi-byte") << QString::fromUtf8("Lumière") << QString::fromUtf8("Lumière") << 24;
    }
    void fixedTexts()
    {
        QFETCH(QString, text);
        QFETCH(QString, stored);
        QFETCH(int, zeros);
        RDM_ConfigParameters r;
        r.setModelText(text);
        QCOMPARE(r.modelText(), stored);
        QCOMPARE(int(std::count(r.model.value.begin(), r.model.value.end(), quint8(0))), zeros);
    }

    void moveLeavesNumbersAndTakesTexts()
    {
        QList<RDM_ConfigParameters> rows{filledRecord()};
        // Moving out of a list element leaves the row in place, and the checks below look at what
        // remains in it.
        const RDM_ConfigParameters taken = std::move(rows[0]);
        QCOMPARE(taken, filledRecord());
        // Strings and lists hand over their contents, so the row that was moved from shows no
        // texts afterwards.
        QVERIFY(rows[0].label.value.isEmpty());
        QVERIFY(rows[0].personality.value.descriptions.isEmpty());
        QVERIFY(rows[0].sensors.names.isEmpty());
        // Plain numbers are copied by a move, so the old row can still be identified by its UID
        // and sub-device.
        QCOMPARE(rows[0].devUID.value, 0x7FF412345678LL);
        QCOMPARE(rows[0].panLimitMin.value, -32767);
        QCOMPARE(rows[0].subDevice, quint16(3));
        QCOMPARE(rows[0].modelText(), taken.modelText());
    }

    void modeText_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << 0 << "";
        // The current mode counts from 1, with 0 for none. Mode 2 therefore takes the second
        // description, and the footprint of 50 is appended as the channel count.
        QTest::newRow("second") << 2 << "2: Extended 50ch";
        // Only two descriptions exist, so mode 3 gives an empty text instead of reading past the
        // list.
        QTest::newRow("beyond list") << 3 << "";
    }
    void modeText()
    {
        QFETCH(int, current);
        QFETCH(QString, expected);
        PersonalityInfo p;
        p.descriptions = {QStringLiteral("Basic"), QStringLiteral("Extended")};
        p.current = quint8(current);
        p.footprint = 50;
        QCOMPARE(p.composeModeText(), expected);
    }

    void targetsAreAddedOnce()
    {
        SetRDMParameter request;
        QCOMPARE(request, SetRDMParameter());
        request.addTarget(0x20, 0, USB_CABLE);
        request.addTarget(0x10, 2, ETHERNET_ARTNET);
        request.addTarget(0x10, 0, ETHERNET_ARTNET);
        // Repeats the pair of UID 0x10 and sub-device 2 from two calls earlier, so it must add
        // nothing: the list stays 2, 0 and does not become 2, 0, 2.
        request.addTarget(0x10, 2, ETHERNET_ARTNET);
        QCOMPARE(request.deviceList.keys(), (QList<qint64>{0x10, 0x20}));  // ascending UIDs
        QCOMPARE(request.deviceList.value(0x10), (QList<int>{2, 0}));     // list order kept
        QCOMPARE(request.connectionTypes.value(0x10).value(0), ETHERNET_ARTNET);
        QCOMPARE(request.connectionTypes.value(0x20).value(0), USB_CABLE);
    }

    void recordsCrossThreadsByQueuedSignals()
    {
        RDM_MetaTypes::registerAll();
        // The lookup goes by registered name, so registration has to come first. LatestVersion is
        // checked as well, although no signal here carries it.
        for (const char *name : {"RDM_ConfigParameters", "SetRDMParameter", "ModifiedFixture", "Sensors",
                                 "LatestVersion"})
            QVERIFY2(QMetaType::fromName(name).isValid(), name);

        QThread worker;
        RecordEmitter emitter;
        // The emitter has no parent, which moveToThread requires. From here on, calls queued to it
        // run on the worker.
        emitter.moveToThread(&worker);
        worker.start();

        RDM_ConfigParameters gotRecord;
        SetRDMParameter gotChange;
        ModifiedFixture gotModified;
        Sensors gotSensors;
        QSet<QThread *> receivingThreads;
        int received = 0;
        // The context object is what makes the delivery queued: it lives on the test thread while
        // the emit happens on the worker. Without it the lambda would run directly on the worker
        // and write these locals from there.
        connect(&emitter, &RecordEmitter::record, this, [&](RDM_ConfigParameters v) {
            gotRecord = v;
            receivingThreads << QThread::currentThread();
            ++received;
        });
        connect(&emitter, &RecordEmitter::change, this, [&](SetRDMParameter v) {
            gotChange = v;
            receivingThreads << QThread::currentThread();
            ++received;
        });
        connect(&emitter, &RecordEmitter::modified, this, [&](ModifiedFixture v) {
            gotModified = v;
            receivingThreads << QThread::currentThread();
            ++received;
        });
        connect(&emitter, &RecordEmitter::sensors, this, [&](Sensors v) {
            gotSensors = v;
            receivingThreads << QThread::currentThread();
            ++received;
        });

        SetRDMParameter change;
        change.pid = 0x8200;
        change.data[0] = 'A';
        // Index 239 lies far beyond the length of 1, so the data buffer must keep room for it
        // whatever the length says.
        change.data[239] = 0x5A;
        change.length = 1;
        change.addTarget(0x7FF400000001LL, 1, ETHERNET);
        ModifiedFixture modified;
        modified.hasChanges = 1;
        modified.devUID = 0x7FF400000001LL;
        modified.modifiedParameters[1] = {change};
        Sensors sensors;
        sensors.sensorCount = 1;
        sensors.devUID = 0x7FF400000001LL;
        sensors.values = {QStringLiteral("75(deg)C")};
        const RDM_ConfigParameters record = filledRecord();

        // Runs on the worker, since the emitter lives there. It captures the locals by reference,
        // which holds because the test waits for all four deliveries before leaving the scope.
        QMetaObject::invokeMethod(&emitter, [&] {
            // Each sender drops its own copy right after the emit.
            emit emitter.record(RDM_ConfigParameters(record));
            emit emitter.change(SetRDMParameter(change));
            emit emitter.modified(ModifiedFixture(modified));
            emit emitter.sensors(Sensors(sensors));
        });
        // Waiting this way keeps the test thread's event loop turning; a plain blocking wait would
        // hold up the very deliveries it waits for.
        QTRY_COMPARE_WITH_TIMEOUT(received, 4, 5000);
        worker.quit();
        // The thread must have finished before the emitter and the thread object are destroyed at
        // the end of the scope.
        worker.wait();

        // A set with the test thread as its sole member shows that no lambda ran on the worker.
        QCOMPARE(receivingThreads, QSet<QThread *>{QThread::currentThread()});
        QCOMPARE(gotRecord, record);
        QCOMPARE(gotChange, change);
        QCOMPARE(gotModified, modified);
        QCOMPARE(gotSensors, sensors);
    }
};

QTEST_GUILESS_MAIN(TestRDM_Records)
#include "tst_RDM_Records.moc"
