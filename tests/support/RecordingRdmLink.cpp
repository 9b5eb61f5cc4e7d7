/*
 * Turns each init, start, stop and abort into a "name:verb" entry of a log it does not own, whose
 * mutex lets links on different threads share it.
 */
#include "RecordingRdmLink.h"

void RecordingRdmLink::CallLog::add(const QString &entry)
{
    std::lock_guard lock(mutex);
    entries << entry;
}

QStringList RecordingRdmLink::CallLog::take()
{
    std::lock_guard lock(mutex);
    QStringList out = entries;
    entries.clear();
    return out;
}

QStringList RecordingRdmLink::CallLog::peek()
{
    std::lock_guard lock(mutex);
    return entries;
}

int RecordingRdmLink::init_Device()
{
    m_log->add(m_name + QStringLiteral(":init"));
    m_init = true;
    return 1;
}

void RecordingRdmLink::deinit_Device()
{
    // A deinit without an init before it leaves no entry, so the log shows only closes of an open
    // link.
    if (m_init)
        m_log->add(m_name + QStringLiteral(":deinit"));
    m_init = false;
}

bool RecordingRdmLink::send_Start_RDM_Message()
{
    m_log->add(m_name + QStringLiteral(":start"));
    return true;
}

bool RecordingRdmLink::send_Stop_RDM_Message()
{
    m_log->add(m_name + QStringLiteral(":stop"));
    return true;
}

void RecordingRdmLink::abortOperations()
{
    m_log->add(m_name + QStringLiteral(":abort"));
}
