/*
 * Passes each call on to a worker created without a QObject parent, which the destructor therefore
 * has to delete.
 */
#include "Downloader.h"

#include "DownloaderPrivate.h"

Downloader::Downloader(QObject *parent)
    : QObject(parent)
    , m_private(new DownloaderPrivate())
{
}

Downloader::~Downloader()
{
    delete m_private;
}

void Downloader::startCloudSync()
{
    m_private->start();
}

bool Downloader::isWorkerRunning() const
{
    return m_private->isRunning();
}
