// Where the show list's export may write: only into a folder the user chose, named by
// an absolute path or file URL. A target that cannot take the files is a failure, and
// whatever stood there stays as it was.
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

#include "standalone/RDM_SelectTableModel.h"
#include "hub/RDM_MetaTypes.h"
#include "utility/DocumentsFolder.h"

// One namespace per test file: the area's test files are compiled together.
namespace tst_ShowListExportTargets {

namespace {
void exportWrite(const QString &path, const QByteArray &bytes)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray exportRead(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

// Every entry below `root`, relative, with a file's bytes: "dir/", "dir/file=bytes".
QStringList exportTree(const QString &root)
{
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        const QString name = QDir(root).relativeFilePath(info.filePath());
        out.append(info.isDir() ? name + '/' : name + '=' + QString::fromUtf8(exportRead(info.filePath())));
    }
    out.sort();
    return out;
}
} // namespace

class TestShowListExportTargets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { RDM_MetaTypes::registerAll(); }
    void init() { QDir(DocumentsFolder::showsFolderPath()).removeRecursively(); }

    // target: the text handed to the export, "@" standing for a fresh temporary
    // folder that is also the working folder; before: what stands there first.
    void refusedTargets_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QStringList>("before");
        QTest::newRow("relative folder") << "out/shows" << QStringList();
        QTest::newRow("bare name") << "shows" << QStringList();
        QTest::newRow("empty") << "" << QStringList();
        QTest::newRow("chosen folder is a file") << "@/chosen" << QStringList({"chosen=mine"});
        QTest::newRow("a show's name is a folder") << "@/out" << QStringList({"out/", "out/A.StandAloneShow/"});
        QTest::newRow("a folder under a file") << "@/chosen/shows" << QStringList({"chosen=mine"});
    }
    void refusedTargets()
    {
        QFETCH(QString, target);
        QFETCH(QStringList, before);
        const QString shows = DocumentsFolder::showsFolder();
        exportWrite(shows + "/A.StandAloneShow", "show a");
        QTemporaryDir work;
        QVERIFY(work.isValid());
        for (const QString &entry : before) {
            if (entry.endsWith('/'))
                QVERIFY(QDir().mkpath(work.filePath(entry)));
            else
                exportWrite(work.filePath(entry.section('=', 0, 0)), entry.section('=', 1).toUtf8());
        }
        const QString cwd = QDir::currentPath();
        QVERIFY(QDir::setCurrent(work.path()));

        RDM_SelectTableModel table(nullptr, nullptr);
        table.checkForShowListAndUpdate();
        QVERIFY(table.selectShow(false, false, 0));
        target.replace('@', work.path());
        const int result = table.exportSelectedShow(target, true);
        const QStringList after = exportTree(work.path());
        QDir::setCurrent(cwd);

        QCOMPARE(result, 0);
        QCOMPARE(after, before);
        QCOMPARE(exportRead(shows + "/A.StandAloneShow"), QByteArray("show a"));
    }

    // A target that runs out of room while the show is copied (a full disk, made here
    // with a file size limit): the export says it failed, and the show of that name
    // already there stays whole, as does the show itself.
    void fullTargetKeepsWhatWasThere()
    {
        const QString shows = DocumentsFolder::showsFolder();
        const QByteArray show(5000, 'x');
        exportWrite(shows + "/A.StandAloneShow", show);
        QTemporaryDir work;
        QVERIFY(work.isValid());
        exportWrite(work.filePath("out/A.StandAloneShow"), "earlier");
        RDM_SelectTableModel table(nullptr, nullptr);
        table.checkForShowListAndUpdate();
        QVERIFY(table.selectShow(false, false, 0));

        struct rlimit saved {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        small.rlim_cur = 100;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const int result = table.exportSelectedShow(work.filePath("out"), true);
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);

        QCOMPARE(result, 0);
        QCOMPARE(exportTree(work.path()), QStringList({"out/", "out/A.StandAloneShow=earlier"}));
        QCOMPARE(exportRead(shows + "/A.StandAloneShow"), show);
    }
};

} // namespace tst_ShowListExportTargets

using tst_ShowListExportTargets::TestShowListExportTargets;
QTEST_GUILESS_MAIN(TestShowListExportTargets)
#include "tst_ShowListExportTargets.moc"
