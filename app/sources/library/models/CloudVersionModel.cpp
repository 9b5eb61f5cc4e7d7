/*
 * Turns a chosen fixture or version into the values of the page's form. middleChosen takes
 * manufacturer, name and boot mode from the fixture; rowChosen fills the rest from the version
 * entry and, for a local or downloaded package, from its folder. Values pass through setters that
 * signal changes, so the order of the calls is the order in which the page sees them.
 */
#include "library/models/CloudVersionModel.h"

#include "library/models/CloudPackageFolder.h"
#include "library/models/IndexClamp.h"
#include "LogMacros.h"
#include "library/FwFilehandler.h"
#include "utility/StoreIfChanged.h"
#include "utility/LibraryPaths.h"

CloudVersionModel::CloudVersionModel(QObject *parent) : CloudVersionModel(FirmwareListSources::controller(), parent) {}

CloudVersionModel::CloudVersionModel(FirmwareListSource source, QObject *parent)
    : AdminVersionList(
          std::move(source), FileSrcRole,
          {filePathColumn(FilePathRole),
           {AuthorInfoRole, "AuthorInfo", [](const FixtureVersion &v) { return QVariant(v.author); }},
           {CommentInfoRole, "commentInfo", [](const FixtureVersion &v) { return QVariant(v.comment); }},
           fileSourceColumn(FileSrcRole)},
          parent)
{
    // Called here and not from the base constructor, where virtual calls would not yet reach
    // middleChosen and rowChosen of this class.
    start();
}

// ---- properties: every setter stores and announces ---------------------------------

void CloudVersionModel::setAuthorName(const QString &value)
{
    storeAndAnnounce(this, m_authorName, value, &CloudVersionModel::authorNameChanged);
}
void CloudVersionModel::setUserComment(const QString &value)
{
    storeAndAnnounce(this, m_userComment, value, &CloudVersionModel::userCommentChanged);
}
void CloudVersionModel::setFwPath(const QString &value)
{
    storeAndAnnounce(this, m_fwPath, value, &CloudVersionModel::fwPathChanged);
}
void CloudVersionModel::setpfwPath(const QString &value)
{
    storeAndAnnounce(this, m_pfwPath, value, &CloudVersionModel::pfwPathChanged);
}
void CloudVersionModel::setBankPath(const QString &value)
{
    storeAndAnnounce(this, m_bankPath, value, &CloudVersionModel::bankPathChanged);
}
void CloudVersionModel::setLastModified(const QString &value)
{
    storeAndAnnounce(this, m_lastModified, value, &CloudVersionModel::lastModifiedChanged);
}
void CloudVersionModel::setManufacturer(const QString &value)
{
    storeAndAnnounce(this, m_manufacturer, value, &CloudVersionModel::manufacturerChanged);
}
void CloudVersionModel::setDevModel(const QVariantList &value)
{
    storeAndAnnounce(this, m_devModel, value, &CloudVersionModel::devModelChanged);
}
void CloudVersionModel::setCanUpdateViaDmx(bool value)
{
    storeAndAnnounce(this, m_viaDmx, value, &CloudVersionModel::canUpdateViaDmxChanged);
}
void CloudVersionModel::setCanUpdateViaNetwork(bool value)
{
    storeAndAnnounce(this, m_viaNetwork, value, &CloudVersionModel::canUpdateViaNetworkChanged);
}
void CloudVersionModel::setBootMode(int bootMode)
{
    storeAndAnnounce(this, m_bootMode, bootMode, &CloudVersionModel::bootModeChanged);
}

QVariantList CloudVersionModel::splitDeviceModelIds(const QString &ids)
{
    QVariantList out;
    if (ids.isEmpty())
        return out;
    // Empty parts are kept, so positions in the list match those in the text: "0x12, 0x3A," gives
    // "12", "3A" and an empty string. Only a lower-case "0x" is removed; "0X3A" stays as it is.
    // Trimming comes last and takes off the blank after a comma.
    for (QString part : ids.split(QLatin1Char(','), Qt::KeepEmptyParts))
        out << part.remove(QStringLiteral("0x"), Qt::CaseSensitive).trimmed();
    return out;
}

// ---- selection ------------------------------------------------------------------------

void CloudVersionModel::middleChosen(const SeriesFixture *fixture)
{
    // Sent before the null check, so the page learns of the index even when no fixture is chosen;
    // the fixture's values then stay as they were.
    emit cloudFixtureIndexChanged(m_middleIndex);
    if (!fixture)
        return;
    setManufacturer(fixture->manufacturer);
    setFixtureName(fixture->name);
    setBootMode(fixture->bootMode ? 1 : 0);
    LOG_INFO("name: " + fixture->name + " BootMode: " + QString::number(fixture->bootMode ? 1 : 0)
             + " Manufacturer: " + fixture->manufacturer);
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
    // The source has no setter in this class, so the signal is sent directly, without a
    // comparison, on each call.
    emit fileSourceChanged(Enums::NONE);
    setCanUpdateViaDmx(false);
    setCanUpdateViaNetwork(false);
}

void CloudVersionModel::rowChosen(const FixtureVersion *version)
{
    emit cloudVersionIndexChanged(m_index);
    if (!version) {
        clearDetails();
    } else {
        // The setters below emit signals whose directly connected handlers run at once. Working on
        // a copy keeps the values valid even if such a handler changes the tree that the pointer
        // leads into.
        const FixtureVersion row = *version;
        // Only these two sources have a folder to read on this machine; the library root depends
        // on which of the two it is.
        if (row.fileSource == Enums::LOCAL || row.fileSource == Enums::DOWNLOADED) {
            const QString root = LibraryPaths::rootFor(LibraryPaths::Library::Firmware, row.fileSource);
            const CloudPackageFolder::Contents found = CloudPackageFolder::read(
                root, row.filePath,
                {QStringLiteral("K7FWFile"), QStringLiteral("FirmwareFile"), QStringLiteral("BankFile"),
                 QStringLiteral("SupportFile")});
            if (found.found) {
                LOG_INFO("FW List " + found.lists.at(1), "K7 List " + found.lists.at(0), "Bank List " + found.lists.at(2),
                         "Supp List " + found.lists.at(3), "LastModified " + found.lastModified);
                // The lists come back in the order requested above: K7, firmware, bank, support.
                // setFileLists takes bank before firmware, hence the indexes 0, 2, 1, 3. A change
                // to the request order has to be made here and in the log call too.
                setFileLists(found.lists.at(0), found.lists.at(2), found.lists.at(1), found.lists.at(3),
                             found.lastModified);
            }
        } else {
            // Empties the file lists, which the entry itself cannot supply. The calls below then
            // fill in the other details again, so handlers first see the source NONE and then the
            // real one.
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
    // Takes the last part of the path: "a/b/c" gives "c". Without a slash lastIndexOf returns -1,
    // so the cut starts at 0 and the whole text is used. The path must already have been set or
    // cleared above.
    const QString key = m_filePath.mid(m_filePath.lastIndexOf(QLatin1Char('/')) + 1);
    // Replaces the manufacturer that middleChosen took from the fixture, so the one parsed from
    // the package key is what remains after a version is chosen.
    setManufacturer(FwFilehandler::getInstance()->parseEntryManufacturer(key));
}

void CloudVersionModel::updateFileSource(QString series, QString fixture, QString version, Enums::FileSource src)
{
    updateSelectedSource(series, fixture, version, src);
}

void CloudVersionModel::updateList()
{
    reloadTree();
}
