/*
 * Runs tree changes and searches through one shared state with the same fixed rules, so both match
 * and drop duplicates alike.
 */
#include "library/SeriesSearchEngine.h"

#include "LogMacros.h"

namespace SeriesSearchEngineDetail {
// A series or fixture is the same as one in the result when its flags and texts agree.
const SearchRules<Series, SeriesFixture> Rules{
    &Series::fixtures,
    &SeriesFixture::name,
    [](const Series &s) { return QStringLiteral("%1|%2|").arg(s.isSelected).arg(s.isFavorite) + s.name; },
    [](const SeriesFixture &f) {
        // The texts are appended after the arg() calls, so a "%1" in a name stays untouched; the
        // null character keeps "AB" + "C" apart from "A" + "BC".
        return QStringLiteral("%1|%2|%3|").arg(f.isSelected).arg(f.isFavorite).arg(int(f.bootMode)) + f.manufacturer
            + QChar(u'\0') + f.name;
    },
    false,
    &SearchFilter::containsAndOneLonger,
};
} // namespace SeriesSearchEngineDetail

// Keeps only the pointer, so the text must outlive the engine.
SeriesSearchEngine::SeriesSearchEngine(const char *operationName, QObject *parent)
    : QObject(parent), m_operationName(operationName)
{
}

void SeriesSearchEngine::setSourceList(const QList<Series> &list)
{
    m_state.setSourceList(list, SeriesSearchEngineDetail::Rules);
}

void SeriesSearchEngine::performSearchFilterOperation(QString searchString)
{
    // Counts the series left, not the fixtures: two matches under one series give 1.
    const int count = m_state.search(searchString, SeriesSearchEngineDetail::Rules);
    LOG_INFO(m_operationName, " -> ", count);
}
