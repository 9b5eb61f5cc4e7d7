/*
 * Runs an administrator's package upload or delete as a chain of asynchronous steps, with m_state
 * naming the step whose answer is awaited. An upload writes the package blob, edits the cloud
 * list, fetches the package back and then deletes the blobs it replaces; a delete changes the list
 * before the blob. The Uploader's signals are matched against m_state, and mostly a blob name,
 * before they move the chain on. List writes depend on the ETag read, so a list changed meanwhile
 * is read and edited again. finish() and fail() return to IDLE before they signal the outcome.
 */
#include "cloud/CloudAdminHandler.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <atomic>
#include <utility>

#include "LogMacros.h"
#include "cloud/BlobName.h"
#include "cloud/CloudManifest.h"
#include "cloud/CloudText.h"
#include "cloud/Uploader.h"
#include "utility/FileLoader.h"
#include "utility/LibraryPaths.h"

namespace {
const QString AdminUploadHead = QStringLiteral("Error In Uploading");
const QString AdminDeleteHead = QStringLiteral("Error in Deletion");
const QString AdminTransferHead = QStringLiteral("Error In Uploading/Downloading");
const QString AdminListEditText = QStringLiteral("Unable to update old file information to entries");
const QString AdminHighLevelText = QStringLiteral("You need High level permission to perform this action");
// How often a held delete asks whether the folder's reads have ended.
constexpr int HoldCheckMs = 50;

// Holds the handlers that exist now, entered by the constructor and taken out by the destructor.
// As a function-local static it is built on first use, whatever the order in which other statics
// are set up.
QList<CloudAdminHandler *> &liveList()
{
    static QList<CloudAdminHandler *> handlers;
    return handlers;
}
}

CloudAdminHandler::CloudAdminHandler(const CloudEndpoint &endpoint, BlobTransferLimits limits,
                                     BlobTransferTimings timings, QObject *parent)
    : QObject(parent), m_uploader(std::make_unique<Uploader>(endpoint, limits, timings)),
      m_container(endpoint.libraryContainer()), m_holdMs(timings.folderReadHoldMs), m_holdTimer(new QTimer(this))
{
    m_holdTimer->setInterval(HoldCheckMs);
    connect(m_holdTimer, &QTimer::timeout, this, &CloudAdminHandler::checkHold);
    Uploader *worker = m_uploader.get();
    connect(worker, &Uploader::uploadComplete, this, &CloudAdminHandler::onUploadDone);
    connect(worker, &Uploader::downLoadComplete, this, &CloudAdminHandler::onDownLoadDone);
    connect(worker, &Uploader::blobDoesNotExist, this, &CloudAdminHandler::onBlobDoesNotExist);
    connect(worker, &Uploader::blobDeleteState, this, &CloudAdminHandler::onBlobDeleteState);
    connect(worker, &Uploader::conditionFailed, this, &CloudAdminHandler::onConditionFailed);
    // A list write whose outcome is unknown may have reached the cloud. failUnlisted() reads this
    // flag to decide whether the package blob may be taken back out; without it, a list that did
    // get written could name a blob that was then deleted.
    connect(worker, &Uploader::outcomeUnknown, this, [this](const QString &filePath) {
        if (m_state == UPLOAD_INDEX && filePath == listBlobName())
            m_listMayBeWritten = true;
    });
    connect(worker, &Uploader::error, this, &CloudAdminHandler::onWorkerError);
    liveList().append(this);
}

CloudAdminHandler::~CloudAdminHandler()
{
    liveList().removeOne(this);
}

QList<CloudAdminHandler *> CloudAdminHandler::liveHandlers()
{
    return liveList();
}

// The default offers no new list, so an upload that finds no list in the cloud fails. An override
// that fills the object and returns true lets onBlobDoesNotExist() create the list instead.
bool CloudAdminHandler::freshListForUpload(QJsonObject &)
{
    return false;
}

namespace {
CloudAdminHandler::ProgramLink &installedLink()
{
    static CloudAdminHandler::ProgramLink link;
    return link;
}
} // namespace

void CloudAdminHandler::install(ProgramLink link)
{
    installedLink() = std::move(link);
}

const CloudAdminHandler::ProgramLink &CloudAdminHandler::programLink()
{
    return installedLink();
}

