#pragma once

#include <QList>
#include <QMutex>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "firmware/device/DeviceFactory.h"
#include "firmware/filehandler/MultiInOneSplit.h"
#include "utility/Enums.h"
#include "library/FirmwareSearchEngine.h"
#include "library/FolderReads.h"
#include "library/FixtureSearchEngine.h"
#include "library/FwToken.h"
#include "library/ImportFileFromLocal.h"
#include "library/PackageImportRun.h"
#include "library/Series.h"
#include "firmware/device/TovrekRDM.h"

#include <QFuture>
#include <QFutureSynchronizer>
#include <QFutureWatcher>
#include <QHash>
#include <QThreadPool>

#include <atomic>

#include "main/LibraryEnvironment.h"
#include "utility/StoppableFileCopy.h"

// The process-wide main controller of firmware updates (context property
// "Controller"). A widget only so that it can parent the folder dialogs of the
// export operations; it is never shown. This holds the administrator state and the
// QML-facing state of the firmware page, and carries the interface cable's device
// and DFU states to QML.
class BaseDevice;
class Communication;
class Downloader;
class DownloaderPrivate;
class FWFixtureModel;
class LibrarySnapshot;
class Locker;

class Controller : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString bootLoaderID READ bootLoaderID WRITE setBootModel NOTIFY bootloaderModelIdChanged)
    Q_PROPERTY(bool authenticate READ authenticate WRITE setAuthenticate NOTIFY authenticateChanged)
    Q_PROPERTY(QString authenticateLevel READ authenticateLevel WRITE setAuthenticateLevel NOTIFY authenticateLevelChanged)
    Q_PROPERTY(bool updateFWEnable READ updateFWEnable WRITE setUpdateFWEnable NOTIFY updateFWEnableChanged)
    Q_PROPERTY(QString timeStamp READ timeStamp WRITE setTimeStamp NOTIFY timeStampChanged)
    Q_PROPERTY(int fwFilesCount READ fwFilesCount NOTIFY fwFilesCountChanged)
    Q_PROPERTY(QString eraseTime READ eraseTime WRITE setEraseTime NOTIFY eraseTimeChanged)
    Q_PROPERTY(QString fractionTime READ fractionTime WRITE setFractionTime NOTIFY fractionTimeChanged)
    Q_PROPERTY(QString installationTime READ installationTime WRITE setInstallationTime NOTIFY installationTimeChanged)
    Q_PROPERTY(bool isOldToList READ isOldToList NOTIFY isOldToListChanged)
    Q_PROPERTY(bool downldUSBStickBtnAvailability MEMBER downldUSBStickBtnAvailability WRITE setDownldUSBStickBtnAvailability NOTIFY downldUSBStickBtnAvailabilityChanged)
    Q_PROPERTY(bool downldK7BtnAvailability MEMBER downldK7BtnAvailability WRITE setDownldK7BtnAvailability NOTIFY downldK7BtnAvailabilityChanged)
    Q_PROPERTY(bool bootModeSwtchAvailability MEMBER bootModeSwtchAvailability WRITE setBootModeSwtchAvailability NOTIFY bootModeSwtchAvailabilityChanged)
    Q_PROPERTY(int firmwareUploadedPercent READ firmwareUploadedPercent NOTIFY firmwareUploadedPercentValueChanged)
    Q_PROPERTY(int firmwareUploadTotalBlock READ firmwareUploadTotalBlock NOTIFY firmwareUploadTotalBlockValueChanged)
    Q_PROPERTY(int firmwareUploadCurntBlock READ firmwareUploadCurntBlock NOTIFY firmwareUploadCurntBlockValueChanged)
    Q_PROPERTY(FirmwareSearchEngine *searchObj READ searchObj CONSTANT)
    Q_PROPERTY(FixtureSearchEngine *fixSearchObj READ fixSearchObj CONSTANT)
    Q_PROPERTY(bool readMeLoading READ readMeLoading NOTIFY readMeLoadingChanged)
    Q_PROPERTY(bool gdtfExportRunning READ gdtfExportRunning NOTIFY gdtfExportRunningChanged)
public:
    // Created on the first call (thread-safe), destroyed by the exit handlers.
    // Needs the application object.
    static Controller *getInstance();
    ~Controller() override;

    QString bootLoaderID() const { return m_bootLoaderID; }
    void setBootModel(const QString &id);
    bool authenticate() const;
    void setAuthenticate(bool value);
    QString authenticateLevel() const { return m_authenticateLevel; }
    void setAuthenticateLevel(const QString &level);
    bool updateFWEnable() const { return m_updateFWEnable; }
    void setUpdateFWEnable(bool value);
    QString timeStamp() const;
    void setTimeStamp(const QString &value);
    int fwFilesCount() const { return m_fwFilesCount; }
    QString eraseTime() const;
    void setEraseTime(const QString &value);
    QString fractionTime() const;
    void setFractionTime(const QString &value);
    QString installationTime() const;
    void setInstallationTime(const QString &value);
    bool isOldToList() const { return m_isOldToList; }
    int firmwareUploadedPercent() const { return m_firmwareUploadedPercent; }
    int firmwareUploadTotalBlock() const { return m_firmwareUploadTotalBlock; }
    int firmwareUploadCurntBlock() const { return m_firmwareUploadCurntBlock; }

    bool downldUSBStickBtnAvailability = false;
    bool downldK7BtnAvailability = false;
    bool bootModeSwtchAvailability = false;
    // Writes from QML store the value and always announce it.
    void setDownldUSBStickBtnAvailability(bool value);
    void setDownldK7BtnAvailability(bool value);
    void setBootModeSwtchAvailability(bool value);

