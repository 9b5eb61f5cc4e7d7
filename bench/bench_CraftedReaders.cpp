// Readers of outside data under small crafted inputs whose declared contents once cost
// far more than their size. Each case prints the input's size and the reader's time;
// where the reader takes a limit, the same input is also read without it, to show what
// the limit saves.
// - a package descriptor naming a declared 4,000-character entity 20,000 times: the
//   descriptor reader (an import and a lookup, and the firmware upload's reading) and
//   a bare stream reader that expands it;
// - a GDTF description of channels on a geometry repeated on 500 reference offsets:
//   both readings with the default limits and without a placement limit;
// - unasked ArtRdm replies under every PID: storing them and clearing a fixture's
//   replies, with what the store keeps;
// - a package of one record more than the record limit, each record a tiny file: the
//   unpacker's refusal, which reads the records' heads and writes none of them;
// - a package descriptor with one element of many attributes, the details element or
//   the root: both descriptor readers' refusals, and a bare stream reader that compares
//   each attribute with every other;
// - a GDTF mode of many channels sharing the DMX channel name their functions give as
//   mode master: the mode reading with the default limits and without a link limit;
// - a GDTF description of 16 MB of one element repeated (wheel slots, wheels, channel
//   functions of one channel), and one of 64 MB of channel sets of one function: the
//   peak memory each reading adds, with the default limits and, for the wheels,
//   without their limits;
// - a package descriptor just under its size limit, of many listed files, many empty
//   elements or many elements of as many attributes as accepted: the peak memory of
//   the descriptor reader, a file list, the firmware upload's reader and an import;
// - a settings template just under its size limit, of parameter objects as the editor
//   writes them (indented or compact), of one array of small numbers or of one array
//   of empty objects (refused by their count of values): the peak memory of one read
//   and of a read through the document cache the template window uses;
// - a GDTF description of many small modes over thousands of geometry references:
//   the viewer's reading, which lays every mode out on them;
// - a GDTF mode of one function of a thousand sets on a late channel (the channels
//   before it are filled in with its copies): the peak memory of the mode reading.
// - a GDTF archive of a thousand or four thousand stored entries, each holding the
//   next one's header and data, over 64 kB at the end: the unpacker's refusal, and
//   what its entries would have inflated to.
// - a GDTF archive of some two megabytes holding 2 GB of zeros in eight entries, declared
//   as such or as a kilobyte each: the unpacker's refusal with the default limits and with
//   only the total cap.
// - a GDTF description of 8 MB whose one channel declares a DMX offset list, an initial
//   function or a channel set's DMX value of millions of parts: the peak memory of each
//   reading.
// - a GDTF description of 16 MB of geometries of distinct names: the peak memory of
//   each reading, with the default limits and without a geometry limit.
// - a library index of thousands of packages, each of a series of its own: the fixture
//   files' tree (series in the index's order, each one looked for among all before it)
//   and the firmware tree (every other series goes before all later ones), against
//   parsing the index's JSON alone;
// - the sync's comparison of thousands of local and cloud mapping texts, none of the
//   local ones from the cloud.
// - a package descriptor naming its one 1 MB firmware file hundreds or thousands of
//   times: the descriptor reading, the files it lists and the cable upload's counting
//   of them (each listed file read and parsed).
// - a sync that brings thousands of mapping files the cloud's list names (half of them
//   listed already) into the fixture-file index, then drops all of them: the index's
//   addition and removal, and how often the tree is announced.
// - a library snapshot whose firmware index lists many thousand packages imported on
//   the machine that wrote it (their packages not here), beside this machine's own
//   imported packages: the import, which leaves those entries out and carries these.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <functional>
#include <limits>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include "GdtfBuilder.h"
#include "VrennFileBuilder.h"
#include "cloud/DownloaderPrivate.h"
#include "firmware/filehandler/BaseFileHandler.h"
#include "firmware/filehandler/FileHandlerFactory.h"
#include "firmware/rdm/Firmware_Upload_Info.h"
#include "gdtf/GdtfArchive.h"
#include "gdtf/GdtfDescriptionReader.h"
#include "library/FwFilehandler.h"
#include "library/ParseXML.h"
#include "library/TfFilehandler.h"
#include "main/LibrarySnapshot.h"
#include "utility/FileLoader.h"
#include "utility/LibraryPaths.h"
#include "rdm/transport/ArtNetReplyStore.h"
#include "templates/SettingsTemplateFile.h"
#include "templates/TemplateDocumentCache.h"
#include "utility/FolderCompressor.h"

