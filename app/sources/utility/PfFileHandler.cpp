#include "PfFileHandler.h"

PfFileHandler *PfFileHandler::getInstance()
{
    static PfFileHandler instance;
    return &instance;
}

PfFileHandler::PfFileHandler()
    : QObject(nullptr)
{
}
