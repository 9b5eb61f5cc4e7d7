#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>

class QTcpSocket;

// An HTTP proxy on a loopback port in front of the blob emulator that lets chosen
// requests fail, drop, stall or wait. Every request is recorded ("PUT /account/c/b?q")
// whether or not it was passed on. One request per client connection: the request is
// forwarded with "Connection: close" and the connection ends with the answer.
// When the service behind it refuses the connection (stopped), the client's connection
// is broken off.
// Lives on the thread that makes it (the test's); waits in a test spin that loop.
class BlobFaultProxy : public QObject
{
    Q_OBJECT
public:
    enum class Fault {
        Answer, // answer with status and errorCode, pass nothing on
        Drop,   // close the connection without an answer
        Stall,  // read the request and never answer
        Hold,   // keep the request until release(), then pass it on
        CutAnswer, // pass on, but close after the answer's headers and a few body bytes
        StallAnswer, // pass on the answer's headers and a few body bytes, then nothing more
        ShortAnswer, // as CutAnswer, but the connection is closed in order (its length is never met)
        NoMd5,       // pass on without the answer's "Content-MD5" (a blob that states none)
        NoEtag,      // pass on without the answer's "ETag" (a service or a cache on the way that names no version)
        NoDate,      // pass on without the answer's "Date" (a proxy on the way that strips it)
        NoTimes,     // pass on without the answer's "Date" and "Last-Modified" (a proxy that strips both)
        Paced,       // pass on the answer's headers, then its body paceBytes at a time every paceMs
        CarriedOut,  // pass on, so the service carries it out, but answer as Answer does
        // Pass on without the answer's "Content-Length" (a proxy that streams it on): the
        // body then ends only with the connection. See the rule's unstated* fields.
        NoLength,
    };
    struct Rule {
        QByteArray method;   // empty: any
        QByteArray contains; // part of the request target; empty: any
        int nth = 0;         // the nth match (1-based); 0: every match
        Fault fault = Fault::Answer;
        int status = 500;
        QByteArray errorCode = "InternalError";
        int times = 1;      // with nth: this many matches in a row from the nth on
        QByteArray headers = {}; // Answer: further header lines, each ending in "\r\n"
        QByteArray body = {};    // Answer: the body (a proxy's or portal's page)
        int paceBytes = 1;       // Paced: body bytes per step
        int paceMs = 500;        // Paced: time between two steps
        // Answer: the "Content-Length" stated; -1: the body's. When it states more than
        // the body, the connection stays open after the body (the rest never comes).
        qint64 declaredLength = -1;
        // NoLength: without the answer's "Content-MD5" too.
        bool unstatedMd5 = false;
        // NoLength: the connection is closed in order after this many body bytes (the
        // answer cut short with nothing to tell it by); -1: after the whole body.
        qint64 unstatedCutAfter = -1;
        // NoLength: after the body, filler bytes without end until the client hangs up.
        bool unstatedEndless = false;
        // NoLength: the body passed on in chunks ("Transfer-Encoding: chunked"), whose
        // closing chunk tells its end; a cut one ends inside a chunk.
        bool unstatedChunked = false;
    };

    explicit BlobFaultProxy(quint16 upstreamPort, QObject *parent = nullptr);
    bool listen();
    quint16 port() const { return m_server.serverPort(); }

    void addRule(const Rule &rule) { m_rules.append(Entry{rule, 0}); }
    void clearRules() { m_rules.clear(); }
    // Passes the held requests on.
    void release();
    int heldCount() const { return m_held.size(); }

    // Client connections still open (the proxy closes each with its answer; a held
    // or stalled one stays open until the client hangs up).
    int openConnections() const;

    QStringList requests() const { return m_requests; }
    // The header block of each request, in the same order.
    QByteArrayList requestHeads() const { return m_heads; }
    void clearRequests()
    {
        m_requests.clear();
        m_heads.clear();
    }

signals:
    void requestSeen(QString request);

private:
    struct Entry {
        Rule rule;
        int matches;
    };
    struct Held {
        QPointer<QTcpSocket> client;
        QByteArray request;
    };
    void onReadyRead(QTcpSocket *client);
    void handle(QTcpSocket *client, const QByteArray &request, const QByteArray &method, const QByteArray &target);
    void forward(QTcpSocket *client, QByteArray request, Fault fault) { forward(client, request, fault, Rule()); }
    void forward(QTcpSocket *client, QByteArray request, Fault fault, const Rule &rule);
    // What Answer writes for the rule.
    static QByteArray answerOf(const Rule &rule);
    // Passes on what came of the answer at the rule's pace.
    static void pace(QTcpSocket *client, QTcpSocket *upstream, const QByteArray &data, const Rule &rule);
    // Passes on what came of the answer without its length, as the NoLength rule says.
    static void withoutLength(QTcpSocket *client, QTcpSocket *upstream, const QByteArray &data, const Rule &rule);
    // Filler bytes to the client, as fast as it takes them, until it hangs up.
    static void endlessBody(QTcpSocket *client);

    QTcpServer m_server;
    QList<QPointer<QTcpSocket>> m_clients;
    quint16 m_upstreamPort;
    QList<Entry> m_rules;
    QList<Held> m_held;
    QStringList m_requests;
    QByteArrayList m_heads;
};
