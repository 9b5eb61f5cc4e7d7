import QtQml

// Stand-in for the application logger ("TovrekLogger").
QtObject {
    property bool logEnabled: false
    property var logLevelsList: ["Debug", "Critical", "Off"]
    property int currentIndex: 1
    property var exported: []
    property int failedCount: 0
    signal exportLogSuccess()
    signal exportLogFailed()
    onExportLogFailed: failedCount++
    function setLoggerLevel(level) { currentIndex = logLevelsList.indexOf(level) }
    function exportLogs(path) { var e = exported.slice(); e.push(path); exported = e }
}
