#include "gdtf/GdtfDescriptionReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QSet>
#include <QUrl>
#include <QXmlStreamReader>

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "gdtf/GdtfColour.h"
#include "gdtf/GdtfRefusalLog.h"
#include "utility/LineText.h"
#include "utility/ShortenedText.h"
#include "utility/UntrustedXml.h"
#include "LogMacros.h"

namespace GdtfDescriptionReaderDetail {

using DmxValue = GdtfDescriptionReader::DmxValue;

const QLatin1String descriptionFile("description.xml");
std::atomic<qint64> dmxModeReadingCount{0};
constexpr int firstSlot = 1;
constexpr int lastSlot = 512;

// What a reading refuses entry by entry, each kind logged once per reading.
constexpr char refusedOffsets[] = "refused DMX offsets";
constexpr char refusedBreaks[] = "refused break offsets";
constexpr char refusedPositions[] = "refused channel positions outside the universe";
constexpr char refusedPictures[] = "refused wheel slot pictures";
constexpr char refusedValues[] = "refused DMX values";
constexpr char refusedThumbnails[] = "refused thumbnails";
constexpr char refusedModeMasters[] = "refused mode masters";
constexpr char otherBreakChannels[] = "channels on another DMX break";
constexpr char otherBreakReferences[] = "geometry references on another DMX break";

struct Wheel
{
    QString name;
    QList<Slots> slotList;
};

// Wheels by name; the first wheel of a name is the one a function finds.
using WheelMap = QHash<QString, QList<Slots>>;

void addWheel(WheelMap &wheels, const Wheel &wheel)
{
    if (!wheels.contains(wheel.name))
        wheels.insert(wheel.name, wheel.slotList);
}

bool more(const QXmlStreamReader &reader)
{
    return !reader.atEnd() && !reader.hasError();
}

// Reads the next token; a document type declaration ends the reading as an error,
// so no entity it declares is ever expanded.
QXmlStreamReader::TokenType next(QXmlStreamReader &reader)
{
    return UntrustedXml::readNext(reader);
}

bool isStart(const QXmlStreamReader &reader, QLatin1String name)
{
    return reader.isStartElement() && reader.name() == name;
}

bool isEnd(const QXmlStreamReader &reader, QLatin1String name)
{
    return reader.isEndElement() && reader.name() == name;
}

QString attribute(const QXmlStreamReader &reader, QLatin1String name)
{
    return reader.attributes().value(name).toString();
}

// Skips to the end element of the element the reader stands on.
void skipElement(QXmlStreamReader &reader)
{
    int depth = 1;
    while (depth > 0 && more(reader)) {
        next(reader);
        if (reader.isStartElement())
            ++depth;
        else if (reader.isEndElement())
            --depth;
    }
}

// Integer values of attributes; text that does not parse counts as 0.
qint64 integer(const QString &text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? value : 0;
}

bool isSlotOffset(qint64 value)
{
    return value >= firstSlot && value <= lastSlot;
}

// A DMX channel's "Offset" of "None" (the default, when it is left out) gives it no
// slot: a virtual channel, a control of the description's own, no refused offset. One
// without a coarse byte has none either.
bool isVirtualOffset(QStringView offset)
{
    return offset.indexOf(QLatin1Char(',')) == 0 || offset.isEmpty() || offset == QLatin1String("None");
}

// Whether a "DMXBreak" (of a DMX channel or of a geometry reference's break) is the
// fixture's first DMX input, the one its start address and the slots of a mode are
// on. Left out it is 1; a channel's "Overwrite" takes its break from the last break
// of each geometry reference it is laid out on (`isOverwrite`). Text that reads as no
// number is taken as the first break, as before breaks were told apart.
bool onFirstBreak(const QString &dmxBreak)
{
    bool ok = false;
    const qint64 number = dmxBreak.toLongLong(&ok);
    return !ok || number == 1;
}

bool isOverwrite(const QString &dmxBreak)
{
    return dmxBreak == QLatin1String("Overwrite");
}

// The kinds of geometry that may hold others and geometry references, and be repeated
// by one: a tree may be built of any of them, a pixel bar's body a "Display", its
// pixels "Beam"s. A geometry reference holds only its breaks; elements of other names
// inside a geometry ("PinPatch", "Protocol") are none.
bool isGeometryKind(QStringView name)
{
    static constexpr QLatin1String kinds[] = {
        QLatin1String("Geometry"),          QLatin1String("Axis"),
        QLatin1String("FilterBeam"),        QLatin1String("FilterColor"),
        QLatin1String("FilterGobo"),        QLatin1String("FilterShaper"),
        QLatin1String("Beam"),              QLatin1String("MediaServerLayer"),
        QLatin1String("MediaServerCamera"), QLatin1String("MediaServerMaster"),
        QLatin1String("Display"),           QLatin1String("Laser"),
        QLatin1String("WiringObject"),      QLatin1String("Inventory"),
        QLatin1String("Structure"),         QLatin1String("Support"),
        QLatin1String("Magnet"),
    };
    return std::any_of(std::begin(kinds), std::end(kinds), [name](QLatin1String kind) { return name == kind; });
}

// The first and the last part of a text split at a separator. Taken without making the
// list of parts: an attribute of a few megabytes of separators would be a list of
// millions of texts, thirty times its size.
QStringView firstPart(QStringView text, QChar separator)
{
    const qsizetype at = text.indexOf(separator);
    return at < 0 ? text : text.left(at);
}

QStringView lastPart(QStringView text, QChar separator)
{
    const qsizetype at = text.lastIndexOf(separator);
    return at < 0 ? text : text.mid(at + 1);
}

// A DMX value "v/n" on a channel of the given bytes. A value its bytes cannot hold, or
// of a byte count other than 1 to 4, cut down to its bytes would be read as another
// one: it is refused with its reason and the attribute read as one left out. A text
// that is no pair is no value either, but no refusal.
std::optional<DmxValue> dmxValueOf(QStringView text, GdtfRefusalLog &refusals)
{
    QString fault;
    const std::optional<DmxValue> value = GdtfDescriptionReader::readDmxValue(text, &fault);
    if (!value && !fault.isEmpty())
        refusals.refuse(refusedValues, text.toString() + QStringLiteral(" (") + fault + QLatin1Char(')'));
    return value;
}

std::optional<qint32> dmxValueOn(QStringView text, int channelBytes, GdtfRefusalLog &refusals)
{
    const std::optional<DmxValue> value = dmxValueOf(text, refusals);
    if (!value)
        return std::nullopt;
    return qint32(GdtfDescriptionReader::dmxValueOnChannel(*value, channelBytes));
}

// A DMX channel's "Offset": its coarse byte first, the finer bytes after it.
struct DmxOffsets
{
    QStringView coarse;
    qsizetype parts = 0;
    bool valid = true;  // every part names a channel of the universe
    // The slots of the parts, most significant first, when valid.
    QList<qint64> slotList;
    qint64 highest = 0;  // the highest of them
};

// The bytes a channel's values are kept and sent in: its coarse byte alone, or with the
// one fine byte the stand-alone pages drive right after it (they send a 16-bit value
// to a slot and the next one). A channel of three or four bytes is driven by its two
// top ones, so its values are kept as they are on two; one whose second byte is not
// the slot after its first (written "2,1" or "1,3") is driven by its top byte alone.
// Its other bytes are held at 0.
int keptBytes(const DmxOffsets &offsets)
{
    const QList<qint64> &placed = offsets.slotList;
    return placed.size() >= 2 && placed.at(1) == placed.at(0) + 1 ? 2 : 1;
}

// Past the limit's parts the reader gets an error.
DmxOffsets dmxOffsets(QXmlStreamReader &reader, QStringView text, const GdtfLimits &limits)
{
    DmxOffsets offsets;
    offsets.coarse = firstPart(text, QLatin1Char(','));
    qsizetype from = 0;
    while (true) {
        if (++offsets.parts > limits.maxOffsetParts) {
            reader.raiseError(QStringLiteral("DMX channel offset of more than %1 parts").arg(limits.maxOffsetParts));
            offsets.valid = false;
            return offsets;
        }
        const qsizetype comma = text.indexOf(QLatin1Char(','), from);
        const QStringView part = text.mid(from, comma < 0 ? -1 : comma - from);
        bool ok = false;
        const qint64 value = part.toLongLong(&ok);
        offsets.valid = offsets.valid && ok && isSlotOffset(value);
        if (offsets.valid) {
            offsets.slotList.append(value);
            offsets.highest = qMax(offsets.highest, value);
        }
        if (comma < 0)
            return offsets;
        from = comma + 1;
    }
}

// Moves to the next "DMXChannel" start element of the mode the reader is in; false
// at the mode's end, the end of the input or an error.
bool nextDmxChannel(QXmlStreamReader &reader)
{
    while (more(reader)) {
        next(reader);
        if (isEnd(reader, QLatin1String("DMXChannels")) || isEnd(reader, QLatin1String("DMXMode")))
            return false;
        if (isStart(reader, QLatin1String("DMXChannel")))
            return true;
    }
    return false;
}

bool isNoFeature(const QString &functionName)
{
    return functionName.contains(QLatin1String("NoFeature")) || functionName.contains(QLatin1String("No Function"));
}

// The name of the channel function the reader stands on, number its place in its
// logical channel (from 1). One without a name is named as the format names it, after
// its attribute and that number ("Dimmer 1"); one without an attribute has none
// ("NoFeature 2"). "InitialFunction", mode masters and show files name it so.
QString functionName(const QXmlStreamReader &reader, int number)
{
    const QString name = attribute(reader, QLatin1String("Name"));
    if (!name.isEmpty())
        return name;
    QString featured = attribute(reader, QLatin1String("Attribute"));
    if (featured.isEmpty())
        featured = QStringLiteral("NoFeature");
    return featured + QLatin1Char(' ') + QString::number(number);
}

QString fileUrl(const QString &path)
{
    return QUrl::fromLocalFile(path).toString();
}

// Why a picture of the archive (a thumbnail, a wheel slot's picture) cannot be offered
// to the page, empty when it can; what is refused is logged with its path and the
// fixture is shown without it. The page decodes a picture whole before it scales it
// into its box, so a small file that declares a huge picture is refused by its header,
// a file that is no picture by what it holds, and one that is not there at all. A vector
// thumbnail goes to a parser that inflates a compressed document without a bound (a
// file of 400 KB became 1.2 GB and most of a minute of work) and may expand the
// entities a document declares: it must be plain XML of an untrusted document's shape.
QString pictureFault(const QString &path, bool vector, const GdtfLimits &limits)
{
    QFile file(path);
    if (!file.exists())
        return QStringLiteral("missing");
    if (file.size() > limits.maxThumbnailBytes)
        return QStringLiteral("larger than %1 bytes").arg(limits.maxThumbnailBytes);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("not readable, ") + file.errorString();
    if (file.size() == 0)
        return QStringLiteral("empty");
    QImageReader picture(&file, vector ? QByteArrayLiteral("svg") : QByteArray());
    if (vector) {
        const QByteArray document = file.readAll();
        if (document.startsWith("\x1f\x8b"))
            return QStringLiteral("compressed");
        const QString shape = UntrustedXml::shapeRefusal(document);
        if (!shape.isEmpty())
            return shape;
        if (UntrustedXml::declaresDocumentType(document))
            return QStringLiteral("declares a document type");
        if (!file.seek(0))
            return QStringLiteral("not readable");
        picture.setDecideFormatFromContent(false);
        return picture.canRead() ? QString() : QStringLiteral("not a picture");
    }
    picture.setDecideFormatFromContent(true);
    if (!picture.canRead() || picture.format().startsWith("svg"))
        return QStringLiteral("not a picture");
    const QSize size = picture.size();
    if (!size.isValid() || size.isEmpty())
        return QStringLiteral("not a picture");
    if (qint64(size.width()) * size.height() > limits.maxThumbnailPixels)
        return QStringLiteral("%1 x %2 pixels, more than %3")
            .arg(size.width())
            .arg(size.height())
            .arg(limits.maxThumbnailPixels);
    return {};
}

// Wheels and slots read so far in one reading, and the slot pictures checked: what a
// picture's file URL is offered as (itself, or empty when it is refused). Slots that
// share a picture have it checked, and a refusal counted, once.
struct WheelCount
{
    qint64 wheels = 0;
    qint64 slotCount = 0;
    QHash<QString, QString> pictures;
};

// The file URL a slot's picture is offered to the page by, empty when it cannot be
// shown at a bounded cost (checked as a thumbnail is) or is not there.
QString slotPicture(const QString &url, WheelCount &count, const GdtfLimits &limits, GdtfRefusalLog &refusals)
{
    if (url.isEmpty())
        return {};
    const auto checked = count.pictures.constFind(url);
    if (checked != count.pictures.constEnd())
        return *checked;
    const QString path = QUrl(url).toLocalFile();
    const QString fault = pictureFault(path, false, limits);
    if (!fault.isEmpty())
        refusals.refuse(refusedPictures, path + QStringLiteral(" (") + fault + QLatin1Char(')'));
    return *count.pictures.insert(url, fault.isEmpty() ? url : QString());
}

// Past the limits' wheels or slots the reader gets an error; the wheel keeps the
// slots read before it.
Wheel readWheel(QXmlStreamReader &reader, const QString &folder, WheelCount &count, const GdtfLimits &limits,
                GdtfRefusalLog &refusals)
{
    Wheel wheel;
    if (++count.wheels > limits.maxWheels) {
        reader.raiseError(QStringLiteral("more than %1 wheels").arg(limits.maxWheels));
        return wheel;
    }
    wheel.name = attribute(reader, QLatin1String("Name"));
    while (more(reader)) {
        next(reader);
        if (isEnd(reader, QLatin1String("Wheel")))
            break;
        if (isStart(reader, QLatin1String("Slot"))) {
            if (++count.slotCount > limits.maxWheelSlots) {
                reader.raiseError(QStringLiteral("more than %1 wheel slots").arg(limits.maxWheelSlots));
                break;
            }
            Slots slot = GdtfDescriptionReader::readWheelSlot(reader, folder);
            if (slot.name.isEmpty())
                continue;
            slot.image = slotPicture(slot.image, count, limits, refusals);
            wheel.slotList.append(slot);
        }
    }
    return wheel;
}

// The file URL of a thumbnail of the folder, empty when it has none or it is refused.
QString thumbnailUrl(const QString &folder, const QStringList &files, const QString &name, bool vector,
                     const GdtfLimits &limits, GdtfRefusalLog &refusals)
{
    if (!files.contains(name))
        return {};
    const QString path = folder + QLatin1Char('/') + name;
    const QString fault = pictureFault(path, vector, limits);
    if (!fault.isEmpty()) {
        refusals.refuse(refusedThumbnails, path + QStringLiteral(" (") + fault + QLatin1Char(')'));
        return {};
    }
    return fileUrl(path);
}

// The RDM entries (FTRDM elements) of one reading by their maker and device model,
// each compared as the number it reads as ("0x00A3", "0xa3" and "163" are one model),
// or as written when it reads as none. A repeated entry says nothing new: the first
// one stands and the repeats are left out. They are logged once per reading, with
// their number and the first of them, so a file of thousands cannot flood the log.
class RdmEntries
{
public:
    // Whether the entry the reader stands on is the first of its maker and device model.
    bool first(const QXmlStreamReader &reader)
    {
        const QString maker = attribute(reader, QLatin1String("ManufacturerID"));
        const QString model = attribute(reader, QLatin1String("DeviceModelID"));
        const QPair<QString, QString> entry(identity(maker), identity(model));
        if (!m_seen.contains(entry)) {
            m_seen.insert(entry);
            return true;
        }
        if (m_repeats++ == 0)
            m_firstRepeat = QStringLiteral("manufacturer %1 device model %2")
                                .arg(shortenedText(maker), shortenedText(model));
        return false;
    }
    // The entries of one maker and device model each read so far.
    qsizetype count() const { return m_seen.size(); }
    void logRepeats(const QString &path) const
    {
        if (m_repeats > 0)
            LOG_WARN("GDTF repeated RDM entry left out, ", m_repeats, " in all, the first ",
                     LineText::escaped(m_firstRepeat), ": ", LineText::escaped(path));
    }

private:
    static QString identity(const QString &text)
    {
        const auto number = GdtfDescriptionReader::deviceModelNumber(text);
        return number ? QStringLiteral("#%1").arg(*number) : QString(QLatin1Char('\'') + text);
    }

