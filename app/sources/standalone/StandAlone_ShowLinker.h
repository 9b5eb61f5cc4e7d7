#pragma once

#include <QList>
#include <QMap>

#include "rdm/records/RDM_ConfigParameters.h"
#include "standalone/StandAlone_ShowFixture.h"

// Pairs the fixtures of a show with the editor's physical fixtures for automatic
// loading: by device model and fixture ID when every pair is found that way, else by
// device model alone when each model occurs once on both sides. A show with fewer
// fixtures than the editor, or a (model, fixture ID) that two pairs would share, is
// left to linking by hand.
class StandAlone_ShowLinker
{
public:
    // Sets each linked show fixture's linked row; true when every fixture was linked.
    static bool checkForAutoLink(QList<StandAlone_ShowFixture> &show, const QList<RDM_ConfigParameters> &editor);
    // show row -> editor row for every show fixture whose linked row is an editor row.
    static QMap<int, int> linkMap(const QList<StandAlone_ShowFixture> &show, int editorSize);
};
