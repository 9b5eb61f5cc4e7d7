/*
 * Lays out a firmware image in memory and can compress it with zlib. image() works out the offsets
 * first, then fills header, table and record through putLe32() and appends the block data.
 */
#include "TovrekImageBuilder.h"

#include <QFile>

#include <zlib.h>

void TovrekImageBuilder::putLe32(QByteArray &b, int at, quint32 v)
{
    // Low byte first: 0x2000 becomes 00 20 00 00. The four bytes must lie inside the array.
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}

std::array<quint32, 16> TovrekImageBuilder::defaultBoot()
{
    std::array<quint32, 16> values{};
    for (int i = 0; i < 16; ++i)
        values[size_t(i)] = quint32(0x40 + i);
    return values;
}

QByteArray TovrekImageBuilder::blockBytes(int size, int seed)
{
    QByteArray b;
    b.reserve(size);
    // The remainder is 0 to 249, so adding 1 keeps bytes from 1 to 250 for inputs that are not
    // negative.
    for (int i = 0; i < size; ++i)
        b.append(char(1 + (i * 13 + seed * 29) % 250));
    return b;
}

QByteArray TovrekImageBuilder::image(const QList<Block> &blocks, const std::array<quint32, 16> &bootValues)
{
    const int tableAt = 91;
    // With two blocks the record starts at 91 + 64 = 155 and the data at 155 + 10483 = 10638.
    const int recordAt = tableAt + 32 * int(blocks.size());
    int dataAt = recordAt + kRecordSize;
    QByteArray img(dataAt, '\0');
    putLe32(img, 26, quint32(blocks.size()));
    putLe32(img, 30, quint32(tableAt));
    putLe32(img, 50, quint32(recordAt));
    for (int i = 0; i < 16; ++i)
        putLe32(img, recordAt + 21 + 4 * i, bootValues[size_t(i)]);
    for (int i = 0; i < blocks.size(); ++i) {
        const int entry = tableAt + 32 * i;
        putLe32(img, entry, quint32(dataAt));
        // The end address is inclusive: 100 bytes at 10638 end at 10737.
        putLe32(img, entry + 4, quint32(dataAt + blocks[i].bytes.size() - 1));
        putLe32(img, entry + 8, blocks[i].delayMs);
        const QByteArray name = QByteArray("BLK") + QByteArray::number(i);
        // Replacing as many bytes as the name has keeps the offsets after it unchanged.
        img.replace(entry + 13, name.size(), name);
        img.append(blocks[i].bytes);
        // dataAt stays equal to the image's size, which is where the next block is appended.
        dataAt += int(blocks[i].bytes.size());
    }
    return img;
}

QByteArray TovrekImageBuilder::mu3(const QByteArray &image)
{
    // compress2() takes the buffer's capacity in size and leaves the real length there, hence the
    // resize below.
    uLongf size = compressBound(uLong(image.size()));
    QByteArray out(int(size), '\0');
    compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(image.constData()),
              uLong(image.size()), 6);
    out.resize(int(size));
    return out;
}

bool TovrekImageBuilder::write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}