// Checks in this order: no operation running, a login, the level High. A loggedIn or level
// function that was not installed counts as a refusal. m_changed is reset only once all checks
// have passed, so a start refused because the handler is busy leaves the running operation's
// record of its changes alone.
bool CloudAdminHandler::mayStartCloudWrite(const QString &head)
{
    if (isBusy()) {
        emit error(head, QStringLiteral("Another cloud operation is still running"));
        return false;
    }
    const ProgramLink &program = programLink();
    if (!program.loggedIn || !program.loggedIn() || !program.level || program.level() != QStringLiteral("High")) {
        LOG_WARN("Cloud write refused below the administrator level High");
        emit error(head, AdminHighLevelText);
        return false;
    }
    m_changed = false;
    return true;
}

// Asks for a login of whatever level, unlike mayStartCloudWrite(), which also wants High.
bool CloudAdminHandler::mayStartLocal(const QString &head)
{
    if (isBusy()) {
        emit error(head, QStringLiteral("Another cloud operation is still running"));
        return false;
    }
    if (!programLink().loggedIn || !programLink().loggedIn()) {
        LOG_WARN("Package registration refused without an administrator login");
        emit error(head, QStringLiteral("You need to log in as administrator to perform this action"));
        return false;
    }
    m_changed = false;
    return true;
}

// Puts the operation off until waiting() returns false or m_holdMs has passed, then calls resume
// with true or false accordingly. The first check comes only with the first timer tick, so resume
// never runs inside this call, even when there is nothing to wait for. The state keeps the handler
// from being IDLE during the hold.
void CloudAdminHandler::holdWhile(std::function<bool()> waiting, std::function<void(bool)> resume)
{
    m_state = HOLD_FOR_READS;
    m_holdWaiting = std::move(waiting);
    m_holdResume = std::move(resume);
    m_holdDeadline = QDeadlineTimer(m_holdMs);
    m_holdTimer->start();
}

int CloudAdminHandler::callOffHeldOperations()
{
    int calledOff = 0;
    // A resume may end a handler's page, and with it the handler.
    const QList<CloudAdminHandler *> handlers = liveList();
    // The loop runs over a copy, as a handler destroyed by a resume leaves the live list during
    // the loop. Each pointer is therefore looked up in the live list before it is dereferenced;
    // the other order would read a handler that is gone.
    for (CloudAdminHandler *handler : handlers) {
        if (!liveList().contains(handler) || handler->m_state != HOLD_FOR_READS)
            continue;
        ++calledOff;
        handler->endHold(false);
    }
    return calledOff;
}

void CloudAdminHandler::checkHold()
{
    // The reads are asked about before the deadline, so reads that have ended by the last check
    // count as ended even if the time has run out as well. With a hold of 60000 ms and a check
    // every 50 ms, that is about 1200 checks at most.
    const bool ended = !m_holdWaiting();
    if (!ended && !m_holdDeadline.hasExpired())
        return;
    endHold(ended);
}

void CloudAdminHandler::endHold(bool ended)
{
    // Everything of this hold is cleared before the resume runs: a resume that holds again sets
    // these members anew, and clearing them afterwards would wipe out the new hold. The exchange
    // moves the callback out of the member for the same reason. Since the resume may also end the
    // handler, no member may be touched after it.
    m_holdTimer->stop();
    m_holdWaiting = nullptr;
    m_state = IDLE;
    // The resume may start the operation again, which may hold again.
    std::exchange(m_holdResume, nullptr)(ended);
}

// The list editors copy this stamp into the list's "Last-Modified". finish() and fail() clear it,
// and neither startUpload() nor startDelete() sets it, so it has to be set for each operation
// before the list is edited.
void CloudAdminHandler::stampLastModified()
{
    m_lastModified = QDateTime::currentDateTimeUtc().toString(Qt::TextDate);
}

// The package goes up before the list is touched, so the list does not name a blob that is not
// there yet. The flags reset here tell fail() how far this upload came; one left over from an
// earlier upload could make it delete or keep the wrong blob. The blobs in superseded are deleted
// only as the last step.
void CloudAdminHandler::startUpload(const QString &source, const QString &packageBlob, const QString &fetchTarget,
                                    const QStringList &superseded)
{
    m_deleting = false;
    m_listTries = 0;
    m_packageBlob = packageBlob;
    m_fetchTarget = fetchTarget;
    m_superseded = superseded;
    m_uploadFailures.clear();
    m_packageEtag.clear();
    m_packageWritten = false;
    m_packageCreated = false;
    m_listMayBeWritten = false;
    m_state = UPLOAD_PACKAGE;
    m_uploader->uploadOverCurrentAsync(m_container, source, packageBlob);
}

