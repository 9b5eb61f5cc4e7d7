/*
 * Checks how fixture settings templates are built, written, read back and edited as JSON, and that
 * the documents folder gets made. A template starts as an object from defaultTemplate, reaches a
 * folder through writeDefaultTemplate under a working name, and returns through read, which
 * answers with an empty object for content it refuses. Two inputs steer the build: the texts a
 * fixture lists decide which parameters are marked as supported, and the kind of template decides
 * which are marked to be applied. The tests share no objects, as they make their own documents and
 * temporary folders, but one of them changes limits of the whole process and has to put them back.
 */
#include <QtTest>

#include <QJsonDocument>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>

#include "templates/SettingsTemplateFile.h"
#include "utility/DocumentsFolder.h"

using File = SettingsTemplateFile;

namespace {
// A missing group or name gives an empty object instead of an error, because value() then yields
// an undefined value and toObject() turns that into {}. A misspelt name therefore reads as
// "Support" false and an empty PID.
QJsonObject parameter(const QJsonObject &document, const QString &group, const QString &name)
{
    return document.value(group).toObject().value(name).toObject();
}

// Text that does not parse gives an empty object, so a slip in an expected literal shows up as a
// failed comparison. Objects compare by members, so the order of keys in the literal does not
// matter.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

// A file that cannot be opened and an empty file both give an empty array, so callers that compare
// two files must first rule out emptiness.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills a table, and the
// slot of the same name without the suffix runs once per row. QVERIFY and QCOMPARE return from the
// function they stand in when they fail, so code after them may not run.
class TestSettingsTemplateFile : public QObject
{
    Q_OBJECT

private slots:
    // Whole parameter objects written by hand from the format, for a factory default of
    // a cable fixture listing the label and the DMX universe.
    void defaultTemplateObjects()
    {
        // Listed PIDs are hexadecimal texts without a prefix: "8200" makes the label supported and
        // "309" the cable universe. The last argument asks for the factory kind, which sets
        // "Apply" on most parameters.
        const QJsonObject document = File::defaultTemplate("Tovrek", "Spot 1", {"8200", "309"}, USB_CABLE, true);
        QCOMPARE(document.value("Manufacturer Name").toString(), QString("Tovrek"));
        QCOMPARE(document.value("Model Name").toString(), QString("Spot 1"));
        // Two names plus the parameter groups make up the eleven top-level members.
        QCOMPARE(document.keys().size(), 11);
        int parameters = 0;
        for (const QString &group : File::groupNames())
            parameters += document.value(group).toObject().size();
        QCOMPARE(parameters, 70);

        QCOMPARE(parameter(document, "Patch", "Fixture Label"),
                 json(R"({"PID":"0x8200","Apply":true,"Value":"","Auto Increment Enable":false,"Support":true,"Default":""})"));
        // The start address is supported although f000 is not in the list above, and it carries an
        // additional "OverFlow Enable" member.
        QCOMPARE(parameter(document, "Patch", "DMX Start Address"),
                 json(R"({"PID":"0xf000","Apply":true,"Value":"1","Auto Increment Enable":false,"OverFlow Enable":false,"Support":true,"Default":"1"})"));
        QCOMPARE(parameter(document, "Patch", "IP Address"),
                 json(R"({"PID":"0x2","Apply":true,"Value":"2.128.10.254.32","Auto Increment Enable":false,"Support":false,"Default":"0"})"));
        QCOMPARE(parameter(document, "Patch", "DMX Universe"),
                 json(R"({"PID":"0x309","Apply":true,"Value":"1","Auto Increment Enable":false,"Support":true,"Default":"1"})"));
        QCOMPARE(parameter(document, "UCM", "UCM SHOW ID"),
                 json(R"({"PID":"0x1080","Apply":true,"Value":"101","Auto Increment Enable":false,"Support":false,"Default":"101"})"));
        QCOMPARE(parameter(document, "Pan/Tilt Limits", "Pan Limit Max").value("Value").toString(), QString("32768"));
        QCOMPARE(parameter(document, "Patch", "Fixture ID").value("PID").toString(), QString("0x380"));
        // Hibernation keeps "Apply" false even in a factory template.
        QCOMPARE(parameter(document, "Power", "Hibernation"),
                 json(R"({"PID":"0x2983","Apply":false,"Value":"0","Auto Increment Enable":false,"Support":false,"Default":"0"})"));
    }

