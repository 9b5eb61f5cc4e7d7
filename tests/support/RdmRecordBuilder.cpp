/*
 * Fills one fixture record step by step, each setter returning the builder so that calls can be
 * chained. The generic setters find their target through the parameter catalog, whose column
 * entries hold member pointers into the record; the named setters write the record's fields
 * directly. fullRecord() uses both to derive a whole record from one number, so equal numbers give
 * equal records.
 */
#include "RdmRecordBuilder.h"

#include "rdm/records/RDM_ParameterCatalog.h"

using Catalog = RDM_ParameterCatalog;

RdmRecordBuilder::RdmRecordBuilder(qint64 uid, quint16 subDevice)
{
    m_record.devUID.setRead(uid);
    // The UID is held in two fields, which must stay equal.
    m_record.uidKey.value = uid;
    m_record.subDevice = subDevice;
}

RdmRecordBuilder &RdmRecordBuilder::value(int column, qint64 number)
{
    const Catalog::Cell &cell = Catalog::column(column)->cell;
    Q_ASSERT(cell.isSet() && !cell.text);
    // The first member pointer that is set decides the width, and the number is narrowed to it
    // without a check: 300 in a byte cell becomes 44.
    if (cell.byte)
        (m_record.*cell.byte).setRead(quint8(number));
    else if (cell.word)
        (m_record.*cell.word).setRead(quint16(number));
    else if (cell.dword)
        (m_record.*cell.dword).setRead(quint32(number));
    else if (cell.limit)
        (m_record.*cell.limit).setRead(qint32(number));
    return *this;
}

RdmRecordBuilder &RdmRecordBuilder::text(int column, const QString &text)
{
    const Catalog::Cell &cell = Catalog::column(column)->cell;
    // A column without a text cell has no member to write through, so the caller must pick a text
    // column.
    Q_ASSERT(cell.text);
    (m_record.*cell.text).setRead(text);
    return *this;
}

RdmRecordBuilder &RdmRecordBuilder::valid(int column, bool on)
{
    const CellFlags *flags = Catalog::column(column)->flagsIn(m_record);
    Q_ASSERT(flags);
    // The catalog returns a const pointer, but it points into this builder's own non-const record,
    // so writing through it is well defined.
    const_cast<CellFlags *>(flags)->setValid(on);
    return *this;
}

RdmRecordBuilder &RdmRecordBuilder::connection(const QString &text, Fixture_ConnectionType type)
{
    m_record.connection.setRead(text);
    m_record.connectionType = type;
    return *this;
}

RdmRecordBuilder &RdmRecordBuilder::manufacturer(const QString &text)
{
    m_record.manufacturer.setRead(RDM_ConfigParameters::toFixedText(text));
    return *this;
}

RdmRecordBuilder &RdmRecordBuilder::model(const QString &text)
{
    m_record.model.setRead(RDM_ConfigParameters::toFixedText(text));
    return *this;
}

RdmRecordBuilder &RdmRecordBuilder::modes(quint8 current, const QStringList &descriptions,
                                          const QList<quint16> &footprints)
{
    PersonalityInfo p;
    p.current = current;
    p.count = quint8(descriptions.size());
    p.descriptions = descriptions;
    p.footprints = footprints;
    // Modes count from 1 and the list from 0: current 2 with footprints 8, 24, 32 gives 24. Mode
    // 0, or one past the list, gives 0.
    p.footprint = current >= 1 ? footprints.value(current - 1) : 0;
    // Composed last, once the fields of p are filled in.
    p.modeText = p.composeModeText();
    m_record.personality.setRead(p);
    return *this;
}

RdmRecordBuilder &RdmRecordBuilder::universe(quint16 universe, quint16 endpoint)
{
    m_record.universe = universe;
    m_record.endpoint = endpoint;
    // The universe and endpoint are plain numbers, so their shared flag is set separately.
    m_record.universeFlags.setValid(true);
    return *this;
}

RdmRecordBuilder &RdmRecordBuilder::address(quint16 address)
{
    m_record.dmxAddress.setRead(address);
    m_record.lastUsedAddress.setValid(true);
    return *this;
}

RdmRecordBuilder &RdmRecordBuilder::ip(std::array<quint8, 4> address, std::array<quint8, 4> mask)
{
    m_record.ipAddress.setRead(address);
    m_record.subnetMask.setRead(mask);
    return *this;
}

RdmRecordBuilder &RdmRecordBuilder::builtInCurve(quint8 curve)
{
    // Starts from a fresh value, so nothing from an earlier curveList() call is carried into d.
    DimmerCurveInfo d;
    d.current = curve;
    m_record.dimmerCurve.setRead(d);
    return *this;
}

