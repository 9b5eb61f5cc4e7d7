#include "TestLog.h"

#include <QFile>
#include <QFileInfo>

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
    return QFileInfo(start()).size();
}

QByteArray since(qint64 mark)
{
    QFile file(start());
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll().mid(mark);
}
} // namespace TestLog
