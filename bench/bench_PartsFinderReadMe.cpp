// Selecting a parts-finder component shows its release notes, and that unpacks the
// whole package beside itself (off the GUI thread): time per selection until the
// notes arrive, for a package with a 100 MB payload, against reading (and converting)
// its notes alone.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextDocument>

#include "utility/LibraryPaths.h"
#include "library/ParseXML.h"
#include "library/PartsFinderController.h"
#include "library/PfFileHandler.h"

namespace {
// Sets the time from showReadMe to the setReadMe signal against parsing the same notes file
// directly. One package is built through ParseXML on the first call of library(), outside the
// timed loops, and both benchmarks share it: one selects it by its key, the other reads the loose
// notes file left beside it. The program has its own main because the event loop and the text
// documents need a Qt application first.
struct Library
{
    QTemporaryDir dir;
    QString key;
    QString notes;
    Library()
    {
        // Set before the first LibraryPaths call, so that a root derived from this variable falls
        // inside the temporary folder.
        qputenv("ProgramData", dir.filePath(QStringLiteral("data")).toUtf8());
        QDir().mkpath(LibraryPaths::localRoot(LibraryPaths::Library::PartsFinder));
        QDir().mkpath(LibraryPaths::indexFolder());
        const QString picked = dir.filePath(QStringLiteral("picked"));
        QDir().mkpath(picked);
        // Half noise, half text-like: 100 MB.
        QByteArray payload(100 * 1024 * 1024, 'x');
        QRandomGenerator generator(2026);
        // The count is in 32-bit words: 104857600 / 8 gives 13107200 words, which is 52428800
        // bytes, the first half of the payload.
        generator.fillRange(reinterpret_cast<quint32 *>(payload.data()), payload.size() / 8);
        QFile manual(picked + QStringLiteral("/manual.pdf"));
        manual.open(QIODevice::WriteOnly);
        manual.write(payload);
        manual.close();
        notes = picked + QStringLiteral("/notes.md");
        QFile note(notes);
        note.open(QIODevice::WriteOnly);
        for (int i = 0; i < 200; ++i)
            note.write("## Release " + QByteArray::number(i) + "\n\n* a new spare part\n* a corrected drawing\n\n");
        note.close();
        ParseXML creator;
        key = creator.partsFinder_createXMLAndCompressPackage(QStringLiteral("R"), QStringLiteral("P"),
                                                              QStringLiteral("C"), {QStringLiteral("1a2b")}, notes,
                                                              picked + QStringLiteral("/manual.pdf"),
                                                              QStringLiteral("Ann : x"));
    }
};

Library &library()
{
    static Library instance;
    return instance;
}

void BM_SelectComponent(benchmark::State &state)
{
    Library &l = library();
    PartsFinderController controller(PfFileHandler::getInstance());
    // The segments repeat the R, P and C the package was created with; the key returned then is
    // the last one.
    const QString filePath = QStringLiteral("//R/P/C/") + l.key;
    // The package is unpacked off the GUI thread: the time counted runs until the
    // answer arrives on it.
    int answers = 0;
    QObject::connect(&controller, &PartsFinderController::setReadMe, [&answers](QString, bool) { ++answers; });
    for (auto _ : state) {
        // Taken before the call, so an answer that came during showReadMe itself would count too.
        const int before = answers;
        controller.showReadMe(filePath, Enums::LOCAL);
        // Only an answer ends this wait, so a selection must always lead to setReadMe. Running the
        // events here is what lets an answer queued to this thread arrive.
        while (answers == before)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}
BENCHMARK(BM_SelectComponent)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_NotesAlone(benchmark::State &state)
{
    Library &l = library();
    for (auto _ : state) {
        QFile file(l.notes);
        file.open(QIODevice::ReadOnly);
        QTextDocument document;
        document.setMarkdown(QString::fromUtf8(file.readAll()) + QLatin1Char('\n'), QTextDocument::MarkdownDialectGitHub);
        benchmark::DoNotOptimize(document.toMarkdown(QTextDocument::MarkdownDialectGitHub));
    }
}
BENCHMARK(BM_NotesAlone)->Unit(benchmark::kMillisecond)->Iterations(20);
} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin while the application object is constructed, so this has to
    // come first; offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
