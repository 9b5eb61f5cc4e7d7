#pragma once

#include <array>

#include <QHash>
#include <QItemSelectionModel>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include "rdm/records/ETH_Packet.h"
#include "rdm/transport/Fixture_ConnectionType.h"
#include "rdm/records/ModifiedFixture.h"
#include "rdm/records/RDM_ConfigParameters.h"
#include "rdm/records/SetRDMParameter.h"
#include "rdm/records/Sensors.h"
#include "rdm/table/DetectedFixturesData.h"
#include "rdm/table/Filter_Parameters.h"
#include "rdm/table/RDM_ParameterSortFilter.h"
#include "rdm/table/RDM_ParameterTableModel.h"
#include "library/LatestVersion.h"

// The RDM page's view model: it owns the page's parameter table and relays between
// the RDM workers (through the configuration hub) and the table. Worker results
// reach the table one event-loop turn after they reach the view model; everything
// the table sends (edits, identify, universe changes) leaves through this object.
// It also keeps the counts of fixtures found per link, counted from the table's rows.
class RDM_ParametersVM : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QItemSelectionModel *parametersTableSelectionModel READ parametersTableSelectionModel CONSTANT)
    Q_PROPERTY(RDM_ParameterTableModel *parametersTableModel READ parametersTableModel
                   NOTIFY parametersTableModelChanged)
    Q_PROPERTY(RDM_ParameterSortFilter *parameterTableSortFilterProxyModel READ parameterTableSortFilterProxyModel
                   CONSTANT)
    Q_PROPERTY(QStringList connectionList READ connectionList NOTIFY connectionListChanged)
    Q_PROPERTY(QStringList manufacturerList READ manufacturerList NOTIFY manufacturerListChanged)
    Q_PROPERTY(QStringList modelList READ modelList NOTIFY modelListChanged)
    Q_PROPERTY(QStringList labelList READ labelList NOTIFY labelListChanged)
    Q_PROPERTY(bool isConnectionSelectedAll READ isConnectionSelectedAll NOTIFY isConnectionSelectedAllChanged)
    Q_PROPERTY(bool isManufacturerSelectedAll READ isManufacturerSelectedAll NOTIFY isManufacturerSelectedAllChanged)
    Q_PROPERTY(bool isModelSelectedAll READ isModelSelectedAll NOTIFY isModelSelectedAllChanged)
    Q_PROPERTY(bool isLabelSelectedAll READ isLabelSelectedAll NOTIFY isLabelSelectedAllChanged)
    Q_PROPERTY(int discoveredFixtureCount READ discoveredFixtureCount NOTIFY discoveredFixtureCountChanged)
    Q_PROPERTY(int artNetDeviceDiscoveredCount READ artNetDeviceDiscoveredCount
                   WRITE setArtNetDeviceDiscoveredCount NOTIFY artNetDeviceDiscoveredChanged)
    Q_PROPERTY(int orbanisCableDeviceDiscoveredCount READ orbanisCableDeviceDiscoveredCount
                   WRITE setOrbanisCableDeviceDiscoveredCount NOTIFY orbanisCableDeviceDiscoveredChanged)
