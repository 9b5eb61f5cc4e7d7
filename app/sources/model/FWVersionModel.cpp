/*
 * Backs a version list with the values of the selected firmware version. Index setters pass
 * requests to the base class, whose results come back through topChosen(), middleChosen() and
 * rowChosen(); these emit the index and copy the entry into the members. Some setters stay silent
 * on an equal value, others emit on each call. Apart from the flags taken from the row,
 * checkAndSetK7FWFileFlagIfExist() looks into the package descriptor on disk and sets a flag of
 * its own.
 */
#include "FWVersionModel.h"

#include "LogMacros.h"
#include "utility/LibraryPaths.h"
#include "utility/ParseXML.h"

FWVersionModel::FWVersionModel(QObject *parent) : FWVersionModel(FirmwareListSources::controller(), parent) {}

// start() is not called in this body, unlike in CloudVersionModel.
FWVersionModel::FWVersionModel(FirmwareListSource source, QObject *parent)
    : TreeLeafListModel(
          std::move(source),
          {IndexClamp::Rule::A, IndexClamp::Rule::A, IndexClamp::Rule::B, RowSteps::OneByOne, FileSrcRole},
          {{IsSelectedRole, "IsSelected", [](const FixtureVersion &v) { return QVariant(v.isSelected); }},
           {IsFavoriteRole, "IsFavorite", [](const FixtureVersion &v) { return QVariant(v.isFavorite); }},
           {VersionNameRole, "VersionName", [](const FixtureVersion &v) { return QVariant(v.versionName); }},
           {FilePathRole, "FilePath", [](const FixtureVersion &v) { return QVariant(v.filePath); }},
           {FileSrcRole, "FileSrc", [](const FixtureVersion &v) { return QVariant::fromValue(v.fileSource); }},
           {HasBankFileRole, "HasBankFile", [](const FixtureVersion &v) { return QVariant(v.hasBankFile); }},
           {HasK7FWFileRole, "HasK7FWFile", [](const FixtureVersion &v) { return QVariant(v.hasK7FWFile); }}},
          parent)
{
}

// ---- properties ------------------------------------------------------------------------

void FWVersionModel::setSeriesName(const QString &value)
{
    m_seriesName = value;
    emit seriesNameChanged(value);
}

// An equal name is dropped without a signal. setSeriesName() has no such test, so it announces a
// repeated selection as well.
void FWVersionModel::setFixtureName(const QString &value)
{
    if (value == m_fixtureName)
        return;
    m_fixtureName = value;
    emit fixtureNameChanged(value);
}

QString FWVersionModel::versionName() const
{
    return m_rows.isEmpty() ? QString() : m_versionName;
}

// No comparison here: versionName() also depends on m_rows, so its result can change while the
// stored text stays the same, and bindings need the signal.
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

// Kept apart from setk7FWFile(): rowChosen() feeds this flag from the row's hasK7FWFile, while the
// other follows the descriptor's content.
void FWVersionModel::setk7FWFileFromModel(int value)
{
    m_k7FWFileFromModel = value;
    emit k7FWFileFromModelChanged();
}

// A non-zero value counts as 1: setk7FWFile(5) stores 1 and emits true.
void FWVersionModel::setk7FWFile(int value)
{
    m_k7FWFile = value != 0 ? 1 : 0;
    emit k7FWFileChanged(m_k7FWFile != 0);
}

Enums::FileSource FWVersionModel::fileSource() const
{
    return selectedSource();
}

// Nothing is stored, since fileSource() reads the source from the selected row.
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

void FWVersionModel::topChosen(const Series *series)
{
    emit seriesIndexChanged(m_topIndex);
    if (series)
        setSeriesName(series->name);
}

void FWVersionModel::setSeriesIndex(int index)
{
    LOG_INFO(Q_FUNC_INFO, index, " , Count - ", m_tree.size());
    selectTop(index);
}

void FWVersionModel::setFixtureIndex(int index, bool calledFromRefresh, bool isSearchActivate)
{
    LOG_INFO(Q_FUNC_INFO, index, m_topIndex, m_tree.size());
    selectMiddle(index, calledFromRefresh, isSearchActivate);
}

