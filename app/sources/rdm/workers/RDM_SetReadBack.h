#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

class RDM_Communication;
class RDM_Packet;
struct SetRDMParameter;

// What a fixture holds after it accepted a SET. A fixture may bring a value into what
// it can hold (a DMX start address beyond 512 minus its footprint, a personality or a
// choice it does not have, a number outside its range or between its steps, a text
// longer than it keeps), or ignore it, and still answer ACK; so for the parameters
// where that can happen the value is read back with one GET, and the SET's own data are
// only what was asked.
//
// PIDs are held (bytes exchanged) as in SetRDMParameter; values are in the SET's
// layout, so the asked and the held value compare byte for byte.
class RDM_SetReadBack
{
public:
    enum class Kind {
        Same,     // the fixture holds what was asked
        Differs,  // it holds `held` instead
        Unread    // no value came back (`why` says what came instead); what was asked stands
    };
    struct Result
    {
        Kind kind = Kind::Unread;
        QByteArray held;
        QString why;
    };

    // Whether the value of an accepted SET of the PID is read back: a number, a choice,
    // a counter, the personality, a text, the identify state or the static address; and
    // the actions a GET tells of: factory defaults (whether the fixture is at them) and
    // the self test (whether one runs). Not another action, nor a state the fixture moves
    // on by itself.
    static bool applies(quint16 heldPid);
    // An action whose GET tells whether it was done (factory defaults, the self test).
    static bool isAction(quint16 heldPid);
    // Whether what was read back shows the SET done, on its own: the value or state asked
    // is held, except a started self test that no longer runs (which may have been over
    // at once, or never started), or that runs where a test already ran before the start
    // (`idleBefore` false): a fixture tells whether some test runs, not which.
    static bool showsDone(quint16 heldPid, const QByteArray &asked, const Result &back, bool idleBefore = true);
    // Before a self-test start: whether the fixture reports no test running (GET, up to
    // `tries` attempts); false when it reports one or does not tell. True, without a
    // request, for any other SET.
    static bool idleBeforeStart(RDM_Communication &link, qint64 uid, int subDevice, quint16 heldPid,
                                const QByteArray &asked, int tries);
    // A text a fixture may keep only the start of (a label): the same only whole.
    static bool appliesToText(quint16 heldPid);
    // The held value in the SET's layout from a GET answer's data; nothing when the
    // answer is too short for it. `asked` gives the length of a fixed-size value.
    static std::optional<QByteArray> heldValue(quint16 heldPid, const quint8 *data, int pdl, const QByteArray &asked);
    // GET of the PID (either kind) from the fixture (up to `tries` attempts), compared
    // with `asked`; a text compares whole. Factory defaults are the same when the
    // fixture is at them; a self-test stop when no test runs, a start whatever runs (a
    // short test may be over before the GET).
    static Result read(RDM_Communication &link, qint64 uid, int subDevice, quint16 heldPid, const QByteArray &asked,
                       int tries);
    // The pan and tilt limits (whether they are on, then the pan and tilt minimum and
    // maximum) a fixture holds after it took a reset of them: a change-record cell for
    // each one read back (up to `tries` attempts each), none for one that was not.
    static QList<SetRDMParameter> limitsAfterReset(RDM_Communication &link, qint64 uid, int subDevice, int tries);
    // The value as a person reads it: a number (display levels as the percentage, pan
    // and tilt limits signed), a personality number, a static address as
    // "address/prefix length", or a text in double quotes.
    static QString valueText(quint16 heldPid, const QByteArray &value);

    // The address a fixture says it uses after a static address of 0.0.0.0 (none) was
    // applied: it goes back to its own settings (its default, DHCP, a link-local one), so
    // the address asked tells nothing of it. Address and prefix length (5 bytes) from a
    // GET of its current address (up to `tries` attempts); nothing when it gave none.
    static std::optional<QByteArray> currentAddress(RDM_Communication &link, qint64 uid, int subDevice, int tries);
    // The same, asked through the node at the address `asked` names (address and prefix
    // length): a fixture that is its own node answers there once it uses it. The node is
    // awaited at most waitMs over all tries.
    static std::optional<QByteArray> currentAddressAt(RDM_Communication &link, qint64 uid, int subDevice,
                                                      const QByteArray &asked, int waitMs, int tries);
    // Whether an asked static address (interface, address, prefix length; or address and
    // prefix length) is "none": the fixture then picks its address itself.
    static bool isAddressReset(const QByteArray &addressAndPrefix);
    // The address and mask cells of a change record for what `currentAddress` gave: the
    // fixture's own address, or cells without a value, which the table shows as unknown.
    static QList<SetRDMParameter> currentAddressCells(const std::optional<QByteArray> &current);
};
