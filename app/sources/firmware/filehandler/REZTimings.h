#pragma once

#include <chrono>

#include "firmware/filehandler/CableUploadTimings.h"

// The waits and repeats of the REZ upload; the defaults are the design's values.
// The file's variant (read from its product information) picks the wait after the
// product information and the gap after each data packet.
struct REZTimings : CableFamilyTimings<REZTimings>
{
    // The variants, as the file handler tells them apart.
    enum class Variant { NewS, NewM, NewOther, Old };

    // The first file only: reset packets after the breaks.
    int resetPackets = 5;
    // Every file.
    int identificationPackets = 5;
    // After every reset and identification packet, before the product information,
    // and before and after the end packet.
    std::chrono::microseconds packetGap = std::chrono::milliseconds(5);
    // Between the reset packets (or the line set-up) and the identification packets.
    std::chrono::microseconds beforeIdentification = std::chrono::milliseconds(1000);
    // After the product information, by variant.
    std::chrono::microseconds waitNewS = std::chrono::milliseconds(3800);
    std::chrono::microseconds waitNewM = std::chrono::milliseconds(5700);
    std::chrono::microseconds waitNewOther = std::chrono::milliseconds(9500);
    std::chrono::microseconds waitOld = std::chrono::milliseconds(300);
    // After each data packet.
    std::chrono::microseconds dataGapNew = std::chrono::milliseconds(10);
    std::chrono::microseconds dataGapOld = std::chrono::milliseconds(30);

    std::chrono::microseconds productInfoWait(Variant v) const
    {
        switch (v) {
        case Variant::NewS:
            return waitNewS;
        case Variant::NewM:
            return waitNewM;
        case Variant::NewOther:
            return waitNewOther;
        case Variant::Old:
            break;
        }
        return waitOld;
    }
    std::chrono::microseconds dataGap(Variant v) const { return v == Variant::Old ? dataGapOld : dataGapNew; }

    static constexpr std::tuple kWaits{&REZTimings::packetGap, &REZTimings::beforeIdentification, &REZTimings::waitNewS,
                                       &REZTimings::waitNewM, &REZTimings::waitNewOther, &REZTimings::waitOld,
                                       &REZTimings::dataGapNew, &REZTimings::dataGapOld};
};
