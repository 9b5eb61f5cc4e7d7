#include "library/LibraryLeftovers.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include "LogMacros.h"
#include "library/GdtfArchiveStamp.h"
#include "library/IndexEntryFields.h"
#include "library/LibraryIndexFacts.h"
#include "library/LibraryIndexFile.h"
#include "utility/LibraryPaths.h"

namespace LibraryLeftoversDetail {
// The names of the files this program writes into its library folders. A save-file
// temporary ends in six random letters and digits; six small letters alone are left,
// as they may be a name the user gave a copy ("backup").
// The field of a GDTF index entry that holds its file source.
const int GdtfSourceField = 1;

const QString WrittenFile = QStringLiteral(R"([^/]+\.(?:TovrekFirmware|TovrekFixture|TovrekPartsFinder|gdtf|xml|json))");

const QRegularExpression &leftoverFile()
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        WrittenFile + QStringLiteral(R"((?:\.part|\.part\.[0-9a-f]{8}\.part|\.(?![a-z]{6}$)[A-Za-z0-9]{6}))")));
    return pattern;
}

const QRegularExpression &leftoverGdtfFolder()
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral(R"(\.[^/]+\.(?:(?:unpack|old)-[A-Za-z0-9]{6}|removed))")));
    return pattern;
}

// An unpack's set-aside folder; the name of the folder it stood for is the first group.
const QRegularExpression &setAsideGdtfFolder()
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral(R"(\.([^/]+)\.old-[A-Za-z0-9]{6})")));
    return pattern;
}

QString gdtfFolder()
{
    return LibraryPaths::dataFolder() + QStringLiteral("/Tovrek_GDTFs");
}

void remove(const QFileInfo &entry, LibraryLeftovers::Outcome &outcome)
{
    const QString path = entry.absoluteFilePath();
    const bool gone = entry.isDir() ? QDir(path).removeRecursively() : QFile::remove(path);
    (gone ? outcome.removed : outcome.notRemoved).append(path);
    if (gone)
        LOG_INFO("Leftover of an interrupted write removed:", path);
    else
        LOG_WARN("Leftover of an interrupted write could not be removed:", path);
}

// The leftover files below root (symbolic links neither followed nor removed).
void sweepFiles(const QString &root, bool recursive, LibraryLeftovers::Outcome &outcome)
{
    if (!QFileInfo(root).isDir())
        return;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                    recursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    QList<QFileInfo> found;
    while (it.hasNext()) {
        it.next();
        if (LibraryLeftovers::isLeftoverFile(it.fileName()))
            found.append(it.fileInfo());
    }
    for (const QFileInfo &entry : std::as_const(found))
        remove(entry, outcome);
}

// The kept copies of GDTF archives the cloud sync was replacing (see the class).
void settleKeptArchives(LibraryLeftovers::Outcome &outcome)
{
    const QString share = gdtfFolder() + QStringLiteral("/Share");
    const QString converted = gdtfFolder() + QStringLiteral("/Converted");
    const QFileInfoList kept = QDir(share).entryInfoList({QStringLiteral("*.gdtf.kept")},
                                                         QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo &entry : kept) {
        const QString keptPath = entry.absoluteFilePath();
        const QString archive = keptPath.chopped(int(QStringLiteral(".kept").size()));
        const QString name = QFileInfo(archive).fileName();
        const QString stem = GdtfArchiveStamp::convertedFolderName(name);
        const QFileInfo present(archive);
        if (present.isFile() && !present.isSymLink() && !stem.isEmpty()
            && GdtfArchiveStamp::unpackedFrom(converted + QLatin1Char('/') + stem, share, name)) {
            remove(entry, outcome);
            continue;
        }
        // Removed first, as a rename does not replace: an end in between leaves the kept
        // copy alone, which the next start puts back.
        bool cleared = true;
        if (present.exists() || present.isSymLink())
            cleared = (present.isFile() || present.isSymLink()) && QFile::remove(archive);
        if (cleared && QFile::rename(keptPath, archive)) {
            outcome.restored.append(archive);
            LOG_INFO("GDTF archive kept aside by an interrupted replacement put back:", archive);
        } else {
            outcome.notRemoved.append(keptPath);
            LOG_WARN("GDTF archive kept aside by an interrupted replacement could not be put back:", keptPath);
        }
    }
}

// Whether an entry of an index list (absent: undefined) leaves a file of the cloud sync
// that lies at its place to the library: recorded there, or an entry this sweep cannot
// read. One still in the cloud only, or the user's local package (whose file lies in the
// local folder), does not: the file is a landing the sync had not yet recorded.
bool leftToLibrary(const QJsonValue &entryValue, int sourceField)
{
    if (!entryValue.isString())
        return !entryValue.isUndefined();
    const qint32 source = IndexEntryFields(entryValue.toString()).signedAt(sourceField, -1);
    return source != Enums::CLOUD && source != Enums::LOCAL;
}

