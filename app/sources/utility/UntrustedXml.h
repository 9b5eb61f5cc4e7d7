#pragma once

#include <QByteArray>
#include <QXmlStreamReader>

// Reading XML that came from outside (package descriptors, GDTF descriptions). A
// document type declaration may declare an entity of a few thousand characters that
// the document then names a few hundred thousand times: the parser bounds what one
// entity expands to, not what a document expands to, so a file of a few hundred
// kilobytes would become gigabytes of text. No file this program reads needs a
// declaration, so a document that has one is refused before any entity is used.
// Stateless.
class UntrustedXml
{
public:
    // Reads the next token; a document type declaration raises an error on the reader
    // instead, so none of its entities is ever expanded. Returns the reader's token
    // type after the call (Invalid after that error).
    static QXmlStreamReader::TokenType readNext(QXmlStreamReader &reader);

    // Whether the document declares a document type. Reads the prolog only (up to the
    // first element, where a declaration must stand), so it costs nothing like the
    // parse that follows it.
    static bool declaresDocumentType(const QByteArray &document);
};