    QSet<QPair<QString, QString>> m_seen;
    qint64 m_repeats = 0;
    QString m_firstRepeat;
};

QString rdmEntriesError(const GdtfLimits &limits)
{
    return QStringLiteral("more than %1 RDM device models").arg(limits.maxRdmEntries);
}

// Opens folder's description after the checks both readers share; an empty result
// with the reason in error when it cannot be read.
bool openDescription(QFile &file, const GdtfLimits &limits, QString &error, const char *missingText)
{
    if (!file.exists()) {
        error = QString::fromLatin1(missingText) + file.fileName();
        LOG_INFO(missingText, LineText::escaped(file.fileName()));
        return false;
    }
    if (file.size() > limits.maxDescriptionBytes) {
        error = QStringLiteral("description larger than %1 bytes: ").arg(limits.maxDescriptionBytes) + file.fileName();
        LOG_INFO("GDTF description refused, ", LineText::escaped(error));
        return false;
    }
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        error = QStringLiteral("File not opened ") + file.errorString();
        LOG_INFO("File not opened", LineText::escaped(file.fileName()), LineText::escaped(file.errorString()));
        return false;
    }
    const QString shape = UntrustedXml::shapeRefusal(file);
    if (!shape.isEmpty()) {
        error = QStringLiteral("description refused, ") + shape + QStringLiteral(": ") + file.fileName();
        LOG_INFO("GDTF description refused, ", LineText::escaped(error));
        return false;
    }
    return true;
}

// The references of one geometry below a mode's geometry, with their break offsets,
// in file order. A later reference with the same break lands on the same channel
// positions and replaces the earlier one there, so only the last reference of each
// offset is kept: a file with thousands of references costs at most one entry per
// DMX offset per channel. With a target, only references that repeat that geometry
// count.
using ReferenceList = QList<QPair<QString, qint32>>;

// Where a geometry's channels are laid out on its references: the references on the
// first DMX break with their offsets, and those whose break for these channels is
// another (reference name, "DMXBreak" as written), whose copies of them are left out.
struct ReferencePlaces
{
    ReferenceList kept;
    QList<QPair<QString, QString>> elsewhere;
};

QString placementsError(const GdtfLimits &limits)
{
    return QStringLiteral("more than %1 channel positions on geometry references").arg(limits.maxReferencePlacements);
}

// The places of the channels of one geometry, of those whose "DMXBreak" is "Overwrite"
// when overwrite is set: they lie at the last break of each reference, on whatever DMX
// break that is. A reference without a break lays both kinds out alike.
ReferencePlaces referencesOf(const QStringList &names, const QMap<QString, QPair<QString, qint32>> &references,
                             const GdtfGeometryMaps &maps, const QString *target, bool overwrite)
{
    QHash<qint32, qsizetype> lastOfOffset;
    ReferencePlaces places;
    ReferenceList all;
    for (const QString &name : names) {
        const auto found = references.constFind(name);
        QPair<QString, qint32> value = found == references.constEnd() ? QPair<QString, qint32>() : *found;
        if (target && value.first != *target)
            continue;
        const auto last = overwrite ? maps.overwriteBreaks.constFind(name) : maps.overwriteBreaks.constEnd();
        if (last != maps.overwriteBreaks.constEnd()) {
            if (!onFirstBreak(last->first)) {
                places.elsewhere.append(qMakePair(name, last->first));
                continue;
            }
            // Its offset refused (told with the geometries): no place for them.
            if (!isSlotOffset(last->second))
                continue;
            value.second = last->second;
        } else if (maps.onOtherBreaks.contains(name)) {
            continue;
        }
        lastOfOffset.insert(value.second, all.size());
        all.append(qMakePair(name, value.second));
    }
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (lastOfOffset.value(all.at(i).second) == i)
            places.kept.append(all.at(i));
    }
    return places;
}

