#pragma once

#include <QByteArray>
#include <QString>

// Small helpers shared by the tests.
namespace TestEnvironment {
// The ProgramData folder the test runner gave this test (never the user's).
QString programData();
// Writes the file whole, making its folder first; the path, or empty on failure.
QString writeFile(const QString &path, const QByteArray &bytes);
// Sets or clears the immutable mark on a file, which stops its removal even by root:
// how a test makes a delete fail. False where the mark is unavailable (not root, or a
// file system without it); the caller skips then.
bool setImmutable(const QString &path, bool immutable);
}