    void support_data()
    {
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<int>("connection");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("supported");
        QTest::addColumn<QString>("pid");

        // The second column is the connection as a plain number; by the row names 0 stands for
        // cable, 1 for Ethernet and 2 for Art-Net.
        QTest::newRow("start address always") << QStringList() << 0 << "Patch" << "DMX Start Address" << true << "0xf000";
        QTest::newRow("cable universe unlisted") << QStringList() << 0 << "Patch" << "DMX Universe" << false << "0x309";
        // Over a network the universe is supported without being listed, and its PID text becomes
        // a bare "2" or "1" in place of "0x309".
        QTest::newRow("Art-Net universe") << QStringList() << 2 << "Patch" << "DMX Universe" << true << "2";
        QTest::newRow("Ethernet universe") << QStringList() << 1 << "Patch" << "DMX Universe" << true << "1";
        // The network parameters need 507, 607 and 907 together; with two of them the support is
        // still false.
        QTest::newRow("network, two of three") << QStringList{"507", "607"} << 0 << "Patch" << "IP Address Mode" << false << "0x1";
        QTest::newRow("network, all three") << QStringList{"507", "607", "907"} << 0 << "Patch" << "IP Address" << true << "0x2";
        // Two PIDs can serve the dimmer curve. If both are listed, 1083 wins over 4303; if neither
        // is, the entry keeps 4303 and is marked unsupported.
        QTest::newRow("dimmer curve, both") << QStringList{"1083", "4303"} << 0 << "Light" << "Dimmer Curve" << true << "0x1083";
        QTest::newRow("dimmer curve, standard") << QStringList{"4303"} << 0 << "Light" << "Dimmer Curve" << true << "0x4303";
        QTest::newRow("dimmer curve, neither") << QStringList() << 0 << "Light" << "Dimmer Curve" << false << "0x4303";
        // The DC outputs share PID 3883, so that PID cannot tell which output exists. Support
        // follows the DC_OUTPUT_n entry with the output's own number.
        QTest::newRow("DC output PID alone") << QStringList{"3883"} << 0 << "Power" << "DC Output-1" << false << "0x3883";
        QTest::newRow("DC output 2 answered") << QStringList{"DC_OUTPUT_2"} << 0 << "Power" << "DC Output-2" << true << "0x3883";
        QTest::newRow("DC output 3 not answered") << QStringList{"DC_OUTPUT_2"} << 0 << "Power" << "DC Output-3" << false << "0x3883";
        // "82000" contains "8200" as a substring, so this row fails if the list is ever searched
        // as joined text instead of by whole entries.
        QTest::newRow("whole entries only") << QStringList{"82000"} << 0 << "Patch" << "Fixture Label" << false << "0x8200";
        QTest::newRow("case-sensitive") << QStringList{"2F83"} << 0 << "Patch" << "Pixel Flip Mode" << false << "0x2f83";
        QTest::newRow("listed") << QStringList{"2f83"} << 0 << "Patch" << "Pixel Flip Mode" << true << "0x2f83";
    }

    void support()
    {
        QFETCH(QStringList, listed);
        QFETCH(int, connection);
        QFETCH(QString, group);
        QFETCH(QString, name);
        QFETCH(bool, supported);
        QFETCH(QString, pid);
        const QJsonObject entry = parameter(File::defaultTemplate("M", "X", listed, connection, false), group, name);
        QCOMPARE(entry.value("Support").toBool(), supported);
        // The PID is compared for unsupported rows too: a wrong group or name would also read as
        // unsupported, but its PID would be empty.
        QCOMPARE(entry.value("PID").toString(), pid);
    }

    // The written default template stays byte for byte what earlier versions wrote, for
    // a fixture listing every PID, one listing none and one listing a few.
    void defaultTemplateBytesAreKept_data()
    {
        QTest::addColumn<QString>("workingName");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<int>("connection");
        QTest::addColumn<QString>("expectedFile");
        QStringList every{"DC_OUTPUT_1", "DC_OUTPUT_2", "DC_OUTPUT_3", "DC_OUTPUT_4"};
        // The counter is an int because a 16-bit one would wrap from 0xFFFF to 0 and never end the
        // loop. The entries are lower case without leading zeros, "0" to "ffff", which gives 65536
        // PIDs besides the four output names.
        for (int pid = 0; pid <= 0xFFFF; ++pid)
            every.append(QString::number(pid, 16));
        // The connection is cast because the type of a streamed value must match the type its
        // column was declared with, here int.
        QTest::newRow("factory, cable, every PID")
            << "Factory Default.json" << every << int(USB_CABLE) << "DefaultTemplateEveryPid.json";
        QTest::newRow("user, Art-Net, none") << "TempFile.json" << QStringList() << int(ETHERNET_ARTNET)
                                             << "DefaultTemplateNone.json";
        QTest::newRow("factory, Ethernet, a few")
            << "Factory Default Spot.json" << QStringList{"4303", "507", "607", "3883", "DC_OUTPUT_3", "f000", "8200"}
            << int(ETHERNET) << "DefaultTemplateFew.json";
    }

