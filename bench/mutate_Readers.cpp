// A mutation pass over the readers of outside input. Each reader's valid sample inputs
// (the fuzz corpora and inputs the test builders make) are mutated: bit flips, count
// and length fields set to 0, 1, max-1, max, truncation, a slice repeated many times,
// elements, attributes, entities and nesting repeated, elements, members and lines
// removed, doubled, swapped and repeated, values of other types, numbers in text and
// attributes set to the edges of the integer types, zip headers with lying sizes and
// counts, show-file chunks repeated (as copies and as fixtures of models of their
// own) and their counts set to edges, floods of Art-Net datagrams from many nodes, for
// many ports and listing many UIDs. Every mutant runs in a child process of its own
// with a deadline; crashes, sanitizer reports, deadlines passed and inputs that take
// far more time or memory than their seed are reported, and the input kept.
//
//   mutate_Readers                       lists the readers
//   mutate_Readers <reader>... [-n N] [-d seconds] [-o folder] [-s seed] [-r source folder] [-k text] [-g]
//   mutate_Readers <reader> -f input [-f input]...   reads kept inputs, with their cost
//
// -n: mutants per seed at most; -d: the deadline of one mutant in CPU time; -o: where findings
// are kept; -s: the random seed; -r: the source tree, whose fuzz corpora are seeds
// (default: the current folder); -k: only the mutants whose description holds the text
// (e.g. "deep"); -g: instead of mutants, how time and memory grow
// with pieces of each seed repeated 1,000, 4,000 and 16,000 times. "all" runs every
// reader.
//
// Not a benchmark and not a test: a tool for a developer's audit. Run it from a
// sanitizer build; the figures are CPU time and peak resident memory of the child.
// The address sanitizer keeps freed memory aside (256 MB by default) before reusing it:
// an input that allocates and frees much then shows that much more memory and time, and
// passes the deadline on a busy machine. Read such inputs again with -f and with
// ASAN_OPTIONS=quarantine_size_mb=0 before taking them for findings.

#include <QByteArray>
#include <QCoreApplication>
#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <random>
#include <signal.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ArtNetReceiveHarness.h"
#include "GdtfBuilder.h"
#include "RdmRecordBuilder.h"
#include "TovrekImageBuilder.h"
#include "VrennFileBuilder.h"
#include "cloud/CloudManifest.h"
#include "cloud/DownloaderPrivate.h"
#include "cloud/TFcloudHandler.h"
#include "communication/DfuHandler.h"
#include "firmware/filehandler/BaseFileHandler.h"
#include "firmware/filehandler/FileHandlerFactory.h"
#include "firmware/rdm/Firmware_Upload_Info.h"
#include "gdtf/GdtfArchive.h"
#include "gdtf/GdtfDescriptionReader.h"
#include "library/FwFilehandler.h"
#include "library/ParseXML.h"
#include "library/PfFileHandler.h"
#include "library/TfFilehandler.h"
#include "platform/UsbDeviceId.h"
#include "rdm/table/ColumnWidthStore.h"
#include "rdm/transport/ArtNetPackets.h"
#include "rdm/transport/RDM_Packet.h"
#include "standalone/StandAlone_ShowFile.h"
#include "standalone/StandAlone_ShowLinker.h"
#include "standalone/StandAlone_ShowModelLookup.h"
#include "templates/RDM_TemplateApply.h"
#include "templates/SettingsTemplateFile.h"
#include "templates/TemplateParameterEncoding.h"
#include "utility/FileLoader.h"
#include "utility/FolderCompressor.h"
#include "utility/AppConstants.h"
#include "utility/QVSettings.h"

