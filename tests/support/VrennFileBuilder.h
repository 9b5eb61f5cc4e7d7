#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

// Builds Vrenn firmware files for tests and benchmarks: a 41-byte file header
// (text, version, product ID) and blocks of a 13-byte header and data. Sizes can
// be given apart from the data to build malformed files.
class VrennFileBuilder
{
public:
    struct Block
    {
        uint8_t tag = 0;
        uint8_t subtag = 0;
        quint32 code = 0;
        QByteArray data;
    };

    static QByteArray header(const QByteArray &productId = QByteArray::fromHex("010203"), qint8 version = 3);
    // One block header announcing `size` bytes.
    static QByteArray blockHeader(uint8_t tag, uint8_t subtag, quint32 size, quint32 code);
    static QByteArray file(const QList<Block> &blocks, const QByteArray &productId = QByteArray::fromHex("010203"));
    // Data of n bytes that tell the blocks apart.
    static QByteArray data(int n, int seed);
    static bool write(const QString &path, const QByteArray &bytes);
};
