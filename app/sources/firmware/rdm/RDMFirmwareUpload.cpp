#include "firmware/rdm/RDMFirmwareUpload.h"

#include <QMutexLocker>
#include <QThread>

#include <algorithm>
#include <utility>

#include "LogMacros.h"
#include "rdm/transport/RDM_ARTNET_Communication.h"
#include "rdm/transport/RDM_Communication.h"
#include "firmware/rdm/RDM_FirmwareQuery.h"
#include "hub/RDM_Controller.h"
#include "rdm/transport/RDM_Hex.h"
#include "rdm/transport/RDM_NackReason.h"
#include "rdm/transport/RDM_Packet.h"

using FP = RDM_FirmwareParameters;

namespace RDMFirmwareUploadDetail {
// The longest the session waits for the link to put out a broadcast before it goes
// on regardless: a link whose thread stands still for this long is broken anyway.
constexpr qint64 kSendBoundMs = 10000;

// "\n<what>: <n> fixture(s) [0x…, 0x…]" in UID order; empty for no fixture.
QString namedLine(const QString &what, QList<qlonglong> uids)
{
    if (uids.isEmpty())
        return {};
    std::sort(uids.begin(), uids.end());
    QStringList named;
    for (const qlonglong uid : std::as_const(uids))
        named.append(QStringLiteral("0x") + RDM_Hex::hex(uid));
    return QStringLiteral("\n") + what + QStringLiteral(": ") + QString::number(uids.size())
           + QStringLiteral(" fixture(s) [") + named.join(QStringLiteral(", ")) + QStringLiteral("]");
}
} // namespace RDMFirmwareUploadDetail

QString RDMFirmwareUpload::leftOutLines() const
{
    return RDMFirmwareUploadDetail::namedLine(QStringLiteral("Not started, already at this version"), m_atVersion)
           + RDMFirmwareUploadDetail::namedLine(QStringLiteral("Not started, no answer during the search"),
                                                m_silentInSearch);
}

RDMFirmwareUpload::RDMFirmwareUpload(RDM_Communication *transport, bool isArtNet, QObject *parent,
                                     const RDM_FirmwareUploadTimings &timings)
    : QObject(parent), m_transport(transport), m_isArtNet(isArtNet), m_timings(timings)
{
    m_refresh = [] {
        if (RDM_Controller *page = RDM_Controller::instance())
            QMetaObject::invokeMethod(page, &RDM_Controller::onDiscoveryRefresh, Qt::QueuedConnection);
    };
}

RDMFirmwareUpload::~RDMFirmwareUpload() = default;

// --- marks and waits

bool RDMFirmwareUpload::stopped() const
{
    {
        QMutexLocker lock(&m_mutex);
        if (m_stop)
            return true;
    }
    return m_externalStop && m_externalStop();
}

bool RDMFirmwareUpload::waitUnlessStopped(qint64 ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        if (stopped())
            return false;
        QThread::msleep(ulong(qBound<qint64>(qint64(1), ms - timer.elapsed(), qint64(10))));
    }
    return !stopped();
}

bool RDMFirmwareUpload::waitUntilSent()
{
    auto *artNet = dynamic_cast<RDM_ARTNET_Communication *>(m_transport);
    if (!artNet)
        return !stopped(); // the cable sends on this thread
    const std::function<bool()> sent = artNet->sentMark();
    QElapsedTimer timer;
    timer.start();
    while (!sent()) {
        if (stopped())
            return false;
        if (timer.elapsed() >= RDMFirmwareUploadDetail::kSendBoundMs) {
            LOG_INFO("The link did not put out the broadcast in time; the session goes on");
            break;
        }
        QThread::msleep(1);
    }
    return !stopped();
}

bool RDMFirmwareUpload::ask(const QString &title, const QString &msg, bool retryAnswer)
{
    {
        QMutexLocker lock(&m_mutex);
        (retryAnswer ? m_retryAnswer : m_continueAnswer) = false;
    }
    dialog(title, msg);
    for (;;) {
        {
            QMutexLocker lock(&m_mutex);
            if (retryAnswer ? m_retryAnswer : m_continueAnswer)
                return !m_stop;
        }
        if (stopped())
            return false;
        QThread::msleep(ulong(m_timings.promptPollMs));
    }
}

void RDMFirmwareUpload::dialog(const QString &title, const QString &msg, const QString &msg1, int prog)
{
    emit sendDialogMessageToRDMController(title, msg, msg1, prog);
}

void RDMFirmwareUpload::recvMessageFromRDMController(const QString &msg)
{
    const QString text = msg.toUpper();
    QMutexLocker lock(&m_mutex);
    if (text == QLatin1String("RETRY"))
        m_retryAnswer = true;
    else if (text == QLatin1String("CONTINUE"))
        m_continueAnswer = true;
    else if (text == QLatin1String("ABORT OR STOP")) {
        m_stop = true;
        noteStopCause(StopCause::User);
    }
    else if (text == QLatin1String("HOLD"))
        m_hold = true;
    else if (text == QLatin1String("RESUME"))
        m_hold = false;
}

