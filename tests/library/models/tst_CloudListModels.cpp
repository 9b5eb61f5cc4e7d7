/*
 * Exercises the list models that present a package library: firmware series, fixtures and
 * versions, and parts-finder ranges, products and components. Each model test fills m_fw or m_pf
 * with a small tree and builds models over a source that reads that member. It then swaps or edits
 * the tree, or selects another row, and calls a refresh or an index setter before checking rows,
 * selection and published texts. Signal spies tell a full reset from rows inserted, removed or
 * sorted in place, since a view reacts differently to each. Tests that read package contents first
 * write files below the library roots made in initTestCase.
 */
#include <QtTest>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <memory>

#include "TestEnvironment.h"
#include "TestLog.h"
#include "library/models/CloudFixtureModel.h"
#include "library/models/CloudPackageFolder.h"
#include "library/models/CloudPfCmponentModel.h"
#include "library/models/CloudPfProductModel.h"
#include "library/models/CloudPfRangeModel.h"
#include "library/models/CloudSeriesModel.h"
#include "library/models/CloudTFFixtureModel.h"
#include "library/models/CloudTFVersionModel.h"
#include "library/models/CloudVersionModel.h"
#include "library/models/IndexClamp.h"
#include "utility/LibraryPaths.h"
#include "utility/LineText.h"

namespace {
using TestEnvironment::writeFile;

// "S:F1,F2" series with fixtures; each fixture gets versions "1.0" (LOCAL) and "2.0"
// (CLOUD) unless versions are given.
QList<Series> fwTree(const QList<std::pair<QString, QStringList>> &spec)
{
    QList<Series> tree;
    for (const auto &[seriesName, fixtures] : spec) {
        Series series;
        series.name = seriesName;
        for (const QString &fixtureName : fixtures) {
            SeriesFixture fixture;
            fixture.name = fixtureName;
            fixture.manufacturer = "Tovrek";
            // Row order matters: in each fixture row 0 is the local 1.0 and row 1 the cloud 2.0,
            // so tests reach the cloud case by selecting index 1.
            for (const auto &[v, src] : QList<std::pair<QString, Enums::FileSource>>{{"1.0", Enums::LOCAL},
                                                                                      {"2.0", Enums::CLOUD}}) {
                FixtureVersion version;
                version.versionName = v;
                // Series S with fixture F gives the key S_F_1.0.TovrekFirmware and the path
                // /S/F/1.0/S_F_1.0.TovrekFirmware. The tests compare against these literal strings
                // and write files to match, so a change here must be made there too.
                version.key = seriesName + "_" + fixtureName + "_" + v + ".TovrekFirmware";
                version.filePath = "/" + seriesName + "/" + fixtureName + "/" + v + "/" + version.key;
                version.author = "Ann";
                version.comment = "note " + v;
                // The blank after the comma is deliberate input: versionDetails expects the split
                // IDs without it and without the 0x prefix.
                version.deviceModelIDs = "0x0101, 0x0202";
                version.fileSource = src;
                fixture.versions << version;
            }
            series.fixtures << fixture;
        }
        tree << series;
    }
    return tree;
}

// Reads column 0 from top to bottom as text, so one comparison checks content, order and row count
// together. A row with no value for the role gives an empty string and is not dropped.
QStringList column(const QAbstractItemModel &model, int role)
{
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out << model.data(model.index(row, 0), role).toString();
    return out;
}

// Which announcements a model made.
struct Announcements
{
    // Counting starts when this object is built. Create it after the model's first selection, or
    // the signals of that setup are counted as well.
    explicit Announcements(QAbstractItemModel *m)
        : resets(m, &QAbstractItemModel::modelReset), inserts(m, &QAbstractItemModel::rowsInserted),
          removes(m, &QAbstractItemModel::rowsRemoved), layouts(m, &QAbstractItemModel::layoutChanged),
          changes(m, &QAbstractItemModel::dataChanged)
    {
    }
    QSignalSpy resets, inserts, removes, layouts, changes;
};

// Builds ranges from a flat list with one entry per product. Entries that repeat a range name go
// into the same range: {"Spot", "B"} and {"Spot", "A"} give one range with products B and A, in
// that order and not sorted.
QList<Range> pfTree(const QList<std::tuple<QString, QString, QString, QList<std::pair<QString, Enums::FileSource>>>> &spec)
{
    QList<Range> tree;
    for (const auto &[rangeName, productName, ids, components] : spec) {
        int r = -1;
        for (int i = 0; i < tree.size(); ++i)
            if (tree.at(i).name == rangeName)
                r = i;
        // No range of that name yet: append one and point r at it. r is an index and not a
        // reference because appending to the list may move its elements.
        if (r < 0) {
            tree << Range{rangeName, {}};
            r = int(tree.size()) - 1;
        }
        PfProductEntry product{productName, ids, {}};
        for (const auto &[name, src] : components) {
            PfComponentEntry c;
            c.key = rangeName + "_" + productName + "_" + name + ".TovrekPartsFinder";
            c.component = name;
            c.author = "Ann";
            c.comment = "c";
            c.fileSource = src;
            c.payloadType = "PDF";
            c.filePath = "/" + rangeName + "/" + productName + "/" + name + "/" + c.key;
            product.components << c;
        }
        tree[r].products << product;
    }
    return tree;
}
} // namespace

