#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QWaitCondition>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "RDM/ArtNetPortInfo.h"
#include "RDM/RDM_ARTNET_Timings.h"
#include "RDM/RDM_Communication.h"
#include "main/Main_PageNames.h"

class ConnectionSettings;
class QUdpSocket;

// RDM over Art-Net. The object, its socket and its timer live on the GUI thread;
// the RDM operations are called from worker threads and hand their datagrams to
// the GUI thread through emitWrite. Received ArtRdm replies land in a reply store
// that the waiting exchange reads; ArtPollReply and ArtTodData fill the node and
// fixture maps.
//
// The socket listens on every IPv4 address of the Art-Net port (a socket bound to
// a unicast address gets no broadcasts here) and keeps only datagrams addressed
// to the chosen adapter, its broadcast address or 255.255.255.255; it sends with
// the adapter's address as source.
class RDM_ARTNET_Communication : public QObject, public RDM_Communication
{
    Q_OBJECT
public:
    static constexpr quint16 kOpPoll = 0x2000;
    static constexpr quint16 kOpPollReply = 0x2100;
    static constexpr quint16 kOpAddress = 0x6000;
    static constexpr quint16 kOpTodRequest = 0x8000;
    static constexpr quint16 kOpTodData = 0x8100;
    static constexpr quint16 kOpTodControl = 0x8200;
    static constexpr quint16 kOpRdm = 0x8300;
    static constexpr int kArtRdmHeader = 24;
    // QUEUED_MESSAGE in the held (byte-swapped) form.
    static constexpr uint16_t kHeldQueuedMessage = 0x2000;

    // settings: the connection settings to follow (null: the process-wide instance).
    explicit RDM_ARTNET_Communication(QObject *parent = nullptr, ConnectionSettings *settings = nullptr,
                                      RDM_ARTNET_Timings timings = {});
    ~RDM_ARTNET_Communication() override;

    int init_Device() override;
    void deinit_Device() override;
    bool send_Start_DMX_Message() override;
    bool send_Start_RDM_Message() override;
    bool send_Stop_RDM_Message() override;
    bool send_RDM_Message(RDM_Packet &packet, bool expectReply, const QList<qint64> &uids,
                         int connectionType) override;
    bool recv_RDM_Message(RDM_Packet &packet) override;
    int recv_RDM_Brodcast_Response(RDM_Packet &packet, uint32_t &lastPacketNumber) override;
    int send_And_Receive_RDM_Message(RDM_Packet &packet) override;
    int sendArtAddress(qint64 uid, quint16 portAddress) override;
    bool send_And_Receive_Discovery_Message(RDM_Packet &packet, uint8_t *response) override;
    bool sendArtTodRequest(RDM_Packet &packet, const QString &ip, int portKey) override;
    int getDeviceInitStatus() override;
    bool isConnected() override;
    bool sendArtPoll() override;
    bool sendArtTodControl() override;
    int getInterfaceType() override;

    // The hub plugs its parameter setter in here (see abortOperations).
    void setIdentifyOffHandoff(IdentifyOffHandoff handoff) override;
    // The RDM page controller plugs its ethernet_ReinitCalled in here: called after
    // a bind retry or a re-initialisation succeeded.
    void setEthernetReinitCall(std::function<void()> call);

    static bool isAborted() { return s_abort.load(); }

    // Packet builders (complete UDP payloads).
    static QByteArray artPoll();
    static QByteArray artTodRequest(const ArtNetPortInfo &port);
    static QByteArray artTodControl(const ArtNetPortInfo &port);
    static QByteArray artAddress(uint16_t portAddress, uint8_t bindIndex);
    // ArtRdm for the target's port record, carrying frame bytes 1 .. message length + 1.
    static QByteArray artRdm(const ArtNetPortInfo &port, const RDM_Packet &packet);
    // Broadcast address of an adapter address and mask, by the rule the nodes expect.
    static QString broadcastAddressFor(const QString &ip, const QString &mask);

    // The receive path for one datagram from `sender` (what processData does with
    // the oldest queued datagram). Every read is bounded by the datagram's size.
    void handleDatagram(const QByteArray &datagram, const QString &sender);

