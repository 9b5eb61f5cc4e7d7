#include "library/ImportFileFromLocal.h"

#include <cstdio>
#include <utility>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "library/ReplacedPackages.h"
#include "library/UnpackedPackages.h"
#include "utility/FileLoader.h"
#include "utility/LibraryPaths.h"
#include "utility/SafeFileCopy.h"
#include "utility/UnpackFolderLock.h"
#include "LogMacros.h"

namespace ImportFileFromLocalDetail {
QByteArray digest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

} // namespace ImportFileFromLocalDetail

ImportFileFromLocal::ImportFileFromLocal(QObject *parent) : QObject(parent)
{
    connect(&m_reader, &ParseXML::addEntries, this, &ImportFileFromLocal::createFolderOnLocalImport);
    connect(&m_reader, &ParseXML::addPfEntries, this, &ImportFileFromLocal::createFolderOnLocalImportOfPF);
}

bool ImportFileFromLocal::importLocalFile(const QString &filePath)
{
    m_fwPackagePath = filePath;
    return importPicked(filePath, false);
}

bool ImportFileFromLocal::importLocalPfFile(const QString &filePath)
{
    m_pfPackagePath = filePath;
    return importPicked(filePath, true);
}

bool ImportFileFromLocal::importPicked(const QString &filePath, bool partsFinder)
{
    m_placement = Placement();
    // The reader answers true for a valid descriptor even when the package could
    // not be put in place; that is no import.
    return m_reader.importFile(filePath, partsFinder) && m_placement.placed;
}

ImportFileFromLocal::Placement ImportFileFromLocal::place(const QString &filePath, bool partsFinder)
{
    ImportFileFromLocal importer;
    if (!(partsFinder ? importer.importLocalPfFile(filePath) : importer.importLocalFile(filePath)))
        return Placement();
    return std::exchange(importer.m_placement, Placement());
}

bool ImportFileFromLocal::placePackage(const QString &packagePath, const QString &root, const QString &entryPath,
                                       const QString &key)
{
    if (!QFileInfo::exists(packagePath)) {
        LOG_INFO("file not present.....", packagePath);
        return false;
    }
    QDir().mkpath(root);
    const QString target = LibraryPaths::resolve(root, entryPath, 3, key);
    if (target.isEmpty())
        return false;
    QDir().mkpath(QFileInfo(target).path());
    if (QFileInfo(target).canonicalFilePath() == QFileInfo(packagePath).canonicalFilePath())
        return true;  // imported from its own library folder
    if (QFileInfo::exists(target)
        && ImportFileFromLocalDetail::digest(target) == ImportFileFromLocalDetail::digest(packagePath))
        return true;
    // The package there now is renamed aside, not overwritten: until the new package's
    // entry is written the index still names it, and it must come back if that write
    // fails.
    const QFileInfo present(target);
    if (present.exists() && !present.isFile()) {
        LOG_WARN("Cannot place the package, something else has its name:", target);
        return false;
    }
    const bool stoodThere = present.exists();
    QString aside;
    if (stoodThere) {
        // Held before the rename: a library load on another thread settles only the
        // aside files of imports that ended without settling them.
        aside = ReplacedPackages::holdPlace(target);
        if (!QFile::rename(target, aside)) {
            ReplacedPackages::releasePlace(target);
            LOG_WARN("Cannot set the present package aside:", target);
            return false;
        }
    }
    // Streamed beside the target and renamed over it: a package of any size is never
    // held in memory whole.
    QString why;
    if (!SafeFileCopy::copy(packagePath, target, &why)) {
        LOG_WARN("Cannot place the package:", target, why);
        if (stoodThere && !QFile::rename(aside, target))
            LOG_ERROR("Cannot put the present package back, it waits beside its place:", aside);
        if (stoodThere)
            ReplacedPackages::releasePlace(target);
        return false;
    }
    m_placement.newlyPlaced = target;
    m_placement.newlyPlacedRoot = root;
    m_placement.setAside = aside;
    return true;
}

