#pragma once

#include <QPair>
#include <QSet>

#include <array>

#include "rdm/records/SetRDMParameter.h"

// Which fixtures each page or window keeps in the setter's one identify selection. The
// RDM page and the stand-alone page feed it with their chosen fixtures, and with every
// fixture of their table while "Highlight All Fixture" is on; the scene editor's and the
// settings-template table's chosen rows, the auto-increment window and show loading with
// the one fixture they light. One that lets a fixture go (a cell left, its highlight
// ended, a window moving on to the next fixture or closed, a page hidden) must not take
// it from another that still has it lit; and the page stack may show one page before it
// hides the other, or the other way round. So an identify-off goes to the setter only for
// the fixtures no other page or window keeps. Lives on the GUI thread, in the hub that
// relays their requests.
class IdentifyClaims
{
public:
    enum class Page { Rdm, StandAlone, ShowEditor, SettingsTemplate, AutoIncrement, LoadShow, Count };

    // Notes a request of `page` and returns it as it may go to the setter: an
    // identify-off loses the targets that another page keeps, and may be left without
    // targets. Every other request is returned as it came.
    SetRDMParameter pass(Page page, SetRDMParameter request);
    // A fixture (or sub-device) that left: the setter drops it from its selection, and
    // no page keeps it any more.
    void forget(qint64 uid, int subDevice);

private:
    using Target = QPair<qint64, int>;  // UID and sub-device
    bool keptByAnother(Page page, const Target &target) const;

    std::array<QSet<Target>, std::size_t(Page::Count)> m_kept;
};
