#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>

#include <cstdint>
#include <memory>
#include <mutex>

#include "SimRdmResponder.h"

// The stand-alone parameters of a fixture, installed on a SimRdmResponder (over any
// handlers it had for them): presets 1..max captured and read back (CAPTURE_PRESET:
// the 8 header bytes, then the channel values), the preset playback limit 0x810B
// (available count, largest count; a count above the largest is refused), the manual
// channel output 0x8220 (flag, then one value per DMX channel; GET gives the output:
// as a real fixture, one value per channel of its current mode, or a set number of
// values for tests whose fixture records name fewer channels), PRESET_PLAYBACK
// (3 or 9 bytes, also as a maker broadcast to sub-device 0xFFFF), the DMX lost mode
// 0x810C and the stand-alone mode 0x8101. Every command it took is logged. A preset's
// read can be made to fail (refused, or no answer) while its SET still works. A
// sub-device given modes of its own (setModes with its number) keeps the two modes apart
// from the root's, as a module of a multi-part fixture does; every other sub-device
// shares the root's.
//
// The state is shared with the handlers; read it while holding the bus's mutex or
// once the workers are done.
class SimStandAloneModel
{
public:
    struct Command
    {
        uint8_t commandClass = 0;
        uint16_t pid = 0;
        uint16_t subDevice = 0;
        QByteArray data;
    };
    struct State
    {
        int maxPresets = 0;
        uint16_t available = 0;
        QMap<int, QByteArray> presets; // scene number -> the whole CAPTURE_PRESET data
        bool manual = false;
        QByteArray output;             // the channel values shown now
        QByteArray playback;           // the last PRESET_PLAYBACK data
        uint8_t dmxLostMode = 1;     // the root's (and of sub-devices without their own)
        uint8_t standAloneMode = 0;
        QMap<uint16_t, uint8_t> subDmxLostMode;  // sub-devices with modes of their own
        QMap<uint16_t, uint8_t> subStandAloneMode;
        uint8_t dmxLostModeOf(uint16_t subDevice) const
        {
            return subDmxLostMode.value(subDevice, dmxLostMode);
        }
        uint8_t standAloneModeOf(uint16_t subDevice) const
        {
            return subStandAloneMode.value(subDevice, standAloneMode);
        }
        QList<Command> log;
        // Presets whose GET is refused (NACK, false) or never answered (true).
        QMap<int, bool> unreadable;
    };

    // A manual output of `channels` values, whatever mode the fixture is in.
    SimStandAloneModel(SimRdmResponder &fixture, int maxPresets, int channels);
    // A manual output as long as the footprint of the mode the fixture is in now (of the
    // sub-device asked), as a real fixture gives it: a change of mode lengthens or
    // shortens it (new channels start at 0).
    SimStandAloneModel(SimRdmResponder &fixture, int maxPresets);

    // What the fixture shows now: the manual output while manual mode is on.
    QByteArray shownOutput() const;
    State state() const;
    void setModes(uint8_t dmxLostMode, uint8_t standAloneMode, uint16_t subDevice = 0);
    // Stores a preset as if captured (the whole CAPTURE_PRESET data).
    void storePreset(int scene, const QByteArray &data);
    // The GET of preset `scene` is refused with a NACK, or (silent) never answered.
    void failPresetRead(int scene, bool silent);

private:
    struct Shared
    {
        mutable std::mutex lock;
        State state;
        bool followsMode = false;
    };
    // The output's length for a request to `subDevice`: its current mode's footprint
    // when the output follows the mode, else as it is.
    static void fitToMode(Shared &shared, SimRdmResponder &fixture, uint16_t subDevice);
    std::shared_ptr<Shared> m_shared;
};
