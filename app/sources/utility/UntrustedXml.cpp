#include "utility/UntrustedXml.h"

QXmlStreamReader::TokenType UntrustedXml::readNext(QXmlStreamReader &reader)
{
    if (reader.readNext() == QXmlStreamReader::DTD)
        reader.raiseError(QStringLiteral("document type declarations are not accepted"));
    return reader.tokenType();
}

bool UntrustedXml::declaresDocumentType(const QByteArray &document)
{
    QXmlStreamReader reader(document);
    while (!reader.atEnd() && !reader.hasError()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            return true;
        case QXmlStreamReader::StartElement:
            return false;
        default:
            break;
        }
    }
    return false;
}
