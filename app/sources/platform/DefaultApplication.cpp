/*
 * Turns a local path into a file URL for the desktop services.
 */
#include "platform/DefaultApplication.h"

#include <QDesktopServices>
#include <QUrl>

bool DefaultApplication::open(const QString &localFile)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(localFile));
}
