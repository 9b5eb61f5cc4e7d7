#include "main/PackageExport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <cstdio>
#include <cstring>

#include "LogMacros.h"
#include "platform/DiskSync.h"
#include "utility/FolderCompressor.h"
#include "utility/StoppableFileCopy.h"

QString PackageExport::exportSubFolder(const QString &filePath)
{
    const QFileInfo file(filePath);
    const QDir parent = file.dir();
    const QString parentName = parent.dirName();
    const QString grandParentName = QFileInfo(parent.absolutePath()).dir().dirName();
    return grandParentName + QLatin1Char(' ') + parentName;
}

QStringList PackageExport::getFolderContents(const QString &folderPath)
{
    QStringList contents;
    const QDir folder(folderPath);
    if (folderPath.isEmpty() || !folder.exists())
        return contents;
    QDirIterator it(folderPath, QDir::Dirs | QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        contents.append(folder.relativeFilePath(it.next()));
    return contents;
}

bool PackageExport::isArchiveExtracted(FolderCompressor &compressor, const QString &archivePath,
                                       const QString &folder)
{
    const QStringList entries = compressor.listArchive(archivePath);
    const QStringList contents = getFolderContents(folder);
    if (contents.size() < entries.size() || (entries.isEmpty() && contents.isEmpty()))
        return false;
    // Looked up in a set: a search of the list for each entry would cost the product of
    // the two counts, billions of comparisons for an archive of tens of thousands.
    const QSet<QString> present(contents.cbegin(), contents.cend());
    for (const QString &entry : entries) {
        if (!present.contains(entry))
            return false;
    }
    return true;
}

QString PackageExport::linkRefusal(const QString &name, const QString &link)
{
    return QStringLiteral("%1 was not exported: %2 is a link this program did not make, and nothing is written "
                          "through it. Remove the link or choose another folder.")
        .arg(name, link);
}

bool PackageExport::copyDurably(const QString &source, const QString &target, StoppableFileCopy *copy)
{
    // A copy renamed over a link would replace the link, not what it points at.
    if (QFileInfo(target).isSymLink()) {
        LOG_ERROR("Copy target is a link, not written through:", target);
        return false;
    }
    StoppableFileCopy own;
    QString why;
    if (!(copy ? copy : &own)->copy(source, target, &why)) {
        LOG_ERROR("Copy failed:", source, "->", target, why);
        return false;
    }
    if (!DiskSync::syncFilesystem(target)) {
        LOG_ERROR("Copied file could not be flushed:", target);
        return false;
    }
    return true;
}

bool PackageExport::isSafeEntryName(const QString &name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QChar(u'\0')))
        return false;
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':'))
        return false;
    const QStringList parts = QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'));
    for (const QString &part : parts) {
        if (part == QLatin1String(".."))
            return false;
    }
    return true;
}

