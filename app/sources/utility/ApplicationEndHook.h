#pragma once

#include <QCoreApplication>

// Program-wide objects made on first use whose threads or workers must end while the
// application object still exists: the application runs its post routines when it
// goes, before the static destruction that would otherwise end them too late.
class ApplicationEndHook
{
public:
    // Registers `object` once, so that `Before(object)` runs from the application's
    // post routines; returns `object`. Call it each time the object is handed out:
    // only the first call registers.
    template <auto Before, typename T>
    static T *once(T &object)
    {
        static T *held = nullptr;
        static const bool registered = [&object] {
            held = &object;
            qAddPostRoutine([] { Before(*held); });
            return true;
        }();
        Q_UNUSED(registered);
        return held;
    }
};
