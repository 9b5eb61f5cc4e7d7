/*
 * Groups firmware keys by model in one pass over the list, replacing a model's entry only when a
 * later key carries a newer version.
 */
#include "cloud/latestVersionResolver.h"

#include <QMap>

#include "utility/VersionOrder.h"

// Only the version part may hold further underscores: "A_B_1_2.TovrekFirmware" gives Model "B" and
// Version "1_2".
latestVersionResolver::latestVersionResolver()
    // \z: the real end of the key ("$" would also match before a final line feed).
    : m_pattern(QStringLiteral("^(?<family>[^_]+)_(?<Model>[^_]+)_(?<Version>.+)\\.TovrekFirmware\\z"))
{
}

QStringList latestVersionResolver::resolveLatest(const QJsonObject &list) const
{
    QMap<QString, QPair<QString, QString>> latest; // model -> (key, version)
    for (const QString &key : list.keys()) {
        const QRegularExpressionMatch match = m_pattern.match(key);
        if (!match.hasMatch())
            continue;
        const QString model = match.captured(QStringLiteral("Model"));
        const QString version = match.captured(QStringLiteral("Version"));
        auto it = latest.find(model);
        // QJsonObject lists its keys sorted, so on equal versions the key already stored is the
        // smaller one.
        if (it == latest.end())
            latest.insert(model, {key, version});
        else if (VersionOrder::isNewer(version, it->second))
            *it = {key, version};
    }
    QStringList keys;
    for (const auto &entry : std::as_const(latest))
        keys.append(entry.first);
    return keys;
}
