#pragma once

#include <span>

#include <QString>
#include <QtGlobal>

#include "rdm/records/RDM_ConfigParameters.h"
#include "rdm/records/RDM_ParameterCatalog.h"
#include "rdm/records/RDM_Pid.h"

// The settings-template parameters, one row each: the group and name the template file
// keys it by, the wire PID that writes it, the default template's texts and support
// rule, and the record cell the template window shows it from. The template file and
// the window's value table both read their parameters from here, so a name or a PID is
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

    struct Row
    {
        const char *group;
        const char *name;
        quint16 wirePid;            // or a pseudo-PID below 0x10, which is no wire PID
        const char *value;          // the default template's "Value"
        const char *defaultValue;   // and its "Default"
        Factory factory;
        RDM_ParameterCatalog::Cell cell = {};
        Value shown = Value::Number;
        Support support = Support::Listed;
        int dcOutput = 0;           // 1..4 for the DC outputs
        quint16 secondWirePid = 0;  // a second PID writing the same cell
    };

    // Every parameter, in the window's order.
    static std::span<const Row> rows();
    // The row of a DC output number; nullptr outside 1..4.
    static const Row *dcOutputRow(int output);

    // The parameter-table column whose list a Position row's values index; -1 for any
    // other row.
    static int listColumn(const Row &row);
    // The row of a parameter name (compared exactly); nullptr for none.
    static const Row *row(const QString &name);

    // A PID as template files and change records hold it: the two wire bytes swapped.
    // The pseudo-PIDs are held as they are.
    static constexpr quint16 heldPid(quint16 wirePid) { return wirePid < 0x10 ? wirePid : RDM_Pid::held(wirePid); }
};