// Begins with the list, not the blob: the entry goes first, and the blob is deleted once the list
// without it has been written. If that delete then fails, startRestore() puts the entry back.
void CloudAdminHandler::startDelete(const QString &packageBlob)
{
    m_deleting = true;
    m_listTries = 0;
    m_packageBlob = packageBlob;
    m_fetchTarget.clear();
    m_superseded.clear();
    readList();
}

QString CloudAdminHandler::quoted(const QString &name) const
{
    return CloudText::escaped(name);
}

// Ends the operation, unless an upload has written its package but not yet listed it. That case
// goes to failUnlisted(), which settles what becomes of the blob and comes back here later. It
// clears m_packageWritten first, so the second call passes this test and does not go round in a
// circle.
void CloudAdminHandler::fail(const QString &head, const QString &msg)
{
    if (!m_deleting && m_packageWritten && (m_state == DOWNLOAD_INDEX || m_state == UPLOAD_INDEX)) {
        failUnlisted(head, msg);
        return;
    }
    LOG_ERROR("Cloud operation stopped in state", int(m_state), ":", CloudText::escaped(msg));
    m_state = IDLE;
    m_lastModified.clear();
    QFile::remove(m_entriesWorkPath);
    reportFailure(head, msg);
}

// failedAfterChange goes out before the error, and at most once for an operation, as the exchange
// clears the flag. The state is already IDLE when fail() or finish() calls this, so a receiver may
// start the next operation.
void CloudAdminHandler::reportFailure(const QString &head, const QString &msg)
{
    if (std::exchange(m_changed, false))
        emit failedAfterChange();
    emit error(head, msg);
}

// Adds the entry or replaces the one under the same key. A member that is missing or no object is
// read as an empty object and so comes into being here. The nested object is a copy, so it has to
// be inserted into the list again for the change to count.
bool CloudAdminHandler::putListEntry(QJsonObject &list, const QString &member, const QString &key,
                                     const QString &entry) const
{
    if (key.isEmpty())
        return false;
    QJsonObject files = list.value(member).toObject();
    files.insert(key, entry);
    list.insert(member, files);
    list.insert(QStringLiteral("Last-Modified"), m_lastModified);
    return true;
}

// Stricter than putListEntry(): a list without the member object is refused, not given one. A key
// that is not in the object is no failure, though; the list is stamped and true comes back, so the
// delete goes on to the blob.
bool CloudAdminHandler::dropListEntry(QJsonObject &list, const QString &member, const QString &key) const
{
    if (key.isEmpty()) {
        LOG_ERROR("FileName is empty ", CloudText::escaped(key));
        return false;
    }
    if (!list.value(member).isObject()) {
        LOG_ERROR("The cloud list has no object", CloudText::escaped(member));
        return false;
    }
    QJsonObject files = list.value(member).toObject();
    files.remove(key);
    list.insert(member, files);
    list.insert(QStringLiteral("Last-Modified"), m_lastModified);
    return true;
}

QString CloudAdminHandler::head() const
{
    return m_deleting ? AdminDeleteHead : AdminUploadHead;
}

// Starts every read of the list, the first one and those after a refused write. The count includes
// the first read, so MaxListTries limits the reads in all, not the repeats. A restore has to stay
// a restore: m_deleting is still set then, and choosing by it alone would remove the entry a
// second time.
void CloudAdminHandler::readList()
{
    ++m_listTries;
    m_listEtag.clear();
    if (m_state == DOWNLOAD_INDEX_FOR_RESTORE || m_state == UPLOAD_INDEX_FOR_RESTORE)
        m_state = DOWNLOAD_INDEX_FOR_RESTORE;
    else
        m_state = m_deleting ? DOWNLOAD_INDEX_FOR_DELETE : DOWNLOAD_INDEX;
    // A list larger than the index files it is read as is refused on its stated length,
    // not after it has been fetched whole.
    m_uploader->downloadFromCloudAsync(m_container, listBlobName(), m_entriesWorkPath, FileLoader::MaxJsonBytes);
}

