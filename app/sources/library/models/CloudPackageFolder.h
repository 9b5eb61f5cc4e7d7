#pragma once

#include <QString>
#include <QStringList>

// What the cloud administration lists show of a package stored on this machine: the
// file lists of the first descriptor XML in the package's folder and the package
// file's modification time.
//
// The package's file path and the descriptor's "Name" values come from index entries
// and package XML that the cloud hands out, so neither is trusted: a file path that is
// not "/" + three plain names + "/" + key, a "Name" with an empty, "." or ".." segment
// or one that leads outside the library root reads nothing or is left out.
class CloudPackageFolder
{
public:
    struct Contents
    {
        bool found = false;     // a descriptor was read
        QStringList lists;      // per asked tag: root + each "Name", joined with ","
        QString lastModified;   // the package file's time in Qt's text date form, or ""
    };

    // filePath: "/" + three names + "/" + key, below root. tags: the element names
    // whose "Name" attributes are listed, in the order of Contents::lists.
    static Contents read(const QString &root, const QString &filePath, const QStringList &tags);
    // The descriptor of a folder: the first file, by name ignoring case, whose
    // upper-cased name ends with "XML"; empty when there is none.
    static QString firstDescriptor(const QString &folder);
    // Whether a descriptor's "Name" value stays inside root: "/" + plain names.
    static bool isInsideName(const QString &root, const QString &name);
};
