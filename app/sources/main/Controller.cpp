#include "main/Controller.h"
#include "cloud/CloudAdminHandler.h"
#include "library/models/FirmwareListSources.h"

#include <QCoreApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QPointer>
#include <QSaveFile>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextDocument>
#include <QSettings>
#include <QUrl>
#include <QDateTime>
#include <QDeadlineTimer>

#include <algorithm>
#include <climits>

#include "LogMacros.h"
#include "gdtf/GdtfLibrary.h"
#include "communication/Communication.h"
#include "communication/DfuModel.h"
#include "firmware/device/BaseDevice.h"
#include "firmware/device/Locker.h"
#include "firmware/filehandler/TovrekFileHandler.h"
#include "library/LibraryIndexFile.h"
#include "library/models/FWFixtureModel.h"
#include "platform/ProgramDataPath.h"
#include "cloud/Downloader.h"
#include "utility/FileLoader.h"
#include "utility/DocumentsFolder.h"
#include "utility/FileUrl.h"
#include "utility/FolderCompressor.h"
#include "main/PackageExport.h"
#include "main/LibrarySnapshot.h"
#include "platform/StorageVolumes.h"
#include "communication/NetworkChecker.h"
#include "cloud/DownloaderPrivate.h"
#include "gdtf/GdtfLibraryLink.h"
#include "utility/QVSettings.h"
#include "library/FwFilehandler.h"
#include "library/ImportFileFromLocal.h"
#include "library/ParseXML.h"
#include "utility/SaveFileCommit.h"
#include "utility/PathLinks.h"
#include "utility/LibraryPaths.h"
#include "utility/LineText.h"
#include "utility/ApplicationEndHook.h"
#include "library/PartsFinderController.h"
#include "library/PfFileHandler.h"
#include "library/TfFilehandler.h"
#include "library/SeriesTreeLevels.h"
#include "library/UnpackedPackages.h"
#include "utility/StoreIfChanged.h"

namespace ControllerDetail {
// A device worker must be joined while the application object and the cable
// facade still exist, not by the exit handlers; a package read of the page (which
// converts Markdown text) must have ended too.
void endWorkersBeforeApplicationEnds(Controller &controller)
{
    controller.waitForPackageReads(-1);
    controller.releaseCableRoad();
}
} // namespace ControllerDetail

namespace ControllerDetail {
bool notStoredLocally(Enums::FileSource source)
{
    return source == Enums::CLOUD || source == Enums::DELETED || source == Enums::NONE;
}

QString descriptorOf(const QString &packagePath)
{
    const qsizetype dot = packagePath.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash = packagePath.lastIndexOf(QLatin1Char('/'));
    return (dot > slash ? packagePath.left(dot) : packagePath) + QStringLiteral(".xml");
}

// The descriptor reader takes its path by reference.
QString descriptorAttribute(const char *tag, const char *attribute, QString descriptor)
{
    if (descriptor.isEmpty())
        return QString();
    return ParseXML::getAttributeValueInsideXMLFile(QLatin1String(tag), QLatin1String(attribute), descriptor).toString();
}

bool hasSuffix(const QString &file, const char *suffix)
{
    return QFileInfo(file).suffix() == QLatin1String(suffix);
}
} // namespace ControllerDetail

namespace {
// The list models and the cloud handlers live below the main controller; it reaches
// them through these links, installed when the program's code is loaded.
const bool programLinksInstalled = [] {
    FirmwareListSources::install({.series = [] { return Controller::getInstance()->seriesList(); },
                                  .fixtureFileSeries = [] { return Controller::getInstance()->fixtureSeriesList(); },
                                  .fixtureModelCreated = [](FWFixtureModel *model) {
                                      QObject::connect(model, &FWFixtureModel::fixtureModelObjectCreated,
                                                       Controller::getInstance(),
                                                       &Controller::fixtureModelObjectReceived);
                                  }});
    CloudAdminHandler::install({.loggedIn = [] { return Controller::getInstance()->authenticate(); },
                                .level = [] { return Controller::getInstance()->authenticateLevel(); },
                                .mapChanged = [] { Controller::getInstance()->loadMapCloud(); }});
    return true;
}();
} // namespace

Controller *Controller::getInstance()
{
    static Controller instance;
    return ApplicationEndHook::once<ControllerDetail::endWorkersBeforeApplicationEnds>(instance);
}

Controller::Controller() : Controller(DeviceFactory::defaultRows()) {}

Controller::Controller(QList<DeviceFactory::Row> deviceRows, Communication *cable, PackageExtractor extractor)
    : QWidget(nullptr),
      m_cable(cable ? cable : Communication::instance()),
      m_extractFiles(std::move(extractor))
{
    // The library handlers and the parts finder's controller come into being here, on
    // the GUI thread, before the download worker that calls them exists.
    qRegisterMetaType<QList<Series>>("QList<Series>");
    qRegisterMetaType<FwToken>("FwToken");
    FwFilehandler *firmware = FwFilehandler::getInstance();
    TfFilehandler::getInstance();
    PfFileHandler::getInstance();
    PartsFinderController::getInstance();
    connect(firmware, &FwFilehandler::cloudUpdateDone, this, &Controller::onFixtureInfoUpdated);
    connect(firmware, &FwFilehandler::fwFileSourceUpdated, this, &Controller::onFwFileSourceUpdated);
    connect(firmware, &FwFilehandler::packageLocated, this, &Controller::triggerFwIndex);
    connect(TfFilehandler::getInstance(), &TfFilehandler::cloudUpdateDone, this, &Controller::onTFixtureInfoUpdated);
    m_importer = new ImportFileFromLocal(this);
    // A package may unpack to gigabytes: a picked package is read and placed on the
    // import's worker, one at a time.
    m_importRun = new PackageImportRun([](const QString &path) { return ImportFileFromLocal::place(path, false); },
                                       [this](ImportFileFromLocal::Placement &placement) {
                                           return settleImport(placement);
                                       },
                                       this);
    connect(m_importRun, &PackageImportRun::failed, this, &Controller::importFailed);
    // Package export and the bulk GDTF export.
    connect(this, &Controller::emitForceCopy, this, &Controller::forceDownloadFilesCreateThread);
    m_gdtfExportWatcher = new QFutureWatcher<bool>(this);
    // over before its end is announced: what hears the end finds no export running
    connect(m_gdtfExportWatcher, &QFutureWatcher<bool>::finished, this, [this] {
        setGdtfExportRunning(false);
        emit allFilesExported(m_gdtfExportWatcher->result());
    });
    // The cable road unpacks a package beside itself unless a test hands in its own
    // extraction. A package may inflate to gigabytes, so this runs on a worker, with an
    // importer of its own: the GUI thread's importer is never used from there.
    if (!m_extractFiles)
        m_extractFiles = [](const QString &packagePath, const QString &folder) {
            ImportFileFromLocal importer;
            return importer.extractFirmwareFiles(packagePath, folder);
        };
    m_unpackWatcher = new QFutureWatcher<std::optional<QStringList>>(this);
    connect(m_unpackWatcher, &QFutureWatcher<std::optional<QStringList>>::finished, this,
            &Controller::onPackageUnpacked);
    // A multi-fixture file may be large: its split runs on a worker, the window stays live.
    m_splitMultiInOne = [](const QString &file, const std::atomic<bool> &stop) {
        return MultiInOneSplit::split(file, &stop);
    };
    m_splitWatcher = new QFutureWatcher<QStringList>(this);
    connect(m_splitWatcher, &QFutureWatcher<QStringList>::finished, this, &Controller::onMultiInOneSplit);
    // The RDM road's package may inflate to gigabytes and its image is read whole: on
    // a worker too.
    m_rdmReadPool.setMaxThreadCount(1);
    m_packageReadPool.setMaxThreadCount(1);
    m_rdmReadWatcher = new QFutureWatcher<std::optional<Firmware_Upload_Info>>(this);
    connect(m_rdmReadWatcher, &QFutureWatcher<std::optional<Firmware_Upload_Info>>::finished, this,
            &Controller::onRdmPackageRead);

    libraryEnvironment();
    m_locker = new Locker;
    m_deviceFactory = new DeviceFactory(m_locker, std::move(deviceRows));
    // The cable's state reaches the pages through this object.
    connect(m_cable, &Communication::deviceStatus, this, &Controller::sendStatus);
    connect(m_cable, &Communication::dfuStatus, this, &Controller::sendDFUStatus);
    if (cable) {
        emit eraseTimeChanged(m_eraseTime);
        emit fractionTimeChanged(m_fractionTime);
        emit installationTimeChanged(m_installationTime);
        return; // a test's own cable: the process-wide DFU poll is not its business
    }
    DfuModel *dfu = DfuModel::instance();
    m_cable->setDfuProbe(dfu->presenceCheck());
    // The cable firmware popup shows the version the cable reports; open it just for
    // the question when nothing else holds it open.
    dfu->setFirmwareVersionReader([] { return DfuModel::readCableVersion(*Communication::instance()); });
    emit eraseTimeChanged(m_eraseTime);
    emit fractionTimeChanged(m_fractionTime);
    emit installationTimeChanged(m_installationTime);
}

Controller::~Controller()
{
    LOG_INFO("__cdecl Controller::~Controller(void)");
    // Export and snapshot tasks use this object until they end. A package read of the
    // page uses nothing of it, but its answer's watcher goes with it.
    m_packageReadPool.waitForDone();
    finishPackageImport();
    m_snapshotTasks.waitForFinished();
    m_exportTasks.waitForFinished();
    if (m_gdtfExportWatcher)
        m_gdtfExportWatcher->waitForFinished();
    // A package still being read for an upload over RDM is waited for; it starts nothing.
    m_rdmReadArtNet.reset();
    m_rdmReadWatcher->disconnect(this);
    m_rdmReadPool.waitForDone();
    retireRdmWorker();
    m_rdmRetired.waitForFinished();
    releaseCableRoad();
}

void Controller::releaseCableRoad()
{
    if (!m_locker)
        return;
    // A split still running ends at its next piece; parts it wrote that no upload
    // will take are removed.
    m_splitStop = true;
    // An unpacking still running is waited for; the files it made go.
    if (m_unpackWatcher && m_unpacking) {
        m_unpackWatcher->disconnect(this);
        m_unpackWatcher->waitForFinished();
        if (const std::optional<QStringList> files =
                uploadableFiles(m_unpackWatcher->result().value_or(QStringList()), *m_unpacking))
            removeRoadFiles(*files);
        m_unpacking.reset();
        m_road = CableRoad::Idle;
    }
    if (m_splitWatcher && (m_road == CableRoad::Splitting || m_road == CableRoad::Cancelling) &&
        m_firmwareFiles.isEmpty()) {
        m_splitWatcher->disconnect(this);
        m_splitWatcher->waitForFinished();
        removeRoadFiles(m_splitWatcher->result());
        m_road = CableRoad::Idle;
    }
    // A worker in its upload ends at its next check; then it is joined when its
    // device goes, before the Locker it reads.
    m_locker->setExit(true);
    m_device.reset();
    delete m_deviceFactory;
    m_deviceFactory = nullptr;
    delete m_locker;
    m_locker = nullptr;
}

