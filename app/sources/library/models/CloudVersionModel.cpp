#include "library/models/CloudVersionModel.h"

#include "library/models/CloudPackageFolder.h"
#include "library/models/IndexClamp.h"
#include "LogMacros.h"
#include "library/FwFilehandler.h"
#include "utility/LibraryPaths.h"

CloudVersionModel::CloudVersionModel(QObject *parent) : CloudVersionModel(FirmwareListSources::controller(), parent) {}

CloudVersionModel::CloudVersionModel(FirmwareListSource source, QObject *parent)
    : QAbstractListModel(parent), m_source(std::move(source))
{
    m_series = m_source ? m_source() : QList<Series>();
    m_seriesIndex = 0;
    m_fixtureIndex = 0;
    seriesStep(0, false);
    setCloudFixtureIndex(0, false, false);
}

int CloudVersionModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant CloudVersionModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !IndexClamp::inside(index.row(), int(m_rows.size())))
        return QVariant();
    const FixtureVersion &version = m_rows.at(index.row());
    switch (role) {
    case IsSelectedRole:
        return version.isSelected;
    case IsFavoriteRole:
        return version.isFavorite;
    case VersionNameRole:
        return version.versionName;
    case FilePathRole:
        return version.filePath;
    case AuthorInfoRole:
        return version.author;
    case CommentInfoRole:
        return version.comment;
    case FileSrcRole:
        return QVariant::fromValue(version.fileSource);
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> CloudVersionModel::roleNames() const
{
    return {{IsSelectedRole, "IsSelected"},   {IsFavoriteRole, "IsFavorite"},   {VersionNameRole, "VersionName"},
            {FilePathRole, "FilePath"},       {AuthorInfoRole, "AuthorInfo"},   {CommentInfoRole, "commentInfo"},
            {FileSrcRole, "FileSrc"}};
}

// ---- properties: every setter stores and announces ---------------------------------

void CloudVersionModel::setFileName(const QString &value) { m_fileName = value; emit fileNameChanged(value); }
void CloudVersionModel::setFilePath(const QString &value) { m_filePath = value; emit filePathChanged(value); }
void CloudVersionModel::setSeriesName(const QString &value) { m_seriesName = value; emit seriesNameChanged(value); }
void CloudVersionModel::setFixtureName(const QString &value) { m_fixtureName = value; emit fixtureNameChanged(value); }
void CloudVersionModel::setAuthorName(const QString &value) { m_authorName = value; emit authorNameChanged(value); }
void CloudVersionModel::setUserComment(const QString &value) { m_userComment = value; emit userCommentChanged(value); }
void CloudVersionModel::setFwPath(const QString &value) { m_fwPath = value; emit fwPathChanged(value); }
void CloudVersionModel::setReadMePath(const QString &value) { m_readmePath = value; emit readmePathChanged(value); }
void CloudVersionModel::setpfwPath(const QString &value) { m_pfwPath = value; emit pfwPathChanged(value); }
void CloudVersionModel::setBankPath(const QString &value) { m_bankPath = value; emit bankPathChanged(value); }
void CloudVersionModel::setLastModified(const QString &value) { m_lastModified = value; emit lastModifiedChanged(value); }
void CloudVersionModel::setManufacturer(const QString &value) { m_manufacturer = value; emit manufacturerChanged(); }
void CloudVersionModel::setFileSource(Enums::FileSource value) { emit fileSourceChanged(value); }
void CloudVersionModel::setDevModel(const QVariantList &value) { m_devModel = value; emit devModelChanged(); }
void CloudVersionModel::setCanUpdateViaDmx(bool value) { m_viaDmx = value; emit canUpdateViaDmxChanged(); }
void CloudVersionModel::setCanUpdateViaNetwork(bool value) { m_viaNetwork = value; emit canUpdateViaNetworkChanged(); }
void CloudVersionModel::setBootMode(int bootMode) { m_bootMode = bootMode; emit bootModeChanged(bootMode); }

void CloudVersionModel::setCloudVersionName(const QString &value)
{
    m_versionName = value;
    emit cloudVersionNameChanged(value);
}

Enums::FileSource CloudVersionModel::fileSource() const
{
    return IndexClamp::inside(m_versionIndex, int(m_rows.size())) ? m_rows.at(m_versionIndex).fileSource : Enums::NONE;
}

QVariantList CloudVersionModel::splitDeviceModelIds(const QString &ids)
{
    QVariantList out;
    if (ids.isEmpty())
        return out;
    for (QString part : ids.split(QLatin1Char(','), Qt::KeepEmptyParts))
        out << part.remove(QStringLiteral("0x"), Qt::CaseSensitive).trimmed();
    return out;
}

// ---- selection ------------------------------------------------------------------------

void CloudVersionModel::seriesStep(int index, bool isSearchActivate)
{
    const int count = int(m_series.size());
    m_seriesIndex = IndexClamp::apply(IndexClamp::Rule::A, index, count, m_seriesIndex, isSearchActivate);
    emit cloudSeriesIndexChanged(m_seriesIndex);
    if (IndexClamp::inside(m_seriesIndex, count))
        setSeriesName(m_series.at(m_seriesIndex).name);
}

void CloudVersionModel::setCloudSeriesIndex(int index)
{
    m_seriesIndex = index;
    m_fixtureIndex = 0;
    seriesStep(index, false);
    setCloudFixtureIndex(0, false, false);
}

void CloudVersionModel::setCloudFixtureIndex(int index, bool calledFromRefresh, bool isSearchActivate)
{
    LOG_INFO(Q_FUNC_INFO, index, m_seriesIndex, m_series.size());
    m_fixtures = IndexClamp::inside(m_seriesIndex, int(m_series.size())) ? m_series.at(m_seriesIndex).fixtures
                                                                        : QList<SeriesFixture>();
    const int count = int(m_fixtures.size());
    m_fixtureIndex = IndexClamp::apply(IndexClamp::Rule::A, index, count, m_fixtureIndex, isSearchActivate);
    while (!m_rows.isEmpty()) {
        beginRemoveRows(QModelIndex(), 0, 0);
        m_rows.removeFirst();
        endRemoveRows();
    }
    emit cloudFixtureIndexChanged(m_fixtureIndex);
    if (IndexClamp::inside(m_fixtureIndex, count)) {
        const SeriesFixture &fixture = m_fixtures.at(m_fixtureIndex);
        setManufacturer(fixture.manufacturer);
        setFixtureName(fixture.name);
        setBootMode(fixture.bootMode ? 1 : 0);
        LOG_INFO("name: " + fixture.name + " BootMode: " + QString::number(fixture.bootMode ? 1 : 0)
                 + " Manufacturer: " + fixture.manufacturer);
        for (const FixtureVersion &version : fixture.versions) {
            const int row = int(m_rows.size());
            beginInsertRows(QModelIndex(), row, row);
            m_rows.append(version);
            endInsertRows();
        }
    }
    if (calledFromRefresh && !isSearchActivate)
        setCloudVersionIndex(m_versionIndex, false);
    else
        setCloudVersionIndex(0, isSearchActivate);
}

void CloudVersionModel::setFileLists(const QString &k7, const QString &bank, const QString &firmware,
                                     const QString &support, const QString &lastModified)
{
    setpfwPath(k7);
    setBankPath(bank);
    setFwPath(firmware);
    setReadMePath(support);
    setLastModified(lastModified);
}

void CloudVersionModel::clearDetails()
{
    setFileLists(QString(), QString(), QString(), QString(), QString());
    setDevModel(QVariantList());
    setCloudVersionName(QString());
    setAuthorName(QString());
    setUserComment(QString());
    setFilePath(QString());
    setFileName(QString());
    emit fileSourceChanged(Enums::NONE);
    setCanUpdateViaDmx(false);
    setCanUpdateViaNetwork(false);
}

void CloudVersionModel::setCloudVersionIndex(int index, bool isSearchActivate)
{
    const int count = int(m_rows.size());
    m_versionIndex = IndexClamp::apply(IndexClamp::Rule::B, index, count, m_versionIndex, isSearchActivate);
    emit cloudVersionIndexChanged(m_versionIndex);
    if (!IndexClamp::inside(m_versionIndex, count)) {
        clearDetails();
    } else {
        const FixtureVersion row = m_rows.at(m_versionIndex);
        if (row.fileSource == Enums::LOCAL || row.fileSource == Enums::DOWNLOADED) {
            const QString root = LibraryPaths::rootFor(LibraryPaths::Library::Firmware, row.fileSource);
            const CloudPackageFolder::Contents found = CloudPackageFolder::read(
                root, row.filePath,
                {QStringLiteral("K7FWFile"), QStringLiteral("FirmwareFile"), QStringLiteral("BankFile"),
                 QStringLiteral("SupportFile")});
            if (found.found) {
                LOG_INFO("FW List " + found.lists.at(1), "K7 List " + found.lists.at(0), "Bank List " + found.lists.at(2),
                         "Supp List " + found.lists.at(3), "LastModified " + found.lastModified);
                setFileLists(found.lists.at(0), found.lists.at(2), found.lists.at(1), found.lists.at(3),
                             found.lastModified);
            }
        } else {
            clearDetails();
        }
        setDevModel(splitDeviceModelIds(row.deviceModelIDs));
        setCloudVersionName(row.versionName);
        setAuthorName(row.author);
        setUserComment(row.comment);
        setFilePath(row.filePath);
        emit fileSourceChanged(row.fileSource);
        setFileName(row.key);
        setCanUpdateViaDmx(row.viaDMX);
        setCanUpdateViaNetwork(row.viaNetwork);
    }
    const QString key = m_filePath.mid(m_filePath.lastIndexOf(QLatin1Char('/')) + 1);
    setManufacturer(FwFilehandler::getInstance()->parseEntryManufacturer(key));
}

void CloudVersionModel::refreshCloudVersionView(bool isSearchActivate)
{
    m_series = m_source ? m_source() : QList<Series>();
    if (isSearchActivate) {
        seriesStep(0, true);
        setCloudFixtureIndex(0, true, true);
    } else {
        seriesStep(m_seriesIndex, false);
        setCloudFixtureIndex(m_fixtureIndex, true, false);
    }
}

void CloudVersionModel::refreshCloudVersionViewAfterPackageCreation(int newSeriesIndex, int newFixtureIndex,
                                                                   int newVersionIndex)
{
    m_seriesIndex = newSeriesIndex;
    m_fixtureIndex = newFixtureIndex;
    m_versionIndex = newVersionIndex;
    m_series = m_source ? m_source() : QList<Series>();
    seriesStep(newSeriesIndex, false);
    setCloudFixtureIndex(newFixtureIndex, true, false);
}

void CloudVersionModel::updateFileSource(QString series, QString fixture, QString version, Enums::FileSource src)
{
    if (series != m_seriesName || fixture != m_fixtureName)
        return;
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows.at(row).versionName != version)
            continue;
        m_rows[row].fileSource = src;
        const QModelIndex changed = index(row);
        emit dataChanged(changed, changed, {FileSrcRole});
        if (row == m_versionIndex)
            emit fileSourceChanged(src);
        return;
    }
}

void CloudVersionModel::updateList()
{
    m_series = m_source ? m_source() : QList<Series>();
}
