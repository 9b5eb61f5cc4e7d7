#include <QtTest>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

#include "templates/RDM_FixtureTemplateModel.h"
#include "templates/SettingsTemplateFile.h"
#include "templates/TemplateFileList.h"
#include "hub/RDM_MetaTypes.h"
#include "RdmRecordBuilder.h"
#include "TestEnvironment.h"
#include "TestLog.h"
#include "utility/DocumentsFolder.h"

namespace {
DetectedFixturesData tplListRow(const QString &maker, const QString &model, qint64 uid, bool factoryDefault = true)
{
    RDM_ConfigParameters record = RdmRecordBuilder(uid)
                                      .connection(QStringLiteral("Orbanis Cable"))
                                      .manufacturer(maker)
                                      .model(model);
    DetectedFixturesData row = DetectedFixturesData::fromFirstFixture(record);
    row.subDeviceMap[uid].append(0);
    row.connectionTypeMap[uid][0] = 0;
    row.quantity.value = 1;
    row.factoryDefaultSupport = factoryDefault ? 1 : 0;
    return row;
}

void tplListWrite(const QString &path, const QByteArray &bytes = "{}")
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The "exists " and "is_prevYes " lines of a log excerpt, as "<text> <value>".
QList<QByteArray> tplListChecks(const QByteArray &log)
{
    QList<QByteArray> checks;
    static const QRegularExpression line(QStringLiteral("(exists|is_prevYes) +(true|false|1|0)\\b"));
    auto it = line.globalMatch(QString::fromUtf8(log));
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        checks.append((m.captured(1) + ' ' + m.captured(2)).toUtf8());
    }
    return checks;
}

QByteArray tplListRead(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What on a stick keeps an export from writing one template: locks (true) or frees it.
struct TplListLock
{
    bool (*set)(const QString &exportFolder, bool locked);
};
} // namespace
Q_DECLARE_METATYPE(TplListLock)

class TestTemplateList : public QObject
{
    Q_OBJECT

    QString m_folder;

    void add(const QString &name, const QByteArray &bytes = "{}") { tplListWrite(m_folder + '/' + name, bytes); }
    // Templates A, `second` and C ("a", "b", "c"), and an earlier "T_Spot_A.json" in the
    // export folder `out`.
    void addExportTemplates(const QString &second, const QString &out)
    {
        add("T_Spot_A.json", "a");
        add(second, "b");
        add("T_Spot_C.json", "c");
        tplListWrite(out + "/T_Spot_A.json", "old");
    }

private slots:
    void initTestCase()
    {
        RDM_MetaTypes::registerAll();
        TestLog::start();
    }

    void init()
    {
        QDir(DocumentsFolder::path()).removeRecursively();
        m_folder = DocumentsFolder::path();
        QVERIFY(!m_folder.isEmpty());
    }