// One object serves the whole run, so m_fw and m_pf keep what the previous test left in them. A
// test that builds a model must set its tree first, as the models may read it in their
// constructors.
class TestCloudListModels : public QObject
{
    Q_OBJECT
    QList<Series> m_fw;
    QList<Range> m_pf;
    // The source captures this object and not the tree, so each call returns what m_fw holds at
    // that moment. That lets a test replace the tree under a living model. The models are locals
    // of the test slots and so never outlive the captured object.
    FirmwareListSource fw()
    {
        return [this] { return m_fw; };
    }
    // The same arrangement for the parts-finder models, reading m_pf at each call.
    PartsFinderListSource pf()
    {
        return [this] { return m_pf; };
    }

private slots:
    // Runs once before the other tests. mkpath also succeeds when the folder is already there, so
    // roots left by an earlier run do no harm.
    void initTestCase()
    {
        QVERIFY(QDir().mkpath(LibraryPaths::localRoot(LibraryPaths::Library::Firmware)));
        QVERIFY(QDir().mkpath(LibraryPaths::downloadedRoot(LibraryPaths::Library::Firmware)));
        QVERIFY(QDir().mkpath(LibraryPaths::localRoot(LibraryPaths::Library::PartsFinder)));
        QVERIFY(QDir().mkpath(LibraryPaths::downloadedRoot(LibraryPaths::Library::PartsFinder)));
    }

    void clampRules_data()
    {
        QTest::addColumn<int>("rule");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("requested");
        QTest::addColumn<bool>("keep");
        QTest::addColumn<int>("result");
        using R = IndexClamp::Rule;
        // The cases in which the three rules agree, with four rows unless empty: no rows gives -1,
        // a stored -1 gives row 0 whatever was requested, a valid stored index lets the request
        // through, and a stored 4, one past the end, gives the last row, 3.
        for (const auto &[rule, name] : {std::pair{R::A, "A"}, {R::B, "B"}, {R::C, "C"}}) {
            const int r = int(rule);
            QTest::addRow("%s empty", name) << r << 0 << 3 << 2 << false << -1;
            QTest::addRow("%s unset", name) << r << 4 << -1 << 3 << false << 0;
            QTest::addRow("%s valid takes request", name) << r << 4 << 1 << 3 << false << 3;
            QTest::addRow("%s stored at end", name) << r << 4 << 4 << 1 << false << 3;
        }
        // From here on the rules differ. With 6 stored for four rows, A and C answer with the last
        // row, 3, while B acts only on an index equal to the count and lets the requested 1
        // through.
        QTest::newRow("A stored beyond end") << int(R::A) << 4 << 6 << 1 << false << 3;
        QTest::newRow("B stored beyond end stays") << int(R::B) << 4 << 6 << 1 << false << 1;
        QTest::newRow("C stored beyond end") << int(R::C) << 4 << 6 << 1 << false << 3;
        // With keep set, a stored index equal to the count no longer forces the last row under A
        // and B: the requested 0 is the result. C gives 3 with or without it.
        QTest::newRow("A keep at end") << int(R::A) << 4 << 4 << 0 << true << 0;
        QTest::newRow("B keep at end") << int(R::B) << 4 << 4 << 0 << true << 0;
        QTest::newRow("C ignores keep") << int(R::C) << 4 << 4 << 0 << true << 3;
    }
    void clampRules()
    {
        QFETCH(int, rule);
        QFETCH(int, count);
        QFETCH(int, stored);
        QFETCH(int, requested);
        QFETCH(bool, keep);
        QFETCH(int, result);
        // The arguments are not in the order of the data columns: the request comes before the
        // count and the stored index. All are plain ints, so the compiler would not notice a swap.
        QCOMPARE(IndexClamp::apply(IndexClamp::Rule(rule), requested, count, stored, keep), result);
        // uint(-1) is 4294967295, the form in which a -1 from QML reaches the unsigned setters; it
        // has to turn back into -1 before any rule compares it with a count.
        QCOMPARE(IndexClamp::fromQml(uint(-1)), -1);
    }

