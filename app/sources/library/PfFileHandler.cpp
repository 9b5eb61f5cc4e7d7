#include "library/PfFileHandler.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>

#include <optional>

#include "utility/FileLoader.h"
#include "utility/GuiThread.h"
#include "utility/LibraryPaths.h"
#include "LogMacros.h"
#include "library/PackageFiles.h"
#include "utility/SortedNames.h"

namespace PfFileHandlerDetail {
const QString ListKey = QStringLiteral("partsfinderfiles");
const QString LastModifiedKey = QStringLiteral("Last-Modified");
constexpr int PathNames = 3;
constexpr auto Library = LibraryPaths::Library::PartsFinder;

const auto rangeName = [](const Range &r) -> const QString & { return r.name; };
const auto productName = [](const PfProductEntry &p) -> const QString & { return p.name; };
const auto componentName = [](const PfComponentEntry &c) -> const QString & { return c.component; };

QString timeOrNow(const QString &lastModified)
{
    return lastModified.isEmpty() ? QDateTime::currentDateTimeUtc().toString(Qt::TextDate) : lastModified;
}
} // namespace PfFileHandlerDetail


struct PfFileHandler::Announcement
{
    std::optional<QList<Range>> tree;
    std::optional<PfToken> fileSource;
    std::optional<Position> located;
};

PfFileHandler *PfFileHandler::getInstance()
{
    static PfFileHandler instance;
    // Whichever thread asks first, the handler lives on the GUI thread.
    static const bool adopted = (GuiThread::adopt(&instance), true);
    Q_UNUSED(adopted)
    return &instance;
}

PfFileHandler::PfFileHandler(QObject *parent)
    : QObject(parent), m_entriesFilePath(LibraryPaths::indexFile(PfFileHandlerDetail::Library))
{
}

void PfFileHandler::announce(const Announcement &announcement)
{
    if (announcement.tree)
        emit cloudModelUpdateDone(*announcement.tree);
    if (announcement.fileSource)
        emit pfFileSourceUpdated(*announcement.fileSource);
    if (announcement.located)
        emit triggerPfIndex(announcement.located->range, announcement.located->product,
                            announcement.located->component);
}

PfToken PfFileHandler::tokenFromEntry(const QString &key, const QString &entry)
{
    return PfToken::fromEntry(key, entry);
}

PfToken PfFileHandler::getPfToken(const QString &key) const
{
    QJsonObject root;
    {
        QMutexLocker fileLock(&FileLoader::indexLock(m_entriesFilePath));
        if (!QFile::exists(m_entriesFilePath) || !FileLoader::loadJsonObject(m_entriesFilePath, root))
            root = QJsonObject();
    }
    const QJsonObject list = root.value(PfFileHandlerDetail::ListKey).toObject();
    if (!key.contains(QLatin1String("TovrekPartsFinder")) || !root.contains(PfFileHandlerDetail::ListKey) || !list.contains(key))
        return PfToken();
    return tokenFromEntry(key, list.value(key).toString());
}

namespace PfFileHandlerDetail {
bool entryAcceptable(const QString &key, const PfToken &token)
{
    if (key.isEmpty() || token.key.isEmpty())
        return false;
    if (!LibraryPaths::isPlainName(key) || LibraryPaths::entryNames(token.path, PathNames).isEmpty()) {
        LOG_WARN("Refused parts-finder entry:", key, token.path);
        return false;
    }
    if (!token.fieldsFitEntry()) {
        LOG_WARN("Refused parts-finder entry with a field holding \"|\" or a line break:", key);
        return false;
    }
    return true;
}
} // namespace PfFileHandlerDetail

