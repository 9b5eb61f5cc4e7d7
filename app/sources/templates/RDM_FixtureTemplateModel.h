#pragma once

#include "rdm/table/ColumnWidthTableModel.h"

#include <QList>
#include <QMap>
#include <QStringList>

#include <memory>

#include "templates/ApplyFixture.h"
#include "templates/TemplateFileList.h"
#include "templates/TemplateListTimings.h"
#include "templates/TemplateReadState.h"
#include "rdm/table/DetectedFixturesData.h"
#include "rdm/records/ModifiedFixture.h"
#include "rdm/records/SetRDMParameter.h"

class QTimer;
class RDM_ParameterSortFilter;

// The settings-template table of the fixture configuration page: one row per group of
// like fixtures (connection, model and label) with the number detected, built by the
// RDM page's view model. Rows are checked for a configure or apply operation (only
// rows of one manufacturer and model at a time); selecting cells of a row makes its
// fixtures identify. Each new model gets its factory-default template written.
//
// Everything runs on the GUI thread. A run takes its fixtures as a copy
// (getSelectedFixtures) on the GUI thread before it starts.
class RDM_FixtureTemplateModel : public ColumnWidthTableModel
{
    Q_OBJECT
    Q_PROPERTY(QStringList getLists READ getLists NOTIFY getListsChanged)
    Q_PROPERTY(QList<bool> selectedTemplate READ selectedTemplate NOTIFY selectionChanged)
    Q_PROPERTY(int selectionCount READ selectionCount NOTIFY selectionChanged)
    Q_PROPERTY(QString getSelectedTemplate READ getSelectedTemplate NOTIFY getSelectedTemplateChanged)
    Q_PROPERTY(int fixture_selectionCount READ fixture_selectionCount NOTIFY fixture_selectionCountChanged)
    Q_PROPERTY(QList<bool> getActiveTemplatesList READ getActiveTemplatesList NOTIFY getActiveTemplatesListChanged)
public:
    enum Roles {
        FixtureDataRole = 257,
        HeaderDataRole = 258,
        EnableButtonRole = 259,
        SelectionRole = 260,
        ModifiedRole = 261
    };
    static constexpr int kColumnCount = 6;

    explicit RDM_FixtureTemplateModel(QObject *hub);
    ~RDM_FixtureTemplateModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QHash<int, QByteArray> roleNames() const override;

    // The proxy the view shows; cell selections arrive in its numbers.
    void setSelectionProxy(RDM_ParameterSortFilter *proxy) { m_proxy = proxy; }
    const QList<DetectedFixturesData> &rows() const { return m_rows; }
    QList<int> selectedCellRows() const { return m_selectedColumnRowsPair; }
    QMap<qint64, QList<int>> storedFixtures() const { return m_storedFixtures; }

    // The template list's names and flags (kept with the list of stored templates).
    Q_INVOKABLE QStringList getLists() const { return m_templateList.displayNames(); }
    Q_INVOKABLE QList<bool> selectedTemplate() const { return m_templateList.selectedFlags(); }
    Q_INVOKABLE QList<bool> getActiveTemplatesList() const { return m_templateList.activeFlags(); }
    Q_INVOKABLE void deselectAllTemplate();
    // Template list: the stored templates of the documents data folder, re-listed
    // every ten seconds, selected with Ctrl and Shift, deleted, imported, exported.
    Q_INVOKABLE void checkForTemplatesListAndUpdate();
    Q_INVOKABLE bool selectTemplate(bool isCntl, bool isShift, int row);
    Q_INVOKABLE int selectionCount() const { return m_templateList.selectionCount(); }
    Q_INVOKABLE QString getSelectedTemplate() const { return m_templateList.selectedName(); }
    // The one selected template's file name (manufacturer_model_name.json), as the
    // hub's apply and the editor take it; empty unless exactly one is selected.
    Q_INVOKABLE QString getSelectedTemplateFileName() const { return m_templateList.selectedFileName(); }
    Q_INVOKABLE void setSelectedTemplate(int row);
    Q_INVOKABLE int deleteSelectedTemplate(int row);
    // Deletes every selected template in one pass, the list told once; returns the
    // display names of those whose files could not be deleted (they stay selected).
    Q_INVOKABLE QStringList deleteSelectedTemplates();
    // Paths or file URLs; a list is taken as it is (names may hold ",").
    Q_INVOKABLE int exportSelectedTemplate(const QString &exportFilePath, bool overwrite = false);
    Q_INVOKABLE int importSelectedTemplate(const QVariant &importFilePath, bool overwrite = false);
    Q_INVOKABLE QStringList getPrevIgnoreList() const { return m_templateList.skippedImports(); }
    // "<file name>: <why>" for each file the last import did not take in.
    Q_INVOKABLE QStringList getFailedImports() const { return m_templateList.failedImports(); }
    // Of the last export: the file names left alone because a file of their name was in
    // the folder, and "<file name>: <why>" for each template not exported.
    Q_INVOKABLE QStringList getKeptExports() const { return m_templateList.skippedExports(); }
    Q_INVOKABLE QStringList getFailedExports() const { return m_templateList.failedExports(); }
    Q_INVOKABLE QStringList getAvailableTemplatesNameListOfFixtureModel(const QString &modelName, bool isEditMode,
                                                                        int row) const;
    // Template values: one parameter of row `index` by its template name (invalid for
    // an unknown name or row); "N/A", as the RDM table shows it, for a value the
    // fixture has not reported, neither in its read nor by a change record since.
    Q_INVOKABLE QVariant getCurrentValue(int index, const QString &parameterName) const;
    const TemplateFileList &templateList() const { return m_templateList; }
    void setTemplateListTimings(const TemplateListTimings &timings) { m_templateTimings = timings; }
    bool templateTimerActive() const;