    void defaultTemplateBytesAreKept()
    {
        QFETCH(QString, workingName);
        QFETCH(QStringList, listed);
        QFETCH(int, connection);
        QFETCH(QString, expectedFile);
        QTemporaryDir dir;
        QVERIFY(File::writeDefaultTemplate(dir.path(), workingName, "Tovrek", "Spot 1", listed, connection));
        const QByteArray written = fileBytes(dir.filePath(workingName));
        // Without this check an unreadable result and an unreadable reference file would both be
        // empty and compare as equal.
        QVERIFY(!written.isEmpty());
        // The reference files are found through a source path fixed at compile time, so the test
        // does not depend on the directory it is started from. An intended change of the format
        // needs these files renewed as well.
        QCOMPARE(written, fileBytes(QStringLiteral(ORBANIS_SOURCE_DIR "/tests/templates/data/") + expectedFile));
    }

    void emptyListSupportsOnlyTheStartAddress()
    {
        const QJsonObject document = File::defaultTemplate("M", "X", {}, USB_CABLE, false);
        for (const QString &group : File::groupNames()) {
            const QJsonObject parameters = document.value(group).toObject();
            // Walks the parameters found in the document rather than a fixed list, so a newly
            // added parameter that is supported without being listed fails here.
            for (auto it = parameters.begin(); it != parameters.end(); ++it)
                QCOMPARE(it.value().toObject().value("Support").toBool(), it.key() == "DMX Start Address");
        }
    }

    void applyFollowsTheWorkingName()
    {
        QTemporaryDir dir;
        // Both calls have the same arguments apart from the working name, so a difference in
        // "Apply" can come from the name alone.
        QVERIFY(File::writeDefaultTemplate(dir.path(), "TempFile.json", "M", "X", {}, USB_CABLE));
        QVERIFY(File::writeDefaultTemplate(dir.path(), "Factory Default.json", "M", "X", {}, USB_CABLE));
        const QJsonObject user = File::read(dir.filePath("TempFile.json"));
        const QJsonObject factory = File::read(dir.filePath("Factory Default.json"));
        const QStringList neverApplied{"Power Limit", "Hibernation", "DMX Lost Mode", "Stand-Alone Mode"};
        int applied = 0;
        for (const QString &group : File::groupNames()) {
            const QJsonObject parameters = factory.value(group).toObject();
            for (auto it = parameters.begin(); it != parameters.end(); ++it) {
                // A factory template applies everything outside the "Service" group except the
                // four names above.
                const bool expected = group != "Service" && !neverApplied.contains(it.key());
                QCOMPARE(it.value().toObject().value("Apply").toBool(), expected);
                QCOMPARE(parameter(user, group, it.key()).value("Apply").toBool(), false);
                // Adds 1 for true and 0 for false. The total below guards against an empty
                // document, for which the loops would check nothing: of 70 parameters, 11 stay
                // unapplied.
                applied += expected;
            }
        }
        QCOMPARE(applied, 70 - 11);
        // Indented with four spaces, members by key.
        const QByteArray bytes = fileBytes(dir.filePath("TempFile.json"));
        // "Control" comes first and "Apply" leads its parameter because QJsonObject keeps its keys
        // sorted.
        QVERIFY(bytes.startsWith("{\n    \"Control\": {\n        \"Cooling Mode\": {\n            \"Apply\": false,"));
    }