namespace {
template<typename Work>
double milliseconds(Work work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

void BM_DescriptorEntityBreadth(benchmark::State &state)
{
    QTemporaryDir dir;
    const QByteArray document = "<?xml version=\"1.0\"?><!DOCTYPE root [<!ENTITY a \"" + QByteArray(4000, 'x')
                                + "\">]><root><FirmwareDetails Series=\"S\" Fixture=\"F\" Version=\"V\"/>"
                                  "<FirmwareFile Name=\""
                                + QByteArray("&a;").repeated(20000) + "\"/></root>";
    QString path = dir.filePath(QStringLiteral("S_F_V.xml"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(document) != document.size())
        qFatal("cannot write the bench descriptor");
    file.close();
    for (auto _ : state) {
        const double upload = milliseconds([&] {
            if (ParseXML().readFirmwarePackage(path))
                qFatal("the firmware descriptor was read");
        });
        state.counters["firmware_descriptor_ms"] = upload;
        ParseXML reader;
        const double guarded = milliseconds([&] {
            if (reader.readXML(path)
                || !ParseXML::getAttributeValueListInsideXMLFile(QStringLiteral("FirmwareFile"),
                                                                  QStringLiteral("Name"), path)
                        .isEmpty())
                qFatal("the descriptor was read");
        });
        qint64 expanded = 0;
        const double bare = milliseconds([&] {
            QXmlStreamReader xml(document);
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isStartElement() && xml.name() == QLatin1String("FirmwareFile"))
                    expanded = xml.attributes().value(QLatin1String("Name")).size();
            }
        });
        state.counters["input_kB"] = document.size() / 1024.0;
        state.counters["descriptor_reader_ms"] = guarded;
        state.counters["bare_stream_reader_ms"] = bare;
        state.counters["bare_expanded_MB"] = expanded * 2 / (1024.0 * 1024.0);
    }
}

// Channels on a geometry repeated by 1000 references; with the second argument set they
// are "Overwrite" channels whose references all put them on another DMX break, each
// copy of them left out and counted.
void BM_GdtfChannelsOnReferences(benchmark::State &state)
{
    QTemporaryDir dir;
    const bool overwrite = state.range(1) != 0;
    QByteArray geometries = "<Geometries><Geometry Name=\"G0\">";
    for (int r = 0; r < 1000; ++r)
        geometries += "<GeometryReference Name=\"R" + QByteArray::number(r) + "\" Geometry=\"Cell\"><Break DMXOffset=\""
                      + QByteArray::number(r % 500 + 1) + "\" DMXBreak=\"1\"/>"
                      + (overwrite ? "<Break DMXOffset=\"1\" DMXBreak=\"2\"/>" : "") + "</GeometryReference>";
    geometries += "</Geometry><Geometry Name=\"Cell\"/></Geometries>";
    const QByteArray channel = "<DMXChannel DMXBreak=\"" + QByteArray(overwrite ? "Overwrite" : "1")
                               + "\" Offset=\"1,2\" InitialFunction=\"C.D.D\" Geometry=\"Cell\">"
                               "<LogicalChannel Attribute=\"Dimmer\"><ChannelFunction Name=\"D\" "
                               "OriginalAttribute=\"Dimmer\" DMXFrom=\"0/1\" Default=\"0/1\"/></LogicalChannel>"
                               "</DMXChannel>";
    const int channels = int(state.range(0));
    const QByteArray xml = "<?xml version=\"1.0\"?><GDTF><FixtureType Name=\"Bench\">" + geometries
                           + "<DMXModes><DMXMode Name=\"Standard\" Geometry=\"G0\"><DMXChannels>"
                           + channel.repeated(channels) + "</DMXChannels></DMXMode></DMXModes></FixtureType></GDTF>";
    const QString folder = dir.filePath(QStringLiteral("Maker@Bench@1"));
    if (!GdtfBuilder().description(xml).writeFolder(folder))
        qFatal("cannot write the bench description");
    GdtfLimits unlimited;
    unlimited.maxReferencePlacements = std::numeric_limits<qint64>::max();
    for (auto _ : state) {
        state.counters["input_kB"] = xml.size() / 1024.0;
        state.counters["view_ms"] = milliseconds([&] { GdtfDescriptionReader::readView(folder, "x"); });
        state.counters["mode_ms"] =
            milliseconds([&] { GdtfDescriptionReader::readDmxMode(folder, 1, {QStringLiteral("Standard")}); });
        state.counters["view_unlimited_ms"] =
            milliseconds([&] { GdtfDescriptionReader::readView(folder, "x", unlimited); });
        state.counters["mode_unlimited_ms"] = milliseconds(
            [&] { GdtfDescriptionReader::readDmxMode(folder, 1, {QStringLiteral("Standard")}, unlimited); });
    }
}

void BM_ArtNetReplyFlood(benchmark::State &state)
{
    for (auto _ : state) {
        ArtNetReplyStore store;
        const QByteArray datagram(60, 'r');
        const double stored = milliseconds([&] {
            for (int pid = 0; pid < 65536; ++pid)
                store.store(uint16_t(pid), {datagram, QStringLiteral("10.0.0.2"), 0x100000000LL + pid % 64});
        });
        state.counters["replies_kept"] = store.count();
        state.counters["store_65536_ms"] = stored;
        state.counters["clear_one_fixture_ms"] =
            milliseconds([&] { store.removeAll(0x100000000LL, QStringLiteral("10.0.0.2")); });
    }
}
void BM_PackageRecordFlood(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString package = dir.filePath(QStringLiteral("flood.pkg"));
    QFile file(package);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write the bench package");
    QDataStream out(&file);
    const QByteArray body = qCompress(QByteArray("x"));
    for (qint64 i = 0; i <= FolderCompressor::DefaultMaxRecords; ++i)
        out << QStringLiteral("/r%1").arg(i) << body;
    file.close();
    for (auto _ : state) {
        const QString destination = dir.filePath(QStringLiteral("out"));
        FolderCompressor compressor;
        const double refused = milliseconds([&] {
            if (compressor.unpackFileToFolder(package, destination))
                qFatal("the package was unpacked");
        });
        int left = 0;
        for (QDirIterator it(destination, QDir::Files); it.hasNext(); it.next())
            ++left;
        state.counters["input_kB"] = file.size() / 1024.0;
        state.counters["records"] = double(FolderCompressor::DefaultMaxRecords + 1);
        state.counters["refusal_ms"] = refused;
        state.counters["files_left"] = left;
    }
}

void BM_DescriptorWideElement(benchmark::State &state)
{
    QTemporaryDir dir;
    QByteArray attributes;
    for (int i = 0; i < state.range(0); ++i)
        attributes += " a" + QByteArray::number(i) + "=\"\"";
    // On the details element, or on the root: the root's start tag is the one parsed
    // when the readers look for a document type declaration.
    const bool onRoot = state.range(1) != 0;
    const QByteArray document = "<?xml version=\"1.0\"?><root" + (onRoot ? attributes : QByteArray())
                                + "><FirmwareDetails Series=\"S\" Fixture=\"F\" Version=\"V\""
                                + (onRoot ? QByteArray() : attributes) + "/></root>";
    const QString path = dir.filePath(QStringLiteral("S_F_V.xml"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(document) != document.size())
        qFatal("cannot write the bench descriptor");
    file.close();
    for (auto _ : state) {
        ParseXML reader;
        state.counters["input_kB"] = document.size() / 1024.0;
        state.counters["descriptor_reader_ms"] = milliseconds([&] {
            if (reader.readXML(path))
                qFatal("the descriptor was read");
        });
        state.counters["firmware_descriptor_ms"] = milliseconds([&] {
            if (ParseXML().readFirmwarePackage(path))
                qFatal("the firmware descriptor was read");
        });
        state.counters["bare_stream_reader_ms"] = milliseconds([&] {
            QXmlStreamReader xml(document);
            while (!xml.atEnd())
                xml.readNext();
        });
    }
}

void BM_GdtfSharedModeMaster(benchmark::State &state)
{
    QTemporaryDir dir;
    const QByteArray channel = "<DMXChannel DMXBreak=\"1\" Offset=\"1,2\" InitialFunction=\"M.Dimmer.F\" Geometry=\"Base\">"
                               "<LogicalChannel Attribute=\"Dimmer\"><ChannelFunction Name=\"F\" "
                               "OriginalAttribute=\"Dimmer\" DMXFrom=\"0/1\" Default=\"0/1\" ModeMaster=\"M\" "
                               "ModeFrom=\"0/1\" ModeTo=\"9/1\"/></LogicalChannel></DMXChannel>";
    const QByteArray xml = "<?xml version=\"1.0\"?><GDTF><FixtureType Name=\"Bench\"><Geometries><Geometry "
                           "Name=\"Base\"/></Geometries><DMXModes><DMXMode Name=\"Standard\" Geometry=\"Base\">"
                           "<DMXChannels>"
                           + channel.repeated(int(state.range(0))) + "</DMXChannels></DMXMode></DMXModes></FixtureType></GDTF>";
    const QString folder = dir.filePath(QStringLiteral("Maker@Bench@1"));
    if (!GdtfBuilder().description(xml).writeFolder(folder))
        qFatal("cannot write the bench description");
    GdtfLimits unlimited;
    unlimited.maxModeMasterLinks = std::numeric_limits<qint64>::max();
    for (auto _ : state) {
        state.counters["input_kB"] = xml.size() / 1024.0;
        state.counters["mode_ms"] =
            milliseconds([&] { GdtfDescriptionReader::readDmxMode(folder, 1, {QStringLiteral("Standard")}); });
        state.counters["mode_unlimited_ms"] = milliseconds(
            [&] { GdtfDescriptionReader::readDmxMode(folder, 1, {QStringLiteral("Standard")}, unlimited); });
    }
}
// The peak resident memory, in MB, that work adds in a child process of its own (the
// peak of this process stays where earlier cases left it).
double childPeakMB(const std::function<void()> &work)
{
    int fds[2];
    if (pipe(fds) != 0)
        qFatal("no pipe");
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        struct rusage before = {};
        getrusage(RUSAGE_SELF, &before);
        work();
        struct rusage after = {};
        getrusage(RUSAGE_SELF, &after);
        const long grown = after.ru_maxrss - before.ru_maxrss;
        _exit(write(fds[1], &grown, sizeof grown) == sizeof grown ? 0 : 1);
    }
    ::close(fds[1]);
    long grown = -1024;
    if (read(fds[0], &grown, sizeof grown) != sizeof grown)
        grown = -1024;
    ::close(fds[0]);
    waitpid(pid, nullptr, 0);
    return grown / 1024.0;
}

void BM_GdtfElementFlood(benchmark::State &state)
{
    QTemporaryDir dir;
    qsizetype size = 16 * 1024 * 1024;
    QByteArray xml = "<?xml version=\"1.0\"?><GDTF><FixtureType Name=\"Bench\">";
    QByteArray piece, close;
    switch (state.range(0)) {
    case 0:
        xml += "<Wheels><Wheel Name=\"W\">";
        piece = "<Slot Name=\"S\" MediaFileName=\"m\"/>";
        close = "</Wheel></Wheels>";
        break;
    case 1:
        xml += "<Wheels>";
        piece = "<Wheel Name=\"W\"><Slot Name=\"S\"/></Wheel>";
        close = "</Wheels>";
        break;
    case 3:
    case 4:
        xml += "<DMXModes><DMXMode Name=\"Standard\" Geometry=\"Base\"><DMXChannels><DMXChannel Offset=\"1\" "
               "InitialFunction=\"D.D.F\"><LogicalChannel Attribute=\"Dimmer\"><ChannelFunction Name=\"F\">";
        piece = "<ChannelSet Name=\"Open\" DMXFrom=\"12/1\"/>";
        close = "</ChannelFunction></LogicalChannel></DMXChannel></DMXChannels></DMXMode></DMXModes>";
        // Near the description limit, or as many sets as one mode may have (the
        // function counts with its four filler sets).
        size = state.range(0) == 3 ? GdtfLimits().maxDescriptionBytes - 4096
                                   : xml.size() + close.size() + 32 + (GdtfLimits().maxModeEntries - 5) * piece.size();
        break;
    default:
        xml += "<DMXModes><DMXMode Name=\"Standard\" Geometry=\"Base\"><DMXChannels><DMXChannel Offset=\"1\" "
               "InitialFunction=\"D.D.F\"><LogicalChannel Attribute=\"Dimmer\">";
        piece = "<ChannelFunction Name=\"F\"/>";
        close = "</LogicalChannel></DMXChannel></DMXChannels></DMXMode></DMXModes>";
        break;
    }
    close += "</FixtureType></GDTF>";
    xml += piece.repeated((size - xml.size() - close.size()) / piece.size()) + close;
    const QString folder = dir.filePath(QStringLiteral("Maker@Bench@1"));
    if (!GdtfBuilder().description(xml).writeFolder(folder))
        qFatal("cannot write the bench description");
    GdtfLimits unlimited;
    unlimited.maxWheels = std::numeric_limits<int>::max();
    unlimited.maxWheelSlots = std::numeric_limits<int>::max();
    for (auto _ : state) {
        state.counters["input_MB"] = xml.size() / (1024.0 * 1024.0);
        state.counters["view_peak_MB"] = childPeakMB([&] { GdtfDescriptionReader::readView(folder, "x"); });
        state.counters["mode_peak_MB"] =
            childPeakMB([&] { GdtfDescriptionReader::readDmxMode(folder, 1, {QStringLiteral("Standard")}); });
        if (state.range(0) >= 3)
            state.counters["sets_read_MB"] =
                std::min<qsizetype>(xml.size(), GdtfLimits().maxModeEntries * piece.size()) / (1024.0 * 1024.0);
        if (state.range(0) < 2)
            state.counters["view_unlimited_peak_MB"] =
                childPeakMB([&] { GdtfDescriptionReader::readView(folder, "x", unlimited); });
    }
}

void BM_DescriptorPeak(benchmark::State &state)
{
    QTemporaryDir dir;
    QByteArray document = "<?xml version=\"1.0\"?><root><FirmwareDetails Series=\"S\" Fixture=\"F\" Version=\"V\" "
                          "DeviceModelID=\"0x1\" Manufacturer=\"Tovrek RDM\"/>";
    const QByteArray close = "</root>";
    QByteArray piece;
    switch (state.range(0)) {
    case 0:
        piece = "<FirmwareFile Name=\"/S/F/V/firmware.bin\"/>";
        break;
    case 1:
        piece = "<a/>";
        break;
    default:
        piece = "<a";
        for (int i = 0; i < 64; ++i)
            piece += " a" + QByteArray::number(i) + "=\"\"";
        piece += "/>";
        break;
    }
    document += piece.repeated((ParseXML::MaxDescriptorBytes - document.size() - close.size()) / piece.size()) + close;
    const QString path = dir.filePath(QStringLiteral("S/F/V/S_F_V.xml"));
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(document) != document.size())
        qFatal("cannot write the bench descriptor");
    file.close();
    const QString package = dir.filePath(QStringLiteral("S_F_V.TovrekFirmware"));
    if (!FolderCompressor().packFolderToFile(QFileInfo(path).path(), package))
        qFatal("cannot write the bench package");
    for (auto _ : state) {
        state.counters["input_kB"] = document.size() / 1024.0;
        state.counters["descriptor_reader_peak_MB"] = childPeakMB([&] {
            if (!ParseXML().readXML(path))
                qFatal("the descriptor was not read");
        });
        state.counters["file_list_peak_MB"] = childPeakMB([&] { ParseXML().extractFwFiles(path); });
        state.counters["firmware_descriptor_peak_MB"] = childPeakMB([&] {
            const auto package = ParseXML().readFirmwarePackage(path);
            if (!package || !Firmware_Upload_Info().readDetails(*package))
                qFatal("the firmware descriptor was not read");
        });
        state.counters["import_peak_MB"] = childPeakMB([&] {
            ParseXML().readPackage(package, QStringLiteral("S_F_V.TovrekFirmware"), false,
                                   dir.filePath(QStringLiteral("import")));
        });
    }
}

