#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include "rdm/records/StandAlone_Channel.h"
#include "standalone/StandAlone_Commands.h"
#include "rdm/records/GdtfLinkInfo.h"

// The channels of one scene as the scene editor keeps them, read from an RDM value
// buffer: the manual mode's current output (values from byte 1 on), a capture preset
// (values after its number and times) or a show file's scene placed like a preset.
// A fixture whose description is linked gets its described channels (without their
// DMX names); any other gets one plain channel per slot description. 16-bit pairs
// are read at their coarse channel.
class StandAlone_SceneChannels
{
public:
    // The RDM buffer the values sit in, and where a preset's values start in it.
    static constexpr int kBufferSize = StandAlone_Commands::kValueBufferSize;
    static constexpr int kPresetValuesAt = 8;

    // Channel k's value from a buffer whose first channel byte is at `first`: two bytes
    // for the coarse half of a 16-bit pair, else one; nothing is read past the buffer.
    static QString valueAt(const QByteArray &buffer, int first, int k, bool coarse);

    // The scene's channels from `buffer` (values from `first` on). With `keep`, the
    // values read also become the described channels' values in `gdtf`.
    static QList<StandAlone_Channel> read(const QByteArray &buffer, int first, GdtfLinkInfo &gdtf, bool keep,
                                          int slotCount, const QSet<int> &fine);
    // A new scene's described channels, each at its initial function's default value.
    static QList<StandAlone_Channel> initial(const GdtfLinkInfo &gdtf);
    // The described channels that also have a name: those a scene of a linked fixture
    // holds, one value byte each in a preset.
    static int describedCount(const GdtfLinkInfo &gdtf);
};
