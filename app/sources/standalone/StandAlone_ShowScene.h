#pragma once

#include <QtGlobal>

// One scene of a show file: its hold and fade time in tenths of a second. Every
// fixture of a show shares the show's one list of these; the fixture keeps its own
// channel bytes (StandAlone_ShowFixture::values).
struct StandAlone_ShowScene
{
    qint32 hold = 0;
    qint32 fade = 0;

    bool operator==(const StandAlone_ShowScene &other) const = default;
};
