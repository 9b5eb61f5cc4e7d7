#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>

#include "firmware/filehandler/BaseFileHandler.h"

// The maker's own firmware files: a ".MU3" is a zlib stream of an ".XU3" image;
// the image holds a 91-byte header, a table of blocks (byte ranges of the image,
// each with the delay to wait after it) and a device-information record whose
// first parameter item gives the 16-byte boot header.
//
// Every offset and length of an image is checked before use; an image that does
// not hold together is refused as a whole (parse and count return false).
class TovrekFileHandler : public BaseFileHandler
{
    Q_OBJECT
public:
    static constexpr int kHeaderSize = 91;
    static constexpr int kEntrySize = 32;
    static constexpr int kRecordSize = 10483;
    static constexpr int kChunk = 16384;
    static constexpr int kBootHeaderSize = 16;
    // No image of the maker comes near this; a small ".MU3" must not fill the disk.
    static constexpr qint64 kMaxImageSize = 64 * 1024 * 1024;
    // The upload pauses after each block for the delay the image gives it. Real
    // images ask for a few milliseconds up to a few seconds (a flash erase); a
    // delay of up to 2^32 ms, or many long ones, would hold the cable for days, so
    // an image past either bound is refused.
    static constexpr quint32 kMaxBlockDelayMs = 60 * 1000;
    static constexpr qint64 kMaxTotalDelayMs = qint64(60) * 60 * 1000;
    // Far above the blocks of any real image. A small ".MU3" can inflate into a table
    // of a million one-byte blocks, each logged, counted and sent by a transfer of its
    // own.
    static constexpr int kMaxBlocks = 4096;

    struct Block
    {
        quint32 start = 0;
        quint32 end = 0; // inclusive
        quint32 delayMs = 0;
        QByteArray name;
    };

    TovrekFileHandler();

    bool parseFirmwareFile(const QString &path) override;
    void getBootModeHeader(uint8_t *frame, int frameSize) override;
    int getBlockCount() override;
    int getBufferLength(int block) override;
    void getBufferData(int block, int offset, int length, uint8_t *out, int outSize) override;
    int getBlockDelay(int block) override;
    bool computeTotalBlocks(QStringList &files) override;

    // Inflates the ".MU3" into the ".XU3": 0 on success, -1 when a file cannot be
    // opened, read or written, or the image would pass kMaxImageSize, else zlib's
    // error code (a stream that does not end properly is Z_DATA_ERROR). The ".XU3"
    // is replaced only when the whole stream inflated.
    int MU3toXU3(const QString &mu3Path, const QString &xu3Path);

    // The two names of a firmware file: its file name's extension replaced (added
    // when it has none); the folder is never touched.
    static QString withExtension(const QString &path, const QString &extension);
    // The image the handler inflates beside a ".MU3" firmware file (its ".XU3"), empty
    // for any other file: whoever removes the firmware files after an upload removes
    // this one with them.
    static QString inflatedImageOf(const QString &path);

    const QList<Block> &blocks() const { return m_blocks; }

private:
    // The image of the file: inflated from its ".MU3" when there is one (a failed
    // inflation refuses the file), else its ".XU3" as it is.
    bool loadImage(const QString &path, QByteArray &image);
    // Checks and reads header, table and boot header of an image.
    static bool parseImage(const QByteArray &image, const QString &path, QList<Block> *blocks,
                           std::array<uint8_t, kBootHeaderSize> *bootHeader);

    QString m_mu3Path;
    QString m_xu3Path;
    QByteArray m_image;
    QList<Block> m_blocks;
    std::array<uint8_t, kBootHeaderSize> m_bootHeader{};
    QByteArray m_in;
    QByteArray m_out;
};
