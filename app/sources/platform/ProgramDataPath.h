#pragma once

#include <QString>

// The machine-wide data folder: the "ProgramData" environment variable when it is
// set, else the platform's generic data location.
class ProgramDataPath
{
public:
    static QString root();
    // root() + "/Tovrek/Orbanis"
    static QString applicationData();
};
