// GDTF reading and unpacking on a generated 5 MB description:
// - both description readers (one DMX mode, the whole viewer reading) against a bare
//   QXmlStreamReader pass over the same file: the ratio is the readers' own cost;
// - unpacking the description's archive against inflating the same bytes with zlib
//   in memory: the ratio is the archive checks and the file system on top of zlib;
// - the viewer reading of 300 small converted folders, as a library load does, and
//   the library's own load of the same folders (reading plus building the library
//   by range, fixture and version, and the first selection);
// - the view maps of n folders that all describe one device model: each filed, read
//   again, then dropped in reading order. The time per folder should stay flat as n
//   grows (the complexity fit reads N or NlgN, never N^2);
// - the viewer reading of a wheel of 20,000 slots (the cap) that name n pictures, each
//   in the folder: every picture is checked before it is offered, once however many
//   slots name it, so the time follows the slots plus the pictures (fit N);
// - the link reading of a description that lists one RDM entry n times: the repeats
//   are left out and logged once, so the time per entry stays flat (fit N);
// - the link reading and the viewer reading of a description that lists n distinct
//   RDM device models: past the cap on them both stop and refuse it; what is left is
//   the check of the file's shape before it is parsed, so the time follows the file
//   (fit N; 4 ms a thousand entries, sanitized, on a loaded machine);
// - the viewer reading of n modes, each of one channel on a geometry that 512
//   references of n-character names repeat: every position takes a name of its own,
//   so without a bound the names laid out would grow with n squared; the reading
//   stops at the cap on their characters, so the time follows the file (fit N).

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <zlib.h>

#include "GdtfBuilder.h"
#include "gdtf/GdtfDescriptionReader.h"
#include "gdtf/GdtfLibrary.h"
#include "gdtf/GdtfArchive.h"
#include "gdtf/GdtfViewMaps.h"

namespace {
QByteArray generatedDescription(qint64 targetBytes, int *modes)
{
    QByteArray wheels = "<Wheels>";
    for (int w = 0; w < 4; ++w) {
        wheels += "<Wheel Name=\"Wheel" + QByteArray::number(w) + "\">";
        for (int s = 0; s < 12; ++s)
            wheels += "<Slot Name=\"Slot" + QByteArray::number(s) + "\" Color=\"0.3127,0.3290,100\" MediaFileName=\"s"
                      + QByteArray::number(s) + "\"/>";
        wheels += "</Wheel>";
    }
    wheels += "</Wheels>";
    QByteArray geometries = "<Geometries><Geometry Name=\"Base\">";
    for (int c = 1; c <= 16; ++c)
        geometries += "<GeometryReference Name=\"Cell" + QByteArray::number(c)
                      + "\" Geometry=\"Cell\"><Break DMXOffset=\"" + QByteArray::number(c * 4) + "\" DMXBreak=\"1\"/>"
                      + "</GeometryReference>";
    geometries += "</Geometry><Geometry Name=\"Cell\"/></Geometries>";

    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GDTF DataVersion=\"1.1\"><FixtureType Name=\"Bench\">"
                     + wheels + geometries + "<DMXModes>";
    int count = 0;
    while (xml.size() < targetBytes) {
        xml += "<DMXMode Name=\"Mode" + QByteArray::number(count) + "\" Geometry=\"Base\"><DMXChannels>";
        for (int ch = 1; ch <= 64; ++ch) {
            xml += "<DMXChannel DMXBreak=\"1\" Offset=\"" + QByteArray::number(ch) + "\" InitialFunction=\"Base_C"
                   + QByteArray::number(ch) + ".A.F0\" Geometry=\"Base\"><LogicalChannel Attribute=\"A\">";
            for (int f = 0; f < 3; ++f) {
                xml += "<ChannelFunction Name=\"F" + QByteArray::number(f) + "\" OriginalAttribute=\"Attr"
                       + QByteArray::number(ch) + "\" DMXFrom=\"" + QByteArray::number(f * 80) + "/1\" Default=\"0/1\" "
                       + "Wheel=\"Wheel" + QByteArray::number(ch % 4) + "\">";
                for (int s = 0; s < 8; ++s)
                    xml += "<ChannelSet Name=\"Set" + QByteArray::number(s) + "\" DMXFrom=\""
                           + QByteArray::number(f * 80 + s * 10) + "/1\" WheelSlotIndex=\"" + QByteArray::number(s + 1)
                           + "\"/>";
                xml += "</ChannelFunction>";
            }
            xml += "</LogicalChannel></DMXChannel>";
        }
        xml += "</DMXChannels></DMXMode>";
        ++count;
    }
    xml += "</DMXModes><Protocols><FTRDM ManufacturerID=\"0x7FF4\" DeviceModelID=\"0x00A3\"/></Protocols>"
           "</FixtureType></GDTF>";
    *modes = count;
    return xml;
}

struct BenchFiles
{
    QTemporaryDir dir;
    QByteArray xml;
    QString folder;
    QString archive;
    QByteArray deflated;
    int modes = 0;

