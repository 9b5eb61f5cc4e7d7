#pragma once

#include <memory>

class ConnectionSettings;

// Connection settings for tests: no adapters listed, no DHCP, no periodic refresh, so
// that only what a test sets (address, mask, link states) is there.
class QuietConnectionSettings
{
public:
    static std::unique_ptr<ConnectionSettings> make();
};