namespace {

// Show: a signature, then chunks of a type byte, a 16-bit big-endian length and the
// payload. Datagrams: records of a 16-bit sender number, a 16-bit length and the
// datagram, as the Art-Net flood reader takes them.
// Package: the package container (records of a path and a compressed body).
enum class Shape { Binary, Xml, Json, Zip, Text, Show, Datagrams, Package };

// One row of the table that readers() builds. The read function returns nothing: whether an input
// was handled well is judged from outside, by runAll, from the worker's exit status, CPU time and
// memory. An entry with neither corpora nor a made function would have no seeds and so would run
// nothing.
struct Reader
{
    // Compared with the names on the command line and used as the stem of the kept finding files.
    // It is a plain pointer, so it has to point to a string literal or something else that
    // outlives the table.
    const char *name;
    // Chooses which mutations Mutator::all() adds and how Mutator::grown() cuts a seed into
    // pieces. A wrong shape still runs, but with mutations that rarely get past the first check of
    // the reader.
    Shape shape;
    // The seeds: files of these folders below the source tree, and made ones.
    QStringList corpora;
    // Called once per run in the parent process, with the scratch folder for files that a builder
    // has to write first. It may be empty, so main tests it before the call; calling an empty
    // std::function throws.
    std::function<QList<QByteArray>(const QString &scratch)> made;
    // Runs in a forked worker, or in main's own process when inputs are replayed. The folder is
    // given to one input at a time and removed afterwards, so nothing a reader leaves there
    // reaches the next input. Replay does not create the folder beforehand; writeFile makes it
    // when needed.
    std::function<void(const QByteArray &input, const QString &dir)> read;
};

// Returns a reference to the one stored path, so that main can assign the -r option to it. The
// seed makers ask for the path when they are called, not when the table is built, so the option
// takes effect as long as it is parsed before any seed is made.
QString &sourceRootSetting()
{
    static QString root = QStringLiteral(".");
    return root;
}

QString sourceRoot()
{
    return sourceRootSetting();
}

// Creates the missing parent folders, then replaces the content. The file is closed when f leaves
// scope, so the reader that opens the path next sees all the bytes. That also matters for the
// settings reader, which stamps a file time right after writing.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// A missing or unreadable file gives the same empty array as an empty one. The archive seeds rely
// on this to fall back to a made document, and the report of a worker without messages simply gets
// no text.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QCoreApplication keeps a reference to argc and the argv pointer, so both are static and the
// object is never deleted. runAll calls this in the child after the fork, so each worker has an
// application object of its own; the parent makes one only for a replay.
void ensureApp()
{
    static int argc = 1;
    static char name[] = "mutate_Readers";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

// The common read function of the firmware families: it stores the input under the given name,
// lets the factory choose the handler by type, and then fetches what an upload would fetch. An
// input the handler refuses ends at the parse, so only accepted mutants exercise the block access
// below.
void readFamily(const QString &type, const QString &fileName, const QByteArray &input, const QString &dir)
{
    const QString path = dir + QLatin1Char('/') + fileName;
    writeFile(path, input);
    auto handler = FileHandlerFactory().createFileHandler(type);
    if (!handler || !handler->parseFirmwareFile(path))
        return;
    // The capacity goes along with the buffer, so that a header longer than 64 bytes would have to
    // be cut by the handler; a write past the array is what a sanitizer build reports here.
    uint8_t boot[64];
    handler->getBootModeHeader(boot, sizeof boot);
    std::vector<uint8_t> out(4096);
    const int blocks = handler->getBlockCount();
    // The count and the lengths come from the mutated file. A negative or zero value runs no step,
    // while a huge count costs CPU time and ends at the worker's deadline.
    for (int b = 0; b < blocks; ++b) {
        const int length = handler->getBufferLength(b);
        // Reads a block in steps of 256 bytes, the last one shorter: a block of 700 bytes is asked
        // for at 0, 256 and 512 with lengths 256, 256 and 188. The output buffer is larger than
        // any request, and its true size is passed as the limit.
        for (int at = 0; at < length; at += 256)
            handler->getBufferData(b, at, std::min(256, length - at), out.data(), int(out.size()));
        handler->getBlockDelay(b);
    }
}

// The only seed of the manifest reader, so it carries something for each XML mutation to work on:
// attributes, one of them a whole number, an entity, and an element nested in text.
QByteArray sampleManifest()
{
    return "<?xml version=\"1.0\"?><Manifest><Revision Version=\"7\" FirmwareEntries_v220Url=\"https://h/c/fw.json\" "
           "FixtureEntries_v220Url=\"https://h/c/fx.json\" FirmwareBasePath=\"fw\" FixtureBasePath=\"fx\"/>"
           "<SoftwareNotifyText>New &amp; <b>better</b></SoftwareNotifyText></Manifest>";
}

// A record of a flood (below, with the mutations).
QByteArray floodRecord(quint16 sender, const QByteArray &datagram);

// Builds the table of readers. Nothing is read or written here: the seeds are made when main calls
// made, and the inputs are read when a worker calls read. Main walks the table in this order
// whatever the order of names on the command line. A new reader needs only an entry with a shape
// and at least one source of seeds.
QList<Reader> readers()
{
    QList<Reader> list;
    list.append({"gdtf_description", Shape::Xml, {"tests/gdtf/fuzz/corpus_gdtf_description"}, {},
                 [](const QByteArray &input, const QString &dir) {
                     // The description reader takes a folder and looks for the document in it, so
                     // the input is stored there under the fixed name. The link reader further
                     // down takes the full path of the same file.
                     writeFile(dir + "/description.xml", input);
                     const auto view = GdtfDescriptionReader::readView(dir, "M@F@1");
                     const QStringList modes =
                         view.view.modeNames.isEmpty() ? QStringList{QStringLiteral("Mode")} : view.view.modeNames;
                     GdtfDescriptionReader::readDmxMode(dir, 1, modes);
                     GdtfDescriptionReader::readRdmLinks(dir + "/description.xml");
                 }});
    list.append({"gdtf_archive", Shape::Zip, {},
                 [](const QString &scratch) {
                     QList<QByteArray> seeds;
                     // Takes the first corpus file by name, so the seed is the same on each run.
                     // Without the folder, value(0) is an empty string, the path names no readable
                     // file and readFile returns nothing; the minimal document below then takes
                     // its place.
                     const QByteArray xml = readFile(sourceRoot()
                                                     + "/tests/gdtf/fuzz/corpus_gdtf_description/"
                                                       + QDir(sourceRoot() + "/tests/gdtf/fuzz/corpus_gdtf_description")
                                                             .entryList(QDir::Files, QDir::Name)
                                                             .value(0));
                     const QByteArray desc = xml.isEmpty() ? QByteArray("<GDTF><FixtureType Name=\"F\"/></GDTF>") : xml;
                     const QString a = scratch + "/a.gdtf", b = scratch + "/b.gdtf";
                     // Two archives that differ in how their entries are held. In the second one
                     // the document and the model are stored and there is an explicit folder
                     // entry, so a flipped byte there reaches the XML text itself rather than a
                     // compressed stream.
                     GdtfBuilder().description(desc).file("wheels/gobo1.png", QByteArray(3000, 'g')).write(a);
                     GdtfBuilder()
                         .description(desc, GdtfBuilder::Compression::Stored)
                         .folder("models/")
                         .file("models/3ds/base.3ds", QByteArray(500, 'm'), GdtfBuilder::Compression::Stored)
                         .write(b);
                     seeds << readFile(a) << readFile(b);
                     return seeds;
                 },
                 [](const QByteArray &input, const QString &dir) {
                     writeFile(dir + "/M@F@1.gdtf", input);
                     const auto result = GdtfArchive::unpack(dir + "/M@F@1.gdtf", dir + "/Converted");
                     // Only an archive that was unpacked is read on, from the folder the unpacker
                     // names, so this chain also tests descriptions that arrive by way of a
                     // damaged archive.
                     if (result.ok)
                         GdtfDescriptionReader::readView(result.folder, "M@F@1");
                 }});
    list.append({"descriptor", Shape::Xml, {"tests/library/fuzz/corpus_descriptor"}, {},
                 [](const QByteArray &input, const QString &dir) {
                     // The file sits three folders deep and its name repeats the folder names, the
                     // layout these library readers are given. All the calls below take the same
                     // path, so one mutant is seen by each way into the descriptor.
                     QString path = dir + "/S/F/V/S_F_V.xml";
                     writeFile(path, input);
                     ParseXML reader;
                     reader.readXML(path);
                     reader.readXMLofPF(path);
                     reader.extractFwFiles(path);
                     ParseXML::getAttributeValueInsideXMLFile(QStringLiteral("FirmwareDetails"),
                                                              QStringLiteral("Series"), path);
                     ParseXML::getAttributeValueListInsideXMLFile(QStringLiteral("FirmwareFile"),
                                                                  QStringLiteral("Name"), path);
                     if (const auto package = reader.readFirmwarePackage(path))
                         Firmware_Upload_Info().readDetails(*package);
                 }});
    list.append({"mapping", Shape::Xml, {},
                 [](const QString &) {
                     return QList<QByteArray>{"<?xml version=\"1.0\"?><Mapping><K7Model RDMDeviceModelID=\"4660\"/>"
                                              "<Feature RDMPID=\"1\" FeatureId=\"2\"/><Feature NFCRecord=\"7\"/>"
                                              "</Mapping>"};
                 },
                 [](const QByteArray &input, const QString &dir) {
                     writeFile(dir + "/m.xml", input);
                     TFcloudHandler::readMappingFacts(dir + "/m.xml");
                 }});
    list.append({"manifest", Shape::Xml, {}, [](const QString &) { return QList<QByteArray>{sampleManifest()}; },
                 [](const QByteArray &input, const QString &) {
                     if (CloudManifest::wellFormed(input))
                         CloudManifest::parse(input, {});
                 }});
    list.append({"cloud_list", Shape::Json, {},
                 [](const QString &) {
                     QJsonObject files;
                     // Twenty entries give the list enough members for removing, doubling and
                     // swapping. The day stays one digit behind the written zero: i = 8 gives 09
                     // and i = 9 starts again at 01.
                     for (int i = 0; i < 20; ++i)
                         files.insert(QStringLiteral("S%1_F_1.0.zip").arg(i),
                                      QStringLiteral("S%1|F|1.0|2024-01-0%2|0x0102|1|CLOUD").arg(i).arg(i % 9 + 1));
                     QJsonObject fixtures;
                     fixtures.insert("fixturefiles", files);
                     fixtures.insert("parametermappingfile", QJsonArray{"a.xml|1", "b.xml|2"});
                     fixtures.insert("Last-Modified", "Mon, 01 Jan 2024 00:00:00 GMT");
                     QJsonObject firmware;
                     firmware.insert("firmwarefiles", files);
                     // Two documents, one with the fixture list and one with the firmware list.
                     // The reader asks each of them for four keys, so the check also meets
                     // documents in which a key is absent.
                     return QList<QByteArray>{QJsonDocument(fixtures).toJson(), QJsonDocument(firmware).toJson()};
                 },
                 [](const QByteArray &input, const QString &dir) {
                     writeFile(dir + "/list.json", input);
                     QJsonDocument doc;
                     // A document the loader refuses ends here; the lists are checked only in what
                     // was parsed.
                     if (!FileLoader::loadJsonDocument(dir + "/list.json", doc))
                         return;
                     for (const char *key : {"firmwarefiles", "fixturefiles", "gdtffiles", "partsfinderfiles"})
                         DownloaderPrivate::listWellFormed(doc.object(), QLatin1String(key));
                 }});
    // The library's own index files, as the three package libraries take them in.
    list.append({"library_index", Shape::Json, {},
                 [](const QString &) {
                     QJsonObject fixtures, firmware, parts;
                     for (int i = 0; i < 12; ++i) {
                         // The series run down while the fixture keys run up: K0 belongs to S11
                         // and K11 to S0. The order of the keys in the object is therefore not the
                         // order of the series in the values.
                         const QString s = QStringLiteral("S%1").arg(11 - i);
                         fixtures.insert(QStringLiteral("K%1_F_%2.TovrekFixture").arg(i).arg(i % 3),
                                         QStringLiteral("/%1/%1 F|2|0X0101|1|0|1").arg(s));
                         firmware.insert(QStringLiteral("%1_F_%2.TovrekFirmware").arg(s).arg(i % 3),
                                         QStringLiteral("/%1/F/%2|c|0|Tovrek|2|1|0|1|100|0x0101,0x0102").arg(s).arg(i % 3));
                         parts.insert(QStringLiteral("%1_F_%2.zip").arg(s).arg(i % 3),
                                      QStringLiteral("/%1/F/%2|2").arg(s).arg(i % 3));
                     }
                     const QJsonObject root{{"fixturefiles", fixtures},
                                            {"parametermappingfile", QJsonArray{"Map V1.xml|2", "Map V2.xml|1"}},
                                            {"firmwarefiles", firmware},
                                            {"partsfinderfiles", parts},
                                            {"Last-Modified", "Thu Jan 1 00:00:00 2026 GMT"}};
                     return QList<QByteArray>{QJsonDocument(root).toJson()};
                 },
                 [](const QByteArray &input, const QString &) {
                     // Text that does not parse, or whose top level is an array, becomes an empty
                     // object here. The three libraries are still called with it, so they also
                     // meet an index without any of their members.
                     const QJsonObject root = QJsonDocument::fromJson(input).object();
                     TfFilehandler().parseJson(root);
                     FwFilehandler().parseJson(root);
                     PfFileHandler().parseJsonAndExtractModel(root);
                 }});
    list.append({"template", Shape::Json, {"tests/templates/data"}, {},
                 [](const QByteArray &input, const QString &dir) {
                     writeFile(dir + "/M_F_T.json", input);
                     const QJsonObject document = SettingsTemplateFile::read(dir + "/M_F_T.json");
                     // Walks the groups by the names the reader itself knows. A member that is not
                     // an object, or whose PID is not a string, turns into an empty string through
                     // Qt's conversions, so parsePid is called with that as well.
                     for (const QString &group : SettingsTemplateFile::groupNames()) {
                         const QJsonObject g = document.value(group).toObject();
                         for (auto it = g.begin(); it != g.end(); ++it)
                             SettingsTemplateFile::parsePid(it.value().toObject().value("PID").toString());
                     }
                     // The applier's way: its list of entries, their requests and the
                     // auto-increment table for three fixtures, nothing sent.
                     RDM_TemplateApply run(nullptr, nullptr,
                                           {ApplyFixture{USB_CABLE, 0x545200000001LL, 0}, ApplyFixture{USB_CABLE, 0x545200000002LL, 0},
                                            ApplyFixture{USB_CABLE, 0x545200000003LL, 0}},
                                           QStringList{QStringLiteral("Mode 1")}, 16, dir, QStringLiteral("Model"),
                                           QStringLiteral("M_F_T.json"));
                     // The list has to be collected before applyList() and the auto-increment flag
                     // are used; a template refused at this point has nothing to encode.
                     if (!run.collectApplyAndSupportedParametersByFixtureModel())
                         return;
                     // One state is handed to the encoder for the whole list rather than a new one
                     // for each entry, so entries are encoded in their order in the template and
                     // what one leaves in the state is there for the next.
                     TemplateParameterEncoding::State state;
                     for (const ApplyParameter &entry : run.applyList())
                         TemplateParameterEncoding::encode(entry, state, true);
                     if (run.autoIncrementFlag())
                         run.generateAutoTable();
                 }});
    // A show as the load path takes it: read, its models named from the rig, and
    // linked to the rig (one fixture of model 1, fixture ID 1).
    list.append({"show_file", Shape::Show, {"tests/standalone/fuzz/corpus_show_file"}, {},
                 [](const QByteArray &input, const QString &) {
                     StandAlone_ShowFile::ReadResult show = StandAlone_ShowFile::parse(input);
                     RDM_ConfigParameters fixture = RdmRecordBuilder(0x545200000001LL);
                     // Model 1 and fixture ID 1 are also the numbers of the first copy that
                     // renumberedChunks makes. A grown or flooded show therefore holds one fixture
                     // that fits the rig among many that do not.
                     fixture.deviceModelId.setRead(1);
                     fixture.fixtureId.setRead(1);
                     const QList<RDM_ConfigParameters> rig{fixture};
                     for (StandAlone_ShowFixture &f : show.fixtures)
                         StandAlone_ShowModelLookup::apply(f, rig, {});
                     StandAlone_ShowLinker::checkForAutoLink(show.fixtures, rig);
                     StandAlone_ShowLinker::linkMap(show.fixtures, int(rig.size()));
                 }});
    list.append({"fw_vrenn", Shape::Binary, {"tests/firmware/filehandler/fuzz/corpus_vrenn"},
                 [](const QString &) {
                     // Two parts of unequal length, one longer and one shorter than the 256-byte
                     // step with which readFamily fetches data.
                     return QList<QByteArray>{VrennFileBuilder::file(
                         {{1, 2, 0x1000, VrennFileBuilder::data(700, 1)}, {3, 1, 0, VrennFileBuilder::data(40, 2)}})};
                 },
                 [](const QByteArray &input, const QString &dir) { readFamily("Vrenn", "fw.bin", input, dir); }});
    list.append({"fw_tovrek_xu3", Shape::Binary, {},
                 [](const QString &) {
                     // The same two blocks serve this entry and the packed one below. Here the
                     // mutated bytes are the image's own fields, so the damage reaches the block
                     // parser directly; in the packed form it has to pass the inflation first.
                     return QList<QByteArray>{TovrekImageBuilder::image(
                         {{TovrekImageBuilder::blockBytes(700, 1), 0}, {TovrekImageBuilder::blockBytes(64, 2), 5}})};
                 },
                 [](const QByteArray &input, const QString &dir) { readFamily("Tovrek", "fw.XU3", input, dir); }});
    list.append({"fw_tovrek_mu3", Shape::Binary, {},
                 [](const QString &) {
                     return QList<QByteArray>{TovrekImageBuilder::mu3(TovrekImageBuilder::image(
                         {{TovrekImageBuilder::blockBytes(700, 1), 0}, {TovrekImageBuilder::blockBytes(64, 2), 5}}))};
                 },
                 [](const QByteArray &input, const QString &dir) { readFamily("Tovrek", "fw.MU3", input, dir); }});
    list.append({"fw_dts", Shape::Binary, {"tests/firmware/filehandler/fuzz/corpus_dts"}, {},
                 [](const QByteArray &input, const QString &dir) { readFamily("DTS", "fw.dts", input, dir); }});
    // Three families share one corpus but each gets its own entry, so a finding names the handler
    // concerned. The names are chosen among literals because Reader::name only stores the pointer.
    for (const char *family : {"GoldenSea", "ZID", "REZ"}) {
        list.append({family == QLatin1String("GoldenSea") ? "fw_goldensea" : family == QLatin1String("ZID") ? "fw_zid" : "fw_rez",
                     Shape::Binary, {"tests/firmware/filehandler/fuzz/corpus_packet37"}, {},
                     [family](const QByteArray &input, const QString &dir) {
                         readFamily(QLatin1String(family), "fw.bin", input, dir);
                     }});
    }
    list.append({"fw_ablelight", Shape::Binary, {"tests/firmware/filehandler/fuzz/corpus_ablelight"}, {},
                 [](const QByteArray &input, const QString &dir) { readFamily("AbleLight", "fw.bin", input, dir); }});
    list.append({"cable_dfu", Shape::Text, {},
                 [](const QString &) {
                     // An Intel HEX text: an address record, sixteen equal data records and the
                     // end record. Each record is a line, which is what the line mutations of the
                     // text shape remove, double and repeat.
                     QByteArray hex = ":020000040800F2\n";
                     for (int i = 0; i < 16; ++i)
                         hex += ":10000000000102030405060708090A0B0C0D0E0F78\n";
                     hex += ":00000001FF\n";
                     return QList<QByteArray>{hex};
                 },
                 [](const QByteArray &input, const QString &dir) {
                     writeFile(dir + "/cable.hex", input);
                     DfuHandler::holdsFirmwareData(dir + "/cable.hex");
                 }});
    list.append({"package", Shape::Package, {},
                 [](const QString &scratch) {
                     // The folder holds a file at the top, one in a subfolder and one that is
                     // empty, so the container has records with a short path, a nested path and no
                     // content at all.
                     const QString folder = scratch + "/pkgsrc";
                     writeFile(folder + "/S_F_V.xml", "<root><FirmwareDetails Series=\"S\"/></root>");
                     writeFile(folder + "/sub/fw.bin", QByteArray(900, 'f'));
                     writeFile(folder + "/sub/empty.txt", QByteArray());
                     FolderCompressor compressor;
                     compressor.packFolderToFile(folder, scratch + "/p.pkg");
                     return QList<QByteArray>{readFile(scratch + "/p.pkg")};
                 },
                 [](const QByteArray &input, const QString &dir) {
                     writeFile(dir + "/p.pkg", input);
                     FolderCompressor().unpackFileToFolder(dir + "/p.pkg", dir + "/out");
                 }});
    list.append({"archive_listing", Shape::Text, {},
                 [](const QString &) {
                     // The listing has a header before the dashed line, then a folder and a file
                     // whose name contains a backslash and a space. Both parsers get the same
                     // text.
                     return QList<QByteArray>{"7-Zip [64] 16.02\n\nListing archive: a.zip\n\n--\nPath = a.zip\nType = "
                                              "zip\n\n----------\nPath = dir\nFolder = +\nSize = 0\n\nPath = dir\\f "
                                              "1.txt\nFolder = -\nSize = 3\nAttributes = A\n\n"};
                 },
                 [](const QByteArray &input, const QString &) {
                     FolderCompressor::parseListEntries(QString::fromUtf8(input));
                     FolderCompressor::parseListOutput(QString::fromUtf8(input));
                 }});
    // Datagrams from anyone on the network. The harness lives as long as the worker:
    // what one datagram leaves in the transport's maps is there for the next.
    list.append({"artnet_receive", Shape::Binary, {"tests/rdm/fuzz/corpus_artnet_receive"},
                 [](const QString &) {
                     // The corpus of this reader puts one byte for the sender in front of the
                     // datagram, so the made seeds do the same. The flood reader uses a 16-bit
                     // sender instead, which is why it drops this first byte when it takes corpus
                     // files over.
                     const auto sentBy = [](char sender, const QByteArray &datagram) { return sender + datagram; };
                     // The seeds are a plain poll reply, a shorter variant and then device tables.
                     // The table of 201 UIDs comes in two datagrams: the first starts at UID
                     // number 1 and holds 200, the second starts at hexadecimal C9, which is 201.
                     QList<QByteArray> seeds{sentBy('\0', ArtNetReceiveHarness::pollReply()),
                                             sentBy('\0', ArtNetReceiveHarness::pollReply(207))};
                     // A table of 201 UIDs: a full block and the last one.
                     seeds << sentBy('\0', ArtNetReceiveHarness::todData(0, 200, 201, 0x545200000001LL))
                           << sentBy('\0', ArtNetReceiveHarness::todData(1, 1, 201, 0x5452000000C9LL))
                           << sentBy('\0', ArtNetReceiveHarness::todData(0, 3, 3, 0x545200000001LL));
                     return seeds;
                 },
                 [](const QByteArray &input, const QString &) {
                     // Built on the first read in a worker and kept until that worker ends, so a
                     // finding can depend on the inputs before it. To see it again, several kept
                     // inputs may have to be replayed in a row. A worker started after a crash
                     // begins with a fresh harness.
                     static ArtNetReceiveHarness harness;
                     harness.feed(input);
                 }});
    // Floods of datagrams from many nodes: each input on a transport of its own, so that
    // what it measures is what its own datagrams build up.
    list.append({"artnet_flood", Shape::Datagrams, {},
                 [](const QString &) {
                     // Two senders, each with a poll reply and a table of its own UIDs, so the
                     // seed already makes the transport hold more than one node before any record
                     // is varied.
                     QByteArray flood = floodRecord(0, ArtNetReceiveHarness::pollReply())
                                        + floodRecord(0, ArtNetReceiveHarness::todData(0, 200, 201, 0x545200000001LL))
                                        + floodRecord(1, ArtNetReceiveHarness::pollReply(239, 1))
                                        + floodRecord(1, ArtNetReceiveHarness::todData(0, 3, 3, 0x545300000001LL, 1));
                     // The ArtRdm replies of the receive corpus, from the first node.
                     QDirIterator it(sourceRoot() + QStringLiteral("/tests/rdm/fuzz/corpus_artnet_receive"), QDir::Files);
                     while (it.hasNext()) {
                         // The first byte of a corpus file is its sender and not part of the
                         // datagram. Only the replies of the RDM kind are taken over, as the other
                         // kinds are already in the flood.
                         const QByteArray input = readFile(it.next());
                         const QByteArray datagram = input.mid(1);
                         if (ArtNetPackets::opCode(datagram) == ArtNetPackets::kOpRdm)
                             flood += floodRecord(0, datagram);
                     }
                     return QList<QByteArray>{flood};
                 },
                 [](const QByteArray &input, const QString &) {
                     ArtNetReceiveHarness harness;
                     harness.feedFlood(input);
                 }});
    // The settings files, as a user's editor or a cut write may leave them: the same
    // text in the program's store, the column widths' store and the default one.
    list.append({"settings", Shape::Text, {},
                 [](const QString &) {
                     return QList<QByteArray>{
                         "[General]\nfirmwarefiles_SyncMode=Auto-Download All\npartsfinderfiles_SyncMode=Manual Download Only\n"
                         "[Cable]\nAdditionalUsbIds=0x1234:0x5678, 0x05FC:0x0501\n"
                         "[Data]\nLastCloudSync=Mon Jan 1 00:00:00 2024\n"
                         "[Logging]\nLogLevel=Debug\n[Theme]\nMode=Dark\n[StandAlone]\nType=Percentage\n"
                         "[connection]\ninterface_key=eth0\n[credentials]\nproduction_key=@ByteArray(abc)\n"
                         "[column_width]\nRDM_Width-0=120\nRDM_Width-1=2\nRDM_Width-2=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x64)\n"
                         "SELECT_Width-0=165\nSELECT_Width-1=0\nSELECT_Width-2=400\n"};
                 },
                 [](const QByteArray &input, const QString &) {
                     // Runs once per worker, before its first settings object: Qt looks up the
                     // configuration folder once and keeps it, so setting the variable later would
                     // have no effect. The process number in the name keeps a worker apart from
                     // the one it replaces.
                     static const QString home = [] {
                         const QString folder = QDir::tempPath() + QStringLiteral("/mutate_settings_")
                                                + QString::number(QCoreApplication::applicationPid());
                         qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder));
                         QCoreApplication::setOrganizationName(QStringLiteral("Tovrek"));
                         return folder;
                     }();
                     // A new modification time each time: the settings cache would
                     // take a file of the same size and time for the one it read.
                     static int generation = 0;
                     // Each input gets a time one second later than the input before it, counted
                     // within the worker: the first is stamped 1000000001, the second 1000000002.
                     const QDateTime stamp = QDateTime::fromSecsSinceEpoch(1000000000 + ++generation);
                     for (const char *file : {"/Pellam/Kordane.conf", "/pellam/orbanis.conf", "/Tovrek/mutate_Readers.conf"}) {
                         const QString path = home + QLatin1String(file);
                         writeFile(path, input);
                         // A file time can only be set on an open file, and the stamp has to come
                         // after writeFile has closed it, or the closing write would put the
                         // current time back. Opening for reading and writing keeps the content.
                         QFile f(path);
                         if (f.open(QIODevice::ReadWrite))
                             f.setFileTime(stamp, QFileDevice::FileModificationTime);
                     }
                     QVSettings settings;
                     for (const char *key : {"firmwarefiles_SyncMode", "Data/LastCloudSync", "Logging/LogLevel", "Theme/Mode"})
                         settings.value(QLatin1String(key)).toString();
                     UsbDeviceId::cableIds();
                     for (const char *prefix : {"RDM_Width-", "SELECT_Width-"}) {
                         ColumnWidthStore widths(QLatin1String(prefix), QList<int>(99, 100), {0, 1, 2});
                         // The total is asked for both before and after the single widths, so that
                         // the sum is taken once from a store nobody has read from and once after
                         // each column has been looked up.
                         widths.totalWidth();
                         for (int column = 0; column < 99; ++column)
                             widths.width(column);
                         widths.totalWidth();
                     }
                     // Removes whatever the stores wrote back too, so that the next input does not
                     // start from settings of the one before.
                     QDir(home).removeRecursively();
                 }});
    list.append({"rdm_reply", Shape::Binary, {"tests/rdm/fuzz/corpus"}, {},
                 [](const QByteArray &input, const QString &) {
                     // The copy is a heap block of exactly the input's length, so the address
                     // sanitizer sees a read one byte too far. In the QByteArray such a read would
                     // land on the terminating zero that Qt keeps there. An empty input is passed
                     // as a null pointer and length 0.
                     std::vector<uint8_t> copy(input.begin(), input.end());
                     RDM_Packet packet;
                     packet.storeReply(copy.empty() ? nullptr : copy.data(), int(copy.size()));
                 }});
    return list;
}

