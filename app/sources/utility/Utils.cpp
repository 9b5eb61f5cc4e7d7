/*
 * Serves the interface with instruction and release note texts, links opened by the desktop,
 * splash progress, the first-start dialog and the administrator login. The constructors fill the
 * list of instruction paths, from which setInstructionPage loads one and signals the new text. The
 * dialog lives in one member from its first showing until it is closed, when a signal lets the
 * start go on. Logins end in adminLevelFor, called directly or on a pool thread: it takes the
 * stored credentials or the defaults in its rules, derives a hash from the password and answers
 * with a level name or an empty text.
 */
#include "utility/Utils.h"

#include <QDesktopServices>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <QFile>
#include <QGuiApplication>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QSettings>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickView>
#include <QScreen>
#include <QTextStream>

#include "LogMacros.h"
#include "platform/ApplicationFolder.h"
#include "utility/QVSettings.h"
#include "utility/StoreIfChanged.h"

namespace UtilsDetail {
// The main context's properties the first-start dialog's QML needs, in the
// order they are copied.
const char *const dialogProperties[] = {
    "screenDpiX", "screenDpiY", "syncWithCloud", "utils", "Settings",
    "Controller", "PF_Controller", "RDM_ConfigureObj", "RDM_ControllerObj",
};
// Built-in administrator credentials, used while the setting is absent: only the
// salted hashes live in the program.
const char *const lowCredentialKey = "Admin/LowCredential";
const char *const highCredentialKey = "Admin/HighCredential";
// Four fields parted by colons: user, salt in hex, iterations, hash in hex. adminCredentialMatches
// expects exactly this layout.
const char *const defaultLowCredential =
    "Tier7Keeper:a129b4a9bacdc1ef20aa13a0b1186325:120000:"
    "3a14a494bde64ec5ac7df6c8a4659b7acf3ecb2c098a73b4c8c9caf38fb65e42";
const char *const defaultHighCredential =
    "Rank4Warden:cdcd9ee302ae0959e094e1618f8efbf1:120000:"
    "9d2aefd977b90eed74f0fc32532ce50607b19e70140fa79aba8e10620bca1f3e";
// Must stay a multiple of 4, as makeAdminCredential fills the salt in 32-bit words: 16 bytes are 4
// words.
constexpr int saltBytes = 16;
constexpr int hashBytes = 32;

// Compares without an early exit, so the time taken does not tell how much matched.
bool equalConstantTime(const QByteArray &a, const QByteArray &b)
{
    // Unequal lengths count as a difference from the start, so a text that is only the beginning
    // of the other does not match.
    unsigned char difference = a.size() == b.size() ? 0 : 1;
    const qsizetype n = qMin(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i)
        difference |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return difference == 0;
}

// The digest and the hash length are not written into a credential, so changing either makes the
// existing ones fail; the iterations are, and may differ from one to the next.
QByteArray derive(const QString &password, const QByteArray &salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                              iterations, hashBytes);
}

QString storedCredential(QSettings &store, const char *key, const QString &fallback)
{
    const QString name = QString::fromLatin1(key);
    // Presence decides, not content: an entry that is empty or damaged still replaces the fallback
    // and then matches nobody.
    if (!store.contains(name))
        return fallback;
    return store.value(name).toString();
}

// The position here is the page number setInstructionPage takes, so a new file belongs at the end
// unless the callers change too.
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

Utils::Utils(const AdminCredentialRules &adminRules, QObject *parent)
    : QObject(parent)
    , m_adminRules(adminRules)
{
    fillInstructionPages();
}

Utils::AdminCredentialRules Utils::AdminCredentialRules::builtIn()
{
    return {QString::fromLatin1(UtilsDetail::defaultLowCredential), QString::fromLatin1(UtilsDetail::defaultHighCredential),
            AdminCredentialMinIterations};
}

