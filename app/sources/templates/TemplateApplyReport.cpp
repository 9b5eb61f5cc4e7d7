/*
 * Collects, per fixture and sub-device, what a template run could not do, and turns it into
 * outcomes, counts and user-readable text. The recording calls reach their entry through
 * fixture(), which creates it on first use, while most queries use find() and so never add one.
 * Each entry holds lists of parameter names, some paired by index with a list of reasons. Outcomes
 * are not stored: outcomeOf, failedCount and textOf each work them out from which lists are
 * filled, so a new kind of failure has to be added to all of them, to failureText's sorting and to
 * forget.
 */
#include "templates/TemplateApplyReport.h"

#include <algorithm>

namespace TemplateApplyReportDetail {
// A linear search, fit for the short lists of one fixture; leftOut uses a set instead because its
// list of reasons can grow far longer.
void addOnce(QStringList &list, const QString &text)
{
    if (!list.contains(text))
        list.append(text);
}

// A parameter named once, with its reason kept beside it.
void addOnceWithReason(QStringList &names, QStringList &reasons, const QString &name, const QString &reason)
{
    // The first reason given for a name wins. A repeat returns before either append, so names[i]
    // and reasons[i] always belong together.
    if (names.contains(name))
        return;
    names.append(name);
    reasons.append(reason);
}
// Each text of `list` once, in the order of its first place.
QStringList inOrder(const QStringList &list)
{
    QStringList out;
    for (const QString &text : list)
        addOnce(out, text);
    return out;
}

// The names kept with reason `reason` beside them, joined.
QString namesWith(const QStringList &names, const QStringList &reasons, const QString &reason)
{
    // With names A, B, C and reasons x, y, x, asking for x gives "A, C". An index past the end of
    // `reasons` reads as an empty reason through value().
    QStringList out;
    for (int i = 0; i < names.size(); ++i)
        if (reasons.value(i) == reason)
            out.append(names[i]);
    return out.join(QStringLiteral(", "));
}
} // namespace TemplateApplyReportDetail

void TemplateApplyReport::addFixture(qint64 uid, int subDevice)
{
    // Called only for its side effect: the entry is created now, which fixes the fixture's place
    // in the texts and counts it in "of N fixtures" even if nothing is ever recorded against it.
    fixture(uid, subDevice);
}

void TemplateApplyReport::refused(qint64 uid, int subDevice, const QString &parameter, const QString &reason)
{
    Fixture &f = fixture(uid, subDevice);
    TemplateApplyReportDetail::addOnceWithReason(f.refused, f.reasons, parameter, reason);
}

void TemplateApplyReport::refusedBeforeSending(qint64 uid, int subDevice, const QString &parameter, const QString &why)
{
    // Recorded without a reason, so the fixture's own text names only the parameter. The cause
    // goes to the run-wide list below, where one cause that stopped a hundred fixtures is held
    // once.
    refused(uid, subDevice, parameter);
    if (!why.isEmpty())
        TemplateApplyReportDetail::addOnce(m_whyNotSent, why);
}

bool TemplateApplyReport::leftOut(const QString &why)
{
    // Each reason is looked up in a set: a file of many thousands of entries costs what
    // it holds, not its square.
    if (m_leftOutSeen.contains(why))
        return false;
    // Entered before the cap is checked, so a reason that is only counted is remembered too and
    // its repeats do not raise the count again.
    m_leftOutSeen.insert(why);
    // With a cap of 20, the 23rd distinct reason leaves 20 named and m_leftOutMore at 3.
    if (m_leftOut.size() >= kNamedLeftOut) {
        ++m_leftOutMore;
        return false;
    }
    m_leftOut.append(why);
    return true;
}

QString TemplateApplyReport::notesText(int shownFixtures) const
{
    // The count below can start with a newline unconditionally: m_leftOutMore only rises once
    // m_leftOut is full, so there is always text before it.
    QString text = m_leftOut.join(QLatin1Char('\n'));
    if (m_leftOutMore > 0)
        text += QStringLiteral("\n%1 more entries left out, the template window does not show them").arg(m_leftOutMore);
    QStringList unread;
    for (const Fixture &f : m_fixtures)
        unread += notReadBackLinesOf(f);
    // The capped lines travel as one last element, which is an empty string when there are none;
    // the loop skips empty elements, so no blank line appears. The cap counts lines, and a fixture
    // with two different reasons takes up two of them.
    const QStringList lines = m_notes + QStringList{firstOf(unread, shownFixtures, QStringLiteral("\n"))};
    for (const QString &line : lines)
        if (!line.isEmpty())
            text += (text.isEmpty() ? QString() : QStringLiteral("\n")) + line;
    return text;
}

