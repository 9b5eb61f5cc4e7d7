#include "library/PartsFinderController.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QMimeDatabase>
#include <QTextDocument>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

#include "utility/FileLoader.h"
#include "utility/FileUrl.h"
#include "utility/LibraryPaths.h"
#include "utility/LineText.h"
#include "LogMacros.h"
#include "library/LibraryIndexFacts.h"
#include "library/LibraryIndexFile.h"
#include "library/ParseXML.h"
#include "library/PartsFinderTreeLevels.h"
#include "library/PfFileHandler.h"
#include "library/UnpackedPackages.h"
#include "utility/SafeFileCopy.h"
#include "platform/DefaultApplication.h"
#include "platform/DialogFolderChooser.h"
#include "utility/DocumentsFolder.h"
#include "platform/PortalOpenWithChooser.h"

namespace PartsFinderControllerDetail {
// Content types the desktop would run rather than show: programs, libraries,
// scripts, launchers. A payload of such a type is never handed to the desktop.
const char *const ProgramTypes[] = {
    "application/x-executable",      "application/x-pie-executable",  "application/x-sharedlib",
    "application/x-object",          "application/x-shellscript",     "application/x-desktop",
    "application/x-ms-dos-executable", "application/x-msdownload",    "application/vnd.microsoft.portable-executable",
    "application/x-ms-shortcut",     "application/x-java-archive",    "application/x-perl",
    "text/x-python",                 "text/x-python3",                "application/x-ruby",
    "application/javascript",        "application/x-msi",             "application/x-bat",
};

bool isProgramType(const QMimeType &type)
{
    for (const char *name : ProgramTypes)
        if (type.inherits(QLatin1String(name)))
            return true;
    return false;
}

// The type by name and the type by content: either one naming a program refuses.
QString programTypeOf(const QString &path)
{
    const QMimeDatabase db;
    for (QMimeDatabase::MatchMode mode : {QMimeDatabase::MatchExtension, QMimeDatabase::MatchContent}) {
        const QMimeType type = db.mimeTypeForFile(path, mode);
        if (isProgramType(type))
            return type.name();
    }
    return QString();
}

int componentCount(const QList<Range> &ranges)
{
    int count = 0;
    for (const Range &range : ranges)
        for (const PfProductEntry &product : range.products)
            count += int(product.components.size());
    return count;
}
} // namespace PartsFinderControllerDetail

PartsFinderController *PartsFinderController::getInstance()
{
    static PartsFinderController instance(PfFileHandler::getInstance());
    return &instance;
}

PartsFinderController::PartsFinderController(PfFileHandler *handler, QObject *parent)
    : QObject(parent),
      m_handler(handler),
      m_exportFolder(DocumentsFolder::userDocuments()),
      m_folderChooser(std::make_unique<DialogFolderChooser>()),
      m_openWithChooser(std::make_unique<PortalOpenWithChooser>())
{
    m_readMePool.setMaxThreadCount(1);
    setReadMeExtractor({});
    connect(m_handler, &PfFileHandler::cloudModelUpdateDone, this, &PartsFinderController::onCloudModelUpdateDone);
    connect(m_handler, &PfFileHandler::pfFileSourceUpdated, this, &PartsFinderController::onPfFileSourceUpdated);
    connect(m_handler, &PfFileHandler::triggerPfIndex, this, &PartsFinderController::triggerPfIndex);
    // A package may unpack to gigabytes: a picked package is read and placed on the
    // import's worker, one at a time.
    m_importRun = new PackageImportRun([](const QString &path) { return ImportFileFromLocal::place(path, true); },
                                       [this](ImportFileFromLocal::Placement &placement) {
                                           return settleImport(placement);
                                       },
                                       this);
    connect(m_importRun, &PackageImportRun::failed, this, &PartsFinderController::importFailed);
}

PartsFinderController::~PartsFinderController()
{
    finishPackageImport();
}

void PartsFinderController::setReadMeExtractor(ReadMeExtractor extractor)
{
    // An importer of its own on the read-me thread: this object's is never used there.
    if (!extractor) {
        m_extractReadMe = [](const QString &package, const QString &folder, QString *refusal) {
            ImportFileFromLocal importer;
            return importer.readReadMeFiles(package, folder, refusal);
        };
        return;
    }
    m_extractReadMe = [extractor = std::move(extractor)](const QString &package, const QString &folder,
                                                         QString *refusal) {
        refusal->clear();
        return extractor(package, folder);
    };
}

