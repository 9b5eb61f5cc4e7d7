#include "utility/LibraryPaths.h"

#include <array>

#include <QDir>
#include <QFileInfo>

#include "LogMacros.h"
#include "platform/ProgramDataPath.h"
#include "utility/LineText.h"

QString LibraryPaths::dataFolder()
{
    return ProgramDataPath::applicationData();
}

QString LibraryPaths::indexFolder()
{
    return dataFolder() + QStringLiteral("/cloud");
}

namespace LibraryPathsDetail {
// The files and folders of each library, by LibraryPaths::Library.
struct LibraryNames
{
    const char *indexFile;   // in the index folder
    const char *folderName;  // below the data folder and its "Package" folder
};
constexpr std::array<LibraryNames, 3> Names{{
    {"FirmwareEntries.json", "Tovrek_Firmwares"},
    {"FixtureEntries.json", "Tovrek_Fixtures"},
    {"PartsFinderEntries.json", "Tovrek_PartsFinders"},
}};
} // namespace LibraryPathsDetail

QString LibraryPaths::indexFile(Library library)
{
    return indexFolder() + QLatin1Char('/') + QLatin1String(LibraryPathsDetail::Names.at(std::size_t(library)).indexFile);
}

QString LibraryPaths::libraryFolderName(Library library)
{
    return QLatin1String(LibraryPathsDetail::Names.at(std::size_t(library)).folderName);
}

QString LibraryPaths::downloadedRoot(Library library)
{
    return dataFolder() + QLatin1Char('/') + libraryFolderName(library);
}

QString LibraryPaths::localRoot(Library library)
{
    return dataFolder() + QStringLiteral("/Package/") + libraryFolderName(library);
}

QString LibraryPaths::rootFor(Library library, Enums::FileSource source)
{
    return source == Enums::LOCAL ? localRoot(library) : downloadedRoot(library);
}

bool LibraryPaths::isPlainName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // A name the file system cannot hold would fail at every write; files are written
    // through a temporary sibling whose name is the final one plus a 7-byte suffix.
    if (name.toUtf8().size() > MaxNameBytes)
        return false;
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
        && !name.contains(QChar(u'\0'));
}

QStringList LibraryPaths::entryNames(const QString &entryPath, int nameCount)
{
    if (nameCount < 1 || !entryPath.startsWith(QLatin1Char('/')))
        return {};
    const QStringList names = entryPath.mid(1).split(QLatin1Char('/'), Qt::KeepEmptyParts);
    if (names.size() != nameCount)
        return {};
    for (const QString &name : names) {
        if (!isPlainName(name))
            return {};
    }
    return names;
}

QString LibraryPaths::resolve(const QString &root, const QString &entryPath, int nameCount, const QString &key)
{
    const QStringList names = nameCount == 0 ? QStringList() : entryNames(entryPath, nameCount);
    if (nameCount == 0 ? !entryPath.isEmpty() : names.isEmpty()) {
        LOG_WARN("Refused library path:", LineText::escaped(entryPath));
        return QString();
    }
    if (!key.isEmpty() && !isPlainName(key)) {
        LOG_WARN("Refused package key:", LineText::escaped(key));
        return QString();
    }
    if (nameCount == 0 && key.isEmpty()) {
        LOG_WARN("Refused library path: no key");
        return QString();
    }
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    if (canonicalRoot.isEmpty() || !QFileInfo(canonicalRoot).isDir()) {
        LOG_WARN("Library root does not exist:", LineText::escaped(root));
        return QString();
    }
    QString path = canonicalRoot;
    QStringList parts = names;
    if (!key.isEmpty())
        parts.append(key);
    for (const QString &part : std::as_const(parts)) {
        path += QLatin1Char('/') + part;
        if (QFileInfo(path).isSymLink()) {
            LOG_WARN("Refused library path through a symbolic link:", LineText::escaped(path));
            return QString();
        }
    }
    return path;
}

bool LibraryPaths::isStrictlyInside(const QString &root, const QString &path)
{
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    if (canonicalRoot.isEmpty() || path.isEmpty())
        return false;
    // Resolve the deepest existing ancestor that is not itself under test, then walk
    // the rest by name so that a symbolic link below the root is seen, not followed.
    const QString cleaned = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString plainRoot = QDir::cleanPath(QFileInfo(root).absoluteFilePath());
    QString rest;
    if (cleaned.startsWith(canonicalRoot + QLatin1Char('/')))
        rest = cleaned.mid(canonicalRoot.size() + 1);
    else if (cleaned.startsWith(plainRoot + QLatin1Char('/')))
        rest = cleaned.mid(plainRoot.size() + 1);
    else
        return false;
    // Below the first part that does not exist nothing exists, so nothing is looked up
    // there: each look-up takes the whole path so far, and a path of thousands of parts
    // (an archive's entry name) would cost their square.
    QString walk = canonicalRoot;
    bool existing = true;
    for (const QString &part : rest.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("..") || part == QLatin1String("."))
            return false;
        walk += QLatin1Char('/') + part;
        if (!existing)
            continue;
        const QFileInfo info(walk);
        if (info.isSymLink())
            return false;
        existing = info.exists();
    }
    return walk != canonicalRoot;
}
