#pragma once

// How late the kernel may wake the calling thread from a sleep. A thread that paces
// a transfer by sleeping asks for the least slack, so that its waits end on time
// without spinning.
class ThreadTimerSlack
{
public:
    // For the calling thread only; false when the system refuses.
    static bool setMinimalForCurrentThread();
};