int PfFileHandler::addAllToEntries(const QMap<QString, PfToken> &tokens, QStringList *refused)
{
    LOG_INFO(Q_FUNC_INFO, tokens.size());
    QMap<QString, QString> entries;
    for (auto it = tokens.cbegin(); it != tokens.cend(); ++it) {
        if (PfFileHandlerDetail::entryAcceptable(it.key(), it.value()))
            entries.insert(it.key(), it.value().toEntry());
        else if (refused)
            refused->append(it.key());
    }
    if (entries.isEmpty())
        return Written;
    Announcement announcement;
    {
        QMutexLocker locker(&m_mutex);
        QMutexLocker fileLock(&FileLoader::indexLock(m_entriesFilePath));
        QJsonObject root;
        if (QFile::exists(m_entriesFilePath) && !FileLoader::loadJsonObject(m_entriesFilePath, root)) {
            // An index that is there but cannot be read is kept, never replaced.
            LOG_INFO("unable to load json doc ", m_entriesFilePath);
            return Failed;
        }
        QJsonObject list = root.value(PfFileHandlerDetail::ListKey).toObject();
        QList<PfToken> replaced;
        for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
            if (list.contains(it.key()))
                replaced.append(tokenFromEntry(it.key(), list.value(it.key()).toString()));
            list.insert(it.key(), it.value());
        }
        root.insert(PfFileHandlerDetail::LastModifiedKey, QDateTime::currentDateTimeUtc().toString(Qt::TextDate));
        root.insert(PfFileHandlerDetail::ListKey, list);
        if (!FileLoader::writeJsonObject(m_entriesFilePath, root))
            return Failed;
        // The tree follows the entries as written and read back.
        if (m_ranges.isEmpty()) {
            parseLocked(root);
        } else {
            for (const PfToken &old : std::as_const(replaced))
                if (old.path != tokenFromEntry(old.key, entries.value(old.key)).path)
                    removeFromTreeLocked(old);
            for (auto it = entries.cbegin(); it != entries.cend(); ++it)
                appendModelLocked(it.key(), tokenFromEntry(it.key(), it.value()));
        }
        announcement.tree = m_ranges;
    }
    announce(announcement);
    return Written;
}

int PfFileHandler::addOrUpdateToEntries(const QString &key, const PfToken &token, const QString &lastModified)
{
    LOG_INFO(Q_FUNC_INFO, key, token.fileSource);
    if (!PfFileHandlerDetail::entryAcceptable(key, token))
        return Failed;

    Announcement announcement;
    {
        QMutexLocker locker(&m_mutex);
        QMutexLocker fileLock(&FileLoader::indexLock(m_entriesFilePath));
        const QString entry = token.toEntry();
        const PfToken written = tokenFromEntry(key, entry);
        QJsonObject root;
        if (!QFile::exists(m_entriesFilePath)) {
            LOG_INFO("1.. Adding first entry to ", m_entriesFilePath);
            root.insert(PfFileHandlerDetail::ListKey, QJsonObject{{key, entry}});
            root.insert(PfFileHandlerDetail::LastModifiedKey, PfFileHandlerDetail::timeOrNow(lastModified));
            if (!FileLoader::writeJsonObject(m_entriesFilePath, root))
                return Failed;
            parseLocked(root);
            announcement.tree = m_ranges;
        } else {
            // An index that is there but cannot be read is kept, never replaced.
            if (!FileLoader::loadJsonObject(m_entriesFilePath, root)) {
                LOG_INFO("unable to load json doc ", m_entriesFilePath);
                return Failed;
            }
            QJsonObject list = root.value(PfFileHandlerDetail::ListKey).toObject();
            const bool existed = list.contains(key);
            const PfToken old = tokenFromEntry(key, list.value(key).toString());
            if (!old.key.isEmpty() && existed && token.fileSource == old.fileSource)
                return Unchanged;
            list.insert(key, entry);
            root.insert(PfFileHandlerDetail::LastModifiedKey, QDateTime::currentDateTimeUtc().toString(Qt::TextDate));
            root.insert(PfFileHandlerDetail::ListKey, list);
            if (!FileLoader::writeJsonObject(m_entriesFilePath, root))
                return Failed;
            bool structureChanged = !existed;
            if (m_ranges.isEmpty()) {
                LOG_INFO("First file added after download/import, reparse all entries");
                parseLocked(root);
                structureChanged = true;
            } else {
                // The tree follows the entry as written and read back.
                if (existed && old.path != written.path) {
                    removeFromTreeLocked(old);
                    structureChanged = true;
                }
                appendModelLocked(key, written);
            }
            if (structureChanged)
                announcement.tree = m_ranges;
            else
                announcement.fileSource = written;
        }
    }
    announce(announcement);
    return Written;
}

