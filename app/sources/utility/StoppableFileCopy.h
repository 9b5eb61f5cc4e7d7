#pragma once

#include <QAtomicInt>
#include <QMutex>
#include <QString>

#include <functional>

// One copy of a file into a folder the user chose (the export of a GDTF file), which a
// close may cut short.
//
// The copy is written under a hidden temporary name beside its target (".<name>.<random>
// .part") and renamed over the target only once every byte reached the disk: a failed
// copy leaves an earlier file of the target's name as it was, and no partial file under
// that name. The process ends right after a close whose wait is over, with the copying
// thread where it stands; `stop`, called then from the closing thread, ends the copy as
// failed and removes its temporary file itself at once, even while the copying thread is
// held in a write, so that nothing of the copy is left in the user's folder. A copy whose
// rename is under way when the stop comes is let finish: its target is then whole.
//
// `copy` runs on one thread, `stop` on any other; one copy per object. m_lock is a leaf
// lock, held around the making, the renaming and the removal of the temporary file only
// (never around a read or a write of the data).
class StoppableFileCopy
{
public:
    // Called on the copying thread after each chunk written, with the bytes written so
    // far: a test's seam to hold the copy where a close cuts it. Empty in the program.
    using ChunkWritten = std::function<void(qint64)>;

    explicit StoppableFileCopy(ChunkWritten chunkWritten = {});

    // Copies from over to; false with the reason in *error when it failed or was stopped.
    bool copy(const QString &from, const QString &to, QString *error = nullptr);

    // Ends the copy as failed, before or while it runs, and removes what it had written
    // (a copy already renamed into place stays: it is whole). False only when the lock
    // could not be had within lockWaitMs (a rename the file system holds up): the
    // temporary file may then be left.
    bool stop(int lockWaitMs = kStopLockWaitMs);

    // A folder made for this copy's target (the export's own sub-folder): a stop removes
    // it too when nothing else is in it. Set before copy runs.
    void setMadeFolder(const QString &folder);

    static constexpr int kStopLockWaitMs = 5000;

private:
    // Removes the temporary file; with m_lock held.
    void dropTemporary();

    ChunkWritten m_chunkWritten;
    QMutex m_lock;
    QAtomicInt m_stopped{0};
    QString m_temporary;    // the temporary file while it exists; with m_lock
    QString m_madeFolder;   // with m_lock
};
