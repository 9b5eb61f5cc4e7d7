#include "templates/RDM_AutoIncrement.h"

#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <utility>

#include "rdm/table/IdentifyRequest.h"
#include "LogMacros.h"
#include "utility/StoreIfChanged.h"
#include "templates/RDM_TemplateApply.h"

namespace RDM_AutoIncrementDetail {
const QList<int> kDefaultWidths = {200, 110, 148, 195, 195, 195, 195, 80};
const char *const kHeaders[] = {"Model",     "Fixture Label", "Fixture ID", "DMX Universe", "DMX Start Address",
                                "Last Used", "IP Address",    "Done"};
// The progress cells in the order their segments are numbered.
const int kSegmentOrder[] = {0, 1, 2, 3, 4, 5, 6};
// The template entries each value cell stands for: "Last Used" holds only when the
// fixture took both the start address and the mode it was counted with. The "Model"
// cell stands for the entries no shown cell names: the rest of the template.
struct ValueCell
{
    int column;
    const char *entries[2];
};
const ValueCell kValueCells[] = {{1, {"Fixture Label"}},     {2, {"Fixture ID"}},
                                 {3, {"DMX Universe"}},      {4, {"DMX Start Address"}},
                                 {5, {"DMX Start Address", "DMX Mode"}}, {6, {"IP Address"}}};

int &progressOf(AutoIncrementRow &row, int column)
{
    switch (column) {
    case 0: return row.modelProgress;
    case 1: return row.labelProgress;
    case 2: return row.fixtureIdProgress;
    case 3: return row.universeProgress;
    case 4: return row.addressProgress;
    case 5: return row.lastUsedProgress;
    default: return row.ipProgress;
    }
}
QStringList headerTitles()
{
    QStringList titles;
    for (const char *h : kHeaders)
        titles.append(QString::fromLatin1(h));
    return titles;
}
} // namespace RDM_AutoIncrementDetail


RDM_AutoIncrement::RDM_AutoIncrement(RDM_TemplateApply *run, QObject *parent, Timings timings)
    : ColumnWidthTableModel(RDM_AutoIncrementDetail::headerTitles(), QStringLiteral("AUTOINCREMENT_Width-"),
                            RDM_AutoIncrementDetail::kDefaultWidths, {0, 1, 2, 3, 4, 5, 6, 7}, parent),
      m_run(run),
      m_leftOut(run ? run->report().shownNotesText() : QString()),
      m_timings(timings)
{
    m_identifyTimer = new QTimer(this);
    connect(m_identifyTimer, &QTimer::timeout, this, &RDM_AutoIncrement::resentIdentify);
    connect(this, &RDM_AutoIncrement::updateTimer, this, &RDM_AutoIncrement::setTimer);
}

RDM_AutoIncrement::~RDM_AutoIncrement()
{
    // The write still running uses the run; it ends with its current request.
    m_write.waitForFinished();
}

int RDM_AutoIncrement::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_run ? 0 : int(m_run->autoIncrementRows().size());
}

bool RDM_AutoIncrement::validFixture(int index) const
{
    return m_run && index >= 0 && index < m_run->fixtures().size();
}

bool RDM_AutoIncrement::validRow(int row) const
{
    return m_run && row >= 0 && row < m_run->autoIncrementRows().size();
}

QVariant RDM_AutoIncrement::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !validRow(index.row()) || index.column() < 0 || index.column() >= kColumnCount)
        return {};
    AutoIncrementRow &r = m_run->autoIncrementRows()[index.row()];
    switch (role) {
    case ParameterValueRole:
        switch (index.column()) {
        case 0: return r.model;
        case 1: return r.label;
        case 2: return r.fixtureId;
        case 3: return r.dmxUniverse;
        case 4: return r.dmxStartAddress;
        case 5: return r.lastUsed;
        case 6: return r.ipAddress;
        default: return r.done;
        }
    case SelectionRole:
        return r.selected;
    case WriteFailureRole:
        return index.column() == 7 || r.failedCells.contains(index.column()) ? r.writeFailure : QString();
    case WriteNoteRole:
        return index.column() == 7 || r.notedCells.contains(index.column()) ? r.writeNote : QString();
    case ProgressValueRole:
        if (index.column() < 7 && validFixture(m_currentFixture)
            && m_run->fixtures()[m_currentFixture].row == index.row())
            return RDM_AutoIncrementDetail::progressOf(r, index.column());
        return {};
    default:
        return {};
    }
}

