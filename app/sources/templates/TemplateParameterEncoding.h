#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <optional>

#include "templates/ApplyParameter.h"

// How each settings-template parameter goes on the wire, by the encoder and the range
// of values its row of the parameter table names. A value outside its range, or not a
// number where one is wanted, is refused (never wrapped into a byte), and so is a value
// the template does not hold as text, so a template can only write what it says.
class TemplateParameterEncoding
{
public:
    // Flags one entry leaves for the entries after it within a run.
    struct State
    {
        bool resetLimits = false;    // a "Reset Pan/Tilt Limits" 1 was written
        bool staticAddress = false;  // fixtures get consecutive static addresses
        bool tenRange = false;       // moved into 10.x.y.z after the address is cleared
    };

    struct Request
    {
        enum class Kind { Send, Skip, Refused };
        Kind kind = Kind::Refused;
        quint16 pid = 0;  // held form, or pseudo-PID 1 / 2 / 3 for the address requests
        QByteArray data;
        QString reason;  // why it was refused

        bool sends() const { return kind == Kind::Send; }
    };

    // The request for one parameter. `cableUniverse` asks for the cable's universe
    // request (ENDPOINT_TO_UNIVERSE); Art-Net fixtures get their universe through
    // ArtAddress instead (universeForArtNet).
    static Request encode(const ApplyParameter &parameter, State &state, bool cableUniverse = true);
    // The ArtAddress value (universe - 1) of a "DMX Universe" value; none when it is
    // outside 1..32768.
    static std::optional<quint16> universeForArtNet(const QString &value);

    // Why a parameter whose value the template does not hold as text is refused (see
    // ApplyParameter::readable): "<name>: the template's value cannot be read ...".
    static QString unreadableValueText(const QString &name);
    // Why a parameter that cannot be read is refused: its value, or the flag named in
    // ApplyParameter::unreadableFlag ("<name>: the template's Apply flag cannot be read ...").
    static QString unreadableText(const ApplyParameter &parameter);

    // One byte of each value, in order (address requests build their data this way).
    static QByteArray bytesOf(std::initializer_list<int> values);

    // "DMX Controlled", then 1000 to 12850 Kelvin in steps of 50: 239 choices.
    static QStringList manualCtcList();
    // The byte of each Manual TINT choice (0 "DMX Controlled" ... 21 "0.050").
    static QList<quint8> tintCodes();
};
