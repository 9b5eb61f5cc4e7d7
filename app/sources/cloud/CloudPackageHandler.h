#pragma once

#include <functional>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include "LogMacros.h"
#include "utility/Enums.h"
#include "cloud/BlobName.h"
#include "cloud/CloudAdminHandler.h"
#include "cloud/CloudManifest.h"
#include "cloud/CloudText.h"
#include "library/FolderReads.h"
#include "library/PackageFiles.h"
#include "library/PackageImportRun.h"
#include "utility/LibraryPaths.h"

// The administrators' cloud handler of one package library, written once for the
// firmware, fixture-file and parts-finder libraries over CloudAdminHandler's chain: the
// pending upload and delete (m_newEntry, m_oldEntry, the created file), their checks,
// the list edits, and what the library records when the chain has run.
//
// Handler is the QML type over it (CRTP): it supplies `static Kind kind()`, what differs
// between the libraries, and inherits both constructors. Token is the library's entry;
// Library its process-wide handler (getInstance, newPackageName, deletePackageFiles and
// the results Failed and Written).
//
// Threads: GUI thread, as CloudAdminHandler.
template <class Handler, class Token, class Library>
class CloudPackageHandler : public CloudAdminHandler
{
public:
    // A write of an entry into the library: (library, entry, list time) -> its result.
    using Write = std::function<int(Library *, const Token &, const QString &)>;

    struct Kind {
        LibraryPaths::Library library;
        QString workList;    // the file name of the list's work copy
        QString listMember;  // the list member that maps keys to entry texts
        QString CloudManifest::Values::*listName;
        QString CloudManifest::Values::*listUrl;  // the list's address, as the manifest gives it
        QString CloudManifest::Values::*basePath;
        int (*pathNames)(const Token &);  // the names of an entry path
        Token (Library::*entry)(const QString &key) const;
        Write record;
        Write forget;
        QString uploadable;        // what may go up, for the refusal texts
        bool createsList = false;  // whether the first upload creates a missing list
        void (*changed)() = nullptr;  // after every change of the local library
    };

    // The library's write calls, with or without the list time.
    static Write write(int (Library::*call)(const QString &, const Token &))
    {
        return [call](Library *library, const Token &token, const QString &) { return (library->*call)(token.key, token); };
    }
    static Write write(int (Library::*call)(const QString &, const Token &, const QString &))
    {
        return [call](Library *library, const Token &token, const QString &time) {
            return (library->*call)(token.key, token, time);
        };
    }

    // The maker's cloud.
    explicit CloudPackageHandler(QObject *parent = nullptr)
        : CloudPackageHandler(CloudEndpoint::production(), BlobTransferLimits(), BlobTransferTimings(), parent)
    {
    }
    CloudPackageHandler(const CloudEndpoint &endpoint, BlobTransferLimits limits, BlobTransferTimings timings,
                        QObject *parent = nullptr)
        : CloudAdminHandler(endpoint, limits, timings, parent), m_kind(Handler::kind())
    {
        m_entriesWorkPath = workCopyPath(m_kind.workList);
        connect(this, &CloudAdminHandler::updateNewPackageName, library(), &Library::newPackageName);
        libraryChanged();
    }

protected:
    static inline const QString NotFoundText = QStringLiteral("File already in exists");
    // The manifest places the list outside the library's storage container: no write
    // through this endpoint would reach the list the sync reads.
    static inline const QString ListElsewhereText =
        QStringLiteral("The library's cloud list lies outside the library's cloud storage; nothing was changed");
    static inline const QString IndexUnreadableText =
        QStringLiteral("The library index cannot be read; nothing was changed");

    static Library *library() { return Library::getInstance(); }
    Token entry(const QString &key) const { return (library()->*m_kind.entry)(key); }
    int forget(const Token &token, const QString &time = QString()) { return m_kind.forget(library(), token, time); }
    static bool inCloud(const Token &token)
    {
        return token.fileSource == Enums::CLOUD || token.fileSource == Enums::DOWNLOADED;
    }
    // The blob of an entry: base path, entry path and key.
    QString blobOf(const Token &token) const
    {
        return CloudManifest::packageBlob(CloudManifest::current().*m_kind.basePath, token.path, token.key);
    }
    void libraryChanged()
    {
        noteChanged();
        if (m_kind.changed)
            m_kind.changed();
    }

    // Whether the library's index can be read. A registration decides from the index
    // whether a package of its name exists: an unreadable index would read as listing
    // nothing, and the user's package would be replaced. Refused with error(head, ...).
    bool indexReadable(const QString &head)
    {
        if (library()->indexReadable())
            return true;
        LOG_ERROR("Package registration refused: the library index cannot be read");
        emit error(head, IndexUnreadableText);
        return false;
    }

