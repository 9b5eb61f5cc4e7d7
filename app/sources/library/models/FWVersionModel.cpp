#include "library/models/FWVersionModel.h"

#include "library/models/IndexClamp.h"
#include "LogMacros.h"
#include "utility/LibraryPaths.h"
#include "library/ParseXML.h"

FWVersionModel::FWVersionModel(QObject *parent) : FWVersionModel(FirmwareListSources::controller(), parent) {}

FWVersionModel::FWVersionModel(FirmwareListSource source, QObject *parent)
    : QAbstractListModel(parent), m_source(std::move(source))
{
    m_seriesList = m_source ? m_source() : QList<Series>();
}

int FWVersionModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_versionList.size());
}

QVariant FWVersionModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !IndexClamp::inside(index.row(), int(m_versionList.size())))
        return QVariant();
    const FixtureVersion &version = m_versionList.at(index.row());
    switch (role) {
    case IsSelectedRole:
        return version.isSelected;
    case IsFavoriteRole:
        return version.isFavorite;
    case VersionNameRole:
        return version.versionName;
    case FilePathRole:
        return version.filePath;
    case FileSrcRole:
        return QVariant::fromValue(version.fileSource);
    case HasBankFileRole:
        return version.hasBankFile;
    case HasK7FWFileRole:
        return version.hasK7FWFile;
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> FWVersionModel::roleNames() const
{
    return {{IsSelectedRole, "IsSelected"},     {IsFavoriteRole, "IsFavorite"},   {VersionNameRole, "VersionName"},
            {FilePathRole, "FilePath"},         {FileSrcRole, "FileSrc"},         {HasBankFileRole, "HasBankFile"},
            {HasK7FWFileRole, "HasK7FWFile"}};
}

// ---- properties ------------------------------------------------------------------------

void FWVersionModel::setSeriesName(const QString &value)
{
    m_seriesName = value;
    emit seriesNameChanged(value);
}

void FWVersionModel::setFixtureName(const QString &value)
{
    if (value == m_fixtureName)
        return;
    m_fixtureName = value;
    emit fixtureNameChanged(value);
}

QString FWVersionModel::versionName() const
{
    return m_versionList.isEmpty() ? QString() : m_versionName;
}

void FWVersionModel::setVersionName(const QString &value)
{
    m_versionName = value;
    emit versionNameChanged(value);
}

void FWVersionModel::setBootMode(int value)
{
    if (value == m_bootMode)
        return;
    m_bootMode = value;
    emit bootModeChanged(value);
}

void FWVersionModel::setManufacturer(const QString &value)
{
    if (value == m_manufacturer)
        return;
    m_manufacturer = value;
    emit manufacturerChanged(value);
}

void FWVersionModel::setFilePath(const QString &value)
{
    m_filePath = value;
    emit filePathChanged(value);
}

void FWVersionModel::setFileName(const QString &value)
{
    m_fileName = value;
    emit fileNameChanged(value);
}

void FWVersionModel::setDevModel(const QString &value)
{
    if (value == m_devModel)
        return;
    m_devModel = value;
    emit devModelChanged(value);
}

void FWVersionModel::setBankFile(int value)
{
    m_bankFile = value;
    emit bankFileChanged(value);
}

void FWVersionModel::setk7FWFileFromModel(int value)
{
    m_k7FWFileFromModel = value;
    emit k7FWFileFromModelChanged();
}

void FWVersionModel::setk7FWFile(int value)
{
    m_k7FWFile = value != 0 ? 1 : 0;
    emit k7FWFileChanged(m_k7FWFile != 0);
}

bool FWVersionModel::versionSelected() const
{
    return IndexClamp::inside(m_versionIndex, int(m_versionList.size()));
}

Enums::FileSource FWVersionModel::fileSource() const
{
    return versionSelected() ? m_versionList.at(m_versionIndex).fileSource : Enums::NONE;
}

void FWVersionModel::setFileSource(Enums::FileSource value)
{
    emit fileSourceChanged(value);
}

void FWVersionModel::setCanUpdateViaDmx(bool value)
{
    if (value == m_canUpdateViaDmx)
        return;
    m_canUpdateViaDmx = value;
    emit canUpdateViaDmxChanged();
}

void FWVersionModel::setCanUpdateViaNetwork(bool value)
{
    if (value == m_canUpdateViaNetwork)
        return;
    m_canUpdateViaNetwork = value;
    emit canUpdateViaNetworkChanged();
}

// ---- selection ---------------------------------------------------------------------------

void FWVersionModel::seriesStep(int index, bool isSearchActivate)
{
    const int count = int(m_seriesList.size());
    m_seriesIndex = IndexClamp::clamp(index, count, m_seriesIndex, isSearchActivate, IndexClamp::Beyond::AtOrAfterEnd);
    emit seriesIndexChanged(m_seriesIndex);
    if (IndexClamp::inside(m_seriesIndex, count))
        setSeriesName(m_seriesList.at(m_seriesIndex).name);
}

void FWVersionModel::setSeriesIndex(int index)
{
    LOG_INFO(Q_FUNC_INFO, index, " , Count - ", m_seriesList.size());
    m_seriesIndex = index;
    m_fixtureIndex = 0;
    seriesStep(index, false);
    setFixtureIndex(0, false, false);
}

void FWVersionModel::setFixtureIndex(int index, bool calledFromRefresh, bool isSearchActivate)
{
    LOG_INFO(Q_FUNC_INFO, index, m_seriesIndex, m_seriesList.size());
    m_fixtureList = IndexClamp::inside(m_seriesIndex, int(m_seriesList.size()))
        ? m_seriesList.at(m_seriesIndex).fixtures
        : QList<SeriesFixture>();
    const int count = int(m_fixtureList.size());
    m_fixtureIndex =
        IndexClamp::clamp(index, count, m_fixtureIndex, isSearchActivate, IndexClamp::Beyond::AtOrAfterEnd);

    while (!m_versionList.isEmpty()) {
        beginRemoveRows(QModelIndex(), 0, 0);
        m_versionList.removeFirst();
        endRemoveRows();
    }
    emit fixtureIndexChanged(m_fixtureIndex);

    QList<FixtureVersion> versions;
    if (IndexClamp::inside(m_fixtureIndex, count)) {
        const SeriesFixture &fixture = m_fixtureList.at(m_fixtureIndex);
        LOG_INFO("name: ", fixture.name, " BootMode: ", fixture.bootMode, " Manufacturer: ", fixture.manufacturer);
        setFixtureName(fixture.name);
        setBootMode(fixture.bootMode ? 1 : 0);
        setManufacturer(fixture.manufacturer);
        versions = fixture.versions;
    }
    for (const FixtureVersion &version : std::as_const(versions)) {
        const int row = int(m_versionList.size());
        beginInsertRows(QModelIndex(), row, row);
        m_versionList.append(version);
        endInsertRows();
    }

    if (isSearchActivate)
        setVersionIndex(0, true);
    else if (calledFromRefresh)
        setVersionIndex(m_versionIndex, false);
    else
        setVersionIndex(0, false);
}

void FWVersionModel::setVersionIndex(int index, bool isSearchActivate)
{
    LOG_INFO(" from set Version indes :- ", m_versionIndex, index);
    const int count = int(m_versionList.size());
    m_versionIndex = IndexClamp::clamp(index, count, m_versionIndex, isSearchActivate, IndexClamp::Beyond::AtEnd);
    emit versionIndexChanged(m_versionIndex);
    FixtureVersion selected;
    if (versionSelected())
        selected = m_versionList.at(m_versionIndex);
    // With no version selected the values empty out (selected is then the default
    // record: empty texts, flags false, source NONE).
    setDevModel(selected.deviceModelIDs);
    setVersionName(selected.versionName);
    setFilePath(selected.filePath);
    setBankFile(selected.hasBankFile ? 1 : 0);
    setk7FWFileFromModel(selected.hasK7FWFile ? 1 : 0);
    emit fileSourceChanged(selected.fileSource);
    setFileName(selected.key);
    setCanUpdateViaDmx(selected.viaDMX);
    setCanUpdateViaNetwork(selected.viaNetwork);
}

void FWVersionModel::refreshVersionView(bool isSearchActivate)
{
    LOG_INFO(" from set refresh indes :- ", m_fixtureIndex);
    m_seriesList = m_source ? m_source() : QList<Series>();
    if (isSearchActivate) {
        seriesStep(0, true);
        setFixtureIndex(0, true, true);
    } else {
        seriesStep(m_seriesIndex, false);
        setFixtureIndex(m_fixtureIndex, true, false);
    }
}

void FWVersionModel::updateList()
{
    m_seriesList = m_source ? m_source() : QList<Series>();
}

void FWVersionModel::updateFileSource(const QString &series, const QString &fixture, const QString &version,
                                      Enums::FileSource src)
{
    if (series != m_seriesName || fixture != m_fixtureName)
        return;
    for (int row = 0; row < m_versionList.size(); ++row) {
        if (m_versionList.at(row).versionName != version)
            continue;
        m_versionList[row].fileSource = src;
        const QModelIndex changed = index(row);
        emit dataChanged(changed, changed, {FileSrcRole});
        if (row == m_versionIndex)
            emit fileSourceChanged(src);
        return;
    }
}

void FWVersionModel::checkAndSetK7FWFileFlagIfExist(const QString &filePath, Enums::FileSource fileSource)
{
    if (fileSource == Enums::CLOUD || fileSource == Enums::DELETED || fileSource == Enums::NONE) {
        LOG_INFO("File not downloaded");
        return;
    }
    const QString root = LibraryPaths::rootFor(LibraryPaths::Library::Firmware, fileSource);
    // filePath is "/" + series + "/" + fixture + "/" + version + "/" + package file.
    const qsizetype slash = filePath.lastIndexOf(QLatin1Char('/'));
    const QString fileName = filePath.mid(slash + 1);
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString descriptorName = (dot >= 0 ? fileName.left(dot) : fileName) + QStringLiteral(".xml");
    QString descriptor = LibraryPaths::resolve(root, filePath.left(slash), 3, descriptorName);
    QString name;
    if (!descriptor.isEmpty())
        name = ParseXML::getAttributeValueInsideXMLFile(QStringLiteral("K7FWFile"), QStringLiteral("Name"), descriptor)
                   .toString();
    const bool named = !name.isEmpty() && name != QLatin1String("0")
        && name.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0;
    setk7FWFile(named ? 1 : 0);
}

QString FWVersionModel::fwFilePath() const
{
    const QString path = versionSelected() ? m_versionList.at(m_versionIndex).filePath : QString();
    LOG_INFO(Q_FUNC_INFO, path);
    return path;
}
