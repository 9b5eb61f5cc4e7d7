#pragma once

#include <QPointer>

class QNetworkReply;
class QObject;

// A reply its owner gives up on (a wait ran out, the transfer was called off): the
// owner's member no longer names it, the owner hears nothing more of it, the connection
// under it is aborted, and the reply goes once control is back in its event loop. Only
// the owner's connections go before the abort: the reply's own ones to the network
// layer carry the abort to the connection.
class AbandonedReply
{
public:
    // Does all that to reply, which is then null; nothing when it already is.
    static void abort(QPointer<QNetworkReply> &reply, const QObject *owner);
};