public slots:
    // The cable's device status (CommunicationThread::connectionStatus numbers):
    // relayed to QML first, then handled here.
    void sendStatus(int status);
    // The cable's DFU status (9 application mode, 10 DFU mode), relayed unchanged.
    void sendDFUStatus(int status);
    // True before an interface-cable firmware update, false when it ends.
    void holdDFUThread(int status);

public:
    // ---- firmware library state ---------------------------------------------------
    // The firmware library tree as the library handler last announced it. The
    // handler's announcements reach these slots through automatic connections, so the
    // list and the count change only on the GUI thread.
    // While a search is active: the search result.
    QList<Series> seriesList() const;
    // The fixture-file library tree, or its search result while a search is active.
    QList<Series> fixtureSeriesList() const;
    FirmwareSearchEngine *searchObj() { return &m_searchObj; }
    FixtureSearchEngine *fixSearchObj() { return &m_fixSearchObj; }
    // A copy of the index's "firmwarefiles" object (key -> entry text).
    Q_INVOKABLE QVariantMap getFwListMap() const;
    // Reloads the firmware list map from the index.
    Q_INVOKABLE void loadMapCloud();
    // Recounts the versions of the tree into fwFilesCount.
    void setFwFilesCount();
    // Removes one package of the firmware list map from the local library.
    Q_INVOKABLE void removeFromLocal(const QString &key);
    FWFixtureModel *fixtureModel() const;
    // Reads the selected package's descriptor (filePath relative to its library
    // folder) into the fixture model's manufacturer and boot mode.
    Q_INVOKABLE void readXmlFileAndSetFirmwareBtnAvailability(const QString &filePath, Enums::FileSource fileSource);
    ImportFileFromLocal *importer() const { return m_importer; }
    // isOldToList = whether filename + ".TovrekFirmware" is a key of the map; always
    // announced.
    Q_INVOKABLE void setOldToListFlag(const QString &filename);
    // Imports one package file the user picked (URL or path). The package is read and
    // placed on a worker: a failure is told by importFailed when it has ended, success
    // by the list that selects the package. Refused (importFailed) while an import runs.
    Q_INVOKABLE void importFile(const QString &filePath);
    // The page's OK to "already exists" for key: the remembered pick replaces the
    // present package and its entry (also an entry of a package only listed in the
    // cloud, or downloaded and deleted). A local package goes only by being replaced,
    // so a pick that cannot be imported leaves it and its entry as they were. Refused
    // as importFile, and (importFailed) when the key's package has been downloaded.
    Q_INVOKABLE void replaceWithImport(const QString &key);
    Q_INVOKABLE QString getLastImportFilePath() const;
    Q_INVOKABLE void clearLastImportFilePath();
    // Deletes an earlier export target before the page exports again; only a file
    // inside the folder the user chose for an export.
    Q_INVOKABLE void removeExistingFile(const QString &file);
    Q_INVOKABLE void refreshListView();

public slots:
    void onFixtureInfoUpdated(QList<Series> list);
    void onFwFileSourceUpdated(FwToken token);
    void onTFixtureInfoUpdated(QList<Series> list);
    // An imported package's entry, handed to the firmware library. A replacement
    // rewrites a present entry whole, with the new package's details.
    void addToLocal(QString key, FwToken value);
    // The fixture model last created; a destroyed model reads as none.
    void fixtureModelObjectReceived(FWFixtureModel *model);

signals:
    void firmwareListUpdated();
    void tfixtureListUpdated();
    // The firmware page selects this series, fixture and version.
    void triggerFwIndex(int sIndex, int fIndex, int vIndex);
    void fwFileSourceUpdated(QString series, QString fixture, QString version, Enums::FileSource src);
    void importFailed();
    void fileAlreadyExist(QString newFilename, Enums::FileSource fileSource = Enums::NONE);
    // ---- end of firmware library state ------------------------------------------------

signals:
    void deviceStatus(int status);
    void dfuStatus(int status);
    // A cable upload the user cancelled has ended: how far its data got (progress
    // units sent, of the total) before it stopped.
    void uploadCancelled(int sent, int total);
    void cloudSyncChanged();
    // Snapshot progress: count runs from 0 to total within one step; count equal to
    // total ends the step.
    void syncStatus(QString type, int count, int total);
    void error(QString errorString);

    void bootloaderModelIdChanged(QString id);
    void authenticateChanged(bool value);
    void authenticateLevelChanged(QString level);
    void updateFWEnableChanged(bool value);
    void timeStampChanged(QString value);
    void fwFilesCountChanged();
    void eraseTimeChanged(QString value);
    void fractionTimeChanged(QString value);
    void installationTimeChanged(QString value);
    void isOldToListChanged();
    void downldUSBStickBtnAvailabilityChanged(bool value);
    void downldK7BtnAvailabilityChanged(bool value);
    void bootModeSwtchAvailabilityChanged(bool value);
    void firmwareUploadedPercentValueChanged();
    void firmwareUploadTotalBlockValueChanged();
    void firmwareUploadCurntBlockValueChanged();

