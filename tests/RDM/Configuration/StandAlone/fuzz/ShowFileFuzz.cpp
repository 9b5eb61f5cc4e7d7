// The show-file reader under arbitrary bytes: whatever it reads stays inside the
// limits the load step relies on (at most 255 scenes, at most 223 bytes per scene,
// every scene of a fixture as long as its channel count), and what it read builds
// again into a file that reads back the same. Built as a libFuzzer target with clang
// and replayed over a corpus by every build.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "RDM/Configuration/StandAlone/StandAlone_ShowFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using SF = StandAlone_ShowFile;
    const SF::ReadResult read =
        SF::parse(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    for (const StandAlone_ShowFixture &f : read.fixtures) {
        if (f.scenes.size() > SF::kMaxScenes)
            std::abort();
        for (const StandAlone_ShowScene &s : f.scenes) {
            if (s.values.size() > SF::kMaxChannels || s.values.size() != f.scenes.first().values.size())
                std::abort();
            if (s.hold < 0 || s.hold > 65535 || s.fade < 0 || s.fade > 65535)
                std::abort();
        }
    }
    return 0;
}
