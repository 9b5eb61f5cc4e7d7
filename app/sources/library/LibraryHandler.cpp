#include "library/LibraryHandler.h"

#include "LogMacros.h"

LibraryHandler::LibraryHandler(QObject *parent) : QObject(parent)
{
}

LibraryHandler::~LibraryHandler() = default;

void LibraryHandler::updateCloudModel()
{
    // The handler's own name, as each handler has always logged this call.
    LOG_INFO(QStringLiteral("void %1::updateCloudModel()").arg(QLatin1String(metaObject()->className())));
    m_engine->reload();
}

void LibraryHandler::setNewPackageIndex()
{
    m_engine->locateNewPackage();
}

bool LibraryHandler::modelLoaded() const
{
    return m_engine->loaded();
}
