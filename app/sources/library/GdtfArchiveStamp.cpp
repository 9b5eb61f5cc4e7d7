/*
 * Records in a small text file inside a converted folder which archive it came from, and later
 * tells whether that archive is still the same. write and read share one order of lines: source
 * folder, file name, size, modification time. unpackedFrom sets the stored stamp against a fresh
 * one from of, and an absent or unreadable stamp counts as no match.
 */
#include "library/GdtfArchiveStamp.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include "utility/LibraryPaths.h"
#include "utility/SaveFileCommit.h"

namespace GdtfArchiveStampDetail {
// Starts with "/" because it is appended directly to a folder path.
const QString kStampFile = QStringLiteral("/.archive-stamp");
// Bounds what read loads, however large the file is.
constexpr qint64 kStampMaxBytes = 8192;
} // namespace GdtfArchiveStampDetail

GdtfArchiveStamp GdtfArchiveStamp::of(const QString &sourceFolder, const QString &fileName)
{
    const QFileInfo info(sourceFolder + QLatin1Char('/') + fileName);
    // The absolute path lets a relative and an absolute spelling of one folder compare equal;
    // symbolic links are not resolved.
    return {QDir(sourceFolder).absolutePath(), fileName, info.size(), info.lastModified().toMSecsSinceEpoch()};
}

std::optional<GdtfArchiveStamp> GdtfArchiveStamp::read(const QString &folder)
{
    using namespace GdtfArchiveStampDetail;
    QFile file(folder + kStampFile);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QStringList lines = QString::fromUtf8(file.read(kStampMaxBytes)).split(QLatin1Char('\n'));
    // write ends each of the four lines with a line break, so a whole stamp splits into five
    // parts, the last one empty.
    if (lines.size() < 4)
        return std::nullopt;
    GdtfArchiveStamp stamp;
    bool sizeOk = false;
    bool timeOk = false;
    stamp.sourceFolder = lines.at(0);
    stamp.fileName = lines.at(1);
    stamp.size = lines.at(2).toLongLong(&sizeOk);
    stamp.modified = lines.at(3).toLongLong(&timeOk);
    if (!sizeOk || !timeOk || !LibraryPaths::isPlainName(stamp.fileName))
        return std::nullopt;
    return stamp;
}

bool GdtfArchiveStamp::write(const QString &folder) const
{
    // QSaveFile replaces the old stamp only on commit, so an interrupted write leaves no
    // half-written one.
    QSaveFile file(folder + GdtfArchiveStampDetail::kStampFile);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QString text = sourceFolder + QLatin1Char('\n') + fileName + QLatin1Char('\n') + QString::number(size)
                         + QLatin1Char('\n') + QString::number(modified) + QLatin1Char('\n');
    file.write(text.toUtf8());
    return SaveFileCommit::commit(file);
}

bool GdtfArchiveStamp::unpackedFrom(const QString &folder, const QString &sourceFolder, const QString &fileName)
{
    const std::optional<GdtfArchiveStamp> stamp = read(folder);
    if (!stamp)
        return false;
    const GdtfArchiveStamp now = of(sourceFolder, fileName);
    return stamp->sourceFolder == now.sourceFolder && stamp->fileName == fileName && stamp->sameContent(now);
}

QString GdtfArchiveStamp::convertedFolderName(const QString &archiveFileName)
{
    static const QLatin1String archiveSuffix(".gdtf");
    if (!archiveFileName.endsWith(archiveSuffix, Qt::CaseInsensitive))
        return {};
    // Only the last suffix goes: "x.gdtf.gdtf" becomes "x.gdtf".
    const QString name = archiveFileName.chopped(archiveSuffix.size());
    // A leading "." would hide the folder from the library's listing.
    if (!LibraryPaths::isPlainName(name) || name.startsWith(QLatin1Char('.')))
        return {};
    return name;
}
