#include <QtTest>

#include <csignal>
#include <functional>
#include <sys/resource.h>

#include "standalone/RDM_SelectTableModel.h"
#include "standalone/StandAlone_ShowFile.h"
#include "standalone/StandAlone_ShowModelLookup.h"
#include "hub/RDM_MetaTypes.h"
#include "RdmRecordBuilder.h"
#include "StandAloneEditorFixtures.h"
#include "standalone/StandAlone_Commands.h"
#include "utility/AppConstants.h"
#include "utility/DocumentsFolder.h"

// The show file: the exact bytes of a hand-made show, what the reader makes of
// malformed files (never a byte from outside a chunk), the writer's refusals and
// clamps, the save file's replace and failure behaviour, and the reader on the
// selection table with its model lookup.
namespace {
using SF = StandAlone_ShowFile;

StandAlone_Scenes timing(qint32 duration, qint32 upFade)
{
    StandAlone_Scenes s;
    s.duration = duration;
    s.upFade = upFade;
    s.downFade = upFade;
    return s;
}

// Two scenes; fixture A with a 16-bit pair in channels 1-2 and a non-ASCII label,
// fixture B (no GDTF: raw slots) with a 16-bit pair cut by the end of its mode and a
// second scene that is missing channels.
struct HandMade
{
    QList<StandAlone_Scenes> scenes{timing(100, 50), timing(30, 40)};
    QList<SF::Fixture> fixtures;
    HandMade()
    {
        SF::Fixture a;
        a.fixtureId = 5;
        a.deviceModelId = 0x0123;
        a.label = QStringLiteral("B\u00fchne");
        a.mode = 2;
        a.channelCount = 4;
        a.sceneValues = {{"10", "513", "0", "255"}, {"1", "65535", "x", "7"}};
        a.coarseChannels = {1};
        SF::Fixture b;
        b.fixtureId = 0;
        b.deviceModelId = 7;
        b.label = QStringLiteral("Raw");
        b.mode = 1;
        b.channelCount = 3;
        b.sceneValues = {{"1", "2", "772"}, {"9"}};
        b.coarseChannels = {2};
        fixtures = {a, b};
    }
};

const QByteArray kGolden = QByteArray::fromHex(
    "89 53 74 61 6e 64 41 6c 6f 6e 65 53 68 6f 77 0d 0a 1a 0a"  // signature
    "00 00 04 44 65 6d 6f"                                       // name "Demo"
    "01 00 09 02 00 32 00 32 00 00 00 28"                        // 2 scenes: 50/50, 0/40
    "02 00 15 00 05 01 23 06 42 c3 bc 68 6e 65 02 04"            // A: id 5, 0x123, "Bühne", mode 2, C 4
    "0a 02 01 ff 01 ff ff 07"                                    //    513 -> 02 01; 65535 -> ff ff
    "02 00 10 00 00 00 07 03 52 61 77 01 03"                     // B: id 0, 7, "Raw", mode 1, C 3
    "01 02 03 09 00 00");                                        //    772 in the last place -> 03

QByteArray chunk(quint8 type, const QByteArray &payload, int lengthDelta = 0)
{
    const int length = int(payload.size()) + lengthDelta;
    QByteArray out;
    out.append(char(type));
    out.append(char((length >> 8) & 0xFF));
    out.append(char(length & 0xFF));
    return out + payload;
}

QByteArray screenOf(int scenes)
{
    QByteArray p(1, char(scenes & 0xFF));
    for (int k = 0; k < scenes; ++k)
        p += QByteArray::fromHex("00 0a 00 05");
    return chunk(1, p);
}

// A fixture payload: ID 1, model 7, label, mode 1, C, then the values.
QByteArray fixturePayload(const QByteArray &label, int c, const QByteArray &values, int labelLength = -1)
{
    QByteArray p = QByteArray::fromHex("00 01 00 07");
    p.append(char(labelLength < 0 ? label.size() : labelLength));
    p += label;
    p.append(char(1));
    p.append(char(c));
    return p + values;
}

// Writes a show file of that name into the shows folder.
bool writeShow(const QString &fileName, const QByteArray &image)
{
    QFile out(DocumentsFolder::showsFolder() + QLatin1Char('/') + fileName);
    return out.open(QIODevice::WriteOnly) && out.write(image) == image.size();
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

// What happens to a listed show file before it is loaded.
using Damage = std::function<void(const QString &path)>;
Q_DECLARE_METATYPE(Damage)

class tst_StandAlone_ShowFile : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { RDM_MetaTypes::registerAll(); }

    void goldenBytes()
    {
        HandMade show;
        QString error;
        const QByteArray image = SF::build(QStringLiteral("Demo"), show.scenes, show.fixtures, &error);
        QCOMPARE(error, QString());
        QCOMPARE(image.toHex(' '), kGolden.toHex(' '));
        QCOMPARE(SIGNATURE_STAND_ALONE_SHOW.size(), 19);
    }

    void goldenReadsBack()
    {
        const SF::ReadResult read = SF::parse(kGolden);
        QCOMPARE(read.error, QString());
        QCOMPARE(read.name, QStringLiteral("Demo"));
        QCOMPARE(read.fixtures.size(), 2);
        const StandAlone_ShowFixture &a = read.fixtures.at(0);
        QCOMPARE(a.fixtureId, quint16(5));
        QCOMPARE(a.deviceModelId, quint16(0x123));
        QCOMPARE(a.label, QStringLiteral("B\u00fchne"));
        QCOMPARE(a.mode, quint8(2));
        QCOMPARE(a.scenes.size(), 2);
        QCOMPARE(a.scenes.at(0).hold, 50);
        QCOMPARE(a.scenes.at(0).fade, 50);
        QCOMPARE(a.scenes.at(1).hold, 0);
        QCOMPARE(a.scenes.at(1).fade, 40);
        QCOMPARE(a.sceneValues(0), QByteArray::fromHex("0a 02 01 ff"));
        QCOMPARE(a.sceneValues(1), QByteArray::fromHex("01 ff ff 07"));
        const StandAlone_ShowFixture &b = read.fixtures.at(1);
        QCOMPARE(b.sceneValues(0), QByteArray::fromHex("01 02 03"));
        QCOMPARE(b.sceneValues(1), QByteArray::fromHex("09 00 00"));
        // Both fixtures share the show's one scene list.
        QCOMPARE(a.scenes.constData(), b.scenes.constData());
        QVERIFY(!a.done && !a.selected && !a.supported);
        QCOMPARE(a.linkedRow, 0);
    }

    void malformed_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");
        // Per fixture read: its label and the values of its first scene.
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QByteArray>("firstValues");
        QTest::addColumn<bool>("whole");

        const QByteArray sig = SIGNATURE_STAND_ALONE_SHOW;
        const QByteArray name = chunk(0, "Show");
        const QByteArray one = screenOf(1);
        const QByteArray good = chunk(2, fixturePayload("A", 2, "\x11\x22"));
        const QByteArray next = chunk(2, fixturePayload("B", 2, "\x33\x44"));
        QByteArray badSig = sig + name;
        badSig[3] = 'x';

        QTest::newRow("18 bytes") << sig.left(18) << QString() << QStringList() << QByteArray() << false;
        QTest::newRow("signature only") << sig << QString() << QStringList() << QByteArray() << false;
        QTest::newRow("bad signature") << badSig << QString() << QStringList() << QByteArray() << false;
        QTest::newRow("well formed") << sig + name + one + good << QString("Show") << QStringList{"A"}
                                     << QByteArray("\x11\x22") << true;
        QTest::newRow("L past the end") << sig + name + one + chunk(2, fixturePayload("A", 2, "\x11\x22"), 1)
                                        << QString("Show") << QStringList() << QByteArray() << false;
        QTest::newRow("C 255") << sig + name + one + chunk(2, fixturePayload("A", 255, QByteArray(255, 1)))
                               << QString("Show") << QStringList() << QByteArray() << false;
        QTest::newRow("C 223 read") << sig + name + one + chunk(2, fixturePayload("A", 223, QByteArray(223, 9)))
                                    << QString("Show") << QStringList{"A"} << QByteArray(223, 9) << true;
        QTest::newRow("B past L") << sig + name + one + chunk(2, fixturePayload("A", 2, "\x11\x22", 200)) + next
                                  << QString("Show") << QStringList() << QByteArray() << false;
        // Too few values: the next chunk's bytes are not taken, the read ends.
        QTest::newRow("values short of N x C")
            << sig + name + screenOf(2) + chunk(2, fixturePayload("A", 2, "\x11\x22\x55")) + next << QString("Show")
            << QStringList() << QByteArray() << false;
        QTest::newRow("300 scenes") << sig + name + screenOf(300) + good << QString("Show") << QStringList() << QByteArray()
                                    << false;
        QTest::newRow("255 scenes") << sig + name + screenOf(255) + chunk(2, fixturePayload("A", 1, QByteArray(255, 4)))
                                    << QString("Show") << QStringList{"A"} << QByteArray(1, 4) << true;
        QTest::newRow("two timing chunks past 255")
            << sig + name + screenOf(200) + screenOf(100) + good << QString("Show") << QStringList() << QByteArray() << false;
        QTest::newRow("unknown type keeps what came before")
            << sig + name + one + good + chunk(7, "zz") + next << QString("Show") << QStringList{"A"}
            << QByteArray("\x11\x22") << false;
        QTest::newRow("fixture before timing has no scenes")
            << sig + name + chunk(2, fixturePayload("A", 2, "")) + one << QString("Show") << QStringList{"A"}
            << QByteArray() << true;
        // Value bytes for scenes the show does not have.
        QTest::newRow("fixture before timing with values")
            << sig + name + good + one << QString("Show") << QStringList() << QByteArray() << false;
        QTest::newRow("values past N x C") << sig + name + one + chunk(2, fixturePayload("A", 2, "\x11\x22\x33")) + next
                                           << QString("Show") << QStringList() << QByteArray() << false;
        // Earlier builds saved a fixture whose channels were not known with 0 channels
        // and no values: read, with its neighbours, never costing the whole show.
        QTest::newRow("0 channels") << sig + name + one + chunk(2, fixturePayload("A", 0, "")) << QString("Show")
                                    << QStringList{"A"} << QByteArray() << true;
        QTest::newRow("0 channels between others")
            << sig + name + one + good + chunk(2, fixturePayload("Z", 0, "")) + next << QString("Show")
            << QStringList{"A", "Z", "B"} << QByteArray("\x11\x22") << true;
        QTest::newRow("0 channels with value bytes")
            << sig + name + one + chunk(2, fixturePayload("Z", 0, "\x01")) << QString("Show") << QStringList()
            << QByteArray() << false;
        // The count byte says 3 scenes, the chunk holds 2; and 1 with 2 in the chunk.
        QByteArray threeOfTwo = screenOf(2);
        threeOfTwo[3] = 3;
        QTest::newRow("scene count above the times") << sig + name + threeOfTwo + good << QString("Show") << QStringList()
                                                     << QByteArray() << false;
        QByteArray oneOfTwo = screenOf(2);
        oneOfTwo[3] = 1;
        QTest::newRow("scene count below the times") << sig + name + oneOfTwo + good << QString("Show") << QStringList()
                                                     << QByteArray() << false;
        QTest::newRow("times of an odd length") << sig + name + chunk(1, QByteArray::fromHex("01 00 0a 00 05 00"))
                                                << QString("Show") << QStringList() << QByteArray() << false;
        QTest::newRow("fixture chunk of 4 bytes") << sig + name + one + chunk(2, QByteArray::fromHex("00010007"))
                                                  << QString("Show") << QStringList() << QByteArray() << false;
        QTest::newRow("stray bytes") << sig + name + one + good + QByteArray("\x02\x00", 2) << QString("Show") << QStringList{"A"}
                                     << QByteArray("\x11\x22") << false;
        QTest::newRow("empty name chunk at the end") << sig + one + good + chunk(0, "") << QString() << QStringList{"A"}
                                                     << QByteArray("\x11\x22") << true;
    }

