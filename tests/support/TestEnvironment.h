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
// Stops writes into a folder, or lets them again: by its rights for a user, by the
// immutable mark for root, whom rights do not stop. Stopping gives false where writes
// still get in (rights ignored, a file system without the mark); the caller skips then.
bool setFolderWritable(const QString &path, bool writable);
}