QHash<int, QByteArray> RDM_AutoIncrement::roleNames() const
{
    return {{ParameterValueRole, "parameterValue"}, {SelectionRole, "selection"}, {ProgressValueRole, "progressValue"},
            {WriteFailureRole, "writeFailure"}, {WriteNoteRole, "writeNote"}};
}

QList<int> RDM_AutoIncrement::getFilterColumns() const
{
    QList<int> out;
    const QStringList columns = m_run ? m_run->autoIncrementColumns() : QStringList();
    for (int i = 0; i < titles().size(); ++i)
        if (columns.contains(titles()[i]))
            out.append(i);
    return out;
}

bool RDM_AutoIncrement::busy(const char *operation) const
{
    if (m_updateStatus)
        LOG_INFO("Refused while a fixture is being written: ", operation);
    return m_updateStatus;
}

void RDM_AutoIncrement::setUpdateStatus(bool on)
{
    storeIfChanged(this, m_updateStatus, on, &RDM_AutoIncrement::updateStatusChanged);
}

// ---- identify ----------------------------------------------------------------------

void RDM_AutoIncrement::sendIdentifyCommand(qlonglong uid, bool identify, Fixture_ConnectionType type, ushort subDev)
{
    emit setRDMParameter(identifyRequest(uid, subDev, type, identify));
}

void RDM_AutoIncrement::identify(int fixture, bool on)
{
    if (!validFixture(fixture))
        return;
    const ApplyFixture &f = m_run->fixtures()[fixture];
    sendIdentifyCommand(f.uid, on, f.connectionType, ushort(f.subDevice));
}

bool RDM_AutoIncrement::identifyTimerActive() const
{
    return m_identifyTimer->isActive();
}

void RDM_AutoIncrement::setTimer(bool state)
{
    if (state && !m_identifyTimer->isActive())
        m_identifyTimer->start(m_timings.identifyRepeatMs);
    else if (!state && m_identifyTimer->isActive())
        m_identifyTimer->stop();
}

void RDM_AutoIncrement::resentIdentify()
{
    emit updateTimer(false);
    identify(m_currentFixture, true);
    emit updateTimer(true);
}

void RDM_AutoIncrement::setLastRowIndex(int row)
{
    storeIfChanged(this, m_currentFixture, row, &RDM_AutoIncrement::lastRowChanged);
}

void RDM_AutoIncrement::setCurrentTableRowIndex(int row)
{
    storeIfChanged(this, m_currentRow, row, &RDM_AutoIncrement::currentTableRowChanged);
}

// ---- progress ----------------------------------------------------------------------

void RDM_AutoIncrement::drawProgress(int row, int percent)
{
    AutoIncrementRow &r = m_run->autoIncrementRows()[row];
    const QStringList columns = m_run->autoIncrementColumns();
    const int segments = qMax(1, int(columns.size()) - 1);
    const float width = 100.0f / float(segments);
    int next = 0;
    for (int column : RDM_AutoIncrementDetail::kSegmentOrder) {
        int value = 0;
        if (column == 0 || columns.contains(titles()[column])) {
            const int s = next++;
            if (float(percent) <= float(s) * width)
                value = 0;
            else if (float(percent) > float(s + 1) * width)
                value = 100;
            else
                value = int(float(float(percent) - float(s) * width) / width * 100.0f);
        }
        // A value the fixture did not take never reads as written.
        RDM_AutoIncrementDetail::progressOf(r, column) = r.failedCells.contains(column) ? 0 : value;
    }
}

