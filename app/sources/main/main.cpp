#include <QApplication>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWidget>
#include <QQuickWindow>

#include <cstdio>
#include <unistd.h>

#include "AppInitializer.h"
#include "LogMacros.h"
#include "NativeEventFilter.h"
#include "SingleInstanceGuard.h"
#include "WindowSnapshot.h"
#include "utility/QVSettings.h"
#include "utility/Utils.h"
#include "utility/WindowsLogger.h"

namespace MainDetail {

// Configures logging through the application logger: rotating file under the data
// folder, the stored level, the QML logging module on the engine.
void initializeLogging(QQmlApplicationEngine &engine)
{
    WindowsLogger::instance()->initializeLogging(&engine);
}

// Sets the logging level to Off; every message written so far is already flushed.
void stopLogging()
{
    Logger::instance()->setLevel(LoggerLevel::Off);
}

// Administrator rights here: effective uid 0, or CAP_NET_ADMIN (bit 12) in the
// effective capability set, which is what changing the adapter's address needs.
bool isRunningAsAdmin()
{
    if (::geteuid() == 0)
        return true;
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("CapEff:")) {
            bool ok = false;
            const qulonglong effective = line.mid(7).trimmed().toULongLong(&ok, 16);
            return ok && (effective & (1ULL << 12));
        }
    }
    return false;
}

// Loads the main window; a picture of it is saved when the environment asks for one.
void showMainWindow(QQmlApplicationEngine &engine, NativeEventFilter *filter, QWidget *splash)
{
    if (QWindow *window = AppInitializer::loadMainWindow(&engine, filter))
        WindowSnapshot::armFromEnvironment(qobject_cast<QQuickWindow *>(window), splash);
}

bool syncModesChosen()
{
    QVSettings settings;
    return AppInitializer::hasBothSyncModes(
        [&settings](const QString &key) { return settings.contains(key); });
}

// Ends the process without running the exit handlers: worker threads of the service
// singletons may still run, and destroying a running QThread (or a widget after the
// application object) would abort or crash the shut-down. The log files are flushed on
// every message; the guard is released so that the next start finds no segment.
[[noreturn]] void endProcess(SingleInstanceGuard &guard, int code)
{
    guard.release();
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(code);
}

} // namespace MainDetail

int main(int argc, char *argv[])
{
    SingleInstanceGuard guard(QStringLiteral("com.pellam.orbanis"));
    if (!guard.tryToRun()) {
        guard.release();
        return 0;
    }

    int result = 0;
    {
        QApplication app(argc, argv);
        QCoreApplication::setOrganizationName(QStringLiteral("Tovrek"));
        QCoreApplication::setOrganizationDomain(QStringLiteral("Orbanis"));

        QQmlApplicationEngine engine;
        MainDetail::initializeLogging(engine);

        AppInitializer initializer(&app, &engine, &MainDetail::isRunningAsAdmin);
        initializer.setDistanceFieldEnvironment();
        QQuickStyle::setStyle(QStringLiteral("Fusion"));
        initializer.registerQmlTypes();
        initializer.createAppDataFolder();

        auto *filter = new NativeEventFilter();
        app.installNativeEventFilter(filter);

        QObject::connect(
            &engine, &QQmlApplicationEngine::objectCreationFailed, &app,
            [] { QCoreApplication::exit(-1); }, Qt::QueuedConnection);
        engine.addImportPath(QStringLiteral("qrc:/qml"));

        auto *utils = new Utils(engine.rootContext());

        QQuickWidget *splash = initializer.createSplashScreen(AppInitializer::splashQmlPath(), utils);
        initializer.setContextProperties(engine.rootContext(), splash, utils);

        if (MainDetail::syncModesChosen()) {
            MainDetail::showMainWindow(engine, filter, splash);
        } else {
            // First start: the user picks the two sync modes, then the main window loads.
            QObject::connect(utils, &Utils::initialCloudSyncDialogClosed, &engine,
                             [&engine, filter, splash] { MainDetail::showMainWindow(engine, filter, splash); },
                             Qt::SingleShotConnection);
            utils->showInitialCloudSyncDialog();
        }

        QObject::connect(&app, &QGuiApplication::lastWindowClosed, &app, [&guard] {
            qWarning("Application is closing (last window closed).");
            MainDetail::stopLogging();
            MainDetail::endProcess(guard, 0);
        }, Qt::DirectConnection);

        splash->raise();
        result = app.exec();

        app.removeNativeEventFilter(filter);
        delete filter;
    }
    // The event loop ended without the last window closing (a failed root object gives
    // -1, which the parent process sees as 255).
    MainDetail::endProcess(guard, result);
}
