/*
 * Assembles firmware files from a header followed by blocks, each with its own small header.
 * file() takes the announced sizes from the data, while blockHeader() accepts any size.
 */
#include "VrennFileBuilder.h"

#include <QFile>

QByteArray VrennFileBuilder::header(const QByteArray &productId, qint8 version)
{
    QByteArray h = QByteArray("VRENN FIRMWARE TEST FILE").leftJustified(37, ' ');
    h.append(char(version));
    // A longer ID is cut and a shorter one filled with zeros, so the header keeps its 37 + 1 + 3 =
    // 41 bytes.
    h.append(productId.left(3).leftJustified(3, '\0'));
    return h;
}

QByteArray VrennFileBuilder::blockHeader(uint8_t tag, uint8_t subtag, quint32 size, quint32 code)
{
    QByteArray h;
    h.append(char(tag));
    h.append(char(subtag));
    for (int i = 0; i < 4; ++i)
        h.append(char(size >> (8 * i)));
    h.append(char(0x34)); // the 16-bit and 8-bit values the upload does not use
    h.append(char(0x12));
    h.append(char(0x56));
    for (int i = 0; i < 4; ++i)
        h.append(char(code >> (8 * i)));
    return h;
}

QByteArray VrennFileBuilder::file(const QList<Block> &blocks, const QByteArray &productId)
{
    QByteArray f = header(productId);
    for (const Block &b : blocks)
        f += blockHeader(b.tag, b.subtag, quint32(b.data.size()), b.code) + b.data;
    return f;
}

QByteArray VrennFileBuilder::data(int n, int seed)
{
    QByteArray d;
    d.reserve(n);
    // i * 13 alone repeats every 256 bytes; adding i >> 8 shifts each such run by one, so bytes 0
    // and 256 differ.
    for (int i = 0; i < n; ++i)
        d.append(char((i * 13 + seed * 71 + (i >> 8)) & 0xFF));
    return d;
}

bool VrennFileBuilder::write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}
