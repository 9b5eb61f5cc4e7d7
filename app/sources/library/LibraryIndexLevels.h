#pragma once

#include <algorithm>
#include <array>

#include <QList>
#include <QString>

#include "library/TreePosition.h"
#include "utility/SortedNames.h"
#include "utility/VersionOrder.h"

namespace LibraryIndexLevelsDetail {
template <typename Pointer>
struct Member;

template <typename Class_, typename Type_>
struct Member<Type_ Class_::*>
{
    using Class = Class_;
    using Type = Type_;
};
} // namespace LibraryIndexLevelsDetail

// The three levels of a library tree as the library engine walks them, given by the
// top level's list of middles, a middle's list of leaves, each level's name, a leaf's
// file source and its key; the level types follow from them. The tree is a list of
// tops; middles are kept in ascending order of their names, leaves newest first: in
// descending order of their names (by the version order where the leaves are versions,
// else by their text), leaves of names equal in that order by ascending key. A leaf is
// one package: two packages of one name (keys of their own) are two leaves.
template <auto Middles, auto Leaves, auto TopName, auto MiddleName, auto LeafName, auto LeafSource, auto LeafKey,
          bool VersionLeaves = false>
struct LibraryIndexLevels
{
    using Top = typename LibraryIndexLevelsDetail::Member<decltype(Middles)>::Class;
    using Middle = typename LibraryIndexLevelsDetail::Member<decltype(Middles)>::Type::value_type;
    using Leaf = typename LibraryIndexLevelsDetail::Member<decltype(Leaves)>::Type::value_type;
    static constexpr auto middles = Middles;
    static constexpr auto leaves = Leaves;
    static constexpr auto topName = TopName;
    static constexpr auto middleName = MiddleName;
    static constexpr auto leafName = LeafName;
    static constexpr auto leafSource = LeafSource;
    static constexpr auto leafKey = LeafKey;

    using Tree = QList<Top>;
    using Names = std::array<QString, 3>;

    template <typename Member>
    static auto nameOf(Member member)
    {
        return [member](const auto &item) -> const QString & { return item.*member; };
    }

    // < 0 when leaf name a is older than b, 0 when they are equal in the order.
    static int compareLeafNames(const QString &a, const QString &b)
    {
        if constexpr (VersionLeaves)
            return VersionOrder::compare(a, b);
        else
            return QString::compare(a, b);
    }

    // Whether the leaf (name, key) is listed before the leaf (otherName, otherKey).
    static bool listedBefore(const QString &name, const QString &key, const QString &otherName,
                             const QString &otherKey)
    {
        const int order = compareLeafNames(name, otherName);
        return order != 0 ? order > 0 : key < otherKey;
    }

    // Where the leaf (name, key) stands in leafList, or goes to keep the order.
    static qsizetype leafPlace(const QList<Leaf> &leafList, const QString &name, const QString &key)
    {
        const auto it = std::lower_bound(leafList.cbegin(), leafList.cend(), 0, [&](const Leaf &leaf, int) {
            return listedBefore(leaf.*leafName, leaf.*leafKey, name, key);
        });
        return it - leafList.cbegin();
    }

    // The position of the leaf named name with that key; with an empty key, of the first
    // leaf named name. -1 when there is none.
    static int findLeaf(const QList<Leaf> &leafList, const QString &name, const QString &key)
    {
        qsizetype at = leafPlace(leafList, name, key);
        if (!key.isEmpty()) {
            const bool found = at < leafList.size() && leafList.at(at).*leafName == name && leafList.at(at).*leafKey == key;
            return found ? int(at) : -1;
        }
        // An empty key sorts first among the names equal in the order.
        for (; at < leafList.size() && compareLeafNames(leafList.at(at).*leafName, name) == 0; ++at) {
            if (leafList.at(at).*leafName == name)
                return int(at);
        }
        return -1;
    }

    // Whether another leaf of leafList has the name of the leaf at `at`.
    static bool nameShared(const QList<Leaf> &leafList, qsizetype at)
    {
        const QString &name = leafList.at(at).*leafName;
        for (qsizetype i = at - 1; i >= 0 && compareLeafNames(leafList.at(i).*leafName, name) == 0; --i) {
            if (leafList.at(i).*leafName == name)
                return true;
        }
        for (qsizetype i = at + 1; i < leafList.size() && compareLeafNames(leafList.at(i).*leafName, name) == 0; ++i) {
            if (leafList.at(i).*leafName == name)
                return true;
        }
        return false;
    }

    // The position of the leaf named names[2] (with that key, see findLeaf) in the middle
    // named names[1] below the top at index top (-1: no such top).
    static TreePosition findBelow(const Tree &tree, int top, const Names &names, const QString &key = QString())
    {
        TreePosition at;
        at.top = top;
        if (at.top < 0)
            return at;
        const auto &middleList = tree.at(at.top).*middles;
        at.middle = SortedNames::find(middleList, names[1], nameOf(middleName));
        if (at.middle < 0)
            return at;
        at.leaf = findLeaf(middleList.at(at.middle).*leaves, names[2], key);
        return at;
    }

    // The same in a tree whose tops are kept in ascending order of their names.
    static TreePosition find(const Tree &tree, const Names &names, const QString &key = QString())
    {
        return findBelow(tree, SortedNames::find(tree, names[0], nameOf(topName)), names, key);
    }

    // The leaf at a position found in tree, or nullptr.
    static Leaf *leafAt(Tree &tree, const TreePosition &at)
    {
        if (!at.found())
            return nullptr;
        return &((tree[at.top].*middles)[at.middle].*leaves)[at.leaf];
    }
};
