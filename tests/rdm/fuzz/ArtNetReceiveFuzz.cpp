// The Art-Net receive path under arbitrary datagrams: the parser that fills the
// node and fixture maps and the reply store, then the two reads of a stored
// reply. Input byte 0 picks the sender (odd: our own address), the rest is the
// datagram. Built as a libFuzzer target with clang and replayed over a corpus
// by every build.
#include <QByteArray>

#include <cstddef>
#include <cstdint>

#include "ArtNetReceiveHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static ArtNetReceiveHarness harness;
    harness.feed(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    return 0;
}
