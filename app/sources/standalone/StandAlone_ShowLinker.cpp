#include "standalone/StandAlone_ShowLinker.h"

#include <QHash>
#include <QPair>

#include <algorithm>

namespace StandAlone_ShowLinkerDetail {
// The editor rows of one device model: how many, and the first.
struct ModelRows
{
    qint64 count = 0;
    int first = -1;
};
} // namespace StandAlone_ShowLinkerDetail

bool StandAlone_ShowLinker::checkForAutoLink(QList<StandAlone_ShowFixture> &show,
                                             const QList<RDM_ConfigParameters> &editor)
{
    using namespace StandAlone_ShowLinkerDetail;
    if (show.size() < editor.size())
        return false;
    // The show comes from a file (tens of thousands of fixtures from a small one) and
    // the editor from discovery: each show fixture finds its editor rows by the key it
    // matches on instead of walking the editor. The rows of a key are kept in editor
    // order, so the pairs are met in the order of a walk over the show and, per show
    // fixture, over the editor.
    QHash<quint16, ModelRows> byModel;
    QHash<QPair<quint16, quint16>, QList<int>> byModelAndId;
    for (int e = 0; e < editor.size(); ++e) {
        const quint16 model = editor.at(e).deviceModelId.value;
        ModelRows &rows = byModel[model];
        if (rows.count++ == 0)
            rows.first = e;
        byModelAndId[{model, editor.at(e).fixtureId.value}].append(e);
    }
    // Stage 1: model and fixture ID. Per model only the number of (editor row, show
    // row) pairs and the first pair are kept: stage 2 asks for exactly one.
    struct Candidates
    {
        qint64 pairs = 0;
        QPair<int, int> first; // (editor row, show row)
    };
    QHash<quint16, Candidates> candidates;
    QHash<QPair<quint16, quint16>, int> byId; // (model, fixture ID) -> pairs seen
    int matches = 0;
    for (int s = 0; s < show.size(); ++s) {
        const quint16 model = show.at(s).deviceModelId;
        const auto rows = byModel.constFind(model);
        if (rows == byModel.cend())
            continue;
        Candidates &pairs = candidates[model];
        if (pairs.pairs == 0)
            pairs.first = {rows->first, s};
        pairs.pairs += rows->count;
        const QPair<quint16, quint16> key{model, show.at(s).fixtureId};
        const auto sameId = byModelAndId.constFind(key);
        if (sameId == byModelAndId.cend())
            continue;
        // A second pair of one (model, fixture ID) ends the walk: at most two rows are
        // looked at here.
        for (int e : *sameId) {
            if (++byId[key] >= 2)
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
