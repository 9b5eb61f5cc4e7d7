#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QThread>

#include <functional>
#include <optional>

#include "rdm/transport/Fixture_ConnectionType.h"
#include "rdm/records/RDM_ConfigParameters.h"
#include "rdm/transport/RDM_Communication.h"
#include "rdm/transport/RDM_Packet.h"

class QThread;


struct StandAlone_CommandsTimings
{
    // An ACK_TIMER reply's estimate is waited at most this long before the next try.
    int ackTimerCapMs = 3000;
};

// The RDM requests of stand-alone programming, which do not go through the parameter
// setter: presets captured and read back, preset playback (one fixture or broadcast),
// the manual channel output, the preset playback limit, the DMX lost mode and the
// stand-alone mode; and the restore map through which the two modes are put back when
// programming ends. The fixture selection table owns one and hands it its rows.
//
// Every request runs synchronously on the caller's thread (the stand-alone jobs run on
// the pool); the transports serialise the exchanges. Only an ACK with the PID asked
// delivers: a NACK ends the request with nothing delivered, an ACK_TIMER waits its
// (capped) estimate, and every failed exchange, reply with another PID or ACK_TIMER
// counts as one try.
//
// A fixture that keeps answering ACK_TIMER is waited out a few times per request, not
// per try; after that it counts as busy with that request, and while it is busy a job
// asks it once per request and does not wait: a job's many requests to a fixture that
// is stuck would otherwise hold the job for many minutes without a word to the user.
// A busy fixture is asked in full again for a request once it answers one; one that
// has answered nothing since it got busy with a request is busy with every request.
// Each start of programming asks every fixture in full again.
//
// A fixture that answers nothing at all, every try of a request running out without a
// reply, is silent: a job over a rig where several fixtures went silent would otherwise
// spend all tries on each of its many requests to each of them. A silent fixture is
// asked once per request until it answers anything, or programming starts again. The
// request that ran out stays asked once until the fixture answers that request: a
// fixture that takes every preset but never answers the read-back of one would
// otherwise cost each read-back of a capture all its tries.
//
// Within one command (a job's many requests: an erase, a fetch, a capture), a fixture
// that answered none of several requests in a row is given up for the rest of it: a
// fixture gone from the rig would otherwise cost a try for each of its hundreds of
// requests (minutes over Art-Net) before the user hears of it. Nothing more is sent to
// it in that command; its requests fail at once, and the failure texts name it with
// why. Any answer, also a refusal or a garbled one, ends a run of unanswered requests;
// a request that never left (the network refused it on the spot, or its node does not
// answer) is no silence.
class StandAlone_Commands : public QObject
{
    Q_OBJECT
public:
    // The callers' value buffers hold the largest parameter data RDM allows.
    static constexpr int kValueBufferSize = 231;
    static constexpr int kTries = 10;
    static constexpr int kLimitTries = 2; // the preset playback limit SET
    static constexpr int kReadBackTries = 3; // the GET of a mode put back
    // ACK_TIMER replies one request waits out before the fixture counts as busy with it.
    static constexpr int kAckTimerWaits = 3;
    // Requests in a row a fixture answered none of, after which a command gives it up.
    static constexpr int kUnansweredToGiveUp = 3;

    // The connection type of the selection table's row for a fixture (the first row of
    // the UID when subDev is 0), or nothing when no row matches.
    using RowLookup = std::function<std::optional<int>(qlonglong devUID, ushort subDev)>;

    StandAlone_Commands(RDM_Communication *usb, RDM_Communication *artNet, RowLookup rows,
                        StandAlone_CommandsTimings timings = {}, QObject *parent = nullptr);

