#pragma once

#include "rdm/table/ColumnWidthTableModel.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <optional>

#include "standalone/StandAlone_Scenes.h"
#include "standalone/StandAlone_EditorSeam.h"
#include "standalone/StandAlone_ShowFile.h"
#include "standalone/StandAlone_ShowTimings.h"

class RDM_Communication;
class RDM_CreateTableModel;
class RDM_ParameterSortFilter;
class RDM_SelectTableModel;

// The scene timing table of the create/edit view: one row per scene of the show
// (the scenes of the first editor fixture, the timing fixture) with its duration and
// fade in seconds, kept in tenths. Edits change the table's own copy of the scenes;
// storeTiming copies the times into the scenes of every fixture of the show. It also
// writes the show file, first giving every fixture of the show its own non-zero
// fixture ID.
//
// It also plays what is programmed: previews the scenes one after another, runs the
// show stand-alone in the fixtures, adds and deletes scenes, re-sends the live values
// and leads back to the selection view, all through the stand-alone commands.
//
// Lives on the GUI thread; the rows, the loader marks, the preview flag and every
// signal QML hears change or go out only there (calls from jobs are carried over).
// The timing copy is guarded, since jobs read and reload it on the job thread. Every
// RDM exchange runs as a stand-alone job, so the GUI thread never waits for a link:
// captures, stores and scene changes one after another on the selection table's job
// thread, live output (preview steps, stop, live values) on its live lane, which
// never waits behind them. Both reach the editor fixtures and the scene store under
// the owner's lock.
class RDM_SetTiming : public ColumnWidthTableModel
{
    Q_OBJECT
    Q_PROPERTY(bool timerStatus READ timerStatus NOTIFY timerStatusChanged)
public:
    enum Roles { ParameterValueRole = 1, LoaderRole = 2 };
    static constexpr int kColumnCount = 3;
    // The largest time a scene keeps, in tenths (16 bits).
    static constexpr qint32 kMaxTenths = 65535;

    RDM_SetTiming(RDM_SelectTableModel *select, StandAlone_EditorSeam editor = {},
                  StandAlone_ShowTimings timings = {}, QObject *parent = nullptr);
    ~RDM_SetTiming() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setSelectionProxy(RDM_ParameterSortFilter *proxy) { m_proxy = proxy; }
    // The scene editor whose scenes are played, stored, added and deleted (none: those
    // steps are skipped), and the links whose readiness the live refresh waits for.
    void setSceneEditor(RDM_CreateTableModel *editor);
    RDM_CreateTableModel *sceneEditor() const;
    void setTransports(RDM_Communication *usb, RDM_Communication *artNet);
    bool showRunning() const { return m_showRunning.load(); }
    QList<StandAlone_Scenes> timingCopy() const;

    // A time as typed ("12.5", ".5", "7") in tenths, held to 0..6553.5 s; nothing for
    // a text that is no plain non-negative decimal or ends in ".".
    static std::optional<qint32> parseTenths(const QString &text);

    Q_INVOKABLE void valueChanged(int row, int column, QVariant variantData);
    Q_INVOKABLE void emitvalue(int row, int column);
    Q_INVOKABLE void clickedOnCell(const QModelIndexList &selectedIndexes);
    Q_INVOKABLE int getSelectedColumn() const { return m_selectedColumn; }
    QList<int> selectedRows() const { return m_selectedRows; }
    void setColumnWidth(int column, int width) override;
    int getTotalWidth() const override;
    Q_INVOKABLE ushort getFadeTime() const;
    void updateSceneLoader(StandAlone_Scenes &sceneBuf, int scene, bool flag);

