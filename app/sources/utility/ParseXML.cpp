/*
 * Streams through an XML file and picks an attribute's values from the elements with a given tag,
 * at whatever depth they stand. One method stops at the first value that is not empty, the other
 * gathers them all in document order. Neither parses a file that cannot be opened or is larger
 * than MaxDescriptorBytes.
 */
#include "ParseXML.h"

#include <QFile>
#include <QXmlStreamReader>

#include "LogMacros.h"

ParseXML::ParseXML(QObject *parent) : QObject(parent) {}

QVariant ParseXML::getAttributeValueInsideXMLFile(const QString &tag, const QString &attributes, QString &xmlF)
{
    QFile file(xmlF);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        LOG_INFO(Q_FUNC_INFO, " -> Failed to load the xmlfile for reading.", xmlF, file.errorString());
        return QVariant();
    }
    if (file.size() > MaxDescriptorBytes) {
        LOG_INFO(Q_FUNC_INFO, " -> Failed to load the xmlfile for reading.", xmlF, "file too large");
        return QVariant();
    }
    QXmlStreamReader reader(&file);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == tag) {
            // A missing attribute reads as empty too, so the search goes on: two matching elements
            // with "" and "2" give "2".
            const QString value = reader.attributes().value(attributes).toString();
            if (!value.isEmpty())
                return QVariant(value);
        }
    }
    // Reached only when no value was found; an error after the first match is never seen.
    if (reader.hasError())
        LOG_INFO(Q_FUNC_INFO, " -> Failed to parse XML:", reader.errorString());
    return QVariant();
}

QVariantList ParseXML::getAttributeValueListInsideXMLFile(const QString &tag, const QString &attributes,
                                                          QString &xmlF)
{
    QVariantList values;
    QFile file(xmlF);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        LOG_WARN(Q_FUNC_INFO, " -> Failed to open XML file.", xmlF);
        return values;
    }
    if (file.size() > MaxDescriptorBytes) {
        LOG_WARN(Q_FUNC_INFO, " -> Failed to open XML file.", xmlF, "file too large");
        return values;
    }
    QXmlStreamReader reader(&file);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == tag) {
            const QString value = reader.attributes().value(attributes).toString();
            if (!value.isEmpty())
                values.append(value);
        }
    }
    // An error also ends the loop, and the values gathered before it are still returned.
    if (reader.hasError())
        LOG_WARN(Q_FUNC_INFO, " -> Failed to parse XML:", reader.errorString());
    return values;
}