bool RDMFirmwareUpload::update_Connection_Status(int status)
{
    QMutexLocker lock(&m_mutex);
    if (status == 1 || status == 3) {
        if (m_isArtNet && m_installing) {
            m_linkDownInstalling = true;
            return false;
        }
        m_stop = true;
        noteStopCause(StopCause::LinkLost);
        return true;
    }
    // A link back ends only a loss held while installing: a session stopped stays
    // stopped, and its cause stays what it was.
    if (status == 0)
        m_linkDownInstalling = false;
    return false;
}

bool RDMFirmwareUpload::isInstalling() const
{
    QMutexLocker lock(&m_mutex);
    return m_installing;
}

void RDMFirmwareUpload::noteStopCause(StopCause cause)
{
    if (m_stopCause == StopCause::None)
        m_stopCause = cause;
}

void RDMFirmwareUpload::setOutcome(qlonglong uid, FixtureOutcome outcome)
{
    if (m_outcomes.contains(uid))
        m_outcomes[uid] = outcome;
}

void RDMFirmwareUpload::noteInstalledFixturesStopped(FixtureOutcome onLinkLost, FixtureOutcome onStop)
{
    bool linkLost = false;
    {
        QMutexLocker lock(&m_mutex);
        linkLost = m_stopCause == StopCause::LinkLost;
    }
    // Only the fixtures of this installation are still started: the others have
    // their outcome already.
    for (const qlonglong uid : std::as_const(m_given))
        if (outcomeOf(uid) == FixtureOutcome::Started)
            setOutcome(uid, linkLost ? onLinkLost : onStop);
}

void RDMFirmwareUpload::logOutcomes() const
{
    static const char *const names[] = {"not started", "interrupted", "updated", "failed",
                                        "no answer to the version check", "connection lost after the installation",
                                        "no answer before the upload", "connection lost while installing",
                                        "stopped while installing", "stopped after the installation"};
    for (const qlonglong uid : m_given)
        LOG_INFO("Firmware upload outcome of fixture 0x", RDM_Hex::hex(uid), ": ", names[int(outcomeOf(uid))]);
}

void RDMFirmwareUpload::reportUnfinished()
{
    StopCause cause;
    {
        QMutexLocker lock(&m_mutex);
        cause = m_stopCause;
    }
    QString text = cause == StopCause::LinkLost      ? QStringLiteral("Firmware upload stopped: connection lost")
                   : cause == StopCause::DeviceIssue ? QStringLiteral("Firmware upload stopped: communication issue with the device")
                                                     : QStringLiteral("Firmware upload stopped before it finished");
    text += outcomeLines();
    LOG_INFO(text);
    logOutcomes();
    m_outcomeSent = true;
    dialog(QStringLiteral("Update Status"), text);
}

QString RDMFirmwareUpload::outcomeLines() const
{
    const QPair<FixtureOutcome, QString> groups[] = {
        {FixtureOutcome::Updated, QStringLiteral("Updated")},
        {FixtureOutcome::Failed, QStringLiteral("Failed")},
        {FixtureOutcome::NoAnswer, QStringLiteral("No answer to the version check, firmware unknown")},
        {FixtureOutcome::ConnectionLost, QStringLiteral("Connection lost after the installation, firmware unknown")},
        {FixtureOutcome::InstallCut, QStringLiteral("Connection lost while installing, firmware unknown")},
        {FixtureOutcome::InstallStopped, QStringLiteral("Stopped while installing, firmware unknown")},
        {FixtureOutcome::StoppedAfterInstall, QStringLiteral("Stopped after the installation, firmware unknown")},
        {FixtureOutcome::Started, QStringLiteral("Interrupted, may be left without working firmware")},
        {FixtureOutcome::Silent, QStringLiteral("No answer before the upload, firmware unchanged")},
        {FixtureOutcome::NotStarted, QStringLiteral("Not started, firmware unchanged")}};
    QList<qlonglong> given = m_given;
    std::sort(given.begin(), given.end());
    QString lines;
    for (const auto &group : groups) {
        QList<qlonglong> uids;
        for (const qlonglong uid : std::as_const(given))
            if (outcomeOf(uid) == group.first)
                uids.append(uid);
        lines += RDMFirmwareUploadDetail::namedLine(group.second, uids);
    }
    lines += leftOutLines();
    // What is known of a fixture not updated beyond its outcome: the refusal its
    // bootloader gave, and whether it was last seen sitting in its bootloader (it
    // may look dead on stage until it gets a new upload).
    for (const qlonglong uid : std::as_const(given)) {
        if (outcomeOf(uid) == FixtureOutcome::Updated)
            continue;
        const QString who = QStringLiteral("\n0x") + RDM_Hex::hex(uid) + QStringLiteral(": ");
        if (m_sessionRefusals.contains(uid))
            lines += who + QStringLiteral("refused the session (") + RDM_NackReason::text(m_sessionRefusals.value(uid))
                     + QStringLiteral(")");
        if (m_inBootloader.contains(uid))
            lines += who + QStringLiteral("left in its bootloader, it needs a new upload");
    }
    return lines;
}

