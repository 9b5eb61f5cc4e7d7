/*
 * Decides from an answer's status and the number of sends so far whether a request goes out again
 * and after what wait; it keeps no count itself, so the caller must pass it in.
 */
#include "cloud/BlobRetry.h"

#include <algorithm>

#include "cloud/SharedKeySigner.h"

bool BlobRetry::isRefusedUnderLoad(int status)
{
    return status == 429 || status == 503;
}

bool BlobRetry::isTransientFailure(int status)
{
    return status == 500 || status == 502 || status == 504;
}

bool BlobRetry::shouldRetry(int status, int sent, bool repeatable) const
{
    if (sent >= attempts)
        return false;
    return isRefusedUnderLoad(status) || (repeatable && isTransientFailure(status));
}

int BlobRetry::waitMs(int sent, const QByteArray &retryAfter, const QDateTime &now) const
{
    const int cap = std::max(0, maxWaitMs);
    const QByteArray asked = retryAfter.trimmed();
    if (!asked.isEmpty()) {
        bool number = false;
        const qint64 seconds = asked.toLongLong(&number);
        // Seconds are capped before the multiplication, so a huge number cannot overflow: with a
        // cap of 30000, 120 becomes 120000 and then 30000 ms.
        if (number && seconds >= 0)
            return int(std::min<qint64>(std::min<qint64>(seconds, cap) * 1000, cap));
        const QDateTime when = SharedKeySigner::fromHttpDate(asked);
        if (when.isValid())
            return int(std::clamp<qint64>(now.msecsTo(when), 0, cap));
    }
    qint64 wait = std::max(0, firstWaitMs);
    // With the defaults, sent = 3 doubles twice, giving 4000 ms.
    for (int i = 1; i < sent && wait < cap; ++i)
        wait *= 2;
    return int(std::min<qint64>(wait, cap));
}
