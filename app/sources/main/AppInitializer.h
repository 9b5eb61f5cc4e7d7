#pragma once

#include <QList>
#include <QQmlContext>
#include <QString>
#include <QUrl>

#include <functional>

class QGuiApplication;
class QObject;
class QQmlApplicationEngine;
class QQuickWidget;
class QScreen;
class QWindow;
class NativeEventFilter;
class ProgramComposition;

// The start-up steps that run before the GUI event loop: screen scale factors,
// distance-field environment, QML registrations, the data-folder tree, the splash
// window, the context properties, and loading the main window. Held on main's stack;
// borrows the application object and the engine.
class AppInitializer
{
public:
    // adminCheck answers whether the process has administrator rights; it runs once,
    // here, and its answer becomes the context property "IsAdminMode".
    AppInitializer(QGuiApplication *app, QQmlApplicationEngine *engine,
                   const std::function<bool()> &adminCheck);

    void setDistanceFieldEnvironment();
    void registerQmlTypes();
    void createAppDataFolder();
    // Returns the splash widget, already shown. It is never deleted by the program.
    QQuickWidget *createSplashScreen(const QString &qmlPath, QObject *utils);
    void setContextProperties(QQmlContext *rootContext, const ProgramComposition &objects, QQuickWidget *splash,
                              QObject *utils);
    // The context properties in the order they are set: the composed program objects,
    // the splash window and the splash's helper.
    QList<QQmlContext::PropertyPair> contextProperties(const ProgramComposition &objects, QQuickWidget *splash,
                                                       QObject *utils);

    double screenDpiX() const { return m_screenDpiX; }
    double screenDpiY() const { return m_screenDpiY; }
    bool isAdminMode() const { return m_isAdminMode; }

    // Logical DPI / 96 (not truncated).
    static double scaleFactor(double logicalDpi);
    // Both sync modes chosen: "firmwarefiles_SyncMode" and, only when that exists,
    // "partsfinderfiles_SyncMode".
    static bool hasBothSyncModes(const std::function<bool(const QString &)> &contains);
    // The ten folders below the data folder that start-up makes, in order.
    static QStringList appDataFolders();
    // Writes "No Sync Data" under "Data/LastCloudSync" when the key is missing.
    static void ensureLastCloudSync();

    // "qrc:/qml/main.qml", or the file named by ORBANIS_MAIN_QML when that is set.
    static QUrl mainQmlUrl();
    // "qrc:/qml/splashscreen.qml", or the file named by ORBANIS_SPLASH_QML when set.
    static QString splashQmlPath();
    // Loads the main window; null when the QML made no window.
    static QWindow *loadMainWindow(QQmlApplicationEngine *engine, NativeEventFilter *filter);
    // Frameless window with resize borders handed to the window system.
    static void applyNativeWindowStyle(NativeEventFilter *filter, QWindow *window);

    static constexpr const char *BuildVersion = "2.2.2";

private:
    QGuiApplication *m_app;
    QQmlApplicationEngine *m_engine;
    double m_screenDpiX = 1.0;
    double m_screenDpiY = 1.0;
    bool m_isAdminMode = false;
};
