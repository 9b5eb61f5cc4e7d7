#pragma once

#include "rdm/table/ColumnWidthTableModel.h"

#include <QHash>
#include <QMap>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <atomic>
#include <functional>

#include "rdm/records/RDM_ConfigParameters.h"
#include "rdm/records/SetRDMParameter.h"
#include "standalone/StandAlone_SceneStoreEntry.h"

class RDM_ParameterSortFilter;
class RDM_SelectTableModel;

// The scene editor of the stand-alone page. Its rows are the selection table's editor
// list (the fixtures taken into stand-alone programming) and its scenes the selection
// table's scene store; it owns neither. It ticks the edited fixture (or a group of
// fixtures with the same channel layout), moves all fixtures through their scenes
// together, adds and deletes scenes within every fixture's limit, edits channel values
// by GDTF function and set or by raw slot, shows the current scene live on the
// fixtures and captures all scenes into them as presets.
//
// The model lives on the GUI thread; the timing table runs scene operations from pool
// threads. Every read and write of the editor list and the scene store happens under
// the selection table's editor mutex; RDM exchanges run without it: the capture on the
// caller's job, live output on the selection table's live lane. Live output is
// coalesced per fixture: a send reads the scene when it runs, so the last value set is
// the last one sent.
//
// A scene whose preset could not be read from its fixture (no answer, or refused) is
// marked unread: the editor shows it (`currentSceneUnread`), and the capture leaves
// that preset as the fixture holds it until the user sets a value in the scene.
class RDM_CreateTableModel : public ColumnWidthTableModel
{
    Q_OBJECT
    Q_PROPERTY(QList<int> current_functionsList READ current_functionsList NOTIFY current_functionsListChanged)
    Q_PROPERTY(QStringList current_setList READ current_setList NOTIFY current_setListChanged)
    Q_PROPERTY(bool isGDTFAvailable READ isGDTFAvailable NOTIFY gdtfAvailabilityChanged)
    Q_PROPERTY(int getLastRowIndex READ getLastRowIndex NOTIFY faderValueChanged)
    Q_PROPERTY(QStringList getFaderList READ getFaderList NOTIFY faderListChanged)
    Q_PROPERTY(QStringList getFaderValue READ getFaderValue NOTIFY faderValueChanged)
    Q_PROPERTY(ushort currentScene READ currentScene NOTIFY currentSceneChanged)
    Q_PROPERTY(ushort availableScene READ availableScene NOTIFY availableSceneChanged)
    Q_PROPERTY(ushort maxScene READ maxScene NOTIFY maxSceneChanged)
    // Some fixture's current scene was not read from it (see above).
    Q_PROPERTY(bool currentSceneUnread READ currentSceneUnread NOTIFY currentSceneChanged)
    Q_PROPERTY(uint dicoveredFixtureCount READ dicoveredFixtureCount WRITE setDicoveredFixtureCount
                   NOTIFY dicoveredFixtureCountChanged)
public:
    enum Roles { ParameterValueRole = 1, SelectionRole = 2, ModifiedRole = 3, ViewEnabledRole = 4,
                 DeviceModeTypeListRole = 5 };
    static constexpr int kColumnCount = 7;
    // Live output and capture take fewer channels than this; value edits at most this many.
    static constexpr int kChannelLimit = 223;

