#pragma once

#include <QObject>

#include <type_traits>

// The setters of notifying properties, for every QObject that has some. The signal
// takes no argument or the stored value.
//
// storeAndAnnounce stores `value` in `member` and always announces it.
template <typename Owner, typename Sender, typename T, typename... Args>
void storeAndAnnounce(Owner *owner, T &member, const std::type_identity_t<T> &value, void (Sender::*changed)(Args...))
{
    static_assert(sizeof...(Args) <= 1, "a change signal takes no argument or the new value");
    member = value;
    if constexpr (sizeof...(Args) == 0)
        emit(owner->*changed)();
    else
        emit(owner->*changed)(member);
}

// storeIfChanged stores and announces only a value that differs from the stored one,
// so an unchanged value announces nothing. True when the value changed.
template <typename Owner, typename Sender, typename T, typename... Args>
bool storeIfChanged(Owner *owner, T &member, const std::type_identity_t<T> &value, void (Sender::*changed)(Args...))
{
    if (member == value)
        return false;
    storeAndAnnounce(owner, member, value, changed);
    return true;
}
