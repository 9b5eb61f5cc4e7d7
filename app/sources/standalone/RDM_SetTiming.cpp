#include "standalone/RDM_SetTiming.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <utility>

#include "LogMacros.h"
#include "rdm/table/RDM_ParameterSortFilter.h"
#include "standalone/RDM_SelectTableModel.h"
#include "standalone/StandAlone_Commands.h"
#include "rdm/records/RDM_Pid.h"
#include "rdm/transport/RDM_Communication.h"
#include "standalone/RDM_CreateTableModel.h"
#include "utility/DocumentsFolder.h"
#include "utility/LibraryPaths.h"
#include "rdm/transport/RDM_Links.h"

namespace RDM_SetTimingDetail {
const QString kSetTimingShowSuffix = QStringLiteral(".StandAloneShow");
// The failure texts of the preview, the fixtures' names at %1.
const QString kSetTimingPreviewNotStarted = QStringLiteral("The preview could not be started in fixture(s) %1.");
const QString kSetTimingPreviewNotPlayed = QStringLiteral("The preview could not be played in fixture(s) %1.");
const QString kSetTimingPreviewNotStopped = QStringLiteral("The preview could not be stopped in fixture(s) %1.");
const QString kSetTimingPreviewNotSynchronized = QStringLiteral("Sync Client could not be set in fixture(s) %1.");
const QString kSetTimingOutputNotOff =
    QStringLiteral("The manual output could not be switched off in fixture(s) %1.");

qint32 setTimingHeld(qint32 tenths)
{
    return std::clamp<qint32>(tenths, 0, RDM_SetTiming::kMaxTenths);
}
} // namespace RDM_SetTimingDetail

using namespace RDM_SetTimingDetail;

RDM_SetTiming::RDM_SetTiming(RDM_SelectTableModel *select, StandAlone_EditorSeam editor,
                             StandAlone_ShowTimings timings, QObject *parent)
    : ColumnWidthTableModel({QStringLiteral("Scene"), QStringLiteral("Duration (sec)"), QStringLiteral("Fade (sec)")},
                            QStringLiteral("ST_TIMING_Width-"), {200, 200, 200}, {0, 1}, parent)
    , m_select(select)
    , m_editor(std::move(editor))
    , m_timings(timings)
{
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, &RDM_SetTiming::refreshFixture);
    // Jobs ask for the timer from the job thread; it runs here.
    connect(this, &RDM_SetTiming::emitSetRetryTimer, this, &RDM_SetTiming::setRetryTimer);
    if (m_select)
        connect(m_select, &RDM_SelectTableModel::emitExistingFixtureRemoved, this,
                [this](qlonglong devUID, ushort subDev) { fixtureLeft(devUID, subDev); });
}

RDM_SetTiming::~RDM_SetTiming()
{
    m_retryTimer.stop();
    // The preview ends with the table: scene 0 on every link the show uses and the
    // fixtures back at their first scene, sent as a job like every other exchange.
    const QList<RDM_ConfigParameters> fixtures = m_editor.fixtures();
    bool present = false;
    {
        QMutexLocker lock(&m_lock);
        present = !m_timing.isEmpty();
    }
    // A preview whose end a link refuses keeps playing in its fixtures: the user is
    // told which, unless leaving programming told of it already.
    QStringList notStopped;
    if (!fixtures.isEmpty() && present) {
        runLiveJob([this, fixtures, &notStopped] {
            notStopped = broadcastPlayback(fixtures, QByteArray(9, 0));
            // Whoever tells of it first claims it: this end, or a way back still running.
            if (!m_previewMayPlay.exchange(false))
                notStopped.clear();
            m_editor.edit([](QList<RDM_ConfigParameters> &list, StandAlone_SceneStore &) {
                for (RDM_ConfigParameters &r : list)
                    r.presetNumber = 0;
            });
        });
    }
    // A job still running uses this object: a save ends within the fixture-ID wait,
    // the others within their exchanges.
    while (m_jobs.load() > 0)
        QThread::msleep(10);
    if (!notStopped.isEmpty() && m_select)
        emit m_select->emitCreateEditFailedMessage(
            kSetTimingPreviewNotStopped.arg(notStopped.join(QStringLiteral(", "))));
}

void RDM_SetTiming::setSceneEditor(RDM_CreateTableModel *editor)
{
    m_sceneEditor = editor;
}

RDM_CreateTableModel *RDM_SetTiming::sceneEditor() const
{
    return m_sceneEditor;
}

void RDM_SetTiming::setTransports(RDM_Communication *usb, RDM_Communication *artNet)
{
    m_usb = usb;
    m_artNet = artNet;
}

RDM_Communication *RDM_SetTiming::transportFor(int connectionType) const
{
    return RDM_Links::transportFor(connectionType, m_usb, m_artNet);
}

void RDM_SetTiming::onGui(std::function<void()> fn)
{
    if (onOwnThread())
        fn();
    else
        QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}

bool RDM_SetTiming::onOwnThread() const
{
    return thread() == QThread::currentThread();
}

QList<StandAlone_Scenes> RDM_SetTiming::timingCopy() const
{
    QMutexLocker lock(&m_lock);
    return m_timing;
}

// ---- the table --------------------------------------------------------------------

int RDM_SetTiming::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

QHash<int, QByteArray> RDM_SetTiming::roleNames() const
{
    return {{ParameterValueRole, "parameterValue"}, {LoaderRole, "loader"}};
}

QVariant RDM_SetTiming::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows)
        return QVariant();
    QMutexLocker lock(&m_lock);
    if (index.row() >= m_timing.size())
        return QVariant();
    const StandAlone_Scenes &scene = m_timing.at(index.row());
    if (role == LoaderRole)
        return scene.loader != 0;
    if (role != ParameterValueRole)
        return QVariant();
    switch (index.column()) {
    case 0:
        return QStringLiteral("Scene ") + QString::number(index.row() + 1);
    case 1:
        return QString::number(scene.duration / 10.0, 'f', 1);
    case 2:
        return QString::number(scene.upFade / 10.0, 'f', 1);
    default:
        return QVariant();
    }
}

std::optional<qint32> RDM_SetTiming::parseTenths(const QString &text)
{
    static const QRegularExpression plain(QStringLiteral("^\\s*([0-9]*)(?:(\\.)([0-9]*))?\\s*$"));
    const QRegularExpressionMatch m = plain.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QString whole = m.captured(1);
    const QString fraction = m.captured(3);
    const bool point = !m.captured(2).isEmpty();
    // "", "." and a text ending in a point are no time.
    if ((whole.isEmpty() && fraction.isEmpty()) || (point && fraction.isEmpty()))
        return std::nullopt;
    if (whole.size() > 5)
        return kMaxTenths;
    const qint64 tenths = whole.toLongLong() * 10 + (fraction.isEmpty() ? 0 : fraction.at(0).digitValue());
    return qint32(std::min<qint64>(tenths, kMaxTenths));
}

void RDM_SetTiming::valueChanged(int row, int column, QVariant variantData)
{
    if (row < 0 || row >= m_rows || (column != 1 && column != 2))
        return;
    const std::optional<qint32> tenths = parseTenths(variantData.toString());
    if (!tenths) {
        LOG_WARN("Timing edit ignored:", variantData.toString());
        return;
    }
    QList<int> changed;
    {
        QMutexLocker lock(&m_lock);
        // The edited scene and the others selected with it. A cell's editor stays open
        // while another cell is clicked: the time typed belongs to the cell it was typed
        // in, never to a selection made since that does not hold it.
        const QList<int> rows = m_selectedRows.contains(row) ? m_selectedRows : QList<int>{row};
        for (int r : rows) {
            if (r < 0 || r >= m_timing.size() || r >= m_rows)
                continue;
            StandAlone_Scenes &scene = m_timing[r];
            if (column == 1)
                scene.duration = *tenths;
            else
                scene.upFade = scene.downFade = *tenths;
            // The user set this scene's times: they reach every fixture from now on.
            scene.unread = false;
            scene.upFade = scene.downFade = std::min(scene.duration, scene.upFade);
            changed.append(r);
        }
    }
    for (int r : std::as_const(changed))
        emit dataChanged(index(r, 1), index(r, 2), {ParameterValueRole});
}

void RDM_SetTiming::emitvalue(int row, int column)
{
    Q_UNUSED(row);
    if (column < 0 || column >= kColumnCount)
        return;
    QList<int> faded;
    {
        QMutexLocker lock(&m_lock);
        for (int j = 0; j < m_timing.size() && j < m_rows; ++j) {
            StandAlone_Scenes &scene = m_timing[j];
            if (column == 1 && scene.duration < scene.upFade) {
                scene.upFade = scene.downFade = scene.duration;
                faded.append(j);
            }
        }
    }
    for (int j = 0; j < m_rows; ++j) {
        if (faded.contains(j))
            emit dataChanged(index(j, 2), index(j, 2), {ParameterValueRole});
        emit dataChanged(index(j, column), index(j, column), {ParameterValueRole});
    }
}

