#include "library/FixtureSearchEngine.h"

FixtureSearchEngine::FixtureSearchEngine(QObject *parent)
    : SeriesSearchEngine("void __cdecl FixtureSearchEngine::performSearchFilterOperation(QString)", parent)
{
}