void RDM_AutoIncrement::setProgressBar(int percent, bool forceUpdate)
{
    if (!validFixture(m_currentFixture) || !validRow(m_currentRow))
        return;
    if (percent == 0 || forceUpdate)
        m_lastProgress = 0;
    if (percent < m_lastProgress)
        return;
    drawProgress(m_currentRow, percent);
    m_run->fixtures()[m_currentFixture].progress = percent;
    m_lastProgress = percent;
    const AutoIncrementRow &r = m_run->autoIncrementRows()[m_currentRow];
    LOG_INFO("Percent ", percent, "Model % ", r.modelProgress, "Label % ", r.labelProgress, "FIXTURE ID %",
             r.fixtureIdProgress, "UNIVERSE % ", r.universeProgress, "ADDR % ", r.addressProgress, "LST USED % ",
             r.lastUsedProgress, "IP ADDR % ", r.ipProgress);
    emit dataChanged(index(m_currentRow, 0), index(m_currentRow, 6), {ProgressValueRole});
}

// ---- writing one fixture -----------------------------------------------------------

void RDM_AutoIncrement::clickedOnCell(int row)
{
    if (m_updateStatus)
        return;
    if (!validRow(row)) {
        LOG_INFO(" blocked due to selection buffer cleared ");
        return;
    }
    setUpdateStatus(true);
    deselectAllCellsInTable();
    m_run->autoIncrementRows()[row].selected = true;
    emit dataChanged(index(row, 0), index(row, 4), {SelectionRole});
    updateConfigDataToFixture(row);
}

void RDM_AutoIncrement::updateConfigDataToFixture(int row)
{
    if (!validRow(row) || !validFixture(m_currentFixture)) {
        LOG_INFO("Something went wrong, Please retry");
        setUpdateStatus(false);
        return;
    }
    AutoIncrementRow &values = m_run->autoIncrementRows()[row];
    if (!values.refusal.isEmpty()) {
        // A row without a value a fixture takes is never written with a wrapped one.
        m_lastRefusal = QStringLiteral("Row %1 not written: %2").arg(row + 1).arg(values.refusal);
        LOG_WARN(m_lastRefusal);
        emit writeRefused(m_lastRefusal);
        setUpdateStatus(false);
        return;
    }
    // The row goes to the current fixture, taken from whichever fixture held it.
    QList<ApplyFixture> &fixtures = m_run->fixtures();
    for (ApplyFixture &f : fixtures) {
        if (f.row == row) {
            f.done = false;
            f.row = -1;
            f.progress = 0;
            break;
        }
    }
    const int fixture = m_currentFixture;
    // A row the fixture held before is freed: no fixture carries its values now.
    if (validRow(fixtures[fixture].row) && fixtures[fixture].row != row)
        m_run->autoIncrementRows()[fixtures[fixture].row].fixtureIndex = -1;
    // A row written into a fixture since dropped is written anew: only this write counts.
    m_writtenByDropped.remove(row);
    fixtures[fixture].row = row;
    fixtures[fixture].done = false;
    values.fixtureIndex = fixture;
    // A retry starts clean: only what this write does counts.
    m_run->forgetOutcome(fixture);
    setWriteFailure(row, QString(), {});
    setWriteNote(row, QString(), {});
    setCurrentTableRowIndex(row);
    setProgressBar(0, false);
    refreshDoneState();
    checkDoneStatus();

    const QStringList columns = m_run->autoIncrementColumns();
    for (ApplyParameter &p : m_run->applyList()) {
        if (!columns.contains(p.name))
            continue;
        if (p.name == QLatin1String("Fixture Label"))
            p.value = values.label;
        else if (p.name == QLatin1String("Fixture ID"))
            p.value = QString::number(values.fixtureId);
        else if (p.name == QLatin1String("DMX Universe"))
            p.value = QString::number(values.dmxUniverse);
        else if (p.name == QLatin1String("DMX Start Address"))
            p.value = QString::number(values.dmxStartAddress);
        else if (p.name == QLatin1String("IP Address"))
            p.value = values.ipAddress + QLatin1Char('.') + values.prefixLength;
    }

    // The write runs on a pool thread with the fixture and row taken now.
    RDM_TemplateApply *run = m_run;
    QStringList entries;
    for (const ApplyParameter &p : std::as_const(m_run->applyList()))
        entries.append(p.name);
    const int count = int(entries.size());
    const int refusalsBefore = int(run->refusals().size());
    const qint64 uid = fixtures[fixture].uid;
    const int subDevice = fixtures[fixture].subDevice;
    disconnect(&m_write, nullptr, this, nullptr);
    connect(&m_write, &QFutureWatcher<WriteResult>::finished, this, [this, fixture, row, refusalsBefore] {
        writeFinished(fixture, row, m_write.result(), refusalsBefore);
    });
    m_write.setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [run, entries, count, fixture, uid, subDevice] {
        // An entry is taken when it went through and neither this fixture's failures
        // nor the run's refusals grew with it. The run writes both on this thread.
        const auto failures = [run, uid, subDevice] {
            return std::make_pair(run->report().failureTextOf(uid, subDevice), run->refusals().size());
        };
        WriteResult result;
        for (int j = 0; j < count; ++j) {
            LOG_INFO("Updating ", j, " / ", count);
            const auto before = failures();
            const bool went = run->applyTemplateParametersToFixturesOneByOne(j, fixture);
            if (!went) {
                // Cancelled: the entries after this one never went to the fixture.
                run->notSentFrom(j + 1, fixture);
                result.stoppedAt = j;
                result.notTaken.append(entries.mid(j));
                break;
            }
            if (failures() != before)
                result.notTaken.append(entries[j]);
        }
        return result;
    }));
}

