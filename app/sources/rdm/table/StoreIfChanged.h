#pragma once

#include <QObject>

#include <type_traits>

// The setter of a notifying property: stores `value` in `member` and emits `changed`
// on `owner` only when the value differs, so an unchanged value announces nothing.
// True when the value changed.
template <typename Owner, typename Signal, typename T>
bool storeIfChanged(Owner *owner, T &member, const std::type_identity_t<T> &value, Signal changed)
{
    if (member == value)
        return false;
    member = value;
    emit (owner->*changed)();
    return true;
}
