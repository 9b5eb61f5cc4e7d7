#pragma once

#include "library/SeriesSearchEngine.h"

// The search of the firmware library (the main controller's
// searchObj).
class FirmwareSearchEngine : public SeriesSearchEngine
{
    Q_OBJECT
public:
    explicit FirmwareSearchEngine(QObject *parent = nullptr);
};
