// What a sync run that brings n GDTF files costs beyond their transfer, with n of
// 1,000 to 8,000 (the complexity fit says whether the cost per file stays flat):
// - the index: the one write of "GDTFEntries.json" that registers the n files landed
//   (DownloaderPrivate::addEntries) into an index that lists n others, their keys
//   falling between the listed ones; for comparison, the earlier way of that write,
//   which inserted the entries into the list one by one;
// - the library: each file landed is read for its links and its view and shown, as the
//   sync asks the GDTF library for every file that arrives (readGDTFLinkBuffer, then
//   handleGDTFView), into a library of n/8 ranges; once without a search, once with a
//   search in force that every fixture matches (the page's search box).
// Reported per file.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "GdtfBuilder.h"
#include "cloud/DownloaderPrivate.h"
#include "gdtf/GdtfLibrary.h"
#include "gdtf/GdtfLibraryLink.h"
#include "utility/FileLoader.h"
#include "utility/LibraryPaths.h"

namespace {
constexpr int MaxFiles = 8000;

QString stem(int i)
{
    // Eight fixtures a range: a library of more files holds more ranges.
    return QStringLiteral("Maker@R%1_Fixture%2@1.%3").arg(i / 8).arg(i).arg(i % 3);
}

QByteArray description(int i)
{
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GDTF DataVersion=\"1.1\">"
               "<FixtureType Name=\"Fixture%1\" Manufacturer=\"Maker\"><Wheels/>"
               "<Geometries><Geometry Name=\"Base\"/></Geometries><DMXModes>"
               "<DMXMode Name=\"Standard\" Geometry=\"Base\"><DMXChannels>"
               "<DMXChannel Offset=\"1\" InitialFunction=\"Base_Dimmer.Dimmer.Dimmer 1\" Geometry=\"Base\">"
               "<LogicalChannel Attribute=\"Dimmer\"><ChannelFunction Name=\"Dimmer 1\" OriginalAttribute=\"Dimmer\" "
               "DMXFrom=\"0/1\" Default=\"0/1\"/></LogicalChannel></DMXChannel>"
               "</DMXChannels></DMXMode></DMXModes><Protocols>"
               "<FTRDM ManufacturerID=\"0x7FF4\" DeviceModelID=\"0x%2\"/></Protocols></FixtureType></GDTF>")
        .arg(i)
        .arg(i % 4096 + 1, 4, 16, QLatin1Char('0'))
        .toUtf8();
}

struct Folders
{
    QTemporaryDir data;

    Folders()
    {
        qputenv("ProgramData", data.path().toUtf8());
        if (!QDir().mkpath(GdtfLibrary::convertedFolder()) || !QDir().mkpath(LibraryPaths::indexFolder()))
            qFatal("cannot make the bench folders");
        for (int i = 0; i < MaxFiles; ++i) {
            if (!GdtfBuilder().description(description(i)).writeFolder(GdtfLibrary::convertedFolder() + "/" + stem(i)))
                qFatal("cannot write the bench folders");
        }
    }
};

Folders &folders()
{
    static Folders instance;
    return instance;
}

// The earlier addEntries: read, each entry inserted into the list, write.
bool insertOneByOne(const QString &path, const QMap<QString, QString> &entries)
{
    QJsonObject root;
    if (!FileLoader::loadJsonObject(path, root))
        return false;
    QJsonObject list = root.value(QStringLiteral("gdtffiles")).toObject();
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        list.insert(it.key(), it.value());
    root.insert(QStringLiteral("Last-Modified"), QStringLiteral("x"));
    root.insert(QStringLiteral("gdtffiles"), list);
    return FileLoader::writeJsonObject(path, root);
}

void indexRegistration(benchmark::State &state, bool oneByOne)
{
    folders();
    const int n = int(state.range(0));
    QJsonObject listed;
    QMap<QString, QString> landed;
    for (int i = 0; i < 2 * n; ++i) {
        const QString key = stem(i) + QStringLiteral(".gdtf");
        if (i % 2)
            landed.insert(key, QStringLiteral("/GDTF/") + key + QStringLiteral("|2"));
        else
            listed.insert(key, QStringLiteral("/GDTF/") + key + QStringLiteral("|2"));
    }
    const QByteArray index = QJsonDocument(QJsonObject{{"gdtffiles", listed}, {"Last-Modified", "x"}}).toJson();
    const QString path = LibraryPaths::indexFolder() + QStringLiteral("/GDTFEntries.json");
    GdtfLibraryLink gdtf;
    DownloaderPrivate worker(DownloaderTimings{}, CloudEndpoint::injected(QUrl("http://127.0.0.1:9/a")), nullptr, &gdtf);
    for (auto _ : state) {
        state.PauseTiming();
        FileLoader::writeBufToFile(path, index);
        state.ResumeTiming();
        if (!(oneByOne ? insertOneByOne(path, landed) : worker.addEntries(path, landed, QStringLiteral("gdtffiles")))) {
            state.SkipWithError("the index was not written");
            return;
        }
    }
    state.counters["us_per_file"] =
        benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetComplexityN(n);
}

void BM_GdtfIndexRegistration(benchmark::State &state)
{
    indexRegistration(state, false);
}

void BM_GdtfIndexRegistrationEarlierWay(benchmark::State &state)
{
    indexRegistration(state, true);
}

void landing(benchmark::State &state, bool searching)
{
    folders();
    const int n = int(state.range(0));
    for (auto _ : state) {
        GdtfLibrary library;
        int relinks = 0;
        QObject::connect(&library, &GdtfLibrary::relinkRequested, [&relinks] { ++relinks; });
        if (searching)
            library.performSearchFilterOperation(QStringLiteral("Fixture"));
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < n; ++i) {
            const QString folder = GdtfLibrary::convertedFolder() + "/" + stem(i);
            library.readGDTFLinkBuffer(folder + QStringLiteral("/description.xml"));
            library.handleGDTFView(stem(i));
        }
        QCoreApplication::sendPostedEvents(&library);
        while (library.pendingWork() > 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        QCoreApplication::processEvents();
        const double seconds = timer.nsecsElapsed() / 1e9;
        if (library.linkMap().size() != std::min(n, 4096)) {
            state.SkipWithError("not every file was linked");
            return;
        }
        state.SetIterationTime(seconds);
        state.counters["us_per_file"] = seconds * 1e6 / n;
        state.counters["relinks"] = relinks;
    }
    state.SetComplexityN(n);
}

void BM_GdtfLandingViews(benchmark::State &state)
{
    landing(state, false);
}

void BM_GdtfLandingViewsWhileSearching(benchmark::State &state)
{
    landing(state, true);
}

// n of 1,000 to 8,000, and the complexity fit over them.
void sizes(benchmark::internal::Benchmark *b)
{
    b->Arg(1000)->Arg(2000)->Arg(4000)->Arg(MaxFiles)->Unit(benchmark::kMillisecond)->Complexity();
}
BENCHMARK(BM_GdtfIndexRegistration)->Apply(sizes);
BENCHMARK(BM_GdtfIndexRegistrationEarlierWay)->Apply(sizes);
BENCHMARK(BM_GdtfLandingViews)->Apply(sizes)->Iterations(1)->UseManualTime();
BENCHMARK(BM_GdtfLandingViewsWhileSearching)->Apply(sizes)->Iterations(1)->UseManualTime();
} // namespace
