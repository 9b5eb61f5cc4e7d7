/*
 * Stands between a client and the blob service on a loopback port and spoils chosen answers. A
 * client connection carries one request: onReadyRead() gathers it whole, handle() records it and
 * looks for the first rule that applies, and that rule answers from here, keeps the request back
 * or passes it to forward(), which alters the service's answer on its way. State of a connection,
 * such as gathered bytes and the flags for passed headers and a cut answer, lives in dynamic
 * properties of the client socket and goes away with it. The work happens in signal handlers, so
 * the thread's event loop has to run.
 */
#include "BlobFaultProxy.h"

#include <algorithm>

#include <QTcpSocket>
#include <QTimer>

BlobFaultProxy::BlobFaultProxy(quint16 upstreamPort, QObject *parent) : QObject(parent), m_upstreamPort(upstreamPort)
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        // One signal may stand for several waiting connections, so the queue is emptied each time.
        while (QTcpSocket *client = m_server.nextPendingConnection()) {
            // The server owns the sockets it hands out; from here on the proxy does.
            client->setParent(this);
            // Sockets deleted since then have left null pointers in the list, which are cleared
            // out as new ones come in.
            m_clients.removeAll(nullptr);
            m_clients.append(client);
            client->setProperty("buffer", QByteArray());
            connect(client, &QTcpSocket::readyRead, this, [this, client] { onReadyRead(client); });
            connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        }
    });
}

// Sockets that are closing but not yet deleted are still in the list, so the state is checked as
// well as the pointer.
int BlobFaultProxy::openConnections() const
{
    return int(std::count_if(m_clients.cbegin(), m_clients.cend(), [](const QPointer<QTcpSocket> &client) {
        return client && client->state() == QAbstractSocket::ConnectedState;
    }));
}

bool BlobFaultProxy::listen()
{
    return m_server.listen(QHostAddress::LocalHost, 0);
}

void BlobFaultProxy::onReadyRead(QTcpSocket *client)
{
    // Bytes after the first request are read and thrown away. Without the flag they would be
    // gathered and handled as a second request.
    if (client->property("handled").toBool()) {
        client->readAll();
        return;
    }
    QByteArray buffer = client->property("buffer").toByteArray() + client->readAll();
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0) {
        client->setProperty("buffer", buffer);
        return;
    }
    // A request without a Content-Length, or with one that is no number, counts as having no body.
    qint64 length = 0;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    for (const QByteArray &line : lines) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == "content-length")
            length = line.mid(colon + 1).trimmed().toLongLong();
    }
    // The 4 is the blank line that ends the headers. With headerEnd at 200 and a length of 50 the
    // request is whole at 254 bytes; until then the bytes wait in the property for the next call.
    if (buffer.size() < headerEnd + 4 + length) {
        client->setProperty("buffer", buffer);
        return;
    }
    client->setProperty("handled", true);
    client->setProperty("buffer", QByteArray());
    // value() gives an empty array for a missing part, so a malformed request line ends in an
    // empty method or target and not in an access out of range.
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    const QByteArray method = requestLine.value(0);
    const QByteArray target = requestLine.value(1);
    handle(client, buffer.left(headerEnd + 4 + length), method, target);
}

void BlobFaultProxy::handle(QTcpSocket *client, const QByteArray &request, const QByteArray &method,
                            const QByteArray &target)
{
    const QString seen = QString::fromLatin1(method + ' ' + target);
    // Recorded before the rules are looked at, so a request that is dropped or stalled shows up
    // too.
    m_requests.append(seen);
    m_heads.append(request.left(request.indexOf("\r\n\r\n")));
    emit requestSeen(seen);

    // The first rule that applies ends the search, so order matters, and rules after it do not
    // count this request. The entry is taken by reference because its counter has to last.
    for (Entry &entry : m_rules) {
        const Rule &rule = entry.rule;
        if (!rule.method.isEmpty() && rule.method != method)
            continue;
        if (!rule.contains.isEmpty() && !target.contains(rule.contains))
            continue;
        ++entry.matches;
        // With nth 2 and times 3 the rule applies to matches 2, 3 and 4. A times below 1 counts as
        // 1, and with nth 0 the rule applies to each match whatever times says. Outside that range
        // the later rules get their turn.
        if (rule.nth != 0 && (entry.matches < rule.nth || entry.matches >= rule.nth + std::max(1, rule.times)))
            continue;
        switch (rule.fault) {
        case Fault::Answer: {
            client->write(answerOf(rule));
            // A declared length above the body's, say 100 for 10 bytes, leaves the connection
            // open, and the client goes on waiting for the other 90. Otherwise the connection
            // closes once the answer has gone out.
            const qint64 declared = rule.declaredLength < 0 ? rule.body.size() : rule.declaredLength;
            if (declared <= rule.body.size())
                client->disconnectFromHost();
            return;
        }
        case Fault::Drop:
            client->abort();
            return;
        // Nothing is written and nothing closed: the client waits until it gives up.
        case Fault::Stall:
            return;
        case Fault::Hold:
            m_held.append(Held{client, request});
            return;
        case Fault::CarriedOut:
        case Fault::CutAnswer:
        case Fault::ShortAnswer:
        case Fault::StallAnswer:
        case Fault::NoMd5:
        case Fault::NoEtag:
        case Fault::NoDate:
        case Fault::NoTimes:
        case Fault::Paced:
        case Fault::NoLength:
            forward(client, request, rule.fault, rule);
            return;
        }
    }
    forward(client, request, Fault::Hold);
}

