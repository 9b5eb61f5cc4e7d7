#include "firmware/filehandler/TovrekFileHandler.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <zlib.h>

#include <climits>

#include "LogMacros.h"
#include "utility/SaveFileCommit.h"

namespace TovrekFileHandlerDetail {
constexpr int kBlockCountOffset = 26;
constexpr int kTableOffsetOffset = 30;
constexpr int kRecordOffsetOffset = 50;
// The boot item is the first parameter item of the record (offset 16): a flag byte
// and a first value, then sixteen values whose low bytes are the boot header.
constexpr int kBootValuesInRecord = 16 + 1 + 4;

quint32 le32(const QByteArray &b, qint64 at)
{
    const auto *p = reinterpret_cast<const uint8_t *>(b.constData()) + at;
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}
} // namespace TovrekFileHandlerDetail

using namespace TovrekFileHandlerDetail;

TovrekFileHandler::TovrekFileHandler() : m_in(kChunk, '\0'), m_out(kChunk, '\0') {}

QString TovrekFileHandler::withExtension(const QString &path, const QString &extension)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString folder = path.left(path.size() - name.size());
    return folder + base + extension;
}

QString TovrekFileHandler::inflatedImageOf(const QString &path)
{
    return withExtension(path, QStringLiteral(".MU3")) == path ? withExtension(path, QStringLiteral(".XU3")) : QString();
}

int TovrekFileHandler::MU3toXU3(const QString &mu3Path, const QString &xu3Path)
{
    QFile source(mu3Path);
    if (!source.open(QIODevice::ReadOnly)) {
        LOG_ERROR(QStringLiteral("MU3toXU3: failed to open source file"), mu3Path);
        return -1;
    }
    // Written under a temporary name and renamed only when the stream ended.
    QSaveFile destination(xu3Path);
    if (!destination.open(QIODevice::WriteOnly)) {
        LOG_ERROR(QStringLiteral("MU3toXU3: failed to open destination file"), xu3Path);
        return -1;
    }
    z_stream zs{};
    int rc = inflateInit(&zs);
    if (rc != Z_OK)
        return rc;
    qint64 written = 0;
    int result = 0;
    bool ended = false;
    while (!ended && result == 0) {
        const qint64 got = source.read(m_in.data(), kChunk);
        if (got < 0) {
            result = -1;
            break;
        }
        if (got == 0)
            break;
        zs.next_in = reinterpret_cast<Bytef *>(m_in.data());
        zs.avail_in = uInt(got);
        do {
            zs.next_out = reinterpret_cast<Bytef *>(m_out.data());
            zs.avail_out = uInt(kChunk);
            rc = inflate(&zs, Z_NO_FLUSH);
            if (rc == Z_NEED_DICT)
                rc = Z_DATA_ERROR;
            if (rc == Z_DATA_ERROR || rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR) {
                result = rc;
                break;
            }
            const qint64 produced = kChunk - qint64(zs.avail_out);
            written += produced;
            if (written > kMaxImageSize) {
                LOG_ERROR(QStringLiteral("MU3toXU3: image larger than allowed"), mu3Path);
                result = -1;
                break;
            }
            if (destination.write(m_out.constData(), produced) != produced) {
                result = -1;
                break;
            }
            if (rc == Z_STREAM_END) {
                ended = true;
                break;
            }
        } while (zs.avail_out == 0);
    }
    inflateEnd(&zs);
    if (result == 0 && !ended)
        result = Z_DATA_ERROR; // truncated stream
    if (result != 0) {
        destination.cancelWriting();
        LOG_ERROR(QStringLiteral("MU3toXU3: inflation failed"), mu3Path, result);
        return result;
    }
    QString why;
    if (!SaveFileCommit::commit(destination, &why)) {
        LOG_ERROR(QStringLiteral("MU3toXU3: failed to write destination file"), xu3Path, why);
        return -1;
    }
    return 0;
}

bool TovrekFileHandler::loadImage(const QString &path, QByteArray &image)
{
    const QString mu3 = withExtension(path, QStringLiteral(".MU3"));
    const QString xu3 = withExtension(path, QStringLiteral(".XU3"));
    LOG_INFO(QStringLiteral("MU3 file: "), mu3, QStringLiteral("XU3 file: "), xu3);
    if (QFileInfo::exists(mu3) && MU3toXU3(mu3, xu3) != 0)
        return false; // never an old or partial image in place of this one
    return readFirmwareFile(xu3, kMaxImageSize, image);
}