void BM_TemplatePeak(benchmark::State &state)
{
    QTemporaryDir dir;
    const qint64 limit = SettingsTemplateFile::kMaxFileBytes - 4096;
    QByteArray document;
    switch (state.range(0)) {
    case 0:
    case 1: {
        // Nine groups of parameter objects; a trial of one group's worth gives the count.
        const auto build = [](int perGroup, QJsonDocument::JsonFormat format) {
            QJsonObject root{{QStringLiteral("Manufacturer Name"), QStringLiteral("Tovrek")},
                             {QStringLiteral("Model Name"), QStringLiteral("Spot")}};
            int n = 0;
            for (const QString &name : SettingsTemplateFile::groupNames()) {
                QJsonObject group;
                for (int i = 0; i < perGroup; ++i, ++n)
                    group.insert(QStringLiteral("Parameter %1").arg(n, 6, 10, QLatin1Char('0')),
                                 QJsonObject{{QStringLiteral("PID"), SettingsTemplateFile::pidText(quint16(n))},
                                             {QStringLiteral("Apply"), n % 3 == 0},
                                             {QStringLiteral("Value"), QString::number(n)},
                                             {QStringLiteral("Auto Increment Enable"), false},
                                             {QStringLiteral("Support"), true},
                                             {QStringLiteral("Default"), QStringLiteral("0")}});
                root.insert(name, group);
            }
            return QJsonDocument(root).toJson(format);
        };
        const auto format = state.range(0) == 0 ? QJsonDocument::Indented : QJsonDocument::Compact;
        // Later parameters have longer numbers: a few per cent under the trial's count.
        const qint64 trial = build(100, format).size();
        for (int percent = 100; document.isEmpty() || document.size() > limit; percent -= 2)
            document = build(int(limit * percent / trial), format);
        break;
    }
    case 2:
        document = "{\"Patch\":[" + QByteArray("0,").repeated((limit - 16) / 2) + "0]}";
        break;
    default:
        document = "{\"Patch\":[" + QByteArray("{},").repeated((limit - 16) / 3) + "{}]}";
        break;
    }
    const QString path = dir.filePath(QStringLiteral("M_F_T.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(document) != document.size())
        qFatal("cannot write the bench template");
    file.close();
    if (document.size() > SettingsTemplateFile::kMaxFileBytes)
        qFatal("the bench template is over the size cap");
    // The parameter objects are read; the arrays of values are refused by their count.
    const qsizetype members = SettingsTemplateFile::read(path).size();
    for (auto _ : state) {
        state.counters["input_MB"] = document.size() / (1024.0 * 1024.0);
        state.counters["members_read"] = double(members);
        state.counters["read_peak_MB"] = childPeakMB([&] { benchmark::DoNotOptimize(SettingsTemplateFile::read(path)); });
        state.counters["cache_peak_MB"] = childPeakMB([&] {
            TemplateDocumentCache cache;
            benchmark::DoNotOptimize(cache.document(path));
        });
    }
}

void BM_GdtfModesOverReferences(benchmark::State &state)
{
    QTemporaryDir dir;
    QByteArray geometries = "<Geometries><Geometry Name=\"G0\">";
    for (int r = 0; r < GdtfLimits().maxGeometryReferences; ++r)
        geometries += "<GeometryReference Name=\"R" + QByteArray::number(r)
                      + "\" Geometry=\"Cell\"><Break DMXOffset=\"1\" DMXBreak=\"1\"/></GeometryReference>";
    geometries += "</Geometry><Geometry Name=\"Cell\"/></Geometries>";
    const int modes = int(state.range(0));
    QByteArray list;
    for (int m = 0; m < modes; ++m)
        list += "<DMXMode Name=\"M" + QByteArray::number(m)
                + "\" Geometry=\"G0\"><DMXChannels><DMXChannel Offset=\"1\" Geometry=\"Cell\"><LogicalChannel "
                  "Attribute=\"Dimmer\"><ChannelFunction Name=\"D\"/></LogicalChannel></DMXChannel></DMXChannels>"
                  "</DMXMode>";
    const QByteArray xml = "<?xml version=\"1.0\"?><GDTF><FixtureType Name=\"Bench\">" + geometries + "<DMXModes>"
                           + list + "</DMXModes></FixtureType></GDTF>";
    const QString folder = dir.filePath(QStringLiteral("Maker@Bench@1"));
    if (!GdtfBuilder().description(xml).writeFolder(folder))
        qFatal("cannot write the bench description");
    for (auto _ : state) {
        state.counters["input_kB"] = xml.size() / 1024.0;
        state.counters["view_ms"] = milliseconds([&] {
            if (GdtfDescriptionReader::readView(folder, "x").view.modeNames.size() != modes)
                qFatal("the modes were not read");
        });
    }
}

void BM_GdtfSetsOnLateChannel(benchmark::State &state)
{
    QTemporaryDir dir;
    QByteArray sets;
    for (int i = 0; i < 1000; ++i)
        sets += "<ChannelSet Name=\"S" + QByteArray::number(i) + "\" DMXFrom=\"" + QByteArray::number(i % 256) + "/1\"/>";
    const QByteArray xml = "<?xml version=\"1.0\"?><GDTF><FixtureType Name=\"Bench\"><DMXModes><DMXMode "
                           "Name=\"Standard\" Geometry=\"Base\"><DMXChannels><DMXChannel Offset=\""
                           + QByteArray::number(state.range(0))
                           + "\" InitialFunction=\"D.D.F\"><LogicalChannel Attribute=\"Gobo1\"><ChannelFunction "
                             "Name=\"F\">"
                           + sets
                           + "</ChannelFunction></LogicalChannel></DMXChannel></DMXChannels></DMXMode></DMXModes>"
                             "</FixtureType></GDTF>";
    const QString folder = dir.filePath(QStringLiteral("Maker@Bench@1"));
    if (!GdtfBuilder().description(xml).writeFolder(folder))
        qFatal("cannot write the bench description");
    for (auto _ : state) {
        state.counters["input_kB"] = xml.size() / 1024.0;
        state.counters["mode_peak_MB"] = childPeakMB([&] {
            if (GdtfDescriptionReader::readDmxMode(folder, 1, {QStringLiteral("Standard")}).area.channels.size()
                != state.range(0))
                qFatal("the mode was not read");
        });
    }
}

void BM_GdtfLongAttribute(benchmark::State &state)
{
    QTemporaryDir dir;
    const qsizetype size = 8 * 1024 * 1024;
    QByteArray offset = "1";
    QByteArray initial = "D.D.F";
    QByteArray from = "12/1";
    switch (state.range(0)) {
    case 0:
        offset = "1" + QByteArray(",1").repeated(size / 2);
        break;
    case 1:
        initial = "D" + QByteArray(".D").repeated(size / 2);
        break;
    default:
        from = "12" + QByteArray("/1").repeated(size / 2);
        break;
    }
    const QByteArray xml = "<?xml version=\"1.0\"?><GDTF><FixtureType Name=\"Bench\"><DMXModes><DMXMode "
                           "Name=\"Standard\" Geometry=\"Base\"><DMXChannels><DMXChannel Offset=\""
                           + offset + "\" InitialFunction=\"" + initial
                           + "\"><LogicalChannel Attribute=\"Dimmer\"><ChannelFunction Name=\"F\" DMXFrom=\""
                           + from + "\" Default=\"" + from + "\"><ChannelSet Name=\"Open\" DMXFrom=\"" + from
                           + "\"/></ChannelFunction></LogicalChannel></DMXChannel></DMXChannels></DMXMode></DMXModes>"
                             "</FixtureType></GDTF>";
    const QString folder = dir.filePath(QStringLiteral("Maker@Bench@1"));
    if (!GdtfBuilder().description(xml).writeFolder(folder))
        qFatal("cannot write the bench description");
    for (auto _ : state) {
        state.counters["input_MB"] = xml.size() / (1024.0 * 1024.0);
        state.counters["view_peak_MB"] = childPeakMB([&] { GdtfDescriptionReader::readView(folder, "x"); });
        state.counters["mode_peak_MB"] =
            childPeakMB([&] { GdtfDescriptionReader::readDmxMode(folder, 1, {QStringLiteral("Standard")}); });
    }
}

void BM_GdtfGeometryFlood(benchmark::State &state)
{
    QTemporaryDir dir;
    const qsizetype size = 16 * 1024 * 1024;
    QByteArray xml = "<?xml version=\"1.0\"?><GDTF><FixtureType Name=\"Bench\"><Geometries><Geometry Name=\"Base\"/>";
    for (qint64 g = 1; xml.size() < size; ++g)
        xml += "<Axis Name=\"A" + QByteArray::number(g) + "\"/>";
    xml += "</Geometries><DMXModes><DMXMode Name=\"Standard\" Geometry=\"Base\"><DMXChannels><DMXChannel Offset=\"1\" "
           "InitialFunction=\"D.D.F\"><LogicalChannel Attribute=\"Dimmer\"><ChannelFunction Name=\"F\"/>"
           "</LogicalChannel></DMXChannel></DMXChannels></DMXMode></DMXModes></FixtureType></GDTF>";
    const QString folder = dir.filePath(QStringLiteral("Maker@Bench@1"));
    if (!GdtfBuilder().description(xml).writeFolder(folder))
        qFatal("cannot write the bench description");
    GdtfLimits unlimited;
    unlimited.maxGeometries = std::numeric_limits<int>::max();
    for (auto _ : state) {
        state.counters["input_MB"] = xml.size() / (1024.0 * 1024.0);
        state.counters["view_peak_MB"] = childPeakMB([&] { GdtfDescriptionReader::readView(folder, "x"); });
        state.counters["mode_peak_MB"] =
            childPeakMB([&] { GdtfDescriptionReader::readDmxMode(folder, 1, {QStringLiteral("Standard")}); });
        state.counters["view_unlimited_peak_MB"] =
            childPeakMB([&] { GdtfDescriptionReader::readView(folder, "x", unlimited); });
        state.counters["mode_unlimited_peak_MB"] = childPeakMB(
            [&] { GdtfDescriptionReader::readDmxMode(folder, 1, {QStringLiteral("Standard")}, unlimited); });
    }
}

void BM_GdtfArchiveChain(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("Maker@Chain@1.gdtf"));
    QList<QByteArray> names;
    for (qint64 i = 0; i < state.range(0); ++i)
        names.append("m" + QByteArray::number(i) + ".3ds");
    const QByteArray innermost(64 * 1024, 'x');
    if (!GdtfBuilder::writeChain(archive, names, innermost, true))
        qFatal("cannot write the bench archive");
    // Entry k holds the headers of the entries after it and the innermost bytes.
    double inflated = 0;
    for (qsizetype k = 0; k < names.size(); ++k) {
        inflated += double(innermost.size());
        for (qsizetype j = k + 1; j < names.size(); ++j)
            inflated += 30.0 + double(names.at(j).size());
    }
    const QString converted = dir.filePath(QStringLiteral("Converted"));
    for (auto _ : state) {
        state.counters["input_kB"] = QFileInfo(archive).size() / 1024.0;
        state.counters["would_inflate_MB"] = inflated / (1024.0 * 1024.0);
        state.counters["refusal_ms"] = milliseconds([&] {
            if (GdtfArchive::unpack(archive, converted).ok)
                qFatal("the archive was unpacked");
        });
    }
}

// An archive of eight entries of 250 MB of zeros each, some two megabytes, whose declared
// sizes are their own (arg 1) or a kilobyte (arg 0, found only by counting while
// inflating): the unpacker's refusal with the default limits, and with the archive's
// size taken out of them (arg 2 set), where only the total cap stops it; with the
// megabytes written before the refusal.
void BM_GdtfArchiveBomb(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("Maker@Bomb@1.gdtf"));
    constexpr int entries = 8;
    constexpr qint64 entryBytes = qint64(250) * 1024 * 1024;
    // libzip deflates from a source of its own: a buffer of the whole size would take
    // the memory the case is about.
    {
        int error = 0;
        zip_t *zip = zip_open(QFile::encodeName(archive).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        static const QByteArray description = "<?xml version=\"1.0\"?><GDTF><FixtureType Name=\"Bomb\"/></GDTF>";
        zip_source_t *xml = zip_source_buffer(zip, description.constData(), zip_uint64_t(description.size()), 0);
        zip_file_add(zip, "description.xml", xml, 0);
        const auto zerosSource = [](void *, void *data, zip_uint64_t length, zip_source_cmd_t command) -> zip_int64_t {
            static qint64 left = 0;
            switch (command) {
            case ZIP_SOURCE_OPEN: left = entryBytes; return 0;
            case ZIP_SOURCE_READ: {
                const qint64 n = qMin<qint64>(left, qint64(length));
                memset(data, 0, size_t(n));
                left -= n;
                return n;
            }
            case ZIP_SOURCE_CLOSE: return 0;
            case ZIP_SOURCE_STAT: {
                auto *st = static_cast<zip_stat_t *>(data);
                zip_stat_init(st);
                st->size = zip_uint64_t(entryBytes);
                st->valid |= ZIP_STAT_SIZE;
                return sizeof(zip_stat_t);
            }
            case ZIP_SOURCE_ERROR:
                static_cast<int *>(data)[0] = static_cast<int *>(data)[1] = 0;
                return 2 * sizeof(int);
            case ZIP_SOURCE_SUPPORTS:
                return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                                      ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, -1);
            default: return -1;
            }
        };
        for (int e = 0; e < entries; ++e)
            zip_file_add(zip, QByteArray("model" + QByteArray::number(e) + ".3ds").constData(),
                         zip_source_function(zip, zerosSource, nullptr), 0);
        if (zip_close(zip) != 0)
            qFatal("cannot write the bench archive");
    }
    if (state.range(0) == 0) {
        // Both headers of every entry claim a kilobyte.
        QFile file(archive);
        if (!file.open(QIODevice::ReadWrite))
            qFatal("cannot open the bench archive");
        QByteArray data = file.readAll();
        const QByteArray name = "model";
        for (qsizetype at = data.indexOf(name); at >= 0; at = data.indexOf(name, at + 1)) {
            const qsizetype field = data.mid(at - 30, 4) == QByteArray("PK\x03\x04", 4) ? at - 30 + 22
                                    : data.mid(at - 46, 4) == QByteArray("PK\x01\x02", 4) ? at - 46 + 24 : -1;
            if (field >= 0)
                data.replace(field, 4, QByteArray("\x00\x04\x00\x00", 4));
        }
        file.seek(0);
        file.write(data);
    }
    GdtfLimits limits;
    if (state.range(1) != 0) {
        limits.maxInflationRatio = limits.maxTotalBytes;
        limits.inflationAllowanceBytes = limits.maxTotalBytes;
    }
    const QString converted = dir.filePath(QStringLiteral("Converted"));
    for (auto _ : state) {
        GdtfArchive::Result result;
        state.counters["input_kB"] = QFileInfo(archive).size() / 1024.0;
        state.counters["contents_MB"] = double(entries * entryBytes) / (1024.0 * 1024.0);
        state.counters["refusal_ms"] = milliseconds([&] { result = GdtfArchive::unpack(archive, converted, limits); });
        if (result.ok)
            qFatal("the archive was unpacked");
        // What was written before the refusal: nothing when the declared size refused the
        // archive, up to the bound its text names ("... more than N bytes") when the
        // counting while inflating did.
        const QString bound = result.error.section(QStringLiteral("more than "), 1).section(QLatin1Char(' '), 0, 0);
        state.counters["written_before_refusal_MB"] = state.range(0) == 0 ? bound.toDouble() / (1024.0 * 1024.0) : 0;
    }
}
} // namespace