    void emptyLibraryEverywhereMinusOne()
    {
        m_fw.clear();
        CloudSeriesModel series(fw(), nullptr);
        CloudFixtureModel fixtures(fw(), nullptr);
        CloudVersionModel versions(fw(), nullptr);
        // The testers check the item model contract whenever a model signals a change, so a wrong
        // begin/end pair or row range fails the test even where no comparison looks for it.
        // Declared after the models, they are destroyed before them.
        QAbstractItemModelTester t1(&series), t2(&fixtures), t3(&versions);
        QCOMPARE(series.cloudSeriesIndex(), -1);
        QCOMPARE(fixtures.cloudFixtureIndex(), -1);
        QCOMPARE(versions.cloudSeriesIndex(), -1);
        QCOMPARE(versions.cloudFixtureIndex(), -1);
        QCOMPARE(versions.cloudVersionIndex(), -1);
        QCOMPARE(series.cloudSeriesName(), QString());
        QCOMPARE(fixtures.cloudFixtureName(), QString());
        QCOMPARE(versions.cloudVersionName(), QString());
        QCOMPARE(versions.fileSource(), Enums::NONE);
        // QML's -1 arrives as a huge unsigned value: nothing is read beyond the rows
        series.setCloudSeriesIndex(uint(-1));
        fixtures.setCloudFixtureIndex(uint(-1));
        // An empty model has no row 0, so index(0) is invalid, and data() must answer it with an
        // empty QVariant instead of reaching into the list.
        QCOMPARE(fixtures.data(fixtures.index(0), CloudFixtureModel::FixtureNameRole), QVariant());
    }

    // Re-selecting after a reload: one more fixture is appended and sorted in place
    // (no reset); an equal count changes nothing; another series resets.
    void fixtureModelResetVersusInPlace()
    {
        m_fw = fwTree({{"S", {"B", "D"}}, {"T", {"X"}}});
        CloudFixtureModel model(fw(), nullptr);
        QAbstractItemModelTester tester(&model);
        Announcements seen(&model);
        // Series S grows from two fixtures to three. The new A belongs first but is appended and
        // then sorted, which is why one insert and one layout change are expected.
        m_fw = fwTree({{"S", {"A", "B", "D"}}, {"T", {"X"}}});
        model.refreshCloudFixtureView();
        QCOMPARE(seen.resets.count(), 0);
        QCOMPARE(seen.inserts.count(), 1);
        QCOMPARE(seen.layouts.count(), 1);
        QCOMPARE(column(model, CloudFixtureModel::FixtureNameRole), (QStringList{"A", "B", "D"}));

        // C takes the place of B while the count stays at three. The refresh goes by the count, so
        // the rows still read A, B, D. The insert count of 1 below is the one from the step
        // before, as the spies are not cleared.
        m_fw = fwTree({{"S", {"A", "C", "D"}}, {"T", {"X"}}});
        model.refreshCloudFixtureView();
        QCOMPARE(seen.resets.count(), 0);
        QCOMPARE(seen.inserts.count(), 1);
        QCOMPARE(column(model, CloudFixtureModel::FixtureNameRole), (QStringList{"A", "B", "D"}));

        // Choosing series T is the step that resets the model; the selected fixture and its maker
        // must then come from T.
        model.setCloudSeriesIndex(1);
        QCOMPARE(seen.resets.count(), 1);
        QCOMPARE(column(model, CloudFixtureModel::FixtureNameRole), QStringList{"X"});
        QCOMPARE(model.cloudFixtureName(), QStringLiteral("X"));
        QCOMPARE(model.manufacturer(), QStringLiteral("Tovrek"));
    }