QString RDM_AutoIncrement::writeFailureOf(int fixture, int failedIndex, int refusalsBefore) const
{
    const ApplyFixture &f = m_run->fixtures()[fixture];
    const TemplateApplyReport report = m_run->report();
    QStringList failures;
    if (report.outcomeOf(f.uid, f.subDevice) != TemplateApplyReport::Outcome::Applied)
        failures.append(report.failureTextOf(f.uid, f.subDevice));
    // Entries the program would not send are named by the run itself.
    for (const QString &reason : m_run->refusals().mid(refusalsBefore))
        failures.append(reason);
    // A write that stopped early (aborted, or an address the fixture would not apply)
    // names the entry it stopped at.
    if (failures.isEmpty() && failedIndex >= 0)
        failures.append(failedIndex < m_run->applyList().size()
                            ? QStringLiteral("%1 not applied").arg(m_run->applyList()[failedIndex].name)
                            : QStringLiteral("write stopped"));
    return failures.join(QStringLiteral("; "));
}

QList<int> RDM_AutoIncrement::cellsOf(const QStringList &entries) const
{
    const QStringList columns = m_run->autoIncrementColumns();
    QList<int> cells;
    const auto add = [&cells](int column) {
        if (!cells.contains(column))
            cells.append(column);
    };
    for (const QString &entry : entries) {
        bool ownCell = false;
        for (const RDM_AutoIncrementDetail::ValueCell &cell : RDM_AutoIncrementDetail::kValueCells) {
            if (!columns.contains(titles()[cell.column]))
                continue;
            for (const char *name : cell.entries) {
                if (name && entry == QLatin1String(name)) {
                    add(cell.column);
                    ownCell = ownCell || entry == titles()[cell.column];
                }
            }
        }
        if (!ownCell)
            add(0);
    }
    std::sort(cells.begin(), cells.end());
    return cells;
}

void RDM_AutoIncrement::setWriteFailure(int row, const QString &failure, const QList<int> &failedCells)
{
    AutoIncrementRow &r = m_run->autoIncrementRows()[row];
    if (r.writeFailure == failure && r.failedCells == failedCells)
        return;
    r.writeFailure = failure;
    r.failedCells = failedCells;
    emit dataChanged(index(row, 0), index(row, kColumnCount - 1), {WriteFailureRole});
}

void RDM_AutoIncrement::setWriteNote(int row, const QString &note, const QList<int> &notedCells)
{
    AutoIncrementRow &r = m_run->autoIncrementRows()[row];
    if (r.writeNote == note && r.notedCells == notedCells)
        return;
    r.writeNote = note;
    r.notedCells = notedCells;
    emit dataChanged(index(row, 0), index(row, kColumnCount - 1), {WriteNoteRole});
}