// Keeps what the delete's edit took out, so that a restore can put back just that and not the
// whole old list. If a member goes from {"a": x, "b": y} to {"a": x}, it is kept as {"entries":
// {"b": y}}. A member that is gone, or is not an object on both sides, is kept whole under
// "value". Members and entries that were only added are not recorded.
void CloudAdminHandler::rememberRemoved(const QJsonObject &before, const QJsonObject &after)
{
    m_removed = QJsonObject();
    for (auto it = before.begin(); it != before.end(); ++it) {
        if (it.key() == QLatin1String("Last-Modified") || after.value(it.key()) == it.value())
            continue;
        if (it.value().isObject() && after.value(it.key()).isObject()) {
            const QJsonObject was = it.value().toObject();
            const QJsonObject now = after.value(it.key()).toObject();
            QJsonObject gone;
            for (auto entry = was.begin(); entry != was.end(); ++entry)
                if (!now.contains(entry.key()))
                    gone.insert(entry.key(), entry.value());
            m_removed.insert(it.key(), QJsonObject{{QStringLiteral("entries"), gone}});
        } else {
            m_removed.insert(it.key(), QJsonObject{{QStringLiteral("value"), it.value()}});
        }
    }
}

// Works on a list read anew, which may hold what others wrote since the delete. An entry that is
// there again under the same key therefore stays as it is, and only missing ones are filled in. A
// member kept under "value" is put back over whatever is there now.
bool CloudAdminHandler::restoreRemoved(QJsonObject &list) const
{
    for (auto it = m_removed.begin(); it != m_removed.end(); ++it) {
        const QJsonObject removed = it.value().toObject();
        if (removed.contains(QStringLiteral("value"))) {
            list.insert(it.key(), removed.value(QStringLiteral("value")));
            continue;
        }
        QJsonObject files = list.value(it.key()).toObject();
        const QJsonObject gone = removed.value(QStringLiteral("entries")).toObject();
        for (auto entry = gone.begin(); entry != gone.end(); ++entry)
            if (!files.contains(entry.key()))
                files.insert(entry.key(), entry.value());
        list.insert(it.key(), files);
    }
    list.insert(QStringLiteral("Last-Modified"), m_lastModified);
    return true;
}

// The state must be set before readList(), which recognises a restore by it. The count of reads
// starts again, so tries used up by the delete do not shorten the restore, and the reason is kept
// because the operation still ends as a failed delete when the entry is back.
void CloudAdminHandler::startRestore(const QString &why)
{
    LOG_WARN("The package blob could not be deleted; putting its list entry back:", CloudText::escaped(why));
    m_deleteError = why;
    m_listTries = 0;
    stampLastModified();
    m_state = DOWNLOAD_INDEX_FOR_RESTORE;
    readList();
}

// When creating, "*" makes the write fail if someone else has made a list meanwhile; otherwise the
// ETag of the read makes it fail if the list has changed. Both cases come back through
// onConditionFailed(), which reads the list again, so the other's entries are not overwritten.
void CloudAdminHandler::writeList(bool creating)
{
    BlobCondition condition;
    if (creating)
        condition.ifNoneMatch = QByteArrayLiteral("*");
    else
        condition.ifMatch = m_listEtag;
    m_state = m_deleting ? UPLOAD_INDEX_FOR_DELETE : UPLOAD_INDEX;
    m_uploader->uploadToCloudAsync(m_container, m_entriesWorkPath, listBlobName(), condition);
}

// An upload with entries in m_uploadFailures ends in the failure signal, although its package is
// in the cloud and listed. The state is set to IDLE before a signal goes out, so a receiver can
// start another operation at once.
void CloudAdminHandler::finish()
{
    const bool deleting = m_deleting;
    m_state = IDLE;
    m_lastModified.clear();
    if (deleting) {
        emit deleteFinished();
        return;
    }
    if (!m_uploadFailures.isEmpty()) {
        // The package is in the cloud and listed, but not everything after it was done.
        const QString failures = std::exchange(m_uploadFailures, {}).join(QLatin1Char('\n'));
        LOG_ERROR("FILE UPLOAD Finished with failures:", CloudText::escaped(failures));
        reportFailure(AdminUploadHead, failures);
        return;
    }
    LOG_INFO("FILE UPLOAD Finished ");
    emit uploadFinished();
}

