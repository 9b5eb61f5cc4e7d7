#include "standalone/StandAlone_ShowLinker.h"

#include <QPair>
#include <QSet>

#include <algorithm>

bool StandAlone_ShowLinker::checkForAutoLink(QList<StandAlone_ShowFixture> &show,
                                             const QList<RDM_ConfigParameters> &editor)
{
    if (show.size() < editor.size())
        return false;
    // Stage 1: model and fixture ID.
    QMap<quint16, QList<QPair<int, int>>> candidates;  // model -> (editor row, show row)
    QMap<QPair<quint16, quint16>, int> byId;           // (model, fixture ID) -> pairs seen
    int matches = 0;
    for (int s = 0; s < show.size(); ++s) {
        for (int e = 0; e < editor.size(); ++e) {
            const quint16 model = editor.at(e).deviceModelId.value;
            if (model != show.at(s).deviceModelId)
                continue;
            candidates[model].append({e, s});
            if (editor.at(e).fixtureId.value != show.at(s).fixtureId)
                continue;
            if (++byId[{model, show.at(s).fixtureId}] >= 2)
                return false;
            show[s].linkedRow = e;
            ++matches;
        }
    }
    if (matches == editor.size() && matches == show.size())
        return true;
    // Stage 2: model alone, each model once on both sides.
    QList<quint16> models;
    for (const StandAlone_ShowFixture &f : std::as_const(show)) {
        if (!models.contains(f.deviceModelId))
            models.append(f.deviceModelId);
    }
    std::sort(models.begin(), models.end());
    bool all = true;
    for (quint16 model : std::as_const(models)) {
        const QList<QPair<int, int>> pairs = candidates.value(model);
        if (pairs.size() != 1) {
            all = false;
            continue;
        }
        show[pairs.first().second].linkedRow = pairs.first().first;
    }
    return all;
}

QMap<int, int> StandAlone_ShowLinker::linkMap(const QList<StandAlone_ShowFixture> &show, int editorSize)
{
    QMap<int, int> links;
    for (int r = 0; r < show.size(); ++r) {
        if (show.at(r).linkedRow >= 0 && show.at(r).linkedRow < editorSize)
            links.insert(r, show.at(r).linkedRow);
    }
    return links;
}