void Controller::sendStatus(int status)
{
    // The trailing failures of a cancelled upload (its transfers end when the cable
    // closes) are not the user's news.
    if (status == BaseDevice::UpdateFailed && m_road == CableRoad::Cancelling) {
        LOG_INFO(QStringLiteral("Failure status of a cancelled upload not relayed"));
        return;
    }
    // With no upload on the road, a failed transfer is the RDM work's (the cable pulled
    // while discovery or a table read ran): the firmware page would show it as an
    // update that failed. The cable's presence, which that failure also re-read,
    // reaches the pages as 0 or 1.
    if (status == BaseDevice::UpdateFailed &&
        (m_road == CableRoad::Idle || m_road == CableRoad::Unpacking || m_road == CableRoad::Splitting)) {
        LOG_INFO(QStringLiteral("A failed cable transfer outside an upload is no update outcome; not relayed"));
        return;
    }
    // While an upload runs its outcome is reported once, when the family has ended:
    // a failed control transfer does not stop the family, and an "Update Failed"
    // shown at once would be followed by the family's own end.
    if ((status == BaseDevice::UpdateFailed || status == BaseDevice::UpdateSuccess) &&
        (m_road == CableRoad::Preparing || m_road == CableRoad::Uploading)) {
        if (status == BaseDevice::UpdateFailed) {
            LOG_ERROR(QStringLiteral("The cable reported a failure; the upload ends as failed"));
            m_uploadFailureSeen = true;
        }
        return;
    }
    emit deviceStatus(status);
    if (status == BaseDevice::Connected || status == BaseDevice::Disconnected)
        setUpdateFWEnable(status == BaseDevice::Connected);
    // Clean-up follows the device's end report, which comes after the worker has let
    // go of its files.
}

void Controller::sendDFUStatus(int status)
{
    emit dfuStatus(status);
}

void Controller::holdDFUThread(int status)
{
    m_cable->holdDFUThread(status);
}

void Controller::setBootModel(const QString &id)
{
    m_bootLoaderID = id;
    emit bootloaderModelIdChanged(id);
}

bool Controller::authenticate() const
{
    LOG_INFO(Q_FUNC_INFO, m_authenticate);
    return m_authenticate;
}

void Controller::setAuthenticate(bool value)
{
    if (value == m_authenticate)
        return;
    LOG_INFO("void __cdecl Controller::setAuthenticate(bool)", value);
    m_authenticate = value;
    emit authenticateChanged(value);
}

void Controller::setAuthenticateLevel(const QString &level)
{
    storeIfChanged(this, m_authenticateLevel, level, &Controller::authenticateLevelChanged);
}

void Controller::setUpdateFWEnable(bool value)
{
    m_updateFWEnable = value;
    emit updateFWEnableChanged(value);
}

QString Controller::timeStamp() const
{
    LOG_INFO(Q_FUNC_INFO, m_timeStamp);
    return m_timeStamp;
}

void Controller::setTimeStamp(const QString &value)
{
    storeIfChanged(this, m_timeStamp, value, &Controller::timeStampChanged);
}

QString Controller::eraseTime() const
{
    LOG_INFO(Q_FUNC_INFO, m_eraseTime);
    return m_eraseTime;
}

void Controller::setEraseTime(const QString &value)
{
    storeIfChanged(this, m_eraseTime, value, &Controller::eraseTimeChanged);
}

QString Controller::fractionTime() const
{
    LOG_INFO(Q_FUNC_INFO, m_fractionTime);
    return m_fractionTime;
}

void Controller::setFractionTime(const QString &value)
{
    storeIfChanged(this, m_fractionTime, value, &Controller::fractionTimeChanged);
}

QString Controller::installationTime() const
{
    LOG_INFO(Q_FUNC_INFO, m_installationTime);
    return m_installationTime;
}

void Controller::setInstallationTime(const QString &value)
{
    storeIfChanged(this, m_installationTime, value, &Controller::installationTimeChanged);
}

// ---- firmware library state ---------------------------------------------------------

void Controller::setFwFilesCount()
{
    int count = 0;
    {
        QMutexLocker locker(&m_seriesLock);
        count = Series::versionCount(m_seriesList);
        if (count == m_fwFilesCount)
            return;
        m_fwFilesCount = count;
    }
    emit fwFilesCountChanged();
}

template <typename Arg, typename Value>
bool Controller::queuedToGuiThread(void (Controller::*slot)(Arg), const Value &value)
{
    if (QThread::currentThread() == thread())
        return false;
    QMetaObject::invokeMethod(this, [this, slot, value] { (this->*slot)(value); }, Qt::QueuedConnection);
    return true;
}

void Controller::storeTree(QList<Series> &tree, SeriesSearchEngine &search, const QList<Series> &list)
{
    QMutexLocker locker(&m_seriesLock);
    tree = list;
    search.setSourceList(list);
}

void Controller::onFixtureInfoUpdated(QList<Series> list)
{
    if (queuedToGuiThread(&Controller::onFixtureInfoUpdated, list))
        return;
    LOG_INFO(Q_FUNC_INFO, " count - ", list.size());
    storeTree(m_seriesList, m_searchObj, list);
    setFwFilesCount();
    loadMapCloud();
    // Only the announcement of the user's own import moves the selection, and only
    // once: later changes (a delete, a sync) refresh the lists where they are.
    if (m_importToSelect.isEmpty() || !getFwListMap().contains(m_importToSelect)) {
        emit firmwareListUpdated();
        return;
    }
    FwFilehandler::getInstance()->selectPackageByName(std::exchange(m_importToSelect, QString()));
}

void Controller::onFwFileSourceUpdated(FwToken token)
{
    if (queuedToGuiThread(&Controller::onFwFileSourceUpdated, token))
        return;
    LOG_INFO(Q_FUNC_INFO, token.series, token.fixture, token.version, token.fileSource);
    {
        QMutexLocker locker(&m_seriesLock);
        // m_seriesList is the handler's tree as announced, in its order.
        const TreePosition at =
            SeriesTreeLevels::find(m_seriesList, {token.series, token.fixture, token.version}, token.key);
        if (FixtureVersion *version = SeriesTreeLevels::leafAt(m_seriesList, at))
            version->fileSource = token.fileSource;
        m_searchObj.setSourceList(m_seriesList);
    }
    emit fwFileSourceUpdated(token.series, token.fixture, token.version, token.fileSource);
}

QList<Series> Controller::seriesList() const
{
    QMutexLocker locker(&m_seriesLock);
    return m_searchObj.isSearchActive() ? m_searchObj.filteredList() : m_seriesList;
}

QList<Series> Controller::fixtureSeriesList() const
{
    QMutexLocker locker(&m_seriesLock);
    return m_fixSearchObj.isSearchActive() ? m_fixSearchObj.filteredList() : m_fixtureSeriesList;
}

void Controller::onTFixtureInfoUpdated(QList<Series> list)
{
    if (queuedToGuiThread(&Controller::onTFixtureInfoUpdated, list))
        return;
    LOG_INFO(Q_FUNC_INFO, " count - ", list.size());
    storeTree(m_fixtureSeriesList, m_fixSearchObj, list);
    emit tfixtureListUpdated();
}

void Controller::fixtureModelObjectReceived(FWFixtureModel *model)
{
    m_fixtureModelObj = model;
}

FWFixtureModel *Controller::fixtureModel() const
{
    return m_fixtureModelObj.data();
}

QVariantMap Controller::getFwListMap() const
{
    QMutexLocker locker(&m_fwListMapLock);
    return m_fwListMap;
}

void Controller::loadMapCloud()
{
    const QString path = LibraryPaths::indexFile(LibraryPaths::Library::Firmware);
    QVariantMap map;
    {
        QMutexLocker fileLock(&FileLoader::indexLock(path));
        QJsonDocument doc;
        if (QFile::exists(path) && FileLoader::loadJsonDocument(path, doc))
            map = doc.object().value(QStringLiteral("firmwarefiles")).toObject().toVariantMap();
    }
    {
        QMutexLocker locker(&m_fwListMapLock);
        m_fwListMap = map;
    }
    // The name belongs to the GUI thread, which may be setting it now: it is read there.
    if (QThread::currentThread() != thread())
        QMetaObject::invokeMethod(this, [this] { setOldToListFlag(m_oldToListName); }, Qt::QueuedConnection);
    else
        setOldToListFlag(m_oldToListName);
}

void Controller::setOldToListFlag(const QString &filename)
{
    // The cloud handler reloads the map from its own thread.
    if (queuedToGuiThread(&Controller::setOldToListFlag, filename))
        return;
    m_oldToListName = filename;
    m_isOldToList = getFwListMap().contains(filename + QStringLiteral(".TovrekFirmware"));
    emit isOldToListChanged();
}

void Controller::importFile(const QString &filePath)
{
    if (filePath.isEmpty()) {
        LOG_ERROR(" filePathList Error ");
        emit importFailed();
        return;
    }
    const QString path = FileUrl::toLocalPath(filePath);
    if (refusedWhileImporting(path))
        return;
    if (const QString refusal = PackageImportRun::refusedName(path); !refusal.isEmpty()) {
        emit error(refusal);
        return;
    }
    m_lastImportFilePath = path;
    m_importToSelect.clear();
    const QStringList parts = path.split(QLatin1Char('/'));
    const QVariantMap map = getFwListMap();
    if (parts.size() > 1 && map.contains(parts.constLast())) {
        const QString name = parts.constLast();
        const FwToken token = FwFilehandler::tokenFromEntry(name, map.value(name).toString());
        FwFilehandler::getInstance()->selectPackageByName(name);
        // A downloaded package is never replaced by a local import.
        if (token.fileSource == Enums::DOWNLOADED)
            emit importFailed();
        else
            emit fileAlreadyExist(name, token.fileSource);
        return;
    }
    importPicked(path, false);
}

bool Controller::refusedWhileImporting(const QString &path)
{
    if (!m_importRun->refuses(path))
        return false;
    emit importFailed();
    return true;
}

void Controller::importPicked(const QString &path, bool replacing)
{
    if (path.isEmpty()) {
        m_importToSelect.clear();
        emit importFailed();
        return;
    }
    // Set before the entry is written: its announcement selects the package.
    m_importToSelect = QFileInfo(path).fileName();
    m_importReplaces = replacing;
    m_importEntryWritten = false;
    m_importRun->start(path);
}

bool Controller::settleImport(ImportFileFromLocal::Placement &placement)
{
    m_importEntryWritten = false;
    // A download of the same version may land while the pick is read, up to the very
    // write of its entry: the library keeps a downloaded entry against a local one
    // inside that write, so the download is not written over, and the import is none.
    if (placement.placed)
        addToLocal(placement.key, placement.firmware);
    m_importReplaces = false;
    const bool imported = placement.placed && m_importEntryWritten;
    if (imported) {
        ImportFileFromLocal::keepPlaced(placement);
        return true;
    }
    if (placement.placed
        && FwFilehandler::getInstance()->getFwToken(placement.key).fileSource == Enums::DOWNLOADED)
        LOG_WARN("Import refused, the package of that name has been downloaded:", LineText::escaped(placement.key));
    ImportFileFromLocal::withdrawPlaced(placement);
    m_importToSelect.clear();
    return false;
}