RdmRecordBuilder &RdmRecordBuilder::curveList(quint8 curve, const QStringList &names)
{
    // Edits the stored value in place and then turns its valid flag off, unlike builtInCurve().
    // The count is one byte, so 256 names would wrap to 0.
    m_record.dimmerCurve.value.hasCurveList = 1;
    m_record.dimmerCurve.value.current = curve;
    m_record.dimmerCurve.value.count = quint8(names.size());
    m_record.dimmerCurve.value.descriptions = names;
    m_record.dimmerCurve.flags.setValid(false);
    return *this;
}

RdmRecordBuilder &RdmRecordBuilder::mac(std::array<quint8, 6> bytes)
{
    m_record.macAddress.setRead(bytes);
    return *this;
}

RdmRecordBuilder &RdmRecordBuilder::protocolVersion(quint8 major, quint8 minor)
{
    // Three raw bytes with the character '.' in the middle: version 1.0 is 1, 46, 0, not the
    // digits as text.
    m_record.protocolVersion.setRead({major, quint8('.'), minor});
    return *this;
}

RdmRecordBuilder &RdmRecordBuilder::subDeviceCount(quint16 count)
{
    m_record.subDeviceCount = count;
    m_record.subDeviceFlags.setValid(true);
    return *this;
}

RdmRecordBuilder &RdmRecordBuilder::status(quint8 hasMessages, const QList<StatusEntry> &messages)
{
    m_record.status.setRead(Status{hasMessages, messages});
    return *this;
}

RdmRecordBuilder &RdmRecordBuilder::latestFirmware(const QString &version, int series, int fixture,
                                                   int versionIndex)
{
    m_record.latestFirmware.version = version;
    m_record.latestFirmware.seriesIndex = series;
    m_record.latestFirmware.fixtureIndex = fixture;
    m_record.latestFirmware.versionIndex = versionIndex;
    m_record.latestFirmware.flags.setValid(true);
    return *this;
}

RDM_ConfigParameters RdmRecordBuilder::fullRecord(int n)
{
    // The number goes into the low part of the UID, so different numbers give different devices.
    RdmRecordBuilder b(0x7FF400000000LL + n);
    // Remainders keep the values in range: n = 30 gives address 1 + 720 % 512 = 209, and the
    // current mode stays within 1 to 3. The IP address splits n over two bytes, so 300 ends in
    // 1.44.
    b.connection(n % 2 ? QStringLiteral("Art-Net") : QStringLiteral("Orbanis Cable"), n % 2 ? ETHERNET : USB_CABLE)
        .manufacturer(QStringLiteral("Tovrek"))
        .model(QStringLiteral("Model %1").arg(n % 7))
        .modes(quint8(1 + n % 3), {QStringLiteral("Basic"), QStringLiteral("Standard"), QStringLiteral("Extended")},
               {8, 24, 32})
        .universe(quint16(1 + n % 4))
        .address(quint16(1 + (n * 24) % 512))
        .ip({10, 0, quint8(n / 256), quint8(n % 256)}, {255, 0, 0, 0})
        .builtInCurve(quint8(n % 4))
        .mac({0x00, 0x1A, 0x2B, 0x3C, quint8(n / 256), quint8(n % 256)})
        .protocolVersion(1, 0)
        .subDeviceCount(0)
        .status(quint8(n % 2))
        .latestFirmware(QStringLiteral("2.%1.0").arg(n % 10), 0, 0, 0);
    for (int col = 0; col < Catalog::kColumnCount; ++col) {
        const Catalog::Entry *e = Catalog::column(col);
        // value() and text() both assert on a column without a cell.
        if (!e->cell.isSet())
            continue;
        // Labelled columns need a number that has a label: an index into the texts, or one of the
        // keys where the catalog lists them. Unlabelled ones take 0 to 999, such as 115 for n = 30
        // in column 5.
        if (e->cell.text)
            b.text(col, QStringLiteral("%1 %2").arg(QLatin1String(e->name)).arg(n));
        else if (e->labels.texts.empty())
            b.value(col, (n * 37 + col) % 1000);
        else if (e->labels.keys.empty())
            b.value(col, (n + col) % qint64(e->labels.texts.size()));
        else
            b.value(col, e->labels.keys[std::size_t(n + col) % e->labels.keys.size()]);
    }
    // Must follow the loop, which would otherwise overwrite this text with the generic one.
    b.text(3, QStringLiteral("Fixture %1").arg(n));
    return b;
}