QString RDMFirmwareUpload::remainingText(qint64 ms)
{
    const qint64 minutes = ms / 60000;
    const qint64 seconds = (ms % 60000) * 60 / 60000;
    return minutes > 0 ? QString::number(minutes) + QStringLiteral(" min ") + QString::number(seconds)
                       : QString::number(seconds);
}

// --- the parameters

// Nothing answers a broadcast: the gap between the two sends, and whatever wait
// follows (the erase after a session start, the next block), count from when the
// link put each one out.
bool RDMFirmwareUpload::broadcast_RDM_Message(RDM_Packet &frame)
{
    const QList<qint64> devices = m_info->devicesToUpdate;
    m_transport->send_RDM_Message(frame, false, devices, 1);
    if (!waitUntilSent() || !waitUnlessStopped(m_timings.broadcastRepeatGapMs))
        return false;
    m_transport->send_RDM_Message(frame, false, devices, 1);
    return waitUntilSent();
}

void RDMFirmwareUpload::transfer_Area_Info(qlonglong uid)
{
    m_area = {};
    m_areaValid = false;
    const auto info = RDM_FirmwareQuery::ask(
        m_transport, m_timings.areaInfoTries, [this] { return !stopped(); },
        [uid](RDM_Packet &frame) { FP::areaInfoRequest(frame, uid); }, &FP::parseAreaInfo);
    if (info) {
        m_area = *info;
        m_areaValid = true;
        dialog(QStringLiteral("eraseTime"), QString::number(m_area.eraseTimeMs));
        dialog(QStringLiteral("fractionTime"), QString::number(m_area.fractionTimeMs));
        dialog(QStringLiteral("installationTime"), QString::number(m_area.installationTimeMs));
        return;
    }
    LOG_INFO("MANUF_TRANSFER_AREA_INFO: no valid answer from ", RDM_Hex::hex(uid));
}

bool RDMFirmwareUpload::sessionUsable() const
{
    return m_areaValid && FP::blockSizeFits(m_area.blockSize, m_isArtNet) && m_fileSize > 0;
}

bool RDMFirmwareUpload::transfer_Start_Sesssion(qlonglong uid, unsigned short model)
{
    m_blockCount = FP::blockCount(m_fileSize, m_area.blockSize);
    RDM_Packet request;
    FP::startSessionRequest(request, uid, model, m_area.area, m_info->version, m_force, m_fileSize, m_blockCount);
    if (m_info->isBroadcast && FP::isBroadcastUid(uid))
        return broadcast_RDM_Message(request);
    for (int t = 0; t < m_timings.startSessionTries && !stopped(); ++t) {
        RDM_Packet frame = request;
        const int result = m_transport->send_And_Receive_RDM_Message(frame);
        const bool answered = result == 0 && FP::replyIs(frame, FP::MANUF_TRANSFER_START_SESSION);
        // A refusal reads the same on every link: the fixture said no, and why. Only
        // a silence is taken as started on the cable, whose exchange may not bring
        // this answer back although the fixture acted.
        if (answered && frame.responseType() == RDM_Packet::RESPONSE_TYPE_NACK_REASON) {
            LOG_INFO("MANUF_TRANSFER_START_SESSION ack NACK ",
                     QByteArray(reinterpret_cast<const char *>(frame.parameterData()), frame.pdl()).toHex());
            m_sessionRefusals.insert(uid, RDM_NackReason::codeOf(frame));
            continue;
        }
        if (answered || m_transport->getInterfaceType() != 2) {
            m_sessionRefusals.remove(uid);
            return true;
        }
    }
    return false;
}

bool RDMFirmwareUpload::transfer_Ready_Check(qlonglong uid)
{
    RDM_Packet frame;
    FP::readyCheckRequest(frame, uid, m_area.area);
    return m_transport->send_And_Receive_RDM_Message(frame) == 0 && FP::isReady(frame, m_area.area);
}