void Controller::replaceWithImport(const QString &key)
{
    if (refusedWhileImporting(m_lastImportFilePath))
        return;
    const QVariantMap map = getFwListMap();
    LOG_INFO(Q_FUNC_INFO, LineText::escaped(key), map.contains(key));
    if (!map.contains(key)) {
        // Nothing is listed under the key any more: an import like any other.
        importFile(m_lastImportFilePath);
        return;
    }
    // A package downloaded since the question was asked is never replaced by a local
    // import, nor deleted for one.
    if (FwFilehandler::tokenFromEntry(key, map.value(key).toString()).fileSource == Enums::DOWNLOADED) {
        LOG_WARN("Import refused, the package of that name has been downloaded:", LineText::escaped(key));
        m_importToSelect.clear();
        emit importFailed();
        return;
    }
    // The pick is renamed over a present package only once it is read and copied whole,
    // and its entry replaces the listed one whole: removing the present one first would
    // lose it to a bad pick, and an entry only marked deleted would ask again.
    importPicked(m_lastImportFilePath, true);
}

QString Controller::getLastImportFilePath() const
{
    return m_lastImportFilePath;
}

void Controller::clearLastImportFilePath()
{
    m_lastImportFilePath.clear();
}

void Controller::removeExistingFile(const QString &file)
{
    const QString path = FileUrl::toLocalPath(file);
    const QFileInfo info(path);
    if (m_chosenExportFolder.isEmpty() || !LibraryPaths::isStrictlyInside(m_chosenExportFolder, path) ||
        info.isDir()) {
        LOG_ERROR("Refused to delete a file outside the chosen export folder:", path);
        return;
    }
    if (info.exists() || info.isSymLink())
        QFile::remove(path);
}

void Controller::refreshListView() {}

void Controller::removeFromLocal(const QString &key)
{
    const QVariantMap map = getFwListMap();
    LOG_INFO(Q_FUNC_INFO, LineText::escaped(key), map.contains(key));
    if (!map.contains(key))
        return;
    if (m_importRun->refusesRemoval(key)) {
        emit error(QStringLiteral("%1 was not deleted: it is being imported. It can be deleted once the import has ended.")
                       .arg(LineText::escaped(key)));
        return;
    }
    if (key == m_importToSelect)
        m_importToSelect.clear();
    FwFilehandler *handler = FwFilehandler::getInstance();
    // The page waits for the list to change; a delete that could not be written would
    // leave the version there without a word.
    const FwToken token = FwFilehandler::tokenFromEntry(key, map.value(key).toString());
    // What an unpacking still under way writes into the version's folder would stay
    // there after the delete: the delete is taken once the folder's reads have ended.
    const QString package = packageFile(token.path + QLatin1Char('/') + key, token.fileSource);
    const QString folder = package.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(package).absolutePath());
    if (m_folderReads.holdRemoval(folder, key)) {
        LOG_INFO("Delete waits for the package read of its folder:", LineText::escaped(key));
        return;
    }
    if (handler->removeFromEntry(key, token) == FwFilehandler::Failed) {
        // A library whose folder went while the program runs is told as gone, not as
        // one that cannot be written.
        const QString absence = LibraryIndexFile(LibraryPaths::indexFile(LibraryPaths::Library::Firmware)).absence();
        const QString why = absence.isEmpty() ? QStringLiteral("the firmware library cannot be written") : absence;
        LOG_ERROR("Firmware version not deleted:", LineText::escaped(key), why);
        emit error(QStringLiteral("%1 could not be deleted: %2.").arg(LineText::escaped(key), why));
        return;
    }
    // The entry went; files that stayed would hold the disk unseen, and the user would
    // take the version for gone.
    const QString left = FwFilehandler::leftBehindText(token);
    if (!left.isEmpty()) {
        LOG_ERROR("Firmware version deleted from the library, files of it stay:", LineText::escaped(key));
        emit error(left);
    }
}

void Controller::addToLocal(QString key, FwToken value)
{
    FwFilehandler *handler = FwFilehandler::getInstance();
    // Only a written entry makes an import: unchanged means the library kept what it
    // lists under the key (a download of it), not the pick.
    if (!m_importReplaces) {
        m_importEntryWritten = handler->addToEntry(key, value) == FwFilehandler::Written;
        return;
    }
    // The user's own copy of that name stays listed until the pick is in place: the pick
    // is written over it.
    QStringList refused;
    m_importEntryWritten =
        handler->addAllToEntries({{key, value}}, &refused, FwFilehandler::Listed::Replaced) == FwFilehandler::Written
        && refused.isEmpty();
}

void Controller::readXmlFileAndSetFirmwareBtnAvailability(const QString &filePath, Enums::FileSource fileSource)
{
    LOG_INFO(Q_FUNC_INFO, filePath, fileSource);
    if (ControllerDetail::notStoredLocally(fileSource)) {
        LOG_INFO("File not downloaded");
        setAvailability(false, false, false);
        return;
    }
    const QString package = packageFile(filePath, fileSource);
    if (!package.isEmpty() && !QFileInfo(package).isFile()) {
        // The descriptor an earlier unpacking left offers nothing that can be exported.
        LOG_INFO("Package not on disk: ", LineText::escaped(package));
        setAvailability(false, false, false);
        return;
    }
    if (!package.isEmpty() && package == m_unreadablePackage) {
        LOG_INFO("Package cannot be read: ", LineText::escaped(package));
        setAvailability(false, false, false);
        return;
    }
    // Only a descriptor unpacked from the package file as it is now: one an earlier
    // unpacking left belongs to the file it came from. The notes' read unpacks the
    // package, and the page asks again when they come.
    const QString descriptor =
        package.isEmpty() || !UnpackedPackages::current(package) ? QString() : ControllerDetail::descriptorOf(package);
    auto read = [&descriptor](const char *tag, const char *attribute) {
        return ControllerDetail::descriptorAttribute(tag, attribute, descriptor);
    };
    const QString manufacturer = read("FirmwareDetails", "Manufacturer");
    const QString bank = read("BankFile", "Name");
    const QString k7 = read("K7FWFile", "Name");
    const QString bootText = read("FirmwareDetails", "BootMode");
    const bool boot = QVariant(bootText).toBool();
    setAvailability(!bank.isEmpty(), !k7.isEmpty(), boot && manufacturer == QLatin1String("Tovrek"));
    if (!m_fixtureModelObj) {
        LOG_CRITICAL("m_fixtureModelObj is not initialised");
        return;
    }
    m_fixtureModelObj->setManufacturer(manufacturer);
    m_fixtureModelObj->setBootMode(boot ? 1 : 0);
}

// ---- cable update road --------------------------------------------------------------

int Controller::uploadPercent(qint64 total, qint64 current)
{
    if (total <= 0 || current <= 0)
        return 0;
    return int(std::clamp<qint64>(current * 100 / total, 0, 100));
}

void Controller::calculateUploadFirmwrPercent(long total, long current)
{
    m_firmwareUploadedPercent = uploadPercent(total, current);
    m_firmwareUploadTotalBlock = int(std::clamp<qint64>(total, 0, INT_MAX));
    m_firmwareUploadCurntBlock = int(std::clamp<qint64>(current, 0, INT_MAX));
    emit firmwareUploadedPercentValueChanged();
    emit firmwareUploadTotalBlockValueChanged();
    emit firmwareUploadCurntBlockValueChanged();
}

bool Controller::selectDevice(const QString &deviceType)
{
    std::shared_ptr<BaseDevice> device = m_deviceFactory->createDevice(deviceType);
    if (!device)
        return false;
    m_device = device;
    LOG_INFO(QStringLiteral("Shared pointer in controller: "), m_device.get());
    connect(m_device.get(), &BaseDevice::deviceStatus, this, &Controller::sendStatus, Qt::UniqueConnection);
    connect(m_device.get(), &BaseDevice::initCompleted, this, &Controller::onDevInitialized, Qt::UniqueConnection);
    connect(m_device.get(), &BaseDevice::updateStatusForUplFirmwrDialog, this,
            &Controller::calculateUploadFirmwrPercent, Qt::UniqueConnection);
    connect(m_device.get(), &BaseDevice::uploadEnded, this, &Controller::onUploadEnded, Qt::UniqueConnection);
    return true;
}

bool Controller::updateFirmware(QString deviceType, QString filePath, Enums::FileSource fileSource, bool isArtNetUpdate)
{
    LOG_INFO(QStringLiteral("void __cdecl Controller::updateFirmware(QString,QString,Enums::FileSource,bool)"),
             deviceType, filePath, int(fileSource), isArtNetUpdate);
    if (fileSource != Enums::LOCAL && fileSource != Enums::DOWNLOADED) {
        emit deviceStatus(BaseDevice::FileError);
        return false;
    }
    if (deviceType == QLatin1String("Tovrek RDM")) {
        // The RDM road leaves the cable's flags and presence poll alone.
        if (filePath.isEmpty()) {
            LOG_CRITICAL("Dev details are Empty!!!");
            return false;
        }
        const QString packagePath = packageFile(filePath, fileSource);
        if (packagePath.isEmpty() || !updateFirmwareToTovrekRDMDevice(packagePath, isArtNetUpdate)) {
            emit deviceStatus(BaseDevice::FileError);
            return false;
        }
        return true;
    }
    if (m_road == CableRoad::Cancelling) {
        LOG_INFO(QStringLiteral("Update waits for the cancelled upload to end"));
        m_pendingUpdate = PendingUpdate{deviceType, filePath, fileSource};
        return true;
    }
    if (m_road != CableRoad::Idle) {
        LOG_ERROR(QStringLiteral("An update is running already; refused"), deviceType, filePath);
        return false;
    }
    m_cable->exitThread(false);
    m_locker->setExit(false);
    if (deviceType.isEmpty() || filePath.isEmpty()) {
        LOG_CRITICAL("Dev details are Empty!!!");
        return false;
    }
    // Another family's protocol must never carry these files.
    if (!selectDevice(deviceType)) {
        LOG_ERROR(QStringLiteral("No device for the type"), deviceType);
        emit deviceStatus(BaseDevice::FileError);
        return false;
    }
    const QString packagePath = packageFile(filePath, fileSource);
    if (packagePath.isEmpty()) {
        LOG_ERROR(QStringLiteral("Package path refused"), filePath);
        emit deviceStatus(BaseDevice::FileError);
        return false;
    }
    const QString folder = QFileInfo(packagePath).absolutePath();
    LOG_INFO(QStringLiteral("Source File: "), packagePath);
    LOG_INFO(QStringLiteral("Destination folder: "), folder);
    m_uploadFailureSeen = false;
    m_bootDataAsked = false;
    // The road goes on when the package is unpacked (onPackageUnpacked); its refusals
    // are reported then, as statuses.
    m_road = CableRoad::Unpacking;
    m_unpacking = UnpackingPackage{deviceType, packagePath, folder};
    m_unpackWatcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(),
                                                 [extract = m_extractFiles, packagePath, folder] {
                                                     return extract(packagePath, folder);
                                                 }));
    return true;
}

