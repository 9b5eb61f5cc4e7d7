/*
 * Checks how firmware and parts-finder descriptors are written, read and refused, and how the
 * packages that carry them are created, imported and unpacked. Data-driven tests come in pairs: a
 * function ending in _data fills a table, and QtTest runs the function without that ending once
 * per row. Helpers in the unnamed namespace write small files and hand-made packages; the tests
 * feed these to ParseXML or ImportFileFromLocal while QSignalSpy objects record the entries
 * emitted. The tests share the folder LibraryPaths::dataFolder() gives, which init() clears before
 * each row, so none builds on what another left. Three names recur as the folder /S/F/V, the key
 * S_F_V.TovrekFirmware and the descriptor S_F_V.xml.
 */
#include <QtTest>

#include <QDomDocument>
#include <QJsonDocument>
#include <QJsonObject>

#include "utility/FileLoader.h"
#include "utility/FolderCompressor.h"
#include "library/FwFilehandler.h"
#include "library/ImportFileFromLocal.h"
#include "utility/LibraryPaths.h"
#include "library/ParseXML.h"

namespace {
// Element name -> its attributes, in document order: attribute order is not
// significant in a descriptor, element order is.
QList<std::pair<QString, QMap<QString, QString>>> structure(const QByteArray &text)
{
    QDomDocument doc;
    doc.setContent(text);
    QList<std::pair<QString, QMap<QString, QString>>> out;
    // Only the direct children of the root are walked, since the descriptors compared here are
    // flat. Whitespace between elements is no element, so a golden text may be indented or written
    // on one line without changing the result.
    for (QDomElement e = doc.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        // QMap sorts by attribute name, which is what makes two elements equal when they carry the
        // same attributes in a different order.
        QMap<QString, QString> attributes;
        const QDomNamedNodeMap map = e.attributes();
        for (int i = 0; i < map.size(); ++i)
            attributes.insert(map.item(i).nodeName(), map.item(i).nodeValue());
        out.append({e.tagName(), attributes});
    }
    // The root goes in front with an empty attribute map, so its tag name takes part in the
    // comparison but its attributes do not.
    out.prepend({doc.documentElement().tagName(), {}});
    return out;
}

// Creates the parent folders first, so a test can name a deep path such as S/F/V/S_F_V.xml in one
// call. Opening with WriteOnly truncates, so a second call on the same path replaces the content.
// The QFile closes on return, and the path is handed back so that the call can stand directly as
// an argument of the code under test.
QString writeText(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text);
    return path;
}

// The common starting point for the writer, round-trip and import tests, which change single
// fields where they need another case. The model IDs are given without "0x" and in mixed case on
// purpose: the writer must add the prefix and keep the case. viaNetwork and the boot loader IDs
// are left at their defaults, which the first golden text of writer_data() shows as "false" and a
// bare "0x".
ParseXML::FirmwareDescription rdmDescription()
{
    ParseXML::FirmwareDescription d;
    d.series = "S";
    d.fixture = "F";
    d.version = "1.0";
    d.bootMode = "1";
    d.manufacturer = "Tovrek RDM";
    d.deviceModelIDs = QStringList{"1a2b", "0C3D"};
    d.viaDMX = true;
    d.firmwareFiles = QStringList{"/S/F/1.0/a.MU3"};
    d.supportFiles = QStringList{"/S/F/1.0/readme.txt"};
    return d;
}

// A firmware package made by hand: its files and descriptor packed flat.
QString makePackage(const QString &folder, const QString &packageName, const QByteArray &descriptor,
                    const QStringList &files)
{
    // Gathers the files in a temporary folder of its own, which is deleted on return, so only the
    // finished package is left in the target folder and nothing unpacked lies beside it.
    QTemporaryDir work;
    // The descriptor takes the package's base name, so a package S_F_V.TovrekFirmware carries
    // S_F_V.xml.
    writeText(work.filePath(packageName + ".xml"), descriptor);
    // Each payload contains its own name, so files differ in content. A name may hold folders,
    // such as "dir/deep/c.bin", because writeText() creates them.
    for (const QString &name : files)
        writeText(work.filePath(name), "payload " + name.toUtf8());
    QDir().mkpath(folder);
    // The firmware suffix is fixed here, so a test that needs a parts-finder package has to rename
    // the result.
    const QString package = folder + "/" + packageName + ".TovrekFirmware";
    FolderCompressor compressor;
    compressor.packFolderToFile(work.path(), package);
    return package;
}
// Creates the package of one library from a payload file, as the administration
// pages do; its file name or the empty text.
using CreatePackage = QString (*)(ParseXML &creator, const QString &payload);

// Passes the payload as the firmware file and leaves the support, bank and K7 files empty. The
// names are fixed, so two calls aim at the same package S_F_1.0.TovrekFirmware;
// creationLeavesAListedPackage() depends on that collision.
QString createFirmware(ParseXML &creator, const QString &payload)
{
    return creator.createXMLAndCompressFile("S", "F", "1.0", payload, "1", "Tovrek RDM", QString(), QString(),
                                            QString(), {"1a2b"}, QString(), true, false);
}

// The parts-finder counterpart of createFirmware(), with the same signature so that both fit one
// CreatePackage column. Its fixed names give R_P_C.TovrekPartsFinder on every successful call.
QString createPartsFinder(ParseXML &creator, const QString &payload)
{
    return creator.partsFinder_createXMLAndCompressPackage("R", "P", "C", {"1a2b"}, QString(), payload, "Ann : c");
}
} // namespace

// Makes the function pointer type known to Qt's metatype system, through which the columns of a
// QtTest data table are stored and fetched.
Q_DECLARE_METATYPE(CreatePackage)

class TestParseXML : public QObject
{
    Q_OBJECT
private slots:
    // QtTest calls this before each test function, and for a data-driven one before each row. It
    // deletes the whole data folder, including any index file and work folders, and then creates
    // an empty firmware library root. A test may therefore count on finding no listed entry and no
    // earlier package.
    void init()
    {
        QDir(LibraryPaths::dataFolder()).removeRecursively();
        QDir().mkpath(LibraryPaths::localRoot(LibraryPaths::Library::Firmware));
    }

