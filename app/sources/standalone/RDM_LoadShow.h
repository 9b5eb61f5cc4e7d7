#pragma once

#include "rdm/table/ColumnWidthTableModel.h"

#include <QPair>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <optional>

#include "rdm/records/SetRDMParameter.h"
#include "standalone/StandAlone_EditorSeam.h"
#include "standalone/StandAlone_ShowFixture.h"
#include "standalone/StandAlone_ShowTimings.h"

class RDM_ParameterSortFilter;
class RDM_SelectTableModel;

// The show-loading table: one row per fixture of the show read last (the selection
// table's show fixture list) with its model, label, fixture ID, mode and whether it is
// loaded. It loads show fixtures one at a time into the editor's physical fixtures:
// label, then fixture ID, then DMX mode are set (or found equal and skipped), each
// waiting for its confirmation, then the load step copies the scenes. Pairs are made
// by hand (the lit fixture, one click on its show row) or automatically from the link
// map.
//
// A step is confirmed only when the fixture's cell then holds the value sent; a change
// record that leaves another value (the fixture refused) asks "Re-Send" at once, as a
// time-out does. Exactly one step per fixture waits at a time.
//
// Everything runs on the GUI thread; the hub connects the selection table's
// automatic-link signal to it queued. The current physical fixture is held by (UID,
// sub-device), so a fixture leaving the editor while a step waits does not move the
// loading to its neighbour.
class RDM_LoadShow : public ColumnWidthTableModel
{
    Q_OBJECT
    Q_PROPERTY(bool doneStatus READ doneStatus NOTIFY doneStatusChanged)
    Q_PROPERTY(int getLastRowIndex READ getLastRowIndex WRITE setLastRowIndex NOTIFY lastRowChanged)
public:
    enum Roles { ParameterValueRole = 1, SelectionRole = 2, SupportRole = 3, ProgressRole = 4 };
    static constexpr int kColumnCount = 5;
    enum class Step { None, Label, FixtureId, Mode };