    // Preview: each step plays the first fixture's current scene in every fixture of
    // the show and moves on. The broadcasts run as stand-alone jobs, never on the GUI
    // thread (the cable's exchange lock may be held by a job), one per link, each
    // naming only that link's fixtures. A step that finds the preview stopped plays
    // nothing.
    Q_INVOKABLE void previewScenes();
    Q_INVOKABLE void goToNextPreview();
    Q_INVOKABLE void goToPreviousPreview();
    // false stops the preview: playback of scene 0 on every link the show uses.
    Q_INVOKABLE void setTimerStatus(bool flag);
    bool timerStatus() const { return m_previewRunning; }
    // The preview step itself, on the caller's thread. A link whose interface refuses
    // the broadcast has its fixtures named once while it stays gone; a scene no link
    // took is not shown playing, and the preview ends there.
    void previewScenesThread();

    // Play, store and scenes. The plain forms queue their job and return at once; the
    // forms ending in Thread are the jobs' bodies and run on the caller's thread.
    Q_INVOKABLE void playAll(bool isSave = false);
    void playAllThread(bool isSave = false);
    Q_INVOKABLE void stopAll();
    void stopAllThread();
    // Reset, times into every fixture, capture of every scene; on the GUI thread it
    // goes to a job.
    Q_INVOKABLE void storeScene(bool isSaveClicked = false);
    Q_INVOKABLE void startShow();
    void startShowThread();
    Q_INVOKABLE void stopShow();
    void stopShowThread();
    Q_INVOKABLE void addScene(bool isStopRequested);
    void addSceneThread(bool isStopRequested);
    Q_INVOKABLE void delScene(bool isStopRequested);
    void delSceneThread(bool isStopRequested);
    // Leaving the create/edit view: a running show is stopped first, so that the saved
    // modes of every fixture always come back.
    Q_INVOKABLE void backClicked(bool clearPlayBack);
    void backThread(bool clearPlayBack);
    // Programming ends by another road than the way back (the window goes): a scene job
    // or capture still running ends at its next request; then, when modes are still
    // saved, the same job as the way back's without leading anywhere; what a fixture
    // did not take back is logged and told as on the way back.
    void endProgramming();
    // Live values of every editor fixture again; waits (retry timer) for a link that
    // is not ready yet, a bounded number of times.
    Q_INVOKABLE void refreshFixture();
    void refreshFixtureThread();

