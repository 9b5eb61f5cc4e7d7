#pragma once

#include <QList>
#include <QMap>
#include <QMetaType>

#include "rdm/records/SetRDMParameter.h"

// The outcome of a change or a poll for one fixture: per sub-device the cells that
// changed, each as a SetRDMParameter (only pid, data, length and nack carry meaning).
struct ModifiedFixture
{
    quint8 hasChanges = 0;  // 1 when a poll added at least one cell
    qint64 devUID = 0;
    QMap<int, QList<SetRDMParameter>> modifiedParameters;

    bool operator==(const ModifiedFixture &other) const = default;
};

Q_DECLARE_METATYPE(ModifiedFixture)
