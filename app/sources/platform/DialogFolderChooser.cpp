#include "DialogFolderChooser.h"

#include <QFileDialog>

QString DialogFolderChooser::chooseFolder(const QString &caption, const QString &startFolder)
{
    return QFileDialog::getExistingDirectory(nullptr, caption, startFolder, QFileDialog::ShowDirsOnly);
}
