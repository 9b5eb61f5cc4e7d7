#include <QtTest>

#include "rdm/transport/ArtNetReplyStore.h"

class TestArtNetReplyStore : public QObject
{
    Q_OBJECT
private:
    static ArtNetReplyStore::StoredReply replyFrom(qint64 source, const QString &sender = QStringLiteral("10.0.0.2"))
    {
        return ArtNetReplyStore::StoredReply{QByteArray(40, 'r'), sender, source};
    }

private slots:
    // Unasked replies under ever new PIDs (a noisy or hostile node) never grow the store
    // past its bound; the oldest go first, the newest are kept for the waits.
    void floodOfUnaskedRepliesStaysBounded()
    {
        ArtNetReplyStore store;
        const int flood = 3 * ArtNetReplyStore::kMaxReplies;
        for (int i = 0; i < flood; ++i)
            store.store(uint16_t(i), replyFrom(0x100000000LL + i));
        QCOMPARE(store.count(), ArtNetReplyStore::kMaxReplies);
        const int firstKept = flood - ArtNetReplyStore::kMaxReplies;
        QVERIFY(!store.find(uint16_t(firstKept - 1), 0x100000000LL + firstKept - 1, QString()));
        QVERIFY(store.find(uint16_t(firstKept), 0x100000000LL + firstKept, QString()));
        QVERIFY(store.find(uint16_t(flood - 1), 0x100000000LL + flood - 1, QString()));
    }

    // A reply replaced in place counts once and becomes the newest; a key's own bound
    // still drops its first reply.
    void replacementsAndTheKeyBoundKeepTheCount()
    {
        ArtNetReplyStore store;
        store.store(1, replyFrom(7));
        for (int i = 0; i < ArtNetReplyStore::kMaxReplies - 1; ++i)
            store.store(2, replyFrom(1000 + i, QStringLiteral("10.0.0.%1").arg(i % 200)));
        QCOMPARE(store.count(), ArtNetReplyStore::kMaxRepliesPerKey + 1);
        for (int i = 0; i < ArtNetReplyStore::kMaxReplies; ++i)
            store.store(uint16_t(100 + i), replyFrom(5000 + i));
        QCOMPARE(store.count(), ArtNetReplyStore::kMaxReplies);
        QVERIFY(!store.find(1, 7, QString()));

        ArtNetReplyStore again;
        again.store(1, replyFrom(7));
        again.store(2, replyFrom(8));
        again.store(1, replyFrom(7)); // the same responder answers again: now the newest
        QCOMPARE(again.count(), 2);
        for (int i = 0; i < ArtNetReplyStore::kMaxReplies - 1; ++i)
            again.store(uint16_t(100 + i), replyFrom(5000 + i));
        QCOMPARE(again.count(), ArtNetReplyStore::kMaxReplies);
        QVERIFY(again.find(1, 7, QString()));
        QVERIFY(!again.find(2, 8, QString()));
    }

    // Every reply that answers the request goes, under any key; the others stay.
    void removeAllTakesEveryAnswerInOnePass()
    {
        ArtNetReplyStore store;
        const qint64 asked = 0x545200000001LL;
        for (int key = 0; key < 300; ++key) {
            store.store(uint16_t(key), replyFrom(asked));
            store.store(uint16_t(key), replyFrom(asked + 1));
        }
        store.store(7, replyFrom(asked, QStringLiteral("10.0.0.3")));
        QCOMPARE(store.count(), 601);
        store.removeAll(asked, QStringLiteral("10.0.0.2"));
        // the reply from another node answers nothing sent to 10.0.0.2: it stays
        QCOMPARE(store.count(), 301);
        QVERIFY(store.find(7, asked, QString()));
        QCOMPARE(store.smallestKeyFrom(asked, QStringLiteral("10.0.0.2")), -1);
        QVERIFY(store.find(299, asked + 1, QString()));
        store.removeAll(0xFFFFFFFFFFFFLL, QString());
        QCOMPARE(store.count(), 0);
        QCOMPARE(store.smallestKeyFrom(0xFFFFFFFFFFFFLL, QString()), -1);
    }

    // A reply answers a request sent to one node only when it comes from that node: a
    // second node that reaches the same UID (a fixture moved, a duplicate UID, another
    // controller's exchange with replies broadcast as Art-Net 3 nodes do) answers
    // nothing sent to the first. A request sent to every node takes it from any.
    void replyFromAnotherNodeAnswersOnlyRequestsToEveryNode()
    {
        const qint64 asked = 0x545200000001LL;
        const QString node = QStringLiteral("10.0.0.2");
        const QString other = QStringLiteral("10.0.0.3");
        ArtNetReplyStore store;
        store.store(0x8200, replyFrom(asked, other));
        QVERIFY(!store.find(0x8200, asked, node));
        QVERIFY(!store.hasFresh(0x8200, asked, node, true));
        QCOMPARE(store.smallestKeyFrom(asked, node), -1);
        QVERIFY(store.find(0x8200, asked, QString()));

        store.store(0x8200, replyFrom(asked, node));
        QCOMPARE(store.count(), 2);
        QCOMPARE(store.find(0x8200, asked, node)->sender, node);
        store.remove(0x8200, asked, node);
        QVERIFY(!store.find(0x8200, asked, node));
        QCOMPARE(store.find(0x8200, asked, QString())->sender, other);
        store.removeAll(asked, node);
        QCOMPARE(store.count(), 1);
    }

