#pragma once

#include "rdm/table/ColumnWidthTableModel.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <tuple>

// Scene editor
#include <QRecursiveMutex>
#include <QThreadPool>

#include "standalone/StandAlone_SceneStoreEntry.h"
// Show files
#include <QMutex>

#include "standalone/StandAlone_EditorSeam.h"
#include "standalone/StandAlone_ShowFixture.h"

#include "rdm/table/Filter_Parameters.h"
#include "rdm/records/ModifiedFixture.h"
#include "rdm/records/RDM_ConfigParameters.h"
#include "rdm/records/SetRDMParameter.h"
#include "gdtf/GdtfGeometryMaps.h"
#include "rdm/table/Slots.h"
#include "gdtf/gdtfModelViewStruct.h"
#include "utility/MarkedFileList.h"

#include <atomic>

class GdtfLibrary;
class GDTF_TableModel;
class QXmlStreamReader;
class RDM_Communication;
class RDM_ParameterSortFilter;
class StandAlone_Commands;

// The fixture selection table of the stand-alone page: one row per discovered fixture
// (or sub-device) that can be programmed for stand-alone play, with the columns
// Select, Connection, Manufacturer, Model, Label, Fixture ID and Mode. Labels, fixture
// IDs and modes of the selected cells are edited together; a cell that becomes
// selected makes its fixture identify. The table changes its own values only when the
// setter's or the poller's change record comes back.
//
// A fixture shows only while exactly one record is parked for its UID: a fixture that
// also reports sub-devices leaves the table, and comes back when they go.
//
// Everything runs on the GUI thread, except the channel reading of scene-editor
// fixtures (`ExtractGDTFDMX`), which the scene jobs run on pool threads: it works on
// its own copy of the fixture and writes the result back under the list's lock.
class RDM_SelectTableModel : public ColumnWidthTableModel
{
    Q_OBJECT
    Q_PROPERTY(uint dicoveredFixtureCount READ dicoveredFixtureCount WRITE setDicoveredFixtureCount
                   NOTIFY dicoveredFixtureCountChanged)
    Q_PROPERTY(int discoveredFixtureCount READ discoveredFixtureCount NOTIFY discoveredFixtureCountChanged)
    Q_PROPERTY(int standAloneDeviceDiscoveredCount READ standAloneDeviceDiscoveredCount
                   WRITE setStandAloneDiscoverdCount NOTIFY standAloneDeviceDiscoveredChanged)
    Q_PROPERTY(bool isCreateAvailable READ isCreateAvailable NOTIFY isCreateAvailableChanged)
    Q_PROPERTY(bool isEditAvailable READ isEditAvailable NOTIFY isEditAvailableChanged)
    Q_PROPERTY(QStringList connectionList READ connectionList NOTIFY connectionListChanged)
    Q_PROPERTY(QStringList manufacturerList READ manufacturerList NOTIFY manufacturerListChanged)
    Q_PROPERTY(QStringList modelList READ modelList NOTIFY modelListChanged)
    Q_PROPERTY(QStringList labelList READ labelList NOTIFY labelListChanged)
    Q_PROPERTY(bool isConnectionSelectedAll READ isConnectionSelectedAll NOTIFY isConnectionSelectedAllChanged)
    Q_PROPERTY(bool isManufacturerSelectedAll READ isManufacturerSelectedAll NOTIFY isManufacturerSelectedAllChanged)
    Q_PROPERTY(bool isModelSelectedAll READ isModelSelectedAll NOTIFY isModelSelectedAllChanged)
    Q_PROPERTY(bool isLabelSelectedAll READ isLabelSelectedAll NOTIFY isLabelSelectedAllChanged)
    Q_PROPERTY(int gdtfFilesCount READ gdtfFilesCount NOTIFY gdtfFilesCountChanged)
    Q_PROPERTY(QStringList refusedGdtfFiles READ refusedGdtfFiles NOTIFY refusedGdtfFilesChanged)
    Q_PROPERTY(QStringList partlyReadGdtfFiles READ partlyReadGdtfFiles NOTIFY partlyReadGdtfFilesChanged)
    Q_PROPERTY(QStringList fwTopImage READ fwTopImage NOTIFY fwTopImageChanged)
    // GDTF viewer
    Q_MOC_INCLUDE("gdtf/GDTF_TableModel.h")
    Q_PROPERTY(QStringList fixtureList READ fixtureList NOTIFY fixtureListChanged)
    Q_PROPERTY(QStringList seriesList READ seriesList NOTIFY seriesListChanged)
    Q_PROPERTY(QStringList versionList READ versionList NOTIFY versionListChanged)
    Q_PROPERTY(int fixtureIndex READ fixtureIndex NOTIFY fixtureIndexChanged)
    Q_PROPERTY(int seriesIndex READ seriesIndex NOTIFY seriesIndexChanged)
    Q_PROPERTY(int versionIndex READ versionIndex NOTIFY versionIndexChanged)
    Q_PROPERTY(QString selectedRange READ selectedRange NOTIFY selectedRangeChanged)
    Q_PROPERTY(QString selectedFixture READ selectedFixture NOTIFY selectedFixtureChanged)
    Q_PROPERTY(QString selectedFileVersion READ selectedFileVersion NOTIFY selectedFileVersionChanged)
    Q_PROPERTY(QString selectedTopImage READ selectedTopImage NOTIFY selectedTopImageChanged)
    Q_PROPERTY(QString selectedBotImage READ selectedBotImage NOTIFY selectedBotImageChanged)
    Q_PROPERTY(QString selectedDevModel READ selectedDevModel NOTIFY selectedDevModChanged)
    Q_PROPERTY(QStringList wheelsName READ wheelsName NOTIFY selectedWheelsChanged)
    Q_PROPERTY(GDTF_TableModel *dmxTableModel READ dmxTableModel NOTIFY dmxTableModelChanged)
    // Scene editor
    Q_PROPERTY(int selectionCount READ selectionCount NOTIFY selectionCountChanged)
    // Show list
    Q_PROPERTY(QStringList getLists READ getLists NOTIFY getListsChanged)
    Q_PROPERTY(QList<bool> selectedShow READ selectedShow NOTIFY selectionChanged)
    Q_PROPERTY(int selectionShowCount READ selectionShowCount NOTIFY selectionChanged)
    Q_PROPERTY(QString getSelectedShow READ getSelectedShow NOTIFY selectedShowChanged)
    Q_PROPERTY(QString selectedShowFile READ selectedShowFile NOTIFY selectedShowChanged)
public:
    // RefusalRole: why the fixture did not take the cell's last change, as the RDM page
    // words it ("Refused: ...", "No answer", "Not sent: ..."); invalid when it did.
    enum Roles {
        ParameterValueRole = 1,
        SelectionRole = 2,
        ModifiedRole = 3,
        DeviceModeTypeListRole = 4,
        RefusalRole = 5
    };
    static constexpr int kColumnCount = 7;
    // The columns of the selection table; the scene editor shows the same rows under them.
    static QStringList columnTitles();
    // The columns' stored widths (the scene editor shares them): key prefix, default
    // widths and display order.
    static QString widthKeyPrefix() { return QStringLiteral("SELECT_Width-"); }
    static QList<int> defaultWidths() { return {80, 157, 165, 250, 110, 148, 195}; }
    static QList<int> columnOrder() { return {0, 1, 2, 3, 4, 5, 6}; }
    // The texts of a fixture's modes ("1: name"); invalid while its mode list is incomplete.
    static QVariant modeTexts(const PersonalityInfo &p);
    // A cell's answer to the selection and changed roles; invalid without the cell or for another role.
    static QVariant markData(const CellFlags *flags, int role);
    // The shown value of a fixture's cell past the Select column (the scene editor's rows
    // show the same); a cell never read shows "N/A".
    static QVariant fixtureCellValue(const RDM_ConfigParameters &r, int column);
    // The marks of a row's cell (the scene editor's rows have the same columns);
    // nullptr for a column outside the table.
    static const CellFlags *columnFlags(const RDM_ConfigParameters &r, int column);
    static CellFlags *columnFlags(RDM_ConfigParameters &r, int column);