QStringList TemplateApplyReport::notReadBackLinesOf(const Fixture &f)
{
    // One line per distinct reason, in the order the reasons were first given, each naming all the
    // parameters that share it.
    QStringList lines;
    for (const QString &why : TemplateApplyReportDetail::inOrder(f.notReadBackWhy))
        lines.append(fixtureText(f.uid, f.subDevice) + QStringLiteral(": ")
                     + TemplateApplyReportDetail::namesWith(f.notReadBack, f.notReadBackWhy, why)
                     + QStringLiteral(" acknowledged, not read back (") + why + QLatin1Char(')'));
    return lines;
}

QString TemplateApplyReport::notReadBackTextOf(qint64 uid, int subDevice) const
{
    const Fixture *f = find(uid, subDevice);
    return f ? notReadBackLinesOf(*f).join(QLatin1Char('\n')) : QString();
}

QStringList TemplateApplyReport::notReadBackOf(qint64 uid, int subDevice) const
{
    const Fixture *f = find(uid, subDevice);
    return f ? f->notReadBack : QStringList();
}

QString TemplateApplyReport::firstOf(const QStringList &items, int shown, const QString &separator)
{
    // kEveryFixture is the largest int, so callers that want everything end here. With 25 items
    // and 20 shown, the code below joins the first 20 and adds "and 5 more" after another
    // separator.
    if (items.size() <= shown)
        return items.join(separator);
    return items.mid(0, shown).join(separator) + separator
           + QStringLiteral("and %1 more").arg(items.size() - qsizetype(shown));
}

void TemplateApplyReport::note(const QString &text)
{
    m_notes.append(text);
}

void TemplateApplyReport::noAnswer(qint64 uid, int subDevice, const QString &parameter)
{
    // Goes into `unanswered` alone, so heardLeaving does not later turn it into an entry that was
    // sent as the fixture left.
    TemplateApplyReportDetail::addOnce(fixture(uid, subDevice).unanswered, parameter);
}

void TemplateApplyReport::sentUnanswered(qint64 uid, int subDevice, const QString &parameter)
{
    // Kept in both lists: `unanswered` makes it count as a failure at once, and `sentUnanswered`
    // marks it as one that heardLeavingOf may move to `leftDuring`.
    Fixture &f = fixture(uid, subDevice);
    TemplateApplyReportDetail::addOnce(f.unanswered, parameter);
    TemplateApplyReportDetail::addOnce(f.sentUnanswered, parameter);
}

void TemplateApplyReport::heardLeaving(qint64 uid, int subDevice)
{
    // heardLeavingOf changes entries but never appends one, so the list can be walked while it is
    // called. Sub-device 0 matches every entry with this uid, the root included.
    for (const Fixture &f : std::as_const(m_fixtures))
        if (f.uid == uid && (subDevice == 0 || f.subDevice == subDevice))
            heardLeavingOf(f.uid, f.subDevice);
}

void TemplateApplyReport::heardLeavingOf(qint64 uid, int subDevice)
{
    // Looked up without fixture(), so hearing an unknown device leave does not add it to the run's
    // fixtures.
    const auto place = m_places.constFind({uid, subDevice});
    if (place == m_places.cend())
        return;
    Fixture &f = m_fixtures[*place];
    // Moves each sent entry from no answer to left during, which changes its outcome from NoAnswer
    // to NotConnected. A fixture with no such entries stays as it was: the leave alone does not
    // mark it.
    for (const QString &parameter : std::as_const(f.sentUnanswered)) {
        f.unanswered.removeOne(parameter);
        TemplateApplyReportDetail::addOnce(f.leftDuring, parameter);
    }
    // Emptied only after the loop that walks it; a second leave then finds nothing to move.
    f.sentUnanswered.clear();
}

void TemplateApplyReport::cutByCable(qint64 uid, int subDevice)
{
    // The flag alone is no failure: outcomeOf and failedCount do not look at it, and textOf uses
    // it only when there is something else to say.
    fixture(uid, subDevice).cutByCable = true;
}