    // Registers a package made here as LOCAL; false, with error(head, ...), when the
    // library did not write it. The package file just made for it (madeFile, when not
    // empty) is then taken back out: without its entry it is no package.
    bool registerLocal(const Token &token, const QString &head, const QString &madeFile)
    {
        if (m_kind.record(library(), token, QString()) == Library::Written)
            return true;
        if (!madeFile.isEmpty() && QFile::remove(madeFile))
            LOG_WARN("Created package taken back out, the library did not take its entry:", madeFile);
        emit error(head, QStringLiteral("Package Creation Error"));
        return false;
    }
    // Whether the names of a package to be made here can be shown on one line, as an
    // imported file's name must: the name becomes the package's key, which every list row
    // and message shows. Otherwise error(head, why), and the file just packed for it
    // (madeFile, when not empty) is taken back out: without its entry it is no package.
    bool namesShowable(const QStringList &names, const QString &head, const QString &madeFile)
    {
        for (const QString &name : names) {
            const QString refusal = PackageImportRun::refusedCreation(name);
            if (refusal.isEmpty())
                continue;
            if (!madeFile.isEmpty() && QFile::remove(madeFile))
                LOG_WARN("Created package taken back out, its name was refused:", CloudText::escaped(madeFile));
            emit error(head, refusal);
            return false;
        }
        return true;
    }
    // The file a package made here lies in: the page packs it there before registering it.
    QString createdFile(const Token &token) const
    {
        return LibraryPaths::resolve(LibraryPaths::localRoot(m_kind.library), token.path, m_kind.pathNames(token),
                                     token.key);
    }

    // ---- upload: take the entry, check its created file, start the chain ---------------
    bool takeForUpload(const QString &name, const QString &head)
    {
        m_newEntry = entry(name);
        if (!m_newEntry.key.isEmpty() && !listBlobName().isEmpty())
            return true;
        LOG_CRITICAL("file not exist ", CloudText::escaped(name), CloudText::escaped(listBlobName()));
        emit error(head, m_newEntry.key.isEmpty() ? NotFoundText : listRefusal(NotFoundText));
        return false;
    }
    // Why a package that was found cannot be written to the list: the manifest places
    // the list outside the library's storage, or (fallback) no manifest named it yet.
    QString listRefusal(const QString &fallback) const
    {
        return listBlobName().isEmpty() && !(CloudManifest::current().*m_kind.listUrl).isEmpty() ? ListElsewhereText
                                                                                                  : fallback;
    }
    // Only a package made here and still lying in the local library goes up; a package
    // that came from the cloud is there already.
    bool createdPaths(const QString &name, const QString &head, UploadPaths &paths)
    {
        paths = uploadPaths(m_kind.library, CloudManifest::current().*m_kind.basePath, m_newEntry.path,
                            m_kind.pathNames(m_newEntry), m_newEntry.key);
        if (m_newEntry.fileSource == Enums::LOCAL && paths.valid)
            return true;
        LOG_CRITICAL("Upload refused: not " + m_kind.uploadable + " ", CloudText::escaped(name));
        emit error(head, QStringLiteral("Only ") + m_kind.uploadable + QStringLiteral(" can be uploaded"));
        return false;
    }
    void startPackageUpload(const UploadPaths &paths, const QStringList &superseded = {})
    {
        m_createdFile = paths.created;
        m_newEntry.fileSource = Enums::CLOUD;
        stampLastModified();
        startUpload(paths.created, paths.blob, paths.target, superseded);
    }
    // The whole upload of the package `name`; true when the chain started.
    bool uploadPackage(const QString &name)
    {
        const QString head = QStringLiteral("Error In Uploading");
        if (!mayStartCloudWrite(head))
            return false;
        m_oldEntry = Token();
        UploadPaths paths;
        if (!takeForUpload(name, head) || !createdPaths(name, head, paths))
            return false;
        startPackageUpload(paths);
        return true;
    }

    // Why a package the page shows is not found: the library's index went (its data
    // folder removed or replaced while the program runs), or the library does not list it.
    QString notFoundText() const
    {
        const QString index = LibraryPaths::indexFile(m_kind.library);
        if (QFileInfo(index).isFile())
            return NotFoundText;
        LOG_ERROR("The library index is missing:", index);
        return QStringLiteral("The library index %1 is missing: the program's data folder was removed or cannot be "
                              "read. Nothing was deleted; a synchronization makes the library again")
            .arg(CloudText::escaped(QDir::toNativeSeparators(index)));
    }