void RDM_AutoIncrement::writeFinished(int fixture, int row, const WriteResult &result, int refusalsBefore)
{
    if (!validRow(row) || !validFixture(fixture)) {
        setUpdateStatus(false);
        return;
    }
    if (result.stoppedAt >= 0)
        LOG_INFO("Failed applying to ", result.stoppedAt, " row");
    const QString failure = writeFailureOf(fixture, result.stoppedAt, refusalsBefore);
    // The write is over: from now on the bars show what the fixture took, not how far
    // the write went. A value it took reads full; one it refused, left unanswered or
    // never got reads empty, beside the row's warning.
    setWriteFailure(row, failure, failure.isEmpty() ? QList<int>() : cellsOf(result.notTaken));
    // A value it acknowledged counts as taken, but the row says when nothing confirmed
    // that the fixture holds it, in the words of the run's notes.
    const qint64 uid = m_run->fixtures()[fixture].uid;
    const int subDevice = m_run->fixtures()[fixture].subDevice;
    const TemplateApplyReport report = m_run->report();
    const QString note = report.notReadBackTextOf(uid, subDevice);
    setWriteNote(row, note, note.isEmpty() ? QList<int>() : cellsOf(report.notReadBackOf(uid, subDevice)));
    m_run->fixtures()[fixture].progress = 100;
    if (fixture == m_currentFixture && row == m_currentRow)
        setProgressBar(100, true);
    if (!failure.isEmpty()) {
        // Refused or unanswered: the row is not done and the lit fixture stays lit, so
        // a click on the row (after fixing its value) writes it again.
        m_lastRefusal = QStringLiteral("Row %1 not written: %2").arg(row + 1).arg(failure)
                        + (note.isEmpty() ? QString() : QLatin1Char('\n') + note);
        LOG_WARN(m_lastRefusal);
        emit writeRefused(m_lastRefusal);
        setUpdateStatus(false);
        return;
    }
    m_run->autoIncrementRows()[row].done = true;
    m_run->fixtures()[fixture].done = true;
    emit dataChanged(index(row, 7), index(row, 7), {ParameterValueRole});
    if (!note.isEmpty()) {
        LOG_WARN("Row ", row + 1, " written, not read back: ", note);
        emit writeNoted(QStringLiteral("Row %1 written: %2").arg(row + 1).arg(note));
    }
    if (m_hidden) {
        // The page was left while the fixture was written: keep the result, but light
        // no next fixture and start no identify repeat behind the user's back.
        setUpdateStatus(false);
        return;
    }
    nextAvailableFixture();
    checkDoneStatus();
    emit updateTimer(false);
    identify(m_currentFixture, true);
    emit updateTimer(true);
    // The write is over: the hand-back to the first row is no longer refused.
    setUpdateStatus(false);
    if (m_doneStatus) {
        LOG_INFO("All fixture(s) programmed ");
        if (const int first = firstHeldRowFixture(); first >= 0)
            setCurrentPhyFixture(first);
    }
}

// ---- moving between fixtures -------------------------------------------------------

void RDM_AutoIncrement::leaveCurrentFixture()
{
    if (!validFixture(m_currentFixture))
        return;
    LOG_INFO(" Identify off ");
    identify(m_currentFixture, false);
    setCurrentTableRowIndex(m_run->fixtures()[m_currentFixture].row);
    const int kept = m_run->fixtures()[m_currentFixture].progress;
    setProgressBar(0, true);
    m_run->fixtures()[m_currentFixture].progress = kept;
}

void RDM_AutoIncrement::nextAvailableFixture()
{
    leaveCurrentFixture();
    const QList<ApplyFixture> &fixtures = m_run->fixtures();
    for (int i = 0; i < fixtures.size(); ++i) {
        if (fixtures[i].row < 0) {
            setLastRowIndex(i);
            LOG_INFO(" Identify on ");
            return;
        }
    }
}

void RDM_AutoIncrement::nextFixture()
{
    stepFixture("next", 1);
}

void RDM_AutoIncrement::prevFixture()
{
    stepFixture("previous", -1);
}

