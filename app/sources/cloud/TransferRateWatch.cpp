#include "cloud/TransferRateWatch.h"

TransferRateWatch::TransferRateWatch(const TransferPace &pace, QObject *parent) : QObject(parent), m_pace(pace), m_window(this)
{
    // A child, so that it moves with its owner to the owner's thread.
    connect(&m_window, &QTimer::timeout, this, &TransferRateWatch::windowEnded);
}

void TransferRateWatch::start()
{
    m_lastTotal = 0;
    m_inWindow = 0;
    if (m_pace.windowMs > 0)
        m_window.start(m_pace.windowMs);
}

void TransferRateWatch::stop()
{
    m_window.stop();
}

void TransferRateWatch::moved(qint64 total)
{
    if (total < m_lastTotal)
        m_lastTotal = 0;
    m_inWindow += total - m_lastTotal;
    m_lastTotal = total;
}

void TransferRateWatch::windowEnded()
{
    if (m_inWindow >= m_pace.minimumBytes) {
        m_inWindow = 0;
        return;
    }
    m_window.stop();
    emit tooSlow();
}
