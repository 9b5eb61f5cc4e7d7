#include "main/AppInitializer.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlEngine>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QScreen>
#include <QSettings>
#include <QtQml>

#include "main/Controller.h"
#include "main/LibrarySnapshot.h"
#include "main/ProgramComposition.h"
#include "LogMacros.h"
#include "utility/Main_PageNames.h"
#include "main/NativeEventFilter.h"
#include "rdm/records/ETH_Packet.h"
#include "rdm/transport/Fixture_ConnectionType.h"
#include "main/WindowResizeBorder.h"
#include "platform/ProgramDataPath.h"
#include "hub/RDM_Configuration.h"
#include "rdm/table/RDM_ParametersVM.h"
#include "rdm/table/RDM_Table_Parameters.h"
#include "hub/RDM_Controller.h"
#include "rdm/discovery/RDM_Discovery_Thread.h"
#include "hub/RDM_MetaTypes.h"
#include "communication/ConnectionSettings.h"
#include "communication/DfuModel.h"
#include "communication/InterfacesTypes.h"
#include "cloud/Downloader.h"
#include "cloud/FWcloudHandler.h"
#include "cloud/PFcloudHandler.h"
#include "cloud/TFcloudHandler.h"
#include "library/models/CloudFixtureModel.h"
#include "library/models/CloudPfCmponentModel.h"
#include "library/models/CloudPfProductModel.h"
#include "library/models/CloudPfRangeModel.h"
#include "library/models/CloudSeriesModel.h"
#include "library/models/CloudTFFixtureModel.h"
#include "library/models/CloudTFSeriesModel.h"
#include "library/models/CloudTFVersionModel.h"
#include "library/models/CloudVersionModel.h"
#include "library/models/FWFixtureModel.h"
#include "library/models/FWSeriesModel.h"
#include "library/models/FWVersionModel.h"
#include "library/models/PfComponentModel.h"
#include "library/models/PfProductModel.h"
#include "library/models/PfRangeModel.h"
#include "library/FwFilehandler.h"
#include "library/FixToken.h"
#include "library/FwToken.h"
#include "library/PfToken.h"
#include "library/Range.h"
#include "library/Series.h"
#include "library/LatestVersion.h"
#include "utility/QVSettings.h"
#include "utility/Utils.h"
#include "utility/WindowsLogger.h"
#include "library/ParseXML.h"
#include "library/PartsFinderController.h"
#include "utility/Enums.h"
#include "library/PfFileHandler.h"
#include "library/TfFilehandler.h"
// Template window
#include "templates/RDM_TemplateCreateEdit.h"

namespace AppInitializerDetail {
const char *const NotCreatableEnum = "Not creatable as it is an enum type";
const char *const MakerWebSite = "www.tovrek.com";

// A QML-file singleton is registered only when its file is among the resources.
void registerSingletonFile(const QString &resourcePath, const char *uri, const char *name)
{
    if (QFile::exists(QLatin1Char(':') + resourcePath))
        qmlRegisterSingletonType(QUrl(QStringLiteral("qrc:") + resourcePath), uri, 1, 0, name);
}
} // namespace AppInitializerDetail

AppInitializer::AppInitializer(QGuiApplication *app, QQmlApplicationEngine *engine,
                               const std::function<bool()> &adminCheck)
    : m_app(app), m_engine(engine)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (screen) {
        m_screenDpiX = scaleFactor(screen->logicalDotsPerInchX());
        m_screenDpiY = scaleFactor(screen->logicalDotsPerInchY());
        LOG_INFO("DPI : ", screen->logicalDotsPerInch());
        LOG_INFO("devicePixelRatio : ", screen->devicePixelRatio());
        LOG_INFO("geometry : ", screen->geometry());
    }
    LOG_INFO("APP Linked With Production Cloud");
    m_isAdminMode = adminCheck ? adminCheck() : false;
    LOG_INFO("Is App running in admin mode :", m_isAdminMode);
}

double AppInitializer::scaleFactor(double logicalDpi)
{
    return logicalDpi / 96.0;
}

