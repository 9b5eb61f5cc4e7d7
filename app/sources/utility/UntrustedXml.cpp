#include "utility/UntrustedXml.h"

#include <QIODevice>
#include <QRegularExpression>
#include <QStringDecoder>

#include <vector>

namespace UntrustedXmlDetail {

constexpr qint64 chunkBytes = 64 * 1024;
// Enough of the start to hold a byte order mark and the XML declaration.
constexpr qsizetype headBytes = 1024;

// Follows how deep elements are nested, in the same text. Comments, CDATA sections and
// processing instructions are passed over to their end exactly as the parser does, so
// an end tag written inside one of them does not hide a level; a ">" inside a quoted
// attribute value does not end its tag; "<e/>" opens no level.
class DepthScan
{
public:
    // False once the nesting passes UntrustedXml::MaxDepth.
    template<typename Char>
    bool step(Char c)
    {
        switch (m_mode) {
        case Mode::Text:
            if (c == '<') {
                m_mode = Mode::Head;
                m_headSize = 0;
            }
            return true;
        case Mode::Head:
            return head(c);
        case Mode::StartTag:
            if (!quoted(char16_t(c)) && c == '>') {
                m_mode = Mode::Text;
                if (m_previous != '/' && ++m_depth > UntrustedXml::MaxDepth)
                    return false;
            } else if (m_quote == 0 && c == '<') {
                // Not well-formed; the parser stops here. Read on as a new tag.
                m_mode = Mode::Head;
                m_headSize = 0;
                return true;
            }
            m_previous = char16_t(c);
            return true;
        case Mode::EndTag:
            if (c == '>') {
                m_mode = Mode::Text;
                if (m_depth > 0)
                    --m_depth;
            }
            return true;
        case Mode::Declaration:
            if (!quoted(char16_t(c)) && c == '>')
                m_mode = Mode::Text;
            return true;
        case Mode::Skip:
            m_tail[0] = m_tail[1];
            m_tail[1] = m_tail[2];
            m_tail[2] = char16_t(c);
            if (m_tail[2] == '>' && m_tail[1] == m_end[0] && (m_end[1] == 0 || m_tail[0] == m_end[1]))
                m_mode = Mode::Text;
            return true;
        }
        return true;
    }

private:
    enum class Mode { Text, Head, StartTag, EndTag, Declaration, Skip };

    // Follows quoted values in a tag: true for a quote and all that stands between.
    bool quoted(char16_t c)
    {
        if (m_quote != 0) {
            if (c == m_quote)
                m_quote = 0;
            return true;
        }
        if (c == '"' || c == '\'') {
            m_quote = c;
            return true;
        }
        return false;
    }

    // The first characters after "<" tell what it opens.
    template<typename Char>
    bool head(Char c)
    {
        static constexpr char16_t cdata[] = u"![CDATA[";
        m_head[m_headSize++] = char16_t(c);
        const char16_t first = m_head[0];
        if (first == '/') {
            m_mode = Mode::EndTag;
        } else if (first == '?') {
            skipTo(u'?', 0);
        } else if (first == '!') {
            if (m_headSize >= 2 && m_head[1] == '-') {
                if (m_headSize == 3)
                    m_head[2] == '-' ? skipTo(u'-', u'-') : declaration();
            } else if (m_headSize >= 2 && m_head[1] == '[') {
                if (m_head[m_headSize - 1] != cdata[m_headSize - 1])
                    declaration();
                else if (m_headSize == 8)
                    skipTo(u']', u']');
            } else if (m_headSize >= 2) {
                declaration();
            }
        } else {
            m_mode = Mode::StartTag;
            m_quote = 0;
            m_previous = 0;
            return step(c);
        }
        return true;
    }
    // Skips to "?>" (last = '?', before = 0), "-->" or "]]>", counting the opening's
    // own characters out: "<!-->" does not end the comment it opens.
    void skipTo(char16_t last, char16_t before)
    {
        m_mode = Mode::Skip;
        m_end[0] = last;
        m_end[1] = before;
        m_tail[0] = m_tail[1] = m_tail[2] = 0;
    }
    void declaration()
    {
        m_mode = Mode::Declaration;
        m_quote = 0;
    }

