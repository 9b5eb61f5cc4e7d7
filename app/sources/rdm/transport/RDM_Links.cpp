/*
 * Compares page and popup numbers with fixed names, keeping no state.
 */
#include "rdm/transport/RDM_Links.h"

#include "utility/Main_PageNames.h"

bool RDM_Links::isRdmPage(int page)
{
    return page == Main_PageNames::RDM || page == Main_PageNames::SETTINGS_TEMPLATE
           || page == Main_PageNames::STAND_ALONE;
}

bool RDM_Links::isRdmPageOrPopup(int page, int popup)
{
    // A page added to isRdmPage counts here too.
    return isRdmPage(page) || popup == Main_PageNames::CONNECTION_SETTINGS;
}
