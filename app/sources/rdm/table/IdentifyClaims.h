#pragma once

#include <QPair>
#include <QSet>

#include "rdm/records/SetRDMParameter.h"

// Which fixtures each page keeps in the setter's one identify selection. The RDM page
// and the stand-alone page both feed it: with their chosen fixtures, and with every
// fixture of their table while "Highlight All Fixture" is on. A page that lets a fixture
// go (a cell left, its highlight ended, the page hidden) must not take it from the other
// page, which still has it chosen; and the page stack may show one page before it hides
// the other, or the other way round. So an identify-off goes to the setter only for the
// fixtures no other page keeps. Lives on the GUI thread, in the hub that relays both
// pages' requests.
class IdentifyClaims
{
public:
    enum class Page { Rdm, StandAlone };

    // Notes a request of `page` and returns it as it may go to the setter: an
    // identify-off loses the targets that the other page keeps, and may be left without
    // targets. Every other request is returned as it came.
    SetRDMParameter pass(Page page, SetRDMParameter request);
    // A fixture (or sub-device) that left: the setter drops it from its selection, and
    // no page keeps it any more.
    void forget(qint64 uid, int subDevice);

private:
    using Target = QPair<qint64, int>;  // UID and sub-device
    QSet<Target> &keptBy(Page page) { return page == Page::Rdm ? m_rdm : m_standAlone; }
    QSet<Target> &keptByOther(Page page) { return page == Page::Rdm ? m_standAlone : m_rdm; }

    QSet<Target> m_rdm;
    QSet<Target> m_standAlone;
};
