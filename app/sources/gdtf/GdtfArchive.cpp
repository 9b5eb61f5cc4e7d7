#include "gdtf/GdtfArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSet>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "library/GdtfArchiveStamp.h"
#include "utility/LibraryPaths.h"
#include "utility/LineText.h"
#include "utility/ShortenedText.h"
#include "LogMacros.h"

namespace GdtfArchiveDetail {

const QLatin1String descriptionName("description.xml");
constexpr qint64 chunkBytes = 64 * 1024;

struct ZipCloser
{
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
struct ZipFileCloser
{
    void operator()(zip_file_t *file) const { zip_fclose(file); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;
using ZipFilePtr = std::unique_ptr<zip_file_t, ZipFileCloser>;

quint32 le16(const uchar *p) { return quint32(p[0]) | quint32(p[1]) << 8; }
quint32 le32(const uchar *p) { return le16(p) | le16(p + 2) << 16; }
quint64 le64(const uchar *p) { return quint64(le32(p)) | quint64(le32(p + 4)) << 32; }

// What the central directory itself says that libzip does not check. libzip hands
// entry names out as C strings with any NUL byte turned into a blank, so a name with
// a NUL byte can only be seen here. And libzip reads each entry from wherever its
// local header lies, so entries may share their data: an entry whose data holds the
// next entry's header and data, and so on, inflates the same bytes once per entry,
// and a small file of a few thousand entries makes the product of its entry count and
// its size, gigabytes. Real archives never overlap. The walk is bounded by the file
// and sorts the entries once. An empty text also when the directory cannot be walked;
// libzip's own checks refuse such a file.
QString centralDirectoryRefusal(QFile &file)
{
    const qint64 size = file.size();
    constexpr qint64 eocdBytes = 22;
    if (size < eocdBytes)
        return {};
    const qint64 tailBytes = qMin<qint64>(size, eocdBytes + 0xFFFF);
    if (!file.seek(size - tailBytes))
        return {};
    const QByteArray tail = file.read(tailBytes);
    const auto *t = reinterpret_cast<const uchar *>(tail.constData());
    qint64 eocd = -1;
    for (qint64 i = tail.size() - eocdBytes; i >= 0; --i) {
        if (le32(t + i) == 0x06054b50) {
            eocd = i;
            break;
        }
    }
    if (eocd < 0)
        return {};
    quint64 directorySize = le32(t + eocd + 12);
    quint64 directoryOffset = le32(t + eocd + 16);
    if (directorySize == 0xFFFFFFFF || directoryOffset == 0xFFFFFFFF) {
        // A zip64 archive: its locator sits right before the classic record.
        const qint64 locator = size - tailBytes + eocd - 20;
        if (locator < 0 || !file.seek(locator))
            return {};
        const QByteArray loc = file.read(20);
        if (loc.size() != 20 || le32(reinterpret_cast<const uchar *>(loc.constData())) != 0x07064b50)
            return {};
        const quint64 record = le64(reinterpret_cast<const uchar *>(loc.constData()) + 8);
        if (record > quint64(size) || !file.seek(qint64(record)))
            return {};
        const QByteArray z64 = file.read(56);
        const auto *z = reinterpret_cast<const uchar *>(z64.constData());
        if (z64.size() != 56 || le32(z) != 0x06064b50)
            return {};
        directorySize = le64(z + 40);
        directoryOffset = le64(z + 48);
    }
    if (directoryOffset > quint64(size) || directorySize > quint64(size) - directoryOffset
        || !file.seek(qint64(directoryOffset)))
        return {};
    const QByteArray directory = file.read(qint64(directorySize));
    const auto *d = reinterpret_cast<const uchar *>(directory.constData());
    const qint64 end = directory.size();

    // Where each entry's local header begins and the least its header and data take:
    // the local header repeats the name the directory gives (libzip checks that).
    struct Span
    {
        quint64 begin = 0;
        quint64 end = 0;
        qint64 entry = 0;  // position of its directory record
    };
    QList<Span> spans;
    // A name given twice is refused by libzip as a file that "already exists", which
    // reads as something on the disk: it is named here instead. The names are views of
    // the directory read above, so the set costs no more than the directory itself.
    QSet<QByteArrayView> names;
    qint64 pos = 0;
    while (pos + 46 <= end && le32(d + pos) == 0x02014b50) {
        const qint64 nameBytes = le16(d + pos + 28);
        const qint64 extraBytes = le16(d + pos + 30);
        const qint64 commentBytes = le16(d + pos + 32);
        if (pos + 46 + nameBytes > end)
            return {};
        if (memchr(d + pos + 46, 0, size_t(nameBytes)) != nullptr)
            return QStringLiteral("entry name with a NUL byte");
        const QByteArrayView name(d + pos + 46, qsizetype(nameBytes));
        if (names.contains(name))
            return QStringLiteral("entry \"%1\" appears twice")
                .arg(shortenedText(QString::fromUtf8(name.data(), name.size())));
        names.insert(name);
        if (pos + 46 + nameBytes + extraBytes > end)
            return {};
        quint64 packed = le32(d + pos + 20);
        const bool packedIn64 = packed == 0xFFFFFFFF;
        quint64 local = le32(d + pos + 42);
        const bool localIn64 = local == 0xFFFFFFFF;
        if (packedIn64 || localIn64) {
            // The zip64 extra field holds, in this order, those of the inflated size,
            // the packed size and the header offset that did not fit.
            const uchar *extra = d + pos + 46 + nameBytes;
            for (qint64 at = 0; at + 4 <= extraBytes;) {
                const quint32 id = le16(extra + at);
                const qint64 bytes = le16(extra + at + 2);
                if (at + 4 + bytes > extraBytes)
                    break;
                if (id == 0x0001) {
                    qint64 field = at + 4;
                    const auto take = [&](quint64 &value) {
                        if (field + 8 <= at + 4 + bytes)
                            value = le64(extra + field);
                        field += 8;
                    };
                    quint64 inflated = 0;
                    if (le32(d + pos + 24) == 0xFFFFFFFF)
                        take(inflated);
                    if (packedIn64)
                        take(packed);
                    if (localIn64)
                        take(local);
                    break;
                }
                at += 4 + bytes;
            }
        }
        // An entry whose data would pass the end is libzip's to refuse; the walk goes
        // on for the names after it.
        if (local <= quint64(size) && packed <= quint64(size))
            spans.append({local, local + 30 + quint64(nameBytes) + packed, pos});
        pos += 46 + nameBytes + extraBytes + commentBytes;
    }
    std::sort(spans.begin(), spans.end(), [](const Span &a, const Span &b) { return a.begin < b.begin; });
    for (qsizetype i = 1; i < spans.size(); ++i) {
        if (spans.at(i - 1).end > spans.at(i).begin) {
            const auto nameOf = [&](const Span &span) {
                return shortenedText(QString::fromUtf8(reinterpret_cast<const char *>(d + span.entry + 46),
                                                   qsizetype(le16(d + span.entry + 28))));
            };
            return QStringLiteral("entries \"%1\" and \"%2\" share their data")
                .arg(nameOf(spans.at(i - 1)), nameOf(spans.at(i)));
        }
    }
    return {};
}

bool isSymbolicLink(zip_t *archive, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0)
        return false;
    if (system != ZIP_OPSYS_UNIX)
        return false;
    return ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

QString zipErrorText(zip_t *archive)
{
    return QString::fromUtf8(zip_strerror(archive));
}

// Bytes the entries of an archive of archiveBytes may inflate to together: the total
// cap, and within it the allowance or the ratio times the archive's size.
qint64 inflationBound(qint64 archiveBytes, const GdtfLimits &limits)
{
    const qint64 bySize = archiveBytes > limits.maxTotalBytes / qMax<qint64>(1, limits.maxInflationRatio)
                              ? limits.maxTotalBytes
                              : archiveBytes * limits.maxInflationRatio;
    return qMin(limits.maxTotalBytes, qMax(limits.inflationAllowanceBytes, bySize));
}

QString inflationRefusal(qint64 archiveBytes, qint64 bound, const GdtfLimits &limits)
{
    if (bound >= limits.maxTotalBytes)
        return QStringLiteral("archive inflates to more than %1 bytes").arg(bound);
    return QStringLiteral("archive of %1 bytes inflates to more than %2 bytes").arg(archiveBytes).arg(bound);
}

// Writes every entry below root; an empty result means all were written.
QString extractEntries(zip_t *archive, const QString &root, qint64 archiveBytes, const GdtfLimits &limits)
{
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count < 0)
        return QStringLiteral("unreadable entry list");
    if (count > limits.maxEntries)
        return QStringLiteral("%1 entries, more than %2").arg(count).arg(limits.maxEntries);

    // The sizes the entries declare are no promise (they are counted again while
    // inflating), but an archive that declares more than it may inflate to is refused
    // before anything is written.
    const qint64 bound = inflationBound(archiveBytes, limits);
    qint64 declared = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, zip_uint64_t(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
            continue;
        declared += qint64(qMin<zip_uint64_t>(stat.size, zip_uint64_t(limits.maxTotalBytes) + 1));
        if (declared > bound)
            return inflationRefusal(archiveBytes, bound, limits);
    }

    const QDir rootDir(root);
    qint64 total = 0;
    QByteArray buffer(chunkBytes, Qt::Uninitialized);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = zip_uint64_t(i);
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME))
            return QStringLiteral("unreadable entry %1: %2").arg(i).arg(zipErrorText(archive));
        const QByteArray rawName(stat.name);
        const QString relative = GdtfArchive::safeEntryPath(rawName);
        if (relative.isEmpty())
            return QStringLiteral("refused entry name \"%1\"").arg(shortenedText(QString::fromUtf8(rawName)));
        const QString shown = shortenedText(relative);
        if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
            return QStringLiteral("encrypted entry \"%1\"").arg(shown);
        if (isSymbolicLink(archive, index))
            return QStringLiteral("symbolic link entry \"%1\"").arg(shown);
        if (relative.count(QLatin1Char('/')) > limits.maxEntryDepth)
            return QStringLiteral("entry \"%1\" is nested deeper than %2 folders").arg(shown).arg(limits.maxEntryDepth);

