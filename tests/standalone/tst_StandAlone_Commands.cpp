#include <QtTest>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "standalone/StandAlone_Commands.h"
#include "hub/RDM_MetaTypes.h"
#include "rdm/records/RDM_Pid.h"
#include "ScriptedWorkerTransport.h"
#include "SimFixtureModels.h"
#include "SimLinkRig.h"
#include "SimStandAloneModel.h"

// One namespace per test file: the area's test files are compiled together.
namespace tst_StandAlone_Commands {

using P = RDM_Pid;
using Reply = ScriptedWorkerTransport::Reply;

namespace {
constexpr qint64 kUid = 0x7FF440000001LL;
constexpr int kBuffer = StandAlone_Commands::kValueBufferSize;
constexpr char kCanary = char(0xAA);

// One command as a caller uses it: what it sends, what a full answer holds, and how it
// is called. `call` returns the command's result and what it delivered (the GETs).
struct CommandCase
{
    QString name;
    quint16 pid;
    quint8 commandClass;
    int tries;
    QByteArray sent;
    QByteArray answer;
    std::function<bool(StandAlone_Commands &, QByteArray &delivered)> call;
};

QByteArray bufferBytes(const uchar *buffer, int size)
{
    return QByteArray(reinterpret_cast<const char *>(buffer), size);
}

// Calls a GET that fills a buffer of the callers' size, with room behind it to catch
// writes past it; `delivered` is the whole area.
template <typename F>
bool withBuffer(QByteArray &delivered, F get)
{
    uchar area[kBuffer + 32];
    std::fill(std::begin(area), std::end(area), uchar(kCanary));
    const bool ok = get(area);
    delivered = bufferBytes(area, int(sizeof area));
    return ok;
}

QList<CommandCase> commandCases()
{
    static uchar manualValues[] = {1, 10, 20, 30};
    static uchar playback[] = {0, 1, 255};
    static uchar capture[] = {0, 2, 0, 50, 0, 50, 0, 50, 0x10, 0x20};
    return {
        {"getManualMode", P::MANUAL_MODE, RDM_Packet::GET_COMMAND, 10, {}, QByteArray::fromHex("010a141e"),
         [](StandAlone_Commands &c, QByteArray &d) {
             return withBuffer(d, [&c](uchar *b) { return c.getManualMode(kUid, b); });
         }},
        {"setManualMode", P::MANUAL_MODE, RDM_Packet::SET_COMMAND, 10, QByteArray::fromHex("010a141e"), {},
         [](StandAlone_Commands &c, QByteArray &) { return c.setManualMode(kUid, 4, manualValues); }},
        {"getCapturePreset", P::CAPTURE_PRESET, RDM_Packet::GET_COMMAND, 10, QByteArray::fromHex("0003"),
         QByteArray::fromHex("000300320032003210203040"),
         [](StandAlone_Commands &c, QByteArray &d) {
             return withBuffer(d, [&c](uchar *b) { return c.getCapturePreset(kUid, 3, b); });
         }},
        {"getPresetPlaybackLimit", P::PRESET_PLAYBACK_LIMIT, RDM_Packet::GET_COMMAND, 10, {},
         QByteArray::fromHex("00030014"),
         [](StandAlone_Commands &c, QByteArray &d) {
             ushort available = 7777, largest = 8888;
             const bool ok = c.getPresetPlaybackLimit(kUid, available, largest);
             d = QByteArray::number(available) + "/" + QByteArray::number(largest);
             return ok;
         }},
        {"setPresetPlaybackLimit", P::PRESET_PLAYBACK_LIMIT, RDM_Packet::SET_COMMAND, 2, QByteArray::fromHex("0005"),
         {}, [](StandAlone_Commands &c, QByteArray &) { return c.setPresetPlaybackLimit(kUid, 5); }},
        {"setPresetPlayback", P::PRESET_PLAYBACK, RDM_Packet::SET_COMMAND, 10, QByteArray::fromHex("0001ff"), {},
         [](StandAlone_Commands &c, QByteArray &) { return c.setPresetPlayback(kUid, 3, playback); }},
        {"setCapturePreset", P::CAPTURE_PRESET, RDM_Packet::SET_COMMAND, 10,
         QByteArray::fromHex("00020032003200321020"), {},
         [](StandAlone_Commands &c, QByteArray &) { return c.setCapturePreset(kUid, 10, capture); }},
        {"setSynchronized", P::STAND_ALONE_MODE, RDM_Packet::SET_COMMAND, 10, QByteArray::fromHex("01"), {},
         [](StandAlone_Commands &c, QByteArray &) { return c.setSynchronized(kUid, 1); }},
        {"setOffline", P::DMX_LOST_MODE, RDM_Packet::SET_COMMAND, 10, QByteArray::fromHex("00"), {},
         [](StandAlone_Commands &c, QByteArray &) { return c.setOffline(kUid, 0); }},
    };
}

// What a GET delivered from `answer` (the SETs deliver nothing).
QByteArray expectedDelivery(const CommandCase &c, const QByteArray &answer, bool delivered)
{
    if (c.commandClass == RDM_Packet::SET_COMMAND)
        return {};
    if (c.pid == P::PRESET_PLAYBACK_LIMIT) {
        if (!delivered)
            return "7777/8888";
        const auto be = [&answer](int at) { return quint16(quint8(answer[at]) << 8 | quint8(answer[at + 1])); };
        return QByteArray::number(be(0)) + "/" + QByteArray::number(be(2));
    }
    QByteArray area(kBuffer + 32, kCanary);
    if (delivered)
        area.replace(0, qMin(int(answer.size()), kBuffer), answer.left(kBuffer));
    return area;
}

QByteArray requestBytes(const RDM_Packet &p)
{
    return QByteArray(reinterpret_cast<const char *>(p.data()), p.messageLength() + 2);
}
} // namespace

class TestStandAlone_Commands : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedWorkerTransport> m_usb;
    std::unique_ptr<ScriptedWorkerTransport> m_artNet;
    std::unique_ptr<StandAlone_Commands> m_commands;
    QMap<qlonglong, int> m_rows; // UID -> connection type

