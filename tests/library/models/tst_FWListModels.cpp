/*
 * Checks how the firmware list models hold on to a selected series, fixture and version while the
 * list under them shrinks, changes or is empty. A small tree is rebuilt before each test, and the
 * models get a callback that returns it instead of the tree itself. A test therefore edits the
 * tree and then calls a model's refresh method, after which the index, the names and the rows must
 * fit the new tree. The index arithmetic is also tested alone, from a table of cases. Signal spies
 * and Qt's model tester check what a view or a QML binding would be told.
 */
#include <QtTest>

#include <QAbstractItemModelTester>

#include "TestLog.h"
#include "library/models/FWFixtureModel.h"
#include "library/models/FWSeriesModel.h"
#include "library/models/FWVersionModel.h"
#include "library/models/IndexClamp.h"
#include "utility/FileLoader.h"
#include "utility/LibraryPaths.h"

namespace {
// series -> fixture -> versions, in the tree's order.
using Spec = QList<std::pair<QString, QList<std::pair<QString, QStringList>>>>;

// Expands the short spec into full entries, deriving the key and path from the three names. Beta,
// Wash and 1.0 give the key Beta_Wash_1.0.TovrekFirmware and the path /Beta/Wash/1.0/ followed by
// that key. Tests compare against these strings literally, so a change to the pattern here must be
// made there too.
QList<Series> makeTree(const Spec &spec)
{
    QList<Series> list;
    for (const auto &[seriesName, fixtures] : spec) {
        Series series;
        series.name = seriesName;
        for (const auto &[fixtureName, versions] : fixtures) {
            SeriesFixture fixture;
            fixture.name = fixtureName;
            fixture.manufacturer = QStringLiteral("Tovrek RDM");
            // Ties the flag to the name so that the spec needs no extra column: Beam gets true and
            // Spot gets false, which is why a test expects bootMode 0 after choosing Spot.
            fixture.bootMode = fixtureName.startsWith(QLatin1Char('B'));
            for (const QString &v : versions) {
                FixtureVersion version;
                version.versionName = v;
                version.key = seriesName + "_" + fixtureName + "_" + v + ".TovrekFirmware";
                version.filePath = "/" + seriesName + "/" + fixtureName + "/" + v + "/" + version.key;
                version.deviceModelIDs = QStringLiteral("0x0101");
                version.fileSource = Enums::DOWNLOADED;
                version.viaDMX = true;
                fixture.versions.append(version);
            }
            series.fixtures.append(fixture);
        }
        list.append(series);
    }
    return list;
}

// The shape matters to the tests. Beam has two versions and Spot three, so a row count tells which
// fixture is shown. Version 1.0 exists under both Alpha/Beam and Beta/Wash, so a match on the
// version name alone would not be enough.
const Spec Library = {
    {"Alpha", {{"Beam", {"2.0", "1.0"}}, {"Spot", {"3.1", "3.0", "2.9"}}}},
    {"Beta", {{"Wash", {"1.0"}}}},
};
} // namespace

class TestFWListModels : public QObject
{
    Q_OBJECT
private:
    // The library as the models see it. A test changes it directly to imitate files coming and
    // going; a model shows the change once it is refreshed.
    QList<Series> m_tree;
    // The callback captures this and returns the tree by value, so each call sees the state of
    // m_tree at that moment. Models built on it must not outlive the test object, which holds here
    // because they are locals of the test methods.
    FirmwareListSource source()
    {
        return [this] { return m_tree; };
    }

private slots:
    // Qt Test runs this before each test method and each data row, so a test may clear or cut the
    // tree without affecting the next one.
    void init() { m_tree = makeTree(Library); }