// ---------------------------------------------------------------- mutation

struct Mutant
{
    // Run in the worker to feed the reader and again in the parent to size and keep the input, so
    // it must give the same bytes each time. Random choices are therefore made when the recipe is
    // added and captured by value, never inside it. It may read the Mutator's seed, so the Mutator
    // has to outlive it.
    std::function<QByteArray()> make;
    // The text the -k option searches, and the one that appears in the reports. It names the
    // number of copies asked for, which can be more than the size limit allowed.
    QByteArray how;
};

// 4 MiB. The repeating helpers keep the part they build below it, and the callers of runAll cut
// the finished input to it, so a mutant whose copies fill the limit loses what came after them.
constexpr qsizetype kMaxMutant = 4 * 1024 * 1024;

// Limits the number of copies by size: 100000 copies of a 100-byte piece become 4194304 / 100 =
// 41943. A piece larger than the limit gives no copy at all. An empty piece is caught first, as it
// would divide by zero.
QByteArray repeatedTo(const QByteArray &piece, qsizetype times)
{
    if (piece.isEmpty())
        return {};
    times = std::min<qsizetype>(times, kMaxMutant / piece.size());
    return piece.repeated(times);
}

// Overwrites in place and never lengthens the array: bytes that would fall behind the end are
// dropped. Only the low bytes of the value that fit the width are written, so 300 in one byte
// becomes 44. The position must not be negative.
void putInt(QByteArray &b, qsizetype at, quint64 value, int width, bool bigEndian)
{
    for (int i = 0; i < width && at + i < b.size(); ++i) {
        const int shift = bigEndian ? 8 * (width - 1 - i) : 8 * i;
        b[at + i] = char((value >> shift) & 0xFF);
    }
}

// Reads a little-endian field of at most four bytes, as zip headers use them. Bytes behind the end
// count as zero, so a header cut short still gives a value to vary.
quint32 getLe(const QByteArray &b, qsizetype at, int width)
{
    quint32 v = 0;
    for (int i = 0; i < width && at + i < b.size(); ++i)
        v |= quint32(uint8_t(b[at + i])) << (8 * i);
    return v;
}

// ---------------------------------------------------------------- show files and floods

// The chunks of a show file: from the type byte to the end of the payload its length
// gives (or of the file).
struct Chunk
{
    // The range runs from the type byte up to, but not including, end; the payload starts at at +
    // 3.
    qsizetype at, end;
    quint8 type;
};

// Follows the length fields from the signature on. Length bytes 01 02 mean 258, so that chunk ends
// 261 bytes after its start. A length that points past the file is cut to its end, and one or two
// bytes left over at the end belong to no chunk. Each step moves at least 3 bytes, so the loop
// ends. Without the signature the list is empty.
QList<Chunk> showChunks(const QByteArray &show)
{
    QList<Chunk> out;
    if (!show.startsWith(SIGNATURE_STAND_ALONE_SHOW))
        return out;
    for (qsizetype at = SIGNATURE_STAND_ALONE_SHOW.size(); show.size() - at >= 3;) {
        const qsizetype length = qsizetype(uint8_t(show[at + 1])) << 8 | uint8_t(show[at + 2]);
        const qsizetype end = std::min(show.size(), at + 3 + length);
        out.append({at, end, quint8(show[at])});
        at = end;
    }
    return out;
}

// The length field has 16 bits, so the payload must stay below 65536 bytes for the chunk to be
// consistent. The largest one built here is a fixture of 223 channels and 255 scenes: 7 + 56865 =
// 56872 bytes.
QByteArray showChunk(quint8 type, const QByteArray &payload)
{
    QByteArray out(3, '\0');
    out[0] = char(type);
    putInt(out, 1, quint64(payload.size()), 2, true);
    return out + payload;
}

// A fixture chunk of `scenes` scenes of `channels` channels.
QByteArray showFixture(quint16 fixtureId, quint16 model, int channels, int scenes)
{
    // Seven fixed bytes come before the levels: the fixture ID, the model, the label length, the
    // mode and the channel count. Byte 4 is left at zero, an empty label, which is why the mode
    // follows at once at byte 5. With a label the last two would move back by its length, as
    // chunkMutations takes into account.
    QByteArray payload(7, '\0');
    putInt(payload, 0, fixtureId, 2, true);
    putInt(payload, 2, model, 2, true);
    payload[5] = 1;                         // mode
    payload[6] = char(channels);
    return showChunk(2, payload + QByteArray(qsizetype(channels) * scenes, '\x7F'));
}

// A show's start: signature, name and a scene list of `scenes` scenes.
QByteArray showStart(int scenes)
{
    // One count byte and four bytes per scene, so the count has to fit a byte: 255 scenes take
    // 1021 bytes. The name and the scene list go in front, and the callers append their fixture
    // chunks behind them.
    QByteArray times(1 + 4 * scenes, '\x01');
    times[0] = char(scenes);
    return SIGNATURE_STAND_ALONE_SHOW + showChunk(0, "Show") + showChunk(1, times);
}

// `times` copies of a chunk; fixture chunks each under fixture ID and model i + 1, so
// that the copies are fixtures of their own, as a real show's are.
QByteArray renumberedChunks(const QByteArray &chunk, qsizetype times)
{
    if (chunk.isEmpty())
        return {};
    // The same size limit as in repeatedTo, worked out before reserving, so that the reserved
    // memory is at most 4 MiB even when 100000 copies of a large chunk are asked for.
    times = std::min<qsizetype>(times, kMaxMutant / chunk.size());
    QByteArray out;
    out.reserve(chunk.size() * times);
    for (qsizetype i = 0; i < times; ++i) {
        out += chunk;
        // Seven bytes are the header of 3 plus the fixture ID and the model, the two fields
        // written here; shorter fixture chunks and other types are copied unchanged. The numbers
        // are patched in the appended copy, at offsets 3 and 5 from its start. They have 16 bits,
        // so they start over after 65535.
        if (chunk.size() >= 7 && chunk[0] == 2) {
            putInt(out, out.size() - chunk.size() + 3, quint64(i + 1), 2, true);
            putInt(out, out.size() - chunk.size() + 5, quint64(i + 1), 2, true);
        }
    }
    return out;
}

// A flood's records: a 16-bit sender number, a 16-bit length, the datagram.
struct FloodRecord
{
    // From the sender number up to, but not including, end; the datagram itself starts at at + 4.
    qsizetype at, end;
};

// Works like showChunks with a header of four bytes: a length beyond the flood is cut to its end,
// and fewer than four remaining bytes are ignored. A datagram of 239 bytes makes a record of 243.
QList<FloodRecord> floodRecords(const QByteArray &flood)
{
    QList<FloodRecord> out;
    for (qsizetype at = 0; flood.size() - at >= 4;) {
        const qsizetype length = qsizetype(uint8_t(flood[at + 2])) << 8 | uint8_t(flood[at + 3]);
        const qsizetype end = std::min(flood.size(), at + 4 + length);
        out.append({at, end});
        at = end;
    }
    return out;
}

QByteArray floodRecord(quint16 sender, const QByteArray &datagram)
{
    QByteArray out(4, '\0');
    putInt(out, 0, sender, 2, true);
    putInt(out, 2, quint64(datagram.size()), 2, true);
    return out + datagram.left(0xFFFF);
}

// How a flood's record is varied from copy to copy.
enum class Vary { Sender, Port, Uids };

// Copy i of a record: sent by another node, or (an ArtPollReply) for another port
// (bind index, universe, sub-net, net), or (an ArtTodData) listing other UIDs.
QByteArray variedRecord(QByteArray record, qsizetype i, Vary vary)
{
    // The record is a copy of its own, so the caller's bytes stay as they were. A record without a
    // full header of sender and length comes back unchanged.
    if (record.size() < 4)
        return record;
    // The operation code follows the 8-byte identifier of an Art-Net packet, low byte first, so it
    // sits at 12 and 13 behind the record header. Records too short for it get 0, which keeps the
    // port and UID cases from touching them.
    const quint16 opCode = record.size() >= 14 ? quint16(uint8_t(record[12]) | uint8_t(record[13]) << 8) : 0;
    switch (vary) {
    case Vary::Sender:
        // Adds the copy's index to the sender number and keeps 16 bits: from sender 1, copy 5
        // comes from sender 6. Copy 0 keeps the original sender.
        putInt(record, 0, quint64((uint8_t(record[0]) << 8 | uint8_t(record[1])) + i) & 0xFFFF, 2, true);
        break;
    case Vary::Port:
        // The index is spread over four fields so that each copy names another port. Copies 0 to
        // 254 differ in the bind index, 1 to 255; copy 255 starts the bind index again with the
        // first switch raised to 1, and copy 4080 (255 times 16) raises the next field. Other
        // kinds of datagram stay as they are, so this variation repeats them unchanged.
        if (opCode == ArtNetPackets::kOpPollReply && record.size() > 4 + 211) {
            record[4 + 211] = char(1 + i % 255);         // BindIndex
            record[4 + 190] = char((i / 255) % 16);      // SwOut[0]
            record[4 + 19] = char((i / 255 / 16) % 16);  // SubSwitch
            record[4 + 18] = char((i / 255 / 256) % 128); // NetSwitch
        }
        break;
    case Vary::Uids:
        if (opCode == ArtNetPackets::kOpTodData && record.size() >= 4 + 28) {
            // The count byte is what the datagram claims, so the loop also stops where the next
            // six bytes would pass the end of the record.
            const int count = uint8_t(record[4 + 27]);
            for (int u = 0; u < count && 4 + 28 + 6 * u + 6 <= record.size(); ++u) {
                quint64 uid = 0;
                for (int b = 0; b < 6; ++b)
                    uid = uid << 8 | uint8_t(record[4 + 28 + 6 * u + b]);
                // Shifts the whole list by its own length for each copy, so the lists do not
                // overlap when the UIDs follow one another: UIDs 1 to 3 become 4 to 6 in copy 1
                // and 7 to 9 in copy 2. Only the low six bytes are written back.
                putInt(record, 4 + 28 + 6 * u, uid + quint64(i) * quint64(std::max(1, count)), 6, true);
            }
        }
        break;
    }
    return record;
}

QByteArray variedRecords(const QByteArray &record, qsizetype times, Vary vary)
{
    if (record.isEmpty())
        return {};
    // With records of 243 bytes, 100000 copies come down to 17260 by the size limit, so the index
    // i, and with it the number of different senders or ports, ends there too.
    times = std::min<qsizetype>(times, kMaxMutant / record.size());
    QByteArray out;
    out.reserve(record.size() * times);
    for (qsizetype i = 0; i < times; ++i)
        out += variedRecord(record, i, vary);
    return out;
}