    void makeCommands(int rowType)
    {
        m_usb = std::make_unique<ScriptedWorkerTransport>(ScriptedWorkerTransport::Link::Cable);
        m_artNet = std::make_unique<ScriptedWorkerTransport>(ScriptedWorkerTransport::Link::ArtNet);
        m_rows = {{kUid, rowType}};
        StandAlone_CommandsTimings timings;
        timings.ackTimerCapMs = 50;
        m_commands = std::make_unique<StandAlone_Commands>(
            m_usb.get(), m_artNet.get(),
            [this](qlonglong uid, ushort) -> std::optional<int> {
                if (!m_rows.contains(uid))
                    return std::nullopt;
                return m_rows.value(uid);
            },
            timings);
    }

    // How a fixture answers every try of a request in the steps below.
    enum Answer { Ack, AckTimer, Nothing, Garbled };
    // Requests within commands: (request or "command starts" / "command ends", how
    // each try goes, the exchanges it takes).
    using CommandSteps = QList<std::tuple<QString, QString, int>>;
    // One request: command ("programming starts" starts programming again), how the
    // fixture answers, the exchanges it takes, its result.
    using Step = std::tuple<QString, Answer, int, bool>;
    // Over Art-Net (artNet) a try that left and got no reply comes back failed, as the
    // Art-Net link reports it; on the cable it times out.
    void runSteps(bool artNet = false)
    {
        ScriptedWorkerTransport &link = artNet ? *m_artNet : *m_usb;
        QFETCH(QList<Step>, steps);
        const QList<CommandCase> cases = commandCases();
        for (const auto &[name, answer, exchanges, result] : steps) {
            if (name == QLatin1String("programming starts")) {
                m_commands->saveFixtureStates({});
                continue;
            }
            const auto c = std::find_if(cases.cbegin(), cases.cend(), [&](const CommandCase &k) { return k.name == name; });
            QVERIFY(c != cases.cend());
            const int noReply = artNet ? RDM_Packet::ResultFailed : RDM_Packet::ResultTimeout;
            link.script(kUid, c->pid,
                        {answer == Ack        ? ScriptedWorkerTransport::ack(c->answer)
                         : answer == AckTimer ? ScriptedWorkerTransport::ackTimer()
                         : answer == Nothing  ? ScriptedWorkerTransport::failure(noReply)
                                              : ScriptedWorkerTransport::failure(RDM_Packet::ResultBadReply)});
            const int before = link.callCount();
            QByteArray delivered;
            QCOMPARE(c->call(*m_commands, delivered), result);
            QCOMPARE(link.callCount() - before, exchanges);
        }
    }

private slots:
    void initTestCase() { RDM_MetaTypes::registerAll(); }
    void init() { makeCommands(USB_CABLE); }

