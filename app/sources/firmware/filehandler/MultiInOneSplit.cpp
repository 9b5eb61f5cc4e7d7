#include "firmware/filehandler/MultiInOneSplit.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "LogMacros.h"
#include "utility/SaveFileCommit.h"

namespace {
bool stopped(const std::atomic<bool> *stop)
{
    return stop && stop->load();
}

void removeParts(const QStringList &parts)
{
    for (const QString &part : parts)
        QFile::remove(part);
}
} // namespace

QByteArray MultiInOneSplit::marker()
{
    return QByteArrayLiteral("LightingDesigner");
}

std::optional<QList<qint64>> MultiInOneSplit::markerOffsets(QIODevice &source, const std::atomic<bool> *stop,
                                                            qint64 readSize)
{
    const QByteArray mark = marker();
    const std::string_view needle(mark.constData(), size_t(mark.size()));
    // A marker cut by the end of one piece is found with the next: the last
    // marker-length-minus-one bytes are kept in front of it.
    const qint64 keepMax = mark.size() - 1;
    readSize = std::max<qint64>(readSize, 1);
    QByteArray buffer(qsizetype(keepMax + readSize), Qt::Uninitialized);
    QList<qint64> hits;
    qint64 bufferStart = 0; // the input offset of buffer[0]
    qint64 searchFrom = 0;  // no marker starts inside an earlier one
    qint64 kept = 0;
    for (;;) {
        if (stopped(stop))
            return std::nullopt;
        const qint64 got = source.read(buffer.data() + kept, readSize);
        if (got < 0) {
            LOG_ERROR(QStringLiteral("File error"), source.errorString());
            return std::nullopt;
        }
        if (got == 0)
            break;
        const qint64 length = kept + got;
        const std::string_view view(buffer.constData(), size_t(length));
        for (size_t at = view.find(needle, size_t(std::max<qint64>(searchFrom - bufferStart, 0)));
             at != std::string_view::npos; at = view.find(needle, at + needle.size())) {
            if (hits.size() == kMaxParts) {
                LOG_ERROR(QStringLiteral("File error"),
                          QStringLiteral("more than %1 parts in a multi-fixture file").arg(kMaxParts));
                return std::nullopt;
            }
            hits.append(bufferStart + qint64(at));
            searchFrom = hits.constLast() + mark.size();
        }
        kept = std::min(length, keepMax);
        std::memmove(buffer.data(), buffer.constData() + (length - kept), size_t(kept));
        bufferStart += length - kept;
    }
    return hits;
}

QString MultiInOneSplit::partName(const QString &file, int index)
{
    const QFileInfo info(file);
    const QString suffix = info.suffix();
    const QString base = suffix.isEmpty() ? info.fileName() : info.completeBaseName();
    return info.absolutePath() + QLatin1Char('/') + base + QLatin1Char('-') + QString::number(index) +
           (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
}

QStringList MultiInOneSplit::split(const QString &file, const std::atomic<bool> *stop)
{
    QFile source(file);
    if (!source.open(QIODevice::ReadOnly)) {
        LOG_ERROR(QStringLiteral("Export CSV File Open Failed "), source.errorString(), file);
        return {};
    }
    return split(source, file, stop);
}

QStringList MultiInOneSplit::split(QIODevice &source, const QString &file, const std::atomic<bool> *stop,
                                   qint64 readSize)
{
    if (source.isSequential() || source.size() > kMaxSize) {
        LOG_ERROR(QStringLiteral("Export CSV File Open Failed "),
                  source.isSequential() ? QStringLiteral("not a regular file")
                                        : QStringLiteral("larger than %1 bytes").arg(kMaxSize),
                  file);
        return {};
    }
    const std::optional<QList<qint64>> hits = markerOffsets(source, stop, readSize);
    if (!hits)
        return {};
    readSize = std::max<qint64>(readSize, 1);
    QByteArray buffer(qsizetype(readSize), Qt::Uninitialized);
    QStringList parts;
    for (int i = 0; i < hits->size(); ++i) {
        const QString name = partName(file, i);
        // The last part runs to wherever the input ends now.
        const qint64 end = i + 1 < hits->size() ? hits->at(i + 1) : -1;
        QSaveFile part(name);
        QString why;
        bool written = part.open(QIODevice::WriteOnly);
        if (!written) {
            why = part.errorString();
        } else if (!source.seek(hits->at(i))) {
            why = source.errorString();
            written = false;
        }
        for (qint64 at = hits->at(i); written && (end < 0 || at < end);) {
            if (stopped(stop)) {
                why = QStringLiteral("stopped");
                written = false;
                break;
            }
            const qint64 want = end < 0 ? readSize : std::min(readSize, end - at);
            const qint64 got = source.read(buffer.data(), want);
            if (got < 0 || (got == 0 && end >= 0)) {
                why = got < 0 ? source.errorString() : QStringLiteral("the file ended early");
                written = false;
            } else if (got == 0) {
                break;
            } else {
                written = part.write(buffer.constData(), got) == got;
                at += got;
            }
        }
        if (!written) {
            if (why.isEmpty())
                why = part.errorString();
            part.cancelWriting();
        }
        written = written && SaveFileCommit::commit(part, &why);
        if (!written) {
            LOG_ERROR(QStringLiteral("Export CSV File Open Failed "), why, name);
            removeParts(parts);
            return {};
        }
        parts.append(name);
    }
    return parts;
}
