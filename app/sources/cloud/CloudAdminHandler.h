#pragma once

#include <functional>

#include <memory>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include "cloud/BlobTransferLimits.h"
#include "cloud/BlobTransferTimings.h"
#include "cloud/CloudEndpoint.h"
#include "utility/LibraryPaths.h"

class QTimer;
class Uploader;

// The chain every administrators' cloud handler runs, once for all three libraries:
//
//   upload: package file -> package blob, written only over the blob as it was when the
//           upload began (If-None-Match: * when there was none, else If-Match its
//           ETag): another administrator's package of the key written meanwhile is
//           kept, and the page hears so; index list -> work copy (its ETag kept);
//           edit; work copy -> index list blob with If-Match (If-None-Match: * when
//           the library may create a missing list); package blob -> download folder,
//           only as this upload wrote it (its ETag: a package another administrator
//           wrote over it meanwhile is not fetched, and the page hears so);
//           the library's entry becomes DOWNLOADED and only then the created file is
//           removed (when the fetch fails, the created file and its LOCAL entry stay
//           until a sync brings the cloud copy); blobs the upload superseded are
//           deleted last, only once it was fetched back as written (otherwise they
//           stay, as the only copy known good, and the error names them). A local
//           record or a superseded blob that fails ends the upload with error(head,
//           what failed), never with uploadFinished. When the
//           list cannot be read, edited or written after the package blob was, no reader
//           would ever find that blob: a blob this upload made is deleted again, on the
//           condition that it still holds what this upload wrote (If-Match), and the
//           error tells whether it went; a blob it wrote over is not deleted (an earlier
//           list entry may name it) and the error says it holds this upload.
//   delete: index list -> work copy; edit; upload with If-Match; package blob deleted;
//           the local copy handed to the library. When the blob cannot be deleted,
//           what the edit took out of the list is put back (read, restore, upload
//           with If-Match) and the local copy stays: list and library are as they
//           were, and the page hears the error, never a finished delete. A delete of a
//           package whose folder a page is reading waits for that read (HOLD_FOR_READS,
//           bounded), then runs from its start.
//
// A list read that names no version (no ETag) is never written back: its write could
// not be kept to what was read. When another administrator changed the list between
// our read and our write, the service refuses the conditional upload and the list is
// read and edited again, at most MaxListTries times in all. Every stop inside the chain is reported through
// error(head, msg) and ends at IDLE; one operation runs at a time; cloud writes need
// the administrator level "High" (read from the main controller).
//
// Threads: GUI thread; the worker's signals arrive queued.
class CloudAdminHandler : public QObject
{
    Q_OBJECT
public:
    enum State {
        IDLE = 0,
        UPLOAD_PACKAGE = 1,
        UPLOAD_INDEX = 2,
        DOWNLOAD_INDEX = 3,
        DOWNLOAD_INDEX_FOR_DELETE = 4,
        UPLOAD_INDEX_FOR_DELETE = 5,
        DELETE_SUPERSEDED = 6,
        DOWNLOAD_PACKAGE = 7,
        DELETE_PACKAGE = 8,
        DOWNLOAD_INDEX_FOR_RESTORE = 9,
        UPLOAD_INDEX_FOR_RESTORE = 10,
        // The list did not come to name the uploaded package: its blob is taken back out.
        REMOVE_UNLISTED_PACKAGE = 11,
        // A delete waits for a page's read of the package's folder (holdWhile).
        HOLD_FOR_READS = 12,
    };
    Q_ENUM(State)

    static constexpr int MaxListTries = 3;

    // What the handlers take from the main controller above them: the administrator
    // login and its level, and the reload of the fixture map after a firmware change.
    // Installed once by the program; until then nobody is logged in.
    struct ProgramLink
    {
        std::function<bool()> loggedIn;
        std::function<QString()> level;
        std::function<void()> mapChanged;
    };
    static void install(ProgramLink link);
    static const ProgramLink &programLink();

