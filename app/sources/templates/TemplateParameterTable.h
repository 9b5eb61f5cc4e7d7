#pragma once

#include <span>

#include <QString>
#include <QtGlobal>

#include "rdm/records/RDM_ConfigParameters.h"
#include "rdm/records/RDM_ParameterCatalog.h"
#include "rdm/records/RDM_Pid.h"

// The settings-template parameters, one row each: the group and name the template file
// keys it by, the wire PID that writes it, the default template's texts and support
// rule, how the apply encodes its value and which values it accepts, and the record
// cell the template window shows it from. The template file, the apply's encoding and
// the window's value table all read their parameters from here, so a name or a PID is
// written once. Stateless.
class TemplateParameterTable
{
public:
    // Not a wire PID: the window's choice of how fixtures get their address.
    static constexpr quint16 kAddressModePid = 1;

    // How the default template decides a parameter's "Support" (and for some its "PID").
    enum class Support {
        Listed,      // its PID is in the model's supported-parameter list
        Always,      // every fixture has it
        Universe,    // Art-Net and Ethernet fixtures always (the "PID" then holds the connection type)
        Network,     // the fixture lists all three address parameters
        DimmerCurve, // the maker's curve PID, else the standard one
        DcOutput     // the fixture answered for this output number
    };

    // How the window's value of the parameter is read from the record and written by a
    // change record.
    enum class Value {
        None,        // no value of the fixture: an action or a choice of the window
        Number,      // the cell, as its width says (32-bit unsigned, limits signed)
        Position,    // the cell holds a code of the parameter table's list; the template
                     // keeps its position in that list
        OnOff,       // 1 when byte 0 is 1, else 0; shown "On" / "Off"
        MinusOne,    // byte 0 minus 1
        DcOutput,    // byte 0 the output number, byte 1 the value
        Label,       // the row's label text
        Personality, // current personality, footprint, mode text
        Universe,    // endpoint then universe
        Ipv4,        // address (pseudo-PID 2) and mask (pseudo-PID 3)
        Curve,       // the current curve number
        SelfTest     // the self-test number
    };

    // Whether a factory-default template applies the parameter.
    enum class Factory { Applies, Never };

    // How the apply turns a template's "Value" into the data of its request.
    enum class Encoder {
        Text,            // UTF-8, cut to a label's bytes
        UInt16,          // 16 bits, most significant byte first
        ManualCtc,       // list position -> Kelvin, 16 bits
        ManualTint,      // list position -> the tint code byte
        Byte,            // one byte
        BytePlusOne,     // one byte, the value plus 1
        Universe,        // endpoint 0, then the universe (16 bits each)
        StartAddress,    // 16 bits
        OnOff,           // 1 for 1, else 0
        DisplayLevel,    // 10..100 scaled to a byte
        DisplayContrast, // 1..100 scaled to a byte
        AddressMode,     // clears the address, or leaves it to "IP Address"
        Address,         // "a.b.c.d.prefix", five bytes
        DimmerCurve,     // one byte; plus 1 on the standard curve PID
        DcOutput,        // the output number, then the value
        Position,        // position in the parameter table's list -> its code
        UInt32,          // 32 bits
        ResetLimits,     // 1 resets the limits and silences the later limit entries
        EnableLimits,    // 1 for 1, else 0; nothing after a reset
        Limit            // value + 32767, 16 bits; nothing after a reset
    };
    // An encoder and the numbers it accepts (a number outside min..max is refused;
    // Text and Address take no number).
    struct Accepts
    {
        Encoder encoder;
        qint64 min = 0;
        qint64 max = 0;
    };

    struct Row
    {
        const char *group;
        const char *name;
        quint16 wirePid;            // or a pseudo-PID below 0x10, which is no wire PID
        const char *value;          // the default template's "Value"
        const char *defaultValue;   // and its "Default"
        Factory factory;
        Accepts accepts;
        RDM_ParameterCatalog::Cell cell = {};
        Value shown = Value::Number;
        Support support = Support::Listed;
        int dcOutput = 0;           // 1..4 for the DC outputs
        quint16 secondWirePid = 0;  // a second PID writing the same cell
    };

    // A name the encoder also knows though no default template writes it and the
    // window shows none (a template file from elsewhere may carry it). A run leaves
    // such an entry out, named with why: only what the window shows is applied.
    struct ApplyOnly
    {
        const char *name;
        Accepts accepts;
    };

    // Every parameter, in the window's order.
    static std::span<const Row> rows();
    static std::span<const ApplyOnly> applyOnlyRows();
    // The row of a DC output number; nullptr outside 1..4.
    static const Row *dcOutputRow(int output);

    // The parameter-table column whose list a Position row's values index; -1 for any
    // other row.
    static int listColumn(const Row &row);
    // The row of a parameter name (compared exactly); nullptr for none.
    static const Row *row(const QString &name);
    // How the apply encodes a parameter name, from its row or the apply-only names;
    // nullptr for a name it does not know.
    static const Accepts *accepts(const QString &name);

    // The auto-increment box the template window shows beside a parameter: none, a plain
    // box ("Auto Increment Enable"), or the start address's box that also holds
    // "OverFlow Enable". A flag of a parameter without its box is never honoured: the
    // user can neither see nor change it.
    enum class IncrementBox { None, Plain, Address };
    static IncrementBox incrementBox(const QString &name);

    // A PID as template files and change records hold it: the two wire bytes swapped.
    // The pseudo-PIDs are held as they are.
    static constexpr quint16 heldPid(quint16 wirePid) { return wirePid < 0x10 ? wirePid : RDM_Pid::held(wirePid); }
};