public:
    // The cloud download object, published to QML as "syncWithCloud"; null until the
    // program's composition hands it in.
    Downloader *downloader() const { return m_downloader.load(); }
    // Takes the program's cloud download object (as a child); its worker answers the
    // snapshot tasks' sync questions and relinks the GDTF library after an import.
    void setDownloader(Downloader *downloader);

    // --- Cable road: stop flag, device factory, current device
    // Unpacks a package into a folder and lists its firmware files (absolute paths,
    // in the descriptor's order); none when the package cannot be read. Called on a
    // pool thread: it shares nothing with the GUI thread's objects.
    using PackageExtractor =
        std::function<std::optional<QStringList>(const QString &packagePath, const QString &folder)>;
    // Tests: a controller whose factory makes their own device families, over their
    // own cable (null: the process-wide one) and package extraction.
    explicit Controller(QList<DeviceFactory::Row> deviceRows, Communication *cable = nullptr,
                        PackageExtractor extractor = {});
    void setPackageExtractor(PackageExtractor extractor) { m_extractFiles = std::move(extractor); }
    std::shared_ptr<BaseDevice> currentDevice() const { return m_device; }
    QStringList firmwareFiles() const { return m_firmwareFiles; }
    bool isCableUploadRunning() const { return m_road != CableRoad::Idle; }
    // Whether closing the program now would cut a firmware upload short: the cable
    // road is not idle, or an upload over RDM has its package being read or a worker
    // that was not let go (from its discovery to the page's stop after its report).
    Q_INVOKABLE bool firmwareUploadRunning() const
    {
        return isCableUploadRunning() || m_rdmWorker != nullptr || rdmPackageBeingRead();
    }

    // The firmware page's cable road. A second update while one runs is refused; one
    // asked for while a cancelled upload is still ending starts after its end.
    // True when the update was taken (started, handed to the RDM road or waiting for
    // the cancelled one); a refusal has reported its status where it has one. The
    // package is unpacked on a worker: what it holds is refused, with its status,
    // when the unpacking has ended.
    Q_INVOKABLE bool updateFirmware(QString deviceType, QString filePath, Enums::FileSource fileSource,
                                    bool isArtNetUpdate = false);
signals:
    // The cable road has taken its package: unpacked, its files checked (and split),
    // the device being readied. A boot-mode update asks the user to put the fixture in
    // boot mode only after this: never for a package that is then refused.
    void cablePackageTaken();

public:
    Q_INVOKABLE void setBootMode(int value);
    // False when no boot-mode upload is prepared (nothing is sent then). Asked for
    // before the device is ready, the data follows the boot-mode set-up.
    Q_INVOKABLE bool bootModeUpdateFirmware();
    // Cancels a cable upload, and an update waiting for a cancelled one to end.
    Q_INVOKABLE void deleteDevice();
    Q_INVOKABLE void setAlternateSettings(int value);
    // Splits a file holding several fixtures' firmware at its "LightingDesigner"
    // markers into parts named after it ("X.REZ" -> "X-0.REZ", ...); empty on failure.
    // Runs where it is called; the update road runs it on a worker.
    Q_INVOKABLE QStringList reparseMultiInOneFile(QString file);
    // The parts of a multi-fixture file already in memory: from each
    // "LightingDesigner" marker to the next (the last to the end); bytes before the
    // first marker belong to none. None for a file of more than kMaxMultiInOneParts
    // markers: a file carries a few fixtures' firmware, and each part becomes a file
    // of the package's folder.
    static constexpr int kMaxMultiInOneParts = MultiInOneSplit::kMaxParts;
    static QList<QByteArray> multiInOneParts(const QByteArray &bytes);
    // The split the update road runs on a worker (file, stop flag -> part paths);
    // tests hand in one that shows what the GUI thread does meanwhile.
    using MultiInOneSplitter = std::function<QStringList(const QString &file, const std::atomic<bool> &stop)>;
    void setMultiInOneSplitter(MultiInOneSplitter splitter) { m_splitMultiInOne = std::move(splitter); }
    // 0 for a total of 0 or less; 64-bit; 0 to 100.
    static int uploadPercent(qint64 total, qint64 current);

public slots:
    void calculateUploadFirmwrPercent(long total, long current);
    void onDevInitialized();
    void onUploadEnded(int outcome);
    void deleteREZFiles();

public:
    Locker *locker() const { return m_locker; }
    DeviceFactory *deviceFactory() const { return m_deviceFactory; }
    // Raises the stop flag, then lets the device go (its worker joined), then the
    // factory, then the Locker. Runs when the application object goes, and at the
    // latest on destruction; idempotent.
    void releaseCableRoad();

