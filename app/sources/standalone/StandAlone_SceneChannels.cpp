/*
 * Turns a buffer of value bytes, or a fixture description alone, into the channel list of one
 * scene. Reading a scene and starting a new one share one channel count, so a described fixture
 * gets lists of equal length from both, made of copies with the DMX name cleared. The description
 * itself changes only when a read is told to keep the values.
 */
#include "standalone/StandAlone_SceneChannels.h"

#include <algorithm>

int StandAlone_SceneChannels::describedCount(const GdtfLinkInfo &gdtf)
{
    // The shorter list sets the count, so an index below it fits both: 10 names and 12 channels
    // give 10.
    return int(std::min(gdtf.channelNames.size(), gdtf.channels.size()));
}

QString StandAlone_SceneChannels::valueAt(const QByteArray &buffer, int first, int k, bool coarse)
{
    const int at = first + k;
    if (k < 0 || at >= buffer.size())
        return QStringLiteral("0");
    const int high = quint8(buffer.at(at));
    if (!coarse)
        return QString::number(high);
    // The fine half counts as 0 when the buffer ends at the coarse byte. Bytes 1 and 44 give 1 *
    // 256 + 44 = 300.
    const int low = at + 1 < buffer.size() ? quint8(buffer.at(at + 1)) : 0;
    return QString::number(high * 256 + low);
}

QList<StandAlone_Channel> StandAlone_SceneChannels::read(const QByteArray &buffer, int first, GdtfLinkInfo &gdtf,
                                                         bool keep, int slotCount, const QSet<int> &fine)
{
    QList<StandAlone_Channel> channels;
    if (gdtf.gdtfAvailable) {
        const int count = describedCount(gdtf);
        for (int k = 0; k < count; ++k) {
            StandAlone_Channel channel = gdtf.channels.at(k);
            channel.value = valueAt(buffer, first, k, gdtf.fineChannels.contains(k));
            if (keep)
                gdtf.channels[k].value = channel.value;
            channel.dmxChannelName.clear();
            channels.append(channel);
        }
        return channels;
    }
    for (int k = 0; k < slotCount; ++k) {
        StandAlone_Channel channel;
        channel.value = valueAt(buffer, first, k, fine.contains(k));
        channels.append(channel);
    }
    return channels;
}

QList<StandAlone_Channel> StandAlone_SceneChannels::initial(const GdtfLinkInfo &gdtf)
{
    QList<StandAlone_Channel> channels;
    const int count = describedCount(gdtf);
    for (int k = 0; k < count; ++k) {
        StandAlone_Channel channel = gdtf.channels.at(k);
        channel.dmxChannelName.clear();
        // An index outside the function list gives "0".
        const int initialIndex = channel.initialFunctionIndex;
        channel.value = initialIndex >= 0 && initialIndex < channel.functions.size()
                            ? channel.functions.at(initialIndex).defaultValue
                            : QStringLiteral("0");
        channels.append(channel);
    }
    return channels;
}