// A library index of `entries` packages, each of a series of its own, read into the tree
// the library pages show. Fixture files take their series from the key, so the index's
// own order is the series order; firmware takes them from the entry path, where every
// other entry names a series that goes before all the later ones (each lands in the
// middle of the tree). Also the parse of the index's JSON alone.
void BM_IndexManySeries(benchmark::State &state)
{
    QTemporaryDir dir;
    qputenv("ProgramData", dir.path().toUtf8());
    QDir().mkpath(LibraryPaths::indexFolder());
    const bool fixtureFiles = state.range(0) == 0;
    const int entries = int(state.range(1));
    QJsonObject list;
    for (int i = 0; i < entries; ++i) {
        const QString number = QStringLiteral("%1").arg(i, 7, 10, QLatin1Char('0'));
        if (fixtureFiles) {
            list.insert(QStringLiteral("S%1_1.TovrekFixture").arg(number), QStringLiteral("/S%1/S%1|0|0x0001|0|0|0").arg(number));
        } else {
            const QString series = (i % 2 == 0 ? QStringLiteral("A") : QStringLiteral("B")) + number;
            list.insert(QStringLiteral("K%1.TovrekFirmware").arg(number),
                        QStringLiteral("/%1/F/1|c|0|M|0|1|0|0|0|0x0001").arg(series));
        }
    }
    const LibraryPaths::Library library = fixtureFiles ? LibraryPaths::Library::Fixture : LibraryPaths::Library::Firmware;
    const QJsonObject root{{fixtureFiles ? "fixturefiles" : "firmwarefiles", list},
                           {"Last-Modified", "Thu Jan 1 00:00:00 2026 GMT"}};
    const QByteArray bytes = QJsonDocument(root).toJson(QJsonDocument::Compact);
    if (!FileLoader::writeBufToFile(LibraryPaths::indexFile(library), bytes))
        qFatal("cannot write the bench index");
    for (auto _ : state) {
        state.counters["input_kB"] = bytes.size() / 1024.0;
        state.counters["json_only_ms"] =
            milliseconds([&] { benchmark::DoNotOptimize(QJsonDocument::fromJson(bytes).object().size()); });
        qsizetype series = 0;
        state.counters["tree_ms"] = milliseconds([&] {
            if (fixtureFiles) {
                TfFilehandler handler;
                handler.updateCloudModel();
                series = handler.seriesList().size();
            } else {
                FwFilehandler handler;
                handler.updateCloudModel();
                series = handler.seriesList().size();
            }
        });
        state.counters["series"] = double(series);
    }
}

