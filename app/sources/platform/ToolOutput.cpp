/*
 * Keeps the first and last bytes of a stream that arrives in pieces: append() fills the start
 * first and passes the rest to the end, and text() joins them.
 */
#include "platform/ToolOutput.h"

#include <algorithm>

ToolOutput::ToolOutput(qsizetype headBytes, qsizetype tailBytes)
    : m_headBytes(std::max<qsizetype>(headBytes, 0)), m_tailBytes(std::max<qsizetype>(tailBytes, 0))
{
}

void ToolOutput::append(const QByteArray &bytes)
{
    m_total += bytes.size();
    const qsizetype toHead = std::min(m_headBytes - m_head.size(), bytes.size());
    m_head.append(bytes.constData(), toHead);
    const qsizetype rest = bytes.size() - toHead;
    if (rest <= 0 || m_tailBytes == 0)
        return;
    // Only the last m_tailBytes of a long piece can still be kept.
    const qsizetype take = std::min(rest, m_tailBytes);
    m_tail.append(bytes.constData() + bytes.size() - take, take);
    // With 2048 bytes to keep, the cut comes only above 4096.
    if (m_tail.size() > 2 * m_tailBytes)
        m_tail.remove(0, m_tail.size() - m_tailBytes);
}

QByteArray ToolOutput::text() const
{
    const QByteArray tail = m_tail.right(m_tailBytes);
    // For 5000 bytes at the default sizes: 5000 - 2048 - 2048 = 904 left out.
    const qint64 leftOut = m_total - m_head.size() - tail.size();
    if (leftOut <= 0)
        return m_head + tail;
    return m_head + "\n[" + QByteArray::number(leftOut) + " bytes left out]\n" + tail;
}
