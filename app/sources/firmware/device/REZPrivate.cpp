/*
 * Streams one firmware file to the fixture as a fixed sequence of packets taken from the file
 * handler. The first file of an upload also gets the breaks and the reset packets; later files
 * begin at the wait before identification. sendRepeated handles the packets that go out several
 * times, and currentVariant decides both the wait after the product information and the gap
 * between data packets. A failed packet write or a cancel ends the sequence early, and
 * failedOrStopped turns a failed send into the step's outcome.
 */
#include "firmware/device/REZPrivate.h"

#include <QThread>

#include "LogMacros.h"
#include "firmware/filehandler/REZFileHandler.h"

// A REZFileHandler reports its own variant; another handler is judged by its format alone, a new
// one giving NewOther and an old one Old.
REZTimings::Variant REZPrivate::currentVariant() const
{
    if (const auto *rez = qobject_cast<const REZFileHandler *>(handler()))
        return rez->variant();
    return handler()->isNewFormat() ? REZTimings::Variant::NewOther : REZTimings::Variant::Old;
}

bool REZPrivate::sendRepeated(const uint8_t *packet, Encoding encoding, int count, const QString &text)
{
    // A count of 0 sends nothing and still returns true. The stop mark is read on both sides of
    // the write, so a cancel that arrives during it ends the loop before the gap begins.
    for (int i = 0; i < count; ++i) {
        if (stopRequested()) {
            LOG_INFO(QStringLiteral("Failed 1"));
            return false;
        }
        if (!sendPacket(packet, encoding)) {
            LOG_INFO(QStringLiteral("Failed to send"));
            return false;
        }
        LOG_INFO(text, i);
        if (stopRequested()) {
            LOG_INFO(QStringLiteral("Failed 2"));
            return false;
        }
        if (!waitFor(m_timings.packetGap)) {
            LOG_INFO(QStringLiteral("Failed 3"));
            return false;
        }
    }
    return true;
}

CableDevicePrivate::Step REZPrivate::uploadCurrentFile()
{
    static constexpr uint8_t kBreakOne[3] = {0x00, 0x01, 0x5E};
    static constexpr uint8_t kBreakZero[3] = {0x00, 0x00, 0xB1};

    LOG_INFO("void __cdecl REZPrivate::onWriteData(void)", QThread::currentThread());
    lineSetUp();
    const int count = handler()->getBlockCount();
    if (fileIndex() == 0) {
        // Their results are not looked at; each is tried a bounded number of times.
        sendBreak(1, kBreakOne);
        sendBreak(0, kBreakZero);
        restartClock();
        if (!sendRepeated(handler()->getResetPacket(), Encoding::Zid, m_timings.resetPackets,
                          QStringLiteral("Reset Success ")))
            return failedOrStopped();
    } else {
        restartClock();
    }
    if (!holdFor(m_timings.beforeIdentification))
        return Step::Stopped;
    if (!sendRepeated(handler()->getIdentificationPacket(), Encoding::Byte, m_timings.identificationPackets,
                      QStringLiteral("identification Success ")))
        return failedOrStopped();

    // The product information twice, back to back: both must go through.
    if (!waitFor(m_timings.packetGap))
        return Step::Stopped;
    for (int copy = 0; copy < 2; ++copy) {
        if (stopRequested()) {
            LOG_INFO(QStringLiteral("Failed 1"));
            return Step::Stopped;
        }
        if (!sendPacket(handler()->getProductInfoPacket())) {
            LOG_INFO(QStringLiteral("Failed to send"));
            return failedOrStopped();
        }
    }
    const REZTimings::Variant variant = currentVariant();
    const auto wait = m_timings.productInfoWait(variant);
    LOG_INFO(QStringLiteral("Waiting time for productInfo is "), qint64(wait.count() / 1000));
    if (!holdFor(wait))
        return Step::Stopped;
    const auto gap = m_timings.dataGap(variant);
    LOG_INFO(QStringLiteral("Waiting time for pgData is "), qint64(gap.count() / 1000));

    // Starts at 1, so block 0 is not sent here: a count of 5 sends blocks 1 to 4, and a count of 0
    // or 1 goes straight to the end packet.
    for (int block = 1; block < count; ++block) {
        if (stopRequested())
            return Step::Stopped;
        if (!sendPacket(handler()->getDataPacket(block)) || !waitFor(gap))
            return failedOrStopped();
        unitSent(1);
    }
    return sendEndAndFinish(m_timings.packetGap);
}
