#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QStringList>
#include <QMutex>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include "cloud/CloudEndpoint.h"
#include "cloud/CloudManifest.h"
#include "cloud/DownloaderTimings.h"
#include "cloud/GDTFToken.h"
#include "cloud/SyncRunOutcome.h"
#include "platform/FreeSpace.h"
#include "utility/Enums.h"
#include "library/FixToken.h"
#include "library/FwToken.h"
#include "library/PfToken.h"

class GdtfLibraryLink;
class NetworkChecker;
class QNetworkAccessManager;
class QSaveFile;
class QThread;
class QTimer;
class TransferRateWatch;

// The cloud download worker. It lives on a thread of its own, which starts at
// construction only once the user has chosen both sync modes (settings keys
// "firmwarefiles_SyncMode" and "partsfinderfiles_SyncMode"); until then it waits
// for start(), which the first-start dialog triggers after storing them.
//
// One run: the manifest, then per library (firmware, fixture files, GDTF, parts
// finder) its index list, merged into the local index, compared by the sync modes,
// the vanished entries removed and the packages fetched one at a time. Requests follow
// one another strictly; each finished reply is routed by the phase recorded when it was
// made. Packages stream into a temporary file beside their place and are renamed in
// only when complete. Everything runs on the worker's thread; the front object talks
// to it through the queued request signals. A new, entire or custom sync asked for
// while a run is under way starts when that run has ended and been reported.
class DownloaderPrivate : public QObject
{
    Q_OBJECT
public:
    enum Library { Firmware = 0, Fixture = 1, Gdtf = 2, PartsFinder = 3 };
    // The most of an answer held in memory before the worker has taken it: the network
    // stops reading while as much waits, so a fast line into a slow disk never gathers a
    // package in memory. Far above what the pace watch asks per window.
    static constexpr qint64 ReplyBufferBytes = 1024 * 1024;

    // gdtf and network are not owned and must outlive the worker; gdtf is never null
    // (the program passes its GDTF library, tests a recording one). Without autoStart
    // the thread waits for start() even when both modes are stored (the front object
    // connects its relays first).
    DownloaderPrivate(const DownloaderTimings &timings, const CloudEndpoint &endpoint, NetworkChecker *network,
                      GdtfLibraryLink *gdtf, bool autoStart = true);
    // Ends the run on the worker's thread and stops the thread, waiting a bounded time.
    ~DownloaderPrivate() override;

    // Starts the thread with the priority of the calling thread; nothing when it
    // already runs.
    void start();
    bool isRunning() const;
    QThread *workerThread() const { return m_thread; }
    // The GDTF library the worker hands its unpacked files to (lives on the GUI thread).
    GdtfLibraryLink *gdtfLibrary() const { return m_gdtf; }

    // Whether the settings hold both sync-mode keys.
    static bool syncModesChosen();

    // Certificates trusted for the cloud besides the system's (a test's own CA). Set
    // before start().
    void setExtraCaCertificates(const QList<QSslCertificate> &certificates);
    // How the room on the library's disk is asked (the system's, unless a test hands in
    // its own). A package that would leave less than FreeSpace::MarginBytes there is
    // refused as storage full before a byte of it is written. Set before start().
    void setFreeSpaceQuery(FreeSpace::Query query);
    // The most a package answer that states no length may bring: twice what any package
    // may unpack to, so far above every real package, and the end of an answer that
    // streams without end long before the disk's room is. Tests set a smaller bound
    // before start().
    static constexpr qint64 MaxUnstatedPackageBytes = qint64(4) * 1024 * 1024 * 1024;
    void setUnstatedPackageCap(qint64 bytes) { m_unstatedPackageCap.store(bytes); }

    // Readable from any thread.
    bool hasSynced(Library library) const { return m_hasSynced[library].load(); }
    bool isSyncInProgress() const { return m_busy.load(); }
    QString cloudVersion() const;
    QString softwareDownloadUrl() const;
    QString softwareNotifyText() const;
    // The three application-update facts of one manifest, taken together.
    struct ApplicationFacts {
        QString version;
        QString downloadUrl;
        QString notifyText;
    };
    ApplicationFacts applicationFacts() const;
    // Whether a manifest was parsed since the last call; clears the mark in the same
    // step, so a manifest arriving meanwhile is never lost nor seen twice.
    bool takeManifestParsed() { return m_manifestParsed.exchange(false); }

