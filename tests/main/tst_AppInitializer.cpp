#include <QtTest>

#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWidget>
#include <QScreen>
#include <QSettings>
#include <QWindow>

#include "rdm/records/ETH_Packet.h"
#include "rdm/transport/Fixture_ConnectionType.h"
#include "main/AppInitializer.h"
#include "main/Controller.h"
#include "main/LibrarySnapshot.h"
#include "main/ProgramComposition.h"
#include "cloud/Downloader.h"
#include "main/WindowResizeBorder.h"
#include "library/ParseXML.h"
#include "library/PartsFinderController.h"
#include "utility/Enums.h"

using USHORT = quint16;
using UCHAR = quint8;
using ULONG = quint32;

// Sends the registered value types through a queued connection to another thread.
class MetatypeSender : public QObject
{
    Q_OBJECT
signals:
    void sent(Fixture_ConnectionType type, ETH_Packet eth, USHORT a, UCHAR b, ULONG c);
};

class MetatypeReceiver : public QObject
{
    Q_OBJECT
public:
    Fixture_ConnectionType type = USB_CABLE;
    ETH_Packet eth;
    quint32 sum = 0;
    QThread *thread = nullptr;
public slots:
    void got(Fixture_ConnectionType t, ETH_Packet e, USHORT a, UCHAR b, ULONG c)
    {
        type = t;
        eth = e;
        sum = a + b + c;
        thread = QThread::currentThread();
    }
};

class TestAppInitializer : public QObject
{
    Q_OBJECT

    QQmlApplicationEngine *m_engine = nullptr;
    AppInitializer *m_initializer = nullptr;

    QString stripProgramData(const QString &root, const QString &path) const
    {
        return path.mid(root.size());
    }

    // A data folder of its own for one test: "ProgramData" names a fresh folder until
    // this goes. `base` is the program's folder below it.
    struct OwnProgramData
    {
        QTemporaryDir folder;
        const QByteArray previous = qgetenv("ProgramData");
        const QString base = folder.path() + QStringLiteral("/Tovrek/Orbanis");
        OwnProgramData() { qputenv("ProgramData", folder.path().toUtf8()); }
        ~OwnProgramData() { qputenv("ProgramData", previous); }
        OwnProgramData(const OwnProgramData &) = delete;
        OwnProgramData &operator=(const OwnProgramData &) = delete;
    };

private slots:
    void initTestCase()
    {
        m_engine = new QQmlApplicationEngine(this);
        m_initializer = new AppInitializer(qobject_cast<QGuiApplication *>(QCoreApplication::instance()),
                                           m_engine, [] { return true; });
        m_initializer->registerQmlTypes();
    }

    void cleanupTestCase()
    {
        delete m_initializer;
    }

    void scaleFactor_data()
    {
        QTest::addColumn<double>("dpi");
        QTest::addColumn<double>("factor");
        QTest::newRow("96") << 96.0 << 1.0;
        QTest::newRow("120") << 120.0 << 1.25;
        QTest::newRow("144") << 144.0 << 1.5;
        QTest::newRow("not truncated") << 100.0 << 100.0 / 96.0;
    }
    void scaleFactor()
    {
        QFETCH(double, dpi);
        QFETCH(double, factor);
        QCOMPARE(AppInitializer::scaleFactor(dpi), factor);
    }

    void scaleFactorsOfThePrimaryScreen()
    {
        QScreen *screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        QCOMPARE(m_initializer->screenDpiX(), screen->logicalDotsPerInchX() / 96.0);
        QCOMPARE(m_initializer->screenDpiY(), screen->logicalDotsPerInchY() / 96.0);
        QVERIFY(m_initializer->isAdminMode());
    }

    void distanceFieldEnvironment()
    {
        m_initializer->setDistanceFieldEnvironment();
        QCOMPARE(qgetenv("QT_DISTANCEFIELD_DEFAULT_BASEFONTSIZE"), QByteArray("64"));
        QCOMPARE(qgetenv("QT_DISTANCEFIELD_DEFAULT_SCALE"), QByteArray("16"));
        QCOMPARE(qgetenv("QT_DISTANCEFIELD_DEFAULT_RADIUS"), QByteArray("80"));
    }

