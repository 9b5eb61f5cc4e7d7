/*
 * Uploads one file as fixed-size packets: a burst of empty packets, then for each block its data
 * slices and one closing packet, then the burst again. Each packet starts as a Content, which
 * buildPacket lays out and sums, padBytes doubles in size and send writes to pipe 2. The product
 * id, tags and code come from the headers the file handler returns for the block. The helpers
 * return false for a cancel as well as for a failed write, and uploadCurrentFile leaves it to
 * failedOrStopped to tell which.
 */
#include "firmware/device/VrennDevicePrivate.h"

#include <QThread>
#include <QtEndian>

#include "LogMacros.h"
#include "firmware/filehandler/BaseFileHandler.h"
#include "firmware/filehandler/VrennFileHandler.h"

VrennDevicePrivate::Content VrennDevicePrivate::emptyContent()
{
    // Only the contents are zero: buildPacket still adds the prefix and the sums, so the packet
    // itself is not all zeros.
    return Content{QByteArray(kProductId.size, '\0'), 0, 0, 0, 0, {}};
}

VrennDevicePrivate::Content VrennDevicePrivate::dataContent(const QByteArray &productId, uint8_t tag, uint8_t subtag,
                                                            quint32 offset, const QByteArray &slice)
{
    return Content{productId, tag, subtag, offset, quint16(slice.size()), slice};
}

VrennDevicePrivate::Content VrennDevicePrivate::closingContent(const QByteArray &productId, uint8_t tag,
                                                               uint8_t subtag, quint32 blockSize, quint32 code)
{
    // The last 8 payload bytes hold the block size in three bytes, the code in four and the subtag
    // in one, numbers low byte first. A size of 0x012345 is written as 45 23 01.
    QByteArray payload(kSlice - 8, '\0');
    payload.append(char(blockSize));
    payload.append(char(blockSize >> 8));
    payload.append(char(blockSize >> 16));
    uint8_t le[4];
    qToLittleEndian<quint32>(code, le);
    payload.append(reinterpret_cast<const char *>(le), 4);
    payload.append(char(subtag));
    return Content{productId, tag, subtag, kClosingOffset, 0, payload};
}

QByteArray VrennDevicePrivate::buildPacket(const Content &c)
{
    QByteArray packet(kPacketSize, '\0');
    auto *p = reinterpret_cast<uint8_t *>(packet.data());
    // Removes as many bytes as it inserts, so the packet keeps its size and the later offsets stay
    // right. Longer input is cut to the field, and shorter input leaves zeros behind it.
    auto put = [&packet](Field f, const QByteArray &bytes) {
        packet.replace(f.offset, qMin<qsizetype>(f.size, bytes.size()), bytes.left(f.size));
    };
    put(kPrefix, QByteArray::fromHex("F90601"));
    put(kProductId, c.productId);
    p[kTag.offset] = c.tag;
    p[kSubtag.offset] = c.subtag;
    qToLittleEndian<quint32>(c.sliceOffset, p + kSliceOffset.offset);
    qToLittleEndian<quint16>(c.sliceLength, p + kSliceLength.offset);
    put(kPayload, c.payload);

    // The sums come after the fields they cover, so a field written later would not be counted.
    // The 8-bit sums wrap: the prefix bytes F9 06 01 add up to 0x100, which is 0 here but counts
    // as 256 in the 16-bit sum below.
    uint8_t headerSum = 0;
    for (int i = 0; i < kPayload.offset; ++i)
        headerSum = uint8_t(headerSum + p[i]);
    p[kHeaderSum.offset] = headerSum;
    for (int k = 0; k < kChunkSums.size; ++k) {
        uint8_t sum = 0;
        for (int i = 0; i < kChunk; ++i)
            sum = uint8_t(sum + p[kPayload.offset + kChunk * k + i]);
        p[kChunkSums.offset + k] = sum;
    }
    quint16 sum = 0;
    for (int i = 0; i < kHeaderSum.offset; ++i)
        sum = quint16(sum + p[i]);
    qToLittleEndian<quint16>(sum, p + kSum.offset);
    return packet;
}

void VrennDevicePrivate::padBytes(QByteArray *input, QByteArray *paddedOutput)
{
    // Each byte is followed by a marker, 00 after the first and 01 after the others: F9 06 01
    // becomes F9 00 06 01 01 01.
    paddedOutput->resize(2 * input->size());
    for (qsizetype i = 0; i < input->size(); ++i) {
        (*paddedOutput)[2 * i] = input->at(i);
        (*paddedOutput)[2 * i + 1] = char(i == 0 ? 0x00 : 0x01);
    }
}

bool VrennDevicePrivate::countUpload(QStringList &files)
{
    return handler()->computeTotalSize(files);
}

