/*
 * Checks container names and blob paths and turns an accepted pair into the encoded path of a
 * request address. Both checks run before anything is encoded, so an empty result means a refused
 * name.
 */
#include "cloud/BlobName.h"

#include <QStringList>

bool BlobName::isValidContainer(const QString &container)
{
    if (container.size() < 3 || container.size() > 63)
        return false;
    if (container.startsWith(QLatin1Char('-')) || container.endsWith(QLatin1Char('-'))
        || container.contains(QStringLiteral("--")))
        return false;
    for (const QChar c : container) {
        const bool ok = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                        || c == QLatin1Char('-');
        if (!ok)
            return false;
    }
    return true;
}

bool BlobName::isValidPath(const QString &blobPath)
{
    if (blobPath.isEmpty() || blobPath.size() > MaxPathLength)
        return false;
    const QStringList segments = blobPath.split(QLatin1Char('/'));
    for (const QString &segment : segments) {
        // An empty segment stands for a leading, trailing or doubled slash. Dot segments would be
        // resolved as path steps in a URL and so name another blob.
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
            return false;
        for (const QChar c : segment) {
            if (c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
                return false;
        }
    }
    // A lone surrogate has no UTF-8 form: it would reach the service as another name.
    return QString::fromUtf8(blobPath.toUtf8()) == blobPath;
}

QByteArray BlobName::encodeSegment(const QString &segment)
{
    return segment.toUtf8().toPercentEncoding(QByteArray(), QByteArray());
}

QByteArray BlobName::encodedResource(const QString &container, const QString &blobPath)
{
    if (!isValidContainer(container) || !isValidPath(blobPath))
        return QByteArray();
    // toLatin1 loses nothing, as the check above admits only ASCII here. Container "photos" with
    // path "a b/c.txt" gives "/photos/a%20b/c.txt".
    QByteArray resource = '/' + container.toLatin1();
    const QStringList segments = blobPath.split(QLatin1Char('/'));
    for (const QString &segment : segments)
        resource += '/' + encodeSegment(segment);
    return resource;
}
