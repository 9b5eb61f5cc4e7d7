#pragma once

#include <array>

#include <QList>
#include <QString>

#include "library/TreePosition.h"
#include "utility/SortedNames.h"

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
// top level's list of middles, a middle's list of leaves, each level's name and a
// leaf's file source; the level types follow from them. The tree is a list of tops;
// middles are kept in ascending, leaves in descending order of their names.
template <auto Middles, auto Leaves, auto TopName, auto MiddleName, auto LeafName, auto LeafSource>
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

    using Tree = QList<Top>;
    using Names = std::array<QString, 3>;

    template <typename Member>
    static auto nameOf(Member member)
    {
        return [member](const auto &item) -> const QString & { return item.*member; };
    }

    // The position of the leaf named names[2] in the middle named names[1] below the
    // top at index top (-1: no such top).
    static TreePosition findBelow(const Tree &tree, int top, const Names &names)
    {
        TreePosition at;
        at.top = top;
        if (at.top < 0)
            return at;
        const auto &middleList = tree.at(at.top).*middles;
        at.middle = SortedNames::find(middleList, names[1], nameOf(middleName));
        if (at.middle < 0)
            return at;
        at.leaf = SortedNames::find(middleList.at(at.middle).*leaves, names[2], nameOf(leafName), true);
        return at;
    }

    // The same in a tree whose tops are kept in ascending order of their names.
    static TreePosition find(const Tree &tree, const Names &names)
    {
        return findBelow(tree, SortedNames::find(tree, names[0], nameOf(topName)), names);
    }

    // The leaf at a position found in tree, or nullptr.
    static Leaf *leafAt(Tree &tree, const TreePosition &at)
    {
        if (!at.found())
            return nullptr;
        return &((tree[at.top].*middles)[at.middle].*leaves)[at.leaf];
    }
};
