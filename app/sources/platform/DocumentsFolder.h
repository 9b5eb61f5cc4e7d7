#pragma once

#include <QString>

// The user's documents folder: the desktop's XDG documents folder, else
// "~/Documents" (the platform's writable documents location).
class DocumentsFolder
{
public:
    static QString path();
};