    BenchFiles()
    {
        xml = generatedDescription(5 * 1024 * 1024, &modes);
        folder = dir.filePath(QStringLiteral("Maker@Bench@1"));
        archive = dir.filePath(QStringLiteral("Maker@Bench@1.gdtf"));
        if (!GdtfBuilder().description(xml).writeFolder(folder) || !GdtfBuilder().description(xml).write(archive))
            qFatal("cannot write the bench files");
        uLongf size = compressBound(uLong(xml.size()));
        deflated.resize(qsizetype(size));
        compress2(reinterpret_cast<Bytef *>(deflated.data()), &size, reinterpret_cast<const Bytef *>(xml.constData()),
                  uLong(xml.size()), Z_DEFAULT_COMPRESSION);
        deflated.resize(qsizetype(size));
    }
};

BenchFiles &files()
{
    static BenchFiles instance;
    return instance;
}

void BM_BareStreamReader(benchmark::State &state)
{
    BenchFiles &f = files();
    for (auto _ : state) {
        QFile file(f.folder + QStringLiteral("/description.xml"));
        file.open(QIODevice::ReadOnly | QIODevice::Text);
        QXmlStreamReader reader(&file);
        qint64 elements = 0;
        while (!reader.atEnd())
            if (reader.readNext() == QXmlStreamReader::StartElement)
                ++elements;
        benchmark::DoNotOptimize(elements);
    }
    state.SetBytesProcessed(state.iterations() * f.xml.size());
}

// The last mode: the reader scans the whole file to find it.
void BM_ReadDmxMode(benchmark::State &state)
{
    BenchFiles &f = files();
    const QStringList personalities = {QStringLiteral("Mode%1").arg(f.modes - 1)};
    for (auto _ : state) {
        const auto reading = GdtfDescriptionReader::readDmxMode(f.folder, 1, personalities);
        if (reading.area.channels.isEmpty())
            state.SkipWithError("no channels read");
        benchmark::DoNotOptimize(reading.area.channels.size());
    }
    state.SetBytesProcessed(state.iterations() * f.xml.size());
}

void BM_ReadView(benchmark::State &state)
{
    BenchFiles &f = files();
    for (auto _ : state) {
        const auto reading = GdtfDescriptionReader::readView(f.folder, QStringLiteral("Maker@Bench@1"));
        if (reading.view.modeNames.size() != f.modes)
            state.SkipWithError("modes missing");
        benchmark::DoNotOptimize(reading.view.channelCounts.size());
    }
    state.SetBytesProcessed(state.iterations() * f.xml.size());
}

void BM_Unpack(benchmark::State &state)
{
    BenchFiles &f = files();
    const QString converted = f.dir.filePath(QStringLiteral("Converted"));
    for (auto _ : state) {
        if (!GdtfArchive::unpack(f.archive, converted).ok)
            state.SkipWithError("unpack failed");
    }
    state.SetBytesProcessed(state.iterations() * f.xml.size());
}

void BM_ZlibInflate(benchmark::State &state)
{
    BenchFiles &f = files();
    QByteArray out(f.xml.size(), Qt::Uninitialized);
    for (auto _ : state) {
        uLongf size = uLongf(out.size());
        if (uncompress(reinterpret_cast<Bytef *>(out.data()), &size,
                       reinterpret_cast<const Bytef *>(f.deflated.constData()), uLong(f.deflated.size()))
            != Z_OK)
            state.SkipWithError("inflate failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * f.xml.size());
}

// 300 converted folders of a small description each, read for the viewer.
void BM_Load300Folders(benchmark::State &state)
{
    QTemporaryDir dir;
    int modes = 0;
    const QByteArray xml = generatedDescription(40 * 1024, &modes);
    QStringList folders;
    for (int i = 0; i < 300; ++i) {
        const QString folder = dir.filePath(QStringLiteral("Maker@Fixture_%1@1").arg(i));
        if (!GdtfBuilder().description(xml).writeFolder(folder))
            qFatal("cannot write the bench folders");
        folders.append(folder);
    }
    for (auto _ : state) {
        qint64 read = 0;
        for (const QString &folder : std::as_const(folders))
            read += GdtfDescriptionReader::readView(folder, QDir(folder).dirName()).view.modeNames.size();
        benchmark::DoNotOptimize(read);
    }
}

// The library's load of 300 converted folders below its data folder.
void BM_LibraryLoad300Folders(benchmark::State &state)
{
    QTemporaryDir dir;
    qputenv("ProgramData", dir.path().toUtf8());
    int modes = 0;
    const QByteArray xml = generatedDescription(40 * 1024, &modes);
    for (int i = 0; i < 300; ++i) {
        const QString folder = GdtfLibrary::convertedFolder() + QStringLiteral("/Maker@Range%1_Fixture@1.%2").arg(i % 20).arg(i);
        if (!GdtfBuilder().description(xml).writeFolder(folder))
            qFatal("cannot write the bench folders");
    }
    GdtfLibrary library;
    for (auto _ : state) {
        library.loadGDTFView();
        benchmark::DoNotOptimize(library.gdtfFilesCount());
    }
    if (library.gdtfFilesCount() != 20)
        state.SkipWithError("library not loaded");
}

void BM_ViewMapsOneModel(benchmark::State &state)
{
    const int count = int(state.range(0));
    QStringList folders;
    QList<GdtfViewMaps::Entry> entries;
    for (int i = 0; i < count; ++i) {
        folders.append(QStringLiteral("Maker@Spot@%1").arg(i));
        GdtfViewMaps::Entry entry;
        entry.hasDescriptions = true;
        entry.deviceModel = 0xA3;
        entry.modeDescriptions.insert(QStringLiteral("STANDARD"), QStringLiteral("Standard"));
        entry.imageKey = QStringLiteral("0x00A3");
        entry.topImage = QStringLiteral("file:///c/") + folders.last() + QStringLiteral("/thumbnail.png");
        entry.labelKey = QStringLiteral("0XA3");
        entries.append(entry);
    }
    for (auto _ : state) {
        GdtfViewMaps maps;
        for (int i = 0; i < count; ++i)
            maps.file(folders.at(i), entries.at(i));
        for (int i = 0; i < count; ++i)
            maps.file(folders.at(i), entries.at(i));
        for (int i = 0; i < count; ++i)
            maps.drop(folders.at(i));
        if (!maps.modeDescriptions().isEmpty())
            state.SkipWithError("maps not emptied");
    }
    state.SetComplexityN(count);
}
QString writtenFolder(QTemporaryDir &dir, const GdtfBuilder &builder)
{
    const QString folder = dir.filePath(QStringLiteral("Maker@Bench@1"));
    if (!builder.writeFolder(folder))
        qFatal("cannot write the bench folder");
    return folder;
}

QByteArray benchDescription(const QByteArray &wheels, const QByteArray &protocols)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GDTF DataVersion=\"1.1\"><FixtureType Name=\"Bench\">"
           "<Wheels>" + wheels + "</Wheels><Geometries><Geometry Name=\"Base\"/></Geometries><DMXModes/>"
           "<Protocols>" + protocols + "</Protocols></FixtureType></GDTF>";
}

void BM_WheelSlotPictures(benchmark::State &state)
{
    const int pictures = int(state.range(0));
    constexpr int slotCount = 20000;
    QByteArray slotList;
    for (int s = 0; s < slotCount; ++s)
        slotList += "<Slot Name=\"S\" MediaFileName=\"p" + QByteArray::number(s % pictures) + "\"/>";
    GdtfBuilder builder;
    builder.description(benchDescription("<Wheel Name=\"W\">" + slotList + "</Wheel>", {}));
    const QByteArray png = GdtfBuilder::picture(64, 64);
    for (int p = 0; p < pictures; ++p)
        builder.file("wheels/p" + QByteArray::number(p) + ".png", png);
    QTemporaryDir dir;
    const QString folder = writtenFolder(dir, builder);
    for (auto _ : state) {
        const auto reading = GdtfDescriptionReader::readView(folder, QStringLiteral("Maker@Bench@1"));
        const QStringList images = reading.view.wheelSlotImages.value(0);
        if (images.size() != slotCount || images.contains(QString()))
            state.SkipWithError("slot pictures not offered");
    }
    state.SetComplexityN(pictures);
}

void BM_RepeatedRdmEntries(benchmark::State &state)
{
    const int entries = int(state.range(0));
    GdtfBuilder builder;
    builder.description(benchDescription({}, QByteArray("<FTRDM ManufacturerID=\"0x7FF4\" DeviceModelID=\"0x00A3\"/>")
                                                 .repeated(entries)));
    QTemporaryDir dir;
    const QString description = writtenFolder(dir, builder) + QStringLiteral("/description.xml");
    for (auto _ : state) {
        if (GdtfDescriptionReader::readRdmLinks(description).size() != 1)
            state.SkipWithError("repeated entries kept");
    }
    state.SetComplexityN(entries);
}

void BM_ManyRdmModels(benchmark::State &state)
{
    const int models = int(state.range(0));
    QByteArray entries;
    for (int m = 1; m <= models; ++m)
        entries += "<FTRDM ManufacturerID=\"0x7FF4\" DeviceModelID=\"" + QByteArray::number(m) + "\"/>";
    GdtfBuilder builder;
    builder.description(benchDescription({}, entries));
    QTemporaryDir dir;
    const QString folder = writtenFolder(dir, builder);
    const bool linked = models <= GdtfLimits().maxRdmEntries;
    for (auto _ : state) {
        const auto links = GdtfDescriptionReader::readRdmLinks(folder + QStringLiteral("/description.xml"));
        const auto view = GdtfDescriptionReader::readView(folder, QStringLiteral("Maker@Bench@1"));
        if (links.isEmpty() == linked || view.error.isEmpty() != linked)
            state.SkipWithError("the cap on RDM device models not kept");
    }
    state.SetComplexityN(models);
}

void BM_LongReferenceNames(benchmark::State &state)
{
    const int n = int(state.range(0));
    QByteArray geometries = "<Geometries><Geometry Name=\"Base\">";
    for (int r = 1; r <= 512; ++r)
        geometries += "<GeometryReference Name=\"" + QByteArray(n, 'R') + QByteArray::number(r)
                      + "\" Geometry=\"Cell\"><Break DMXOffset=\"" + QByteArray::number(r)
                      + "\" DMXBreak=\"1\"/></GeometryReference>";
    geometries += "</Geometry><Geometry Name=\"Cell\"/></Geometries>";
    QByteArray modes = "<DMXModes>";
    for (int m = 0; m < n; ++m)
        modes += "<DMXMode Name=\"M" + QByteArray::number(m) + "\" Geometry=\"Base\"><DMXChannels>"
                 "<DMXChannel Offset=\"1\" InitialFunction=\"C.D.D\" Geometry=\"Cell\"><LogicalChannel "
                 "Attribute=\"Dimmer\"><ChannelFunction Name=\"D\" OriginalAttribute=\"Dimmer\" DMXFrom=\"0/1\"/>"
                 "</LogicalChannel></DMXChannel></DMXChannels></DMXMode>";
    modes += "</DMXModes>";
    GdtfBuilder builder;
    builder.description("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GDTF DataVersion=\"1.1\"><FixtureType "
                        "Name=\"Bench\">" + geometries + modes + "</FixtureType></GDTF>");
    QTemporaryDir dir;
    const QString folder = writtenFolder(dir, builder);
    for (auto _ : state) {
        const auto reading = GdtfDescriptionReader::readView(folder, QStringLiteral("Maker@Bench@1"));
        qint64 characters = 0;
        for (const QStringList &names : reading.view.channelNames) {
            for (const QString &name : names)
                characters += name.size();
        }
        benchmark::DoNotOptimize(characters);
    }
    state.SetComplexityN(n);
}
}  // namespace

BENCHMARK(BM_LongReferenceNames)->RangeMultiplier(2)->Range(16, 512)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_WheelSlotPictures)->RangeMultiplier(4)->Range(1, 4096)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_ManyRdmModels)->RangeMultiplier(4)->Range(16, 65535)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_RepeatedRdmEntries)->RangeMultiplier(8)->Range(8, 262144)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_ViewMapsOneModel)->RangeMultiplier(4)->Range(1000, 64000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_BareStreamReader)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadDmxMode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadView)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Unpack)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZlibInflate)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Load300Folders)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LibraryLoad300Folders)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