    RDM_SelectTableModel(RDM_Communication *usb, RDM_Communication *artNet, QObject *parent = nullptr);
    ~RDM_SelectTableModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QHash<int, QByteArray> roleNames() const override;

    // The GDTF library the rows are linked with (none: rows stay unlinked).
    void setGdtfLibrary(GdtfLibrary *library);
    // The proxy the page's view shows this table through: cell selections arrive in
    // its row and column numbers.
    void setSelectionProxy(RDM_ParameterSortFilter *proxy) { m_proxy = proxy; }
    // Re-applies one filter group over every table (the hub's filterRow with an empty
    // value, keeping selections).
    void setFilterRefresher(std::function<void(int group)> refresher) { m_refreshGroup = std::move(refresher); }

    const RDM_ConfigParameters &record(int row) const { return m_rows.at(row); }
    QMap<QString, QMap<int, RDM_ConfigParameters>> parkedRecords() const { return m_parked; }
    QMap<QString, QList<int>> shownFixtures() const { return m_shown; }
    bool highlightAll() const { return m_highlightAll; }

    // Filter groups (0 Connection, 1 Manufacturer, 2 Model, 3 Label).
    static const QStringList &groupNames();
    QMap<QString, Filter_Parameters> filterMap() const { return m_filters; }
    Filter_Parameters &filterGroup(int group);
    bool isSelectedAll(int group) const { return group >= 0 && group < 4 && m_selectedAll[group]; }
    // Sets a group's all-selected flag and announces the group's lists and flag.
    void setSelectedAll(int group, bool on);
    QStringList connectionList() const { return m_filters.value(groupNames().at(0)).availableValues; }
    QStringList manufacturerList() const { return m_filters.value(groupNames().at(1)).availableValues; }
    QStringList modelList() const { return m_filters.value(groupNames().at(2)).availableValues; }
    QStringList labelList() const { return m_filters.value(groupNames().at(3)).availableValues; }
    bool isConnectionSelectedAll() const { return m_selectedAll[0]; }
    bool isManufacturerSelectedAll() const { return m_selectedAll[1]; }
    bool isModelSelectedAll() const { return m_selectedAll[2]; }
    bool isLabelSelectedAll() const { return m_selectedAll[3]; }
    Q_INVOKABLE bool checkSelection(int grpType, const QString &str) const;