void PartsFinderController::setFolderChooser(std::unique_ptr<FolderChooser> chooser)
{
    m_folderChooser = std::move(chooser);
}

void PartsFinderController::setOpenWithChooser(std::unique_ptr<OpenWithChooser> chooser)
{
    m_openWithChooser = std::move(chooser);
}

QList<Range> PartsFinderController::rangeList() const
{
    return m_searchEngine.isSearchActive() ? m_searchEngine.filteredList() : m_ranges;
}

QVariantMap PartsFinderController::getPfCloudEntries() const
{
    QMutexLocker locker(&m_entriesLock);
    return m_pfCloudEntries;
}

// ---- the tree ------------------------------------------------------------------------------

void PartsFinderController::onCloudModelUpdateDone(QList<Range> ranges)
{
    LOG_INFO(Q_FUNC_INFO, " count - ", ranges.size());
    m_ranges = ranges;
    m_searchEngine.setSourceList(m_ranges);
    m_pfFilesCount = PartsFinderControllerDetail::componentCount(m_ranges);
    emit pfFilesCountChanged();
    emit partsFinderListUpdated();
    reloadCloudEntries();
    if (!m_lastImportFilePath.isEmpty()) {
        // The package the user imported is selected again after each update.
        const QStringList parts = m_lastImportFilePath.split(QLatin1Char('/'));
        if (parts.size() > 1)
            m_handler->selectPackageByName(parts.last());
    }
}

void PartsFinderController::reloadCloudEntries()
{
    QVariantMap entries;
    QJsonObject root;
    if (FileLoader::loadJsonObject(LibraryPaths::indexFile(LibraryPaths::Library::PartsFinder), root))
        entries = root.value(LibraryIndexFacts::of(LibraryPaths::Library::PartsFinder).listKey).toObject().toVariantMap();
    QMutexLocker locker(&m_entriesLock);
    m_pfCloudEntries = entries;
}

void PartsFinderController::onPfFileSourceUpdated(PfToken token)
{
    LOG_INFO(Q_FUNC_INFO, token.range, token.product, token.component, token.fileSource);
    // m_ranges is the handler's tree as announced, in its order.
    const TreePosition at =
        PartsFinderTreeLevels::find(m_ranges, {token.range, token.product, token.component}, token.key);
    if (PfComponentEntry *component = PartsFinderTreeLevels::leafAt(m_ranges, at))
        component->fileSource = qint32(token.fileSource);
    m_searchEngine.setSourceList(m_ranges);
    emit pfFileSourceUpdated(token.range, token.product, token.component, Enums::FileSource(token.fileSource));
}

// ---- paths ---------------------------------------------------------------------------------

QString PartsFinderController::libraryFile(const QString &relativePath, Enums::FileSource source)
{
    QString root;
    if (source == Enums::LOCAL)
        root = LibraryPaths::localRoot(LibraryPaths::Library::PartsFinder);
    else if (source == Enums::DOWNLOADED)
        root = LibraryPaths::downloadedRoot(LibraryPaths::Library::PartsFinder);
    if (root.isEmpty())
        return QString();
    QString path = relativePath;
    // The page puts "/" before a path that already begins with one.
    while (path.startsWith(QLatin1String("//")))
        path.remove(0, 1);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0) {
        LOG_WARN("Not a parts-finder library path:", relativePath);
        return QString();
    }
    return LibraryPaths::resolve(root, path.left(slash), 3, path.mid(slash + 1));
}

// ---- import --------------------------------------------------------------------------------