    void writer_data()
    {
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<QByteArray>("golden");
        // For this manufacturer the update flags and the boot loader IDs are written out. The IDs
        // 1a2b and 0C3D become "0x1a2b,0x0C3D", each with its prefix and its own case, while an
        // empty boot loader list still gives "0x".
        QTest::newRow("Tovrek RDM") << ParseXML::descriptorText(ParseXML::firmwareDescriptor(rdmDescription()))
                                    << QByteArray("<root>\n <FirmwareDetails Series=\"S\" Fixture=\"F\" Version=\"1.0\" "
                                                  "BootMode=\"1\" Manufacturer=\"Tovrek RDM\" UpdateViaDMX=\"true\" "
                                                  "UpdateViaNetwork=\"false\" DeviceModelID=\"0x1a2b,0x0C3D\" "
                                                  "BootLoaderDeviceModelID=\"0x\"/>\n"
                                                  " <FirmwareFile Name=\"/S/F/1.0/a.MU3\"/>\n"
                                                  " <SupportFile Name=\"/S/F/1.0/readme.txt\"/>\n</root>\n");
        // With another manufacturer the two update flags and the boot loader attribute are left
        // out, although viaDMX is still true in the description. An empty model list gives an
        // empty attribute here, not "0x". The bank and K7 files also pin the order of the
        // elements: firmware, bank, K7, support.
        ParseXML::FirmwareDescription other = rdmDescription();
        other.manufacturer = "Golden Sea";
        other.deviceModelIDs.clear();
        other.bankFiles = QStringList{"/S/F/1.0/b.bank"};
        other.k7Files = QStringList{"/S/F/1.0/k.bin"};
        QTest::newRow("another device type") << ParseXML::descriptorText(ParseXML::firmwareDescriptor(other))
                                             << QByteArray("<root><FirmwareDetails Series=\"S\" Fixture=\"F\" Version=\"1.0\" "
                                                           "BootMode=\"1\" Manufacturer=\"Golden Sea\" DeviceModelID=\"\"/>"
                                                           "<FirmwareFile Name=\"/S/F/1.0/a.MU3\"/>"
                                                           "<BankFile Name=\"/S/F/1.0/b.bank\"/>"
                                                           "<K7FWFile Name=\"/S/F/1.0/k.bin\"/>"
                                                           "<SupportFile Name=\"/S/F/1.0/readme.txt\"/></root>");
        // The parts-finder writer differs from the firmware one in two ways seen here: the product
        // is written under the attribute Fixture, and the hex digits of the IDs are raised to
        // capitals, so 1a2b becomes 0x1A2B and not 0x1a2b.
        ParseXML::PartsFinderDescription parts;
        parts.range = "R";
        parts.product = "P";
        parts.component = "C";
        parts.authorInfo = "Ann : first";
        parts.deviceModelIDs = QStringList{"1a2b", "0C3D"};
        parts.payloadFiles = QStringList{"/R/P/C/manual.pdf"};
        QTest::newRow("parts finder") << ParseXML::descriptorText(ParseXML::partsFinderDescriptor(parts))
                                      << QByteArray("<root><PartsFinderDetails Range=\"R\" Fixture=\"P\" Component=\"C\" "
                                                    "AuthorInfo=\"Ann : first\" DeviceModelID=\"0x1A2B,0x0C3D\"/>"
                                                    "<PartsFinderFile Name=\"/R/P/C/manual.pdf\"/></root>");
    }

    void writer()
    {
        QFETCH(QByteArray, written);
        QFETCH(QByteArray, golden);
        // Checked on the raw bytes, because structure() looks at elements only and would not show
        // a leading XML declaration.
        QVERIFY(!written.startsWith("<?xml"));
        QCOMPARE(structure(written), structure(golden));
    }

    void readers_data()
    {
        QTest::addColumn<QByteArray>("details");  // attributes of FirmwareDetails beyond the names
        QTest::addColumn<QByteArray>("files");
        QTest::addColumn<QList<int>>("expected");  // bootMode, viaDMX, viaNetwork, bank, k7
        // Each row gives five numbers in the order of the "expected" column. Here 1, 1, 1, 0, 0
        // means boot mode 1, both update ways on, and neither bank nor K7 files listed.
        QTest::newRow("Tovrek RDM") << QByteArray("Manufacturer=\"Tovrek RDM\" BootMode=\"1\" UpdateViaDMX=\"true\" UpdateViaNetwork=\"true\"")
                                    << QByteArray() << QList<int>{1, 1, 1, 0, 0};
        // The flags are matched by exact text, so "True" with a capital counts as false. The row
        // also leaves out BootMode and UpdateViaDMX, and both must come out as 0.
        QTest::newRow("True is not true") << QByteArray("Manufacturer=\"Tovrek RDM\" UpdateViaNetwork=\"True\"")
                                          << QByteArray() << QList<int>{0, 0, 0, 0, 0};
        // For other manufacturers the attributes do not decide: DMX is on although it is not
        // mentioned, and network is off although the descriptor says "true".
        QTest::newRow("another type") << QByteArray("Manufacturer=\"REZ\" UpdateViaNetwork=\"true\"") << QByteArray()
                                      << QList<int>{0, 1, 0, 0, 0};
        // This manufacturer value is a case of its own: neither update way is on, unlike the REZ
        // rows, where DMX is on without being named.
        QTest::newRow("File Only") << QByteArray("Manufacturer=\"File Only\"") << QByteArray()
                                   << QList<int>{0, 0, 0, 0, 0};
        // A boot mode that is not a number falls back to 0 and does not make the reader refuse the
        // descriptor.
        QTest::newRow("letters as boot mode") << QByteArray("Manufacturer=\"REZ\" BootMode=\"yes\"") << QByteArray()
                                              << QList<int>{0, 1, 0, 0, 0};
        // The two listed files are never created on disk, so the flags must come from the
        // descriptor alone.
        QTest::newRow("bank and K7 files") << QByteArray("Manufacturer=\"REZ\"")
                                           << QByteArray("<BankFile Name=\"/S/F/V/b\"/><K7FWFile Name=\"/S/F/V/k\"/>")
                                           << QList<int>{0, 1, 0, 1, 1};
        // An element with an empty name lists nothing, so the bank flag stays 0 even though a
        // BankFile element is there.
        QTest::newRow("bank file without a name") << QByteArray("Manufacturer=\"REZ\"")
                                                  << QByteArray("<BankFile Name=\"\"/>") << QList<int>{0, 1, 0, 0, 0};
    }

    void readers()
    {
        QFETCH(QByteArray, details);
        QFETCH(QByteArray, files);
        QFETCH(QList<int>, expected);
        QTemporaryDir dir;
        // Series, Fixture and Version stay fixed for every row, so the key and path checked below
        // are the same throughout and only the extra attributes and files vary.
        const QString path = writeText(dir.filePath("d.xml"), "<root><FirmwareDetails Series=\"S\" Fixture=\"F\" Version=\"V\" "
                                                                  + details + "/>" + files + "</root>");
        ParseXML reader;
        QSignalSpy entries(&reader, &ParseXML::addEntries);
        QVERIFY(reader.readXML(path));
        QCOMPARE(entries.count(), 1);
        // The signal carries the key as its first argument and the token as its second. The token
        // has to be read from the spy because readXML() itself returns only whether it succeeded.
        const FwToken t = entries.at(0).at(1).value<FwToken>();
        QCOMPARE(entries.at(0).at(0).toString(), QStringLiteral("S_F_V.TovrekFirmware"));
        QCOMPARE(t.path, QStringLiteral("/S/F/V"));
        QCOMPARE(t.fileSource, Enums::LOCAL);
        QVERIFY(t.comment.isEmpty());
        // The flags and counts are flattened to integers, so one comparison covers them and a
        // failure can be matched to the column order in readers_data().
        QCOMPARE(QList<int>({int(t.bootMode), t.viaDMX, t.viaNetwork, int(t.hasBankFile), int(t.hasK7FWFile)}), expected);
    }

    void writeThenReadGivesTheSameToken()
    {
        QTemporaryDir dir;
        const QString path = writeText(dir.filePath("d.xml"), ParseXML::descriptorText(ParseXML::firmwareDescriptor(rdmDescription())));
        ParseXML reader;
        QSignalSpy entries(&reader, &ParseXML::addEntries);
        QVERIFY(reader.readXML(path));
        const FwToken t = entries.at(0).at(1).value<FwToken>();
        // The case of each ID survives writing and reading: 1a2b and 0C3D come back as 0x1a2b and
        // 0x0C3D.
        QCOMPARE(t.deviceModelID, QStringLiteral("0x1a2b,0x0C3D"));
        // A second round trip, through the text form of a library entry. The key is passed in
        // separately from the entry text, and the rebuilt token must equal the one read from the
        // descriptor, so a token field that toEntry() left out would show up here if the
        // comparison covers it.
        QCOMPARE(FwToken::fromEntry(t.key, t.toEntry()), t);
    }

