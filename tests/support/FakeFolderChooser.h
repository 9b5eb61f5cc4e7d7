#pragma once

#include <QStringList>

#include "platform/FolderChooser.h"

// A folder chooser that answers from a list (an empty text is a cancel) and records
// the title and start folder it was asked with.
class FakeFolderChooser : public FolderChooser
{
public:
    QStringList answers;
    QStringList asked; // "title|start folder"
    QString chooseFolder(const QString &title, const QString &startFolder) override
    {
        asked.append(title + QLatin1Char('|') + startFolder);
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }
};
