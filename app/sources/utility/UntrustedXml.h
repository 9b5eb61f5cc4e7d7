#pragma once

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>

class QIODevice;

// Reading XML that came from outside (package descriptors, GDTF descriptions, the
// cloud manifest, parameter mapping files). A document type declaration may declare
// an entity of a few thousand characters that the document then names a few hundred
// thousand times: the parser bounds what one entity expands to, not what a document
// expands to, so a file of a few hundred kilobytes would become gigabytes of text.
// No file this program reads needs a declaration, so a document that has one is
// refused before any entity is used.
//
// The parser also compares every attribute of an element with every other one, and
// looks each element's namespace up through every declaration in scope: one element
// with a few hundred thousand attributes, or a few thousand namespace declarations
// followed by many elements, costs time quadratic in the file's size (minutes for a
// megabyte). `shapeRefusal` finds such a document in one pass over its bytes, before
// the parser sees it. It also refuses elements nested deeper than any real file nests
// them: the parser keeps a record of every open element, some hundred bytes each, so a
// description of nothing but start tags would cost it hundreds of times its size.
// Stateless.
class UntrustedXml
{
public:
    // Attributes one element may have. Real elements have a few dozen at most; below
    // this the parser's comparisons cost a small multiple of the document's size.
    static constexpr int MaxAttributes = 64;
    // Namespace declarations one document may make, all elements together.
    static constexpr int MaxNamespaceDeclarations = 64;
    // Levels elements may be nested. Real files nest a few dozen (GDTF geometries, the
    // deepest, stop at 64 below a few wrapping elements, and their reader says so for
    // deeper ones); the parser's record of this many open elements is under a megabyte.
    static constexpr int MaxDepth = 4096;

    // Reads the next token; a document type declaration raises an error on the reader
    // instead, so none of its entities is ever expanded. Returns the reader's token
    // type after the call (Invalid after that error).
    static QXmlStreamReader::TokenType readNext(QXmlStreamReader &reader);

    // Whether the document declares a document type. Reads the prolog and the root
    // element's start tag (where a declaration must stand before), so it costs nothing
    // like the parse that follows it, once `shapeRefusal` has passed the document: the
    // parser compares each attribute of that tag with every other one.
    static bool declaresDocumentType(const QByteArray &document);

    // Why the document's shape is refused (an element with more than MaxAttributes
    // attributes, more than MaxNamespaceDeclarations namespace declarations, or elements
    // nested more than MaxDepth levels deep), or an
    // empty text when it is not. Reads the text as the parser would decode it: by its
    // byte order mark or first character, and by the encoding its XML declaration
    // names. Linear in the document's size.
    static QString shapeRefusal(const QByteArray &document);
    // The same for what device holds from its position on: read in pieces to its end,
    // then the device is put back where it was. An unreadable device is refused.
    static QString shapeRefusal(QIODevice &device);
};