int PfFileHandler::removeFromEntries(const QString &key, const PfToken &token, const QString &lastModified)
{
    LOG_INFO(Q_FUNC_INFO, key, token.fileSource);
    Announcement announcement;
    {
        QMutexLocker locker(&m_mutex);
        QMutexLocker fileLock(&FileLoader::indexLock(m_entriesFilePath));
        QJsonObject root;
        if (!FileLoader::loadJsonObject(m_entriesFilePath, root)) {
            LOG_INFO("unable to load json doc ", m_entriesFilePath);
            return Failed;
        }
        if (!root.contains(PfFileHandlerDetail::ListKey)) {
            LOG_WARN("Missing key:", PfFileHandlerDetail::ListKey);
            return NothingToRemove;
        }
        QJsonObject list = root.value(PfFileHandlerDetail::ListKey).toObject();
        if (!list.contains(key)) {
            LOG_WARN("Entry not found:", key);
            return NothingToRemove;
        }
        const PfToken old = tokenFromEntry(key, list.value(key).toString());
        const bool removeOutright = token.fileSource == Enums::LOCAL || token.fileSource == Enums::NONE;
        PfToken marked = old;
        marked.fileSource = Enums::DELETED;
        if (removeOutright)
            list.remove(key);
        else
            list.insert(key, marked.toEntry());
        root.insert(PfFileHandlerDetail::LastModifiedKey, PfFileHandlerDetail::timeOrNow(lastModified));
        root.insert(PfFileHandlerDetail::ListKey, list);
        // The index is written first: when that fails, tree and files stay as they are.
        if (!FileLoader::writeJsonObject(m_entriesFilePath, root))
            return Failed;
        if (removeOutright) {
            PfToken target = old;
            target.fileSource = token.fileSource;
            if (removeFromTreeLocked(target))
                PackageFiles::deletePackage(LibraryPaths::rootFor(PfFileHandlerDetail::Library, Enums::FileSource(token.fileSource)),
                                            old.path, PfFileHandlerDetail::PathNames, key, true);
            announcement.tree = m_ranges;
        } else {
            // The stored entry is marked and its downloaded copy deleted, whatever
            // names the caller's token carries.
            PackageFiles::deletePackage(LibraryPaths::downloadedRoot(PfFileHandlerDetail::Library), old.path, PfFileHandlerDetail::PathNames, key, true);
            const Position at = findLocked(old.range, old.product, old.component);
            if (at.found()) {
                m_ranges[at.range].products[at.product].components[at.component].fileSource = Enums::DELETED;
                announcement.fileSource = marked;
            }
        }
    }
    announce(announcement);
    return Written;
}

int PfFileHandler::removeAll(const QMap<QString, PfToken> &tokens)
{
    LOG_INFO(Q_FUNC_INFO, tokens.size());
    if (tokens.isEmpty())
        return Written;
    Announcement announcement;
    {
        QMutexLocker locker(&m_mutex);
        QMutexLocker fileLock(&FileLoader::indexLock(m_entriesFilePath));
        QJsonObject root;
        if (!FileLoader::loadJsonObject(m_entriesFilePath, root)) {
            LOG_INFO("unable to load json doc ", m_entriesFilePath);
            return Failed;
        }
        if (!root.contains(PfFileHandlerDetail::ListKey)) {
            LOG_WARN("Missing key:", PfFileHandlerDetail::ListKey);
            return NothingToRemove;
        }
        QJsonObject list = root.value(PfFileHandlerDetail::ListKey).toObject();
        QList<PfToken> removed;
        for (auto it = tokens.cbegin(); it != tokens.cend(); ++it) {
            if (!list.contains(it.key()))
                continue;
            PfToken stored = tokenFromEntry(it.key(), list.value(it.key()).toString());
            stored.fileSource = it.value().fileSource;
            removed.append(stored);
            list.remove(it.key());
        }
        root.insert(PfFileHandlerDetail::LastModifiedKey, QDateTime::currentDateTimeUtc().toString(Qt::TextDate));
        root.insert(PfFileHandlerDetail::ListKey, list);
        if (!FileLoader::writeJsonObject(m_entriesFilePath, root))
            return Failed;
        for (const PfToken &stored : std::as_const(removed)) {
            if (removeFromTreeLocked(stored))
                PackageFiles::deletePackage(LibraryPaths::rootFor(PfFileHandlerDetail::Library, Enums::FileSource(stored.fileSource)),
                                            stored.path, PfFileHandlerDetail::PathNames, stored.key, true);
        }
        announcement.tree = m_ranges;
    }
    announce(announcement);
    return Written;
}

PfFileHandler::Position PfFileHandler::findLocked(const QString &range, const QString &product,
                                                  const QString &component) const
{
    Position at;
    at.range = SortedNames::find(m_ranges, range, PfFileHandlerDetail::rangeName);
    if (at.range < 0)
        return at;
    const QList<PfProductEntry> &products = m_ranges.at(at.range).products;
    at.product = SortedNames::find(products, product, PfFileHandlerDetail::productName);
    if (at.product < 0)
        return at;
    at.component = SortedNames::find(products.at(at.product).components, component, PfFileHandlerDetail::componentName, true);
    return at;
}