// The packages the cloud sync stored below the library's downloaded folder and never
// recorded (see the class). index: the library's index as read.
void sweepUnlistedDownloads(LibraryPaths::Library library, const QString &indexPath, const QJsonObject &index,
                            LibraryLeftovers::Outcome &outcome)
{
    const LibraryIndexFacts &facts = LibraryIndexFacts::of(library);
    const QString root = QDir::cleanPath(LibraryPaths::downloadedRoot(library));
    const QJsonValue listValue = index.value(facts.listKey);
    if (!QFileInfo::exists(indexPath) || !listValue.isObject() || !QFileInfo(root).isDir())
        return;
    const QJsonObject list = listValue.toObject();
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    QList<QFileInfo> found;
    while (it.hasNext()) {
        it.next();
        const QString key = it.fileName();
        if (!key.endsWith(facts.keySuffix) || key.size() == facts.keySuffix.size())
            continue;
        const QStringList names = QDir(root).relativeFilePath(it.filePath()).split(QLatin1Char('/'));
        if (names.size() != facts.pathNames + 1)
            continue; // not where the sync puts a package
        const QJsonValue entryValue = list.value(key);
        if (leftToLibrary(entryValue, facts.sourceField)
            && (!entryValue.isString()
                || LibraryPaths::entryNames(IndexEntryFields(entryValue.toString()).text(0), facts.pathNames)
                       == names.mid(0, facts.pathNames)))
            continue; // listed at this place, or an entry this sweep cannot read
        found.append(it.fileInfo());
    }
    for (const QFileInfo &entry : std::as_const(found))
        remove(entry, outcome);
}

// The GDTF archives the cloud sync had put in place but not recorded when the program
// ended (it records them with the rest of the list, after each one is unpacked): a
// "Share" archive that the index does not list as landed. Such an archive is a copy
// of a blob the cloud still holds, and the next sync fetches and unpacks it again; left
// here, its converted folder would show a fixture the library does not record (one the
// cloud may since have removed), and the sync would still fetch it as new. The
// converted folder unpacked from it goes first, so that an end in between leaves the
// archive for the next start. A converted folder of the user's own archive of that name
// stays. An index that is absent or holds no list keeps the folder as it is.
void sweepUnrecordedArchives(const QString &indexPath, const QJsonObject &index, LibraryLeftovers::Outcome &outcome)
{
    const QString share = gdtfFolder() + QStringLiteral("/Share");
    const QJsonValue listValue = index.value(QStringLiteral("gdtffiles"));
    if (!QFileInfo::exists(indexPath) || !listValue.isObject() || !QFileInfo(share).isDir())
        return;
    const QJsonObject list = listValue.toObject();
    const QString converted = gdtfFolder() + QStringLiteral("/Converted");
    const QString source = QDir(share).absolutePath();
    const QFileInfoList archives = QDir(share).entryInfoList({QStringLiteral("*.gdtf")},
                                                             QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    QSet<QString> userFolders;
    for (const QString &name : QDir(gdtfFolder() + QStringLiteral("/User")).entryList(QDir::Files | QDir::Hidden))
        userFolders.insert(GdtfArchiveStamp::convertedFolderName(name));
    for (const QFileInfo &archive : archives) {
        const QString name = archive.fileName();
        if (leftToLibrary(list.value(name), GdtfSourceField))
            continue;
        const QString stem = GdtfArchiveStamp::convertedFolderName(name);
        const QFileInfo folder(converted + QLatin1Char('/') + stem);
        if (!stem.isEmpty() && folder.isDir() && !folder.isSymLink()) {
            const std::optional<GdtfArchiveStamp> stamp = GdtfArchiveStamp::read(folder.absoluteFilePath());
            // A folder without a stamp is this archive's unpack that ended before its
            // stamp was written, unless one of the user's archives has that folder name.
            if ((stamp && stamp->sourceFolder == source && stamp->fileName == name)
                || (!stamp && !userFolders.contains(stem))) {
                remove(folder, outcome);
                if (QFileInfo::exists(folder.absoluteFilePath()))
                    continue; // the archive stays while its folder does
            }
        }
        remove(archive, outcome);
    }
}

// An unpack's set-aside folder holds the whole folder it replaced: when the end came
// before the new one took its place, it goes back, so that the library keeps what it
// showed; otherwise it is a leftover.
void settleSetAsideFolder(const QFileInfo &folder, LibraryLeftovers::Outcome &outcome)
{
    const QRegularExpressionMatch match = setAsideGdtfFolder().match(folder.fileName());
    const QString name = match.captured(1);
    const QString place = folder.absolutePath() + QLatin1Char('/') + name;
    if (!LibraryPaths::isPlainName(name) || name.startsWith(QLatin1Char('.')) || QFileInfo(place).isSymLink()) {
        remove(folder, outcome);
        return;
    }
    const QFileInfo placed(place);
    if (placed.exists()) {
        // A folder in its place without a stamp is the new one moved in by an unpack
        // that ended before its stamp was written: it is not told apart from an older
        // archive's unpack, so the folder the user had goes back in its place.
        if (!placed.isDir() || GdtfArchiveStamp::read(place)) {
            remove(folder, outcome);
            return;
        }
        remove(placed, outcome);
        if (QFileInfo::exists(place))
            return;  // the set-aside folder stays for the next start
    }
    if (QDir().rename(folder.absoluteFilePath(), place)) {
        outcome.restored.append(place);
        LOG_INFO("GDTF folder set aside by an interrupted unpack put back:", place);
    } else {
        outcome.notRemoved.append(folder.absoluteFilePath());
        LOG_WARN("GDTF folder set aside by an interrupted unpack could not be put back:", folder.absoluteFilePath());
    }
}

// Whether the index can be read; an unreadable one is noted in the outcome.
bool indexReadable(const QString &path, LibraryLeftovers::Outcome &outcome, QJsonObject *read = nullptr)
{
    QJsonObject index;
    if (read)
        *read = QJsonObject();
    if (LibraryIndexFile(path).readSound(read ? *read : index))
        return true;
    outcome.indexUnreadable.append(path);
    LOG_WARN("Leftovers not swept, the library index cannot be read:", path);
    return false;
}
} // namespace LibraryLeftoversDetail

