#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>

#include "SimRdmResponder.h"

// Ready-made simulated fixture models, built on a SimRdmResponder through its
// handler table. The full-featured model answers every parameter the program
// reads or writes: the standard E1.20 ones, the E1.37 network, curve, self-test
// and preset ones and the maker's own. Its values are plain data a test can read
// back (device(sub).values for the stored PIDs, the SimSubDevice fields for the
// rest), so tests compare what the program learnt with what the fixture holds.
//
// The root device lists everything; sub-devices are modules that list a smaller
// set (no network parameters, the standard curve list instead of the maker's
// dimmer curve), so both curve paths are exercised by one fixture.
class SimFixtureModels
{
public:
    // How a stored value is laid out on the wire.
    enum class Layout { Byte, Word, DWord, Text, Limit };
    struct StoredPid
    {
        uint16_t pid;
        Layout layout;
    };

    // The plain stored parameters of the full model, in a fixed order.
    static const QList<StoredPid> &storedPids();
    // What the root lists in SUPPORTED_PARAMETERS (unless the test sets another list on
    // the responder), and what a sub-device lists.
    static QList<uint16_t> rootPids();
    static QList<uint16_t> subDevicePids();

    // Makes `r` the full-featured model with `subDevices` sub-devices. `serial`
    // makes its values differ from other fixtures' (labels, addresses, counters).
    static void fullFeatured(SimRdmResponder &r, int subDevices = 2, int serial = 1);

    // The value the full model starts a stored PID with on a sub-device.
    static QByteArray initialValue(uint16_t pid, Layout layout, int subDevice, int serial);
    // The description of a slot (E1.20 SLOT_DESCRIPTION text); every mode starts alike.
    static QString slotDescription(int slot);

    // Network identity of the root (E1.37-2): the MAC and the static and current
    // addresses. SET IPV4_STATIC_ADDRESS stores a pending address; SET
    // INTERFACE_APPLY_CONFIGURATION makes it current.
    static void setMac(SimRdmResponder &r, qint64 mac);
    static qint64 mac(SimRdmResponder &r);
    static QByteArray currentAddress(SimRdmResponder &r); // address 4 bytes + prefix length
    static void setCurrentAddress(SimRdmResponder &r, const QByteArray &addressAndPrefix);

    // A change made on the fixture itself (its menu): the parameter is SET through
    // the fixture's own handler and a queued message that names `subDevice`
    // reports the new value. False when the fixture refused the value.
    static bool changeOnFixture(SimRdmResponder &r, uint16_t subDevice, uint16_t pid, const QByteArray &data);

    // The status messages the device answers STATUS_MESSAGES with (E1.20: the device the
    // message is about, its status type, its message ID and two data values); an empty
    // list answers that none are queued. The full model starts each device with one
    // advisory message about itself.
    struct StatusMessage
    {
        uint16_t subDevice = 0;
        uint8_t type = 0;
        uint16_t messageId = 0;
        int16_t data1 = 0;
        int16_t data2 = 0;
    };
    static void setStatusMessages(SimRdmResponder &r, uint16_t subDevice, const QList<StatusMessage> &messages);

    // The PDL bytes of the fixture's GET answer for `pid` (empty when it refuses).
    static QByteArray getData(SimRdmResponder &r, uint16_t subDevice, uint16_t pid, const QByteArray &request = {});

    // The interface identifier E1.37-2 requests carry (interface 1).
    static QByteArray interfaceId();

    // Template runs: out-of-range SETs. The full model refuses a SET of one of these
    // stored parameters with NACK FORMAT_ERROR when its length is wrong and with
    // DATA_OUT_OF_RANGE when its value is outside what a real fixture takes, and keeps
    // its value.
    struct Range
    {
        uint16_t pid;
        int length;  // 1 or 2 bytes
        int min;
        int max;
        int alsoAllowed = -1;  // one value outside min..max that is valid (CTC "DMX controlled")
    };
    static const QList<Range> &ranges();
    static void installRangeChecks(SimRdmResponder &r);

    // A fixture that brings a value into what it can hold and still answers ACK, as many
    // real fixtures do, instead of refusing it: the DMX start address is pulled down so
    // that the current mode's footprint ends at channel 512 (and up to 1), a personality
    // it does not have becomes its last (or first) one, a fixture ID above the range
    // becomes the range's top, a Manual CTC is rounded to the nearest kKelvinStep (0
    // stays "DMX controlled"), a universe above kMaxUniverse becomes kMaxUniverse and a
    // label keeps its first kLabelBytes bytes.
    static constexpr int kKelvinStep = 100;
    static constexpr int kLabelBytes = 16;
    static constexpr int kMaxUniverse = 32768;
    static void makeClamping(SimRdmResponder &r);
    // A fixture whose reset of the pan and tilt limits does what it says: the limits go
    // to the whole range (-32767 to 32768) and are switched off.
    static void makeLimitsReset(SimRdmResponder &r);
    // A fixture that answers ACK to a SET of `pid` (any value, any length) and keeps
    // the value it held, as a fixture without the feature behind a choice may.
    static void makeIgnoring(SimRdmResponder &r, uint16_t pid);
    // A fixture whose self tests are over by the time anything can ask: a SET of
    // PERFORM_SELFTEST answers ACK (or refuses as the model does), and a GET at once
    // reads that no test runs.
    static void makeSelfTestOverAtOnce(SimRdmResponder &r);
    // A fixture that numbers its self tests itself, as real ones do (from 1, gaps
    // allowed): SELF_TEST_DESCRIPTION describes exactly the numbers of `tests` and refuses
    // any other with DATA_OUT_OF_RANGE; a SET of PERFORM_SELFTEST takes one of them, 0
    // (off) or 0xFF (all) and refuses any other number the same way. A GET reads 1 while
    // a test runs (until a stop), else 0.
    static void makeNumberedSelfTests(SimRdmResponder &r, const QMap<int, QString> &tests);
    // A fixture that, once a configuration without a static address (0.0.0.0) is applied,
    // uses an address of its own (`own`: address and prefix length), as one that falls
    // back to its default or a link-local address does.
    static void makeOwnAddressWithoutStatic(SimRdmResponder &r, const QByteArray &own);
};
