import QtQml
import QtQml.Models

// Stand-in for the cable firmware model ("DfuModel"): a list of images (role
// "dfuName") with the selection and the update the cable popup uses.
ListModel {
    property string dfuVersion: ""
    property string cableVersion: "105"
    property string latestVersion: "110"
    property int dfuIndex: 0
    property var calls: []
    signal dfuProgress(string msg, string percentage)
    signal updateCompleted()
    signal dfuError(string error)
    function record(what) { var c = calls.slice(); c.push(what); calls = c }
    function getFWVersion() { dfuVersion = cableVersion; return dfuVersion }
    function getLatestVersion() { return latestVersion }
    function getCurrentVersion() { return dfuIndex >= 0 && dfuIndex < count ? get(dfuIndex).dfuName : "" }
    function changedDfuIndex(i) { dfuIndex = i; record("changedDfuIndex " + i) }
    function updateDFUFirmware() { record("updateDFUFirmware") }

    ListElement { dfuName: "2.00" }
    ListElement { dfuName: "1.05" }
}
