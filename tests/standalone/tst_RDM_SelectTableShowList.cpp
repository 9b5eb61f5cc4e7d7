#include <QtTest>

#include <thread>

#include "standalone/RDM_SelectTableModel.h"
#include "standalone/StandAlone_ShowFile.h"
#include "hub/RDM_MetaTypes.h"
#include "utility/DocumentsFolder.h"

// The show list of the selection table: what a refresh of the shows folder lists,
// how Ctrl and Shift clicks mark shows, and import, export and delete with file URLs,
// blanks and file names with a further ".".
namespace {
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A show file the reader takes whole, named `name`.
QByteArray show(const char *name)
{
    return StandAlone_ShowFile::build(QString::fromLatin1(name), {}, {});
}

QString url(const QString &path)
{
    return QUrl::fromLocalFile(path).toString();
}

QList<bool> marks(std::initializer_list<int> bits)
{
    QList<bool> out;
    for (int b : bits)
        out.append(b != 0);
    return out;
}
} // namespace

class tst_RDM_SelectTableShowList : public QObject
{
    Q_OBJECT
    QString m_shows;

    // A table listing "A", "B c" and "A.b" (in that order).
    void threeShows(RDM_SelectTableModel &table)
    {
        writeFile(m_shows + "/A.StandAloneShow", "a");
        table.checkForShowListAndUpdate();
        writeFile(m_shows + "/B c.StandAloneShow", "bc");
        table.checkForShowListAndUpdate();
        writeFile(m_shows + "/A.b.StandAloneShow", "ab");
        table.checkForShowListAndUpdate();
        QCOMPARE(table.getLists(), QStringList({"A", "B c", "A.b"}));
    }

private slots:
    void initTestCase()
    {
        RDM_MetaTypes::registerAll();
        m_shows = DocumentsFolder::showsFolderPath();
        QVERIFY(!m_shows.isEmpty());
    }

    void init() { QDir(m_shows).removeRecursively(); }

    void refreshFollowsTheFolder()
    {
        RDM_SelectTableModel table(nullptr, nullptr);
        QSignalSpy restart(&table, &RDM_SelectTableModel::restartTemplateCheckTimer);
        QSignalSpy lists(&table, &RDM_SelectTableModel::getListsChanged);
        table.checkForShowListAndUpdate();
        QCOMPARE(restart.size(), 1);
        QCOMPARE(lists.size(), 0);
        QVERIFY(!QDir(m_shows).exists()); // a refresh makes no folder

        threeShows(table);
        writeFile(m_shows + "/notes.txt", "x");
        QDir().mkpath(m_shows + "/Folder.StandAloneShow");
        table.checkForShowListAndUpdate();
        QCOMPARE(table.showFileNames(), QStringList({"A.StandAloneShow", "B c.StandAloneShow", "A.b.StandAloneShow"}));
        QCOMPARE(table.selectedShow(), marks({0, 0, 0}));

        // Two marked, one removed by hand: the count follows the marks left.
        table.selectShow(false, false, 0);
        table.selectShow(true, false, 1);
        QCOMPARE(table.selectionShowCount(), 2);
        QVERIFY(QFile::remove(m_shows + "/A.StandAloneShow"));
        table.checkForShowListAndUpdate();
        QCOMPARE(table.getLists(), QStringList({"B c", "A.b"}));
        QCOMPARE(table.selectedShow(), marks({1, 0}));
        QCOMPARE(table.selectionShowCount(), 1);
        QCOMPARE(table.getSelectedShow(), QStringLiteral("B c"));
        QCOMPARE(restart.size(), 6);

        // The whole folder renamed or removed by another program: none of its shows is
        // listed or marked any more (a delete of one would fail, a load find nothing).
        QVERIFY(QDir(m_shows).removeRecursively());
        table.checkForShowListAndUpdate();
        QCOMPARE(table.getLists(), QStringList());
        QCOMPARE(table.selectionShowCount(), 0);
        QCOMPARE(table.getSelectedShow(), QString());
        QVERIFY(!QDir(m_shows).exists()); // still no folder made by a refresh
    }

