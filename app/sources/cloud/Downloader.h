#pragma once

#include <array>

#include <QObject>
#include <QString>

#include "cloud/CloudEndpoint.h"
#include "cloud/DownloaderTimings.h"
#include "utility/Enums.h"

class DownloaderPrivate;
class GdtfLibraryLink;
class NetworkChecker;
class QTimer;

// The cloud download object (context property "syncWithCloud"). It owns the
// download worker and lives on the GUI thread: the pages' requests reach the worker
// as its queued request signals, the worker's reports come back queued and are
// relayed. The four has-synced states are kept here as the relayed changes bring
// them, and the worker's manifest facts are taken through its locked accessors, so
// nothing written on the worker's thread is read here unguarded.
class Downloader : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isForceSync READ isForceSync WRITE setIsForceSync NOTIFY isForceSyncChanged)
    Q_PROPERTY(bool hasFwSynced READ hasFwSynced NOTIFY hasFwSyncChanged)
    Q_PROPERTY(bool hasFixSynced READ hasFixSynced NOTIFY hasFixSyncChanged)
    Q_PROPERTY(bool hasGDTFSynced READ hasGDTFSynced NOTIFY hasGdtfSyncChanged)
    Q_PROPERTY(bool hasPfSynced READ hasPfSynced NOTIFY hasPfSyncChanged)
public:
    // network and gdtf are not owned and must outlive the object; gdtf is the library
    // the worker hands its GDTF files to (the program passes its GDTF library).
    Downloader(const DownloaderTimings &timings, const CloudEndpoint &endpoint, NetworkChecker *network,
               GdtfLibraryLink *gdtf, QObject *parent = nullptr);
    // Deletes the worker, which ends its run and stops its thread within a bounded wait.
    ~Downloader() override;

    bool isForceSync() const { return m_isForceSync; }
    bool hasFwSynced() const { return m_hasSynced[0]; }
    bool hasFixSynced() const { return m_hasSynced[1]; }
    bool hasGDTFSynced() const { return m_hasSynced[2]; }
    bool hasPfSynced() const { return m_hasSynced[3]; }

    // Starts the worker's thread; nothing when it already runs. The first-start
    // dialog calls it after storing both sync modes.
    Q_INVOKABLE void startCloudSync();
    Q_INVOKABLE void forceNewSync();
    Q_INVOKABLE void forceSync();
    Q_INVOKABLE void stopSync();
    Q_INVOKABLE void forceCustomDownload(Enums::CloudSyncMode fwSync, Enums::PfCloudSyncMode pfSync,
                                         Enums::CloudSyncMode fixSync, Enums::CloudSyncMode gdtfSync);
    Q_INVOKABLE void forceManualDownload(const QString &key);
    Q_INVOKABLE void updateVersionNumber(const QString &currentVersion);
    Q_INVOKABLE void startSoftwareUpdateTimer();

    bool isWorkerRunning() const;
    bool isUpdateCheckActive() const;
    DownloaderPrivate *worker() const { return m_private; }

    // Whether the manifest's version names a newer application than the running one.
    // When both texts have fewer than three parts there is no verdict (false). The
    // running version is cut before its first "_", "-", blank or "("; the parts are
    // compared pairwise while both have one, as whole numbers of any length (a part
    // that is not all digits counts as 0); the first difference decides.
    static bool offersNewerApplication(const QString &currentVersion, const QString &cloudVersion);

public slots:
    void setIsForceSync(bool isForceSync);
    void checkForSoftwareUpdate();

signals:
    void hasFwSyncChanged();
    void hasPfSyncChanged();
    void hasFixSyncChanged();
    void hasGdtfSyncChanged();
    void cloudSyncChanged();
    void error(QString errorString);
    // A package the user asked for that was not fetched, and why. It is no outcome of
    // a run: a run under way goes on.
    void downloadRefused(QString text);
    void syncStatus(QString type, int count, int total);
    void isForceSyncChanged(bool isForceSync);
    void displaySoftwareUpdateDialog(QString popupText, QString downloadVersion, QString downloadUrl);
    void downloadProgress(QString fileSize);

private:
    void takeHasSynced(int library, bool value);

    DownloaderTimings m_timings;
    DownloaderPrivate *m_private = nullptr;
    bool m_isForceSync = false;
    QString m_currentVersion;
    QTimer *m_updateCheckTimer = nullptr;
    // firmware, fixture files, GDTF, parts finder (the worker's library order)
    std::array<bool, 4> m_hasSynced{};
};