    // ---- delete: a cloud copy through the chain, a local one at once --------------------
    bool takeForDelete(const QString &name)
    {
        m_newEntry = Token();
        m_oldEntry = entry(name);
        return !m_oldEntry.key.isEmpty();
    }
    // Whether the entry path may name the blob to delete.
    virtual bool deletablePath(const Token &token) const
    {
        return !LibraryPaths::entryNames(token.path, m_kind.pathNames(token)).isEmpty();
    }
    // false when m_oldEntry is not in the cloud; otherwise the chain started, or
    // error(head, ...) refused it.
    bool startCloudDelete(const QString &name, const QString &head)
    {
        if (!inCloud(m_oldEntry))
            return false;
        const QString blob = blobOf(m_oldEntry);
        if (!BlobName::isValidPath(blob) || !deletablePath(m_oldEntry)) {
            LOG_CRITICAL("Delete refused: unusable package path ", CloudText::escaped(name));
            emit error(head, NotFoundText);
            return true;
        }
        stampLastModified();
        startDelete(blob);
        return true;
    }
    // Whether a page unpacks into a folder of the entry's package (local or downloaded
    // copy): a delete meanwhile would lose the unpack or leave what it writes afterwards.
    bool unpacking(const Token &token) const
    {
        for (const Enums::FileSource source : {Enums::LOCAL, Enums::DOWNLOADED}) {
            const QString package = LibraryPaths::resolve(LibraryPaths::rootFor(m_kind.library, source), token.path,
                                                          m_kind.pathNames(token), token.key);
            if (!package.isEmpty() && FolderReads::reading(FolderReads::folderOf(package)))
                return true;
        }
        return false;
    }
    // unpacking(), told with error(head, ...): nothing is deleted then.
    bool beingUnpacked(const Token &token, const QString &head)
    {
        if (!unpacking(token))
            return false;
        LOG_WARN("Delete refused, the package is being unpacked:", CloudText::escaped(token.key));
        emit error(head, QStringLiteral("%1 is being unpacked; nothing was deleted. Please delete it again once "
                                        "the unpacking has ended")
                             .arg(CloudText::escaped(token.key)));
        return true;
    }
    // Whether the delete of m_oldEntry waits for a page's read of its package's folders
    // (a delete meanwhile would lose the unpack or leave what it writes afterwards). Held,
    // the delete is asked for again through again() once the reads have ended, checks
    // and all; a read still going when the hold is over fails it with its reason, and
    // nothing is deleted.
    bool heldForReads(const QString &head, std::function<void()> again)
    {
        if (!unpacking(m_oldEntry))
            return false;
        LOG_INFO("Delete waits for the package read of its folder:", CloudText::escaped(m_oldEntry.key));
        const Token held = m_oldEntry;
        holdWhile([this, held] { return unpacking(held); },
                  [this, held, head, again = std::move(again)](bool ended) {
                      if (ended) {
                          again();
                          return;
                      }
                      LOG_WARN("Delete not taken, the package's folder was still being read:",
                               CloudText::escaped(held.key));
                      emit error(head, QStringLiteral("%1 was not deleted: its folder was still being read when the "
                                                      "wait for it ended; nothing was deleted. Please delete it "
                                                      "again once its release notes are shown")
                                           .arg(CloudText::escaped(held.key)));
                  });
        return true;
    }
    // A package the library could not forget stays, and the page hears so. One whose
    // entry went but whose files stayed on disk is no finished delete either: the page
    // reloads (the entry is gone) and hears what stayed.
    void removeLocal()
    {
        const QString head = QStringLiteral("Error in Deletion");
        if (beingUnpacked(m_oldEntry, head))
            return;
        if (forget(m_oldEntry) == Library::Failed) {
            LOG_ERROR("The package's entry could not be removed from the library", CloudText::escaped(m_oldEntry.key));
            emit error(head, QStringLiteral("The package could not be removed from the library"));
            return;
        }
        const QString left = PackageFiles::notFullyDeletedText(leftOnDisk(m_oldEntry), m_oldEntry.key);
        if (!left.isEmpty()) {
            LOG_ERROR("Package removed from the library, files of it stay:", CloudText::escaped(m_oldEntry.key));
            libraryChanged();
            reportFailure(head, left);
            return;
        }
        emit deleteFinished();
        libraryChanged();
    }
    // What of a forgotten entry's package is still on disk, in the folder of the source
    // the library deleted it from. A firmware or parts-finder package has a folder of its
    // own, which goes with it; fixture-file versions share their fixture's folder, so
    // there only the package file counts.
    PackageFiles::Left leftOnDisk(const Token &token) const
    {
        const PackageFiles::Left left =
            PackageFiles::leftBehind(LibraryPaths::rootFor(m_kind.library, Enums::FileSource(token.fileSource)),
                                     token.path, m_kind.pathNames(token), token.key);
        if (left == PackageFiles::Left::OtherFiles && m_kind.library == LibraryPaths::Library::Fixture)
            return PackageFiles::Left::Nothing;
        return left;
    }
    // The whole delete of the package `name`.
    void deletePackage(const QString &name)
    {
        const QString head = QStringLiteral("Error in Deletion");
        if (name.isEmpty()) {
            LOG_CRITICAL("file not exist ", CloudText::escaped(name));
            emit error(head, NotFoundText);
            return;
        }
        if (!mayStartCloudWrite(head))
            return;
        const bool taken = takeForDelete(name);
        if (!taken || listBlobName().isEmpty()) {
            LOG_CRITICAL("file not exist ", CloudText::escaped(name), CloudText::escaped(listBlobName()));
            emit error(head, taken ? listRefusal(notFoundText()) : notFoundText());
            return;
        }
        if (heldForReads(head, [this, name] { deletePackage(name); }) || startCloudDelete(name, head))
            return;
        // Made here and never uploaded: the library removes it outright, a package made
        // here from the created files (its source says where its file lies).
        if (m_oldEntry.fileSource != Enums::LOCAL)
            m_oldEntry.fileSource = Enums::NONE;
        removeLocal();
    }

