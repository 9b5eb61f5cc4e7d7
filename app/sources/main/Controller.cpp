#include "Controller.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <algorithm>
#include <climits>

#include "LogMacros.h"
#include "RDM/Configuration/GdtfLibrary.h"
#include "communication/Communication.h"
#include "communication/DfuModel.h"
#include "device/BaseDevice.h"
#include "device/Locker.h"
#include "model/FWFixtureModel.h"
#include "platform/GdtfConsoleFolder.h"
#include "platform/ProgramDataPath.h"
#include "sync/Downloader.h"
#include "utility/FileLoader.h"
#include "utility/FwFilehandler.h"
#include "utility/ImportFileFromLocal.h"
#include "utility/ParseXML.h"
#include "utility/LibraryPaths.h"
#include "utility/PartsFinderController.h"
#include "utility/PfFileHandler.h"
#include "utility/TfFilehandler.h"

namespace ControllerDetail {
Controller *&theInstance()
{
    static Controller *controller = nullptr;
    return controller;
}

// A device worker must be joined while the application object and the cable
// facade still exist, not by the exit handlers.
void releaseCableRoadBeforeApplicationEnds()
{
    if (Controller *controller = theInstance())
        controller->releaseCableRoad();
}

// "/" + series + "/" + fixture + "/" + version + "/" + package file, resolved inside the
// library root; empty when it is not such a path or leaves the root.
QString libraryPackagePath(const QString &root, const QString &filePath)
{
    const QStringList names = LibraryPaths::entryNames(filePath, 4);
    return names.size() == 4
               ? LibraryPaths::resolve(root, QLatin1Char('/') + names.mid(0, 3).join(QLatin1Char('/')), 3, names.at(3))
               : QString();
}
} // namespace ControllerDetail

Controller *Controller::getInstance()
{
    static Controller instance;
    static const bool registered = [] {
        ControllerDetail::theInstance() = &instance;
        qAddPostRoutine(ControllerDetail::releaseCableRoadBeforeApplicationEnds);
        return true;
    }();
    Q_UNUSED(registered);
    return &instance;
}

Controller::Controller() : Controller(DeviceFactory::defaultRows()) {}

Controller::Controller(QList<DeviceFactory::Row> deviceRows, Communication *cable, PackageExtractor extractor)
    : QWidget(nullptr),
      m_cable(cable ? cable : Communication::instance()),
      m_extractFiles(std::move(extractor)),
      m_lastExportFolder(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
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
    connect(m_importer, qOverload<QString, FwToken>(&ImportFileFromLocal::addEntries), this, &Controller::addToLocal);
    // The cable road unpacks a package beside itself through the importer unless a
    // test hands in its own extraction.
    if (!m_extractFiles)
        m_extractFiles = [this](const QString &packagePath, const QString &folder) {
            return m_importer->extractFiles(packagePath, folder);
        };

    m_downloader = new Downloader(this);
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
    dfu->setFirmwareVersionReader([] {
        Communication *c = Communication::instance();
        bool openedHere = false;
        if (!c->getDeviceInitStatus())
            openedHere = c->deviceInit() != 0;
        const int version = c->getDeviceInitStatus() ? c->getFWVersion() : -1;
        if (openedHere)
            c->closeDevice();
        return version;
    });
    emit eraseTimeChanged(m_eraseTime);
    emit fractionTimeChanged(m_fractionTime);
    emit installationTimeChanged(m_installationTime);
}

Controller::~Controller()
{
    LOG_INFO("__cdecl Controller::~Controller(void)");
    retireRdmWorker();
    m_rdmRetired.waitForFinished();
    releaseCableRoad();
}

void Controller::releaseCableRoad()
{
    if (!m_locker)
        return;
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
    emit deviceStatus(status);
    if (status == BaseDevice::Connected || status == BaseDevice::Disconnected)
        setUpdateFWEnable(status == BaseDevice::Connected);
    if (status == BaseDevice::UpdateFailed && m_road == CableRoad::Uploading)
        m_uploadReportedFailure = true;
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
    if (level == m_authenticateLevel)
        return;
    m_authenticateLevel = level;
    emit authenticateLevelChanged(level);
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
    if (value == m_timeStamp)
        return;
    m_timeStamp = value;
    emit timeStampChanged(value);
}

QString Controller::eraseTime() const
{
    LOG_INFO(Q_FUNC_INFO, m_eraseTime);
    return m_eraseTime;
}

