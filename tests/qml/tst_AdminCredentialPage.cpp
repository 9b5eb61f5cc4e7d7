#include <QtTest>

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QSettings>
#include <QSignalSpy>

#include <memory>

#include "QmlPageHost.h"
#include "TestLog.h"
#include "main/AppInitializer.h"
#include "main/Controller.h"
#include "utility/QVSettings.h"
#include "utility/Utils.h"
#include "utility/WindowsLogger.h"

// The real login overlay from the program's resources, offscreen, over the real main
// controller and the real credential check (the built-in default hashes), failing on
// any QML warning.
class TestAdminCredentialPage : public QObject
{
    Q_OBJECT

    QQmlApplicationEngine *m_engine = nullptr;
    std::unique_ptr<Utils> m_utils;
    std::unique_ptr<QObject> m_host;
    QObject *m_page = nullptr;
    QObject *m_cfg = nullptr;

    Controller *controller() { return Controller::getInstance(); }
    QObject *child(const char *name) { return m_page->findChild<QObject *>(QLatin1String(name)); }
    QString text(const char *name) { return child(name)->property("text").toString(); }
    void type(const QString &user, const QString &password)
    {
        child("adminUserName")->setProperty("text", user);
        child("adminPassword")->setProperty("text", password);
    }
    // Presses OK and waits for the application's answer, which the page takes first.
    void acceptAndWait()
    {
        QSignalSpy answered(m_utils.get(), &Utils::adminCredentialsChecked);
        QVERIFY(QMetaObject::invokeMethod(m_page, "accept"));
        QVERIFY(answered.wait(60000));
        QVERIFY(!m_page->property("checking").toBool());
    }
    void signedOut()
    {
        controller()->setAuthenticate(false);
        controller()->setAuthenticateLevel(QString());
    }

private slots:
    void initTestCase()
    {
        for (const QString &folder : AppInitializer::appDataFolders())
            QVERIFY(QDir().mkpath(folder));
        QSettings(QVSettings::OrganisationName, QVSettings::ApplicationName).remove("Admin");
        QmlPageHost::startRecording();
        m_engine = new QQmlApplicationEngine(this);
        WindowsLogger::instance()->initializeLogging(m_engine);
        WindowsLogger::instance()->setLoggerLevel(QStringLiteral("Info"));  // the login's lines are Info
        QVERIFY(!TestLog::start().isEmpty());
        AppInitializer initializer(qobject_cast<QGuiApplication *>(QCoreApplication::instance()), m_engine,
                                   [] { return false; });
        initializer.registerQmlTypes();
        m_engine->addImportPath(QStringLiteral("qrc:/qml"));
        m_utils = std::make_unique<Utils>();
        m_engine->rootContext()->setContextProperty("Controller", controller());
        m_engine->rootContext()->setContextProperty("utils", m_utils.get());
        m_engine->rootContext()->setContextProperty("screenDpiX", 1.0);
        m_engine->rootContext()->setContextProperty("screenDpiY", 1.0);
        QString error;
        m_host = QmlPageHost::create(m_engine, QStringLiteral("Admin_Credential_Page.qml"), &error);
        QVERIFY2(m_host, qPrintable(error));
        QTRY_VERIFY(m_host->property("page").value<QObject *>());
        m_page = m_host->property("page").value<QObject *>();
        m_cfg = m_host->property("cfg").value<QObject *>();
        QVERIFY(QTest::qWaitForWindowExposed(qobject_cast<QWindow *>(m_host.get())));
    }
    void cleanupTestCase()
    {
        m_host.reset();
        QmlPageHost::stopRecording();
        QVERIFY2(QmlPageHost::problems().isEmpty(), qPrintable(QmlPageHost::problems().join('\n')));
    }
    void init() { signedOut(); }
    void cleanup() { QVERIFY2(QmlPageHost::problems().isEmpty(), qPrintable(QmlPageHost::problems().join('\n'))); }

