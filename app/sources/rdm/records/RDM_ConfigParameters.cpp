/*
 * Converts text between QString and two byte forms, the record's fixed array and the raw bytes a
 * fixture sends.
 */
#include "rdm/records/RDM_ConfigParameters.h"

#include <QStringDecoder>

#include <algorithm>

RDM_ConfigParameters::FixedText RDM_ConfigParameters::toFixedText(const QString &text)
{
    FixedText bytes{};
    const QByteArray utf8 = text.toUtf8();
    // A 5-byte text leaves 27 of the zeros set above; a 40-byte one keeps its first 32 bytes.
    const auto count = std::min<qsizetype>(utf8.size(), kFixedTextSize);
    std::copy_n(utf8.constData(), count, bytes.begin());
    return bytes;
}

QString RDM_ConfigParameters::fromFixedText(const FixedText &bytes)
{
    const auto end = std::find(bytes.begin(), bytes.end(), quint8(0));
    return QString::fromUtf8(reinterpret_cast<const char *>(bytes.data()), end - bytes.begin());
}

QString RDM_ConfigParameters::fromFixtureText(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end count as an error, so that falls back to
    // Latin-1 too.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}