    // A package created in another series whose fixture count equals the shown one:
    // the rows become that series' fixtures.
    void fixtureModelFollowsAnotherSeriesAfterCreation()
    {
        m_fw = fwTree({{"S", {"A", "B"}}, {"T", {"X", "Y"}}});
        CloudFixtureModel model(fw(), nullptr);
        QAbstractItemModelTester tester(&model);
        // Selects series 1 and fixture 1, that is T and Y. Both series hold two fixtures, so going
        // by the count alone, as a plain refresh does, would leave A and B on show.
        model.refreshCloudFixtureViewAfterPackageCreation(1, 1);
        QCOMPARE(column(model, CloudFixtureModel::FixtureNameRole), (QStringList{"X", "Y"}));
        QCOMPARE(model.cloudFixtureIndex(), 1);
        QCOMPARE(model.cloudFixtureName(), QStringLiteral("Y"));
    }

    // A refresh keeps stored indexes: rule A moves an index beyond the end to the last
    // row, rule B moves only an index equal to the count.
    void refreshKeepsStoredIndexes()
    {
        m_fw = fwTree({{"S", {"A", "B", "C", "D"}}});
        CloudVersionModel versions(fw(), nullptr);
        CloudFixtureModel fixtures(fw(), nullptr);
        versions.setCloudFixtureIndex(3, false);
        fixtures.setCloudFixtureIndex(3);
        QCOMPARE(versions.cloudFixtureIndex(), 3);
        // Going from four fixtures to two leaves the stored 3 beyond the end and not at it, which
        // is the case that separates the rules: A gives 1, B leaves 3.
        m_fw = fwTree({{"S", {"A", "B"}}});
        versions.refreshCloudVersionView();
        QCOMPARE(versions.cloudFixtureIndex(), 1);  // rule A
        QCOMPARE(versions.fixtureName(), QStringLiteral("B"));
        fixtures.refreshCloudFixtureView();
        QCOMPARE(fixtures.cloudFixtureIndex(), 3);  // rule B: beyond, selects no row
        QCOMPARE(fixtures.cloudFixtureName(), QStringLiteral("D"));  // the last one published

        // after a search every level is back at row 0
        versions.refreshCloudVersionView(true);
        // Index 1 was still a valid row of the two, so a 0 here comes from the search flag and not
        // from clamping.
        QCOMPARE(versions.cloudFixtureIndex(), 0);
        QCOMPARE(versions.cloudVersionIndex(), 0);
    }

    void versionDetails()
    {
        m_fw = fwTree({{"S", {"F"}}});
        CloudVersionModel model(fw(), nullptr);
        QAbstractItemModelTester tester(&model);
        QCOMPARE(model.devModel(), (QVariantList{"0101", "0202"}));
        QCOMPARE(model.cloudVersionName(), QStringLiteral("1.0"));
        QCOMPARE(model.authorName(), QStringLiteral("Ann"));
        QCOMPARE(model.fileSource(), Enums::LOCAL);
        // Plants a value so that the empty path expected below proves that selecting a cloud row
        // clears it; the path could otherwise have been empty all along.
        model.setFwPath("stale");
        model.setCloudVersionIndex(1);  // CLOUD: empty lists, own texts
        QCOMPARE(model.fwPath(), QString());
        QCOMPARE(model.lastModified(), QString());
        QCOMPARE(model.cloudVersionName(), QStringLiteral("2.0"));
        QCOMPARE(model.userComment(), QStringLiteral("note 2.0"));
        QCOMPARE(model.filePath(), QStringLiteral("/S/F/2.0/S_F_2.0.TovrekFirmware"));
        QCOMPARE(model.fileSource(), Enums::CLOUD);
        // Empty text means no IDs at all, not one empty ID, which a plain split at the commas
        // would give. An empty part between two commas is kept, so the later IDs hold their
        // positions.
        QCOMPARE(CloudVersionModel::splitDeviceModelIds(""), QVariantList());
        QCOMPARE(CloudVersionModel::splitDeviceModelIds("0x0A,,0xB"), (QVariantList{"0A", "", "B"}));
    }

