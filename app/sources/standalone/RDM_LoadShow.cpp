/*
 * Loads the fixtures of a saved show into the physical fixtures of the editor, one at a time,
 * either from a click on a show row or as an automatic run over stored links. Each load goes
 * through label, fixture ID and DMX mode in that order and then the scenes. A value the fixture
 * already holds is skipped; another is sent and waits for onModifiedList to confirm it,
 * onNotSentStep to report a failure, or the timer to ask for a re-send. One pending step, one
 * current fixture and one current show row are shared by all of this, so a handler must close its
 * step before it starts the next.
 */
#include "standalone/RDM_LoadShow.h"

#include <algorithm>
#include <vector>

#include "LogMacros.h"
#include "rdm/table/RDM_ParameterEditRules.h"
#include "standalone/RDM_SelectTableModel.h"
#include "standalone/StandAlone_ShowModelLookup.h"
#include "standalone/StandAlone_Commands.h"
#include "rdm/records/RDM_Pid.h"
#include "rdm/transport/RDM_NackReason.h"
#include "utility/StoreIfChanged.h"

namespace RDM_LoadShowDetail {
// These three texts go out with the Re-Send question in askResend and come back as the argument of
// resendColumn, which compares them exactly. Both directions use the same constants, so a changed
// text must also suit whatever shows the question and returns the answer.
const QString kLoadShowLabel = QStringLiteral("Label");
const QString kLoadShowFixtureId = QStringLiteral("Fixture ID");
const QString kLoadShowMode = QStringLiteral("Mode");
// The progress bar spans columns 0 to 3, a quarter of the load each; column 4 holds the Done mark.
constexpr int kLoadShowProgressColumns = 4;
} // namespace RDM_LoadShowDetail

using namespace RDM_LoadShowDetail;

RDM_LoadShow::RDM_LoadShow(RDM_SelectTableModel *partner, StandAlone_EditorSeam editor,
                           StandAlone_ShowTimings timings, QObject *parent)
    : ColumnWidthTableModel({QStringLiteral("Model"), QStringLiteral("Label"), QStringLiteral("Fixture ID"),
                             QStringLiteral("Mode"), QStringLiteral("Done")},
                            QStringLiteral("LOADSHOW_Width-"), {200, 110, 148, 195, 80}, {0, 1, 2, 3, 4}, parent)
    , m_partner(partner)
    , m_editor(std::move(editor))
    , m_timings(timings)
{
    // One question per step: the timer runs out once and stays off until the next step starts it.
    // The identify timer is not single-shot, but resentIdentify stops and restarts it itself.
    m_ackTimer.setSingleShot(true);
    connect(&m_identifyTimer, &QTimer::timeout, this, &RDM_LoadShow::resentIdentify);
    connect(&m_ackTimer, &QTimer::timeout, this, &RDM_LoadShow::ackTimeout);
    // The acknowledgement timer is started and stopped through a signal to this same object. A
    // QTimer may only be started or stopped in its own thread, and an automatic connection queues
    // the call there when the emit comes from another one.
    connect(this, &RDM_LoadShow::emitAckTimer, this, &RDM_LoadShow::ackTimerHandle, Qt::UniqueConnection);
}

RDM_LoadShow::~RDM_LoadShow() = default;

// Sending and comparing both use this cut form. If the full show label were compared, a label too
// long for the fixture would look different from what it holds after every load, and would be
// taken for a refusal or an outside change.
QString RDM_LoadShow::sentLabel(const QString &label)
{
    return QString::fromUtf8(RDM_ParameterEditRules::cutUtf8(label.toUtf8(), RDM_ParameterEditRules::kLabelBytes));
}

QString RDM_LoadShow::stepText(Step step)
{
    switch (step) {
    case Step::Label:
        return kLoadShowLabel;
    case Step::FixtureId:
        return kLoadShowFixtureId;
    case Step::Mode:
        return kLoadShowMode;
    case Step::None:
        break;
    }
    // The empty text for no step is relied on by askResend, which asks nothing when it gets it.
    return QString();
}

// ---- rows and cells ----------------------------------------------------------------

bool RDM_LoadShow::isPhysicalRow(int row) const
{
    return row >= 0 && row < physical().size();
}

bool RDM_LoadShow::isShowRow(int row) const
{
    return m_partner && row >= 0 && row < m_partner->showFixtureCount();
}

// The current fixture is found by UID and sub-device, not by row, because rows shift when fixtures
// come and go. The result is a copy: later changes through editCurrent do not show in it, so
// callers read it again where they need new values.
std::optional<RDM_ConfigParameters> RDM_LoadShow::currentPhysical() const
{
    if (!m_currentKey)
        return std::nullopt;
    for (const RDM_ConfigParameters &r : physical()) {
        if (r.devUID.value == m_currentKey->first && r.subDevice == m_currentKey->second)
            return r;
    }
    return std::nullopt;
}

// Besides returning the row this brings m_currentPhyRow up to date, so some callers use it for
// that effect alone. If the current fixture stood at row 2 and the fixture at row 0 was removed,
// it returns 1 and stores 1.
int RDM_LoadShow::currentRow()
{
    int row = -1;
    if (m_currentKey) {
        const QList<RDM_ConfigParameters> fixtures = physical();
        for (int i = 0; i < fixtures.size(); ++i) {
            if (fixtures.at(i).devUID.value == m_currentKey->first && fixtures.at(i).subDevice == m_currentKey->second)
                row = i;
        }
        // A fixture that has left the list is given up for good: the stored row becomes -1 as
        // well, so the next call cannot take over whichever fixture moved into the old row.
        if (row < 0)
            m_currentKey.reset();
    } else if (isPhysicalRow(m_currentPhyRow)) {
        // A row set before its fixture was there: the fixture now at it.
        row = m_currentPhyRow;
        const RDM_ConfigParameters r = physical().at(row);
        m_currentKey = qMakePair(r.devUID.value, r.subDevice);
    } else {
        // No fixture is held and the stored row is outside the list: it is returned unchanged, so
        // a row set before its fixture arrived is kept until the fixture is there.
        return m_currentPhyRow;
    }
    storeIfChanged(this, m_currentPhyRow, row, &RDM_LoadShow::lastRowChanged);
    return row;
}

