#include <QtTest>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSemaphore>

#include <memory>

#include "FirmwarePageDriver.h"
#include "GdtfBuilder.h"
#include "QmlPageHost.h"
#include "QuietConnectionSettings.h"
#include "SimFirmwareLinkRig.h"
#include "SimTovrekBootloader.h"
#include "SimulatedCable.h"
#include "TovrekImageBuilder.h"
#include "gdtf/GdtfLibrary.h"
#include "standalone/RDM_SelectTableModel.h"
#include "communication/Communication.h"
#include "communication/ConnectionSettings.h"
#include "firmware/device/TovrekDevice.h"
#include "main/AppInitializer.h"
#include "main/Controller.h"
#include "library/FwFilehandler.h"
#include "utility/WindowsLogger.h"

// One namespace per test file: the area's test files are compiled together.
namespace tst_FirmwarePageLive {

// The configuration hub as the firmware page reaches it: its selection table.
class FirmwarePageHubStandIn : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *selectTableModel READ selectTableModel CONSTANT)
public:
    explicit FirmwarePageHubStandIn(QObject *table, QObject *parent) : QObject(parent), m_table(table) {}
    QObject *selectTableModel() const { return m_table; }

private:
    QObject *m_table;
};

// The cloud download object as the firmware page reaches it: the manual download of
// one package, recorded.
class FirmwarePageCloudStandIn : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool hasFwSynced READ hasFwSynced CONSTANT)
public:
    using QObject::QObject;
    bool hasFwSynced() const { return true; }
    Q_INVOKABLE void forceManualDownload(const QString &key) { downloads.append(key); }
    QStringList downloads;
};

// Every nickname a page dialog took, in order: what the user was asked on the way.
class DialogNicknames : public QObject
{
    Q_OBJECT
public:
    explicit DialogNicknames(QObject *dialog) : m_dialog(dialog)
    {
        QQmlProperty(dialog, QStringLiteral("nickname")).connectNotifySignal(this, SLOT(record()));
    }
    QStringList seen;

private slots:
    void record() { seen << m_dialog->property("nickname").toString(); }

private:
    QObject *m_dialog;
};

// What a page dialog showed, one entry per change of its nickname, its text or its
// progress, while it was shown: "nickname | text | progress".
class DialogTrail : public QObject
{
    Q_OBJECT
public:
    explicit DialogTrail(QObject *dialog) : m_dialog(dialog)
    {
        for (const char *name : {"nickname", "messageText", "progressValue", "visible"})
            QQmlProperty(dialog, QString::fromLatin1(name)).connectNotifySignal(this, SLOT(record()));
    }
    QStringList seen;
    QList<qreal> progress; // each value shown while the progress bar showed

private slots:
    void record()
    {
        if (!m_dialog->property("visible").toBool())
            return;
        const QString entry = m_dialog->property("nickname").toString() + " | "
                              + m_dialog->property("messageText").toString();
        if (seen.isEmpty() || seen.last() != entry)
            seen << entry;
        if (m_dialog->property("showProgress").toBool())
            progress << m_dialog->property("progressValue").toReal();
    }

private:
    QObject *m_dialog;
};

namespace {
using Link = SimFirmwareLinkRig::Link;
using B = TovrekImageBuilder;
const QString Abort = QStringLiteral("ABORT OR STOP");
const QByteArray RdmImage = SimFirmwareTarget::imageOf(1001);
const QList<B::Block> BootBlocks{{B::blockBytes(600, 1), 0}, {B::blockBytes(30, 2), 0}};

QByteArray png(Qt::GlobalColor colour)
{
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray gdtfDescription(const QString &name, const QString &model)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GDTF DataVersion=\"1.1\">"
                          "<FixtureType Name=\"%1\" Manufacturer=\"Maker\"><Geometries><Geometry Name=\"Base\"/>"
                          "</Geometries><DMXModes><DMXMode Name=\"Standard\" Geometry=\"Base\"><DMXChannels/></DMXMode>"
                          "</DMXModes><Protocols><FTRDM ManufacturerID=\"0x7FF4\" DeviceModelID=\"%2\"/></Protocols>"
                          "</FixtureType></GDTF>")
        .arg(name, model)
        .toUtf8();
}
} // namespace

// The real firmware page over a main controller whose firmware upload over RDM runs
// against simulated fixtures (behind simulated Art-Net nodes or on the simulated
// cable) and whose cable road drives the maker's simulated bootloader; the test only
// clicks the page's buttons. Beside it the real selection table with its GDTF library
// for the pictures, and the connection settings for the adapter and cable states.
class TestFirmwarePageLive : public QObject
{
    Q_OBJECT

    QTemporaryDir m_work;
    QQmlApplicationEngine *m_engine = nullptr;
    std::unique_ptr<QObject> m_host;
    QObject *m_page = nullptr;
    QObject *m_cfg = nullptr;
    std::unique_ptr<QSignalSpy> m_sent;

    SimulatedCable *m_usb = nullptr;
    std::unique_ptr<Communication> m_comm;
    SimTovrekBootloader m_boot;
    std::unique_ptr<Controller> m_live;
    std::unique_ptr<ConnectionSettings> m_settings;
    GdtfLibrary *m_gdtf = nullptr;
    RDM_SelectTableModel *m_table = nullptr;
    FirmwarePageCloudStandIn *m_cloud = nullptr;

    // The fixtures of the running test. They go only once the upload over them has
    // stopped (cleanup), also when a failed step returned with the upload running.
    std::unique_ptr<SimFirmwareLinkRig> m_rig;
    // The page's commands and the worker's messages as they came, on the fixtures'
    // clock: with the fixtures' journals, the trace of a failed step.
    QStringList m_events;

    QObject *prop(const char *name) { return m_page->property(name).value<QObject *>(); }
    QQuickItem *item(const char *name) { return m_page->findChild<QQuickItem *>(QLatin1String(name)); }
    bool uploading() { return m_cfg->property("isFwUploading").toBool(); }
    QStringList sent()
    {
        QStringList commands;
        for (const QList<QVariant> &args : *m_sent)
            commands << args.at(0).toString();
        m_sent->clear();
        return commands;
    }
    // The selection has settled once the page has its package's notes (read on a
    // worker, with the package's details).
    void select(const QString &series, const QString &fixture, const QString &version)
    {
        QVERIFY2(FirmwarePageDriver::select(m_page, series, fixture, version), qPrintable(series + "/" + fixture));
        QTRY_VERIFY_WITH_TIMEOUT(!m_page->property("readMeAwaited").toBool(), 60000);
    }

