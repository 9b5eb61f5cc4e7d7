#pragma once

#include <QObject>
#include <QString>

// Log levels shared by the facade, the file loggers and QML. The numbers are
// spdlog's own level numbers, so they are passed through unchanged.
class LoggerLevel
{
    Q_GADGET
public:
    enum LogLevel {
        Trace = 0,
        Debug = 1,
        Info = 2,
        Warn = 3,
        Error = 4,
        Critical = 5,
        Off = 6
    };
    Q_ENUM(LogLevel)

    // Number to text: "Warn" for 3, "Off" for anything outside 0..6.
    static QString levelToString(int level);
    // Text to number, case-sensitive: accepts "Warning" (not "Warn") for 3;
    // every unknown text gives Off.
    static LogLevel levelFromName(const QString &name);
};

Q_DECLARE_METATYPE(LoggerLevel::LogLevel)