    // How a fixture is named in a failure text: its label (its UID when it has none),
    // then its UID in hexadecimal in brackets, then " sub-device N" for a sub-device.
    static QString fixtureText(const RDM_ConfigParameters &fixture);
    // Why nothing went to a fixture over Art-Net: its node is known not to answer, or
    // no node has announced it.
    static QString nodeSilentText() { return QStringLiteral("not sent: its Art-Net node does not answer"); }
    static QString noPortText() { return QStringLiteral("not sent: no Art-Net node announced it"); }
    // Why nothing went to a fixture whose every try the network refused on the spot (no
    // route to its node): the text the RDM page and template runs give such a request.
    static QString sendRefusedText();
    // Why nothing went to a fixture whose link was stopped (the user stopped RDM, the
    // program's close) while its request was to go out: the stop's doing, not the
    // network's; the words a template run gives such a request.
    static QString linkStoppedText();
    // A command the user asked for (a capture, an erase, a show start: one job) starts
    // on the calling thread: the fixtures' failed requests are judged from here on, over
    // the requests made on this thread.
    void beginCommand();
    // Whether a failure text names the fixture not sent: no try of its latest request
    // left (the network refused each on the spot, or its link was stopped or no longer
    // started, and wrote nothing), and no failed request to it in the command
    // under way on this thread left either (what left may have taken effect). Without a
    // command begun on this thread, every request this thread made counts. linkStopped,
    // when given and it is named not sent: set when its link was stopped (the user
    // stopped RDM, the program's close) as that request was to go out.
    bool namedNotSent(qlonglong devUID, ushort subDev, bool *linkStopped = nullptr) const;
    // How a fixture is named in a failure text after its requests: fixtureText, followed,
    // when it is named not sent, by " (not sent: the fixture's link was stopped)" if its
    // link was stopped as its latest request was to go out, else by " (not sent: the
    // fixture's link failed to send)" (the network refused it, or the link stopped
    // itself after a write failed for good).
    QString failedFixtureText(const RDM_ConfigParameters &fixture) const;
    // The same taken on the thread of the command, given later: a fixture on the cable
    // whose failed request the cable did not carry (no transfer, its link stopped or
    // closed) is named with " (the Orbanis Cable was disconnected)" instead of another
    // reason once the program has heard the cable disconnected, which it hears some time
    // after the requests it cut short failed.
    struct FailedFixture
    {
        QString text;        // failedFixtureText
        QString cableText;   // fixtureText with the cable's disconnection
        int cableLoss = -1;  // the disconnection that explains it (see cableCutMark); -1: none
    };
    FailedFixture failedFixture(const RDM_ConfigParameters &fixture) const;
    // Its text as the program knows it now (any thread).
    QString named(const FailedFixture &fixture) const;
    // The program heard the interface cable disconnected (false) or connected again
    // (true); each change once. Any thread.
    void cableConnectionChanged(bool connected);

    // A command on the calling thread: from commandStarted to commandEnded its requests
    // count towards giving a silent fixture up (see the class comment). Commands on one
    // thread nest; the outermost one decides, and its end forgets what was given up.
    void commandStarted();
    void commandEnded();
    // Whether the calling thread's command gave the fixture up.
    bool givenUp(qlonglong devUID, ushort subDev) const;
    // Why a fixture given up was sent nothing more.
    static QString givenUpText();