    // Each row gives one request and its result under both Beyond modes. The modes differ in one
    // row only: with 3 entries and stored index 5, AtOrAfterEnd moves to the last entry, 2, while
    // AtEnd leaves the requested 1. With stored index 3, equal to the count, both give 2.
    void clamp_data()
    {
        QTest::addColumn<int>("requested");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("stored");
        QTest::addColumn<bool>("search");
        QTest::addColumn<int>("atOrAfter");  // result with Beyond::AtOrAfterEnd
        QTest::addColumn<int>("atEnd");      // result with Beyond::AtEnd
        QTest::newRow("empty list") << 2 << 0 << 1 << false << -1 << -1;
        QTest::newRow("nothing stored") << 2 << 3 << -1 << false << 0 << 0;
        QTest::newRow("stored at the end") << 1 << 3 << 3 << false << 2 << 2;
        QTest::newRow("stored past the end") << 1 << 3 << 5 << false << 2 << 1;
        // Same numbers as the "stored at the end" row, but a search turns the correction off: the
        // requested 1 is kept instead of becoming 2.
        QTest::newRow("stored at the end, search") << 1 << 3 << 3 << true << 1 << 1;
        QTest::newRow("inside") << 2 << 3 << 0 << false << 2 << 2;
        // The requested index is not itself limited to the list, so a caller can get back an index
        // without an entry and has to check the range before reading.
        QTest::newRow("requested outside is kept") << 7 << 3 << 0 << false << 7 << 7;
        QTest::newRow("requested -1") << -1 << 3 << 1 << false << -1 << -1;
    }

    void clamp()
    {
        QFETCH(int, requested);
        QFETCH(int, count);
        QFETCH(int, stored);
        QFETCH(bool, search);
        QFETCH(int, atOrAfter);
        QFETCH(int, atEnd);
        QCOMPARE(IndexClamp::clamp(requested, count, stored, search, IndexClamp::Beyond::AtOrAfterEnd), atOrAfter);
        QCOMPARE(IndexClamp::clamp(requested, count, stored, search, IndexClamp::Beyond::AtEnd), atEnd);
    }

