#pragma once

#include <array>

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>

#include "rdm/transport/Fixture_ConnectionType.h"

// One parameter change: as a request, the PID, its data and the fixtures and
// sub-devices it is for; inside a ModifiedFixture, one changed cell.
//
// `pid` is held with its two bytes exchanged against the wire order (DEVICE_LABEL
// 0x0082 is 0x8200), or is one of the pseudo-PIDs below. `data` is in wire order.
struct SetRDMParameter
{
    static constexpr int kDataSize = 240;
    // Values that never go on the wire.
    enum PseudoPid : quint16 {
        PSEUDO_PID_IPV4_ADDRESS = 2,  // request: address bytes 0-3, prefix length byte 4
        PSEUDO_PID_SUBNET_MASK = 3    // change record: the mask in dotted order
    };

    quint16 pid = 0;
    std::array<quint8, kDataSize> data{};
    quint8 length = 0;
    // In a change record: 0 applied; otherwise not applied and the value stays as it was:
    // 1 the fixture refused the SET, 2 it gave no answer (or nothing could be sent),
    // 3 an action the fixture answered without its word that it was done (its queued
    // answer lost, or an answer a SET does not have), and whose state does not show it.
    qint32 nack = 0;
    // With nack 1: the reason code the fixture's NACK_REASON gave (0 when it gave none).
    quint16 nackReason = 0;
    // In a change record with nack 0: 1 when the fixture accepted the SET but holds
    // another value than the one asked (it brought it into its range or step); the cell
    // then carries the fixture's value.
    quint8 notAsAsked = 0;
    QMap<qint64, QList<int>> deviceList;  // UID -> sub-devices (0 = root)
    QMap<qint64, QMap<int, Fixture_ConnectionType>> connectionTypes;
    // Reserved; nothing fills or reads them.
    QMap<QString, quint8> extraMapA;
    QMap<QString, quint8> extraMapB;
    // In a request: the RDM table's number of the edit it carries (0 when no edit of the
    // table sent it). In a change record: the number of the request the cell answers, 0
    // for a report that answers no edit (a poll). A cell waiting for a later edit of the
    // same cell is not ended by the answer to an earlier one.
    quint32 editSequence = 0;

    // Adds one table row as a target: its sub-device once to the UID's list, and the
    // row's link under that UID and sub-device.
    void addTarget(qint64 uid, int subDevice, Fixture_ConnectionType connectionType);

    bool operator==(const SetRDMParameter &other) const = default;
};

Q_DECLARE_METATYPE(SetRDMParameter)
