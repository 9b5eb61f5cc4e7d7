#include "TfFilehandler.h"

TfFilehandler *TfFilehandler::getInstance()
{
    static TfFilehandler instance;
    return &instance;
}

TfFilehandler::TfFilehandler()
    : QObject(nullptr)
{
}
