#include <QtTest>

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>

#include "FakeFolderChooser.h"
#include "QmlPageHost.h"
#include "main/AppInitializer.h"
#include "main/Controller.h"
#include "utility/FwFilehandler.h"
#include "utility/LibraryPaths.h"
#include "utility/ParseXML.h"
#include "utility/WindowsLogger.h"

namespace {

const QString Abort = QStringLiteral("ABORT OR STOP");
} // namespace

// The real firmware page from the program's resources, offscreen, over the real main
// controller and firmware list models and a library of imported packages. The
// controller's announcements are emitted as its workers emit them.
class TestFirmwarePage : public QObject
{
    Q_OBJECT

    QTemporaryDir m_picked;
    QQmlApplicationEngine *m_engine = nullptr;
    std::unique_ptr<QObject> m_host;
    QObject *m_page = nullptr;
    QObject *m_cfg = nullptr;
    std::shared_ptr<FakeFolderChooser> m_chooser = std::make_shared<FakeFolderChooser>();
    std::unique_ptr<QSignalSpy> m_sent;

    Controller *controller() { return Controller::getInstance(); }
    QObject *prop(const char *name) { return m_page->property(name).value<QObject *>(); }
    QObject *child(const char *name) { return m_page->findChild<QObject *>(QLatin1String(name)); }
    QVariant call(const char *function, QVariantList args = {})
    {
        QVariant result;
        QVariant a[4];
        for (int i = 0; i < args.size() && i < 4; ++i)
            a[i] = args.at(i);
        bool ok = false;
        switch (args.size()) {
        case 0: ok = QMetaObject::invokeMethod(m_page, function, Q_RETURN_ARG(QVariant, result)); break;
        case 1: ok = QMetaObject::invokeMethod(m_page, function, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, a[0])); break;
        case 3:
            ok = QMetaObject::invokeMethod(m_page, function, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, a[0]),
                                           Q_ARG(QVariant, a[1]), Q_ARG(QVariant, a[2]));
            break;
        default: break;
        }
        if (!ok)
            qWarning() << "no page function" << function;
        return result;
    }
    QStringList sent()
    {
        QStringList commands;
        for (const QList<QVariant> &args : *m_sent)
            commands << args.at(0).toString();
        m_sent->clear();
        return commands;
    }
    bool uploading() { return m_cfg->property("isFwUploading").toBool(); }
    void setUploading(bool on) { m_cfg->setProperty("isFwUploading", on); }
    QString nick(const char *dialog) { return prop(dialog)->property("nickname").toString(); }
    bool shown(const char *dialog) { return prop(dialog)->property("visible").toBool(); }
    void rdm(const QString &title, const QString &msg = QString(), const QString &msg1 = QString(), int prog = 0)
    {
        emit controller()->displayTovrekRDMFwUpldDialog(title, msg, msg1, prog);
    }
    // A package made by package creation, imported the way the frame's menu imports it.
    void importPackage(const QString &series, const QString &fixture, const QString &version, const QString &type,
                       bool viaDmx, bool viaNetwork)
    {
        QFile fw(m_picked.filePath(version + ".MU3"));
        QVERIFY(fw.open(QIODevice::WriteOnly));
        fw.write("image " + version.toUtf8());
        fw.close();
        ParseXML creator;
        const QString key = creator.createXMLAndCompressFile(series, fixture, version, fw.fileName(), "0", type, QString(),
                                                             QString(), QString(), {"1a2b"}, QString(), viaDmx, viaNetwork);
        QCOMPARE(key, series + "_" + fixture + "_" + version + ".TovrekFirmware");
        const QString root = LibraryPaths::localRoot(LibraryPaths::Library::Firmware);
        QVERIFY(QFile::rename(root + "/" + series + "/" + fixture + "/" + version + "/" + key, m_picked.filePath(key)));
        QDir(root + "/" + series).removeRecursively();
        controller()->importFile(QUrl::fromLocalFile(m_picked.filePath(key)).toString());
        QTRY_VERIFY(controller()->getFwListMap().contains(key));
        controller()->clearLastImportFilePath();
    }
    void select(int s, int f, int v)
    {
        call("seriesClicked", {s});
        call("fixtureClicked", {f});
        call("versionClicked", {v});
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
        controller()->setFolderChooser(m_chooser);
        m_engine->rootContext()->setContextProperty("Controller", controller());
        m_engine->rootContext()->setContextProperty("screenDpiX", 1.0);
        m_engine->rootContext()->setContextProperty("screenDpiY", 1.0);

        importPackage("Alpha", "Beam", "1.0", "Tovrek", true, false);
        importPackage("Rho", "Spot", "2.0", "Tovrek RDM", true, true);
        // a version only in the cloud
        FwToken cloud;
        cloud.path = "/Zeta/Wash/3.0";
        cloud.key = "Zeta_Wash_3.0.TovrekFirmware";
        cloud.fileSource = Enums::CLOUD;
        cloud.deviceModelID = QStringLiteral("0x0101");
        QVERIFY(FwFilehandler::getInstance()->addToEntry(cloud.key, cloud) > 0);
        QTRY_VERIFY(controller()->getFwListMap().contains(cloud.key));

        QString error;
        m_host = QmlPageHost::create(m_engine, QStringLiteral("FirmwareUpdate_Page.qml"), &error);
        QVERIFY2(m_host, qPrintable(error));
        QTRY_VERIFY(m_host->property("page").value<QObject *>());
        m_page = m_host->property("page").value<QObject *>();
        m_cfg = m_host->property("cfg").value<QObject *>();
        QVERIFY(QTest::qWaitForWindowExposed(qobject_cast<QWindow *>(m_host.get())));
        m_sent = std::make_unique<QSignalSpy>(m_page, SIGNAL(commandSent(QString)));
        QTRY_COMPARE(qobject_cast<QAbstractItemModel *>(prop("seriesModel"))->rowCount(), 3);
    }

    void cleanupTestCase()
    {
        m_sent.reset();
        m_host.reset();
        QmlPageHost::stopRecording();
        QVERIFY2(QmlPageHost::problems().isEmpty(), qPrintable(QmlPageHost::problems().join('\n')));
    }

    void init()
    {
        select(0, 0, 0);  // Alpha / Beam / 1.0, a Tovrek package
        setUploading(false);
        sent();
    }
    void cleanup()
    {
        for (const char *dialog : {"cableDialog", "rdmDialog", "noticeDialog"})
            if (shown(dialog))
                QMetaObject::invokeMethod(prop(dialog), "close");
        setUploading(false);
        QVERIFY2(QmlPageHost::problems().isEmpty(), qPrintable(QmlPageHost::problems().join('\n')));
    }

    // The selected version: its text, its source for the frame's menu, its actions.
    void selectionShowsTheVersionAndItsActions()
    {
        QCOMPARE(prop("versionModel")->property("versionName").toString(), QStringLiteral("1.0"));
        QCOMPARE(child("fwSelectedText")->property("lbl_text").toString(), QStringLiteral("Selected firmware: Beam - Ver 1.0"));
        QCOMPARE(m_cfg->property("fwFileSource").toInt(), int(Enums::LOCAL));
        QVERIFY(m_page->property("actionsEnabled").toBool());
        // no adapter in this test, and the package forbids the network anyway
        QVERIFY(!child("fwUpdateNetworkButton")->property("enabled").toBool());
        QCOMPARE(call("downloadKey").toString(), QStringLiteral("Alpha_Beam_1.0.TovrekFirmware"));
        // a click while an upload runs is ignored
        setUploading(true);
        call("seriesClicked", {1});
        QCOMPARE(prop("versionModel")->property("seriesName").toString(), QStringLiteral("Alpha"));
        setUploading(false);
        call("seriesClicked", {1});
        QCOMPARE(prop("versionModel")->property("seriesName").toString(), QStringLiteral("Rho"));
        QCOMPARE(prop("fixtureModel")->property("manufacturer").toString(), QStringLiteral("Tovrek RDM"));
    }

    // A version only in the cloud: no actions, the centred notes, the download prompt
    // (its button waits: no cloud object in this test).
    void cloudVersionOffersTheDownload()
    {
        select(2, 0, 0);
        QCOMPARE(prop("versionModel")->property("fileName").toString(), QStringLiteral("Zeta_Wash_3.0.TovrekFirmware"));
        QVERIFY(!m_page->property("actionsEnabled").toBool());
        QVERIFY(!child("fwUpdateDmxButton")->property("enabled").toBool());
        QCOMPARE(child("fwReleaseNotes")->property("horizontalAlignment").toInt(), int(Qt::AlignHCenter));
        QTRY_VERIFY(shown("downloadDialog"));
        QVERIFY(prop("downloadDialog")->property("showDownload").toBool());
        QCOMPARE(prop("downloadDialog")->property("messageText").toString(), QStringLiteral("Firmware not downloaded from cloud"));
        QVERIFY(prop("downloadDialog")->property("isCloudSyncing").toBool());
        QCOMPARE(call("downloadKey").toString(), QStringLiteral("Zeta_Wash_3.0.TovrekFirmware"));
        select(0, 0, 0);
        QTRY_VERIFY(!shown("downloadDialog"));
        QCOMPARE(child("fwReleaseNotes")->property("horizontalAlignment").toInt(), int(Qt::AlignLeft));
    }

    // The cable road's dialogs up to the mode dialog, and a cancel that ends the flow.
    void cableUpdateAsksAndCancels_data()
    {
        QTest::addColumn<int>("series");
        QTest::addColumn<bool>("viaNetwork");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("firstMessage");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("heading");
        QTest::newRow("Tovrek over DMX") << 0 << false << "M-DMXConnection" << "Please connect the DMX cable to fixture(s)"
                                         << "DMX Mode" << "Auto/DMX mode Selected";
        QTest::newRow("Tovrek RDM over the network")
            << 1 << true << "ArtNet-Connection" << "Please connect Network cable to fixture(s)" << "RDM Mode"
            << "Firmware Update";
    }
    void cableUpdateAsksAndCancels()
    {
        QFETCH(int, series);
        QFETCH(bool, viaNetwork);
        QFETCH(QString, first);
        call("seriesClicked", {series});
        call("startUpdate", {viaNetwork});
        QVERIFY(uploading());
        QVERIFY(shown("cableDialog"));
        QCOMPARE(nick("cableDialog"), first);
        QTEST(prop("cableDialog")->property("messageText").toString(), "firstMessage");
        call("startUpdate", {viaNetwork});  // a second press while it runs: nothing
        QCOMPARE(nick("cableDialog"), first);
        call("cableAccepted");
        QTEST(nick("cableDialog"), "mode");
        QTEST(prop("cableDialog")->property("headingText").toString(), "heading");
        QCOMPARE(prop("cableDialog")->property("messageText").toString(),
                 QStringLiteral("Make sure fixtures have finished resetting before uploading"));
        QCOMPARE(m_page->property("isArtNetUpdate").toBool(), viaNetwork);
        call("cableCancelled");
        QVERIFY(!shown("cableDialog"));
        QVERIFY(!uploading());
    }

    void statusNumbers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("stillUploading");
        QTest::newRow("2 nothing") << 2 << "" << "" << true;
        QTest::newRow("6 nothing") << 6 << "" << "" << true;
        QTest::newRow("3") << 3 << "Unknown Error occured" << "Please reboot the fixture and try again" << false;
        QTest::newRow("4 Tovrek") << 4 << "Update Complete" << "Please wait till the Fixture resets" << false;
        QTest::newRow("5") << 5 << "Update Failed" << "Please reboot fixture, reconnect USB to DMX hardware and try again"
                           << false;
        QTest::newRow("7") << 7 << "Update Failed" << "Error in firmware file" << false;
        QTest::newRow("8") << 8 << "File Sync Error" << "Please do a force sync and try again" << false;
    }
    void statusNumbers()
    {
        QFETCH(int, status);
        QFETCH(QString, heading);
        setUploading(true);
        emit controller()->deviceStatus(status);
        QTEST(uploading(), "stillUploading");
        QCOMPARE(shown("cableDialog"), !heading.isEmpty());
        if (!heading.isEmpty()) {
            QCOMPARE(prop("cableDialog")->property("headingText").toString(), heading);
            QTEST(prop("cableDialog")->property("messageText").toString(), "message");
            QVERIFY(prop("cableDialog")->property("showOK").toBool());
            QVERIFY(!prop("cableDialog")->property("showCancel").toBool());
        }
    }

    // Status 4 of a package the table does not name: no dialog, the flow still ends.
    void completionOfAnRdmPackageIsNotShownAsStatus()
    {
        call("seriesClicked", {1});
        setUploading(true);
        emit controller()->deviceStatus(4);
        QVERIFY(!uploading());
        QVERIFY(!shown("cableDialog"));
    }

    // Every message of the upload worker to its dialog.
    void rdmMessageToDialog_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("msg");
        QTest::addColumn<QString>("nickname");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("buttons");  // O ok, C cancel, Y yes/no
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("progress");
        QTest::newRow("Discovering") << "Discovering" << "m" << "Discovering" << "Discovery" << "m" << "C" << true << false;
        QTest::newRow("Not Responding") << "Not Responding" << "m" << "Not Responding" << "Not Responding" << "m" << "C"
                                        << true << false;
        QTest::newRow("Bootloader Discovered") << "Bootloader Discovered Fixtures" << "m" << "Bootloader DiscoveredFixtures"
                                               << "Discovery" << "m" << "OC" << false << false;
        QTest::newRow("Discovered") << "Discovered Fixtures" << "m" << "DiscoveredFixtures" << "Discovery" << "m" << "OC"
                                    << false << false;
        QTest::newRow("No Need") << "No Need Firmware Update" << "m" << "No Need Firmware Update" << "Discovery" << "m"
                                 << "OC" << false << false;
        QTest::newRow("No Fixtures") << "No Fixtures Discovered" << "m" << "No Fixtures Discovered" << "Discovery" << "m"
                                     << "O" << false << false;
        QTest::newRow("Uploading") << "Firmware Uploading" << "m" << "FirmwareUploading" << "Firmware Upload" << "m" << "C"
                                   << false << true;
        QTest::newRow("Installing") << "Installing Firmware Begin" << "m" << "Installing Firmware Begin" << "Install" << "m"
                                    << "" << false << true;
        QTest::newRow("Verifying") << "Verifying Firmware Begin" << "m" << "Verifying Firmware Begin" << "Verify" << "m" << ""
                                   << true << false;
        QTest::newRow("Verify End") << "Verifying Firmware End" << "m" << "Verify End" << "Verify" << "m" << "O" << false
                                    << false;
        QTest::newRow("Retry") << "Retry Firmware Upload" << "m" << "Retry Firmware Upload" << "Retry" << "m" << "Y" << false
                               << false;
        QTest::newRow("Continue") << "Continue FW Upload" << "m" << "Continue FW Upload" << "Continue" << "m" << "Y" << false
                                  << false;
        // the retry pass's other title asks the same question
        QTest::newRow("Continue, long title") << "Continue Firmware Upload" << "m" << "Continue FW Upload" << "Continue" << "m"
                                              << "Y" << false << false;
        QTest::newRow("Update Status") << "Update Status" << "m" << "Update Status" << "Update Status" << "m" << "O" << false
                                       << false;
        QTest::newRow("Communication Issue") << "Communication Issue" << "m" << "Communication Issue"
                                             << "Communication Issue" << "m" << "O" << false << false;
        // an upload that did not start is reported, not closed silently
        QTest::newRow("FAILED") << "FAILED" << "" << "Update Failed" << "Update Failed"
                                << "Firmware Upload Failed due to connection issue" << "O" << false << false;
        QTest::newRow("FAILED with text") << "FAILED" << "gone" << "Update Failed" << "Update Failed" << "gone" << "O" << false
                                          << false;
    }
    void rdmMessageToDialog()
    {
        QFETCH(QString, title);
        QFETCH(QString, msg);
        QFETCH(QString, buttons);
        setUploading(true);
        rdm(title, msg, QString(), 42);
        QObject *d = prop("rdmDialog");
        QVERIFY(d->property("visible").toBool());
        QTEST(d->property("nickname").toString(), "nickname");
        QTEST(d->property("headingText").toString(), "heading");
        QTEST(d->property("messageText").toString(), "message");
        QCOMPARE(d->property("showOK").toBool(), buttons.contains('O'));
        QCOMPARE(d->property("showCancel").toBool(), buttons.contains('C'));
        QCOMPARE(d->property("showYes").toBool(), buttons.contains('Y'));
        QCOMPARE(d->property("showNo").toBool(), buttons.contains('Y'));
        QTEST(d->property("showBusyIndicator").toBool(), "busy");
        QTEST(d->property("showProgress").toBool(), "progress");
        if (d->property("showProgress").toBool())
            QCOMPARE(d->property("progressValue").toInt(), 42);
    }

    // Titles that only close, and the ends of the flow.
    void rdmClosingMessages_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<bool>("stillUploading");
        for (const char *title : {"", "Installing Firmware End", "Firmware Upload Done", "Firmware Uploading Done",
                                  "Preparing Fixtures End"})
            QTest::newRow(title) << QString(title) << QStringList() << true;
        QTest::newRow("COMPLETED") << "COMPLETED" << QStringList{Abort} << true;
        QTest::newRow("Communication Issue") << "Communication Issue" << QStringList{Abort} << false;
    }
    void rdmClosingMessages()
    {
        QFETCH(QString, title);
        setUploading(true);
        rdm("Preparing Fixtures Begin", "m");
        QCOMPARE(prop("rdmDialog")->property("headingText").toString(), QStringLiteral("Firmware Upload"));
        rdm(title, "m");
        QTEST(sent(), "commands");
        QTEST(uploading(), "stillUploading");
        if (title != QLatin1String("COMPLETED") && title != QLatin1String("Communication Issue"))
            QVERIFY(!shown("rdmDialog"));
    }

    // The answers: nickname and button to the commands, the next dialog and the flag.
    void rdmAnswers_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<QString>("next");  // nickname of the dialog left open, "" when closed
        QTest::addColumn<bool>("stillUploading");
        QTest::newRow("Discovering Cancel") << "Discovering" << false << QStringList{Abort} << "" << false;
        QTest::newRow("Discovered OK") << "Discovered Fixtures" << true << QStringList() << "TriggerFWUpload" << true;
        QTest::newRow("Discovered Cancel") << "Discovered Fixtures" << false << QStringList{Abort} << "" << false;
        QTest::newRow("Bootloader OK") << "Bootloader Discovered Fixtures" << true << QStringList()
                                       << "BootloaderTriggerFWUpload" << true;
        QTest::newRow("Bootloader Cancel") << "Bootloader Discovered Fixtures" << false << QStringList()
                                           << "DiscoveredFixtures" << true;
        QTest::newRow("Uploading Cancel holds") << "Firmware Uploading" << false << QStringList{"HOLD"}
                                                << "CancelFimrwareUpload" << true;
        QTest::newRow("Retry Yes") << "Retry Firmware Upload" << true << QStringList{"Retry"} << "" << true;
        QTest::newRow("Retry No") << "Retry Firmware Upload" << false << QStringList{Abort} << "" << false;
        QTest::newRow("Continue Yes") << "Continue FW Upload" << true << QStringList{"Continue"} << "" << true;
        QTest::newRow("Continue long Yes") << "Continue Firmware Upload" << true << QStringList{"Continue"} << "" << true;
        QTest::newRow("Continue No") << "Continue FW Upload" << false << QStringList{Abort} << "" << false;
        QTest::newRow("Verify End OK") << "Verifying Firmware End" << true << QStringList{"RESUME"} << "" << true;
        QTest::newRow("No Need OK") << "No Need Firmware Update" << true << QStringList{Abort} << "" << false;
        QTest::newRow("Force reload") << "No Need Firmware Update" << false << QStringList{"FORCE FW RELOAD", "TRIGGER"} << ""
                                      << true;
        QTest::newRow("No Fixtures OK") << "No Fixtures Discovered" << true << QStringList{Abort} << "" << false;
        // exits that used to leave the worker waiting now stop it
        QTest::newRow("Not Responding OK") << "Not Responding" << true << QStringList{Abort} << "" << false;
        QTest::newRow("Update Status OK") << "Update Status" << true << QStringList{Abort} << "" << false;
    }
    void rdmAnswers()
    {
        QFETCH(QString, title);
        QFETCH(bool, ok);
        QFETCH(QString, next);
        setUploading(true);
        rdm(title, "m", "m1");
        sent();
        call("rdmAnswered", {ok});
        QTEST(sent(), "commands");
        QTEST(uploading(), "stillUploading");
        QCOMPARE(shown("rdmDialog"), !next.isEmpty());
        if (!next.isEmpty())
            QCOMPARE(nick("rdmDialog"), next);
    }

    // Trigger prompts answered; HOLD then RESUME; the bootloader's "none found" branch.
    void rdmFollowUps()
    {
        setUploading(true);
        rdm("Discovered Fixtures", "2 found");
        call("rdmAnswered", {true});
        QCOMPARE(prop("rdmDialog")->property("messageText").toString(), QStringLiteral("Start Firmware Update ?"));
        call("rdmAnswered", {true});
        QCOMPARE(sent(), QStringList{"TRIGGER"});

        rdm("Firmware Uploading", "1/4", QString(), 25);
        call("rdmAnswered", {false});
        QCOMPARE(sent(), QStringList{"HOLD"});
        QCOMPARE(prop("rdmDialog")->property("messageText").toString(),
                 QStringLiteral("Do you want to cancel firmware upload ?"));
        call("rdmAnswered", {false});
        QCOMPARE(sent(), QStringList{"RESUME"});
        QVERIFY(uploading());
        call("rdmAnswered", {false});  // asked again, and this time Yes
        sent();
        call("rdmAnswered", {true});
        QCOMPARE(sent(), QStringList{Abort});
        QVERIFY(!uploading());

        setUploading(true);
        rdm("Bootloader Discovered Fixtures", "1 in bootloader", "No Fixtures Discovered");
        call("rdmAnswered", {false});
        QCOMPARE(nick("rdmDialog"), QStringLiteral("No Fixtures Discovered"));
        QCOMPARE(prop("rdmDialog")->property("messageText").toString(), QStringLiteral("No Beam  fixture(s) found"));
        call("rdmAnswered", {true});
        QCOMPARE(sent(), QStringList{Abort});

        setUploading(true);
        rdm("Bootloader Discovered Fixtures", "m");
        call("rdmAnswered", {true});
        call("rdmAnswered", {false});  // No to the bootloader trigger
        QCOMPARE(sent(), QStringList{Abort});
        QVERIFY(!uploading());
    }

    // Skipping the discovery; a skip with nothing to update ends without asking; a late
    // "Can Skip" leaves a question alone.
    void discoverySkip()
    {
        setUploading(true);
        rdm("Discovering", "searching");
        rdm("Can Skip", "skip now?");
        QObject *d = prop("rdmDialog");
        QVERIFY(d->property("showOK").toBool());
        QCOMPARE(d->property("okText").toString(), QStringLiteral("Skip"));
        QCOMPARE(d->property("messageText").toString(), QStringLiteral("skip now?"));
        call("rdmAnswered", {true});
        QCOMPARE(sent(), QStringList{"Discovery Skipped"});
        rdm("Discovery Skipped", "3 fixtures");
        QCOMPARE(nick("rdmDialog"), QStringLiteral("TriggerFWUpload"));
        rdm("Can Skip", "late");
        QCOMPARE(d->property("messageText").toString(), QStringLiteral("Start Firmware Update ?"));
        QVERIFY(!d->property("showOK").toBool());

        rdm("Discovering", "searching");
        rdm("Discovery Skipped", "No Need Firmware Update");
        QVERIFY(!shown("rdmDialog"));
        QCOMPARE(sent(), QStringList{Abort});
        QVERIFY(!uploading());
    }

    // A release-notes update (a cloud download announcing the library) while an upload
    // runs leaves the upload alone; the reset comes when the flow ends.
    void releaseNotesWaitForTheUpload()
    {
        setUploading(true);
        rdm("Firmware Uploading", "1/9", QString(), 10);
        emit controller()->setReadMe(QStringLiteral("# new notes"), true);
        QVERIFY(shown("rdmDialog"));
        QCOMPARE(sent(), QStringList());
        QCOMPARE(m_page->property("readMeText").toString(), QStringLiteral("# new notes"));
        emit controller()->firmwareListUpdated();
        QVERIFY(m_page->property("refreshPending").toBool());
        rdm("COMPLETED");
        rdm("Update Status", "done");
        call("rdmAnswered", {true});
        QVERIFY(!uploading());
        QVERIFY(!m_page->property("refreshPending").toBool());
        QVERIFY(!m_page->property("resetPending").toBool());

        // without an upload, the reset closes a status dialog at once
        rdm("Update Status", "done");
        emit controller()->setReadMe(QStringLiteral("notes"), false);
        QVERIFY(!shown("rdmDialog"));
    }

    // A dialog reset between the start of the network road and its first dialog stops
    // the worker.
    void resetBeforeTheFirstDialogStopsTheWorker()
    {
        m_page->setProperty("rdmRoadActive", true);
        setUploading(true);
        call("closeAllDialogs");
        QCOMPARE(sent(), QStringList{Abort});
        QVERIFY(!m_page->property("rdmRoadActive").toBool());
    }

    // Progress of the cable upload and its cancel.
    void cableProgressAndCancel()
    {
        setUploading(true);
        call("showUploadingBusy");
        QObject *d = prop("cableDialog");
        QVERIFY(d->property("showBusyIndicator").toBool());
        QCOMPARE(d->property("messageText").toString(), QStringLiteral("Please do not disconnect or switch off the fixture"));
        call("cableCancelled");
        QCOMPARE(nick("cableDialog"), QStringLiteral("cancelFirmware"));
        QCOMPARE(d->property("messageText").toString(), QStringLiteral("Cancelling now will crash your device"));
        call("cableCancelled");
        QCOMPARE(nick("cableDialog"), QStringLiteral("FirmwareUploading"));
        emit controller()->firmwareUploadedPercentValueChanged();
        QCOMPARE(d->property("headingText").toString(), QStringLiteral("Firmware Uploading"));
        QVERIFY(d->property("showProgress").toBool());
        QVERIFY(d->property("messageText").toString().endsWith(QStringLiteral(")\n Please do not disconnect or switch off the fixture")));
        call("cableCancelled");
        call("cableAccepted");
        QVERIFY(!shown("cableDialog"));
        QVERIFY(!uploading());
    }

    // The boot-mode switch warns; Cancel switches it off again.
    void bootModeSwitch()
    {
        call("bootSwitchToggled", {true});
        QVERIFY(m_page->property("bootSwitchOn").toBool());
        QCOMPARE(nick("cableDialog"), QStringLiteral("Boot mode Selected"));
        QCOMPARE(prop("cableDialog")->property("messageText").toString(),
                 QStringLiteral("<b>Do not</b> switch fixtures to boot mode until prompted to do so."));
        call("cableCancelled");
        QVERIFY(!shown("cableDialog"));
        QVERIFY(!m_page->property("bootSwitchOn").toBool());
        QVERIFY(!child("fwBootSwitch")->property("checked").toBool());
        // a package without a boot mode still takes the ordinary road with the switch on
        call("bootSwitchToggled", {true});
        call("cableAccepted");
        call("startUpdate", {false});
        call("cableAccepted");
        QCOMPARE(nick("cableDialog"), QStringLiteral("DMX Mode"));
        call("cableCancelled");
        call("bootSwitchToggled", {false});
        QVERIFY(!uploading());
    }

    // The export offers per device type, and OK without a choice.
    void exportOffers()
    {
        QVERIFY(QMetaObject::invokeMethod(m_cfg, "exportFw"));
        QObject *d = prop("noticeDialog");
        QCOMPARE(nick("noticeDialog"), QStringLiteral("EXPORT"));
        QCOMPARE(d->property("messageText").toString(), QStringLiteral("Please select the file type to be exported"));
        QCOMPARE(d->property("checkboxText").toString(), QStringLiteral(".TovrekFirmware"));
        QCOMPARE(d->property("checkbox2Text").toString(), QStringLiteral(".MU3"));
        QVERIFY(!d->property("showCheckbox3").toBool());  // no bank file
        call("noticeAnswered", {true});  // nothing chosen: nothing exported
        QVERIFY(!shown("noticeDialog"));
        QVERIFY(m_chooser->asked.isEmpty());

        call("seriesClicked", {1});  // Tovrek RDM without bank or K7 file: the package only
        QVERIFY(QMetaObject::invokeMethod(m_cfg, "exportFw"));
        QCOMPARE(d->property("messageText").toString(), QStringLiteral("Exporting .TovrekFirmware file"));
        QVERIFY(!d->property("showCheckbox").toBool());
        call("noticeAnswered", {false});
    }

    // The package export, onto an existing file and over it.
    void exportOfThePackage()
    {
        const QString folder = m_picked.filePath("out");
        QVERIFY(QDir().mkpath(folder));
        m_chooser->answers = {folder};
        QVERIFY(QMetaObject::invokeMethod(m_cfg, "exportFw"));
        prop("noticeDialog")->setProperty("checkboxChecked", true);
        call("noticeAnswered", {true});
        QTRY_COMPARE(nick("noticeDialog"), QStringLiteral("Export Success"));
        QVERIFY(QFile::exists(folder + "/Alpha_Beam_1.0.TovrekFirmware"));
        call("noticeAnswered", {true});

        // the extracted firmware file: the first file of the extraction, by its own name
        m_chooser->answers = {folder};
        QVERIFY(QMetaObject::invokeMethod(m_cfg, "exportFw"));
        prop("noticeDialog")->setProperty("checkbox2Checked", true);
        call("noticeAnswered", {true});
        QTRY_COMPARE(nick("noticeDialog"), QStringLiteral("Export Success"));
        QDirIterator found(folder, {"*.MU3"}, QDir::Files, QDirIterator::Subdirectories);
        QVERIFY(found.hasNext());
        QFile exported(found.next());
        QVERIFY(exported.open(QIODevice::ReadOnly));
        QCOMPARE(exported.readAll(), QByteArray("image 1.0"));
        call("noticeAnswered", {true});
    }

    // Delete asks with the version's names and takes the package out.
    void deleteVersion()
    {
        call("seriesClicked", {1});
        QVERIFY(QMetaObject::invokeMethod(m_cfg, "deleteFw"));
        QCOMPARE(nick("noticeDialog"), QStringLiteral("DeleteVersion"));
        QCOMPARE(prop("noticeDialog")->property("messageText").toString(), QStringLiteral("Are you sure to delete Spot 2.0 ? "));
        call("noticeAnswered", {true});
        QTRY_VERIFY(!controller()->getFwListMap().contains("Rho_Spot_2.0.TovrekFirmware"));
        QTRY_COMPARE(qobject_cast<QAbstractItemModel *>(prop("seriesModel"))->rowCount(), 2);
    }
};

QTEST_MAIN(TestFirmwarePage)
#include "tst_FirmwarePage.moc"
