#include "platform/ThreadTimerSlack.h"

#include <QtGlobal>

#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

bool ThreadTimerSlack::setMinimalForCurrentThread()
{
#ifdef Q_OS_LINUX
    // 1 ns is the smallest slack; 0 would restore the process default (50 us).
    return prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL) == 0;
#else
    return false;
#endif
}