void PartsFinderController::importFile(QString filePath)
{
    if (filePath.isEmpty()) {
        LOG_INFO(" filePathList Error");
        emit importFailed();
        return;
    }
    filePath = FileUrl::toLocalPath(filePath);
    if (refusedWhileImporting(filePath))
        return;
    if (const QString refusal = PackageImportRun::refusedName(filePath); !refusal.isEmpty()) {
        emit importRefused(refusal);
        return;
    }
    // A pick from inside the library is the library's own copy: replacing the package
    // would delete the very file being imported.
    const QString canonical = QFileInfo(filePath).canonicalFilePath();
    for (const QString &root : {LibraryPaths::localRoot(LibraryPaths::Library::PartsFinder),
                                LibraryPaths::downloadedRoot(LibraryPaths::Library::PartsFinder)}) {
        if (LibraryPaths::isStrictlyInside(root, filePath)
            || (!canonical.isEmpty() && LibraryPaths::isStrictlyInside(root, canonical))) {
            LOG_WARN("Import refused: the file lies inside the parts-finder library:", filePath);
            m_lastImportFilePath.clear();
            emit importFailed();
            return;
        }
    }
    m_lastImportFilePath = filePath;
    const QStringList parts = filePath.split(QLatin1Char('/'));
    if (parts.size() > 1) {
        const QString name = parts.last();
        QVariant entry;
        {
            QMutexLocker locker(&m_entriesLock);
            entry = m_pfCloudEntries.value(name);
        }
        if (entry.isValid()) {
            const PfToken token = PfFileHandler::tokenFromEntry(name, entry.toString());
            m_handler->selectPackageByName(name);
            if (token.fileSource == Enums::DOWNLOADED)
                emit importFailed();
            else
                emit importFileAlreadyExist(name);
            return;
        }
    }
    LOG_INFO("import file next -->", filePath, parts);
    importPicked(filePath, false);
}

bool PartsFinderController::refusedWhileImporting(const QString &path)
{
    if (!m_importRun->refuses(path))
        return false;
    emit importFailed();
    return true;
}

void PartsFinderController::importPicked(const QString &filePath, bool replacing)
{
    if (filePath.isEmpty()) {
        emit importFailed();
        return;
    }
    m_importReplaces = replacing;
    m_importRun->start(filePath);
}

bool PartsFinderController::settleImport(ImportFileFromLocal::Placement &placement)
{
    bool written = false;
    // A download of the same package may land while the pick is read, up to the very
    // write of its entry: the library keeps a downloaded entry against a local one
    // inside that write, so only a written entry makes an import.
    if (placement.placed && !m_importReplaces) {
        written = m_handler->addOrUpdateToEntries(placement.key, placement.partsFinder, QString())
            == PfFileHandler::Written;
    } else if (placement.placed) {
        QStringList refused;
        // The copy it replaces stays listed until the pick is in place: written over.
        written = m_handler->addAllToEntries({{placement.key, placement.partsFinder}}, &refused,
                                             PfFileHandler::Listed::Replaced)
                == PfFileHandler::Written
            && refused.isEmpty();
    }
    m_importReplaces = false;
    if (written) {
        ImportFileFromLocal::keepPlaced(placement);
        return true;
    }
    if (placement.placed && m_handler->getPfToken(placement.key).fileSource == Enums::DOWNLOADED)
        LOG_WARN("Import refused, the package of that name has been downloaded:", LineText::escaped(placement.key));
    ImportFileFromLocal::withdrawPlaced(placement);
    return false;
}

void PartsFinderController::replaceWithImport(QString key)
{
    LOG_INFO(Q_FUNC_INFO, LineText::escaped(key));
    if (refusedWhileImporting(m_lastImportFilePath))
        return;
    // The index as it is now, not the page's list: a download that only changed an
    // entry's source leaves that list as it was.
    const PfToken stored = m_handler->getPfToken(key);
    if (stored.key.isEmpty()) {
        // Nothing is listed under the key any more: an import like any other (the
        // pick was checked when the question was asked; asking again could loop).
        importPicked(m_lastImportFilePath, false);
        return;
    }
    // A package downloaded since the question was asked is never replaced by a local
    // import, nor deleted for one.
    if (stored.fileSource == Enums::DOWNLOADED) {
        LOG_WARN("Import refused, the package of that name has been downloaded:", key);
        emit importFailed();
        return;
    }
    // The new package is renamed over a present one only once it is read and copied
    // whole, and its entry replaces the listed one whole: removing the present one
    // first would lose it to a bad pick, and an entry only marked deleted would ask
    // again.
    importPicked(m_lastImportFilePath, true);
}

void PartsFinderController::clearLastImportFilePath()
{
    m_lastImportFilePath.clear();
}

QString PartsFinderController::getLastImportFilePath() const
{
    return m_lastImportFilePath;
}

// ---- export --------------------------------------------------------------------------------

