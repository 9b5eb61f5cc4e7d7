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
    , m_identity(identityOf(m_filename))
{
}

std::optional<ReopeningFileSink::FileIdentity> ReopeningFileSink::identityOf(const std::string &path)
{
    struct stat info;
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return FileIdentity{info.st_dev, info.st_ino};
}

bool ReopeningFileSink::fileIsGone()
{
    const std::optional<FileIdentity> now = identityOf(m_filename);
    if (!now || !m_identity)
        return true;
    if (*now == *m_identity)
        return false;
    // Another file under the name: after our own rotation the one written before
    // is found under a rotated name; otherwise it was moved away and replaced.
    for (std::size_t index = 1; index <= m_maxFiles; ++index) {
        if (identityOf(spdlog::sinks::rotating_file_sink_st::calc_filename(m_filename, index)) == m_identity) {
            m_identity = now;
            return false;
        }
    }
    return true;
}

void ReopeningFileSink::keep(const spdlog::details::log_msg &msg)
{
    // The kept copy's own size counts too: a flood of short lines must not grow
    // without bound either.
    const std::size_t bytes = sizeof(spdlog::details::log_msg_buffer) + msg.payload.size() + msg.logger_name.size();
    if (m_pendingBytes + bytes > kMaxPendingBytes) {
        ++m_droppedLines;
        return;
    }
    m_pending.emplace_back(msg);
    m_pendingBytes += bytes;
}

void ReopeningFileSink::forgetKept()
{
    m_pending.clear();
    m_pendingBytes = 0;
    m_droppedLines = 0;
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
        m_identity = identityOf(m_filename);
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
    forgetKept();
    return true;
}

void ReopeningFileSink::sink_it_(const spdlog::details::log_msg &msg)
{
    const auto now = std::chrono::steady_clock::now();
    if (now >= m_nextCheck) {
        m_nextCheck = now + m_checkInterval;
        if (m_file && !fileIsGone())
            forgetKept(); // they are in the file
        else
            reopen(msg); // with the lines that went with the old file, or never reached one
    }
    if (m_file)
        m_file->log(msg);
    // Kept either way: written lines until the next check finds them in place.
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