    uint dicoveredFixtureCount() const { return m_rowCountMirror; }
    int discoveredFixtureCount() const { return int(m_rows.size()); }
    int standAloneDeviceDiscoveredCount() const { return m_standAloneCount; }
    void setStandAloneDiscoverdCount(int count);
    bool isCreateAvailable() const { return m_createAvailable; }
    bool isEditAvailable() const { return m_editAvailable; }

    // Of the GDTF library (0 and nothing without one).
    int gdtfFilesCount() const;
    QStringList refusedGdtfFiles() const;
    QStringList partlyReadGdtfFiles() const;
    QStringList fwTopImage() const;
    Q_INVOKABLE void setFwImage(QString devid);

    // GDTF viewer and library: the library's state and operations, seen through the
    // table as the pages and the stand-alone shows know them (empty without a library).
    QStringList fixtureList() const;
    QStringList seriesList() const;
    QStringList versionList() const;
    int fixtureIndex() const;
    int seriesIndex() const;
    int versionIndex() const;
    QString selectedRange() const;
    QString selectedFixture() const;
    QString selectedFileVersion() const;
    QString selectedTopImage() const;
    QString selectedBotImage() const;
    QString selectedDevModel() const;
    QStringList wheelsName() const;
    GDTF_TableModel *dmxTableModel() const;
    Q_INVOKABLE QStringList wheelSlotsName(int index) const;
    Q_INVOKABLE QStringList wheelSlotsImage(int index) const;
    Q_INVOKABLE QStringList wheelSlotsColor(int index) const;
    Q_INVOKABLE static QString normalizeHex(const QString &hex);
    Q_INVOKABLE bool unzipGDTF(const QString &fileName, const QString &sourceDir);
    // The channels of scene-editor fixture `row`'s current DMX mode, read from its
    // linked description into the fixture's GDTF area. Any thread: the scene jobs
    // call it from the pool; the editor entry is written back under its lock.
    void ExtractGDTFDMX(int row);
    // The viewer's reading of buf_ptr->name's converted folder (GUI thread).
    void ExtractGDTF_View(gdtfModelViewStruct *buf_ptr, bool isSelected = false, bool isPreparing = false);
    // Called on a "Geometries" start element; the maps of that one reading.
    static GdtfGeometryMaps getGeometries(QXmlStreamReader &reader);
    // Called on a "Slot" start element; the image is left to the caller.
    static Slots getWheelSlots(QXmlStreamReader &reader);
    // The GDTF area of one fixture record, read for its current DMX mode. Fixtures in
    // the same mode of the same description share one reading (`GdtfModeCache`).
    static void readGdtfArea(RDM_ConfigParameters &fixture);

    // Slot descriptions of a fixture, as the reader and the poller sent them.
    QStringList slotDescriptions(const QString &uid, int subDev) const;
    QSet<int> fineSlots(const QString &uid, int subDev) const;
    QString modeName(const QString &uid, int subDev) const;
    // Scene editor: the latest slot-description text of a fixture (its DMX list).
    QString slotListText(const QString &uid, int subDev) const { return m_slotListText.value(uid).value(subDev); }

    Q_INVOKABLE void valueChanged(int row, int column, const QVariant &variantData);
    Q_INVOKABLE void uncheckCombo(int row, int column, const QVariant &variantData);
    Q_INVOKABLE void clearSelectedCells();
    Q_INVOKABLE void highlightFixture(bool isSelectAll, bool value);
    // The page is shown or hidden. The parameter setter keeps one identify selection for
    // every page: while this page is hidden its chosen cells are out of it (another
    // page's "Highlight Fixture" must not make them flash) and its "Highlight All
    // Fixture" is over; shown again, the chosen cells rejoin it.
    Q_INVOKABLE void pageShown(bool shown);
    Q_INVOKABLE int getCurrentModeTypeIndex(int row) const;
    Q_INVOKABLE int getSelectedColumn() const { return m_selectedColumn; }
    QList<int> selectedRows() const { return m_selectedRows; }

    Q_INVOKABLE void refreshFilter();
    Q_INVOKABLE void clickedOnCell(const QModelIndexList &selectedIndexes);

    Q_INVOKABLE QString getHead(int row) const;
    Q_INVOKABLE QString getList(int row) const;
    Q_INVOKABLE bool getListAvailability(int row) const;
    Q_INVOKABLE QString getDes(int isSelectTable, int row, short devmodel, QString mode) const;

