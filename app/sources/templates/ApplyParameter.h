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
    // The flag ("Apply", "Support", "Auto Increment Enable", "OverFlow Enable") the
    // template holds as another JSON type than true or false: whether and how the entry
    // is meant is not known, so nothing of it is sent (`readable` is then false too).
    // Empty when every flag reads.
    QString unreadableFlag = {};

    bool operator==(const ApplyParameter &other) const = default;
};
