/*
 * Hands back whatever list the test last put in the public field; stick() builds a ready, writable
 * volume to fill it with.
 */
#pragma once

#include "platform/StorageVolumes.h"

// A volume list the test sets.
class FakeStorageVolumes : public StorageVolumes
{
public:
    QList<Volume> volumes;
    QList<Volume> mountedVolumes() const override { return volumes; }

    static Volume stick(const QString &root)
    {
        Volume v;
        v.rootPath = root;
        v.name = QStringLiteral("STICK");
        v.device = QStringLiteral("/dev/sdb1");
        v.valid = v.ready = true;
        v.readOnly = false;
        return v;
    }
};