    Q_INVOKABLE void refreshActiveSelection();
    Q_INVOKABLE void uncheckAllFixtures();
    Q_INVOKABLE void valueChanged(int row, int column, const QVariant &variantData);
    Q_INVOKABLE void clickedOnCell(const QModelIndexList &selectedIndexes);
    Q_INVOKABLE int getSelectedColumn() const { return m_selectedColumn; }
    // The fixtures of the checked rows, taken afresh for each operation.
    Q_INVOKABLE void storeFixtureUID();
    Q_INVOKABLE void clearFixtureUID();
    // The stored fixtures as a run's fixture list (called on the GUI thread).
    QList<ApplyFixture> getSelectedFixtures(const QString &modelName) const;
    Q_INVOKABLE void sendIdentifyCommand(qlonglong UID, bool identify, Fixture_ConnectionType con_type,
                                         ushort subDev = 0);

    // The total stays callable, as it always was, beside the inherited property.
    Q_INVOKABLE int getTotalWidth() const override { return ColumnWidthTableModel::getTotalWidth(); }
    Q_INVOKABLE void updateTable();
    Q_INVOKABLE void updateTableEditCell(int row, int column);

    Q_INVOKABLE int fixture_selectionCount() const;
    Q_INVOKABLE int getSelectedRow() const;
    Q_INVOKABLE int getDeductedQty(int row) const;
    Q_INVOKABLE QString getFixtureManufacturerName(int row) const;
    Q_INVOKABLE QString getFixtureModelName(int row) const;
    Q_INVOKABLE QString getFixtureLabelName(int row) const;
    Q_INVOKABLE int getConnectionType(int row) const;
    int getConnectionType(qlonglong key, int sub_key) const;
    Q_INVOKABLE bool getFactoryDefaultSupportSts(int row) const;
    Q_INVOKABLE QStringList getAvaialbeDMXModesList(int row) const;
    Q_INVOKABLE QStringList getAvaialbeDMXMaxList(int row) const;
    Q_INVOKABLE QStringList getAvaialbeDimmerList(int row) const;
    Q_INVOKABLE QStringList getSelfTestList(int row) const;

signals:
    void valueModified(QString parameter);
    void getListsChanged();
    void selectionChanged();
    void checkShowList();
    void fixture_selectionCountChanged();
    void getActiveTemplatesListChanged();
    void getSelectedTemplateChanged();
    void setRDMParameter(SetRDMParameter setParameter);
    // The factory-default template of a newly seen model could not be written; its
    // file name. No such file is left claiming to be it.
    void factoryDefaultNotSaved(QString fileName);

public slots:
    void onNewFixtureParametersReceived(DetectedFixturesData rdmParaObj);
    void onModifyParametersReceived(int row, DetectedFixturesData rdmParaObj, bool isNeedRecheckRow);
    void onExistingFixtureDisconnected(int row, DetectedFixturesData rdmParaObj, bool isNeedRecheckRow);
    void onRemoveAllFixture();
    void onModifiedParametersReceived(ModifiedFixture modifiedFixture);
    // Template list: the next check in ten seconds (unless one is already due).
    void onRestartTemplateTimer();

private:
    bool inRange(int row) const { return row >= 0 && row < m_rows.size(); }
    // Template values: the label edit of the rows of the cell selection.
    void editLabel(const QVariant &value);
    int rowByKey(const DetectedFixturesData &key) const;
    // The row a view-model report names, looked up again by its group when the report
    // asks for it (the rows may have moved); -1 when it names no row.
    int reportedRow(int row, const DetectedFixturesData &key, bool lookUp) const;
    // Identify for the fixtures that joined or left row `row` (whose cells are selected)
    // since it held those of `before`.
    void followIdentify(int row, const DetectedFixturesData &before);
    // Whether a row other than `except` with a selected cell holds the fixture.
    bool heldBySelectedRow(qint64 uid, int subDevice, int except) const;
    CellFlags *cellFlags(int row, int column);
    const CellFlags *cellFlags(int row, int column) const;
    bool sameModel(int a, int b) const;
    // Narrows the templates offered to those of the model of `row` (-1: all).
    void setTemplatesActiveFor(int row);
    void createFactoryDefaultTemplate(const QString &manufacturer, const QString &model,
                                      Fixture_ConnectionType connectionType);

    QObject *m_hub;
    RDM_ParameterSortFilter *m_proxy = nullptr;
    bool m_inClickedOnCell = false;
    int m_selectedColumn = 0;
    QList<int> m_selectedColumnRowsPair;
    // Template list
    TemplateFileList m_templateList;
    TemplateListTimings m_templateTimings;
    QTimer *m_templateTimer = nullptr;
    QMap<qint64, QList<int>> m_storedFixtures;
    // Template values: what the row's fixture has reported, its record with every change
    // record of it since, and which of its values those were.
    struct Reported
    {
        RDM_ConfigParameters record;
        TemplateReadState read;
        static Reported of(const RDM_ConfigParameters &record) { return {record, TemplateReadState::ofRecord(record)}; }
    };
    // The template values of every name, as the window reads them.
    QVariantList currentValues(int row) const;

    QList<DetectedFixturesData> m_rows;
    // Per row: which template values of the row's record its fixture has reported (kept
    // beside m_rows).
    QList<TemplateReadState> m_readStates;
    // Per row: what the fixture the row shows has reported. A row of one fixture shows
    // it; a row of several keeps following its first fixture, whose record the view
    // model sends again unchanged when the others join or leave.
    QList<Reported> m_reported;
};
