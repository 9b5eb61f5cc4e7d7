#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QPair>
#include <QSet>
#include <QString>

#include <optional>

#include "rdm/transport/Fixture_ConnectionType.h"
#include "rdm/records/ModifiedFixture.h"
#include "rdm/records/RDM_ChangeConversion.h"
#include "rdm/transport/RDM_Packet.h"
#include "rdm/workers/RDM_PollExchange.h"

class QueuedAnswerMemory;
class RDM_ParametersPoll;

// Drains a fixture's queued messages during a poll pass and turns each reported
// parameter into a change cell laid out as the RDM tables expect. A new DEVICE_INFO
// re-announces the sub-device count, a new DMX_PERSONALITY reads the personality's
// footprint (and, when it changed, its slot descriptions), a new static address reads
// the fixture's current address and mask back. Runs on the thread of the pass that
// calls it, through the poller's sendToFixture and abort test; what it takes from a
// fixture's queue goes into the memory the program's workers share.
class RDM_QueuedMessagePoll
{
public:
    RDM_QueuedMessagePoll(RDM_ParametersPoll &poller, QueuedAnswerMemory &taken);

    bool crossCheckPreviousAndCurrentParameters(qint64 devUID, int subDevice, ModifiedFixture &record);
    // One queued message, taken from the fixture here or by another worker: a parameter it
    // reports becomes a cell in `record` (status messages, refusals and sub-devices not
    // registered are left out).
    // The footprints of the modes read in one pass, keyed by sub-device, mode and mode
    // count (modeKey): a fixture may report the same mode many times in a row, and its
    // footprint does not change meanwhile.
    using ModesRead = QHash<quint64, quint16>;
    static quint64 modeKey(int subDevice, quint8 mode, quint8 count)
    {
        return quint64(quint32(subDevice)) << 16 | quint64(mode) << 8 | count;
    }
    void takeMessage(qint64 devUID, int namedSub, const RDM_Packet &reply, ModifiedFixture &record,
                     ModesRead *modesRead = nullptr);
    // The current personality's DMX footprint (0 when no description of it was read);
    // `known` is a footprint already read for it, which is not asked again.
    quint16 readPersonalityFootprint(qint64 devUID, quint8 currentPersonality, quint8 personalityCount, int subDevice,
                                     std::optional<quint16> known = std::nullopt);
    // Emits the mode list texts line by line, closed by "**End**". A reading that ends
    // before its last slot sends the unfinished list and is done again by the fixture's
    // next pass (crossCheckPreviousAndCurrentParameters), the mode read back first.
    void readSlotDescriptions(qint64 devUID, quint16 footprint, int subDevice);
    // Reads the fixture's current personality back as a queued DMX_PERSONALITY message
    // would report it: footprint, slot descriptions when the personality changed, and a
    // personality cell in `record`. True when `record` holds the cell.
    bool readBackPersonality(qint64 devUID, int subDevice, ModifiedFixture &record);
    // Drops what the poller remembers of the fixture's queue (a lost answer to ask for
    // again): for one sub-device, or for all of them. A fixture that left may come back
    // power-cycled, with a new queue whose first message may equal the last one taken
    // before; it is new, and must not be dropped as a resend.
    void forgetQueue(qint64 devUID, std::optional<int> subDevice);

    RDM_ChangeConversion::Ipv4Bytes readCurrentIPAddress(qint64 devUID);
    RDM_ChangeConversion::Ipv4Bytes readCurrentSubnetMask(qint64 devUID);

    // Removes every character of the label filter; letters, digits and blanks stay.
    static QString filterLabel(const QString &text);
    // The sub-device a stored reply names: the cable stores it high byte first, Art-Net
    // low byte first.
    static int namedSubDevice(const RDM_Packet &reply, Fixture_ConnectionType askedType);

private:
    using Outcome = RDM_PollExchange::Outcome;
    using Exchange = RDM_PollExchange::Result;

    // One GET with its tries (RDM_PollExchange) while polling is not paused and the poller
    // not stopping (and, when asked, the link not aborted). A silent node gives up.
    Exchange request(qint64 devUID, int subDevice, quint16 wirePid, const QByteArray &data, bool consultAbort);
    // A universe message of a fixture on Art-Net: left out.
    static bool isIgnoredUniverse(const RDM_Packet &reply, std::optional<Fixture_ConnectionType> type);
    void handleMessage(qint64 devUID, int namedSub, const RDM_Packet &reply, ModifiedFixture &record,
                       ModesRead *modesRead = nullptr);
    void appendCell(ModifiedFixture &record, qint64 devUID, int subDevice, const SetRDMParameter &cell);
    // One read of the current address at the fixture's route (tries as request());
    // `failures` the failed tries, polling not paused by them.
    RDM_Packet readCurrentAddressReply(qint64 devUID, bool &answered, int &failures);
    // The cells of a queued static-address message whose data are `data`: the address and
    // mask the fixture uses, read where it is reached, or, for a fixture on Art-Net that
    // answers there no more, through the node at the address the message names.
    QList<SetRDMParameter> staticAddressCells(qint64 devUID, const quint8 *data, int pdl);
    // Address and prefix length the fixture says it uses, asked through the node at
    // `named` (address and prefix length); nothing off Art-Net, for an address reset, or
    // without an answer there.
    std::optional<QByteArray> currentAddressWhereItMoved(qint64 devUID, const QByteArray &named);

    // Per fixture and sub-device, between passes: whether the last queued-message exchange
    // failed (the fixture may have taken the message and its answer got lost).
    struct QueueState
    {
        bool askLast = false;
    };
    QueueState queueState(qint64 devUID, int subDevice) const;
    void storeQueueState(qint64 devUID, int subDevice, const QueueState &state);
    // The channel list of the fixture's mode was not read whole: the tables are told so,
    // and its next pass reads the mode back and the list again.
    void listNotRead(qint64 devUID, int subDevice);
    bool takeListToReadAgain(qint64 devUID, int subDevice);

    RDM_ParametersPoll &m_poller;
    QueuedAnswerMemory &m_taken;
    mutable QMutex m_queueLock;
    QHash<QPair<qint64, int>, QueueState> m_queueStates;
    // Fixtures and sub-devices whose mode's channel list is to be read again (guarded by
    // m_queueLock; dropped with the queue state when the fixture leaves or comes anew).
    QSet<QPair<qint64, int>> m_listsToReadAgain;
};
