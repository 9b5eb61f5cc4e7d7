// The template applier over the simulated links, on the cable and over Art-Net: a
// template's values reach the fixtures and come back as change records keyed by the
// sub-device addressed; refusals (NACK) are reported as refused; a silent fixture is
// tried twice and reported as not answering; either makes the run fail, per fixture;
// the factory sequence; abort; consecutive addresses inside the subnet and the refusal
// once it runs out; universes by link.
#include <QtTest>

#include <mutex>

#include "rdm/workers/QueuedAnswerMemory.h"
#include "templates/RDM_TemplateApply.h"
#include "templates/SettingsTemplateFile.h"
#include "hub/RDM_MetaTypes.h"
#include "rdm/records/RDM_Pid.h"
#include "FakeRdmFixture.h"
#include "ScriptedRdmTransport.h"
#include "SimFixtureModels.h"
#include "SimLinkRig.h"
#include "rdm/transport/RDM_ARTNET_Communication.h"
#include "rdm/workers/RDM_ParametersSet.h"

// One namespace per test file: the area's test files are compiled together.
namespace tst_RDM_TemplateApply {

using Link = SimLinkRig::Link;
using P = RDM_Pid;

namespace {
constexpr int kWait = 30000;
constexpr qint64 kUids[] = {0x7FF440000021LL, 0x7FF440000022LL, 0x7FF440000023LL, 0x7FF440000024LL};
// Wire PIDs of the scripted fixtures.
constexpr quint16 kDeviceLabel = 0x0082;
constexpr quint16 kQueuedMessage = 0x0020;

// Collects what a run reports, on the test's thread.
class RunRecorder : public QObject
{
    Q_OBJECT
public:
    explicit RunRecorder(RDM_TemplateApply &run)
    {
        connect(&run, &RDM_TemplateApply::sendModifiedFixture, this, &RunRecorder::record, Qt::QueuedConnection);
        connect(&run, &RDM_TemplateApply::sendSettingsTemplateCompleted, this, &RunRecorder::complete,
                Qt::QueuedConnection);
        connect(&run, &RDM_TemplateApply::sendSettingsTemplateProgressMessage, this, &RunRecorder::progress,
                Qt::QueuedConnection);
    }
    QList<ModifiedFixture> records;
    QList<int> percents;
    int completions = 0;
    bool result = false;

    // The cells of one PID: (UID, sub-device key, refused).
    QList<std::tuple<qint64, int, bool>> cellsOf(quint16 heldPid) const
    {
        QList<std::tuple<qint64, int, bool>> out;
        for (const ModifiedFixture &m : records)
            for (auto it = m.modifiedParameters.cbegin(); it != m.modifiedParameters.cend(); ++it)
                for (const SetRDMParameter &c : it.value())
                    if (c.pid == heldPid)
                        out.append({m.devUID, it.key(), c.nack != 0});
        return out;
    }

public slots:
    void record(ModifiedFixture m) { records.append(m); }
    void complete(bool ok)
    {
        ++completions;
        result = ok;
    }
    void progress(QString, int percent) { percents.append(percent); }
};

struct Entry
{
    const char *group;
    const char *name;
    QString value;
    bool applied = true;  // false: the value is stored, its tick left off
};

// Where a run is when the user stops its link (or the link fails to send).
enum class StopAt { BeforeTheRun, AfterAnAnswer, DuringAnExchange, DuringADeferredAnswerWait, DuringAReadBack };

// A fixture of the model the tests' templates are made for.
ApplyFixture spot(Fixture_ConnectionType type, qint64 uid, int subDevice)
{
    return ApplyFixture{type, uid, subDevice, QStringLiteral("Tovrek"), QStringLiteral("Spot")};
}

// A stored template of the model with the given entries applied (and supported).
QString writeTemplate(const QString &folder, const QString &fileName, const QList<Entry> &entries)
{
    QJsonObject doc = SettingsTemplateFile::defaultTemplate(QStringLiteral("Tovrek"), QStringLiteral("Spot"), {}, 0,
                                                            false);
    for (const Entry &e : entries) {
        QJsonObject group = doc.value(QLatin1String(e.group)).toObject();
        QJsonObject p = group.value(QLatin1String(e.name)).toObject();
        p.insert(QStringLiteral("Apply"), e.applied);
        p.insert(QStringLiteral("Support"), true);
        p.insert(QStringLiteral("Value"), e.value);
        group.insert(QLatin1String(e.name), p);
        doc.insert(QLatin1String(e.group), group);
    }
    const QString path = folder + QLatin1Char('/') + fileName;
    return SettingsTemplateFile::write(path, doc) ? fileName : QString();
}
} // namespace

class TestRDM_TemplateApply : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<SimLinkRig> m_rig;
    // The parameter setter of the RDM page, beside the runs as in the program.
    std::unique_ptr<RDM_ParametersSet> m_setter;
    QTemporaryDir m_folder;

    QList<ApplyFixture> startRig(Link link, int fixtures, int subDevices = 0,
                                 std::optional<SimArtNetNode::Personality> node = std::nullopt,
                                 RDM_ARTNET_Timings netTimings = SimArtNetRig::fastTimings(),
                                 SimArtNetRig::Wire wire = SimArtNetRig::Wire::Udp)
    {
        m_setter.reset();
        m_rig = std::make_unique<SimLinkRig>(link, SimRig::fastTimings(), netTimings, node, wire);
        QList<ApplyFixture> out;
        for (int i = 0; i < fixtures; ++i) {
            SimRdmResponder &f = m_rig->addFullFixture(kUids[i], subDevices, i + 1);
            if (i == 0)
                m_rig->makeNodeFixture(f);
        }
        if (!m_rig->start())
            return {};
        m_setter = std::make_unique<RDM_ParametersSet>(m_rig->usb(), m_rig->artNet());
        for (int i = 0; i < fixtures; ++i)
            for (int sub = 0; sub <= subDevices; ++sub)
                out.append(spot(m_rig->announcedType(), kUids[i], sub));
        return out;
    }
    // Both links, fixture i (a full-featured one) on link on[i]; empty when a link did
    // not start.
    QList<ApplyFixture> startOnBothLinks(const QList<qint64> &uids, const QList<Link> &on)
    {
        m_setter.reset();
        m_rig = std::make_unique<SimLinkRig>(Link::Both);
        QList<ApplyFixture> fixtures;
        for (int i = 0; i < uids.size(); ++i) {
            m_rig->addFullFixtureOn(on[i], uids[i], 0, i + 1);
            fixtures.append(spot(SimLinkRig::typeOf(on[i]), uids[i], 0));
        }
        return m_rig->start() ? fixtures : QList<ApplyFixture>();
    }
    std::unique_ptr<RDM_TemplateApply> makeRun(const QList<ApplyFixture> &fixtures, const QString &file)
    {
        auto run = std::make_unique<RDM_TemplateApply>(m_rig->usb(), m_rig->artNet(), fixtures, QStringList(), 16,
                                                       m_folder.path(), QStringLiteral("Spot"), file);
        return run;
    }
    // Runs the template on the fixtures until it reports its end (or the wait runs out:
    // the caller's check of the completion count then fails).
    struct FinishedRun
    {
        std::unique_ptr<RDM_TemplateApply> run;
        std::unique_ptr<RunRecorder> rec;
    };
    FinishedRun runToEnd(const QList<ApplyFixture> &fixtures, const QString &file)
    {
        FinishedRun out{makeRun(fixtures, file), nullptr};
        out.rec = std::make_unique<RunRecorder>(*out.run);
        out.run->startThread();
        static_cast<void>(QTest::qWaitFor([&out] { return out.rec->completions > 0; }, kWait));
        return out;
    }
    QByteArray simValue(qint64 uid, int sub, quint16 wirePid)
    {
        std::lock_guard<std::recursive_mutex> lock(m_rig->mutex());
        return m_rig->find(uid)->device(quint16(sub)).values.value(wirePid);
    }
    SimSubDevice simDevice(qint64 uid, int sub)
    {
        std::lock_guard<std::recursive_mutex> lock(m_rig->mutex());
        return m_rig->find(uid)->device(quint16(sub));
    }
    // The network goes (the in-process wire refuses every write, as the kernel does
    // without one); then discovery's next poll fails to go out, which stops the link by
    // itself. On the test's thread, the transport's.
    void networkGoes() { m_rig->artNetRig->loop->close(); }
    bool pollFails()
    {
        m_rig->artNet()->sendArtPoll();
        return QTest::qWaitFor([this] { return m_rig->artNet()->isAborted(); }, kWait);
    }

private slots:
    void initTestCase() { RDM_MetaTypes::registerAll(); }
    void cleanup()
    {
        m_setter.reset();
        m_rig.reset();
    }

    void links_data()
    {
        QTest::addColumn<int>("link");
        QTest::newRow("cable") << int(Link::Cable);
        QTest::newRow("Art-Net") << int(Link::ArtNet);
    }

    void valuesReachTheFixtures_data() { links_data(); }
    void valuesReachTheFixtures()
    {
        QFETCH(int, link);
        const QList<ApplyFixture> fixtures = startRig(Link(link), 2, 1);
        QCOMPARE(fixtures.size(), 4);
        const QString file = writeTemplate(m_folder.path(), QStringLiteral("Tovrek_Spot_Show.json"),
                                           {{"Patch", "Fixture Label", QStringLiteral("Front")},
                                            {"Patch", "Fixture ID", QStringLiteral("42")},
                                            {"Patch", "DMX Start Address", QStringLiteral("100")},
                                            {"Patch", "Pan Invert", QStringLiteral("1")},
                                            {"Light", "Manual CTC", QStringLiteral("1")},
                                            {"Display", "Display Level", QStringLiteral("100")}});
        auto [run, rec] = runToEnd(fixtures, file);
        QCOMPARE(rec->completions, 1);
        QVERIFY(rec->result);
        for (qint64 uid : {kUids[0], kUids[1]}) {
            for (int sub : {0, 1}) {
                QCOMPARE(simDevice(uid, sub).label, QStringLiteral("Front"));
                QCOMPARE(simDevice(uid, sub).dmxAddress, quint16(100));
                QCOMPARE(simValue(uid, sub, P::FIXTURE_ID), QByteArray("\x00\x2a", 2));
                QCOMPARE(simValue(uid, sub, P::PAN_INVERT), QByteArray(1, 1));
            }
            QCOMPARE(simValue(uid, 0, P::MANUAL_CTC), QByteArray("\x03\xe8", 2));
            QCOMPARE(simValue(uid, 0, P::DISPLAY_LEVEL), QByteArray(1, char(255)));
        }
        // One change record per fixture and sub-device, keyed by the sub-device addressed.
        const auto labels = rec->cellsOf(P::held(P::DEVICE_LABEL));
        QCOMPARE(labels.size(), 4);
        for (const auto &[uid, key, refused] : labels) {
            QVERIFY(key == 0 || key == 1);
            QVERIFY(!refused);
        }
        QCOMPARE(rec->percents.last(), 100);
        // The display level comes back as the percentage, with the length it has.
        int levels = 0;
        for (const ModifiedFixture &m : std::as_const(rec->records))
            for (const SetRDMParameter &c : m.modifiedParameters.value(0))
                if (c.pid == P::held(P::DISPLAY_LEVEL)) {
                    ++levels;
                    QCOMPARE(c.length, quint8(2));
                    QCOMPARE(quint16(c.data[0] << 8 | c.data[1]), quint16(100));
                }
        QCOMPARE(levels, 2);
    }

    // A fixture that brings a value into its own range or step and still answers ACK:
    // the run reads the value back and reports what the fixture holds, as not applied
    // as asked (the run fails), and the change record carries the fixture's value, so
    // the tables show what the fixture really holds.
    void clampedValuesAreReportedAsHeld_data()
    {
        QTest::addColumn<int>("link");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::addColumn<quint16>("wirePid");
        QTest::addColumn<QByteArray>("held");  // the fixture's value in the SET's layout
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QByteArray>("getRequest");  // what a GET of the value names
        const auto be16 = [](int v) { return QByteArray(1, char(v >> 8)) + QByteArray(1, char(v)); };
        // The first mode takes 16 channels: 510 would run past 512.
        QTest::newRow("start address, cable")
            << int(Link::Cable) << "Patch" << "DMX Start Address" << "510" << quint16(P::DMX_START_ADDRESS)
            << be16(497) << "0x7ff440000021: holds DMX Start Address 497 (asked 510)" << QByteArray();
        QTest::newRow("start address, Art-Net")
            << int(Link::ArtNet) << "Patch" << "DMX Start Address" << "510" << quint16(P::DMX_START_ADDRESS)
            << be16(497) << "0x7ff440000021: holds DMX Start Address 497 (asked 510)" << QByteArray();
        QTest::newRow("fixture id above its range")
            << int(Link::Cable) << "Patch" << "Fixture ID" << "12000" << quint16(P::FIXTURE_ID) << be16(9999)
            << "0x7ff440000021: holds Fixture ID 9999 (asked 12000)" << QByteArray();
        // Choice 2 is 1050 K; the fixture keeps steps of 100 K.
        QTest::newRow("manual ctc rounded to its step")
            << int(Link::Cable) << "Light" << "Manual CTC" << "2" << quint16(P::MANUAL_CTC) << be16(1100)
            << "0x7ff440000021: holds Manual CTC 1100 (asked 1050)" << QByteArray();
        // Mode 5 is sent as personality 6; the fixture has three.
        QTest::newRow("personality it does not have")
            << int(Link::Cable) << "Patch" << "DMX Mode" << "5" << quint16(P::DMX_PERSONALITY) << QByteArray(1, 3)
            << "0x7ff440000021: holds DMX Mode 3 (asked 6)" << QByteArray();
        // The fixture keeps 16 bytes of a label and answers ACK.
        for (const auto &[row, link] : {std::pair{"label cut to its length, cable", Link::Cable},
                                        std::pair{"label cut to its length, Art-Net", Link::ArtNet}})
            QTest::newRow(row) << int(link) << "Patch" << "Fixture Label" << "Followspot Stage Left"
                               << quint16(P::DEVICE_LABEL) << QByteArray("Followspot Stage")
                               << "0x7ff440000021: holds Fixture Label \"Followspot Stage\" (asked \"Followspot "
                                  "Stage Left\")"
                               << QByteArray();
        QTest::newRow("universe above the fixture's")
            << int(Link::Cable) << "Patch" << "DMX Universe" << "40000" << quint16(P::ENDPOINT_TO_UNIVERSE)
            << QByteArray::fromHex("00008000") << "0x7ff440000021: holds DMX Universe 32768 (asked 40000)"
            << QByteArray(2, 0);
    }
    void clampedValuesAreReportedAsHeld()
    {
        QFETCH(int, link);
        QFETCH(QString, group);
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(quint16, wirePid);
        QFETCH(QByteArray, held);
        QFETCH(QString, failure);
        QFETCH(QByteArray, getRequest);
        const QList<ApplyFixture> fixtures = startRig(Link(link), 2);
        {
            // The first fixture clamps; the second takes the value or refuses it as before.
            std::lock_guard<std::recursive_mutex> lock(m_rig->mutex());
            SimFixtureModels::makeClamping(*m_rig->find(kUids[0]));
        }
        const QByteArray groupName = group.toLatin1();
        const QByteArray entryName = name.toLatin1();
        const QString file = writeTemplate(m_folder.path(), QStringLiteral("Tovrek_Spot_Clamp.json"),
                                           {{groupName.constData(), entryName.constData(), value}});
        auto [run, rec] = runToEnd(fixtures, file);
        QCOMPARE(rec->completions, 1);
        QVERIFY(!rec->result);
        const TemplateApplyReport report = run->report();
        QCOMPARE(report.outcomeOf(kUids[0], 0), TemplateApplyReport::Outcome::NotAsAsked);
        QCOMPARE(report.failureTextOf(kUids[0], 0), failure);
        QVERIFY(report.outcomeOf(kUids[1], 0) != TemplateApplyReport::Outcome::NotAsAsked);
        // The change record of the clamping fixture holds what it holds.
        QByteArray recorded;
        for (const ModifiedFixture &m : std::as_const(rec->records))
            if (m.devUID == kUids[0])
                for (const SetRDMParameter &c : m.modifiedParameters.value(0))
                    if (c.pid == P::held(wirePid) && c.nack == 0)
                        recorded = QByteArray(reinterpret_cast<const char *>(c.data.data()), c.length);
        QCOMPARE(recorded.left(held.size()), held);
        if (wirePid == P::DEVICE_LABEL)
            QCOMPARE(recorded, held);  // a text is what it is whole, not its start
        std::lock_guard<std::recursive_mutex> lock(m_rig->mutex());
        QCOMPARE(SimFixtureModels::getData(*m_rig->find(kUids[0]), 0, wirePid, getRequest).left(held.size()), held);
    }

    // The template names its DMX Mode by number, as the modes of the fixtures it was made
    // with. A fixture of the same model whose modes differ (other firmware) would take
    // that number as another mode, with another footprint, or has no such mode: it is
    // not sent the mode, and the run fails naming it with its own mode. A fixture whose
    // mode of that number is the template's takes it.
    void dmxModeOfOtherModesIsNotSent_data()
    {
        QTest::addColumn<int>("link");
        QTest::addColumn<QStringList>("modes");  // of the second fixture: "footprint description"
        QTest::addColumn<QString>("why");        // empty: it takes the mode
        QTest::newRow("another mode under the number, cable")
            << int(Link::Cable) << QStringList{"8 Basic", "12 Compact", "16 Standard", "24 Extended"}
            << "its mode 3 is \"3: Standard 16ch\", the template's is \"3: Extended 24ch\"";
        QTest::newRow("another mode under the number, Art-Net")
            << int(Link::ArtNet) << QStringList{"8 Basic", "12 Compact", "16 Standard", "24 Extended"}
            << "its mode 3 is \"3: Standard 16ch\", the template's is \"3: Extended 24ch\"";
        QTest::newRow("fewer modes") << int(Link::Cable) << QStringList{"8 Basic", "16 Standard"}
                                     << "it has no mode 3";
        QTest::newRow("the same modes") << int(Link::Cable) << QStringList{"8 Basic", "16 Standard", "24 Extended"}
                                        << QString();
    }
    void dmxModeOfOtherModesIsNotSent()
    {
        QFETCH(int, link);
        QFETCH(QStringList, modes);
        QFETCH(QString, why);
        const QList<ApplyFixture> fixtures = startRig(Link(link), 2);
        QStringList templateModes;
        {
            std::lock_guard<std::recursive_mutex> lock(m_rig->mutex());
            const SimSubDevice &first = m_rig->find(kUids[0])->device(0);
            for (int i = 0; i < first.personalities.size(); ++i)
                templateModes.append(QStringLiteral("%1: %2 %3ch")
                                         .arg(i + 1)
                                         .arg(first.personalities[i].description)
                                         .arg(first.personalities[i].footprint));
            QList<SimPersonality> other;
            for (const QString &m : modes)
                other.append(SimPersonality{quint16(m.section(QLatin1Char(' '), 0, 0).toUInt()),
                                            m.section(QLatin1Char(' '), 1)});
            m_rig->find(kUids[1])->device(0).personalities = other;
            m_rig->find(kUids[1])->device(0).personality = 1;
        }
        QCOMPARE(templateModes.value(2), QStringLiteral("3: Extended 24ch"));
        const QString file = writeTemplate(m_folder.path(), QStringLiteral("Tovrek_Spot_Mode.json"),
                                           {{"Patch", "DMX Mode", QStringLiteral("2")}});
        RDM_TemplateApply run(m_rig->usb(), m_rig->artNet(), fixtures, templateModes, 16, m_folder.path(),
                              QStringLiteral("Spot"), file);
        RunRecorder rec(run);
        run.startThread();
        QVERIFY(QTest::qWaitFor([&rec] { return rec.completions > 0; }, kWait));
        QCOMPARE(rec.completions, 1);
        QCOMPARE(simDevice(kUids[0], 0).personality, quint8(3));
        const TemplateApplyReport report = run.report();
        QCOMPARE(report.outcomeOf(kUids[0], 0), TemplateApplyReport::Outcome::Applied);
        if (why.isEmpty()) {
            QVERIFY(rec.result);
            QCOMPARE(simDevice(kUids[1], 0).personality, quint8(3));
            QCOMPARE(report.outcomeOf(kUids[1], 0), TemplateApplyReport::Outcome::Applied);
            return;
        }
        QVERIFY(!rec.result);
        QCOMPARE(simDevice(kUids[1], 0).personality, quint8(1));  // never sent
        QCOMPARE(report.outcomeOf(kUids[1], 0), TemplateApplyReport::Outcome::Refused);
        const QString text = report.failureText();
        QVERIFY2(text.contains(TemplateApplyReport::fixtureText(kUids[1], 0)) && text.contains(why), qPrintable(text));
    }

