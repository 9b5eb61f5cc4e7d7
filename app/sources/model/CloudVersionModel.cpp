/*
 * Fills the firmware page's form from the selection in the series tree. An index setter hands the
 * request to the base class, and the overrides topChosen(), middleChosen() and rowChosen() copy
 * the chosen entry into the members through the setters. For a package stored on this machine
 * rowChosen() also reads the package folder for the file lists. updateFileSource() relies on the
 * series and fixture names left by earlier calls.
 */
#include "CloudVersionModel.h"

#include "CloudPackageFolder.h"
#include "LogMacros.h"
#include "utility/FwFilehandler.h"
#include "utility/LibraryPaths.h"

CloudVersionModel::CloudVersionModel(QObject *parent) : CloudVersionModel(FirmwareListSources::controller(), parent) {}

// Each table entry ties a role to its name in QML and to a function that reads the value from a
// row. The case of the names counts: commentInfo starts in lower case. FileSrcRole is also passed
// in the settings, so replacing that role means changing both places.
CloudVersionModel::CloudVersionModel(FirmwareListSource source, QObject *parent)
    : TreeLeafListModel(
          std::move(source),
          {IndexClamp::Rule::A, IndexClamp::Rule::A, IndexClamp::Rule::B, RowSteps::OneByOne, FileSrcRole},
          {{IsSelectedRole, "IsSelected", [](const FixtureVersion &v) { return QVariant(v.isSelected); }},
           {IsFavoriteRole, "IsFavorite", [](const FixtureVersion &v) { return QVariant(v.isFavorite); }},
           {VersionNameRole, "VersionName", [](const FixtureVersion &v) { return QVariant(v.versionName); }},
           {FilePathRole, "FilePath", [](const FixtureVersion &v) { return QVariant(v.filePath); }},
           {AuthorInfoRole, "AuthorInfo", [](const FixtureVersion &v) { return QVariant(v.author); }},
           {CommentInfoRole, "commentInfo", [](const FixtureVersion &v) { return QVariant(v.comment); }},
           {FileSrcRole, "FileSrc", [](const FixtureVersion &v) { return QVariant::fromValue(v.fileSource); }}},
          parent)
{
    // The base part is complete here, so virtual calls from start() reach the overrides below.
    start();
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
// Announces without storing, as fileSource() reads the selected row; updateFileSource() is the way
// to change a row's source.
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
    return selectedSource();
}

// "0x12, 0x34" gives "12" and "34"; "0x1,,0x2" gives "1", "" and "2", because empty parts are
// kept. The match is case-sensitive, so "0X12" stays as it is.
QVariantList CloudVersionModel::splitDeviceModelIds(const QString &ids)
{
    QVariantList out;
    // Splitting an empty text with KeepEmptyParts would yield one empty entry instead of an empty
    // list.
    if (ids.isEmpty())
        return out;
    for (QString part : ids.split(QLatin1Char(','), Qt::KeepEmptyParts))
        out << part.remove(QStringLiteral("0x"), Qt::CaseSensitive).trimmed();
    return out;
}

// ---- selection ------------------------------------------------------------------------

void CloudVersionModel::topChosen(const Series *series)
{
    emit cloudSeriesIndexChanged(m_topIndex);
    if (series)
        setSeriesName(series->name);
}

void CloudVersionModel::setCloudSeriesIndex(int index)
{
    selectTop(index);
}

void CloudVersionModel::setCloudFixtureIndex(int index, bool calledFromRefresh, bool isSearchActivate)
{
    LOG_INFO(Q_FUNC_INFO, index, m_topIndex, m_tree.size());
    selectMiddle(index, calledFromRefresh, isSearchActivate);
}

void CloudVersionModel::middleChosen(const SeriesFixture *fixture)
{
    emit cloudFixtureIndexChanged(m_middleIndex);
    // Without a fixture, the manufacturer, name and boot mode keep their last values.
    if (!fixture)
        return;
    setManufacturer(fixture->manufacturer);
    setFixtureName(fixture->name);
    setBootMode(fixture->bootMode ? 1 : 0);
    LOG_INFO("name: " + fixture->name + " BootMode: " + QString::number(fixture->bootMode ? 1 : 0)
             + " Manufacturer: " + fixture->manufacturer);
}

// All five parameters are QString, so a swapped pair would compile unnoticed. Bank comes before
// firmware here, unlike in the request rowChosen() makes.
void CloudVersionModel::setFileLists(const QString &k7, const QString &bank, const QString &firmware,
                                     const QString &support, const QString &lastModified)
{
    setpfwPath(k7);
    setBankPath(bank);
    setFwPath(firmware);
    setReadMePath(support);
    setLastModified(lastModified);
}

// Sends empty or false values through the setters so that bindings follow. Series name, fixture
// name and boot mode are left alone, as they belong to the levels above; the manufacturer is set
// by rowChosen() afterwards.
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
    chooseRow(index, isSearchActivate);
}

// The order matters: the index signal, then the details, then the manufacturer, which is derived
// from m_filePath and so needs setFilePath() or clearDetails() to have run.
void CloudVersionModel::rowChosen(const FixtureVersion *version)
{
    emit cloudVersionIndexChanged(m_index);
    if (!version) {
        clearDetails();
    } else {
        const FixtureVersion row = *version;
        // These two sources lead to a folder read. Other sources get empty file lists from
        // clearDetails(), and the setters after the branch then fill in the row's own values.
        if (row.fileSource == Enums::LOCAL || row.fileSource == Enums::DOWNLOADED) {
            const QString root = LibraryPaths::rootFor(LibraryPaths::Library::Firmware, row.fileSource);
            const CloudPackageFolder::Contents found = CloudPackageFolder::read(
                root, row.filePath,
                {QStringLiteral("K7FWFile"), QStringLiteral("FirmwareFile"), QStringLiteral("BankFile"),
                 QStringLiteral("SupportFile")});
            if (found.found) {
                LOG_INFO("FW List " + found.lists.at(1), "K7 List " + found.lists.at(0), "Bank List " + found.lists.at(2),
                         "Supp List " + found.lists.at(3), "LastModified " + found.lastModified);
                // The lists follow the order requested above: 0 K7FWFile, 1 FirmwareFile, 2
                // BankFile, 3 SupportFile. The parameter order of setFileLists() turns that into
                // 0, 2, 1, 3.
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
    // For "/S/F/V/p.zip" the last slash is at 6, so key is "p.zip". With no slash lastIndexOf()
    // gives -1 and the whole text is taken; after clearDetails() key is empty.
    const QString key = m_filePath.mid(m_filePath.lastIndexOf(QLatin1Char('/')) + 1);
    // Replaces a manufacturer set earlier by middleChosen().
    setManufacturer(FwFilehandler::getInstance()->parseEntryManufacturer(key));
}

void CloudVersionModel::refreshCloudVersionView(bool isSearchActivate)
{
    refresh(isSearchActivate);
}

void CloudVersionModel::refreshCloudVersionViewAfterPackageCreation(int newSeriesIndex, int newFixtureIndex,
                                                                   int newVersionIndex)
{
    refreshAfterPackageCreation(newSeriesIndex, newFixtureIndex, newVersionIndex);
}

// The tests run left to right, so updateRowSource() is not called for another series or fixture,
// and the signal goes out only when it returns true.
void CloudVersionModel::updateFileSource(QString series, QString fixture, QString version, Enums::FileSource src)
{
    if (series == m_seriesName && fixture == m_fixtureName && updateRowSource(version, src))
        emit fileSourceChanged(src);
}

void CloudVersionModel::updateList()
{
    reloadTree();
}