// Turns one seed into a list of recipes. all() gives the damaged variants for a run and grown()
// the repeated pieces for the growth measure; neither builds the inputs themselves, apart from a
// few blocks prepared in advance. The recipes keep a pointer to this object and read its seed, so
// it must neither move nor end while they are in use. all() adds to a member list and is meant for
// one call per object.
class Mutator
{
public:
    // The same seed value gives the same mutants, because all() draws its random numbers in a
    // fixed order. Inserting a mutation that draws in front of others changes those behind it for
    // the same -s value.
    Mutator(const QByteArray &seed, Shape shape, quint32 rngSeed) : m_seed(seed), m_shape(shape), m_rng(rngSeed) {}

    QList<Mutant> all()
    {
        // These four run first and do not depend on the shape, except that integers() leaves at
        // once for text and datagrams. The rest is chosen by shape, so that the damage keeps
        // enough of the format to get past the first checks of a reader.
        truncations();
        bitFlips();
        integers();
        slices();
        if (m_shape == Shape::Xml || m_shape == Shape::Text || m_shape == Shape::Json)
            numbersInText();
        if (m_shape == Shape::Text)
            lines();
        if (m_shape == Shape::Xml) {
            xml();
            xmlStructure();
        }
        if (m_shape == Shape::Json) {
            json();
            jsonStructure();
        }
        if (m_shape == Shape::Zip)
            zip();
        if (m_shape == Shape::Show)
            chunkMutations();
        if (m_shape == Shape::Datagrams)
            datagrams();
        deepNesting();
        return m_out;
    }

private:
    // Mutants are made when they run: a parent holding them all would make every
    // child's fork slow and its resident memory large.
    void add(std::function<QByteArray()> make, const QByteArray &how) { m_out.append({std::move(make), how}); }
    // A number from 0 to n - 1. For an empty range it returns 0, which is no valid index, so the
    // callers make sure that there is something to choose from.
    qsizetype pick(qsizetype n) { return n <= 0 ? 0 : qsizetype(m_rng() % quint64(n)); }
    // Byte positions in rising order without repeats. A seed of up to `most` bytes gives each of
    // its positions; a longer one gives random positions, which can be fewer than `most` once
    // repeats are dropped. An empty seed gives none.
    QList<qsizetype> positions(int most)
    {
        QList<qsizetype> p;
        if (m_seed.size() <= most) {
            for (qsizetype i = 0; i < m_seed.size(); ++i)
                p.append(i);
        } else {
            for (int i = 0; i < most; ++i)
                p.append(pick(m_seed.size()));
            std::sort(p.begin(), p.end());
            // std::unique only joins equal neighbours, so the list has to be sorted first.
            p.erase(std::unique(p.begin(), p.end()), p.end());
        }
        return p;
    }