    // Scene editor: the fixtures taken into stand-alone programming (the editor list)
    // and their scenes (the scene store). One mutex guards both; it is recursive, so a
    // caller holding it may call any of the accessors below. Jobs copy what they need
    // under it (the lists are implicitly shared), talk RDM without it and write back
    // under it. Jobs run one after another on one queue (`runJob`); live output (fader
    // sends, preview steps, stop) runs on a lane of its own (`runLiveJob`), so that it
    // never waits behind a capture, a fetch or a silent fixture's retries: the links
    // serialise exchanges first come, first served, so a live send waits at most for
    // the one exchange in flight.
    QRecursiveMutex &editorMutex() const { return m_editorLock; }
    QList<RDM_ConfigParameters> editorFixtures() const;
    // Every fixture and sub-device the table lists, taken into the editor or not, by
    // (UID, sub-device), with its connection type; on any thread.
    QMap<QPair<qlonglong, int>, int> listedFixtures() const;
    int selectionCount() const;
    // The editor list's position of (UID, sub-device), -1 when not there.
    int editorIndex(qlonglong devUID, ushort subDev) const;
    StandAlone_SceneStore sceneStore() const;
    // Fills the editor list and the scene store at once (the scene jobs' result) and
    // announces the new editor content; on any thread.
    void setEditorContent(const QList<RDM_ConfigParameters> &fixtures, const StandAlone_SceneStore &store);
    // Runs `fn` with the editor list and the scene store under the mutex.
    void withEditor(const std::function<void(QList<RDM_ConfigParameters> &, StandAlone_SceneStore &)> &fn);
    // Takes the editor entry of (UID, sub-device) out of the list; false when absent.
    // The scene editor calls it between its own begin/endRemoveRows.
    bool takeEditorEntry(qlonglong devUID, ushort subDev);
    // Queues a job on the table's one job thread; jobs run in the order queued.
    void runJob(std::function<void()> job);
    // Queues live output on its own thread; live jobs run in the order queued.
    void runLiveJob(std::function<void()> job);
    // Waits for every queued job of both lanes (tests; the destructor).
    void waitForJobs();
    // Whether a job of either lane runs or waits to run; never blocks (the hub's close
    // waits for the lanes with the GUI thread still handling events).
    bool jobsRunning() const;
    bool readoutPending() const;
    bool unsupportedMode() const;
    StandAlone_Commands *standAloneCommands() const { return m_commands; }
    Q_INVOKABLE void setCreateAvailability(bool on) { setCreateAvailable(on); }
    Q_INVOKABLE void setEditAvailability(bool on) { setEditAvailable(on); }
    // Show files: the show last read and its fixtures (guarded: the link job reads a
    // show on a pool thread, the show-loading table changes the fixtures' marks).
    QString loadedShowName() const;
    QList<StandAlone_ShowFixture> showFixtures() const;
    int showFixtureCount() const;
    // Runs `fn` over the show fixture list under its lock.
    void withShowFixtures(const std::function<void(QList<StandAlone_ShowFixture> &)> &fn);

    // Show list: the show files of the shows folder in the order first seen, each shown
    // by the name it was saved under ("A.b.StandAloneShow" as "A.b"). Each entry keeps
    // its file name, which every operation on it uses. Runs on the GUI thread.
    QStringList getLists() const;
    QStringList showFileNames() const;
    QList<bool> selectedShow() const { return m_shows.selectedFlags(); }
    int selectionShowCount() const { return m_shows.selectionCount(); }
    QString getSelectedShow() const;
    // The file name of the selected show (what the link job reads), empty when none.
    QString selectedShowFile() const;
    Q_INVOKABLE bool selectShow(bool isCntl, bool isShift, int row);
    Q_INVOKABLE void deselectAllShow();
    // Paths or file URLs, one per entry (a name may hold ","); 1 all copied, 2 some
    // skipped (already there, see getPrevIgnoreList) or nothing given, 0 a failure or a
    // file the show reader refuses (not copied; see getFailedImports).
    Q_INVOKABLE int importSelectedShow(const QStringList &importFiles, bool overwrite = false);
    // Into a folder (path or URL): 1 all copied, 2 some skipped, 0 none marked or a failure.
    Q_INVOKABLE int exportSelectedShow(QString importFilePath, bool overwrite = false);
    // 1 deleted, 2 row not selected, 0 failure.
    Q_INVOKABLE int deleteSelectedShow(int row);
    // Deletes every marked show in one pass (one list notice); returns the names of
    // those whose file stays, listed and marked.
    Q_INVOKABLE QStringList deleteSelectedShows();
    // The entries the last import skipped, as it was given them.
    Q_INVOKABLE QStringList getPrevIgnoreList() const { return m_shows.skippedImports(); }
    // "<file name>: <why>" for each file the last import did not take in: those the show
    // reader refuses (never copied, so a show of their name stays as it is), then those
    // the copy failed on.
    Q_INVOKABLE QStringList getFailedImports() const { return m_refusedImports + m_shows.failedImports(); }
    // Of the last export: the file names left alone because a file of their name was in
    // the folder, and "<file name>: <why>" for each show not exported.
    Q_INVOKABLE QStringList getKeptExports() const { return m_shows.skippedExports(); }
    Q_INVOKABLE QStringList getFailedExports() const { return m_shows.failedExports(); }