void BlobFaultProxy::release()
{
    // The list is emptied before the first request goes on, so calling release() again does not
    // send any of them twice.
    const QList<Held> held = std::exchange(m_held, {});
    for (const Held &h : held) {
        if (h.client)
            forward(h.client, h.request, Fault::Hold);
    }
}

// Passes the headers on at once and the body in small portions by a timer. Arriving bytes are
// added to "pending", and the timer takes them from its front: with paceBytes 1000, a body of 2500
// bytes goes out in ticks of 1000, 1000 and 500.
void BlobFaultProxy::pace(QTcpSocket *client, QTcpSocket *upstream, const QByteArray &data, const Rule &rule)
{
    QByteArray pending = client->property("pending").toByteArray() + data;
    if (!client->property("headersPassed").toBool()) {
        const qsizetype end = pending.indexOf("\r\n\r\n");
        if (end < 0) {
            client->setProperty("pending", pending);
            return;
        }
        client->setProperty("headersPassed", true);
        client->write(pending.left(end + 4));
        pending = pending.mid(end + 4);
    }
    client->setProperty("pending", pending);
    // The timer is a named child of the client, so later data finds it and does not start a second
    // one, which would double the pace.
    if (client->findChild<QTimer *>(QStringLiteral("pace")))
        return;
    auto *timer = new QTimer(client);
    timer->setObjectName(QStringLiteral("pace"));
    const QPointer<QTcpSocket> source(upstream);
    QObject::connect(timer, &QTimer::timeout, client, [client, source, rule, timer] {
        QByteArray rest = client->property("pending").toByteArray();
        // Nothing pending may just mean that the service is slower than the timer, so the answer
        // ends only when the upstream is gone too. This also ends an answer without a body.
        if (rest.isEmpty()) {
            // All that came is through: the answer ends with its upstream.
            if (!source || source->state() != QAbstractSocket::ConnectedState) {
                timer->stop();
                client->disconnectFromHost();
            }
            return;
        }
        // At least one byte goes out per tick; a portion of 0 would never empty the buffer.
        client->write(rest.left(std::max(1, rule.paceBytes)));
        client->setProperty("pending", rest.mid(std::max(1, rule.paceBytes)));
    });
    timer->start(std::max(1, rule.paceMs));
}

