#pragma once

#include <QString>

// Small helpers shared by the tests.
namespace TestEnvironment {
// The ProgramData folder the test runner gave this test (never the user's).
QString programData();
}