void CloudAdminHandler::onUploadDone(QString fileName, QString filePath, QByteArray etag, bool created)
{
    LOG_INFO(Q_FUNC_INFO, int(m_state), CloudText::escaped(fileName), CloudText::escaped(filePath));
    switch (m_state) {
    case UPLOAD_PACKAGE:
        m_packageWritten = true;
        m_packageEtag = etag;
        m_packageCreated = created;
        readList();
        break;
    case UPLOAD_INDEX:
        // The cloud list names the package from here on.
        m_packageWritten = false;
        noteChanged();
        QFile::remove(m_entriesWorkPath);
        // The state is still UPLOAD_INDEX in the two failures below. Only because m_packageWritten
        // has been cleared does fail() not hand them to failUnlisted(), which could delete a
        // package the list already names.
        if (!QDir().mkpath(QFileInfo(m_fetchTarget).absolutePath())) {
            failFetchBack(QStringLiteral("The download folder cannot be made"));
            return;
        }
        if (m_packageEtag.isEmpty()) {
            // Without the ETag the write received, a copy fetched back could be anyone's.
            failFetchBack(QStringLiteral("The uploaded file could not be fetched back: the cloud did not identify "
                                         "what this upload wrote"));
            return;
        }
        m_state = DOWNLOAD_PACKAGE;
        // Only what this upload wrote: another administrator may write the key any time.
        m_uploader->downloadVersionAsync(m_container, m_packageBlob, m_fetchTarget, m_packageEtag);
        break;
    case UPLOAD_INDEX_FOR_DELETE:
        // The local copy goes only once the blob is gone (onBlobDeleteState).
        noteChanged();
        QFile::remove(m_entriesWorkPath);
        m_state = DELETE_PACKAGE;
        m_uploader->deleteFromCloudAsync(m_container, m_packageBlob);
        break;
    case UPLOAD_INDEX_FOR_RESTORE:
        // The list is as it was before the delete, and the library was not touched.
        m_changed = false;
        QFile::remove(m_entriesWorkPath);
        // Writing the entry back worked, but the delete that was asked for did not happen, so the
        // operation ends in fail() and not in finish().
        fail(AdminDeleteHead, QStringLiteral("The file could not be deleted from the cloud: ") + m_deleteError);
        break;
    default:
        break;
    }
}

void CloudAdminHandler::onDownLoadDone(QString fileName, QString filePath, QByteArray etag)
{
    LOG_INFO(Q_FUNC_INFO, int(m_state), CloudText::escaped(fileName), CloudText::escaped(filePath));
    switch (m_state) {
    case DOWNLOAD_INDEX:
    case DOWNLOAD_INDEX_FOR_DELETE:
    case DOWNLOAD_INDEX_FOR_RESTORE: {
        if (etag.isEmpty()) {
            // Written back on the strength of a read that names no version, the list
            // could lose what another administrator wrote into it meanwhile.
            LOG_ERROR("The cloud list came without its version; it is not written back");
            if (m_state == DOWNLOAD_INDEX_FOR_RESTORE)
                fail(AdminDeleteHead, QStringLiteral("The file could not be deleted from the cloud, and its list entry "
                                                     "could not be put back: ") + m_deleteError);
            else
                fail(head(), QStringLiteral("The cloud did not identify the version of the list it sent, so the list "
                                            "was not updated"));
            return;
        }
        m_listEtag = etag;
        // The edit is made again on each list that was read, never carried over from an earlier
        // try, so after a refused write it is applied on top of what the other writer left.
        QJsonObject list;
        const bool loaded = FileLoader::loadJsonObject(m_entriesWorkPath, list);
        const QJsonObject before = list;
        bool edited = false;
        if (m_state == DOWNLOAD_INDEX_FOR_RESTORE)
            edited = loaded && restoreRemoved(list);
        else if (m_deleting)
            edited = loaded && editListForDelete(list);
        else
            edited = loaded && editListForUpload(list);
        // Recorded on every try, so m_removed belongs to the version that the successful write
        // replaced. A restore does not record, as it still needs what the delete took out.
        if (edited && m_state == DOWNLOAD_INDEX_FOR_DELETE)
            rememberRemoved(before, list);
        edited = edited && FileLoader::writeJsonObject(m_entriesWorkPath, list);
        if (!edited && m_state == DOWNLOAD_INDEX_FOR_RESTORE) {
            fail(AdminDeleteHead, QStringLiteral("The file could not be deleted from the cloud, and its list entry "
                                                 "could not be put back: ") + m_deleteError);
            return;
        }
        if (!edited) {
            fail(head(), AdminListEditText);
            return;
        }
        // Does not go through writeList(): m_deleting is still set, so that would enter
        // UPLOAD_INDEX_FOR_DELETE, and the finished write would set off the package delete once
        // more.
        if (m_state == DOWNLOAD_INDEX_FOR_RESTORE) {
            m_state = UPLOAD_INDEX_FOR_RESTORE;
            BlobCondition condition;
            condition.ifMatch = m_listEtag;
            m_uploader->uploadToCloudAsync(m_container, m_entriesWorkPath, listBlobName(), condition);
            return;
        }
        writeList(false);
        break;
    }
    case DOWNLOAD_PACKAGE: {
        // A text returned here does not stop the upload. It is kept for finish() to report, and
        // the blobs that were replaced are still deleted.
        const QString unrecorded = packageFetched(true);
        if (!unrecorded.isEmpty())
            m_uploadFailures.append(unrecorded);
        if (m_superseded.isEmpty()) {
            finish();
            return;
        }
        m_state = DELETE_SUPERSEDED;
        // The remaining names are set before the first delete is asked for, as each answer, good
        // or bad, takes one off and the last one ends the operation. With two replaced blobs, the
        // first answer leaves one name and the second calls finish().
        m_supersededLeft = m_superseded;
        for (const QString &blob : std::as_const(m_superseded))
            m_uploader->deleteFromCloudAsync(m_container, blob);
        break;
    }
    default:
        m_state = IDLE;
        reportFailure(AdminUploadHead, QString());
        break;
    }
}

