#pragma once

#include <QString>

class QWidget;

// Asks the user for a folder. The real chooser is a widget folder dialog whose side
// bar also lists the mounted USB sticks; tests give their own answers. Cancelling
// gives an empty text. GUI thread only.
class FolderChooser
{
public:
    virtual ~FolderChooser() = default;
    // The chosen folder as a local path, or empty when cancelled.
    virtual QString chooseFolder(QWidget *parent, const QString &title, const QString &startFolder);
};
