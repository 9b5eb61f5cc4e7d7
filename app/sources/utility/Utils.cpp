#include "Utils.h"

#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickView>
#include <QScreen>
#include <QTextStream>

#include "LogMacros.h"
#include "platform/ApplicationFolder.h"

namespace UtilsDetail {
// The main context's properties the first-start dialog's QML needs, in the
// order they are copied.
const char *const dialogProperties[] = {
    "screenDpiX", "screenDpiY", "syncWithCloud", "utils", "Settings",
    "Controller", "PF_Controller", "RDM_ConfigureObj", "RDM_ControllerObj",
};
const char *const instructionFiles[] = {
    "/Instructions/Firmware Update.md",
    "/Instructions/Stand-Alone.md",
    "/Instructions/Cloud Synchronization.md",
    "/Instructions/Connection Settings.md",
    "/Instructions/Orbanis Cable.md",
    "/Instructions/PartsFinder.md",
};
}

Utils::Utils(QObject *parent)
    : QObject(parent)
{
    fillInstructionPages();
}

Utils::Utils(QQmlContext *rootContext)
    : QObject(nullptr)
    , m_rootContext(rootContext)
{
    fillInstructionPages();
}

Utils::~Utils()
{
    delete m_initialCloudSyncDialog;
}

void Utils::fillInstructionPages()
{
    const QString folder = ApplicationFolder::path();
    m_instructionPages.clear();
    for (const char *file : UtilsDetail::instructionFiles)
        m_instructionPages.append(folder + QLatin1String(file));
}

QSize Utils::initialCloudSyncDialogSize(qreal logicalDpiX, qreal logicalDpiY)
{
    return QSize(int(400 * (logicalDpiX / 96.0)), int(250 * (logicalDpiY / 96.0)));
}

QUrl Utils::fromUserInput(const QString &text) const
{
    if (text.isEmpty())
        return QUrl(QStringLiteral("about:blank"));
    const QUrl url = QUrl::fromUserInput(text, QString(), QUrl::DefaultResolution);
    return url.isValid() ? url : QUrl(QStringLiteral("about:blank"));
}

void Utils::openUrl(const QString &text)
{
    if (text.isEmpty()) {
        QDesktopServices::openUrl(QUrl(QStringLiteral("about:blank")));
        return;
    }
    const QUrl url(text, QUrl::TolerantMode);
    if (!url.isValid() || url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0
        || url.host().isEmpty()) {
        LOG_WARN("Refused to open a URL that is not https:", text);
        return;
    }
    QDesktopServices::openUrl(url);
}

QString Utils::releaseNotesDisplay() const
{
    QFile file(ApplicationFolder::path() + QStringLiteral("/ReleaseNotes/ReleaseNotes.md"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QStringLiteral("Error reading release notes ") + file.fileName() + QStringLiteral("\n")
            + file.errorString();
    QTextStream stream(&file);
    return stream.readAll();
}

void Utils::setInstructionPage(int pageNumber)
{
    LOG_FUNCTION();
    if (pageNumber < 0 || pageNumber >= m_instructionPages.size()) {
        m_instructionText = QStringLiteral("Error setting instruction file ") + QString::number(pageNumber)
            + QStringLiteral(" : ") + QString::number(m_instructionPages.size());
        emit instructionTextChanged();
        return;
    }
    QFile file(m_instructionPages.at(pageNumber));
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream stream(&file);
        m_instructionText = stream.readAll() + QStringLiteral("\n");
        file.close();
    } else {
        m_instructionText = QStringLiteral("Error reading instruction ") + file.fileName() + QStringLiteral("\n")
            + file.errorString();
    }
    emit instructionTextChanged();
}

void Utils::setSplashProgress(int percent)
{
    if (percent == m_splashPercentage)
        return;
    m_splashPercentage = percent;
    emit splashPercentageChanged();
}

void Utils::showInitialCloudSyncDialog()
{
    if (!m_initialCloudSyncDialog) {
        auto *view = new QQuickView();
        m_initialCloudSyncDialog = view;
        view->engine()->addImportPath(QStringLiteral("qrc:/qml"));
        if (m_rootContext) {
            for (const char *name : UtilsDetail::dialogProperties) {
                const QString property = QLatin1String(name);
                view->rootContext()->setContextProperty(property, m_rootContext->contextProperty(property));
            }
        }
        view->setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        view->setModality(Qt::ApplicationModal);
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        if (QScreen *screen = QGuiApplication::primaryScreen())
            view->resize(initialCloudSyncDialogSize(screen->logicalDotsPerInchX(), screen->logicalDotsPerInchY()));
        view->setSource(QUrl(QStringLiteral("qrc:/qml/Views/Popups/TovrekCloudSync_IntialLaunchPopup.qml")));
    }
    m_initialCloudSyncDialog->show();
    m_initialCloudSyncDialog->raise();
}

void Utils::closeInitialCloudSyncDialog()
{
    if (!m_initialCloudSyncDialog)
        return;
    QQuickView *view = m_initialCloudSyncDialog;
    m_initialCloudSyncDialog = nullptr;
    view->close();
    view->deleteLater();
    emit initialCloudSyncDialogClosed();
}
