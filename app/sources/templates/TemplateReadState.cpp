/*
 * Works out which template values a fixture has reported and keeps them as a set of row names plus
 * one flag for the subnet mask. ofRecord() starts the state from the record's flags, take() adds
 * to it as change records arrive, and isRead() answers from both parts. Names are only ever added,
 * so a value once read stays read until a new state is built.
 */
#include "templates/TemplateReadState.h"

#include "rdm/records/RDM_ShownValue.h"
#include "templates/TemplateParameterTable.h"

namespace TemplateReadStateDetail {
using Row = TemplateParameterTable::Row;
using Value = TemplateParameterTable::Value;

bool trsReadAtFirst(const Row &row, const RDM_ConfigParameters &record)
{
    switch (row.shown) {
    case Value::None: return false;
    case Value::Label: return record.label.valid();
    case Value::Number:
    case Value::Position:
    case Value::OnOff:
    case Value::MinusOne:
    case Value::DcOutput: {
        // A cell that yields no flags counts as unread.
        const CellFlags *flags = row.cell.flagsIn(record);
        return flags && flags->valid();
    }
    case Value::Personality: return record.personality.valid();
    case Value::Universe: return record.universeFlags.valid();
    case Value::Ipv4: return record.ipAddress.valid();
    case Value::Curve: return RDM_ShownValue::curveStated(record.dimmerCurve);
    case Value::SelfTest:
        // The read takes the tests' descriptions; which test runs only an acknowledged
        // test tells.
        return false;
    }
    return false;
}
} // namespace TemplateReadStateDetail

TemplateReadState TemplateReadState::ofRecord(const RDM_ConfigParameters &record)
{
    TemplateReadState state;
    for (const TemplateParameterTable::Row &row : TemplateParameterTable::rows())
        if (TemplateReadStateDetail::trsReadAtFirst(row, record))
            state.m_read.insert(QString::fromLatin1(row.name));
    state.m_maskRead = record.subnetMask.valid();
    return state;
}

void TemplateReadState::take(const SetRDMParameter &change, const QString &name)
{
    if (name.isEmpty())
        return;
    // The mask has no row of its own and arrives under the address row's name. Inserting that name
    // here would mark the address as read when only the mask came.
    if (change.pid == SetRDMParameter::PSEUDO_PID_SUBNET_MASK)
        m_maskRead = true;
    else
        m_read.insert(name);
}

bool TemplateReadState::isRead(const QString &name) const
{
    if (!m_read.contains(name))
        return false;
    const TemplateParameterTable::Row *row = TemplateParameterTable::row(name);
    // With the address read but not the mask, "IP Address" is still unread; other rows ignore the
    // mask flag.
    return !(row && row->shown == TemplateParameterTable::Value::Ipv4) || m_maskRead;
}
