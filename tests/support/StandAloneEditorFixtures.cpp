/*
 * Builds the test data for the scene editor and waits for the selection table's background work.
 * Fixture records come from fixture() and get their scene counters from ready(); channels come
 * either from a GDTF description written to disk and read back, or from plain numbers through
 * rawChannels(), and scenes() turns a channel list into numbered scenes. The builders share no
 * state, so each call gives independent data. settleLanes() is the only part that runs the event
 * loop.
 */
#include "StandAloneEditorFixtures.h"

#include <QDeadlineTimer>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <memory>

#include "GdtfBuilder.h"
#include "standalone/RDM_SelectTableModel.h"
#include "gdtf/GdtfDescriptionReader.h"
#include "RdmRecordBuilder.h"

namespace StandAloneEditorFixtures {

// The label uses the low byte of the UID: 0x0105 gives "Spot 5", and so does 0x0205. The footprint
// belongs to "Standard", while "Extended" stays at 16.
RDM_ConfigParameters fixture(qint64 uid, quint16 sub, Fixture_ConnectionType type, quint16 footprint)
{
    RDM_ConfigParameters r = RdmRecordBuilder(uid, sub)
                                 .connection(type == USB_CABLE ? QStringLiteral("Orbanis Cable")
                                                               : QStringLiteral("Node (127.0.0.10)"),
                                             type)
                                 .manufacturer(QStringLiteral("Tovrek"))
                                 .model(QStringLiteral("Beam 1"))
                                 .modes(1, {QStringLiteral("Standard"), QStringLiteral("Extended")},
                                        {footprint, 16});
    r.connectionType = type;
    r.uidKey.value = uid;
    r.label.setRead(QStringLiteral("Spot %1").arg(uid & 0xFF));
    // The same ID for all fixtures made here; a test that needs distinct IDs has to set them
    // afterwards.
    r.fixtureId.setRead(7);
    r.isMakerFixture = 1;
    // From here to the return, fields are only marked valid; no values are given for them.
    r.manualModeSupported.setValid(true);
    r.capturePresetSupported.setValid(true);
    r.presetPlaybackSupported.setValid(true);
    r.presetFlags.setValid(true);
    r.standAloneMode.flags.setValid(true);
    r.dmxLostModeAgain.flags.setValid(true);
    return r;
}

namespace {
// Inserts the texts into the XML unescaped, so names must not contain quotes, "&" or "<". The
// three-argument arg() replaces in one pass, so a "%" in one text is not taken for a placeholder.
QString saefSet(const QString &name, const QString &from, const QString &extra = {})
{
    return QStringLiteral("<ChannelSet Name=\"%1\" DMXFrom=\"%2\" %3/>").arg(name, from, extra);
}

// `from` fills both DMXFrom and Default, so a function's default is its lowest value. `sets` is
// finished XML from saefSet(), and `extra` carries further attributes such as ModeMaster.
QString saefFunction(const QString &name, const QString &attribute, const QString &from, const QString &sets,
                     const QString &extra = {})
{
    return QStringLiteral("<ChannelFunction Name=\"%1\" Attribute=\"%2\" OriginalAttribute=\"%2\" DMXFrom=\"%3\" "
                          "Default=\"%3\" %4>%5</ChannelFunction>")
        .arg(name, attribute, from, extra, sets);
}

// An offset of two numbers, such as "2,3", makes a 16-bit channel with the coarse byte first.
// `initial` has to name a function contained in `functions`, and the geometry "Base" is the one
// gdtfDescription() declares.
QString saefChannel(const QString &offset, const QString &initial, const QString &functions)
{
    return QStringLiteral("<DMXChannel DMXBreak=\"1\" Offset=\"%1\" InitialFunction=\"%2\" Geometry=\"Base\">"
                          "<LogicalChannel Attribute=\"x\">%3</LogicalChannel></DMXChannel>")
        .arg(offset, initial, functions);
}
} // namespace

// Offsets in the XML count from 1, the comment below from 0. DMX values are written as
// value/bytes: "40000/2" is 40000 in a 16-bit channel. The colour channel picks the gobo function:
// at colour 64 gobo value 100 means "Star", at colour 200 it means "Shake", with the border
// between 127 and 128.
QByteArray gdtfDescription()
{
    // 0 dimmer; 1-2 pan (16-bit); 3 colour wheel (master of 4); 4 gobo (two modes);
    // 5 "No Function"; 6 strobe naming itself as master.
    const QString channels =
        saefChannel("1", "Base_Dimmer.Dimmer.Dimmer",
                    saefFunction("Dimmer", "Dimmer", "0/1", saefSet("Closed", "0/1") + saefSet("Open", "200/1")))
        + saefChannel("2,3", "Base_Pan.Pan.Pan",
                      saefFunction("Pan", "Pan", "0/2", saefSet("Left", "0/2") + saefSet("Right", "40000/2")))
        + saefChannel("4", "Base_Color.Color.Wheel",
                      saefFunction("Wheel", "Color1", "0/1", saefSet("White", "0/1") + saefSet("Red", "64/1"))
                          + saefFunction("Spin", "ColorSpin", "128/1",
                                         saefSet("Slow", "128/1") + saefSet("Fast", "200/1")))
        + saefChannel("5", "Base_Gobo.Gobo.Gobo",
                      saefFunction("Gobo", "Gobo1", "0/1", saefSet("Open", "0/1") + saefSet("Star", "100/1"),
                                   "ModeMaster=\"Base_Color\" ModeFrom=\"0/1\" ModeTo=\"127/1\"")
                          + saefFunction("GoboShake", "Gobo1Shake", "0/1",
                                         saefSet("Still", "0/1") + saefSet("Shake", "100/1"),
                                         "ModeMaster=\"Base_Color\" ModeFrom=\"128/1\" ModeTo=\"255/1\""))
        + saefChannel("6", "Base_Nf.No Function.No Function",
                      saefFunction("No Function", "NoFeature", "0/1", saefSet("Nothing", "0/1")))
        + saefChannel("7", "Base_Strobe.Strobe.Strobe",
                      saefFunction("Strobe", "Shutter1Strobe", "0/1", saefSet("Off", "0/1") + saefSet("On", "50/1"),
                                   "ModeMaster=\"Base_Strobe\" ModeFrom=\"0/1\" ModeTo=\"255/1\""));
    // The mode name "Standard" is the one readGdtfArea() asks for; changing it here alone would
    // leave that lookup without its mode.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GDTF DataVersion=\"1.1\">"
                          "<FixtureType Name=\"Spot\" Manufacturer=\"Maker\"><AttributeDefinitions/>"
                          "<Wheels/><PhysicalDescriptions/><Models/><Geometries><Geometry Name=\"Base\"/></Geometries>"
                          "<DMXModes><DMXMode Name=\"Standard\" Description=\"Standard\" Geometry=\"Base\">"
                          "<DMXChannels>%1</DMXChannels><Relations/><FTMacros/></DMXMode></DMXModes>"
                          "<Revisions/><Protocols/></FixtureType></GDTF>")
        .arg(channels)
        .toUtf8();
}

