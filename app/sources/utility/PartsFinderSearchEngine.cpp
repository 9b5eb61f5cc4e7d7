#include "PartsFinderSearchEngine.h"

namespace PartsFinderSearchEngineDetail {
const SearchRules<Range, PfProductEntry> Rules{
    &Range::products,
    &PfProductEntry::name,
    [](const Range &a, const Range &b) { return a.name == b.name; },
    [](const PfProductEntry &a, const PfProductEntry &b) { return a.sameProduct(b); },
    true,
    &SearchFilter::beginsWithAndOneLonger,
};
} // namespace PartsFinderSearchEngineDetail

PartsFinderSearchEngine::PartsFinderSearchEngine(QObject *parent) : QObject(parent) {}

void PartsFinderSearchEngine::performSearchFilterOperation(QString searchString)
{
    m_state.search(searchString, PartsFinderSearchEngineDetail::Rules);
}
