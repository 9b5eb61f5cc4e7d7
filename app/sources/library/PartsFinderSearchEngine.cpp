#include "library/PartsFinderSearchEngine.h"

namespace PartsFinderSearchEngineDetail {
const SearchRules<Range, PfProductEntry> Rules{
    &Range::products,
    &PfProductEntry::name,
    [](const Range &r) { return r.name; },
    [](const PfProductEntry &p) { return p.name + QChar(u'\0') + p.deviceModelIDs; },
    true,
    &SearchFilter::beginsWithAndOneLonger,
};
} // namespace PartsFinderSearchEngineDetail

PartsFinderSearchEngine::PartsFinderSearchEngine(QObject *parent) : QObject(parent) {}

void PartsFinderSearchEngine::setSourceList(const QList<Range> &list)
{
    m_state.setSourceList(list, PartsFinderSearchEngineDetail::Rules);
}

void PartsFinderSearchEngine::performSearchFilterOperation(QString searchString)
{
    m_state.search(searchString, PartsFinderSearchEngineDetail::Rules);
}