    void truncations()
    {
        // The position is the number of bytes kept, so 0 gives an empty input and the last
        // position drops a single byte.
        for (qsizetype at : positions(96))
            add([=, this] { return QByteArray(m_seed.left(at)); }, "truncated at " + QByteArray::number(at));
    }
    void bitFlips()
    {
        for (qsizetype at : positions(96)) {
            // Drawn here and not in the recipe: the recipe runs once in the worker and once in the
            // parent, and both must flip the same bit.
            const int bit = int(pick(8));
            add([this, at, bit] {
                QByteArray b = m_seed;
                b[at] = char(uint8_t(b[at]) ^ (1u << bit));
                return b;
            }, "bit " + QByteArray::number(bit) + " flipped at " + QByteArray::number(at));
        }
    }
    void integers()
    {
        // Text formats have their numbers varied as digits instead, and the datagram floods have
        // mutations that keep their record structure.
        if (m_shape != Shape::Binary && m_shape != Shape::Zip && m_shape != Shape::Show && m_shape != Shape::Package)
            return;
        struct Value { quint64 v; int width; };
        // The edges for each width: smallest, largest, one below it and the sign change. Twelve of
        // the sixteen values have more than one byte and are written in both byte orders, so a
        // position gives 4 + 24 = 28 mutants and 48 positions give 1344.
        static const Value values[] = {{0, 1},          {1, 1},           {0x7F, 1},       {0xFF, 1},
                                       {0, 2},          {1, 2},           {0xFFFE, 2},     {0xFFFF, 2},
                                       {0x8000, 2},     {0, 4},           {1, 4},          {0x7FFFFFFF, 4},
                                       {0xFFFFFFFE, 4}, {0xFFFFFFFF, 4},  {0x80000000, 4}, {0x00FFFFFF, 3}};
        for (qsizetype at : positions(48)) {
            for (const Value &value : values) {
                for (bool big : {false, true}) {
                    // A single byte is the same in both orders; without this the mutant would be
                    // listed twice.
                    if (value.width == 1 && big)
                        continue;
                    add([this, at, value, big] {
                        QByteArray b = m_seed;
                        putInt(b, at, value.v, value.width, big);
                        return b;
                    }, "u" + QByteArray::number(value.width * 8) + (big ? "be " : "le ") + "0x"
                               + QByteArray::number(value.v, 16) + " at " + QByteArray::number(at));
                }
            }
        }
    }
    void slices()
    {
        for (int i = 0; i < 24 && !m_seed.isEmpty(); ++i) {
            const qsizetype at = pick(m_seed.size());
            // The length is a power of two from 1 to 128, cut at the end of the seed.
            const qsizetype length = std::min<qsizetype>(qsizetype(1) << pick(8), m_seed.size() - at);
            const qsizetype times = i % 2 ? 1000 : 100000;
            const QByteArray piece = m_seed.mid(at, length);
            // The copies go in front of the slice, which itself stays, so the rest of the seed
            // follows in its place. A slice of 128 bytes reaches the size limit at 32768 copies;
            // whatever follows the copies is then cut off when the input is trimmed to the limit.
            add([=, this] { return QByteArray(m_seed.left(at) + repeatedTo(piece, times) + m_seed.mid(at)); },
                "slice of " + QByteArray::number(length) + " at " + QByteArray::number(at) + " repeated "
                    + QByteArray::number(times));
        }
    }
    void numbersInText()
    {
        static const QByteArray numbers[] = {"0", "1", "-1", "65535", "65536", "2147483647", "4294967295",
                                             "99999999999999999999", "1e308", "0x7fffffff", "512", "513"};
        static const QRegularExpression digits(QStringLiteral("[0-9]+"));
        QList<QPair<qsizetype, qsizetype>> runs;
        // Latin-1 turns each byte into exactly one character, so a match's position is also the
        // byte position in the seed, even where the seed holds UTF-8 text. The other searches by
        // regular expression here depend on the same conversion.
        auto it = digits.globalMatch(QString::fromLatin1(m_seed));
        while (it.hasNext()) {
            const auto m = it.next();
            runs.append({m.capturedStart(), m.capturedLength()});
        }
        // Draws a run of digits and a replacement 32 times. The same pair can come up twice, and a
        // longer number simply moves the text behind it.
        for (int i = 0; i < 32 && !runs.isEmpty(); ++i) {
            const auto run = runs[pick(runs.size())];
            const QByteArray &n = numbers[pick(std::size(numbers))];
            add([this, run, n] { return QByteArray(m_seed).replace(run.first, run.second, n); }, "number at " + QByteArray::number(run.first) + " set to " + n);
        }
    }
    // Elements (from a start tag to its end or the next tag's end), attributes,
    // entities, nesting.
    void xml()
    {
        QList<qsizetype> starts;
        for (qsizetype i = m_seed.indexOf('<'); i >= 0; i = m_seed.indexOf('<', i + 1)) {
            // A letter behind the bracket marks a start tag. Closing tags, comments, the XML
            // declaration and the document type are passed over, so starts.first() is the root
            // element.
            if (i + 1 < m_seed.size() && QChar::isLetter(uchar(m_seed[i + 1])))
                starts.append(i);
        }
        if (starts.isEmpty())
            return;
        for (int i = 0; i < 12; ++i) {
            const qsizetype at = starts[pick(starts.size())];
            qsizetype n = 0;
            const QByteArray name = tagName(at, &n);
            const qsizetype tagEnd = m_seed.indexOf('>', at);
            if (tagEnd < 0)
                continue;
            // The tag begins with a bracket and a letter, so the character before its end is still
            // inside the tag and the index is valid.
            const bool selfClosing = m_seed[tagEnd - 1] == '/';
            qsizetype elementEnd = tagEnd + 1;
            if (!selfClosing) {
                // Takes the first close of that name behind the tag, which for an element holding
                // another of its own name is the inner one. The pairing by depth is done in
                // elements(). A tag without a close counts as its start tag alone.
                const qsizetype close = m_seed.indexOf("</" + name + ">", tagEnd);
                elementEnd = close < 0 ? tagEnd + 1 : close + name.size() + 3;
            }
            const QByteArray element = m_seed.mid(at, elementEnd - at);
            const qsizetype times = i % 3 == 0 ? 200 : i % 3 == 1 ? 5000 : 50000;
            add([=, this] { return QByteArray(m_seed.left(at) + repeatedTo(element, times) + m_seed.mid(elementEnd)); },
                "element <" + name + "> repeated " + QByteArray::number(times));
            // Nesting: the start tag (made non-empty) repeated, then the closes.
            const QByteArray open = m_seed.mid(at, tagEnd - at - (selfClosing ? 1 : 0)) + ">";
            // Starts and closes are limited in size separately: at 100000 levels, a start tag
            // longer than 41 bytes gets fewer copies than asked for, while its shorter close may
            // still get the full number.
            const qsizetype depth = i % 2 ? 2000 : 100000;
            const QByteArray close = "</" + name + ">";
            add([=, this] { return QByteArray(m_seed.left(at) + repeatedTo(open, depth) + repeatedTo(close, depth) + m_seed.mid(elementEnd)); },
                "element <" + name + "> nested " + QByteArray::number(depth));
            add([=, this] { return QByteArray(m_seed.left(at) + repeatedTo(open, depth)); }, "element <" + name + "> nested unclosed "
                                                               + QByteArray::number(depth));
            // Attributes: many distinct ones, and one repeated.
            QByteArray many;
            // 300 attributes are few enough for a fair reading, while 20000 show a reader that
            // compares each name with those before it.
            const int count = i % 2 ? 300 : 20000;
            for (int k = 0; k < count; ++k)
                many += " x" + QByteArray::number(k) + "=\"" + QByteArray::number(k) + "\"";
            add([=, this] { return QByteArray(m_seed.left(n) + many + m_seed.mid(n)); }, "<" + name + "> with " + QByteArray::number(count)
                                                         + " attributes");
            // XML allows an attribute name only once in a tag, so this checks how a reader refuses
            // it, and at what cost. The insertion point n lies right behind the tag name, and each
            // inserted piece starts with its own space.
            add([=, this] { return QByteArray(m_seed.left(n) + repeatedTo(" x=\"1\"", count) + m_seed.mid(n)); },
                "<" + name + "> with one attribute " + QByteArray::number(count) + " times");
            add([=, this] { return QByteArray(m_seed.left(n) + " v=\"" + QByteArray(1 << 21, 'v') + "\"" + m_seed.mid(n)); },
                "<" + name + "> with a 2 MB attribute");
        }
        // Entities: a declared one referenced many times, and nested expansion.
        const qsizetype root = starts.first();
        // Three entities, each built of the one before: a is 1000 bytes, b is 100 times a and c is
        // 100 times b. One reference to c thus stands for 10,000,000 bytes in an input that grew
        // by less than 2 KB.
        QByteArray doctype = "<!DOCTYPE r [<!ENTITY a \"" + QByteArray(1000, 'a') + "\"><!ENTITY b \""
                             + repeatedTo("&a;", 100) + "\"><!ENTITY c \"" + repeatedTo("&b;", 100) + "\">]>";
        QByteArray withEntities = m_seed;
        withEntities.insert(root, doctype);
        // The document type went in right before the root, so this search starts at the root's new
        // place and finds the first opening quote from there on; the reference then goes inside
        // that attribute value. Without an attribute there is no place for it and the mutant is
        // left out.
        const qsizetype quote = withEntities.indexOf('"', root + doctype.size());
        if (quote >= 0)
            add([=, this] { return QByteArray(QByteArray(withEntities).insert(quote + 1, "&c;")); }, "entity expanding to 10 MB in an attribute");
        // A reader that followed the reference would read from a device that never ends, and the
        // deadline would show it.
        add([=, this] { return QByteArray(QByteArray(m_seed).insert(root, "<!DOCTYPE r SYSTEM \"file:///dev/zero\">")); }, "external document type");
        add([=, this] { return QByteArray(QByteArray(m_seed).insert(root, repeatedTo("<!-- c -->", 100000))); }, "100000 comments before the root");
        add([=, this] { return QByteArray(QByteArray(m_seed).insert(root, repeatedTo("<?pi x?>", 100000))); }, "100000 instructions before the root");
        add([=, this] { return QByteArray(QByteArray(m_seed).insert(starts.last(), repeatedTo("&amp;", 200000))); }, "200000 character references");
        add([=, this] { return QByteArray(QByteArray(m_seed).insert(starts.last(), repeatedTo("<![CDATA[x]]>", 100000))); }, "100000 CDATA sections");
    }
    void json()
    {
        // 500 and 1100 levels lie on either side of the 1024 at which Qt's JSON parser stops;
        // 200000 is for code that walks the text by itself.
        for (qsizetype depth : {qsizetype(500), qsizetype(1100), qsizetype(200000)}) {
            add([=, this] { return QByteArray(repeatedTo("[", depth) + repeatedTo("]", depth)); }, "array nested " + QByteArray::number(depth));
            // The search starts behind the first character, so it finds the first object inside
            // the document and not the root. The nested text then takes the place from that brace
            // to the next closing one.
            const qsizetype brace = m_seed.indexOf('{', 1);
            if (brace > 0)
                add([=, this] {
                    return QByteArray(m_seed.left(brace) + repeatedTo("{\"a\":", depth) + "1" + repeatedTo("}", depth)
                                      + m_seed.mid(m_seed.indexOf('}', brace) + 1));
                }, "object nested " + QByteArray::number(depth) + " inside");
        }
        const qsizetype member = m_seed.indexOf('"');
        const qsizetype lineEnd = m_seed.indexOf('\n', member);
        if (member >= 0 && lineEnd > member) {
            const QByteArray line = m_seed.mid(member, lineEnd - member);
            // The copies are put in front of the original line, so each needs a comma at its end
            // to stay apart from what follows.
            const QByteArray withComma = line.endsWith(',') ? line : line + ",";
            for (qsizetype times : {qsizetype(1000), qsizetype(100000)})
                add([=, this] { return QByteArray(m_seed.left(member) + repeatedTo(withComma, times) + m_seed.mid(member)); },
                    "first member repeated " + QByteArray::number(times));
        }
        QByteArray wide = "{";
        for (int k = 0; k < 100000; ++k)
            wide += "\"k" + QByteArray::number(k) + "\":" + QByteArray::number(k) + ",";
        // Takes off the comma behind the last member, so the object is valid and the reader has to
        // take in all of it.
        wide.chop(1);
        wide += "}";
        add([wide] { return wide; }, "object of 100000 members");
        add([=, this] { return QByteArray("{\"s\":\"" + repeatedTo("\\u0041", 500000) + "\"}"); }, "string of 500000 escapes");
    }
    // Every element (up to 200, evenly over the document) removed, doubled, swapped
    // with the element that follows it and repeated; every number an attribute holds
    // (up to 200) set to the edges of the integer types.
    // The name of the tag that starts at `at` ('<'); *nameEnd: the index behind it.
    QByteArray tagName(qsizetype at, qsizetype *nameEnd = nullptr) const
    {
        // The name ends at white space, at a slash or at the closing bracket, so `<a/>` gives a.
        // For a closing tag the caller passes the position of the slash, which then stands where
        // the bracket is expected.
        qsizetype n = at + 1;
        while (n < m_seed.size() && !QByteArray(" \t\r\n/>").contains(m_seed[n]))
            ++n;
        if (nameEnd)
            *nameEnd = n;
        return m_seed.mid(at + 1, n - at - 1);
    }
    // The span runs from the opening bracket up to, but not including, end. For an element without
    // a close it covers the start tag only.
    struct Element { qsizetype at, end; QByteArray name; };
    // The elements of an XML seed, from start tag to their close, in one pass: each
    // close ends the innermost open element of its name (the ones opened after it stay
    // as their start tags alone). Searching each element's close on its own took time
    // cubic in the nesting of a deep seed.
    QList<Element> elements() const
    {
        QList<Element> elements;
        // Used as a stack of the elements still waiting for their close, the innermost last. It
        // holds indexes because the list of elements can move in memory as it grows.
        QList<qsizetype> open; // indexes into elements
        for (qsizetype at = m_seed.indexOf('<'); at >= 0; at = m_seed.indexOf('<', at + 1)) {
            if (at + 1 >= m_seed.size())
                break;
            const qsizetype tagEnd = m_seed.indexOf('>', at);
            if (tagEnd < 0)
                break;
            if (m_seed[at + 1] == '/') {
                const QByteArray name = tagName(at + 1);
                // Looks from the innermost element outwards. In `<a><b></a>` the close ends a, and
                // b is dropped from the stack with its span still covering only its start tag. A
                // close that matches nothing open is ignored.
                for (qsizetype k = open.size() - 1; k >= 0; --k) {
                    if (elements[open[k]].name == name) {
                        elements[open[k]].end = tagEnd + 1;
                        open.resize(k);
                        break;
                    }
                }
                continue;
            }
            if (!QChar::isLetter(uchar(m_seed[at + 1])))
                continue;
            // The span first covers the start tag alone and is widened when the close is found. A
            // tag that closes itself is already complete and is not put on the stack.
            elements.append({at, tagEnd + 1, tagName(at)});
            if (m_seed[tagEnd - 1] != '/')
                open.append(elements.size() - 1);
        }
        return elements;
    }
    void xmlStructure()
    {
        const QList<Element> elements = this->elements();
        // Spreads the work over the document. The division rounds down, so 450 elements give a
        // step of 2 and 225 of them are used, while 399 give a step of 1.
        const qsizetype step = std::max<qsizetype>(1, elements.size() / 200);
        for (qsizetype i = 0; i < elements.size(); i += step) {
            const Element e = elements[i];
            const QByteArray element = m_seed.mid(e.at, e.end - e.at);
            const QByteArray where = "<" + e.name + "> at " + QByteArray::number(e.at);
            add([=, this] { return QByteArray(m_seed.left(e.at) + m_seed.mid(e.end)); }, where + " removed");
            add([=, this] { return QByteArray(m_seed.left(e.end) + element + m_seed.mid(e.end)); }, where + " doubled");
            add([=, this] { return QByteArray(m_seed.left(e.at) + repeatedTo(element, 100000) + m_seed.mid(e.end)); },
                where + " repeated 100000");
            // Skips white space behind the element. Only when another element starts right there
            // are the two swapped, with the white space between them kept; text or a closing tag
            // in that place means there is no partner.
            qsizetype next = e.end;
            while (next < m_seed.size() && QByteArray(" \t\r\n").contains(m_seed[next]))
                ++next;
            const auto following = std::find_if(elements.begin(), elements.end(),
                                                 [next](const Element &o) { return o.at == next; });
            if (following != elements.end()) {
                const Element f = *following;
                add([=, this] {
                    return QByteArray(m_seed.left(e.at) + m_seed.mid(f.at, f.end - f.at) + m_seed.mid(e.end, f.at - e.end)
                                      + element + m_seed.mid(f.end));
                }, where + " swapped with <" + f.name + ">");
            }
        }
        // Every element name (up to 64) nested in itself, a few levels and very deep:
        // the start tag repeated, then as many closes.
        QList<QByteArray> nestedNames;
        for (const Element &e : elements) {
            // Takes each name once, at its first place in the document, since a reader's recursion
            // depends on the name and not on which of many equal elements is nested.
            if (nestedNames.contains(e.name) || nestedNames.size() >= 64)
                continue;
            nestedNames.append(e.name);
            const qsizetype tagEnd = m_seed.indexOf('>', e.at);
            if (tagEnd < 0)
                continue;
            const bool selfClosing = m_seed[tagEnd - 1] == '/';
            const QByteArray open = m_seed.mid(e.at, tagEnd - e.at - (selfClosing ? 1 : 0)) + ">";
            const QByteArray close = "</" + e.name + ">";
            // 70 levels is a depth a reader may still accept, 3000 tries its limits, and 100000 is
            // enough to use up the stack of a reader that calls itself for each level.
            for (qsizetype depth : {qsizetype(70), qsizetype(3000), qsizetype(100000)})
                add([=, this] { return QByteArray(m_seed.left(e.at) + repeatedTo(open, depth) + repeatedTo(close, depth) + m_seed.mid(e.end)); },
                    "<" + e.name + "> at " + QByteArray::number(e.at) + " nested " + QByteArray::number(depth));
        }
        // Only values that are whole numbers match; the captured group leaves the quotes out, so
        // the replacement stays inside them.
        static const QRegularExpression numeric(QStringLiteral("=\"(-?[0-9]+)\""));
        QList<QPair<qsizetype, qsizetype>> values;
        auto it = numeric.globalMatch(QString::fromLatin1(m_seed));
        while (it.hasNext()) {
            const auto m = it.next();
            values.append({m.capturedStart(1), m.capturedLength(1)});
        }
        // Each value is the last one that fits a type or the first one that does not: the signed
        // and unsigned 32-bit limits, one below the smallest signed value, and one above the
        // largest unsigned 64-bit value.
        static const QByteArray edges[] = {"2147483647", "2147483648", "4294967295", "4294967296", "-1",
                                           "-2147483649", "18446744073709551616"};
        const qsizetype every = std::max<qsizetype>(1, values.size() / 200);
        for (qsizetype i = 0; i < values.size(); i += every) {
            const auto v = values[i];
            for (const QByteArray &edge : edges)
                add([this, v, edge] { return QByteArray(m_seed).replace(v.first, v.second, edge); },
                    "attribute number at " + QByteArray::number(v.first) + " set to " + edge);
        }
    }
    // Every member (up to 200, evenly over the document) removed, doubled (the same
    // name twice), repeated under new names, and its value replaced by a value of each
    // other type; every string that holds a number set to the edges of the integer types.
    struct Member { qsizetype at, valueAt, end; };
    // The members of a JSON seed, nested ones too: name, colon and value.
    QList<Member> members() const
    {
        // Each entry holds the position of the name's opening quote, the start of the value and
        // the position behind the value. Members of an inner object overlap the member that
        // contains it, so a mutation changes one of them at a time.
        QList<Member> members;
        // A member: a string, then a colon; its value ends at the comma or closing
        // bracket of its own depth.
        const auto stringEnd = [this](qsizetype at) {
            // Gives the position behind the closing quote. A backslash skips the character after
            // it, so an escaped quote does not end the string; a string that never closes ends
            // with the seed.
            for (qsizetype i = at + 1; i < m_seed.size(); ++i) {
                if (m_seed[i] == '\\')
                    ++i;
                else if (m_seed[i] == '"')
                    return i + 1;
            }
            return m_seed.size();
        };
        for (qsizetype i = 0; i < m_seed.size(); ++i) {
            if (m_seed[i] != '"')
                continue;
            const qsizetype keyEnd = stringEnd(i);
            qsizetype colon = keyEnd;
            while (colon < m_seed.size() && QByteArray(" \t\r\n").contains(m_seed[colon]))
                ++colon;
            // A string without a colon behind it is a value or an array item. The scan goes on
            // behind it, so that its text is not taken for further names.
            if (colon >= m_seed.size() || m_seed[colon] != ':') {
                i = keyEnd - 1;
                continue;
            }
            qsizetype valueAt = colon + 1;
            while (valueAt < m_seed.size() && QByteArray(" \t\r\n").contains(m_seed[valueAt]))
                ++valueAt;
            // Finds the end of the value by counting brackets: in `"a": {"b": 1}, "c": 2` the
            // inner brackets bring the depth to 1 and back to 0, and the comma after them ends a.
            // The bracket of the surrounding object ends a last member, whose span then includes
            // the white space before that bracket.
            int depth = 0;
            qsizetype end = valueAt;
            for (; end < m_seed.size(); ++end) {
                const char c = m_seed[end];
                if (c == '"') {
                    // Strings are jumped over whole, so brackets and commas inside them do not
                    // count. The position is one before the end because the loop adds one.
                    end = stringEnd(end) - 1;
                } else if (c == '{' || c == '[') {
                    ++depth;
                } else if (c == '}' || c == ']') {
                    if (depth == 0)
                        break;
                    --depth;
                } else if (c == ',' && depth == 0) {
                    break;
                }
            }
            members.append({i, valueAt, end});
            i = keyEnd - 1; // members nested in the value are members too
        }
        return members;
    }
    void jsonStructure()
    {
        const QList<Member> members = this->members();
        const qsizetype step = std::max<qsizetype>(1, members.size() / 200);
        // The list holds a value of each JSON type, a few of them at an edge. A member may get a
        // value of its own type too, which is then simply another value.
        static const QByteArray others[] = {"null", "true", "-1", "1e308", "\"\"", "[]", "{}", "\"x\""};
        for (qsizetype k = 0; k < members.size(); k += step) {
            const Member m = members[k];
            const QByteArray member = m_seed.mid(m.at, m.end - m.at);
            const QByteArray where = "member at " + QByteArray::number(m.at);
            // Removed with the comma before it, or after it for a first member.
            add([=, this] {
                // One comma has to go with the member, or the object would no longer parse and the
                // reader would never see what it is like without it. The comma before it is
                // preferred; a first member takes the one behind it, and a sole member has none.
                QByteArray b = m_seed;
                qsizetype from = m.at, to = m.end;
                qsizetype before = from - 1;
                while (before >= 0 && QByteArray(" \t\r\n").contains(b[before]))
                    --before;
                if (before >= 0 && b[before] == ',')
                    from = before;
                else if (to < b.size() && b[to] == ',')
                    ++to;
                return b.remove(from, to - from);
            }, where + " removed");
            add([=, this] { return QByteArray(m_seed.left(m.end) + "," + member + m_seed.mid(m.end)); }, where + " doubled");
            const QByteArray value = m_seed.mid(m.valueAt, m.end - m.valueAt);
            add([=, this] {
                QByteArray many;
                // New names m0, m1 and so on keep the object valid with as many different members.
                // The loop stops once the text has reached the size limit, so a large value gets
                // fewer copies.
                for (int n = 0; n < 100000 && many.size() < kMaxMutant; ++n)
                    many += ",\"m" + QByteArray::number(n) + "\":" + value;
                return QByteArray(m_seed.left(m.end) + many + m_seed.mid(m.end));
            }, where + " repeated 100000 under new names");
            for (const QByteArray &other : others)
                add([=, this] { return QByteArray(m_seed.left(m.valueAt) + other + m_seed.mid(m.end)); },
                    where + " value set to " + other);
        }
        static const QRegularExpression numberString(QStringLiteral("\"(-?(0x)?[0-9A-Fa-f]+)\""));
        QList<QPair<qsizetype, qsizetype>> numbers;
        auto it = numberString.globalMatch(QString::fromLatin1(m_seed));
        while (it.hasNext()) {
            const auto match = it.next();
            // The pattern also matches words made only of the letters a to f, such as "face";
            // asking for at least one digit leaves those out. Names in quotes match as well as
            // values.
            if (match.captured(1).contains(QRegularExpression(QStringLiteral("[0-9]"))))
                numbers.append({match.capturedStart(1), match.capturedLength(1)});
        }
        static const QByteArray edges[] = {"0xFFFFFFFF", "0x10000", "0xFFFF", "-1", "4294967296", "99999999999999999999"};
        const qsizetype every = std::max<qsizetype>(1, numbers.size() / 200);
        for (qsizetype i = 0; i < numbers.size(); i += every) {
            const auto v = numbers[i];
            for (const QByteArray &edge : edges)
                add([this, v, edge] { return QByteArray(m_seed).replace(v.first, v.second, edge); },
                    "number in a string at " + QByteArray::number(v.first) + " set to " + edge);
        }
    }
    // Show files: every chunk (up to 200) removed, doubled, repeated (as copies and as
    // fixtures of their own), swapped with the next; its length, scene count, label
    // length and channel count set to edges; and shows as large as the format allows.
    void chunkMutations()
    {
        const QList<Chunk> chunks = ::showChunks(m_seed);
        const qsizetype step = std::max<qsizetype>(1, chunks.size() / 200);
        // Remembers whether the seed had a fixture chunk among those visited. The large made shows
        // at the end are added only then, so they are not repeated for seeds that hold no
        // fixtures.
        bool fixtures = false;
        for (qsizetype i = 0; i < chunks.size(); i += step) {
            const Chunk c = chunks[i];
            const QByteArray chunk = m_seed.mid(c.at, c.end - c.at);
            const QByteArray where = "chunk " + QByteArray::number(c.type) + " at " + QByteArray::number(c.at);
            add([=, this] { return QByteArray(m_seed.left(c.at) + m_seed.mid(c.end)); }, where + " removed");
            add([=, this] { return QByteArray(m_seed.left(c.end) + chunk + m_seed.mid(c.end)); }, where + " doubled");
            add([=, this] { return QByteArray(m_seed.left(c.at) + repeatedTo(chunk, 100000) + m_seed.mid(c.end)); },
                where + " repeated 100000");
            if (c.type == StandAlone_ShowFile::FixtureChunk) {
                fixtures = true;
                add([=, this] { return QByteArray(m_seed.left(c.at) + renumberedChunks(chunk, 100000) + m_seed.mid(c.end)); },
                    where + " repeated 100000 under new IDs and models");
            }
            if (i + 1 < chunks.size()) {
                // Chunks lie next to each other without a gap, so swapping needs only the two
                // spans and nothing in between.
                const Chunk n = chunks[i + 1];
                add([=, this] { return QByteArray(m_seed.left(c.at) + m_seed.mid(n.at, n.end - n.at) + chunk + m_seed.mid(n.end)); },
                    where + " swapped with the next");
            }
            // Sets a big-endian field of the current chunk to each of the given values. A field
            // that does not lie wholly within the chunk is left out, as the write would hit the
            // next chunk instead.
            const auto field = [&](qsizetype at, int width, std::initializer_list<quint32> values, const char *what) {
                if (at + width > c.end)
                    return;
                for (quint32 v : values)
                    add([this, at, width, v] {
                        QByteArray b = m_seed;
                        putInt(b, at, v, width, true);
                        return b;
                    }, where + " " + what + " = " + QByteArray::number(v));
            };
            // The payload length actually present, which is what the field should say in an
            // undamaged chunk; one less and one more are the near misses. For an empty payload,
            // one less wraps round and is written as FFFF.
            const quint32 length = quint32(c.end - c.at - 3);
            field(c.at + 1, 2, {0u, 1u, length - 1, length + 1, 0xFFFEu, 0xFFFFu}, "length");
            if (c.type == StandAlone_ShowFile::ScreenInfoChunk)
                field(c.at + 3, 1, {0u, 1u, 254u, 255u}, "scene count");
            if (c.type == StandAlone_ShowFile::FixtureChunk) {
                field(c.at + 7, 1, {0u, 32u, 33u, 255u}, "label length");
                // The channel count lies behind a label of variable length: 3 bytes of header, 4
                // of ID and model, the label length, the label and the mode. That makes 9 bytes
                // plus the label, whose length is read from the seed.
                const qsizetype labelBytes = c.at + 7 < c.end ? uint8_t(m_seed[c.at + 7]) : 0;
                field(c.at + 9 + labelBytes, 1, {0u, 1u, 2u, 223u, 224u, 255u}, "channel count");
            }
        }
        // In the first of the shows below, a fixture takes 56875 bytes with its header, so the
        // size limit leaves room for 73 of them. They therefore load the reader by their levels
        // and not by their number.
        if (!fixtures)
            return;
        // Every field consistent: 255 scenes, fixtures of 223 channels up to the
        // mutant's size; and 70,000 fixtures of no scenes, each of its own model.
        add([] { return QByteArray(showStart(255) + renumberedChunks(showFixture(1, 1, 223, 255), 100000)); },
            "255 scenes, fixtures of 223 channels up to the size limit");
        // Without scenes a fixture is only 10 bytes long, so 70000 of them take 700,000 bytes and
        // stay below the size limit. This one loads the lookup by model, and the next one repeats
        // a single ID and model for comparison.
        add([] { return QByteArray(showStart(0) + renumberedChunks(showFixture(1, 1, 1, 0), 70000)); },
            "70000 fixtures of no scenes, each of its own model");
        add([] { return QByteArray(showStart(0) + repeatedTo(showFixture(1, 1, 1, 0), 70000)); },
            "70000 fixtures of no scenes, one ID and model");
    }
    // Floods of datagrams: every record (up to 200) removed, doubled, and repeated
    // 100000 times as it is, from new senders, for new ports and with new UIDs.
    void datagrams()
    {
        const QList<FloodRecord> records = floodRecords(m_seed);
        const qsizetype step = std::max<qsizetype>(1, records.size() / 200);
        for (qsizetype i = 0; i < records.size(); i += step) {
            const FloodRecord r = records[i];
            const QByteArray record = m_seed.mid(r.at, r.end - r.at);
            const QByteArray where = "record at " + QByteArray::number(r.at);
            add([=, this] { return QByteArray(m_seed.left(r.at) + m_seed.mid(r.end)); }, where + " removed");
            add([=, this] { return QByteArray(m_seed.left(r.end) + record + m_seed.mid(r.end)); }, where + " doubled");
            add([=, this] { return QByteArray(m_seed.left(r.at) + repeatedTo(record, 100000) + m_seed.mid(r.end)); },
                where + " repeated 100000");
            // The same record in three floods, each varied in one respect only, so a finding tells
            // which of the transport's tables grew. A record whose kind the variation does not
            // apply to is repeated as it is.
            for (const auto &[vary, what] : {std::pair{Vary::Sender, "from new senders"}, std::pair{Vary::Port, "for new ports"},
                                             std::pair{Vary::Uids, "with new UIDs"}})
                add([=, this] { return QByteArray(m_seed.left(r.at) + variedRecords(record, 100000, vary) + m_seed.mid(r.end)); },
                    where + " repeated 100000 " + what);
        }
    }

public:
    // For the growth measure: up to 8 pieces of the seed (elements, members, lines or
    // slices), each repeated `times` times in place.
    QList<Mutant> grown(qsizetype times)
    {
        // Cuts the seed into spans by its format and repeats some of them. No random number is
        // used, and the choice does not depend on `times`: measureGrowth calls this once for each
        // size and takes entries at the same index to be the same piece, so the number and order
        // of the results must stay independent of it.
        QList<QPair<qsizetype, qsizetype>> spans;
        QByteArray separator;
        if (m_shape == Shape::Xml) {
            for (const Element &e : elements())
                spans.append({e.at, e.end});
        } else if (m_shape == Shape::Json) {
            for (const Member &m : members())
                spans.append({m.at, m.end});
            separator = ",";
        } else if (m_shape == Shape::Text) {
            for (qsizetype at = 0; at < m_seed.size();) {
                const qsizetype end = m_seed.indexOf('\n', at);
                spans.append({at, end < 0 ? m_seed.size() : end + 1});
                at = spans.last().second;
            }
        } else if (m_shape == Shape::Show) {
            for (const Chunk &c : showChunks(m_seed))
                spans.append({c.at, c.end});
        } else if (m_shape == Shape::Datagrams) {
            for (const FloodRecord &r : floodRecords(m_seed))
                spans.append({r.at, r.end});
        } else {
            // Formats without a textual structure get eight windows of 16 bytes, spaced by an
            // eighth of the seed. In a short seed the windows overlap; a seed of 16 bytes or fewer
            // gives none.
            for (int k = 0; k < 8 && m_seed.size() > 16; ++k) {
                const qsizetype at = m_seed.size() * k / 8;
                spans.append({at, std::min(m_seed.size(), at + 16)});
            }
        }
        QList<Mutant> out;
        // Rounded down like the other steps: 20 spans give a step of 2 and 10 pieces.
        const qsizetype step = std::max<qsizetype>(1, spans.size() / 8);
        for (qsizetype i = 0; i < spans.size(); i += step) {
            const auto [at, end] = spans[i];
            // For JSON the piece ends with the comma that separates it from the next copy; for the
            // other shapes the separator is empty and the piece is the bare span.
            const QByteArray piece = m_seed.mid(at, end - at) + separator;
            const QByteArray how = "piece at " + QByteArray::number(at) + " (" + QByteArray::number(end - at) + " bytes) x"
                                   + QByteArray::number(times);
            if (m_shape == Shape::Show) {
                // A show's fixtures are fixtures of their own, as a real show's are.
                out.append({[=, this] { return QByteArray(m_seed.left(at) + renumberedChunks(piece, times) + m_seed.mid(end)); }, how});
            } else if (m_shape == Shape::Datagrams) {
                // A flood builds state only as it varies: many nodes, many ports, many UIDs.
                for (const auto &[vary, what] : {std::pair{Vary::Sender, " from new senders"}, std::pair{Vary::Port, " for new ports"},
                                                 std::pair{Vary::Uids, " with new UIDs"}})
                    out.append({[=, this] { return QByteArray(m_seed.left(at) + variedRecords(piece, times, vary) + m_seed.mid(end)); },
                                how + what});
            } else {
                // The original stays and times - 1 copies follow it. The separator goes before the
                // first copy and is taken off after the last, so three times `"a":1` becomes
                // `"a":1,"a":1,"a":1` and the document stays valid.
                out.append({[=, this] { return QByteArray(m_seed.left(end) + separator + repeatedTo(piece, times - 1).chopped(separator.size()) + m_seed.mid(end)); },
                            how});
                // A member under new names: an object of as many members.
                const qsizetype keyEnd = m_shape == Shape::Json ? piece.indexOf('"', 1) : -1;
                // The number goes in front of the closing quote of the name, so "S0" becomes
                // "S0#1", "S0#2" and so on. Copies under one name may collapse into a single
                // member in the parsed object; these do not.
                if (keyEnd > 0)
                    out.append({[=, this] {
                                    QByteArray many;
                                    for (qsizetype k = 1; k < times && many.size() < kMaxMutant; ++k)
                                        many += "," + piece.left(keyEnd) + "#" + QByteArray::number(k) + piece.mid(keyEnd).chopped(separator.size());
                                    return QByteArray(m_seed.left(end) + many + m_seed.mid(end));
                                },
                                how + " under new names"});
            }
        }
        return out;
    }

private:
    // Lines of a text file removed, doubled, swapped with the next, repeated.
    void lines()
    {
        QList<QPair<qsizetype, qsizetype>> spans;
        for (qsizetype at = 0; at < m_seed.size();) {
            qsizetype end = m_seed.indexOf('\n', at);
            // A line includes its newline, so the copies stay lines of their own. The last line
            // may lack one and then ends with the text.
            end = end < 0 ? m_seed.size() : end + 1;
            spans.append({at, end});
            at = end;
        }
        const qsizetype step = std::max<qsizetype>(1, spans.size() / 200);
        for (qsizetype i = 0; i < spans.size(); i += step) {
            const auto [at, end] = spans[i];
            const QByteArray line = m_seed.mid(at, end - at);
            const QByteArray where = "line " + QByteArray::number(i);
            add([=, this] { return QByteArray(m_seed.left(at) + m_seed.mid(end)); }, where + " removed");
            add([=, this] { return QByteArray(m_seed.left(end) + line + m_seed.mid(end)); }, where + " doubled");
            add([=, this] { return QByteArray(m_seed.left(at) + repeatedTo(line, 100000) + m_seed.mid(end)); },
                where + " repeated 100000");
            if (i + 1 < spans.size()) {
                const auto [nextAt, nextEnd] = spans[i + 1];
                add([=, this] {
                    return QByteArray(m_seed.left(at) + m_seed.mid(nextAt, nextEnd - nextAt) + line + m_seed.mid(nextEnd));
                }, where + " swapped with the next");
            }
        }
    }
    // Zip headers: every size, count and offset field of the local headers, central
    // directory entries and the end record set to lies.
    void zip()
    {
        struct Field { const char *what; int offset; int width; };
        static const Field local[] = {{"local csize", 18, 4}, {"local usize", 22, 4}, {"local name length", 26, 2},
                                      {"local extra length", 28, 2}, {"local method", 8, 2}, {"local flags", 6, 2}};
        static const Field central[] = {{"central csize", 20, 4},       {"central usize", 24, 4},
                                        {"central name length", 28, 2}, {"central extra length", 30, 2},
                                        {"central comment length", 32, 2}, {"central local offset", 42, 4},
                                        {"central method", 10, 2},      {"central external attributes", 38, 4}};
        static const Field end[] = {{"end entries on disk", 8, 2}, {"end entries", 10, 2}, {"end directory size", 12, 4},
                                    {"end directory offset", 16, 4}, {"end comment length", 20, 2}};
        // Visits each place where the signature occurs and gives every listed field its false
        // values. Offsets count from the start of the signature. The search goes through the whole
        // seed, so the same four bytes inside stored content would be treated as a header too.
        const auto lie = [this](const QByteArray &signature, const Field *fields, size_t count) {
            for (qsizetype at = m_seed.indexOf(signature); at >= 0; at = m_seed.indexOf(signature, at + 4)) {
                for (size_t f = 0; f < count; ++f) {
                    const Field &field = fields[f];
                    // The false values are built around the true one, since a size wrong by one
                    // passes checks that an absurd size does not.
                    const quint32 actual = getLe(m_seed, at + field.offset, field.width);
                    const quint32 max = field.width == 2 ? 0xFFFF : 0xFFFFFFFF;
                    // The arithmetic is done in 32 bits and may wrap; putInt then keeps what fits
                    // the field. A 2-byte field holding 0 gets FFFF for one less than its value.
                    for (quint32 v : {quint32(0), quint32(1), actual - 1, actual + 1, actual * 2, actual * 1000,
                                      max - 1, max}) {
                        add([this, at, field, v] {
                            QByteArray b = m_seed;
                            putInt(b, at + field.offset, v, field.width, false);
                            return b;
                        }, QByteArray(field.what) + " at " + QByteArray::number(at) + " = "
                                   + QByteArray::number(v));
                    }
                }
                // Truncation inside each header.
                for (int cut = 1; cut < 46; cut += 4)
                    add([=, this] { return QByteArray(m_seed.left(at + cut)); }, "cut " + QByteArray::number(cut) + " into header at "
                                                   + QByteArray::number(at));
            }
        };
        lie("PK\x03\x04", local, std::size(local));
        lie("PK\x01\x02", central, std::size(central));
        lie("PK\x05\x06", end, std::size(end));
        // The central directory's entries repeated with the end record's counts to
        // match: many entries all naming the same local header.
        const qsizetype endAt = m_seed.lastIndexOf("PK\x05\x06");
        // The first directory header and the last end record bound the directory. Without both, in
        // this order and behind at least some other content, there is nothing to repeat.
        const qsizetype dirAt = m_seed.indexOf("PK\x01\x02");
        if (endAt > dirAt && dirAt > 0) {
            const QByteArray directory = m_seed.mid(dirAt, endAt - dirAt);
            const int entries = int(getLe(m_seed, endAt + 10, 2));
            // The second number aims at about 60000 entries, just below what the 16-bit count can
            // hold: three entries give 20000 copies. The count of 0 that a damaged record can hold
            // is raised to 1 before the division.
            for (int times : {100, 60000 / std::max(1, entries)}) {
                const QByteArray repeated = repeatedTo(directory, times);
                QByteArray endRecord = m_seed.mid(endAt);
                // The two counts and the directory's size are brought into line with the copies,
                // so the archive is not refused for a simple mismatch. The directory's offset
                // stays right, since it still begins at the same place.
                putInt(endRecord, 8, quint64(entries) * times, 2, false);
                putInt(endRecord, 10, quint64(entries) * times, 2, false);
                putInt(endRecord, 12, quint64(repeated.size()), 4, false);
                add([=, this] { return QByteArray(m_seed.left(dirAt) + repeated + endRecord); },
                    "central directory repeated " + QByteArray::number(times));
            }
        }
    }

