#include "templates/TemplateDocumentCache.h"

#include <QCryptographicHash>
#include <QFile>

#include <sys/stat.h>
#include <time.h>

#include <atomic>

#include "templates/SettingsTemplateFile.h"

namespace TemplateDocumentCacheDetail {
// Bumped by every write of a template file this program makes.
std::atomic<quint64> g_changes{0};
} // namespace TemplateDocumentCacheDetail

void TemplateDocumentCache::templateFilesChanged()
{
    TemplateDocumentCacheDetail::g_changes.fetch_add(1, std::memory_order_acq_rel);
}

quint64 TemplateDocumentCache::changeCount()
{
    return TemplateDocumentCacheDetail::g_changes.load(std::memory_order_acquire);
}

std::optional<TemplateDocumentCache::Stamp> TemplateDocumentCache::stampOf(const QString &path)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    constexpr qint64 kNs = 1000000000;
    return Stamp{qint64(st.st_size), qint64(st.st_mtim.tv_sec) * kNs + st.st_mtim.tv_nsec,
                 qint64(st.st_ctim.tv_sec) * kNs + st.st_ctim.tv_nsec, quint64(st.st_dev), quint64(st.st_ino)};
}

qint64 TemplateDocumentCache::fileClockNs()
{
    // The clock the kernel stamps files with: the coarse wall clock.
    timespec now = {};
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

bool TemplateDocumentCache::racy(const Stamp &stamp, qint64 before)
{
    // A file system that keeps whole seconds (or two, as FAT does) stamps every write of
    // those seconds alike.
    constexpr qint64 kNs = 1000000000;
    if (stamp.statusChangedNs % kNs == 0)
        return before - stamp.statusChangedNs < 2 * kNs;
    // Once the clock has left the tick the file was last changed in, every later
    // change carries a later time.
    return before <= stamp.statusChangedNs;
}

void TemplateDocumentCache::keep(const QString &path, const Stamp &stamp, qint64 before, quint64 changes,
                                 const std::optional<QByteArray> &bytes, const QJsonObject &document)
{
    m_document = document;
    m_path = path;
    m_stamp = stamp;
    m_changeCount = changes;
    m_hash = bytes ? QCryptographicHash::hash(*bytes, QCryptographicHash::Sha1) : QByteArray();
    m_racy = racy(stamp, before);
}

QJsonObject TemplateDocumentCache::document(const QString &path)
{
    // Clock, count and stamp are taken before the read: a change while it reads leaves
    // a stamp older than the document, which only costs one more read.
    const qint64 before = fileClockNs();
    const quint64 changes = changeCount();
    const std::optional<Stamp> stamp = stampOf(path);
    if (!stamp) {
        forget();
        return {};
    }
    const bool sameStamp = m_stamp && path == m_path && *stamp == *m_stamp && changes == m_changeCount;
    if (sameStamp && !m_racy)
        return m_document;
    const std::optional<QByteArray> bytes = SettingsTemplateFile::readBytes(path);
    if (sameStamp && bytes && !m_hash.isEmpty()
        && QCryptographicHash::hash(*bytes, QCryptographicHash::Sha1) == m_hash) {
        // The same bytes: once the stamp is old enough, a later write shows in it.
        m_racy = racy(*stamp, before);
        return m_document;
    }
    keep(path, *stamp, before, changes, bytes, bytes ? SettingsTemplateFile::parse(*bytes, path) : QJsonObject());
    ++m_loads;
    return m_document;
}

void TemplateDocumentCache::remember(const QString &path, const QJsonObject &document)
{
    const qint64 before = fileClockNs();
    const quint64 changes = changeCount();
    const std::optional<Stamp> stamp = stampOf(path);
    const std::optional<QByteArray> bytes = stamp ? SettingsTemplateFile::readBytes(path) : std::nullopt;
    if (!bytes) {
        forget();
        return;
    }
    keep(path, *stamp, before, changes, bytes, document);
}

void TemplateDocumentCache::forget()
{
    m_document = {};
    m_path.clear();
    m_stamp.reset();
    m_hash.clear();
    m_racy = false;
}
