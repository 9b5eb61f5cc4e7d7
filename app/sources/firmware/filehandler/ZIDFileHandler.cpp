#include "firmware/filehandler/ZIDFileHandler.h"

ZIDFileHandler::ZIDFileHandler() : m_start(Packet37::withPattern(Packet37::kStartAlternate, Packet37::StartOrReset)) {}

const uint8_t *ZIDFileHandler::getStartDataTransferPacket()
{
    return m_start.data();
}

const uint8_t *ZIDFileHandler::getContinueTransferPacket()
{
    m_continue = Packet37::build(Packet37::kStart, Packet37::ContinueTransfer, lastBlockNumber(), nullptr);
    return m_continue.data();
}

const uint8_t *ZIDFileHandler::getEndPacket()
{
    sharedPacket() = Packet37::build(Packet37::kStart, Packet37::EndOfData, lastBlockNumber(), nullptr);
    return sharedPacket().data();
}

const uint8_t *ZIDFileHandler::getFinishPacket()
{
    sharedPacket() = Packet37::build(Packet37::kStart, Packet37::Finish, lastBlockNumber(), nullptr);
    return sharedPacket().data();
}
