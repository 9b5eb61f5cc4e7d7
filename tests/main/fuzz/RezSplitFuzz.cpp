// The split of a multi-fixture file at its markers under arbitrary bytes: the parts
// must cover the input from the first marker on, in order, each beginning with the
// marker, wherever the pieces the input is read in happen to cut it. Built as a libFuzzer target with clang and replayed over a corpus by
// every build.
#include <QBuffer>
#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "firmware/filehandler/MultiInOneSplit.h"
#include "main/Controller.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QByteArray marker("LightingDesigner");
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<QByteArray> parts = Controller::multiInOneParts(bytes);
    const qsizetype first = bytes.indexOf(marker);
    QList<qint64> offsets;
    for (qsizetype at = first; at >= 0; at = bytes.indexOf(marker, at + marker.size()))
        offsets.append(at);
    // Read in small pieces, the first byte choosing their size.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const std::optional<QList<qint64>> found =
        MultiInOneSplit::markerOffsets(buffer, nullptr, 1 + (size > 0 ? data[0] % 40 : 0));
    // A file of more markers than any real one is refused whole.
    if (offsets.size() > Controller::kMaxMultiInOneParts) {
        if (!parts.isEmpty() || found)
            std::abort();
        return 0;
    }
    if (!found || *found != offsets)
        std::abort();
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
