#pragma once

#include "utility/TitledTableModel.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QStringList>

#include <tuple>
#include <utility>

#include "rdm/records/ETH_Packet.h"
#include "rdm/records/ModifiedFixture.h"
#include "rdm/records/RDM_ConfigParameters.h"
#include "rdm/records/RDM_ParameterCatalog.h"
#include "rdm/records/SetRDMParameter.h"

// The RDM page's table: one row per fixture or sub-device (a fixture record), one
// column per entry of the parameter catalog. The catalog says what each column is
// called, where it is shown, how wide it starts and how its cell becomes text; this
// model holds the rows, the user's widths and the page's lookups, and writes the
// table as a CSV file. GUI thread only: records arrive through queued signals.
//
// Item roles are numbered from 1, as the page's delegates use them.
class RDM_ParameterTableModel : public TitledTableModel
{
    Q_OBJECT
    Q_PROPERTY(uint dicoveredFixtureCount READ dicoveredFixtureCount WRITE setDicoveredFixtureCount NOTIFY dicoveredFixtureCountChanged)
    Q_PROPERTY(QStringList dmxSlotDescriptionList READ dmxSlotDescriptionList WRITE setDmxSlotDescriptionList NOTIFY dmxSlotDescriptionListChanged)
    Q_PROPERTY(QStringList getEnablePanTiltSts READ getEnablePanTiltSts NOTIFY enableStatusChanged)
    Q_PROPERTY(bool fanCleanSTS READ fanCleanSTS NOTIFY fanCleanSTSChanged)
    // The actions panel, the self tests, the status table and the sensor panel.
    Q_PROPERTY(QList<int> supportedActions READ supportedActions NOTIFY supportedActionsChanged)
    Q_PROPERTY(int supportedActionsCnt READ supportedActionsCnt NOTIFY supportedActionsChanged)
    Q_PROPERTY(QString outdoorActions READ outdoorActions NOTIFY outdoorActionsChanged)
    Q_PROPERTY(bool actionsFactoryDefaultSTS READ actionsFactoryDefaultSTS NOTIFY actionsFactoryDefaultSTSChanged)
    Q_PROPERTY(bool actionsResetIPSTS READ actionsResetIPSTS WRITE setActionsResetIPSTS NOTIFY actionsResetIPSTSChanged)
    Q_PROPERTY(QStringList selfTestList READ selfTestList NOTIFY selfTestListChanged)
    Q_PROPERTY(int selfTestActions READ selfTestActions NOTIFY selfTestActionsChanged)
    Q_PROPERTY(QStringList statusMsgTypes READ statusMsgTypes WRITE setStatusMsgTypes NOTIFY statusMsgTypesChanged)
    Q_PROPERTY(QStringList statusMsgList READ statusMsgList WRITE setStatusMsgList NOTIFY statusMsgListChanged)
    Q_PROPERTY(bool sensorState READ sensorState NOTIFY sensorStateChanged)
    Q_PROPERTY(quint8 sensorCount READ sensorCount WRITE setSensorCount NOTIFY sensorCountChanged)
    // How far the reading of the shown fixture's sensors got: "reading", "read", "none"
    // (the fixture counts no sensors), "unreachable" or "stopped" (reading ended).
    Q_PROPERTY(QString sensorReadState READ sensorReadState NOTIFY sensorReadStateChanged)
    Q_PROPERTY(QStringList sensorNameList READ sensorNameList WRITE setSensorNameList NOTIFY sensorNameListChanged)
    Q_PROPERTY(QStringList sensorValueList READ sensorValueList NOTIFY sensorValueListChanged)
    Q_PROPERTY(QStringList sensorPercentList READ sensorPercentList WRITE setSensorPercentList NOTIFY sensorPercentListChanged)
    Q_PROPERTY(QStringList sensorMinList READ sensorMinList WRITE setSensorMinList NOTIFY sensorMinListChanged)
    Q_PROPERTY(QStringList sensorMaxList READ sensorMaxList WRITE setSensorMaxList NOTIFY sensorMaxListChanged)
    Q_PROPERTY(QStringList sensorNormalStsList READ sensorNormalStsList WRITE setSensorNormalStsList NOTIFY sensorNormalStsListChanged)
    Q_PROPERTY(QStringList sensorTypeList READ sensorTypeList WRITE setSensorTypeList NOTIFY sensorTypeListChanged)

public:
    using Self = RDM_ParameterTableModel;

