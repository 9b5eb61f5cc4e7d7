/*
 * Builds the fallback and composed texts for table values. The functions are independent of each
 * other; what they share is only that they work from their arguments and change no stored data.
 */
#include "rdm/records/RDM_ShownValue.h"

#include "rdm/records/PersonalityInfo.h"

const QString &RDM_ShownValue::notRead()
{
    // Static, so the returned reference stays valid after the call.
    static const QString text = QStringLiteral("N/A");
    return text;
}

bool RDM_ShownValue::curveStated(const RDM_Cell<DimmerCurveInfo> &curve)
{
    // A curve list alone is not enough: with current and count both 0, an unmarked cell is not
    // stated.
    return curve.valid() || (curve.value.hasCurveList != 0 && (curve.value.current != 0 || curve.value.count != 0));
}

QString RDM_ShownValue::curveNumber(int number)
{
    return QStringLiteral("Curve %1").arg(number);
}

QString RDM_ShownValue::modeText(const PersonalityInfo &modes)
{
    // Modes count from 1, the list from 0; mode 0 or one past the end gets no description.
    const QString description = modes.current >= 1 && modes.current <= modes.descriptions.size()
                                    ? modes.descriptions.at(modes.current - 1)
                                    : QString();
    return QStringLiteral("%1: %2 %3ch").arg(modes.current).arg(description).arg(modes.footprint);
}

QString RDM_ShownValue::labelled(const RDM_ParameterCatalog::Entry &entry, qint64 code, bool *listed)
{
    using Shown = RDM_ParameterCatalog::Shown;
    bool found = false;
    QString text;
    switch (entry.shown) {
    case Shown::Labels:
        text = entry.labels.textFor(code, &found);
        break;
    case Shown::LabelsOrLast:
        text = entry.labels.textFor(code, &found);
        // back() needs at least one text in the list.
        if (!found)
            text = QString::fromUtf8(entry.labels.texts.back());
        break;
    case Shown::LabelsOrHex:
        text = entry.labels.textFor(code, &found);
        // Lower-case digits without padding: 171 gives "0xab".
        if (!found)
            text = QStringLiteral("0x") + QString::number(code, 16);
        break;
    default:
        break;
    }
    // Stays false when a fallback text was used, so callers can tell it from a real label.
    if (listed)
        *listed = found;
    return text;
}
