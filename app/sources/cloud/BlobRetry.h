#pragma once

#include <QByteArray>
#include <QDateTime>

// When and how often a blob-service request is sent again. The service answers
// 503 "ServerBusy", 500 "OperationTimedOut"/"InternalError" and 429 when it sheds load;
// such an answer is passed over a bounded number of times, waiting longer each time
// (or what "Retry-After" asks, never more than maxWaitMs), then the last answer stands.
struct BlobRetry {
    int attempts = 4;       // sends of one request in all, the first included
    int firstWaitMs = 1000; // before the second send; doubled before each further one
    int maxWaitMs = 30000;  // no wait is longer

    // The service refused the request before doing anything: sending it again is
    // safe whatever the request was.
    static bool isRefusedUnderLoad(int status);
    // The request may have been carried out before the answer went wrong (500, 502,
    // 504): sending it again is safe only for a request whose repeat changes nothing.
    static bool isTransientFailure(int status);
    // Whether an answer of status is sent again after sent attempts; repeatable says
    // whether the request may be repeated after a failure that may have been carried out.
    bool shouldRetry(int status, int sent, bool repeatable) const;
    // The wait before the next send after sent attempts, with the answer's
    // "Retry-After" (seconds or an HTTP date; empty when none) read against now.
    int waitMs(int sent, const QByteArray &retryAfter, const QDateTime &now) const;
};