// Where the channels of each geometry lie on the references below one mode's
// geometry. A geometry's channels are repeated by the references to it or, for a part
// of a referenced geometry (a pixel's beam), by those to the nearest geometry above it
// that is referenced. Each channel geometry is looked up once, and the places of each
// referenced geometry and kind of channel (of a break of its own, or "Overwrite") read
// once, so the parts of a geometry share its references' places.
class ReferenceLayout
{
public:
    ReferenceLayout() = default;
    // Maps that do not describe one tree (agree unset) repeat nothing.
    ReferenceLayout(const GdtfGeometryMaps &maps, const QString &modeGeometry, const GdtfLimits &limits,
                    bool agree = true)
        : m_maps(&maps), m_maxDepth(limits.maxGeometryDepth)
    {
        if (agree) {
            m_references = maps.references.value(modeGeometry);
            m_reverse = maps.reverse.value(modeGeometry);
        }
    }

    // The places of the channels of geometry; none when they lie at their own offsets.
    // entriesRead counts the reference entries read for it.
    const ReferencePlaces *places(const QString &geometry, bool overwrite, qint64 *entriesRead = nullptr)
    {
        if (m_reverse.isEmpty())
            return nullptr;
        auto repeated = m_repeated.constFind(geometry);
        if (repeated == m_repeated.constEnd())
            repeated = m_repeated.insert(geometry, repeatedGeometry(geometry));
        if (repeated->isEmpty())
            return nullptr;
        const QPair<QString, bool> kind(*repeated, overwrite);
        auto found = m_places.constFind(kind);
        if (found == m_places.constEnd()) {
            const QStringList names = m_reverse.value(*repeated);
            if (entriesRead)
                *entriesRead += names.size();
            found = m_places.insert(kind, referencesOf(names, m_references, *m_maps, &*repeated, overwrite));
        }
        return &*found;
    }

private:
    // The geometry itself or the nearest one it lies in that the mode's geometry
    // references; empty when none is. Looked for no further up than a tree may be
    // deep: names given to geometries in two places can make a line of as many
    // places as the file has geometries.
    QString repeatedGeometry(const QString &geometry) const
    {
        QString at = geometry;
        for (int level = 0; level < m_maxDepth && !at.isEmpty(); ++level) {
            const auto names = m_reverse.constFind(at);
            if (names != m_reverse.constEnd() && !names->isEmpty())
                return at;
            at = m_maps->parents.value(at);
        }
        return {};
    }

    const GdtfGeometryMaps *m_maps = nullptr;
    int m_maxDepth = 0;
    QMap<QString, QPair<QString, qint32>> m_references;
    QMap<QString, QStringList> m_reverse;
    QHash<QString, QString> m_repeated;  // channel geometry -> the referenced one, empty for none
    QHash<QPair<QString, bool>, ReferencePlaces> m_places;
};

QString namesError(const GdtfLimits &limits)
{
    return QStringLiteral("more than %1 characters of channel names on geometry references")
        .arg(limits.maxReferenceNameCharacters);
}

// Counts what laying one channel out on one reference costs: a position, and a name of
// its own (the channel's and the reference's), which may be as long as the file lets
// either be. Past the limits the fault says which one was passed.
struct LayoutCost
{
    qint64 placements = 0;
    qint64 nameCharacters = 0;

    bool add(qsizetype channelName, qsizetype referenceName, const GdtfLimits &limits, QString &fault)
    {
        if (++placements > limits.maxReferencePlacements) {
            fault = placementsError(limits);
            return false;
        }
        nameCharacters += qint64(channelName) + 1 + qint64(referenceName);
        if (nameCharacters > limits.maxReferenceNameCharacters) {
            fault = namesError(limits);
            return false;
        }
        return true;
    }
};

// ---- reading one DMX mode into channel records ----

struct ModeReading
{
    // One record per slot of the universe, from slot 1 on, laid out on the geometry
    // references already: scenes send record k to slot k + 1.
    QList<StandAlone_Channel> channels;
    QHash<qint32, qint32> fineChannels;
    bool overLimit = false;  // the reading stopped at a limit: its entries or a channel's offsets
    // Why the channels could not be laid out on their geometry references (a limit of
    // `LayoutCost`), empty when they were.
    QString layoutFault;
};

// A function's "ModeFrom" and "ModeTo" are values of its mode master, another channel
// that may come later in the file: they wait for the mode's end to be put on the
// master's bytes.
struct ModeRange
{
    qsizetype function = 0;  // its place in the channel's functions
    QString master;
    std::optional<DmxValue> from;
    std::optional<DmxValue> to;
};

// The mode ranges of one channel's functions. The channel's copies (its fine byte, the
// places filled in before it) share its function list, and keep sharing it once the
// ranges are set: `functions` holds the list as read, so its address names no other
// list while the ranges are set.
struct ChannelModeRanges
{
    QList<StandAlone_ChannelFunction> functions;
    QList<ModeRange> ranges;
    std::optional<QList<StandAlone_ChannelFunction>> done;
};

// The DMX channel a "ModeMaster" links: it names a DMX channel of the mode, or a
// channel function of one ("Channel.Logical.Function"), whose channel is then the master.
QString masterChannel(const QString &modeMaster)
{
    return firstPart(modeMaster, QLatin1Char('.')).toString();
}

// Puts the mode ranges on their masters' bytes, the master found by its DMX channel
// name. A link to no channel the mode places gives its range no bytes to be read on and
// the editor no channel to follow: it is refused, and the function kept without a
// master (a mode range of 0 to 0, as a function without one has).
void setModeRanges(QList<StandAlone_Channel> &channels,
                   QHash<const StandAlone_ChannelFunction *, ChannelModeRanges> &waiting,
                   const QHash<QString, int> &bytesOfName, GdtfRefusalLog &refusals)
{
    if (waiting.isEmpty())
        return;
    for (StandAlone_Channel &channel : channels) {
        const auto found = waiting.find(channel.functions.constData());
        if (found == waiting.end() || channel.functions.isEmpty())
            continue;
        if (!found->done) {
            QList<StandAlone_ChannelFunction> functions = found->functions;
            for (const ModeRange &range : std::as_const(found->ranges)) {
                if (range.function < 0 || range.function >= functions.size())
                    continue;
                StandAlone_ChannelFunction &function = functions[range.function];
                const auto master = bytesOfName.constFind(masterChannel(range.master));
                if (master == bytesOfName.constEnd()) {
                    refusals.refuse(refusedModeMasters, shortenedText(range.master)
                                                            + QStringLiteral(" (no DMX channel of the mode)"));
                    function.modeMaster.clear();
                    function.modeFrom = 0;
                    function.modeTo = 0;
                    continue;
                }
                const int bytes = *master;
                function.modeFrom = range.from ? qint32(GdtfDescriptionReader::dmxValueOnChannel(*range.from, bytes)) : 0;
                function.modeTo = range.to ? qint32(GdtfDescriptionReader::dmxValueOnChannel(*range.to, bytes)) : 0;
            }
            found->done = functions;
        }
        channel.functions = *found->done;
    }
}

// The "dummy" sets every function is kept with, two before its sets and two after.
constexpr int fillerSets = 4;

// The bytes a set's value is kept in, as text: shared texts, not one allocation of
// their own per set.
QString resolutionText(int bytes)
{
    return bytes == 1 ? QStringLiteral("1") : QStringLiteral("2");
}