public:
    // The filter groups, in the order of the page's filter panel.
    enum FilterTypes { CONNECTION = 0, MANUFACTURER = 1, MODEL = 2, LABEL = 3 };
    Q_ENUM(FilterTypes)
    static const QStringList &groupNames();

    explicit RDM_ParametersVM(QObject *parent = nullptr);
    ~RDM_ParametersVM() override;

    RDM_ParameterTableModel *parametersTableModel() const { return m_tableModel; }
    RDM_ParameterSortFilter *parameterTableSortFilterProxyModel() const { return m_proxy; }
    QItemSelectionModel *parametersTableSelectionModel() const { return m_selectionModel; }
    Q_INVOKABLE QStringList connectionList() const { return availableOf(CONNECTION); }
    Q_INVOKABLE QStringList manufacturerList() const { return availableOf(MANUFACTURER); }
    Q_INVOKABLE QStringList modelList() const { return availableOf(MODEL); }
    Q_INVOKABLE QStringList labelList() const { return availableOf(LABEL); }
    Q_INVOKABLE bool isConnectionSelectedAll() const { return m_selectedAll[CONNECTION]; }
    Q_INVOKABLE bool isManufacturerSelectedAll() const { return m_selectedAll[MANUFACTURER]; }
    Q_INVOKABLE bool isModelSelectedAll() const { return m_selectedAll[MODEL]; }
    Q_INVOKABLE bool isLabelSelectedAll() const { return m_selectedAll[LABEL]; }
    // The filter groups, keyed "Connection", "Manufacturer", "Model", "Label".
    QMap<QString, Filter_Parameters> filterMap() const { return m_filters; }
    Filter_Parameters &filterGroup(int group);
    bool isSelectedAll(int group) const { return group >= 0 && group < 4 && m_selectedAll[group]; }
    // Sets a group's selected-all flag (as the hub's filter operation derives it).
    void setSelectedAll(int group, bool on);
    bool highlight() const { return m_highlight; }
    // The settings-template rows: one per connection text, model and label.
    QList<DetectedFixturesData> detectedRows() const { return m_detectedRows; }

    // Whether a group's selected values hold `str`; false for an unknown group.
    Q_INVOKABLE bool checkSelection(int grpType, const QString &str) const;
    // Shows the columns of a tab ("Patch", "UCM", ...).
    Q_INVOKABLE void tabModified(const QString &tab);
    // Identify on or off for every fixture of the table (isSelectAll), and for each
    // fixture found while it is on.
    Q_INVOKABLE void highlightFixture(bool isSelectAll, bool value, ushort subDev);
    Q_INVOKABLE void highlightFixture(bool isSelectAll, bool value);
    // The page is shown or hidden. The parameter setter keeps one identify selection for
    // every page: while this page is hidden its chosen rows are out of it (another
    // page's "Highlight Fixture" must not make them flash) and its "Highlight All
    // Fixture" is over; shown again, the chosen rows rejoin it.
    Q_INVOKABLE void pageShown(bool shown);
    // One choice in a filter group: `param` joins (selection) or leaves the group's
    // selected values when the group offers it (an empty param with no selection only
    // filters again); the selected-all flag is derived and the proxy filtered.
    void applyFilterChoice(int group, const QString &param, bool selection);
    // always false: the proxy filters again only when a selected value was dropped
    void refreshFilter(bool always);
    // refilter false: the flags and lists only, the proxy left as it is; announce
    // false: the selected-all flag's signal only when the flag changed
    void applyFilterChoice(int group, const QString &param, bool selection, bool refilter, bool announce);
    // Empties the page's selection (the view's selection model).
    void clearTableSelection();
    // Drops selected filter values no fixture has any more and filters again.
    Q_INVOKABLE void refreshFilter();
    Q_INVOKABLE void updateModel();
    int discoveredFixtureCount() const;
    int artNetDeviceDiscoveredCount() const { return m_artNetDeviceDiscoveredCount; }
    void setArtNetDeviceDiscoveredCount(int count);
    int orbanisCableDeviceDiscoveredCount() const { return m_orbanisCableDeviceDiscoveredCount; }
    void setOrbanisCableDeviceDiscoveredCount(int count);

public slots:
    void onNewFixtureParametersReceived(RDM_ConfigParameters parameters);
    // Files a fixture into the template rows.
    void collectRequiredFixtureData(RDM_ConfigParameters rdmParaObj);
    void onExistingFixtureRemoved(qlonglong devUID, ushort subDev);
    void onExistingFixtureRemoved(qlonglong devUID);
    void onReceivedModifiedParameters(ModifiedFixture modifiedFixture);
    void onReceivedModifiedList(QString UID, QString slotsDescriptionList, QString slotsDescriptionRaw, ushort subDev);
    void onReceivedModifiedList(QString UID, QString slotsDescriptionList, QString slotsDescriptionRaw);
    void onReceivedModifiedList(QString UID, QString slotsDescriptionList);
    void onSetRDMParameter(SetRDMParameter setParameter);
    void onUpdatedFixtureSensorDataReceived(Sensors data);
    void onLatestVersionUpdated(qlonglong devUID, ushort subDev, LatestVersion ver);
    void onAbortOperations(bool isUSB);
    void onFixtureSensorDataFetchTriggered(qlonglong devUID);
    void onFixtureSensorDataFetchStop();
    // The filter values again from the table's shown texts.
    void reparseFilterMap();