private:
    // Written once on the GUI thread, read by the snapshot tasks on pool threads.
    std::atomic<Downloader *> m_downloader{nullptr};
    DownloaderPrivate *syncWorker() const;
    Controller();

    // --- Cable road state
    // Unpacking: the package is being unpacked on a worker; Splitting: a multi-fixture
    // file is being split on a worker. In both nothing touched the cable or the
    // presence poll yet; a cancel then waits (Cancelling) for the worker to end and
    // removes the files it made.
    enum class CableRoad { Idle, Unpacking, Splitting, Preparing, Uploading, Cancelling };
    // What the road checks once its package is unpacked.
    struct UnpackingPackage
    {
        QString deviceType;
        QString packagePath;
        QString folder;
    };
    struct PendingUpdate
    {
        QString deviceType;
        QString filePath;
        Enums::FileSource fileSource = Enums::NONE;
    };
    bool selectDevice(const QString &deviceType);
    void endUploadRoad();
    // The road's step after the file list is known: pause the poll and ready the device.
    bool prepareUpload(const QStringList &files);
    void onPackageUnpacked();
    // The unpacked files the road may upload and then delete: inside the package's
    // folder, neither the package nor its descriptor; none when any listed file is not.
    static std::optional<QStringList> uploadableFiles(const QStringList &files, const UnpackingPackage &package);
    void onMultiInOneSplit();
    void startPendingUpdate();
    // Removes files the road made (unpacked or split) once it is done with them. The
    // page's package reads unpack a package into the same folder, into the same files:
    // a file an export list or the notes of the page hold, or one in the folder of a
    // page read under way (which may be about to list it), is left as the page's reads
    // leave theirs.
    void removeRoadFiles(const QStringList &files);

    Communication *m_cable = nullptr;
    PackageExtractor m_extractFiles;
    CableRoad m_road = CableRoad::Idle;
    // A failure the cable reported during the upload: the family goes on, and the
    // road reports "failed" once, when the family has ended.
    bool m_uploadFailureSeen = false;
    // The user confirmed boot mode before the device was ready.
    bool m_bootDataAsked = false;
    std::optional<PendingUpdate> m_pendingUpdate;
    QFutureWatcher<std::optional<QStringList>> *m_unpackWatcher = nullptr;
    // Set while an unpacking runs whose end the road has not taken yet.
    std::optional<UnpackingPackage> m_unpacking;
    MultiInOneSplitter m_splitMultiInOne;
    QFutureWatcher<QStringList> *m_splitWatcher = nullptr;
    // Raised by a cancel and by the program's end: the split ends at its next piece.
    std::atomic<bool> m_splitStop{false};
    std::shared_ptr<BaseDevice> m_device;
    DeviceFactory *m_deviceFactory = nullptr;
    Locker *m_locker = nullptr;
    QStringList m_firmwareFiles;
    QStringList m_bankFiles;
    QStringList m_k7Files;
    QStringList m_readMeFiles;
    QString m_readMeText;
    bool m_bootMode = false;
    QString m_exportPath;
    // --- end of cable road state

    int m_fwFilesCount = 0;
    bool m_authenticate = false;
    QString m_authenticateLevel;
    bool m_updateFWEnable = false;
    QString m_bootLoaderID;
    bool m_isOldToList = false;
    QString m_timeStamp;
    QString m_eraseTime = QStringLiteral("0");
    QString m_fractionTime = QStringLiteral("0");
    QString m_installationTime = QStringLiteral("0");
    int m_firmwareUploadedPercent = 0;
    int m_firmwareUploadTotalBlock = 0;
    int m_firmwareUploadCurntBlock = 0;

    // Firmware library state (GUI thread).
    QList<Series> m_seriesList;
    QList<Series> m_fixtureSeriesList;
    FirmwareSearchEngine m_searchObj;
    FixtureSearchEngine m_fixSearchObj;
    mutable QMutex m_fwListMapLock;  // leaf lock: the map is also read by the cloud worker
    QVariantMap m_fwListMap;
    // Starts the import of a picked package on the worker; importFailed unless it ends
    // in place with its entry written.
    void importPicked(const QString &path, bool replacing);
    QString m_lastImportFilePath;
    bool m_importReplaces = false;
    bool m_importEntryWritten = false;
    // The package the user has just imported: the announcement that lists it selects
    // it, once; every other announcement refreshes the lists.
    QString m_importToSelect;
    QString m_oldToListName;
    // Guards the two series lists and the count: announcements made on other threads
    // are moved to the GUI thread, but the copies may be read from anywhere.
    mutable QMutex m_seriesLock;
    // Carries a slot called directly from another thread (a pool task, the cloud
    // worker) over to the GUI thread, where the pages read these members and hear the
    // signals: true when it did, and the caller returns.
    template <typename Arg, typename Value>
    bool queuedToGuiThread(void (Controller::*slot)(Arg), const Value &value);
    // Takes a tree a library handler announced, for its list and its search.
    void storeTree(QList<Series> &tree, SeriesSearchEngine &search, const QList<Series> &list);
    QPointer<FWFixtureModel> m_fixtureModelObj;
    ImportFileFromLocal *m_importer = nullptr;

    // ---- package import on a worker -------------------------------------------------
    // Reading a picked package and copying it into the library take as long as the
    // package is large: they run on the import's worker, the window stays live. The
    // entry is written and the import settled on the GUI thread when they have ended.