    // Two answers of a fixture to the same request sent twice differ only by their
    // transaction numbers: both are kept, and each answers only the request with its
    // number. A request that states no number takes either; a status reply carries none.
    void transactionNumberTellsAnswersToTheSameRequestApart()
    {
        const qint64 asked = 0x545200000001LL;
        const QString node = QStringLiteral("10.0.0.2");
        const auto answer = [&](int number) {
            ArtNetReplyStore::StoredReply r = replyFrom(asked, node);
            r.commandClass = 0x21;
            r.subDevice = 0;
            r.transactionNumber = number;
            return r;
        };
        const auto requestNumbered = [&](int number) {
            return ArtNetReplyStore::Request{asked, node, -1, 0x20, 0, number};
        };
        ArtNetReplyStore store;
        ArtNetReplyStore::StoredReply late = answer(4);
        late.datagram = QByteArray(40, 'o');
        store.store(0x6000, late);
        QVERIFY(!store.find(0x6000, requestNumbered(5)));
        store.store(0x6000, answer(5));
        QCOMPARE(store.count(), 2);
        QCOMPARE(store.find(0x6000, requestNumbered(5))->transactionNumber, 5);
        QCOMPARE(store.find(0x6000, requestNumbered(4))->datagram, QByteArray(40, 'o'));
        QVERIFY(store.find(0x6000, requestNumbered(-1)));
        store.remove(0x6000, requestNumbered(5));
        QVERIFY(!store.find(0x6000, requestNumbered(5)));
        QVERIFY(store.find(0x6000, requestNumbered(4)));

        ArtNetReplyStore::StoredReply status = answer(-1);
        status.datagram = QByteArray(24, '\0') + QByteArray("\xFF\xFF\xFF\x20", 4);
        store.store(0x6000, status);
        QVERIFY(store.find(0x6000, requestNumbered(9)));
    }

    // A request sent as copies (one per port-address) is answered under the number of any
    // copy, and by no other; a reply stored before the request went out answers none,
    // even with the request's number (numbers come round after 256 requests), nor does a
    // status reply kept from before.
    void copiesAndArrivalDecideWhatAnswers()
    {
        const qint64 asked = 0x545200000001LL;
        const auto numbered = [&](int number) {
            ArtNetReplyStore::StoredReply r = replyFrom(asked);
            r.transactionNumber = number;
            return r;
        };
        const auto copies = [&](std::initializer_list<int> numbers, quint64 after) {
            ArtNetReplyStore::Request request{0xFFFFFFFFFFFFLL, QString()};
            for (int n : numbers)
                request.oneOfTransactions.set(size_t(n));
            request.storedAfter = after;
            return request;
        };
        ArtNetReplyStore store;
        store.store(0x6000, numbered(5));
        ArtNetReplyStore::StoredReply status = numbered(-1);
        status.datagram = QByteArray(24, '\0') + QByteArray("\xFF\xFF\xFF\x20", 4);
        store.store(0x7000, status);
        QVERIFY(!store.find(0x6000, copies({6, 7}, 0)));
        QVERIFY(store.find(0x6000, copies({4, 5}, 0)));
        QVERIFY(store.find(0x7000, copies({4, 5}, 0)));

        const quint64 sent = store.lastArrival();
        QVERIFY(!store.find(0x6000, copies({5}, sent)));
        QVERIFY(!store.find(0x7000, copies({5}, sent)));
        store.store(0x6000, numbered(5)); // the same answer again, after the request went out
        QVERIFY(store.find(0x6000, copies({5}, sent)));
        QVERIFY(!store.find(0x6000, copies({6}, sent)));
    }

    // Another controller on the network asks the same fixture under the same number: its
    // answer answers it alone, and neither takes our answer's place in the store.
    void answerToAnotherControllerIsNotOurs()
    {
        const qint64 asked = 0x545200000001LL;
        const qint64 us = 0x7FF400000000LL;
        const auto answerTo = [&](qint64 controller) {
            ArtNetReplyStore::StoredReply r = replyFrom(asked);
            r.transactionNumber = 9;
            r.destinationUid = controller;
            return r;
        };
        ArtNetReplyStore::Request request{asked, QString()};
        request.transactionNumber = 9;
        request.requester = us;
        ArtNetReplyStore store;
        store.store(0x6000, answerTo(0x123400000005LL));
        QVERIFY(!store.find(0x6000, request));
        store.store(0x6000, answerTo(us));
        store.store(0x6000, answerTo(0x123400000005LL));
        QVERIFY(store.find(0x6000, request));
        QCOMPARE(store.find(0x6000, request)->destinationUid, us);
    }
};

QTEST_GUILESS_MAIN(TestArtNetReplyStore)
#include "tst_ArtNetReplyStore.moc"
