import QtQml
import StandInLog 1.0

// Stand-in for the application logger ("TovrekLogger"). The reason a failed export
// names is set through the StandInLog answer "TovrekLogger.exportFailureReason".
QtObject {
    property bool logEnabled: false
    property var logLevelsList: ["Debug", "Critical", "Off"]
    property int currentIndex: 1
    signal exportLogSuccess()
    signal exportLogFailed()
    onExportLogFailed: StandInLog.record("TovrekLogger.exportLogFailed", true)
    function setLoggerLevel(level) { currentIndex = logLevelsList.indexOf(level) }
    function exportLogs(path) { StandInLog.record("TovrekLogger.exportLogs", path) }
    function exportFailureReason() { return StandInLog.answer("TovrekLogger.exportFailureReason", "") }
}
