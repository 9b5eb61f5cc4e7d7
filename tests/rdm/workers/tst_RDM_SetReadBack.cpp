#include <QtTest>

#include "ScriptedWorkerTransport.h"
#include "rdm/records/RDM_Pid.h"
#include "rdm/transport/RDM_Packet.h"
#include "rdm/workers/RDM_SetReadBack.h"

// One namespace per test file: the area's test files are compiled together.
namespace tst_RDM_SetReadBack {

using Transport = ScriptedWorkerTransport;

namespace {
constexpr qint64 kUid = 0x7FF400000300;
constexpr int kTries = 3;
} // namespace

class TestRDM_SetReadBack : public QObject
{
    Q_OBJECT

private slots:
    // The read-back of an acknowledged SET whose GET brings no value: why it did not
    // is what a template run's notes give in brackets. A GET the network refused on the
    // spot at every try (no route to the fixture's node) never left, and is named not
    // sent; as soon as one try left unanswered, the fixture may have had it: no answer.
    // Tried as often either way.
    void whyNothingWasReadBack_data()
    {
        QTest::addColumn<QList<Transport::Reply>>("replies");
        QTest::addColumn<QString>("why");
        const QString notSent = QStringLiteral("not sent: the fixture's link failed to send");
        QTest::newRow("every try refused by the network") << QList<Transport::Reply>{Transport::notSent()} << notSent;
        QTest::newRow("unanswered") << QList<Transport::Reply>{Transport::failure(RDM_Packet::ResultTimeout)}
                                    << QStringLiteral("no answer");
        QTest::newRow("unanswered, then refused")
            << QList<Transport::Reply>{Transport::failure(RDM_Packet::ResultTimeout), Transport::notSent()}
            << QStringLiteral("no answer");
        QTest::newRow("refused, then unanswered")
            << QList<Transport::Reply>{Transport::notSent(), Transport::notSent(),
                                       Transport::failure(RDM_Packet::ResultTimeout)}
            << QStringLiteral("no answer");
        QTest::newRow("refused, then refused by the fixture")
            << QList<Transport::Reply>{Transport::notSent(), Transport::nack(0x0000)} << QStringLiteral("NACK");
    }
    void whyNothingWasReadBack()
    {
        QFETCH(QList<Transport::Reply>, replies);
        QFETCH(QString, why);
        Transport link(Transport::Link::ArtNet);
        link.script(kUid, RDM_Pid::FIXTURE_ID, replies);
        const RDM_SetReadBack::Result back = RDM_SetReadBack::read(
            link, kUid, 0, RDM_Pid::held(RDM_Pid::FIXTURE_ID), QByteArray("\x00\x2a", 2), kTries);
        QCOMPARE(back.kind, RDM_SetReadBack::Kind::Unread);
        QCOMPARE(back.why, why);
        if (why != QStringLiteral("NACK"))
            QCOMPARE(link.calls().size(), kTries);
    }
};

} // namespace tst_RDM_SetReadBack

using tst_RDM_SetReadBack::TestRDM_SetReadBack;
QTEST_GUILESS_MAIN(TestRDM_SetReadBack)
#include "tst_RDM_SetReadBack.moc"
