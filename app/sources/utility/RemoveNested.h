#pragma once

// Takes `inner` out of the entry `outer` of `map`, whose entries are lists (every
// occurrence goes) or maps (the key goes), and drops the entry once it is empty, so an
// emptied entry never lingers as a key with nothing behind it. True when something
// was taken out.
template <typename Map, typename Outer, typename Inner>
bool removeNested(Map &map, const Outer &outer, const Inner &inner)
{
    const auto entry = map.find(outer);
    if (entry == map.end())
        return false;
    bool removed = false;
    if constexpr (requires { entry->removeAll(inner); })
        removed = entry->removeAll(inner) > 0;
    else
        removed = entry->remove(inner) > 0;
    if (entry->isEmpty())
        map.erase(entry);
    return removed;
}