    // Pins the role numbers as well as their names, since other tests read by number. Qt::UserRole
    // is 256, so custom roles start at 257. The series model must return an invalid value for 260,
    // a role it does not serve.
    void rolesAndRows()
    {
        FWSeriesModel series(source(), nullptr);
        // The tester listens to the model's signals and checks rows and indexes as they change; a
        // violation fails the test. It is declared after the model so that it is destroyed first.
        QAbstractItemModelTester t1(&series, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(series.rowCount(), 2);
        QCOMPARE(series.roleNames().value(259), QByteArray("SeriesName"));
        QCOMPARE(series.data(series.index(1), 259).toString(), QStringLiteral("Beta"));
        QVERIFY(!series.data(series.index(1), 260).isValid());

        FWVersionModel versions(source(), nullptr);
        QAbstractItemModelTester t2(&versions, QAbstractItemModelTester::FailureReportingMode::QtTest);
        versions.setSeriesIndex(0);
        QCOMPARE(versions.rowCount(), 2);  // Alpha/Beam
        const QHash<int, QByteArray> roles = versions.roleNames();
        QCOMPARE(roles.value(257), QByteArray("IsSelected"));
        QCOMPARE(roles.value(261), QByteArray("FileSrc"));
        QCOMPARE(roles.value(263), QByteArray("HasK7FWFile"));
        QCOMPARE(versions.data(versions.index(0), 261).value<Enums::FileSource>(), Enums::DOWNLOADED);
        QCOMPARE(versions.data(versions.index(0), 259).toString(), QStringLiteral("2.0"));
    }

    void emptyLibrary()
    {
        // Cleared before the models are built, so they never see an entry. Refreshing must then
        // leave each index at -1 and the getters at their empty values.
        m_tree.clear();
        FWSeriesModel series(source(), nullptr);
        FWFixtureModel fixtures(source(), nullptr);
        FWVersionModel versions(source(), nullptr);
        series.refreshSeriesView();
        fixtures.refreshFixtureView();
        versions.refreshVersionView();
        QCOMPARE(series.seriesIndex(), -1);
        QCOMPARE(fixtures.fixtureIndex(), -1);
        QCOMPARE(versions.seriesIndex(), -1);
        QCOMPARE(versions.fixtureIndex(), -1);
        QCOMPARE(versions.versionIndex(), -1);
        QVERIFY(series.seriesName().isEmpty());
        QVERIFY(fixtures.fixtureName().isEmpty());
        QVERIFY(versions.versionName().isEmpty());
        QCOMPARE(versions.fileSource(), Enums::NONE);
        QVERIFY(series.deviceType().isEmpty());
        QVERIFY(versions.fwFilePath().isEmpty());
    }

    void choosingASeriesSelectsItsFirstFixtureAndVersion()
    {
        FWVersionModel versions(source(), nullptr);
        // From here on the name source means this spy and hides the member function, so the model
        // has to be constructed first.
        QSignalSpy source(&versions, &FWVersionModel::fileSourceChanged);
        versions.setSeriesIndex(1);
        QCOMPARE(versions.seriesName(), QStringLiteral("Beta"));
        QCOMPARE(versions.fixtureIndex(), 0);
        QCOMPARE(versions.fixtureName(), QStringLiteral("Wash"));
        QCOMPARE(versions.versionIndex(), 0);
        QCOMPARE(versions.versionName(), QStringLiteral("1.0"));
        QCOMPARE(versions.fileName(), QStringLiteral("Beta_Wash_1.0.TovrekFirmware"));
        QCOMPARE(versions.filePath(), QStringLiteral("/Beta/Wash/1.0/Beta_Wash_1.0.TovrekFirmware"));
        QCOMPARE(versions.devModel(), QStringLiteral("0x0101"));
        QVERIFY(versions.canUpdateViaDmx());
        QCOMPARE(versions.fileSource(), Enums::DOWNLOADED);
        // Looks at the last signal only: several may be sent while the choice passes down to
        // fixture and version, but the final one must carry the value the getter now returns.
        QCOMPARE(source.last().at(0).value<Enums::FileSource>(), Enums::DOWNLOADED);
    }

    void deletingTheLastListedVersionMovesTheSelectionUp()
    {
        FWVersionModel versions(source(), nullptr);
        QAbstractItemModelTester tester(&versions, QAbstractItemModelTester::FailureReportingMode::QtTest);
        versions.setSeriesIndex(0);
        versions.setFixtureIndex(1, false);  // Alpha/Spot
        versions.setVersionIndex(2);         // 2.9, the last row
        QCOMPARE(versions.versionName(), QStringLiteral("2.9"));
        // Row 2 was selected and two rows remain, so the stored index equals the new count and
        // moves to 1. Version 3.0 becomes the selected one.
        m_tree[0].fixtures[1].versions.removeLast();
        versions.refreshVersionView();
        QCOMPARE(versions.versionIndex(), 1);
        QCOMPARE(versions.versionName(), QStringLiteral("3.0"));
        QCOMPARE(versions.rowCount(), 2);
    }

    void seriesBeyondTheEndMovesToTheLast()
    {
        FWSeriesModel series(source(), nullptr);
        QAbstractItemModelTester tester(&series, QAbstractItemModelTester::FailureReportingMode::QtTest);
        series.setSeriesIndex(1);
        // Alpha alone remains. The stored index 1 equals the new count of 1, so the selection
        // moves to 0 and the name and device type must follow it.
        m_tree.removeLast();
        series.refreshSeriesView();
        QCOMPARE(series.seriesIndex(), 0);
        QCOMPARE(series.seriesName(), QStringLiteral("Alpha"));
        QCOMPARE(series.deviceType(), QStringLiteral("Alpha"));
    }

    void searchSelectsTheFirstOfTheResult()
    {
        FWSeriesModel series(source(), nullptr);
        FWFixtureModel fixtures(source(), nullptr);
        FWVersionModel versions(source(), nullptr);
        // Each model keeps its own selection, so all three are put on Beta first and are later
        // refreshed one by one. The search result holds only Alpha/Spot, and the selection must
        // land on its first entries, ending at version 3.1.
        series.setSeriesIndex(1);
        fixtures.setSeriesIndex(1, false);
        versions.setSeriesIndex(1);
        m_tree = makeTree({{"Alpha", {{"Spot", {"3.1", "3.0"}}}}});
        series.refreshSeriesView(true);
        fixtures.refreshFixtureView(true);
        versions.refreshVersionView(true);
        QCOMPARE(series.seriesIndex(), 0);
        QCOMPARE(series.seriesName(), QStringLiteral("Alpha"));
        QCOMPARE(fixtures.fixtureIndex(), 0);
        QCOMPARE(fixtures.fixtureName(), QStringLiteral("Spot"));
        QCOMPARE(versions.versionIndex(), 0);
        QCOMPARE(versions.versionName(), QStringLiteral("3.1"));
    }

    // QML may hand in -1 or a row that is gone; nothing reads outside a list.
    void indexesOutsideTheLists()
    {
        FWSeriesModel series(source(), nullptr);
        FWFixtureModel fixtures(source(), nullptr);
        FWVersionModel versions(source(), nullptr);
        series.setSeriesIndex(0);
        series.setSeriesIndex(-1);
        QCOMPARE(series.seriesIndex(), -1);
        QVERIFY(series.deviceType().isEmpty());
        series.setSeriesIndex(99);  // nothing stored yet: the first series
        QCOMPARE(series.seriesIndex(), 0);
        // Now 0 is stored, so the same request is kept as 99. The empty device type shows that an
        // index without an entry is tolerated when reading.
        series.setSeriesIndex(99);
        QCOMPARE(series.seriesIndex(), 99);
        QVERIFY(series.deviceType().isEmpty());

        fixtures.setSeriesIndex(0, false);
        fixtures.setSeriesIndex(-1, false);
        QCOMPARE(fixtures.rowCount(), 0);
        fixtures.setFixtureIndex(-1);
        fixtures.setSeriesIndex(99, false);  // from none selected: the first series
        QCOMPARE(fixtures.seriesIndex(), 0);
        fixtures.setSeriesIndex(99, false);
        QCOMPARE(fixtures.rowCount(), 0);
        QVERIFY(fixtures.fixtureName().isEmpty());

        versions.setSeriesIndex(-1);
        versions.setFixtureIndex(-1, false);
        versions.setVersionIndex(-1);
        versions.setVersionIndex(42);
        QCOMPARE(versions.fileSource(), Enums::NONE);
        QVERIFY(versions.fwFilePath().isEmpty());
        // No assertion follows: the point is that the call returns normally while no version is
        // selected.
        versions.updateFileSource(QString(), QString(), QStringLiteral("x"), Enums::LOCAL);
    }

    // The fixture list logs the series index it settled on after the call's own line and
    // before the chosen fixture's line, on a fresh choice and on a refresh that keeps the rows.
    void seriesChoiceLogsTheSettledIndex()
    {
        TestLog::start();
        FWFixtureModel fixtures(source(), nullptr);
        for (const auto &[requested, refresh] : QList<std::pair<int, bool>>{{99, false}, {1, false}, {1, true}}) {
            // Marks the current end of the log on each pass, so that lines from an earlier pass
            // cannot satisfy the checks below.
            const qint64 mark = TestLog::mark();
            if (refresh)
                fixtures.refreshFixtureView();
            else
                fixtures.setSeriesIndex(requested, false);
            const QByteArray log = TestLog::since(mark);
            // This text is required on the refresh pass too, so a refresh has to log the series
            // choice just as a direct call does.
            const qsizetype call = log.indexOf("setSeriesIndex");
            const qsizetype settled = log.indexOf(" from set Series Index :- ");
            const qsizetype chosen = log.indexOf("name: ");
            // A missing text gives position -1. Since call must be at least 0 and each later
            // position must be greater than the one before, this checks presence and order
            // together.
            QVERIFY2(call >= 0 && settled > call && chosen > settled, log.constData());
            const QByteArray line = log.mid(settled, log.indexOf('\n', settled) - settled);
            // Compares with the getter instead of a fixed number because the settled index can
            // differ from the requested one, as with 99.
            QVERIFY2(line.trimmed().endsWith(QByteArray::number(fixtures.seriesIndex())), line.constData());
        }
        QCOMPARE(fixtures.seriesIndex(), 1);
    }

    void fixtureListKeepsItsRowsAcrossARefresh()
    {
        FWFixtureModel fixtures(source(), nullptr);
        QAbstractItemModelTester tester(&fixtures, QAbstractItemModelTester::FailureReportingMode::QtTest);
        fixtures.setSeriesIndex(0, false);
        fixtures.setFixtureIndex(1);
        QCOMPARE(fixtures.fixtureName(), QStringLiteral("Spot"));
        QCOMPARE(fixtures.bootMode(), 0);
        // A fixture appears before the others and one goes.
        SeriesFixture added;
        added.name = QStringLiteral("Atom");
        // Turns Beam, Spot into Atom, Beam, Spot. Beam is therefore at index 1 when it is removed,
        // and Zoom then goes to the end.
        m_tree[0].fixtures.prepend(added);
        m_tree[0].fixtures.removeAt(1);  // Beam
        SeriesFixture more;
        more.name = QStringLiteral("Zoom");
        m_tree[0].fixtures.append(more);
        // Created after the selection calls, so only a reset caused by the refresh counts. A reset
        // makes a view rebuild its items, whereas row insertions and removals let it keep the ones
        // that stay.
        QSignalSpy reset(&fixtures, &QAbstractItemModel::modelReset);
        fixtures.refreshFixtureView();
        QCOMPARE(reset.count(), 0);  // kept, not rebuilt
        QStringList shown;
        for (int row = 0; row < fixtures.rowCount(); ++row)
            shown << fixtures.data(fixtures.index(row), 259).toString();
        QCOMPARE(shown, QStringList({"Atom", "Spot", "Zoom"}));
    }

    void fileSourceUpdateOfTheShownVersion()
    {
        FWVersionModel versions(source(), nullptr);
        versions.setSeriesIndex(0);
        // Choosing series 0 has already selected Beam 2.0. The spies start afterwards, so they
        // count only what the updates send.
        QSignalSpy changed(&versions, &QAbstractItemModel::dataChanged);
        QSignalSpy selected(&versions, &FWVersionModel::fileSourceChanged);
        versions.updateFileSource(QStringLiteral("Alpha"), QStringLiteral("Beam"), QStringLiteral("2.0"), Enums::DELETED);
        QCOMPARE(changed.count(), 1);
        // The third argument of dataChanged is the list of changed roles; only the file source
        // role may be named, so views do not reread the others.
        QCOMPARE(changed.at(0).at(2).value<QList<int>>(), QList<int>({261}));
        QCOMPARE(selected.count(), 1);
        QCOMPARE(versions.fileSource(), Enums::DELETED);
        versions.updateFileSource(QStringLiteral("Alpha"), QStringLiteral("Beam"), QStringLiteral("1.0"), Enums::CLOUD);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(selected.count(), 1);  // not the selected version
        // Version 1.0 is in the shown list, but under Alpha. The count stays at 2 because the
        // series name has to match as well.
        versions.updateFileSource(QStringLiteral("Beta"), QStringLiteral("Beam"), QStringLiteral("1.0"), Enums::CLOUD);
        QCOMPARE(changed.count(), 2);
    }

    // An expected 7 marks the rows in which the flag must stay untouched. A Name of 0 or False
    // counts as no file, as does a missing descriptor, while other text such as x sets the flag.
    void k7FlagFromTheDescriptor_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("descriptor");  // "<none>": no descriptor file
        QTest::addColumn<int>("k7");
        QTest::newRow("named") << int(Enums::DOWNLOADED) << "<root><K7FWFile Name=\"\"/><K7FWFile Name=\"/A/B/1.0/k7.bin\"/></root>" << 1;
        QTest::newRow("digit 0") << int(Enums::DOWNLOADED) << "<root><K7FWFile Name=\"0\"/></root>" << 0;
        QTest::newRow("False") << int(Enums::LOCAL) << "<root><K7FWFile Name=\"False\"/></root>" << 0;
        QTest::newRow("local named") << int(Enums::LOCAL) << "<root><K7FWFile Name=\"x\"/></root>" << 1;
        QTest::newRow("missing descriptor") << int(Enums::DOWNLOADED) << "<none>" << 0;
        QTest::newRow("cloud keeps the flag") << int(Enums::CLOUD) << "<root/>" << 7;
        QTest::newRow("deleted keeps the flag") << int(Enums::DELETED) << "<root/>" << 7;
    }

