#include "templates/TemplateDocumentCache.h"

#include <atomic>
#include <system_error>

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
    std::error_code error;
    const std::filesystem::path file(path.toStdU16String());
    if (!std::filesystem::is_regular_file(file, error) || error)
        return std::nullopt;
    const auto size = std::filesystem::file_size(file, error);
    if (error)
        return std::nullopt;
    const auto modified = std::filesystem::last_write_time(file, error);
    if (error)
        return std::nullopt;
    return Stamp{qint64(size), modified};
}

QJsonObject TemplateDocumentCache::document(const QString &path)
{
    // Count and stamp are taken before the read: a change while it reads leaves a
    // stamp older than the document, which only costs one more read.
    const quint64 changes = changeCount();
    const std::optional<Stamp> stamp = stampOf(path);
    if (!stamp) {
        forget();
        return {};
    }
    if (m_stamp && path == m_path && *stamp == *m_stamp && changes == m_changeCount)
        return m_document;
    m_document = SettingsTemplateFile::read(path);
    m_path = path;
    m_stamp = stamp;
    m_changeCount = changes;
    ++m_loads;
    return m_document;
}

void TemplateDocumentCache::remember(const QString &path, const QJsonObject &document)
{
    const quint64 changes = changeCount();
    const std::optional<Stamp> stamp = stampOf(path);
    if (!stamp) {
        forget();
        return;
    }
    m_document = document;
    m_path = path;
    m_stamp = stamp;
    m_changeCount = changes;
}

void TemplateDocumentCache::forget()
{
    m_document = {};
    m_path.clear();
    m_stamp.reset();
}
