/*
 * Drives the administration page as a user would, but by calling its QML functions by name and
 * reading back properties of the page, its dialogs and its models. One engine, page and library
 * serve the whole run: initTestCase builds them over three seeded entries, and cleanupTestCase
 * takes the page down. Qt Test runs the slots in declaration order, and that order matters here,
 * because packages created by one test are uploaded and deleted by later ones. The login level and
 * the library are singletons, so whatever a test changes there stays changed for the next.
 */
#include <QtTest>

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>

#include <memory>

#include "QmlPageHost.h"
#include "TestEnvironment.h"
#include "main/AppInitializer.h"
#include "main/Controller.h"
#include "cloud/CloudManifest.h"
#include "utility/LibraryPaths.h"
#include "library/TfFilehandler.h"
#include "utility/WindowsLogger.h"

// The real fixture-file administration page from the program's resources, offscreen,
// over the real main controller, fixture-file library, list models and cloud handler,
// failing on any QML warning.
class TestFixtureFileAdminPage : public QObject
{
    Q_OBJECT

    QTemporaryDir m_picked;
    // Child of the test object, so it is deleted after m_host, whose QML objects need a living
    // engine.
    QQmlApplicationEngine *m_engine = nullptr;
    std::unique_ptr<QObject> m_host;
    // Not owned: it is read from the host's "page" property and must not be used once m_host is
    // reset.
    QObject *m_page = nullptr;

    QObject *child(const char *name) { return m_page->findChild<QObject *>(QLatin1String(name)); }
    QObject *model(const char *name) { return m_page->property(name).value<QObject *>(); }
    QObject *dialog() { return m_page->property("dialog").value<QObject *>(); }
    QObject *confirm() { return m_page->property("confirmDialog").value<QObject *>(); }
    QVariant prop(const char *name) { return m_page->property(name); }
    // Passes at most one argument: anything after args[0] is ignored. It goes over as a QVariant
    // because that is the parameter type of untyped QML functions; another type would not match
    // the signature and the invocation would return false.
    void call(const char *function, const QVariantList &args = {})
    {
        bool ok = args.isEmpty() ? QMetaObject::invokeMethod(m_page, function)
                                 : QMetaObject::invokeMethod(m_page, function, Q_ARG(QVariant, args.at(0)));
        // A failing check returns from this helper only; the calling test is marked failed but
        // carries on with its next line.
        QVERIFY2(ok, function);
    }
    void login(const QString &level)
    {
        Controller::getInstance()->setAuthenticateLevel(level);
        Controller::getInstance()->setAuthenticate(true);
    }
    // Adds an entry straight to the library, with no file behind it. For an ".xml" key the path is
    // unused and the entry is just "key|source"; for other keys the value is "path|source||0|0|0",
    // where the empty and zero fields are fillers the tests do not depend on.
    void seed(const QString &key, const QString &path, Enums::FileSource source)
    {
        const FixToken token = key.endsWith(".xml")
            ? TfFilehandler::mappingTokenFromEntry(key + "|" + QString::number(int(source)))
            : TfFilehandler::tokenFromEntry(key, path + "|" + QString::number(int(source)) + "||0|0|0");
        QVERIFY(TfFilehandler::getInstance()->addToEntry(key, token) > 0);
    }
    // Selects the version of that name in the shown fixture, -1 when absent.
    int rowOf(const char *modelName, int role, const QString &name)
    {
        // Only looks up and leaves the selection alone: returns the first row whose text under the
        // role equals the name. The name must be that of a page property holding an item model,
        // since the cast result is used directly.
        auto *m = qobject_cast<QAbstractItemModel *>(model(modelName));
        for (int row = 0; row < m->rowCount(); ++row)
            if (m->data(m->index(row, 0), role).toString() == name)
                return row;
        return -1;
    }
    void selectFixture(const QString &series, const QString &fixture)
    {
        // The series has to be clicked first, because the fixture row is looked up in the model as
        // it stands after that click. Qt::UserRole + 3 is the role under which all three list
        // models give their display name. A missing name passes -1 on to the page.
        call("seriesClicked", {rowOf("seriesModel", Qt::UserRole + 3, series)});
        call("fixtureClicked", {rowOf("fixtureModel", Qt::UserRole + 3, fixture)});
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_picked.isValid());
        for (const QString &folder : AppInitializer::appDataFolders())
            QVERIFY(QDir().mkpath(folder));
        // Recording starts before the engine exists, so that warnings from type registration and
        // from loading the page count as well.
        QmlPageHost::startRecording();
        m_engine = new QQmlApplicationEngine(this);
        WindowsLogger::instance()->initializeLogging(m_engine);
        AppInitializer initializer(qobject_cast<QGuiApplication *>(QCoreApplication::instance()), m_engine,
                                   [] { return false; });
        initializer.registerQmlTypes();
        m_engine->addImportPath(QStringLiteral("qrc:/qml"));
        QQmlContext *context = m_engine->rootContext();
        // The context properties must be in place before the page is created below; a name the QML
        // cannot resolve would raise a reference warning, and a recorded warning fails the test.
        context->setContextProperty("Controller", Controller::getInstance());
        context->setContextProperty("TfFilehandler", TfFilehandler::getInstance());
        context->setContextProperty("screenDpiX", 1.0);
        context->setContextProperty("screenDpiY", 1.0);
        CloudManifest::Values manifest;
        manifest.fixtureEntriesName = QStringLiteral("FixtureEntries.json");
        manifest.fixtureBasePath = QStringLiteral("fixtures");
        CloudManifest::store(manifest);