void AppInitializer::setDistanceFieldEnvironment()
{
    qputenv("QT_DISTANCEFIELD_DEFAULT_BASEFONTSIZE", "64");
    qputenv("QT_DISTANCEFIELD_DEFAULT_SCALE", "16");
    qputenv("QT_DISTANCEFIELD_DEFAULT_RADIUS", "80");
}

void AppInitializer::registerQmlTypes()
{
    using namespace AppInitializerDetail;

    // Value metatypes that travel in queued signals and QML values.
    qRegisterMetaType<LatestVersion>("LatestVersion");
    qRegisterMetaType<FwToken>("FwToken");
    qRegisterMetaType<Series>("Series");
    qRegisterMetaType<QList<Series>>("QList<Series>");
    qRegisterMetaType<FixToken>("FixToken");
    qRegisterMetaType<PfToken>("PfToken");
    qRegisterMetaType<Range>("Range");
    qRegisterMetaType<QList<Range>>("QList<Range>");
    RDM_MetaTypes::registerAll();
    qRegisterMetaType<Fixture_ConnectionType>("Fixture_ConnectionType");
    qRegisterMetaType<ETH_Packet>("ETH_Packet");
    qRegisterMetaType<quint16>("USHORT");
    qRegisterMetaType<quint8>("UCHAR");
    qRegisterMetaType<quint32>("ULONG");

    // Creatable types: the module is named after the type.
    qmlRegisterType<QVSettings>("QVSettings", 1, 0, "QVSettings");
    qmlRegisterType<FWSeriesModel>("FWSeriesModel", 1, 0, "FWSeriesModel");
    qmlRegisterType<FWFixtureModel>("FWFixtureModel", 1, 0, "FWFixtureModel");
    qmlRegisterType<FWVersionModel>("FWVersionModel", 1, 0, "FWVersionModel");
    qmlRegisterType<PfRangeModel>("PFRangeModel", 1, 0, "PFRangeModel");
    qmlRegisterType<PfProductModel>("PFProductModel", 1, 0, "PFProductModel");
    qmlRegisterType<PfComponentModel>("PFComponentModel", 1, 0, "PFComponentModel");
    qmlRegisterType<FWcloudHandler>("FWcloudHandler", 1, 0, "FWcloudHandler");
    qmlRegisterType<TFcloudHandler>("TFcloudHandler", 1, 0, "TFcloudHandler");
    qmlRegisterType<PFcloudHandler>("PFcloudHandler", 1, 0, "PFcloudHandler");
    // The administration pages' list models
    qmlRegisterType<CloudSeriesModel>("CloudSeriesModel", 1, 0, "CloudSeriesModel");
    qmlRegisterType<CloudFixtureModel>("CloudFixtureModel", 1, 0, "CloudFixtureModel");
    qmlRegisterType<CloudVersionModel>("CloudVersionModel", 1, 0, "CloudVersionModel");
    qmlRegisterType<CloudTFSeriesModel>("CloudTFSeriesModel", 1, 0, "CloudTFSeriesModel");
    qmlRegisterType<CloudTFFixtureModel>("CloudTFFixtureModel", 1, 0, "CloudTFFixtureModel");
    qmlRegisterType<CloudTFVersionModel>("CloudTFVersionModel", 1, 0, "CloudTFVersionModel");
    qmlRegisterType<CloudPfRangeModel>("CloudPFRangeModel", 1, 0, "CloudPFRangeModel");
    qmlRegisterType<CloudPfProductModel>("CloudPFProductModel", 1, 0, "CloudPFProductModel");
    qmlRegisterType<CloudPfCmponentModel>("CloudPFComponentModel", 1, 0, "CloudPFComponentModel");
    // Template window: one editor per opened window.
    qmlRegisterType<RDM_TemplateCreateEdit>("RDM_TemplateCreateEdit", 1, 0, "RDM_TemplateCreateEdit");

    // Enum carriers.
    qmlRegisterUncreatableType<Main_PageNames>("Main.PageNames", 1, 0, "PageNames",
                                               QString::fromLatin1(NotCreatableEnum));
    qmlRegisterUncreatableType<Main_PageNames>("Main.PageNames", 1, 0, "PopupName",
                                               QString::fromLatin1(NotCreatableEnum));
    qmlRegisterUncreatableType<RDM_Table_Parameters>("RDM_Table_Parameters.Ids", 1, 0, "TableParameters",
                                                     QString::fromLatin1(NotCreatableEnum));
    qmlRegisterUncreatableType<Enums>("FileSource", 1, 0, "Enums", QString::fromLatin1(NotCreatableEnum));
    qmlRegisterUncreatableType<Utils>("USBDriverEnum", 1, 0, "USBDriverEnum",
                                      QStringLiteral("USBDriverEnum is just for referring the Enums in Utils "
                                                     "Class, cannot create an object"));
    qmlRegisterUncreatableMetaObject(InterfacesTypes::staticMetaObject, "IpAssignment", 1, 0, "IpAssignment",
                                     QString::fromLatin1(NotCreatableEnum));

    // QML-file singletons.
    registerSingletonFile(QStringLiteral("/qml/Views/Common/ThemeHandler.qml"), "Quarvo.theme", "ThemeHandler");
    registerSingletonFile(QStringLiteral("/qml/Components/TovrekScreenIDs.qml"), "Quarvo.screenid", "ScreenIds");
}

