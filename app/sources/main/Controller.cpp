#include "Controller.h"

#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include "LogMacros.h"
#include "communication/Communication.h"
#include "communication/DfuModel.h"
#include "model/FWFixtureModel.h"
#include "device/BaseDevice.h"
#include "device/Locker.h"
#include "sync/Downloader.h"
#include "utility/FileLoader.h"
#include "utility/FwFilehandler.h"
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

Controller::Controller(QList<DeviceFactory::Row> deviceRows)
    : QWidget(nullptr),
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

    m_downloader = new Downloader(this);
    m_locker = new Locker;
    m_deviceFactory = new DeviceFactory(m_locker, std::move(deviceRows));
    // The cable's state reaches the pages through this object.
    Communication *cable = Communication::instance();
    connect(cable, &Communication::deviceStatus, this, &Controller::sendStatus);
    connect(cable, &Communication::dfuStatus, this, &Controller::sendDFUStatus);
    DfuModel *dfu = DfuModel::instance();
    cable->setDfuProbe(dfu->presenceCheck());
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
    emit deviceStatus(status);
}

void Controller::sendDFUStatus(int status)
{
    emit dfuStatus(status);
}

void Controller::holdDFUThread(int status)
{
    Communication::instance()->holdDFUThread(status);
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

// ---- firmware upload over RDM ----------------------------------------------------

QStringList Controller::rdmPackageFilesFromDescriptor(const QString &packagePath, const QString &folder)
{
    const QString descriptorPath = packagePath.left(packagePath.lastIndexOf(QLatin1Char('.'))) + QStringLiteral(".xml");
    QFile file(descriptorPath);
    QDomDocument doc;
    if (!file.open(QIODevice::ReadOnly) || !doc.setContent(&file))
        return {};
    for (const QString &tag : {QStringLiteral("FirmwareFile"), QStringLiteral("BankFile")}) {
        QStringList out;
        const QDomNodeList nodes = doc.elementsByTagName(tag);
        for (int i = 0; i < nodes.size(); ++i) {
            const QString name = nodes.at(i).toElement().attribute(QStringLiteral("Name"));
            if (!name.isEmpty())
                out.append(QDir(folder).absoluteFilePath(name));
        }
        if (!out.isEmpty())
            return out;
    }
    return {};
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
    const QStringList files = m_rdmPackageFiles ? m_rdmPackageFiles(filePath, folder) : QStringList();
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