    void readAcceptsOnlyAnObject_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("members");
        QTest::newRow("CR LF") << QByteArray("{\r\n    \"Model Name\": \"X\",\r\n    \"Patch\": {}\r\n}\r\n") << 2;
        QTest::newRow("not JSON") << QByteArray("{ \"Model Name\": ") << 0;
        QTest::newRow("an array") << QByteArray("[1, 2]") << 0;
        // The seven characters before the run of x and the two after it put the file nine bytes
        // over the cap.
        QTest::newRow("too large") << QByteArray("{\"a\": \"" + QByteArray(File::kMaxFileBytes, 'x') + "\"}") << 0;
        // A value of two bytes is kept in some dozens: a file of nothing but values
        // would cost many times its size. Keys and values are counted by the separators
        // and brackets that stand before them ("{", "[", ":" and ","), outside texts.
        const auto numbers = [](qint64 count) {
            // One "{", one ":", one "[" and count - 1 commas add up to count + 2. With count =
            // kMaxValues - 2 the file sits exactly at the limit, and one more value passes it.
            return "{\"Patch\": [" + QByteArray("0,").repeated(count - 1) + "0]}";
        };
        QTest::newRow("as many keys and values as a template may hold") << numbers(File::kMaxValues - 2) << 1;
        QTest::newRow("one value more") << numbers(File::kMaxValues - 1) << 0;
        // An element counts twice here, once for its "{" and once for the comma before it, so
        // empty objects cannot slip under a limit meant for values.
        QTest::newRow("empty objects") << "{\"Patch\": [" + QByteArray("{},").repeated(File::kMaxValues) + "{}]}"
                                       << 0;
        // Nesting costs the parser a level of its stack each: past its limit a file is
        // refused whole, below it the deep part is one more member the program ignores.
        const auto nested = [](int depth) {
            return "{\"Model Name\": \"X\", \"Patch\": " + QByteArray("[").repeated(depth)
                   + QByteArray("]").repeated(depth) + "}";
        };
        QTest::newRow("nesting the parser takes") << nested(500) << 2;
        QTest::newRow("nesting past the parser's limit") << nested(100000) << 0;
        // The text starts with an escaped quote, which must not be taken for its end, or the
        // separators after it would be counted. Outside the texts there are four: one "{", two ":"
        // and one comma.
        QTest::newRow("separators inside texts")
            << "{\"a\": \"\\\"" + QByteArray(",:[{").repeated(File::kMaxValues) + "\", \"b\": 1}" << 2;
    }

