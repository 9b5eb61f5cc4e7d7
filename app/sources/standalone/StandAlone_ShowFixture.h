#pragma once

#include <array>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "standalone/StandAlone_ShowScene.h"

// One fixture of a show file with its scenes, and its state while the show is loaded
// into a rig. A plain value, kept in a list by the fixture selection table.
struct StandAlone_ShowFixture
{
    qint32 linkedRow = 0;  // row of the editor fixture it is linked to
    quint16 fixtureId = 0;
    quint16 deviceModelId = 0;
    QString label;
    QString modelName;               // from the model lookup, else "Unknown Fixture"
    QStringList modeDescriptions;    // "<n>: <description> <channels>ch", else {"Unknown Fixture"}
    quint8 mode = 0;                 // 1-based into the mode descriptions
    bool done = false;
    bool selected = false;
    bool supported = false;
    std::array<qint32, 4> progress{};  // Model, Label, Fixture ID, Mode steps in percent
    // The show's scenes (shared by every fixture of the show) and this fixture's channel
    // bytes of all of them: C per scene, scene after scene, coarse before fine.
    QList<StandAlone_ShowScene> scenes;
    quint8 channelCount = 0;
    QByteArray values;

    // Scene k's C channel bytes (empty outside the scenes).
    QByteArray sceneValues(qsizetype k) const
    {
        return k < 0 || k >= scenes.size() ? QByteArray() : values.mid(k * channelCount, channelCount);
    }

    bool operator==(const StandAlone_ShowFixture &other) const = default;
};