// With no fixture just the index is announced; name, boot mode and manufacturer keep their last
// values.
void FWVersionModel::middleChosen(const SeriesFixture *fixture)
{
    emit fixtureIndexChanged(m_middleIndex);
    if (!fixture)
        return;
    LOG_INFO("name: ", fixture->name, " BootMode: ", fixture->bootMode, " Manufacturer: ", fixture->manufacturer);
    setFixtureName(fixture->name);
    setBootMode(fixture->bootMode ? 1 : 0);
    setManufacturer(fixture->manufacturer);
}

void FWVersionModel::setVersionIndex(int index, bool isSearchActivate)
{
    LOG_INFO(" from set Version indes :- ", m_index, index);
    chooseRow(index, isSearchActivate);
}

// versionIndexChanged goes out first, so a directly connected handler still reads the previous
// version's values. The flag behind setk7FWFile() is not set here;
// checkAndSetK7FWFileFlagIfExist() does that.
void FWVersionModel::rowChosen(const FixtureVersion *version)
{
    emit versionIndexChanged(m_index);
    // With no version selected the values empty out (the default record: empty texts,
    // flags false, source NONE).
    const FixtureVersion selected = version ? *version : FixtureVersion();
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
    LOG_INFO(" from set refresh indes :- ", m_middleIndex);
    refresh(isSearchActivate);
}

void FWVersionModel::updateList()
{
    reloadTree();
}

// The names are compared before updateRowSource() runs, so a version of the same name under
// another fixture is left alone.
void FWVersionModel::updateFileSource(const QString &series, const QString &fixture, const QString &version,
                                      Enums::FileSource src)
{
    if (series == m_seriesName && fixture == m_fixtureName && updateRowSource(version, src))
        emit fileSourceChanged(src);
}

// Sets the flag by whether the package's descriptor gives K7FWFile a usable Name. For
// "/S/F/V/p.zip", slash is 6, fileName "p.zip", dot 1 and descriptorName "p.xml", looked up for
// the folder "/S/F/V".
void FWVersionModel::checkAndSetK7FWFileFlagIfExist(const QString &filePath, Enums::FileSource fileSource)
{
    // These sources return before the flag is touched, so it keeps its earlier value.
    if (fileSource == Enums::CLOUD || fileSource == Enums::DELETED || fileSource == Enums::NONE) {
        LOG_INFO("File not downloaded");
        return;
    }
    const QString root = LibraryPaths::rootFor(LibraryPaths::Library::Firmware, fileSource);
    // filePath is "/" + series + "/" + fixture + "/" + version + "/" + package file.
    const qsizetype slash = filePath.lastIndexOf(QLatin1Char('/'));
    const QString fileName = filePath.mid(slash + 1);
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // Cutting at the last dot keeps earlier ones: "a.b.zip" becomes "a.b.xml". A name without a
    // dot gets ".xml" appended.
    const QString descriptorName = (dot >= 0 ? fileName.left(dot) : fileName) + QStringLiteral(".xml");
    QString descriptor = LibraryPaths::resolve(root, filePath.left(slash), 3, descriptorName);
    // Stays empty when no descriptor was found, which makes the flag 0 below.
    QString name;
    if (!descriptor.isEmpty())
        name = ParseXML::getAttributeValueInsideXMLFile(QStringLiteral("K7FWFile"), QStringLiteral("Name"), descriptor)
                   .toString();
    // The same texts count as false as in QVariant::toBool(): empty, "0", and "false" in any case.
    const bool named = !name.isEmpty() && name != QLatin1String("0")
        && name.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0;
    setk7FWFile(named ? 1 : 0);
}

// Reads the row itself and not m_filePath, which setFilePath() can change on its own; an index
// without a row gives an empty path.
QString FWVersionModel::fwFilePath() const
{
    const FixtureVersion *version = rowAt(m_index);
    const QString path = version ? version->filePath : QString();
    LOG_INFO(Q_FUNC_INFO, path);
    return path;
}
