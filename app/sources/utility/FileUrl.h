#pragma once

#include <QString>

// Paths that QML hands over may be file URLs ("file:///home/a%20b/x"): they become
// local paths through QUrl::toLocalFile (percent-decoded, leading "/" kept), never by
// cutting the prefix off as text. Anything else is taken as a local path already.
class FileUrl
{
public:
    static QString toLocalPath(const QString &urlOrPath);
};