void PfFileHandler::appendModelLocked(const QString &key, const PfToken &token)
{
    int r = SortedNames::find(m_ranges, token.range, PfFileHandlerDetail::rangeName);
    if (r < 0) {
        r = SortedNames::insertAt(m_ranges, token.range, PfFileHandlerDetail::rangeName);
        m_ranges.insert(r, Range{token.range, {}});
    }
    QList<PfProductEntry> &products = m_ranges[r].products;
    int p = SortedNames::find(products, token.product, PfFileHandlerDetail::productName);
    if (p < 0) {
        p = SortedNames::insertAt(products, token.product, PfFileHandlerDetail::productName);
        products.insert(p, PfProductEntry{token.product, token.deviceModelIDs, {}});
    }
    QList<PfComponentEntry> &components = products[p].components;
    PfComponentEntry component;
    component.key = token.key;
    component.component = token.component;
    const QStringList authorParts = token.authorAndComment.split(QLatin1Char(':'), Qt::KeepEmptyParts);
    component.author = authorParts.value(0);
    component.comment = authorParts.value(1);
    component.fileSource = qint32(token.fileSource);
    component.payloadType = token.payloadType;
    component.filePath = token.path + QLatin1Char('/') + key;
    const int c = SortedNames::find(components, token.component, PfFileHandlerDetail::componentName, true);
    if (c >= 0)
        components[c] = component;
    else
        components.insert(SortedNames::insertAt(components, token.component, PfFileHandlerDetail::componentName, true), component);
}

bool PfFileHandler::removeFromTreeLocked(const PfToken &token)
{
    const Position at = findLocked(token.range, token.product, token.component);
    if (!at.found())
        return false;
    QList<PfProductEntry> &products = m_ranges[at.range].products;
    QList<PfComponentEntry> &components = products[at.product].components;
    components.removeAt(at.component);
    if (components.isEmpty()) {
        products.removeAt(at.product);
        if (products.isEmpty())
            m_ranges.removeAt(at.range);
    }
    return true;
}

bool PfFileHandler::parseLocked(const QJsonObject &root)
{
    LOG_INFO("void __cdecl PfFileHandler::parseJsonAndExtractModel(const QJsonObject &)");
    if (!root.contains(PfFileHandlerDetail::ListKey)) {
        LOG_ERROR("Error: JSON does not have partsfinderfiles array content");
        return false;
    }
    m_ranges.clear();
    const QJsonObject list = root.value(PfFileHandlerDetail::ListKey).toObject();
    for (auto it = list.constBegin(); it != list.constEnd(); ++it) {
        const PfToken token = tokenFromEntry(it.key(), it.value().toString());
        if (LibraryPaths::entryNames(token.path, PfFileHandlerDetail::PathNames).isEmpty()) {
            LOG_WARN("Refused library path:", token.path, it.key());
            continue;
        }
        appendModelLocked(it.key(), token);
    }
    return true;
}

void PfFileHandler::parseJsonAndExtractModel(const QJsonObject &root)
{
    QMutexLocker locker(&m_mutex);
    parseLocked(root);
}

void PfFileHandler::appendModel(const QString &key, const PfToken &token)
{
    QMutexLocker locker(&m_mutex);
    appendModelLocked(key, token);
}

void PfFileHandler::removeModel(const PfToken &token)
{
    LOG_INFO(Q_FUNC_INFO, token.fileSource);
    QMutexLocker locker(&m_mutex);
    if (!removeFromTreeLocked(token))
        return;
    PackageFiles::deletePackage(LibraryPaths::rootFor(PfFileHandlerDetail::Library, Enums::FileSource(token.fileSource)), token.path,
                                PfFileHandlerDetail::PathNames, token.key, true);
}

void PfFileHandler::deletePackageFiles(const QString &filePath, const QString &relativeFolder, bool isDownloaded)
{
    LOG_INFO(Q_FUNC_INFO, filePath, relativeFolder);
    const QString root = isDownloaded ? LibraryPaths::downloadedRoot(PfFileHandlerDetail::Library) : LibraryPaths::localRoot(PfFileHandlerDetail::Library);
    const QString key = filePath.mid(filePath.lastIndexOf(QLatin1Char('/')) + 1);
    if (filePath != root + relativeFolder + QLatin1Char('/') + key) {
        LOG_WARN("Refused package file outside its library folder:", filePath, relativeFolder);
        return;
    }
    PackageFiles::deletePackage(root, relativeFolder, PfFileHandlerDetail::PathNames, key, true);
}