    // Places a descriptor where the model has to find it: in the firmware file's folder, under the
    // same base name with the ending .xml. So /A/B/1.0/A_B_1.0.TovrekFirmware leads to
    // A_B_1.0.xml.
    void k7FlagFromTheDescriptor()
    {
        QFETCH(int, source);
        QFETCH(QString, descriptor);
        QFETCH(int, k7);
        const auto fileSource = Enums::FileSource(source);
        const QString root = LibraryPaths::rootFor(LibraryPaths::Library::Firmware, fileSource);
        // Rows with the same source share this folder. Without the removal, the row for a missing
        // descriptor would find the one an earlier row wrote.
        QDir(root).removeRecursively();
        QVERIFY(QDir().mkpath(root + "/A/B/1.0"));
        if (descriptor != "<none>")
            QVERIFY(FileLoader::writeBufToFile(root + "/A/B/1.0/A_B_1.0.xml", descriptor.toUtf8()));
        // The fetched int named source hides the member function, hence this->.
        FWVersionModel versions(this->source(), nullptr);
        versions.setk7FWFile(7);  // stored as 1
        QSignalSpy changed(&versions, &FWVersionModel::k7FWFileChanged);
        versions.checkAndSetK7FWFileFlagIfExist(QStringLiteral("/A/B/1.0/A_B_1.0.TovrekFirmware"), fileSource);
        QCOMPARE(versions.k7FWFile(), k7 == 7 ? 1 : k7);
        // The signal follows the check, not a difference in value: in the "named" row the flag
        // goes from 1 to 1 and one signal is still expected. Cloud and deleted sources must send
        // none.
        QCOMPARE(changed.count(), k7 == 7 ? 0 : 1);
    }

