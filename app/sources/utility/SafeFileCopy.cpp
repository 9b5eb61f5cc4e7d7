#include "SafeFileCopy.h"

#include <QFile>
#include <QSaveFile>

#include "LogMacros.h"

bool SafeFileCopy::copy(const QString &source, const QString &target)
{
    if (source.isEmpty() || target.isEmpty())
        return false;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        LOG_WARN("Cannot read the file to copy:", source, in.errorString());
        return false;
    }
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) {
        LOG_WARN("Cannot write the copy:", target, out.errorString());
        return false;
    }
    constexpr qint64 Block = 1024 * 1024;
    while (!in.atEnd()) {
        const QByteArray block = in.read(Block);
        if (block.isEmpty())
            break;
        if (out.write(block) != block.size())
            break;
    }
    if (!in.atEnd() || in.error() != QFileDevice::NoError || out.error() != QFileDevice::NoError) {
        LOG_WARN("The copy failed:", source, target, in.errorString(), out.errorString());
        out.cancelWriting();
        return false;
    }
    if (!out.commit()) {
        LOG_WARN("The copy could not be completed:", target, out.errorString());
        return false;
    }
    return true;
}