    // The progress text of a byte count: two decimals and "Bytes", "KB", "MB" or "GB".
    static QString parseBytes(qlonglong bytes);
    // The position of a mode's text in its list; a text not in it gives 0.
    static Enums::CloudSyncMode fwModeFromText(const QString &text);
    static Enums::PfCloudSyncMode pfModeFromText(const QString &text);

    // The list key of a library: "firmwarefiles", "fixturefiles", "gdtffiles",
    // "partsfinderfiles".
    static QString listKey(Library library);
    // The position of the file-source field in an entry of that list, -1 for another key.
    static int fileSourceField(const QString &listKey);
    // The file source of an entry text (NONE when it has no such field; a field that is
    // no number reads as LOCAL), as the library's token parser reads it.
    static int fileSourceOf(const QString &listKey, const QString &entry);
    // The mapping file name and file source of "name|source".
    static int mappingFileSource(const QString &entry);
    // Whether a cloud list document has the member types every reader relies on: the
    // list member an object of texts, "Last-Modified" a text when present and, for the
    // fixture files, "parametermappingfile" absent, null, a text or an array of texts.
    // A list that fails is malformed: nothing of it is merged, compared or removed.
    static bool listWellFormed(const QJsonObject &document, const QString &listKey);

    // The comparison of two index documents: the keys of B's list with their entry
    // texts that pass, in direction CLOUD, "A's entry is CLOUD" and, in direction NONE,
    // "B's own entry is NONE"; in firmware latest-only mode only the newest per model.
    static QMap<QString, QString> diffEntries(const QJsonObject &a, const QJsonObject &b, const QString &listKey,
                                              Enums::FileSource direction, Enums::CloudSyncMode mode);

    // Merges the list copy into the local index (created from the copy when absent),
    // under the index's lock; unsafe and malformed cloud entries are dropped. True when
    // the local index has been written; otherwise m_mergeFailure is the failure to report,
    // naming its cause and file. An index that is there but cannot be read is left as it is.
    bool mergeCloudAndLocalFiles(const QString &cloudFilePath, const QString &localFilePath, const QString &fileType);
    // Fills the list's to-download and to-remove maps.
    bool compareMap(const QString &cloudFilePath, const QString &localFilePath, const QString &fileType, bool forceSync);
    // Whether every key of the cloud list stands in the local index as DOWNLOADED.
    bool compareKeys(const QString &cloudFilePath, const QString &localFilePath, const QString &fileType);
    // Drops the list's to-remove map from the index, the folders and the GDTF library;
    // false, with the failure reported, when the library could not write the removal.
    bool deleteOldEntries(const QString &fileType);
    // Deletes one package (strictly inside its library folder) and, when no package of
    // that kind is left below its folder, the folder and its empty parents.
    bool deleteContentRecursively(const QString &key, const QString &path, const QString &pattern,
                                  Enums::FileSource fileSource);
    bool deleteFile(const QString &path);
    // The GDTF index's writers, under the index's lock.
    bool addEntry(const QString &indexPath, const QString &mappingName, const QString &key, const QString &entry,
                  const QString &fileType);
    // Several entries in one write.
    bool addEntries(const QString &indexPath, const QMap<QString, QString> &entries, const QString &fileType);
    bool deleteEntry(const QString &indexPath, const QString &key, const QString &fileType);
    // Several entries in one write. True when the index lists none of the keys any more
    // (written, or none was listed); false when it could not be read or written. taken:
    // how many of them it listed.
    bool deleteEntries(const QString &indexPath, const QStringList &keys, const QString &fileType,
                       qsizetype *taken = nullptr);

