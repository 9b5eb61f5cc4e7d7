#pragma once

#include <QList>
#include <QtGlobal>

// The window of the binary search for fixtures with DISC_UNIQUE_BRANCH, written once
// for the discovery and for the firmware upload's own fixture search. The callers
// probe probeLower()..upper(), decide what the answer counts as, and move the window:
//   a collision searches the upper half of the window (saving the window first, so
//   that its lower half is taken up later);
//   silence halves the window downward, or, once the window was a repeat or is empty,
//   takes up the window saved last;
//   a fixture taken off the line is followed by the same probe again (repeat) or by
//   a fresh split of the window (restartFromMiddle), as the caller's search does.
// The lower bound is exclusive, the upper inclusive. Plain data, used on one thread.
class DiscoverySearchWindow
{
public:
    enum class Next { Halved, Resumed, Done };

    explicit DiscoverySearchWindow(qint64 maxUid) : m_maxUid(maxUid), m_upper(maxUid) {}

    qint64 lower() const { return m_lower; }
    qint64 upper() const { return m_upper; }
    qint64 middle() const { return m_middle; }
    // The lower end of the next probe.
    qint64 probeLower() const { return m_probeLower; }
    bool hasSaved() const { return !m_saved.isEmpty(); }
    // Silence over the whole UID range with no collision pending.
    bool wholeRangeSilent() const { return !m_colliding && m_lower == 0 && m_upper == m_maxUid; }

    // A collision (or an answer that cannot be taken off the line): the window's upper
    // half is searched next; `save` keeps the window, with the caller's tag, for later.
    void splitUpward(bool save, int tag = 0);
    // Silence: the window's lower half, or the window saved last (its tag in *tag),
    // or Done when nothing is left.
    Next afterSilence(int *tag = nullptr);
    // The next probe is the same one again.
    void repeat() { m_repeat = true; }
    // The next silence halves the window instead of leaving it.
    void stopRepeating() { m_repeat = false; }
    // The window split afresh at its middle.
    void restartFromMiddle();

private:
    struct Saved
    {
        qint64 lower;
        qint64 upper;
        qint64 middle;
        int tag;
    };

    void centre();

    const qint64 m_maxUid;
    qint64 m_lower = 0;
    qint64 m_upper;
    qint64 m_middle = 0;
    qint64 m_probeLower = 0;
    bool m_colliding = false;
    bool m_repeat = false;
    QList<Saved> m_saved;
};
