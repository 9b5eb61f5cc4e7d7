/*
 * Runs the placer on a single worker thread and the settle on the owner's thread, joined by a
 * future watcher. The end of a run is handled in one place, reached either through the watcher's
 * signal or directly from finish, and the running flag makes sure it settles once. Callers ask
 * refuses or refusesRemoval before they change anything the run may be using.
 */
#include "library/PackageImportRun.h"

#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include "LogMacros.h"
#include "utility/LineText.h"

PackageImportRun::PackageImportRun(Placer placer, Settle settle, QObject *parent)
    : QObject(parent), m_placer(std::move(placer)), m_settle(std::move(settle))
{
    m_pool.setMaxThreadCount(1);
    connect(&m_watcher, &QFutureWatcher<ImportFileFromLocal::Placement>::finished, this, &PackageImportRun::onPlaced);
}

PackageImportRun::~PackageImportRun()
{
    // Settles a run still going while the placer, settle and watcher members exist, so its
    // placement is not dropped unsettled.
    finish();
}

QString PackageImportRun::refusal(const QString &name, const char *logLine, const QString &text)
{
    if (!LineText::breaksLine(name))
        return QString();
    LOG_WARN(logLine, LineText::escaped(name));
    return text.arg(LineText::escaped(name));
}

QString PackageImportRun::refusedName(const QString &path)
{
    return refusal(QFileInfo(path).fileName(), "Import refused, the file name would break the line it is shown on:",
                   QStringLiteral("%1 was not imported: its file name holds a line break, tab or other control or "
                                  "invisible character. Rename the file and import it again."));
}

QString PackageImportRun::refusedCreation(const QString &name)
{
    return refusal(name, "Package creation refused, the name would break the line it is shown on:",
                   QStringLiteral("%1 was not created: its name holds a line break, tab or other control or invisible "
                                  "character. Rename it and create it again."));
}

bool PackageImportRun::refuses(const QString &path) const
{
    if (!m_running)
        return false;
    // The running import's pick, its selection and its replacement stay its own.
    LOG_WARN("Import refused, another package is still being imported:", path);
    return true;
}

bool PackageImportRun::refusesRemoval(const QString &key) const
{
    if (!m_running || QFileInfo(m_path).fileName() != key)
        return false;
    LOG_WARN("Delete refused, the package is being imported:", key);
    return true;
}

void PackageImportRun::start(const QString &path)
{
    Q_ASSERT(!m_running);
    m_running = true;
    m_path = path;
    // The worker gets its own copy of the placer and the path, so setPlacer during a run takes
    // effect from the next one.
    m_watcher.setFuture(QtConcurrent::run(&m_pool, [placer = m_placer, path] { return placer(path); }));
}

void PackageImportRun::finish()
{
    if (!m_running)
        return;
    m_watcher.waitForFinished();
    // The watcher's finished signal may still be queued here; it then finds m_running false and
    // does nothing.
    onPlaced();
}

void PackageImportRun::onPlaced()
{
    if (!m_running)
        return;
    ImportFileFromLocal::Placement placement = m_watcher.future().result();
    const bool imported = m_settle(placement);
    // Cleared after the settle, so a pick or delete asked for during it is still refused, and
    // before failed(), so a slot may start the next run.
    m_running = false;
    m_path.clear();
    if (!imported)
        emit failed();
}
