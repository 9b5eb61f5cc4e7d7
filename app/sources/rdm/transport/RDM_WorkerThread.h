#pragma once

#include <QString>
#include <QThread>

// The thread a worker lives on: made (named) with the worker, started when the worker
// moves onto it, quit and waited for at the latest when the owner goes. The worker
// stops it itself where its own teardown needs the thread gone first.
class RDM_WorkerThread
{
public:
    explicit RDM_WorkerThread(const QString &name);
    ~RDM_WorkerThread();
    RDM_WorkerThread(const RDM_WorkerThread &) = delete;
    RDM_WorkerThread &operator=(const RDM_WorkerThread &) = delete;

    QThread *thread() const { return m_thread; }
    bool isRunning() const { return m_thread->isRunning(); }
    // Moves `worker` onto the thread (unless it is there) and starts the thread (unless
    // it runs). Called from the worker's current thread.
    void run(QObject *worker, QThread::Priority priority = QThread::InheritPriority);
    // Quits the thread's event loop and waits for the thread to end.
    void stop();

private:
    QThread *const m_thread;
};