    // known: the models fixtures report, as "manufacturer|model".
    void acceptedNames_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("known");
        QTest::addColumn<QString>("display");
        QTest::newRow("three parts") << "Maker_Model A_Show 1.json" << QStringList() << "Model A - Show 1";
        QTest::newRow("upper-case extension") << "Maker_Wash_Night.JSON" << QStringList() << "Wash - Night";
        QTest::newRow("mixed-case extension") << "Maker_Wash_Night.Json" << QStringList() << "Wash - Night";
        QTest::newRow("two parts") << "Maker_Show.json" << QStringList() << "";
        QTest::newRow("four parts, model unknown") << "Maker_Spot_x_Show.json" << QStringList() << "";
        QTest::newRow("factory default") << "Maker_Spot_Factory Default.json" << QStringList() << "";
        QTest::newRow("factory default, upper case") << "Maker_Spot_Factory Default.JSON" << QStringList() << "";
        QTest::newRow("empty part") << "Maker__Show.json" << QStringList() << "";
        QTest::newRow("model holding _") << "Maker_Beam_1_Night.json" << QStringList({"Maker|Beam_1"})
                                         << "Beam_1 - Night";
        QTest::newRow("manufacturer holding _") << "Big_Maker_Spot_Night.JSON" << QStringList({"Big_Maker|Spot"})
                                                << "Spot - Night";
        QTest::newRow("factory default of a model holding _")
            << "Maker_Beam_1_Factory Default.json" << QStringList({"Maker|Beam_1"}) << "";
        // "Beam" must not take a "Beam_1" template as its own "1_Night".
        QTest::newRow("shorter model") << "Maker_Beam_1_Night.json" << QStringList({"Maker|Beam"}) << "";
        QTest::newRow("longer model known too") << "Maker_Beam_1_Night.json"
                                                << QStringList({"Maker|Beam", "Maker|Beam_1"}) << "Beam_1 - Night";
        // A name holding "_" cannot be told from a model holding one: left unlisted.
        QTest::newRow("name holding _") << "Maker_Spot_Night_1.json" << QStringList({"Maker|Spot"}) << "";
    }

    void acceptedNames()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, known);
        QFETCH(QString, display);
        QList<TemplateFileList::Model> models;
        for (const QString &pair : known)
            models.append({pair.section('|', 0, 0), pair.section('|', 1)});
        TemplateFileList::Entry entry;
        QCOMPARE(TemplateFileList::parseFileName(file, &entry, models), !display.isEmpty());
        if (!display.isEmpty()) {
            QCOMPARE(entry.displayName(), display);
            QCOMPARE(entry.fileName, file);
        }
    }

    // Files come and go outside the program: the list follows at each check, and a
    // template whose file is gone never stays listed (nor applicable).
    void relistFollowsTheFolder()
    {
        RDM_FixtureTemplateModel table(nullptr);
        QSignalSpy lists(&table, &RDM_FixtureTemplateModel::getListsChanged);
        add("Tovrek_Spot_A.json");
        add("Tovrek_Spot_B.json");
        add("Tovrek_Spot_C.json");
        add("Tovrek_Spot_Factory Default.json");
        add("notes.txt");
        table.checkForTemplatesListAndUpdate();
        QCOMPARE(table.getLists(), QStringList({"Spot - A", "Spot - B", "Spot - C"}));
        QCOMPARE(table.getActiveTemplatesList(), QList<bool>({true, true, true}));
        QVERIFY(table.selectTemplate(false, false, 1));
        // Two neighbours go while the folder still holds as many files as the list.
        QFile::remove(m_folder + "/Tovrek_Spot_A.json");
        QFile::remove(m_folder + "/Tovrek_Spot_B.json");
        add("Tovrek_Spot_D.json");
        table.checkForTemplatesListAndUpdate();
        QCOMPARE(table.getLists(), QStringList({"Spot - C", "Spot - D"}));
        // The selected template went with its file.
        QCOMPARE(table.selectionCount(), 0);
        QCOMPARE(table.getSelectedTemplate(), QString());
        const int before = lists.count();
        table.checkForTemplatesListAndUpdate();
        QCOMPARE(lists.count(), before);
    }

    void checkRestartsItsTimer()
    {
        RDM_FixtureTemplateModel table(nullptr);
        TemplateListTimings timings;
        timings.checkIntervalMs = 50;
        table.setTemplateListTimings(timings);
        table.checkForTemplatesListAndUpdate();
        QVERIFY(table.templateTimerActive());
        add("Tovrek_Spot_Late.json");
        QTRY_COMPARE_WITH_TIMEOUT(table.getLists(), QStringList({"Spot - Late"}), 10000);
        // With the show list wired, its rescan restarts the timer instead.
        RDM_FixtureTemplateModel wired(nullptr);
        QSignalSpy showList(&wired, &RDM_FixtureTemplateModel::checkShowList);
        wired.checkForTemplatesListAndUpdate();
        QCOMPARE(showList.count(), 1);
        QVERIFY(!wired.templateTimerActive());
        wired.onRestartTemplateTimer();
        QVERIFY(wired.templateTimerActive());
    }

    // Click sequences on a list of four: flags, count, name and anchor.
    void clickSequences_data()
    {
        QTest::addColumn<QString>("clicks");  // p plain, c Ctrl, s Shift, then the row; d Escape
        QTest::addColumn<QList<bool>>("flags");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "p1" << QList<bool>{false, true, false, false} << "Spot - B";
        QTest::newRow("plain twice deselects") << "p1 p1" << QList<bool>{false, false, false, false} << "";
        QTest::newRow("plain moves") << "p1 p2" << QList<bool>{false, false, true, false} << "Spot - C";
        QTest::newRow("ctrl adds") << "p0 c2" << QList<bool>{true, false, true, false} << "";
        QTest::newRow("ctrl toggles off") << "p0 c2 c2" << QList<bool>{true, false, false, false} << "Spot - A";
        QTest::newRow("shift range") << "p0 s1 s2" << QList<bool>{true, true, true, false} << "";
        // Shift on a selected row keeps one selection, counted once.
        QTest::newRow("shift again") << "p3 s3" << QList<bool>{false, false, false, true} << "Spot - D";
        QTest::newRow("outside") << "p1 p9" << QList<bool>{false, true, false, false} << "Spot - B";
        // Marks cleared (Escape, focus lost, a fixture ticked): the entry clicked last is
        // marked again by the next click, then unmarked by the one after.
        QTest::newRow("plain after the marks were cleared") << "p1 d p1" << QList<bool>{false, true, false, false}
                                                            << "Spot - B";
        QTest::newRow("plain twice after the marks were cleared") << "p1 d p1 p1"
                                                                  << QList<bool>{false, false, false, false} << "";
        QTest::newRow("ctrl after the marks were cleared") << "p0 c2 d c2" << QList<bool>{false, false, true, false}
                                                           << "Spot - C";
    }

    void clickSequences()
    {
        QFETCH(QString, clicks);
        QFETCH(QList<bool>, flags);
        QFETCH(QString, name);
        for (const char *file : {"T_Spot_A.json", "T_Spot_B.json", "T_Spot_C.json", "T_Spot_D.json"})
            add(file);
        RDM_FixtureTemplateModel table(nullptr);
        table.checkForTemplatesListAndUpdate();
        for (const QString &click : clicks.split(' ')) {
            if (click == QLatin1String("d"))
                table.deselectAllTemplate();
            else
                table.selectTemplate(click[0] == 'c', click[0] == 's', click.mid(1).toInt());
        }
        QCOMPARE(table.selectedTemplate(), flags);
        QCOMPARE(table.selectionCount(), int(flags.count(true)));
        QCOMPARE(table.getSelectedTemplate(), name);
        table.deselectAllTemplate();
        QCOMPARE(table.selectionCount(), 0);
        QCOMPARE(table.getSelectedTemplate(), QString());
    }

    void deleteSelected()
    {
        add("T_Spot_A.json");
        add("T_Spot_B.json");
        RDM_FixtureTemplateModel table(nullptr);
        table.checkForTemplatesListAndUpdate();
        QCOMPARE(table.deleteSelectedTemplate(0), 2);  // not selected: left alone
        QVERIFY(QFile::exists(m_folder + "/T_Spot_A.json"));
        QCOMPARE(table.deleteSelectedTemplate(5), 0);
        table.selectTemplate(false, false, 0);
        QCOMPARE(table.getSelectedTemplate(), QString("Spot - A"));
        QCOMPARE(table.deleteSelectedTemplate(0), 1);
        QVERIFY(!QFile::exists(m_folder + "/T_Spot_A.json"));
        QCOMPARE(table.getLists(), QStringList({"Spot - B"}));
        // Count and name follow: nothing is left to edit or apply.
        QCOMPARE(table.selectionCount(), 0);
        QCOMPARE(table.getSelectedTemplate(), QString());
    }

    // Deleting a few hundred selected templates is one pass: the list and its views are
    // told once, however many go; a template whose file stays (a folder holds its name)
    // is named and stays listed and selected, the others go, the unselected stay.
    void deleteManySelectedInOnePass()
    {
        constexpr int kCount = 300;
        for (int i = 0; i < kCount; ++i)
            add(QStringLiteral("T_Spot_%1.json").arg(i, 3, 10, QLatin1Char('0')));
        RDM_FixtureTemplateModel table(nullptr);
        table.checkForTemplatesListAndUpdate();
        QCOMPARE(table.getLists().size(), kCount);
        for (int i = 0; i < kCount; ++i)
            if (i % 10 != 9)
                table.selectTemplate(true, false, i);
        // One of them cannot be deleted: a folder now holds its name.
        QVERIFY(QFile::remove(m_folder + "/T_Spot_123.json"));
        QVERIFY(QDir(m_folder).mkpath("T_Spot_123.json/inside"));
        QSignalSpy lists(&table, &RDM_FixtureTemplateModel::getListsChanged);
        QSignalSpy active(&table, &RDM_FixtureTemplateModel::getActiveTemplatesListChanged);
        QSignalSpy selection(&table, &RDM_FixtureTemplateModel::selectionChanged);
        QCOMPARE(table.deleteSelectedTemplates(), QStringList({"Spot - 123"}));
        QCOMPARE(lists.size(), 1);
        QCOMPARE(active.size(), 1);
        QCOMPARE(selection.size(), 1);
        QStringList kept({"Spot - 123"});
        for (int i = 9; i < kCount; i += 10)
            kept.append(QStringLiteral("Spot - %1").arg(i, 3, 10, QLatin1Char('0')));
        kept.sort();
        QCOMPARE(table.getLists(), kept);
        QCOMPARE(table.selectionCount(), 1);
        QCOMPARE(table.getSelectedTemplate(), QStringLiteral("Spot - 123"));
        QCOMPARE(QDir(m_folder).entryList({"*.json"}, QDir::Files).size(), kCount / 10);
        // Nothing selected: nothing deleted, nothing told.
        table.deselectAllTemplate();
        lists.clear();
        QCOMPARE(table.deleteSelectedTemplates(), QStringList());
        QCOMPARE(lists.size(), 0);
        QCOMPARE(table.getLists(), kept);
    }

    // A marked template whose file changed under the list before the delete: one that
    // another program removed is gone as asked (deleted, out of the list); one whose
    // name a folder now holds stays, a failure, and stays listed.
    void deleteAfterTheFileChanged_data()
    {
        QTest::addColumn<bool>("replaceByFolder");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("removed by another program") << false << 1 << QStringList({"Spot - A"});
        QTest::newRow("a folder in its place") << true << 0 << QStringList({"Spot - A", "Spot - B"});
    }

    void deleteAfterTheFileChanged()
    {
        QFETCH(bool, replaceByFolder);
        QFETCH(int, result);
        QFETCH(QStringList, listed);
        add("T_Spot_A.json");
        add("T_Spot_B.json");
        RDM_FixtureTemplateModel table(nullptr);
        table.checkForTemplatesListAndUpdate();
        table.selectTemplate(false, false, 1);
        QSignalSpy lists(&table, &RDM_FixtureTemplateModel::getListsChanged);
        QVERIFY(QFile::remove(m_folder + "/T_Spot_B.json"));
        if (replaceByFolder) {
            QVERIFY(QDir(m_folder).mkpath("T_Spot_B.json/inside"));
        }
        QCOMPARE(table.deleteSelectedTemplate(1), result);
        QCOMPARE(table.getLists(), listed);
        QCOMPARE(lists.size(), result == 1 ? 1 : 0);
        QCOMPARE(table.selectionCount(), result == 1 ? 0 : 1);
        QCOMPARE(QFileInfo::exists(m_folder + "/T_Spot_B.json"), replaceByFolder);
        QVERIFY(QFile::exists(m_folder + "/T_Spot_A.json"));
    }

    void exportSelected()
    {
        QTemporaryDir out;
        QVERIFY(out.isValid());
        addExportTemplates("T_Spot_B.JSON", out.path());
        RDM_FixtureTemplateModel table(nullptr);
        table.checkForTemplatesListAndUpdate();
        QCOMPARE(table.exportSelectedTemplate(QUrl::fromLocalFile(out.path()).toString()), 0);  // none selected
        table.selectTemplate(true, false, 0);
        table.selectTemplate(true, false, 1);
        const QString url = QUrl::fromLocalFile(out.path()).toString();
        const qint64 mark = TestLog::mark();
        QCOMPARE(table.exportSelectedTemplate(url), 2);
        // Each selected template logs whether its target exists and whether overwriting
        // was allowed, in that order, before it is copied or left alone.
        const QList<QByteArray> checks = tplListChecks(TestLog::since(mark));
        QCOMPARE(checks, QList<QByteArray>({"exists true", "is_prevYes false", "exists false", "is_prevYes false"}));
        QCOMPARE(tplListRead(out.path() + "/T_Spot_A.json"), QByteArray("old"));
        // The ".JSON" template keeps its own name.
        QCOMPARE(tplListRead(out.path() + "/T_Spot_B.JSON"), QByteArray("b"));
        QCOMPARE(table.exportSelectedTemplate(url, true), 1);
        QCOMPARE(tplListRead(out.path() + "/T_Spot_A.json"), QByteArray("a"));
        QVERIFY(!QFile::exists(out.path() + "/T_Spot_C.json"));
        // A new folder is made; a relative target is refused, nothing made.
        QCOMPARE(table.exportSelectedTemplate(QUrl::fromLocalFile(out.path() + "/new sub").toString()), 1);
        QVERIFY(QFile::exists(out.path() + "/new sub/T_Spot_A.json"));
        QCOMPARE(table.exportSelectedTemplate("relative/place"), 0);
        QVERIFY(!QDir("relative").exists());
    }

    // A failed export names each template it did not copy, with why, and each it left
    // alone because a file of its name was in the folder (no question is asked about
    // those after a failure); the others are copied.
    void exportNamesEachFileNotExported()
    {
        QTemporaryDir out;
        QVERIFY(out.isValid());
        addExportTemplates("T_Spot_B.json", out.path());
        RDM_FixtureTemplateModel table(nullptr);
        table.checkForTemplatesListAndUpdate();
        for (int row = 0; row < 3; ++row)
            table.selectTemplate(true, false, row);
        // gone from the folder after it was listed
        QVERIFY(QFile::remove(m_folder + "/T_Spot_C.json"));
        QCOMPARE(table.exportSelectedTemplate(QUrl::fromLocalFile(out.path()).toString()), 0);
        QCOMPARE(table.getKeptExports(), QStringList({"T_Spot_A.json"}));
        const QStringList failed = table.getFailedExports();
        QCOMPARE(failed.size(), 1);
        QVERIFY2(failed.first().startsWith("T_Spot_C.json: the copy failed"), qPrintable(failed.first()));
        QCOMPARE(tplListRead(out.path() + "/T_Spot_A.json"), QByteArray("old"));
        QCOMPARE(tplListRead(out.path() + "/T_Spot_B.json"), QByteArray("b"));
        // The next export's outcome replaces the last one's.
        add("T_Spot_C.json", "c");
        QCOMPARE(table.exportSelectedTemplate(QUrl::fromLocalFile(out.path()).toString(), true), 1);
        QVERIFY(table.getKeptExports().isEmpty());
        QVERIFY(table.getFailedExports().isEmpty());
        // A folder that cannot be made: every selected template is named.
        QCOMPARE(table.exportSelectedTemplate("relative/place"), 0);
        QCOMPARE(table.getFailedExports(),
                 QStringList({"T_Spot_A.json: the folder to export into cannot be made",
                              "T_Spot_B.json: the folder to export into cannot be made",
                              "T_Spot_C.json: the folder to export into cannot be made"}));
    }

    // The stick takes some templates and not one of them (its earlier copy cannot be
    // replaced, or its folder takes no file): the export fails, names that template with
    // why and no other, and the others are in the folder; the one not written keeps its
    // earlier copy. Holds as root (the immutable mark stops root too).
    void exportNamesATemplateTheStickDidNotTake_data()
    {
        QTest::addColumn<TplListLock>("lock");
        QTest::addColumn<QString>("out");  // below the export folder
        QTest::newRow("an earlier copy that cannot be replaced")
            << TplListLock{[](const QString &folder, bool locked) {
                   return TestEnvironment::setImmutable(folder + "/T_Spot_A.json", locked);
               }}
            << QString();
        QTest::newRow("a folder that takes no file")
            << TplListLock{[](const QString &folder, bool locked) {
                   return TestEnvironment::setFolderWritable(folder + "/sub", !locked);
               }}
            << QStringLiteral("/sub");
    }
    void exportNamesATemplateTheStickDidNotTake()
    {
        QFETCH(TplListLock, lock);
        QFETCH(QString, out);
        QTemporaryDir stick;
        QVERIFY(stick.isValid());
        QVERIFY(QDir().mkpath(stick.path() + "/sub"));
        const QString folder = stick.path() + out;
        addExportTemplates("T_Spot_B.json", folder);
        RDM_FixtureTemplateModel table(nullptr);
        table.checkForTemplatesListAndUpdate();
        for (int row = 0; row < 3; ++row)
            table.selectTemplate(true, false, row);
        if (!lock.set(stick.path(), true))
            QSKIP("nothing here keeps a file from being written (no immutable mark, or rights ignored)");
        auto unlock = qScopeGuard([&] { lock.set(stick.path(), false); });
        QCOMPARE(table.exportSelectedTemplate(QUrl::fromLocalFile(folder).toString(), true), 0);
        QVERIFY(table.getKeptExports().isEmpty());
        const QStringList failed = table.getFailedExports();
        const QStringList notTaken = out.isEmpty() ? QStringList{"T_Spot_A.json"}
                                                   : QStringList{"T_Spot_A.json", "T_Spot_B.json", "T_Spot_C.json"};
        QCOMPARE(failed.size(), notTaken.size());
        for (int i = 0; i < failed.size(); ++i)
            QVERIFY2(failed.at(i).startsWith(notTaken.at(i) + ": the copy failed ("), qPrintable(failed.at(i)));
        QCOMPARE(tplListRead(folder + "/T_Spot_A.json"), QByteArray("old"));
        QCOMPARE(QFileInfo::exists(folder + "/T_Spot_B.json"), out.isEmpty());
        QCOMPARE(QFileInfo::exists(folder + "/T_Spot_C.json"), out.isEmpty());
        if (out.isEmpty()) {
            QCOMPARE(tplListRead(folder + "/T_Spot_B.json"), QByteArray("b"));
            QCOMPARE(tplListRead(folder + "/T_Spot_C.json"), QByteArray("c"));
        }
    }

    void importFiles()
    {
        QTemporaryDir in;
        QVERIFY(in.isValid());
        tplListWrite(in.path() + "/T_Spot_A.json", "{\"Model Name\": \"new a\"}");
        tplListWrite(in.path() + "/T_Spot_B,2.json", "{\"Model Name\": \"b\"}");
        add("T_Spot_A.json", "old a");
        RDM_FixtureTemplateModel table(nullptr);
        QCOMPARE(table.importSelectedTemplate(QString()), 2);
        QVERIFY(table.getPrevIgnoreList().isEmpty());
        QCOMPARE(table.importSelectedTemplate(QUrl::fromLocalFile(in.path() + "/missing.json").toString()), 0);
        // A name holding "," is one file, not two.
        QCOMPARE(table.importSelectedTemplate(QUrl::fromLocalFile(in.path() + "/T_Spot_B,2.json").toString()), 1);
        QCOMPARE(tplListRead(m_folder + "/T_Spot_B,2.json"), QByteArray("{\"Model Name\": \"b\"}"));
        const QVariantList both = {QUrl::fromLocalFile(in.path() + "/T_Spot_A.json").toString(),
                                   QUrl::fromLocalFile(in.path() + "/T_Spot_B,2.json")};
        QCOMPARE(table.importSelectedTemplate(both), 2);
        QCOMPARE(table.getPrevIgnoreList(),
                 QStringList({in.path() + "/T_Spot_A.json", in.path() + "/T_Spot_B,2.json"}));
        QCOMPARE(tplListRead(m_folder + "/T_Spot_A.json"), QByteArray("old a"));
        QCOMPARE(table.importSelectedTemplate(table.getPrevIgnoreList(), true), 1);
        QCOMPARE(tplListRead(m_folder + "/T_Spot_A.json"), QByteArray("{\"Model Name\": \"new a\"}"));
        // The lists wait for the next check.
        QVERIFY(table.getLists().isEmpty());
        table.checkForTemplatesListAndUpdate();
        QCOMPARE(table.getLists(), QStringList({"Spot - A", "Spot - B,2"}));
    }

    // A file the list could never show is not imported and the import fails: "Imported"
    // would promise a template that never appears. Names a fixture model holding "_"
    // may still explain are taken.
    void importOfUnlistableNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("result");
        QTest::newRow("no parts") << "Night.json" << 0;
        QTest::newRow("model only") << "Spot_Night.json" << 0;
        QTest::newRow("empty name") << "T_Spot_.json" << 0;
        QTest::newRow("empty manufacturer") << "_Spot_Night.json" << 0;
        QTest::newRow("not json") << "T_Spot_Night.txt" << 0;
        QTest::newRow("factory default") << "T_Spot_Factory Default.json" << 0;
        QTest::newRow("listable") << "T_Spot_Night.json" << 1;
        QTest::newRow("model holding _") << "T_Spot_2_Night.json" << 1;
    }
    void importOfUnlistableNames()
    {
        QFETCH(QString, name);
        QFETCH(int, result);
        QTemporaryDir in;
        QVERIFY(in.isValid());
        tplListWrite(in.path() + "/" + name, "{\"Model Name\": \"t\"}");
        RDM_FixtureTemplateModel table(nullptr);
        QCOMPARE(table.importSelectedTemplate(QUrl::fromLocalFile(in.path() + "/" + name).toString()), result);
        QCOMPARE(QFile::exists(m_folder + "/" + name), result == 1);
        // With a good file beside it the import still fails, and the good one is in.
        if (result == 0) {
            tplListWrite(in.path() + "/T_Spot_Good.json", "{\"Model Name\": \"g\"}");
            const QVariantList both = {QUrl::fromLocalFile(in.path() + "/" + name).toString(),
                                       QUrl::fromLocalFile(in.path() + "/T_Spot_Good.json").toString()};
            QCOMPARE(table.importSelectedTemplate(both), 0);
            QVERIFY(!QFile::exists(m_folder + "/" + name));
            QCOMPARE(tplListRead(m_folder + "/T_Spot_Good.json"), QByteArray("{\"Model Name\": \"g\"}"));
        }
    }

    // A failed import names each file it did not take in, and why; the files beside them
    // are in, and the next import starts with a clean account.
    void failedImportsNameEachFile_data()
    {
        QTest::addColumn<QString>("name");  // beside "T_Spot_Good.json"; "relative:" given as a relative path
        QTest::addColumn<bool>("overwrite");
        QTest::addColumn<QString>("why");
        QTest::newRow("missing") << "T_Spot_Gone.json" << false << "T_Spot_Gone.json: the file does not exist";
        QTest::newRow("unlistable") << "Night.json" << false
                                    << "Night.json: not a template file name (manufacturer_model_name.json)";
        QTest::newRow("relative") << "relative:T_Spot_Rel.json" << false << "T_Spot_Rel.json: not a full file path";
        // The target is a folder: the copy cannot replace it.
        QTest::newRow("copy failed") << "T_Spot_Blocked.json" << true
                                     << "T_Spot_Blocked.json: the copy failed";
    }
    void failedImportsNameEachFile()
    {
        QFETCH(QString, name);
        QFETCH(bool, overwrite);
        QFETCH(QString, why);
        QTemporaryDir in;
        QVERIFY(in.isValid());
        tplListWrite(in.path() + "/T_Spot_Good.json", "{\"Model Name\": \"g\"}");
        QString given = QUrl::fromLocalFile(in.path() + "/" + name).toString();
        if (name.startsWith("relative:"))
            given = name.mid(int(qstrlen("relative:")));
        else if (name != "T_Spot_Gone.json")
            tplListWrite(in.path() + "/" + name, "{\"Model Name\": \"t\"}");
        if (name == "T_Spot_Blocked.json")
            QVERIFY(QDir().mkpath(m_folder + "/" + name));
        RDM_FixtureTemplateModel table(nullptr);
        const QVariantList both = {given, QUrl::fromLocalFile(in.path() + "/T_Spot_Good.json").toString()};
        QCOMPARE(table.importSelectedTemplate(both, overwrite), 0);
        const QStringList failed = table.getFailedImports();
        QCOMPARE(failed.size(), 1);
        QVERIFY2(failed.first().startsWith(why), qPrintable(failed.first()));
        QCOMPARE(tplListRead(m_folder + "/T_Spot_Good.json"), QByteArray("{\"Model Name\": \"g\"}"));
        QCOMPARE(table.importSelectedTemplate(QUrl::fromLocalFile(in.path() + "/T_Spot_Good.json").toString(), true), 1);
        QVERIFY(table.getFailedImports().isEmpty());
        QDir(m_folder + "/T_Spot_Blocked.json").removeRecursively();
    }

    // A failed import asks nothing about the templates it found already there: those
    // are named with the failures, as left as they were, so that no file the user
    // chose goes unaccounted for.
    void failedImportNamesTheTemplatesLeftAlone()
    {
        QTemporaryDir in;
        QVERIFY(in.isValid());
        tplListWrite(in.path() + "/T_Spot_A.json", "{\"Model Name\": \"new a\"}");
        tplListWrite(in.path() + "/T_Spot_Good.json", "{\"Model Name\": \"g\"}");
        add("T_Spot_A.json", "old a");
        RDM_FixtureTemplateModel table(nullptr);
        const QVariantList chosen = {QUrl::fromLocalFile(in.path() + "/T_Spot_Gone.json").toString(),
                                     QUrl::fromLocalFile(in.path() + "/T_Spot_A.json").toString(),
                                     QUrl::fromLocalFile(in.path() + "/T_Spot_Good.json").toString()};
        QCOMPARE(table.importSelectedTemplate(chosen), 0);
        QCOMPARE(table.getFailedImports(),
                 QStringList({"T_Spot_Gone.json: the file does not exist",
                              "T_Spot_A.json: a template of this name is already there; not replaced"}));
        QCOMPARE(tplListRead(m_folder + "/T_Spot_A.json"), QByteArray("old a"));
        QCOMPARE(tplListRead(m_folder + "/T_Spot_Good.json"), QByteArray("{\"Model Name\": \"g\"}"));
        // Asked to replace, the import replaces and names nothing.
        QCOMPARE(table.importSelectedTemplate(QUrl::fromLocalFile(in.path() + "/T_Spot_A.json").toString(), true), 1);
        QVERIFY(table.getFailedImports().isEmpty());
        QCOMPARE(tplListRead(m_folder + "/T_Spot_A.json"), QByteArray("{\"Model Name\": \"new a\"}"));
    }

    // A file that holds no readable template is not taken in, least of all over a
    // stored template of its name: the import fails naming it, the stored template
    // stays byte for byte and a good file beside it is in. A huge file is refused by
    // its size, never copied into the templates folder.
    void unreadableImportKeepsTheStoredTemplate_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray whole = "{\n    \"Model Name\": \"Spot\",\n    \"Patch\": {}\n}\n";
        QTest::newRow("cut short") << whole.left(whole.size() / 2);
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("a JSON array") << QByteArray("[1, 2]");
        QTest::newRow("not JSON") << QByteArray("\x00\xff garbage", 10);
        QTest::newRow("larger than any template")
            << ("{\"Model Name\": \"" + QByteArray(int(SettingsTemplateFile::kMaxFileBytes), 'x') + "\"}");
    }
    void unreadableImportKeepsTheStoredTemplate()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir in;
        QVERIFY(in.isValid());
        const QByteArray stored = "{\"Model Name\": \"stored\"}";
        add("T_Spot_A.json", stored);
        tplListWrite(in.path() + "/T_Spot_A.json", bytes);
        tplListWrite(in.path() + "/T_Spot_Good.json", "{\"Model Name\": \"good\"}");
        RDM_FixtureTemplateModel table(nullptr);
        const QVariantList both = {QUrl::fromLocalFile(in.path() + "/T_Spot_A.json").toString(),
                                   QUrl::fromLocalFile(in.path() + "/T_Spot_Good.json").toString()};
        QCOMPARE(table.importSelectedTemplate(both, true), 0);
        QCOMPARE(tplListRead(m_folder + "/T_Spot_A.json"), stored);
        QCOMPARE(tplListRead(m_folder + "/T_Spot_Good.json"), QByteArray("{\"Model Name\": \"good\"}"));
        QCOMPARE(table.getFailedImports(),
                 QStringList({"T_Spot_A.json: not a readable settings template (damaged, empty or too large)"}));
        // Without a stored template of its name it is not taken in either.
        QVERIFY(QFile::remove(m_folder + "/T_Spot_A.json"));
        QCOMPARE(table.importSelectedTemplate(QUrl::fromLocalFile(in.path() + "/T_Spot_A.json").toString()), 0);
        QVERIFY(!QFile::exists(m_folder + "/T_Spot_A.json"));
    }

    // The templates offered to checked fixtures name their manufacturer and model
    // exactly: "Spot" never offers (nor activates) the templates of "Spot 2".
    void templatesOfOneModel()
    {
        add("Tovrek_Spot_Show.json");
        add("Tovrek_Spot 2_Show.json");
        add("Tovrek_Spot_Factory Default.json");
        add("Tovrek_Spot 2_Factory Default.json");
        add("Other_Spot_Show.json");
        RDM_FixtureTemplateModel table(nullptr);
        table.onNewFixtureParametersReceived(tplListRow("Tovrek", "Spot", 1));
        table.onNewFixtureParametersReceived(tplListRow("Tovrek", "Spot 2", 2, false));
        table.checkForTemplatesListAndUpdate();
        QCOMPARE(table.getAvailableTemplatesNameListOfFixtureModel("Spot", false, 0),
                 QStringList({"Factory Default", "Spot - Show"}));
        QCOMPARE(table.getAvailableTemplatesNameListOfFixtureModel("Spot", true, 0), QStringList({"Spot - Show"}));
        // Without factory-default support it is not offered.
        QCOMPARE(table.getAvailableTemplatesNameListOfFixtureModel("Spot 2", false, 1),
                 QStringList({"Spot 2 - Show"}));
        const QStringList names = table.getLists();
        table.valueChanged(0, 0, true);
        QList<bool> expected;
        for (const QString &name : names)
            expected.append(name == "Spot - Show");
        // Two "Spot - Show" entries exist (Tovrek and Other); only Tovrek's is active.
        QCOMPARE(table.getActiveTemplatesList().count(true), 1);
        const int active = table.getActiveTemplatesList().indexOf(true);
        QCOMPARE(table.templateList().at(active).manufacturer, QString("Tovrek"));
        QCOMPARE(table.templateList().at(active).model, QString("Spot"));
        table.uncheckAllFixtures();
        QCOMPARE(table.getActiveTemplatesList().count(true), names.size());
    }

    // Models reported with "_": their templates are listed (once such a fixture is in
    // the table), activated and offered for that model only, never for a model whose
    // name is the start of theirs.
    void templatesOfModelsHoldingUnderscores()
    {
        add("Tovrek_Beam_1_Night.json");
        add("Tovrek_Beam_1_Factory Default.json");
        add("Tovrek_Beam_Day.JSON");
        add("Tovrek_Beam_Factory Default.json");
        RDM_FixtureTemplateModel table(nullptr);
        table.checkForTemplatesListAndUpdate();
        QCOMPARE(table.getLists(), QStringList({"Beam - Day"}));
        table.onNewFixtureParametersReceived(tplListRow("Tovrek", "Beam", 1));
        table.onNewFixtureParametersReceived(tplListRow("Tovrek", "Beam_1", 2));
        table.checkForTemplatesListAndUpdate();
        QCOMPARE(table.getLists(), QStringList({"Beam - Day", "Beam_1 - Night"}));
        QCOMPARE(table.getAvailableTemplatesNameListOfFixtureModel("Beam", false, 0),
                 QStringList({"Factory Default", "Beam - Day"}));
        QCOMPARE(table.getAvailableTemplatesNameListOfFixtureModel("Beam_1", false, 1),
                 QStringList({"Factory Default", "Beam_1 - Night"}));
        table.valueChanged(1, 0, true);
        QCOMPARE(table.getActiveTemplatesList(), QList<bool>({false, true}));
        table.selectTemplate(false, false, 1);
        QCOMPARE(table.getSelectedTemplateFileName(), QString("Tovrek_Beam_1_Night.json"));
        // The fixtures leaving the table do not drop a listed template.
        table.onRemoveAllFixture();
        table.checkForTemplatesListAndUpdate();
        QCOMPARE(table.getLists().size(), 2);
    }

    void selectedFileNameForApply()
    {
        add("Tovrek_Spot_Show.json");
        RDM_FixtureTemplateModel table(nullptr);
        table.checkForTemplatesListAndUpdate();
        QCOMPARE(table.getSelectedTemplateFileName(), QString());
        table.selectTemplate(false, false, 0);
        QCOMPARE(table.getSelectedTemplateFileName(), QString("Tovrek_Spot_Show.json"));
    }
};

QTEST_MAIN(TestTemplateList)
#include "tst_TemplateList.moc"