// Changes the list entry itself, while currentPhysical only gives copies. The reference passed to
// `fn` belongs to the list being edited and must not be kept after the call. Without a current
// fixture nothing happens.
void RDM_LoadShow::editCurrent(const std::function<void(RDM_ConfigParameters &)> &fn)
{
    if (!m_currentKey)
        return;
    const QPair<qlonglong, ushort> key = *m_currentKey;
    m_editor.edit([&](QList<RDM_ConfigParameters> &fixtures, StandAlone_SceneStore &) {
        for (RDM_ConfigParameters &r : fixtures) {
            if (r.devUID.value == key.first && r.subDevice == key.second)
                fn(r);
        }
    });
}

StandAlone_ShowFixture RDM_LoadShow::showFixture(int row) const
{
    const QList<StandAlone_ShowFixture> show = m_partner ? m_partner->showFixtures() : QList<StandAlone_ShowFixture>();
    // A row outside the list gives a default fixture rather than an error, so callers that must
    // tell the difference check isShowRow first.
    return row >= 0 && row < show.size() ? show.at(row) : StandAlone_ShowFixture();
}

void RDM_LoadShow::editShowFixture(int row, const std::function<void(StandAlone_ShowFixture &)> &fn)
{
    if (!m_partner)
        return;
    m_partner->withShowFixtures([&](QList<StandAlone_ShowFixture> &show) {
        // The range is tested inside the access, against the list as it is at that moment; a test
        // made beforehand could be out of date by the time the entry is changed.
        if (row >= 0 && row < show.size())
            fn(show[row]);
    });
}

void RDM_LoadShow::editPhysical(int row, const std::function<void(RDM_ConfigParameters &)> &fn)
{
    m_editor.edit([&](QList<RDM_ConfigParameters> &fixtures, StandAlone_SceneStore &) {
        if (row >= 0 && row < fixtures.size())
            fn(fixtures[row]);
    });
}

int RDM_LoadShow::rowCount(const QModelIndex &parent) const
{
    // m_rows is the number of rows the views have been told of, kept apart from the length of the
    // partner's show list. The two can differ until onUpdateModel runs, which is why data() checks
    // the row against both.
    return parent.isValid() ? 0 : m_rows;
}

QHash<int, QByteArray> RDM_LoadShow::roleNames() const
{
    return {{ParameterValueRole, "parameterValue"},
            {SelectionRole, "selection"},
            {SupportRole, "support"},
            {ProgressRole, "progressValue"}};
}

QVariant RDM_LoadShow::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows || !isShowRow(index.row()))
        return QVariant();
    const StandAlone_ShowFixture f = showFixture(index.row());
    switch (role) {
    case ParameterValueRole:
        switch (index.column()) {
        case 0:
            return f.modelName;
        case 1:
            return f.label;
        case 2:
            return int(f.fixtureId);
        case 3:
            // DMX modes count from 1 and the list from 0: mode 2 reads entry 1. Mode 0, or a mode
            // beyond the list, shows an empty text.
            return f.mode >= 1 && f.mode <= f.modeDescriptions.size() ? f.modeDescriptions.at(f.mode - 1) : QString();
        case 4:
            return f.done;
        default:
            return QVariant();
        }
    case SelectionRole:
        return f.selected;
    case SupportRole:
        return f.supported;
    case ProgressRole: {
        if (index.column() >= kLoadShowProgressColumns)
            return QVariant();
        // Bars are given only for the show row linked to the current physical fixture. Other rows
        // return no value, whatever progress is stored in them.
        const std::optional<RDM_ConfigParameters> current = currentPhysical();
        if (!current || current->showFixtureIndex != index.row())
            return QVariant();
        return f.progress.at(size_t(index.column()));
    }
    default:
        return QVariant();
    }
}

void RDM_LoadShow::repaint(int row, int firstColumn, int lastColumn, int role)
{
    if (row >= 0 && row < m_rows)
        emit dataChanged(index(row, firstColumn), index(row, lastColumn), {role});
}

// Joins neighbouring rows into one signal each, so `rows` must be ascending. With rows 2, 3, 4 and
// 8 the views get two signals, 2 to 4 and 8. If the views know only 4 rows, the first is shortened
// to 2 to 3 and the second is dropped.
void RDM_LoadShow::tellRows(const QList<int> &rows, int firstColumn, int lastColumn, int role)
{
    for (qsizetype k = 0; k < rows.size();) {
        qsizetype last = k;
        while (last + 1 < rows.size() && rows.at(last + 1) == rows.at(last) + 1)
            ++last;
        const int from = rows.at(k);
        const int to = std::min(rows.at(last), m_rows - 1);
        if (from >= 0 && from <= to)
            emit dataChanged(index(from, firstColumn), index(to, lastColumn), {role});
        k = last + 1;
    }
}

// Rows are taken out and put back between the matching begin and end calls, with m_rows changed
// inside each pair, so rowCount agrees with what the views have been told at each step. A new show
// also means that no fixture is current any more.
void RDM_LoadShow::onUpdateModel()
{
    if (m_rows > 0) {
        beginRemoveRows(QModelIndex(), 0, m_rows - 1);
        m_rows = 0;
        endRemoveRows();
    }
    const int count = m_partner ? m_partner->showFixtureCount() : 0;
    for (int r = 0; r < count; ++r) {
        beginInsertRows(QModelIndex(), m_rows, m_rows);
        ++m_rows;
        endInsertRows();
    }
    m_currentKey.reset();
    if (m_currentPhyRow != -1) {
        m_currentPhyRow = -1;
        emit lastRowChanged();
    }
}

// ---- the physical fixtures ---------------------------------------------------------

bool RDM_LoadShow::isGDTFAvailable() const
{
    const std::optional<RDM_ConfigParameters> current = currentPhysical();
    return current && current->gdtfLink.value.gdtfAvailable != 0;
}

void RDM_LoadShow::setLastRowIndex(int row)
{
    const QList<RDM_ConfigParameters> fixtures = physical();
    if (row >= 0 && row < fixtures.size())
        m_currentKey = qMakePair(fixtures.at(row).devUID.value, fixtures.at(row).subDevice);
    else
        m_currentKey.reset();
    // The row is stored even when no fixture stands there. The key is empty then, and currentRow
    // takes the fixture that later appears at that row.
    storeIfChanged(this, m_currentPhyRow, row, &RDM_LoadShow::lastRowChanged);
}

