#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

// The attribute values a package descriptor gives on the elements a reader asks for,
// read in one pass of a stream reader. A document tree would cost some hundred bytes
// for every element and attribute of the file, some seventy times the text of a
// descriptor of many small elements, where the readers want a few values.
//
// Elements are matched by their qualified name anywhere below the root element (the
// root itself is never one of them), attributes by their qualified name, without
// namespace processing; an element without a wanted attribute gives an empty value.
// Values are kept in document order. Reading stops at the first error and keeps what
// was read before it; a document type declaration is such an error, so no entity is
// ever expanded. The caller checks the document's size and shape before.
class DescriptorElements
{
public:
    // Element name -> the attributes wanted of every element of that name.
    using Wanted = QList<std::pair<QString, QStringList>>;

    explicit DescriptorElements(Wanted wanted);

    // True when the whole document was read without error.
    bool read(const QByteArray &document);

    // Elements named tag that were read.
    qsizetype count(const QString &tag) const;
    // The attribute's value on every element named tag, in document order; empty when
    // tag or attribute was not asked for.
    QStringList values(const QString &tag, const QString &attribute) const;

private:
    qsizetype indexOf(const QString &tag) const;

    Wanted m_wanted;
    // Parallel to m_wanted: per element name, one list of values per wanted attribute.
    QList<QList<QStringList>> m_values;
    QList<qsizetype> m_counts;
};