    void dataFolderTree()
    {
        OwnProgramData programData;
        QVERIFY(programData.folder.isValid());

        m_initializer->createAppDataFolder();
        const QString &base = programData.base;
        const QStringList expected = {
            "/cloud", "/Tovrek_Firmwares", "/Tovrek_Fixtures", "/Tovrek_PartsFinders", "/Files",
            "/Package/Tovrek_Firmwares", "/Package/Tovrek_Fixtures", "/Package/Tovrek_PartsFinders",
            "/Tovrek_GDTFs/User", "/Tovrek_GDTFs/Share",
        };
        QStringList made;
        for (const QString &path : AppInitializer::appDataFolders()) {
            QVERIFY2(path.startsWith(base), qPrintable(path));
            made << path.mid(base.size());
            QVERIFY2(QFileInfo(path).isDir(), qPrintable(path));
        }
        QCOMPARE(made, expected);

        // A second start finds everything in place and says nothing.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        m_initializer->createAppDataFolder();
    }

    // The process ended during a snapshot import's swap, with the library's index
    // part set aside and the new one not yet in: the start puts the old part back
    // rather than making an empty one (which would leave every package unlisted).
    void startAfterAnInterruptedImportFindsTheOldLibrary()
    {
        OwnProgramData programData;
        const QString &base = programData.base;
        auto put = [](const QString &path, const QByteArray &bytes) {
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile file(path);
            return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
        };
        QVERIFY(put(base + "/cloud.snapshot-retired/FirmwareEntries.json", "old index"));
        QVERIFY(put(base + "/cloud.snapshot-incoming/FirmwareEntries.json", "new index"));
        QVERIFY(put(base + "/Tovrek_Firmwares/S/F/1.0/S_F_1.0.TovrekFirmware", "old package"));
        QVERIFY(put(base + "/Tovrek_Firmwares.snapshot-incoming/S/F/2.0/S_F_2.0.TovrekFirmware", "new package"));

        m_initializer->createAppDataFolder();
        QFile index(base + "/cloud/FirmwareEntries.json");
        QVERIFY(index.open(QIODevice::ReadOnly));
        QCOMPARE(index.readAll(), QByteArray("old index"));
        QVERIFY(QFileInfo::exists(base + "/Tovrek_Firmwares/S/F/1.0/S_F_1.0.TovrekFirmware"));
        QVERIFY(!QFileInfo::exists(base + "/Tovrek_Firmwares/S/F/2.0/S_F_2.0.TovrekFirmware"));
        const QStringList left = QDir(base).entryList({QStringLiteral("*.snapshot-*")}, QDir::AllEntries | QDir::Hidden);
        QCOMPARE(left, QStringList());
    }

