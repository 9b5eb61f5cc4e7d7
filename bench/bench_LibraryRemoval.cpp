// Removing R packages in one call (removeAll: a cloud sync that drops packages, the
// removal of a whole series) from an index of 10,000 entries, for the three libraries,
// and the cloud sync's removal of the GDTF files its list dropped (the GDTF index is the
// worker's own). The index is written afresh before every round (not timed). A removal
// should cost the read and rewrite of the index plus what it removes: the time per
// round should grow little with R, never as R times the index.
//
// Unloading R files from a GDTF library of 10,000 loaded files (2,000 fixtures of five
// versions in 100 ranges, each fixture naming a device model of its own), as a cloud
// sync does for every GDTF file its list dropped: one unload per file, each delivered
// on the GUI thread. The files are read back between rounds (not timed). The time per
// round should grow with R, never as R times the library.
//
// Removing R firmware packages of which every one stays on disk (a library folder
// closed to writes): each entry is put back as it was. The time per round should grow
// with R, never as R times the index.
//
// Removing every package of a parts-finder index of N entries, all of one product or
// spread over many, and every version of one firmware fixture of N versions: the time
// should grow with N.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QTemporaryDir>

#include <functional>

#include "cloud/DownloaderPrivate.h"
#include "gdtf/GdtfLibraryLink.h"
#include "GdtfBuilder.h"
#include "gdtf/GdtfLibrary.h"
#include "library/FixToken.h"
#include "library/FwFilehandler.h"
#include "library/FwToken.h"
#include "library/LibraryIndexFacts.h"
#include "library/PfFileHandler.h"
#include "library/PfToken.h"
#include "library/TfFilehandler.h"
#include "utility/FileLoader.h"
#include "utility/LibraryPaths.h"

namespace {
constexpr int IndexSize = 10000;

QTemporaryDir &dataFolder()
{
    static QTemporaryDir dir;
    static const bool set = [] {
        qputenv("ProgramData", dir.path().toUtf8());
        return QDir().mkpath(LibraryPaths::indexFolder());
    }();
    (void)set;
    return dir;
}

// Entry i of each library: 20 series (ranges) of 50 fixtures (products), ten versions
// (components) each.
FixToken fixtureToken(int i)
{
    FixToken t;
    t.fixture = QStringLiteral("S%1 Fixture%2").arg(i % 20).arg(i / 20 % 50);
    t.series = t.fixture.section(QLatin1Char(' '), 0, 0);
    t.version = QStringLiteral("%1.0").arg(i / 1000);
    t.path = "/" + t.series + "/" + t.fixture;
    t.key = t.fixture + "_" + t.version + ".TovrekFixture";
    t.fileSource = Enums::CLOUD;
    t.deviceModelID = QStringLiteral("0x%1").arg(i % 900 + 1, 4, 16, QLatin1Char('0'));
    return t;
}

FwToken firmwareToken(int i)
{
    FwToken t;
    t.series = QStringLiteral("S%1").arg(i % 20);
    t.fixture = QStringLiteral("Fixture%1").arg(i / 20 % 50);
    t.version = QStringLiteral("%1.0").arg(i / 1000);
    t.path = "/" + t.series + "/" + t.fixture + "/" + t.version;
    t.key = t.series + "_" + t.fixture + "_" + t.version + ".TovrekFirmware";
    t.manufacturer = QStringLiteral("Tovrek RDM");
    t.fileSource = Enums::CLOUD;
    t.deviceModelID = QStringLiteral("0x%1").arg(i % 900 + 1, 4, 16, QLatin1Char('0'));
    return t;
}

PfToken partsFinderToken(int i)
{
    PfToken t;
    t.range = QStringLiteral("R%1").arg(i % 20);
    t.product = QStringLiteral("P%1").arg(i / 20 % 50);
    t.component = QStringLiteral("C%1").arg(i / 1000);
    t.path = "/" + t.range + "/" + t.product + "/" + t.component;
    t.key = t.range + "_" + t.product + "_" + t.component + ".TovrekPartsFinder";
    t.authorAndComment = QStringLiteral("Ann : note");
    t.deviceModelIDs = QStringLiteral("0x1A2B");
    t.payloadType = QStringLiteral("PDF");
    t.fileSource = Enums::CLOUD;
    return t;
}

// An index of tokens, written afresh before every round and, with load, read into the
// handler's tree (not timed); the round removes those `goes` picks in one call. With
// staying, each of them is found still on disk afterwards.
template <typename Token, typename Handler>
void removeFromIndex(benchmark::State &state, LibraryPaths::Library library, const QList<Token> &tokens,
                     const std::function<bool(qsizetype)> &goes, void (Handler::*load)(const QJsonObject &) = nullptr,
                     bool staying = false)
{
    dataFolder();
    QJsonObject list;
    QMap<QString, Token> removed;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const Token &t = tokens.at(i);
        list.insert(t.key, t.toEntry());
        if (goes(i))
            removed.insert(t.key, t);
    }
    QJsonObject index;
    index.insert(LibraryIndexFacts::of(library).listKey, list);
    const QByteArray bytes = QJsonDocument(index).toJson(QJsonDocument::Indented);
    const QString path = LibraryPaths::indexFile(library);
    Handler handler;
    for (auto _ : state) {
        state.PauseTiming();
        FileLoader::writeBufToFile(path, bytes);
        if (load)
            (handler.*load)(index);
        state.ResumeTiming();
        if (staying)
            benchmark::DoNotOptimize(handler.removeAll(removed, [](const QString &, const Token &) { return true; }));
        else
            benchmark::DoNotOptimize(handler.removeAll(removed));
    }
    state.counters["removed"] = double(removed.size());
}

