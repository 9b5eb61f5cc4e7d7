#pragma once

#include "logger.h"

// The call-site test: nothing is formatted unless a backend exists and its level
// lets the message through.
#define ZLOG_AT(lvl, ...)                                                              \
    do {                                                                               \
        if (ILogger *zlogBackend_ = Logger::instance()->backend()) {                   \
            const auto zlogLevel_ = zlogBackend_->getLevel();                          \
            if (zlogLevel_ <= (lvl) && zlogLevel_ != LoggerLevel::Off)                 \
                zlogBackend_->logQtMsg((lvl), __VA_ARGS__);                            \
        }                                                                              \
    } while (false)

#define LOG_TRACE(...) ZLOG_AT(LoggerLevel::Trace, __VA_ARGS__)
#define LOG_DEBUG(...) ZLOG_AT(LoggerLevel::Debug, __VA_ARGS__)
#define LOG_INFO(...) ZLOG_AT(LoggerLevel::Info, __VA_ARGS__)
#define LOG_WARN(...) ZLOG_AT(LoggerLevel::Warn, __VA_ARGS__)
#define LOG_ERROR(...) ZLOG_AT(LoggerLevel::Error, __VA_ARGS__)
#define LOG_CRITICAL(...) ZLOG_AT(LoggerLevel::Critical, __VA_ARGS__)
// Most operations log their own signature on entry.
#define LOG_FUNCTION() LOG_INFO(Q_FUNC_INFO)