bool PackageExport::extractSafely(FolderCompressor &compressor, const QString &archivePath, const QString &folder,
                                  QString *refusal)
{
    const QString name = QFileInfo(archivePath).fileName();
    const auto refuse = [&](const QString &text) {
        LOG_ERROR("Archive not exported:", archivePath, folder, text);
        if (refusal)
            *refusal = text;
        return false;
    };
    const auto size = [](quint64 bytes) { return QLocale::c().formattedDataSize(qint64(qMin<quint64>(bytes, quint64(std::numeric_limits<qint64>::max())))); };
    bool listed = false;
    const QList<FolderCompressor::ArchiveEntry> entries = compressor.listArchiveEntries(archivePath, &listed);
    if (!listed || entries.isEmpty())
        return refuse(QStringLiteral("%1 was not exported: it cannot be read as an archive.").arg(name));
    // What the archive declares is checked before anything is unpacked: a few kilobytes
    // may inflate to gigabytes and fill the stick.
    quint64 declared = 0;
    quint64 room = 0;  // with each entry's last block, as the target's filesystem counts it
    constexpr quint64 blockBytes = 4096;
    for (const FolderCompressor::ArchiveEntry &entry : entries) {
        if (!isSafeEntryName(entry.path) || entry.isLink())
            return refuse(QStringLiteral("%1 was not exported: it holds %2, a link or a name outside its folder.")
                              .arg(name, entry.path));
        if (entry.isFolder()) {
            room += blockBytes;
            continue;
        }
        if (entry.size < 0)
            return refuse(QStringLiteral("%1 was not exported: it does not say how large %2 is.").arg(name, entry.path));
        // Each size is below 2^63 and the sum so far below the cap: no overflow.
        declared += quint64(entry.size);
        room += quint64(entry.size) + blockBytes;
        if (declared > compressor.maxTotalInflatedBytes())
            break;
    }
    if (declared > compressor.maxTotalInflatedBytes())
        return refuse(QStringLiteral("%1 was not exported: it unpacks to more than %2, the most an export may hold.")
                          .arg(name, size(compressor.maxTotalInflatedBytes())));
    // Unpacked in a fresh folder beside the target, on the same filesystem, and moved
    // in only when the archiver ended well: a damaged entry or a full stick half-way
    // through must not leave half a bank, or a mix of an earlier export and this one.
    const QFileInfo target(QDir::cleanPath(folder));
    const QString parent = target.absolutePath();
    if (target.isSymLink())
        return refuse(linkRefusal(name, target.absoluteFilePath()));
    if (!QDir().mkpath(parent))
        return refuse(QStringLiteral("%1 was not exported: the folder %2 cannot be made.").arg(name, parent));
    const quint64 free = compressor.freeBytes ? compressor.freeBytes(parent) : 0;
    if (room > free)
        return refuse(QStringLiteral("%1 was not exported: it unpacks to %2, and %3 has only %4 free.")
                          .arg(name, size(declared), parent, size(free)));
    QTemporaryDir work(parent + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
    if (!work.isValid())
        return refuse(QStringLiteral("%1 was not exported: no work folder can be made in %2.").arg(name, parent));
    bool outgrew = false;
    if (!compressor.extractArchiveWithin(archivePath, work.path(), declared, &outgrew)) {
        if (outgrew)
            return refuse(QStringLiteral("%1 was not exported: it unpacks to more than the %2 it declares; the "
                                         "extraction was stopped and the export folder is left as it was.")
                              .arg(name, size(declared)));
        return refuse(QStringLiteral("%1 was not exported: it could not be unpacked whole; the export folder is "
                                     "left as it was.")
                          .arg(name));
    }
    QString link;
    QStringList notPutBack;
    if (!moveTreeInto(work.path(), target.absoluteFilePath(), &link, &notPutBack)) {
        if (!link.isEmpty())
            return refuse(linkRefusal(name, link));
        if (notPutBack.isEmpty())
            return refuse(QStringLiteral("%1 was not exported: its files could not be put in place in %2.")
                              .arg(name, target.absoluteFilePath()));
        // The user learns which files to look at; a long list is cut short (the log
        // names each).
        constexpr qsizetype kNamed = 10;
        QString named = notPutBack.mid(0, kNamed).join(QStringLiteral(", "));
        if (notPutBack.size() > kNamed)
            named += QStringLiteral(" and %1 more").arg(notPutBack.size() - kNamed);
        return refuse(QStringLiteral("%1 was not exported whole: its files could not be put in place in %2, and %3 "
                                     "could not be put back as they were.")
                          .arg(name, target.absoluteFilePath(), named));
    }
    if (!DiskSync::syncFilesystem(folder))
        return refuse(QStringLiteral("%1 was not exported: its files could not be written to %2 for certain.")
                          .arg(name, target.absoluteFilePath()));
    return true;
}

bool PackageExport::moveTreeInto(const QString &from, const QString &to, QString *link, QStringList *notPutBack)
{
    if (QFileInfo(to).isSymLink()) {
        LOG_ERROR("Export folder is a link, not written through:", to);
        if (link)
            *link = to;
        return false;
    }
    const QDir source(from);
    QStringList folders;
    QStringList files;
    QDirIterator it(from, QDir::Dirs | QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo entry = it.fileInfo();
        const QString relative = source.relativeFilePath(path);
        const QFileInfo there(to + QLatin1Char('/') + relative);
        // Checked before anything moves: the target is then changed whole or not at all.
        // A link in an entry's place would take the entry, or all below it, elsewhere.
        if (there.isSymLink()) {
            LOG_ERROR("Export entry's place is a link, not written through:", there.filePath());
            if (link)
                *link = there.filePath();
            return false;
        }
        if (entry.isSymLink() || (entry.isDir() && there.exists() && !there.isDir())
            || (!entry.isDir() && there.isDir())) {
            LOG_ERROR("Export entry does not fit the folder it goes into:", there.filePath());
            return false;
        }
        (entry.isDir() ? folders : files).append(relative);
    }
    // A file that cannot be put in place half-way (an earlier copy that cannot be
    // replaced, a folder of the stick that takes no file, a full stick) must not leave
    // the folder a mix of the earlier export and this one: what was moved is moved back.
    // Each earlier file is kept aside in a folder beside the target (the same file
    // system) until the whole tree is in; a stick without hard links rules out linking.
    const QFileInfo target(QDir::cleanPath(to));
    QTemporaryDir aside(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".old.XXXXXX"));
    if (!aside.isValid()) {
        LOG_ERROR("Export: no folder beside the target keeps its earlier files:", to);
        return false;
    }
    QStringList madeFolders;
    struct Placed
    {
        QString target;
        QString kept; // the earlier file, set aside; empty when there was none
    };
    QList<Placed> placed;
    const auto putBack = [&] {
        QStringList left;
        for (auto p = placed.crbegin(); p != placed.crend(); ++p) {
            const bool back = p->kept.isEmpty()
                ? QFile::remove(p->target)
                : std::rename(QFile::encodeName(p->kept).constData(), QFile::encodeName(p->target).constData()) == 0;
            if (!back) {
                LOG_ERROR("Export: a file could not be put back as it was:", p->target, p->kept);
                QString name = QDir(to).relativeFilePath(p->target);
                // The earlier copy stays where it was set aside, never removed with it.
                if (!p->kept.isEmpty()) {
                    aside.setAutoRemove(false);
                    name += QStringLiteral(" (its earlier copy is kept as %1)").arg(p->kept);
                }
                left.append(name);
            }
        }
        for (auto f = madeFolders.crbegin(); f != madeFolders.crend(); ++f)
            QDir().rmdir(*f);
        if (notPutBack)
            *notPutBack = left;
        return false;
    };
    const auto makeFolder = [&](const QString &path) {
        if (QFileInfo(path).isDir())
            return true;
        if (!QDir().mkdir(path)) {
            LOG_ERROR("Export folder cannot be made:", path);
            return false;
        }
        madeFolders.append(path);
        return true;
    };
    if (!target.isDir() && !QDir().mkpath(to)) {
        LOG_ERROR("Export folder cannot be made:", to);
        return false;
    }
    if (!target.isDir())
        madeFolders.append(to);
    // A folder sorts before every path below it.
    std::sort(folders.begin(), folders.end());
    for (const QString &relative : std::as_const(folders)) {
        if (!makeFolder(to + QLatin1Char('/') + relative))
            return putBack();
    }
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString there = to + QLatin1Char('/') + files.at(i);
        Placed p{there, QString()};
        if (QFileInfo::exists(there)) {
            p.kept = aside.filePath(QString::number(i));
            if (std::rename(QFile::encodeName(there).constData(), QFile::encodeName(p.kept).constData()) != 0) {
                LOG_ERROR("Exported file's earlier copy cannot be replaced:", there,
                          QString::fromLocal8Bit(std::strerror(errno)));
                return putBack();
            }
        }
        if (std::rename(QFile::encodeName(from + QLatin1Char('/') + files.at(i)).constData(),
                        QFile::encodeName(there).constData())
            != 0) {
            LOG_ERROR("Exported file cannot be put in place:", there, QString::fromLocal8Bit(std::strerror(errno)));
            // Its earlier copy goes back first; then the others.
            if (!p.kept.isEmpty())
                placed.append(p);
            return putBack();
        }
        placed.append(p);
    }
    return true;
}

QString PackageExport::readMeCutNote()
{
    return QStringLiteral("\n[Release notes cut: the file is longer than 1 MB.]\n");
}

QString PackageExport::readReadMe(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (error)
            *error = file.errorString();
        return QString();
    }
    const QByteArray bytes = file.read(ReadMeLimit);
    QString text = QString::fromUtf8(bytes);
    if (!file.atEnd())
        text += readMeCutNote();
    return text;
}
