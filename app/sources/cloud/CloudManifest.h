#pragma once

#include <QByteArray>
#include <QString>

class CloudEndpoint;

// The cloud library manifest "/Quarvo.xml": where the cloud keeps its index lists and
// packages, and the newest application version. The values of the last parse are
// process-wide (the sync worker and the administrators' cloud handlers read them);
// they are kept behind a lock, so any thread may read a consistent copy.
class CloudManifest
{
public:
    struct Values {
        QString cloudVersion;
        QString softwareDownloadUrl;
        QString softwareNotifyText;
        QString firmwareEntriesUrl;
        QString firmwareOverviewEntriesUrl;
        QString fixtureEntriesUrl;
        QString gdtfEntriesUrl;
        QString partsFinderEntriesUrl;
        // The list blobs the administrators write: as parsed, the last part of each list
        // address (nameOf); as the sync stores them, the blob of its endpoint's container
        // (listsInContainer).
        QString firmwareEntriesName;
        QString firmwareOverviewEntriesName;
        QString fixtureEntriesName;
        QString gdtfEntriesName;
        QString partsFinderEntriesName;
        QString firmwareBasePath;
        QString fixtureBasePath;
        QString partsFinderBasePath;
        QString gdtfBasePath;
    };

    // The manifest document read over earlier values: every "Revision" element sets
    // all its values (absent attributes empty them), "SoftwareNotifyText" its text with
    // that of its children; a malformed document keeps what was read up to the fault.
    static Values parse(const QByteArray &document, const Values &earlier);
    // Whether the document is well-formed XML to its end with a "Revision" element
    // naming the firmware list: a manifest that fails is refused whole.
    static bool wellFormed(const QByteArray &document);
    // Whether the document stops before its root element's end: what an answer cut
    // short on the way leaves of a manifest.
    static bool endsEarly(const QByteArray &document);
    // The blob name a list address gives: the part of its path after its last "/" (the
    // whole path without "/"), without the query or fragment.
    static QString nameOf(const QString &url);
    // The blob of the endpoint's library container that a list address names: its whole
    // path below the container, so that a list kept in a folder of the container is
    // written where the sync reads it; "." and ".." in the path are resolved first. Empty
    // for an address outside the container (another host, account or container, or a
    // path that climbs out of it): no write through the endpoint reaches it.
    static QString blobInContainer(const QString &url, const CloudEndpoint &endpoint);
    // values with the list names of the lists the administrators write: the blobs of the
    // endpoint's container that the list addresses name (blobInContainer).
    static Values listsInContainer(Values values, const CloudEndpoint &endpoint);
    // The blob of a package: the base path, the entry path ("/" and its names; empty for
    // a package directly below the base) and the key, joined by single "/". A base path
    // given with a closing "/" names the same folder as without it: the blob the sync
    // fetches, the administrators upload and delete, and other tools wrote.
    static QString packageBlob(const QString &basePath, const QString &entryPath, const QString &key);

    static Values current();
    static void store(const Values &values);
};