template <typename Token, typename Handler>
void removeAll(benchmark::State &state, LibraryPaths::Library library, Token (*token)(int))
{
    QList<Token> tokens;
    for (int i = 0; i < IndexSize; ++i)
        tokens.append(token(i));
    // every (IndexSize / count)-th entry goes
    const qsizetype step = IndexSize / state.range(0);
    removeFromIndex<Token, Handler>(state, library, tokens, [step](qsizetype i) { return i % step == 0; });
}

void BM_FixtureRemoveAll(benchmark::State &state)
{
    removeAll<FixToken, TfFilehandler>(state, LibraryPaths::Library::Fixture, &fixtureToken);
}
BENCHMARK(BM_FixtureRemoveAll)->Arg(1)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_FirmwareRemoveAll(benchmark::State &state)
{
    removeAll<FwToken, FwFilehandler>(state, LibraryPaths::Library::Firmware, &firmwareToken);
}
BENCHMARK(BM_FirmwareRemoveAll)->Arg(1)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_FirmwareRemoveAllStaying(benchmark::State &state)
{
    QList<FwToken> tokens;
    for (int i = 0; i < IndexSize; ++i)
        tokens.append(firmwareToken(i));
    const qsizetype step = IndexSize / state.range(0);
    removeFromIndex<FwToken, FwFilehandler>(
        state, LibraryPaths::Library::Firmware, tokens, [step](qsizetype i) { return i % step == 0; }, nullptr, true);
}
BENCHMARK(BM_FirmwareRemoveAllStaying)->Arg(1)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_PartsFinderRemoveAll(benchmark::State &state)
{
    removeAll<PfToken, PfFileHandler>(state, LibraryPaths::Library::PartsFinder, &partsFinderToken);
}
BENCHMARK(BM_PartsFinderRemoveAll)->Arg(1)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// The GDTF list arrives without R of the index's files: the comparison finds them (not
// timed) and the removal takes them out of the index.
void BM_GdtfListDropsFiles(benchmark::State &state)
{
    dataFolder();
    const int count = int(state.range(0));
    QJsonObject local;
    QJsonObject cloud;
    for (int i = 0; i < IndexSize; ++i) {
        const QString key = QStringLiteral("Maker@Type%1@1.%2.gdtf").arg(i / 10).arg(i % 10);
        // every (IndexSize / count)-th file left the cloud: the merge marked it NONE
        const bool gone = i % (IndexSize / count) == 0;
        local.insert(key, gone ? QStringLiteral("/any|4") : QStringLiteral("/any|2"));
        if (!gone)
            cloud.insert(key, QStringLiteral("/any|1"));
    }
    const QString indexPath = LibraryPaths::indexFolder() + QStringLiteral("/GDTFEntries.json");
    const QString copyPath = LibraryPaths::indexFolder() + QStringLiteral("/GDTFEntries.tmp");
    const QByteArray localBytes =
        QJsonDocument(QJsonObject{{"gdtffiles", local}, {"Last-Modified", "x"}}).toJson(QJsonDocument::Indented);
    FileLoader::writeBufToFile(copyPath, QJsonDocument(QJsonObject{{"gdtffiles", cloud}, {"Last-Modified", "x"}}).toJson());
    // Nothing is unpacked here: the link's logging base stands in for the library.
    GdtfLibraryLink gdtf;
    DownloaderPrivate worker(DownloaderTimings{}, CloudEndpoint::injected(QUrl("http://127.0.0.1:9/a")), nullptr, &gdtf,
                             false);
    for (auto _ : state) {
        state.PauseTiming();
        FileLoader::writeBufToFile(indexPath, localBytes);
        worker.compareMap(copyPath, indexPath, "gdtffiles", false);
        if (worker.toRemove(DownloaderPrivate::Gdtf).size() != count)
            state.SkipWithError("the comparison did not find the dropped files");
        state.ResumeTiming();
        benchmark::DoNotOptimize(worker.deleteOldEntries("gdtffiles"));
    }
    state.counters["removed"] = double(count);
}
BENCHMARK(BM_GdtfListDropsFiles)->Arg(1)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
constexpr int GdtfVersions = 5;

