pragma Singleton
import QtQml

// Test stand-in for the logging facade: keeps every page-side log line.
QtObject {
    property var lines: []
    function record(text) { var l = lines.slice(); l.push(text); lines = l }
    function qmlTrace(message) { record(message) }
    function qmlDebug(message) { record(message) }
    function qmlInfo(message) { record(message) }
    function qmlWarn(message) { record(message) }
    function qmlError(message) { record(message) }
    function qmlCritical(message) { record(message) }
    function clear() { lines = [] }
}
