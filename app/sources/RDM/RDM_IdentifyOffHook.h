#pragma once

#include <functional>
#include <mutex>

// How a transport that aborts reaches the parameter setter to switch identify off
// before it raises its abort flag. The configuration hub installs the call when it
// has built its setter and removes it when it goes; until then an abort only sets
// the flag.
class RDM_IdentifyOffHook
{
public:
    static void install(std::function<void()> switchIdentifyOff);
    static void remove();
    // Runs the installed call on the caller's thread; false when none is installed.
    static bool switchIdentifyOff();

private:
    static std::mutex &lock();
    static std::function<void()> &call();
};