void RDM_LoadShow::send(const RDM_ConfigParameters &target, quint16 heldPid, const QByteArray &data)
{
    SetRDMParameter p;
    p.pid = heldPid;
    // Data longer than the parameter's buffer is cut, and the length sent is the cut one. Nothing
    // is awaited here: the steps learn the outcome from onModifiedList, onNotSentStep or the
    // timer.
    const qsizetype n = std::min<qsizetype>(data.size(), SetRDMParameter::kDataSize);
    std::copy(data.cbegin(), data.cbegin() + n, p.data.begin());
    p.length = quint8(n);
    p.addTarget(target.devUID.value, target.subDevice, target.connectionType);
    emit setRDMParameter(p);
}

void RDM_LoadShow::sendIdentify(int physRow, bool on)
{
    const QList<RDM_ConfigParameters> fixtures = physical();
    if (physRow < 0 || physRow >= fixtures.size())
        return;
    // The support marks are worked out from the current fixture, not from physRow, so moveTo makes
    // the new fixture current before it lights it.
    if (on)
        updateSupport();
    send(fixtures.at(physRow), RDM_Pid::held(RDM_Pid::IDENTIFY_DEVICE), QByteArray(1, on ? 1 : 0));
}

void RDM_LoadShow::updateSupport()
{
    const std::optional<RDM_ConfigParameters> current = currentPhysical();
    if (!current || !m_partner)
        return;
    const quint16 model = current->deviceModelId.value;
    // The changed rows are collected during the access and told after it, because a view that
    // answers the signal reads the show list again through data().
    QList<int> changed;
    m_partner->withShowFixtures([&](QList<StandAlone_ShowFixture> &show) {
        for (qsizetype r = 0; r < show.size(); ++r) {
            StandAlone_ShowFixture &f = show[r];
            const bool supported = f.deviceModelId == model;
            if (f.supported != supported)
                changed.append(int(r));
            f.supported = supported;
        }
    });
    tellRows(changed, 0, kColumnCount - 1, SupportRole);
}

void RDM_LoadShow::resentIdentify()
{
    m_identifyTimer.stop();
    // The call in the condition must come first: it brings m_currentPhyRow up to date, and the
    // next line uses that field to pick the fixture.
    if (isPhysicalRow(currentRow()))
        sendIdentify(m_currentPhyRow, true);
    // Started again only after the send, so the full interval lies between one identify and the
    // next, and restarted even with no current fixture.
    m_identifyTimer.start(m_timings.identifyMs);
}

void RDM_LoadShow::leaveCurrentFixture()
{
    const std::optional<RDM_ConfigParameters> current = currentPhysical();
    if (!current)
        return;
    sendIdentify(currentRow(), false);
    // During an automatic run, or while one waits for the Re-Send answer, the step stays open,
    // because the run itself decides what becomes of it.
    if (m_pending != Step::None && !m_autoLoading && !m_interrupted) {
        // By hand the user moved on: the step waiting for this fixture is dropped, the
        // fixture stays not loaded, and no later change of another fixture confirms it.
        LOG_INFO("Show loading: the", stepText(m_pending), "step of the fixture left is dropped");
        m_pending = Step::None;
        emit emitAckTimer(false);
    }
    m_currentShowRow = current->showFixtureIndex;
    // Emptying the bars below also writes 0 into the fixture's showValue. The old value is kept
    // and written back, so that moveTo can draw the same progress again when the user returns to
    // this fixture.
    const qint32 kept = current->showValue;
    setProgressBar(0, true);
    editCurrent([kept](RDM_ConfigParameters &r) { r.showValue = kept; });
}

void RDM_LoadShow::moveTo(int row, bool refresh)
{
    // The fixture is made current first because the calls below act on the current fixture. Its
    // linked show row is set next, since setProgressBar draws on m_currentShowRow. A row without a
    // fixture ends here with nothing current.
    setLastRowIndex(row);
    const std::optional<RDM_ConfigParameters> current = currentPhysical();
    if (!current)
        return;
    m_currentShowRow = current->showFixtureIndex;
    setProgressBar(current->showValue, true);
    sendIdentify(m_currentPhyRow, true);
    if (refresh)
        refreshDoneState();
}

void RDM_LoadShow::setCurrentPhyFixture(int row)
{
    leaveCurrentFixture();
    moveTo(row, true);
}

void RDM_LoadShow::prevFixture()
{
    stepFixture(-1);
}

void RDM_LoadShow::nextFixture()
{
    stepFixture(1);
}

void RDM_LoadShow::stepFixture(int step)
{
    if (!m_partner) {
        LOG_WARN("m_rdmSelectObjPtr is null; aborting.");
        return;
    }
    leaveCurrentFixture();
    const int count = int(physical().size());
    // Steps wrap around at both ends: with 3 fixtures, forward from row 2 gives 3 and so row 0,
    // and back from row 0 gives -1 and so row 2. With no current fixture the row is -1, so forward
    // starts at the first and back at the last.
    int row = currentRow() + step;
    if (row < 0)
        row = count - 1;
    else if (row >= count)
        row = 0;
    if (step > 0)
        LOG_INFO("nextFixture ", row, count);
    moveTo(count > 0 ? row : -1, false);
}

void RDM_LoadShow::ignoreFixture()
{
    const std::optional<RDM_ConfigParameters> ignored = currentPhysical();
    if (!ignored)
        return;
    // Stopped while the list changes, so no repeated identify falls between the move and the
    // removal; it is started again below only if fixtures remain.
    m_identifyTimer.stop();
    // The neighbour becomes current; held by fixture, it keeps its place as the
    // ignored one leaves.
    if (currentRow() != 0 || physical().size() == 1)
        prevFixture();
    else
        nextFixture();
    // The editor may supply its own way to remove a fixture. Without one only the matching list
    // entry is removed, by UID and sub-device, since the move above may have changed what is
    // current.
    if (m_editor.removeEditorFixture) {
        m_editor.removeEditorFixture(ignored->devUID.value, ignored->subDevice);
    } else {
        m_editor.edit([&](QList<RDM_ConfigParameters> &fixtures, StandAlone_SceneStore &) {
            fixtures.removeIf([&](const RDM_ConfigParameters &r) {
                return r.devUID.value == ignored->devUID.value && r.subDevice == ignored->subDevice;
            });
        });
    }
    // Called for its effect: the rows below the removed fixture have moved up, and the stored row
    // must follow the neighbour. Ignoring row 0 of three makes row 1 current, and that fixture is
    // at row 0 now.
    currentRow();
    if (!physical().isEmpty())
        m_identifyTimer.start(m_timings.identifyMs);
    else
        setLastRowIndex(-1);
    refreshDoneState();
    checkDoneStatus();
}