// File i: fixture i / 5 of range (i / 5) % 100, version i % 5 + 1.
QString gdtfStem(int i)
{
    const int fixture = i / GdtfVersions;
    return QStringLiteral("Maker@Range%1_Fixture%2@%3").arg(fixture % 100).arg(fixture).arg(i % GdtfVersions + 1);
}

QByteArray gdtfDescription(int i)
{
    const int fixture = i / GdtfVersions;
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GDTF DataVersion=\"1.1\">"
                          "<FixtureType Name=\"Fixture %1\" Manufacturer=\"Maker\"><Wheels/>"
                          "<Geometries><Geometry Name=\"Base\"/></Geometries><DMXModes>"
                          "<DMXMode Name=\"Standard\" Geometry=\"Base\"><DMXChannels>"
                          "<DMXChannel Offset=\"1\" InitialFunction=\"Base_Dimmer.Dimmer.Dimmer 1\" Geometry=\"Base\">"
                          "<LogicalChannel Attribute=\"Dimmer\"><ChannelFunction Name=\"Dimmer 1\" "
                          "OriginalAttribute=\"Dimmer\" DMXFrom=\"0/1\" Default=\"0/1\"/></LogicalChannel>"
                          "</DMXChannel></DMXChannels></DMXMode></DMXModes><Protocols>"
                          "<FTRDM ManufacturerID=\"0x7FF4\" DeviceModelID=\"0x%2\"/></Protocols>"
                          "</FixtureType></GDTF>")
        .arg(fixture)
        .arg(fixture + 1, 4, 16, QLatin1Char('0'))
        .toUtf8();
}

// Lists a converted file in the library and links its device model, as a sync's
// download and the fixture table's reading of it do.
void loadGdtf(GdtfLibrary &library, const QString &stem)
{
    library.loadFile(stem);
    gdtfModelViewStruct view;
    view.name = stem;
    library.extractView(&view, false, true);
}