void Controller::setEraseTime(const QString &value)
{
    if (value == m_eraseTime)
        return;
    m_eraseTime = value;
    emit eraseTimeChanged(value);
}

QString Controller::fractionTime() const
{
    LOG_INFO(Q_FUNC_INFO, m_fractionTime);
    return m_fractionTime;
}

void Controller::setFractionTime(const QString &value)
{
    if (value == m_fractionTime)
        return;
    m_fractionTime = value;
    emit fractionTimeChanged(value);
}

QString Controller::installationTime() const
{
    LOG_INFO(Q_FUNC_INFO, m_installationTime);
    return m_installationTime;
}

void Controller::setInstallationTime(const QString &value)
{
    if (value == m_installationTime)
        return;
    m_installationTime = value;
    emit installationTimeChanged(value);
}

// ---- firmware library state ---------------------------------------------------------

void Controller::setFwFilesCount()
{
    const int count = Series::versionCount(m_seriesList);
    if (count == m_fwFilesCount)
        return;
    m_fwFilesCount = count;
    emit fwFilesCountChanged();
}

void Controller::onFixtureInfoUpdated(QList<Series> list)
{
    LOG_INFO(Q_FUNC_INFO, " count - ", list.size());
    m_seriesList = list;
    m_searchObj.setSourceList(list);
    setFwFilesCount();
    loadMapCloud();
    if (m_lastImportFilePath.isEmpty()) {
        emit firmwareListUpdated();
        return;
    }
    const QStringList parts = m_lastImportFilePath.split(QLatin1Char('/'));
    if (parts.size() > 1)
        FwFilehandler::getInstance()->selectPackageByName(parts.constLast());
}

void Controller::onFwFileSourceUpdated(FwToken token)
{
    LOG_INFO(Q_FUNC_INFO, token.series, token.fixture, token.version, token.fileSource);
    for (Series &series : m_seriesList) {
        if (series.name != token.series)
            continue;
        for (SeriesFixture &fixture : series.fixtures) {
            if (fixture.name != token.fixture)
                continue;
            for (FixtureVersion &version : fixture.versions) {
                if (version.versionName == token.version) {
                    version.fileSource = token.fileSource;
                    break;
                }
            }
            break;
        }
        break;
    }
    m_searchObj.setSourceList(m_seriesList);
    emit fwFileSourceUpdated(token.series, token.fixture, token.version, token.fileSource);
}

QList<Series> Controller::seriesList() const
{
    return m_searchObj.isSearchActive() ? m_searchObj.filteredList() : m_seriesList;
}

QList<Series> Controller::fixtureSeriesList() const
{
    return m_fixSearchObj.isSearchActive() ? m_fixSearchObj.filteredList() : m_fixtureSeriesList;
}

void Controller::onTFixtureInfoUpdated(QList<Series> list)
{
    LOG_INFO(Q_FUNC_INFO, " count - ", list.size());
    m_fixtureSeriesList = list;
    m_fixSearchObj.setSourceList(list);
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
    QMutexLocker locker(&m_fwListMapLock);
    m_fwListMap = map;
}

void Controller::removeFromLocal(const QString &key)
{
    const QVariantMap map = getFwListMap();
    LOG_INFO(Q_FUNC_INFO, key, map.contains(key));
    if (!map.contains(key))
        return;
    FwFilehandler *handler = FwFilehandler::getInstance();
    handler->removeFromEntry(key, FwFilehandler::tokenFromEntry(key, map.value(key).toString()));
}

void Controller::addToLocal(QString key, FwToken value)
{
    FwFilehandler::getInstance()->addToEntry(key, value);
}

