#pragma once

#include "firmware/filehandler/BaseFileHandler.h"

// The file handler of the test family: a firmware file is its raw bytes, cut into
// units of 16 bytes (the last one shorter). Small enough to show the framework's
// faults, not a real family's format.
class TestFamilyFileHandler : public BaseFileHandler
{
    Q_OBJECT
public:
    static constexpr int kUnitSize = 16;
    static constexpr qint64 kMaxFileSize = 1 << 20;
    static inline const QString kType = QStringLiteral("TestFamily");

    bool parseFirmwareFile(const QString &path) override;
    int getBlockCount() override;
    int getBufferLength(int block) override;
    void getBufferData(int block, int offset, int length, uint8_t *out, int outSize) override;
    bool computeTotalBlocks(QStringList &files) override;

    static int unitsOf(qint64 bytes) { return int((bytes + kUnitSize - 1) / kUnitSize); }

private:
    QByteArray m_bytes;
};