void PfFileHandler::updateCloudModel()
{
    LOG_FUNCTION();
    Announcement announcement;
    {
        QMutexLocker locker(&m_mutex);
        QMutexLocker fileLock(&FileLoader::indexLock(m_entriesFilePath));
        QFile file(m_entriesFilePath);
        if (!file.open(QIODevice::ReadOnly))
            return;
        file.close();
        QJsonObject root;
        if (!FileLoader::loadJsonObject(m_entriesFilePath, root))
            root = QJsonObject();
        parseLocked(root);
        m_searchEngine.setSourceList(m_ranges);
        m_modelLoaded = true;
        announcement.tree = m_ranges;
    }
    announce(announcement);
}

void PfFileHandler::updateFileSourceModel(const PfToken &token)
{
    LOG_INFO(Q_FUNC_INFO, token.fileSource);
    Announcement announcement;
    {
        QMutexLocker locker(&m_mutex);
        const Position at = findLocked(token.range, token.product, token.component);
        if (!at.found())
            return;
        m_ranges[at.range].products[at.product].components[at.component].fileSource = qint32(token.fileSource);
        announcement.fileSource = token;
    }
    announce(announcement);
}

void PfFileHandler::selectPackageByName(const QString &key)
{
    QString name = key;
    name.remove(QStringLiteral(".TovrekPartsFinder"));
    const QStringList parts = name.split(QLatin1Char('_'), Qt::KeepEmptyParts);
    if (parts.size() <= 2)
        return;
    Announcement announcement;
    {
        QMutexLocker locker(&m_mutex);
        const Position at = findLocked(parts.at(0), parts.at(1), parts.at(2));
        if (!at.found())
            return;
        announcement.located = at;
    }
    announce(announcement);
}

QList<Range> PfFileHandler::rangeList() const
{
    if (m_searchEngine.isSearchActive())
        return m_searchEngine.filteredList();
    return ranges();
}

QList<Range> PfFileHandler::ranges() const
{
    QMutexLocker locker(&m_mutex);
    return m_ranges;
}

bool PfFileHandler::modelLoaded() const
{
    QMutexLocker locker(&m_mutex);
    return m_modelLoaded;
}

void PfFileHandler::newPackageName(const QString &entryPath)
{
    LOG_INFO(Q_FUNC_INFO, entryPath);
    QMutexLocker locker(&m_mutex);
    m_newRangeName = entryPath.section(QLatin1Char('/'), 1, 1);
    m_newProductName = entryPath.section(QLatin1Char('/'), 2, 2);
    m_newComponentName = entryPath.section(QLatin1Char('/'), 3, 3);
}

void PfFileHandler::setNewPackageIndex()
{
    QMutexLocker locker(&m_mutex);
    m_newPackageRangeIndex = m_newPackageProductIndex = m_newPackageComponentIndex = -1;
    const int r = SortedNames::find(m_ranges, m_newRangeName, PfFileHandlerDetail::rangeName);
    if (r < 0)
        return;
    m_newPackageRangeIndex = r;
    const QList<PfProductEntry> &products = m_ranges.at(r).products;
    const int p = SortedNames::find(products, m_newProductName, PfFileHandlerDetail::productName);
    if (p < 0)
        return;
    m_newPackageProductIndex = p;
    m_newPackageComponentIndex = SortedNames::find(products.at(p).components, m_newComponentName, PfFileHandlerDetail::componentName, true);
}

int PfFileHandler::newPackageRangeIndex() const
{
    QMutexLocker locker(&m_mutex);
    return m_newPackageRangeIndex;
}

void PfFileHandler::setNewPackageRangeIndex(int index)
{
    QMutexLocker locker(&m_mutex);
    m_newPackageRangeIndex = index;
}

int PfFileHandler::newPackageProductIndex() const
{
    QMutexLocker locker(&m_mutex);
    return m_newPackageProductIndex;
}

void PfFileHandler::setNewPackageProductIndex(int index)
{
    QMutexLocker locker(&m_mutex);
    m_newPackageProductIndex = index;
}

int PfFileHandler::newPackageComponentIndex() const
{
    QMutexLocker locker(&m_mutex);
    return m_newPackageComponentIndex;
}

void PfFileHandler::setNewPackageComponentIndex(int index)
{
    QMutexLocker locker(&m_mutex);
    m_newPackageComponentIndex = index;
}
