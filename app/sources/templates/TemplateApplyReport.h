#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <limits>

#include "rdm/transport/RDM_NackReason.h"

// What a template run did to each of its fixtures (and sub-devices): a fixture has
// applied the template until one of its parameters is refused (by the fixture, or by
// the program before sending), goes unanswered, or is never sent (the run was
// cancelled before it reached the fixture), or is overridden by another entry of the
// template (its own reset of the pan and tilt limits, say). The run's completion text says how
// many fixtures failed and which, from here.
class TemplateApplyReport
{
public:
    enum class Outcome { Applied, Refused, NoAnswer, NotSent, Cancelled, NotAsAsked, NotApplied, NotConnected };

    // A fixture of the run, in run order; adding one twice keeps the first.
    void addFixture(qint64 uid, int subDevice);
    // `reason` (the fixture's NACK reason, say) is kept for failureTextOf.
    void refused(qint64 uid, int subDevice, const QString &parameter, const QString &reason = QString());
    // The program would not send `parameter` to the fixture; `why` names the entry and
    // the cause, and is given once in failureText however many fixtures it kept it from.
    void refusedBeforeSending(qint64 uid, int subDevice, const QString &parameter, const QString &why);
    // An entry of the template the program leaves out for `why` (the template window does
    // not show it): no failure of any fixture, but said once in notesText. True when it
    // is named there with its why, false when it was already, or is only counted (a file
    // may hold many thousands of them).
    bool leftOut(const QString &why);
    // The entries left out, one line each with why, the first kNamedLeftOut of them and
    // how many more there are, then the notes, then a line per fixture with entries it
    // acknowledged that were not read back ("0x7ff440000022: Fixture ID acknowledged, not
    // read back (the fixture's link was stopped)"); empty when there is none of these.
    // `shownFixtures` caps the lines of fixtures named, as failureText does.
    QString notesText(int shownFixtures = kEveryFixture) const;
    static constexpr int kNamedLeftOut = 20;
    // The fixtures a text shown to the user names before it ends with "and N more": on a
    // rig of hundreds that all failed the text stays readable. The report itself, and
    // the log, keep every one.
    static constexpr int kShownFixtures = 20;
    static constexpr int kEveryFixture = std::numeric_limits<int>::max();
    QString shownFailureText() const { return failureText(kShownFixtures); }
    QString shownNotesText() const { return notesText(kShownFixtures); }
    // The first `shown` of `items` joined by `separator`, then "and N more" for the rest.
    static QString firstOf(const QStringList &items, int shown, const QString &separator);
    // One fixture's lines of notesText on entries it acknowledged that were not read
    // back; empty when it has none.
    QString notReadBackTextOf(qint64 uid, int subDevice) const;
    // The entries themselves.
    QStringList notReadBackOf(qint64 uid, int subDevice) const;
    // Something the run found that is no failure of any fixture yet but that the user
    // must know (fixtures whose footprint could not be read): a line of its own in
    // notesText, after the entries left out, never counted with them.
    void note(const QString &text);
    // The template gave the fixtures nothing to take: no success, and failureText says so.
    void nothingToApply() { nothingApplied(QStringLiteral("the template holds no entry to send")); }
    // The run applied nothing for `why` (the template file is gone or cannot be read, the
    // run has no fixture): no success, and failureText says why.
    void nothingApplied(const QString &why) { m_nothingApplied = why; }
    void noAnswer(qint64 uid, int subDevice, const QString &parameter);
    // `parameter` went out to the fixture and no answer came back: no answer, unless the
    // program hears the fixture leave before the report is read (heardLeaving).
    void sentUnanswered(qint64 uid, int subDevice, const QString &parameter);
    // The program heard the fixture (sub-device 0: with all its sub-devices) leave the
    // rig after some of its exchanges gave up: a leave is heard later than the fixture
    // goes, so those entries are said to have been sent with their taking unknown, as
    // left during them, rather than unanswered.
    void heardLeaving(qint64 uid, int subDevice);
    // The same for that fixture or sub-device alone (sub-device 0: the root only).
    void heardLeavingOf(qint64 uid, int subDevice);
    // The program heard the interface cable disconnected, and the fixture (reached
    // through it) was cut short by that: a request the cable did not carry, or an entry
    // kept from it as it left with the cable. Its failure text names the cable once,
    // before what it did not take; what it did not take reads as before.
    void cutByCable(qint64 uid, int subDevice);
    // How that reads: "0x7ff4000000a2: the Orbanis Cable was disconnected, no answer to
    // DMX Start Address".
    static QString cableDisconnectedText() { return RDM_NackReason::cableDisconnectedReason(); }
    // The fixture left the rig: before the run took it (no `parameter`: nothing was sent
    // to it), or during the run, before `parameter` was sent.
    void notConnected(qint64 uid, int subDevice, const QString &parameter = QString());
    // The fixture left the rig while `parameter` was being sent to it (or its node was to
    // confirm it): it went out, and whether the fixture took it is not known.
    void leftDuring(qint64 uid, int subDevice, const QString &parameter);
    // The program writes nothing of the template into the fixture, for `why` (the
    // template is another model's): counted as refused, and said with the fixture.
    void refusedWhole(qint64 uid, int subDevice, const QString &why);
    // The run ended (cancelled) before `parameter` was sent to the fixture.
    void notSent(qint64 uid, int subDevice, const QString &parameter);
    // `parameter` went out, but the run was cancelled before the fixture's side confirmed
    // it: whether it took is not known, so it does not count as applied.
    void cancelled(qint64 uid, int subDevice, const QString &parameter);
    // The fixture accepted `parameter` but holds `held` instead of `asked` (it brought the
    // value into its own range or step): not applied as the template says.
    void notAsAsked(qint64 uid, int subDevice, const QString &parameter, const QString &held, const QString &asked);
    // `parameter` does not hold the template's value in the fixture, for `reason` (another
    // entry of the template overrode it or kept it from being sent).
    void notApplied(qint64 uid, int subDevice, const QString &parameter, const QString &reason);
    // The fixture acknowledged `parameter`, but what it holds was not read back, for `why`
    // (its link was stopped before the read): the acknowledgement counts, so the entry
    // stays applied, and notesText says it was not read back.
    void notReadBack(qint64 uid, int subDevice, const QString &parameter, const QString &why);
    // The fixture starts with a clean outcome (it is written again), keeping its place.
    void forget(qint64 uid, int subDevice);

