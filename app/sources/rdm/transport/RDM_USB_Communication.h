#pragma once

#include <QObject>

#include <atomic>
#include <bitset>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "rdm/transport/RDM_Communication.h"
#include "rdm/transport/RDM_USB_Timings.h"
#include "utility/TicketLock.h"

class Communication;

// RDM over the interface cable: the cable speaks RDM on its DMX port by itself;
// the host hands it one request at a time with vendor control transfers and
// reads back what the fixture answered. One exchange at a time in the whole
// process, paced by the exchange gap.
class RDM_USB_Communication : public QObject, public RDM_Communication
{
    Q_OBJECT
public:
    // The largest request the cable's 255-byte data stage holds.
    static constexpr int kMaxCablePdl = 230;
    static constexpr int kTransferSize = 255;
    // The firmware upload's data-block PID in its held form; never paced.
    static constexpr uint16_t kHeldDataBlockPid = 0x03A2;

    explicit RDM_USB_Communication(QObject *parent = nullptr, Communication *cable = nullptr,
                                   RDM_USB_Timings timings = {});
    ~RDM_USB_Communication() override;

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
    int sendArtAddress(qint64 uid, quint16 universe) override;
    bool send_And_Receive_Discovery_Message(RDM_Packet &packet, uint8_t *response) override;
    bool sendArtTodRequest(RDM_Packet &packet, const QString &ip, int portKey) override;
    int getDeviceInitStatus() override;
    bool isConnected() override;
    bool sendArtPoll() override;
    bool sendArtTodControl() override;
    int getInterfaceType() override;

    // This link's own abort mark: another link on the same cable keeps working.
    bool isAborted() const override { return m_abort->raised.load(); }

public slots:
    // Switches identify off through the parameter setter, then makes every exchange
    // of this link fail at once until RDM is started or stopped on it again.
    void abortOperations();

private:
    bool sendModeRequest(uint8_t request, uint16_t value, uint16_t index);
    // The mode request, then the exchange gap; a failure is logged with the step's name.
    bool switchMode(const char *step, uint8_t request, uint16_t value, uint16_t index);
    // Copies frame bytes 1 .. message length + 1 into out; false when they do not
    // fit the cable's data stage (nothing may then be sent).
    static bool requestBytes(const RDM_Packet &packet, uint8_t *out, uint16_t *length);
    // The request numbered with the cable's next transaction number that no answer still
    // on the line may carry, copied into out as requestBytes copies it (the caller has
    // checked that it fits); the caller's frame stays as it was. withReply: the request
    // asks for an answer, which may stay on the line unread. Expects the exchange lock
    // held. Returns the number.
    static uint8_t numberedRequestBytes(const RDM_Packet &packet, uint8_t *out, uint16_t *length, bool withReply);
    // Whether a reply read into `packet` answers the request numbered `sent`; a reply to
    // another request is logged and the frame cleared. Expects the exchange lock held.
    static bool answersTransaction(RDM_Packet &packet, uint8_t sent);
    // What a reply must repeat of the request it answers, besides its number.
    struct Asked
    {
        int transaction = -1; // -1: no request waits for its reply
        int64_t fixture = 0;  // the destination asked (a broadcast: any source answers)
        int64_t requester = 0; // the request's source UID, the answer's destination
        uint8_t commandClass = 0;
        uint16_t subDevice = 0;
        uint16_t heldPid = 0;
        static Asked of(const RDM_Packet &request, int transaction);
    };
    // Whether a good reply read into `packet` answers the request `asked`: from the
    // fixture asked, to the requester, its number, its sub-device and the response class
    // of its command class. A reply to another
    // request is logged and the frame cleared. Expects the exchange lock held.
    static bool answersRequest(RDM_Packet &packet, const Asked &asked);
    void pause(uint16_t heldPid) const;
    void pauseMs(int ms) const;
    // Every abort request and every clear moves the generation: a late identify-off
    // completion raises the mark only when nothing cleared it meanwhile.
    struct AbortMark
    {
        std::mutex lock;
        quint64 generation = 0; // under lock
        std::atomic<bool> raised{false};
        void clear();
        void raise(quint64 expected);
    };
    void clearAbort() { m_abort->clear(); }
    // The RDM links on the cable (the RDM page's, a firmware upload's) each hold it
    // from opening it or starting RDM on it until they close it: the cable closes
    // with the last one, so one that ends never cuts the other off.
    void holdCable();
    // Lets go of this link's hold; true when another link still holds the cable.
    bool releaseCable();
    // True when a link other than this one holds the cable.
    bool anotherLinkHoldsCable() const;

    Communication *m_cable;
    RDM_USB_Timings m_timings;
    bool m_holdsCable = false; // under s_holdLock
    // Shared with a pending identify-off completion, which may outlive the link.
    std::shared_ptr<AbortMark> m_abort = std::make_shared<AbortMark>();

    // One exchange at a time on the cable, handed out in the order asked for.
    static TicketLock s_exchangeMutex;
    // The transaction number of the next request on any cable; under s_exchangeMutex.
    // One sequence for every link, so that two links asking the same fixture the same
    // thing never send the same number close together.
    static uint8_t s_nextTransaction;
    // The numbers of requests with reply sent since the cable last handed over the answer
    // to the request just sent: an answer to any of them may still wait on the line (a
    // late one), to be handed over at a later read. Numbers come round after 256
    // requests; one of these coming round again would make such an answer look like the
    // new request's own, so they are passed over. Under s_exchangeMutex.
    static std::bitset<256> s_numbersOnTheLine;
    // This link's last request sent for a reply that recv_RDM_Message reads on its own
    // (its transaction -1: none). Under s_exchangeMutex.
    Asked m_awaited;
    static std::mutex s_holdLock;
    static std::map<const Communication *, int> s_holders; // per cable

};
