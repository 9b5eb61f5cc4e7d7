#pragma once

#include <QList>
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
    // A result group that stands for the source group.
    bool (*sameGroup)(const Group &resultGroup, const Group &sourceGroup);
    // An item already in the result that makes this one a duplicate.
    bool (*sameItem)(const Item &resultItem, const Item &item);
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
    auto held = [&](const Item &item) {
        for (const Group &group : std::as_const(result)) {
            for (const Item &other : group.*rules.items) {
                if (rules.sameItem(other, item))
                    return true;
            }
        }
        return false;
    };
    for (const Group &group : source) {
        for (const Item &item : group.*rules.items) {
            if (!(item.*rules.name).contains(text, Qt::CaseInsensitive))
                continue;
            Group *target = nullptr;
            for (Group &candidate : result) {
                if (rules.sameGroup(candidate, group)) {
                    target = &candidate;
                    break;
                }
            }
            if ((target || rules.duplicatesAcrossGroups) && held(item))
                continue;
            if (!target) {
                Group fresh = group;
                (fresh.*rules.items).clear();
                result.append(fresh);
                target = &result.last();
            }
            (target->*rules.items).append(item);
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
