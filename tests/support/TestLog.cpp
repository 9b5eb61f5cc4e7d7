/*
 * Starts the program's file log on first use and cuts out what was written after a given point.
 * mark() and since() both go through start(), so a test need not call it first.
 */
#include "TestLog.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include "TestEnvironment.h"
#include "logger.h"

namespace TestLog {
QString start()
{
    if (!Logger::instance()->isInitialized())
        Logger::instance()->initialize(1, {{"LogStoragePath", TestEnvironment::programData() + "/RQLogger"},
                                           {"LogFileName", "/Logs/TovrekLog"},
                                           {"MaxFileSize", "16"},
                                           {"MaxFiles", "3"},
                                           {"AppLogInfo", "TovrekLogger"}});
    ILogger *backend = Logger::instance()->backend();
    return backend ? backend->currentLogFilePath() : QString();
}

qint64 mark()
{
    // The mark is the file's size in bytes, and 0 if there is no file yet.
    return QFileInfo(start()).size();
}

QByteArray since(qint64 mark)
{
    QFile file(start());
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    // mid() counts bytes too, so the mark fits even where the log holds multi-byte characters.
    return file.readAll().mid(mark);
}

QStringList brokenLines(const QByteArray &log, const QString &marker)
{
    QStringList broken;
    for (const QString &line : QString::fromUtf8(log).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const bool unprintable = std::any_of(line.cbegin(), line.cend(), [](QChar c) {
            // Control characters include tab and carriage return; format characters include
            // invisible ones such as the right-to-left override U+202E.
            return c.category() == QChar::Other_Control || c.category() == QChar::Other_Format;
        });
        if (line.startsWith(marker) || unprintable)
            broken.append(line);
    }
    return broken;
}
} // namespace TestLog
