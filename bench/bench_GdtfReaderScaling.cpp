// The GDTF description reader over descriptions of 1x, 10x and 100x the size of a
// real fixture's (four modes of 64 channels, three functions of eight sets each, a
// mode master, 16 pixel references three geometries deep): every count grows with
// the size, the references, the modes and the mode-master links included. Reported
// per scale: milliseconds per megabyte of the viewer reading and of the DMX mode
// reading, and the ratio of the largest to the smallest per-megabyte time (flat
// reading time gives a ratio near 1).
// The same descriptions with every channel four bytes wide ("Offset" "1,2,3,4") are
// read at some half the speed per megabyte of one-byte ones, and stay linear: reported
// per scale for both widths, with the wide-to-narrow ratio of each scale.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>

#include "GdtfBuilder.h"
#include "gdtf/GdtfDescriptionReader.h"

namespace {
// The "Offset" of channel ch of a mode whose channels each take parts slots, one after
// the other; the pixel channel (on the repeated geometry) keeps its own one slot.
QByteArray channelOffset(int ch, int parts)
{
    if (parts == 1 || ch == 64)
        return QByteArray::number(ch);
    QByteArray offset;
    for (int part = 0; part < parts; ++part)
        offset += (part ? "," : "") + QByteArray::number((ch - 1) * parts + 1 + part);
    return offset;
}

QByteArray scaledDescription(int scale, QString *lastMode, int parts = 1)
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
            modes += "<DMXChannel DMXBreak=\"1\" Offset=\"" + channelOffset(ch, parts) + "\" InitialFunction=\"Ch"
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

// The descriptions of scales 1, 10 and 100 with channels of parts bytes, in dir.
QList<Scaled> writeScaled(const QTemporaryDir &dir, int parts)
{
    QList<Scaled> scaled;
    for (const int scale : {1, 10, 100}) {
        Scaled s;
        const QByteArray xml = scaledDescription(scale, &s.lastMode, parts);
        s.folder = dir.filePath(QStringLiteral("Maker@Bench@%1x%2").arg(scale).arg(parts));
        s.megabytes = xml.size() / (1024.0 * 1024.0);
        if (!GdtfBuilder().description(xml).writeFolder(s.folder))
            qFatal("cannot write the bench description");
        scaled.append(s);
    }
    return scaled;
}

// Milliseconds per megabyte of the viewer reading and of the DMX mode reading, per scale.
// The largest descriptions pass the size a real one may have: that cap is lifted here,
// the reading's time per megabyte is what is measured.
void readPerMegabyte(const QList<Scaled> &scaled, QList<double> &viewPerMb, QList<double> &modePerMb)
{
    GdtfLimits limits;
    limits.maxDescriptionBytes = qint64(1024) * 1024 * 1024;
    for (const Scaled &s : scaled) {
        const double view = bestOf([&] {
            const auto reading = GdtfDescriptionReader::readView(s.folder, QStringLiteral("Maker@Bench@1"), limits);
            if (!reading.error.isEmpty())
                qFatal("viewer reading failed: %s", qPrintable(reading.error));
        });
        const double mode = bestOf([&] {
            const auto reading = GdtfDescriptionReader::readDmxMode(s.folder, 1, {s.lastMode}, limits);
            if (!reading.error.isEmpty() || reading.area.channels.isEmpty())
                qFatal("mode reading failed: %s", qPrintable(reading.error));
        });
        viewPerMb.append(view / s.megabytes);
        modePerMb.append(mode / s.megabytes);
    }
}

double spread(const QList<double> &perMb)
{
    return *std::max_element(perMb.begin(), perMb.end()) / *std::min_element(perMb.begin(), perMb.end());
}

void BM_ReaderPerMegabyte(benchmark::State &state)
{
    QTemporaryDir dir;
    const QList<Scaled> scaled = writeScaled(dir, 1);
    for (auto _ : state) {
        QList<double> viewPerMb;
        QList<double> modePerMb;
        readPerMegabyte(scaled, viewPerMb, modePerMb);
        const char *names[] = {"1x", "10x", "100x"};
        for (int i = 0; i < scaled.size(); ++i) {
            state.counters[std::string("MB_") + names[i]] = scaled.at(i).megabytes;
            state.counters[std::string("view_ms_per_MB_") + names[i]] = viewPerMb.at(i);
            state.counters[std::string("mode_ms_per_MB_") + names[i]] = modePerMb.at(i);
        }
        state.counters["view_ratio"] = spread(viewPerMb);
        state.counters["mode_ratio"] = spread(modePerMb);
    }
}
BENCHMARK(BM_ReaderPerMegabyte)->Iterations(1)->Unit(benchmark::kMillisecond);

// Four-byte channels against one-byte ones, per megabyte at each scale: the
// wide-to-narrow ratio of each scale (some 2), and the spread of the wide readings'
// per-megabyte times over the scales (near 1 while they stay linear).
void BM_WideOffsetsPerMegabyte(benchmark::State &state)
{
    QTemporaryDir dir;
    const QList<Scaled> narrow = writeScaled(dir, 1);
    const QList<Scaled> wide = writeScaled(dir, 4);
    for (auto _ : state) {
        QList<double> narrowView;
        QList<double> narrowMode;
        QList<double> wideView;
        QList<double> wideMode;
        readPerMegabyte(narrow, narrowView, narrowMode);
        readPerMegabyte(wide, wideView, wideMode);
        const char *names[] = {"1x", "10x", "100x"};
        for (int i = 0; i < wide.size(); ++i) {
            state.counters[std::string("wide_view_ms_per_MB_") + names[i]] = wideView.at(i);
            state.counters[std::string("wide_mode_ms_per_MB_") + names[i]] = wideMode.at(i);
            state.counters[std::string("view_wide_to_narrow_") + names[i]] = wideView.at(i) / narrowView.at(i);
            state.counters[std::string("mode_wide_to_narrow_") + names[i]] = wideMode.at(i) / narrowMode.at(i);
        }
        state.counters["wide_view_ratio"] = spread(wideView);
        state.counters["wide_mode_ratio"] = spread(wideMode);
    }
}
BENCHMARK(BM_WideOffsetsPerMegabyte)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace
