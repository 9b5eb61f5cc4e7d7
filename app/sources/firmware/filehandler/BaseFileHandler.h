#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <functional>

// The base of every firmware file handler of the cable road. A handler opens one
// firmware file at a time, parses it into its family's blocks, packets or frames
// and answers the worker's questions during the upload. Every operation has a
// harmless default, so a family overrides only what its protocol asks.
//
// A handler is created on its worker's thread and used only there.
//
// Reading a file never ends the program: parsing and counting report false (the
// reason logged with the path), and nothing of that file is sent.
class BaseFileHandler : public QObject
{
    Q_OBJECT
public:
    // The constant block of zero bytes behind every "empty data" answer. Long
    // enough for the longest fixed packet a worker reads at once (261 bytes).
    static constexpr int kEmptyDataSize = 261;
    static const uint8_t *emptyData();

    BaseFileHandler();
    ~BaseFileHandler() override;

    // 1. Replaces the per-file state with the file's contents; false when the
    //    file cannot be read or is malformed.
    virtual bool parseFirmwareFile(const QString &path);
    // 2. Writes the boot header into the frame, at most frameSize bytes.
    virtual void getBootModeHeader(uint8_t *frame, int frameSize);
    // 3.
    virtual int getBlockCount();
    // 4.
    virtual int getBufferLength(int block);
    // 5. Copies at most min(length, outSize, rest of the block from offset) bytes.
    virtual void getBufferData(int block, int offset, int length, uint8_t *out, int outSize);
    // 6. Milliseconds to wait after the block.
    virtual int getBlockDelay(int block);
    // 7.
    virtual bool isNewFormat();
    // 8.
    virtual int getPacketDelay();
    // 9. - 16.
    virtual const uint8_t *getIdentificationPacket();
    virtual const uint8_t *getResetPacket();
    virtual const uint8_t *getProductInfoPacket();
    virtual const uint8_t *getStartDataTransferPacket();
    virtual const uint8_t *getContinueTransferPacket();
    virtual const uint8_t *getDataPacket(int packet);
    virtual const uint8_t *getEndPacket();
    virtual const uint8_t *getFinishPacket();
    // 17. 16 bytes.
    virtual const uint8_t *getStartCommand();
    // 18. - 19.
    virtual QByteArray getBlockData(int block);
    virtual QByteArray getFileData();
    // 20. - 21.
    virtual uint8_t getIdentifierByte1();
    virtual uint8_t getIdentifierByte2();
    // 22. 3 bytes.
    virtual const uint8_t *getProductId(int block);
    // 23. - 25.
    virtual uint8_t getBlockTag(int block);
    virtual uint8_t getBlockSubTag(int block);
    virtual qint32 getBlockCode(int block);
    // 26. Points the two out pointers at the file's and the block's headers.
    virtual void getBlockHeader(int block, const uint8_t **fileHeader, const uint8_t **blockHeader);
    // 27. - 30.
    virtual const uint8_t *getFirstPacket();
    virtual const uint8_t *getCompanyPacket();
    virtual const uint8_t *getVersionPacket();
    virtual const uint8_t *getHeaderPacket();
    // 31. - 32.
    virtual bool isDelayRequired();
    virtual int isNextICPresent();
    // 33. - 34. Set the stored total to the units of every file of the list; false
    //     when a file cannot be counted (the total is then 0).
    virtual bool computeTotalBlocks(QStringList &files);
    virtual bool computeTotalSize(QStringList &files);
    // 35.
    virtual int getTotalBlocks();

    // The reason the last parse or count refused a file; empty after a success.
    QString lastError() const { return m_lastError; }

    // --- layout rules several families share
    // A family's size rule: empty when the size lies within minSize and maxSize, else
    // the family's text for a short or a large file, with the file's size as %1 and
    // minSize or largeLimit as %2.
    static QString sizeRefusal(qint64 size, qint64 minSize, const QString &shortText, qint64 maxSize,
                               const QString &largeText, qint64 largeLimit);
    // A file of exactly its header: the fixture would be put into its bootloader and
    // given nothing to install, so such a file is refused like a malformed one. Empty
    // when data follow the header (or the file is shorter, which the size rule names).
    static QString headerOnlyRefusal(qint64 size, qint64 headerSize);
    // Header blocks (up to dataOffset) count as the first block, then one per started
    // block of the rest.
    static int headerAndBlocks(qint64 size, int dataOffset, int block);
    // The XOR of the bytes at those offsets (0 for an offset past the end).
    template <std::size_t N>
    static uint8_t xorOfBytes(const QByteArray &bytes, const int (&offsets)[N])
    {
        uint8_t key = 0;
        for (int offset : offsets)
            key ^= offset < bytes.size() ? uint8_t(bytes.at(offset)) : 0;
        return key;
    }

protected:
    void setTotalBlocks(int total) { m_totalBlocks = total; }
    // Counts the upload's units over the files into the stored total: `unitsOf` reads
    // one file and gives its units, or false when the file cannot be counted (its
    // reason then in the last error). The total stays 0 when a file cannot be counted
    // or the sum is more than the upload's 32-bit counters hold; the latter is logged
    // and, when given, overflowError becomes the last error.
    bool countUnits(const QStringList &files, const std::function<bool(const QString &, qint64 &)> &unitsOf,
                    const QString &overflowError = QString());

    // Reads the whole file, refusing one larger than maxBytes (taking the memory the
    // file holds, not maxBytes). On failure logs
    // "File error" with the path and the reason, puts the reason the user is shown
    // ("too large ...", "cannot be opened ...", "truncated ...") into *error and
    // returns false.
    static bool readFirmwareFile(const QString &path, qint64 maxBytes, QByteArray &bytes, QString *error = nullptr);
    // Reads the whole file as readFirmwareFile does (a family passes one byte more
    // than its largest file, so that `check` names the reason) and checks the bytes
    // with `check` (empty: good). On a refusal logs "File error" with the path and
    // the reason, clears the bytes and returns false; `error` holds the reason.
    static bool readCheckedFile(const QString &path, qint64 maxBytes, QString (*check)(const QByteArray &),
                                QByteArray &bytes, QString &error);

    // Copies at most min(length, room, size - offset) bytes of data from offset into
    // out; returns the count (0 for a negative or out-of-range offset or length).
    static int copyBounded(const uint8_t *data, qint64 size, qint64 offset, qint64 length, uint8_t *out,
                           qint64 room);

    QString m_lastError;

private:
    // Stores a total counted in 64 bits; one past the 32-bit counters of the
    // upload is logged and refused (the total stays 0).
    bool setCountedTotal(qint64 total);

    qint32 m_totalBlocks = 0;
};