        const QString target = root + QLatin1Char('/') + relative;
        if (!LibraryPaths::isStrictlyInside(root, target))
            return QStringLiteral("entry \"%1\" would land outside the folder").arg(shown);
        if (rawName.endsWith('/')) {
            if (!rootDir.mkpath(relative))
                return QStringLiteral("cannot create folder \"%1\"").arg(shown);
            continue;
        }
        const qint64 entryLimit = relative == descriptionName ? qMin(limits.maxEntryBytes, limits.maxDescriptionBytes)
                                                               : limits.maxEntryBytes;
        const int slash = relative.lastIndexOf(QLatin1Char('/'));
        if (slash > 0 && !rootDir.mkpath(relative.left(slash)))
            return QStringLiteral("cannot create folder for \"%1\"").arg(shown);

        ZipFilePtr entry(zip_fopen_index(archive, index, 0));
        if (!entry)
            return QStringLiteral("cannot open entry \"%1\": %2").arg(shown, zipErrorText(archive));
        QFile out(target);
        // NewOnly: a second entry of the same name is refused, never written over the first.
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return QStringLiteral("cannot write \"%1\": %2").arg(shown, out.errorString());
        qint64 written = 0;
        for (;;) {
            const zip_int64_t got = zip_fread(entry.get(), buffer.data(), zip_uint64_t(buffer.size()));
            if (got < 0)
                return QStringLiteral("damaged entry \"%1\": %2")
                    .arg(shown, QString::fromUtf8(zip_file_strerror(entry.get())));
            if (got == 0)
                break;
            written += got;
            total += got;
            if (written > entryLimit)
                return QStringLiteral("entry \"%1\" inflates to more than %2 bytes").arg(shown, QString::number(entryLimit));
            if (total > bound)
                return inflationRefusal(archiveBytes, bound, limits);
            if (out.write(buffer.constData(), got) != got)
                return QStringLiteral("cannot write \"%1\": %2").arg(shown, out.errorString());
        }
        if (!out.flush())
            return QStringLiteral("cannot write \"%1\": %2").arg(shown, out.errorString());
    }
    return {};
}

}  // namespace GdtfArchiveDetail

