// The package descriptor readers under arbitrary files: both full readers, a file
// list and the two attribute lookups. An entry that comes out must carry names that
// stay inside the library. Built as a libFuzzer target with clang and replayed over
// a corpus by every build.
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "utility/LibraryPaths.h"
#include "library/ParseXML.h"

namespace DescriptorFuzzDetail {
struct Harness
{
    Harness()
    {
        static int argc = 1;
        static char name[] = "descriptor_fuzz";
        static char *argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            app = std::make_unique<QCoreApplication>(argc, argv);
        path = folder.filePath(QStringLiteral("S/F/V/S_F_V.xml"));
        QDir().mkpath(folder.filePath(QStringLiteral("S/F/V")));
        QObject::connect(&reader, &ParseXML::addEntries, [](const QString &, const FwToken &t) {
            if (LibraryPaths::entryNames(t.path, 3).isEmpty() || !t.fieldsFitEntry())
                std::abort();
        });
        QObject::connect(&reader, &ParseXML::addPfEntries, [](const QString &, const PfToken &t) {
            if (LibraryPaths::entryNames(t.path, 3).isEmpty() || !t.fieldsFitEntry())
                std::abort();
        });
    }
    std::unique_ptr<QCoreApplication> app;
    QTemporaryDir folder;
    QString path;
    ParseXML reader;
};
} // namespace DescriptorFuzzDetail

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static DescriptorFuzzDetail::Harness harness;
    QFile file(harness.path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();
    harness.reader.readXML(harness.path);
    harness.reader.readXMLofPF(harness.path);
    const QString folder = QFileInfo(harness.path).canonicalPath();
    for (const QString &listed : harness.reader.extractFwFiles(harness.path)) {
        if (QFileInfo(listed).canonicalPath() != folder && QFileInfo(listed).absolutePath() != folder)
            std::abort();
    }
    QString path = harness.path;
    ParseXML::getAttributeValueInsideXMLFile(QStringLiteral("FirmwareDetails"), QStringLiteral("Series"), path);
    ParseXML::getAttributeValueListInsideXMLFile(QStringLiteral("FirmwareFile"), QStringLiteral("Name"), path);
    return 0;
}