    // Show file
    Q_INVOKABLE void saveShowToFile(QString file);
    Q_INVOKABLE bool writeShowDataToFile(bool overwrite);
    // Why the last save failed (a name the folder cannot hold, a show the file cannot
    // hold, a folder that cannot be written or is full), in the user's words; empty
    // after a save that worked. Set before the failure is answered.
    Q_INVOKABLE QString saveFailure() const;
    // After a save that worked: the fixtures it left out of the file, each with why (its
    // channels are not known, so the file cannot hold its scenes); empty when the file
    // holds every fixture of the show. Set before the save is answered.
    Q_INVOKABLE QString saveNotice() const;

public slots:
    void setRetryTimer(bool flag, float time);
    void refreshScene();
    void storeTiming();
    // Show file
    void saveThread(QString file);
    QByteArray getNameChunk(QString file);
    QByteArray getScreenInfoChunk();
    QByteArray getFixtureDataChunk();
    int checkAutoAssignFixtureID();
    int sendAndRecvFixtureIdACK(int row, ushort fixtureId);

signals:
    void saveShowResponse(int respCode);
    void autoAssignResponse(int respCode);
    void timerStatusChanged();
    // The end of a show's start: whether it started in some fixture. A show that
    // started in none is not running, and the page shows it so.
    void showStartAnswered(bool started);
    void gotoSelectPG();
    // From jobs to the retry timer on the GUI thread.
    void emitSetRetryTimer(bool flag, float time = 0);

private:
    // The way back's work on the job thread: show and preview stopped, manual output
    // off (and the scenes cleared when asked), the saved modes restored. Returns what
    // the user is told of it: the fixtures whose link did not take the preview's end
    // and those that refused or did not answer a step; empty when all did as asked.
    QString leaveProgrammingThread(bool clearPlayBack);
    // Tells the selection page `failure` (nothing when empty), from any thread. It is
    // delivered through the selection page, so a table that goes meanwhile loses none.
    void reportLeaving(const QString &failure);
    // The store's body on the job thread: returns the fixtures that did not take the
    // modes presets play in (with isSaveClicked), as the user is told of them.
    QStringList storeSceneThread(bool isSaveClicked);
    // Tells the create/edit view which fixtures did not do what the preview asked:
    // `text` with their names at %1. Nothing when none is named.
    void reportPreviewFailure(const QString &text, const QStringList &named);
    // The start's body; `stops` is the stop count when the page asked for it.
    void playAllJob(bool isSave, quint64 stops);
    // A preview step the page asked for is dropped while a start is on its way, and
    // with `stoppedToo` also after the preview was stopped; logged with `what`.
    bool previewStepAllowed(const char *what, bool stoppedToo) const;
    // The fixtures a preview's end goes to: the editor's and those the preview was
    // started in that left it since; none while no scene times are shown.
    QList<RDM_ConfigParameters> previewedFixtures() const;
    // Adds or deletes a scene of the editor (stopping the preview first when asked).
    void changeScenes(bool isStopRequested, void (RDM_CreateTableModel::*change)());
    // The writer's view of every editor fixture (C, values, 16-bit pairs) the file can
    // hold; those it cannot (channels not known, or more than a scene holds) go into
    // `leftOut`, each with why.
    // neverRead, when given: "<fixture>: scene(s) 2, 3" of each fixture stored with
    // scenes that hold no values read from it (placeholders the file keeps as zeros).
    QList<StandAlone_ShowFile::Fixture> showFixtures(const QList<RDM_ConfigParameters> &fixtures,
                                                     const StandAlone_SceneStore &store, QStringList *leftOut,
                                                     QStringList *neverRead = nullptr) const;
    // The editor fixtures and the scene store read together, so that no fixture is seen
    // without the scenes it had.
    QPair<QList<RDM_ConfigParameters>, StandAlone_SceneStore> editorSnapshot() const;
    // How a fixture-ID change ended: taken (the fixture's record shows it), not taken in
    // time, or the fixture left the show before it was seen to take it.
    enum class IdChange { Taken, NotTaken, Left };
    // Sends the change to `target` (found again by UID and sub-device at every look:
    // rows move when a fixture leaves) and waits for the record to show it.
    IdChange changeFixtureId(const RDM_ConfigParameters &target, ushort fixtureId);
    // The fixture-ID step over `show` (the fixtures of the show when the save began):
    // every change goes to the fixture it was worked out for. Those that left the show
    // during the step go into *left with why, and are no reason to stop; returns 0 when
    // a change was not taken by a fixture still in the show, else 1.
    int assignFixtureIds(const QList<RDM_ConfigParameters> &show, QStringList *left);
    bool onOwnThread() const;
    void runJob(std::function<void()> job);
    // Live output (preview steps, stop, live values) on the live lane.
    void runLiveJob(std::function<void()> job);
    // Every job the page asks for runs after the live output queued before it, and in
    // the order asked: a preview's stop or live values, which turn live output on, would
    // otherwise reach the fixtures after a start or the way back turned it off.
    void runJobAfterLive(std::function<void()> job);
    // One PRESET_PLAYBACK broadcast per link the fixtures use; a scene (not the end)
    // goes to each fixture on its own on a link where a fixture a preview was started
    // in, which left the editor since, would hear the broadcast. Returns the fixtures of
    // the links that did not take it (their interface is gone) and those addressed on
    // their own that did not; `anyTaken` tells whether some link or fixture did.
    QStringList broadcastPlayback(const QList<RDM_ConfigParameters> &fixtures, const QByteArray &data,
                                  bool *anyTaken = nullptr);
    // Marks the scene the preview plays (or none with -1), on the GUI thread.
    void markLoader(int scene);
    // Runs `fn` on the GUI thread (at once when already there).
    void onGui(std::function<void()> fn);
    // The timing copy from the timing fixture's scenes (any thread), and the rows
    // brought in line with it (GUI thread).
    void reloadTiming();
    void syncRows();
    // A fixture taken out of the editor: one the preview may still play in gets the end
    // of playback alone, after what was asked before (a start still on its way), so that
    // it is back on its own output at once, not only when the preview is stopped.
    void fixtureLeft(qlonglong devUID, ushort subDev);
    // Whether the fixture (UID, sub-device) is in the editor now.
    bool inEditor(const RDM_ConfigParameters &fixture) const;
    // A job that turns live output on reads the editor once, and a fixture may leave it
    // while the job runs: the off its leaving sends can reach it before the job's on.
    // Those of `turnedOn` no longer in the editor get their manual output off again;
    // returns those that do not hold it.
    QStringList liveOffWhereLeft(const QList<RDM_ConfigParameters> &turnedOn);
    // The end of the preview on the job's thread: loader marks cleared, scene 0 on
    // every link, the flag down. Returns the fixtures whose link did not take the end.
    QStringList stopPreviewThread();
    void setPreviewRunning(bool on);
    // The show ends: every fixture set to black out when it has no controller.
    // Blackout for every fixture of the show; the fixtures that do not hold it, named
    // (and their UID and sub-device in `notStoppedKeys` when given).
    QStringList stopShowFixtures(QList<QPair<qlonglong, ushort>> *notStoppedKeys = nullptr);
    // The scene editor's current scene, faders and lists announced again.
    void editorRefresh();
    RDM_Communication *transportFor(int connectionType) const;