void RDM_LoadShow::deselectAllCellsInTable()
{
    if (!m_partner)
        return;
    QList<int> changed;
    m_partner->withShowFixtures([&changed](QList<StandAlone_ShowFixture> &show) {
        for (qsizetype r = 0; r < show.size(); ++r) {
            if (std::as_const(show).at(r).selected)
                changed.append(int(r));
            show[r].selected = false;
        }
    });
    tellRows(changed, 0, kColumnCount - 1, SelectionRole);
}

void RDM_LoadShow::clickedOnCell(int row)
{
    if (!isShowRow(row) || row >= m_rows)
        return;
    // The old selection goes first, so that exactly the clicked row ends up selected. The click
    // then starts loading that show fixture into the current physical one at once.
    deselectAllCellsInTable();
    editShowFixture(row, [](StandAlone_ShowFixture &f) { f.selected = true; });
    repaint(row, 0, kColumnCount - 1, SelectionRole);
    updateShowDataToFixture(row);
}

// ---- loading one fixture -----------------------------------------------------------

void RDM_LoadShow::ackTimerHandle(bool flag)
{
    // Starting a running timer restarts it, so each step gets the full waiting time however long
    // the one before it took.
    if (flag)
        m_ackTimer.start(m_timings.acknowledgementMs);
    else
        m_ackTimer.stop();
}

void RDM_LoadShow::updateShowDataToFixture(int row)
{
    LOG_INFO(Q_FUNC_INFO, row, m_partner ? m_partner->showFixtureCount() : 0, currentRow(), physical().size());
    if (!isShowRow(row) || !currentPhysical())
        return;
    // The link is set before any progress is drawn, since data() shows bars only on the linked
    // row. Clearing the load state makes refreshDoneState leave the row without its Done mark
    // until this load has finished.
    editCurrent([row](RDM_ConfigParameters &r) {
        r.showFixtureIndex = row;
        r.showLoadState = 0;
    });
    // The scenes of the earlier load are stale now.
    m_editor.edit([](QList<RDM_ConfigParameters> &, StandAlone_SceneStore &store) { store.clear(); });
    m_currentShowRow = row;
    setProgressBar(0);
    refreshDoneState();
    checkDoneStatus();
    // Comes after refreshDoneState, which empties the stored bars of the show rows. 10 percent
    // fills the first column to 40, as 10 is 40 percent of that column's 25.
    setProgressBar(10);
    sendLabelStep(false);
}

std::optional<RDM_LoadShow::StepTarget> RDM_LoadShow::startStep(int progress, Step step)
{
    const std::optional<RDM_ConfigParameters> current = currentPhysical();
    if (!current || !isShowRow(m_currentShowRow))
        return std::nullopt;
    if (progress >= 0)
        setProgressBar(progress);
    // The step is pending and its timer running before finishStep knows whether anything must be
    // sent. If the fixture already holds the value, the next step overwrites both, and loadStep
    // ends them. The fixture is copied so it can still be named if it disconnects meanwhile.
    m_pending = step;
    m_stepFixture = *current;
    emit emitAckTimer(true);
    return StepTarget{*current, showFixture(m_currentShowRow)};
}

// The table is the order of the load. When the fixture already holds the values, the steps call
// each other without a wait, through loadStep and, in an automatic run, on into the next link.
// State read after this call may belong to another fixture, so callers return straight after it.
void RDM_LoadShow::stepAfter(Step step)
{
    using StepCall = void (RDM_LoadShow::*)();
    static constexpr std::pair<Step, StepCall> kNext[] = {{Step::Label, &RDM_LoadShow::fixtureIdStep},
                                                          {Step::FixtureId, &RDM_LoadShow::modeStep},
                                                          {Step::Mode, &RDM_LoadShow::loadStep}};
    for (const auto &[done, next] : kNext) {
        if (done == step)
            (this->*next)();
    }
}

void RDM_LoadShow::finishStep(const RDM_ConfigParameters &current, bool holds, int progress, const char *skipLine,
                              Step step, quint16 wirePid, const std::optional<QByteArray> &data)
{
    // Nothing is sent for a value the fixture already holds, and no answer would follow to move
    // the load on, so the next step is called from here.
    if (holds) {
        if (progress >= 0)
            setProgressBar(progress);
        LOG_INFO(skipLine);
        stepAfter(step);
        return;
    }
    if (data)
        send(current, RDM_Pid::held(wirePid), *data);
    if (progress >= 0)
        setProgressBar(progress);
}

void RDM_LoadShow::sendLabelStep(bool resend)
{
    // A negative progress leaves the bar alone, so a label sent again does not redraw what the
    // first attempt showed.
    const std::optional<StepTarget> target = startStep(-1, Step::Label);
    if (!target)
        return;
    // An RDM label holds 32 bytes: a longer one from a show file is cut at a character.
    m_sentLabel = sentLabel(target->show.label);
    finishStep(target->current, m_sentLabel == target->current.label.value, resend ? -1 : 20,
               "Bypassing Label data and not sending to fixture(s)", Step::Label, RDM_Pid::DEVICE_LABEL,
               m_sentLabel.toUtf8());
}

void RDM_LoadShow::fixtureIdStep()
{
    const std::optional<StepTarget> target = startStep(30, Step::FixtureId);
    if (!target)
        return;
    // Remembered because onModifiedList compares the fixture's answer with what was sent, not with
    // the show row.
    m_sentFixtureId = target->show.fixtureId;
    // The high byte goes first, as RDM orders its 16-bit values: ID 300 is 0x012C and is sent as
    // 0x01, 0x2C.
    const char id[] = {char(m_sentFixtureId >> 8), char(m_sentFixtureId & 0xFF)};
    finishStep(target->current, target->current.fixtureId.value == m_sentFixtureId, 40,
               "Bypassing Fixture data and not sending to fixture(s)", Step::FixtureId, RDM_Pid::FIXTURE_ID,
               QByteArray(id, 2));
}

