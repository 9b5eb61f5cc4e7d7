#pragma once

#include "library/SeriesSearchEngine.h"

// The search of the fixture-file library (the main controller's
// fixSearchObj).
class FixtureSearchEngine : public SeriesSearchEngine
{
    Q_OBJECT
public:
    explicit FixtureSearchEngine(QObject *parent = nullptr);
};
