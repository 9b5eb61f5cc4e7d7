#pragma once

#include "utility/CellFlags.h"

// One cell of a fixture record: a value immediately followed by its flag byte.
template <typename T>
struct RDM_Cell
{
    T value{};
    CellFlags flags;

    RDM_Cell() = default;
    explicit RDM_Cell(const T &initial) : value(initial) {}

    bool valid() const { return flags.valid(); }
    // Stores a value read from the fixture and marks it valid.
    void setRead(const T &v)
    {
        value = v;
        flags.setValid(true);
    }

    bool operator==(const RDM_Cell &other) const = default;
};
