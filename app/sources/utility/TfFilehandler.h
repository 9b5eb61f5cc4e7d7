#pragma once

#include <QObject>

// The process-wide fixture-file library handler.
class TfFilehandler : public QObject
{
    Q_OBJECT
public:
    // Created on the first call (thread-safe), destroyed at program exit.
    static TfFilehandler *getInstance();

private:
    TfFilehandler();
};
