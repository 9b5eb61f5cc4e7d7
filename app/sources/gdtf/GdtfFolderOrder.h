#pragma once

#include <QString>

// The one order of the converted folders that describe a fixture type, oldest first,
// shared by the page's version list and everything that follows "the newest"
// description of a device model (the fixtures' link, their DMX information).
class GdtfFolderOrder
{
public:
    // Versions by the natural version order; versions equal in it ("1.10", "1.010") by
    // their text, so that one of them is always the newest, whatever order their
    // folders were read in.
    static bool olderVersion(const QString &a, const QString &b);
    // Folders (a converted folder's name or path, "Maker@Spot@1.10") by the version
    // their names give, then by name.
    static bool olderFolder(const QString &a, const QString &b);
    // olderFolder as the order of a sorted container of folders.
    struct OlderFolder
    {
        bool operator()(const QString &a, const QString &b) const { return olderFolder(a, b); }
    };
};