std::optional<QStringList> Controller::uploadableFiles(const QStringList &files, const UnpackingPackage &package)
{
    const QFileInfo info(package.packagePath);
    const QString descriptor = package.folder + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".xml");
    for (const QString &file : files) {
        const QString cleaned = QDir::cleanPath(QFileInfo(file).absoluteFilePath());
        if (!LibraryPaths::isStrictlyInside(package.folder, file) || cleaned == QDir::cleanPath(package.packagePath) ||
            cleaned == QDir::cleanPath(descriptor)) {
            LOG_ERROR(QStringLiteral("Firmware file outside its package folder refused"), file);
            return std::nullopt;
        }
    }
    return files;
}

void Controller::onPackageUnpacked()
{
    if (!m_unpacking)
        return;
    const UnpackingPackage unpacked = *std::exchange(m_unpacking, std::nullopt);
    const QString &deviceType = unpacked.deviceType;
    const std::optional<QStringList> listed = m_unpackWatcher->result();
    // Every listed file must lie inside the package's folder and be neither the
    // package nor its descriptor: they are uploaded and then deleted.
    const std::optional<QStringList> uploadable = uploadableFiles(listed.value_or(QStringList()), unpacked);
    if (m_road == CableRoad::Cancelling) {
        LOG_INFO(QStringLiteral("Unpacking of a cancelled update ended; its files are removed"));
        if (uploadable)
            removeRoadFiles(*uploadable);
        m_road = CableRoad::Idle;
        startPendingUpdate();
        return;
    }
    if (m_road != CableRoad::Unpacking)
        return;
    m_road = CableRoad::Idle;
    // A package that cannot be read (cut short, damaged, crafted, without a readable
    // descriptor) is an error in the firmware file; a sync would not mend one the
    // user imported.
    if (!listed) {
        LOG_ERROR(QStringLiteral("Firmware upload refused, the package cannot be unpacked or its descriptor is not "
                                 "readable:"),
                  unpacked.packagePath);
        emit deviceStatus(BaseDevice::FileError);
        return;
    }
    if (!uploadable) {
        emit deviceStatus(BaseDevice::FileError);
        return;
    }
    const QStringList &files = *uploadable;
    if (deviceType == QLatin1String("Tovrek")) {
        for (const QString &file : std::as_const(files)) {
            if (file.contains(QLatin1String(".bank"))) {
                emit deviceStatus(BaseDevice::FileError);
                return;
            }
        }
    }
    if (deviceType == QLatin1String("REZ") && files.size() == 1) {
        // The road goes on when the split has ended (onMultiInOneSplit).
        m_road = CableRoad::Splitting;
        m_splitStop = false;
        const QString file = files.first();
        m_splitWatcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(),
                                                    [split = m_splitMultiInOne, file, stop = &m_splitStop] {
                                                        return split(file, *stop);
                                                    }));
        return;
    }
    prepareUpload(files);
}

bool Controller::prepareUpload(const QStringList &files)
{
    if (files.isEmpty()) {
        // Reported every time; the poll was never paused and no device is touched.
        emit deviceStatus(BaseDevice::ForceSyncError);
        return false;
    }
    m_firmwareFiles = files;
    m_road = CableRoad::Preparing;
    m_cable->pauseTimer(true);
    m_device->init();
    // A device that failed at once has ended the road already: that is its news.
    if (m_road == CableRoad::Preparing || m_road == CableRoad::Uploading)
        emit cablePackageTaken();
    return true;
}

void Controller::onMultiInOneSplit()
{
    const QStringList parts = m_splitWatcher->result();
    if (m_road == CableRoad::Cancelling) {
        LOG_INFO(QStringLiteral("Split of a cancelled update ended; its parts are removed"));
        removeRoadFiles(parts);
        m_road = CableRoad::Idle;
        startPendingUpdate();
        return;
    }
    if (m_road != CableRoad::Splitting)
        return;
    m_road = CableRoad::Idle;
    prepareUpload(parts);
}

void Controller::startPendingUpdate()
{
    if (!m_pendingUpdate)
        return;
    const PendingUpdate next = *m_pendingUpdate;
    m_pendingUpdate.reset();
    updateFirmware(next.deviceType, next.filePath, next.fileSource);
}

void Controller::onDevInitialized()
{
    LOG_INFO(Q_FUNC_INFO);
    if (m_road != CableRoad::Preparing || !m_device)
        return; // a cancelled preparation, or a device asked again
    for (const QString &file : std::as_const(m_firmwareFiles)) {
        if (!QFileInfo(file).isFile()) {
            LOG_ERROR(QStringLiteral("Firmware file missing"), file);
            emit deviceStatus(BaseDevice::FileError);
            m_firmwareFiles.clear();
            m_road = CableRoad::Idle;
            m_cable->pauseTimer(false);
            return;
        }
    }
    m_road = CableRoad::Uploading;
    m_device->setFirmwareFiles(m_firmwareFiles);
    if (m_bootMode) {
        m_device->writeBootModeControl();
        // The user confirmed boot mode before the device was ready.
        if (std::exchange(m_bootDataAsked, false))
            m_device->writeBootModeData();
    } else {
        m_device->writeData();
    }
}

void Controller::setBootMode(int value)
{
    m_bootMode = value != 0;
}

bool Controller::bootModeUpdateFirmware()
{
    if ((m_road == CableRoad::Unpacking || m_road == CableRoad::Splitting || m_road == CableRoad::Preparing) &&
        m_device && m_bootMode) {
        m_bootDataAsked = true;
        return true;
    }
    if (m_road != CableRoad::Uploading || !m_device || !m_bootMode) {
        LOG_ERROR(QStringLiteral("No boot-mode upload prepared; refused"));
        return false;
    }
    m_cable->exitThread(false);
    m_locker->setExit(false);
    m_device->writeBootModeData();
    return true;
}

void Controller::deleteDevice()
{
    LOG_INFO(Q_FUNC_INFO);
    // An update waiting for an earlier cancelled upload to end is the one the user
    // cancels now: it must not start with that end.
    if (std::exchange(m_pendingUpdate, std::nullopt))
        LOG_INFO(QStringLiteral("The update waiting for the cancelled upload is dropped"));
    m_cable->exitThread(true);
    m_locker->setExit(true);
    // While a device uploads, it lets go of the cable at its end. Closed from here the
    // real cable would hold the window until a transfer in flight comes back, seconds
    // when the cable has stopped taking data.
    if (m_road != CableRoad::Uploading && m_road != CableRoad::Cancelling)
        m_cable->closeDevice();
    m_cable->pauseTimer(false);
    if (m_road == CableRoad::Preparing) {
        // The device never got the list: nothing will report an end.
        deleteREZFiles();
        m_road = CableRoad::Idle;
        m_bootDataAsked = false;
    } else if (m_road == CableRoad::Unpacking) {
        m_road = CableRoad::Cancelling; // ends with the unpacking's end
    } else if (m_road == CableRoad::Splitting) {
        m_splitStop = true;
        m_road = CableRoad::Cancelling; // ends with the split's end
    } else if (m_road == CableRoad::Uploading) {
        m_road = CableRoad::Cancelling; // ends with the device's end report
    }
}

void Controller::onUploadEnded(int outcome)
{
    LOG_INFO(Q_FUNC_INFO, outcome);
    if (m_road != CableRoad::Uploading && m_road != CableRoad::Cancelling)
        return;
    const bool cancelled = m_road == CableRoad::Cancelling;
    // The road is free before the page hears the outcome: an update it starts on
    // that news is taken.
    endUploadRoad();
    // One outcome per upload, after the family has ended. A cancel that came after the
    // last data had gone is no cancel: the fixture took the whole image.
    if (cancelled && outcome != BaseDevice::Completed) {
        LOG_INFO("Firmware upload cancelled after ", m_firmwareUploadCurntBlock, " of ", m_firmwareUploadTotalBlock,
                 " units sent");
        emit uploadCancelled(m_firmwareUploadCurntBlock, m_firmwareUploadTotalBlock);
    } else {
        if (outcome == BaseDevice::FileRefused)
            emit deviceStatus(BaseDevice::FileError);
        else if (outcome == BaseDevice::Completed && !m_uploadFailureSeen)
            emit deviceStatus(BaseDevice::UpdateSuccess);
        else
            emit deviceStatus(BaseDevice::UpdateFailed); // also a stop the user did not ask for
    }
    m_uploadFailureSeen = false;
    startPendingUpdate();
}

void Controller::endUploadRoad()
{
    deleteREZFiles();
    m_cable->pauseTimer(false);
    m_road = CableRoad::Idle;
}

void Controller::deleteREZFiles()
{
    QStringList files = std::exchange(m_firmwareFiles, {});
    // The images a family inflated from its files go with them: left in the library,
    // every upload would leave one more.
    for (const QString &file : QStringList(files))
        if (const QString image = TovrekFileHandler::inflatedImageOf(file); !image.isEmpty() && !files.contains(image))
            files.append(image);
    removeRoadFiles(files);
}

void Controller::removeRoadFiles(const QStringList &files)
{
    QSet<QString> pages;
    for (const QStringList *list : {&m_exportFirmwareFiles, &m_bankFiles, &m_k7Files, &m_readMeFiles})
        for (const QString &file : *list)
            pages.insert(QDir::cleanPath(QFileInfo(file).absoluteFilePath()));
    for (const QString &file : files) {
        const QFileInfo info(QDir::cleanPath(QFileInfo(file).absoluteFilePath()));
        if (pages.contains(info.absoluteFilePath()) || m_folderReads.busy(info.absolutePath())) {
            LOG_INFO("Unpacked file left for the firmware page's export or notes:", file);
            continue;
        }
        if (info.exists() && !QFile::remove(file))
            LOG_WARN("Unpacked file could not be removed:", file);
    }
}

void Controller::setAlternateSettings(int value)
{
    LOG_INFO(Q_FUNC_INFO, value);
}

QList<QByteArray> Controller::multiInOneParts(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const std::optional<QList<qint64>> hits = MultiInOneSplit::markerOffsets(buffer);
    QList<QByteArray> parts;
    for (int i = 0; hits && i < hits->size(); ++i) {
        const qint64 end = i + 1 < hits->size() ? hits->at(i + 1) : bytes.size();
        parts.append(bytes.mid(hits->at(i), end - hits->at(i)));
    }
    return parts;
}

QStringList Controller::reparseMultiInOneFile(QString file)
{
    return MultiInOneSplit::split(file);
}

// ---- firmware upload over RDM ----------------------------------------------------

void Controller::setRdmUploadSeams(std::optional<TovrekRDM::Link> link, const RDM_FirmwareUploadTimings &timings)
{
    m_rdmLink = std::move(link);
    m_rdmTimings = timings;
}

std::optional<Firmware_Upload_Info> Controller::readRdmPackage(const QString &packagePath)
{
    // Unpacked once and its descriptor read once: the same reading gives the file list
    // here and the details to the worker. A descriptor the library refuses (missing,
    // broken anywhere, of a refused shape) starts nothing. An importer of its own: the
    // GUI thread's is never used from a worker.
    ImportFileFromLocal importer;
    const std::optional<ParseXML::FirmwarePackage> package =
        importer.extractFirmwarePackage(packagePath, QFileInfo(packagePath).absolutePath());
    if (!package) {
        LOG_WARN("Firmware upload refused, the package cannot be unpacked or its descriptor is not readable:",
                 packagePath);
        return std::nullopt;
    }
    const QStringList files = package->firmwareFiles.isEmpty() ? package->bankFiles : package->firmwareFiles;
    if (files.isEmpty()) {
        LOG_INFO("No .bank file in ", packagePath);
        return std::nullopt;
    }
    LOG_INFO("File Path ", packagePath);
    // An empty or unreadable image, or a descriptor without model IDs or version,
    // would erase fixtures and then send them nothing.
    Firmware_Upload_Info info;
    if (TovrekRDM::collect(*package, files.first(), info) != Firmware_Upload_Info::Collect::Ok)
        return std::nullopt;
    return info;
}