public:
    // Reads a picked package and puts it in place in the library (path -> what it
    // placed); runs on the import's worker. Tests hand in one that shows what the GUI
    // thread does meanwhile.
    using PackagePlacer = PackageImportRun::Placer;
    void setPackagePlacer(PackagePlacer placer) { m_importRun->setPlacer(std::move(placer)); }
    // From the start of an import until its outcome was told (its entry written, or
    // importFailed). A pick or a replacement asked for meanwhile is refused.
    bool packageImportRunning() const { return m_importRun->running(); }
    // Waits for a running import's worker and settles the import here, without the
    // event loop (the program's end).
    void finishPackageImport() { m_importRun->finish(); }
private:
    // True (and importFailed) when an import runs: the pick is refused.
    bool refusedWhileImporting(const QString &path);
    // The worker has ended: the entry of what it placed is written, then the import is
    // kept or taken back out; true when imported.
    bool settleImport(ImportFileFromLocal::Placement &placement);
    PackageImportRun *m_importRun = nullptr;
    // ---- end of package import on a worker ------------------------------------------

    // ---- firmware upload over RDM ------------------------------------------------
public:
    // Tests: the worker's link and its waits.
    void setRdmUploadSeams(std::optional<TovrekRDM::Link> link, const RDM_FirmwareUploadTimings &timings);
    // Unpacks a package (absolute path) beside itself, reads its descriptor once and
    // collects its details and image (up to 16 MB): what the worker of an upload over
    // RDM takes. None when the package is refused; the log says why. Shares nothing
    // with the GUI thread's objects.
    static std::optional<Firmware_Upload_Info> readRdmPackage(const QString &packagePath);
    using RdmPackageReader = std::function<std::optional<Firmware_Upload_Info>(const QString &packagePath)>;
    // Tests: a reading that shows what the GUI thread does meanwhile.
    void setRdmPackageReader(RdmPackageReader reader) { m_readRdmPackage = std::move(reader); }
    // The upload over RDM of a package (absolute path). The package is read on a worker
    // (above); true when the request was taken (false for an empty path). A package
    // refused then is reported as status 7 and starts no worker; a stop the page sends
    // meanwhile ("ABORT OR STOP") starts none either. A later request supersedes an
    // earlier one still being read.
    Q_INVOKABLE bool updateFirmwareToTovrekRDMDevice(const QString &filePath, bool isArtNetUpdate);
    // From a request until its package was read, unless the page stopped it.
    bool rdmPackageBeingRead() const { return m_rdmReadArtNet.has_value(); }
    Q_INVOKABLE void send_Message(const QString &msg);
    TovrekRDM *rdmWorker() const { return m_rdmWorker; }
    // Waits until a worker let go by "ABORT OR STOP" has ended.
    bool waitForRdmWorkerRetired(int ms);
public slots:
    void receiveMessageFromTovrekRDM(const QString &title, const QString &msg, const QString &msg1 = QString(),
                                     int prog = 0);
signals:
    void displayTovrekRDMFwUpldDialog(QString title, QString msg, QString msg1, int prog);
private:
    // Stops the worker at once and lets it end on the retiring thread, off the GUI
    // thread.
    void retireRdmWorker();
    // What a worker sends: the current one's reaches the page; of a stopped one only
    // its last words (see there).
    void onRdmWorkerMessage(quint64 serial, const QString &title, const QString &msg, const QString &msg1, int prog);
    // The package of the latest request has been read: its worker starts, or its
    // refusal is reported.
    void onRdmPackageRead();
    TovrekRDM *m_rdmWorker = nullptr;
    quint64 m_rdmWorkerSerial = 0; // counts the workers made; the last one's number
    // Workers let go end here one after another; the last one's end is m_rdmRetired.
    // A new worker starts once every earlier one has ended (they share the link).
    QThreadPool m_rdmRetirePool;
    QFuture<void> m_rdmRetired;
    std::optional<TovrekRDM::Link> m_rdmLink;
    RDM_FirmwareUploadTimings m_rdmTimings;
    RdmPackageReader m_readRdmPackage = &Controller::readRdmPackage;
    // One reading at a time, in the order asked: two never unpack into one folder at
    // once. The watcher follows the latest.
    QThreadPool m_rdmReadPool;
    QFutureWatcher<std::optional<Firmware_Upload_Info>> *m_rdmReadWatcher = nullptr;
    // The link of the request whose package is being read; none once the page stopped it.
    std::optional<bool> m_rdmReadArtNet;
    // ---- end of firmware upload over RDM -----------------------------------------

    // ---- package export and release notes ------------------------------------------