QString PartsFinderController::setExportFilePath(QString filePath)
{
    LOG_INFO(Q_FUNC_INFO, filePath);
    const QString name = filePath.section(QLatin1Char('/'), 4, 4);
    const QString folder = m_folderChooser ? m_folderChooser->chooseFolder(QStringLiteral("Save Export Path"), m_exportFolder)
                                           : QString();
    m_exportFolder = folder;
    if (folder.isEmpty())
        return QString();
    if (!LibraryPaths::isPlainName(name)) {
        LOG_WARN("No file name to export in:", filePath);
        return QString();
    }
    return folder + QLatin1Char('/') + name;
}

void PartsFinderController::copyPF(QString existingPath, QString newPath, Enums::FileSource fileSource, bool replace)
{
    LOG_INFO(Q_FUNC_INFO, existingPath, newPath, int(fileSource), replace);
    if (!newPath.isEmpty() && QFileInfo(newPath).exists()) {
        if (!replace) {
            LOG_INFO("File exists");
            emit fileAlreadyExist(newPath);
            return;
        }
        if (!isInExportFolder(newPath)) {
            LOG_WARN("Not replaced (not a file in the export folder):", newPath);
            emit copyFailed();
            return;
        }
    }
    const QString source = libraryFile(existingPath, fileSource == Enums::DOWNLOADED ? Enums::DOWNLOADED : Enums::LOCAL);
    if (!source.isEmpty() && !newPath.isEmpty() && SafeFileCopy::copy(source, newPath)) {
        LOG_INFO("EXPORT SUCCESS");
        emit pfCopied();
        return;
    }
    LOG_INFO("EXPORT FAILED");
    emit copyFailed();
}

void PartsFinderController::removeExistingFile(QString file)
{
    LOG_INFO(Q_FUNC_INFO, file);
    // Only a file in the folder the user chose for the export goes: that is the one
    // an export asked to replace.
    if (!isInExportFolder(file)) {
        LOG_WARN("Not removed (not a file in the export folder):", file);
        return;
    }
    QFile::remove(file);
}

bool PartsFinderController::isInExportFolder(const QString &file) const
{
    const QFileInfo info(file);
    return !m_exportFolder.isEmpty() && info.absolutePath() == QFileInfo(m_exportFolder).absoluteFilePath()
        && (info.isFile() || info.isSymLink());
}

QString PartsFinderController::getPayloadFileName(QString partsFinderFilePath, Enums::FileSource fileSource)
{
    LOG_INFO(Q_FUNC_INFO, partsFinderFilePath, int(fileSource));
    if (fileSource != Enums::LOCAL && fileSource != Enums::DOWNLOADED) {
        LOG_ERROR("Invalid file source");
        return QString();
    }
    const QString package = libraryFile(partsFinderFilePath, fileSource);
    if (package.isEmpty())
        return QString();
    const QFileInfo packageInfo(package);
    const QString folder = packageInfo.absolutePath();
    if (!QFileInfo(folder).isDir()) {
        LOG_ERROR("Folder does not exist:", folder);
        return QString();
    }
    // The descriptor bears the package's name with ".xml" for its extension. One an
    // earlier unpacking left is taken only while the package file is the one it came
    // from; else the package is unpacked again, and one that does not unpack gives none.
    QString descriptor = UnpackedPackages::descriptorOf(package);
    if (!(QFileInfo(descriptor).isFile() && UnpackedPackages::current(package))
        && (!m_importer.decompressFolder(package, folder) || !QFileInfo(descriptor).isFile())) {
        LOG_ERROR("Failed to extract XML file");
        return QString();
    }
    const QVariantList values =
        ParseXML::getAttributeValueListInsideXMLFile(QStringLiteral("PartsFinderFile"), QStringLiteral("Name"), descriptor);
    if (values.size() != 1) {
        LOG_INFO("Expected 1 payload file, found:", values.size());
        return QString();
    }
    const QString payload = values.first().toString();
    const QString resolved = libraryFile(payload, fileSource);
    if (resolved.isEmpty() || QFileInfo(resolved).absolutePath() != folder) {
        LOG_WARN("The payload lies outside its package's folder:", payload);
        return QString();
    }
    return payload;
}

