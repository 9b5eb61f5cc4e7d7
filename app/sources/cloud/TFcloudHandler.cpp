#include "cloud/TFcloudHandler.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonValue>
#include <QXmlStreamReader>

#include "LogMacros.h"
#include "cloud/BlobName.h"
#include "cloud/CloudManifest.h"
#include "cloud/CloudText.h"
#include "utility/FileLoader.h"
#include "utility/FileUrl.h"
#include "utility/SafeFileCopy.h"
#include "utility/UntrustedXml.h"
#include "library/TfFilehandler.h"

namespace {
const QString TfCloudFixtureListKey = QStringLiteral("fixturefiles");
const QString TfCloudMappingKey = QStringLiteral("parametermappingfile");
const QString TfCloudLastModifiedKey = QStringLiteral("Last-Modified");
const QString TfCloudSystemSeries = QStringLiteral("SYSTEM");
constexpr int TfCloudPathNames = 2;  // "/" series "/" fixture
using Library = LibraryPaths::Library;

bool tfCloudIsMapping(const FixToken &token)
{
    return FixToken::kindOf(token.key) == FixToken::Kind::MappingFile;
}

int tfCloudPathNamesOf(const FixToken &token)
{
    return tfCloudIsMapping(token) ? 0 : TfCloudPathNames;
}

// The mapping texts of a list member: one text, or an array of texts.
QStringList tfCloudMappingTexts(const QJsonValue &member)
{
    if (member.isString())
        return {member.toString()};
    QStringList texts;
    for (const QJsonValue &v : member.toArray())
        if (v.isString())
            texts << v.toString();
    return texts;
}
}

TFcloudHandler::Kind TFcloudHandler::kind()
{
    return {.library = Library::Fixture, .workList = QStringLiteral("FixtureEntries.json"),
            .listMember = TfCloudFixtureListKey, .listName = &CloudManifest::Values::fixtureEntriesName,
            .listUrl = &CloudManifest::Values::fixtureEntriesUrl,
            .basePath = &CloudManifest::Values::fixtureBasePath, .pathNames = tfCloudPathNamesOf,
            .entry = &TfFilehandler::getFixToken, .record = write(&TfFilehandler::addToEntry),
            .forget = write(&TfFilehandler::removeFromEntry),
            .uploadable = QStringLiteral("a created file that is still there")};
}

