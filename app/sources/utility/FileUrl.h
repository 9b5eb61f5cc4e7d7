#pragma once

#include <QString>

// File choices reach C++ from the pages as file URLs ("file:///home/u/x.csv") or as
// plain paths. One conversion for all of them: a file URL becomes its local path
// (percent escapes decoded, the root kept), anything else is taken as a path already.
class FileUrl
{
public:
    static QString toLocalPath(const QString &urlOrPath);
};