QStringList AppInitializer::appDataFolders()
{
    const QString firmwares = QStringLiteral("Tovrek_Firmwares");
    const QString fixtures = QStringLiteral("Tovrek_Fixtures");
    const QString partsFinders = QStringLiteral("Tovrek_PartsFinders");
    const QString gdtfs = QStringLiteral("Tovrek_GDTFs");
    // The data folder is looked up afresh for each path.
    return {
        ProgramDataPath::applicationData() + QStringLiteral("/cloud"),
        ProgramDataPath::applicationData() + QLatin1Char('/') + firmwares,
        ProgramDataPath::applicationData() + QLatin1Char('/') + fixtures,
        ProgramDataPath::applicationData() + QLatin1Char('/') + partsFinders,
        ProgramDataPath::applicationData() + QStringLiteral("/Files"),
        ProgramDataPath::applicationData() + QStringLiteral("/Package/") + firmwares,
        ProgramDataPath::applicationData() + QStringLiteral("/Package/") + fixtures,
        ProgramDataPath::applicationData() + QStringLiteral("/Package/") + partsFinders,
        ProgramDataPath::applicationData() + QLatin1Char('/') + gdtfs + QStringLiteral("/User"),
        ProgramDataPath::applicationData() + QLatin1Char('/') + gdtfs + QStringLiteral("/Share"),
    };
}

void AppInitializer::createAppDataFolder()
{
    // A snapshot import that ended with the process is settled before a missing library
    // part would be made anew, empty.
    LibrarySnapshot::recoverInterruptedImport();
    for (const QString &path : appDataFolders()) {
        QDir dir(path);
        if (dir.exists())
            continue;
        if (!dir.mkpath(QStringLiteral(".")))
            qWarning() << "Failed to create path:" << path;
    }
}

QQuickWidget *AppInitializer::createSplashScreen(const QString &qmlPath, QObject *utils)
{
    auto *splash = new QQuickWidget();
    splash->engine()->addImportPath(QStringLiteral("qrc:/qml"));
    QQmlContext *context = splash->rootContext();
    context->setContextProperty(QStringLiteral("utils"), utils);
    context->setContextProperty(QStringLiteral("screenDpiX"), m_screenDpiX);
    context->setContextProperty(QStringLiteral("screenDpiY"), m_screenDpiY);
    context->setContextProperty(QStringLiteral("BuildVersion"), QString::fromLatin1(BuildVersion));
    splash->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    splash->setWindowModality(Qt::ApplicationModal);
    splash->setSource(qmlPath.startsWith(QLatin1String("qrc:")) || qmlPath.contains(QLatin1String("://"))
                          ? QUrl(qmlPath)
                          : QUrl::fromLocalFile(qmlPath));
    splash->show();
    return splash;
}

