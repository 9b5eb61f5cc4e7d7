#pragma once

#include "rdm/table/ColumnWidthTableModel.h"

#include <QFutureWatcher>
#include <QSet>
#include <QStringList>

#include <memory>

#include "rdm/records/SetRDMParameter.h"
#include "templates/RDM_AutoIncrementTimings.h"

class QTimer;
class RDM_TemplateApply;

// The auto-increment table: one row per fixture of a template run with the start
// address, universe, fixture ID, label and IP address it is to get. One physical
// fixture identifies (repeated every identifyRepeatMs); the user clicks the row that
// belongs to it and the whole template, with that row's values, is written into that
// fixture on a pool thread; the identify then moves on to the next fixture without a
// row.
//
// The model and the run's rows and fixtures change on the GUI thread only: a write
// takes its fixture and row at the start, its progress comes back queued, and while it
// runs the operations that would move or drop fixtures are refused. The table waits for
// a write still running before it goes.
class RDM_AutoIncrement : public ColumnWidthTableModel
{
    Q_OBJECT
    Q_PROPERTY(int getLastRowIndex READ getLastRowIndex NOTIFY lastRowChanged)
    Q_PROPERTY(int getCurrentTableRowIndex READ getCurrentTableRowIndex NOTIFY currentTableRowChanged)
    Q_PROPERTY(bool doneStatus READ doneStatus NOTIFY doneStatusChanged)
    Q_PROPERTY(bool updateStatus READ updateStatus NOTIFY updateStatusChanged)
    // The template's entries the run leaves out, one line each with why (as the run's
    // text names them); empty when none is.
    Q_PROPERTY(QString leftOutText READ leftOutText CONSTANT)
public:
    using Timings = RDM_AutoIncrementTimings;
    // WriteFailureRole: what the row's last write failed ("" when it did not fail); a
    // value cell gives it only when the fixture did not take that cell's value.
    // WriteNoteRole: the values of the row's last write that the fixture acknowledged but
    // that were not read back ("" when none); a value cell gives it only for its value.
    enum Roles { ParameterValueRole = 1, SelectionRole, ProgressValueRole, WriteFailureRole, WriteNoteRole };
    static constexpr int kColumnCount = 8;

    explicit RDM_AutoIncrement(RDM_TemplateApply *run, QObject *parent = nullptr, Timings timings = Timings());
    ~RDM_AutoIncrement() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    // A column the run does not increment is hidden: its width is 0.
    int getColumnWidth(int column) const override;

    int getLastRowIndex() const { return m_currentFixture; }
    int getCurrentTableRowIndex() const { return m_currentRow; }
    bool identifyTimerActive() const;
    // The last reason a write was refused (empty when none).
    QString lastRefusal() const { return m_lastRefusal; }
    QString leftOutText() const { return m_leftOut; }

    Q_INVOKABLE void clearAutoChkBuffer();
    Q_INVOKABLE void clickedOnCell(int row);
    Q_INVOKABLE void deselectAllCellsInTable();
    Q_INVOKABLE void prevFixture();
    Q_INVOKABLE void nextFixture();
    Q_INVOKABLE void nextAvailableFixture();
    Q_INVOKABLE void setCurrentPhyFixture(int row);
    Q_INVOKABLE void ignoreFixture();
    Q_INVOKABLE void visibilityChange(bool visible);
    void sendIdentifyCommand(qlonglong uid, bool identify, Fixture_ConnectionType type, ushort subDev);

public slots:
    QList<int> getFilterColumns() const;
    void checkDoneStatus();
    bool doneStatus() const { return m_doneStatus; }
    bool updateStatus() const { return m_updateStatus; }
    void setProgressBar(int percent, bool forceUpdate = false);
    void onUpdateModel();
    // The total stays callable, as it always was, beside the inherited property.
    int getTotalWidth() const override { return ColumnWidthTableModel::getTotalWidth(); }
    void resentIdentify();
    void setLastRowIndex(int row);
    void setCurrentTableRowIndex(int row);
    void refreshDoneState();
    void updateConfigDataToFixture(int row);
    void clearExisitngShowFixtureIdx(int row);
    void setTimer(bool state);

signals:
    void doneStatusChanged();
    void updateStatusChanged();
    void setRDMParameter(SetRDMParameter setParameter);
    void lastRowChanged();
    void currentTableRowChanged();
    void updateTimer(bool state);
    // A write that was refused or failed, with the reason shown in the status box.
    void writeRefused(QString reason);
    // A write that went through with values the fixture acknowledged but that were not
    // read back, named as the run's notes name them, for the status box.
    void writeNoted(QString note);

private:
    bool validFixture(int index) const;
    bool validRow(int row) const;
    // The fixture that holds `row` (-1 for none): the fixtures' rows are the link.
    int fixtureOfRow(int row) const;
    // The fixture of the first row a fixture holds (-1 for none).
    int firstHeldRowFixture() const;
    // Refuses (and logs) an operation that would move fixtures during a write.
    bool busy(const char *operation) const;
    // Next (step 1) or previous (step -1) fixture.
    void stepFixture(const char *operation, int step);
    void identify(int fixture, bool on);
    void leaveCurrentFixture();
    void setUpdateStatus(bool on);
    void computeDone();
    // What one write did: the entry it stopped at (-1 when it went through the apply
    // list) and the entries the fixture did not take (refused, unanswered, not reached).
    struct WriteResult
    {
        int stoppedAt = -1;
        QStringList notTaken;
    };
    void writeFinished(int fixture, int row, const WriteResult &result, int refusalsBefore);
    // What went wrong in the write just ended ("" when the fixture took everything).
    QString writeFailureOf(int fixture, int failedIndex, int refusalsBefore) const;
    // The value cells (columns 0 to 6) that stand for any of `entries`.
    QList<int> cellsOf(const QStringList &entries) const;
    void setWriteFailure(int row, const QString &failure, const QList<int> &failedCells);
    void setWriteNote(int row, const QString &note, const QList<int> &notedCells);
    void drawProgress(int row, int percent);

    RDM_TemplateApply *m_run;
    bool m_doneStatus = false;
    bool m_updateStatus = false;
    // Left while a fixture was being written: the write's end lights nothing.
    bool m_hidden = false;
    QTimer *m_identifyTimer = nullptr;
    int m_currentFixture = -1;
    int m_currentRow = -1;
    int m_lastProgress = 0;
    QFutureWatcher<WriteResult> m_write;
    QString m_lastRefusal;
    // Taken when the table is made: a write running later changes the run's report.
    QString m_leftOut;
    // Rows written into fixtures that were dropped afterwards: they stay done until
    // written again.
    QSet<int> m_writtenByDropped;
    Timings m_timings;
};
