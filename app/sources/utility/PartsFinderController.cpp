#include "PartsFinderController.h"

#include "FileUrl.h"

#include "LogMacros.h"

PartsFinderController *PartsFinderController::getInstance()
{
    static PartsFinderController instance;
    return &instance;
}

PartsFinderController::PartsFinderController()
    : QObject(nullptr)
{
}

void PartsFinderController::importFile(QString filePath)
{
    if (filePath.isEmpty()) {
        LOG_INFO(" filePathList Error");
        emit importFailed();
        return;
    }
    filePath = FileUrl::toLocalPath(filePath);
    m_lastImportFilePath = filePath;
    // The package importer of the parts-finder library is not part of this build:
    // the import is refused rather than reported as done.
    LOG_WARN(QStringLiteral("Parts-finder package import is not available: ") + filePath);
    emit importFailed();
}

void PartsFinderController::clearLastImportFilePath()
{
    m_lastImportFilePath.clear();
}

QString PartsFinderController::getLastImportFilePath() const
{
    return m_lastImportFilePath;
}