void RDM_LoadShow::modeStep()
{
    const std::optional<StepTarget> target = startStep(50, Step::Mode);
    if (!target)
        return;
    const StandAlone_ShowFixture &show = target->show;
    m_sentMode = show.mode;
    const PersonalityInfo &modes = target->current.personality.value;
    if (modes.current != show.mode) {
        // The fixture's own mode list says whether it has the show's mode; without one,
        // the show's list of the model's modes does (none when the model was not known,
        // and the fixture's answer decides). A mode it lacks is never sent: no
        // confirmation could come, and the user is told which mode at once.
        const bool showKnowsModes = show.modeDescriptions != QStringList{StandAlone_ShowModelLookup::kUnknown};
        // -1 means that nothing is known about the modes, and the test is skipped. A fixture with
        // 4 modes and a show asking for mode 6 stops here; with -1 mode 6 is sent and the fixture
        // decides.
        const int known = modes.count > 0 ? modes.count : showKnowsModes ? int(show.modeDescriptions.size()) : -1;
        if (known >= 0 && (show.mode < 1 || show.mode > known)) {
            const QString name = show.mode >= 1 && show.mode <= show.modeDescriptions.size()
                                     ? show.modeDescriptions.at(show.mode - 1)
                                     : QString::number(show.mode);
            // The step is closed before notLoaded is called: in an automatic run that call starts
            // the next fixture's steps, and clearing the pending step or the timer afterwards
            // would wipe out theirs.
            m_pending = Step::None;
            emit emitAckTimer(false);
            notLoaded(target->current, modes.count > 0
                                           ? QStringLiteral("the show's DMX mode %1 is not one of its %2 DMX modes")
                                                 .arg(name)
                                                 .arg(modes.count)
                                           : QStringLiteral("the show's DMX mode %1 is not among its known DMX modes")
                                                 .arg(name));
            return;
        }
    }
    finishStep(target->current, modes.current == show.mode, 55, "Bypassing Mode data and not sending to fixture(s)",
               Step::Mode, RDM_Pid::DMX_PERSONALITY, QByteArray(1, char(show.mode)));
}

void RDM_LoadShow::loadStep()
{
    const std::optional<RDM_ConfigParameters> current = currentPhysical();
    if (!current || !isShowRow(m_currentShowRow))
        return;
    // No confirmation is awaited from here on, since the scene load returns its result directly.
    // This must come before the exits below, because both can start the next fixture.
    m_pending = Step::None;
    emit emitAckTimer(false);
    if (current->personality.value.footprint == 0) {
        setProgressBar(60);
        notLoaded(*current, QStringLiteral("its DMX mode has no channels"));
        return;
    }
    setProgressBar(70);
    QString why;
    // A loader that is not set counts as a failed load. The reason it leaves in `why` is shown to
    // the user, and the general text is used only when it leaves none.
    if (!m_editor.loadThread || !m_editor.loadThread(currentRow(), m_currentShowRow, &why)) {
        notLoaded(*current, why.isEmpty() ? QStringLiteral("its scenes could not be loaded") : why);
        return;
    }
    setProgressBar(100);
    // Counted after the 100 percent has been drawn, because setProgressBar adds the current
    // fixture's share to the loaded ones. Of 4 links the first one done gives 100 / 4 = 25
    // percent; counted earlier it would give 200 / 4 = 50.
    if (m_autoLoading)
        ++m_loadedInRun;
    editShowFixture(m_currentShowRow, [](StandAlone_ShowFixture &f) { f.done = true; });
    // This load state is the lasting record. refreshDoneState clears the Done marks and sets them
    // again from it, so a mark on the show row alone would be lost at the next refresh.
    editCurrent([](RDM_ConfigParameters &r) { r.showLoadState = 1; });
    repaint(m_currentShowRow, 4, 4, ParameterValueRole);
    fixtureDone();
}

void RDM_LoadShow::noteNotLoaded(const RDM_ConfigParameters &fixture, const QString &why)
{
    const QString entry = StandAlone_Commands::fixtureText(fixture) + QStringLiteral(": ") + why;
    LOG_WARN("Show not loaded into", entry);
    m_notLoaded.append(entry);
}

void RDM_LoadShow::notLoaded(const RDM_ConfigParameters &fixture, const QString &why)
{
    noteNotLoaded(fixture, why);
    // By hand the user sees it at once and picks another row or IGNORE; automatic
    // loading goes on with the next link and tells all of them when it ends, in one
    // message rather than one hiding the other.
    if (m_autoLoading)
        fixtureDone();
    else
        reportNotLoaded();
}

void RDM_LoadShow::reportNotLoaded()
{
    if (m_notLoaded.isEmpty())
        return;
    const QString text =
        QStringLiteral("The show could not be loaded into fixture(s) %1.").arg(m_notLoaded.join(QStringLiteral("; ")));
    // Emptied before the message goes out, so entries noted after this point belong to the next
    // message.
    m_notLoaded.clear();
    if (m_partner)
        emit m_partner->emitCreateEditFailedMessage(text);
}

void RDM_LoadShow::noteGone(const QList<QPair<qlonglong, ushort>> &gone)
{
    for (const auto &key : gone) {
        // A fixture that has gone is no longer in the editor's list, so its details come from the
        // copy taken when the run began. If it is not there either, the entry carries only its UID
        // and sub-device.
        RDM_ConfigParameters fixture;
        fixture.devUID.value = key.first;
        fixture.subDevice = key.second;
        for (const RDM_ConfigParameters &r : std::as_const(m_runFixtures)) {
            if (r.devUID.value == key.first && r.subDevice == key.second)
                fixture = r;
        }
        noteNotLoaded(fixture, QStringLiteral("it was disconnected"));
    }
}

void RDM_LoadShow::fixtureDone()
{
    if (m_autoLoading) {
        // Links whose fixture is gone too: the next link names them, or ends the run.
        if (m_partner && !m_partner->showLinks().isEmpty()) {
            processAutoLink();
            return;
        }
        endAutomaticLoading();
        return;
    }
    // Loading by hand moves on to the next fixture, which then waits for the user's click.
    // Identify keeps repeating only while checkDoneStatus still finds something to load.
    nextFixture();
    checkDoneStatus();
    if (m_doneStatus)
        m_identifyTimer.stop();
    else if (!m_identifyTimer.isActive())
        m_identifyTimer.start(m_timings.identifyMs);
}