bool LibraryLeftovers::isLeftoverFile(const QString &name)
{
    return LibraryLeftoversDetail::leftoverFile().match(name).hasMatch();
}

bool LibraryLeftovers::isLeftoverGdtfFolder(const QString &name)
{
    return LibraryLeftoversDetail::leftoverGdtfFolder().match(name).hasMatch();
}

LibraryLeftovers::Outcome LibraryLeftovers::sweep()
{
    using namespace LibraryLeftoversDetail;
    Outcome outcome;
    using Library = LibraryPaths::Library;
    for (const Library library : {Library::Firmware, Library::Fixture, Library::PartsFinder}) {
        QJsonObject index;
        if (!indexReadable(LibraryPaths::indexFile(library), outcome, &index))
            continue;
        sweepFiles(LibraryPaths::localRoot(library), true, outcome);
        sweepFiles(LibraryPaths::downloadedRoot(library), true, outcome);
        sweepUnlistedDownloads(library, LibraryPaths::indexFile(library), index, outcome);
    }
    settleKeptArchives(outcome);
    const QString gdtfIndex = LibraryPaths::indexFolder() + QStringLiteral("/GDTFEntries.json");
    QJsonObject gdtfEntries;
    if (indexReadable(gdtfIndex, outcome, &gdtfEntries)) {
        sweepFiles(gdtfFolder() + QStringLiteral("/User"), false, outcome);
        sweepFiles(gdtfFolder() + QStringLiteral("/Share"), false, outcome);
        const QString converted = gdtfFolder() + QStringLiteral("/Converted");
        const QFileInfoList folders =
            QDir(converted).entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
        // Working folders first: a set-aside folder may then go back to its place.
        for (const QFileInfo &folder : folders) {
            if (isLeftoverGdtfFolder(folder.fileName()) && !setAsideGdtfFolder().match(folder.fileName()).hasMatch())
                remove(folder, outcome);
        }
        for (const QFileInfo &folder : folders) {
            if (setAsideGdtfFolder().match(folder.fileName()).hasMatch())
                settleSetAsideFolder(folder, outcome);
        }
        sweepUnrecordedArchives(gdtfIndex, gdtfEntries, outcome);
    }
    // An index's own save-file temporary goes only while that index can be read.
    static const QRegularExpression indexTemporary(QRegularExpression::anchoredPattern(
        QStringLiteral(R"((?:Firmware|Fixture|PartsFinder|GDTF)Entries\.json\.[A-Za-z0-9]{6})")));
    const QFileInfoList indexFolder =
        QDir(LibraryPaths::indexFolder()).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo &entry : indexFolder) {
        if (!indexTemporary.match(entry.fileName()).hasMatch())
            continue;
        const QString index = entry.absoluteFilePath().chopped(7);
        if (!outcome.indexUnreadable.contains(index))
            remove(entry, outcome);
    }
    return outcome;
}
