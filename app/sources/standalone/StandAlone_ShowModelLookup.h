#pragma once

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

#include "rdm/records/RDM_ConfigParameters.h"
#include "standalone/StandAlone_ShowFixture.h"

// Names the model and the DMX modes of a show file's fixture: from a discovered
// fixture of the same device model (the last one found), else from the GDTF mode-label
// map (key "0X" + the model ID in upper-case hex, also tried with one leading zero to
// make the digits even), else "Unknown Fixture".
class StandAlone_ShowModelLookup
{
public:
    using ModeLabelMap = QMap<QString, QPair<QString, QStringList>>;
    static inline const QString kUnknown = QStringLiteral("Unknown Fixture");

    static void apply(StandAlone_ShowFixture &fixture, const QList<RDM_ConfigParameters> &rows,
                      const ModeLabelMap &modeLabels);
    // The same for every fixture of a show. Each device model is looked up once and its
    // fixtures share the name and the list of mode texts found: a show file of tens of
    // thousands of ten-byte fixtures of one model with many modes holds that model's
    // mode texts once, not once per fixture, and the rows are not searched per fixture.
    static void applyAll(QList<StandAlone_ShowFixture> &fixtures, const QList<RDM_ConfigParameters> &rows,
                         const ModeLabelMap &modeLabels);
};
