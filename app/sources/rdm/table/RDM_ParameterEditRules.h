#pragma once

#include <optional>

#include <QByteArray>
#include <QString>
#include <QVariant>

#include "rdm/records/RDM_ConfigParameters.h"
#include "rdm/records/SetRDMParameter.h"

// How an edit of one cell of the RDM page's table becomes a parameter change: per
// column the PID, the data bytes, when the value is refused, and whether a row
// already holds what the change would set. One table of rules, no per-column code
// elsewhere. Values the page could not produce are brought into the editor's range
// before they are encoded, so nothing wraps round into another value.
class RDM_ParameterEditRules
{
public:
    enum class Outcome {
        NoRule,  // the column sends nothing
        Refused, // the value is out of range: nothing is sent
        Encoded  // pid, data and length of the record are filled
    };

    // A label goes out as at most this many bytes (DEVICE_LABEL's length).
    static constexpr int kLabelBytes = 32;

    // Encodes an edit of `column` with `value`; `edited` is the edited row's record
    // (its modes, curve list and endpoint decide some encodings). Fills pid (held
    // form), data and length of `record`; targets are not touched.
    static Outcome encode(int column, const QVariant &value, const RDM_ConfigParameters &edited,
                          SetRDMParameter &record);

    // True when `row` already shows what `record` (an encoded edit of `column`) would
    // set. A cell never read (shown "N/A") holds nothing.
    static bool holds(int column, const RDM_ConfigParameters &row, const SetRDMParameter &record);

    // Why `row` cannot be sent `record`, an edit encoded from another row's editor: a mode
    // or a curve of the row's own list that the row does not have (the editor offered
    // the edited row's list). Empty when the row can take it.
    static QString beyondRange(int column, const RDM_ConfigParameters &row, const SetRDMParameter &record);

    // A column that offers a list of named codes (Lamp State, Power State) is edited by
    // list position; the fixture takes the code behind the position. keyedCode gives
    // that code, none for a position past the list or a column without such a list;
    // keyedPosition is the way back, none for a code the list does not name.
    static std::optional<quint8> keyedCode(int column, qint64 position);
    static std::optional<int> keyedPosition(int column, qint64 code);

    // A label as it goes out: punctuation removed, UTF-8, cut to 32 bytes at a
    // character boundary.
    static QByteArray labelBytes(const QString &text);
    // UTF-8 bytes cut to at most `limit` bytes, never inside a character.
    static QByteArray cutUtf8(QByteArray bytes, int limit);
    // The prefix length of a dotted mask ("255.255.255.0" gives 24); -1 for a text
    // that is not a mask.
    static int prefixLength(const QString &dottedMask);
    // Display level (10..100) and contrast (3..100) as the fixture's byte.
    static quint8 levelByte(qint64 percent);
    static quint8 contrastByte(qint64 percent);
};
