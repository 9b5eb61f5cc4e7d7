/*
 * Keeps one current set of mode descriptions per device model and one mode label per key while
 * folders come and go. Both filing again and dropping go through take(), which removes a folder's
 * places from the per-key indexes; the refresh methods then choose the published value anew from
 * the folders left there, reading it out of m_filed.
 */
#include "gdtf/GdtfViewMaps.h"

namespace GdtfViewMapsDetail {
// Removes one folder's place from the folders of a key, and the key once it has none.
template<typename Key>
void removePlace(QMap<Key, QMap<qint64, QString>> &folders, const Key &key, qint64 place)
{
    const auto found = folders.find(key);
    if (found == folders.end())
        return;
    found->remove(place);
    // An emptied key has to go: refreshLabel() takes a present key to hold at least one folder and
    // calls first() on it.
    if (found->isEmpty())
        folders.erase(found);
}
} // namespace GdtfViewMapsDetail

using namespace GdtfViewMapsDetail;

void GdtfViewMaps::file(const QString &folder, const Entry &entry)
{
    Filed filed;
    filed.entry = entry;
    const auto before = m_filed.constFind(folder);
    if (before != m_filed.constEnd()) {
        filed.firstRead = before->firstRead;
        take(folder, *before);
    } else {
        // Places start at 1 and are not reused: with A at 1 and B at 2, reading A again keeps 1,
        // but dropping A and filing it later gives it 3, behind B.
        filed.firstRead = ++m_reads;
    }
    // Comes before the refreshes below, which look the folder up in m_filed and would otherwise
    // publish its old entry, or an empty one.
    m_filed.insert(folder, filed);
    if (entry.hasDescriptions) {
        m_descriptionFolders[entry.deviceModel].insert(folder);
        refreshDescriptions(entry.deviceModel);
    }
    if (!entry.topImage.isEmpty())
        m_imagesByKey[entry.imageKey].insert(filed.firstRead, entry.topImage);
    m_labelFolders[entry.labelKey].insert(filed.firstRead, folder);
    refreshLabel(entry.labelKey);
}

bool GdtfViewMaps::drop(const QString &folder)
{
    const auto found = m_filed.constFind(folder);
    if (found == m_filed.constEnd())
        return false;
    // A copy, since take() needs the entry after the erase.
    const Filed filed = *found;
    m_filed.erase(found);
    take(folder, filed);
    return true;
}

void GdtfViewMaps::take(const QString &folder, const Filed &filed)
{
    const Entry &entry = filed.entry;
    if (entry.hasDescriptions) {
        const auto folders = m_descriptionFolders.find(entry.deviceModel);
        if (folders != m_descriptionFolders.end()) {
            folders->erase(folder);
            if (folders->empty())
                m_descriptionFolders.erase(folders);
        }
        refreshDescriptions(entry.deviceModel);
    }
    removePlace(m_imagesByKey, entry.imageKey, filed.firstRead);
    removePlace(m_labelFolders, entry.labelKey, filed.firstRead);
    refreshLabel(entry.labelKey);
}

void GdtfViewMaps::clear()
{
    *this = GdtfViewMaps();
}

QStringList GdtfViewMaps::images(const QString &key) const
{
    // Values come in ascending place; an unknown key gives an empty list.
    return m_imagesByKey.value(key).values();
}

QMap<QString, QStringList> GdtfViewMaps::images() const
{
    QMap<QString, QStringList> images;
    for (auto it = m_imagesByKey.cbegin(); it != m_imagesByKey.cend(); ++it)
        images.insert(it.key(), it->values());
    return images;
}

void GdtfViewMaps::refreshDescriptions(quint16 deviceModel)
{
    const auto folders = m_descriptionFolders.constFind(deviceModel);
    if (folders == m_descriptionFolders.constEnd())
        m_modeDescriptions.remove(deviceModel);
    else
        m_modeDescriptions.insert(deviceModel, m_filed.value(*folders->rbegin()).entry.modeDescriptions);
}

void GdtfViewMaps::refreshLabel(const QString &key)
{
    const auto folders = m_labelFolders.constFind(key);
    if (folders == m_labelFolders.constEnd())
        m_modeLabels.remove(key);
    else
        m_modeLabels.insert(key, m_filed.value(folders->first()).entry.modeLabel);
}
