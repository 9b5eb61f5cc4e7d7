#pragma once

#include <QString>

// The user's documents data folder: the documents location + "/Orbanis", made with
// its parents when missing (new accounts often have no documents folder yet). Holds
// the settings templates and, in "Stand Alone Shows", the show files.
class DocumentsFolder
{
public:
    // The folder, made when missing; empty (and logged) when it cannot be made.
    static QString path();
    // path() + "/Stand Alone Shows", made when missing; empty when it cannot be made.
    static QString showsFolder();
    // Where showsFolder() is, without making it (listings that must not create folders).
    static QString showsFolderPath();
    // The desktop's own documents folder (XDG, else "~/Documents"), as it is: the
    // first folder offered for exports.
    static QString userDocuments();
};