    QMap<QString, QString> toDownload(Library library) const { return m_lib[library].toDownload; }
    QMap<QString, QString> toRemove(Library library) const { return m_lib[library].toRemove; }
    void setSyncModes(Enums::CloudSyncMode fw, Enums::PfCloudSyncMode pf);

signals:
    void started();
    void hasFwSyncChanged();
    void hasPfSyncChanged();
    void hasFixSyncChanged();
    void hasGdtfSyncChanged();
    // The same change with its library and new value, for the front object's copy.
    void hasSyncedValueChanged(int library, bool value);
    void cloudSyncChanged();
    void stopCloudsync();
    void customDownload(Enums::CloudSyncMode fwSync, Enums::PfCloudSyncMode pfSync, Enums::CloudSyncMode fixSync,
                        Enums::CloudSyncMode gdtfSync);
    void manualDownload(QString key);
    void entireCloudsync();
    void newCloudsync();
    void error(QString errorString);
    void downloadRefused(QString text);
    void downloadFile(QString filepath);
    void cloudSyncStatus(QString msg, int count, int total);
    void downloadProgress(QString fileSize);

public slots:
    void refreshSyncModes();
    // The entry parsers of the four lists: the token of one entry text. A mapping
    // file's token takes its key (the file name) and file source from "name|source".
    FwToken extractFirmwareInformation(const QString &key, const QString &tokens) const;
    FixToken extractFixtureInformation(const QString &key, const QString &tokens) const;
    FixToken extractMemoryMappingInformation(const QString &key, const QString &tokens) const;
    GDTFToken extractGDTFInformation(const QString &key, const QString &tokens) const;
    PfToken extractPartsFinderInformation(const QString &key, const QString &tokens) const;

private slots:
    void onStarted();
    void periodicSync();
    void onStopCloudsync();
    void onNewCloudsync();
    void onEntireCloudsync();
    void onCustomDownload(Enums::CloudSyncMode fwSync, Enums::PfCloudSyncMode pfSync, Enums::CloudSyncMode fixSync,
                          Enums::CloudSyncMode gdtfSync);
    void onManualDownload(const QString &key);
    void onNetworkReachabilityChanged(bool flag);
    void onNetworkLost();
    // The request in flight moved less than its pace asks within a window.
    void onTooSlow();

private:
    enum class Phase { None, Manifest, List, Package };
    // A run the user asked for (a new, entire or custom sync).
    struct AskedRun {
        bool asked = false;
        bool force = false;   // every package fetched again
        bool custom = false;  // these sync modes rather than the stored ones
        Enums::CloudSyncMode fwSync = Enums::CloudSyncMode::AUTO_DOWNLOAD_ALL;
        Enums::PfCloudSyncMode pfSync = Enums::PfCloudSyncMode::AUTO_DOWNLOAD_ALL;
    };
    struct LibraryState {
        QString copyPath;
        QString indexPath;
        bool force = false;
        bool listFetched = false;
        QMap<QString, QString> toDownload;
        QMap<QString, QString> toRemove;
        QString downloadUrl;
        // The service's time ("Date") of the read of the list last taken in; invalid
        // when none was read, or its answer gave no time. A package blob changed after
        // it is not the one its entry describes.
        QDateTime listedAt;
    };

