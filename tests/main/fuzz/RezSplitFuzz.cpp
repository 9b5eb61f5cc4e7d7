// The split of a multi-fixture file at its markers under arbitrary bytes: the parts
// must cover the input from the first marker on, in order, each beginning with the
// marker. Built as a libFuzzer target with clang and replayed over a corpus by
// every build.
#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "main/Controller.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QByteArray marker("LightingDesigner");
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<QByteArray> parts = Controller::multiInOneParts(bytes);
    const qsizetype first = bytes.indexOf(marker);
    qsizetype markers = 0;
    for (qsizetype at = first; at >= 0; at = bytes.indexOf(marker, at + marker.size()))
        ++markers;
    // A file of more markers than any real one is refused whole.
    if (markers > Controller::kMaxMultiInOneParts) {
        if (!parts.isEmpty())
            std::abort();
        return 0;
    }
    if ((first < 0) != parts.isEmpty())
        std::abort();
    QByteArray joined;
    for (const QByteArray &part : parts) {
        if (!part.startsWith(marker))
            std::abort();
        joined += part;
    }
    if (first >= 0 && joined != bytes.mid(first))
        std::abort();
    return 0;
}
