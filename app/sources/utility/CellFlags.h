#pragma once

#include <QtGlobal>

// The flag byte that follows the value of every cell of a fixture record. Bit 0 is set
// when the record is made and stays set; bit 1 says the value was read from the fixture
// (without it the tables show "N/A"); bits 2 and 3 are the tables' selection and
// "changed, not yet confirmed" marks. Bits 4 to 7 stay zero.
struct CellFlags
{
    enum Bit : quint8 {
        Enabled = 0x01,
        Valid = 0x02,
        Selected = 0x04,
        Modified = 0x08,
        AllBits = Enabled | Valid | Selected | Modified
    };

    quint8 bits = Enabled;

    constexpr CellFlags() = default;
    constexpr explicit CellFlags(quint8 raw) : bits(quint8(raw & AllBits)) {}

    constexpr bool enabled() const { return bits & Enabled; }
    constexpr bool valid() const { return bits & Valid; }
    constexpr bool selected() const { return bits & Selected; }
    constexpr bool modified() const { return bits & Modified; }

    constexpr void setEnabled(bool on) { set(Enabled, on); }
    constexpr void setValid(bool on) { set(Valid, on); }
    constexpr void setSelected(bool on) { set(Selected, on); }
    constexpr void setModified(bool on) { set(Modified, on); }

    constexpr bool operator==(const CellFlags &other) const = default;

private:
    constexpr void set(Bit bit, bool on) { bits = quint8(on ? (bits | bit) : (bits & ~bit)); }
};

static_assert(sizeof(CellFlags) == 1, "a cell's flag is one byte");
