// The GDTF description reader over descriptions of 1x, 10x and 100x the size of a
// real fixture's (four modes of 64 channels, three functions of eight sets each, a
// mode master, 16 pixel references three geometries deep): every count grows with
// the size, the references, the modes and the mode-master links included. Reported
// per scale: milliseconds per megabyte of the viewer reading and of the DMX mode
// reading, and the ratio of the largest to the smallest per-megabyte time (flat
// reading time gives a ratio near 1).

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>

#include "GdtfBuilder.h"
#include "gdtf/GdtfDescriptionReader.h"

namespace {
QByteArray scaledDescription(int scale, QString *lastMode)
{
    const int references = 16 * scale;
    QByteArray geometries = "<Geometries><Geometry Name=\"Base\"><Geometry Name=\"Yoke\"><Geometry Name=\"Head\">";
    for (int r = 0; r < references; ++r)
        geometries += "<GeometryReference Name=\"Pixel" + QByteArray::number(r) + "\" Geometry=\"Cell\"><Break DMXOffset=\""
                      + QByteArray::number(r % 448 + 65) + "\" DMXBreak=\"1\"/></GeometryReference>";
    geometries += "</Geometry></Geometry></Geometry><Geometry Name=\"Cell\"/></Geometries>";

    QByteArray modes;
    const int modeCount = 4 * scale;
    for (int m = 0; m < modeCount; ++m) {
        modes += "<DMXMode Name=\"Mode" + QByteArray::number(m) + "\" Geometry=\"Base\"><DMXChannels>";
        for (int ch = 1; ch <= 64; ++ch) {
            const QByteArray geometry = ch == 64 ? "Cell" : "Base";
            modes += "<DMXChannel DMXBreak=\"1\" Offset=\"" + QByteArray::number(ch) + "\" InitialFunction=\"Ch"
                     + QByteArray::number(ch) + ".A.F0\" Geometry=\"" + geometry + "\"><LogicalChannel Attribute=\"A"
                     + QByteArray::number(ch) + "\">";
            for (int f = 0; f < 3; ++f) {
                modes += "<ChannelFunction Name=\"F" + QByteArray::number(f) + "\" OriginalAttribute=\"\" DMXFrom=\""
                         + QByteArray::number(f * 80) + "/1\" Default=\"0/1\"";
                if (f == 1)
                    modes += " ModeMaster=\"Ch1\" ModeFrom=\"0/1\" ModeTo=\"127/1\"";
                modes += ">";
                for (int s = 0; s < 8; ++s)
                    modes += "<ChannelSet Name=\"Set" + QByteArray::number(s) + "\" DMXFrom=\""
                             + QByteArray::number(f * 80 + s * 10) + "/1\"/>";
                modes += "</ChannelFunction>";
            }
            modes += "</LogicalChannel></DMXChannel>";
        }
        modes += "</DMXChannels></DMXMode>";
    }
    *lastMode = QStringLiteral("Mode%1").arg(modeCount - 1);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GDTF DataVersion=\"1.1\"><FixtureType Name=\"Bench\">"
           + geometries + "<DMXModes>" + modes
           + "</DMXModes><Protocols><FTRDM ManufacturerID=\"0x7FF4\" DeviceModelID=\"0x00A3\"/></Protocols>"
             "</FixtureType></GDTF>";
}

struct Scaled
{
    QString folder;
    QString lastMode;
    double megabytes = 0;
};

// Best of three, in milliseconds.
template<typename Read>
double bestOf(Read read)
{
    double best = 1e300;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer timer;
        timer.start();
        read();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

void BM_ReaderPerMegabyte(benchmark::State &state)
{
    QTemporaryDir dir;
    QList<Scaled> scaled;
    for (const int scale : {1, 10, 100}) {
        Scaled s;
        const QByteArray xml = scaledDescription(scale, &s.lastMode);
        s.folder = dir.filePath(QStringLiteral("Maker@Bench@%1").arg(scale));
        s.megabytes = xml.size() / (1024.0 * 1024.0);
        if (!GdtfBuilder().description(xml).writeFolder(s.folder))
            qFatal("cannot write the bench description");
        scaled.append(s);
    }
    for (auto _ : state) {
        QList<double> viewPerMb;
        QList<double> modePerMb;
        for (const Scaled &s : scaled) {
            const double view = bestOf([&] {
                const auto reading = GdtfDescriptionReader::readView(s.folder, QStringLiteral("Maker@Bench@1"));
                if (!reading.error.isEmpty())
                    qFatal("viewer reading failed: %s", qPrintable(reading.error));
            });
            const double mode = bestOf([&] {
                const auto reading = GdtfDescriptionReader::readDmxMode(s.folder, 1, {s.lastMode});
                if (!reading.error.isEmpty() || reading.area.channels.isEmpty())
                    qFatal("mode reading failed: %s", qPrintable(reading.error));
            });
            viewPerMb.append(view / s.megabytes);
            modePerMb.append(mode / s.megabytes);
        }
        const char *names[] = {"1x", "10x", "100x"};
        for (int i = 0; i < scaled.size(); ++i) {
            state.counters[std::string("MB_") + names[i]] = scaled.at(i).megabytes;
            state.counters[std::string("view_ms_per_MB_") + names[i]] = viewPerMb.at(i);
            state.counters[std::string("mode_ms_per_MB_") + names[i]] = modePerMb.at(i);
        }
        const auto ratio = [](const QList<double> &perMb) {
            return *std::max_element(perMb.begin(), perMb.end()) / *std::min_element(perMb.begin(), perMb.end());
        };
        state.counters["view_ratio"] = ratio(viewPerMb);
        state.counters["mode_ratio"] = ratio(modePerMb);
    }
}
BENCHMARK(BM_ReaderPerMegabyte)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace
