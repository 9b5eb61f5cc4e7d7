/*
 * Turns a choice of series, fixture or version into the property values the firmware page reads.
 * The public setters pass an index to the base list, and the topChosen, middleChosen and rowChosen
 * overrides publish what was settled on. Each override announces its index first and then copies
 * the values out of the record it was given. The K7 flag read from a descriptor on disk runs on a
 * separate path, started by checkAndSetK7FWFileFlagIfExist and not by a version choice.
 */
#include "library/models/FWVersionModel.h"

#include "library/models/IndexClamp.h"
#include "LogMacros.h"
#include "utility/StoreIfChanged.h"
#include "utility/LibraryPaths.h"
#include "library/ParseXML.h"

FWVersionModel::FWVersionModel(QObject *parent) : FWVersionModel(FirmwareListSources::controller(), parent) {}

FWVersionModel::FWVersionModel(FirmwareListSource source, QObject *parent)
    : SeriesVersionList(
          std::move(source), FileSrcRole, FixtureNameUpdate::OnChange,
          {filePathColumn(FilePathRole), fileSourceColumn(FileSrcRole),
           {HasBankFileRole, "HasBankFile", [](const FixtureVersion &v) { return QVariant(v.hasBankFile); }},
           {HasK7FWFileRole, "HasK7FWFile", [](const FixtureVersion &v) { return QVariant(v.hasK7FWFile); }}},
          parent)
{
}

// ---- properties ------------------------------------------------------------------------

QString FWVersionModel::versionName() const
{
    // The stored text can outlive the rows, so an emptied list reads as an empty name without
    // m_versionName being cleared.
    return m_rows.isEmpty() ? QString() : m_versionName;
}

void FWVersionModel::setVersionName(const QString &value)
{
    storeAndAnnounce(this, m_versionName, value, &FWVersionModel::versionNameChanged);
}

void FWVersionModel::setBankFile(int value)
{
    storeAndAnnounce(this, m_bankFile, value, &FWVersionModel::bankFileChanged);
}

void FWVersionModel::setk7FWFileFromModel(int value)
{
    storeAndAnnounce(this, m_k7FWFileFromModel, value, &FWVersionModel::k7FWFileFromModelChanged);
}

void FWVersionModel::setk7FWFile(int value)
{
    // Any nonzero value is stored as 1, so 5 reads back as 1. The signal goes out on each call,
    // even when the flag is unchanged.
    m_k7FWFile = value != 0 ? 1 : 0;
    emit k7FWFileChanged(m_k7FWFile != 0);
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

void FWVersionModel::middleChosen(const SeriesFixture *fixture)
{
    emit fixtureIndexChanged(m_middleIndex);
    // Without a fixture the name, boot mode and manufacturer keep their previous values; only the
    // index is announced.
    if (!fixture)
        return;
    LOG_INFO("name: ", fixture->name, " BootMode: ", fixture->bootMode, " Manufacturer: ", fixture->manufacturer);
    setFixtureName(fixture->name);
    // The text must match a Q_PROPERTY name exactly, because the value is stored through the
    // property system; a misspelt name trips the assertion in writeProperty.
    writeProperty("bootMode", fixture->bootMode ? 1 : 0);
    writeProperty("manufacturer", fixture->manufacturer);
}

void FWVersionModel::setVersionIndex(int index, bool isSearchActivate)
{
    LOG_INFO(" from set Version indes :- ", m_index, index);
    chooseRow(index, isSearchActivate);
}

void FWVersionModel::rowChosen(const FixtureVersion *version)
{
    // Goes out before the values below are stored, so a directly connected handler that reads
    // versionName here still gets the previous version's.
    emit versionIndexChanged(m_index);
    // With no version selected the values empty out (the default record: empty texts,
    // flags false, source NONE).
    const FixtureVersion selected = version ? *version : FixtureVersion();
    writeProperty("devModel", selected.deviceModelIDs);
    setVersionName(selected.versionName);
    setFilePath(selected.filePath);
    setBankFile(selected.hasBankFile ? 1 : 0);
    setk7FWFileFromModel(selected.hasK7FWFile ? 1 : 0);
    // Sent for each choice, even when the source is the same as before. The version name and bank
    // flag are already new at this point, while the two canUpdate flags follow below.
    emit fileSourceChanged(selected.fileSource);
    setFileName(selected.key);
    writeProperty("canUpdateViaDmx", selected.viaDMX);
    writeProperty("canUpdateViaNetwork", selected.viaNetwork);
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

void FWVersionModel::updateFileSource(const QString &series, const QString &fixture, const QString &version,
                                      Enums::FileSource src)
{
    updateSelectedSource(series, fixture, version, src);
}

void FWVersionModel::checkAndSetK7FWFileFlagIfExist(const QString &filePath, Enums::FileSource fileSource)
{
    // These sources return early: k7FWFile keeps its last value and no signal is sent.
    if (fileSource == Enums::CLOUD || fileSource == Enums::DELETED || fileSource == Enums::NONE) {
        LOG_INFO("File not downloaded");
        return;
    }
    const QString root = LibraryPaths::rootFor(LibraryPaths::Library::Firmware, fileSource);
    // filePath is "/" + series + "/" + fixture + "/" + version + "/" + package file.
    const qsizetype slash = filePath.lastIndexOf(QLatin1Char('/'));
    // For "/S/F/V/pack.1.bin" the last slash is at 6, so the file name is "pack.1.bin" and the
    // directory part is "/S/F/V".
    const QString fileName = filePath.mid(slash + 1);
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // Only the last extension is replaced: "pack.1.bin" gives "pack.1.xml", and a name without a
    // dot, "pack", gives "pack.xml".
    const QString descriptorName = (dot >= 0 ? fileName.left(dot) : fileName) + QStringLiteral(".xml");
    QString descriptor = LibraryPaths::resolve(root, filePath.left(slash), 3, descriptorName);
    QString name;
    if (!descriptor.isEmpty())
        name = ParseXML::getAttributeValueInsideXMLFile(QStringLiteral("K7FWFile"), QStringLiteral("Name"), descriptor)
                   .toString();
    // An empty name, "0" and "false" in any letter case all mean no K7 file; "FALSE" gives 0 and
    // "k7.bin" gives 1. A descriptor that was not resolved leaves the name empty and so also gives
    // 0.
    const bool named = !name.isEmpty() && name != QLatin1String("0")
        && name.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0;
    setk7FWFile(named ? 1 : 0);
}

QString FWVersionModel::fwFilePath() const
{
    // Read from the selected row rather than from a stored property, so without a selected version
    // the path is empty.
    const FixtureVersion *version = rowAt(m_index);
    const QString path = version ? version->filePath : QString();
    LOG_INFO(Q_FUNC_INFO, path);
    return path;
}