void ImportFileFromLocal::keepPlaced(Placement &placement)
{
    if (!placement.setAside.isEmpty() && !QFile::remove(placement.setAside))
        LOG_WARN("Cannot remove the replaced package:", placement.setAside);
    if (!placement.setAside.isEmpty())
        ReplacedPackages::releasePlace(placement.newlyPlaced);
    placement.setAside.clear();
    placement.newlyPlaced.clear();
}

void ImportFileFromLocal::withdrawPlaced(Placement &placement)
{
    if (placement.newlyPlaced.isEmpty())
        return;
    LOG_WARN("Package taken back out of the library, its entry was not written:", placement.newlyPlaced);
    if (!placement.setAside.isEmpty()) {
        // Renamed over the new package in one step: the place is never empty.
        if (std::rename(QFile::encodeName(placement.setAside).constData(),
                        QFile::encodeName(placement.newlyPlaced).constData())
            != 0)
            LOG_ERROR("Cannot put the replaced package back, it waits beside its place:", placement.setAside);
        ReplacedPackages::releasePlace(placement.newlyPlaced);
        placement.setAside.clear();
        placement.newlyPlaced.clear();
        return;
    }
    QFile::remove(placement.newlyPlaced);
    // The folders the import made for it, as far as they are empty now.
    const QString root = QDir::cleanPath(placement.newlyPlacedRoot);
    for (QString folder = QFileInfo(placement.newlyPlaced).absolutePath();
         LibraryPaths::isStrictlyInside(root, folder) && QDir().rmdir(folder);
         folder = QFileInfo(folder).absolutePath()) {
    }
    placement.newlyPlaced.clear();
}

void ImportFileFromLocal::createFolderOnLocalImport(const QString &key, const FwToken &value)
{
    m_placement.placed =
        placePackage(m_fwPackagePath, LibraryPaths::localRoot(LibraryPaths::Library::Firmware), value.path, key);
    if (!m_placement.placed)
        return;
    m_placement.key = key;
    m_placement.firmware = value;
    emit addEntries(key, value);
}

void ImportFileFromLocal::createFolderOnLocalImportOfPF(const QString &key, const PfToken &value)
{
    m_placement.placed =
        placePackage(m_pfPackagePath, LibraryPaths::localRoot(LibraryPaths::Library::PartsFinder), value.path, key);
    if (!m_placement.placed)
        return;
    m_placement.key = key;
    m_placement.partsFinder = value;
    emit addEntries(key, value);
}

QString ImportFileFromLocal::unpackedDescriptor(const QString &sourceFile, const QString &destPath,
                                                QStringList *made, UnpackedPackages::Stamp *before)
{
    const UnpackFolderLock turn(destPath);
    const QString descriptor = UnpackedPackages::descriptorOf(sourceFile);
    const UnpackedPackages::Stamp stamp = UnpackedPackages::stampOf(sourceFile);
    if (before)
        *before = stamp;
    // The package file may have been replaced since it was last unpacked: a descriptor
    // an earlier unpacking left must not stand in for one this package lacks. (One
    // unpacked from this very file stays meanwhile: the pages read it while it is
    // unpacked again.)
    if (!UnpackedPackages::current(sourceFile)) {
        UnpackedPackages::forget(sourceFile);
        if (QDir::cleanPath(QFileInfo(descriptor).absolutePath())
                == QDir::cleanPath(QFileInfo(destPath).absoluteFilePath())
            && QFileInfo(descriptor).isFile() && !QFile::remove(descriptor)) {
            LOG_WARN("Cannot remove the descriptor an earlier unpacking left:", descriptor);
            return {};
        }
    }
    // A package that does not unpack gives nothing: files left by an earlier
    // extraction must not stand in for its own.
    if (!m_compressor.unpackFileToFolder(sourceFile, destPath, made)) {
        UnpackedPackages::forget(sourceFile);
        return {};
    }
    return descriptor;
}

void ImportFileFromLocal::takeBack(const QString &sourceFile, const QStringList &made)
{
    // A package that cannot be read leaves nothing of its own in its library folder;
    // what was there before stays.
    LOG_WARN("Unpacked files of a refused package removed:", sourceFile);
    for (const QString &path : made) {
        if (QFileInfo(path).isDir() ? !QDir().rmdir(path) : !QFile::remove(path))
            LOG_WARN("Cannot remove an unpacked file of a refused package:", path);
    }
}