    explicit RDM_CreateTableModel(RDM_SelectTableModel *selectTable, QObject *parent = nullptr);
    ~RDM_CreateTableModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = SelectionRole) override;
    QHash<int, QByteArray> roleNames() const override;

    // The proxy the view shows the editor through: cell selections arrive in its numbers.
    void setSelectionProxy(RDM_ParameterSortFilter *proxy) { m_proxy = proxy; }

    // Properties.
    QList<int> current_functionsList();
    QStringList current_setList() const;
    bool isGDTFAvailable() const;
    int getLastRowIndex() const { return m_editedRow; }
    QStringList getFaderList() const;
    QStringList getFaderValue() const;
    ushort currentScene() const;
    ushort availableScene() const;
    ushort maxScene() const;
    bool currentSceneUnread() const;
    uint dicoveredFixtureCount() const { return m_discoveredCount; }
    void setDicoveredFixtureCount(uint count);

    // Selection and ticks.
    Q_INVOKABLE void valueChanged(int row, int column, QVariant variantData);
    Q_INVOKABLE void ctrlPressed(bool isCntlKeyPressed);
    Q_INVOKABLE bool compareDMXChannels(int i, int row) const;
    Q_INVOKABLE void clickedOnCell(const QModelIndexList &selectedIndexes);
    Q_INVOKABLE void selectAllCellsInTable();
    Q_INVOKABLE void reinitBuffer();

    // Scenes (the timing table calls these from pool threads too).
    Q_INVOKABLE void addScene();
    Q_INVOKABLE void deleteScene();
    Q_INVOKABLE void nextScene();
    Q_INVOKABLE void prevScene();
    Q_INVOKABLE void setScene(int playback);
    // As setScene, with each fixture's live values sent on the calling thread (a job's)
    // before it returns: what the job does next reaches the fixtures after them.
    void setSceneAndSend(int playback);
    Q_INVOKABLE void refreshScene();

    // Row texts.
    Q_INVOKABLE int getRowValueFromList(qlonglong devUID) const;
    Q_INVOKABLE int getModel(int row) const;
    Q_INVOKABLE QString getMode(int row) const;
    Q_INVOKABLE QString getHead(int row) const;
    Q_INVOKABLE QString getList(int row) const;
    Q_INVOKABLE bool getListAvailability(int row) const;
    Q_INVOKABLE bool getViewEnabled(int row) const;
    Q_INVOKABLE int getCurrentModeTypeIndex(int row) const;
    // The editor's cells share the selection table's stored widths.
    void setColumnWidth(int column, int width) override;
    Q_INVOKABLE int getSelectedColumn() const { return m_selectedColumn; }

    // Live output and capture.
    Q_INVOKABLE void sendValue(int row);
    void sendValueThread(int row);
    // Captures every scene of every editor fixture as a preset; on the calling thread.
    void storeCapturePreset();
    // The live block of a scene (byte 0 is 1) and the capture block of one (header,
    // then the values); empty when the scene has too many channels.
    static QByteArray liveBlock(const QList<StandAlone_Channel> &channels, const std::function<bool(int)> &isFine);
    static QByteArray presetBlock(int place, const StandAlone_Scenes &timing,
                                  const QList<StandAlone_Channel> &channels, const std::function<bool(int)> &isFine);
    // Live sends started and not yet run (tests and benchmarks).
    int pendingLiveSends() const;
    // Programming ends (the way back was asked for, or the window goes): no live values
    // reach the fixtures from now on, also none asked for before that has not gone out,
    // until the editor's fixture list is filled again.
    void endLiveOutput();

    // Channel values.
    Q_INVOKABLE QStringList channel_functionsList(int channel);
    Q_INVOKABLE QStringList channel_setList(int channel);
    Q_INVOKABLE QStringList channel_AbsValList(int channel);
    Q_INVOKABLE QStringList channel_valList(int channel);
    Q_INVOKABLE QStringList channel_calValList(int channel);
    Q_INVOKABLE QStringList colorSetList(int channel);
    Q_INVOKABLE QStringList mediaSetList(int channel);
    Q_INVOKABLE QVariantMap channel_allLists(int channel);
    Q_INVOKABLE int current_DmxToList(int channel);
    Q_INVOKABLE int getChannelMin(int ch);
    Q_INVOKABLE int getChannelMax(int ch);
    Q_INVOKABLE bool isCenter(int channel);
    Q_INVOKABLE bool isFineIndex(int index, int row = -1) const;
    Q_INVOKABLE bool isModeMaster(int ch) const;
    Q_INVOKABLE bool isModeMasterControlCh(int ch) const;
    Q_INVOKABLE int check_Range(int ch, int data);
    Q_INVOKABLE void set_functionsList(int ch, int data, bool isManual, QString currentMode);
    Q_INVOKABLE void set_channelList(int ch, int data, bool isCheckAlways = false);
    void set_ValueThread(int data);
    Q_INVOKABLE void setChannelValue(int index, int data);
    Q_INVOKABLE void valueEmit() { emit faderValueChanged(); }

public slots:
    void onNewFixtureParametersReceived();
    void onExistingFixtureDisconnected(qlonglong devUID, ushort subDev = 0);
    void onModifiedListsReceived();
    void onModifiedList(int row, int column);

signals:
    void setRDMParameter(SetRDMParameter setParameter);
    void currentSceneChanged();
    void maxSceneChanged();
    void faderListChanged();
    void faderValueChanged();
    void availableSceneChanged();
    void dicoveredFixtureCountChanged();
    void emitChValues(qlonglong devUID, uchar size, uchar *chVal, ushort subDev);
    void emitSceneSavingMessage(QString str, int perc = 0);
    void emitDisconnectMessage(QString str);
    void emitFailedMessage(QString str);
    void gdtfAvailabilityChanged();
    void current_functionsListChanged();
    void current_setListChanged();
    void emitFunChanged(int ch);
    void emitFunManualChanged(int ch, int comb_index, bool is_manual);
    // The scene limit message ("Limit Reached"): queued to the view's dialog, whatever
    // thread the scene operation ran on.
    void emitLimitMessage(QString title, QString text);