QString GdtfArchive::folderName(const QString &archiveFileName)
{
    return GdtfArchiveStamp::convertedFolderName(archiveFileName);
}

QString GdtfArchive::safeEntryPath(const QByteArray &entryName)
{
    using namespace GdtfArchiveDetail;
    QByteArray name = entryName;
    if (name.endsWith('/'))
        name.chop(1);
    // "C:" and the like: a drive letter that another system would honour.
    if (name.size() >= 2 && name.at(1) == ':' && std::isalpha(uchar(name.at(0))))
        return {};
    const QString path = QString::fromUtf8(name);
    const QStringList parts = path.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        if (!LibraryPaths::isPlainName(part))
            return {};
    }
    return path;
}

GdtfArchive::Result GdtfArchive::unpack(const QString &archivePath, const QString &convertedFolder,
                                        const GdtfLimits &limits, const GdtfArchiveStamp *stamp)
{
    using namespace GdtfArchiveDetail;
    Result result;
    const QString name = folderName(QFileInfo(archivePath).fileName());
    if (name.isEmpty()) {
        result.error = QStringLiteral("not a GDTF archive name: ") + archivePath;
        LOG_INFO("GDTF archive refused: ", LineText::escaped(result.error));
        return result;
    }
    if (!QDir().mkpath(convertedFolder)) {
        result.error = QStringLiteral("Failed to create path: ") + convertedFolder;
        LOG_INFO(LineText::escaped(result.error));
        return result;
    }
    const QString target = QDir(convertedFolder).absoluteFilePath(name);

    auto refuse = [&](const QString &why) {
        result.error = why;
        LOG_INFO("GDTF archive refused: ", LineText::escaped(archivePath), " : ", LineText::escaped(why));
        return result;
    };

    QFile raw(archivePath);
    if (!raw.open(QIODevice::ReadOnly))
        return refuse(QStringLiteral("cannot open: ") + raw.errorString());
    const QString directoryRefusal = centralDirectoryRefusal(raw);
    const qint64 archiveBytes = raw.size();
    raw.close();
    if (!directoryRefusal.isEmpty())
        return refuse(directoryRefusal);

    int openError = 0;
    ZipPtr archive(zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &openError));
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, openError);
        const QString text = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        return refuse(QStringLiteral("not a readable zip archive: ") + text);
    }

    // A hidden sibling, so a half-written folder is never taken for a converted one.
    QTemporaryDir temporary(QDir(convertedFolder).absoluteFilePath(QStringLiteral(".") + name + QStringLiteral(".unpack-XXXXXX")));
    if (!temporary.isValid())
        return refuse(QStringLiteral("cannot create a temporary folder: ") + temporary.errorString());

    const QString failure = extractEntries(archive.get(), temporary.path(), archiveBytes, limits);
    archive.reset();
    if (!failure.isEmpty())
        return refuse(failure);
    if (stamp && !stamp->write(temporary.path()))
        return refuse(QStringLiteral("cannot write the archive stamp"));

    // Swap into place: an earlier copy moves aside first and is removed only once
    // the new one stands where it stood.
    QString previous;
    if (QFileInfo::exists(target)) {
        QTemporaryDir aside(QDir(convertedFolder).absoluteFilePath(QStringLiteral(".") + name + QStringLiteral(".old-XXXXXX")));
        if (!aside.isValid())
            return refuse(QStringLiteral("cannot move the earlier copy aside"));
        previous = aside.path();
        aside.setAutoRemove(false);
        QDir().rmdir(previous);
        if (!QDir().rename(target, previous))
            return refuse(QStringLiteral("cannot move the earlier copy aside"));
    }
    if (!QDir().rename(temporary.path(), target)) {
        if (!previous.isEmpty())
            QDir().rename(previous, target);
        return refuse(QStringLiteral("cannot rename the unpacked folder into place"));
    }
    temporary.setAutoRemove(false);
    if (!previous.isEmpty())
        QDir(previous).removeRecursively();
    result.ok = true;
    result.folder = target;
    return result;
}