public:
    // The lists the page's package reads take out of a package: its "FirmwareFile",
    // "BankFile", "K7FWFile" or "SupportFile" files.
    enum class PackageList { Firmware, Bank, K7, ReadMe };
    // Unpacks a package (absolute path) into a folder and lists its files of that kind
    // as absolute paths; none when it cannot be unpacked. An importer of its own: it
    // shares nothing with the GUI thread's objects.
    static QStringList extractPackageList(PackageList list, const QString &packagePath, const QString &folder);
    // As extractPackageList; `refusal`, when given, is set to why the package could not be
    // read, and left empty when it was read (with or without files of that kind).
    static QStringList readPackageList(PackageList list, const QString &packagePath, const QString &folder,
                                       QString *refusal);
    using PackageListExtractor =
        std::function<QStringList(PackageList list, const QString &packagePath, const QString &folder)>;
    // Tests: an extraction that shows what the GUI thread does meanwhile. One that tells
    // no refusal reads every package as readable; extractPackageList restores the own.
    void setPackageListExtractor(PackageListExtractor extractor);
    // A package may unpack to gigabytes: the export lists and the release notes of a
    // package are read on the page's package worker, one package at a time, and handed
    // back here. Only the latest request of each kind is answered: an answer overtaken
    // by a later request is dropped, and a read overtaken before it began never unpacks.
    //
    // Each unpacks the package (relative path in its library folder) beside itself and
    // answers with exportFilesExtracted: its files of that kind as absolute paths, none
    // when the path is refused or the package cannot be unpacked. The list is also kept
    // in its member list (the firmware files apart from the cable road's own).
    Q_INVOKABLE void extractToMU3(const QString &filePath, Enums::FileSource fileSource);
    Q_INVOKABLE void extractBankFile(const QString &filePath, Enums::FileSource fileSource);
    Q_INVOKABLE void extractK7FWFile(const QString &filePath, Enums::FileSource fileSource);
    // The user has given up waiting for the latest of these: it is answered no more,
    // and a read of it that has not begun never unpacks.
    Q_INVOKABLE void dropExportList();
    QStringList exportFirmwareFiles() const { return m_exportFirmwareFiles; }
    QStringList bankFiles() const { return m_bankFiles; }
    QStringList k7Files() const { return m_k7Files; }
    // The export target in the folder the user chose on the page (a path or a file
    // URL): the folder alone for a zip bank, else the folder + "/" + the file's name;
    // empty when no folder was chosen. Later deletions stay inside that folder.
    Q_INVOKABLE QString setExportFilePath(const QString &fileName, const QString &fileType, const QString &folder);
    // Where the export's folder dialog opens, as a file URL: the folder chosen last
    // while it is still there, else the user's documents folder, made when missing
    // (a dialog given a missing folder opens in the process's working folder).
    Q_INVOKABLE QString exportStartFolder() const;
    Q_INVOKABLE QString checkIfBankorZipFile(const QString &fileName);
    // Copy the package (or the extracted firmware file, or unpack the zip bank into the
    // chosen folder) to the chosen target. Each returns at once: the copy, with its look
    // for an existing target, runs on the export worker, and its outcome comes back as one
    // signal on the GUI thread: tfwCopied or mu3Copied, fileAlreadyExist, or copyFailed
    // (after error with the reason when a bank archive is refused). An existing target is
    // reported unless `replace`; then it is replaced only once the new copy is whole, and
    // a failed copy leaves it as it was.
    Q_INVOKABLE void copyTFW(const QString &firmwareFile, const QString &newFileName, Enums::FileSource fileSource,
                             bool replace = false);
    Q_INVOKABLE void copyMU3(const QString &firmwareFile, const QString &newFileName, bool replace = false);
    Q_INVOKABLE void copyZIP(const QString &sourceZipFile, const QString &selectedFolderPath, bool alreadyExist = false);
    Q_INVOKABLE QStringList getFolderContents(const QString &folderPath);
    Q_INVOKABLE bool checkIfDownloadFileAlreadyExist(const QString &sourceFile, const QString &destinationFile);
    Q_INVOKABLE bool checkIfDownloadZipFileAlreadyExist(const QString &sourceFile, const QString &destinationFolder);
    // Runs the body below on the global thread pool and returns at once.
    Q_INVOKABLE void downloadFirmwareFileToDestination(const QString &destinationFolder, Enums::FileSource fileSource,
                                                       const QString &file, const QString &tag,
                                                       const QString &attribute);
    void downloadFirmwareFileToDestinationThread(QString destinationFolder, Enums::FileSource fileSource, QString file,
                                                 QString tag, QString attribute);
    Q_INVOKABLE void forceDownloadFiles(const QString &sourceFile, const QString &destinationFile);
    void forceDownloadFilesThread(QString sourceFile, QString destinationFile);
    // Answers with setReadMe: at once for a package not stored locally (and a path the
    // resolver refuses); otherwise once the package was unpacked and its notes read on
    // the package worker (isAbsPath: the notes file itself is read there), with
    // readMeLoading true meanwhile. The details read from the package's descriptor
    // (devIdChanged, the boot loader model) come with the answer.
    Q_INVOKABLE void showReadMe(const QString &filePath, Enums::FileSource fileSource = Enums::CLOUD,
                                bool isAbsPath = false);
    // Reads a fixture file's notes file (capped) and answers at once; it overtakes a
    // package read still under way.
    Q_INVOKABLE void showFixReadMe(const QString &filePath, Enums::FileSource fileSource);
    // From a showReadMe whose answer comes from the worker until that answer, or a later
    // request's, has been given.
    bool readMeLoading() const { return m_readMeLoading; }
    QString readMeText() const { return m_readMeText; }
    QString exportPath() const { return m_exportPath; }
    // Waits (without the event loop) until no package read of the page runs: the
    // program's end, a confirmed close. True when none runs.
    bool waitForPackageReads(int ms) { return m_packageReadPool.waitForDone(ms); }
    // Waits for the pool tasks of exports started here (tests and shut-down).
    bool waitForExportTasks(int ms);
    // Stops, as failed, every copy into a folder the user chose that the exports
    // started here are writing (a firmware file, a GDTF file of the export of all, a
    // library snapshot), removing what each had written, and ends an export of all GDTF
    // files before its next file: the process ends right after a close whose wait is
    // over. Returns how many copies were being written. Any thread; an export started
    // later copies again.
    int stopExportCopies();
    // A test's seam: called on the copying thread after each chunk those copies write.
    void setExportChunkWritten(StoppableFileCopy::ChunkWritten chunkWritten);
