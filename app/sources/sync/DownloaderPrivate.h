#pragma once

#include <QObject>

class QThread;

// The cloud download worker. It lives on a thread of its own, which starts at
// construction only once the user has chosen both sync modes (settings keys
// "firmwarefiles_SyncMode" and "partsfinderfiles_SyncMode"); until then it waits
// for start(), which the first-start dialog triggers after storing them.
class DownloaderPrivate : public QObject
{
    Q_OBJECT
public:
    DownloaderPrivate();
    // Stops the thread and waits for it before the worker goes away.
    ~DownloaderPrivate() override;

    // Starts the thread with the priority of the calling thread; nothing when it
    // already runs.
    void start();
    bool isRunning() const;
    QThread *workerThread() const { return m_thread; }

    // Whether the settings hold both sync-mode keys.
    static bool syncModesChosen();

signals:
    void started();

private slots:
    void onStarted();

private:
    QThread *m_thread = nullptr;
};