    // Snapshots of the maps, for the controller's views and the tests.
    QMap<qint64, QString> uidToIp() const;
    QMap<qint64, ArtNetPortInfo> uidToPort() const;
    QMap<QString, QMap<int, ArtNetPortInfo>> nodePorts() const;
    int storedReplyCount() const;
    QString currentIP() const;
    QString broadcastIP() const;

signals:
    void emitProcessData();
    void emitWrite(QString IP, QByteArray Data);
    void emitArtPollReply(QString ip, QString longName, qlonglong mac, quint8 universe, quint16 oem);
    void emitNewFixture(QString ip, qlonglong uid, ushort universe);
    void emitAbort();
    void emitError(QString msg, int errorCode);
    void startETH_RDM_AfterIpRebind();

public slots:
    void reInit_Device();
    void timeoutHandle();
    void writeDatagramData(QString IP, QByteArray Data);
    void processPendingDatagrams();
    void processData();
    void onRemovedFixtureFromList(qlonglong devUID);
    void onUpdateCurrentPage(Main_PageNames::Page page);
    void onUpdateCurrentPopup(Main_PageNames::PopupName popup);
    // Switches identify off through the parameter setter, then makes every
    // exchange fail until RDM is started or stopped again. The identify-off runs on
    // the setter's thread (it needs replies, which only the GUI thread receives);
    // the flag goes up once it has run. Without a handoff the flag goes up at once.
    void abortOperations();

private:
    // One stored ArtRdm datagram and who sent it.
    struct StoredReply
    {
        QByteArray datagram; // empty once read by the broadcast-response read
        QString sender;
        qint64 sourceUid = -1;
    };
    struct Target
    {
        qint64 uid = 0;
        ArtNetPortInfo port;
        QString ip; // empty: the broadcast address
    };

    Target targetFor(qint64 uid) const;
    static bool isRdmPageOrPopup(int page, int popup);
    bool probe();
    void raiseAbort(quint64 generation);
    void wakeWaiters(bool endWaits);
    void clearAbort();
    // Reply-store access; every one of these expects s_waitMutex to be held.
    static int indexOfReply(const QList<StoredReply> &entries, qint64 asked, const QString &sentTo);
    const StoredReply *findReply(uint16_t key, qint64 asked, const QString &sentTo) const;
    bool hasFreshReply(uint16_t key, qint64 asked, const QString &sentTo, bool needData) const;
    void removeReply(uint16_t key, qint64 asked, const QString &sentTo);
    int smallestKeyFrom(qint64 asked, const QString &sentTo) const;
    // Waits at most ms for the predicate under s_waitMutex (held by the caller);
    // ends early on abort and on the wakes that must end every wait.
    template<typename Predicate>
    void waitFor(int ms, Predicate ready);
    static bool sourceMatches(qint64 source, qint64 asked);
    static bool isStatusReply(const QByteArray &rdm);

    RDM_ARTNET_Timings m_timings;
    ConnectionSettings *m_settings;

    QMap<uint16_t, QList<StoredReply>> m_replies; // guarded by s_waitMutex
    std::atomic<int> m_currentPage{Main_PageNames::FIRMWARE};
    std::atomic<int> m_currentPopup{Main_PageNames::NONE};
    int m_bindRetryCount = 0;
    QWaitCondition m_replyReady;
    quint64 m_wakeGeneration = 0; // guarded by s_waitMutex; bumped by the wakes that end waits
    QUdpSocket *m_socket = nullptr;
    QTimer m_retryTimer;

    // Guarded by m_stateMutex (a leaf lock: nothing else is taken or emitted under it).
    mutable std::mutex m_stateMutex;
    QString m_currentIP;
    QString m_currentSUB;
    QString m_broadcastIP;
    QMap<qint64, QString> m_uidToIp;
    QMap<qint64, ArtNetPortInfo> m_uidToPort;
    QMap<QString, QMap<int, ArtNetPortInfo>> m_nodePorts;

    QList<QPair<QByteArray, QString>> m_datagrams; // GUI thread only
    QList<QHostAddress> m_acceptedDestinations;   // GUI thread only
    std::atomic<bool> m_initStatus{false};
    std::atomic<bool> m_ethConnected{false};

    RDM_IdentifyOffHandoff m_identifyOff;
    std::function<void()> m_ethernetReinitCall;

    static QMutex s_requestMutex;
    static QMutex s_packetMutex;
    static QMutex s_waitMutex;
    static std::atomic<bool> s_abort;
    // Bumped by every abort request and every clear: a late identify-off completion
    // raises the flag only when nothing cleared it meanwhile.
    static std::atomic<quint64> s_abortGeneration;
};
