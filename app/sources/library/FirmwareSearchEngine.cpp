#include "library/FirmwareSearchEngine.h"

FirmwareSearchEngine::FirmwareSearchEngine(QObject *parent)
    : SeriesSearchEngine("void __cdecl FirmwareSearchEngine::performSearchFilterOperation(QString)", parent)
{
}
