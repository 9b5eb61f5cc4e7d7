#include <QtTest>

#include <QDesktopServices>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickView>
#include <QSettings>
#include <QTemporaryDir>

#include "LogMacros.h"
#include "TestEnvironment.h"
#include "platform/ApplicationFolder.h"
#include "utility/QVSettings.h"
#include "utility/Utils.h"

namespace {
void writeFile(const QString &path, const QByteArray &contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(contents);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const char *const pageFiles[] = {"Firmware Update", "Stand-Alone", "Cloud Synchronization",
                                 "Connection Settings", "Orbanis Cable", "PartsFinder"};
} // namespace

// Catches what the desktop would be asked to open.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened.append(url); }
};

class TestUtils : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    UrlCatcher m_catcher;
    QString m_log;
    // Built-in credentials of the same users and passwords as the program's, cheap to
    // check: the matching rules are the same, and the rows that name the program's own
    // rules check its built-in hashes and its floor of iterations.
    static constexpr int CheapIterations = 1000;
    const Utils::AdminCredentialRules m_cheapRules{
        Utils::makeAdminCredential("Tier7Keeper", "CrispOrange7391", CheapIterations),
        Utils::makeAdminCredential("Rank4Warden", "Harbour#Lantern", CheapIterations), CheapIterations};