Utils::~Utils()
{
    // Null after closeInitialCloudSyncDialog, which leaves the view to deleteLater, so the view is
    // not deleted twice.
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
    // 400 by 250 at 96 dpi, scaled per axis and cut to whole pixels: 120 dpi gives 500 by 312.
    return QSize(int(400 * (logicalDpiX / 96.0)), int(250 * (logicalDpiY / 96.0)));
}

QUrl Utils::fromUserInput(const QString &text) const
{
    if (text.isEmpty())
        return QUrl(QStringLiteral("about:blank"));
    const QUrl url = QUrl::fromUserInput(text, QString(), QUrl::DefaultResolution);
    return url.isValid() ? url : QUrl(QStringLiteral("about:blank"));
}

bool Utils::openUrl(const QString &text)
{
    // Handled ahead of the checks below, which would refuse about:blank for its scheme.
    if (text.isEmpty())
        return QDesktopServices::openUrl(QUrl(QStringLiteral("about:blank")));
    // Unlike fromUserInput, this guesses no scheme: a bare host name parses as a relative path and
    // is refused.
    const QUrl url(text, QUrl::TolerantMode);
    if (!url.isValid() || url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0
        || url.host().isEmpty()) {
        LOG_WARN("Refused to open a URL that is not https:", text);
        return false;
    }
    if (QDesktopServices::openUrl(url))
        return true;
    LOG_WARN("The desktop opened nothing for the URL:", text);
    return false;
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
    // Failures become the page's text, here and below, and the signal is emitted on each path, so
    // the reader sees the reason in place of the page.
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
    storeIfChanged(this, m_splashPercentage, percent, &Utils::splashPercentageChanged);
}

void Utils::showInitialCloudSyncDialog()
{
    // Built on the first call and reused while it exists; after a close the next call builds a new
    // one.
    if (!m_initialCloudSyncDialog) {
        auto *view = new QQuickView();
        m_initialCloudSyncDialog = view;
        view->engine()->addImportPath(QStringLiteral("qrc:/qml"));
        if (m_rootContext) {
            for (const char *name : UtilsDetail::dialogProperties) {
                const QString property = QLatin1String(name);
                // The view has an engine of its own, which sees nothing of the main context.
                // Values are taken as they stand now; later changes to the main context's
                // properties do not follow.
                view->rootContext()->setContextProperty(property, m_rootContext->contextProperty(property));
            }
        }
        view->setTitle(QStringLiteral("Cloud Sync Settings"));
        view->setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        view->setModality(Qt::ApplicationModal);
        // The page is stretched to the window, so the size set below decides the layout.
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        if (QScreen *screen = QGuiApplication::primaryScreen())
            view->resize(initialCloudSyncDialogSize(screen->logicalDotsPerInchX(), screen->logicalDotsPerInchY()));
        // Loaded last, because bindings are evaluated during loading and need the import path and
        // the properties set above.
        view->setSource(QUrl(QStringLiteral("qrc:/qml/Views/Popups/TovrekCloudSync_IntialLaunchPopup.qml")));
    }
    LOG_INFO("Showing the first-start cloud sync settings");
    m_initialCloudSyncDialog->show();
    m_initialCloudSyncDialog->raise();
}

void Utils::closeInitialCloudSyncDialog()
{
    if (!m_initialCloudSyncDialog)
        return;
    QQuickView *view = m_initialCloudSyncDialog;
    // Cleared before the signal, so a slot that calls this method again returns at once instead of
    // closing the view twice.
    m_initialCloudSyncDialog = nullptr;
    LOG_INFO("First-start cloud sync settings closed");
    // What follows (splash, main window) is shown before this window goes, so the
    // program never passes through a moment without a visible window, which would end it.
    emit initialCloudSyncDialogClosed();
    view->close();
    // Deferred, since the call may come from a handler in the dialog's own QML, which must return
    // before its engine goes.
    view->deleteLater();
}