    // Deep nesting where the reader takes it: folders many levels deep (archive entries,
    // package records, entry paths of the library documents, file names in descriptor
    // attributes) and arrays and objects nested in each other inside a member's value.
    void deepNesting()
    {
        // The deepest value is chosen to fit: each level takes two bytes, so 30000 levels are a
        // path of 60000 bytes, below the 65535 a zip name can have.
        static const qsizetype depths[] = {100, 3000, 30000};
        const auto folders = [](qsizetype depth) { return repeatedTo("a/", depth); };
        if (m_shape == Shape::Zip) {
            for (qsizetype depth : depths) {
                // With the closing slash the name is a folder entry; with a file name behind it,
                // the reader has to create the folders for the sake of a file.
                for (bool folder : {true, false}) {
                    const QByteArray name = folders(depth) + (folder ? "" : "f.txt");
                    add([=, this] { return withZipEntry(m_seed, name.left(0xFFFF)); },
                        "zip entry " + QByteArray(folder ? "folder " : "file ") + QByteArray::number(depth)
                            + " folders deep");
                }
            }
        }
        if (m_shape == Shape::Package) {
            // The new record goes behind the seed's own records, so the reader has already worked
            // through a valid package when it comes to the deep path.
            for (qsizetype depth : depths)
                add([=, this] { return m_seed + packageRecord("/" + folders(depth) + "f.bin", "x"); },
                    "package record " + QByteArray::number(depth) + " folders deep");
            add([=, this] {
                QByteArray records;
                // Many separate folder chains instead of a single deep one: each record ends in a
                // numbered folder, so none of the paths is the same. The records stop at half the
                // size limit, which leaves room for the seed in front.
                for (int i = 0; i < 2000 && records.size() < kMaxMutant / 2; ++i)
                    records += packageRecord("/" + folders(60) + QByteArray::number(i) + "/f.bin", "x");
                return m_seed + records;
            }, "2000 package records, each 60 folders deep in folders of their own");
        }
        if (m_shape == Shape::Json) {
            // Entry paths ("/" and a name, up to the first "|") made deep.
            static const QRegularExpression path(QStringLiteral("\"(/[^\"|]*)"));
            auto it = path.globalMatch(QString::fromLatin1(m_seed));
            for (int n = 0; n < 8 && it.hasNext(); ++n) {
                const auto match = it.next();
                const qsizetype at = match.capturedStart(1), length = match.capturedLength(1);
                for (qsizetype depth : depths)
                    add([=, this] { return QByteArray(m_seed).replace(at, length, "/" + folders(depth) + "x"); },
                        "entry path at " + QByteArray::number(at) + " " + QByteArray::number(depth) + " folders deep");
            }
            for (const Member &m : members().mid(0, 8)) {
                for (qsizetype depth : depths)
                    add([=, this] {
                        // Each repetition opens an array and an object, so a depth of 3000 means
                        // 6000 nested levels.
                        return QByteArray(m_seed.left(m.valueAt) + repeatedTo("[{\"a\":", depth) + "1"
                                          + repeatedTo("}]", depth) + m_seed.mid(m.end));
                    }, "member value at " + QByteArray::number(m.valueAt) + " nested " + QByteArray::number(depth)
                           + " arrays and objects deep");
            }
        }
        if (m_shape == Shape::Xml) {
            // Attribute values made paths many folders deep, the last name kept.
            static const QRegularExpression value(QStringLiteral("=\"([^\"]*)\""));
            auto it = value.globalMatch(QString::fromLatin1(m_seed));
            QList<QPair<qsizetype, qsizetype>> values;
            while (it.hasNext()) {
                const auto match = it.next();
                values.append({match.capturedStart(1), match.capturedLength(1)});
            }
            const qsizetype every = std::max<qsizetype>(1, values.size() / 24);
            for (qsizetype i = 0; i < values.size(); i += every) {
                // The old value is put behind the folders, so a file name keeps its name and
                // ending and only its place gets deeper.
                const auto v = values[i];
                const QByteArray last = m_seed.mid(v.first, v.second);
                for (qsizetype depth : depths)
                    add([=, this] { return QByteArray(m_seed).replace(v.first, v.second, folders(depth) + last); },
                        "attribute value at " + QByteArray::number(v.first) + " " + QByteArray::number(depth)
                            + " folders deep");
            }
        }
    }

