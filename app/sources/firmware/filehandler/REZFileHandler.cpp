#include "firmware/filehandler/REZFileHandler.h"

#include "LogMacros.h"

REZFileHandler::REZFileHandler() : m_reset(Packet37::withPattern(Packet37::kStartAlternate, Packet37::StartOrReset)) {}

REZTimings::Variant REZFileHandler::variantOf(const uint8_t *productInfo32)
{
    if (productInfo32[11] != 'K' || productInfo32[13] != 'N')
        return REZTimings::Variant::Old;
    switch (productInfo32[20]) {
    case 'S':
        return REZTimings::Variant::NewS;
    case 'M':
        return REZTimings::Variant::NewM;
    default:
        return REZTimings::Variant::NewOther;
    }
}

bool REZFileHandler::parseFirmwareFile(const QString &path)
{
    m_variant = REZTimings::Variant::Old;
    m_newFormat = false;
    m_packetDelay = 0;
    if (!GoldenSeaFileHandler::parseFirmwareFile(path))
        return false;
    // The product-information packet carries the descrambled bytes 96 to 127 from byte 4.
    const uint8_t *info = getProductInfoPacket() + 4;
    m_variant = variantOf(info);
    m_newFormat = m_variant != REZTimings::Variant::Old;
    m_packetDelay = int(std::chrono::duration_cast<std::chrono::milliseconds>(REZTimings{}.productInfoWait(m_variant))
                            .count());
    if (m_newFormat)
        LOG_INFO(QStringLiteral("It's New "), int(info[20]));
    else
        LOG_INFO(QStringLiteral("It's Old "));
    return true;
}

const uint8_t *REZFileHandler::getResetPacket()
{
    return m_reset.data();
}

bool REZFileHandler::isNewFormat()
{
    return m_newFormat;
}

int REZFileHandler::getPacketDelay()
{
    return m_packetDelay;
}
