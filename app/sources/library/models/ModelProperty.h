#pragma once

#include <QObject>

// The setters behind the list models' properties: store the value and announce it,
// with the value where the signal takes one. set() always announces; change() only a
// value that differs from the stored one. Which of the two a property uses is part of
// what the pages see, so each setter keeps its own.
namespace ModelProperty {

template<typename Owner, typename Sender, typename T, typename V, typename... Args>
void set(Owner *owner, T &member, const V &value, void (Sender::*signal)(Args...))
{
    member = value;
    if constexpr (sizeof...(Args) == 0)
        emit(owner->*signal)();
    else
        emit(owner->*signal)(member);
}

template<typename Owner, typename Sender, typename T, typename V, typename... Args>
void change(Owner *owner, T &member, const V &value, void (Sender::*signal)(Args...))
{
    if (member == value)
        return;
    set(owner, member, value, signal);
}

} // namespace ModelProperty