    // A downloaded package folder with the package file, a.xml and B.XML: a.xml only;
    // descriptor names leaving the library are not listed, a climbing row reads nothing.
    void packageFolderReading()
    {
        const QString root = LibraryPaths::downloadedRoot(LibraryPaths::Library::Firmware);
        const QString folder = root + "/S/F/1.0";
        // The files go below the downloaded root, in the folder that the row's path names:
        // /S/F/1.0.
        writeFile(folder + "/S_F_1.0.TovrekFirmware", "pack");
        writeFile(folder + "/a.xml",
                  "<P><FirmwareFile Name=\"/S/F/1.0/fw.MU3\"/><FirmwareFile Name=\"/S/F/../../../../etc/x\"/>"
                  "<SupportFile Name=\"/S/F/1.0/notes.md\"/><BankFile Name=\"/S/F/1.0/b.bank\"/></P>");
        // Its firmware name differs from the one in a.xml, so reading this descriptor as well
        // could show up as other.MU3 in the path.
        writeFile(folder + "/B.XML", "<P><FirmwareFile Name=\"/S/F/1.0/other.MU3\"/></P>");
        m_fw = fwTree({{"S", {"F"}}});
        // fwTree marks version 1.0 as LOCAL. It has to be DOWNLOADED before the model is built, to
        // match the root the files were written under.
        m_fw[0].fixtures[0].versions[0].fileSource = Enums::DOWNLOADED;
        CloudVersionModel model(fw(), nullptr);
        QCOMPARE(model.fwPath(), root + "/S/F/1.0/fw.MU3");
        QCOMPARE(model.readmePath(), root + "/S/F/1.0/notes.md");
        QCOMPARE(model.bankPath(), root + "/S/F/1.0/b.bank");
        QVERIFY(!model.lastModified().isEmpty());

        // This path climbs above the library root. The refresh must not follow it, and the paths
        // found earlier stay published.
        m_fw[0].fixtures[0].versions[0].filePath = "/S/../../1.0/S_F_1.0.TovrekFirmware";
        model.refreshCloudVersionView();
        QCOMPARE(model.fwPath(), root + "/S/F/1.0/fw.MU3");  // kept: nothing read
        QVERIFY(!CloudPackageFolder::read(root, "/S/../../1.0/x", {"FirmwareFile"}).found);
        // Refused although it would resolve to /S/F/x, still below the root; a name with a dot
        // segment does not pass.
        QVERIFY(!CloudPackageFolder::isInsideName(root, "/S/./F/x"));
        QVERIFY(CloudPackageFolder::isInsideName(root, "/S/F/1.0/fw.MU3"));
    }

    void updateFileSourceOnlyForTheShownFixture()
    {
        m_fw = fwTree({{"S", {"F", "G"}}});
        CloudVersionModel model(fw(), nullptr);
        QAbstractItemModelTester tester(&model);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy source(&model, &CloudVersionModel::fileSourceChanged);
        // The model shows fixture F, its first row. G has a version 1.0 too, so matching on the
        // version name alone would wrongly change F's row.
        model.updateFileSource("S", "G", "1.0", Enums::DOWNLOADED);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(source.count(), 0);
        model.updateFileSource("S", "F", "2.0", Enums::DOWNLOADED);  // not the selected row
        QCOMPARE(changed.count(), 1);
        // The third argument of dataChanged is the list of changed roles. Naming just the source
        // role lets a view leave the row's other texts alone.
        QCOMPARE(changed.at(0).at(2).value<QList<int>>(), QList<int>{CloudVersionModel::FileSrcRole});
        QCOMPARE(source.count(), 0);
        // Version 1.0 is the selected row, so the model's own fileSource property changes along
        // with the row and has to be announced.
        model.updateFileSource("S", "F", "1.0", Enums::DELETED);
        QCOMPARE(source.count(), 1);
        QCOMPARE(model.fileSource(), Enums::DELETED);
    }

    // Fixture-file fixtures: no reset, a new fixture goes in at its place, two
    // neighbours leave, another series replaces the rows one by one.
    void tfFixtureModelInPlace()
    {
        m_fw = fwTree({{"S", {"A", "C", "D", "E"}}, {"T", {"X", "Y"}}});
        CloudTFFixtureModel model(fw(), nullptr);
        QAbstractItemModelTester tester(&model);
        Announcements seen(&model);
        m_fw = fwTree({{"S", {"A", "B", "C", "D", "E"}}, {"T", {"X", "Y"}}});
        model.refreshCloudFixtureView();
        QCOMPARE(seen.resets.count(), 0);
        QCOMPARE(seen.inserts.count(), 1);
        // Argument 1 of rowsInserted is the first new row: B arrives directly at row 1, between A
        // and C, with no sort afterwards.
        QCOMPARE(seen.inserts.at(0).at(1).toInt(), 1);
        QCOMPARE(column(model, CloudTFFixtureModel::FixtureNameRole), (QStringList{"A", "B", "C", "D", "E"}));
        m_fw = fwTree({{"S", {"A", "B", "E"}}, {"T", {"X", "Y"}}});
        model.refreshCloudFixtureView();
        // C and D are neighbours but leave in two separate removals, one signal for each row.
        QCOMPARE(seen.removes.count(), 2);
        QCOMPARE(column(model, CloudTFFixtureModel::FixtureNameRole), (QStringList{"A", "B", "E"}));
        // Starts the counts afresh, so the numbers below belong to the change of series alone: A,
        // B and E leave one by one, then X and Y come in.
        seen.inserts.clear();
        seen.removes.clear();
        model.setCloudSeriesIndex(1);
        QCOMPARE(seen.resets.count(), 0);
        QCOMPARE(seen.removes.count(), 3);
        QCOMPARE(seen.inserts.count(), 2);
        QCOMPARE(model.cloudFixtureName(), QStringLiteral("X"));
    }