void AppInitializer::ensureLastCloudSync()
{
    QSettings settings(QStringLiteral("Pellam"), QStringLiteral("Kordane"));
    if (!settings.contains(QStringLiteral("Data/LastCloudSync")))
        settings.setValue(QStringLiteral("Data/LastCloudSync"), QStringLiteral("No Sync Data"));
}

QList<QQmlContext::PropertyPair> AppInitializer::contextProperties(const ProgramComposition &objects,
                                                                   QQuickWidget *splash, QObject *utils)
{
    QList<QQmlContext::PropertyPair> properties;
    auto add = [&properties](const char *name, const QVariant &value) {
        properties.append({QString::fromLatin1(name), value});
    };
    auto object = [](QObject *o) { return QVariant::fromValue(o); };

    add("screenDpiX", m_screenDpiX);
    add("screenDpiY", m_screenDpiY);
    add("splashscreen", object(splash));
    add("Settings", object(objects.settings));
    add("Controller", object(objects.controller));
    add("PF_Controller", object(objects.partsFinder));
    add("syncWithCloud", object(objects.downloader));
    add("FwFilehandler", object(objects.firmwareFiles));
    add("TfFilehandler", object(objects.fixtureFiles));
    add("pfFilehandler", object(objects.partsFinderFiles));
    add("XMLParse", object(objects.xmlParser));
    add("DfuModel", object(objects.dfu));
    add("RDM_ControllerObj", object(objects.rdm));
    add("RDM_ParameterVM", object(objects.rdm->getParameterVM()));
    add("RDM_ConfigureObj", object(objects.rdm->getRDMConfiguration()));
    add("RDM_DiscoveryObj", object(objects.rdm->getDiscoveryThread()));
    add("utils", object(utils));
    add("initialUrl", QUrl::fromUserInput(QString::fromLatin1(AppInitializerDetail::MakerWebSite)));
    add("BuildVersion", QString::fromLatin1(BuildVersion));
    add("TovrekLogger", object(objects.logger));
    add("IsAdminMode", m_isAdminMode);
    return properties;
}

void AppInitializer::setContextProperties(QQmlContext *rootContext, const ProgramComposition &objects,
                                          QQuickWidget *splash, QObject *utils)
{
    for (const QQmlContext::PropertyPair &property : contextProperties(objects, splash, utils))
        rootContext->setContextProperty(property.name, property.value);
}

bool AppInitializer::hasBothSyncModes(const std::function<bool(const QString &)> &contains)
{
    if (!contains(QStringLiteral("firmwarefiles") + QStringLiteral("_SyncMode")))
        return false;
    return contains(QStringLiteral("partsfinderfiles") + QStringLiteral("_SyncMode"));
}

QUrl AppInitializer::mainQmlUrl()
{
    const QString overridePath = qEnvironmentVariable("ORBANIS_MAIN_QML");
    if (!overridePath.isEmpty())
        return QUrl::fromLocalFile(overridePath);
    return QUrl(QStringLiteral("qrc:/qml/main.qml"));
}

QString AppInitializer::splashQmlPath()
{
    const QString overridePath = qEnvironmentVariable("ORBANIS_SPLASH_QML");
    if (!overridePath.isEmpty())
        return overridePath;
    return QStringLiteral("qrc:/qml/splashscreen.qml");
}

QWindow *AppInitializer::loadMainWindow(QQmlApplicationEngine *engine, NativeEventFilter *filter)
{
    engine->load(mainQmlUrl());
    if (engine->rootObjects().isEmpty()) {
        LOG_CRITICAL("Failed to load QML root object.");
        return nullptr;
    }
    auto *window = qobject_cast<QQuickWindow *>(engine->rootObjects().constFirst());
    if (!window)
        return nullptr;
    window->setFlags(Qt::Window);
    window->showMaximized();
    if (filter)
        applyNativeWindowStyle(filter, window);
    return window;
}

void AppInitializer::applyNativeWindowStyle(NativeEventFilter *filter, QWindow *window)
{
    Q_UNUSED(filter)
    // The QML frame draws its own title bar; the window system keeps moving and
    // resizing it through startSystemMove() / startSystemResize().
    window->setFlags(Qt::Window | Qt::FramelessWindowHint);
    new WindowResizeBorder(window);
}
