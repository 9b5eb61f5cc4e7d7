#pragma once

class QObject;

// Process-wide objects may be asked for first on any thread; they live on the GUI
// thread all the same, so that queued deliveries to them run there.
class GuiThread
{
public:
    // Moves object (without parent, on the calling thread) to the application's
    // thread when the application exists and the threads differ.
    static void adopt(QObject *object);

    // The process-wide T: made on the first call (thread-safe), destroyed at program
    // exit, and living on the GUI thread whichever thread asks first.
    template <typename T>
    static T *instance()
    {
        static T object;
        static const bool adopted = (adopt(&object), true);
        (void)adopted;
        return &object;
    }
};
