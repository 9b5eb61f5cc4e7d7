#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>

class QIODevice;

// A file that carries several fixtures' firmware, one part after each
// "LightingDesigner" marker: from each marker to the next (the last to the end);
// bytes before the first marker belong to none. The file is read in pieces of at
// most kReadSize bytes, so memory stays the same whatever its size, and every loop
// ends at the end of the input, on a read error or when the stop flag rises. The
// work is plain file work: it runs on whichever thread calls it.
class MultiInOneSplit
{
public:
    // A file carries a few fixtures' firmware, and each part becomes a file of the
    // package's folder: past this many markers the file is refused whole.
    static constexpr int kMaxParts = 256;
    static constexpr qint64 kMaxSize = qint64(256) * 1024 * 1024;
    static constexpr qint64 kReadSize = qint64(1) << 20;

    static QByteArray marker();

    // Where each marker starts, in order; markers do not overlap. Nothing for more
    // than kMaxParts markers, a read error or a stop; an empty list for no marker.
    static std::optional<QList<qint64>> markerOffsets(QIODevice &source, const std::atomic<bool> *stop = nullptr,
                                                      qint64 readSize = kReadSize);

    // The i-th part's file: "X.REZ" -> "X-0.REZ" (the file name's own extension, in
    // any case), "X" -> "X-0". Never the file itself.
    static QString partName(const QString &file, int index);

    // Writes the parts of file beside it and returns their paths in marker order;
    // empty when the file has no marker, is refused, or anything fails or is
    // stopped. A failed split leaves no part behind.
    static QStringList split(const QString &file, const std::atomic<bool> *stop = nullptr);
    // The same over an open random-access device whose parts are named after file.
    static QStringList split(QIODevice &source, const QString &file, const std::atomic<bool> *stop = nullptr,
                             qint64 readSize = kReadSize);
};
