#pragma once

#include <QString>

// Asks the user for a folder (directories only). The program shows the desktop's
// dialog; tests put in a double that answers at once, so no test waits on a modal
// dialog. Called on the GUI thread.
class FolderChooser
{
public:
    virtual ~FolderChooser() = default;
    // The chosen folder's local path, or the empty text when the user cancelled.
    virtual QString chooseFolder(const QString &caption, const QString &startFolder) = 0;
};
