#pragma once

#include <spdlog/details/log_msg_buffer.h>
#include <spdlog/formatter.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>

#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

// The rotating log file, started again when it is found removed while the
// program runs (the log folder deleted by hand or by a clean-up tool). spdlog
// keeps writing into a deleted file until the next rotation, which loses every
// line of the night; this sink looks at most once per check interval whether
// the file is still there and, when it is not, opens it again (the folder is
// made again too) and writes one line saying so. While the file cannot be made
// (a file stands where the folder was, no right to write), lines are kept in a
// bounded buffer and written once it can; the check is repeated each interval.
// Thread-safe: the base sink's mutex guards everything here.
class ReopeningFileSink final : public spdlog::sinks::base_sink<std::mutex>
{
public:
    ReopeningFileSink(std::string filename, std::size_t maxSize, std::size_t maxFiles,
                      std::chrono::milliseconds checkInterval = std::chrono::seconds(1));

    const std::string &filename() const { return m_filename; }

    static constexpr const char *kReopenedText = "The log file was found removed and was started again";
    // Lines kept while the file cannot be made, in bytes of message text.
    static constexpr std::size_t kMaxPendingBytes = 1024 * 1024;

protected:
    void sink_it_(const spdlog::details::log_msg &msg) override;
    void flush_() override;
    void set_pattern_(const std::string &pattern) override;
    void set_formatter_(std::unique_ptr<spdlog::formatter> formatter) override;

private:
    bool fileIsGone() const;
    bool reopen(const spdlog::details::log_msg &trigger);
    void keep(const spdlog::details::log_msg &msg);

    const std::string m_filename;
    const std::size_t m_maxSize;
    const std::size_t m_maxFiles;
    const std::chrono::milliseconds m_checkInterval;
    std::chrono::steady_clock::time_point m_nextCheck;
    std::unique_ptr<spdlog::sinks::rotating_file_sink_st> m_file; // null while it cannot be made
    std::unique_ptr<spdlog::formatter> m_formatter; // null: spdlog's default pattern
    std::deque<spdlog::details::log_msg_buffer> m_pending;
    std::size_t m_pendingBytes = 0;
    std::size_t m_droppedLines = 0;
};
