// Splitting a 64 MB multi-fixture file of four parts on disk, against copying the
// same bytes file to file in pieces of the same size: the ratio is the marker
// search's own cost on top of the reading and writing the split cannot avoid.

#include <benchmark/benchmark.h>

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "firmware/filehandler/MultiInOneSplit.h"

namespace {
// Times MultiInOneSplit::split and a plain copy over one shared input file, so that their
// throughputs can be set side by side. The file is built on the first call of input(), ahead of
// either timed loop, and sits in a temporary folder that goes with the static object at exit. A
// round deletes what it wrote, and that deletion is timed in both benchmarks.
struct MultiInOneFile
{
    QTemporaryDir dir;
    QString path;
    qint64 bytes = 0;

    MultiInOneFile()
    {
        path = dir.filePath(QStringLiteral("X.REZ"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write the bench file");
        QRandomGenerator generator(2026);
        for (int part = 0; part < 4; ++part) {
            QByteArray noise(16 * 1024 * 1024, Qt::Uninitialized);
            generator.fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
            // Overwrites the first bytes in place, so a part keeps its 16 MiB and the four add up
            // to 67108864 bytes. The check for four parts below rests on one marker per part.
            noise.replace(0, MultiInOneSplit::marker().size(), MultiInOneSplit::marker());
            if (file.write(noise) != noise.size())
                qFatal("cannot write the bench file");
            bytes += noise.size();
        }
    }
};

MultiInOneFile &input()
{
    static MultiInOneFile file;
    return file;
}

void BM_SplitMultiInOne(benchmark::State &state)
{
    MultiInOneFile &file = input();
    for (auto _ : state) {
        const QStringList parts = MultiInOneSplit::split(file.path);
        if (parts.size() != 4)
            state.SkipWithError("the split did not find its four parts");
        for (const QString &part : parts)
            QFile::remove(part);
    }
    state.SetBytesProcessed(state.iterations() * file.bytes);
}
BENCHMARK(BM_SplitMultiInOne)->Unit(benchmark::kMillisecond);

void BM_CopyInPieces(benchmark::State &state)
{
    MultiInOneFile &file = input();
    QByteArray buffer(qsizetype(MultiInOneSplit::kReadSize), Qt::Uninitialized);
    for (auto _ : state) {
        QFile source(file.path);
        QFile copy(file.path + QStringLiteral(".copy"));
        if (!source.open(QIODevice::ReadOnly) || !copy.open(QIODevice::WriteOnly))
            state.SkipWithError("cannot open the bench files");
        // A read of 0 (end) or -1 (failure) ends the loop; a short last piece is written with its
        // own length.
        for (qint64 got; (got = source.read(buffer.data(), buffer.size())) > 0;)
            copy.write(buffer.constData(), got);
        // Closed before the removal, since Windows does not remove a file that is still open.
        copy.close();
        QFile::remove(copy.fileName());
    }
    state.SetBytesProcessed(state.iterations() * file.bytes);
}
BENCHMARK(BM_CopyInPieces)->Unit(benchmark::kMillisecond);
} // namespace
