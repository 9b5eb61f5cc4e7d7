#pragma once

#include <QString>

#include "rdm/records/DimmerCurveInfo.h"
#include "rdm/records/RDM_Cell.h"
#include "rdm/records/RDM_ParameterCatalog.h"

struct PersonalityInfo;

// How the RDM table shows a fixture's value where it has no plain one: the text of a
// value never read, whether a dimmer curve was stated, and the text of a code its list
// may not hold. The template window shows the same values and follows these rules
// rather than a copy of them. Stateless.
class RDM_ShownValue
{
public:
    // The text of a value the fixture never reported.
    static const QString &notRead();

    // Whether the fixture stated its dimmer curve: the maker's curve parameter marks the
    // cell when it answers; a device with the standard curve parameters is marked as
    // naming its curves before it is asked, and its answer states a curve or a count.
    static bool curveStated(const RDM_Cell<DimmerCurveInfo> &curve);
    // The text of a curve number of the fixture's own curve list (counted from 1) where
    // no name of that list can stand for it.
    static QString curveNumber(int number);
    // The text of the fixture's current DMX mode: its number, description and footprint.
    // A mode its list does not describe keeps its number and footprint with no
    // description, never another mode's text.
    static QString modeText(const PersonalityInfo &modes);

    // The text of `code` in a labelled column (Labels, LabelsOrLast, LabelsOrHex), as
    // the table shows it; `listed` (when given) says whether the list holds the code.
    // Another kind of column gives the empty text, not listed.
    static QString labelled(const RDM_ParameterCatalog::Entry &entry, qint64 code, bool *listed = nullptr);
};
