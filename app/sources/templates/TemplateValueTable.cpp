#include "templates/TemplateValueTable.h"

#include <optional>

#include "templates/TemplateParameterTable.h"
#include "rdm/records/RDM_ShownValue.h"
#include "rdm/table/RDM_ParameterEditRules.h"

namespace TemplateValueTableDetail {
using Row = TemplateParameterTable::Row;
using Value = TemplateParameterTable::Value;

quint16 tvBe16(const SetRDMParameter &c, int at)
{
    return quint16((c.data[at] << 8) | c.data[at + 1]);
}

QString tvDotted(const std::array<quint8, 4> &bytes)
{
    return QStringLiteral("%1.%2.%3.%4").arg(bytes[0]).arg(bytes[1]).arg(bytes[2]).arg(bytes[3]);
}

// A plain number cell as the window shows it: 32-bit counters unsigned, the rest int.
QVariant tvNumber(const RDM_ConfigParameters &record, const RDM_ParameterCatalog::Cell &cell)
{
    const qint64 value = cell.numberIn(record);
    return cell.dword ? QVariant(uint(value)) : QVariant(int(value));
}

// A code of the fixture that the window's list for it has no entry for, as the window
// shows it in place of an entry: the RDM table's text where that names the code ("0x"
// and hex), else the code in decimal. (The table shows such a code of a plain list as
// the empty text, or as a label of the list: neither is the fixture's value.) A text,
// never a position: the template cannot store it.
QVariant tvUnlisted(const RDM_ParameterCatalog::Entry *entry, qint64 code)
{
    if (entry && entry->shown == RDM_ParameterCatalog::Shown::LabelsOrHex)
        return RDM_ShownValue::labelled(*entry, code);
    return QString::number(code);
}

// A cell whose values the window chooses from a list (the labels the RDM table shows
// them with): the code as the template stores it, or the text of a code the list lacks.
QVariant tvListed(const RDM_ConfigParameters &record, const Row &row)
{
    const qint64 code = row.cell.numberIn(record);
    const RDM_ParameterCatalog::Entry *entry = RDM_ParameterCatalog::forPid(row.wirePid);
    if (!entry || entry->labels.texts.empty())
        return tvNumber(record, row.cell);
    bool listed = false;
    entry->labels.textFor(code, &listed);
    return listed ? tvNumber(record, row.cell) : tvUnlisted(entry, code);
}

bool tvMatches(const Row &row, quint16 heldPid)
{
    return heldPid == TemplateParameterTable::heldPid(row.wirePid)
           || (row.secondWirePid && heldPid == TemplateParameterTable::heldPid(row.secondWirePid));
}
} // namespace TemplateValueTableDetail

using namespace TemplateValueTableDetail;

QStringList TemplateValueTable::names()
{
    QStringList out;
    for (const Row &row : TemplateParameterTable::rows())
        if (row.shown != Value::None)
            out.append(QString::fromLatin1(row.name));
    return out;
}

QVariant TemplateValueTable::currentValue(const RDM_ConfigParameters &record, const QString &labelText,
                                          const QString &name)
{
    for (const Row &row : TemplateParameterTable::rows()) {
        if (name != QLatin1String(row.name))
            continue;
        switch (row.shown) {
        case Value::None: return {};
        case Value::Label: return labelText;
        case Value::Number:
        case Value::MinusOne:
        case Value::DcOutput: return tvListed(record, row);
        case Value::Position: {
            // The cell holds the fixture's code; the template keeps the list position
            // behind it. A code the list does not name has no position to store.
            const int column = TemplateParameterTable::listColumn(row);
            const qint64 code = row.cell.numberIn(record);
            const std::optional<int> position = RDM_ParameterEditRules::keyedPosition(column, code);
            if (position)
                return *position;
            const RDM_ParameterCatalog::Entry *entry = RDM_ParameterCatalog::column(column);
            return entry ? tvUnlisted(entry, code) : QVariant();
        }
        case Value::OnOff:
            return (record.*row.cell.byte).value != 0 ? QStringLiteral("On") : QStringLiteral("Off");
        case Value::Personality: {
            // A read gives no text for a mode it found no description of; empty, the
            // window would go on showing the template's mode as the fixture's.
            const PersonalityInfo &modes = record.personality.value;
            return modes.modeText.isEmpty() ? RDM_ShownValue::modeText(modes) : modes.modeText;
        }
        case Value::Universe: return int(record.universe);
        case Value::Ipv4: return tvDotted(record.ipAddress.value) + QLatin1Char('.') + tvDotted(record.subnetMask.value);
        case Value::Curve: {
            // A number without an entry in the window's list (past it, 0 on the fixture's
            // own list) reads as the fixture's number, a text.
            const DimmerCurveInfo &curve = record.dimmerCurve.value;
            const int number = curve.current;
            const bool ownList = curve.hasCurveList != 0;
            const int place = number - firstCurveNumber(ownList);
            if (place >= 0 && place < curveNames(curve).size())
                return number;
            return ownList ? QVariant(RDM_ShownValue::curveNumber(number)) : tvUnlisted(nullptr, number);
        }
        case Value::SelfTest: {
            // The window lists the fixture's tests and the template keeps the place of
            // one; the fixture reports its own number (0: none runs). A number of no
            // listed test has no place: it reads as the number the fixture reported.
            const SelfTestInfo &tests = record.selfTest.value;
            const int position = tests.indexOf(tests.state);
            if (position >= 0 && position < tests.descriptions.size())
                return position;
            return tvUnlisted(nullptr, tests.state);
        }
        }
    }
    return {};
}

