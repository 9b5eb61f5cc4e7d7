#include "FakeRdmFixture.h"

#include <QMutexLocker>

#include "RDM/RDM_Pid.h"

FakeRdmFixture::FakeRdmFixture(qint64 uid) : m_uid(uid) {}

void FakeRdmFixture::addSubDevice(int sub)
{
    QMutexLocker lock(&m_lock);
    m_subDevices.insert(sub);
}

void FakeRdmFixture::removeSubDevice(int sub)
{
    QMutexLocker lock(&m_lock);
    m_subDevices.remove(sub);
}

void FakeRdmFixture::setAbsentSubDevicesNack(bool nack)
{
    QMutexLocker lock(&m_lock);
    m_absentNack = nack;
}

QString FakeRdmFixture::key(int sub, quint16 wirePid, const QByteArray &requestData)
{
    return QStringLiteral("%1/%2/%3").arg(sub).arg(wirePid).arg(QString::fromLatin1(requestData.toHex()));
}

void FakeRdmFixture::setReply(int sub, quint16 wirePid, const QByteArray &data, const QByteArray &requestData)
{
    QMutexLocker lock(&m_lock);
    Entry e;
    e.data = data;
    m_entries.insert(key(sub, wirePid, requestData), e);
}

void FakeRdmFixture::setNack(int sub, quint16 wirePid, quint16 reason, const QByteArray &requestData)
{
    QMutexLocker lock(&m_lock);
    Entry e;
    e.kind = Kind::Nack;
    e.nackReason = reason;
    m_entries.insert(key(sub, wirePid, requestData), e);
}

void FakeRdmFixture::setSilent(int sub, quint16 wirePid, const QByteArray &requestData)
{
    QMutexLocker lock(&m_lock);
    Entry e;
    e.kind = Kind::Silent;
    m_entries.insert(key(sub, wirePid, requestData), e);
}

void FakeRdmFixture::setForeignReply(int sub, quint16 wirePid, quint16 replyWirePid, const QByteArray &data,
                                     const QByteArray &requestData)
{
    QMutexLocker lock(&m_lock);
    Entry e;
    e.kind = Kind::Foreign;
    e.replyPid = replyWirePid;
    e.data = data;
    m_entries.insert(key(sub, wirePid, requestData), e);
}

void FakeRdmFixture::setSupported(int sub, const QList<quint16> &wirePids)
{
    QByteArray data;
    for (quint16 pid : wirePids)
        data += be16(pid);
    setReply(sub, RDM_Pid::SUPPORTED_PARAMETERS, data);
}

QByteArray FakeRdmFixture::be16(quint16 v)
{
    QByteArray b;
    b.append(char(v >> 8));
    b.append(char(v & 0xFF));
    return b;
}

QByteArray FakeRdmFixture::be32(quint32 v) { return be16(quint16(v >> 16)) + be16(quint16(v)); }

QByteArray FakeRdmFixture::deviceInfo(quint16 model, quint16 category, quint32 softwareVersion,
                                      quint16 subDeviceCount, quint8 sensorCount)
{
    QByteArray d;
    d.append(char(1));
    d.append(char(0));  // protocol 1.0
    d += be16(model);
    d += be16(category);
    d += be32(softwareVersion);
    d += be16(8);   // footprint
    d += be16(0x0101);  // personality
    d += be16(1);   // start address
    d += be16(subDeviceCount);
    d.append(char(sensorCount));
    return d;  // 19 bytes
}

void FakeRdmFixture::writeReply(RDM_Packet &frame, qint64 sourceUid, quint16 subDevice, quint8 responseType,
                                quint16 wirePid, const QByteArray &data)
{
    RDM_Packet reply;
    reply.setDestination(qint64(RDM_Packet::kSourceManufacturer) << 32);
    for (int i = 0; i < 6; ++i)
        reply[RDM_Packet::SourceUid + i] = uint8_t(quint64(sourceUid) >> (8 * (5 - i)));
    reply[RDM_Packet::PortIdResponseType] = responseType;
    reply.setSubDevice(subDevice);
    reply.setCommandClass(RDM_Packet::GET_COMMAND_RESPONSE);
    reply.setHeldPid(RDM_Pid::held(wirePid));
    reply.setParameterData(reinterpret_cast<const uint8_t *>(data.constData()), int(data.size()));
    frame = reply;
}

int FakeRdmFixture::answer(RDM_Packet &frame)
{
    QMutexLocker lock(&m_lock);
    const quint16 sub = frame.subDevice();
    const quint16 pid = RDM_Pid::wire(frame.heldPid());
    if (!m_subDevices.contains(sub)) {
        if (!m_absentNack)
            return RDM_Packet::ResultTimeout;
        writeReply(frame, m_uid, sub, RDM_Packet::RESPONSE_TYPE_NACK_REASON, pid,
                   be16(RDM_Pid::NR_SUB_DEVICE_OUT_OF_RANGE));
        return RDM_Packet::ResultSuccess;
    }
    const QByteArray requestData(reinterpret_cast<const char *>(frame.parameterData()), frame.pdl());
    auto it = m_entries.constFind(key(sub, pid, requestData));
    if (it == m_entries.constEnd())
        it = m_entries.constFind(key(sub, pid, {}));
    if (it == m_entries.constEnd()) {
        writeReply(frame, m_uid, sub, RDM_Packet::RESPONSE_TYPE_NACK_REASON, pid, be16(RDM_Pid::NR_UNKNOWN_PID));
        return RDM_Packet::ResultSuccess;
    }
    switch (it->kind) {
    case Kind::Reply:
        writeReply(frame, m_uid, sub, RDM_Packet::RESPONSE_TYPE_ACK, pid, it->data);
        return RDM_Packet::ResultSuccess;
    case Kind::Nack:
        writeReply(frame, m_uid, sub, RDM_Packet::RESPONSE_TYPE_NACK_REASON, pid, be16(it->nackReason));
        return RDM_Packet::ResultSuccess;
    case Kind::Foreign:
        writeReply(frame, m_uid, sub, RDM_Packet::RESPONSE_TYPE_ACK, it->replyPid, it->data);
        return RDM_Packet::ResultSuccess;
    case Kind::Silent:
        break;
    }
    return RDM_Packet::ResultTimeout;
}
