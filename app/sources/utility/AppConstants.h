#pragma once

#include <QByteArray>
#include <QStringList>

// The 19-byte signature that begins every stand-alone show file:
// 0x89, "StandAloneShow", 0x0D 0x0A 0x1A 0x0A.
extern const QByteArray SIGNATURE_STAND_ALONE_SHOW;

// The texts stored under "firmwarefiles_SyncMode"; a text's position is its
// Enums::CloudSyncMode value.
extern const QStringList FW_SYNC_MODE_LIST;

// The texts stored under "partsfinderfiles_SyncMode"; a text's position is its
// Enums::PfCloudSyncMode value.
extern const QStringList PF_SYNC_MODE_LIST;
