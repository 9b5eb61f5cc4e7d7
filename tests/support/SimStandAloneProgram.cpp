/*
 * Runs one complete pass of the scene editor against simulated fixtures and reports whether each
 * ended up with what was sent. Arguments become a rig with one model per fixture; once the rig has
 * started, matching records and scenes are loaded into the table and the editor. The capture then
 * runs on a second thread while the calling thread handles events. Afterwards each model's state
 * is compared with blocks rebuilt from the scene store.
 */
#include "SimStandAloneProgram.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <atomic>
#include <memory>
#include <thread>

#include "standalone/RDM_SelectTableModel.h"
#include "standalone/RDM_CreateTableModel.h"
#include "hub/RDM_MetaTypes.h"
#include "SimLinkRig.h"
#include "SimStandAloneModel.h"
#include "StandAloneEditorFixtures.h"

namespace SimStandAloneProgramDetail {
constexpr qint64 kFirstUid = 0x7FF400000200LL;
constexpr int kChannels = 6;

// Runs fn on another thread and keeps this thread's event loop turning until it returns, so fn may
// wait for work that is delivered here. The join comes before the return because the thread uses
// locals by reference. An exception leaving fn would end the program.
void runWhileLooping(const std::function<void()> &fn)
{
    std::atomic<bool> done{false};
    std::thread t([&] {
        fn();
        done = true;
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    t.join();
}
} // namespace SimStandAloneProgramDetail

int SimStandAloneProgram::run(const QStringList &arguments, QTextStream &out)
{
    namespace D = SimStandAloneProgramDetail;
    namespace F = StandAloneEditorFixtures;
    QCommandLineParser parser;
    parser.addOption({"stand-alone", "Stand-alone programming through the scene editor."});
    parser.addOption({"fixtures", "Number of fixtures.", "N", "2"});
    parser.addOption({"scenes", "Scenes per fixture.", "S", "3"});
    parser.addOption({"link", "cable, artnet or both.", "LINK", "both"});
    QStringList args = arguments;
    // The parser takes the first entry as the program name and skips it. Without a name in front,
    // the first option would be lost.
    if (args.isEmpty() || args.first().startsWith(QLatin1String("--")))
        args.prepend(QStringLiteral("orbanis_simrig"));
    if (!parser.parse(args)) {
        out << parser.errorText() << "\n";
        return 2;
    }
    RDM_MetaTypes::registerAll();
    // Text that is not a number converts to 0 and is raised to 1; 500 fixtures are cut to 200.
    const int fixtures = qBound(1, parser.value("fixtures").toInt(), 200);
    const int scenes = qBound(1, parser.value("scenes").toInt(), 255);
    const QString linkName = parser.value("link");
    // Any other text, including a misspelt link, selects both.
    const SimLinkRig::Link link = linkName == "cable"    ? SimLinkRig::Link::Cable
                                  : linkName == "artnet" ? SimLinkRig::Link::ArtNet
                                                         : SimLinkRig::Link::Both;
    SimLinkRig rig(link);
    QList<std::shared_ptr<SimStandAloneModel>> models;
    QList<SimLinkRig::Link> linkOf;
    for (int i = 0; i < fixtures; ++i) {
        // With both links, even indices go to the cable and odd ones to Art-Net, so 3 fixtures
        // split into 2 and 1. The choice is kept in linkOf for the record's type and the report.
        const SimLinkRig::Link on = link == SimLinkRig::Link::Both
                                        ? (i % 2 == 0 ? SimLinkRig::Link::Cable : SimLinkRig::Link::ArtNet)
                                        : link;
        linkOf.append(on);
        SimRdmResponder &r = link == SimLinkRig::Link::Both ? rig.addFullFixtureOn(on, D::kFirstUid + i, 0, i + 1)
                                                            : rig.addFullFixture(D::kFirstUid + i, 0, i + 1);
        models.append(std::make_shared<SimStandAloneModel>(r, scenes, D::kChannels));
    }
    if (!rig.start()) {
        out << "The simulated link did not start.\n";
        return 1;
    }
    RDM_SelectTableModel table(rig.usb(), rig.artNet());
    RDM_CreateTableModel editor(&table);
    QList<RDM_ConfigParameters> editorRows;
    StandAlone_SceneStore store;
    for (int i = 0; i < fixtures; ++i) {
        table.onNewFixtureParametersReceived(F::fixture(D::kFirstUid + i, 0, SimLinkRig::typeOf(linkOf.at(i)), D::kChannels));
        RDM_ConfigParameters r = table.record(i);
        // The limits in the editor's record match the maxPresets given to the model, so all
        // requested scenes fit.
        F::ready(r, 0, quint16(scenes), quint16(scenes));
        editorRows.append(r);
        // The first channel value differs per fixture (1 for the first, 2 for the second), so data
        // that reached the wrong fixture shows up in the comparison.
        store[QString::number(D::kFirstUid + i)][0].scenes =
            F::scenes(F::rawChannels({i + 1, 2, 3, 4, 5, 6}), scenes);
    }
    table.setEditorContent(editorRows, store);
    editor.onNewFixtureParametersReceived();
    D::runWhileLooping([&] {
        table.waitForJobs();
        editor.storeCapturePreset();
    });
    int complete = 0;
    for (int i = 0; i < fixtures; ++i) {
        const SimStandAloneModel::State state = models.at(i)->state();
        const QList<StandAlone_Scenes> sent = store.value(QString::number(D::kFirstUid + i)).value(0).scenes;
        // The count is compared first, so missing or surplus presets already fail. The loop then
        // compares block by block, with scenes numbered from 1 and the list from 0.
        bool equal = state.presets.size() == scenes;
        for (int g = 0; g < scenes && equal; ++g)
            equal = state.presets.value(g + 1) == RDM_CreateTableModel::presetBlock(g + 1, sent.at(g), sent.at(g).channels, {});
        // A fixture counts as complete only if its playback limit was also set to the number of
        // scenes, so one reported "as sent" can still be left out.
        complete += equal && state.available == scenes ? 1 : 0;
        out << QString::number(D::kFirstUid + i, 16) << (linkOf.at(i) == SimLinkRig::Link::Cable ? " cable" : " Art-Net")
            << ": shows " << models.at(i)->shownOutput().toHex(' ') << ", presets " << state.presets.size()
            << (equal ? " as sent" : " differing from what was sent") << ", playback limit " << state.available << "\n";
    }
    out << complete << " of " << fixtures << " fixtures hold every scene.\n";
    // 1 stands for an incomplete run as well as a rig that did not start; bad arguments give 2.
    return complete == fixtures ? 0 : 1;
}