    // Feeds a literal descriptor to the parts-finder reader, which reports through its own signal,
    // addPfEntries. The payload type is derived from the listed file: manual.pdf gives "PDF", in
    // capitals.
    void partsFinderReader()
    {
        QTemporaryDir dir;
        const QString path = writeText(dir.filePath("d.xml"),
                                       "<root><PartsFinderDetails Range=\"R\" Fixture=\"P\" Component=\"C\" AuthorInfo=\"A : c\" "
                                       "DeviceModelID=\"0x1A2B\"/><PartsFinderFile Name=\"/R/P/C/manual.pdf\"/></root>");
        ParseXML reader;
        QSignalSpy entries(&reader, &ParseXML::addPfEntries);
        QVERIFY(reader.readXMLofPF(path));
        const PfToken t = entries.at(0).at(1).value<PfToken>();
        QCOMPARE(t.key, QStringLiteral("R_P_C.TovrekPartsFinder"));
        QCOMPARE(t.path, QStringLiteral("/R/P/C"));
        QCOMPARE(t.payloadType, QStringLiteral("PDF"));
        QCOMPARE(t.fileSource, quint32(Enums::LOCAL));
    }

    // Crafted descriptors are refused and emit nothing.
    void crafted_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("partsFinder");
        // Valid names shared by the rows whose fault lies elsewhere, so that the refusal cannot
        // come from a missing or bad name.
        const QByteArray names = "Series=\"S\" Fixture=\"F\" Version=\"V\" Manufacturer=\"REZ\"";
        // Entity a holds ten characters, and each of b to j below refers ten times to the one
        // before it. So b stands for 100 characters, c for 1000, and j, the tenth, for ten
        // thousand million. The text itself stays tiny, which is why a limit on file size alone
        // would not catch it.
        QByteArray bomb = "<?xml version=\"1.0\"?><!DOCTYPE root [<!ENTITY a \"aaaaaaaaaa\">";
        for (char c = 'b'; c <= 'j'; ++c)
            bomb += QByteArray("<!ENTITY ") + c + " \"" + QByteArray(10, '&').replace("&", QByteArray("&") + char(c - 1) + ";") + "\">";
        bomb += "]><root><FirmwareDetails Series=\"&j;\" Fixture=\"F\" Version=\"V\"/></root>";
        QTest::newRow("entity bomb") << bomb << false;
        // The entity names a file outside the descriptor. Resolving it would put the content of a
        // local file into the series name.
        QTest::newRow("external entity") << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE root [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                                                       "<root><FirmwareDetails Series=\"&x;\" Fixture=\"F\" Version=\"V\"/></root>")
                                         << false;
        // 5 << 20 is 5,242,880 characters in one attribute. The descriptor is well formed and its
        // names are valid, so only its size is left as a reason to refuse it.
        QTest::newRow("5 MB attribute") << "<root><FirmwareDetails " + names + " Comment=\"" + QByteArray(5 << 20, 'x') + "\"/></root>"
                                        << false;
        // The details element is opened but never closed, so the closing root tag does not match.
        QTest::newRow("malformed") << "<root><FirmwareDetails " + names + "></root>" << false;
        QTest::newRow("no details") << QByteArray("<root><FirmwareFile Name=\"/S/F/V/a\"/></root>") << false;
        // The three names become folders of the library path, so ".." would climb out of it, an
        // empty name would drop a level, and a slash would add one. This row and the next two
        // cover one of these each.
        QTest::newRow("series ..") << QByteArray("<root><FirmwareDetails Series=\"..\" Fixture=\"F\" Version=\"V\"/></root>") << false;
        QTest::newRow("empty fixture") << QByteArray("<root><FirmwareDetails Series=\"S\" Fixture=\"\" Version=\"V\"/></root>") << false;
        QTest::newRow("slash in version") << QByteArray("<root><FirmwareDetails Series=\"S\" Fixture=\"F\" Version=\"a/b\"/></root>") << false;
        // A bar separates the fields of a stored library entry, as in "/S/F/1.0|the entry" further
        // down. A name holding one would shift the fields behind it, and the next row asks the
        // same of the manufacturer.
        QTest::newRow("bar in a name") << QByteArray("<root><FirmwareDetails Series=\"S|x\" Fixture=\"F\" Version=\"V\"/></root>") << false;
        QTest::newRow("bar in Manufacturer") << QByteArray("<root><FirmwareDetails Series=\"S\" Fixture=\"F\" Version=\"V\" Manufacturer=\"a|b\"/></root>") << false;
        QTest::newRow("pf without payload") << QByteArray("<root><PartsFinderDetails Range=\"R\" Fixture=\"P\" Component=\"C\"/></root>") << true;
        // The names are valid, but the payload lies outside /R/P/C, the folder they form.
        QTest::newRow("pf payload elsewhere") << QByteArray("<root><PartsFinderDetails Range=\"R\" Fixture=\"P\" Component=\"C\"/>"
                                                            "<PartsFinderFile Name=\"/../../x/y.pdf\"/></root>") << true;
        // Here the payload path does agree with the names, so the refusal has to come from the
        // range ".." itself.
        QTest::newRow("pf range ..") << QByteArray("<root><PartsFinderDetails Range=\"..\" Fixture=\"P\" Component=\"C\"/>"
                                                   "<PartsFinderFile Name=\"/../P/C/y.pdf\"/></root>") << true;
    }

    void crafted()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, partsFinder);
        QTemporaryDir dir;
        const QString path = writeText(dir.filePath("d.xml"), text);
        ParseXML reader;
        // Both signals are watched whichever reader runs, so an entry sent through the wrong one
        // would be counted too.
        QSignalSpy fw(&reader, &ParseXML::addEntries);
        QSignalSpy pf(&reader, &ParseXML::addPfEntries);
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!(partsFinder ? reader.readXMLofPF(path) : reader.readXML(path)));
        QCOMPARE(fw.count() + pf.count(), 0);
        // A generous bound that a reader expanding the entities step by step would break. It is
        // checked only after the call returns, so it reports slow work but does not stop it.
        QVERIFY(timer.elapsed() < 20000);
    }

    // A declared entity is never expanded, however small it is: one of a few thousand
    // characters named a few hundred thousand times would cost gigabytes. Every
    // reader of a descriptor refuses a document type declaration.
    void declarationsAreRefusedByEveryReader()
    {
        QTemporaryDir lib;
        // The descriptor sits at S/F/V below the temporary library root because listed names such
        // as /S/F/V/a.MU3 are resolved against that root and must belong to the descriptor's own
        // folder.
        const QString path = writeText(lib.filePath("S/F/V/S_F_V.xml"),
                                       "<?xml version=\"1.0\"?><!DOCTYPE root [<!ENTITY s \"S\">]><root>"
                                       "<FirmwareDetails Series=\"&s;\" Fixture=\"F\" Version=\"V\"/>"
                                       "<FirmwareFile Name=\"/S/F/V/a&s;.MU3\"/></root>");
        // The file that the expanded name would point to really exists, so the empty list expected
        // below cannot be put down to a missing payload.
        writeText(lib.filePath("S/F/V/aS.MU3"), "payload");
        ParseXML reader;
        QSignalSpy fw(&reader, &ParseXML::addEntries);
        // Each of the four ways into a descriptor is tried on the same file: the entry reader, the
        // file lists, the single lookup and the list lookup. The refusal shows differently in
        // each, as false, an empty list, an invalid QVariant and an empty QVariantList.
        QVERIFY(!reader.readXML(path));
        QCOMPARE(fw.count(), 0);
        QCOMPARE(reader.extractFwFiles(path), QStringList{});
        QString lookup = path;
        QVERIFY(!ParseXML::getAttributeValueInsideXMLFile("FirmwareDetails", "Series", lookup).isValid());
        QCOMPARE(ParseXML::getAttributeValueListInsideXMLFile("FirmwareFile", "Name", lookup), QVariantList{});
    }

    // The parser compares each attribute of an element with every other one, and looks
    // each element up through every namespace declared around it: a descriptor with an
    // element of thousands of attributes, or thousands of declarations, would cost the
    // square of its size. Every reader of a descriptor refuses it before parsing.
    void wideElementsAreRefusedByEveryReader_data()
    {
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<bool>("refused");
        // Builds attributes with running numbers, as in a0="u" a1="u" and so on. The names must
        // differ, because a repeated attribute would make the text malformed and hide the reason
        // being tested.
        const auto list = [](const QByteArray &prefix, int count) {
            QByteArray text;
            for (int i = 0; i < count; ++i)
                text += " " + prefix + QByteArray::number(i) + "=\"u\"";
            return text;
        };
        // Series, Fixture and Version come on top, so this element has 64 attributes in all and
        // must still be accepted. The row keeps the limit from being drawn too tightly.
        QTest::newRow("61 more attributes") << list("a", 61) << false;
        QTest::newRow("5000 attributes") << list("a", 5000) << true;
        // Namespace declarations are written like attributes but handled apart by a
        // namespace-aware parser, so they get a row of their own.
        QTest::newRow("5000 namespace declarations on one element") << list("xmlns:n", 5000) << true;
    }
    void wideElementsAreRefusedByEveryReader()
    {
        QFETCH(QByteArray, extra);
        QFETCH(bool, refused);
        QTemporaryDir lib;
        const QString path = writeText(lib.filePath("S/F/V/S_F_V.xml"),
                                       "<?xml version=\"1.0\"?><root><FirmwareDetails Series=\"S\" Fixture=\"F\" "
                                       "Version=\"V\""
                                           + extra + "/><FirmwareFile Name=\"/S/F/V/a.MU3\"/></root>");
        writeText(lib.filePath("S/F/V/a.MU3"), "payload");
        ParseXML reader;
        QSignalSpy fw(&reader, &ParseXML::addEntries);
        // One flag drives every expectation: an accepted row gives one entry, one file and a valid
        // lookup, and a refused row gives none of them. A new reader of descriptors belongs in
        // this list as well.
        QCOMPARE(reader.readXML(path), !refused);
        QCOMPARE(fw.count(), refused ? 0 : 1);
        QCOMPARE(reader.extractFwFiles(path).size(), refused ? 0 : 1);
        QString lookup = path;
        QCOMPARE(ParseXML::getAttributeValueInsideXMLFile("FirmwareDetails", "Series", lookup).isValid(), !refused);
        QCOMPARE(ParseXML::getAttributeValueListInsideXMLFile("FirmwareFile", "Name", lookup).size(), refused ? 0 : 1);
    }

    // The elements the descriptor readers take names and files from: at any depth below
    // the root, never the root itself, by the names as written (a prefix is part of the
    // name); each name from the last details element. A descriptor that is not
    // well-formed gives nothing.
    void elementsTheReadersTake_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("key");  // empty: refused
        QTest::addColumn<int>("files");    // listed firmware files kept
        QTest::addColumn<bool>("formed");  // well formed: an upload reads it
        const QByteArray details = "<FirmwareDetails Series=\"S\" Fixture=\"F\" Version=\"V\"/>";
        const QByteArray file = "<FirmwareFile Name=\"/S/F/V/a.MU3\"/>";
        const QString key = QStringLiteral("S_F_V.TovrekFirmware");
        QTest::newRow("flat") << "<root>" + details + file + "</root>" << key << 1 << true;
        // The same file is listed twice, at different depths, and the expected count is still 1,
        // because a repeated name gives its file once.
        QTest::newRow("nested") << "<root><g><h>" + details + "</h>" + file + "</g><i>" + file + "</i></root>" << key << 1 << true;
        // The root is not taken as the details, so there is no key and readXML() refuses. The file
        // below it is still listed: the file lists do not depend on the details element.
        QTest::newRow("root is the details")
            << "<FirmwareDetails Series=\"S\" Fixture=\"F\" Version=\"V\">" + file + "</FirmwareDetails>" << QString()
            << 1 << true;
        // The mirror case: the details are found below the root, while the file named by the root
        // itself is not listed.
        QTest::newRow("root is a listed file")
            << "<FirmwareFile Name=\"/S/F/V/a.MU3\">" + details + "</FirmwareFile>" << key << 0 << true;
        // The names A, B and W of the first details element are replaced by S, F and V. No file is
        // listed, so the count is 0 although the key is valid.
        QTest::newRow("the last details give the names")
            << "<root><FirmwareDetails Series=\"A\" Fixture=\"B\" Version=\"W\"/>" + details + "</root>" << key << 0 << true;
        // The last details element lacks Fixture, and the value F of the earlier one must not fill
        // the gap.
        QTest::newRow("the last details lack a name")
            << "<root>" + details + "<FirmwareDetails Series=\"S\" Version=\"V\"/></root>" << QString() << 0 << true;
        QTest::newRow("prefixed elements")
            << QByteArray("<root xmlns:p=\"u\"><p:FirmwareDetails Series=\"S\" Fixture=\"F\" Version=\"V\"/>"
                          "<p:FirmwareFile Name=\"/S/F/V/a.MU3\"/></root>")
            << QString() << 0 << true;
        // The prefixed attributes come first and hold other values, so a reader that compared
        // local names only could pick up X or /S/F/V/b.
        QTest::newRow("prefixed attributes beside plain ones")
            << QByteArray("<root xmlns:p=\"u\"><FirmwareDetails p:Series=\"X\" Series=\"S\" Fixture=\"F\" Version=\"V\"/>"
                          "<FirmwareFile p:Name=\"/S/F/V/b\" Name=\"/S/F/V/a.MU3\"/></root>")
            << key << 1 << true;
        // Character references need no declaration and are decoded as usual: &#83; is "S" and
        // &#97; is "a". Only declared entities are refused.
        QTest::newRow("character references")
            << QByteArray("<root><FirmwareDetails Series=\"&#83;\" Fixture=\"F\" Version=\"V\"/>"
                          "<FirmwareFile Name=\"/S/F/V/&#97;.MU3\"/></root>")
            << key << 1 << true;
        // The details and the file come before the break, so a reader that handed on what it met
        // while still parsing would fail here and in the next row.
        QTest::newRow("broken after the details") << "<root>" + details + file + "<x></root>" << QString() << 0 << false;
        QTest::newRow("a second root") << "<root>" + details + file + "</root><root/>" << QString() << 0 << false;
    }
    void elementsTheReadersTake()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, key);
        QFETCH(int, files);
        QFETCH(bool, formed);
        QTemporaryDir lib;
        const QString path = writeText(lib.filePath("S/F/V/S_F_V.xml"), text);
        ParseXML reader;
        QSignalSpy entries(&reader, &ParseXML::addEntries);
        // An empty key in the table stands for refusal, in the return value as well as in the
        // number of entries.
        QCOMPARE(reader.readXML(path), !key.isEmpty());
        QCOMPARE(entries.count(), key.isEmpty() ? 0 : 1);
        if (!key.isEmpty())
            QCOMPARE(entries.at(0).at(0).toString(), key);
        const QStringList listed = reader.extractFwFiles(path);
        QCOMPARE(listed.size(), files);
        for (const QString &name : listed)
            QCOMPARE(name, QDir::cleanPath(lib.path()) + "/S/F/V/a.MU3");
        // An upload's one reading of the package gives the same files and names, and
        // refuses what the library refuses for not being well formed.
        const std::optional<ParseXML::FirmwarePackage> package = reader.readFirmwarePackage(path);
        QCOMPARE(package.has_value(), formed);
        // A package that was refused counts as an empty list, so the upload path and
        // extractFwFiles() can be compared in every row, refused ones included.
        QCOMPARE(package ? package->firmwareFiles : QStringList(), listed);
        // The package is dereferenced only for rows with a key. Those rows are all marked well
        // formed, so the check on has_value() above has already ensured that there is one.
        if (!key.isEmpty()) {
            QCOMPARE(package->fixture, reader.fixture());
            QCOMPARE(package->version, reader.version());
        }
    }

    // A name given again names the file already listed: every list gives each file once,
    // in the order of its first mention, so that an upload reads and sends it once and
    // release notes are read once. A refused name given again stays refused.
    void repeatedNamesListTheirFileOnce_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("one file three times") << QStringList{"a.MU3", "a.MU3", "a.MU3"} << QStringList{"a.MU3"};
        QTest::newRow("two files interleaved") << QStringList{"a.MU3", "b.MU3", "a.MU3", "b.MU3", "a.MU3"}
                                               << QStringList{"a.MU3", "b.MU3"};
        // "../x" becomes /S/F/V/../x, which leaves the version folder, and it is given both before
        // and after a good name.
        QTest::newRow("refused name repeated") << QStringList{"../x", "a.MU3", "../x"} << QStringList{"a.MU3"};
        // The insertion makes 4001 names, with the b in the middle of the a's. The test writes
        // them under four tags, 16,004 elements in all, which also puts a long list through the
        // search for repeats.
        QStringList many(4000, QStringLiteral("a.MU3"));
        many.insert(2000, QStringLiteral("b.MU3"));
        QTest::newRow("one file four thousand times") << many << QStringList{"a.MU3", "b.MU3"};
    }
    void repeatedNamesListTheirFileOnce()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, listed);
        QTemporaryDir lib;
        QByteArray text = "<root><FirmwareDetails Series=\"S\" Fixture=\"F\" Version=\"V\"/>";
        // Every tag gets the same names, so one expected list serves all four extract functions,
        // and a file named under one tag must still appear in the lists of the others.
        for (const char *tag : {"FirmwareFile", "BankFile", "K7FWFile", "SupportFile"})
            for (const QString &name : names)
                text += QByteArray("<") + tag + " Name=\"/S/F/V/" + name.toUtf8() + "\"/>";
        const QString path = writeText(lib.filePath("S/F/V/S_F_V.xml"), text + "</root>");
        QStringList expected;
        for (const QString &name : listed)
            expected.append(QDir::cleanPath(lib.path()) + "/S/F/V/" + name);
        ParseXML reader;
        QCOMPARE(reader.extractFwFiles(path), expected);
        QCOMPARE(reader.extractBankFiles(path), expected);
        QCOMPARE(reader.extractK7FWFiles(path), expected);
        QCOMPARE(reader.extractReadMeFiles(path), expected);
        const std::optional<ParseXML::FirmwarePackage> package = reader.readFirmwarePackage(path);
        QVERIFY(package);
        QCOMPARE(package->firmwareFiles, expected);
        QCOMPARE(package->bankFiles, expected);
    }

    // One reader object is used twice, and the first descriptor fills its names. The second has
    // only a version, so the series must be empty afterwards and not still "S"; otherwise a
    // refused descriptor would seem to carry the names of the one before.
    void staleNamesAreNotReused()
    {
        QTemporaryDir dir;
        ParseXML reader;
        QVERIFY(reader.readXML(writeText(dir.filePath("a.xml"), "<root><FirmwareDetails Series=\"S\" Fixture=\"F\" Version=\"V\"/></root>")));
        QVERIFY(!reader.readXML(writeText(dir.filePath("b.xml"), "<root><FirmwareDetails Version=\"W\"/></root>")));
        QVERIFY(reader.series().isEmpty());
    }

    void listedNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("kept");
        QTest::newRow("in the folder") << "/S/F/V/a.MU3" << true;
        // The path starts with the right folder but resolves to /S/x, so comparing the beginning
        // of the text would not be enough.
        QTest::newRow("climbing back") << "/S/F/V/../../x" << false;
        QTest::newRow("outside") << "/../../etc/passwd" << false;
        // Files must lie directly in the version folder. One level deeper is refused like any
        // other place, in keeping with packages that are packed flat.
        QTest::newRow("sub-folder") << "/S/F/V/sub/x" << false;
        QTest::newRow("another version") << "/S/F/W/a.MU3" << false;
        QTest::newRow("empty") << "" << false;
    }

    void listedNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, kept);
        QTemporaryDir lib;
        // Only Series is given, so this descriptor would not pass as an entry, yet its files are
        // still listed. What counts for a listed name is the folder the descriptor lies in, here
        // /S/F/V.
        const QString descriptor = writeText(lib.filePath("S/F/V/S_F_V.xml"),
                                             "<root><FirmwareDetails Series=\"S\"/><BankFile Name=\"" + name.toUtf8() + "\"/></root>");
        ParseXML reader;
        const QStringList files = reader.extractBankFiles(descriptor);
        const QString root = QDir::cleanPath(lib.path());
        // A kept name is returned as the library root with the name appended. The file a.MU3 is
        // never created, so the list follows the descriptor and does not check that the files
        // exist.
        QCOMPARE(files, kept ? QStringList{root + name} : QStringList{});
    }

    void singleLookupTakesTheFirstNonEmptyValue()
    {
        QTemporaryDir dir;
        QString path = writeText(dir.filePath("d.xml"), "<root><FirmwareDetails Series=\"S\"/><FirmwareDetails Manufacturer=\"REZ\"/></root>");
        // The first details element has no Manufacturer, so the lookup goes on to the second and
        // finds REZ. The list form skips the element without the attribute as well: for Series it
        // gives one value, not "S" and an empty one.
        QCOMPARE(ParseXML::getAttributeValueInsideXMLFile("FirmwareDetails", "Manufacturer", path).toString(), QStringLiteral("REZ"));
        QCOMPARE(ParseXML::getAttributeValueListInsideXMLFile("FirmwareDetails", "Series", path), QVariantList{"S"});
        // A file that cannot be opened gives an invalid QVariant, the same answer as a value that
        // is not there.
        QString missing = dir.filePath("missing.xml");
        QVERIFY(!ParseXML::getAttributeValueInsideXMLFile("FirmwareDetails", "Series", missing).isValid());
    }

    void importEndToEnd()
    {
        const QByteArray descriptor = ParseXML::descriptorText(ParseXML::firmwareDescriptor(rdmDescription()));
        QTemporaryDir picked;
        const QString package = makePackage(picked.filePath("in"), "S_F_1.0", descriptor, {"a.MU3", "readme.txt"});
        FwFilehandler handler;
        ImportFileFromLocal importer;
        // addEntries is overloaded for FwToken and PfToken, so qOverload has to pick the firmware
        // one for the spy and for the connection.
        QSignalSpy entries(&importer, qOverload<QString, FwToken>(&ImportFileFromLocal::addEntries));
        // Stands in for the application's wiring: the importer only announces an entry, and the
        // handler stores it. Without this connection the lookup of the stored token below would
        // find nothing.
        connect(&importer, qOverload<QString, FwToken>(&ImportFileFromLocal::addEntries), &handler,
                [&handler](const QString &key, const FwToken &value) { handler.addToEntry(key, value); });
        QVERIFY(importer.importLocalFile(package));
        QCOMPARE(entries.count(), 1);
        // The target folder is built from the names in the descriptor, not from where the package
        // was picked.
        const QString placed = LibraryPaths::localRoot(LibraryPaths::Library::Firmware) + "/S/F/1.0/S_F_1.0.TovrekFirmware";
        QVERIFY(QFile::exists(placed));
        const FwToken stored = handler.getFwToken("S_F_1.0.TovrekFirmware");
        QCOMPARE(stored.fileSource, Enums::LOCAL);
        QVERIFY(stored.comment.isEmpty());
        QCOMPARE(handler.seriesList().size(), 1);

        // Again from its own folder: the file is kept, the entry handed on.
        QVERIFY(importer.importLocalFile(placed));
        QCOMPARE(entries.count(), 2);
        QVERIFY(QFile::exists(placed));

        // Extraction beside itself lists the carried files.
        const QStringList firmware = importer.extractFiles(placed, QFileInfo(placed).path());
        QCOMPARE(firmware.size(), 1);
        QVERIFY(QFile::exists(firmware.at(0)));
        // The descriptor lists no bank file, so an empty list is the right answer for a package
        // that unpacks well.
        QVERIFY(importer.extractBankFiles(placed, QFileInfo(placed).path()).isEmpty());

        // A renamed package is refused.
        QVERIFY(QFile::copy(package, picked.filePath("renamed.TovrekFirmware")));
        QVERIFY(!importer.importLocalFile(picked.filePath("renamed.TovrekFirmware")));
        QCOMPARE(entries.count(), 2);

        // The unpacking work folder is emptied after every import, taken or refused,
        // and after a package that does not unpack.
        const QString work = LibraryPaths::dataFolder() + "/Uncompress";
        // Either form of empty is accepted: the work folder may be missing or may exist with
        // nothing in it.
        QVERIFY(!QFileInfo::exists(work) || QDir(work).isEmpty());
        writeText(picked.filePath("broken.TovrekFirmware"), "not a package at all");
        QVERIFY(!importer.importLocalFile(picked.filePath("broken.TovrekFirmware")));
        QVERIFY(!QFileInfo::exists(work) || QDir(work).isEmpty());
        // A good package right after the broken one shows that the failed unpacking left nothing
        // behind that blocks the next import.
        QVERIFY(importer.importLocalFile(package));
        QVERIFY(!QFileInfo::exists(work) || QDir(work).isEmpty());
    }

    // An import unpacks into a folder of its own library in the work folder: what
    // other work keeps there (a library snapshot stages its files there while it
    // runs) is left alone, and so is the other library's import.
    void importLeavesOtherWorkInTheWorkFolder_data()
    {
        QTest::addColumn<bool>("partsFinder");
        QTest::newRow("firmware") << false;
        QTest::newRow("parts finder") << true;
    }
    void importLeavesOtherWorkInTheWorkFolder()
    {
        QFETCH(bool, partsFinder);
        const QString work = LibraryPaths::dataFolder() + "/Uncompress";
        // Two files that belong to other work: one in a snapshot's staging folder, and one in the
        // import folder of the library that is not being tested, which is why the condition picks
        // the opposite library.
        const QStringList others{
            writeText(work + "/snapshot-Ab12Cd/cloud/FirmwareEntries.json", "{}"),
            writeText(work + "/" + LibraryPaths::libraryFolderName(partsFinder ? LibraryPaths::Library::Firmware
                                                                               : LibraryPaths::Library::PartsFinder)
                          + "/S_F_1.0.xml",
                      "<root/>")};
        QTemporaryDir picked;
        QString package;
        if (partsFinder) {
            ParseXML::PartsFinderDescription d;
            d.range = "R";
            d.product = "P";
            d.component = "C";
            d.deviceModelIDs = QStringList{"1a2b"};
            d.payloadFiles = QStringList{"/R/P/C/manual.pdf"};
            // makePackage() always adds the firmware suffix, so the parts-finder package is built
            // under it and then renamed to the suffix its importer expects.
            const QString made = makePackage(picked.path(), "R_P_C",
                                             ParseXML::descriptorText(ParseXML::partsFinderDescriptor(d)),
                                             {"manual.pdf"});
            package = picked.filePath("R_P_C.TovrekPartsFinder");
            QVERIFY(QFile::rename(made, package));
        } else {
            package = makePackage(picked.path(), "S_F_1.0",
                                  ParseXML::descriptorText(ParseXML::firmwareDescriptor(rdmDescription())), {"a.MU3"});
        }
        ImportFileFromLocal importer;
        QVERIFY(partsFinder ? importer.importLocalPfFile(package) : importer.importLocalFile(package));
        // Withdrawing the placed package also cleans up, so it runs before the check and the other
        // files must survive both steps.
        importer.withdrawPlaced();
        for (const QString &path : others)
            QVERIFY2(QFile::exists(path), qPrintable(path));
        QDir(work).removeRecursively();
    }

    // What is already at the import's target: the package itself, the same bytes,
    // another file of that name (replaced whole through a temporary file, never
    // rewritten in place), or a folder of that name (no entry, nothing touched). The
    // import is settled by its caller once the entry was or was not written; an entry
    // that was not written brings back what stood there.
    void importOverAnExistingTarget_data()
    {
        QTest::addColumn<QString>("existing");
        QTest::addColumn<bool>("imported");
        QTest::addColumn<bool>("entryWritten");
        // In the first three rows the caller keeps the import, and the last two take it back. The
        // folder row has no entry to write, so it is settled by withdrawing as well.
        QTest::newRow("the same file") << "same file" << true << true;
        QTest::newRow("the same bytes") << "same bytes" << true << true;
        QTest::newRow("a different file") << "different file" << true << true;
        QTest::newRow("a folder of that name") << "folder" << false << false;
        QTest::newRow("the same bytes, entry not written") << "same bytes" << true << false;
        QTest::newRow("a different file, entry not written") << "different file" << true << false;
    }
    void importOverAnExistingTarget()
    {
        QFETCH(QString, existing);
        QFETCH(bool, imported);
        QFETCH(bool, entryWritten);
        const QByteArray descriptor = ParseXML::descriptorText(ParseXML::firmwareDescriptor(rdmDescription()));
        QTemporaryDir picked;
        const QString package = makePackage(picked.filePath("in"), "S_F_1.0", descriptor, {"a.MU3"});
        const QByteArray bytes = [&] { QFile f(package); f.open(QIODevice::ReadOnly); return f.readAll(); }();
        const QString folder = LibraryPaths::localRoot(LibraryPaths::Library::Firmware) + "/S/F/1.0";
        const QString placed = folder + "/S_F_1.0.TovrekFirmware";
        // Only the "different file" case starts from other content. In the remaining cases the
        // target already holds the package's bytes, and the modification time has to tell whether
        // it was touched.
        const QByteArray oldBytes = existing == "different file" ? QByteArray("an older package of that name") : bytes;
        const QDateTime longAgo(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC);
        QFile held(placed);
        if (existing == "folder") {
            QVERIFY(QDir().mkpath(placed + "/inside"));
        } else {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(held.open(QIODevice::ReadWrite));
            QCOMPARE(held.write(oldBytes), oldBytes.size());
            // The bytes must reach the disk before the time is set, since a later write would move
            // the modification time forward again.
            QVERIFY(held.flush());
            // A time far in the past makes any rewrite visible: a file written during the test
            // would carry the current time.
            QVERIFY(held.setFileTime(longAgo, QFileDevice::FileModificationTime));
            held.seek(0);  // kept open: it shows whether the old file was rewritten in place
        }
        ImportFileFromLocal importer;
        QSignalSpy entries(&importer, qOverload<QString, FwToken>(&ImportFileFromLocal::addEntries));
        QCOMPARE(importer.importLocalFile(existing == "same file" ? placed : package), imported);
        QCOMPARE(entries.count(), imported ? 1 : 0);
        // Settles the import as the real caller would. keepPlaced() makes it final, and
        // withdrawPlaced() has to restore the state from before the import.
        if (entryWritten)
            importer.keepPlaced();
        else
            importer.withdrawPlaced();
        if (!imported) {
            // The folder in the way must keep its content, and no file, hidden or not, may have
            // been left beside it.
            QVERIFY(QFileInfo(placed + "/inside").isDir());
            QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
            return;
        }
        // The package in place and nothing left beside it.
        QCOMPARE([&] { QFile f(placed); f.open(QIODevice::ReadOnly); return f.readAll(); }(),
                 entryWritten ? bytes : oldBytes);
        // Hidden files are listed too, so a temporary file or an old package set aside for
        // restoring would show up as an extra name.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"S_F_1.0.TovrekFirmware"});
        // The old file as it was: untouched when it already held the package, still
        // whole when it was replaced (the new one came in under another name).
        QCOMPARE(held.readAll(), oldBytes);
        // Only a replacement that was kept may change the time. In the other cases the old time
        // must still be there, also where a different file was replaced and then brought back.
        if (existing == "different file" && entryWritten)
            QVERIFY(QFileInfo(placed).lastModified().toUTC() != longAgo);
        else
            QCOMPARE(QFileInfo(placed).lastModified().toUTC(), longAgo);
    }

    void craftedPackagesCannotReachOutside()
    {
        QTemporaryDir outside;
        const QString sentinel = outside.filePath("sentinel");
        QVERIFY(QDir().mkpath(sentinel));
        QTemporaryDir picked;
        const QByteArray descriptor = "<root><FirmwareDetails Series=\"..\" Fixture=\"..\" Version=\"..\"/></root>";
        // The package name is exactly the three names joined by underscores, so the check of file
        // name against descriptor is satisfied. The refusal must come from the names themselves,
        // which would lead three levels up from the library root.
        const QString package = makePackage(picked.path(), ".._.._..", descriptor, {"a.MU3"});
        ImportFileFromLocal importer;
        QSignalSpy entries(&importer, qOverload<QString, FwToken>(&ImportFileFromLocal::addEntries));
        QVERIFY(!importer.importLocalFile(package));
        QCOMPARE(entries.count(), 0);
        QVERIFY(QFileInfo(sentinel).isDir());
    }

    void createdPackageImportsEndToEnd()
    {
        QTemporaryDir picked;
        const QString firmware = writeText(picked.filePath("my files/a.MU3"), "firmware");
        const QString readme = writeText(picked.filePath("readme.txt"), "notes");
        ParseXML creator;
        // File dialogs hand over URLs, where the space in "my files" is written as "%20". The
        // creator has to decode it to find the file on disk.
        const QString url = QUrl::fromLocalFile(firmware).toString(QUrl::FullyEncoded);  // holds "%20"
        QVERIFY(url.contains("%20"));
        QCOMPARE(creator.createXMLAndCompressFile("S", "F", "1.0", url, "1", "Tovrek RDM", readme, QString(), QString(),
                                                  {"1a2b"}, QString(), true, false),
                 QStringLiteral("S_F_1.0.TovrekFirmware"));
        const QString package = LibraryPaths::localRoot(LibraryPaths::Library::Firmware) + "/S/F/1.0/S_F_1.0.TovrekFirmware";
        QVERIFY(QFile::exists(package));
        // Neither the staging folder nor the ".part" file, under which the package would be built
        // next to its target, may outlive a successful creation.
        QVERIFY(!QFileInfo::exists(LibraryPaths::dataFolder() + "/Files"));
        QVERIFY(!QFileInfo::exists(package + ".part"));

        // Its records, flat: the two files and the descriptor.
        QTemporaryDir unpacked;
        FolderCompressor compressor;
        QVERIFY(compressor.unpackFileToFolder(package, unpacked.path()));
        QCOMPARE(QDir(unpacked.path()).entryList(QDir::Files, QDir::Name),
                 QStringList({"S_F_1.0.xml", "a.MU3", "readme.txt"}));
        QString unpackedDescriptor = unpacked.filePath("S_F_1.0.xml");
        // The bank argument was empty, and that must give no BankFile element at all, not one with
        // an empty name.
        QCOMPARE(ParseXML::getAttributeValueListInsideXMLFile("BankFile", "Name", unpackedDescriptor), QVariantList{});

        // The same path without the URL form gives the same package.
        const QByteArray first = [&] { QFile f(package); f.open(QIODevice::ReadOnly); return f.readAll(); }();
        // The earlier package is replaced here because no index lists it. The result must match
        // byte for byte, so the same input always has to give the same package, with nothing such
        // as a time or a temporary path inside it.
        QCOMPARE(creator.createXMLAndCompressFile("S", "F", "1.0", firmware, "1", "Tovrek RDM", readme, QString(), QString(),
                                                  {"1a2b"}, QString(), true, false),
                 QStringLiteral("S_F_1.0.TovrekFirmware"));
        QCOMPARE([&] { QFile f(package); f.open(QIODevice::ReadOnly); return f.readAll(); }(), first);

        // Failures leave the earlier package as it was.
        const QString other = writeText(picked.filePath("other/a.MU3"), "another a");
        QCOMPARE(creator.createXMLAndCompressFile("S", "F", "1.0", picked.filePath("missing.MU3"), "1", "Tovrek RDM", readme,
                                                  QString(), QString(), {}, QString(), true, false), QString());
        // A comma separates several payload paths. Both files are called a.MU3, and in a flat
        // package one would overwrite the other, so the creation is refused.
        QCOMPARE(creator.createXMLAndCompressFile("S", "F", "1.0", firmware + "," + other, "1", "Tovrek RDM", readme,
                                                  QString(), QString(), {}, QString(), true, false), QString());
        QCOMPARE(creator.createXMLAndCompressFile("S", "..", "1.0", firmware, "1", "Tovrek RDM", readme,
                                                  QString(), QString(), {}, QString(), true, false), QString());
        // a name with "_" could not be split back out of the package key
        QCOMPARE(creator.createXMLAndCompressFile("S", "Spot_X", "1.0", firmware, "1", "Tovrek RDM", readme,
                                                  QString(), QString(), {}, QString(), true, false), QString());
        QCOMPARE(creator.partsFinder_createXMLAndCompressPackage("S", "F", "Part_2", {}, readme, firmware, "a : b"),
                 QString());
        // One comparison after all the failed attempts: none of them may have changed the package
        // or left a staging or ".part" file.
        QCOMPARE([&] { QFile f(package); f.open(QIODevice::ReadOnly); return f.readAll(); }(), first);
        QVERIFY(!QFileInfo::exists(LibraryPaths::dataFolder() + "/Files"));
        QVERIFY(!QFileInfo::exists(package + ".part"));

        // Imported from a copy elsewhere: a LOCAL entry with its file.
        QDir(LibraryPaths::localRoot(LibraryPaths::Library::Firmware) + "/S").removeRecursively();
        QTemporaryDir elsewhere;
        const QString copy = elsewhere.filePath("S_F_1.0.TovrekFirmware");
        {
            QFile f(copy);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(first);
        }
        ImportFileFromLocal importer;
        QSignalSpy entries(&importer, qOverload<QString, FwToken>(&ImportFileFromLocal::addEntries));
        QVERIFY(importer.importLocalFile(copy));
        QCOMPARE(entries.count(), 1);
        QVERIFY(QFile::exists(package));
        QCOMPARE(entries.at(0).at(1).value<FwToken>().hasBankFile, 0u);
    }

    // A package the library lists is never replaced by a creation of that name: the
    // entry that would describe the new one is refused afterwards, so the listed
    // package would hold content its entry does not describe.
    void creationLeavesAListedPackage_data()
    {
        QTest::addColumn<CreatePackage>("create");
        QTest::addColumn<int>("library");
        QTest::addColumn<QString>("folder");
        // An index that cannot be read says nothing of what it lists: the package it
        // may list is kept all the same.
        QTest::addColumn<bool>("indexUnreadable");
        // Each library is tried with a readable and an unreadable index, which gives four rows.
        for (const bool unreadable : {false, true}) {
            const char *index = unreadable ? ", index unreadable" : "";
            QTest::addRow("firmware%s", index) << CreatePackage(createFirmware) << int(LibraryPaths::Library::Firmware)
                                               << "/S/F/1.0" << unreadable;
            QTest::addRow("parts finder%s", index) << CreatePackage(createPartsFinder)
                                                   << int(LibraryPaths::Library::PartsFinder) << "/R/P/C" << unreadable;
        }
    }
    void creationLeavesAListedPackage()
    {
        QFETCH(CreatePackage, create);
        QFETCH(int, library);
        QFETCH(QString, folder);
        QFETCH(bool, indexUnreadable);
        // The library travels through the table as an int and is turned back into the enum here.
        const auto lib = LibraryPaths::Library(library);
        QTemporaryDir picked;
        ParseXML creator;
        // No index exists yet, so the first creation must succeed. It provides the package that is
        // to be protected.
        const QString key = create(creator, writeText(picked.filePath("manual.pdf"), "the listed payload"));
        QVERIFY(!key.isEmpty());
        const QString package = LibraryPaths::localRoot(lib) + folder + "/" + key;
        const QByteArray listed = [&] { QFile f(package); f.open(QIODevice::ReadOnly); return f.readAll(); }();
        QVERIFY(!listed.isEmpty());
        const QString listKey = lib == LibraryPaths::Library::Firmware ? "firmwarefiles" : "partsfinderfiles";
        // The index maps the package key to its entry text, under a list name that depends on the
        // library. The entry starts with the folder, followed by a bar, which is enough here to
        // make the package count as listed.
        const QByteArray index = QJsonDocument(QJsonObject{{listKey, QJsonObject{{key, folder + "|the entry"}}}}).toJson();
        // Cutting the JSON in half leaves its braces open, so it cannot be parsed, although the
        // file exists and has content.
        writeText(LibraryPaths::indexFile(lib), indexUnreadable ? index.left(index.size() / 2) : index);

        // The payload is written anew under the same name with other content, so a package that
        // was replaced would differ from the bytes read before.
        QCOMPARE(create(creator, writeText(picked.filePath("manual.pdf"), "another payload")), QString());
        QCOMPARE([&] { QFile f(package); f.open(QIODevice::ReadOnly); return f.readAll(); }(), listed);
        // Only the package itself may be in the folder, so a refused creation must clean up its
        // own temporary files.
        QCOMPARE(QDir(LibraryPaths::localRoot(lib) + folder).entryList(QDir::Files | QDir::Hidden), QStringList{key});
    }

    void partsFinderCreation()
    {
        QTemporaryDir picked;
        const QString manual = writeText(picked.filePath("manual.pdf"), "pdf");
        ParseXML creator;
        QCOMPARE(creator.partsFinder_createXMLAndCompressPackage("R", "P", "C", {"1a2b"}, QString(), manual, "Ann : c"),
                 QStringLiteral("R_P_C.TovrekPartsFinder"));
        const QString package = LibraryPaths::localRoot(LibraryPaths::Library::PartsFinder) + "/R/P/C/R_P_C.TovrekPartsFinder";
        QVERIFY(QFile::exists(package));
        ImportFileFromLocal importer;
        QSignalSpy entries(&importer, qOverload<QString, PfToken>(&ImportFileFromLocal::addEntries));
        // The package is imported from the place where it was created, so source and target are
        // the same file. It must be accepted and must give one entry.
        QVERIFY(importer.importLocalPfFile(package));
        QCOMPARE(entries.count(), 1);
        QCOMPARE(entries.at(0).at(1).value<PfToken>().payloadType, QStringLiteral("PDF"));
        // A missing payload gives the empty text, and the package made earlier under the same name
        // stays in place.
        QCOMPARE(creator.partsFinder_createXMLAndCompressPackage("R", "P", "C", {}, QString(), picked.filePath("none.pdf"), "x"),
                 QString());
        QVERIFY(QFile::exists(package));
    }

    void corruptPackageBesideAStaleDescriptorListsNothing()
    {
        QTemporaryDir lib;
        const QString folder = lib.filePath("S/F/V");
        // A descriptor and payload left from an earlier unpacking. They are consistent with each
        // other, so they would give a file list if they were read.
        writeText(folder + "/S_F_V.xml", "<root><FirmwareDetails Series=\"S\"/><FirmwareFile Name=\"/S/F/V/old.MU3\"/></root>");
        writeText(folder + "/old.MU3", "old");
        const QString package = writeText(folder + "/S_F_V.TovrekFirmware", "not a package at all");
        ImportFileFromLocal importer;
        // The package cannot be unpacked, so the result must be empty. Falling back to the old
        // S_F_V.xml would list old.MU3 as if this package carried it.
        QVERIFY(importer.extractFiles(package, folder).isEmpty());
    }

    // A package read for an upload whose descriptor is refused once it is unpacked
    // takes back what its unpacking wrote into the library folder; what was there
    // before (an earlier file, the package itself) stays.
    void refusedDescriptorTakesBackItsUnpackedFiles_data()
    {
        QTest::addColumn<QByteArray>("descriptor");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("declaration") << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE root [<!ENTITY s \"S\">]><root>"
                                                   "<FirmwareDetails Series=\"&s;\"/></root>")
                                     << QStringList{"a.MU3", "b.MU3"};
        // The details element is never closed. The nested file makes the unpacking create the
        // folders dir and dir/deep, which have to be taken back along with the files.
        QTest::newRow("not well formed, with folders")
            << QByteArray("<root><FirmwareDetails Series=\"S\"><FirmwareFile Name=\"/S/F/V/a.MU3\"/>")
            << QStringList{"a.MU3", "b.MU3", "dir/deep/c.bin"};
    }
    void refusedDescriptorTakesBackItsUnpackedFiles()
    {
        QFETCH(QByteArray, descriptor);
        QFETCH(QStringList, files);
        QTemporaryDir lib;
        const QString folder = lib.filePath("S/F/V");
        writeText(folder + "/earlier.txt", "earlier");
        // The package also carries a b.MU3, so this name is there before the unpacking and comes
        // up again during it. It must still be in the folder afterwards, while a.MU3, which only
        // the package brings, must be gone.
        writeText(folder + "/b.MU3", "earlier b");
        const QString package = makePackage(folder, "S_F_V", descriptor, files);
        ImportFileFromLocal importer;
        QVERIFY(!importer.extractFirmwarePackage(package, folder));
        QVERIFY(!importer.extractFirmwareFiles(package, folder));
        // Folders and hidden entries are included, so an emptied "dir" left behind would fail the
        // comparison as well.
        QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        // A plain sort of the strings puts capitals before small letters, which is the order of
        // the expected list, and makes the check independent of the order in which the folder is
        // listed.
        left.sort();
        QCOMPARE(left, (QStringList{"S_F_V.TovrekFirmware", "b.MU3", "earlier.txt"}));
        // "earlier" has 7 characters, so the size shows that the file still holds its content.
        QCOMPARE(QFile(folder + "/earlier.txt").size(), qint64(7));
        // So do the firmware page's reads of the export lists and the release notes: a
        // refused descriptor is not a package that lists nothing.
        using List = QStringList (ImportFileFromLocal::*)(const QString &, const QString &);
        for (const List list : {&ImportFileFromLocal::extractFiles, &ImportFileFromLocal::extractBankFiles,
                                &ImportFileFromLocal::extractK7FWFiles, &ImportFileFromLocal::extractReadMeFiles}) {
            QVERIFY((importer.*list)(package, folder).isEmpty());
            left = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
            left.sort();
            QCOMPARE(left, (QStringList{"S_F_V.TovrekFirmware", "b.MU3", "earlier.txt"}));
        }
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The .moc file is included
// below because a Q_OBJECT class defined in a .cpp file needs its moc code in the same translation
// unit.
QTEST_GUILESS_MAIN(TestParseXML)
#include "tst_ParseXML.moc"
