#pragma once

#include "FolderChooser.h"

// The desktop's folder dialog (through its platform theme or portal), modal,
// directories only.
class DialogFolderChooser : public FolderChooser
{
public:
    QString chooseFolder(const QString &caption, const QString &startFolder) override;
};
