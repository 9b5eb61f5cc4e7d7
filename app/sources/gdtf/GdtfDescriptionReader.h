#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

#include "gdtf/GdtfGeometryMaps.h"
#include "rdm/records/GdtfLinkInfo.h"
#include "rdm/table/Slots.h"
#include "gdtf/gdtfModelViewStruct.h"
#include "gdtf/GdtfLimits.h"

class GdtfRefusalLog;
class QXmlStreamReader;

// Reads the "description.xml" of an unpacked GDTF file into the program's own
// structures: the channel records of one fixture's current DMX mode for the
// stand-alone shows, and the viewer's data of a whole description.
//
// Stateless: every function works on its arguments and returns what it read, so it
// may run on any thread; the geometry maps are local to one reading. Descriptions
// are untrusted: files larger than the limit are not parsed, a document type
// declaration ends the reading (no entities are expanded), every loop ends at the
// end of the input or at the first error, and DMX offsets outside 1..512 are refused, as
// are DMX values ("v/n") whose byte count is not 1 to 4 or whose value does not fit in
// it (the attribute is read as one left out). A DMX value is kept on its channel's
// resolution, however many bytes the file wrote it in (`dmxValueOnChannel`); a mode
// range on its mode master's. A mode is read on the fixture's first DMX input (break 1):
// a channel of another "DMXBreak" takes no slot of it, and a geometry reference lays
// its channels out at its first break-1 offset (one whose breaks all lie elsewhere lays
// out none), its channels whose "DMXBreak" is "Overwrite" at its last break, which may
// be another input's; what lies elsewhere is told as left out. A reference repeats the
// channels of the geometry it names and of every part of it (a pixel's beam), and
// geometries of every kind of the format may hold references. A channel's offset on a
// reference counts from the break's offset ("1" on a reference at 5 is slot 5), and its
// copies share the one universe with the channels of the mode's own geometry: the
// mode's records are one per slot, record k for slot k + 1. A channel whose "Offset"
// is "None" is virtual: it has no slot and is no fault. A channel without
// "InitialFunction" is named, as the format names DMX channels, "<Geometry>_<first
// logical channel's attribute>", and its first function is its initial one; a channel
// function without "Name" is named "<Attribute> <its number in the logical channel>".
// An initial function without "Default" takes the DMX channel's, where files of the
// format's first version write it.
// What a reading refuses or leaves out entry by
// entry is logged once per kind when it ends, counted and with its first few
// (`GdtfRefusalLog`).
// Time and memory follow the description's size: names are looked up through maps,
// never by a loop over another list the file declares, and the counts a file declares
// (geometry depth and references, modes, wheels and their slots, channel functions
// and sets, channel positions laid out on geometry references and the characters of
// their names, channels listed under mode masters, and RDM entries)
// are capped by `GdtfLimits`. A description whose elements carry more attributes or
// namespace declarations than `UntrustedXml` allows is refused before it is parsed.
// A reading that stops early keeps what it had read and says why in `error`.
//
// Pictures of the folder (thumbnails, wheel slots' pictures) are offered to the page
// only when they can be shown at a bounded cost (`GdtfLimits::maxThumbnailBytes` and
// `maxThumbnailPixels`, their content recognised, no compressed or declaring SVG);
// one that is refused or missing is left out and counted with the reading's refusals. An RDM entry (FTRDM element)
// that repeats the maker and device model of an earlier one is left out and logged:
// the first one stands. Log lines quote names and paths escaped (`LineText`).
class GdtfDescriptionReader
{
public:
    struct DmxReading
    {
        GdtfLinkInfo area;  // the fixture's GDTF area, folder as passed in
        GdtfGeometryMaps geometries;
        bool modeFound = false;
        QString error;  // empty when the file was read without fault
    };

