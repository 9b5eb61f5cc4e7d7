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
};
