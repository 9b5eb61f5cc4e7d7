import QtQml
import StandInLog 1.0

// Stand-in for the main controller ("Controller").
QtObject {
    property bool authenticate: false
    property string authenticateLevel: ""
    property int fwFilesCount: 0
    signal cloudSyncChanged()
    signal syncStatus(string type, int count, int total)
    signal error(string errorString)
    signal deviceStatus(int status)
    signal dfuStatus(int status)
    function holdDFUThread(status) { StandInLog.record("Controller", "holdDFUThread " + status) }
}
