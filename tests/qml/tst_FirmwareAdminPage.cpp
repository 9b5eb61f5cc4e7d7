#include <QtTest>

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>

#include "QmlPageHost.h"
#include "TestEnvironment.h"
#include "main/AppInitializer.h"
#include "main/Controller.h"
#include "cloud/CloudManifest.h"
#include "library/FwFilehandler.h"
#include "utility/LibraryPaths.h"
#include "library/ParseXML.h"
#include "utility/WindowsLogger.h"

// The real firmware administration page from the program's resources, offscreen, over
// the real main controller, firmware library, package writer, list models and cloud
// handler, failing on any QML warning. Packages are created through the page's form.
class TestFirmwareAdminPage : public QObject
{
    Q_OBJECT

    QTemporaryDir m_picked;
    QQmlApplicationEngine *m_engine = nullptr;
    std::unique_ptr<ParseXML> m_xml;
    std::unique_ptr<QObject> m_host;
    QObject *m_page = nullptr;

    Controller *controller() { return Controller::getInstance(); }
    QObject *child(const char *name) { return m_page->findChild<QObject *>(QLatin1String(name)); }
    QObject *model(const char *name) { return m_page->property(name).value<QObject *>(); }
    QObject *dialog() { return m_page->property("dialog").value<QObject *>(); }
    QVariant prop(const char *name) { return m_page->property(name); }
    void set(const char *name, const QVariant &value) { QVERIFY(m_page->setProperty(name, value)); }
    QVariant call(const char *function, const QVariantList &args = {})
    {
        QVariant result;
        QVariant a[3];
        for (int i = 0; i < args.size(); ++i)
            a[i] = args.at(i);
        bool ok = false;
        switch (args.size()) {
        case 0: ok = QMetaObject::invokeMethod(m_page, function, Q_RETURN_ARG(QVariant, result)); break;
        case 1: ok = QMetaObject::invokeMethod(m_page, function, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, a[0])); break;
        case 2:
            ok = QMetaObject::invokeMethod(m_page, function, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, a[0]),
                                           Q_ARG(QVariant, a[1]));
            break;
        default: break;
        }
        if (!ok)
            qWarning() << "no page function" << function;
        return result;
    }
    QString picked(const QString &name, const QByteArray &bytes = "data")
    {
        return TestEnvironment::writeFile(m_picked.filePath(name), bytes);
    }
    QString url(const QString &path) { return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded); }
    void login(const QString &level)
    {
        controller()->setAuthenticateLevel(level);
        controller()->setAuthenticate(!level.isEmpty());
    }
    // A new package of the form's protocol through CREATE.
    void createPackage(const QString &protocol, const QString &fixture, const QString &version)
    {
        call("clearAll");
        call("protocolChosen", {protocol});
        call("chooseFiles", {"firmware", QStringList{url(picked("fw " + fixture + ".MU3"))}});
        call("chooseFiles", {"readme", QStringList{url(picked("notes.md", "# Notes"))}});
        set("fixtureText", fixture);
        set("versionText", version);
        set("authorText", "Ann");
        set("commentsText", "first");
        QVERIFY(prop("createEnabled").toBool());
        call("create");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_picked.isValid());
        for (const QString &folder : AppInitializer::appDataFolders())
            QVERIFY(QDir().mkpath(folder));
        QmlPageHost::startRecording();
        m_engine = new QQmlApplicationEngine(this);
        WindowsLogger::instance()->initializeLogging(m_engine);
        AppInitializer initializer(qobject_cast<QGuiApplication *>(QCoreApplication::instance()), m_engine,
                                   [] { return false; });
        initializer.registerQmlTypes();
        m_engine->addImportPath(QStringLiteral("qrc:/qml"));
        m_xml = std::make_unique<ParseXML>(nullptr);
        QQmlContext *context = m_engine->rootContext();
        context->setContextProperty("Controller", controller());
        context->setContextProperty("FwFilehandler", FwFilehandler::getInstance());
        context->setContextProperty("XMLParse", m_xml.get());
        context->setContextProperty("screenDpiX", 1.0);
        context->setContextProperty("screenDpiY", 1.0);
        login("Low");
        // the cloud's list names as a parsed manifest gives them (no cloud is reached)
        CloudManifest::Values manifest;
        manifest.firmwareEntriesName = QStringLiteral("FirmwareEntries.json");
        manifest.firmwareBasePath = QStringLiteral("firmwares");
        CloudManifest::store(manifest);

        QString error;
        m_host = QmlPageHost::create(m_engine, QStringLiteral("Admin_FirmwareCloud_Page.qml"), &error);
        QVERIFY2(m_host, qPrintable(error));
        QTRY_VERIFY(m_host->property("page").value<QObject *>());
        m_page = m_host->property("page").value<QObject *>();
        QVERIFY(QTest::qWaitForWindowExposed(qobject_cast<QWindow *>(m_host.get())));
    }
    void cleanupTestCase()
    {
        m_host.reset();
        QmlPageHost::stopRecording();
        QVERIFY2(QmlPageHost::problems().isEmpty(), qPrintable(QmlPageHost::problems().join('\n')));
    }
    void cleanup() { QVERIFY2(QmlPageHost::problems().isEmpty(), qPrintable(QmlPageHost::problems().join('\n'))); }

    // The range list of the empty library says why it is empty: no packages, or a
    // search that matches none.
    void emptyRangeListSaysWhy()
    {
        QObject *panel = child("fwaSeriesList");
        QObject *field = prop("searchField").value<QObject *>();
        QVERIFY(panel && field);
        QVERIFY(field->setProperty("text", QStringLiteral("zz-no-such-firmware")));
        QTRY_COMPARE(QmlPageHost::listPanelSays(panel), QStringLiteral("No packages matching the search"));
        QVERIFY(field->setProperty("text", QString()));
        QTRY_COMPARE(QmlPageHost::listPanelSays(panel), QStringLiteral("No packages in the library yet"));
    }

    // Every control of the form stands whole inside the form's column, left of its scroll
    // bar when the form is taller than its area (a laptop's or a netbook's page): the
    // bar covered the browse buttons and the choice boxes' arrows, and the two update
    // boxes side by side ran past the column.
    void formControlsBesideTheScrollBar_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("full HD") << QSize(1920, 1010) << false;
        QTest::newRow("laptop") << QSize(1366, 690) << true;
        QTest::newRow("netbook") << QSize(1024, 530) << true;
    }

    void formControlsBesideTheScrollBar()
    {
        QFETCH(QSize, size);
        QFETCH(bool, scrolls);
        auto *window = qobject_cast<QQuickWindow *>(m_host.get());
        const auto restore = QmlPageHost::resizedWhileInScope(window, size);
        auto *form = qobject_cast<QQuickItem *>(child("fwaForm"));
        auto *bar = qobject_cast<QQuickItem *>(child("fwaFormBar"));
        QVERIFY(form && bar);
        QTRY_COMPARE(window->contentItem()->height(), qreal(size.height()));
        QCOMPARE(bar->property("size").toReal() < 1.0, scrolls);
        QList<QQuickItem *> controls;
        for (const char *name : {"fwaProtocol", "fwaFirmwareRowBrowse", "fwaViaDmx", "fwaViaNetwork", "fwaReadmeRowBrowse",
                                 "fwaUsbRowBrowse", "fwaK7RowBrowse", "fwaRange"}) {
            controls << qobject_cast<QQuickItem *>(child(name));
            QVERIFY2(controls.last(), name);
        }
        const QStringList past = QmlPageHost::controlsPastTheFormColumn(form, bar, controls);
        QVERIFY2(past.isEmpty(), qPrintable(past.join('\n')));
    }

    // Chosen files become local paths: the root kept, escapes decoded; a name with ","
    // is refused.
    void chosenFilesBecomePaths_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "fw.MU3";
        QTest::newRow("blanks") << "my fw 2.MU3";
        QTest::newRow("number sign") << "fw#2.MU3";
        QTest::newRow("utf-8") << "Größe 2.MU3";
    }
    void chosenFilesBecomePaths()
    {
        QFETCH(QString, name);
        call("clearAll");
        const QString path = picked(name);
        call("chooseFiles", {"firmware", QStringList{url(path), url(picked("second.MU3"))}});
        QCOMPARE(prop("firmwareFiles").toString(), path + "," + m_picked.filePath("second.MU3"));
    }
    void commaInANameIsRefused()
    {
        call("clearAll");
        call("chooseFiles", {"readme", QStringList{url(picked("a,b.md"))}});
        QCOMPARE(prop("releaseNotesFile").toString(), QString());
        QVERIFY(dialog()->property("visible").toBool());
        QCOMPARE(dialog()->property("nickname").toString(), QStringLiteral("AdminError"));
    }

    void createEnablement_data()
    {
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<bool>("firmware");
        QTest::addColumn<QString>("ids");
        QTest::addColumn<bool>("notes");
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("MU3 complete") << "Tovrek MU3" << true << "" << true << "Spot X" << "1.0" << true;
        QTest::newRow("MU3 without firmware") << "Tovrek MU3" << false << "" << true << "Spot X" << "1.0" << false;
        QTest::newRow("without notes") << "Tovrek MU3" << true << "" << false << "Spot X" << "1.0" << false;
        QTest::newRow("without fixture") << "Tovrek MU3" << true << "" << true << "" << "1.0" << false;
        QTest::newRow("without version") << "Tovrek MU3" << true << "" << true << "Spot X" << "" << false;
        QTest::newRow("File Only, no firmware") << "File Only" << false << "" << true << "Spot X" << "1.0" << true;
        QTest::newRow("RDM with an ID") << "Tovrek RDM" << false << "0x0101" << true << "Spot X" << "1.0" << true;
        QTest::newRow("RDM without an ID") << "Tovrek RDM" << false << "" << true << "Spot X" << "1.0" << false;
        QTest::newRow("fixture '.'") << "Tovrek MU3" << true << "" << true << "." << "1.0" << false;
        QTest::newRow("version '..'") << "Tovrek MU3" << true << "" << true << "Spot X" << ".." << false;
        QTest::newRow("fixture with '_'") << "Tovrek MU3" << true << "" << true << "Spot_X" << "1.0" << false;
        QTest::newRow("version with '/'") << "Tovrek MU3" << true << "" << true << "Spot X" << "1/0" << false;
        QTest::newRow("dots inside a version") << "Tovrek MU3" << true << "" << true << "Spot X" << "1.2.3" << true;
    }
    void createEnablement()
    {
        QFETCH(QString, protocol);
        QFETCH(bool, firmware);
        QFETCH(QString, ids);
        QFETCH(bool, notes);
        QFETCH(QString, fixture);
        QFETCH(QString, version);
        QFETCH(bool, enabled);
        call("clearAll");
        call("protocolChosen", {protocol});
        if (firmware)
            call("chooseFiles", {"firmware", QStringList{url(picked("fw.MU3"))}});
        if (notes)
            call("chooseFiles", {"readme", QStringList{url(picked("notes.md"))}});
        if (!ids.isEmpty())
            call("setDeviceModelText", {ids});
        set("fixtureText", fixture);
        set("versionText", version);
        QCOMPARE(prop("createEnabled").toBool(), enabled);
        QCOMPARE(child("fwaCreateButton")->property("enabled").toBool(), enabled);
    }

    // A protocol chosen by hand clears the form and ticks DMX, except for File Only and
    // Tovrek RDM; File Only disables the firmware browse button.
    void protocolChangeClearsTheForm()
    {
        call("clearAll");
        call("chooseFiles", {"firmware", QStringList{url(picked("fw.MU3"))}});
        set("fixtureText", "Spot X");
        set("authorText", "Ann");
        set("viaDmx", false);
        call("protocolChosen", {"ZID"});
        QCOMPARE(prop("firmwareFiles").toString(), QString());
        QCOMPARE(prop("fixtureText").toString(), QString());
        QCOMPARE(prop("authorText").toString(), QString());
        QVERIFY(prop("viaDmx").toBool());
        QVERIFY(child("fwaFirmwareRowBrowse")->property("enabled").toBool());
        call("protocolChosen", {"File Only"});
        QVERIFY(!prop("viaDmx").toBool());
        QVERIFY(!child("fwaFirmwareRowBrowse")->property("enabled").toBool());
        QVERIFY(child("fwaK7RowBrowse")->property("enabled").toBool());
        call("protocolChosen", {"Tovrek RDM"});
        QVERIFY(!prop("viaDmx").toBool());
        QVERIFY(child("fwaViaDmx")->property("enabled").toBool());
    }

    // CREATE at level Low: the package is made, registered LOCAL, selected in the three
    // lists, and shows "Tovrek MU3" again (manufacturer "Tovrek"); its name then
    // disables CREATE.
    void createSelectsTheNewPackage()
    {
        login("Low");
        createPackage("Tovrek MU3", "Spot X", "1.0");
        QTRY_COMPARE(dialog()->property("messageText").toString(), QStringLiteral("Package Created"));
        // the new package's file lists come with its notes, read on the controller's worker
        QTRY_VERIFY_WITH_TIMEOUT(!prop("readMeAwaited").toBool(), 60000);
        const FwToken token = FwFilehandler::getInstance()->getFwToken("Spot_Spot X_1.0.TovrekFirmware");
        QCOMPARE(token.manufacturer, QStringLiteral("Tovrek"));
        QCOMPARE(token.fileSource, Enums::LOCAL);
        QCOMPARE(token.comment, QStringLiteral("Ann : first"));
        QObject *versions = model("versionModel");
        QCOMPARE(versions->property("fixtureName").toString(), QStringLiteral("Spot X"));
        QCOMPARE(versions->property("cloudVersionName").toString(), QStringLiteral("1.0"));
        QCOMPARE(prop("protocol").toString(), QStringLiteral("Tovrek MU3"));
        QCOMPARE(prop("authorText").toString(), QStringLiteral("Ann"));
        QCOMPARE(prop("commentsText").toString(), QStringLiteral("first"));
        QVERIFY(prop("firmwareFiles").toString().endsWith("/Spot/Spot X/1.0/fw Spot X.MU3"));
        QVERIFY(prop("oldToList").toBool());
        QVERIFY(!prop("createEnabled").toBool());
        QVERIFY(prop("uploadEnabled").toBool());
    }

    // Level Low: the cloud actions only show the permission text; a click does nothing.
    void lowLevelShowsOnlyTheTooltip()
    {
        login("Low");
        call("seriesClicked", {0});
        QVERIFY(prop("uploadEnabled").toBool());
        QCOMPARE(child("fwaUploadButton")->property("toolText").toString(),
                 QStringLiteral("You need High level permission to perform this action"));
        QCOMPARE(child("fwaDeleteButton")->property("toolText").toString(),
                 QStringLiteral("You need High level permission to perform this action"));
        call("uploadClicked");
        call("deleteClicked");
        QVERIFY(!dialog()->property("visible").toBool());
    }

    // Level High: the upload asks with the package file name; the handler's refusal or
    // failure comes back as a dialog with its head.
    void highLevelUploadAsksAndShowsTheError()
    {
        login("High");
        call("seriesClicked", {0});
        call("uploadClicked");
        QVERIFY(dialog()->property("visible").toBool());
        QCOMPARE(dialog()->property("headingText").toString(), QStringLiteral("Upload File"));
        QCOMPARE(dialog()->property("messageText").toString(),
                 QStringLiteral("Do you want to upload Spot_Spot X_1.0.TovrekFirmware ?"));
        QCOMPARE(dialog()->property("okText").toString(), QStringLiteral("Upload"));
        call("dialogAccepted");
        QTRY_VERIFY_WITH_TIMEOUT(dialog()->property("nickname").toString() == QLatin1String("AdminError"), 60000);
        QCOMPARE(dialog()->property("headingText").toString(), QStringLiteral("Error In Uploading"));
        QVERIFY(dialog()->property("showWarningImage").toBool());
        QVERIFY(!dialog()->property("messageText").toString().isEmpty());
        // The body says why: no key is stored on this computer.
        QVERIFY2(dialog()->property("messageText").toString().contains(QStringLiteral("no usable connection string is stored")),
                 qPrintable(dialog()->property("messageText").toString()));
    }

    // Delete of a LOCAL package goes to the handler with its file name: the entry goes,
    // "Package Deleted" is shown.
    void highLevelDeleteRemovesTheLocalPackage()
    {
        login("High");
        call("seriesClicked", {0});
        // The selection unpacks the package's notes and file lists; the user deletes at
        // once, and the delete waits for that read to end.
        call("deleteClicked");
        QCOMPARE(dialog()->property("messageText").toString(), QStringLiteral("Are you sure to delete Spot Spot X 1.0 ? "));
        call("dialogAccepted");
        QTRY_COMPARE_WITH_TIMEOUT(dialog()->property("messageText").toString(), QStringLiteral("Package Deleted"), 60000);
        QVERIFY(FwFilehandler::getInstance()->getFwToken("Spot_Spot X_1.0.TovrekFirmware").key.isEmpty());
    }

    // CLEAR ALL: defaults, nothing selected, actions off.
    void clearAllEntersNothingSelected()
    {
        login("High");
        createPackage("Tovrek MU3", "Wash Y", "2.0");
        QTRY_COMPARE(dialog()->property("messageText").toString(), QStringLiteral("Package Created"));
        call("clearAll");
        QVERIFY(prop("nothingSelected").toBool());
        QVERIFY(!prop("uploadEnabled").toBool());
        QVERIFY(!prop("deleteEnabled").toBool());
        QCOMPARE(prop("protocol").toString(), QStringLiteral("Tovrek MU3"));
        QCOMPARE(prop("rangeName").toString(), QStringLiteral("Spot"));
        QCOMPARE(prop("readMeText").toString(), QString());
        QVERIFY(!dialog()->property("visible").toBool());
    }

    // A version only in the cloud: its own texts, empty file lists, and the download
    // question once its release notes arrive; a local version closes the question.
    void cloudVersionAsksForTheDownload()
    {
        login("High");
        FwToken cloud;
        cloud.path = "/Zeta/Wash/3.0";
        cloud.key = "Zeta_Wash_3.0.TovrekFirmware";
        cloud.comment = "Cy : from the cloud";
        cloud.fileSource = Enums::CLOUD;
        cloud.deviceModelID = QStringLiteral("0x0101,0x0202");
        QVERIFY(FwFilehandler::getInstance()->addToEntry(cloud.key, cloud) > 0);
        QTRY_VERIFY(controller()->getFwListMap().contains(cloud.key));
        call("refreshModels", {false});
        QAbstractItemModel *series = qobject_cast<QAbstractItemModel *>(model("seriesModel"));
        int zeta = -1;
        for (int row = 0; row < series->rowCount(); ++row)
            if (series->data(series->index(row, 0), Qt::UserRole + 3).toString() == "Zeta")
                zeta = row;
        QVERIFY(zeta >= 0);
        call("seriesClicked", {zeta});
        QObject *versions = model("versionModel");
        QCOMPARE(versions->property("cloudVersionName").toString(), QStringLiteral("3.0"));
        QCOMPARE(versions->property("fwPath").toString(), QString());
        QCOMPARE(prop("authorText").toString(), QStringLiteral("Cy"));
        QCOMPARE(prop("commentsText").toString(), QStringLiteral("from the cloud"));
        QCOMPARE(child("fwaDeviceModel")->property("text").toString(), QStringLiteral("0x0101,0x0202"));
        QVERIFY(!prop("uploadEnabled").toBool());
        QObject *download = m_page->property("downloadDialog").value<QObject *>();
        QTRY_VERIFY(download->property("visible").toBool());
        QCOMPARE(download->property("messageText").toString(), QStringLiteral("Firmware not downloaded from cloud"));
        QVERIFY(download->property("showDownload").toBool());
        call("seriesClicked", {0});  // "Spot": the local package made by CLEAR ALL's test
        QCOMPARE(versions->property("fileSource").toInt(), int(Enums::LOCAL));
        QTRY_VERIFY(!download->property("visible").toBool());
    }

    // An upload or delete that failed after it had changed the library: the lists are
    // read again from the stored index (here an entry the library holds in memory never
    // reached the file, as when its write failed), next to the error.
    void failureThatChangedTheLibraryReloadsTheLists()
    {
        login("High");
        const QString index = LibraryPaths::indexFile(LibraryPaths::Library::Firmware);
        QFile file(index);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray stored = file.readAll();
        file.close();
        FwToken cloud;
        cloud.path = "/Omega/Beam/1.0";
        cloud.key = "Omega_Beam_1.0.TovrekFirmware";
        cloud.fileSource = Enums::CLOUD;
        QVERIFY(FwFilehandler::getInstance()->addToEntry(cloud.key, cloud) > 0);
        QAbstractItemModel *series = qobject_cast<QAbstractItemModel *>(model("seriesModel"));
        const auto shown = [series] {
            for (int row = 0; row < series->rowCount(); ++row)
                if (series->data(series->index(row, 0), Qt::UserRole + 3).toString() == "Omega")
                    return true;
            return false;
        };
        QTRY_VERIFY(shown());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(stored), stored.size());
        file.close();

        QObject *handler = m_page->property("handler").value<QObject *>();
        QVERIFY(QMetaObject::invokeMethod(handler, "failedAfterChange"));
        QVERIFY(QMetaObject::invokeMethod(handler, "error", Q_ARG(QString, "Error In Uploading"),
                                          Q_ARG(QString, "The replaced file could not be deleted from the cloud")));
        QTRY_VERIFY(!shown());
        QVERIFY(FwFilehandler::getInstance()->getFwToken(cloud.key).key.isEmpty());
        QCOMPARE(dialog()->property("headingText").toString(), QStringLiteral("Error In Uploading"));
    }

    // The export of all GDTF files may end while this page shows (started on the GDTF
    // page, which the user left): its end says "All Files Exported Successfully" only
    // when every file went; a failed export says nothing here (the frame shows why).
    void exportOfAllGdtfFilesEndsWithItsOutcome_data()
    {
        QTest::addColumn<bool>("folderUsable");
        QTest::addColumn<bool>("earlierFailure");
        QTest::addRow("the folder cannot be made") << false << false;
        QTest::addRow("every file copied") << true << false;
        // another work's failure, told before the export began, is not the export's
        QTest::addRow("every file copied after another work failed") << true << true;
    }
    void exportOfAllGdtfFilesEndsWithItsOutcome()
    {
        QFETCH(bool, folderUsable);
        QFETCH(bool, earlierFailure);
        if (earlierFailure)
            emit controller()->error(QStringLiteral("The firmware package could not be imported."));
        TestEnvironment::writeFile(LibraryPaths::dataFolder() + "/Tovrek_GDTFs/Share/Maker@Spot@1.gdtf", "gdtf");
        QTemporaryDir out;
        // a file where the folder should be made
        const QString target = folderUsable ? out.filePath("gdtf") : TestEnvironment::writeFile(out.filePath("gdtf"), "x");
        call("closeAllDialogs");
        QSignalSpy done(controller(), &Controller::allFilesExported);
        QSignalSpy errors(controller(), &Controller::error);
        controller()->exportGDTFAll(QUrl::fromLocalFile(target).toString());
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 30000);
        QTRY_COMPARE(errors.count(), folderUsable ? 0 : 1);
        // the page's queued answers are in once a later queued call has run
        bool turned = false;
        QMetaObject::invokeMethod(this, [&turned] { turned = true; }, Qt::QueuedConnection);
        QTRY_VERIFY(turned);
        const QString shown = dialog()->property("visible").toBool() ? dialog()->property("messageText").toString()
                                                                      : QString();
        QCOMPARE(shown, folderUsable ? QStringLiteral("All Files Exported Successfully") : QString());
        if (folderUsable)
            QVERIFY(QFileInfo::exists(out.filePath("gdtf/Maker@Spot@1.gdtf")));
    }

    // The end of that export carries its own outcome. Its failure text reaches this page
    // only while the page shows (its listener is off otherwise): a failed end that comes
    // after the failure went by unheard still claims no success.
    void failedExportOfAllGdtfFilesClaimsNoSuccessUnheard_data()
    {
        QTest::addColumn<bool>("exported");
        QTest::addRow("failed") << false;
        QTest::addRow("every file copied") << true;
    }
    void failedExportOfAllGdtfFilesClaimsNoSuccessUnheard()
    {
        QFETCH(bool, exported);
        call("closeAllDialogs");
        emit controller()->allFilesExported(exported);
        const QString shown = dialog()->property("visible").toBool() ? dialog()->property("messageText").toString()
                                                                      : QString();
        QCOMPARE(shown, exported ? QStringLiteral("All Files Exported Successfully") : QString());
    }

    // A stored entry whose names hold a tab, an escape or a line separator: the
    // confirmation dialogs quote them escaped, on their line; the selection keeps the
    // names as stored, which find the package.
    void confirmationsQuoteNamesEscaped_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("message");
        QTest::newRow("upload") << "uploadClicked"
                                << "Do you want to upload Yo\\tta_Wa\\x1b[2Jsh_4.0\\u2028.TovrekFirmware ?";
        QTest::newRow("delete") << "deleteClicked" << "Are you sure to delete Yo\\tta Wa\\x1b[2Jsh 4.0\\u2028 ? ";
    }
    void confirmationsQuoteNamesEscaped()
    {
        QFETCH(QString, action);
        QFETCH(QString, message);
        login("High");
        FwToken stored;
        stored.path = "/Yo\tta/Wa\x1b[2Jsh/4.0\u2028";
        stored.key = "Yo\tta_Wa\x1b[2Jsh_4.0\u2028.TovrekFirmware";
        stored.comment = "Cy : stored";
        stored.fileSource = Enums::CLOUD;
        QVERIFY(FwFilehandler::getInstance()->addToEntry(stored.key, stored) > 0);
        auto forget = qScopeGuard([&] { FwFilehandler::getInstance()->removeFromEntry(stored.key, stored); });
        QTRY_VERIFY(controller()->getFwListMap().contains(stored.key));
        call("refreshModels", {false});
        QAbstractItemModel *series = qobject_cast<QAbstractItemModel *>(model("seriesModel"));
        int row = -1;
        for (int r = 0; r < series->rowCount(); ++r)
            if (series->data(series->index(r, 0), Qt::UserRole + 3).toString() == "Yo\\tta")
                row = r;
        QVERIFY(row >= 0);
        call("seriesClicked", {row});
        QObject *versions = model("versionModel");
        QCOMPARE(versions->property("seriesName").toString(), QStringLiteral("Yo\tta"));
        call(action.toLatin1().constData());
        QVERIFY(dialog()->property("visible").toBool());
        QCOMPARE(dialog()->property("messageText").toString(), message);
        QCOMPARE(versions->property("cloudVersionName").toString(), QStringLiteral("4.0\u2028"));
        call("closeAllDialogs");
    }
};

QTEST_MAIN(TestFirmwareAdminPage)
#include "tst_FirmwareAdminPage.moc"