bool Controller::updateFirmwareToTovrekRDMDevice(const QString &filePath, bool isArtNetUpdate)
{
    if (filePath.isEmpty())
        return false;
    LOG_INFO("Source File: ", filePath);
    LOG_INFO("Destination folder: ", QFileInfo(filePath).absolutePath());
    m_rdmReadArtNet = isArtNetUpdate;
    const QFuture<std::optional<Firmware_Upload_Info>> read =
        QtConcurrent::run(&m_rdmReadPool, [read = m_readRdmPackage, filePath] { return read(filePath); });
    // The read unpacks the package beside itself and then reads the image it wrote: a
    // cable upload of the same package ending meanwhile must leave those files alone
    // (removeRoadFiles), or this upload would be refused as a file error. Held until
    // this very read has ended, also when a later read has taken the road's watcher.
    const QString folder = beginPackageRead(filePath);
    auto *hold = new QFutureWatcher<std::optional<Firmware_Upload_Info>>(this);
    connect(hold, &QFutureWatcher<std::optional<Firmware_Upload_Info>>::finished, this, [this, hold, folder] {
        hold->deleteLater();
        endPackageRead(folder);
    });
    hold->setFuture(read);
    m_rdmReadWatcher->setFuture(read);
    return true;
}

void Controller::onRdmPackageRead()
{
    if (!m_rdmReadArtNet) {
        LOG_INFO("Package of a stopped firmware upload over RDM read; no upload starts");
        return;
    }
    const bool isArtNetUpdate = *std::exchange(m_rdmReadArtNet, std::nullopt);
    std::optional<Firmware_Upload_Info> info = m_rdmReadWatcher->result();
    if (!info) {
        emit deviceStatus(BaseDevice::FileError);
        return;
    }
    // The old worker ends off the GUI thread; the new one opens the link only after it
    // (below).
    retireRdmWorker();
    auto *worker = new TovrekRDM(std::move(*info), isArtNetUpdate, nullptr, m_rdmLink.value_or(TovrekRDM::Link()),
                                 m_rdmTimings);
    m_rdmWorker = worker;
    const quint64 serial = ++m_rdmWorkerSerial;
    connect(worker, &TovrekRDM::sendDialogMessageToController, this,
            [this, serial](const QString &title, const QString &msg, const QString &msg1, int prog) {
                onRdmWorkerMessage(serial, title, msg, msg1, prog);
            });
    // At once when no worker is ending; else on the GUI thread when the last has
    // ended, unless this one was let go meanwhile (its retirement deletes it).
    if (m_rdmRetired.isFinished()) {
        worker->start_Thread_And_Perform_FirmwareUpload();
        return;
    }
    m_rdmRetired.then(this, [this, worker] {
        if (m_rdmWorker == worker)
            worker->start_Thread_And_Perform_FirmwareUpload();
    });
}

void Controller::send_Message(const QString &msg)
{
    LOG_INFO("Controller::send_Message ", QThread::currentThread(), " ", msg);
    if (m_rdmWorker)
        m_rdmWorker->revMessageFromController(msg);
    if (msg == QLatin1String("ABORT OR STOP")) {
        if (std::exchange(m_rdmReadArtNet, std::nullopt))
            LOG_INFO("The firmware upload over RDM is stopped while its package is read");
        LOG_INFO(" deleting TovrekRDMObj");
        retireRdmWorker();
    }
}

void Controller::retireRdmWorker()
{
    TovrekRDM *worker = std::exchange(m_rdmWorker, nullptr);
    if (!worker)
        return;
    worker->requestStop();
    // One retiring thread: workers end in the order they were let go, so the last
    // one's end is everyone's.
    m_rdmRetirePool.setMaxThreadCount(1);
    const int grace = m_rdmTimings.abortGraceMs;
    m_rdmRetired = QtConcurrent::run(&m_rdmRetirePool, [worker, grace] {
        QThread::msleep(ulong(grace));
        delete worker;
    });
}

bool Controller::waitForRdmWorkerRetired(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!m_rdmRetired.isFinished() && !deadline.hasExpired())
        QThread::msleep(5);
    return m_rdmRetired.isFinished();
}

void Controller::onRdmWorkerMessage(quint64 serial, const QString &title, const QString &msg, const QString &msg1,
                                    int prog)
{
    const bool latest = serial == m_rdmWorkerSerial;
    if (latest && m_rdmWorker) {
        receiveMessageFromTovrekRDM(title, msg, msg1, prog);
        return;
    }
    // A stopped upload still says what it did to each fixture, and sets the time texts
    // back; the rest of what it sends on its way out is no longer the page's business,
    // nor is anything once a newer upload has the page.
    const bool last = title == QLatin1String("Update Status") || title == QLatin1String("eraseTime")
                      || title == QLatin1String("fractionTime") || title == QLatin1String("installationTime");
    if (latest && last)
        receiveMessageFromTovrekRDM(title, msg, msg1, prog);
    else
        LOG_INFO("Message of a stopped firmware upload not shown: ", title, " ", msg);
}

void Controller::receiveMessageFromTovrekRDM(const QString &title, const QString &msg, const QString &msg1, int prog)
{
    LOG_INFO("Controller::receiveMessageFromTovrekRDM ", title, " ", msg);
    if (title == QLatin1String("eraseTime"))
        setEraseTime(msg);
    else if (title == QLatin1String("fractionTime"))
        setFractionTime(msg);
    else if (title == QLatin1String("installationTime"))
        setInstallationTime(msg);
    else
        emit displayTovrekRDMFwUpldDialog(title, msg, msg1, prog);
}

// ---- package export and release notes ----------------------------------------------


QString Controller::packageFile(const QString &filePath, Enums::FileSource fileSource)
{
    const QString root = LibraryPaths::rootFor(LibraryPaths::Library::Firmware, fileSource);
    const QStringList names = LibraryPaths::entryNames(filePath, 4);
    if (names.size() != 4)
        return QString();
    return LibraryPaths::resolve(root, QLatin1Char('/') + names.mid(0, 3).join(QLatin1Char('/')), 3, names.at(3));
}

QStringList Controller::extractPackageList(PackageList list, const QString &packagePath, const QString &folder)
{
    return readPackageList(list, packagePath, folder, nullptr);
}

QStringList Controller::readPackageList(PackageList list, const QString &packagePath, const QString &folder,
                                        QString *refusal)
{
    if (refusal)
        refusal->clear();
    ImportFileFromLocal importer;
    switch (list) {
    case PackageList::Firmware: return importer.extractFiles(packagePath, folder);
    case PackageList::Bank: return importer.extractBankFiles(packagePath, folder);
    case PackageList::K7: return importer.extractK7FWFiles(packagePath, folder);
    case PackageList::ReadMe: return importer.readReadMeFiles(packagePath, folder, refusal);
    }
    return {};
}

void Controller::setPackageListExtractor(PackageListExtractor extractor)
{
    using Plain = QStringList (*)(PackageList, const QString &, const QString &);
    const Plain *plain = extractor.target<Plain>();
    if (!extractor || (plain && *plain == &Controller::extractPackageList)) {
        m_extractPackageList = &Controller::readPackageList;
        return;
    }
    m_extractPackageList = [extractor = std::move(extractor)](PackageList list, const QString &packagePath,
                                                              const QString &folder, QString *refusal) {
        if (refusal)
            refusal->clear();
        return extractor(list, packagePath, folder);
    };
}

void Controller::extractForExport(const QString &filePath, Enums::FileSource fileSource, PackageList list)
{
    const quint64 request = ++*m_exportListRequest;
    const QString package = packageFile(filePath, fileSource);
    auto answer = [this, list](const QStringList &files) {
        LOG_INFO("M_FWFILETOBEUPLOADED____>", files);
        // The cable road's own list of what it uploads (and deletes afterwards) is never
        // an export's.
        (list == PackageList::Bank ? m_bankFiles : list == PackageList::K7 ? m_k7Files : m_exportFirmwareFiles) = files;
        emit exportFilesExtracted(files);
    };
    if (package.isEmpty()) {
        answer({});
        return;
    }
    const QString folder = beginPackageRead(package);
    auto *watcher = new QFutureWatcher<QStringList>(this);
    connect(watcher, &QFutureWatcher<QStringList>::finished, this, [this, watcher, request, answer, folder] {
        const QStringList files = watcher->result();
        watcher->deleteLater();
        endPackageRead(folder);
        if (request != m_exportListRequest->load()) {
            LOG_INFO("File list of an earlier export dropped: ", files);
            return;
        }
        answer(files);
    });
    watcher->setFuture(QtConcurrent::run(
        &m_packageReadPool, [extract = m_extractPackageList, latest = m_exportListRequest, request, list, package] {
            if (latest->load() != request)
                return QStringList();
            return extract(list, package, QFileInfo(package).absolutePath(), nullptr);
        }));
}

QString Controller::beginPackageRead(const QString &package)
{
    return m_folderReads.begin(package);
}

void Controller::endPackageRead(const QString &folder)
{
    for (const QString &key : m_folderReads.end(folder))
        removeFromLocal(key);
}

void Controller::extractToMU3(const QString &filePath, Enums::FileSource fileSource)
{
    extractForExport(filePath, fileSource, PackageList::Firmware);
}

void Controller::extractBankFile(const QString &filePath, Enums::FileSource fileSource)
{
    extractForExport(filePath, fileSource, PackageList::Bank);
}

void Controller::extractK7FWFile(const QString &filePath, Enums::FileSource fileSource)
{
    extractForExport(filePath, fileSource, PackageList::K7);
}

void Controller::dropExportList()
{
    LOG_INFO("Export file list no longer awaited");
    ++*m_exportListRequest;
}

QString Controller::setExportFilePath(const QString &fileName, const QString &fileType, const QString &folder)
{
    m_exportPath.clear();
    const QString name = fileName.split(QLatin1Char('/')).constLast();
    const QString chosen = FileUrl::toLocalPath(folder);
    if (chosen.isEmpty())
        return m_exportPath;
    m_chosenExportFolder = chosen;
    // a zip bank unpacks into the folder itself; every other file keeps its name in it
    const bool zipBank = fileType == QLatin1String("Bank") && QFileInfo(name).suffix() == QLatin1String("zip");
    m_exportPath = zipBank ? chosen : chosen + QLatin1Char('/') + name;
    return m_exportPath;
}

QString Controller::exportStartFolder() const
{
    if (!m_chosenExportFolder.isEmpty() && QFileInfo(m_chosenExportFolder).isDir())
        return QUrl::fromLocalFile(m_chosenExportFolder).toString();
    const QString documents = DocumentsFolder::path();
    return QUrl::fromLocalFile(documents.isEmpty() ? DocumentsFolder::userDocuments() : documents).toString();
}