bool PartsFinderController::openFileWithDefaultApplication(QString filePath, Enums::FileSource fileSource)
{
    LOG_INFO(Q_FUNC_INFO, filePath, int(fileSource));
    const QString absolutePath =
        (fileSource == Enums::LOCAL || fileSource == Enums::DOWNLOADED) ? libraryFile(filePath, fileSource) : QString();
    if (absolutePath.isEmpty()) {
        LOG_INFO("absolutePath is empty, could be path/file error or file type is cloud");
        return false;
    }
    // The desktop reports success for a missing file too; it is refused here.
    if (!QFileInfo(absolutePath).isFile()) {
        LOG_WARN("The payload file is missing:", absolutePath);
        return false;
    }
    const QString programType = PartsFinderControllerDetail::programTypeOf(absolutePath);
    if (!programType.isEmpty()) {
        LOG_WARN("Refused to hand a program file to the desktop:", absolutePath, programType);
        return false;
    }
    if (DefaultApplication::open(absolutePath))
        return true;
    return m_openWithChooser && m_openWithChooser->openWith(absolutePath);
}

// ---- release notes -------------------------------------------------------------------------

QString PartsFinderController::readNote(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        LOG_INFO(QStringLiteral("Error reading readmefile ") + path + QLatin1Char('\n') + file.errorString());
        return QString();
    }
    if (file.size() > MaxReleaseNoteBytes)
        LOG_WARN("Release note cut at", MaxReleaseNoteBytes, "bytes:", path, file.size());
    return QString::fromUtf8(file.read(MaxReleaseNoteBytes));
}

bool PartsFinderController::namesNoVersion(const QString &filePath)
{
    return filePath.isEmpty() || filePath == QLatin1String("/");
}

void PartsFinderController::showReadMe(QString filePath, Enums::FileSource fileSource, bool isFileSelectedFromBrowser)
{
    LOG_INFO(Q_FUNC_INFO, filePath, int(fileSource), isFileSelectedFromBrowser);
    // A newer selection makes every answer still under way stale, and its package's
    // refusal too.
    const quint64 request = ++m_readMeRequest;
    setPackageRefusal(QString());
    if (namesNoVersion(filePath)) {
        emit setReadMe(QString(), false);
        return;
    }
    if (fileSource == Enums::CLOUD || fileSource == Enums::DELETED || fileSource == Enums::NONE) {
        emit setReadMe(CloudReadMeText, false);
        return;
    }
    if (isFileSelectedFromBrowser) {
        // A notes file the administrator picked: read as it is (capped), never unpacked.
        const QString note = FileUrl::toLocalPath(filePath);
        presentReadMe(readNote(note) + QLatin1Char('\n'), note.endsWith(QLatin1String(".md"), Qt::CaseInsensitive));
        return;
    }
    const QString package = libraryFile(filePath, fileSource);
    if (package.isEmpty()) {
        emit setReadMe(QString(), false);
        return;
    }
    // Unpacking reads the whole package: it runs on the read-me thread, one package at a
    // time, and only the answer of the latest selection is shown.
    const QString folder = m_folderReads.begin(package);
    auto *watcher = new QFutureWatcher<ReadMe>(this);
    connect(watcher, &QFutureWatcher<ReadMe>::finished, this, [this, watcher, request, folder] {
        const ReadMe readMe = watcher->result();
        watcher->deleteLater();
        endReadMeRead(folder);
        if (request != m_readMeRequest)
            return;
        if (readMe.missing) {
            emit setReadMe(CloudReadMeText, false);
            return;
        }
        if (!readMe.refusal.isEmpty()) {
            setPackageRefusal(readMe.refusal);
            emit setReadMe(ImportFileFromLocal::unreadableNotes(readMe.refusal), false);
            return;
        }
        if (readMe.firstUnpack)
            emit refreshView();
        presentReadMe(readMe.text, readMe.markdown);
    });
    watcher->setFuture(QtConcurrent::run(&m_readMePool, [extract = m_extractReadMe, package] {
        ReadMe readMe;
        // Listed but not on disk (removed by another program, or while it was shown):
        // notes unpacked from it earlier are not its notes any more, and none at all
        // would read as a package without notes.
        if (!QFileInfo(package).isFile()) {
            LOG_WARN("Release notes of a package that is not on disk:", LineText::escaped(package));
            readMe.missing = true;
            return readMe;
        }
        const QString folder = QFileInfo(package).absolutePath();
        readMe.firstUnpack = QDir(folder).entryList(QDir::Files).size() == 1;
        const QStringList notes = extract(package, folder, &readMe.refusal);
        if (!readMe.refusal.isEmpty()) {
            // Shown as a package without notes, a damaged one would not be told apart.
            LOG_ERROR("Release notes of a package that cannot be read:", LineText::escaped(package), readMe.refusal);
            return readMe;
        }
        for (const QString &note : notes) {
            readMe.text += readNote(note) + QLatin1Char('\n');
            readMe.markdown = readMe.markdown || note.endsWith(QLatin1String(".md"), Qt::CaseInsensitive);
        }
        return readMe;
    }));
}