void TemplateApplyReport::notConnected(qint64 uid, int subDevice, const QString &parameter)
{
    Fixture &f = fixture(uid, subDevice);
    // An empty name means the fixture as a whole was gone before its turn. `gone` then covers
    // every parameter in outcomeOf, and textOf says "nothing sent" without listing any.
    if (parameter.isEmpty())
        f.gone = true;
    else
        TemplateApplyReportDetail::addOnce(f.leftBefore, parameter);
}

void TemplateApplyReport::leftDuring(qint64 uid, int subDevice, const QString &parameter)
{
    TemplateApplyReportDetail::addOnce(fixture(uid, subDevice).leftDuring, parameter);
}

void TemplateApplyReport::refusedWhole(qint64 uid, int subDevice, const QString &why)
{
    // `why` must not be empty, as a filled string is what marks the refusal. A later call replaces
    // the earlier reason.
    fixture(uid, subDevice).refusedWhole = why;
}

void TemplateApplyReport::notSent(qint64 uid, int subDevice, const QString &parameter)
{
    TemplateApplyReportDetail::addOnce(fixture(uid, subDevice).notSent, parameter);
}

void TemplateApplyReport::cancelled(qint64 uid, int subDevice, const QString &parameter)
{
    TemplateApplyReportDetail::addOnce(fixture(uid, subDevice).cancelled, parameter);
}

void TemplateApplyReport::notAsAsked(qint64 uid, int subDevice, const QString &parameter, const QString &held,
                                     const QString &asked)
{
    Fixture &f = fixture(uid, subDevice);
    // Repeats are caught on the whole text, so the same parameter held at two different values
    // gives two texts but one name in `heldNames`. The two lists therefore need not match index by
    // index.
    TemplateApplyReportDetail::addOnce(f.notAsAsked, parameter + QLatin1Char(' ') + held + QStringLiteral(" (asked ")
                                                         + asked + QLatin1Char(')'));
    TemplateApplyReportDetail::addOnce(f.heldNames, parameter);
}

void TemplateApplyReport::notApplied(qint64 uid, int subDevice, const QString &parameter, const QString &reason)
{
    Fixture &f = fixture(uid, subDevice);
    TemplateApplyReportDetail::addOnceWithReason(f.notApplied, f.notAppliedReasons, parameter, reason);
}

void TemplateApplyReport::notReadBack(qint64 uid, int subDevice, const QString &parameter, const QString &why)
{
    Fixture &f = fixture(uid, subDevice);
    TemplateApplyReportDetail::addOnceWithReason(f.notReadBack, f.notReadBackWhy, parameter, why);
}

void TemplateApplyReport::forget(qint64 uid, int subDevice)
{
    // Clears the entry in place rather than removing it, since m_places holds indexes that a
    // removal would shift. Every outcome field must be reset here, paired lists together. Run-wide
    // notes and reasons are left alone.
    Fixture &f = fixture(uid, subDevice);
    f.refused.clear();
    f.unanswered.clear();
    f.sentUnanswered.clear();
    f.notSent.clear();
    f.cancelled.clear();
    f.notAsAsked.clear();
    f.heldNames.clear();
    f.notApplied.clear();
    f.notAppliedReasons.clear();
    f.reasons.clear();
    f.gone = false;
    f.leftBefore.clear();
    f.leftDuring.clear();
    f.refusedWhole.clear();
    f.cutByCable = false;
    f.notReadBack.clear();
    f.notReadBackWhy.clear();
}

TemplateApplyReport::Outcome TemplateApplyReport::outcomeOf(qint64 uid, int subDevice) const
{
    const Fixture *f = find(uid, subDevice);
    if (!f)
        return Outcome::Applied;
    // The tests run in order of precedence and the first match decides: a fixture with one refused
    // parameter and another left during sending is NotConnected, not Refused. A fixture the report
    // does not know counts as Applied.
    if (f->gone || !f->leftBefore.isEmpty() || !f->leftDuring.isEmpty())
        return Outcome::NotConnected;
    if (!f->refused.isEmpty() || !f->refusedWhole.isEmpty())
        return Outcome::Refused;
    if (!f->unanswered.isEmpty())
        return Outcome::NoAnswer;
    if (!f->notAsAsked.isEmpty())
        return Outcome::NotAsAsked;
    if (!f->notApplied.isEmpty())
        return Outcome::NotApplied;
    if (!f->cancelled.isEmpty())
        return Outcome::Cancelled;
    return f->notSent.isEmpty() ? Outcome::Applied : Outcome::NotSent;
}

