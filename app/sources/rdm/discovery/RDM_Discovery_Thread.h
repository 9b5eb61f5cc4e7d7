#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

#include "rdm/records/ETH_Packet.h"
#include "rdm/transport/Fixture_ConnectionType.h"
#include "rdm/transport/RDM_Links.h"
#include "rdm/transport/RDM_WorkerThread.h"
#include "rdm/discovery/RDM_DiscoveryTimings.h"
#include "rdm/discovery/UidOrder.h"
#include "utility/Main_PageNames.h"

class RDM_LinkSettings;
class QThread;
class QTimer;
class RDM_Communication;

// Finds the RDM fixtures on both links and keeps the list of fixtures the program
// knows. On the cable it runs the E1.20 search itself (un-mute all, mute the known
// fixtures, binary search with DISC_UNIQUE_BRANCH); over Art-Net it takes the UIDs
// the nodes list in their tables of devices. New fixtures and removals are announced
// by signal.
//
// The object moves to a thread of its own when RDM first starts; both cycles run
// there, driven by two timers. The page, popup, abort and Art-Net slots run on the
// GUI thread (direct connections), so the fixture list and the tables are guarded by
// one lock, which is never held across a transport call or an emit.
class RDM_Discovery_Thread : public QObject
{
    Q_OBJECT
public:
    using Timings = RDM_DiscoveryTimings;

    static constexpr qint64 kMaxUid = 0xFFFFFFFFFFFFLL;
    static constexpr qint64 kBroadcastUid = 0xFFFFFFFFFFFFLL;
    static constexpr uint16_t kDiscUniqueBranch = 0x0001;
    static constexpr uint16_t kDiscMute = 0x0002;
    static constexpr uint16_t kDiscUnMute = 0x0003;
    static constexpr int kResponseSize = 255;

    // An Art-Net fixture goes once its node's tables have left it out of three poll
    // cycles. A cycle in which its node answered the poll but listed no fixture at its
    // port-address, and no other node listed it, does not count: after a restart a node
    // answers polls at once while its own search of its lines still runs, its table
    // empty, missing or a TodNak meanwhile. Such cycles keep a fixture for kSearchCycles
    // cycles at the most: a node that lost its fixtures and lists nothing frees them.
    static constexpr int kSearchCycles = 12;
    // A node that answers no poll at all restarts (after a universe or firmware change,
    // a power cut): its fixtures stay in the list, their rows with whatever the user has
    // under way, for kSilentNodeCycles poll cycles (a minute), which a node's restart
    // fits in. Cycles in which a node that answers lists them elsewhere do not count. The
    // user hears that the node does not answer once it has missed kSilentTellCycles polls
    // (nodeNotAnswering), and again when it answers or its fixtures go (nodeSilenceOver).
    static constexpr int kSilentNodeCycles = 24;
    static constexpr int kSilentTellCycles = 3;
    // A node that left kRestartCycles polls in a row or more unanswered while its fixtures
    // were kept was away (restarted, switched off and on, its cable out): what is behind it
    // may have changed meanwhile (a fixture swapped, an address or a personality set at the
    // fixture, a fixture gone). Once it answers again, the check that closes that cycle
    // takes its kept fixtures out of the list, as a refresh does, and its tables bring back
    // those it still lists, read anew. It is the silence the user is told of: rows that
    // leave and come back are always explained ("answers again; its fixtures are read
    // again"), and a poll or two answered late (a busy network) takes nothing out.
    static constexpr int kRestartCycles = kSilentTellCycles;

    // UIDs given up in one cable search that are each probed alone before the user is
    // told of them: a collision can decode to a UID no fixture has, which then never
    // takes its mute either. More than this in one search are left to the next.
    static constexpr int kMaxConfirmationsPerSearch = 16;

    // Results of discUniqueBranch and validateDiscoveryResponse.
    enum BranchResult { NoResponse = 0, Collision = 1, SingleFixture = 2 };

    // settings: the link whose Ethernet state discovery follows (null: no Ethernet link).
    RDM_Discovery_Thread(RDM_Communication *usbComm, RDM_Communication *artnetComm, QObject *parent = nullptr,
                         const Timings &timings = Timings(), RDM_LinkSettings *settings = nullptr);
    ~RDM_Discovery_Thread() override;

    QThread *workerThread() const { return m_thread; }
    const Timings &timings() const { return m_timings; }