// The sync's comparison of a local index and a cloud list of `texts` mapping texts each,
// none of the local ones in the cloud: which cloud texts are to be fetched.
void BM_CloudMappingDiff(benchmark::State &state)
{
    const int texts = int(state.range(0));
    QJsonArray local;
    QJsonArray cloud;
    for (int i = 0; i < texts; ++i) {
        local.append(QStringLiteral("Local Map %1.xml|0").arg(i));
        cloud.append(QStringLiteral("Cloud Map %1.xml|1").arg(i));
    }
    const QJsonObject a{{"fixturefiles", QJsonObject()}, {"parametermappingfile", local}};
    const QJsonObject b{{"fixturefiles", QJsonObject()}, {"parametermappingfile", cloud}};
    for (auto _ : state) {
        state.counters["list_kB"] = QJsonDocument(b).toJson(QJsonDocument::Compact).size() / 1024.0;
        qsizetype taken = 0;
        state.counters["diff_ms"] = milliseconds([&] {
            taken = DownloaderPrivate::diffEntries(a, b, QStringLiteral("parametermappingfile"), Enums::CLOUD,
                                                   Enums::CloudSyncMode::AUTO_DOWNLOAD_ALL)
                        .size();
        });
        state.counters["taken"] = double(taken);
    }
}

