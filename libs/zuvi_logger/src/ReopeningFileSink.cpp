#include "ReopeningFileSink.h"

#include <sys/stat.h>

#include <spdlog/common.h>
#include <spdlog/pattern_formatter.h>

ReopeningFileSink::ReopeningFileSink(std::string filename, std::size_t maxSize, std::size_t maxFiles,
                                     std::chrono::milliseconds checkInterval)
    : m_filename(std::move(filename))
    , m_maxSize(maxSize)
    , m_maxFiles(maxFiles)
    , m_checkInterval(checkInterval)
    , m_nextCheck(std::chrono::steady_clock::now() + checkInterval)
    // At creation a file that cannot be opened is an error for the caller, as before.
    , m_file(std::make_unique<spdlog::sinks::rotating_file_sink_st>(m_filename, maxSize, maxFiles, false))
{
}

bool ReopeningFileSink::fileIsGone() const
{
    struct stat info;
    return ::stat(m_filename.c_str(), &info) != 0 || !S_ISREG(info.st_mode);
}

void ReopeningFileSink::keep(const spdlog::details::log_msg &msg)
{
    if (m_pendingBytes + msg.payload.size() > kMaxPendingBytes) {
        ++m_droppedLines;
        return;
    }
    m_pending.emplace_back(msg);
    m_pendingBytes += msg.payload.size();
}

bool ReopeningFileSink::reopen(const spdlog::details::log_msg &trigger)
{
    try {
        // Opening makes the missing folder again.
        auto file = std::make_unique<spdlog::sinks::rotating_file_sink_st>(m_filename, m_maxSize, m_maxFiles, false);
        // The file started again writes its lines as the one it replaces did.
        if (m_formatter)
            file->set_formatter(m_formatter->clone());
        m_file = std::move(file);
    } catch (const spdlog::spdlog_ex &) {
        m_file.reset();
        return false;
    }
    std::string note = kReopenedText;
    if (m_droppedLines > 0)
        note += "; " + std::to_string(m_droppedLines) + " lines could not be kept";
    m_file->log(spdlog::details::log_msg(trigger.time, spdlog::source_loc{}, trigger.logger_name,
                                         spdlog::level::warn, note));
    for (const auto &line : m_pending)
        m_file->log(line);
    m_pending.clear();
    m_pendingBytes = 0;
    m_droppedLines = 0;
    return true;
}

void ReopeningFileSink::sink_it_(const spdlog::details::log_msg &msg)
{
    const auto now = std::chrono::steady_clock::now();
    if (now >= m_nextCheck) {
        m_nextCheck = now + m_checkInterval;
        if (!m_file || fileIsGone())
            reopen(msg);
    }
    if (m_file)
        m_file->log(msg);
    else
        keep(msg);
}

void ReopeningFileSink::flush_()
{
    if (m_file)
        m_file->flush();
}

void ReopeningFileSink::set_pattern_(const std::string &pattern)
{
    set_formatter_(std::make_unique<spdlog::pattern_formatter>(pattern));
}

// Kept, so that a file started again gets it too (the logger hands its formatter over
// this way, not through a pattern).
void ReopeningFileSink::set_formatter_(std::unique_ptr<spdlog::formatter> formatter)
{
    m_formatter = std::move(formatter);
    if (m_file)
        m_file->set_formatter(m_formatter->clone());
}
