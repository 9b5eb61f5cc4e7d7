#include "communication/DfuModel.h"

#include <QCoreApplication>
#include <QDir>

#include <memory>

#include "LogMacros.h"
#include "communication/Communication.h"
#include "platform/UsbDfuProbe.h"

namespace DfuModelDetail {
std::function<bool()> libusbPresenceCheck()
{
    auto probe = std::make_shared<UsbDfuProbe>();
    return [probe] { return probe->isPresent(); };
}
}

DfuModel::DfuModel()
    : DfuModel(Environment())
{
}

DfuModel::DfuModel(const Environment &environment)
    : QAbstractListModel(nullptr)
    , m_handler(environment.programmerPath, environment.timings)
    , m_applicationFolder(environment.applicationFolder.isEmpty() ? QCoreApplication::applicationDirPath()
                                                                  : environment.applicationFolder)
    , m_presenceCheck(environment.presenceCheck ? environment.presenceCheck
                                                : DfuModelDetail::libusbPresenceCheck())
{
    // The handler reports from a pool thread; these reach the pages queued on the
    // model's (GUI) thread.
    connect(&m_handler, &DfuHandler::notifyFinished, this, &DfuModel::updateCompleted);
    connect(&m_handler, &DfuHandler::notifyError, this, &DfuModel::dfuError);
    connect(&m_handler, &DfuHandler::notifyProgress, this, &DfuModel::dfuProgress);

    const int count = getDFUFileCount();
    LOG_INFO("Total DFUModel ", count);
    if (count != 0)
        setDfuIndex(0);
}

DfuModel::~DfuModel()
{
    // The handler cancels a running flash when it goes; its last report must not
    // reach this half-destroyed model.
    disconnect(&m_handler, nullptr, this, nullptr);
}

DfuModel *DfuModel::instance()
{
    static DfuModel model;
    return &model;
}

QString DfuModel::dfuFolder() const
{
    return m_applicationFolder + QStringLiteral("/DFU");
}

int DfuModel::getDFUFileCount()
{
    while (!m_records.isEmpty()) {
        beginRemoveRows(QModelIndex(), 0, 0);
        m_records.removeFirst();
        m_fileCount = int(m_records.size());
        endRemoveRows();
    }
    m_records.clear();
    m_fileCount = 0;

    const QDir folder(dfuFolder());
    if (!folder.exists())
        return 0;
    const QStringList files = folder.entryList({QStringLiteral("*.hex")}, QDir::Files | QDir::NoDotAndDotDot,
                                               QDir::Name | QDir::IgnoreCase);
    if (!files.isEmpty())
        LOG_INFO(Q_FUNC_INFO, files.size());

    for (int i = 0; i < files.size(); ++i) {
        DfuFileRecord record;
        record.index = i;
        record.fileName = files.at(i);
        record.version = DfuFileRecord::versionFromFileName(record.fileName);
        m_latestVersion = std::max(m_latestVersion, record.version.toInt());
        record.path = dfuFolder() + QStringLiteral("//") + record.fileName;
        beginInsertRows(QModelIndex(), i, i);
        m_records.append(record);
        m_fileCount = int(m_records.size());
        endInsertRows();
    }
    return int(files.size());
}

int DfuModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_fileCount;
}

QVariant DfuModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_records.size())
        return QVariant();
    const DfuFileRecord &record = m_records.at(index.row());
    switch (role) {
    case DfuNameRole:
        return DfuFileRecord::displayVersion(record.version);
    case DfuPathRole:
        return record.path;
    case DfuIndexRole:
        return record.index;
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> DfuModel::roleNames() const
{
    return {{DfuNameRole, "dfuName"}, {DfuPathRole, "dfuPath"}};
}

bool DfuModel::is_dfuAvailable()
{
    return m_presenceCheck();
}

void DfuModel::setDfuIndex(int dfuIndex)
{
    LOG_INFO("Index = ", dfuIndex);
    if (dfuIndex < 0 || dfuIndex >= m_records.size() || dfuIndex == m_dfuIndex)
        return;
    const DfuFileRecord &record = m_records.at(dfuIndex);
    m_currentVersion = DfuFileRecord::displayVersion(record.version);
    m_dfuIndex = dfuIndex;
    m_dfuFileName = record.fileName;
    LOG_INFO(Q_FUNC_INFO, m_dfuFileName);
    emit dfuFileNameChanged(m_dfuFileName);
    emit dfuIndexChanged(m_dfuIndex);
}

void DfuModel::changedDfuIndex(int newIndex)
{
    setDfuIndex(newIndex);
}

void DfuModel::setDfuFileName(QString dfuFileName)
{
    m_dfuFileName = dfuFileName;
    LOG_INFO(Q_FUNC_INFO, m_dfuFileName);
    emit dfuFileNameChanged(m_dfuFileName);
}

void DfuModel::setDfuVersion(QString dfuVersion)
{
    m_dfuVersion = dfuVersion;
    emit dfuVersionChanged(m_dfuVersion);
}

void DfuModel::updateDFUFirmware()
{
    // Only an image that the scan found is flashed: a name set from the pages that
    // is not one of the rows (another folder, "..", a typo) goes to the tool as no
    // file at all, and the update ends with "Invalid Firmware File".
    QString path;
    for (const DfuFileRecord &record : std::as_const(m_records)) {
        if (!m_dfuFileName.isEmpty() && record.fileName == m_dfuFileName) {
            path = dfuFolder() + QLatin1Char('/') + m_dfuFileName;
            break;
        }
    }
    if (path.isEmpty() && !m_dfuFileName.isEmpty())
        LOG_WARN(Q_FUNC_INFO, "not a scanned image:", m_dfuFileName);
    m_handler.flash(path);
}

QString DfuModel::getFWVersion()
{
    const int version = m_firmwareVersionReader ? m_firmwareVersionReader() : -1;
    if (version >= 0)
        setDfuVersion(QString::number(version, 16).toUpper());
    else if (m_firmwareVersionReader && !m_dfuVersion.isEmpty())
        // The cable asked about did not answer: the version of the cable seen before
        // is not this one's, and would tell the pages it runs the latest firmware.
        setDfuVersion(QString());
    return m_dfuVersion;
}

int DfuModel::readCableVersion(Communication &cable)
{
    bool openedHere = false;
    if (!cable.getDeviceInitStatus())
        openedHere = cable.deviceInit() != 0;
    // The cable answers 0 when its descriptor did not come: that is no version.
    const int version = cable.getDeviceInitStatus() ? cable.getFWVersion() : 0;
    if (openedHere)
        cable.closeDevice();
    return version > 0 ? version : -1;
}

QString DfuModel::getCurrentVersion()
{
    return m_currentVersion;
}

QString DfuModel::getLatestVersion()
{
    return QString::number(m_latestVersion);
}
