#include "Controller.h"

#include <QStandardPaths>

#include "LogMacros.h"
#include "communication/Communication.h"
#include "communication/DfuModel.h"
#include "device/BaseDevice.h"
#include "device/Locker.h"
#include "sync/Downloader.h"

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
