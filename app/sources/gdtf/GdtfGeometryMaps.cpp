/*
 * Keeps two views of the geometry tree in step, references by name and names by the geometry they
 * repeat; a reference starts at offset 0 until a later call sets it.
 */
#include "gdtf/GdtfGeometryMaps.h"

void GdtfGeometryMaps::appendGeometry(const QString &geometry, const QString &parent)
{
    if (!parents.contains(geometry))
        parents.insert(geometry, parent);
    references[geometry].insert(QString(), qMakePair(QString(), 0));
    reverse[geometry].insert(QString(), QStringList());
}

void GdtfGeometryMaps::appendGeometryRef(const QString &geometry, const QString &referencedGeometry,
                                         const QString &referenceName)
{
    auto &refs = references[geometry];
    auto &back = reverse[geometry];
    // Only the placeholder of a geometry that had no reference yet goes.
    if (refs.size() == 1 && refs.contains(QString()) && refs.value(QString()).first.isEmpty()) {
        refs.remove(QString());
        back.remove(QString());
    }
    refs.insert(referenceName, qMakePair(referencedGeometry, 0));
    // References "A" and "B" to "Pixel" give one list here, {A, B}, but two entries in refs.
    back[referencedGeometry].append(referenceName);
}

void GdtfGeometryMaps::appendGeometryRefOffset(const QString &geometry, const QString &referenceName,
                                               qint32 breakOffset)
{
    // Looked up with find, as operator[] would create an entry for an unknown geometry; its offset
    // is dropped instead.
    auto refs = references.find(geometry);
    if (refs == references.end())
        return;
    auto ref = refs->find(referenceName);
    if (ref != refs->end())
        ref->second = breakOffset;
}