void Controller::readXmlFileAndSetFirmwareBtnAvailability(const QString &filePath, Enums::FileSource fileSource)
{
    LOG_INFO(Q_FUNC_INFO, filePath, fileSource);
    if (!m_fixtureModelObj) {
        LOG_CRITICAL("m_fixtureModelObj is not initialised");
        return;
    }
    // filePath is "/" + series + "/" + fixture + "/" + version + "/" + package file.
    const QString root = LibraryPaths::rootFor(LibraryPaths::Library::Firmware, fileSource);
    const qsizetype slash = filePath.lastIndexOf(QLatin1Char('/'));
    const QString fileName = filePath.mid(slash + 1);
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    QString descriptor = LibraryPaths::resolve(root, filePath.left(slash), 3,
                                               (dot >= 0 ? fileName.left(dot) : fileName) + QStringLiteral(".xml"));
    QString manufacturer;
    QString bootMode;
    if (!descriptor.isEmpty()) {
        manufacturer = ParseXML::getAttributeValueInsideXMLFile(QStringLiteral("FirmwareDetails"),
                                                                QStringLiteral("Manufacturer"), descriptor)
                           .toString();
        bootMode = ParseXML::getAttributeValueInsideXMLFile(QStringLiteral("FirmwareDetails"),
                                                            QStringLiteral("BootMode"), descriptor)
                       .toString();
    }
    m_fixtureModelObj->setManufacturer(manufacturer);
    m_fixtureModelObj->setBootMode(bootMode.toUInt() != 0 ? 1 : 0);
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

void Controller::updateFirmware(QString deviceType, QString filePath, Enums::FileSource fileSource, bool isArtNetUpdate)
{
    LOG_INFO(QStringLiteral("void __cdecl Controller::updateFirmware(QString,QString,Enums::FileSource,bool)"),
             deviceType, filePath, int(fileSource), isArtNetUpdate);
    if (fileSource != Enums::LOCAL && fileSource != Enums::DOWNLOADED) {
        emit deviceStatus(BaseDevice::FileError);
        return;
    }
    const QString root = LibraryPaths::rootFor(LibraryPaths::Library::Firmware, fileSource);
    if (deviceType == QLatin1String("Tovrek RDM")) {
        // The RDM road leaves the cable's flags and presence poll alone.
        if (filePath.isEmpty()) {
            LOG_CRITICAL("Dev details are Empty!!!");
            return;
        }
        const QString packagePath = ControllerDetail::libraryPackagePath(root, filePath);
        if (packagePath.isEmpty() || !updateFirmwareToTovrekRDMDevice(packagePath, isArtNetUpdate))
            emit deviceStatus(BaseDevice::FileError);
        return;
    }
    if (m_road == CableRoad::Cancelling) {
        LOG_INFO(QStringLiteral("Update waits for the cancelled upload to end"));
        m_pendingUpdate = PendingUpdate{deviceType, filePath, fileSource};
        return;
    }
    if (m_road != CableRoad::Idle) {
        LOG_ERROR(QStringLiteral("An update is running already; refused"), deviceType, filePath);
        return;
    }
    m_cable->exitThread(false);
    m_locker->setExit(false);
    if (deviceType.isEmpty() || filePath.isEmpty()) {
        LOG_CRITICAL("Dev details are Empty!!!");
        return;
    }
    // Another family's protocol must never carry these files.
    if (!selectDevice(deviceType)) {
        LOG_ERROR(QStringLiteral("No device for the type"), deviceType);
        emit deviceStatus(BaseDevice::FileError);
        return;
    }
    const QString packagePath = ControllerDetail::libraryPackagePath(root, filePath);
    if (packagePath.isEmpty()) {
        LOG_ERROR(QStringLiteral("Package path refused"), filePath);
        emit deviceStatus(BaseDevice::FileError);
        return;
    }
    const QFileInfo package(packagePath);
    const QString folder = package.absolutePath();
    LOG_INFO(QStringLiteral("Source File: "), packagePath);
    LOG_INFO(QStringLiteral("Destination folder: "), folder);
    const QString descriptor = folder + QLatin1Char('/') + package.completeBaseName() + QStringLiteral(".xml");
    QStringList files = m_extractFiles(packagePath, folder);
    // Every listed file must lie inside the package's folder and be neither the
    // package nor its descriptor: they are uploaded and then deleted.
    for (const QString &file : std::as_const(files)) {
        const QString cleaned = QDir::cleanPath(QFileInfo(file).absoluteFilePath());
        if (!LibraryPaths::isStrictlyInside(folder, file) || cleaned == QDir::cleanPath(packagePath) ||
            cleaned == QDir::cleanPath(descriptor)) {
            LOG_ERROR(QStringLiteral("Firmware file outside its package folder refused"), file);
            emit deviceStatus(BaseDevice::FileError);
            return;
        }
    }
    if (deviceType == QLatin1String("Tovrek")) {
        for (const QString &file : std::as_const(files)) {
            if (file.contains(QLatin1String(".bank"))) {
                emit deviceStatus(BaseDevice::FileError);
                return;
            }
        }
    }
    if (deviceType == QLatin1String("REZ") && files.size() == 1)
        files = reparseMultiInOneFile(files.first());
    if (files.isEmpty()) {
        // Reported every time; the poll was never paused and no device is touched.
        emit deviceStatus(BaseDevice::ForceSyncError);
        return;
    }
    m_firmwareFiles = files;
    m_road = CableRoad::Preparing;
    m_uploadReportedFailure = false;
    m_cable->pauseTimer(true);
    m_device->init();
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
    if (m_bootMode)
        m_device->writeBootModeControl();
    else
        m_device->writeData();
}

void Controller::setBootMode(int value)
{
    m_bootMode = value != 0;
}

void Controller::bootModeUpdateFirmware()
{
    if (m_road != CableRoad::Uploading || !m_device || !m_bootMode) {
        LOG_ERROR(QStringLiteral("No boot-mode upload prepared; refused"));
        return;
    }
    m_cable->exitThread(false);
    m_locker->setExit(false);
    m_device->writeBootModeData();
}

void Controller::deleteDevice()
{
    LOG_INFO(Q_FUNC_INFO);
    m_cable->exitThread(true);
    m_locker->setExit(true);
    m_cable->closeDevice();
    m_cable->pauseTimer(false);
    if (m_road == CableRoad::Preparing) {
        // The device never got the list: nothing will report an end.
        deleteREZFiles();
        m_road = CableRoad::Idle;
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
    if (!cancelled && outcome == BaseDevice::Failed && !m_uploadReportedFailure)
        emit deviceStatus(BaseDevice::UpdateFailed); // a failure the cable did not report (a short write)
    if (!cancelled && outcome == BaseDevice::FileRefused)
        emit deviceStatus(BaseDevice::FileError);
    endUploadRoad();
    if (m_pendingUpdate) {
        const PendingUpdate next = *m_pendingUpdate;
        m_pendingUpdate.reset();
        updateFirmware(next.deviceType, next.filePath, next.fileSource);
    }
}

void Controller::endUploadRoad()
{
    deleteREZFiles();
    m_cable->pauseTimer(false);
    m_road = CableRoad::Idle;
}

void Controller::deleteREZFiles()
{
    for (const QString &file : std::as_const(m_firmwareFiles)) {
        if (QFile::exists(file))
            QFile::remove(file);
    }
    m_firmwareFiles.clear();
}

void Controller::setAlternateSettings(int value)
{
    LOG_INFO(Q_FUNC_INFO, value);
}

QList<QByteArray> Controller::multiInOneParts(const QByteArray &bytes)
{
    static const QByteArray marker("LightingDesigner");
    QList<qsizetype> hits;
    for (qsizetype at = bytes.indexOf(marker); at >= 0; at = bytes.indexOf(marker, at + marker.size()))
        hits.append(at);
    QList<QByteArray> parts;
    for (int i = 0; i < hits.size(); ++i) {
        const qsizetype end = i + 1 < hits.size() ? hits.at(i + 1) : bytes.size();
        parts.append(bytes.mid(hits.at(i), end - hits.at(i)));
    }
    return parts;
}

QStringList Controller::reparseMultiInOneFile(QString file)
{
    constexpr qint64 kMaxSize = 256 * 1024 * 1024;
    QFile source(file);
    if (!source.open(QIODevice::ReadOnly) || source.size() > kMaxSize) {
        LOG_ERROR(QStringLiteral("Export CSV File Open Failed "), source.errorString(), file);
        return {};
    }
    const QList<QByteArray> contents = multiInOneParts(source.readAll());
    source.close();
    // Parts are named from the file name's own extension, in any case; a part is
    // never the source itself.
    const QFileInfo info(file);
    const QString suffix = info.suffix();
    const QString base = suffix.isEmpty() ? info.fileName() : info.completeBaseName();
    QStringList parts;
    for (int i = 0; i < contents.size(); ++i) {
        const QString name = info.absolutePath() + QLatin1Char('/') + base + QLatin1Char('-') + QString::number(i) +
                             (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
        QSaveFile part(name);
        if (!part.open(QIODevice::WriteOnly) || part.write(contents.at(i)) != contents.at(i).size() || !part.commit()) {
            LOG_ERROR(QStringLiteral("Export CSV File Open Failed "), part.errorString(), name);
            return {};
        }
        parts.append(name);
    }
    return parts;
}

// ---- firmware upload over RDM ----------------------------------------------------

QStringList Controller::rdmPackageFiles(const QString &packagePath, const QString &folder)
{
    QStringList files = m_importer->extractFiles(packagePath, folder);
    if (files.isEmpty())
        files = m_importer->extractBankFiles(packagePath, folder);
    return files;
}

void Controller::setRdmUploadSeams(RdmPackageFiles files, std::optional<TovrekRDM::Link> link,
                                   const RDM_FirmwareUploadTimings &timings)
{
    m_rdmPackageFiles = std::move(files);
    m_rdmLink = std::move(link);
    m_rdmTimings = timings;
}

bool Controller::updateFirmwareToTovrekRDMDevice(const QString &filePath, bool isArtNetUpdate)
{
    const QString folder = QFileInfo(filePath).absolutePath();
    LOG_INFO("Source File: ", filePath);
    LOG_INFO("Destination folder: ", folder);
    const QStringList files = m_rdmPackageFiles ? m_rdmPackageFiles(filePath, folder) : rdmPackageFiles(filePath, folder);
    if (files.isEmpty()) {
        LOG_INFO("No .bank file in ", filePath);
        return false;
    }
    LOG_INFO("File Path ", filePath);
    const QString descriptor = filePath.left(filePath.lastIndexOf(QLatin1Char('.'))) + QStringLiteral(".xml");
    if (!QFileInfo::exists(descriptor))
        return false;
    // The old worker must have ended before a new one opens the link.
    retireRdmWorker();
    m_rdmRetired.waitForFinished();
    auto *worker = new TovrekRDM(descriptor, files.first(), isArtNetUpdate, nullptr,
                                 m_rdmLink.value_or(TovrekRDM::Link()), m_rdmTimings);
    // An empty or unreadable image, or a descriptor without model IDs or version,
    // would erase fixtures and then send them nothing.
    if (worker->collectResult() != Firmware_Upload_Info::Collect::Ok) {
        delete worker;
        return false;
    }
    m_rdmWorker = worker;
    connect(worker, &TovrekRDM::sendDialogMessageToController, this, &Controller::receiveMessageFromTovrekRDM);
    worker->start_Thread_And_Perform_FirmwareUpload();
    return true;
}

void Controller::send_Message(const QString &msg)
{
    LOG_INFO("Controller::send_Message ", QThread::currentThread(), " ", msg);
    if (m_rdmWorker)
        m_rdmWorker->revMessageFromController(msg);
    if (msg == QLatin1String("ABORT OR STOP")) {
        LOG_INFO(" deleting TovrekRDMObj");
        retireRdmWorker();
    }
}

void Controller::retireRdmWorker()
{
    TovrekRDM *worker = std::exchange(m_rdmWorker, nullptr);
    if (!worker)
        return;
    disconnect(worker, nullptr, this, nullptr);
    worker->requestStop();
    m_rdmRetired.waitForFinished();
    const int grace = m_rdmTimings.abortGraceMs;
    m_rdmRetired = QtConcurrent::run(QThreadPool::globalInstance(), [worker, grace] {
        QThread::msleep(ulong(grace));
        delete worker;
    });
}

bool Controller::waitForRdmWorkerRetired(int ms)
{
    QDeadlineTimer deadline(ms);
    while (m_rdmRetired.isRunning() && !deadline.hasExpired())
        QThread::msleep(5);
    return !m_rdmRetired.isRunning();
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

// ---- GDTF exports ------------------------------------------------------------------

QString Controller::getDefaultPath()
{
    return GdtfConsoleFolder::defaultUrl(GdtfConsoleFolder::mountedVolumes(), ProgramDataPath::root());
}

void Controller::exportGDTFAll(QString destinationPath)
{
    if (!m_gdtfExportWatcher) {
        m_gdtfExportWatcher = new QFutureWatcher<void>(this);
        connect(m_gdtfExportWatcher, &QFutureWatcher<void>::finished, this, &Controller::allFilesExported);
    }
    QPointer<Controller> self(this);
    m_gdtfExportWatcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [self, destinationPath] {
        const QStringList failed = GdtfLibrary::exportAllShared(destinationPath, [self](int percent) {
            if (!self)
                return;
            QMetaObject::invokeMethod(self, [self, percent] {
                if (self)
                    emit self->filesExportedMessage(percent, QStringLiteral("Exporting All GDTF Files"));
            }, Qt::QueuedConnection);
        });
        if (!failed.isEmpty() && self) {
            QMetaObject::invokeMethod(self, [self, failed] {
                if (self)
                    emit self->error(QStringLiteral("GDTF files not exported: ") + failed.join(QStringLiteral(", ")));
            }, Qt::QueuedConnection);
        }
    }));
}