    // Show loading: the links automatic linking found, show row -> editor row.
    QMap<int, int> showLinkMap() const;
    void setShowLinkMap(const QMap<int, int> &links);
    // Takes the link with the smallest show row out of the map; false when empty. A link
    // whose fixture left the editor is taken out too and, when `gone` is given, added to it.
    bool takeFirstShowLink(int &showRow, int &editorRow, QList<QPair<qlonglong, ushort>> *gone = nullptr);
    // The editor fixtures and the job queue the link job uses.
    void setShowEditor(StandAlone_EditorSeam editor) { m_showEditor = std::move(editor); }
    // Starts the link job for the selected show.
    Q_INVOKABLE void loadShowClicked();
    // Links the show fixtures to the editor fixtures automatically; false: by hand.
    bool checkForAutoLink();
    // The load step: a show fixture's scenes into the loaded-scene map for editor row
    // `phyRow` (no RDM); false for rows outside the lists, more scenes than the fixture
    // holds, or a show fixture whose channels are not the fixture's in its mode now
    // (none saved, another count, or the fixture's not known), with the reason in *why.
    bool loadThread(int phyRow, int showFixRow, QString *why = nullptr);
    // After loading: fixtures not loaded leave the editor, the loaded scenes replace the
    // scene store's (a job).
    Q_INVOKABLE void loadShowTableRefresh();
    void removeInvalidAndrefreshCreateEditTable();
    StandAlone_SceneStore loadedScenes() const;
    // Scene erase: clears every preset of the ticked fixtures (or of `row` alone when
    // none is ticked) as a job.
    Q_INVOKABLE void eraseFixture(int row);
    void eraseFixtureData(int row);
    // The program heard the interface cable disconnected (false) or connected again
    // (true), each change once: an erase names the cable's disconnection for the
    // fixtures on it that it cut short. Any thread.
    void cableConnectionChanged(bool connected);
    // The show-loading popup's Cancel: the playback-limit re-send count starts again.
    Q_INVOKABLE void resetPPLResend();
    // s49-jobs: taking fixtures into the editor, and the create and fetch jobs.
    // Takes selection row `row` into the editor list (a job); nothing when it is no
    // row or already there.
    Q_INVOKABLE void appendCreateTableFixture(int row);
    // Takes selection row `row`'s fixture out of the editor list, at once (a take-in
    // still queued for it is dropped); nothing when it is no row.
    Q_INVOKABLE void removeCreateTableFixture(int row, bool isDisconnected = false);
    // After the editor checks (readout pending, unsupported mode): one new scene per
    // editor fixture from its current output, or every stored preset fetched.
    Q_INVOKABLE void createLookClicked();
    Q_INVOKABLE void editLookClicked();
    void createThread();
    void editThread();
    // The presets a fetch reads from every editor fixture: the highest scene count
    // among them, never more than the smallest preset memory among them (a fixture
    // is never asked to hold more presets than it can), and never more than a show holds.
    static int fetchSceneCount(const QList<RDM_ConfigParameters> &fixtures);
    // The window goes: the scene jobs (create, fetch, erase) and the capture end at
    // their next request and tell what they left undone; what is queued behind them
    // (the way back) runs then. For the rest of the program's life. Any thread.
    void stopSceneJobs() { m_sceneJobsStopped.store(true); }
    bool sceneJobsStopped() const { return m_sceneJobsStopped.load(); }
    // Show loading: the links as (UID, sub-device) of the editor fixture per show row.
    using FixtureKey = QPair<qlonglong, ushort>;
    QMap<int, FixtureKey> showLinks() const;

public slots:
    void onNewFixtureParametersReceived(RDM_ConfigParameters rdmParaObj);
    void check_ZELTIX1499(QString devUID);
    void processNewFixtureParameters(RDM_ConfigParameters rdmParaObj);
    void addDiscoverdFixture(RDM_ConfigParameters rdmParaObj);
    void onExistingFixtureDisconnected(qlonglong devUID, ushort subDev);
    void onExistingFixtureDisconnected(qlonglong devUID);
    void processRemoveFixtureParameters(qlonglong devUID, ushort subDev);
    void removeDiscoverdFixture(qlonglong devUID, ushort subDev);
    void onRemoveAllFixture();
    int getRowValueFromList(qlonglong devUID, ushort subDev = 0) const;
    QList<int> getRowValueListFromList(qlonglong devUID) const;
    void setDicoveredFixtureCount(uint count);
    void reparseFilterMap();
    void onModifiedParametersReceived(ModifiedFixture modifiedFixture);
    void onModifiedListsReceived(QString UID, QString slotsDescriptionList, QString slotsDescriptionRaw,
                                 ushort subDev);
    void onModifiedListsReceived(QString UID, QString slotsDescriptionList, QString slotsDescriptionRaw);
    void onModifiedListsReceived(QString UID, QString slotsDescriptionList);
    // Links every row again after the library rebuilt its link map.
    void relinkGdtf();
    // GDTF viewer and library
    void LinkGDTF(bool isRecopy);
    void setGdtfFilesCount(int count);
    void loadFile(QString file);
    void unloadFile(QString fName);
    void loadGDTFView();
    void handleGDTFView(QString fileName);
    void readGDTFLinkBuffer(QString path);
    void unzipAndReparseGdtf(QString path);
    void setCurrentIndex(int r_index, int s_index, int m_index);
    void exportGDTF(QString destinationPath);
    void performSearchFilterOperation(QString searchString);
    // Scene editor
    void checkEditBtn();
    void removeCTIndex(qlonglong devUID, ushort subDev, bool isRemoveAll = false, bool isDisconnected = false);
    void removeAllCTFixture();
    // The stand-alone commands the editor uses (the rest through standAloneCommands()).
    bool setManualMode(qlonglong devUID, uchar size, uchar *chVal, ushort subDev = 0);
    std::optional<QByteArray> manualOutput(qlonglong devUID, ushort subDev = 0);
    bool setCapturePreset(qlonglong devUID, uchar size, uchar *chVal, ushort subDev = 0);
    std::optional<QByteArray> capturedPreset(qlonglong devUID, ushort sceneNo, ushort subDev = 0);
    bool setPresetPlaybackLimit(qlonglong devUID, ushort playback, ushort subDev = 0);
    bool getPresetPlaybackLimit(qlonglong devUID, ushort &availablePlayback, ushort &maxPlayback, ushort subDev = 0);
    // Show files: reads a show of the shows folder (its file name, or the name without
    // ".StandAloneShow") into the loaded show name and the show fixture list, naming
    // each fixture's model from the rows or the GDTF mode labels. False when the file
    // was not read whole; what came before the fault is kept. The model lookup reads
    // the rows: call it on the GUI thread or while the rows cannot change.
    bool readShowFile(QString file);
    // Show loading: the link job (on the caller's thread): the restore map, the show
    // read, then automatic loading or the manual-link view.
    void linkThread();
    // Show list: re-lists the shows folder; ends with restartTemplateCheckTimer().
    void checkForShowListAndUpdate();
    // -1 empties the selected show, a show row selects it; from any thread.
    void setSelectedShow(int row);

signals:
    void setRDMParameter(SetRDMParameter setParameter);
    void emitRemoveAllFixture();
    void dicoveredFixtureCountChanged();
    void discoveredFixtureCountChanged();
    void standAloneDeviceDiscoveredChanged();
    void emitModifiedList(int row, int column);
    // A label, fixture ID or mode change for editor fixture `row` was not sent: the
    // fixture's Art-Net node does not answer, or the network refused it on the spot;
    // `nack` the change record's (RDM_ChangeConversion::kNodeSilent, kSendRefused).
    // Emitted ahead of the cell's announcement.
    void emitNotSentStep(int row, int column, int nack);
    void sendModifiedModeList();
    void modeListAvailabilityChanged();
    void emitCreateEditFailedMessage(QString str);
    void emitClearFailedMessage();
    void isCreateAvailableChanged();
    void isEditAvailableChanged();
    void connectionListChanged();
    void manufacturerListChanged();
    void modelListChanged();
    void labelListChanged();
    void isConnectionSelectedAllChanged();
    void isManufacturerSelectedAllChanged();
    void isModelSelectedAllChanged();
    void isLabelSelectedAllChanged();
    void gdtfFilesCountChanged();
    void refusedGdtfFilesChanged();
    void partlyReadGdtfFilesChanged();
    void fwTopImageChanged();
    // GDTF viewer and library
    void gdtfDownloadSts(QString sts);
    void syncStatus(QString type, int count, int total);
    void refreshTable(gdtfModelViewStruct gdtfStruct);
    void gdtfReadComplete();
    void prepareGDTFViews();
    void fixtureIndexChanged();
    void seriesIndexChanged();
    void versionIndexChanged();
    void fixtureListChanged();
    void seriesListChanged();
    void versionListChanged();
    void selectedRangeChanged();
    void selectedFixtureChanged();
    void selectedFileVersionChanged();
    void selectedDevModChanged();
    void selectedTopImageChanged();
    void selectedBotImageChanged();
    void selectedWheelsChanged();
    void dmxTableModelChanged();
    // Scene editor
    void emitNewFixtureParameters();
    void emitExistingFixtureRemoved(qlonglong devUID, ushort subDev);
    void selectionRemoved();
    void selectionCountChanged();
    // Show list
    void getListsChanged();
    void selectionChanged();
    void selectedShowChanged();
    void restartTemplateCheckTimer();
    // Show loading
    void emitUpdateLoadShowModel();
    void setLoadShowProgress(int percent, bool forceUpdate = false);
    void configForAutoLink();
    void emitSceneFetchMessage(QString str, int perc = 0);
    // Scene erase
    void emitSceneDeleteMessage(QString str, int perc = 0);
    void emitSceneDeleted(int row);
    // s49-jobs: the progress dialog's heading during create, fetch and loading.
    void emitSceneFetchHeadMessage(QString str);

private:
    static QString uidKey(qint64 uid) { return QString::number(uid); }
    static bool admitted(const RDM_ConfigParameters &record);
    // The record's value in each filter group.
    static QStringList filterValues(const RDM_ConfigParameters &record);
    void appendFilterValues(const RDM_ConfigParameters &record);
    void emitListsChanged();
    void emitListChanged(int group);
    void emitSelectedAllChanged(int group);
    bool inRange(int row) const { return row >= 0 && row < m_rows.size(); }
    CellFlags *cellFlags(int row, int column);
    const CellFlags *cellFlags(int row, int column) const;
    void sendIdentify(const RDM_ConfigParameters &row, bool on);
    // Identify for the rows that have a chosen (selected) cell.
    void sendChosenIdentify(bool on);
    void linkRow(RDM_ConfigParameters &row, bool isRecopy) const;
    // Hands a call on to the GDTF library; without a library nothing happens.
    template <typename Call, typename... Args>
    void toLibrary(Call call, Args &&...args) const;
    void clearSlotMaps(const QString &uid, int subDev);
    // Notes whether the fixture's channel list is being read; for a scene editor
    // fixture, the readout flag and its message follow.
    void noteListReading(const QString &uid, int subDev, bool reading);
    void setCreateAvailable(bool on);
    void setEditAvailable(bool on);
    // Personality record of a change; false when it named no known personality.
    bool applyPersonality(int row, const SetRDMParameter &change);