// Takes the Content-Length out of the answer, so the client learns the end from the closing
// connection or, with unstatedChunked, from chunk framing added here. unstatedCutAfter ends the
// body early after that many bytes, counted without the framing.
void BlobFaultProxy::withoutLength(QTcpSocket *client, QTcpSocket *upstream, const QByteArray &data, const Rule &rule)
{
    if (client->property("answerCut").toBool())
        return;
    QByteArray body = data;
    if (!client->property("headersPassed").toBool()) {
        // The header block is held until it is whole, then passed on without the lines.
        const QByteArray head = client->property("headerPart").toByteArray() + data;
        const qsizetype end = head.indexOf("\r\n\r\n");
        if (end < 0) {
            client->setProperty("headerPart", head);
            return;
        }
        client->setProperty("headersPassed", true);
        QByteArrayList kept;
        for (QByteArray line : head.left(end).split('\n')) {
            if (line.endsWith('\r'))
                line.chop(1);
            const QByteArray lower = line.toLower();
            if (lower.startsWith("content-length:") || (rule.unstatedMd5 && lower.startsWith("content-md5:")))
                continue;
            kept.append(line);
        }
        if (rule.unstatedChunked)
            kept.append("Transfer-Encoding: chunked");
        client->write(kept.join("\r\n") + "\r\n\r\n");
        // The bytes that came behind the headers in the same read are the start of the body and go
        // through the steps below.
        body = head.mid(end + 4);
    }
    if (body.isEmpty())
        return;
    // Each read from the service becomes one chunk, its size in hexadecimal: 26 bytes are
    // announced as "1a". An empty body has returned above, since a chunk of size 0 would end the
    // answer.
    const QByteArray chunkHead = rule.unstatedChunked ? QByteArray::number(body.size(), 16) + "\r\n" : QByteArray();
    const QByteArray chunkTail = rule.unstatedChunked ? QByteArray("\r\n") : QByteArray();
    const qint64 passed = client->property("bodyPassed").toLongLong();
    // With unstatedCutAfter 100, 60 bytes passed and 50 arriving, 40 more go out and the answer
    // ends. A negative value means no cut.
    if (rule.unstatedCutAfter >= 0 && passed + body.size() >= rule.unstatedCutAfter) {
        // A chunked answer is cut inside the chunk its header announced whole.
        client->setProperty("answerCut", true);
        client->write(chunkHead + body.left(rule.unstatedCutAfter - passed));
        upstream->abort();
        client->disconnectFromHost();
        return;
    }
    client->setProperty("bodyPassed", passed + body.size());
    client->write(chunkHead + body + chunkTail);
}

// Sends filler until the client disconnects. The timer is a child of the client and goes with it.
void BlobFaultProxy::endlessBody(QTcpSocket *client)
{
    auto *timer = new QTimer(client);
    const QByteArray filler(64 * 1024, 'x');
    QObject::connect(timer, &QTimer::timeout, client, [client, filler] {
        // Writing pauses while 256 KiB or more are unsent, so a client that reads slowly does not
        // make the buffer grow without end.
        if (client->state() == QAbstractSocket::ConnectedState && client->bytesToWrite() < 4 * filler.size())
            client->write(filler);
    });
    timer->start(2);
}

// Builds a complete answer from the rule. rule.headers is put in as it stands, so each line in it
// has to bring its own line end.
QByteArray BlobFaultProxy::answerOf(const Rule &rule)
{
    QByteArray answer = "HTTP/1.1 " + QByteArray::number(rule.status) + " Fault\r\n";
    if (!rule.errorCode.isEmpty())
        answer += "x-ms-error-code: " + rule.errorCode + "\r\n";
    answer += rule.headers;
    const qint64 declared = rule.declaredLength < 0 ? rule.body.size() : rule.declaredLength;
    answer += "Content-Length: " + QByteArray::number(declared) + "\r\nConnection: close\r\n\r\n";
    return answer + rule.body;
}