void RDM_SetTiming::clickedOnCell(const QModelIndexList &selectedIndexes)
{
    if (m_inClickedOnCell)
        return;
    m_inClickedOnCell = true;
    int column = m_selectedColumn;
    QList<int> newRows;
    for (const QModelIndex &index : selectedIndexes) {
        if (index.row() < 0)
            continue;
        const int sourceColumn = m_proxy ? m_proxy->getSourceModelColumn(index.column()) : index.column();
        const int sourceRow = m_proxy ? m_proxy->getSourceModelRow(index.row()) : index.row();
        if (sourceColumn < 0 || sourceColumn >= kColumnCount || sourceRow < 0 || sourceRow >= m_rows)
            continue;
        column = sourceColumn;
        if (!newRows.contains(sourceRow))
            newRows.append(sourceRow);
    }
    m_selectedColumn = column;
    m_selectedRows.removeIf([&newRows](int row) { return !newRows.contains(row); });
    for (int row : std::as_const(newRows)) {
        if (!m_selectedRows.contains(row))
            m_selectedRows.append(row);
    }
    LOG_INFO(" => m_selectedColumnRowsPair:", m_selectedColumn, m_selectedRows);
    m_inClickedOnCell = false;
}

void RDM_SetTiming::setColumnWidth(int column, int width)
{
    // Only the Scene and Duration columns are dragged; Fade takes what is left.
    if (column != 0 && column != 1)
        return;
    ColumnWidthTableModel::setColumnWidth(column, width);
}

int RDM_SetTiming::getTotalWidth() const
{
    return widths().width(0) + widths().width(1) + widths().width(2);
}

ushort RDM_SetTiming::getFadeTime() const
{
    const QList<RDM_ConfigParameters> fixtures = m_editor.fixtures();
    if (fixtures.isEmpty())
        return 0;
    const int current = fixtures.first().presetNumber;
    QMutexLocker lock(&m_lock);
    if (current < 0 || current >= m_timing.size())
        return 0;
    return ushort(m_timing.at(current).upFade / 10);
}

void RDM_SetTiming::updateSceneLoader(StandAlone_Scenes &sceneBuf, int scene, bool flag)
{
    sceneBuf.loader = flag ? 1 : 0;
    if (scene >= 0 && scene < m_rows)
        emit dataChanged(index(scene, 0), index(scene, kColumnCount - 1));
}

void RDM_SetTiming::refreshScene()
{
    if (!onOwnThread()) {
        // From a job: the copy is new at once for the jobs after this one; the rows
        // follow on the GUI thread.
        reloadTiming();
        onGui([this] { syncRows(); });
        return;
    }
    if (m_rows > 0) {
        beginRemoveRows(QModelIndex(), 0, m_rows - 1);
        {
            QMutexLocker lock(&m_lock);
            m_timing.clear();
            m_timingUid.clear();
            m_timingSub = 0;
        }
        m_rows = 0;
        endRemoveRows();
    }
    reloadTiming();
    syncRows();
}

void RDM_SetTiming::reloadTiming()
{
    const QList<RDM_ConfigParameters> fixtures = m_editor.fixtures();
    if (fixtures.isEmpty()) {
        QMutexLocker lock(&m_lock);
        m_timing.clear();
        m_timingUid.clear();
        m_timingSub = 0;
        return;
    }
    const RDM_ConfigParameters &first = fixtures.first();
    const QString uid = QString::number(first.devUID.value);
    QList<StandAlone_Scenes> scenes = m_editor.store().value(uid).value(first.subDevice).scenes;
    // Times fetched from a fixture or loaded from a show may exceed what 16 bits of
    // tenths hold (a fetched duration is fade plus wait).
    for (StandAlone_Scenes &s : scenes) {
        s.duration = setTimingHeld(s.duration);
        s.upFade = setTimingHeld(s.upFade);
        s.downFade = setTimingHeld(s.downFade);
    }
    QMutexLocker lock(&m_lock);
    m_timing = scenes;
    m_timingUid = uid;
    m_timingSub = first.subDevice;
}

void RDM_SetTiming::syncRows()
{
    if (m_rows > 0) {
        beginRemoveRows(QModelIndex(), 0, m_rows - 1);
        m_rows = 0;
        endRemoveRows();
    }
    qsizetype scenes = 0;
    {
        QMutexLocker lock(&m_lock);
        scenes = m_timing.size();
    }
    for (qsizetype r = 0; r < scenes; ++r) {
        beginInsertRows(QModelIndex(), m_rows, m_rows);
        ++m_rows;
        endInsertRows();
    }
}

void RDM_SetTiming::storeTiming()
{
    QList<StandAlone_Scenes> timing;
    int sub = 0;
    {
        QMutexLocker lock(&m_lock);
        if (m_timingUid.isEmpty())
            return;
        timing = m_timing;
        sub = m_timingSub;
    }
    // Only scenes that exist are changed: a fixture with no entry under the timing
    // fixture's sub-device gets none.
    m_editor.edit([&](QList<RDM_ConfigParameters> &, StandAlone_SceneStore &store) {
        for (auto uid = store.begin(); uid != store.end(); ++uid) {
            const auto entry = uid->find(sub);
            if (entry == uid->end())
                continue;
            QList<StandAlone_Scenes> &scenes = entry->scenes;
            for (qsizetype v = 0; v < scenes.size() && v < timing.size(); ++v) {
                // Times the timing fixture never gave and the user never set are no
                // times: every fixture keeps its own.
                if (timing.at(v).unread)
                    continue;
                scenes[v].duration = timing.at(v).duration;
                scenes[v].upFade = timing.at(v).upFade;
                scenes[v].downFade = timing.at(v).downFade;
            }
        }
    });
}

// ---- the show file ----------------------------------------------------------------

QPair<QList<RDM_ConfigParameters>, StandAlone_SceneStore> RDM_SetTiming::editorSnapshot() const
{
    if (!m_editor.withEditor)
        return {m_editor.fixtures(), m_editor.store()};
    QPair<QList<RDM_ConfigParameters>, StandAlone_SceneStore> out;
    m_editor.edit([&out](QList<RDM_ConfigParameters> &fixtures, StandAlone_SceneStore &store) {
        out = {fixtures, store};
    });
    return out;
}

QList<StandAlone_ShowFile::Fixture> RDM_SetTiming::showFixtures(const QList<RDM_ConfigParameters> &fixtures,
                                                                const StandAlone_SceneStore &store,
                                                                QStringList *leftOut, QStringList *neverRead) const
{
    QList<StandAlone_ShowFile::Fixture> out;
    for (const RDM_ConfigParameters &r : fixtures) {
        const QString uid = QString::number(r.devUID.value);
        const GdtfLinkInfo &gdtf = r.gdtfLink.value;
        StandAlone_ShowFile::Fixture f;
        f.fixtureId = r.fixtureId.value;
        f.deviceModelId = r.deviceModelId.value;
        f.label = r.label.value;
        f.mode = r.personality.value.current;
        if (gdtf.gdtfAvailable) {
            f.channelCount = int(gdtf.channelNames.size());
            for (auto it = gdtf.fineChannels.cbegin(); it != gdtf.fineChannels.cend(); ++it)
                f.coarseChannels.insert(it.key());
        } else if (m_select) {
            f.channelCount = int(m_select->slotDescriptions(uid, r.subDevice).size());
            f.coarseChannels = m_select->fineSlots(uid, r.subDevice);
        }
        // A fixture whose channels are not known has no values the file could hold; one
        // of more channels than a scene holds had none edited. The file keeps every other
        // fixture's scenes, and the save names the one left out: refusing the whole show
        // would cost the user every scene they made, with nothing they can do about it.
        if (f.channelCount < 1 || f.channelCount > StandAlone_ShowFile::kMaxChannels) {
            if (leftOut)
                leftOut->append(QStringLiteral("%1: %2")
                                    .arg(StandAlone_Commands::fixtureText(r),
                                         f.channelCount < 1
                                             ? QStringLiteral("its channels in its DMX mode are not known "
                                                              "(no GDTF description, none read from the fixture)")
                                             : QStringLiteral("its DMX mode has %1 channels, a show holds at most %2")
                                                   .arg(f.channelCount)
                                                   .arg(StandAlone_ShowFile::kMaxChannels)));
            continue;
        }
        QStringList unread;
        for (const StandAlone_Scenes &scene : store.value(uid).value(r.subDevice).scenes) {
            QStringList values;
            for (const StandAlone_Channel &channel : scene.channels)
                values.append(channel.value);
            f.sceneValues.append(values);
            if (scene.unread)
                unread.append(QString::number(f.sceneValues.size()));
        }
        if (neverRead && !unread.isEmpty())
            neverRead->append(QStringLiteral("%1: scene(s) %2")
                                  .arg(StandAlone_Commands::fixtureText(r), unread.join(QStringLiteral(", "))));
        out.append(f);
    }
    return out;
}

QByteArray RDM_SetTiming::getNameChunk(QString file)
{
    return StandAlone_ShowFile::nameChunk(file);
}

QByteArray RDM_SetTiming::getScreenInfoChunk()
{
    return StandAlone_ShowFile::screenInfoChunk(timingCopy());
}