bool RDMFirmwareUpload::transfer_Data(qlonglong uid)
{
    const bool unicast = !FP::isBroadcastUid(uid);
    {
        QMutexLocker lock(&m_mutex);
        m_hold = false;
    }
    const QByteArray &image = m_info->firmwareData;
    const uint32_t count = m_blockCount;
    const auto failed = [this] {
        // A cable pulled while the blocks go fails their sends at once, but word of its
        // loss comes through the presence check and the window's thread: waited for, so
        // the user is told the connection was lost, not that the fixtures failed.
        if (!m_isArtNet && !waitUnlessStopped(m_timings.linkLossSettleMs))
            return false;
        {
            QMutexLocker lock(&m_mutex);
            m_stop = true;
            noteStopCause(StopCause::DeviceIssue);
        }
        dialog(QStringLiteral("Communication Issue"),
               QStringLiteral("Firmware Upload Failed due to communication issue with the device"));
        return false;
    };
    QHash<uint32_t, int> failedChecks; // per block: reply checks failed, rewinds to it
    uint32_t g = 0;
    while (g < count) {
        if (stopped())
            return false;
        bool hold = false;
        {
            QMutexLocker lock(&m_mutex);
            hold = m_hold;
        }
        qint64 t = m_area.fractionTimeMs;
        if (!hold) {
            if (!unicast && m_info->connectionTypes.value(uid) == 2 && t < m_timings.minBroadcastPacingMs)
                t = m_timings.minBroadcastPacingMs;
            if (m_info->isBroadcast)
                t = m_timings.minBroadcastPacingMs;
            const qint64 remaining = t * qint64(count - g);
            dialog(QStringLiteral("Firmware Uploading"),
                   QStringLiteral("Firmware Uploading to ")
                       + (unicast ? QStringLiteral("1 fixture ")
                                  : QString::number(m_info->devicesToUpdate.size()) + QStringLiteral("  fixture(s) "))
                       + QStringLiteral("\n") + QStringLiteral(" (Approximate Remaining time :  ") + remainingText(remaining)
                       + QStringLiteral(" sec)"),
                   QString(), int(qint64(g) * 100 / count));
        }
        RDM_Packet block;
        if (!FP::dataRequest(block, uid, m_area.area, g, count, image, m_area.blockSize))
            return failed();
        if (m_info->isBroadcast) {
            if (!broadcast_RDM_Message(block))
                return false;
            ++g;
            continue;
        }
        const int connectionType = m_info->connectionTypes.value(uid);
        RDM_Packet frame = block;
        bool accepted = m_transport->send_RDM_Message(frame, unicast, m_info->devicesToUpdate, connectionType);
        if (!accepted) {
            int further = 0;
            while (!accepted) {
                if (further == m_timings.dataSendRetries)
                    return failed();
                if (!waitUnlessStopped(m_area.fractionTimeMs))
                    return false;
                frame = block;
                accepted = m_transport->send_RDM_Message(frame, unicast, m_info->devicesToUpdate, connectionType);
                ++further;
            }
            ++m_resends;
            if (!unicast) {
                ++g;
                continue;
            }
            // A unicast block refused on its first send starts again; bounded with
            // the block's failed checks.
            if (++failedChecks[g] >= m_timings.blockReplyChecks)
                return failed();
            continue;
        }
        if (!waitUnlessStopped(t))
            return false;
        if (!unicast) {
            uint32_t next = g + 1;
            if (m_transport->getInterfaceType() == 1) {
                for (int poll = 0; poll < m_timings.broadcastStatusPolls; ++poll) {
                    QThread::msleep(ulong(m_timings.broadcastStatusPollMs));
                    RDM_Packet status;
                    status.prepare(0xFFFFFFFFFFFFLL, 0, 0, 0, nullptr, 0);
                    uint32_t last = 0;
                    const int answer = m_transport->recv_RDM_Brodcast_Response(status, last);
                    if (answer == 0 || answer == -1)
                        continue;
                    // The line is behind: send again from the block after the last one
                    // it carried. A number ahead of us is not believed.
                    if (answer == 3 && last < g) {
                        next = last + 1;
                        ++m_resends;
                        if (++failedChecks[next] >= m_timings.blockReplyChecks)
                            return failed();
                    }
                    break;
                }
            }
            g = next;
            continue;
        }
        RDM_Packet reply;
        reply.prepare(0xFFFFFFFFFFFFLL, 0, RDM_Packet::swapPid(FP::MANUF_TRANSFER_DATA), 0, nullptr, 0);
        bool read = m_transport->recv_RDM_Message(reply);
        if (m_transport->getInterfaceType() == 1) {
            for (int r = 0; r < m_timings.blockReplyReads && !read && !FP::replyIs(reply, FP::MANUF_TRANSFER_DATA); ++r) {
                if (!waitUnlessStopped(m_area.fractionTimeMs))
                    return false;
                read = m_transport->recv_RDM_Message(reply);
            }
        }
        // Only the fixture asked, answering this parameter, acknowledges the block.
        if (read && FP::replyIs(reply, FP::MANUF_TRANSFER_DATA) && reply.source() == uid
            && reply.responseType() != RDM_Packet::RESPONSE_TYPE_NACK_REASON) {
            ++g;
            continue;
        }
        ++m_resends;
        if (++failedChecks[g] >= m_timings.blockReplyChecks) {
            // The link took every send, but the fixture stopped acknowledging: the
            // failure is this fixture's own, and the others are still offered.
            LOG_INFO("Fixture ", RDM_Hex::hex(uid), " acknowledged no block ", g, ": not updated");
            return false;
        }
    }
    dialog(QStringLiteral("Firmware Uploading Done"), QString(), QString(), 100);
    return true;
}

void RDMFirmwareUpload::transfer_Stop_Session(qlonglong uid)
{
    QThread::msleep(ulong(m_timings.stopSessionDelayMs));
    RDM_Packet request;
    FP::stopSessionRequest(request, uid, m_area.area);
    if (m_info->isBroadcast) {
        broadcast_RDM_Message(request);
        return;
    }
    const int connectionType = m_info->connectionTypes.value(uid);
    int accepted = 0, refused = 0;
    while (accepted < m_timings.stopSessionSends && refused < m_timings.stopSessionSends) {
        RDM_Packet frame = request;
        if (m_transport->send_RDM_Message(frame, true, m_info->devicesToUpdate, connectionType))
            ++accepted;
        else
            ++refused;
    }
}

