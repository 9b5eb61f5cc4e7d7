/*
 * Signs storage requests with the Shared Key scheme. Signing stamps the request with the time,
 * lays out method, headers and resource as one text, and puts the keyed hash of that text into the
 * Authorization header. The service rebuilds the same text from what it receives, so signed
 * headers and the URL must be final before signing. The date functions convert between QDateTime
 * and the HTTP form.
 */
#include "cloud/SharedKeySigner.h"

#include <QLocale>
#include <QMap>
#include <QMessageAuthenticationCode>
#include <QUrl>

namespace {
// The standard headers of the string to sign, in their order.
const char *const SignedStandardHeaders[] = {
    "Content-Encoding", "Content-Language", "Content-Length", "Content-MD5", "Content-Type", "Date",
    "If-Modified-Since", "If-Match", "If-None-Match", "If-Unmodified-Since", "Range",
};

// Accepts a value only if it can be copied into the signed text unchanged: no control characters,
// no space at either end, no two spaces in a row. A line break, for instance, would add a line to
// that text. An empty value passes.
bool isSignableValue(const QByteArray &value)
{
    if (!value.isEmpty() && (value.front() == ' ' || value.back() == ' '))
        return false;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // Without the cast, bytes from 0x80 up could be negative where char is signed and would be
        // refused as control characters.
        const auto c = static_cast<unsigned char>(value.at(i));
        if (c < 0x20 || c == 0x7F)
            return false;
        if (c == ' ' && i + 1 < value.size() && value.at(i + 1) == ' ')
            return false;
    }
    return true;
}
} // namespace

SharedKeySigner::SharedKeySigner(QString accountName, QByteArray accountKey)
    : m_accountName(std::move(accountName)), m_accountKey(std::move(accountKey))
{
}

QByteArray SharedKeySigner::httpDate(const QDateTime &when)
{
    // Fixed English names keep the text independent of the system's locale.
    static const char *const days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDateTime utc = when.toUTC();
    const QDate date = utc.date();
    const QTime time = utc.time();
    // The time must be valid: Qt counts weekdays and months from 1, hence the -1 above, and gives
    // 0 for an invalid date, which would index before the tables.
    return QStringLiteral("%1, %2 %3 %4 %5:%6:%7 GMT")
        .arg(QLatin1String(days[date.dayOfWeek() - 1]))
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(QLatin1String(months[date.month() - 1]))
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(time.hour(), 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(time.second(), 2, 10, QLatin1Char('0'))
        .toLatin1();
}

QDateTime SharedKeySigner::fromHttpDate(const QByteArray &text)
{
    QDateTime when = QLocale::c().toDateTime(QString::fromLatin1(text.trimmed()),
                                             QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
    if (!when.isValid())
        return {};
    // The quoted GMT is matched as plain text, so the parsed time counts as local. Setting the
    // spec relabels it without moving the clock, while toUTC would shift it by the local offset.
    when.setTimeSpec(Qt::UTC);
    return when;
}

QByteArray SharedKeySigner::canonicalResource(const QString &accountName, const QUrl &url)
{
    QByteArray path = url.path(QUrl::FullyEncoded).toLatin1();
    if (path.isEmpty())
        path = "/";
    QByteArray resource = '/' + accountName.toUtf8() + path;

    // The map sorts by name, and lower-casing merges spellings: "include=b&comp=list&Include=a"
    // yields the lines "comp:list" and "include:a,b".
    QMap<QByteArray, QList<QByteArray>> parameters;
    const QByteArray query = url.query(QUrl::FullyEncoded).toLatin1();
    for (const QByteArray &pair : query.split('&')) {
        if (pair.isEmpty())
            continue;
        // Splitting precedes decoding, so an encoded & or = stays inside its value; only the first
        // = separates, and a name without one gets an empty value.
        const qsizetype equals = pair.indexOf('=');
        const QByteArray name = QByteArray::fromPercentEncoding(equals < 0 ? pair : pair.left(equals)).toLower();
        const QByteArray value = equals < 0 ? QByteArray() : QByteArray::fromPercentEncoding(pair.mid(equals + 1));
        parameters[name].append(value);
    }
    for (auto it = parameters.begin(); it != parameters.end(); ++it) {
        QList<QByteArray> values = it.value();
        std::sort(values.begin(), values.end());
        resource += '\n' + it.key() + ':' + values.join(',');
    }
    return resource;
}

std::optional<QByteArray> SharedKeySigner::stringToSign(const QByteArray &method, const QNetworkRequest &request) const
{
    QByteArray text = method.toUpper() + '\n';
    for (const char *name : SignedStandardHeaders) {
        QByteArray value = request.rawHeader(name);
        // From version 2015-02-21 on, a zero length is signed as an empty text.
        if (qstrcmp(name, "Content-Length") == 0 && value == "0")
            value.clear();
        // An absent header still contributes its line break, because each value is recognised by
        // its position alone.
        text += value + '\n';
    }

    // Collected in a map because these lines must be sorted by lower-case name, whatever order the
    // request lists them in.
    QMap<QByteArray, QByteArray> storageHeaders;
    for (const QByteArray &name : request.rawHeaderList()) {
        const QByteArray lower = name.toLower();
        if (!lower.startsWith("x-ms-"))
            continue;
        const QByteArray value = request.rawHeader(name);
        if (!isSignableValue(value))
            return std::nullopt;
        storageHeaders.insert(lower, value);
    }
    for (auto it = storageHeaders.cbegin(); it != storageHeaders.cend(); ++it)
        text += it.key() + ':' + it.value() + '\n';

    text += canonicalResource(m_accountName, request.url());
    return text;
}

bool SharedKeySigner::sign(const QByteArray &method, QNetworkRequest &request, const QDateTime &now) const
{
    if (m_accountName.isEmpty() || m_accountKey.isEmpty())
        return false;
    // Must precede building the text, which has to cover this header. If a header value is then
    // refused, the request keeps the new date but gets no signature.
    request.setRawHeader("x-ms-date", httpDate(now));
    const std::optional<QByteArray> text = stringToSign(method, request);
    if (!text)
        return false;
    // The key enters the HMAC as raw bytes; nothing here decodes it from Base64.
    const QByteArray signature = QMessageAuthenticationCode::hash(*text, m_accountKey, QCryptographicHash::Sha256).toBase64();
    request.setRawHeader("Authorization", "SharedKey " + m_accountName.toUtf8() + ':' + signature);
    return true;
}