    // A package request takes the opened file its bytes stream into.
    void request(Phase phase, int library, const QString &key, const QString &url,
                 std::unique_ptr<QSaveFile> packageFile = nullptr);
    // Sends the current request (again, after an answer the service gave under load).
    void sendRequest();
    // Judges a content answer of the service on the length it declares, once, before
    // any byte of it is kept: a document over its cap is refused as malformed, a package
    // its disk cannot hold beside the margin as storage full. False when that ended the
    // package or the run.
    bool admitAnswer(QNetworkReply *reply);
    // Whole answers held in memory are bounded: the manifest by its own cap, a list by
    // the cap of the index files it becomes.
    static qint64 documentCap(Phase phase);
    // A manifest too large to take in ends the run; a list too large is that list's
    // failure, as any malformed list is, and the lists after it still run.
    void refuseDocument(const QNetworkReply *reply);
    // Drops the package in flight with its failure (prefix and key), then goes on.
    void refusePackage(const QString &prefix);
    // Whether the package answer's blob changed after its library's list was read (a
    // cache on the way that ignored the read's condition handed out a newer copy).
    bool changedSinceListed(const QNetworkReply *reply) const;
    // The service's time of a list answer, which its packages are read against: its
    // "Date"; without one (a proxy on the way may strip it) the list blob's own
    // "Last-Modified"; without that either, the latest time an earlier answer of the
    // run stated (the manifest's), else the run's start on this computer's clock. Each
    // fallback is earlier than the list's read: a package replaced during the sync is
    // never taken under the entry read before it.
    QDateTime listReadTime(const QNetworkReply *reply) const;
    void onReadyRead(const QPointer<QNetworkReply> &reply);
    void onProgress(const QPointer<QNetworkReply> &reply, qlonglong received, qlonglong total);
    void onFinished(const QPointer<QNetworkReply> &reply);
    // What the answer of the current request comes to: the package or document taken
    // in, sent again, or the failure of its package, its list or the run. Called when
    // the answer has ended, or earlier for a page that is no content.
    void judgeAnswer(QNetworkReply *reply);
    void listArrived(int library);
    void packageArrived(int library, const QString &key);
    // Drops the key from its map with its failure reported, then goes on.
    void skipPackage(int library, const QString &key, const QString &failure);
    // A library's list that cannot be had (no usable address, no such blob, an address
    // whose access token ran out): that list's failure; the run goes on with the next
    // library.
    void listUnavailable(int library, const QString &failure);
    // Registers the packages of the library stored since the last registration, in one
    // write of its index; a package the user had under the same key goes only then.
    // Returns how many of them could not be recorded (each reported).
    int registerLanded(int library);
    // The user's own copies (LOCAL or NONE entries) of landed keys that lie elsewhere
    // than the landed copy: key -> that entry, read before the registration.
    QMap<QString, QString> replacedCopies(int library, const QMap<QString, QString> &landed) const;
    void removeReplacedCopy(int library, const QString &key, const QString &entry);
    // A failure of one package or list: logged, reported, and remembered so that the
    // run does not end as complete.
    void reportFailure(const QString &text);
    void processNext(int library);
    void finishSync();
    void endRunWithError(const QString &text);
    // A run ending now: the package whose request is in flight counts as failed.
    // Call before the reply is released.
    void noteCut();
    // The text that ends a run that did not complete: the headline and, when the run
    // reached any library, one line per library of what it brought in, what failed and
    // what it never reached. The lines are logged with every name. Call once the landed
    // packages are registered.
    QString endText(const QString &headline);
    // The run's outcome lines, every name, into the log.
    void logOutcome();
    // The keys each library still has to fetch.
    std::array<QStringList, SyncRunOutcome::Libraries> waitingKeys() const;
    bool manualMode(int library) const;
    // The text with the package the current request fetches, when it fetches one.
    QString namingPackage(const QString &text) const;
    // What a run given up after the no-progress wait reports while the network is
    // there: no answer within that wait, and what the request was for (the manifest,
    // which library's list, which package).
    QString noAnswerText() const;
    // What the request in flight is for: "library manifest", a library's list
    // ("FIXTURE list") or a package's key; empty when none is.
    QString waitedFor() const;
    // Gives up the list or package in flight as that item's failure and goes on with the
    // run; false (nothing done) for the manifest, or when as many items in a row were
    // given up before that the run is to end.
    bool giveUpItem(const QString &failure);
    void releaseReply();
    // The copies of the cloud lists a run works through; a run that ends before its lists
    // are through takes them with it.
    void dropListCopies();
    void resetRunFlags();
    void loadLocalLibrariesAfterFailure();
    void loadLibrary(int library);
    void reloadModel(int library);
    void restartSyncTimer();
    // A start or stop asked for: ends the run in flight (what landed is registered), drops
    // its reply and list addresses, and restarts the periodic timer.
    void restartRun(bool stopping);
    // A run asked for starts at once when the worker is idle; during a run it waits for
    // that run's end (so that the run the user sees under way is reported as it ended).
    void askRun(const AskedRun &asked);
    void beginRun(const AskedRun &run);
    void startQueuedRun();
    void setHasSynced(int library, bool value);
    void teardown();
    bool urlAllowed(const QUrl &url) const;
    QString packageUrl(int library, const QString &key, const QString &entry) const;
    QString landingPath(int library, const QString &key, const QString &entry) const;
    void updateDiffList(const QJsonObject &local, const QJsonObject &cloud, const QString &fileType);
    void updateAllCloudFiles(const QJsonObject &cloud, const QString &fileType);
    // The entries the library's local index holds: none when it is missing, nullopt
    // when it is there but cannot be read.
    std::optional<QMap<QString, QString>> knownEntries(int library) const;

