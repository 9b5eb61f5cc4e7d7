/*
 * Starts the thread when a worker is handed over and ends it by quitting its event loop and
 * waiting; the destructor may call stop again, which then does nothing.
 */
#include "rdm/transport/RDM_WorkerThread.h"

RDM_WorkerThread::RDM_WorkerThread(const QString &name) : m_thread(new QThread)
{
    m_thread->setObjectName(name);
}

RDM_WorkerThread::~RDM_WorkerThread()
{
    stop();
    delete m_thread;
}

void RDM_WorkerThread::run(QObject *worker, QThread::Priority priority)
{
    if (worker && worker->thread() != m_thread)
        worker->moveToThread(m_thread);
    if (!m_thread->isRunning())
        m_thread->start(priority);
}

void RDM_WorkerThread::stop()
{
    if (m_thread->isRunning()) {
        m_thread->quit();
        m_thread->wait();
    }
}
