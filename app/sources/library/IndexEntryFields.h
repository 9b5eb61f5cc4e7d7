#pragma once

#include <QString>
#include <QStringList>

#include <initializer_list>
#include <tuple>

// The fields of one entry of a library index ("field|field|..."). An older index may
// hold fewer fields than today's: a field that is absent keeps the value the token
// starts with, and a number that does not read as one counts as 0.
class IndexEntryFields
{
public:
    explicit IndexEntryFields(const QString &entry);

    // The text of field i; empty when the entry has fewer fields.
    QString text(qsizetype i) const { return m_parts.value(i); }
    quint32 unsignedAt(qsizetype i, quint32 absent) const;
    qint32 signedAt(qsizetype i, qint32 absent) const;

    // The three names of an entry path "/name0/name1/name2"; empty where missing.
    static std::tuple<QString, QString, QString> pathNames(const QString &path);
    // True when no field holds the field separator or a line break.
    static bool fit(std::initializer_list<const QString *> fields);

private:
    QStringList m_parts;
};
