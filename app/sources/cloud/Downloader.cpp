/*
 * Connects the GUI thread to the cloud download worker and decides whether a newer application is
 * offered. Requests go out as the worker's own signals, which it connects to its slots only once
 * its thread has started, so an earlier request has no receiver. Reports return as queued signals
 * that are relayed on, while the has-synced values are copied here first. The update check is
 * polled by a timer until a manifest has been parsed, then compares that manifest's version with
 * the stored running one.
 */
#include "cloud/Downloader.h"

#include <QRegularExpression>
#include <QTimer>

#include "cloud/DownloaderPrivate.h"
#include "LogMacros.h"
#include "communication/NetworkChecker.h"

namespace DownloaderDetail {
// A version part as a comparable number text: the digits without leading zeros; a
// part that is not all ASCII digits counts as 0 (empty text).
QString numberOf(const QString &part)
{
    if (part.isEmpty())
        return QString();
    for (const QChar c : part)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return QString();
    // Leading zeros go so that length can stand for size: "007" becomes "7", and "000" becomes
    // empty, equal to a part that is no number.
    qsizetype first = 0;
    while (first < part.size() && part.at(first) == QLatin1Char('0'))
        ++first;
    return part.mid(first);
}

// < 0, 0, > 0 as the numbers of two parts compare, whatever their length.
int compareParts(const QString &a, const QString &b)
{
    const QString x = numberOf(a);
    const QString y = numberOf(b);
    // With leading zeros gone, the longer text is the larger number: "10" beats "9", which a plain
    // text comparison would get wrong. Nothing is converted to an integer, so no part can
    // overflow.
    if (x.size() != y.size())
        return x.size() < y.size() ? -1 : 1;
    return x.compare(y);
}
} // namespace DownloaderDetail

Downloader::Downloader(const DownloaderTimings &timings, const CloudEndpoint &endpoint, NetworkChecker *network,
                       GdtfLibraryLink *gdtf, QObject *parent)
    : QObject(parent)
    , m_timings(timings)
    , m_private(new DownloaderPrivate(timings, endpoint, network, gdtf, false))
{
    // The worker lives on its own thread: every relay below is queued to this one.
    connect(m_private, &DownloaderPrivate::error, this, &Downloader::error);
    connect(m_private, &DownloaderPrivate::downloadRefused, this, &Downloader::downloadRefused);
    connect(m_private, &DownloaderPrivate::cloudSyncStatus, this, &Downloader::syncStatus);
    connect(m_private, &DownloaderPrivate::downloadProgress, this, &Downloader::downloadProgress);
    connect(m_private, &DownloaderPrivate::cloudSyncChanged, this, &Downloader::cloudSyncChanged);
    // These four only feed the general signal. The per-library signals leave from takeHasSynced,
    // after the copy has changed, so a handler that reads the property gets the new value.
    for (auto changed : {&DownloaderPrivate::hasFwSyncChanged, &DownloaderPrivate::hasPfSyncChanged,
                         &DownloaderPrivate::hasFixSyncChanged, &DownloaderPrivate::hasGdtfSyncChanged})
        connect(m_private, changed, this, &Downloader::cloudSyncChanged);
    // Each change carries its value: the copy here follows the worker's changes in
    // their order, and nothing of the worker is read from this thread.
    connect(m_private, &DownloaderPrivate::hasSyncedValueChanged, this, &Downloader::takeHasSynced);
    m_updateCheckTimer = new QTimer(this);
    connect(m_updateCheckTimer, &QTimer::timeout, this, &Downloader::checkForSoftwareUpdate);
    // Started only now, so that no early report goes out before the relays exist.
    if (DownloaderPrivate::syncModesChosen())
        m_private->start();
}

Downloader::~Downloader()
{
    // The worker has no parent, since an object with one cannot be moved to another thread; it is
    // therefore deleted by hand.
    delete m_private;
}

