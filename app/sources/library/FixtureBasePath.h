#pragma once

#include <QString>

// The cloud manifest's "FixtureBasePath": the folder of the fixture files in the
// cloud. Empty until the download worker has read the manifest; read and set from any
// thread.
class FixtureBasePath
{
public:
    static QString get();
    static void set(const QString &value);
};
