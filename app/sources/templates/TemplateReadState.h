#pragma once

#include <QSet>
#include <QString>

#include "rdm/records/RDM_ConfigParameters.h"
#include "rdm/records/SetRDMParameter.h"

// Which of the template window's values of one fixture the fixture has reported: the
// window shows the others as "N/A", as the RDM table does, and never passes a value
// the fixture did not give off as the fixture's. A value counts as reported when the
// fixture's read brought it or a later change record of the fixture wrote it.
//
// Not every flag of the record means "this value was read": a device that lists the
// standard curve parameters is marked as naming its curves before it answers, and the
// self tests' flag says their descriptions were read, never which test runs. The rules
// per value are kept here.
class TemplateReadState
{
public:
    // What the fixture's read brought, as its record holds it.
    static TemplateReadState ofRecord(const RDM_ConfigParameters &record);

    // A change record that the value table wrote into the row's record under `name`
    // (the name TemplateValueTable::apply gave; an empty name marks nothing).
    void take(const SetRDMParameter &change, const QString &name);

    // Whether the window's value `name` is the fixture's; false for a name that has no
    // value of the fixture.
    bool isRead(const QString &name) const;

private:
    QSet<QString> m_read;
    // The address row shows the address and the mask: it is read only with both.
    bool m_maskRead = false;
};