    RDM_LoadShow(RDM_SelectTableModel *partner, StandAlone_EditorSeam editor = {},
                 StandAlone_ShowTimings timings = {}, QObject *parent = nullptr);
    ~RDM_LoadShow() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int getLastRowIndex() const { return m_currentPhyRow; }
    int currentShowRow() const { return m_currentShowRow; }
    Step pendingStep() const { return m_pending; }
    bool automaticLoading() const { return m_autoLoading; }
    bool ackTimerActive() const { return m_ackTimer.isActive(); }
    bool identifyTimerActive() const { return m_identifyTimer.isActive(); }
    // The label as it is sent: at most 32 bytes of UTF-8, never cut inside a character.
    static QString sentLabel(const QString &label);

public slots:
    void configureAutoLink();
    void processAutoLink();
    void checkDoneStatus();
    bool doneStatus() const { return m_doneStatus; }
    void setProgressBar(int percent, bool forceUpdate = false);
    void onModifiedList(int row, int column);
    // The step waiting on editor fixture `row` (column 4 label, 5 fixture ID, 6 mode)
    // was not sent: the fixture's Art-Net node does not answer, or the network refused it
    // on the spot (`nack` of the change record: RDM_ChangeConversion::kNodeSilent,
    // kSendRefused). No confirmation can come, and a Re-Send would not go out either: the
    // fixture is reported not loaded, with why.
    void onNotSentStep(int row, int column, int nack);
    void updateSupport();
    void onUpdateModel();
    bool isGDTFAvailable() const;
    void resentIdentify();
    void setLastRowIndex(int row);
    void refreshDoneState();
    void ackTimeout();
    void ackTimerHandle(bool flag);
    void clickedOnCell(int row);
    void deselectAllCellsInTable();
    void prevFixture();
    void nextFixture();
    void setCurrentPhyFixture(int row);
    void ignoreFixture();
    void onVisibleChanged(bool visible);
    void updateShowDataToFixture(int row);
    void resendColumn(QString columnText);
    // Cancel on the "Re-Send" question. Automatic loading it interrupted ends here: the
    // unconfirmed fixture and the links not reached are reported as not loaded. By hand
    // nothing changes: the fixture stays lit for another try or IGNORE.
    void cancelResend();
    // RDM stops under a loading still running (or waiting on "Re-Send"): nothing more
    // will be confirmed, so the fixture in progress and the links not reached are
    // reported not loaded; the fixtures loaded keep their state. Sends nothing.
    void stopLoading();

signals:
    void updateMsgToUI(QString cmd, QString message, int appliedRow, int fixtureRow, QString columnText);
    void setRDMParameter(SetRDMParameter setParameter);
    void emitSceneFetchMessage(QString str, int perc = 0);
    void emitSceneFetchHeadMessage(QString str);
    void lastRowChanged();
    void doneStatusChanged();
    void emitAckTimer(bool flag);

private:
    QList<RDM_ConfigParameters> physical() const { return m_editor.fixtures(); }
    bool isPhysicalRow(int row) const;
    bool isShowRow(int row) const;
    std::optional<RDM_ConfigParameters> currentPhysical() const;
    // The current physical fixture's editor row now (it moves when another fixture
    // leaves the editor); -1 when it left. Announces a changed row.
    int currentRow();
    void editCurrent(const std::function<void(RDM_ConfigParameters &)> &fn);
    StandAlone_ShowFixture showFixture(int row) const;
    void editShowFixture(int row, const std::function<void(StandAlone_ShowFixture &)> &fn);
    void editPhysical(int row, const std::function<void(RDM_ConfigParameters &)> &fn);
    void sendIdentify(int physRow, bool on);
    void send(const RDM_ConfigParameters &target, quint16 heldPid, const QByteArray &data);
    void leaveCurrentFixture();
    void moveTo(int row, bool refresh);
    void repaint(int row, int firstColumn, int lastColumn, int role);
    // One notice per run of neighbouring rows of `rows` (ascending): a table told of
    // every row of a long show at each fixture applied makes the page's proxy read the
    // whole list again each time.
    void tellRows(const QList<int> &rows, int firstColumn, int lastColumn, int role);
    // Previous (-1) or next (+1) physical fixture, wrapping round.
    void stepFixture(int step);
    // The three steps after their predecessor was confirmed (or found equal).
    void sendLabelStep(bool resend);
    void fixtureIdStep();
    void modeStep();
    void loadStep();
    // What a sending step starts with: the current fixture and its show row, once the
    // progress is shown and the step awaits its acknowledgement; none when either is gone.
    struct StepTarget
    {
        RDM_ConfigParameters current;
        StandAlone_ShowFixture show;
    };
    std::optional<StepTarget> startStep(int progress, Step step);
    // The step after `step`, once `step` was confirmed or had nothing to send.
    void stepAfter(Step step);
    // The end of a sending step: when the fixture already holds the value (`holds`), the
    // progress, `skipLine` logged and the next step; else `data` (if any) sent under
    // `wirePid` and the progress. A progress below 0 leaves the bar as it is.
    void finishStep(const RDM_ConfigParameters &current, bool holds, int progress, const char *skipLine, Step step,
                    quint16 wirePid, const std::optional<QByteArray> &data);
    void fixtureDone();
    // The end of automatic loading: the failures told, the loaded fixtures refreshed.
    void endAutomaticLoading();
    // `why` the fixture is not loaded, kept for the one report.
    void noteNotLoaded(const RDM_ConfigParameters &fixture, const QString &why);
    // The current fixture cannot take its show (`why`): it stays not loaded, and the
    // user is told which fixture and why.
    void notLoaded(const RDM_ConfigParameters &fixture, const QString &why);
    // The fixtures not loaded so far, in one message to the user; none: nothing.
    void reportNotLoaded();
    // Linked fixtures that left the editor (disconnected) before their turn: noted not
    // loaded, by what the run saw of them when it started.
    void noteGone(const QList<QPair<qlonglong, ushort>> &gone);
    void askResend();
    // Automatic loading whose current fixture left (disconnected) while its step
    // waited: the fixture is named and the loading goes on with the next link; false
    // when the fixture is still there or the loading is not automatic.
    bool passFixtureGoneMidStep();
    // Drops the step waiting and the links not reached, each noted not loaded: the
    // fixture of the step for `currentWhy`, the links for `restWhy`.
    void abandonRun(const QString &currentWhy, const QString &restWhy);
    static QString stepText(Step step);

    RDM_SelectTableModel *m_partner;
    const StandAlone_EditorSeam m_editor;
    const StandAlone_ShowTimings m_timings;
    bool m_doneStatus = false;
    bool m_autoLoading = false;
    bool m_interrupted = false;
    QTimer m_identifyTimer;
    QTimer m_ackTimer;
    int m_currentPhyRow = -1;
    // The current physical fixture itself, by (UID, sub-device): rows shift while a
    // step waits, the fixture does not.
    std::optional<QPair<qlonglong, ushort>> m_currentKey;
    int m_currentShowRow = -1;
    // The row the last Done-mark redraw showed bars on (the current fixture's), or -1.
    int m_barsRow = -1;
    int m_lastPercent = 0;
    int m_total = 0;
    // Automatic loading: the fixtures it loaded in full, and the percentage it showed.
    int m_loadedInRun = 0;
    int m_runPercent = 0;
    // "fixture: why" of each fixture automatic loading could not load, told at its end.
    QStringList m_notLoaded;
    // The editor fixtures as automatic loading started, to name those that leave.
    QList<RDM_ConfigParameters> m_runFixtures;
    int m_rows = 0;
    // The one step waiting for its confirmation, the fixture it was sent to (as it
    // was then), and what it sent.
    Step m_pending = Step::None;
    RDM_ConfigParameters m_stepFixture;
    QString m_sentLabel;
    quint16 m_sentFixtureId = 0;
    quint8 m_sentMode = 0;
};
