#pragma once

#include <QMap>
#include <QMetaType>
#include <QStringList>

// One group of an RDM table's row filter ("Connection", "Manufacturer", "Model" or
// "Label"): the values the filter menu offers and those the user selected. An empty
// selection lets every row pass. A plain value; copies share their lists until written.
struct Filter_Parameters
{
    QStringList availableValues;  // in order of first appearance, no duplicates
    QMap<QString, QMap<QString, QList<int>>> valueMap;  // kept with the group; nothing reads it
    QStringList selectedValues;

    bool operator==(const Filter_Parameters &other) const = default;
};

Q_DECLARE_METATYPE(Filter_Parameters)