signals:
    void artNetDeviceDiscoveredChanged();
    void orbanisCableDeviceDiscoveredChanged();
    void discoveredFixtureCountChanged();
    void parametersTableModelChanged();
    void sendUniversePacket(Fixture_ConnectionType connectionType, qlonglong devUID, ushort val);
    void emitUpdateEthPacket(qlonglong devUID, ETH_Packet eth);
    // The setter's report of what a node states after a universe edit (the table's
    // onUniverseAnswered).
    void universeAnswered(qlonglong devUID, ushort asked, int answer, ushort stated);
    void emitNewFixtureParameters(RDM_ConfigParameters parameters);
    void emitRemoveAllFixture();
    void setRDMParameter(SetRDMParameter setParameter);
    void sendModifiedFixtureList(QString UID, QString slotsDescriptionList, QString slotsDescriptionRaw,
                                 ushort subDev);
    void sendModifiedFixtureParameters(ModifiedFixture modifiedFixture);
    void triggerFixtureSensorDataFetch(qlonglong devUID);
    void stopFixtureSensorDataFecth();
    void sendUpdatedFixtureSensorData(Sensors data);
    void emitDiscoveryStarted(bool started);
    void emitNewFixtureTemplateTableParameters(DetectedFixturesData rdmParaObj);
    void emitModifyTemplateTableParameters(int row, DetectedFixturesData rdmParaObj, bool isNeedRecheckRow);
    void emitExistingFixtureTemplateTableRemoved(int row, DetectedFixturesData rdmParaObj, bool isNeedRecheckRow);
    void modifyConfigParameters(ModifiedFixture modifiedFixture);
    void connectionListChanged();
    void manufacturerListChanged();
    void modelListChanged();
    void labelListChanged();
    void isConnectionSelectedAllChanged();
    void isManufacturerSelectedAllChanged();
    void isModelSelectedAllChanged();
    void isLabelSelectedAllChanged();

private:
    // The per-link counts from the table's rows: each row (fixture or sub-device)
    // counts once, on the link it was found on.
    void recountLinks();
    QStringList availableOf(int group) const { return m_filters.value(groupNames().at(group)).availableValues; }
    void emitListChanged(int group);
    void emitSelectedAllChanged(int group);
    // The four filter texts of a record, as the table shows them.
    static QStringList filterTexts(const RDM_ConfigParameters &record);
    // Counts a row's four texts in (step 1) or out (step -1): a value is offered while
    // some row shows it, in the order values first came. `changed` marks each group whose
    // values changed.
    void countRow(const QStringList &texts, int step, std::array<bool, 4> &changed);
    void announceLists(const std::array<bool, 4> &changed);
    // True when any filter group has values selected.
    bool isNeedRecheckRow() const;
    // Takes (uid, sub-device), or the whole fixture, out of a template row and
    // recounts the row's quantity.
    void leaveRow(int index, qint64 uid, int subDev, bool wholeFixture);
    // The template row holding (uid, sub-device), or -1.
    int memberRow(qint64 uid, int subDev) const;
    // What a record must share with a template row to join it.
    static QString textsKey(const QString &connection, const QString &manufacturer, const QString &model,
                            const QString &label);
    static QString textsKey(const DetectedFixturesData &row);
    // Files a row's key again after the record it shows changed.
    void rekeyRow(int index, const QString &before);
    void removeDetectedRow(int index);
    // A row shows one member's record (its modes, their footprints, its factory
    // defaults): once that member left the row, it shows the first member still in it.
    void showMemberStillIn(DetectedFixturesData &row) const;
    // The fixture's self tests as its member of the row (forgotten when not read).
    static void keepSelfTests(DetectedFixturesData &row, const RDM_ConfigParameters &record);
    // Reports a template row changed, or removes it when no fixture is left in it;
    // true when it was removed.
    bool reportRow(int index);
    void clearFilters();
    // Filters the proxy's rows again by the filter map.
    void filterRows(int group);

    QList<DetectedFixturesData> m_detectedRows;
    // Kept in step with m_detectedRows, so that an answer touches its fixture's rows
    // only: the row of each texts key, and the rows holding each UID (ascending).
    QHash<QString, int> m_rowOfTexts;
    QHash<qint64, QList<int>> m_rowsOfMember;
    void sendIdentify(const RDM_ConfigParameters &record, bool on);
    // Identify for the rows chosen in the table.
    void sendChosenIdentify(bool on);
    // The view's selection reaches the table once the change that moved it has ended.
    void scheduleSelection(bool withCurrent);
    void applySelection();

    RDM_ParameterSortFilter *m_proxy = nullptr;
    QItemSelectionModel *m_selectionModel = nullptr;
    QMap<QString, Filter_Parameters> m_filters;
    std::array<QHash<QString, int>, 4> m_valueRows;  // per group: value -> rows showing it
    bool m_selectedAll[4] = {false, false, false, false};
    bool m_highlight = false;
    bool m_pageShown = true;
    bool m_rowsChanging = false;
    bool m_selectionPending = false;
    bool m_pendingWithCurrent = false;

    RDM_ParameterTableModel *m_tableModel = nullptr;
    int m_artNetDeviceDiscoveredCount = 0;
    int m_orbanisCableDeviceDiscoveredCount = 0;
};
