/*
 * Sorts incoming traffic into one record per file, moving each through three phases: DMX frames,
 * block transfers after the line settings, and DMX frames again once closed. The phase is not
 * stored separately but follows from lineSettingsAt and closed. Errors are counted across all
 * files, while the readers return copies made under the lock.
 */
#include "SimTovrekBootloader.h"

const QByteArray SimTovrekBootloader::kLineSettings = QByteArray::fromHex("0001E84800000800" "1E");

QByteArray SimTovrekBootloader::File::data() const
{
    QByteArray all;
    for (const QByteArray &t : transfers)
        all += t;
    return all;
}

// The caller must hold the lock. Traffic that arrives before the first opening control word gets a
// file of its own, so nothing is dropped.
SimTovrekBootloader::File &SimTovrekBootloader::current()
{
    if (m_files.isEmpty())
        m_files.append(File{});
    return m_files.last();
}

void SimTovrekBootloader::controlWord(uint16_t value, uint16_t index, qint64)
{
    std::lock_guard lock(m_lock);
    // The new file is added first, so the opening word is the first entry in its own list.
    if (value == 0 && index == 0x2000)
        m_files.append(File{});
    current().words.append({value, index});
}

void SimTovrekBootloader::lineSettings(const LineSettings &settings, qint64 atNs)
{
    std::lock_guard lock(m_lock);
    File &f = current();
    f.lineSettingsOk = settings.raw == kLineSettings;
    f.lineSettingsAt = atNs;
    if (!f.lineSettingsOk)
        ++m_errors;
}

// A frame is nine chunks of 64 bytes, the last one shorter, plus the closing byte at 531. Each
// chunk starts with its position, low byte first, counting 62 payload bytes per chunk: chunk 8
// starts at byte 512 and must say 496. Only bytes 2 to 17 may be nonzero.
bool SimTovrekBootloader::frameIsWellFormed(const QByteArray &frame) const
{
    if (frame.size() != 532 || uint8_t(frame[531]) != 0x02)
        return false;
    for (int c = 0; c < 9; ++c) {
        const int at = 64 * c;
        const int position = uint8_t(frame[at]) | uint8_t(frame[at + 1]) << 8;
        if (position != 62 * c)
            return false;
        for (int i = at + 2; i < qMin(at + 64, 531); ++i) {
            if (frame[i] != 0 && !(c == 0 && i >= 2 && i < 18))
                return false;
        }
    }
    return true;
}

void SimTovrekBootloader::bulkOut(uint8_t pipe, const QByteArray &data, qint64 atNs)
{
    std::lock_guard lock(m_lock);
    File &f = current();
    if (f.lineSettingsAt < 0 || f.closed) {
        // DMX phase: frames on pipes 2 and 4 only.
        if ((pipe != 2 && pipe != 4) || !frameIsWellFormed(data)) {
            ++m_errors;
            return;
        }
        const int p = pipe == 2 ? 0 : 1;
        const QByteArray header = data.mid(2, 16);
        if (header.count('\0') == 16) {
            ++f.zeroFrames[p];
        } else {
            ++f.headerFrames[p];
            // A second, different header in the same file is an error, but it still replaces the
            // first.
            if (!f.bootHeader.isEmpty() && f.bootHeader != header)
                ++m_errors;
            f.bootHeader = header;
        }
        f.lastFrameAt = atNs;
        return;
    }
    if (pipe != 2 || data.size() > 512) {
        ++m_errors;
        return;
    }
    // Only a full 512 zero bytes closes the file, and that transfer is not recorded. Shorter runs
    // of zeros are data.
    if (data == QByteArray(512, '\0')) {
        f.closed = true;
        f.closedAt = atNs;
        return;
    }
    f.transfers.append(data);
    f.transferAt.append(atNs);
}

QList<SimTovrekBootloader::File> SimTovrekBootloader::files() const
{
    std::lock_guard lock(m_lock);
    return m_files;
}

int SimTovrekBootloader::errors() const
{
    std::lock_guard lock(m_lock);
    return m_errors;
}

// Transfers must end exactly on block borders. For a length of 700, transfers of 512 and 188 form
// one block, while 512 and 200 overshoot and give an empty result. Transfers left over after the
// last length do the same.
QList<QList<QByteArray>> SimTovrekBootloader::blocks(const File &file, const QList<int> &lengths)
{
    QList<QList<QByteArray>> out;
    int t = 0;
    for (int length : lengths) {
        QList<QByteArray> block;
        int got = 0;
        while (got < length && t < file.transfers.size()) {
            block.append(file.transfers[t]);
            got += int(file.transfers[t].size());
            ++t;
        }
        if (got != length)
            return {};
        out.append(block);
    }
    return t == file.transfers.size() ? out : QList<QList<QByteArray>>{};
}