    RDM_Communication *m_usb;
    RDM_Communication *m_artNet;
    GdtfLibrary *m_library = nullptr;
    RDM_ParameterSortFilter *m_proxy = nullptr;
    std::function<void(int)> m_refreshGroup;

    QList<RDM_ConfigParameters> m_rows;
    QMap<QString, QMap<int, RDM_ConfigParameters>> m_parked;
    QMap<QString, QList<int>> m_shown;
    uint m_rowCountMirror = 0;
    int m_standAloneCount = 0;
    bool m_highlightAll = false;
    bool m_highlightOn = false;
    bool m_pageShown = true;
    bool m_createAvailable = false;
    bool m_editAvailable = false;

    QMap<QString, Filter_Parameters> m_filters;
    bool m_selectedAll[4] = {false, false, false, false};
    bool m_inClickedOnCell = false;
    int m_selectedColumn = -1;
    QList<int> m_selectedRows;

    QMap<QString, QMap<int, QString>> m_slotListText;
    QMap<QString, QMap<int, bool>> m_slotListComplete;
    QMap<QString, QMap<int, QStringList>> m_slotDescriptions;
    QMap<QString, QMap<int, QSet<int>>> m_fineSlots;
    QMap<QString, QMap<int, QString>> m_modeNames;
    // Channel lists whose lines are coming in, by UID and sub-device (guarded by
    // m_editorLock: the editor checks look at it from the jobs). Such a fixture's
    // readout is pending.
    QSet<QPair<QString, int>> m_listsBeingRead;
    // Channel lists (whole, partial or broken off) that arrived since the last mode
    // record of the fixture, by UID and sub-device.
    QSet<QPair<QString, int>> m_listsSinceModeRecord;