GdtfLibrary &gdtfLibrary()
{
    static GdtfLibrary *library = [] {
        dataFolder();
        for (int i = 0; i < IndexSize; ++i) {
            if (!GdtfBuilder().description(gdtfDescription(i)).writeFolder(GdtfLibrary::convertedFolder() + "/"
                                                                         + gdtfStem(i)))
                qFatal("cannot write the GDTF folders");
        }
        auto *loaded = new GdtfLibrary;
        for (int i = 0; i < IndexSize; ++i)
            loadGdtf(*loaded, gdtfStem(i));
        return loaded;
    }();
    return *library;
}

void BM_GdtfUnload(benchmark::State &state)
{
    GdtfLibrary &library = gdtfLibrary();
    const int count = int(state.range(0));
    QStringList removed;
    for (int i = 0; i < IndexSize; i += IndexSize / count)
        removed.append(gdtfStem(i));
    const int files = int(library.library().size());
    for (auto _ : state) {
        state.PauseTiming();
        for (const QString &stem : std::as_const(removed))
            loadGdtf(library, stem);
        // The first file chosen: the removals take it away.
        library.setCurrentIndex(0, 0, 0);
        state.ResumeTiming();
        for (const QString &stem : std::as_const(removed))
            library.unloadFile(stem);
        QCoreApplication::sendPostedEvents(&library);
        QCoreApplication::sendPostedEvents(&library);
    }
    // File 0 (of fixture 0, version 1) is among the removed in every round.
    if (int(library.library().size()) != files || library.library().value("Range0").files.contains("Range0 Fixture0_1"))
        state.SkipWithError("the files were not unloaded");
    state.counters["removed"] = double(removed.size());
}
BENCHMARK(BM_GdtfUnload)->Arg(1)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace

// Removing all N packages of a parts-finder index in one call, as a cloud list that
// drops them all: N components of one product (arg 1 set) or spread over 20 ranges of
// 50 products. The time should grow with N: each component taken out once set its
// product again from all the components left, and each entry taken out of the index
// moved every entry after it.
void BM_PartsFinderListDropsAll(benchmark::State &state)
{
    const bool oneProduct = state.range(1) != 0;
    QList<PfToken> tokens;
    for (int i = 0; i < state.range(0); ++i) {
        PfToken t = partsFinderToken(i);
        if (oneProduct) {
            t.range = QStringLiteral("R");
            t.product = QStringLiteral("P");
        }
        t.component = QStringLiteral("C%1").arg(i, 6, 10, QLatin1Char('0'));
        t.path = "/" + t.range + "/" + t.product + "/" + t.component;
        t.key = t.range + "_" + t.product + "_" + t.component + ".TovrekPartsFinder";
        tokens.append(t);
    }
    removeFromIndex(state, LibraryPaths::Library::PartsFinder, tokens, [](qsizetype) { return true; },
                    &PfFileHandler::parseJsonAndExtractModel);
}
BENCHMARK(BM_PartsFinderListDropsAll)
    ->Args({4000, 1})->Args({16000, 1})->Args({64000, 1})
    ->Args({4000, 0})->Args({16000, 0})->Args({64000, 0})
    ->Unit(benchmark::kMillisecond)->Iterations(1);

// Removing all N versions of one firmware fixture in one call. The versions stand in
// version order ("2" before "10") and the removal comes in key order ("10" before "2"),
// so most are taken from the middle of the fixture's list.
void BM_FirmwareListDropsAllVersions(benchmark::State &state)
{
    QList<FwToken> tokens;
    for (int i = 0; i < state.range(0); ++i) {
        FwToken t = firmwareToken(i);
        t.series = QStringLiteral("S");
        t.fixture = QStringLiteral("F");
        t.version = QString::number(i + 1);
        t.path = "/S/F/" + t.version;
        t.key = "S_F_" + t.version + ".TovrekFirmware";
        tokens.append(t);
    }
    removeFromIndex(state, LibraryPaths::Library::Firmware, tokens, [](qsizetype) { return true; },
                    &FwFilehandler::parseJson);
}
BENCHMARK(BM_FirmwareListDropsAllVersions)->Arg(4000)->Arg(16000)->Arg(64000)->Unit(benchmark::kMillisecond)->Iterations(1);
