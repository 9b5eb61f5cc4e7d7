#pragma once

#include <functional>

#include "library/LatestVersion.h"

// The newest firmware the local library holds for a device model. The composition root
// passes it to the reader and the poller; without one they know of no firmware.
using RDM_LatestFirmwareLookup = std::function<LatestVersion(quint16 deviceModelId)>;
