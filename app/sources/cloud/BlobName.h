#pragma once

#include <QByteArray>
#include <QString>

// Container names and blob paths checked before any request is built from them, and
// their percent-encoded form: the one text that is both sent and signed.
//
// A blob path is "/"-separated; every segment must be non-empty, neither "." nor "..",
// and free of "\" and control characters; the whole path is at most 1024 characters.
// A container name is 3 to 63 lower-case letters, digits and single inner hyphens.
class BlobName
{
public:
    static constexpr int MaxPathLength = 1024;

    static bool isValidContainer(const QString &container);
    static bool isValidPath(const QString &blobPath);
    // "/" + container + "/" + each segment percent-encoded (UTF-8; everything but
    // letters, digits, "-", ".", "_" and "~" is encoded). Empty when either is invalid.
    static QByteArray encodedResource(const QString &container, const QString &blobPath);
    // One segment percent-encoded as above.
    static QByteArray encodeSegment(const QString &segment);
};
