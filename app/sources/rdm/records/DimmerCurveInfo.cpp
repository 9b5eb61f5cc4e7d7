/*
 * Supplies the fixed curve names, in order, for devices without their own list.
 */
#include "rdm/records/DimmerCurveInfo.h"

QStringList DimmerCurveInfo::builtInCurveNames()
{
    return { QStringLiteral("Linear"), QStringLiteral("Square Law"), QStringLiteral("Inverse Square Law"),
             QStringLiteral("S-Curve") };
}
