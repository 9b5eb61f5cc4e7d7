#pragma once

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
// leaf's file source; the level types follow from them.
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
};