// A channel set runs from its value to the next set's value, so a function's sets are
// kept in the order of their values, whatever order the file lists them in: each one's
// end, and the centre value between it and the next, is then its own. A set without a
// value is read at the value of the set before it, and stays behind that set; sets of
// one value keep the file's order. Sets from the first one on (the ones before it are
// the fillers) that are in order already are left as they are.
void orderSetsByValue(QList<StandAlone_ChannelSet> &sets, qsizetype first)
{
    QList<QPair<qint32, qsizetype>> keys;
    keys.reserve(sets.size() - first);
    qint32 previous = 0;
    bool ordered = true;
    for (qsizetype i = first; i < sets.size(); ++i) {
        const StandAlone_ChannelSet &set = sets.at(i);
        qint32 value = previous;
        if (set.resolution == QLatin1String("1"))
            value = set.value8;
        else if (set.resolution == QLatin1String("2"))
            value = set.value16;
        ordered = ordered && value >= previous;
        keys.append(qMakePair(value, i));
        previous = value;
    }
    if (ordered)
        return;
    std::stable_sort(keys.begin(), keys.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<StandAlone_ChannelSet> inOrder = sets.mid(0, first);
    inOrder.reserve(sets.size());
    for (const auto &key : std::as_const(keys))
        inOrder.append(sets.at(key.second));
    sets = inOrder;
}

// The channel elements of the DMX mode the reader stands on.
ModeReading readModeChannels(QXmlStreamReader &reader, const WheelMap &wheels, const GdtfGeometryMaps &maps,
                             const QString &modeGeometry, const GdtfLimits &limits, GdtfRefusalLog &refusals)
{
    ModeReading mode;
    qint64 entries = 0;
    // Counted as the finished mode counts them, filler sets included: a function of no
    // sets is kept in five entries, some kilobyte for a tag of a few dozen bytes.
    auto counted = [&](int count) {
        entries += count;
        if (entries <= limits.maxModeEntries)
            return true;
        mode.overLimit = true;
        reader.raiseError(QStringLiteral("more than %1 channel functions and sets in one mode").arg(limits.maxModeEntries));
        return false;
    };
    StandAlone_Channel working;
    int fine = -1;
    int noFeatureStart = -1;
    // Set names: functions repeat a few ("Open", "Closed", "Slot 1") over and over, and
    // a text of its own per set costs more than the set's tag. The first names read are
    // shared by every set that repeats them; past that, a set keeps its own text.
    constexpr qsizetype sharedNamesCap = 4096;
    QSet<QString> sharedNames;
    auto setName = [&sharedNames](const QString &name) {
        const auto found = sharedNames.constFind(name);
        if (found != sharedNames.constEnd())
            return *found;
        if (sharedNames.size() < sharedNamesCap)
            sharedNames.insert(name);
        return name;
    };

    // The "Offset" of the channel being read, as written and as slots, and the bytes its
    // values are kept in.
    QString offsetText;
    QList<qint64> channelSlots;
    int channelBytes = 1;
    bool channelOverwrite = false;
    // Mode ranges of the channel being read, and of the channels read, by function list.
    QList<ModeRange> ranges;
    QHash<const StandAlone_ChannelFunction *, ChannelModeRanges> waitingRanges;
    // The bytes of each DMX channel name the mode places, as the first channel of that
    // name has them.
    QHash<QString, int> bytesOfName;
    // The geometry references below the mode's geometry, and where each channel
    // geometry's channels lie on them.
    // Maps of a different number of geometries do not describe one tree: no channel is
    // laid out on references then, each keeps its own offset.
    const bool mapsAgree = maps.references.size() == maps.reverse.size();
    if (!mapsAgree)
        LOG_INFO("ExtractGDTFDMX: invalid key size (geometryPtr == geometryPtr) ", maps.references.size(), " ",
                 maps.reverse.size());
    ReferenceLayout layout(maps, modeGeometry, limits, mapsAgree);
    LayoutCost cost;
    // Parallel to the channels: the placing each record was put there by (0 for the
    // copies that fill the slots before a channel), so a 16-bit pair is kept only where
    // both its bytes still hold its own records once the mode is read.
    QList<qint64> placedBy;
    qint64 placings = 0;
    QHash<qint32, qint64> pairs;
    // Every DMX channel of the mode takes its own place, functions or not: scenes send
    // the channel at index k to offset k + 1, so a channel left out would have the next
    // one copied into its place, and one counted under the number before it would
    // leave its own place to such a copy. A channel of a geometry that the mode's
    // geometry repeats by geometry references lies once on each of them, its offset
    // counted from the reference's break offset ("1" on a reference at 5 is slot 5), in
    // the one universe it shares with the channels of the mode's own geometry; each
    // copy is named after its reference and numbered by its 0-based slot. The channels
    // of a part of the repeated geometry (a pixel's beam) are repeated with it.
    auto channelEnded = [&]() {
        const qint64 number = integer(working.channelNumber);
        if (!isSlotOffset(number)) {
            refusals.refuse(refusedOffsets, offsetText);
        } else {
            if (!bytesOfName.contains(working.dmxChannelName))
                bytesOfName.insert(working.dmxChannelName, channelBytes);
            if (!ranges.isEmpty())
                waitingRanges.insert(working.functions.constData(), {working.functions, ranges, std::nullopt});
            // (reference, slots its offsets move by); one unnamed at 0 off references.
            QList<QPair<QString, qint64>> places;
            const ReferencePlaces *found = layout.places(working.geometry, channelOverwrite);
            if (!found) {
                places.append(qMakePair(QString(), 0));
            } else {
                if (!found->elsewhere.isEmpty()) {
                    const auto &[reference, dmxBreak] = found->elsewhere.constFirst();
                    refusals.refuse(otherBreakChannels,
                                    working.channelNumber + QStringLiteral(" on break ") + dmxBreak
                                        + QStringLiteral(" of reference ") + shortenedText(reference),
                                    found->elsewhere.size());
                }
                for (const auto &[reference, offset] : found->kept)
                    places.append(qMakePair(reference, qint64(offset) - 1));
            }
            for (const auto &[reference, shift] : std::as_const(places)) {
                StandAlone_Channel record = working;
                if (!reference.isEmpty()) {
                    if (!cost.add(working.channelName.size(), reference.size(), limits, mode.layoutFault))
                        return;
                    const qint64 key = number - 1 + shift;
                    if (key < 0 || key >= lastSlot) {
                        refusals.refuse(refusedPositions,
                                        reference + QStringLiteral(" at channel ") + QString::number(key + 1));
                        continue;
                    }
                    record.channelName += QLatin1Char(' ') + reference;
                    record.channelNumber = QString::number(key);
                }
                const qint64 placing = ++placings;
                // Each byte at its own slot, all of them inside the universe: channels
                // that repeat an offset cost no more than the universe holds.
                auto place = [&](qint64 slot, const StandAlone_Channel &placed) {
                    // Only a byte moved by its reference can land outside the universe.
                    if (!isSlotOffset(slot)) {
                        refusals.refuse(refusedPositions,
                                        reference + QStringLiteral(" at channel ") + QString::number(slot));
                        return false;
                    }
                    while (mode.channels.size() < slot) {
                        mode.channels.append(record);
                        placedBy.append(0);
                    }
                    mode.channels[slot - 1] = placed;
                    placedBy[slot - 1] = placing;
                    return true;
                };
                place(number + shift, record);
                // The fine byte of a 16-bit pair is a copy of its coarse one.
                if (fine >= 0 && place(number + 1 + shift, record))
                    pairs.insert(qint32(number - 1 + shift), placing);
                // Bytes below the pair (or below a top byte driven alone) carry nothing
                // of the values kept: they are held at 0, and are no mode master.
                if (channelSlots.size() > channelBytes) {
                    StandAlone_Channel held = record;
                    held.functions.clear();
                    held.dmxChannelName.clear();
                    held.value = QStringLiteral("0");
                    for (qsizetype part = channelBytes; part < channelSlots.size(); ++part)
                        place(channelSlots.at(part) + shift, held);
                }
            }
        }
        working = StandAlone_Channel();
        ranges.clear();
    };

    while (nextDmxChannel(reader)) {

        const QString initialFunction = attribute(reader, QLatin1String("InitialFunction"));
        const QString dmxChannelName = firstPart(initialFunction, QLatin1Char('.')).toString();
        const QString initialFunctionName = lastPart(initialFunction, QLatin1Char('.')).toString();
        const QString geometry = attribute(reader, QLatin1String("Geometry"));
        offsetText = attribute(reader, QLatin1String("Offset"));
        const QString dmxBreak = attribute(reader, QLatin1String("DMXBreak"));
        const QString channelDefault = attribute(reader, QLatin1String("Default"));
        // A channel on another DMX input of the fixture has no slot among this one's:
        // placed by its offset, it would take the place of the channel there.
        if (!isVirtualOffset(offsetText) && !onFirstBreak(dmxBreak)) {
            refusals.refuse(otherBreakChannels, shortenedText(offsetText) + QStringLiteral(" on break ")
                                                    + shortenedText(dmxBreak));
            skipElement(reader);
            continue;
        }
        const DmxOffsets offsets = dmxOffsets(reader, offsetText, limits);
        if (reader.hasError()) {
            mode.overLimit = true;
            break;
        }
        channelOverwrite = isOverwrite(dmxBreak);
        const QString coarse = offsets.coarse.toString();
        channelBytes = keptBytes(offsets);
        channelSlots = offsets.slotList;
        noFeatureStart = -1;
        // A channel without an offset drives no DMX slot: it has no place in the mode.
        if (isVirtualOffset(offsetText)) {
            skipElement(reader);
            continue;
        }
        const bool offsetsValid = offsets.valid;
        // Nothing of the channel before carries over: a channel that names no function
        // is still this channel, at its own offset, with its own fine byte.
        working = StandAlone_Channel();
        ranges.clear();
        working.channelNumber = offsetsValid ? coarse : QString();
        working.dmxChannelName = dmxChannelName;
        working.initialFunctionName = initialFunctionName;
        working.geometry = geometry;
        fine = channelBytes == 2 && offsetsValid ? int(integer(coarse)) - 1 : -1;

        bool recording = false;
        QString logicalAttribute;
        StandAlone_ChannelFunction function;
        QList<Slots> wheelSlots;
        bool inFirstLogical = true;
        // Without "InitialFunction" the channel is named as every DMX channel is, by its
        // geometry and its first logical channel's attribute ("Base_Dimmer"), and its
        // initial function is the first function of that logical channel.
        const bool namedByDefault = initialFunction.isEmpty();
        bool firstFunctionSeen = false;
        // The functions of the logical channel so far, which name those without a name.
        int functionNumber = 0;
        while (more(reader)) {
            next(reader);
            if (isEnd(reader, QLatin1String("DMXChannel")))
                break;
            if (!inFirstLogical)
                continue;
            if (isStart(reader, QLatin1String("LogicalChannel"))) {
                functionNumber = 0;
                logicalAttribute = attribute(reader, QLatin1String("Attribute"));
                if (namedByDefault && !logicalAttribute.isEmpty())
                    working.dmxChannelName = geometry + QLatin1Char('_') + logicalAttribute;
                // A channel whose functions name it no other way is named by its
                // logical channel.
                if (working.channelName.isEmpty())
                    working.channelName = logicalAttribute;
            } else if (isStart(reader, QLatin1String("ChannelFunction"))) {
                if (!counted(1 + fillerSets))
                    break;
                const QString name = functionName(reader, ++functionNumber);
                const QString original = attribute(reader, QLatin1String("OriginalAttribute"));
                if (namedByDefault && !firstFunctionSeen)
                    working.initialFunctionName = name;
                firstFunctionSeen = true;
                // Many files leave the original attribute empty; the logical channel's
                // attribute then names the channel. A no-feature function without one
                // leaves the name as it is.
                if (!original.isEmpty())
                    working.channelName = original;
                else if (!isNoFeature(name))
                    working.channelName = logicalAttribute;
                if (isNoFeature(name)) {
                    const QString from = attribute(reader, QLatin1String("DMXFrom"));
                    if (noFeatureStart == -1) {
                        if (const auto start = dmxValueOn(from, channelBytes, refusals))
                            noFeatureStart = *start;
                    }
                    skipElement(reader);
                    continue;
                }
                function = StandAlone_ChannelFunction();
                function.name = name;
                // Files of the format's first version give the DMX channel the default
                // value, not its functions: the initial function takes it.
                QString defaultText = attribute(reader, QLatin1String("Default"));
                if (defaultText.isEmpty() && name == working.initialFunctionName)
                    defaultText = channelDefault;
                const auto defaults = dmxValueOn(defaultText, channelBytes, refusals);
                function.defaultValue = defaults ? QString::number(*defaults) : QStringLiteral("0");
                function.modeMaster = attribute(reader, QLatin1String("ModeMaster"));
                if (!function.modeMaster.isEmpty()) {
                    // Set on the master's bytes at the mode's end; 0 until then.
                    ranges.append({working.functions.size(), function.modeMaster,
                                   dmxValueOf(attribute(reader, QLatin1String("ModeFrom")), refusals),
                                   dmxValueOf(attribute(reader, QLatin1String("ModeTo")), refusals)});
                }
                function.precedingNoFeatureStart = noFeatureStart;
                StandAlone_ChannelSet dummy;
                dummy.name = QStringLiteral("dummy");
                function.sets = {dummy, dummy};
                wheelSlots = wheels.value(attribute(reader, QLatin1String("Wheel")));
                recording = true;
            } else if (recording && isStart(reader, QLatin1String("ChannelSet"))) {
                if (!counted(1))
                    break;
                StandAlone_ChannelSet set;
                set.name = setName(attribute(reader, QLatin1String("Name")));
                if (const auto value = dmxValueOn(attribute(reader, QLatin1String("DMXFrom")), channelBytes, refusals)) {
                    set.resolution = resolutionText(channelBytes);
                    if (channelBytes == 1)
                        set.value8 = quint8(*value);
                    else
                        set.value16 = quint16(*value);
                }
                const qint64 slot = integer(attribute(reader, QLatin1String("WheelSlotIndex")));
                if (slot < 1 || slot > wheelSlots.size()) {
                    set.slotColour = QStringLiteral("grey");
                } else {
                    const Slots &chosen = wheelSlots.at(slot - 1);
                    set.slotName = chosen.name;
                    set.slotColour = chosen.colour;
                    set.slotImage = chosen.image;
                }
                function.sets.append(set);
            } else if (recording && isEnd(reader, QLatin1String("ChannelFunction"))) {
                noFeatureStart = -1;
                orderSetsByValue(function.sets, fillerSets / 2);
                StandAlone_ChannelSet dummy;
                dummy.name = QStringLiteral("dummy");
                function.sets.append(dummy);
                function.sets.append(dummy);
                working.functions.append(function);
                recording = false;
            } else if (isEnd(reader, QLatin1String("LogicalChannel"))) {
                if (!working.functions.isEmpty())
                    working.functions.last().trailingNoFeatureStart = noFeatureStart;
                // Only the first logical channel of a DMX channel is read.
                inFirstLogical = false;
            }
        }
        channelEnded();
        if (!mode.layoutFault.isEmpty())
            return mode;
    }
    for (auto it = pairs.cbegin(); it != pairs.cend(); ++it) {
        if (placedBy.value(it.key(), -1) == it.value() && placedBy.value(it.key() + 1, -1) == it.value())
            mode.fineChannels.insert(it.key(), it.key() + 1);
    }
    setModeRanges(mode.channels, waitingRanges, bytesOfName, refusals);
    return mode;
}

// Channel functions plus sets of the laid-out channels.
qint64 modeEntries(const QList<StandAlone_Channel> &channels)
{
    qint64 count = 0;
    for (const StandAlone_Channel &channel : channels) {
        count += channel.functions.size();
        for (const StandAlone_ChannelFunction &function : channel.functions)
            count += function.sets.size();
    }
    return count;
}

// The dependent entries finishChannels would make: for each channel, once per master
// name its functions give, one per other channel of that DMX channel name. Channels
// may share a name (fine bytes, layout copies, a name written twice), so this may grow
// with the square of the channels; it is counted here in one pass over the functions.
qint64 modeMasterLinks(const QList<StandAlone_Channel> &channels)
{
    QHash<QString, qint64> named;
    for (const StandAlone_Channel &channel : channels)
        ++named[channel.dmxChannelName];
    qint64 links = 0;
    for (const StandAlone_Channel &channel : channels) {
        QSet<QString> masters;
        for (const StandAlone_ChannelFunction &function : channel.functions) {
            const QString master = masterChannel(function.modeMaster);
            if (master.isEmpty() || masters.contains(master))
                continue;
            masters.insert(master);
            const qint64 others = named.value(master);
            // A channel that names its own DMX channel is not listed under itself.
            links += master == channel.dmxChannelName ? others - 1 : others;
        }
    }
    return links;
}

// The texts of set values in one reading: one shared text for each 8-bit value, where
// a function of thousands of sets would otherwise keep three texts of its own per set.
class ValueTexts
{
public:
    QString operator()(qint64 value)
    {
        if (value < 0 || value >= m_small.size())
            return QString::number(value);
        QString &text = m_small[value];
        if (text.isNull())
            text = QString::number(value);
        return text;
    }

private:
    QList<QString> m_small = QList<QString>(256);
};

// Builds the set lists, ranges and limits of one function; largest and the range of
// the function before it run along the channel.
void buildSetLists(StandAlone_ChannelFunction &function, qint32 &channelLargest, ValueTexts &texts)
{
    const QList<StandAlone_ChannelSet> &sets = function.sets;
    // Set values and centre values are kept per set here (an unnamed set holds an
    // empty text), so they stay parallel to the sets until the clean-up. Every list is
    // made at its final size at once: grown by appending, each would hold up to twice
    // the room it needs.
    QStringList values;
    QStringList centres;
    QStringList names;
    QStringList colours;
    QStringList images;
    for (QStringList *list : {&values, &centres, &names, &colours, &images})
        list->reserve(sets.size());
    qint64 offset = 0;
    qint64 previous = 0;
    qint32 smallest = -1;
    qint32 largest = 0;
    int gapStart = -1;
    for (int i = 0; i < sets.size(); ++i) {
        const StandAlone_ChannelSet &set = sets.at(i);
        if (set.name.isEmpty()) {
            values.append(QString());
            centres.append(QString());
            if (gapStart < 0) {
                gapStart = i;
                offset = 0;
                previous = 0;
            }
            continue;
        }
        names.append(set.name);
        qint64 value = previous;
        qint64 shown = 0;
        const bool measured = set.resolution == QLatin1String("1") || set.resolution == QLatin1String("2");
        if (measured) {
            value = set.resolution == QLatin1String("1") ? set.value8 : set.value16;
            smallest = smallest < 0 ? qint32(value) : qMin(smallest, qint32(value));
            largest = qMax(largest, qint32(value));
            channelLargest = qMax(channelLargest, qint32(value));
        }
        if (previous + 1 == value)
            offset = 0;
        shown = (measured ? value : set.value16) + offset;
        values.append(texts(shown));
        centres.append(texts(value));
        colours.append(set.slotColour);
        images.append(set.slotImage);
        offset = 0;
        previous = value;
        if (gapStart > 0) {
            const StandAlone_ChannelSet &before = sets.at(gapStart - 1);
            const qint64 g = set.resolution == QLatin1String("1") ? before.value8 : before.value16;
            function.gapFlag = 1;
            offset = std::abs(g - shown + 1) / 2;
        }
        gapStart = -1;
    }

    // The middle between neighbouring named sets.
    for (int i = 1; i < values.size(); ++i) {
        const QString &a = sets.at(i - 1).name;
        const QString &b = sets.at(i).name;
        if (a.isEmpty() || b.isEmpty() || a == QLatin1String("dummy") || b == QLatin1String("dummy"))
            continue;
        if (values.at(i - 1) != centres.at(i - 1))
            continue;
        const qint64 here = values.at(i - 1).toLongLong();
        const qint64 there = values.at(i).toLongLong();
        centres[i - 1] = texts(here + std::abs((1 + here - there) / 2));
    }

    // Clean-up: the unnamed sets go. Without one the sets are kept as they are, not
    // copied: a copy would hold the function's sets twice until it replaced them.
    QStringList keptValues;
    QStringList keptCentres;
    if (names.size() == sets.size()) {
        keptValues = values;
        keptCentres = centres;
    } else {
        QList<StandAlone_ChannelSet> kept;
        for (QStringList *list : {&keptValues, &keptCentres})
            list->reserve(names.size());
        kept.reserve(names.size());
        for (int i = 0; i < sets.size(); ++i) {
            if (sets.at(i).name.isEmpty())
                continue;
            kept.append(sets.at(i));
            keptValues.append(values.at(i));
            keptCentres.append(centres.at(i));
        }
        function.sets = kept;
    }
    values.clear();
    centres.clear();
    function.setNames = names;
    function.setValues = keptValues;
    function.setCentreValues = keptCentres;
    function.setColours = colours;
    function.setImages = images;

    function.pairedValues = {QStringLiteral("0"), QStringLiteral("0")};
    function.pairedValues.reserve(2 * keptValues.size());
    for (int i = 2; i < keptValues.size() - 2 && keptValues.size() == keptCentres.size(); ++i)
        function.pairedValues << keptValues.at(i) << keptCentres.at(i);
    function.pairedValues << QStringLiteral("0") << QStringLiteral("0");

    function.rangeStart = smallest;
    function.provisionalRangeEnd =
        function.precedingNoFeatureStart > 0 ? function.precedingNoFeatureStart - 1 : largest;
}

qint32 fullRange(const StandAlone_ChannelFunction &function)
{
    return function.sets.size() > 2 && function.sets.at(2).resolution == QLatin1String("1") ? 255 : 65535;
}

// The ranges above run each function to the one listed after it. A channel whose
// functions are listed out of the order of their values has each one of them run to
// the value before the next one up instead, the highest to the channel's end: written
// the other way round, the first would run over the second's values, or end before it
// begins. Functions without a set value keep their range; so does a channel listed in
// order.
void endOutOfOrderRanges(QList<StandAlone_ChannelFunction> &functions)
{
    QList<qint32> starts;
    for (const StandAlone_ChannelFunction &function : std::as_const(functions)) {
        if (function.rangeStart >= 0)
            starts.append(function.rangeStart);
    }
    if (std::is_sorted(starts.cbegin(), starts.cend()))
        return;
    std::sort(starts.begin(), starts.end());
    for (StandAlone_ChannelFunction &function : functions) {
        if (function.rangeStart < 0)
            continue;
        const auto above = std::upper_bound(starts.cbegin(), starts.cend(), function.rangeStart);
        const qint32 last = above == starts.cend() ? fullRange(function) : *above - 1;
        if (function.rangeEnd < function.rangeStart || function.rangeEnd > last)
            function.rangeEnd = last;
    }
}

// Set lists and ranges of one channel's functions; returns the largest set value.
qint32 finishFunctions(QList<StandAlone_ChannelFunction> &functions, ValueTexts &texts)
{
    qint32 channelLargest = 0;
    const qsizetype functionCount = functions.size();
    for (qsizetype k = 0; k < functionCount; ++k) {
        StandAlone_ChannelFunction &function = functions[k];
        buildSetLists(function, channelLargest, texts);
        if (k >= 1) {
            StandAlone_ChannelFunction &before = functions[k - 1];
            if (function.precedingNoFeatureStart > 0) {
                before.rangeEnd = function.precedingNoFeatureStart - 1;
            } else if (before.sets.size() > 2) {
                if (function.rangeStart < 0)
                    // No measured set to end at: the function before keeps its own end.
                    before.rangeEnd = before.provisionalRangeEnd;
                else if (function.rangeStart != 0)
                    before.rangeEnd = std::abs(function.rangeStart - 1);
                else
                    before.rangeEnd = fullRange(before);
            }
        }
        if (k == functionCount - 1) {
            if (function.trailingNoFeatureStart != -1 && function.trailingNoFeatureStart != 0) {
                function.rangeEnd = function.trailingNoFeatureStart - 1;
            } else if (function.sets.size() <= 2) {
                function.rangeEnd = function.provisionalRangeEnd;
            } else {
                const QString &resolution = function.sets.at(2).resolution;
                if (resolution == QLatin1String("1"))
                    function.rangeEnd = 255;
                else if (resolution == QLatin1String("2"))
                    function.rangeEnd = 65535;
                else
                    function.rangeEnd = function.provisionalRangeEnd;
            }
        }
    }
    endOutOfOrderRanges(functions);
    return channelLargest;
}

// Function names, initial function, mode-master links, set lists and ranges.
void finishChannels(GdtfLinkInfo &area)
{
    QList<StandAlone_Channel> &channels = area.channels;
    // Channels by their DMX channel name, for the mode-master links.
    QHash<QString, QList<int>> byDmxName;
    ValueTexts texts;
    for (int j = 0; j < channels.size(); ++j)
        byDmxName[channels.at(j).dmxChannelName].append(j);
    // A channel's copies (the fine byte, the channels filled in before it, its places on
    // geometry references) share its functions as read. They are finished once and the
    // copies share the finished functions: a function of a thousand sets on channel 300
    // would otherwise hold its set lists 300 times over. Each entry keeps the functions
    // as read, so no other channel's functions can come to lie at its address.
    struct Finished
    {
        QList<StandAlone_ChannelFunction> read;
        QList<StandAlone_ChannelFunction> done;
        qint32 largest = 0;
    };
    QHash<const StandAlone_ChannelFunction *, Finished> shared;
    for (int c = 0; c < channels.size(); ++c) {
        area.channelNames.append(channels.at(c).channelName);
        const QList<StandAlone_ChannelFunction> &functions = channels.at(c).functions;
        // Each master name links once per channel: more functions naming it change nothing.
        QSet<QString> mastersLinked;
        for (int k = 0; k < functions.size(); ++k) {
            const QString master = masterChannel(functions.at(k).modeMaster);
            if (master.isEmpty() || mastersLinked.contains(master))
                continue;
            mastersLinked.insert(master);
            for (const int j : byDmxName.value(master)) {
                if (j == c)
                    continue;
                // A channel is listed once under its master, however many of its
                // functions name it.
                QStringList &dependents = channels[j].dependentChannels;
                if (dependents.isEmpty() || dependents.constLast() != QString::number(c))
                    dependents.append(QString::number(c));
                area.modeDependentChannels.insert(c, j);
                area.modeMasterChannels.insert(j, c);
                channels[c].modeMasterChannelIndex = j;
            }
        }
        StandAlone_Channel &channel = channels[c];
        for (int k = 0; k < channel.functions.size(); ++k) {
            const StandAlone_ChannelFunction &function = channel.functions.at(k);
            channel.functionNames.append(function.name);
            if (function.name == channel.initialFunctionName) {
                channel.initialFunctionIndex = k;
                channel.value = function.defaultValue;
            }
        }
        qint32 largest = 0;
        if (channel.functions.isDetached()) {
            largest = finishFunctions(channel.functions, texts);
        } else {
            auto found = shared.constFind(channel.functions.constData());
            if (found == shared.constEnd()) {
                Finished finished{channel.functions, channel.functions, 0};
                finished.largest = finishFunctions(finished.done, texts);
                found = shared.insert(channel.functions.constData(), finished);
            }
            channel.functions = found->done;
            largest = found->largest;
        }
        channel.minimumValue = 0;
        channel.maximumValue = largest <= 255 ? largest : 65535;
    }
}

// ---- reading a whole description for the viewer ----

struct ViewEntry
{
    QString number;
    QString name;
    qint64 highestSlot = 0;  // the highest slot of all its bytes, where it is laid out
};

// The references each channel geometry is laid out on, per mode geometry, kept over
// one reading: modes that share a geometry (most do) read its references once, so a
// file of many modes over many references costs what it declares, not their product.
using LayoutCache = QHash<QString, ReferenceLayout>;

// cost counts the channel positions laid out on geometry references, and their names,
// over the whole reading; past its limits the reading ends with an error.
void readViewMode(QXmlStreamReader &reader, GdtfDescriptionReader::ViewReading &result, LayoutCost &cost,
                  LayoutCache &layouts, const GdtfLimits &limits, GdtfRefusalLog &refusals)
{
    gdtfModelViewStruct &view = result.view;
    const QString name = attribute(reader, QLatin1String("Name"));
    const QString description = attribute(reader, QLatin1String("Description"));
    const QString geometry = attribute(reader, QLatin1String("Geometry"));
    view.modeNames.append(name);
    view.modeDescriptions.append(description);
    result.modeDescriptions.insert(name.toUpper(), description);
    view.modeGeometries.insert(name.toUpper(), geometry);

    auto layout = layouts.find(geometry);
    if (layout == layouts.end())
        layout = layouts.insert(geometry, ReferenceLayout(result.geometries, geometry, limits));
    QMap<qint64, ViewEntry> entries;
    auto padded = [](qint64 key) { return QStringLiteral("%1").arg(key, 3, 10, QLatin1Char('0')); };
    while (nextDmxChannel(reader)) {
        const QString offsetText = attribute(reader, QLatin1String("Offset"));
        const DmxOffsets offsets = dmxOffsets(reader, offsetText, limits);
        if (reader.hasError())
            break;
        const QString channelGeometry = attribute(reader, QLatin1String("Geometry"));
        if (isVirtualOffset(offsetText)) {
            skipElement(reader);
            continue;
        }
        const QString dmxBreak = attribute(reader, QLatin1String("DMXBreak"));
        if (!onFirstBreak(dmxBreak)) {
            refusals.refuse(otherBreakChannels, shortenedText(offsetText) + QStringLiteral(" on break ")
                                                    + shortenedText(dmxBreak) + QStringLiteral(" in mode ")
                                                    + shortenedText(name));
            skipElement(reader);
            continue;
        }
        QString original;
        QString logical;
        bool named = false;
        while (more(reader)) {
            next(reader);
            if (isEnd(reader, QLatin1String("DMXChannel")))
                break;
            if (!named && isStart(reader, QLatin1String("LogicalChannel")) && logical.isEmpty()) {
                logical = attribute(reader, QLatin1String("Attribute"));
            } else if (!named && isStart(reader, QLatin1String("ChannelFunction"))) {
                original = attribute(reader, QLatin1String("OriginalAttribute"));
                // Many files leave the original attribute empty; the logical channel's
                // attribute ("Pan", "ColorSub_C") then names the channel.
                if (original.isEmpty())
                    original = logical;
                named = true;
            }
        }
        // A channel without functions is named by its logical channel.
        if (!named)
            original = logical;
        if (!offsets.valid) {
            refusals.refuse(refusedOffsets, shortenedText(offsetText) + QStringLiteral(" in mode ") + shortenedText(name));
            continue;
        }
        const qint64 coarse = offsets.coarse.toLongLong();
        // Its bytes lie where its coarse one lies, in the order the file gives them.
        const qint64 above = offsets.highest - coarse;
        const ReferencePlaces *found =
            layout->places(channelGeometry, isOverwrite(dmxBreak), &result.referenceEntriesRead);
        if (!found) {
            entries.insert(coarse, {padded(coarse), original, coarse + above});
            continue;
        }
        if (!found->elsewhere.isEmpty()) {
            const auto &[reference, otherBreak] = found->elsewhere.constFirst();
            refusals.refuse(otherBreakChannels,
                            shortenedText(offsetText) + QStringLiteral(" on break ") + otherBreak
                                + QStringLiteral(" of reference ") + shortenedText(reference)
                                + QStringLiteral(" in mode ") + shortenedText(name),
                            found->elsewhere.size());
        }
        for (const auto &[reference, offset] : found->kept) {
            QString fault;
            if (!cost.add(original.size(), reference.size(), limits, fault)) {
                reader.raiseError(fault);
                break;
            }
            const qint64 key = coarse - 1 + offset;
            if (!isSlotOffset(key)) {
                refusals.refuse(refusedPositions, reference + QStringLiteral(" at channel ") + QString::number(key));
                continue;
            }
            entries.insert(key, {padded(key), original + QLatin1Char(' ') + reference, key + above});
        }
    }
    QStringList numbers;
    QStringList names;
    qint64 count = 0;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        numbers.append(it->number);
        names.append(it->name);
        count = qMax(count, it->highestSlot);
    }
    if (!entries.isEmpty())
        count = qMax(count, entries.lastKey());
    view.channelNumbers.insert(name, numbers);
    view.channelNames.insert(name, names);
    view.channelCounts.append(qint32(count));
}