QString Controller::checkIfBankorZipFile(const QString &fileName)
{
    if (ControllerDetail::hasSuffix(fileName, "bank"))
        return QStringLiteral("bank");
    if (ControllerDetail::hasSuffix(fileName, "zip"))
        return QStringLiteral("zip");
    return QString();
}

void Controller::copyTFW(const QString &firmwareFile, const QString &newFileName, Enums::FileSource fileSource,
                         bool replace)
{
    runCopy([=, this] { return copyPackage(firmwareFile, newFileName, fileSource, replace); });
}

void Controller::copyMU3(const QString &firmwareFile, const QString &newFileName, bool replace)
{
    runCopy([=, this] { return copyFirmwareFile(firmwareFile, newFileName, replace); });
}

void Controller::copyZIP(const QString &sourceZipFile, const QString &selectedFolderPath, bool alreadyExist)
{
    runCopy([=, this] { return unpackZipBank(sourceZipFile, selectedFolderPath, alreadyExist); });
}

bool Controller::archiveExtracted(const QString &archive, const QString &folder)
{
    FolderCompressor compressor;
    return PackageExport::isArchiveExtracted(compressor, archive, folder);
}

void Controller::runCopy(std::function<CopyOutcome()> copy)
{
    startExportTask([this, copy = std::move(copy)] {
        const CopyOutcome outcome = copy();
        // Told on the GUI thread; this object waits for its export tasks before it goes.
        QMetaObject::invokeMethod(this, [this, outcome] { tellCopyOutcome(outcome); }, Qt::QueuedConnection);
    });
}

void Controller::tellCopyOutcome(const CopyOutcome &outcome)
{
    switch (outcome.kind) {
    case CopyOutcome::Kind::TfwCopied: emit tfwCopied(); break;
    case CopyOutcome::Kind::Mu3Copied: emit mu3Copied(); break;
    case CopyOutcome::Kind::AlreadyThere: emit fileAlreadyExist(outcome.existing, Enums::NONE); break;
    case CopyOutcome::Kind::Failed:
        if (!outcome.refusal.isEmpty())
            emit error(outcome.refusal);
        emit copyFailed();
        break;
    }
}

Controller::CopyOutcome Controller::copyPackage(const QString &firmwareFile, const QString &newFileName,
                                                Enums::FileSource fileSource, bool replace)
{
    using Kind = CopyOutcome::Kind;
    const QString target = FileUrl::toLocalPath(newFileName);
    if (target.isEmpty())
        return {Kind::Failed};
    if (const QString link = PathLinks::linkOnTheWay(QFileInfo(target).absolutePath(), target); !link.isEmpty())
        return {Kind::Failed, QString(), PackageExport::linkRefusal(QFileInfo(target).fileName(), link)};
    if (!replace && QFileInfo::exists(target)) {
        LOG_INFO("File exists", target);
        return {Kind::AlreadyThere, target};
    }
    const QString source = packageFile(firmwareFile, fileSource);
    if (!source.isEmpty() && copyForExport(source, target)) {
        LOG_INFO("EXPORT SUCCESS", target);
        return {Kind::TfwCopied};
    }
    LOG_ERROR("EXPORT Failed", firmwareFile, target);
    return {Kind::Failed};
}

Controller::CopyOutcome Controller::copyFirmwareFile(const QString &firmwareFile, const QString &newFileName,
                                                     bool replace)
{
    using Kind = CopyOutcome::Kind;
    const QString chosen = FileUrl::toLocalPath(newFileName);
    if (chosen.isEmpty())
        return {Kind::Failed};
    const QFileInfo chosenInfo(chosen);
    const QString folder = chosenInfo.absolutePath() + QLatin1Char('/') + PackageExport::exportSubFolder(firmwareFile);
    const QString target = folder + QLatin1Char('/') + chosenInfo.fileName();
    // The sub-folder or the file itself may be a link already on the stick.
    if (const QString link = PathLinks::linkOnTheWay(chosenInfo.absolutePath(), target); !link.isEmpty())
        return {Kind::Failed, QString(), PackageExport::linkRefusal(chosenInfo.fileName(), link)};
    if (!replace && QFileInfo::exists(target))
        return {Kind::AlreadyThere, target};
    const bool madeFolder = !QFileInfo(folder).isDir();
    if (madeFolder && !QDir().mkdir(folder)) {
        LOG_ERROR("Export folder cannot be made:", folder);
        return {Kind::Failed};
    }
    if (copyForExport(firmwareFile, target, madeFolder ? folder : QString()))
        return {Kind::Mu3Copied};
    // A full stick keeps no empty folder of a copy that never landed.
    if (madeFolder)
        QDir().rmdir(folder);
    return {Kind::Failed};
}

Controller::CopyOutcome Controller::unpackZipBank(const QString &sourceZipFile, const QString &selectedFolderPath,
                                                  bool alreadyExist)
{
    using Kind = CopyOutcome::Kind;
    const QString selected = FileUrl::toLocalPath(selectedFolderPath);
    if (selected.isEmpty())
        return {Kind::Failed};
    const QString folder = selected + QLatin1Char('/') + PackageExport::exportSubFolder(sourceZipFile);
    // A linked sub-folder is refused before anything is compared with what it points at.
    if (const QString link = PathLinks::linkOnTheWay(selected, folder); !link.isEmpty())
        return {Kind::Failed, QString(), PackageExport::linkRefusal(QFileInfo(sourceZipFile).fileName(), link)};
    FolderCompressor compressor;
    if (!alreadyExist && PackageExport::isArchiveExtracted(compressor, sourceZipFile, folder))
        return {Kind::AlreadyThere, folder};
    QString refusal;
    if (PackageExport::extractSafely(compressor, sourceZipFile, folder, &refusal))
        return {Kind::Mu3Copied};
    return {Kind::Failed, QString(), refusal};
}

QStringList Controller::getFolderContents(const QString &folderPath)
{
    return PackageExport::getFolderContents(FileUrl::toLocalPath(folderPath));
}

bool Controller::checkIfDownloadFileAlreadyExist(const QString &sourceFile, const QString &destinationFile)
{
    if (ControllerDetail::hasSuffix(sourceFile, "zip"))
        return archiveExtracted(sourceFile, QFileInfo(destinationFile).absolutePath());
    return QFileInfo::exists(destinationFile);
}

bool Controller::checkIfDownloadZipFileAlreadyExist(const QString &sourceFile, const QString &destinationFolder)
{
    return archiveExtracted(sourceFile, destinationFolder);
}

void Controller::startExportTask(std::function<void()> task)
{
    if (m_exportTasks.futures().size() > 16) {
        bool allDone = true;
        for (const QFuture<void> &f : m_exportTasks.futures())
            allDone = allDone && f.isFinished();
        if (allDone)
            m_exportTasks.clearFutures();
    }
    m_exportTasks.addFuture(QtConcurrent::run(QThreadPool::globalInstance(), std::move(task)));
}

void Controller::downloadFirmwareFileToDestination(const QString &destinationFolder, Enums::FileSource fileSource,
                                                   const QString &file, const QString &tag, const QString &attribute)
{
    startExportTask([=, this] {
        downloadFirmwareFileToDestinationThread(destinationFolder, fileSource, file, tag, attribute);
    });
}

void Controller::downloadFirmwareFileToDestinationThread(QString destinationFolder, Enums::FileSource fileSource,
                                                         QString file, QString tag, QString attribute)
{
    using namespace ControllerDetail;
    const QString destination = FileUrl::toLocalPath(destinationFolder);
    const QString root = LibraryPaths::rootFor(LibraryPaths::Library::Firmware, fileSource);
    const QString package = packageFile(file, fileSource);
    if (destination.isEmpty() || package.isEmpty()) {
        LOG_ERROR("Export refused:", destinationFolder, file);
        emit downloadFileFail();
        return;
    }
    if (!UnpackedPackages::current(package)) {
        // Replaced since its export list was read: what that unpacking left is not its.
        LOG_ERROR("Export refused, the package changed since it was read:", LineText::escaped(package));
        emit downloadFileFail();
        return;
    }
    QString descriptor = descriptorOf(package);
    const QString name = ParseXML::getAttributeValueInsideXMLFile(tag, attribute, descriptor).toString();
    // The descriptor's name must stay inside the package's own folder.
    const QString source = QDir::cleanPath(root + QLatin1Char('/') + name);
    const QString packageFolder = QFileInfo(package).absolutePath();
    if (name.isEmpty() || !LibraryPaths::isStrictlyInside(packageFolder, source)) {
        LOG_ERROR("Export refused, file outside its package:", name);
        emit downloadFileFail();
        return;
    }
    if (!QFileInfo(source).isFile()) {
        // Said, not only logged: the page waits for an answer with "Please Wait".
        LOG_ERROR(" -> No such file exist", source);
        emit downloadFileFail();
        return;
    }
    const QString fileName = QFileInfo(source).fileName();
    const QString subFolder = destination + QLatin1Char('/') + PackageExport::exportSubFolder(package);
    const bool bank = hasSuffix(source, "bank");
    const bool zip = hasSuffix(source, "zip");
    const QString target = (bank ? destination : subFolder) + QLatin1Char('/') + fileName;
    // Asked before the "already there" question: a link is never replaced, nor written
    // through, whatever the user answers.
    if (const QString link = PathLinks::linkOnTheWay(destination, zip ? subFolder : target); !link.isEmpty()) {
        LOG_ERROR(" -> export refused, a link stands in its way", link);
        emit error(PackageExport::linkRefusal(fileName, link));
        emit downloadFileFail();
        return;
    }
    const bool already =
        zip ? archiveExtracted(source, QFileInfo(target).absolutePath()) : QFileInfo::exists(target);
    if (already) {
        emit downloadFileAlreadyExist(source, target);
        return;
    }
    // A zip bank makes its folder only once it is extracted whole.
    const bool madeFolder = !bank && !zip && !QFileInfo(subFolder).isDir();
    if (madeFolder && !QDir().mkdir(subFolder)) {
        LOG_ERROR(" -> file copy failed", subFolder);
        emit downloadFileFail();
        return;
    }
    if (zip) {
        FolderCompressor compressor;
        QString refusal;
        if (PackageExport::extractSafely(compressor, source, subFolder, &refusal)) {
            emit downloadFileSucess();
        } else {
            LOG_ERROR(" -> zip extraction failed", source);
            emit error(refusal);
            emit downloadFileFail();
        }
        return;
    }
    if (copyForExport(source, target, madeFolder ? subFolder : QString())) {
        emit downloadFileSucess();
        return;
    }
    LOG_ERROR(" -> file copy failed", source, target);
    // A full stick keeps no empty folder of a copy that never landed (rmdir takes
    // only an empty one: a file another export put there meanwhile stays).
    if (madeFolder)
        QDir().rmdir(subFolder);
    emit downloadFileFail();
}

void Controller::forceDownloadFiles(const QString &sourceFile, const QString &destinationFile)
{
    emit emitForceCopy(sourceFile, destinationFile);
}

void Controller::forceDownloadFilesCreateThread(QString sourceFile, QString destinationFile)
{
    startExportTask([=, this] { forceDownloadFilesThread(sourceFile, destinationFile); });
}