    // Presses the named buttons of a dialog in turn, each once the dialog shows that
    // nickname; records "nickname: message" of each.
    struct Answer
    {
        QString nickname;
        const char *button;
    };
    bool answer(const char *dialog, const QList<Answer> &answers, QStringList *seen)
    {
        QObject *d = prop(dialog);
        for (const Answer &a : answers) {
            const bool shown = QTest::qWaitFor(
                [&] { return d->property("visible").toBool() && d->property("nickname").toString() == a.nickname; },
                60000);
            if (!shown) {
                qWarning() << "waited in vain for" << a.nickname << "- shown:" << d->property("nickname").toString()
                           << d->property("messageText").toString();
                return false;
            }
            seen->append(a.nickname + ": " + d->property("messageText").toString());
            if (!FirmwarePageDriver::press(d, a.button)) {
                qWarning() << "no button" << a.button << "on" << a.nickname;
                return false;
            }
        }
        return true;
    }
    SimFirmwareLinkRig &newRig(Link link)
    {
        m_rig = std::make_unique<SimFirmwareLinkRig>(link);
        return *m_rig;
    }
    void note(const QString &text)
    {
        m_events << QStringLiteral("+%1 %2").arg(SimFirmwareTarget::clockMs()).arg(text);
    }
    static QString dialogState(QObject *d)
    {
        return QStringLiteral("%1 \"%2\" \"%3\" \"%4\"")
            .arg(d->property("visible").toBool() ? QStringLiteral("shown") : QStringLiteral("hidden"),
                 d->property("nickname").toString(), d->property("headingText").toString(),
                 d->property("messageText").toString());
    }
    // What the page shows, what it and the worker said, and what each fixture was
    // asked and answered: printed when a step failed, so that a failure met once on a
    // loaded machine can be traced afterwards.
    void printTrace()
    {
        QStringList lines{QStringLiteral("---- trace of the failed step (ms on the fixtures' clock, now +%1)")
                              .arg(SimFirmwareTarget::clockMs())};
        lines << QStringLiteral("page: uploading %1, worker %2")
                     .arg(uploading())
                     .arg(m_live->rdmWorker() ? QStringLiteral("running") : QStringLiteral("none"));
        for (const char *dialog : {"cableDialog", "rdmDialog", "noticeDialog"})
            lines << QStringLiteral("%1: %2").arg(QLatin1String(dialog), dialogState(prop(dialog)));
        lines << QStringLiteral("page and worker:") << m_events;
        if (m_rig) {
            for (int i = 0; i < int(m_rig->targets.size()); ++i) {
                std::lock_guard lock(m_rig->mutexOf(i));
                const SimFirmwareTarget &t = *m_rig->targets[size_t(i)];
                lines << QStringLiteral("fixture %1 (%2): %3 sessions, %4 blocks taken, %5 uploads installed%6")
                             .arg(i)
                             .arg(m_rig->responder(i).uid(), 12, 16, QLatin1Char('0'))
                             .arg(t.sessionsStarted)
                             .arg(t.blocksTaken)
                             .arg(t.uploadsCompleted)
                             .arg(t.inBootloader() ? QStringLiteral(", in its bootloader") : QString());
                for (const QString &line : t.journal)
                    lines << QStringLiteral("  ") + line;
            }
            if (m_rig->isArtNet()) {
                for (const SimArtNetNode *node : std::as_const(m_rig->artNet->nodes))
                    lines << QStringLiteral("node %1 took in %2 ArtPoll, %3 ArtTodRequest, %4 ArtRdm")
                                 .arg(node->address())
                                 .arg(node->receivedCount(0x2000))
                                 .arg(node->receivedCount(0x8000))
                                 .arg(node->receivedCount(0x8300));
            }
        }
        qInfo().noquote() << lines.join(QLatin1Char('\n'));
    }
    // The RDM road of the live controller on the rig's link.
    void useRig(SimFirmwareLinkRig &rig)
    {
        TovrekRDM::Link link;
        link.makeTransport = rig.transportFactory();
        if (rig.isArtNet()) {
            link.settings = rig.artNet->settings.get();
            link.releasePageTransport = [] {};
        } else {
            link.cable = rig.cable->communication.get();
        }
        link.discoveryRefresh = [] {};
        RDM_FirmwareUploadTimings timings = RDM_FirmwareUploadTimings::fast();
        timings.verifySettleMs = 300; // a loaded machine delivers the session stop first
        // Each ready check waits at most the rig's short Art-Net window (450 ms): a loaded
        // machine can hold the simulated node back for longer than six of them.
        timings.readyChecks = 30;
        m_live->setRdmUploadSeams(link, timings);
    }
    void checkImages(SimFirmwareLinkRig &rig)
    {
        for (int i = 0; i < int(rig.targets.size()); ++i) {
            std::lock_guard lock(rig.mutexOf(i));
            QVERIFY2(rig.targets[size_t(i)]->lastImage == RdmImage, qPrintable(QString::number(i)));
        }
    }

    // The dialog's text is shown whole: the drawn text is the message, every line fits
    // its width, nothing of it is cut off below (a long one scrolls instead), and the
    // box with its buttons lies inside the window.
    void checkShownWhole(QObject *dialog)
    {
        auto *content = dialog->property("contentItem").value<QQuickItem *>();
        QVERIFY(content);
        auto named = [content](const QString &name) {
            const QList<QQuickItem *> items =
                QmlPageHost::itemsWhere(content, [&name](QQuickItem *i) { return i->objectName() == name; });
            return items.size() == 1 ? items.first() : nullptr;
        };
        QQuickItem *text = named(QStringLiteral("dialogMessage"));
        QQuickItem *scroll = named(QStringLiteral("dialogMessageScroll"));
        QVERIFY(text && scroll);
        QCOMPARE(text->property("text").toString(), dialog->property("messageText").toString());
        QVERIFY(text->isVisible());
        QVERIFY2(text->property("contentWidth").toReal() <= text->width() + 0.5,
                 qPrintable(QStringLiteral("%1 > %2").arg(text->property("contentWidth").toReal()).arg(text->width())));
        QCOMPARE(text->property("truncated").toBool(), false);
        const qreal shown = scroll->height();
        const qreal needed = text->property("contentHeight").toReal();
        QVERIFY2(shown + 0.5 >= needed || scroll->property("interactive").toBool(),
                 qPrintable(QStringLiteral("%1 of %2").arg(shown).arg(needed)));
        QQuickWindow *window = content->window();
        QVERIFY(window);
        const QRectF box = content->mapRectToScene(QRectF(0, 0, content->width(), content->height()));
        QVERIFY2(QRectF(0, 0, window->width(), window->height()).contains(box),
                 qPrintable(QStringLiteral("box %1,%2 %3x%4 in %5x%6")
                                .arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height())
                                .arg(window->width()).arg(window->height())));
        QVERIFY(FirmwarePageDriver::buttonIn(content, dialog->property("okText").toString()));
    }

