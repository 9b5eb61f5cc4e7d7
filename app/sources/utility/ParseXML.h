#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>

// Reads and writes the package descriptor XML of firmware and parts-finder packages.
// Start-up keeps one process-wide instance for the QML pages ("XMLParse"); importers
// make their own. Instances share nothing.
class ParseXML : public QObject
{
    Q_OBJECT
public:
    explicit ParseXML(QObject *parent = nullptr);

    // Descriptors above this size are not read.
    static constexpr qint64 MaxDescriptorBytes = 16LL * 1024 * 1024;

    // The two lookups use no instance.
    // The first non-empty value of the attribute on an element named tag, read with a
    // stream reader; an invalid value when there is none or the file cannot be read.
    static QVariant getAttributeValueInsideXMLFile(const QString &tag, const QString &attributes, QString &xmlF);
    // Every non-empty value of the attribute on elements named tag, in document order.
    static QVariantList getAttributeValueListInsideXMLFile(const QString &tag, const QString &attributes,
                                                           QString &xmlF);
};
