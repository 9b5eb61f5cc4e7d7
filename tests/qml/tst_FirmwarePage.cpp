#include <QtTest>

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>

#include <atomic>
#include <memory>

#include "FirmwarePageDriver.h"
#include "QmlPageHost.h"
#include "main/AppInitializer.h"
#include "main/Controller.h"
#include "library/FwFilehandler.h"
#include "utility/DocumentsFolder.h"
#include "utility/LibraryPaths.h"
#include "library/ParseXML.h"
#include "utility/WindowsLogger.h"

namespace {

const QString Abort = QStringLiteral("ABORT OR STOP");
} // namespace

// Every value a property of a QML object took, in order.
class PropertyRecorder : public QObject
{
    Q_OBJECT
public:
    PropertyRecorder(QObject *object, const char *name) : m_object(object), m_name(name)
    {
        QQmlProperty(object, QLatin1String(name)).connectNotifySignal(this, SLOT(record()));
    }
    QStringList seen;

private slots:
    void record() { seen << m_object->property(m_name).toString(); }

private:
    QObject *m_object;
    const char *m_name;
};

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
        case 2:
            ok = QMetaObject::invokeMethod(m_page, function, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, a[0]),
                                           Q_ARG(QVariant, a[1]));
            break;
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
    void importPackage(const FirmwarePageDriver::Package &package)
    {
        QString why;
        QVERIFY2(FirmwarePageDriver::importPackage(controller(), m_picked.path(), package, &why), qPrintable(why));
    }
    void importPackage(const QString &series, const QString &fixture, const QString &version, const QString &type,
                       bool viaDmx, bool viaNetwork)
    {
        FirmwarePageDriver::Package p;
        p.series = series;
        p.fixture = fixture;
        p.version = version;
        p.type = type;
        p.viaDmx = viaDmx;
        p.viaNetwork = viaNetwork;
        importPackage(p);
    }
    // A package of the series "Types": one fixture per device type and file set.
    void importTypePackage(const QString &fixture, const QString &type, bool bank, bool k7)
    {
        FirmwarePageDriver::Package p;
        p.series = QStringLiteral("Types");
        p.fixture = fixture;
        p.version = QStringLiteral("1.0");
        p.type = type;
        p.firmwareName = fixture + ".MU3";
        if (bank)
            p.bank = "bank of " + fixture.toUtf8();
        if (k7)
            p.k7 = "k7 of " + fixture.toUtf8();
        importPackage(p);
    }
    // A selection has settled once the page has its package's notes: they and the
    // package's details are read from the unpacked package on a worker.
    void settle() { QTRY_VERIFY_WITH_TIMEOUT(!m_page->property("readMeAwaited").toBool(), 60000); }
    void selectType(const QString &fixture)
    {
        QVERIFY2(FirmwarePageDriver::select(m_page, "Types", fixture, "1.0"), qPrintable(fixture));
        settle();
    }
    bool selectSettled(const QString &series, const QString &fixture, const QString &version)
    {
        if (!FirmwarePageDriver::select(m_page, series, fixture, version))
            return false;
        return QTest::qWaitFor([this] { return !m_page->property("readMeAwaited").toBool(); }, 60000);
    }
    // The file of that name below the folder (the exports make sub-folders).
    static QString findBelow(const QString &folder, const QString &name)
    {
        QDirIterator it(folder, {name}, QDir::Files, QDirIterator::Subdirectories);
        return it.hasNext() ? it.next() : QString();
    }
    // The notice dialog shows that nickname (it keeps its last one when closed).
    bool noticeShows(const QString &nickname) { return shown("noticeDialog") && nick("noticeDialog") == nickname; }
    // The export's folder dialog, answered as the user answers it: a folder chosen,
    // or cancelled for an empty one.
    QObject *exportDialog() { return prop("exportFolderDialog"); }
    bool exportDialogShown() { return exportDialog() && exportDialog()->property("visible").toBool(); }
    void answerExportDialog(const QString &folder)
    {
        QObject *dialog = exportDialog();
        if (folder.isEmpty()) {
            QVERIFY(QMetaObject::invokeMethod(dialog, "reject"));
            return;
        }
        dialog->setProperty("selectedFolder", QUrl::fromLocalFile(folder));
        QVERIFY(QMetaObject::invokeMethod(dialog, "accept"));
    }
    // The export's choice ticked and confirmed: the folder dialog opens.
    void askExport(const char *box)
    {
        QVERIFY(QMetaObject::invokeMethod(m_cfg, "exportFw"));
        prop("noticeDialog")->setProperty(box, true);
        call("noticeAnswered", {true});
        QTRY_VERIFY(exportDialogShown());
        QCOMPARE(exportDialog()->property("title").toString(), QStringLiteral("Save Export Path"));
    }
    QString exportDialogStart() { return exportDialog()->property("currentFolder").toUrl().toLocalFile(); }
    void exportTo(const char *box, const QString &folder)
    {
        askExport(box);
        answerExportDialog(folder);
    }
    static QByteArray contents(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void select(int s, int f, int v)
    {
        call("seriesClicked", {s});
        call("fixtureClicked", {f});
        call("versionClicked", {v});
        settle();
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
        m_engine->rootContext()->setContextProperty("Controller", controller());
        m_engine->rootContext()->setContextProperty("screenDpiX", 1.0);
        m_engine->rootContext()->setContextProperty("screenDpiY", 1.0);

        importPackage("Alpha", "Beam", "1.0", "Tovrek", true, false);
        importPackage("Rho", "Spot", "2.0", "Tovrek RDM", true, true);
        // the other device types, with and without bank and K7 files
        importTypePackage("Able", "AbleLight", false, false);
        importTypePackage("Dts", "DTS", false, false);
        importTypePackage("Gold", "Golden Sea", true, false);
        importTypePackage("Loose", "File Only", true, true);
        importTypePackage("Odd", "Mystery", false, false);
        importTypePackage("Raro", "RARO", false, false);
        importTypePackage("RdmAll", "Tovrek RDM", true, true);
        importTypePackage("RdmBank", "Tovrek RDM", true, false);
        importTypePackage("RdmK7", "Tovrek RDM", false, true);
        importTypePackage("Rez", "REZ", false, false);
        importTypePackage("Tov", "Tovrek", true, false);
        importTypePackage("Zid", "ZID", false, false);
        importTypePackage("ZidBank", "ZID", true, false);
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
        QTRY_COMPARE(qobject_cast<QAbstractItemModel *>(prop("seriesModel"))->rowCount(), 4);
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
        if (exportDialogShown())
            QMetaObject::invokeMethod(exportDialog(), "reject");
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
        settle(); // the device type comes with the package's details
        QCOMPARE(prop("fixtureModel")->property("manufacturer").toString(), QStringLiteral("Tovrek RDM"));
    }

    // A version only in the cloud: no actions, the centred notes, the download prompt
    // (its button waits: no cloud object in this test).
    void cloudVersionOffersTheDownload()
    {
        QVERIFY(FirmwarePageDriver::select(m_page, "Zeta", "Wash", "3.0"));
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
        // an update of the selected Tovrek package asked for, its road under way
        call("startUpdate", {false});
        call("cableCancelled");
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
        settle();
        call("startUpdate", {false});
        call("cableCancelled");
        setUploading(true);
        emit controller()->deviceStatus(4);
        QVERIFY(!uploading());
        QVERIFY(!shown("cableDialog"));
    }

    // A cancel that came after the last data had gone is no cancel: the road reports
    // the completion once it has ended. The user may have selected another package
    // meanwhile (the lists are free again after the cancel): the completion is that
    // of the package updated, and is shown.
    void completionAfterTheCancelWithAnotherPackageSelected()
    {
        call("startUpdate", {false}); // Alpha / Beam, a Tovrek package
        QCOMPARE(nick("cableDialog"), QStringLiteral("M-DMXConnection"));
        call("showUploadingBusy");
        call("cableCancelled");
        QCOMPARE(nick("cableDialog"), QStringLiteral("cancelFirmware"));
        call("cableAccepted");
        QVERIFY(!uploading());
        QVERIFY(!shown("cableDialog"));
        call("seriesClicked", {1}); // Rho / Spot, an RDM package
        settle();
        emit controller()->deviceStatus(4);
        QVERIFY(shown("cableDialog"));
        QCOMPARE(prop("cableDialog")->property("headingText").toString(), QStringLiteral("Update Complete"));
        QCOMPARE(prop("cableDialog")->property("messageText").toString(),
                 QStringLiteral("Please wait till the Fixture resets"));
        call("cableAccepted");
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
        // the session starts, the erase and the ready checks of silent fixtures take
        // minutes: the wait has a way out
        QTest::newRow("Preparing") << "Preparing Fixtures Begin" << "m" << "Preparing Fixtures Begin" << "Firmware Upload"
                                   << "m" << "C" << true << false;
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
        QTest::newRow("Preparing Cancel asks") << "Preparing Fixtures Begin" << false << QStringList()
                                               << "CancelFimrwareUpload" << true;
        // the worker goes on with the erase wait or the next fixture's reading before
        // it says more: the wait shows, with its way out, not an empty status box
        QTest::newRow("Retry Yes") << "Retry Firmware Upload" << true << QStringList{"Retry"}
                                   << "Preparing Fixtures Begin" << true;
        QTest::newRow("Retry No") << "Retry Firmware Upload" << false << QStringList{Abort} << "" << false;
        QTest::newRow("Continue Yes") << "Continue FW Upload" << true << QStringList{"Continue"}
                                      << "Preparing Fixtures Begin" << true;
        QTest::newRow("Continue long Yes") << "Continue Firmware Upload" << true << QStringList{"Continue"}
                                           << "Preparing Fixtures Begin" << true;
        QTest::newRow("Continue No") << "Continue FW Upload" << false << QStringList{Abort} << "" << false;
        QTest::newRow("Verify End OK") << "Verifying Firmware End" << true << QStringList{"RESUME"} << "" << true;
        QTest::newRow("No Need OK") << "No Need Firmware Update" << true << QStringList{Abort} << "" << false;
        QTest::newRow("Force reload") << "No Need Firmware Update" << false << QStringList{"FORCE FW RELOAD", "TRIGGER"}
                                      << "Preparing Fixtures Begin" << true;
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
        // the worker reads the fixtures before it says more: the wait shows at once, with
        // its Cancel, not the question that was answered
        QCOMPARE(nick("rdmDialog"), QStringLiteral("Preparing Fixtures Begin"));
        QVERIFY(prop("rdmDialog")->property("showCancel").toBool());
        QVERIFY(!prop("rdmDialog")->property("showYes").toBool());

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
        // The stopped upload's outcome per fixture comes after the page has closed.
        rdm("Update Status", "Firmware upload stopped before it finished\nUpdated: 1 fixture(s) [0x7ff400000001]");
        QVERIFY(shown("rdmDialog"));
        QCOMPARE(prop("rdmDialog")->property("messageText").toString(),
                 QStringLiteral("Firmware upload stopped before it finished\nUpdated: 1 fixture(s) [0x7ff400000001]"));
        call("rdmAnswered", {true});
        QVERIFY(!shown("rdmDialog"));
        sent();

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

    // The worker's reports that come one right after the other (the issue that stopped
    // the upload, then the outcome per fixture) are read together: a report still shown
    // stays above the next one. A question, or a report the user has closed, does not.
    void reportsFollowingEachOther_data()
    {
        QTest::addColumn<QStringList>("messages"); // title, msg, title, msg, ...
        QTest::addColumn<bool>("closeFirst");      // the user closes the first report
        QTest::addColumn<QString>("nickname");
        QTest::addColumn<QString>("message");
        QTest::newRow("issue, then the outcome")
            << QStringList{"Communication Issue", "2 Fixture(s) not ready Please try again later", "Update Status",
                           "Firmware upload stopped\nFailed: 2 fixture(s)"}
            << false << "Update Status"
            << "2 Fixture(s) not ready Please try again later\n\nFirmware upload stopped\nFailed: 2 fixture(s)";
        QTest::newRow("verify result, link lost, the outcome")
            << QStringList{"Verifying Firmware End", "Update to  2  fixture(s) completed", "Communication Issue",
                           "Firmware Upload Failed due to connection issue", "Update Status",
                           "Firmware upload stopped: connection lost\nUpdated: 2 fixture(s)"}
            << false << "Update Status"
            << "Update to  2  fixture(s) completed\n\nFirmware Upload Failed due to connection issue\n\n"
               "Firmware upload stopped: connection lost\nUpdated: 2 fixture(s)";
        QTest::newRow("the first report closed")
            << QStringList{"Communication Issue", "lost", "Update Status", "stopped"} << true << "Update Status"
            << "stopped";
        QTest::newRow("a question replaced")
            << QStringList{"Continue FW Upload", "Continue with  1  remaining fixture(s) ?", "Communication Issue",
                           "lost"}
            << false << "Communication Issue" << "lost";
    }
    void reportsFollowingEachOther()
    {
        QFETCH(QStringList, messages);
        QFETCH(bool, closeFirst);
        setUploading(true);
        for (int i = 0; i + 1 < messages.size(); i += 2) {
            rdm(messages[i], messages[i + 1]);
            if (i == 0 && closeFirst)
                call("rdmAnswered", {true});
        }
        QVERIFY(shown("rdmDialog"));
        QTEST(nick("rdmDialog"), "nickname");
        QTEST(prop("rdmDialog")->property("messageText").toString(), "message");
        QVERIFY(prop("rdmDialog")->property("showOK").toBool());
        sent();
        call("rdmAnswered", {true});
        QVERIFY(!shown("rdmDialog"));
        QVERIFY(!uploading());
    }

    // The cancel question over a wait: No brings back the wait it covered, with its own
    // text, as the worker sent it; Yes stops the upload.
    void cancelQuestionOverAWait_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("nickname");
        QTest::addColumn<QStringList>("commands"); // sent by the Cancel
        QTest::newRow("Preparing") << "Preparing Fixtures Begin" << "Preparing Fixtures Begin" << QStringList();
        QTest::newRow("Uploading") << "Firmware Uploading" << "FirmwareUploading" << QStringList{"HOLD"};
    }
    void cancelQuestionOverAWait()
    {
        QFETCH(QString, title);
        QFETCH(QString, nickname);
        setUploading(true);
        rdm(title, "Preparing  3  fixture(s) ", QString(), 30);
        call("rdmAnswered", {false});
        QTEST(sent(), "commands");
        QCOMPARE(nick("rdmDialog"), QStringLiteral("CancelFimrwareUpload"));
        // the wait's own update stays behind the question
        rdm(title, "Preparing  2  fixture(s) ", QString(), 40);
        QCOMPARE(nick("rdmDialog"), QStringLiteral("CancelFimrwareUpload"));
        call("rdmAnswered", {false});
        QCOMPARE(sent(), QStringList{"RESUME"});
        QVERIFY(shown("rdmDialog"));
        QCOMPARE(nick("rdmDialog"), nickname);
        QCOMPARE(prop("rdmDialog")->property("messageText").toString(), QStringLiteral("Preparing  2  fixture(s) "));
        QVERIFY(prop("rdmDialog")->property("showCancel").toBool());
        QVERIFY(uploading());
        call("rdmAnswered", {false});
        QTEST(sent(), "commands");
        call("rdmAnswered", {true});
        QCOMPARE(sent(), QStringList{Abort});
        QVERIFY(!shown("rdmDialog"));
        QVERIFY(!uploading());
        // the question closes when the wait under it ends by itself
        setUploading(true);
        rdm(title, "m");
        call("rdmAnswered", {false});
        rdm(title == QLatin1String("Firmware Uploading") ? "Firmware Uploading Done" : "Preparing Fixtures End");
        QVERIFY(!shown("rdmDialog"));
        QVERIFY(uploading());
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
        // the refresh at the flow's end has its package's notes; what follows is a
        // notes update the page did not ask for
        settle();

        // Without an upload, a reset leaves the reports the user has not read (the
        // upload's outcome per fixture, a cancelled cable upload, an export that failed)
        // and closes only what asks a question.
        rdm("Update Status", "Updated: 1\nFailed: 2");
        emit controller()->uploadCancelled(7, 30);
        emit controller()->copyFailed();
        sent(); // each report ends its flow with its own abort
        emit controller()->setReadMe(QStringLiteral("notes"), false);
        QVERIFY(shown("rdmDialog"));
        QCOMPARE(nick("rdmDialog"), QStringLiteral("Update Status"));
        QVERIFY(shown("cableDialog"));
        QCOMPARE(nick("cableDialog"), QStringLiteral("Update Cancelled"));
        QCOMPARE(nick("noticeDialog"), QStringLiteral("Export Failed"));
        QCOMPARE(sent(), QStringList());
        emit controller()->firmwareListUpdated();
        QVERIFY(shown("rdmDialog") && shown("cableDialog") && shown("noticeDialog"));
        call("rdmAnswered", {true});
        call("cableAccepted");
        QVERIFY(!shown("rdmDialog"));
        QVERIFY(!shown("cableDialog"));

        // a question closes at once
        settle();
        call("deleteQuestion");
        QCOMPARE(nick("noticeDialog"), QStringLiteral("DeleteVersion"));
        emit controller()->setReadMe(QStringLiteral("notes"), false);
        QVERIFY(!shown("noticeDialog"));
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

        // The cancelled upload's end says how far its data got; OK closes it.
        emit controller()->uploadCancelled(7, 30);
        QVERIFY(shown("cableDialog"));
        QCOMPARE(nick("cableDialog"), QStringLiteral("Update Cancelled"));
        QCOMPARE(d->property("messageText").toString(),
                 QStringLiteral("The update was cancelled with at least 7 of 30 blocks sent.\n"
                                "The fixture may be left without working firmware: update it again."));
        call("cableAccepted");
        QVERIFY(!shown("cableDialog"));
        emit controller()->uploadCancelled(0, 30);
        QCOMPARE(d->property("messageText").toString(),
                 QStringLiteral("The update was cancelled before any firmware data was sent."));
        call("cableAccepted");
        // A newer update that has the dialog keeps it; the cancelled one's end is told
        // beside it all the same (cancelled at the connection question, the newer one
        // leaves the fixture as the cancelled one did).
        call("startUpdate", {false});
        emit controller()->uploadCancelled(7, 30);
        QCOMPARE(nick("cableDialog"), QStringLiteral("M-DMXConnection"));
        QVERIFY(noticeShows(QStringLiteral("Update Cancelled")));
        QCOMPARE(prop("noticeDialog")->property("messageText").toString(),
                 QStringLiteral("The update was cancelled with at least 7 of 30 blocks sent.\n"
                                "The fixture may be left without working firmware: update it again."));
        call("noticeAnswered", {true});
        QVERIFY(!shown("noticeDialog"));
        QVERIFY(shown("cableDialog"));
        QCOMPARE(nick("cableDialog"), QStringLiteral("M-DMXConnection"));
        call("cableCancelled");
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

    // The mode dialog of each further device type; a type without a road ends the flow
    // and says so, instead of closing as if the cable were connected for nothing.
    void modeDialogPerFamily_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("heading"); // empty: no road, the flow ends
        QTest::addColumn<QString>("message");
        const QString reset = QStringLiteral("Make sure fixtures have finished resetting before uploading");
        QTest::newRow("ZID") << "Zid" << "Firmware Update"
                             << "Please make sure the fixture is not inside any menu. It should be on the main screen, "
                                "showing its DMX address.";
        QTest::newRow("Golden Sea") << "Gold" << "Firmware Update" << reset;
        QTest::newRow("REZ") << "Rez" << "Firmware Update" << reset;
        QTest::newRow("DTS") << "Dts" << "Firmware Update" << reset;
        QTest::newRow("AbleLight") << "Able" << "Firmware Update" << reset;
        QTest::newRow("RARO") << "Raro" << "Firmware Update" << reset;
        QTest::newRow("unknown type") << "Odd" << "" << "No update is available for the device type \"Mystery\" of "
                                                        "this firmware";
    }
    void modeDialogPerFamily()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, heading);
        selectType(fixture);
        call("startUpdate", {false});
        call("cableAccepted");
        if (heading.isEmpty()) {
            QVERIFY(!uploading());
            QVERIFY(shown("cableDialog"));
            QCOMPARE(nick("cableDialog"), QStringLiteral("Update Failed"));
            QCOMPARE(prop("cableDialog")->property("headingText").toString(), QStringLiteral("Update Failed"));
            QTEST(prop("cableDialog")->property("messageText").toString(), "message");
            QVERIFY(prop("cableDialog")->property("showOK").toBool());
            QVERIFY(!prop("cableDialog")->property("showCancel").toBool());
            call("cableAccepted");
            QVERIFY(!shown("cableDialog"));
            return;
        }
        QObject *d = prop("cableDialog");
        QCOMPARE(nick("cableDialog"), QStringLiteral("DMX Mode"));
        QCOMPARE(d->property("headingText").toString(), heading);
        QTEST(d->property("messageText").toString(), "message");
        QVERIFY(d->property("showOK").toBool());
        QVERIFY(d->property("showCancel").toBool());
        call("cableCancelled");
        QVERIFY(!shown("cableDialog"));
        QVERIFY(!uploading());
    }

    // A package may unpack to gigabytes. The user clicks on to another version while
    // the first one's package is read: the window stays live, the notes area shows its
    // busy state instead of the earlier version's notes, and only the version selected
    // last gets its notes; the first one's never show up under it.
    void releaseNotesFollowTheLatestSelection()
    {
        struct Gate
        {
            QSemaphore open;
            std::atomic<int> started{0};
            std::atomic<int> ended{0};
        };
        auto gate = std::make_shared<Gate>();
        const QString notesFolder = m_picked.filePath("notes");
        QVERIFY(QDir().mkpath(notesFolder));
        // each package's notes name its fixture; the first read waits at the gate
        controller()->setPackageListExtractor(
            [gate, notesFolder](Controller::PackageList list, const QString &package, const QString &folder) {
                if (gate->started++ == 0)
                    gate->open.tryAcquire(1, 60000);
                QStringList files = Controller::extractPackageList(list, package, folder);
                if (list == Controller::PackageList::ReadMe) {
                    const QString fixture = QFileInfo(package).dir().absolutePath().section('/', -2, -2);
                    files = {FirmwarePageDriver::writeFile(notesFolder + "/" + fixture + ".txt",
                                                           "notes of " + fixture.toUtf8())};
                }
                ++gate->ended;
                return files;
            });
        const auto restore = qScopeGuard([gate] {
            gate->open.release(4);
            Controller::getInstance()->setPackageListExtractor(&Controller::extractPackageList);
        });
        m_page->setProperty("readMeText", QStringLiteral("notes of the earlier version"));
        QVERIFY(FirmwarePageDriver::select(m_page, "Types", "Able", "1.0"));
        QTRY_COMPARE_WITH_TIMEOUT(gate->started.load(), 1, 60000);
        QCOMPARE(gate->ended.load(), 0);
        QObject *busy = child("fwReleaseNotesBusy");
        QVERIFY(busy);
        QVERIFY(busy->property("running").toBool());
        QCOMPARE(m_page->property("readMeText").toString(), QString());
        // the package's actions wait for its details
        QVERIFY(!m_page->property("actionsEnabled").toBool());

        PropertyRecorder shown(m_page, "readMeText");
        QVERIFY(FirmwarePageDriver::select(m_page, "Types", "Dts", "1.0"));
        gate->open.release();
        QTRY_COMPARE_WITH_TIMEOUT(m_page->property("readMeText").toString(), QStringLiteral("notes of Dts\n"), 60000);
        QVERIFY(!busy->property("running").toBool());
        QVERIFY(m_page->property("actionsEnabled").toBool());
        QCOMPARE(prop("fixtureModel")->property("manufacturer").toString(), QStringLiteral("DTS"));
        // the first package was read to its end before the second (one read at a time)
        QCOMPARE(gate->ended.load(), 2);
        QVERIFY2(!shown.seen.contains(QStringLiteral("notes of Able\n")), qPrintable(shown.seen.join('|')));
    }

    // The export offers follow the package's details (device type, bank and K7 files),
    // which come with its notes: the menu's export asked for while they are read is
    // asked once they have been, with the offers of that package.
    void exportAskedWhileThePackageIsReadWaitsForIt()
    {
        auto gate = std::make_shared<QSemaphore>();
        controller()->setPackageListExtractor(
            [gate](Controller::PackageList list, const QString &package, const QString &folder) {
                gate->tryAcquire(1, 60000);
                return Controller::extractPackageList(list, package, folder);
            });
        const auto restore = qScopeGuard([gate] {
            gate->release(8);
            Controller::getInstance()->setPackageListExtractor(&Controller::extractPackageList);
        });
        QVERIFY(FirmwarePageDriver::select(m_page, "Types", "RdmAll", "1.0"));
        QVERIFY(m_page->property("readMeAwaited").toBool());
        QVERIFY(QMetaObject::invokeMethod(m_cfg, "exportFw"));
        QVERIFY(!shown("noticeDialog"));
        gate->release(8);
        QTRY_VERIFY_WITH_TIMEOUT(noticeShows("EXPORT"), 60000);
        QObject *d = prop("noticeDialog");
        QCOMPARE(QStringList({d->property("checkboxText").toString(), d->property("checkbox2Text").toString(),
                              d->property("checkbox3Text").toString()}),
                 QStringList({".TovrekFirmware", "USB Stick File", "K7FW File"}));
        call("noticeAnswered", {false});
        QVERIFY(!shown("noticeDialog"));
    }

    // The export's file list is read on a worker too: "Please Wait" shows meanwhile,
    // then the folder is asked for; a package that lists no such file says the export
    // failed. The read unpacks the whole package, which for a big one on a slow disk
    // takes long: the wait can be cancelled, and then nothing more of that export
    // happens when the read ends.
    void exportWaitsForItsFileList_data()
    {
        QTest::addColumn<bool>("listed");
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("file listed") << true << false;
        QTest::newRow("none listed") << false << false;
        QTest::newRow("cancelled while read") << true << true;
    }
    void exportWaitsForItsFileList()
    {
        QFETCH(bool, listed);
        QFETCH(bool, cancelled);
        auto gate = std::make_shared<QSemaphore>();
        auto ended = std::make_shared<std::atomic<int>>(0);
        controller()->setPackageListExtractor(
            [gate, ended, listed](Controller::PackageList list, const QString &package, const QString &folder) {
                gate->tryAcquire(1, 60000);
                const QStringList files = Controller::extractPackageList(list, package, folder);
                ++*ended;
                return listed ? files : QStringList();
            });
        const auto restore = qScopeGuard([gate] {
            gate->release(4);
            Controller::getInstance()->setPackageListExtractor(&Controller::extractPackageList);
        });
        QSignalSpy lists(controller(), &Controller::exportFilesExtracted);
        QVERIFY(QMetaObject::invokeMethod(m_cfg, "exportFw"));
        prop("noticeDialog")->setProperty("checkbox2Checked", true);
        call("noticeAnswered", {true});
        QCOMPARE(ended->load(), 0);
        QVERIFY(noticeShows("Please Wait"));
        QVERIFY(prop("noticeDialog")->property("showBusyIndicator").toBool());
        QVERIFY(prop("noticeDialog")->property("showCancel").toBool());
        QVERIFY(!exportDialogShown());
        if (cancelled) {
            call("noticeAnswered", {false});
            QVERIFY(!shown("noticeDialog"));
            QVERIFY(!m_page->property("exportListPending").toBool());
        }
        gate->release();
        if (cancelled) {
            // a read dropped before it began never unpacks; one under way runs out
            QVERIFY(controller()->waitForPackageReads(60000));
            QTest::qWait(20); // the read's end reaches the page through the event loop
            QCOMPARE(lists.size(), 0);
            QVERIFY(!shown("noticeDialog"));
            QVERIFY(!exportDialogShown());
        } else if (listed) {
            QTRY_VERIFY_WITH_TIMEOUT(exportDialogShown(), 60000);
            QVERIFY(!shown("noticeDialog"));
            QVERIFY(m_page->property("exportFile").toString().endsWith("/Alpha/Beam/1.0/1.0.MU3"));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(noticeShows("Export Failed"), 60000);
            QVERIFY(!exportDialogShown());
            call("noticeAnswered", {true});
        }
    }

    // The export offers per device type and file set; OK without a choice exports
    // nothing.
    void exportOffers_data()
    {
        QTest::addColumn<QString>("series");
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QStringList>("offered"); // empty: the package only, without a choice
        const QString tfw = ".TovrekFirmware", mu3 = ".MU3", usb = "USB Stick File", k7 = "K7FW File";
        QTest::newRow("Tovrek") << "Alpha" << "Beam" << "1.0" << QStringList{tfw, mu3};
        QTest::newRow("Tovrek with bank") << "Types" << "Tov" << "1.0" << QStringList{tfw, mu3, usb};
        QTest::newRow("ZID with bank") << "Types" << "ZidBank" << "1.0" << QStringList{tfw, usb};
        QTest::newRow("ZID without bank") << "Types" << "Zid" << "1.0" << QStringList();
        QTest::newRow("Tovrek RDM, bank and K7") << "Types" << "RdmAll" << "1.0" << QStringList{tfw, usb, k7};
        QTest::newRow("Tovrek RDM, bank") << "Types" << "RdmBank" << "1.0" << QStringList{tfw, usb};
        QTest::newRow("Tovrek RDM, K7") << "Types" << "RdmK7" << "1.0" << QStringList{tfw, k7};
        QTest::newRow("Tovrek RDM, neither") << "Rho" << "Spot" << "2.0" << QStringList();
        QTest::newRow("File Only, bank and K7") << "Types" << "Loose" << "1.0" << QStringList{tfw, usb, k7};
        QTest::newRow("Golden Sea with bank") << "Types" << "Gold" << "1.0" << QStringList();
    }
    void exportOffers()
    {
        QFETCH(QString, series);
        QFETCH(QString, fixture);
        QFETCH(QString, version);
        QFETCH(QStringList, offered);
        QVERIFY(selectSettled(series, fixture, version));
        QVERIFY(QMetaObject::invokeMethod(m_cfg, "exportFw"));
        QObject *d = prop("noticeDialog");
        QCOMPARE(nick("noticeDialog"), QStringLiteral("EXPORT"));
        QCOMPARE(d->property("headingText").toString(), QStringLiteral("EXPORT"));
        QCOMPARE(d->property("messageText").toString(), offered.isEmpty()
                                                            ? QStringLiteral("Exporting .TovrekFirmware file")
                                                            : QStringLiteral("Please select the file type to be exported"));
        const char *boxes[] = {"showCheckbox", "showCheckbox2", "showCheckbox3"};
        const char *texts[] = {"checkboxText", "checkbox2Text", "checkbox3Text"};
        QStringList shownChoices;
        for (int i = 0; i < 3; ++i)
            if (d->property(boxes[i]).toBool())
                shownChoices << d->property(texts[i]).toString();
        QCOMPARE(shownChoices, offered);
        call("noticeAnswered", {!offered.isEmpty()});
        QVERIFY(!shown("noticeDialog"));
        // nothing chosen: no folder is asked for
        QVERIFY(!exportDialogShown());
    }

    // The package export: the folder dialog starts in the documents folder (the first
    // export of the page), then where the user chose last; a cancel exports nothing.
    // Then onto an existing file and over it.
    void exportOfThePackage()
    {
        const QString folder = m_picked.filePath("out");
        QVERIFY(QDir().mkpath(folder));
        const QString exportedPackage = folder + "/Alpha_Beam_1.0.TovrekFirmware";
        QSignalSpy copied(controller(), &Controller::tfwCopied);
        QSignalSpy failed(controller(), &Controller::copyFailed);
        askExport("checkboxChecked");
        QCOMPARE(exportDialogStart(), DocumentsFolder::path());
        answerExportDialog(QString());
        QVERIFY(!exportDialogShown());
        // a cancel is neither an export nor a failure
        QVERIFY(!shown("noticeDialog"));
        QVERIFY(!QFileInfo::exists(exportedPackage));
        QCOMPARE(copied.size(), 0);
        QCOMPARE(failed.size(), 0);

        exportTo("checkboxChecked", folder);
        QTRY_COMPARE(nick("noticeDialog"), QStringLiteral("Export Success"));
        const QByteArray package = contents(LibraryPaths::localRoot(LibraryPaths::Library::Firmware)
                                            + "/Alpha/Beam/1.0/Alpha_Beam_1.0.TovrekFirmware");
        QVERIFY(!package.isEmpty());
        QCOMPARE(contents(exportedPackage), package);
        call("noticeAnswered", {true});

        // The next dialog starts in the folder chosen last, also after a cancel.
        for (int i = 0; i < 2; ++i) {
            askExport("checkboxChecked");
            QCOMPARE(exportDialogStart(), folder);
            answerExportDialog(QString());
            QVERIFY(!shown("noticeDialog"));
        }

        // Over a stale copy: the question; Cancel keeps it, OK replaces it (the
        // target's name ends like a library key, and is still an export).
        QVERIFY(!FirmwarePageDriver::writeFile(exportedPackage, "stale").isEmpty());
        for (bool replace : {false, true}) {
            exportTo("checkboxChecked", folder);
            QTRY_COMPARE(nick("noticeDialog"), QStringLiteral("File Already Exists"));
            QCOMPARE(prop("noticeDialog")->property("messageText").toString(),
                     QStringLiteral("File Already Exists \n Do you want to replace?"));
            call("noticeAnswered", {replace});
            if (replace)
                QTRY_COMPARE(nick("noticeDialog"), QStringLiteral("Export Success"));
            QCOMPARE(contents(exportedPackage), replace ? package : QByteArray("stale"));
        }
        call("noticeAnswered", {true});

        // the extracted firmware file: the first file of the extraction, by its own name
        exportTo("checkbox2Checked", folder);
        QTRY_COMPARE(nick("noticeDialog"), QStringLiteral("Export Success"));
        QDirIterator found(folder, {"*.MU3"}, QDir::Files, QDirIterator::Subdirectories);
        QVERIFY(found.hasNext());
        QFile exported(found.next());
        QVERIFY(exported.open(QIODevice::ReadOnly));
        QCOMPARE(exported.readAll(), QByteArray("image 1.0"));
        call("noticeAnswered", {true});
    }

    // The USB-stick and K7 files of a package through the export dialog, and the
    // replace question when a stale copy is there.
    void exportOfBankAndK7Files_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QByteArray>("box"); // the ticked choice
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("USB stick file, Tovrek RDM") << "RdmAll" << QByteArray("checkbox2Checked") << "usb.bank"
                                                    << QByteArray("bank of RdmAll");
        QTest::newRow("K7 file, Tovrek RDM") << "RdmAll" << QByteArray("checkbox3Checked") << "k7.bin"
                                             << QByteArray("k7 of RdmAll");
        QTest::newRow("USB stick file, Tovrek") << "Tov" << QByteArray("checkbox3Checked") << "usb.bank"
                                                << QByteArray("bank of Tov");
        QTest::newRow("USB stick file, ZID") << "ZidBank" << QByteArray("checkbox2Checked") << "usb.bank"
                                             << QByteArray("bank of ZidBank");
    }
    void exportOfBankAndK7Files()
    {
        QFETCH(QString, fixture);
        QFETCH(QByteArray, box);
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        selectType(fixture);
        QTemporaryDir out;
        auto exportOnce = [&] { exportTo(box.constData(), out.path()); };
        exportOnce();
        QTRY_VERIFY(noticeShows("Export Success"));
        const QString exported = findBelow(out.path(), file);
        QCOMPARE(contents(exported), bytes);
        call("noticeAnswered", {true});

        QVERIFY(!FirmwarePageDriver::writeFile(exported, "stale").isEmpty());
        for (bool replace : {false, true}) {
            exportOnce();
            QTRY_VERIFY(noticeShows("File Already Exists"));
            call("noticeAnswered", {replace});
            if (replace)
                QTRY_VERIFY(noticeShows("Export Success"));
            QCOMPARE(contents(exported), replace ? bytes : QByteArray("stale"));
        }
        call("noticeAnswered", {true});
    }

    // The export menu's copies run on the controller's export worker: "Please Wait"
    // shows while one runs, and an outcome that arrives while the user looks at another
    // page is the one found on coming back.
    void exportMenuCopyEndingWhileThePageIsHidden_data()
    {
        QTest::addColumn<bool>("folderGone"); // the chosen folder went before the copy
        QTest::addColumn<QString>("outcome");
        QTest::newRow("copied") << false << "Export Success";
        QTest::newRow("failed") << true << "Export Failed";
    }
    void exportMenuCopyEndingWhileThePageIsHidden()
    {
        QFETCH(bool, folderGone);
        QFETCH(QString, outcome);
        QTemporaryDir out;
        QSignalSpy copied(controller(), &Controller::tfwCopied);
        QSignalSpy failed(controller(), &Controller::copyFailed);
        exportTo("checkboxChecked", folderGone ? out.filePath("gone") : out.path());
        QVERIFY(noticeShows("Please Wait"));
        m_page->setProperty("visible", false);
        const auto showAgain = qScopeGuard([this] { m_page->setProperty("visible", true); });
        QTRY_COMPARE_WITH_TIMEOUT(copied.count() + failed.count(), 1, 60000);
        QCOMPARE(failed.count(), folderGone ? 1 : 0);
        QTRY_COMPARE(nick("noticeDialog"), outcome);
        m_page->setProperty("visible", true);
        QVERIFY(noticeShows(outcome));
        call("noticeAnswered", {true});
        QVERIFY(!shown("noticeDialog"));
    }

    // The "already there" question of an export that arrives while the user looks at
    // another page is the one found on coming back, and answered: the page's refresh on
    // return must not close it, or the export would stay undecided with nothing told.
    void replaceQuestionArrivingWhileThePageIsHidden_data()
    {
        QTest::addColumn<bool>("menu");      // the export menu's copy, else the stick button's
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<bool>("replace");
        QTest::newRow("menu copy, replaced") << true << "File Already Exists" << "Export Success" << true;
        QTest::newRow("menu copy, kept") << true << "File Already Exists" << "" << false;
        QTest::newRow("stick copy, replaced") << false << "Export File Already Exists" << "File Export Success" << true;
    }
    void replaceQuestionArrivingWhileThePageIsHidden()
    {
        QFETCH(bool, menu);
        QFETCH(QString, question);
        QFETCH(QString, outcome);
        QFETCH(bool, replace);
        if (!menu)
            selectType("RdmAll");
        QTemporaryDir out;
        // a first export puts the file there
        if (menu)
            exportTo("checkboxChecked", out.path());
        else
            call("exportToFolder", {"BankFile", QUrl::fromLocalFile(out.path())});
        QTRY_VERIFY_WITH_TIMEOUT(noticeShows(menu ? "Export Success" : "File Export Success"), 60000);
        call("noticeAnswered", {true});
        const QString exported = findBelow(out.path(), menu ? "Alpha_Beam_1.0.TovrekFirmware" : "usb.bank");
        const QByteArray bytes = contents(exported);
        QVERIFY(!bytes.isEmpty());
        QVERIFY(!FirmwarePageDriver::writeFile(exported, "stale").isEmpty());

        QSignalSpy asked(controller(), menu ? SIGNAL(fileAlreadyExist(QString, Enums::FileSource))
                                            : SIGNAL(downloadFileAlreadyExist(QString, QString)));
        if (menu)
            exportTo("checkboxChecked", out.path());
        else
            call("exportToFolder", {"BankFile", QUrl::fromLocalFile(out.path())});
        m_page->setProperty("visible", false);
        const auto showAgain = qScopeGuard([this] { m_page->setProperty("visible", true); });
        QTRY_COMPARE_WITH_TIMEOUT(asked.count(), 1, 60000);
        QTRY_COMPARE(nick("noticeDialog"), question);
        m_page->setProperty("visible", true);
        settle();
        QVERIFY(noticeShows(question));
        call("noticeAnswered", {replace});
        if (replace) {
            QTRY_VERIFY_WITH_TIMEOUT(noticeShows(outcome), 60000);
            call("noticeAnswered", {true});
        }
        QVERIFY(!shown("noticeDialog"));
        QCOMPARE(contents(exported), replace ? bytes : QByteArray("stale"));
    }

    // OK on the replace question, then the new copy fails (its source went meanwhile):
    // the failure is shown and the earlier export is still there.
    void failedReplacementKeepsTheEarlierExport_data()
    {
        QTest::addColumn<QByteArray>("box");
        QTest::addColumn<QString>("file");
        QTest::newRow("package") << QByteArray("checkboxChecked") << "Alpha_Beam_1.0.TovrekFirmware";
        QTest::newRow("extracted firmware file") << QByteArray("checkbox2Checked") << "*.MU3";
    }
    void failedReplacementKeepsTheEarlierExport()
    {
        QFETCH(QByteArray, box);
        QFETCH(QString, file);
        QTemporaryDir out;
        exportTo(box.constData(), out.path());
        QTRY_VERIFY(noticeShows("Export Success"));
        call("noticeAnswered", {true});
        const QString exported = findBelow(out.path(), file);
        QVERIFY(!exported.isEmpty());
        QVERIFY(!FirmwarePageDriver::writeFile(exported, "earlier").isEmpty());

        exportTo(box.constData(), out.path());
        QTRY_VERIFY(noticeShows("File Already Exists"));
        // What the copy reads leaves before OK: the package, or the file extracted from it.
        const QString package = LibraryPaths::localRoot(LibraryPaths::Library::Firmware)
                                + "/Alpha/Beam/1.0/Alpha_Beam_1.0.TovrekFirmware";
        const QString source = box == "checkboxChecked" ? package : m_page->property("exportFile").toString();
        QVERIFY(QFile::rename(source, source + ".away"));
        call("noticeAnswered", {true});
        QTRY_VERIFY(noticeShows("Export Failed"));
        QVERIFY(QFile::rename(source + ".away", source));
        QCOMPARE(contents(exported), QByteArray("earlier"));
        call("noticeAnswered", {true});
    }

    // Importing a package the library holds asks first; Cancel keeps the stored one,
    // OK replaces it with the imported one.
    void importReplacesAStoredPackage()
    {
        const QString root = LibraryPaths::localRoot(LibraryPaths::Library::Firmware);
        const QString stored = root + "/Types/Able/1.0/Types_Able_1.0.TovrekFirmware";
        const QByteArray before = contents(stored);
        QVERIFY(!before.isEmpty());
        // the new package is made aside: package creation writes into the library, and
        // refuses a name the library's index lists, so the index steps aside too
        const QString index = LibraryPaths::indexFile(LibraryPaths::Library::Firmware);
        QVERIFY(QFile::rename(index, m_picked.filePath("index_kept")));
        QVERIFY(QDir().rename(root + "/Types/Able/1.0", m_picked.filePath("able_kept")));
        FirmwarePageDriver::Package p;
        p.series = "Types";
        p.fixture = "Able";
        p.version = "1.0";
        p.type = "AbleLight";
        p.firmwareName = "Able.MU3";
        p.firmware = "a newer image";
        QString why;
        const QString made = FirmwarePageDriver::makePackage(m_picked.filePath("newer"), p, &why);
        QVERIFY(QDir().rename(m_picked.filePath("able_kept"), root + "/Types/Able/1.0"));
        QVERIFY(QFile::rename(m_picked.filePath("index_kept"), index));
        QVERIFY2(!made.isEmpty(), qPrintable(why));
        const QByteArray newer = contents(made);
        QVERIFY(newer != before);

        for (bool replace : {false, true}) {
            controller()->importFile(QUrl::fromLocalFile(made).toString());
            QVERIFY(noticeShows("File Already Exists"));
            QVERIFY(shown("noticeDialog"));
            call("noticeAnswered", {replace});
            QTRY_VERIFY_WITH_TIMEOUT(!controller()->packageImportRunning(), 120000);
            QTRY_VERIFY(controller()->getFwListMap().contains(p.key()));
            QTRY_COMPARE(contents(stored), replace ? newer : before);
        }
        QVERIFY(controller()->getLastImportFilePath().isEmpty());
        QVERIFY(!shown("noticeDialog"));
    }

    // OK to replace a stored package with a pick that cannot be imported: the failure
    // is reported, and the stored package and its entry stay.
    void replaceWithAPickThatCannotBeImported()
    {
        const QString key = "Types_Able_1.0.TovrekFirmware";
        const QString stored = LibraryPaths::localRoot(LibraryPaths::Library::Firmware) + "/Types/Able/1.0/" + key;
        const QByteArray before = contents(stored);
        QVERIFY(!before.isEmpty());
        const QString entry = controller()->getFwListMap().value(key).toString();
        QVERIFY(QDir().mkpath(m_picked.filePath("damaged")));
        const QString picked = FirmwarePageDriver::writeFile(m_picked.filePath("damaged/" + key), "not a package");
        QVERIFY(!picked.isEmpty());
        controller()->importFile(QUrl::fromLocalFile(picked).toString());
        QVERIFY(noticeShows("File Already Exists"));
        call("noticeAnswered", {true});
        QTRY_VERIFY(noticeShows("Import Failed"));
        QCOMPARE(contents(stored), before);
        QCOMPARE(controller()->getFwListMap().value(key).toString(), entry);
        call("noticeAnswered", {true});
        QVERIFY(!shown("noticeDialog"));
    }

    // An import whose package is in place but whose entry cannot be written is no
    // import: the page says it failed.
    void importWhoseEntryCannotBeWritten()
    {
        FirmwarePageDriver::Package p;
        p.series = "Types";
        p.fixture = "Able";
        p.version = "7.0";
        p.type = "AbleLight";
        p.firmwareName = "Able.MU3";
        p.firmware = "image 7.0";
        QString why;
        const QString made = FirmwarePageDriver::makePackage(m_picked.filePath("unindexed"), p, &why);
        QVERIFY2(!made.isEmpty(), qPrintable(why));
        // A folder where the index file belongs: it can be neither read nor written.
        const QString index = LibraryPaths::indexFile(LibraryPaths::Library::Firmware);
        QVERIFY(QFile::rename(index, index + ".kept"));
        QVERIFY(QDir().mkpath(index));
        controller()->importFile(QUrl::fromLocalFile(made).toString());
        // the package is read and placed on a worker; its entry is written after
        QTRY_VERIFY_WITH_TIMEOUT(!controller()->packageImportRunning(), 120000);
        QVERIFY(QDir().rmdir(index));
        QVERIFY(QFile::rename(index + ".kept", index));
        QVERIFY(noticeShows("Import Failed"));
        QVERIFY(!controller()->getFwListMap().contains(p.key()));
        // nor is the package left in the library without its entry
        QVERIFY(!QFile::exists(LibraryPaths::localRoot(LibraryPaths::Library::Firmware) + "/Types/Able/7.0/" + p.key()));
        call("noticeAnswered", {true});
        QVERIFY(!shown("noticeDialog"));
    }

    // A refused import and one whose file cannot be read report it. The package is read
    // on a worker and the page icons stay usable meanwhile: a failure that comes while
    // the user looks at another page is found on coming back, and is not remembered.
    void importFailures_data()
    {
        QTest::addColumn<bool>("pageLeft");
        QTest::newRow("page shown") << false;
        QTest::newRow("page left while the package is read") << true;
    }
    void importFailures()
    {
        QFETCH(bool, pageLeft);
        QSignalSpy failed(controller(), &Controller::importFailed);
        prop("noticeDialog")->setProperty("nickname", QString()); // an earlier outcome's name is not this one's
        controller()->importFile(QUrl::fromLocalFile(m_picked.filePath("missing.TovrekFirmware")).toString());
        if (pageLeft) {
            m_page->setProperty("visible", false);
            const auto showAgain = qScopeGuard([this] { m_page->setProperty("visible", true); });
            QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 60000);
            QTRY_COMPARE(nick("noticeDialog"), QStringLiteral("Import Failed"));
        }
        QTRY_VERIFY(noticeShows("Import Failed"));
        // nothing to remember: later library changes refresh the lists again
        QVERIFY(controller()->getLastImportFilePath().isEmpty());
        call("noticeAnswered", {true});
        QVERIFY(!shown("noticeDialog"));
    }

    // The USB-stick and K7 buttons: the folder dialog with its title and start folder;
    // a cancel ends the flow; an accepted folder receives the file; a second export
    // asks to replace and then writes over the stale copy.
    void stickAndK7FolderExports_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("pleaseWait");
        QTest::newRow("USB stick") << "fwExportUsbButton" << "fwUsbFolderDialog" << "Select USB Stick File Destination"
                                   << QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) << "usb.bank"
                                   << QByteArray("bank of RdmAll") << true;
        QTest::newRow("K7") << "fwExportK7Button" << "fwK7FolderDialog" << "Select K7FW File Destination"
                            << QStandardPaths::writableLocation(QStandardPaths::HomeLocation) << "k7.bin"
                            << QByteArray("k7 of RdmAll") << false;
    }
    void stickAndK7FolderExports()
    {
        QFETCH(QString, button);
        QFETCH(QString, dialog);
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, pleaseWait);
        selectType("RdmAll");
        auto *press = qobject_cast<QQuickItem *>(child(button.toLatin1().constData()));
        QVERIFY(press);
        QTRY_VERIFY(press->isEnabled());
        QObject *folderDialog = child(dialog.toLatin1().constData());
        QVERIFY(folderDialog);
        QTEST(folderDialog->property("title").toString(), "title");
        QTEST(folderDialog->property("currentFolder").toUrl().toLocalFile(), "start");

        QVERIFY(FirmwarePageDriver::click(press));
        QVERIFY(uploading());
        QVERIFY(QMetaObject::invokeMethod(folderDialog, "reject"));
        QVERIFY(!uploading());

        QTemporaryDir out;
        auto exportOnce = [&] {
            QVERIFY(FirmwarePageDriver::click(press));
            folderDialog->setProperty("selectedFolder", QUrl::fromLocalFile(out.path()));
            QVERIFY(QMetaObject::invokeMethod(folderDialog, "accept"));
            QVERIFY(!uploading());
        };
        exportOnce();
        if (pleaseWait)
            QVERIFY(noticeShows("Please Wait"));
        QTRY_VERIFY(noticeShows("File Export Success"));
        const QString exported = findBelow(out.path(), file);
        QCOMPARE(contents(exported), bytes);
        call("noticeAnswered", {true});

        QVERIFY(!FirmwarePageDriver::writeFile(exported, "stale").isEmpty());
        exportOnce();
        QTRY_VERIFY(noticeShows("Export File Already Exists"));
        call("noticeAnswered", {true});
        QTRY_VERIFY(noticeShows("File Export Success"));
        QCOMPARE(contents(exported), bytes);
        call("noticeAnswered", {true});
    }

    // The stick export of a file that is no longer unpacked beside its package ends
    // with a failure instead of "Please Wait" for ever.
    void stickExportOfAMissingFileFails()
    {
        selectType("RdmBank");
        const QString unpacked = LibraryPaths::localRoot(LibraryPaths::Library::Firmware) + "/Types/RdmBank/1.0/usb.bank";
        QVERIFY2(QFile::exists(unpacked), qPrintable(unpacked));
        QVERIFY(QFile::remove(unpacked));
        QTemporaryDir out;
        call("exportToFolder", {"BankFile", QUrl::fromLocalFile(out.path())});
        QVERIFY(noticeShows("Please Wait"));
        QTRY_VERIFY(noticeShows("File Export Failed"));
        call("noticeAnswered", {true});
    }

    // The stick and K7 copies run on a worker, and the window's page icons stay usable
    // meanwhile. An outcome that arrives while the user looks at another page is the
    // one found on coming back: not "Please Wait" for ever, nor a failure never shown.
    void folderExportEndingWhileThePageIsHidden_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<bool>("fileMissing");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("stick copy fails") << "BankFile" << true << "File Export Failed";
        QTest::newRow("stick copy whole") << "BankFile" << false << "File Export Success";
        QTest::newRow("K7 copy whole") << "K7FWFile" << false << "File Export Success";
    }
    void folderExportEndingWhileThePageIsHidden()
    {
        QFETCH(QString, tag);
        QFETCH(bool, fileMissing);
        QFETCH(QString, outcome);
        // a file no longer unpacked beside its package cannot be copied
        const QString fixture = fileMissing ? "RdmBank" : "RdmAll";
        selectType(fixture);
        if (fileMissing) {
            const QString unpacked =
                LibraryPaths::localRoot(LibraryPaths::Library::Firmware) + "/Types/RdmBank/1.0/usb.bank";
            QFile::remove(unpacked);
            QVERIFY2(!QFile::exists(unpacked), qPrintable(unpacked));
        }
        QSignalSpy succeeded(controller(), &Controller::downloadFileSucess);
        QSignalSpy failed(controller(), &Controller::downloadFileFail);
        prop("noticeDialog")->setProperty("nickname", QString()); // an earlier outcome's name is not this one's
        QTemporaryDir out;
        call("exportToFolder", {tag, QUrl::fromLocalFile(out.path())});
        m_page->setProperty("visible", false);
        const auto showAgain = qScopeGuard([this] { m_page->setProperty("visible", true); });
        QTRY_COMPARE_WITH_TIMEOUT(succeeded.count() + failed.count(), 1, 60000);
        QTRY_COMPARE(nick("noticeDialog"), outcome);
        m_page->setProperty("visible", true);
        QVERIFY(noticeShows(outcome));
        call("noticeAnswered", {true});
    }

    // A package selected by the library while an upload runs is selected when the
    // flow ends, on the lists as they are then.
    void selectionByTheLibraryWaitsForTheUpload()
    {
        setUploading(true);
        emit controller()->triggerFwIndex(1, 0, 0);
        QCOMPARE(prop("versionModel")->property("seriesName").toString(), QStringLiteral("Alpha"));
        setUploading(false);
        QCOMPARE(prop("versionModel")->property("seriesName").toString(), QStringLiteral("Rho"));
        QCOMPARE(prop("versionModel")->property("fileName").toString(), QStringLiteral("Rho_Spot_2.0.TovrekFirmware"));
    }

    // A search narrows the lists; hiding the page ends it and the lists show the whole
    // library again; the field is closed while an upload runs.
    void hidingThePageEndsTheSearch()
    {
        auto *series = qobject_cast<QAbstractItemModel *>(prop("seriesModel"));
        QCOMPARE(series->rowCount(), 4);
        prop("searchField")->setProperty("text", "Beam");
        QTRY_COMPARE(series->rowCount(), 1);
        QVERIFY(controller()->searchObj()->isSearchActive());
        QCOMPARE(prop("versionModel")->property("fileName").toString(), QStringLiteral("Alpha_Beam_1.0.TovrekFirmware"));
        setUploading(true);
        QVERIFY(!prop("searchField")->property("enabled").toBool());
        setUploading(false);
        m_page->setProperty("visible", false);
        QCOMPARE(prop("searchField")->property("text").toString(), QString());
        QVERIFY(!controller()->searchObj()->isSearchActive());
        QTRY_COMPARE(series->rowCount(), 4);
        m_page->setProperty("visible", true);
    }

    // Delete asks with the version's names and takes the package out. An import the
    // user declined to replace is still remembered for the replace flow, but it does
    // not move the selection: the lists follow the delete where they stand.
    void deleteVersion()
    {
        controller()->importFile(QUrl::fromLocalFile(m_picked.filePath("Alpha_Beam_1.0.TovrekFirmware")).toString());
        QVERIFY(noticeShows("File Already Exists"));
        call("noticeAnswered", {false});
        QVERIFY(!controller()->getLastImportFilePath().isEmpty());

        call("seriesClicked", {1});
        QVERIFY(QMetaObject::invokeMethod(m_cfg, "deleteFw"));
        QCOMPARE(nick("noticeDialog"), QStringLiteral("DeleteVersion"));
        QCOMPARE(prop("noticeDialog")->property("messageText").toString(), QStringLiteral("Are you sure to delete Spot 2.0 ? "));
        call("noticeAnswered", {true});
        QTRY_VERIFY(!controller()->getFwListMap().contains("Rho_Spot_2.0.TovrekFirmware"));
        auto *series = qobject_cast<QAbstractItemModel *>(prop("seriesModel"));
        QTRY_VERIFY(FirmwarePageDriver::rowNamed(series, "SeriesName", "Rho") < 0);
        QCOMPARE(series->rowCount(), 3);
        // the row where the deleted series stood, not the declined import
        QCOMPARE(prop("versionModel")->property("fileName").toString(), QStringLiteral("Types_Able_1.0.TovrekFirmware"));
        controller()->clearLastImportFilePath();
    }

    // Imports made the way the frame's menu makes them (nobody clears the remembered
    // path): each selects its package once. A later delete takes the deleted package
    // out of the lists and does not move the selection to an earlier import.
    void deletedImportLeavesTheLists()
    {
        auto *series = qobject_cast<QAbstractItemModel *>(prop("seriesModel"));
        const int seriesBefore = series->rowCount();
        auto importByMenu = [&](const QString &seriesName, const QString &fixture) {
            FirmwarePageDriver::Package p;
            p.series = seriesName;
            p.fixture = fixture;
            p.version = "1.0";
            p.type = "Tovrek";
            QString why;
            const QString made = FirmwarePageDriver::makePackage(m_picked.filePath("menu"), p, &why);
            QVERIFY2(!made.isEmpty(), qPrintable(why));
            controller()->importFile(QUrl::fromLocalFile(made).toString());
            QTRY_COMPARE(prop("versionModel")->property("fileName").toString(), p.key());
        };
        auto deleteSelected = [&] {
            QVERIFY(QMetaObject::invokeMethod(m_cfg, "deleteFw"));
            QCOMPARE(nick("noticeDialog"), QStringLiteral("DeleteVersion"));
            call("noticeAnswered", {true});
        };
        importByMenu("Kappa", "Lamp");
        importByMenu("Delta", "Disc");
        QVERIFY(FirmwarePageDriver::rowNamed(series, "SeriesName", "Kappa") >= 0);

        QVERIFY(FirmwarePageDriver::select(m_page, "Kappa", "Lamp", "1.0"));
        deleteSelected();
        QTRY_VERIFY(!controller()->getFwListMap().contains("Kappa_Lamp_1.0.TovrekFirmware"));
        QTRY_VERIFY(FirmwarePageDriver::rowNamed(series, "SeriesName", "Kappa") < 0);
        QVERIFY(prop("versionModel")->property("fileName").toString() != QStringLiteral("Delta_Disc_1.0.TovrekFirmware"));

        QVERIFY(FirmwarePageDriver::select(m_page, "Delta", "Disc", "1.0"));
        deleteSelected();
        QTRY_VERIFY(!controller()->getFwListMap().contains("Delta_Disc_1.0.TovrekFirmware"));
        QTRY_VERIFY(FirmwarePageDriver::rowNamed(series, "SeriesName", "Delta") < 0);
        QCOMPARE(series->rowCount(), seriesBefore);
        controller()->clearLastImportFilePath();
    }

    // A package with a boot mode selected: the boot-mode switch and the "Selected
    // firmware" line stand whole inside the ACTIONS box, one above the other, on a large
    // screen and on the short page of a laptop or a netbook (the box of half the area
    // drew the line over the switch and let the switch run into the STATUS box).
    void actionsBoxHoldsTheBootSwitch_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("full HD") << QSize(1920, 1010);
        QTest::newRow("laptop") << QSize(1366, 690);
        QTest::newRow("netbook") << QSize(1024, 530);
    }
    void actionsBoxHoldsTheBootSwitch()
    {
        QFETCH(QSize, size);
        FirmwarePageDriver::Package p;
        p.series = QStringLiteral("Zeta");
        p.fixture = QStringLiteral("Boot");
        p.version = QStringLiteral("1.0");
        p.type = QStringLiteral("Tovrek");
        p.bootMode = QStringLiteral("1");
        if (!controller()->getFwListMap().contains(p.key()))
            importPackage(p);
        QTRY_VERIFY(selectSettled("Zeta", "Boot", "1.0"));
        auto *window = qobject_cast<QQuickWindow *>(m_host.get());
        const auto restore = QmlPageHost::resizedWhileInScope(window, size);
        QTRY_COMPARE(window->contentItem()->height(), qreal(size.height()));
        auto *box = qobject_cast<QQuickItem *>(child("fwActions"));
        auto *status = qobject_cast<QQuickItem *>(child("fwStatusBox"));
        QVERIFY(box && status);
        const auto inBox = [box](const char *name) {
            auto *item = box->findChild<QQuickItem *>(QLatin1String(name));
            return item && item->isVisible() ? item->mapRectToItem(box, QRectF(0, 0, item->width(), item->height())) : QRectF();
        };
        const QRectF boot = inBox("fwBootSwitch");
        const QRectF selected = inBox("fwSelectedText");
        const QRectF lastButton = inBox("fwExportUsbButton");
        const QString where = QStringLiteral("box 0..%1, last button %2..%3, switch %4..%5, line %6..%7")
                                  .arg(box->height()).arg(lastButton.top()).arg(lastButton.bottom()).arg(boot.top())
                                  .arg(boot.bottom()).arg(selected.top()).arg(selected.bottom());
        QVERIFY2(!boot.isEmpty() && !selected.isEmpty(), qPrintable(where));
        QVERIFY2(boot.top() >= lastButton.bottom() && selected.top() >= boot.bottom()
                     && selected.bottom() <= box->height(), qPrintable(where));
        QVERIFY2(status->y() >= box->y() + box->height() && status->height() > 0, qPrintable(where));
    }
};

QTEST_MAIN(TestFirmwarePage)
#include "tst_FirmwarePage.moc"
