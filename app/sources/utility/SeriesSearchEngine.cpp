#include "SeriesSearchEngine.h"

#include "LogMacros.h"

namespace SeriesSearchEngineDetail {
// A series or fixture already in the result is the same when its flags and texts agree.
const SearchRules<Series, SeriesFixture> Rules{
    &Series::fixtures,
    &SeriesFixture::name,
    [](const Series &a, const Series &b) {
        return a.isSelected == b.isSelected && a.isFavorite == b.isFavorite && a.name == b.name;
    },
    [](const SeriesFixture &a, const SeriesFixture &b) {
        return a.isSelected == b.isSelected && a.isFavorite == b.isFavorite && a.name == b.name
            && a.manufacturer == b.manufacturer && a.bootMode == b.bootMode;
    },
    false,
    &SearchFilter::containsAndOneLonger,
};
} // namespace SeriesSearchEngineDetail

SeriesSearchEngine::SeriesSearchEngine(const char *operationName, QObject *parent)
    : QObject(parent), m_operationName(operationName)
{
}

void SeriesSearchEngine::performSearchFilterOperation(QString searchString)
{
    const int count = m_state.search(searchString, SeriesSearchEngineDetail::Rules);
    LOG_INFO(m_operationName, " -> ", count);
}