    ~CloudAdminHandler() override;

    State state() const { return m_state; }
    bool isBusy() const { return m_state != IDLE; }
    // The handlers alive now, of every page (the pages make them): the program's close
    // waits for a chain still running in one of them. GUI thread only.
    static QList<CloudAdminHandler *> liveHandlers();
    // Ends every operation still held for a page's read (HOLD_FOR_READS) as not done:
    // each such page hears its error, nothing of the operation having been changed.
    // For the program's close: started once the read ends, the operation would be cut
    // off between its steps. Returns how many were called off. GUI thread only.
    static int callOffHeldOperations();

    // A package's name as the page's dialogs quote it: escaped where it would break or
    // rewrite its line. The page keeps the name as stored, which identifies the package.
    Q_INVOKABLE QString quoted(const QString &name) const;

signals:
    void error(QString head, QString msg);
    // The chain ended: the upload or the delete finished (the handler is IDLE again).
    void uploadFinished();
    void deleteFinished();
    // A package was registered here: its entry path, for the library's new-package
    // selection.
    void updateNewPackageName(QString entryPath);
    // The operation failed after it had changed the library (the cloud list names the
    // package, a fetched copy lies here, an entry was recorded or removed, a replaced
    // blob was left): the page reloads its lists; error(head, msg) follows at once.
    void failedAfterChange();

protected:
    // The handler's own work copy of a cloud list in the data folder: two handlers of one
    // kind (two pages) must never download into, edit or delete each other's copy.
    static QString workCopyPath(const QString &listFileName);
    CloudAdminHandler(const CloudEndpoint &endpoint, BlobTransferLimits limits, BlobTransferTimings timings,
                      QObject *parent);

    // ---- what each library supplies ------------------------------------------------
    // The blob name of the library's index list (from the manifest); empty before one was read.
    virtual QString listBlobName() const = 0;
    // Applies the pending upload (or delete) to the downloaded list; false when the
    // list cannot take it.
    virtual bool editListForUpload(QJsonObject &list) = 0;
    virtual bool editListForDelete(QJsonObject &list) = 0;
    // A new list holding only the pending upload, for a library whose first upload
    // creates the list; false (the default) when a missing list is a failure.
    virtual bool freshListForUpload(QJsonObject &list);
    // The package arrived in the download folder (fetched true): record it as
    // DOWNLOADED and remove the created file. Not fetched back (false): the created
    // file and its entry stay until a sync brings the cloud copy. Returns what the
    // library could not do, naming the package; empty when everything was done.
    virtual QString packageFetched(bool fetched) = 0;
    // The edited list no longer names the deleted package: hand the local copy to the
    // library; false when the library could not take it.
    virtual bool listUpdatedForDelete() = 0;

    // ---- the chain -------------------------------------------------------------------
    // Whether a cloud write may start: not busy and level "High"; otherwise error(head, ...).
    bool mayStartCloudWrite(const QString &head);
    // Whether a local registration may start: not busy and logged in.
    bool mayStartLocal(const QString &head);
    // m_lastModified = now (UTC, text date).
    void stampLastModified();
    // Where a package made here lies (created), its blob (CloudManifest::packageBlob)
    // and where the upload fetches it back (target, its library's download root made).
    // valid: every path inside its root, the created file present, the blob name sound.
    struct UploadPaths {
        QString created;
        QString blob;
        QString target;
        bool valid = false;
    };
    static UploadPaths uploadPaths(LibraryPaths::Library library, const QString &basePath, const QString &path, int nameCount,
                                   const QString &key);
    // Uploads source to packageBlob; then the list; then fetches packageBlob into
    // fetchTarget (its folder made). superseded blobs are deleted at the end.
    void startUpload(const QString &source, const QString &packageBlob, const QString &fetchTarget,
                     const QStringList &superseded = {});
    // Removes the entry from the list, then deletes packageBlob.
    void startDelete(const QString &packageBlob);
    // Holds the operation while waiting() holds (a page reads the folder it would delete
    // from), at most the timings' folderReadHoldMs; the handler is busy meanwhile, so a
    // second operation is refused and the program's close waits for it. Then IDLE again
    // and resume(true) once waiting() no longer holds, or resume(false) when the hold is
    // over first. The reads end on this thread: waiting() is asked here, between events.
    void holdWhile(std::function<bool()> waiting, std::function<void(bool ended)> resume);
    // The hold is over: IDLE, then resume(ended).
    void endHold(bool ended);
    int holdMs() const { return m_holdMs; }
    // Stops the chain: error(head, msg), IDLE.
    void fail(const QString &head, const QString &msg);
    // The running operation changed the cloud list or the local library: a failure that
    // ends it is announced with failedAfterChange before its error.
    void noteChanged() { m_changed = true; }
    // error(head, msg), after failedAfterChange when the operation had changed something.
    void reportFailure(const QString &head, const QString &msg);

