#pragma once

#include <QObject>
#include <QTimer>

#include "cloud/TransferPace.h"

// Watches one transfer against its pace: started with the request, told every byte
// count that moves, and reporting tooSlow() (once) at the end of a window in which
// fewer than the pace's minimum moved. A transfer that ends within its first window
// is never judged. Lives on the thread of its owner.
class TransferRateWatch : public QObject
{
    Q_OBJECT
public:
    explicit TransferRateWatch(const TransferPace &pace, QObject *parent = nullptr);

    void start();
    void stop();
    // The bytes moved in one direction so far (a running total, as progress reports
    // give it); a total that drops starts counting anew.
    void moved(qint64 total);
    bool isActive() const { return m_window.isActive(); }

signals:
    void tooSlow();

private:
    void windowEnded();

    TransferPace m_pace;
    QTimer m_window;
    qint64 m_lastTotal = 0;
    qint64 m_inWindow = 0;
};