private slots:
    void initTestCase()
    {
        Logger::instance()->initialize(1, {{"LogStoragePath", TestEnvironment::programData() + "/RQLogger"},
                                           {"LogFileName", "/Logs/TovrekLog"},
                                           {"MaxFileSize", "4"},
                                           {"MaxFiles", "3"},
                                           {"AppLogInfo", "TovrekLogger"}});
        QVERIFY(Logger::instance()->backend());
        m_log = Logger::instance()->backend()->currentLogFilePath();
        QVERIFY(m_dir.isValid());
        ApplicationFolder::setOverride(m_dir.path());
        for (int page = 0; page < 6; ++page) {
            if (page == 4)
                continue; // "Orbanis Cable.md" is missing on purpose
            writeFile(m_dir.filePath(QStringLiteral("Instructions/%1.md").arg(QLatin1String(pageFiles[page]))),
                      "# Page " + QByteArray::number(page) + "\nGröße ✓\n");
        }
        for (const char *scheme : {"https", "http", "about", "file", "ftp", "javascript", "mailto"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), &m_catcher, "open");
    }

    void cleanupTestCase()
    {
        for (const char *scheme : {"https", "http", "about", "file", "ftp", "javascript", "mailto"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
        ApplicationFolder::setOverride(QString());
    }

    void instructionPageFiles()
    {
        Utils utils;
        QStringList expected;
        for (const char *name : pageFiles)
            expected.append(m_dir.path() + QStringLiteral("/Instructions/%1.md").arg(QLatin1String(name)));
        QCOMPARE(utils.instructionPages(), expected);
        QQmlEngine engine;
        QCOMPARE(Utils(engine.rootContext()).instructionPages(), expected);
    }

    void instructionPage_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("text");
        for (int page : {0, 1, 2, 3, 5})
            QTest::addRow("page %d", page) << page << QStringLiteral("# Page %1\nGröße ✓\n\n").arg(page);
        QTest::newRow("one past the end") << 6 << "Error setting instruction file 6 : 6";
        QTest::newRow("negative") << -1 << "Error setting instruction file -1 : 6";
        QTest::newRow("missing file")
            << 4
            << "Error reading instruction " + m_dir.path() + "/Instructions/Orbanis Cable.md\nNo such file or directory";
    }
    void instructionPage()
    {
        QFETCH(int, page);
        QFETCH(QString, text);
        Utils utils;
        QSignalSpy changed(&utils, &Utils::instructionTextChanged);
        utils.setInstructionPage(page);
        QCOMPARE(utils.instructionText(), text);
        QCOMPARE(utils.property("instructionText").toString(), text);
        QCOMPARE(changed.count(), 1);
    }

    void shippedPagesBesideTheProgram()
    {
        ApplicationFolder::setOverride(QString());
        QCOMPARE(ApplicationFolder::path(), QCoreApplication::applicationDirPath());
        // The build puts the pages beside the orbanis program.
        ApplicationFolder::setOverride(QStringLiteral(ORBANIS_BINARY_DIR "/app"));
        Utils utils;
        for (int page = 0; page < 6; ++page) {
            utils.setInstructionPage(page);
            QVERIFY2(utils.instructionText().startsWith("# "), qPrintable(utils.instructionText()));
        }
        QVERIFY(utils.releaseNotesDisplay().startsWith("# Orbanis"));
        ApplicationFolder::setOverride(m_dir.path());
    }

    void releaseNotes()
    {
        Utils utils;
        QSignalSpy changed(&utils, &Utils::instructionTextChanged);
        QCOMPARE(utils.releaseNotesDisplay(),
                 "Error reading release notes " + m_dir.path() + "/ReleaseNotes/ReleaseNotes.md\nNo such file or directory");
        writeFile(m_dir.filePath("ReleaseNotes/ReleaseNotes.md"), "## 2.2.2\n- Fixes ✓");
        QCOMPARE(utils.releaseNotesDisplay(), QStringLiteral("## 2.2.2\n- Fixes ✓"));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(utils.instructionText(), QString());
    }

    void fromUserInput_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QUrl>("url");
        QTest::newRow("empty") << "" << QUrl("about:blank");
        QTest::newRow("host only") << "example.com" << QUrl("http://example.com");
        QTest::newRow("full https") << "https://example.com/a?b=1" << QUrl("https://example.com/a?b=1");
        QTest::newRow("no valid url") << "%%%" << QUrl("about:blank");
        QTest::newRow("blank") << " " << QUrl("about:blank");
    }
    void fromUserInput()
    {
        QFETCH(QString, text);
        QFETCH(QUrl, url);
        QCOMPARE(Utils().fromUserInput(text), url);
    }

    void openUrl_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<QUrl>>("opened");
        QTest::newRow("empty opens about:blank") << "" << QList<QUrl>{QUrl("about:blank")};
        QTest::newRow("https") << "https://support.example.com/help"
                               << QList<QUrl>{QUrl("https://support.example.com/help")};
        QTest::newRow("https, tolerant") << "https://example.com/a b"
                                         << QList<QUrl>{QUrl("https://example.com/a%20b")};
        QTest::newRow("upper-case scheme") << "HTTPS://example.com/" << QList<QUrl>{QUrl("https://example.com/")};
        QTest::newRow("plain http refused") << "http://example.com/Setup.exe" << QList<QUrl>{};
        QTest::newRow("file refused") << "file:///usr/bin/xterm" << QList<QUrl>{};
        QTest::newRow("script refused") << "javascript:alert(1)" << QList<QUrl>{};
        QTest::newRow("ftp refused") << "ftp://example.com/x" << QList<QUrl>{};
        QTest::newRow("https without host refused") << "https:///etc/passwd" << QList<QUrl>{};
        QTest::newRow("no scheme refused") << "example.com/download" << QList<QUrl>{};
    }
    void openUrl()
    {
        QFETCH(QString, text);
        QFETCH(QList<QUrl>, opened);
        m_catcher.opened.clear();
        const qint64 logStart = QFileInfo(m_log).size();
        // what the page tells the user from: whether anything took the address
        QCOMPARE(Utils().openUrl(text), !opened.isEmpty());
        QCOMPARE(m_catcher.opened, opened);
        const bool refusalLogged = readFile(m_log).mid(logStart).contains("Refused to open a URL that is not https: "
                                                                           + text.toUtf8());
        QCOMPARE(refusalLogged, opened.isEmpty());
    }

    void splashPercentage()
    {
        Utils utils;
        QSignalSpy changed(&utils, &Utils::splashPercentageChanged);
        QCOMPARE(utils.splashPercentage(), 0);
        utils.setSplashProgress(0);
        QCOMPARE(changed.count(), 0);
        const QList<int> reports{5, 5, 10, 20, 20, 20, 90, 100, 100};
        QList<int> seen;
        connect(&utils, &Utils::splashPercentageChanged, this,
                [&] { seen.append(utils.property("splashPercentage").toInt()); });
        for (int percent : reports)
            utils.setSplashProgress(percent);
        QCOMPARE(seen, (QList<int>{5, 10, 20, 90, 100}));
        QCOMPARE(changed.count(), 5);
    }

    void dialogSize_data()
    {
        QTest::addColumn<qreal>("dpiX");
        QTest::addColumn<qreal>("dpiY");
        QTest::addColumn<QSize>("size");
        QTest::newRow("96 dpi") << qreal(96) << qreal(96) << QSize(400, 250);
        QTest::newRow("144 dpi") << qreal(144) << qreal(144) << QSize(600, 375);
        QTest::newRow("truncated, per axis") << qreal(97) << qreal(120) << QSize(404, 312);
    }
    void dialogSize()
    {
        QFETCH(qreal, dpiX);
        QFETCH(qreal, dpiY);
        QFETCH(QSize, size);
        QCOMPARE(Utils::initialCloudSyncDialogSize(dpiX, dpiY), size);
    }

    void firstStartDialog()
    {
        QQmlEngine engine;
        QObject syncWithCloud;
        const QStringList copied{"screenDpiX", "screenDpiY", "syncWithCloud", "utils", "Settings",
                                 "Controller", "PF_Controller", "RDM_ConfigureObj", "RDM_ControllerObj"};
        for (const QString &name : copied)
            engine.rootContext()->setContextProperty(name, QVariant::fromValue(name + " value"));
        engine.rootContext()->setContextProperty("syncWithCloud", &syncWithCloud);
        engine.rootContext()->setContextProperty("TovrekLogger", QStringLiteral("not for the dialog"));

        Utils utils(engine.rootContext());
        QSignalSpy closed(&utils, &Utils::initialCloudSyncDialogClosed);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(".*TovrekCloudSync_IntialLaunchPopup.qml.*"));
        utils.showInitialCloudSyncDialog();
        QPointer<QQuickView> view = utils.initialCloudSyncDialog();
        QVERIFY(view);
        QVERIFY(view->isVisible());
        QCOMPARE(view->source(), QUrl("qrc:/qml/Views/Popups/TovrekCloudSync_IntialLaunchPopup.qml"));
        QCOMPARE(view->flags() & (Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
                 Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        QCOMPARE(view->modality(), Qt::ApplicationModal);
        QCOMPARE(view->resizeMode(), QQuickView::SizeRootObjectToView);
        const QScreen *screen = QGuiApplication::primaryScreen();
        QCOMPARE(view->size(),
                 Utils::initialCloudSyncDialogSize(screen->logicalDotsPerInchX(), screen->logicalDotsPerInchY()));
        QVERIFY(view->engine()->importPathList().contains("qrc:/qml"));
        for (const QString &name : copied) {
            if (name != "syncWithCloud")
                QCOMPARE(view->rootContext()->contextProperty(name).toString(), name + " value");
        }
        QCOMPARE(view->rootContext()->contextProperty("syncWithCloud").value<QObject *>(), &syncWithCloud);
        QVERIFY(!view->rootContext()->contextProperty("TovrekLogger").isValid());

        // Showing again keeps the one window.
        utils.showInitialCloudSyncDialog();
        QCOMPARE(utils.initialCloudSyncDialog(), view.data());

        utils.closeInitialCloudSyncDialog();
        QCOMPARE(closed.count(), 1);
        QVERIFY(!utils.initialCloudSyncDialog());
        QTRY_VERIFY(view.isNull());
        utils.closeInitialCloudSyncDialog();
        QCOMPARE(closed.count(), 1);
    }

    // The stored credential values; a null text leaves the key absent (the
    // built-in default applies).
    void adminCredentials_data()
    {
        QTest::addColumn<bool>("programRules");
        QTest::addColumn<QString>("lowSetting");
        QTest::addColumn<QString>("highSetting");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("level");

        const QString absent;
        const QString alice = Utils::makeAdminCredential("alice", "correct horse", CheapIterations);
        // The program's own built-in hashes and floor of iterations.
        QTest::newRow("default low") << true << absent << absent << "Tier7Keeper" << "CrispOrange7391" << "Low";
        QTest::newRow("default high") << true << absent << absent << "Rank4Warden" << "Harbour#Lantern" << "High";
        QTest::newRow("other level's password") << true << absent << absent << "Rank4Warden" << "CrispOrange7391" << "";
        QTest::newRow("too few iterations") << true << Utils::makeAdminCredential("alice", "correct horse", 1000) << absent
                                            << "alice" << "correct horse" << "";
        // The matching rules, over cheap credentials.
        QTest::newRow("password with a trailing blank") << false << absent << absent << "Rank4Warden" << "Harbour#Lantern " << "";
        QTest::newRow("user with a trailing blank") << false << absent << absent << "Rank4Warden " << "Harbour#Lantern" << "";
        QTest::newRow("user differs in case") << false << absent << absent << "tier7keeper" << "CrispOrange7391" << "";
        QTest::newRow("empty") << false << absent << absent << "" << "" << "";
        QTest::newRow("changed low") << false << alice << absent << "alice" << "correct horse" << "Low";
        QTest::newRow("changed low, old default") << false << alice << absent << "Tier7Keeper" << "CrispOrange7391" << "";
        QTest::newRow("changed low, high default kept") << false << alice << absent << "Rank4Warden" << "Harbour#Lantern" << "High";
        QTest::newRow("changed high") << false << absent << Utils::makeAdminCredential("boss", "pw", CheapIterations) << "boss" << "pw" << "High";
        // A damaged value locks its level rather than bringing back the default.
        QTest::newRow("malformed: text") << false << "garbage" << absent << "Tier7Keeper" << "CrispOrange7391" << "";
        QTest::newRow("malformed: empty") << false << "" << absent << "Tier7Keeper" << "CrispOrange7391" << "";
        QString cut = alice;
        cut.chop(2);
        QTest::newRow("malformed: short hash") << false << cut << absent << "alice" << "correct horse" << "";
        QString notHex = alice;
        notHex[notHex.size() - 1] = QLatin1Char('z');
        QTest::newRow("malformed: not hex") << false << notHex << absent << "alice" << "correct horse" << "";
        QTest::newRow("fewer iterations than the floor") << false << Utils::makeAdminCredential("alice", "correct horse", CheapIterations - 1)
                                                         << absent << "alice" << "correct horse" << "";
        QStringList huge = alice.split(':');
        huge[2] = "2000000000";
        QTest::newRow("too many iterations") << false << huge.join(':') << absent << "alice" << "correct horse" << "";
        QStringList extra = alice.split(':');
        extra.append("x");
        QTest::newRow("malformed: five fields") << false << extra.join(':') << absent << "alice" << "correct horse" << "";
    }

    void adminCredentials()
    {
        QFETCH(bool, programRules);
        QFETCH(QString, lowSetting);
        QFETCH(QString, highSetting);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, level);
        QSettings store(QVSettings::OrganisationName, QVSettings::ApplicationName);
        store.remove("Admin");
        if (!lowSetting.isNull())
            store.setValue("Admin/LowCredential", lowSetting);
        if (!highSetting.isNull())
            store.setValue("Admin/HighCredential", highSetting);
        store.sync();
        const auto utils = programRules ? std::make_unique<Utils>() : std::make_unique<Utils>(m_cheapRules);
        QCOMPARE(utils->checkAdminCredentials(user, password), level);
        store.remove("Admin");
    }

    void adminCredentialIsSalted()
    {
        const QString first = Utils::makeAdminCredential("alice", "pw");
        const QString second = Utils::makeAdminCredential("alice", "pw");
        QCOMPARE(first.split(':').size(), 4);
        QCOMPARE(first.split(':').at(2).toInt(), Utils::AdminCredentialIterations);
        QVERIFY(Utils::AdminCredentialIterations >= 100000);
        QVERIFY(first.split(':').at(1) != second.split(':').at(1));
        QVERIFY(first.split(':').at(3) != second.split(':').at(3));
        QVERIFY(Utils::adminCredentialMatches(first, "alice", "pw"));
        QVERIFY(Utils::adminCredentialMatches(second, "alice", "pw"));
    }

    // The built-in passwords exist only as hashes: no resource of the program holds them.
    void noPasswordInResources()
    {
        int files = 0;
        QDirIterator it(":/", QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QByteArray contents = readFile(path);
            ++files;
            for (const char *secret : {"Service-Low-2026", "Service-High-2026"})
                QVERIFY2(!contents.contains(secret), qPrintable(path));
        }
        QVERIFY(QFile::exists(":/other/QuarvoConst.js"));
        QVERIFY(files > 10);
    }

    void firstStartDialogWithoutContext()
    {
        auto engine = std::make_unique<QQmlEngine>();
        engine->rootContext()->setContextProperty("utils", QStringLiteral("gone soon"));
        Utils utils(engine->rootContext());
        engine.reset();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(".*TovrekCloudSync_IntialLaunchPopup.qml.*"));
        utils.showInitialCloudSyncDialog();
        QVERIFY(utils.initialCloudSyncDialog());
        QVERIFY(utils.initialCloudSyncDialog()->isVisible());
        QVERIFY(!utils.initialCloudSyncDialog()->rootContext()->contextProperty("utils").isValid());
        // The destructor takes a dialog still shown with it.
    }
};

QTEST_MAIN(TestUtils)
#include "tst_Utils.moc"