void Controller::forceDownloadFilesThread(QString sourceFile, QString destinationFile)
{
    LOG_INFO("Force Download Files Thread ", sourceFile, destinationFile);
    const QString source = FileUrl::toLocalPath(sourceFile);
    const QString destination = FileUrl::toLocalPath(destinationFile);
    // The earlier file is replaced whole by the save file's rename, so it is not
    // deleted first: a failed copy keeps it.
    bool ok = false;
    if (ControllerDetail::hasSuffix(source, "zip")) {
        FolderCompressor compressor;
        QString refusal;
        ok = PackageExport::extractSafely(compressor, source, QFileInfo(destination).absolutePath(), &refusal);
        if (!ok)
            emit error(refusal);
    } else {
        // The file, or the sub-folder it goes into, may have become a link since the
        // question was asked.
        const QFileInfo target(destination);
        const QString link = destination.isEmpty() ? QString()
                             : target.isSymLink()   ? target.absoluteFilePath()
                             : QFileInfo(target.absolutePath()).isSymLink() ? target.absolutePath()
                                                                            : QString();
        if (!link.isEmpty()) {
            LOG_ERROR(" -> export refused, a link stands in its way", link);
            emit error(PackageExport::linkRefusal(target.fileName(), link));
        }
        ok = link.isEmpty() && !destination.isEmpty() && !target.isDir()
             && copyForExport(source, destination);
    }
    if (ok)
        emit downloadFileSucess();
    else
        emit downloadFileFail();
}

bool Controller::withExportCopy(const std::function<bool(StoppableFileCopy &)> &work, qint64 stopsSeen)
{
    std::shared_ptr<StoppableFileCopy> copy;
    {
        QMutexLocker lock(&m_exportCopiesLock);
        if (stopsSeen >= 0 && stopsSeen != m_exportStops) {
            LOG_WARN("Export copy not started: its export was stopped by the close");
            return false;
        }
        copy = std::make_shared<StoppableFileCopy>(m_exportChunkWritten);
        m_exportCopies.append(copy);
    }
    const bool done = work(*copy);
    QMutexLocker lock(&m_exportCopiesLock);
    m_exportCopies.removeOne(copy);
    return done;
}

bool Controller::copyForExport(const QString &source, const QString &target, const QString &madeFolder,
                               qint64 stopsSeen)
{
    return withExportCopy(
        [&](StoppableFileCopy &copy) {
            copy.setMadeFolder(madeFolder);
            return PackageExport::copyDurably(source, target, &copy);
        },
        stopsSeen);
}

int Controller::stopExportCopies()
{
    QList<std::shared_ptr<StoppableFileCopy>> running;
    {
        QMutexLocker lock(&m_exportCopiesLock);
        ++m_exportStops;
        running = m_exportCopies;
    }
    // Outside the lock: a stop may wait for a rename the file system holds up.
    for (const auto &copy : std::as_const(running)) {
        if (!copy->stop())
            LOG_WARN("Export: a copy could not be stopped; a temporary file may be left beside its target");
    }
    return int(running.size());
}

qint64 Controller::exportStops()
{
    QMutexLocker lock(&m_exportCopiesLock);
    return m_exportStops;
}

void Controller::setExportChunkWritten(StoppableFileCopy::ChunkWritten chunkWritten)
{
    QMutexLocker lock(&m_exportCopiesLock);
    m_exportChunkWritten = std::move(chunkWritten);
}

bool Controller::waitForExportTasks(int ms)
{
    QDeadlineTimer deadline(ms);
    for (const QFuture<void> &f : m_exportTasks.futures()) {
        while (!f.isFinished() && !deadline.hasExpired())
            QThread::msleep(5);
    }
    for (const QFuture<void> &f : m_exportTasks.futures()) {
        if (!f.isFinished())
            return false;
    }
    return true;
}

Controller::ReadMe Controller::readReleaseNotes(const RefusingPackageListExtractor &extract, const QString &package,
                                                const QString &notesFile)
{
    using namespace ControllerDetail;
    ReadMe readMe;
    if (!notesFile.isEmpty()) {
        readMe.files = QStringList{notesFile};
    } else if (!QFileInfo(package).isFile()) {
        // Removed by another program, or while it was shown: what an earlier unpacking
        // left in its folder is not its notes and details any more.
        LOG_WARN("Release notes of a package that is not on disk: ", LineText::escaped(package));
        readMe.missing = true;
        return readMe;
    } else {
        const QString folder = QFileInfo(package).absolutePath();
        LOG_INFO("Source File: ", package);
        LOG_INFO("Destination folder: ", folder);
        readMe.fromPackage = true;
        readMe.firstUnpack = QDir(folder).entryList(QDir::Files | QDir::Hidden).size() == 1;
        readMe.files = extract(PackageList::ReadMe, package, folder, &readMe.refusal);
        if (!readMe.refusal.isEmpty()) {
            // Shown as a package without notes, a damaged one would not be told apart.
            LOG_ERROR("Release notes of a package that cannot be read:", LineText::escaped(package), readMe.refusal);
            readMe.files.clear();
            return readMe;
        }
        const QString descriptor = descriptorOf(package);
        readMe.deviceModelId = descriptorAttribute("FirmwareDetails", "DeviceModelID", descriptor);
        readMe.bootLoaderModelId = descriptorAttribute("FirmwareDetails", "BootLoaderDeviceModelID", descriptor);
    }
    LOG_INFO("m_fwReadMeFiles : ", readMe.files);
    for (const QString &file : std::as_const(readMe.files)) {
        QString error;
        const QString text = PackageExport::readReadMe(file, &error);
        if (!error.isEmpty())
            LOG_ERROR("Error reading readmefile " + file + "\n" + error);
        readMe.text += text + QLatin1Char('\n');
        readMe.markdown = readMe.markdown || file.endsWith(QLatin1String(".md"), Qt::CaseInsensitive);
    }
    readMe.shown = readMe.text;
    if (readMe.markdown) {
        // A document of its own on this thread (the class is reentrant).
        QTextDocument document;
        document.setMarkdown(readMe.text);
        readMe.shown = document.toMarkdown();
    }
    return readMe;
}

void Controller::presentReadMe(const ReadMe &readMe, const QString &package)
{
    m_readMeFiles = readMe.files;
    m_unreadablePackage = readMe.refusal.isEmpty() ? QString() : package;
    if (!readMe.refusal.isEmpty()) {
        m_readMeText.clear();
        setReadMeLoading(false);
        setAvailability(false, false, false);
        emit setReadMe(ImportFileFromLocal::unreadableNotes(readMe.refusal), false);
        return;
    }
    if (readMe.missing) {
        m_readMeText.clear();
        setReadMeLoading(false);
        emit setReadMe(QStringLiteral("Download package from cloud to see release notes"), false);
        return;
    }
    if (readMe.fromPackage) {
        if (readMe.firstUnpack)
            emit refreshView();
        emit devIdChanged(readMe.deviceModelId);
        setBootModel(readMe.bootLoaderModelId);
    }
    m_readMeText = readMe.text;
    setReadMeLoading(false);
    emit setReadMe(readMe.shown, readMe.markdown);
}

bool Controller::cloudAdminWorkBusy()
{
    const QList<CloudAdminHandler *> handlers = CloudAdminHandler::liveHandlers();
    return std::any_of(handlers.cbegin(), handlers.cend(), [](CloudAdminHandler *h) { return h->isBusy(); });
}

void Controller::setReadMeLoading(bool loading)
{
    if (std::exchange(m_readMeLoading, loading) != loading)
        emit readMeLoadingChanged();
}

void Controller::showReadMe(const QString &filePath, Enums::FileSource fileSource, bool isAbsPath)
{
    using namespace ControllerDetail;
    // A newer request makes every answer still under way stale.
    const quint64 request = ++*m_readMeRequest;
    if (PartsFinderController::namesNoVersion(filePath)) {
        setReadMeLoading(false);
        emit setReadMe(QString(), false);
        return;
    }
    if (notStoredLocally(fileSource)) {
        LOG_INFO(" File Not available ", filePath);
        setReadMeLoading(false);
        emit setReadMe(QStringLiteral("Download package from cloud to see release notes"), false);
        return;
    }
    // The administrators' pages may pass a read-me file itself.
    const QString notesFile = isAbsPath ? FileUrl::toLocalPath(filePath) : QString();
    const QString package = isAbsPath ? QString() : packageFile(filePath, fileSource);
    if (!isAbsPath && package.isEmpty()) {
        // A refused path: no package, no details, no notes.
        ReadMe none;
        none.fromPackage = true;
        presentReadMe(none, package);
        return;
    }
    setReadMeLoading(true);
    // A notes file read as it is unpacks nothing.
    const QString folder = package.isEmpty() ? QString() : beginPackageRead(package);
    auto *watcher = new QFutureWatcher<ReadMe>(this);
    connect(watcher, &QFutureWatcher<ReadMe>::finished, this, [this, watcher, request, folder, package] {
        const ReadMe readMe = watcher->result();
        watcher->deleteLater();
        endPackageRead(folder);
        if (request != m_readMeRequest->load()) {
            LOG_INFO("Release notes of an earlier selection dropped: ", readMe.files);
            return;
        }
        presentReadMe(readMe, package);
    });
    watcher->setFuture(QtConcurrent::run(
        &m_packageReadPool, [extract = m_extractPackageList, latest = m_readMeRequest, request, package, notesFile] {
            if (latest->load() != request)
                return ReadMe();
            return readReleaseNotes(extract, package, notesFile);
        }));
}

void Controller::showFixReadMe(const QString &filePath, Enums::FileSource fileSource)
{
    ++*m_readMeRequest;
    setReadMeLoading(false);
    if (PartsFinderController::namesNoVersion(filePath)) {
        emit setReadMe(QString(), false);
        return;
    }
    if (ControllerDetail::notStoredLocally(fileSource)) {
        emit setReadMe(QStringLiteral("Download package from cloud to see release notes"), false);
        return;
    }
    const QString path = FileUrl::toLocalPath(filePath);
    QString error;
    const QString text = PackageExport::readReadMe(path, &error);
    m_readMeText = error.isEmpty() ? text + QLatin1Char('\n')
                                   : QStringLiteral("Error reading readmefile ") + path + QLatin1Char('\n') + error;
    emit setReadMe(m_readMeText, false);
}

void Controller::setAvailability(bool usbStick, bool k7, bool bootSwitch)
{
    setDownldUSBStickBtnAvailability(usbStick);
    setDownldK7BtnAvailability(k7);
    setBootModeSwtchAvailability(bootSwitch);
}

void Controller::setDownldUSBStickBtnAvailability(bool value)
{
    downldUSBStickBtnAvailability = value;
    emit downldUSBStickBtnAvailabilityChanged(value);
}

void Controller::setDownldK7BtnAvailability(bool value)
{
    downldK7BtnAvailability = value;
    emit downldK7BtnAvailabilityChanged(value);
}

void Controller::setBootModeSwtchAvailability(bool value)
{
    bootModeSwtchAvailability = value;
    emit bootModeSwtchAvailabilityChanged(value);
}

// ---- library snapshot and bulk exports -----------------------------------------------

void Controller::setLibraryEnvironment(const LibraryEnvironment &environment)
{
    m_libraryEnvironment = environment;
    libraryEnvironment();
}