public slots:
    void forceDownloadFilesCreateThread(QString sourceFile, QString destinationFile);
signals:
    void tfwCopied();
    void mu3Copied();
    void copyFailed();
    void downloadFileAlreadyExist(QString sourceFile, QString destinationFile);
    void downloadFileSucess();
    void downloadFileFail();
    void emitForceCopy(QString sourceFile, QString destinationFile);
    void setReadMe(QString readMe, bool isMarkDownFormat);
    void readMeLoadingChanged();
    // The answer to the latest extractToMU3, extractBankFile or extractK7FWFile.
    void exportFilesExtracted(QStringList files);
    void refreshView();
    void devIdChanged(QString id);
private:
    // Reads the list of that kind out of the package of a library path on the package
    // worker; a refused path is answered at once, with none.
    void extractForExport(const QString &filePath, Enums::FileSource fileSource, PackageList list);
    // What a read of release notes found, handed from the worker to the GUI thread.
    struct ReadMe
    {
        QStringList files;
        QString text;  // as the files hold it
        QString shown; // as the page shows it (Markdown brought to one dialect)
        bool markdown = false;
        bool fromPackage = false; // the package was unpacked: the details below are its
        bool firstUnpack = false;
        bool missing = false;     // the package is listed but not on disk
        QString refusal;          // why the package on disk could not be read; empty when it was
        QString deviceModelId;
        QString bootLoaderModelId;
    };
    // Runs on the package worker: shares nothing with the GUI thread's objects.
    using RefusingPackageListExtractor = std::function<QStringList(
        PackageList list, const QString &packagePath, const QString &folder, QString *refusal)>;
    static ReadMe readReleaseNotes(const RefusingPackageListExtractor &extract, const QString &package,
                                   const QString &notesFile);
    void presentReadMe(const ReadMe &readMe, const QString &package);
    void setReadMeLoading(bool loading);
    RefusingPackageListExtractor m_extractPackageList = &Controller::readPackageList;
    // The package whose release notes last told it could not be read: nothing of it is
    // offered for export, whatever an earlier unpacking left beside it.
    QString m_unreadablePackage;
    // The numbers of the latest requests; the worker reads them too, to skip a read that
    // was overtaken before it began.
    std::shared_ptr<std::atomic<quint64>> m_readMeRequest = std::make_shared<std::atomic<quint64>>(0);
    std::shared_ptr<std::atomic<quint64>> m_exportListRequest = std::make_shared<std::atomic<quint64>>(0);
    bool m_readMeLoading = false;
    // One package read at a time: two never unpack into one folder at once. Waited for
    // before this object goes.
    QThreadPool m_packageReadPool;
    // The package folders of the page's reads whose answers have not come back yet, and
    // the deletes held until the last read of their folder has ended.
    FolderReads m_folderReads;
    QString beginPackageRead(const QString &package);
    void endPackageRead(const QString &folder);
    QStringList m_exportFirmwareFiles;
    // The package file of a library path "/" + series + "/" + fixture + "/" + version
    // + "/" + key, inside its library folder; empty when refused.
    static QString packageFile(const QString &filePath, Enums::FileSource fileSource);
    bool archiveExtracted(const QString &archive, const QString &folder);
    // What one copy of the export menu came to, handed from the export worker to the
    // GUI thread.
    struct CopyOutcome
    {
        enum class Kind { TfwCopied, Mu3Copied, AlreadyThere, Failed };
        CopyOutcome(Kind k, QString there = QString(), QString why = QString())
            : kind(k), existing(std::move(there)), refusal(std::move(why))
        {
        }
        Kind kind;
        QString existing; // the target found there (AlreadyThere)
        QString refusal;  // why a bank archive was not unpacked (Failed), for the user
    };
    // The bodies of copyTFW, copyMU3 and copyZIP, run on the export worker: they share
    // nothing with the GUI thread's objects but the copies a close may stop.
    CopyOutcome copyPackage(const QString &firmwareFile, const QString &newFileName, Enums::FileSource fileSource,
                            bool replace);
    CopyOutcome copyFirmwareFile(const QString &firmwareFile, const QString &newFileName, bool replace);
    static CopyOutcome unpackZipBank(const QString &sourceZipFile, const QString &selectedFolderPath,
                                     bool alreadyExist);
    void runCopy(std::function<CopyOutcome()> copy);
    void tellCopyOutcome(const CopyOutcome &outcome);
    // Runs an export on the global thread pool, waited for with the others.
    void startExportTask(std::function<void()> task);
    // Runs work with a copy that stopExportCopies can stop, known to it while work
    // runs. stopsSeen (an exportStops() of the export's start; negative: none): false
    // without running work when a stop came since. Any thread.
    bool withExportCopy(const std::function<bool(StoppableFileCopy &)> &work, qint64 stopsSeen = -1);
    // PackageExport::copyDurably with such a copy; madeFolder: a folder the export made
    // for the target, which a stop removes when empty.
    bool copyForExport(const QString &source, const QString &target, const QString &madeFolder = QString(),
                       qint64 stopsSeen = -1);
    // How many times stopExportCopies has run.
    qint64 exportStops();
    QMutex m_exportCopiesLock; // a leaf lock, around the three members below
    QList<std::shared_ptr<StoppableFileCopy>> m_exportCopies;
    qint64 m_exportStops = 0;
    StoppableFileCopy::ChunkWritten m_exportChunkWritten;
    void setAvailability(bool usbStick, bool k7, bool bootSwitch);
    // The folder the user last chose in the export dialog (empty until then).
    QString m_chosenExportFolder;
    QFutureSynchronizer<void> m_exportTasks;
    // ---- end of package export and release notes ----------------------------------

    // ---- library snapshot and bulk exports --------------------------------------------