    // The seed with one more stored, empty entry of that name: its local header goes
    // where the central directory began, the directory follows with the new entry at
    // its end, and the end record's counts, size and offset are made to match.
    static QByteArray withZipEntry(const QByteArray &seed, const QByteArray &name)
    {
        const qsizetype endAt = seed.lastIndexOf("PK\x05\x06");
        const qsizetype dirAt = seed.indexOf("PK\x01\x02");
        // Without a directory followed by a complete end record of 22 bytes there is nothing to
        // extend, and the seed is returned as it is.
        if (endAt < 0 || dirAt < 0 || dirAt > endAt || endAt + 22 > seed.size())
            return seed;
        // A local header has 30 bytes: the signature and 26 more, filled with zeros. Zero is right
        // for the fields not set here, since a stored entry without content has method 0, sizes 0
        // and checksum 0.
        QByteArray local("PK\x03\x04", 4);
        local += QByteArray(26, '\0');
        putInt(local, 4, 20, 2, false);            // version needed
        putInt(local, 26, quint64(name.size()), 2, false);
        local += name;
        QByteArray central("PK\x01\x02", 4);
        central += QByteArray(42, '\0');
        putInt(central, 4, 20, 2, false);          // version made by
        putInt(central, 6, 20, 2, false);          // version needed
        putInt(central, 28, quint64(name.size()), 2, false);
        // The new local header is placed where the directory used to start, so the old directory
        // offset is the new entry's header offset.
        putInt(central, 42, quint64(dirAt), 4, false);
        central += name;
        const QByteArray directory = seed.mid(dirAt, endAt - dirAt) + central;
        QByteArray endRecord = seed.mid(endAt);
        const quint32 entries = getLe(seed, endAt + 10, 2) + 1;
        putInt(endRecord, 8, entries, 2, false);
        putInt(endRecord, 10, entries, 2, false);
        putInt(endRecord, 12, quint64(directory.size()), 4, false);
        // The directory moves back by the length of the new header and name: a directory at 500
        // and a name of 200 bytes give 500 + 230 = 730.
        putInt(endRecord, 16, quint64(dirAt + local.size()), 4, false);
        return seed.left(dirAt) + local + directory + endRecord;
    }

    // One record of the package container: the path as a QDataStream string, then the
    // body compressed as a QDataStream byte array.
    static QByteArray packageRecord(const QByteArray &path, const QByteArray &body)
    {
        QByteArray out;
        QDataStream stream(&out, QIODevice::WriteOnly);
        // QDataStream writes a string as a byte length and UTF-16 text, and a byte array with its
        // length in front; qCompress adds the uncompressed size before the packed data. A path
        // therefore takes two bytes for each of its characters.
        stream << QString::fromLatin1(path) << qCompress(body);
        return out;
    }

    // Read by the recipes whenever they run, so it must not change once the first of them has been
    // added.
    QByteArray m_seed;
    Shape m_shape;
    // Used only while the mutants are listed, never by a recipe, so the order in which recipes run
    // has no effect on their content.
    std::mt19937_64 m_rng;
    QList<Mutant> m_out;
};

// ---------------------------------------------------------------- running

// What one input cost, as the worker measured it around the reader's call.
struct Outcome
{
    int status = 0;      // 0, or the worker's wait status when it ended on this input
    double cpuMs = 0;
    long rssGrowthKb = 0; // growth of the worker's peak resident memory
};

// What a worker sends through the pipe for each input: once with done = 0 before the reader runs,
// once with done = 1 and the cost after it. The bytes go over as they lie in memory, which works
// because the parent and its fork share the same layout. A record is far smaller than what a pipe
// takes in one piece, so records do not arrive in parts.
struct Record
{
    qint32 index;
    qint32 done;
    double cpuMs;
    long rssGrowthKb;
};

// User and system time of the whole process in milliseconds, so threads that a reader starts are
// counted too. Only differences between two calls are used.
double cpuNow()
{
    struct rusage u = {};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec * 1e3 + u.ru_utime.tv_usec / 1e3 + u.ru_stime.tv_sec * 1e3 + u.ru_stime.tv_usec / 1e3;
}