    // The steps of the cycles (run on the worker thread by the timers; public for tests).
    bool unMuteAllDevices(bool refresh);
    int muteDevice(qlonglong uid, Fixture_ConnectionType type, bool fromSearch);
    void checkUSBFixtures();
    void findUSBFixtures();
    int discUniqueBranch(qint64 lower, qint64 upper, qint64 &uid);
    static int validateDiscoveryResponse(qint64 lower, qint64 upper, const uint8_t *data, qint64 &uid);
    // The result of a branch probe of lower..upper as a search takes it: a collision
    // that is one clean answer (one encoding, its checksum good) from a UID outside the
    // range counts as that fixture answering alone, its UID in uid.
    static int branchOutcome(int result, qint64 lower, qint64 upper, const uint8_t *data, qint64 &uid);
    void addFixture(qint64 uid, Fixture_ConnectionType type, const ETH_Packet &eth);
    // Closes an Art-Net cycle: counts the misses of the fixtures its nodes did not list
    // and of the nodes that did not answer. Put off (nothing counted) while the link has
    // not caught up with its poll and the replies (RDM_Communication::repliesCaughtUp).
    void checkETHFixtures();
    void onUSB_Disconnected(bool usbConnected, bool ethConnected);

    // Set by the RDM page controller around its direct call of onDiscoveryRefresh.
    void setRefreshing(bool refreshing) { m_refreshing.store(refreshing); }
    bool isRefreshing() const { return m_refreshing.load(); }

    // Snapshots, taken under the lock.
    QList<qint64> fixtureList() const;
    QMap<qint64, Fixture_ConnectionType> typeTable() const;
    QMap<QString, ETH_Packet> nodeTable() const;
    QMap<QString, QList<qint64>> uidsPerIp() const;
    int missCount(qint64 uid) const;
    bool isBlocked() const { return m_blocked.load(); }
    bool isCableUsable() const { return m_usbUsable.load(); }
    bool isEthernetUsable() const { return m_ethUsable.load(); }
    bool isDiscoveryEnabled() const { return m_discoveryEnabled.load(); }
    bool isCableAborted() const { return m_links.abortFlag(RDM_Links::Cable).load(); }
    bool isEthernetAborted() const { return m_links.abortFlag(RDM_Links::Ethernet).load(); }
    // Probes of the last cable search, and the UIDs it gave up on (each confirmed by an
    // answer to a probe of it alone).
    int lastSearchProbes() const { return m_lastProbes.load(); }
    QList<qint64> lastGivenUp() const;
    bool isCableTimerActive() const;
    bool isArtNetTimerActive() const;

signals:
    void emitAddedNewFixtureToList(qlonglong devUID, Fixture_ConnectionType type, ETH_Packet eth);
    void emitRemovedFixtureFromList(qlonglong devUID, ushort subDev);
    void emitUpdateEthPacket(qlonglong devUID, ETH_Packet eth);
    void emitDiscoveryStarted(bool started);
    // A cable or Art-Net cycle has run through (the tests and the benchmark wait on it).
    void cycleFinished(bool isUSB);
    // A UID known on one link answers on the other too: two fixtures share it. The one
    // found first keeps the UID's row (`shownLink`); the other (`otherLink`) is not
    // shown. Said once per UID while it stays known. Link texts: "the USB cable",
    // "Art-Net node 10.0.0.1, universe 4".
    void uidOnTwoLinks(qlonglong devUID, QString shownLink, QString otherLink);
    // The cable search could not take in everything that answers it. `uids`: fixtures
    // that answer the search but that it cannot settle (they do not keep quiet when told
    // to, two fixtures share the UID, the cable cuts their answers short, or their answer
    // to the mute comes late or garbled), each confirmed by an answer to a probe of it
    // alone and said once until the cable is lost or the list refreshed; `stoppedShort`: the search stopped
    // at its probe limit before it had looked through every UID, said when searches
    // start to stop short.
    void cableSearchUnresolved(QList<qlonglong> uids, bool stoppedShort);
    // The node at `ip` (named `longName`) has answered no poll for kSilentTellCycles
    // cycles: its `fixtures` stay listed for `keptMs` more while it may be restarting.
    // Meanwhile requests to them end at once, not sent (tellLinkSilentNodes).
    void nodeNotAnswering(QString ip, QString longName, int fixtures, int keptMs);
    // The node told of by nodeNotAnswering answers again (`removed` 0, its fixtures kept),
    // or it stayed silent for kSilentNodeCycles cycles and its `removed` fixtures went.
    void nodeSilenceOver(QString ip, QString longName, int removed);

public slots:
    void onStartedRDM();
    void onStopedRDM(bool isUSB);
    void onDeviceConnectionStateChanged(bool usbflag, bool ethflag);
    void onDiscoveryRefresh();
    void onUpdateCurrentPage(Main_PageNames::Page page);
    void onUpdatePopupPage(Main_PageNames::PopupName popupName);
    void onUSBAbortOperations();
    void onETHAbortOperations();
    void onFixtureDiscoveryModeChanged(bool flag);
    void updateFixtureType(qlonglong devUID, Fixture_ConnectionType type);
    void removeFixture(qlonglong devUID);
    void update_ETHConnectionState();
    void onStartETH_RDM_AfterIpRebind();
    void onArtPollReply(QString ip, QString longName, qlonglong mac, quint8 portNum, quint16 oem);
    void onNewDiscovered(QString ip, qlonglong uid, ushort universe);
    // The node at ip said the port of these fixtures is gone for RDM: those listed under
    // ip are removed at once.
    void onFixturesGone(QString ip, QList<qlonglong> uids);
    // These fixtures are reached through the node at `to` now: those listed under `from`
    // move there with their rows (no removal), and their records are announced anew.
    void onFixturesMoved(QString from, QString to, QList<qlonglong> uids);
    // Another node (or another port of the fixture's node) lists a known UID too, in the
    // same poll cycle: a second fixture with it, at `universe` (the port-address) of the
    // node at ip. Told as uidOnTwoLinks.
    void onUidListedTwice(QString ip, qlonglong uid, ushort universe);
    void onETH_Aborted();
    void onDiscoThreadStarted();
    void onDiscoThreadStopped();

