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
    // Hands the identify-off to another thread; `done` is to be called (from any
    // thread) once identify is off, and the transport raises its flag in it.
    using Handoff = std::function<void(std::function<void()> done)>;

    static void install(std::function<void()> switchIdentifyOff);
    static void installHandoff(Handoff handoff);
    // Removes both forms.
    static void remove();
    // With a handoff installed: hands over and returns at once (`done` runs later).
    // With a plain call installed: runs it, then `done`. False (and `done` not run)
    // when nothing is installed.
    static bool switchIdentifyOffThen(std::function<void()> done);

private:
    static std::mutex &lock();
    static std::function<void()> &call();
    static Handoff &handoff();
};
