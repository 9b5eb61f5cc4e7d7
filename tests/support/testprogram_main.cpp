// The shared main of an area's test program: `<area>_tests <TestClass> [Qt Test arguments]`
// runs that one class exactly as its own QTEST_MAIN / QTEST_GUILESS_MAIN program did:
// initMain first, then the same application object and attributes, then QTest::qExec
// with the remaining arguments.
#include <QtTest/qtest.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "TestRegistry.h"
#include "IsolatedRun.h"

#if defined(QT_WIDGETS_LIB)
#include <QApplication>
#elif defined(QT_GUI_LIB)
#include <QGuiApplication>
#endif

namespace {
int refuse(const char *program, const char *reason)
{
    std::fprintf(stderr, "%s\nusage: %s TEST_CLASS [Qt Test arguments]\ntest classes in this program:\n",
                 reason, program);
    for (const QByteArray &name : TestRegistry::names())
        std::fprintf(stderr, "  %s\n", name.constData());
    return 2;
}

std::unique_ptr<QCoreApplication> makeApplication(TestRegistry::AppKind kind, int &argc, char **argv)
{
    std::unique_ptr<QCoreApplication> app;
    if (kind == TestRegistry::AppKind::Guiless) {
        app = std::make_unique<QCoreApplication>(argc, argv);
    } else {
#if defined(QT_WIDGETS_LIB)
        app = std::make_unique<QApplication>(argc, argv);
#ifdef QT_KEYPAD_NAVIGATION
        QApplication::setNavigationMode(Qt::NavigationModeNone);
#endif
#elif defined(QT_GUI_LIB)
        app = std::make_unique<QGuiApplication>(argc, argv);
#else
        app = std::make_unique<QCoreApplication>(argc, argv);
#endif
    }
    app->setAttribute(Qt::AA_Use96Dpi, true);
    return app;
}
} // namespace

int main(int argc, char *argv[])
{
    IsolatedRun::ensure(argc, argv);
    const char *program = argc > 0 ? argv[0] : "test program";
    if (!TestRegistry::consistent())
        return refuse(program, "Two test classes of this program share a name.");
    if (argc < 2)
        return refuse(program, "No test class named.");
    const TestRegistry::Entry *entry = TestRegistry::find(QByteArray(argv[1]));
    if (!entry) {
        const QByteArray reason = "Unknown test class \"" + QByteArray(argv[1]) + "\".";
        return refuse(program, reason.constData());
    }

    // The class name is the program's argument, not Qt Test's.
    std::vector<char *> args{argv[0]};
    args.insert(args.end(), argv + 2, argv + argc);
    args.push_back(nullptr);
    int count = argc - 1;

    entry->initMain();
    const std::unique_ptr<QCoreApplication> app = makeApplication(entry->app, count, args.data());
    // Destroyed before the application, as the test object on the macro's stack was.
    const std::unique_ptr<QObject> test(entry->create());
    QTest::setMainSourcePath(entry->sourceFile, entry->buildDir);
    return QTest::qExec(test.get(), count, args.data());
}