void Downloader::takeHasSynced(int library, bool value)
{
    // The library number indexes the array, so it is checked first; an unchanged value emits
    // nothing.
    if (library < 0 || library >= int(m_hasSynced.size()) || m_hasSynced[library] == value)
        return;
    m_hasSynced[library] = value;
    switch (library) {
    case DownloaderPrivate::Firmware: emit hasFwSyncChanged(); break;
    case DownloaderPrivate::Fixture: emit hasFixSyncChanged(); break;
    case DownloaderPrivate::Gdtf: emit hasGdtfSyncChanged(); break;
    case DownloaderPrivate::PartsFinder: emit hasPfSyncChanged(); break;
    }
}

void Downloader::setIsForceSync(bool isForceSync)
{
    m_isForceSync = isForceSync;
    emit isForceSyncChanged(isForceSync);
}

void Downloader::startCloudSync()
{
    m_private->start();
}

void Downloader::forceNewSync()
{
    LOG_INFO("Force cloud sync new");
    // Returns at once. If a run is under way, the worker holds the request and starts it when that
    // run has ended.
    emit m_private->newCloudsync();
}

void Downloader::forceSync()
{
    LOG_INFO("Force cloud sync all");
    setIsForceSync(true);
    emit m_private->entireCloudsync();
}

void Downloader::stopSync()
{
    LOG_INFO("Stop cloud sync");
    setIsForceSync(false);
    emit m_private->stopCloudsync();
}

void Downloader::forceCustomDownload(Enums::CloudSyncMode fwSync, Enums::PfCloudSyncMode pfSync,
                                     Enums::CloudSyncMode fixSync, Enums::CloudSyncMode gdtfSync)
{
    LOG_INFO("Custom cloud download", int(fwSync), int(pfSync), int(fixSync), int(gdtfSync));
    // The worker uses the firmware and parts-finder modes given here in place of the stored
    // settings, without saving them.
    emit m_private->customDownload(fwSync, pfSync, fixSync, gdtfSync);
}

void Downloader::forceManualDownload(const QString &key)
{
    LOG_INFO("Manual cloud download", key);
    emit m_private->manualDownload(key);
}

void Downloader::updateVersionNumber(const QString &currentVersion)
{
    // Needed before the first update check: an empty version counts as 0, so a cloud version
    // "2.1.0" would be offered.
    m_currentVersion = currentVersion;
}

void Downloader::startSoftwareUpdateTimer()
{
    m_updateCheckTimer->start(m_timings.updateCheckMs);
}

bool Downloader::isWorkerRunning() const
{
    return m_private->isRunning();
}

bool Downloader::isUpdateCheckActive() const
{
    return m_updateCheckTimer->isActive();
}

bool Downloader::offersNewerApplication(const QString &currentVersion, const QString &cloudVersion)
{
    if (currentVersion.split(QLatin1Char('.')).size() < 3 && cloudVersion.split(QLatin1Char('.')).size() < 3)
        return false;
    static const QRegularExpression cut(QStringLiteral("[_\\- (]"));
    const QStringList current = currentVersion.split(cut).first().split(QLatin1Char('.'));
    const QStringList cloud = cloudVersion.split(QLatin1Char('.'));
    for (qsizetype i = 0; i < current.size() && i < cloud.size(); ++i) {
        // For example, "3.10.2-beta" is cut to "3.10.2"; against "3.9.9" the second parts decide,
        // 10 over 9, and nothing is offered.
        const int order = DownloaderDetail::compareParts(current.at(i), cloud.at(i));
        if (order != 0)
            return order < 0;
    }
    return false;
}

void Downloader::checkForSoftwareUpdate()
{
    // One look per parsed manifest; until the first one the timer keeps ticking.
    if (!m_private->takeManifestParsed())
        return;
    m_updateCheckTimer->stop();
    // One locked copy, so version, text and address belong to the same manifest.
    const DownloaderPrivate::ApplicationFacts facts = m_private->applicationFacts();
    LOG_INFO("Application version", m_currentVersion, "cloud version", facts.version);
    if (offersNewerApplication(m_currentVersion, facts.version))
        emit displaySoftwareUpdateDialog(facts.notifyText, facts.version, facts.downloadUrl);
}