QByteArray RDM_SetTiming::getFixtureDataChunk()
{
    const int scenes = int(timingCopy().size());
    QByteArray out;
    const auto [fixtures, store] = editorSnapshot();
    for (const StandAlone_ShowFile::Fixture &f : showFixtures(fixtures, store, nullptr)) {
        const QByteArray chunk = StandAlone_ShowFile::fixtureChunk(f, scenes);
        if (chunk.isEmpty())
            return {};
        out += chunk;
    }
    return out;
}

void RDM_SetTiming::runJob(std::function<void()> job)
{
    ++m_jobs;
    m_editor.run([this, job = std::move(job)] {
        job();
        --m_jobs;
    });
}

void RDM_SetTiming::runLiveJob(std::function<void()> job)
{
    ++m_jobs;
    m_editor.runLive([this, job = std::move(job)] {
        job();
        --m_jobs;
    });
}

void RDM_SetTiming::runJobAfterLive(std::function<void()> job)
{
    // The lanes run side by side: the job joins its lane from the live lane, once the
    // live output queued before it has gone out. Every job the page asks for takes this
    // way, so that the jobs also keep the order they were asked in (a stop right after a
    // start goes out after it).
    runLiveJob([this, job = std::move(job)]() mutable { runJob(std::move(job)); });
}

void RDM_SetTiming::saveShowToFile(QString file)
{
    runJobAfterLive([this, file] { saveThread(file); });
}

QString RDM_SetTiming::saveFailure() const
{
    QMutexLocker lock(&m_lock);
    return m_saveFailure;
}

QString RDM_SetTiming::saveNotice() const
{
    QMutexLocker lock(&m_lock);
    return m_saveNotice;
}

void RDM_SetTiming::refuseSave(const QString &why)
{
    LOG_WARN("Show not saved:", why);
    {
        QMutexLocker lock(&m_lock);
        m_saveFailure = why;
    }
    emit saveShowResponse(-1);
}

namespace RDM_SetTimingDetail {
// A write that failed, as the user is told it: the folder, and the file system's reason
// (no permission, no space left).
QString setTimingWriteFailure(const QString &path, const QString &error)
{
    return QStringLiteral("The show could not be written to %1: %2")
        .arg(QDir::toNativeSeparators(QFileInfo(path).absolutePath()),
             error.isEmpty() ? QStringLiteral("unknown error") : error);
}
} // namespace RDM_SetTimingDetail

void RDM_SetTiming::saveThread(QString file)
{
    LOG_INFO(Q_FUNC_INFO, file);
    {
        QMutexLocker lock(&m_lock);
        m_saveFailure.clear();
        m_saveNotice.clear();
    }
    if (!LibraryPaths::isPlainName(file + kSetTimingShowSuffix) || file.trimmed().isEmpty()) {
        refuseSave(QStringLiteral("\"%1\" cannot be the name of a show file.").arg(file));
        return;
    }
    // The fixtures of the show as the save found them: one that leaves the show while it
    // is saved (it left the rig, or was taken out) is not stored, and the save says so.
    const QList<RDM_ConfigParameters> show = m_editor.fixtures();
    QStringList leftOut;
    if (assignFixtureIds(show, &leftOut) == 0)
        return;
    const auto [present, store] = editorSnapshot();
    for (const RDM_ConfigParameters &r : show) {
        const bool stays = std::any_of(present.cbegin(), present.cend(), [&r](const RDM_ConfigParameters &p) {
            return p.devUID.value == r.devUID.value && p.subDevice == r.subDevice;
        });
        const QString name = StandAlone_Commands::fixtureText(r);
        const bool named = std::any_of(leftOut.cbegin(), leftOut.cend(), [&name](const QString &line) {
            return line.startsWith(name + QLatin1Char(':'));
        });
        if (!stays && !named)
            leftOut.append(QStringLiteral("%1: it left the show while the show was being saved").arg(name));
    }
    QStringList neverRead;
    const QList<StandAlone_ShowFile::Fixture> fixtures = showFixtures(present, store, &leftOut, &neverRead);
    // What the file does not hold as the user sees it, for the one notice of the save.
    QStringList notice;
    if (!leftOut.isEmpty())
        notice.append(QStringLiteral("Not stored in the show:\n") + leftOut.join(QLatin1Char('\n')));
    if (!neverRead.isEmpty())
        notice.append(QStringLiteral("Stored with zero values, as they were never read from the fixture:\n")
                      + neverRead.join(QLatin1Char('\n')));
    const QString notStored = notice.join(QLatin1Char('\n'));
    if (fixtures.isEmpty() && !leftOut.isEmpty()) {
        refuseSave(QStringLiteral("No fixture of the show can be stored:\n") + leftOut.join(QLatin1Char('\n')));
        return;
    }
    QString error;
    const QByteArray image = StandAlone_ShowFile::build(file, timingCopy(), fixtures, &error);
    if (image.isEmpty()) {
        refuseSave(error);
        return;
    }
    if (!notStored.isEmpty())
        LOG_WARN("Show saved without some fixtures:", notStored);
    const QString folder = DocumentsFolder::showsFolder();
    if (folder.isEmpty()) {
        refuseSave(QStringLiteral("The shows folder %1 could not be made.")
                       .arg(QDir::toNativeSeparators(DocumentsFolder::showsFolderPath())));
        return;
    }
    const QString path = folder + QLatin1Char('/') + file + kSetTimingShowSuffix;
    {
        QMutexLocker lock(&m_lock);
        m_pendingImage = image;
        m_pendingFile = path;
        m_pendingNotice = notStored;
    }
    switch (StandAlone_ShowFile::write(path, image, false, &error)) {
    case StandAlone_ShowFile::Exists:
        emit saveShowResponse(0);
        return;
    case StandAlone_ShowFile::Written: {
        QMutexLocker lock(&m_lock);
        if (m_pendingFile == path) {
            m_pendingImage.clear();
            m_pendingFile.clear();
            m_pendingNotice.clear();
        }
        m_saveNotice = notStored;
        lock.unlock();
        emit saveShowResponse(1);
        return;
    }
    case StandAlone_ShowFile::Failed:
        refuseSave(setTimingWriteFailure(path, error));
        return;
    }
}

bool RDM_SetTiming::writeShowDataToFile(bool overwrite)
{
    QMutexLocker lock(&m_lock);
    m_saveFailure.clear();
    m_saveNotice.clear();
    if (m_pendingFile.isEmpty()) {
        m_saveFailure = QStringLiteral("There is no show waiting to be written.");
        return false;
    }
    QString error;
    if (StandAlone_ShowFile::write(m_pendingFile, m_pendingImage, overwrite, &error) != StandAlone_ShowFile::Written) {
        m_saveFailure = setTimingWriteFailure(m_pendingFile, error);
        LOG_WARN("Show not saved:", m_saveFailure);
        return false;
    }
    m_pendingImage.clear();
    m_pendingFile.clear();
    m_saveNotice = std::exchange(m_pendingNotice, QString());
    return true;
}

int RDM_SetTiming::checkAutoAssignFixtureID()
{
    QStringList left;
    const int result = assignFixtureIds(m_editor.fixtures(), &left);
    if (!left.isEmpty())
        LOG_WARN("Fixture IDs not set in fixtures that left the show:", left.join(QStringLiteral("; ")));
    return result;
}

int RDM_SetTiming::assignFixtureIds(const QList<RDM_ConfigParameters> &show, QStringList *left)
{
    // Rows here are rows of `show`, which does not change while the step runs; each
    // change is sent to that row's fixture by UID and sub-device.
    const int rows = int(show.size());
    QMap<int, QList<int>> byId;
    for (int row = 0; row < rows; ++row)
        byId[show.at(row).fixtureId.value].append(row);
    const QList<int> ids = byId.keys();
    for (int id : ids) {
        int position = 0;
        while (byId.contains(id) && position < byId.value(id).size()
               && (byId.value(id).size() > 1 || id == 0)) {
            const int row = byId.value(id).at(position);
            int free = 1;
            while (byId.contains(free))
                ++free;
            if (free > rows) {
                ++position;
                continue;
            }
            const IdChange change = changeFixtureId(show.at(row), ushort(free));
            byId[id].removeAt(position);
            if (byId.value(id).isEmpty())
                byId.remove(id);
            // A fixture that left holds no ID in the show any more: it is named, and
            // those that share its ID keep theirs when no one else does.
            if (change == IdChange::Left) {
                if (left)
                    left->append(QStringLiteral("%1: it left the show while fixture IDs were being set")
                                     .arg(StandAlone_Commands::fixtureText(show.at(row))));
                continue;
            }
            const int result = change == IdChange::Taken ? 1 : -1;
            emit autoAssignResponse(result);
            if (result != 1)
                return 0;
            byId[free].append(row);
        }
    }
    return 1;
}

int RDM_SetTiming::sendAndRecvFixtureIdACK(int row, ushort fixtureId)
{
    const QList<RDM_ConfigParameters> fixtures = m_editor.fixtures();
    if (row < 0 || row >= fixtures.size())
        return 0;
    return changeFixtureId(fixtures.at(row), fixtureId) == IdChange::Taken ? 1 : -1;
}