TFcloudHandler::MappingFacts TFcloudHandler::readMappingFacts(const QString &path)
{
    MappingFacts facts;
    const auto refuse = [&path](const QString &why) {
        LOG_WARN("Mapping file not read:", path, why);
        MappingFacts none;
        none.unread = why;
        return none;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(QStringLiteral("it cannot be opened: ") + file.errorString());
    const QString shape = UntrustedXml::shapeRefusal(file);
    if (!shape.isEmpty())
        return refuse(shape);
    QXmlStreamReader xml(&file);
    bool modelSeen = false;
    while (!xml.atEnd()) {
        if (UntrustedXml::readNext(xml) != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        if (!modelSeen && xml.name() == QLatin1String("K7Model")) {
            modelSeen = true;
            bool ok = false;
            const int id = attributes.value(QLatin1String("RDMDeviceModelID")).toInt(&ok);
            // A device model ID is 16 bits; any other number would be written as a text
            // that names no fixture's model (or as a sign and digits).
            if (ok && id >= 0 && id <= 0xFFFF)
                facts.deviceModelID = QStringLiteral("0x%1").arg(id, 4, 16, QLatin1Char('0')).toUpper();
        } else if (xml.name() == QLatin1String("Feature")) {
            if (!attributes.value(QLatin1String("RDMPID")).isEmpty())
                facts.hasRdmPid = 1;
            if (!attributes.value(QLatin1String("NFCRecord")).isEmpty())
                facts.hasNfcRecord = 1;
            if (!attributes.value(QLatin1String("FeatureId")).isEmpty())
                facts.hasFeatureId = 1;
        }
    }
    if (xml.hasError())
        return refuse(QStringLiteral("%1 at line %2, column %3").arg(xml.errorString()).arg(xml.lineNumber()).arg(xml.columnNumber()));
    return facts;
}

void TFcloudHandler::uploadToLocal(QString type, QString name)
{
    LOG_INFO(Q_FUNC_INFO, type, CloudText::escaped(name));
    const QString head = QStringLiteral("Error In Creation");
    if (!mayStartLocal(head) || !indexReadable(head))
        return;
    const QString source = FileUrl::toLocalPath(name);
    const QString fileName = source.mid(source.lastIndexOf(QLatin1Char('/')) + 1);
    const QString baseName = fileName.left(fileName.lastIndexOf(QLatin1Char('.')));
    if (!entry(fileName).key.isEmpty()) {
        emit error(head, QStringLiteral("File already in exists"));
        return;
    }
    if (!namesShowable({fileName}, head, QString()))
        return;
    FixToken token;
    token.key = fileName;
    token.fileSource = Enums::LOCAL;
    QString factsUnread;
    if (type == QStringLiteral("Memory Mapping")) {
        token.series = TfCloudSystemSeries;
        token.fixture = QStringLiteral("Tovrek Parameter Mapping");
        token.version = QStringLiteral("Tovrek Parameter Mapping_") + baseName.section(QLatin1Char(' '), -1);
    } else {
        const QStringList parts = baseName.split(QLatin1Char('_'));
        token.fixture = parts.value(0);
        token.series = token.fixture.section(QLatin1Char(' '), 0, 0);
        token.version = parts.value(1);
        if (token.series.isEmpty() || token.fixture.isEmpty() || token.version.isEmpty()) {
            emit error(head, QStringLiteral("Package Creation Error"));
            return;
        }
        token.path = QLatin1Char('/') + token.series + QLatin1Char('/') + token.fixture;
        const MappingFacts facts = readMappingFacts(source);
        factsUnread = facts.unread;
        token.deviceModelID = facts.deviceModelID;
        token.hasRdmPid = facts.hasRdmPid;
        token.hasNfcRecord = facts.hasNfcRecord;
        token.hasFeatureId = facts.hasFeatureId;
    }
    const QString root = LibraryPaths::localRoot(Library::Fixture);
    QDir().mkpath(root);
    const QString destination = FixToken::kindOf(fileName) == FixToken::Kind::None
        ? QString() : LibraryPaths::resolve(root, token.path, tfCloudPathNamesOf(token), fileName);
    if (destination.isEmpty()) {
        emit error(head, QStringLiteral("Package Creation Error"));
        return;
    }
    emit updateNewPackageName(token.series + QLatin1Char('/') + token.fixture + QLatin1Char('/') + token.version);
    QDir().mkpath(QFileInfo(destination).absolutePath());
    // A file that stood there before, though no entry lists it, is never taken back
    // out.
    const QString made = QFileInfo::exists(destination) ? QString() : destination;
    QString why;
    if (!SafeFileCopy::copy(source, destination, &why)) {
        LOG_CRITICAL("File Copy Failed Src :", CloudText::escaped(source), "Des :", CloudText::escaped(destination), "Error :", why);
        emit error(head, QStringLiteral("Package Creation Error"));
        return;
    }
    if (!registerLocal(token, head, made))
        return;
    emit localUpdateFinished(token.series, token.fixture, token.version);
    // The facts are optional, so the package stands; but the user chose a file that has
    // them, and hears that the library does not.
    if (!factsUnread.isEmpty())
        emit error(QStringLiteral("Package Created"),
                   QStringLiteral("The device model facts of %1 were not read (%2); the package carries none.")
                       .arg(fileName, factsUnread));
}

FixToken TFcloudHandler::supersededEntry(const QJsonObject &index) const
{
    if (tfCloudIsMapping(m_newEntry)) {
        for (const QString &text : tfCloudMappingTexts(index.value(TfCloudMappingKey))) {
            const FixToken token = TfFilehandler::mappingTokenFromEntry(text);
            if (token.fileSource == Enums::DOWNLOADED && token.key != m_newEntry.key)
                return token;
        }
        return FixToken();
    }
    // The same fixture of the same series, never a fixture whose name merely contains
    // it, nor the key itself.
    const QStringList keys = index.value(TfCloudFixtureListKey).toObject().keys();
    for (const QString &key : keys) {
        if (key == m_newEntry.key)
            continue;
        const FixToken token = entry(key);
        if (token.series == m_newEntry.series && token.fixture == m_newEntry.fixture && inCloud(token))
            return token;
    }
    return FixToken();
}

void TFcloudHandler::uploadFixtureFile(QString name)
{
    const QString head = QStringLiteral("Error In Uploading");
    if (!mayStartCloudWrite(head))
        return;
    m_newEntry = FixToken();
    m_oldEntry = FixToken();
    emit uploadStarted();
    const QString indexPath = LibraryPaths::indexFile(Library::Fixture);
    QJsonObject index;
    {
        QMutexLocker lock(&FileLoader::indexLock(indexPath));
        if (!FileLoader::loadJsonObject(indexPath, index)) {
            LOG_CRITICAL("Unable to loadJsonDocument ", indexPath);
            emit error(head, QStringLiteral("Unable to read the local fixture-file index"));
            return;
        }
    }
    if (!takeForUpload(name, head))
        return;
    if (!tfCloudIsMapping(m_newEntry) && m_newEntry.fixture.isEmpty()) {
        emit error(head, QStringLiteral("Unable to fetch old file information from entries"));
        return;
    }
    UploadPaths paths;
    if (!createdPaths(name, head, paths))
        return;
    QStringList superseded;
    m_oldEntry = supersededEntry(index);
    if (m_oldEntry.key.isEmpty() && tfCloudIsMapping(m_newEntry)) {
        LOG_CRITICAL("No Mapping file exist ");
        emit error(head, QStringLiteral("No Mapping file exist"));
        return;
    }
    if (!m_oldEntry.key.isEmpty()) {
        const QString oldBlob = blobOf(m_oldEntry);
        LOG_INFO(" delete superseded local/cloud file from : ", CloudText::escaped(oldBlob));
        if (BlobName::isValidPath(oldBlob))
            superseded << oldBlob;
    }
    startPackageUpload(paths, superseded);
}

void TFcloudHandler::deleteFromCloud(QString name)
{
    if (name.isEmpty() || listBlobName().isEmpty()) {
        LOG_CRITICAL("file not exist ", CloudText::escaped(name));
        emit error(QStringLiteral("Error In Uploading"), name.isEmpty() ? NotFoundText : listRefusal(NotFoundText));
        return;
    }
    const QString head = QStringLiteral("Error in Deletion");
    if (!mayStartCloudWrite(head))
        return;
    if (!takeForDelete(name)) {
        LOG_INFO("User not allowed to delete cloud Memory Parameter Mapping file ", CloudText::escaped(name));
        emit error(head, notFoundText());
        return;
    }
    if (m_oldEntry.series == TfCloudSystemSeries && m_oldEntry.fileSource == Enums::CLOUD) {
        LOG_INFO("User not allowed to delete cloud Memory Parameter Mapping file ", CloudText::escaped(name));
        emit error(head, QStringLiteral("User not allowed to delete cloud Memory Parameter Mapping file"));
        return;
    }
    if (heldForReads(head, [this, name] { deleteFromCloud(name); }))
        return;
    // A file made here keeps its source: the library removes it from the created files.
    if (!startCloudDelete(name, head))
        removeLocal();
}

bool TFcloudHandler::editListForUpload(QJsonObject &list)
{
    if (tfCloudIsMapping(m_newEntry)) {
        // The list names one current mapping file.
        list.insert(TfCloudMappingKey, m_newEntry.toMappingEntry());
        list.insert(TfCloudLastModifiedKey, m_lastModified);
        return true;
    }
    if (!m_oldEntry.key.isEmpty() && list.value(TfCloudFixtureListKey).isObject()
        && !dropListEntry(list, TfCloudFixtureListKey, m_oldEntry.key))
        return false;
    return putListEntry(list, TfCloudFixtureListKey, m_newEntry.key, m_newEntry.toEntry());
}

bool TFcloudHandler::editListForDelete(QJsonObject &list)
{
    if (m_oldEntry.key.isEmpty())
        return false;
    if (tfCloudIsMapping(m_oldEntry)) {
        // The list is shared: only the elements naming the file go. None left is null,
        // which the sync reads as "the cloud names no mapping file" (an empty array would
        // reach a new library's index and leave it without its mapping series).
        if (list.contains(TfCloudMappingKey))
            list.insert(TfCloudMappingKey,
                        TfFilehandler::mappingWithout(list.value(TfCloudMappingKey), m_oldEntry.key));
        list.insert(TfCloudLastModifiedKey, m_lastModified);
        return true;
    }
    if (!list.value(TfCloudFixtureListKey).isObject()) {
        list.insert(TfCloudLastModifiedKey, m_lastModified);
        return true;
    }
    return dropListEntry(list, TfCloudFixtureListKey, m_oldEntry.key);
}

QString TFcloudHandler::packageFetched(bool fetched)
{
    // The uploaded file only; its folder goes when left empty, other versions stay.
    QString failure = recordFetched(fetched, QString());
    // The version it supersedes goes only once the new one is in place here.
    if (fetched && !m_oldEntry.key.isEmpty()) {
        FixToken gone = m_oldEntry;
        gone.fileSource = Enums::NONE;
        if (unpacking(gone)) {
            // Left while a page unpacks it; the next sync takes it out.
            LOG_WARN("The superseded version is being unpacked, it stays:", CloudText::escaped(gone.key));
            if (!failure.isEmpty())
                failure += QLatin1Char('\n');
            failure += QStringLiteral("%1 was replaced in the cloud; it is being unpacked and stays in the library "
                                      "until the next sync")
                           .arg(CloudText::escaped(gone.key));
        } else if (forget(gone) == TfFilehandler::Failed) {
            LOG_ERROR("The superseded entry could not be removed from the library", CloudText::escaped(gone.key));
            if (!failure.isEmpty())
                failure += QLatin1Char('\n');
            failure += QStringLiteral("%1 was replaced in the cloud, but the library could not remove it")
                           .arg(gone.key);
        }
    }
    return failure;
}