bool VrennDevicePrivate::send(const Content &content)
{
    QByteArray packet = buildPacket(content);
    // m_padded is reused for each packet, so its content holds only until the next send.
    padBytes(&packet, &m_padded);
    return bulkWrite(2, reinterpret_cast<const uint8_t *>(m_padded.constData()), uint32_t(m_padded.size()));
}

bool VrennDevicePrivate::writeZeroPacket()
{
    LOG_INFO(QStringLiteral("Input size: "), kPacketSize, QStringLiteral(" Output size: "), kPaddedSize);
    const Content empty = emptyContent();
    for (int i = 0; i < m_timings.burstPackets; ++i) {
        if (stopRequested() || !send(empty))
            return false;
        // After the burst's last packet a cancel cuts the gap short; the burst went whole.
        if (!waitFor(m_timings.packetGap) && i + 1 < m_timings.burstPackets)
            return false;
    }
    return true;
}

bool VrennDevicePrivate::writeFirmwarePacket(const QByteArray &productId, uint8_t tag, uint8_t subtag,
                                             const QByteArray &data)
{
    // The offset sent is the slice's place within this block and starts again at 0 for the next
    // one. Empty data sends no slice and returns true, so the caller goes on to the closing
    // packet.
    for (qsizetype offset = 0; offset < data.size(); offset += kSlice) {
        const Content content = dataContent(productId, tag, subtag, quint32(offset), data.mid(offset, kSlice));
        if (offset == 0) {
            // The first slice has its own repeat count and a gap after each send; later slices
            // wait before each send instead.
            for (int r = 0; r < m_timings.firstSliceRepeats; ++r) {
                if (stopRequested() || !send(content) || !waitFor(m_timings.packetGap))
                    return false;
            }
        } else {
            // The design sends the later repeats without a check; a cancel is still
            // honoured before each send, so that nothing leaves after it.
            for (int r = 0; r < m_timings.sliceRepeats; ++r) {
                if (!waitFor(m_timings.repeatGap) || !send(content))
                    return false;
            }
        }
        // Counted once per slice, whatever the repeats, and a short last slice counts as a full
        // kSlice.
        unitSent(kSlice);
    }
    return true;
}

bool VrennDevicePrivate::writeLastPacket(const QByteArray &productId, uint8_t tag, uint8_t subtag, quint32 size,
                                         quint32 code)
{
    // The closing packet goes out once, without repeats.
    return !stopRequested() && send(closingContent(productId, tag, subtag, size, code));
}

CableDevicePrivate::Step VrennDevicePrivate::uploadCurrentFile()
{
    LOG_INFO("void __cdecl VrennDevicePrivate::onWriteData(void)", QThread::currentThread());
    selectAlternateSetting(0);
    const int blocks = handler()->getBlockCount();
    // Its result is not looked at: the cable facade reports a failure itself.
    lineSettings(LineSettings{250000, 9, 0, 0, 0, 0});
    restartClock();
    if (!writeZeroPacket() || !waitFor(m_timings.afterWakeUp))
        return failedOrStopped();
    // Blocks are numbered from 1 here, up to and including the count.
    for (int i = 1; i <= blocks; ++i) {
        if (stopRequested())
            return Step::Stopped;
        const uint8_t *fileHeader = nullptr;
        const uint8_t *blockHeader = nullptr;
        handler()->getBlockHeader(i, &fileHeader, &blockHeader);
        const QByteArray data = handler()->getBlockData(i);
        // Both headers are read below, so a missing one ends the upload as failed before the
        // pointers are used.
        if (!fileHeader || !blockHeader)
            return Step::Failed;
        // This constructor copies the bytes, so the id does not depend on the handler's buffer
        // while the packets are sent.
        const QByteArray productId(reinterpret_cast<const char *>(fileHeader) + VrennFileHandler::kProductIdOffset,
                                   VrennFileHandler::kProductIdSize);
        const uint8_t tag = blockHeader[0];
        const uint8_t subtag = blockHeader[1];
        // Reads bytes 9 to 12, so the block header must hold at least 13 bytes.
        const quint32 code = qFromLittleEndian<quint32>(blockHeader + 9);
        LOG_INFO(QStringLiteral("Block size: "), data.size());
        // The order lies in the short-circuit chain: gap, slices, gap, closing packet. The first
        // part that returns false keeps the rest from being sent.
        if (!waitFor(m_timings.blockGap) || !writeFirmwarePacket(productId, tag, subtag, data)
            || !waitFor(m_timings.blockGap)
            || !writeLastPacket(productId, tag, subtag, quint32(data.size()), code))
            return failedOrStopped();
    }
    if (!writeZeroPacket())
        return failedOrStopped();
    // The closing burst went whole: the fixture has the file, and a cancel in this
    // pause takes nothing back.
    if (!waitFor(m_timings.afterClosingBurst))
        LOG_INFO(QStringLiteral("Stop after the closing burst; the file had gone whole"));
    return Step::Sent;
}
