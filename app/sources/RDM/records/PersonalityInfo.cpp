/*
 * Composes the current mode's text, empty when its one-based number has no description.
 */
#include "PersonalityInfo.h"

QString PersonalityInfo::composeModeText() const
{
    if (current == 0 || current > descriptions.size())
        return QString();
    return QStringLiteral("%1: %2 %3ch").arg(current).arg(descriptions.at(current - 1)).arg(footprint);
}
