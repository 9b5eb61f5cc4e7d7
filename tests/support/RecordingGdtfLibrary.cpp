/*
 * Logs each call under a lock and lets only the unpacking run for real; a GUI-side call from
 * another thread clears a flag that nothing sets again.
 */
#include "RecordingGdtfLibrary.h"

#include <QThread>

bool RecordingGdtfLibrary::unzipGDTF(const QString &key, const QString &shareFolder)
{
    record("unzip:" + key, false);
    return GdtfLibraryLink::unzipGDTF(key, shareFolder);
}

QStringList RecordingGdtfLibrary::calls() const
{
    QMutexLocker lock(&m_lock);
    return m_calls;
}

void RecordingGdtfLibrary::record(const QString &call, bool guiSide)
{
    QMutexLocker lock(&m_lock);
    m_calls.append(call);
    if (guiSide && QThread::currentThread() != thread())
        m_onOwnThread = false;
}