    // The restore map: per (UID, sub-device) the DMX lost mode and stand-alone mode the
    // reader read; a mode the reader never read is not restored. The fixture's text names
    // it when its restore fails, also once it has left the selection.
    struct SavedModes
    {
        std::optional<quint8> dmxLostMode;
        std::optional<quint8> standAloneMode;
        QString fixture;
        bool operator==(const SavedModes &other) const = default;
    };
    using RestoreMap = QMap<QPair<qlonglong, ushort>, SavedModes>;
    // Empties the map and fills it from the rows (stand-alone programming starts); the
    // fixtures found busy before are asked with their full patience again.
    void saveFixtureStates(const QList<RDM_ConfigParameters> &rows);
    RestoreMap restoreMap() const;
    int pplResendCount() const;
    // After a mode SET (`accepted` its outcome): whether the fixture holds `mode` of the
    // one-byte parameter `pid` (wire value), read back once. A fixture may answer ACK and
    // keep another mode; one that gives no value back leaves the ACK standing.
    bool holdsMode(bool accepted, quint16 pid, qlonglong devUID, ushort subDev, quint8 mode);

public slots:
    // Each returns whether an ACK came (the GETs: and their data was delivered). The
    // GETs leave their outputs untouched otherwise.
    bool getManualMode(qlonglong devUID, uchar *chVal, ushort subDev = 0);
    bool setManualMode(qlonglong devUID, uchar size, uchar *chVal, ushort subDev = 0);
    bool getCapturePreset(qlonglong devUID, ushort sceneNo, uchar *chVal, ushort subDev = 0);
    bool getPresetPlaybackLimit(qlonglong devUID, ushort &availablePlayback, ushort &maxPlayback, ushort subDev = 0);
    bool setPresetPlaybackLimit(qlonglong devUID, ushort playback, ushort subDev = 0);
    bool setPresetPlayback(qlonglong devUID, uchar size, uchar *chVal, ushort subDev = 0);
    bool setCapturePreset(qlonglong devUID, uchar size, uchar *chVal, ushort subDev = 0);
    bool setSynchronized(qlonglong devUID, uchar sync, ushort subDev = 0);
    // nodeSilent, when given: set when nothing was sent as the fixture's Art-Net node
    // does not answer.
    bool setOffline(qlonglong devUID, uchar mode, ushort subDev = 0, bool *nodeSilent = nullptr);
    // Sent once, no reply read; true when the transport took it. unsent, when given:
    // the fixtures of the list the link left out (nothing went to them).
    bool broadcastPresetPlayback(qlonglong devUID, QList<qlonglong> broadcastUnivUID, uchar size, uchar *chVal,
                                 ushort subDev, Fixture_ConnectionType connectionType,
                                 RDM_Communication::UnsentFixtures *unsent = nullptr);
    // The preset `sceneNo` as the fixture holds it (GET CAPTURE_PRESET): the reply's
    // data, header and channel values; nothing when no reply was accepted.
    std::optional<QByteArray> capturedPreset(qlonglong devUID, ushort sceneNo, ushort subDev = 0);
    // The manual output as the fixture gives it back (GET 0x8220: the flag, then the
    // values), read with few tries after a SET; nothing when no ACK came.
    std::optional<QByteArray> manualOutput(qlonglong devUID, ushort subDev = 0);
    // Puts every saved mode back (DMX lost mode, then stand-alone mode) and empties the map.
    // Returns the fixtures (UID, sub-device) that refused or did not answer a restore, or
    // that answered ACK and hold another mode (each mode accepted is read back once).
    // Each entry leaves the map only once its fixture has been tried, so that what the
    // map still holds while a restore runs is what is not restored yet.
    QList<QPair<qlonglong, ushort>> restoreFixtureStates();
    Q_INVOKABLE void resetPPLResend();

private:
    enum class FailureLog { Error, ManualRetry, None };
    struct Command
    {
        const char *signature;
        quint16 pid;          // wire value
        quint8 commandClass;  // GET_COMMAND or SET_COMMAND
        int tries;
        FailureLog failureLog;
    };
    // The one request routine: true with the accepted reply in `reply`. nodeSilent,
    // when given: set when nothing went out as the fixture's Art-Net node does not answer.
    bool request(const Command &command, qlonglong devUID, ushort subDev, const QByteArray &data, RDM_Packet &reply,
                 bool *nodeSilent = nullptr);
    // The same for a SET whose reply carries nothing the caller reads.
    bool request(const Command &command, qlonglong devUID, ushort subDev, const QByteArray &data,
                 bool *nodeSilent = nullptr);
    RDM_Communication *transportFor(int connectionType) const;
    // The busy record (see the class comment), per fixture and sub-device.
    using FixtureKey = QPair<qlonglong, ushort>;
    struct Busy
    {
        QSet<quint32> requests; // PID << 8 | command class, of each request it is busy with
        bool answeredSince = false;
    };
    static quint32 requestKey(const Command &command);
    bool isBusyWith(const FixtureKey &fixture, const Command &command) const;
    void noteBusy(const FixtureKey &fixture, const Command &command);
    void noteAnswered(const FixtureKey &fixture, const Command &command);
    bool isSilent(const FixtureKey &fixture) const;
    // A request ran out of tries with no reply at all (true), or the fixture answered.
    void noteSilence(const FixtureKey &fixture, bool silent);
    // The requests of a fixture that ran out of tries with no reply since it last
    // answered them.
    bool isSilentWith(const FixtureKey &fixture, const Command &command) const;
    void noteRequestSilence(const FixtureKey &fixture, const Command &command, bool silent);
    // A request to the fixture ended: `notSent` when no try of it left (`linkStopped`:
    // the latest as its link was stopped), `failedAfterLeaving` when it failed although
    // a try left.
    void noteOutcome(const FixtureKey &fixture, bool notSent, bool linkStopped, bool failedAfterLeaving);
    // A request of the calling thread's command ended: the fixture answered something,
    // or every try that left ran out without a reply (neither: it tells nothing).
    void noteInCommand(const FixtureKey &fixture, bool answered, bool unanswered);
    // A request of the calling thread's command to a fixture on the cable failed as the
    // cable did not carry it: the cable's disconnection heard now, or the next one,
    // explains it.
    void noteCableCut(const FixtureKey &fixture);

    RDM_Communication *const m_usb;
    RDM_Communication *const m_artNet;
    const RowLookup m_rows;
    const StandAlone_CommandsTimings m_timings;
    mutable QMutex m_lock; // the restore map, the busy, silent and not-sent records and the resend count
    RestoreMap m_restore;
    QHash<FixtureKey, Busy> m_busy;
    QSet<FixtureKey> m_silent;
    QHash<FixtureKey, QSet<quint32>> m_silentRequests; // requestKey()s
    // Their latest request never left (see namedNotSent): true when its link was stopped.
    QHash<FixtureKey, bool> m_notSent;
    // Per thread, its commands' records: the fixtures with a failed request that left
    // since beginCommand, and between commandStarted and commandEnded how deep the
    // commands are nested, the unanswered requests in a row per fixture and the fixtures
    // given up.
    struct ThreadRecord
    {
        QSet<FixtureKey> failedLeft;
        int depth = 0;
        QHash<FixtureKey, int> unanswered;
        QSet<FixtureKey> givenUp;
        QHash<FixtureKey, int> cableCut;  // noteCableCut's disconnection, per fixture
    };
    QHash<const QThread *, ThreadRecord> m_threads;
    // Drops a thread's record once it holds nothing. Called with m_lock held.
    void forgetIfIdle(QHash<const QThread *, ThreadRecord>::iterator it);
    int m_pplResend = 0;
    // The cable's disconnections heard, and whether it is heard out now (m_lock).
    int m_cableLosses = 0;
    bool m_cableOut = false;
};