void CloudAdminHandler::onBlobDoesNotExist(QString fileName)
{
    if (m_state == DOWNLOAD_PACKAGE && fileName == m_packageBlob) {
        failFetchBack(QStringLiteral("The uploaded file could not be fetched back"));
        return;
    }
    if (m_state == DOWNLOAD_INDEX_FOR_RESTORE && fileName == listBlobName()) {
        fail(AdminDeleteHead, QStringLiteral("The file could not be deleted from the cloud, and its list entry "
                                             "could not be put back: ") + m_deleteError);
        return;
    }
    // Only a missing list in the first two list reads is dealt with below; other blobs and states
    // are passed over. A delete never creates a list, as it would have no entry to take out.
    if ((m_state != DOWNLOAD_INDEX && m_state != DOWNLOAD_INDEX_FOR_DELETE) || fileName != listBlobName())
        return;
    QJsonObject list;
    if (!m_deleting && freshListForUpload(list)) {
        if (!FileLoader::writeJsonObject(m_entriesWorkPath, list)) {
            fail(head(), AdminListEditText);
            return;
        }
        writeList(true);
        return;
    }
    // For an upload the package blob is already written at this point and the state is
    // DOWNLOAD_INDEX, so fail() passes this on to failUnlisted() before the operation ends.
    fail(m_deleting ? AdminDeleteHead : AdminTransferHead, QStringLiteral("Blob doesn't exists"));
}

void CloudAdminHandler::onBlobDeleteState(bool state, QString blobName)
{
    LOG_INFO(Q_FUNC_INFO, state, CloudText::escaped(blobName));
    if (m_state == REMOVE_UNLISTED_PACKAGE && blobName == m_packageBlob) {
        // Deleted, or already gone.
        endUnlisted(QStringLiteral("The uploaded file was taken back out of the cloud."));
        return;
    }
    // The blob name is compared as well as the state, so an answer about another blob cannot
    // finish the delete. The local side is updated only here, after the cloud has let go of the
    // blob; if that fails, the cloud delete is not undone.
    if (m_state == DELETE_PACKAGE && blobName == m_packageBlob) {
        // Deleted, or already gone: either way the cloud no longer holds it.
        if (!listUpdatedForDelete()) {
            fail(AdminDeleteHead,
                 QStringLiteral("The file was deleted from the cloud, but the library could not remove it"));
            return;
        }
        finish();
    } else if (m_state == DELETE_SUPERSEDED && m_supersededLeft.removeOne(blobName)) {
        // Deleted, or already gone.
        if (m_supersededLeft.isEmpty())
            finish();
    }
}