    // The two cycles.
    void startRDM_USBFixturesDiscovery();
    void startRDM_ETHFixturesDiscovery();

private:
    // Asked on the timer's own thread (blocking when called from another).
    static bool isTimerActive(QTimer *timer);
    // Stops the cycle timer while a cycle runs, with the cycle's interval set for its restart.
    static void holdCycleTimer(QTimer *timer, int intervalMs);
    // Expects m_lock held.
    void forgetLocked(qint64 uid);
    // Drops the node record of ip and its UID list (not its fixtures); expects m_lock held.
    void forgetNodeLocked(const QString &ip);
    // How the user names the link a fixture is reached through (see uidOnTwoLinks).
    static QString linkText(Fixture_ConnectionType type, const QString &ip, int universe);
    // The link `uid` is known on, as linkText words it.
    QString knownLinkTextLocked(qint64 uid) const;
    // Tells (once while `uid` stays known) that another fixture answers to the UID of a
    // known one, through `otherLink`.
    void tellTwoLinks(qint64 uid, const QString &otherLink);
    // Drops every node record (not the fixtures); expects m_lock held.
    void forgetAllNodesLocked();
    // Marks ip heard from in this Art-Net cycle; expects m_lock held. The node's name when
    // the user was told it did not answer: the caller, unlocked, tells it answers again
    // (nodeSilenceOver).
    std::optional<QString> heardLocked(const QString &ip)
    {
        m_nodeHeard.insert(ip, m_ethChecks);
        const auto told = m_toldSilent.constFind(ip);
        if (told == m_toldSilent.cend())
            return std::nullopt;
        const QString name = told.value();
        m_toldSilent.erase(told);
        // Its fixtures went meanwhile by another road (a refresh, a removal): none stayed.
        if (!m_uidsPerIp.contains(ip))
            return std::nullopt;
        return name;
    }
    // A fixture's node listed it again: its misses start over (after its node was away,
    // m_backFromAway). Expects m_lock held.
    void listedAgainLocked(qint64 uid);
    // Whether the fixture's node was away for kRestartCycles cycles or more and has been
    // heard from again by the cycle this check closes. Expects m_lock held.
    bool backFromAwayLocked(qint64 uid) const;
    // Whether the Art-Net cycle this check closes was one in which the fixture's node
    // answered but listed nothing at its port-address, and no other node listed it (its
    // node still searching). Expects m_lock held.
    bool missExcusedLocked(qint64 uid) const;
    // Whether the Art-Net cycle this check closes was one in which the fixture's node
    // answered nothing (no poll reply, no table) and no other node listed it: the node
    // may be restarting. Expects m_lock held.
    bool missSilentLocked(qint64 uid) const;
    // Drops the nodes unheard for the transport's stale count of poll cycles.
    void dropSilentNodes();
    // Hands the Art-Net link the nodes the user was told do not answer
    // (RDM_Communication::setSilentNodes), while the Art-Net cycles run: requests to their
    // fixtures end at once instead of waiting out their tries. Without the cycles (a stop,
    // another page, discovery off) nothing tells a silent node from one that is back, so
    // the link gets none. Any thread; no lock held.
    void tellLinkSilentNodes();
    bool typeTableEmpty() const;
    // A check pass over one link's fixtures goes on while that link is not aborted, no
    // refresh is under way and fixtures are known.
    bool checkGoesOn(RDM_Links::Link link) const;
    // One check pass over the fixture list: underLock(uid, type) runs with the list's
    // lock held, gone(uid, type) after it; a fixture gone says is removed and announced.
    template <class UnderLock, class Gone>
    void checkFixtures(RDM_Links::Link link, UnderLock underLock, Gone gone);
    bool onWorkerThread() const;
    void updateBlocked();
    // Removes (with its announcement) one fixture.
    void removeAnnounced(qint64 uid);
    bool searchMayGoOn() const;

