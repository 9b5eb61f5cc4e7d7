#include "firmware/filehandler/FileHandlerFactory.h"

#include "firmware/filehandler/Ablelightfilehandler.h"
#include "firmware/filehandler/DTSFileHandler.h"
#include "firmware/filehandler/GoldenSeaFileHandler.h"
#include "firmware/filehandler/REZFileHandler.h"
#include "firmware/filehandler/TovrekFileHandler.h"
#include "firmware/filehandler/VrennFileHandler.h"
#include "firmware/filehandler/ZIDFileHandler.h"

QList<FileHandlerFactory::Row> FileHandlerFactory::defaultRows()
{
    // One row per family, in the order the types are compared. A family's row is
    // added with its handler.
    return {
        {QStringLiteral("Tovrek"), [] { return std::make_shared<TovrekFileHandler>(); }},
        {QStringLiteral("Vrenn"), [] { return std::make_shared<VrennFileHandler>(); }},
        {QStringLiteral("DTS"), [] { return std::make_shared<DTSFileHandler>(); }},
        {QStringLiteral("GoldenSea"), [] { return std::make_shared<GoldenSeaFileHandler>(); }},
        {QStringLiteral("ZID"), [] { return std::make_shared<ZIDFileHandler>(); }},
        {QStringLiteral("REZ"), [] { return std::make_shared<REZFileHandler>(); }},
        {QStringLiteral("AbleLight"), [] { return std::make_shared<Ablelightfilehandler>(); }},
    };
}

std::shared_ptr<BaseFileHandler> FileHandlerFactory::createFileHandler(const QString &type) const
{
    for (const Row &row : m_rows) {
        if (row.type == type)
            return row.make ? row.make() : nullptr;
    }
    return nullptr;
}