// Takes the detour over the disk so that the XML passes through the program's reader instead of
// being built as a structure by hand.
GdtfLinkInfo readGdtfArea(const QString &folder)
{
    if (!GdtfBuilder().description(gdtfDescription()).writeFolder(folder))
        return {};
    return GdtfDescriptionReader::readDmxMode(folder, 1, {QStringLiteral("Standard")}).area;
}

// Keeps the order of the values and stores each as decimal text; the channels' other fields stay
// at their defaults.
QList<StandAlone_Channel> rawChannels(const QList<int> &values)
{
    QList<StandAlone_Channel> channels;
    for (int v : values) {
        StandAlone_Channel c;
        c.value = QString::number(v);
        channels.append(c);
    }
    return channels;
}

// For base values 5 and 100 and a count of 3, the scenes hold 5/100, 15/110 and 25/120. Nothing
// caps the sum, so pick bases that stay in range for the last scene. A count of 0 gives an empty
// list.
QList<StandAlone_Scenes> scenes(const QList<StandAlone_Channel> &channels, int count)
{
    QList<StandAlone_Scenes> out;
    for (int s = 0; s < count; ++s) {
        StandAlone_Scenes scene;
        scene.channels = channels;
        // Changes the scene's own copy, so the steps do not add up from scene to scene.
        for (StandAlone_Channel &c : scene.channels)
            c.value = QString::number(c.value.toInt() + 10 * s);
        // Scene numbers start at 1 although s starts at 0.
        scene.sceneNumber = qint16(s + 1);
        scene.upFade = 50;
        scene.downFade = 50;
        scene.duration = 100;
        out.append(scene);
    }
    return out;
}

// Replaces all mark bits, so a tick set earlier is lost. The counters are stored as given, without
// a check that `current` fits `count` or `count` fits `largest`.
void ready(RDM_ConfigParameters &r, quint16 current, quint16 count, quint16 largest)
{
    r.selectMark.bits = 0x02;
    r.presetNumber = current;
    r.presetCount = count;
    r.presetLimit = largest;
}

// Queues a marker on each lane; once both have run, the jobs queued before them are done, provided
// a lane keeps its order. A job may meanwhile have queued work behind the other lane's marker;
// jobsRunning() then still reports true and another round starts.
bool settleLanes(RDM_SelectTableModel &table, int waitMs)
{
    QDeadlineTimer deadline(waitMs);
    // A job of one lane may queue one on the other (a start waits for the live values
    // queued before it): the markers go round again until both lanes are idle at once.
    do {
        // Shared with the markers: a marker that runs after a timed-out wait finds it alive.
        auto jobs = std::make_shared<std::atomic<bool>>(false);
        auto live = std::make_shared<std::atomic<bool>>(false);
        table.runJob([jobs] { *jobs = true; });
        table.runLiveJob([live] { *live = true; });
        // All rounds share one deadline: if the first takes 40 of 60 seconds, the next has 20
        // left.
        const int left = int(std::max<qint64>(deadline.remainingTime(), 0));
        if (!QTest::qWaitFor([&] { return jobs->load() && live->load(); }, left))
            return false;
    } while (table.jobsRunning());
    return true;
}
} // namespace StandAloneEditorFixtures
