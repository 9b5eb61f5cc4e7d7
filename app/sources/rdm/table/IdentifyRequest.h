#pragma once

#include "rdm/records/SetRDMParameter.h"
#include "rdm/transport/Fixture_ConnectionType.h"

// The request that turns a fixture's (or sub-device's) identify on or off over the
// given link: IDENTIFY_DEVICE with one data byte, 1 or 0.
SetRDMParameter identifyRequest(qint64 uid, int subDevice, Fixture_ConnectionType connectionType, bool on);
// The same switch without targets yet: "Highlight All" adds every row to one request, so
// that the fixtures which do not take it are reported together.
SetRDMParameter identifyRequest(bool on);
