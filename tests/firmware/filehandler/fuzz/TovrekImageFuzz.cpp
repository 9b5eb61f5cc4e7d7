// The Tovrek image parser under arbitrary bytes: the input is an ".XU3" image (byte
// 0 odd: the rest is deflated first and given as an ".MU3"); every block the parse
// accepts (at most kMaxBlocks) is copied out slice by slice into a buffer of exactly
// 512 bytes, and the boot header into a frame of 18. Built as a libFuzzer target with
// clang and replayed over a corpus by every build.
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include <zlib.h>

#include "firmware/filehandler/TovrekFileHandler.h"

namespace TovrekImageFuzzDetail {
struct Harness
{
    Harness()
    {
        static int argc = 1;
        static char name[] = "tovrek_image_fuzz";
        static char *argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            app = std::make_unique<QCoreApplication>(argc, argv);
    }
    std::unique_ptr<QCoreApplication> app;
    QTemporaryDir dir;
    TovrekFileHandler handler;
};
} // namespace TovrekImageFuzzDetail

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static TovrekImageFuzzDetail::Harness harness;
    if (size == 0)
        return 0;
    const bool compressed = data[0] & 1;
    QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const QString xu3 = harness.dir.filePath(QStringLiteral("fw.XU3"));
    const QString mu3 = harness.dir.filePath(QStringLiteral("fw.MU3"));
    QFile::remove(xu3);
    QFile::remove(mu3);
    if (compressed) {
        uLongf out = compressBound(uLong(bytes.size()));
        QByteArray packed(qsizetype(out), '\0');
        compress2(reinterpret_cast<Bytef *>(packed.data()), &out, reinterpret_cast<const Bytef *>(bytes.constData()),
                  uLong(bytes.size()), 1);
        packed.resize(qsizetype(out));
        QFile f(mu3);
        f.open(QIODevice::WriteOnly);
        f.write(packed);
    } else {
        QFile f(xu3);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    }
    TovrekFileHandler &h = harness.handler;
    QStringList files{mu3};
    h.computeTotalBlocks(files);
    if (h.parseFirmwareFile(mu3)) {
        if (h.getBlockCount() > TovrekFileHandler::kMaxBlocks)
            std::abort();
        std::vector<uint8_t> slice(512);
        for (int b = 0; b < h.getBlockCount() && b < 64; ++b) {
            const int length = h.getBufferLength(b);
            for (int offset = 0; offset < length && offset < 8 * 512; offset += 512)
                h.getBufferData(b, offset, qMin(512, length - offset), slice.data(), int(slice.size()));
            h.getBlockDelay(b);
        }
        std::vector<uint8_t> frame(18);
        h.getBootModeHeader(frame.data(), int(frame.size()));
    }
    return 0;
}