// "%1: %2 %3ch" for the first modeCount modes, names sorted.
QStringList modeLabels(const gdtfModelViewStruct &view, qsizetype modeCount)
{
    const QStringList read = view.modeNames.mid(0, modeCount);
    QHash<QString, qsizetype> firstAt;
    for (qsizetype i = 0; i < read.size(); ++i) {
        if (!firstAt.contains(read.at(i)))
            firstAt.insert(read.at(i), i);
    }
    QStringList sorted = read;
    sorted.sort();
    QStringList labels;
    for (int i = 0; i < sorted.size(); ++i) {
        const qsizetype at = firstAt.value(sorted.at(i));
        const qint32 count = at < view.channelCounts.size() ? view.channelCounts.at(at) : 0;
        labels.append(QStringLiteral("%1: %2 %3ch").arg(i).arg(sorted.at(i)).arg(count));
    }
    return labels;
}

}  // namespace GdtfDescriptionReaderDetail

std::optional<quint16> GdtfDescriptionReader::deviceModelNumber(const QString &text)
{
    using namespace GdtfDescriptionReaderDetail;
    bool ok = false;
    const qulonglong value = text.trimmed().toULongLong(&ok, 0);
    if (!ok || value == 0 || value > 0xFFFF)
        return std::nullopt;
    return quint16(value);
}

