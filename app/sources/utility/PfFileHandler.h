#pragma once

#include <QObject>

// The process-wide parts-finder library handler.
class PfFileHandler : public QObject
{
    Q_OBJECT
public:
    // Created on the first call (thread-safe), destroyed at program exit.
    static PfFileHandler *getInstance();

private:
    PfFileHandler();
};