void CloudAdminHandler::onConditionFailed(QString filePath)
{
    if (m_state == UPLOAD_PACKAGE && filePath == m_packageBlob) {
        LOG_WARN("The package blob was written by someone else since the upload began:", CloudText::escaped(filePath));
        fail(AdminUploadHead, QStringLiteral("The package was changed in the cloud by someone else meanwhile; theirs "
                                             "is kept and this one was not uploaded. Please sync and try again"));
        return;
    }
    if (m_state == DOWNLOAD_PACKAGE && filePath == m_packageBlob) {
        LOG_WARN("The package blob was written by someone else after this upload:", CloudText::escaped(filePath));
        failFetchBack(QStringLiteral("The file in the cloud was written anew by someone else after this upload; "
                                     "theirs was not fetched back as this upload's. The cloud list names this "
                                     "upload; please sync and check the package"));
        return;
    }
    if (m_state == REMOVE_UNLISTED_PACKAGE && filePath == m_packageBlob) {
        endUnlisted(QStringLiteral("The uploaded file was meanwhile written anew in the cloud by someone else and "
                                   "was left as it is."));
        return;
    }
    // All three list writes may be repeated, since nothing was written and the edit can be made on
    // the newer list. A package write refused above is not repeated, as that would replace the
    // other person's package.
    if ((m_state != UPLOAD_INDEX && m_state != UPLOAD_INDEX_FOR_DELETE && m_state != UPLOAD_INDEX_FOR_RESTORE)
        || filePath != listBlobName())
        return;
    LOG_WARN("The cloud list changed since it was read; reading it again:", CloudText::escaped(filePath), m_listTries);
    if (m_listTries >= MaxListTries) {
        fail(head(), QStringLiteral("The cloud list kept changing during the update; please try again"));
        return;
    }
    readList();
}

// What an error means depends on how far the operation has come: some steps leave something to
// undo or to tell, the others just stop it. In IDLE it is dropped, as no operation is left to
// fail.
void CloudAdminHandler::onWorkerError(QString err)
{
    LOG_ERROR(Q_FUNC_INFO, int(m_state), CloudText::escaped(err));
    switch (m_state) {
    case IDLE:
        return;
    case REMOVE_UNLISTED_PACKAGE:
        endUnlisted(QStringLiteral("The uploaded file stays in the cloud, listed nowhere; it could not be taken back "
                                   "out: ") + err);
        return;
    case DOWNLOAD_PACKAGE:
        failFetchBack(QStringLiteral("The uploaded file could not be fetched back: ") + err);
        return;
    case DELETE_PACKAGE:
        // The list no longer names the package: put its entry back, so that list, blob
        // and local copy stay together.
        startRestore(err);
        return;
    case DOWNLOAD_INDEX_FOR_RESTORE:
    case UPLOAD_INDEX_FOR_RESTORE:
        fail(AdminDeleteHead, QStringLiteral("The file could not be deleted from the cloud, and its list entry "
                                             "could not be put back: ") + m_deleteError);
        return;
    case DELETE_SUPERSEDED: {
        // The worker answers the deletes in the order they were asked for.
        if (m_supersededLeft.isEmpty())
            return;
        // The error names no blob, so the first name still waiting is taken as the one it is
        // about. The upload itself stands; the text is collected, and finish() reports it once the
        // other deletes have been answered.
        const QString blob = m_supersededLeft.takeFirst();
        m_uploadFailures.append(QStringLiteral("The replaced file %1 could not be deleted from the cloud: %2")
                                    .arg(CloudText::escaped(QFileInfo(blob).fileName()), err));
        if (m_supersededLeft.isEmpty())
            finish();
        return;
    }
    default:
        fail(head(), QStringLiteral("The cloud transfer failed: ") + err);
        return;
    }
}

