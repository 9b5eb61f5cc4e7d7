.pragma library
.import Logging 1.0 as Logging

// Page-side logging: each function joins its arguments with blanks, prefixes
// "qml :" and hands the text to the facade when the level lets it through.
function _send(threshold, sink, args) {
    var level = Logging.RQLogger.Level
    if (level > threshold || level === Logging.LogLevel.Off)
        return
    var parts = []
    for (var i = 0; i < args.length; ++i)
        parts.push(String(args[i]))
    sink("qml :" + parts.join(" "))
}

function trace() { _send(Logging.LogLevel.Trace, Logging.RQLogger.qmlTrace, arguments) }
function debug() { _send(Logging.LogLevel.Debug, Logging.RQLogger.qmlDebug, arguments) }
function info() { _send(Logging.LogLevel.Info, Logging.RQLogger.qmlInfo, arguments) }
function warn() { _send(Logging.LogLevel.Warn, Logging.RQLogger.qmlWarn, arguments) }
function error() { _send(Logging.LogLevel.Error, Logging.RQLogger.qmlError, arguments) }
function critical() { _send(Logging.LogLevel.Critical, Logging.RQLogger.qmlCritical, arguments) }
