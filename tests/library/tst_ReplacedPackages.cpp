#include <QtTest>

#include <functional>
#include <memory>

#include <QJsonDocument>
#include <QJsonObject>

#include "library/FwFilehandler.h"
#include "library/ImportFileFromLocal.h"
#include "library/LibraryIndexFacts.h"
#include "library/ParseXML.h"
#include "library/PfFileHandler.h"
#include "utility/LibraryPaths.h"

using Library = LibraryPaths::Library;

namespace {
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// One library an import places packages in: how a package of it is made (in its local
// folder, through the program's own package creation) and the handler that loads it.
struct LibraryRig
{
    Library library;
    QString key;
    QString folder;  // below the local root
    // Creates the package from a payload file with a description variant; its file name.
    QString (*create)(ParseXML &creator, const QString &payload, const QString &variant);
    std::function<std::unique_ptr<LibraryHandler>()> handler;
    bool partsFinder;

    QString target() const { return LibraryPaths::localRoot(library) + folder + "/" + key; }
    QString aside() const { return LibraryPaths::localRoot(library) + folder + "/." + key + ".replaced"; }
    // Makes the package with a description variant and a payload text.
    void make(const QString &variant, const QByteArray &payload) const
    {
        QTemporaryDir picked;
        const QString file = picked.filePath("payload.pdf");
        writeAll(file, payload);
        ParseXML creator;
        QCOMPARE(create(creator, file, variant), key);
    }
};

LibraryRig firmware()
{
    return {Library::Firmware, "S_F_1.0.TovrekFirmware", "/S/F/1.0",
            [](ParseXML &creator, const QString &payload, const QString &variant) {
                return creator.createXMLAndCompressFile("S", "F", "1.0", payload, variant, "Tovrek RDM", QString(),
                                                        QString(), QString(), {"1a2b"}, QString(), true, false);
            },
            [] { return std::unique_ptr<LibraryHandler>(std::make_unique<FwFilehandler>()); }, false};
}

LibraryRig partsFinder()
{
    return {Library::PartsFinder, "R_P_C.TovrekPartsFinder", "/R/P/C",
            [](ParseXML &creator, const QString &payload, const QString &variant) {
                return creator.partsFinder_createXMLAndCompressPackage("R", "P", "C", {"1a2b"}, QString(), payload,
                                                                       "Ann : " + variant);
            },
            [] { return std::unique_ptr<LibraryHandler>(std::make_unique<PfFileHandler>()); }, true};
}

// The entry an import of the package file writes.
QString entryOf(const LibraryRig &rig, const QString &package)
{
    ParseXML reader;
    QString entry;
    QObject::connect(&reader, &ParseXML::addEntries, [&](const QString &, const FwToken &t) { entry = t.toEntry(); });
    QObject::connect(&reader, &ParseXML::addPfEntries, [&](const QString &, const PfToken &t) { entry = t.toEntry(); });
    reader.importFile(package, rig.partsFinder);
    return entry;
}

void writeIndex(const LibraryRig &rig, const QString &entry)
{
    QJsonObject list;
    if (!entry.isEmpty())
        list.insert(rig.key, entry);
    const QJsonObject index{{LibraryIndexFacts::of(rig.library).listKey, list},
                            {"Last-Modified", "Mon Dec 14 01:02:03 2026 GMT"}};
    writeAll(LibraryPaths::indexFile(rig.library), QJsonDocument(index).toJson());
}

using RigMaker = LibraryRig (*)();

QStringList besideTarget(const LibraryRig &rig)
{
    return QDir(QFileInfo(rig.target()).path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}
} // namespace

Q_DECLARE_METATYPE(RigMaker)

class TestReplacedPackages : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        QDir(LibraryPaths::dataFolder()).removeRecursively();
        QVERIFY(QDir().mkpath(LibraryPaths::indexFolder()));
        for (Library library : {Library::Firmware, Library::PartsFinder})
            QVERIFY(QDir().mkpath(LibraryPaths::localRoot(library)));
    }

    // The files as a process killed during an import that replaces a package leaves
    // them: the old package set aside, the new one in place or not yet, the index
    // before or after the new entry. The library's load settles them from the index.
    void loadSettlesWhatAKilledImportLeft_data()
    {
        QTest::addColumn<RigMaker>("rig");
        QTest::addColumn<QString>("newVariant");   // the new package's description
        QTest::addColumn<bool>("newInPlace");      // the copy had completed
        QTest::addColumn<QString>("indexNames");   // "old", "new" or "none"
        QTest::addColumn<bool>("newKept");

        const RigMaker fw = firmware;
        const RigMaker pf = partsFinder;
        QTest::newRow("firmware: killed before the copy") << fw << "2" << false << "old" << false;
        QTest::newRow("firmware: killed before the entry") << fw << "2" << true << "old" << false;
        QTest::newRow("firmware: killed after the entry") << fw << "2" << true << "new" << true;
        QTest::newRow("firmware: index lists neither") << fw << "2" << true << "none" << false;
        // The index cannot tell two packages of one description apart: the user's old
        // package is kept.
        QTest::newRow("firmware: same description") << fw << "1" << true << "new" << false;
        QTest::newRow("parts finder: killed before the copy") << pf << "second" << false << "old" << false;
        QTest::newRow("parts finder: killed before the entry") << pf << "second" << true << "old" << false;
        QTest::newRow("parts finder: killed after the entry") << pf << "second" << true << "new" << true;
    }
    void loadSettlesWhatAKilledImportLeft()
    {
        QFETCH(RigMaker, rig);
        QFETCH(QString, newVariant);
        QFETCH(bool, newInPlace);
        QFETCH(QString, indexNames);
        QFETCH(bool, newKept);
        const LibraryRig lib = rig();

        lib.make(newVariant, "the new payload");
        const QByteArray newBytes = readAll(lib.target());
        const QString newEntry = entryOf(lib, lib.target());
        lib.make("1", "the old payload");
        const QByteArray oldBytes = readAll(lib.target());
        const QString oldEntry = entryOf(lib, lib.target());
        QVERIFY(!newEntry.isEmpty() && !oldEntry.isEmpty());
        QVERIFY(newBytes != oldBytes);

        QVERIFY(QFile::rename(lib.target(), lib.aside()));
        if (newInPlace)
            writeAll(lib.target(), newBytes);
        writeIndex(lib, indexNames == "old" ? oldEntry : indexNames == "new" ? newEntry : QString());
        const QByteArray index = readAll(LibraryPaths::indexFile(lib.library));

        const std::unique_ptr<LibraryHandler> handler = lib.handler();
        handler->updateCloudModel();

        QCOMPARE(readAll(lib.target()), newKept ? newBytes : oldBytes);
        QCOMPARE(besideTarget(lib), QStringList{lib.key});
        QCOMPARE(readAll(LibraryPaths::indexFile(lib.library)), index);
    }

    // An import that is still running holds its place: a load on another object (the
    // cloud worker's) leaves its aside file for the import to settle.
    void aRunningImportIsLeftToItself()
    {
        const LibraryRig lib = firmware();
        lib.make("2", "the new payload");
        QTemporaryDir picked;
        const QString pick = picked.filePath(lib.key);
        QVERIFY(QFile::copy(lib.target(), pick));
        lib.make("1", "the old payload");
        const QByteArray oldBytes = readAll(lib.target());
        writeIndex(lib, entryOf(lib, lib.target()));

        ImportFileFromLocal importer;
        QVERIFY(importer.importLocalFile(pick));
        QVERIFY(QFileInfo::exists(lib.aside()));

        FwFilehandler loading;
        loading.updateCloudModel();
        QVERIFY(QFileInfo::exists(lib.aside()));
        QCOMPARE(readAll(lib.target()), readAll(pick));

        importer.withdrawPlaced();
        QCOMPARE(readAll(lib.target()), oldBytes);
        QCOMPARE(besideTarget(lib), QStringList{lib.key});
    }
};

QTEST_GUILESS_MAIN(TestReplacedPackages)
#include "tst_ReplacedPackages.moc"
