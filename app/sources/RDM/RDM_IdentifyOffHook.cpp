/*
 * Keeps two process-wide callbacks behind one mutex and runs the handoff if there is one, else the
 * plain call, else nothing.
 */
#include "RDM_IdentifyOffHook.h"

std::mutex &RDM_IdentifyOffHook::lock()
{
    static std::mutex mutex;
    return mutex;
}

std::function<void()> &RDM_IdentifyOffHook::call()
{
    static std::function<void()> installed;
    return installed;
}

RDM_IdentifyOffHook::Handoff &RDM_IdentifyOffHook::handoff()
{
    static Handoff installed;
    return installed;
}

void RDM_IdentifyOffHook::installHandoff(Handoff handoffCall)
{
    std::lock_guard guard(lock());
    handoff() = std::move(handoffCall);
}

bool RDM_IdentifyOffHook::switchIdentifyOffThen(std::function<void()> done)
{
    Handoff toHand;
    std::function<void()> toRun;
    {
        // Both functions are copied under the lock and called outside it, so a callback may itself
        // call install or remove without deadlocking. A copy taken just before remove can still
        // run after it.
        std::lock_guard guard(lock());
        toHand = handoff();
        toRun = call();
    }
    if (toHand) {
        toHand(std::move(done));
        return true;
    }
    if (!toRun)
        return false;
    toRun();
    if (done)
        done();
    return true;
}

void RDM_IdentifyOffHook::install(std::function<void()> switchIdentifyOff)
{
    std::lock_guard guard(lock());
    call() = std::move(switchIdentifyOff);
}

void RDM_IdentifyOffHook::remove()
{
    std::lock_guard guard(lock());
    call() = nullptr;
    handoff() = nullptr;
}
