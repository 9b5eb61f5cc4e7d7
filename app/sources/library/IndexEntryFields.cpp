/*
 * Splits an index entry at "|" once, then reads its fields by position; static helpers take entry
 * paths apart and check fields before they are joined.
 */
#include "library/IndexEntryFields.h"

namespace IndexEntryFieldsDetail {
// The number text reads as, or 0 when it reads as none.
template <typename Number, typename Read>
Number numberOf(const QString &text, Read read)
{
    bool ok = false;
    const Number value = Number((text.*read)(&ok, 10));
    return ok ? value : 0;
}
} // namespace IndexEntryFieldsDetail

// Keeping empty parts holds later fields in place: "a||b" has b at 2.
IndexEntryFields::IndexEntryFields(const QString &entry) : m_parts(entry.split(QLatin1Char('|'), Qt::KeepEmptyParts)) {}

quint32 IndexEntryFields::unsignedAt(qsizetype i, quint32 absent) const
{
    // A field that is present but empty, or "-1", gives 0, not absent.
    return i < m_parts.size() ? IndexEntryFieldsDetail::numberOf<quint32>(m_parts.at(i), &QString::toUInt) : absent;
}

qint32 IndexEntryFields::signedAt(qsizetype i, qint32 absent) const
{
    return i < m_parts.size() ? IndexEntryFieldsDetail::numberOf<qint32>(m_parts.at(i), &QString::toInt) : absent;
}

std::tuple<QString, QString, QString> IndexEntryFields::pathNames(const QString &path)
{
    // The leading "/" makes part 0 empty, so names start at 1.
    const QStringList names = path.split(QLatin1Char('/'), Qt::KeepEmptyParts);
    return {names.value(1), names.value(2), names.value(3)};
}

// The split knows no escaping, so a "|" inside a field would shift every later one.
bool IndexEntryFields::fit(std::initializer_list<const QString *> fields)
{
    for (const QString *field : fields) {
        if (field->contains(QLatin1Char('|')) || field->contains(QLatin1Char('\n'))
            || field->contains(QLatin1Char('\r')))
            return false;
    }
    return true;
}