    void settersThatAnnounceOnlyChanges()
    {
        FWVersionModel versions(source(), nullptr);
        QSignalSpy fixtureName(&versions, &FWVersionModel::fixtureNameChanged);
        QSignalSpy fileName(&versions, &FWVersionModel::fileNameChanged);
        versions.setFixtureName(QStringLiteral("x"));
        versions.setFixtureName(QStringLiteral("x"));
        versions.setFileName(QStringLiteral("y"));
        versions.setFileName(QStringLiteral("y"));
        QCOMPARE(fixtureName.count(), 1);
        // Unlike setFixtureName, setFileName announces every write, so two equal writes give two
        // signals.
        QCOMPARE(fileName.count(), 2);
        QSignalSpy source(&versions, &FWVersionModel::fileSourceChanged);
        // The signal is sent although the getter does not change: no version is selected, so it
        // still reports NONE.
        versions.setFileSource(Enums::LOCAL);
        QCOMPARE(source.count(), 1);
        QCOMPARE(versions.fileSource(), Enums::NONE);  // still the selected version's
    }
};

// The Q_OBJECT class is defined in a .cpp, so its moc output has to be included below; without it
// the meta-object code would be missing at link time.
QTEST_MAIN(TestFWListModels)
#include "tst_FWListModels.moc"