RDM_SetTiming::IdChange RDM_SetTiming::changeFixtureId(const RDM_ConfigParameters &target, ushort fixtureId)
{
    const qint64 uid = target.devUID.value;
    const quint16 sub = target.subDevice;
    const auto look = [this, uid, sub, fixtureId]() -> std::optional<bool> {
        for (const RDM_ConfigParameters &r : m_editor.fixtures()) {
            if (r.devUID.value == uid && r.subDevice == sub)
                return r.fixtureId.value == fixtureId;
        }
        return std::nullopt;
    };
    // One that left before its turn is sent nothing.
    if (!look().has_value())
        return IdChange::Left;
    SetRDMParameter p;
    p.pid = RDM_Pid::held(RDM_Pid::FIXTURE_ID);
    p.data[0] = quint8(fixtureId >> 8);
    p.data[1] = quint8(fixtureId & 0xFF);
    p.length = 2;
    p.addTarget(uid, sub, target.connectionType);
    if (m_select)
        emit m_select->setRDMParameter(p);
    for (int check = 0; check < m_timings.fixtureIdChecks; ++check) {
        const std::optional<bool> seen = look();
        if (!seen.has_value())
            return IdChange::Left;
        if (*seen)
            return IdChange::Taken;
        if (check + 1 < m_timings.fixtureIdChecks)
            QThread::msleep(ulong(m_timings.fixtureIdCheckMs));
    }
    return IdChange::NotTaken;
}

// ---- preview ------------------------------------------------------------------------

namespace RDM_SetTimingDetail {
// The link a fixture is reached over: the cable, or Art-Net (both of its connection
// types go through the one node list); any other type on its own.
int setTimingLinkOf(int connectionType)
{
    if (isCableConnection(connectionType))
        return -1;
    if (isEthernetConnection(connectionType))
        return -2;
    return connectionType;
}

void setTimingAppend16(QByteArray &out, qint64 value)
{
    const quint16 v = quint16(std::clamp<qint64>(value, 0, 65535));
    out.append(char(v >> 8));
    out.append(char(v & 0xFF));
}
} // namespace RDM_SetTimingDetail

QStringList RDM_SetTiming::broadcastPlayback(const QList<RDM_ConfigParameters> &fixtures, const QByteArray &data,
                                             bool *anyTaken)
{
    if (anyTaken)
        *anyTaken = false;
    if (fixtures.isEmpty() || !m_editor.commands)
        return {};
    // Per link: its fixtures' UIDs, and the sub-device (0, or every sub-device once a
    // fixture with one came up in the list) as the link's last fixture leaves it.
    QMap<int, QList<qlonglong>> uids;
    QMap<int, ushort> subDevice;
    QMap<int, QStringList> names;
    ushort sub = 0;
    for (const RDM_ConfigParameters &r : fixtures) {
        names[int(r.connectionType)].append(StandAlone_Commands::fixtureText(r));
        if (r.subDevice != 0)
            sub = 0xFFFF;
        QList<qlonglong> &list = uids[int(r.connectionType)];
        if (!list.contains(r.devUID.value))
            list.append(r.devUID.value);
        subDevice[int(r.connectionType)] = sub;
    }
    // The maker's broadcast UID: the last fixture's manufacturer with every device bit set.
    const qlonglong broadcastUid = (fixtures.last().devUID.value & 0xFFFF00000000LL) | 0xFFFFFFFFLL;
    // Scene 0 ends playback; any other scene taken by a link plays in its fixtures.
    const bool end = data.left(2) == QByteArray(2, 0);
    // A fixture a preview was started in that has left the editor hears the maker's
    // broadcast on its link with the fixtures still previewing, in this preview and
    // the next ones. A scene goes to each fixture of such a link on its own, so that
    // the one that left stays on its own output; the end reaches it by broadcast as it
    // should.
    const qlonglong maker = broadcastUid & 0xFFFF00000000LL;
    const auto sentTo = [&fixtures](qlonglong uid, int subDevice) {
        return std::any_of(fixtures.cbegin(), fixtures.cend(), [uid, subDevice](const RDM_ConfigParameters &f) {
            return f.devUID.value == uid && int(f.subDevice) == subDevice;
        });
    };
    QSet<int> heardByLeft;
    if (!end) {
        QMutexLocker lock(&m_lock);
        for (const RDM_ConfigParameters &r : m_previewStartedIn + m_previewLeft) {
            if (!sentTo(r.devUID.value, r.subDevice) && (r.devUID.value & 0xFFFF00000000LL) == maker)
                heardByLeft.insert(setTimingLinkOf(int(r.connectionType)));
        }
    }
    // A fixture of the maker that the user never took into the editor hears the
    // broadcast too: a scene would play its own presets in it and the end would stop
    // what it plays (its own stand-alone show). On its link each fixture of the show is
    // sent to on its own; so is each on a link with a fixture of another maker, which
    // the maker's broadcast does not reach.
    QSet<int> oneByOne;
    const QMap<QPair<qlonglong, int>, int> listed = m_editor.listed();
    for (auto it = uids.cbegin(); it != uids.cend(); ++it) {
        const int link = setTimingLinkOf(it.key());
        const ushort linkSub = subDevice.value(it.key());
        const bool otherMaker = std::any_of(it.value().cbegin(), it.value().cend(), [maker](qlonglong uid) {
            return (uid & 0xFFFF00000000LL) != maker;
        });
        bool unchosenHears = false;
        for (auto l = listed.cbegin(); l != listed.cend() && !unchosenHears; ++l) {
            const qlonglong uid = l.key().first;
            const int sub = l.key().second;
            unchosenHears = setTimingLinkOf(l.value()) == link && (uid & 0xFFFF00000000LL) == maker
                            && (sub == 0 || linkSub == 0xFFFF) && !sentTo(uid, sub);
        }
        if (otherMaker || unchosenHears || heardByLeft.contains(link))
            oneByOne.insert(it.key());
    }
    QByteArray bytes = data;
    QStringList notReached;
    bool someTaken = false;
    for (auto it = uids.cbegin(); it != uids.cend(); ++it) {
        if (oneByOne.contains(it.key())) {
            // Each fixture answers for itself: one that refuses or does not answer is
            // named, the others play.
            for (const RDM_ConfigParameters &r : fixtures) {
                if (int(r.connectionType) != it.key())
                    continue;
                if (m_editor.commands->setPresetPlayback(r.devUID.value, uchar(bytes.size()),
                                                         reinterpret_cast<uchar *>(bytes.data()), r.subDevice)) {
                    someTaken = true;
                    if (anyTaken)
                        *anyTaken = true;
                } else {
                    notReached.append(m_editor.commands->failedFixtureText(r));
                }
            }
            continue;
        }
        RDM_Communication::UnsentFixtures unsent;
        const bool taken = m_editor.commands->broadcastPresetPlayback(
            broadcastUid, it.value(), uchar(bytes.size()), reinterpret_cast<uchar *>(bytes.data()),
            subDevice.value(it.key()), Fixture_ConnectionType(it.key()), &unsent);
        if (!taken) {
            notReached.append(names.value(it.key()));
            continue;
        }
        // A fixture the link left out heard nothing: it is named with the reason. The
        // others were sent to; no fixture confirms a broadcast.
        const QSet<qlonglong> noPort(unsent.noPort.cbegin(), unsent.noPort.cend());
        const QSet<qlonglong> nodeSilent(unsent.nodeSilent.cbegin(), unsent.nodeSilent.cend());
        bool anySent = false;
        for (const RDM_ConfigParameters &r : fixtures) {
            if (int(r.connectionType) != it.key())
                continue;
            if (noPort.contains(r.devUID.value))
                notReached.append(StandAlone_Commands::fixtureText(r) + QStringLiteral(" (%1)").arg(
                                      StandAlone_Commands::noPortText()));
            else if (nodeSilent.contains(r.devUID.value))
                notReached.append(StandAlone_Commands::fixtureText(r) + QStringLiteral(" (%1)").arg(
                                      StandAlone_Commands::nodeSilentText()));
            else
                anySent = true;
        }
        if (anySent) {
            someTaken = true;
            if (anyTaken)
                *anyTaken = true;
        }
    }
    if (!notReached.isEmpty())
        LOG_WARN("Preset playback not taken by", notReached);
    if (end && notReached.isEmpty())
        m_previewMayPlay = false;
    else if (!end && someTaken)
        m_previewMayPlay = true;
    return notReached;
}

void RDM_SetTiming::markLoader(int scene)
{
    if (!onOwnThread()) {
        QMetaObject::invokeMethod(this, [this, scene] { markLoader(scene); }, Qt::QueuedConnection);
        return;
    }
    QList<int> changed;
    {
        QMutexLocker lock(&m_lock);
        for (int j = 0; j < m_timing.size(); ++j) {
            const quint8 flag = j == scene ? 1 : 0;
            if (m_timing[j].loader != flag) {
                m_timing[j].loader = flag;
                changed.append(j);
            }
        }
    }
    for (int j : std::as_const(changed)) {
        if (j < m_rows)
            emit dataChanged(index(j, 0), index(j, kColumnCount - 1));
    }
}