    void readAcceptsOnlyAnObject()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, members);
        QTemporaryDir dir;
        QFile file(dir.filePath("t.json"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        // The number of members tells refusal from success: a refused file reads as an object with
        // none.
        QCOMPARE(File::read(file.fileName()).size(), members);
        QVERIFY(File::read(dir.filePath("missing.json")).isEmpty());
        // What is read grows with the file (a reading buffer may hold up to twice what
        // it got), not with the cap: every template read of a list would otherwise keep
        // megabytes for a file of some hundred bytes.
        const std::optional<QByteArray> read = File::readBytes(file.fileName());
        // At this stage size is the sole ground for refusal. Broken JSON or too many values still
        // come back as bytes and are turned down later, in read.
        QCOMPARE(read.has_value(), bytes.size() <= File::kMaxFileBytes);
        if (read) {
            QCOMPARE(*read, bytes);
            QVERIFY2(read->capacity() < 2 * bytes.size() + 64 * 1024, QByteArray::number(read->capacity()));
        }
    }

    // A write that fails midway (here: the file size limit) keeps the earlier file.
    void failedWriteKeepsTheEarlierFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("Factory Default.json");
        QFile earlier(path);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("{\"Model Name\": \"earlier\"}");
        earlier.close();

        struct rlimit saved {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Exceeding the file size limit raises SIGXFSZ, which ends the process by default. With
        // the signal ignored, the write returns an error that the code under test can handle.
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        // Lowers the soft limit alone, since an unprivileged process may raise that again up to
        // the hard limit. A template of 70 parameters is far larger than 1024 bytes, so the write
        // is cut off partway.
        small.rlim_cur = 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool written = File::writeDefaultTemplate(dir.path(), "Factory Default.json", "M", "X", {}, USB_CABLE);
        // The limit covers the whole process, including test logs written to a file, so it is
        // restored before the checks, which may return early.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);

        QVERIFY(!written);
        QCOMPARE(File::read(path).value("Model Name").toString(), QString("earlier"));
        // Hidden files are listed too, so that a temporary file left behind by the failed write is
        // noticed.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"Factory Default.json"}));
        // Without the limit it replaces the earlier file completely.
        QVERIFY(File::writeDefaultTemplate(dir.path(), "Factory Default.json", "M", "X", {}, USB_CABLE));
        QCOMPARE(File::read(path).value("Model Name").toString(), QString("X"));
        QCOMPARE(File::read(path).size(), 11);
    }

    void storedFileName_data()
    {
        QTest::addColumn<QString>("manufacturer");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "Tovrek" << "Spot 1" << "Show A" << "Tovrek_Spot 1_Show A.json";
        // An empty result means the name is refused; it is not cleaned up into a usable one.
        QTest::newRow("slash in model") << "Tovrek" << "../x" << "A" << "";
        QTest::newRow("backslash") << "To\\vrek" << "Spot" << "A" << "";
        QTest::newRow("dot dot") << ".." << "Spot" << "A" << "";
        // The NUL is added as a QChar because a conversion from a C string would stop at it and
        // leave just "Sp".
        QTest::newRow("NUL") << "Tovrek" << QString("Sp") + QChar(u'\0') + "ot" << "A" << "";
    }

    void storedFileName()
    {
        QFETCH(QString, manufacturer);
        QFETCH(QString, model);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(File::storedFileName(manufacturer, model, name), expected);
    }

    void writeRefusesAWorkingNameThatClimbsOut()
    {
        QTemporaryDir dir;
        // The target is a subfolder, so "../escape.json" would land inside the temporary folder,
        // where it can be seen and is removed with it.
        QVERIFY(QDir().mkpath(dir.filePath("docs")));
        QVERIFY(!File::writeDefaultTemplate(dir.filePath("docs"), "../escape.json", "M", "X", {}, USB_CABLE));
        QVERIFY(!QFile::exists(dir.filePath("escape.json")));
    }

    void pidTexts()
    {
        QCOMPARE(File::pidText(0x8200), QString("0x8200"));
        // PID texts are not padded to four digits: 0x0380 becomes "0x380".
        QCOMPARE(File::pidText(0x0380), QString("0x380"));
        QCOMPARE(File::parsePid("0x380"), std::optional<quint16>(0x380));
        QCOMPARE(File::parsePid("2f83"), std::optional<quint16>(0x2F83));
        // 0x10000 is one past the largest 16-bit value and is refused rather than cut down to 0.
        QCOMPARE(File::parsePid("0x10000"), std::optional<quint16>());
        QCOMPARE(File::parsePid("0x"), std::optional<quint16>());
        QCOMPARE(File::parsePid("Spot"), std::optional<quint16>());
    }

    void setAttribute()
    {
        QJsonObject document = File::defaultTemplate("M", "X", {}, USB_CABLE, false);
        QVERIFY(File::setAttribute(document, "Patch", "DMX Start Address", "OverFlow Enable", "true"));
        // Boolean attributes take text and store a JSON boolean. "true" gives true, while "True"
        // is accepted by the call but stored as false. "Value" stays a string, so "17" does not
        // become a number.
        QVERIFY(File::setAttribute(document, "Patch", "Fixture ID", "Apply", "True"));
        QVERIFY(File::setAttribute(document, "Patch", "Fixture ID", "Value", "17"));
        QVERIFY(!File::setAttribute(document, "Nowhere", "Fixture ID", "Value", "1"));
        QVERIFY(!File::setAttribute(document, "Patch", "Nothing", "Value", "1"));
        QCOMPARE(parameter(document, "Patch", "DMX Start Address").value("OverFlow Enable"), QJsonValue(true));
        QCOMPARE(parameter(document, "Patch", "Fixture ID").value("Apply"), QJsonValue(false));
        QCOMPARE(parameter(document, "Patch", "Fixture ID").value("Value"), QJsonValue("17"));
        // A refused change must leave the document as it was, without adding the unknown group or
        // parameter.
        QVERIFY(!document.contains("Nowhere"));
        QVERIFY(!document.value("Patch").toObject().contains("Nothing"));
    }

    // A new account (the test runner gives each test a fresh home) has no documents
    // folder: it is made.
    void documentsFolderIsMade()
    {
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // Stops before the next calls create folders if the documents location lies outside the
        // home directory.
        QVERIFY(documents.startsWith(QDir::homePath()));
        QCOMPARE(DocumentsFolder::path(), documents + "/Orbanis");
        QVERIFY(QFileInfo(documents + "/Orbanis").isDir());
        QCOMPARE(DocumentsFolder::showsFolder(), documents + "/Orbanis/Stand Alone Shows");
        QVERIFY(QFileInfo(documents + "/Orbanis/Stand Alone Shows").isDir());
    }
};

// Supplies main(). The class is declared in a source file, so the moc output for its Q_OBJECT has
// to be included after it.
QTEST_MAIN(TestSettingsTemplateFile)
#include "tst_SettingsTemplateFile.moc"
