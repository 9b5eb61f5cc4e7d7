#pragma once

#include <QMap>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

// The geometry tree of one GDTF description as far as DMX channels need it: which
// geometry references sit below each geometry, the geometry each one repeats and
// the DMX offset of its break. Local to one reading of one description.
//
// A geometry without references holds one placeholder entry with an empty name in
// both inner maps; the first reference added under it removes the placeholder.
struct GdtfGeometryMaps
{
    // geometry -> reference name -> (referenced geometry, break DMX offset)
    QMap<QString, QMap<QString, QPair<QString, qint32>>> references;
    // geometry -> referenced geometry -> reference names, in file order
    QMap<QString, QMap<QString, QStringList>> reverse;
    // References whose breaks all lie on DMX breaks other than the fixture's first:
    // their offsets say nothing of where their channels lie on the first one.
    QSet<QString> onOtherBreaks;
    // reference -> its last break, as written ("DMXBreak" text, "DMXOffset"; an offset
    // outside the universe is 0): the break and offset its referenced geometry's
    // channels whose "DMXBreak" is "Overwrite" are laid out on.
    QMap<QString, QPair<QString, qint32>> overwriteBreaks;
    // geometry -> the geometry it lies in, empty for one at the top of the tree: the
    // parts of a referenced geometry are repeated with it. A name given to more than
    // one geometry keeps the place where it was first given; a geometry is first named
    // after the one it lies in, so going up from any of them never comes back round.
    QMap<QString, QString> parents;

    void appendGeometry(const QString &geometry, const QString &parent = {});
    void appendGeometryRef(const QString &geometry, const QString &referencedGeometry, const QString &referenceName);
    void appendGeometryRefOffset(const QString &geometry, const QString &referenceName, qint32 breakOffset);

    bool operator==(const GdtfGeometryMaps &other) const = default;
};