// A descriptor of a package that holds one firmware file of 1 MB and lists it `times`
// times: what the descriptor reading lists, and the cable upload's counting of the
// list, which reads and parses every file it names.
void BM_DescriptorRepeatedFile(benchmark::State &state)
{
    QTemporaryDir dir;
    const int times = int(state.range(0));
    const QString folder = dir.filePath(QStringLiteral("S/F/V"));
    QDir().mkpath(folder);
    if (!VrennFileBuilder::write(folder + QStringLiteral("/fw.bin"),
                                 VrennFileBuilder::file({{1, 2, 0x1000, VrennFileBuilder::data(1024 * 1024, 1)}})))
        qFatal("cannot write the bench firmware file");
    const QByteArray document = "<?xml version=\"1.0\"?><root><FirmwareDetails Series=\"S\" Fixture=\"F\" Version=\"V\" "
                                "DeviceModelID=\"0x1\" Manufacturer=\"Vrenn\"/>"
                                + QByteArray("<FirmwareFile Name=\"/S/F/V/fw.bin\"/>").repeated(times) + "</root>";
    const QString path = folder + QStringLiteral("/S_F_V.xml");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(document) != document.size())
        qFatal("cannot write the bench descriptor");
    file.close();
    for (auto _ : state) {
        std::optional<ParseXML::FirmwarePackage> package;
        state.counters["input_kB"] = document.size() / 1024.0;
        state.counters["descriptor_ms"] = milliseconds([&] { package = ParseXML().readFirmwarePackage(path); });
        if (!package)
            qFatal("the descriptor was not read");
        state.counters["files_listed"] = double(package->firmwareFiles.size());
        const auto handler = FileHandlerFactory().createFileHandler(QStringLiteral("Vrenn"));
        state.counters["upload_count_ms"] = milliseconds([&] {
            if (!handler->computeTotalSize(package->firmwareFiles))
                qFatal("the listed files were not counted");
        });
        state.counters["upload_units_MB"] = handler->getTotalBlocks() / (1024.0 * 1024.0);
    }
}

