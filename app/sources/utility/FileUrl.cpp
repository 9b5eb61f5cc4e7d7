#include "utility/FileUrl.h"

#include <QUrl>

QString FileUrl::toLocalPath(const QString &urlOrPath)
{
    if (!urlOrPath.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return urlOrPath;
    const QUrl url(urlOrPath);
    return url.isLocalFile() ? url.toLocalFile() : urlOrPath;
}