// Sends the request to the service on a connection of its own and passes the answer back as the
// fault demands. The handlers run after this method has returned, so they hold copies of the
// request and the rule.
void BlobFaultProxy::forward(QTcpSocket *client, QByteArray request, Fault fault, const Rule &rule)
{
    // One request per upstream connection.
    const qsizetype headerEnd = request.indexOf("\r\n\r\n");
    QList<QByteArray> lines = request.left(headerEnd).split('\n');
    QByteArray head;
    for (QByteArray line : lines) {
        line = line.trimmed();
        if (line.toLower().startsWith("connection:"))
            continue;
        head += line + "\r\n";
    }
    // With this header the service closes after its answer, and that close is what ends the
    // client's answer in the disconnected handler below. A Connection line of the client's is left
    // out above so that the two do not contradict each other.
    head += "Connection: close\r\n\r\n";
    request = head + request.mid(headerEnd + 4);

    // As a child of the client the upstream socket cannot outlive it.
    auto *upstream = new QTcpSocket(client);
    connect(upstream, &QTcpSocket::connected, upstream, [upstream, request] { upstream->write(request); });
    // Hold here means: pass everything on.
    const bool cut = fault == Fault::CutAnswer || fault == Fault::StallAnswer || fault == Fault::ShortAnswer;
    const bool orderly = fault == Fault::ShortAnswer;
    const bool stall = fault == Fault::StallAnswer;
    // The header lines a NoMd5, NoEtag, NoDate or NoTimes answer is passed on without.
    const QByteArrayList dropped = fault == Fault::NoMd5 ? QByteArrayList{"content-md5:"}
        : fault == Fault::NoEtag                         ? QByteArrayList{"etag:"}
        : fault == Fault::NoDate                         ? QByteArrayList{"date:"}
        : fault == Fault::NoTimes                        ? QByteArrayList{"date:", "last-modified:"}
                                                         : QByteArrayList();
    const bool paced = fault == Fault::Paced;
    connect(upstream, &QTcpSocket::readyRead, client, [client, upstream, cut, stall, orderly, dropped, paced, rule] {
        QByteArray data = upstream->readAll();
        if (rule.fault == Fault::CarriedOut) {
            // The service has carried the request out; its own answer never arrives.
            if (!client->property("answerCut").toBool()) {
                // The service's answer may come in several reads; the flag makes sure that the
                // rule's answer is written once.
                client->setProperty("answerCut", true);
                client->write(answerOf(rule));
                client->disconnectFromHost();
            }
            return;
        }
        if (paced) {
            pace(client, upstream, data, rule);
            return;
        }
        if (rule.fault == Fault::NoLength) {
            withoutLength(client, upstream, data, rule);
            return;
        }
        if (!dropped.isEmpty() && !client->property("headersPassed").toBool()) {
            // The header block is held until it is whole, then passed on without the line.
            data = client->property("headerPart").toByteArray() + data;
            const qsizetype end = data.indexOf("\r\n\r\n");
            if (end < 0) {
                client->setProperty("headerPart", data);
                return;
            }
            client->setProperty("headersPassed", true);
            QByteArrayList kept;
            for (QByteArray line : data.left(end).split('\n')) {
                if (line.endsWith('\r'))
                    line.chop(1);
                // Header names are case-insensitive, so the comparison is made in lower case while
                // the line passes on as it came.
                const QByteArray lower = line.toLower();
                if (std::none_of(dropped.cbegin(), dropped.cend(),
                                 [&lower](const QByteArray &name) { return lower.startsWith(name); }))
                    kept.append(line);
            }
            // mid(end) still begins with the line end and the blank line, so the last kept header
            // needs none of its own. Later reads skip this block and pass unchanged.
            data = kept.join("\r\n") + data.mid(end);
        }
        if (!cut) {
            client->write(data);
            return;
        }
        if (client->property("answerCut").toBool())
            return;
        // From here on, further data from the service is read and dropped.
        client->setProperty("answerCut", true);
        // Headers and a few body bytes, then the connection ends.
        QByteArray part = data;
        const qsizetype end = part.indexOf("\r\n\r\n");
        // Up to 16 bytes of body follow the blank line, fewer if this read holds fewer. The
        // Content-Length passes unchanged, so a longer body is visibly incomplete to the client.
        if (end >= 0)
            part = part.left(end + 4 + 16);
        client->write(part);
        // Hands the bytes to the system now, because an abort discards what is still in the
        // socket's buffer.
        client->flush();
        if (stall)
            return; // the rest never comes; the connection stays open
        upstream->abort();
        if (orderly) {
            client->disconnectFromHost();
            return;
        }
        client->abort();
    });
    // Ends the client's side when the service has closed. A stalled answer has to stay open, and a
    // paced one may still have bytes waiting for its timer, so neither is closed here.
    connect(upstream, &QTcpSocket::disconnected, client, [client, stall, paced, rule] {
        if (rule.fault == Fault::NoLength && rule.unstatedEndless) {
            // An answer that was cut short gets no filler, and neither does a client that has
            // left.
            if (!client->property("answerCut").toBool() && client->state() == QAbstractSocket::ConnectedState)
                endlessBody(client);
            return;
        }
        // The chunk of size 0 marks a complete answer, so it is left out after a cut; its absence
        // tells the client that something is missing.
        if (rule.fault == Fault::NoLength && rule.unstatedChunked && !client->property("answerCut").toBool()
            && client->state() == QAbstractSocket::ConnectedState)
            client->write("0\r\n\r\n"); // the closing chunk
        // A paced answer ends once its last byte has gone out.
        if (!stall && !paced && client->state() == QAbstractSocket::ConnectedState)
            client->disconnectFromHost();
    });
    // A client that leaves early ends the exchange with the service as well.
    connect(client, &QTcpSocket::disconnected, upstream, [upstream] { upstream->abort(); });
    // The service is not there (stopped): the client's connection breaks off, as the
    // line to a service that went away does, rather than waiting for an answer that
    // never comes.
    connect(upstream, &QTcpSocket::errorOccurred, client, [client](QAbstractSocket::SocketError error) {
        // Other errors are passed over here; a service that closes after its answer reports one
        // too, and the disconnected handler deals with that case.
        if (error == QAbstractSocket::ConnectionRefusedError)
            client->abort();
    });
    upstream->connectToHost(QHostAddress::LocalHost, m_upstreamPort);
}
