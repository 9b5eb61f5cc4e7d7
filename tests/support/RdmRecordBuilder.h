#pragma once

#include <array>

#include <QList>
#include <QStringList>

#include "rdm/records/RDM_ConfigParameters.h"

// Fixture records for the table tests: a record whose cells are all invalid (as the
// reader creates it) until a setter gives one a value, which marks it valid. Plain
// columns are set through the parameter catalog by column number; groups and records
// of their own have setters of their own.
class RdmRecordBuilder
{
public:
    explicit RdmRecordBuilder(qint64 uid, quint16 subDevice = 0);

    // A plain number or text column (its catalog cell), marked valid.
    RdmRecordBuilder &value(int column, qint64 number);
    RdmRecordBuilder &text(int column, const QString &text);
    // Only the flag: the cell stays at its value and is marked valid or not.
    RdmRecordBuilder &valid(int column, bool on = true);

    RdmRecordBuilder &connection(const QString &text, Fixture_ConnectionType type = USB_CABLE);
    RdmRecordBuilder &manufacturer(const QString &text);
    RdmRecordBuilder &model(const QString &text);
    // The personalities; the current one's footprint and the mode text follow.
    RdmRecordBuilder &modes(quint8 current, const QStringList &descriptions, const QList<quint16> &footprints);
    RdmRecordBuilder &universe(quint16 universe, quint16 endpoint = 0);
    RdmRecordBuilder &address(quint16 address);
    RdmRecordBuilder &ip(std::array<quint8, 4> address, std::array<quint8, 4> mask);
    // A curve of the maker's built-in four (valid) or of the fixture's own list (not valid).
    RdmRecordBuilder &builtInCurve(quint8 curve);
    RdmRecordBuilder &curveList(quint8 curve, const QStringList &names);
    RdmRecordBuilder &mac(std::array<quint8, 6> bytes);
    RdmRecordBuilder &protocolVersion(quint8 major, quint8 minor);
    RdmRecordBuilder &subDeviceCount(quint16 count);
    RdmRecordBuilder &status(quint8 hasMessages, const QList<StatusEntry> &messages = {});
    RdmRecordBuilder &latestFirmware(const QString &version, int series, int fixture, int versionIndex);

    RDM_ConfigParameters build() const { return m_record; }
    operator RDM_ConfigParameters() const { return m_record; }

    // A root device with every column valid and varied values (row n of a big table).
    static RDM_ConfigParameters fullRecord(int n);

private:
    RDM_ConfigParameters m_record;
};
