#pragma once

#include <QObject>

class DownloaderPrivate;

// The cloud download object (context property "syncWithCloud"). It owns the
// download worker and lives on the GUI thread.
class Downloader : public QObject
{
    Q_OBJECT
public:
    explicit Downloader(QObject *parent = nullptr);
    // Deletes the worker, which stops its thread and waits for it.
    ~Downloader() override;

    // Starts the worker's thread; nothing when it already runs. The first-start
    // dialog calls it after storing both sync modes.
    Q_INVOKABLE void startCloudSync();

    bool isWorkerRunning() const;
    DownloaderPrivate *worker() const { return m_private; }

private:
    DownloaderPrivate *m_private = nullptr;
};
