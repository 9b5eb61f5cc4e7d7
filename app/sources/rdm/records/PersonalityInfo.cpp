/*
 * Composes mode texts from a record's personality fields.
 */
#include "rdm/records/PersonalityInfo.h"

QString PersonalityInfo::composeModeText() const
{
    // `current` is 1-based: 0, or a number past the list, would make at(current - 1) read out of
    // range.
    if (current == 0 || current > descriptions.size())
        return QString();
    return QStringLiteral("%1: %2 %3ch").arg(current).arg(descriptions.at(current - 1)).arg(footprint);
}

QStringList PersonalityInfo::allModeTexts() const
{
    QStringList out;
    PersonalityInfo one = *this;
    for (int i = 0; i < descriptions.size(); ++i) {
        one.current = quint8(i + 1);
        one.footprint = footprints.value(i);
        out.append(one.composeModeText());
    }
    return out;
}