    struct ViewReading
    {
        gdtfModelViewStruct view;
        GdtfGeometryMaps geometries;
        QString fixtureTypeName;
        QString fixtureTypeLongName;  // its "LongName"
        bool hasRdm = false;      // an FTRDM element was read
        QString manufacturerId;   // its "ManufacturerID" text
        // upper-cased mode name -> "Description"
        QMap<QString, QString> modeDescriptions;
        // "%1: %2 %3ch" per mode, mode names sorted, as read up to the FTRDM element
        QStringList modeLabels;
        QString error;
        // What a reading without error left out of the file, by kind with its count
        // ("2 refused DMX offsets; 1 refused thumbnails"); empty when it read it whole.
        QString leftOut;
        // Reference entries of the geometry maps read to lay the modes' channels out:
        // modes that share a geometry share what was read for it, so this stays within
        // the references the description declares, however many modes it has.
        qint64 referenceEntriesRead = 0;
    };

    // One device model a description may be linked to (its FTRDM elements).
    struct RdmLink
    {
        QString deviceModelText;  // as written in the file
        quint16 deviceModel = 0;
    };

    // Reads the DMX mode that personality (1-based) of the personality descriptions
    // names, from folder + "/description.xml".
    static DmxReading readDmxMode(const QString &folder, int personality, const QStringList &personalityDescriptions,
                                  const GdtfLimits &limits = {});
    // The DMX mode name a personality description stands for, as readDmxMode compares
    // it: upper-cased, every " MODE" removed ("Extended mode" is the mode EXTENDED).
    // The mode names of the file are compared the same way: a mode written "Extended
    // Mode" is that mode too.
    static QString modeText(const QString &personalityDescription);
    // How many descriptions readDmxMode has parsed in this process (a test's seam).
    static qint64 dmxModeReadings();

    // Reads a whole description for the viewer; name is the converted folder's name
    // and goes into the structure.
    static ViewReading readView(const QString &folder, const QString &name, const GdtfLimits &limits = {});

    // The device models the description at descriptionPath ("…/description.xml")
    // links, in file order: every FTRDM element whose manufacturer is the maker's
    // (0x7FF4, compared as a number) and whose device model reads as a number, once
    // (a repeated entry is left out). None at all when the description has more RDM
    // entries than the limits allow (its whole reading refuses it as well).
    static QList<RdmLink> readRdmLinks(const QString &descriptionPath, const GdtfLimits &limits = {});

    // Called on the "Geometries" start element; returns at its end element. A tree
    // deeper or with more references than the limits allow raises a reader error.
    // Breaks at offsets outside 1..512 are left out and counted in refusals (without
    // one, in a log of this call's own).
    static GdtfGeometryMaps readGeometries(QXmlStreamReader &reader, const GdtfLimits &limits = {},
                                           GdtfRefusalLog *refusals = nullptr);
    // Called on a "Slot" start element; reads its attributes only. The image is the
    // folder's "wheels/<MediaFileName>.png" as a file URL, empty when the name is
    // empty or holds "/", "\" or ".."; the file itself is not looked at here (the
    // readers check it before they offer it).
    static Slots readWheelSlot(QXmlStreamReader &reader, const QString &folder);

    // "0x00A3", "0xa3" and "163" all give 163; empty, unreadable, 0 or wider than
    // 16 bits give none.
    static std::optional<quint16> deviceModelNumber(const QString &text);

    // A DMX value as a description writes it: "v/n", the value v in n bytes (1 to 4), or
    // "v/ns". The byte count is the writer's choice, not the channel's.
    struct DmxValue
    {
        quint32 value = 0;
        int bytes = 1;
        bool shifting = false;  // written "v/ns"
    };
    static constexpr int maxDmxValueBytes = 4;
    // The value the text writes; none when it is no DMX value, with why in fault ("300
    // does not fit in 1 byte", "negative"): a value is never cut down to its bytes or
    // wrapped into another one. A text that is not one pair split at "/" is no value
    // and no fault (an attribute left out, not a refused one).
    static std::optional<DmxValue> readDmxValue(QStringView text, QString *fault = nullptr);
    // The value on a channel of channelBytes bytes (clamped to 1..4). Towards more bytes
    // "v/n" is byte-mirrored, its bytes repeated into the lower ones so that a full
    // value stays full ("255/1" on a 16-bit channel is 65535, "128/1" is 0x8080), and
    // "v/ns" byte-shifted, the lower bytes zero ("255/1s" is 65280). Towards fewer bytes
    // both drop the lower bytes ("300/2" on an 8-bit channel is 1).
    static quint32 dmxValueOnChannel(const DmxValue &value, int channelBytes);
};
