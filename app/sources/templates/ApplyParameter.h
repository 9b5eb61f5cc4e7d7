#pragma once

#include <QString>

// One parameter of a settings template that a run writes: its PID as the template
// holds it (wire bytes swapped, or a pseudo-PID), its name and its value text.
struct ApplyParameter
{
    quint16 pid = 0;
    QString name;
    QString value;
    // False when the template holds the value as another JSON type than text (a
    // number, an object, an array, null: a later version's form): nothing of it is
    // sent, and `value` is empty.
    bool readable = true;

    bool operator==(const ApplyParameter &other) const = default;
};
