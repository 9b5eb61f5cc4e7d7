#include "cloud/CloudManifest.h"

#include <algorithm>

#include <QMutex>
#include <QXmlStreamReader>

#include "LogMacros.h"
#include "cloud/CloudEndpoint.h"
#include "utility/UntrustedXml.h"

namespace {
QMutex g_manifestLock;
CloudManifest::Values g_manifest;

// The text of the current element with that of every element inside it, read in one
// loop: the stream reader's own way of including child elements calls itself once per
// level of nesting, so a manifest of markup nested a hundred thousand levels deep
// would overflow the stack. On a malformed document, the text read up to the fault.
QString textWithChildren(QXmlStreamReader &reader)
{
    QString text;
    qint64 depth = 1;
    while (depth > 0 && !reader.atEnd()) {
        switch (UntrustedXml::readNext(reader)) {
        case QXmlStreamReader::StartElement:
            ++depth;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::EntityReference:
            text += reader.text();
            break;
        default:
            break;
        }
    }
    return text;
}
} // namespace

CloudManifest::Values CloudManifest::parse(const QByteArray &document, const Values &earlier)
{
    Values values = earlier;
    if (!UntrustedXml::shapeRefusal(document).isEmpty())
        return values;
    QXmlStreamReader reader(document);
    while (!reader.atEnd() && !reader.hasError()) {
        if (UntrustedXml::readNext(reader) != QXmlStreamReader::StartElement)
            continue;
        if (reader.name() == QLatin1String("Revision")) {
            const QXmlStreamAttributes a = reader.attributes();
            auto get = [&a](const char *name) { return a.value(QLatin1String(name)).toString(); };
            values.cloudVersion = get("Version");
            values.softwareDownloadUrl = get("SoftwareDownloadUrl");
            values.firmwareEntriesUrl = get("FirmwareEntries_v220Url");
            values.firmwareOverviewEntriesUrl = get("FirmwareOverviewEntriesUrl");
            values.fixtureEntriesUrl = get("FixtureEntriesUrl");
            values.gdtfEntriesUrl = get("GDTFEntriesUrl");
            values.partsFinderEntriesUrl = get("PartsFinderEntriesUrl");
            values.firmwareEntriesName = nameOf(values.firmwareEntriesUrl);
            values.firmwareOverviewEntriesName = nameOf(values.firmwareOverviewEntriesUrl);
            values.fixtureEntriesName = nameOf(values.fixtureEntriesUrl);
            values.gdtfEntriesName = nameOf(values.gdtfEntriesUrl);
            values.partsFinderEntriesName = nameOf(values.partsFinderEntriesUrl);
            values.firmwareBasePath = get("FirmwareBasePath");
            values.fixtureBasePath = get("FixtureBasePath");
            values.partsFinderBasePath = get("PartsFinderBasePath");
            values.gdtfBasePath = get("GDTFBasePath");
        } else if (reader.name() == QLatin1String("SoftwareNotifyText")) {
            values.softwareNotifyText = textWithChildren(reader);
        }
    }
    return values;
}

bool CloudManifest::wellFormed(const QByteArray &document)
{
    const QString shape = UntrustedXml::shapeRefusal(document);
    if (!shape.isEmpty()) {
        LOG_ERROR("Cloud manifest refused:", shape);
        return false;
    }
    QXmlStreamReader reader(document);
    bool revision = false;
    while (!reader.atEnd()) {
        if (UntrustedXml::readNext(reader) == QXmlStreamReader::StartElement && reader.name() == QLatin1String("Revision")
            && !reader.attributes().value(QLatin1String("FirmwareEntries_v220Url")).isEmpty())
            revision = true;
    }
    return !reader.hasError() && revision;
}

bool CloudManifest::endsEarly(const QByteArray &document)
{
    if (!UntrustedXml::shapeRefusal(document).isEmpty())
        return false;
    QXmlStreamReader reader(document);
    while (!reader.atEnd())
        UntrustedXml::readNext(reader);
    return reader.error() == QXmlStreamReader::PrematureEndOfDocumentError;
}

QString CloudManifest::nameOf(const QString &url)
{
    // The query (an access token) and a fragment are no part of the blob's name: the
    // name ends at the first "?" or "#".
    const auto end = std::find_if(url.cbegin(), url.cend(), [](QChar c) { return c == u'?' || c == u'#'; });
    const QString path = url.left(end - url.cbegin());
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

QString CloudManifest::blobInContainer(const QString &url, const CloudEndpoint &endpoint)
{
    // The query (an access token) and a fragment are no part of the blob's name. The
    // dot segments ("." and "..", percent-encoded ones too, which the address reads as
    // dots) are resolved first, as the sync's request resolves them: the blob named is
    // the one the path comes to, and one that climbs out of the container names none.
    const QUrl address =
        QUrl(url).adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::NormalizePathSegments);
    if (!endpoint.contains(address))
        return QString();
    const QString root = endpoint.containerUrl().path(QUrl::FullyDecoded) + QLatin1Char('/');
    const QString path = address.path(QUrl::FullyDecoded);
    if (!path.startsWith(root))
        return QString();
    const QString blob = path.mid(root.size());
    // An encoded "/" is no segment border in the address, so dots between such slashes
    // are still there; the service's name has the slashes as folders, and where that
    // name leads cannot be told: no blob.
    const QStringList names = blob.split(QLatin1Char('/'));
    for (const QString &name : names)
        if (name == QLatin1String(".") || name == QLatin1String(".."))
            return QString();
    return blob;
}

CloudManifest::Values CloudManifest::listsInContainer(Values values, const CloudEndpoint &endpoint)
{
    values.firmwareEntriesName = blobInContainer(values.firmwareEntriesUrl, endpoint);
    values.firmwareOverviewEntriesName = blobInContainer(values.firmwareOverviewEntriesUrl, endpoint);
    values.fixtureEntriesName = blobInContainer(values.fixtureEntriesUrl, endpoint);
    values.gdtfEntriesName = blobInContainer(values.gdtfEntriesUrl, endpoint);
    values.partsFinderEntriesName = blobInContainer(values.partsFinderEntriesUrl, endpoint);
    return values;
}

QString CloudManifest::packageBlob(const QString &basePath, const QString &entryPath, const QString &key)
{
    QString base = basePath;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + entryPath + QLatin1Char('/') + key;
}

CloudManifest::Values CloudManifest::current()
{
    QMutexLocker lock(&g_manifestLock);
    return g_manifest;
}

void CloudManifest::store(const Values &values)
{
    QMutexLocker lock(&g_manifestLock);
    g_manifest = values;
}
