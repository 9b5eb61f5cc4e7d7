#pragma once

#include <sys/types.h>

#include <spdlog/details/log_msg_buffer.h>
#include <spdlog/formatter.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>

#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

// The rotating log file, started again when it is found removed while the
// program runs (the log folder deleted by hand or by a clean-up tool) or moved
// away with another file put in its place. spdlog keeps writing into a deleted or
// moved file until the next rotation, which loses every line of the night; this
// sink looks at most once per check interval whether the file under the name is
// still the one it writes (device and inode; after its own rotation the old file
// is found under a rotated name) and, when it is not, opens it again (the folder
// is made again too) and writes one line saying so. The lines written since the
// last check went with the old file: they are kept (bounded) until a check finds
// the file in place, and written again after that line when it was not. While the
// file cannot be made (a file stands where the folder was, no right to write),
// lines are kept in the same bounded buffer and written once it can; the check is
// repeated each interval.
// Thread-safe: the base sink's mutex guards everything here.
class ReopeningFileSink final : public spdlog::sinks::base_sink<std::mutex>
{
public:
    ReopeningFileSink(std::string filename, std::size_t maxSize, std::size_t maxFiles,
                      std::chrono::milliseconds checkInterval = std::chrono::seconds(1));

    const std::string &filename() const { return m_filename; }

    static constexpr const char *kReopenedText = "The log file was found removed and was started again";
    // Lines kept while the file cannot be made, or since the last check: bytes of
    // message text and of the kept copies.
    static constexpr std::size_t kMaxPendingBytes = 1024 * 1024;

protected:
    void sink_it_(const spdlog::details::log_msg &msg) override;
    void flush_() override;
    void set_pattern_(const std::string &pattern) override;
    void set_formatter_(std::unique_ptr<spdlog::formatter> formatter) override;

private:
    struct FileIdentity
    {
        dev_t device = 0;
        ino_t inode = 0;
        bool operator==(const FileIdentity &) const = default;
    };
    // The regular file under the name, or none.
    static std::optional<FileIdentity> identityOf(const std::string &path);
    // Whether the file under the name is no longer the one written since the last check.
    bool fileIsGone();
    bool reopen(const spdlog::details::log_msg &trigger);
    void keep(const spdlog::details::log_msg &msg);
    void forgetKept();

    const std::string m_filename;
    const std::size_t m_maxSize;
    const std::size_t m_maxFiles;
    const std::chrono::milliseconds m_checkInterval;
    std::chrono::steady_clock::time_point m_nextCheck;
    std::unique_ptr<spdlog::sinks::rotating_file_sink_st> m_file; // null while it cannot be made
    std::unique_ptr<spdlog::formatter> m_formatter; // null: spdlog's default pattern
    std::optional<FileIdentity> m_identity; // of the file written, as last seen
    // With a file: the lines written to it since the last check. Without: the lines
    // to write once it can be made.
    std::deque<spdlog::details::log_msg_buffer> m_pending;
    std::size_t m_pendingBytes = 0;
    std::size_t m_droppedLines = 0;
};