void RDM_LoadShow::endAutomaticLoading()
{
    LOG_INFO("****************************************************************");
    reportNotLoaded();
    if (m_editor.loadShowTableRefresh)
        m_editor.loadShowTableRefresh();
    // Called while m_autoLoading is still set, which makes onVisibleChanged skip the part that
    // clears the show list. The flag is dropped only afterwards; in the other order the show would
    // be gone at the end of the run.
    onVisibleChanged(false);
    m_autoLoading = false;
}

void RDM_LoadShow::askResend()
{
    const QString column = stepText(m_pending);
    if (column.isEmpty())
        return;
    // The run is paused, not ended: m_interrupted remembers it, so that resendColumn can take it
    // up again and cancelResend can end it. The pending step stays set, because the question is
    // about that step.
    if (m_autoLoading) {
        m_interrupted = true;
        m_autoLoading = false;
    }
    emit updateMsgToUI(QStringLiteral("Re-Send"), QString(), m_currentShowRow, currentRow(), column);
}

void RDM_LoadShow::onModifiedList(int row, int column)
{
    if (!isPhysicalRow(row))
        return;
    const RDM_ConfigParameters fixture = physical().at(row);
    // A loaded fixture's change counts whichever fixture is being loaded now.
    if (fixture.showLoadState != 0) {
        // A loaded fixture changed from outside: the show no longer holds for it.
        const int linked = fixture.showFixtureIndex;
        if (!isShowRow(linked))
            return;
        const StandAlone_ShowFixture show = showFixture(linked);
        // Columns 4, 5 and 6 of the editor are label, fixture ID and DMX mode. A mode change
        // counts only when the mode has channels, and the label is compared in its cut form, as it
        // was sent.
        const bool changed = (column == 6 && fixture.personality.value.footprint != 0
                              && fixture.personality.value.current != show.mode)
                             || (column == 5 && fixture.fixtureId.value != show.fixtureId)
                             || (column == 4 && fixture.label.value != sentLabel(show.label));
        if (changed) {
            editShowFixture(linked, [](StandAlone_ShowFixture &f) { f.done = false; });
            editPhysical(row, [](RDM_ConfigParameters &r) { r.showLoadState = 0; });
            repaint(linked, 4, 4, ParameterValueRole);
            emit updateMsgToUI(QStringLiteral("Overwrite"), QStringLiteral("DMX Mode Overwrited by outside/fixture"),
                               row, linked, QString());
        }
        refreshDoneState();
        checkDoneStatus();
        return;
    }
    // Only the fixture being loaded counts, wherever its row is now.
    const bool isCurrent = m_currentKey && fixture.devUID.value == m_currentKey->first
                           && fixture.subDevice == m_currentKey->second;
    if (!isCurrent || !isShowRow(m_currentShowRow))
        return;
    currentRow();
    const Step step = column == 4 ? Step::Label : column == 5 ? Step::FixtureId : column == 6 ? Step::Mode : Step::None;
    LOG_INFO(Q_FUNC_INFO, column, fixture.personality.value.footprint);
    // Only the value the load is waiting for moves it on. A label update that arrives while the
    // mode is pending is ignored and leaves the timer running.
    if (step == Step::None || step != m_pending)
        return;
    const bool holds = (step == Step::Label && fixture.label.value == m_sentLabel)
                       || (step == Step::FixtureId && fixture.fixtureId.value == m_sentFixtureId)
                       || (step == Step::Mode && fixture.personality.value.current == m_sentMode);
    // Stopped before the outcome is handled, because stepAfter starts the timer again for the next
    // step and a later stop would end that one.
    emit emitAckTimer(false);
    if (!holds) {
        // The fixture answered but kept another value: it refused.
        LOG_WARN("Show loading: the fixture did not take the", stepText(step));
        askResend();
        return;
    }
    stepAfter(step);
}

void RDM_LoadShow::onNotSentStep(int row, int column, int nack)
{
    if (!isPhysicalRow(row))
        return;
    const RDM_ConfigParameters fixture = physical().at(row);
    const bool isCurrent = m_currentKey && fixture.devUID.value == m_currentKey->first
                           && fixture.subDevice == m_currentKey->second;
    const Step step = column == 4 ? Step::Label : column == 5 ? Step::FixtureId : column == 6 ? Step::Mode : Step::None;
    if (!isCurrent || step == Step::None || step != m_pending)
        return;
    const QString why = RDM_NackReason::outcomeReason(nack, 0);
    LOG_WARN("Show loading: the", stepText(step), why);
    // No Re-Send is offered here, unlike after a timeout: a reason is known, so the fixture is
    // recorded as not loaded. The step is closed first, since notLoaded may start the next
    // fixture.
    m_pending = Step::None;
    emit emitAckTimer(false);
    notLoaded(fixture, why);
}

bool RDM_LoadShow::passFixtureGoneMidStep()
{
    // Acts only in an automatic run with an open step whose fixture has left the list. True tells
    // the caller that the run has already moved on, so it must not touch the step any more.
    if (!m_autoLoading || m_pending == Step::None || currentPhysical())
        return false;
    // No Re-Send can reach it: waiting for one would hold the whole run.
    m_pending = Step::None;
    emit emitAckTimer(false);
    noteNotLoaded(m_stepFixture, QStringLiteral("it was disconnected"));
    fixtureDone();
    return true;
}

void RDM_LoadShow::ackTimeout()
{
    m_ackTimer.stop();
    if (passFixtureGoneMidStep())
        return;
    askResend();
}

void RDM_LoadShow::resendColumn(QString columnText)
{
    if (columnText != kLoadShowLabel && columnText != kLoadShowFixtureId && columnText != kLoadShowMode)
        return;
    // The run is resumed before the check for a lost fixture, because that check does nothing
    // unless m_autoLoading is set.
    if (m_interrupted) {
        m_autoLoading = true;
        m_interrupted = false;
    }
    if (passFixtureGoneMidStep())
        return;
    if (columnText == kLoadShowLabel)
        sendLabelStep(true);
    else if (columnText == kLoadShowFixtureId)
        fixtureIdStep();
    else
        modeStep();
}

