#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

// The one library search filter behind the three search engines. A tree is a list of
// groups (series, ranges) each holding items (fixtures, products); a search keeps the
// items whose name contains the text (case-insensitive) under their groups, in source
// order. The engines differ only in the rules below.
template <typename Group, typename Item>
struct SearchRules
{
    QList<Item> Group::*items;
    QString Item::*name;
    // Groups with equal keys are the same group: an item joins the result group that
    // stands for its source group.
    QString (*groupKey)(const Group &group);
    // Items with equal keys are the same item: a second one is a duplicate.
    QString (*itemKey)(const Item &item);
    // Whether a duplicate is also looked for before a new group is opened.
    bool duplicatesAcrossGroups;
    // Whether text only narrows lastText, so the last result can be searched instead.
    bool (*narrows)(const QString &text, const QString &lastText);
};

namespace SearchFilter {
template <typename Group, typename Item>
QList<Group> filter(const QList<Group> &source, const QString &text, const SearchRules<Group, Item> &rules)
{
    QList<Group> result;
    QHash<QString, qsizetype> groupAt;  // group key -> position in result
    QSet<QString> held;                 // keys of the items in result
    for (const Group &group : source) {
        const QString groupKey = rules.groupKey(group);
        for (const Item &item : group.*rules.items) {
            if (!(item.*rules.name).contains(text, Qt::CaseInsensitive))
                continue;
            const auto target = groupAt.constFind(groupKey);
            const QString itemKey = rules.itemKey(item);
            if ((target != groupAt.cend() || rules.duplicatesAcrossGroups) && held.contains(itemKey))
                continue;
            held.insert(itemKey);
            if (target == groupAt.cend()) {
                Group fresh = group;
                (fresh.*rules.items).clear();
                (fresh.*rules.items).append(item);
                groupAt.insert(groupKey, result.size());
                result.append(fresh);
            } else {
                (result[*target].*rules.items).append(item);
            }
        }
    }
    return result;
}

// Firmware and fixture-file engines: the text holds the last one and is one longer.
inline bool containsAndOneLonger(const QString &text, const QString &lastText)
{
    return !lastText.isEmpty() && text.contains(lastText, Qt::CaseInsensitive) && text.size() == lastText.size() + 1;
}

// Parts-finder engine: the text begins with the last one and is one longer.
inline bool beginsWithAndOneLonger(const QString &text, const QString &lastText)
{
    return !lastText.isEmpty() && text.startsWith(lastText, Qt::CaseInsensitive)
        && text.size() == lastText.size() + 1;
}
} // namespace SearchFilter