// `files` mapping files come in one sync (the even ones listed already), then leave in
// one: the time of each, and the tree announcements each made.
void BM_MappingFilesAtOnce(benchmark::State &state)
{
    QTemporaryDir dir;
    qputenv("ProgramData", dir.path().toUtf8());
    const int files = int(state.range(0));
    const auto name = [](int i) { return QStringLiteral("Map %1.xml").arg(i, 7, 10, QLatin1Char('0')); };
    for (auto _ : state) {
        QDir(LibraryPaths::dataFolder()).removeRecursively();
        QDir().mkpath(LibraryPaths::indexFolder());
        QJsonArray listed;
        for (int i = 0; i < files; i += 2)
            listed.append(name(i) + QStringLiteral("|2"));
        if (!FileLoader::writeJsonObject(LibraryPaths::indexFile(LibraryPaths::Library::Fixture),
                                         QJsonObject{{"fixturefiles", QJsonObject()}, {"parametermappingfile", listed}}))
            qFatal("cannot write the bench index");
        TfFilehandler handler;
        handler.updateCloudModel();
        QSignalSpy tree(&handler, &TfFilehandler::cloudUpdateDone);
        QMap<QString, FixToken> tokens;
        for (int i = 0; i < files; ++i)
            tokens.insert(name(i), TfFilehandler::mappingTokenFromEntry(name(i) + QStringLiteral("|2")));
        QStringList refused;
        state.counters["add_ms"] = milliseconds([&] { handler.addAllToEntries(tokens, &refused); });
        state.counters["add_trees"] = double(tree.size());
        tree.clear();
        state.counters["remove_ms"] = milliseconds([&] { handler.removeAll(tokens); });
        state.counters["remove_trees"] = double(tree.size());
    }
}