bool RDM_SetTiming::previewStepAllowed(const char *what, bool stoppedToo) const
{
    // An automatic step asked for just as the preview was stopped plays nothing: the
    // fixtures stay on the end the stop sent them. A step asked for while the start is
    // still on its way would play before the fixtures were set to play their presets;
    // the start plays the first scene itself.
    if (stoppedToo && !m_previewRunning) {
        LOG_INFO("Preview step dropped: the preview was stopped", what);
        return false;
    }
    if (m_previewStarts.load() > 0) {
        LOG_INFO("Preview step dropped: the preview is still starting", what);
        return false;
    }
    return true;
}

void RDM_SetTiming::previewScenes()
{
    runLiveJob([this] {
        if (previewStepAllowed("next scene", true))
            previewScenesThread();
    });
}

void RDM_SetTiming::previewScenesThread()
{
    const QList<RDM_ConfigParameters> fixtures = m_editor.fixtures();
    const QList<StandAlone_Scenes> timing = timingCopy();
    if (fixtures.isEmpty() || timing.isEmpty()) {
        LOG_WARN(" returned-1", fixtures.size(), timing.size());
        return;
    }
    const int current = fixtures.first().presetNumber;
    const int count = fixtures.first().presetCount;
    if (current >= timing.size()) {
        LOG_WARN(" returned-2", current, timing.size());
        return;
    }
    // A stepped scene reaches every fixture by broadcast; one that is not a Sync Client
    // does not follow it, so each is read back and one that is not is named.
    QStringList notSynchronized;
    if (m_stepped.exchange(false) && m_editor.commands) {
        StandAlone_Commands *commands = m_editor.commands;
        for (const RDM_ConfigParameters &r : fixtures) {
            if (!commands->holdsMode(commands->setSynchronized(r.devUID.value, 2, r.subDevice),
                                     RDM_Pid::STAND_ALONE_MODE, r.devUID.value, r.subDevice, 2))
                notSynchronized.append(commands->failedFixtureText(r));
        }
    }
    const StandAlone_Scenes &scene = timing.at(current);
    QByteArray data;
    setTimingAppend16(data, current + 1);
    data.append(char(0xFF));
    setTimingAppend16(data, scene.upFade);
    setTimingAppend16(data, scene.downFade);
    setTimingAppend16(data, qint64(scene.duration) - scene.downFade);
    bool anyTaken = false;
    const QStringList notPlayed = broadcastPlayback(fixtures, data, &anyTaken);
    QStringList newlyLost;
    {
        QMutexLocker lock(&m_lock);
        for (const QString &name : notPlayed) {
            if (!m_notPlayedTold.contains(name))
                newlyLost.append(name);
        }
        // A link that took the step again is told of anew when it goes once more.
        m_notPlayedTold = anyTaken ? notPlayed : QStringList();
    }
    if (!anyTaken) {
        // Nothing plays the scene: it is not shown playing and the show does not step
        // on; the preview ends, so that no automatic step repeats the failure.
        reportPreviewFailure(kSetTimingPreviewNotSynchronized, notSynchronized);
        reportPreviewFailure(kSetTimingPreviewNotPlayed, newlyLost);
        markLoader(-1);
        setPreviewRunning(false);
        return;
    }
    const int next = current + 1 >= count ? 0 : current + 1;
    m_editor.edit([&](QList<RDM_ConfigParameters> &list, StandAlone_SceneStore &) {
        if (!list.isEmpty())
            list.first().presetNumber = quint16(next);
    });
    markLoader(current);
    reportPreviewFailure(kSetTimingPreviewNotSynchronized, notSynchronized);
    reportPreviewFailure(kSetTimingPreviewNotPlayed, newlyLost);
}

void RDM_SetTiming::goToNextPreview()
{
    runLiveJob([this] {
        if (!previewStepAllowed("next", false))
            return;
        m_stepped = true;
        previewScenesThread();
    });
}

void RDM_SetTiming::goToPreviousPreview()
{
    // The step back happens in the job, so a step queued before it plays first.
    runLiveJob([this] {
        if (!previewStepAllowed("previous", false))
            return;
        bool any = false;
        m_editor.edit([&](QList<RDM_ConfigParameters> &list, StandAlone_SceneStore &) {
            if (list.isEmpty())
                return;
            any = true;
            RDM_ConfigParameters &first = list.first();
            int previous = (first.presetNumber == 0 ? int(first.presetCount) : int(first.presetNumber)) - 2;
            if (previous < 0)
                previous = int(first.presetCount) - 1;
            first.presetNumber = quint16(std::max(previous, 0));
        });
        if (!any)
            return;
        m_stepped = true;
        previewScenesThread();
    });
}

void RDM_SetTiming::setPreviewRunning(bool on)
{
    m_previewRunning = on;
    onGui([this] { emit timerStatusChanged(); });
}

QList<RDM_ConfigParameters> RDM_SetTiming::previewedFixtures() const
{
    QList<RDM_ConfigParameters> fixtures = m_editor.fixtures();
    QMutexLocker lock(&m_lock);
    for (const RDM_ConfigParameters &r : std::as_const(m_previewStartedIn)) {
        const bool inEditor = std::any_of(fixtures.cbegin(), fixtures.cend(), [&r](const RDM_ConfigParameters &f) {
            return f.devUID.value == r.devUID.value && f.subDevice == r.subDevice;
        });
        if (!inEditor)
            fixtures.append(r);
    }
    return m_timing.isEmpty() ? QList<RDM_ConfigParameters>() : fixtures;
}

void RDM_SetTiming::fixtureLeft(qlonglong devUID, ushort subDev)
{
    runJobAfterLive([this, devUID, subDev] {
        if (!m_previewMayPlay || !m_editor.commands)
            return;
        const auto same = [devUID, subDev](const RDM_ConfigParameters &r) {
            return r.devUID.value == devUID && r.subDevice == subDev;
        };
        // Back in the editor meanwhile: the preview is its own again.
        const QList<RDM_ConfigParameters> editor = m_editor.fixtures();
        if (std::any_of(editor.cbegin(), editor.cend(), same))
            return;
        std::optional<RDM_ConfigParameters> left;
        {
            QMutexLocker lock(&m_lock);
            const auto it = std::find_if(m_previewStartedIn.cbegin(), m_previewStartedIn.cend(), same);
            if (it != m_previewStartedIn.cend())
                left = *it;
        }
        if (!left)
            return;
        // Scene 0 ends playback, sent to this fixture alone: a broadcast would end it in
        // the fixtures still previewing. It stays among those the preview's end goes
        // to, and the later steps go to each fixture of its link on their own.
        QByteArray end(9, 0);
        if (m_editor.commands->setPresetPlayback(devUID, uchar(end.size()), reinterpret_cast<uchar *>(end.data()),
                                                 subDev))
            return;
        LOG_WARN("Preview not ended in a fixture taken out of the editor", QString::number(devUID, 16), subDev);
        reportPreviewFailure(kSetTimingPreviewNotStopped, {m_editor.commands->failedFixtureText(*left)});
    });
}

QStringList RDM_SetTiming::stopPreviewThread()
{
    const QList<RDM_ConfigParameters> fixtures = previewedFixtures();
    QStringList notStopped;
    if (!fixtures.isEmpty()) {
        markLoader(-1);
        // Scene 0 ends playback.
        notStopped = broadcastPlayback(fixtures, QByteArray(9, 0));
    }
    const QList<RDM_ConfigParameters> editor = m_editor.fixtures();
    {
        QMutexLocker lock(&m_lock);
        for (const RDM_ConfigParameters &r : std::as_const(m_previewStartedIn)) {
            const auto same = [&r](const RDM_ConfigParameters &f) {
                return f.devUID.value == r.devUID.value && f.subDevice == r.subDevice;
            };
            if (std::none_of(editor.cbegin(), editor.cend(), same)
                && std::none_of(m_previewLeft.cbegin(), m_previewLeft.cend(), same))
                m_previewLeft.append(r);
        }
        m_previewStartedIn.clear();
    }
    setPreviewRunning(false);
    return notStopped;
}

void RDM_SetTiming::setTimerStatus(bool flag)
{
    if (!onOwnThread()) {
        // Inside a job: the end of playback goes out here, before the job's next step.
        if (flag)
            setPreviewRunning(true);
        else
            reportPreviewFailure(kSetTimingPreviewNotStopped, stopPreviewThread());
        return;
    }
    if (!flag) {
        ++m_previewStops;
        const QList<RDM_ConfigParameters> fixtures = previewedFixtures();
        if (!fixtures.isEmpty()) {
            markLoader(-1);
            // Scene 0 ends playback.
            runLiveJob([this, fixtures] {
                reportPreviewFailure(kSetTimingPreviewNotStopped, broadcastPlayback(fixtures, QByteArray(9, 0)));
            });
        }
    }
    setPreviewRunning(flag);
}

// ---- play, store, scenes, back ------------------------------------------------------