bool TovrekFileHandler::parseImage(const QByteArray &image, const QString &path, QList<Block> *blocks,
                                   std::array<uint8_t, kBootHeaderSize> *bootHeader)
{
    const qint64 size = image.size();
    auto refuse = [&path](const QString &why) {
        LOG_ERROR(QStringLiteral("File error"), path, why);
        return false;
    };
    if (size < kHeaderSize)
        return refuse(QStringLiteral("image of %1 bytes is shorter than its header").arg(size));
    const qint64 count = le32(image, kBlockCountOffset);
    const qint64 tableAt = le32(image, kTableOffsetOffset);
    const qint64 recordAt = le32(image, kRecordOffsetOffset);
    // An image without blocks would flood the fixture into its bootloader and then
    // send it nothing to install.
    if (count == 0)
        return refuse(QStringLiteral("image holds no blocks"));
    if (count > kMaxBlocks)
        return refuse(QStringLiteral("image of %1 blocks; an image holds at most %2").arg(count).arg(kMaxBlocks));
    if (tableAt + kEntrySize * count > size)
        return refuse(QStringLiteral("block table of %1 entries passes the end").arg(count));
    if (recordAt + kRecordSize > size)
        return refuse(QStringLiteral("device-information record passes the end"));
    QList<Block> table;
    table.reserve(int(count));
    // Blocks are ranges of the image and may name any part of it, but the upload sends
    // each one: a table of many entries over the whole image would make a small file
    // upload for days. Together they hold no more than an image may have.
    qint64 blockBytes = 0;
    qint64 totalDelayMs = 0;
    for (qint64 i = 0; i < count; ++i) {
        const qint64 at = tableAt + kEntrySize * i;
        Block b;
        b.start = le32(image, at);
        b.end = le32(image, at + 4);
        b.delayMs = le32(image, at + 8);
        b.name = image.mid(int(at + 13), 8);
        if (b.end < b.start || qint64(b.end) >= size)
            return refuse(QStringLiteral("block %1 runs from %2 to %3").arg(i).arg(b.start).arg(b.end));
        blockBytes += qint64(b.end) - qint64(b.start) + 1;
        if (blockBytes > kMaxImageSize)
            return refuse(QStringLiteral("blocks 0 to %1 hold more than the %2 bytes an image may have")
                              .arg(i)
                              .arg(kMaxImageSize));
        if (b.delayMs > kMaxBlockDelayMs)
            return refuse(QStringLiteral("block %1 asks for a delay of %2 ms, more than %3 ms")
                              .arg(i)
                              .arg(b.delayMs)
                              .arg(kMaxBlockDelayMs));
        totalDelayMs += b.delayMs;
        if (totalDelayMs > kMaxTotalDelayMs)
            return refuse(QStringLiteral("blocks 0 to %1 ask for delays of more than %2 ms together")
                              .arg(i)
                              .arg(kMaxTotalDelayMs));
        LOG_INFO(QStringLiteral("Block Delay: "), b.delayMs, QStringLiteral("Block Start: "), b.start,
                 QStringLiteral("Block End: "), b.end, QStringLiteral("Block Name: "), b.name);
        table.append(b);
    }
    if (blocks)
        *blocks = table;
    if (bootHeader) {
        for (int i = 0; i < kBootHeaderSize; ++i)
            (*bootHeader)[size_t(i)] = uint8_t(le32(image, recordAt + kBootValuesInRecord + 4 * i));
    }
    return true;
}

bool TovrekFileHandler::parseFirmwareFile(const QString &path)
{
    LOG_INFO(QStringLiteral("bool __cdecl TovrekFileHandler::parseFirmwareFile(const QString &) in"), path);
    m_mu3Path = withExtension(path, QStringLiteral(".MU3"));
    m_xu3Path = withExtension(path, QStringLiteral(".XU3"));
    m_image.clear();
    m_blocks.clear();
    m_bootHeader.fill(0);
    QByteArray image;
    if (!loadImage(path, image) || !parseImage(image, path, &m_blocks, &m_bootHeader)) {
        m_blocks.clear();
        m_bootHeader.fill(0);
        return false;
    }
    m_image = image;
    LOG_INFO(QStringLiteral("Length of the file: "), m_image.size());
    LOG_INFO(QStringLiteral("bool __cdecl TovrekFileHandler::parseFirmwareFile(const QString &) out"));
    return true;
}

void TovrekFileHandler::getBootModeHeader(uint8_t *frame, int frameSize)
{
    for (int i = 0; i < kBootHeaderSize && 2 + i < frameSize; ++i)
        frame[2 + i] = m_bootHeader[size_t(i)];
}

int TovrekFileHandler::getBlockCount()
{
    return int(m_blocks.size());
}

int TovrekFileHandler::getBufferLength(int block)
{
    if (block < 0 || block >= m_blocks.size()) {
        LOG_INFO(QStringLiteral("getBufferLength: invalid block index or null pointer"), block);
        return 0;
    }
    const Block &b = m_blocks.at(block);
    return int(qint64(b.end) - qint64(b.start) + 1);
}

void TovrekFileHandler::getBufferData(int block, int offset, int length, uint8_t *out, int outSize)
{
    if (block < 0 || block >= m_blocks.size()) {
        LOG_INFO(QStringLiteral("getBufferData: invalid block index or null pointer"), block);
        return;
    }
    if (!out || length <= 0) {
        LOG_INFO(QStringLiteral("getBufferData: invalid output buffer"));
        return;
    }
    const Block &b = m_blocks.at(block);
    const qint64 blockSize = qint64(b.end) - qint64(b.start) + 1;
    copyBounded(reinterpret_cast<const uint8_t *>(m_image.constData()) + b.start, blockSize, qMax(0, offset), length,
                out, outSize);
}

int TovrekFileHandler::getBlockDelay(int block)
{
    if (block < 0 || block >= m_blocks.size()) {
        LOG_INFO(QStringLiteral("getBlockDelay: invalid block index or null pointer"), block);
        return 0;
    }
    return int(qMin<quint32>(m_blocks.at(block).delayMs, quint32(INT_MAX)));
}

bool TovrekFileHandler::computeTotalBlocks(QStringList &files)
{
    setTotalBlocks(0);
    qint64 total = 0;
    for (const QString &path : files) {
        QByteArray image;
        QList<Block> table;
        if (!loadImage(path, image) || !parseImage(image, path, &table, nullptr))
            return false;
        total += table.size();
    }
    if (total > INT_MAX)
        return false;
    setTotalBlocks(int(total));
    return true;
}
