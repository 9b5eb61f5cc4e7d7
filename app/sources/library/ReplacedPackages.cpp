#include "library/ReplacedPackages.h"

#include <cstdio>
#include <optional>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include "library/FwToken.h"
#include "library/LibraryIndexFacts.h"
#include "library/ParseXML.h"
#include "library/PfToken.h"
#include "LogMacros.h"

namespace ReplacedPackagesDetail {
const QString Marker = QStringLiteral(".replaced");

QMutex &holdLock()
{
    static QMutex lock;
    return lock;
}

QSet<QString> &heldPlaces()
{
    static QSet<QString> places;
    return places;
}

// The package file name an aside file stands for; empty when the name is no aside name.
QString packageNameOf(const QString &asideFileName)
{
    static const QRegularExpression pattern(QStringLiteral("^\\.(.+)\\.replaced[0-9]*$"));
    const QRegularExpressionMatch match = pattern.match(asideFileName);
    return match.hasMatch() ? match.captured(1) : QString();
}

// An entry as the index holds it, read back: the same package gives the same text
// whatever its file source.
template <typename Token>
QString comparable(const QString &key, const QString &entry)
{
    Token token = Token::fromEntry(key, entry);
    token.fileSource = Enums::LOCAL;
    return token.toEntry();
}

// The entry an import of the package file would write, as comparable text; nothing
// when it does not read as a package of that name.
template <typename Token, typename Signal>
std::optional<QString> describedEntry(const QString &package, const QString &fileName, bool partsFinder,
                                      Signal signal)
{
    QTemporaryDir work(LibraryPaths::dataFolder() + QStringLiteral("/Settle-XXXXXX"));
    if (!work.isValid())
        return std::nullopt;
    ParseXML reader;
    std::optional<Token> read;
    QObject::connect(&reader, signal, [&read](const QString &, const Token &token) { read = token; });
    if (!reader.readPackage(package, fileName, partsFinder, work.path()) || !read)
        return std::nullopt;
    return comparable<Token>(fileName, read->toEntry());
}

template <typename Token, typename Signal>
void settleLibrary(LibraryPaths::Library library, const QJsonObject &index, bool partsFinder, Signal signal)
{
    const LibraryIndexFacts &facts = LibraryIndexFacts::of(library);
    const QString root = LibraryPaths::localRoot(library);
    if (!QFileInfo(root).isDir())
        return;
    const QJsonObject list = index.value(facts.listKey).toObject();
    QStringList asides;
    QDirIterator it(root, {QStringLiteral(".*") + Marker + QLatin1Char('*')},
                    QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext())
        asides.append(it.next());
    asides.sort();
    for (const QString &aside : std::as_const(asides)) {
        const QFileInfo info(aside);
        const QString key = packageNameOf(info.fileName());
        if (key.isEmpty() || !LibraryPaths::isStrictlyInside(root, aside))
            continue;
        const QString target = info.path() + QLatin1Char('/') + key;
        QMutexLocker held(&holdLock());
        if (heldPlaces().contains(target) || !QFileInfo::exists(aside))
            continue;  // an import of this process is still deciding it
        // The index names the package in place only when its entry lies at this place
        // and is the entry the package in place gives.
        bool namesNew = false;
        const QJsonValue stored = list.value(key);
        if (stored.isString() && QFileInfo(target).isFile() && !QFileInfo(target).isSymLink()) {
            const Token token = Token::fromEntry(key, stored.toString());
            const QString listedAt = LibraryPaths::resolve(root, token.path, facts.pathNames, key);
            const QString entry = comparable<Token>(key, stored.toString());
            namesNew = !listedAt.isEmpty() && QFileInfo(listedAt).canonicalFilePath() == QFileInfo(target).canonicalFilePath()
                && describedEntry<Token>(target, key, partsFinder, signal) == entry
                && describedEntry<Token>(aside, key, partsFinder, signal) != entry;
        }
        if (namesNew) {
            if (QFile::remove(aside))
                LOG_INFO("Replaced package let go, the index names its successor:", target);
            else
                LOG_WARN("Cannot remove the replaced package:", aside);
            continue;
        }
        // Renamed over the package in place in one step: the place is never empty.
        if (std::rename(QFile::encodeName(aside).constData(), QFile::encodeName(target).constData()) == 0)
            LOG_WARN("Replaced package put back, the index still describes it:", target);
        else
            LOG_ERROR("Cannot put the replaced package back, it waits beside its place:", aside);
    }
}
} // namespace ReplacedPackagesDetail

QString ReplacedPackages::holdPlace(const QString &target)
{
    using namespace ReplacedPackagesDetail;
    QMutexLocker locker(&holdLock());
    heldPlaces().insert(target);
    const QFileInfo info(target);
    for (int n = 0;; ++n) {
        const QString name = info.path() + QStringLiteral("/.") + info.fileName() + Marker
            + (n ? QString::number(n) : QString());
        if (!QFileInfo::exists(name) && !QFileInfo(name).isSymLink())
            return name;
    }
}

void ReplacedPackages::releasePlace(const QString &target)
{
    using namespace ReplacedPackagesDetail;
    QMutexLocker locker(&holdLock());
    heldPlaces().remove(target);
}

void ReplacedPackages::settle(LibraryPaths::Library library, const QJsonObject &index)
{
    using namespace ReplacedPackagesDetail;
    switch (library) {
    case LibraryPaths::Library::Firmware:
        settleLibrary<FwToken>(library, index, false, &ParseXML::addEntries);
        break;
    case LibraryPaths::Library::PartsFinder:
        settleLibrary<PfToken>(library, index, true, &ParseXML::addPfEntries);
        break;
    case LibraryPaths::Library::Fixture:
        break;  // imports place no packages there
    }
}
