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

void RDM_IdentifyOffHook::install(std::function<void()> switchIdentifyOff)
{
    std::lock_guard guard(lock());
    call() = std::move(switchIdentifyOff);
}

void RDM_IdentifyOffHook::remove()
{
    std::lock_guard guard(lock());
    call() = nullptr;
}

bool RDM_IdentifyOffHook::switchIdentifyOff()
{
    std::function<void()> toRun;
    {
        std::lock_guard guard(lock());
        toRun = call();
    }
    if (!toRun)
        return false;
    toRun();
    return true;
}
