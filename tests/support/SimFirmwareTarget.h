#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QSet>
#include <QStringList>

#include <cstdint>

class SimRdmResponder;

// A fixture of the maker that takes new firmware over RDM, on a simulated
// responder: its hardware address (to tell whether it is its own Art-Net node),
// the five upload parameters 0xA200-0xA204 with their timing (erase
// window, silent installation window), block bookkeeping and the version it
// reports afterwards, plus the faults the upload has to live with. The state is
// changed by the responder's thread; tests read it under the bus's mutex.
class SimFirmwareTarget
{
public:
    struct Config
    {
        uint8_t area = 0x05;
        uint8_t blockSize = 200;
        int extraBytes = 0; // 0 to 4 between block size and the times
        uint16_t eraseMs = 20;
        uint16_t fractionMs = 2;
        uint16_t installMs = 30;
        uint16_t appModel = 0x0101;
        uint16_t bootModel = 0xB101;
        uint32_t version = 0x01000000;
        // Hardware address of interface 1 (INTERFACE_HARDWARE_ADDRESS_TYPE1); -1: not answered.
        qint64 mac = -1;
    };

    // Faults, each off by default.
    struct Faults
    {
        int notReadyTimes = 0;     // ready checks answered "not ready" after the erase window
        int nackBlock = -1;        // this block is NACKed (once per nackBlockTimes)
        int nackBlockTimes = 1;
        int loseBlock = -1;        // this block is not taken and not answered (once per loseBlockTimes)
        int loseBlockTimes = 1;
        bool keepOldVersionOnce = false; // the first completed upload leaves the old version
        int keepOldVersionTimes = 0;     // so many completed uploads leave the old version
        bool forgetSession = false; // the started session is forgotten: every block is refused
        // The fixture's memory: a session for a larger image is refused (NACK, data out
        // of range), and no session is open. -1: any size is taken.
        qint64 memoryBytes = -1;
    };

    SimFirmwareTarget(SimRdmResponder &responder, const Config &config);

    Config config;
    Faults faults;

    // What the fixture received and did.
    int sessionsStarted = 0;
    int blocksTaken = 0;
    int uploadsCompleted = 0;
    uint32_t expectedBlocks = 0;
    uint32_t expectedSize = 0;
    QByteArray lastImage;      // the image assembled at the last session stop
    // What the upload asked and what the fixture answered, one line each ("+ms text",
    // ms on the shared clock below), every block but the first and faulty ones left
    // out; the last kJournalLines lines are kept. For tracing a failed run.
    QStringList journal;
    static constexpr int kJournalLines = 400;
    // Milliseconds on the clock every fixture's journal uses (a test can print its own
    // events on the same clock).
    static qint64 clockMs();
    bool inBootloader() const;
    bool installing() const;

    // An image of `size` bytes whose bytes differ from block to block.
    static QByteArray imageOf(int size);

    // The version the fixture reports once an upload has been installed.
    void setNewVersion(uint32_t version) { m_newVersion = version; }

private:
    void install();
    void note(const QString &line);

    SimRdmResponder &m_r;
    QElapsedTimer m_clock;
    qint64 m_eraseEndMs = -1;
    qint64 m_installEndMs = -1;
    bool m_pendingComplete = false;
    bool m_sessionOpen = false;
    QList<QByteArray> m_blocks;
    uint32_t m_newVersion = 0;
    bool m_keptOld = false;
};
