#pragma once

#include <QObject>

// Reads and writes the package descriptor XML of firmware and parts-finder packages.
// Start-up keeps one process-wide instance for the QML pages ("XMLParse"); importers
// make their own. Instances share nothing.
class ParseXML : public QObject
{
    Q_OBJECT
public:
    explicit ParseXML(QObject *parent = nullptr);
};