namespace RDM_SetTimingDetail {
// Manual output off (the fixture plays its presets) or on (live channel values). A
// fixture may answer ACK and keep its output as it was: the flag is read back.
bool setTimingManual(StandAlone_Commands *commands, const RDM_ConfigParameters &r, bool on)
{
    uchar flag = on ? 1 : 0;
    return commands->holdsMode(commands->setManualMode(r.devUID.value, 1, &flag, r.subDevice), RDM_Pid::MANUAL_MODE,
                               r.devUID.value, r.subDevice, flag);
}

// DMX lost mode "Stand-Alone" and stand-alone mode "Sync Client", each read back: a
// fixture that does not hold both does not play its presets with the others.
bool setTimingPresetModes(StandAlone_Commands *commands, const RDM_ConfigParameters &r)
{
    const qlonglong uid = r.devUID.value;
    const bool standAlone =
        commands->holdsMode(commands->setOffline(uid, 0, r.subDevice), RDM_Pid::DMX_LOST_MODE, uid, r.subDevice, 0);
    const bool client = commands->holdsMode(commands->setSynchronized(uid, 2, r.subDevice), RDM_Pid::STAND_ALONE_MODE,
                                            uid, r.subDevice, 2);
    return standAlone && client;
}
} // namespace RDM_SetTimingDetail

bool RDM_SetTiming::inEditor(const RDM_ConfigParameters &fixture) const
{
    const QList<RDM_ConfigParameters> editor = m_editor.fixtures();
    return std::any_of(editor.cbegin(), editor.cend(), [&fixture](const RDM_ConfigParameters &r) {
        return r.devUID.value == fixture.devUID.value && r.subDevice == fixture.subDevice;
    });
}

QStringList RDM_SetTiming::liveOffWhereLeft(const QList<RDM_ConfigParameters> &turnedOn)
{
    // Read after every on of this job went out: one that leaves later has its off sent
    // by its leaving after them.
    QStringList notOff;
    if (!m_editor.commands)
        return notOff;
    for (const RDM_ConfigParameters &r : turnedOn) {
        if (inEditor(r))
            continue;
        if (!setTimingManual(m_editor.commands, r, false))
            notOff.append(m_editor.commands->failedFixtureText(r));
    }
    return notOff;
}

void RDM_SetTiming::editorRefresh()
{
    onGui([this] {
        if (!m_sceneEditor)
            return;
        emit m_sceneEditor->currentSceneChanged();
        emit m_sceneEditor->faderValueChanged();
        emit m_sceneEditor->current_functionsListChanged();
        emit m_sceneEditor->current_setListChanged();
    });
}

void RDM_SetTiming::playAll(bool isSave)
{
    // After the live values asked for before it: sent after the start, they would turn
    // live output on again, and the fixture would show them instead of the preview.
    if (!onOwnThread()) {
        runJobAfterLive([this, isSave] { playAllThread(isSave); });
        return;
    }
    // The page shows the preview on from the click, while the start (with its capture)
    // is on its way: a second click is a STOP, which goes out after the start. A start
    // asked for again while the preview shows on is not sent twice.
    if (m_previewRunning) {
        LOG_INFO("Preview start dropped: the preview is already on");
        return;
    }
    const quint64 stops = m_previewStops.load();
    ++m_previewStarts;
    setPreviewRunning(true);
    runJobAfterLive([this, isSave, stops] {
        const auto started = qScopeGuard([this] { --m_previewStarts; });
        playAllJob(isSave, stops);
    });
}

void RDM_SetTiming::playAllThread(bool isSave)
{
    playAllJob(isSave, m_previewStops.load());
}

void RDM_SetTiming::playAllJob(bool isSave, quint64 stops)
{
    // The preview shown on from the click goes down where the start ends without it,
    // unless a stop asked for meanwhile took it down already (and a later start may
    // have raised it again).
    const auto notOn = [this, stops] {
        if (m_previewStops.load() == stops)
            setPreviewRunning(false);
    };
    if (m_editor.fixtures().isEmpty())
        return notOn();
    // A fixture that refuses a step, does not answer or answers ACK and keeps what it
    // had does not play the preview with the others: it is named, never shown playing.
    QStringList notStarted;
    if (isSave)
        notStarted = storeSceneThread(true);
    // The capture is kept; what follows only plays the preview, which the stop asked for
    // meanwhile ends (it goes out after this job).
    if (m_previewStops.load() != stops || (m_select && m_select->sceneJobsStopped())) {
        LOG_INFO("Preview start ended: the preview was stopped before it played");
        reportPreviewFailure(kSetTimingPreviewNotStarted, notStarted);
        return;
    }
    // Without a scene there is nothing to play: the fixtures keep their live output
    // rather than go dark behind a preview that never plays.
    if (timingCopy().isEmpty()) {
        LOG_WARN("Preview not started: the show has no scene");
        reportPreviewFailure(kSetTimingPreviewNotStarted, notStarted);
        return notOn();
    }
    m_editor.edit([](QList<RDM_ConfigParameters> &list, StandAlone_SceneStore &) {
        if (!list.isEmpty())
            list.first().presetNumber = 0;
    });
    editorRefresh();
    // The fixtures that turned their live output off for the preview, and how many
    // took every step.
    QList<RDM_ConfigParameters> liveOff;
    int startedCount = 0;
    if (m_editor.commands) {
        for (const RDM_ConfigParameters &r : m_editor.fixtures()) {
            bool started = isSave || setTimingPresetModes(m_editor.commands, r);
            const bool off = setTimingManual(m_editor.commands, r, false);
            if (off)
                liveOff.append(r);
            started = off && started;
            const QString name = m_editor.commands->failedFixtureText(r);
            if (!started && !notStarted.contains(name))
                notStarted.append(name);
            else if (started && !notStarted.contains(name))
                ++startedCount;
        }
        if (startedCount == 0) {
            // The preview started in no fixture: it plays nowhere, so it is not shown
            // running and no step goes out. A fixture that did turn its live output off
            // gets it back, as a stopped preview leaves it; one that does not is named.
            QStringList liveNotBack;
            QList<RDM_ConfigParameters> turnedOn;
            for (const RDM_ConfigParameters &r : std::as_const(liveOff)) {
                if (!inEditor(r))
                    continue;
                turnedOn.append(r);
                if (!setTimingManual(m_editor.commands, r, true))
                    liveNotBack.append(m_editor.commands->failedFixtureText(r));
            }
            LOG_WARN("Preview started in no fixture");
            reportPreviewFailure(kSetTimingPreviewNotStarted, notStarted);
            reportPreviewFailure(kSetTimingPreviewNotStopped, liveNotBack);
            reportPreviewFailure(kSetTimingOutputNotOff, liveOffWhereLeft(turnedOn));
            return notOn();
        }
    }
    {
        // A new preview tells anew of every link that is gone.
        const QList<RDM_ConfigParameters> startedIn = m_editor.fixtures();
        QMutexLocker lock(&m_lock);
        m_notPlayedTold.clear();
        m_previewStartedIn = startedIn;
    }
    if (m_previewStops.load() != stops) {
        // Stopped while the fixtures were being set: the stop, after this job, gives
        // them their live output back; no scene of this preview plays before it.
        LOG_INFO("Preview start ended: the preview was stopped before it played");
        reportPreviewFailure(kSetTimingPreviewNotStarted, notStarted);
        return;
    }
    // Up before the first step, which takes it down again when no link takes the scene.
    setPreviewRunning(true);
    previewScenesThread();
    reportPreviewFailure(kSetTimingPreviewNotStarted, notStarted);
}

void RDM_SetTiming::reportPreviewFailure(const QString &text, const QStringList &named)
{
    if (named.isEmpty())
        return;
    LOG_WARN(text.arg(QString()), named);
    const QString failure = text.arg(named.join(QStringLiteral(", ")));
    onGui([this, failure] {
        if (m_sceneEditor)
            emit m_sceneEditor->emitFailedMessage(failure);
    });
}

void RDM_SetTiming::stopAll()
{
    // The page sees the preview stopped at once, so that it asks for no further step
    // while the stop is still on its way to the fixtures. The stop goes out after the
    // jobs asked for before it: a start still on its way would otherwise reach the
    // fixtures after it and leave them playing behind a page that shows them stopped.
    if (onOwnThread()) {
        ++m_previewStops;
        setPreviewRunning(false);
    }
    runJobAfterLive([this] { stopAllThread(); });
}

void RDM_SetTiming::stopAllThread()
{
    // The fixtures whose link did not take the end of playback, then those that did
    // not take their manual output back: each named once.
    QStringList notStopped = stopPreviewThread();
    QList<RDM_ConfigParameters> fixtures;
    m_editor.edit([&fixtures](QList<RDM_ConfigParameters> &list, StandAlone_SceneStore &) {
        for (RDM_ConfigParameters &r : list)
            r.presetNumber = 0;
        fixtures = list;
    });
    QList<RDM_ConfigParameters> turnedOn;
    for (const RDM_ConfigParameters &r : std::as_const(fixtures)) {
        const QList<qint32> channels = r.gdtfLink.value.modeDependentChannels.keys();
        onGui([this, channels] {
            if (!m_sceneEditor)
                return;
            for (qint32 ch : channels)
                emit m_sceneEditor->emitFunChanged(ch);
        });
        // One taken out of the editor since the list was read is back on its own output
        // already: the editor's live values are no longer its.
        if (!inEditor(r))
            continue;
        turnedOn.append(r);
        // Without its manual output the fixture shows no live values: it is named.
        if (m_editor.commands && !setTimingManual(m_editor.commands, r, true)) {
            const QString name = m_editor.commands->failedFixtureText(r);
            if (!notStopped.contains(name))
                notStopped.append(name);
        }
    }
    editorRefresh();
    // The scene's values go out from this job: queued as live jobs, they could reach the
    // fixtures after a start asked for right after the stop.
    if (m_sceneEditor)
        m_sceneEditor->setSceneAndSend(0);
    reportPreviewFailure(kSetTimingPreviewNotStopped, notStopped);
    reportPreviewFailure(kSetTimingOutputNotOff, liveOffWhereLeft(turnedOn));
}

