#pragma once

#include <QByteArrayList>

class QObject;

// The Qt Test classes linked into one test program. Each test file's QTEST_MAIN /
// QTEST_GUILESS_MAIN adds its class here before main runs (TestRegistration.h), and the
// program's shared main runs the one class its first argument names.
class TestRegistry
{
public:
    // The application object the class's own main would have built.
    enum class AppKind { Gui, Guiless };

    struct Entry
    {
        const char *name = nullptr;
        AppKind app = AppKind::Gui;
        // Where QFINDTESTDATA looks: the test file and the build folder it was compiled for.
        const char *sourceFile = nullptr;
        const char *buildDir = nullptr;
        // The class's static initMain(), if it has one (called before the application exists).
        void (*initMain)() = nullptr;
        QObject *(*create)() = nullptr;
    };

    // Called during static initialisation; a second class of the same name is refused
    // with a message, and the program then refuses to run at all.
    static bool add(const Entry &entry);
    static const Entry *find(const QByteArray &name);
    static QByteArrayList names();
    static bool consistent();
};
