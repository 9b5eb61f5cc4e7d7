/*
 * Collects what the administration lists show about a package stored on disk. read() resolves the
 * package's folder below the root, takes the first descriptor there, gathers the accepted "Name"
 * values per tag and adds the package file's time.
 */
#include "library/models/CloudPackageFolder.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include "LogMacros.h"
#include "utility/LibraryPaths.h"
#include "library/ParseXML.h"

QString CloudPackageFolder::firstDescriptor(const QString &folder)
{
    const QFileInfoList files =
        QDir(folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &file : files) {
        // Only the end of the name counts, without a dot: "a.xml" matches, and so does "axml".
        if (file.fileName().toUpper().endsWith(QLatin1String("XML")))
            return file.absoluteFilePath();
    }
    return QString();
}

bool CloudPackageFolder::isInsideName(const QString &root, const QString &name)
{
    if (!name.startsWith(QLatin1Char('/')))
        return false;
    // Empty parts are kept so that "/a//b" gives "a", "" and "b", and the empty one reaches the
    // check below.
    const QStringList parts = name.mid(1).split(QLatin1Char('/'), Qt::KeepEmptyParts);
    for (const QString &part : parts) {
        if (!LibraryPaths::isPlainName(part))
            return false;
    }
    return LibraryPaths::isStrictlyInside(root, root + name);
}

CloudPackageFolder::Contents CloudPackageFolder::read(const QString &root, const QString &filePath,
                                                      const QStringList &tags)
{
    Contents contents;
    const qsizetype slash = filePath.lastIndexOf(QLatin1Char('/'));
    // For "/a/b/c/k.zip" slash is 6, which gives the folder "/a/b/c" and the key "k.zip"; 0 or -1
    // means there is no folder part.
    if (slash <= 0 || !QFileInfo(root).isDir())
        return contents;
    const QString folder = LibraryPaths::resolve(root, filePath.left(slash), 3);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return contents;
    QString descriptor = firstDescriptor(folder);
    if (descriptor.isEmpty())
        return contents;
    contents.found = true;
    for (const QString &tag : tags) {
        QStringList listed;
        const QVariantList names =
            ParseXML::getAttributeValueListInsideXMLFile(tag, QStringLiteral("Name"), descriptor);
        for (const QVariant &value : names) {
            const QString name = value.toString();
            if (isInsideName(root, name))
                listed << root + name;
            else
                LOG_WARN("Package descriptor names a file outside its library, not listed:", tag, name);
        }
        // Appended even when no name was accepted, so that lists.at(i) belongs to tags.at(i);
        // callers read the lists by position.
        contents.lists << listed.join(QLatin1Char(','));
    }
    const QString package = LibraryPaths::resolve(root, filePath.left(slash), 3, filePath.mid(slash + 1));
    const QFileInfo packageFile(package);
    // A missing package file leaves the time empty while found stays true, since the descriptor
    // was there.
    if (!package.isEmpty() && packageFile.exists())
        contents.lastModified = packageFile.lastModified().toString(Qt::TextDate);
    return contents;
}
