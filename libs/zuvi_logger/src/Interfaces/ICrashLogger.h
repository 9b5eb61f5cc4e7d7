/*
 * Interface for handling a crash, given the number of its signal.
 */
#pragma once

class ICrashLogger
{
public:
    virtual ~ICrashLogger() = default;
    virtual void handleCrash(int signalNumber) = 0;
};
