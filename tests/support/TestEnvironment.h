#pragma once

#include <QByteArray>
#include <QString>

// Small helpers shared by the tests.
namespace TestEnvironment {
// The ProgramData folder the test runner gave this test (never the user's).
QString programData();
// Writes the file whole, making its folder first; the path, or empty on failure.
QString writeFile(const QString &path, const QByteArray &bytes);
}
