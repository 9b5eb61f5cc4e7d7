#pragma once

#include <chrono>

#include "firmware/filehandler/CableUploadTimings.h"

// The test family's waits: a gap between the units of a file.
struct TestFamilyTimings
{
    CableUploadTimings common = CableUploadTimings{}.scaled(0.01);
    std::chrono::microseconds unitGap = std::chrono::milliseconds(2);
};
