#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QMap>
#include <QStringList>

#include "RDM/RDM_ConfigParameters.h"
#include "RDM/RDM_ParameterCatalog.h"

// The RDM page's table: one row per fixture or sub-device (a fixture record), one
// column per entry of the parameter catalog. The catalog says what each column is
// called, where it is shown, how wide it starts and how its cell becomes text; this
// model holds the rows, the user's widths and the page's lookups, and writes the
// table as a CSV file. GUI thread only: records arrive through queued signals.
//
// Item roles are numbered from 1, as the page's delegates use them.
class RDM_ParameterTableModel : public QAbstractTableModel
{
    Q_OBJECT
    Q_PROPERTY(uint dicoveredFixtureCount READ dicoveredFixtureCount NOTIFY dicoveredFixtureCountChanged)
    Q_PROPERTY(QStringList dmxSlotDescriptionList READ dmxSlotDescriptionList NOTIFY dmxSlotDescriptionListChanged)
    Q_PROPERTY(QStringList getEnablePanTiltSts READ getEnablePanTiltSts NOTIFY enablePanTiltStsChanged)
    Q_PROPERTY(bool fanCleanSTS READ fanCleanSTS NOTIFY fanCleanSTSChanged)

public:
    enum Role {
        ParameterValueRole = 1,
        DimmerTypeListRole = 2,
        DeviceModeTypeListRole = 3,
        DeviceModeSlotRole = 4,
        SelectionRole = 5,
        ModifiedRole = 6
    };

    static constexpr int kColumnCount = RDM_ParameterCatalog::kColumnCount;
    // The status of `exportStatus`.
    static const QString ExportSucceeded;
    static const QString ExportFailed;
    // What the mode popup shows for a fixture without channels.
    static const QString EmptyHead;

    explicit RDM_ParameterTableModel(const QString &tabName = QStringLiteral("Patch"), QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The column headers as shown, and as the CSV heading line has them.
    const QStringList &headers() const { return m_headers; }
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
    Q_INVOKABLE bool isThisCellSelected(int row, int column) const;
    Q_INVOKABLE int getRowValueFromList(qlonglong devUID, ushort subDev = 0) const;
    Q_INVOKABLE QList<int> getRowValueListFromList(qlonglong devUID, ushort subDev = 0) const;

    uint dicoveredFixtureCount() const { return m_discoveredFixtureCount; }
    QStringList dmxSlotDescriptionList() const { return m_dmxSlotDescriptionList; }
    QStringList getEnablePanTiltSts() const { return m_enablePanTiltSts; }
    bool fanCleanSTS() const { return m_fanCleanSts; }

    int sensorRow() const { return m_sensorRow; }
    qint64 sensorUid() const { return m_sensorUid; }
    bool sensorFetchOn() const { return m_sensorFetchOn; }

    // The cell's text (role 1 as text), as the export writes it before quoting.
    QString cellText(int row, int column) const;

public slots:
    // Writes every row as one line of a CSV file; `url` is a file URL or a plain path.
    void exportCSV(const QString &url);
    // Starts reading the sensors of the one selected fixture.
    void fetchFixtureSensorData();
    // A new fixture or sub-device: appended as the last row.
    void onNewFixtureParametersReceived(const RDM_ConfigParameters &parameters);

signals:
    void exportStatus(const QString &sts);
    void triggerFixtureSensorDataFetch(qlonglong devUID);
    void dicoveredFixtureCountChanged();
    void dmxSlotDescriptionListChanged();
    void enablePanTiltStsChanged();
    void fanCleanSTSChanged();

protected:
    // The view's selected cells: one column and its rows (source rows). Kept by the
    // page's cell clicks.
    int m_selectedColumn = -1;
    QList<int> m_selectedRows;

private:
    using Entry = RDM_ParameterCatalog::Entry;

    bool inRange(int row) const { return row >= 0 && row < m_rows.size(); }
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
    static QString uidKey(qint64 uid) { return QString::number(uid); }

    QString m_tabName;
    QStringList m_headers;
    QStringList m_exportHeaders;
    QMap<int, QList<int>> m_tabColumns;  // by RDM_ParameterCatalog::Tab
    QMap<int, int> m_widths;

    QList<RDM_ConfigParameters> m_rows;
    uint m_discoveredFixtureCount = 0;
    QHash<QString, QMap<quint16, QString>> m_slotListTexts;  // by UID in decimal, then sub-device
    QHash<QString, QMap<quint16, QString>> m_headTexts;
    QHash<QString, QString> m_ipTexts;
    QHash<QString, QString> m_subnetTexts;

    int m_sensorRow = -1;
    qint64 m_sensorUid = 0;
    bool m_sensorFetchOn = false;

    QStringList m_dmxSlotDescriptionList{QStringLiteral("1. first"), QStringLiteral("2. Second"),
                                         QStringLiteral("3.Third")};
    QStringList m_enablePanTiltSts;
    bool m_fanCleanSts = false;
};
