#include "gdtf/GdtfModeCache.h"

#include <QFileInfo>

#include "gdtf/GdtfDescriptionReader.h"

namespace GdtfModeCacheDetail {
const QLatin1String descriptionPath("/description.xml");
}

GdtfModeCache &GdtfModeCache::instance()
{
    static GdtfModeCache cache;
    return cache;
}

std::optional<GdtfModeCache::FileStamp> GdtfModeCache::stampOf(const QString &folder)
{
    const QFileInfo info(folder + GdtfModeCacheDetail::descriptionPath);
    if (!info.isFile())
        return std::nullopt;
    // The status-change time moves with every write and every rename into place, also
    // when an unpack gives the new file the old one's size and modification time.
    return FileStamp{info.size(), info.lastModified().toMSecsSinceEpoch(),
                     info.metadataChangeTime().toMSecsSinceEpoch()};
}

GdtfLinkInfo GdtfModeCache::read(const QString &folder, int personality, const QStringList &personalityDescriptions)
{
    const std::optional<FileStamp> stamp = stampOf(folder);
    // Nothing to share: the reader says why (no description, no such personality).
    if (folder.isEmpty() || !stamp || personality < 1 || personality > personalityDescriptions.size())
        return GdtfDescriptionReader::readDmxMode(folder, personality, personalityDescriptions).area;

    const QString key =
        folder + QLatin1Char('\n') + GdtfDescriptionReader::modeText(personalityDescriptions.at(personality - 1));
    std::shared_ptr<Entry> entry;
    {
        QMutexLocker lock(&m_lock);
        entry = m_entries.value(key);
        if (!entry) {
            // Dropped before the new one is filed: dropping moves the hash's entries.
            dropUnused();
            entry = std::make_shared<Entry>();
            m_entries.insert(key, entry);
        }
    }
    QMutexLocker lock(&entry->lock);
    if (!entry->read || entry->stamp != *stamp) {
        // The stamp is taken before the reading: a file written meanwhile is read again
        // at the next look-up.
        entry->area = {};
        entry->area = GdtfDescriptionReader::readDmxMode(folder, personality, personalityDescriptions).area;
        entry->stamp = *stamp;
        entry->read = true;
    }
    return entry->area;
}

void GdtfModeCache::dropUnused()
{
    // A reading whose channel list is not shared is held by no fixture. An empty one
    // costs next to nothing and is kept: a refused mode is not read again and again.
    m_entries.removeIf([](const auto &it) {
        Entry &entry = *it.value();
        // One being read is in use.
        if (!entry.lock.tryLock())
            return false;
        const bool unused = !entry.area.channels.isEmpty() && entry.area.channels.isDetached();
        entry.lock.unlock();
        return unused;
    });
}

void GdtfModeCache::forget(const QString &folder)
{
    const QString prefix = folder + QLatin1Char('\n');
    QMutexLocker lock(&m_lock);
    m_entries.removeIf([&prefix](const auto &it) { return it.key().startsWith(prefix); });
}

int GdtfModeCache::size() const
{
    QMutexLocker lock(&m_lock);
    return int(m_entries.size());
}