// The highest resident memory so far, which on Linux is given in kilobytes. It never falls, so the
// growth measured for an input is what it needed beyond the highest point the same process had
// reached before.
long peakKb()
{
    struct rusage u = {};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Runs inputs first.. in one worker process, in order; a worker that ends on an input
// (crash, sanitizer report, deadline) is replaced by a new one from the next input.
// Forking once per input would cost far more than most readings.
QList<Outcome> runAll(const Reader &reader, const std::function<QByteArray(int)> &input, int count,
                      const QString &dir, int deadlineSeconds, const QString &stderrPath, QList<QByteArray> *errors)
{
    // An outcome starts as status 0 with no cost. The cost is filled in when the worker's closing
    // record arrives, and the status only when a worker ended on that input, so an input that
    // killed its worker has a status but no times.
    QList<Outcome> outcomes(count);
    errors->resize(count);
    int first = 0;
    while (first < count) {
        int fds[2];
        if (pipe(fds) != 0)
            std::abort();
        // Text still waiting in the parent's output buffers would be copied into the child by the
        // fork and then be printed twice.
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            ::close(fds[0]);
            // Emptied for each new worker, so the file holds the messages of that worker only. The
            // parent reads it after the worker has ended.
            const int err = ::open(QFile::encodeName(stderrPath).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int null = ::open("/dev/null", O_WRONLY);
            // What a reader prints to standard output is dropped, so that it does not mix with the
            // findings the parent prints there.
            dup2(null, 1);
            dup2(err, 2);
            ensureApp();
            for (int i = first; i < count; ++i) {
                // The input is made before the measurement begins, so neither the time nor the
                // memory of building it is charged to the reader.
                const QByteArray bytes = input(i);
                QDir().mkpath(dir);
                // Sent before the reader starts. If the worker dies after this, the parent knows
                // from the last record which input it was working on.
                Record start{i, 0, 0, 0};
                if (write(fds[1], &start, sizeof start) != sizeof start)
                    _exit(3);
                const long peak = peakKb();
                const double cpu = cpuNow();
                // The deadline is CPU time, so that a busy machine does not pass it; the
                // wall clock, at ten times as long, catches a reader that waits.
                struct itimerval cpuDeadline = {};
                // ITIMER_PROF counts the process's CPU time and sends SIGPROF when it runs out,
                // which ends a process that does not handle it. describe() tells the two deadlines
                // apart by their signals.
                cpuDeadline.it_value.tv_sec = deadlineSeconds;
                setitimer(ITIMER_PROF, &cpuDeadline, nullptr);
                alarm(unsigned(deadlineSeconds) * 10);
                reader.read(bytes, dir);
                alarm(0);
                // A zero value stops the timer. Both deadlines are off before the folder is
                // removed, so a large tree left by a reader does not count against it.
                cpuDeadline.it_value.tv_sec = 0;
                setitimer(ITIMER_PROF, &cpuDeadline, nullptr);
                // The cost is taken before the folder is removed, so deleting the reader's output
                // is not part of it.
                Record end{i, 1, cpuNow() - cpu, peakKb() - peak};
                QDir(dir).removeRecursively();
                if (write(fds[1], &end, sizeof end) != sizeof end)
                    _exit(3);
            }
            std::fflush(nullptr);
            _exit(0);
        }
        ::close(fds[1]);
        // The input being worked on, or -1 between inputs. Its value when the pipe closes decides
        // whether the worker's end is blamed on an input.
        int current = -1;
        Record record;
        // Blocks until the worker has written a record. It ends when the worker is gone, because
        // the parent has closed its own writing end above; with that end still open, the read
        // would wait for ever.
        while (read(fds[0], &record, sizeof record) == sizeof record) {
            if (!record.done) {
                current = record.index;
                continue;
            }
            outcomes[record.index].cpuMs = record.cpuMs;
            outcomes[record.index].rssGrowthKb = record.rssGrowthKb;
            current = -1;
        }
        ::close(fds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        // No input was open: the worker either went through all of them, which is the normal end
        // of the loop, or died after finishing one.
        if (current < 0) {
            if (status != 0) // ended between inputs: no input to blame, none to repeat
                std::printf("%s: worker ended between inputs (status %d)\n", reader.name, status);
            break;
        }
        // A reader that calls exit(0) leaves the status of a success behind. The value -1 keeps
        // such an end from passing as a clean run, and describe() has a text for it.
        outcomes[current].status = status == 0 ? -1 : status;
        (*errors)[current] = readFile(stderrPath).right(20000);
        // The dead worker could not clear its folder, and its files would otherwise be there for
        // the next input.
        QDir(dir).removeRecursively();
        // The next worker starts behind the input that ended this one, so an input is never run
        // twice and the loop always moves on.
        first = current + 1;
    }
    return outcomes;
}

QByteArray describe(int status)
{
    // Has to come before the macros, which expect a status from waitpid and would misread this
    // made-up value.
    if (status == -1)
        return "worker ended with status 0 on this input";
    if (WIFSIGNALED(status))
        return WTERMSIG(status) == SIGPROF   ? QByteArray("deadline passed")
               : WTERMSIG(status) == SIGALRM ? QByteArray("deadline passed on the wall clock, not in CPU time")
                                             : "signal " + QByteArray(strsignal(WTERMSIG(status)));
    // A sanitizer that ends the process with an exit code after its report shows up here, as do
    // the worker's own exits with 3.
    if (WEXITSTATUS(status))
        return "exit " + QByteArray::number(WEXITSTATUS(status));
    return "ok";
}

// How time and memory grow with the input: each seed's pieces repeated 1,000, 4,000
// and 16,000 times. A reader linear in its input takes about 4 times the time and
// memory at each step as at the one before; one that takes far more is reported. The
// ratio is taken from the middle step to the largest where the middle took long enough
// to measure, else from the smallest. Returns the number of pieces reported.
int measureGrowth(const Reader &reader, const QList<QPair<QString, QByteArray>> &seeds, const QString &scratch,
                  int deadlineSeconds)
{
    static const qsizetype times[] = {1000, 4000, 16000};
    int reported = 0;
    double worst = 0;
    QByteArray worstWhat;
    for (const auto &[seedName, seed] : seeds) {
        // The random seed does not matter, since grown() draws no numbers. The object is declared
        // before the recipes, so it is still there when the last of them is used.
        Mutator mutator(seed, reader.shape, 1);
        QList<QList<Mutant>> recipes;
        for (qsizetype t : times)
            recipes.append(mutator.grown(t));
        const qsizetype pieces = recipes.first().size();
        if (pieces == 0)
            continue;
        // The inputs lie one size after another, each with all its pieces: with 5 pieces, input 7
        // is piece 2 at 4000 copies. The outcomes are picked by the same rule further down.
        const auto input = [&](int i) {
            QByteArray bytes = recipes[i / pieces][i % pieces].make();
            if (bytes.size() > kMaxMutant)
                bytes.truncate(kMaxMutant);
            return bytes;
        };
        QList<QByteArray> errors;
        const int count = int(pieces * std::size(times));
        // These inputs are meant to be heavy, so they get ten times the deadline: the default of
        // 10 seconds becomes 100 seconds of CPU time.
        const QList<Outcome> outcomes = runAll(reader, input, count, scratch + "/run", deadlineSeconds * 10,
                                               scratch + "/stderr", &errors);
        for (qsizetype p = 0; p < pieces; ++p) {
            const Outcome &small = outcomes[p];
            const Outcome &middle = outcomes[p + pieces];
            const Outcome &large = outcomes[p + pieces * (std::size(times) - 1)];
            // The input is made again to learn its true size, which the limit may have cut. A
            // piece of 1000 bytes is full after 4194 copies, so its two largest inputs are nearly
            // equal and must not be compared as if one were four times the other.
            const qsizetype largeSize = input(int(p + pieces * (std::size(times) - 1))).size();
            // Times below a few tens of milliseconds are noise: the base is the middle
            // step when it took longer, and a floor keeps the rest out.
            const bool fromMiddle = middle.cpuMs >= 20;
            const Outcome &base = fromMiddle ? middle : small;
            const double sizeRatio =
                double(largeSize) / std::max<qsizetype>(1, input(int(p + (fromMiddle ? pieces : 0))).size());
            // Times below 5 ms are raised to 5, so that going from 0.2 to 2 ms does not look like
            // a factor of ten.
            const double timeRatio = std::max(5.0, large.cpuMs) / std::max(5.0, base.cpuMs);
            // About 1 for a reader whose time follows the size. From the middle step the size
            // grows by about 4, so time growing with its square gives about 4; from the smallest
            // step the size grows by about 16 and the same reader gives about 16.
            const double growthPerSize = timeRatio / std::max(1.0, sizeRatio);
            const QByteArray what = seedName.toUtf8() + ": " + recipes.last()[p].how + " ("
                                    + QByteArray::number(small.cpuMs, 'f', 1) + " -> "
                                    + QByteArray::number(middle.cpuMs, 'f', 1) + " -> "
                                    + QByteArray::number(large.cpuMs, 'f', 1) + " ms, size x"
                                    + QByteArray::number(sizeRatio, 'f', 1) + " from the "
                                    + (fromMiddle ? "middle" : "smallest") + ", memory +"
                                    + QByteArray::number(large.rssGrowthKb / 1024) + " MB)";
            if (growthPerSize > worst) {
                worst = growthPerSize;
                worstWhat = what;
            }
            // A worker that ended comes first, since such an input has no times to judge. Slowness
            // needs both a factor above 4 and more than 200 ms in the largest step. Memory is
            // allowed 128 MB or 40 times the input, whichever is more: for an input of 4 MiB that
            // is 160 MB.
            QByteArray finding;
            if (small.status != 0 || middle.status != 0 || large.status != 0)
                finding = describe(large.status != 0 ? large.status : middle.status != 0 ? middle.status : small.status);
            else if (growthPerSize > 4 && large.cpuMs > 200)
                finding = "time grows faster than the input";
            else if (large.rssGrowthKb > std::max<long>(128 * 1024, long(40 * largeSize / 1024)))
                finding = "memory: more than 40 times the input";
            if (finding.isEmpty())
                continue;
            ++reported;
            std::printf("%s / %s: %s\n", reader.name, what.constData(), finding.constData());
        }
    }
    std::printf("%s: growth, largest time ratio per size ratio %.1f: %s\n", reader.name, worst, worstWhat.constData());
    std::fflush(stdout);
    return reported;
}

} // namespace

// Parses the options and then does one of four things: it lists the readers, replays kept inputs
// in this process, measures growth, or runs the mutants of each chosen reader. The exit code is 1
// if anything was found in the last two cases, so a script can act on it.
int main(int argc, char **argv)
{
    QStringList names;
    int perSeed = 100000;
    int deadline = 10;
    quint32 rngSeed = 1;
    QString outFolder = QStringLiteral("mutants");
    bool growth = false;
    QByteArray kind;
    QStringList replay;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a = argv[i];
        // An option with a value is recognised only when another argument follows it; otherwise,
        // and for any unknown option, the word ends up among the reader names, where it matches
        // nothing. Text that is not a number counts as 0.
        if (a == "-n" && i + 1 < argc)
            perSeed = atoi(argv[++i]);
        else if (a == "-d" && i + 1 < argc)
            deadline = atoi(argv[++i]);
        else if (a == "-o" && i + 1 < argc)
            outFolder = QString::fromLocal8Bit(argv[++i]);
        else if (a == "-r" && i + 1 < argc)
            sourceRootSetting() = QString::fromLocal8Bit(argv[++i]);
        else if (a == "-g")
            growth = true;
        else if (a == "-k" && i + 1 < argc)
            kind = argv[++i];
        else if (a == "-f" && i + 1 < argc)
            replay.append(QString::fromLocal8Bit(argv[++i]));
        else if (a == "-s" && i + 1 < argc)
            rngSeed = quint32(strtoul(argv[++i], nullptr, 10));
        else
            names.append(QString::fromLocal8Bit(a));
    }
    const QList<Reader> all = readers();
    if (names.isEmpty()) {
        for (const Reader &r : all)
            std::printf("%s\n", r.name);
        return 0;
    }
    // Holds the seed builders' files, the readers' folder and the workers' messages, and is
    // removed with its content when main returns. Findings go to the separate output folder, which
    // stays.
    QTemporaryDir scratch;
    if (!replay.isEmpty()) {
        // Kept inputs read again in this process, one after another, with their cost.
        ensureApp();
        for (const Reader &reader : all) {
            // Only the exact name counts in a replay; the word "all" is not taken here.
            if (!names.contains(QLatin1String(reader.name)))
                continue;
            for (const QString &path : std::as_const(replay)) {
                // No fork and no deadline: a crash ends the tool itself, with its report on the
                // terminal or in a debugger. Several inputs given in a row share the process, as
                // they do in a worker, so a finding that needs its predecessors can be repeated.
                const QByteArray bytes = readFile(path);
                const long peak = peakKb();
                const double cpu = cpuNow();
                reader.read(bytes, scratch.filePath(QStringLiteral("run")));
                std::printf("%s / %s: %lld bytes, %.1f ms, peak memory +%ld MB\n", reader.name, qPrintable(path),
                            static_cast<long long>(bytes.size()), cpuNow() - cpu, (peakKb() - peak) / 1024);
                QDir(scratch.filePath(QStringLiteral("run"))).removeRecursively();
            }
        }
        return 0;
    }
    QDir().mkpath(outFolder);
    int findings = 0;
    for (const Reader &reader : all) {
        if (!names.contains(QLatin1String(reader.name)) && !names.contains(QStringLiteral("all")))
            continue;
        QList<QPair<QString, QByteArray>> seeds;
        for (const QString &corpus : reader.corpora) {
            // Takes the files directly in the folder, in the order the file system gives them. A
            // folder that does not exist adds no seeds, which happens when -r does not point to
            // the source tree.
            QDirIterator it(sourceRoot() + QLatin1Char('/') + corpus, QDir::Files);
            while (it.hasNext()) {
                const QString path = it.next();
                seeds.append({QFileInfo(path).fileName(), readFile(path)});
            }
        }
        if (reader.made) {
            const QList<QByteArray> made = reader.made(scratch.path());
            for (int i = 0; i < made.size(); ++i)
                seeds.append({QStringLiteral("made%1").arg(i), made[i]});
        }
        if (growth) {
            findings += measureGrowth(reader, seeds, scratch.path(), deadline);
            continue;
        }
        // Counts through all the seeds of a reader, because the number becomes part of the file
        // names of the findings; starting again for each seed would overwrite the earlier ones.
        int run = 0;
        double worstRatio = 0;
        QByteArray worst;
        for (const auto &[seedName, seed] : seeds) {
            const QString dir = scratch.filePath(QStringLiteral("run"));
            const QString errPath = scratch.filePath(QStringLiteral("stderr"));
            Mutator mutator(seed, reader.shape, rngSeed); // the mutants refer to it
            QList<Mutant> mutants = mutator.all();
            // A plain search for the text within the description, with upper and lower case kept
            // apart. It comes before the limit on the number, so -n counts only the mutants that
            // match.
            if (!kind.isEmpty())
                mutants.removeIf([&kind](const Mutant &m) { return !m.how.contains(kind); });
            if (mutants.size() > perSeed) {
                // Evenly over the list, so that every kind of mutation is run.
                QList<Mutant> picked;
                for (int k = 0; k < perSeed; ++k)
                    picked.append(mutants[qsizetype(double(k) * mutants.size() / perSeed)]);
                mutants = picked;
            }
            // Input 0 is the seed itself, the measure of the others.
            const auto input = [&](int i) {
                // Input i is mutant i - 1, because the seed takes place 0. The same function
                // serves the worker and the parent, which is how the kept file comes to hold what
                // the reader was given.
                QByteArray bytes = i == 0 ? seed : mutants[i - 1].make();
                if (bytes.size() > kMaxMutant)
                    bytes.truncate(kMaxMutant);
                return bytes;
            };
            QList<QByteArray> errors;
            const QList<Outcome> outcomes = runAll(reader, input, int(mutants.size()) + 1, dir, deadline, errPath, &errors);
            // If the seed itself ended the worker, its time stays 0. The mutants are still judged,
            // by the fixed minimum values below.
            const Outcome base = outcomes[0];
            if (base.status != 0)
                std::printf("%s: seed %s itself: %s\n", reader.name, qPrintable(seedName), describe(base.status).constData());
            for (int i = 1; i < outcomes.size(); ++i) {
                ++run;
                const Outcome &o = outcomes[i];
                const Mutant &recipe = mutants[i - 1];
                const QByteArray bytes = input(i);
                // How much larger the mutant is than its seed, but at least 1, so that a shortened
                // input is not held to a stricter limit than the seed.
                const double sizeFactor = std::max(1.0, double(bytes.size()) / std::max<qsizetype>(1, seed.size()));
                // Twenty times the seed's time, scaled by size, and never less than half a second:
                // a seed of 2 ms and a mutant 50 times as large are allowed 20 * 2 * 50 = 2000 ms.
                // The fixed minimum keeps the noise of very short readings out.
                const double allowedMs = std::max(500.0, 20 * base.cpuMs * sizeFactor);
                const long allowedKb = std::max<long>(128 * 1024, long(40 * bytes.size() / 1024));
                // The figure for the summary at the end, kept for any mutant and not only for
                // findings. Raising the divisor to at least 1 ms avoids dividing by a time too
                // short to measure.
                const double ratio = o.cpuMs / std::max(1.0, base.cpuMs * sizeFactor);
                if (ratio > worstRatio) {
                    worstRatio = ratio;
                    worst = seedName.toUtf8() + ": " + recipe.how + " (" + QByteArray::number(bytes.size())
                            + " bytes, " + QByteArray::number(o.cpuMs, 'f', 0) + " ms)";
                }
                // The worker's end is looked at first, since an input that ended it has no times.
                // An input that is both slow and large in memory is reported as slow.
                QByteArray finding;
                if (o.status != 0)
                    finding = describe(o.status);
                else if (o.cpuMs > allowedMs)
                    finding = "slow: " + QByteArray::number(o.cpuMs, 'f', 0) + " ms, seed "
                              + QByteArray::number(base.cpuMs, 'f', 0) + " ms";
                else if (o.rssGrowthKb > allowedKb)
                    finding = "memory: +" + QByteArray::number(o.rssGrowthKb / 1024) + " MB";
                if (finding.isEmpty())
                    continue;
                ++findings;
                // The reader's name and the running number. With the same options and seeds, a
                // second run gives the same names and replaces the files of the first.
                const QString stem = outFolder + QStringLiteral("/%1-%2").arg(QLatin1String(reader.name)).arg(run);
                writeFile(stem + ".bin", bytes);
                QByteArray report = reader.name + QByteArray(" / ") + seedName.toUtf8() + ": " + recipe.how + " ("
                                    + QByteArray::number(bytes.size()) + " bytes): " + finding + "\n";
                // The description followed by the last 20000 bytes of what the worker wrote to its
                // error output, where a sanitizer report ends up. The .bin file beside it can be
                // given to -f as it is.
                writeFile(stem + ".txt", report + errors[i]);
                std::printf("%s", report.constData());
                std::fflush(stdout);
            }
        }
        std::printf("%s: %d seeds, %d mutants; largest time per seed time and size: %.1f, %s\n", reader.name,
                    int(seeds.size()), run, worstRatio, worst.constData());
        std::fflush(stdout);
    }
    return findings ? 1 : 0;
}