void Controller::setDownloader(Downloader *downloader)
{
    if (downloader)
        downloader->setParent(this);
    m_downloader.store(downloader);
}

DownloaderPrivate *Controller::syncWorker() const
{
    Downloader *downloader = m_downloader.load();
    return downloader ? downloader->worker() : nullptr;
}

LibraryEnvironment Controller::libraryEnvironment()
{
    // Filled on the GUI thread before a task starts; the tasks get a copy. The sync
    // worker is asked for when a task runs: the composition hands it in after this
    // object exists.
    LibraryEnvironment &env = m_libraryEnvironment;
    if (!env.librariesSynced)
        env.librariesSynced = [this] {
            const DownloaderPrivate *worker = syncWorker();
            return worker && worker->hasSynced(DownloaderPrivate::Firmware) &&
                   worker->hasSynced(DownloaderPrivate::Fixture) && worker->hasSynced(DownloaderPrivate::PartsFinder) &&
                   worker->hasSynced(DownloaderPrivate::Gdtf);
        };
    if (!env.networkReachable)
        env.networkReachable = [] { return NetworkChecker::instance()->lastState(); };
    if (!env.cloudSyncRunning)
        env.cloudSyncRunning = [this] {
            const DownloaderPrivate *worker = syncWorker();
            return worker && worker->isSyncInProgress();
        };
    if (!env.relinkGdtf) {
        env.relinkGdtf = [this](const QString &folder, std::function<void()> finished) {
            DownloaderPrivate *worker = syncWorker();
            if (!worker) {
                QMetaObject::invokeMethod(this, std::move(finished), Qt::QueuedConnection);
                return;
            }
            // Tied to this very reload: another one asked for earlier ends first.
            const QPointer<Controller> self(this);
            worker->gdtfLibrary()->unzipAndReparseGdtfThen(folder, [self, finished = std::move(finished)] {
                if (self)
                    finished();
            }); // queued to the library's thread
        };
    }
    if (!env.volumes)
        env.volumes = std::make_shared<StorageVolumes>();
    return env;
}

bool Controller::beginSnapshotTask(const QString &path, bool import)
{
    if (path.isEmpty()) {
        LOG_ERROR(import ? " SourcePath Error" : " DestinationPath Error");
        return false;
    }
    bool expected = false;
    if (!m_snapshotBusy.compare_exchange_strong(expected, true)) {
        LOG_ERROR("Snapshot task refused: another one runs");
        emit error(QStringLiteral("A library export or import is already running."));
        return false;
    }
    if (import && m_libraryEnvironment.cloudSyncRunning && m_libraryEnvironment.cloudSyncRunning()) {
        m_snapshotBusy.store(false);
        LOG_ERROR("Snapshot import refused: a cloud sync runs");
        emit error(QStringLiteral("The cloud sync is running; import the snapshot when it has finished."));
        return false;
    }
    return true;
}

LibrarySnapshot Controller::reportingSnapshot()
{
    return LibrarySnapshot([this](const QString &text, int count, int total) { emit syncStatus(text, count, total); });
}

void Controller::runSnapshotTask(void (Controller::*body)(const QString &), const QString &path)
{
    libraryEnvironment();
    m_snapshotTasks.addFuture(QtConcurrent::run(QThreadPool::globalInstance(), [this, body, path] { (this->*body)(path); }));
}

bool Controller::copyFilteredFiles(const QString &sourceRoot, const QString &destFolder, const QStringList &fileType,
                                   const QString &syncProgressMsg)
{
    return reportingSnapshot().copyFilteredFiles(sourceRoot, destFolder, fileType, syncProgressMsg);
}

void Controller::exportAll(const QString &destinationPath)
{
    runSnapshotTask(&Controller::exportSnapShot, destinationPath);
}

void Controller::importAll(const QString &importFilePath)
{
    runSnapshotTask(&Controller::importSnapShot, importFilePath);
}

void Controller::exportSnapShot(const QString &destinationPath)
{
    if (!beginSnapshotTask(destinationPath, false))
        return;
    LibrarySnapshot::Outcome outcome;
    const bool written = withExportCopy([&](StoppableFileCopy &copy) {
        outcome = reportingSnapshot().exportTo(FileUrl::toLocalPath(destinationPath), &copy);
        return outcome.ok;
    });
    if (!written && outcome.error.isEmpty())
        outcome = {.ok = false, .error = QStringLiteral("Snapshot export failed: the program is closing")};
    m_snapshotBusy.store(false);
    if (!outcome.ok)
        emit error(outcome.error);
}

void Controller::importSnapShot(const QString &sourcePath)
{
    if (!beginSnapshotTask(sourcePath, true))
        return;
    const LibraryEnvironment env = m_libraryEnvironment;
    LibrarySnapshot snapshot = reportingSnapshot();
    if (env.freeBytes)
        snapshot.freeBytes = env.freeBytes;
    const LibrarySnapshot::Outcome outcome = snapshot.importFrom(FileUrl::toLocalPath(sourcePath));
    if (!outcome.ok) {
        m_snapshotBusy.store(false);
        emit error(outcome.error);
        return;
    }
    // The libraries are read anew after the last unpacking step: the work is shown as
    // running until both the rereads here and the GDTF library's (on its own thread)
    // have ended.
    emit syncStatus(ReadingLibraryText, 0, 1);
    const auto unread = std::make_shared<std::atomic<int>>(2);
    const auto oneRead = [this, unread] {
        if (--*unread == 0)
            emit syncStatus(ReadingLibraryText, 1, 1);
    };
    reparseLibraries(oneRead);
    oneRead();
    const bool leaveLastSync = env.librariesSynced && env.librariesSynced() && env.networkReachable &&
                               env.networkReachable();
    m_snapshotBusy.store(false);
    if (!leaveLastSync)
        updateLastCloudSync(QDateTime::currentDateTimeUtc().toString(Qt::TextDate));
}

void Controller::reparseAll()
{
    reparseLibraries([] {});
}

void Controller::reparseLibraries(const std::function<void()> &finished)
{
    const LibraryEnvironment env = m_libraryEnvironment;
    if (env.relinkGdtf)
        env.relinkGdtf(LibraryPaths::dataFolder() + QStringLiteral("/Tovrek_GDTFs/Share"), finished);
    else
        QMetaObject::invokeMethod(this, finished, Qt::QueuedConnection);
    // The handlers announce their trees; the announcements reach this object's slots
    // on the GUI thread.
    FwFilehandler::getInstance()->updateCloudModel();
    TfFilehandler::getInstance()->updateCloudModel();
    PfFileHandler::getInstance()->updateCloudModel();
    const QString stamp = FwFilehandler::getInstance()->timeStamp();
    // Reset without notification, on the thread that owns the property.
    QMetaObject::invokeMethod(this, [this, stamp] { m_timeStamp = stamp; }, Qt::QueuedConnection);
}

void Controller::updateLastCloudSync(const QString &timestamp)
{
    QSettings(QString::fromLatin1(QVSettings::OrganisationName), QString::fromLatin1(QVSettings::ApplicationName))
        .setValue(QStringLiteral("Data/LastCloudSync"), timestamp);
    emit cloudSyncChanged();
}

void Controller::exportGDTFAll(const QString &destinationPath)
{
    if (m_gdtfExportRunning) {
        emit error(QStringLiteral("The GDTF export is already running."));
        return;
    }
    m_gdtfExportWatcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(),
                                                     [this, destinationPath] { return exportGdtfBody(destinationPath); }));
    setGdtfExportRunning(true);
}

void Controller::setGdtfExportRunning(bool running)
{
    if (m_gdtfExportRunning == running)
        return;
    m_gdtfExportRunning = running;
    emit gdtfExportRunningChanged();
}

bool Controller::exportGdtfBody(QString destinationPath)
{
    QString folder = FileUrl::toLocalPath(destinationPath);
    if (folder.endsWith(QLatin1String(".gdtf")))
        folder.chop(5);
    // A relative name would land wherever the program happens to run.
    if (folder.isEmpty() || QDir::isRelativePath(folder)) {
        LOG_ERROR("GDTF export folder cannot be made:", folder);
        emit error(QStringLiteral("GDTF export failed: the folder cannot be created."));
        return false;
    }
    const QDir share(LibraryPaths::dataFolder() + QStringLiteral("/Tovrek_GDTFs/Share"));
    const QStringList files =
        share.entryList({QStringLiteral("*.gdtf")}, QDir::Files | QDir::NoSymLinks, QDir::NoSort);
    // An export that wrote nothing is not reported as done, and leaves no empty folder.
    if (files.isEmpty()) {
        LOG_WARN("GDTF export: no GDTF file in", share.path());
        emit error(QStringLiteral("No GDTF files to export."));
        return false;
    }
    const bool madeFolder = !QFileInfo(folder).isDir();
    if (!QDir().mkpath(folder)) {
        LOG_ERROR("GDTF export folder cannot be made:", folder);
        emit error(QStringLiteral("GDTF export failed: the folder cannot be created."));
        return false;
    }
    const qint64 n = files.size();
    const qint64 stops = exportStops();
    QStringList failed;
    for (qint64 i = 0; i < n; ++i) {
        const QString &name = files.at(i);
        // Replaced through a temporary file: a failed copy keeps the earlier file.
        if (!copyForExport(share.filePath(name), folder + QLatin1Char('/') + name, madeFolder ? folder : QString(),
                           stops))
            failed.append(name);
        // Stopped by a close: the files not yet written stay missing, and the
        // export says so.
        if (exportStops() != stops) {
            LOG_WARN("GDTF export stopped by the close after", i + 1, "of", n, "files");
            failed.append(files.mid(i + 1));
            break;
        }
        emit filesExportedMessage(int(i * 100 / n), QStringLiteral("Exporting All GDTF Files"));
    }
    if (!failed.isEmpty()) {
        LOG_ERROR("GDTF files not exported:", failed);
        // The user learns which files to look for, not only how many; a long list is cut
        // short (the log keeps it whole).
        constexpr qsizetype kNamed = 10;
        QString named = failed.mid(0, kNamed).join(QStringLiteral(", "));
        if (failed.size() > kNamed)
            named += QStringLiteral(" and %1 more").arg(failed.size() - kNamed);
        emit error(QStringLiteral("%1 of %2 GDTF files could not be exported: %3.").arg(failed.size()).arg(n).arg(named));
        return false;
    }
    return true;
}

QString Controller::getDefaultPath()
{
    const LibraryEnvironment env = libraryEnvironment();
    const QList<StorageVolumes::Volume> volumes = env.volumes->mountedVolumes();
    LOG_INFO("getDefaultPath ", volumes.size());
    const QString path = StorageVolumes::consoleLibraryFolder(volumes, ProgramDataPath::root());
    LOG_INFO("getDefaultPath path bf ", path);
    if (!QFileInfo(path).isDir())
        return QString();
    return QUrl::fromLocalFile(path).toString();
}

bool Controller::waitForSnapshotTasks(int ms)
{
    QDeadlineTimer deadline(ms);
    auto running = [this] {
        for (const QFuture<void> &f : m_snapshotTasks.futures()) {
            if (!f.isFinished())
                return true;
        }
        return m_gdtfExportWatcher->isRunning();
    };
    while (running() && !deadline.hasExpired()) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    return !running();
}