    void tfVersionModelPublishesCloudRows()
    {
        m_fw = fwTree({{"S", {"F"}}});
        CloudTFVersionModel model(fw(), nullptr);
        QAbstractItemModelTester tester(&model);
        // Row 1 is the cloud version: its names, path and source are published, while the readme
        // path stays empty.
        model.setCloudVersionIndex(1);
        QCOMPARE(model.cloudVersionName(), QStringLiteral("2.0"));
        QCOMPARE(model.fileName(), QStringLiteral("S_F_2.0.TovrekFirmware"));
        QCOMPARE(model.filePath(), QStringLiteral("/S/F/2.0/S_F_2.0.TovrekFirmware"));
        QCOMPARE(model.fileSource(), Enums::CLOUD);
        QCOMPARE(model.readmePath(), QString());
    }

    // The administration version lists announce every fixture name they are given, the
    // same one again too (the firmware page's list announces only a change), and number
    // their roles as the pages read them.
    void adminVersionListsAnnounceEveryFixtureName()
    {
        m_fw = fwTree({{"S", {"F"}}});
        CloudVersionModel firmware(fw(), nullptr);
        CloudTFVersionModel fixtureFiles(fw(), nullptr);
        // Both lists are driven through their shared base class, so the same steps check the
        // signal and the setter for each.
        for (AdminVersionList *model : {static_cast<AdminVersionList *>(&firmware),
                                        static_cast<AdminVersionList *>(&fixtureFiles)}) {
            QSignalSpy fixtureName(model, &AdminVersionList::fixtureNameChanged);
            model->setFixtureName(QStringLiteral("x"));
            model->setFixtureName(QStringLiteral("x"));
            QCOMPARE(fixtureName.count(), 2);
            QCOMPARE(model->fixtureName(), QStringLiteral("x"));
        }
        // 257 is Qt::UserRole + 1. The numbers are written out because pages depend on them:
        // reordering or inserting a role in the enum would shift them. The two lists also differ,
        // with FileSrc at 263 here and at 260 in the fixture-file list.
        QCOMPARE(firmware.roleNames(), (QHash<int, QByteArray>{{257, "IsSelected"},
                                                               {258, "IsFavorite"},
                                                               {259, "VersionName"},
                                                               {260, "FilePath"},
                                                               {261, "AuthorInfo"},
                                                               {262, "commentInfo"},
                                                               {263, "FileSrc"}}));
        QCOMPARE(fixtureFiles.roleNames(),
                 (QHash<int, QByteArray>{{257, "IsSelected"}, {258, "IsFavorite"}, {259, "VersionName"}, {260, "FileSrc"}}));
        QCOMPARE(fixtureFiles.data(fixtureFiles.index(1), CloudTFVersionModel::FileSrcRole).value<Enums::FileSource>(),
                 Enums::CLOUD);
    }