public:
    Q_INVOKABLE void exportAll(const QString &destinationPath);
    Q_INVOKABLE void importAll(const QString &importFilePath);
    // The bodies of the two tasks; also callable directly (they block).
    Q_INVOKABLE void exportSnapShot(const QString &destinationPath);
    Q_INVOKABLE void importSnapShot(const QString &sourcePath);
    Q_INVOKABLE bool copyFilteredFiles(const QString &sourceRoot, const QString &destFolder,
                                       const QStringList &fileType, const QString &syncProgressMsg);
    Q_INVOKABLE void exportGDTFAll(const QString &destinationPath);
    // From the start of an export of all GDTF files until its allFilesExported; kept on
    // the GUI thread, so it reads false in a handler of allFilesExported.
    bool gdtfExportRunning() const { return m_gdtfExportRunning; }
    Q_INVOKABLE QString getDefaultPath();
    Q_INVOKABLE void updateLastCloudSync(const QString &timestamp);
    Q_INVOKABLE void reparseAll();
    // "Reading the library": the progress text of the reread that ends an import.
    static inline const QString ReadingLibraryText = QStringLiteral("Reading the library");
    // Tests: what the snapshot tasks ask of the rest of the program.
    void setLibraryEnvironment(const LibraryEnvironment &environment);
    // Also asked by the window before it closes: closing ends such a task unfinished.
    Q_INVOKABLE bool isSnapshotTaskRunning() const { return m_snapshotBusy.load(); }
    // Whether an administration page's cloud upload or delete is under way (in any
    // page's handler). The close lets it finish for a bounded wait after the window has
    // gone; cut off then, it would be told only in the log, so the window asks first.
    // GUI thread only.
    static bool cloudAdminWorkBusy();
    Q_INVOKABLE bool cloudAdminWorkRunning() const { return cloudAdminWorkBusy(); }
    // Waits for the snapshot and GDTF export tasks started here.
    bool waitForSnapshotTasks(int ms);
signals:
    void filesExportedMessage(int percent, QString message);
    // The end of an export of all GDTF files; exported is false when it failed in any
    // part (its own `error` says how), so that its outcome is not taken from whatever
    // else the controller reports meanwhile.
    void allFilesExported(bool exported);
    void gdtfExportRunningChanged();
private:
    LibraryEnvironment libraryEnvironment();
    // Takes the one snapshot slot for the snapshot file at path; false (and an error)
    // when the path is empty, a task holds the slot or the cloud sync runs (imports
    // only).
    bool beginSnapshotTask(const QString &path, bool import);
    // A snapshot whose progress reaches the pages as syncStatus.
    LibrarySnapshot reportingSnapshot();
    // Runs a snapshot body on the global thread pool as one of the snapshot tasks.
    void runSnapshotTask(void (Controller::*body)(const QString &), const QString &path);
    // Rereads the four libraries; finished runs on the GUI thread once the GDTF library,
    // which reads its files later, has read them.
    void reparseLibraries(const std::function<void()> &finished);
    // True when every GDTF file was exported.
    bool exportGdtfBody(QString destinationPath);
    LibraryEnvironment m_libraryEnvironment;
    std::atomic<bool> m_snapshotBusy{false};
    QFutureSynchronizer<void> m_snapshotTasks;
    QFutureWatcher<bool> *m_gdtfExportWatcher = nullptr;
    bool m_gdtfExportRunning = false;
    void setGdtfExportRunning(bool running);
    // ---- end of library snapshot and bulk exports ---------------------------------
};