// A snapshot whose firmware index lists `entries` packages, every other one imported on
// the machine that wrote it (no package here), imported beside 2,000 packages imported
// here: the import's time, and what the index lists afterwards.
void BM_SnapshotEntriesMadeElsewhere(benchmark::State &state)
{
    QTemporaryDir dir;
    qputenv("ProgramData", dir.filePath(QStringLiteral("data")).toUtf8());
    const int entries = int(state.range(0));
    constexpr int OwnPackages = 2000;
    for (auto _ : state) {
        QDir(LibraryPaths::dataFolder()).removeRecursively();
        const QString staged = dir.filePath(QStringLiteral("staged"));
        QDir(staged).removeRecursively();
        QJsonObject brought;
        for (int i = 0; i < entries; ++i) {
            const QString number = QStringLiteral("%1").arg(i, 7, 10, QLatin1Char('0'));
            brought.insert(QStringLiteral("S_F_%1.TovrekFirmware").arg(number),
                           QStringLiteral("/S/F/%1||0|Tovrek|%2|1|0|0|0|0x0101").arg(number).arg(i % 2 ? 2 : 0));
        }
        QDir().mkpath(staged + QStringLiteral("/cloud"));
        if (!FileLoader::writeJsonObject(staged + QStringLiteral("/cloud/FirmwareEntries.json"), {{"firmwarefiles", brought}}))
            qFatal("cannot write the bench snapshot index");
        const QString snapshot = dir.filePath(QStringLiteral("crafted") + LibrarySnapshot::extension());
        if (!FolderCompressor().packFolderToFile(staged, snapshot))
            qFatal("cannot pack the bench snapshot");
        QJsonObject own;
        const QString localRoot = LibraryPaths::localRoot(LibraryPaths::Library::Firmware);
        for (int i = 0; i < OwnPackages; ++i) {
            const QString number = QStringLiteral("%1").arg(i * 7, 7, 10, QLatin1Char('0'));
            const QString key = QStringLiteral("L_F_%1.TovrekFirmware").arg(number);
            QDir().mkpath(localRoot + QStringLiteral("/L/F/") + number);
            QFile file(localRoot + QStringLiteral("/L/F/") + number + QLatin1Char('/') + key);
            if (!file.open(QIODevice::WriteOnly))
                qFatal("cannot write a bench package");
            own.insert(key, QStringLiteral("/L/F/%1||0|Tovrek|0|1|0|0|0|0x0102").arg(number));
        }
        QDir().mkpath(LibraryPaths::indexFolder());
        if (!FileLoader::writeJsonObject(LibraryPaths::indexFile(LibraryPaths::Library::Firmware), {{"firmwarefiles", own}}))
            qFatal("cannot write the bench index");
        LibrarySnapshot task([](const QString &, int, int) {});
        task.freeBytes = [] { return quint64(1) << 50; };
        bool ok = false;
        state.counters["import_ms"] = milliseconds([&] { ok = task.importFrom(snapshot).ok; });
        if (!ok)
            state.SkipWithError("import failed");
        QJsonObject index;
        FileLoader::loadJsonObject(LibraryPaths::indexFile(LibraryPaths::Library::Firmware), index);
        state.counters["listed"] = double(index.value(QStringLiteral("firmwarefiles")).toObject().size());
    }
}

BENCHMARK(BM_DescriptorEntityBreadth)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GdtfChannelsOnReferences)->Args({2500, 0})->Args({10000, 0})->Args({2500, 1})->Args({10000, 1})->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArtNetReplyFlood)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PackageRecordFlood)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DescriptorWideElement)->Args({5000, 0})->Args({20000, 0})->Args({5000, 1})->Args({20000, 1})->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GdtfSharedModeMaster)->Arg(1000)->Arg(4000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GdtfElementFlood)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DescriptorPeak)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TemplatePeak)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GdtfModesOverReferences)->Arg(1)->Arg(100)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GdtfSetsOnLateChannel)->Arg(1)->Arg(290)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexManySeries)->Args({0, 4000})->Args({0, 16000})->Args({0, 64000})->Args({1, 4000})->Args({1, 16000})->Args({1, 64000})->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CloudMappingDiff)->Arg(2000)->Arg(8000)->Arg(32000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GdtfArchiveChain)->Arg(1000)->Arg(4000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GdtfArchiveBomb)->Args({1, 0})->Args({0, 0})->Args({1, 1})->Args({0, 1})->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GdtfLongAttribute)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GdtfGeometryFlood)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DescriptorRepeatedFile)->Arg(1)->Arg(100)->Arg(400)->Arg(1600)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MappingFilesAtOnce)->Arg(2000)->Arg(8000)->Arg(32000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SnapshotEntriesMadeElsewhere)->Arg(20000)->Arg(80000)->Arg(200000)->Iterations(1)->Unit(benchmark::kMillisecond);