    // Every request-reply command against each way a fixture can answer: how often it
    // asks, what it returns and what it delivers.
    void commands_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("scenario");
        const QStringList scenarios{"ACK",      "9 failures then ACK", "failures only", "other PID forever",
                                    "NACK",     "ACK_TIMER then ACK",  "PDL 231",       "PDL 253",       "PDL 2",
                                    "unknown UID", "connection type 3", "node silent"};
        const QList<CommandCase> cases = commandCases();
        for (int i = 0; i < cases.size(); ++i)
            for (const QString &s : scenarios)
                QTest::addRow("%s, %s", qPrintable(cases[i].name), qPrintable(s)) << i << s;
    }
    void commands()
    {
        QFETCH(int, command);
        QFETCH(QString, scenario);
        const CommandCase c = commandCases().at(command);
        const bool isGet = c.commandClass == RDM_Packet::GET_COMMAND;
        QByteArray answer = c.answer;
        int expectedCalls = 1;
        bool expectedResult = true;
        if (scenario == "9 failures then ACK") {
            QList<Reply> replies(9, ScriptedWorkerTransport::failure(RDM_Packet::ResultTimeout));
            replies << ScriptedWorkerTransport::ack(answer);
            m_usb->script(kUid, c.pid, replies);
            expectedCalls = qMin(10, c.tries);
            expectedResult = c.tries == 10;
        } else if (scenario == "failures only") {
            m_usb->script(kUid, c.pid, {ScriptedWorkerTransport::failure(RDM_Packet::ResultBadReply)});
            expectedCalls = c.tries;
            expectedResult = false;
        } else if (scenario == "other PID forever") {
            m_usb->script(kUid, c.pid, {ScriptedWorkerTransport::otherPid(P::DEVICE_INFO)});
            expectedCalls = c.tries;
            expectedResult = false;
        } else if (scenario == "NACK") {
            m_usb->script(kUid, c.pid, {ScriptedWorkerTransport::nack(P::NR_DATA_OUT_OF_RANGE)});
            expectedResult = false;
        } else if (scenario == "ACK_TIMER then ACK") {
            m_usb->script(kUid, c.pid, {ScriptedWorkerTransport::ackTimer(), ScriptedWorkerTransport::ack(answer)});
            expectedCalls = 2;
        } else if (scenario == "PDL 231" || scenario == "PDL 253") {
            // 231 is the most data a reply frame can carry and is delivered whole; a
            // longer one cannot be framed (its message length would pass 255), so it is
            // a corrupt reply, asked again, never taken.
            answer = QByteArray(scenario == "PDL 231" ? 231 : 253, '\0');
            for (int i = 0; i < answer.size(); ++i)
                answer[i] = char(i);
            m_usb->script(kUid, c.pid, {ScriptedWorkerTransport::ack(answer)});
            if (scenario == "PDL 253") {
                expectedCalls = c.tries;
                expectedResult = false;
            }
        } else if (scenario == "PDL 2") {
            answer = QByteArray::fromHex("0102");
            m_usb->script(kUid, c.pid, {ScriptedWorkerTransport::ack(answer)});
            // The playback limit needs both of its counts.
            expectedResult = c.pid != P::PRESET_PLAYBACK_LIMIT || !isGet;
        } else if (scenario == "unknown UID") {
            m_rows.remove(kUid);
            m_usb->script(kUid, c.pid, {ScriptedWorkerTransport::ack(answer)});
            expectedCalls = 0;
            expectedResult = false;
        } else if (scenario == "node silent") {
            // Its Art-Net node is known not to answer: the link sends nothing and says
            // so at once, and another try would not go out either.
            m_usb->script(kUid, c.pid, {ScriptedWorkerTransport::failure(RDM_Packet::ResultNodeSilent)});
            expectedResult = false;
        } else if (scenario == "connection type 3") {
            m_rows.insert(kUid, 3);
            m_usb->script(kUid, c.pid, {ScriptedWorkerTransport::ack(answer)});
            expectedCalls = 0;
            expectedResult = false;
        } else {
            m_usb->script(kUid, c.pid, {ScriptedWorkerTransport::ack(answer)});
        }

        QByteArray delivered;
        const bool result = c.call(*m_commands, delivered);
        QCOMPARE(result, expectedResult);
        QCOMPARE(m_usb->callCount(), expectedCalls);
        QCOMPARE(m_artNet->callCount(), 0);
        for (const auto &call : m_usb->calls()) {
            QCOMPARE(call.uid(), kUid);
            QCOMPARE(int(call.request.commandClass()), int(c.commandClass));
            QCOMPARE(call.pid(), c.pid);
            QCOMPARE(call.subDevice(), 0);
            QCOMPARE(call.data(), c.sent);
        }
        if (isGet)
            QCOMPARE(delivered, expectedDelivery(c, answer, expectedResult));
    }

    // A fixture that answers ACK_TIMER and never gets to act is waited out three times
    // per request, not once per try; then it is busy with that request, and while it is
    // busy (with that request, or with everything until it answers anything) a request is
    // asked once and not waited for, until programming starts again. The steps as
    // runSteps takes them; a busy fixture answers ACK_TIMER.
    void busyFixture_data()
    {
        QTest::addColumn<QList<Step>>("steps");
        QTest::newRow("waited out three times")
            << QList<Step>{{"setOffline", AckTimer, 4, false}};
        QTest::newRow("then asked once for the same request")
            << QList<Step>{{"setOffline", AckTimer, 4, false}, {"setOffline", AckTimer, 1, false}};
        QTest::newRow("then once for every other request")
            << QList<Step>{{"setOffline", AckTimer, 4, false},
                           {"setSynchronized", AckTimer, 1, false},
                           {"getCapturePreset", AckTimer, 1, false},
                           {"setManualMode", AckTimer, 1, false}};
        QTest::newRow("an answer to the request itself ends it")
            << QList<Step>{{"setOffline", AckTimer, 4, false},
                           {"setOffline", Ack, 1, true},
                           {"setOffline", AckTimer, 4, false}};
        QTest::newRow("busy with one request, answering the others")
            << QList<Step>{{"setCapturePreset", AckTimer, 4, false},
                           {"getCapturePreset", Ack, 1, true},
                           {"setCapturePreset", AckTimer, 1, false},
                           {"setOffline", AckTimer, 4, false},
                           {"setSynchronized", AckTimer, 1, false}};
        QTest::newRow("waited out again once programming starts again")
            << QList<Step>{{"setOffline", AckTimer, 4, false}, {"programming starts", Ack, 0, true},
                           {"setSynchronized", AckTimer, 4, false}};
        QTest::newRow("a request of two tries is not waited for at its last")
            << QList<Step>{{"setPresetPlaybackLimit", AckTimer, 2, false}, {"setOffline", AckTimer, 1, false}};
    }
    void busyFixture() { runSteps(); }

    // A fixture that answers nothing at all (each try times out, or over Art-Net comes
    // back failed) is asked in full once; after that it is silent and every request asks
    // it once, until it answers anything or programming starts again. A request it let run out without a reply is asked
    // once also while it answers others, until it answers that one. A fixture that
    // answers, even garbled, is no silent one. The steps as runSteps takes them.
    void silentFixture_data()
    {
        QTest::addColumn<bool>("artNet");
        QTest::addColumn<QList<Step>>("steps");
        const auto newRow = [](const char *name, const QList<Step> &steps) {
            QTest::addRow("cable: %s", name) << false << steps;
            QTest::addRow("Art-Net: %s", name) << true << steps;
        };
        newRow("asked in full the first time", {{"setOffline", Nothing, 10, false}});
        newRow("then once for every request",
               {{"setOffline", Nothing, 10, false},
                {"setOffline", Nothing, 1, false},
                {"setSynchronized", Nothing, 1, false},
                {"getCapturePreset", Nothing, 1, false},
                {"setManualMode", Nothing, 1, false}});
        newRow("an answer to another request ends it for the others",
               {{"setOffline", Nothing, 10, false},
                {"setSynchronized", Ack, 1, true},
                {"getCapturePreset", Nothing, 10, false}});
        newRow("an answer to the request itself ends it",
               {{"setOffline", Nothing, 10, false}, {"setOffline", Ack, 1, true}, {"setOffline", Nothing, 10, false}});
        // A fixture that takes each preset but never answers its read-back would
        // otherwise cost every read-back of a capture all its tries.
        newRow("a request never answered stays asked once while others are answered",
               {{"setCapturePreset", Ack, 1, true},
                {"getCapturePreset", Nothing, 10, false},
                {"setCapturePreset", Ack, 1, true},
                {"getCapturePreset", Nothing, 1, false},
                {"setCapturePreset", Ack, 1, true},
                {"getCapturePreset", Nothing, 1, false},
                {"setOffline", Nothing, 10, false}});
        newRow("asked in full again once programming starts again",
               {{"setOffline", Nothing, 10, false},
                {"programming starts", Ack, 0, true},
                {"setSynchronized", Nothing, 10, false}});
        newRow("a request of two tries", {{"setPresetPlaybackLimit", Nothing, 2, false}, {"setOffline", Nothing, 1, false}});
        newRow("garbled answers are answers",
               {{"setOffline", Garbled, 10, false}, {"setSynchronized", Garbled, 10, false}});
    }
    void silentFixture()
    {
        QFETCH(bool, artNet);
        if (artNet)
            makeCommands(ETHERNET_ARTNET);
        runSteps(artNet);
    }

    // The network refuses a request to the fixture's node on the spot (no route to it):
    // it is tried as any failure, and a failure text names the fixture not sent, in the
    // words the RDM page uses, only when no try of its latest request left and no other
    // failed request to it in the same command left either: what left may have taken
    // effect. A try that left (unanswered, refused by the fixture or taken) leaves the
    // fixture named as ever; a request the fixture took is no failure.
    void aFixtureTheNetworkRefusedIsNamedNotSent_data()
    {
        QTest::addColumn<QList<Reply>>("earlier");  // to a manual output SET before it; none: not asked
        QTest::addColumn<bool>("commandBetween");   // a new command begins after the earlier request
        QTest::addColumn<QList<Reply>>("replies");  // to the DMX lost mode SET; the last one stays
        QTest::addColumn<int>("tries");
        QTest::addColumn<bool>("notSent");
        const Reply refused = ScriptedWorkerTransport::notSent();
        const Reply silent = ScriptedWorkerTransport::failure(RDM_Packet::ResultTimeout);
        const QList<Reply> none;
        const int all = StandAlone_Commands::kTries;
        QTest::newRow("every try refused") << none << false << QList<Reply>{refused} << all << true;
        QTest::newRow("unanswered, then refused") << none << false << QList<Reply>{silent, refused} << all << false;
        QTest::newRow("refused, then unanswered")
            << none << false << QList<Reply>{refused, refused, silent} << all << false;
        QTest::newRow("refused, then refused by the fixture")
            << none << false << QList<Reply>{refused, ScriptedWorkerTransport::nack(0x0006)} << 2 << false;
        // The silent fixture is asked once from then on.
        QTest::newRow("an earlier request unanswered")
            << QList<Reply>{silent} << false << QList<Reply>{refused} << 1 << false;
        QTest::newRow("an earlier request refused by the fixture")
            << QList<Reply>{ScriptedWorkerTransport::nack(0x0006)} << false << QList<Reply>{refused} << all << false;
        QTest::newRow("an earlier request refused by the network")
            << QList<Reply>{refused} << false << QList<Reply>{refused} << all << true;
        QTest::newRow("an earlier request taken")
            << QList<Reply>{ScriptedWorkerTransport::ack()} << false << QList<Reply>{refused} << all << true;
        QTest::newRow("unanswered in the command before")
            << QList<Reply>{silent} << true << QList<Reply>{refused} << 1 << true;
    }
    void aFixtureTheNetworkRefusedIsNamedNotSent()
    {
        QFETCH(QList<Reply>, earlier);
        QFETCH(bool, commandBetween);
        QFETCH(QList<Reply>, replies);
        QFETCH(int, tries);
        QFETCH(bool, notSent);
        makeCommands(ETHERNET_ARTNET);
        if (!earlier.isEmpty())
            m_artNet->script(kUid, P::MANUAL_MODE, earlier);
        m_artNet->script(kUid, P::DMX_LOST_MODE, replies);
        m_artNet->script(kUid, P::STAND_ALONE_MODE, {ScriptedWorkerTransport::ack()});
        RDM_ConfigParameters fixture;
        fixture.devUID.value = kUid;
        fixture.label.value = QStringLiteral("Wash 3");
        const QString plain = QStringLiteral("Wash 3 (7ff440000001)");
        m_commands->beginCommand();
        if (!earlier.isEmpty()) {
            uchar values[] = {1, 10};
            m_commands->setManualMode(kUid, 2, values);
        }
        if (commandBetween)
            m_commands->beginCommand();
        QVERIFY(!m_commands->setOffline(kUid, 2));
        QCOMPARE(m_artNet->callsFor(P::DMX_LOST_MODE).size(), tries);
        QCOMPARE(m_commands->namedNotSent(kUid, 0), notSent);
        QCOMPARE(m_commands->failedFixtureText(fixture),
                 notSent ? plain + QStringLiteral(" (not sent: the fixture's link failed to send)") : plain);
        // A later request that leaves names it as ever again.
        QVERIFY(m_commands->setSynchronized(kUid, 1));
        QCOMPARE(m_commands->failedFixtureText(fixture), plain);
    }

    // A request none of whose tries left is named not sent with why: the link stopped
    // from outside (the user stopped RDM, the program's close) wrote nothing, and that is
    // the stop's doing; a link that stopped itself after a write failed for good, or a
    // node the network cannot reach while the link works on, failed to send it. The
    // stop comes in the gap between two requests of the command or between two tries
    // of one (the try before it refused by the network); one that comes while a try is
    // out leaves the fixture named as ever, as that try left. Every command.
    void aFixtureOnAStoppedLinkIsNamedWhy_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("named"); // what follows the fixture's name
        const QString stopped = QStringLiteral(" (not sent: the fixture's link was stopped)");
        const QString failed = QStringLiteral(" (not sent: the fixture's link failed to send)");
        const QList<QPair<QString, QString>> links{
            {QStringLiteral("stopped by the user in the gap"), stopped},
            {QStringLiteral("refused by the network, then stopped by the user"), stopped},
            {QStringLiteral("failed for good in the gap"), failed},
            {QStringLiteral("refused by the network, then failed for good"), failed},
            {QStringLiteral("node unreachable, the link works on"), failed},
            {QStringLiteral("stopped by the user while a try was out"), QString()},
        };
        const QList<CommandCase> cases = commandCases();
        for (int i = 0; i < cases.size(); ++i)
            for (const auto &[link, named] : links)
                QTest::addRow("%s, %s", qPrintable(cases[i].name), qPrintable(link)) << i << link << named;
    }
    void aFixtureOnAStoppedLinkIsNamedWhy()
    {
        QFETCH(int, command);
        QFETCH(QString, link);
        QFETCH(QString, named);
        const CommandCase c = commandCases().at(command);
        makeCommands(ETHERNET_ARTNET);
        ScriptedWorkerTransport *artNet = m_artNet.get();
        const bool byFailedWrite = link.contains(QLatin1String("failed for good"));
        if (link.endsWith(QLatin1String("in the gap"))) {
            // The request before it in the command is taken; the link stops as its
            // answer comes back.
            const quint16 before = c.pid == P::DMX_LOST_MODE ? P::STAND_ALONE_MODE : P::DMX_LOST_MODE;
            artNet->respond(kUid, before, [artNet, byFailedWrite](const RDM_Packet &) {
                artNet->stop(byFailedWrite);
                return ScriptedWorkerTransport::ack();
            });
            m_commands->beginCommand();
            QVERIFY(before == P::DMX_LOST_MODE ? m_commands->setOffline(kUid, 2)
                                               : m_commands->setSynchronized(kUid, 1));
        } else if (link.startsWith(QLatin1String("refused by the network"))) {
            // The first try finds the link working; the second stops it as it is refused.
            auto tries = std::make_shared<int>(0);
            artNet->respond(kUid, c.pid, [artNet, byFailedWrite, tries](const RDM_Packet &) {
                if (++*tries == 2)
                    artNet->stop(byFailedWrite);
                return ScriptedWorkerTransport::notSent();
            });
            m_commands->beginCommand();
        } else if (link == QLatin1String("node unreachable, the link works on")) {
            artNet->script(kUid, c.pid, {ScriptedWorkerTransport::notSent()});
            m_commands->beginCommand();
        } else {
            artNet->respond(kUid, c.pid, [artNet](const RDM_Packet &) {
                artNet->stop();
                return ScriptedWorkerTransport::failure(RDM_Packet::ResultFailed);
            });
            m_commands->beginCommand();
        }
        QByteArray delivered;
        QVERIFY(!c.call(*m_commands, delivered));
        // Every try was made: a stopped link answers each at once.
        QCOMPARE(artNet->callsFor(c.pid).size(), c.tries);
        RDM_ConfigParameters fixture;
        fixture.devUID.value = kUid;
        fixture.label.value = QStringLiteral("Wash 3");
        QCOMPARE(m_commands->failedFixtureText(fixture), QStringLiteral("Wash 3 (7ff440000001)") + named);
        QCOMPARE(m_commands->namedNotSent(kUid, 0), !named.isEmpty());
    }

    // Within one command, a fixture that answered none of three requests in a row is
    // given up: its further requests fail at once and send nothing, and a failure text
    // names it with why. Over Art-Net a request that left and got nothing back fails
    // rather than times out; it counts all the same. Any answer (also a refusal) ends a
    // run; a request the network refused on the spot is none. Outside a command nothing
    // is given up, and the end of a command forgets it. Steps: (request, how each try
    // goes: "lost" no reply, "refused" by the network, "nack", "ack"; exchanges).
    void givenUpWithinACommand_data()
    {
        using S = CommandSteps;
        QTest::addColumn<S>("steps");
        const int t = StandAlone_Commands::kTries;
        // After its first request ran out the fixture is silent and asked once per request.
        QTest::newRow("three unanswered in a row")
            << S{{"command starts", "", 0}, {"setOffline", "lost", t}, {"setSynchronized", "lost", 1},
                 {"setPresetPlaybackLimit", "lost", 1}, {"setCapturePreset", "ack", 0}, {"getCapturePreset", "ack", 0}};
        QTest::newRow("an answer ends the run")
            << S{{"command starts", "", 0}, {"setOffline", "lost", t}, {"setSynchronized", "lost", 1},
                 {"setCapturePreset", "nack", 1}, {"setOffline", "lost", 1}, {"setSynchronized", "lost", 1},
                 {"setCapturePreset", "ack", 1}};
        QTest::newRow("refused by the network is no silence")
            << S{{"command starts", "", 0}, {"setOffline", "lost", t}, {"setSynchronized", "lost", 1},
                 {"setCapturePreset", "refused", 1}, {"setPresetPlayback", "lost", 1}, {"setOffline", "ack", 0}};
        QTest::newRow("outside a command")
            << S{{"setOffline", "lost", t}, {"setSynchronized", "lost", 1}, {"setPresetPlayback", "lost", 1},
                 {"setCapturePreset", "lost", 1}};
        QTest::newRow("nested commands: the outermost decides, its end forgets")
            << S{{"command starts", "", 0}, {"setOffline", "lost", t}, {"command starts", "", 0},
                 {"setSynchronized", "lost", 1}, {"command ends", "", 0}, {"setPresetPlayback", "lost", 1},
                 {"setCapturePreset", "ack", 0}, {"command ends", "", 0}, {"setCapturePreset", "ack", 1}};
    }
    void givenUpWithinACommand()
    {
        QFETCH(CommandSteps, steps);
        makeCommands(ETHERNET_ARTNET);
        const QList<CommandCase> cases = commandCases();
        RDM_ConfigParameters fixture;
        fixture.devUID.value = kUid;
        fixture.label.value = QStringLiteral("Wash 3");
        bool givenUp = false;
        for (const auto &[name, how, exchanges] : steps) {
            if (name == QLatin1String("command starts")) {
                m_commands->commandStarted();
                continue;
            }
            if (name == QLatin1String("command ends")) {
                m_commands->commandEnded();
                continue;
            }
            const auto c = std::find_if(cases.cbegin(), cases.cend(), [&](const CommandCase &k) { return k.name == name; });
            QVERIFY(c != cases.cend());
            const Reply reply = how == QLatin1String("ack")       ? ScriptedWorkerTransport::ack(c->answer)
                                : how == QLatin1String("nack")    ? ScriptedWorkerTransport::nack(0x0006)
                                : how == QLatin1String("refused") ? ScriptedWorkerTransport::notSent()
                                                                  : ScriptedWorkerTransport::failure(RDM_Packet::ResultFailed);
            m_artNet->script(kUid, c->pid, {reply});
            // Given up before the request: it sends nothing.
            QCOMPARE(m_commands->givenUp(kUid, 0), exchanges == 0);
            const int before = int(m_artNet->calls().size());
            QByteArray delivered;
            const bool result = c->call(*m_commands, delivered);
            QCOMPARE(int(m_artNet->calls().size()) - before, exchanges);
            QCOMPARE(result, exchanges > 0 && how == QLatin1String("ack"));
            givenUp = m_commands->givenUp(kUid, 0);
            QCOMPARE(m_commands->failedFixtureText(fixture).contains(StandAlone_Commands::givenUpText()), givenUp);
        }
        // Another thread's command is its own: nothing of this one reaches it.
        std::thread other([this] { QVERIFY(!m_commands->givenUp(kUid, 0)); });
        other.join();
    }

    // Two requests byte for byte as they go out.
    void goldenFrames()
    {
        m_usb->script(kUid, P::PRESET_PLAYBACK_LIMIT, {ScriptedWorkerTransport::ack(QByteArray::fromHex("00010002"))});
        m_usb->script(kUid, P::CAPTURE_PRESET, {ScriptedWorkerTransport::ack()});
        ushort available = 0, largest = 0;
        QVERIFY(m_commands->getPresetPlaybackLimit(kUid, available, largest));
        uchar capture[] = {0, 2, 0, 50, 0, 50, 0, 50, 0x10, 0x20};
        m_rows.insert(kUid, ETHERNET_ARTNET);
        m_artNet->script(kUid, P::CAPTURE_PRESET, {ScriptedWorkerTransport::ack()});
        QVERIFY(m_commands->setCapturePreset(kUid, 10, capture, 1));
        QCOMPARE(requestBytes(m_usb->calls().at(0).request).toHex(' '),
                 QByteArray("cc 01 18 7f f4 40 00 00 01 7f f4 00 00 00 00 00 01 00 00 00 20 81 0b 00 04 b9"));
        QCOMPARE(requestBytes(m_artNet->calls().at(0).request).toHex(' '),
                 QByteArray("cc 01 22 7f f4 40 00 00 01 7f f4 00 00 00 00 00 01 00 00 01 30 10 30 0a "
                            "00 02 00 32 00 32 00 32 10 20 05 5a"));
        QCOMPARE(available, ushort(1));
        QCOMPARE(largest, ushort(2));
    }

    // Preset playback to a maker's broadcast UID goes out once per link, no reply read.
    void broadcastPerLink_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("cable") << int(USB_CABLE);
        QTest::newRow("Ethernet") << int(ETHERNET);
        QTest::newRow("Art-Net") << int(ETHERNET_ARTNET);
        QTest::newRow("connection type 3") << 3;
    }
    void broadcastPerLink()
    {
        QFETCH(int, type);
        const qint64 broadcast = 0x7FF4FFFFFFFFLL;
        const QList<qlonglong> universes{kUid, 0x7FF440000002LL};
        uchar data[] = {0, 1, 255};
        const bool sent = m_commands->broadcastPresetPlayback(broadcast, universes, 3, data, 0xFFFF,
                                                              Fixture_ConnectionType(type));
        QCOMPARE(sent, type != 3);
        const auto usb = m_usb->broadcasts();
        const auto net = m_artNet->broadcasts();
        QCOMPARE(usb.size(), type == USB_CABLE ? 1 : 0);
        QCOMPARE(net.size(), type == ETHERNET || type == ETHERNET_ARTNET ? 1 : 0);
        QCOMPARE(m_usb->callCount() + m_artNet->callCount(), 0);
        if (type == 3)
            return;
        const ScriptedWorkerTransport::Broadcast b = type == USB_CABLE ? usb.first() : net.first();
        QVERIFY(!b.expectReply);
        QCOMPARE(b.uids, type == USB_CABLE ? QList<qint64>{} : QList<qint64>(universes.begin(), universes.end()));
        QCOMPARE(b.connectionType, type);
        QCOMPARE(b.frame.destination(), broadcast);
        QCOMPARE(int(b.frame.subDevice()), 0xFFFF);
        QCOMPARE(b.frame.heldPid(), P::held(P::PRESET_PLAYBACK));
        QCOMPARE(bufferBytes(b.frame.parameterData(), b.frame.pdl()), QByteArray::fromHex("0001ff"));
    }

    // The saved modes go back in map order, DMX lost mode first; modes the reader never
    // read are left alone; the map is emptied; an empty map sends nothing.
    void restoreFixtureStates()
    {
        auto row = [](qint64 uid, quint16 sub, std::optional<quint8> lost, std::optional<quint8> alone) {
            RDM_ConfigParameters r;
            r.devUID.value = uid;
            r.subDevice = sub;
            if (lost)
                r.dmxLostMode.setRead(*lost);
            if (alone)
                r.standAloneMode.setRead(*alone);
            return r;
        };
        m_rows.insert(kUid + 1, USB_CABLE);
        m_usb->setDefaultReply(ScriptedWorkerTransport::ack());
        m_commands->restoreFixtureStates();
        QCOMPARE(m_usb->callCount(), 0);

        m_commands->saveFixtureStates({row(kUid + 1, 0, 2, 1), row(kUid, 1, std::nullopt, 2), row(kUid, 0, 3, std::nullopt)});
        QCOMPARE(m_commands->restoreMap().size(), 3);
        // While the last fixture is being restored, the map holds only that fixture: what
        // a restore cut off would leave unrestored.
        QList<QPair<qlonglong, ushort>> pending;
        m_usb->respond(kUid + 1, P::DMX_LOST_MODE, [this, &pending](const RDM_Packet &) {
            pending = m_commands->restoreMap().keys();
            return ScriptedWorkerTransport::ack();
        });
        m_commands->restoreFixtureStates();
        QVERIFY(m_commands->restoreMap().isEmpty());
        QCOMPARE(pending, (QList<QPair<qlonglong, ushort>>{{kUid + 1, 0}}));
        // Each mode set is read back once, right after its SET.
        QList<std::tuple<qint64, int, quint16, QByteArray>> sent;
        const auto calls = m_usb->calls();
        for (int i = 0; i < calls.size(); ++i) {
            const auto &call = calls.at(i);
            if (call.request.commandClass() != RDM_Packet::SET_COMMAND)
                continue;
            sent.append({call.uid(), call.subDevice(), call.pid(), call.data()});
            QVERIFY(i + 1 < calls.size());
            QCOMPARE(int(calls.at(i + 1).request.commandClass()), int(RDM_Packet::GET_COMMAND));
            QCOMPARE(calls.at(i + 1).pid(), call.pid());
            QCOMPARE(calls.at(i + 1).uid(), call.uid());
            QCOMPARE(calls.at(i + 1).subDevice(), call.subDevice());
        }
        QCOMPARE(calls.size(), 2 * sent.size());
        const QList<std::tuple<qint64, int, quint16, QByteArray>> expected{
            {kUid, 0, P::DMX_LOST_MODE, QByteArray(1, 3)},
            {kUid, 1, P::STAND_ALONE_MODE, QByteArray(1, 2)},
            {kUid + 1, 0, P::DMX_LOST_MODE, QByteArray(1, 2)},
            {kUid + 1, 0, P::STAND_ALONE_MODE, QByteArray(1, 1)}};
        QCOMPARE(sent, expected);
    }

    // A fixture that answers ACK to a mode put back but keeps another one is named as
    // not restored; one that holds it, or gives no value back, is restored.
    void restoreNamesAModeTheFixtureKeeps_data()
    {
        QTest::addColumn<quint16>("pid");
        QTest::addColumn<QList<Reply>>("readBack");
        QTest::addColumn<bool>("restored");
        for (quint16 pid : {quint16(P::DMX_LOST_MODE), quint16(P::STAND_ALONE_MODE)}) {
            const QByteArray name = pid == P::DMX_LOST_MODE ? "DMX lost mode" : "stand-alone mode";
            QTest::addRow("%s held", name.constData())
                << pid << QList<Reply>{ScriptedWorkerTransport::ack(QByteArray(1, 2))} << true;
            QTest::addRow("%s kept at another", name.constData())
                << pid << QList<Reply>{ScriptedWorkerTransport::ack(QByteArray(1, 0))} << false;
            QTest::addRow("%s not given back", name.constData())
                << pid << QList<Reply>{ScriptedWorkerTransport::nack(P::NR_UNKNOWN_PID)} << true;
        }
    }
    void restoreNamesAModeTheFixtureKeeps()
    {
        QFETCH(quint16, pid);
        QFETCH(QList<Reply>, readBack);
        QFETCH(bool, restored);
        RDM_ConfigParameters r;
        r.devUID.value = kUid;
        r.dmxLostMode.setRead(2);
        r.standAloneMode.setRead(2);
        m_usb->setDefaultReply(ScriptedWorkerTransport::ack(QByteArray(1, 2)));
        m_usb->script(kUid, pid, {ScriptedWorkerTransport::ack()}, RDM_Packet::SET_COMMAND);
        m_usb->script(kUid, pid, readBack, RDM_Packet::GET_COMMAND);
        m_commands->saveFixtureStates({r});
        const QList<QPair<qlonglong, ushort>> notRestored = m_commands->restoreFixtureStates();
        using Keys = QList<QPair<qlonglong, ushort>>;
        const Keys expected = restored ? Keys() : Keys{{kUid, 0}};
        QCOMPARE(notRestored, expected);
        QCOMPARE(m_usb->calls().size(), 4);
    }

    // On both simulated links against a stand-alone fixture: live output shows, three
    // scenes are captured and read back byte for byte, the limit follows, a limit above
    // the fixture's largest is refused, broadcast playback reaches the fixture and the
    // modes are restored.
    void endToEnd_data()
    {
        QTest::addColumn<int>("link");
        QTest::newRow("cable") << int(SimLinkRig::Link::Cable);
        QTest::newRow("Art-Net") << int(SimLinkRig::Link::ArtNet);
    }
    void endToEnd()
    {
        QFETCH(int, link);
        SimLinkRig rig{SimLinkRig::Link(link)};
        SimRdmResponder &fixture = rig.addFullFixture(kUid, 0, 1);
        SimStandAloneModel model(fixture, 3, 4);
        model.setModes(1, 2);
        QVERIFY(rig.start());
        const int type = rig.announcedType();
        StandAlone_Commands commands(rig.usb(), rig.artNet(), [kType = type](qlonglong uid, ushort) -> std::optional<int> {
            return uid == kUid ? std::optional<int>(kType) : std::nullopt;
        });
        RDM_ConfigParameters row;
        row.devUID.value = kUid;
        row.dmxLostMode.setRead(1);
        row.standAloneMode.setRead(2);

        QList<QByteArray> scenes;
        for (int n = 1; n <= 3; ++n)
            scenes << QByteArray::fromHex("000" + QByteArray::number(n) + "003200320032") + QByteArray(4, char(10 * n));
        bool outputOk = false, capturedOk = false, limitOk = false, tooHighRefused = false, broadcastOk = false;
        ushort available = 0, largest = 0;
        QList<QByteArray> readBack;
        std::atomic<bool> done{false};
        std::thread worker([&] {
            commands.saveFixtureStates({row});
            commands.setOffline(kUid, 0);
            uchar live[] = {1, 11, 22, 33, 44};
            outputOk = commands.setManualMode(kUid, 5, live);
            capturedOk = true;
            for (QByteArray scene : scenes)
                capturedOk = commands.setCapturePreset(kUid, uchar(scene.size()), reinterpret_cast<uchar *>(scene.data()))
                             && capturedOk;
            limitOk = commands.setPresetPlaybackLimit(kUid, 3);
            tooHighRefused = !commands.setPresetPlaybackLimit(kUid, 4);
            commands.getPresetPlaybackLimit(kUid, available, largest);
            for (int n = 1; n <= 3; ++n) {
                uchar buffer[kBuffer] = {};
                if (commands.getCapturePreset(kUid, ushort(n), buffer))
                    readBack << bufferBytes(buffer, int(scenes.at(n - 1).size()));
            }
            uchar play[] = {0xFF, 0xFF, 0xFF};
            broadcastOk = commands.broadcastPresetPlayback(0x7FF4FFFFFFFFLL, {kUid}, 3, play, 0xFFFF,
                                                           Fixture_ConnectionType(type));
            commands.restoreFixtureStates();
            done = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(done.load(), 60000);
        worker.join();
        QVERIFY(outputOk);
        QCOMPARE(model.shownOutput(), QByteArray::fromHex("0b16212c"));
        QVERIFY(capturedOk);
        QCOMPARE(readBack, scenes);
        QVERIFY(limitOk);
        QVERIFY(tooHighRefused);
        QCOMPARE(available, ushort(3));
        QCOMPARE(largest, ushort(3));
        QVERIFY(broadcastOk);
        QTRY_COMPARE_WITH_TIMEOUT(model.state().playback, QByteArray::fromHex("ffffff"), 10000);
        const SimStandAloneModel::State state = model.state();
        QCOMPARE(int(state.dmxLostMode), 1);
        QCOMPARE(int(state.standAloneMode), 2);
    }
};

} // namespace tst_StandAlone_Commands

using tst_StandAlone_Commands::TestStandAlone_Commands;
QTEST_GUILESS_MAIN(TestStandAlone_Commands)
#include "tst_StandAlone_Commands.moc"
