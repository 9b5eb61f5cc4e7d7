#include <QApplication>
#include <QMessageBox>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWidget>
#include <QQuickWindow>

#include <cstdio>
#include <unistd.h>

#include "main/AppInitializer.h"
#include "main/NativeEventFilter.h"
#include "main/ProgramClose.h"
#include "main/ProgramComposition.h"
#include "main/SingleInstanceGuard.h"
#include "main/WindowSnapshot.h"
#include "communication/NetworkConfigManager.h"
#include "hub/RDM_Configuration.h"
#include "hub/RDM_Controller.h"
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

// A start refused because another instance holds the guard: the user is told, on the
// terminal and in a message box where there is a screen, that the program runs or is
// still closing, instead of the start ending without a trace.
int tellRefusedStart(int argc, char *argv[], const SingleInstanceGuard &guard)
{
    const QString text = guard.refusalText();
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
    QApplication app(argc, argv);
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal"))
        QMessageBox::information(nullptr, QStringLiteral("Orbanis Desktop"), text);
    return 0;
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
        return MainDetail::tellRefusedStart(argc, argv, guard);
    }

    int result = 0;
    {
        QApplication app(argc, argv);
        QCoreApplication::setOrganizationName(QStringLiteral("Tovrek"));
        QCoreApplication::setOrganizationDomain(QStringLiteral("Orbanis"));

        QQmlApplicationEngine engine;
        MainDetail::initializeLogging(engine);

        // The administrator check also records the process-wide flag the network
        // changes read.
        AppInitializer initializer(&app, &engine, &NetworkConfigManager::isRunningAsAdmin);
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
        const ProgramComposition objects = ProgramComposition::compose(CloudEndpoint::production());
        initializer.setContextProperties(engine.rootContext(), objects, splash, utils);

        const bool firstStart = !MainDetail::syncModesChosen();
        if (!firstStart) {
            MainDetail::showMainWindow(engine, filter, splash);
        } else {
            // First start: the user picks the two sync modes, then the main window loads.
            // The splash waits hidden meanwhile: with or without a window manager, nothing
            // may cover the window the user has to answer, and a splash standing still
            // at 0 % would only look like a hang.
            splash->hide();
            QObject::connect(utils, &Utils::initialCloudSyncDialogClosed, &engine,
                             [&engine, filter, splash] {
                                 splash->show();
                                 splash->raise();
                                 MainDetail::showMainWindow(engine, filter, splash);
                             },
                             Qt::SingleShotConnection);
            utils->showInitialCloudSyncDialog();
        }

        QObject::connect(&app, &QGuiApplication::lastWindowClosed, &app, [&guard, &objects] {
            qWarning("Application is closing (last window closed).");
            // A start meanwhile hears that this instance is closing, not that it runs.
            guard.markClosing();
            // Work still running on the fixtures is stopped and reported before the end.
            ProgramClose(objects.controller, objects.rdm ? objects.rdm->getRDMConfiguration() : nullptr,
                         ProgramClose::kDefaultWaitMs, objects.partsFinder, objects.downloader, objects.dfu,
                         objects.gdtfLibrary)
                .finish();
            WindowsLogger::instance()->stopLogging();
            MainDetail::endProcess(guard, 0);
        }, Qt::DirectConnection);

        if (!firstStart)
            splash->raise();
        result = app.exec();

        app.removeNativeEventFilter(filter);
        delete filter;
    }
    // The event loop ended without the last window closing (a failed root object gives
    // -1, which the parent process sees as 255).
    MainDetail::endProcess(guard, result);
}
