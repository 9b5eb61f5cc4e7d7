#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include "standalone/StandAlone_Scenes.h"

// One fixture's entry in the scene store: copies of the record's scene count and
// largest scene count (written by the selection table, read by nobody else), then the
// fixture's scenes in scene order. A plain value; the list is implicitly shared.
struct StandAlone_SceneStoreEntry
{
    quint16 sceneCount = 0;
    quint16 largestSceneCount = 0;
    QList<StandAlone_Scenes> scenes;

    bool operator==(const StandAlone_SceneStoreEntry &other) const = default;
};

// The scene store: fixture UID as decimal text -> sub-device -> entry.
using StandAlone_SceneStore = QMap<QString, QMap<int, StandAlone_SceneStoreEntry>>;
