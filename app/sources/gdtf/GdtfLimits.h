#pragma once

#include <QtGlobal>

// Bounds for reading an untrusted GDTF archive and its description. The archive
// sizes are counted while inflating, never taken from the archive's own headers.
struct GdtfLimits
{
    // Entries (files and folders) one archive may hold.
    qint64 maxEntries = 4096;
    // Folders one entry's name may nest in. Fixtures keep their files a level or two
    // down; a name of tens of thousands of levels would have the unpacking look at and
    // make as many folders, each by a longer path, for every entry.
    int maxEntryDepth = 32;
    // Bytes any one entry may inflate to.
    qint64 maxEntryBytes = qint64(256) * 1024 * 1024;
    // Bytes all entries together may inflate to.
    qint64 maxTotalBytes = qint64(1024) * 1024 * 1024;
    // Bytes all entries together may inflate to beyond the allowance, per byte of the
    // archive itself. Deflate packs runs of one byte a thousandfold, so an archive of a
    // megabyte could otherwise have a gigabyte written before the total cap refused it;
    // what fixtures hold (pictures and models that barely shrink, description text that
    // packs a few dozen times) stays far below this.
    qint64 maxInflationRatio = 100;
    // Bytes any archive may inflate to, whatever its size: room for a description and
    // pictures that pack far better than the ratio.
    qint64 inflationAllowanceBytes = qint64(64) * 1024 * 1024;
    // Bytes "description.xml" may have, in the archive and when it is read. An import
    // parses it whole twice (the view, the device-model links) and a cloud check once
    // more, some 25 ms a megabyte each; one element repeated deflates a thousandfold,
    // so at 64 MB an archive of 64 kB took seconds. Real descriptions are some
    // megabytes at most.
    qint64 maxDescriptionBytes = qint64(16) * 1024 * 1024;
    // Bytes a picture the page shows (a thumbnail, a wheel slot's picture) may have, and
    // pixels it may declare: the page decodes a picture whole before it scales it into
    // its box, so a small file declaring a huge picture costs the decoder's whole
    // allowance (128 MB) and seconds of work each time it is shown. Real thumbnails are
    // a few hundred kilobytes and a few hundred pixels wide, slot pictures smaller.
    qint64 maxThumbnailBytes = qint64(16) * 1024 * 1024;
    qint64 maxThumbnailPixels = qint64(4096) * 4096;

    // What one description may declare. Real fixtures stay far below these (a few
    // levels of geometry, a few thousand pixel references, a few dozen modes); the
    // caps keep a hostile file from costing more than a small multiple of its size.
    // Geometry nesting depth.
    int maxGeometryDepth = 64;
    // Geometries of every kind ("Geometry", "Axis", "Beam", "Display" …). Each is filed
    // in both geometry maps, a few hundred bytes for a tag of two dozen; real fixtures
    // have some dozens, a pixel-mapped one some thousands.
    int maxGeometries = 20000;
    // "GeometryReference" elements.
    int maxGeometryReferences = 20000;
    // References filed under their enclosing geometries (each reference counts once
    // per open geometry above it).
    int maxGeometryLinks = 200000;
    // Parts of one DMX channel's "Offset", its coarse byte and the finer ones: a value
    // takes at most four bytes.
    int maxOffsetParts = 64;
    // "DMXMode" elements.
    int maxDmxModes = 1024;
    // "Wheel" elements, and "Slot" elements of all wheels together. A slot is kept
    // with its name, colour and image address, some hundreds of bytes for a tag of a
    // few dozen: without a cap a description of nothing but slots would cost twenty
    // times its size. Real fixtures have a few dozen wheels of a few hundred slots.
    int maxWheels = 1024;
    int maxWheelSlots = 20000;
    // Channel functions plus channel sets of one DMX mode, as read and after the
    // channels were laid out on their geometry references. Each function counts with
    // the four filler sets it is kept with.
    qint64 maxModeEntries = 300000;
    // Channel positions laid out on geometry references in one reading: a channel on a
    // repeated geometry takes one position per reference offset (up to 512), so without
    // a cap a few hundred kilobytes of channels on such a geometry would cost hundreds
    // of times their size. Real descriptions lay out a few thousand.
    qint64 maxReferencePlacements = 250000;
    // Characters of the names those positions take, over one reading: each is named
    // after its channel and its reference, and both names are as long as the file
    // makes them, so one long name on hundreds of references, or long reference names
    // under many modes, would be copied hundreds of times. Real names are a few dozen
    // characters, some hundred thousand in all.
    qint64 maxReferenceNameCharacters = qint64(4) * 1024 * 1024;
    // Channels listed under their mode masters in one mode: each channel is listed once
    // under every channel of the DMX channel name its functions give as mode master.
    // Names are shared by a channel's fine byte and its copies on geometry references,
    // so a real mode makes a few thousand links at most; a file that gives one name to
    // thousands of channels would make millions.
    qint64 maxModeMasterLinks = 200000;
    // RDM entries (FTRDM elements) of one description, each a maker and device model it
    // stands for. A fixture type is one device model or a few; a description that claimed
    // thousands would have the fixtures of every one of them linked to it, and the
    // library would keep a link per model. One past the cap is refused whole: its
    // reading ends with an error and it is linked to none.
    int maxRdmEntries = 256;
};