bool RDMFirmwareUpload::getSoftware_Version(qlonglong uid, RDM_FirmwareParameters::Version &version)
{
    RDM_Packet frame;
    FP::deviceInfoRequest(frame, uid);
    if (m_transport->send_And_Receive_RDM_Message(frame) != 0)
        return false;
    uint16_t model = 0;
    FP::Version v{};
    if (!FP::parseDeviceInfo(frame, model, v))
        return false;
    version = v;
    // A fixture that answers with its bootloader's model runs no firmware until it
    // is given a whole image: the outcome says so. A model the package names for its
    // firmware as well tells nothing of the kind.
    if (m_info && model != 0 && m_info->bootLoaderDeviceModelIDs.contains(model)
        && !m_info->deviceModelIDs.contains(model))
        m_inBootloader.insert(uid);
    else
        m_inBootloader.remove(uid);
    return true;
}

// --- the session

void RDMFirmwareUpload::store_Firmware_UploadInfo_TriggerFwUpld(Firmware_Upload_Info &info)
{
    {
        QMutexLocker lock(&m_mutex);
        m_stop = false;
        m_stopCause = StopCause::None;
    }
    m_info = &info;
    m_fileSize = uint32_t(info.firmwareData.size());
    m_resends = 0;
    m_dropped.clear();
    m_given = info.devicesToUpdate;
    m_atVersion = info.atVersion;
    m_silentInSearch = info.silentInSearch;
    m_outcomes.clear();
    m_sessionRefusals.clear();
    m_inBootloader.clear();
    for (const qlonglong uid : std::as_const(m_given))
        m_outcomes.insert(uid, FixtureOutcome::NotStarted);
    m_outcomeSent = false;
    firmware_Upload();
    // Stopped, or ended on a failure: the user still learns what each fixture got.
    if (!m_outcomeSent)
        reportUnfinished();
    dialog(QStringLiteral("eraseTime"), QStringLiteral("0"));
    dialog(QStringLiteral("fractionTime"), QStringLiteral("0"));
    dialog(QStringLiteral("installationTime"), QStringLiteral("0"));
}

void RDMFirmwareUpload::firmware_Upload()
{
    Firmware_Upload_Info &info = *m_info;
    // A fixture of no model this update is for (one found in its bootloader while the
    // user chose the normal update) is asked nothing, not even for the area the others
    // share: its firmware is what it was, and it did not fail a session.
    for (const qlonglong uid : QList<qlonglong>(info.devicesToUpdate)) {
        if (info.deviceModels.contains(uid))
            continue;
        LOG_INFO("Fixture ", RDM_Hex::hex(uid), " is of no model of this update: not started");
        info.devicesToUpdate.removeOne(uid);
        m_dropped.append(uid);
    }
    bool allBehindOwnNode = !info.connectionTypes.isEmpty();
    for (int type : std::as_const(info.connectionTypes))
        allBehindOwnNode = allBehindOwnNode && type == 1;
    info.isBroadcast = m_transport->getInterfaceType() == 2 && info.devicesToUpdate.size() > 1 && allBehindOwnNode;

    if (!batch_Firmware_Upload())
        return;
    const int failed = verify_Firmware_Upload(false, 0);
    if (stopped())
        return;
    if (failed > 0) {
        if (!ask(QStringLiteral("Retry Firmware Upload"),
                 QStringLiteral("Retry  ") + QString::number(failed) + QStringLiteral("  remaining fixture(s) ?"), true))
            return;
        retryPass();
        if (stopped())
            return;
    }
    // Fixtures dropped before the data never got the image: they count as not updated.
    // One that did not answer its version check is not counted either way: nobody
    // knows what it runs. A count alone does not tell the user which fixtures to look
    // at: the fixtures are named by what each got.
    qsizetype unknown = 0;
    for (const qlonglong uid : std::as_const(m_given))
        unknown += outcomeOf(uid) == FixtureOutcome::NoAnswer ? 1 : 0;
    // One silent to the search was not updated either: it may be of this model.
    const qsizetype notUpdated = info.devicesToUpdate.size() + m_dropped.size() - unknown + m_silentInSearch.size();
    QStringList headline;
    if (notUpdated > 0)
        headline.append(QString::number(notUpdated) + QStringLiteral("  fixture(s) are not updated"));
    if (unknown > 0)
        headline.append(QString::number(unknown) + QStringLiteral("  fixture(s) did not answer the version check"));
    logOutcomes();
    m_outcomeSent = true;
    dialog(QStringLiteral("Update Status"),
           headline.isEmpty() ? QStringLiteral("All the fixture(s) are updated succesfully") + leftOutLines()
                              : headline.join(QStringLiteral(", ")) + outcomeLines(),
           QString(), 100);
    dialog(QStringLiteral("COMPLETED"), QString(), QString(), 100);
    waitUnlessStopped(m_timings.completedLingerMs);
}