    enum Role {
        ParameterValueRole = 1,
        DimmerTypeListRole = 2,
        DeviceModeTypeListRole = 3,
        DeviceModeSlotRole = 4,
        SelectionRole = 5,
        ModifiedRole = 6,
        // Why the last change of the cell was not taken ("" when it was, or none came back).
        RefusalRole = 7
    };

    static constexpr int kColumnCount = RDM_ParameterCatalog::kColumnCount;
    // The status of `exportStatus`.
    static const QString ExportSucceeded;
    static const QString ExportFailed;
    // What the mode popup shows for a fixture without channels.
    static const QString EmptyHead;

    explicit RDM_ParameterTableModel(const QString &tabName = QStringLiteral("Patch"), QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QHash<int, QByteArray> roleNames() const override;

    // The column headers as shown, and as the CSV heading line has them.
    const QStringList &exportHeaders() const { return m_exportHeaders; }
    // The columns a tab shows ("Patch", "UCM", ...), in order; an unknown tab has none.
    QList<int> tabColumns(const QString &tabName) const;

    const RDM_ConfigParameters &record(int row) const { return m_rows.at(row); }
    QString tabName() const { return m_tabName; }

    // Column widths, kept per user: one width per column whatever the tab.
    Q_INVOKABLE int getColumnWidth(const QString &tabName, int column);
    Q_INVOKABLE void setColumnWidth(const QString &tabName, int column, int width);
    // The tab's column after (is_increment non-zero) or before `index`, clamped to the tab.
    Q_INVOKABLE int getCurrentPosWidth(const QString &tabName, int index, int is_increment) const;

    // The editors' current positions in the lists of roles 3 and 2; -1 for none.
    Q_INVOKABLE int getCurrentModeTypeIndex(int row) const;
    Q_INVOKABLE int getCurrentDimmerTypeIndex(int row) const;

    // Texts of the status table and of the outdoor action state.
    QString statusTypeText(quint8 type) const;
    QString statusMessageText(quint16 messageId) const;
    QString outdoorActionText(quint8 action) const;

    // Lookups of the page (a row out of range gives the empty value).
    Q_INVOKABLE QString getIP(int row) const;
    Q_INVOKABLE QString getSUBnet(int row) const;
    Q_INVOKABLE void setIP(int row, const QString &ip);
    Q_INVOKABLE void setSUBnet(int row, const QString &ip);
    Q_INVOKABLE QString getHead(int row) const;
    Q_INVOKABLE QString getList(int row) const;
    Q_INVOKABLE bool getListAvailability(int row) const;
    Q_INVOKABLE QString getDes(int row) const;
    Q_INVOKABLE QString getMode(int row) const;
    Q_INVOKABLE short getModel(int row) const;
    Q_INVOKABLE int getSeriesIndex(int row) const;
    Q_INVOKABLE int getFixtureIndex(int row) const;
    Q_INVOKABLE int getVersionIndex(int row) const;
    Q_INVOKABLE int getSelectedColumn() const { return m_selectedColumn; }
    // The selected source rows, in the order they joined the selection.
    QList<int> selectedRows() const { return m_selectedRows; }
    Q_INVOKABLE bool isThisCellSelected(int row, int column) const;
    Q_INVOKABLE int getRowValueFromList(qlonglong devUID, ushort subDev = 0) const;
    Q_INVOKABLE QList<int> getRowValueListFromList(qlonglong devUID, ushort subDev = 0) const;

    uint dicoveredFixtureCount() const { return m_discoveredFixtureCount; }
    QStringList dmxSlotDescriptionList() const { return m_dmxSlotDescriptionList; }
    QStringList getEnablePanTiltSts() const { return m_enablePanTiltSts; }
    bool fanCleanSTS() const { return m_fanCleanSts; }

    QList<int> supportedActions() const { return m_supportedActions; }
    int supportedActionsCnt() const { return int(m_supportedActions.size()); }
    QString outdoorActions() const { return m_outdoorActions; }
    bool actionsFactoryDefaultSTS() const { return m_actionsFactoryDefaultSts; }
    bool actionsResetIPSTS() const { return m_actionsResetIpSts; }
    // Plain setters of the page's properties: each stores and announces the value.
    void setActionsResetIPSTS(bool on) { store(m_actionsResetIpSts, on, &Self::actionsResetIPSTSChanged); }
    void setDicoveredFixtureCount(uint count) { store(m_discoveredFixtureCount, count, &Self::dicoveredFixtureCountChanged); }
    void setDmxSlotDescriptionList(const QStringList &list) { store(m_dmxSlotDescriptionList, list, &Self::dmxSlotDescriptionListChanged); }
    void setStatusMsgTypes(const QStringList &list) { store(m_statusMsgTypes, list, &Self::statusMsgTypesChanged); }
    void setStatusMsgList(const QStringList &list) { store(m_statusMsgList, list, &Self::statusMsgListChanged); }
    void setSensorCount(quint8 count) { store(m_sensorPanel.sensorCount, count, &Self::sensorCountChanged); }
    void setActionsFactoryDefaultSTS(bool on) { store(m_actionsFactoryDefaultSts, on, &Self::actionsFactoryDefaultSTSChanged); }
    void setOutdoorActions(const QString &text) { store(m_outdoorActions, text, &Self::outdoorActionsChanged); }
    void setFanCleanSTS(bool on) { store(m_fanCleanSts, on, &Self::fanCleanSTSChanged); }
    // The self tests of the fixture the list follows, in its order; the page picks one by
    // its place, and actionChanged sends each fixture its own number for it.
    QStringList selfTestList() const;
    // The place in selfTestList of the test started here while the fixture reports it
    // running; -1 when none runs (or it is none of the listed tests).
    int selfTestActions() const;
    QStringList statusMsgTypes() const { return m_statusMsgTypes; }
    QStringList statusMsgList() const { return m_statusMsgList; }
    bool sensorState() const { return m_sensorState; }
    // The sensor panel shows one fixture's readings.
    quint8 sensorCount() const { return m_sensorPanel.sensorCount; }
    QString sensorReadState() const;
    QStringList sensorNameList() const { return m_sensorPanel.names; }
    QStringList sensorValueList() const { return m_sensorPanel.values; }
    QStringList sensorPercentList() const { return m_sensorPanel.percentages; }
    QStringList sensorMinList() const { return m_sensorPanel.minValues; }
    QStringList sensorMaxList() const { return m_sensorPanel.maxValues; }
    QStringList sensorNormalStsList() const { return m_sensorPanel.normalStates; }
    QStringList sensorTypeList() const { return m_sensorPanel.types; }
    // The fixtures the actions address: UID in decimal -> sub-devices chosen.
    QMap<QString, QList<int>> fixtureActions() const { return m_fixtureActions; }

    // One edit of a cell: one parameter change for every selected fixture and
    // sub-device that needs the new value (an Art-Net universe: one node update per
    // fixture). The targets' cells are marked modified until the answer comes back.
    Q_INVOKABLE void valueChanged(int row, int column, const QVariant &variantData);
    // Fills the targets of an edit of (row, column) and marks their cells modified.
    void updateSetParameterDeviceList(int row, int column, SetRDMParameter &setParameter);
    // The view's selected cells (indexes of the page's proxy or of this model): rows
    // that join send identify on, rows that leave identify off.
    Q_INVOKABLE void clickedOnCell(const QModelIndexList &selectedIndexes);
    // The view re-reads every cell; the selection the view drops with it is dropped here.
    Q_INVOKABLE void updateModel();
    Q_INVOKABLE void setTabName(const QString &tabName) { m_tabName = tabName; }
    // The pan/tilt-limits status text of a row, as the page shows it.
    Q_INVOKABLE void setEnablePanTiltSts(int row, const QString &sts);
    void setSelfTestActions(int row);

    // Sends one fixture action to every fixture of the actions map.
    Q_INVOKABLE void actionChanged(int action, const QVariant &variantData);
    // The fixtures that did not take the action the last time it was sent to them, one
    // line each with the reason; "" when every fixture took it.
    Q_INVOKABLE QString actionRefusal(int action) const;
    // Fills the status table from one row.
    Q_INVOKABLE void prepareAndDisplayStatusTable(int row);
    // Empties the sensor panel (the row's stored readings stay).
    Q_INVOKABLE void clearSensorsData();
    // Ends the sensor fetch: the poller stops reading, readings no longer reach the panel.
    Q_INVOKABLE void stopFixtureSensorData();

    int sensorRow() const { return m_sensorRow; }
    qint64 sensorUid() const { return m_sensorUid; }
    bool sensorFetchOn() const { return m_sensorFetchOn; }

    // Answers that arrive together are shown together: the cells changed from now to the
    // end of this event-loop turn are told to the view in one signal at its end. A view
    // sorted by a column the answers change then re-sorts once for all of them, not once
    // for each (which also moved the whole selection each time). The cells show the new
    // values at once; any other change of the table (rows, selection, marks) tells the
    // held cells first, so that the view never places rows by a change it was not told.
    void holdCellSignalsThisTurn();
    // Tells the view now of the cells held so far (before the view filters again).
    void tellHeldCells();

    // The cell's text (role 1 as text), as the export writes it before quoting.
    QString cellText(int row, int column) const;

public slots:
    // Writes every row as one line of a CSV file; `url` is a file URL or a plain path.
    void exportCSV(const QString &url);
    // Starts reading the sensors of the one selected fixture.
    void fetchFixtureSensorData();
    // A new fixture or sub-device: appended as the last row.
    void onNewFixtureParametersReceived(const RDM_ConfigParameters &parameters);
    // A change record: each changed cell written (or, refused, left) and unmarked; why a
    // change was not taken stays with its cell (or action) until a later one is taken.
    void onModifiedParametersReceived(const ModifiedFixture &modifiedFixture);
    // The slot descriptions of a fixture's current mode.
    void onModifiedListsReceived(const QString &UID, const QString &slotsDescriptionList,
                                 const QString &slotsDescriptionRaw, ushort subDev);
    void onModifiedListsReceived(const QString &UID, const QString &slotsDescriptionList,
                                 const QString &slotsDescriptionRaw);
    void onModifiedListsReceived(const QString &UID, const QString &slotsDescriptionList);
    // One sub-device's row, or with sub-device 0 every row of the fixture.
    void onExistingFixtureRemoved(qlonglong devUID, ushort subDev);
    void onExistingFixtureRemoved(qlonglong devUID);
    void onRemoveAllFixture();
    // An Art-Net node's universe and OEM code for every row of the fixture.
    void onUpdateEthPacket(qlonglong devUID, const ETH_Packet &eth);
    // What the fixture's node stated after a universe edit over Art-Net (`answer` a
    // RDM_Communication::PortAddressAnswer::Kind, port-addresses as sent): the cell ends
    // its mark and holds the universe the node states; one the node did not take says
    // why ("No answer", "Refused: the node states universe N").
    void onUniverseAnswered(qlonglong devUID, ushort asked, int answer, ushort stated);
    void onLatestVersionUpdated(qlonglong devUID, ushort subDev, const LatestVersion &ver);
    // A row's fixture joins or leaves the fixtures the actions address.
    void setSupportedActions(int row);
    void clearSupportedAction(int row);
    // Recomputes what the actions panel offers and shows.
    void refreshSupportedAction();
    void prepareSelfTestList(int row);
    void setSensorNameList(const QStringList &list) { store(m_sensorPanel.names, list, &Self::sensorNameListChanged); }
    void setSensorMinList(const QStringList &list) { store(m_sensorPanel.minValues, list, &Self::sensorMinListChanged); }
    void setSensorMaxList(const QStringList &list) { store(m_sensorPanel.maxValues, list, &Self::sensorMaxListChanged); }
    void setSensorNormalStsList(const QStringList &list) { store(m_sensorPanel.normalStates, list, &Self::sensorNormalStsListChanged); }
    void setSensorTypeList(const QStringList &list) { store(m_sensorPanel.types, list, &Self::sensorTypeListChanged); }
    void setSensorPercentList(const QStringList &list) { store(m_sensorPanel.percentages, list, &Self::sensorPercentListChanged); }
    void setSensorValueList(const QStringList &list) { store(m_sensorPanel.values, list, &Self::sensorValueListChanged); }
    // Sensor readings of the fixture on display: stored in its row, shown while fetching.
    void onUpdatedFixtureDataReceived(const Sensors &sensorData);

signals:
    void exportStatus(const QString &sts);
    void triggerFixtureSensorDataFetch(qlonglong devUID);
    void dicoveredFixtureCountChanged();
    void dmxSlotDescriptionListChanged();
    void enableStatusChanged();
    void modeListAvailabilityChanged();
    void sendUniversePacket(Fixture_ConnectionType connectionType, qlonglong devUID, ushort val);
    void fanCleanSTSChanged();
    void setRDMParameter(const SetRDMParameter &setParameter);
    void supportedActionsChanged();
    void outdoorActionsChanged();
    void actionsFactoryDefaultSTSChanged();
    void actionsResetIPSTSChanged();
    void selfTestListChanged();
    void selfTestActionsChanged();
    void statusMsgTypesChanged();
    void statusMsgListChanged();
    void sensorStateChanged();
    void stopFixtureSensorDataFecth();
    void sensorCountChanged();
    void sensorReadStateChanged();
    void sensorNameListChanged();
    void sensorValueListChanged();
    void sensorPercentListChanged();
    void sensorMinListChanged();
    void sensorMaxListChanged();
    void sensorNormalStsListChanged();
    void sensorTypeListChanged();
    void actionRefusalsChanged();

protected:
    // The view's selected cells: one column and its rows (source rows). Kept by the
    // page's cell clicks, and in step with every row that goes.
    int m_selectedColumn = 0;
    QList<int> m_selectedRows;

private:
    using Entry = RDM_ParameterCatalog::Entry;

    // Stores a page property and announces it.
    template <typename T>
    void store(T &member, const T &value, void (Self::*changed)())
    {
        member = value;
        emit (this->*changed)();
    }
    // Shows a fixture's readings (or, empty, none) in the sensor panel.
    void showSensors(const Sensors &shown);

    bool inRange(int row) const { return row >= 0 && row < m_rows.size(); }
    // The source row and column of an index of this model or of a proxy over it.
    std::pair<int, int> sourceCell(const QModelIndex &index) const;
    // The cell's value, selected and modified roles changed, from `first` to `last`.
    void emitCellChanged(int row, int first, int last = -1);
    CellFlags *cellFlags(int row, int column);
    // An edit; `rowAlone` addresses the edited row only (an address the table corrects).
    void editCell(int row, int column, const QVariant &value, bool rowAlone);
    void editUniverseOverArtNet(int row, const QVariant &value, bool rowAlone);
    void editSubnetMask(int row, int column, const SetRDMParameter &encoded);
    // The edit may reach the selection: its cell is selected or its column is.
    bool editReachesSelection(int row, int column) const;
    // Adds row r as a target unless it already holds the value; marks its cell.
    void addTargetRow(int r, int column, SetRDMParameter &setParameter);
    void sendIdentify(int row, bool on);
    // A row's fixture joins or leaves the actions map; true when the map changed.
    bool addActionFixture(int row);
    bool removeActionFixture(int row);
    // The rows' numbers the table keeps, after row `removed` left.
    void forgetRow(int removed);
    // Takes a removed row out of m_rowsOfUid; the rows behind it move up.
    void forgetIndexedRow(qint64 uid, int row);
    void dropSelection();
    // Sets the root row's sub-device count from the fixture's rows; its row when it changed.
    int recountSubDevices(qint64 uid);
    // One changed cell of a change record.
    void applyChange(int row, const SetRDMParameter &cell);
    void applyPersonality(int row, const SetRDMParameter &cell);
    void applyAction(int row, const SetRDMParameter &cell);
    // What a cell says when the fixture accepted a change but holds another value.
    QString notAsAskedText(int row, int column) const;
    // The outcome of an action the fixture acknowledged but reports, read back, as not done.
    static QString actionNotDoneText(quint16 heldPid);
    // An action the fixture answered without its word that it was done, and whose state
    // does not show it done either.
    static QString actionNotConfirmedText(quint16 heldPid);
    // The outcome of a change of a cell (RDM_NackReason::outcomeText, "" when taken) is
    // kept for the cell until a later change of it is taken.
    void noteOutcome(int row, int column, const QString &outcome);
    // Gives the request the number of a new edit (every edit one of its own).
    void numberEdit(SetRDMParameter &request);
    // True when an answer naming edit `sequence` ends the cell's wait: the cell waits for
    // no numbered edit, or for this one, which then is no longer awaited. An answer to
    // an earlier edit or a poll report leaves a cell that waits for a later edit waiting.
    bool endsWait(int row, int column, quint32 sequence);
    // A refused change of the address and mask, answering edit `sequence`: the cells
    // waiting for it end their marks, and the editors' texts go back to what the fixture
    // keeps.
    void refuseIpv4(int row, const QString &outcome, quint32 sequence);
    // An accepted reset of the pan and tilt limits: the row's limit cells become unknown.
    void forgetLimits(int row);
    // A refused DC output names no output: it answers the outputs waiting for edit
    // `sequence`.
    void refuseDcOutputs(int row, const QString &outcome, quint32 sequence);
    // The outcome of a fixture action for the row's fixture, when the PID is an action's.
    void noteActionOutcome(int row, quint16 heldPid, const QString &outcome);
    // Drops what a fixture's row did not take; true when an action's text changed.
    bool forgetRefusals(qint64 uid, quint16 subDevice);
    bool ownIndex(const QModelIndex &index) const;
    // Role 1 of a cell: text, int or uint as the column says; "N/A" for an invalid cell.
    QVariant shownValue(const RDM_ConfigParameters &record, const Entry &entry) const;
    QString validText(const RDM_ConfigParameters &record, const Entry &entry) const;
    QString lastUsedText(const RDM_ConfigParameters &record) const;
    QString dimmerCurveText(const RDM_ConfigParameters &record) const;
    QVariant modeList(const RDM_ConfigParameters &record) const;
    QVariant curveList(const RDM_ConfigParameters &record) const;
    // The text kept for a row's fixture and sub-device in one of the two mode maps.
    QString subDeviceText(const QHash<QString, QMap<quint16, QString>> &map, int row) const;
    // The same for the popups: EmptyHead for a fixture without channels, none out of range.
    QString modeText(const QHash<QString, QMap<quint16, QString>> &map, int row) const;
    // The head text of a fixture and sub-device: the second ":"-separated part of its mode
    // text, leading blank included; a mode text without ":" leaves the stored one.
    void storeHeadText(const QString &uid, quint16 subDevice, const QString &modeText);
    static QString uidKey(qint64 uid) { return QString::number(uid); }

    QString m_tabName;
    QStringList m_exportHeaders;
    QMap<int, QList<int>> m_tabColumns;  // by RDM_ParameterCatalog::Tab
    QMap<int, int> m_widths;

    QList<RDM_ConfigParameters> m_rows;
    uint m_discoveredFixtureCount = 0;
    QHash<QString, QMap<quint16, QString>> m_slotListTexts;  // by UID in decimal, then sub-device
    QHash<QString, QMap<quint16, QString>> m_headTexts;
    QHash<QString, QString> m_ipTexts;
    QHash<QString, QString> m_subnetTexts;

    QMap<qint64, QList<int>> m_subDevices;  // UID -> sub-devices with a row, in insertion order
    // UID -> its rows, ascending, kept in step with m_rows: an answer finds its fixture's
    // rows without a pass over the whole table.
    QHash<qint64, QList<int>> m_rowsOfUid;
    // Per Art-Net fixture, the universe and OEM code its node stated last (a node record
    // refreshed, a universe the node took). A row read after that (a sub-device read
    // later, a fixture whose node changed its port-address while it was being read)
    // enters with them, not with the older ones it was read with. Forgotten with the
    // fixture.
    struct NodeStated
    {
        quint16 universe = 0;
        quint16 oem = 0;
    };
    QHash<qint64, NodeStated> m_nodeStated;
    bool m_inClickedOnCell = false;
    // The cells held by holdCellSignalsThisTurn, the rows and columns they span; a top of
    // -1 holds none.
    struct HeldCells
    {
        int top = -1;
        int bottom = -1;
        int left = -1;
        int right = -1;
    };
    bool m_holdingCells = false;
    HeldCells m_held;
    QList<int> m_panTiltStsRows;  // the row of each text of m_enablePanTiltSts

    int m_sensorRow = -1;
    qint64 m_sensorUid = 0;
    bool m_sensorFetchOn = false;

    QStringList m_dmxSlotDescriptionList{QStringLiteral("1. first"), QStringLiteral("2. Second"),
                                         QStringLiteral("3.Third")};
    QStringList m_enablePanTiltSts;
    bool m_fanCleanSts = false;

    // The rows of the actions map that still exist, in map order (UID, then sub-device).
    QList<int> actionRows() const;

    QMap<QString, QList<int>> m_fixtureActions;
    QList<int> m_supportedActions;
    QString m_outdoorActions;
    bool m_actionsFactoryDefaultSts = false;
    bool m_actionsResetIpSts = false;
    int m_selfTestListRow = -1;
    int m_selfTestActionRow = -1;
    QStringList m_statusMsgTypes;
    QStringList m_statusMsgList;
    bool m_sensorState = false;
    Sensors m_sensorPanel;  // what the sensor panel shows (flags and UID unused)
    // Why the last change was not taken: by UID, sub-device and column for the cells, by
    // action and then UID and sub-device for the actions.
    using FixtureKey = std::pair<qint64, quint16>;
    QMap<std::tuple<qint64, quint16, int>, QString> m_refusals;
    // The latest edit each marked cell waits for (SetRDMParameter::editSequence), by UID,
    // sub-device and column; the number of the last edit given.
    QMap<std::tuple<qint64, quint16, int>, quint32> m_awaitedEdits;
    quint32 m_lastEdit = 0;
    QMap<int, QMap<FixtureKey, QString>> m_actionRefusals;
    // Fixtures asked to reset their IP settings whose answer has not come: that answer
    // arrives as an address change record, like an address edit's, and is the action's
    // outcome too.
    QSet<FixtureKey> m_resetIpAsked;
    // Actions that share their PID with another (the warm and the cold reset), in the
    // order they were sent to each fixture whose answer has not come: the answer names
    // only the PID, and belongs to the action sent first.
    QMap<FixtureKey, QList<int>> m_sharedPidActionsAsked;
};
