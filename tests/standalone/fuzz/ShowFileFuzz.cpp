// The show-file reader under arbitrary bytes: whatever it reads stays inside the
// limits the load step relies on (at most 255 scenes, 0 to 223 bytes per scene, every
// scene of a fixture as long as its channel count, at most 65535 fixtures). Built as a libFuzzer target with clang
// and replayed over a corpus by every build.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "standalone/StandAlone_ShowFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using SF = StandAlone_ShowFile;
    const SF::ReadResult read =
        SF::parse(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (read.fixtures.size() > SF::kMaxFixtures)
        std::abort();
    for (const StandAlone_ShowFixture &f : read.fixtures) {
        if (f.scenes.size() > SF::kMaxScenes)
            std::abort();
        // Every scene exactly C bytes, C <= 223 (0 from an earlier build's file): what the
        // file held, no more.
        if (f.channelCount > SF::kMaxChannels
            || f.values.size() != f.scenes.size() * f.channelCount)
            std::abort();
        for (const StandAlone_ShowScene &s : f.scenes) {
            if (s.hold < 0 || s.hold > 65535 || s.fade < 0 || s.fade > 65535)
                std::abort();
        }
    }
    // A file of nothing but its signature is no show.
    if (size == 19 && read.error.isEmpty())
        std::abort();
    return 0;
}