bool RDMFirmwareUpload::readAreaOf(qlonglong uid, bool silenceFailsAlone)
{
    transfer_Area_Info(uid);
    if (stopped())
        return false;
    if (silenceFailsAlone && !m_areaValid) {
        LOG_INFO("Fixture ", RDM_Hex::hex(uid), " gave no area information: not updated");
        return false;
    }
    if (!sessionUsable())
        return endWithDeviceIssue(QStringLiteral("Firmware Upload Failed due to communication issue with the device"));
    return true;
}

// The fixtures of the batch share one area: one that gives no answer (unplugged, or
// switched off since the search) is not updated, but it does not keep the others
// from their update; the next one is asked in its place.
bool RDMFirmwareUpload::readSharedArea()
{
    Firmware_Upload_Info &info = *m_info;
    while (info.devicesToUpdate.size() > 1) {
        const qlonglong uid = info.devicesToUpdate.first();
        if (readAreaOf(uid, true))
            return true;
        // Stopped, or an answer the session cannot go on with (shown): the end.
        if (stopped() || m_areaValid)
            return false;
        info.devicesToUpdate.removeOne(uid);
        m_dropped.append(uid);
        setOutcome(uid, FixtureOutcome::Silent);
    }
    // The last one left: its silence ends the upload, as a communication issue.
    const qlonglong uid = info.devicesToUpdate.first();
    if (readAreaOf(uid))
        return true;
    if (!stopped() && !m_areaValid)
        setOutcome(uid, FixtureOutcome::Silent);
    return false;
}

bool RDMFirmwareUpload::batch_Firmware_Upload()
{
    Firmware_Upload_Info &info = *m_info;
    if (info.devicesToUpdate.isEmpty())
        return false;
    if (!readSharedArea())
        return false;
    const qlonglong broadcastUid = FP::manufacturerBroadcast(info.devicesToUpdate.first());
    dialog(QStringLiteral("Preparing Fixtures Begin"),
           QStringLiteral("Preparing  ") + QString::number(info.devicesToUpdate.size()) + QStringLiteral("  fixture(s) "));

    int failures = 0;
    if (info.isBroadcast) {
        // A broadcast start reaches every fixture: each may begin to erase.
        for (const qlonglong uid : std::as_const(info.devicesToUpdate))
            setOutcome(uid, FixtureOutcome::Started);
        for (auto it = info.deviceModels.cbegin(); it != info.deviceModels.cend(); ++it) {
            const bool oneModel = info.discoveredModelIDs.size() == 1;
            if (!transfer_Start_Sesssion(oneModel ? broadcastUid : it.key(), it.value())) {
                if (stopped())
                    return false; // the start was cut short: its outcome is not known
                // A fixture asked on its own that refused began no session: its
                // firmware is what it was, it is not left interrupted.
                if (!oneModel)
                    setOutcome(it.key(), FixtureOutcome::Failed);
                ++failures;
            }
            if (oneModel)
                break;
        }
    } else {
        for (const qlonglong uid : QList<qlonglong>(info.devicesToUpdate)) {
            if (stopped())
                return false;
            setOutcome(uid, FixtureOutcome::Started);
            if (!transfer_Start_Sesssion(uid, info.deviceModels.value(uid))) {
                if (stopped())
                    return false; // the start was cut short: its outcome is not known
                info.devicesToUpdate.removeOne(uid);
                m_dropped.append(uid);
                setOutcome(uid, FixtureOutcome::Failed);
                ++failures;
            }
        }
    }
    if (stopped())
        return false;
    if (failures > 0) {
        const QString p = QStringLiteral("Unable to start session for ") + QString::number(failures)
                          + QStringLiteral("  fixture(s) ") + QStringLiteral(".");
        // Nothing is left to go on with: a report, not a question (the page ends the
        // upload on a communication issue, and the outcome must not read as the user's stop).
        if (info.isBroadcast || info.devicesToUpdate.isEmpty())
            return endWithDeviceIssue(p + QStringLiteral(" Please try again later"));
        if (!ask(QStringLiteral("Continue FW Upload"),
                 p + QStringLiteral("Update to  ") + QString::number(info.devicesToUpdate.size())
                     + QStringLiteral(" available fixture(s) ?"),
                 false))
            return false;
    }
    if (!waitUnlessStopped(m_area.eraseTimeMs))
        return false;

    int notReady = 0;
    for (const qlonglong uid : QList<qlonglong>(info.devicesToUpdate)) {
        if (readyForData(uid))
            continue;
        if (stopped())
            return false;
        info.devicesToUpdate.removeOne(uid);
        m_dropped.append(uid);
        setOutcome(uid, FixtureOutcome::Failed);
        ++notReady;
    }
    if (notReady > 0) {
        const QString r = QString::number(notReady) + QStringLiteral(" Fixture(s) not ready");
        if (info.devicesToUpdate.isEmpty())
            return endWithDeviceIssue(r + QStringLiteral(" Please try again later"));
        if (!ask(QStringLiteral("Continue FW Upload"),
                 r + QStringLiteral("Continue with  ") + QString::number(info.devicesToUpdate.size())
                     + QStringLiteral(" available fixture(s) ?"),
                 false))
            return false;
    }
    if (!waitUnlessStopped(m_timings.pauseBeforeDataMs))
        return false;
    dialog(QStringLiteral("Preparing Fixtures End"));
    if (!transfer_Data(broadcastUid)) {
        if (!stopped())
            transfer_Stop_Session(broadcastUid);
        return false;
    }
    if (!waitUnlessStopped(m_timings.pauseBeforeStopMs))
        return false;
    transfer_Stop_Session(broadcastUid);
    if (!installationWait(QString::number(info.devicesToUpdate.size()) + QStringLiteral("  fixture(s) ")))
        return false;
    return true;
}

