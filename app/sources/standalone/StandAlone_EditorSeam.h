#pragma once

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QThreadPool>

#include <functional>

#include "rdm/records/RDM_ConfigParameters.h"
#include "standalone/StandAlone_SceneStoreEntry.h"

class StandAlone_Commands;

// What the timing and show-loading tables need of stand-alone programming's shared
// state, which the fixture selection table keeps for the scene editor: the editor
// fixtures (the fixtures of the show, in editor order) and the scene store, read as
// copies and changed under the owner's lock, and the queue the stand-alone jobs run
// on. A member left empty behaves as an empty show; `runJob` defaults to the global
// thread pool.
struct StandAlone_EditorSeam
{
    using EditorEdit = std::function<void(QList<RDM_ConfigParameters> &, StandAlone_SceneStore &)>;

    std::function<QList<RDM_ConfigParameters>()> editorFixtures;
    std::function<StandAlone_SceneStore()> sceneStore;
    std::function<void(const EditorEdit &)> withEditor;
    std::function<void(std::function<void()>)> runJob;
    // The lane of live output (preview steps, stop, live values): never behind a long
    // job. Empty: live jobs share `runJob`'s queue.
    std::function<void(std::function<void()>)> runLiveJob;
    // Show loading: the load step (a show fixture's scenes into the loaded-scene map,
    // false when it did not run, with the reason the user is told in *why when it has
    // one), taking a fixture out of the editor, and the refresh that moves the loaded
    // scenes into the scene store once loading is done.
    std::function<bool(int editorRow, int showRow, QString *why)> loadThread;
    std::function<void(qlonglong devUID, ushort subDev)> removeEditorFixture;
    std::function<void()> loadShowTableRefresh;
    // Every fixture the rig lists, in the editor or not, by (UID, sub-device) with its
    // connection type: those a maker-wide broadcast would reach besides the show's.
    std::function<QMap<QPair<qlonglong, int>, int>()> listedFixtures;
    // The stand-alone commands the preview broadcasts through; none: nothing is sent.
    StandAlone_Commands *commands = nullptr;

    QList<RDM_ConfigParameters> fixtures() const { return editorFixtures ? editorFixtures() : QList<RDM_ConfigParameters>(); }
    QMap<QPair<qlonglong, int>, int> listed() const
    {
        return listedFixtures ? listedFixtures() : QMap<QPair<qlonglong, int>, int>();
    }
    StandAlone_SceneStore store() const { return sceneStore ? sceneStore() : StandAlone_SceneStore(); }
    void edit(const EditorEdit &fn) const
    {
        if (withEditor)
            withEditor(fn);
    }
    void run(std::function<void()> job) const
    {
        if (runJob)
            runJob(std::move(job));
        else
            QThreadPool::globalInstance()->start(std::move(job));
    }
    void runLive(std::function<void()> job) const
    {
        if (runLiveJob)
            runLiveJob(std::move(job));
        else
            run(std::move(job));
    }
};