// Settles what becomes of a package blob that is written but not listed. It is deleted only if the
// list certainly does not name it, this upload created it, and its ETag is known; in the other
// cases it stays and the message says so. The order counts: a list that may have been written
// rules out the delete whatever the other two say.
void CloudAdminHandler::failUnlisted(const QString &head, const QString &msg)
{
    m_packageWritten = false;
    if (std::exchange(m_listMayBeWritten, false)) {
        // The list may name the package after all: its file must stay.
        fail(head, msg + QStringLiteral("\nThe cloud list may name the package all the same; the uploaded file stays "
                                        "in the cloud."));
        return;
    }
    if (m_packageCreated && m_packageEtag.isEmpty()) {
        // Without its ETag the delete could not be kept to what this upload wrote.
        fail(head, msg + QStringLiteral("\nThe uploaded file stays in the cloud, listed nowhere."));
        return;
    }
    if (!m_packageCreated) {
        // Written over a blob that was there: an earlier list entry of the key may name
        // it, and deleting it would leave that entry without its file.
        LOG_WARN("The list was not updated; the package blob written over stays:", CloudText::escaped(m_packageBlob));
        fail(head, msg + QStringLiteral("\nThe file in the cloud holds this upload, but the cloud list was not updated "
                                        "for it."));
        return;
    }
    // Only the blob as this upload wrote it goes: one another administrator wrote since
    // is theirs.
    LOG_WARN("The list was not updated; taking the package blob back out:", CloudText::escaped(m_packageBlob));
    // The delete is answered later, so the original head and message are kept for endUnlisted(),
    // which adds what became of the blob. The person then sees why the upload failed as well as
    // what is left in the cloud.
    m_unlistedHead = head;
    m_unlistedMsg = msg;
    m_state = REMOVE_UNLISTED_PACKAGE;
    BlobCondition condition;
    condition.ifMatch = m_packageEtag;
    m_uploader->deleteFromCloudAsync(m_container, m_packageBlob, condition);
}

// Reached from all three answers to that delete: done or already gone, written anew by someone
// else, or failed. The state is REMOVE_UNLISTED_PACKAGE here, so fail() ends the operation and
// does not start the clean-up again.
void CloudAdminHandler::endUnlisted(const QString &outcome)
{
    fail(std::exchange(m_unlistedHead, {}), std::exchange(m_unlistedMsg, {}) + QLatin1Char('\n') + outcome);
}

// The package is in the cloud and listed by now, so nothing is undone there; only the copy fetched
// back is missing. packageFetched(false) tells the handler so, and a text it returns joins the
// message.
void CloudAdminHandler::failFetchBack(const QString &why)
{
    QStringList lines{why};
    const QString unrecorded = packageFetched(false);
    if (!unrecorded.isEmpty())
        lines << unrecorded;
    // What this upload replaces goes only once the upload came back as it was written:
    // until then the replaced blob may be the only good copy of the package.
    for (const QString &blob : std::as_const(m_superseded)) {
        LOG_WARN("The upload was not fetched back; the blob it replaces stays:", CloudText::escaped(blob));
        lines << QStringLiteral("The replaced file %1 stays in the cloud, as this upload could not be checked.")
                     .arg(CloudText::escaped(QFileInfo(blob).fileName()));
    }
    fail(AdminTransferHead, lines.join(QLatin1Char('\n')));
}

// Gives each call its own file name, so handlers working at the same time in this program do not
// write into each other's copy. For "list.json" the first call gives "list.work1.json" in the data
// folder and the second "list.work2.json".
QString CloudAdminHandler::workCopyPath(const QString &listFileName)
{
    static std::atomic<int> next{0};
    const QFileInfo name(listFileName);
    return LibraryPaths::dataFolder() + QLatin1Char('/') + name.completeBaseName() + QStringLiteral(".work")
        + QString::number(next.fetch_add(1) + 1) + QLatin1Char('.') + name.suffix();
}

// Works out the three places of one package: the local file to upload, its blob name, and where
// the fetched copy goes. The download root is made here even if the result turns out unusable. The
// paths may be used only when valid is true, which needs the local file to exist, the blob name to
// be valid and the target to be resolved.
CloudAdminHandler::UploadPaths CloudAdminHandler::uploadPaths(LibraryPaths::Library library, const QString &basePath,
                                                              const QString &path, int nameCount, const QString &key)
{
    UploadPaths p;
    p.created = LibraryPaths::resolve(LibraryPaths::localRoot(library), path, nameCount, key);
    p.blob = CloudManifest::packageBlob(basePath, path, key);
    const QString downloadRoot = LibraryPaths::downloadedRoot(library);
    QDir().mkpath(downloadRoot);
    p.target = LibraryPaths::resolve(downloadRoot, path, nameCount, key);
    p.valid = !p.created.isEmpty() && QFile::exists(p.created) && BlobName::isValidPath(p.blob) && !p.target.isEmpty();
    return p;
}
