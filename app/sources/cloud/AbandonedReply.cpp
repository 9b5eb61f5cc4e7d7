/*
 * Detaches, aborts and releases a reply its owner gives up.
 */
#include "cloud/AbandonedReply.h"

#include <QNetworkReply>

void AbandonedReply::abort(QPointer<QNetworkReply> &reply, const QObject *owner)
{
    if (!reply)
        return;
    QNetworkReply *given = reply;
    // Cleared first, since abort() can emit finished synchronously to other listeners.
    reply = nullptr;
    given->disconnect(owner);
    given->abort();
    given->deleteLater();
}
