#pragma once

#include <QString>

// The folder of the program file, below which the program's own companions live
// ("Instructions", "ReleaseNotes", "7z"). Tests point it at a folder of their own.
class ApplicationFolder
{
public:
    // The override when one is set, else the folder of the running executable.
    static QString path();
    // An empty text removes the override.
    static void setOverride(const QString &folder);
};