    // List edits shared by the libraries; both stamp "Last-Modified". A missing member
    // is created as an object when adding (never null, which clients read as "every
    // package left the cloud"); removing needs the member.
    bool putListEntry(QJsonObject &list, const QString &member, const QString &key, const QString &entry) const;
    bool dropListEntry(QJsonObject &list, const QString &member, const QString &key) const;

    QString m_lastModified;
    QString m_entriesWorkPath;

private:
    void onUploadDone(QString fileName, QString filePath, QByteArray etag, bool created);
    void onDownLoadDone(QString fileName, QString filePath, QByteArray etag);
    void onBlobDoesNotExist(QString fileName);
    void onBlobDeleteState(bool state, QString blobName);
    void onConditionFailed(QString filePath);
    void onWorkerError(QString err);

    void readList();
    void writeList(bool creating);
    // What the delete's edit took out of the list: members whose value changed, with
    // their value before (an object member only with its removed keys).
    void rememberRemoved(const QJsonObject &before, const QJsonObject &after);
    bool restoreRemoved(QJsonObject &list) const;
    void startRestore(const QString &why);
    // The uploaded package did not come back: the library keeps what it had, and the
    // page hears why and what the library could not do.
    void failFetchBack(const QString &why);
    // The upload stops after its package blob was written but before the list named it:
    // the blob is taken back out when this upload made it, then error(head, msg) with
    // what became of it.
    void failUnlisted(const QString &head, const QString &msg);
    void endUnlisted(const QString &outcome);
    QString head() const;
    void finish();

    void checkHold();

    std::unique_ptr<Uploader> m_uploader;
    // The library container of the endpoint: where the sync reads what is written here.
    const QString m_container;
    State m_state = IDLE;
    const int m_holdMs;
    QTimer *m_holdTimer = nullptr;
    QDeadlineTimer m_holdDeadline;
    std::function<bool()> m_holdWaiting;
    std::function<void(bool)> m_holdResume;
    bool m_deleting = false;
    int m_listTries = 0;
    QByteArray m_listEtag;
    QString m_packageBlob;
    QByteArray m_packageEtag;    // what the upload's package blob held when written
    bool m_packageWritten = false; // the upload wrote its package blob
    bool m_packageCreated = false; // ... as a new blob, not over one that was there
    bool m_listMayBeWritten = false; // the list write failed in a way that may have written it
    QString m_unlistedHead;      // the failure a removal of an unlisted package reports
    QString m_unlistedMsg;
    QString m_fetchTarget;
    QStringList m_superseded;
    QStringList m_supersededLeft; // not yet answered, in the order they were asked for
    // What failed in an upload that went on (the local record, a replaced blob): the
    // upload then ends with these as its error, never as finished.
    QStringList m_uploadFailures;
    QJsonObject m_removed;   // member -> its removed keys with values (objects) or old value
    QString m_deleteError;   // why the blob could not be deleted (during a restore)
    bool m_changed = false;  // the running operation changed the list or the library
};