QString Utils::makeAdminCredential(const QString &user, const QString &password, int iterations)
{
    QByteArray salt(UtilsDetail::saltBytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()),
                                          UtilsDetail::saltBytes / int(sizeof(quint32)));
    // The user name must hold no colon: it would add a fifth field, and adminCredentialMatches
    // accepts only four.
    return user + QLatin1Char(':') + QString::fromLatin1(salt.toHex()) + QLatin1Char(':')
        + QString::number(iterations) + QLatin1Char(':')
        + QString::fromLatin1(UtilsDetail::derive(password, salt, iterations).toHex());
}

bool Utils::adminCredentialMatches(const QString &credential, const QString &user, const QString &password,
                                   int minIterations)
{
    const QStringList parts = credential.split(QLatin1Char(':'));
    if (parts.size() != 4 || parts.at(0).isEmpty())
        return false;
    bool numeric = false;
    // Text that is no number, or too large for an int, clears the flag. The range check then
    // bounds the work before any hash is derived.
    const int iterations = parts.at(2).toInt(&numeric);
    const QByteArray salt = QByteArray::fromHex(parts.at(1).toLatin1());
    const QByteArray hash = QByteArray::fromHex(parts.at(3).toLatin1());
    // fromHex skips what is not hex: the lengths tell a damaged text apart.
    if (!numeric || iterations < minIterations || iterations > AdminCredentialMaxIterations
        || salt.size() < 8 || salt.size() * 2 != parts.at(1).size() || hash.size() != UtilsDetail::hashBytes
        || hash.size() * 2 != parts.at(3).size())
        return false;
    // Both results are computed before they are joined, so a wrong user name costs the same
    // derivation as a wrong password.
    const bool userMatches = UtilsDetail::equalConstantTime(parts.at(0).toUtf8(), user.toUtf8());
    const bool passwordMatches = UtilsDetail::equalConstantTime(UtilsDetail::derive(password, salt, iterations), hash);
    return userMatches && passwordMatches;
}

void Utils::requestAdminCredentialCheck(const QString &user, const QString &password, int request)
{
    // As a child of this object the watcher goes with it, and a task still running then finishes
    // on its own copies without a signal. The request number comes back unchanged, so the caller
    // can tell which answer belongs to which question.
    auto *watcher = new QFutureWatcher<QString>(this);
    connect(watcher, &QFutureWatcher<QString>::finished, this, [this, watcher, request] {
        const QString level = watcher->result();
        watcher->deleteLater();
        emit adminCredentialsChecked(level, request);
    });
    // The check touches nothing of this object: the settings are read in the task.
    watcher->setFuture(QtConcurrent::run([user, password, rules = m_adminRules] { return adminLevelFor(user, password, rules); }));
}

QString Utils::checkAdminCredentials(const QString &user, const QString &password) const
{
    // Blocks the caller for both derivations; requestAdminCredentialCheck does the same work off
    // its thread.
    return adminLevelFor(user, password, m_adminRules);
}

QString Utils::adminLevelFor(const QString &user, const QString &password, const AdminCredentialRules &rules)
{
    // A store of its own for each call, as this may run on a pool thread.
    QSettings store(QString::fromLatin1(QVSettings::OrganisationName), QString::fromLatin1(QVSettings::ApplicationName));
    const QString high = UtilsDetail::storedCredential(store, UtilsDetail::highCredentialKey, rules.defaultHigh);
    const QString low = UtilsDetail::storedCredential(store, UtilsDetail::lowCredentialKey, rules.defaultLow);
    // Both levels are always checked, so the answer's timing does not tell which
    // user name exists.
    const bool isHigh = adminCredentialMatches(high, user, password, rules.minIterations);
    const bool isLow = adminCredentialMatches(low, user, password, rules.minIterations);
    // High is asked first, so a login that fits both credentials gets the higher level.
    if (isHigh) {
        LOG_INFO("Administrator login granted, level High");
        return QStringLiteral("High");
    }
    if (isLow) {
        LOG_INFO("Administrator login granted, level Low");
        return QStringLiteral("Low");
    }
    LOG_WARN("Administrator login refused");
    return QString();
}
