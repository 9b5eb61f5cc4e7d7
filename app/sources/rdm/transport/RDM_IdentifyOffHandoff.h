#pragma once

#include <functional>
#include <mutex>

// How a transport that aborts reaches the parameter setter to switch identify off
// before it raises its abort flag. Each transport holds one; the configuration hub
// sets it on both transports when it has built its setter and clears it when it goes.
// Until then an abort only raises the flag.
class RDM_IdentifyOffHandoff
{
public:
    // Hands the identify-off to another thread; `done` is to be called (from any
    // thread) once identify is off, and the transport raises its flag in it.
    using Handoff = std::function<void(std::function<void()> done)>;

    void set(Handoff handoff);
    // With a hand-off set: hands over and returns true at once (`done` runs when the
    // hand-off calls it). False, and `done` not run, when none is set.
    bool switchIdentifyOffThen(std::function<void()> done) const;

private:
    mutable std::mutex m_lock;
    Handoff m_handoff;
};
