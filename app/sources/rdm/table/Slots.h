#pragma once

#include <QString>

// One slot of a GDTF wheel.
struct Slots
{
    QString name;
    QString colour;  // "#rrggbb"
    QString image;   // file URL of the slot's image, empty when none

    bool operator==(const Slots &other) const = default;
};
