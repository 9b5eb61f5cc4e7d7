#include "library/PfFileHandler.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <optional>
#include "utility/FileLoader.h"
#include "utility/GuiThread.h"
#include "utility/LibraryPaths.h"
#include "utility/LineText.h"
#include "LogMacros.h"
#include "library/PackageFiles.h"
#include "utility/SortedNames.h"
#include "library/LibraryIndexEngine.h"
#include "library/PartsFinderTreeLevels.h"

// The parts-finder library: range / product / component, three names in an entry
// path, a component's entry marked DELETED when its downloaded copy is deleted.
struct PfFileHandler::Kind : PartsFinderTreeLevels
{
    using Token = PfToken;
    using Handler = PfFileHandler;
    static constexpr LibraryPaths::Library Library = LibraryPaths::Library::PartsFinder;
    static constexpr auto treeSignal = &PfFileHandler::cloudModelUpdateDone;
    static constexpr auto fileSourceSignal = &PfFileHandler::pfFileSourceUpdated;
    static constexpr auto locatedSignal = &PfFileHandler::triggerPfIndex;
    static constexpr std::array tokenNames{&PfToken::range, &PfToken::product, &PfToken::component};

    // A reload makes each product from its package of the lowest key (the index is read
    // in key order): the product shows, and is found by, that package's device model
    // IDs, also after packages came in in another order or the one that made it went.
    static void updateMiddle(PfProductEntry &product, const PfToken &token, bool created)
    {
        if (created || token.key <= product.deviceModelIDsKey) {
            product.deviceModelIDs = token.deviceModelIDs;
            product.deviceModelIDsKey = token.key;
        }
    }
    static void settleMiddle(PfProductEntry &product)
    {
        const PfComponentEntry *first = nullptr;
        for (const PfComponentEntry &component : std::as_const(product.components))
            if (!first || component.key < first->key)
                first = &component;
        if (first) {
            product.deviceModelIDs = first->deviceModelIDs;
            product.deviceModelIDsKey = first->key;
        }
    }

    static PfComponentEntry makeLeaf(const QString &key, const PfToken &token)
    {
        PfComponentEntry component;
        component.key = token.key;
        component.component = token.component;
        const QStringList authorParts = token.authorAndComment.split(QLatin1Char(':'), Qt::KeepEmptyParts);
        component.author = authorParts.value(0);
        component.comment = authorParts.value(1);
        component.fileSource = qint32(token.fileSource);
        component.payloadType = token.payloadType;
        component.deviceModelIDs = token.deviceModelIDs;
        component.filePath = token.path + QLatin1Char('/') + key;
        return component;
    }
};

PfFileHandler *PfFileHandler::getInstance()
{
    return GuiThread::instance<PfFileHandler>();
}

// A reload gives the search its new source.
PfFileHandler::PfFileHandler(QObject *parent)
    : LibraryHandler(parent),
      m_engine(adopt(std::make_unique<Engine>(this, nullptr,
                                              [this](const QList<Range> &ranges) { m_searchEngine.setSourceList(ranges); })))
{
}

PfToken PfFileHandler::tokenFromEntry(const QString &key, const QString &entry)
{
    return PfToken::fromEntry(key, entry);
}

PfToken PfFileHandler::getPfToken(const QString &key) const
{
    return m_engine->storedToken(key);
}

int PfFileHandler::addAllToEntries(const QMap<QString, PfToken> &tokens, QStringList *refused, Listed listed)
{
    LOG_INFO(Q_FUNC_INFO, tokens.size());
    return m_engine->addAll(tokens, refused, listed);
}

int PfFileHandler::addOrUpdateToEntries(const QString &key, const PfToken &token, const QString &lastModified)
{
    LOG_INFO(Q_FUNC_INFO, LineText::escaped(key), token.fileSource);
    return m_engine->add(key, token, lastModified);
}

// A removal sets the index's time to lastModified, or now when it is empty.
int PfFileHandler::removeFromEntries(const QString &key, const PfToken &token, const QString &lastModified)
{
    LOG_INFO(Q_FUNC_INFO, LineText::escaped(key), token.fileSource);
    return m_engine->remove(key, token, lastModified);
}

int PfFileHandler::removeAll(const QMap<QString, PfToken> &tokens,
                         const std::function<bool(const QString &, const PfToken &)> &staysOnDisk, QStringList *kept)
{
    LOG_INFO(Q_FUNC_INFO, tokens.size());
    return m_engine->removeAll(tokens, QString(), staysOnDisk, kept);
}

void PfFileHandler::parseJsonAndExtractModel(const QJsonObject &root)
{
    m_engine->parse(root);
}

void PfFileHandler::appendModel(const QString &key, const PfToken &token)
{
    m_engine->append(key, token);
}

void PfFileHandler::removeModel(const PfToken &token)
{
    LOG_INFO(Q_FUNC_INFO, token.fileSource);
    m_engine->removeFromTree(token);
}

void PfFileHandler::deletePackageFiles(const QString &filePath, const QString &relativeFolder, bool isDownloaded)
{
    LOG_INFO(Q_FUNC_INFO, LineText::escaped(filePath), LineText::escaped(relativeFolder));
    Engine::deletePackageFiles(filePath, relativeFolder, isDownloaded);
}

void PfFileHandler::updateFileSourceModel(const PfToken &token)
{
    LOG_INFO(Q_FUNC_INFO, token.fileSource);
    m_engine->updateFileSource(token);
}

void PfFileHandler::selectPackageByName(const QString &key)
{
    m_engine->locate(key);
}

QList<Range> PfFileHandler::rangeList() const
{
    if (m_searchEngine.isSearchActive())
        return m_searchEngine.filteredList();
    return ranges();
}

QList<Range> PfFileHandler::ranges() const
{
    return m_engine->tree();
}

void PfFileHandler::newPackageName(const QString &entryPath)
{
    LOG_INFO(Q_FUNC_INFO, LineText::escaped(entryPath));
    m_engine->setNewPackageNames(entryPath.section(QLatin1Char('/'), 1, 1), entryPath.section(QLatin1Char('/'), 2, 2),
                                 entryPath.section(QLatin1Char('/'), 3, 3));
}

int PfFileHandler::newPackageRangeIndex() const
{
    return m_engine->newPackage(&Engine::Position::top);
}

void PfFileHandler::setNewPackageRangeIndex(int index)
{
    m_engine->setNewPackage(&Engine::Position::top, index);
}

int PfFileHandler::newPackageProductIndex() const
{
    return m_engine->newPackage(&Engine::Position::middle);
}

void PfFileHandler::setNewPackageProductIndex(int index)
{
    m_engine->setNewPackage(&Engine::Position::middle, index);
}

int PfFileHandler::newPackageComponentIndex() const
{
    return m_engine->newPackage(&Engine::Position::leaf);
}

void PfFileHandler::setNewPackageComponentIndex(int index)
{
    m_engine->setNewPackage(&Engine::Position::leaf, index);
}

QString PfFileHandler::leftBehindText(const PfToken &token)
{
    return PackageFiles::notFullyDeletedText(Engine::packageLeft(token), token.key);
}
