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

    // The four groups of a row filter, in the filter panel's order.
    static const QStringList &groupNames()
    {
        static const QStringList names{QStringLiteral("Connection"), QStringLiteral("Manufacturer"),
                                       QStringLiteral("Model"), QStringLiteral("Label")};
        return names;
    }
    // Adds a row's text of each group (in groupNames() order) to the values that
    // group offers, each value once.
    static void offer(QMap<QString, Filter_Parameters> &groups, const QStringList &texts)
    {
        for (int g = 0; g < groupNames().size() && g < texts.size(); ++g) {
            QStringList &available = groups[groupNames().at(g)].availableValues;
            if (!available.contains(texts.at(g)))
                available.append(texts.at(g));
        }
    }
};

Q_DECLARE_METATYPE(Filter_Parameters)
