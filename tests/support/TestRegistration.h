#pragma once

// The test files of one area are linked into one program (each file used to be its own
// program, and each paid the full compile and link of a Qt Test main). A file keeps its
// plain QTEST_MAIN / QTEST_GUILESS_MAIN: here they register the class, with the
// application object the standard macro would build, instead of defining main. The
// program's shared main (testprogram_main.cpp) runs the class its first argument names.
#include <QtTest/qtest.h>

#include "TestRegistry.h"

#ifdef QT_TESTCASE_BUILDDIR
#define ORBANIS_TEST_BUILDDIR QT_TESTCASE_BUILDDIR
#else
#define ORBANIS_TEST_BUILDDIR nullptr
#endif

#define ORBANIS_REGISTER_TEST_CLASS(TestObject, appKind) \
    static const bool orbanisTestRegistered_##TestObject = TestRegistry::add( \
        {#TestObject, appKind, __FILE__, ORBANIS_TEST_BUILDDIR, \
         &QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>, \
         []() -> QObject * { return new TestObject; }});

#undef QTEST_MAIN
#undef QTEST_GUILESS_MAIN
#define QTEST_MAIN(TestObject) ORBANIS_REGISTER_TEST_CLASS(TestObject, TestRegistry::AppKind::Gui)
#define QTEST_GUILESS_MAIN(TestObject) ORBANIS_REGISTER_TEST_CLASS(TestObject, TestRegistry::AppKind::Guiless)