    Mode m_mode = Mode::Text;
    char16_t m_head[8] = {};
    int m_headSize = 0;
    char16_t m_quote = 0;
    char16_t m_previous = 0;
    char16_t m_end[2] = {};
    char16_t m_tail[3] = {};
    int m_depth = 0;
};

// Counts the attributes of each tag and the namespace declarations of the document in
// decoded text fed to it piece by piece. A tag runs from "<" to the ">" outside quotes;
// a "<" always starts a new one, as "<" may stand in no attribute value. Comments and
// the like are counted as tags: one of them with more "=" than an element may have
// attributes is refused too, which no real file has.
class ShapeScan
{
public:
    // Char is char for UTF-8 bytes, where no byte of a longer sequence looks like the
    // ASCII characters compared here, and char16_t for decoded text.
    template<typename Char>
    void feed(const Char *text, qsizetype size)
    {
        for (qsizetype at = 0; at < size && m_refusal.isEmpty(); ++at) {
            const Char c = text[at];
            if (!m_depth.step(c)) {
                m_refusal = QStringLiteral("elements nested more than %1 levels deep").arg(UntrustedXml::MaxDepth);
                return;
            }
            if (c == '<') {
                m_inTag = true;
                m_quote = 0;
                m_attributes = 0;
                m_inName = false;
                m_nameSize = 0;
            } else if (!m_inTag) {
                continue;
            } else if (m_quote != 0) {
                if (char16_t(c) == m_quote)
                    m_quote = 0;
            } else if (c == '"' || c == '\'') {
                m_quote = char16_t(c);
                m_inName = false;
            } else if (c == '>') {
                m_inTag = false;
            } else if (c == '=') {
                m_inName = false;
                counted();
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                m_inName = false;
            } else {
                if (!m_inName) {
                    m_inName = true;
                    m_nameSize = 0;
                }
                // "xmlns:" is all that is ever compared.
                if (m_nameSize < 6)
                    m_name[m_nameSize++] = char16_t(c);
            }
        }
    }
    const QString &refusal() const { return m_refusal; }

private:
    void counted()
    {
        if (++m_attributes > UntrustedXml::MaxAttributes) {
            m_refusal = QStringLiteral("an element has more than %1 attributes").arg(UntrustedXml::MaxAttributes);
            return;
        }
        const QStringView name(m_name, m_nameSize);
        if (name == QLatin1String("xmlns") || name.startsWith(QLatin1String("xmlns:"))) {
            if (++m_namespaces > UntrustedXml::MaxNamespaceDeclarations)
                m_refusal = QStringLiteral("more than %1 namespace declarations")
                                .arg(UntrustedXml::MaxNamespaceDeclarations);
        }
    }

    QString m_refusal;
    DepthScan m_depth;
    bool m_inTag = false;
    char16_t m_quote = 0;
    int m_attributes = 0;
    int m_namespaces = 0;
    bool m_inName = false;
    char16_t m_name[6] = {};
    qsizetype m_nameSize = 0;
};

// The decoders the parser may read the document with: the one its byte order mark or
// first character gives, and the one its XML declaration names when that differs (the
// parser switches to it after the declaration; reading the whole text with it as well
// costs one more pass and never misses what the parser would see).
std::vector<QStringDecoder> decodersFor(const QByteArray &head)
{
    const QStringConverter::Encoding detected =
        QStringConverter::encodingForData(head, u'<').value_or(QStringConverter::Utf8);
    std::vector<QStringDecoder> decoders;
    decoders.emplace_back(detected);
    QString start = QStringDecoder(detected).decode(head);
    if (start.startsWith(QChar(0xFEFF)))
        start.remove(0, 1);
    if (!start.startsWith(QLatin1String("<?xml")))
        return decoders;
    const qsizetype end = start.indexOf(QLatin1String("?>"));
    static const QRegularExpression encoding(
        QStringLiteral("\\sencoding\\s*=\\s*([\"'])([A-Za-z][A-Za-z0-9._-]*)\\1"));
    const QRegularExpressionMatch match = encoding.match(start.left(end < 0 ? start.size() : end));
    if (!match.hasMatch())
        return decoders;
    const QString declared = match.captured(2);
    if (declared.compare(QLatin1String(QStringConverter::nameForEncoding(detected)), Qt::CaseInsensitive) == 0)
        return decoders;
    QStringDecoder other(declared.toLatin1().constData());
    if (other.isValid())
        decoders.push_back(std::move(other));
    return decoders;
}

// Feeds every decoder's text to a scan of its own; the first refusal wins.
class DecodedScans
{
public:
    explicit DecodedScans(const QByteArray &head) : m_decoders(decodersFor(head)), m_scans(m_decoders.size()) {}

    void feed(QByteArrayView bytes)
    {
        for (size_t i = 0; i < m_decoders.size(); ++i) {
            if (m_decoders[i].name() == QLatin1String(QStringConverter::nameForEncoding(QStringConverter::Utf8))) {
                m_scans[i].feed(bytes.data(), bytes.size());
            } else {
                const QString text = m_decoders[i].decode(bytes);
                m_scans[i].feed(reinterpret_cast<const char16_t *>(text.utf16()), text.size());
            }
        }
    }
    QString refusal() const
    {
        for (const ShapeScan &scan : m_scans) {
            if (!scan.refusal().isEmpty())
                return scan.refusal();
        }
        return {};
    }

private:
    std::vector<QStringDecoder> m_decoders;
    std::vector<ShapeScan> m_scans;
};

} // namespace UntrustedXmlDetail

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

QString UntrustedXml::shapeRefusal(const QByteArray &document)
{
    using namespace UntrustedXmlDetail;
    DecodedScans scans(document.left(headBytes));
    for (qsizetype at = 0; at < document.size() && scans.refusal().isEmpty(); at += chunkBytes)
        scans.feed(QByteArrayView(document).sliced(at, qMin<qsizetype>(chunkBytes, document.size() - at)));
    return scans.refusal();
}

QString UntrustedXml::shapeRefusal(QIODevice &device)
{
    using namespace UntrustedXmlDetail;
    const qint64 start = device.pos();
    const QByteArray head = device.peek(headBytes);
    DecodedScans scans(head);
    QByteArray buffer(chunkBytes, Qt::Uninitialized);
    QString refusal;
    for (;;) {
        const qint64 got = device.read(buffer.data(), buffer.size());
        if (got < 0) {
            refusal = QStringLiteral("the document cannot be read: ") + device.errorString();
            break;
        }
        if (got == 0)
            break;
        scans.feed(QByteArrayView(buffer.constData(), got));
        refusal = scans.refusal();
        if (!refusal.isEmpty())
            break;
    }
    if (!device.seek(start) && refusal.isEmpty())
        refusal = QStringLiteral("the document cannot be read again: ") + device.errorString();
    return refusal;
}