    // A refresh over a folder of many shows (some with odd characters in their names):
    // the page reads the whole list on every list notice, so one refresh tells it once;
    // the shows left keep their order and marks, the new ones follow, and the last
    // clicked show stays the last clicked (a plain click on it unmarks it).
    void oneNoticePerRefresh_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<QString>("gone"); // none, even (every other), all
        QTest::addColumn<int>("added");
        QTest::addColumn<int>("listNotices");
        QTest::addColumn<int>("selectionNotices");
        QTest::newRow("first listing") << 0 << "none" << 60 << 1 << 0;
        QTest::newRow("nothing changed") << 60 << "none" << 0 << 0 << 0;
        QTest::newRow("new ones only") << 60 << "none" << 30 << 1 << 0;
        QTest::newRow("every other gone") << 60 << "even" << 0 << 1 << 1;
        QTest::newRow("every other gone, new ones too") << 60 << "even" << 30 << 1 << 1;
        QTest::newRow("all gone") << 60 << "all" << 0 << 1 << 1;
    }

    void oneNoticePerRefresh()
    {
        QFETCH(int, before);
        QFETCH(QString, gone);
        QFETCH(int, added);
        QFETCH(int, listNotices);
        QFETCH(int, selectionNotices);
        const QStringList odd = {"Ünïcødé", "a*b?[c]", "tab\there", "new\nline", "100%", "#;&'\"", " blank",
                                 "back\\slash", "日本"};
        const auto fileOf = [&odd](int i) {
            const QString stem = i % 5 == 4 ? odd.at((i / 5) % odd.size()) + QString::number(i)
                                            : QStringLiteral("Show %1").arg(i);
            return stem + QStringLiteral(".StandAloneShow");
        };
        RDM_SelectTableModel table(nullptr, nullptr);
        for (int i = 0; i < before; ++i)
            writeFile(m_shows + '/' + fileOf(i), "s");
        table.checkForShowListAndUpdate();
        const QStringList first = table.showFileNames();
        QCOMPARE(first.size(), before);
        // Marked: 7, 20, 3 and 11, clicked last; 20 is among the even ones.
        const QList<int> marked = {7, 20, 3, 11};
        QSet<QString> markedFiles;
        if (before > 0) {
            for (int n : marked) {
                QVERIFY(table.selectShow(n != marked.first(), false, int(first.indexOf(fileOf(n)))));
                markedFiles.insert(fileOf(n));
            }
            QCOMPARE(table.selectionShowCount(), 4);
        }

        QStringList left;
        for (int i = 0; i < before; ++i) {
            if (gone == "all" || (gone == "even" && i % 2 == 0))
                QVERIFY(QFile::remove(m_shows + '/' + fileOf(i)));
        }
        for (const QString &file : first) {
            if (QFile::exists(m_shows + '/' + file))
                left.append(file);
        }
        QSet<QString> fresh;
        for (int i = 1000; i < 1000 + added; ++i) {
            writeFile(m_shows + '/' + fileOf(i), "n");
            fresh.insert(fileOf(i));
        }
        QSignalSpy lists(&table, &RDM_SelectTableModel::getListsChanged);
        QSignalSpy selection(&table, &RDM_SelectTableModel::selectionChanged);
        table.checkForShowListAndUpdate();
        QCOMPARE(lists.size(), listNotices);
        QCOMPARE(selection.size(), selectionNotices);

        const QStringList now = table.showFileNames();
        QCOMPARE(now.mid(0, left.size()), left);
        const QStringList tail = now.mid(left.size());
        QCOMPARE(QSet<QString>(tail.cbegin(), tail.cend()), fresh);
        QCOMPARE(tail.size(), added);
        QStringList names;
        QList<bool> marks;
        for (const QString &file : now) {
            names.append(file.chopped(int(qstrlen(".StandAloneShow"))));
            marks.append(markedFiles.contains(file));
        }
        QCOMPARE(table.getLists(), names);
        QCOMPARE(table.selectedShow(), marks);
        QCOMPARE(table.selectionShowCount(), int(marks.count(true)));
        const int lastRow = int(now.indexOf(fileOf(marked.last())));
        if (lastRow >= 0)
            QVERIFY(!table.selectShow(false, false, lastRow));
    }

    void clicks_data()
    {
        QTest::addColumn<QString>("clicks"); // p plain, c Ctrl, s Shift, then the row; d Escape
        QTest::addColumn<QList<bool>>("marked");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<bool>("lastResult");
        QTest::newRow("plain selects") << QString("p0") << marks({1, 0, 0}) << 1 << QString("A") << true;
        QTest::newRow("plain again deselects") << QString("p0 p0") << marks({0, 0, 0}) << 0 << QString("") << false;
        QTest::newRow("plain on another") << QString("p0 p1") << marks({0, 1, 0}) << 1 << QString("B c") << true;
        QTest::newRow("ctrl adds") << QString("p0 c1") << marks({1, 1, 0}) << 2 << QString("") << true;
        QTest::newRow("ctrl toggles back") << QString("p0 c1 c1") << marks({1, 0, 0}) << 1 << QString("A") << false;
        QTest::newRow("shift on a marked row counts it once") << QString("p0 s0") << marks({1, 0, 0}) << 1 << QString("A") << true;
        QTest::newRow("shift range") << QString("p0 s1 s2") << marks({1, 1, 1}) << 3 << QString("") << true;
        QTest::newRow("outside") << QString("p0 c3") << marks({1, 0, 0}) << 1 << QString("A") << false;
        // After Escape cleared the marks, the show clicked last is marked again by the
        // next click (it did nothing before), and unmarked by the one after.
        QTest::newRow("plain after Escape") << QString("p0 d p0") << marks({1, 0, 0}) << 1 << QString("A") << true;
        QTest::newRow("plain twice after Escape") << QString("p0 d p0 p0") << marks({0, 0, 0}) << 0 << QString("")
                                                  << false;
        QTest::newRow("ctrl after Escape") << QString("p0 c1 d c1") << marks({0, 1, 0}) << 1 << QString("B c")
                                           << true;
    }

    void clicks()
    {
        QFETCH(QString, clicks);
        QFETCH(QList<bool>, marked);
        QFETCH(int, count);
        QFETCH(QString, selected);
        QFETCH(bool, lastResult);
        RDM_SelectTableModel table(nullptr, nullptr);
        threeShows(table);
        bool result = false;
        for (const QString &click : clicks.split(' ')) {
            if (click == QLatin1String("d"))
                table.deselectAllShow();
            else
                result = table.selectShow(click[0] == 'c', click[0] == 's', click.mid(1).toInt());
        }
        QCOMPARE(result, lastResult);
        QCOMPARE(table.selectedShow(), marked);
        QCOMPARE(table.selectionShowCount(), count);
        QCOMPARE(table.getSelectedShow(), selected);
        table.deselectAllShow();
        QCOMPARE(table.selectionShowCount(), 0);
        QCOMPARE(table.getSelectedShow(), QString());
    }

    // "A.b.StandAloneShow" shows as "A.b", the name it was saved under, beside "A",
    // and every operation reaches its own file.
    void secondDotKeepsItsNameAndFile()
    {
        RDM_SelectTableModel table(nullptr, nullptr);
        threeShows(table);
        table.selectShow(false, false, 2);
        QCOMPARE(table.getSelectedShow(), QStringLiteral("A.b"));
        QCOMPARE(table.selectedShowFile(), QStringLiteral("A.b.StandAloneShow"));

        QTemporaryDir out;
        QCOMPARE(table.exportSelectedShow(url(out.path())), 1);
        QCOMPARE(readFile(out.filePath("A.b.StandAloneShow")), QByteArray("ab"));
        QVERIFY(!QFile::exists(out.filePath("A.StandAloneShow")));

        QCOMPARE(table.deleteSelectedShow(0), 2);
        QCOMPARE(table.deleteSelectedShow(3), 0);
        QCOMPARE(table.deleteSelectedShow(2), 1);
        QVERIFY(!QFile::exists(m_shows + "/A.b.StandAloneShow"));
        QCOMPARE(readFile(m_shows + "/A.StandAloneShow"), QByteArray("a"));
        QCOMPARE(table.getLists(), QStringList({"A", "B c"}));
        QCOMPARE(table.selectionShowCount(), 0);
        QCOMPARE(table.getSelectedShow(), QString());
    }

    // Deleting the marked shows of a long list is one pass with one notice of each
    // kind: the page reads the whole list on every notice. A show whose file cannot
    // be deleted (here a folder took its name) is named and stays, marked; the other
    // marked ones go, the unmarked ones stay in their order.
    void deleteMarkedShowsInOnePass_data()
    {
        QTest::addColumn<int>("shows");
        QTest::addColumn<QList<int>>("stuck");
        QTest::newRow("300 marked, all deleted") << 300 << QList<int>{};
        QTest::newRow("300 marked, two stuck") << 300 << QList<int>{4, 299};
        QTest::newRow("one marked, stuck") << 1 << QList<int>{0};
    }
    void deleteMarkedShowsInOnePass()
    {
        QFETCH(int, shows);
        QFETCH(QList<int>, stuck);
        const auto nameOf = [](int i) { return QStringLiteral("Show %1").arg(i, 3, 10, QLatin1Char('0')); };
        RDM_SelectTableModel table(nullptr, nullptr);
        // Every show and ten unmarked ones after them.
        for (int i = 0; i < shows + 10; ++i)
            writeFile(m_shows + '/' + nameOf(i) + ".StandAloneShow", "s");
        table.checkForShowListAndUpdate();
        QCOMPARE(table.getLists().size(), shows + 10);
        QStringList marked;
        QStringList unmarked;
        const QStringList listed = table.getLists();
        for (int row = 0; row < table.getLists().size(); ++row) {
            const QString name = table.getLists().at(row);
            if (name.mid(5).toInt() < shows) {
                QVERIFY(table.selectShow(true, false, row));
                marked.append(name);
            } else {
                unmarked.append(name);
            }
        }
        QStringList stuckNames;
        for (int i : stuck) {
            const QString file = m_shows + '/' + nameOf(i) + ".StandAloneShow";
            QVERIFY(QFile::remove(file));
            QVERIFY(QDir().mkpath(file + "/inside"));
            stuckNames.append(nameOf(i));
        }
        QSignalSpy lists(&table, &RDM_SelectTableModel::getListsChanged);
        QSignalSpy selection(&table, &RDM_SelectTableModel::selectionChanged);
        const QStringList failed = table.deleteSelectedShows();
        QCOMPARE(lists.size(), stuck.size() == marked.size() ? 0 : 1);
        QCOMPARE(selection.size(), stuck.size() == marked.size() ? 0 : 1);
        QStringList failedSorted = failed;
        failedSorted.sort();
        QCOMPARE(failedSorted, stuckNames);
        for (const QString &name : std::as_const(marked))
            QCOMPARE(QFileInfo::exists(m_shows + '/' + name + ".StandAloneShow"), stuckNames.contains(name));
        // The stuck and the unmarked ones keep their order; only the stuck stay marked.
        QStringList order;
        QList<bool> marks;
        for (const QString &name : listed) {
            if (unmarked.contains(name) || stuckNames.contains(name)) {
                order.append(name);
                marks.append(stuckNames.contains(name));
            }
        }
        QCOMPARE(table.getLists(), order);
        QCOMPARE(table.selectedShow(), marks);
        QCOMPARE(table.selectionShowCount(), int(stuck.size()));
        QCOMPARE(table.getSelectedShow(), stuck.size() == 1 ? stuckNames.first() : QString());
    }

    // The list shows the name a show was saved under, whatever "." it holds; the
    // suffix goes whatever its case (the folder is listed without regard to case), and
    // loading reaches that show's own file.
    void listedNameIsTheSavedName_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("listed");
        QTest::newRow("plain") << QString("Club.StandAloneShow") << QString("Club");
        QTest::newRow("second dot") << QString("Club.v2.StandAloneShow") << QString("Club.v2");
        QTest::newRow("dots and blanks") << QString("Rig 1.2.3 final.StandAloneShow") << QString("Rig 1.2.3 final");
        QTest::newRow("suffix in other case") << QString("Old.v1.standaloneshow") << QString("Old.v1");
    }

    void listedNameIsTheSavedName()
    {
        QFETCH(QString, file);
        QFETCH(QString, listed);
        RDM_SelectTableModel table(nullptr, nullptr);
        // A shorter show of the same stem beside it must not be the one reached.
        writeFile(m_shows + "/Club.StandAloneShow",
                  StandAlone_ShowFile::build(QStringLiteral("stem"), {}, {}));
        writeFile(m_shows + "/" + file, StandAlone_ShowFile::build(QStringLiteral("own"), {}, {}));
        table.checkForShowListAndUpdate();
        const int row = int(table.showFileNames().indexOf(file));
        QVERIFY(row >= 0);
        QCOMPARE(table.getLists().at(row), listed);
        QVERIFY(table.selectShow(false, false, row));
        QCOMPARE(table.getSelectedShow(), listed);
        QCOMPARE(table.selectedShowFile(), file);
        QVERIFY(table.readShowFile(table.selectedShowFile()));
        QCOMPARE(table.loadedShowName(), QStringLiteral("own"));
    }

    void importWithUrls()
    {
        RDM_SelectTableModel table(nullptr, nullptr);
        QTemporaryDir in;
        const QString source = in.filePath("My Show.StandAloneShow");
        writeFile(source, show("new"));
        QCOMPARE(table.importSelectedShow({url(source)}), 1);
        QCOMPARE(readFile(m_shows + "/My Show.StandAloneShow"), show("new"));

        writeFile(source, show("newer"));
        QCOMPARE(table.importSelectedShow({url(source)}), 2);
        QCOMPARE(table.getPrevIgnoreList(), QStringList{url(source)});
        QCOMPARE(readFile(m_shows + "/My Show.StandAloneShow"), show("new"));
        QCOMPARE(table.importSelectedShow(table.getPrevIgnoreList(), true), 1);
        QCOMPARE(readFile(m_shows + "/My Show.StandAloneShow"), show("newer"));
        QCOMPARE(QDir(m_shows).entryList(QDir::Files | QDir::Hidden), QStringList{"My Show.StandAloneShow"});

        QCOMPARE(table.importSelectedShow({url(in.filePath("missing.StandAloneShow"))}), 0);
        QCOMPARE(table.getFailedImports(), QStringList{"missing.StandAloneShow: the file does not exist"});
        // Each file not imported is named, the others go in.
        writeFile(in.filePath("Fine.StandAloneShow"), show("f"));
        QCOMPARE(table.importSelectedShow({url(in.filePath("gone.StandAloneShow")), url(in.filePath("Fine.StandAloneShow")),
                                           QStringLiteral("relative.StandAloneShow")}),
                 0);
        QCOMPARE(table.getFailedImports(), (QStringList{"gone.StandAloneShow: the file does not exist",
                                                        "relative.StandAloneShow: not a full file path"}));
        QCOMPARE(readFile(m_shows + "/Fine.StandAloneShow"), show("f"));
        QVERIFY(QFile::remove(m_shows + "/Fine.StandAloneShow"));
        QCOMPARE(table.importSelectedShow(QStringList()), 2);
        // A plain path is taken as it is.
        writeFile(in.filePath("Plain.StandAloneShow"), show("p"));
        QCOMPARE(table.importSelectedShow({in.filePath("Plain.StandAloneShow")}), 1);
        table.checkForShowListAndUpdate();
        QCOMPARE(table.getLists().size(), 2);
        // Each chosen file is one entry: a name holding "," imports whole, beside another.
        writeFile(in.filePath("Rig A, Rig B.StandAloneShow"), show("ab"));
        writeFile(in.filePath("Other.StandAloneShow"), show("o"));
        QCOMPARE(table.importSelectedShow({url(in.filePath("Rig A, Rig B.StandAloneShow")),
                                           url(in.filePath("Other.StandAloneShow"))}),
                 1);
        QCOMPARE(readFile(m_shows + "/Rig A, Rig B.StandAloneShow"), show("ab"));
        QCOMPARE(readFile(m_shows + "/Other.StandAloneShow"), show("o"));
    }

    // A file the show reader refuses (damaged, cut short, no show at all, or too
    // large) is not imported: it is named with why, and a show of its name already in
    // the folder stays as it was, also when Replace is asked; the sound files beside it
    // go in.
    void importRefusesWhatCannotBeLoaded_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("why");
        const QByteArray whole = StandAlone_ShowFile::build(QStringLiteral("Kept"), {}, {});
        QTest::newRow("no show file") << QByteArray("not a show") << QStringLiteral("damaged or no show file");
        QTest::newRow("cut short") << whole.left(whole.size() - 1) << QStringLiteral("damaged or no show file");
        QTest::newRow("signature only") << whole.left(19) << QStringLiteral("damaged or no show file");
        QTest::newRow("empty") << QByteArray() << QStringLiteral("empty");
        QTest::newRow("too large") << QByteArray() << QStringLiteral("too large");
    }
    void importRefusesWhatCannotBeLoaded()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, why);
        RDM_SelectTableModel table(nullptr, nullptr);
        QTemporaryDir in;
        const QByteArray own = StandAlone_ShowFile::build(QStringLiteral("Own"), {}, {});
        writeFile(m_shows + "/Show.StandAloneShow", own);
        const QString bad = in.filePath("Show.StandAloneShow");
        writeFile(bad, bytes);
        if (why == QLatin1String("too large")) {
            QFile f(bad);
            QVERIFY(f.resize(StandAlone_ShowFile::kMaxFileBytes + 1)); // sparse: no disk taken
        }
        writeFile(in.filePath("Fine.StandAloneShow"), StandAlone_ShowFile::build(QStringLiteral("Fine"), {}, {}));
        for (bool overwrite : {false, true}) {
            QCOMPARE(table.importSelectedShow({url(bad), url(in.filePath("Fine.StandAloneShow"))}, overwrite), 0);
            QCOMPARE(table.getFailedImports().size(), 1);
            QVERIFY2(table.getFailedImports().first().startsWith(QStringLiteral("Show.StandAloneShow: "))
                         && table.getFailedImports().first().contains(why),
                     qPrintable(table.getFailedImports().join('|')));
            QCOMPARE(table.getPrevIgnoreList(), QStringList());
            QCOMPARE(readFile(m_shows + "/Show.StandAloneShow"), own);
            QVERIFY(QFile::exists(m_shows + "/Fine.StandAloneShow"));
        }
    }

    void exportWithUrls()
    {
        RDM_SelectTableModel table(nullptr, nullptr);
        threeShows(table);
        QTemporaryDir base;
        const QString out = base.filePath("to folder");
        QCOMPARE(table.exportSelectedShow(url(out)), 0); // nothing marked
        table.selectShow(false, false, 0);
        table.selectShow(true, false, 1);
        QCOMPARE(table.exportSelectedShow(url(out)), 1);
        QCOMPARE(readFile(out + "/B c.StandAloneShow"), QByteArray("bc"));
        writeFile(m_shows + "/B c.StandAloneShow", "changed");
        QCOMPARE(table.exportSelectedShow(url(out)), 2);
        QCOMPARE(readFile(out + "/B c.StandAloneShow"), QByteArray("bc"));
        QCOMPARE(table.exportSelectedShow(url(out), true), 1);
        QCOMPARE(readFile(out + "/B c.StandAloneShow"), QByteArray("changed"));
        QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden),
                 QStringList({"A.StandAloneShow", "B c.StandAloneShow"}));
    }

    void selectedShowFromAJob()
    {
        RDM_SelectTableModel table(nullptr, nullptr);
        threeShows(table);
        table.selectShow(false, false, 1);
        QSignalSpy changed(&table, &RDM_SelectTableModel::selectedShowChanged);
        std::thread job([&table] { table.setSelectedShow(-1); });
        job.join();
        QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 1, 10000);
        QCOMPARE(table.getSelectedShow(), QString());
        table.setSelectedShow(2);
        QCOMPARE(table.selectedShowFile(), QStringLiteral("A.b.StandAloneShow"));
        table.setSelectedShow(7);
        QCOMPARE(table.selectedShowFile(), QStringLiteral("A.b.StandAloneShow"));
    }
};

QTEST_GUILESS_MAIN(tst_RDM_SelectTableShowList)
#include "tst_RDM_SelectTableShowList.moc"