void RDM_LoadShow::abandonRun(const QString &currentWhy, const QString &restWhy)
{
    m_interrupted = false;
    emit emitAckTimer(false);
    // Read before the pending step is cleared below: the current fixture is reported only if it
    // was still waiting for an answer, not if its load had ended.
    const bool stepWaiting = m_pending != Step::None;
    m_pending = Step::None;
    if (const std::optional<RDM_ConfigParameters> current = currentPhysical(); current && stepWaiting)
        noteNotLoaded(*current, currentWhy);
    const QList<RDM_ConfigParameters> fixtures = physical();
    int showRow = -1;
    int physRow = -1;
    QList<QPair<qlonglong, ushort>> gone;
    // Takes the remaining links one by one until none is left, which also empties the partner's
    // list. Links whose fixture has disconnected are gathered in `gone` and reported after the
    // loop with their own reason.
    while (m_partner && m_partner->takeFirstShowLink(showRow, physRow, &gone)) {
        if (physRow >= 0 && physRow < fixtures.size())
            noteNotLoaded(fixtures.at(physRow), restWhy);
    }
    noteGone(gone);
}

void RDM_LoadShow::cancelResend()
{
    if (!m_interrupted)
        return;
    // Worked out now because abandonRun clears the pending step, after which the text could no
    // longer name what was missing.
    const QString what = m_pending == Step::Label       ? QStringLiteral("label")
                         : m_pending == Step::FixtureId ? QStringLiteral("fixture ID")
                                                        : QStringLiteral("mode");
    // The progress dialog has no buttons, so this Cancel is the user's one way to stop
    // the loading: the links not reached are reported rather than loaded, where each
    // could ask Re-Send again.
    abandonRun(QStringLiteral("no confirmation of its %1").arg(what), QStringLiteral("the loading was cancelled"));
    // It ends as automatic loading ends, keeping the show for the refresh.
    m_autoLoading = true;
    endAutomaticLoading();
}

void RDM_LoadShow::stopLoading()
{
    if (!m_autoLoading && !m_interrupted && m_pending == Step::None)
        return;
    LOG_INFO("Show loading: RDM stopped while loading");
    m_identifyTimer.stop();
    const QString why = QStringLiteral("RDM was stopped");
    // Must run while a fixture is still current, so that the waiting one can be named; the current
    // fixture is let go only below.
    abandonRun(why, why);
    // No refresh: it would send to fixtures over links that are gone. No fixture is
    // current any more, so a late Re-Send has nothing to send to.
    m_autoLoading = false;
    setLastRowIndex(-1);
    m_currentShowRow = -1;
    reportNotLoaded();
}

// ---- automatic loading -------------------------------------------------------------

void RDM_LoadShow::configureAutoLink()
{
    LOG_INFO("****************************************************************");
    LOG_INFO(Q_FUNC_INFO, m_autoLoading);
    if (m_autoLoading || !m_partner)
        return;
    // Every link counts, also one whose fixture has gone since: it is named at the end.
    const int links = int(m_partner->showLinks().size());
    if (links == 0)
        return;
    m_autoLoading = true;
    // Fixed for the whole run as the divisor of the progress, while the link list shrinks with
    // each fixture taken.
    m_total = links;
    m_loadedInRun = 0;
    m_runPercent = 0;
    m_notLoaded.clear();
    m_runFixtures = physical();
    processAutoLink();
}

void RDM_LoadShow::processAutoLink()
{
    int showRow = -1;
    int physRow = -1;
    if (!m_partner)
        return;
    QList<QPair<qlonglong, ushort>> gone;
    const bool next = m_partner->takeFirstShowLink(showRow, physRow, &gone);
    // Noted before the run can end below, so that fixtures which disconnected are part of its
    // closing message.
    noteGone(gone);
    // No link left whose fixture is still there: the run ends here, never waits.
    if (!next) {
        endAutomaticLoading();
        return;
    }
    LOG_INFO(Q_FUNC_INFO, showRow, physRow);
    // The fixture loaded before may still identify (the window lit it, or a re-send fell
    // due while its link loaded): it goes dark as the run moves on by itself.
    if (const int lit = currentRow(); isPhysicalRow(lit) && lit != physRow)
        sendIdentify(lit, false);
    // updateShowDataToFixture loads into the current fixture and does nothing without one, so the
    // fixture must be made current first.
    setLastRowIndex(physRow);
    updateShowDataToFixture(showRow);
}

// ---- progress and done -------------------------------------------------------------

void RDM_LoadShow::setProgressBar(int percent, bool forceUpdate)
{
    if (!currentPhysical() || !isShowRow(m_currentShowRow))
        return;
    // 0 or a forced call starts the bar afresh; other calls can only raise it, so a step sent
    // again with a lower value leaves it where it was.
    if (percent == 0 || forceUpdate)
        m_lastPercent = 0;
    if (percent < m_lastPercent)
        return;
    if (percent <= 100) {
        // Columns before the current quarter are full and those after it empty. At 55 percent the
        // quarter is 2 and its value (55 - 50) / 25 = 20 percent, so the columns show 100, 100, 20
        // and 0. A boundary belongs to the lower quarter: 50 fills column 1.
        const int quarter = percent <= 25 ? 0 : percent <= 50 ? 1 : percent <= 75 ? 2 : 3;
        const int value = int(double(percent - quarter * 25) / 25.0 * 100.0);
        editShowFixture(m_currentShowRow, [&](StandAlone_ShowFixture &f) {
            for (int q = 0; q < kLoadShowProgressColumns; ++q)
                f.progress[size_t(q)] = q < quarter ? 100 : q > quarter ? 0 : value;
        });
    }
    // Kept with the fixture so that its bars can be drawn again after another fixture was current.
    editCurrent([percent](RDM_ConfigParameters &r) { r.showValue = percent; });
    if (m_autoLoading && m_partner && m_total > 0) {
        const int done = m_total - int(m_partner->showLinks().size());
        // The bar counts the fixtures loaded in full and the current one's share, and
        // never falls back: a fixture left not loaded keeps it below 100.
        const qint64 share = qMin<qint64>(qint64(m_loadedInRun) * 100 + qBound(0, percent, 100), qint64(m_total) * 100);
        // With 4 links, 2 loaded and the current one at 50, the share is 250 and the run stands at
        // 62 percent. Taking the larger value holds the bar still when a new fixture starts again
        // at 0.
        m_runPercent = qMax(m_runPercent, int(share / m_total));
        emit emitSceneFetchHeadMessage(QStringLiteral("Fixture(s) - %1/%2").arg(done).arg(m_total));
        emit emitSceneFetchMessage(QStringLiteral("Show(s) Loading - ( %1 / %2)").arg(done).arg(m_total),
                                   m_runPercent);
    }
    m_lastPercent = percent;
    repaint(m_currentShowRow, 0, kLoadShowProgressColumns - 1, ProgressRole);
}

