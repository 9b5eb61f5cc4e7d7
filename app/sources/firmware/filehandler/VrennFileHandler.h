#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "firmware/filehandler/BaseFileHandler.h"

// Firmware files of the Vrenn family: a 41-byte file header (37 bytes of text, a
// signed version byte, the 3-byte product ID every packet of the upload repeats),
// then blocks until the end of the file, each a 13-byte header (tag, subtag,
// 32-bit size, a 16-bit and an 8-bit value, 32-bit code; little-endian) followed
// by its size bytes of data. Blocks are numbered from 1.
//
// The file is checked and indexed once, when it is parsed: every block header must
// fit in what is left and every block's data must be there in full, and no block
// may reach 16 MiB (its size travels in 24 bits). A file that fails any of these is
// refused as a whole; nothing of it is sent.
//
// Used on the Vrenn worker's thread.
class VrennFileHandler : public BaseFileHandler
{
    Q_OBJECT
public:
    static constexpr int kFileHeaderSize = 41;
    static constexpr int kTextSize = 37;
    static constexpr int kVersionOffset = 37;
    static constexpr int kProductIdOffset = 38;
    static constexpr int kProductIdSize = 3;
    static constexpr int kBlockHeaderSize = 13;
    // The closing packet carries a block's size in 24 bits.
    static constexpr qint64 kMaxBlockSize = 0xFFFFFF;
    // Far above any file of the family; keeps a wrong file from filling memory.
    static constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;
    // Far above the few blocks a file of the family has. Every block costs the upload
    // its waits (a third of a second even when empty), so a small file of many tiny
    // blocks would take days to send.
    static constexpr int kMaxBlocks = 4096;

    struct Block
    {
        uint8_t tag = 0;
        uint8_t subtag = 0;
        quint32 size = 0;
        quint16 value16 = 0; // not used by the upload
        uint8_t value8 = 0;  // not used by the upload
        quint32 code = 0;
        qint64 headerOffset = 0; // of its 13-byte header in the file
        qint64 dataOffset = 0;
    };

    // What a file's bytes hold; ok false with the reason in error when they are not
    // a Vrenn file.
    struct Parsed
    {
        bool ok = false;
        QString error;
        QByteArray text;
        qint8 version = 0;
        QByteArray productId;
        QList<Block> blocks;
        qint64 totalSize = 0; // sum of the blocks' sizes
    };

    static Parsed parse(const QByteArray &bytes);

    VrennFileHandler();

    bool parseFirmwareFile(const QString &path) override;
    int getBlockCount() override;
    // Points fileHeader at the 41-byte file header and blockHeader at block i's
    // 13-byte header; beyond the last block blockHeader is left as it is.
    void getBlockHeader(int block, const uint8_t **fileHeader, const uint8_t **blockHeader) override;
    // Block i's data; empty when there is no block i.
    QByteArray getBlockData(int block) override;
    int getBufferLength(int block) override;
    const uint8_t *getProductId(int block) override;
    uint8_t getBlockTag(int block) override;
    uint8_t getBlockSubTag(int block) override;
    qint32 getBlockCode(int block) override;
    bool computeTotalSize(QStringList &files) override;

private:
    // Block i (1-based), or null.
    const Block *block(int i) const;
    bool readAndParse(const QString &path, QByteArray &bytes, Parsed &parsed);

    QByteArray m_file;
    Parsed m_parsed;
};