    RDM_Links m_links;
    const Timings m_timings;
    RDM_LinkSettings *m_settings; // none: no Ethernet link
    RDM_WorkerThread m_worker{QStringLiteral("RDM_Discovery_Thread")};
    QThread *const m_thread = m_worker.thread();
    QTimer *m_usbTimer = nullptr; // worker thread only
    QTimer *m_ethTimer = nullptr; // worker thread only

    std::atomic<bool> m_usbUsable{false};
    std::atomic<bool> m_ethUsable{false};
    std::atomic<bool> m_discoveryEnabled{true};
    std::atomic<int> m_currentPage{Main_PageNames::FIRMWARE};
    std::atomic<int> m_currentPopup{Main_PageNames::NONE};
    std::atomic<bool> m_pageReported{false};
    std::atomic<bool> m_blocked{false};
    std::atomic<bool> m_refreshing{false};
    std::atomic<int> m_lastProbes{0};
    // False while the cable searches stop at their probe limit (fixtures on the cable
    // may then be missing from the list).
    std::atomic<bool> m_lastSearchComplete{true};

    // The search's own state (worker thread, or the caller of findUSBFixtures).
    bool m_searchError = false;
    // Where the next search's confirmation probes start in its sorted list of candidates.
    quint64 m_confirmRotation = 0;
    std::array<uint8_t, kResponseSize> m_response{};

    mutable QMutex m_lock;
    // The fixture list, in the order found. Every list here is kept so that a fixture
    // is found, added and removed without a search of the list: a network may announce
    // tens of thousands of UIDs every cycle, and as many may leave at once.
    UidOrder m_fixtures;
    QMap<qint64, Fixture_ConnectionType> m_types;
    // UIDs known on one link that answered on the other too, already told.
    QSet<qint64> m_twoLinkUids;
    QMap<qint64, int> m_missCounts;
    QMap<qint64, quint16> m_universes;
    QMap<qint64, quint16> m_oems;
    // Per fixture, the MAC address and long name of its node last announced.
    QMap<qint64, QPair<qint64, QString>> m_nodeNames;
    QMap<QString, UidOrder> m_uidsPerIp;
    // The node records, without their UID lists: those are m_nodeUids (each node's UIDs
    // in the order it first listed them) and are put in only by nodeTable(). A record
    // announced with a fixture lists that fixture alone: the receivers keep one record
    // per fixture, and a copy of the node's growing list in each would hold the square
    // of a large node's fixtures.
    QMap<QString, ETH_Packet> m_nodes;
    // Per node address, the MAC address, OEM code and long name its latest poll reply
    // gave. They outlive the node's record: a node answers a refresh's flush with its
    // table before its next poll reply, and its fixtures are announced with its name all
    // the same. At most kMaxNodeIdentities addresses.
    static constexpr int kMaxNodeIdentities = 32768;
    QHash<QString, ETH_Packet> m_nodeIdentities;
    // m_ipOfUid: the node address each listed fixture was added under (its m_uidsPerIp
    // list); m_nodesOfUid: the nodes whose records list a UID.
    QHash<qint64, QString> m_ipOfUid;
    QHash<QString, UidOrder> m_nodeUids;
    QMultiHash<qint64, QString> m_nodesOfUid;
    // Art-Net cycles (miss checks) run, and per node the count when it was last heard
    // from (a poll reply or a table): a node unheard for as many poll cycles as the
    // transport counts a node gone leaves the node list, with or without fixtures.
    quint64 m_ethChecks = 0;
    QHash<QString, quint64> m_nodeHeard;
    // Per node and port-address, the count when it last listed a UID there; per fixture,
    // the count when a node other than its own listed it, and how many of its misses
    // were excused (missExcusedLocked).
    QHash<QString, QHash<quint16, quint64>> m_listedAt;
    QHash<qint64, quint64> m_listedElsewhereAt;
    QHash<qint64, int> m_excusedMisses;
    // Per fixture, how many of its misses its node was silent for (missSilentLocked); the
    // silent nodes the user was told of (nodeNotAnswering), with their names.
    QHash<qint64, int> m_silentMisses;
    // Fixtures whose node listed them again after it was away for kRestartCycles cycles or
    // more: the next check takes them out, to be found and read anew.
    QSet<qint64> m_backFromAway;
    QHash<QString, QString> m_toldSilent;
    // Taken around each tellLinkSilentNodes, so that the last one to run hands over what
    // holds now (a page change racing the end of a cycle).
    QMutex m_silentNodesHandoff;
    QMap<QString, int> m_aliveCounts;
    QList<qint64> m_givenUp;
    // The UIDs given up that the user was told of (cableSearchUnresolved).
    QSet<qint64> m_toldUnresolved;
};
