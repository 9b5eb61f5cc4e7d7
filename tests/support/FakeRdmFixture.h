#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QMutex>
#include <QPair>
#include <QSet>

#include <optional>

#include "rdm/transport/RDM_Packet.h"

// A scripted RDM responder for the parameter workers' tests: answers GET requests from
// a table of (sub-device, PID, request data) -> reply. PIDs are given in wire order.
// Requests nothing is set for are refused with NACK UNKNOWN_PID; a sub-device it does
// not have is refused with NACK SUB_DEVICE_OUT_OF_RANGE (or stays silent).
class FakeRdmFixture
{
public:
    explicit FakeRdmFixture(qint64 uid);

    qint64 uid() const { return m_uid; }

    void addSubDevice(int sub);
    void removeSubDevice(int sub);
    // Absent sub-devices answer with NACK SUB_DEVICE_OUT_OF_RANGE (default) or not at all.
    void setAbsentSubDevicesNack(bool nack);

    void setReply(int sub, quint16 wirePid, const QByteArray &data, const QByteArray &requestData = {});
    void setNack(int sub, quint16 wirePid, quint16 reason, const QByteArray &requestData = {});
    void setSilent(int sub, quint16 wirePid, const QByteArray &requestData = {});
    // Answers the PID with another PID's reply.
    void setForeignReply(int sub, quint16 wirePid, quint16 replyWirePid, const QByteArray &data,
                         const QByteArray &requestData = {});
    // The next `times` requests that `setReply` & co. answer for the PID are answered
    // ACK_TIMER with an estimate of `tenths` tenths of a second instead, as a fixture
    // that needs time to fetch the value does; the answer set for it comes after.
    void setAckTimer(int sub, quint16 wirePid, int times, quint16 tenths = 0, const QByteArray &requestData = {});
    // The next SET of the PID is answered ACK_TIMER (estimate `tenths`) and its real
    // answer goes into the message queue, where GET QUEUED_MESSAGE finds it once
    // `emptyAsksBefore` asks found nothing queued yet: an ACK, a NACK with `nackReason`,
    // or nothing ever (the fixture forgot it).
    enum class Deferred { Ack, Nack, Never };
    void deferSet(int sub, quint16 wirePid, Deferred outcome, quint16 tenths = 0, int emptyAsksBefore = 0,
                  quint16 nackReason = 0);
    // GET QUEUED_MESSAGE with the status type GET_LAST_MESSAGE brings the message taken
    // last again (status messages when none was taken yet), as E1.20 asks; a fixture
    // that keeps no last message refuses it with NACK DATA_OUT_OF_RANGE.
    void setKeepsLastMessage(bool keeps);
    // Queues a message as a fixture reporting a changed parameter does (a GET answer).
    void queueMessage(int sub, quint16 wirePid, const QByteArray &data);
    int queuedCount() const;
    // GETs of the PID are answered in parts of at most `partSize` bytes: ACK_OVERFLOW for
    // all but the last, each request bringing the next; the one after the last starts over.
    void setOverflowReply(int sub, quint16 wirePid, const QByteArray &data, int partSize,
                          const QByteArray &requestData = {});
    // STATUS_MESSAGES of the device as a fixture that clears what it reported: each GET
    // of a status type takes the next messages (9 bytes each, at most `partSize` bytes,
    // ACK_OVERFLOW while more wait) off `messages`, then answers an empty list; the
    // status type GET_LAST_MESSAGE brings the answer sent last again, as E1.20 asks.
    void setReportedStatus(int sub, const QByteArray &messages, int partSize = 225);
    // SUPPORTED_PARAMETERS of the device: the PIDs in wire order, two bytes each.
    void setSupported(int sub, const QList<quint16> &wirePids);

    // Makes the device list and answer every parameter the reader collects (a model,
    // two personalities with a two-slot current one, two self tests, four DC outputs,
    // the maker's curve parameter and the standard curve list). Values are predictable:
    // see the definition.
    void supportEverything(int sub, quint16 model = 0x0123);
    static QList<quint16> everythingPids();

    // Answers one request in place: the reply overwrites the frame. Returns the
    // transport's result code (0 for a reply, 3 for silence).
    int answer(RDM_Packet &frame);

    // Reply bodies of common parameters.
    static QByteArray deviceInfo(quint16 model, quint16 category, quint32 softwareVersion, quint16 subDeviceCount,
                                 quint8 sensorCount);
    static QByteArray text(const QByteArray &latin1) { return latin1; }
    static QByteArray be16(quint16 v);
    static QByteArray be32(quint32 v);
    // Fills a frame with a reply as a responder sends it.
    static void writeReply(RDM_Packet &frame, qint64 sourceUid, quint16 subDevice, quint8 responseType,
                           quint16 wirePid, const QByteArray &data);

private:
    enum class Kind { Reply, Nack, Silent, Foreign };
    struct Entry
    {
        Kind kind = Kind::Reply;
        QByteArray data;
        quint16 nackReason = 0;
        quint16 replyPid = 0;
        int partSize = 0;  // > 0: answered in parts of this size
    };
    struct Message
    {
        int sub = 0;
        quint16 wirePid = 0;
        quint8 commandClass = RDM_Packet::GET_COMMAND_RESPONSE;
        quint8 responseType = RDM_Packet::RESPONSE_TYPE_ACK;
        QByteArray data;
        int asksLeft = 0;  // asks that still find the queue without it
    };
    struct Deferral
    {
        Deferred outcome = Deferred::Ack;
        quint16 tenths = 0;
        int emptyAsksBefore = 0;
        quint16 nackReason = 0;
    };
    int answerQueuedMessage(RDM_Packet &frame);
    static QString key(int sub, quint16 wirePid, const QByteArray &requestData);

    qint64 m_uid;
    QSet<int> m_subDevices{0};
    bool m_absentNack = true;
    QHash<QString, Entry> m_entries;
    QHash<QString, QPair<int, quint16>> m_ackTimers; // key -> (replies left, estimate)
    QHash<QString, Deferral> m_deferrals;            // key without request data
    QList<Message> m_pending;                        // deferred answers not yet queued
    QList<Message> m_queue;
    std::optional<Message> m_lastTaken;              // the message a QUEUED_MESSAGE answer took last
    bool m_keepsLastMessage = true;
    struct ReportedStatus
    {
        QByteArray waiting;  // not yet reported
        int partSize = 225;
        QByteArray lastSent;
        quint8 lastType = RDM_Packet::RESPONSE_TYPE_ACK;
    };
    QHash<int, ReportedStatus> m_reportedStatus;     // sub -> its status messages
    QHash<QString, int> m_overflowSent;              // key -> bytes of the reply already sent
    mutable QMutex m_lock;
};

Q_DECLARE_METATYPE(FakeRdmFixture::Deferred)
