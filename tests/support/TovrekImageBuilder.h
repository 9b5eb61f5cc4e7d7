#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>

// Builds ".XU3" images and ".MU3" files of the maker's format for tests: the
// 91-byte header, the block table right after it, the device-information record
// after the table and the blocks' bytes after the record.
class TovrekImageBuilder
{
public:
    struct Block
    {
        QByteArray bytes;
        quint32 delayMs = 0;
    };

    static constexpr int kRecordSize = 10483;

    // The boot item's sixteen further values (their low bytes are the boot header).
    static QByteArray image(const QList<Block> &blocks, const std::array<quint32, 16> &bootValues = defaultBoot());
    static std::array<quint32, 16> defaultBoot();
    // A block of `size` bytes whose contents tell it apart (never all zero).
    static QByteArray blockBytes(int size, int seed);
    static QByteArray mu3(const QByteArray &image);
    static bool write(const QString &path, const QByteArray &bytes);
    static void putLe32(QByteArray &b, int at, quint32 v);
};