    void pairs_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("level");
        QTest::newRow("high") << "Rank4Warden" << "Harbour#Lantern" << "High";
        QTest::newRow("low") << "Tier7Keeper" << "CrispOrange7391" << "Low";
        QTest::newRow("high name, low password") << "Rank4Warden" << "CrispOrange7391" << "";
        QTest::newRow("trailing blank") << "Tier7Keeper " << "CrispOrange7391" << "";
        QTest::newRow("empty") << "" << "" << "";
    }
    // The level chooses the log line and reaches the controller; a refusal shows the
    // mismatch and keeps the typed texts. No password reaches the log.
    void pairs()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, level);
        QSignalSpy closed(m_cfg, SIGNAL(closePasswordPage()));
        child("adminMessage")->setProperty("visible", false);
        type(user, password);
        const qint64 mark = TestLog::mark();
        acceptAndWait();
        const QByteArray log = TestLog::since(mark);
        QCOMPARE(controller()->authenticate(), !level.isEmpty());
        QCOMPARE(controller()->authenticateLevel(), level);
        if (level.isEmpty()) {
            QVERIFY(child("adminMessage")->property("visible").toBool());
            QCOMPARE(text("adminMessage"), QStringLiteral("Credential Mismatch"));
            QCOMPARE(text("adminUserName"), user);
            QCOMPARE(text("adminPassword"), password);
            QCOMPARE(closed.count(), 0);
        } else {
            QVERIFY(!child("adminMessage")->property("visible").toBool());
            QVERIFY(log.contains(level == "High" ? "Higher level" : "Lower level"));
            QCOMPARE(closed.count(), 1);
            QCOMPARE(text("adminPassword"), QString());  // emptied as the overlay closes
        }
        if (!password.isEmpty())
            QVERIFY2(!log.contains(password.toUtf8()), "the password reached the log");
    }

    // Return in the user name moves to the password; Return there presses OK.
    void returnKeys()
    {
        type("Tier7Keeper", "");
        auto *user = qobject_cast<QQuickItem *>(child("adminUserName"));
        auto *password = qobject_cast<QQuickItem *>(child("adminPassword"));
        user->forceActiveFocus();
        QTRY_VERIFY(user->hasActiveFocus());
        QTest::keyClick(qobject_cast<QWindow *>(m_host.get()), Qt::Key_Return);
        QTRY_VERIFY(password->hasActiveFocus());
        for (const char c : QByteArray("CrispOrange7391"))
            QTest::keyClick(qobject_cast<QWindow *>(m_host.get()), c);
        QTest::keyClick(qobject_cast<QWindow *>(m_host.get()), Qt::Key_Return);
        QTRY_COMPARE(controller()->authenticateLevel(), QStringLiteral("Low"));
        QVERIFY(controller()->authenticate());
    }

    void cancelChangesNothing()
    {
        QSignalSpy closed(m_cfg, SIGNAL(closePasswordPage()));
        type("Rank4Warden", "Harbour#Lantern");
        QMetaObject::invokeMethod(child("adminCancelButton"), "clickedList");
        QCOMPARE(closed.count(), 1);
        QVERIFY(!controller()->authenticate());
        QCOMPARE(controller()->authenticateLevel(), QString());
        QCOMPARE(text("adminPassword"), QString());
    }

    // OK returns at once: the key derivation runs off the GUI thread, the page waits
    // for its answer (a second OK meanwhile is ignored), then signs in. While it waits
    // the user reads that the pair is being checked and OK is not offered; a mismatch
    // then takes the place of that line, and OK comes back.
    void checkOffTheGuiThread()
    {
        type("Rank4Warden", "Harbour#Lantern");
        QSignalSpy answered(m_utils.get(), &Utils::adminCredentialsChecked);
        QVERIFY(QMetaObject::invokeMethod(m_page, "accept"));
        QVERIFY(m_page->property("checking").toBool());
        QVERIFY(child("adminMessage")->property("visible").toBool());
        QCOMPARE(text("adminMessage"), QStringLiteral("Checking the user name and password\u2026"));
        QVERIFY(!child("adminOkButton")->property("enabled").toBool());
        QVERIFY(!controller()->authenticate());
        QVERIFY(QMetaObject::invokeMethod(m_page, "accept"));
        QVERIFY(answered.wait(60000));
        QCOMPARE(controller()->authenticateLevel(), QStringLiteral("High"));
        QVERIFY(!m_page->property("checking").toBool());
        QVERIFY(child("adminOkButton")->property("enabled").toBool());

        signedOut();
        type("Rank4Warden", "wrong");
        QVERIFY(QMetaObject::invokeMethod(m_page, "accept"));
        QCOMPARE(text("adminMessage"), QStringLiteral("Checking the user name and password\u2026"));
        QVERIFY(answered.wait(60000));
        QCoreApplication::processEvents();
        QCOMPARE(text("adminMessage"), QStringLiteral("Credential Mismatch"));
        QVERIFY(child("adminOkButton")->property("enabled").toBool());
    }

    void leftDuringCheck_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("nextTryAtOnce");
        QTest::newRow("Cancel") << "adminCancelButton" << false;
        QTest::newRow("close button") << "adminCloseButton" << false;
        QTest::newRow("Cancel, a wrong pair tried before the answer") << "adminCancelButton" << true;
    }
    // The login left while its check still runs changes nothing: the answer that comes
    // afterwards grants no level, closes nothing and opens no page, nor does it stand
    // for the next try's pair; the next login is checked anew.
    void leftDuringCheck()
    {
        QFETCH(QString, how);
        QFETCH(bool, nextTryAtOnce);
        QSignalSpy closed(m_cfg, SIGNAL(closePasswordPage()));
        QSignalSpy answered(m_utils.get(), &Utils::adminCredentialsChecked);
        type("Rank4Warden", "Harbour#Lantern");
        QVERIFY(QMetaObject::invokeMethod(m_page, "accept"));
        QVERIFY(QMetaObject::invokeMethod(child(qPrintable(how)), "clickedList"));
        QCOMPARE(closed.count(), 1);
        if (nextTryAtOnce) {
            type("Rank4Warden", "wrong");
            QVERIFY(QMetaObject::invokeMethod(m_page, "accept"));
            QTRY_COMPARE_WITH_TIMEOUT(answered.count(), 2, 60000);
            QCoreApplication::processEvents();
            QVERIFY(child("adminMessage")->property("visible").toBool());
        } else {
            QVERIFY(answered.wait(60000));
            QCoreApplication::processEvents();
        }
        QVERIFY(!controller()->authenticate());
        QCOMPARE(controller()->authenticateLevel(), QString());
        QCOMPARE(closed.count(), 1); // not closed again by a sign-in
        QVERIFY(!m_page->property("checking").toBool());

        type("Tier7Keeper", "CrispOrange7391");
        acceptAndWait();
        QCOMPARE(controller()->authenticateLevel(), QStringLiteral("Low"));
    }

    // A mismatch belongs to the try that caused it: the login shown again starts
    // without the line.
    void reopenedWithoutOldMismatch()
    {
        type("Rank4Warden", "wrong");
        acceptAndWait();
        QVERIFY(child("adminMessage")->property("visible").toBool());
        m_page->setProperty("visible", false);
        m_page->setProperty("visible", true);
        QVERIFY(!child("adminMessage")->property("visible").toBool());
        QCOMPARE(text("adminMessage"), QString());
        QVERIFY(!controller()->authenticate());
    }

    // A stored credential replaces the built-in one of its level.
    void storedCredentialWins()
    {
        QSettings store(QVSettings::OrganisationName, QVSettings::ApplicationName);
        store.setValue("Admin/HighCredential", Utils::makeAdminCredential("boss", "pw"));
        store.sync();
        type("Rank4Warden", "Harbour#Lantern");
        acceptAndWait();
        QVERIFY(!controller()->authenticate());
        type("boss", "pw");
        acceptAndWait();
        QCOMPARE(controller()->authenticateLevel(), QStringLiteral("High"));
        store.remove("Admin");
    }
};

QTEST_MAIN(TestAdminCredentialPage)
#include "tst_AdminCredentialPage.moc"