// Identify moves to the neighbouring fixture, wrapping round at either end: along the
// auto-increment rows once the run is done, along the fixtures before.
void RDM_AutoIncrement::stepFixture(const char *operation, int step)
{
    if (busy(operation))
        return;
    leaveCurrentFixture();
    const auto neighbour = [step](int at, int count) {
        const int to = at + step;
        return to >= count ? 0 : (to < 0 ? count - 1 : to);
    };
    int next = -1;
    const int fixtures = int(m_run->fixtures().size());
    const int rows = int(m_run->autoIncrementRows().size());
    if (m_doneStatus) {
        // A row no remaining fixture holds (never written, or its fixture dropped)
        // has no fixture to light: the walk steps over it.
        int row = m_currentRow;
        for (int k = 0; k < rows && !validFixture(next); ++k) {
            row = neighbour(row, rows);
            next = fixtureOfRow(row);
        }
    } else if (fixtures > 0) {
        next = neighbour(m_currentFixture, fixtures);
    }
    if (!validFixture(next))
        return;
    setLastRowIndex(next);
    setCurrentTableRowIndex(m_run->fixtures()[next].row);
    setProgressBar(m_run->fixtures()[next].progress, true);
    LOG_INFO(" Identify on ", next, " . PgBar : ", m_run->fixtures()[next].progress);
    identify(next, true);
}

void RDM_AutoIncrement::ignoreFixture()
{
    if (busy("ignore") || !validFixture(m_currentFixture))
        return;
    m_identifyTimer->stop();
    const int dropped = m_currentFixture;
    if (dropped != 0 || m_run->fixtures().size() == 1)
        prevFixture();
    else
        nextFixture();
    // The fixture now lit keeps being the current one once the dropped one is gone
    // (the walk along the rows can land after the dropped one); none is left when the
    // walk stayed on the dropped one.
    const int lit = m_currentFixture;
    const ApplyFixture gone = m_run->fixtures().takeAt(dropped);
    // The fixture took its row's values before it was dropped: the row stays done.
    if (gone.done && validRow(gone.row))
        m_writtenByDropped.insert(gone.row);
    // The fixtures after the dropped one moved up by one: the rows follow them.
    for (AutoIncrementRow &r : m_run->autoIncrementRows()) {
        if (r.fixtureIndex == dropped)
            r.fixtureIndex = -1;
        else if (r.fixtureIndex > dropped)
            --r.fixtureIndex;
    }
    setLastRowIndex(lit == dropped ? -1 : (lit > dropped ? lit - 1 : lit));
    if (validFixture(m_currentFixture))
        emit updateTimer(true);
    refreshDoneState();
    checkDoneStatus();
}

void RDM_AutoIncrement::setCurrentPhyFixture(int row)
{
    if (busy("fixture choice"))
        return;
    if (validFixture(m_currentFixture)) {
        identify(m_currentFixture, false);
        setCurrentTableRowIndex(m_run->fixtures()[m_currentFixture].row);
        const int kept = m_run->fixtures()[m_currentFixture].progress;
        setProgressBar(0, true);
        m_run->fixtures()[m_currentFixture].progress = kept;
    }
    setLastRowIndex(row);
    if (!validFixture(row))
        return;
    setCurrentTableRowIndex(m_run->fixtures()[row].row);
    setProgressBar(m_run->fixtures()[row].progress, true);
    identify(row, true);
    refreshDoneState();
}

void RDM_AutoIncrement::visibilityChange(bool visible)
{
    m_hidden = !visible;
    if (visible) {
        if (busy("show"))
            return;
        identify(m_currentFixture, false);
        setLastRowIndex(0);
        if (!m_run->fixtures().isEmpty()) {
            setCurrentTableRowIndex(m_run->fixtures()[0].row);
            setProgressBar(m_run->fixtures()[0].progress, true);
            emit updateTimer(false);
            identify(0, true);
            emit updateTimer(true);
            computeDone();
        }
        return;
    }
    m_identifyTimer->stop();
    leaveCurrentFixture();
    if (!m_run->fixtures().isEmpty())
        computeDone();
    m_currentFixture = -1;
    m_currentRow = -1;
}

