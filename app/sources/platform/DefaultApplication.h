#pragma once

#include <QString>

// Opens a local file with the desktop's default application for its type (through
// the desktop services, xdg-open on Linux). Tests catch the request with
// QDesktopServices::setUrlHandler("file", ...).
class DefaultApplication
{
public:
    // True when the desktop took the request.
    static bool open(const QString &localFile);
};