    // ---- the chain's library side ------------------------------------------------------
    QString listBlobName() const override { return CloudManifest::current().*m_kind.listName; }
    bool editListForUpload(QJsonObject &list) override
    {
        // The same key: an entry the list already holds for it is replaced.
        return putListEntry(list, m_kind.listMember, m_newEntry.key, m_newEntry.toEntry());
    }
    bool editListForDelete(QJsonObject &list) override { return dropListEntry(list, m_kind.listMember, m_oldEntry.key); }
    bool freshListForUpload(QJsonObject &list) override
    {
        if (!m_kind.createsList)
            return false;
        list = QJsonObject();
        return editListForUpload(list);
    }
    QString packageFetched(bool fetched) override { return recordFetched(fetched, m_newEntry.path); }
    bool listUpdatedForDelete() override
    {
        Token gone = m_oldEntry;
        gone.fileSource = Enums::NONE;
        // Held at the start until no page read it; an unpack begun since keeps the copy,
        // and the entry.
        if (unpacking(gone)) {
            LOG_WARN("Local copy kept, the package is being unpacked:", CloudText::escaped(gone.key));
            return false;
        }
        const bool forgotten = forget(gone, m_lastModified) != Library::Failed;
        libraryChanged();
        // A local copy that stayed on disk is not a finished delete.
        const QString root = LibraryPaths::rootFor(m_kind.library, Enums::NONE);
        const int names = gone.path.isEmpty() ? 0 : int(gone.path.count(QLatin1Char('/')));
        const QString copy = LibraryPaths::resolve(root, gone.path, names, gone.key);
        if (forgotten && !copy.isEmpty() && QFile::exists(copy)) {
            LOG_ERROR("The deleted package's local copy could not be removed:", CloudText::escaped(gone.key));
            return false;
        }
        return forgotten;
    }
    // Fetched back: the entry names the copy in the download folder and the created file
    // has served and goes (createdFolder: the library's folder argument for it). Not
    // fetched back: the created file and its LOCAL entry stay, so that the package stays
    // usable here until a sync has brought the cloud copy in (which then replaces it).
    // Returns what could not be done, naming the package; empty when all was done.
    QString recordFetched(bool fetched, const QString &createdFolder)
    {
        if (!fetched)
            return QString();
        Token fetchedEntry = m_newEntry;
        fetchedEntry.fileSource = Enums::DOWNLOADED;
        QString failure;
        if (m_kind.record(library(), fetchedEntry, m_lastModified) != Library::Failed) {
            library()->deletePackageFiles(m_createdFile, createdFolder, false);
        } else {
            LOG_ERROR("The uploaded package's entry could not be recorded; its created file is kept", CloudText::escaped(fetchedEntry.key));
            failure = QStringLiteral("%1 was uploaded, but the library could not record the copy fetched back; "
                                     "the package made here is kept")
                          .arg(CloudText::escaped(fetchedEntry.key));
        }
        libraryChanged();
        return failure;
    }

    Token m_newEntry;
    Token m_oldEntry;
    QString m_createdFile;

private:
    const Kind m_kind;
};
