/*
 * Runs a worker object on its own named thread. The thread's started signal leads to onStarted(),
 * which logs and announces the start.
 */
#include "DownloaderPrivate.h"

#include <QThread>

#include "LogMacros.h"
#include "utility/QVSettings.h"

DownloaderPrivate::DownloaderPrivate()
{
    m_thread = new QThread();
    m_thread->setObjectName(QStringLiteral("CloudDownloader"));
    moveToThread(m_thread);
    // The worker already belongs to the new thread, so onStarted() runs there, not on the caller's
    // thread.
    connect(m_thread, &QThread::started, this, &DownloaderPrivate::onStarted);
    if (syncModesChosen())
        start();
}

DownloaderPrivate::~DownloaderPrivate()
{
    // quit() ends the event loop and wait() lets the thread finish; deleting a running QThread
    // would abort the program.
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
}

bool DownloaderPrivate::syncModesChosen()
{
    QVSettings settings;
    return settings.contains(QStringLiteral("firmwarefiles_SyncMode"))
        && settings.contains(QStringLiteral("partsfinderfiles_SyncMode"));
}

void DownloaderPrivate::start()
{
    if (m_thread->isRunning())
        return;
    m_thread->start(QThread::InheritPriority);
}

bool DownloaderPrivate::isRunning() const
{
    return m_thread->isRunning();
}

void DownloaderPrivate::onStarted()
{
    LOG_INFO("Cloud download worker started");
    emit started();
}
