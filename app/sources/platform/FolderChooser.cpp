/*
 * Runs Qt's own directory dialog with the mounted sticks in its side bar and returns the chosen
 * path, empty on cancel.
 */
#include "FolderChooser.h"

#include <QFileDialog>
#include <QUrl>

#include "StorageVolumes.h"

QString FolderChooser::chooseFolder(QWidget *parent, const QString &title, const QString &startFolder)
{
    QFileDialog dialog(parent, title, startFolder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    // The native dialog would bring its own side bar; ours lists the sticks.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // The dialog's own entries are kept and sticks go after them, since setSidebarUrls replaces
    // the whole list.
    QList<QUrl> sideBar = dialog.sidebarUrls();
    const QList<StorageVolumes::Volume> volumes = StorageVolumes().mountedVolumes();
    for (const StorageVolumes::Volume &volume : volumes) {
        const QUrl url = QUrl::fromLocalFile(volume.rootPath);
        if (StorageVolumes::isStick(volume) && !sideBar.contains(url))
            sideBar.append(url);
    }
    dialog.setSidebarUrls(sideBar);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    const QStringList chosen = dialog.selectedFiles();
    // constFirst needs a non-empty list, hence the check even after the dialog was accepted.
    return chosen.isEmpty() ? QString() : chosen.constFirst();
}