std::optional<GdtfDescriptionReader::DmxValue> GdtfDescriptionReader::readDmxValue(QStringView text, QString *fault)
{
    const auto refuse = [fault](const QString &why) -> std::optional<DmxValue> {
        if (fault)
            *fault = why;
        return std::nullopt;
    };
    if (fault)
        fault->clear();
    const qsizetype slash = text.indexOf(QLatin1Char('/'));
    if (slash < 0 || text.indexOf(QLatin1Char('/'), slash + 1) >= 0)
        return std::nullopt;
    const QStringView valueText = text.left(slash);
    QStringView bytesText = text.mid(slash + 1);
    const bool shifting = bytesText.endsWith(QLatin1Char('s'));
    if (shifting)
        bytesText.chop(1);
    // Digits only: a sign, blanks or a base prefix make no DMX value.
    const auto digits = [](QStringView part) {
        return !part.isEmpty()
               && std::all_of(part.begin(), part.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    };
    if (!digits(bytesText))
        return refuse(QStringLiteral("byte count is not a number"));
    bool bytesRead = false;
    const qulonglong bytes = bytesText.toULongLong(&bytesRead);
    if (!bytesRead || bytes < 1 || bytes > maxDmxValueBytes)
        return refuse(QStringLiteral("byte count is not 1 to %1").arg(maxDmxValueBytes));
    if (valueText.startsWith(QLatin1Char('-')))
        return refuse(QStringLiteral("negative"));
    if (!digits(valueText))
        return refuse(QStringLiteral("value is not a number"));
    // A text past 64 bits does not read at all: it fits in no byte count either.
    bool valueRead = false;
    const qulonglong value = valueText.toULongLong(&valueRead);
    if (!valueRead || value >= (quint64(1) << (8 * bytes)))
        return refuse(QStringLiteral("%1 does not fit in %2 byte%3")
                          .arg(shortenedText(valueText.toString()))
                          .arg(bytes)
                          .arg(bytes == 1 ? QString() : QStringLiteral("s")));
    return DmxValue{quint32(value), int(bytes), shifting};
}

quint32 GdtfDescriptionReader::dmxValueOnChannel(const DmxValue &value, int channelBytes)
{
    const int from = std::clamp(value.bytes, 1, maxDmxValueBytes);
    const int to = std::clamp(channelBytes, 1, maxDmxValueBytes);
    if (to <= from)
        return quint32(quint64(value.value) >> (8 * (from - to)));
    quint64 result = value.value;
    for (int k = 0; k < to - from; ++k) {
        // Mirrored: the value's own bytes again, from its top, as often as they fit.
        const int byte = from - 1 - k % from;
        result = (result << 8) | (value.shifting ? 0 : (quint64(value.value) >> (8 * byte)) & 0xFF);
    }
    return quint32(result);
}

GdtfGeometryMaps GdtfDescriptionReader::readGeometries(QXmlStreamReader &reader, const GdtfLimits &limits,
                                                        GdtfRefusalLog *refusals)
{
    using namespace GdtfDescriptionReaderDetail;
    std::optional<GdtfRefusalLog> own;
    if (!refusals)
        refusals = &own.emplace(QStringLiteral("geometries of a description"));
    GdtfGeometryMaps maps;
    QStringList open;
    QString reference;
    // Whether the reference being read has a break on the fixture's first DMX input,
    // and whether it has one on another.
    bool referenceOnFirst = false;
    bool referenceOnOther = false;
    // Whether it has given its channels of the first break their offset.
    bool referenceOffsetSet = false;
    int references = 0;
    int geometries = 0;
    qint64 links = 0;
    // Every reference is filed under each open geometry above it, so the maps grow by
    // depth x references: both are capped, and so is their product.
    auto linked = [&]() {
        links += open.size();
        if (links <= limits.maxGeometryLinks)
            return true;
        reader.raiseError(QStringLiteral("more than %1 geometry reference links").arg(limits.maxGeometryLinks));
        return false;
    };
    while (more(reader)) {
        next(reader);
        if (reader.isStartElement()) {
            if (isGeometryKind(reader.name())) {
                if (open.size() >= limits.maxGeometryDepth) {
                    reader.raiseError(QStringLiteral("geometries nested deeper than %1").arg(limits.maxGeometryDepth));
                    break;
                }
                if (++geometries > limits.maxGeometries) {
                    reader.raiseError(QStringLiteral("more than %1 geometries").arg(limits.maxGeometries));
                    break;
                }
                const QString name = attribute(reader, QLatin1String("Name"));
                maps.appendGeometry(name, open.isEmpty() ? QString() : open.constLast());
                open.append(name);
            } else if (reader.name() == QLatin1String("GeometryReference")) {
                if (++references > limits.maxGeometryReferences) {
                    reader.raiseError(
                        QStringLiteral("more than %1 geometry references").arg(limits.maxGeometryReferences));
                    break;
                }
                if (!linked())
                    break;
                reference = attribute(reader, QLatin1String("Name"));
                referenceOnFirst = false;
                referenceOnOther = false;
                referenceOffsetSet = false;
                const QString referenced = attribute(reader, QLatin1String("Geometry"));
                for (const QString &geometry : std::as_const(open))
                    maps.appendGeometryRef(geometry, referenced, reference);
            } else if (reader.name() == QLatin1String("Break") && !reference.isEmpty()) {
                // A reference gives an offset per DMX break its geometry's channels are
                // on, and its last break is the one of its "Overwrite" channels; the
                // mode's slots are those of the first break.
                const QString dmxBreak = attribute(reader, QLatin1String("DMXBreak"));
                const qint64 offset = integer(attribute(reader, QLatin1String("DMXOffset")));
                maps.overwriteBreaks.insert(reference, qMakePair(shortenedText(dmxBreak),
                                                                 isSlotOffset(offset) ? qint32(offset) : 0));
                if (!onFirstBreak(dmxBreak)) {
                    referenceOnOther = true;
                    continue;
                }
                referenceOnFirst = true;
                if (!isSlotOffset(offset)) {
                    refusals->refuse(refusedBreaks, shortenedText(attribute(reader, QLatin1String("DMXOffset")))
                                                        + QStringLiteral(" of reference ") + shortenedText(reference));
                    continue;
                }
                // The channels of the first break lie at its first break: a later one of
                // the same number is the reference's break for its "Overwrite" channels.
                if (referenceOffsetSet)
                    continue;
                if (!linked())
                    break;
                referenceOffsetSet = true;
                for (const QString &geometry : std::as_const(open))
                    maps.appendGeometryRefOffset(geometry, reference, qint32(offset));
            }
        } else if (reader.isEndElement()) {
            if (reader.name() == QLatin1String("Geometries"))
                break;
            if (isGeometryKind(reader.name()) && !open.isEmpty())
                open.removeLast();
            else if (reader.name() == QLatin1String("GeometryReference")) {
                if (referenceOnOther && !referenceOnFirst && !reference.isEmpty()) {
                    maps.onOtherBreaks.insert(reference);
                    refusals->refuse(otherBreakReferences, shortenedText(reference));
                }
                reference.clear();
            }
        }
    }
    return maps;
}

Slots GdtfDescriptionReader::readWheelSlot(QXmlStreamReader &reader, const QString &folder)
{
    using namespace GdtfDescriptionReaderDetail;
    Slots slot;
    slot.name = attribute(reader, QLatin1String("Name"));
    slot.colour = GdtfColour::fromAttribute(attribute(reader, QLatin1String("Color")));
    const QString media = attribute(reader, QLatin1String("MediaFileName"));
    // The name is only ever a plain file name inside the folder's "wheels".
    if (!media.isEmpty() && !media.contains(QLatin1Char('/')) && !media.contains(QLatin1Char('\\'))
        && !media.contains(QLatin1String("..")) && !media.contains(QChar(0)))
        slot.image = fileUrl(folder + QStringLiteral("/wheels/") + media + QStringLiteral(".png"));
    return slot;
}

QString GdtfDescriptionReader::modeText(const QString &personalityDescription)
{
    return personalityDescription.toUpper().remove(QLatin1String(" MODE"));
}

qint64 GdtfDescriptionReader::dmxModeReadings()
{
    return GdtfDescriptionReaderDetail::dmxModeReadingCount.load(std::memory_order_relaxed);
}

GdtfDescriptionReader::DmxReading GdtfDescriptionReader::readDmxMode(const QString &folder, int personality,
                                                                     const QStringList &personalityDescriptions,
                                                                     const GdtfLimits &limits)
{
    using namespace GdtfDescriptionReaderDetail;
    DmxReading result;
    result.area.gdtfFolder = folder;
    QFile file(folder + QLatin1Char('/') + descriptionFile);
    if (!openDescription(file, limits, result.error, "ExtractGDTFDMX::File not exists "))
        return result;
    if (personality < 1 || personality > personalityDescriptions.size()) {
        result.error = QStringLiteral("ExtractGDTFDMX: invalid currentPersonality %1 size %2")
                           .arg(personality)
                           .arg(personalityDescriptions.size());
        LOG_INFO("ExtractGDTFDMX: invalid currentPersonality ", personality, " size ", personalityDescriptions.size());
        return result;
    }
    const QString modeText = GdtfDescriptionReader::modeText(personalityDescriptions.at(personality - 1));

    dmxModeReadingCount.fetch_add(1, std::memory_order_relaxed);
    QXmlStreamReader reader(&file);
    GdtfRefusalLog refusals(file.fileName());
    WheelMap wheels;
    WheelCount wheelCount;
    ModeReading mode;
    while (more(reader)) {
        next(reader);
        if (!reader.isStartElement())
            continue;
        if (reader.name() == QLatin1String("Wheel")) {
            addWheel(wheels, readWheel(reader, folder, wheelCount, limits, refusals));
        } else if (reader.name() == QLatin1String("Geometries")) {
            result.geometries = readGeometries(reader, limits, &refusals);
        } else if (reader.name() == QLatin1String("DMXMode")
                   && GdtfDescriptionReader::modeText(attribute(reader, QLatin1String("Name"))) == modeText) {
            result.modeFound = true;
            result.area.modeGeometry = attribute(reader, QLatin1String("Geometry"));
            mode = readModeChannels(reader, wheels, result.geometries, result.area.modeGeometry, limits, refusals);
            break;
        }
    }
    if (reader.hasError()) {
        result.error = reader.errorString();
        LOG_INFO("Error parsing XML in GDTFDMX: ", LineText::escaped(reader.errorString()), " in ",
                 LineText::escaped(file.fileName()));
    }

    if (!mode.layoutFault.isEmpty()) {
        result.error = mode.layoutFault;
        LOG_INFO("ExtractGDTFDMX: ", LineText::escaped(result.error));
        return result;
    }
    // A mode cut at the limit is refused whole, as one that passes it once laid out.
    if (mode.channels.isEmpty() || mode.overLimit)
        return result;
    result.area.fineChannels = mode.fineChannels;
    result.area.channels = mode.channels;
    mode = {};
    // The laid-out channels share their lists until they are finished; a mode whose
    // copies would hold more than the limit is refused before they are.
    if (modeEntries(result.area.channels) > limits.maxModeEntries) {
        result.error = QStringLiteral("more than %1 channel functions and sets in one mode").arg(limits.maxModeEntries);
        LOG_INFO("ExtractGDTFDMX: ", LineText::escaped(result.error));
        result.area.channels.clear();
        return result;
    }
    if (modeMasterLinks(result.area.channels) > limits.maxModeMasterLinks) {
        result.error = QStringLiteral("more than %1 mode master links in one mode").arg(limits.maxModeMasterLinks);
        LOG_INFO("ExtractGDTFDMX: ", LineText::escaped(result.error));
        result.area.channels.clear();
        return result;
    }
    // Available only when channels are left after the references were laid out.
    result.area.gdtfAvailable = result.area.channels.isEmpty() ? 0 : 1;
    finishChannels(result.area);
    return result;
}

GdtfDescriptionReader::ViewReading GdtfDescriptionReader::readView(const QString &folder, const QString &name,
                                                                   const GdtfLimits &limits)
{
    using namespace GdtfDescriptionReaderDetail;
    ViewReading result;
    result.view.name = name;
    if (!QFileInfo(folder).isDir()) {
        result.error = QStringLiteral("ExtractGDTF_View::File not exists ") + folder;
        LOG_INFO("ExtractGDTF_View::File not exists ", LineText::escaped(folder));
        return result;
    }
    QFile file(folder + QLatin1Char('/') + descriptionFile);
    GdtfRefusalLog refusals(file.fileName());
    const QStringList files = QDir(folder).entryList(QDir::Files);
    result.view.topImage = thumbnailUrl(folder, files, QStringLiteral("thumbnail.png"), false, limits, refusals);
    result.view.bottomImage = thumbnailUrl(folder, files, QStringLiteral("thumbnail.svg"), true, limits, refusals);

    // Read only from the top of the file: what the user is told names what is wrong
    // with the file, not a path of the program's work folder.
    if (!QFileInfo(file.fileName()).isFile()) {
        result.error = QStringLiteral("no description.xml at the top of the file");
        LOG_INFO("GDTF file without a description: ", LineText::escaped(file.fileName()));
        return result;
    }
    if (!openDescription(file, limits, result.error, "XML File not exists "))
        return result;

    QXmlStreamReader reader(&file);
    gdtfModelViewStruct &view = result.view;
    // The labels name the modes read up to the (last) FTRDM element.
    qsizetype modesAtRdm = 0;
    LayoutCost cost;
    LayoutCache layouts;
    WheelCount wheelCount;
    RdmEntries rdmEntries;
    while (more(reader)) {
        next(reader);
        if (!reader.isStartElement())
            continue;
        if (reader.name() == QLatin1String("FixtureType")) {
            result.fixtureTypeName = attribute(reader, QLatin1String("Name"));
            result.fixtureTypeLongName = attribute(reader, QLatin1String("LongName"));
        } else if (reader.name() == QLatin1String("Wheel")) {
            const Wheel wheel = readWheel(reader, folder, wheelCount, limits, refusals);
            QStringList names;
            QStringList images;
            QStringList colours;
            for (const Slots &slot : wheel.slotList) {
                names.append(slot.name);
                images.append(slot.image);
                colours.append(slot.colour);
            }
            view.wheelNames.append(wheel.name);
            view.wheelSlotNames.append(names);
            view.wheelSlotImages.append(images);
            view.wheelSlotColours.append(colours);
        } else if (reader.name() == QLatin1String("Geometries")) {
            result.geometries = readGeometries(reader, limits, &refusals);
            // What was laid out on the geometries read before no longer holds.
            layouts.clear();
        } else if (reader.name() == QLatin1String("DMXMode")) {
            if (view.modeNames.size() >= limits.maxDmxModes) {
                reader.raiseError(QStringLiteral("more than %1 DMX modes").arg(limits.maxDmxModes));
                break;
            }
            readViewMode(reader, result, cost, layouts, limits, refusals);
        } else if (reader.name() == QLatin1String("FTRDM")) {
            if (!rdmEntries.first(reader))
                continue;
            if (rdmEntries.count() > limits.maxRdmEntries) {
                reader.raiseError(rdmEntriesError(limits));
                break;
            }
            result.hasRdm = true;
            result.manufacturerId = attribute(reader, QLatin1String("ManufacturerID"));
            view.deviceModel = attribute(reader, QLatin1String("DeviceModelID"));
            modesAtRdm = view.modeNames.size();
        }
    }
    rdmEntries.logRepeats(file.fileName());
    if (result.hasRdm)
        result.modeLabels = modeLabels(view, modesAtRdm);
    if (reader.hasError()) {
        result.error = reader.errorString();
        LOG_INFO("Error parsing XML in Extract View: ", LineText::escaped(reader.errorString()), " in ",
                 LineText::escaped(file.fileName()));
    }
    // A reading that stopped is told by its error; one that went to the end says what
    // it left out of the file on its way.
    if (result.error.isEmpty())
        result.leftOut = refusals.summary();
    return result;
}

QList<GdtfDescriptionReader::RdmLink> GdtfDescriptionReader::readRdmLinks(const QString &descriptionPath,
                                                                          const GdtfLimits &limits)
{
    using namespace GdtfDescriptionReaderDetail;
    QList<RdmLink> links;
    if (!descriptionPath.endsWith(QLatin1Char('/') + descriptionFile)) {
        LOG_INFO(" Path error, It not contains description file:", LineText::escaped(descriptionPath));
        return links;
    }
    QFile file(descriptionPath);
    QString error;
    if (!openDescription(file, limits, error, "File not exists "))
        return links;
    constexpr quint16 makerId = 0x7FF4;
    // A reader of its own per file: an error in one file never stops the next.
    QXmlStreamReader reader(&file);
    RdmEntries seen;
    while (more(reader)) {
        next(reader);
        if (!isStart(reader, QLatin1String("FTRDM")) || !seen.first(reader))
            continue;
        // Linked to none: the reading of the whole description refuses the file as well.
        if (seen.count() > limits.maxRdmEntries) {
            LOG_WARN("GDTF description not linked, ", rdmEntriesError(limits), ": ", LineText::escaped(descriptionPath));
            return {};
        }
        if (deviceModelNumber(attribute(reader, QLatin1String("ManufacturerID"))) != makerId)
            continue;
        const QString text = attribute(reader, QLatin1String("DeviceModelID"));
        if (const auto model = deviceModelNumber(text))
            links.append({text, *model});
    }
    seen.logRepeats(descriptionPath);
    if (reader.hasError())
        LOG_INFO("Error parsing XML in LinkGDTF: ", LineText::escaped(reader.errorString()), " in ",
                 LineText::escaped(descriptionPath));
    return links;
}
