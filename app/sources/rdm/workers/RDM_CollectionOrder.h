#pragma once

#include <functional>

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include "rdm/records/FixtureConnection.h"
#include "rdm/records/RDM_ConfigParameters.h"

class RDM_Parameters_Get;

// The fixed order in which the reader fills one device's record: a table of steps, each
// with whether a refresh test comes first, the reason a failed step is saved for retry
// under, and what it asks and where the answer goes. The page, the poller and the
// settings templates rely on the cells it fills and on the `valid` bits it sets.
class RDM_CollectionOrder
{
public:
    struct Context
    {
        RDM_Parameters_Get &reader;
        qint64 devUID;
        RDM_ConfigParameters &record;
        const FixtureConnection &entry;
        QStringList &list;
        ushort sub;
        // The steps that gave no usable answer in an earlier reading of the device, and
        // whether every step may go on without one (the device failed often enough).
        QSet<QString> goOnPast = {};
        bool goOnPastAny = false;
        // The record as it stood after the last request that was answered: a request
        // that gives no usable answer takes the record back to it.
        RDM_ConfigParameters settled = {};
        // What this reading could not read: the steps' reasons and names for the log.
        QSet<QString> unreadSteps = {};
        QStringList unread = {};
        // The reason of the step whose missing answer ended the reading.
        QString stoppedAt = {};
        // A step's own name for what it could not read (else its parameter's).
        QString unreadWhat = {};

        bool listed(quint16 wirePid) const;
    };

    // What the last collection found: the steps it went on without (their reasons and
    // names), or the reason of the step whose missing answer ended it.
    struct Result
    {
        QSet<QString> unreadSteps;
        QStringList unread;
        QString stoppedAt;
    };

    enum class Outcome {
        Continue,  // nothing asked, or the step made its own answer tests
        Asked,     // a request was made: the answer test with the step's reason follows
        Stop       // the collection ends without a record (already saved for retry if due)
    };

    struct Step
    {
        int number = 0;
        bool refreshTest = false;
        QString reason;  // the answer test's reason; empty: no answer test after the step
        std::function<Outcome(Context &)> run;
    };

    static const QList<Step> &steps();

    // Fills `record`; false when the collection ended early (empty list, refresh, or a
    // step without an answer or with its transport aborted). May append the names of
    // answering DC outputs to `list`.
    static bool collect(RDM_Parameters_Get &reader, qint64 devUID, RDM_ConfigParameters &record,
                        const QString &model, const FixtureConnection &entry, QStringList &list);

    // The answer test: false (after saving the device for retry with `reason`) when the
    // last request got no answer or the device's transport is aborted. A step the
    // reading may go on past, of a device that still answers, is taken as not read
    // instead: the record goes back to how it stood before the request, and true.
    static bool answerTest(Context &context, const QString &reason);
    // The record as it stands is answered for: a later unanswered request of the step
    // takes it back only this far.
    static void settle(Context &context) { context.settled = context.record; }
    // The name the log gives a step's parameter.
    static QString parameterName(const QString &reason);
    static bool refreshRequested(const Context &context);
};