        // The two Alpha entries are versions 1.0 and 0.9 of one fixture, so three entries give two
        // series rows: mapping files at row 0 and Alpha at row 1. Later tests rely on these
        // positions.
        seed("Base Map 1.xml", "", Enums::DOWNLOADED);
        seed("Alpha Wash_1.0.TovrekFixture", "/Alpha/Alpha Wash", Enums::DOWNLOADED);
        seed("Alpha Wash_0.9.TovrekFixture", "/Alpha/Alpha Wash", Enums::CLOUD);
        login("High");

        QString error;
        m_host = QmlPageHost::create(m_engine, QStringLiteral("Admin_TF_TPM_Cloud_Page.qml"), &error);
        QVERIFY2(m_host, qPrintable(error));
        // The page may appear only after create() has returned, so the event loop runs until the
        // property is filled; m_page is taken after that.
        QTRY_VERIFY(m_host->property("page").value<QObject *>());
        m_page = m_host->property("page").value<QObject *>();
        QVERIFY(QTest::qWaitForWindowExposed(qobject_cast<QWindow *>(m_host.get())));
        QTRY_COMPARE(qobject_cast<QAbstractItemModel *>(model("seriesModel"))->rowCount(), 2);
    }
    void cleanupTestCase()
    {
        // The host goes before recording stops, so that warnings raised while the page is torn
        // down are still caught by the check below.
        m_host.reset();
        QmlPageHost::stopRecording();
        QVERIFY2(QmlPageHost::problems().isEmpty(), qPrintable(QmlPageHost::problems().join('\n')));
    }
    // Qt Test calls this after every test function and every data row, so a warning shows up as a
    // failure of the row during which it was raised.
    void cleanup() { QVERIFY2(QmlPageHost::problems().isEmpty(), qPrintable(QmlPageHost::problems().join('\n'))); }

    // An empty range list says why, as the other administration pages' lists do: a
    // search that matches nothing (an empty library reads "No packages in the library yet").
    // With no file chosen the release-notes area is empty, as with an empty library, not
    // a text that sends the user to download a package there is none of.
    void emptyRangeListSaysWhy()
    {
        QObject *panel = child("tfaSeriesList");
        QObject *field = prop("searchField").value<QObject *>();
        QVERIFY(panel && field);
        QCOMPARE(QmlPageHost::listPanelSays(panel), QString());
        // setProperty returns true only for a property the object declares, so this also catches a
        // renamed "text".
        QVERIFY(field->setProperty("text", QStringLiteral("zz-no-such-fixture")));
        QTRY_COMPARE(QmlPageHost::listPanelSays(panel), QStringLiteral("No packages matching the search"));
        QCOMPARE(prop("readMeText").toString(), QString());
        QVERIFY(field->setProperty("text", QString()));
        // Clearing the search must bring back both seeded series. The count of 2 holds only while
        // no earlier test has added a series, so this test has to stay ahead of those that create
        // packages.
        QTRY_COMPARE(qobject_cast<QAbstractItemModel *>(model("seriesModel"))->rowCount(), 2);
        QCOMPARE(QmlPageHost::listPanelSays(panel), QString());
        // The library is not empty here, so the text for that case is read from the property and
        // not from what the panel displays.
        QCOMPARE(panel->property("emptyText").toString(), QStringLiteral("No packages in the library yet"));
    }

    // Every text of the kind follows whether series row 0 (the mapping files) is selected.
    void kindTextsFollowSeriesRowZero_data()
    {
        QTest::addColumn<int>("seriesRow");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("filter");
        QTest::newRow("row 0: mapping files") << 0 << "XML File" << "Tovrek Parameter Mapping"
                                              << "Select memory mapping file" << "XML files (*.xml)";
        QTest::newRow("row 1: fixture files") << 1 << "*.TovrekFixture" << "Tovrek Fixture"
                                              << "Select tovrek fixture file" << "Fixture files (*.TovrekFixture)";
    }
    void kindTextsFollowSeriesRowZero()
    {
        QFETCH(int, seriesRow);
        QFETCH(QString, header);
        QFETCH(QString, label);
        QFETCH(QString, title);
        QFETCH(QString, filter);
        call("seriesClicked", {seriesRow});
        QCOMPARE(child("tfaVersionList")->property("headerText").toString(), header);
        QCOMPARE(child("tfaFileLabel")->property("lbl_text").toString(), label);
        // The chooser's title and filter are compared only after this call, which sets them for
        // the series row clicked above.
        call("prepareChooser");
        QObject *chooser = m_page->property("fileDialog").value<QObject *>();
        QCOMPARE(chooser->property("title").toString(), title);
        QCOMPARE(chooser->property("nameFilters").toStringList(), QStringList{filter});
    }

    // Upload only for a package made here; the delete rules as told, "Low" included.
    void enableRules_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("upload");
        QTest::addColumn<bool>("remove");
        QTest::newRow("High, DOWNLOADED") << "High" << "1.0" << false << true;
        QTest::newRow("High, CLOUD") << "High" << "0.9" << false << true;
        QTest::newRow("Low, CLOUD") << "Low" << "0.9" << false << true;
    }
    void enableRules()
    {
        QFETCH(QString, level);
        QFETCH(QString, version);
        QFETCH(bool, upload);
        QFETCH(bool, remove);
        login(level);
        selectFixture("Alpha", "Alpha Wash");
        call("versionClicked", {rowOf("versionModel", Qt::UserRole + 3, version)});
        // Confirms that the intended version is selected before the rules are compared; otherwise
        // a wrong row could pass with the same flags.
        QCOMPARE(model("versionModel")->property("cloudVersionName").toString(), version);
        QCOMPARE(prop("uploadEnabled").toBool(), upload);
        QCOMPARE(prop("deleteEnabled").toBool(), remove);
        // The tool text depends on the level and not on uploadEnabled: a High user reads "UPLOAD
        // TO CLOUD" even in the rows where uploading is disabled.
        QCOMPARE(child("tfaUploadButton")->property("toolText").toString(),
                 level == "Low" ? QStringLiteral("You need High level permission to perform this action")
                                : QStringLiteral("UPLOAD TO CLOUD"));
        // The level lives in the Controller singleton, so the "Low" row must put it back for the
        // tests that follow.
        login("High");
    }
    // A DOWNLOADED mapping file (series row 0) can be neither uploaded nor deleted.
    void downloadedMappingIsKept()
    {
        // Clicking the series alone is enough for mapping files: the version model already has a
        // selected entry without a fixture click.
        call("seriesClicked", {0});
        QCOMPARE(model("versionModel")->property("fileSource").toInt(), int(Enums::DOWNLOADED));
        QVERIFY(!prop("uploadEnabled").toBool());
        QVERIFY(!prop("deleteEnabled").toBool());
    }

    // A chosen file URL becomes a local package; the new package is selected.
    void chosenFileBecomesAPackage_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("fixture");
        QTest::newRow("plain") << "plain" << "Beta Spot_1.2.TovrekFixture" << "Beta Spot";
        // In the encoded URL this folder reads "my%20files%20%231". A bare "#" would begin the URL
        // fragment and cut the path short at that point.
        QTest::newRow("blanks and number sign") << "my files #1" << "Gamma Beam_2.0.TovrekFixture" << "Gamma Beam";
        QTest::newRow("utf-8") << "Dateien" << "Größe Wash_3.1.TovrekFixture" << "Größe Wash";
    }
    void chosenFileBecomesAPackage()
    {
        QFETCH(QString, folder);
        QFETCH(QString, file);
        QFETCH(QString, fixture);
        // Any row other than 0 puts the page in fixture mode, so that the chosen file is taken as
        // a fixture and not as a mapping file.
        call("seriesClicked", {1});
        const QString path = TestEnvironment::writeFile(m_picked.filePath(folder + "/" + file), "<Root/>");
        call("fileChosen", {QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)});
        QTRY_COMPARE(dialog()->property("messageText").toString(), QStringLiteral("Package Created"));
        // The library is asked by bare file name, without the folder, because that is the key
        // under which the package is stored.
        QCOMPARE(TfFilehandler::getInstance()->getFixToken(file).fileSource, qint32(Enums::LOCAL));
        QCOMPARE(model("versionModel")->property("fixtureName").toString(), fixture);
        QCOMPARE(model("versionModel")->property("fileName").toString(), file);
        QVERIFY(QFile::exists(model("versionModel")->property("filePath").toString()));
        QVERIFY(prop("uploadEnabled").toBool());
    }
    void commaInAChosenNameIsRefused()
    {
        call("seriesClicked", {1});
        const QString path = TestEnvironment::writeFile(m_picked.filePath("Delta,Spot_1.0.TovrekFixture"), "<Root/>");
        call("fileChosen", {QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)});
        // Compared at once without waiting, so the refusal has to happen within fileChosen itself.
        QCOMPARE(dialog()->property("nickname").toString(), QStringLiteral("AdminError"));
        // A token with an empty key is how the library answers for an entry it does not have.
        QVERIFY(TfFilehandler::getInstance()->getFixToken("Delta,Spot_1.0.TovrekFixture").key.isEmpty());
    }

    // Upload: confirmation, "Uploading", the handler's error shown with the confirmation gone.
    void uploadDialogs()
    {
        // Needs the package made by the "plain" row of chosenFileBecomesAPackage. Clicking the
        // fixture also selects its version, and the message quotes only what follows the
        // underscore: "Beta Spot_1.2.TovrekFixture" becomes "1.2.TovrekFixture".
        selectFixture("Beta", "Beta Spot");
        call("uploadClicked");
        QVERIFY(confirm()->property("visible").toBool());
        QCOMPARE(confirm()->property("messageText").toString(), QStringLiteral("Do you want to upload 1.2.TovrekFixture"));
        call("uploadConfirmed");
        QTRY_COMPARE(dialog()->property("nickname").toString(), QStringLiteral("AdminError"));
        QCOMPARE(dialog()->property("headingText").toString(), QStringLiteral("Error In Uploading"));
        QVERIFY(!confirm()->property("visible").toBool());
    }

    // Delete: "DeleteVersion" asks, OK becomes "Deleting" and the LOCAL package goes.
    void deleteDialogs()
    {
        // Uses up the same Beta package, so this test must come after uploadDialogs.
        selectFixture("Beta", "Beta Spot");
        call("deleteClicked");
        QCOMPARE(dialog()->property("nickname").toString(), QStringLiteral("DeleteVersion"));
        QCOMPARE(dialog()->property("messageText").toString(),
                 QStringLiteral("Are you sure to delete 1.2.TovrekFixture ? "));
        call("noticeAccepted");
        QTRY_COMPARE(dialog()->property("messageText").toString(), QStringLiteral("Package Deleted"));
        QVERIFY(TfFilehandler::getInstance()->getFixToken("Beta Spot_1.2.TovrekFixture").key.isEmpty());
    }

    // An upload or delete that failed after it had changed the library: what the page
    // shows is read again from the stored index (here the entry the library holds in
    // memory never reached the file, as when its write failed), next to the error.
    void failureThatChangedTheLibraryReloadsTheLists()
    {
        const QString index = LibraryPaths::indexFile(LibraryPaths::Library::Fixture);
        QFile file(index);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The index is saved as it was before Zeta is added, to be written back later.
        const QByteArray stored = file.readAll();
        file.close();
        seed("Zeta Beam_2.0.TovrekFixture", "/Zeta/Zeta Beam", Enums::DOWNLOADED);
        // Zeta must be seen in the list first; only then does its disappearance further down prove
        // that the list was read again.
        QTRY_VERIFY(rowOf("seriesModel", Qt::UserRole + 3, "Zeta") >= 0);
        // From here the file lacks Zeta while the library's memory still holds it. Closing the
        // file flushes the bytes before the page reads them.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(stored), stored.size());
        file.close();

        QObject *handler = m_page->property("handler").value<QObject *>();
        // The handler's notifications are invoked directly, with the change reported before the
        // error, so no cloud transfer is involved.
        QVERIFY(QMetaObject::invokeMethod(handler, "failedAfterChange"));
        QVERIFY(QMetaObject::invokeMethod(handler, "error", Q_ARG(QString, "Error In Uploading"),
                                          Q_ARG(QString, "The replaced file could not be deleted from the cloud")));
        QTRY_VERIFY(rowOf("seriesModel", Qt::UserRole + 3, "Zeta") < 0);
        QVERIFY(TfFilehandler::getInstance()->getFixToken("Zeta Beam_2.0.TovrekFixture").key.isEmpty());
        QCOMPARE(dialog()->property("headingText").toString(), QStringLiteral("Error In Uploading"));
    }

    // A stored version whose name holds a tab or an escape: the confirmations quote it
    // escaped, on their line; the selection keeps the name as stored.
    void confirmationsQuoteNamesEscaped_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("confirmation");  // else the notice dialog asks
        QTest::addColumn<QString>("message");
        QTest::newRow("upload") << "uploadClicked" << true << "Do you want to upload 1.\\t3\\x1b[2J.TovrekFixture";
        QTest::newRow("delete") << "deleteClicked" << false << "Are you sure to delete 1.\\t3\\x1b[2J.TovrekFixture ? ";
    }
    void confirmationsQuoteNamesEscaped()
    {
        QFETCH(QString, action);
        QFETCH(bool, confirmation);
        QFETCH(QString, message);
        login("High");
        // The key holds a real tab and a real escape character, while the expected messages hold
        // the visible text \t and \x1b. The hex escape ends at "[", which is not a hex digit.
        const QString key = "Eta Spot_1.\t3\x1b[2J.TovrekFixture";
        seed(key, "/Eta/Eta Spot", Enums::CLOUD);
        // Runs on every way out, including a failed comparison that returns early, so the next
        // data row can seed the same key afresh.
        auto forget = qScopeGuard([&] {
            TfFilehandler::getInstance()->removeFromEntry(key, TfFilehandler::getInstance()->getFixToken(key));
        });
        QTRY_VERIFY(rowOf("seriesModel", Qt::UserRole + 3, "Eta") >= 0);
        selectFixture("Eta", "Eta Spot");
        call("versionClicked", {0});
        QCOMPARE(model("versionModel")->property("fileName").toString(), key);
        // Calls the page function and not the button, so the upload question appears even though
        // uploading is disabled for a CLOUD version.
        call(action.toLatin1().constData());
        QObject *asking = confirmation ? confirm() : dialog();
        QVERIFY(asking->property("visible").toBool());
        QCOMPARE(asking->property("messageText").toString(), message);
        QCOMPARE(model("versionModel")->property("cloudVersionName").toString(), QStringLiteral("1.\t3\x1b[2J"));
        // Closes the question unanswered, so that nothing is uploaded or deleted and the entry is
        // left to the guard.
        QVERIFY(QMetaObject::invokeMethod(asking, "close"));
    }
};

// Creates the application object that initTestCase casts to QGuiApplication. The include below is
// needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestFixtureFileAdminPage)
#include "tst_FixtureFileAdminPage.moc"