void PartsFinderController::endReadMeRead(const QString &folder)
{
    for (const QString &key : m_folderReads.end(folder))
        removeFromLocal(key);
}

void PartsFinderController::setPackageRefusal(const QString &refusal)
{
    if (std::exchange(m_packageRefusal, refusal) != refusal)
        emit packageRefusalChanged();
}

void PartsFinderController::presentReadMe(const QString &text, bool markdown)
{
    if (!markdown) {
        emit setReadMe(text, false);
        return;
    }
    QTextDocument document;
    document.setMarkdown(text, QTextDocument::MarkdownDialectGitHub);
    emit setReadMe(document.toMarkdown(QTextDocument::MarkdownDialectGitHub), true);
}

// ---- removal and the administrators' product check ---------------------------------------------

void PartsFinderController::removeFromLocal(QString key)
{
    LOG_INFO(Q_FUNC_INFO, LineText::escaped(key));
    QVariant entry;
    {
        QMutexLocker locker(&m_entriesLock);
        entry = m_pfCloudEntries.value(key);
    }
    if (!entry.isValid())
        return;
    if (m_importRun->refusesRemoval(key)) {
        emit removalRefused(
            QStringLiteral("%1 was not deleted: it is being imported. It can be deleted once the import has ended.")
                .arg(LineText::escaped(key)));
        return;
    }
    // The handler's signals come back into this object: no lock is held here. The page
    // waits for the list to change; a delete the index could not take would leave the
    // package there without a word.
    const PfToken token = PfFileHandler::tokenFromEntry(key, entry.toString());
    // What an unpacking still under way writes into the package's folder would stay
    // there after the delete: the delete is taken once the folder's reads have ended.
    const QString package = libraryFile(token.path + QLatin1Char('/') + key, Enums::FileSource(token.fileSource));
    const QString folder = package.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(package).absolutePath());
    if (m_folderReads.holdRemoval(folder, key)) {
        LOG_INFO("Delete waits for the release notes being unpacked in its folder:", LineText::escaped(key));
        return;
    }
    if (m_handler->removeFromEntries(key, token, QString()) == PfFileHandler::Failed) {
        // A library whose folder went while the program runs is told as gone, not as
        // one that cannot be written.
        const QString absence = LibraryIndexFile(LibraryPaths::indexFile(LibraryPaths::Library::PartsFinder)).absence();
        const QString why = absence.isEmpty() ? QStringLiteral("the parts-finder library cannot be written") : absence;
        LOG_ERROR("Parts-finder package not deleted:", LineText::escaped(key), why);
        emit removalRefused(QStringLiteral("%1 could not be deleted: %2.").arg(LineText::escaped(key), why));
        return;
    }
    // The entry went; files that stayed would hold the disk unseen, and the user would
    // take the package for gone.
    const QString left = PfFileHandler::leftBehindText(token);
    if (!left.isEmpty()) {
        LOG_ERROR("Parts-finder package deleted from the library, files of it stay:", LineText::escaped(key));
        emit removalRefused(left);
    }
}

bool PartsFinderController::isProductAlreadyExist(QString RangeName, QString productName)
{
    for (const Range &range : m_handler->rangeList()) {
        if (range.name != RangeName)
            continue;
        for (const PfProductEntry &product : range.products) {
            if (product.name == productName) {
                m_selectedProduct = product;
                return true;
            }
        }
        return false;
    }
    return false;
}

QVariantList PartsFinderController::getDeviceModeIdForSelectedProduct() const
{
    QVariantList ids;
    if (m_selectedProduct.deviceModelIDs.isEmpty())
        return ids;
    for (QString part : m_selectedProduct.deviceModelIDs.split(QLatin1Char(','), Qt::KeepEmptyParts))
        ids.append(part.remove(QStringLiteral("0x"), Qt::CaseSensitive).trimmed());
    return ids;
}
