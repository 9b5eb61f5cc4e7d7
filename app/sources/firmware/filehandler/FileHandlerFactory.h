#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>

#include "firmware/filehandler/BaseFileHandler.h"

// Turns a worker's handler type text into a new file handler. The type is compared
// exactly (case-sensitive) with the table's texts in order; every call makes a new
// handler; an unknown text gives an empty pointer. Stateless apart from its table.
class FileHandlerFactory
{
public:
    using Maker = std::function<std::shared_ptr<BaseFileHandler>()>;
    struct Row
    {
        QString type;
        Maker make;
    };

    // The families of the program.
    static QList<Row> defaultRows();

    FileHandlerFactory() : FileHandlerFactory(defaultRows()) {}
    // Tests pass their own families.
    explicit FileHandlerFactory(QList<Row> rows) : m_rows(std::move(rows)) {}

    std::shared_ptr<BaseFileHandler> createFileHandler(const QString &type) const;

private:
    QList<Row> m_rows;
};
