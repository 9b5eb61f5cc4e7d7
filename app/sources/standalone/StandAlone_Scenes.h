#pragma once

#include <QList>

#include "rdm/records/StandAlone_Channel.h"

// One scene of one fixture: its channels with their values in the scene, its preset
// number in the fixture and its timing in tenths of a second. A plain value.
struct StandAlone_Scenes
{
    quint8 loader = 0;  // 1 on the scene the preview is playing
    QList<StandAlone_Channel> channels;
    QList<qint32> extra;  // copied with the scene; left empty by the stand-alone operations
    qint16 sceneNumber = 0;
    qint32 upFade = 0;
    qint32 downFade = 0;
    qint32 duration = 0;  // the scene's whole time; the fixture gets duration minus down fade as wait
    // The fixture's preset could not be read (no answer, or refused): values and times
    // are placeholders, and the preset is never captured back until the user sets a
    // value in this scene.
    bool unread = false;

    bool operator==(const StandAlone_Scenes &other) const = default;
};