    RDM_SelectTableModel *m_select;
    const StandAlone_EditorSeam m_editor;
    const StandAlone_ShowTimings m_timings;
    RDM_ParameterSortFilter *m_proxy = nullptr;

    mutable QMutex m_lock;  // the timing copy and the writer state
    QList<StandAlone_Scenes> m_timing;
    QString m_timingUid;
    int m_timingSub = 0;
    int m_rows = 0;  // rows as the views know them (GUI thread)

    int m_selectedColumn = -1;
    QList<int> m_selectedRows;
    bool m_inClickedOnCell = false;

    std::atomic<int> m_jobs{0};
    std::atomic<bool> m_stepped{false};
    std::atomic<bool> m_previewRunning{false};
    // Preview starts queued and not yet ended: a step asked for meanwhile would reach
    // the fixtures before the start set them to play their presets.
    std::atomic<int> m_previewStarts{0};
    // Counts the preview stops the page asked for: a start that finds it moved on was
    // stopped before it ended, and neither shows the preview on nor plays a scene.
    std::atomic<quint64> m_previewStops{0};
    // Some link took a preview scene and the end of the preview has not reached every
    // link since, nor has the user been told of it on leaving: fixtures may still play.
    std::atomic<bool> m_previewMayPlay{false};
    std::atomic<bool> m_showRunning{false};
    // The fixtures a preview step could not reach that the user was told of (guarded
    // by m_lock): a gone interface is told once, not at every automatic step.
    QStringList m_notPlayedTold;
    // The fixtures the preview was started in (guarded by m_lock): one taken out of the
    // editor meanwhile still plays, and the preview's end goes to it too.
    QList<RDM_ConfigParameters> m_previewStartedIn;
    // The fixtures an ended preview was started in that had left the editor by its end
    // (guarded by m_lock): the maker's broadcast of a later preview would reach them.
    // Kept until programming is left.
    QList<RDM_ConfigParameters> m_previewLeft;
    // The fixtures the running show was started in (used by the job lane only).
    QList<RDM_ConfigParameters> m_showFixtures;
    QPointer<RDM_CreateTableModel> m_sceneEditor;
    RDM_Communication *m_usb = nullptr;
    RDM_Communication *m_artNet = nullptr;
    QTimer m_retryTimer;
    std::atomic<int> m_retries{0};
    QByteArray m_pendingImage;
    QString m_pendingFile;
    QString m_saveFailure;  // guarded by m_lock
    QString m_saveNotice;   // guarded by m_lock; beside the pending image until it is written
    QString m_pendingNotice;
    // Keeps `why` for saveFailure(), logs it and answers the save with -1.
    void refuseSave(const QString &why);
};