    // Names the library holds with a tab, an escape, a line break or a direction
    // override (an index written before such names were refused) are shown escaped in
    // every row, each on its one line; the list's selection still gives the real key and
    // path, so the package is found, deleted and matched to its blob as it is stored.
    void rowsShowCraftedNamesEscaped()
    {
        const QString series = "S\tx", fixture = "F\x1b[2K", version = "1.0\n[INFO] forged";
        m_fw = fwTree({{series, {fixture}}});
        // A reference into m_fw, used again at the end of the test. It holds only as long as m_fw
        // is neither reassigned nor resized.
        FixtureVersion &crafted = m_fw[0].fixtures[0].versions[0];
        crafted.versionName = version;
        crafted.author = "Ann\u202e";
        // Key and path were built by fwTree from the plain version 1.0, so they are rebuilt here
        // with the raw names to match the altered version.
        crafted.key = series + "_" + fixture + "_" + version + ".TovrekFirmware";
        crafted.filePath = "/" + series + "/" + fixture + "/" + version + "/" + crafted.key;
        CloudSeriesModel seriesList(fw(), nullptr);
        CloudFixtureModel fixtures(fw(), nullptr);
        CloudVersionModel versions(fw(), nullptr);
        m_pf = pfTree({{"R\tx", "P\x1b[2K", "0x0001", {{"C\u2028", Enums::LOCAL}}}});
        CloudPfRangeModel ranges(pf(), nullptr);
        CloudPfProductModel products(pf(), nullptr);
        products.setCloudRangeIndex(0);
        CloudPfCmponentModel components(pf(), nullptr);
        // The expected text holds a backslash and a t, two visible characters, in place of the
        // tab.
        QCOMPARE(column(seriesList, CloudSeriesModel::SeriesNameRole), QStringList{"S\\tx"});
        QCOMPARE(column(fixtures, CloudFixtureModel::FixtureNameRole), QStringList{"F\\x1b[2K"});
        QCOMPARE(column(versions, CloudVersionModel::VersionNameRole), (QStringList{"1.0\\n[INFO] forged", "2.0"}));
        QCOMPARE(column(versions, CloudVersionModel::AuthorInfoRole), (QStringList{"Ann\\u202e", "Ann"}));
        QCOMPARE(column(ranges, CloudPfRangeModel::RangeNameRole), QStringList{"R\\tx"});
        QCOMPARE(column(products, CloudPfProductModel::ProductNameRole), QStringList{"P\\x1b[2K"});
        QCOMPARE(column(components, CloudPfCmponentModel::ComponentNameRole), QStringList{"C\\u2028"});
        for (const QAbstractItemModel *model : std::initializer_list<const QAbstractItemModel *>{
                 &seriesList, &fixtures, &versions, &ranges, &products, &components}) {
            // Goes through all roles a model names, and so also covers those not compared above,
            // such as the version list's file path and comment.
            const QList<int> roles = model->roleNames().keys();
            for (int row = 0; row < model->rowCount(); ++row)
                for (int role : roles)
                    QVERIFY2(!LineText::breaksLine(model->data(model->index(row, 0), role).toString()),
                             qPrintable(model->data(model->index(row, 0), role).toString()));
        }
        // The selection names the stored package.
        QCOMPARE(versions.fileName(), crafted.key);
        QCOMPARE(versions.filePath(), crafted.filePath);
        QCOMPARE(components.fileName(), m_pf[0].products[0].components[0].key);
    }

    // A range index below -1 names no range: choosing it again shows no rows and
    // reads nothing from the tree (it used to be read as a range of it).
    void rangeIndexBelowMinusOneNamesNoRange()
    {
        // Both entries name Spot, so the tree has a single range with two products, and 0 is its
        // one valid index.
        m_pf = pfTree({{"Spot", "P", "0x0001", {}}, {"Spot", "Q", "0x0002", {}}});
        CloudPfProductModel products(pf(), nullptr);
        QAbstractItemModelTester tester(&products);
        products.setCloudRangeIndex(-5);
        products.setCloudRangeIndex(-5);
        QCOMPARE(products.rowCount(), 0);
        QCOMPARE(products.cloudProductIndex(), -1);
        // Returning to a real range must bring its rows back, so the refused index has left
        // nothing behind that blocks a later choice.
        products.setCloudRangeIndex(0);
        QCOMPARE(column(products, CloudPfProductModel::ProductNameRole), (QStringList{"P", "Q"}));
    }

