#pragma once

#include "platform/FolderChooser.h"

class QWidget;

// The desktop's folder dialog (through its platform theme or portal), modal,
// directories only, over the given parent. Where the program's own widget dialog is
// shown, its side bar also lists the mounted USB sticks.
class DialogFolderChooser : public FolderChooser
{
public:
    explicit DialogFolderChooser(QWidget *parent = nullptr) : m_parent(parent) {}
    QString chooseFolder(const QString &caption, const QString &startFolder) override;

private:
    QWidget *m_parent = nullptr;
};
