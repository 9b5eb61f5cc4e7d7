// The GDTF description reader under arbitrary descriptions: the viewer reading, the
// DMX mode reading of the first mode and the RDM links. Whatever the file declares,
// the readings end and keep every channel position inside a DMX universe. Built as a
// libFuzzer target with clang and replayed over a corpus by every build.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "gdtf/GdtfDescriptionReader.h"

namespace GdtfDescriptionFuzzDetail {
struct Harness
{
    Harness()
    {
        static int argc = 1;
        static char name[] = "gdtf_description_fuzz";
        static char *argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            app = std::make_unique<QCoreApplication>(argc, argv);
        path = folder.filePath(QStringLiteral("description.xml"));
    }
    std::unique_ptr<QCoreApplication> app;
    QTemporaryDir folder;
    QString path;
};
} // namespace GdtfDescriptionFuzzDetail

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static GdtfDescriptionFuzzDetail::Harness harness;
    QFile file(harness.path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();

    const GdtfDescriptionReader::ViewReading view = GdtfDescriptionReader::readView(harness.folder.path(), "M@F@1");
    for (const QStringList &numbers : view.view.channelNumbers) {
        for (const QString &number : numbers) {
            const int n = number.toInt();
            if (n < 1 || n > 512)
                std::abort();
        }
    }
    const QStringList modes = view.view.modeNames.isEmpty() ? QStringList{QStringLiteral("Mode")} : view.view.modeNames;
    const GdtfDescriptionReader::DmxReading dmx = GdtfDescriptionReader::readDmxMode(harness.folder.path(), 1, modes);
    for (const StandAlone_Channel &channel : dmx.area.channels) {
        if (channel.channelNumber.toInt() < 0 || channel.channelNumber.toInt() > 512)
            std::abort();
    }
    GdtfDescriptionReader::readRdmLinks(harness.path);
    return 0;
}
