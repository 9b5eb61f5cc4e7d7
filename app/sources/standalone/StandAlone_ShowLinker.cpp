#include "standalone/StandAlone_ShowLinker.h"

#include <QPair>
#include <QSet>

#include <algorithm>

bool StandAlone_ShowLinker::checkForAutoLink(QList<StandAlone_ShowFixture> &show,
                                             const QList<RDM_ConfigParameters> &editor)
{
    if (show.size() < editor.size())
        return false;
    // Stage 1: model and fixture ID. Per model only the number of (editor row, show
    // row) pairs and the first pair are kept: stage 2 asks for exactly one, and a show
    // of many fixtures of one model next to a rig of many would otherwise hold every pair.
    struct Candidates
    {
        qint64 pairs = 0;
        QPair<int, int> first; // (editor row, show row)
    };
    QMap<quint16, Candidates> candidates;
    QMap<QPair<quint16, quint16>, int> byId;           // (model, fixture ID) -> pairs seen
    int matches = 0;
    for (int s = 0; s < show.size(); ++s) {
        for (int e = 0; e < editor.size(); ++e) {
            const quint16 model = editor.at(e).deviceModelId.value;
            if (model != show.at(s).deviceModelId)
                continue;
            Candidates &pairs = candidates[model];
            if (pairs.pairs++ == 0)
                pairs.first = {e, s};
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
    // Stage 2: model alone, each model once on both sides. The show's models are found
    // by sorting, not by a search per fixture: a show may hold 65535 fixtures of as many
    // models.
    QList<quint16> models;
    models.reserve(show.size());
    for (const StandAlone_ShowFixture &f : std::as_const(show))
        models.append(f.deviceModelId);
    std::sort(models.begin(), models.end());
    models.erase(std::unique(models.begin(), models.end()), models.end());
    bool all = true;
    for (quint16 model : std::as_const(models)) {
        const Candidates pairs = candidates.value(model);
        if (pairs.pairs != 1) {
            all = false;
            continue;
        }
        show[pairs.first.second].linkedRow = pairs.first.first;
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
