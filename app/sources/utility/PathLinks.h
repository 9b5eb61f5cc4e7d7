#pragma once

#include <QString>

// Symbolic links met on the way to a place the program writes. Nothing is ever
// written through a link the program did not make: one on a stick or in a package
// folder could point anywhere.
class PathLinks
{
public:
    // The first path below folder, down to target itself, that is a symbolic link;
    // empty when none is (nor when target is not below folder). The walk stops at the
    // first part that does not exist yet: nothing below it can be a link.
    static QString linkOnTheWay(const QString &folder, const QString &target);
};
