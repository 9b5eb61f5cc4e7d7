#pragma once

#include <QString>
#include <QVariant>

#include "rdm/records/RDM_ConfigParameters.h"
#include "rdm/records/SetRDMParameter.h"

// The template window's values of one fixture, by settings-template parameter name:
// the parameter table says for each name which record cell holds it, which change
// record (PID) writes it and how the record's data bytes (big-endian) become the
// cell's value. Stateless.
class TemplateValueTable
{
public:
    // The value of `name` in `record` (the label from `labelText`) as the template
    // stores it; invalid for an unknown name (compared exactly). A value of a listed
    // parameter that its list has no entry for (a code, a self-test number, a curve
    // number) gives a text naming it, never a number: the RDM table's text where that
    // names the code ("0x" and hex, "Curve" and the number of a curve of the fixture's
    // own list), else the number in decimal. The template cannot store it.
    static QVariant currentValue(const RDM_ConfigParameters &record, const QString &labelText, const QString &name);
    // Writes one change record into `record`; the name of the parameter changed, or
    // empty when the record was refused, its PID is not in the table or it changed
    // nothing it names (a DC output number outside 1..4, a DMX mode alone that the
    // fixture's list of modes gives no footprint for).
    static QString apply(RDM_ConfigParameters &record, const SetRDMParameter &change);
    // Every name of the parameter table that has a value of the fixture, in table order.
    static QStringList names();

    // The dimmer curves the window offers for `curve`, and the one rule that ties a place
    // in that list to a curve number, for what the window shows, what a pick stores (the
    // place) and what the apply sends: the place plus the list's first number. The
    // fixture's own list counts from 1 (the standard curve parameter's numbering), the
    // built-in list of the maker's parameter from 0. A read that missed a description
    // keeps the others one after the other, so none of them is known to stand at its
    // number: each curve of such a list is then offered as "Curve" and its number, as
    // the RDM table names a curve it cannot name.
    static QStringList curveNames(const DimmerCurveInfo &curve);
    static int firstCurveNumber(bool ownList) { return ownList ? 1 : 0; }
};
