/*
 * Simulates the fixture's side of a firmware upload by registering request handlers on a
 * responder. A session start sets the sizes and the erase window, ready checks report when that
 * window is over, blocks are stored by index, and the stop joins them and opens a silent
 * installation window. No timer ends that window: the next request that calls install() after it
 * applies the result. The handlers share the session fields, so the order start, blocks, stop
 * matters.
 */
#include "SimFirmwareTarget.h"

#include "SimRdmResponder.h"

namespace {
// The caller must make sure that four bytes exist from `at`. Going through uint8_t keeps bytes of
// 0x80 and above from being sign-extended into the higher ones.
uint32_t fwtBe32(const QByteArray &d, int at)
{
    return uint32_t(uint8_t(d[at])) << 24 | uint32_t(uint8_t(d[at + 1])) << 16 | uint32_t(uint8_t(d[at + 2])) << 8
           | uint8_t(d[at + 3]);
}
} // namespace

using Reply = SimRdmResponder::Reply;

qint64 SimFirmwareTarget::clockMs()
{
    // Started once, on the first call, and shared by all targets, so their journal times can be
    // compared.
    static const QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

void SimFirmwareTarget::note(const QString &line)
{
    journal.append(QStringLiteral("+%1 %2").arg(clockMs()).arg(line));
    // One line goes in per call, so dropping one is enough to hold the limit.
    if (journal.size() > kJournalLines)
        journal.removeFirst();
}
using SimRdm::Request;

// The handlers capture `this`, so the target must stay alive and at the same address for as long
// as the responder can call them. The root device's model and version are overwritten from the
// configuration.
SimFirmwareTarget::SimFirmwareTarget(SimRdmResponder &responder, const Config &cfg) : config(cfg), m_r(responder)
{
    m_clock.start();
    clockMs(); // the shared clock starts no later than the first fixture
    m_r.device(0).deviceModel = config.appModel;
    m_r.device(0).softwareVersion = config.version;

    // DEVICE_INFO as the standard one, silent while the new firmware installs.
    m_r.setHandlers(SimRdm::DEVICE_INFO, {[this](SimRdmResponder &r, const Request &) {
                                              // Comes before the installing() test, so the first
                                              // request after the window already sees the new
                                              // model and version.
                                              install();
                                              if (installing()) {
                                                  note(QStringLiteral("DEVICE_INFO: silent, installing"));
                                                  return Reply::noReply();
                                              }
                                              const SimSubDevice &d = r.device(0);
                                              note(QStringLiteral("DEVICE_INFO: model %1 version %2")
                                                       .arg(d.deviceModel, 4, 16, QLatin1Char('0'))
                                                       .arg(d.softwareVersion, 8, 16, QLatin1Char('0')));
                                              // The fields add up to 19 bytes. The footprint of 16
                                              // and personality 1 of 1 are fixed here and do not
                                              // follow the device's own personality list.
                                              QByteArray out = SimRdm::be16(0x0100) + SimRdm::be16(d.deviceModel)
                                                               + SimRdm::be16(d.productCategory)
                                                               + SimRdm::be32(d.softwareVersion) + SimRdm::be16(16);
                                              out.append(char(1));
                                              out.append(char(1));
                                              out += SimRdm::be16(d.dmxAddress);
                                              out += SimRdm::be16(0);
                                              out.append(char(0));
                                              return Reply::ack(out);
                                          },
                                          {}});

    // With a negative address no handler is registered here for this parameter.
    if (config.mac >= 0)
        m_r.setHandlers(0x0702, {[this](SimRdmResponder &, const Request &q) {
                                     if (q.data != QByteArray::fromHex("00000001"))
                                         return Reply::nack(SimRdm::NR_DATA_OUT_OF_RANGE);
                                     return Reply::ack(q.data + SimRdm::uidBytes(config.mac));
                                 },
                                 {}});

    m_r.setHandlers(0xA200, {[this](SimRdmResponder &, const Request &) {
                                 install();
                                 if (installing()) {
                                     note(QStringLiteral("area info: silent, installing"));
                                     return Reply::noReply();
                                 }
                                 note(QStringLiteral("area info"));
                                 // With no extra bytes the answer is 1 + 4 + 1 + 6 = 12 bytes
                                 // long. Each extra byte moves the three times back by one, so
                                 // with four of them the times start at byte 10 instead of 6.
                                 QByteArray out(1, char(config.area));
                                 out += SimRdm::be32(0x00010203);
                                 out.append(char(config.blockSize));
                                 for (int i = 0; i < config.extraBytes; ++i)
                                     out.append(char(0xE0 + i));
                                 out += SimRdm::be16(config.eraseMs) + SimRdm::be16(config.fractionMs)
                                        + SimRdm::be16(config.installMs);
                                 return Reply::ack(out);
                             },
                             {}});

    m_r.setHandlers(0xA201, {{}, [this](SimRdmResponder &r, const Request &q) {
                                 install();
                                 if (installing()) {
                                     note(QStringLiteral("start session: silent, installing"));
                                     return Reply::noReply();
                                 }
                                 // The request holds the model in bytes 0 and 1, the area in byte
                                 // 2, the image size from byte 7 and the block count from byte 11.
                                 // Bytes 3 to 6 are not checked. A refusal for format or model
                                 // leaves an already open session as it was.
                                 if (q.data.size() != 15 || uint8_t(q.data[2]) != config.area) {
                                     note(QStringLiteral("start session: NACK format"));
                                     return Reply::nack(SimRdm::NR_FORMAT_ERROR);
                                 }
                                 const uint16_t model = uint16_t(uint8_t(q.data[0]) << 8 | uint8_t(q.data[1]));
                                 // A session is for this fixture's model (application or bootloader).
                                 if (model != config.appModel && model != r.device(0).deviceModel) {
                                     note(QStringLiteral("start session: NACK model %1").arg(model, 4, 16, QLatin1Char('0')));
                                     return Reply::nack(SimRdm::NR_DATA_OUT_OF_RANGE);
                                 }
                                 if (faults.memoryBytes >= 0 && qint64(fwtBe32(q.data, 7)) > faults.memoryBytes) {
                                     note(QStringLiteral("start session: NACK, image of %1 bytes above the memory")
                                              .arg(fwtBe32(q.data, 7)));
                                     // Unlike the two refusals above, this one also closes a
                                     // session that was open before.
                                     m_sessionOpen = false;
                                     return Reply::nack(SimRdm::NR_DATA_OUT_OF_RANGE);
                                 }
                                 expectedSize = fwtBe32(q.data, 7);
                                 expectedBlocks = fwtBe32(q.data, 11);
                                 // Starts with one empty entry per block and drops the blocks of
                                 // any earlier session. An entry that is still empty at the stop
                                 // marks a missing block.
                                 m_blocks = QList<QByteArray>(qsizetype(expectedBlocks));
                                 // With the fault set, the start is still acknowledged, but ready
                                 // checks then answer "not ready" and blocks are refused.
                                 m_sessionOpen = !faults.forgetSession;
                                 ++sessionsStarted;
                                 m_eraseEndMs = m_clock.elapsed() + config.eraseMs;
                                 note(QStringLiteral("start session %1 (to %2): %3 blocks, erase %4 ms")
                                          .arg(sessionsStarted)
                                          .arg(SimRdm::uidBytes(q.destination).toHex())
                                          .arg(expectedBlocks)
                                          .arg(config.eraseMs));
                                 return Reply::ack();
                             }});

    m_r.setHandlers(0xA202, {[this](SimRdmResponder &, const Request &q) {
                                 install();
                                 if (installing()) {
                                     note(QStringLiteral("ready check: silent, installing"));
                                     return Reply::noReply();
                                 }
                                 const qint64 eraseLeft = m_eraseEndMs - m_clock.elapsed();
                                 bool ready = m_sessionOpen && eraseLeft <= 0;
                                 bool faulty = false;
                                 // The fault is used up only by checks that would have said
                                 // "ready". Checks made during the erase window do not count
                                 // against it.
                                 if (ready && faults.notReadyTimes > 0) {
                                     --faults.notReadyTimes;
                                     ready = false;
                                     faulty = true;
                                 }
                                 note(ready    ? QStringLiteral("ready check: ready")
                                      : faulty ? QStringLiteral("ready check: not ready (fault)")
                                      : !m_sessionOpen
                                          ? QStringLiteral("ready check: not ready, no session")
                                          : QStringLiteral("ready check: not ready, erase %1 ms left").arg(eraseLeft));
                                 // The answer repeats the request's first byte, or 0 if there was
                                 // none, followed by 0 for ready and 1 for not ready.
                                 QByteArray out(1, (q.data.isEmpty() ? char(0) : q.data[0]));
                                 out.append(char(ready ? 0 : 1));
                                 return Reply::ack(out);
                             },
                             {}});

    m_r.setHandlers(0xA203, {{}, [this](SimRdmResponder &, const Request &q) {
                                 // Nine bytes precede the block's data: area, index and count.
                                 // install() is not needed here, because the stop closes the
                                 // session and a new start stays silent until the window has
                                 // passed, so an open session means that nothing is installing.
                                 if (!m_sessionOpen || q.data.size() < 9 || uint8_t(q.data[0]) != config.area)
                                     return Reply::nack(SimRdm::NR_FORMAT_ERROR);
                                 const uint32_t index = fwtBe32(q.data, 1);
                                 const uint32_t count = fwtBe32(q.data, 5);
                                 const QByteArray part = q.data.mid(9);
                                 const bool last = index + 1 == expectedBlocks;
                                 // The last block carries only the rest. An image of 1001 bytes in
                                 // blocks of 200 has 6 blocks, and the last one must be 1001 - 5 *
                                 // 200 = 1 byte long.
                                 const int size = last ? int(expectedSize - (expectedBlocks - 1) * config.blockSize)
                                                       : config.blockSize;
                                 if (count != expectedBlocks || index >= expectedBlocks || part.size() != size) {
                                     note(QStringLiteral("block %1: NACK out of range").arg(index));
                                     return Reply::nack(SimRdm::NR_DATA_OUT_OF_RANGE);
                                 }
                                 // Both block faults come after the range checks, so only a
                                 // well-formed block uses them up. If one block is set for both,
                                 // it is lost first and refused on later tries.
                                 if (int(index) == faults.loseBlock && faults.loseBlockTimes > 0) {
                                     --faults.loseBlockTimes;
                                     note(QStringLiteral("block %1: lost (fault)").arg(index));
                                     return Reply::noReply();
                                 }
                                 if (int(index) == faults.nackBlock && faults.nackBlockTimes > 0) {
                                     --faults.nackBlockTimes;
                                     note(QStringLiteral("block %1: NACK (fault)").arg(index));
                                     return Reply::nack(SimRdm::NR_HARDWARE_FAULT);
                                 }
                                 if (index == 0)
                                     note(QStringLiteral("block 0 of %1").arg(count));
                                 // Storing by index makes the order of arrival irrelevant. A
                                 // repeated block replaces the earlier copy but still raises
                                 // blocksTaken.
                                 m_blocks[index] = part;
                                 ++blocksTaken;
                                 return Reply::ack();
                             }});

    m_r.setHandlers(0xA204, {{}, [this](SimRdmResponder &r, const Request &q) {
                                 // An empty request counts as area 0. Since the first accepted
                                 // stop closes the session, a repeated stop gets silence and
                                 // cannot restart the installation window.
                                 if (!m_sessionOpen || (q.data.isEmpty() ? char(0) : q.data[0]) != char(config.area)) {
                                     note(QStringLiteral("stop session: silent, no session"));
                                     return Reply::noReply();
                                 }
                                 m_sessionOpen = false;
                                 QByteArray image;
                                 bool complete = true;
                                 for (const QByteArray &b : std::as_const(m_blocks)) {
                                     complete = complete && !b.isEmpty();
                                     image += b;
                                 }
                                 lastImage = image;
                                 // Every block must be present and the total must equal the
                                 // announced size. The joined bytes are kept in lastImage either
                                 // way.
                                 complete = complete && uint32_t(image.size()) == expectedSize;
                                 // Missing blocks leave the fixture in its bootloader.
                                 if (!complete)
                                     r.device(0).deviceModel = config.bootModel;
                                 m_pendingComplete = complete;
                                 // The window opens after an incomplete image too. This request is
                                 // still acknowledged; the silence starts with the next one.
                                 m_installEndMs = m_clock.elapsed() + config.installMs;
                                 note(QStringLiteral("stop session: image of %1 blocks %2")
                                          .arg(expectedBlocks)
                                          .arg(complete ? QStringLiteral("complete") : QStringLiteral("incomplete")));
                                 return Reply::ack();
                             }});
}

bool SimFirmwareTarget::installing() const
{
    return m_installEndMs >= 0 && m_clock.elapsed() < m_installEndMs;
}

bool SimFirmwareTarget::inBootloader() const
{
    return m_r.device(0).deviceModel == config.bootModel;
}

// Ends a finished installation window, at most once per stop. An m_installEndMs of -1 means that
// no window is pending, so calling this at the head of a handler costs nothing in normal
// operation.
void SimFirmwareTarget::install()
{
    if (m_installEndMs < 0 || installing())
        return;
    m_installEndMs = -1;
    // After an incomplete image only the window ends; the bootloader model set at the stop stays.
    if (!m_pendingComplete)
        return;
    m_pendingComplete = false;
    ++uploadsCompleted;
    // Tested before the counted fault without using it up. With keepOldVersionOnce set and
    // keepOldVersionTimes at 2, the first three completed uploads keep the old version. The model
    // is left alone as well, so a fixture in its bootloader stays there, although uploadsCompleted
    // has already risen.
    if (faults.keepOldVersionOnce && !m_keptOld) {
        m_keptOld = true;
        note(QStringLiteral("installed, old version kept (fault)"));
        return;
    }
    if (faults.keepOldVersionTimes > 0) {
        --faults.keepOldVersionTimes;
        note(QStringLiteral("installed, old version kept (fault)"));
        return;
    }
    note(QStringLiteral("installed"));
    m_r.device(0).deviceModel = config.appModel;
    m_r.device(0).softwareVersion = m_newVersion;
}

QByteArray SimFirmwareTarget::imageOf(int size)
{
    QByteArray image(qMax(0, size), 0);
    // The values repeat only after 256 bytes, so neighbouring full blocks of up to 255 bytes
    // differ. With blocks of 200, block 0 starts with 7 and block 1 with (200 * 31 + 7) & 0xFF =
    // 63. A negative size gives an empty image.
    for (int i = 0; i < image.size(); ++i)
        image[i] = char((i * 31 + 7) & 0xFF);
    return image;
}
