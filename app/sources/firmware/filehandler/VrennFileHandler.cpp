#include "firmware/filehandler/VrennFileHandler.h"

#include <QtEndian>

#include "LogMacros.h"

// The bytes of a loaded file from an offset already checked to lie inside it.
static const uint8_t *vrennBytesAt(const QByteArray &b, qint64 offset)
{
    return reinterpret_cast<const uint8_t *>(b.constData()) + offset;
}

VrennFileHandler::Parsed VrennFileHandler::parse(const QByteArray &bytes)
{
    Parsed p;
    // A refused file yields nothing but the reason.
    auto refused = [](const QString &why) {
        Parsed r;
        r.error = why;
        return r;
    };
    const qint64 size = bytes.size();
    if (size < kFileHeaderSize)
        return refused(QStringLiteral("file of %1 bytes is shorter than its %2-byte header").arg(size).arg(kFileHeaderSize));
    p.text = bytes.left(kTextSize);
    p.version = qint8(bytes.at(kVersionOffset));
    p.productId = bytes.mid(kProductIdOffset, kProductIdSize);
    // All offsets in 64 bits: a size near 4 GiB can neither wrap nor pass the end.
    qint64 offset = kFileHeaderSize;
    while (offset < size) {
        const int number = int(p.blocks.size()) + 1;
        if (number > kMaxBlocks)
            return refused(QStringLiteral("block %1: a file holds at most %2 blocks").arg(number).arg(kMaxBlocks));
        const qint64 left = size - offset;
        if (left < kBlockHeaderSize) {
            return refused(QStringLiteral("block %1: its %2-byte header does not fit in the %3 bytes left")
                               .arg(number)
                               .arg(kBlockHeaderSize)
                               .arg(left));
        }
        Block b;
        b.headerOffset = offset;
        b.tag = uint8_t(bytes.at(offset));
        b.subtag = uint8_t(bytes.at(offset + 1));
        b.size = qFromLittleEndian<quint32>(vrennBytesAt(bytes, offset + 2));
        b.value16 = qFromLittleEndian<quint16>(vrennBytesAt(bytes, offset + 6));
        b.value8 = uint8_t(bytes.at(offset + 8));
        b.code = qFromLittleEndian<quint32>(vrennBytesAt(bytes, offset + 9));
        b.dataOffset = offset + kBlockHeaderSize;
        const qint64 room = size - b.dataOffset;
        if (qint64(b.size) > room) {
            return refused(QStringLiteral("block %1 announces %2 bytes of data but only %3 follow")
                               .arg(number)
                               .arg(b.size)
                               .arg(room));
        }
        if (qint64(b.size) > kMaxBlockSize) {
            return refused(QStringLiteral("block %1 of %2 bytes is larger than the %3 bytes a block may have")
                               .arg(number)
                               .arg(b.size)
                               .arg(kMaxBlockSize));
        }
        p.totalSize += b.size;
        p.blocks.append(b);
        offset = b.dataOffset + b.size;
    }
    // Blocks exist to carry data: a file whose declared blocks hold none at all (say
    // millions of empty block headers), or that has no block after its header, is no
    // firmware: the bootloaders would be woken and given nothing to install.
    if (p.blocks.isEmpty())
        return refused(BaseFileHandler::headerOnlyRefusal(size, kFileHeaderSize));
    if (p.totalSize == 0)
        return refused(QStringLiteral("its %1 blocks carry no data").arg(p.blocks.size()));
    p.ok = true;
    return p;
}

VrennFileHandler::VrennFileHandler() = default;

bool VrennFileHandler::readAndParse(const QString &path, QByteArray &bytes, Parsed &parsed)
{
    if (!readFirmwareFile(path, kMaxFileSize, bytes, &m_lastError))
        return false;
    parsed = parse(bytes);
    if (!parsed.ok) {
        m_lastError = parsed.error;
        LOG_ERROR(QStringLiteral("File error"), path, parsed.error);
        return false;
    }
    return true;
}

bool VrennFileHandler::parseFirmwareFile(const QString &path)
{
    LOG_INFO(QStringLiteral("bool __cdecl VrennFileHandler::parseFirmwareFile(const QString &)"), path);
    m_file.clear();
    m_parsed = Parsed{};
    m_lastError.clear();
    QByteArray bytes;
    Parsed parsed;
    if (!readAndParse(path, bytes, parsed))
        return false;
    m_file = bytes;
    m_parsed = parsed;
    LOG_INFO(QStringLiteral("Length of the file: "), m_file.size());
    LOG_INFO(QStringLiteral("Header: "), m_parsed.text, QStringLiteral("version: "), int(m_parsed.version),
             QStringLiteral("productID: "), m_parsed.productId.toHex(' '));
    LOG_INFO(QStringLiteral("Blocks: "), m_parsed.blocks.size());
    return true;
}

const VrennFileHandler::Block *VrennFileHandler::block(int i) const
{
    if (i < 1 || i > m_parsed.blocks.size())
        return nullptr;
    return &m_parsed.blocks.at(i - 1);
}

int VrennFileHandler::getBlockCount()
{
    return int(m_parsed.blocks.size());
}

void VrennFileHandler::getBlockHeader(int i, const uint8_t **fileHeader, const uint8_t **blockHeader)
{
    if (fileHeader && m_parsed.ok)
        *fileHeader = vrennBytesAt(m_file, 0);
    const Block *b = block(i);
    if (b && blockHeader)
        *blockHeader = vrennBytesAt(m_file, b->headerOffset);
}

QByteArray VrennFileHandler::getBlockData(int i)
{
    const Block *b = block(i);
    return b ? m_file.mid(b->dataOffset, b->size) : QByteArray();
}

int VrennFileHandler::getBufferLength(int i)
{
    const Block *b = block(i);
    return b ? int(b->size) : 0;
}

const uint8_t *VrennFileHandler::getProductId(int i)
{
    return block(i) ? vrennBytesAt(m_file, kProductIdOffset) : nullptr;
}

uint8_t VrennFileHandler::getBlockTag(int i)
{
    const Block *b = block(i);
    return b ? b->tag : 0;
}

uint8_t VrennFileHandler::getBlockSubTag(int i)
{
    const Block *b = block(i);
    return b ? b->subtag : 0;
}

qint32 VrennFileHandler::getBlockCode(int i)
{
    const Block *b = block(i);
    return b ? qint32(b->code) : 0;
}

bool VrennFileHandler::computeTotalSize(QStringList &files)
{
    return countUnits(
        files,
        [this](const QString &path, qint64 &units) {
            QByteArray bytes;
            Parsed parsed;
            if (!readAndParse(path, bytes, parsed))
                return false;
            units = parsed.totalSize;
            return true;
        },
        QStringLiteral("the files hold more bytes than an upload may count"));
}
