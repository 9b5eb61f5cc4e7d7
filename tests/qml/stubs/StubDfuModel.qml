import QtQml
import QtQml.Models
import StandInLog 1.0

// Stand-in for the cable firmware model ("DfuModel"): a list of images (role
// "dfuName") with the selection and the update the cable popup uses. The versions it
// reports are set through StandInLog answers "DfuModel.cableVersion" and
// "DfuModel.getLatestVersion", whether an update runs through "DfuModel.updateRunning".
ListModel {
    property string dfuVersion: ""
    property int dfuIndex: 0
    signal dfuProgress(string msg, string percentage)
    signal updateCompleted()
    signal dfuError(string error)
    function getFWVersion() { dfuVersion = StandInLog.answer("DfuModel.cableVersion", "105"); return dfuVersion }
    function getLatestVersion() { return StandInLog.answer("DfuModel.getLatestVersion", "110") }
    function getCurrentVersion() { return dfuIndex >= 0 && dfuIndex < count ? get(dfuIndex).dfuName : "" }
    function changedDfuIndex(newIndex) { dfuIndex = newIndex; StandInLog.record("DfuModel", "changedDfuIndex " + newIndex) }
    function updateDFUFirmware() { StandInLog.record("DfuModel", "updateDFUFirmware") }
    function updateRunning() { return StandInLog.answer("DfuModel.updateRunning", false) }

    ListElement { dfuName: "2.00" }
    ListElement { dfuName: "1.05" }
}