public slots:
    void onCommandSent(const QString &command) { note(QStringLiteral("page: ") + command); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_work.isValid());
        for (const QString &folder : AppInitializer::appDataFolders())
            QVERIFY(QDir().mkpath(folder));
        QmlPageHost::startRecording();

        m_engine = new QQmlApplicationEngine(this);
        WindowsLogger::instance()->initializeLogging(m_engine);
        AppInitializer initializer(qobject_cast<QGuiApplication *>(QCoreApplication::instance()), m_engine,
                                   [] { return false; });
        initializer.registerQmlTypes();
        m_engine->addImportPath(QStringLiteral("qrc:/qml"));

        // The lists read the process-wide controller's library; the page talks to this one.
        Controller::getInstance();
        auto usb = std::make_unique<SimulatedCable>();
        m_usb = usb.get();
        m_usb->setBulkWireTime(std::chrono::nanoseconds(100));
        m_comm = std::make_unique<Communication>(std::move(usb), CableTimings{600000, 600000});
        m_usb->attachBootloader(&m_boot);
        Communication *c = m_comm.get();
        m_live = std::make_unique<Controller>(
            QList<DeviceFactory::Row>{{QStringLiteral("Tovrek"),
                                       [c](Locker *l) {
                                           return std::make_shared<TovrekDevice>(l, TovrekTimings{}.scaled(0.01), c);
                                       }}},
            c);
        m_settings = QuietConnectionSettings::make();
        m_gdtf = new GdtfLibrary(this);
        m_table = new RDM_SelectTableModel(nullptr, nullptr, this);
        m_table->setGdtfLibrary(m_gdtf);
        auto *hub = new FirmwarePageHubStandIn(m_table, this);
        QQmlContext *context = m_engine->rootContext();
        context->setContextProperty("Controller", m_live.get());
        context->setContextProperty("Settings", m_settings.get());
        context->setContextProperty("RDM_ConfigureObj", hub);
        m_cloud = new FirmwarePageCloudStandIn(this);
        context->setContextProperty("syncWithCloud", m_cloud);
        context->setContextProperty("screenDpiX", 1.0);
        context->setContextProperty("screenDpiY", 1.0);

        // Two device models with a picture each, read only when a test asks.
        QVERIFY(QDir().mkpath(GdtfLibrary::userFolder()));
        QString error;
        QVERIFY2(GdtfBuilder()
                     .description(gdtfDescription("Spot", "0x0101"))
                     .file("thumbnail.png", png(Qt::red))
                     .write(GdtfLibrary::userFolder() + "/Maker@Spot@1.gdtf", &error),
                 qPrintable(error));
        QVERIFY2(GdtfBuilder()
                     .description(gdtfDescription("Wash", "0x0102"))
                     .file("thumbnail.png", png(Qt::blue))
                     .write(GdtfLibrary::userFolder() + "/Maker@Wash@1.gdtf", &error),
                 qPrintable(error));

        FirmwarePageDriver::Package rdm;
        rdm.series = "Rho";
        rdm.fixture = "Spot";
        rdm.version = "2.1.7"; // what the fixtures report after the upload
        rdm.type = "Tovrek RDM";
        rdm.viaNetwork = true;
        rdm.firmware = RdmImage;
        rdm.firmwareName = "spot.bin";
        rdm.models = {"0101", "0102"};
        rdm.bootModel = "B101";
        FirmwarePageDriver::Package boot;
        boot.series = "Boot";
        boot.fixture = "Beam";
        boot.version = "1.0";
        boot.type = "Tovrek";
        boot.bootMode = "1";
        boot.firmware = B::mu3(B::image(BootBlocks));
        boot.firmwareName = "fw.MU3";
        boot.models = {"0103"};
        // beside it a package of the same family without a boot mode, and a boot-mode
        // one whose file list the road refuses at once
        FirmwarePageDriver::Package plain = boot;
        plain.fixture = "Plain";
        plain.bootMode = "0";
        plain.models = {"0105"};
        FirmwarePageDriver::Package refused = boot;
        refused.fixture = "Bank";
        refused.firmwareName = "fw.bank";
        refused.models = {"0106"};
        // and one whose file is not of the family at all
        FirmwarePageDriver::Package alien = boot;
        alien.fixture = "Alien";
        alien.bootMode = "0";
        alien.firmware = QByteArray("DTS") + QByteArray(700, '\x5a');
        alien.models = {"0107"};
        FirmwarePageDriver::Package local;
        local.series = "Net";
        local.fixture = "Wash";
        local.version = "1.0";
        local.type = "Tovrek RDM";
        local.viaDmx = false;
        local.models = {"0104"};
        local.bootModel = "B104";
        for (const auto &p : {rdm, boot, plain, refused, alien, local}) {
            QString why;
            QVERIFY2(FirmwarePageDriver::importPackage(m_live.get(), m_work.path(), p, &why), qPrintable(why));
        }

        // a version only in the cloud
        FwToken cloud;
        cloud.path = "/Zeta/Wash/3.0";
        cloud.key = "Zeta_Wash_3.0.TovrekFirmware";
        cloud.fileSource = Enums::CLOUD;
        cloud.deviceModelID = QStringLiteral("0x0101");
        QVERIFY(FwFilehandler::getInstance()->addToEntry(cloud.key, cloud) > 0);
        QTRY_VERIFY(m_live->getFwListMap().contains(cloud.key));

        m_host = QmlPageHost::create(m_engine, QStringLiteral("FirmwareUpdate_Page.qml"), &error);
        QVERIFY2(m_host, qPrintable(error));
        QTRY_VERIFY(m_host->property("page").value<QObject *>());
        m_page = m_host->property("page").value<QObject *>();
        m_cfg = m_host->property("cfg").value<QObject *>();
        QVERIFY(QTest::qWaitForWindowExposed(qobject_cast<QWindow *>(m_host.get())));
        m_sent = std::make_unique<QSignalSpy>(m_page, SIGNAL(commandSent(QString)));
        connect(m_page, SIGNAL(commandSent(QString)), this, SLOT(onCommandSent(QString)));
        connect(m_live.get(), &Controller::displayTovrekRDMFwUpldDialog, this,
                [this](const QString &title, const QString &msg) {
                    note(QStringLiteral("worker: ") + title + QStringLiteral(" | ") + msg);
                });
        QTRY_COMPARE(qobject_cast<QAbstractItemModel *>(prop("seriesModel"))->rowCount(), 4);
    }

    void cleanupTestCase()
    {
        m_sent.reset();
        m_host.reset();
        if (m_live)
            QVERIFY(m_live->waitForRdmWorkerRetired(20000));
        m_live.reset();
        m_rig.reset();
        m_usb->attachBootloader(nullptr);
        QmlPageHost::stopRecording();
        QVERIFY2(QmlPageHost::problems().isEmpty(), qPrintable(QmlPageHost::problems().join('\n')));
    }

    void init()
    {
        m_settings->set_EthSTS(true);
        m_settings->set_USBSTS(false); // the cable is there
        sent();
        m_events.clear();
    }
    void cleanup()
    {
        if (QTest::currentTestFailed())
            printTrace();
        for (const char *dialog : {"cableDialog", "rdmDialog", "noticeDialog"})
            if (prop(dialog)->property("visible").toBool())
                QMetaObject::invokeMethod(prop(dialog), "close");
        m_cfg->setProperty("isFwUploading", false);
        // A step that failed may have left the upload running over the rig: it stops,
        // as the page's own abort stops it, and ends before the rig goes.
        if (m_live->rdmWorker())
            m_live->send_Message(Abort);
        const bool retired = m_live->waitForRdmWorkerRetired(20000);
        if (retired)
            m_rig.reset();
        else
            (void)m_rig.release(); // a worker that never ended still holds it: kept, the failure says why
        QVERIFY(retired);
        QVERIFY2(QmlPageHost::problems().isEmpty(), qPrintable(QmlPageHost::problems().join('\n')));
    }

    // The two update buttons follow the cable, the adapter (the connection settings'
    // Ethernet state) and what the package allows; a disabled one takes no click.
    void updateButtonsFollowLinksAndPackage_data()
    {
        QTest::addColumn<QString>("series");
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("eth");
        QTest::addColumn<bool>("cable");
        QTest::addColumn<bool>("dmx");
        QTest::addColumn<bool>("network");
        QTest::newRow("RDM package, cable and adapter") << "Rho" << "Spot" << "2.1.7" << true << true << true << true;
        QTest::newRow("RDM package, no adapter") << "Rho" << "Spot" << "2.1.7" << false << true << true << false;
        QTest::newRow("RDM package, no cable") << "Rho" << "Spot" << "2.1.7" << true << false << false << true;
        QTest::newRow("neither link") << "Rho" << "Spot" << "2.1.7" << false << false << false << false;
        QTest::newRow("package with no road of either") << "Net" << "Wash" << "1.0" << true << true << false << false;
        QTest::newRow("cable family package") << "Boot" << "Beam" << "1.0" << true << true << true << false;
    }
    void updateButtonsFollowLinksAndPackage()
    {
        QFETCH(QString, series);
        QFETCH(QString, fixture);
        QFETCH(QString, version);
        QFETCH(bool, eth);
        QFETCH(bool, cable);
        QFETCH(bool, network);
        select(series, fixture, version);
        m_settings->set_EthSTS(eth);
        m_settings->set_USBSTS(!cable);
        QCOMPARE(m_cfg->property("ethConnectionStatus").toBool(), eth);
        QTEST(item("fwUpdateDmxButton")->isEnabled(), "dmx");
        QCOMPARE(item("fwUpdateNetworkButton")->isEnabled(), network);
        if (!network) {
            QQuickItem *button = item("fwUpdateNetworkButton");
            const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
            QTest::mouseClick(button->window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
            QVERIFY(!uploading());
            QVERIFY(!prop("cableDialog")->property("visible").toBool());
        }
    }

    // "UPDATE FIRMWARE VIA NETWORK" to "Update Status" through the page's buttons, with
    // two fixtures keeping their old version after the first pass: the retry pass
    // retries the first, then asks with its other title to continue with the second.
    void networkUploadWithRetryPass()
    {
        SimFirmwareLinkRig &rig = newRig(Link::ArtNet);
        for (int i = 0; i < 3; ++i)
            rig.add(0x7FF400000001LL + i, SimFirmwareTarget::Config(), 0x02010700);
        rig.targets[0]->faults.keepOldVersionTimes = 1;
        rig.targets[2]->faults.keepOldVersionTimes = 1;
        useRig(rig);
        select("Rho", "Spot", "2.1.7");

        QVERIFY(FirmwarePageDriver::click(item("fwUpdateNetworkButton")));
        QVERIFY(uploading());
        QStringList seen;
        QVERIFY(answer("cableDialog", {{"ArtNet-Connection", "ok"}, {"RDM Mode", "ok"}}, &seen));
        QVERIFY(answer("rdmDialog",
                       {{"DiscoveredFixtures", "ok"},
                        {"TriggerFWUpload", "yes"},
                        {"Verify End", "ok"},
                        {"Retry Firmware Upload", "yes"},
                        {"Verify End", "ok"},
                        {"Continue FW Upload", "yes"},
                        {"Verify End", "ok"},
                        {"Update Status", "ok"}},
                       &seen));
        QCOMPARE(seen, (QStringList{"ArtNet-Connection: Please connect Network cable to fixture(s)",
                                    "RDM Mode: Make sure fixtures have finished resetting before uploading",
                                    "DiscoveredFixtures: 3  Spot  found,  3  require(s) firmware update",
                                    "TriggerFWUpload: Start Firmware Update ?",
                                    "Verify End: Update to  1  fixture(s) completed, 2  fixture(s) failed",
                                    "Retry Firmware Upload: Retry  2  remaining fixture(s) ?",
                                    "Verify End: Update to 1 fixture completed",
                                    "Continue FW Upload: Continue with  1  remaining fixture(s) ?",
                                    "Verify End: Update to 1 fixture completed",
                                    "Update Status: All the fixture(s) are updated succesfully"}));
        QVERIFY(!prop("rdmDialog")->property("visible").toBool());
        QVERIFY(!uploading());
        // "COMPLETED" follows "Update Status" from the worker's thread
        QTRY_COMPARE_WITH_TIMEOUT(m_sent->count(), 8, 20000);
        QStringList commands = sent();
        QCOMPARE(commands.mid(0, 6), (QStringList{"TRIGGER", "RESUME", "Retry", "RESUME", "Continue", "RESUME"}));
        // "COMPLETED" and the OK on the status each stop the worker
        QCOMPARE(commands.mid(6), (QStringList{Abort, Abort}));
        QVERIFY(m_live->waitForRdmWorkerRetired(20000));
        QVERIFY(!m_live->rdmWorker());
        checkImages(rig);
        for (int i = 0; i < 3; ++i) {
            std::lock_guard lock(rig.mutexOf(i));
            QCOMPARE(rig.targets[size_t(i)]->uploadsCompleted, i == 1 ? 1 : 2);
        }
    }

    // A rig as the user meets it, on either link, walked through the page's buttons:
    // one fixture to update, one already at the version, one whose bootloader refuses
    // the session and one silent to the search. The page asks each question in turn,
    // shows the upload's progress, and ends on a summary shown whole that names each
    // fixture by what it got: nothing reads as updated or successful for a fixture
    // that was not. Afterwards the page takes the next update.
    void aRigAsTheUserMeetsIt_data()
    {
        QTest::addColumn<int>("link");
        QTest::newRow("cable") << int(Link::Cable);
        QTest::newRow("Art-Net") << int(Link::ArtNet);
    }
    void aRigAsTheUserMeetsIt()
    {
        QFETCH(int, link);
        const bool artNet = Link(link) == Link::ArtNet;
        SimFirmwareLinkRig &rig = newRig(Link(link));
        SimFirmwareTarget::Config current;
        current.version = 0x02010700;
        // on Art-Net all behind one node that is none of them: each is asked on its own
        rig.add(0x7FF400000041LL, SimFirmwareTarget::Config(), 0x02010700, 0, false);
        rig.add(0x7FF400000042LL, current, 0x02010700, 0, false);
        rig.add(0x7FF400000043LL, SimFirmwareTarget::Config(), 0x02010700, 0, false).faults.memoryBytes = 16;
        rig.add(0x7FF400000044LL, SimFirmwareTarget::Config(), 0x02010700, 0, false);
        rig.responder(3).addFault({SimFault::Silent, 0x0060, 0, 0}); // DEVICE_INFO
        if (!artNet)
            QVERIFY(rig.start());
        useRig(rig);
        // the window of a small laptop screen
        auto *window = qobject_cast<QWindow *>(m_host.get());
        const QSize size = window->size();
        window->resize(1024, 600);
        const auto restore = qScopeGuard([window, size] { window->resize(size); });
        select("Rho", "Spot", "2.1.7");

        QObject *d = prop("rdmDialog");
        DialogTrail trail(d);
        QVERIFY(FirmwarePageDriver::click(item(artNet ? "fwUpdateNetworkButton" : "fwUpdateDmxButton")));
        QStringList seen;
        QVERIFY(answer("cableDialog", {{artNet ? "ArtNet-Connection" : "M-DMXConnection", "ok"}, {"RDM Mode", "ok"}},
                       &seen));
        QVERIFY(answer("rdmDialog",
                       {{"DiscoveredFixtures", "ok"},
                        {"TriggerFWUpload", "yes"},
                        {"Continue FW Upload", "yes"},
                        {"Verify End", "ok"}},
                       &seen));
        QCOMPARE(seen.mid(2), (QStringList{"DiscoveredFixtures: 3  Spot  found,  2  require(s) firmware update",
                                           "TriggerFWUpload: Start Firmware Update ?",
                                           "Continue FW Upload: Unable to start session for 1  fixture(s) .Update "
                                           "to  1 available fixture(s) ?",
                                           "Verify End: Update to  1  fixture(s) completed"}));
        QTRY_VERIFY_WITH_TIMEOUT(d->property("visible").toBool()
                                     && d->property("nickname").toString() == QStringLiteral("Update Status"),
                                 60000);
        const QString summary = d->property("messageText").toString();
        const QString expected = QStringLiteral("2  fixture(s) are not updated\n"
                                                "Updated: 1 fixture(s) [0x7ff400000041]\n"
                                                "Failed: 1 fixture(s) [0x7ff400000043]\n"
                                                "Not started, already at this version: 1 fixture(s) [0x7ff400000042]\n"
                                                "Not started, no answer during the search: 1 fixture(s) "
                                                "[0x7ff400000044]\n"
                                                "0x7ff400000043: refused the session (data out of range, NACK reason "
                                                "0x0006)");
        QVERIFY2(summary == expected, qPrintable(summary));
        checkShownWhole(d);
        QVERIFY(d->property("showOK").toBool());
        QVERIFY(!d->property("showCancel").toBool());
        QVERIFY(!d->property("showBusyIndicator").toBool());

        // on the way: the wait before the data, the blocks' progress rising to the end
        // of the data, the installation and the check; nothing read as success
        QVERIFY2(trail.progress.size() >= 2, qPrintable(trail.seen.join('\n')));
        QVERIFY2(std::any_of(trail.progress.cbegin(), trail.progress.cend(), [](qreal v) { return v > 0 && v <= 100; }),
                 qPrintable(trail.seen.join('\n')));
        QStringList nicknames;
        for (const QString &entry : std::as_const(trail.seen))
            if (const QString nick = entry.section(QStringLiteral(" | "), 0, 0); nicknames.isEmpty() || nicknames.last() != nick)
                nicknames << nick;
        for (const char *step : {"Preparing Fixtures Begin", "FirmwareUploading", "Installing Firmware Begin",
                                 "Verifying Firmware Begin", "Verify End", "Update Status"})
            QVERIFY2(nicknames.contains(QLatin1String(step)), qPrintable(nicknames.join(", ")));
        for (const QString &entry : std::as_const(trail.seen))
            QVERIFY2(!entry.contains(QStringLiteral("succesfully")) && !entry.contains(QStringLiteral("successfully")),
                     qPrintable(entry));
        // the summary came once, whole, as the last word
        QCOMPARE(trail.seen.last(), QStringLiteral("Update Status | ") + summary);
        QCOMPARE(nicknames.count(QStringLiteral("Update Status")), 1);

        QVERIFY(FirmwarePageDriver::press(d, "ok"));
        QVERIFY(!d->property("visible").toBool());
        QVERIFY(!uploading());
        QVERIFY(m_live->waitForRdmWorkerRetired(20000));
        for (int i = 0; i < 4; ++i) {
            std::lock_guard lock(rig.mutexOf(i));
            QCOMPARE(rig.targets[size_t(i)]->uploadsCompleted, i == 0 ? 1 : 0);
        }
        // the page takes the next update: its first question comes, and Cancel ends it
        QVERIFY(FirmwarePageDriver::click(item(artNet ? "fwUpdateNetworkButton" : "fwUpdateDmxButton")));
        QVERIFY(uploading());
        QObject *cable = prop("cableDialog");
        QTRY_VERIFY(cable->property("visible").toBool());
        QCOMPARE(cable->property("nickname").toString(),
                 artNet ? QStringLiteral("ArtNet-Connection") : QStringLiteral("M-DMXConnection"));
        QVERIFY(FirmwarePageDriver::press(cable, "cancel"));
        QVERIFY(!uploading());
        QVERIFY(!cable->property("visible").toBool());
    }

    // The same road over the simulated cable, started with "UPDATE FIRMWARE VIA DMX".
    void cableUploadOfAnRdmPackage()
    {
        SimFirmwareLinkRig &rig = newRig(Link::Cable);
        for (int i = 0; i < 2; ++i)
            rig.add(0x7FF400000011LL + i, SimFirmwareTarget::Config(), 0x02010700);
        QVERIFY(rig.start());
        useRig(rig);
        select("Rho", "Spot", "2.1.7");

        QVERIFY(FirmwarePageDriver::click(item("fwUpdateDmxButton")));
        QStringList seen;
        QVERIFY(answer("cableDialog", {{"M-DMXConnection", "ok"}, {"RDM Mode", "ok"}}, &seen));
        QVERIFY(!m_page->property("isArtNetUpdate").toBool());
        QVERIFY(answer("rdmDialog",
                       {{"DiscoveredFixtures", "ok"},
                        {"TriggerFWUpload", "yes"},
                        {"Verify End", "ok"},
                        {"Update Status", "ok"}},
                       &seen));
        QCOMPARE(seen.mid(2), (QStringList{"DiscoveredFixtures: 2  Spot  found,  2  require(s) firmware update",
                                           "TriggerFWUpload: Start Firmware Update ?",
                                           "Verify End: Update to  2  fixture(s) completed",
                                           "Update Status: All the fixture(s) are updated succesfully"}));
        QVERIFY(!uploading());
        QTRY_COMPARE_WITH_TIMEOUT(m_sent->count(), 4, 20000);
        QCOMPARE(sent(), (QStringList{"TRIGGER", "RESUME", Abort, Abort}));
        QVERIFY(m_live->waitForRdmWorkerRetired(20000));
        checkImages(rig);
    }

    // The fixtures' erase keeps the upload in "Preparing" for long: its Cancel, once
    // confirmed, stops the worker there, and the report names the fixtures whose
    // session had begun as interrupted.
    void cancelWhilePreparing()
    {
        SimFirmwareLinkRig &rig = newRig(Link::Cable);
        SimFirmwareTarget::Config config;
        config.eraseMs = 60000;
        for (int i = 0; i < 2; ++i)
            rig.add(0x7FF400000021LL + i, config, 0x02010700);
        QVERIFY(rig.start());
        useRig(rig);
        select("Rho", "Spot", "2.1.7");

        QVERIFY(FirmwarePageDriver::click(item("fwUpdateDmxButton")));
        QStringList seen;
        QVERIFY(answer("cableDialog", {{"M-DMXConnection", "ok"}, {"RDM Mode", "ok"}}, &seen));
        QVERIFY(answer("rdmDialog",
                       {{"DiscoveredFixtures", "ok"},
                        {"TriggerFWUpload", "yes"},
                        {"Preparing Fixtures Begin", "cancel"},
                        {"CancelFimrwareUpload", "no"},
                        {"Preparing Fixtures Begin", "cancel"},
                        {"CancelFimrwareUpload", "yes"},
                        {"Update Status", "ok"}},
                       &seen));
        // the page shows the wait before the worker's first word of it comes
        QVERIFY(seen[4].startsWith(QStringLiteral("Preparing Fixtures Begin: ")));
        QVERIFY(seen[6].startsWith(QStringLiteral("Preparing Fixtures Begin: ")));
        for (int i : {5, 7})
            QCOMPARE(seen[i], QStringLiteral("CancelFimrwareUpload: Do you want to cancel firmware upload ?"));
        QCOMPARE(seen.last(), QStringLiteral("Update Status: Firmware upload stopped before it finished\n"
                                             "Interrupted, may be left without working firmware: 2 fixture(s) "
                                             "[0x7ff400000021, 0x7ff400000022]"));
        QVERIFY(!uploading());
        QVERIFY(m_live->waitForRdmWorkerRetired(20000));
        QVERIFY(!m_live->rdmWorker());
        for (int i = 0; i < 2; ++i) {
            std::lock_guard lock(rig.mutexOf(i));
            QCOMPARE(rig.targets[size_t(i)]->sessionsStarted, 1);
            QCOMPARE(rig.targets[size_t(i)]->blocksTaken, 0);
        }
    }

    // Fixtures that never say they are ready for the data: each is shown as not
    // responding while it is asked, with its way out. With one left the user is asked
    // whether to go on with it, and the outcome names the one not updated; with none
    // left the upload ends on the communication issue, and the outcome per fixture
    // that follows it at once comes below it, not in its place.
    void fixturesNotReady_data()
    {
        QTest::addColumn<bool>("oneReady");
        QTest::newRow("one of two ready, continue with it") << true;
        QTest::newRow("none ready") << false;
    }
    void fixturesNotReady()
    {
        QFETCH(bool, oneReady);
        SimFirmwareLinkRig &rig = newRig(Link::Cable);
        for (int i = 0; i < 2; ++i)
            rig.add(0x7FF400000031LL + i, SimFirmwareTarget::Config(), 0x02010700);
        // the first one is ready, or none is
        for (int i = oneReady ? 1 : 0; i < 2; ++i)
            rig.targets[size_t(i)]->faults.notReadyTimes = 1000000;
        QVERIFY(rig.start());
        useRig(rig);
        select("Rho", "Spot", "2.1.7");

        QObject *d = prop("rdmDialog");
        DialogNicknames shown(d);
        QVERIFY(FirmwarePageDriver::click(item("fwUpdateDmxButton")));
        QStringList seen;
        QVERIFY(answer("cableDialog", {{"M-DMXConnection", "ok"}, {"RDM Mode", "ok"}}, &seen));
        QVERIFY(answer("rdmDialog", {{"DiscoveredFixtures", "ok"}, {"TriggerFWUpload", "yes"}}, &seen));
        if (oneReady) {
            QVERIFY(answer("rdmDialog", {{"Continue FW Upload", "yes"}, {"Verify End", "ok"}}, &seen));
            QCOMPARE(seen.size(), 6);
            QVERIFY2(seen[4].startsWith(QStringLiteral("Continue FW Upload: 1 Fixture(s) not ready")), qPrintable(seen[4]));
            QCOMPARE(seen[5], QStringLiteral("Verify End: Update to  1  fixture(s) completed"));
        }
        QTRY_VERIFY_WITH_TIMEOUT(d->property("visible").toBool()
                                     && d->property("nickname").toString() == QStringLiteral("Update Status"),
                                 60000);
        QVERIFY(d->property("showOK").toBool());
        QVERIFY(!d->property("showBusyIndicator").toBool());
        QVERIFY2(shown.seen.contains(QStringLiteral("Not Responding")), qPrintable(shown.seen.join(", ")));
        if (oneReady)
            QCOMPARE(d->property("messageText").toString(),
                     QStringLiteral("1  fixture(s) are not updated\nUpdated: 1 fixture(s) [0x7ff400000031]\n"
                                    "Failed: 1 fixture(s) [0x7ff400000032]"));
        else
            QCOMPARE(d->property("messageText").toString(),
                     QStringLiteral("2 Fixture(s) not ready Please try again later\n\n"
                                    "Firmware upload stopped: communication issue with the device\n"
                                    "Failed: 2 fixture(s) [0x7ff400000031, 0x7ff400000032]"));
        QVERIFY(FirmwarePageDriver::press(d, "ok"));
        QVERIFY(!d->property("visible").toBool());
        QVERIFY(!uploading());
        QVERIFY(item("fwUpdateDmxButton")->isEnabled());
        for (int i = 0; i < 2; ++i) {
            std::lock_guard lock(rig.mutexOf(i));
            QCOMPARE(rig.targets[size_t(i)]->uploadsCompleted, oneReady && i == 0 ? 1 : 0);
        }
    }

    // After "RDM Mode" the package is read before the upload worker says anything:
    // meanwhile the page shows its busy notice with a Cancel, not an empty status box
    // beside disabled buttons. A refusal found in the package replaces the notice; a
    // Cancel while it is read ends the road there.
    void rdmPackageReadingIsShown_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("cancel");
        QTest::newRow("refused package") << true << false;
        QTest::newRow("cancelled while read") << false << true;
    }
    void rdmPackageReadingIsShown()
    {
        QFETCH(bool, refused);
        QFETCH(bool, cancel);
        // the reading waits at a gate the test opens: the page is seen meanwhile
        auto gate = std::make_shared<QSemaphore>();
        auto started = std::make_shared<QAtomicInt>(0);
        auto ended = std::make_shared<QAtomicInt>(0);
        m_live->setRdmPackageReader(
            [gate, started, ended, refused](const QString &path) -> std::optional<Firmware_Upload_Info> {
                started->ref();
                gate->acquire();
                std::optional<Firmware_Upload_Info> info;
                if (!refused)
                    info = Controller::readRdmPackage(path);
                ended->ref();
                return info;
            });
        // whatever fails below, the reading ends and later tests read as the program does
        const auto restore = qScopeGuard([this, gate] {
            gate->release();
            m_live->setRdmPackageReader(&Controller::readRdmPackage);
        });
        select("Rho", "Spot", "2.1.7");
        QVERIFY(FirmwarePageDriver::click(item("fwUpdateNetworkButton")));
        QStringList seen;
        QVERIFY(answer("cableDialog", {{"ArtNet-Connection", "ok"}, {"RDM Mode", "ok"}}, &seen));
        QTRY_COMPARE_WITH_TIMEOUT(started->loadAcquire(), 1, 20000);
        QObject *d = prop("rdmDialog");
        QObject *cable = prop("cableDialog");
        QVERIFY(d->property("visible").toBool());
        QVERIFY(!cable->property("visible").toBool());
        QCOMPARE(d->property("messageText").toString(),
                 QStringLiteral("Please do not disconnect or switch off the fixture"));
        QVERIFY(d->property("showBusyIndicator").toBool());
        QVERIFY(d->property("showCancel").toBool());
        QVERIFY(!d->property("showOK").toBool());
        QVERIFY(uploading());
        QVERIFY(m_live->firmwareUploadRunning());
        if (cancel) {
            QVERIFY(FirmwarePageDriver::press(d, "cancel"));
            QVERIFY(!d->property("visible").toBool());
            QVERIFY(!uploading());
            QCOMPARE(sent(), QStringList{Abort});
            QVERIFY(!m_live->firmwareUploadRunning());
        }
        gate->release();
        QTRY_COMPARE_WITH_TIMEOUT(ended->loadAcquire(), 1, 20000);
        if (refused) {
            QTRY_VERIFY_WITH_TIMEOUT(cable->property("visible").toBool(), 20000);
            QCOMPARE(cable->property("headingText").toString(), QStringLiteral("Update Failed"));
            QCOMPARE(cable->property("messageText").toString(), QStringLiteral("Error in firmware file"));
            QVERIFY(!d->property("visible").toBool());
            QVERIFY(!uploading());
            QVERIFY(!m_live->firmwareUploadRunning());
            QVERIFY(FirmwarePageDriver::press(cable, "ok"));
        }
        QVERIFY(!cable->property("visible").toBool());
        QVERIFY(!m_live->rdmWorker());
    }

    // The boot-mode road of a cable family: the switch warns, the update starts at
    // once and waits for the fixture; OK sends the data in boot mode to the end.
    void bootModeRoad()
    {
        select("Boot", "Beam", "1.0");
        QQuickItem *bootSwitch = item("fwBootSwitch");
        QTRY_VERIFY(bootSwitch->isVisible());
        // its label reads in the theme's text colour, as the texts beside it do (the
        // style's own colour is the light desktop's, unreadable on the dark page)
        auto *label = bootSwitch->property("contentItem").value<QQuickItem *>();
        QVERIFY(label);
        QCOMPARE(label->property("color").value<QColor>(), item("fwSelectedText")->property("color").value<QColor>());
        QVERIFY(FirmwarePageDriver::click(bootSwitch));
        QVERIFY(bootSwitch->property("checked").toBool());
        QStringList seen;
        QVERIFY(answer("cableDialog", {{"Boot mode Selected", "ok"}}, &seen));
        QVERIFY(!prop("cableDialog")->property("visible").toBool());

        QVERIFY(FirmwarePageDriver::click(item("fwUpdateDmxButton")));
        QVERIFY(answer("cableDialog", {{"M-DMXConnection", "ok"}}, &seen));
        QObject *d = prop("cableDialog");
        // asked once the package is unpacked and taken
        QTRY_COMPARE_WITH_TIMEOUT(d->property("nickname").toString(), QStringLiteral("bootModeUpdate"), 20000);
        QCOMPARE(d->property("headingText").toString(), QStringLiteral("Boot Mode"));
        QCOMPARE(d->property("messageText").toString(), QStringLiteral("Turn Fixture to Boot Mode now"));
        // the upload was started with the question: the line is set up, no data yet
        QTRY_COMPARE_WITH_TIMEOUT(m_usb->lineSettings().size(), 1, 20000);
        QVERIFY(FirmwarePageDriver::press(d, "ok"));
        QVERIFY(uploading());
        QTRY_COMPARE_WITH_TIMEOUT(d->property("headingText").toString(), QStringLiteral("Update Complete"), 30000);
        QCOMPARE(d->property("messageText").toString(), QStringLiteral("Please wait till the Fixture resets"));
        QVERIFY(!uploading());
        QVERIFY(FirmwarePageDriver::press(d, "ok"));
        QVERIFY(!d->property("visible").toBool());
        const auto files = m_boot.files();
        QCOMPARE(files.size(), 1);
        QCOMPARE(files.first().data(), BootBlocks[0].bytes + BootBlocks[1].bytes);
        QCOMPARE(files.first().frames(), 0); // boot mode: no frame headers
        QCOMPARE(m_boot.errors(), 0);

        QVERIFY(FirmwarePageDriver::click(bootSwitch));
        QVERIFY(!bootSwitch->property("checked").toBool());
        QVERIFY(!m_page->property("bootSwitchOn").toBool());
    }

    // Cancel at "Turn Fixture to Boot Mode now" ends the road the update had begun:
    // the boot-mode set-up stops, the cable's watch resumes, no data goes, and the
    // next update runs normally.
    void bootPromptCancelEndsTheRoad()
    {
        select("Boot", "Beam", "1.0");
        QQuickItem *bootSwitch = item("fwBootSwitch");
        QTRY_VERIFY(bootSwitch->isVisible());
        QVERIFY(FirmwarePageDriver::click(bootSwitch));
        QStringList seen;
        QVERIFY(answer("cableDialog", {{"Boot mode Selected", "ok"}}, &seen));
        const int setUps = m_usb->lineSettings().size();
        const int filesBefore = m_boot.files().size();
        QVERIFY(FirmwarePageDriver::click(item("fwUpdateDmxButton")));
        QVERIFY(answer("cableDialog", {{"M-DMXConnection", "ok"}}, &seen));
        QObject *d = prop("cableDialog");
        QTRY_COMPARE_WITH_TIMEOUT(d->property("nickname").toString(), QStringLiteral("bootModeUpdate"), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(m_usb->lineSettings().size(), setUps + 1, 20000); // the set-up went out
        QVERIFY(m_live->isCableUploadRunning());
        QVERIFY(FirmwarePageDriver::press(d, "cancel"));
        QVERIFY(!uploading());
        // the page closes on the cancel; the road's end then says what it did
        QTRY_VERIFY_WITH_TIMEOUT(d->property("visible").toBool()
                                     && d->property("nickname").toString() == QStringLiteral("Update Cancelled"),
                                 20000);
        QCOMPARE(d->property("messageText").toString(),
                 QStringLiteral("The update was cancelled before any firmware data was sent."));
        QVERIFY(FirmwarePageDriver::press(d, "ok"));
        QVERIFY(!d->property("visible").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(!m_live->isCableUploadRunning(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(m_comm->isPresencePollActive(), 20000);
        for (const auto &file : m_boot.files().mid(filesBefore))
            QVERIFY(file.data().isEmpty()); // no data went after the cancel

        // switched off, the same package goes the ordinary way to the end
        QVERIFY(FirmwarePageDriver::click(bootSwitch));
        QVERIFY(!m_page->property("bootSwitchOn").toBool());
        QVERIFY(FirmwarePageDriver::click(item("fwUpdateDmxButton")));
        QVERIFY(answer("cableDialog", {{"M-DMXConnection", "ok"}, {"DMX Mode", "ok"}}, &seen));
        QTRY_COMPARE_WITH_TIMEOUT(d->property("headingText").toString(), QStringLiteral("Update Complete"), 30000);
        QVERIFY(!uploading());
        QVERIFY(FirmwarePageDriver::press(d, "ok"));
        const auto files = m_boot.files();
        QVERIFY(files.size() > filesBefore);
        QCOMPARE(files.last().data(), BootBlocks[0].bytes + BootBlocks[1].bytes);
        QVERIFY(files.last().frames() > 0); // the ordinary road: the data came in frames
    }

    // The boot-mode switch belongs to the package it was set for: another package
    // starts with it off, and so does the first one when the user comes back (after
    // an ordinary update in between, the prompt must not appear over a normal upload).
    void bootSwitchFollowsThePackage()
    {
        select("Boot", "Beam", "1.0");
        QQuickItem *bootSwitch = item("fwBootSwitch");
        QTRY_VERIFY(bootSwitch->isVisible());
        QVERIFY(FirmwarePageDriver::click(bootSwitch));
        QStringList seen;
        QVERIFY(answer("cableDialog", {{"Boot mode Selected", "ok"}}, &seen));
        QVERIFY(m_page->property("bootSwitchOn").toBool());

        select("Boot", "Plain", "1.0");
        QVERIFY(!m_page->property("bootSwitchOn").toBool());
        QVERIFY(!bootSwitch->property("checked").toBool());
        QVERIFY(FirmwarePageDriver::click(item("fwUpdateDmxButton")));
        QVERIFY(answer("cableDialog", {{"M-DMXConnection", "ok"}, {"DMX Mode", "ok"}}, &seen));
        QObject *d = prop("cableDialog");
        QTRY_COMPARE_WITH_TIMEOUT(d->property("headingText").toString(), QStringLiteral("Update Complete"), 30000);
        QVERIFY(FirmwarePageDriver::press(d, "ok"));

        select("Boot", "Beam", "1.0");
        QTRY_VERIFY(bootSwitch->isVisible());
        QVERIFY(!bootSwitch->property("checked").toBool());
        QVERIFY(!m_page->property("bootSwitchOn").toBool());
        QVERIFY(FirmwarePageDriver::click(item("fwUpdateDmxButton")));
        QVERIFY(answer("cableDialog", {{"M-DMXConnection", "ok"}}, &seen));
        QCOMPARE(d->property("nickname").toString(), QStringLiteral("DMX Mode"));
        QVERIFY(FirmwarePageDriver::press(d, "cancel"));
        QVERIFY(!uploading());
        QVERIFY(!m_live->isCableUploadRunning());
    }

    // A boot-mode update whose package the controller refuses shows its failure
    // instead of asking for boot mode: the refusal comes once the package is unpacked,
    // and the user is never asked to put a fixture in boot mode for a package that is
    // then refused. Nothing runs afterwards.
    void bootModeRefusalIsShown()
    {
        select("Boot", "Bank", "1.0");
        QQuickItem *bootSwitch = item("fwBootSwitch");
        QTRY_VERIFY(bootSwitch->isVisible());
        QVERIFY(FirmwarePageDriver::click(bootSwitch));
        QStringList seen;
        QVERIFY(answer("cableDialog", {{"Boot mode Selected", "ok"}}, &seen));
        QVERIFY(FirmwarePageDriver::click(item("fwUpdateDmxButton")));
        QObject *d = prop("cableDialog");
        DialogNicknames shown(d);
        QVERIFY(answer("cableDialog", {{"M-DMXConnection", "ok"}}, &seen));
        QTRY_VERIFY_WITH_TIMEOUT(!m_live->isCableUploadRunning(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!uploading(), 20000);
        QVERIFY2(!shown.seen.contains(QStringLiteral("bootModeUpdate")), qPrintable(shown.seen.join(", ")));
        QVERIFY(d->property("visible").toBool());
        QCOMPARE(d->property("headingText").toString(), QStringLiteral("Update Failed"));
        QCOMPARE(d->property("messageText").toString(), QStringLiteral("Error in firmware file"));
        QVERIFY(!uploading());
        QVERIFY(!m_live->isCableUploadRunning());
        QVERIFY(m_comm->isPresencePollActive());
        QVERIFY(FirmwarePageDriver::press(d, "ok"));
        QVERIFY(FirmwarePageDriver::click(bootSwitch));
        QVERIFY(!m_page->property("bootSwitchOn").toBool());
    }

    // The cable road of a family with a one-way bootloader, met by the faults of a
    // night on stage: the cable pulled while the data goes, a transfer that fails, a
    // cable that stops taking data until its time-out, and a package whose file is
    // not of the family. The page tells which of these happened with its own words,
    // and, when part of the data had gone, that the fixture may be left without
    // working firmware; nothing runs afterwards and nothing hangs; the cable is
    // reported gone while it is, and once it is back the same package goes to the end.
    void cableRoadFaults_data()
    {
        QTest::addColumn<int>("fault"); // -1: the file of another family, -2: the cable pulled before
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("unplugged");
        const QString failed = QStringLiteral("Please reboot fixture, reconnect USB to DMX hardware and try again");
        // the first of the two blocks has gone whole when the second one's transfer
        // fails: the fixture holds part of an image
        const QString partly = failed + QStringLiteral("\nThe update stopped with at least 1 of 2 blocks sent.\n"
                                                       "The fixture may be left without working firmware: update it "
                                                       "again.");
        QTest::newRow("cable pulled during the data")
            << int(SimulatedCable::BulkFault::Unplug) << "Update Failed" << partly << true;
        QTest::newRow("cable pulled before the update, unnoticed") << -2 << "Update Failed" << failed << true;
        QTest::newRow("a transfer fails") << int(SimulatedCable::BulkFault::Fail) << "Update Failed" << partly << false;
        QTest::newRow("a block taken only in part") << int(SimulatedCable::BulkFault::Short) << "Update Failed" << partly
                                                    << false;
        QTest::newRow("a transfer times out late") << int(SimulatedCable::BulkFault::Timeout) << "Update Failed"
                                                   << partly << false;
        QTest::newRow("the cable stops taking data")
            << int(SimulatedCable::BulkFault::Stall) << "Update Failed" << partly << false;
        QTest::newRow("a file of another family") << -1 << "Update Failed" << "Error in firmware file" << false;
    }
    void cableRoadFaults()
    {
        QFETCH(int, fault);
        QFETCH(QString, heading);
        QFETCH(QString, message);
        QFETCH(bool, unplugged);
        QSignalSpy statuses(m_live.get(), &Controller::deviceStatus);
        if (fault == -1)
            select("Boot", "Alien", "1.0");
        else
            select("Boot", "Plain", "1.0");
        const int filesBefore = m_boot.files().size();
        if (fault >= 0)
            m_usb->faultAtBulk(3, SimulatedCable::BulkFault(fault), 2000, {}, true);
        // whatever fails below, the cable is back for the next test
        const auto replug = qScopeGuard([this] { m_usb->setPresent(true); });
        QObject *d = prop("cableDialog");
        DialogTrail trail(d);
        QVERIFY(FirmwarePageDriver::click(item("fwUpdateDmxButton")));
        QStringList seen;
        QVERIFY(answer("cableDialog", {{"M-DMXConnection", "ok"}}, &seen));
        if (fault == -2)
            m_usb->setPresent(false); // before the presence poll's next look
        QVERIFY(answer("cableDialog", {{"DMX Mode", "ok"}}, &seen));
        QTRY_VERIFY_WITH_TIMEOUT(!uploading(), 60000);
        QVERIFY(d->property("visible").toBool());
        QCOMPARE(d->property("headingText").toString(), heading);
        QCOMPARE(d->property("messageText").toString(), message);
        checkShownWhole(d);
        for (const QString &entry : std::as_const(trail.seen))
            QVERIFY2(!entry.startsWith(QStringLiteral("Update Complete")), qPrintable(trail.seen.join('\n')));
        QTRY_VERIFY_WITH_TIMEOUT(!m_live->isCableUploadRunning(), 20000);
        QVERIFY(FirmwarePageDriver::press(d, "ok"));
        QVERIFY(!d->property("visible").toBool());
        if (unplugged) {
            // the cable is reported gone, and the road takes no update without it
            QTRY_VERIFY_WITH_TIMEOUT(statuses.contains(QList<QVariant>{int(BaseDevice::Disconnected)}), 20000);
            QVERIFY(!m_comm->isConnected());
            m_usb->setPresent(true);
            // the presence poll's next look (its interval here is longer than any test)
            QMetaObject::invokeMethod(m_comm->cableThread(), "queryDevice");
            QTRY_VERIFY_WITH_TIMEOUT(m_comm->isConnected(), 20000);
        }
        QTRY_VERIFY_WITH_TIMEOUT(m_comm->isPresencePollActive(), 20000);
        QCOMPARE(m_boot.errors(), 0);
        if (fault == -1) {
            QCOMPARE(m_boot.files().size(), filesBefore); // nothing of it went to the fixture
            select("Boot", "Plain", "1.0");
        }
        // the same road again, to the end
        QVERIFY(FirmwarePageDriver::click(item("fwUpdateDmxButton")));
        QVERIFY(answer("cableDialog", {{"M-DMXConnection", "ok"}, {"DMX Mode", "ok"}}, &seen));
        QTRY_COMPARE_WITH_TIMEOUT(d->property("headingText").toString(), QStringLiteral("Update Complete"), 60000);
        QVERIFY(!uploading());
        QVERIFY(FirmwarePageDriver::press(d, "ok"));
        QCOMPARE(m_boot.files().last().data(), BootBlocks[0].bytes + BootBlocks[1].bytes);
    }

    // A version only in the cloud offers its download; the button asks the cloud
    // download object for the version's package, and waits while a sync runs.
    void downloadPromptAsksForThePackage()
    {
        select("Zeta", "Wash", "3.0");
        QObject *d = prop("downloadDialog");
        QTRY_VERIFY(d->property("visible").toBool());
        QCOMPARE(d->property("messageText").toString(), QStringLiteral("Firmware not downloaded from cloud"));
        QQuickItem *content = d->property("contentItem").value<QQuickItem *>();
        const QString label = d->property("downloadText").toString();
        m_cfg->setProperty("isCloudSyncing", true);
        QQuickItem *button = FirmwarePageDriver::buttonIn(content, label);
        QVERIFY(button);
        QVERIFY(!button->isEnabled());
        m_cfg->setProperty("isCloudSyncing", false);
        QVERIFY(FirmwarePageDriver::click(button));
        QCOMPARE(m_cloud->downloads, QStringList{"Zeta_Wash_3.0.TovrekFirmware"});
        QVERIFY(!item("fwUpdateDmxButton")->isEnabled());
        select("Rho", "Spot", "2.1.7");
        QTRY_VERIFY(!d->property("visible").toBool());
    }

    // The pictures of the selected version come from the selection table's GDTF
    // library, follow the selection and a later read of the library, and cycle.
    void picturesFollowTheSelectionAndCycle()
    {
        QQuickItem *view = item("fwPictureView");
        select("Rho", "Spot", "2.1.7");
        QCOMPARE(m_page->property("pictures").toStringList(), QStringList());
        QCOMPARE(view->property("count").toInt(), 0);

        // read after the selection: the page asks again on its own
        m_gdtf->unzipAndReparseGdtf(GdtfLibrary::userFolder());
        const QString converted = GdtfLibrary::convertedFolder();
        const QStringList both{QUrl::fromLocalFile(converted + "/Maker@Spot@1/thumbnail.png").toString(),
                               QUrl::fromLocalFile(converted + "/Maker@Wash@1/thumbnail.png").toString()};
        QTRY_COMPARE_WITH_TIMEOUT(m_page->property("pictures").toStringList(), both, 20000);
        QTRY_COMPARE(view->property("count").toInt(), 2);

        QCOMPARE(m_page->property("pictureInterval").toInt(), 5000);
        QCOMPARE(view->property("currentIndex").toInt(), 0);
        m_page->setProperty("pictureInterval", 50);
        QTRY_COMPARE(view->property("currentIndex").toInt(), 1);
        QTRY_COMPARE(view->property("currentIndex").toInt(), 0); // back to the first

        select("Boot", "Beam", "1.0"); // a model without a description
        QCOMPARE(m_page->property("pictures").toStringList(), QStringList());
        QTRY_COMPARE(view->property("count").toInt(), 0);
        select("Rho", "Spot", "2.1.7");
        QCOMPARE(m_page->property("pictures").toStringList(), both);
        m_page->setProperty("pictureInterval", 5000);
    }
};

} // namespace tst_FirmwarePageLive

using tst_FirmwarePageLive::TestFirmwarePageLive;
QTEST_MAIN(TestFirmwarePageLive)
#include "tst_FirmwarePageLive.moc"
