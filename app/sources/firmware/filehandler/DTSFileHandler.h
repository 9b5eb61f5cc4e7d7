#pragma once

#include <QByteArray>
#include <QString>

#include "firmware/filehandler/WholeFileHandler.h"

// Firmware files of the DTS family: a 512-byte header followed by the firmware;
// the whole file, header included, is what the upload sends. The header's bytes
// 299 and 300 are the identifier bytes that every frame of the upload carries.
//
// A file shorter than its header is refused, and so is one of 16 MiB or more: the
// upload's offsets travel in 24 bits, and a larger file would start over at offset
// 0 on top of the fixture's image.
//
// Used on the DTS worker's thread.
class DTSFileHandler : public WholeFileHandler
{
    Q_OBJECT
public:
    static constexpr int kHeaderSize = 512;
    static constexpr int kIdentifier1Offset = 299;
    static constexpr int kIdentifier2Offset = 300;
    static constexpr qint64 kMaxFileSize = 16 * 1024 * 1024 - 1;

    // Empty when the bytes can be sent, else why not.
    static QString check(const QByteArray &bytes);

    DTSFileHandler();

    bool parseFirmwareFile(const QString &path) override;
    QByteArray getFileData() override;
    uint8_t getIdentifierByte1() override;
    uint8_t getIdentifierByte2() override;
    // The 16-byte start command of the current file, in the handler's own buffer.
    const uint8_t *getStartCommand() override;
    bool computeTotalSize(QStringList &files) override;

private:
    QByteArray m_header;
    QByteArray m_startCommand;
};