void RDM_SetTiming::storeScene(bool isSaveClicked)
{
    // Capturing talks to every fixture: never on the GUI thread.
    if (onOwnThread()) {
        runJobAfterLive([this, isSaveClicked] { storeScene(isSaveClicked); });
        return;
    }
    reportPreviewFailure(kSetTimingPreviewNotStarted,
                         storeSceneThread(isSaveClicked));
}

QStringList RDM_SetTiming::storeSceneThread(bool isSaveClicked)
{
    QStringList notSet;
    if (isSaveClicked) {
        QList<RDM_ConfigParameters> fixtures;
        m_editor.edit([&fixtures](QList<RDM_ConfigParameters> &list, StandAlone_SceneStore &) {
            if (!list.isEmpty())
                list.first().presetNumber = 0;
            fixtures = list;
        });
        if (fixtures.isEmpty())
            return notSet;
        editorRefresh();
        if (m_editor.commands) {
            for (const RDM_ConfigParameters &r : std::as_const(fixtures)) {
                if (!setTimingPresetModes(m_editor.commands, r))
                    notSet.append(m_editor.commands->failedFixtureText(r));
            }
        }
    }
    storeTiming();
    if (m_sceneEditor)
        m_sceneEditor->storeCapturePreset();
    return notSet;
}

void RDM_SetTiming::startShow()
{
    // After the live values asked for before it (a fader just moved, the preview's stop
    // that RUN SHOW asks for), as the preview's start.
    runJobAfterLive([this] { startShowThread(); });
}

void RDM_SetTiming::startShowThread()
{
    // Every start is answered, also one that finds nothing to start in: the page shows
    // the show running only where it started.
    const auto answer = [this](bool started) { onGui([this, started] { emit showStartAnswered(started); }); };
    if (m_editor.fixtures().isEmpty())
        return answer(false);
    storeTiming();
    if (m_sceneEditor)
        m_sceneEditor->storeCapturePreset();
    // The window went during the capture: nothing more goes to the fixtures but the
    // way back queued behind this job.
    if (m_select && m_select->sceneJobsStopped())
        return answer(false);
    const QList<RDM_ConfigParameters> fixtures = m_editor.fixtures();
    if (fixtures.isEmpty() || !m_editor.commands)
        return answer(false);
    StandAlone_Commands *commands = m_editor.commands;
    // The host of the synchronised show: the first fixture of connection type 1, else
    // the first of type 2 or with a sub-device, else the first fixture.
    qsizetype master = -1;
    for (qsizetype j = 0; j < fixtures.size() && master < 0; ++j) {
        if (fixtures.at(j).connectionType == ETHERNET)
            master = j;
    }
    for (qsizetype j = 0; j < fixtures.size() && master < 0; ++j) {
        if (fixtures.at(j).connectionType == ETHERNET_ARTNET || fixtures.at(j).subDevice != 0)
            master = j;
    }
    if (master < 0)
        master = 0;
    // A fixture may answer ACK to a mode and keep another one: each mode is read back.
    const RDM_ConfigParameters &host = fixtures.at(master);
    const bool hostSynchronized = commands->holdsMode(commands->setSynchronized(host.devUID.value, 1, host.subDevice),
                                                      RDM_Pid::STAND_ALONE_MODE, host.devUID.value, host.subDevice, 1);
    // A fixture that refused any step does not play the show once the cable is gone.
    QStringList notStarted;
    int startedCount = 0;
    // The Art-Net fixtures sent universe 1 (port-address 0), each once, to be confirmed
    // by their nodes below. Sent from this job, as its other steps are: what the nodes
    // are waited for has gone out, and nothing of the start reaches a node afterwards.
    const quint64 universeMark = m_artNet ? m_artNet->portAddressMark() : 0;
    QList<std::pair<qint64, quint16>> universeAsked;
    QStringList universeFixtures;
    for (qsizetype j = 0; j < fixtures.size(); ++j) {
        const RDM_ConfigParameters &r = fixtures.at(j);
        const std::pair<qint64, quint16> asked{r.devUID.value, 0};
        if (m_artNet && isEthernetConnection(r.connectionType) && !universeAsked.contains(asked)) {
            m_artNet->sendArtAddress(r.devUID.value, 0);
            universeAsked.append(asked);
            universeFixtures.append(StandAlone_Commands::fixtureText(r));
        }
        bool started = j == master ? hostSynchronized
                                   : commands->holdsMode(commands->setSynchronized(r.devUID.value, 2, r.subDevice),
                                                         RDM_Pid::STAND_ALONE_MODE, r.devUID.value, r.subDevice, 2);
        started = setTimingManual(commands, r, false) && started;
        uchar all[3] = {0xFF, 0xFF, 0xFF}; // every preset in sequence, full level
        started = commands->setPresetPlayback(r.devUID.value, 3, all, r.subDevice) && started;
        started = commands->holdsMode(commands->setOffline(r.devUID.value, 0, r.subDevice), RDM_Pid::DMX_LOST_MODE,
                                      r.devUID.value, r.subDevice, 0)
                  && started;
        if (started)
            ++startedCount;
        else
            notStarted.append(commands->failedFixtureText(r));
    }
    // A node that does not state universe 1 for its fixture's port has not taken it: the
    // user is told which fixtures and what their nodes state, never that all went well.
    QStringList universeNotTaken;
    if (m_artNet && !universeAsked.isEmpty()) {
        const QList<RDM_Communication::PortAddressAnswer> answers =
            m_artNet->awaitPortAddresses(universeAsked, universeMark);
        for (qsizetype k = 0; k < universeAsked.size(); ++k) {
            const RDM_Communication::PortAddressAnswer answer = answers.value(k);
            if (answer.kind == RDM_Communication::PortAddressAnswer::OtherAddress)
                universeNotTaken.append(QStringLiteral("%1 (the node states universe %2)")
                                            .arg(universeFixtures.at(k))
                                            .arg(int(answer.stated) + 1));
            else if (answer.kind == RDM_Communication::PortAddressAnswer::NoAnswer)
                universeNotTaken.append(QStringLiteral("%1 (no answer)").arg(universeFixtures.at(k)));
            else if (answer.kind == RDM_Communication::PortAddressAnswer::Unaddressable)
                universeNotTaken.append(QStringLiteral("%1 (%2)").arg(
                    universeFixtures.at(k), RDM_Communication::PortAddressAnswer::unaddressableText()));
        }
    }
    // A show that started in no fixture runs nowhere: it is not shown running and
    // nothing says to disconnect the cable for it; the fixtures are named.
    const bool anyStarted = startedCount > 0;
    m_showFixtures = anyStarted ? fixtures : QList<RDM_ConfigParameters>();
    m_showRunning = anyStarted;
    if (!notStarted.isEmpty())
        LOG_WARN("Show not started in", notStarted);
    if (!universeNotTaken.isEmpty())
        LOG_WARN("Universe 1 not taken by the node of", universeNotTaken);
    QStringList failures;
    if (!notStarted.isEmpty())
        failures.append(QStringLiteral("The show could not be started in fixture(s) %1.")
                            .arg(notStarted.join(QStringLiteral(", "))));
    if (!universeNotTaken.isEmpty())
        failures.append(QStringLiteral("Universe 1 was not taken for fixture(s) %1.")
                            .arg(universeNotTaken.join(QStringLiteral(", "))));
    onGui([this, failures, anyStarted] {
        if (m_sceneEditor) {
            if (!failures.isEmpty())
                emit m_sceneEditor->emitFailedMessage(failures.join(QLatin1Char(' ')));
            if (anyStarted)
                emit m_sceneEditor->emitDisconnectMessage(QStringLiteral("Open"));
        }
        emit showStartAnswered(anyStarted);
    });
}

void RDM_SetTiming::stopShow()
{
    runJobAfterLive([this] { stopShowThread(); });
}

void RDM_SetTiming::stopShowThread()
{
    // Only a running show: leaving the view already stopped it and put the saved modes
    // back, which a second Blackout would undo.
    if (!m_showRunning)
        return;
    const QStringList notStopped = stopShowFixtures();
    if (m_sceneEditor)
        m_sceneEditor->setScene(0);
    if (notStopped.isEmpty())
        return;
    LOG_WARN("Show not stopped in", notStopped);
    const QString failure = QStringLiteral("The show could not be stopped in fixture(s) %1.")
                                .arg(notStopped.join(QStringLiteral(", ")));
    onGui([this, failure] {
        if (m_sceneEditor)
            emit m_sceneEditor->emitFailedMessage(failure);
    });
}