    // Parts finder: a product whose IDs changed leaves and comes back, then the rows
    // are sorted; -1 is refused with its log line.
    void pfProductModel()
    {
        TestLog::start();
        m_pf.clear();
        CloudPfProductModel model(pf(), nullptr);
        QAbstractItemModelTester tester(&model);
        QCOMPARE(model.cloudProductIndex(), -1);
        m_pf = pfTree({{"Spot", "B", "0x0001", {{"c", Enums::LOCAL}}}, {"Spot", "A", "0x0002", {}}});
        // Limits the log search to what the refresh writes; a matching line from the constructor
        // would not count.
        const qint64 mark = TestLog::mark();
        model.refreshCloudProductView();
        QVERIFY(TestLog::since(mark).contains("product Index out of range"));
        // The tree now has products, but no range has been chosen, so the selection stays at -1.
        QCOMPARE(model.cloudProductIndex(), -1);

        // The range has to be chosen before the product, since the product index counts rows
        // within it.
        model.setCloudRangeIndex(0);
        model.setCloudProductIndex(1);
        Announcements seen(&model);
        // Only B's ID changes, from 0x0001 to 0x0009. The row is taken out and put in again, one
        // removal and one insert, and the sort then gives A, B although the tree lists B first.
        m_pf = pfTree({{"Spot", "B", "0x0009", {{"c", Enums::LOCAL}}}, {"Spot", "A", "0x0002", {}}});
        model.refreshCloudProductView();
        QCOMPARE(seen.resets.count(), 0);
        QCOMPARE(seen.removes.count(), 1);
        QCOMPARE(seen.inserts.count(), 1);
        QCOMPARE(seen.layouts.count(), 1);
        QCOMPARE(column(model, CloudPfProductModel::ProductNameRole), (QStringList{"A", "B"}));
    }

    void pfComponentModel()
    {
        const QString root = LibraryPaths::localRoot(LibraryPaths::Library::PartsFinder);
        writeFile(root + "/Spot/P/c1/Spot_P_c1.TovrekPartsFinder", "pack");
        // The second parts-finder name climbs out of the library; the payload path checked below
        // must still be that of x.pdf.
        writeFile(root + "/Spot/P/c1/Spot_P_c1.xml",
                  "<P><SupportFile Name=\"/Spot/P/c1/n.md\"/><PartsFinderFile Name=\"/Spot/P/c1/x.pdf\"/>"
                  "<PartsFinderFile Name=\"/../../x\"/></P>");
        // Three cases in one product: c1 is local with files on disk, c2 is in the cloud only, and
        // c3 is local with no files written for it.
        m_pf = pfTree({{"Spot", "P", "0x0A0B", {{"c1", Enums::LOCAL}, {"c2", Enums::CLOUD}, {"c3", Enums::LOCAL}}}});
        CloudPfCmponentModel model(pf(), nullptr);
        QAbstractItemModelTester tester(&model);
        QCOMPARE(model.componentName(), QStringLiteral("c1"));
        QCOMPARE(model.readMePath(), root + "/Spot/P/c1/n.md");
        QCOMPARE(model.payloadPath(), root + "/Spot/P/c1/x.pdf");
        QVERIFY(!model.lastModified().isEmpty());
        QCOMPARE(model.devModelID(), QVariantList{"0A0B"});

        model.setCloudComponentIndex(1);  // cloud only: names kept, IDs emptied
        QCOMPARE(model.componentName(), QStringLiteral("c2"));
        QCOMPARE(model.rangeName(), QStringLiteral("Spot"));
        QCOMPARE(model.productName(), QStringLiteral("P"));
        // The path is still that of c1: selecting the cloud-only c2 changes the component name but
        // leaves the file path as it was.
        QCOMPARE(model.filePath(), QStringLiteral("/Spot/P/c1/Spot_P_c1.TovrekPartsFinder"));
        QCOMPARE(model.devModelID(), QVariantList());
        QCOMPARE(model.readMePath(), QString());

        model.setCloudComponentIndex(2);  // local without a descriptor
        QCOMPARE(model.readMePath(), QString());
        QCOMPARE(model.payloadPath(), QString());
        QCOMPARE(model.lastModified(), QString());

        // The spies are attached after the selections above, so they count only what clearAllData
        // announces.
        QSignalSpy name(&model, &CloudPfCmponentModel::fileNameChanged);
        QSignalSpy range(&model, &CloudPfCmponentModel::rangeNameChanged);
        Announcements seen(&model);
        model.clearAllData();
        QCOMPARE(name.count(), 1);
        QCOMPARE(name.at(0).at(0).toString(), QString());
        QCOMPARE(model.rangeName(), CloudPfCmponentModel::DefaultRangeName);
        QCOMPARE(range.count(), 0);  // "Spot" already
        // clearAllData empties the published texts and leaves the list alone: index, rows and the
        // source read from the selected row stay as they were.
        QCOMPARE(model.cloudComponentIndex(), 2);
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(seen.removes.count() + seen.inserts.count() + seen.resets.count(), 0);
        QCOMPARE(model.fileSource(), Enums::LOCAL);  // the property reads the row
    }
};

// Item models need no window system, so a main with only a core application is enough and the test
// also runs where there is no display.
QTEST_GUILESS_MAIN(TestCloudListModels)
#include "tst_CloudListModels.moc"