TemplateApplyReport::Outcome TemplateApplyReport::outcomeOf(qint64 uid, int subDevice, const QString &parameter) const
{
    const Fixture *f = find(uid, subDevice);
    if (!f)
        return Outcome::Applied;
    if (f->gone || f->leftBefore.contains(parameter) || f->leftDuring.contains(parameter))
        return Outcome::NotConnected;
    if (!f->refusedWhole.isEmpty())
        return Outcome::Refused;
    // Same precedence as for the whole fixture, but by name: a parameter both unanswered and not
    // sent gives NoAnswer. `heldNames` stands in for `notAsAsked`, whose texts carry the values
    // too and would never equal a bare name.
    const std::pair<const QStringList &, Outcome> lists[] = {
        {f->refused, Outcome::Refused},       {f->unanswered, Outcome::NoAnswer},
        {f->heldNames, Outcome::NotAsAsked},  {f->notApplied, Outcome::NotApplied},
        {f->cancelled, Outcome::Cancelled},   {f->notSent, Outcome::NotSent}};
    for (const auto &[list, outcome] : lists)
        if (list.contains(parameter))
            return outcome;
    return Outcome::Applied;
}

int TemplateApplyReport::failedCount() const
{
    return int(std::count_if(m_fixtures.cbegin(), m_fixtures.cend(),
                             [](const Fixture &f) {
                                 // Tests the same fields as outcomeOf, so a fixture is counted
                                 // exactly when its outcome is not Applied. Entries that were not
                                 // read back are left out, as their acknowledgement counts.
                                 return f.gone || !f.leftBefore.isEmpty() || !f.leftDuring.isEmpty()
                                        || !f.refusedWhole.isEmpty() || !f.refused.isEmpty()
                                        || !f.unanswered.isEmpty() || !f.notSent.isEmpty()
                                        || !f.cancelled.isEmpty() || !f.notAsAsked.isEmpty()
                                        || !f.notApplied.isEmpty();
                             }));
}

QString TemplateApplyReport::textOf(const Fixture &f)
{
    // Works on a copy so the reasons can be added to the names for display, while the stored names
    // stay bare for outcomeOf to match.
    QStringList refused = f.refused;
    for (int i = 0; i < refused.size(); ++i)
        if (!f.reasons.value(i).isEmpty())
            refused[i] += QStringLiteral(" (") + f.reasons[i] + QLatin1Char(')');
    QStringList what;
    if (f.gone) {
        what.append(QStringLiteral("no longer connected, nothing sent"));
    } else if (!f.leftBefore.isEmpty() || !f.leftDuring.isEmpty()) {
        // Both lists may be filled: the fixture can leave during one entry and then miss those
        // after it.
        what.append(QStringLiteral("no longer connected"));
        if (!f.leftDuring.isEmpty())
            what.append(QStringLiteral("left during ") + f.leftDuring.join(QStringLiteral(", "))
                        + QStringLiteral(" (sent, not known whether taken)"));
        if (!f.leftBefore.isEmpty())
            what.append(QStringLiteral("not sent ") + f.leftBefore.join(QStringLiteral(", ")));
    }
    if (!f.refusedWhole.isEmpty())
        what.append(QStringLiteral("not written (") + f.refusedWhole + QLatin1Char(')'));
    if (!refused.isEmpty())
        what.append(QStringLiteral("refused ") + refused.join(QStringLiteral(", ")));
    if (!f.unanswered.isEmpty())
        what.append(QStringLiteral("no answer to ") + f.unanswered.join(QStringLiteral(", ")));
    if (!f.notAsAsked.isEmpty())
        what.append(QStringLiteral("holds ") + f.notAsAsked.join(QStringLiteral(", ")));
    // Entries overridden for one reason are named together, the reason after them: it is
    // what the user needs to see, so it is given in the run's text as well.
    for (const QString &reason : TemplateApplyReportDetail::inOrder(f.notAppliedReasons))
        what.append(QStringLiteral("not applied ")
                    + TemplateApplyReportDetail::namesWith(f.notApplied, f.notAppliedReasons, reason)
                    + (reason.isEmpty() ? QString() : QStringLiteral(" (") + reason + QLatin1Char(')')));
    if (!f.cancelled.isEmpty())
        what.append(QStringLiteral("cancelled before confirmed ") + f.cancelled.join(QStringLiteral(", ")));
    if (!f.notSent.isEmpty())
        what.append(QStringLiteral("not sent ") + f.notSent.join(QStringLiteral(", ")));
    // Returns before the cable is mentioned, so a fixture that took everything has empty text even
    // when cutByCable is set. failureText relies on this to skip it.
    if (what.isEmpty())
        return {};
    // The cause the program knows of comes first, once, whatever the fixture did not take.
    if (f.cutByCable)
        what.prepend(cableDisconnectedText());
    return fixtureText(f.uid, f.subDevice) + QStringLiteral(": ") + what.join(QStringLiteral(", "));
}

