/*
 * Narrows a binary search over UIDs and backs out through a last-in, first-out stack of saved
 * windows.
 */
#include "rdm/discovery/DiscoverySearchWindow.h"

void DiscoverySearchWindow::centre()
{
    // Bounds 0 and 10 give middle 5 and the probe 6..10.
    m_middle = (m_lower + m_upper) / 2;
    m_probeLower = m_middle + 1;
}

void DiscoverySearchWindow::splitUpward(bool save, int tag)
{
    if (save)
        m_saved.append(Saved{m_lower, m_upper, m_middle, tag});
    m_lower = m_middle;
    m_colliding = true;
    m_repeat = false;
    centre();
}

void DiscoverySearchWindow::restartFromMiddle()
{
    m_repeat = false;
    centre();
}

DiscoverySearchWindow::Next DiscoverySearchWindow::afterSilence(int *tag)
{
    if (m_upper > m_lower && !m_repeat) {
        m_upper = m_middle;
        centre();
        return Next::Halved;
    }
    if (m_upper <= m_lower)
        m_colliding = false;
    if (m_saved.isEmpty())
        return Next::Done;
    const Saved w = m_saved.takeLast();
    m_lower = w.lower;
    m_upper = w.upper;
    m_middle = w.middle;
    m_probeLower = m_middle + 1;
    // The range that collided is probed again; if silent now, it is exhausted, so the next silence
    // takes an earlier window.
    m_repeat = true;
    if (tag)
        *tag = w.tag;
    return Next::Resumed;
}