    // Scene editor
    void runOnGui(std::function<void()> fn);
    // The editor flags over the whole list (readout pending, unsupported mode).
    void refreshEditorFlags();
    void emitEditorCheckMessage();
    mutable QRecursiveMutex m_editorLock;
    QList<RDM_ConfigParameters> m_editorRows;
    StandAlone_SceneStore m_sceneStore;
    // The connection type of every shown row, for the commands' lookups from jobs.
    QMap<QPair<qlonglong, int>, int> m_connectionTypes;
    // The shown rows whose Select cell is ticked now, for the jobs that act on the ticks
    // (the erase): a fixture unticked while its job waited is left alone.
    QSet<QPair<qlonglong, int>> m_ticked;
    bool m_readoutFlag = false;
    bool m_unsupportedFlag = false;
    // Per (UID, sub-device): a change the setter reported waits for its echo by polling.
    QSet<QPair<qlonglong, int>> m_labelLatch;
    QSet<QPair<qlonglong, int>> m_fixtureIdLatch;
    // Per (UID, sub-device, column) of the label, fixture ID and mode cells: why the
    // fixture did not take the last change; a change it took removes the entry.
    QMap<std::tuple<qlonglong, int, int>, QString> m_refusals;
    void noteOutcome(int row, int column, const SetRDMParameter &change);
    // Whether a change record says its request never left (its node does not answer, or
    // the network refused it on the spot): loading hears of it at once.
    static bool neverLeft(const SetRDMParameter &change);
    StandAlone_Commands *m_commands = nullptr;
    QThreadPool m_jobs;
    QThreadPool m_liveJobs;
    // Take-ins queued and not yet run, per (UID, sub-device): the job appends only while
    // its own ticket is still here, so an untick before it runs wins.
    QHash<QPair<qlonglong, ushort>, quint64> m_pendingAppends;  // guarded by m_editorLock
    quint64 m_appendTicket = 0;                                 // guarded by m_editorLock
    // Unticked fixtures that kept their manual output on, not yet reported (guarded by
    // m_editorLock); the report names them all at once.
    QStringList m_outputNotOff;
    void reportOutputNotOff();
    // A Select tick set or cleared by the user's roads; the editor list follows it.
    void setTick(int row, bool on);
    // Show files
    mutable QMutex m_showLock;
    QString m_loadedShowName;
    QList<StandAlone_ShowFixture> m_showFixtures;

