/*
 * Shows a directory dialog, adds the mounted sticks to its side bar and returns the chosen path.
 */
#include "platform/DialogFolderChooser.h"

#include <QFileDialog>
#include <QUrl>

#include "platform/StorageVolumes.h"

QString DialogFolderChooser::chooseFolder(const QString &caption, const QString &startFolder)
{
    QFileDialog dialog(m_parent, caption, startFolder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    // Starts from the present entries because setSidebarUrls replaces the whole list.
    QList<QUrl> sideBar = dialog.sidebarUrls();
    const QList<StorageVolumes::Volume> volumes = StorageVolumes().mountedVolumes();
    for (const StorageVolumes::Volume &volume : volumes) {
        const QUrl url = QUrl::fromLocalFile(volume.rootPath);
        // The contains check keeps a stick that the side bar already lists from appearing twice.
        if (StorageVolumes::isStick(volume) && !sideBar.contains(url))
            sideBar.append(url);
    }
    dialog.setSidebarUrls(sideBar);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.constFirst();
}
