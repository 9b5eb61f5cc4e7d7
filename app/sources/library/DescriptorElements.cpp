#include "library/DescriptorElements.h"

#include <QXmlStreamReader>

#include "utility/UntrustedXml.h"

DescriptorElements::DescriptorElements(Wanted wanted)
    : m_wanted(std::move(wanted)), m_values(m_wanted.size()), m_counts(m_wanted.size(), 0)
{
    for (qsizetype i = 0; i < m_wanted.size(); ++i)
        m_values[i].resize(m_wanted.at(i).second.size());
}

qsizetype DescriptorElements::indexOf(const QString &tag) const
{
    for (qsizetype i = 0; i < m_wanted.size(); ++i)
        if (m_wanted.at(i).first == tag)
            return i;
    return -1;
}

bool DescriptorElements::read(const QByteArray &document)
{
    QXmlStreamReader reader(document);
    // Names are compared as written, prefix and all, as a document tree built without
    // namespace processing compares them.
    reader.setNamespaceProcessing(false);
    qsizetype depth = 0;
    while (!reader.atEnd() && !reader.hasError()) {
        UntrustedXml::readNext(reader);
        if (reader.isEndElement()) {
            --depth;
            continue;
        }
        if (!reader.isStartElement() || ++depth == 1)
            continue;
        const QStringView name = reader.qualifiedName();
        for (qsizetype i = 0; i < m_wanted.size(); ++i) {
            if (m_wanted.at(i).first != name)
                continue;
            ++m_counts[i];
            const QXmlStreamAttributes attributes = reader.attributes();
            const QStringList &names = m_wanted.at(i).second;
            for (qsizetype a = 0; a < names.size(); ++a) {
                QString value;
                for (const QXmlStreamAttribute &attribute : attributes) {
                    if (attribute.qualifiedName() == names.at(a)) {
                        value = attribute.value().toString();
                        break;
                    }
                }
                m_values[i][a].append(value);
            }
            break;
        }
    }
    return !reader.hasError();
}

qsizetype DescriptorElements::count(const QString &tag) const
{
    const qsizetype i = indexOf(tag);
    return i < 0 ? 0 : m_counts.at(i);
}

QStringList DescriptorElements::values(const QString &tag, const QString &attribute) const
{
    const qsizetype i = indexOf(tag);
    if (i < 0)
        return {};
    const qsizetype a = m_wanted.at(i).second.indexOf(attribute);
    return a < 0 ? QStringList() : m_values.at(i).at(a);
}
