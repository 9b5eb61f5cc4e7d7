/*
 * Hands a file to the desktop portal so that the user can pick an application for it. openWith()
 * checks for a session bus, the portal and a readable file in turn, and gives false at the first
 * that is missing. After that it sends the request and returns true at once, so a refusal by the
 * portal shows only in the log.
 */
#include "platform/PortalOpenWithChooser.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusUnixFileDescriptor>
#include <QFile>
#include <QVariantMap>

#include <fcntl.h>
#include <unistd.h>

#include "LogMacros.h"

namespace PortalOpenWithChooserDetail {
const QString Service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString Path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString Interface = QStringLiteral("org.freedesktop.portal.OpenURI");

// Whether the bus has the portal running or can start it, asked with a bounded wait.
bool portalOffered(const QDBusConnection &bus, int timeoutMs)
{
    QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                      QStringLiteral("/org/freedesktop/DBus"),
                                                      QStringLiteral("org.freedesktop.DBus"),
                                                      QStringLiteral("NameHasOwner"));
    ask << Service;
    // The time-out holds for each of the two calls, so the whole check may take twice as long.
    const QDBusMessage owner = bus.call(ask, QDBus::Block, timeoutMs);
    if (owner.type() == QDBusMessage::ReplyMessage && owner.arguments().value(0).toBool())
        return true;
    // A portal that is not running yet still counts when the bus can start it; the later OpenFile
    // call then does so.
    QDBusMessage list = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                       QStringLiteral("/org/freedesktop/DBus"),
                                                       QStringLiteral("org.freedesktop.DBus"),
                                                       QStringLiteral("ListActivatableNames"));
    const QDBusMessage names = bus.call(list, QDBus::Block, timeoutMs);
    // An error or a time-out is not a ReplyMessage and so counts as no portal.
    return names.type() == QDBusMessage::ReplyMessage && names.arguments().value(0).toStringList().contains(Service);
}
} // namespace PortalOpenWithChooserDetail

PortalOpenWithChooser::PortalOpenWithChooser(std::chrono::milliseconds busTimeout) : m_busTimeout(busTimeout) {}

bool PortalOpenWithChooser::openWith(const QString &localFile)
{
    using namespace PortalOpenWithChooserDetail;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        LOG_INFO("No session bus: no application chooser for", localFile);
        return false;
    }
    if (!portalOffered(bus, int(m_busTimeout.count()))) {
        LOG_INFO("The desktop portal is not available: no application chooser for", localFile);
        return false;
    }
    // OpenFile takes a descriptor instead of a path. O_CLOEXEC keeps it out of programs started
    // meanwhile by other threads.
    const int fd = ::open(QFile::encodeName(localFile).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        LOG_WARN("Cannot open the file for the application chooser:", localFile);
        return false;
    }
    QDBusUnixFileDescriptor descriptor(fd);  // keeps its own duplicate
    ::close(fd);
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("OpenFile"));
    QVariantMap options;
    options.insert(QStringLiteral("ask"), true);
    // Order and types must match OpenFile's signature: parent window, descriptor, options.
    call << QString() << QVariant::fromValue(descriptor) << options;
    const QDBusPendingCall pending = bus.asyncCall(call);
    // The watcher has no parent and deletes itself once the answer is in. The path is captured by
    // copy, since the caller's string may be gone by then.
    auto *watcher = new QDBusPendingCallWatcher(pending);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [localFile](QDBusPendingCallWatcher *w) {
        if (w->isError())
            LOG_WARN("The application chooser failed for", localFile, w->error().message());
        w->deleteLater();
    });
    return true;
}
