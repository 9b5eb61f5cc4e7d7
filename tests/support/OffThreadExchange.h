#pragma once

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTest>

#include <atomic>
#include <thread>

#include "rdm/transport/RDM_Communication.h"
#include "rdm/transport/RDM_Packet.h"

// One RDM exchange as a worker thread makes it, while this (GUI) thread goes on handling
// events: the Art-Net link receives on the GUI thread, so a blocking exchange here
// would never see its reply. Gives the link's result; the worker is always joined.
inline int offThreadExchange(RDM_Communication &link, RDM_Packet &packet, int waitMs, qint64 *elapsedMs = nullptr)
{
    std::atomic<bool> done{false};
    int result = 99;
    std::thread worker([&] {
        QElapsedTimer timer;
        timer.start();
        result = link.send_And_Receive_RDM_Message(packet);
        if (elapsedMs)
            *elapsedMs = timer.elapsed();
        done = true;
    });
    QDeadlineTimer deadline(waitMs);
    while (!done && !deadline.hasExpired())
        QTest::qWait(2);
    worker.join();
    return result;
}
