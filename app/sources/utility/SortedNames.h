#pragma once

#include <QString>

#include <algorithm>

// Positions in the upper levels of the library trees (series, fixtures, ranges,
// products), which are sorted by plain UTF-16 text of their names, ascending (or
// descending where a caller asks), and hold each name once.
namespace SortedNames {
template <typename List, typename NameOf>
qsizetype lowerBound(const List &list, const QString &name, NameOf nameOf, bool descending)
{
    auto it = std::lower_bound(list.cbegin(), list.cend(), name, [&](const auto &item, const QString &n) {
        return descending ? nameOf(item) > n : nameOf(item) < n;
    });
    return it - list.cbegin();
}

// The position of the item named name, or -1.
template <typename List, typename NameOf>
int find(const List &list, const QString &name, NameOf nameOf, bool descending = false)
{
    const qsizetype at = lowerBound(list, name, nameOf, descending);
    return (at < list.size() && nameOf(list.at(at)) == name) ? int(at) : -1;
}

// Where an item named name is inserted to keep the order.
template <typename List, typename NameOf>
int insertAt(const List &list, const QString &name, NameOf nameOf, bool descending = false)
{
    return int(lowerBound(list, name, nameOf, descending));
}
} // namespace SortedNames