    void malformed()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        QFETCH(QStringList, labels);
        QFETCH(QByteArray, firstValues);
        QFETCH(bool, whole);
        const SF::ReadResult read = SF::parse(bytes);
        QCOMPARE(read.name, name);
        QStringList got;
        for (const StandAlone_ShowFixture &f : read.fixtures)
            got.append(f.label);
        QCOMPARE(got, labels);
        if (!read.fixtures.isEmpty()) {
            QCOMPARE(read.fixtures.first().sceneValues(0), firstValues);
        }
        QCOMPARE(read.error.isEmpty(), whole);
    }

    // What a hostile file can make the reader keep grows with the file: 255 scenes,
    // then thousands of minimal fixtures share the one scene list and keep only their
    // own bytes; past 65535 fixtures the file is refused.
    void hostileFilesStayBounded()
    {
        const QByteArray sig = SIGNATURE_STAND_ALONE_SHOW;
        QByteArray many = sig + screenOf(255);
        const QByteArray minimal = chunk(2, fixturePayload("", 1, QByteArray(255, 3)));
        for (int i = 0; i < 4000; ++i)
            many += minimal;
        const SF::ReadResult read = SF::parse(many);
        QCOMPARE(read.error, QString());
        QCOMPARE(read.fixtures.size(), 4000);
        qint64 kept = 0;
        for (const StandAlone_ShowFixture &f : read.fixtures) {
            QCOMPARE(f.scenes.constData(), read.fixtures.first().scenes.constData());
            QCOMPARE(f.values.size(), 255);
            kept += f.values.size();
        }
        QVERIFY(kept < many.size());

        QByteArray tooMany = sig;
        const QByteArray tiny = chunk(2, fixturePayload("", 1, ""));
        tooMany.reserve(qsizetype(SF::kMaxFixtures + 1) * tiny.size() + sig.size());
        for (int i = 0; i <= SF::kMaxFixtures; ++i)
            tooMany += tiny;
        const SF::ReadResult refused = SF::parse(tooMany);
        QVERIFY(refused.error.contains(QLatin1String("fixtures")));
        QCOMPARE(refused.fixtures.size(), SF::kMaxFixtures);
    }

    void writerRefusesAndClamps()
    {
        QString error;
        QList<StandAlone_Scenes> many(256, timing(10, 5));
        QVERIFY(SF::build(QStringLiteral("x"), many, {}, &error).isEmpty());
        QVERIFY(!error.isEmpty());
        error.clear();
        QVERIFY(!SF::build(QStringLiteral("x"), many.mid(0, 255), {}, &error).isEmpty());
        QCOMPARE(error, QString());

        SF::Fixture wide;
        wide.channelCount = 224;
        QVERIFY(SF::fixtureChunk(wide, 1, &error).isEmpty());
        QVERIFY(!error.isEmpty());
        // The writer stores no fixture of no channels (the reader takes one from an
        // earlier build's file).
        wide.channelCount = 0;
        error.clear();
        QVERIFY(SF::fixtureChunk(wide, 1, &error).isEmpty());
        QVERIFY(!error.isEmpty());
        wide.channelCount = 223;
        QCOMPARE(SF::fixtureChunk(wide, 1).size(), 3 + 7 + 223);

        QVERIFY(SF::nameChunk(QString(65536, QLatin1Char('n'))).isEmpty());
        QCOMPARE(SF::nameChunk(QString(65535, QLatin1Char('n'))).size(), 65538);

        QCOMPARE(SF::storedHold(timing(70000, 0)), quint16(65535));
        QCOMPARE(SF::storedHold(timing(10, 50)), quint16(0));
        QCOMPARE(SF::storedFade(timing(10, -5)), quint16(0));
        QCOMPARE(SF::storedFade(timing(10, 131070)), quint16(65535));

        // A label longer than an RDM label is cut at a character: 20 x "ä" is 40 bytes.
        SF::Fixture longLabel;
        longLabel.channelCount = 1;
        longLabel.label = QString(20, QChar(0xE4));
        const SF::ReadResult read = SF::parse(SIGNATURE_STAND_ALONE_SHOW + SF::fixtureChunk(longLabel, 0));
        QCOMPARE(read.fixtures.size(), 1);
        QCOMPARE(read.fixtures.first().label, QString(16, QChar(0xE4)));
    }

    void writeReplacesOnlyWhole()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Show.StandAloneShow"));
        QCOMPARE(SF::write(path, "first", false), SF::Written);
        QCOMPARE(SF::write(path, "second", false), SF::Exists);
        QCOMPARE(readAll(path), QByteArray("first"));
        QCOMPARE(SF::write(path, "second", true), SF::Written);
        QCOMPARE(readAll(path), QByteArray("second"));

        // A full disk: the earlier file stays, the result says so.
        struct rlimit saved {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        small.rlim_cur = 100;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        QString error;
        const SF::WriteResult full = SF::write(path, QByteArray(5000, 'x'), true, &error);
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
        QCOMPARE(full, SF::Failed);
        QVERIFY(!error.isEmpty());
        QCOMPARE(readAll(path), QByteArray("second"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Show.StandAloneShow"});

        QCOMPARE(SF::write(dir.filePath(QStringLiteral("none/x.StandAloneShow")), "x", false), SF::Failed);
    }

    // A show that cannot be written where asked says why in words that fit what is in
    // the way, whatever the permissions (the tests run as root): the folder is missing,
    // a file holds the folder's name, a folder holds the show's name. Nothing is asked
    // to be overwritten that a show cannot replace, and what was there stays.
    void writeFailureSaysWhy_data()
    {
        QTest::addColumn<QString>("blocker"); // "file" or "folder" at `at`, or none
        QTest::addColumn<QString>("at");      // relative to the temporary folder
        QTest::addColumn<QString>("show");    // the show's path, relative
        QTest::addColumn<QString>("why");
        QTest::newRow("folder missing") << QString() << QString() << QString("none/x.StandAloneShow")
                                        << QString("the folder does not exist");
        QTest::newRow("a file where the folder should be")
            << QString("file") << QString("none") << QString("none/x.StandAloneShow")
            << QString("the folder does not exist");
        QTest::newRow("a folder in the way of the show's name")
            << QString("folder") << QString("x.StandAloneShow") << QString("x.StandAloneShow")
            << QString("a folder named x.StandAloneShow is in the way of the file");
    }
    void writeFailureSaysWhy()
    {
        QFETCH(QString, blocker);
        QFETCH(QString, at);
        QFETCH(QString, show);
        QFETCH(QString, why);
        QTemporaryDir dir;
        if (blocker == QLatin1String("file")) {
            QFile f(dir.filePath(at));
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else if (blocker == QLatin1String("folder")) {
            QVERIFY(QDir(dir.path()).mkdir(at));
        }
        const QString path = dir.filePath(show);
        for (bool overwrite : {false, true}) {
            QString error;
            QCOMPARE(SF::write(path, "x", overwrite, &error), SF::Failed);
            QCOMPARE(error, why);
        }
        if (blocker == QLatin1String("folder"))
            QVERIFY(QFileInfo(path).isDir());
        else if (blocker == QLatin1String("file"))
            QCOMPARE(readAll(dir.filePath(at)), QByteArray());
    }

    // An imported file larger than any show is refused before it is read: a sparse file
    // one byte over the cap, whose start is a valid show.
    void oversizedFileIsRefused()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Big.StandAloneShow"));
        const QByteArray image = SF::build(QStringLiteral("Big"), {}, {});
        QVERIFY(!image.isEmpty());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(image), qint64(image.size()));
        QVERIFY(file.resize(SF::kMaxFileBytes + 1));
        file.close();
        const SF::ReadResult result = SF::read(path);
        QVERIFY(result.error.contains(QLatin1String("too large")));
        QVERIFY(result.name.isEmpty());
        QVERIFY(file.resize(image.size()));
        QCOMPARE(SF::read(path).error, QString());
    }

    void modelLookup_data()
    {
        QTest::addColumn<quint16>("model");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("modes");
        QTest::newRow("discovered row") << quint16(0x0A11) << QString("Beam 1")
                                        << QStringList{"1: Basic 12ch", "2: Extended 16ch"};
        QTest::newRow("0x5 matches 0X05") << quint16(5) << QString("Five") << QStringList{"1: five"};
        QTest::newRow("0x123 matches 0X0123") << quint16(0x123) << QString("OneTwoThree") << QStringList{"1: a", "2: b"};
        QTest::newRow("0x45 matches 0X45") << quint16(0x45) << QString("FortyFive") << QStringList{"m"};
        QTest::newRow("unknown") << quint16(0x99) << QString("Unknown Fixture") << QStringList{"Unknown Fixture"};
    }

    void modelLookup()
    {
        QFETCH(quint16, model);
        QFETCH(QString, name);
        QFETCH(QStringList, modes);
        RDM_ConfigParameters row = RdmRecordBuilder(0x545200000001LL)
                                       .model(QStringLiteral("Beam 1"))
                                       .modes(1, {QStringLiteral("Basic"), QStringLiteral("Extended")}, {12, 16});
        row.deviceModelId.setRead(0x0A11);
        const StandAlone_ShowModelLookup::ModeLabelMap labels{
            {QStringLiteral("0X05"), {QStringLiteral("Five"), {QStringLiteral("1: five")}}},
            {QStringLiteral("0X0123"), {QStringLiteral("OneTwoThree"), {QStringLiteral("1: a"), QStringLiteral("2: b")}}},
            {QStringLiteral("0X45"), {QStringLiteral("FortyFive"), {QStringLiteral("m")}}},
            {QStringLiteral("0X099"), {QStringLiteral("never: three digits"), {}}}};
        StandAlone_ShowFixture f;
        f.deviceModelId = model;
        StandAlone_ShowModelLookup::apply(f, {row}, labels);
        QCOMPARE(f.modelName, name);
        QCOMPARE(f.modeDescriptions, modes);
    }

    // The selection table reads a show of the shows folder by name or file name and
    // refuses names that leave the folder.
    void selectionTableReads()
    {
        const QString folder = DocumentsFolder::showsFolder();
        QVERIFY(!folder.isEmpty());
        QVERIFY(folder.startsWith(QDir::homePath()) || folder.startsWith(qEnvironmentVariable("XDG_DOCUMENTS_DIR")));
        QFile out(folder + QStringLiteral("/Demo.StandAloneShow"));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(kGolden);
        out.close();
        RDM_SelectTableModel table(nullptr, nullptr);
        QVERIFY(table.readShowFile(QStringLiteral("Demo")));
        QCOMPARE(table.loadedShowName(), QStringLiteral("Demo"));
        QCOMPARE(table.showFixtureCount(), 2);
        QCOMPARE(table.showFixtures().at(0).modelName, QStringLiteral("Unknown Fixture"));
        QVERIFY(table.readShowFile(QStringLiteral("Demo.StandAloneShow")));
        QCOMPARE(table.showFixtureCount(), 2);

        QVERIFY(!table.readShowFile(QStringLiteral("../Demo")));
        QCOMPARE(table.showFixtureCount(), 0);
        QCOMPARE(table.loadedShowName(), QString());
        QVERIFY(!table.readShowFile(QStringLiteral("Missing")));
    }

    // A show of many fixtures of few models keeps one list of mode names per model: a
    // file of ten-byte fixtures of a discovered model with many modes must not hold a
    // list of that model's mode texts per fixture (65535 fixtures of a model with 255
    // modes would be gigabytes). Fixtures of a model nobody knows share theirs too.
    void showReadKeepsModeNamesPerModel()
    {
        QByteArray image = SIGNATURE_STAND_ALONE_SHOW;
        const QByteArray known = chunk(2, fixturePayload("", 1, ""));  // model 7
        const QByteArray unknown = chunk(2, QByteArray::fromHex("00 02 00 09 00 01 01"));
        for (int i = 0; i < 500; ++i)
            image += known + unknown;
        QVERIFY(writeShow(QStringLiteral("Many.StandAloneShow"), image));

        RDM_SelectTableModel table(nullptr, nullptr);
        RDM_ConfigParameters discovered = StandAloneEditorFixtures::fixture(0x7FF400000061LL);
        discovered.deviceModelId.setRead(7);
        table.onNewFixtureParametersReceived(discovered);
        QTRY_COMPARE(table.rowCount(), 1);
        QVERIFY(table.readShowFile(QStringLiteral("Many")));
        const QList<StandAlone_ShowFixture> show = table.showFixtures();
        QCOMPARE(show.size(), 1000);
        const StandAlone_ShowFixture &firstKnown = show.at(0);
        const StandAlone_ShowFixture &firstUnknown = show.at(1);
        QCOMPARE(firstKnown.modelName, QStringLiteral("Beam 1"));
        QCOMPARE(firstKnown.modeDescriptions, (QStringList{"1: Standard 6ch", "2: Extended 16ch"}));
        QCOMPARE(firstUnknown.modeDescriptions, QStringList{StandAlone_ShowModelLookup::kUnknown});
        for (qsizetype i = 0; i < show.size(); ++i) {
            const StandAlone_ShowFixture &first = i % 2 == 0 ? firstKnown : firstUnknown;
            QCOMPARE(show.at(i).modelName, first.modelName);
            QVERIFY2(show.at(i).modeDescriptions.isSharedWith(first.modeDescriptions),
                     qPrintable(QStringLiteral("fixture %1 holds its own mode names").arg(i)));
        }
    }

    // Load Show refuses a damaged file whole, with a message: a good fixture before the
    // fault is neither linked nor offered for loading, and no fixture's modes are kept
    // to be written back later (nothing was programmed).
    void loadShowRefusesADamagedFile()
    {
        QVERIFY(writeShow(QStringLiteral("Damaged.StandAloneShow"), kGolden + chunk(2, fixturePayload("Z", 224, ""))));
        RDM_SelectTableModel table(nullptr, nullptr);
        RDM_ConfigParameters discovered = StandAloneEditorFixtures::fixture(0x7FF400000051LL);
        discovered.dmxLostMode.setRead(1);
        table.onNewFixtureParametersReceived(discovered);
        QTRY_COMPARE(table.rowCount(), 1);
        StandAlone_EditorSeam seam; // as the hub wires it: the link job saves through it
        seam.commands = table.standAloneCommands();
        table.setShowEditor(seam);
        table.checkForShowListAndUpdate();
        const int row = int(table.showFileNames().indexOf(QStringLiteral("Damaged.StandAloneShow")));
        QVERIFY(row >= 0);
        table.setSelectedShow(row);
        QSignalSpy failed(&table, &RDM_SelectTableModel::emitCreateEditFailedMessage);
        QSignalSpy fetch(&table, &RDM_SelectTableModel::emitSceneFetchMessage);
        QSignalSpy configure(&table, &RDM_SelectTableModel::configForAutoLink);
        table.linkThread();
        QCOMPARE(failed.size(), 1);
        QCOMPARE(table.showFixtureCount(), 0);
        QCOMPARE(configure.size(), 0);
        for (const QList<QVariant> &m : std::as_const(fetch))
            QVERIFY(m.at(0).toString() != QStringLiteral(" Manual-Link "));
        QVERIFY(table.standAloneCommands()->restoreMap().isEmpty());
    }

    // A show an earlier build saved with a fixture whose channels it did not know (0
    // channels, no values) opens whole: that fixture is offered with the others, and
    // the load step, not the reader, tells the user it holds nothing for a fixture.
    void loadShowOpensAFileWithAFixtureOfNoChannels()
    {
        const QByteArray bytes = kGolden + chunk(2, fixturePayload("Z", 0, ""));
        QVERIFY(writeShow(QStringLiteral("Earlier.StandAloneShow"), bytes));
        RDM_SelectTableModel table(nullptr, nullptr);
        table.onNewFixtureParametersReceived(StandAloneEditorFixtures::fixture(0x7FF400000053LL));
        QTRY_COMPARE(table.rowCount(), 1);
        StandAlone_EditorSeam seam;
        seam.commands = table.standAloneCommands();
        table.setShowEditor(seam);
        table.checkForShowListAndUpdate();
        const int row = int(table.showFileNames().indexOf(QStringLiteral("Earlier.StandAloneShow")));
        QVERIFY(row >= 0);
        table.setSelectedShow(row);
        QSignalSpy failed(&table, &RDM_SelectTableModel::emitCreateEditFailedMessage);
        table.linkThread();
        QCOMPARE(failed.size(), 0);
        const QList<StandAlone_ShowFixture> show = table.showFixtures();
        QCOMPARE(show.size(), SF::parse(kGolden).fixtures.size() + 1);
        QCOMPARE(show.last().label, QStringLiteral("Z"));
        QCOMPARE(int(show.last().channelCount), 0);
        QCOMPARE(table.loadedShowName(), QStringLiteral("Demo"));
        QFile::remove(DocumentsFolder::showsFolder() + QStringLiteral("/Earlier.StandAloneShow"));
    }

    // A show that cannot be loaded says why, in words the technician can act on: a file
    // over the size cap is named too large with the cap, not damaged; one renamed or
    // removed since the list was read is named gone; an empty one is named empty.
    void loadShowTellsWhyAFileIsRefused_data()
    {
        QTest::addColumn<Damage>("damage");
        QTest::addColumn<QStringList>("told");
        QTest::addColumn<QString>("notTold");
        const Damage none = [](const QString &) {};
        QTest::newRow("damaged") << none << QStringList{"damaged"} << QString("too large");
        QTest::newRow("too large") << Damage([](const QString &path) {
            QFile file(path);
            QVERIFY(file.resize(SF::kMaxFileBytes + 1));
        }) << QStringList{"too large", "64 MB"} << QString("damaged");
        QTest::newRow("removed since listed")
            << Damage([](const QString &path) { QVERIFY(QFile::remove(path)); })
            << QStringList{"no longer", "Refused"} << QString("damaged");
        QTest::newRow("empty") << Damage([](const QString &path) {
            QFile file(path);
            QVERIFY(file.resize(0));
        }) << QStringList{"empty"} << QString("too large");
    }

    void loadShowTellsWhyAFileIsRefused()
    {
        QFETCH(Damage, damage);
        QFETCH(QStringList, told);
        QFETCH(QString, notTold);
        const QString fileName = QStringLiteral("Refused.StandAloneShow");
        QVERIFY(writeShow(fileName, kGolden + chunk(2, fixturePayload("Z", 224, ""))));
        RDM_SelectTableModel table(nullptr, nullptr);
        table.onNewFixtureParametersReceived(StandAloneEditorFixtures::fixture(0x7FF400000052LL));
        QTRY_COMPARE(table.rowCount(), 1);
        StandAlone_EditorSeam seam;
        seam.commands = table.standAloneCommands();
        table.setShowEditor(seam);
        table.checkForShowListAndUpdate();
        const int row = int(table.showFileNames().indexOf(fileName));
        QVERIFY(row >= 0);
        table.setSelectedShow(row);
        damage(DocumentsFolder::showsFolder() + QLatin1Char('/') + fileName);
        QSignalSpy failed(&table, &RDM_SelectTableModel::emitCreateEditFailedMessage);
        table.linkThread();
        QCOMPARE(failed.size(), 1);
        const QString text = failed.first().first().toString();
        for (const QString &word : std::as_const(told))
            QVERIFY2(text.contains(word, Qt::CaseInsensitive), qPrintable(text));
        QVERIFY2(!text.contains(notTold, Qt::CaseInsensitive), qPrintable(text));
        QCOMPARE(table.showFixtureCount(), 0);
        QFile::remove(DocumentsFolder::showsFolder() + QLatin1Char('/') + fileName);
    }
};

QTEST_GUILESS_MAIN(tst_StandAlone_ShowFile)
#include "tst_StandAlone_ShowFile.moc"