private:
    using Fixtures = QList<RDM_ConfigParameters>;
    static QString uidKey(qint64 uid) { return QString::number(uid); }
    bool inRange(int row) const;
    // Ticked is bit 0 of the select flag byte, row enabled bit 1 (the editor's meaning).
    static bool ticked(const RDM_ConfigParameters &r) { return r.selectMark.bits & 0x01; }
    static bool rowEnabled(const RDM_ConfigParameters &r) { return r.selectMark.bits & 0x02; }
    void sendIdentifyCommand(qlonglong devUID, bool on, ushort subDev);
    void announceModeMasters(const RDM_ConfigParameters &row);
    void emitSceneSignals(bool available = false);
    // The edited row changed (or the editor was emptied): everything the panel shows of it.
    void announceEditedRow();
    bool postedToGui(std::function<void()> announce);
    // `currentSceneUnread` changed: told on the GUI thread.
    void announceUnreadChange();
    bool isFineIndexLocked(const Fixtures &rows, int index, int row) const;
    // The shown channel of the edited row's current scene; nullptr when the lookup fails.
    StandAlone_Channel *shownChannel(Fixtures &rows, StandAlone_SceneStore &store, int ch) const;
    static int shownFunctionIndex(const StandAlone_Channel &channel);
    // Runs `read` with the shown function of `channel` in the edited row's current
    // scene, under the editor mutex; nothing when there is none.
    void readShownFunction(int channel, const std::function<void(const StandAlone_ChannelFunction &)> &read);
    QStringList functionList(int channel, QStringList StandAlone_ChannelFunction::*list);
    // Whether the edited row's GDTF link lists `ch` among `channels`.
    bool editedLinkHas(int ch, QHash<qint32, qint32> GdtfLinkInfo::*channels) const;
    // Moves every editor fixture to the scene `step` sets (under the editor mutex, one
    // fixture after another), then sends (as a live job, or with `sendHere` on the
    // calling thread) and announces each fixture's scene.
    void moveScenes(const std::function<void(RDM_ConfigParameters &)> &step, bool sendHere = false);
    int channelBound(int ch, bool maximum);
    int checkRangeLocked(Fixtures &rows, StandAlone_SceneStore &store, int ch, int data) const;
    void refuseValueEdit();
    void copyEditedScenesAndSend(bool includeEdited);
    void showLimit(const QString &text);
    // Sends the live block of one fixture's current scene as it is now.
    void sendLive(qlonglong devUID, ushort subDev);
    // The same as a live job; one send per fixture waits at a time.
    void queueLive(qlonglong devUID, ushort subDev);
    // The fine-channel test over a snapshot of the list: the row's own GDTF area, or
    // the slot-based set of a fixture without one.
    bool isFineIn(const RDM_ConfigParameters &row, int index) const;

    RDM_SelectTableModel *m_select;
    RDM_ParameterSortFilter *m_proxy = nullptr;
    // Per fixture (UID text, sub-device): the DMX list text, the mode name, the slot
    // names and the fine-slot set of fixtures without a GDTF description, copied from the
    // selection table on the GUI thread and read under the editor mutex by jobs.
    QMap<QString, QMap<int, QString>> m_dmxListTexts;
    QMap<QString, QMap<int, QString>> m_modeNames;
    QMap<QString, QMap<int, QStringList>> m_slotNames;
    QMap<QString, QMap<int, QSet<int>>> m_fineSlots;
    std::atomic<int> m_editedRow{-1};
    int m_selectedColumn = -1;
    QList<int> m_selectedRows;
    int m_shownRows = 0;
    uint m_discoveredCount = 0;
    // Mode masters followed during the current value edit: a channel naming itself,
    // or a cycle, as master is followed once.
    QSet<int> m_followedMasters;
    int m_editDepth = 0;
    // Live output: fixtures with a send queued and not yet run.
    mutable QMutex m_liveLock;
    QSet<QPair<qlonglong, int>> m_liveQueued;
    std::atomic<bool> m_liveEnded{false};
    // Live output: what became of a send. Shown only when the fixture gave the values
    // back as sent.
    enum class LiveOutcome { Shown, NotTaken, Unconfirmed, TooManyChannels };
    // Live output: fixtures named for not showing their values (and how), until they
    // show some.
    QHash<QPair<qlonglong, int>, LiveOutcome> m_liveTold;
};
