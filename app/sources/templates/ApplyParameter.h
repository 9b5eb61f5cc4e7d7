#pragma once

#include <QString>

// One parameter of a settings template that a run writes: its PID as the template
// holds it (wire bytes swapped, or a pseudo-PID), its name and its value text.
struct ApplyParameter
{
    quint16 pid = 0;
    QString name;
    QString value;

    bool operator==(const ApplyParameter &other) const = default;
};