    void dataFolderThatCannotBeMadeIsReportedAndSkipped()
    {
        OwnProgramData programData;
        const QString &base = programData.base;
        QVERIFY(QDir().mkpath(base));
        QFile blocker(base + QStringLiteral("/Files"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^Failed to create path: .*/Tovrek/Orbanis/Files\"?$")));
        m_initializer->createAppDataFolder();
        QVERIFY(QFileInfo(base + QStringLiteral("/Package/Tovrek_Firmwares")).isDir());
        QVERIFY(QFileInfo(base + QStringLiteral("/Tovrek_GDTFs/Share")).isDir());
    }

    // A snapshot import builds every new library part beside the live one, then swaps
    // them in one by one (live -> retired, incoming -> live). Each row leaves the
    // folders as a process killed after that many renames does; the next start must
    // give one whole library: the old one while the swap was unfinished, the new one
    // once every part was in.
    void startSettlesAnInterruptedSnapshotImport_data()
    {
        QTest::addColumn<int>("renamesDone");
        const int renames = int(LibrarySnapshot::steps().size()) * 2;
        for (int done = 0; done <= renames; ++done)
            QTest::addRow("killed after %d of %d renames", done, renames) << done;
    }
    void startSettlesAnInterruptedSnapshotImport()
    {
        QFETCH(int, renamesDone);
        QTemporaryDir programData;
        const QByteArray previous = qgetenv("ProgramData");
        qputenv("ProgramData", programData.path().toUtf8());
        auto restore = qScopeGuard([&] { qputenv("ProgramData", previous); });

        const QString base = programData.path() + QStringLiteral("/Tovrek/Orbanis/");
        auto write = [](const QString &path, const QByteArray &bytes) {
            QDir().mkpath(QFileInfo(path).path());
            QFile file(path);
            return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
        };
        for (const LibrarySnapshot::Step &step : LibrarySnapshot::steps()) {
            const QString live = base + QLatin1String(step.subTree);
            QVERIFY(write(live + "/part.bin", "old " + QByteArray(step.subTree)));
            QVERIFY(write(live + ".snapshot-incoming/part.bin", "new " + QByteArray(step.subTree)));
        }
        for (int done = 0; done < renamesDone; ++done) {
            const QString live = base + QLatin1String(LibrarySnapshot::steps().at(done / 2).subTree);
            if (done % 2 == 0)
                QVERIFY(QDir().rename(live, live + ".snapshot-retired"));
            else
                QVERIFY(QDir().rename(live + ".snapshot-incoming", live));
        }

        m_initializer->createAppDataFolder();

        const bool swapped = renamesDone == int(LibrarySnapshot::steps().size()) * 2;
        for (const LibrarySnapshot::Step &step : LibrarySnapshot::steps()) {
            const QString live = base + QLatin1String(step.subTree);
            QFile part(live + "/part.bin");
            QVERIFY2(part.open(QIODevice::ReadOnly), step.subTree);
            QCOMPARE(part.readAll(), (swapped ? "new " : "old ") + QByteArray(step.subTree));
            const QStringList beside = QDir(QFileInfo(live).path()).entryList({"*.snapshot-*"}, QDir::AllEntries | QDir::Hidden);
            QVERIFY2(beside.isEmpty(), qPrintable(beside.join(", ")));
        }
    }

    void lastCloudSyncWrittenWhenMissing()
    {
        QSettings settings(QStringLiteral("Pellam"), QStringLiteral("Kordane"));
        settings.remove(QStringLiteral("Data/LastCloudSync"));
        settings.sync();
        AppInitializer::ensureLastCloudSync();
        settings.sync();
        QCOMPARE(settings.value(QStringLiteral("Data/LastCloudSync")).toString(), QStringLiteral("No Sync Data"));
    }

    void lastCloudSyncKeptWhenPresent()
    {
        const QString stored = QStringLiteral("12/12/2026 02:14:07");
        {
            QSettings settings(QStringLiteral("Pellam"), QStringLiteral("Kordane"));
            settings.setValue(QStringLiteral("Data/LastCloudSync"), stored);
        }
        AppInitializer::ensureLastCloudSync();
        QSettings settings(QStringLiteral("Pellam"), QStringLiteral("Kordane"));
        QCOMPARE(settings.value(QStringLiteral("Data/LastCloudSync")).toString(), stored);
    }

    void syncModeBranch_data()
    {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<bool>("mainWindowAtOnce");
        QTest::addColumn<QStringList>("asked");
        const QString fw = QStringLiteral("firmwarefiles_SyncMode");
        const QString pf = QStringLiteral("partsfinderfiles_SyncMode");
        QTest::newRow("both") << QStringList{fw, pf} << true << QStringList{fw, pf};
        QTest::newRow("firmware only") << QStringList{fw} << false << QStringList{fw, pf};
        // The parts-finder key is not even asked for when the firmware key is missing.
        QTest::newRow("parts finder only") << QStringList{pf} << false << QStringList{fw};
        QTest::newRow("none") << QStringList{} << false << QStringList{fw};
    }
    void syncModeBranch()
    {
        QFETCH(QStringList, present);
        QFETCH(bool, mainWindowAtOnce);
        QFETCH(QStringList, asked);
        QStringList seen;
        const bool result = AppInitializer::hasBothSyncModes([&](const QString &key) {
            seen << key;
            return present.contains(key);
        });
        QCOMPARE(result, mainWindowAtOnce);
        QCOMPARE(seen, asked);
    }

    void enumsReachableByBothNames()
    {
        QQmlComponent component(m_engine);
        component.setData("import QtQml\n"
                          "import Main.PageNames 1.0\n"
                          "QtObject {\n"
                          "  property int adminTfm: PageNames.ADMIN_TFM\n"
                          "  property int none: PopupName.NONE\n"
                          "  property int viaPopupName: PopupName.PARTS_FINDER\n"
                          "  property int viaPageNames: PageNames.CONNECTION_SETTINGS\n"
                          "}\n",
                          QUrl(QStringLiteral("qrc:/enums.qml")));
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        QCOMPARE(object->property("adminTfm").toInt(), 10);
        QCOMPARE(object->property("none").toInt(), 1);
        QCOMPARE(object->property("viaPopupName").toInt(), 5);
        QCOMPARE(object->property("viaPageNames").toInt(), 0);
    }

    // The modules the page frame imports besides the enum carriers: the package
    // state and the two QML-file singletons from the resources.
    void frameModulesResolve()
    {
        QQmlComponent component(m_engine);
        component.setData("import QtQml\n"
                          "import FileSource 1.0\n"
                          "import Quarvo.theme 1.0\n"
                          "import Quarvo.screenid 1.0\n"
                          "QtObject {\n"
                          "  property int downloaded: Enums.DOWNLOADED\n"
                          "  property int none: Enums.NONE\n"
                          "  property int rdm: ScreenIds.rdm\n"
                          "  property bool themeHasMode: typeof ThemeHandler.isDarkMode === \"boolean\"\n"
                          "}\n",
                          QUrl(QStringLiteral("qrc:/modules.qml")));
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        QCOMPARE(object->property("downloaded").toInt(), 2);
        QCOMPARE(object->property("none").toInt(), 4);
        QCOMPARE(object->property("rdm").toInt(), 2);
        QVERIFY(object->property("themeHasMode").toBool());
    }

    // The two sync modes share key names with different values (MANUAL is 2 for the
    // firmware list, 1 for the parts-finder list): QML reaches each through its enum's
    // name, and a bare key, which could stand for only one of them, is not offered.
    void syncModesReachableWithoutClash()
    {
        QQmlComponent component(m_engine);
        component.setData("import QtQml\n"
                          "import FileSource 1.0\n"
                          "QtObject {\n"
                          "  property var values: [Enums.CloudSyncMode.AUTO_DOWNLOAD_ALL,\n"
                          "    Enums.CloudSyncMode.AUTO_DOWNLOAD_LATEST, Enums.CloudSyncMode.MANUAL,\n"
                          "    Enums.PfCloudSyncMode.AUTO_DOWNLOAD_ALL, Enums.PfCloudSyncMode.MANUAL, Enums.NONE]\n"
                          "  property var bare: [typeof Enums.MANUAL, typeof Enums.AUTO_DOWNLOAD_LATEST]\n"
                          "}\n",
                          QUrl(QStringLiteral("qrc:/syncmodes.qml")));
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        const QVariantList values = object->property("values").toList();
        QCOMPARE(values, (QVariantList{int(Enums::CloudSyncMode::AUTO_DOWNLOAD_ALL),
                                       int(Enums::CloudSyncMode::AUTO_DOWNLOAD_LATEST),
                                       int(Enums::CloudSyncMode::MANUAL),
                                       int(Enums::PfCloudSyncMode::AUTO_DOWNLOAD_ALL),
                                       int(Enums::PfCloudSyncMode::MANUAL), int(Enums::NONE)}));
        // the stored numbers stay what they were
        QCOMPARE(values.mid(0, 5), (QVariantList{0, 1, 2, 0, 1}));
        QCOMPARE(object->property("bare").toStringList(), (QStringList{"undefined", "undefined"}));
    }

    void enumCarrierIsNotCreatable()
    {
        QQmlComponent component(m_engine);
        component.setData("import QtQml\n"
                          "import Main.PageNames 1.0\n"
                          "PageNames {}\n",
                          QUrl(QStringLiteral("qrc:/uncreatable.qml")));
        std::unique_ptr<QObject> object(component.isReady() ? component.create() : nullptr);
        QVERIFY(!object);
        QVERIFY2(component.errorString().contains(QStringLiteral("Not creatable as it is an enum type")),
                 qPrintable(component.errorString()));
    }

    void metatypesCrossAQueuedConnection()
    {
        QCOMPARE(QMetaType::fromName("USHORT"), QMetaType::fromType<quint16>());
        QCOMPARE(QMetaType::fromName("UCHAR"), QMetaType::fromType<quint8>());
        QCOMPARE(QMetaType::fromName("ULONG"), QMetaType::fromType<quint32>());
        QCOMPARE(QMetaType::fromName("ETH_Packet"), QMetaType::fromType<ETH_Packet>());
        QCOMPARE(QMetaType::fromName("Fixture_ConnectionType"), QMetaType::fromType<Fixture_ConnectionType>());

        QThread worker;
        MetatypeReceiver receiver;
        receiver.moveToThread(&worker);
        worker.start();
        auto stop = qScopeGuard([&] {
            worker.quit();
            worker.wait();
        });
        MetatypeSender sender;
        // Connected by signature text, as QML and string connections look types up by name.
        QVERIFY(connect(&sender, SIGNAL(sent(Fixture_ConnectionType, ETH_Packet, USHORT, UCHAR, ULONG)),
                        &receiver, SLOT(got(Fixture_ConnectionType, ETH_Packet, USHORT, UCHAR, ULONG)),
                        Qt::QueuedConnection));
        ETH_Packet eth;
        eth.MAC = 0x0012345678ab;
        eth.universe = 3;
        eth.UIDs = {0x7ff400000001LL, 0x7ff400000002LL};
        eth.longName = QStringLiteral("Node A");
        eth.IP = QStringLiteral("2.0.0.10");
        emit sender.sent(ETHERNET_ARTNET, eth, 60000, 200, 4000000000u);
        QTRY_VERIFY_WITH_TIMEOUT(receiver.thread == &worker, 5000);
        QCOMPARE(receiver.type, ETHERNET_ARTNET);
        QCOMPARE(receiver.eth, eth);
        QCOMPARE(receiver.sum, 60000u + 200u + 4000000000u);
    }

    void splashWindow()
    {
        std::unique_ptr<QQuickWidget> splash(m_initializer->createSplashScreen(
            QStringLiteral(ORBANIS_SOURCE_DIR "/tests/main/qml/splashscreen.qml"), this));
        QVERIFY(splash->isVisible());
        QCOMPARE(splash->status(), QQuickWidget::Ready);
        QVERIFY(splash->windowFlags().testFlag(Qt::FramelessWindowHint));
        QCOMPARE(splash->windowModality(), Qt::ApplicationModal);
        QCOMPARE(splash->rootContext()->contextProperty("BuildVersion").toString(), QStringLiteral("2.2.2"));
        QCOMPARE(splash->rootContext()->contextProperty("utils").value<QObject *>(), this);
        QCOMPARE(splash->rootObject()->width(), 420 * m_initializer->screenDpiX());
        QVERIFY(splash->engine()->importPathList().contains(QStringLiteral("qrc:/qml")));
    }

    void contextPropertiesInOrder()
    {
        QQuickWidget splash;
        QObject utils;
        // Nothing listens at the endpoint: no request of this test leaves the machine.
        const ProgramComposition objects =
            ProgramComposition::compose(CloudEndpoint::injected(QUrl(QStringLiteral("http://127.0.0.1:9/none"))));
        m_initializer->setContextProperties(m_engine->rootContext(), objects, &splash, &utils);
        const QList<QQmlContext::PropertyPair> properties = m_initializer->contextProperties(objects, &splash, &utils);
        QStringList names;
        for (const auto &property : properties)
            names << property.name;
        // The properties of this build, in the order of the full list they belong to.
        const QStringList fullOrder = {
            "screenDpiX", "screenDpiY", "splashscreen", "Settings", "Controller", "PF_Controller",
            "syncWithCloud", "FwFilehandler", "TfFilehandler", "pfFilehandler", "XMLParse", "DfuModel",
            "RDM_ControllerObj", "RDM_ParameterVM", "RDM_ConfigureObj", "RDM_DiscoveryObj", "utils",
            "initialUrl", "BuildVersion", "TovrekLogger", "IsAdminMode",
        };
        QStringList inFullOrder;
        for (const QString &name : fullOrder) {
            if (names.contains(name))
                inFullOrder << name;
        }
        QCOMPARE(names, inFullOrder);
        for (const char *required : {"screenDpiX", "screenDpiY", "splashscreen", "Controller", "PF_Controller",
                                     "TfFilehandler", "pfFilehandler", "XMLParse", "utils", "initialUrl",
                                     "BuildVersion", "IsAdminMode"})
            QVERIFY2(names.contains(QLatin1String(required)), required);

        QQmlContext *root = m_engine->rootContext();
        QCOMPARE(root->contextProperty("Controller").value<QObject *>(), Controller::getInstance());
        QCOMPARE(root->contextProperty("PF_Controller").value<QObject *>(), PartsFinderController::getInstance());
        QCOMPARE(root->contextProperty("syncWithCloud").value<QObject *>(), objects.downloader);
        QCOMPARE(objects.controller->downloader(), objects.downloader);
        QCOMPARE(root->contextProperty("splashscreen").value<QObject *>(), &splash);
        QCOMPARE(root->contextProperty("utils").value<QObject *>(), &utils);
        QCOMPARE(root->contextProperty("BuildVersion").toString(), QStringLiteral("2.2.2"));
        QCOMPARE(root->contextProperty("IsAdminMode").toBool(), true);
        QCOMPARE(root->contextProperty("screenDpiX").toDouble(), m_initializer->screenDpiX());
        auto *parser = qobject_cast<ParseXML *>(root->contextProperty("XMLParse").value<QObject *>());
        QVERIFY(parser);
        // One package descriptor reader for the whole run.
        QCOMPARE(properties.at(names.indexOf("XMLParse")).value.value<QObject *>(), parser);
        QVERIFY(root->contextProperty("initialUrl").toUrl().isValid());

        QSettings settings(QStringLiteral("Pellam"), QStringLiteral("Kordane"));
        QVERIFY(settings.contains(QStringLiteral("Data/LastCloudSync")));
    }

    void resizeBordersOfTheFramelessWindow()
    {
        QWindow window;
        window.resize(800, 600);
        AppInitializer::applyNativeWindowStyle(nullptr, &window);
        QVERIFY(window.flags().testFlag(Qt::FramelessWindowHint));
        auto *border = window.findChild<WindowResizeBorder *>();
        QVERIFY(border);
        QCOMPARE(border->edgesAt(QPointF(3, 3)), Qt::TopEdge | Qt::LeftEdge);
        QCOMPARE(border->edgesAt(QPointF(400, 599)), Qt::BottomEdge);
        QCOMPARE(border->edgesAt(QPointF(400, 300)), Qt::Edges());
        window.setWindowStates(Qt::WindowMaximized);
        QCOMPARE(border->edgesAt(QPointF(3, 3)), Qt::Edges());
    }
};

QTEST_MAIN(TestAppInitializer)
#include "tst_AppInitializer.moc"
