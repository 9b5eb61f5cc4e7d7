#pragma once

#include <QList>
#include <QString>

#include <cstdint>

// A USB vendor:product pair. The cable list starts with the maker's own cable;
// further pairs come from the setting "Cable/AdditionalUsbIds" ("VVVV:PPPP" texts).
struct UsbDeviceId
{
    uint16_t vendor = 0;
    uint16_t product = 0;

    bool operator==(const UsbDeviceId &other) const = default;

    static constexpr uint16_t kCableVendor = 0x05FC;
    static constexpr uint16_t kCableProduct = 0x0500;

    // "05fc:0501" → {0x05FC, 0x0501}; ok is false for anything else.
    static UsbDeviceId parse(const QString &text, bool *ok);
    // Further IDs the setting may add: every search for the cable tries each ID in
    // turn, so a setting of thousands would stall each search.
    static constexpr int kMaxAdditionalIds = 16;
    // The maker's cable, then the valid IDs of the setting, each once, at most
    // kMaxAdditionalIds of them (the rest is logged as ignored).
    static QList<UsbDeviceId> cableIds();
};