    // Not connected when the fixture had left, else refused when anything was refused
    // (or the whole template), else no answer when anything went unanswered,
    // else not as asked when the fixture holds another value than asked, else not applied
    // when the template overrode an entry, else cancelled when a confirmation was cut
    // short, else not sent when anything was never sent.
    Outcome outcomeOf(qint64 uid, int subDevice) const;
    // The same for one parameter of the fixture (its name as given to the report).
    Outcome outcomeOf(qint64 uid, int subDevice, const QString &parameter) const;
    int fixtureCount() const { return int(m_fixtures.size()); }
    int failedCount() const;
    bool allApplied() const { return failedCount() == 0 && m_nothingApplied.isEmpty(); }
    // "2 of 3 fixtures failed: 0x7ff440000021: refused Fixture ID (data out of range,
    // NACK reason 0x0006); 0x7ff440000022: no answer to Fixture ID", each refusal with
    // the reason the fixture gave where it gave one; a value held instead of the asked one reads "holds DMX Start
    // Address 497 (asked 510)"; fixtures that only a cancel kept from entries follow as
    // "Cancelled: 1 of 3 fixtures not done: 0x7ff440000023: not sent Fixture ID"; empty
    // when every fixture applied everything. An entry the template overrode reads "not
    // applied Pan Limit Min, Tilt Limit Max (the template resets the limits)". A fixture
    // that had left reads "0x7ff440000022: no longer connected, nothing sent" (one that
    // left during the run "no longer connected, not sent Fixture ID, Pan Invert"; one that
    // left while an entry was being sent "no longer connected, left during Fixture ID
    // (sent, not known whether taken), not sent Pan Invert"); one the
    // template does not fit "0x7ff440000023: not written (<why>)". Each entry
    // the program would not send follows on a line of its own with why ("Fixture ID
    // \"twelve\" refused: not a number"); a run that had nothing to send reads "Nothing
    // applied: the template holds no entry to send" (or another why of nothingApplied).
    // With `shownFixtures`, each list of fixtures (and the lines of why) names that many
    // and ends with "and N more".
    QString failureText(int shownFixtures = kEveryFixture) const;

    // What one fixture failed, with the reasons known: "0x7ff440000021: refused Fixture
    // ID (data out of range, NACK reason 0x0006), no answer to Fixture Label"; empty when
    // it applied all.
    QString failureTextOf(qint64 uid, int subDevice) const;

    // A fixture as the page names it: its UID as the table shows it, and the
    // sub-device when it is not the root.
    static QString fixtureText(qint64 uid, int subDevice);

private:
    struct Fixture
    {
        qint64 uid = 0;
        int subDevice = 0;
        QStringList refused;
        QStringList unanswered;
        QStringList sentUnanswered;  // of `unanswered`: those that went out, for heardLeaving
        QStringList notSent;
        QStringList cancelled;
        QStringList notAsAsked;  // "DMX Start Address 497 (asked 510)"
        QStringList heldNames;   // beside `notAsAsked`: the parameters alone
        QStringList notApplied;
        QStringList notAppliedReasons;  // beside `notApplied`
        QStringList reasons;  // beside `refused`, empty where none is known
        bool gone = false;     // left the rig before the run: nothing sent
        QStringList leftBefore;  // left during the run: the parameters it was not sent
        QStringList leftDuring;  // left while these were sent: whether it took them is unknown
        QString refusedWhole;  // why nothing of the template was written; empty: it was
        bool cutByCable = false;  // cut short as the cable was disconnected (cutByCable)
        QStringList notReadBack;     // acknowledged, not read back
        QStringList notReadBackWhy;  // beside `notReadBack`
    };
    static QString textOf(const Fixture &f);
    static QStringList notReadBackLinesOf(const Fixture &f);
    Fixture &fixture(qint64 uid, int subDevice);
    const Fixture *find(qint64 uid, int subDevice) const;

    QList<Fixture> m_fixtures;
    // Each fixture's place in m_fixtures: a run's report reaches its fixture at once.
    QHash<std::pair<qint64, int>, qsizetype> m_places;
    QStringList m_whyNotSent;  // refusedBeforeSending's reasons, each once
    QStringList m_leftOut;     // leftOut's reasons, each once, the first kNamedLeftOut
    QSet<QString> m_leftOutSeen;  // every reason given, to count each once
    int m_leftOutMore = 0;        // reasons beyond those named
    QStringList m_notes;          // note's lines
    QString m_nothingApplied;  // why the run applied nothing; empty: it did not say so
};