    // Show list
    // The selected show follows the marks.
    void recountShowSelection();
    struct ShowEntry
    {
        QString fileName;
        bool selected = false;
    };
    MarkedFileList<ShowEntry> m_shows;
    std::atomic<bool> m_sceneJobsStopped{false};
    QStringList m_refusedImports;  // the last import's files the show reader refused, with why
    QString m_selectedShowFile;  // the only marked entry's file name, or empty

    // Show loading
    // Show row -> the linked editor fixture by (UID, sub-device): a fixture leaving
    // the editor during loading does not shift the others' links.
    QMap<int, QPair<qlonglong, ushort>> m_showLinks;  // guarded by m_showLock
    StandAlone_EditorSeam m_showEditor;
    StandAlone_SceneStore m_loadedScenes;  // guarded by m_showLock
    void refreshAfterLoading(const QList<RDM_ConfigParameters> &rows);
    void eraseWith(int row, const QList<RDM_ConfigParameters> &rows, const QList<int> &channelCounts);
    // `emitSceneDeleted` with the fixture's row as it is then (none when it has left).
    void announceSceneDeleted(qlonglong devUID, ushort subDev);
    // Reads a show of the shows folder; when it is not read whole, `refusal` (if given)
    // says why in the user's words.
    bool readShowFileWith(QString file, const QList<RDM_ConfigParameters> &rows,
                          const QMap<QString, QPair<QString, QStringList>> &modeLabels, QString *refusal = nullptr);
    void linkWith(const QString &file, const QList<RDM_ConfigParameters> &rows,
                  const QMap<QString, QPair<QString, QStringList>> &modeLabels);
    // s49-jobs: the create and fetch jobs over copies taken on the GUI thread.
    using SlotNameMap = QMap<QString, QMap<int, QStringList>>;
    using FineSlotMap = QMap<QString, QMap<int, QSet<int>>>;
    bool editorChecksPass();
    // Saves the modes and sends the rows outside the editor to Blackout; returns the
    // fixtures that do not hold it.
    QStringList startProgramming(const QList<RDM_ConfigParameters> &rows, const QList<RDM_ConfigParameters> &editor);
    // What a create or fetch job's fixtures did not take, as the user is told of it.
    struct SceneJobFailures
    {
        QStringList notBlackedOut;
        QStringList notStandAlone;
        QStringList limitNotSet;
        QStringList outputNotRead;  // create: the first scene holds no values of the fixture's
        // fetch: "<fixture> (scene(s) 2, 5)" whose presets came back cut short or as another scene
        QStringList presetsMalformed;
        // fetch: "<fixture> (scene(s) 1 to 3)" whose presets it refused, did not answer
        // for or answered with another parameter
        QStringList presetsNotRead;
        // fetch: "<fixture> (N scenes)" declaring more scenes than a show holds
        QStringList beyondShow;
        // "<fixture>: <what was not done>" when the window went during the job
        QStringList stopped;
        ushort limit = 0;
        QString text() const;
    };
    // DMX lost mode "Stand-Alone" for an editor fixture, read back.
    bool setStandAlone(const RDM_ConfigParameters &record);
    void createWith(const QList<RDM_ConfigParameters> &rows, const SlotNameMap &slotNames, const FineSlotMap &fine);
    void editWith(const QList<RDM_ConfigParameters> &rows, const SlotNameMap &slotNames, const FineSlotMap &fine);
    using SceneJob = void (RDM_SelectTableModel::*)(const QList<RDM_ConfigParameters> &, const SlotNameMap &,
                                                    const FineSlotMap &);
    // After the editor checks, queues the create or fetch job over copies of the rows.
    void startSceneJob(SceneJob job);
    // A job's steps for one fixture: its stored scenes emptied, its preset playback
    // limit set and read back into the record; and the job's end.
    void clearStoredScenes(const QString &key, ushort sub);
    // True when the fixture took the limit: an ACK, and the count read back is the one
    // asked (a fixture that gives no count back leaves the ACK standing).
    bool setPlaybackLimit(RDM_ConfigParameters &record, ushort limit);
    // The job's end; what the fixtures did not take is told after " Completed ", which
    // opens the editor.
    void finishSceneJob(const SceneJobFailures &failures);
    // Tells the page what the fixtures did not take; nothing when they took it all.
    void reportSceneJobFailures(const SceneJobFailures &failures);
    // Writes a job's result for one fixture back by (UID, sub-device); nothing when
    // the fixture left the editor meanwhile.
    void storeJobResult(const RDM_ConfigParameters &record, const QList<StandAlone_Scenes> &scenes);
};
