#pragma once

#include <QByteArray>

// One scene of one fixture as a show file holds it: its hold and fade time in tenths
// of a second and the fixture's channel bytes of that scene (coarse before fine).
struct StandAlone_ShowScene
{
    qint32 hold = 0;
    qint32 fade = 0;
    QByteArray values;

    bool operator==(const StandAlone_ShowScene &other) const = default;
};