    // A label longer than a fixture holds goes out cut to its first 32 bytes (never
    // inside a character): both fixtures take the cut label and hold it, but neither
    // holds what the template asks, so the run fails and names each with both texts.
    // A label of 32 bytes exactly is applied.
    void cutLabelsAreNotCountedApplied_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QByteArray>("sent");
        const QString bytes32 = QStringLiteral("Followspot Stage Left Truss 0001");
        QTest::newRow("41 letters") << bytes32 + QStringLiteral(" Unit 01") << bytes32.toUtf8();
        QTest::newRow("a letter of two bytes at byte 32")
            << QString(31, QLatin1Char('a')) + QStringLiteral("\u00fc") << QByteArray(31, 'a');
        QTest::newRow("32 bytes exactly") << bytes32 << bytes32.toUtf8();
    }
    void cutLabelsAreNotCountedApplied()
    {
        QFETCH(QString, label);
        QFETCH(QByteArray, sent);
        const QList<ApplyFixture> fixtures = startRig(Link::Cable, 2);
        const QString file = writeTemplate(m_folder.path(), QStringLiteral("Tovrek_Spot_Long.json"),
                                           {{"Patch", "Fixture Label", label}});
        auto [run, rec] = runToEnd(fixtures, file);
        QCOMPARE(rec->completions, 1);
        const bool cut = sent != label.toUtf8();
        QCOMPARE(rec->result, !cut);
        const TemplateApplyReport report = run->report();
        for (qint64 uid : {kUids[0], kUids[1]}) {
            QCOMPARE(simDevice(uid, 0).label.toLatin1(), sent);  // the bytes it holds
            QCOMPARE(report.outcomeOf(uid, 0),
                     cut ? TemplateApplyReport::Outcome::NotAsAsked : TemplateApplyReport::Outcome::Applied);
            if (cut)
                QCOMPARE(report.failureTextOf(uid, 0),
                         TemplateApplyReport::fixtureText(uid, 0) + QStringLiteral(": holds Fixture Label \"")
                             + QString::fromUtf8(sent) + QStringLiteral("\" (asked \"") + label + QStringLiteral("\")"));
        }
    }

    // "Reset Pan/Tilt Limits" 1 takes precedence over the template's limit entries: those
    // read after it are not sent, and those read before it go out and are then undone by
    // the reset. Neither kind is applied, so each fixture names them with the reason and
    // the run is no success. A fixture that refuses the reset keeps the limits it took
    // before it. A reset of 0 sends nothing and leaves the limits to their entries.
    void resetLimitsOverridesTheLimitEntries_data()
    {
        QTest::addColumn<QStringList>("entries");          // "name=value" in "Pan/Tilt Limits"
        QTest::addColumn<bool>("secondRefusesReset");
        QTest::addColumn<QStringList>("reachesFixture");   // entries whose value the fixtures get
        QTest::addColumn<QString>("firstFailure");         // empty: applied
        QTest::addColumn<QString>("secondFailure");
        const QString reset = QStringLiteral(" (the template resets the limits)");
        QTest::newRow("limits before the reset")
            << QStringList{"Reset Pan/Tilt Limits=1", "Enable Pan/Tilt Limits=1", "Pan Limit Min=-100"} << false
            << QStringList{"Enable Pan/Tilt Limits", "Pan Limit Min"}
            << QStringLiteral("0x7ff440000021: not applied Enable Pan/Tilt Limits, Pan Limit Min") + reset
            << QStringLiteral("0x7ff440000022: not applied Enable Pan/Tilt Limits, Pan Limit Min") + reset;
        QTest::newRow("limits after the reset")
            << QStringList{"Reset Pan/Tilt Limits=1", "Tilt Limit Max=200", "Tilt Limit Min=-200"} << false
            << QStringList{}
            << QStringLiteral("0x7ff440000021: not applied Tilt Limit Max, Tilt Limit Min") + reset
            << QStringLiteral("0x7ff440000022: not applied Tilt Limit Max, Tilt Limit Min") + reset;
        QTest::newRow("limits on both sides, the second refuses the reset")
            << QStringList{"Reset Pan/Tilt Limits=1", "Pan Limit Max=300", "Tilt Limit Min=-300"} << true
            << QStringList{"Pan Limit Max"}
            << QStringLiteral("0x7ff440000021: not applied Pan Limit Max, Tilt Limit Min") + reset
            << QStringLiteral("0x7ff440000022: refused Reset Pan/Tilt Limits (write protect, NACK reason 0x0004), "
                              "not applied Tilt Limit Min")
                   + reset;
        QTest::newRow("reset 0 with limits")
            << QStringList{"Reset Pan/Tilt Limits=0", "Pan Limit Min=-100", "Tilt Limit Max=200"} << false
            << QStringList{"Pan Limit Min", "Tilt Limit Max"} << QString() << QString();
        QTest::newRow("reset only") << QStringList{"Reset Pan/Tilt Limits=1"} << false << QStringList{} << QString()
                                    << QString();
    }
    void resetLimitsOverridesTheLimitEntries()
    {
        QFETCH(QStringList, entries);
        QFETCH(bool, secondRefusesReset);
        QFETCH(QStringList, reachesFixture);
        QFETCH(QString, firstFailure);
        QFETCH(QString, secondFailure);
        const QList<ApplyFixture> fixtures = startRig(Link::Cable, 2);
        if (secondRefusesReset) {
            std::lock_guard<std::recursive_mutex> lock(m_rig->mutex());
            m_rig->find(kUids[1])->addFault(SimFault{SimFault::Nack, P::PAN_TILT_RESET, SimRdm::NR_WRITE_PROTECT, 0});
        }
        const QHash<QString, quint16> wirePids{{QStringLiteral("Enable Pan/Tilt Limits"), P::PAN_TILT_LIMITS_ENABLED},
                                               {QStringLiteral("Pan Limit Min"), P::PAN_LIMIT_MIN},
                                               {QStringLiteral("Pan Limit Max"), P::PAN_LIMIT_MAX},
                                               {QStringLiteral("Tilt Limit Min"), P::TILT_LIMIT_MIN},
                                               {QStringLiteral("Tilt Limit Max"), P::TILT_LIMIT_MAX}};
        QList<QByteArray> names;  // kept alive for the entries' names
        QList<Entry> list;
        QHash<QString, QByteArray> sent;  // what the fixtures get for each limit entry
        for (const QString &e : std::as_const(entries)) {
            const QString name = e.section(QLatin1Char('='), 0, 0);
            const int value = e.section(QLatin1Char('='), 1).toInt();
            names.append(name.toLatin1());
            sent.insert(name, name.startsWith(QLatin1String("Enable"))
                                  ? QByteArray(1, char(value))
                                  : QByteArray(1, char((value + 32767) >> 8)) + QByteArray(1, char(value + 32767)));
        }
        for (int i = 0; i < entries.size(); ++i)
            list.append({"Pan/Tilt Limits", names[i].constData(), entries[i].section(QLatin1Char('='), 1)});
        const QString file = writeTemplate(m_folder.path(), QStringLiteral("Tovrek_Spot_Limits.json"), list);
        QHash<QString, QByteArray> before;
        for (auto it = wirePids.cbegin(); it != wirePids.cend(); ++it)
            before.insert(it.key(), simValue(kUids[0], 0, it.value()));
        auto [run, rec] = runToEnd(fixtures, file);
        QCOMPARE(rec->completions, 1);
        QCOMPARE(rec->result, firstFailure.isEmpty() && secondFailure.isEmpty());
        const TemplateApplyReport report = run->report();
        QCOMPARE(report.failureTextOf(kUids[0], 0), firstFailure);
        QCOMPARE(report.failureTextOf(kUids[1], 0), secondFailure);
        QCOMPARE(report.outcomeOf(kUids[0], 0), firstFailure.isEmpty() ? TemplateApplyReport::Outcome::Applied
                                                                       : TemplateApplyReport::Outcome::NotApplied);
        // The run's own text (the one the page shows) counts them among the failed and
        // gives the reason.
        const int failed = int(!firstFailure.isEmpty()) + int(!secondFailure.isEmpty());
        QCOMPARE(report.failedCount(), failed);
        QCOMPARE(report.failureText().startsWith(QStringLiteral("%1 of 2 fixtures failed: ").arg(failed)), failed > 0);
        QCOMPARE(report.failureText().contains(QStringLiteral(" (the template resets the limits)")), failed > 0);
        QVERIFY(run->refusals().isEmpty());
        // What goes out is as before: the entries read before a reset reach the fixtures,
        // those after it do not.
        for (auto it = wirePids.cbegin(); it != wirePids.cend(); ++it)
            for (qint64 uid : {kUids[0], kUids[1]})
                QCOMPARE(simValue(uid, 0, it.value()) == sent.value(it.key()), reachesFixture.contains(it.key()));
        for (auto it = wirePids.cbegin(); it != wirePids.cend(); ++it)
            if (!reachesFixture.contains(it.key()))
                QCOMPARE(simValue(kUids[0], 0, it.value()), before.value(it.key()));
    }

    void refusalsAndSilence_data() { links_data(); }
    void refusalsAndSilence()
    {
        QFETCH(int, link);
        const QList<ApplyFixture> fixtures = startRig(Link(link), 2);
        {
            // The second fixture gives no answer to fixture IDs at all.
            std::lock_guard<std::recursive_mutex> lock(m_rig->mutex());
            m_rig->find(kUids[1])->addFault(SimFault{SimFault::Silent, P::FIXTURE_ID, 0, 0});
        }
        // 10000 is a fixture ID the simulated fixtures refuse.
        const QString file = writeTemplate(m_folder.path(), QStringLiteral("Tovrek_Spot_Ids.json"),
                                           {{"Patch", "Fixture ID", QStringLiteral("10000")}});
        const QByteArray before = simValue(kUids[0], 0, P::FIXTURE_ID);
        auto [run, rec] = runToEnd(fixtures, file);
        QCOMPARE(rec->completions, 1);
        // A refusal and a silent fixture are what happened: the run failed, per fixture.
        QVERIFY(!rec->result);
        const TemplateApplyReport report = run->report();
        QCOMPARE(report.fixtureCount(), 2);
        QCOMPARE(report.failedCount(), 2);
        QCOMPARE(report.outcomeOf(kUids[0], 0), TemplateApplyReport::Outcome::Refused);
        QCOMPARE(report.outcomeOf(kUids[1], 0), TemplateApplyReport::Outcome::NoAnswer);
        QCOMPARE(report.failureText(),
                 QStringLiteral("2 of 2 fixtures failed: 0x7ff440000021: refused Fixture ID (data out of range, NACK "
                                "reason 0x0006); 0x7ff440000022: no answer to Fixture ID"));
        // One fixture's own text carries the fixture's reason.
        QCOMPARE(report.failureTextOf(kUids[0], 0),
                 QStringLiteral("0x7ff440000021: refused Fixture ID (data out of range, NACK reason 0x0006)"));
        QCOMPARE(report.failureTextOf(kUids[1], 0), QStringLiteral("0x7ff440000022: no answer to Fixture ID"));
        // the program itself refused nothing: the fixtures did
        QVERIFY(run->refusals().isEmpty());
        QCOMPARE(simValue(kUids[0], 0, P::FIXTURE_ID), before);
        const auto ids = rec->cellsOf(P::held(P::FIXTURE_ID));
        QCOMPARE(ids.size(), 1);
        QCOMPARE(std::get<0>(ids[0]), kUids[0]);
        QVERIFY(std::get<2>(ids[0]));
        std::lock_guard<std::recursive_mutex> lock(m_rig->mutex());
        QCOMPARE(m_rig->find(kUids[1])->requestCount(P::FIXTURE_ID), 2);
    }

    // Fixtures whose Art-Net node is known not to answer: nothing goes out to them, and
    // each is reported as not applied for that reason, not as a fixture that gave no
    // answer.
    void fixturesOfASilentNodeAreNotSentTo()
    {
        const QList<ApplyFixture> fixtures = startRig(Link::ArtNet, 2);
        QVERIFY(!fixtures.isEmpty());
        m_rig->node->addFault(SimArtNetFault{SimArtNetFault::Drop, 0});
        QVERIFY(m_rig->artNet()->sendArtPoll()); // a poll cycle it leaves unanswered
        m_rig->artNet()->setSilentNodes({m_rig->node->address()});
        const QString file = writeTemplate(m_folder.path(), QStringLiteral("Tovrek_Spot_Ids.json"),
                                           {{"Patch", "Fixture ID", QStringLiteral("7")}});
        auto [run, rec] = runToEnd(fixtures, file);
        QCOMPARE(rec->completions, 1);
        QVERIFY(!rec->result);
        const TemplateApplyReport report = run->report();
        QCOMPARE(report.failedCount(), 2);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(report.outcomeOf(kUids[i], 0), TemplateApplyReport::Outcome::NotApplied);
            QCOMPARE(report.failureTextOf(kUids[i], 0),
                     QStringLiteral("0x%1: not applied Fixture ID (not sent: its Art-Net node does not answer)")
                         .arg(QString::number(kUids[i], 16)));
        }
        std::lock_guard<std::recursive_mutex> lock(m_rig->mutex());
        for (int i = 0; i < 2; ++i)
            QCOMPARE(m_rig->find(kUids[i])->requestCount(P::FIXTURE_ID), 0);
    }

    // A link that is not open sends nothing: its fixture is reported as not sent for
    // that reason, not as a fixture that gave no answer, while the fixture on the other
    // link takes the whole template. The run still ends as failed.
    void aLinkNotOpenSendsNothing_data()
    {
        QTest::addColumn<int>("closed");
        QTest::newRow("cable") << int(Link::Cable);
        QTest::newRow("Art-Net") << int(Link::ArtNet);
    }
    void aLinkNotOpenSendsNothing()
    {
        QFETCH(int, closed);
        constexpr qint64 uids[] = {0x7FF440000071LL, 0x7FF440000072LL};
        const Link on[] = {Link(closed), Link(closed) == Link::Cable ? Link::ArtNet : Link::Cable};
        const QList<ApplyFixture> fixtures = startOnBothLinks({uids[0], uids[1]}, {on[0], on[1]});
        QVERIFY(!fixtures.isEmpty());
        RDM_Communication *down = on[0] == Link::Cable ? m_rig->usb() : m_rig->artNet();
        down->deinit_Device();
        QVERIFY(!down->getDeviceInitStatus());
        const QString file = writeTemplate(m_folder.path(), QStringLiteral("Tovrek_Spot_Closed.json"),
                                           {{"Patch", "Fixture ID", QStringLiteral("42")},
                                            {"Patch", "Pan Invert", QStringLiteral("1")}});
        auto [run, rec] = runToEnd(fixtures, file);
        QCOMPARE(rec->completions, 1);
        QVERIFY(!rec->result);
        const TemplateApplyReport report = run->report();
        QCOMPARE(report.failedCount(), 1);
        QCOMPARE(report.outcomeOf(uids[0], 0), TemplateApplyReport::Outcome::NotApplied);
        QCOMPARE(report.failureTextOf(uids[0], 0),
                 QStringLiteral("0x7ff440000071: not applied Fixture ID, Pan Invert (not sent: the fixture's link is "
                                "not open)"));
        QCOMPARE(report.outcomeOf(uids[1], 0), TemplateApplyReport::Outcome::Applied);
        QCOMPARE(report.failureText(), QStringLiteral("1 of 2 fixtures failed: ") + report.failureTextOf(uids[0], 0));
        QVERIFY(run->refusals().isEmpty());
        std::lock_guard<std::recursive_mutex> lock(m_rig->busOf(on[0]).mutex());
        std::lock_guard<std::recursive_mutex> otherLock(m_rig->busOf(on[1]).mutex());
        QCOMPARE(m_rig->busOf(on[0]).find(uids[0])->requestCount(P::FIXTURE_ID), 0);
        QCOMPARE(m_rig->busOf(on[1]).find(uids[1])->requestCount(P::FIXTURE_ID, RDM_Packet::SET_COMMAND), 1);
    }

    // The user stops the link (the RDM page's stop) while a run writes: what the
    // fixtures took before the stop stays applied, the entries after it are reported as
    // not sent because the link was stopped (never as fixtures that gave no answer, and
    // never tried), and one out at the stop as sent with its taking unknown. A SET the
    // fixture acknowledged before the stop cut its read-back stays applied, and the run's
    // notes say it was not read back. The run ends as failed.
    void aStoppedLinkSendsNothingMore_data()
    {
        QTest::addColumn<int>("link");
        QTest::addColumn<int>("at");
        QTest::addColumn<QString>("secondLacks");
        QTest::addColumn<QString>("notes");
        const QString stopped = QStringLiteral("not applied Fixture Label (not sent: the fixture's link was stopped)");
        const QString inFlight = stopped + QStringLiteral(", cancelled before confirmed Fixture ID");
        const QString unread =
            QStringLiteral("0x7ff440000022: Fixture ID acknowledged, not read back (the fixture's link was stopped)");
        for (const auto &[link, name] : {std::pair{Link::Cable, "cable"}, std::pair{Link::ArtNet, "Art-Net"}}) {
            QTest::addRow("%s, after an answer", name) << int(link) << int(StopAt::AfterAnAnswer) << stopped
                                                       << QString();
            QTest::addRow("%s, during an exchange", name) << int(link) << int(StopAt::DuringAnExchange) << inFlight
                                                          << QString();
            QTest::addRow("%s, during a deferred answer wait", name)
                << int(link) << int(StopAt::DuringADeferredAnswerWait) << inFlight << QString();
            QTest::addRow("%s, during a read-back", name)
                << int(link) << int(StopAt::DuringAReadBack) << stopped << unread;
        }
    }
    void aStoppedLinkSendsNothingMore()
    {
        QFETCH(int, link);
        QFETCH(int, at);
        QFETCH(QString, secondLacks);
        QFETCH(QString, notes);
        // Replies are waited for longer than the test waits: only the stop ends a wait,
        // however late a loaded machine hands the request to the node.
        RDM_ARTNET_Timings timings = SimArtNetRig::fastTimings();
        timings.firstWaitMs = timings.secondWaitMs = 2 * kWait;
        const QList<ApplyFixture> fixtures = startRig(Link(link), 3, 0, std::nullopt, timings);
        QVERIFY(!fixtures.isEmpty());
        // As the RDM page controller stops a link: the transport's abort slot, called
        // directly while the run may be in the middle of an exchange.
        QObject *transport = dynamic_cast<QObject *>(Link(link) == Link::Cable ? m_rig->usb() : m_rig->artNet());
        QVERIFY(transport && transport->metaObject()->indexOfSlot("abortOperations()") >= 0);
        const auto stop = [transport] { QMetaObject::invokeMethod(transport, "abortOperations", Qt::DirectConnection); };
        const QString file = writeTemplate(m_folder.path(), QStringLiteral("Tovrek_Spot_Stopped.json"),
                                           {{"Patch", "Fixture ID", QStringLiteral("42")},
                                            {"Patch", "Fixture Label", QStringLiteral("Late")}});
        auto run = makeRun(fixtures, file);
        RunRecorder rec(*run);
        if (StopAt(at) == StopAt::AfterAnAnswer) {
            // Once the second fixture's fixture ID is confirmed.
            auto seen = std::make_shared<std::atomic<int>>(0);
            connect(run.get(), &RDM_TemplateApply::sendModifiedFixture, run.get(), [seen, stop] {
                if (++*seen == 2)
                    stop();
            }, Qt::DirectConnection);
        } else {
            std::lock_guard<std::recursive_mutex> lock(m_rig->mutex());
            SimRdmResponder *second = m_rig->find(kUids[1]);
            const SimRdmResponder::Handler stopSilently = [stop](SimRdmResponder &, const SimRdm::Request &) {
                stop();
                return SimRdmResponder::Reply::noReply();
            };
            if (StopAt(at) == StopAt::DuringAnExchange) {
                second->setHandlers(P::FIXTURE_ID, {second->handlersOf(P::FIXTURE_ID).get, stopSilently});
            } else if (StopAt(at) == StopAt::DuringAReadBack) {
                // The SET is acknowledged; the GET that reads it back is cut by the stop.
                second->setHandlers(P::FIXTURE_ID, {stopSilently, second->handlersOf(P::FIXTURE_ID).set});
            } else {
                second->setAckTimer(P::FIXTURE_ID, 1);
                second->setHandlers(P::QUEUED_MESSAGE, {stopSilently, {}});
            }
        }
        run->startThread();
        QTRY_COMPARE_WITH_TIMEOUT(rec.completions, 1, kWait);
        QVERIFY(!rec.result);
        const TemplateApplyReport report = run->report();
        const QString first = QStringLiteral("0x7ff440000021: not applied Fixture Label (not sent: the fixture's link "
                                             "was stopped)");
        const QString second = QStringLiteral("0x7ff440000022: ") + secondLacks;
        const QString third = QStringLiteral("0x7ff440000023: not applied Fixture ID, Fixture Label (not sent: the "
                                             "fixture's link was stopped)");
        QCOMPARE(report.failureTextOf(kUids[0], 0), first);
        QCOMPARE(report.failureTextOf(kUids[1], 0), second);
        QCOMPARE(report.failureTextOf(kUids[2], 0), third);
        QCOMPARE(report.outcomeOf(kUids[0], 0, QStringLiteral("Fixture ID")), TemplateApplyReport::Outcome::Applied);
        const QStringList failed = {first, second, third};
        QCOMPARE(report.failureText(), QStringLiteral("3 of 3 fixtures failed: ") + failed.join(QStringLiteral("; ")));
        QCOMPARE(report.notesText(), notes);
        // An acknowledged SET counts, read back or not.
        QCOMPARE(report.outcomeOf(kUids[1], 0, QStringLiteral("Fixture ID")) == TemplateApplyReport::Outcome::Applied,
                 StopAt(at) == StopAt::AfterAnAnswer || StopAt(at) == StopAt::DuringAReadBack);
        QCOMPARE(rec.cellsOf(P::held(P::FIXTURE_ID)).size(),
                 StopAt(at) == StopAt::AfterAnAnswer || StopAt(at) == StopAt::DuringAReadBack ? 2 : 1);
        std::lock_guard<std::recursive_mutex> lock(m_rig->mutex());
        // Nothing went out after the stop, and the request out at the stop was not repeated.
        QCOMPARE(m_rig->find(kUids[1])->requestCount(P::FIXTURE_ID, SimRdm::SET_COMMAND), 1);
        QCOMPARE(m_rig->find(kUids[2])->requestCount(P::FIXTURE_ID), 0);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(m_rig->find(kUids[i])->requestCount(P::DEVICE_LABEL, SimRdm::SET_COMMAND), 0);
    }

    // A fixture acknowledges the SET but never answers the GET that reads the value
    // back: the acknowledgement counts, so the run succeeds, and its notes name the value
    // as acknowledged, not read back; the fixture that answered its read-back is not named.
    void aReadBackThatNeverComesIsNamed_data() { links_data(); }
    void aReadBackThatNeverComesIsNamed()
    {
        QFETCH(int, link);
        const QList<ApplyFixture> fixtures = startRig(Link(link), 2);
        QVERIFY(!fixtures.isEmpty());
        {
            std::lock_guard<std::recursive_mutex> lock(m_rig->mutex());
            SimRdmResponder *second = m_rig->find(kUids[1]);
            const SimRdmResponder::Handler unanswered = [](SimRdmResponder &, const SimRdm::Request &) {
                return SimRdmResponder::Reply::noReply();
            };
            second->setHandlers(P::FIXTURE_ID, {unanswered, second->handlersOf(P::FIXTURE_ID).set});
        }
        const QString file = writeTemplate(m_folder.path(), QStringLiteral("Tovrek_Spot_Unread.json"),
                                           {{"Patch", "Fixture ID", QStringLiteral("42")}});
        auto [run, rec] = runToEnd(fixtures, file);
        QCOMPARE(rec->completions, 1);
        QVERIFY(rec->result);
        const TemplateApplyReport report = run->report();
        QCOMPARE(report.outcomeOf(kUids[1], 0, QStringLiteral("Fixture ID")), TemplateApplyReport::Outcome::Applied);
        QCOMPARE(report.notesText(),
                 QStringLiteral("0x7ff440000022: Fixture ID acknowledged, not read back (no answer)"));
        for (int i = 0; i < 2; ++i)
            QCOMPARE(simValue(kUids[i], 0, P::FIXTURE_ID), QByteArray("\x00\x2a", 2));
    }

    // Twenty-five fixtures that each refused one entry and left another unread: the texts
    // shown name the first twenty of each kind and how many more; the report's own texts
    // (which the log takes) name every one.
    void shownTextsNameTheFirstAndCountTheRest()
    {
        TemplateApplyReport report;
        QStringList failed;
        QStringList unread;
        for (int i = 0; i < 25; ++i) {
            const qint64 uid = 0x7FF440001000LL + i;
            report.addFixture(uid, 0);
            report.refused(uid, 0, QStringLiteral("Fixture ID"), QStringLiteral("write protect, NACK reason 0x0004"));
            report.notReadBack(uid, 0, QStringLiteral("Fixture Label"), QStringLiteral("no answer"));
            const QString fixture = TemplateApplyReport::fixtureText(uid, 0);
            failed.append(fixture + QStringLiteral(": refused Fixture ID (write protect, NACK reason 0x0004)"));
            unread.append(fixture + QStringLiteral(": Fixture Label acknowledged, not read back (no answer)"));
        }
        QCOMPARE(report.failureText(), QStringLiteral("25 of 25 fixtures failed: ") + failed.join(QStringLiteral("; ")));
        QCOMPARE(report.shownFailureText(), QStringLiteral("25 of 25 fixtures failed: ")
                                                + failed.mid(0, 20).join(QStringLiteral("; "))
                                                + QStringLiteral("; and 5 more"));
        QCOMPARE(report.notesText(), unread.join(QLatin1Char('\n')));
        QCOMPARE(report.shownNotesText(),
                 unread.mid(0, 20).join(QLatin1Char('\n')) + QStringLiteral("\nand 5 more"));
    }

    // The Art-Net link stops by itself when the network goes (a write that fails for
    // good): the user stopped nothing and nothing went out after the failure. What the
    // fixtures took before stays applied; the entries after it are reported as not sent
    // because the link failed to send (a SET the wire refused on the spot among them), and
    // one out when it failed as not confirmed for that reason, never as cancelled by the
    // user nor as stopped. The run ends as failed.
    void aLinkThatFailsToSendIsNoStop_data()
    {
        QTest::addColumn<int>("at");
        QTest::addColumn<QString>("firstLacks");
        QTest::addColumn<QString>("secondLacks");
        const QString notSent = QStringLiteral("not sent: the fixture's link failed to send");
        const QString bothNotSent = QStringLiteral("not applied Fixture ID, Fixture Label (") + notSent + QLatin1Char(')');
        const QString labelNotSent = QStringLiteral("not applied Fixture Label (") + notSent + QLatin1Char(')');
        const QString idOut = QStringLiteral("not applied Fixture ID (not confirmed: the fixture's link failed to send), ")
                              + labelNotSent;
        QTest::newRow("before the run") << int(StopAt::BeforeTheRun) << bothNotSent << bothNotSent;
        QTest::newRow("during an exchange") << int(StopAt::DuringAnExchange) << labelNotSent << bothNotSent;
        QTest::newRow("during a deferred answer wait") << int(StopAt::DuringADeferredAnswerWait) << labelNotSent
                                                       << idOut;
    }
    void aLinkThatFailsToSendIsNoStop()
    {
        QFETCH(int, at);
        QFETCH(QString, firstLacks);
        QFETCH(QString, secondLacks);
        // Replies are waited for longer than the test waits: only the failure ends a wait.
        RDM_ARTNET_Timings timings = SimArtNetRig::fastTimings();
        timings.firstWaitMs = timings.secondWaitMs = 2 * kWait;
        const QList<ApplyFixture> fixtures =
            startRig(Link::ArtNet, 3, 0, std::nullopt, timings, SimArtNetRig::Wire::InProcess);
        QVERIFY(!fixtures.isEmpty());
        SimArtNetLoopSocket *loop = m_rig->artNetRig->loop;
        QVERIFY(loop);
        const QString file = writeTemplate(m_folder.path(), QStringLiteral("Tovrek_Spot_NoNetwork.json"),
                                           {{"Patch", "Fixture ID", QStringLiteral("42")},
                                            {"Patch", "Fixture Label", QStringLiteral("Late")}});
        auto run = makeRun(fixtures, file);
        RunRecorder rec(*run);
        // Set once the second fixture's Fixture ID is out: its SET refused by the wire, or
        // its deferred answer asked for.
        auto out = std::make_shared<std::atomic<bool>>(false);
        if (StopAt(at) == StopAt::BeforeTheRun) {
            networkGoes();
            QVERIFY(pollFails());
            out->store(true);
        } else if (StopAt(at) == StopAt::DuringAnExchange) {
            // Once the first fixture took its Fixture ID, the network goes: the second
            // fixture's SET is refused by the wire.
            connect(run.get(), &RDM_TemplateApply::sendModifiedFixture, run.get(), [this, loop] {
                QMetaObject::invokeMethod(loop, [this] { networkGoes(); }, Qt::BlockingQueuedConnection);
            }, Qt::DirectConnection);
        } else {
            std::lock_guard<std::recursive_mutex> lock(m_rig->mutex());
            SimRdmResponder *second = m_rig->find(kUids[1]);
            second->setAckTimer(P::FIXTURE_ID, 1);
            second->setHandlers(P::QUEUED_MESSAGE,
                                {[this, out](SimRdmResponder &, const SimRdm::Request &) {
                                     networkGoes();
                                     out->store(true);
                                     return SimRdmResponder::Reply::noReply();
                                 },
                                 {}});
        }
        run->startThread();
        if (StopAt(at) == StopAt::DuringAnExchange)
            QTRY_VERIFY_WITH_TIMEOUT(loop->refusedWrites.load() > 0, kWait);
        else
            QTRY_VERIFY_WITH_TIMEOUT(out->load(), kWait);
        // A SET the wire refused ends at once: the run may be over already.
        if (StopAt(at) == StopAt::DuringADeferredAnswerWait)
            QCOMPARE(rec.completions, 0);
        if (StopAt(at) != StopAt::BeforeTheRun)
            QVERIFY(pollFails());
        QTRY_COMPARE_WITH_TIMEOUT(rec.completions, 1, kWait);
        QVERIFY(!rec.result);
        const TemplateApplyReport report = run->report();
        const QString first = QStringLiteral("0x7ff440000021: ") + firstLacks;
        const QString second = QStringLiteral("0x7ff440000022: ") + secondLacks;
        const QString third = QStringLiteral("0x7ff440000023: not applied Fixture ID, Fixture Label (not sent: the "
                                             "fixture's link failed to send)");
        QCOMPARE(report.failureTextOf(kUids[0], 0), first);
        QCOMPARE(report.failureTextOf(kUids[1], 0), second);
        QCOMPARE(report.failureTextOf(kUids[2], 0), third);
        const QStringList failed = {first, second, third};
        QCOMPARE(report.failureText(), QStringLiteral("3 of 3 fixtures failed: ") + failed.join(QStringLiteral("; ")));
        QCOMPARE(report.notesText(), QString());
        std::lock_guard<std::recursive_mutex> lock(m_rig->mutex());
        // Nothing reached a fixture after the network went.
        QCOMPARE(m_rig->find(kUids[1])->requestCount(P::FIXTURE_ID, SimRdm::SET_COMMAND),
                 StopAt(at) == StopAt::DuringADeferredAnswerWait ? 1 : 0);
        QCOMPARE(m_rig->find(kUids[2])->requestCount(P::FIXTURE_ID), 0);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(m_rig->find(kUids[i])->requestCount(P::DEVICE_LABEL, SimRdm::SET_COMMAND), 0);
    }

    // The network cannot reach the fixtures' node (no route to it), while the link works
    // on: each request to it is refused on the spot and never leaves. The fixtures are
    // reported as not sent to, never as silent, nothing reaches them, and the link is
    // not stopped for it.
    void aNodeTheNetworkCannotReachIsNotSentTo()
    {
        const QList<ApplyFixture> fixtures =
            startRig(Link::ArtNet, 2, 0, std::nullopt, SimArtNetRig::fastTimings(), SimArtNetRig::Wire::InProcess);
        QVERIFY(!fixtures.isEmpty());
        SimArtNetLoopSocket *loop = m_rig->artNetRig->loop;
        QVERIFY(loop);
        const QString file = writeTemplate(m_folder.path(), QStringLiteral("Tovrek_Spot_NoRoute.json"),
                                           {{"Patch", "Fixture ID", QStringLiteral("42")},
                                            {"Patch", "Fixture Label", QStringLiteral("Far")}});
        auto run = makeRun(fixtures, file);
        RunRecorder rec(*run);
        QMetaObject::invokeMethod(loop, [loop] { loop->unreachable.insert(QStringLiteral("127.0.0.10")); },
                                  Qt::BlockingQueuedConnection);
        run->startThread();
        QTRY_COMPARE_WITH_TIMEOUT(rec.completions, 1, kWait);
        QVERIFY(!rec.result);
        QVERIFY(loop->refusedWrites.load() > 0);
        QVERIFY(!m_rig->artNet()->isAborted());
        const TemplateApplyReport report = run->report();
        const QString lacks = QStringLiteral(": not applied Fixture ID, Fixture Label (not sent: the fixture's link "
                                             "failed to send)");
        QCOMPARE(report.failureTextOf(kUids[0], 0), QStringLiteral("0x7ff440000021") + lacks);
        QCOMPARE(report.failureTextOf(kUids[1], 0), QStringLiteral("0x7ff440000022") + lacks);
        std::lock_guard<std::recursive_mutex> lock(m_rig->mutex());
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(m_rig->find(kUids[i])->requestCount(P::FIXTURE_ID, SimRdm::SET_COMMAND), 0);
            QCOMPARE(m_rig->find(kUids[i])->requestCount(P::DEVICE_LABEL, SimRdm::SET_COMMAND), 0);
        }
    }

    // A fixture that answers a SET with ACK_TIMER acts later: the run reports what its
    // queued answer says, and a message of another parameter that comes out of the queue
    // first is handed on, not dropped.
    void ackTimerAnswersAreFollowed_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("queueSilent");
        QTest::addColumn<bool>("otherPidQueued");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<int>("cells");  // FIXTURE_ID cells in change records
        using O = TemplateApplyReport::Outcome;
        // 10000 is a fixture ID the simulated fixtures refuse.
        QTest::newRow("queued ack") << QStringLiteral("42") << false << false << int(O::Applied) << 1;
        QTest::newRow("queued nack") << QStringLiteral("10000") << false << false << int(O::Refused) << 1;
        QTest::newRow("queue never answers") << QStringLiteral("42") << true << false << int(O::NoAnswer) << 0;
        QTest::newRow("queued reply of another pid kept") << QStringLiteral("42") << false << true << int(O::Applied)
                                                          << 1;
    }
    void ackTimerAnswersAreFollowed()
    {
        QFETCH(QString, value);
        QFETCH(bool, queueSilent);
        QFETCH(bool, otherPidQueued);
        QFETCH(int, outcome);
        QFETCH(int, cells);
        const QList<ApplyFixture> fixtures = startRig(Link::Cable, 1);
        {
            std::lock_guard<std::recursive_mutex> lock(m_rig->mutex());
            SimRdmResponder *fixture = m_rig->find(kUids[0]);
            fixture->setAckTimer(P::FIXTURE_ID, 1);
            if (queueSilent)
                fixture->addFault(SimFault{SimFault::Silent, P::QUEUED_MESSAGE, 0, 0});
            if (otherPidQueued)
                fixture->queueMessage(SimQueuedMessage{P::DEVICE_LABEL, 0, SimRdm::GET_COMMAND_RESPONSE, "Foyer",
                                                       SimRdm::ACK});
        }
        const QString file = writeTemplate(m_folder.path(), QStringLiteral("Tovrek_Spot_Later.json"),
                                           {{"Patch", "Fixture ID", value}});
        auto run = makeRun(fixtures, file);
        RunRecorder rec(*run);
        QList<std::pair<int, QByteArray>> taken;
        connect(
            run.get(), &RDM_TemplateApply::queuedMessageTaken, &rec,
            [&taken](qlonglong uid, int sub, QByteArray frame) {
                if (uid == kUids[0])
                    taken.append({sub, frame});
            },
            Qt::QueuedConnection);
        run->startThread();
        QTRY_COMPARE_WITH_TIMEOUT(rec.completions, 1, kWait);
        QCoreApplication::sendPostedEvents();

        QCOMPARE(int(run->report().outcomeOf(kUids[0], 0)), outcome);
        if (outcome == int(TemplateApplyReport::Outcome::Refused))  // the queued answer's own reason
            QCOMPARE(run->report().failureTextOf(kUids[0], 0),
                     QStringLiteral("0x7ff440000021: refused Fixture ID (data out of range, NACK reason 0x0006)"));
        QCOMPARE(rec.result, outcome == int(TemplateApplyReport::Outcome::Applied));
        const auto ids = rec.cellsOf(P::held(P::FIXTURE_ID));
        QCOMPARE(int(ids.size()), cells);
        if (cells)
            QCOMPARE(std::get<2>(ids[0]), outcome != int(TemplateApplyReport::Outcome::Applied));
        QCOMPARE(int(taken.size()), otherPidQueued ? 1 : 0);
        if (otherPidQueued) {
            QCOMPARE(taken[0].first, 0);
            const QByteArray &frame = taken[0].second;
            QVERIFY(frame.size() >= 24 + 5);
            QCOMPARE(quint16(quint8(frame[21]) << 8 | quint8(frame[22])), P::DEVICE_LABEL);
            QCOMPARE(frame.mid(24, 5), QByteArray("Foyer"));
        }
        // Everything queued was taken, but for the answer of a fixture whose queue stayed silent.
        std::lock_guard<std::recursive_mutex> lock(m_rig->mutex());
        QCOMPARE(m_rig->find(kUids[0])->queuedCount(), queueSilent ? 1 : 0);
    }

    // A fixture written twice with the same parameter (the auto-increment page writing it
    // again in a run, or a later run), both SETs answered ACK_TIMER: the first wait's ask
    // for the queue is answered, the second wait's first ask is lost. Asked for its last message then, the
    // fixture sends the first SET's answer again, which is no answer to the second SET:
    // the report gives the second SET's own outcome (and NACK reason).
    void anEarlierQueuedAnswerIsNotALaterWritesAnswer_data()
    {
        using Deferred = FakeRdmFixture::Deferred;
        using O = TemplateApplyReport::Outcome;
        QTest::addColumn<Deferred>("first");
        QTest::addColumn<Deferred>("second");
        QTest::addColumn<int>("firstOutcome");
        QTest::addColumn<int>("secondOutcome");
        QTest::addColumn<QString>("secondText");  // the second write's failure text
        QTest::addColumn<bool>("laterRun");
        const QString refused =
            QStringLiteral("0x7ff440000021: refused Fixture Label (unsupported command class, NACK reason 0x0005)");
        const QString silent = QStringLiteral("0x7ff440000021: no answer to Fixture Label");
        for (const bool laterRun : {false, true}) {
            const char *when = laterRun ? "a later run: " : "the same run: ";
            QTest::addRow("%searlier refusal, this one applied", when)
                << Deferred::Nack << Deferred::Ack << int(O::Refused) << int(O::Applied) << QString() << laterRun;
            QTest::addRow("%searlier acceptance, this one refused", when)
                << Deferred::Ack << Deferred::Nack << int(O::Applied) << int(O::Refused) << refused << laterRun;
            QTest::addRow("%searlier acceptance, this one never answered", when)
                << Deferred::Ack << Deferred::Never << int(O::Applied) << int(O::NoAnswer) << silent << laterRun;
            QTest::addRow("%sboth refused", when)
                << Deferred::Nack << Deferred::Nack << int(O::Refused) << int(O::Refused) << refused << laterRun;
        }
    }
    void anEarlierQueuedAnswerIsNotALaterWritesAnswer()
    {
        QFETCH(FakeRdmFixture::Deferred, first);
        QFETCH(FakeRdmFixture::Deferred, second);
        QFETCH(int, firstOutcome);
        QFETCH(int, secondOutcome);
        QFETCH(QString, secondText);
        QFETCH(bool, laterRun);

        FakeRdmFixture fixture(kUids[0]);
        fixture.setReply(0, kDeviceLabel, QByteArray("Spot"));
        fixture.deferSet(0, kDeviceLabel, first, 1, 0, 0x0006);
        ScriptedRdmTransport cable;
        cable.addFixture(&fixture);
        auto asks = std::make_shared<std::atomic<int>>(0);
        cable.setBeforeExchange([&cable, asks](int, const ScriptedRdmTransport::Request &request) {
            if (request.wirePid == kQueuedMessage && (*asks)++ == 1)
                cable.failNext(1, RDM_Packet::ResultTimeout);
        });
        const QString file = writeTemplate(m_folder.path(), QStringLiteral("Tovrek_Spot_Twice.json"),
                                           {{"Patch", "Fixture Label", QStringLiteral("Spot")}});
        // The runs share what they took from the fixtures, as the program's runs do.
        const auto memory = std::make_shared<QueuedAnswerMemory>();
        const auto makeWriter = [this, &cable, &file, &memory] {
            auto run = std::make_unique<RDM_TemplateApply>(&cable, nullptr,
                                                           QList<ApplyFixture>{spot(USB_CABLE, kUids[0], 0)},
                                                           QStringList(), 16, m_folder.path(), QStringLiteral("Spot"),
                                                           file);
            run->shareQueuedAnswers(memory);
            return run->collectApplyAndSupportedParametersByFixtureModel() ? std::move(run) : nullptr;
        };
        const std::unique_ptr<RDM_TemplateApply> run = makeWriter();
        QVERIFY(run);

        QVERIFY(run->applyTemplateParametersToFixturesOneByOne(0, 0));
        QCOMPARE(int(run->report().outcomeOf(kUids[0], 0)), firstOutcome);
        QCOMPARE(asks->load(), 1);
        fixture.deferSet(0, kDeviceLabel, second, 1, 0, 0x0005);
        const std::unique_ptr<RDM_TemplateApply> later = laterRun ? makeWriter() : nullptr;
        RDM_TemplateApply *writer = laterRun ? later.get() : run.get();
        QVERIFY(writer);
        writer->forgetOutcome(0);
        QVERIFY(writer->applyTemplateParametersToFixturesOneByOne(0, 0));

        QCOMPARE(int(writer->report().outcomeOf(kUids[0], 0)), secondOutcome);
        QCOMPARE(writer->report().failureTextOf(kUids[0], 0), secondText);
        QVERIFY(asks->load() > 2);
    }

    // A fixture that left and came back (switched off, say) has a queue of its own: a
    // later run's answer from it that equals one taken before it left, sent again as its
    // last message because the first sending got lost, is the answer of this run's SET.
    void aFixtureThatLeftAnswersAnew()
    {
        FakeRdmFixture fixture(kUids[0]);
        fixture.setReply(0, kDeviceLabel, QByteArray("Spot"));
        fixture.deferSet(0, kDeviceLabel, FakeRdmFixture::Deferred::Ack, 1);
        ScriptedRdmTransport cable;
        cable.addFixture(&fixture);
        // The second wait's first ask reaches the fixture, which hands out its answer; the
        // answer is lost.
        auto asks = std::make_shared<std::atomic<int>>(0);
        cable.setBeforeExchange([&cable, asks](int, const ScriptedRdmTransport::Request &request) {
            if (request.wirePid == kQueuedMessage && (*asks)++ == 1)
                cable.loseNextAnswers(1);
        });
        const QString file = writeTemplate(m_folder.path(), QStringLiteral("Tovrek_Spot_Anew.json"),
                                           {{"Patch", "Fixture Label", QStringLiteral("Spot")}});
        const auto memory = std::make_shared<QueuedAnswerMemory>();
        const auto write = [this, &cable, &file, &memory] {
            RDM_TemplateApply run(&cable, nullptr, {spot(USB_CABLE, kUids[0], 0)}, QStringList(), 16,
                                  m_folder.path(), QStringLiteral("Spot"), file);
            run.shareQueuedAnswers(memory);
            if (!run.collectApplyAndSupportedParametersByFixtureModel()
                || !run.applyTemplateParametersToFixturesOneByOne(0, -1))
                return TemplateApplyReport::Outcome::NotSent;
            return run.report().outcomeOf(kUids[0], 0);
        };
        QCOMPARE(write(), TemplateApplyReport::Outcome::Applied);
        // As the program does when the fixture leaves.
        memory->forget(kUids[0]);
        fixture.deferSet(0, kDeviceLabel, FakeRdmFixture::Deferred::Ack, 1);
        QCOMPARE(write(), TemplateApplyReport::Outcome::Applied);
        QVERIFY(asks->load() >= 3);
    }

    // The fixture answers the SET with ACK_TIMER, then the network refuses every ask for
    // its queued answer on the spot (no route to its node): the SET went out, and nothing
    // asked the fixture how it ended. The report says so, as for a link that failed to
    // send during the wait: not confirmed, not that the fixture gave no answer, nor that
    // the SET was not sent.
    void aFollowUpTheNetworkRefusedIsNamed()
    {
        FakeRdmFixture fixture(kUids[0]);
        fixture.setReply(0, kDeviceLabel, QByteArray("Spot"));
        fixture.deferSet(0, kDeviceLabel, FakeRdmFixture::Deferred::Ack, 1);
        ScriptedRdmTransport cable;
        cable.addFixture(&fixture);
        cable.setBeforeExchange([&cable](int, const ScriptedRdmTransport::Request &request) {
            if (request.wirePid == kQueuedMessage)
                cable.setRefuseAll(true);
        });
        const QString file = writeTemplate(m_folder.path(), QStringLiteral("Tovrek_Spot_Unasked.json"),
                                           {{"Patch", "Fixture Label", QStringLiteral("Spot")}});
        RDM_TemplateApply run(&cable, nullptr, {spot(USB_CABLE, kUids[0], 0)}, QStringList(), 16, m_folder.path(),
                              QStringLiteral("Spot"), file);
        QVERIFY(run.collectApplyAndSupportedParametersByFixtureModel());
        QVERIFY(run.applyTemplateParametersToFixturesOneByOne(0, 0));
        QCOMPARE(run.report().failureTextOf(kUids[0], 0),
                 QStringLiteral("0x7ff440000021: not applied Fixture Label (not confirmed: the fixture's link failed "
                                "to send)"));
    }

    // Cancel while the run waits for the queued answer of a SET the fixture answered with
    // ACK_TIMER: the SET went out and the fixture may yet act on it, so the report says
    // it was cancelled before the fixture confirmed it, not that the fixture gave no
    // answer; the fixture after it gets nothing.
    void cancelInADeferredAnswerWait()
    {
        const QList<ApplyFixture> fixtures = startRig(Link::Cable, 2);
        {
            std::lock_guard<std::recursive_mutex> lock(m_rig->mutex());
            SimRdmResponder *fixture = m_rig->find(kUids[0]);
            fixture->setAckTimer(P::FIXTURE_ID, 1);
            // The user cancels while the run asks the fixture's queue for the answer.
            fixture->setHandlers(P::QUEUED_MESSAGE, {[](SimRdmResponder &, const SimRdm::Request &) {
                                                         RDM_TemplateApply::requestAbort();
                                                         return SimRdmResponder::Reply::noReply();
                                                     },
                                                     {}});
        }
        const QString file = writeTemplate(m_folder.path(), QStringLiteral("Tovrek_Spot_LaterCancel.json"),
                                           {{"Patch", "Fixture ID", QStringLiteral("42")}});
        auto [run, rec] = runToEnd(fixtures, file);
        QCOMPARE(rec->completions, 1);
        QVERIFY(!rec->result);
        const TemplateApplyReport report = run->report();
        QCOMPARE(report.outcomeOf(kUids[0], 0), TemplateApplyReport::Outcome::Cancelled);
        QCOMPARE(report.failureTextOf(kUids[0], 0), QStringLiteral("0x7ff440000021: cancelled before confirmed Fixture ID"));
        QCOMPARE(report.outcomeOf(kUids[1], 0), TemplateApplyReport::Outcome::NotSent);
        std::lock_guard<std::recursive_mutex> lock(m_rig->mutex());
        QCOMPARE(m_rig->find(kUids[0])->requestCount(P::FIXTURE_ID), 1);
        QCOMPARE(m_rig->find(kUids[1])->requestCount(P::FIXTURE_ID), 0);
    }

    // Cancel while the run waits on a fixture that never answers the SET: the SET went
    // out, the cancel came before any answer, so the report says cancelled (not "no
    // answer"), the SET is not tried again after the cancel, and the fixture not yet
    // started is reported not sent; the run's text names the cancel, not failures.
    void cancelWhileAFixtureIsSilent_data() { links_data(); }
    void cancelWhileAFixtureIsSilent()
    {
        QFETCH(int, link);
        const QList<ApplyFixture> fixtures = startRig(Link(link), 3);
        {
            std::lock_guard<std::recursive_mutex> lock(m_rig->mutex());
            m_rig->find(kUids[1])->setHandlers(P::FIXTURE_ID, {{}, [](SimRdmResponder &, const SimRdm::Request &) {
                                                                    RDM_TemplateApply::requestAbort();
                                                                    return SimRdmResponder::Reply::noReply();
                                                                }});
        }
        const QString file = writeTemplate(m_folder.path(), QStringLiteral("Tovrek_Spot_SilentCancel.json"),
                                           {{"Patch", "Fixture ID", QStringLiteral("42")},
                                            {"Patch", "Fixture Label", QStringLiteral("Late")}});
        auto [run, rec] = runToEnd(fixtures, file);
        QCOMPARE(rec->completions, 1);
        QVERIFY(!rec->result);
        const TemplateApplyReport report = run->report();
        QCOMPARE(report.outcomeOf(kUids[0], 0), TemplateApplyReport::Outcome::NotSent);
        QCOMPARE(report.outcomeOf(kUids[1], 0), TemplateApplyReport::Outcome::Cancelled);
        QCOMPARE(report.failureTextOf(kUids[1], 0),
                 QStringLiteral("0x7ff440000022: cancelled before confirmed Fixture ID, not sent Fixture Label"));
        QCOMPARE(report.outcomeOf(kUids[2], 0), TemplateApplyReport::Outcome::NotSent);
        QCOMPARE(report.failureText(),
                 QStringLiteral("Cancelled: 3 of 3 fixtures not done: 0x7ff440000021: not sent Fixture Label; "
                                "0x7ff440000022: cancelled before confirmed Fixture ID, not sent Fixture Label; "
                                "0x7ff440000023: not sent Fixture ID, Fixture Label"));
        std::lock_guard<std::recursive_mutex> lock(m_rig->mutex());
        QCOMPARE(m_rig->find(kUids[1])->requestCount(P::FIXTURE_ID), 1);
        QCOMPARE(m_rig->find(kUids[2])->requestCount(P::FIXTURE_ID), 0);
    }

    // Every fixture that took every entry: applied; a run where all did succeeds.
    void everyFixtureAppliedIsSuccess()
    {
        const QList<ApplyFixture> fixtures = startRig(Link::Cable, 2, 1);
        const QString file = writeTemplate(m_folder.path(), QStringLiteral("Tovrek_Spot_Fine.json"),
                                           {{"Patch", "Fixture ID", QStringLiteral("7")}});
        auto [run, rec] = runToEnd(fixtures, file);
        QCOMPARE(rec->completions, 1);
        QVERIFY(rec->result);
        QCOMPARE(run->report().fixtureCount(), 4);
        QVERIFY(run->report().allApplied());
        QCOMPARE(run->report().failureText(), QString());
        QVERIFY(run->refusals().isEmpty());
    }

    // The factory sequence reports per fixture too: one refuses the label, one is silent.
    void factorySequenceRefusedAndSilent()
    {
        const QList<ApplyFixture> fixtures = startRig(Link::Cable, 3);
        {
            std::lock_guard<std::recursive_mutex> lock(m_rig->mutex());
            m_rig->find(kUids[1])->addFault(SimFault{SimFault::Nack, P::DEVICE_LABEL, P::NR_DATA_OUT_OF_RANGE, 0});
            m_rig->find(kUids[2])->addFault(SimFault{SimFault::Silent, 0, 0, 0});
        }
        const QString file = writeTemplate(m_folder.path(), QStringLiteral("Tovrek_Spot_Factory Default.json"), {});
        auto [run, rec] = runToEnd(fixtures, file);
        QCOMPARE(rec->completions, 1);
        QVERIFY(!rec->result);
        const TemplateApplyReport report = run->report();
        QCOMPARE(report.outcomeOf(kUids[0], 0), TemplateApplyReport::Outcome::Applied);
        QCOMPARE(report.outcomeOf(kUids[1], 0), TemplateApplyReport::Outcome::Refused);
        QCOMPARE(report.outcomeOf(kUids[2], 0), TemplateApplyReport::Outcome::NoAnswer);
        QCOMPARE(report.failureText(),
                 QStringLiteral("2 of 3 fixtures failed: 0x7ff440000022: refused Fixture Label (data out of range, "
                                "NACK reason 0x0006); "
                                "0x7ff440000023: no answer to Factory Defaults, Fixture Label, IP Address"));
    }

    void outOfRangeValueRefusedBeforeSending()
    {
        const QList<ApplyFixture> fixtures = startRig(Link::Cable, 1);
        const QString file = writeTemplate(m_folder.path(), QStringLiteral("Tovrek_Spot_Bad.json"),
                                           {{"Patch", "Fixture ID", QStringLiteral("70000")},
                                            {"Patch", "Fixture Label", QStringLiteral("Kept")}});
        auto [run, rec] = runToEnd(fixtures, file);
        QCOMPARE(rec->completions, 1);
        // Nothing wrapped was sent; the other entries still went; the run says it failed.
        QVERIFY(!rec->result);
        QCOMPARE(run->refusals().size(), 1);
        QVERIFY(rec->cellsOf(P::held(P::FIXTURE_ID)).isEmpty());
        std::lock_guard<std::recursive_mutex> lock(m_rig->mutex());
        QCOMPARE(m_rig->find(kUids[0])->requestCount(P::FIXTURE_ID), 0);
        QCOMPARE(m_rig->find(kUids[0])->device(0).label, QStringLiteral("Kept"));
    }

    // Lamp State and Power State are list positions in the template and E1.20 codes on
    // the wire; a position past the list is refused for each fixture before anything
    // is sent, while the run's other entries still go.
    void listPositionsGoOutAsCodes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("wirePid");
        QTest::addColumn<QString>("position");
        QTest::addColumn<QByteArray>("sent");  // empty: refused
        QTest::newRow("LAMP_ERROR") << "Lamp State" << int(P::LAMP_STATE) << "5" << QByteArray(1, char(0x7F));
        QTest::newRow("LAMP_NOT_PRESENT") << "Lamp State" << int(P::LAMP_STATE) << "4" << QByteArray(1, char(0x04));
        QTest::newRow("POWER_STATE_NORMAL") << "Power State" << int(P::POWER_STATE) << "3" << QByteArray(1, char(0xFF));
        QTest::newRow("POWER_STATE_STANDBY") << "Power State" << int(P::POWER_STATE) << "2" << QByteArray(1, char(0x02));
        QTest::newRow("lamp past the list") << "Lamp State" << int(P::LAMP_STATE) << "6" << QByteArray();
        QTest::newRow("power past the list") << "Power State" << int(P::POWER_STATE) << "4" << QByteArray();
    }
    void listPositionsGoOutAsCodes()
    {
        QFETCH(QString, name);
        QFETCH(int, wirePid);
        QFETCH(QString, position);
        QFETCH(QByteArray, sent);
        const QList<ApplyFixture> fixtures = startRig(Link::Cable, 2);
        const QByteArray entryName = name.toLatin1();
        const QString file = writeTemplate(m_folder.path(), QStringLiteral("Tovrek_Spot_States.json"),
                                           {{"Power", entryName.constData(), position},
                                            {"Patch", "Fixture Label", QStringLiteral("Kept")}});
        const QByteArray before[] = {simValue(kUids[0], 0, quint16(wirePid)), simValue(kUids[1], 0, quint16(wirePid))};
        auto [run, rec] = runToEnd(fixtures, file);
        QCOMPARE(rec->completions, 1);
        const auto cells = rec->cellsOf(P::held(quint16(wirePid)));
        for (int i : {0, 1}) {
            const qint64 uid = kUids[i];
            QCOMPARE(simDevice(uid, 0).label, QStringLiteral("Kept"));
            if (sent.isEmpty()) {
                QCOMPARE(run->report().outcomeOf(uid, 0), TemplateApplyReport::Outcome::Refused);
                QCOMPARE(simValue(uid, 0, quint16(wirePid)), before[i]);
            } else {
                QCOMPARE(run->report().outcomeOf(uid, 0), TemplateApplyReport::Outcome::Applied);
                QCOMPARE(simValue(uid, 0, quint16(wirePid)), sent);
            }
        }
        if (sent.isEmpty()) {
            QVERIFY(!rec->result);
            QCOMPARE(run->refusals().size(), 1);
            QVERIFY2(run->refusals().first().contains(name), qPrintable(run->refusals().first()));
            QVERIFY(cells.isEmpty());
            QCOMPARE(run->report().failureText(),
                     QStringLiteral("2 of 2 fixtures failed: 0x7ff440000021: refused %1; 0x7ff440000022: refused %1\n"
                                    "%1 \"%2\" refused: past the list")
                         .arg(name, position));
            std::lock_guard<std::recursive_mutex> lock(m_rig->mutex());
            for (qint64 uid : {kUids[0], kUids[1]})
                QCOMPARE(m_rig->find(uid)->requestCount(quint16(wirePid)), 0);
        } else {
            QVERIFY(rec->result);
            QCOMPARE(cells.size(), 2);
        }
    }

    // A template keeps a self test as its place in the fixture's list; fixtures number
    // their tests themselves (from 1, with gaps), and PERFORM_SELFTEST 0 stops a test.
    // Each fixture is sent its own number for that place; one with no test there, or
    // whose tests were never read, is sent nothing and reported refused, with why.
    void selfTestsGoOutUnderEachFixturesNumber_data()
    {
        QTest::addColumn<int>("link");
        QTest::addColumn<QString>("position");
        QTest::addColumn<QList<int>>("sent");  // per fixture; -1 nothing
        for (const auto &[name, link] : {std::pair{"cable", Link::Cable}, std::pair{"Art-Net", Link::ArtNet}}) {
            QTest::addRow("%s first", name) << int(link) << "0" << QList<int>{1, 1, 1, -1};
            QTest::addRow("%s second", name) << int(link) << "1" << QList<int>{2, 3, -1, -1};
            QTest::addRow("%s third", name) << int(link) << "2" << QList<int>{3, 4, -1, -1};
        }
    }
    void selfTestsGoOutUnderEachFixturesNumber()
    {
        QFETCH(int, link);
        QFETCH(QString, position);
        QFETCH(QList<int>, sent);
        QList<ApplyFixture> fixtures = startRig(Link(link), 4);
        QCOMPARE(fixtures.size(), 4);
        // From 1; from 1 with a gap; a single test; the last one's tests were not read.
        const QList<QMap<int, QString>> tests = {{{1, "Lamp"}, {2, "Pan motor"}, {3, "Tilt motor"}},
                                                 {{1, "Lamp"}, {3, "Pan motor"}, {4, "Tilt motor"}},
                                                 {{1, "Lamp"}},
                                                 {{1, "Lamp"}, {2, "Pan motor"}, {3, "Tilt motor"}}};
        {
            std::lock_guard<std::recursive_mutex> lock(m_rig->mutex());
            for (int i = 0; i < 4; ++i)
                SimFixtureModels::makeNumberedSelfTests(*m_rig->find(kUids[i]), tests[i]);
        }
        for (int i = 0; i < 3; ++i) {
            SelfTestInfo info;
            for (auto it = tests[i].cbegin(); it != tests[i].cend(); ++it) {
                info.descriptions.append(it.value());
                info.numbers.append(quint8(it.key()));
            }
            fixtures[i].selfTests = info;
        }
        const QString file = writeTemplate(m_folder.path(), QStringLiteral("Tovrek_Spot_SelfTest.json"),
                                           {{"Service", "Self Test", position},
                                            {"Patch", "Fixture Label", QStringLiteral("Kept")}});
        auto [run, rec] = runToEnd(fixtures, file);
        QCOMPARE(rec->completions, 1);
        QCOMPARE(rec->result, !sent.contains(-1));
        const TemplateApplyReport report = run->report();
        for (int i = 0; i < 4; ++i) {
            const qint64 uid = kUids[i];
            QCOMPARE(simDevice(uid, 0).label, QStringLiteral("Kept"));
            std::lock_guard<std::recursive_mutex> lock(m_rig->mutex());
            const int sets = m_rig->find(uid)->requestCount(P::PERFORM_SELFTEST, SimRdm::SET_COMMAND);
            if (sent[i] < 0) {
                QCOMPARE(sets, 0);
                QCOMPARE(report.outcomeOf(uid, 0), TemplateApplyReport::Outcome::Refused);
                const QString why = report.failureTextOf(uid, 0);
                QVERIFY2(why.contains(QStringLiteral("Self Test")), qPrintable(why));
                QVERIFY2(why.contains(i == 3 ? QStringLiteral("not read") : QStringLiteral("no self test")),
                         qPrintable(why));
            } else {
                QCOMPARE(sets, 1);
                QCOMPARE(m_rig->find(uid)->device(0).values.value(P::PERFORM_SELFTEST), QByteArray(1, char(sent[i])));
                QCOMPARE(report.outcomeOf(uid, 0), TemplateApplyReport::Outcome::Applied);
            }
        }
    }

    void factorySequence_data() { links_data(); }
    void factorySequence()
    {
        QFETCH(int, link);
        const QList<ApplyFixture> fixtures = startRig(Link(link), 2);
        const QString file = writeTemplate(m_folder.path(), QStringLiteral("Tovrek_Spot_Factory Default.json"), {});
        auto [run, rec] = runToEnd(fixtures, file);
        QCOMPARE(rec->completions, 1);
        QVERIFY(rec->result);
        for (qint64 uid : {kUids[0], kUids[1]}) {
            QCOMPARE(simValue(uid, 0, P::FACTORY_DEFAULTS), QByteArray(1, 1));
            QCOMPARE(simDevice(uid, 0).label, QString());
            std::lock_guard<std::recursive_mutex> lock(m_rig->mutex());
            QCOMPARE(SimFixtureModels::currentAddress(*m_rig->find(uid)), QByteArray(5, 0));
        }
        QCOMPARE(rec->cellsOf(SetRDMParameter::PSEUDO_PID_IPV4_ADDRESS).size(), 2);
    }

    // A fixture whose link is not there (found over Art-Net, the run holding only the
    // cable) is never asked: it must be reported as not sent, not as done.
    void fixtureWithoutItsLinkIsNotApplied()
    {
        QList<ApplyFixture> fixtures = startRig(Link::Cable, 2);
        QVERIFY(!m_rig->artNet());
        fixtures[1].connectionType = ETHERNET_ARTNET;
        const QString file = writeTemplate(m_folder.path(), QStringLiteral("Tovrek_Spot_NoLink.json"),
                                           {{"Patch", "Fixture Label", QStringLiteral("Reached")}});
        auto [run, rec] = runToEnd(fixtures, file);
        QCOMPARE(rec->completions, 1);
        QCOMPARE(simDevice(kUids[0], 0).label, QStringLiteral("Reached"));
        QCOMPARE(run->report().outcomeOf(kUids[0], 0), TemplateApplyReport::Outcome::Applied);
        QVERIFY(simDevice(kUids[1], 0).label != QStringLiteral("Reached"));
        // Nothing went out to it: not a fixture that gave no answer.
        QCOMPARE(run->report().outcomeOf(kUids[1], 0), TemplateApplyReport::Outcome::NotApplied);
        QCOMPARE(run->report().failureTextOf(kUids[1], 0),
                 QStringLiteral("0x7ff440000022: not applied Fixture Label (not sent: the fixture's link is not open)"));
        QVERIFY(!rec->result);
        QVERIFY2(run->report().failureText().contains(QStringLiteral("0x7ff440000022")), qPrintable(run->report().failureText()));
    }

    // "IP Address Mode" 1 clears the address, then moves each fixture into 10.x.y.z from
    // the address it then reports. A fixture that does not give its address is not moved
    // and must be reported so.
    void tenRangeMove_data()
    {
        QTest::addColumn<int>("fault");  // on the second fixture's address read; -1 none
        QTest::addColumn<int>("outcome");
        QTest::newRow("both moved") << -1 << int(TemplateApplyReport::Outcome::Applied);
        QTest::newRow("address read refused") << int(SimFault::Nack) << int(TemplateApplyReport::Outcome::Refused);
        QTest::newRow("address read silent") << int(SimFault::Silent) << int(TemplateApplyReport::Outcome::NoAnswer);
    }
    void tenRangeMove()
    {
        QFETCH(int, fault);
        QFETCH(int, outcome);
        const QList<ApplyFixture> fixtures = startRig(Link::Cable, 2);
        if (fault >= 0) {
            std::lock_guard<std::recursive_mutex> lock(m_rig->mutex());
            m_rig->find(kUids[1])->addFault(SimFault{SimFault::Kind(fault), P::IPV4_CURRENT_ADDRESS, SimRdm::NR_UNKNOWN_PID});
        }
        const QString file = writeTemplate(m_folder.path(), QStringLiteral("Tovrek_Spot_TenRange.json"),
                                           {{"Patch", "IP Address Mode", QStringLiteral("1")}});
        auto [run, rec] = runToEnd(fixtures, file);
        QCOMPARE(rec->completions, 1);
        QCOMPARE(run->report().outcomeOf(kUids[0], 0), TemplateApplyReport::Outcome::Applied);
        QCOMPARE(simValue(kUids[0], 0, P::IPV4_STATIC_ADDRESS).left(1).toHex(), QByteArray("0a"));
        QCOMPARE(int(run->report().outcomeOf(kUids[1], 0)), outcome);
        QCOMPARE(rec->result, fault < 0);
        if (fault >= 0) {
            QVERIFY(simValue(kUids[1], 0, P::IPV4_STATIC_ADDRESS).left(1).toHex() != QByteArray("0a"));
            QVERIFY2(run->report().failureText().contains(QStringLiteral("10.x.y.z")), qPrintable(run->report().failureText()));
        }
    }

    // Cancel (or RDM stopping) ends the run after the fixture in progress, on either
    // link: the fixtures already written keep what they took, nothing more is sent, and
    // every fixture that did not get every entry is reported as not done.
    void abortEndsTheRunAfterTheFixtureInProgress_data()
    {
        QTest::addColumn<int>("link");
        QTest::addColumn<bool>("factory");     // the factory sequence, else a template
        QTest::addColumn<int>("abortAfter");   // change records before the cancel
        QTest::addColumn<QString>("firstLacks");  // what the first fixture was not sent
        QTest::addColumn<QString>("lastLacks");   // and the last one
        const QString templateRest = QStringLiteral("Fixture Label");
        const QString templateAll = QStringLiteral("Fixture ID, Fixture Label");
        const QString factoryRest = QStringLiteral("Fixture Label, IP Address");
        const QString factoryAll = QStringLiteral("Factory Defaults, Fixture Label, IP Address");
        for (const auto &[name, link] : {std::pair{"cable", Link::Cable}, std::pair{"Art-Net", Link::ArtNet}}) {
            QTest::addRow("%s, after the first fixture", name) << int(link) << false << 1 << templateRest << templateAll;
            QTest::addRow("%s, after the second fixture", name) << int(link) << false << 2 << templateRest << templateAll;
            QTest::addRow("%s, factory defaults", name) << int(link) << true << 1 << factoryRest << factoryAll;
        }
    }
    void abortEndsTheRunAfterTheFixtureInProgress()
    {
        QFETCH(int, link);
        QFETCH(bool, factory);
        QFETCH(int, abortAfter);
        QFETCH(QString, firstLacks);
        QFETCH(QString, lastLacks);
        const QList<ApplyFixture> fixtures = startRig(Link(link), 3);
        const QString file =
            factory ? writeTemplate(m_folder.path(), QStringLiteral("Tovrek_Spot_Factory Default.json"), {})
                    : writeTemplate(m_folder.path(), QStringLiteral("Tovrek_Spot_Long.json"),
                                    {{"Patch", "Fixture ID", QStringLiteral("5")},
                                     {"Patch", "Fixture Label", QStringLiteral("Late")}});
        const quint16 first = factory ? P::FACTORY_DEFAULTS : P::FIXTURE_ID;
        auto run = makeRun(fixtures, file);
        RunRecorder rec(*run);
        // The change records ask for the abort, as the dialog's cancel does.
        auto seen = std::make_shared<std::atomic<int>>(0);
        connect(run.get(), &RDM_TemplateApply::sendModifiedFixture, run.get(),
                [seen, abortAfter] {
                    if (++*seen == abortAfter)
                        RDM_TemplateApply::requestAbort();
                }, Qt::DirectConnection);
        run->startThread();
        QTRY_COMPARE_WITH_TIMEOUT(rec.completions, 1, kWait);
        QVERIFY(!rec.result);
        // The fixtures written before the cancel took the entry; the others were not asked.
        QCOMPARE(rec.cellsOf(P::held(first)).size(), abortAfter);
        QVERIFY(rec.cellsOf(P::held(P::DEVICE_LABEL)).isEmpty());
        QVERIFY(rec.cellsOf(SetRDMParameter::PSEUDO_PID_IPV4_ADDRESS).isEmpty());
        for (int i = 0; i < 3; ++i) {
            std::lock_guard<std::recursive_mutex> lock(m_rig->mutex());
            // One SET, read back once after it: a fixture ID a fixture may clamp, factory
            // defaults a fixture may acknowledge without restoring them.
            QCOMPARE(m_rig->find(kUids[i])->requestCount(first, SimRdm::SET_COMMAND), i < abortAfter ? 1 : 0);
            QCOMPARE(m_rig->find(kUids[i])->requestCount(first, SimRdm::GET_COMMAND), i < abortAfter ? 1 : 0);
            QCOMPARE(m_rig->find(kUids[i])->requestCount(first), (i < abortAfter ? 1 : 0) * 2);
            QCOMPARE(m_rig->find(kUids[i])->requestCount(P::DEVICE_LABEL), 0);
        }
        // Nothing claims the run was done: no fixture got the whole template.
        const TemplateApplyReport report = run->report();
        QVERIFY(!report.allApplied());
        QCOMPARE(report.failedCount(), 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(report.outcomeOf(kUids[i], 0), TemplateApplyReport::Outcome::NotSent);
        QCOMPARE(report.failureTextOf(kUids[0], 0), QStringLiteral("0x7ff440000021: not sent ") + firstLacks);
        QCOMPARE(report.failureTextOf(kUids[2], 0), QStringLiteral("0x7ff440000023: not sent ") + lastLacks);
    }

    // A rig where each fixture does something else, on the cable and over Art-Net: the
    // first refuses an entry, the second never answers another, the third leaves the rig
    // in the middle of the run (the program hears of it), and the user cancels while the
    // second takes the fixture ID. The report says, per fixture, what it did: nothing is
    // tried on the fixture that left once the program knows, and the fixtures the cancel
    // kept from entries are named apart from those that failed.
    void mixedRigReportsEachFixture_data() { links_data(); }
    void mixedRigReportsEachFixture()
    {
        QFETCH(int, link);
        const QList<ApplyFixture> fixtures = startRig(Link(link), 4);
        const QString file = writeTemplate(m_folder.path(), QStringLiteral("Tovrek_Spot_Mixed.json"),
                                           {{"Display", "Display Contrast", QStringLiteral("51")},
                                            {"Display", "Display Level", QStringLiteral("60")},
                                            {"Patch", "Fixture ID", QStringLiteral("77")},
                                            {"Patch", "Pan Invert", QStringLiteral("1")}});
        auto run = makeRun(fixtures, file);
        RDM_TemplateApply *applier = run.get();
        {
            std::lock_guard<std::recursive_mutex> lock(m_rig->mutex());
            m_rig->find(kUids[0])->addFault(SimFault{SimFault::Nack, P::DISPLAY_CONTRAST, P::NR_DATA_OUT_OF_RANGE, 0});
            m_rig->find(kUids[1])->addFault(SimFault{SimFault::Silent, P::DISPLAY_LEVEL, 0, 0});
            // The third fixture is unplugged as the first takes its display level; the
            // program hears of it before the run goes on.
            SimRdmResponder *first = m_rig->find(kUids[0]);
            const SimRdmResponder::PidHandlers level = first->handlersOf(P::DISPLAY_LEVEL);
            SimLinkRig *rig = m_rig.get();
            first->setHandlers(P::DISPLAY_LEVEL,
                               {level.get, [level, rig, applier](SimRdmResponder &s, const SimRdm::Request &q) {
                                    std::lock_guard<std::recursive_mutex> inner(rig->mutex());
                                    rig->find(kUids[2])->addFault(SimFault{SimFault::Silent, 0, 0, 0});
                                    applier->fixtureLeft(kUids[2], 0);
                                    return level.set(s, q);
                                }});
            // The user cancels while the second fixture takes its fixture ID.
            SimRdmResponder *second = m_rig->find(kUids[1]);
            const SimRdmResponder::PidHandlers id = second->handlersOf(P::FIXTURE_ID);
            second->setHandlers(P::FIXTURE_ID, {id.get, [id](SimRdmResponder &s, const SimRdm::Request &q) {
                                                    RDM_TemplateApply::requestAbort();
                                                    return id.set(s, q);
                                                }});
        }
        RunRecorder rec(*run);
        run->startThread();
        QTRY_COMPARE_WITH_TIMEOUT(rec.completions, 1, kWait);
        QVERIFY(!rec.result);
        const TemplateApplyReport report = run->report();
        QCOMPARE(report.outcomeOf(kUids[0], 0), TemplateApplyReport::Outcome::Refused);
        QCOMPARE(report.outcomeOf(kUids[1], 0), TemplateApplyReport::Outcome::NoAnswer);
        QCOMPARE(report.outcomeOf(kUids[2], 0), TemplateApplyReport::Outcome::NotConnected);
        QCOMPARE(report.outcomeOf(kUids[3], 0), TemplateApplyReport::Outcome::NotSent);
        QCOMPARE(report.failureText(),
                 QStringLiteral("3 of 4 fixtures failed: 0x7ff440000021: refused Display Contrast (data out of range, "
                                "NACK reason 0x0006), not sent Pan Invert; "
                                "0x7ff440000022: no answer to Display Level, not sent Pan Invert; "
                                "0x7ff440000023: no longer connected, not sent Display Level, Fixture ID, Pan Invert; "
                                "Cancelled: 1 of 4 fixtures not done: 0x7ff440000024: not sent Fixture ID, Pan Invert"));
        std::lock_guard<std::recursive_mutex> lock(m_rig->mutex());
        // What each fixture holds is what the report says it took.
        for (int i = 0; i < 4; ++i) {
            SimRdmResponder *f = m_rig->find(kUids[i]);
            QCOMPARE(f->device(0).values.value(P::DISPLAY_CONTRAST) == QByteArray(1, char(35)), i != 0);
            QCOMPARE(f->device(0).values.value(P::DISPLAY_LEVEL) == QByteArray(1, char(141)), i == 0 || i == 3);
            QCOMPARE(f->requestCount(P::FIXTURE_ID, SimRdm::SET_COMMAND), i < 2 ? 1 : 0);
            QCOMPARE(f->requestCount(P::PAN_INVERT, SimRdm::SET_COMMAND), 0);
        }
        // The fixture that left is asked nothing once the program knew.
        QCOMPARE(m_rig->find(kUids[2])->requestCount(P::DISPLAY_LEVEL), 0);
    }

    // A whole rig on both links at once: on the cable one fixture refuses an entry and one
    // never answers; over Art-Net one does not support an entry, one leaves in the middle
    // of the run, and the user stops the run while the third takes the fixture ID. Each
    // fixture's report names what it refused, left unanswered and was not sent, every
    // entry it is not named for is in the fixture, and no fixture with an entry not
    // written reads as done.
    void wholeRigOnBothLinks()
    {
        constexpr qint64 uids[] = {0x7FF440000061LL, 0x7FF440000062LL, 0x7FF440000063LL, 0x7FF440000064LL,
                                   0x7FF440000065LL};
        const Link on[] = {Link::Cable, Link::Cable, Link::ArtNet, Link::ArtNet, Link::ArtNet};
        const QList<ApplyFixture> fixtures = startOnBothLinks(QList<qint64>(std::begin(uids), std::end(uids)),
                                                              QList<Link>(std::begin(on), std::end(on)));
        QVERIFY(!fixtures.isEmpty());
        const QString file = writeTemplate(m_folder.path(), QStringLiteral("Tovrek_Spot_Walk.json"),
                                           {{"Display", "Display Contrast", QStringLiteral("51")},
                                            {"Display", "Display Level", QStringLiteral("60")},
                                            {"Patch", "Fixture ID", QStringLiteral("77")},
                                            {"Patch", "Pan Invert", QStringLiteral("1")}});
        auto run = makeRun(fixtures, file);
        RDM_TemplateApply *applier = run.get();
        const auto find = [this, &on, &uids](int i) {
            return on[i] == Link::Cable ? m_rig->find(uids[i]) : m_rig->busOf(Link::ArtNet).find(uids[i]);
        };
        {
            std::lock_guard<std::recursive_mutex> lock(m_rig->mutex());
            std::lock_guard<std::recursive_mutex> netLock(m_rig->busOf(Link::ArtNet).mutex());
            find(0)->addFault(SimFault{SimFault::Nack, P::DISPLAY_CONTRAST, P::NR_DATA_OUT_OF_RANGE, 0});
            find(1)->addFault(SimFault{SimFault::Silent, 0, 0, 0});
            find(2)->removePid(P::DISPLAY_LEVEL);
            // The fourth is unplugged as the first takes its display level; the program
            // hears of it before the run goes on.
            SimRdmResponder *first = find(0);
            SimRdmResponder *fourth = find(3);
            SimRdmBus *net = &m_rig->busOf(Link::ArtNet);
            const SimRdmResponder::PidHandlers level = first->handlersOf(P::DISPLAY_LEVEL);
            first->setHandlers(P::DISPLAY_LEVEL, {level.get, [level, net, fourth, applier, uids](
                                                                 SimRdmResponder &s, const SimRdm::Request &q) {
                                   std::lock_guard<std::recursive_mutex> inner(net->mutex());
                                   fourth->addFault(SimFault{SimFault::Silent, 0, 0, 0});
                                   applier->fixtureLeft(uids[3], 0);
                                   return level.set(s, q);
                               }});
            // The user stops the run while the third takes its fixture ID.
            SimRdmResponder *third = find(2);
            const SimRdmResponder::PidHandlers id = third->handlersOf(P::FIXTURE_ID);
            third->setHandlers(P::FIXTURE_ID, {id.get, [id](SimRdmResponder &s, const SimRdm::Request &q) {
                                                   RDM_TemplateApply::requestAbort();
                                                   return id.set(s, q);
                                               }});
        }
        RunRecorder rec(*run);
        run->startThread();
        QTRY_COMPARE_WITH_TIMEOUT(rec.completions, 1, kWait);
        QVERIFY(!rec.result);
        const TemplateApplyReport report = run->report();
        QVERIFY(!report.allApplied());
        using O = TemplateApplyReport::Outcome;
        const QStringList entries{QStringLiteral("Display Contrast"), QStringLiteral("Display Level"),
                                  QStringLiteral("Fixture ID"), QStringLiteral("Pan Invert")};
        // Per fixture and entry: what the report says became of it.
        const QList<QList<O>> outcomes{{O::Refused, O::Applied, O::Applied, O::NotSent},
                                       {O::NoAnswer, O::NoAnswer, O::NoAnswer, O::NotSent},
                                       {O::Applied, O::Refused, O::Applied, O::NotSent},
                                       {O::Applied, O::NotConnected, O::NotConnected, O::NotConnected},
                                       {O::Applied, O::Applied, O::NotSent, O::NotSent}};
        for (int i = 0; i < 5; ++i) {
            QVERIFY(report.outcomeOf(uids[i], 0) != O::Applied);
            for (int e = 0; e < entries.size(); ++e)
                QVERIFY2(report.outcomeOf(uids[i], 0, entries[e]) == outcomes[i][e],
                         qPrintable(QStringLiteral("fixture %1, %2: %3")
                                        .arg(i)
                                        .arg(entries[e])
                                        .arg(int(report.outcomeOf(uids[i], 0, entries[e])))));
        }
        QCOMPARE(report.failureText(),
                 QStringLiteral("4 of 5 fixtures failed: 0x7ff440000061: refused Display Contrast (data out of range, "
                                "NACK reason 0x0006), not sent Pan Invert; "
                                "0x7ff440000062: no answer to Display Contrast, Display Level, Fixture ID, not sent Pan "
                                "Invert; "
                                "0x7ff440000063: refused Display Level (unknown PID, NACK reason 0x0000), not sent Pan "
                                "Invert; "
                                "0x7ff440000064: no longer connected, not sent Display Level, Fixture ID, Pan Invert; "
                                "Cancelled: 1 of 5 fixtures not done: 0x7ff440000065: not sent Fixture ID, Pan Invert"));
        // What each fixture holds is what the report says it took.
        std::lock_guard<std::recursive_mutex> lock(m_rig->mutex());
        std::lock_guard<std::recursive_mutex> netLock(m_rig->busOf(Link::ArtNet).mutex());
        for (int i = 0; i < 5; ++i) {
            const SimSubDevice &d = find(i)->device(0);
            QCOMPARE(d.values.value(P::DISPLAY_CONTRAST) == QByteArray(1, char(35)), outcomes[i][0] == O::Applied);
            QCOMPARE(d.values.value(P::DISPLAY_LEVEL) == QByteArray(1, char(141)), outcomes[i][1] == O::Applied);
            QCOMPARE(find(i)->requestCount(P::PAN_INVERT, SimRdm::SET_COMMAND), 0);
        }
        QCOMPARE(find(3)->requestCount(P::DISPLAY_LEVEL), 0);
        QCOMPARE(find(4)->requestCount(P::FIXTURE_ID), 0);
    }

    // A fixture that leaves the rig while it is being sent an entry (the program hears of
    // it before the exchange gave up): the report says it left, names the entry that went
    // out and that whether it took it is not known, and the entries after it as not sent;
    // it is not asked again once the program knows. The other fixture takes everything.
    void aFixtureLeavingDuringItsExchange_data() { links_data(); }
    void aFixtureLeavingDuringItsExchange()
    {
        QFETCH(int, link);
        const QList<ApplyFixture> fixtures = startRig(Link(link), 2);
        const QString file = writeTemplate(m_folder.path(), QStringLiteral("Tovrek_Spot_LeftInside.json"),
                                           {{"Patch", "Fixture ID", QStringLiteral("42")},
                                            {"Patch", "Pan Invert", QStringLiteral("1")}});
        auto run = makeRun(fixtures, file);
        RDM_TemplateApply *applier = run.get();
        auto asked = std::make_shared<std::atomic<int>>(0);
        {
            std::lock_guard<std::recursive_mutex> lock(m_rig->mutex());
            SimRdmResponder *second = m_rig->find(kUids[1]);
            const SimRdmResponder::PidHandlers id = second->handlersOf(P::FIXTURE_ID);
            second->setHandlers(P::FIXTURE_ID, {id.get, [applier, asked](SimRdmResponder &, const SimRdm::Request &) {
                                                    ++*asked;
                                                    applier->fixtureLeft(kUids[1], 0);
                                                    return SimRdmResponder::Reply::noReply();
                                                }});
        }
        RunRecorder rec(*run);
        run->startThread();
        QTRY_COMPARE_WITH_TIMEOUT(rec.completions, 1, kWait);
        QVERIFY(!rec.result);
        const TemplateApplyReport report = run->report();
        QCOMPARE(report.outcomeOf(kUids[0], 0), TemplateApplyReport::Outcome::Applied);
        QCOMPARE(report.outcomeOf(kUids[1], 0), TemplateApplyReport::Outcome::NotConnected);
        QCOMPARE(report.outcomeOf(kUids[1], 0, QStringLiteral("Fixture ID")), TemplateApplyReport::Outcome::NotConnected);
        QCOMPARE(report.failureTextOf(kUids[1], 0),
                 QStringLiteral("0x7ff440000022: no longer connected, left during Fixture ID (sent, not known "
                                "whether taken), not sent Pan Invert"));
        QCOMPARE(report.failureText(),
                 QStringLiteral("1 of 2 fixtures failed: 0x7ff440000022: no longer connected, left during Fixture ID "
                                "(sent, not known whether taken), not sent Pan Invert"));
        QCOMPARE(asked->load(), 1);
        QCOMPARE(simValue(kUids[0], 0, P::PAN_INVERT), QByteArray(1, 1));
    }

    // A fixture whose leaving the program hears only after the exchange of an entry gave
    // up (the request went out, nothing came back): as long as the run's report is still
    // to be read, the entry is said to have been sent with its taking unknown, as when the
    // leave is heard in the exchange, not "no answer". The leave comes while another
    // fixture takes the next entry, or once the run has ended; with the universe, the
    // other fixture behind the same silent node keeps its own "no answer". A fixture found
    // again after its leave was heard (the cable put back) still left during the entry.
    void aLeaveHeardAfterTheExchangeGaveUp_data()
    {
        QTest::addColumn<int>("link");
        QTest::addColumn<bool>("universe");  // the silent entry: the universe (else Fixture ID)
        QTest::addColumn<bool>("afterRun");  // heard once the run ended (else in the next entry)
        QTest::addColumn<bool>("foundAgain"); // after the run, the fixture is found again
        QTest::addColumn<QString>("leftFailure");
        QTest::addColumn<QString>("otherFailure");
        const QString leftDuringId = QStringLiteral("0x7ff440000022: no longer connected, left during Fixture ID (sent, "
                                                    "not known whether taken)");
        QTest::newRow("cable, in the next entry")
            << int(Link::Cable) << false << false << false << leftDuringId + QStringLiteral(", not sent Pan Invert")
            << QString();
        QTest::newRow("Art-Net, in the next entry")
            << int(Link::ArtNet) << false << false << false << leftDuringId + QStringLiteral(", not sent Pan Invert")
            << QString();
        QTest::newRow("cable, after the run") << int(Link::Cable) << false << true << false << leftDuringId << QString();
        QTest::newRow("Art-Net, after the run") << int(Link::ArtNet) << false << true << false << leftDuringId << QString();
        QTest::newRow("cable, after the run, found again")
            << int(Link::Cable) << false << true << true << leftDuringId << QString();
        QTest::newRow("universe, in the next entry")
            << int(Link::ArtNet) << true << false << false
            << QStringLiteral("0x7ff440000022: no longer connected, left during DMX Universe (sent, not known whether "
                              "taken), not sent Pan Invert")
            << QStringLiteral("0x7ff440000021: no answer to DMX Universe");
    }
    void aLeaveHeardAfterTheExchangeGaveUp()
    {
        QFETCH(int, link);
        QFETCH(bool, universe);
        QFETCH(bool, afterRun);
        QFETCH(bool, foundAgain);
        QFETCH(QString, leftFailure);
        QFETCH(QString, otherFailure);
        const auto node = universe ? std::optional(SimArtNetNode::Personality::IgnoresAddress) : std::nullopt;
        const QList<ApplyFixture> fixtures = startRig(Link(link), 2, 0, node);
        QCOMPARE(fixtures.size(), 2);
        const QString file = writeTemplate(
            m_folder.path(), QStringLiteral("Tovrek_Spot_LateLeave.json"),
            {{"Patch", universe ? "DMX Universe" : "Fixture ID", QStringLiteral("5")},
             {"Patch", "Pan Invert", QStringLiteral("1")}});
        auto run = makeRun(fixtures, file);
        RDM_TemplateApply *applier = run.get();
        {
            std::lock_guard<std::recursive_mutex> lock(m_rig->mutex());
            if (!universe)
                m_rig->find(kUids[1])->addFault(SimFault{SimFault::Silent, P::FIXTURE_ID, 0, 0});
            if (!afterRun) {
                // The second fixture is unplugged; the program hears of it while the first
                // takes the next entry.
                SimRdmResponder *first = m_rig->find(kUids[0]);
                const SimRdmResponder::PidHandlers pan = first->handlersOf(P::PAN_INVERT);
                SimLinkRig *rig = m_rig.get();
                first->setHandlers(P::PAN_INVERT,
                                   {pan.get, [pan, rig, applier](SimRdmResponder &s, const SimRdm::Request &q) {
                                        std::lock_guard<std::recursive_mutex> inner(rig->mutex());
                                        rig->find(kUids[1])->addFault(SimFault{SimFault::Silent, 0, 0, 0});
                                        applier->fixtureLeft(kUids[1], 0);
                                        return pan.set(s, q);
                                    }});
            }
        }
        RunRecorder rec(*run);
        run->startThread();
        QTRY_COMPARE_WITH_TIMEOUT(rec.completions, 1, kWait);
        QVERIFY(!rec.result);
        if (afterRun)
            run->fixtureLeft(kUids[1], 0);
        if (foundAgain)
            run->fixtureBack(kUids[1]);
        const TemplateApplyReport report = run->report();
        QCOMPARE(report.outcomeOf(kUids[1], 0), TemplateApplyReport::Outcome::NotConnected);
        QCOMPARE(report.failureTextOf(kUids[1], 0), leftFailure);
        QCOMPARE(report.failureTextOf(kUids[0], 0), otherFailure);
        QCOMPARE(simValue(kUids[0], 0, P::PAN_INVERT), QByteArray(1, 1));
    }

    // The program forgets every fixture on a cable it hears gone. A fixture that gave no
    // answer while the cable was in, forgotten with the cable after the run, still reads
    // as giving no answer (not as left during it), and the cable is not named for it:
    // the cable carried the request. So after it is found again.
    void aFixtureForgottenWithTheCableKeepsItsNoAnswer()
    {
        const QList<ApplyFixture> fixtures = startRig(Link::Cable, 2);
        QCOMPARE(fixtures.size(), 2);
        const QString file = writeTemplate(m_folder.path(), QStringLiteral("Tovrek_Spot_CableGone.json"),
                                           {{"Patch", "Fixture ID", QStringLiteral("5")}});
        auto run = makeRun(fixtures, file);
        {
            std::lock_guard<std::recursive_mutex> lock(m_rig->mutex());
            m_rig->find(kUids[1])->addFault(SimFault{SimFault::Silent, P::FIXTURE_ID, 0, 0});
        }
        RunRecorder rec(*run);
        run->startThread();
        QTRY_COMPARE_WITH_TIMEOUT(rec.completions, 1, kWait);
        QVERIFY(!rec.result);
        const QString noAnswer = QStringLiteral("0x7ff440000022: no answer to Fixture ID");
        run->cableConnectionChanged(false);
        for (int i = 0; i < 2; ++i)
            run->fixtureLeft(kUids[i], 0);
        QCOMPARE(run->report().failureTextOf(kUids[1], 0), noAnswer);
        QCOMPARE(run->report().failureTextOf(kUids[0], 0), QString());
        run->cableConnectionChanged(true);
        run->fixtureBack(kUids[1]);
        QCOMPARE(run->report().failureTextOf(kUids[1], 0), noAnswer);
    }

    // A fixture that leaves while its node is to confirm its new universe: the wait for
    // the node ends (the node's answer wait here outlasts the test's), and the report says
    // the fixture left with the universe sent and its taking unknown, not "no answer".
    void aFixtureLeavingWhileItsNodeConfirms()
    {
        RDM_ARTNET_Timings timings = SimArtNetRig::fastTimings();
        timings.addressAnswerWaitMs = 2 * kWait;
        const QList<ApplyFixture> fixtures =
            startRig(Link::ArtNet, 1, 0, SimArtNetNode::Personality::IgnoresAddress, timings);
        QCOMPARE(fixtures.size(), 1);
        const QString file = writeTemplate(m_folder.path(), QStringLiteral("Tovrek_Spot_UniLeft.json"),
                                           {{"Patch", "DMX Universe", QStringLiteral("5")},
                                            {"Patch", "Pan Invert", QStringLiteral("1")}});
        auto run = makeRun(fixtures, file);
        RunRecorder rec(*run);
        run->startThread();
        QTRY_COMPARE_WITH_TIMEOUT(m_rig->node->receivedCount(RDM_ARTNET_Communication::kOpAddress), 1, kWait);
        QCOMPARE(rec.completions, 0);
        run->fixtureLeft(kUids[0], 0);
        QTRY_COMPARE_WITH_TIMEOUT(rec.completions, 1, kWait);
        QVERIFY(!rec.result);
        const TemplateApplyReport report = run->report();
        QCOMPARE(report.outcomeOf(kUids[0], 0), TemplateApplyReport::Outcome::NotConnected);
        QCOMPARE(report.failureTextOf(kUids[0], 0),
                 QStringLiteral("0x7ff440000021: no longer connected, left during DMX Universe (sent, not known "
                                "whether taken), not sent Pan Invert"));
    }

    // A stopped Art-Net link sends no ArtAddress: the universe is reported as not sent
    // for that reason, not as a node that gave no answer. A stop while the node is to
    // confirm it ends the wait: the universe went out, its taking unknown. A link that
    // stopped by itself, its writes failing (no network), is no stop: the universe is
    // not sent, or not confirmed, because the link failed to send.
    void aStoppedLinkAndTheUniverse_data()
    {
        QTest::addColumn<bool>("beforeTheRun");
        QTest::addColumn<bool>("failsToSend");
        QTest::addColumn<QString>("lacks");
        const QString later = QStringLiteral("not applied Pan Invert (not sent: the fixture's link was stopped)");
        QTest::newRow("stopped before the run")
            << true << false
            << QStringLiteral("not applied DMX Universe, Pan Invert (not sent: the fixture's link was stopped)");
        QTest::newRow("stopped while its node confirms")
            << false << false << later + QStringLiteral(", cancelled before confirmed DMX Universe");
        QTest::newRow("failed to send before the run")
            << true << true
            << QStringLiteral("not applied DMX Universe, Pan Invert (not sent: the fixture's link failed to send)");
        QTest::newRow("failed to send while its node confirms")
            << false << true
            << QStringLiteral("not applied DMX Universe (not confirmed: the fixture's link failed to send), not "
                              "applied Pan Invert (not sent: the fixture's link failed to send)");
    }
    void aStoppedLinkAndTheUniverse()
    {
        QFETCH(bool, beforeTheRun);
        QFETCH(bool, failsToSend);
        QFETCH(QString, lacks);
        RDM_ARTNET_Timings timings = SimArtNetRig::fastTimings();
        timings.addressAnswerWaitMs = 2 * kWait;
        const QList<ApplyFixture> fixtures =
            startRig(Link::ArtNet, 2, 0, SimArtNetNode::Personality::IgnoresAddress, timings,
                     failsToSend ? SimArtNetRig::Wire::InProcess : SimArtNetRig::Wire::Udp);
        QCOMPARE(fixtures.size(), 2);
        auto *transport = dynamic_cast<RDM_ARTNET_Communication *>(m_rig->artNet());
        QVERIFY(transport);
        const QString file = writeTemplate(m_folder.path(), QStringLiteral("Tovrek_Spot_UniStopped.json"),
                                           {{"Patch", "DMX Universe", QStringLiteral("5")},
                                            {"Patch", "Pan Invert", QStringLiteral("1")}});
        auto run = makeRun(fixtures, file);
        RunRecorder rec(*run);
        const auto stop = [this, failsToSend, transport] {
            if (!failsToSend) {
                transport->abortOperations();
                return true;
            }
            networkGoes();
            return pollFails();
        };
        if (beforeTheRun)
            QVERIFY(stop());
        run->startThread();
        if (!beforeTheRun) {
            QTRY_COMPARE_WITH_TIMEOUT(m_rig->node->receivedCount(RDM_ARTNET_Communication::kOpAddress), 2, kWait);
            QCOMPARE(rec.completions, 0);
            QVERIFY(stop());
        }
        QTRY_COMPARE_WITH_TIMEOUT(rec.completions, 1, kWait);
        QVERIFY(!rec.result);
        const TemplateApplyReport report = run->report();
        for (int i = 0; i < 2; ++i)
            QCOMPARE(report.failureTextOf(kUids[i], 0), TemplateApplyReport::fixtureText(kUids[i], 0) + QStringLiteral(": ") + lacks);
        QCOMPARE(m_rig->node->receivedCount(RDM_ARTNET_Communication::kOpAddress), beforeTheRun ? 0 : 2);
        std::lock_guard<std::recursive_mutex> lock(m_rig->mutex());
        for (int i = 0; i < 2; ++i)
            QCOMPARE(m_rig->find(kUids[i])->requestCount(P::PAN_INVERT, SimRdm::SET_COMMAND), 0);
    }

    // Fixtures behind one node share the wait for the node to state their new universe:
    // one of them leaving does not end the wait for the others, which take the universe
    // once the node states it (the answer wait here outlasts the test's), each with an
    // outcome of its own; the one that left is given nothing after it.
    void oneLeavingKeepsTheUniverseWaitForTheOthers()
    {
        RDM_ARTNET_Timings timings = SimArtNetRig::fastTimings();
        timings.addressAnswerWaitMs = 2 * kWait;
        const QList<ApplyFixture> fixtures =
            startRig(Link::ArtNet, 3, 0, SimArtNetNode::Personality::IgnoresAddress, timings);
        QCOMPARE(fixtures.size(), 3);
        const QString file = writeTemplate(m_folder.path(), QStringLiteral("Tovrek_Spot_UniShared.json"),
                                           {{"Patch", "DMX Universe", QStringLiteral("5")},
                                            {"Patch", "Pan Invert", QStringLiteral("1")}});
        auto run = makeRun(fixtures, file);
        RunRecorder rec(*run);
        run->startThread();
        QTRY_COMPARE_WITH_TIMEOUT(m_rig->node->receivedCount(RDM_ARTNET_Communication::kOpAddress), 3, kWait);
        {
            std::lock_guard<std::recursive_mutex> lock(m_rig->mutex());
            m_rig->find(kUids[2])->addFault(SimFault{SimFault::Silent, 0, 0, 0});
        }
        run->fixtureLeft(kUids[2], 0);
        // Time for a wait the leave ended to show: the run would go on to Pan Invert.
        QTest::qWait(500);
        QCOMPARE(rec.completions, 0);
        // The node states the new port-address late (universe 5 is port-address 4).
        SimArtNetNode::Port &port = m_rig->node->port(m_rig->node->portCount() - 1);
        port.swOut = 4;
        QVERIFY(m_rig->node->sendRaw(m_rig->node->pollReply(port), QStringLiteral("127.0.0.1")));
        QTRY_COMPARE_WITH_TIMEOUT(rec.completions, 1, kWait);
        QVERIFY(!rec.result);
        const TemplateApplyReport report = run->report();
        QCOMPARE(report.failureText(),
                 QStringLiteral("1 of 3 fixtures failed: 0x7ff440000023: no longer connected, not sent Pan Invert"));
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(report.outcomeOf(kUids[i], 0), TemplateApplyReport::Outcome::Applied);
            QCOMPARE(simValue(kUids[i], 0, P::PAN_INVERT), QByteArray(1, 1));
        }
    }

    // One fixture refusing to apply its new address is that fixture's failure: the
    // fixtures after it still get the address, and every fixture the entries after it.
    void refusedAddressStopsNoOtherFixture()
    {
        const QList<ApplyFixture> fixtures = startRig(Link::Cable, 3);
        {
            std::lock_guard<std::recursive_mutex> lock(m_rig->mutex());
            m_rig->find(kUids[0])->addFault(
                SimFault{SimFault::Nack, P::INTERFACE_APPLY_CONFIGURATION, SimRdm::NR_WRITE_PROTECT});
        }
        // "Pan Invert" comes after "IP Address" in the run.
        const QString file = writeTemplate(m_folder.path(), QStringLiteral("Tovrek_Spot_IpThenPan.json"),
                                           {{"Patch", "IP Address Mode", QStringLiteral("2"), false},
                                            {"Patch", "IP Address", QStringLiteral("10.1.2.3.8")},
                                            {"Patch", "Pan Invert", QStringLiteral("1")}});
        auto [run, rec] = runToEnd(fixtures, file);
        QCOMPARE(rec->completions, 1);
        QVERIFY(!rec->result);
        const TemplateApplyReport report = run->report();
        QCOMPARE(report.outcomeOf(kUids[0], 0), TemplateApplyReport::Outcome::Refused);
        QCOMPARE(report.failedCount(), 1);
        QVERIFY2(report.failureText().contains(QStringLiteral("IP Address (apply configuration)")),
                 qPrintable(report.failureText()));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(simValue(kUids[i], 0, P::PAN_INVERT), QByteArray(1, 1));
        std::lock_guard<std::recursive_mutex> lock(m_rig->mutex());
        QCOMPARE(SimFixtureModels::currentAddress(*m_rig->find(kUids[1])), QByteArray("\x0a\x01\x02\x04\x08", 5));
        QCOMPARE(SimFixtureModels::currentAddress(*m_rig->find(kUids[2])), QByteArray("\x0a\x01\x02\x05\x08", 5));
    }

    // ACK_OVERFLOW is no answer a SET has, whatever a fixture then holds: a
    // fixture answering an address step so is not reported as having taken the address, the
    // step after it is not sent, and its change record says unanswered. The fixture
    // after it takes its address as usual.
    void overflowToAnAddressStepIsNoProof_data()
    {
        QTest::addColumn<quint16>("wirePid");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("applies");  // INTERFACE_APPLY_CONFIGURATION SETs the fixture got
        QTest::newRow("static address") << quint16(P::IPV4_STATIC_ADDRESS)
                                        << "0x7ff440000021: no answer to IP Address (answered ACK_OVERFLOW)" << 0;
        QTest::newRow("apply configuration")
            << quint16(P::INTERFACE_APPLY_CONFIGURATION)
            << "0x7ff440000021: no answer to IP Address (apply configuration answered ACK_OVERFLOW)" << 1;
    }
    void overflowToAnAddressStepIsNoProof()
    {
        QFETCH(quint16, wirePid);
        QFETCH(QString, failure);
        QFETCH(int, applies);
        const QList<ApplyFixture> fixtures = startRig(Link::Cable, 2);
        {
            std::lock_guard<std::recursive_mutex> lock(m_rig->mutex());
            SimRdmResponder *fixture = m_rig->find(kUids[0]);
            SimRdmResponder::PidHandlers handlers = fixture->handlersOf(wirePid);
            const SimRdmResponder::Handler set = handlers.set;
            handlers.set = [set](SimRdmResponder &r, const SimRdm::Request &q) {
                SimRdmResponder::Reply reply = set(r, q);
                reply.responseType = SimRdm::ACK_OVERFLOW;
                return reply;
            };
            fixture->setHandlers(wirePid, handlers);
        }
        const QString file = writeTemplate(m_folder.path(), QStringLiteral("Tovrek_Spot_IpOverflow.json"),
                                           {{"Patch", "IP Address Mode", QStringLiteral("2"), false},
                                            {"Patch", "IP Address", QStringLiteral("10.1.2.3.8")}});
        auto [run, rec] = runToEnd(fixtures, file);
        QCOMPARE(rec->completions, 1);
        QVERIFY(!rec->result);
        const TemplateApplyReport report = run->report();
        QCOMPARE(report.outcomeOf(kUids[0], 0), TemplateApplyReport::Outcome::NoAnswer);
        QCOMPARE(report.failureTextOf(kUids[0], 0), failure);
        QCOMPARE(report.outcomeOf(kUids[1], 0), TemplateApplyReport::Outcome::Applied);
        // No address cell claims the fixture took it: only the unanswered mark.
        for (const ModifiedFixture &m : std::as_const(rec->records))
            if (m.devUID == kUids[0])
                for (const SetRDMParameter &c : m.modifiedParameters.value(0))
                    QCOMPARE(c.pid, SetRDMParameter::PSEUDO_PID_IPV4_ADDRESS);
        QCOMPARE(rec->cellsOf(SetRDMParameter::PSEUDO_PID_IPV4_ADDRESS).size(), 2);
        std::lock_guard<std::recursive_mutex> lock(m_rig->mutex());
        QCOMPARE(m_rig->find(kUids[0])->requestCount(P::INTERFACE_APPLY_CONFIGURATION), applies);
        QCOMPARE(SimFixtureModels::currentAddress(*m_rig->find(kUids[1])), QByteArray("\x0a\x01\x02\x04\x08", 5));
    }

    // The move into 10.x.y.z answered ACK_OVERFLOW is no proof either: that fixture is
    // reported unanswered for the move, and the move is not applied.
    void overflowToTheTenRangeMoveIsNoProof()
    {
        const QList<ApplyFixture> fixtures = startRig(Link::Cable, 2);
        {
            std::lock_guard<std::recursive_mutex> lock(m_rig->mutex());
            SimRdmResponder *fixture = m_rig->find(kUids[1]);
            SimRdmResponder::PidHandlers handlers = fixture->handlersOf(P::IPV4_STATIC_ADDRESS);
            const SimRdmResponder::Handler set = handlers.set;
            handlers.set = [set](SimRdmResponder &r, const SimRdm::Request &q) {
                SimRdmResponder::Reply reply = set(r, q);
                if (q.data.size() > 4 && q.data[4] == 10)
                    reply.responseType = SimRdm::ACK_OVERFLOW;
                return reply;
            };
            fixture->setHandlers(P::IPV4_STATIC_ADDRESS, handlers);
        }
        const QString file = writeTemplate(m_folder.path(), QStringLiteral("Tovrek_Spot_TenOverflow.json"),
                                           {{"Patch", "IP Address Mode", QStringLiteral("1")}});
        auto [run, rec] = runToEnd(fixtures, file);
        QCOMPARE(rec->completions, 1);
        QVERIFY(!rec->result);
        QCOMPARE(run->report().outcomeOf(kUids[0], 0), TemplateApplyReport::Outcome::Applied);
        QCOMPARE(run->report().outcomeOf(kUids[1], 0), TemplateApplyReport::Outcome::NoAnswer);
        QCOMPARE(run->report().failureTextOf(kUids[1], 0),
                 QStringLiteral("0x7ff440000022: no answer to IP Address Mode (10.x.y.z address) (answered ACK_OVERFLOW)"));
        std::lock_guard<std::recursive_mutex> lock(m_rig->mutex());
        QCOMPARE(m_rig->find(kUids[0])->requestCount(P::INTERFACE_APPLY_CONFIGURATION), 2);
        QCOMPARE(m_rig->find(kUids[1])->requestCount(P::INTERFACE_APPLY_CONFIGURATION), 1);
    }

    // A fixture that answers ACK to a static address and keeps another one is named with
    // the address it holds, is not asked to apply it, and its change record carries that
    // address; the fixture after it takes its address as usual. The move into 10.x.y.z
    // is a static address as well.
    void keptStaticAddressIsReportedAsHeld_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QByteArray>("recorded");  // the first fixture's address cell
        QTest::addColumn<int>("applies");          // INTERFACE_APPLY_CONFIGURATION SETs it got
        QTest::newRow("IP Address") << "IP Address" << "10.1.2.3.8"
                                    << "0x7ff440000021: holds IP Address 10.0.0.1/8 (asked 10.1.2.3/8)"
                                    << QByteArray("\x0a\x00\x00\x01", 4) << 0;
        // The reset is taken (the fixture then uses 2.0.0.33/8), the move is not.
        QTest::newRow("10.x.y.z move")
            << "IP Address Mode" << "1"
            << "0x7ff440000021: holds IP Address Mode (10.x.y.z address) 0.0.0.0/0 (asked 10.0.0.33/8)"
            << QByteArray("\x02\x00\x00\x21", 4) << 1;
    }
    void keptStaticAddressIsReportedAsHeld()
    {
        QFETCH(QString, entry);
        QFETCH(QString, value);
        QFETCH(QString, failure);
        QFETCH(QByteArray, recorded);
        QFETCH(int, applies);
        const QList<ApplyFixture> fixtures = startRig(Link::Cable, 2);
        {
            // Only a reset to "none" is taken: any other address is answered ACK and dropped.
            std::lock_guard<std::recursive_mutex> lock(m_rig->mutex());
            SimRdmResponder *fixture = m_rig->find(kUids[0]);
            SimFixtureModels::makeOwnAddressWithoutStatic(*fixture, QByteArray("\x02\x00\x00\x21\x08", 5));
            SimRdmResponder::PidHandlers handlers = fixture->handlersOf(P::IPV4_STATIC_ADDRESS);
            const SimRdmResponder::Handler set = handlers.set;
            handlers.set = [set](SimRdmResponder &r, const SimRdm::Request &q) {
                if (q.data.mid(4, 4) == QByteArray(4, '\0'))
                    return set(r, q);
                return SimRdmResponder::Reply::ack();
            };
            fixture->setHandlers(P::IPV4_STATIC_ADDRESS, handlers);
        }
        const QByteArray entryName = entry.toLatin1();
        QList<Entry> entries{{"Patch", entryName.constData(), value}, {"Patch", "Pan Invert", QStringLiteral("1")}};
        // The address is the window's only while the mode is Sequential.
        if (entry == QLatin1String("IP Address"))
            entries.append({"Patch", "IP Address Mode", QStringLiteral("2"), false});
        const QString file = writeTemplate(m_folder.path(), QStringLiteral("Tovrek_Spot_KeptIp.json"), entries);
        auto [run, rec] = runToEnd(fixtures, file);
        QCOMPARE(rec->completions, 1);
        QVERIFY(!rec->result);
        const TemplateApplyReport report = run->report();
        QCOMPARE(report.outcomeOf(kUids[0], 0), TemplateApplyReport::Outcome::NotAsAsked);
        QCOMPARE(report.failureTextOf(kUids[0], 0), failure);
        QCOMPARE(report.outcomeOf(kUids[1], 0), TemplateApplyReport::Outcome::Applied);
        // The last address cell of the first fixture is the address it holds.
        QByteArray cell;
        for (const ModifiedFixture &m : std::as_const(rec->records))
            if (m.devUID == kUids[0])
                for (const SetRDMParameter &c : m.modifiedParameters.value(0))
                    if (c.pid == SetRDMParameter::PSEUDO_PID_IPV4_ADDRESS && c.nack == 0)
                        cell = QByteArray(reinterpret_cast<const char *>(c.data.data()), c.length);
        QCOMPARE(cell, recorded);
        QCOMPARE(simValue(kUids[0], 0, P::PAN_INVERT), QByteArray(1, 1));
        std::lock_guard<std::recursive_mutex> lock(m_rig->mutex());
        QCOMPARE(m_rig->find(kUids[0])->requestCount(P::INTERFACE_APPLY_CONFIGURATION), applies);
    }

    // Without a static address a fixture picks its own (its default, DHCP): after a reset
    // of the address (factory defaults, "IP Address Mode" 0 or 1) the change record
    // carries the address the fixture then reports, never the 0.0.0.0 it was sent; one
    // that does not say leaves the address unknown (a cell without a value).
    void addressAfterAResetIsWhatTheFixtureReports_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("mode");  // "IP Address Mode"; empty: the factory sequence
        QTest::addColumn<bool>("silent");   // the fixture leaves its current address unsaid
        QTest::addColumn<QByteArray>("address");
        QTest::addColumn<QByteArray>("mask");
        const QByteArray own("\x02\x00\x00\x21", 4);
        const QByteArray eightBits("\xff\x00\x00\x00", 4);
        QTest::newRow("factory defaults") << "Tovrek_Spot_Factory Default.json" << QString() << false << own << eightBits;
        QTest::newRow("mode 0") << "Tovrek_Spot_Mode0.json" << "0" << false << own << eightBits;
        QTest::newRow("mode 1, moved") << "Tovrek_Spot_Mode1.json" << "1" << false
                                       << QByteArray("\x0a\x00\x00\x21", 4) << eightBits;
        QTest::newRow("mode 0, address unsaid") << "Tovrek_Spot_Mode0.json" << "0" << true << QByteArray()
                                                << QByteArray();
    }
    void addressAfterAResetIsWhatTheFixtureReports()
    {
        QFETCH(QString, file);
        QFETCH(QString, mode);
        QFETCH(bool, silent);
        QFETCH(QByteArray, address);
        QFETCH(QByteArray, mask);
        const QList<ApplyFixture> fixtures = startRig(Link::Cable, 1);
        {
            std::lock_guard<std::recursive_mutex> lock(m_rig->mutex());
            SimFixtureModels::makeOwnAddressWithoutStatic(*m_rig->find(kUids[0]), QByteArray("\x02\x00\x00\x21\x08", 5));
            if (silent)
                m_rig->find(kUids[0])->addFault(SimFault{SimFault::Silent, P::IPV4_CURRENT_ADDRESS, 0});
        }
        const QString written =
            mode.isEmpty() ? writeTemplate(m_folder.path(), file, {})
                           : writeTemplate(m_folder.path(), file, {{"Patch", "IP Address Mode", mode}});
        auto [run, rec] = runToEnd(fixtures, written);
        QCOMPARE(rec->completions, 1);
        QCOMPARE(run->report().outcomeOf(kUids[0], 0), TemplateApplyReport::Outcome::Applied);
        QList<QByteArray> cells[2];
        for (const ModifiedFixture &m : std::as_const(rec->records))
            for (const SetRDMParameter &c : m.modifiedParameters.value(0)) {
                const QByteArray bytes(reinterpret_cast<const char *>(c.data.data()), c.length);
                if (c.pid == SetRDMParameter::PSEUDO_PID_IPV4_ADDRESS)
                    cells[0].append(bytes);
                else if (c.pid == SetRDMParameter::PSEUDO_PID_SUBNET_MASK)
                    cells[1].append(bytes);
            }
        QCOMPARE(cells[0], QList<QByteArray>{address});
        QCOMPARE(cells[1], QList<QByteArray>{mask});
    }

    // The window disables "IP Address" unless "IP Address Mode" is Sequential, and the
    // row keeps its tick: the run follows the window. A mode of 0 or 1 resets (and
    // moves) the address itself; the template's address is never sent after or before
    // it, and is not counted as applied.
    void addressOnlyWhenTheModeIsSequential_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("staticSets");   // IPV4_STATIC_ADDRESS SETs each fixture got
        QTest::addColumn<bool>("templates");   // the fixtures hold the template's addresses
        QTest::newRow("mode 0 resets") << "0" << 1 << false;
        QTest::newRow("mode 1 resets and moves") << "1" << 2 << false;
        QTest::newRow("sequential") << "2" << 1 << true;
    }
    void addressOnlyWhenTheModeIsSequential()
    {
        QFETCH(QString, mode);
        QFETCH(int, staticSets);
        QFETCH(bool, templates);
        const QList<ApplyFixture> fixtures = startRig(Link::Cable, 2);
        const QString file = writeTemplate(m_folder.path(), QStringLiteral("Tovrek_Spot_ModeAndIp.json"),
                                           {{"Patch", "IP Address Mode", mode},
                                            {"Patch", "IP Address", QStringLiteral("10.1.2.3.8")},
                                            {"Patch", "Pan Invert", QStringLiteral("1")}});
        auto [run, rec] = runToEnd(fixtures, file);
        QCOMPARE(rec->completions, 1);
        QVERIFY2(rec->result, qPrintable(run->report().failureText()));
        QCOMPARE(run->report().failureText(), QString());
        bool sent = false;
        for (const ApplyParameter &p : run->applyList())
            sent = sent || p.name == QLatin1String("IP Address");
        QCOMPARE(sent, templates);
        for (int i : {0, 1}) {
            QCOMPARE(simValue(kUids[i], 0, P::PAN_INVERT), QByteArray(1, 1));
            std::lock_guard<std::recursive_mutex> lock(m_rig->mutex());
            SimRdmResponder *f = m_rig->find(kUids[i]);
            QCOMPARE(f->requestCount(P::IPV4_STATIC_ADDRESS, SimRdm::SET_COMMAND), staticSets);
            const QByteArray asked = QByteArray("\x0a\x01\x02", 3) + char(3 + i) + char(8);
            QCOMPARE(SimFixtureModels::currentAddress(*f) == asked, templates);
        }
    }

    // A template that gives the fixtures nothing is no success: the user is told that
    // nothing was applied, and no fixture is asked anything.
    void nothingToApplyIsSaid_data()
    {
        QTest::addColumn<int>("which");  // into the list below
        QTest::newRow("no entry ticked") << 0;
        QTest::newRow("only an address its unticked mode disables") << 1;
        QTest::newRow("sequential without an address") << 2;
        QTest::newRow("no reset of the limits") << 3;
    }
    void nothingToApplyIsSaid()
    {
        QFETCH(int, which);
        const QList<Entry> templates[] = {
            {},
            {{"Patch", "IP Address Mode", QStringLiteral("0"), false},
             {"Patch", "IP Address", QStringLiteral("10.1.2.3.8")}},
            {{"Patch", "IP Address Mode", QStringLiteral("2")}},
            {{"Pan/Tilt Limits", "Reset Pan/Tilt Limits", QStringLiteral("0")}}};
        const QList<ApplyFixture> fixtures = startRig(Link::Cable, 2);
        const QString file = writeTemplate(m_folder.path(), QStringLiteral("Tovrek_Spot_Nothing.json"), templates[which]);
        auto [run, rec] = runToEnd(fixtures, file);
        QCOMPARE(rec->completions, 1);
        QVERIFY(!rec->result);
        QVERIFY(!run->report().allApplied());
        QCOMPARE(run->report().failureText(), QStringLiteral("Nothing applied: the template holds no entry to send"));
        QVERIFY(rec->records.isEmpty());
        std::lock_guard<std::recursive_mutex> lock(m_rig->mutex());
        for (int i : {0, 1}) {
            QCOMPARE(m_rig->find(kUids[i])->requestCount(P::IPV4_STATIC_ADDRESS), 0);
            QCOMPARE(m_rig->find(kUids[i])->requestCount(P::PAN_TILT_RESET), 0);
        }
    }

    // Entries the program itself will not send are named with why, once each (not once
    // per fixture), in the text the user sees; the fixtures still get the rest.
    void refusedEntriesSayWhy()
    {
        const QList<ApplyFixture> fixtures = startRig(Link::Cable, 2);
        const QString file = writeTemplate(m_folder.path(), QStringLiteral("Tovrek_Spot_Why.json"),
                                           {{"Patch", "Fixture ID", QStringLiteral("twelve")},
                                            {"Patch", "Pan Invert", QStringLiteral("1")},
                                            {"Power", "Lamp State", QStringLiteral("6")}});
        auto [run, rec] = runToEnd(fixtures, file);
        QCOMPARE(rec->completions, 1);
        QVERIFY(!rec->result);
        QCOMPARE(run->report().failureText(),
                 QStringLiteral("2 of 2 fixtures failed: 0x7ff440000021: refused Fixture ID, Lamp State; "
                                "0x7ff440000022: refused Fixture ID, Lamp State\n"
                                "Fixture ID \"twelve\" refused: not a number\n"
                                "Lamp State \"6\" refused: past the list"));
        for (int i : {0, 1})
            QCOMPARE(simValue(kUids[i], 0, P::PAN_INVERT), QByteArray(1, 1));
    }

    void consecutiveAddressesInsideTheSubnet()
    {
        const QList<ApplyFixture> fixtures = startRig(Link::Cable, 3);
        const QString file = writeTemplate(m_folder.path(), QStringLiteral("Tovrek_Spot_Ip.json"),
                                           {{"Patch", "IP Address Mode", QStringLiteral("2"), false},
                                            {"Patch", "IP Address", QStringLiteral("10.1.2.253.24")}});
        auto [run, rec] = runToEnd(fixtures, file);
        QCOMPARE(rec->completions, 1);
        std::lock_guard<std::recursive_mutex> lock(m_rig->mutex());
        QCOMPARE(SimFixtureModels::currentAddress(*m_rig->find(kUids[0])), QByteArray("\x0a\x01\x02\xfd\x18", 5));
        QCOMPARE(SimFixtureModels::currentAddress(*m_rig->find(kUids[1])), QByteArray("\x0a\x01\x02\xfe\x18", 5));
        // The third would be the broadcast address: refused, its address kept, the run failed.
        QCOMPARE(SimFixtureModels::currentAddress(*m_rig->find(kUids[2])), QByteArray("\x0a\x00\x00\x03\x08", 5));
        QCOMPARE(m_rig->find(kUids[2])->requestCount(P::IPV4_STATIC_ADDRESS), 0);
        QVERIFY(!rec->result);
    }

    void universeByLink_data() { links_data(); }
    void universeByLink()
    {
        QFETCH(int, link);
        const QList<ApplyFixture> fixtures = startRig(Link(link), 1);
        const QString file = writeTemplate(m_folder.path(), QStringLiteral("Tovrek_Spot_Uni.json"),
                                           {{"Patch", "DMX Universe", QStringLiteral("5")}});
        auto [run, rec] = runToEnd(fixtures, file);
        QCOMPARE(rec->completions, 1);
        QVERIFY(rec->result);
        std::lock_guard<std::recursive_mutex> lock(m_rig->mutex());
        if (Link(link) == Link::ArtNet) {
            QCOMPARE(m_rig->node->receivedCount(RDM_ARTNET_Communication::kOpAddress), 1);
            QCOMPARE(int(m_rig->node->port(m_rig->node->portCount() - 1).portAddress()), 4);
            QCOMPARE(m_rig->find(kUids[0])->requestCount(P::ENDPOINT_TO_UNIVERSE), 0);
        } else {
            QCOMPARE(m_rig->find(kUids[0])->device(0).values.value(P::ENDPOINT_TO_UNIVERSE), QByteArray("\x00\x05", 2));
        }
    }

    // An Art-Net fixture's universe is the port-address of its node's port: it counts as
    // applied only once the node states the new port-address for that port, and the
    // fixture is then reached there (the entry after it still gets through). A node that
    // drops the ArtAddress, or answers with its port where its switches keep it, leaves
    // the fixture failed in the report and the run unsuccessful.
    void artNetUniverseAppliedOnlyWhenTheNodeStatesIt_data()
    {
        using Outcome = TemplateApplyReport::Outcome;
        QTest::addColumn<int>("node");  // personality; -1 the rig's plain node
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("portAddress");  // the node's port after the run
        QTest::addColumn<int>("addressesSent");
        QTest::newRow("node takes it") << -1 << int(Outcome::Applied) << QString() << 4 << 1;
        QTest::newRow("node ignores it")
            << int(SimArtNetNode::Personality::IgnoresAddress) << int(Outcome::NoAnswer)
            << QStringLiteral("0x7ff440000021: no answer to DMX Universe") << 0 << 1;
        QTest::newRow("port-address set by switches")
            << int(SimArtNetNode::Personality::FixedAddress) << int(Outcome::Refused)
            << QStringLiteral("0x7ff440000021: refused DMX Universe (the node states universe 1)") << 0 << 1;
        // The fixture's port is described by the node's second reply, which an ArtAddress
        // cannot name: the node would move its fourth port instead. Nothing is sent.
        QTest::newRow("Art-Net 3 node, port past its first four")
            << int(SimArtNetNode::Personality::ArtNet3EightPorts) << int(Outcome::Refused)
            << QStringLiteral("0x7ff440000021: refused DMX Universe (") + RDM_Communication::PortAddressAnswer::unaddressableText()
                   + QLatin1Char(')')
            << 0x63 << 0;
    }
    void artNetUniverseAppliedOnlyWhenTheNodeStatesIt()
    {
        QFETCH(int, node);
        QFETCH(int, outcome);
        QFETCH(QString, failure);
        QFETCH(int, portAddress);
        QFETCH(int, addressesSent);
        const auto personality =
            node < 0 ? std::nullopt : std::optional<SimArtNetNode::Personality>(SimArtNetNode::Personality(node));
        const QList<ApplyFixture> fixtures = startRig(Link::ArtNet, 1, 0, personality);
        QCOMPARE(fixtures.size(), 1);
        const QString file = writeTemplate(m_folder.path(), QStringLiteral("Tovrek_Spot_Uni.json"),
                                           {{"Patch", "DMX Universe", QStringLiteral("5")},
                                            {"Patch", "Pan Invert", QStringLiteral("1")}});
        auto [run, rec] = runToEnd(fixtures, file);
        QCOMPARE(rec->completions, 1);
        const TemplateApplyReport report = run->report();
        QCOMPARE(int(report.outcomeOf(kUids[0], 0)), outcome);
        QCOMPARE(rec->result, outcome == int(TemplateApplyReport::Outcome::Applied));
        QCOMPARE(report.failureTextOf(kUids[0], 0), failure);
        const SimArtNetNode::Port &port = m_rig->node->port(m_rig->node->portCount() - 1);
        QCOMPARE(int(port.portAddress()), portAddress);
        QCOMPARE(m_rig->node->receivedCount(RDM_ARTNET_Communication::kOpAddress), addressesSent);
        QCOMPARE(simValue(kUids[0], 0, P::PAN_INVERT), QByteArray(1, 1));
    }

    // Cancel while the run waits for a silent node to state the new universe: the wait
    // ends at once (the node's answer wait here outlasts the test's), and the fixture is
    // reported cancelled before confirming, not applied; the entries after it never go out.
    void cancelEndsTheUniverseWait()
    {
        RDM_ARTNET_Timings timings = SimArtNetRig::fastTimings();
        timings.addressAnswerWaitMs = 2 * kWait;
        const QList<ApplyFixture> fixtures =
            startRig(Link::ArtNet, 1, 0, SimArtNetNode::Personality::IgnoresAddress, timings);
        QCOMPARE(fixtures.size(), 1);
        const QString file = writeTemplate(m_folder.path(), QStringLiteral("Tovrek_Spot_UniCancel.json"),
                                           {{"Patch", "DMX Universe", QStringLiteral("5")},
                                            {"Patch", "Pan Invert", QStringLiteral("1")}});
        const QByteArray panBefore = simValue(kUids[0], 0, P::PAN_INVERT);
        auto run = makeRun(fixtures, file);
        RunRecorder rec(*run);
        run->startThread();
        QTRY_COMPARE_WITH_TIMEOUT(m_rig->node->receivedCount(RDM_ARTNET_Communication::kOpAddress), 1, kWait);
        QCOMPARE(rec.completions, 0);
        run->requestAbort();
        QTRY_COMPARE_WITH_TIMEOUT(rec.completions, 1, kWait);
        QVERIFY(!rec.result);
        const TemplateApplyReport report = run->report();
        QCOMPARE(report.outcomeOf(kUids[0], 0), TemplateApplyReport::Outcome::Cancelled);
        QCOMPARE(report.failureTextOf(kUids[0], 0),
                 QStringLiteral("0x7ff440000021: cancelled before confirmed DMX Universe, not sent Pan Invert"));
        QCOMPARE(simValue(kUids[0], 0, P::PAN_INVERT), panBefore);
    }

    // The parameter setter busy with other work (a page request still being tried) while
    // a run sets an Art-Net universe: once the run has reported its end, nothing more of
    // it reaches the node, and the report says what the node got by then. Without a
    // cancel the node takes the universe; with one during the node's answer wait, the
    // universe went out and is reported cancelled before confirmed.
    void nothingReachesTheNodeAfterTheRunEnded_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<int>("node");  // personality; -1 the rig's plain node
        QTest::addColumn<QString>("failure");
        QTest::newRow("node takes it") << false << -1 << QString();
        QTest::newRow("cancelled in the answer wait")
            << true << int(SimArtNetNode::Personality::IgnoresAddress)
            << QStringLiteral("0x7ff440000021: cancelled before confirmed DMX Universe, not sent Pan Invert");
    }
    void nothingReachesTheNodeAfterTheRunEnded()
    {
        QFETCH(bool, cancel);
        QFETCH(int, node);
        QFETCH(QString, failure);
        RDM_ARTNET_Timings timings = SimArtNetRig::fastTimings();
        timings.addressAnswerWaitMs = 2 * kWait;
        const auto personality =
            node < 0 ? std::nullopt : std::optional<SimArtNetNode::Personality>(SimArtNetNode::Personality(node));
        const QList<ApplyFixture> fixtures = startRig(Link::ArtNet, 1, 0, personality, timings);
        QCOMPARE(fixtures.size(), 1);
        QSemaphore holding;
        QSemaphore released;
        QMetaObject::invokeMethod(
            m_setter.get(),
            [&holding, &released] {
                holding.release();
                released.tryAcquire(1, 4 * kWait);
            },
            Qt::QueuedConnection);
        // A failing check still lets the setter go before the test ends.
        const auto letGo = qScopeGuard([&released] { released.release(); });
        QVERIFY(holding.tryAcquire(1, kWait));
        const QString file = writeTemplate(m_folder.path(), QStringLiteral("Tovrek_Spot_UniBusy.json"),
                                           {{"Patch", "DMX Universe", QStringLiteral("5")},
                                            {"Patch", "Pan Invert", QStringLiteral("1")}});
        auto run = makeRun(fixtures, file);
        RunRecorder rec(*run);
        run->startThread();
        const auto addresses = [this] { return m_rig->node->receivedCount(RDM_ARTNET_Communication::kOpAddress); };
        if (cancel) {
            QTRY_VERIFY_WITH_TIMEOUT(addresses() == 1 || rec.completions == 1, 3 * kWait);
            run->requestAbort();
        }
        QTRY_COMPARE_WITH_TIMEOUT(rec.completions, 1, 3 * kWait);
        const int atTheEnd = addresses();
        const TemplateApplyReport report = run->report();
        // The setter's work goes on, and the writes it asked for reach the node.
        released.release();
        std::function<bool()> written;
        QMetaObject::invokeMethod(
            m_setter.get(), [this, &written] { written = m_rig->artNetRig->transport->sentMark(); },
            Qt::BlockingQueuedConnection);
        QTRY_VERIFY_WITH_TIMEOUT(written(), kWait);
        QCOMPARE(addresses(), atTheEnd);
        QCOMPARE(atTheEnd, 1);
        QCOMPARE(report.failureTextOf(kUids[0], 0), failure);
        QCOMPARE(rec.result, failure.isEmpty());
        QCOMPARE(int(m_rig->node->port(m_rig->node->portCount() - 1).portAddress()), cancel ? 0 : 4);
    }

    // A template gone from the folder (deleted or renamed since it was chosen), one that
    // cannot be read, or a run without fixtures: the run fails and its text says why.
    void missingTemplateOrNoFixturesFails()
    {
        startRig(Link::Cable, 1);
        auto run = makeRun({spot(USB_CABLE, kUids[0], 0)}, QStringLiteral("Tovrek_Spot_None.json"));
        RunRecorder rec(*run);
        run->startThread();
        QTRY_COMPARE_WITH_TIMEOUT(rec.completions, 1, kWait);
        QVERIFY(!rec.result);
        QCOMPARE(run->report().failureText(),
                 QStringLiteral("Nothing applied: the template file Tovrek_Spot_None.json is not there (deleted or "
                                "renamed?)"));
        const QString file = writeTemplate(m_folder.path(), QStringLiteral("Tovrek_Spot_Any.json"), {});
        auto empty = makeRun({}, file);
        RunRecorder rec2(*empty);
        empty->startThread();
        QTRY_COMPARE_WITH_TIMEOUT(rec2.completions, 1, kWait);
        QVERIFY(!rec2.result);
        QCOMPARE(empty->report().failureText(), QStringLiteral("Nothing applied: no fixture to apply it to"));
        QFile cut(m_folder.path() + QStringLiteral("/Tovrek_Spot_Cut.json"));
        QVERIFY(cut.open(QIODevice::WriteOnly));
        cut.write("{\"Patch\": {\"Fixture ID\"");
        cut.close();
        auto damaged = makeRun({spot(USB_CABLE, kUids[0], 0)}, QStringLiteral("Tovrek_Spot_Cut.json"));
        RunRecorder rec3(*damaged);
        damaged->startThread();
        QTRY_COMPARE_WITH_TIMEOUT(rec3.completions, 1, kWait);
        QVERIFY(!rec3.result);
        QCOMPARE(damaged->report().failureText(),
                 QStringLiteral("Nothing applied: the template cannot be read (cut short, not JSON or too large)"));
    }
};

} // namespace tst_RDM_TemplateApply

using tst_RDM_TemplateApply::TestRDM_TemplateApply;
QTEST_GUILESS_MAIN(TestRDM_TemplateApply)
#include "tst_RDM_TemplateApply.moc"