bool RDMFirmwareUpload::readyForData(qlonglong uid)
{
    for (int c = 0; c < m_timings.readyChecks; ++c) {
        if (stopped())
            return false;
        if (transfer_Ready_Check(uid))
            return true;
        dialog(QStringLiteral("Not Responding"),
               QStringLiteral("Fixture [0x") + RDM_Hex::hex(uid) + QStringLiteral("]")
                   + QStringLiteral(" not ready for Fw update"));
    }
    return false;
}

bool RDMFirmwareUpload::endWithDeviceIssue(const QString &msg)
{
    {
        QMutexLocker lock(&m_mutex);
        noteStopCause(StopCause::DeviceIssue);
    }
    dialog(QStringLiteral("Communication Issue"), msg);
    return false;
}

bool RDMFirmwareUpload::installationWait(const QString &who)
{
    QElapsedTimer timer;
    timer.start();
    const auto endInstalling = [this] {
        QMutexLocker lock(&m_mutex);
        m_installing = false;
        return std::exchange(m_linkDownInstalling, false);
    };
    {
        QMutexLocker lock(&m_mutex);
        m_installing = true;
        m_linkDownInstalling = false;
    }
    // The fixtures installing took the whole image and their session stop: a stop now
    // (the link lost, the user's, the program closing) cuts nothing they were sent,
    // only the word of how they came out.
    const auto stoppedWhileInstalling = [&] {
        endInstalling();
        noteInstalledFixturesStopped(FixtureOutcome::InstallCut, FixtureOutcome::InstallStopped);
        return false;
    };
    const qint64 total = m_area.installationTimeMs;
    while (timer.elapsed() < total) {
        if (stopped())
            return stoppedWhileInstalling();
        const qint64 elapsed = qMin(timer.elapsed(), total);
        const int pct = int(elapsed * 100 / total);
        dialog(QStringLiteral("Installing Firmware Begin"),
               QStringLiteral("Installing Firmware in ") + who + QStringLiteral("(") + QString::number(pct)
                   + QStringLiteral(" %)") + QStringLiteral("\n") + QStringLiteral(" (Remaining time :  ")
                   + remainingText(qMax<qint64>(0, total - elapsed)) + QStringLiteral(" sec)"),
               QString(), pct);
        const qint64 tickEnd = qMin<qint64>(timer.elapsed() + m_timings.installationTickMs, total);
        while (timer.elapsed() < tickEnd) {
            if (stopped())
                return stoppedWhileInstalling();
            QThread::msleep(ulong(qBound<qint64>(qint64(1), tickEnd - timer.elapsed(), qint64(10))));
        }
    }
    if (endInstalling()) {
        // The installation time is over and the link is still down: no fixture can
        // answer its version check. Those that took the image are named with the lost
        // connection, not as silent fixtures.
        {
            QMutexLocker lock(&m_mutex);
            m_stop = true;
            noteStopCause(StopCause::LinkLost);
        }
        for (const qlonglong uid : std::as_const(m_given))
            if (outcomeOf(uid) == FixtureOutcome::Started)
                setOutcome(uid, FixtureOutcome::ConnectionLost);
        LOG_INFO("The link is still down after the installation time: the upload stops");
        dialog(QStringLiteral("Communication Issue"), QStringLiteral("Firmware Upload Failed due to connection issue"));
        return false;
    }
    dialog(QStringLiteral("Installing Firmware End"));
    if (m_refresh)
        m_refresh();
    return true;
}

bool RDMFirmwareUpload::firmware_Upload_To_Device(qlonglong uid)
{
    // A fixture of the retry pass that went away fails alone: the pass goes on with
    // the others, and the outcome counts it as not updated.
    if (!readAreaOf(uid, true))
        return false;
    dialog(QStringLiteral("Preparing Fixtures Begin"), QStringLiteral("Preparing 1 fixture"));
    setOutcome(uid, FixtureOutcome::Started);
    // A fixture that refuses its session, or never says it is ready, fails alone as
    // well: the pass goes on with the others.
    if (!transfer_Start_Sesssion(uid, m_info->deviceModels.value(uid, 0))) {
        LOG_INFO("Fixture ", RDM_Hex::hex(uid), " started no session: not updated");
        return false;
    }
    if (!waitUnlessStopped(m_area.eraseTimeMs))
        return false;
    if (!readyForData(uid)) {
        LOG_INFO("Fixture ", RDM_Hex::hex(uid), " never ready for the blocks: not updated");
        return false;
    }
    dialog(QStringLiteral("Preparing Fixtures End"));
    if (!transfer_Data(uid)) {
        transfer_Stop_Session(uid);
        return false;
    }
    if (!waitUnlessStopped(m_timings.pauseBeforeStopMs))
        return false;
    transfer_Stop_Session(uid);
    return installationWait(QStringLiteral("1 fixture "));
}