QStringList ImportFileFromLocal::extract(const QString &sourceFile, const QString &destPath, const QString &tag,
                                         QString *refusal)
{
    if (refusal)
        refusal->clear();
    // Held until a refusal has taken back what this unpacking made.
    const UnpackFolderLock turn(destPath);
    QStringList made;
    UnpackedPackages::Stamp before;
    const QString descriptor = unpackedDescriptor(sourceFile, destPath, &made, &before);
    if (descriptor.isEmpty()) {
        if (refusal)
            *refusal = QStringLiteral("it cannot be unpacked");
        return {};
    }
    const std::optional<QStringList> files = m_reader.readFileList(descriptor, tag);
    if (!files) {
        if (refusal)
            *refusal = QStringLiteral("its description is missing or damaged");
        UnpackedPackages::forget(sourceFile);
        takeBack(sourceFile, made);
        return {};
    }
    UnpackedPackages::record(sourceFile, before);
    LOG_INFO("M_FWFILETOBEUPLOADED____>", *files);
    return *files;
}

std::optional<ParseXML::FirmwarePackage> ImportFileFromLocal::extractFirmwarePackage(const QString &sourceFile,
                                                                                     const QString &destPath)
{
    const UnpackFolderLock turn(destPath);
    QStringList made;
    UnpackedPackages::Stamp before;
    const QString descriptor = unpackedDescriptor(sourceFile, destPath, &made, &before);
    if (descriptor.isEmpty())
        return std::nullopt;
    std::optional<ParseXML::FirmwarePackage> package = m_reader.readFirmwarePackage(descriptor);
    if (!package) {
        UnpackedPackages::forget(sourceFile);
        takeBack(sourceFile, made);
        return std::nullopt;
    }
    UnpackedPackages::record(sourceFile, before);
    LOG_INFO("M_FWFILETOBEUPLOADED____>", package->firmwareFiles, package->bankFiles);
    return package;
}

QStringList ImportFileFromLocal::extractFiles(const QString &sourceFile, const QString &destPath)
{
    return extract(sourceFile, destPath, QStringLiteral("FirmwareFile"));
}

std::optional<QStringList> ImportFileFromLocal::extractFirmwareFiles(const QString &sourceFile, const QString &destPath)
{
    // The same reading and refusals as an upload over RDM: the descriptor read once.
    const std::optional<ParseXML::FirmwarePackage> package = extractFirmwarePackage(sourceFile, destPath);
    if (!package)
        return std::nullopt;
    return package->firmwareFiles;
}

QStringList ImportFileFromLocal::extractBankFiles(const QString &sourceFile, const QString &destPath)
{
    return extract(sourceFile, destPath, QStringLiteral("BankFile"));
}

QStringList ImportFileFromLocal::extractK7FWFiles(const QString &sourceFile, const QString &destPath)
{
    return extract(sourceFile, destPath, QStringLiteral("K7FWFile"));
}

QStringList ImportFileFromLocal::extractReadMeFiles(const QString &sourceFile, const QString &destPath)
{
    return extract(sourceFile, destPath, QStringLiteral("SupportFile"));
}

QStringList ImportFileFromLocal::readReadMeFiles(const QString &sourceFile, const QString &destPath, QString *refusal)
{
    return extract(sourceFile, destPath, QStringLiteral("SupportFile"), refusal);
}

bool ImportFileFromLocal::decompressFolder(const QString &sourceFile, const QString &destPath)
{
    const UnpackFolderLock turn(destPath);
    UnpackedPackages::Stamp before;
    const QString descriptor = unpackedDescriptor(sourceFile, destPath, nullptr, &before);
    if (descriptor.isEmpty())
        return false;
    if (QFileInfo(descriptor).isFile())
        UnpackedPackages::record(sourceFile, before);
    else
        UnpackedPackages::forget(sourceFile);
    return true;
}