void RDM_LoadShow::refreshDoneState()
{
    const bool hasCurrent = currentPhysical().has_value();
    // What each row showed, so that only the rows whose cells change are told: this
    // runs once per fixture applied, and every row told makes the page's sort and
    // filter proxy read that row again, over a show list of up to 65535 rows.
    std::vector<bool> wasDone;
    std::vector<bool> hadBars;
    const auto anyBar = [](const StandAlone_ShowFixture &f) {
        return std::any_of(f.progress.cbegin(), f.progress.cend(), [](int p) { return p != 0; });
    };
    if (m_partner) {
        m_partner->withShowFixtures([&](QList<StandAlone_ShowFixture> &show) {
            wasDone.reserve(size_t(show.size()));
            hadBars.reserve(size_t(show.size()));
            for (StandAlone_ShowFixture &f : show) {
                hadBars.push_back(anyBar(f));
                // Bars are emptied only when there is a current fixture. The Done marks are
                // cleared either way and rebuilt below from the fixtures' load states.
                if (hasCurrent)
                    f.progress.fill(0);
                wasDone.push_back(f.done);
                f.done = false;
            }
        });
    }
    // The current fixture's cells are redrawn once, before the first Done mark: the
    // same for every loaded fixture, they would otherwise cost a walk of the editor and
    // a progress message per loaded fixture, each time a fixture is applied.
    const std::optional<RDM_ConfigParameters> current = currentPhysical();
    bool redrawn = false;
    const QList<RDM_ConfigParameters> fixtures = physical();
    for (const RDM_ConfigParameters &r : fixtures) {
        if (r.showLoadState == 0 || !isShowRow(r.showFixtureIndex))
            continue;
        if (current && !redrawn) {
            setProgressBar(current->showValue, true);
            redrawn = true;
        }
        editShowFixture(r.showFixtureIndex, [](StandAlone_ShowFixture &f) { f.done = true; });
    }
    // Bars show on the current fixture's row only, from the row's stored bars: a row
    // may change its bars when it held bars before or holds them now, or is the current
    // fixture's now or was at the last redraw.
    const int barsRow = current ? current->showFixtureIndex : -1;
    QList<int> doneChanged;
    QList<int> barsChanged;
    if (m_partner) {
        m_partner->withShowFixtures([&](QList<StandAlone_ShowFixture> &show) {
            // The show list may have changed length since the first access, and the views may know
            // fewer rows. Only rows covered by the earlier record, the list and the views can be
            // compared and told.
            const qsizetype rows = std::min<qsizetype>({show.size(), qsizetype(wasDone.size()), m_rows});
            for (qsizetype r = 0; r < rows; ++r) {
                const StandAlone_ShowFixture &f = std::as_const(show).at(r);
                if (f.done != wasDone[size_t(r)])
                    doneChanged.append(int(r));
                if (hadBars[size_t(r)] || anyBar(f) || r == barsRow || r == m_barsRow)
                    barsChanged.append(int(r));
            }
        });
    }
    // Remembered so that the next refresh also tells the row the bars are leaving, even if its
    // stored values were zero both times.
    m_barsRow = barsRow;
    tellRows(barsChanged, 0, kLoadShowProgressColumns - 1, ProgressRole);
    tellRows(doneChanged, 4, 4, ParameterValueRole);
}

void RDM_LoadShow::checkDoneStatus()
{
    const QList<RDM_ConfigParameters> fixtures = physical();
    if (fixtures.isEmpty())
        return;
    const QList<StandAlone_ShowFixture> show = m_partner ? m_partner->showFixtures() : QList<StandAlone_ShowFixture>();
    const bool allShown = !show.isEmpty()
                          && std::all_of(show.cbegin(), show.cend(), [](const StandAlone_ShowFixture &f) { return f.done; });
    const bool allLoaded = std::all_of(fixtures.cbegin(), fixtures.cend(),
                                       [](const RDM_ConfigParameters &r) { return r.showLoadState != 0; });
    // Either side being complete is enough: 10 show rows with only 3 fixtures, all loaded, counts
    // as done, and so do 3 finished rows with fixtures left over. With no fixtures at all the
    // earlier status stays and no signal is sent.
    m_doneStatus = allShown || allLoaded;
    emit doneStatusChanged();
}

void RDM_LoadShow::onVisibleChanged(bool visible)
{
    LOG_INFO(Q_FUNC_INFO, visible);
    if (visible) {
        // The fixture lit before goes dark before row 0 becomes current, since afterwards its row
        // would no longer be known here.
        if (isPhysicalRow(currentRow()))
            sendIdentify(m_currentPhyRow, false);
        setLastRowIndex(0);
        m_identifyTimer.stop();
        if (isPhysicalRow(0))
            sendIdentify(0, true);
        m_identifyTimer.start(m_timings.identifyMs);
        checkDoneStatus();
        return;
    }
    m_identifyTimer.stop();
    // No re-send lights it again: the lit fixture goes dark with the window, also when
    // automatic loading ends or goes on without it.
    if (isPhysicalRow(currentRow()))
        sendIdentify(m_currentPhyRow, false);
    // Closing by hand drops the show and any open step. In an automatic run this is skipped,
    // because the run still needs its show list and pending step.
    if (!m_autoLoading) {
        setProgressBar(0);
        if (m_partner) {
            // The list is emptied and the row count set to 0 inside one model reset, so the views
            // do not ask for rows that have gone. The bars are reset before this, as that needs
            // the show row to exist.
            beginResetModel();
            m_partner->withShowFixtures([](QList<StandAlone_ShowFixture> &show) { show.clear(); });
            m_rows = 0;
            endResetModel();
        }
        editCurrent([](RDM_ConfigParameters &r) { r.showLoadState = 0; });
        checkDoneStatus();
        m_pending = Step::None;
        m_ackTimer.stop();
    }
    // Cleared last: turning identify off and resetting the bars and the load state above all need
    // to know the current fixture.
    m_currentPhyRow = -1;
    m_currentKey.reset();
    m_currentShowRow = -1;
}
