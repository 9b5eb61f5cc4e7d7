#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include "standalone/StandAlone_Scenes.h"
#include "standalone/StandAlone_ShowFixture.h"

// The bytes of a ".StandAloneShow" file, both ways (build and parse work on byte
// arrays only; read and write are the two file ends), with no logging or program
// state: the 19-byte signature, then chunks of a type byte (0 name, 1 scene
// timing, 2 fixture), a 16-bit big-endian payload length and the payload.
//
//   type 1: N (scenes), then per scene hold = duration - up fade, fade = up fade (2 + 2)
//   type 2: fixture ID (2), device model ID (2), B, label (B, UTF-8), mode, C, then
//           N scenes of exactly C channel bytes each, coarse before fine
//
// A show file may come from anywhere (import), so the reader trusts nothing: every
// field and every value byte must lie inside its own chunk, a timing chunk holds
// exactly the N scenes its first byte counts, a fixture has at most 223 channels (the
// load step puts a scene's bytes into a 231-byte RDM buffer from offset 8) and exactly
// N x C value bytes (a fixture of 0 channels, which earlier builds saved when its
// channels were not known, is read with none; the load step refuses it), a show has at most 255 scenes and at most 65535 fixtures (each fixture
// of a saved show has its own non-zero 16-bit fixture ID), and a file must hold more
// than its signature. Every fixture shares the show's one scene list, so what the
// reader keeps grows with the file, never with scenes x fixtures. The first fault ends
// the read; what was read before it is kept and the fault is named. The writer refuses
// what its own reader would refuse, and a fixture of 0 channels too.
class StandAlone_ShowFile
{
public:
    static constexpr int kMaxScenes = 255;
    static constexpr int kMaxChannels = 223;
    static constexpr int kMaxPayload = 65535;
    static constexpr int kMaxLabelBytes = 32;
    static constexpr int kMaxFixtures = 65535;
    // Far above any real show (1000 fixtures of 223 channels and 255 scenes take 57 MB).
    static constexpr qint64 kMaxFileBytes = qint64(64) << 20;
    enum ChunkType : quint8 { NameChunk = 0, ScreenInfoChunk = 1, FixtureChunk = 2 };

    // One fixture as the writer takes it.
    struct Fixture
    {
        quint16 fixtureId = 0;
        quint16 deviceModelId = 0;
        QString label;      // cut to 32 bytes at a character
        quint8 mode = 0;    // current DMX personality, 1-based
        int channelCount = 0;              // C: DMX slots of the mode
        QList<QStringList> sceneValues;    // per scene, per channel: the value as decimal text
        QSet<int> coarseChannels;          // channels that are the coarse half of a 16-bit pair
    };

    // Why a file was not read whole; the user is told each in its own words (a file too
    // large is not damaged, one that is gone is neither).
    enum class Fault { None, Missing, Unreadable, TooLarge, Empty, Damaged };

    struct ReadResult
    {
        QString name;
        QList<StandAlone_ShowFixture> fixtures;  // model name and modes not looked up yet
        QString error;  // empty when the whole file was read
        Fault fault = Fault::None;
    };

    // The chunks; each is empty, with the reason in *error, when it cannot be written.
    static QByteArray nameChunk(const QString &name, QString *error = nullptr);
    static QByteArray screenInfoChunk(const QList<StandAlone_Scenes> &timing, QString *error = nullptr);
    // `sceneCount` scenes of exactly C bytes: missing scenes and channels give 0, a
    // 16-bit pair cut by the end of the mode gives its coarse byte only.
    static QByteArray fixtureChunk(const Fixture &fixture, int sceneCount, QString *error = nullptr);
    // The whole image, or empty (with the reason) when any part is refused.
    static QByteArray build(const QString &name, const QList<StandAlone_Scenes> &timing,
                            const QList<Fixture> &fixtures, QString *error = nullptr);

    // Hold and fade as stored: duration - up fade and up fade, each held to 0..65535.
    static quint16 storedHold(const StandAlone_Scenes &scene);
    static quint16 storedFade(const StandAlone_Scenes &scene);

    static ReadResult parse(const QByteArray &bytes);
    // Reads a file of at most kMaxFileBytes and parses it.
    static ReadResult read(const QString &path);
    enum WriteResult { Exists = 0, Written = 1, Failed = -1 };
    // Writes the image through a save file: an earlier file is replaced only once the
    // whole image is on disk, and kept as it was on any failure. Without `overwrite`
    // an existing file is left alone (Exists).
    static WriteResult write(const QString &path, const QByteArray &image, bool overwrite, QString *error = nullptr);

private:
    static ReadResult parseChunks(const QByteArray &bytes);
};