// ---- done state --------------------------------------------------------------------

void RDM_AutoIncrement::computeDone()
{
    const QList<AutoIncrementRow> &rows = m_run->autoIncrementRows();
    const QList<ApplyFixture> &fixtures = m_run->fixtures();
    const bool allRows = std::all_of(rows.cbegin(), rows.cend(), [](const AutoIncrementRow &r) { return r.done; });
    const bool allFixtures =
        std::all_of(fixtures.cbegin(), fixtures.cend(), [](const ApplyFixture &f) { return f.done; });
    m_doneStatus = allRows || allFixtures;
    emit doneStatusChanged();
}

void RDM_AutoIncrement::checkDoneStatus()
{
    if (m_run && !m_run->fixtures().isEmpty())
        computeDone();
}

void RDM_AutoIncrement::refreshDoneState()
{
    QList<AutoIncrementRow> &rows = m_run->autoIncrementRows();
    for (int row = 0; row < rows.size(); ++row) {
        AutoIncrementRow &r = rows[row];
        r.modelProgress = r.labelProgress = r.fixtureIdProgress = r.addressProgress = r.lastUsedProgress =
            r.universeProgress = r.ipProgress = 0;
        r.done = m_writtenByDropped.contains(row);
        emit dataChanged(index(row, 7), index(row, 7), {ParameterValueRole});
    }
    for (const ApplyFixture &f : std::as_const(m_run->fixtures())) {
        if (f.done && validRow(f.row)) {
            rows[f.row].done = true;
            emit dataChanged(index(f.row, 7), index(f.row, 7), {ParameterValueRole});
        }
    }
    // The current fixture's bar is drawn again from its stored progress.
    if (validFixture(m_currentFixture) && validRow(m_currentRow)) {
        drawProgress(m_currentRow, m_run->fixtures()[m_currentFixture].progress);
        emit dataChanged(index(m_currentRow, 0), index(m_currentRow, 6), {ProgressValueRole});
    }
}

int RDM_AutoIncrement::fixtureOfRow(int row) const
{
    const QList<ApplyFixture> &fixtures = m_run->fixtures();
    for (int i = 0; i < fixtures.size(); ++i)
        if (fixtures[i].row == row)
            return i;
    return -1;
}

int RDM_AutoIncrement::firstHeldRowFixture() const
{
    for (int row = 0; row < m_run->autoIncrementRows().size(); ++row)
        if (const int fixture = fixtureOfRow(row); fixture >= 0)
            return fixture;
    return -1;
}

void RDM_AutoIncrement::clearExisitngShowFixtureIdx(int row)
{
    for (ApplyFixture &f : m_run->fixtures()) {
        if (f.row == row) {
            f.done = false;
            f.row = -1;
            f.progress = 0;
            return;
        }
    }
}

void RDM_AutoIncrement::deselectAllCellsInTable()
{
    QList<AutoIncrementRow> &rows = m_run->autoIncrementRows();
    for (AutoIncrementRow &r : rows)
        r.selected = false;
    if (!rows.isEmpty())
        emit dataChanged(index(0, 0), index(int(rows.size()) - 1, kColumnCount - 1), {SelectionRole});
}

void RDM_AutoIncrement::onUpdateModel()
{
    beginResetModel();
    m_writtenByDropped.clear();
    endResetModel();
    if (!m_run->autoIncrementRows().isEmpty())
        setLastRowIndex(0);
}

void RDM_AutoIncrement::clearAutoChkBuffer()
{
    if (busy("clear"))
        return;
    m_identifyTimer->stop();
    beginResetModel();
    m_run->autoIncrementRows().clear();
    m_run->fixtures().clear();
    m_writtenByDropped.clear();
    m_currentFixture = -1;
    m_currentRow = -1;
    endResetModel();
}

// ---- widths ------------------------------------------------------------------------

int RDM_AutoIncrement::getColumnWidth(int column) const
{
    if (column < 0 || column >= kColumnCount || !m_run
        || !m_run->autoIncrementColumns().contains(titles()[column]))
        return 0;
    return widths().width(column);
}