QStringList RDM_SetTiming::stopShowFixtures(QList<QPair<qlonglong, ushort>> *notStoppedKeys)
{
    // Each fixture or module of the show gets Blackout on the sub-device it plays on: a
    // module keeps its own mode, and the root's would leave it playing the show. A
    // fixture that refuses, does not answer or keeps Stand-Alone still plays the show
    // once the controller is gone, and is named.
    // The fixtures the show was started in, also those that left the editor since (one
    // unplugged still plays the show once plugged in without a controller), and any
    // the editor holds now.
    QList<RDM_ConfigParameters> targets = std::exchange(m_showFixtures, {});
    for (const RDM_ConfigParameters &r : m_editor.fixtures()) {
        const bool listed = std::any_of(targets.cbegin(), targets.cend(), [&r](const RDM_ConfigParameters &t) {
            return t.devUID.value == r.devUID.value && t.subDevice == r.subDevice;
        });
        if (!listed)
            targets.append(r);
    }
    QStringList notStopped;
    if (m_editor.commands) {
        StandAlone_Commands *commands = m_editor.commands;
        for (const RDM_ConfigParameters &r : std::as_const(targets)) {
            if (commands->holdsMode(commands->setOffline(r.devUID.value, 2, r.subDevice), RDM_Pid::DMX_LOST_MODE,
                                    r.devUID.value, r.subDevice, 2))
                continue;
            notStopped.append(commands->failedFixtureText(r));
            if (notStoppedKeys)
                notStoppedKeys->append({r.devUID.value, r.subDevice});
        }
    }
    m_showRunning = false;
    return notStopped;
}

void RDM_SetTiming::addScene(bool isStopRequested)
{
    runJobAfterLive([this, isStopRequested] { addSceneThread(isStopRequested); });
}

void RDM_SetTiming::addSceneThread(bool isStopRequested)
{
    changeScenes(isStopRequested, &RDM_CreateTableModel::addScene);
}

void RDM_SetTiming::delScene(bool isStopRequested)
{
    runJobAfterLive([this, isStopRequested] { delSceneThread(isStopRequested); });
}

void RDM_SetTiming::delSceneThread(bool isStopRequested)
{
    changeScenes(isStopRequested, &RDM_CreateTableModel::deleteScene);
}

// The times shown are kept before the editor's scene list changes, then shown again.
void RDM_SetTiming::changeScenes(bool isStopRequested, void (RDM_CreateTableModel::*change)())
{
    if (isStopRequested)
        stopAllThread();
    storeTiming();
    if (m_sceneEditor)
        (m_sceneEditor.data()->*change)();
    refreshScene();
}

void RDM_SetTiming::backClicked(bool clearPlayBack)
{
    // From the moment the user confirmed: a value or scene moved while the way back runs,
    // or the stop of the preview, must not turn live output on again behind it.
    if (m_sceneEditor)
        m_sceneEditor->endLiveOutput();
    runJobAfterLive([this, clearPlayBack] { backThread(clearPlayBack); });
}

void RDM_SetTiming::backThread(bool clearPlayBack)
{
    reportLeaving(leaveProgrammingThread(clearPlayBack));
    onGui([this] { emit gotoSelectPG(); });
}

void RDM_SetTiming::endProgramming()
{
    // A scene job or capture still running would hold the way back behind it for all
    // its requests, past the close's wait: it ends at its next request.
    if (m_select)
        m_select->stopSceneJobs();
    if (m_sceneEditor)
        m_sceneEditor->endLiveOutput();
    runJobAfterLive([this] {
        // Left already (the way back ran first on this lane): nothing is left changed.
        if (!m_editor.commands || m_editor.commands->restoreMap().isEmpty())
            return;
        LOG_INFO("Stand-alone programming ends without the way back: the saved modes are restored");
        reportLeaving(leaveProgrammingThread(false));
    });
}

void RDM_SetTiming::reportLeaving(const QString &failure)
{
    if (!m_select || failure.isEmpty())
        return;
    RDM_SelectTableModel *select = m_select;
    QMetaObject::invokeMethod(
        select, [select, failure] { emit select->emitCreateEditFailedMessage(failure); },
        select->thread() == QThread::currentThread() ? Qt::DirectConnection : Qt::QueuedConnection);
}

QString RDM_SetTiming::leaveProgrammingThread(bool clearPlayBack)
{
    // A running show is stopped here first: left running, the view's own stop would
    // come after the restore and leave every fixture in Blackout.
    // (Without the editor's scene reset: its live sends would turn manual output on
    // again after this job.)
    // A fixture the stop did not reach is put right by the restore below when its
    // DMX lost mode was saved; otherwise it is named.
    QList<QPair<qlonglong, ushort>> notStopped;
    if (m_showRunning)
        stopShowFixtures(&notStopped);
    // Nothing the way back sends ends a preview whose end a link did not take: those
    // fixtures keep playing it, and are named. The first to tell of it claims the flag,
    // so the user is told once, and never of a preview no link played.
    QStringList previewNotStopped = stopPreviewThread();
    if (!m_previewMayPlay.exchange(false))
        previewNotStopped.clear();
    {
        // Programming ends: the next starts from the editor as it is then.
        QMutexLocker lock(&m_lock);
        m_previewLeft.clear();
    }
    const QList<RDM_ConfigParameters> fixtures = m_editor.fixtures();
    // A fixture that refused a step keeps its manual output, its scenes or the modes
    // programming gave it: the user is told which, not left to find out on stage.
    QList<QPair<qlonglong, ushort>> notReset;
    if (m_editor.commands) {
        for (const RDM_ConfigParameters &r : fixtures) {
            bool reset = !clearPlayBack || m_editor.commands->setPresetPlaybackLimit(r.devUID.value, 0, r.subDevice);
            reset = setTimingManual(m_editor.commands, r, false) && reset;
            if (!reset)
                notReset.append({r.devUID.value, r.subDevice});
        }
    }
    // After the limits are cleared, so that Edit is offered only for fixtures that
    // still hold scenes.
    if (m_select)
        m_select->checkEditBtn();
    // The saved modes name every fixture programming changed, also those outside the
    // editor (set to Blackout when programming started) and those that left it.
    const StandAlone_Commands::RestoreMap saved =
        m_editor.commands ? m_editor.commands->restoreMap() : StandAlone_Commands::RestoreMap();
    for (const auto &key : std::as_const(notStopped)) {
        if (!saved.value(key).dmxLostMode && !notReset.contains(key))
            notReset.append(key);
    }
    if (m_editor.commands) {
        for (const auto &key : m_editor.commands->restoreFixtureStates())
            if (!notReset.contains(key))
                notReset.append(key);
    }
    QStringList named;
    for (const RDM_ConfigParameters &r : fixtures) {
        const QPair<qlonglong, ushort> key(r.devUID.value, r.subDevice);
        if (notReset.removeAll(key) > 0)
            named.append(m_editor.commands ? m_editor.commands->failedFixtureText(r)
                                           : StandAlone_Commands::fixtureText(r));
    }
    for (const auto &key : std::as_const(notReset)) {
        const QString text = saved.value(key).fixture;
        named.append(text.isEmpty() ? QString::number(key.first, 16) : text);
    }
    QStringList failures;
    if (!previewNotStopped.isEmpty()) {
        LOG_WARN("Preview not stopped on leaving the editor:", previewNotStopped);
        failures.append(kSetTimingPreviewNotStopped.arg(previewNotStopped.join(QStringLiteral(", "))));
    }
    if (!named.isEmpty()) {
        LOG_WARN("Fixtures not reset on leaving the editor:", named);
        failures.append(QStringLiteral("Fixture(s) %1 did not take back their settings on leaving the editor.")
                            .arg(named.join(QStringLiteral(", "))));
    }
    // One message: the page shows one at a time, and a second would hide the first.
    return failures.join(QStringLiteral("\n\n"));
}

void RDM_SetTiming::refreshFixture()
{
    runLiveJob([this] { refreshFixtureThread(); });
}

void RDM_SetTiming::refreshFixtureThread()
{
    const QList<RDM_ConfigParameters> fixtures = m_editor.fixtures();
    for (int j = 0; j < fixtures.size(); ++j) {
        RDM_Communication *link = transportFor(int(fixtures.at(j).connectionType));
        const bool ready = link && link->getDeviceInitStatus();
        if (!ready && m_retries.load() < m_timings.refreshRetries) {
            // The timer starts the refresh over from the first fixture.
            ++m_retries;
            emit emitSetRetryTimer(true, float(m_timings.refreshRetryMs));
            return;
        }
        if (m_sceneEditor)
            m_sceneEditor->sendValueThread(j);
        editorRefresh();
    }
    m_retries = 0;
}

void RDM_SetTiming::setRetryTimer(bool flag, float time)
{
    if (!onOwnThread()) {
        QMetaObject::invokeMethod(this, [this, flag, time] { setRetryTimer(flag, time); }, Qt::QueuedConnection);
        return;
    }
    if (flag)
        m_retryTimer.start(int(time));
    else
        m_retryTimer.stop();
}