QString TemplateApplyReport::failureTextOf(qint64 uid, int subDevice) const
{
    const Fixture *f = find(uid, subDevice);
    return f ? textOf(*f) : QString();
}

QString TemplateApplyReport::failureText(int shownFixtures) const
{
    // A fixture the cancel kept from the rest of the template did not fail: it is named
    // apart, under the cancel, with what it did not get.
    QStringList failed;
    // Takes fixtures whose only shortfall is in `cancelled` or `notSent`. Any other failure puts
    // the fixture under `failed` with its whole text: one refused entry plus three not sent is a
    // failed fixture, listed once.
    QStringList stopped;
    for (const Fixture &f : m_fixtures) {
        // With the fixture's reasons: the technician reads why each refused, not only
        // what.
        const QString text = textOf(f);
        if (text.isEmpty())
            continue;
        // One the cable's disconnection cut short was not stopped by a cancel.
        if (!f.cutByCable && !f.gone && f.leftBefore.isEmpty() && f.leftDuring.isEmpty() && f.refusedWhole.isEmpty() && f.refused.isEmpty() && f.unanswered.isEmpty()
            && f.notAsAsked.isEmpty() && f.notApplied.isEmpty())
            stopped.append(text);
        else
            failed.append(text);
    }
    // The run-wide reason is used only when no fixture has a text of its own; otherwise the
    // fixtures' details take its place.
    if (!m_nothingApplied.isEmpty() && failed.isEmpty() && stopped.isEmpty())
        return QStringLiteral("Nothing applied: ") + m_nothingApplied;
    QStringList parts;
    // The counts cover the full lists, even when fewer are named: 25 failures of 30 shown with a
    // cap of 20 read "25 of 30 fixtures failed", then 20 texts and "and 5 more".
    if (!failed.isEmpty())
        parts.append(QStringLiteral("%1 of %2 fixtures failed: ").arg(failed.size()).arg(m_fixtures.size())
                     + firstOf(failed, shownFixtures, QStringLiteral("; ")));
    if (!stopped.isEmpty())
        parts.append(QStringLiteral("Cancelled: %1 of %2 fixtures not done: ").arg(stopped.size()).arg(m_fixtures.size())
                     + firstOf(stopped, shownFixtures, QStringLiteral("; ")));
    QString text = parts.join(QStringLiteral("; "));
    if (!m_whyNotSent.isEmpty())
        text += QLatin1Char('\n') + firstOf(m_whyNotSent, shownFixtures, QStringLiteral("\n"));
    return text;
}

QString TemplateApplyReport::fixtureText(qint64 uid, int subDevice)
{
    // An RDM UID has 48 bits, so the mask keeps the low 48 and the number is padded to 12 hex
    // digits: 0x21 reads "0x000000000021".
    const QString text = QStringLiteral("0x%1").arg(uid & 0xFFFFFFFFFFFFLL, 12, 16, QLatin1Char('0'));
    return subDevice == 0 ? text : text + QStringLiteral(" sub-device %1").arg(subDevice);
}

// Finds the entry or appends a new one. The reference points into m_fixtures, so it must not be
// kept across another call that may append, as the list can move its elements.
TemplateApplyReport::Fixture &TemplateApplyReport::fixture(qint64 uid, int subDevice)
{
    const std::pair<qint64, int> key{uid, subDevice};
    auto place = m_places.constFind(key);
    if (place == m_places.cend()) {
        // The size before the append is the index the new entry will get, so the place must be
        // stored first.
        place = m_places.insert(key, m_fixtures.size());
        Fixture f;
        f.uid = uid;
        f.subDevice = subDevice;
        m_fixtures.append(f);
    }
    return m_fixtures[*place];
}

const TemplateApplyReport::Fixture *TemplateApplyReport::find(qint64 uid, int subDevice) const
{
    // Gives null for an unknown fixture, which callers must check. The pointer, like fixture()'s
    // reference, holds only until the list next changes.
    const auto place = m_places.constFind({uid, subDevice});
    return place == m_places.cend() ? nullptr : &m_fixtures[*place];
}