QStringList TemplateValueTable::curveNames(const DimmerCurveInfo &curve)
{
    if (curve.hasCurveList == 0)
        return DimmerCurveInfo::builtInCurveNames();
    if (curve.descriptions.size() == curve.count)
        return curve.descriptions;
    QStringList numbered;
    for (int place = 0; place < curve.count; ++place)
        numbered.append(RDM_ShownValue::curveNumber(place + firstCurveNumber(true)));
    return numbered;
}

QString TemplateValueTable::apply(RDM_ConfigParameters &record, const SetRDMParameter &change)
{
    if (change.nack != 0)
        return {};
    const bool mask = change.pid == SetRDMParameter::PSEUDO_PID_SUBNET_MASK;
    for (const Row &row : TemplateParameterTable::rows()) {
        if (!tvMatches(row, change.pid) && !(mask && row.shown == Value::Ipv4))
            continue;
        const QString name = QString::fromLatin1(row.name);
        switch (row.shown) {
        case Value::None: return {};  // an action or a choice of the window: no value of the fixture
        case Value::Label: {
            int end = 0;
            while (end < change.length && end < SetRDMParameter::kDataSize && change.data[end] != 0)
                ++end;
            record.label.value = RDM_ConfigParameters::fromFixtureText(
                QByteArray(reinterpret_cast<const char *>(change.data.data()), end));
            return name;
        }
        case Value::Number:
        case Value::Position: row.cell.storeBigEndian(record, change.data); return name;
        case Value::OnOff: (record.*row.cell.byte).value = change.data[0] == 1 ? 1 : 0; return name;
        case Value::MinusOne: (record.*row.cell.byte).value = quint8(change.data[0] - 1); return name;
        case Value::Personality: {
            PersonalityInfo &p = record.personality.value;
            const quint8 current = change.data[0];
            // A read reports the footprint beside the mode; the RDM page's setter and a
            // template run report the mode alone, as sent: its footprint is the one the
            // fixture lists for it. Without one the row keeps its mode rather than show
            // (and hand the next run) a footprint of none.
            std::optional<quint16> footprint;
            if (change.length >= 3)
                footprint = tvBe16(change, 1);
            else if (change.length >= 1 && current >= 1 && current <= p.footprints.size())
                footprint = p.footprints.at(current - 1);
            if (!footprint)
                return {};
            p.current = current;
            p.footprint = *footprint;
            // Also for a mode the list does not describe: the text of the mode before
            // would show a mode the fixture left as its own.
            p.modeText = RDM_ShownValue::modeText(p);
            return name;
        }
        case Value::Universe:
            record.endpoint = tvBe16(change, 0);
            record.universe = tvBe16(change, 2);
            return name;
        case Value::Ipv4: {
            auto &target = mask ? record.subnetMask.value : record.ipAddress.value;
            for (int i = 0; i < 4; ++i)
                target[i] = change.data[i];
            return name;
        }
        case Value::Curve: record.dimmerCurve.value.current = change.data[0]; return name;
        case Value::SelfTest: record.selfTest.value.state = change.data[0]; return name;
        case Value::DcOutput: {
            // One PID for four outputs: the record's first byte names the output.
            const Row *target = TemplateParameterTable::dcOutputRow(change.data[0]);
            if (!target)
                return {};
            (record.*target->cell.byte).value = change.data[1];
            return QString::fromLatin1(target->name);
        }
        }
    }
    return {};
}