    DownloaderTimings m_timings;
    CloudEndpoint m_endpoint;
    NetworkChecker *m_network = nullptr;
    GdtfLibraryLink *m_gdtf = nullptr;

    QThread *m_thread = nullptr;
    QNetworkAccessManager *m_networkManager = nullptr;
    QTimer *m_watchdog = nullptr;
    QTimer *m_syncTimer = nullptr;
    QTimer *m_retryTimer = nullptr;
    TransferRateWatch *m_pace = nullptr;
    QPointer<QNetworkReply> m_reply;
    QUrl m_requestUrl;
    int m_attempts = 0; // sends of the current request
    QByteArray m_buffer;
    std::unique_ptr<QSaveFile> m_packageFile;
    QCryptographicHash m_packageHash{QCryptographicHash::Md5};
    qint64 m_packageBytes = 0;
    bool m_answerJudged = false; // admitAnswer() has seen the current answer
    qint64 m_declaredBytes = -1; // its "Content-Length"; -1: none stated
    qint64 m_packageRoom = -1;   // what a package may take on its disk; -1: the disk cannot tell
    qint64 m_droppedBytes = 0;   // of an answer that is no content (an error page), read off
    Phase m_phase = Phase::None;
    int m_phaseLibrary = -1;
    QString m_phaseKey;
    QDateTime m_listReadAt; // the service's time of the list answer being taken in
    QDateTime m_runStartedAt;   // this computer's clock when the run asked for its manifest
    QDateTime m_serviceTimeSeen; // the latest service "Date" of a whole answer of the run; invalid: none

    bool m_stopRequested = false;
    AskedRun m_queued; // asked for during a run; a stop drops it
    std::atomic<bool> m_busy{false};
    bool m_singleListRun = false;
    std::array<std::atomic<bool>, 4> m_hasSynced{};
    Enums::CloudSyncMode m_fwSyncMode = Enums::CloudSyncMode::AUTO_DOWNLOAD_ALL;
    Enums::PfCloudSyncMode m_pfSyncMode = Enums::PfCloudSyncMode::AUTO_DOWNLOAD_ALL;
    std::array<LibraryState, 4> m_lib;
    CloudManifest::Values m_manifest;
    QString m_cloudLastModified;
    int m_addCount = 0;
    int m_failedInList = 0; // packages of the current list given up in this run
    int m_unservedInRow = 0; // package or list answers broken off, given up or refused as busy since the last whole one
    QStringList m_runFailures;
    SyncRunOutcome m_outcome;
    std::array<QMap<QString, QString>, 4> m_landed; // stored, not yet registered: key -> entry
    // Keys the cloud lists over a package the user has (LOCAL or NONE), from the last
    // merge: key -> the cloud's entry. The user's package stays until the cloud copy is in.
    std::array<QMap<QString, QString>, 4> m_replacing;
    QString m_mergeFailure; // what the last merge that failed reports, naming the file
    // The converted folders of the GDTF files the user imported, as the GDTF list found
    // them: no cloud file is unpacked over one of them.
    QSet<QString> m_importedGdtf;
    // Cloud GDTF files stored and recorded, but not shown: the user's import of the same
    // name is (counted as not brought in when registered).
    QSet<QString> m_gdtfKeptAsImported;

    mutable QMutex m_factsLock; // the manifest facts, the extra certificates and the free-space query
    QString m_cloudVersion;
    QString m_softwareDownloadUrl;
    QString m_softwareNotifyText;
    QList<QSslCertificate> m_extraCa;
    FreeSpace::Query m_freeSpace = &FreeSpace::systemAvailable;
    std::atomic<qint64> m_unstatedPackageCap{MaxUnstatedPackageBytes};
    std::atomic<bool> m_manifestParsed{false}; // set after the facts above are written
};