int RDMFirmwareUpload::verify_Firmware_Upload(bool single, qlonglong uid)
{
    Firmware_Upload_Info &info = *m_info;
    dialog(QStringLiteral("Verifying Firmware Begin"),
           QStringLiteral("Verifying Firmware in ")
               + (single ? QStringLiteral("1 fixture ")
                         : QString::number(info.devicesToUpdate.size()) + QStringLiteral("  fixture(s) ")));
    // Stopped before a fixture of this installation is read, it has installed for the
    // whole installation time: its firmware is unknown, nothing of it was cut.
    if (!waitUnlessStopped(m_timings.verifySettleMs)) {
        noteInstalledFixturesStopped(FixtureOutcome::ConnectionLost, FixtureOutcome::StoppedAfterInstall);
        return single ? 1 : int(info.devicesToUpdate.size());
    }
    int completed = 0;
    int silent = 0;
    bool ok = false;
    for (const qlonglong u : QList<qlonglong>(info.devicesToUpdate)) {
        if (single && u != uid)
            continue;
        // A fixture not read before a stop is not silent: its silence is the link's, or
        // nobody asked (below).
        if (stopped())
            break;
        // Only a fixture that answers with the package's version is updated, even when
        // the package's version reads as all zeros. A silent one (say, one that did not
        // come back from the installation) is not, nor is it known to have failed. One
        // that answers from its bootloader runs no firmware, whatever version it tells
        // (after a reload of the version it had, it still tells that one).
        FP::Version v{};
        if (!getSoftware_Version(u, v)) {
            setOutcome(u, FixtureOutcome::NoAnswer);
            ++silent;
        } else if (FP::isVerified(v, info.version) && !m_inBootloader.contains(u)) {
            info.devicesToUpdate.removeOne(u);
            setOutcome(u, FixtureOutcome::Updated);
            ++completed;
            ok = true;
        } else {
            LOG_INFO("Fixture ", RDM_Hex::hex(u), " reports version ", int(v[0]), ".", int(v[1]), ".", int(v[2]), ".",
                     int(v[3]), m_inBootloader.contains(u) ? " from its bootloader" : "", " after its upload");
            setOutcome(u, FixtureOutcome::Failed);
        }
        if (single)
            break;
    }
    if (stopped())
        noteInstalledFixturesStopped(FixtureOutcome::ConnectionLost, FixtureOutcome::StoppedAfterInstall);
    const qsizetype left = info.devicesToUpdate.size();
    QString text;
    if (single)
        text = ok       ? QStringLiteral("Update to 1 fixture completed")
               : silent ? QStringLiteral("Update to 1 fixture not confirmed: no answer to the version check")
                        : QStringLiteral("Update to 1 fixture failed");
    else {
        text = QStringLiteral("Update to  ") + QString::number(completed) + QStringLiteral("  fixture(s) completed");
        if (left - silent > 0)
            text += QStringLiteral(", ") + QString::number(left - silent) + QStringLiteral("  fixture(s) failed");
        if (silent > 0)
            text += QStringLiteral(", ") + QString::number(silent)
                    + QStringLiteral("  fixture(s) did not answer the version check");
    }
    {
        QMutexLocker lock(&m_mutex);
        m_hold = true;
    }
    dialog(QStringLiteral("Verifying Firmware End"), text);
    for (;;) {
        {
            QMutexLocker lock(&m_mutex);
            if (!m_hold)
                break;
        }
        if (stopped())
            break;
        QThread::msleep(ulong(m_timings.verifyPollMs));
    }
    waitUnlessStopped(m_timings.afterVerifyMs);
    return single ? (ok ? 0 : 1) : int(left);
}

// Each fixture left after the batch is offered once, in list order; the numbers
// shown count the fixtures still to try.
void RDMFirmwareUpload::retryPass()
{
    const QList<qlonglong> toTry = m_info->devicesToUpdate;
    for (int i = 0; i < toTry.size(); ++i) {
        if (stopped())
            return;
        const qlonglong uid = toTry[i];
        const bool ok = firmware_Upload_To_Device(uid) && verify_Firmware_Upload(true, uid) == 0;
        if (stopped())
            return;
        // One that stays silent keeps its unknown outcome, unless this pass began to
        // upload to it again.
        if (!ok && outcomeOf(uid) != FixtureOutcome::NoAnswer)
            setOutcome(uid, FixtureOutcome::Failed);
        const int still = int(toTry.size()) - (i + 1);
        if (still <= 0 || m_info->devicesToUpdate.isEmpty())
            return;
        if (ok) {
            if (!ask(QStringLiteral("Continue Firmware Upload"),
                     QStringLiteral("Continue with  ") + QString::number(still) + QStringLiteral("  remaining fixture(s) ?"),
                     false))
                return;
        } else if (!ask(QStringLiteral("Retry Firmware Upload"),
                        QStringLiteral("Retry  ") + QString::number(still) + QStringLiteral("  remaining fixture(s) ?"),
                        true)) {
            return;
        }
    }
}
